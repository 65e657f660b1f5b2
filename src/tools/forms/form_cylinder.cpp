/*
 * Runs a calculator window that simulates wave loads on a vertical cylinder: it gathers the
 * inputs, has a worker compute off the window, then shows the series as a table and four linked
 * charts. A start turns the edits into InputValues and hands them to the worker; a timer then
 * drives PollRun, which moves the outcome into OutputValues, from which charts, table and the time
 * series export are made. An input change goes through EditChange, which empties series and output
 * vectors so that old results do not stand beside new inputs. A modal options dialog changes
 * Options through ApplyOptions. Project reading refills the controls first and the records after,
 * since filling the controls clears results.
 */
#include "tools/forms/form_cylinder.h"

#include <qcustomplot.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <limits>

#include "analysis/shared/forms/settings_group_store.h"
#include "tools/generator_model.h"
#include "types/number_text.h"
#include "ui/charts/chart_popup.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The grid has three columns in use: label, edit and unit. Column 1 takes the spare width, so
// labels and units keep their size when the window grows. The panel has no parent until a layout
// adopts it.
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

// The new row 0 pushes the plot area down to row 1, and the title goes into the freed cell.
// TitleOf looks for the title in exactly that cell, so the two functions must change together.
QCustomPlot* MakeChart(const char* name, const char* title, const char* x, const char* y) {
  auto* c = new QCustomPlot;
  c->setObjectName(name);
  c->setMinimumSize(280, 200);
  c->plotLayout()->insertRow(0);
  auto* t = new QCPTextElement(c, title, QFont("Liberation Sans", 9, QFont::Bold));
  t->setObjectName("Title");
  c->plotLayout()->addElement(0, 0, t);
  c->xAxis->setLabel(x);
  c->yAxis->setLabel(y);
  return c;
}

// Yields null when cell (0, 0) holds something other than a text element; it is meant for charts
// built by MakeChart.
QCPTextElement* TitleOf(QCustomPlot* c) {
  return qobject_cast<QCPTextElement*>(c->plotLayout()->element(0, 0));
}

// Converts what the user typed, unlike the state functions, which keep the raw text.
// ButtonStartCalcClick calls it inside a try block, so a text that cannot be converted ends the
// start with a message.
double Number(const QLineEdit* e) { return TypedStrToFloat(S(e->text())); }

}  // namespace

// The result can be null, so callers test it before use: the window then keeps the built-in
// defaults, and the dialog's Save still applies its values without storing them.
std::unique_ptr<TOptionsStore> OpenCylinderSettings() {
  return OpenSettingsGroup(kCylinderSettingsGroup);
}

// Order matters here. The inputs and outputs are built before they are laid out, and the combo box
// handlers run only after both exist, because each calls EditChange, which touches the chart
// series as well as the inputs.
TFormCylinder::TFormCylinder(QWidget* parent) : TCalculatorWindow(kCylinderType, 7140, parent) {
  setObjectName("FormCylinder");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  auto* columns = new QHBoxLayout;
  BuildInputs();
  BuildOutput();
  auto* left = new QVBoxLayout;
  left->addWidget(GroupBoxInput);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonStartCalc);
  buttons->addWidget(ButtonCancelGeneration);
  left->addLayout(buttons);
  left->addWidget(ButtonAdvancedOptions);
  left->addStretch();
  columns->addLayout(left, 0);
  columns->addWidget(GroupBoxOutput, 1);
  top->addLayout(columns, 1);
  auto* status = new QHBoxLayout;
  LabelStatusBar1 = new QLabel;
  LabelStatusBar1->setObjectName("LabelStatusBar1");
  ProgressBarFile = new QProgressBar;
  ProgressBarFile->setObjectName("ProgressBarFile");
  LabelStatusBar2 = new QLabel;
  LabelStatusBar2->setObjectName("LabelStatusBar2");
  LabelStatusBar3 = new QLabel("Total Progress");
  LabelStatusBar3->setObjectName("LabelStatusBar3");
  ProgressBarTotal = new QProgressBar;
  ProgressBarTotal->setObjectName("ProgressBarTotal");
  status->addWidget(LabelStatusBar1, 1);
  status->addWidget(ProgressBarFile);
  status->addWidget(LabelStatusBar2);
  status->addWidget(LabelStatusBar3);
  status->addWidget(ProgressBarTotal);
  top->addLayout(status);
  // The progress widgets belong to a run and start hidden; SetRunningState shows the total bar and
  // its label when one begins.
  for (QWidget* w : std::initializer_list<QWidget*>{ProgressBarFile, LabelStatusBar2,
                                                    LabelStatusBar3, ProgressBarTotal})
    w->hide();

  MainMenuStartCalculation->setText("&Start Time Series Generation");
  MainMenuStopCalculation = Run1->addAction("S&top Time Series Generation");
  MainMenuStopCalculation->setObjectName("MainMenuStopCalculation");
  MainMenuStopCalculation->setEnabled(false);
  Run1->addSeparator();
  MainMenuAdvancedOptions = Run1->addAction("Advanced Options");
  MainMenuAdvancedOptions->setObjectName("MainMenuAdvancedOptions");
  MainMenuAdvancedOptions->setShortcut(QKeySequence("Ctrl+F5"));
  // Adding the actions to the window itself lets their shortcuts work while the window has the
  // focus, not just through the menu that lists them.
  addActions({MainMenuStopCalculation, MainMenuAdvancedOptions});
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStopCalculation, &QAction::triggered, this,
          [this] { ButtonCancelGenerationClick(); });
  connect(MainMenuAdvancedOptions, &QAction::triggered, this,
          [this] { ButtonAdvancedOptionsClick(); });
  StartControl = ButtonStartCalc;
  // The poll runs PollRun on the window's own thread, so the widgets are touched there and not by
  // the worker.
  SetUpRunPoll([this] { PollRun(); });

  // FormCreate.
  PageControlOutput->setCurrentIndex(0);
  LabelStatusBar1->setText(Q(IdleStatusText()));
  // Setting up a combo box does not emit activated, so the handlers are called by hand to bring
  // the visible rows and labels in line with the initial choices.
  ComboBoxRegularOrIrregularChange();
  ComboBoxLongOrShortCrestedChange();
  ComboBoxSpecTypeChange();
  ComboBoxDirectionalspreadingChange();
  // Defaults come first so that Options is complete even when no settings store opens; stored
  // values are then laid over them.
  DefaultMoreOptions();
  if (auto store = OpenCylinderSettings()) LoadCylinderOptions(*store, Options);
}

TFormCylinder::~TFormCylinder() {
  // An open options dialog goes first: its end clears MoreOptions, which the window's base
  // destructor would otherwise see done on a half-destroyed window.
  delete MoreOptions;
  // The edits are disconnected while the TFormCylinder part still exists. The child widgets are
  // deleted later, by the base destructors, and a signal from a focused edit would then reach a
  // handler whose object is already gone.
  DisconnectEdits();
  RunTimer.stop();
  Worker.reset();
}

// Leaves at least 720 pixels beside the inputs for the output and 110 below them for buttons and
// status, with a minimum height of 620. Inputs of 400 x 500 ask for at least 1120 x 620, as 500 +
// 110 = 610 is under the minimum; inputs of 400 x 560 ask for 1120 x 670.
QSize TFormCylinder::sizeHint() const {
  const QSize inputs = GroupBoxInput->sizeHint();
  return QWidget::sizeHint().expandedTo(
      {inputs.width() + 720, std::max(inputs.height() + 110, 620)});
}

