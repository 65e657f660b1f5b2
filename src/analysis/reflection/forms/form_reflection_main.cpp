/*
 * Runs the Reflection Analysis window, from the texts of its edits to the results of every data
 * file. Exit handlers turn each text into values per file in Inputs, and they run again when files
 * are merged and for the focused edit when a run starts. ButtonStartCalcClick checks the inputs,
 * sets the previous results aside in a TRun and hands TRunScheduler the hooks that start, pick,
 * reuse or give up a file. PollRun, called by the timer and by finished workers, drives the
 * scheduler until EndRun keeps the new results or, after a stop, puts the previous ones back.
 */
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
#include <limits>
#include <thread>

#include "analysis/reflection/forms/form_more_options_reflection.h"
#include "analysis/reflection/forms/form_show_details_reflection.h"
#include "analysis/reflection/forms/input_sketch.h"
#include "analysis/reflection/forms/reflection_report_options_dialog.h"
#include "analysis/reflection/reports/reflection_report.h"
#include "analysis/shared/forms/settings_group_store.h"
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
#include "ui/forms/invalid_input.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_frame.h"

namespace {

constexpr const char* kIdleNotice = "Press Start Calculation to analyse the data files";
using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

std::string Text(const QLineEdit* e) { return EditText(e); }
void SetText(QLineEdit* e, const std::string& t) { SetEditText(e, t); }
bool Finish(QLineEdit* e, const TEditCheck& r) { return ShowEditCheck(e, r); }
bool Warn(QLineEdit* e, const std::string& message) { return RefuseEdit(e, message); }

// The distances as the sketch draws them (NaN where an edit holds no single number).
std::vector<double> SketchDistances(const std::vector<QLineEdit*>& Edits) {
  std::vector<double> d;
  for (const QLineEdit* e : Edits) {
    double v = std::numeric_limits<double>::quiet_NaN();
    // A failed parse resets v to NaN, so the result does not depend on what the parser left in it.
    if (!e || !TryEntryToFloat(Text(e), v)) v = std::numeric_limits<double>::quiet_NaN();
    // One value is added per edit even when it is unreadable, so entry k remains the distance to
    // gauge k + 2.
    d.push_back(v);
  }
  return d;
}

const char* const kCrossModeCaption =
    "Cross Mode Separation (Min. 3 Gauges,  Min. 4 Gauges Recommended)";
const char* const kNonLinearCaption =
    "Nonlinear Wave Optimized (Min. 3 Gauges, Min. 5 Gauges Recommended)";

// The fixed input rows, in panel order; the gauge rows follow "Number of Gauges".
enum TRow {
  // These values index kRows and kRowFields, so a row added or moved here has to be added or moved
  // in both tables too.
  RowDataFiles,
  RowHeadlines,
  RowSampleFreq,
  RowWaterDepth,
  RowSeabedSlope,
  RowLengthScale,
  RowSkipStart,
  RowSkipEnd,
  RowPeriod1,
  RowPeriod2,
  RowNoGauges,
  RowCount
};
// The number that ends a row is the one in its ButtonDetails field and in the table of
// ShowDetailsClick: sample frequency has 5, ButtonDetails5 and variable 5.
const TInputRowSpec kRows[RowCount] = {
    kDataFilesRowSpec,
    {"Number of Headlines", "LabelNumberOfHeadLines", "EditNoHeadlines", "",
     "Number of headlines in text file", 1},
    {"Sample Frequency [Hz]", "LabelSampleFreq", "EditSampleFreq", "", "Sample frequency in Hz", 5},
    {"Water Depth at Gauge 1 [m]", "LabelWaterDepth", "EditWaterDepth", "",
     "Input water depth at the position of the Wave Gauge 1", 11},
    {"Seabed slope, tan(alpha)", "LabelSeaBedSlope", "EditSeabedSlope", "0",
     "Input seabed slope, e.g. for 1:50 input 1/50 = 0.02", 16},
    {"Length Scale (Prototype/Model)", "LabelLengthScale", "EditLengthScale", "1",
     "Overall lengthscale (length in prototype divided by length in model). Froude scaling is "
     "used",
     12},
    {"Number of Data Points to Skip at Start", "LabelSkipStart", "EditPointsToSkipStart", "0", "",
     14},
    {"Number of Data Points to Skip at End", "LabelSkipEnd", "EditPointsToSkipEnd", "0", "", 15},
    {"Wave period [s]", "LabelRegularWavePeriod1", "EditRegularWavePeriod1", "0",
     "Wave period in model scale (<=0 for automatic)", 17},
    {"Wave period [s]", "LabelRegularWavePeriod2", "EditRegularWavePeriod2", "0",
     "Wave period in model scale (<=0 for automatic)", 18},
    {"Number of Gauges", "LabelNoGauges", "EditNoGauges", "3",
     "Number of gauges to use (minimum 2)"},
};

// The window's fields of each row: edit, label and Details button.
using W = TFormReflectionMain;
// Pointers to members let BuildInputPanel fill the window's named fields in one loop. A null
// pointer means that the window keeps no field for that part of the row.
struct TRowFields {
  QLineEdit* W::*Edit;
  QLabel* W::*Label;
  QPushButton* W::*Details;
};
// Same order as TRow; a row out of place would tie an edit to another row's label and Details
// button without any error from the compiler.
const TRowFields kRowFields[RowCount] = {
    {&W::EditDataFiles, nullptr, nullptr},
    {&W::EditNoHeadlines, &W::LabelNumberOfHeadLines, &W::ButtonDetails1},
    {&W::EditSampleFreq, &W::LabelSampleFreq, &W::ButtonDetails5},
    {&W::EditWaterDepth, &W::LabelWaterDepth, &W::ButtonDetails11},
    {&W::EditSeabedSlope, &W::LabelSeaBedSlope, &W::ButtonDetails16},
    {&W::EditLengthScale, &W::LabelLengthScale, &W::ButtonDetails12},
    {&W::EditPointsToSkipStart, &W::LabelSkipStart, &W::ButtonDetails14},
    {&W::EditPointsToSkipEnd, &W::LabelSkipEnd, &W::ButtonDetails15},
    {&W::EditRegularWavePeriod1, &W::LabelRegularWavePeriod1, &W::ButtonDetails17},
    {&W::EditRegularWavePeriod2, &W::LabelRegularWavePeriod2, &W::ButtonDetails18},
    {&W::EditNoGauges, &W::LabelNoGauges, nullptr},
};

// The object name of the control a check points at, by TReflectionControl (gauge rows: the
// name without the row's index).
const char* const kControlNames[] = {nullptr,
                                     "EditDataFiles",
                                     "EditNoHeadlines",
                                     "EditNoGauges",
                                     "EditGaugeCoulumnNo",
                                     "EditSampleFreq",
                                     "EditGaugeCalibCoef",
                                     "EditDistGauge1ToGaugeN",
                                     "EditWaterDepth",
                                     "EditLengthScale",
                                     "EditPointsToSkipStart",
                                     "EditPointsToSkipEnd",
                                     "EditRegularWavePeriod1",
                                     "CheckBoxCrossModeSeparation",
                                     "CheckBoxNonLinearOptimized",
                                     "EditSeabedSlope"};

}  // namespace

