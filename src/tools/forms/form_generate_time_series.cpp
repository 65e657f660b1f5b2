/*
 * Builds and runs the window that generates wave time series: the user describes a wave field and
 * a table of output points, and a worker writes the data file. The controls themselves hold the
 * inputs as text, and StateOfControls takes the snapshot that both a run and a saved project are
 * made from, while ApplyState puts such a snapshot back. A start checks the inputs, turns the
 * snapshot into a configuration, locks the inputs and hands over to a worker, which PollRun
 * watches from a timer until it ends. StopCalc and the worker's StopWhenPossible flag carry a
 * cancel request, and the button property "done" remembers that a run finished. Combo handlers
 * must be called by hand after an index is set from code, because they are connected to a signal
 * that fires for user choices alone.
 */
#include "tools/forms/form_generate_time_series.h"

#include <qcustomplot.h>

#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <chrono>
#include <ctime>

#include "analysis/shared/forms/settings_group_store.h"
#include "datafiles/forms/data_file_host.h"
#include "numeric/synthesis.h"
#include "presentation/table_text.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "tools/forms/form_more_options_generate_time_series.h"
#include "tools/generator_project.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/charts/chart_drag_marks.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Copies a constant table of texts into the vector of strings that the combo rows and the column
// header take.
std::vector<std::string> Items(const auto& list) { return {list.begin(), list.end()}; }

// The grid has a label, a field and a unit column, and the field column takes the spare width. The
// panel has no parent yet; it gets one when it is added to the grid of the group.
QWidget* Panel(const char* name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* grid = new QGridLayout(w);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  grid->setColumnStretch(1, 1);
  return w;
}

// These texts are both the menu captions and the target names passed to CanOpenIn and OpenIn, so a
// changed caption also changes the name the services are asked for.
constexpr const char* kHandOverTargets[] = {"Show Signal",           "Filtering",
                                            "Pressure to Elevation", "Time Series Analysis",
                                            "Reflection Analysis",   "3D Wave Analysis"};

}  // namespace

// The order of building matters. The status bar is appended to the layout set on this window at
// the start, StartControl needs the button that BuildPointsGroup makes, and the combo handlers at
// the end redraw Chart1, so they can run only after the groups exist.
TFormGenerateTimeSeries::TFormGenerateTimeSeries(QWidget* parent)
    : TCalculatorWindow(kGenerateTimeSeriesType, 7100, parent) {
  setObjectName("FormGenerateTimeSeries");
  // Called once for each run, when the worker is made. Each call reseeds a new generator from the
  // clock and returns its state as the seed. As a replaceable callable it can be swapped for one
  // that returns a fixed seed.
  NextSeed = [] {
    TRandomGenerator g;
    g.ReseedFromClock();
    return g.State();
  };

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  top->setSpacing(4);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  BuildDataFileGroup();
  BuildWaveFieldGroup();
  left->addWidget(GroupBoxDataFile);
  left->addWidget(GroupBoxWaveField);
  left->addStretch();
  BuildPointsGroup();
  columns->addLayout(left, 0);
  columns->addWidget(GroupBoxPoints, 1);
  top->addLayout(columns, 1);
  BuildStatusBar();

  // Menu "&Calculation".
  MainMenuStartCalculation->setText("&Start Time Series Generation");
  MainMenuStopCalculation = Run1->addAction("S&top Time Series Generation");
  MainMenuStopCalculation->setObjectName("MainMenuStopCalculation");
  MainMenuStopCalculation->setEnabled(false);
  Run1->addSeparator();
  MainMenuAdvancedOptions = Run1->addAction("Advanced &Options...");
  MainMenuAdvancedOptions->setObjectName("MainMenuAdvancedOptions");
  // Ctrl+F5 stays with this action, while F5 moves between start and stop in SetRunningState.
  MainMenuAdvancedOptions->setShortcut(QKeySequence("Ctrl+F5"));
  addActions({MainMenuStopCalculation, MainMenuAdvancedOptions});
  connect(MainMenuStartCalculation, &QAction::triggered, this,
          [this] { ButtonStartGenerationClick(); });
  connect(MainMenuStopCalculation, &QAction::triggered, this,
          [this] { ButtonCancelGenerationClick(); });
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          [this] { ButtonAdvancedOptionsClick(); });
  StartControl = ButtonStartGeneration;
  SetUpRunPoll([this] { PollRun(); });

  // FormCreate.
  PageControl->setCurrentIndex(0);
  LabelStatusBar1->setText(Q(IdleStatusText()));
  // The rows that depend on a combo are still all shown at this point. These calls bring
  // visibility, labels and units in line with the first choices, as no signal is emitted for an
  // index set from code.
  ComboBoxRegularOrIrregularChange();
  ComboBoxLongOrShortCrestedChange();
  ComboBoxSpecTypeChange();
  ComboBoxDirectionalspreadingChange();
  // The defaults come first, so that Options is complete even when the settings group cannot be
  // opened.
  DefaultMoreOptions();
  if (auto store = OpenSettingsGroup(kGenerateTimeSeriesSettingsGroup))
    LoadGeneratorOptions(*store, Options);
  UpdateGraph();
}

// The timer is stopped before the worker it polls goes away, and both happen while the controls
// that PollRun writes to still exist.
TFormGenerateTimeSeries::~TFormGenerateTimeSeries() {
  DisconnectEdits();
  // An open options dialog goes while this window is whole: its destructor clears MoreOptions.
  delete MoreOptions;
  RunTimer.stop();
  Worker.reset();  // a run still going is given up and joined
}

// The defaults are whatever a value-initialised TGeneratorOptions holds, so a default is changed
// in that type and not here.
void TFormGenerateTimeSeries::DefaultMoreOptions() { Options = TGeneratorOptions{}; }

// ---- building -----------------------------------------------------------------------------------

