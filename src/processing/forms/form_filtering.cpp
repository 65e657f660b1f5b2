#include "processing/forms/form_filtering.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/zip_members.h"
#include "numeric/filter_files.h"
#include "presentation/list_rules.h"
#include "processing/filter_view.h"
#include "processing/filtering_worker.h"
#include "processing/forms/form_get_eigen_freq.h"
#include "processing/forms/form_show_details_filtering.h"
#include "processing/forms/form_view_filters.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kIdleStatus = "Add data files, choose the filter and press Start Filtering";
constexpr const char* kChannelHint =
    "Channel numbers to filter. For multiple channels separate each by semicolon. For all "
    "channels simply type all.";
const QColor kSeriesColors[] = {{255, 0, 0},   {0, 128, 0},   {0, 0, 255},   {0, 0, 0},
                                {255, 0, 255}, {0, 0, 128},   {128, 128, 0}, {0, 255, 0},
                                {128, 0, 128}, {0, 255, 255}, {255, 255, 0}, {0, 128, 128},
                                {128, 0, 0}};

QLineEdit* NewEdit(QWidget* parent, const char* name, const char* text, const char* hint) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  e->setMinimumWidth(150);
  return e;
}
QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}
QPushButton* NewButton(QWidget* parent, const char* name, const char* text, const char* hint = "") {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  return b;
}
QCheckBox* NewCheck(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& t) {
  if (e->text().toStdString() != t) e->setText(QString::fromStdString(t));
}

}  // namespace

TFormFiltering::TFormFiltering(QWidget* parent) : QWidget(parent) {
  setObjectName("FormFiltering");
  BuildControls();
  pollTimer_ = new QTimer(this);
  pollTimer_->setInterval(300);
  connect(pollTimer_, &QTimer::timeout, this, &TFormFiltering::PollRun);
  ComboBoxFilterTypeChange();
  UpdateMenuStartStopCalc(false);
  // The inputs are never squeezed: with every row of the filter column shown they need this much.
  GroupBox3->setMinimumHeight(GroupBox3->sizeHint().height());
  GroupBox3->setMinimumWidth(GroupBox3->sizeHint().width());
}

TFormFiltering::~TFormFiltering() {
  pollTimer_->stop();
  run_.reset();
}