// The state of one run, alive from the start of the workers to the end of the run.
struct TFormReflectionMain::TRun {
  std::int32_t WaveType = 0;  // captured at the start: later changes of the combo do not count
  // The records and results of the run before, moved out of the window at the start. They serve
  // ReuseFile while the run lasts and go back to the window if it is stopped. Entry i of the
  // inputs belongs to entry i of the results, so they have to move together.
  TReflectionAnalysisResultsInputArray PreviousInput;
  TReflectionAnalysisIrregularResultsOutputArray PreviousIrregular;
  TReflectionAnalysisRegularResultsOutputArray PreviousRegular;
  TReflectionAnalysisBichromaticResultsOutputArray PreviousBichromatic;
  // For each file the index of the equal record in PreviousInput, as found by
  // FindUnchangedInputRecord.
  std::vector<std::int32_t> MatchIndex;
  // One entry per data file, indexed like Inputs. It is null before the file starts and again once
  // its worker has moved to Idle or Released.
  std::vector<TWorkerPtr<TWorker>> Threads;
  std::vector<TWorkerPtr<TWorker>> Released;  // given up, joined once ended
  std::vector<TWorkerPtr<TWorker>> Idle;      // picked, kept for their slot's next file
  // Declared after the worker lists, so it is destroyed before them.
  std::unique_ptr<TRunScheduler> Scheduler;
  std::chrono::steady_clock::time_point StartTime;
  std::chrono::steady_clock::time_point StopTime;
  // Set once a stop has been carried out; from then on PollRun leaves the scheduler alone and only
  // waits for Released to become empty.
  bool Stopping = false;
};

// The order of building matters: ComboBoxWaveTypeChange and EditNoGaugesExit below already use the
// sketch, the output boxes and the menu actions, so the panels and the menu have to exist first.
TFormReflectionMain::TFormReflectionMain(QWidget* parent) : TAnalysisWindow(parent) {
  setObjectName("FormReflectionMain");
  setWindowTitle("Reflection Analysis");
  BuildInputPanel();

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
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
  for (TSortListView* table : {ListViewFreqDomain, ListViewTimeDomain})
    table->setToolTip("Click right mouse button for more options.");
  BuildOutputPanels();
  auto* right = new QVBoxLayout(Panel1);
  right->addWidget(ChartInput);
  right->addWidget(GroupBoxOutputFreqDomainAnalysis, 1);
  right->addWidget(GroupBoxOutputTimeDomainAnalysis, 1);
  right->addStretch(0);
  GroupBoxOutputFreqDomainAnalysis->hide();
  GroupBoxOutputTimeDomainAnalysis->hide();

  BuildWindowLayout(Panel1);
  BuildCalculationMenu();

  SetUpRunPoll([this] { PollRun(); });

  // FormCreate.
  ComboBoxWaveTypeChange();
  // Creates the first gauge rows from the preset number 3. Until this call the gauge lists are
  // empty, which ComboBoxWaveTypeChange takes into account.
  EditNoGaugesExit();
  Inputs.ProjectInfoTitle = {""};
  Inputs.ProjectInfoDrawnBy = {""};
  Inputs.ProjectInfoDate = {TodayText()};
  Inputs.ProjectInfoRemarks = {""};
  // The defaults go in first, so the options are filled even when no settings store can be opened.
  DefaultMoreOptions(Options);
  if (std::unique_ptr<TSettingsGroupStore> store = OpenSettingsGroup(kReflectionSettingsGroup)) {
    ReadReflectionOptions(*store, Options);
    store->Sync();
  }
  UpdateMenuStartStopCalc(false);
  FitInputBox();
  resize(OpeningSize());
}

TFormReflectionMain::~TFormReflectionMain() {
  // Has to come first: the edits are destroyed later by the base classes, and a focused one could
  // otherwise run an exit handler on a window that is partly gone.
  DetachEditExits(this);
  FreeReport();
  // A window destroyed with a run alive gives its workers up and joins them.
  RunTimer.stop();
  // Ends the run here, while the members that its hooks and workers refer to still exist. The
  // timer has been stopped before, so no poll meets a run that is being taken down.
  run_.reset();
}

void TFormReflectionMain::BuildInputPanel() {
  BuildInputBox();
  // Both callbacks are in place before the first AddInputRow call below, so the rows are built
  // with them already set.
  EditChanged = [this] { EditChange(); };
  DetailsClicked = [this](QPushButton* b) { ShowDetailsClick(b); };
  ComboBoxWaveType = new QComboBox(ScrollPanel);
  ComboBoxWaveType->setObjectName("ComboBoxWaveType");
  ComboBoxWaveType->addItems({"Irregular Waves", "Regular Waves", "Bichromatic Waves"});
  ComboBoxWaveType->setToolTip(
      "Select if waves to analyse are regular (constant form), bichromatic or irregular");
  InputRows->addRow("Wave Type", ComboBoxWaveType);
  TInputRow rows[RowCount];
  for (int r = 0; r < RowCount; ++r) {
    rows[r] = AddInputRow(kRows[r]);
    // Stores the new widgets in the named fields by way of the member pointers; the rest of the
    // window uses those fields only after this loop.
    this->*kRowFields[r].Edit = rows[r].Edit;
    if (kRowFields[r].Label) this->*kRowFields[r].Label = rows[r].Label;
    if (kRowFields[r].Details) this->*kRowFields[r].Details = rows[r].Details;
  }
  rows[RowDataFiles].Label->setToolTip("Input directory and name of text file");
  ButtonBrowseFiles = AddRowButton(rows[RowDataFiles], "ButtonBrowseFiles", "Browse",
                                   "Browse for Files (allows multiple file selection)");
  ButtonShowFile = AddRowButton(rows[RowHeadlines], "ButtonShowFile", "Show file");
  rows[RowHeadlines].Buttons->insertWidget(1, ButtonShowFile);
  // The gauge rows are inserted after "Number of Gauges" (ArrangeGaugeRows); the check boxes
  // and the run buttons follow them.
  CheckBoxCrossModeSeparation = new QCheckBox(kCrossModeCaption, ScrollPanel);
  CheckBoxCrossModeSeparation->setObjectName("CheckBoxCrossModeSeparation");
  CheckBoxNonLinearOptimized = new QCheckBox(kNonLinearCaption, ScrollPanel);
  CheckBoxNonLinearOptimized->setObjectName("CheckBoxNonLinearOptimized");
  InputRows->addRow(CheckBoxCrossModeSeparation);
  InputRows->addRow(CheckBoxNonLinearOptimized);
  AddRunButtons();
  ButtonStartCalc->setToolTip("Click to start calculation");
  ButtonStopCalc->setToolTip("click to stop calculation");

  // Focus entering the depth edit is seen in eventFilter, which draws the depth arrow in the
  // sketch.
  EditWaterDepth->installEventFilter(this);
  // The edits that exist for the whole life of the window. They are made read-only together during
  // a run and are checked again after files were added; the gauge edits come and go with the
  // number of gauges and are kept in their own lists.
  tag100_ = {EditDataFiles,   EditNoHeadlines,        EditSampleFreq,        EditWaterDepth,
             EditLengthScale, EditPointsToSkipStart,  EditPointsToSkipEnd,   EditNoGauges,
             EditSeabedSlope, EditRegularWavePeriod1, EditRegularWavePeriod2};
  // Maps each fixed edit to its handler, so that RunExitHandler can run the same check on demand
  // that leaving the edit runs. A handler returns false when it refuses the text.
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
    // The handler is copied into the connection, which then does not depend on the map or on the
    // loop variable.
    auto h = handler;
    connect(e, &QLineEdit::editingFinished, this, [h] { h(); });
  }
  connect(ComboBoxWaveType, &QComboBox::currentIndexChanged, this,
          &TFormReflectionMain::ComboBoxWaveTypeChange);
  connect(ButtonBrowseFiles, &QPushButton::clicked, this,
          &TFormReflectionMain::ButtonBrowseFilesClick);
  connect(ButtonShowFile, &QPushButton::clicked, this, &TFormReflectionMain::ButtonShowFileClick);
  // clicked and not toggled: the two check boxes clear each other from code, and clicked does not
  // fire for that, so neither handler sets off the other.
  connect(CheckBoxCrossModeSeparation, &QCheckBox::clicked, this,
          &TFormReflectionMain::CheckBoxCrossModeSeparationClick);
  connect(CheckBoxNonLinearOptimized, &QCheckBox::clicked, this,
          &TFormReflectionMain::CheckBoxNonLinearOptimizedClick);
  AttachRecentFiles(EditDataFiles, [this] { PopupMenuRecentFilesPopup(); });
}