void TFormGenerateTimeSeries::BuildDataFileGroup() {
  GroupBoxDataFile = AddInputGroup("GroupBoxDataFile", "Data File");
  // This edit is made directly and not through AddEditRow, because it shares its row with the
  // Browse button. It therefore has no number bounds, and ButtonStartGenerationClick treats it
  // apart from the numeric edits.
  EditDataFile = new QLineEdit;
  EditDataFile->setObjectName("EditDataFile");
  ButtonBrowseFile = new QPushButton("Browse");
  ButtonBrowseFile->setObjectName("ButtonBrowseFile");
  auto* fileRow = new QWidget;
  auto* h = new QHBoxLayout(fileRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(EditDataFile, 1);
  h->addWidget(ButtonBrowseFile);
  AddWidgetRow(GroupBoxDataFile, "Data File:", fileRow);
  // GreaterThan(0) leaves out zero itself, here and for the duration.
  EditSampleFreq = AddEditRow(GroupBoxDataFile, "EditSampleFreq", "Sample Frequency:", "Hz", "",
                              TEditBounds::GreaterThan(0));
  EditSampleDuration = AddEditRow(GroupBoxDataFile, "EditSampleDuration", "Length of Timeseries",
                                  "s", "", TEditBounds::GreaterThan(0));
  connect(ButtonBrowseFile, &QPushButton::clicked, this, [this] { ButtonBrowseFileClick(); });
}

// The regular and the irregular panel lie in the same group and one of them is shown at a time,
// while the reflection panel below serves both wave types. The panels are filled before they are
// added, and the signals are connected last, when every control a handler touches has been made.
void TFormGenerateTimeSeries::BuildWaveFieldGroup() {
  GroupBoxWaveField = AddInputGroup("GroupBoxWaveField", "Define Wave Field");
  ComboBoxRegularOrIrregular = AddComboRow(GroupBoxWaveField, "ComboBoxRegularOrIrregular",
                                           "Wave Type", {"Regular Waves", "Irregular Waves"}, 0);
  ComboBoxLongOrShortCrested =
      AddComboRow(GroupBoxWaveField, "ComboBoxLongOrShortCrested", "",
                  {"Long Crested Waves (2D)", "Short Crested Waves (3D)"}, 0);
  ComboBoxGenerationMethod = AddComboRow(GroupBoxWaveField, "ComboBoxGenerationMethod", "Method",
                                         Items(kGeneratorMethods), 1);
  ComboBoxGenerationMethod->setToolTip(
      "Generation method. Random phase is a deterministic method wheras random complex spectrum "
      "and white noise filtering are non-deterministic methods");

  const auto positive = TEditBounds::GreaterThan(0);
  const auto direction = TEditBounds::Between(-360, 360);
  PanelRegular = Panel("PanelRegular");
  ComboBoxRegularTheory = AddComboRow(PanelRegular, "ComboBoxRegularTheory", "Theory",
                                      Items(kGeneratorRegularTheories), 0);
  EditWaveHeightRegular =
      AddEditRow(PanelRegular, "EditWaveHeightRegular", "Wave Height (H)", "m", "", positive);
  EditWavePeriodRegular =
      AddEditRow(PanelRegular, "EditWavePeriodRegular", "Wave Period (T)", "s", "", positive);
  EditWaterDepthRegular =
      AddEditRow(PanelRegular, "EditWaterDepthRegular", "Water Depth", "m", "", positive);
  // Leaving this edit also fills in the reflected direction. The starting values agree with that:
  // 90 here and 270 in the reflection panel are half a turn apart.
  EditMeanDirectionRegular =
      AddEditRow(PanelRegular, "EditMeanDirectionRegular", "Direction", "deg.", "90", direction,
                 [this] { EditMeanDirectionRegularExit(); });
  ComboBoxStreamFunctionTheoryTypeOfCalculation =
      AddComboRow(PanelRegular, "ComboBoxStreamFunctionTheoryTypeOfCalculation",
                  "Type of calculation", {"Current (U) given", "Discharge (Q) given"}, 0);
  ComboBoxStreamFunctionTheoryTypeOfCalculation->setToolTip(DisplayText(
      "Chose between current or discharge given.\rIn a wave flume the discharge is normally set to "
      "zero while in the sea the current is normally given."));
  EditStreamFunctionTheoryUQ =
      AddEditRow(PanelRegular, "EditStreamFunctionTheoryUQ", "Current velocity (U)", "m/s", "0",
                 TEditBounds::AnyNumber());
  // rowCount() is one past the last row in use, so the panel lands under the rows added so far. It
  // spans the label, field and unit columns, because it brings its own three.
  RowsOf(GroupBoxWaveField)
      ->addWidget(PanelRegular, RowsOf(GroupBoxWaveField)->rowCount(), 0, 1, 3);

  PanelIrregular = Panel("PanelIrregular");
  ComboBoxSpecType =
      AddComboRow(PanelIrregular, "ComboBoxSpecType", "Spectrum", Items(kGeneratorSpectra), 0);
  EditHm0Irregular =
      AddEditRow(PanelIrregular, "EditHm0Irregular", "Sig. wave height (Hm0)", "m", "", positive);
  EditTpIrregular =
      AddEditRow(PanelIrregular, "EditTpIrregular", "Peak wave period (Tp)", "s", "", positive);
  EditPeakEnhancement = AddEditRow(PanelIrregular, "EditPeakEnhancement",
                                   "Peak Enhancement (\u03b3) ", "", "3.3", positive);
  EditUIrregular = AddEditRow(PanelIrregular, "EditUIrregular", "Wind speed", "m/s", "", positive);
  EditFetchIrregular =
      AddEditRow(PanelIrregular, "EditFetchIrregular", "Fetch", "km", "", positive);
  EditWaterDepthIrregular =
      AddEditRow(PanelIrregular, "EditWaterDepthIrregular", "Water Depth", "m", "", positive);
  EditMeanDirectionIrregular =
      AddEditRow(PanelIrregular, "EditMeanDirectionIrregular", "Mean Direction", "deg.", "90",
                 direction, [this] { UpdateGraph(); });
  ComboBoxDirectionalspreading =
      AddComboRow(PanelIrregular, "ComboBoxDirectionalspreading", "Directional Spreading",
                  {"Cosine Distribution", "Normal Circular Distribution"}, 0);
  EditSpreadingParameter = AddEditRow(PanelIrregular, "EditSpreadingParameter",
                                      "Spreading Parameter (s)", "", "10", positive);
  RowsOf(GroupBoxWaveField)
      ->addWidget(PanelIrregular, RowsOf(GroupBoxWaveField)->rowCount(), 0, 1, 3);
  BuildReflectionPanel();
  RowsOf(GroupBoxWaveField)
      ->addWidget(PanelrReflection, RowsOf(GroupBoxWaveField)->rowCount(), 0, 1, 3);
  // One label column for the group and its panels, so the fields line up.
  int labelWidth = 0;
  // The widest label sets the width for all the containers. It is measured from the texts of this
  // moment; a longer caption set later by a handler would widen the column of its own panel alone
  // and put the fields out of line.
  for (QWidget* w : {static_cast<QWidget*>(GroupBoxWaveField), PanelRegular, PanelIrregular,
                     PanelrReflection, static_cast<QWidget*>(GroupBoxDataFile)})
    for (QLabel* l : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      labelWidth = std::max(labelWidth, l->sizeHint().width());
  // The three choices on top keep their short labels, so their lists show whole texts.
  for (QWidget* w :
       {PanelRegular, PanelIrregular, PanelrReflection, static_cast<QWidget*>(GroupBoxDataFile)}) {
    RowsOf(w)->setColumnMinimumWidth(0, labelWidth);
    // The unit column keeps this width even in a container whose rows have no unit, so that the
    // fields also end at the same place.
    RowsOf(w)->setColumnMinimumWidth(2, 36);
  }

  // activated is emitted when the user picks an entry, not on setCurrentIndex. ApplyState and the
  // constructor rely on this: they set the indices first and then call the handlers themselves, in
  // the order they need.
  connect(ComboBoxRegularOrIrregular, &QComboBox::activated, this,
          [this] { ComboBoxRegularOrIrregularChange(); });
  connect(ComboBoxLongOrShortCrested, &QComboBox::activated, this,
          [this] { ComboBoxLongOrShortCrestedChange(); });
  connect(ComboBoxGenerationMethod, &QComboBox::activated, this,
          [this] { ComboBoxLongOrShortCrestedChange(); });
  connect(ComboBoxSpecType, &QComboBox::activated, this, [this] { ComboBoxSpecTypeChange(); });
  connect(ComboBoxStreamFunctionTheoryTypeOfCalculation, &QComboBox::activated, this,
          [this] { ComboBoxStreamFunctionTheoryTypeOfCalculationChange(); });
  connect(ComboBoxDirectionalspreading, &QComboBox::activated, this,
          [this] { ComboBoxDirectionalspreadingChange(); });
}

// Does nothing when the panel already exists, so a second call cannot replace controls that are in
// use.
void TFormGenerateTimeSeries::BuildReflectionPanel() {
  if (PanelrReflection) return;
  PanelrReflection = Panel("PanelrReflection");
  EditReflectionCoefficient =
      AddEditRow(PanelrReflection, "EditReflectionCoefficient", "Reflection Coefficient", "", "0",
                 TEditBounds::Between(0, 1), [this] { EditReflectionCoefficientExit(); });
  EditReflectionMeanDir =
      AddEditRow(PanelrReflection, "EditReflectionMeanDir", "Reflection Mean Direction", "deg.",
                 "270", TEditBounds::Between(-360, 360));
  EditReflectionSpreading =
      AddEditRow(PanelrReflection, "EditReflectionSpreading", "Refl. Spreading Parameter (s)", "",
                 "10", TEditBounds::GreaterThan(0));
  ButtonAdvancedOptions = new QPushButton("Advanced Options");
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonAdvancedOptions->setToolTip("Click to edit advanced options");
  AddWidgetRow(PanelrReflection, "", ButtonAdvancedOptions);
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { ButtonAdvancedOptionsClick(); });
  // The coefficient starts at "0", which means no reflection, so both rows start disabled, the
  // same state EditReflectionCoefficientExit gives for a coefficient of 0.
  SetRowEnabled(EditReflectionMeanDir, false);
  SetRowEnabled(EditReflectionSpreading, false);
}

// Builds the table, the graph, the buttons and the hand-over menu. The table is the one store of
// the points: PointRows reads them back from its cells for the graph, the run and the project, so
// a change to a row's text is a change to the data.
void TFormGenerateTimeSeries::BuildPointsGroup() {
  GroupBoxPoints = new QGroupBox("Define Points to Extract Data");
  GroupBoxPoints->setObjectName("GroupBoxPoints");
  auto* v = new QVBoxLayout(GroupBoxPoints);
  v->setContentsMargins(4, 4, 4, 4);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  TabSheetListView = new QWidget;
  TabSheetListView->setObjectName("TabSheetListView");
  auto* tv = new QVBoxLayout(TabSheetListView);
  tv->setContentsMargins(0, 0, 0, 0);
  PointListView = new TSortListView(TabSheetListView);
  PointListView->setObjectName("PointListView");
  // The row order is data here: the user arranges it with the arrow buttons, and column 0 holds
  // the position. A list that sorted itself would undo that order.
  PointListView->Sorted = false;
  PointListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PointListView->SetColumns(Items(kGeneratorColumns));
  PointListView->AdjustColumnWidthOfListView();
  // Covers the six columns after the number column. Alignment belongs to the header item, so
  // FitColumns sets it again after ApplyState has replaced the columns.
  for (int c = 1; c < 7; ++c) PointListView->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  tv->addWidget(PointListView);
  TabSheetGraph = new QWidget;
  TabSheetGraph->setObjectName("TabSheetGraph");
  auto* gv = new QVBoxLayout(TabSheetGraph);
  gv->setContentsMargins(0, 0, 0, 0);
  Chart1 = new QCustomPlot;
  Chart1->setObjectName("Chart1");
  Chart1->setToolTip("Shows the current output points");
  Chart1->setBackground(QColor(0, 0, 128));
  Chart1->axisRect()->setBackground(QColor(0, 0, 128));
  for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis}) {
    a->setBasePen(QPen(Qt::white));
    a->setTickPen(QPen(Qt::white));
    a->setSubTickPen(QPen(Qt::white));
    a->setTickLabelColor(Qt::white);
    a->setLabelColor(Qt::white);
  }
  Chart1->xAxis->setLabel("x [m]");
  Chart1->yAxis->setLabel("y [m]");
  SeriesWaveGauges = Chart1->addGraph();
  // The marks of the points can be dragged aside with the left mouse button.
  (new TChartDragMarksTool(Chart1))->setObjectName("ChartTool1");
  SeriesWaveGauges->setLineStyle(QCPGraph::lsNone);
  SeriesWaveGauges->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::yellow), QBrush(Qt::yellow), 8));
  gv->addWidget(Chart1);
  PageControl->addTab(TabSheetListView, "Table");
  PageControl->addTab(TabSheetGraph, "Graph");
  v->addWidget(PageControl, 1);

  auto* buttons = new QGridLayout;
  const auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text);
    b->setObjectName(name);
  };
  button(ButtonAddPoint, "ButtonAddPoint", "Add New Point");
  button(ButtonRemovePoint, "ButtonRemovePoint", "Remove Selected Points");
  button(ButtonEditSelected, "ButtonEditSelected", "Edit Selected Point");
  button(ButtonStartGeneration, "ButtonStartGeneration", "Start Time Series Generation");
  button(ButtonCancelGeneration, "ButtonCancelGeneration", "Cancel Generation");
  button(ButtonPostProcessData, "ButtonPostProcessData", "Post Process Data");
  ButtonCancelGeneration->setEnabled(false);
  // Stays disabled until a run has finished; SetRunningState then enables it from the "done"
  // property.
  ButtonPostProcessData->setEnabled(false);
  ButtonPostProcessData->setToolTip("Click to open data file in another component");
  BitBtnMoveUp = new QToolButton;
  BitBtnMoveUp->setObjectName("BitBtnMoveUp");
  BitBtnMoveUp->setArrowType(Qt::UpArrow);
  BitBtnMoveUp->setToolTip("Click to move point up");
  BitBtnMoveDown = new QToolButton;
  BitBtnMoveDown->setObjectName("BitBtnMoveDown");
  BitBtnMoveDown->setArrowType(Qt::DownArrow);
  BitBtnMoveDown->setToolTip("Click to move point down");
  auto* arrows = new QVBoxLayout;
  // Two columns of buttons keep the window narrow enough for the main window's default size.
  auto* arrowRow = new QHBoxLayout;
  arrowRow->addWidget(BitBtnMoveUp);
  arrowRow->addWidget(BitBtnMoveDown);
  arrowRow->addStretch();
  delete arrows;
  buttons->addWidget(ButtonAddPoint, 0, 0);
  buttons->addWidget(ButtonRemovePoint, 0, 1);
  buttons->addWidget(ButtonEditSelected, 1, 0);
  buttons->addLayout(arrowRow, 1, 1);
  buttons->addWidget(ButtonStartGeneration, 2, 0);
  buttons->addWidget(ButtonCancelGeneration, 2, 1);
  buttons->addWidget(ButtonPostProcessData, 3, 0);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto* panelButtons = new QWidget;
  panelButtons->setObjectName("PanelButtons");
  panelButtons->setLayout(buttons);
  v->addWidget(panelButtons);

  PopupMenuPostProcessData = new QMenu(this);
  PopupMenuPostProcessData->setObjectName("PopupMenuPostProcessData");
  for (const char* target : kHandOverTargets) {
    QAction* a = PopupMenuPostProcessData->addAction(target);
    // Capturing the pointer by value is enough, because it points at a string constant that lives
    // as long as the program.
    connect(a, &QAction::triggered, this, [this, target] { HandOverTo(target); });
  }
  // What can be opened is asked anew each time the menu is about to show, so the entries follow
  // the state of the services at that moment. Without a CanOpenIn service every entry is disabled.
  connect(PopupMenuPostProcessData, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : PopupMenuPostProcessData->actions())
      a->setEnabled(CalculatorServices().CanOpenIn && CalculatorServices().CanOpenIn(S(a->text())));
  });

  connect(ButtonAddPoint, &QPushButton::clicked, this, [this] { ButtonAddPointClick(); });
  connect(ButtonRemovePoint, &QPushButton::clicked, this, [this] { ButtonRemovePointClick(); });
  connect(ButtonEditSelected, &QPushButton::clicked, this, [this] { ButtonEditSelectedClick(); });
  connect(BitBtnMoveUp, &QToolButton::clicked, this, [this] { BitBtnMoveUpClick(); });
  connect(BitBtnMoveDown, &QToolButton::clicked, this, [this] { BitBtnMoveDownClick(); });
  connect(ButtonStartGeneration, &QPushButton::clicked, this,
          [this] { ButtonStartGenerationClick(); });
  connect(ButtonCancelGeneration, &QPushButton::clicked, this,
          [this] { ButtonCancelGenerationClick(); });
  connect(ButtonPostProcessData, &QPushButton::clicked, this,
          [this] { ButtonPostProcessDataClick(); });
}

