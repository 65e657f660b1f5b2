/*
 * Converts pressure records to surface elevations with one worker job per file and charts the
 * channel picked in the combo box. ReadEdits and WriteEdits carry values between the controls and
 * Model, and the checks work on Model between the two. Start turns Model into one input record per
 * file and hands these to a TBatchRun; the timer and the run's wake call both lead to PollRun,
 * which calls EndRun once no worker is left. Results lie in EtaArray, one entry per file and
 * channel, under the same index as the combo box items. EditChange hides the output and clears
 * EtaArray, because the results then no longer describe the inputs. Projects pass through
 * ToProject and ApplyProject.
 */
#include "processing/forms/form_pressure_to_elevation.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/shared/forms/settings_group_store.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/zip_members.h"
#include "numeric/pressure_response.h"
#include "numeric/spectrum.h"
#include "presentation/edit_rules.h"
#include "presentation/per_file_values.h"
#include "presentation/series_text.h"
#include "processing/forms/form_more_options_pressure_to_elevation.h"
#include "processing/forms/form_show_details_pressure_to_elevation.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_frame.h"

namespace {

constexpr const char* kIdleStatus = "Press Start Calculation to convert the pressure records";
constexpr const char* kChartHint =
    "Click right mouse button for more options. Use left mouse button to zoom";
constexpr const char* kChannelDesignHint =
    "Column number in the text file. For multiple columns separate by semicolon. For all "
    "channels simply type all.";
constexpr const char* kChannelHint =
    "Channel numbers to convert. For multiple channels separate each by semicolon. For all "
    "channels simply type all.";
constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& t) { e->setText(QString::fromStdString(t)); }

// Collects the points of the transfer-function curve.
struct TVectorSink : TPointSeriesSink {
  // Both vectors grow together, so index i in x and in y is the same point.
  TDynamicVector x, y;
  void AddXY(double X, double Y) override {
    x.push_back(X);
    y.push_back(Y);
  }
};

// The order is fixed: BuildInputPanel takes the controls by position, rows[0] to rows[4]. The
// number in a row matches the details button it is assigned to, 5 for ButtonDetails5, and
// ShowDetailsClick reads that number back from the button's name.
const TInputRowSpec kRows[] = {
    {"Number of Headlines", "LabelNumberOfHeadLines", "EditNoHeadlines", "",
     "Number of headlines in text file", 1, "Click to specify number of headlines for each file"},
    {"Sample Frequency [Hz]", "LabelSampleFreq", "EditSampleFreq", "", "Sample frequency in Hz", 5,
     "Click to specify sample frequency for each file"},
    {"Channels (separate by semicolon)", "LabelGauge1ColumnNumber", "EditGauge1CoulumnNo", "All",
     kChannelDesignHint, 2, "Click to specify channel number for each file"},
    {"Calibration Function (use X for signal)", "LabelCalib1", "EditGauge1CalibCoef", "1*X+0.0",
     "Calibration function of transducer from volt to Pascal. Use X for signal in volt (e.g. "
     "2.0*X+1.0)",
     6, "Click to specify calibration coefficient for each file"},
    {"Elev. Above Sea Bed for Transducer [m]", "LabelElevationPressureTransducer",
     "EditElevationPressureTransducer", "0", "Elevation above bottom of pressure measurement", 18,
     "Click to specify elevation for each file"},
};
const TInputRowSpec kWaterDepthRow = {"Water Depth [m]",
                                      "LabelWaterDepth",
                                      "EditWaterDepth",
                                      "",
                                      "Input water depth at the position of the transducer",
                                      11,
                                      "Click to specify water depth for each file"};
const TInputRowSpec kOffsetRow = {"Offset [V]",
                                  "LabelOffset",
                                  "EditOffset",
                                  "0",
                                  "Offset in Volt",
                                  13,
                                  "Click to specify offset for each file"};
const TInputRowSpec kOutputFolderRow = {"Output folder", "LabelOutputFolder", "EditOutputFolder",
                                        "", "Output directory"};

}  // namespace

// The handlers called at the end touch controls of both the input panel and the output, so they
// come after everything is built. They bring the enabled state of the dependent edits in line with
// the boxes.
TFormConvertPressureToElevation::TFormConvertPressureToElevation(QWidget* parent)
    : TAnalysisWindow(parent) {
  setObjectName("FormConvertPressureToElevation");
  ChooseSaveFile = [this](const TSaveFileRequest& r) {
    return ChooseSaveFileWithFilterIndex(this, r);
  };
  SpecifyNewDirectory = [this](const TDynamicVectorString& Old, std::int32_t FileNo,
                               TDynamicVectorString& New) {
    // The sign is tested before the cast, since -1 would turn into a huge index.
    return FileNo >= 0 &&
           ChooseNewDirectoryForFile(this, ExecDialog, Old, static_cast<std::size_t>(FileNo), New);
  };
  EditChanged = [this] { EditChange(); };
  DetailsClicked = [this](QPushButton* b) { ShowDetailsClick(b); };
  // The options: the defaults, then the settings (missing values are written back).
  if (auto store = OpenSettingsGroup(kPressureSettingsGroup)) {
    ReadPressureOptions(*store, Model.Options);
    store->Sync();
  }
  BuildInputBox();
  BuildInputPanel();
  auto* output = new QWidget(this);
  BuildOutput(output);
  BuildWindowLayout(output);
  LabelStatusBar1->setText(kIdleStatus);
  BuildCalculationMenu();
  AttachRecentFiles(EditDataFiles, [this] {
    // The menu is emptied before it is filled, so names do not pile up from one call to the next.
    PopupMenuRecentFiles->clear();
    FillRecentDataFilesMenu(PopupMenuRecentFiles, [this](const std::string& name) {
      // setText clears the edit's modified flag, so leaving the edit would not run its exit
      // handler. It is therefore called here directly.
      SetText(EditDataFiles, name);
      EditDataFilesExit();
    });
  });
  SetUpRunPoll([this] { PollRun(); });
  CheckBoxAutomaticWaterDepthClick();
  CheckBoxStoreDataClick();
  ComboBoxOffsetAdjustmentChange();
  // The three series must exist from the start, because a run clears Series(0) and Series(1)
  // without setting them up first.
  SetupFreqDomainChartSeries(MainSpectraPlotMode());
  GroupBoxOutput->hide();
  FitInputBox();
}

// The timer is stopped and the run destroyed while the window's members still exist, because the
// run's hooks capture this and use the model, the combo box and the result arrays.
TFormConvertPressureToElevation::~TFormConvertPressureToElevation() {
  DetachEditExits(this);
  RunTimer.stop();
  run_.reset();
}

// ---- layout -----------------------------------------------------------------------------------