// ---------------------------------------------------------------------------------------------
// Inputs

void TFormReflectionMain::EditChange() { UpdateMenuStartStopCalc(false); }

// Runs the check of any input edit and tells whether its value was accepted. Fixed edits are found
// in the map, gauge edits by searching the three lists for their present index. An edit that is in
// none of them has nothing to check and counts as accepted.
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
  // The text has just been given to every file, so the first file stands for all of them.
  if (!Text(EditNoHeadlines).empty() && Inputs.NoDataFiles > 0 && Inputs.HeadLineNo[0] < 0)
    return Warn(EditNoHeadlines, "Number of headlines must be greater than or equel to zero!");
  return true;
}

bool TFormReflectionMain::EditSampleFreqExit() {
  if (!Finish(EditSampleFreq,
              ApplyFloatTextToFiles(Text(EditSampleFreq), Inputs.NoDataFiles, Inputs.SampleFreq)))
    return false;
  const std::string t = Text(EditSampleFreq);
  // An empty edit and the text that refers to the details are not tested, since there is then no
  // single value for all files. Writing the test as not greater than zero also refuses NaN, for
  // which every comparison is false.
  if (!t.empty() && t != kSeeDetails && Inputs.NoDataFiles > 0 && !(Inputs.SampleFreq[0] > 0.0))
    return Warn(EditSampleFreq, "Sample frequency must be greater than zero!");
  return true;
}

