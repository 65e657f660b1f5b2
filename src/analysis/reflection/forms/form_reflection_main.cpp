#include "analysis/reflection/forms/form_reflection_main.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "analysis/reflection/forms/form_more_options_reflection.h"
#include "analysis/reflection/forms/form_show_details_reflection.h"
#include "analysis/reflection/forms/input_sketch.h"
#include "analysis/reflection/forms/reflection_settings_store.h"
#include "analysis/reflection/reports/reflection_report.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "presentation/per_file_values.h"
#include "types/main_settings.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_frame.h"

namespace {

constexpr const char* kIdleNotice = "Press Start Calculation to analyse the data files";
using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& t) {
  const QString q = QString::fromStdString(t);
  if (e->text() != q) e->setText(q);
}

std::string Today() {
  return QLocale(QLocale::English).toString(QDate::currentDate(), "d. MMM yyyy").toStdString();
}

// Shows the edit's result: its text, and a refused entry's warning with the focus back.
bool Finish(QLineEdit* e, const TEditCheck& r) {
  SetText(e, r.Text);
  if (r.Accepted()) return true;
  ShowWarningMessage(r.Message);
  e->setFocus();
  return false;
}
bool Warn(QLineEdit* e, const std::string& message) {
  ShowWarningMessage(message);
  e->setFocus();
  return false;
}

}  // namespace

// The state of one run, alive from the start of the workers to the end of the run.
struct TFormReflectionMain::TRun {
  std::int32_t WaveType = 0;  // captured at the start: later changes of the combo do not count
  TReflectionAnalysisResultsInputArray PreviousInput;
  TReflectionAnalysisIrregularResultsOutputArray PreviousIrregular;
  TReflectionAnalysisRegularResultsOutputArray PreviousRegular;
  TReflectionAnalysisBichromaticResultsOutputArray PreviousBichromatic;
  std::vector<std::int32_t> MatchIndex;
  std::vector<TWorkerPtr<TWorker>> Threads;
  std::vector<TWorkerPtr<TWorker>> Released;  // picked or given up, joined once ended
  std::unique_ptr<TRunScheduler> Scheduler;
  std::chrono::steady_clock::time_point StartTime;
  std::chrono::steady_clock::time_point StopTime;
  bool Stopping = false;
};

TFormReflectionMain::TFormReflectionMain(QWidget* parent) : QWidget(parent) {
  setObjectName("FormReflectionMain");
  setWindowTitle("Reflection Analysis");
  NumberOfProcessors = std::max(1u, std::thread::hardware_concurrency());
  ExecDialog = [](QDialog* d) { d->exec(); };
  BuildInputPanel();

  Panel1 = new QWidget(this);
  ChartInput = new TReflectionInputSketch(Panel1);
  ChartInput->setMinimumHeight(163);
  GroupBoxOutputFreqDomainAnalysis = new QGroupBox("Output - Frequency Domain Analysis", Panel1);
  GroupBoxOutputTimeDomainAnalysis = new QGroupBox("Output - Time Domain Analysis", Panel1);
  ListViewFreqDomain = new TSortListView(GroupBoxOutputFreqDomainAnalysis);
  ListViewFreqDomain->setObjectName("ListViewFreqDomain");
  ListViewFreqDomain->Sorted = true;
  ListViewFreqDomain->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewTimeDomain = new TSortListView(GroupBoxOutputTimeDomainAnalysis);
  ListViewTimeDomain->setObjectName("ListViewTimeDomain");
  ListViewTimeDomain->Sorted = true;
  ListViewTimeDomain->setSelectionMode(QAbstractItemView::ExtendedSelection);
  BuildOutputPanels();
  auto* right = new QVBoxLayout(Panel1);
  right->addWidget(ChartInput);
  right->addWidget(GroupBoxOutputFreqDomainAnalysis, 1);
  right->addWidget(GroupBoxOutputTimeDomainAnalysis, 1);
  right->addStretch(0);
  GroupBoxOutputFreqDomainAnalysis->hide();
  GroupBoxOutputTimeDomainAnalysis->hide();

  Panel13 = new QWidget(this);
  Panel13->setObjectName("Panel13");
  LabelStatusBar1 = new QLabel(kIdleNotice, Panel13);
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar3 = new QLabel("Total Progress", this);
  ProgressBarTotal = new QProgressBar(this);
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->setMaximumWidth(150);
  LabelStatusBar3->hide();
  ProgressBarTotal->hide();
  Panel13->setMinimumHeight(22);
  auto* status = new QHBoxLayout;
  status->addWidget(Panel13, 1);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);

  auto* top = new QHBoxLayout;
  top->addWidget(GroupBoxInput, 0);
  top->addWidget(Panel1, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top, 1);
  v->addLayout(status);

  Run1 = new QMenu("&Calculation", this);
  MainMenuStartCalculation = Run1->addAction("&Start Calculation");
  MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStopCalculation = Run1->addAction("S&top Calculation");
  MainMenuStopCalculation->setEnabled(false);
  Run1->addSeparator();
  MainMenuAdvancedOptions = Run1->addAction("Advanced &Options...");
  MainMenuAdvancedOptions->setShortcut(QKeySequence("Ctrl+F5"));
  addActions({MainMenuStartCalculation, MainMenuStopCalculation, MainMenuAdvancedOptions});
  connect(MainMenuStartCalculation, &QAction::triggered, this,
          &TFormReflectionMain::ButtonStartCalcClick);
  connect(MainMenuStopCalculation, &QAction::triggered, this,
          &TFormReflectionMain::ButtonStopCalcClick);
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          &TFormReflectionMain::MainMenuAdvancedOptionsClick);

  RunTimer.setInterval(300);
  connect(&RunTimer, &QTimer::timeout, this, &TFormReflectionMain::PollRun);

  // FormCreate.
  ComboBoxWaveTypeChange();
  EditNoGaugesExit();
  Inputs.ProjectInfoTitle = {""};
  Inputs.ProjectInfoDrawnBy = {""};
  Inputs.ProjectInfoDate = {Today()};
  Inputs.ProjectInfoRemarks = {""};
  DefaultMoreOptions(Options);
  if (std::unique_ptr<TReflectionSettingsStore> store = OpenReflectionSettings()) {
    ReadReflectionOptions(*store, Options);
    store->Sync();
  }
  UpdateMenuStartStopCalc(false);
  // The window never gets narrower than the input box and a usable output area, so the fixed
  // input box and the output panels do not overlap in a small main window.
  setMinimumWidth(GroupBoxInput->width() + ScaleDimension(260));
  resize(913, 737);
}

TFormReflectionMain::~TFormReflectionMain() {
  FreeReport();
  // A window destroyed with a run alive gives its workers up and joins them.
  RunTimer.stop();
  run_.reset();
}

int TFormReflectionMain::ScaleDimension(int X) const {
  const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return (X * ppi + 48) / 96;
}

namespace {
const char* const kCrossModeCaption =
    "Cross Mode Separation (Min. 3 Gauges,  Min. 4 Gauges Recommended)";
const char* const kNonLinearCaption =
    "Nonlinear Wave Optimized (Min. 3 Gauges, Min. 5 Gauges Recommended)";
}  // namespace