void TFormConvertPressureToElevation::BuildInputPanel() {
  TInputRow files = AddInputRow(kDataFilesRowSpec);
  EditDataFiles = files.Edit;
  ButtonBrowseFiles = AddRowButton(files, "ButtonBrowseFiles", "Browse",
                                   "Browse for Files (allows multiple file selection)");
  ButtonShowFile = AddRowButton(files, "ButtonShowFile", "Show file");
  std::vector<TInputRow> rows;
  for (const TInputRowSpec& s : kRows) rows.push_back(AddInputRow(s));
  EditNoHeadlines = rows[0].Edit;
  LabelNumberOfHeadLines = rows[0].Label;
  ButtonDetails1 = rows[0].Details;
  EditSampleFreq = rows[1].Edit;
  LabelSampleFreq = rows[1].Label;
  ButtonDetails5 = rows[1].Details;
  EditGauge1CoulumnNo = rows[2].Edit;
  LabelGauge1ColumnNumber = rows[2].Label;
  ButtonDetails2 = rows[2].Details;
  EditGauge1CalibCoef = rows[3].Edit;
  LabelCalib1 = rows[3].Label;
  ButtonDetails6 = rows[3].Details;
  EditElevationPressureTransducer = rows[4].Edit;
  LabelElevationPressureTransducer = rows[4].Label;
  ButtonDetails18 = rows[4].Details;

  CheckBoxAutomaticWaterDepth =
      new QCheckBox("Calculate Water Depth Automatically From Pressure signal", ScrollPanel);
  CheckBoxAutomaticWaterDepth->setObjectName("CheckBoxAutomaticWaterDepth");
  CheckBoxAutomaticWaterDepth->setToolTip(
      "If this is checked the water depth is calculated from the mean value of the signal");
  // Set before the signal is connected. The edit for the depth is then disabled by the handler
  // call at the end of the constructor.
  CheckBoxAutomaticWaterDepth->setChecked(true);
  InputRows->addRow(CheckBoxAutomaticWaterDepth);
  TInputRow depth = AddInputRow(kWaterDepthRow);
  EditWaterDepth = depth.Edit;
  LabelWaterDepth = depth.Label;
  ButtonDetails11 = depth.Details;

  ComboBoxOffsetAdjustment = new QComboBox(ScrollPanel);
  ComboBoxOffsetAdjustment->setObjectName("ComboBoxOffsetAdjustment");
  // The index of an item is what the model keeps as OffsetAdjustment, and index 1 is the one that
  // enables the offset row. Changing the order of the items changes the meaning of stored indices.
  for (const char* t : kOffsetAdjustmentItems) ComboBoxOffsetAdjustment->addItem(t);
  ComboBoxOffsetAdjustment->setToolTip("Choose how the offset is treated");
  auto* offsetCaption = new QLabel("Offset Adjustment", ScrollPanel);
  offsetCaption->setObjectName("LabelOffsetAdjustment");
  InputRows->addRow(offsetCaption, ComboBoxOffsetAdjustment);
  TInputRow offset = AddInputRow(kOffsetRow);
  EditOffset = offset.Edit;
  LabelOffset = offset.Label;
  ButtonDetails13 = offset.Details;

  CheckBoxStoreData = new QCheckBox("Enable Storing of Converted Data", ScrollPanel);
  CheckBoxStoreData->setObjectName("CheckBoxStoreData");
  InputRows->addRow(CheckBoxStoreData);
  TInputRow out = AddInputRow(kOutputFolderRow);
  EditOutputFolder = out.Edit;
  LabelOutputFolder = out.Label;
  ButtonBrowseOutDir = AddRowButton(out, "ButtonBrowseOutDir", "Browse", "Browse for file");
  AddRunButtons();

  tag100_ = {EditNoHeadlines,
             EditSampleFreq,
             EditGauge1CoulumnNo,
             EditGauge1CalibCoef,
             EditElevationPressureTransducer,
             EditWaterDepth,
             EditOffset};
  // Chooses the exit handler of an edit once, when the signal is connected. An edit without a
  // handler gets one that accepts everything, so a new edit needs a line here to be checked.
  const auto exitOf = [this](QLineEdit* e) -> std::function<bool()> {
    if (e == EditDataFiles) return [this] { return EditDataFilesExit(); };
    if (e == EditNoHeadlines) return [this] { return EditNoHeadlinesExit(); };
    if (e == EditSampleFreq) return [this] { return EditSampleFreqExit(); };
    if (e == EditGauge1CoulumnNo) return [this] { return EditGauge1CoulumnNoExit(); };
    if (e == EditGauge1CalibCoef) return [this] { return EditGauge1CalibCoefExit(); };
    if (e == EditElevationPressureTransducer)
      return [this] { return EditElevationPressureTransducerExit(); };
    if (e == EditWaterDepth) return [this] { return EditWaterDepthExit(); };
    if (e == EditOffset) return [this] { return EditOffsetExit(); };
    return [] { return true; };
  };
  for (QLineEdit* e :
       {EditDataFiles, EditNoHeadlines, EditSampleFreq, EditGauge1CoulumnNo, EditGauge1CalibCoef,
        EditElevationPressureTransducer, EditWaterDepth, EditOffset}) {
    auto exit = exitOf(e);
    connect(e, &QLineEdit::editingFinished, this, [this, e, exit] {
      // Leaving an edit while a run polls changes nothing (the inputs are locked then).
      if (!Running() && e->isModified()) {
        // The flag is cleared before the handler runs. A message box shown by the handler takes
        // the focus and can make the edit emit editingFinished again; with the flag still set the
        // check would run twice.
        e->setModified(false);
        exit();
      }
    });
  }
  connect(EditOutputFolder, &QLineEdit::textEdited, this, [this] { EditChange(); });
  connect(ButtonBrowseFiles, &QPushButton::clicked, this, [this] { ButtonBrowseFilesClick(); });
  connect(ButtonShowFile, &QPushButton::clicked, this, [this] { ButtonShowFileClick(); });
  connect(ButtonBrowseOutDir, &QPushButton::clicked, this, [this] { ButtonBrowseOutDirClick(); });
  // clicked and activated come only from the user, not from setChecked or setCurrentIndex. Code
  // that sets these controls, such as WriteEdits, must therefore update the dependent controls
  // itself.
  connect(CheckBoxAutomaticWaterDepth, &QCheckBox::clicked, this,
          [this] { CheckBoxAutomaticWaterDepthClick(); });
  connect(CheckBoxStoreData, &QCheckBox::clicked, this, [this] { CheckBoxStoreDataClick(); });
  connect(ComboBoxOffsetAdjustment, &QComboBox::activated, this,
          [this] { ComboBoxOffsetAdjustmentChange(); });
  // The depths the display writes in automatic mode leave the results shown.
  QObject::disconnect(EditWaterDepth, SIGNAL(textEdited(QString)), nullptr, nullptr);
  // Must follow the disconnect above, which drops every textEdited connection of this edit and
  // would take this one along.
  connect(EditWaterDepth, &QLineEdit::textEdited, this, [this] {
    if (!CheckBoxAutomaticWaterDepth->isChecked()) EditChange();
  });
}

void TFormConvertPressureToElevation::BuildOutput(QWidget* Output) {
  GroupBoxOutput = new QGroupBox("Output", Output);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* outer = new QVBoxLayout(Output);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(GroupBoxOutput);
  auto* v = new QVBoxLayout(GroupBoxOutput);
  auto* panel = new QWidget(GroupBoxOutput);
  panel->setObjectName("Panel1");
  auto* h = new QHBoxLayout(panel);
  h->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel("Select File", panel);
  label->setObjectName("Label39");
  ComboBoxSelectDataFile = new QComboBox(panel);
  ComboBoxSelectDataFile->setObjectName("ComboBoxSelectDataFile");
  ComboBoxSelectDataFile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ButtonOpenFilesIn = new QPushButton("Open Files In...", panel);
  ButtonOpenFilesIn->setObjectName("ButtonOpenFilesIn");
  ButtonOpenFilesIn->setToolTip("Click to open file in another component");
  h->addWidget(label);
  h->addWidget(ComboBoxSelectDataFile, 1);
  h->addWidget(ButtonOpenFilesIn);
  v->addWidget(panel);

  PopupMenuPostProcessData = new QMenu(this);
  PopupMenuPostProcessData->setToolTipsVisible(true);
  ShowSampledSignal1 = PopupMenuPostProcessData->addAction("Show Sampled Signal", this,
                                                           [this] { OpenInShowSignalClick(); });
  Filtering1 =
      PopupMenuPostProcessData->addAction("Filtering", this, [this] { OpenInFilteringClick(); });
  TimeSeriesAnalysis1 = PopupMenuPostProcessData->addAction("Time Series Analysis", this,
                                                            [this] { OpenInTimeSeriesClick(); });
  connect(ButtonOpenFilesIn, &QPushButton::clicked, this, [this] {
    // A target is offered while its component takes hand-overs.
    const std::pair<QAction*, bool> items[] = {
        {ShowSampledSignal1, bool(OpenInShowSignalHook())},
        {Filtering1, bool(OpenInFilteringHook())},
        {TimeSeriesAnalysis1, bool(OpenInTimeSeriesAnalysisHook())}};
    for (const auto& [action, on] : items) {
      action->setEnabled(on);
      action->setToolTip(on ? QString() : QString(kTargetNotAvailable));
    }
    PopupMenuPostProcessData->popup(QCursor::pos());
  });

  auto* split = new QSplitter(Qt::Vertical, GroupBoxOutput);
  split->setObjectName("Splitter2");
  ChartTransferFunction = new TMarelogChart(split);
  ChartTransferFunction->setObjectName("ChartTransferFunction");
  ChartTransferFunction->SetChartTitle("Transfer Function and Surface Spectra");
  TMarelogChart::SetAxisTitle(ChartTransferFunction->BottomAxis(), "f [Hz]");
  TMarelogChart::SetAxisTitle(ChartTransferFunction->LeftAxis(), "H(f)*γ");
  TMarelogChart::SetAxisTitle(ChartTransferFunction->RightAxis(), "Spectral Density [m²·s]");
  ChartTransferFunction->RightAxis()->setVisible(true);
  // The right axis has its own scale, so its grid lines would fall between those of the left axis.
  ChartTransferFunction->RightAxis()->grid()->setVisible(false);
  TMarelogChart::SetAxisLabelFormat(ChartTransferFunction->RightAxis(), 0, 10);
  ChartTransferFunction->setToolTip(kChartHint);
  ChartTransferFunction->SetZoomPan(true);
  // Stays hidden until a selected record is too short for a spectrum block;
  // ComboBoxSelectDataFileChange then shows it in place of the spectrum.
  ChartSpectrumNote = ChartTransferFunction->AddTextBox(0.5, 0.5, kRecordTooShort);
  ChartSpectrumNote->setVisible(false);
  ChartTimeSeries = new TMarelogChart(split);
  ChartTimeSeries->setObjectName("ChartTimeSeries");
  ChartTimeSeries->SetChartTitle("Elevation Time Series");
  TMarelogChart::SetAxisTitle(ChartTimeSeries->BottomAxis(), "Time [s]");
  TMarelogChart::SetAxisTitle(ChartTimeSeries->LeftAxis(), "η [m]");
  ChartTimeSeries->legend->setVisible(false);
  ChartTimeSeries->setToolTip(kChartHint);
  ChartTimeSeries->SetZoomPan(true);
  SeriesEta = ChartTimeSeries->AddSeries(TSeriesKind::Line, "SeriesEta");
  SeriesEta->SetColor(Qt::black);
  SeriesEta->SetShowInLegend(false);
  for (TMarelogChart* c : {ChartTransferFunction, ChartTimeSeries})
    c->setMinimumHeight(ScaleDimension(180));
  v->addWidget(split, 1);

  PopupMenuChartFreqDomain = new QMenu(this);
  AddChartCommands(PopupMenuChartFreqDomain, ChartTransferFunction, this,
                   [this] { SaveChartAsClick(ChartTransferFunction); });
  PopupMenuChartFreqDomain->addAction("Add Standard Spectrum", this,
                                      [this] { AddStandardSpectrumClick(); });
  QMenu* exportFreq = PopupMenuChartFreqDomain->addMenu("Export Data");
  exportFreq->setObjectName("MenuItem1");
  exportFreq->addAction("Transfer Function", this, [this] { ExportTransferFunctionClick(); });
  exportFreq->addAction("Surface Spectra", this, [this] { ExportSpectraClick(); });
  AddChartMenuItems(PopupMenuChartFreqDomain, ChartTransferFunction, this,
                    {.Items = cmiProperties, .NamePrefix = "PopUpFreqChar"});
  PopupMenuChartTimeDomain = new QMenu(this);
  AddChartCommands(PopupMenuChartTimeDomain, ChartTimeSeries, this,
                   [this] { SaveChartAsClick(ChartTimeSeries); });
  QMenu* exportTime = PopupMenuChartTimeDomain->addMenu("Export Data");
  exportTime->setObjectName("Export3");
  exportTime->addAction("Elevation Time Series", this,
                        [this] { ExportElevationTimeSeriesClick(); });
  AddChartMenuItems(PopupMenuChartTimeDomain, ChartTimeSeries, this,
                    {.Items = cmiProperties, .NamePrefix = "PopUpTimeChart"});
  for (auto [chart, menu] : {std::pair{ChartTransferFunction, PopupMenuChartFreqDomain},
                             std::pair{ChartTimeSeries, PopupMenuChartTimeDomain}})
    PopUpMenuOnChart(chart, menu, [this] { setFocus(); });
  connect(ComboBoxSelectDataFile, &QComboBox::activated, this,
          [this] { ComboBoxSelectDataFileChange(); });
}