void TFormFiltering::BuildControls() {
  auto* root = new QVBoxLayout(this);
  GroupBox3 = new QGroupBox("Input", this);
  GroupBox3->setObjectName("GroupBox3");
  auto* inputRow = new QHBoxLayout(GroupBox3);

  // Data file column.
  GroupBox1 = new QGroupBox("Data File", GroupBox3);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  int r = 0;
  EditDataFiles = NewEdit(GroupBox1, "EditDataFiles", "",
                          "Directory and name of data file (right click for recent files). For "
                          "multiple file selection click the Browse button.");
  ButtonBrowseFile = NewButton(GroupBox1, "ButtonBrowseFile", "Browse", "Browse for file");
  ButtonShowFile = NewButton(GroupBox1, "ButtonShowFile", "Show file");
  g1->addWidget(new QLabel("Input data file", GroupBox1), r, 0);
  g1->addWidget(EditDataFiles, r, 1);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(ButtonBrowseFile);
  fileButtons->addWidget(ButtonShowFile);
  g1->addLayout(fileButtons, r++, 2);
  const auto row = [&](QLabel* label, QLineEdit* edit, QPushButton* details) {
    g1->addWidget(label, r, 0);
    g1->addWidget(edit, r, 1);
    if (details) g1->addWidget(details, r, 2, Qt::AlignLeft);
    ++r;
  };
  LabelNumberOfHeadLines = NewLabel(GroupBox1, "LabelNumberOfHeadLines", "Number of headlines");
  EditNoHeadlines = NewEdit(GroupBox1, "EditNoHeadlines", "", "Number of headlines in text file");
  ButtonDetails1 = NewButton(GroupBox1, "ButtonDetails1", "Details",
                             "Click to specify number of headlines for each file");
  row(LabelNumberOfHeadLines, EditNoHeadlines, ButtonDetails1);
  LabelGauge1ColumnNumber =
      NewLabel(GroupBox1, "LabelGauge1ColumnNumber", "Channels (separate by semicolon)");
  EditGauge1CoulumnNo = NewEdit(GroupBox1, "EditGauge1CoulumnNo", "All", kChannelHint);
  ButtonDetails2 = NewButton(GroupBox1, "ButtonDetails2", "Details",
                             "Click to specify channel numbers for each file");
  row(LabelGauge1ColumnNumber, EditGauge1CoulumnNo, ButtonDetails2);
  LabelSampleFreq = NewLabel(GroupBox1, "LabelSampleFreq", "Sample Frequency [Hz]");
  EditSampleFreq = NewEdit(GroupBox1, "EditSampleFreq", "", "Sample frequency in Hz");
  ButtonDetails5 = NewButton(GroupBox1, "ButtonDetails5", "Details",
                             "Click to specify sample frequency for each file");
  row(LabelSampleFreq, EditSampleFreq, ButtonDetails5);
  CheckBoxIncludeCalib =
      NewCheck(GroupBox1, "CheckBoxIncludeCalib", "Include Calibration Function", false);
  g1->addWidget(CheckBoxIncludeCalib, r++, 0, 1, 3);
  LabelCalib1 = NewLabel(GroupBox1, "LabelCalib1", "Calibration Function");
  EditGauge1CalibCoef = NewEdit(GroupBox1, "EditGauge1CalibCoef", "1.0*X+0.0",
                                "Calibration coefficient of gauge 1 in meter per volt ");
  ButtonDetails6 = NewButton(GroupBox1, "ButtonDetails6", "Details",
                             "Click to specify calibration coefficients for each file");
  row(LabelCalib1, EditGauge1CalibCoef, ButtonDetails6);
  CheckBoxCustomOffset = NewCheck(GroupBox1, "CheckBoxCustomOffset", "Use Custom Offset", false);
  g1->addWidget(CheckBoxCustomOffset, r++, 0, 1, 3);
  LabelOffset = NewLabel(GroupBox1, "LabelOffset", "Offset [V]");
  EditOffset = NewEdit(GroupBox1, "EditOffset", "0", "Offset in Volt");
  ButtonDetails13 =
      NewButton(GroupBox1, "ButtonDetails13", "Details", "Click to specify offset for each file");
  row(LabelOffset, EditOffset, ButtonDetails13);
  CheckBoxStoreData =
      NewCheck(GroupBox1, "CheckBoxStoreData", "Enable Storing of Filtered Data", false);
  g1->addWidget(CheckBoxStoreData, r++, 0, 1, 3);
  LabelOutputFolder = NewLabel(GroupBox1, "LabelOutputFolder", "Output folder");
  EditOutputFolder = NewEdit(GroupBox1, "EditOutputFolder", "", "Output directory");
  ButtonBrowseOutDir = NewButton(GroupBox1, "ButtonBrowseOutDir", "Browse", "Browse for file");
  row(LabelOutputFolder, EditOutputFolder, ButtonBrowseOutDir);
  g1->setRowStretch(r, 1);
  inputRow->addWidget(GroupBox1, 1);

  // Filter column.
  GroupBoxFilterParameters = new QGroupBox("Filter Characteristics", GroupBox3);
  GroupBoxFilterParameters->setObjectName("GroupBoxFilterParameters");
  auto* g2 = new QGridLayout(GroupBoxFilterParameters);
  QWidget* fp = GroupBoxFilterParameters;
  r = 0;
  ComboBoxFilterType = new QComboBox(fp);
  ComboBoxFilterType->setObjectName("ComboBoxFilterType");
  for (const char* t : kFilterTypeItems) ComboBoxFilterType->addItem(t);
  g2->addWidget(new QLabel("Filter Type", fp), r, 0);
  g2->addWidget(ComboBoxFilterType, r++, 1, 1, 2);
  ComboBoxApplyMethod = new QComboBox(fp);
  ComboBoxApplyMethod->setObjectName("ComboBoxApplyMethod");
  for (const char* t : kApplyMethodItems) ComboBoxApplyMethod->addItem(t);
  ComboBoxApplyMethod->setCurrentIndex(1);
  LabelApplyMethod = NewLabel(fp, "LabelApplyMethod", "Apply Method");
  g2->addWidget(LabelApplyMethod, r, 0);
  g2->addWidget(ComboBoxApplyMethod, r++, 1, 1, 2);
  LabelFilterLength = NewLabel(fp, "LabelFilterLength", "Filter Length");
  EditFilterLength = NewEdit(fp, "EditFilterLength", "51", "Number of filter coefficients");
  g2->addWidget(LabelFilterLength, r, 0);
  g2->addWidget(EditFilterLength, r++, 1);
  LabelTaperWidth = NewLabel(fp, "LabelTaperWidth", "Taper Width");
  EditTaperWidth = NewEdit(fp, "EditTaperWidth", "20", "Taper width of filter");
  LabelTaperWidth2 = NewLabel(fp, "LabelTaperWidth2", "%");
  g2->addWidget(LabelTaperWidth, r, 0);
  g2->addWidget(EditTaperWidth, r, 1);
  g2->addWidget(LabelTaperWidth2, r++, 2);
  CheckBoxLowBound = NewCheck(fp, "CheckBoxLowBound", "Cut-off low bound", true);
  EditCutOffLowBound = NewEdit(fp, "EditCutOffLowBound", "",
                               "Low bound cut-off frequency in Hz (Highpass frequency)");
  LabelHz1 = NewLabel(fp, "LabelHz1", "Hz");
  g2->addWidget(CheckBoxLowBound, r, 0);
  g2->addWidget(EditCutOffLowBound, r, 1);
  g2->addWidget(LabelHz1, r++, 2);
  CheckBoxTopBound = NewCheck(fp, "CheckBoxTopBound", "Cut-off top bound", true);
  EditCutOffTopBound = NewEdit(fp, "EditCutOffTopBound", "",
                               "Top bound cut-off frequency in Hz (Lowpass frequency)");
  LabelHz2 = NewLabel(fp, "LabelHz2", "Hz");
  g2->addWidget(CheckBoxTopBound, r, 0);
  g2->addWidget(EditCutOffTopBound, r, 1);
  g2->addWidget(LabelHz2, r++, 2);
  LabelEigenFreq = NewLabel(fp, "LabelEigenFreq", "Eigen Frequency [Hz]");
  EditEigenFreq = NewEdit(fp, "EditEigenFreq", "", "");
  g2->addWidget(LabelEigenFreq, r, 0);
  g2->addWidget(EditEigenFreq, r++, 1);
  LabelDampingRatio = NewLabel(fp, "LabelDampingRatio", "Damping Ratio");
  EditDampingRatio = NewEdit(fp, "EditDampingRatio", "", "");
  ButtonCalcEigenFreqAndDampingRatioFromFile =
      NewButton(fp, "ButtonCalcEigenFreqAndDampingRatioFromFile", "Calc from File");
  g2->addWidget(LabelDampingRatio, r, 0);
  g2->addWidget(EditDampingRatio, r, 1);
  g2->addWidget(ButtonCalcEigenFreqAndDampingRatioFromFile, r++, 2);
  ButtonLoadFilterCoefsFile = NewButton(fp, "ButtonLoadFilterCoefsFile",
                                        "Load Filter Coefficients File",
                                        "Click to load filter coefficients from file");
  g2->addWidget(ButtonLoadFilterCoefsFile, r++, 0, 1, 3);
  ButtonLoadFreqRespFile = NewButton(
      fp, "ButtonLoadFreqRespFile", "Load Frequency Response File",
      "Click to load frequency response file. 1st column must be frequency in Hz, 2nd column gain "
      "and 3rd column phase in rad. Linear interpolation between given points");
  g2->addWidget(ButtonLoadFreqRespFile, r++, 0, 1, 3);
  LabelUserDefinedFilterEachFile = NewLabel(
      fp, "LabelUserDefinedFilterEachFile",
      "To use custom filters for each data place a file in same folder as the data file with the "
      "extension XX.filt1 or XX.filt2 where XX is the name of the data file. *.filt1 should "
      "contain filter coefficients whereas *.filt2 should contain a frequency response file.");
  LabelUserDefinedFilterEachFile->setWordWrap(true);
  LabelUserDefinedFilterEachFile->setMinimumWidth(300);
  g2->addWidget(LabelUserDefinedFilterEachFile, r++, 0, 1, 3);
  g2->setRowStretch(r, 1);
  inputRow->addWidget(GroupBoxFilterParameters, 1);
  root->addWidget(GroupBox3);

  // Run buttons.
  auto* runBar = new QHBoxLayout;
  ButtonStartFilter =
      NewButton(this, "ButtonStartFilter", "Start Filtering", "Click to start filtering");
  ButtonViewFilters = NewButton(this, "ButtonViewFilters", "View Filters", "Click to view filters");
  ButtonStopFilter = NewButton(this, "ButtonStopFilter", "Stop Filtering", "Click to stop filtering");
  runBar->addStretch();
  runBar->addWidget(ButtonStartFilter);
  runBar->addWidget(ButtonViewFilters);
  runBar->addWidget(ButtonStopFilter);
  runBar->addStretch();
  root->addLayout(runBar);

  // Results.
  GroupBoxOutput = new QGroupBox("Output", this);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* out = new QVBoxLayout(GroupBoxOutput);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Select Data File to Plot:", GroupBoxOutput));
  ComboBoxSelectDataFileToPlot = new QComboBox(GroupBoxOutput);
  ComboBoxSelectDataFileToPlot->setObjectName("ComboBoxSelectDataFileToPlot");
  ComboBoxSelectDataFileToPlot->setMinimumContentsLength(30);
  top->addWidget(ComboBoxSelectDataFileToPlot, 1);
  Button1 = NewButton(GroupBoxOutput, "Button1", "Open File In...",
                      "Click to open file in another component");
  top->addWidget(Button1);
  out->addLayout(top);
  auto* plotRow = new QHBoxLayout;
  Chart1 = new TMarelogChart(GroupBoxOutput);
  Chart1->setObjectName("Chart1");
  Chart1->setToolTip(
      "Original and filtered data. Use left mouse button for zoom and right mouse button for pan.");
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Time [s]");
  Chart1->setMinimumHeight(260);
  plotRow->addWidget(Chart1, 1);
  auto* activeColumn = new QVBoxLayout;
  auto* label9 = NewLabel(GroupBoxOutput, "Label9", "Active");
  activeColumn->addWidget(label9);
  ScrollBox1 = new QScrollArea(GroupBoxOutput);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFixedWidth(145);
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setWidget(new QWidget);
  new QVBoxLayout(ScrollBox1->widget());
  activeColumn->addWidget(ScrollBox1, 1);
  plotRow->addLayout(activeColumn);
  out->addLayout(plotRow, 1);
  root->addWidget(GroupBoxOutput, 1);

  // Status bar.
  auto* status = new QHBoxLayout;
  LabelStatusBar1 = NewLabel(this, "LabelStatusBar1", kIdleStatus);
  status->addWidget(LabelStatusBar1);
  Panel13 = new QFrame(this);
  Panel13->setObjectName("Panel13");
  Panel13->setMinimumHeight(20);
  status->addWidget(Panel13, 1);
  LabelStatusBar3 = NewLabel(this, "LabelStatusBar3", "Total Progress");
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->setMaximumWidth(160);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();
  root->addLayout(status);

  // Menus.
  Run1 = new QMenu("&Calculation", this);
  Run1->setObjectName("Run1");
  MainMenuStartCalculation = Run1->addAction("&Start Calculation", this,
                                             [this] { ButtonStartFilterClick(); });
  MainMenuStartCalculation->setObjectName("MainMenuStartCalculation");
  MainMenuStopCalculation =
      Run1->addAction("S&top Calculation", this, [this] { ButtonStopFilterClick(); });
  MainMenuStopCalculation->setObjectName("MainMenuStopCalculation");
  PopupMenuRecentFiles = new QMenu(this);
  PopupMenuPostProcessData = new QMenu(this);
  const char* targets[] = {"Show Sampled Signal", "Wave Gauge Calibration",
                           "Pressure to Elevation", "Time Series Analysis",
                           "Reflection Analysis", "3D Wave Analysis"};
  for (int t = 0; t < 6; ++t)
    PopupMenuPostProcessData->addAction(targets[t], this, [this, t] { OpenFileInClick(t); });

  // Signals.
  connect(ButtonBrowseFile, &QPushButton::clicked, this, &TFormFiltering::ButtonBrowseFileClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormFiltering::ButtonShowFileClick);
  connect(ButtonStartFilter, &QPushButton::clicked, this, &TFormFiltering::ButtonStartFilterClick);
  connect(ButtonStopFilter, &QPushButton::clicked, this, &TFormFiltering::ButtonStopFilterClick);
  connect(ButtonViewFilters, &QPushButton::clicked, this, &TFormFiltering::ButtonViewFiltersClick);
  connect(ButtonLoadFilterCoefsFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonLoadFilterCoefsFileClick);
  connect(ButtonLoadFreqRespFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonLoadFreqRespFileClick);
  connect(ButtonCalcEigenFreqAndDampingRatioFromFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonCalcEigenFreqAndDampingRatioFromFileClick);
  connect(ButtonBrowseOutDir, &QPushButton::clicked, this, &TFormFiltering::ButtonBrowseOutDirClick);
  connect(Button1, &QPushButton::clicked, this,
          [this] { PopupMenuPostProcessData->popup(QCursor::pos()); });
  const std::pair<QPushButton*, int> details[] = {{ButtonDetails1, 1}, {ButtonDetails2, 2},
                                                  {ButtonDetails5, 5}, {ButtonDetails6, 6},
                                                  {ButtonDetails13, 13}};
  for (const auto& [b, code] : details)
    connect(b, &QPushButton::clicked, this, [this, c = code] { ShowDetailsClick(c); });
  connect(ComboBoxFilterType, qOverload<int>(&QComboBox::activated), this,
          [this](int) { ComboBoxFilterTypeChange(); });
  connect(ComboBoxApplyMethod, qOverload<int>(&QComboBox::activated), this,
          [this](int) { ComboBoxApplyMethodChange(); });
  connect(ComboBoxSelectDataFileToPlot, qOverload<int>(&QComboBox::activated), this,
          [this](int) { ComboBoxSelectDataFileToPlotChange(); });
  connect(CheckBoxStoreData, &QCheckBox::clicked, this, &TFormFiltering::CheckBoxStoreDataClick);
  connect(CheckBoxIncludeCalib, &QCheckBox::clicked, this,
          &TFormFiltering::CheckBoxIncludeCalibClick);
  connect(CheckBoxCustomOffset, &QCheckBox::clicked, this,
          &TFormFiltering::CheckBoxCustomOffsetClick);
  connect(CheckBoxLowBound, &QCheckBox::clicked, this, &TFormFiltering::CheckBoxBoundClick);
  connect(CheckBoxTopBound, &QCheckBox::clicked, this, &TFormFiltering::CheckBoxBoundClick);
  const auto exit = [this](QLineEdit* e, auto handler) {
    connect(e, &QLineEdit::editingFinished, this, [this, handler] {
      if (inExit_) return;
      inExit_ = true;
      (this->*handler)();
      inExit_ = false;
    });
  };
  exit(EditDataFiles, &TFormFiltering::EditDataFilesExit);
  exit(EditNoHeadlines, &TFormFiltering::EditNoHeadlinesExit);
  exit(EditSampleFreq, &TFormFiltering::EditSampleFreqExit);
  exit(EditGauge1CoulumnNo, &TFormFiltering::EditGauge1CoulumnNoExit);
  exit(EditGauge1CalibCoef, &TFormFiltering::EditGauge1CalibCoefExit);
  exit(EditOffset, &TFormFiltering::EditOffsetExit);
  const std::pair<QLineEdit*, TFilteringCheck (*)(const TFilteringModel&)> checks[] = {
      {EditFilterLength, &::EditFilterLengthExit},       {EditTaperWidth, &::EditTaperWidthExit},
      {EditCutOffLowBound, &::EditCutOffLowBoundExit},   {EditCutOffTopBound, &::EditCutOffTopBoundExit},
      {EditEigenFreq, &::EditEigenFreqExit},             {EditDampingRatio, &::EditDampingRatioExit}};
  for (const auto& [edit, check] : checks) {
    connect(edit, &QLineEdit::editingFinished, this, [this, c = check] {
      if (inExit_) return;
      inExit_ = true;
      ReadEdits();
      Report(c(Model));
      inExit_ = false;
    });
  }
  for (QLineEdit* e : findChildren<QLineEdit*>())
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    FillRecentDataFilesMenu(PopupMenuRecentFiles,
                            [this](const std::string& name) { RecentFileClick(name); });
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(at));
  });
  GroupBoxOutput->hide();
}