void TFormGenerateTimeSeries::BuildStatusBar() {
  auto* bar = new QHBoxLayout;
  LabelStatusBar1 = new QLabel;
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  LabelStatusBar2 = new QLabel;
  LabelStatusBar2->setObjectName("LabelStatusBar2");
  LabelStatusBar3 = new QLabel("Total Progress");
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarFile = new QProgressBar;
  ProgressBarFile->setObjectName("ProgressBarFile");
  ProgressBarTotal = new QProgressBar;
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  // The range is a percentage, matching the value PollRun copies from the worker's Progress.
  ProgressBarTotal->setRange(0, 100);
  bar->addWidget(LabelStatusBar1, 1);
  bar->addWidget(LabelStatusBar2);
  bar->addWidget(ProgressBarFile);
  bar->addWidget(LabelStatusBar3);
  bar->addWidget(ProgressBarTotal);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelStatusBar2, ProgressBarFile,
                                                    LabelStatusBar3, ProgressBarTotal})
    w->hide();
  // Relies on the constructor having set a QVBoxLayout on this window. With another layout type
  // the cast would give null and this call would fail.
  qobject_cast<QVBoxLayout*>(layout())->addLayout(bar);
}

// ---- state
// ----------------------------------------------------------------------------------------

std::vector<TGeneratorPointRow> TFormGenerateTimeSeries::PointRows() const {
  // The seven cells are taken by position: caption, data type, incident or reflected part, x, y, z
  // and noise. ApplyState writes its rows in the same order, so a column moved in one place has to
  // move in the other too.
  std::vector<TGeneratorPointRow> rows;
  for (int i = 0; i < PointListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = PointListView->topLevelItem(i);
    rows.push_back({S(it->text(0)), S(it->text(1)), S(it->text(2)), S(it->text(3)), S(it->text(4)),
                    S(it->text(5)), S(it->text(6))});
  }
  return rows;
}

