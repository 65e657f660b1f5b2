/*
 * Finds calibration functions for wave gauges by pairing known gauge positions with the mean
 * signal of each channel there. The means come from stretches of data files, read in one run, or
 * from a data acquisition board, sampled one position at a time. Both ways fill the same arrays in
 * Model, indexed by position and then by channel, and CalcCalibsAndUpdateListView turns them into
 * the list and the fit chart. Edits write to Model when they are left, and changing an input drops
 * the means that depended on it. The flags inExit_ and rebuilding_ keep handlers quiet while a
 * handler runs or while code sets texts, so code that fills controls has to set and clear them in
 * step.
 */
#include "calibration/forms/form_wave_gauge_calibrator.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include "analysis/shared/forms/position_measuring_panel.h"
#include "calibration/calibration_report_values.h"
#include "calibration/forms/form_calibration_dialogs.h"
#include "calibration/reports/calibration_report.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "presentation/main_window_values.h"
#include "presentation/per_file_values.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"
#include "ui/report/report_preview.h"

namespace {

constexpr const char* kGeneralMessage = "One or more of the inputs are not valid";
constexpr const char* kChannelHint =
    "Channel numbers to analyse. For multiple channels separate each by semicolon. For all "
    "channels simply type all.";
// The index in this table is the Target that OpenIn receives: 0 and 1 take a single file, 2 to 5
// take a list of files. The availability table in BuildControls has to keep the same order.
constexpr const char* kOpenInTargets[] = {"Show Sampled Signal",   "Filtering",
                                          "Pressure to Elevation", "Time Series Analysis",
                                          "Reflection Analysis",   "3D Wave Analysis"};
// Opaque colours in 0xAARRGGBB form for the measured channels, used when no SeriesColor hook is
// set. They repeat after eight: channel index 8 takes 8 % 8 = 0 and is red again.
constexpr std::uint32_t kFallbackColors[] = {0xFFFF0000u, 0xFF008000u, 0xFF0000FFu, 0xFFFF8000u,
                                             0xFF800080u, 0xFF008080u, 0xFF808000u, 0xFF000000u};

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Runs a handler; an error it raises (a board that cannot be opened, a reader's or a
// conversion's error) is shown and ends the handler, as the window's default error handling.
template <typename F>
void Guarded(F&& f) {
  // The handlers run from Qt signals, and an exception must not travel through Qt's event loop.
  // Since the error stops here, callers can restore their flags and buttons on the line after the
  // call.
  try {
    f();
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// An empty name leaves the object name to the caller; RebuildPositionRows uses that to number its
// edits. The text is set before a handler is connected, so the start value triggers nothing.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, const char* hint = "") {
  auto* e = new QLineEdit(QString::fromUtf8(text), parent);
  if (*name) e->setObjectName(name);
  if (*hint) e->setToolTip(QString::fromUtf8(hint));
  e->setProperty("Tag", 100);
  return e;
}

// Auto default is switched off because in a dialog the Enter key, pressed in an edit, would
// otherwise click such a button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const char* hint = "") {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  if (*name) b->setObjectName(name);
  b->setAutoDefault(false);
  if (*hint) b->setToolTip(QString::fromUtf8(hint));
  return b;
}

// Compares after blanks are removed and letters raised, so "all" and "All" both mean the full
// channel list.
bool IsAll(const std::string& t) { return UpperCaseAscii(RemoveBlanks(t)) == "ALL"; }

// Reduces a file's parameters to what the channel list check needs. The channel numbers keep the
// order of the file's own table, which EditGaugeChannelNoExit and CalcPositionsFromDataFiles
// search.
TChannelListFile ChannelFile(const TDataFileTestParameters& p) {
  TDynamicVectorInteger table;
  for (const auto& c : p.Channel) table.push_back(c.ChannelNo);
  return {p.TotalChanNo, p.FormatDataFile, table};
}

}  // namespace

// The order matters: the drivers are loaded before boards can be detected, and TimerGraphics is
// only set once BuildControls has made the measuring panel.
TFormWaveGaugeCalibrator::TFormWaveGaugeCalibrator(QWidget* parent)
    : TWindowBase(parent), TCalibrationReportCommands(this) {
  setObjectName("FormWaveGaugeCalibrator");
  setWindowTitle("Wave Gauge Calibration");
  // The driver libraries are held while the window is open.
  if (const TGaugeBoardService& boards = GaugeBoardServiceHook(); boards.LoadDrivers) {
    boards.LoadDrivers();
    // The release function is kept from the service that did the loading, so the destructor does
    // not have to ask the hook again.
    unloadDrivers_ = boards.UnloadDrivers;
  }
  // Shows the menu at the cursor without waiting for a choice. Popup goes through this member, so
  // replacing it changes how the report menu is shown.
  PopupMenu = [](QMenu* m) { m->popup(QCursor::pos()); };
  BuildControls();
  connect(TimerGraphics, &QTimer::timeout, this, &TFormWaveGaugeCalibrator::TimerGraphicsTimer);
  // Puts the window in its first state. BuildControls leaves the position panel empty; this call
  // ends in EditNoPointsExit, which reads the start text "2" and creates two position rows, and it
  // hides the board controls for the data file source.
  Guarded([this] { ComboBoxSourceChange(); });
}

// The measurement has to end before the drivers are released, because its sampler came from the
// same board service. AbortMeasurement also sets CloseCalib, so no message appears while the
// window goes away.
TFormWaveGaugeCalibrator::~TFormWaveGaugeCalibrator() {
  DetachEditExits(this);
  AbortMeasurement();
  if (unloadDrivers_) unloadDrivers_();
}

// Converts a length meant for 96 dpi to the screen's resolution: S(200) is 200 at 96 dpi and 200 *
// 144 / 96 = 300 at 144 dpi.
int TFormWaveGaugeCalibrator::S(int X) const {
  return static_cast<int>(std::lround(X * logicalDpiX() / 96.0));
}

// Takes the larger value per direction. At 96 dpi a hint of 1100 x 600 gives 1100 x 760.
QSize TFormWaveGaugeCalibrator::OpeningSize() const {
  const QSize hint = sizeHint();
  return QSize(std::max(hint.width(), S(1000)), std::max(hint.height(), S(760)));
}

// Creates the controls that live as long as the window; the rows per position come later from
// RebuildPositionRows. Handlers are connected near the end, so the start values set on the way do
// not run them. In the input grid the last widget of a line advances the row counter.
void TFormWaveGaugeCalibrator::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  auto* top = new QSplitter(Qt::Horizontal, this);
  top->setObjectName("SplitterTop");
  top->setChildrenCollapsible(false);

  // ---- input ----
  auto* scroll = new QScrollArea(top);
  scroll->setWidgetResizable(true);
  GroupBoxInput = new QGroupBox("Input");
  GroupBoxInput->setObjectName("GroupBoxInput");
  // The group box was made without a parent; the scroll area takes ownership here.
  scroll->setWidget(GroupBoxInput);
  auto* grid = new QGridLayout(GroupBoxInput);
  int row = 0;
  grid->addWidget(new QLabel("Source", GroupBoxInput), row, 0);
  ComboBoxSource = new QComboBox(GroupBoxInput);
  ComboBoxSource->setObjectName("ComboBoxSource");
  // The item order is the source number used throughout: index 0 means data files, and the others
  // are compared with kManufacturerDT and kManufacturerNI. Projects store the index too, so
  // reordering the items would change what a stored project means.
  ComboBoxSource->addItems({"Data File", "Data Translation Board", "National Instrument Board"});
  grid->addWidget(ComboBoxSource, row++, 1, 1, 2);
  LabelBoard = new QLabel("Board", GroupBoxInput);
  ComboBoxBoard = new QComboBox(GroupBoxInput);
  ComboBoxBoard->setObjectName("ComboBoxBoard");
  ButtonRedetectBoards = MakeButton(GroupBoxInput, "ButtonRedetectBoards", "Redetect");
  grid->addWidget(LabelBoard, row, 0);
  grid->addWidget(ComboBoxBoard, row, 1);
  grid->addWidget(ButtonRedetectBoards, row++, 2);
  LabelDTInputType = new QLabel("Input Type", GroupBoxInput);
  ComboBoxDTInputType = new QComboBox(GroupBoxInput);
  ComboBoxDTInputType->setObjectName("ComboBoxDTInputType");
  grid->addWidget(LabelDTInputType, row, 0);
  grid->addWidget(ComboBoxDTInputType, row++, 1, 1, 2);
  LabelInputFile = new QLabel("Data Files", GroupBoxInput);
  EditDataFiles = MakeEdit(GroupBoxInput, "EditDataFiles", "",
                           "Directory and name of data file (right click for recent files). For "
                           "multiple file selection click the Browse button.");
  EditDataFiles->setProperty("Tag", 0);
  EditDataFiles->setMinimumWidth(S(220));
  ButtonBrowse = MakeButton(GroupBoxInput, "ButtonBrowse", "Browse");
  ButtonShowFile = MakeButton(GroupBoxInput, "ButtonShowFile", "Show file");
  grid->addWidget(LabelInputFile, row, 0);
  grid->addWidget(EditDataFiles, row, 1);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(ButtonBrowse);
  fileButtons->addWidget(ButtonShowFile);
  grid->addLayout(fileButtons, row++, 2);
  LabelNumberOfHeadLines = new QLabel("Number of Headlines", GroupBoxInput);
  EditNoHeadlines = MakeEdit(GroupBoxInput, "EditNoHeadlines", "7");
  ButtonDetails1 = MakeButton(GroupBoxInput, "ButtonDetails1", "Details",
                              "Click to specify number of headlines for each file");
  grid->addWidget(LabelNumberOfHeadLines, row, 0);
  grid->addWidget(EditNoHeadlines, row, 1);
  grid->addWidget(ButtonDetails1, row++, 2);
  LabelGaugeChannelNo = new QLabel("Channels (sep. by semicolon)", GroupBoxInput);
  EditGaugeChannelNo = MakeEdit(GroupBoxInput, "EditGaugeChannelNo", "All");
  ButtonDetails2 = MakeButton(GroupBoxInput, "ButtonDetails2", "Details",
                              "Click to specify channel numbers for each file");
  grid->addWidget(LabelGaugeChannelNo, row, 0);
  grid->addWidget(EditGaugeChannelNo, row, 1);
  grid->addWidget(ButtonDetails2, row++, 2);
  grid->addWidget(new QLabel("Number of points", GroupBoxInput), row, 0);
  EditNoPoints = MakeEdit(GroupBoxInput, "EditNoPoints", "2");
  grid->addWidget(EditNoPoints, row++, 1);
  grid->addWidget(new QLabel("Order of polynomial:", GroupBoxInput), row, 0);
  EditPolyOrder = MakeEdit(GroupBoxInput, "EditPolyOrder", "1");
  grid->addWidget(EditPolyOrder, row++, 1);
  // The position rows get a panel and a grid of their own, so that adding or removing positions
  // does not shift the rows of the outer grid.
  positionPanel_ = new QWidget(GroupBoxInput);
  positionPanel_->setObjectName("PanelPositions");
  positionGrid_ = new QGridLayout(positionPanel_);
  positionGrid_->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(positionPanel_, row++, 0, 1, 3);
  LabelSampleFreq = new QLabel("Sample Frequency [Hz]", GroupBoxInput);
  EditSampleFreq = MakeEdit(GroupBoxInput, "EditSampleFreq", "", "Sample frequency in Hz");
  ButtonDetails5 = MakeButton(GroupBoxInput, "ButtonDetails5", "Details",
                              "Click to specify sample frequency for each file");
  grid->addWidget(LabelSampleFreq, row, 0);
  grid->addWidget(EditSampleFreq, row, 1);
  grid->addWidget(ButtonDetails5, row++, 2);
  // These buttons edit values per file and make sense only with several files; ShowDetailsButtons
  // brings them back when more than one is loaded.
  for (QPushButton* b : {ButtonDetails1, ButtonDetails2, ButtonDetails5}) {
    b->setProperty("Tag", 111);
    b->hide();
  }
  ButtonOK = MakeButton(GroupBoxInput, "ButtonOK", "Calculate");
  ButtonCancel = MakeButton(GroupBoxInput, "ButtonCancel", "Cancel");
  ButtonCancel->setEnabled(false);
  auto* runRow = new QHBoxLayout;
  runRow->addWidget(ButtonOK);
  runRow->addWidget(ButtonCancel);
  runRow->addStretch(1);
  grid->addLayout(runRow, row++, 0, 1, 3);
  const char* hints[] = {"- Make sure the water is well mixed before calibrating the wave gauges",
                         "- Recalibrate wave gauges if water has changed conductivity",
                         ("- Test linearity of wave gauges before using only two points for "
                          "calibration")};
  for (int h = 0; h < 3; ++h) {
    auto* l = new QLabel(hints[h], GroupBoxInput);
    l->setWordWrap(true);
    grid->addWidget(l, row++, 0, 1, 3);
    // Only the third hint is kept, because RebuildPositionRows shows it just when two points are
    // used.
    if (h == 2) LabelHintLinearity = l;
  }
  // The empty last row takes up spare height, which keeps the inputs together at the top.
  grid->setRowStretch(row, 1);
  top->addWidget(scroll);