// Keeps the fixed places other methods index by: 0 is the surface spectrum, 1 the transfer
// function and 2 the target. The series are rebuilt only when the plot mode M changes or their
// number is not three. A rebuild loses their data, the target's points included, so it has to come
// before any filling.
void TFormConvertPressureToElevation::SetupFreqDomainChartSeries(std::int32_t M) {
  TMarelogChart* c = ChartTransferFunction;
  if (M != OldSpectraPlotMode || c->SeriesCount() != 3) {
    while (c->SeriesCount() > 0) c->RemoveSeries(0);
    // Modes 0 and 1 are drawn as an area, 2 as a line and higher ones as points.
    const TSeriesKind kind = M <= 1   ? TSeriesKind::Area
                             : M == 2 ? TSeriesKind::Line
                                      : TSeriesKind::Points;
    c->AddSeries(kind, "Surface Spectrum");
    c->AddSeries(TSeriesKind::Line, "Transfer Function");
    c->AddSeries(TSeriesKind::Line, "Target");
    const QColor colors[] = {QColor(0, 128, 0), QColor(255, 0, 0), Qt::black};
    for (int k = 0; k < 3; ++k) {
      TChartSeries* s = c->Series(k);
      s->SetColor(colors[k]);
      if (QCPGraph* g = s->Graph()) {
        // The spectrum and the target are densities and share the right axis; the transfer
        // function stays on the left one.
        if (k != 1) g->setValueAxis(c->RightAxis());
        if (k >= 1) g->setPen(QPen(colors[k], 2));
        // Only mode 0 draws stairs. With lsStepLeft a step starts at its point and runs to the
        // next, so the points are charted half a bin to the left of their spectral lines.
        if (k == 0 && M == 0) g->setLineStyle(QCPGraph::lsStepLeft);
        if (k == 0 && M == 2) g->setPen(QPen(colors[k], 2));
        if (k == 0 && M == 3) {
          g->setLineStyle(QCPGraph::lsNone);
          g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, colors[k], 2));
        }
      }
    }
    // A new target has no points yet, so it starts inactive and does not count towards the range
    // of the right axis.
    c->Series(2)->SetActive(false);
    OldSpectraPlotMode = M;
  }
  c->Series(2)->SetShowInLegend(false);
}

// ---- inputs -----------------------------------------------------------------------------------

void TFormConvertPressureToElevation::ReadEdits() {
  TPressureModel& M = Model;
  M.EditDataFiles = Text(EditDataFiles);
  M.EditNoHeadlines = Text(EditNoHeadlines);
  M.EditSampleFreq = Text(EditSampleFreq);
  M.EditGauge1CoulumnNo = Text(EditGauge1CoulumnNo);
  M.EditGauge1CalibCoef = Text(EditGauge1CalibCoef);
  M.EditElevationPressureTransducer = Text(EditElevationPressureTransducer);
  M.EditWaterDepth = Text(EditWaterDepth);
  M.EditOffset = Text(EditOffset);
  M.EditOutputFolder = Text(EditOutputFolder);
  M.CheckBoxAutomaticWaterDepth = CheckBoxAutomaticWaterDepth->isChecked();
  M.CheckBoxStoreData = CheckBoxStoreData->isChecked();
  // A combo box without a selection reports -1, which is stored as item 0.
  M.OffsetAdjustment = std::max(0, ComboBoxOffsetAdjustment->currentIndex());
}

// Writing to the controls by code emits neither textEdited nor clicked, so showing the model does
// not by itself mark the results as out of date.
void TFormConvertPressureToElevation::WriteEdits() {
  const TPressureModel& M = Model;
  SetText(EditDataFiles, M.EditDataFiles);
  SetText(EditNoHeadlines, M.EditNoHeadlines);
  SetText(EditSampleFreq, M.EditSampleFreq);
  SetText(EditGauge1CoulumnNo, M.EditGauge1CoulumnNo);
  SetText(EditGauge1CalibCoef, M.EditGauge1CalibCoef);
  SetText(EditElevationPressureTransducer, M.EditElevationPressureTransducer);
  SetText(EditWaterDepth, M.EditWaterDepth);
  SetText(EditOffset, M.EditOffset);
  SetText(EditOutputFolder, M.EditOutputFolder);
  CheckBoxAutomaticWaterDepth->setChecked(M.CheckBoxAutomaticWaterDepth);
  CheckBoxStoreData->setChecked(M.CheckBoxStoreData);
  ComboBoxOffsetAdjustment->setCurrentIndex(M.OffsetAdjustment);
  // The boxes now equal the model, so these two calls only set enabled states and do not reach
  // EditChange.
  CheckBoxAutomaticWaterDepthClick();
  CheckBoxStoreDataClick();
  // The offset row is set directly, because ComboBoxOffsetAdjustmentChange calls EditChange each
  // time and would hide results that are still valid.
  const bool user = M.OffsetAdjustment == 1;
  LabelOffset->setEnabled(user);
  EditOffset->setEnabled(user);
  ButtonDetails13->setEnabled(user);
  ShowDetailsButtons();
  UpdateChannelHint();
}

void TFormConvertPressureToElevation::UpdateChannelHint() {
  // Without files the edit keeps its design hint; with files it lists their channels.
  if (Model.Files.FilesTestParameters.empty()) {
    EditGauge1CoulumnNo->setToolTip(kChannelDesignHint);
    return;
  }
  SetAvailableChannelsHint(Model.Files.FilesTestParameters, kChannelHint, EditGauge1CoulumnNo);
}

// Turns a check into a yes or no for the caller. A failed check may come without a message, and a
// focus name that matches no control is ignored; the answer is false in both cases.
bool TFormConvertPressureToElevation::Report(const TPressureCheck& c) {
  if (!c.Error()) return true;
  if (!c.Message.empty()) UiPrompt().Tell(c.Message, c.Kind);
  if (QWidget* w = ControlNamed(c.Focus.c_str())) w->setFocus();
  return false;
}

// The common path of the edit exits. Exit works on Model, so the edits are read first. They are
// written back even after a failure, so the window shows what the check left in the model, and
// Report comes last so that the focus it sets stays.
bool TFormConvertPressureToElevation::RunExit(const std::function<TPressureCheck()>& Exit) {
  ReadEdits();
  const TPressureCheck c = Exit();
  WriteEdits();
  return Report(c);
}

// While a project is being applied its controls change without making its results old, so the call
// is ignored then.
void TFormConvertPressureToElevation::EditChange() {
  if (opening_) return;
  UpdateMenuStartStopCalc(false);
}

// Only the false case acts. An empty EtaArray also tells ToProject that there are no results to
// save.
void TFormConvertPressureToElevation::UpdateMenuStartStopCalc(bool EndCalc) {
  if (EndCalc) return;
  GroupBoxOutput->hide();
  EtaArray.clear();
}