bool TFormReflectionMain::EditWaterDepthExit() {
  // The arrow drawn when the edit got the focus goes even if the text is refused below.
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
  // No range is tested here: a flat bed is 0, and the sign is left open.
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

// Shared by both skip edits; points is the array in Inputs that belongs to e. What is allowed
// depends on the wave type chosen at this moment, so a value accepted for irregular waves can be
// refused later for another type.
bool TFormReflectionMain::PointsToSkipExit(QLineEdit* e, TDynamicVectorInteger& points) {
  if (!Finish(e, ApplyIntegerTextToFiles(Text(e), Inputs.NoDataFiles, points))) return false;
  // With an empty text or no files there is no value to judge, and the edit may be left.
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
  // Zero and negative periods are not refused, because they ask for the automatic period.
  return Finish(
      EditRegularWavePeriod1,
      ApplyFloatTextToFiles(Text(EditRegularWavePeriod1), Inputs.NoDataFiles, Inputs.WavePeriod1));
}

bool TFormReflectionMain::EditRegularWavePeriod2Exit() {
  return Finish(
      EditRegularWavePeriod2,
      ApplyFloatTextToFiles(Text(EditRegularWavePeriod2), Inputs.NoDataFiles, Inputs.WavePeriod2));
}

// g counts gauges from 0 and is the column of GaugeChannelNo, whose rows are the files; "Gauge 1"
// on screen is g = 0.
bool TFormReflectionMain::EditGaugeCoulumnNoExit(int g) {
  QLineEdit* e = ArrayEditGaugeCoulumnNo.at(static_cast<std::size_t>(g));
  if (!Finish(e,
              ApplyIntegerTextToFilesColumn(Text(e), Inputs.NoDataFiles, Inputs.GaugeChannelNo, g)))
    return false;
  if (!Text(e).empty() && Inputs.NoDataFiles > 0 && Text(e) != kSeeDetails &&
      Inputs.GaugeChannelNo[0][static_cast<std::size_t>(g)] < 1)
    return Warn(e, "Column number must be greater than zero!");
  // Looks for a file in which this gauge would read the time column. It is only a notice: the
  // value stands, the edit is accepted, and the first such file ends the search.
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
  // Another channel can mean another calibration and another position, so both are fetched again
  // from the files' channel tables.
  UpdateGaugeInputsFromChannelTables();
  return true;
}

bool TFormReflectionMain::EditGaugeCalibCoefExit(int g) {
  QLineEdit* e = ArrayEditGaugeCalibCoef.at(static_cast<std::size_t>(g));
  // The text is a function of X and not a number, so it has its own apply function and no range
  // test.
  return Finish(e, ApplyCalibrationTextToFilesColumn(Text(e), Inputs.NoDataFiles,
                                                     Inputs.GaugeCalibFunction, g));
}

// k = 0 is the distance from gauge 1 to gauge 2, so there is one distance fewer than there are
// gauges.
bool TFormReflectionMain::EditDistGauge1ToGaugeNExit(int k) {
  ChartInput->ClearArrows();
  QLineEdit* e = ArrayEditDistGauge1ToGaugeN.at(static_cast<std::size_t>(k));
  if (!Finish(e,
              ApplyFloatTextToFilesColumn(Text(e), Inputs.NoDataFiles, Inputs.DistanceGauges1N, k)))
    return false;
  // Only distances greater than zero pass, so every other gauge lies on the same side of gauge 1
  // and none coincides with it.
  if (!Text(e).empty() && Text(e) != kSeeDetails && Inputs.NoDataFiles > 0 &&
      !(Inputs.DistanceGauges1N[0][static_cast<std::size_t>(k)] > 0.0))
    return Warn(e, "Distance must be greater than zero!");
  return true;
}

void TFormReflectionMain::EditDistGauge1ToGaugeNEnter(int k) {
  ChartInput->ClearArrows();
  // The sketch numbers the gauges from 1, so distance k = 0 points at gauge 2.
  ChartInput->DrawDistanceArrow(k + 2);
}

void TFormReflectionMain::EditWaterDepthEnter() {
  ChartInput->ClearArrows();
  ChartInput->DrawDepthArrow();
}

void TFormReflectionMain::CheckBoxCrossModeSeparationClick() {
  EditChange();
  // The two separations exclude each other, so ticking one clears the other; unticking leaves the
  // other as it is.
  if (CheckBoxCrossModeSeparation->isChecked()) CheckBoxNonLinearOptimized->setChecked(false);
}

void TFormReflectionMain::CheckBoxNonLinearOptimizedClick() {
  EditChange();
  if (CheckBoxNonLinearOptimized->isChecked()) CheckBoxCrossModeSeparation->setChecked(false);
}

// Brings the gauge rows, the arrays of Inputs, the sketch and the tab order in line with the
// number of gauges. Surplus rows are deleted, rows that stay keep their texts, and new ones are
// created by makeRow. It is also called from code, by the constructor and by the change of wave
// type, and may be run again with the same number.
bool TFormReflectionMain::EditNoGaugesExit() {
  // Irregular waves can be separated from two gauges; the other two wave types need at least three
  // here.
  const int minimum = ComboBoxWaveType->currentIndex() == 0 ? 2 : 3;
  const TEditCheck check =
      CheckIntegerEditText(Text(EditNoGauges), false, true, true, true, true, minimum, 100);
  bool accepted = Finish(EditNoGauges, check);
  // A refused or empty text leaves NoGauges unchanged. The rest of the method still runs with the
  // old number, so rows and arrays agree with NoGauges in either case.
  if (accepted && !Text(EditNoGauges).empty()) Inputs.NoGauges = StrToInt(Text(EditNoGauges));
  const int n = Inputs.NoGauges;
  ChartInput->DrawInputSketchGauges(n);
  const int old = static_cast<int>(ArrayEditGaugeCoulumnNo.size());
  // A row's label and field (its edit with the Details button) leave the form together.
  auto removeRow = [this](QLineEdit* e) {
    // The form's row holds a container with the edit and its button, hence the parent.
    // QFormLayout::removeRow deletes the widgets, so the pointers in the lists are dead until the
    // resizing below drops them.
    if (e) InputRows->removeRow(e->parentWidget());
  };
  // Goes from the last gauge down. Gauge index i has its distance at i - 1, and the first gauge
  // has none: from five gauges to three, i = 4 and 3 remove channels and calibrations 4 and 3 and
  // distances 3 and 2.
  for (int i = old - 1; i >= n; --i) {
    const std::size_t u = static_cast<std::size_t>(i);
    removeRow(ArrayEditGaugeCoulumnNo[u]);
    removeRow(ArrayEditGaugeCalibCoef[u]);
    if (i > 0) removeRow(ArrayEditDistGauge1ToGaugeN[u - 1]);
  }
  const std::size_t un = static_cast<std::size_t>(n);
  // Entries added by growing are null, which is how makeRow knows that the row still has to be
  // created.
  for (auto* v : {&ArrayLabelGaugeCoulumnNo, &ArrayLabelGaugeCalibCoef}) v->resize(un, nullptr);
  for (auto* v : {&ArrayEditGaugeCoulumnNo, &ArrayEditGaugeCalibCoef}) v->resize(un, nullptr);
  for (auto* v : {&ArrayButtonDetailsGaugeCoulumnNo, &ArrayButtonDetailsGaugeCalibCoef})
    v->resize(un, nullptr);
  ArrayLabelDistGauge1ToGaugeN.resize(un - 1, nullptr);
  ArrayEditDistGauge1ToGaugeN.resize(un - 1, nullptr);
  ArrayButtonDetailsDistGauge1ToGaugeN.resize(un - 1, nullptr);
  // The arrays per file need their new columns before the loops below, where an exit handler
  // already writes into column i.
  ResizeGaugeArrays(Inputs, n);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Takes the list entries by reference, so a new row's widgets are stored straight into the
  // lists. An existing row only gets its caption, name and tag again. The names are not
  // decoration: FocusControl looks gauge edits up by them, and ShowDetailsClick tells the kind of
  // value by the button's name and the gauge by its tag.
  auto makeRow = [this](QLabel*& l, QLineEdit*& e, QPushButton*& b, const QString& caption,
                        const QString& editName, const QString& buttonName, int tag) {
    if (!l) {
      // Keeps the characters alive while AddInputRow reads them, since the row specification holds
      // only a pointer.
      const std::string name = editName.toStdString();
      TInputRow row = AddInputRow({"", "", name.c_str()});
      l = row.Label;
      e = row.Edit;
      b = AddRowButton(row, "", "Details");
      // The capture copies the pointer itself although b refers to a list entry, so a later resize
      // of the list does not disturb the connection. The same goes for e below.
      connect(b, &QPushButton::clicked, this, [this, b] { ShowDetailsClick(b); });
      // No index is captured; RunExitHandler looks the edit up in the lists whenever it is left.
      connect(e, &QLineEdit::editingFinished, this, [this, e] { RunExitHandler(e); });
    }
    l->setText(caption);
    e->setObjectName(editName);
    e->setProperty("Tag", tag);
    b->setObjectName(buttonName);
    b->setProperty("Tag", tag);
    // With a single file there is nothing to set per file, so the button stays hidden.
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
    // An empty calibration becomes 1.0*X, the signal unchanged. setText alone does not fire
    // editingFinished, so the handler is called to put the text into the files' arrays.
    if (ArrayEditGaugeCalibCoef[u]->text().isEmpty()) {
      ArrayEditGaugeCalibCoef[u]->setText("1.0*X");
      EditGaugeCalibCoefExit(i);
    }
  }
  for (int k = 0; k + 1 < n; ++k) {
    const std::size_t u = static_cast<std::size_t>(k);
    // Has to be read before makeRow, which fills the entry. The event filter and the connection
    // below are then made once per edit; repeating the connection would redraw the sketch several
    // times for each keystroke.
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
    if (fresh) {
      ArrayEditDistGauge1ToGaugeN[u]->installEventFilter(this);
      connect(ArrayEditDistGauge1ToGaugeN[u], &QLineEdit::textChanged, this, [this] {
        ChartInput->SetGaugeDistances(SketchDistances(ArrayEditDistGauge1ToGaugeN));
      });
    }
  }
  ChartInput->SetGaugeDistances(SketchDistances(ArrayEditDistGauge1ToGaugeN));
  // Tab order: channels, calibrations, distances, then the check boxes and buttons.
  QWidget* prev = EditNoGauges;
  // Each call links one widget behind the one before it, so the order of the calls is the tab
  // order.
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
  // New rows have been appended at the end of the form, below the check boxes and run buttons, and
  // are moved up to their place here.
  ArrangeGaugeRows();
  UpdateGaugeChannelHints();
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return accepted;
}

// Takes every gauge row out of the form and puts all of them back in one run below the number of
// gauges. It keeps the widgets and their texts, so it can be called whenever rows were added,
// shown or hidden.
void TFormReflectionMain::ArrangeGaugeRows() {
  // The gauge rows stand after "Number of Gauges": channels, calibrations, distances.
  std::vector<std::pair<QLabel*, QWidget*>> rows;
  auto collect = [&rows](const std::vector<QLabel*>& labels, const std::vector<QLineEdit*>& edits) {
    for (std::size_t g = 0; g < labels.size() && g < edits.size(); ++g)
      if (labels[g] && edits[g]) rows.emplace_back(labels[g], edits[g]->parentWidget());
  };
  collect(ArrayLabelGaugeCoulumnNo, ArrayEditGaugeCoulumnNo);
  collect(ArrayLabelGaugeCalibCoef, ArrayEditGaugeCalibCoef);
  collect(ArrayLabelDistGauge1ToGaugeN, ArrayEditDistGauge1ToGaugeN);
  int at = 0;
  QFormLayout::ItemRole role;
  // The rows taken out below stand after this one, so its index remains right while they are
  // removed.
  InputRows->getWidgetPosition(EditNoGauges->parentWidget(), &at, &role);
  for (auto& [label, field] : rows) {
    int row = -1;
    InputRows->getWidgetPosition(field, &row, &role);
    // A row that is not in the layout has nothing to be taken out and is simply inserted below.
    if (row < 0) continue;
    // The layout items are the caller's; the widgets stay and are inserted again below.
    const QFormLayout::TakeRowResult taken = InputRows->takeRow(row);
    delete taken.labelItem;
    delete taken.fieldItem;
  }
  // at is raised before each insertion: with the number of gauges in row 11 the first gauge row
  // becomes row 12, the next one 13.
  for (auto& [label, field] : rows) InputRows->insertRow(++at, label, field);
  for (auto& [label, field] : rows) {
    label->show();
    field->show();
  }
}

void TFormReflectionMain::UpdateGaugeChannelHints() {
  for (std::size_t g = 0; g < ArrayEditGaugeCoulumnNo.size(); ++g) {
    SetAvailableChannelsHint(Inputs.FilesTestParameters,
                             "Channel number for gauge " + IntToStr(g + 1) + ".",
                             ArrayEditGaugeCoulumnNo[g]);
  }
}

// Fills calibrations and distances from the channel tables in the files' headers, for gauges whose
// channel is given. Values change only where a table has something to offer; what was typed stays
// for the other files.
void TFormReflectionMain::UpdateGaugeInputsFromChannelTables() {
  // A disabled start button means that a run is on, and the inputs must then stay as they are.
  if (!ButtonStartCalc->isEnabled() || Inputs.FilesTestParameters.empty()) return;
  const std::size_t n = static_cast<std::size_t>(Inputs.NoDataFiles);
  const std::size_t gauges = ArrayEditGaugeCoulumnNo.size();
  // Finds the record by channel number, not by position. The search is bounded by the stated
  // number of channels and by the real size of the list, as a header could state more than it
  // holds. Null means that the file has no such channel.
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
    // One common text is shown only if all files agree; otherwise the edit refers to the details.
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
      // A gauge without a record counts as x = 0. With gauge 1 at 2.0 and the other at 3.5 the
      // distance is 1.5; a result of zero or less says nothing useful and leaves the present
      // distance.
      const double d = (c2 ? c2->XCoord : 0.0) - (c1 ? c1->XCoord : 0.0);
      if (d > 0.0) Inputs.DistanceGauges1N[i][k] = d;
    }
    bool same = true;
    for (std::size_t i = 1; i < n; ++i)
      same = same && Inputs.DistanceGauges1N[i][k] == Inputs.DistanceGauges1N[0][k];
    // Without files there is no first row to read.
    if (n == 0) continue;
    // Three outcomes: different distances refer to the details, a common positive one is shown,
    // and a common one that is not positive leaves the text alone.
    if (!same)
      SetText(ArrayEditDistGauge1ToGaugeN[k], kSeeDetails);
    else if (Inputs.DistanceGauges1N[0][k] > 0.0)
      SetText(ArrayEditDistGauge1ToGaugeN[k], FloatToStrGeneral(Inputs.DistanceGauges1N[0][k]));
  }
}