  // ---- output ----
  GroupBoxOutput = new QGroupBox("Output", top);
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* out = new QVBoxLayout(GroupBoxOutput);
  ListViewCalib = new TSortListView(GroupBoxOutput);
  ListViewCalib->setObjectName("ListViewCalib");
  // Several rows may be selected for copying and for OpenIn; the fit chart draws only when exactly
  // one is.
  ListViewCalib->setSelectionMode(QAbstractItemView::ExtendedSelection);
  out->addWidget(ListViewCalib, 1);
  auto* outRow = new QHBoxLayout;
  ButtonCalibrationReport =
      MakeButton(GroupBoxOutput, "ButtonCalibrationReport", "Calibration report");
  outRow->addWidget(ButtonCalibrationReport);
  outRow->addStretch(1);
  auto* legend = new QFrame(GroupBoxOutput);
  legend->setObjectName("PanelLegend");
  legend->setStyleSheet("background-color: rgb(40, 40, 40);");
  auto* legendLayout = new QHBoxLayout(legend);
  // The three colours match those CalcCalibsAndUpdateListView gives to reliability levels 2 and
  // up, 1 and 0. Change them together.
  const std::pair<const char*, const char*> legendLabels[] = {
      {"Red = Critical warnings", "rgb(250, 58, 0)"},
      {"Yellow = Warnings", "rgb(255, 255, 0)"},
      {"Green = No warnings", "rgb(0, 255, 0)"}};
  for (const auto& [text, color] : legendLabels) {
    auto* l = new QLabel(text, legend);
    l->setStyleSheet(QString("color: %1;").arg(color));
    legendLayout->addWidget(l);
  }
  outRow->addWidget(legend);
  out->addLayout(outRow);
  top->addWidget(GroupBoxOutput);
  // Extra width goes to the output side; the input column keeps its size.
  top->setStretchFactor(0, 0);
  top->setStretchFactor(1, 1);
  // The input column opens wide enough to show every input without scrolling sideways.
  scroll->setMinimumWidth(GroupBoxInput->sizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width() +
                          2 * scroll->frameWidth());
  root->addWidget(top, 3);

  // The panel makes the charts, the progress bar and the timer; the members set below are
  // shortcuts to its objects.
  Panel = new TPositionMeasuringPanel("Last measured position time series", true, this);
  PageControlChart = Panel->PageControlChart;
  ChartTimeSeries = Panel->ChartTimeSeries;
  ChartModelFit = Panel->ChartModelFit;
  ProgressBar = Panel->ProgressBar;
  TimerGraphics = Panel->TimerGraphics;
  ChartTimeSeries->BottomAxis()->setRange(0, 10);
  // The order of adding is relied on: ListViewCalibSelectItem writes the measured points to series
  // 0 and the fitted curve to series 1.
  ChartModelFit->AddSeries(TSeriesKind::Points, "Measured");  // SeriesModelFitPoints
  ChartModelFit->AddSeries(TSeriesKind::Line, "Fit");         // SeriesModelFitCurve
  ChartModelFit->Series(1)->SetColor(Qt::red);
  if (QCPGraph* g = ChartModelFit->Series(0)->Graph())
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::blue, Qt::blue, 6));
  for (TMarelogChart* c : {ChartTimeSeries, ChartModelFit}) c->setMinimumHeight(S(200));
  PageControlChart->setCurrentIndex(1);
  root->addWidget(Panel, 2);

  // ---- menus ----
  MainMenuCalculation = new QMenu("&Calculation", this);
  MainMenuCalculation->setObjectName("MainMenuCalculation");
  StartCalculation1 =
      MainMenuCalculation->addAction("&Start Calculation", this, [this] { ButtonCalcClick(); });
  StartCalculation1->setObjectName("StartCalculation1");
  StartCalculation1->setShortcut(QKeySequence(Qt::Key_F5));
  StartCalculation1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut limited to a widget and its children works only if the action belongs to that
  // widget, so the action is added to the window as well as the menu. F5 then starts this window's
  // calculation when focus is on one of its controls.
  addAction(StartCalculation1);

  PopupMenuListView = new QMenu(this);
  PopupMenuListView->setObjectName("PopupMenuListView");
  PopupMenuListView->addAction("Copy All", this,
                               [this] { ListViewCalib->CopyAllToClipBoard(true); });
  PopupMenuListView->addAction("Copy Selected", this,
                               [this] { ListViewCalib->CopySelctedToClipBoard(false); });
  PopupMenuListView->addAction("Save As...", this, [this] { PopUpListViewSaveAsClick(); });
  PopupMenuOpenChannelsIn = PopupMenuListView->addMenu("Open Selected Channels In:");
  PopupMenuOpenChannelsIn->setObjectName("PopUpMenuItemOpenChannelsIn");
  PopupMenuOpenChannelsIn->setToolTipsVisible(true);
  for (int t = 0; t < 6; ++t)
    OpenInActions.push_back(
        PopupMenuOpenChannelsIn->addAction(kOpenInTargets[t], this, [this, t] { OpenIn(t); }));
  // Recomputed each time the menu or its submenu opens, since the hooks may be installed after
  // this window was built and the source may have changed in between.
  const auto updateOpenIn = [this] {
    // Rows of a board name a board, not a data file: nothing to hand over.
    const bool files = ComboBoxSource->currentIndex() == 0;
    const bool available[] = {
        bool(OpenInShowSignalHook()),          bool(OpenInFilteringHook()),
        bool(OpenInPressureToElevationHook()), bool(OpenInTimeSeriesAnalysisHook()),
        bool(OpenInReflectionAnalysisHook()),  bool(OpenIn3DWaveAnalysisHook())};
    for (int t = 0; t < 6; ++t) {
      OpenInActions[t]->setEnabled(available[t] && files);
      // A missing target is reported before the board source, so the tip names the reason that
      // switching the source would not cure.
      OpenInActions[t]->setToolTip(!available[t] ? QString(kTargetNotAvailable)
                                   : files       ? QString()
                                                 : QString("Only channels of data files can be "
                                                                 "opened in other components"));
    }
  };
  updateOpenIn();
  connect(PopupMenuListView, &QMenu::aboutToShow, this, updateOpenIn);
  connect(PopupMenuOpenChannelsIn, &QMenu::aboutToShow, this, updateOpenIn);
  ListViewCalib->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListViewCalib, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // For a scrolling view Qt gives the point in coordinates of the viewport, not of the widget,
    // so it is mapped from there; otherwise the menu would be off by the frame and header.
    PopupMenuListView->popup(ListViewCalib->viewport()->mapToGlobal(at));
  });

  PopupMenuReport = new QMenu(this);
  PopupMenuReport->setObjectName("PopupMenuReport");
  AddReportCommands(PopupMenuReport);

  PopupMenuRecentFiles = new QMenu(this);
  EditDataFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  // The custom policy replaces the edit's standard menu. The recent files are filled in on each
  // request, so files added since the last time are included.
  connect(EditDataFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    FillRecentDataFilesMenu(PopupMenuRecentFiles,
                            [this](const std::string& name) { RecentFileClick(name); });
    PopupMenuRecentFiles->popup(EditDataFiles->mapToGlobal(at));
  });

  // ---- handlers ----
  connect(ComboBoxSource, qOverload<int>(&QComboBox::activated), this,
          [this](int) { Guarded([this] { ComboBoxSourceChange(); }); });
  // The activated signal comes only from a choice by the user, not from setCurrentIndex. Code that
  // sets an index, such as OpenProject, has to call the change handler itself.
  connect(ComboBoxBoard, qOverload<int>(&QComboBox::activated), this,
          [this](int) { Guarded([this] { ComboBoxBoardChange(); }); });
  // Means taken with another input type no longer fit the selection, so they are dropped.
  connect(ComboBoxDTInputType, qOverload<int>(&QComboBox::activated), this,
          [this](int) { ResetMeasuredPositions(); });
  connect(ButtonRedetectBoards, &QPushButton::clicked, this,
          [this] { Guarded([this] { ButtonRedetectBoardsClick(); }); });
  // Connects an edit's exit handler behind two guards. A message shown by the handler takes the
  // focus from the edit, which makes it signal editingFinished again; inExit_ stops that second
  // round. rebuilding_ covers texts set by code. Guarded catches the handler's errors, so the flag
  // is cleared afterwards.
  const auto exit = [this](QLineEdit* e, auto handler) {
    connect(e, &QLineEdit::editingFinished, this, [this, handler] {
      if (inExit_ || rebuilding_) return;
      inExit_ = true;
      Guarded([this, handler] { (this->*handler)(); });
      inExit_ = false;
    });
  };
  exit(EditDataFiles, &TFormWaveGaugeCalibrator::EditDataFilesExit);
  exit(EditNoHeadlines, &TFormWaveGaugeCalibrator::EditNoHeadlinesExit);
  exit(EditGaugeChannelNo, &TFormWaveGaugeCalibrator::EditGaugeChannelNoExit);
  exit(EditSampleFreq, &TFormWaveGaugeCalibrator::EditSampleFreqExit);
  exit(EditNoPoints, &TFormWaveGaugeCalibrator::EditNoPointsExit);
  exit(EditPolyOrder, &TFormWaveGaugeCalibrator::EditPolyOrderChange);
  // Typing in one of these edits drops the results at once, not first on leaving it. The number of
  // points is absent here because each change of it rebuilds the rows, which waits for the exit.
  for (QLineEdit* e : {EditDataFiles, EditNoHeadlines, EditGaugeChannelNo, EditSampleFreq})
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (!rebuilding_) EditChange();
    });
  connect(EditPolyOrder, &QLineEdit::textChanged, this, [this] {
    if (!rebuilding_) EditPolyOrderChange();
  });
  connect(ButtonBrowse, &QPushButton::clicked, this,
          [this] { Guarded([this] { ButtonBrowseClick(); }); });
  connect(ButtonShowFile, &QPushButton::clicked, this,
          &TFormWaveGaugeCalibrator::ButtonShowFileClick);
  connect(ButtonDetails1, &QPushButton::clicked, this, [this] { ButtonDetailsClick(1, 0); });
  connect(ButtonDetails2, &QPushButton::clicked, this, [this] { ButtonDetailsClick(2, 0); });
  connect(ButtonDetails5, &QPushButton::clicked, this, [this] { ButtonDetailsClick(5, 0); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonCalcClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &TFormWaveGaugeCalibrator::ButtonCancelClick);
  connect(ButtonCalibrationReport, &QPushButton::clicked, this,
          &TFormWaveGaugeCalibrator::ButtonCalibrationReportClick);
  connect(ListViewCalib, &QTreeWidget::itemSelectionChanged, this,
          &TFormWaveGaugeCalibrator::ListViewCalibSelectItem);
}

// Returns false in each case, so a check can set the focus, show the message and report failure in
// one return statement.
bool TFormWaveGaugeCalibrator::Refuse(QLineEdit* Edit, const std::string& Message,
                                      bool Information) {
  if (Edit) Edit->setFocus();
  UiPrompt().Tell(Message, Information ? TPromptKind::Information : TPromptKind::Warning);
  return false;
}

void TFormWaveGaugeCalibrator::Popup(QMenu* Menu) { PopupMenu(Menu); }

// ---------------------------------------------------------------------------------------------
// Positions

