/*
 * Runs the filtering window: it gathers data files and filter settings, filters the files on
 * worker threads and plots each channel before and after. The widgets and Model mirror each other
 * through ReadEdits and WriteEdits, and handlers usually read the edits, let a free function work
 * on Model, report, and write back. Changing an input goes through EditChange, which drops the
 * shown results. A start turns Model into one input record per file, hands these to run_, and
 * PollRun and PickFileResults collect results into Data and FiltData until EndRun releases the
 * run. Projects save and restore Model, the records and the results together.
 */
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
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/shared/forms/form_get_eigen_freq.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/zip_members.h"
#include "numeric/filter_files.h"
#include "presentation/list_rules.h"
#include "processing/filter_view.h"
#include "processing/filtering_worker.h"
#include "processing/forms/form_show_details_filtering.h"
#include "processing/forms/form_view_filters.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The user filter files are plain text of any extension; the data file types are offered too.
constexpr const char* kFilterFileFilter =
    "All Files|*.*|Dat-Filer|*.dat|txt-Filer|*.txt|Binaer (GWK)|*.kvx";
constexpr const char* kIdleStatus = "Add data files, choose the filter and press Start Filtering";
// Used both as the first hint of the channel edit and as the base text UpdateChannelHint passes on
// when it renews the hint for the loaded files.
constexpr const char* kChannelHint =
    "Channel numbers to filter. For multiple channels separate each by semicolon. For all "
    "channels simply type all.";
// FillPlotColumn takes the colour by index modulo 13, the number of entries here, so that number
// must change with the table.
const QColor kSeriesColors[] = {{255, 0, 0},   {0, 128, 0},   {0, 0, 255},   {0, 0, 0},
                                {255, 0, 255}, {0, 0, 128},   {128, 128, 0}, {0, 255, 0},
                                {128, 0, 128}, {0, 255, 255}, {255, 255, 0}, {0, 128, 128},
                                {128, 0, 0}};

// The object name is more than a label: Report looks up the control to focus by it, so a renamed
// edit no longer gets the focus after a refused value.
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
// An equal text is left alone because QLineEdit::setText moves the cursor to the end and clears
// the undo history even when nothing changes. WriteEdits runs after nearly every input step, so
// the user would notice.
void SetText(QLineEdit* e, const std::string& t) {
  if (e->text().toStdString() != t) e->setText(QString::fromStdString(t));
}

}  // namespace

// The controls must exist before anything else here, as each later step works on them. The filter
// type is switched to the tallest layout for measuring and then put back, and the second
// ComboBoxFilterTypeChange brings Model and the visible rows back to the chosen type before the
// window is sized.
TFormFiltering::TFormFiltering(QWidget* parent) : TAnalysisWindow(parent) {
  setObjectName("FormFiltering");
  setWindowTitle("Filtering");
  BuildControls();
  SetUpRunPoll([this] { PollRun(); });
  // The dynamic amplification filter shows the most rows: the window opens tall enough for it,
  // so that Start and Stop stay in view whichever filter is chosen.
  {
    // The slot is connected to activated, which Qt emits for a choice by the user and not for
    // setCurrentIndex, so ComboBoxFilterTypeChange is called by hand after each switch.
    const QSignalBlocker block(ComboBoxFilterType);
    const int chosen = ComboBoxFilterType->currentIndex();
    ComboBoxFilterType->setCurrentIndex(ftDynamicAmplification);
    ComboBoxFilterTypeChange();
    if (ScrollPanel->layout()) ScrollPanel->layout()->activate();
    // OutputHeight is in unscaled pixels: the tallest box's height divided by the screen scale.
    const int tallest = InputBoxSize().height();
    // ScaleDimension(1000) gives the screen scale in thousandths, kept at 1 or more so that the
    // division below cannot be by zero.
    const int per1000 = std::max(ScaleDimension(1000), 1);
    // Adding per1000 - 1 rounds the quotient up, so the box is not one pixel short. With a tallest
    // box of 801 and per1000 of 1250, (801000 + 1249) / 1250 gives 641, where plain division would
    // give 640.
    OutputHeight = std::max(OutputHeight, (tallest * 1000 + per1000 - 1) / per1000);
    ComboBoxFilterType->setCurrentIndex(chosen);
  }
  ComboBoxFilterTypeChange();
  UpdateMenuStartStopCalc(false);
  FitInputBox();
  resize(OpeningSize());
}

// The edit handlers and the timer are cut off first, so that neither calls into a window that is
// half gone. run_ is released here rather than with the other members because its hooks capture
// this and use Model, Data and the widgets.
TFormFiltering::~TFormFiltering() {
  DetachEditExits(this);
  RunTimer.stop();
  run_.reset();
}