void TFormReflectionMain::BuildInputPanel() {
  GroupBoxInput = new QGroupBox("Input", this);
  ScrollBox1 = new QScrollArea(GroupBoxInput);
  ScrollPanel = new QWidget;
  ScrollBox1->setWidget(ScrollPanel);
  ScrollBox1->setWidgetResizable(false);
  // The panel's controls span 390 pixels plus the room the longest captions need in the window's
  // font: the box is as wide as the panel, its frame and the vertical scroll bar, so it never
  // scrolls sideways (a sideways scroll cut the labels off).
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    const QFontMetrics fm = ScrollPanel->fontMetrics();
    const int box = ScrollPanel->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    InputShift = std::max({0, fm.horizontalAdvance("Gauge 10 Calib. Function (use X for signal)") + 6 - 220,
                           fm.horizontalAdvance(kCrossModeCaption) + box - 380,
                           fm.horizontalAdvance(kNonLinearCaption) + box - 380});
  }
  auto* inputLayout = new QVBoxLayout(GroupBoxInput);
  inputLayout->addWidget(ScrollBox1);
  {
    const QMargins m = inputLayout->contentsMargins();
    const int bar =
        ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    GroupBoxInput->setFixedWidth(390 + InputShift + bar + 2 * ScrollBox1->frameWidth() +
                                 m.left() + m.right() + 12);
  }
  QWidget* p = ScrollPanel;
  const int X = InputShift;
  auto label = [&](const char* caption, int top, const char* name = "") {
    auto* l = new QLabel(caption, p);
    l->setObjectName(name);
    l->setGeometry(8, top + 3, 220 + X, 20);
    return l;
  };
  auto edit = [&](const char* name, int top, const char* text, const char* hint) {
    auto* e = new QLineEdit(text, p);
    e->setObjectName(name);
    e->setGeometry(230 + X, top, 90, 22);
    e->setToolTip(hint);
    connect(e, &QLineEdit::textEdited, this, &TFormReflectionMain::EditChange);
    return e;
  };
  auto button = [&](const char* name, const char* caption, int top) {
    auto* b = new QPushButton(caption, p);
    b->setObjectName(name);
    b->setGeometry(322 + X, top, 65, 22);
    b->setAutoDefault(false);
    return b;
  };
  label("Wave Type", 0);
  ComboBoxWaveType = new QComboBox(p);
  ComboBoxWaveType->setObjectName("ComboBoxWaveType");
  ComboBoxWaveType->addItems({"Irregular Waves", "Regular Waves", "Bichromatic Waves"});
  ComboBoxWaveType->setGeometry(230 + X, 0, 157, 22);
  ComboBoxWaveType->setToolTip(
      "Select if waves to analyse are regular (constant form), bichromatic or irregular");
  label("Data Files", 30);
  EditDataFiles = edit("EditDataFiles", 30, "",
                       "Directory and name of data file (right click for recent files). For "
                       "multiple file selection click the Browse button.");
  ButtonBrowseFiles = button("ButtonBrowseFiles", "Browse", 30);
  ButtonBrowseFiles->setToolTip("Browse for Files (allows multiple file selection)");
  LabelNumberOfHeadLines = label("Number of Headlines", 60, "LabelNumberOfHeadLines");
  EditNoHeadlines = edit("EditNoHeadlines", 60, "", "Number of headlines in text file");
  ButtonShowFile = button("ButtonShowFile", "Show file", 60);
  ButtonDetails1 = button("ButtonDetails1", "Details", 60);
  LabelSampleFreq = label("Sample Frequency [Hz]", 90, "LabelSampleFreq");
  EditSampleFreq = edit("EditSampleFreq", 90, "", "Sample frequency in Hz");
  ButtonDetails5 = button("ButtonDetails5", "Details", 90);
  LabelWaterDepth = label("Water Depth at Gauge 1 [m]", 120, "LabelWaterDepth");
  EditWaterDepth =
      edit("EditWaterDepth", 120, "", "Input water depth at the position of the Wave Gauge 1");
  ButtonDetails11 = button("ButtonDetails11", "Details", 120);
  LabelSeaBedSlope = label("Seabed slope, tan(alpha)", 150, "LabelSeaBedSlope");
  EditSeabedSlope =
      edit("EditSeabedSlope", 150, "0", "Input seabed slope, e.g. for 1:50 input 1/50 = 0.02");
  ButtonDetails16 = button("ButtonDetails16", "Details", 150);
  LabelLengthScale = label("Length Scale (Prototype/Model)", 180, "LabelLengthScale");
  EditLengthScale = edit("EditLengthScale", 180, "1",
                         "Overall lengthscale (length in prototype divided by length in model). "
                         "Froude scaling is used");
  ButtonDetails12 = button("ButtonDetails12", "Details", 180);
  LabelSkipStart = label("Number of Data Points to Skip at Start", 210, "LabelSkipStart");
  EditPointsToSkipStart = edit("EditPointsToSkipStart", 210, "0", "");
  ButtonDetails14 = button("ButtonDetails14", "Details", 210);
  LabelSkipEnd = label("Number of Data Points to Skip at End", 240, "LabelSkipEnd");
  EditPointsToSkipEnd = edit("EditPointsToSkipEnd", 240, "0", "");
  ButtonDetails15 = button("ButtonDetails15", "Details", 240);
  LabelRegularWavePeriod1 = label("Wave period [s]", 270, "LabelRegularWavePeriod1");
  EditRegularWavePeriod1 =
      edit("EditRegularWavePeriod1", 270, "0", "Wave period in model scale (<=0 for automatic)");
  ButtonDetails17 = button("ButtonDetails17", "Details", 270);
  LabelRegularWavePeriod2 = label("Wave period [s]", 300, "LabelRegularWavePeriod2");
  EditRegularWavePeriod2 =
      edit("EditRegularWavePeriod2", 300, "0", "Wave period in model scale (<=0 for automatic)");
  ButtonDetails18 = button("ButtonDetails18", "Details", 300);
  LabelNoGauges = label("Number of Gauges", 300, "LabelNoGauges");
  EditNoGauges = edit("EditNoGauges", 300, "3", "Number of gauges to use (minimum 2)");
  CheckBoxCrossModeSeparation =
      new QCheckBox(kCrossModeCaption, p);
  CheckBoxCrossModeSeparation->setObjectName("CheckBoxCrossModeSeparation");
  CheckBoxNonLinearOptimized =
      new QCheckBox(kNonLinearCaption, p);
  CheckBoxNonLinearOptimized->setObjectName("CheckBoxNonLinearOptimized");
  ButtonStartCalc = new QPushButton("Start Calculation", p);
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  ButtonStartCalc->setToolTip("Click to start calculation");
  ButtonStopCalc = new QPushButton("Stop Calculation", p);
  ButtonStopCalc->setObjectName("ButtonStopCalc");
  ButtonStopCalc->setToolTip("click to stop calculation");
  ButtonStopCalc->setEnabled(false);
  ButtonAdvancedOptions = new QPushButton("Advanced Options", p);
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonAdvancedOptions->setToolTip("Click to edit advanced options");
  for (QPushButton* b : {ButtonStartCalc, ButtonStopCalc, ButtonAdvancedOptions}) {
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
  }
  ButtonStartCalc->setGeometry(58 + X / 2, 0, 138, 25);
  ButtonStopCalc->setGeometry(202 + X / 2, 0, 138, 25);
  ButtonAdvancedOptions->setGeometry(57 + X / 2, 0, 284, 25);
  CheckBoxCrossModeSeparation->setGeometry(8, 0, 380 + X, 18);
  CheckBoxNonLinearOptimized->setGeometry(8, 0, 380 + X, 18);

  EditWaterDepth->installEventFilter(this);
  tag100_ = {EditDataFiles,   EditNoHeadlines,        EditSampleFreq,        EditWaterDepth,
             EditLengthScale, EditPointsToSkipStart,  EditPointsToSkipEnd,   EditNoGauges,
             EditSeabedSlope, EditRegularWavePeriod1, EditRegularWavePeriod2};
  exitHandlers_ = {
      {EditDataFiles, [this] { return EditDataFilesExit(); }},
      {EditNoHeadlines, [this] { return EditNoHeadlinesExit(); }},
      {EditSampleFreq, [this] { return EditSampleFreqExit(); }},
      {EditWaterDepth, [this] { return EditWaterDepthExit(); }},
      {EditLengthScale, [this] { return EditLengthScaleExit(); }},
      {EditPointsToSkipStart, [this] { return EditPointsToSkipStartExit(); }},
      {EditPointsToSkipEnd, [this] { return EditPointsToSkipEndExit(); }},
      {EditNoGauges, [this] { return EditNoGaugesExit(); }},
      {EditSeabedSlope, [this] { return EditSeabedSlopeExit(); }},
      {EditRegularWavePeriod1, [this] { return EditRegularWavePeriod1Exit(); }},
      {EditRegularWavePeriod2, [this] { return EditRegularWavePeriod2Exit(); }},
  };
  for (auto& [e, handler] : exitHandlers_) {
    auto h = handler;
    connect(e, &QLineEdit::editingFinished, this, [h] { h(); });
  }
  connect(ComboBoxWaveType, &QComboBox::currentIndexChanged, this,
          &TFormReflectionMain::ComboBoxWaveTypeChange);
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormReflectionMain::ButtonBrowseFilesClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormReflectionMain::ButtonShowFileClick);
  for (QPushButton* b :
       {ButtonDetails1, ButtonDetails5, ButtonDetails11, ButtonDetails12, ButtonDetails14,
        ButtonDetails15, ButtonDetails16, ButtonDetails17, ButtonDetails18}) {
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, b] { ShowDetailsClick(b); });
  }
  connect(CheckBoxCrossModeSeparation, &QCheckBox::clicked, this,
          &TFormReflectionMain::CheckBoxCrossModeSeparationClick);
  connect(CheckBoxNonLinearOptimized, &QCheckBox::clicked, this,
          &TFormReflectionMain::CheckBoxNonLinearOptimizedClick);
  connect(ButtonStartCalc, &QPushButton::clicked, this, &TFormReflectionMain::ButtonStartCalcClick);
  connect(ButtonStopCalc, &QPushButton::clicked, this, &TFormReflectionMain::ButtonStopCalcClick);
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          &TFormReflectionMain::MainMenuAdvancedOptionsClick);
  PopupMenuRecentFiles = new QMenu(this);
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PopupMenuRecentFilesPopup();
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(pos));
  });
}