void TFormWaveGaugeCalibrator::EditNoPointsExit() {
  // Turns the number of points into position rows. The text is checked against 2 to 10, then the
  // order is lowered if needed, then the model and the rows are resized, and last the fit is
  // redone. Means of positions that remain are kept.
  if (EditNoPoints->isEnabled()) {
    const TEditCheck c =
        CheckIntegerEditText(Text(EditNoPoints), false, true, true, true, true, 2, 10);
    if (!ShowEditCheck(EditNoPoints, c)) return;
  }
  // A text that passed the check, or was not checked because the edit is disabled, can still be no
  // number. The rows then stay as they are.
  const std::optional<std::int32_t> n = TryStrToInt(Text(EditNoPoints));
  if (!n) {
    UiPrompt().Tell("'" + Text(EditNoPoints) + "' is not a valid integer value",
                    TPromptKind::Error);
    return;
  }
  const int N = *n;
  // The order has to stay below the number of points: going to 3 points with order 4 sets it to 2.
  // The new text runs EditPolyOrderChange, unless rebuilding_ is set, and that already reads the
  // new number of points.
  if (TryStrToInt(Text(EditPolyOrder)).value_or(1) >= N)
    EditPolyOrder->setText(QString::number(N - 1));
  // The old count has to be read before the rows change; RebuildPositionRows needs both counts to
  // know which rows to delete or create.
  const int old = NoPositions();
  Model.MeanPos.resize(static_cast<std::size_t>(N));
  Model.VarPos.resize(static_cast<std::size_t>(N));
  RebuildPositionRows(old, N);
  CalcCalibsAndUpdateListView();
}

// Goes from Old to N position rows by removing or adding rows at the end. The seven widget arrays
// run parallel, with the position as index, and Model.PosTimeStart and PosTimeEnd get the same
// length. While rebuilding_ is set, the edits' handlers do nothing; the flag is false on return,
// also when the caller had set it.
void TFormWaveGaugeCalibrator::RebuildPositionRows(int Old, int N) {
  rebuilding_ = true;
  const std::size_t files = static_cast<std::size_t>(std::max(Model.NoDataFiles, 0));
  // Only one of the two loops does work. Going from 5 to 3 deletes the widgets of rows 3 and 4,
  // and the arrays still hold those pointers until cut shortens them below, so nothing may read
  // these entries in between.
  for (int p = N; p < Old; ++p) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             LabelPosionArray[p], EditPositionArray[p], ButtonMeasurePosArray[p],
             LabelPosTimeArray[p], EditPosTimeStartArray[p], EditPosTimeEndArray[p],
             ButtonDetailsTimeStartEnd[p]})
      delete w;
  }
  const auto cut = [N](auto& v) { v.resize(static_cast<std::size_t>(N)); };
  for (int p = Old; p < N; ++p) {
    auto* label = new QLabel(positionPanel_);
    auto* edit = MakeEdit(positionPanel_, "", "");
    edit->setObjectName(QString("EditPosition%1").arg(p + 1));
    auto* measure = MakeButton(positionPanel_, "", "Measure position");
    measure->setObjectName(QString("ButtonMeasurePos%1").arg(p + 1));
    auto* timeLabel = new QLabel(positionPanel_);
    auto* start = MakeEdit(positionPanel_, "", "");
    start->setObjectName(QString("EditPosTimeStart%1").arg(p + 1));
    auto* end = MakeEdit(positionPanel_, "", "");
    end->setObjectName(QString("EditPosTimeEnd%1").arg(p + 1));
    auto* details = MakeButton(positionPanel_, "", "Details");
    details->setObjectName(QString("ButtonDetailsTime%1").arg(p + 1));
    LabelPosionArray.push_back(label);
    EditPositionArray.push_back(edit);
    ButtonMeasurePosArray.push_back(measure);
    LabelPosTimeArray.push_back(timeLabel);
    EditPosTimeStartArray.push_back(start);
    EditPosTimeEndArray.push_back(end);
    ButtonDetailsTimeStartEnd.push_back(details);
    // The handlers hold the row number by value. That stays right because rows come and go only at
    // the end and so do not change their number.
    connect(edit, &QLineEdit::textChanged, this, [this, p] {
      if (!rebuilding_) EditPositionChange(p);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, p] {
      if (!inExit_ && !rebuilding_) EditPositionExit(p);
    });
    connect(measure, &QPushButton::clicked, this,
            [this, p] { Guarded([this, p] { ButtonStartCalcClick(p); }); });
    // One loop serves both time edits; isEnd tells EditPosTimeExit which of the two arrays to
    // write.
    for (bool isEnd : {false, true}) {
      QLineEdit* e = isEnd ? end : start;
      connect(e, &QLineEdit::textChanged, this, [this] {
        if (!rebuilding_) EditChange();
      });
      connect(e, &QLineEdit::editingFinished, this, [this, p, isEnd] {
        if (inExit_ || rebuilding_) return;
        inExit_ = true;
        EditPosTimeExit(p, isEnd);
        inExit_ = false;
      });
    }
    connect(details, &QPushButton::clicked, this, [this, p] { ButtonDetailsClick(19, p); });
  }
  // Drops the pointers to the deleted rows. After adding rows the arrays already have N entries
  // and this changes nothing.
  cut(LabelPosionArray), cut(EditPositionArray), cut(ButtonMeasurePosArray), cut(LabelPosTimeArray);
  cut(EditPosTimeStartArray), cut(EditPosTimeEndArray), cut(ButtonDetailsTimeStartEnd);
  Model.PosTimeStart.resize(static_cast<std::size_t>(N));
  Model.PosTimeEnd.resize(static_cast<std::size_t>(N));
  for (int p = 0; p < N; ++p) {
    // The value -1 marks a time not yet given, since 0 is a valid time. Existing entries keep
    // their values when files are added.
    Model.PosTimeStart[p].resize(files, -1.0);
    Model.PosTimeEnd[p].resize(files, -1.0);
    // Positions whose edits are new start without times, even when the model already held values
    // under that number.
    if (p >= Old) {
      std::fill(Model.PosTimeStart[p].begin(), Model.PosTimeStart[p].end(), -1.0);
      std::fill(Model.PosTimeEnd[p].begin(), Model.PosTimeEnd[p].end(), -1.0);
    }
  }
  const bool fileSource = ComboBoxSource->currentIndex() == 0;
  for (int p = 0; p < N; ++p) {
    // The first position is the one the list's offset column refers to, so its label reads
    // "Position 1 (Offset) [m]".
    LabelPosionArray[p]->setText(
        QString("Position %1%2 [m]").arg(p + 1).arg(p == 0 ? " (Offset)" : ""));
    positionGrid_->addWidget(LabelPosionArray[p], p, 0);
    positionGrid_->addWidget(EditPositionArray[p], p, 1, 1, 3);
    positionGrid_->addWidget(ButtonMeasurePosArray[p], p, 4);
    ButtonMeasurePosArray[p]->setVisible(!fileSource);
    LabelPosTimeArray[p]->setText(QString("Position %1 - Time [s]").arg(p + 1));
    // The time rows form a second block below the positions. With N = 3 the positions take rows 0
    // to 2 and the times rows 3 to 5, so each change of N moves the second block; adding a widget
    // that is already in the grid moves it.
    const int r = N + p;
    positionGrid_->addWidget(LabelPosTimeArray[p], r, 0);
    positionGrid_->addWidget(EditPosTimeStartArray[p], r, 1);
    positionGrid_->addWidget(EditPosTimeEndArray[p], r, 3);
    positionGrid_->addWidget(ButtonDetailsTimeStartEnd[p], r, 4);
    for (QWidget* w : std::initializer_list<QWidget*>{
             LabelPosTimeArray[p], EditPosTimeStartArray[p], EditPosTimeEndArray[p]})
      w->setVisible(fileSource);
    // Times per file are worth a separate window only when there is more than one file.
    ButtonDetailsTimeStartEnd[p]->setVisible(fileSource && Model.NoDataFiles > 1);
  }
  LabelHintLinearity->setVisible(N == 2);
  rebuilding_ = false;
}

// The means were taken with the gauge at the old position, so a new text makes them void. Only
// this position is cleared; the others keep their means and can still be used.
void TFormWaveGaugeCalibrator::EditPositionChange(int p) {
  if (p < 0 || p >= static_cast<int>(Model.MeanPos.size())) return;
  Model.MeanPos[p].clear();
  Model.VarPos[p].clear();
  ButtonMeasurePosArray[p]->setStyleSheet("");
  CalcCalibsAndUpdateListView();
}

bool TFormWaveGaugeCalibrator::EditPositionExit(int p) {
  return ShowEditCheck(EditPositionArray[p], CheckFloatEditText(Text(EditPositionArray[p]), false,
                                                                false, false, false, false, 0, 0));
}

// The upper limit is one less than the number of points, because N points fix a polynomial of
// order N - 1 at most: 4 points allow order 3. The fit is redone even when the text is refused, so
// the list does not keep showing the former order.
bool TFormWaveGaugeCalibrator::EditPolyOrderChange() {
  const int N = TryStrToInt(Text(EditNoPoints)).value_or(2);
  const bool ok = ShowEditCheck(
      EditPolyOrder,
      CheckIntegerEditText(Text(EditPolyOrder), false, true, true, true, true, 1, N - 1));
  CalcCalibsAndUpdateListView();
  return ok;
}

// Forgets the means of all positions. The output group is hidden last, because
// CalcCalibsAndUpdateListView can show it.
void TFormWaveGaugeCalibrator::ResetMeasuredPositions() {
  for (int p = 0; p < NoPositions(); ++p) {
    if (p < static_cast<int>(Model.MeanPos.size())) {
      Model.MeanPos[p].clear();
      Model.VarPos[p].clear();
    }
    ButtonMeasurePosArray[p]->setStyleSheet("");
  }
  CalcCalibsAndUpdateListView();
  GroupBoxOutput->hide();
}

void TFormWaveGaugeCalibrator::EditChange() { ResetMeasuredPositions(); }

// One text serves all files, so testing entry 0 is enough. An empty edit is accepted here;
// CalcPositionsFromDataFiles asks for the value when an ASCII file needs it.
bool TFormWaveGaugeCalibrator::EditNoHeadlinesExit() {
  const TEditCheck c =
      ApplyIntegerTextToFiles(Text(EditNoHeadlines), Model.NoDataFiles, Model.HeadLineNo);
  if (!ShowEditCheck(EditNoHeadlines, c)) return false;
  if (!Text(EditNoHeadlines).empty() && !Model.HeadLineNo.empty() && Model.HeadLineNo[0] < 0)
    return Refuse(EditNoHeadlines, "Number of headlines must be greater than or equal to zero!");
  return true;
}

// Unlike the headlines, zero is refused, as times are turned into sample numbers with this value.
// An empty edit and "See Details" skip the test; in the second case the files have values of their
// own.
bool TFormWaveGaugeCalibrator::EditSampleFreqExit() {
  const TEditCheck c =
      ApplyFloatTextToFiles(Text(EditSampleFreq), Model.NoDataFiles, Model.SampleFreq);
  if (!ShowEditCheck(EditSampleFreq, c)) return false;
  const std::string t = Text(EditSampleFreq);
  if (!t.empty() && t != kSeeDetails && !Model.SampleFreq.empty() && Model.SampleFreq[0] <= 0)
    return Refuse(EditSampleFreq, "Sample frequency must be greater than zero!");
  return true;
}

// Applies one time text to this position in all files. The row is first brought to one entry per
// file, with -1 for those not set. A time of 0 is allowed, so a stretch can begin at the first
// sample.
bool TFormWaveGaugeCalibrator::EditPosTimeExit(int p, bool End) {
  QLineEdit* e = End ? EditPosTimeEndArray[p] : EditPosTimeStartArray[p];
  TDynamicVector& v = End ? Model.PosTimeEnd[p] : Model.PosTimeStart[p];
  v.resize(static_cast<std::size_t>(std::max(Model.NoDataFiles, 0)), -1.0);
  if (!ShowEditCheck(e, ApplyFloatTextToFiles(Text(e), Model.NoDataFiles, v))) return false;
  const std::string t = Text(e);
  if (!t.empty() && t != kSeeDetails && !v.empty() && v[0] < 0)
    return Refuse(e, "Time must be greater or equal to zero!");
  return true;
}

void TFormWaveGaugeCalibrator::UpdataChannelHintFromChannelsArray() {
  SetAvailableChannelsHint(Model.FilesTestParameters, kChannelHint, EditGaugeChannelNo);
}

// ---------------------------------------------------------------------------------------------
// Sources and boards