// Takes the edits as texts, without parsing them, so an empty or half-typed value survives in a
// saved project and is judged only when a run starts. Hidden and disabled controls are read as
// well, so the inputs of the wave type not shown are kept. Combos are stored as indices, which
// ties stored states to the order of their lists.
TGeneratorState TFormGenerateTimeSeries::StateOfControls() const {
  TGeneratorState s;
  s.DataFile = S(EditDataFile->text());
  s.SampleFreq = S(EditSampleFreq->text());
  s.SampleDuration = S(EditSampleDuration->text());
  s.WaveType = ComboBoxRegularOrIrregular->currentIndex();
  s.Crest = ComboBoxLongOrShortCrested->currentIndex();
  s.Method = ComboBoxGenerationMethod->currentIndex();
  s.SpecType = ComboBoxSpecType->currentIndex();
  s.Fetch = S(EditFetchIrregular->text());
  s.U = S(EditUIrregular->text());
  s.Hm0 = S(EditHm0Irregular->text());
  s.Tp = S(EditTpIrregular->text());
  s.PeakEnhancement = S(EditPeakEnhancement->text());
  s.WaterDepthIrregular = S(EditWaterDepthIrregular->text());
  s.MeanDirectionIrregular = S(EditMeanDirectionIrregular->text());
  s.Spreading = ComboBoxDirectionalspreading->currentIndex();
  s.SpreadingParameter = S(EditSpreadingParameter->text());
  s.RegularTheory = ComboBoxRegularTheory->currentIndex();
  s.WaveHeightRegular = S(EditWaveHeightRegular->text());
  s.WavePeriodRegular = S(EditWavePeriodRegular->text());
  s.WaterDepthRegular = S(EditWaterDepthRegular->text());
  s.MeanDirectionRegular = S(EditMeanDirectionRegular->text());
  s.CalcType = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex();
  s.UQ = S(EditStreamFunctionTheoryUQ->text());
  s.ReflectionCoefficient = S(EditReflectionCoefficient->text());
  s.ReflectionMeanDir = S(EditReflectionMeanDir->text());
  s.ReflectionSpreading = S(EditReflectionSpreading->text());
  // The captions are rebuilt from the header, so any that a new state starts with are dropped and
  // none appear twice.
  s.Columns.clear();
  for (int c = 0; c < PointListView->columnCount(); ++c)
    s.Columns.push_back(S(PointListView->headerItem()->text(c)));
  s.Points = PointRows();
  s.Page = PageControl->currentIndex();
  s.Options = Options;
  return s;
}

