/*
 * Builds the input panel and the result side of the time series window, keeps both in step with
 * the chosen data and wave type, and runs the calculation. Edit texts are collected into Texts,
 * handed with Model to the exit rules or to StartCalculation, and written back, since those calls
 * may change both. A change of input hides the results and releases the report. A started run
 * lives in driver_; the timer and the workers' wake calls lead to PollRun, which ticks it, refills
 * the tables and finally calls EndRun. The combo boxes and check boxes are mirrored in
 * Model.Choices, which SyncChoices renews before a rule runs.
 */
#include "analysis/timeseries/forms/form_timeseries_main.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "analysis/shared/forms/form_get_eigen_freq.h"
#include "analysis/timeseries/forms/form_more_options_timeseries.h"
#include "analysis/timeseries/forms/form_show_details_timeseries.h"
#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"
#include "analysis/timeseries/forms/form_timeseries_reports.h"
#include "analysis/timeseries/forms/form_timeseries_tables.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "analysis/timeseries/forms/form_transducer_setup.h"
#include "analysis/timeseries/forms/timeseries_options_store.h"
#include "analysis/timeseries/timeseries_progress.h"
#include "analysis/timeseries/timeseries_result_rows.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/invalid_input.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_frame.h"

namespace {

using C = TTimeSeriesControl;

void SetText(QLineEdit* e, const std::string& t) { SetEditText(e, t); }

// One input row: control, label, object name, hint and the code of its details button (0: none).
struct TRowSpec {
  C Control;
  const char* Label;
  const char* LabelName;
  const char* EditName;
  const char* Hint;
  // The code has to be unique among the rows: it becomes part of the button's object name, and
  // ShowDetailsClick finds the control by that name. Code 26, for example, gives "ButtonDetails26"
  // and leads to the channel of gauge 2.
  std::int32_t Details;
};

// The order here is the order on screen. BuildInputPanel walks the table and puts a combo box or
// check box in front of certain rows, so moving one of those rows moves its companion too. The
// table is built once, on the first call.
const std::vector<TRowSpec>& RowSpecs() {
  static const std::vector<TRowSpec> k = {
      {C::EditDataFiles, "Data Files", "LabelDataFiles", "EditDataFiles",
       "Directory and name of data file (right click for recent files). For multiple file "
       "selection click the Browse button.",
       0},
      {C::EditNoHeadlines, "Number of Headlines", "LabelNumberOfHeadLines", "EditNoHeadlines",
       "Number of headlines in text file", 1},
      {C::EditGauge1CoulumnNo, "Channels (separate by semicolon)", "LabelGauge1ColumnNumber",
       "EditGauge1CoulumnNo", "", 2},
      {C::EditGauge2CoulumnNo, "Channel Number Gauge 2", "LabelGauge2ColumnNumber",
       "EditGauge2CoulumnNo", "", 26},
      {C::EditSampleFreq, "Sample Frequency [Hz]", "LabelSampleFreq", "EditSampleFreq",
       "Sample frequency in Hz", 5},
      {C::EditOffset, "Offset [V]", "LabelOffset", "EditOffset", "", 13},
      {C::EditOffset2, "Offset gauge 2 [V]", "LabelOffset2", "EditOffset2", "", 23},
      {C::EditGauge1CalibCoef, "Calibration Function (use X for signal)", "LabelCalib1",
       "EditGauge1CalibCoef", "", 6},
      {C::EditGauge2CalibCoef, "Gauge 2 Calib. Function (use X for signal)", "LabelCalib2",
       "EditGauge2CalibCoef", "Calibration function of gauge 2 from volt to Nm", 22},
      {C::EditElevationPressureTransducer, "Elevation of Pressure Transducer [m]",
       "LabelElevationPressureTransducer", "EditElevationPressureTransducer",
       "Elevation of the pressure transducer above the sea bed", 18},
      {C::EditWaterDepth, "Water Depth [m]", "LabelWaterDepth", "EditWaterDepth", "Water depth",
       11},
      {C::EditSeaBedSlope, "Seabed slope, tan(alpha)", "LabelSeaBedSlope", "EditSeaBedSlope",
       "Input seabed slope, e.g. for 1:50 input 1/50 = 0.02", 29},
      {C::EditLengthScale, "Length Scale (Prototype/Model)", "LabelLengthScale", "EditLengthScale",
       "Overall lengthscale (length in prototype divided by length in model). Froude scaling is "
       "used",
       12},
      {C::EditPointsToSkipStart, "Number of Data Points to Skip at Start", "LabelSkipStart",
       "EditPointsToSkipStart", "", 14},
      {C::EditPointsToSkipEnd, "Number of Data Points to Skip at End", "LabelSkipEnd",
       "EditPointsToSkipEnd", "", 15},
      {C::EditRegularWavePeriod1, "Wave period [s]", "LabelRegularWavePeriod1",
       "EditRegularWavePeriod1", "Wave period in model scale (<=0 for automatic)", 19},
      {C::EditRegularWavePeriod2, "Wave period 2 [s]", "LabelRegularWavePeriod2",
       "EditRegularWavePeriod2", "Second wave period in model scale (<=0 for automatic)", 30},
      {C::EditMinForceThreshold, "Min. Force Threshold [N]", "LabelMinForceThreshold",
       "EditMinForceThreshold", "", 16},
      {C::EditMaxForceThreshold, "Max. Force Threshold [N]", "LabelMaxForceThreshold",
       "EditMaxForceThreshold", "", 17},
      {C::EditMinMomentThreshold, "Min. Moment Threshold [Nm]", "LabelMinMomentThreshold",
       "EditMinMomentThreshold", "", 24},
      {C::EditMaxMomentThreshold, "Max. Moment Threshold [Nm]", "LabelMaxMomentThreshold",
       "EditMaxMomentThreshold", "", 25},
      {C::EditEigenFreq, "Eigen Frequency [Hz]", "LabelEigenFreq", "EditEigenFreq", "", 27},
      {C::EditDampingRatio, "Damping Ratio [-]", "LabelDampingRatio", "EditDampingRatio", "", 28},
  };
  return k;
}

// Both hints must contain the exact text " (-1 for automatic)", with its leading space, because
// WithoutAutomatic searches for it to make the wording used where no automatic choice is offered.
const char* kSkipStartHint =
    "Number of points to skip in the beginning of the timeseries (-1 for automatic). Useful if "
    "the data acquisition has been running when the wave field is not yet fully developed.";
const char* kSkipEndHint =
    "Number of points to skip in the end of the timeseries (-1 for automatic). Useful if the "
    "data acquisition has been running when the wave field is not fully developed anymore.";

// Works on its own copy and cuts the first occurrence together with the space before it, so
// "timeseries (-1 for automatic). Useful" becomes "timeseries. Useful". A text that lacks the part
// comes back unchanged.
std::string WithoutAutomatic(std::string s) {
  const std::string part = " (-1 for automatic)";
  const std::size_t p = s.find(part);
  if (p != std::string::npos) s.erase(p, part.size());
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers

std::string TDataFileFilter::VclText() const {
  // Joins captions and patterns with bars in one flat list, such as "All Files (*.*)|*.*|"
  // followed by the next pair. The bar goes in front of each entry but the first, so there is none
  // at the end, and no entries give an empty string.
  std::string out;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    if (i) out += "|";
    out += Entries[i].first + "|" + Entries[i].second;
  }
  return out;
}

// Makes the entries in a fixed order: all files, all used types together, then one entry per mask
// of AllFileMask. FilterIndex below relies on the second place of the combined entry, so a new
// entry belongs after it.
TDataFileFilter DataFileFilterOf(const std::string& UsedFileMask, const std::string& AllFileMask) {
  TDataFileFilter f;
  f.Entries.emplace_back("All Files (*.*)", "*.*");
  std::string pattern = UsedFileMask;
  // Turns "*.txt *.dat" into "*.txt; *.dat". The inserted text itself ends with a space, so the
  // search has to step two characters on; a smaller step would find that space again and the loop
  // would not end.
  for (std::size_t p = 0; (p = pattern.find(' ', p)) != std::string::npos; p += 2)
    pattern.replace(p, 1, "; ");
  f.Entries.emplace_back("All Data File Types (" + UsedFileMask + ")", pattern);
  // Each mask runs from a "*" to the character before the next "*".
  std::size_t start = AllFileMask.find('*');
  while (start != std::string::npos) {
    const std::size_t next = AllFileMask.find('*', start + 1);
    std::string mask =
        AllFileMask.substr(start, next == std::string::npos ? std::string::npos : next - start);
    // With "*.txt *.dat" the first cut is "*.txt " including the separator, which is dropped here;
    // the last mask has no following asterisk and runs to the end of the string. Text in front of
    // the first asterisk is not used.
    if (!mask.empty() && mask.back() == ' ') mask.pop_back();
    f.Entries.emplace_back(mask, mask);
    start = next;
  }
  // Counted from one, as VCL file dialogs do, so 2 preselects the combined "All Data File Types"
  // entry.
  f.FilterIndex = 2;
  return f;
}

// Picks the help numbers for data type D and wave type W, where W matters only for D = 0. A base
// of 7371 gives 7371, 7373, 7376, 7374 and 7377. D = 2 and D = 4 keep the frequency numbers passed
// in as c, and a combination without a case returns c whole, so the result can depend on the
// previous selection.
THelpContexts HelpContextsOf(std::int32_t D, std::int32_t W, THelpContexts c) {
  auto base = [&](std::int32_t b) { return THelpContexts{b, b + 2, b + 5, b + 3, b + 6}; };
  if (D == 0 && W == 0) return base(7371);
  if (D == 0 && W == 1) return base(7381);
  if (D == 0 && W == 2) return base(7312);
  if (D == 1) return base(7391);
  if (D == 2) return {7321, c.FreqTable, c.FreqGraph, 7323, 7325};
  if (D == 3) return {7331, 7334, 7337, 7335, 7337};
  if (D == 4) return {7341, c.FreqTable, c.FreqGraph, 7343, 7345};
  return c;
}

// ---------------------------------------------------------------------------------------------
// Creation

TFormTimeSeriesMain::TFormTimeSeriesMain(QWidget* parent) : TAnalysisWindow(parent) {
  setObjectName("FormTimeSeriesMain");
  // Workers that run at once stay at one unless the main window sets its count.
  NumberOfProcessors = 1;
  // The result side must exist before the change handlers are called further down: they reach
  // SetHelpContexts and UpdateMenuStartStopCalc, which use the tab pages and output boxes without
  // a null test.
  BuildInputPanel();
  BuildResultSide();
  BuildExportAllCommand();
  BuildCalculationMenu();
  SetUpRunPoll([this] { PollRun(); });

  // FormCreate.
  ReportDone = false;
  Model.Inputs.ProjectInfoTitle = {""};
  Model.Inputs.ProjectInfoDrawnBy = {""};
  Model.Inputs.ProjectInfoDate = {TodayText()};
  Model.Inputs.ProjectInfoRemarks = {""};
  // A start of 1 with an end of 0 describes an empty range.
  Model.Inputs.ProjectReportRangeStart = 1;
  Model.Inputs.ProjectReportRangeEnd = 0;
  // The combo boxes got their first item before their signals were connected, so no handler has
  // run yet. These direct calls carry the opening state into Model.Choices, show the rows that
  // belong to it and set which edits are enabled.
  ComboBoxDataTypeToAnalyseChange();
  ComboBoxOffsetAdjustmentChange();
  CheckBoxDynamicalAmpCorrectionClick();
  CloseWithoutSave = false;
  FormQROptions = new TFormQROptionsTimeSeries(this);
  // The Details buttons of the report texts open the per-file grid, modal to the options.
  FormQROptions->ShowDetails = [this](std::int32_t Code, QLineEdit* Edit) {
    static const char* const kCaptions[] = {"Project Title", "Drawn by", "Date", "Remarks"};
    // Codes 101 to 104 index the captions after subtracting 101, so 103 opens the grid for "Date".
    // Other codes are ignored, which also keeps the index inside the array.
    if (Code < 101 || Code > 104) return;
    TFormShowDetailsTimeSeries dialog(
        FormQROptions, Model, Code, kCaptions[Code - 101],
        [Edit](const std::string& text) { Edit->setText(QString::fromStdString(text)); }, {});
    ExecDialog(&dialog);
  };
  // The defaults are set first because HostOpenSettings may return null, and then they are the
  // options the window works with.
  DefaultMoreOptions(Model.Options);
  if (std::unique_ptr<QSettings> s = HostOpenSettings()) {
    ReadTimeSeriesOptions(*s, Model.Options);
    s->sync();
  }
  const TMainSettings defaults;
  SetFileMasks(defaults.UsedFileMask, defaults.AllFileMask);
  UpdateMenuStartStopCalc(false);
  FitInputBox();
  resize(OpeningSize());
}

TFormTimeSeriesMain::~TFormTimeSeriesMain() {
  DetachEditExits(this);
  // A window destroyed with a run alive gives its workers up and joins them.
  RunTimer.stop();
  // The wake callback given to the run captures this window, so the driver has to go while the
  // object is still whole. Poll calls already queued for the window are discarded by Qt together
  // with their receiver.
  driver_.reset();
  // The result tables draw their rows from the model: they are hidden while it still exists
  // (a visible window would hide them only after the members are gone).
  hide();
}

void TFormTimeSeriesMain::SetFileMasks(const std::string& UsedFileMask,
                                       const std::string& AllFileMask) {
  OpenDialogDataFileFilter = DataFileFilterOf(UsedFileMask, AllFileMask);
}

// Creates the combo boxes and check boxes first, then walks RowSpecs and places them between the
// edit rows. Signals are connected after the items are added, because filling an empty combo box
// selects its first item and would run a handler while the edits and output boxes do not exist
// yet.
void TFormTimeSeriesMain::BuildInputPanel() {
  BuildInputBox();
  EditChanged = [this] { EditChange(); };
  QWidget* p = ScrollPanel;

  auto combo = [&](const char* name, QStringList items) {
    auto* c = new QComboBox(p);
    c->setObjectName(name);
    c->addItems(items);
    // Long items must not widen the input column beyond its box.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(14);
    return c;
  };
  auto button = [&](const char* name, const char* caption) {
    return MakePanelButton(name, caption);
  };
  // The item index is the data type that other methods test as D: 0 wave elevations, 1 elevations
  // from pressure, 2 forces, 3 forces and moments, 4 run-up and run-down. Inserting or reordering
  // items changes the meaning of those tests.
  ComboBoxDataTypeToAnalyse =
      combo("ComboBoxDataTypeToAnalyse",
            {"Wave Elevations", "Wave Elevations from Pressure", "Forces",
             "Forces & Moments from two moment measurements", "Run-Up & Run-Down"});
  InputRows->addRow("Data to Analyse", ComboBoxDataTypeToAnalyse);
  // The index is tested elsewhere as W: 0 irregular, 1 regular, 2 bichromatic.
  ComboBoxWaveType =
      combo("ComboBoxWaveType", {"Irregular Waves ", "Regular Waves", "Bichromatic Waves"});
  InputRows->addRow("Wave Type", ComboBoxWaveType);
  rowFields_[C::None] = ComboBoxWaveType;
  ComboBoxOffsetAdjustment =
      combo("ComboBoxOffsetAdjustment",
            {"Do not modify offset", "Set mean to zero", "User specified offset"});
  const QStringList thresholdTypes = {"No Threshold Values", "Apply Threshold Values (Model Scale)",
                                      "Apply Threshold Values (Prototype Scale)"};
  ComboBoxThresholdForce = combo("ComboBoxThresholdForce", thresholdTypes);
  ComboBoxThresholdMoments = combo("ComboBoxThresholdMoments", thresholdTypes);
  CheckBoxAutomaticWaterDepth =
      new QCheckBox("Calculate Water Depth Automatically From Pressure signal", p);
  CheckBoxAutomaticWaterDepth->setObjectName("CheckBoxAutomaticWaterDepth");
  CheckBoxDynamicalAmpCorrection =
      new QCheckBox("Apply Correction Due to Dynamic Amplifications", p);
  CheckBoxDynamicalAmpCorrection->setObjectName("CheckBoxDynamicalAmpCorrection");

  // Fills the maps keyed by control: Edits, Labels, rowFields_ and, for rows with a code,
  // DetailsButtons. Other methods index Labels and DetailsButtons directly, so a control they name
  // needs its row here, and a details code where its button is used; otherwise they would get a
  // null pointer.
  for (const TRowSpec& r : RowSpecs()) {
    // Rows that follow the dependent combo boxes and check boxes come in their order.
    if (r.Control == C::EditOffset) {
      InputRows->addRow("Offset Adjustment", ComboBoxOffsetAdjustment);
    } else if (r.Control == C::EditWaterDepth) {
      InputRows->addRow(CheckBoxAutomaticWaterDepth);
    } else if (r.Control == C::EditMinForceThreshold) {
      InputRows->addRow("Apply Force Threshold", ComboBoxThresholdForce);
    } else if (r.Control == C::EditMinMomentThreshold) {
      InputRows->addRow("Apply Moment Threshold", ComboBoxThresholdMoments);
    } else if (r.Control == C::EditEigenFreq) {
      InputRows->addRow(CheckBoxDynamicalAmpCorrection);
    }
    TInputRow row = AddInputRow({r.Label, r.LabelName, r.EditName, "", r.Hint});
    QLineEdit* e = row.Edit;
    Edits[r.Control] = e;
    // The data files edit has its own exit handler because leaving it may replace the whole file
    // list. The other edits share EditExit, which is told the control by value.
    if (r.Control == C::EditDataFiles) {
      ButtonBrowseFiles = AddRowButton(row, "ButtonBrowseFiles", "Browse",
                                       "Browse for Files (allows multiple file selection)");
      connect(e, &QLineEdit::editingFinished, this, [this] { EditDataFilesExit(); });
    } else {
      const C c = r.Control;
      connect(e, &QLineEdit::editingFinished, this, [this, c] { EditExit(c); });
    }
    if (r.Control == C::EditNoHeadlines)
      ButtonShowFile = AddRowButton(row, "ButtonShowFile", "Show file");
    if (r.Control == C::EditEigenFreq)
      ButtonCalcEigenFreqAndDampingRatioFromFile =
          AddRowButton(row, "ButtonCalcEigenFreqAndDampingRatioFromFile", "Calc from File",
                       "Calculate the eigen frequency and the damping ratio from a decay test");
    if (r.Details > 0) {
      const std::string name = "ButtonDetails" + std::to_string(r.Details);
      QPushButton* b = AddRowButton(row, name.c_str(), "Details");
      // Hidden until ShowDetailsButtons finds more than one data file; with a single file the edit
      // itself is enough.
      b->hide();
      DetailsButtons[r.Control] = b;
      const std::int32_t code = r.Details;
      connect(b, &QPushButton::clicked, this, [this, code] { ShowDetailsClick(code); });
    }
    Labels[r.Control] = row.Label;
    rowFields_[r.Control] = row.Field;
  }
  ButtonDefinePosDir = button("ButtonDefinePosDir", "Transducer Setup");
  InputRows->addRow(ButtonDefinePosDir);
  AddRunButtons();
  ButtonStartCalc->setToolTip("Click to start calculation");
  ButtonStopCalc->setToolTip("click to stop calculation");

  connect(ComboBoxDataTypeToAnalyse, &QComboBox::currentIndexChanged, this,
          &TFormTimeSeriesMain::ComboBoxDataTypeToAnalyseChange);
  connect(ComboBoxWaveType, &QComboBox::currentIndexChanged, this,
          &TFormTimeSeriesMain::ComboBoxWaveTypeChange);
  connect(ComboBoxOffsetAdjustment, &QComboBox::currentIndexChanged, this,
          &TFormTimeSeriesMain::ComboBoxOffsetAdjustmentChange);
  connect(ComboBoxThresholdForce, &QComboBox::currentIndexChanged, this,
          &TFormTimeSeriesMain::ComboBoxThresholdForceChange);
  connect(ComboBoxThresholdMoments, &QComboBox::currentIndexChanged, this,
          &TFormTimeSeriesMain::ComboBoxThresholdMomentsChange);
  // The clicked signal is not emitted by setChecked, unlike currentIndexChanged of the combo
  // boxes, which also fires when code changes the index. Code that sets a check box must therefore
  // call the handler itself or rely on SyncChoices.
  connect(CheckBoxAutomaticWaterDepth, &QCheckBox::clicked, this,
          &TFormTimeSeriesMain::CheckBoxAutomaticWaterDepthClick);
  connect(CheckBoxDynamicalAmpCorrection, &QCheckBox::clicked, this,
          &TFormTimeSeriesMain::CheckBoxDynamicalAmpCorrectionClick);
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormTimeSeriesMain::ButtonBrowseFilesClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormTimeSeriesMain::ButtonShowFileClick);
  connect(ButtonDefinePosDir, &QPushButton::clicked, this,
          &TFormTimeSeriesMain::ButtonDefinePosDirClick);
  connect(ButtonCalcEigenFreqAndDampingRatioFromFile, &QPushButton::clicked, this,
          &TFormTimeSeriesMain::ButtonCalcEigenFreqAndDampingRatioFromFileClick);
  AttachRecentFiles(Edits[C::EditDataFiles], [this] { PopupMenuRecentFilesPopup(); });
  // Neutral starting values: a scale of 1 makes prototype and model lengths equal, and zeros skip
  // no points. setText emits no editingFinished, so no exit rule runs for them here.
  Edits[C::EditLengthScale]->setText("1");
  Edits[C::EditPointsToSkipStart]->setText("0");
  Edits[C::EditPointsToSkipEnd]->setText("0");
  Edits[C::EditSeaBedSlope]->setText("0");
}