// Creates the input widgets and connects them, without calling a change handler itself, since the
// chart series that EditChange clears do not exist until BuildOutput has run.
void TFormCylinder::BuildInputs() {
  GroupBoxInput = AddInputGroup("GroupBoxInput", "Input");
  const auto positive = TEditBounds::GreaterThan(0);
  QGroupBox* pile = AddInputGroup("GroupBoxCylinder", "Cylinder");
  EditDiameter = AddEditRow(pile, "EditDiameter", "Diameter", "m", "", positive);
  EditCM = AddEditRow(pile, "EditCM", "CM", "", "2.0", positive);
  EditCD = AddEditRow(pile, "EditCD", "CD", "", "0.7", positive);
  CheckBoxSlamming = new QCheckBox("Include Slamming");
  CheckBoxSlamming->setObjectName("CheckBoxSlamming");
  AddWidgetRow(pile, "", CheckBoxSlamming);
  EditDiameter->setToolTip("Input the pile diameter i metres");
  EditCM->setToolTip("Input the inertia coefficient (added mass coefficient + 1)");
  EditCD->setToolTip("Input the drag coefficient");
  QGroupBox* series = AddInputGroup("GroupBoxTimeSeries", "Time Series");
  EditSampleFreq = AddEditRow(series, "EditSampleFreq", "Sample Frequency:", "Hz", "100", positive);
  EditSampleDuration =
      AddEditRow(series, "EditSampleDuration", "Length of Time Series", "s", "10800", positive);
  EditSampleFreq->setToolTip("Sample frequency in Hz");
  EditSampleDuration->setToolTip("Length of time series in seconds");
  QGroupBox* field = AddInputGroup("GroupBoxWaveField", "Wave Field");
  // Index 0 means regular and 1 irregular. The index is used directly: it picks the visible panel,
  // goes to the worker as WaveType and is kept in the project, so the order of the items must not
  // change.
  ComboBoxRegularOrIrregular = AddComboRow(field, "ComboBoxRegularOrIrregular", "Wave Type",
                                           {"Regular Waves", "Irregular Waves"}, 0);
  ComboBoxRegularOrIrregular->setToolTip("Type of waves");
  ComboBoxLongOrShortCrested =
      AddComboRow(field, "ComboBoxLongOrShortCrested", "",
                  {"Long Crested Waves (2D)", "Short Crested Waves (3D)"}, 0);
  ComboBoxLongOrShortCrested->setToolTip("Choose between long-crested and short crested waves");

  PanelRegular = Panel("PanelRegular");
  EditWaterDepthRegular =
      AddEditRow(PanelRegular, "EditWaterDepthRegular", "Water Depth", "m", "", positive);
  EditWavePeriodRegular =
      AddEditRow(PanelRegular, "EditWavePeriodRegular", "Wave Period (T)", "s", "", positive);
  EditWaveHeightRegular =
      AddEditRow(PanelRegular, "EditWaveHeightRegular", "Wave Height (H)", "m", "", positive);
  ComboBoxRegularTheory = AddComboRow(PanelRegular, "ComboBoxRegularTheory", "Theory",
                                      {"Stokes 1. Order", "Stokes 5. Order", "Stream Function"}, 0);
  ComboBoxStreamFunctionTheoryTypeOfCalculation =
      AddComboRow(PanelRegular, "ComboBoxStreamFunctionTheoryTypeOfCalculation",
                  "Type of calculation", {"Current (U) given", "Discharge (Q) given"}, 0);
  // This is the one edit here that may hold zero or a negative number, since a current can run
  // against the waves. The others must be greater than zero.
  EditStreamFunctionTheoryUQ =
      AddEditRow(PanelRegular, "EditStreamFunctionTheoryUQ", "Current velocity (U)", "m/s", "0",
                 TEditBounds::AnyNumber());
  EditWaterDepthRegular->setToolTip("Input water depth");
  EditWavePeriodRegular->setToolTip("Input wave period");
  EditWaveHeightRegular->setToolTip("Input wave height");
  ComboBoxRegularTheory->setToolTip("Choose type of wave theory");
  EditStreamFunctionTheoryUQ->setToolTip("Specify the depth averaged current velocity in m/s");
  ComboBoxStreamFunctionTheoryTypeOfCalculation->setToolTip(DisplayText(
      "Chose between current or discharge given.\rIn a wave flume the discharge is normally set to "
      "zero while in the sea the current is normally given."));

  PanelIrregular = Panel("PanelIrregular");
  // The position in kGeneratorSpectra is the spectrum's number: ComboBoxSpecTypeChange and
  // ButtonStartCalcClick test it, and it is passed on as WaveSpectrum. Inserting or moving an
  // entry there changes the meaning of those tests.
  std::vector<std::string> spectra(kGeneratorSpectra.begin(), kGeneratorSpectra.end());
  ComboBoxSpecType = AddComboRow(PanelIrregular, "ComboBoxSpecType", "Spectrum", spectra, 0);
  ComboBoxSpecType->setToolTip("Choose type of wave spectra");
  EditUIrregular = AddEditRow(PanelIrregular, "EditUIrregular", "Wind speed", "m/s", "", positive);
  EditFetchIrregular =
      AddEditRow(PanelIrregular, "EditFetchIrregular", "Fetch", "km", "", positive);
  EditHm0Irregular =
      AddEditRow(PanelIrregular, "EditHm0Irregular", "Sig. wave height (Hm0)", "m", "", positive);
  EditTpIrregular =
      AddEditRow(PanelIrregular, "EditTpIrregular", "Peak wave period (Tp)", "s", "", positive);
  EditPeakEnhancement = AddEditRow(PanelIrregular, "EditPeakEnhancement",
                                   "Peak Enhancement (\u03b3) ", "", "3.3", positive);
  EditWaterDepthIrregular =
      AddEditRow(PanelIrregular, "EditWaterDepthIrregular", "Water Depth", "m", "", positive);
  ComboBoxDirectionalspreading =
      AddComboRow(PanelIrregular, "ComboBoxDirectionalspreading", "Directional Spreading",
                  {"Cosine Distribution", "Normal Circular Distribution"}, 0);
  EditSpreadingParameter = AddEditRow(PanelIrregular, "EditSpreadingParameter",
                                      "Spreading Parameter (s)", "", "10", positive);
  EditPeakEnhancement->setToolTip("Input a peak enhancement factor");
  ComboBoxDirectionalspreading->setToolTip("Choose type of directional spreading function");
  EditSpreadingParameter->setToolTip("Input value of spreading parameter for incident waves");
  EditHm0Irregular->setToolTip("Input a significant wave height");
  EditTpIrregular->setToolTip("Input a peak wave period");
  // Both panels get a row of their own spanning all three columns; rowCount is read again for the
  // second, so it lands below the first. ComboBoxRegularOrIrregularChange shows one and hides the
  // other.
  RowsOf(field)->addWidget(PanelRegular, RowsOf(field)->rowCount(), 0, 1, 3);
  RowsOf(field)->addWidget(PanelIrregular, RowsOf(field)->rowCount(), 0, 1, 3);
  // Each box has its own grid, and separate grids do not line up by themselves. The widest label
  // found in them becomes the minimum of column 0, so the edits start at the same offset, and
  // column 2 reserves room for units so that rows without one end level with the rest.
  int labelWidth = 0;
  for (QWidget* w :
       std::initializer_list<QWidget*>{pile, series, field, PanelRegular, PanelIrregular})
    for (QLabel* l : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      labelWidth = std::max(labelWidth, l->sizeHint().width());
  for (QWidget* w : std::initializer_list<QWidget*>{pile, series, PanelRegular, PanelIrregular}) {
    RowsOf(w)->setColumnMinimumWidth(0, labelWidth);
    RowsOf(w)->setColumnMinimumWidth(2, 36);
  }
  auto* v = new QVBoxLayout;
  v->addWidget(pile);
  v->addWidget(series);
  v->addWidget(field);
  RowsOf(GroupBoxInput)->addLayout(v, 0, 0, 1, 3);

  ButtonStartCalc = new QPushButton("Start Calculation");
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  ButtonCancelGeneration = new QPushButton("Cancel");
  ButtonCancelGeneration->setObjectName("ButtonCancelGeneration");
  ButtonCancelGeneration->setEnabled(false);
  ButtonCancelGeneration->setToolTip("Click to cancel data file generation");
  ButtonAdvancedOptions = new QPushButton("Advanced Options");
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonAdvancedOptions->setToolTip("Click to edit advanced options");
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(ButtonCancelGeneration, &QPushButton::clicked, this,
          [this] { ButtonCancelGenerationClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { ButtonAdvancedOptionsClick(); });

  // Every input but the current value, the wind speed, the fetch and the current/discharge
  // choice hides the results when it changes.
  for (QLineEdit* e :
       {EditDiameter, EditCM, EditCD, EditSampleFreq, EditSampleDuration, EditWaterDepthRegular,
        EditWavePeriodRegular, EditWaveHeightRegular, EditHm0Irregular, EditTpIrregular,
        EditPeakEnhancement, EditWaterDepthIrregular, EditSpreadingParameter})
    connect(e, &QLineEdit::textEdited, this, [this] { EditChange(); });
  // Unlike activated and textEdited, toggled also fires when code changes the box, so ApplyState
  // can reach EditChange from here too.
  connect(CheckBoxSlamming, &QCheckBox::toggled, this, [this] { EditChange(); });
  connect(ComboBoxRegularTheory, &QComboBox::activated, this, [this] { EditChange(); });
  // activated reports a choice by the user and stays silent on setCurrentIndex. Code that sets a
  // combo box must therefore call the matching handler itself, as ApplyState does.
  connect(ComboBoxRegularOrIrregular, &QComboBox::activated, this,
          [this] { ComboBoxRegularOrIrregularChange(); });
  connect(ComboBoxLongOrShortCrested, &QComboBox::activated, this,
          [this] { ComboBoxLongOrShortCrestedChange(); });
  connect(ComboBoxSpecType, &QComboBox::activated, this, [this] { ComboBoxSpecTypeChange(); });
  connect(ComboBoxDirectionalspreading, &QComboBox::activated, this,
          [this] { ComboBoxDirectionalspreadingChange(); });
  connect(ComboBoxStreamFunctionTheoryTypeOfCalculation, &QComboBox::activated, this,
          [this] { ComboBoxStreamFunctionTheoryTypeOfCalculationChange(); });
}

// Builds the table and chart pages and leaves the output hidden. It must run before the first
// EditChange, which dereferences the series created here.
void TFormCylinder::BuildOutput() {
  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* v = new QVBoxLayout(GroupBoxOutput);
  PageControlOutput = new QTabWidget;
  PageControlOutput->setObjectName("PageControlOutput");
  auto* table = new QWidget;
  auto* tv = new QVBoxLayout(table);
  tv->setContentsMargins(0, 0, 0, 0);
  ListViewOutput = new TSortListView(table);
  ListViewOutput->setObjectName("ListViewOutput");
  // Rows stay in the order in which FillResultTable adds them.
  ListViewOutput->Sorted = false;
  ListViewOutput->SetColumns(CylinderTableColumns());
  tv->addWidget(ListViewOutput);
  AttachResultTablePopup(ListViewOutput);
  auto* graph = new QWidget;
  auto* g = new QGridLayout(graph);
  g->setContentsMargins(0, 0, 0, 0);
  Chart1 = MakeChart("Chart1", "Time Series", "Time [s]", "Eta [m]");
  // Surface elevation uses the left axis, while force and moment share the right one: their values
  // can be of a quite different size and would flatten the elevation on a common scale.
  Chart1->yAxis2->setVisible(true);
  Chart1->yAxis2->setLabel("Force [N], Moment [Nm]");
  Series1 = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis);
  Series1->setName("Eta");
  Series1->setPen(QPen(Qt::blue));
  Series2 = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis2);
  Series2->setName("Force");
  Series2->setPen(QPen(Qt::red));
  Series3 = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis2);
  Series3->setName("Moment");
  Series3->setPen(QPen(QColor(0, 140, 0)));
  Chart1->legend->setVisible(true);
  Chart2 = MakeChart("Chart2", "Force Distribution", "f [N/m]", "z [m]");
  // A curve is used rather than a graph because a QCPGraph sorts its points by key. The force can
  // take the same value at several heights, and the line has to follow the order of the points up
  // the cylinder; the moment and attack point loops below need the same.
  Series4Curve = new QCPCurve(Chart2->xAxis, Chart2->yAxis);
  Series4Curve->setName("f(z)");
  Chart3 = MakeChart("Chart3", "Moment vs. Force", "Force [N]", "Moment [Nm]");
  Series5 = new QCPCurve(Chart3->xAxis, Chart3->yAxis);
  // A graph without a line serves as the red marker for the instant under the mouse. It holds at
  // most one point, set by ShowForceDistribution, and Series8 does the same in Chart4.
  Series7 = Chart3->addGraph();
  Series7->setLineStyle(QCPGraph::lsNone);
  Series7->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::red, Qt::red, 9));
  Chart4 = MakeChart("Chart4", "Attack Point vs. Force", "Force [N]", "Attack point [m]");
  Series6 = new QCPCurve(Chart4->xAxis, Chart4->yAxis);
  Series8 = Chart4->addGraph();
  Series8->setLineStyle(QCPGraph::lsNone);
  Series8->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::red, Qt::red, 9));
  g->addWidget(Chart1, 0, 0);
  g->addWidget(Chart2, 0, 1);
  g->addWidget(Chart3, 1, 0);
  g->addWidget(Chart4, 1, 1);
  PageControlOutput->addTab(table, "Table");
  PageControlOutput->addTab(graph, "Graph");
  v->addWidget(PageControlOutput);
  // With mouse tracking, Qt sends move events while no button is held, which is what lets
  // eventFilter follow the pointer over Chart1.
  Chart1->setMouseTracking(true);
  Chart1->installEventFilter(this);
  for (QCustomPlot* c : {Chart1, Chart2, Chart3, Chart4}) {
    // Copy, save, print and the exports, then Properties, as the calculators' charts have.
    QMenu* menu = AttachChartMenu(
        c, this, {.Items = cmiCopy | cmiSaveAs | cmiPrint, .NamePrefix = "PopUpChart"},
        [this, c] { ChartPopUpPtr = c; });
    menu->setObjectName(c->objectName() + "PopupMenu");
    QMenu* exports = menu->addMenu("Export Data");
    const std::pair<const char*, bool> items[] = {{"Time Series", true},
                                                  {"Force Distribution", false}};
    for (const auto& [caption, timeSeries] : items) {
      // The flag is captured by value because the action runs long after this loop has ended.
      const bool ts = timeSeries;
      exports->addAction(caption, this, [this, ts] {
        const QString dir =
            CalculatorServices().DefaultTableDir ? Q(CalculatorServices().DefaultTableDir()) : "";
        // ChooseTableFile, when set, stands in for the file dialog and gets the same start folder.
        // Either way an empty name means that no file was chosen.
        const QString file =
            ChooseTableFile ? ChooseTableFile(dir)
                            : QFileDialog::getSaveFileName(this, "Save As", dir,
                                                           "Text Document (*.txt);;All Files (*)");
        if (file.isEmpty()) return;
        // The folder is remembered before the export is tried, so it is kept even if writing then
        // fails. The slash marks it as a folder: a choice of /data/run1.txt stores /data/.
        if (CalculatorServices().SetDefaultTableDir)
          CalculatorServices().SetDefaultTableDir(QFileInfo(file).absolutePath().toStdString() +
                                                  "/");
        // A failed export must end in a message here, since an exception must not travel out of a
        // slot into Qt's event loop.
        try {
          if (ts)
            ExportTimeSeries(S(file));
          else
            ExportForceDistribution(S(file));
        } catch (const std::exception& e) {
          Tell(e.what(), TPromptKind::Error);
        }
      });
    }
    AddChartMenuItems(menu, c, this, {.Items = cmiProperties, .NamePrefix = "PopUpChart"});
  }
  // The layout keeps the output's space while it is hidden, so the inputs do not jump or stretch
  // each time the results disappear and return.
  QSizePolicy keep = GroupBoxOutput->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  GroupBoxOutput->setSizePolicy(keep);
  GroupBoxOutput->hide();
}