// Writes a state into the controls, running each combo's handler after its index is set. The wave
// type goes before the crest, because its handler resets the crest to 0 for regular waves and
// would otherwise wipe out the stored choice. The graph is drawn last, when the points and the
// directions are in place.
void TFormGenerateTimeSeries::ApplyState(const TGeneratorState& s) {
  // An index outside the list falls back to the first entry, so a stored value that does not fit
  // cannot leave a combo without a choice. With two entries, 1 is kept, while 2 and -1 both give
  // 0.
  const auto index = [](QComboBox* c, std::int32_t i) {
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
  };
  EditDataFile->setText(Q(s.DataFile));
  EditSampleFreq->setText(Q(s.SampleFreq));
  EditSampleDuration->setText(Q(s.SampleDuration));
  index(ComboBoxRegularOrIrregular, s.WaveType);
  ComboBoxRegularOrIrregularChange();
  index(ComboBoxLongOrShortCrested, s.Crest);
  ComboBoxLongOrShortCrestedChange();
  index(ComboBoxGenerationMethod, s.Method);
  index(ComboBoxSpecType, s.SpecType);
  ComboBoxSpecTypeChange();
  EditFetchIrregular->setText(Q(s.Fetch));
  EditUIrregular->setText(Q(s.U));
  EditHm0Irregular->setText(Q(s.Hm0));
  EditTpIrregular->setText(Q(s.Tp));
  EditPeakEnhancement->setText(Q(s.PeakEnhancement));
  EditWaterDepthIrregular->setText(Q(s.WaterDepthIrregular));
  EditMeanDirectionIrregular->setText(Q(s.MeanDirectionIrregular));
  index(ComboBoxDirectionalspreading, s.Spreading);
  ComboBoxDirectionalspreadingChange();
  EditSpreadingParameter->setText(Q(s.SpreadingParameter));
  index(ComboBoxRegularTheory, s.RegularTheory);
  EditWaveHeightRegular->setText(Q(s.WaveHeightRegular));
  EditWavePeriodRegular->setText(Q(s.WavePeriodRegular));
  EditWaterDepthRegular->setText(Q(s.WaterDepthRegular));
  EditMeanDirectionRegular->setText(Q(s.MeanDirectionRegular));
  index(ComboBoxStreamFunctionTheoryTypeOfCalculation, s.CalcType);
  ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  EditStreamFunctionTheoryUQ->setText(Q(s.UQ));
  EditReflectionCoefficient->setText(Q(s.ReflectionCoefficient));
  EditReflectionCoefficientExit();
  // Written after the regular direction, so the stored reflected direction is the one that stays,
  // even where it differs from the one EditMeanDirectionRegularExit would derive.
  EditReflectionMeanDir->setText(Q(s.ReflectionMeanDir));
  EditReflectionSpreading->setText(Q(s.ReflectionSpreading));
  // clear() removes the rows but keeps the header, so the columns are set separately before the
  // rows are added.
  PointListView->clear();
  PointListView->SetColumns(s.Columns);
  for (const auto& r : s.Points)
    PointListView->AddRow({r.Caption, r.DataType, r.IncRefl, r.X, r.Y, r.Z, r.Noise});
  FitColumns();
  // Page 0 is the table; any other stored number opens the graph, so there is always a valid page.
  PageControl->setCurrentIndex(s.Page == 0 ? 0 : 1);
  Options = s.Options;
  UpdateGraph();
}

// Estimates the width from typical contents rather than from the rows present, so it also works
// for an empty table. The number column is measured with "99", the two choice columns with their
// longest entry, and the remaining ones with "-1000.000". The frame on both sides and the vertical
// scroll bar are added at the end.
int TFormGenerateTimeSeries::PointTableWidth() const {
  const QFontMetrics fm(PointListView->font());
  const auto widest = [&](const auto& texts) {
    int w = 0;
    for (const char* t : texts) w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(t)));
    return w;
  };
  int total = 0;
  for (int c = 0; c < static_cast<int>(kGeneratorColumns.size()); ++c) {
    const int cell = c == 0   ? fm.horizontalAdvance("99")
                     : c == 1 ? widest(kGeneratorDataTypes)
                     : c == 2 ? widest(kGeneratorPointParts)
                              : fm.horizontalAdvance("-1000.000");
    total += ListViewColumnWidth(c, cell, fm.horizontalAdvance(kGeneratorColumns[c]));
  }
  return total + 2 * PointListView->frameWidth() +
         PointListView->verticalScrollBar()->sizeHint().width();
}

// Widens the preferred size until the point table fits, and never narrows it. If the group asks
// for 400 and ScaleDimension(24) gives 24, the table's share is 376; a table of 500 then adds 124
// to the window. The added width reaches the table because the points group has the stretch in the
// row of columns and the left side has none.
QSize TFormGenerateTimeSeries::OpeningSize() const {
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  // What the table gets of its group at that size: the group less its frame, margins and tab.
  const int share = GroupBoxPoints->sizeHint().width() - ScaleDimension(24);
  const int missing = PointTableWidth() - share;
  if (missing > 0) size.rwidth() += missing;
  return size;
}

// In a tree widget alignment is a property of each item, so the rows need it as well as the
// header. Call this after rows or columns have been replaced; the number column keeps its own
// alignment.
void TFormGenerateTimeSeries::FitColumns() {
  PointListView->AdjustColumnWidthOfListView();
  for (int c = 1; c < PointListView->columnCount(); ++c) {
    PointListView->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    for (int i = 0; i < PointListView->topLevelItemCount(); ++i)
      PointListView->topLevelItem(i)->setTextAlignment(c, Qt::AlignCenter);
  }
}

// ---- input handlers
// -------------------------------------------------------------------------------

void TFormGenerateTimeSeries::ComboBoxRegularOrIrregularChange() {
  // Regular waves are treated as long crested, so the crest is forced to index 0 and its combo is
  // disabled. Its handler is called directly, since setting the index does not trigger it. The
  // graph is redrawn because the direction now comes from the edit of the other panel.
  const bool regular = ComboBoxRegularOrIrregular->currentIndex() == 0;
  PanelRegular->setVisible(regular);
  PanelIrregular->setVisible(!regular);
  SetRowEnabled(ComboBoxLongOrShortCrested, !regular);
  SetRowEnabled(ComboBoxGenerationMethod, !regular);
  if (regular) {
    ComboBoxLongOrShortCrested->setCurrentIndex(0);
    ComboBoxLongOrShortCrestedChange();
  }
  UpdateGraph();
  GroupBoxWaveField->setWhatsThis(regular ? "7140" : "7150");
}

// The spreading inputs matter for short crested waves alone. For the reflection spreading this
// decides only whether the row is visible; whether it is enabled depends on the coefficient, so
// the two settings do not disturb each other.
void TFormGenerateTimeSeries::ComboBoxLongOrShortCrestedChange() {
  const bool shortCrested = ComboBoxLongOrShortCrested->currentIndex() == 1;
  SetRowVisible(ComboBoxDirectionalspreading, shortCrested);
  SetRowVisible(EditSpreadingParameter, shortCrested);
  SetRowVisible(EditReflectionSpreading, shortCrested);
}

// Shows the inputs the chosen spectrum needs. Index 0 shows the wind speed alone, 2 shows wind
// speed, fetch and peak enhancement, 4 shows height, period and peak enhancement, and 7 shows
// height and period under the names Hs and Ts. The numbers are positions in kGeneratorSpectra, so
// an entry inserted there shifts every condition here. A hidden row is not required at the start
// of a run.
void TFormGenerateTimeSeries::ComboBoxSpecTypeChange() {
  const int t = ComboBoxSpecType->currentIndex();
  const bool height = t == 1 || t >= 3, wind = t == 0 || t == 2, fetch = t == 2,
             gamma = t >= 2 && t <= 5;
  SetRowVisible(EditHm0Irregular, height);
  SetRowVisible(EditTpIrregular, height);
  SetRowVisible(EditUIrregular, wind);
  SetRowVisible(EditFetchIrregular, fetch);
  SetRowVisible(EditPeakEnhancement, gamma);
  RowLabel(EditHm0Irregular)->setText(t == 7 ? "Sig. wave height (Hs)" : "Sig. wave height (Hm0)");
  RowLabel(EditTpIrregular)->setText(t == 7 ? "Sig. wave period (Ts)" : "Peak wave period (Tp)");
}