bool TFormConvertPressureToElevation::EditDataFilesExit() {
  const std::string text = Text(EditDataFiles);
  // A text containing " selected" is not treated as a file name, so the present list stays as it
  // is.
  if (text.empty() || text.find(" selected") != std::string::npos) return true;
  if (!FileOrZipMemberExists(text)) {
    UiPrompt().Tell("The file must exist", TPromptKind::Warning);
    EditDataFiles->setFocus();
    return false;
  }
  // Leaving the edit with the one file that is already loaded must not reset the values entered
  // for it.
  if (Model.Files.FileNames.size() == 1 && Model.Files.FileNames[0] == text) return true;
  HostAddRecentFile(text);
  // Every file counts as new: its values come from its header.
  Model.Files = TBatchFileArrays{};
  // These two lists lie outside TBatchFileArrays but are indexed by the same file number, so they
  // have to be emptied with it.
  Model.WaterDepth.clear();
  Model.ElevationPressure.clear();
  TakeQueuedDataFiles({text});
  return true;
}

// This exit and those below differ only in the check they pass on; the reading, writing back and
// reporting are in RunExit. The channel check also receives the prompt, so it can address the user
// itself.
bool TFormConvertPressureToElevation::EditNoHeadlinesExit() {
  return RunExit([this] { return PressureEditNoHeadlinesExit(Model); });
}
bool TFormConvertPressureToElevation::EditSampleFreqExit() {
  return RunExit([this] { return PressureEditSampleFreqExit(Model); });
}
bool TFormConvertPressureToElevation::EditGauge1CoulumnNoExit() {
  return RunExit([this] { return PressureEditGauge1CoulumnNoExit(Model, UiPrompt()); });
}
bool TFormConvertPressureToElevation::EditGauge1CalibCoefExit() {
  return RunExit([this] { return PressureEditGauge1CalibCoefExit(Model); });
}
bool TFormConvertPressureToElevation::EditElevationPressureTransducerExit() {
  return RunExit([this] { return PressureEditElevationExit(Model); });
}
bool TFormConvertPressureToElevation::EditWaterDepthExit() {
  return RunExit([this] { return PressureEditWaterDepthExit(Model); });
}
bool TFormConvertPressureToElevation::EditOffsetExit() {
  return RunExit([this] { return PressureEditOffsetExit(Model); });
}

void TFormConvertPressureToElevation::CheckBoxAutomaticWaterDepthClick() {
  const bool manual = !CheckBoxAutomaticWaterDepth->isChecked();
  LabelWaterDepth->setEnabled(manual);
  EditWaterDepth->setEnabled(manual);
  ButtonDetails11->setEnabled(manual);
  // The handler is also called from the constructor, WriteEdits and SetInputsEnabled. Comparing
  // with the model makes sure that only a real change of the box discards the results.
  if (Model.CheckBoxAutomaticWaterDepth != CheckBoxAutomaticWaterDepth->isChecked()) {
    Model.CheckBoxAutomaticWaterDepth = CheckBoxAutomaticWaterDepth->isChecked();
    EditChange();
  }
}

void TFormConvertPressureToElevation::CheckBoxStoreDataClick() {
  const bool store = CheckBoxStoreData->isChecked();
  LabelOutputFolder->setEnabled(store);
  EditOutputFolder->setEnabled(store);
  ButtonBrowseOutDir->setEnabled(store);
  // Storing is part of every input record: a changed box marks the shown results, and the
  // records a saved project hands to its post-analysis step, as out of date.
  if (Model.CheckBoxStoreData != store) {
    Model.CheckBoxStoreData = store;
    EditChange();
  }
}

// Discards the results on each call, even when the same item is chosen again. Code that must keep
// them sets the three offset controls itself instead of calling this.
void TFormConvertPressureToElevation::ComboBoxOffsetAdjustmentChange() {
  EditChange();
  const bool user = ComboBoxOffsetAdjustment->currentIndex() == 1;
  Model.OffsetAdjustment = std::max(0, ComboBoxOffsetAdjustment->currentIndex());
  LabelOffset->setEnabled(user);
  EditOffset->setEnabled(user);
  ButtonDetails13->setEnabled(user);
}

void TFormConvertPressureToElevation::ShowDetailsButtons() {
  // With a single file the edit holds its value, so the per-file buttons appear from two files on.
  const bool show = Model.Files.NoDataFiles() > 1;
  for (QPushButton* b : {ButtonDetails1, ButtonDetails2, ButtonDetails5, ButtonDetails6,
                         ButtonDetails11, ButtonDetails13, ButtonDetails18})
    b->setVisible(show);
}

void TFormConvertPressureToElevation::ButtonBrowseFilesClick() {
  // Opening the dialog is enough to discard the shown results, whether or not it ends with OK.
  EditChange();
  TFormAddFile dialog(this);
  // The dialog lives on the stack, so Qt must not delete it when it closes.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.SetFiles(Model.Files.FilesTestParameters);
  connect(dialog.ButtonOK, &QPushButton::clicked, this,
          [this, &dialog] { ButtonAddFilesOKClick(&dialog); });
  ExecDialog(&dialog);
}

// The edits are read before the list is merged, so values typed but not yet taken over count for
// the new files. Messages come after WriteEdits, when the window already shows the final list.
void TFormConvertPressureToElevation::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  ReadEdits();
  const std::vector<TPressureCheck> messages =
      PressureAddFilesOK(Model, Dialog->FileList, UiPrompt());
  WriteEdits();
  for (const TPressureCheck& m : messages) UiPrompt().Tell(m.Message, m.Kind);
  Dialog->accept();
  EditChange();
}

// Uses the add-files dialog without showing it: it builds the file list, and the same OK path as
// for the user's choice takes it over.
void TFormConvertPressureToElevation::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  ButtonAddFilesOKClick(&dialog);
}

// Replaces the file list by the one another window hands over. Each pass of the loop adds one
// entry to every array, which keeps index f the same file in all of them.
void TFormConvertPressureToElevation::TakeHandOver(const TTimeSeriesHandOver& H) {
  TPressureModel& M = Model;
  M.Files = TBatchFileArrays{};
  M.WaterDepth.clear();
  M.ElevationPressure.clear();
  for (const TTimeSeriesHandOverFile& f : H.Files) {
    M.Files.FileNames.push_back(f.FileName);
    TDataFileTestParameters p = f.TestParameters;
    p.FileName = f.FileName;
    M.Files.FilesTestParameters.push_back(p);
    M.Files.HeadLineNo.push_back(f.HeadLineNo);
    M.Files.SampleFreq.push_back(f.SampleFreq);
    M.Files.Gauge1ChannelNo.push_back(f.ChannelNo);
    M.Files.Gauge1CalibFunction.push_back(f.CalibFunction);
    M.Files.Offset.push_back(f.Offset);
    M.WaterDepth.push_back(f.WaterDepth);
    M.ElevationPressure.push_back(f.ElevationPressure);
  }
  M.EditDataFiles = H.EditDataFiles;
  M.EditNoHeadlines = H.EditNoHeadlines;
  M.EditSampleFreq = H.EditSampleFreq;
  // The per-channel texts are built from the lists just filled, while those for headlines and
  // sample frequency come ready from the sender.
  M.EditGauge1CoulumnNo = ShowIntegerListsText(M.Files.Gauge1ChannelNo);
  M.EditGauge1CalibCoef = ShowStringListsText(M.Files.Gauge1CalibFunction);
  M.EditOffset = ShowFloatListsText(M.Files.Offset);
  M.EditElevationPressureTransducer = ShowFloatListsText(M.ElevationPressure);
  M.EditWaterDepth = ShowFloatListsText(M.WaterDepth);
  M.CheckBoxAutomaticWaterDepth = H.AutomaticWaterDepth;
  WriteEdits();
  CheckBoxAutomaticWaterDepthClick();
  EditChange();
}

void TFormConvertPressureToElevation::ButtonBrowseOutDirClick() {
  std::string start = Text(EditOutputFolder);
  // With an error code is_directory reports a path it cannot examine as no folder instead of
  // throwing.
  std::error_code ec;
  // A folder that is not there (or none typed) opens the chooser in the default data folder.
  if (start.empty() || !std::filesystem::is_directory(start, ec))
    start = MainSettings().DefaultDataFilesDir;
  // A ChooseFolder function, when set, takes the place of the system dialog. An empty result from
  // either means that no folder was chosen and the edit is left alone.
  const std::string chosen =
      ChooseFolder
          ? ChooseFolder(start)
          : QFileDialog::getExistingDirectory(this, "Output folder", QString::fromStdString(start))
                .toStdString();
  if (!chosen.empty()) {
    // setText emits no textEdited, so EditChange has to be called here.
    SetText(EditOutputFolder, chosen);
    EditChange();
  }
}

void TFormConvertPressureToElevation::ButtonShowFileClick() {
  // With several files the first one is opened. The typed text is used only while the list is
  // empty.
  std::string name = Model.Files.FileNames.empty() ? Text(EditDataFiles) : Model.Files.FileNames[0];
  if (name.empty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(name)));
}