// ---------------------------------------------------------------------------------------------
// Inputs

void TFormReflectionMain::EditChange() { UpdateMenuStartStopCalc(false); }

bool TFormReflectionMain::RunExitHandler(QLineEdit* Edit) {
  auto it = exitHandlers_.find(Edit);
  if (it != exitHandlers_.end()) return it->second();
  for (std::size_t g = 0; g < ArrayEditGaugeCoulumnNo.size(); ++g)
    if (ArrayEditGaugeCoulumnNo[g] == Edit) return EditGaugeCoulumnNoExit(static_cast<int>(g));
  for (std::size_t g = 0; g < ArrayEditGaugeCalibCoef.size(); ++g)
    if (ArrayEditGaugeCalibCoef[g] == Edit) return EditGaugeCalibCoefExit(static_cast<int>(g));
  for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size(); ++k)
    if (ArrayEditDistGauge1ToGaugeN[k] == Edit)
      return EditDistGauge1ToGaugeNExit(static_cast<int>(k));
  return true;
}

bool TFormReflectionMain::EditNoHeadlinesExit() {
  if (!Finish(EditNoHeadlines, ApplyIntegerTextToFiles(Text(EditNoHeadlines), Inputs.NoDataFiles,
                                                       Inputs.HeadLineNo)))
    return false;
  if (!Text(EditNoHeadlines).empty() && Inputs.NoDataFiles > 0 && Inputs.HeadLineNo[0] < 0)
    return Warn(EditNoHeadlines, "Number of headlines must be greater than or equel to zero!");
  return true;
}

bool TFormReflectionMain::EditSampleFreqExit() {
  if (!Finish(EditSampleFreq,
              ApplyFloatTextToFiles(Text(EditSampleFreq), Inputs.NoDataFiles, Inputs.SampleFreq)))
    return false;
  const std::string t = Text(EditSampleFreq);
  if (!t.empty() && t != kSeeDetails && Inputs.NoDataFiles > 0 && !(Inputs.SampleFreq[0] > 0.0))
    return Warn(EditSampleFreq, "Sample frequency must be greater than zero!");
  return true;
}

bool TFormReflectionMain::EditWaterDepthExit() {
  ChartInput->ClearArrows();
  if (!Finish(EditWaterDepth,
              ApplyFloatTextToFiles(Text(EditWaterDepth), Inputs.NoDataFiles, Inputs.WaterDepth)))
    return false;
  if (!Text(EditWaterDepth).empty() && Text(EditWaterDepth) != kSeeDetails &&
      Inputs.NoDataFiles > 0 && !(Inputs.WaterDepth[0] > 0.0))
    return Warn(EditWaterDepth, "Water depth must be greater than zero!");
  return true;
}

bool TFormReflectionMain::EditSeabedSlopeExit() {
  return Finish(EditSeabedSlope, ApplyFloatTextToFiles(Text(EditSeabedSlope), Inputs.NoDataFiles,
                                                       Inputs.SeaBedSlope));
}

bool TFormReflectionMain::EditLengthScaleExit() {
  if (!Finish(EditLengthScale,
              ApplyFloatTextToFiles(Text(EditLengthScale), Inputs.NoDataFiles, Inputs.LengthScale)))
    return false;
  if (!Text(EditLengthScale).empty() && Text(EditLengthScale) != kSeeDetails &&
      Inputs.NoDataFiles > 0 && !(Inputs.LengthScale[0] > 0.0))
    return Warn(EditLengthScale, "Length scale must be greater than zero!");
  return true;
}

bool TFormReflectionMain::PointsToSkipExit(QLineEdit* e, TDynamicVectorInteger& points) {
  if (!Finish(e, ApplyIntegerTextToFiles(Text(e), Inputs.NoDataFiles, points))) return false;
  if (Text(e).empty() || points.empty() || Inputs.NoDataFiles == 0) return true;
  const std::int32_t v = points[0];
  // Irregular waves allow -1 (automatic skip); regular and bichromatic do not.
  if (ComboBoxWaveType->currentIndex() == 0 && v < -1)
    return Warn(e, "Number of points must be greater than or equel to zero (or -1 for automatic)!");
  if (ComboBoxWaveType->currentIndex() != 0 && v < 0)
    return Warn(e,
                "Number of points must be greater than or equel to zero (automatic not allowed)!");
  return true;
}

bool TFormReflectionMain::EditPointsToSkipStartExit() {
  return PointsToSkipExit(EditPointsToSkipStart, Inputs.PointsToSkipStart);
}

bool TFormReflectionMain::EditPointsToSkipEndExit() {
  return PointsToSkipExit(EditPointsToSkipEnd, Inputs.PointsToSkipEnd);
}

bool TFormReflectionMain::EditRegularWavePeriod1Exit() {
  return Finish(
      EditRegularWavePeriod1,
      ApplyFloatTextToFiles(Text(EditRegularWavePeriod1), Inputs.NoDataFiles, Inputs.WavePeriod1));
}

bool TFormReflectionMain::EditRegularWavePeriod2Exit() {
  return Finish(
      EditRegularWavePeriod2,
      ApplyFloatTextToFiles(Text(EditRegularWavePeriod2), Inputs.NoDataFiles, Inputs.WavePeriod2));
}

bool TFormReflectionMain::EditGaugeCoulumnNoExit(int g) {
  QLineEdit* e = ArrayEditGaugeCoulumnNo.at(static_cast<std::size_t>(g));
  if (!Finish(e,
              ApplyIntegerTextToFilesColumn(Text(e), Inputs.NoDataFiles, Inputs.GaugeChannelNo, g)))
    return false;
  if (!Text(e).empty() && Inputs.NoDataFiles > 0 && Text(e) != kSeeDetails &&
      Inputs.GaugeChannelNo[0][static_cast<std::size_t>(g)] < 1)
    return Warn(e, "Column number must be greater than zero!");
  for (std::int32_t i = 0; i < Inputs.NoDataFiles; ++i) {
    const TDataFileTestParameters& h = Inputs.FilesTestParameters[static_cast<std::size_t>(i)];
    if (h.FirstColumnTime && h.FormatDataFile == "ASCII" &&
        Inputs.GaugeChannelNo[static_cast<std::size_t>(i)][static_cast<std::size_t>(g)] == 1) {
      UiPrompt().Tell("You have selected channel 1 for the file: " + h.FileName +
                          " which is autodetected to be time!",
                      TPromptKind::Information);
      return true;
    }
  }
  UpdateGaugeInputsFromChannelTables();
  return true;
}

bool TFormReflectionMain::EditGaugeCalibCoefExit(int g) {
  QLineEdit* e = ArrayEditGaugeCalibCoef.at(static_cast<std::size_t>(g));
  return Finish(e, ApplyCalibrationTextToFilesColumn(Text(e), Inputs.NoDataFiles,
                                                     Inputs.GaugeCalibFunction, g));
}

bool TFormReflectionMain::EditDistGauge1ToGaugeNExit(int k) {
  ChartInput->ClearArrows();
  QLineEdit* e = ArrayEditDistGauge1ToGaugeN.at(static_cast<std::size_t>(k));
  if (!Finish(e,
              ApplyFloatTextToFilesColumn(Text(e), Inputs.NoDataFiles, Inputs.DistanceGauges1N, k)))
    return false;
  if (!Text(e).empty() && Text(e) != kSeeDetails && Inputs.NoDataFiles > 0 &&
      !(Inputs.DistanceGauges1N[0][static_cast<std::size_t>(k)] > 0.0))
    return Warn(e, "Distance must be greater than zero!");
  return true;
}

void TFormReflectionMain::EditDistGauge1ToGaugeNEnter(int k) {
  ChartInput->ClearArrows();
  ChartInput->DrawDistanceArrow(k + 2);
}

void TFormReflectionMain::EditWaterDepthEnter() {
  ChartInput->ClearArrows();
  ChartInput->DrawDepthArrow();
}

void TFormReflectionMain::CheckBoxCrossModeSeparationClick() {
  EditChange();
  if (CheckBoxCrossModeSeparation->isChecked()) CheckBoxNonLinearOptimized->setChecked(false);
}

void TFormReflectionMain::CheckBoxNonLinearOptimizedClick() {
  EditChange();
  if (CheckBoxNonLinearOptimized->isChecked()) CheckBoxCrossModeSeparation->setChecked(false);
}