// Each output box gets a tab control with the table as page 0 and the graph as page 1.
// SetHelpContexts and ButtonStartCalcClick address pages by these numbers, so the order has to be
// kept when a page is exchanged.
void TFormTimeSeriesMain::BuildResultSide() {
  Panel1 = new QWidget(this);
  auto make = [&](const char* caption, QTabWidget*& pages, TSortListView*& view,
                  const char* tableName) {
    auto* box = new QGroupBox(caption, Panel1);
    pages = new QTabWidget(box);
    view = new TSortListView(pages);
    view->setObjectName(tableName);
    view->setToolTip("Click right mouse button for more options.");
    pages->addTab(view, "Table");
    // The charts of the results are drawn by the result side; until then the page stays empty.
    auto* graph = new QWidget(pages);
    pages->addTab(graph, "Graph");
    (new QVBoxLayout(box))->addWidget(pages);
    pages->setCurrentIndex(0);
    return box;
  };
  GroupBoxOutputFreqDomainAnalysis = make("Output - Frequency Domain Analysis", PageControl1,
                                          ListViewFreqDomain, "ListViewFreqDomain");
  BuildFreqChartPage();
  GroupBoxOutputTimeDomainAnalysis =
      make("Output - Time Domain Analysis", PageControl2, ListViewTimeDomain, "ListViewTimeDomain");
  TimeChart = new TFormTimeSeriesTimeChart(this, PageControl2);
  // Deleting the placeholder also takes its page out of the tab control, and the chart is then
  // inserted at the same index 1. Adding the chart without the deletion would leave an empty
  // second "Graph" tab.
  delete PageControl2->widget(1);
  PageControl2->insertTab(1, TimeChart, "Graph");
  OutputSplitter = new QSplitter(Qt::Vertical, Panel1);
  OutputSplitter->addWidget(GroupBoxOutputFreqDomainAnalysis);
  OutputSplitter->addWidget(GroupBoxOutputTimeDomainAnalysis);
  (new QVBoxLayout(Panel1))->addWidget(OutputSplitter);
  GroupBoxOutputFreqDomainAnalysis->hide();
  GroupBoxOutputTimeDomainAnalysis->hide();
  ResultTables = new TTimeSeriesResultTablesView(this);
  Reports = new TTimeSeriesReports(this);

  BuildWindowLayout(Panel1);
}