// Changes the label, the unit and the hint, but not the number: a value typed as a velocity is not
// converted when the choice becomes discharge.
void TFormGenerateTimeSeries::ComboBoxStreamFunctionTheoryTypeOfCalculationChange() {
  const bool current = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex() == 0;
  RowLabel(EditStreamFunctionTheoryUQ)->setText(current ? "Current velocity (U)" : "Discharge (Q)");
  RowUnit(EditStreamFunctionTheoryUQ)->setText(current ? "m/s" : "m^3/s");
  EditStreamFunctionTheoryUQ->setToolTip(current
                                             ? "Specify the depth averaged current velocity in m/s"
                                             : "Specify the discharge in m^3/s");
}

// Both spreading edits get the name of the parameter of the chosen distribution, s or A; the
// numbers in them stay as they are.
void TFormGenerateTimeSeries::ComboBoxDirectionalspreadingChange() {
  const bool cosine = ComboBoxDirectionalspreading->currentIndex() == 0;
  RowLabel(EditSpreadingParameter)
      ->setText(cosine ? "Spreading Parameter (s)" : "Spreading Parameter (A)");
  RowLabel(EditReflectionSpreading)
      ->setText(cosine ? "Refl. Spreading Parameter (s)" : "Spreading Parameter (A)");
}

void TFormGenerateTimeSeries::EditReflectionCoefficientExit() {
  // An empty coefficient leaves the enabling as it is; the run refuses it.
  const auto r = TryTypedStrToFloat(S(EditReflectionCoefficient->text()));
  // A number outside the bounds changes nothing either: 1.5 parses but is refused, so the rows
  // keep their state. Among accepted values, 0 disables both rows and 0.3 enables them.
  if (!r || !EditAccepts(EditReflectionCoefficient)) return;
  SetRowEnabled(EditReflectionMeanDir, *r > 0);
  SetRowEnabled(EditReflectionSpreading, *r > 0);
}

// The graph is redrawn first, whether or not the text is a number, so the arrow follows the edit.
// With a number, the reflected direction is then overwritten, including one the user had typed.
void TFormGenerateTimeSeries::EditMeanDirectionRegularExit() {
  UpdateGraph();
  const auto d = TryTypedStrToFloat(S(EditMeanDirectionRegular->text()));
  if (!d) return;  // an empty direction leaves the reflected direction as it is
  EditReflectionMeanDir->setText(Q(GeneralNumberText(ReflectedDirection(*d))));
}