void TFormCylinder::DefaultMoreOptions() { Options = TCylinderOptions{}; }

// Copies Options into the dialog if it is open and does nothing otherwise. setText does not emit
// editingFinished, so the dialog's checks do not run on these values.
void TFormCylinder::SetMoreOptionsValues() {
  if (!MoreOptions) return;
  MoreOptions->EditDensity->setText(Q(FloatToStrGeneral(Options.Density)));
  MoreOptions->EditNodz->setText(Q(IntToStr(Options.No_dz_Steps)));
  MoreOptions->ComboBox1OrderStokeProfiles->setCurrentIndex(Options.Stoke1OrderProfilesType);
  MoreOptions->EditStreamFunctionTheoryOrder->setText(
      Q(IntToStr(Options.StreamFunctionTheoryOrder)));
  MoreOptions->EditShortCrestedAngleInterval->setText(Q(FloatToStrGeneral(Options.AngleInterval)));
  MoreOptions->EditShortCrestedDirNo->setText(Q(IntToStr(Options.DirNo)));
}

// Results are dropped only if some option really differs, so pressing Apply on an unchanged dialog
// leaves them standing.
void TFormCylinder::ApplyOptions(const TCylinderOptions& NewOptions) {
  if (!(NewOptions == Options)) EditChange();
  Options = NewOptions;
}