void TFormTimeSeriesMain::ShowOutputBoxes(bool FreqShown, bool TimeShown) {
  GroupBoxOutputFreqDomainAnalysis->setVisible(FreqShown);
  GroupBoxOutputTimeDomainAnalysis->setVisible(TimeShown);
  OutputSplitter->refresh();  // takes the boxes shown or hidden into its sizes now
  Reports->FormResize();
}

// ---------------------------------------------------------------------------------------------
// Input panel

void TFormTimeSeriesMain::SetRowVisible(QWidget* Field, bool Visible) {
  InputRows->setRowVisible(Field, Visible);
}

// The results on display belong to the inputs as they were, so a change of input withdraws them.
void TFormTimeSeriesMain::EditChange() { UpdateMenuStartStopCalc(false); }

// Brings the whole panel in line with the data type. The offset choice is reset on each call, also
// when the type is the same as before, and the channel text is put through its exit rule because
// its meaning depends on the type. Rows and help numbers are set last, when both combo boxes have
// their final index.
void TFormTimeSeriesMain::ComboBoxDataTypeToAnalyseChange() {
  const std::int32_t D = ComboBoxDataTypeToAnalyse->currentIndex();
  Model.Choices.DataType = D;
  ComboBoxWaveTypeChange();
  // With signals blocked, the handler runs exactly once, through the direct call below, whether or
  // not the index really changes. Wave elevations start with "Set mean to zero" (1), the other
  // types with "User specified offset" (2).
  ComboBoxOffsetAdjustment->blockSignals(true);
  ComboBoxOffsetAdjustment->setCurrentIndex(D == 0 ? 1 : 2);
  ComboBoxOffsetAdjustment->blockSignals(false);
  ComboBoxOffsetAdjustmentChange();
  Labels[C::EditGauge1CalibCoef]->setText(D == 3 ? "Gauge 1 Calib. Function (use X for signal)"
                                                 : "Calibration Function (use X for signal)");
  const char* unit = D == 1 ? "Pascal" : D == 2 ? "Newton" : "meter";
  Edit(C::EditGauge1CalibCoef)
      ->setToolTip(D == 3 ? "Calibration function of gauge 1 from volt to Nm. Use X for signal in "
                            "volt (e.g. 2.0*X+1.0)"
                          : QString("Calibration function of transducer from volt to %1. Use X for "
                                    "signal in volt (e.g. 2.0*X+1.0)")
                                .arg(unit));
  Labels[C::EditOffset]->setText(D == 3 ? "Offset gauge 1 [V]" : "Offset [V]");
  Labels[C::EditGauge1CoulumnNo]->setText(D == 3 ? "Channel Number Gauge 1"
                                                 : "Channels (separate by semicolon)");
  // With two gauges this edit names one channel, not a list. Text that does not parse as a single
  // number, such as "1;2;3" left from another data type, is cleared, while "3" stays.
  if (D == 3) {
    if (!TryTypedStrToFloat(Edit(C::EditGauge1CoulumnNo)->text().toStdString()))
      Edit(C::EditGauge1CoulumnNo)->clear();
  }
  // The wave type row is shown only for D = 0, so a choice of regular or bichromatic waves would
  // stay in force unseen for pressure data. Going from D = 0, W = 2 to D = 1 sets W to 0, which
  // also brings the seabed slope row back.
  if (D == 1 && ComboBoxWaveType->currentIndex() != 0) {
    ComboBoxWaveType->blockSignals(true);
    ComboBoxWaveType->setCurrentIndex(0);
    ComboBoxWaveType->blockSignals(false);
    ComboBoxWaveTypeChange();
  }
  EditExit(C::EditGauge1CoulumnNo);
  // EditExit sets this hint too, but it returns early while a run is alive or a project is being
  // applied, so the hint is set here in any case.
  Edit(C::EditGauge1CoulumnNo)->setToolTip(QString::fromStdString(Gauge1ChannelHint(Model)));
  EditChange();
  ArrangeInputControls();
  SetHelpContexts();
}