void TFormConvertPressureToElevation::ShowDetailsClick(QPushButton* Button) {
  const QString name = Button->objectName();
  if (!name.startsWith("ButtonDetails")) return;
  // "ButtonDetails" has 13 letters, so the rest of the name is the code: ButtonDetails11 gives 11.
  const std::int32_t code = name.mid(13).toInt();
  ReadEdits();
  auto* label = findChild<QLabel*>(PressureDetailsLabel(code));
  auto* edit = findChild<QLineEdit*>(PressureDetailsEdit(code));
  if (!label || !edit) return;
  TFormShowDetailsPressureToElevation dialog(
      this, Model, code, label->text().toStdString(),
      [this, edit](const std::string& t) {
        // The text that the dialog passes back is shown in the row's edit and read into the model
        // at once, so the two do not drift apart.
        SetText(edit, t);
        ReadEdits();
      },
      [this] { EditChange(); });
  ExecDialog(&dialog);
}

void TFormConvertPressureToElevation::MainMenuAdvancedOptionsClick() {
  // The dialog gets the window's own options by reference. By the time the callback runs they hold
  // the new values, and what is left to do is to drop the results made with the old ones.
  auto* dialog = new TFormMoreOptionsPressureToElevation(
      this, Model.Options, [this] { UpdateMenuStartStopCalc(false); });
  ShowOptionsDialog(dialog);
}

void TFormConvertPressureToElevation::SetInputsEnabled(bool Enabled) {
  // Nothing the run reads may change while it polls: every row, check box and button of the
  // input panel but Stop.
  QWidget* runButtons = ButtonStopCalc->parentWidget();
  // Disabling a widget in Qt disables everything inside it, so the direct children are enough. The
  // container of the run buttons is left out to keep Stop usable, and Start is switched on its own
  // below.
  for (QWidget* w : ScrollPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != runButtons) w->setEnabled(Enabled);
  ButtonStartCalc->setEnabled(Enabled);
  MainMenuAdvancedOptions->setEnabled(Enabled);
  if (Enabled) {
    // The loop above has enabled every row, including those whose box keeps them off: the depth in
    // automatic mode and the folder without storing. The handlers put that right.
    CheckBoxAutomaticWaterDepthClick();
    CheckBoxStoreDataClick();
    // Set by hand for the same reason as in WriteEdits: this also runs at the end of a run, whose
    // fresh results must not be discarded.
    const bool user = ComboBoxOffsetAdjustment->currentIndex() == 1;
    LabelOffset->setEnabled(user);
    EditOffset->setEnabled(user);
    ButtonDetails13->setEnabled(user);
  }
}

// ---- the run ------------------------------------------------------------------------------------

void TFormConvertPressureToElevation::ButtonStartCalcClick() {
  if (Running()) return;
  stopped_ = false;
  ErrorStrList.clear();
  WarningStrList.clear();
  StoredFiles.clear();
  LabelStatusBar1->setText(kIdleStatus);
  LabelStatusBar1->setToolTip(QString());
  ReadEdits();
  // A file that moved: the user may name its new folder; the list takes the new names.
  const auto missingFile = [this](std::size_t f) {
    TBatchFileArrays& F = Model.Files;
    EditDataFiles->setFocus();
    if (UiPrompt().Ask(
            "The file: " + F.FileNames[f] + " no longer exists\r\rSpecify new directory for file?",
            TPromptKind::Error, TPromptButtons::YesNo) != TPromptAnswer::Yes)
      return false;
    TDynamicVectorString moved;
    // The new list must have as many names as the old one, since all other per-file arrays keep
    // their indices.
    if (!SpecifyNewDirectory ||
        !SpecifyNewDirectory(F.FileNames, static_cast<std::int32_t>(f), moved) ||
        moved.size() != F.FileNames.size())
      return false;
    F.FileNames = moved;
    for (std::size_t i = 0; i < moved.size() && i < F.FilesTestParameters.size(); ++i)
      F.FilesTestParameters[i].FileName = moved[i];
    // With one file the edit shows the name itself; with more it does not, so its text stays.
    if (F.FileNames.size() == 1) Model.EditDataFiles = F.FileNames[0];
    return true;
  };
  // The check may change the model, for instance through the renamed files, so the edits are
  // rewritten before its result is looked at. A refused start returns before the old results are
  // discarded.
  const TPressureCheck check = CheckPressureInputs(Model, missingFile);
  WriteEdits();
  if (!Report(check)) return;
  UpdateMenuStartStopCalc(false);
  ComboBoxSelectDataFile->clear();
  // Series 2, the target, is left out, so an added standard spectrum survives a new run.
  for (int k = 0; k < 2; ++k) ChartTransferFunction->Series(k)->Clear();
  SeriesEta->Clear();
  const std::int32_t n = Model.Files.NoDataFiles();
  // One empty row for every channel of every file. A row that stays empty means not converted.
  EtaArray.assign(static_cast<std::size_t>(TotalResultItems(Model.Files.Gauge1ChannelNo)), {});
  PressureToElevationResultsInputArray.clear();
  // The workers are given these records, not the model. The list is complete before the first
  // worker is made and is also what a project saves beside its results.
  for (std::int32_t f = 0; f < n; ++f)
    PressureToElevationResultsInputArray.push_back(PressureFillInputRecord(Model, f, Settings));
  MainMenuStartCalculation->setEnabled(false);
  ButtonStartCalc->setEnabled(false);
  MainMenuStopCalculation->setEnabled(true);
  ButtonStopCalc->setEnabled(true);
  // F5 moves from Start to Stop while the run lasts. Two enabled actions with the same key would
  // be ambiguous to Qt and neither would fire; EndRun moves it back.
  MainMenuStartCalculation->setShortcut(QKeySequence());
  MainMenuStopCalculation->setShortcut(QKeySequence(Qt::Key_F5));
  TBatchRun::THooks hooks;
  hooks.CreateWorker = [this](std::int32_t f) {
    auto* w = new TCalcSingleFileInSeparateThreadConvertPressureToElevation(Settings);
    w->PassParametersToThread(PressureToElevationResultsInputArray[static_cast<std::size_t>(f)]);
    w->Gravity = Gravity;
    return TWorkerPtr<TWorkerThread>(w);
  };
  // One worker per slot for the run; a finished file is picked and its slot given the next file at
  // once, the timer only redraws.
  hooks.PassParameters = [this](std::int32_t f, TWorkerThread& w) {
    auto& p = static_cast<TCalcSingleFileInSeparateThreadConvertPressureToElevation&>(w);
    p.PassParametersToThread(PressureToElevationResultsInputArray[static_cast<std::size_t>(f)]);
    p.Gravity = Gravity;
  };
  // PollRun works on widgets and must run in the window's thread. The queued call posts it there,
  // whatever thread the wake comes from, and Qt drops it if the window is gone by then.
  hooks.Wake = [this] {
    QMetaObject::invokeMethod(
        this, [this] { PollRun(); }, Qt::QueuedConnection);
  };
  hooks.Progress = [](const TWorkerThread& w) {
    // The cast holds because CreateWorker makes workers of this one type only; the same goes for
    // the casts in the hooks around it.
    const auto& p =
        static_cast<const TCalcSingleFileInSeparateThreadConvertPressureToElevation&>(w);
    return PressureProgressThisFile(p.MeanProgressRead(), p.MeanProgressTimeDomainAnalysis());
  };
  hooks.Pick = [this](std::int32_t f, TWorkerThread& w) {
    PickFileResults(f, static_cast<TCalcSingleFileInSeparateThreadConvertPressureToElevation&>(w));
  };
  // Adds one item per channel when a file starts. The position of an item is later used as its
  // result index, so files have to start in the order of the list.
  hooks.Started = [this](std::int32_t f) {
    const auto i = static_cast<std::size_t>(f);
    for (const std::int32_t no : Model.Files.Gauge1ChannelNo[i])
      ComboBoxSelectDataFile->addItem(
          QString::fromStdString(ResultItemText(Model.Files.FileNames[i], no, false)));
  };
  // At least one slot is given, even if the number of processors reads as 0.
  run_ = std::make_unique<TBatchRun>(n, std::max(1, NumberOfProcessors), std::move(hooks));
  SetInputsEnabled(false);
  // One bar per slot that can be busy: 3 files on 8 processors need 3 bars, 20 files need 8.
  BeginWorkerProgress(std::min(n, std::max(1, NumberOfProcessors)));
  GroupBoxOutput->show();
  // A true result means that there is nothing to wait for, so the run is closed before the timer
  // is started.
  if (run_->Begin()) {
    EndRun();
    return;
  }
  RunTimer.start();
}

// Only asks the run to stop. The inputs stay locked and the run stays alive until PollRun finds no
// worker left.
void TFormConvertPressureToElevation::ButtonStopCalcClick() {
  if (run_) run_->RequestStop();
  stopped_ = true;
}