int TFormWaveGaugeCalibrator::InputTypeIndex() const {
  // Gives the number of the input type, not the place in the box. The box lists only the types the
  // board has: with types 1 and 3 offered, the second item stands for type 3. The result is -1
  // when nothing known is selected, and callers have to test for that before using it as an index.
  const std::string t = ComboBoxDTInputType->currentText().toStdString();
  for (int k = 0; k < 4; ++k)
    if (t == kCalibrationInputTypes[k]) return k;
  return -1;
}

std::string TFormWaveGaugeCalibrator::InputTypeText() const {
  return ComboBoxDTInputType->currentText().toStdString();
}

// Shows the controls of one kind of source and hides those of the other. The rows per position are
// switched separately, by RebuildPositionRows.
void TFormWaveGaugeCalibrator::SetSourceControls() {
  const bool files = ComboBoxSource->currentIndex() == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{
           LabelInputFile, EditDataFiles, ButtonBrowse, LabelSampleFreq, EditSampleFreq,
           LabelNumberOfHeadLines, EditNoHeadlines, ButtonOK, ButtonShowFile})
    w->setVisible(files);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelBoard, ComboBoxBoard, ButtonRedetectBoards,
                                                    LabelDTInputType, ComboBoxDTInputType})
    w->setVisible(!files);
}

// Switches between files and boards. Old means go first, then the boards of the chosen maker are
// looked up and listed, and the last part clears the file inputs and rebuilds the position rows
// for the new source.
void TFormWaveGaugeCalibrator::ComboBoxSourceChange() {
  ResetMeasuredPositions();
  const int source = ComboBoxSource->currentIndex();
  // The item text doubles as a marker: ComboBoxBoardChange compares with "No Boards Found" to
  // avoid asking a board that does not exist.
  const auto noBoards = [this](const std::string& message) {
    ComboBoxBoard->clear();
    ComboBoxBoard->addItem("No Boards Found");
    ComboBoxBoard->setCurrentIndex(0);
    ComboBoxBoard->setEnabled(false);
    ComboBoxDTInputType->setEnabled(false);
    UiPrompt().Tell(message, TPromptKind::Warning);
  };
  // A board has no files, so the time rows are cut to one entry at most. The caller has emptied
  // the box before, as the names are only appended here.
  const auto boardsFound = [this](const TDynamicVectorString& names) {
    for (auto& row : Model.PosTimeStart) row.resize(std::min<std::size_t>(row.size(), 1));
    for (auto& row : Model.PosTimeEnd) row.resize(std::min<std::size_t>(row.size(), 1));
    ComboBoxBoard->setEnabled(true);
    ComboBoxDTInputType->setEnabled(true);
    for (const std::string& n : names) ComboBoxBoard->addItem(QString::fromStdString(n));
    ComboBoxBoard->setCurrentIndex(0);
  };
  bool stop = false;
  const TGaugeBoardService& boards = GaugeBoardServiceHook();
  TGaugeBoardList found;
  // Without a detection function the list stays empty. For National Instruments that counts as a
  // missing driver, for Data Translation as no boards found.
  if (source == kManufacturerDT || source == kManufacturerNI) {
    if (boards.DetectBoards)
      found = boards.DetectBoards(source);
    else
      found.DriverMissing = source == kManufacturerNI;
  }
  if (source == kManufacturerDT) {
    ComboBoxBoard->clear();
    if (!found.Names.empty()) {
      boardsFound(found.Names);
      ComboBoxBoardChange();
    } else {
      noBoards(
          "No Data Translation boards found.\r\rData Translation data acquisition devices "
          "which are supported by the Data Translation Open Layers interface are supported by "
          "this program. Remember to install the Open Layers driver for your board. Further "
          "information on the installation process can be found under \"Data "
          "Acquisition->Advanced Options->Boards\"");
    }
  } else if (source == kManufacturerNI) {
    if (found.DriverMissing) {
      noBoards(
          "National instruments driver not installed.\r\rPlease download and install "
          "nidaqmx 8.6. NI-DAQmx is available from the National Instruments web site, "
          "www.ni.com.");
      stop = true;
    } else {
      ComboBoxBoard->clear();
      if (!found.Names.empty()) {
        // Stored before ComboBoxBoardChange runs, which builds its settings key from the product
        // type and serial number. The ranges are used later, when a sampler is made. All four are
        // indexed by the board's place in the box.
        Model.ProductType = found.ProductType;
        Model.SerialNumber = found.SerialNumber;
        Model.LowerRange = found.LowerRange;
        Model.UpperRange = found.UpperRange;
        boardsFound(found.Names);
        ComboBoxBoardChange();
      } else {
        noBoards("No National Instruments boards found. Verify that the card is identified in MAX");
      }
    }
  }
  if (!stop) {
    for (QPushButton* b : ButtonMeasurePosArray) b->setVisible(source > 0);
    // A board needs a single channel list, kept in row 0.
    if (source > 0) Model.GaugeChannelNo.resize(1);
    SetSourceControls();
    // With no files left, the edits are cleared under rebuilding_, so that each one does not start
    // another reset. EditNoPointsExit then sizes the time arrays to the new count and shows the
    // time edits or the measuring buttons, whichever suits the source.
    Model.NoDataFiles = 0;
    rebuilding_ = true;
    EditDataFiles->clear();
    EditNoHeadlines->clear();
    EditSampleFreq->clear();
    rebuilding_ = false;
    EditNoPointsExit();
    ShowDetailsButtons();
  }
}

// Fills the input types of the selected board and picks the one stored in the settings. It also
// notes the number of channels per type, on which EditGaugeChannelNoExit and ButtonStartCalcClick
// rely.
void TFormWaveGaugeCalibrator::ComboBoxBoardChange() {
  ResetMeasuredPositions();
  if (ComboBoxBoard->currentText() == "No Boards Found") return;
  const std::string board = ComboBoxBoard->currentText().toStdString();
  const int source = ComboBoxSource->currentIndex();
  std::optional<int> stored;
  std::string key;
  if (source == kManufacturerDT || source == kManufacturerNI) {
    const TGaugeBoardService& boards = GaugeBoardServiceHook();
    // Without the service function there are no input types; the box stays empty and the method
    // returns before the settings are read.
    const TGaugeBoardInputs inputs =
        boards.BoardInputs ? boards.BoardInputs(source, board) : TGaugeBoardInputs{};
    ComboBoxDTInputType->clear();
    for (std::int32_t k : inputs.InputTypes)
      if (k >= 0 && k < 4) ComboBoxDTInputType->addItem(kCalibrationInputTypes[k]);
    Model.NoInputChannels = inputs.NoInputChannels;
    // The settings key names a Data Translation board by its name and a National Instruments board
    // by product and serial number, which tells two boards of one type apart. Product "X" with
    // serial 12 gives "DataAcquisition/NIBoards/X_12/AnalogInputSettings/ChannelType".
    if (source == kManufacturerDT) {
      key = "DataAcquisition/DTBoards/" + board + "/AnalogInputSettings/ChannelType";
    } else {
      Model.NIChannels = inputs.NIChannels;
      const int d = ComboBoxBoard->currentIndex();
      if (d >= 0 && static_cast<std::size_t>(d) < Model.ProductType.size())
        key = "DataAcquisition/NIBoards/" + Model.ProductType[d] + "_" +
              std::to_string(Model.SerialNumber[d]) + "/AnalogInputSettings/ChannelType";
    }
  }
  if (ComboBoxDTInputType->count() == 0) return;
  // The settings may be unavailable, and the key is empty if the board index has no product. Both
  // cases fall back to the first type.
  if (auto settings = HostOpenSettings(); settings && !key.empty()) {
    const QVariant v = settings->value(QString::fromStdString(key));
    if (v.isValid()) stored = v.toInt();
  }
  if (!stored) {
    ComboBoxDTInputType->setCurrentIndex(0);
  } else {
    const int k = *stored;
    // The stored number is a type, not a place in the box, so it is looked up by its text. A type
    // this board does not offer gives -1 and selects nothing; InputTypeIndex then returns -1 and a
    // measurement is refused until the user chooses.
    const int at = k >= 0 && k < 4 ? ComboBoxDTInputType->findText(kCalibrationInputTypes[k]) : -1;
    ComboBoxDTInputType->setCurrentIndex(at);
  }
}

// Must run after the source or the number of files has changed, as both decide whether the buttons
// show.
void TFormWaveGaugeCalibrator::ShowDetailsButtons() {
  for (QPushButton* b : {ButtonDetails1, ButtonDetails2, ButtonDetails5})
    b->setVisible(Model.NoDataFiles > 1 && ComboBoxSource->currentIndex() == 0);
  for (QPushButton* b : ButtonDetailsTimeStartEnd)
    b->setVisible(Model.NoDataFiles > 1 && ComboBoxSource->currentIndex() == 0);
}

// ---------------------------------------------------------------------------------------------
// Fit and list

TCalibrationInputs TFormWaveGaugeCalibrator::FitInputs() const {
  // The list and the chart both take their inputs from here, so the curve drawn belongs to the fit
  // listed. Positions and order are passed as the texts in the edits, without a check at this
  // point.
  TCalibrationInputs in;
  in.MeanPos = Model.MeanPos;
  in.VarPos = Model.VarPos;
  for (QLineEdit* e : EditPositionArray) in.PositionTexts.push_back(Text(e));
  in.OrderText = Text(EditPolyOrder);
  in.FileNameVector = Model.FileNameVector;
  in.ChannelNoVec = Model.ChannelNoVec;
  return in;
}