// Also called by the data type handler, since the outcome depends on both combo boxes. The hints
// mention -1 for automatic skipping only with irregular waves and data type 0 or 1; otherwise that
// part is cut out.
void TFormTimeSeriesMain::ComboBoxWaveTypeChange() {
  EditChange();
  const std::int32_t D = ComboBoxDataTypeToAnalyse->currentIndex();
  const std::int32_t W = ComboBoxWaveType->currentIndex();
  Model.Choices.WaveType = W;
  const bool irregular = W == 0 && D <= 1;
  Edit(C::EditPointsToSkipStart)
      ->setToolTip(irregular ? kSkipStartHint
                             : QString::fromStdString(WithoutAutomatic(kSkipStartHint)));
  Edit(C::EditPointsToSkipEnd)
      ->setToolTip(irregular ? kSkipEndHint
                             : QString::fromStdString(WithoutAutomatic(kSkipEndHint)));
  ArrangeInputControls();
  SetHelpContexts();
}

void TFormTimeSeriesMain::SetHelpContexts() {
  // The present numbers are passed in as well, because some data types leave the frequency numbers
  // as they are.
  HelpContexts = HelpContextsOf(ComboBoxDataTypeToAnalyse->currentIndex(),
                                ComboBoxWaveType->currentIndex(), HelpContexts);
  GroupBoxInput->setProperty("HelpContext", HelpContexts.Input);
  PageControl1->widget(0)->setProperty("HelpContext", HelpContexts.FreqTable);
  PageControl1->widget(1)->setProperty("HelpContext", HelpContexts.FreqGraph);
  PageControl2->widget(0)->setProperty("HelpContext", HelpContexts.TimeTable);
  PageControl2->widget(1)->setProperty("HelpContext", HelpContexts.TimeGraph);
}