bool TFormReflectionMain::EditNoGaugesExit() {
  const int minimum = ComboBoxWaveType->currentIndex() == 0 ? 2 : 3;
  const TEditCheck check =
      CheckIntegerEditText(Text(EditNoGauges), false, true, true, true, true, minimum, 100);
  bool accepted = Finish(EditNoGauges, check);
  if (accepted && !Text(EditNoGauges).empty()) Inputs.NoGauges = StrToInt(Text(EditNoGauges));
  const int n = Inputs.NoGauges;
  ChartInput->DrawInputSketchGauges(n);
  const int old = static_cast<int>(ArrayEditGaugeCoulumnNo.size());
  for (int i = old - 1; i >= n; --i) {
    const std::size_t u = static_cast<std::size_t>(i);
    delete ArrayLabelGaugeCoulumnNo[u];
    delete ArrayEditGaugeCoulumnNo[u];
    delete ArrayButtonDetailsGaugeCoulumnNo[u];
    delete ArrayLabelGaugeCalibCoef[u];
    delete ArrayEditGaugeCalibCoef[u];
    delete ArrayButtonDetailsGaugeCalibCoef[u];
    if (i > 0) {
      delete ArrayLabelDistGauge1ToGaugeN[u - 1];
      delete ArrayEditDistGauge1ToGaugeN[u - 1];
      delete ArrayButtonDetailsDistGauge1ToGaugeN[u - 1];
    }
  }
  const std::size_t un = static_cast<std::size_t>(n);
  for (auto* v : {&ArrayLabelGaugeCoulumnNo, &ArrayLabelGaugeCalibCoef}) v->resize(un, nullptr);
  for (auto* v : {&ArrayEditGaugeCoulumnNo, &ArrayEditGaugeCalibCoef}) v->resize(un, nullptr);
  for (auto* v : {&ArrayButtonDetailsGaugeCoulumnNo, &ArrayButtonDetailsGaugeCalibCoef})
    v->resize(un, nullptr);
  ArrayLabelDistGauge1ToGaugeN.resize(un - 1, nullptr);
  ArrayEditDistGauge1ToGaugeN.resize(un - 1, nullptr);
  ArrayButtonDetailsDistGauge1ToGaugeN.resize(un - 1, nullptr);
  ResizeGaugeArrays(Inputs, n);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto makeRow = [this](QLabel*& l, QLineEdit*& e, QPushButton*& b, const QString& caption,
                        const QString& editName, const QString& buttonName, int tag) {
    if (!l) {
      l = new QLabel(ScrollPanel);
      e = new QLineEdit(ScrollPanel);
      b = new QPushButton("Details", ScrollPanel);
      b->setAutoDefault(false);
      connect(e, &QLineEdit::textEdited, this, &TFormReflectionMain::EditChange);
      connect(b, &QPushButton::clicked, this, [this, b] { ShowDetailsClick(b); });
      connect(e, &QLineEdit::editingFinished, this, [this, e] { RunExitHandler(e); });
      l->show();
      e->show();
    }
    l->setText(caption);
    e->setObjectName(editName);
    e->setProperty("Tag", tag);
    b->setObjectName(buttonName);
    b->setProperty("Tag", tag);
    b->setVisible(Inputs.NoDataFiles > 1);
  };
  for (int i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    makeRow(ArrayLabelGaugeCoulumnNo[u], ArrayEditGaugeCoulumnNo[u],
            ArrayButtonDetailsGaugeCoulumnNo[u], QString("Gauge %1 Channel Number").arg(i + 1),
            QString("EditGaugeCoulumnNo%1").arg(i), QString("ButtonDetailsGaugeCoulumnNo%1").arg(i),
            i);
    ArrayEditGaugeCoulumnNo[u]->setToolTip(QString("Gauge %1 channel number").arg(i + 1));
    ArrayButtonDetailsGaugeCoulumnNo[u]->setToolTip(
        QString("Click to specify gauge %1 channel number for each file").arg(i + 1));
  }
  for (int i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    makeRow(ArrayLabelGaugeCalibCoef[u], ArrayEditGaugeCalibCoef[u],
            ArrayButtonDetailsGaugeCalibCoef[u],
            QString("Gauge %1 Calib. Function (use X for signal)").arg(i + 1),
            QString("EditGaugeCalibCoef%1").arg(i), QString("ButtonDetailsGaugeCalibCoef%1").arg(i),
            i);
    ArrayEditGaugeCalibCoef[u]->setToolTip(
        QString("Calibration function of wave gauge %1 from volt to meter. Use X for signal in "
                "volt (e.g. 2.0*X+1.0)")
            .arg(i + 1));
    ArrayButtonDetailsGaugeCalibCoef[u]->setToolTip(
        QString("Click to specify gauge %1 calibration function for each file").arg(i + 1));
    if (ArrayEditGaugeCalibCoef[u]->text().isEmpty()) {
      ArrayEditGaugeCalibCoef[u]->setText("1.0*X");
      EditGaugeCalibCoefExit(i);
    }
  }
  for (int k = 0; k + 1 < n; ++k) {
    const std::size_t u = static_cast<std::size_t>(k);
    const bool fresh = ArrayEditDistGauge1ToGaugeN[u] == nullptr;
    makeRow(ArrayLabelDistGauge1ToGaugeN[u], ArrayEditDistGauge1ToGaugeN[u],
            ArrayButtonDetailsDistGauge1ToGaugeN[u],
            QString("Distance between Gauge 1 and %1 [m]").arg(k + 2),
            QString("EditDistGauge1ToGaugeN%1").arg(k),
            QString("ButtonDetailsDistGauge1ToGaugeN%1").arg(k), k);
    ArrayEditDistGauge1ToGaugeN[u]->setToolTip(
        QString("Input distance in meter between gauge 1 and gauge %1 in metre").arg(k + 2));
    ArrayButtonDetailsDistGauge1ToGaugeN[u]->setToolTip(
        QString("Click to specify distance between gauge 1 and gauge %1 for each file").arg(k + 2));
    if (fresh) ArrayEditDistGauge1ToGaugeN[u]->installEventFilter(this);
  }
  // Tab order: channels, calibrations, distances, then the check boxes and buttons.
  QWidget* prev = EditNoGauges;
  auto chain = [&prev](QWidget* w) {
    QWidget::setTabOrder(prev, w);
    prev = w;
  };
  for (QLineEdit* e : ArrayEditGaugeCoulumnNo) chain(e);
  for (QLineEdit* e : ArrayEditGaugeCalibCoef) chain(e);
  for (QLineEdit* e : ArrayEditDistGauge1ToGaugeN) chain(e);
  chain(CheckBoxCrossModeSeparation);
  chain(CheckBoxNonLinearOptimized);
  chain(ButtonStartCalc);
  chain(ButtonStopCalc);
  chain(ButtonAdvancedOptions);
  ArrangeGaugeRows();
  UpdateGaugeChannelHints();
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return accepted;
}

void TFormReflectionMain::ArrangeGaugeRows() {
  auto S = [this](int x) { return ScaleDimension(x); };
  const int n = Inputs.NoGauges;
  int a = 303;
  if (!EditRegularWavePeriod1->isHidden()) a += 30;
  if (!EditRegularWavePeriod2->isHidden()) a += 30;
  const int e = a - 3;
  auto place = [&](QWidget* w, int top) {
    if (w) w->move(w->x(), S(top));
  };
  auto placeRow = [&](QLabel* l, QLineEdit* ed, QPushButton* b, int offset) {
    if (l) l->setGeometry(8, S(a + offset), 220 + InputShift, 20);
    if (ed) ed->setGeometry(230 + InputShift, S(e + offset), 90, 22);
    if (b) b->setGeometry(322 + InputShift, S(e + offset), 65, 22);
  };
  place(LabelNoGauges, a - 30);
  place(EditNoGauges, e - 30);
  for (int g = 0; g < n && g < static_cast<int>(ArrayEditGaugeCoulumnNo.size()); ++g) {
    const std::size_t u = static_cast<std::size_t>(g);
    placeRow(ArrayLabelGaugeCoulumnNo[u], ArrayEditGaugeCoulumnNo[u],
             ArrayButtonDetailsGaugeCoulumnNo[u], 30 * g);
    placeRow(ArrayLabelGaugeCalibCoef[u], ArrayEditGaugeCalibCoef[u],
             ArrayButtonDetailsGaugeCalibCoef[u], 30 * n + 30 * g);
  }
  for (int k = 0; k + 1 < n && k < static_cast<int>(ArrayEditDistGauge1ToGaugeN.size()); ++k) {
    const std::size_t u = static_cast<std::size_t>(k);
    placeRow(ArrayLabelDistGauge1ToGaugeN[u], ArrayEditDistGauge1ToGaugeN[u],
             ArrayButtonDetailsDistGauge1ToGaugeN[u], 60 * n + 30 * k);
  }
  place(CheckBoxCrossModeSeparation, e + 90 * n - 24);
  CheckBoxNonLinearOptimized->move(8, CheckBoxCrossModeSeparation->y() + S(16));
  ButtonStartCalc->move(58 + InputShift / 2, CheckBoxNonLinearOptimized->y() + S(30));
  ButtonStopCalc->move(202 + InputShift / 2, ButtonStartCalc->y());
  ButtonAdvancedOptions->move(57 + InputShift / 2, ButtonStartCalc->y() + S(30));
  ScrollPanel->resize(390 + InputShift, ButtonAdvancedOptions->y() + S(40));
}