// ---- visibility
// ----------------------------------------------------------------------------------

void TFormCylinder::EditChange() {
  // The base class does its part first; then the plotted points and the result vectors go. The
  // scalars in OutputValues, such as FmaxIndex, keep their old values, so code that uses them as
  // an index must check it against the vectors, as ShowForceDistribution does.
  TCalculatorWindow::EditChange();
  for (QCPGraph* g : {Series1, Series2, Series3, Series7, Series8}) g->data()->clear();
  for (QCPCurve* c : {Series4Curve, Series5, Series6}) c->data()->clear();
  OutputValues.Eta.clear();
  OutputValues.EtaFront.clear();
  OutputValues.OverallForce.clear();
  OutputValues.OverallOverturningMoment.clear();
  OutputValues.ForcePerUnitLength.clear();
  // This table holds a row of forces over the height for each sample, which makes it the large
  // one. clear() frees the rows but keeps the outer array, and shrink_to_fit asks for that to be
  // released too.
  OutputValues.ForcePerUnitLength.shrink_to_fit();
  OutputValues.EtaMaxDist.clear();
  OutputValues.FMaxDist.clear();
  OutputValues.MMaxDist.clear();
}

// Regular waves are long-crested here, so the crest choice is put back to 0 and disabled. The
// crest handler is called at the end because setCurrentIndex does not trigger it, and the
// spreading rows must follow the new choice.
void TFormCylinder::ComboBoxRegularOrIrregularChange() {
  EditChange();
  const bool regular = ComboBoxRegularOrIrregular->currentIndex() == 0;
  PanelRegular->setVisible(regular);
  PanelIrregular->setVisible(!regular);
  if (regular) ComboBoxLongOrShortCrested->setCurrentIndex(0);
  SetRowEnabled(ComboBoxLongOrShortCrested, !regular);
  ComboBoxLongOrShortCrestedChange();
}

// The spreading rows apply to short-crested waves alone. Hiding them also takes the spreading
// parameter out of the inputs that ButtonStartCalcClick requires.
void TFormCylinder::ComboBoxLongOrShortCrestedChange() {
  EditChange();
  const bool shortCrested = ComboBoxLongOrShortCrested->currentIndex() == 1;
  SetRowVisible(ComboBoxDirectionalspreading, shortCrested);
  SetRowVisible(EditSpreadingParameter, shortCrested);
}