// Adapts the window to the wave type. Old results are dropped first, then the number of gauges,
// the check box, the tips and the period rows follow the new type.
void TFormReflectionMain::ComboBoxWaveTypeChange() {
  const int t = ComboBoxWaveType->currentIndex();
  EditChange();
  // Regular waves start from at least four gauges here. setText does not fire editingFinished, so
  // the handler is called to create the rows. The test for an empty list skips this during
  // construction, before the first gauge rows exist.
  if (t == 1 && Inputs.NoGauges < 4 && !ArrayEditGaugeCoulumnNo.empty()) {
    EditNoGauges->setText("4");
    EditNoGaugesExit();
  }
  if (t == 1) CheckBoxCrossModeSeparation->setChecked(false);
  // Cross modes can be chosen for irregular waves only, and not while a run is using the inputs.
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
  // The first period belongs to regular and bichromatic waves, the second to bichromatic waves
  // alone.
  SetInputRowVisible(
      {LabelRegularWavePeriod1, EditRegularWavePeriod1, EditRegularWavePeriod1->parentWidget()},
      t == 1 || t == 2);
  SetInputRowVisible(
      {LabelRegularWavePeriod2, EditRegularWavePeriod2, EditRegularWavePeriod2->parentWidget()},
      t == 2);
  // Has to follow the two calls above, because the Details buttons of the periods depend on
  // whether their rows are hidden.
  ShowDetailsButtons();
  ArrangeGaugeRows();
}