// ---- model <-> widgets ------------------------------------------------------------------------

void TFormFiltering::ReadEdits() {
  TFilteringModel& M = Model;
  M.EditDataFiles = Text(EditDataFiles);
  M.EditNoHeadlines = Text(EditNoHeadlines);
  M.EditGauge1CoulumnNo = Text(EditGauge1CoulumnNo);
  M.EditSampleFreq = Text(EditSampleFreq);
  M.CheckBoxStoreData = CheckBoxStoreData->isChecked();
  M.EditOutputFolder = Text(EditOutputFolder);
  M.CheckBoxIncludeCalib = CheckBoxIncludeCalib->isChecked();
  M.EditGauge1CalibCoef = Text(EditGauge1CalibCoef);
  M.CheckBoxCustomOffset = CheckBoxCustomOffset->isChecked();
  M.EditOffset = Text(EditOffset);
  M.FilterType = ComboBoxFilterType->currentIndex();
  M.ApplyMethod = ComboBoxApplyMethod->currentIndex();
  M.EditFilterLength = Text(EditFilterLength);
  M.EditTaperWidth = Text(EditTaperWidth);
  M.CheckBoxLowBound = CheckBoxLowBound->isChecked();
  M.EditCutOffLowBound = Text(EditCutOffLowBound);
  M.CheckBoxTopBound = CheckBoxTopBound->isChecked();
  M.EditCutOffTopBound = Text(EditCutOffTopBound);
  M.EditEigenFreq = Text(EditEigenFreq);
  M.EditDampingRatio = Text(EditDampingRatio);
}