// Each spectrum shows just the inputs it uses. Index 2 shows wind speed, fetch and peak
// enhancement but no height or period; index 4 shows height, period and peak enhancement; index 7
// shows height and period under the labels Hs and Ts. ButtonStartCalcClick repeats these index
// groups when it reads the edits, so both places must change together.
void TFormCylinder::ComboBoxSpecTypeChange() {
  EditChange();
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

// The same edit serves both distributions; the label tells which parameter, s or A, its number
// stands for. The number itself is left as it was typed.
void TFormCylinder::ComboBoxDirectionalspreadingChange() {
  EditChange();
  RowLabel(EditSpreadingParameter)
      ->setText(ComboBoxDirectionalspreading->currentIndex() == 0 ? "Spreading Parameter (s)"
                                                                  : "Spreading Parameter (A)");
}

// Only the label and unit change: index 0 is a velocity in m/s, index 1 a discharge in m^2/s. The
// typed number is not converted.
void TFormCylinder::ComboBoxStreamFunctionTheoryTypeOfCalculationChange() {
  const bool current = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex() == 0;
  RowLabel(EditStreamFunctionTheoryUQ)->setText(current ? "Current velocity (U)" : "Discharge (Q)");
  RowUnit(EditStreamFunctionTheoryUQ)->setText(current ? "m/s" : "m^2/s");
}

// ---- the run
// -------------------------------------------------------------------------------------

void TFormCylinder::SetRunningState(bool running) {
  // F5 moves between the two actions, so the same key starts a run when idle and stops it when
  // running, and two actions do not compete for one shortcut.
  MainMenuStartCalculation->setShortcut(running ? QKeySequence() : QKeySequence("F5"));
  MainMenuStopCalculation->setShortcut(running ? QKeySequence("F5") : QKeySequence());
  MainMenuStartCalculation->setEnabled(!running);
  ButtonStartCalc->setEnabled(!running);
  MainMenuStopCalculation->setEnabled(running);
  ButtonCancelGeneration->setEnabled(running);
  ProgressBarTotal->setValue(0);
  ProgressBarTotal->setVisible(running);
  LabelStatusBar3->setVisible(running);
  // The per-file bar and its label are hidden again here but not shown when a run starts, unlike
  // the total bar.
  if (!running) {
    ProgressBarFile->hide();
    LabelStatusBar2->clear();
    LabelStatusBar2->hide();
  }
}

// Checks the inputs, fills a record and starts the worker. Each early return before
// SetRunningState(true) leaves the window idle, though the previous results are already gone.
void TFormCylinder::ButtonStartCalcClick() {
  if (Running()) return;
  EditChange();
  LabelStatusBar1->setText(Q(IdleStatusText()));
  if (!FocusStartControl()) return;
  // A cancel or a failed run leaves StopCalc true. Without this reset the first poll would abort
  // the new run at once.
  StopCalc = false;
  const bool regular = ComboBoxRegularOrIrregular->currentIndex() == 0;
  if (!RequireInputs({EditSampleFreq, EditSampleDuration, EditDiameter, EditCM, EditCD})) return;
  if (regular) {
    if (!RequireInputs({EditWaveHeightRegular, EditWavePeriodRegular, EditWaterDepthRegular,
                        EditStreamFunctionTheoryUQ}))
      return;
  } else {
    if (CheckBoxSlamming->isChecked()) {
      CheckBoxSlamming->setFocus();
      Tell("For the moment slamming is only possible to include for regular waves",
           TPromptKind::Information);
      return;
    }
    // isVisibleTo asks whether the row would show if the window were shown, so the test follows
    // the handlers' choices even when the window itself is hidden. Inputs the chosen spectrum does
    // not use may thus stay empty.
    std::vector<QLineEdit*> shown;
    for (QLineEdit* e : {EditHm0Irregular, EditUIrregular, EditTpIrregular, EditFetchIrregular,
                         EditPeakEnhancement, EditWaterDepthIrregular, EditSpreadingParameter})
      if (e->isVisibleTo(this)) shown.push_back(e);
    if (!RequireInputs(shown)) return;
  }
  // Work goes on in a copy, and InputValues is replaced only after all conversions succeed. Fields
  // that the chosen wave type does not set keep the values of the record before.
  TCylinderInputRecord in = InputValues;
  try {
    in.SampleFreq = Number(EditSampleFreq);
    in.SampleDuration = Number(EditSampleDuration);
    in.CM = Number(EditCM);
    in.CD = Number(EditCD);
    in.Diameter = Number(EditDiameter);
    FillCylinderRecordOptions(Options, in);
    in.InclSlamming = CheckBoxSlamming->isChecked();
    in.WaveType = ComboBoxRegularOrIrregular->currentIndex();
    if (regular) {
      // These fields come from the combo box indices and regular edits; the irregular branch fills
      // the shared WaterDepth, WaveHeight and WavePeriod from its own edits instead.
      in.RegularTheory = ComboBoxRegularTheory->currentIndex();
      in.WaveHeight = Number(EditWaveHeightRegular);
      in.WavePeriod = Number(EditWavePeriodRegular);
      in.WaterDepth = Number(EditWaterDepthRegular);
      in.CurrentOrDischargeGiven = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex();
      in.CurrentQorUValue = Number(EditStreamFunctionTheoryUQ);
    } else {
      const int t = ComboBoxSpecType->currentIndex();
      in.WaterDepth = Number(EditWaterDepthIrregular);
      in.WaveSpectrum = t;
      in.DirSpreadDist = ComboBoxDirectionalspreading->currentIndex();
      in.Wave3DType = ComboBoxLongOrShortCrested->currentIndex();
      // The spreading parameter is read only where it is used (short-crested waves).
      if (in.Wave3DType == 1) in.DirSpreadValue = Number(EditSpreadingParameter);
      // Spectrum 2 reads wind speed, fetch and peak enhancement here; spectrum 4 reads height,
      // period and peak enhancement. Reading an edit outside its group would try to convert a
      // hidden text that may be empty.
      if (t == 0 || t == 2) in.WindSpeed = Number(EditUIrregular);
      if (t == 2) in.Fetch = Number(EditFetchIrregular);
      if (t == 1 || t >= 3) {
        in.WaveHeight = Number(EditHm0Irregular);
        in.WavePeriod = Number(EditTpIrregular);
      }
      if (t >= 2 && t <= 5) in.PeakEnhancementFactor = Number(EditPeakEnhancement);
    }
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Error);
    return;
  }
  InputValues = in;
  SetRunningState(true);
  RunStartedMs = QDateTime::currentMSecsSinceEpoch();
  // A new seed from the clock is drawn for each run, so repeating a run with the same inputs does
  // not start from a fixed random state.
  TRandomGenerator seed;
  seed.ReseedFromClock();
  Worker = MakeWorker<TCalcSingleFileCylinder>(seed.State());
  // The worker gets its parameters and thread count before Start, and the timer begins last, when
  // there is a worker to poll.
  Worker->PassParametersToThread(InputValues);
  Worker->Threads = WorkerThreads;
  Worker->Start();
  RunTimer.start();
}

// Handles one poll: abort, still running, failed or finished. In the three ending cases the timer
// stops and the worker is released before RunEnded is called, so a callback finds the window idle
// and may start another run.
void TFormCylinder::PollRun() {
  if (!Worker) return;
  // Tested before IsFinished, so a cancel wins even if the calculation has just ended, and its
  // results are not picked up.
  if (StopCalc) {
    RunTimer.stop();
    Worker->GiveUp();
    Worker.reset();
    SetRunningState(false);
    LabelStatusBar1->setText("Aborted");
    if (RunEnded) RunEnded();
    return;
  }
  if (!Worker->IsFinished()) {
    UpdateStatusBar(Worker->ProgressThisFile.load(), Worker->Job());
    return;
  }
  // The timer stops before any message appears: a dialog runs its own event loop, in which a
  // further tick could enter PollRun again.
  RunTimer.stop();
  // The text is copied because the worker is released before the message is shown.
  std::string error = Worker->ErrorStr;
  const bool ok = Worker->CalcSuccesFull.load();
  if (error.empty() && ok) Worker->PickResultsFromThread(OutputValues);
  // A run that ends without success and without a text failed all the same.
  if (error.empty() && !ok) error = "The calculation ended without results";
  // Called after success and failure alike, and after the results have been copied, since the
  // worker is let go right below.
  Worker->MarkResultsPicked();
  Worker.reset();
  if (!error.empty()) {
    StopCalc = true;
    SetRunningState(false);
    LabelStatusBar1->setText("Calculation failed");
    Tell("The following errors occurred during calculation:\n\n" + error +
             "\nIf you think this is an error in Marelog please send an error report to "
             "support@marelog3.org",
         TPromptKind::Information);
    if (RunEnded) RunEnded();
    return;
  }
  // The counter is part of StateKey, so a new run changes the key even when no input has changed.
  ++ResultsGeneration;
  LabelStatusBar1->setText("plotting results");
  PlotResults();
  FillResultTable();
  GroupBoxOutput->show();
  // Whole seconds are split into hours, minutes and seconds: 3725 s gives 1 hour, 62 % 60 = 2
  // minutes and 5 seconds, shown as 01:02:05. Hours are not wrapped at 24.
  const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - RunStartedMs) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  SetRunningState(false);
  LabelStatusBar1->setText(QString("Calculation Finished in ") + text);
  if (RunEnded) RunEnded();
}

// Polling at once lets the abort take effect now and not at the next timer tick. Without a worker
// only the flag is set, which the next start clears.
void TFormCylinder::ButtonCancelGenerationClick() {
  StopCalc = true;
  if (Worker) PollRun();
}

// Progress is a fraction from 0 to 1, shown in rounded percent: 0.456 becomes 46.
void TFormCylinder::UpdateStatusBar(double Progress, const std::string& Job) {
  LabelStatusBar1->setText(Q(Job));
  ProgressBarTotal->setValue(static_cast<int>(std::lround(Progress * 100)));
}

// ---- results
// -------------------------------------------------------------------------------------