// Derives the visible rows from D and W alone, so it can be called again at any time. For D = 0
// and W = 2, for example, the water depth and both wave periods are shown, while the seabed slope,
// the offsets and the thresholds are hidden. The facts the input rules need about periods and
// depth are copied to Texts here.
void TFormTimeSeriesMain::ArrangeInputControls() {
  const std::int32_t D = ComboBoxDataTypeToAnalyse->currentIndex();
  const std::int32_t W = ComboBoxWaveType->currentIndex();
  const bool forces = D == 2 || D == 3;
  auto row = [&](C c, bool v) { SetRowVisible(rowFields_[c], v); };
  SetRowVisible(ComboBoxWaveType, D == 0);
  row(C::EditGauge2CoulumnNo, D == 3);
  SetRowVisible(ComboBoxOffsetAdjustment, D > 0);
  row(C::EditOffset, D > 0);
  row(C::EditOffset2, D == 3);
  row(C::EditGauge2CalibCoef, D == 3);
  row(C::EditElevationPressureTransducer, D == 1);
  SetRowVisible(CheckBoxAutomaticWaterDepth, D == 1);
  row(C::EditWaterDepth, D <= 1);
  row(C::EditSeaBedSlope, D <= 1 && W == 0);
  row(C::EditRegularWavePeriod1, D == 0 && (W == 1 || W == 2));
  row(C::EditRegularWavePeriod2, D == 0 && W == 2);
  SetRowVisible(ComboBoxThresholdForce, forces);
  row(C::EditMinForceThreshold, forces);
  row(C::EditMaxForceThreshold, forces);
  SetRowVisible(ComboBoxThresholdMoments, D == 3);
  row(C::EditMinMomentThreshold, D == 3);
  row(C::EditMaxMomentThreshold, D == 3);
  SetRowVisible(CheckBoxDynamicalAmpCorrection, forces);
  row(C::EditEigenFreq, forces);
  row(C::EditDampingRatio, forces);
  SetRowVisible(ButtonDefinePosDir, D == 3);
  // The check box counts for pressure data only. Its tick survives a change of data type while its
  // row is hidden, and without the test of D it would lock the water depth for wave elevations
  // too.
  const bool depthOn = !(D == 1 && CheckBoxAutomaticWaterDepth->isChecked());
  Edit(C::EditWaterDepth)->setEnabled(depthOn);
  Labels[C::EditWaterDepth]->setEnabled(depthOn);
  Texts.RegularWavePeriod1Visible = D == 0 && W >= 1;
  Texts.RegularWavePeriod2Visible = D == 0 && W == 2;
  Texts.WaterDepthEnabled = depthOn;
  ShowDetailsButtons();
  // The input box takes the width of its widest shown row (FitInputBox).
  InputRows->activate();
}

// A button is shown when its input applies to the data type and more than one file is listed. The
// conditions follow the row visibility in ArrangeInputControls, so a change to one has to be made
// in the other.
void TFormTimeSeriesMain::ShowDetailsButtons() {
  const std::int32_t D = ComboBoxDataTypeToAnalyse->currentIndex();
  const std::int32_t W = ComboBoxWaveType->currentIndex();
  const bool n = Model.Inputs.NoDataFiles > 1;
  for (auto& [control, b] : DetailsButtons) {
    bool v = false;
    switch (control) {
      // The buttons of inputs every data type has.
      case C::EditNoHeadlines:
      case C::EditGauge1CoulumnNo:
      case C::EditSampleFreq:
      case C::EditGauge1CalibCoef:
      case C::EditLengthScale:
      case C::EditPointsToSkipStart:
      case C::EditPointsToSkipEnd:
        v = true;
        break;
      case C::EditOffset:
        v = D > 0;
        break;
      case C::EditWaterDepth:
        v = D <= 1;
        break;
      case C::EditRegularWavePeriod1:
        v = D == 0 && W >= 1;
        break;
      case C::EditRegularWavePeriod2:
        v = D == 0 && W == 2;
        break;
      case C::EditSeaBedSlope:
        v = (D == 0 && W == 0) || D == 1;
        break;
      case C::EditElevationPressureTransducer:
        v = D == 1;
        break;
      case C::EditMinForceThreshold:
      case C::EditMaxForceThreshold:
      case C::EditEigenFreq:
      case C::EditDampingRatio:
        v = D == 2 || D == 3;
        break;
      // A new button without a case of its own ends up here and is shown for data type 3 alone.
      default:
        v = D == 3;  // gauge 2, its offset and calibration, the moment thresholds
    }
    b->setVisible(v && n);
  }
}

// Only "User specified offset" (2) uses the typed offsets. Both gauges are switched together,
// although the row of gauge 2 is visible for data type 3 alone, so its state is already right when
// that row appears.
void TFormTimeSeriesMain::ComboBoxOffsetAdjustmentChange() {
  EditChange();
  Model.Choices.OffsetAdjustment = ComboBoxOffsetAdjustment->currentIndex();
  const bool on = ComboBoxOffsetAdjustment->currentIndex() == 2;
  for (C c : {C::EditOffset, C::EditOffset2}) {
    Labels[c]->setEnabled(on);
    Edit(c)->setEnabled(on);
    DetailsButtons[c]->setEnabled(on);
  }
}

// The edits are enabled before EditExit is called, because ReadTexts lists disabled edits in
// Texts.Disabled and the rule receives that list. Both limits are checked on switching on, as
// their texts may have been left from an earlier choice. Switching off runs no rule.
void TFormTimeSeriesMain::ComboBoxThresholdForceChange() {
  const bool on = ComboBoxThresholdForce->currentIndex() != 0;
  Model.Choices.ThresholdForce = ComboBoxThresholdForce->currentIndex();
  for (C c : {C::EditMinForceThreshold, C::EditMaxForceThreshold}) {
    Labels[c]->setEnabled(on);
    Edit(c)->setEnabled(on);
    DetailsButtons[c]->setEnabled(on);
  }
  EditChange();
  if (on) {
    EditExit(C::EditMinForceThreshold);
    EditExit(C::EditMaxForceThreshold);
  }
}

// Follows the same order as the force thresholds: enable the edits first, withdraw the results,
// then run the exit rule of both limits.
void TFormTimeSeriesMain::ComboBoxThresholdMomentsChange() {
  const bool on = ComboBoxThresholdMoments->currentIndex() != 0;
  Model.Choices.ThresholdMoments = ComboBoxThresholdMoments->currentIndex();
  for (C c : {C::EditMinMomentThreshold, C::EditMaxMomentThreshold}) {
    Labels[c]->setEnabled(on);
    Edit(c)->setEnabled(on);
    DetailsButtons[c]->setEnabled(on);
  }
  EditChange();
  if (on) {
    EditExit(C::EditMinMomentThreshold);
    EditExit(C::EditMaxMomentThreshold);
  }
}

void TFormTimeSeriesMain::CheckBoxAutomaticWaterDepthClick() {
  // Here "on" means that the depth is typed by hand, the opposite of the tick.
  // Texts.WaterDepthEnabled has to follow the edit, just as ArrangeInputControls sets it.
  const bool on = !CheckBoxAutomaticWaterDepth->isChecked();
  Model.Choices.AutomaticWaterDepth = !on;
  Labels[C::EditWaterDepth]->setEnabled(on);
  Edit(C::EditWaterDepth)->setEnabled(on);
  DetailsButtons[C::EditWaterDepth]->setEnabled(on);
  Texts.WaterDepthEnabled = on;
  EditChange();
}

void TFormTimeSeriesMain::CheckBoxDynamicalAmpCorrectionClick() {
  const bool on = CheckBoxDynamicalAmpCorrection->isChecked();
  Model.Choices.DynamicalAmpCorrection = on;
  for (C c : {C::EditEigenFreq, C::EditDampingRatio}) {
    Labels[c]->setEnabled(on);
    Edit(c)->setEnabled(on);
    DetailsButtons[c]->setEnabled(on);
  }
  // The enabled start button serves as the sign that no run is alive. SetInputsEnabled applies the
  // same pair of conditions from its side, so the two places have to agree.
  ButtonCalcEigenFreqAndDampingRatioFromFile->setEnabled(on && ButtonStartCalc->isEnabled());
  EditChange();
}