void TFormReflectionMain::UpdateGaugeChannelHints() {
  for (std::size_t g = 0; g < ArrayEditGaugeCoulumnNo.size(); ++g) {
    SetAvailableChannelsHint(Inputs.FilesTestParameters,
                             "Channel number for gauge " + IntToStr(g + 1) + ".",
                             ArrayEditGaugeCoulumnNo[g]);
  }
}

void TFormReflectionMain::UpdateGaugeInputsFromChannelTables() {
  if (!ButtonStartCalc->isEnabled() || Inputs.FilesTestParameters.empty()) return;
  const std::size_t n = static_cast<std::size_t>(Inputs.NoDataFiles);
  const std::size_t gauges = ArrayEditGaugeCoulumnNo.size();
  auto channelRecord = [&](std::size_t i, std::int32_t channel) -> const ChannelRecord* {
    const TDataFileTestParameters& h = Inputs.FilesTestParameters[i];
    for (std::int64_t c = 0; c < h.TotalChanNo && c < static_cast<std::int64_t>(h.Channel.size());
         ++c)
      if (h.Channel[static_cast<std::size_t>(c)].ChannelNo == channel)
        return &h.Channel[static_cast<std::size_t>(c)];
    return nullptr;
  };
  for (std::size_t g = 0; g < gauges; ++g) {
    if (ArrayEditGaugeCoulumnNo[g]->text().isEmpty()) continue;
    for (std::size_t i = 0; i < n; ++i)
      if (const ChannelRecord* c = channelRecord(i, Inputs.GaugeChannelNo[i][g]))
        Inputs.GaugeCalibFunction[i][g] = c->CalibFunction;
    bool same = true;
    for (std::size_t i = 1; i < n; ++i)
      same = same && Inputs.GaugeCalibFunction[i][g] == Inputs.GaugeCalibFunction[0][g];
    if (n > 0)
      SetText(ArrayEditGaugeCalibCoef[g], same ? Inputs.GaugeCalibFunction[0][g] : kSeeDetails);
  }
  for (std::size_t k = 0; k + 1 < gauges; ++k) {
    if (ArrayEditGaugeCoulumnNo[0]->text().isEmpty() ||
        ArrayEditGaugeCoulumnNo[k + 1]->text().isEmpty())
      continue;
    for (std::size_t i = 0; i < n; ++i) {
      const ChannelRecord* c1 = channelRecord(i, Inputs.GaugeChannelNo[i][0]);
      const ChannelRecord* c2 = channelRecord(i, Inputs.GaugeChannelNo[i][k + 1]);
      const double d = (c2 ? c2->XCoord : 0.0) - (c1 ? c1->XCoord : 0.0);
      if (d > 0.0) Inputs.DistanceGauges1N[i][k] = d;
    }
    bool same = true;
    for (std::size_t i = 1; i < n; ++i)
      same = same && Inputs.DistanceGauges1N[i][k] == Inputs.DistanceGauges1N[0][k];
    if (n == 0) continue;
    if (!same)
      SetText(ArrayEditDistGauge1ToGaugeN[k], kSeeDetails);
    else if (Inputs.DistanceGauges1N[0][k] > 0.0)
      SetText(ArrayEditDistGauge1ToGaugeN[k], FloatToStrGeneral(Inputs.DistanceGauges1N[0][k]));
  }
}

void TFormReflectionMain::ComboBoxWaveTypeChange() {
  const int t = ComboBoxWaveType->currentIndex();
  EditChange();
  if (t == 1 && Inputs.NoGauges < 4 && !ArrayEditGaugeCoulumnNo.empty()) {
    EditNoGauges->setText("4");
    EditNoGaugesExit();
  }
  if (t == 1) CheckBoxCrossModeSeparation->setChecked(false);
  CheckBoxCrossModeSeparation->setEnabled(t == 0 && !Running());
  if (t == 0) {
    EditPointsToSkipStart->setToolTip(
        "Number of points to skip in the beginning of the timeseries (-1 for automatic). Useful "
        "if the data acquisition has been running when the wave field is not fully developed "
        "anymore.");
    EditPointsToSkipEnd->setToolTip(
        "Number of points to skip in the end of the timeseries (-1 for automatic). Useful if the "
        "data acquisition has been running when the wave field is not fully developed anymore.");
  } else {
    EditPointsToSkipStart->setToolTip(
        "Number of points to skip in the beginning of the timeseries. Useful if the data "
        "acquisition has been running when the wave field is not fully developed anymore.");
    EditPointsToSkipEnd->setToolTip(
        "Number of points to skip in the end of the timeseries. Useful if the data acquisition "
        "has been running when the wave field is not fully developed anymore.");
  }
  LabelRegularWavePeriod1->setVisible(t == 1 || t == 2);
  EditRegularWavePeriod1->setVisible(t == 1 || t == 2);
  LabelRegularWavePeriod2->setVisible(t == 2);
  EditRegularWavePeriod2->setVisible(t == 2);
  ShowDetailsButtons();
  ArrangeGaugeRows();
}

void TFormReflectionMain::ShowDetailsButtons() {
  const bool many = Inputs.NoDataFiles > 1;
  for (QPushButton* b : ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setVisible(many);
  ButtonDetails17->setVisible(many && !LabelRegularWavePeriod1->isHidden());
  ButtonDetails18->setVisible(many && !LabelRegularWavePeriod2->isHidden());
}

// ---------------------------------------------------------------------------------------------
// Files

void TFormReflectionMain::ButtonBrowseFilesClick() {
  UpdateMenuStartStopCalc(false);
  auto* dialog = new TFormAddFile(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->SetFiles(Inputs.FilesTestParameters);
  connect(dialog->ButtonOK, &QPushButton::clicked, this,
          [this, dialog] { ButtonAddFilesOKClick(dialog); });
  ExecDialog(dialog);
  delete dialog;
}

void TFormReflectionMain::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  const TMergeResult merged = MergeAddedFiles(Inputs, Dialog->FileList, Today());
  const std::int32_t n = Inputs.NoDataFiles;
  if (n == 0)
    SetText(EditDataFiles, "");
  else if (n == 1)
    SetText(EditDataFiles, Inputs.FileNames[0]);
  else
    SetText(EditDataFiles, IntToStr(n) + " files selected");
  if (n > 0) {
    ProjectReportRangeEnd = n;
    const TMergedEditTexts t = MergedEditTexts(Inputs, merged);
    for (std::size_t g = 0; g < ArrayEditGaugeCoulumnNo.size() && g < t.Channel.size(); ++g) {
      if (!t.ChannelKeep[g]) SetText(ArrayEditGaugeCoulumnNo[g], t.Channel[g]);
      if (!EditGaugeCoulumnNoExit(static_cast<int>(g))) {
        ArrayEditGaugeCoulumnNo[g]->clear();
        EditGaugeCoulumnNoExit(static_cast<int>(g));
      }
    }
    SetText(EditNoHeadlines, t.NoHeadlines);
    SetText(EditSampleFreq, t.SampleFreq);
    SetText(EditWaterDepth, t.WaterDepth);
    SetText(EditSeabedSlope, t.SeabedSlope);
    SetText(EditLengthScale, t.LengthScale);
    if (!t.SkipStartKeep) SetText(EditPointsToSkipStart, t.SkipStart);
    if (!t.SkipEndKeep) SetText(EditPointsToSkipEnd, t.SkipEnd);
    SetText(EditRegularWavePeriod1, t.Period1);
    SetText(EditRegularWavePeriod2, t.Period2);
    UpdateGaugeInputsFromChannelTables();
    for (std::size_t g = 0; g < ArrayEditGaugeCalibCoef.size() && g < t.Calib.size(); ++g) {
      if (!t.CalibKeep[g]) SetText(ArrayEditGaugeCalibCoef[g], t.Calib[g]);
      EditGaugeCalibCoefExit(static_cast<int>(g));
    }
    for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size() && k < t.Distance.size(); ++k) {
      if (!t.DistanceKeep[k]) SetText(ArrayEditDistGauge1ToGaugeN[k], t.Distance[k]);
      EditDistGauge1ToGaugeNExit(static_cast<int>(k));
    }
    for (QLineEdit* e : tag100_)
      if (e != EditDataFiles && e->isEnabled()) RunExitHandler(e);
  }
  Dialog->accept();
  UpdateGaugeChannelHints();
  ShowDetailsButtons();
}