void TFormReflectionMain::ShowDetailsButtons() {
  const bool many = Inputs.NoDataFiles > 1;
  // Searching by caption also reaches the buttons of gauge rows, which have no fixed fields.
  for (QPushButton* b : ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setVisible(many);
  // Corrects what the loop has just done for the two period rows. isHidden tells whether the label
  // itself was hidden, whereas isVisible would also be false for as long as the window is not
  // shown.
  ButtonDetails17->setVisible(many && !LabelRegularWavePeriod1->isHidden());
  ButtonDetails18->setVisible(many && !LabelRegularWavePeriod2->isHidden());
  // The report options' per-file texts have their Details buttons on the same rule.
  if (FormQROptions)
    for (QPushButton* b : FormQROptions->findChildren<QPushButton*>())
      if (b->property("Tag").toInt() == 111) b->setVisible(many);
}

// ---------------------------------------------------------------------------------------------
// Files

void TFormReflectionMain::ButtonBrowseFilesClick() {
  UpdateMenuStartStopCalc(false);
  RunAddFileDialog(this, Inputs.FilesTestParameters, ExecDialog,
                   [this](TFormAddFile* d) { ButtonAddFilesOKClick(d); });
}

// Merges the dialog's files into Inputs and then brings the edits in line. The order matters:
// channels come first, because calibrations and distances are looked up by channel, and the
// remaining handlers run last on the finished texts.
void TFormReflectionMain::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  const TMergeResult merged = MergeAddedFiles(Inputs, Dialog->FileList, TodayText());
  const std::int32_t n = Inputs.NoDataFiles;
  // The edit shows nothing, the path of the only file, or a count such as "3 files selected".
  // EditDataFilesExit recognises the last form by the word " selected" and does not take it for a
  // path.
  if (n == 0)
    SetText(EditDataFiles, "");
  else if (n == 1)
    SetText(EditDataFiles, Inputs.FileNames[0]);
  else
    SetText(EditDataFiles, IntToStr(n) + " files selected");
  if (n > 0) {
    // Reports cover the whole new list, up to its last file.
    ProjectReportRangeEnd = n;
    const TMergedEditTexts t = MergedEditTexts(Inputs, merged);
    for (std::size_t g = 0; g < ArrayEditGaugeCoulumnNo.size() && g < t.Channel.size(); ++g) {
      // Where the keep flag is set, the text in the edit stays.
      if (!t.ChannelKeep[g]) SetText(ArrayEditGaugeCoulumnNo[g], t.Channel[g]);
      // A channel that is refused is cleared, and the handler runs again so that the files' arrays
      // get the empty entry too and do not keep the refused number.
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
      // Runs even if the text was kept, because newly added files still need the value.
      EditGaugeCalibCoefExit(static_cast<int>(g));
    }
    for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size() && k < t.Distance.size(); ++k) {
      if (!t.DistanceKeep[k]) SetText(ArrayEditDistGauge1ToGaugeN[k], t.Distance[k]);
      EditDistGauge1ToGaugeNExit(static_cast<int>(k));
    }
    // Passes the other fixed edits through their checks, which also writes their texts to the
    // files. The file edit is left out because its handler is the one that loads files.
    for (QLineEdit* e : tag100_)
      if (e != EditDataFiles && e->isEnabled()) RunExitHandler(e);
  }
  // Closed only now, since its file list was read above.
  Dialog->accept();
  UpdateGaugeChannelHints();
  ShowDetailsButtons();
}

bool TFormReflectionMain::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) return Warn(EditDataFiles, "The file must exist");
  // Leaving the edit without a change must not load the same file again, as that would replace
  // inputs that were typed since.
  if (Inputs.FileNames.size() == 1 && Inputs.FileNames[0] == text) return true;
  TakeQueuedDataFiles({text});
  return true;
}

void TFormReflectionMain::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TakeFilesAsNewList(this, Files, [this](TFormAddFile* d) {
    // Every file counts as new: its inputs come from its header.
    Inputs.FileNames.clear();
    ButtonAddFilesOKClick(d);
  });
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
  // With several files the first one is shown; without any, the text is tried as typed.
  ShowDataFileOnDesktop(Inputs.FileNames.empty() ? Text(EditDataFiles) : Inputs.FileNames[0]);
}

// Opens the table of one input's values per file. Which input is meant has to be worked out from
// the button: fixed rows are recognised by pointer, gauge rows by the beginning of the button's
// name and the index in its tag.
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
  // Zero stands for a button that belongs to no input; nothing is opened then.
  DetailsVar = 0;
  // A fixed input has one value per file and no gauge column, so the tag is set to 0.
  for (const TFixed& f : fixed)
    if (f.B == Button) DetailsVar = f.Var, label = f.L, edit = f.E, DetailsTag = 0;
  const std::size_t tag = static_cast<std::size_t>(std::max(DetailsTag, 0));
  // The names and tags come from makeRow in EditNoGaugesExit. The lists are read with at, so an
  // index that no longer fits throws instead of reading past the end.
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
  // The dialog works on Inputs itself. The first callback writes the resulting text into the row's
  // edit, the second one drops results that no longer match.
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
      []() -> std::unique_ptr<TOptionsStore> {
        return OpenSettingsGroup(kReflectionSettingsGroup);
      });
  ShowOptionsDialog(dialog);
}

// Switches between results present, EndCalc true, and results absent or outdated, EndCalc false.
// Every change of an input ends up here with false: the output is hidden, the report freed and the
// report commands disabled, so nothing can be printed that does not belong to the inputs on
// screen.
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
  // The sketch moves only while no results are shown; a starting run switches it off separately.
  ChartInput->SetAnimated(!EndCalc);
}

// Only watches the focus to draw the matching arrow. The event goes on to the base class, so the
// edit still receives it.
bool TFormReflectionMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == EditWaterDepth) EditWaterDepthEnter();
    for (std::size_t k = 0; k < ArrayEditDistGauge1ToGaugeN.size(); ++k)
      if (watched == ArrayEditDistGauge1ToGaugeN[k])
        EditDistGauge1ToGaugeNEnter(static_cast<int>(k));
  }
  return TAnalysisWindow::eventFilter(watched, event);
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
  // isHidden reflects the wave type's choice of rows, so the checks can tell a period that is not
  // asked for from one left empty.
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
  // The enumeration value is the index into kControlNames, so both have to keep the same order.
  QString name = kControlNames[static_cast<int>(Control)];
  // Gauge edits have their index at the end of the name: GaugeChannel with index 2 gives
  // "EditGaugeCoulumnNo2", the row of gauge 3.
  if (Control == C::GaugeChannel || Control == C::GaugeCalib || Control == C::GaugeDistance)
    name += QString::number(std::max(Index, 0));
  if (QWidget* w = ControlNamed(name.toUtf8().constData())) w->setFocus();
}