void TFormTimeSeriesMain::ButtonCalcEigenFreqAndDampingRatioFromFileClick() {
  auto* dialog = new TFormGetEigenFreqAndDampRatioFromDataFile(this);
  // The member lets the handler of ButtonSetValue reach the dialog while ExecDialog is running. It
  // is cleared before the dialog is deleted, so that the null test in the handler can be relied
  // on.
  FormGetEigenFreqAndDampRatioFromDataFile = dialog;
  connect(dialog->ButtonSetValue, &QPushButton::clicked, this,
          &TFormTimeSeriesMain::ButtonOKSetEigenFreqAndDampRatioClick);
  ExecDialog(dialog);
  FormGetEigenFreqAndDampRatioFromDataFile = nullptr;
  delete dialog;
}

void TFormTimeSeriesMain::ButtonOKSetEigenFreqAndDampRatioClick() {
  TFormGetEigenFreqAndDampRatioFromDataFile* dialog = FormGetEigenFreqAndDampRatioFromDataFile;
  if (!dialog) return;
  // The undamped eigen frequency is the one the correction needs; the damped one is shown only.
  Edit(C::EditEigenFreq)->setText(dialog->EditUnDampedEigenFreq->text());
  // setText emits no editingFinished, so the exit rule is called by hand after each value. Its
  // answer is not used here: the dialog closes either way.
  EditExit(C::EditEigenFreq);
  Edit(C::EditDampingRatio)->setText(dialog->EditDampingRatio->text());
  EditExit(C::EditDampingRatio);
  dialog->accept();
}

// Takes all edits, not just the one being left, because a rule may look at several inputs. Call it
// right before the rules run; Texts is otherwise a snapshot from an earlier call.
void TFormTimeSeriesMain::ReadTexts() {
  for (auto& [c, e] : Edits) Texts.Text(c) = e->text().toStdString();
  // An input counts as disabled when it is greyed out or its row is hidden. isVisibleTo asks about
  // the row within the panel; isVisible would report every row as hidden as long as the window
  // itself is not shown, as in the constructor.
  Texts.Disabled.clear();
  for (auto& [c, e] : Edits)
    if (!e->isEnabled() || !rowFields_[c]->isVisibleTo(ScrollPanel)) Texts.Disabled.insert(c);
}

// The counterpart of ReadTexts: shows what the rules made of the texts. It overwrites all edits,
// so a text changed after the matching ReadTexts would be lost.
void TFormTimeSeriesMain::WriteTexts() {
  for (auto& [c, e] : Edits) SetText(e, Texts.Text(c));
}

// Reads every choice again instead of trusting the change handlers, which do not run when a signal
// is blocked or a check box is set by code.
void TFormTimeSeriesMain::SyncChoices() {
  auto& ch = Model.Choices;
  ch.DataType = ComboBoxDataTypeToAnalyse->currentIndex();
  ch.WaveType = ComboBoxWaveType->currentIndex();
  ch.OffsetAdjustment = ComboBoxOffsetAdjustment->currentIndex();
  ch.ThresholdForce = ComboBoxThresholdForce->currentIndex();
  ch.ThresholdMoments = ComboBoxThresholdMoments->currentIndex();
  ch.AutomaticWaterDepth = CheckBoxAutomaticWaterDepth->isChecked();
  ch.DynamicalAmpCorrection = CheckBoxDynamicalAmpCorrection->isChecked();
  ch.EditDataFiles = Edit(C::EditDataFiles)->text().toStdString();
  ch.Calculating = Running();
}

// Runs the rule for one edit between ReadTexts and WriteTexts, so that corrected texts appear on
// screen. A false result means the text was refused; ButtonStartCalcClick then starts nothing.
// During a run, or while a project is being applied, the text counts as accepted without a check.
bool TFormTimeSeriesMain::EditExit(TTimeSeriesControl Control) {
  if (Running()) return true;  // the run took its own copies; edits are read-only meanwhile
  if (applyingProject_) return true;
  SyncChoices();
  ReadTexts();
  const TEditExit r = RunEditExit(Model, Control, Texts, UiPrompt());
  WriteTexts();
  if (r.Focus) Edit(Control)->setFocus();
  if (Control == C::EditGauge1CoulumnNo)
    Edit(C::EditGauge1CoulumnNo)->setToolTip(QString::fromStdString(Gauge1ChannelHint(Model)));
  return r.Accepted();
}

// Leaving the edit with an accepted new name replaces the whole list by that one file. A refused
// name gets a warning and the focus back, and the false result keeps ButtonStartCalcClick from
// starting.
bool TFormTimeSeriesMain::EditDataFilesExit() {
  SyncChoices();
  const std::string text = Edit(C::EditDataFiles)->text().toStdString();
  switch (EditDataFilesExitAction(Model, text)) {
    case TDataFilesEditAction::Nothing:
      return true;
    case TDataFilesEditAction::FileMustExist:
      ShowWarningMessage(kFileMustExist);
      Edit(C::EditDataFiles)->setFocus();
      return false;
    case TDataFilesEditAction::ReplaceList:
      HostAddRecentFile(text);
      TakeQueuedDataFiles({text});
      return true;
  }
  return true;
}

void TFormTimeSeriesMain::ButtonBrowseFilesClick() {
  UpdateMenuStartStopCalc(false);
  auto* dialog = new TFormAddFile(this);
  // The dialog is deleted by hand after ExecDialog, and the OK handler still reads its file list,
  // so closing must not delete it; with the attribute set it could be deleted twice.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // The listed files only: after the list was emptied the headers of the removed files are kept
  // for their inputs, but they are no longer part of the list.
  const auto& headers = Model.Inputs.FilesTestParameters;
  // The inner limit at zero comes before the cast, as a negative count would turn into a huge
  // unsigned number. Five headers with a count of 3 give the first 3, and a count of 0 gives an
  // empty list.
  const std::size_t listed =
      std::min(headers.size(), static_cast<std::size_t>(std::max(Model.Inputs.NoDataFiles, 0)));
  dialog->SetFiles(TDynamicVectorDataFileTestParameters(
      headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(listed)));
  connect(dialog->ButtonOK, &QPushButton::clicked, this,
          [this, dialog] { ButtonAddFilesOKClick(dialog); });
  ExecDialog(dialog);
  delete dialog;
}

// Called from the Browse dialog and from TakeQueuedDataFiles. The work is done by the free
// function of the same name; without the leading colons the call would resolve to this member.
// Texts are read before and written after it, because it takes them along with the model.
void TFormTimeSeriesMain::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  SyncChoices();
  ReadTexts();
  ::ButtonAddFilesOKClick(Model, Dialog->FileList, TodayText(), Texts, UiPrompt());
  WriteTexts();
  Dialog->accept();
  Edit(C::EditGauge1CoulumnNo)->setToolTip(QString::fromStdString(Gauge1ChannelHint(Model)));
  // Two or more files show the Details buttons of the data type, which sets up the panel for it
  // again (the offset adjustment included); fewer files only hide them.
  if (Model.Inputs.NoDataFiles >= 2) {
    ComboBoxDataTypeToAnalyseChange();
  } else {
    EditChange();
    ArrangeInputControls();
  }
}

// The dialog is not shown here. It only loads the files into its list, so that typed, recent and
// queued names go through the same steps as files chosen with Browse.
void TFormTimeSeriesMain::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  ButtonAddFilesOKClick(&dialog);
}