bool TFormReflectionMain::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) return Warn(EditDataFiles, "The file must exist");
  if (Inputs.FileNames.size() == 1 && Inputs.FileNames[0] == text) return true;
  TakeQueuedDataFiles({text});
  return true;
}

void TFormReflectionMain::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  // Every file counts as new: its inputs come from its header.
  Inputs.FileNames.clear();
  ButtonAddFilesOKClick(&dialog);
}

void TFormReflectionMain::PopupMenuRecentFilesPopup() {
  FillRecentDataFilesMenu(PopupMenuRecentFiles,
                          [this](const std::string& name) { RecentFileClick(name); });
}

void TFormReflectionMain::RecentFileClick(const std::string& Caption) {
  SetText(EditDataFiles, Caption);
  EditDataFilesExit();
}

void TFormReflectionMain::ButtonShowFileClick() {
  ShowDataFileOnDesktop(Inputs.FileNames.empty() ? Text(EditDataFiles) : Inputs.FileNames[0]);
}

void TFormReflectionMain::ShowDetailsClick(QPushButton* Button) {
  if (!ButtonStartCalc->isEnabled()) {
    UiPrompt().Tell("Not allowed to change parameters while calculation is running",
                    TPromptKind::Information);
    return;
  }
  const QString name = Button->objectName();
  DetailsTag = Button->property("Tag").toInt();
  QLabel* label = nullptr;
  QLineEdit* edit = nullptr;
  struct TFixed {
    QPushButton* B;
    int Var;
    QLabel* L;
    QLineEdit* E;
  };
  const TFixed fixed[] = {{ButtonDetails1, 1, LabelNumberOfHeadLines, EditNoHeadlines},
                          {ButtonDetails5, 5, LabelSampleFreq, EditSampleFreq},
                          {ButtonDetails11, 11, LabelWaterDepth, EditWaterDepth},
                          {ButtonDetails12, 12, LabelLengthScale, EditLengthScale},
                          {ButtonDetails14, 14, LabelSkipStart, EditPointsToSkipStart},
                          {ButtonDetails15, 15, LabelSkipEnd, EditPointsToSkipEnd},
                          {ButtonDetails16, 16, LabelSeaBedSlope, EditSeabedSlope},
                          {ButtonDetails17, 17, LabelRegularWavePeriod1, EditRegularWavePeriod1},
                          {ButtonDetails18, 18, LabelRegularWavePeriod2, EditRegularWavePeriod2}};
  DetailsVar = 0;
  for (const TFixed& f : fixed)
    if (f.B == Button) DetailsVar = f.Var, label = f.L, edit = f.E, DetailsTag = 0;
  const std::size_t tag = static_cast<std::size_t>(std::max(DetailsTag, 0));
  if (name.startsWith("ButtonDetailsGaugeCoulumnNo")) {
    DetailsVar = 2;
    label = ArrayLabelGaugeCoulumnNo.at(tag);
    edit = ArrayEditGaugeCoulumnNo.at(tag);
  } else if (name.startsWith("ButtonDetailsGaugeCalibCoef")) {
    DetailsVar = 6;
    label = ArrayLabelGaugeCalibCoef.at(tag);
    edit = ArrayEditGaugeCalibCoef.at(tag);
  } else if (name.startsWith("ButtonDetailsDistGauge1ToGaugeN")) {
    DetailsVar = 9;
    label = ArrayLabelDistGauge1ToGaugeN.at(tag);
    edit = ArrayEditDistGauge1ToGaugeN.at(tag);
  }
  if (DetailsVar == 0 || !edit) return;
  auto* dialog = new TFormShowDetailsReflection(
      this, Inputs, DetailsVar, DetailsTag, label ? label->text().toStdString() : "",
      [edit](const std::string& t) { SetText(edit, t); }, [this] { EditChange(); });
  ExecDialog(dialog);
  delete dialog;
}

void TFormReflectionMain::MainMenuAdvancedOptionsClick() {
  // The dialog is modal to this window; its Save and Apply are off while a calculation runs.
  auto* dialog = new TFormMoreOptionsReflection(
      this, Options, [this] { UpdateMenuStartStopCalc(false); },
      []() -> std::unique_ptr<TOptionsStore> { return OpenReflectionSettings(); });
  dialog->ButtonSave->setEnabled(ButtonStartCalc->isEnabled());
  dialog->ButtonApply->setEnabled(ButtonStartCalc->isEnabled());
  dialog->SetMoreOptionsValues();
  ExecDialog(dialog);
  delete dialog;
}

void TFormReflectionMain::UpdateMenuStartStopCalc(bool EndCalc) {
  if (!EndCalc) {
    GroupBoxOutputFreqDomainAnalysis->hide();
    GroupBoxOutputTimeDomainAnalysis->hide();
    ClearFreqDomainTargetSpectrum();
    FreeReport();
  }
  for (QAction* a : {MainMenuPreviewReport, MainMenuPrintReport, MainMenuSaveReport,
                     MainMenuSaveReportAsPDF, MainMenuSaveReportAsText})
    a->setEnabled(EndCalc);
  ChartInput->SetAnimated(!EndCalc);
}

bool TFormReflectionMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == EditWaterDepth) EditWaterDepthEnter();
    for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size(); ++k)
      if (watched == ArrayEditDistGauge1ToGaugeN[k])
        EditDistGauge1ToGaugeNEnter(static_cast<int>(k));
  }
  return QWidget::eventFilter(watched, event);
}

void TFormReflectionMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    CloseWindowFrame(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The run

TReflectionEditTexts TFormReflectionMain::EditTexts() const {
  TReflectionEditTexts t;
  t.DataFiles = Text(EditDataFiles);
  t.NoHeadlines = Text(EditNoHeadlines);
  t.NoHeadlinesEnabled = EditNoHeadlines->isEnabled();
  t.NoGauges = Text(EditNoGauges);
  t.SampleFreq = Text(EditSampleFreq);
  t.WaterDepth = Text(EditWaterDepth);
  t.SeabedSlope = Text(EditSeabedSlope);
  t.LengthScale = Text(EditLengthScale);
  t.SkipStart = Text(EditPointsToSkipStart);
  t.SkipEnd = Text(EditPointsToSkipEnd);
  t.Period1 = Text(EditRegularWavePeriod1);
  t.Period2 = Text(EditRegularWavePeriod2);
  t.Period1Visible = !EditRegularWavePeriod1->isHidden();
  t.Period2Visible = !EditRegularWavePeriod2->isHidden();
  for (const QLineEdit* e : ArrayEditGaugeCoulumnNo) t.Channel.push_back(Text(e));
  for (const QLineEdit* e : ArrayEditGaugeCalibCoef) t.Calib.push_back(Text(e));
  for (const QLineEdit* e : ArrayEditDistGauge1ToGaugeN) t.Distance.push_back(Text(e));
  t.CrossModeSeparation = CheckBoxCrossModeSeparation->isChecked();
  t.NonLinearOptimized = CheckBoxNonLinearOptimized->isChecked();
  return t;
}

void TFormReflectionMain::FocusControl(TReflectionControl Control, int Index) {
  using C = TReflectionControl;
  const std::size_t i = static_cast<std::size_t>(std::max(Index, 0));
  QWidget* w = nullptr;
  switch (Control) {
    case C::EditDataFiles:
      w = EditDataFiles;
      break;
    case C::EditNoHeadlines:
      w = EditNoHeadlines;
      break;
    case C::EditNoGauges:
      w = EditNoGauges;
      break;
    case C::GaugeChannel:
      w = i < ArrayEditGaugeCoulumnNo.size() ? ArrayEditGaugeCoulumnNo[i] : nullptr;
      break;
    case C::EditSampleFreq:
      w = EditSampleFreq;
      break;
    case C::GaugeCalib:
      w = i < ArrayEditGaugeCalibCoef.size() ? ArrayEditGaugeCalibCoef[i] : nullptr;
      break;
    case C::GaugeDistance:
      w = i < ArrayEditDistGauge1ToGaugeN.size() ? ArrayEditDistGauge1ToGaugeN[i] : nullptr;
      break;
    case C::EditWaterDepth:
      w = EditWaterDepth;
      break;
    case C::EditLengthScale:
      w = EditLengthScale;
      break;
    case C::EditPointsToSkipStart:
      w = EditPointsToSkipStart;
      break;
    case C::EditPointsToSkipEnd:
      w = EditPointsToSkipEnd;
      break;
    case C::EditRegularWavePeriod1:
      w = EditRegularWavePeriod1;
      break;
    case C::CheckBoxCrossModeSeparation:
      w = CheckBoxCrossModeSeparation;
      break;
    case C::CheckBoxNonLinearOptimized:
      w = CheckBoxNonLinearOptimized;
      break;
    case C::EditSeabedSlope:
      w = EditSeabedSlope;
      break;
    case C::None:
      break;
  }
  if (w) w->setFocus();
}

void TFormReflectionMain::SetInputsEnabled(bool Enabled) {
  // Every input stays as it is until the run ends: the run took its own copies.
  for (QLineEdit* e : tag100_) e->setReadOnly(!Enabled);
  for (auto* v : {&ArrayEditGaugeCoulumnNo, &ArrayEditGaugeCalibCoef, &ArrayEditDistGauge1ToGaugeN})
    for (QLineEdit* e : *v) e->setReadOnly(!Enabled);
  ComboBoxWaveType->setEnabled(Enabled);
  CheckBoxCrossModeSeparation->setEnabled(Enabled && ComboBoxWaveType->currentIndex() == 0);
  CheckBoxNonLinearOptimized->setEnabled(Enabled);
  ButtonBrowseFiles->setEnabled(Enabled);
  ButtonAdvancedOptions->setEnabled(Enabled);
  MainMenuAdvancedOptions->setEnabled(Enabled);
  for (QPushButton* b : ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setEnabled(Enabled);
}

void TFormReflectionMain::ButtonStartCalcClick() {
  if (Running() || !ButtonStartCalc->isEnabled()) return;
  ErrorStrList.clear();
  LabelStatusBar1->setText(kIdleNotice);
  bool anyAscii = false;
  for (const TDataFileTestParameters& h : Inputs.FilesTestParameters)
    anyAscii = anyAscii || h.FormatDataFile == "ASCII";
  // Leaving the edit that had the focus runs its exit handler, which may refuse the value.
  if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
    if (isAncestorOf(focused) && !RunExitHandler(focused)) return;
  }
  ButtonStartCalc->setFocus();
  StopCalc = false;
  GroupBoxOutputFreqDomainAnalysis->hide();
  GroupBoxOutputTimeDomainAnalysis->hide();
  auto fail = [this](const TInputCheck& c) {
    FocusControl(c.Control, c.Index);
    UiPrompt().Tell(c.Message, TPromptKind::Information);
  };
  TReflectionEditTexts texts = EditTexts();
  if (texts.DataFiles.empty()) return fail({kInputsNotValid, TReflectionControl::EditDataFiles, 0});
  for (std::size_t i = 0; i < Inputs.FileNames.size(); ++i) {
    while (!FileOrZipMemberExists(Inputs.FileNames[i])) {
      EditDataFiles->setFocus();
      const TPromptAnswer answer =
          UiPrompt().Ask("The file: " + Inputs.FileNames[i] + " no longer exists" + kTwoReturns +
                             "Specify new directory for file?",
                         TPromptKind::Error, TPromptButtons::YesNo);
      if (answer != TPromptAnswer::Yes) return;
      TDynamicVectorString moved;
      if (!ChooseNewDirectoryForFile(this, ExecDialog, Inputs.FileNames, i, moved)) return;
      Inputs.FileNames = moved;
      for (std::size_t k = 0; k < Inputs.FileNames.size(); ++k)
        Inputs.FilesTestParameters[k].FileName = Inputs.FileNames[k];
      if (Inputs.NoDataFiles == 1) SetText(EditDataFiles, Inputs.FileNames[0]);
    }
  }
  texts = EditTexts();
  TInputCheck check = CheckEmptyEdits(texts, anyAscii);
  if (!check.Passed()) return fail(check);
  check = TakeEditTexts(texts, Inputs);
  if (!check.Passed()) return fail(check);
  const std::int32_t waveType = ComboBoxWaveType->currentIndex();
  check = CheckInputValues(Inputs, waveType, Options);
  if (!check.Passed()) return fail(check);

  // The run starts: its wave type and inputs are fixed from here on.
  UpdateMenuStartStopCalc(false);
  ComboBoxSpectraSelectDataFile->clear();
  ComboBoxTimedomainSelectDataFile->clear();
  ClearListViewsAndAddDefaultColumns();
  MainMenuStartCalculation->setShortcut(QKeySequence());
  MainMenuStartCalculation->setEnabled(false);
  MainMenuStopCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStopCalculation->setEnabled(true);
  ButtonStartCalc->setEnabled(false);
  ButtonStopCalc->setEnabled(true);
  GroupBoxOutputFreqDomainAnalysis->setVisible(Options.DoFreqDomainAnalysisDefault);
  GroupBoxOutputTimeDomainAnalysis->setVisible(Options.DoTimeDomainAnalysisDefault);
  ChartInput->SetAnimated(false);

  run_ = std::make_unique<TRun>();
  TRun& run = *run_;
  run.WaveType = waveType;
  run.PreviousInput = std::move(ReflectionAnalysisResultsInputArray);
  run.PreviousIrregular = std::move(ReflectionAnalysisIrregularResultsOutputArray);
  run.PreviousRegular = std::move(ReflectionAnalysisRegularResultsOutputArray);
  run.PreviousBichromatic = std::move(ReflectionAnalysisBichromaticResultsOutputArray);
  const std::size_t n = static_cast<std::size_t>(Inputs.NoDataFiles);
  ReflectionAnalysisResultsInputArray.assign(n, {});
  ReflectionAnalysisIrregularResultsOutputArray.clear();
  ReflectionAnalysisRegularResultsOutputArray.clear();
  ReflectionAnalysisBichromaticResultsOutputArray.clear();
  if (waveType == 0) ReflectionAnalysisIrregularResultsOutputArray.assign(n, {});
  if (waveType == 1) ReflectionAnalysisRegularResultsOutputArray.assign(n, {});
  if (waveType == 2) ReflectionAnalysisBichromaticResultsOutputArray.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    ReflectionAnalysisResultsInputArray[i] =
        FillInputRecord(Inputs, i, waveType, Options, CheckBoxCrossModeSeparation->isChecked(),
                        CheckBoxNonLinearOptimized->isChecked(), MainSettings().KVXFormat);
    AlignTargetSpectrumDepth(Inputs, i);
  }
  run.MatchIndex.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    run.MatchIndex[i] =
        FindUnchangedInputRecord(ReflectionAnalysisResultsInputArray[i], run.PreviousInput);
  run.Threads.resize(n);

  TRunScheduler::THooks hooks;
  hooks.StartFile = [this](std::int32_t f) {
    TRun& r = *run_;
    ShowResultRow(f, true);
    auto worker = MakeWorker<TWorker>(MainSettings());
    worker->PassParametersToThread(
        ReflectionAnalysisResultsInputArray[static_cast<std::size_t>(f)]);
    worker->Start();
    r.Threads[static_cast<std::size_t>(f)] = std::move(worker);
  };
  hooks.IsFinished = [this](std::int32_t f) {
    const auto& w = run_->Threads[static_cast<std::size_t>(f)];
    return w && w->IsFinished();
  };
  hooks.PickFile = [this](std::int32_t f) {
    TRun& r = *run_;
    const std::size_t u = static_cast<std::size_t>(f);
    TWorkerPtr<TWorker>& w = r.Threads[u];
    const bool ok = w->CalcSuccesFull.load();
    const std::string failure = ok ? std::string() : w->Job();
    if (WaveTypeOf(r.WaveType) == TWaveType::Irregular) {
      auto& out = ReflectionAnalysisIrregularResultsOutputArray[u];
      w->PickResultsFromThreadIrregular(out);
      if (!ok) {
        out.SuccesfullFreqDomain = out.SuccesfullTimeDomain = false;
        if (out.ErrorStrFreqDomain.empty()) out.ErrorStrFreqDomain = failure;
        if (out.ErrorStrTimeDomain.empty()) out.ErrorStrTimeDomain = failure;
      }
    } else if (WaveTypeOf(r.WaveType) == TWaveType::Regular) {
      auto& out = ReflectionAnalysisRegularResultsOutputArray[u];
      w->PickResultsFromThreadRegular(out);
      if (!ok) out.Succesfull = false;
      if (!ok && out.ErrorStr.empty()) out.ErrorStr = failure;
    } else {
      auto& out = ReflectionAnalysisBichromaticResultsOutputArray[u];
      w->PickResultsFromThreadBichromatic(out);
      if (!ok) out.Succesfull = false;
      if (!ok && out.ErrorStr.empty()) out.ErrorStr = failure;
    }
    w->MarkResultsPicked();
    r.Released.push_back(std::move(w));  // joined once its thread has ended
    ShowResultRow(f, false);
  };
  hooks.ReuseFile = [this](std::int32_t f) {
    TRun& r = *run_;
    const std::size_t u = static_cast<std::size_t>(f);
    const std::size_t m = static_cast<std::size_t>(r.MatchIndex[u]);
    if (WaveTypeOf(r.WaveType) == TWaveType::Irregular && m < r.PreviousIrregular.size())
      ReflectionAnalysisIrregularResultsOutputArray[u] = r.PreviousIrregular[m];
    if (WaveTypeOf(r.WaveType) == TWaveType::Regular && m < r.PreviousRegular.size())
      ReflectionAnalysisRegularResultsOutputArray[u] = r.PreviousRegular[m];
    if (WaveTypeOf(r.WaveType) == TWaveType::Bichromatic && m < r.PreviousBichromatic.size())
      ReflectionAnalysisBichromaticResultsOutputArray[u] = r.PreviousBichromatic[m];
    ShowResultRow(f, false);
  };
  hooks.GiveUpFile = [this](std::int32_t f) {
    TRun& r = *run_;
    TWorkerPtr<TWorker>& w = r.Threads[static_cast<std::size_t>(f)];
    if (!w) return;
    w->GiveUp();
    r.Released.push_back(std::move(w));
  };
  hooks.SlotFreed = [this] {
    if (EachCalcProgressBar.empty()) return;
    delete EachCalcProgressBar.back();
    delete EachCalcJobLabel.back();
    EachCalcProgressBar.pop_back();
    EachCalcJobLabel.pop_back();
    ArrangeProgressBars();
  };
  run.Scheduler = std::make_unique<TRunScheduler>(run.MatchIndex, NumberOfProcessors,
                                                            std::move(hooks));
  for (int s = 0; s < run.Scheduler->Slots(); ++s) {
    auto* bar = new QProgressBar(Panel13);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->show();
    auto* label = new QLabel(QString("File %1:").arg(s + 1), Panel13);
    label->show();
    EachCalcProgressBar.push_back(bar);
    EachCalcJobLabel.push_back(label);
  }
  ArrangeProgressBars();
  SetInputsEnabled(false);
  run.StartTime = std::chrono::steady_clock::now();
  if (run.Scheduler->Begin()) {
    EndRun();
    return;
  }
  RunTimer.start();
}