void TFormReflectionMain::SetInputsEnabled(bool Enabled) {
  // Every input stays as it is until the run ends: the run took its own copies.
  for (QLineEdit* e : tag100_) e->setReadOnly(!Enabled);
  for (auto* v : {&ArrayEditGaugeCoulumnNo, &ArrayEditGaugeCalibCoef, &ArrayEditDistGauge1ToGaugeN})
    for (QLineEdit* e : *v) e->setReadOnly(!Enabled);
  ComboBoxWaveType->setEnabled(Enabled);
  // Switching the inputs on again must not enable cross modes for wave types that do not offer
  // them.
  CheckBoxCrossModeSeparation->setEnabled(Enabled && ComboBoxWaveType->currentIndex() == 0);
  CheckBoxNonLinearOptimized->setEnabled(Enabled);
  ButtonBrowseFiles->setEnabled(Enabled);
  ButtonAdvancedOptions->setEnabled(Enabled);
  MainMenuAdvancedOptions->setEnabled(Enabled);
  for (QPushButton* b : ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setEnabled(Enabled);
}

// Starts a run in three stages: check everything and return without side effects on the results if
// something is refused, set the previous results aside and prepare the records, then hand the
// files to the scheduler. Up to the creation of run_ each failure simply returns.
void TFormReflectionMain::ButtonStartCalcClick() {
  // The menu action and its shortcut lead here as well as the button, so a second start is stopped
  // here.
  if (Running() || !ButtonStartCalc->isEnabled()) return;
  ErrorStrList.clear();
  LabelStatusBar1->setText(kIdleNotice);
  bool anyAscii = false;
  for (const TDataFileTestParameters& h : Inputs.FilesTestParameters)
    anyAscii = anyAscii || h.FormatDataFile == "ASCII";
  // Leaving the edit that had the focus runs its exit handler, which may refuse the value.
  if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
    // A start by the F5 shortcut does not move the focus, so the edit's handler has not run yet.
    // Only edits inside this window are considered.
    if (isAncestorOf(focused) && !RunExitHandler(focused)) return;
  }
  ButtonStartCalc->setFocus();
  StopCalc = false;
  GroupBoxOutputFreqDomainAnalysis->hide();
  GroupBoxOutputTimeDomainAnalysis->hide();
  // The focus is set before the message is made, because the text names the input that has the
  // focus.
  auto fail = [this](const TInputCheck& c) {
    FocusControl(c.Control, c.Index);
    UiPrompt().Tell(NameInvalidInput(c.Message, focusWidget()), TPromptKind::Information);
  };
  TReflectionEditTexts texts = EditTexts();
  if (texts.DataFiles.empty()) return fail({kInputsNotValid, TReflectionControl::EditDataFiles, 0});
  for (std::size_t i = 0; i < Inputs.FileNames.size(); ++i) {
    // A loop and not a single test: the directory chosen by the user is checked again until the
    // file is found or the user gives up, which also gives up the start.
    while (!FileOrZipMemberExists(Inputs.FileNames[i])) {
      EditDataFiles->setFocus();
      const TPromptAnswer answer =
          UiPrompt().Ask("The file: " + Inputs.FileNames[i] + " no longer exists" + kTwoReturns +
                             "Specify new directory for file?",
                         TPromptKind::Error, TPromptButtons::YesNo);
      if (answer != TPromptAnswer::Yes) return;
      TDynamicVectorString moved;
      if (!ChooseNewDirectoryForFile(this, ExecDialog, Inputs.FileNames, i, moved)) return;
      // The choice can change more than file i, so all names are copied to the header records as
      // well.
      Inputs.FileNames = moved;
      for (std::size_t k = 0; k < Inputs.FileNames.size(); ++k)
        Inputs.FilesTestParameters[k].FileName = Inputs.FileNames[k];
      if (Inputs.NoDataFiles == 1) SetText(EditDataFiles, Inputs.FileNames[0]);
    }
  }
  // Read again because the loop above may have changed the file edit.
  texts = EditTexts();
  // Three checks that build on each other: no required text is empty, then the texts are converted
  // into Inputs, then the values are judged together for this wave type. Each needs the one before
  // to have passed.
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
  // F5 passes from Start to Stop. It is cleared here before the other action gets it, since Qt
  // treats a shortcut held by two actions as ambiguous and triggers neither.
  MainMenuStartCalculation->setShortcut(QKeySequence());
  MainMenuStartCalculation->setEnabled(false);
  MainMenuStopCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStopCalculation->setEnabled(true);
  // The disabled button is also the sign of a running calculation that ShowDetailsClick and
  // UpdateGaugeInputsFromChannelTables look at.
  ButtonStartCalc->setEnabled(false);
  ButtonStopCalc->setEnabled(true);
  GroupBoxOutputFreqDomainAnalysis->setVisible(Options.DoFreqDomainAnalysisDefault);
  GroupBoxOutputTimeDomainAnalysis->setVisible(Options.DoTimeDomainAnalysisDefault);
  // UpdateMenuStartStopCalc(false) above has set the sketch moving, so it is stopped again for the
  // run.
  ChartInput->SetAnimated(false);

  // Must exist before the scheduler begins, because the hooks reach their data through run_.
  run_ = std::make_unique<TRun>();
  TRun& run = *run_;
  run.WaveType = waveType;
  // Moved and not copied; the window's arrays are filled anew right after. All four go together so
  // that records and results stay paired.
  run.PreviousInput = std::move(ReflectionAnalysisResultsInputArray);
  run.PreviousIrregular = std::move(ReflectionAnalysisIrregularResultsOutputArray);
  run.PreviousRegular = std::move(ReflectionAnalysisRegularResultsOutputArray);
  run.PreviousBichromatic = std::move(ReflectionAnalysisBichromaticResultsOutputArray);
  const std::size_t n = static_cast<std::size_t>(Inputs.NoDataFiles);
  ReflectionAnalysisResultsInputArray.assign(n, {});
  ReflectionAnalysisIrregularResultsOutputArray.clear();
  ReflectionAnalysisRegularResultsOutputArray.clear();
  ReflectionAnalysisBichromaticResultsOutputArray.clear();
  // Only the array of the chosen wave type gets an entry per file. The other two stay empty, which
  // ReuseFile relies on in the next run.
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
  // Every new record is compared with those of the previous run. A file whose record has not
  // changed need not be calculated again.
  for (std::size_t i = 0; i < n; ++i)
    run.MatchIndex[i] =
        FindUnchangedInputRecord(ReflectionAnalysisResultsInputArray[i], run.PreviousInput);
  run.Threads.resize(n);

  TRunScheduler::THooks hooks;
  // Runs on the window's thread, inside Begin or Poll of the scheduler. It takes a waiting worker
  // if there is one and creates a new one otherwise.
  hooks.StartFile = [this](std::int32_t f) {
    TRun& r = *run_;
    ShowResultRow(f, true);
    const auto& input = ReflectionAnalysisResultsInputArray[static_cast<std::size_t>(f)];
    TWorkerPtr<TWorker> worker;
    if (!r.Idle.empty()) {
      // The slot's worker of its last file takes this one, with its thread and arrays.
      worker = std::move(r.Idle.back());
      r.Idle.pop_back();
      worker->PassParametersToThread(input);
      worker->StartNextFile();
    } else {
      worker = MakeWorker<TWorker>(MainSettings());
      worker->KeepForNextFile();
      // A finished file is picked and its slot given the next file at once; the timer only
      // redraws.
      worker->SetOnFinished([this] {
        // The notice comes from the worker, so PollRun is queued to the window's own thread, where
        // widgets may be touched. Since the window is the context of the call, Qt drops it if the
        // window is gone by then.
        QMetaObject::invokeMethod(
            this, [this] { PollRun(); }, Qt::QueuedConnection);
      });
      worker->PassParametersToThread(input);
      worker->Start();
    }
    // A very fast worker may have finished already, but its PollRun is only queued and cannot run
    // before this line has stored the worker.
    r.Threads[static_cast<std::size_t>(f)] = std::move(worker);
  };
  hooks.IsFinished = [this](std::int32_t f) {
    const auto& w = run_->Threads[static_cast<std::size_t>(f)];
    // Null for a file that has no worker, which counts as not finished.
    return w && w->IsFinished();
  };
  // Copies a finished file's results into the window's array and frees its worker for the next
  // file. Results are fetched after a failure too, so that error texts of the worker are kept.
  hooks.PickFile = [this](std::int32_t f) {
    TRun& r = *run_;
    const std::size_t u = static_cast<std::size_t>(f);
    TWorkerPtr<TWorker>& w = r.Threads[u];
    const bool ok = w->CalcSuccesFull.load();
    // After a failure the worker's current job text serves as the reason. It is read now, because
    // the worker may soon be given another file.
    const std::string failure = ok ? std::string() : w->Job();
    if (WaveTypeOf(r.WaveType) == TWaveType::Irregular) {
      auto& out = ReflectionAnalysisIrregularResultsOutputArray[u];
      w->PickResultsFromThreadIrregular(out);
      if (!ok) {
        out.SuccesfullFreqDomain = out.SuccesfullTimeDomain = false;
        // The worker's own message is more exact, so the job text only fills an empty one.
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
    // Follows the copying above and precedes the return to Idle, from where the next StartFile may
    // take the worker at once.
    w->MarkResultsPicked();
    r.Idle.push_back(std::move(w));  // kept for the slot's next file
    ShowResultRow(f, false);
  };
  hooks.ReuseFile = [this](std::int32_t f) {
    TRun& r = *run_;
    const std::size_t u = static_cast<std::size_t>(f);
    // The conversion turns a negative index into a huge one, which then fails the size tests below
    // like any index out of range.
    const std::size_t m = static_cast<std::size_t>(r.MatchIndex[u]);
    // The previous array is empty if the run before had another wave type, and nothing is copied
    // then.
    if (WaveTypeOf(r.WaveType) == TWaveType::Irregular && m < r.PreviousIrregular.size())
      ReflectionAnalysisIrregularResultsOutputArray[u] = r.PreviousIrregular[m];
    if (WaveTypeOf(r.WaveType) == TWaveType::Regular && m < r.PreviousRegular.size())
      ReflectionAnalysisRegularResultsOutputArray[u] = r.PreviousRegular[m];
    if (WaveTypeOf(r.WaveType) == TWaveType::Bichromatic && m < r.PreviousBichromatic.size())
      ReflectionAnalysisBichromaticResultsOutputArray[u] = r.PreviousBichromatic[m];
    ShowResultRow(f, false);
  };
  // Does not wait for the worker, which would freeze the window. The worker moves to Released, and
  // PollRun joins it when its body has ended.
  hooks.GiveUpFile = [this](std::int32_t f) {
    TRun& r = *run_;
    TWorkerPtr<TWorker>& w = r.Threads[static_cast<std::size_t>(f)];
    // The file may have no worker, either because it never started or because it was already
    // picked.
    if (!w) return;
    w->GiveUp();
    r.Released.push_back(std::move(w));
  };
  hooks.SlotFreed = [this] { DropLastWorkerProgress(); };
  run.Scheduler =
      std::make_unique<TRunScheduler>(run.MatchIndex, NumberOfProcessors, std::move(hooks));
  BeginWorkerProgress(run.Scheduler->Slots());
  SetInputsEnabled(false);
  run.StartTime = std::chrono::steady_clock::now();
  // True means that everything is done already, as can happen when all files are reused. No worker
  // will then report and no timer is needed.
  if (run.Scheduler->Begin()) {
    EndRun();
    // EndRun destroys the run, so the reference run must not be used after it.
    return;
  }
  RunTimer.start();
}

// Only sets a flag; the next PollRun carries the stop out, so the button returns at once.
void TFormReflectionMain::ButtonStopCalcClick() { StopCalc = true; }

// One step of the run, from the timer or from a finished worker. There are three states: waiting
// for given-up workers after a stop, carrying out a new stop, and normal progress. Wherever EndRun
// is called the method returns directly, because the run no longer exists.
void TFormReflectionMain::PollRun() {
  // A call queued by a worker can arrive after the run has ended.
  if (!run_) return;
  TRun& run = *run_;
  // Workers that were given up are joined once their body has finished.
  auto joinEnded = [&run](bool all) {
    for (auto& w : run.Released)
      if (w && (all || w->IsFinished())) w.reset();
    // Joined entries are removed, so an empty list means that no given-up worker is left.
    std::erase_if(run.Released, [](const TWorkerPtr<TWorker>& w) { return !w; });
  };
  if (run.Stopping) {
    // Bounded: after a minute the remaining workers are joined regardless.
    const bool late = std::chrono::steady_clock::now() - run.StopTime > std::chrono::seconds(60);
    // Once late is true this call waits for workers that are still busy, and the window does not
    // respond until they end.
    joinEnded(late);
    if (run.Released.empty()) EndRun();
    return;
  }
  joinEnded(false);
  if (StopCalc) {
    // Idle workers have no file to give up, so they are released before the scheduler deals with
    // the busy ones.
    run.Idle.clear();
    // Lets the scheduler give up what is still running, which fills Released through the
    // GiveUpFile hook.
    run.Scheduler->Poll(true);
    run.Stopping = true;
    run.StopTime = std::chrono::steady_clock::now();
    LabelStatusBar1->setText("Stopping calculation");
    joinEnded(false);
    // If the workers have ended already, the run closes now and not at the next tick.
    if (run.Released.empty()) EndRun();
    return;
  }
  const bool finished = run.Scheduler->Poll(false);
  if (finished) {
    run.Idle.clear();  // the kept workers wait for a file that does not come
    // Nothing is left to calculate, so waiting for the given-up workers is final here.
    joinEnded(true);
    EndRun();
    return;
  }
  UpdateStatusBar();
}

// Shows one line per busy worker and the total. Files that are handled, whether picked or reused,
// count as 1 and take no line.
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
    // A file without a worker and not yet handled adds nothing.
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
    const auto f = static_cast<std::size_t>(p);
    // s counts busy workers and not files, so the lines are filled from the top without gaps.
    ShowWorkerProgress(
        s, QString("File %1: ").arg(p + 1) + QString::fromStdString(w->Job()), progress,
        f < Inputs.FileNames.size() ? QString::fromStdString(Inputs.FileNames[f]) : QString());
    ++s;
  }
  // Divided by all files, including those not started: four files, one handled and two half done,
  // give 2.0 / 4 = 0.5.
  ShowTotalProgress(Inputs.NoDataFiles > 0 ? sum / Inputs.NoDataFiles : 0.0);
}

// Ends a run that has finished or was stopped. The inputs and commands are released in both cases;
// then either the new results are shown or the previous ones are put back.
void TFormReflectionMain::EndRun() {
  RunTimer.stop();
  // Taking the run out of run_ first makes a PollRun still in the queue return at once, while its
  // data stays available here until the reset below.
  std::unique_ptr<TRun> run = std::move(run_);
  EndWorkerProgress();
  SetInputsEnabled(true);
  const std::string elapsed = ElapsedTimeText(std::chrono::steady_clock::now() - run->StartTime);
  // F5 goes back from Stop to Start.
  MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  MainMenuStartCalculation->setEnabled(true);
  MainMenuStopCalculation->setShortcut(QKeySequence());
  MainMenuStopCalculation->setEnabled(false);
  ButtonStartCalc->setEnabled(true);
  ButtonStopCalc->setEnabled(false);
  // Kept in a local variable so that the outcome is judged the same way to the end of the method.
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
  // Shown after the workers are joined, so nothing is still calculating while the messages are
  // read. A stopped run shows none.
  if (!stopped) ShowRunErrors(ErrorStrList);
  // Sent last, when buttons, results and status are all in their final state; listeners also get
  // it after a stop.
  emit CalculationFinished();
}