// Takes over the results of one finished file: its depths, elevations, messages and the name of a
// stored file. Each channel is judged on its own, so one failure does not cost the others their
// results.
void TFormConvertPressureToElevation::PickFileResults(
    std::int32_t f, TCalcSingleFileInSeparateThreadConvertPressureToElevation& w) {
  const auto i = static_cast<std::size_t>(f);
  const std::int32_t q0 = FirstResultItemOf(Model.Files.Gauge1ChannelNo, f);
  const TDynamicVectorInteger& nos = Model.Files.Gauge1ChannelNo[i];
  // The list gets the worker's number of channels before single depths are copied into it.
  // Channels that fail are not assigned below.
  Model.WaterDepth[i].resize(w.WaterDepth.size());
  // A failure of the whole file is listed once, not for each of its channels.
  if (!w.ErrorStr.empty())
    ErrorStrList.push_back(FilePartOfName(Model.Files.FileNames[i]) + ": " + w.ErrorStr);
  for (const std::string& warning : w.Warnings)
    WarningStrList.push_back(FilePartOfName(Model.Files.FileNames[i]) + " " + warning);
  if (w.FileWritten) StoredFiles.push_back(w.OutFileName);
  for (std::size_t j = 0; j < nos.size(); ++j) {
    // Result numbers run through all channels of all files. With channels 1;2 in the first file
    // and 3 in the second, the second file starts at q0 = 2, and its only channel is result 2.
    const auto q = static_cast<std::size_t>(q0) + j;
    const std::string text =
        j < w.ErrorStrConversion.size() ? w.ErrorStrConversion[j] : std::string();
    // A channel counts as converted only if it has no error text of its own, the worker as a whole
    // succeeded and both arrays have a place for it.
    if (text.empty() && w.CalcSuccesFull && j < w.EtaArray.size() && q < EtaArray.size()) {
      Model.WaterDepth[i][j] = w.WaterDepth[j];
      EtaArray[q] = w.EtaArray[j];
      // The first result is charted as soon as it arrives, while other files may still be running.
      // Later ones wait for the user's choice.
      if (q == 0) {
        ComboBoxSelectDataFile->setCurrentIndex(0);
        ComboBoxSelectDataFileChange();
      }
    } else {
      // The item is kept and only its text marked, because removing it would shift the index of
      // every result after it.
      ComboBoxSelectDataFile->setItemText(
          static_cast<int>(q),
          QString::fromStdString(ResultItemText(Model.Files.FileNames[i], nos[j], true)));
      // Skipped when the file has an error of its own, which is already in the list. A channel
      // without a text gets the general one.
      if (w.ErrorStr.empty())
        ErrorStrList.push_back(ResultItemText(Model.Files.FileNames[i], nos[j], false) + ": " +
                               (text.empty() ? std::string("Calculation failed") : text));
    }
  }
}

void TFormConvertPressureToElevation::PollRun() {
  // Wake calls are queued, so one can still arrive after EndRun has dropped the run.
  if (!run_) return;
  const bool done = run_->Poll();
  // Towards the end fewer slots are in use than bars are shown, so the surplus bars are removed
  // from the end.
  while (static_cast<std::int32_t>(EachCalcProgressBar.size()) > run_->Bars())
    DropLastWorkerProgress();
  // The run may be destroyed only when no worker is left. After a stop it can be done while
  // workers are still ending; the timer then keeps calling until this branch is reached.
  if (done && !run_->WorkersLeft()) {
    EndRun();
    return;
  }
  if (done) {
    // Stopped: the given-up workers end at their next check; the window waits for them.
    ShowCalculationTerminated();
    return;
  }
  const std::vector<TBatchRun::TSlotStatus> status = run_->SlotStatus();
  const TDynamicVectorString& names = Model.Files.FileNames;
  for (std::size_t k = 0; k < status.size(); ++k) {
    // A negative file number becomes a huge index in this cast, fails the test below and gives an
    // empty tool tip.
    const auto f = static_cast<std::size_t>(status[k].File);
    ShowWorkerProgress(k, QString::fromStdString(status[k].Job), status[k].Progress,
                       f < names.size() ? QString::fromStdString(names[f]) : QString());
  }
  ShowTotalProgress(run_->TotalProgress());
}

// Called at each poll while stopped workers are ending and once more from EndRun, so its steps
// only set states and can be repeated.
void TFormConvertPressureToElevation::ShowCalculationTerminated() {
  ButtonStopCalc->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
  UpdateMenuStartStopCalc(false);
  LabelStatusBar1->setText("Calculation Aborted");
  LabelStatusBar1->show();
  ProgressBarTotal->hide();
  LabelStatusBar3->hide();
}

void TFormConvertPressureToElevation::EndRun() {
  RunTimer.stop();
  // Read before the run is destroyed in the next step, as the time is kept there.
  const std::string elapsed = run_ ? run_->ElapsedText() : std::string("00:00:00");
  run_.reset();
  EndWorkerProgress();
  // Also enables Start, which ComboBoxSelectDataFileChange takes as the sign that no run is going
  // on.
  SetInputsEnabled(true);
  ButtonStartCalc->setEnabled(true);
  MainMenuStartCalculation->setEnabled(true);
  ButtonStopCalc->setEnabled(false);
  MainMenuStopCalculation->setEnabled(false);
  MainMenuStartCalculation->setShortcut(QKeySequence(Qt::Key_F5));
  MainMenuStopCalculation->setShortcut(QKeySequence());
  if (stopped_) {
    ShowCalculationTerminated();
  } else {
    UpdateMenuStartStopCalc(true);
    std::string status = "Calculation Finished in " + elapsed;
    // Where the elevations went: the folder in the status line, every file in its tool tip.
    if (!StoredFiles.empty()) {
      // For two files the line reads "Calculation Finished in 00:00:12. 2 elevation files stored
      // in" and the folder. The folder is that of the first file; the tool tip has the full names.
      status += ". " + std::to_string(StoredFiles.size()) +
                (StoredFiles.size() == 1 ? " elevation file" : " elevation files") + " stored in " +
                std::filesystem::path(StoredFiles.front()).parent_path().string();
      std::string files = "Stored elevation files:";
      for (const std::string& f : StoredFiles) files += "\n" + f;
      LabelStatusBar1->setToolTip(QString::fromStdString(files));
    }
    LabelStatusBar1->setText(QString::fromStdString(status));
  }
  // Errors and warnings are shown for stopped runs as well, and only after the controls are usable
  // again.
  if (!ErrorStrList.empty())
    UiPrompt().Tell(PressureErrorsMessage(ErrorStrList), TPromptKind::Information);
  if (!WarningStrList.empty()) {
    std::string m = "Some elevations were bounded:\r\r";
    for (const std::string& l : WarningStrList) m += l + "\r";
    UiPrompt().Tell(m, TPromptKind::Warning);
  }
  // Sent last, after the messages have been answered, so a receiver finds the window in its final
  // state.
  emit CalculationFinished();
}

// ---- results ------------------------------------------------------------------------------------