void TFormCylinder::FillResultTable() {
  ListViewOutput->clear();
  // The whole table takes one colour from the result's reliability: green for 0 or less, yellow
  // for 1, orange-red for anything else.
  const QColor colour = OutputValues.Reliabillity <= 0   ? QColor(0, 255, 0)
                        : OutputValues.Reliabillity == 1 ? QColor(255, 255, 0)
                                                         : QColor(250, 58, 0);
  for (const auto& row : CylinderTableRows(OutputValues)) {
    auto* item = new QTreeWidgetItem(ListViewOutput);
    for (std::size_t c = 0; c < row.size(); ++c) {
      item->setText(static_cast<int>(c), Q(row[c]));
      if (c > 0) item->setTextAlignment(static_cast<int>(c), Qt::AlignCenter);
      item->setForeground(static_cast<int>(c), colour);
    }
  }
  ListViewOutput->AdjustColumnWidthOfListView();
}

// Rebuilds the charts from OutputValues. It takes the sample rate and water depth from
// InputValues, not from the edits, so both records must belong to the same run.
void TFormCylinder::PlotResults() {
  const auto& R = OutputValues;
  const std::size_t n = R.Eta.size();
  QVector<double> t(n), eta(n), f(n), m(n), ap(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Sample number over sample rate gives the time: at 100 Hz, sample 250 lies at 2.5 s. A force
    // or moment vector shorter than Eta is filled up with zeros.
    t[i] = i / InputValues.SampleFreq;
    eta[i] = R.Eta[i];
    f[i] = i < R.OverallForce.size() ? R.OverallForce[i] : 0;
    m[i] = i < R.OverallOverturningMoment.size() ? R.OverallOverturningMoment[i] : 0;
    // The attack point of a sample without force is undefined: a gap in the line.
    ap[i] = f[i] != 0.0 ? m[i] / f[i] : std::numeric_limits<double>::quiet_NaN();
  }
  // The last argument tells the graph that the times are already ascending, which spares a sort.
  // The curves below take their points in time order, so the loops are drawn as they were run
  // through.
  Series1->setData(t, eta, true);
  Series2->setData(t, f, true);
  Series3->setData(t, m, true);
  Series5->setData(f, m);
  Series6->setData(f, ap);
  Chart1->rescaleAxes();
  Chart3->rescaleAxes();
  Chart4->rescaleAxes();
  // The force axis is fixed and symmetric, so the distribution does not rescale as the mouse moves
  // through time: a maximum of 500 N/m gives -550 to 550. The height axis runs from the bed at
  // minus the water depth to the highest surface, with still water at 0.
  Chart2->xAxis->setRange(-1.1 * R.MaxForcePerUnitLength, 1.1 * R.MaxForcePerUnitLength);
  Chart2->yAxis->setRange(-InputValues.WaterDepth, R.EtaMax);
  // Replaces the range just found by rescaleAxes: a force near zero gives a huge moment-to-force
  // ratio that would squeeze the useful part of the chart.
  Chart4->yAxis->setRange(0, InputValues.WaterDepth + R.EtaMax);
  for (QCustomPlot* c : {Chart1, Chart3, Chart4}) c->replot();
  // Chart2 is missing from the replot loop because this call draws it, starting at the sample of
  // greatest force.
  ShowForceDistribution(0, false);
}

// Shows the force over the height at one instant and marks that instant in Chart3 and Chart4.
// Outside the plot, or at a time without a sample, it falls back to FmaxIndex and shows no
// markers.
void TFormCylinder::ShowForceDistribution(double Time, bool Inside) {
  const auto& R = OutputValues;
  Series4Curve->data()->clear();
  Series7->data()->clear();
  Series8->data()->clear();
  const auto rows = static_cast<std::int64_t>(R.ForcePerUnitLength.size());
  // The time is rounded to the nearest sample: 2.504 s at 100 Hz is 250.4 and picks sample 250.
  // The result may be negative or past the end, since the axis can reach beyond the data.
  std::int64_t i = std::llround(Time * InputValues.SampleFreq);
  double t = Time;
  if (!Inside || i < 0 || i >= rows) {
    i = R.FmaxIndex;
    t = i / InputValues.SampleFreq;
    Inside = false;
  }
  // Catches the fallback index as well: with no rows, or an index left from cleared results, the
  // title and curve are emptied and nothing is read.
  if (i < 0 || i >= rows) {
    TitleOf(Chart2)->setText("");
    Chart2->replot();
    return;
  }
  TitleOf(Chart2)->setText(Q("Force Distribution (t = " + FloatToStrGeneral(t) + " s)"));
  const double h = InputValues.WaterDepth;
  const auto& row = R.ForcePerUnitLength[i];
  const int nz = InputValues.No_dz_Steps;
  for (std::size_t j = 0; j < row.size(); ++j) {
    const double fz = row[j];
    // Steps without force add no point, so the line joins the neighbouring points directly.
    if (fz == 0.0) continue;
    double z = 0;
    if (static_cast<int>(j) <= nz) {
      // Steps 0 to nz are stretched from the still water depth to the actual surface. With depth
      // 10, dz 0.5, nz 20 and a surface at 2, step 0 lies at -10, step 10 at 10 * 0.5 * 12 / 10 -
      // 10 = -4, and step 20 at 2.
      z = j * R.dz * (h + R.Eta[i]) / h - h;
    } else {
      // Steps above nz cover the slamming zone between the surface and the higher front. They have
      // a height only if the front exists for this sample and lies above the surface; otherwise
      // they are skipped.
      if (!(static_cast<std::size_t>(i) < R.EtaFront.size() && R.EtaFront[i] > R.Eta[i])) continue;
      // The zone is divided evenly: with the surface at 2, the front at 3, ten extra steps and nz
      // = 20, step 25 lies at 2 + 0.1 * 5 = 2.5 and step 30 at the front.
      z = R.Eta[i] +
          (R.EtaFront[i] - R.Eta[i]) / R.NoExtraSlamming_dz_Steps * (static_cast<int>(j) - nz);
    }
    Series4Curve->addData(fz, z);
  }
  Chart2->replot();
  if (Inside) {
    const double F = R.OverallForce[i], M = R.OverallOverturningMoment[i];
    Series7->addData(F, M);
    // Without force the attack point M / F is undefined, so Chart4 gets no marker.
    if (F != 0.0) Series8->addData(F, M / F);
  }
  Chart3->replot();
  Chart4->replot();
}

// Moving over Chart1 selects the instant by its horizontal position, and leaving it returns to the
// greatest force. The event is still passed on, so the chart handles it as usual.
bool TFormCylinder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Chart1 && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
    if (event->type() == QEvent::Leave) {
      ShowForceDistribution(0, false);
    } else {
      const auto* me = static_cast<QMouseEvent*>(event);
      const QRect plot = Chart1->axisRect()->rect();
      // Over the title, axis labels or margins the pointer still converts to some time, but that
      // is no choice of an instant; the flag makes ShowForceDistribution ignore it.
      const bool inside = plot.contains(me->position().toPoint());
      ShowForceDistribution(Chart1->xAxis->pixelToCoord(me->position().x()), inside);
    }
  }
  return TCalculatorWindow::eventFilter(watched, event);
}

// Writes one line per sample with elevation, force and moment. There is no time column; the time
// follows from the line number and the sample rate.
void TFormCylinder::ExportTimeSeries(const std::string& FileName) const {
  TTextFile F(FileName, TTextFile::fmCreate);
  const auto& R = OutputValues;
  for (std::size_t i = 0; i < R.Eta.size(); ++i)
    F.WriteLine(FloatToTextField(R.Eta[i]) + " " + FloatToTextField(R.OverallForce[i]) + " " +
                FloatToTextField(R.OverallOverturningMoment[i]));
  // Commit comes after the last line, so an exception while writing leaves the function without
  // reaching it.
  F.Commit();
}