// Draws the graph anew from the table and the direction of the chosen wave type. The marks and the
// arrow are items owned by the plot; clearItems deletes the old ones, so no pointer to an item may
// be kept across calls. A mark that was dragged aside returns to its point, as it is made again.
// The plot shows nothing of this until replot.
void TFormGenerateTimeSeries::UpdateGraph() {
  const std::vector<TGeneratorPointRow> rows = PointRows();
  const std::string direction = ComboBoxRegularOrIrregular->currentIndex() == 0
                                    ? S(EditMeanDirectionRegular->text())
                                    : S(EditMeanDirectionIrregular->text());
  const TGeneratorGraph g = GeneratorGraph(rows, direction);
  Chart1->clearItems();
  QVector<double> x, y;
  for (const auto& p : g.Points) {
    x.push_back(p[0]);
    y.push_back(p[1]);
    auto* mark = new QCPItemText(Chart1);
    mark->position->setCoords(p[0], p[1]);
    // Marks stand on the side of their point that faces the middle, so they stay inside.
    const bool rightHalf = p[0] > (g.XMin + g.XMax) / 2;
    // The alignment names the corner of the text that sits on the point. With an x range of 0 to
    // 10 the middle is 5, so a point at 8 has its text ending there and running to the left, above
    // the point.
    mark->setPositionAlignment((rightHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    mark->setColor(Qt::white);
    mark->setText(DisplayText(SeriesWaveGaugesGetMarkText(p[0], p[1])));
    mark->setPadding(QMargins(6, 0, 0, 2));
  }
  SeriesWaveGauges->setData(x, y);
  Chart1->xAxis->setRange(g.XMin, g.XMax);
  Chart1->yAxis->setRange(g.YMin, g.YMax);
  // Arrow and Strokes hold start x, start y, end x and end y in that order. When GeneratorGraph
  // reports no arrow, the points are drawn without it.
  if (g.HasArrow) {
    auto* arrow = new QCPItemLine(Chart1);
    arrow->setPen(QPen(Qt::white, 4));
    arrow->start->setCoords(g.Arrow[0], g.Arrow[1]);
    arrow->end->setCoords(g.Arrow[2], g.Arrow[3]);
    arrow->setHead(QCPLineEnding::esSpikeArrow);
    for (const auto& s : g.Strokes) {
      auto* crest = new QCPItemLine(Chart1);
      crest->setPen(QPen(Qt::white, 2));
      crest->start->setCoords(s[0], s[1]);
      crest->end->setCoords(s[2], s[3]);
    }
  }
  Chart1->replot();
}

// The text is looked up by coordinates and not by row, so two points with the same x and y get the
// same text on the graph, whatever their z.
std::string TFormGenerateTimeSeries::SeriesWaveGaugesGetMarkText(double x, double y) const {
  return GeneratorMarkText(PointRows(), x, y);
}

// ---- point table
// ----------------------------------------------------------------------------------

void TFormGenerateTimeSeries::ButtonBrowseFileClick() {
  const QString dir =
      CalculatorServices().DefaultDataFilesDir ? Q(CalculatorServices().DefaultDataFilesDir()) : "";
  const QString file = QFileDialog::getSaveFileName(this, "Save As", dir);
  if (file.isEmpty()) return;
  // Reached only after a file was chosen, so a cancelled dialog leaves both the default folder and
  // the edit as they were. The overwrite question in ButtonStartGenerationClick is still needed,
  // since a name can also be typed or the file can appear later.
  HostSetDefaultDataFilesDir(FolderWithSeparator(S(file)));
  EditDataFile->setText(file);
}

void TFormGenerateTimeSeries::ButtonAddPointClick() {
  auto* dialog = new TFormGenerateTimeSeriesAddPoint(this);
  // Tag tells the dialog its purpose: 0 for a new point here, 1 for a change in
  // ButtonEditSelectedClick.
  dialog->Tag = 0;
  ExecDialog(dialog);
}

// Needs exactly one selected row and fills the dialog from its cells before showing it.
void TFormGenerateTimeSeries::ButtonEditSelectedClick() {
  const auto selected = PointListView->selectedItems();
  if (selected.empty()) {
    Tell("No items selected", TPromptKind::Error);
    return;
  }
  if (selected.size() > 1) {
    Tell("You have to select one item only", TPromptKind::Error);
    return;
  }
  const QTreeWidgetItem* row = selected.front();
  auto* dialog = new TFormGenerateTimeSeriesAddPoint(this);
  // findText gives -1 for a text that is not in the list, which a table read from a project may
  // hold. The combo then keeps its preset instead of losing its selection.
  const int type = dialog->ComboBoxDataType->findText(row->text(1));
  if (type >= 0) dialog->ComboBoxDataType->setCurrentIndex(type);
  const int part = dialog->ComboBoxIncRefl->findText(row->text(2));
  if (part >= 0) dialog->ComboBoxIncRefl->setCurrentIndex(part);
  dialog->EditXCoord->setText(row->text(3));
  dialog->EditYCoord->setText(row->text(4));
  dialog->EditZCoord->setText(row->text(5));
  dialog->EditNoiseLevel->setText(row->text(6));
  dialog->Tag = 1;
  ExecDialog(dialog);
}

// The index moves on only past a row that stays, because after a removal the next row has taken
// the same place. takeTopLevelItem hands the item over to the caller, hence the delete. The rows
// behind are numbered again: removing 2 and 3 out of five leaves three rows numbered 1 to 3.
void TFormGenerateTimeSeries::ButtonRemovePointClick() {
  for (int i = 0; i < PointListView->topLevelItemCount();) {
    if (!PointListView->topLevelItem(i)->isSelected()) {
      ++i;
      continue;
    }
    delete PointListView->takeTopLevelItem(i);
    for (int j = i; j < PointListView->topLevelItemCount(); ++j)
      PointListView->topLevelItem(j)->setText(0, QString::number(j + 1));
  }
  UpdateGraph();
}

namespace {
// Exchanges the contents of two rows while the items stay in place. Column 0 is left out because
// it holds the position, so the numbering remains correct without another pass. The loop runs to
// the longer of the two rows; a missing cell reads as empty text.
void SwapCells(QTreeWidgetItem* a, QTreeWidgetItem* b) {
  for (int c = 1; c < a->columnCount() || c < b->columnCount(); ++c) {
    const QString t = a->text(c);
    a->setText(c, b->text(c));
    b->setText(c, t);
  }
}
}  // namespace

// Moves each selected row one place up, going from the top down so that a block stays together.
// With rows A, B, C and the last two selected, the first swap gives B, A, C and the second B, C,
// A. A block already at the top does not move, since the row above each of its members is selected
// too. The selection is carried along because the swap moves texts and not items.
void TFormGenerateTimeSeries::BitBtnMoveUpClick() {
  const int n = PointListView->topLevelItemCount();
  for (int i = 1; i < n; ++i) {
    QTreeWidgetItem* a = PointListView->topLevelItem(i);
    QTreeWidgetItem* b = PointListView->topLevelItem(i - 1);
    if (a->isSelected() && !b->isSelected()) {
      SwapCells(a, b);
      b->setSelected(true);
      a->setSelected(false);
    }
  }
}

// The mirror of BitBtnMoveUpClick, going from the bottom up. In the other direction a moved row
// would be met again at its new place and carried on to the end of the table.
void TFormGenerateTimeSeries::BitBtnMoveDownClick() {
  const int n = PointListView->topLevelItemCount();
  for (int i = n - 2; i >= 0; --i) {
    QTreeWidgetItem* a = PointListView->topLevelItem(i);
    QTreeWidgetItem* b = PointListView->topLevelItem(i + 1);
    if (a->isSelected() && !b->isSelected()) {
      SwapCells(a, b);
      b->setSelected(true);
      a->setSelected(false);
    }
  }
}

// A dialog that is still open blocks a second one. The modality is set before show, because Qt
// does not apply a change to a window that is already visible, and the values are filled in before
// the user sees them.
void TFormGenerateTimeSeries::ButtonAdvancedOptionsClick() {
  if (MoreOptions) return;
  MoreOptions = new TFormMoreOptionsGenerateTimeSeries(this);
  // The main window takes no input while the dialog is open; the dialog itself is not modal to
  // its caller, which goes on at once.
  MoreOptions->setWindowModality(Qt::ApplicationModal);
  MoreOptions->SetMoreOptionsValues(Options);
  MoreOptions->show();
}

// ---- the run
// ----------------------------------------------------------------------------------------

void TFormGenerateTimeSeries::SetRunningState(bool running) {
  // Switches everything that depends on a run being active. F5 goes to stop during a run and back
  // to start afterwards, since Qt treats a key shared by two active actions as ambiguous and
  // triggers neither normally.
  MainMenuStartCalculation->setEnabled(!running);
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence("F5"));
  MainMenuStopCalculation->setEnabled(running);
  MainMenuStopCalculation->setShortcut(running ? QKeySequence("F5") : QKeySequence());
  ButtonStartGeneration->setEnabled(!running);
  ButtonCancelGeneration->setEnabled(running);
  // The run works on a copy of the inputs; they are locked so that what is shown is what runs.
  for (QWidget* w : std::initializer_list<QWidget*>{
           GroupBoxDataFile, GroupBoxWaveField, PointListView, ButtonAddPoint, ButtonRemovePoint,
           ButtonEditSelected, BitBtnMoveUp, BitBtnMoveDown, ButtonPostProcessData})
    w->setEnabled(!running &&
                  (w != ButtonPostProcessData || ButtonPostProcessData->property("done").toBool()));
  MainMenuAdvancedOptions->setEnabled(!running);
  ProgressBarTotal->setValue(0);
  ProgressBarTotal->setVisible(running);
  LabelStatusBar3->setVisible(running);
  if (!running) {
    ProgressBarFile->hide();
    LabelStatusBar2->clear();
    LabelStatusBar2->hide();
  }
}

// The checks go from cheap to binding: no run in progress, the required edits, at least one point,
// a usable configuration, and last the question about an existing file. Each failure returns
// before SetRunningState(true), so there is nothing to undo. Once the window is locked the worker
// is started, and PollRun takes over from there.
void TFormGenerateTimeSeries::ButtonStartGenerationClick() {
  if (Running()) return;
  LabelStatusBar1->setText(Q(IdleStatusText()));
  if (!FocusStartControl()) return;
  // Clears a cancel request left from an earlier run; otherwise the first poll would stop the new
  // one.
  StopCalc = false;
  std::vector<QLineEdit*> required{EditDataFile, EditSampleFreq, EditSampleDuration};
  if (ComboBoxRegularOrIrregular->currentIndex() == 0) {
    required.insert(required.end(),
                    {EditWaveHeightRegular, EditWavePeriodRegular, EditWaterDepthRegular,
                     EditMeanDirectionRegular, EditStreamFunctionTheoryUQ});
  } else {
    required.insert(
        required.end(),
        {EditHm0Irregular, EditUIrregular, EditTpIrregular, EditFetchIrregular, EditPeakEnhancement,
         EditWaterDepthIrregular, EditMeanDirectionIrregular, EditSpreadingParameter});
  }
  required.insert(required.end(),
                  {EditReflectionCoefficient, EditReflectionMeanDir, EditReflectionSpreading});
  // Hidden panels' edits are skipped by RequireInputs (their panel is hidden, so are they).
  for (QLineEdit* e : required) {
    // Skips edits whose row or panel is hidden, such as the wave height when the chosen spectrum
    // takes a wind speed. isVisibleTo asks about visibility relative to this window, so the answer
    // does not depend on the window itself being shown. The edits are checked one at a time, so
    // the user is told about the first one that fails.
    if (!e->isVisibleTo(this) && e != EditDataFile) continue;
    if (!RequireInputs({e})) return;
  }
  if (EditDataFile->text().isEmpty() && !RequireInputs({EditDataFile})) return;
  if (PointListView->topLevelItemCount() == 0) {
    ButtonAddPoint->setFocus();
    Tell("No points defined. Click the \"Add New Point\" button to add points",
         TPromptKind::Information);
    return;
  }
  TGenerationConfig config;
  try {
    // An exception here means the inputs cannot be made into a configuration; its text is shown
    // and the start is given up. Gravity is read once, so a later change of the setting does not
    // reach a run that has begun.
    config = GenerationConfigOfState(StateOfControls(), GravityAcc.load());
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Information);
    return;
  }
  const std::string name = S(EditDataFile->text());
  if (std::filesystem::exists(std::filesystem::path(name))) {
    const TPromptAnswer answer =
        Ask("The file " + name + " already exists! Do you want to overwrite it?",
            TPromptKind::Warning, TPromptButtons::YesNoCancel);
    // No and Cancel have the same effect: nothing is started and the focus goes to the file name,
    // ready for another one.
    if (answer != TPromptAnswer::Yes) {
      EditDataFile->setFocus();
      return;
    }
  }
  SetRunningState(true);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, whereas localtime returns a buffer shared by the
  // whole process, which another thread could overwrite.
  localtime_r(&now, &local);
  RunStartedMs = QDateTime::currentMSecsSinceEpoch();
  // The configuration is moved into the worker and must not be used after this line. The seed is
  // drawn here, before the worker starts.
  Worker = MakeWorker<TGenerationWorker>(std::move(config), NextSeed(), local);
  Worker->Start();
  RunTimer.start();
}