namespace {

// The rows of the input box: caption, label, edit, initial text, hint, Details button.
const TInputRowSpec kRowDataFiles = {
    "Input data file", "LabelDataFiles", "EditDataFiles", "",
    "Directory and name of data file (right click for recent files). For multiple file selection "
    "click the Browse button."};
// The number in a row such as this one is the code of its Details button. It comes back through
// the digits of the button's object name and selects the label and edit in ShowDetailsClick, so 1,
// 2, 5, 6 and 13 must agree in both places.
const TInputRowSpec kRowHeadLines = {"Number of headlines",
                                     "LabelNumberOfHeadLines",
                                     "EditNoHeadlines",
                                     "",
                                     "Number of headlines in text file",
                                     1,
                                     "Click to specify number of headlines for each file"};
const TInputRowSpec kRowChannels = {"Channels (separate by semicolon)",
                                    "LabelGauge1ColumnNumber",
                                    "EditGauge1CoulumnNo",
                                    "All",
                                    kChannelHint,
                                    2,
                                    "Click to specify channel numbers for each file"};
const TInputRowSpec kRowSampleFreq = {"Sample Frequency [Hz]",
                                      "LabelSampleFreq",
                                      "EditSampleFreq",
                                      "",
                                      "Sample frequency in Hz",
                                      5,
                                      "Click to specify sample frequency for each file"};
const TInputRowSpec kRowCalib = {"Calibration Function",
                                 "LabelCalib1",
                                 "EditGauge1CalibCoef",
                                 "1.0*X+0.0",
                                 "Calibration coefficient of gauge 1 in meter per volt ",
                                 6,
                                 "Click to specify calibration coefficients for each file"};
const TInputRowSpec kRowOffset = {"Offset [V]",
                                  "LabelOffset",
                                  "EditOffset",
                                  "0",
                                  "Offset in Volt",
                                  13,
                                  "Click to specify offset for each file"};
const TInputRowSpec kRowOutputFolder = {"Output folder", "LabelOutputFolder", "EditOutputFolder",
                                        "", "Output directory"};
const TInputRowSpec kRowFilterLength = {"Filter Length", "LabelFilterLength", "EditFilterLength",
                                        "51", "Number of filter coefficients"};
const TInputRowSpec kRowTaperWidth = {"Taper Width", "LabelTaperWidth", "EditTaperWidth", "20",
                                      "Taper width of filter"};
const TInputRowSpec kRowEigenFreq = {"Eigen Frequency [Hz]", "LabelEigenFreq", "EditEigenFreq"};
const TInputRowSpec kRowDampingRatio = {"Damping Ratio", "LabelDampingRatio", "EditDampingRatio"};

QLabel* SectionHeading(QWidget* parent, const char* name, const char* text) {
  auto* l = NewLabel(parent, name, text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace

// Builds the input rows, the output box, the menus and then the connections, in that order. Rows
// appear in the order they are added, and the connections come last because they need the finished
// widgets, above all the search for all line edits near the end. Many members are aliases of
// widgets the base class or a row owns, so two names can stand for one object.
void TFormFiltering::BuildControls() {
  BuildInputBox();
  GroupBox3 = GroupBoxInput;
  QWidget* panel = ScrollPanel;
  // One handler serves all Details buttons: the code is what follows "ButtonDetails" in the object
  // name, so ButtonDetails13 gives 13. Renaming such a button breaks the link to its input.
  DetailsClicked = [this](QPushButton* b) {
    ShowDetailsClick(b->objectName().mid(QString("ButtonDetails").size()).toInt());
  };

  // Data file section.
  LabelDataFileSection = SectionHeading(panel, "LabelDataFileSection", "Data File");
  InputRows->addRow(LabelDataFileSection);
  TInputRow files = AddInputRow(kRowDataFiles);
  EditDataFiles = files.Edit;
  ButtonBrowseFile = AddRowButton(files, "ButtonBrowseFile", "Browse", "Browse for file");
  TInputRow heads = AddInputRow(kRowHeadLines);
  LabelNumberOfHeadLines = heads.Label;
  EditNoHeadlines = heads.Edit;
  ButtonDetails1 = heads.Details;
  // "Show file" sits in the head-line row (the header is what it is for), before Details.
  ButtonShowFile = AddRowButton(heads, "ButtonShowFile", "Show file");
  heads.Buttons->insertWidget(1, ButtonShowFile);
  TInputRow channels = AddInputRow(kRowChannels);
  LabelGauge1ColumnNumber = channels.Label;
  EditGauge1CoulumnNo = channels.Edit;
  ButtonDetails2 = channels.Details;
  TInputRow freq = AddInputRow(kRowSampleFreq);
  LabelSampleFreq = freq.Label;
  EditSampleFreq = freq.Edit;
  ButtonDetails5 = freq.Details;
  CheckBoxIncludeCalib =
      NewCheck(panel, "CheckBoxIncludeCalib", "Include Calibration Function", false);
  InputRows->addRow(CheckBoxIncludeCalib);
  TInputRow calib = AddInputRow(kRowCalib);
  LabelCalib1 = calib.Label;
  EditGauge1CalibCoef = calib.Edit;
  ButtonDetails6 = calib.Details;
  CheckBoxCustomOffset = NewCheck(panel, "CheckBoxCustomOffset", "Use Custom Offset", false);
  InputRows->addRow(CheckBoxCustomOffset);
  TInputRow offset = AddInputRow(kRowOffset);
  LabelOffset = offset.Label;
  EditOffset = offset.Edit;
  ButtonDetails13 = offset.Details;
  CheckBoxStoreData =
      NewCheck(panel, "CheckBoxStoreData", "Enable Storing of Filtered Data", false);
  InputRows->addRow(CheckBoxStoreData);
  TInputRow out = AddInputRow(kRowOutputFolder);
  LabelOutputFolder = out.Label;
  EditOutputFolder = out.Edit;
  ButtonBrowseOutDir = AddRowButton(out, "ButtonBrowseOutDir", "Browse", "Browse for file");

  // Filter section.
  LabelFilterSection = SectionHeading(panel, "LabelFilterSection", "Filter Characteristics");
  InputRows->addRow(LabelFilterSection);
  ComboBoxFilterType = new QComboBox(panel);
  ComboBoxFilterType->setObjectName("ComboBoxFilterType");
  for (const char* t : kFilterTypeItems) ComboBoxFilterType->addItem(t);
  InputRows->addRow(NewLabel(panel, "LabelFilterType", "Filter Type"), ComboBoxFilterType);
  ComboBoxApplyMethod = new QComboBox(panel);
  ComboBoxApplyMethod->setObjectName("ComboBoxApplyMethod");
  for (const char* t : kApplyMethodItems) ComboBoxApplyMethod->addItem(t);
  ComboBoxApplyMethod->setCurrentIndex(1);
  LabelApplyMethod = NewLabel(panel, "LabelApplyMethod", "Apply Method");
  InputRows->addRow(LabelApplyMethod, ComboBoxApplyMethod);
  rowFilterLength_ = AddInputRow(kRowFilterLength);
  LabelFilterLength = rowFilterLength_.Label;
  EditFilterLength = rowFilterLength_.Edit;
  rowTaperWidth_ = AddInputRow(kRowTaperWidth);
  LabelTaperWidth = rowTaperWidth_.Label;
  EditTaperWidth = rowTaperWidth_.Edit;
  LabelTaperWidth2 = NewLabel(rowTaperWidth_.Field, "LabelTaperWidth2", "%");
  rowTaperWidth_.Buttons->addWidget(LabelTaperWidth2);
  // The cut-off rows are headed by their check boxes.
  const auto boundRow = [&](QCheckBox*& check, QLineEdit*& edit, QLabel*& hz, const char* checkName,
                            const char* caption, const char* editName, const char* hint,
                            const char* hzName) {
    check = NewCheck(panel, checkName, caption, true);
    auto* field = new QWidget(panel);
    auto* h = new QHBoxLayout(field);
    h->setContentsMargins(0, 0, 0, 0);
    edit = NewEdit(field, editName, "", hint);
    edit->setMinimumWidth(ScaleDimension(64));
    hz = NewLabel(field, hzName, "Hz");
    h->addWidget(edit, 1);
    h->addWidget(hz);
    InputRows->addRow(check, field);
    return field;
  };
  fieldLowBound_ = boundRow(CheckBoxLowBound, EditCutOffLowBound, LabelHz1, "CheckBoxLowBound",
                            "Cut-off low bound", "EditCutOffLowBound",
                            "Low bound cut-off frequency in Hz (Highpass frequency)", "LabelHz1");
  fieldTopBound_ = boundRow(CheckBoxTopBound, EditCutOffTopBound, LabelHz2, "CheckBoxTopBound",
                            "Cut-off top bound", "EditCutOffTopBound",
                            "Top bound cut-off frequency in Hz (Lowpass frequency)", "LabelHz2");
  rowEigenFreq_ = AddInputRow(kRowEigenFreq);
  LabelEigenFreq = rowEigenFreq_.Label;
  EditEigenFreq = rowEigenFreq_.Edit;
  rowDampingRatio_ = AddInputRow(kRowDampingRatio);
  LabelDampingRatio = rowDampingRatio_.Label;
  EditDampingRatio = rowDampingRatio_.Edit;
  ButtonCalcEigenFreqAndDampingRatioFromFile = AddRowButton(
      rowDampingRatio_, "ButtonCalcEigenFreqAndDampingRatioFromFile", "Calc from File");
  ButtonLoadFilterCoefsFile =
      MakePanelButton("ButtonLoadFilterCoefsFile", "Load Filter Coefficients File",
                      "Click to load filter coefficients from file");
  InputRows->addRow(ButtonLoadFilterCoefsFile);
  ButtonLoadFreqRespFile = MakePanelButton(
      "ButtonLoadFreqRespFile", "Load Frequency Response File",
      "Click to load frequency response file. 1st column must be frequency in Hz, 2nd column gain "
      "and 3rd column phase in rad. Linear interpolation between given points");
  InputRows->addRow(ButtonLoadFreqRespFile);
  LabelUserDefinedFilterEachFile = NewLabel(
      panel, "LabelUserDefinedFilterEachFile",
      "To use custom filters for each data place a file in same folder as the data file with the "
      "extension XX.filt1 or XX.filt2 where XX is the name of the data file. *.filt1 should "
      "contain filter coefficients whereas *.filt2 should contain a frequency response file.");
  LabelUserDefinedFilterEachFile->setWordWrap(true);
  InputRows->addRow(LabelUserDefinedFilterEachFile);

  // Run buttons: Start Filtering, View Filters, Stop Filtering side by side; no advanced options.
  AddRunButtons();
  // Start and Stop are the base window's own buttons under a second name, so enabling or renaming
  // one name affects the other as well.
  ButtonStartFilter = ButtonStartCalc;
  ButtonStartFilter->setObjectName("ButtonStartFilter");
  ButtonStartFilter->setText("Start Filtering");
  ButtonStartFilter->setToolTip("Click to start filtering");
  ButtonStopFilter = ButtonStopCalc;
  ButtonStopFilter->setObjectName("ButtonStopFilter");
  ButtonStopFilter->setText("Stop Filtering");
  ButtonStopFilter->setToolTip("Click to stop filtering");
  ButtonViewFilters = MakePanelButton("ButtonViewFilters", "View Filters", "Click to view filters");
  // Index 1 puts the button between Start and Stop. It then shares their parent widget, which is
  // why SetInputsEnabled has to treat it separately.
  if (auto* runBar = qobject_cast<QHBoxLayout*>(ButtonStartFilter->parentWidget()->layout()))
    runBar->insertWidget(1, ButtonViewFilters);
  InputRows->setRowVisible(ButtonAdvancedOptions, false);

  // Results.
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* right = new QVBoxLayout(Panel1);
  right->setContentsMargins(0, 0, 0, 0);
  GroupBoxOutput = new QGroupBox("Output", Panel1);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  right->addWidget(GroupBoxOutput, 1);
  right->addStretch(0);
  auto* outBox = new QVBoxLayout(GroupBoxOutput);
  // The caption above the file list and "Open File In...", so that the bar fits a narrow output.
  outBox->addWidget(new QLabel("Select Data File to Plot:", GroupBoxOutput));
  auto* top = new QHBoxLayout;
  ComboBoxSelectDataFileToPlot = new QComboBox(GroupBoxOutput);
  ComboBoxSelectDataFileToPlot->setObjectName("ComboBoxSelectDataFileToPlot");
  ComboBoxSelectDataFileToPlot->setMinimumContentsLength(8);
  ComboBoxSelectDataFileToPlot->setSizeAdjustPolicy(
      QComboBox::AdjustToMinimumContentsLengthWithIcon);
  top->addWidget(ComboBoxSelectDataFileToPlot, 1);
  Button1 = NewButton(GroupBoxOutput, "Button1", "Open File In...",
                      "Click to open file in another component");
  Button1->setMinimumWidth(Button1->sizeHint().width());
  top->addWidget(Button1);
  outBox->addLayout(top);
  auto* plotRow = new QHBoxLayout;
  Chart1 = new TMarelogChart(GroupBoxOutput);
  Chart1->setObjectName("Chart1");
  Chart1->setToolTip(
      "Original and filtered data. Use left mouse button for zoom and right mouse button for pan.");
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Time [s]");
  Chart1->setMinimumHeight(ScaleDimension(200));
  AttachChartMenu(Chart1, this, {.NamePrefix = "PopUp"});
  plotRow->addWidget(Chart1, 1);
  auto* activeColumn = new QVBoxLayout;
  auto* label9 = NewLabel(GroupBoxOutput, "Label9", "Active");
  activeColumn->addWidget(label9);
  ScrollBoxActive = new QScrollArea(GroupBoxOutput);
  ScrollBoxActive->setObjectName("ScrollBoxActive");
  ScrollBoxActive->setFixedWidth(ScaleDimension(145));
  ScrollBoxActive->setWidgetResizable(true);
  ScrollBoxActive->setWidget(new QWidget);
  // FillPlotColumn casts this widget's layout to QVBoxLayout without a check, so the layout must
  // stay of that type. Constructing it with the widget as parent already installs it.
  new QVBoxLayout(ScrollBoxActive->widget());
  activeColumn->addWidget(ScrollBoxActive, 1);
  plotRow->addLayout(activeColumn);
  outBox->addLayout(plotRow, 1);

  // Window layout, status strip and menus of the base.
  BuildWindowLayout(Panel1);
  LabelStatusBar1->setText(kIdleStatus);
  BuildCalculationMenu();
  Run1->setObjectName("Run1");
  MainMenuStartCalculation->setObjectName("MainMenuStartCalculation");
  MainMenuStopCalculation->setObjectName("MainMenuStopCalculation");
  MainMenuAdvancedOptions->setVisible(false);
  MainMenuAdvancedOptions->setEnabled(false);
  PopupMenuPostProcessData = new QMenu(this);
  // The position in this list is the Target number that OpenFileInClick switches on, so a new or
  // moved entry needs the same change there.
  const char* targets[] = {"Show Sampled Signal",   "Wave Gauge Calibration",
                           "Pressure to Elevation", "Time Series Analysis",
                           "Reflection Analysis",   "3D Wave Analysis"};
  for (int t = 0; t < 6; ++t)
    PopupMenuPostProcessData->addAction(targets[t], this, [this, t] { OpenFileInClick(t); });

  // Signals.
  connect(ButtonBrowseFile, &QPushButton::clicked, this, &TFormFiltering::ButtonBrowseFileClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormFiltering::ButtonShowFileClick);
  connect(ButtonViewFilters, &QPushButton::clicked, this, &TFormFiltering::ButtonViewFiltersClick);
  connect(ButtonLoadFilterCoefsFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonLoadFilterCoefsFileClick);
  connect(ButtonLoadFreqRespFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonLoadFreqRespFileClick);
  connect(ButtonCalcEigenFreqAndDampingRatioFromFile, &QPushButton::clicked, this,
          &TFormFiltering::ButtonCalcEigenFreqAndDampingRatioFromFileClick);
  connect(ButtonBrowseOutDir, &QPushButton::clicked, this,
          &TFormFiltering::ButtonBrowseOutDirClick);
  connect(Button1, &QPushButton::clicked, this,
          [this] { PopupMenuPostProcessData->popup(QCursor::pos()); });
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
  // Wraps a member handler for editingFinished. The handler may open a message box or move the
  // focus, which makes an edit lose focus and emit the signal again. inExit_ is shared by all the
  // edits, so neither the same check nor that of another edit starts inside a running one.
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
  // These checks take the model as const and cannot change it, so they need no WriteEdits after
  // them, unlike the handlers above. The leading :: names the free functions rather than members
  // of the window.
  const std::pair<QLineEdit*, TFilteringCheck (*)(const TFilteringModel&)> checks[] = {
      {EditFilterLength, &::EditFilterLengthExit},
      {EditTaperWidth, &::EditTaperWidthExit},
      {EditCutOffLowBound, &::EditCutOffLowBoundExit},
      {EditCutOffTopBound, &::EditCutOffTopBoundExit},
      {EditEigenFreq, &::EditEigenFreqExit},
      {EditDampingRatio, &::EditDampingRatioExit}};
  for (const auto& [edit, check] : checks) {
    connect(edit, &QLineEdit::editingFinished, this, [this, c = check] {
      if (inExit_) return;
      inExit_ = true;
      ReadEdits();
      Report(c(Model));
      inExit_ = false;
    });
  }
  // textEdited is emitted for typing and not for setText, so filling the edits from the model
  // leaves the results standing. Code that sets a text which changes the input must call
  // EditChange itself. The search finds the line edits that exist at this point, so new ones
  // belong above it.
  for (QLineEdit* e : findChildren<QLineEdit*>())
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  AttachRecentFiles(EditDataFiles, [this] {
    FillRecentDataFilesMenu(PopupMenuRecentFiles,
                            [this](const std::string& name) { RecentFileClick(name); });
  });
  // The output stays hidden until there is something to draw: PickFileResults shows it for the
  // first file, and FromProject when the saved project had it visible.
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

// Programmatic setChecked and setCurrentIndex do not emit clicked or activated, so no handler runs
// while the widgets are only half filled. The rows that depend on them are therefore brought up to
// date by ShowInputs at the end.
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

// Returns true when the check found no error. Otherwise it shows the message first and then
// focuses the control whose object name is in Check.Focus, so that the focus is not taken away
// again by the message. An unknown name just leaves the focus where it is.
bool TFormFiltering::Report(const TFilteringCheck& Check) {
  if (!Check.Error()) return true;
  UiPrompt().Tell(Check.Message, Check.Kind);
  if (auto* w = findChild<QWidget*>(QString::fromStdString(Check.Focus))) w->setFocus();
  return false;
}

// Sets which rows are visible and which are enabled. Visibility follows Model, so after a change
// of filter type the model must be up to date first. The enabling below reads the check boxes
// directly, because the check box handlers call this without a ReadEdits and Model may still hold
// the old state.
void TFormFiltering::ShowInputs() {
  const TFilteringModel& M = Model;
  const bool running = Running();
  ComboBoxApplyMethod->setEnabled(M.ApplyMethodEnabled() && !running);
  SetInputRowVisible(rowFilterLength_, M.FilterLengthShown());
  SetInputRowVisible(rowTaperWidth_, M.TaperWidthShown());
  LabelTaperWidth2->setVisible(M.TaperWidthShown());
  ButtonViewFilters->setVisible(M.ViewFiltersShown());
  // The check box, edit and unit are shown or hidden one by one as well as through the row, so
  // that their own visible state agrees with that of the row.
  const auto boundRow = [this](QWidget* field, QCheckBox* check, QLineEdit* edit, QLabel* hz,
                               bool shown) {
    InputRows->setRowVisible(field, shown);
    for (QWidget* w :
         {static_cast<QWidget*>(check), static_cast<QWidget*>(edit), static_cast<QWidget*>(hz)})
      w->setVisible(shown);
  };
  boundRow(fieldLowBound_, CheckBoxLowBound, EditCutOffLowBound, LabelHz1, M.LowBoundShown());
  boundRow(fieldTopBound_, CheckBoxTopBound, EditCutOffTopBound, LabelHz2, M.TopBoundShown());
  SetInputRowVisible(rowEigenFreq_, M.EigenFreqShown());
  SetInputRowVisible(rowDampingRatio_, M.EigenFreqShown());
  ButtonCalcEigenFreqAndDampingRatioFromFile->setVisible(M.EigenFreqShown());
  InputRows->setRowVisible(ButtonLoadFilterCoefsFile, M.LoadButtonsShown());
  InputRows->setRowVisible(ButtonLoadFreqRespFile, M.LoadButtonsShown());
  InputRows->setRowVisible(LabelUserDefinedFilterEachFile, M.EachFileLabelShown());
  EditFilterLength->setEnabled(M.FilterLoaded != 1);
  EditCutOffLowBound->setEnabled(CheckBoxLowBound->isChecked());
  LabelHz1->setEnabled(CheckBoxLowBound->isChecked());
  EditCutOffTopBound->setEnabled(CheckBoxTopBound->isChecked());
  LabelHz2->setEnabled(CheckBoxTopBound->isChecked());
  const bool store = CheckBoxStoreData->isChecked();
  for (QWidget* w :
       {static_cast<QWidget*>(LabelOutputFolder), static_cast<QWidget*>(EditOutputFolder),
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
  // The Details buttons set a value for each file, which has a purpose from two files on; with
  // none or one the edit itself is enough.
  const bool many = M.Files.NoDataFiles() > 1;
  for (QPushButton* b :
       {ButtonDetails1, ButtonDetails2, ButtonDetails5, ButtonDetails6, ButtonDetails13})
    b->setVisible(many);
  UpdateChannelHint();
}

void TFormFiltering::UpdateChannelHint() {
  SetAvailableChannelsHint(Model.Files.FilesTestParameters, kChannelHint, EditGauge1CoulumnNo);
}

// ---- inputs -----------------------------------------------------------------------------------

void TFormFiltering::EditChange() {
  GroupBoxOutput->hide();
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  Chart1->Refresh();
  Data.clear();
  FiltData.clear();
}

// Runs every dialog of this window. ExecDialog, when set, takes the place of the modal loop, so
// callers must not count on exec having been entered.
void TFormFiltering::RunDialog(QDialog* Dialog) {
  if (ExecDialog)
    ExecDialog(Dialog);
  else
    Dialog->exec();
}

void TFormFiltering::ButtonBrowseFileClick() {
  EditChange();
  TFormAddFile dialog(this);
  // The dialog lives on the stack. Deleting itself on close would free memory that was not
  // allocated on its own and then destroy it a second time at the end of this method.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.SetFiles(Model.Files.FilesTestParameters);
  connect(dialog.ButtonOK, &QPushButton::clicked, this,
          [this, &dialog] { ButtonAddFilesOKClick(&dialog); });
  RunDialog(&dialog);
}

// Shared by the Browse dialog and by files handed over without one. The edits are read first
// because the free function works on Model together with the dialog's list, and written back
// before the messages so that the window already shows the new state while they are read.
// EditChange comes last and clears results of the former files.
void TFormFiltering::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  ReadEdits();
  const std::vector<TFilteringCheck> messages =
      ::ButtonAddFilesOKClick(Model, Dialog->FileList, UiPrompt());
  WriteEdits();
  for (const TFilteringCheck& m : messages) UiPrompt().Tell(m.Message, m.Kind);
  Dialog->accept();
  EditChange();
}

// The dialog is used here for its file handling only and is not shown: its list is filled and its
// OK step called directly.
void TFormFiltering::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  ButtonAddFilesOKClick(&dialog);
}

// Takes a typed or pasted file name as the new single input. An empty text, or one containing "
// selected", is not treated as a path and passes. Returns false only when the file is not found,
// with the focus put back on the edit.
bool TFormFiltering::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) {
    UiPrompt().Tell("The file must exist", TPromptKind::Warning);
    EditDataFiles->setFocus();
    return false;
  }
  // Merely leaving the edit with the file already loaded must not reload it, or the results and
  // the values entered for that file would be lost.
  if (Model.Files.FileNames.size() == 1 && Model.Files.FileNames[0] == text) return true;
  HostAddRecentFile(text);
  // Every file counts as new: its values come from its header.
  Model.Files = TBatchFileArrays{};
  // A channel list made for the former file, such as 1;3, need not fit the new one. This has to
  // happen before TakeQueuedDataFiles, which reads the edits into Model.
  if (UpperCaseAscii(Text(EditGauge1CoulumnNo)) != "ALL") EditGauge1CoulumnNo->setText("All");
  TakeQueuedDataFiles({text});
  return true;
}

// The pattern of the handlers that follow: read the edits, let the free function check and
// possibly change Model, report, then write back. Writing back also after a refusal keeps the
// edits and Model the same.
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

// Also called by hand after the type has been set from code. The edits are read before
// FilterTypeChanged, so that it sees the new type along with the current texts, and WriteEdits
// then shows what it changed and which rows apply.
void TFormFiltering::ComboBoxFilterTypeChange() {
  EditChange();
  ReadEdits();
  FilterTypeChanged(Model);
  WriteEdits();
}

void TFormFiltering::ComboBoxApplyMethodChange() { ComboBoxFilterTypeChange(); }

// The three boxes are part of every input record, as the other inputs are: a click marks the
// shown results, and with them the records a saved project hands to its post-analysis step, as
// out of date, so that a step never runs with a box the project no longer shows.
void TFormFiltering::CheckBoxStoreDataClick() {
  EditChange();
  ShowInputs();
}

void TFormFiltering::CheckBoxIncludeCalibClick() {
  EditChange();
  ShowInputs();
  // The edit is disabled while the box is off, so its value is checked at the moment it begins to
  // count.
  if (CheckBoxIncludeCalib->isChecked()) EditGauge1CalibCoefExit();
}

void TFormFiltering::CheckBoxCustomOffsetClick() {
  EditChange();
  ShowInputs();
  if (CheckBoxCustomOffset->isChecked()) EditOffsetExit();
}

void TFormFiltering::CheckBoxBoundClick() {
  EditChange();
  ShowInputs();
}

// Opens the table of values per file for one input, chosen by Code; a code other than 1, 2, 5 and
// 6 means the offset. Nothing opens during a run. Results are dropped only when the dialog says
// that something changed, and the final ReadEdits brings the text it put into the edit into Model.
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
  // A folder that is not there (or none typed) opens the chooser in the default data folder.
  std::string start = Text(EditOutputFolder);
  // With the error code, is_directory answers false for a path that cannot be examined instead of
  // throwing, and the default folder is used.
  std::error_code ec;
  if (start.empty() || !std::filesystem::is_directory(start, ec))
    start = MainSettings().DefaultDataFilesDir;
  const std::string folder =
      ChooseFolder
          ? ChooseFolder(start)
          : QFileDialog::getExistingDirectory(this, "Output folder", QString::fromStdString(start))
                .toStdString();
  // Cancelling gives an empty name. Neither that nor choosing the same folder again changes an
  // input, so the results stay.
  if (folder.empty() || folder == Text(EditOutputFolder)) return;
  EditOutputFolder->setText(QString::fromStdString(folder));
  EditChange();
}

// ---- user filters, viewer, decay test ----------------------------------------------------------

std::string TFormFiltering::ChooseFilterFile(const std::string& Caption) {
  const std::string folder = MainSettings().DefaultDataFilesDir;
  if (ChooseOpenFile) return ChooseOpenFile(Caption, folder, kFilterFileFilter);
  return QFileDialog::getOpenFileName(this, QString::fromStdString(Caption),
                                      QString::fromStdString(folder),
                                      QtFileDialogFilter(kFilterFileFilter))
      .toStdString();
}

// Results are dropped only once a file was chosen, so cancelling changes nothing. The filter
// length then comes from the file and is put into the edit, which keeps the next ReadEdits and the
// loaded coefficients in agreement.
void TFormFiltering::ButtonLoadFilterCoefsFileClick() {
  const std::string name = ChooseFilterFile("Load Filter Coefficients File");
  if (name.empty()) return;
  EditChange();
  try {
    LoadFIRFilterFromFile(name, Model.FilterLoaded, Model.FilterLength, Model.FilterCoefs);
    EditFilterLength->setText(QString::number(Model.FilterLength));
  } catch (const std::exception& e) {
    // A read that fails part way may have left some coefficients behind. Resetting both the flag
    // and the array keeps them from being taken for a loaded filter.
    Model.FilterLoaded = 0;
    Model.FilterCoefs.clear();
    UiPrompt().Tell(std::string("Error in loading filter coefs from file. ") + e.what(),
                    TPromptKind::Error);
  }
  ShowInputs();
}

void TFormFiltering::ButtonLoadFreqRespFileClick() {
  const std::string name = ChooseFilterFile("Load Frequency Response File");
  if (name.empty()) return;
  EditChange();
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

// The inputs must pass the same check as for a run, since the filter is designed from Model. The
// first design is made before the viewer opens, and a failure there means that it does not open at
// all.
void TFormFiltering::ButtonViewFiltersClick() {
  ReadEdits();
  if (!Report(CheckFilteringInputs(Model))) return;
  WriteEdits();
  TFormViewFilters viewer(this);
  for (const std::string& n : Model.Files.FileNames)
    viewer.ComboBoxDataFile->addItem(QString::fromStdString(FilePartOfName(n)));
  viewer.ComboBoxDataFile->setCurrentIndex(0);
  if (!ComboBoxViewFiltersDataFileChange(&viewer, 0)) return;
  // Set only after the index was chosen and the first file drawn, so opening the viewer does not
  // design the same filter twice. The references to the viewer are valid because RunDialog returns
  // before it goes out of scope.
  viewer.DataFileChanged = [this, &viewer](int i) {
    ComboBoxViewFiltersDataFileChange(&viewer, i);
  };
  RunDialog(&viewer);
}

// Designs the filter for one file and shows it. An exception from the design becomes a message and
// false, so a later choice in the viewer's list can fail while the viewer stays open.
bool TFormFiltering::ComboBoxViewFiltersDataFileChange(TFormViewFilters* Viewer,
                                                       std::int32_t File) {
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
    // Setting an edit from code does not emit textEdited, so the results are dropped here, and
    // only if one of the two values really differs.
    if (EditEigenFreq->text() != dialog.EditUnDampedEigenFreq->text() ||
        EditDampingRatio->text() != dialog.EditDampingRatio->text())
      EditChange();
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

// F5 moves between the two menu actions so that one key starts and stops. Qt treats a shortcut
// held by two enabled actions as ambiguous and triggers neither, so one of them must give it up.
void TFormFiltering::UpdateMenuStartStopCalc(bool running) {
  ButtonStartFilter->setEnabled(!running);
  MainMenuStartCalculation->setEnabled(!running);
  ButtonStopFilter->setEnabled(running);
  MainMenuStopCalculation->setEnabled(running);
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence(Qt::Key_F5));
  MainMenuStopCalculation->setShortcut(running ? QKeySequence(Qt::Key_F5) : QKeySequence());
}

void TFormFiltering::SetInputsEnabled(bool Enabled) {
  // Nothing the run reads may change while it polls: every row of the input box but the run
  // buttons (Stop must stay reachable; Start and Stop follow the run's state).
  QWidget* runBar = ButtonStartFilter->parentWidget();
  for (QWidget* w : ScrollPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != runBar) w->setEnabled(Enabled);
  // This button sits in the run bar, which the loop skips as a whole, so it needs its own call.
  ButtonViewFilters->setEnabled(Enabled);
  // Files that are finished can be looked at while others are still being filtered.
  ComboBoxSelectDataFileToPlot->setEnabled(true);
}

// Checks the inputs, clears the former results, fixes one input record per file and starts the
// workers. The records are made before the first worker starts, so each file is filtered with the
// settings of this moment, and they are also what a project saves. A refused check returns before
// the old results are touched.
void TFormFiltering::ButtonStartFilterClick() {
  if (Running()) return;
  stopped_ = false;
  ErrorStrList.clear();
  NoteStrList.clear();
  ReadEdits();
  if (!Report(CheckFilteringInputs(Model))) {
    WriteEdits();
    return;
  }
  WriteEdits();
  LabelStatusBar1->setText(kIdleStatus);
  const std::int32_t n = Model.Files.NoDataFiles();
  // Each file gets its slot in advance, because files may finish in any order and PickFileResults
  // stores by file index. An empty slot means that the file has no result yet or failed.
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
  // Gives a new worker its first file at once. Later files reach the same worker through
  // PassParameters, so both hooks must pass the same record for a file number.
  hooks.CreateWorker = [this](std::int32_t f) {
    auto* w = new TCalcSingleFileInSeparateThreadFiltering(Settings);
    w->PassParametersToThread(FilteringResultsInputArray[static_cast<std::size_t>(f)]);
    return TWorkerPtr<TWorkerThread>(w);
  };
  // One worker per slot for the run; a finished file is picked and its slot given the next file at
  // once, the timer only redraws.
  hooks.PassParameters = [this](std::int32_t f, TWorkerThread& w) {
    static_cast<TCalcSingleFileInSeparateThreadFiltering&>(w).PassParametersToThread(
        FilteringResultsInputArray[static_cast<std::size_t>(f)]);
  };
  // The queued connection makes PollRun run from the event loop of the window's thread, whichever
  // thread calls the hook, since widgets may only be touched there. A call that arrives after the
  // run has ended finds run_ empty and does nothing.
  hooks.Wake = [this] {
    QMetaObject::invokeMethod(
        this, [this] { PollRun(); }, Qt::QueuedConnection);
  };
  // store is captured by value when the run starts, so the share given to saving stays the same
  // for the whole run.
  hooks.Progress = [store](const TWorkerThread& w) {
    const auto& f = static_cast<const TCalcSingleFileInSeparateThreadFiltering&>(w);
    return CalcProgressThisFile(f.ProgressThisFileRead, f.ProgressThisFileFiltering,
                                f.ProgressThisFileSave, store);
  };
  hooks.Pick = [this](std::int32_t f, TWorkerThread& w) {
    PickFileResults(f, static_cast<TCalcSingleFileInSeparateThreadFiltering&>(w));
  };
  // PickFileResults marks a failed file at list position f, which relies on the entries being
  // added in file order.
  hooks.Started = [this](std::int32_t f) {
    ComboBoxSelectDataFileToPlot->addItem(
        QString::fromStdString(FilePartOfName(Model.Files.FileNames[static_cast<std::size_t>(f)])));
  };
  // At least one worker is used even if the processor count is zero or less. The progress rows are
  // also limited by the number of files: 3 files on 8 processors give 3 rows, 20 files give 8.
  run_ = std::make_unique<TBatchRun>(n, std::max(1, NumberOfProcessors), std::move(hooks));
  SetInputsEnabled(false);
  // Per-slot labels and bars.
  BeginWorkerProgress(std::min(n, std::max(1, NumberOfProcessors)));
  // A run that is over at once is ended here, before the timer has been started.
  if (run_->Begin()) {
    EndRun();
    return;
  }
  UpdateStatusBar();
  RunTimer.start();
}

// Only asks the run to stop; PollRun sees it through. stopped_ makes EndRun report a termination
// instead of a finished calculation.
void TFormFiltering::ButtonStopFilterClick() {
  if (run_) run_->RequestStop();
  stopped_ = true;
}

// Takes over the outcome of one file on the window's thread. A note is kept whether or not the
// file succeeded; an error marks the file in the list and leaves its slots empty, so nothing is
// drawn for it. Notes and errors are gathered and shown in EndRun, so no message interrupts the
// remaining files.
void TFormFiltering::PickFileResults(std::int32_t f, TCalcSingleFileInSeparateThreadFiltering& w) {
  const std::string part = FilePartOfName(Model.Files.FileNames[static_cast<std::size_t>(f)]);
  if (!w.FilterNote.empty()) NoteStrList.push_back(part + ": " + w.FilterNote);
  if (w.ErrorStr.empty() && w.CalcSuccesFull) {
    // The worker never touches its results once it has finished: they are taken, not copied.
    Data[static_cast<std::size_t>(f)] = std::move(w.Data);
    FiltData[static_cast<std::size_t>(f)] = std::move(w.FiltData);
  } else {
    ComboBoxSelectDataFileToPlot->setItemText(f, QString::fromStdString(part + " (ERR)"));
    ErrorStrList.push_back(part + ": " + w.ErrorStr);
  }
  // The first file is drawn as soon as it is ready, even if it failed, in which case the chart is
  // empty. Results of the other files are stored and drawn when the user selects them.
  if (f == 0) {
    ComboBoxSelectDataFileToPlot->setCurrentIndex(0);
    ComboBoxSelectDataFileToPlotChange();
    GroupBoxOutput->show();
  }
}

// Called by the timer and by the wake-up of a worker, so it must cope with being called more often
// than needed. There are three outcomes: done with no worker left ends the run, done with workers
// left shows the termination and waits for a later poll, and otherwise the progress is redrawn.
void TFormFiltering::PollRun() {
  if (!run_) return;
  const bool done = run_->Poll();
  // The bars follow the slots still in use.
  while (static_cast<std::int32_t>(EachCalcProgressBar.size()) > run_->Bars())
    DropLastWorkerProgress();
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
  const TDynamicVectorString& names = Model.Files.FileNames;
  // The number of rows and the number of slots can differ for a moment as rows are dropped, so the
  // loop stops at the smaller.
  for (std::size_t i = 0; i < EachCalcProgressBar.size() && i < status.size(); ++i) {
    // A negative file number would turn into a very large index by this cast, and the test against
    // the list's size then gives an empty name.
    const auto f = static_cast<std::size_t>(status[i].File);
    ShowWorkerProgress(i, QString::fromStdString(status[i].Job), status[i].Progress,
                       f < names.size() ? QString::fromStdString(names[f]) : QString());
  }
  ShowTotalProgress(run_->TotalProgress());
}

// Serves twice: while stopped workers are still finishing, and again from EndRun after the labels
// of the run have been reset. Stop is disabled because a second request has nothing more to do.
void TFormFiltering::ShowCalculationTerminated() {
  ButtonStopFilter->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
  LabelStatusBar1->setText("Calculation Terminated");
  LabelStatusBar1->show();
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
}

// The order matters. The elapsed time is read before the run is released, and the run is released
// before ShowInputs, which asks Running. SetInputsEnabled switches on all rows alike, so
// ShowInputs must follow to disable again those whose check box is off. The messages come last,
// when the window is already usable.
void TFormFiltering::EndRun() {
  RunTimer.stop();
  const std::string elapsed = run_ ? run_->ElapsedText() : std::string("00:00:00");
  run_.reset();
  EndWorkerProgress();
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
  if (!NoteStrList.empty())
    UiPrompt().Tell(FilteringNotesMessage(NoteStrList), TPromptKind::Information);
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

// Adds two series for each selected channel, the original and the filtered one, with a check box
// for each. It expects the chart and the check boxes to have been cleared by
// ComboBoxSelectDataFileToPlotChange, because series numbers are counted from the start.
void TFormFiltering::FillPlotColumn(std::int32_t f) {
  const auto uf = static_cast<std::size_t>(f);
  // Data is empty after EditChange, and a project may bring fewer results than files; such a file
  // is simply not drawn.
  if (uf >= Model.Files.Gauge1ChannelNo.size() || uf >= Data.size()) return;
  const TDataFileTestParameters& p = Model.Files.FilesTestParameters[uf];
  // The results are stored by the position of a channel in the file, while the user selects by
  // channel number. If the channel table is complete its numbers are used, otherwise 1, 2, 3 and
  // so on. With table numbers 2, 5 and 7, channel 5 is at position 1.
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
  QWidget* box = ScrollBoxActive->widget();
  auto* boxLayout = static_cast<QVBoxLayout*>(box->layout());
  // The stretch below the previous drawing's boxes goes with them.
  while (QLayoutItem* item = boxLayout->takeAt(0)) delete item;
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
      // c already counts the series just added. Up to two channels each line has its own colour: c
      // of 1 to 4 gives 0 to 3. From three channels on both lines of a channel share one: c of 1
      // and 2 gives 0, c of 3 and 4 gives 1.
      const int k = m <= 2 ? c - 1 : (c + 1) / 2 - 1;
      const QColor color = kSeriesColors[k % 13];
      s->SetColor(color);
      TDynamicVector x(y.size());
      // The time of a sample is its index over the sample frequency, so the first is at 0 and at
      // 100 Hz sample 250 is at 2.5 s.
      for (std::size_t j = 0; j < x.size(); ++j) x[j] = static_cast<double>(j) / fs;
      // The values are copied because Data and FiltData are still needed for other selections and
      // for saving the project; the time axis is local and can be moved.
      s->SetData(std::move(x), TDynamicVector(y));
      // Dots set the filtered line apart when several channels are drawn, which is needed from
      // three channels on, where both lines have the same colour.
      if (filtered && m > 1 && s->Graph()) s->Graph()->setPen(QPen(color, 1, Qt::DotLine));
      // At first only the filtered lines are shown; the originals are in the chart but switched
      // off. The check box below starts in the same state.
      s->SetActive(filtered == 1);
      auto* check = new QCheckBox(QString::fromStdString(" " + title), box);
      check->setObjectName(QString::fromStdString("CheckBoxActive" + IntToStr(c - 1)));
      check->setChecked(filtered == 1);
      check->setStyleSheet(QString("color: %1").arg(color.name()));
      const int index = c - 1;
      connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
        // EditChange removes the series but leaves the check boxes, so a box may outlive its
        // series.
        if (index < Chart1->SeriesCount()) {
          Chart1->Series(index)->SetActive(on);
          Chart1->RescaleToSeries();
          Chart1->Refresh();
        }
      });
      boxLayout->addWidget(check);
      CheckBoxActiveArray.push_back(check);
      AttachChannelRangeMenu(check, &CheckBoxActiveArray);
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
  // The calibration and offset lists may be empty while files are loaded, in which case empty
  // values are passed on. The other lists are read at index 0 without a test and must hold an
  // entry for each file.
  file.CalibFunction =
      F.Gauge1CalibFunction.empty() ? TDynamicVectorString{} : F.Gauge1CalibFunction[0];
  file.Offset = F.Offset.empty() ? TDynamicVector{} : F.Offset[0];
  file.SampleFreq = F.SampleFreq[0];
  file.HeadLineNo = F.HeadLineNo[0];
  switch (Target) {
    case 0:
      if (OpenInShowSignalHook()) {
        TSignalHandOver h;
        h.DataFile = file.FileName;
        h.Channels = EditGauge1CoulumnNo->text().toStdString();
        h.NoHeadlines = IntToStr(file.HeadLineNo);
        h.SampleFreq = FloatToStrGeneral(file.SampleFreq);
        OpenInShowSignalHook()(h);
        return;
      }
      break;
    case 2:
      if (OpenInPressureToElevationHook()) {
        OpenInPressureToElevationHook()(TimeSeriesHandOverOfFiles({file}));
        return;
      }
      break;
    case 1:
      if (OpenInWaveGaugeCalibrationHook()) {
        TSignalHandOver h;
        h.DataFile = file.FileName;
        h.NoHeadlines = IntToStr(file.HeadLineNo);
        h.SampleFreq = FloatToStrGeneral(file.SampleFreq);
        OpenInWaveGaugeCalibrationHook()(h);
        return;
      }
      break;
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

// Takes a signal from another window. The order is needed: loading the file resets the values per
// file and rewrites the edits, so channels, headlines and sample frequency are set after it, or
// they would be replaced.
void TFormFiltering::TakeHandOver(const TSignalHandOver& H) {
  // Moving the focus first lets an edit that is being typed in finish its own check before its
  // text is replaced.
  ButtonStartFilter->setFocus();
  if (H.MedianFilter || H.BandpassFilter) {
    // If both flags are set the median filter, entry 1, wins over the bandpass filter, entry 2.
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
    // The change of type writes the edits from the model, so the cut-off values are entered after
    // it.
    ComboBoxFilterTypeChange();
    CheckBoxLowBound->setChecked(true);
    CheckBoxTopBound->setChecked(true);
    EditCutOffLowBound->setText(QString::fromStdString(H.CutOffLow));
    EditCutOffTopBound->setText(QString::fromStdString(H.CutOffTop));
    // setChecked does not emit clicked, so the cut-off edits are enabled by this call.
    ShowInputs();
  }
  // Texts set from code do not emit editingFinished, so the two checks are called by hand once the
  // model holds both values. Their outcome is not shown to the user here.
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
  // isHidden tells whether the box itself was hidden. isVisible would also be false when only the
  // window around it is not shown, and the project would then lose its visible results.
  P.ResultsVisible = !GroupBoxOutput->isHidden();
  for (int i = 0; i < ComboBoxSelectDataFileToPlot->count(); ++i)
    P.PlotItems.push_back(ComboBoxSelectDataFileToPlot->itemText(i).toStdString());
  P.PlotIndex = ComboBoxSelectDataFileToPlot->currentIndex();
  P.Data = Data;
  P.FiltData = FiltData;
  return P;
}

// Refused during a run, when the result arrays are only partly filled.
bool TFormFiltering::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running()) return false;
  ReadEdits();
  return SaveProjectFrame(FileName, Format, kFilteringProjectType, ProjectState, UiPrompt(),
                          [this](TMyFileStream& s) { WriteFilteringSection(s, ToProject()); });
}

// Model goes first, as drawing needs its file and channel lists as well as the arrays. Setting the
// index from code does not emit activated, so the drawing is called by hand at the end, and only
// if the results were visible when saved.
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

// Reads the file into memory and parses it into local objects, so a file that cannot be read
// leaves the inputs and results of the window as they were. Only a complete project reaches
// FromProject.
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
    // Stays 0 if the format has no header read here or if the header itself cannot be read; both
    // then lead to the general message about the format.
    double v = 0.0;
    try {
      TMyFileStream s(bytes);
      v = Format == 0 ? ReadProjectHeader(s).Version : 0.0;
    } catch (const std::exception&) {
    }
    if (v > MarelogVersion) {
      UiPrompt().Ask(
          "File is saved with a newer version of Marelog. Which seems not to be "
          "compatible with the version you are running\r\rDo you want to try to open "
          "it anyway?",
          TPromptKind::Error, TPromptButtons::YesNoCancel);
    } else {
      UiPrompt().Tell(ProjectFormatErrorMessage(), TPromptKind::Error);
    }
    ProjectState.CloseWithoutSave = true;
    return TFilteringOpenResult::Failed;
  }
  // The file was read without an exception but is of a version that is not supported, so it is
  // refused before any state of the window changes, apart from the flag for closing.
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