// Exports the points Chart2 holds at this moment, force first and height second. The file
// therefore depends on the instant last shown, and steps without force are missing from it.
void TFormCylinder::ExportForceDistribution(const std::string& FileName) const {
  TTextFile F(FileName, TTextFile::fmCreate);
  for (auto it = Series4Curve->data()->constBegin(); it != Series4Curve->data()->constEnd(); ++it)
    F.WriteLine(FloatToTextField(it->key) + "  " + FloatToTextField(it->value));
  F.Commit();
}

// ---- project
// -------------------------------------------------------------------------------------

TCylinderState TFormCylinder::StateOfControls() const {
  // Edits are taken as text and not as numbers, so an empty or half-typed value survives saving
  // and reading back.
  TCylinderState s;
  s.SampleFreq = S(EditSampleFreq->text());
  s.SampleDuration = S(EditSampleDuration->text());
  s.Diameter = S(EditDiameter->text());
  s.CM = S(EditCM->text());
  s.CD = S(EditCD->text());
  s.Slamming = CheckBoxSlamming->isChecked();
  s.WaveType = ComboBoxRegularOrIrregular->currentIndex();
  s.CrestType = ComboBoxLongOrShortCrested->currentIndex();
  s.SpecType = ComboBoxSpecType->currentIndex();
  s.Fetch = S(EditFetchIrregular->text());
  s.WindSpeed = S(EditUIrregular->text());
  s.Hm0 = S(EditHm0Irregular->text());
  s.Tp = S(EditTpIrregular->text());
  s.Gamma = S(EditPeakEnhancement->text());
  s.WaterDepthIrregular = S(EditWaterDepthIrregular->text());
  s.Spreading = ComboBoxDirectionalspreading->currentIndex();
  s.SpreadingParameter = S(EditSpreadingParameter->text());
  s.RegularTheory = ComboBoxRegularTheory->currentIndex();
  s.WaveHeight = S(EditWaveHeightRegular->text());
  s.WavePeriod = S(EditWavePeriodRegular->text());
  s.WaterDepthRegular = S(EditWaterDepthRegular->text());
  s.CurrentOrDischarge = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex();
  s.CurrentValue = S(EditStreamFunctionTheoryUQ->text());
  s.Options = Options;
  // isHidden tells whether the output itself was hidden. isVisible would also be false when merely
  // the window is not on screen, and the results would then count as not shown.
  s.ResultsShown = !GroupBoxOutput->isHidden();
  return s;
}

// Fills the controls from a saved state and ends with no results shown. Each combo box that
// governs rows or labels is followed by its handler, because setCurrentIndex does not trigger it.
void TFormCylinder::ApplyState(const TCylinderState& s) {
  EditSampleFreq->setText(Q(s.SampleFreq));
  EditSampleDuration->setText(Q(s.SampleDuration));
  EditDiameter->setText(Q(s.Diameter));
  EditCM->setText(Q(s.CM));
  EditCD->setText(Q(s.CD));
  CheckBoxSlamming->setChecked(s.Slamming);
  ComboBoxRegularOrIrregular->setCurrentIndex(s.WaveType);
  ComboBoxRegularOrIrregularChange();
  // Must come after the wave type handler, which sets the crest choice to 0 for regular waves and
  // would otherwise overwrite the saved one.
  ComboBoxLongOrShortCrested->setCurrentIndex(s.CrestType);
  ComboBoxLongOrShortCrestedChange();
  ComboBoxSpecType->setCurrentIndex(s.SpecType);
  ComboBoxSpecTypeChange();
  EditFetchIrregular->setText(Q(s.Fetch));
  EditUIrregular->setText(Q(s.WindSpeed));
  EditHm0Irregular->setText(Q(s.Hm0));
  EditTpIrregular->setText(Q(s.Tp));
  EditPeakEnhancement->setText(Q(s.Gamma));
  EditWaterDepthIrregular->setText(Q(s.WaterDepthIrregular));
  ComboBoxDirectionalspreading->setCurrentIndex(s.Spreading);
  ComboBoxDirectionalspreadingChange();
  EditSpreadingParameter->setText(Q(s.SpreadingParameter));
  ComboBoxRegularTheory->setCurrentIndex(s.RegularTheory);
  EditWaveHeightRegular->setText(Q(s.WaveHeight));
  EditWavePeriodRegular->setText(Q(s.WavePeriod));
  EditWaterDepthRegular->setText(Q(s.WaterDepthRegular));
  ComboBoxStreamFunctionTheoryTypeOfCalculation->setCurrentIndex(s.CurrentOrDischarge);
  ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  EditStreamFunctionTheoryUQ->setText(Q(s.CurrentValue));
  // Assigned directly and not through ApplyOptions, as the EditChange below clears the results in
  // any case.
  Options = s.Options;
  EditChange();
}

// Expects InputValues and OutputValues to be filled and to match. It leaves ResultsGeneration
// alone, so the caller counts up when the results are new.
void TFormCylinder::ShowResults() {
  GroupBoxOutput->show();
  PlotResults();
  FillResultTable();
}

// Combines the controls, the last run's input record and the results counter, so an edit, a new
// run or results read from a project can each change the key.
std::string TFormCylinder::StateKey() const {
  return CylinderProjectKey(StateOfControls(), InputValues, ResultsGeneration);
}

// Passes the results along with the controls; the text form below gets the state of the controls
// alone.
void TFormCylinder::WriteProjectBinary(TMyFileStream& s) {
  WriteCylinderPayload(s, StateOfControls(), InputValues, OutputValues);
}

void TFormCylinder::WriteProjectText(TTextFile& F) {
  TextWriteCylinderPayload(F, StateOfControls());
}

void TFormCylinder::ReadProjectBinary(TMyFileStream& stream, double Version) {
  // Starting from the current state means that a field the reader does not set keeps what the
  // window has now. The controls are not touched until the payload has been read without an
  // exception.
  TCylinderState s = StateOfControls();
  ReadCylinderPayload(stream, s, Version);
  ApplyState(s);  // the old results are gone before the project's are read
  if (!s.ResultsShown) return;
  // The records go straight into the window's own; a project cut short in them shows none.
  const TCylinderInputRecord before = InputValues;
  // If reading fails midway, the old input record comes back and EditChange empties the partly
  // filled output; the exception then goes on to the caller. The controls keep the project's
  // values, which were read in full.
  try {
    ReadCylinderResults(stream, s.Options, InputValues, OutputValues, Version);
  } catch (...) {
    InputValues = before;
    EditChange();
    throw;
  }
  ++ResultsGeneration;
  ShowResults();
}

// The text form brings no results, so the window is left with the project's inputs and an empty
// output.
void TFormCylinder::ReadProjectText(TTextFile& F, double Version) {
  TCylinderState s = StateOfControls();
  TextReadCylinderPayload(F, s, Version);
  ApplyState(s);
}

// ---- options dialog
// ------------------------------------------------------------------------------