// Called by the timer while a run is active: shows the job and the progress, passes on a stop
// request and, once the worker has finished, closes the run. A tick without a worker does nothing.
void TFormGenerateTimeSeries::PollRun() {
  if (!Worker) return;
  const std::string job = Worker->Job();
  if (!job.empty()) LabelStatusBar1->setText(Q(job));
  ProgressBarTotal->setValue(Worker->Progress.load());
  // Repeated at each poll, so StopCalc reaches the worker even when it was set by something other
  // than the cancel button.
  if (StopCalc) Worker->StopWhenPossible.store(true);
  if (!Worker->IsFinished()) return;
  RunTimer.stop();
  // The outcome is copied out before the worker is destroyed. The worker goes before any message
  // is shown, because a message box processes events and the window must not look as if a run were
  // still active meanwhile.
  const bool ok = Worker->CalcSuccesFull.load();
  const TGenerationEnd end = Worker->End();
  const std::string message = Worker->Message();
  Worker->MarkResultsPicked();
  Worker.reset();
  if (!ok) {
    EndRun("Aborted");
    Tell(message.empty() ? "The generation failed" : message, TPromptKind::Error);
    return;
  }
  // A stop asked for by the user changes the status text and shows no message, an aborted run
  // gives its reason as a warning, and a finished one may add a remark.
  switch (end) {
    case TGenerationEnd::Stopped:
      TerminateCalc();
      return;
    case TGenerationEnd::Aborted:
      EndRun("Aborted");
      Tell(message, TPromptKind::Warning);
      return;
    case TGenerationEnd::Finished: {
      if (CalculatorServices().AddRecentFile)
        CalculatorServices().AddRecentFile(S(EditDataFile->text()));
      else
        HostAddRecentFile(S(EditDataFile->text()));
      // Must precede EndRun, which decides from this property whether the post-processing button
      // is enabled.
      ButtonPostProcessData->setProperty("done", true);
      // Whole seconds, rounded down, up to the poll that noticed the end. 3725 seconds give 3725 /
      // 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, shown as 01:02:05. The hours do not wrap at 24.
      const std::int64_t seconds = (QDateTime::currentMSecsSinceEpoch() - RunStartedMs) / 1000;
      char text[32];
      std::snprintf(
          text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
          static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
      EndRun(std::string("Generation Finished in ") + text);
      if (!message.empty()) Tell(message, TPromptKind::Information);
      return;
    }
  }
}

// The common end of every run, whatever its outcome: unlocks the inputs and leaves a status text
// that stays until the next start puts the idle text back.
void TFormGenerateTimeSeries::EndRun(const std::string& status) {
  SetRunningState(false);
  LabelStatusBar1->setText(Q(status));
}

void TFormGenerateTimeSeries::TerminateCalc() { EndRun("Calculation Terminated"); }

// Only asks for the stop and does not wait. The window stays locked until the worker has ended and
// PollRun notices it. Setting the worker's flag directly saves the wait for the next poll.
void TFormGenerateTimeSeries::ButtonCancelGenerationClick() {
  StopCalc = true;
  if (Worker) Worker->StopWhenPossible.store(true);
}

void TFormGenerateTimeSeries::ButtonPostProcessDataClick() {
  // popup returns at once, unlike exec; the choice arrives later through the triggered signal of
  // the menu entry.
  PopupMenuPostProcessData->popup(QCursor::pos());
}

// Without an OpenIn service nothing can be handed over, while a missing CanOpenIn counts as
// permission here. The receiver gets the file name and the sample frequency as the edits show them
// now, the frequency as unparsed text.
void TFormGenerateTimeSeries::HandOverTo(const std::string& Target) {
  auto& services = CalculatorServices();
  if (!services.OpenIn || (services.CanOpenIn && !services.CanOpenIn(Target))) {
    Tell("Not available in this version", TPromptKind::Information);
    return;
  }
  services.OpenIn(Target, S(EditDataFile->text()), S(EditSampleFreq->text()));
}

// ---- project
// ----------------------------------------------------------------------------------------

void TFormGenerateTimeSeries::WriteProjectBinary(TMyFileStream& s) {
  // The binary and the text format are written from the same snapshot, so a field added to
  // StateOfControls is available to both writers.
  WriteGeneratorPayload(s, StateOfControls());
}

void TFormGenerateTimeSeries::WriteProjectText(TTextFile& F) {
  TextWriteGeneratorPayload(F, StateOfControls());
}

// Starts from the current controls, so a field that the reader leaves alone keeps what the window
// shows instead of becoming empty. On a failure the part already read is applied and the exception
// goes on to the caller, who has to know that the project is incomplete. The version is not used
// here; the callers capture it in the function they pass.
void TFormGenerateTimeSeries::ReadState(TGeneratorState& s, double,
                                        const std::function<void(TGeneratorState&)>& read) {
  s = StateOfControls();
  try {
    read(s);
  } catch (...) {
    ApplyState(s);  // what was read before the failure, if the user keeps the window
    throw;
  }
  ApplyState(s);
}

void TFormGenerateTimeSeries::ReadProjectBinary(TMyFileStream& stream, double Version) {
  TGeneratorState s;
  ReadState(s, Version, [&](TGeneratorState& st) { ReadGeneratorPayload(stream, st, Version); });
}

void TFormGenerateTimeSeries::ReadProjectText(TTextFile& F, double Version) {
  TGeneratorState s;
  ReadState(s, Version, [&](TGeneratorState& st) { TextReadGeneratorPayload(F, st, Version); });
}

void TFormGenerateTimeSeries::ProjectRead() {
  // A stored coefficient outside 0 to 1 gets the edit's own message.
  if (!EditAccepts(EditReflectionCoefficient)) EditExit(EditReflectionCoefficient);
  // The file named in a loaded project was not produced by a run of this window, so the mark of a
  // finished run is cleared. The button is disabled directly as well, because SetRunningState,
  // which would read the property, is not called here.
  ButtonPostProcessData->setProperty("done", false);
  ButtonPostProcessData->setEnabled(false);
}