void TFormFiltering::WriteEdits() {
  const TFilteringModel& M = Model;
  SetText(EditDataFiles, M.EditDataFiles);
  SetText(EditNoHeadlines, M.EditNoHeadlines);
  SetText(EditGauge1CoulumnNo, M.EditGauge1CoulumnNo);
  SetText(EditSampleFreq, M.EditSampleFreq);
  CheckBoxStoreData->setChecked(M.CheckBoxStoreData);
  SetText(EditOutputFolder, M.EditOutputFolder);
  CheckBoxIncludeCalib->setChecked(M.CheckBoxIncludeCalib);
  SetText(EditGauge1CalibCoef, M.EditGauge1CalibCoef);
  CheckBoxCustomOffset->setChecked(M.CheckBoxCustomOffset);
  SetText(EditOffset, M.EditOffset);
  ComboBoxFilterType->setCurrentIndex(M.FilterType);
  ComboBoxApplyMethod->setCurrentIndex(M.ApplyMethod);
  SetText(EditFilterLength, M.EditFilterLength);
  SetText(EditTaperWidth, M.EditTaperWidth);
  CheckBoxLowBound->setChecked(M.CheckBoxLowBound);
  SetText(EditCutOffLowBound, M.EditCutOffLowBound);
  CheckBoxTopBound->setChecked(M.CheckBoxTopBound);
  SetText(EditCutOffTopBound, M.EditCutOffTopBound);
  SetText(EditEigenFreq, M.EditEigenFreq);
  SetText(EditDampingRatio, M.EditDampingRatio);
  ShowInputs();
}

bool TFormFiltering::Report(const TFilteringCheck& Check) {
  if (!Check.Error()) return true;
  UiPrompt().Tell(Check.Message, Check.Kind);
  if (auto* w = findChild<QWidget*>(QString::fromStdString(Check.Focus))) w->setFocus();
  return false;
}

void TFormFiltering::ShowInputs() {
  const TFilteringModel& M = Model;
  const bool running = Running();
  ComboBoxApplyMethod->setEnabled(M.ApplyMethodEnabled() && !running);
  for (QWidget* w : {static_cast<QWidget*>(LabelFilterLength), static_cast<QWidget*>(EditFilterLength)})
    w->setVisible(M.FilterLengthShown());
  for (QWidget* w : {static_cast<QWidget*>(LabelTaperWidth), static_cast<QWidget*>(EditTaperWidth),
                     static_cast<QWidget*>(LabelTaperWidth2)})
    w->setVisible(M.TaperWidthShown());
  ButtonViewFilters->setVisible(M.ViewFiltersShown());
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxLowBound), static_cast<QWidget*>(EditCutOffLowBound),
                     static_cast<QWidget*>(LabelHz1)})
    w->setVisible(M.LowBoundShown());
  for (QWidget* w : {static_cast<QWidget*>(CheckBoxTopBound), static_cast<QWidget*>(EditCutOffTopBound),
                     static_cast<QWidget*>(LabelHz2)})
    w->setVisible(M.TopBoundShown());
  for (QWidget* w : {static_cast<QWidget*>(LabelEigenFreq), static_cast<QWidget*>(EditEigenFreq),
                     static_cast<QWidget*>(LabelDampingRatio), static_cast<QWidget*>(EditDampingRatio),
                     static_cast<QWidget*>(ButtonCalcEigenFreqAndDampingRatioFromFile)})
    w->setVisible(M.EigenFreqShown());
  ButtonLoadFilterCoefsFile->setVisible(M.LoadButtonsShown());
  ButtonLoadFreqRespFile->setVisible(M.LoadButtonsShown());
  LabelUserDefinedFilterEachFile->setVisible(M.EachFileLabelShown());
  EditFilterLength->setEnabled(M.FilterLoaded != 1);
  EditCutOffLowBound->setEnabled(CheckBoxLowBound->isChecked());
  LabelHz1->setEnabled(CheckBoxLowBound->isChecked());
  EditCutOffTopBound->setEnabled(CheckBoxTopBound->isChecked());
  LabelHz2->setEnabled(CheckBoxTopBound->isChecked());
  const bool store = CheckBoxStoreData->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(LabelOutputFolder), static_cast<QWidget*>(EditOutputFolder),
                     static_cast<QWidget*>(ButtonBrowseOutDir)})
    w->setEnabled(store);
  const bool calib = CheckBoxIncludeCalib->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(LabelCalib1), static_cast<QWidget*>(EditGauge1CalibCoef),
                     static_cast<QWidget*>(ButtonDetails6)})
    w->setEnabled(calib);
  const bool offset = CheckBoxCustomOffset->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(LabelOffset), static_cast<QWidget*>(EditOffset),
                     static_cast<QWidget*>(ButtonDetails13)})
    w->setEnabled(offset);
  const bool many = M.Files.NoDataFiles() > 1;
  for (QPushButton* b : {ButtonDetails1, ButtonDetails2, ButtonDetails5, ButtonDetails6, ButtonDetails13})
    b->setVisible(many);
  EditGauge1CoulumnNo->setToolTip(QString::fromStdString(kChannelHint));
}