void TFormConvertPressureToElevation::ComboBoxSelectDataFileChange() {
  TMarelogChart* c = ChartTransferFunction;
  SetupFreqDomainChartSeries(MainSpectraPlotMode());
  for (int k = 0; k < 2; ++k) c->Series(k)->Clear();
  SeriesEta->Clear();
  ChartSpectrumNote->setVisible(false);
  const int q = ComboBoxSelectDataFile->currentIndex();
  const TResultItem item = ResultItemOf(Model.Files.Gauge1ChannelNo, q);
  // Every index is tested before use, because the item may belong to a file that failed or has not
  // finished, or there may be no selection. An empty row is treated like one that does not exist.
  if (q < 0 || static_cast<std::size_t>(q) >= EtaArray.size() || item.File < 0 ||
      static_cast<std::size_t>(item.File) >= Model.WaterDepth.size() ||
      static_cast<std::size_t>(item.File) >= Model.ElevationPressure.size() ||
      static_cast<std::size_t>(item.File) >= Model.Files.SampleFreq.size() ||
      EtaArray[static_cast<std::size_t>(q)].empty()) {
    // During a run Start is disabled and an empty result is merely not ready, so no message is
    // shown. The same holds while a project is opened.
    if (ButtonStartCalc->isEnabled() && !opening_ && q >= 0)
      UiPrompt().Tell(kConversionNotPerformed, TPromptKind::Information);
    c->Refresh();
    ChartTimeSeries->Refresh();
    return;
  }
  // Set only after the early return above, so it is matched by the restore at the end.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto f = static_cast<std::size_t>(item.File);
  const auto k = static_cast<std::size_t>(item.Entry);
  const TPressureOptions& o = Model.Options;
  const double sampleFreq = Model.Files.SampleFreq[f];
  // The elevations may have fewer samples than the file, so their own rate is used for the time
  // axis and the spectrum. With a decimation of 4, a 100 Hz file gives 25 Hz.
  const double fs =
      sampleFreq / DisplayDecimation(o.EnableDownSampling, sampleFreq, o.DownSamplingFrequency);
  // The specific weight of the water: with a gravity of 9.81 m/s² and 1000 kg/m³ it is 9810 N/m³.
  const double gamma = Gravity * o.PresConvDensity;
  const double depth = k < Model.WaterDepth[f].size() ? Model.WaterDepth[f][k] : 0.0;
  const double elevation =
      k < Model.ElevationPressure[f].size() ? Model.ElevationPressure[f][k] : 0.0;
  // Writing by code emits no textEdited, so showing the calculated depth does not discard the
  // results.
  if (CheckBoxAutomaticWaterDepth->isChecked()) SetText(EditWaterDepth, ShownWaterDepth(depth));

  TVectorSink tf;
  tf.x.reserve(10000);
  tf.y.reserve(10000);
  // The level of the transducer is passed relative to the surface and is negative below it: 0.5 m
  // above the bed in 10 m of water gives -9.5.
  PlotPressureTransferFunction(fs, gamma, depth, elevation - depth, o.PresConvCutOffHValue,
                               o.DoPresConvCutOff, tf);
  // Finds the first point where the curve is no longer above 0.001; if there is none, the last
  // point stands. Writing the test as a negation also makes it stop at a NaN.
  std::size_t cut = tf.y.empty() ? 0 : tf.y.size() - 1;
  for (std::size_t i = 0; i < tf.y.size(); ++i) {
    if (!(tf.y[i] > 0.001)) {
      cut = i;
      break;
    }
  }
  // The axis shows twice the frequency found, but not more than the curve has: 1.5 Hz on a curve
  // up to 5 Hz gives 3 Hz, while 4 Hz gives 5 Hz. This and the maximum are taken before the
  // vectors are moved into the series.
  const double xmax = tf.x.empty() ? fs : std::min(2.0 * tf.x[cut], tf.x.back());
  const double tfMax = tf.y.empty() ? 1.0 : *std::max_element(tf.y.begin(), tf.y.end());
  c->Series(1)->SetData(std::move(tf.x), std::move(tf.y));

  const TDynamicVectorSingle& row = EtaArray[static_cast<std::size_t>(q)];
  TDynamicVector data(row.begin(), row.end());
  const auto N = static_cast<std::int64_t>(data.size());
  const std::int32_t B = WelchBlockLength(fs, N);
  double specMax = 0.0;
  // A block length of 0 means the record is too short for a spectrum. The series was cleared above
  // and stays empty, and the note explains why.
  if (B == 0) {
    ChartSpectrumNote->setVisible(true);
  } else {
    TDynamicVector spectrum;
    bool failed = false;
    const bool cancel = false;
    CalcSpectrumWelch({false, fs, 0.2, 0.2, 0.0, 1e99, static_cast<std::int32_t>(N), B}, data,
                      spectrum, failed, cancel);
    const bool stairs = OldSpectraPlotMode == 0;
    TDynamicVector x(spectrum.size());
    for (std::size_t l = 0; l < spectrum.size(); ++l)
      x[l] = SpectrumChartFrequency(static_cast<std::int32_t>(l), fs, B, stairs);
    for (const double s : spectrum) specMax = std::max(specMax, s);
    c->Series(0)->SetData(std::move(x), std::move(spectrum));
  }
  c->BottomAxis()->setRange(0.0, xmax > 0 ? xmax : 1.0);
  c->LeftAxis()->setRange(0.0, 1.1 * (tfMax > 0 ? tfMax : 1.0));
  // The target widens the axis only while it is shown. The highest value gets a margin of 10 %,
  // and a range without positive values falls back to 1.
  const double target = c->Series(2)->Active() ? c->Series(2)->MaxYValue() : 0.0;
  const double right = std::max(specMax, target);
  c->RightAxis()->setRange(0.0, 1.1 * (right > 0 ? right : 1.0));

  TDynamicVector t(data.size());
  // Both start at 0, so the still water level is always inside the axis range.
  double mn = 0.0, mx = 0.0;
  for (std::size_t l = 0; l < data.size(); ++l) {
    t[l] = static_cast<double>(l) / fs;
    mn = std::min(mn, data[l]);
    mx = std::max(mx, data[l]);
  }
  SeriesEta->SetData(std::move(t), std::move(data));
  // N samples span N - 1 intervals: 1000 samples at 10 Hz end at 99.9 s. N was taken before the
  // data was moved into the series.
  ChartTimeSeries->BottomAxis()->setRange(0.0, N > 1 ? static_cast<double>(N - 1) / fs : 1.0);
  // From -0.8 to 1.2 m the axis runs from -0.84 to 1.26. A record of zeros only has no extent and
  // gets -1 to 1.
  ChartTimeSeries->LeftAxis()->setRange(mn < mx ? 1.05 * mn : -1.0, mn < mx ? 1.05 * mx : 1.0);
  c->Refresh();
  ChartTimeSeries->Refresh();
  QApplication::restoreOverrideCursor();
}

// Returns an empty string when the choice was cancelled, which callers take as the sign to do
// nothing. A name gets the extension that belongs to the chosen filter.
std::string TFormConvertPressureToElevation::SaveFileName(const std::string& Caption,
                                                          const std::string& Folder,
                                                          const std::string& Filter,
                                                          const std::string& DefaultExt) {
  const TSaveFileRequest request{Caption, Folder, Filter, DefaultExt};
  const TSaveFileChoice choice = ChooseSaveFile(request);
  if (choice.FileName.empty()) return {};
  return NameWithDefaultExtension(choice.FileName, ChosenSaveExtension(request, choice));
}

namespace {
void RememberFolderOf(TRememberedFolder& Folder, const std::string& File) {
  // The slash at the end marks the text as a folder rather than a file name for the next dialog.
  Folder = std::filesystem::path(File).parent_path().string() + "/";
}
}  // namespace