void TFormTimeSeriesMain::PopupMenuRecentFilesPopup() {
  FillRecentDataFilesMenu(PopupMenuRecentFiles,
                          [this](const std::string& name) { RecentFileClick(name); });
}

void TFormTimeSeriesMain::RecentFileClick(const std::string& Caption) {
  SetText(Edit(C::EditDataFiles), Caption);
  // Setting the text by code does not count as leaving the edit, so its exit handler is called
  // directly.
  EditDataFilesExit();
}

// Shows the first listed file; with an empty list, the name standing in the edit is used instead.
void TFormTimeSeriesMain::ButtonShowFileClick() {
  ShowDataFileOnDesktop(Model.Inputs.Files.empty() ? Edit(C::EditDataFiles)->text().toStdString()
                                                   : Model.Inputs.Files[0]);
}

void TFormTimeSeriesMain::ShowDetailsClick(std::int32_t Code) {
  if (Running() || !ButtonStartCalc->isEnabled()) {
    UiPrompt().Tell("Not allowed to change parameters while calculation is running",
                    TPromptKind::Information);
    return;
  }
  // The code is turned back into a control through the button's object name: 5 becomes
  // "ButtonDetails5", which belongs to the sample frequency. A code without a button opens
  // nothing.
  const std::string name = "ButtonDetails" + std::to_string(Code);
  for (const auto& [control, button] : DetailsButtons) {
    if (button->objectName().toStdString() != name) continue;
    // Copied to a plain variable for the lambda below, since not every language standard lets a
    // lambda capture a structured binding.
    const C c = control;
    TFormShowDetailsTimeSeries dialog(
        this, Model, Code, Labels[c]->text().toStdString(),
        [this, c](const std::string& text) {
          // Setting the edit's text counts as typing it.
          if (Edit(c)->text().toStdString() == text) return;
          SetText(Edit(c), text);
          EditChange();
        },
        [this] { EditChange(); });
    ExecDialog(&dialog);
    return;
  }
}

// The dialog starts from the stored choices, and Button1 writes them back to the model, so closing
// it another way changes nothing here. ButtonStartCalcClick also opens it when the check before a
// run asks for the transducer setup.
void TFormTimeSeriesMain::ButtonDefinePosDirClick() {
  if (!ButtonStartCalc->isEnabled()) {
    UiPrompt().Tell("Not allowed to change parameters while calculation is running",
                    TPromptKind::Information);
    return;
  }
  TFormPositiveDirectionsForceAndMoments dialog(this);
  dialog.SetFrom(Model.Choices);
  connect(dialog.Button1, &QPushButton::clicked, &dialog,
          [this, &dialog] { dialog.Button1Click(Model.Choices); });
  ExecDialog(&dialog);
}

void TFormTimeSeriesMain::MainMenuReportOptionsClick() { Reports->MainMenuReportOptionsClick(); }

void TFormTimeSeriesMain::MainMenuAdvancedOptionsClick() {
  TFormMoreOptionsTimeSeries dialog(this);
  // The dialog works on the model's options through this pointer, not on a copy, and a change
  // reported by it withdraws the results. The pointer has to be set before SetMoreOptionsValues
  // fills the controls.
  dialog.Options = &Model.Options;
  dialog.OnChange = [this] { UpdateMenuStartStopCalc(false); };
  dialog.OpenSettings = OpenSettings ? OpenSettings : [] { return HostOpenSettings(); };
  dialog.SetMoreOptionsValues();
  dialog.SetRunEnabled(ButtonStartCalc->isEnabled());
  ExecDialog(&dialog);
}

// With false the results no longer count: boxes are hidden, added curves cleared and the report
// released. With true the outputs are only enabled; the boxes are not made visible, which is the
// task of ShowOutputBoxes. EndRun uses both calls in turn after a stopped run.
void TFormTimeSeriesMain::UpdateMenuStartStopCalc(bool EndCalc) {
  if (!EndCalc) {
    GroupBoxOutputFreqDomainAnalysis->hide();
    GroupBoxOutputTimeDomainAnalysis->hide();
    if (FreqChart) FreqChart->ClearTarget();
    if (TimeChart) TimeChart->ClearAddedCurves();
    FreeReport();
  }
  if (Reports) Reports->SetOutputsEnabled(EndCalc);
}

void TFormTimeSeriesMain::FreeReport() {
  if (Reports) Reports->ReleaseReport();
  // Reports is told to release in any case; the index and the flag need a reset only after a
  // report was made.
  if (!ReportDone) return;
  ReportDoneIndex = -1;
  ReportDone = false;
}

// ---------------------------------------------------------------------------------------------
// The run

void TFormTimeSeriesMain::SetInputsEnabled(bool Enabled) {
  // Every input stays as it is until the run ends: the run took its own copies.
  for (auto& [c, e] : Edits) e->setReadOnly(!Enabled);
  // Edits become read-only instead of disabled, because their enabled state carries the choices of
  // the combo boxes and check boxes; enabling them all after a run would lose it. The widgets
  // listed here have no such state to preserve and can simply be switched.
  for (QWidget* w : std::initializer_list<QWidget*>{
           ComboBoxDataTypeToAnalyse, ComboBoxWaveType, ComboBoxOffsetAdjustment,
           ComboBoxThresholdForce, ComboBoxThresholdMoments, CheckBoxAutomaticWaterDepth,
           CheckBoxDynamicalAmpCorrection, ButtonBrowseFiles, ButtonAdvancedOptions,
           ButtonDefinePosDir})
    w->setEnabled(Enabled);
  // The decay test would write into the inputs the run has taken.
  ButtonCalcEigenFreqAndDampingRatioFromFile->setEnabled(
      Enabled && CheckBoxDynamicalAmpCorrection->isChecked());
  MainMenuAdvancedOptions->setEnabled(Enabled);
  // The Details buttons keep the state their rows give them (a data type, a combo box or a check
  // box may disable an input); during a run their dialog refuses to open.
  ButtonStartCalc->setEnabled(Enabled);
  ButtonStopCalc->setEnabled(!Enabled);
  MainMenuStartCalculation->setEnabled(Enabled);
  MainMenuStopCalculation->setEnabled(!Enabled);
}

void TFormTimeSeriesMain::FocusControl(TTimeSeriesControl Control) {
  // A control without an edit is ignored, and so is a disabled edit, which could not take the
  // focus.
  auto it = Edits.find(Control);
  if (it != Edits.end() && it->second->isEnabled()) it->second->setFocus();
}

// Finds the edit that has the focus and runs the exit handler that belongs to it. Focus on some
// other widget gives true, since nothing there can refuse the start.
bool TFormTimeSeriesMain::ExitEdit(QWidget* Focused) {
  for (const auto& [control, edit] : Edits)
    if (edit == Focused)
      return control == C::EditDataFiles ? EditDataFilesExit() : EditExit(control);
  return true;
}

bool TFormTimeSeriesMain::SpecifyNewDirectory(const TDynamicVectorString& OldNames,
                                              std::int32_t FileNo, TDynamicVectorString& NewNames) {
  // The sign is tested first, because a negative number cast to an unsigned type would name a file
  // far beyond the list.
  return FileNo >= 0 && ChooseNewDirectoryForFile(this, ExecDialog, OldNames,
                                                  static_cast<std::size_t>(FileNo), NewNames);
}