// ---- inputs -----------------------------------------------------------------------------------

void TFormFiltering::EditChange() {
  GroupBoxOutput->hide();
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  Chart1->Refresh();
  Data.clear();
  FiltData.clear();
}

void TFormFiltering::RunDialog(QDialog* Dialog) {
  if (ExecDialog)
    ExecDialog(Dialog);
  else
    Dialog->exec();
}

void TFormFiltering::ButtonBrowseFileClick() {
  EditChange();
  TFormAddFile dialog(this);
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.SetFiles(Model.Files.FilesTestParameters);
  connect(dialog.ButtonOK, &QPushButton::clicked, this, [this, &dialog] { ButtonAddFilesOKClick(&dialog); });
  RunDialog(&dialog);
}

void TFormFiltering::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  ReadEdits();
  const std::vector<TFilteringCheck> messages =
      ::ButtonAddFilesOKClick(Model, Dialog->FileList, UiPrompt());
  WriteEdits();
  for (const TFilteringCheck& m : messages) UiPrompt().Tell(m.Message, m.Kind);
  Dialog->accept();
  EditChange();
}

void TFormFiltering::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  ButtonAddFilesOKClick(&dialog);
}

bool TFormFiltering::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) {
    UiPrompt().Tell("The file must exist", TPromptKind::Warning);
    EditDataFiles->setFocus();
    return false;
  }
  if (Model.Files.FileNames.size() == 1 && Model.Files.FileNames[0] == text) return true;
  HostAddRecentFile(text);
  // Every file counts as new: its values come from its header.
  Model.Files = TBatchFileArrays{};
  if (UpperCaseAscii(Text(EditGauge1CoulumnNo)) != "ALL") EditGauge1CoulumnNo->setText("All");
  TakeQueuedDataFiles({text});
  return true;
}

bool TFormFiltering::EditNoHeadlinesExit() {
  ReadEdits();
  const bool ok = Report(::EditNoHeadlinesExit(Model));
  WriteEdits();
  return ok;
}

bool TFormFiltering::EditSampleFreqExit() {
  ReadEdits();
  const bool ok = Report(::EditSampleFreqExit(Model));
  WriteEdits();
  return ok;
}

bool TFormFiltering::EditGauge1CoulumnNoExit() {
  ReadEdits();
  const bool ok = Report(::EditGauge1CoulumnNoExit(Model, UiPrompt()));
  WriteEdits();
  return ok;
}

bool TFormFiltering::EditGauge1CalibCoefExit() {
  ReadEdits();
  const bool ok = Report(::EditGauge1CalibCoefExit(Model));
  WriteEdits();
  return ok;
}

bool TFormFiltering::EditOffsetExit() {
  ReadEdits();
  const bool ok = Report(::EditOffsetExit(Model));
  WriteEdits();
  return ok;
}

void TFormFiltering::ComboBoxFilterTypeChange() {
  EditChange();
  ReadEdits();
  FilterTypeChanged(Model);
  WriteEdits();
}

void TFormFiltering::ComboBoxApplyMethodChange() { ComboBoxFilterTypeChange(); }

void TFormFiltering::CheckBoxStoreDataClick() { ShowInputs(); }

void TFormFiltering::CheckBoxIncludeCalibClick() {
  ShowInputs();
  if (CheckBoxIncludeCalib->isChecked()) EditGauge1CalibCoefExit();
}

void TFormFiltering::CheckBoxCustomOffsetClick() {
  ShowInputs();
  if (CheckBoxCustomOffset->isChecked()) EditOffsetExit();
}

void TFormFiltering::CheckBoxBoundClick() {
  EditChange();
  ShowInputs();
}

void TFormFiltering::ShowDetailsClick(std::int32_t Code) {
  if (Running()) return;
  ReadEdits();
  QLabel* title = Code == 1   ? LabelNumberOfHeadLines
                  : Code == 2 ? LabelGauge1ColumnNumber
                  : Code == 5 ? LabelSampleFreq
                  : Code == 6 ? LabelCalib1
                              : LabelOffset;
  QLineEdit* edit = Code == 1   ? EditNoHeadlines
                    : Code == 2 ? EditGauge1CoulumnNo
                    : Code == 5 ? EditSampleFreq
                    : Code == 6 ? EditGauge1CalibCoef
                                : EditOffset;
  TFormShowDetailsFiltering dialog(Model.Files, Code, title->text().toStdString(), this);
  dialog.Applied = [this, edit](bool changed, const std::string& text) {
    if (changed) EditChange();
    edit->setText(QString::fromStdString(text));
  };
  RunDialog(&dialog);
  ReadEdits();
}

void TFormFiltering::ButtonShowFileClick() {
  ShowDataFileOnDesktop(Model.Files.FileNames.empty() ? Text(EditDataFiles)
                                                      : Model.Files.FileNames[0]);
}

void TFormFiltering::RecentFileClick(const std::string& FileName) {
  EditDataFiles->setText(QString::fromStdString(FileName));
  EditDataFilesExit();
}

void TFormFiltering::ButtonBrowseOutDirClick() {
  const std::string start = Text(EditOutputFolder);
  const std::string folder =
      ChooseFolder ? ChooseFolder(start)
                   : QFileDialog::getExistingDirectory(this, "Output folder", QString::fromStdString(start))
                         .toStdString();
  if (!folder.empty()) EditOutputFolder->setText(QString::fromStdString(folder));
}

// ---- user filters, viewer, decay test ----------------------------------------------------------