void TFormConvertPressureToElevation::ExportTransferFunctionClick() {
  const std::string name =
      SaveFileName("Export Transfer Function", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  // The folder is remembered before writing, so the next dialog opens there even if the write
  // fails.
  RememberFolderOf(DefaultTableDir, name);
  try {
    WriteSeriesToFile(*ChartTransferFunction->Series(1), name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormConvertPressureToElevation::ExportSpectraClick() {
  const std::string name =
      SaveFileName("Export Surface Spectra", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  const TChartSeries* s = ChartTransferFunction->Series(0);
  // The bin width is taken from the first two points, so a spectrum with fewer cannot be exported.
  if (s->Count() < 2) return;
  RememberFolderOf(DefaultTableDir, name);
  // The stairs' half-bin shift is removed: lines at l fs / B.
  const double d = s->XValues()[1] - s->XValues()[0];
  // Only mode 0 was charted with the shift, and the mode that counts is the one the series was
  // built with. In the example of 0.01 Hz bins a step starting at 0.045 Hz is written as 0.05 Hz.
  const double shift = s->Kind() == TSeriesKind::Area && OldSpectraPlotMode == 0 ? 0.5 * d : 0.0;
  TDynamicVector x = s->XValues();
  for (double& v : x) v += shift;
  try {
    WriteSeriesPointsToFile(x, s->YValues(), name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormConvertPressureToElevation::ExportElevationTimeSeriesClick() {
  const std::string name =
      SaveFileName("Export Elevation Time Series", DefaultTableDir, kTableFilter, "txt");
  if (name.empty()) return;
  RememberFolderOf(DefaultTableDir, name);
  try {
    WriteSeriesToFile(*SeriesEta, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormConvertPressureToElevation::SaveChartAsClick(TMarelogChart* Chart) {
  const std::string name = SaveFileName("Save Chart As", DefaultGraphDir,
                                        "Bitmap *.bmp|*.bmp|PNG *.png|*.png|PDF *.pdf|*.pdf|"
                                        "SVG vector picture *.svg|*.svg",
                                        "bmp");
  if (name.empty()) return;
  // Charts have their own remembered folder, apart from the one for exported tables.
  RememberFolderOf(DefaultGraphDir, name);
  try {
    SaveChartToFile(Chart, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

double TFormConvertPressureToElevation::TargetSpectrumMaxFrequency() const {
  // The axis as it stands now, so on a zoomed chart the limit is that of the zoomed view.
  return ChartTransferFunction->BottomAxis()->range().upper;
}
TChartSeries* TFormConvertPressureToElevation::TargetSeries() {
  return ChartTransferFunction->Series(2);
}
const TChartSeries* TFormConvertPressureToElevation::ChartedSpectrumSeries() const {
  return ChartTransferFunction->Series(0);
}
QCPAxis* TFormConvertPressureToElevation::DensityAxis() const {
  return ChartTransferFunction->RightAxis();
}

void TFormConvertPressureToElevation::AddStandardSpectrumClick() {
  const TResultItem item =
      ResultItemOf(Model.Files.Gauge1ChannelNo, ComboBoxSelectDataFile->currentIndex());
  // No selection, or one that belongs to no file, leaves nothing to take the parameters from.
  if (item.File < 0) return;
  const TDataFileTestParameters& p =
      Model.Files.FilesTestParameters[static_cast<std::size_t>(item.File)];
  TFormAddStandardSpectrum dialog(this);
  bool allSet = true;
  // A length scale that is zero or negative counts as not given and is replaced by 1.
  dialog.SetAddSpectrumParameters(p.LengthScale > 0 ? p.LengthScale : 1.0, p, 0, 0, allSet);
  dialog.FormToAddSpectrum = this;
  ExecDialog(&dialog);
}

// Hands over the pressure file and the channel behind the selected result, not the converted
// elevations.
void TFormConvertPressureToElevation::OpenInFilteringClick() {
  const TResultItem item =
      ResultItemOf(Model.Files.Gauge1ChannelNo, ComboBoxSelectDataFile->currentIndex());
  if (item.File < 0 || !OpenInFilteringHook()) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  // The entry of a result item is the position of the channel within its file, not the channel
  // number, so the number has to be looked up.
  const auto f = static_cast<std::size_t>(item.File);
  TSignalHandOver h;
  h.DataFile = Model.Files.FileNames[f];
  h.Channels = IntToStr(Model.Files.Gauge1ChannelNo[f][static_cast<std::size_t>(item.Entry)]);
  h.NoHeadlines = IntToStr(Model.Files.HeadLineNo[f]);
  h.SampleFreq = FloatToStrGeneral(Model.Files.SampleFreq[f]);
  OpenInFilteringHook()(h);
}

void TFormConvertPressureToElevation::OpenInShowSignalClick() {
  const TResultItem item =
      ResultItemOf(Model.Files.Gauge1ChannelNo, ComboBoxSelectDataFile->currentIndex());
  if (item.File < 0 || !OpenInShowSignalHook()) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  // The selected result channel of its file: channel, offset and calibration as texts.
  const auto f = static_cast<std::size_t>(item.File);
  const auto k = static_cast<std::size_t>(item.Entry);
  // Reads the value of file f and channel k, or the fallback when either list is too short. The
  // fallbacks leave the signal unchanged: an offset of 0 and the calibration X.
  const auto at = [f, k](const auto& m, auto fallback) {
    return f < m.size() && k < m[f].size() ? m[f][k] : fallback;
  };
  TSignalHandOver h;
  h.DataFile = Model.Files.FileNames[f];
  h.Channels = IntToStr(Model.Files.Gauge1ChannelNo[f][k]);
  h.Offset = FloatToStrGeneral(at(Model.Files.Offset, 0.0));
  h.Calib = at(Model.Files.Gauge1CalibFunction, std::string("X"));
  h.NoHeadlines = IntToStr(Model.Files.HeadLineNo[f]);
  h.SampleFreq = FloatToStrGeneral(Model.Files.SampleFreq[f]);
  OpenInShowSignalHook()(h);
}

void TFormConvertPressureToElevation::OpenInTimeSeriesClick() {
  // Unlike the two other targets this one gets every file, so the edits are read into the model
  // first.
  ReadEdits();
  if (Model.Files.FileNames.empty() || !OpenInTimeSeriesAnalysisHook()) {
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  // Every file with its pressure channels, analysed there as wave elevations from pressure.
  std::vector<TTimeSeriesHandOverFile> files;
  const TBatchFileArrays& F = Model.Files;
  // The arrays can differ in length, so each is tested by itself. A value that is not there keeps
  // the default of the hand-over record.
  for (std::size_t i = 0; i < F.FileNames.size(); ++i) {
    TTimeSeriesHandOverFile h;
    h.FileName = F.FileNames[i];
    if (i < F.FilesTestParameters.size()) h.TestParameters = F.FilesTestParameters[i];
    if (i < F.Gauge1ChannelNo.size()) h.ChannelNo = F.Gauge1ChannelNo[i];
    if (i < F.Gauge1CalibFunction.size()) h.CalibFunction = F.Gauge1CalibFunction[i];
    if (i < F.Offset.size()) h.Offset = F.Offset[i];
    if (i < Model.ElevationPressure.size()) h.ElevationPressure = Model.ElevationPressure[i];
    if (i < Model.WaterDepth.size()) h.WaterDepth = Model.WaterDepth[i];
    if (i < F.SampleFreq.size()) h.SampleFreq = F.SampleFreq[i];
    if (i < F.HeadLineNo.size()) h.HeadLineNo = F.HeadLineNo[i];
    files.push_back(std::move(h));
  }
  TTimeSeriesHandOver H = TimeSeriesHandOverOfFiles(std::move(files));
  H.EditDataFiles = EditDataFiles->text().toStdString();
  H.DataType = 1;
  H.AutomaticWaterDepth = CheckBoxAutomaticWaterDepth->isChecked();
  OpenInTimeSeriesAnalysisHook()(H);
}

// ---- project
// --------------------------------------------------------------------------------------

TPressureProject TFormConvertPressureToElevation::ToProject() const {
  TPressureProject P;
  const_cast<TFormConvertPressureToElevation*>(this)->ReadEdits();
  P.Model = Model;
  // isVisibleTo asks whether the group would show if the window did, so results are also saved
  // while the window itself is hidden. Without results the input records are left out as well.
  P.ResultsVisible =
      GroupBoxOutput->isVisibleTo(const_cast<TFormConvertPressureToElevation*>(this)) &&
      !EtaArray.empty();
  if (P.ResultsVisible) {
    P.Records = PressureToElevationResultsInputArray;
    for (int i = 0; i < ComboBoxSelectDataFile->count(); ++i)
      P.ResultItems.push_back(ComboBoxSelectDataFile->itemText(i).toStdString());
    P.SelectedItem = ComboBoxSelectDataFile->currentIndex();
    const TMarelogChart* c = ChartTransferFunction;
    P.TransferFunctionActive = c->Series(1)->Active();
    P.SurfaceSpectrumActive = c->Series(0)->Active();
    P.TargetActive = c->Series(2)->Active();
    P.EtaActive = SeriesEta->Active();
    const TChartSeries* t = c->Series(2);
    // The target points are kept as float, so a reopened project has them in single precision.
    for (std::size_t i = 0; i < t->Count(); ++i)
      P.TargetPoints.emplace_back(static_cast<float>(t->XValues()[i]),
                                  static_cast<float>(t->YValues()[i]));
    P.EtaArray = EtaArray;
  }
  return P;
}

bool TFormConvertPressureToElevation::SaveProject(const std::string& FileName,
                                                  std::int32_t Format) {
  // During a run the results are incomplete and still changing, so nothing is written.
  if (Running()) return false;
  // A project of an older version is overwritten only when the user agrees.
  TProjectFileState state;
  state.ProjectVersion = ProjectVersion;
  state.ProjectFormat = ProjectFormat;
  const TPressureProject P = ToProject();
  if (!SaveProjectFrame(FileName, Format, kPressureProjectType, state, UiPrompt(),
                        [&P](TMyFileStream& s) { WritePressureSection(s, P); }))
    return false;
  // Version and format are taken over only after the file was written. A refused or failed save
  // leaves them as they were, and the question about an older version comes again next time.
  ProjectVersion = MarelogVersion;
  ProjectFormat = Format;
  return true;
}

// Shows a read project. The flag is set for the whole time, because the calls below pass through
// handlers that would otherwise discard the results being restored.
void TFormConvertPressureToElevation::ApplyProject(const TPressureProject& P) {
  opening_ = true;
  Model = P.Model;
  PressureToElevationResultsInputArray = P.Records;
  WriteEdits();
  ComboBoxSelectDataFile->clear();
  if (P.ResultsVisible) {
    for (const std::string& t : P.ResultItems)
      ComboBoxSelectDataFile->addItem(QString::fromStdString(t));
    EtaArray = P.EtaArray;
    // Has to come before the target is filled, as a rebuild of the series would drop its points.
    // The second call, made when the selection is drawn below, finds the mode unchanged and keeps
    // them.
    SetupFreqDomainChartSeries(MainSpectraPlotMode());
    TChartSeries* target = ChartTransferFunction->Series(2);
    target->Clear();
    for (const auto& [x, y] : P.TargetPoints) target->AddXY(x, y);
    target->SetActive(P.TargetActive);
    ChartTransferFunction->Series(1)->SetActive(P.TransferFunctionActive);
    ChartTransferFunction->Series(0)->SetActive(P.SurfaceSpectrumActive);
    SeriesEta->SetActive(P.EtaActive);
    GroupBoxOutput->show();
    ComboBoxSelectDataFile->setCurrentIndex(P.SelectedItem);
    // With Start disabled a selected item without elevations is drawn empty and brings no message.
    // setCurrentIndex emits no activated, so the drawing is called directly.
    ButtonStartCalc->setEnabled(false);
    ComboBoxSelectDataFileChange();
    ButtonStartCalc->setEnabled(true);
  } else {
    GroupBoxOutput->hide();
    EtaArray.clear();
  }
  opening_ = false;
}

TPressureOpenResult TFormConvertPressureToElevation::OpenProject(const std::string& FileName,
                                                                 std::int32_t Format) {
  // The whole file is read into memory first and parsed from there, so the file is closed again
  // before any question is put to the user.
  std::string bytes;
  {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
      UiPrompt().Tell("Cannot open file " + FileName, TPromptKind::Error);
      return TPressureOpenResult::Failed;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  // The project is read into a local object, so the window keeps its contents if reading fails.
  TPressureProject P;
  TPressureOpen o;
  try {
    ReadPressureProject(bytes, Format, P, o, RebaseFileName);
  } catch (const std::exception&) {
    TProjectFileState state;
    // When the failed read ends as partly opened, what was read before the exception is shown. The
    // version is then taken over, but the format stays as it was.
    if (ProjectReadFailed(o.Newer(), state, UiPrompt()) == TOpenProjectResult::OpenedPartly) {
      ProjectVersion = o.Version;
      ApplyProject(P);
      return TPressureOpenResult::Opened;
    }
    return TPressureOpenResult::Failed;
  }
  ProjectVersion = o.Version;
  ProjectFormat = o.Format;
  ApplyProject(P);
  return TPressureOpenResult::Opened;
}