void TFormReflectionMain::ButtonStopCalcClick() { StopCalc = true; }

void TFormReflectionMain::PollRun() {
  if (!run_) return;
  TRun& run = *run_;
  // Workers whose results were picked or that were given up end within one 100 ms sleep; they
  // are joined once their body has finished.
  auto joinEnded = [&run](bool all) {
    for (auto& w : run.Released)
      if (w && (all || w->IsFinished())) w.reset();
    std::erase_if(run.Released, [](const TWorkerPtr<TWorker>& w) { return !w; });
  };
  if (run.Stopping) {
    // Bounded: after a minute the remaining workers are joined regardless.
    const bool late = std::chrono::steady_clock::now() - run.StopTime > std::chrono::seconds(60);
    joinEnded(late);
    if (run.Released.empty()) EndRun();
    return;
  }
  joinEnded(false);
  if (StopCalc) {
    run.Scheduler->Poll(true);
    run.Stopping = true;
    run.StopTime = std::chrono::steady_clock::now();
    LabelStatusBar1->setText("Stopping calculation");
    joinEnded(false);
    if (run.Released.empty()) EndRun();
    return;
  }
  const bool finished = run.Scheduler->Poll(false);
  if (finished) {
    joinEnded(true);
    EndRun();
    return;
  }
  UpdateStatusBar();
}

void TFormReflectionMain::UpdateStatusBar() {
  TRun& run = *run_;
  double sum = 0.0;
  std::size_t s = 0;
  const std::int32_t last = run.Scheduler->LastStarted();
  for (std::int32_t p = 0; p <= last; ++p) {
    if (run.Scheduler->Handled(p)) {
      sum += 1.0;
      continue;
    }
    const auto& w = run.Threads[static_cast<std::size_t>(p)];
    if (!w) continue;
    const double progress =
        WaveTypeOf(run.WaveType) == TWaveType::Irregular
            ? CalcProgressIrregularThisFile(
                  w->ProgressThisFileRead.load(), w->ProgressThisFileBandPassFilt.load(),
                  w->ProgressThisFileFreqDomain.load(), w->ProgressThisFileTimeDomain.load(),
                  Options.DoBandPassFiltDefault, Options.DoFreqDomainAnalysisDefault,
                  Options.DoTimeDomainAnalysisDefault)
            : CalcProgressRegularThisFile(w->ProgressThisFileRead.load(),
                                          w->ProgressThisFileTimeDomain.load());
    sum += progress;
    if (s < EachCalcProgressBar.size()) {
      EachCalcProgressBar[s]->setValue(
          static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100.0 + 0.5));
      // The job names carry "&&" for a menu-style label; this label shows text as it is, so the
      // pair becomes one ampersand. The full text stays reachable when the slot is narrow.
      const QString job = QString("File %1: ").arg(p + 1) +
                          QString::fromStdString(w->Job()).replace("&&", "&");
      QLabel* label = EachCalcJobLabel[s];
      label->setToolTip(job);
      label->setText(label->fontMetrics().elidedText(job, Qt::ElideRight, label->width()));
    }
    ++s;
  }
  ProgressBarTotal->show();
  LabelStatusBar3->show();
  LabelStatusBar1->hide();
  const double total = Inputs.NoDataFiles > 0 ? sum / Inputs.NoDataFiles : 0.0;
  ProgressBarTotal->setValue(static_cast<int>(std::clamp(total, 0.0, 1.0) * 100.0 + 0.5));
  ArrangeProgressBars();
}

void TFormReflectionMain::ArrangeProgressBars() {
  const int n = static_cast<int>(EachCalcProgressBar.size());
  if (n == 0) return;
  auto S = [this](int x) { return ScaleDimension(x); };
  const int slot = Panel13->width() / n;
  const int bar = static_cast<int>(std::min(0.4 * slot, static_cast<double>(S(150))));
  const int label = std::clamp(slot - bar - S(15), 1, S(170));
  const int stride = std::min(bar + label + S(15), slot);
  for (int k = 0; k < n; ++k) {
    EachCalcJobLabel[static_cast<std::size_t>(k)]->setGeometry(S(5) + k * stride, S(2), label,
                                                               S(16));
    EachCalcProgressBar[static_cast<std::size_t>(k)]->setGeometry(label + S(10) + k * stride, S(2),
                                                                  bar, S(16));
  }
}

void TFormReflectionMain::EndRun() {
  RunTimer.stop();
  std::unique_ptr<TRun> run = std::move(run_);
  for (QProgressBar* b : EachCalcProgressBar) delete b;
  for (QLabel* l : EachCalcJobLabel) delete l;
  EachCalcProgressBar.clear();
  EachCalcJobLabel.clear();
  SetInputsEnabled(true);
  const std::string elapsed = ElapsedTimeText(std::chrono::steady_clock::now() - run->StartTime);
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
  LabelStatusBar1->show();
  MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStartCalculation->setEnabled(true);
  MainMenuStopCalculation->setShortcut(QKeySequence());
  MainMenuStopCalculation->setEnabled(false);
  ButtonStartCalc->setEnabled(true);
  ButtonStopCalc->setEnabled(false);
  const bool stopped = StopCalc;
  ErrorStrList = Tables.ErrorStrList;
  if (stopped) {
    // The previous run's records and results are in place again; they are not shown.
    ReflectionAnalysisResultsInputArray = std::move(run->PreviousInput);
    ReflectionAnalysisIrregularResultsOutputArray = std::move(run->PreviousIrregular);
    ReflectionAnalysisRegularResultsOutputArray = std::move(run->PreviousRegular);
    ReflectionAnalysisBichromaticResultsOutputArray = std::move(run->PreviousBichromatic);
    UpdateMenuStartStopCalc(false);
    LabelStatusBar1->setText("Calculation Terminated");
  } else {
    UpdateMenuStartStopCalc(true);
    LabelStatusBar1->setText(QString::fromStdString("Calculation Finished in " + elapsed));
  }
  run.reset();  // every worker is joined here at the latest
  if (!stopped && !ErrorStrList.empty()) {
    std::string text = "The following errors occurred during calculation:";
    text += kTwoReturns;
    for (const std::string& line : ErrorStrList) text += line + "\r";
    UiPrompt().Tell(text, TPromptKind::Information);
  }
  emit CalculationFinished();
}