void TFormFiltering::ButtonLoadFilterCoefsFileClick() {
  const std::string name = ChooseOpenFile
                               ? ChooseOpenFile("Load Filter Coefficients File", "")
                               : QFileDialog::getOpenFileName(this, "Open").toStdString();
  if (name.empty()) return;
  try {
    LoadFIRFilterFromFile(name, Model.FilterLoaded, Model.FilterLength, Model.FilterCoefs);
    EditFilterLength->setText(QString::number(Model.FilterLength));
  } catch (const std::exception& e) {
    Model.FilterLoaded = 0;
    Model.FilterCoefs.clear();
    UiPrompt().Tell(std::string("Error in loading filter coefs from file. ") + e.what(),
                    TPromptKind::Error);
  }
  ShowInputs();
}

void TFormFiltering::ButtonLoadFreqRespFileClick() {
  const std::string name = ChooseOpenFile
                               ? ChooseOpenFile("Load Frequency Response File", "")
                               : QFileDialog::getOpenFileName(this, "Open").toStdString();
  if (name.empty()) return;
  try {
    LoadFrequencyResponseFromFile(name, Model.FilterLoaded, Model.FreqRespFileData);
  } catch (const std::exception& e) {
    Model.FilterLoaded = 0;
    Model.FreqRespFileData.clear();
    UiPrompt().Tell(std::string("Error in loading frequency response from file. ") + e.what(),
                    TPromptKind::Error);
  }
  ShowInputs();
}

void TFormFiltering::ButtonViewFiltersClick() {
  ReadEdits();
  if (!Report(CheckFilteringInputs(Model))) return;
  WriteEdits();
  TFormViewFilters viewer(this);
  for (const std::string& n : Model.Files.FileNames)
    viewer.ComboBoxDataFile->addItem(QString::fromStdString(FilePartOfName(n)));
  viewer.ComboBoxDataFile->setCurrentIndex(0);
  if (!ComboBoxViewFiltersDataFileChange(&viewer, 0)) return;
  viewer.DataFileChanged = [this, &viewer](int i) { ComboBoxViewFiltersDataFileChange(&viewer, i); };
  RunDialog(&viewer);
}

bool TFormFiltering::ComboBoxViewFiltersDataFileChange(TFormViewFilters* Viewer, std::int32_t File) {
  try {
    Viewer->ShowBars(DesignFilterForView(Model, File));
    return true;
  } catch (const std::exception& e) {
    UiPrompt().Tell(std::string(kFilterGenerationError) + e.what(), TPromptKind::Error);
    return false;
  }
}

void TFormFiltering::ButtonCalcEigenFreqAndDampingRatioFromFileClick() {
  TFormGetEigenFreqAndDampRatioFromDataFile dialog(this);
  connect(dialog.ButtonSetValue, &QPushButton::clicked, this, [this, &dialog] {
    EditEigenFreq->setText(dialog.EditUnDampedEigenFreq->text());
    EditDampingRatio->setText(dialog.EditDampingRatio->text());
    ReadEdits();
    Report(::EditEigenFreqExit(Model));
    Report(::EditDampingRatioExit(Model));
    dialog.accept();
  });
  RunDialog(&dialog);
}

// ---- the run ----------------------------------------------------------------------------------

bool TFormFiltering::Running() const { return run_ != nullptr; }

void TFormFiltering::UpdateMenuStartStopCalc(bool running) {
  ButtonStartFilter->setEnabled(!running);
  MainMenuStartCalculation->setEnabled(!running);
  ButtonStopFilter->setEnabled(running);
  MainMenuStopCalculation->setEnabled(running);
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence(Qt::Key_F5));
  MainMenuStopCalculation->setShortcut(running ? QKeySequence(Qt::Key_F5) : QKeySequence());
}

void TFormFiltering::SetInputsEnabled(bool Enabled) {
  // Nothing the run reads may change while it polls.
  GroupBox3->setEnabled(Enabled);
  ButtonViewFilters->setEnabled(Enabled);
  ComboBoxSelectDataFileToPlot->setEnabled(true);
}

void TFormFiltering::ButtonStartFilterClick() {
  if (Running()) return;
  stopped_ = false;
  ErrorStrList.clear();
  ReadEdits();
  if (!Report(CheckFilteringInputs(Model))) {
    WriteEdits();
    return;
  }
  WriteEdits();
  LabelStatusBar1->setText(kIdleStatus);
  const std::int32_t n = Model.Files.NoDataFiles();
  Data.assign(static_cast<std::size_t>(n), {});
  FiltData.assign(static_cast<std::size_t>(n), {});
  ComboBoxSelectDataFileToPlot->clear();
  GroupBoxOutput->hide();
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  FilteringResultsInputArray.clear();
  for (std::int32_t f = 0; f < n; ++f)
    FilteringResultsInputArray.push_back(FillInputRecord(Model, f, Settings));
  UpdateMenuStartStopCalc(true);
  const bool store = Model.CheckBoxStoreData;
  TBatchRun::THooks hooks;
  hooks.CreateWorker = [this](std::int32_t f) {
    auto* w = new TCalcSingleFileInSeparateThreadFiltering(Settings);
    w->PassParametersToThread(FilteringResultsInputArray[static_cast<std::size_t>(f)]);
    return TWorkerPtr<TWorkerThread>(w);
  };
  hooks.Progress = [store](const TWorkerThread& w) {
    const auto& f = static_cast<const TCalcSingleFileInSeparateThreadFiltering&>(w);
    return CalcProgressThisFile(f.ProgressThisFileRead, f.ProgressThisFileFiltering,
                                f.ProgressThisFileSave, store);
  };
  hooks.Pick = [this](std::int32_t f, TWorkerThread& w) {
    PickFileResults(f, static_cast<TCalcSingleFileInSeparateThreadFiltering&>(w));
  };
  hooks.Started = [this](std::int32_t f) {
    ComboBoxSelectDataFileToPlot->addItem(
        QString::fromStdString(FilePartOfName(Model.Files.FileNames[static_cast<std::size_t>(f)])));
  };
  run_ = std::make_unique<TBatchRun>(n, std::max(1, NumberOfProcessors), std::move(hooks));
  SetInputsEnabled(false);
  // Per-slot labels and bars.
  for (std::int32_t s = 0; s < std::min(n, std::max(1, NumberOfProcessors)); ++s) {
    auto* label = new QLabel("File " + QString::number(s + 1) + ":", Panel13);
    auto* bar = new QProgressBar(Panel13);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    label->show();
    bar->show();
    EachCalcJobLabel.push_back(label);
    EachCalcProgressBar.push_back(bar);
  }
  if (run_->Begin()) {
    EndRun();
    return;
  }
  UpdateStatusBar();
  pollTimer_->start();
}

void TFormFiltering::ButtonStopFilterClick() {
  if (run_) run_->RequestStop();
  stopped_ = true;
}