// The single place where means become results. It may be called at any stage: the old list is
// removed first, and when the calculation has nothing to show, the list stays empty and the chart
// is cleared. An error is shown as a message and does not reach the caller.
void TFormWaveGaugeCalibrator::CalcCalibsAndUpdateListView() {
  ListViewCalib->clear();
  ListViewCalib->setColumnCount(0);
  Model.ModelData.clear();
  try {
    CalcCalibrations(FitInputs(), Model.Reliabillity, Model.Result);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
  Model.ModelData = Model.Result.ModelData;
  if (!Model.Result.Shown) {
    // With no rows there is no selection, so this call only empties the chart.
    ListViewCalibSelectItem();
    return;
  }
  GroupBoxOutput->show();
  PageControlChart->setCurrentIndex(1);
  ListViewCalib->SetColumns({"File", "Ch. No.", "Calib. Fct. [m]", "Offset (Pos. 1) [V]", "Ra^2"});
  // Blocks the list's signals to the end of the method, so neither filling it nor selecting the
  // first row redraws the chart. That is why ListViewCalibSelectItem is called directly at the
  // end.
  const QSignalBlocker block(ListViewCalib);
  for (std::size_t r = 0; r < Model.Result.Rows.size(); ++r) {
    const TCalibrationListRow& row = Model.Result.Rows[r];
    QTreeWidgetItem* item =
        ListViewCalib->AddRow({row.File, row.ChannelNo, row.Calib, row.Offset, row.Ra2});
    // Ties the item to its row in Model.Result, so the right fit is drawn even when the items
    // change order.
    item->setData(0, Qt::UserRole, static_cast<int>(r));
    // A row without a level gets -1 and keeps the default text colour, so it cannot be mistaken
    // for one with no warnings.
    const std::int32_t level = r < Model.Reliabillity.size() ? Model.Reliabillity[r] : -1;
    QColor color;
    if (level == 0)
      color = QColor(0, 255, 0);
    else if (level == 1)
      color = QColor(255, 255, 0);
    else if (level >= 2)
      color = QColor(250, 58, 0);
    if (color.isValid())
      for (int c = 0; c < 5; ++c) item->setForeground(c, color);
    for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  ListViewCalib->AdjustColumnWidthOfListView();
  // With one row selected the chart shows a fit right away.
  if (ListViewCalib->topLevelItemCount() > 0) ListViewCalib->topLevelItem(0)->setSelected(true);
  ListViewCalibSelectItem();
}

// Draws the fit of the selected row. Both series are cleared first, so with no row or several rows
// selected the chart is left empty instead of showing an earlier fit.
void TFormWaveGaugeCalibrator::ListViewCalibSelectItem() {
  ChartModelFit->Series(0)->Clear();
  ChartModelFit->Series(1)->Clear();
  const QList<QTreeWidgetItem*> items = ListViewCalib->selectedItems();
  if (items.size() != 1) {
    ChartModelFit->Refresh();
    return;
  }
  QTreeWidgetItem* item = items[0];
  // The row number comes from the item's own data, not from its place in the view.
  const int r = item->data(0, Qt::UserRole).toInt();
  ChartModelFit->SetChartTitle("Ch. " + item->text(0).toStdString() + " - " +
                               item->text(1).toStdString());
  const TFitPlot plot =
      MakeFitPlot(FitInputs(), static_cast<std::size_t>(r), item->text(2).toStdString());
  ChartModelFit->Series(0)->SetData(TDynamicVector(plot.PointX.begin(), plot.PointX.end()),
                                    TDynamicVector(plot.PointY.begin(), plot.PointY.end()));
  ChartModelFit->Series(1)->SetData(TDynamicVector(plot.CurveX.begin(), plot.CurveX.end()),
                                    TDynamicVector(plot.CurveY.begin(), plot.CurveY.end()));
  ChartModelFit->RescaleToSeries();
  ChartModelFit->Refresh();
}

void TFormWaveGaugeCalibrator::PopUpListViewSaveAsClick() {
  TRememberedFolder tableDir(TRememberedFolderKind::Table);
  const std::string name =
      ChooseSaveFile({"Save As", tableDir, "Text Document|*.txt|All Files|*.*", "txt"});
  if (name.empty()) return;
  // Remembers the folder as soon as a name is chosen, so it also holds when writing the file
  // fails.
  tableDir = FolderWithSeparator(name);
  try {
    ListViewCalib->WriteListViewToFile(name, true);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TFormWaveGaugeCalibrator::ButtonCalcClick() {
  // The pending exit check of the edit being left comes first.
  if (QLineEdit* e = qobject_cast<QLineEdit*>(focusWidget()); e && !inExit_) {
    inExit_ = true;
    emit e->editingFinished();
    inExit_ = false;
    if (focusWidget() == e && e->property("refused").toBool()) return;
  }
  // A board measurement in progress uses the same arrays in Model, so no file calculation may
  // start meanwhile.
  if (Measuring()) return;
  ButtonCancel->setEnabled(true);
  // F5 comes here with a board selected too, although ButtonOK is hidden then. Nothing is
  // calculated in that case, as boards are measured position by position.
  if (ComboBoxSource->currentIndex() == 0) Guarded([this] { CalcPositionsFromDataFiles(); });
  ButtonCancel->setEnabled(false);
}

// Only asks for the end. The next tick of TimerGraphicsTimer sees StopCalc and calls
// EndMeasurement, which frees the board and enables the buttons again.
void TFormWaveGaugeCalibrator::ButtonCancelClick() {
  Model.StopCalc = true;
  if (Model.Measurement) Model.Measurement->RequestStop();
  ButtonCancel->setEnabled(false);
}

void TFormWaveGaugeCalibrator::ButtonBrowseClick() {
  ResetMeasuredPositions();
  TFormAddFile dialog(this);
  // The dialog lives on the stack, so Qt must not delete it when it closes.
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.SetFiles(Model.FilesTestParameters);
  // The files are taken over before the dialog closes, while its lists are still there. The
  // reference to the dialog is valid because the connection ends when the dialog is destroyed.
  connect(dialog.ButtonOK, &QPushButton::clicked, this, [this, &dialog] {
    ButtonAddFilesOKClick(&dialog);
    dialog.accept();
  });
  ExecDialog(&dialog);
}

// Uses the dialog object without showing it, so that queued files go through the same steps as
// files chosen with Browse.
void TFormWaveGaugeCalibrator::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  TFormAddFile dialog(this);
  dialog.AddFilesAllowCompressed(Files);
  ButtonAddFilesOKClick(&dialog);
}

// Takes over the dialog's file list. OldPosition gives, for each file of the new list, its index
// in the old one, or a negative value for an added file. Channels and times of files that stay are
// moved to their new index; the edits then show a value the kept files share, or "See Details". At
// the end the measured means are dropped, as they belong to the former list.
void TFormWaveGaugeCalibrator::ButtonAddFilesOKClick(TFormAddFile* Dialog) {
  rebuilding_ = true;
  const TDynamicVectorDataFileTestParameters& params = Dialog->FileTestParameters;
  const TDynamicVectorInteger& oldPos = Dialog->OldPosition;
  // Has to be read before DataFileNames is replaced, because the old count sizes the arrays for
  // the reordering.
  const std::size_t oldCount = Model.DataFileNames.size();
  Model.NoDataFiles = static_cast<std::int32_t>(params.size());
  const std::size_t F = params.size();
  Model.DataFileNames.clear();
  for (const auto& p : params) Model.DataFileNames.push_back(p.FileName);
  EditDataFiles->setText(F == 0   ? QString()
                         : F == 1 ? QString::fromStdString(Model.DataFileNames[0])
                                  : QString("%1 files selected").arg(F));
  if (F > 0) {
    Model.FilesTestParameters = params;
    // The arrays hold the larger of both counts for a while, so values of old files beyond the new
    // length can still be moved forward before the cut.
    const std::size_t size = std::max(oldCount, F);
    for (auto* m : {&Model.PosTimeStart, &Model.PosTimeEnd})
      for (auto& row : *m) row.resize(size, -1.0);
    Model.SampleFreq.resize(F);
    Model.HeadLineNo.resize(F);
    for (std::size_t f = 0; f < F; ++f) {
      Model.SampleFreq[f] = params[f].SampleFreq;
      Model.HeadLineNo[f] = params[f].HeadLineNo;
    }
    Model.GaugeChannelNo.resize(size);
    // P records which old file's values are now in each slot. With three old files and OldPosition
    // {2, 0}, P starts as {0, 1, 2}. Slot 0 wants file 2, and swapping gives {2, 1, 0}. Slot 1
    // wants file 0, now in slot 2, and swapping gives {2, 0, 1}. The cut to two files then leaves
    // the values of files 2 and 0.
    std::vector<std::int32_t> P(size);
    std::iota(P.begin(), P.end(), 0);
    for (std::size_t l = 0; l < F; ++l) {
      const std::int32_t o = l < oldPos.size() ? oldPos[l] : -1;
      if (o < 0) continue;
      const auto m = std::find(P.begin(), P.end(), o);
      if (m == P.end()) continue;
      const std::size_t mi = static_cast<std::size_t>(m - P.begin());
      if (mi == l) continue;
      std::swap(Model.GaugeChannelNo[l], Model.GaugeChannelNo[mi]);
      for (auto* mat : {&Model.PosTimeStart, &Model.PosTimeEnd})
        for (auto& row : *mat) std::swap(row[l], row[mi]);
      std::swap(P[l], P[mi]);
    }
    Model.GaugeChannelNo.resize(F);
    for (auto* mat : {&Model.PosTimeStart, &Model.PosTimeEnd})
      for (auto& row : *mat) row.resize(F);
    // Becomes the index of the first file that was in the old list too, whose values fill the
    // edits below. It stays -1 when the whole list is new.
    int o = -1;
    for (std::size_t l = 0; l < F; ++l) {
      const std::int32_t op = l < oldPos.size() ? oldPos[l] : -1;
      if (op < 0) {
        // After the swaps this slot may hold values of a file that was removed, so an added file
        // has to be cleared.
        Model.GaugeChannelNo[l].clear();
        for (auto* mat : {&Model.PosTimeStart, &Model.PosTimeEnd})
          for (auto& row : *mat) row[l] = -1.0;
      } else if (o < 0) {
        o = static_cast<int>(l);
      }
    }
    // The headlines come from the dialog for each file, added ones included, so all files are
    // compared here.
    const bool sameHead = std::all_of(Model.HeadLineNo.begin(), Model.HeadLineNo.end(),
                                      [&](std::int32_t h) { return h == Model.HeadLineNo[0]; });
    EditNoHeadlines->setText(sameHead ? QString::number(Model.HeadLineNo[0])
                                      : QString(kSeeDetails));
    // Channels.
    if (!IsAll(Text(EditGaugeChannelNo))) {
      // With no file kept there is no earlier choice to carry over.
      if (o < 0) {
        EditGaugeChannelNo->setText("All");
      } else {
        // Joins a file's channels as the user would type them: {1, 3} becomes "1;3".
        const auto text = [&](std::size_t f) {
          std::string t;
          for (std::size_t i = 0; i < Model.GaugeChannelNo[f].size(); ++i)
            t += (i ? ";" : "") + IntToStr(Model.GaugeChannelNo[f][i]);
          return t;
        };
        // Only kept files are compared. An added file has an empty list at this point and would
        // make the lists look different.
        bool same = true;
        for (std::size_t l = 0; l < F; ++l)
          if ((l < oldPos.size() ? oldPos[l] : -1) >= 0 &&
              text(l) != text(static_cast<std::size_t>(o)))
            same = false;
        EditGaugeChannelNo->setText(same ? QString::fromStdString(text(static_cast<std::size_t>(o)))
                                         : QString(kSeeDetails));
      }
    }
    rebuilding_ = false;
    // Writes the text to the lists of all files. If the new files do not accept it, the edit is
    // emptied and applied once more, and the remaining values are still filled in.
    if (!EditGaugeChannelNoExit()) {
      EditGaugeChannelNo->clear();
      EditGaugeChannelNoExit();
    }
    rebuilding_ = true;
    // Sample frequency.
    const double fs = Model.SampleFreq[o >= 0 ? static_cast<std::size_t>(o) : 0];
    // An added file without a frequency of its own does not count as different. With a kept file
    // at 40 Hz and an added one at 0, the edit shows 40 and EditSampleFreqExit below gives it to
    // both; an added file at 100 Hz leads to "See Details".
    bool sameFs = true;
    for (std::size_t l = 0; l < F; ++l) {
      const bool added = (l < oldPos.size() ? oldPos[l] : -1) < 0;
      if (Model.SampleFreq[l] != fs && !(added && Model.SampleFreq[l] <= 0)) sameFs = false;
    }
    EditSampleFreq->setText(!sameFs   ? QString(kSeeDetails)
                            : fs == 0 ? QString()
                                      : QString::fromStdString(FloatToStrGeneral(fs)));
    // Times.
    for (int p = 0; p < NoPositions(); ++p) {
      for (bool end : {false, true}) {
        QLineEdit* e = end ? EditPosTimeEndArray[p] : EditPosTimeStartArray[p];
        const TDynamicVector& v = end ? Model.PosTimeEnd[p] : Model.PosTimeStart[p];
        if (o < 0) {
          // Start values for a new list: stretches of 10 s with 10 s between them. Position 1 gets
          // 0 to 10, position 2 gets 20 to 30 and position 3 gets 40 to 50.
          e->setText(QString::number(20 * p + (end ? 10 : 0)));
        } else {
          const double t = v[static_cast<std::size_t>(o)];
          bool same = true;
          for (std::size_t l = 0; l < F; ++l)
            if ((l < oldPos.size() ? oldPos[l] : -1) >= 0 && v[l] != t) same = false;
          // A time that was never given is -1 and leaves the edit as it is. An end time must also
          // be above 0, since a stretch ending at 0 has no length.
          if (!same)
            e->setText(kSeeDetails);
          else if (end ? t > 0 : t >= 0)
            e->setText(QString::fromStdString(FloatToStrGeneral(t)));
        }
        rebuilding_ = false;
        // Carries the text into the model, so that added files get the shared times too.
        EditPosTimeExit(p, end);
        rebuilding_ = true;
      }
    }
    rebuilding_ = false;
    // The edits were filled with their handlers switched off, so the checks are called here to
    // bring the shared values to the files.
    EditSampleFreqExit();
    EditPolyOrderChange();
    EditNoHeadlinesExit();
  }
  rebuilding_ = false;
  UpdataChannelHintFromChannelsArray();
  ShowDetailsButtons();
  ResetMeasuredPositions();
}

bool TFormWaveGaugeCalibrator::EditDataFilesExit() {
  const std::string name = Text(EditDataFiles);
  if (!name.empty() && name.find(" selected") == std::string::npos && !FileOrZipMemberExists(name))
    return Refuse(EditDataFiles, "The file must exist");
  // Loads the file only when it is not already the one and only file. Merely passing through the
  // edit therefore does not reload it and wipe the results. A text such as "3 files selected" is
  // no file name and is left alone.
  if (!name.empty() && FileOrZipMemberExists(name) &&
      !(Model.DataFileNames.size() == 1 && Model.DataFileNames[0] == name &&
        Model.NoDataFiles == 1)) {
    TFormAddFile dialog(this);
    bool invalid = false, already = false;
    dialog.AddFilesAllowCompressed({name});
    (void)invalid;
    (void)already;
    HostAddRecentFile(name);
    ButtonAddFilesOKClick(&dialog);
  }
  return true;
}

// Checks the channel text and writes the numbers to Model.GaugeChannelNo, one list per file or a
// single list for a board. False means that the focus is back on the edit and a message was shown.
bool TFormWaveGaugeCalibrator::EditGaugeChannelNoExit() {
  const std::string text = Text(EditGaugeChannelNo);
  if (ComboBoxSource->currentIndex() > 0) {
    const int k = InputTypeIndex();
    // Without a known input type the board counts as having no channels. The board is then passed
    // to the check like a file named "DAQ" with that many channels.
    Model.NumberOfChannels = k >= 0 ? Model.NoInputChannels[static_cast<std::size_t>(k)] : 0;
    Model.GaugeChannelNo.resize(1);
    const TListEditResult r =
        ApplyChannelListText(text, 1, {{Model.NumberOfChannels, "DAQ", {}}}, Model.GaugeChannelNo);
    if (!r.Accepted()) {
      for (const std::string& m : r.Messages) UiPrompt().Tell(m, TPromptKind::Warning);
      EditGaugeChannelNo->setFocus();
      return false;
    }
    return true;
  }
  // The lists were set per file in the details window; the text holds no numbers to apply.
  if (text == kSeeDetails) return true;
  std::vector<TChannelListFile> files;
  for (const auto& p : Model.FilesTestParameters) files.push_back(ChannelFile(p));
  Model.GaugeChannelNo.resize(std::max<std::size_t>(Model.GaugeChannelNo.size(),
                                                    static_cast<std::size_t>(Model.NoDataFiles)));
  const TListEditResult r =
      ApplyChannelListText(text, Model.NoDataFiles, files, Model.GaugeChannelNo);
  if (!r.Accepted()) {
    for (const std::string& m : r.Messages) UiPrompt().Tell(m, TPromptKind::Warning);
    EditGaugeChannelNo->setFocus();
    return false;
  }
  const bool all = IsAll(text);
  for (int f = 0; f < Model.NoDataFiles; ++f) {
    const TDataFileTestParameters& p = Model.FilesTestParameters[f];
    TDynamicVectorInteger& row = Model.GaugeChannelNo[f];
    if (p.FormatDataFile == "ASCII" && p.FirstColumnTime) {
      // With "All" the time column is left out without asking, as it is the first entry of the
      // list. For numbers the user typed, channel 1 is dropped only after a question.
      if (all && !row.empty()) row.erase(row.begin());
      for (std::size_t i = 0; i < row.size();) {
        if (row[i] == 1 &&
            UiPrompt().Ask(
                "You have selected channel 1 for the file: " + Model.DataFileNames[f] +
                    " which is autodetected to be time\r\rDo you want to exclude this channel?",
                TPromptKind::Information, TPromptButtons::YesNo) == TPromptAnswer::Yes) {
          row.erase(row.begin() + static_cast<std::ptrdiff_t>(i));
          rebuilding_ = true;
          // Set under rebuilding_, because the changed text would otherwise count as an edit by
          // the user and reset the results.
          EditGaugeChannelNo->setText(
              QString::fromStdString(ShowIntegerListsText(Model.GaugeChannelNo)));
          rebuilding_ = false;
          // After the removal the next channel has moved to index i, so i must not advance.
          continue;
        }
        ++i;
      }
    }
    // In these formats the channel numbers come from the file's table and need not run from 1
    // upwards, so a number within the count can still be missing. Only the first TotalChanNo
    // entries are searched, and no more than the table has.
    if (IsKVXFormat(p.FormatDataFile)) {
      const TChannelListFile cf = ChannelFile(p);
      for (std::int32_t c : row) {
        const auto end = cf.TableChannelNos.begin() +
                         std::min<std::ptrdiff_t>(
                             p.TotalChanNo, static_cast<std::ptrdiff_t>(cf.TableChannelNos.size()));
        if (std::find(cf.TableChannelNos.begin(), end, c) == end) {
          EditGaugeChannelNo->setFocus();
          UiPrompt().Tell("Channel " + IntToStr(c) + " is not a valid channel number.",
                          TPromptKind::Information);
          return false;
        }
      }
    }
  }
  return true;
}

void TFormWaveGaugeCalibrator::ButtonShowFileClick() {
  const std::string name = Model.NoDataFiles <= 0 ? Text(EditDataFiles) : Model.DataFileNames[0];
  if (!name.empty()) ShowDataFileOnDesktop(name);
}

// Var selects what the window edits: 1 the headlines, 2 the channels, 5 the sample frequency and
// 19 the times of the given position. The first three are called with position 0.
void TFormWaveGaugeCalibrator::ButtonDetailsClick(int Var, int Position) {
  Model.DetailsVar = Var;
  Model.Pos = Position;
  TFormShowDetailsWaveGaugeCalibrator dialog(this, Var, Position);
  ExecDialog(&dialog);
}

void TFormWaveGaugeCalibrator::RecentFileClick(const std::string& FileName) {
  EditDataFiles->setText(QString::fromStdString(FileName));
  // Setting a text does not signal editingFinished, so the file is loaded by calling the handler.
  EditDataFilesExit();
}

// The file comes first, because loading it fills the headlines and the frequency with its own
// values; the values handed over have to follow to take effect. They reach the model when the
// calculation applies the edits.
void TFormWaveGaugeCalibrator::TakeHandOver(const TSignalHandOver& H) {
  ButtonOK->setFocus();
  EditDataFiles->setText(QString::fromStdString(H.DataFile));
  EditDataFilesExit();
  EditNoHeadlines->setText(QString::fromStdString(H.NoHeadlines));
  EditSampleFreq->setText(QString::fromStdString(H.SampleFreq));
}

// ---------------------------------------------------------------------------------------------
// Positions from data files

void TFormWaveGaugeCalibrator::CalcPositionsFromDataFiles() {
  // The steps of a calculation: find the files, see that the edits are filled, apply them to all
  // files, check the values together, then read each file once and reduce each stretch to a mean
  // and a variance. The first check that fails shows a message and ends the run before old results
  // are touched.
  const auto general = [](QLineEdit* e, bool information = false) {
    if (e) e->setFocus();
    UiPrompt().Tell(kGeneralMessage, information ? TPromptKind::Information : TPromptKind::Error);
  };
  const bool anyAscii =
      std::any_of(Model.FilesTestParameters.begin(), Model.FilesTestParameters.end(),
                  [](const auto& p) { return p.FormatDataFile == "ASCII"; });
  if (Text(EditDataFiles).empty() || Model.NoDataFiles <= 0) return general(EditDataFiles);
  for (int f = 0; f < Model.NoDataFiles; ++f) {
    // Repeats until the file is found or the user gives up. A new folder replaces the whole list
    // of names, so the file parameters are brought in line as well.
    while (!FileOrZipMemberExists(Model.DataFileNames[f])) {
      EditDataFiles->setFocus();
      if (UiPrompt().Ask("The file: " + Model.DataFileNames[f] +
                             " no longer exists\r\rSpecify new directory for file?",
                         TPromptKind::Error, TPromptButtons::YesNo) != TPromptAnswer::Yes)
        return;
      TDynamicVectorString names;
      if (!ChooseNewDirectoryForFile(this, ExecDialog, Model.DataFileNames,
                                     static_cast<std::size_t>(f), names))
        return;
      Model.DataFileNames = names;
      for (std::size_t k = 0; k < names.size() && k < Model.FilesTestParameters.size(); ++k)
        Model.FilesTestParameters[k].FileName = names[k];
      if (Model.NoDataFiles == 1) {
        rebuilding_ = true;
        EditDataFiles->setText(QString::fromStdString(names[0]));
        rebuilding_ = false;
      }
    }
  }
  // Headlines are a matter of text files; the other formats may leave this edit empty.
  if (anyAscii && Text(EditNoHeadlines).empty()) return general(EditNoHeadlines);
  if (Text(EditSampleFreq).empty()) return general(EditSampleFreq);
  if (Text(EditGaugeChannelNo).empty()) return general(EditGaugeChannelNo, true);
  // A fit needs the height and the stretch of each position, so one empty edit ends the run.
  for (auto* arr : {&EditPositionArray, &EditPosTimeStartArray, &EditPosTimeEndArray})
    for (QLineEdit* e : *arr)
      if (Text(e).empty()) return general(e);

  // The common edits apply to every file unless they show "See Details".
  const auto applyInt = [&](QLineEdit* e, TDynamicVectorInteger& v) {
    if (Text(e) == kSeeDetails) return true;
    return ShowEditCheck(e, ApplyIntegerTextToFiles(Text(e), Model.NoDataFiles, v));
  };
  const auto applyReal = [&](QLineEdit* e, TDynamicVector& v) {
    if (Text(e) == kSeeDetails) return true;
    v.resize(static_cast<std::size_t>(Model.NoDataFiles), -1.0);
    return ShowEditCheck(e, ApplyFloatTextToFiles(Text(e), Model.NoDataFiles, v));
  };
  if (anyAscii && !applyInt(EditNoHeadlines, Model.HeadLineNo)) return;
  const std::string ch = Text(EditGaugeChannelNo);
  // A single number typed for all files replaces the entries of each list. Lists with a semicolon,
  // "All" and "See Details" are already in the model, one list per file.
  if (ch != kSeeDetails && ch.find(';') == std::string::npos && !IsAll(ch)) {
    const auto n = TryStrToInt(ch);
    if (!n) return general(EditGaugeChannelNo, true);
    for (auto& row : Model.GaugeChannelNo)
      for (auto& c : row) c = *n;
  }
  if (!applyReal(EditSampleFreq, Model.SampleFreq)) return;
  for (int p = 0; p < NoPositions(); ++p)
    if (!applyReal(EditPosTimeStartArray[p], Model.PosTimeStart[p]) ||
        !applyReal(EditPosTimeEndArray[p], Model.PosTimeEnd[p]))
      return;

  std::vector<TCalibFileValues> files;
  // Gathers one record per file, so the check can compare channels, frequency and times without
  // the window. The channel table is cut to TotalChanNo entries, or to its own length if that is
  // shorter.
  for (int f = 0; f < Model.NoDataFiles; ++f) {
    const TDataFileTestParameters& p = Model.FilesTestParameters[f];
    TCalibFileValues v;
    v.FormatDataFile = p.FormatDataFile;
    v.HeadLineNo = Model.HeadLineNo[f];
    v.TotalChanNo = p.TotalChanNo;
    const TChannelListFile cf = ChannelFile(p);
    v.ChannelNosOfTable.assign(
        cf.TableChannelNos.begin(),
        cf.TableChannelNos.begin() +
            std::min<std::ptrdiff_t>(std::max(p.TotalChanNo, 0),
                                     static_cast<std::ptrdiff_t>(cf.TableChannelNos.size())));
    v.Channels = f < static_cast<int>(Model.GaugeChannelNo.size()) ? Model.GaugeChannelNo[f]
                                                                   : TDynamicVectorInteger{};
    v.SampleFreq = Model.SampleFreq[f];
    v.Name = Model.DataFileNames[f];
    files.push_back(std::move(v));
  }
  const TCalibCheck check = CheckFileCalculation(files, Model.PosTimeStart, Model.PosTimeEnd);
  if (!check.Passed()) {
    // The check names the input at fault; this finds the control for it. Position is used only for
    // the two time inputs, which exist once per position.
    QLineEdit* e = nullptr;
    switch (check.Edit) {
      case TCalibEdit::NoHeadlines:
        e = EditNoHeadlines;
        break;
      case TCalibEdit::GaugeChannelNo:
        e = EditGaugeChannelNo;
        break;
      case TCalibEdit::SampleFreq:
        e = EditSampleFreq;
        break;
      case TCalibEdit::PosStart:
        e = EditPosTimeStartArray[check.Position];
        break;
      case TCalibEdit::PosEnd:
        e = EditPosTimeEndArray[check.Position];
        break;
      default:
        break;
    }
    if (e) e->setFocus();
    UiPrompt().Tell(check.Message,
                    check.Information ? TPromptKind::Information : TPromptKind::Error);
    return;
  }

  // Every file once; rows grow file by file.
  const std::size_t N = static_cast<std::size_t>(NoPositions());
  // These lists and each row of MeanPos and VarPos grow together, so index i means the same file
  // and channel in all of them. Two files with channels 1 and 2 give four entries: first both
  // channels of file 1, then both of file 2.
  Model.Reliabillity.clear();
  Model.FileNameVector.clear();
  Model.ChannelNoVec.clear();
  for (auto& row : Model.MeanPos) row.clear();
  for (auto& row : Model.VarPos) row.clear();
  for (int f = 0; f < Model.NoDataFiles; ++f) {
    const TDataFileTestParameters& p = Model.FilesTestParameters[f];
    const double fs = Model.SampleFreq[f];
    double T = 0.0;
    // One read has to cover all positions, so it goes up to the latest end time in this file.
    for (std::size_t q = 0; q < N; ++q) T = std::max(T, Model.PosTimeEnd[q][f]);
    std::int32_t last = 0;
    try {
      // The last sample needed, counted from 0 at time 0. An end time of 30 s at 40 Hz gives 1200,
      // so 1201 points are requested below. The rounding can fail for a value that does not fit
      // and then ends the run.
      last = RoundToInt(T * fs);
    } catch (const std::exception& e) {
      UiPrompt().Tell(e.what(), TPromptKind::Error);
      return;
    }
    const std::string name = Model.NoDataFiles == 1 ? Text(EditDataFiles) : Model.DataFileNames[f];
    const TDynamicVectorInteger& channels = Model.GaugeChannelNo[f];
    // Channels are read with the function "X" and offset 0, as the calibration is still to be
    // found.
    const TDynamicVectorString calib(channels.size(), "X");
    TDynamicVector offset(channels.size(), 0.0);
    TDynamicMatrix data;
    std::atomic<double> progress{0.0};
    const std::atomic<bool> stop{false};
    TSampleReadResult read{.Data = data, .Offset = offset};
    try {
      const TSampleReadRequest request{.FileName = name,
                                       .ChannelNos = channels,
                                       .CalibFunctions = calib,
                                       .HeadLineNo = Model.HeadLineNo[f],
                                       .MaxPoints = last + 1,
                                       .Settings = Model.Settings};
      if (p.FormatDataFile == "ASCII") {
        ReadAsciiSamples(request, read, progress, stop);
      } else if (p.FormatDataFile == "Binary") {
        ReadBinarySamples(request, read, progress, stop);
      } else {
        // This reader needs the storage settings of each channel, given in the order of the
        // requested channels. If a number occurs twice in the table, the last record counts.
        TKVXReadOptions kvx;
        for (std::int32_t c : channels) {
          ChannelRecord r{};
          for (const auto& rec : p.Channel)
            if (rec.ChannelNo == c) r = rec;
          kvx.SkipStoreXXPoints.push_back(r.SkipStoreXXPoints);
          kvx.Ranges.push_back(r.Range);
          kvx.RangeVolts.push_back(r.RangeVolt);
        }
        kvx.KVXFormat = p.FormatDataFile == "BinaerGWK16BitMarelog"
                            ? 0
                            : KVXFormatForDataFile(p.FormatDataFile, Model.Settings);
        ReadKVXSamples(request, kvx, read, progress, stop);
      }
    } catch (const std::exception& e) {
      UiPrompt().Tell(e.what(), TPromptKind::Error);
      return;
    }
    // A shorter file would leave a stretch incomplete, so its results are not used. Files finished
    // before it stay in the list.
    if (read.Error || read.N < last + 1 || data.size() < channels.size()) {
      UiPrompt().Tell("Data file " + name + " is shorter than specified maximum end time",
                      TPromptKind::Error);
      return;
    }
    for (std::size_t j = 0; j < channels.size(); ++j) {
      Model.FileNameVector.push_back(name);
      Model.ChannelNoVec.push_back(channels[j]);
      Model.Reliabillity.push_back(0);
      for (std::size_t q = 0; q < N; ++q) {
        std::int32_t a = 0, b = 0;
        // Turns the start and end time into the sample range a to b for this file's frequency;
        // mean and variance are taken over that range.
        StretchSamples(Model.PosTimeStart[q][f], Model.PosTimeEnd[q][f], fs, a, b);
        double mean = 0.0, var = 0.0;
        StretchMeanAndVariance(data[j], a, b, mean, var);
        Model.MeanPos[q].push_back(mean);
        Model.VarPos[q].push_back(var);
      }
    }
    // Refits after each file, so the list grows during the run and keeps the files done so far if
    // a later one fails.
    CalcCalibsAndUpdateListView();
  }
}

// ---------------------------------------------------------------------------------------------
// Measuring a position from a board

void TFormWaveGaugeCalibrator::ButtonStartCalcClick(int p) {
  // Starts sampling for position p and returns; TimerGraphicsTimer follows the progress and
  // EndMeasurement stores the means. One measurement runs at a time. The inputs are checked first,
  // so the board is only opened when a result could be used.
  if (Measuring()) return;
  // EndMeasurement stores the result under this index.
  Model.Pos = p;
  QLineEdit* pos = EditPositionArray[p];
  if (!EditPositionExit(p)) {
    pos->setFocus();
    UiPrompt().Tell("Error in position input", TPromptKind::Error);
    return;
  }
  if (Text(pos).empty()) {
    pos->setFocus();
    UiPrompt().Tell("Position of point not given", TPromptKind::Error);
    return;
  }
  const int k = InputTypeIndex();
  Model.NumberOfChannels = k >= 0 ? Model.NoInputChannels[static_cast<std::size_t>(k)] : 0;
  // Past this point k is a valid type, because a k of -1 gives 0 channels and returns here. The
  // sampler call below uses k as an index without another test.
  if (Model.NumberOfChannels == 0) {
    ComboBoxDTInputType->setFocus();
    UiPrompt().Tell("No input channels of selected type on the board", TPromptKind::Error);
    return;
  }
  // Brings the text in the edit into row 0 of the channel lists, which is read next.
  if (!EditGaugeChannelNoExit()) return;
  const TDynamicVectorInteger channels =
      Model.GaugeChannelNo.empty() ? TDynamicVectorInteger{} : Model.GaugeChannelNo[0];
  if (channels.empty()) {
    UiPrompt().Tell("Channels to analyse not specified", TPromptKind::Information);
    return;
  }
  const std::string board = ComboBoxBoard->currentText().toStdString();
  const TGaugeBoardService& boards = GaugeBoardServiceHook();
  std::unique_ptr<TPositionSampler> sampler;
  if (ComboBoxSource->currentIndex() == kManufacturerDT && boards.MakeDTSampler) {
    sampler = boards.MakeDTSampler(board, InputTypeText() != kCalibrationInputTypes[0], channels,
                                   Model.NumberOfChannels);
  } else if (ComboBoxSource->currentIndex() == kManufacturerNI && boards.MakeNISampler) {
    // The range found for the selected board is used; a board without one gets -10 to 10.
    const int d = ComboBoxBoard->currentIndex();
    const double lo = d >= 0 && static_cast<std::size_t>(d) < Model.LowerRange.size()
                          ? Model.LowerRange[d]
                          : -10.0;
    const double hi = d >= 0 && static_cast<std::size_t>(d) < Model.UpperRange.size()
                          ? Model.UpperRange[d]
                          : 10.0;
    sampler =
        boards.MakeNISampler(Model.NIChannels[static_cast<std::size_t>(k)], k, lo, hi, channels);
  }
  if (!sampler) {
    UiPrompt().Tell(kNoBoardAccess, TPromptKind::Error);
    return;
  }
  auto m = std::make_unique<TPositionMeasurement>(std::move(sampler),
                                                  static_cast<std::int32_t>(channels.size()));
  // If the start fails, Finish still has to be called to let go of the board. Its own message, if
  // there is one, follows the cause.
  try {
    m->Start(true);
  } catch (const std::exception& e) {
    const std::string release = m->Finish();
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    if (!release.empty()) UiPrompt().Tell(release, TPromptKind::Error);
    return;
  }
  // Only a measurement that has started is stored; from here on the timer handler and the
  // destructor look after it.
  Model.Measurement = std::move(m);
  ButtonCancel->setEnabled(true);
  for (QPushButton* b : ButtonMeasurePosArray) b->setEnabled(false);
  std::vector<std::pair<std::string, QColor>> series;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::uint32_t argb = SeriesColor ? SeriesColor(static_cast<int>(c))
                                           : kFallbackColors[c % std::size(kFallbackColors)];
    series.emplace_back("Ch. " + IntToStr(channels[c]), QColor::fromRgba(argb));
  }
  // Sets up the list rows for a board: one per channel, with the board's name in place of a file
  // name.
  Model.ChannelNoVec = channels;
  Model.FileNameVector.assign(channels.size(), board);
  Model.StopCalc = false;
  Model.CloseCalib = false;
  // The panel gets a plain pointer while Model keeps the ownership, so Panel->End has to come
  // before the measurement is destroyed.
  Panel->Begin(Model.Measurement.get(), series);
  Model.LatestUpdatedGraphicsSampleNo = -1;
}

// Draws the new samples and decides when to stop: enough samples drawn, a cancel, the window
// closing or a failure. A tick that finds no measurement just stops the timer.
void TFormWaveGaugeCalibrator::TimerGraphicsTimer() {
  if (!Model.Measurement) {
    TimerGraphics->stop();
    return;
  }
  const std::int32_t n = Panel->Draw();
  Model.LatestUpdatedGraphicsSampleNo = Panel->LatestDrawn();
  if (n < kPositionSamples && !Model.StopCalc && !Model.CloseCalib && !Model.Measurement->Failed())
    return;
  EndMeasurement();
}

// The order is essential. The panel lets go of its pointer, Finish ends the sampling, the error
// and the results are copied, and only then is the measurement destroyed. After a cancel or a
// failure the position keeps the means it had before.
void TFormWaveGaugeCalibrator::EndMeasurement() {
  Panel->End();
  const std::string release = Model.Measurement->Finish();
  const bool failed = Model.Measurement->Failed();
  const std::string error = Model.Measurement->Error();
  TDynamicVector mean, var;
  const bool complete =
      !Model.StopCalc && !Model.CloseCalib && Model.Measurement->Results(mean, var);
  Model.Measurement.reset();
  // Green text on the button marks the position as measured. The means replace the former ones of
  // this position, and the fit is redone with what is there.
  if (complete) {
    ButtonMeasurePosArray[Model.Pos]->setStyleSheet("color: rgb(0, 128, 0);");
    // Only fills up missing levels with 0; levels that exist are kept.
    Model.Reliabillity.resize(mean.size(), 0);
    Model.MeanPos[Model.Pos] = mean;
    Model.VarPos[Model.Pos] = var;
    CalcCalibsAndUpdateListView();
  }
  for (QPushButton* b : ButtonMeasurePosArray) b->setEnabled(true);
  Model.StopCalc = true;
  ButtonCancel->setEnabled(false);
  // Messages come last, when the measurement is already gone, so a timer tick during a prompt
  // finds nothing left to end. They are left out when the window is closing.
  if (failed && !Model.CloseCalib) UiPrompt().Tell(error, TPromptKind::Error);
  if (!release.empty() && !Model.CloseCalib) UiPrompt().Tell(release, TPromptKind::Error);
}

// Ends a measurement without storing its means and without messages; does nothing when none is
// running.
void TFormWaveGaugeCalibrator::AbortMeasurement() {
  if (!Model.Measurement) return;
  Model.CloseCalib = true;
  EndMeasurement();
}

// ---------------------------------------------------------------------------------------------
// Report

void TFormWaveGaugeCalibrator::ButtonCalibrationReportClick() {
  if (Model.MeanPos.empty() || Model.MeanPos[0].size() < 2) {
    UiPrompt().Tell("Only offsets measured. Report generation not possible.", TPromptKind::Error);
    return;
  }
  for (const auto& row : Model.MeanPos)
    if (row.empty()) {
      UiPrompt().Tell("All positions should be measured prior to report generation",
                      TPromptKind::Error);
      return;
    }
  Popup(PopupMenuReport);
}

// Uses the number of position rows when the edit holds no number.
std::int32_t TFormWaveGaugeCalibrator::ReportPointCount() const {
  return TryStrToInt(Text(EditNoPoints)).value_or(NoPositions());
}

// ---------------------------------------------------------------------------------------------
// Open in

void TFormWaveGaugeCalibrator::OpenIn(int Target) {
  // Hands the files of the selected rows to another window. The list has a row per channel, but
  // what is passed on is the file, so the channel of the row plays no part. Targets 0 and 1 take
  // one file as texts for their edits, the others a list of file records.
  std::vector<std::string> captions;
  for (QTreeWidgetItem* item : ListViewCalib->selectedItems())
    captions.push_back(item->text(0).toStdString());
  if (captions.empty()) {
    UiPrompt().Tell("No items selected", TPromptKind::Error);
    return;
  }
  if (ComboBoxSource->currentIndex() != 0) {
    UiPrompt().Tell("Only channels of data files can be opened in other components",
                    TPromptKind::Information);
    return;
  }
  // The index of a file: the last one of that name (0 when none matches).
  std::size_t k = 0;
  const auto index = [&](const std::string& F) {
    for (std::size_t j = 0;
         j < Model.DataFileNames.size() && j < static_cast<std::size_t>(Model.NoDataFiles); ++j)
      if (Model.DataFileNames[j] == F) k = j;
    return k;
  };
  if (Target <= 1) {
    const std::string check = CheckSingleFileSelection(captions);
    if (!check.empty()) {
      UiPrompt().Tell(check, TPromptKind::Error);
      return;
    }
    const std::size_t f = index(captions[0]);
    TSignalHandOver h;
    h.DataFile = captions[0];
    h.NoHeadlines = f < Model.HeadLineNo.size() ? IntToStr(Model.HeadLineNo[f]) : "";
    h.Channels = "All";
    h.SampleFreq = f < Model.SampleFreq.size() ? FloatToStrGeneral(Model.SampleFreq[f]) : "";
    auto& hook = Target == 0 ? OpenInShowSignalHook() : OpenInFilteringHook();
    if (hook) return hook(h);
    UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
    return;
  }
  std::vector<TTimeSeriesHandOverFile> files;
  std::vector<std::string> seen;
  for (const std::string& F : captions) {
    const std::size_t f = index(F);
    // Several selected channels of one file lead to a single entry, in the order in which the
    // files first occur.
    if (std::find(seen.begin(), seen.end(), F) != seen.end()) continue;
    seen.push_back(F);
    TTimeSeriesHandOverFile h;
    h.FileName = F;
    if (f < Model.FilesTestParameters.size()) h.TestParameters = Model.FilesTestParameters[f];
    h.TestParameters.ChannelSpecParOverride.clear();
    // Each list per channel gets exactly one entry, so they agree in length for the receiving
    // window.
    h.ChannelNo = {0};
    h.CalibFunction = {"X"};
    h.Offset = {0.0};
    h.WaterDepth = {0.0};
    h.SeaBedSlope = {0.0};
    h.ElevationPressure = {0.0};
    h.SampleFreq = f < Model.SampleFreq.size() ? Model.SampleFreq[f] : 0.0;
    h.HeadLineNo = f < Model.HeadLineNo.size() ? Model.HeadLineNo[f] : 0;
    files.push_back(std::move(h));
  }
  // Targets 2 to 5 become 0 to 3 of TFileListTarget, so the order of that enumeration has to match
  // the menu. If nobody takes the files, the message below tells the user.
  if (Target >= 2 && Target <= 5 &&
      HandFilesTo(static_cast<TFileListTarget>(Target - 2), std::move(files)))
    return;
  UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
}

// ---------------------------------------------------------------------------------------------
// Projects

TWaveGaugeCalibrationProject TFormWaveGaugeCalibrator::ToProject() const {
  // Copies the state of the window without changing it. Texts are stored as well as the values
  // from the model, so a project can be saved with inputs that were not yet applied.
  TWaveGaugeCalibrationProject P;
  P.Source = ComboBoxSource->currentIndex();
  P.NoDataFiles = Model.NoDataFiles;
  P.DataFileNames.assign(
      Model.DataFileNames.begin(),
      Model.DataFileNames.begin() +
          std::min<std::ptrdiff_t>(Model.NoDataFiles, Model.DataFileNames.size()));
  // The items themselves are stored, not just the index, so a project still shows its board and
  // type on a computer that lacks the board.
  for (int i = 0; i < ComboBoxBoard->count(); ++i)
    P.BoardItems.push_back(ComboBoxBoard->itemText(i).toStdString());
  P.BoardIndex = ComboBoxBoard->currentIndex();
  for (int i = 0; i < ComboBoxDTInputType->count(); ++i)
    P.InputTypeItems.push_back(ComboBoxDTInputType->itemText(i).toStdString());
  P.InputTypeIndex = ComboBoxDTInputType->currentIndex();
  P.EditDataFiles = Text(EditDataFiles);
  P.EditNoHeadlines = Text(EditNoHeadlines);
  P.EditSampleFreq = Text(EditSampleFreq);
  P.EditGaugeChannelNo = Text(EditGaugeChannelNo);
  P.EditNoPoints = Text(EditNoPoints);
  P.EditPolyOrder = Text(EditPolyOrder);
  for (int p = 0; p < NoPositions(); ++p) {
    P.TimeStartTexts.push_back(Text(EditPosTimeStartArray[p]));
    P.TimeEndTexts.push_back(Text(EditPosTimeEndArray[p]));
    P.PositionTexts.push_back(Text(EditPositionArray[p]));
  }
  P.FilesTestParameters = Model.FilesTestParameters;
  // The arrays per file are brought to the stored number of files. They can be longer in the
  // model, since dropping all files sets only the count to 0.
  P.FilesTestParameters.resize(static_cast<std::size_t>(Model.NoDataFiles));
  P.HeadLineNo = Model.HeadLineNo;
  P.HeadLineNo.resize(static_cast<std::size_t>(Model.NoDataFiles));
  P.SampleFreq = Model.SampleFreq;
  P.SampleFreq.resize(static_cast<std::size_t>(Model.NoDataFiles));
  P.GaugeChannelNo = Model.GaugeChannelNo;
  P.PosTimeStart = Model.PosTimeStart;
  P.PosTimeEnd = Model.PosTimeEnd;
  P.NoInputChannels = Model.NoInputChannels;
  P.NumberOfChannels = Model.NumberOfChannels;
  P.Reliabillity = Model.Reliabillity;
  P.MeanPos = Model.MeanPos;
  P.VarPos = Model.VarPos;
  P.FileNameVector = Model.FileNameVector;
  P.ChannelNoVec = Model.ChannelNoVec;
  // Asks whether the group would show inside this window. A plain visibility test would give false
  // whenever the window itself is hidden.
  P.OutputVisible = GroupBoxOutput->isVisibleTo(const_cast<TFormWaveGaugeCalibrator*>(this));
  P.DescriptionProjectTitle = DescriptionProjectTitle;
  P.DescriptionDrawnBy = DescriptionDrawnBy;
  P.DescriptionTestDescription = DescriptionTestDescription;
  return P;
}

bool TFormWaveGaugeCalibrator::SaveProject(const std::string& FileName, std::int32_t Format) {
  // The enabled Cancel button serves as the sign that a file calculation is running, next to the
  // test for a board measurement. Saving then could store half-filled arrays.
  if (Measuring() || ButtonCancel->isEnabled()) {
    UiPrompt().Tell(
        "The project was not saved: a position is being measured. Save it when the "
        "measurement has ended.",
        TPromptKind::Warning);
    return false;
  }
  return SaveWaveGaugeCalibrationProject(FileName, Format, ToProject(), Model.ProjectState,
                                         UiPrompt());
}

// Restores a project in an order that matters. The source comes first because changing it clears
// files, edits and means; then the files, the board, the edits with the rows they need, and last
// the arrays and the results, which the earlier steps would overwrite.
TOpenProjectResult TFormWaveGaugeCalibrator::OpenProject(const std::string& FileName,
                                                         std::int32_t Format) {
  TWaveGaugeCalibrationProject P;
  const TOpenProjectResult r = OpenWaveGaugeCalibrationProject(
      FileName, Format, P, Model.ProjectState, UiPrompt(), RebaseFileName);
  // The data was read into P only, so after a failure the controls still show what they did.
  if (r == TOpenProjectResult::Failed) return r;
  ComboBoxSource->setCurrentIndex(P.Source);
  // Setting the index does not call the handler, so it is called here to detect boards and to show
  // the right controls.
  ComboBoxSourceChange();
  // Set after the source change, which puts the count to 0, and before EditNoPointsExit, which
  // sizes the times by it.
  Model.NoDataFiles = P.NoDataFiles;
  Model.DataFileNames = P.DataFileNames;
  // Boards of the project that were not found on this computer are added to the list, so the
  // stored choice can still be shown.
  for (std::size_t i = 0; i < P.BoardItems.size() && P.Source > 0; ++i)
    if (ComboBoxBoard->findText(QString::fromStdString(P.BoardItems[i])) < 0)
      ComboBoxBoard->addItem(QString::fromStdString(P.BoardItems[i]));
  if (P.Source > 0 && P.BoardIndex >= 0 && P.BoardIndex < ComboBoxBoard->count()) {
    ComboBoxBoard->setCurrentIndex(P.BoardIndex);
    ComboBoxBoardChange();
  }
  // Replaces the types just listed for the board with those of the project, so that the stored
  // index fits.
  ComboBoxDTInputType->clear();
  for (const std::string& t : P.InputTypeItems)
    ComboBoxDTInputType->addItem(QString::fromStdString(t));
  ComboBoxDTInputType->setCurrentIndex(P.InputTypeIndex);
  rebuilding_ = true;
  EditDataFiles->setText(QString::fromStdString(P.EditDataFiles));
  EditNoHeadlines->setText(QString::fromStdString(P.EditNoHeadlines));
  EditSampleFreq->setText(QString::fromStdString(P.EditSampleFreq));
  Model.FilesTestParameters = P.FilesTestParameters;
  Model.HeadLineNo = P.HeadLineNo;
  Model.SampleFreq = P.SampleFreq;
  if (P.HasPositionEdits) {
    EditGaugeChannelNo->setText(QString::fromStdString(P.EditGaugeChannelNo));
    EditNoPoints->setText(QString::fromStdString(P.EditNoPoints));
    EditPolyOrder->setText(QString::fromStdString(P.EditPolyOrder));
    rebuilding_ = false;
    // Creates as many position rows as the project has, so the texts below have edits to go to.
    EditNoPointsExit();
    // Set again because RebuildPositionRows has cleared the flag. Without it, each text filled in
    // below would run the change handlers.
    rebuilding_ = true;
  }
  for (int p = 0; p < NoPositions() && static_cast<std::size_t>(p) < P.PositionTexts.size(); ++p) {
    EditPosTimeStartArray[p]->setText(QString::fromStdString(P.TimeStartTexts[p]));
    EditPosTimeEndArray[p]->setText(QString::fromStdString(P.TimeEndTexts[p]));
    EditPositionArray[p]->setText(QString::fromStdString(P.PositionTexts[p]));
  }
  // Written after the edits, so the values per file stored in the project replace what the
  // rebuilding of the rows has put there.
  Model.GaugeChannelNo = P.GaugeChannelNo;
  if (Model.GaugeChannelNo.size() < static_cast<std::size_t>(Model.NoDataFiles))
    Model.GaugeChannelNo.resize(static_cast<std::size_t>(Model.NoDataFiles));
  Model.PosTimeStart = P.PosTimeStart;
  Model.PosTimeEnd = P.PosTimeEnd;
  Model.NoInputChannels = P.NoInputChannels;
  Model.NumberOfChannels = P.NumberOfChannels;
  rebuilding_ = false;
  UpdataChannelHintFromChannelsArray();
  // The means come back only now, after the steps that clear them. The fit is calculated anew from
  // them and not read from the project.
  if (P.HasResults) {
    Model.Reliabillity = P.Reliabillity;
    Model.MeanPos = P.MeanPos;
    Model.VarPos = P.VarPos;
    Model.FileNameVector = P.FileNameVector;
    Model.ChannelNoVec = P.ChannelNoVec;
    DescriptionProjectTitle = P.DescriptionProjectTitle;
    DescriptionDrawnBy = P.DescriptionDrawnBy;
    DescriptionTestDescription = P.DescriptionTestDescription;
    CalcCalibsAndUpdateListView();
    // Follows the calculation, which shows the group whenever it has results.
    GroupBoxOutput->setVisible(P.OutputVisible);
    for (int p = 0; p < NoPositions(); ++p)
      if (P.Source > 0 && p < static_cast<int>(Model.MeanPos.size()) && !Model.MeanPos[p].empty())
        ButtonMeasurePosArray[p]->setStyleSheet("color: rgb(0, 128, 0);");
  } else {
    // Without results this empties the list and the chart.
    CalcCalibsAndUpdateListView();
  }
  ShowDetailsButtons();
  return r;
}