// Leaves the current edit, collects the inputs, lets StartCalculation check them and build the
// driver, then locks the inputs and shows the output boxes. Until the check has passed nothing is
// locked, so the early returns have nothing to undo.
void TFormTimeSeriesMain::ButtonStartCalcClick() {
  if (Running() || !ButtonStartCalc->isEnabled()) return;
  // The button takes the focus, as a click on it does: the edit being typed in is left, and its
  // exit handler runs first (F5 and the main window's command come here with the focus still in
  // the edit). A refused text keeps the focus in its edit and nothing starts.
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused != ButtonStartCalc && isAncestorOf(focused)) {
    if (!ExitEdit(focused)) return;
    // The handler has run; leaving the edit now must not run it a second time.
    const QSignalBlocker quiet(focused);
    ButtonStartCalc->setFocus();
  } else {
    ButtonStartCalc->setFocus();
  }
  // Read only now, because the exit handler above may have changed the model and the texts.
  SyncChoices();
  ReadTexts();
  UpdateMenuStartStopCalc(false);
  TTimeSeriesRunEnvironment env;
  env.NumberOfProcessors = std::max(1, NumberOfProcessors);
  env.Prompt = &UiPrompt();
  // A finished file is picked and its slot given the next file at once; the timer only redraws.
  env.Wake = [this] {
    // The queued call moves the poll to the window's thread, whichever thread wakes it, and lets
    // the caller go on without waiting. Widgets may be used in that thread only.
    QMetaObject::invokeMethod(
        this, [this] { PollRun(); }, Qt::QueuedConnection);
  };
  TTimeSeriesStart start =
      StartCalculation(Model, Texts, std::move(env), UiPrompt(),
                       [this](const TDynamicVectorString& OldNames, std::int32_t FileNo,
                              TDynamicVectorString& NewNames) {
                         return SpecifyNewDirectory(OldNames, FileNo, NewNames);
                       });
  // Done before the result is looked at, so that texts changed during the check are visible after
  // a refusal as well.
  WriteTexts();
  if (!start.Check.Passed) {
    FocusControl(start.Check.Control);
    if (!start.Check.Message.empty()) {
      const auto it = Edits.find(start.Check.Control);
      UiPrompt().Tell(
          NameInvalidInput(start.Check.Message, it != Edits.end() ? it->second : nullptr),
          start.Check.Kind);
    }
    if (start.Check.ShowTransducerSetup) ButtonDefinePosDirClick();
    return;
  }
  driver_ = std::move(start.Driver);
  for (const std::string& m : Model.Tables.Messages) UiPrompt().Tell(m, TPromptKind::Error);
  Model.Tables.Messages.clear();
  SetInputsEnabled(false);
  Model.Choices.Calculating = true;
  // The output boxes of the analysis are shown now, so that their tables fill as files finish.
  const TOutputBoxes boxes = OutputBoxesOf(Model);
  GroupBoxOutputFreqDomainAnalysis->setTitle(QString::fromStdString(boxes.FreqCaption));
  GroupBoxOutputTimeDomainAnalysis->setTitle(QString::fromStdString(boxes.TimeCaption));
  ShowOutputBoxes(boxes.FreqShown, boxes.TimeShown);
  if (boxes.ShowFreqDomainTablePage) PageControl1->setCurrentIndex(0);
  RefillTables();
  // A run can be over as soon as it is started. EndRun is then called directly, after the inputs
  // were locked, so that it undoes the same state as after a normal run, and the timer is not
  // started.
  if (start.Ended) {
    EndRun();
    return;
  }
  UpdateStatusBar();
  RunTimer.start();
}

// Only asks for the stop. The inputs stay locked until a later Tick reports the end and PollRun
// calls EndRun.
void TFormTimeSeriesMain::ButtonStopCalcClick() {
  if (driver_) driver_->RequestStop();
}

void TFormTimeSeriesMain::PollRun() {
  // A poll from the event loop of a prompt that Tick shows waits for the next one.
  if (!driver_ || ticking_) return;
  ticking_ = true;
  bool ended = false;
  // The flag must be cleared on an exception too; left set, it would make all later polls return
  // at once and the run would not be ended.
  try {
    ended = driver_->Tick();
  } catch (...) {
    ticking_ = false;
    throw;
  }
  ticking_ = false;
  for (const std::string& m : Model.Tables.Messages) UiPrompt().Tell(m, TPromptKind::Error);
  // Cleared after they have been told, so that the next poll does not repeat them.
  Model.Tables.Messages.clear();
  RefillTables();
  if (ended) {
    EndRun();
    return;
  }
  UpdateStatusBar();
}

void TFormTimeSeriesMain::RefillTables() {
  ResultTables->RefillTables();
  if (FreqChart) FreqChart->SyncSelector();
  if (TimeChart) TimeChart->SyncSelector();
  // The change requests are dropped last, when the tables and both selectors have been brought up
  // to date.
  Model.Tables.SpectraSelectDataFile.ChangeRequested = false;
  Model.Tables.TimedomainSelectDataFile.ChangeRequested = false;
}

void TFormTimeSeriesMain::UpdateStatusBar() {
  if (!driver_) return;
  const auto& runSlots = driver_->Slots();
  // Adds just the bars still needed: with 2 bars and 4 slots, 2 more are made. If there are more
  // bars than slots, the surplus ones are hidden below and not removed.
  if (EachCalcProgressBar.size() < runSlots.size())
    BeginWorkerProgress(static_cast<int>(runSlots.size() - EachCalcProgressBar.size()));
  for (std::size_t i = 0; i < EachCalcProgressBar.size(); ++i) {
    const bool used = i < runSlots.size();
    EachCalcJobLabel[i]->setVisible(used);
    EachCalcProgressBar[i]->setVisible(used);
    if (!used) continue;
    const auto f = static_cast<std::size_t>(runSlots[i].File);
    const std::vector<std::string>& names = Model.Inputs.Files;
    // Positions are in percent and passed on as a fraction, so 45 becomes 0.45. The file number is
    // tested for its sign before the cast value f is used as an index; a slot without a file gets
    // an empty name.
    ShowWorkerProgress(
        i, QString::fromStdString(runSlots[i].JobText),
        ProgressBarPosition(runSlots[i].Progress) / 100.0,
        runSlots[i].File >= 0 && f < names.size() ? QString::fromStdString(names[f]) : QString());
  }
  ShowTotalProgress(ProgressBarPosition(driver_->TotalProgress()) / 100.0);
}

void TFormTimeSeriesMain::EndRun() {
  RunTimer.stop();
  // Moving the driver out leaves driver_ empty, so a poll that is still queued returns at once.
  // The local pointer keeps the driver alive for the questions below about how the run ended and
  // for its status text.
  std::unique_ptr<TTimeSeriesDriver> driver = std::move(driver_);
  EndWorkerProgress();
  Model.Choices.Calculating = false;
  SetInputsEnabled(true);
  const bool stopped = driver->Stopped();
  const bool failed = !driver->FailureMessage().empty();
  if (stopped) {
    // The arrays hold the previous run's results again: the output boxes (with the rows this
    // run added) are hidden, and those results may be reported. The status line tells the run
    // time like after a complete run.
    UpdateMenuStartStopCalc(false);
    UpdateMenuStartStopCalc(true);
  } else if (failed) {
    // After a failure the outputs stay disabled and the boxes hidden; the status text below is
    // still taken from the driver.
    UpdateMenuStartStopCalc(false);
  } else {
    UpdateMenuStartStopCalc(true);
  }
  LabelStatusBar1->setText(QString::fromStdString(driver->StatusText()));
  RefillTables();
  // The driver is destroyed before the signal goes out, so receivers find the window with its
  // inputs unlocked, its tables refilled and no run left.
  driver.reset();
  emit CalculationFinished();
}