TFormMoreOptionsCylinder::TFormMoreOptionsCylinder(TFormCylinder* Owner)
    : QDialog(Owner), owner_(Owner) {
  setObjectName("FormMoreOptionsCylinder");
  setWindowTitle("Cylinder - More Options");
  AddHelpKey(this, "cylinder.html#options");
  // Closing deletes the dialog, and its destroyed signal sets the window's MoreOptions back to
  // null. After close() the window must not rely on the pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  const auto page = [&](const char* title) {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    PageControl->addTab(w, title);
    return g;
  };
  // Appends a labelled row. rowCount is at least 1 even for an empty grid, so on a new page the
  // first row used is 1; on the kinematics page the heading is in row 0 and the order edit follows
  // in row 1.
  const auto edit = [](QGridLayout* g, const char* name, const char* label) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    const int row = g->rowCount();
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(e, row, 1);
    return e;
  };
  QGridLayout* general = page("General");
  EditDensity = edit(general, "EditDensity", "Density of water [kg/m3]");
  EditNodz = edit(general, "EditNodz", "Number of vertical integration intervals");
  QGridLayout* kin = page("Wave Kinematics");
  kin->addWidget(new QLabel("Stream Function"), 0, 0);
  EditStreamFunctionTheoryOrder = edit(kin, "EditStreamFunctionTheoryOrder", "Order (N)");
  EditStreamFunctionTheoryOrder->setToolTip("Order of streamfunction");
  kin->addWidget(new QLabel("1st Order"), kin->rowCount(), 0);
  ComboBox1OrderStokeProfiles = new QComboBox;
  ComboBox1OrderStokeProfiles->setObjectName("ComboBox1OrderStokeProfiles");
  for (const char* item : kCylinderProfileItems) ComboBox1OrderStokeProfiles->addItem(item);
  ComboBox1OrderStokeProfiles->setToolTip(DisplayText(
      "Choose between various methods to modify velocity and acceleration profiles.\rIn the "
      "derivation of the 1. order theory It's assumed that the wave height is much smaller than "
      "the wavelength. Because of this the kinematics is only valid up to the mean water level."));
  const int row = kin->rowCount();
  kin->addWidget(new QLabel("Velocity and acceleration profiles"), row, 0);
  kin->addWidget(ComboBox1OrderStokeProfiles, row, 1);
  QGridLayout* sc = page("Short Crested Waves");
  EditShortCrestedAngleInterval =
      edit(sc, "EditShortCrestedAngleInterval", "Angle Interval [deg.]");
  EditShortCrestedAngleInterval->setToolTip(
      "The angle interval is the number of degrees to each side of mean direction to generate "
      "waves (90 deg. recommended)");
  EditShortCrestedDirNo = edit(sc, "EditShortCrestedDirNo", "Number of Directions:");
  EditShortCrestedDirNo->setToolTip(
      "The number of directions in the above given interval to generate waves");
  v->addWidget(PageControl);
  auto* buttons = new QHBoxLayout;
  // The pointer is taken by reference so that the member itself is set. Auto-default is off, since
  // otherwise Enter in an edit could press one of the buttons while the user only meant to finish
  // a value.
  const auto button = [&](QPushButton*& b, const char* name, const char* text, const char* hint) {
    b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(ButtonSave, "ButtonSave", "Save", "Click to save settings.");
  button(ButtonCancel, "ButtonCancel", "Cancel", "Click to cancel changes made");
  button(ButtonApply, "ButtonApply", "Apply", "Click to apply settings without saving it ");
  button(ButtonDefault, "ButtonDefault", "Defaults", "Click to load default settings");
  v->addLayout(buttons);
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::close);
  // The checks when a value is left.
  const auto check = [this](QLineEdit* e, bool integer, double lo, bool hiCheck, double hi) {
    // editingFinished comes on Enter or when the focus leaves the edit. The limits are captured by
    // value, as they are parameters of a call that has long returned; the integer branch uses just
    // the lower one.
    connect(e, &QLineEdit::editingFinished, this, [=] {
      if (integer)
        ValidateIntegerEdit(e, false, true, false, false, false, static_cast<std::int32_t>(lo), 0);
      else
        ValidateFloatEdit(e, false, true, hiCheck, false, true, lo, hi);
    });
  };
  check(EditDensity, false, 0, false, 0);
  check(EditNodz, true, 10, false, 0);
  check(EditStreamFunctionTheoryOrder, true, 0, false, 0);
  // The angle is the one value with an upper limit here, 90 degrees to each side of the mean
  // direction; together the two sides then span a half circle.
  check(EditShortCrestedAngleInterval, false, 0, true, 90);
  check(EditShortCrestedDirNo, true, 0, false, 0);
  PageControl->setCurrentIndex(0);
}

// Must happen in this destructor: the child edits are deleted later by the QWidget base, and a
// check started by a dying edit would run on a dialog that is partly gone.
TFormMoreOptionsCylinder::~TFormMoreOptionsCylinder() { DetachEditExits(this); }

// Reads the fields into o, starting from the window's options. It stops at the first bad field, so
// the user sees one message at a time; o may then be partly filled, and callers discard it on
// false.
bool TFormMoreOptionsCylinder::DialogValues(TCylinderOptions& o) {
  o = owner_->Options;
  const auto real = [](QLineEdit* e, double& v) {
    const auto x = TryTypedStrToFloat(e->text().toStdString());
    if (!x) {
      TCalculatorWindow::Tell(
          "'" + e->text().toStdString() + "' is not a valid floating point value",
          TPromptKind::Error);
      return false;
    }
    v = *x;
    return true;
  };
  const auto integer = [](QLineEdit* e, std::int32_t& v) {
    const auto x = TryStrToInt(e->text().toStdString());
    if (!x) {
      TCalculatorWindow::Tell("'" + e->text().toStdString() + "' is not a valid integer value",
                              TPromptKind::Error);
      return false;
    }
    v = *x;
    return true;
  };
  if (!real(EditDensity, o.Density) || !integer(EditNodz, o.No_dz_Steps)) return false;
  o.Stoke1OrderProfilesType = ComboBox1OrderStokeProfiles->currentIndex();
  if (!integer(EditStreamFunctionTheoryOrder, o.StreamFunctionTheoryOrder) ||
      !real(EditShortCrestedAngleInterval, o.AngleInterval) ||
      !integer(EditShortCrestedDirNo, o.DirNo))
    return false;
  // The checks on leaving an edit look at one value each; this one judges the complete set before
  // it can reach the window or the store.
  if (!CylinderOptionsValid(o)) {
    TCalculatorWindow::Tell("One or more of the options are out of their range",
                            TPromptKind::Error);
    return false;
  }
  return true;
}

// A refused value keeps the dialog open for correction. The options are handed over before
// close(), which puts an end to the dialog.
void TFormMoreOptionsCylinder::ButtonApplyClick() {
  TCylinderOptions o;
  if (!DialogValues(o)) return;
  owner_->ApplyOptions(o);
  close();
}

// Stores the values and then goes the way of Apply, which reads the fields again, hands them to
// the window and closes. Invalid values return before the store is opened.
void TFormMoreOptionsCylinder::ButtonSaveClick() {
  TCylinderOptions o;
  if (!DialogValues(o)) return;
  if (auto store = OpenCylinderSettings()) SaveCylinderOptions(*store, o);
  ButtonApplyClick();
}

// Neither closes the dialog nor writes to the settings store: the stored options stay until Save
// is pressed. The second call refreshes the fields, so unsaved typing is replaced by the defaults.
void TFormMoreOptionsCylinder::ButtonDefaultClick() {
  // The defaults are the window's at once; a change hides the results as Apply does.
  owner_->ApplyOptions(TCylinderOptions{});
  owner_->SetMoreOptionsValues();
}

// At most one dialog exists per window: a second call returns while the pointer is set. show()
// returns at once, so the dialog lives on after this function and reports its end through
// destroyed.
void TFormCylinder::ButtonAdvancedOptionsClick() {
  if (MoreOptions) return;
  MoreOptions = new TFormMoreOptionsCylinder(this);
  MoreOptions->setWindowModality(Qt::ApplicationModal);
  // Resets the pointer however the dialog ends, by closing or by the window's destructor. Without
  // it the guard above would block the dialog from opening a second time.
  connect(MoreOptions, &QObject::destroyed, this, [this] { MoreOptions = nullptr; });
  SetMoreOptionsValues();
  MoreOptions->show();
}