void TFormFiltering::PickFileResults(std::int32_t f, TCalcSingleFileInSeparateThreadFiltering& w) {
  const std::string part = FilePartOfName(Model.Files.FileNames[static_cast<std::size_t>(f)]);
  if (w.ErrorStr.empty() && w.CalcSuccesFull) {
    Data[static_cast<std::size_t>(f)] = w.Data;
    FiltData[static_cast<std::size_t>(f)] = w.FiltData;
  } else {
    ComboBoxSelectDataFileToPlot->setItemText(f, QString::fromStdString(part + " (ERR)"));
    ErrorStrList.push_back(part + ": " + w.ErrorStr);
  }
  if (f == 0) {
    ComboBoxSelectDataFileToPlot->setCurrentIndex(0);
    ComboBoxSelectDataFileToPlotChange();
    GroupBoxOutput->show();
  }
}

void TFormFiltering::PollRun() {
  if (!run_) return;
  const bool done = run_->Poll();
  // The bars follow the slots still in use.
  while (static_cast<std::int32_t>(EachCalcProgressBar.size()) > run_->Bars()) {
    delete EachCalcProgressBar.back();
    delete EachCalcJobLabel.back();
    EachCalcProgressBar.pop_back();
    EachCalcJobLabel.pop_back();
  }
  if (done && !run_->WorkersLeft()) {
    EndRun();
    return;
  }
  if (done) {
    // Stopped: the given-up workers end at their next check; the window waits for them.
    ShowCalculationTerminated();
    return;
  }
  UpdateStatusBar();
}

void TFormFiltering::UpdateStatusBar() {
  const std::vector<TBatchRun::TSlotStatus> status = run_->SlotStatus();
  for (std::size_t i = 0; i < EachCalcProgressBar.size() && i < status.size(); ++i) {
    EachCalcProgressBar[i]->setValue(static_cast<int>(std::nearbyint(100.0 * status[i].Progress)));
    EachCalcJobLabel[i]->setText(QString::fromStdString(status[i].Job));
  }
  ProgressBarTotal->show();
  LabelStatusBar1->hide();
  LabelStatusBar3->show();
  ProgressBarTotal->setValue(static_cast<int>(std::nearbyint(100.0 * run_->TotalProgress())));
  ArrangeCalcProgressBars();
}

void TFormFiltering::ArrangeCalcProgressBars() {
  const auto places = ::ArrangeCalcProgressBars(
      static_cast<int>(EachCalcProgressBar.size()), Panel13->width(),
      [this](int x) { return x * logicalDpiX() / 96; });
  for (std::size_t i = 0; i < places.size(); ++i) {
    EachCalcJobLabel[i]->setGeometry(places[i].LabelLeft, 2, places[i].LabelWidth, 16);
    EachCalcProgressBar[i]->setGeometry(places[i].BarLeft, 2, places[i].BarWidth, 16);
  }
}

void TFormFiltering::ShowCalculationTerminated() {
  ButtonStopFilter->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
  LabelStatusBar1->setText("Calculation Terminated");
  LabelStatusBar1->show();
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
}

void TFormFiltering::EndRun() {
  pollTimer_->stop();
  const std::string elapsed = run_ ? run_->ElapsedText() : std::string("00:00:00");
  run_.reset();
  for (QLabel* l : EachCalcJobLabel) delete l;
  for (QProgressBar* b : EachCalcProgressBar) delete b;
  EachCalcJobLabel.clear();
  EachCalcProgressBar.clear();
  UpdateMenuStartStopCalc(false);
  SetInputsEnabled(true);
  ShowInputs();
  LabelStatusBar1->show();
  if (stopped_) {
    ShowCalculationTerminated();
  } else {
    LabelStatusBar1->setText(QString::fromStdString("Calculation Finished in " + elapsed));
    ProgressBarTotal->setValue(100);
  }
  if (!ErrorStrList.empty())
    UiPrompt().Tell(FilteringErrorsMessage(ErrorStrList), TPromptKind::Information);
}

// ---- results ----------------------------------------------------------------------------------

void TFormFiltering::ComboBoxSelectDataFileToPlotChange() {
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  for (QCheckBox* c : CheckBoxActiveArray) delete c;
  CheckBoxActiveArray.clear();
  const int f = ComboBoxSelectDataFileToPlot->currentIndex();
  if (f >= 0) FillPlotColumn(f);
  Chart1->RescaleToSeries();
  Chart1->Refresh();
}

void TFormFiltering::FillPlotColumn(std::int32_t f) {
  const auto uf = static_cast<std::size_t>(f);
  if (uf >= Model.Files.Gauge1ChannelNo.size() || uf >= Data.size()) return;
  const TDataFileTestParameters& p = Model.Files.FilesTestParameters[uf];
  const TDynamicVectorInteger positions = [&] {
    TDynamicVectorInteger nos;
    for (std::int32_t k = 0; k < p.TotalChanNo; ++k)
      nos.push_back(static_cast<std::int32_t>(p.Channel.size()) == p.TotalChanNo
                        ? p.Channel[static_cast<std::size_t>(k)].ChannelNo
                        : k + 1);
    return nos;
  }();
  const TDynamicVectorInteger& selected = Model.Files.Gauge1ChannelNo[uf];
  const double fs = Model.Files.SampleFreq[uf];
  const std::size_t m = selected.size();
  QWidget* box = ScrollBox1->widget();
  auto* boxLayout = static_cast<QVBoxLayout*>(box->layout());
  for (std::size_t i = 0; i < m; ++i) {
    const std::int32_t no = selected[i];
    const auto it = std::find(positions.begin(), positions.end(), no);
    // A failed file, or a channel the table does not hold, has nothing to draw.
    if (it == positions.end() || Data[uf].empty()) continue;
    const auto pos = static_cast<std::size_t>(it - positions.begin());
    for (int filtered = 0; filtered < 2; ++filtered) {
      const TDynamicVector& y = filtered ? FiltData[uf].at(pos) : Data[uf].at(pos);
      const std::string title = "Ch. " + IntToStr(no) + (filtered ? " Filt." : " Org.");
      TChartSeries* s = Chart1->AddSeries(TSeriesKind::Line, title);
      const int c = Chart1->SeriesCount();
      const int k = m <= 2 ? c - 1 : (c + 1) / 2 - 1;
      const QColor color = kSeriesColors[k % 13];
      s->SetColor(color);
      TDynamicVector x(y.size());
      for (std::size_t j = 0; j < x.size(); ++j) x[j] = static_cast<double>(j) / fs;
      s->SetData(std::move(x), TDynamicVector(y));
      if (filtered && m > 1 && s->Graph()) s->Graph()->setPen(QPen(color, 1, Qt::DotLine));
      s->SetActive(filtered == 1);
      auto* check = new QCheckBox(QString::fromStdString(" " + title), box);
      check->setObjectName(QString::fromStdString("CheckBoxActive" + IntToStr(c - 1)));
      check->setChecked(filtered == 1);
      check->setStyleSheet(QString("color: %1").arg(color.name()));
      const int index = c - 1;
      connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
        if (index < Chart1->SeriesCount()) {
          Chart1->Series(index)->SetActive(on);
          Chart1->RescaleToSeries();
          Chart1->Refresh();
        }
      });
      boxLayout->addWidget(check);
      CheckBoxActiveArray.push_back(check);
    }
  }
  boxLayout->addStretch();
}

// ---- open in ----------------------------------------------------------------------------------

void TFormFiltering::OpenFileInClick(int Target) {
  ReadEdits();
  TTimeSeriesHandOverFile file;
  const TBatchFileArrays& F = Model.Files;
  if (F.FileNames.empty()) return;
  file.FileName = F.FileNames[0];
  file.TestParameters = F.FilesTestParameters[0];
  file.ChannelNo = F.Gauge1ChannelNo[0];
  file.CalibFunction = F.Gauge1CalibFunction.empty() ? TDynamicVectorString{} : F.Gauge1CalibFunction[0];
  file.Offset = F.Offset.empty() ? TDynamicVector{} : F.Offset[0];
  file.SampleFreq = F.SampleFreq[0];
  file.HeadLineNo = F.HeadLineNo[0];
  switch (Target) {
    case 3:
      if (OpenInTimeSeriesAnalysisHook()) {
        OpenInTimeSeriesAnalysisHook()(TimeSeriesHandOverOfFiles({file}));
        return;
      }
      break;
    case 4:
      if (OpenInReflectionAnalysisHook()) {
        OpenInReflectionAnalysisHook()(ReflectionHandOverOfFiles({file}, false, false));
        return;
      }
      break;
    case 5:
      if (OpenIn3DWaveAnalysisHook()) {
        OpenIn3DWaveAnalysisHook()(HandOverOfFiles({file}));
        return;
      }
      break;
    default:
      break;
  }
  UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
}

void TFormFiltering::TakeHandOver(const TSignalHandOver& H) {
  ButtonStartFilter->setFocus();
  if (H.MedianFilter || H.BandpassFilter) {
    ComboBoxFilterType->setCurrentIndex(H.MedianFilter ? 1 : 2);
    ComboBoxFilterTypeChange();
  }
  EditDataFiles->setText(QString::fromStdString(H.DataFile));
  EditDataFilesExit();
  EditGauge1CoulumnNo->setText(QString::fromStdString(H.Channels));
  EditGauge1CoulumnNoExit();
  EditNoHeadlines->setText(QString::fromStdString(H.NoHeadlines));
  EditSampleFreq->setText(QString::fromStdString(H.SampleFreq));
  if (H.SetCutOff) {
    ComboBoxFilterType->setCurrentIndex(2);
    ComboBoxFilterTypeChange();
    CheckBoxLowBound->setChecked(true);
    CheckBoxTopBound->setChecked(true);
    EditCutOffLowBound->setText(QString::fromStdString(H.CutOffLow));
    EditCutOffTopBound->setText(QString::fromStdString(H.CutOffTop));
    ShowInputs();
  }
  ReadEdits();
  ::EditNoHeadlinesExit(Model);
  ::EditSampleFreqExit(Model);
  ButtonStartFilter->setFocus();
}

// ---- projects ---------------------------------------------------------------------------------

TFilteringProject TFormFiltering::ToProject() const {
  TFilteringProject P;
  P.Model = Model;
  P.Records = FilteringResultsInputArray;
  P.ResultsVisible = !GroupBoxOutput->isHidden();
  for (int i = 0; i < ComboBoxSelectDataFileToPlot->count(); ++i)
    P.PlotItems.push_back(ComboBoxSelectDataFileToPlot->itemText(i).toStdString());
  P.PlotIndex = ComboBoxSelectDataFileToPlot->currentIndex();
  P.Data = Data;
  P.FiltData = FiltData;
  return P;
}

bool TFormFiltering::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running()) return false;
  ReadEdits();
  return SaveProjectFrame(FileName, Format, kFilteringProjectType, ProjectState, UiPrompt(),
                          [this, &FileName](TMyFileStream& s) { WriteFilteringSection(s, ToProject()); });
}

void TFormFiltering::FromProject(const TFilteringProject& P) {
  Model = P.Model;
  WriteEdits();
  FilteringResultsInputArray = P.Records;
  Data = P.Data;
  FiltData = P.FiltData;
  ComboBoxSelectDataFileToPlot->clear();
  for (const std::string& t : P.PlotItems)
    ComboBoxSelectDataFileToPlot->addItem(QString::fromStdString(t));
  ComboBoxSelectDataFileToPlot->setCurrentIndex(P.PlotIndex);
  GroupBoxOutput->setVisible(P.ResultsVisible);
  if (P.ResultsVisible) ComboBoxSelectDataFileToPlotChange();
}

TFilteringOpenResult TFormFiltering::OpenProject(const std::string& FileName, std::int32_t Format) {
  std::string bytes;
  {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
      UiPrompt().Tell("Cannot open file " + FileName, TPromptKind::Error);
      return TFilteringOpenResult::Failed;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  TFilteringProject P;
  TFilteringOpen o;
  try {
    o = ReadFilteringProject(bytes, Format, P, RebaseFileName);
  } catch (const std::exception&) {
    double v = 0.0;
    try {
      TMyFileStream s(bytes);
      v = Format == 0 ? ReadProjectHeader(s).Version : 0.0;
    } catch (const std::exception&) {
    }
    if (v > MarelogVersion) {
      UiPrompt().Ask("File is saved with a newer version of Marelog. Which seems not to be "
                     "compatible with the version you are running\r\rDo you want to try to open "
                     "it anyway?",
                     TPromptKind::Error, TPromptButtons::YesNoCancel);
    } else {
      UiPrompt().Tell(ProjectFormatErrorMessage(), TPromptKind::Error);
    }
    ProjectState.CloseWithoutSave = true;
    return TFilteringOpenResult::Failed;
  }
  if (o.TooOld) {
    UiPrompt().Tell(kFilteringTooOld, TPromptKind::Information);
    ProjectState.CloseWithoutSave = true;
    return TFilteringOpenResult::Failed;
  }
  ProjectState.ProjectVersion = o.Version;
  ProjectState.ProjectFormat = o.Format;
  FromProject(P);
  return TFilteringOpenResult::Opened;
}

// ---- keys and sizing --------------------------------------------------------------------------

void TFormFiltering::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    if (window() != this) window()->close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormFiltering::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeCalcProgressBars();
}
