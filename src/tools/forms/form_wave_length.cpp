/*
 * Runs the wave kinematics window, from typed inputs to table, animated chart and saved project. A
 * click parses the edits and lets RunWaveKinematics fill Solution, the state that drawing, mouse
 * read-out, exports and project files then share. DrawFrame turns Solution, the checked theories
 * and InstantTime into chart series; the timer, the vector check boxes and a finished calculation
 * all reach it through Timer1Timer. An input change stops the animation first and then takes the
 * base class's handling. Loading a project sets the inputs before Solution, because setting them
 * raises that same change handling.
 */
#include "tools/forms/form_wave_length.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/shared/forms/settings_group_store.h"
#include "numeric/stream_function.h"
#include "presentation/table_text.h"
#include "types/number_text.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"

namespace {
constexpr double kPi = std::numbers::pi;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Indexed by theory in the order of kWaveTheoryNames, so a theory's elevation, velocity and
// acceleration share one colour.
const QColor kTheoryColours[4] = {Qt::red, QColor(0, 128, 0), Qt::blue, QColor(128, 0, 128)};
// The position in this list is what Stoke1OrderProfilesType holds and what gets saved, so
// reordering the entries would change the meaning of stored options.
const char* const kProfileItems[4] = {"Use linear expressions also for z>0", "Wheeler stretch",
                                      "Constant value above MVL", "Extrapolation from z=0"};

// Arrows as line segments with two head strokes each, NaN between arrows; the head is drawn in
// pixels (7 px, 25 degrees) through the chart's scale.
void ArrowsToCurve(const std::vector<TArrow>& arrows, const TPlotGeometry& g, QCPCurve* curve) {
  QVector<double> t, x, y;
  // Nine points per arrow: two for the shaft, three for each of the two head strokes (break, tip,
  // end) and one closing break.
  t.reserve(static_cast<int>(arrows.size()) * 9);
  x.reserve(t.capacity());
  y.reserve(t.capacity());
  // Plot units per pixel on each axis. Geometry() keeps both pixel sizes at 1 or more, so the
  // divisions are defined.
  const double xPerPx = (g.XMax - g.XMin) / g.WidthPx, yPerPx = (g.YMax - g.YMin) / g.HeightPx;
  const auto add = [&](double a, double b) {
    // The running index is the curve parameter, so the points are joined in the order they were
    // added.
    t.push_back(t.size());
    x.push_back(a);
    y.push_back(b);
  };
  for (const TArrow& a : arrows) {
    add(a.X0, a.Y0);
    add(a.X1, a.Y1);
    // The direction is taken in pixels, because the two axes have different scales and a head
    // built in plot units would look skewed.
    const double dx = (a.X1 - a.X0) / xPerPx, dy = (a.Y1 - a.Y0) / yPerPx;
    const double len = std::hypot(dx, dy);
    // Arrows of 2 pixels or less, and those with a length that is not finite, get no head.
    if (len > 2 && std::isfinite(len)) {
      // The head is at most half the arrow: a 10 pixel arrow gets a 5 pixel head, a 20 pixel one
      // the full 7.
      const double head = std::min(7.0, len / 2), ux = dx / len, uy = dy / len;
      const double c = std::cos(0.44), s = std::sin(0.44);
      for (double sign : {1.0, -1.0}) {
        // Turns the reversed arrow direction by 0.44 radians to either side. For an arrow pointing
        // right with a 7 pixel head, hx is about -6.33 and hy about -2.98 and then +2.98, which
        // the next lines convert back to plot units from the tip.
        const double hx = -(ux * c - sign * uy * s) * head, hy = -(sign * ux * s + uy * c) * head;
        add(kNaN, kNaN);
        add(a.X1, a.Y1);
        add(a.X1 + hx * xPerPx, a.Y1 + hy * yPerPx);
      }
    }
    add(kNaN, kNaN);
  }
  // The last argument says that the data is already sorted, which holds because t only counts up.
  curve->setData(t, x, y, true);
}

// The curve registers itself with the chart of its key axis, which then owns it, so nothing here
// deletes it. Leaving the legend keeps one entry per theory there, that of its elevation graph.
// The key axis is a parameter because the scale arrows use xAxis2.
QCPCurve* NewCurve(QCustomPlot* chart, QCPAxis* key, const QColor& colour, Qt::PenStyle style) {
  auto* c = new QCPCurve(key, chart->yAxis);
  c->setPen(QPen(colour, 1, style));
  c->removeFromLegend();
  return c;
}
}  // namespace

// Builds both groups before anything is connected, since the connections and StartControl need the
// widgets to exist. The output group starts hidden and is shown by a finished calculation or a
// loaded project.
TFormWaveLength::TFormWaveLength(QWidget* parent)
    : TCalculatorWindow(kWaveKinematicsType, 6400, parent) {
  setObjectName("FormWaveLength");
  // Exports ask for a file name through this callable and not through a dialog directly, so it can
  // be replaced without touching them. The chart popup is given its address.
  ChooseSaveFile = [this](const TSaveFileRequest& r) { return ChooseSaveFileByDialog(this, r); };
  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  // The inputs keep their width on the left; the output group takes the rest once it shows.
  auto* columns = top;
  BuildInput();
  BuildOutput();
  columns->addWidget(GroupBoxInput, 0, Qt::AlignTop);
  columns->addWidget(GroupBoxOutput, 1);
  top->addStretch(0);
  GroupBoxInput->setMinimumWidth(GroupBoxInput->sizeHint().width());
  GroupBoxOutput->hide();

  AdvancedOptions1 = Run1->addAction("Advanced Options");
  AdvancedOptions1->setObjectName("AdvancedOptions1");
  AdvancedOptions1->setShortcut(QKeySequence("Ctrl+F5"));
  // Adding the action to the window as well as to the menu lets its shortcut work from the window
  // itself.
  addAction(AdvancedOptions1);
  StartControl = ButtonWaveLength;
  connect(ButtonWaveLength, &QPushButton::clicked, this, [this] { ButtonWaveLengthClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonWaveLengthClick(); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this, [this] { AdvancedOptions1Click(); });
  connect(AdvancedOptions1, &QAction::triggered, this, [this] { AdvancedOptions1Click(); });
  // A tick every 100 ms gives at most about ten frames a second. The clock supplies the wave time,
  // so a late tick skips ahead and does not slow the motion.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // FormCreate: all theories, the options from the settings, the current given.
  for (int i = 0; i < 4; ++i) SetChecked(i, true);
  // The defaults go in first, so Options holds usable values even when the settings group cannot
  // be opened.
  DefaultMoreOptions();
  if (auto store = OpenSettingsGroup(kWaveKinematicsSettingsGroup))
    LoadWaveKinematicsOptions(*store, Solution.Options);
  Solution.CurrentOrDischargeGiven = 0;
  // Called by hand to set the label and tooltip of the U or Q edit, since no user choice has
  // triggered it yet.
  ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
}

// Cuts the ways back into this object before its members go. The chart is a child widget and is
// destroyed later, by the QWidget destructor, so it must no longer hold this window as its event
// filter.
TFormWaveLength::~TFormWaveLength() {
  DisconnectEdits();
  Timer1.stop();
  if (Chart1) Chart1->removeEventFilter(this);
}

void TFormWaveLength::BuildInput() {
  GroupBoxInput = AddInputGroup("GroupBoxInput", "Input");
  const auto positive = TEditBounds::GreaterThan(0);
  EditWaterDepth =
      AddEditRow(GroupBoxInput, "EditWaterDepth", "Water Depth  [m]", "", "", positive);
  EditWaterDepth->setToolTip("Water depth in meters");
  EditWavePeriod = AddEditRow(GroupBoxInput, "EditWavePeriod", "Wave Period [s]", "", "", positive);
  EditWavePeriod->setToolTip("Wave period in seconds");
  EditWaveHeight = AddEditRow(GroupBoxInput, "EditWaveHeight", "Wave Height [m]", "", "", positive);
  EditWaveHeight->setToolTip("Wave height in meters");
  ComboBoxStreamFunctionTheoryTypeOfCalculation =
      AddComboRow(GroupBoxInput, "ComboBoxStreamFunctionTheoryTypeOfCalculation",
                  "Type of calculation", {"Current (U) given", "Discharge (Q) given"}, 0);
  ComboBoxStreamFunctionTheoryTypeOfCalculation->setToolTip(
      "Chose between current or discharge given.\nIn a wave flume the discharge is normally set "
      "to zero while in the sea the current is normally given.");
  EditStreamFunctionTheoryUQ = AddEditRow(GroupBoxInput, "EditStreamFunctionTheoryUQ", "U [m/s]",
                                          "", "0", TEditBounds::AnyNumber());
  auto* theories = new QGroupBox("Wave Theory");
  theories->setObjectName("GroupBoxWaveTheory");
  auto* tv = new QVBoxLayout(theories);
  CheckListBoxTheory = new QListWidget;
  CheckListBoxTheory->setObjectName("CheckListBoxTheory");
  CheckListBoxTheory->setToolTip("Check theories to be used for calculation");
  // The row of an item is its theory index, which Checked and SetChecked rely on.
  for (const char* name : kWaveTheoryNames) {
    auto* item = new QListWidgetItem(name, CheckListBoxTheory);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  CheckListBoxTheory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CheckListBoxTheory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With both scroll bars off the list has to show its rows in full, so the height is fixed at
  // four rows plus the frame. A fifth theory would be cut off until the factor is changed.
  CheckListBoxTheory->setFixedHeight(CheckListBoxTheory->sizeHintForRow(0) * 4 +
                                     2 * CheckListBoxTheory->frameWidth() + 4);
  CheckListBoxTheory->setMinimumWidth(CheckListBoxTheory->sizeHintForColumn(0) +
                                      2 * CheckListBoxTheory->frameWidth() + 8);
  tv->addWidget(CheckListBoxTheory);
  RowsOf(GroupBoxInput)->addWidget(theories, RowsOf(GroupBoxInput)->rowCount(), 0, 1, 3);
  ButtonWaveLength = new QPushButton("Start Calculation");
  ButtonWaveLength->setObjectName("ButtonWaveLength");
  ButtonWaveLength->setToolTip("Click to calculate wave kinematics");
  ButtonAdvancedOptions = new QPushButton("Advanced Options");
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  ButtonAdvancedOptions->setToolTip("Click to edit advanced options");
  AddWidgetRow(GroupBoxInput, "", ButtonWaveLength);
  AddWidgetRow(GroupBoxInput, "", ButtonAdvancedOptions);
  // The empty row after the last one takes the spare height and keeps the rows above together at
  // the top.
  RowsOf(GroupBoxInput)->setRowStretch(RowsOf(GroupBoxInput)->rowCount(), 1);
  // Connected after the widgets are filled, so the starting values do not raise EditChange while
  // the output group does not exist yet.
  for (QLineEdit* e : {EditWaterDepth, EditWavePeriod, EditWaveHeight, EditStreamFunctionTheoryUQ})
    connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(CheckListBoxTheory, &QListWidget::itemChanged, this, [this] { EditChange(); });
  // activated comes from a user's choice and not from setCurrentIndex, so code that sets the index
  // must call the handler itself, as Apply does.
  connect(ComboBoxStreamFunctionTheoryTypeOfCalculation, &QComboBox::activated, this,
          [this] { ComboBoxStreamFunctionTheoryTypeOfCalculationChange(); });
}

QSize TFormWaveLength::OpeningSize() const {
  // The result table with the parameter captions and every theory's column at its caption or
  // its longest cell text ("Not converged").
  const QFontMetrics fm(ListViewWaveLength->font());
  int table = ListViewColumnWidth(0, fm.horizontalAdvance("Current Discharge Q [m\u00b3/s]"),
                                  fm.horizontalAdvance("Parameter"));
  for (const char* name : kWaveTheoryNames)
    table += ListViewColumnWidth(1, fm.horizontalAdvance("Not converged"),
                                 fm.horizontalAdvance(QString::fromUtf8(name)));
  table += 2 * ListViewWaveLength->frameWidth() +
           ListViewWaveLength->verticalScrollBar()->sizeHint().width();
  // The output group is hidden until a calculation: its room is added to the input's.
  const QSize in = GroupBoxInput->sizeHint().expandedTo(GroupBoxInput->minimumSizeHint());
  const QSize out = GroupBoxOutput->sizeHint().expandedTo(GroupBoxOutput->minimumSizeHint());
  const int outWidth = std::max(out.width(), table + ScaleDimension(24));
  // The window's own hint is the lower limit. The groups stand side by side, so their widths add
  // up while the taller of the two decides the height.
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  size.setWidth(std::max(size.width(), in.width() + outWidth + ScaleDimension(24)));
  size.setHeight(std::max(size.height(), std::max(in.height(), out.height()) + ScaleDimension(16)));
  return size;
}

// Puts the result table above the chart and its controls in a vertical splitter, where the lower
// part takes the extra height. The series are created once here and are only given new data later,
// by DrawFrame.
void TFormWaveLength::BuildOutput() {
  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* ov = new QVBoxLayout(GroupBoxOutput);
  auto* vsplit = new QSplitter(Qt::Vertical);
  ListViewWaveLength = new TSortListView;
  ListViewWaveLength->setObjectName("ListViewWaveLength");
  // Rows must keep their order, because the read-out addresses them by position, rows 4 to 12.
  ListViewWaveLength->Sorted = false;
  ListViewWaveLength->setToolTip(
      "Wavelength and kinematics. For kinematics move cursor to the wanted location on the graph "
      "below");
  ListViewWaveLength->setMinimumHeight(ListViewWaveLength->fontMetrics().height() * 16);
  ListViewWaveLength->setMinimumWidth(460);
  vsplit->addWidget(ListViewWaveLength);
  auto* lower = new QWidget;
  auto* lv = new QVBoxLayout(lower);
  lv->setContentsMargins(0, 0, 0, 0);
  Chart1 = new QCustomPlot;
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(460, 280);
  Chart1->setToolTip(
      "Elevation. Wave kinematics shown in the table above at the location of the cursor. Use "
      "left mouse button for zoom and right mouse button for pan.");
  Chart1->xAxis->setLabel("kx");
  Chart1->yAxis->setLabel("z [m]");
  // DrawFrame casts both tickers to QCPAxisTickerFixed to change their step, so they must stay of
  // that type. ssNone makes the chart use exactly the step given and not a multiple of its own
  // choice.
  auto xTicker = QSharedPointer<QCPAxisTickerFixed>::create();
  xTicker->setTickStep(kPi / 2);
  xTicker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  Chart1->xAxis->setTicker(xTicker);
  Chart1->xAxis->setNumberFormat("g");
  Chart1->xAxis->setNumberPrecision(3);
  // No step is set here; DrawFrame derives it from the visible range before it draws.
  auto zTicker = QSharedPointer<QCPAxisTickerFixed>::create();
  zTicker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  Chart1->yAxis->setTicker(zTicker);
  // Hidden but in use: the scale arrows and their texts are placed on this axis, and DrawFrame
  // gives it the same range as the lower one.
  Chart1->xAxis2->setVisible(false);
  Chart1->legend->setVisible(true);
  // Moves the legend out of the plot area into a layout row of its own below it. Filling by
  // columns with a wrap of 2 sets the four theories out as two by two, and the tiny stretch factor
  // leaves the height to the plot.
  Chart1->plotLayout()->addElement(1, 0, Chart1->legend);
  Chart1->legend->setFillOrder(QCPLegend::foColumnsFirst);
  Chart1->legend->setWrap(2);
  Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
  for (int i = 0; i < 4; ++i) {
    SeriesEta[i] = Chart1->addGraph();
    SeriesEta[i]->setName(kWaveTheoryNames[i]);
    SeriesEta[i]->setPen(QPen(kTheoryColours[i], 1.5));
    SeriesVelocity[i] = NewCurve(Chart1, Chart1->xAxis, kTheoryColours[i], Qt::SolidLine);
    // Only the first three theories get an acceleration curve; DrawFrame has the same limit and
    // the two must agree.
    if (i < 3)
      SeriesAcceleration[i] = NewCurve(Chart1, Chart1->xAxis, kTheoryColours[i], Qt::DotLine);
  }
  SeriesVelocityScale = NewCurve(Chart1, Chart1->xAxis2, Qt::red, Qt::SolidLine);
  SeriesAccelerationScale = NewCurve(Chart1, Chart1->xAxis2, Qt::red, Qt::DotLine);
  // The texts are placed in plot coordinates, so they move with the scale arrows when the chart is
  // zoomed or panned.
  for (QCPItemText** t : {&VelocityScaleText, &AccelerationScaleText}) {
    *t = new QCPItemText(Chart1);
    (*t)->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    (*t)->setColor(Qt::red);
    (*t)->position->setAxes(Chart1->xAxis2, Chart1->yAxis);
    (*t)->setVisible(false);
  }
  SeriesParticleMovements1Order = NewCurve(Chart1, Chart1->xAxis, Qt::red, Qt::SolidLine);
  Series1 = Chart1->addGraph();
  Series1->removeFromLegend();
  // No joining line: the points are separate particles, each drawn as a circle.
  Series1->setLineStyle(QCPGraph::lsNone);
  Series1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::red, Qt::red, 5));
  // Without tracking, move events arrive only while a button is held, and the read-out in
  // eventFilter would not follow the cursor.
  Chart1->setMouseTracking(true);
  Chart1->installEventFilter(this);
  // The items come from a callback that offers an elevation export for the first three theories;
  // the stream function results have their own button.
  AttachWaveChartPopup(Chart1, this, &ChooseSaveFile, [this] {
    TExportItems items;
    for (int i = 0; i < 3; ++i)
      items.emplace_back(std::string("Elevation: ") + kWaveTheoryNames[i],
                         [this, i] { ExportElevation(i); });
    return items;
  });
  lv->addWidget(Chart1, 1);
  auto* panel3 = new QWidget;
  panel3->setObjectName("Panel3");
  auto* ph = new QHBoxLayout(panel3);
  ph->setContentsMargins(0, 0, 0, 0);
  auto* checks = new QVBoxLayout;
  CheckBoxVelocityVectors = new QCheckBox("Velocity Vectors");
  CheckBoxVelocityVectors->setObjectName("CheckBoxVelocityVectors");
  CheckBoxVelocityVectors->setChecked(true);
  CheckBoxAccelerationVectors = new QCheckBox("Acceleration Vectors");
  CheckBoxAccelerationVectors->setObjectName("CheckBoxAccelerationVectors");
  CheckBoxParticleMovements = new QCheckBox("Particle Movements");
  CheckBoxParticleMovements->setObjectName("CheckBoxParticleMovements");
  // clicked is raised by the user and not by setChecked, so Apply can restore the boxes without a
  // redraw for each one.
  for (QCheckBox* c :
       {CheckBoxVelocityVectors, CheckBoxAccelerationVectors, CheckBoxParticleMovements}) {
    checks->addWidget(c);
    connect(c, &QCheckBox::clicked, this, [this] { Timer1Timer(); });
  }
  ph->addLayout(checks);
  ButtonAnimate = new QPushButton("Start\nAnimation");
  ButtonAnimate->setObjectName("ButtonAnimate");
  ph->addWidget(ButtonAnimate);
  auto* speed = new QVBoxLayout;
  TrackBarAnimationSpeed = new QSlider(Qt::Horizontal);
  TrackBarAnimationSpeed->setObjectName("TrackBarAnimationSpeed");
  // The value is a percentage, 100 being the starting speed. Apply clamps a loaded speed to this
  // same range.
  TrackBarAnimationSpeed->setRange(1, 1000);
  TrackBarAnimationSpeed->setValue(100);
  TrackBarAnimationSpeed->setTickInterval(50);
  TrackBarAnimationSpeed->setTickPosition(QSlider::TicksBelow);
  TrackBarAnimationSpeed->setMinimumWidth(160);
  LabelAnimationSpeed = new QLabel;
  LabelAnimationSpeed->setObjectName("LabelAnimationSpeed");
  speed->addWidget(LabelAnimationSpeed);
  speed->addWidget(TrackBarAnimationSpeed);
  ph->addLayout(speed);
  ph->addStretch();
  ButtonExportStreamFunctionData = new QPushButton("Export\nStream\nResults");
  ButtonExportStreamFunctionData->setObjectName("ButtonExportStreamFunctionData");
  ph->addWidget(ButtonExportStreamFunctionData);
  TrackBarAnimationSpeed->hide();
  LabelAnimationSpeed->hide();
  lv->addWidget(panel3);
  vsplit->addWidget(lower);
  vsplit->setStretchFactor(1, 1);
  ov->addWidget(vsplit);
  connect(ButtonAnimate, &QPushButton::clicked, this, [this] { ButtonAnimateClick(); });
  connect(TrackBarAnimationSpeed, &QSlider::valueChanged, this,
          [this] { TrackBarAnimationSpeedChange(); });
  connect(ButtonExportStreamFunctionData, &QPushButton::clicked, this,
          [this] { ButtonExportStreamFunctionDataClick(); });
}

// ---- inputs ---------------------------------------------------------------------------------

TTheoryChecks TFormWaveLength::Checked() const {
  TTheoryChecks c{};
  for (int i = 0; i < 4; ++i)
    c[static_cast<std::size_t>(i)] = CheckListBoxTheory->item(i)->checkState() == Qt::Checked;
  return c;
}

// A real change of state raises itemChanged and so EditChange, which hides the results; setting
// the state an item already has does nothing.
void TFormWaveLength::SetChecked(int Theory, bool On) {
  CheckListBoxTheory->item(Theory)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

// Index 0 means that the current is given and 1 the discharge. The index goes into Solution
// unchanged, so the order of the combo entries matters.
void TFormWaveLength::ComboBoxStreamFunctionTheoryTypeOfCalculationChange() {
  const int i = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex();
  RowLabel(EditStreamFunctionTheoryUQ)->setText(i == 0 ? "U [m/s]" : "Q [m^3/s]");
  EditStreamFunctionTheoryUQ->setToolTip(i == 0
                                             ? "Specify the depth averaged current velocity in m/s"
                                             : "Specify the discharge in m^3/s");
  Solution.CurrentOrDischargeGiven = i;
}

// The animation ends before the base class handles the change, so no tick goes on drawing results
// that no longer fit the inputs.
void TFormWaveLength::EditChange() {
  StopAnimation();
  TCalculatorWindow::EditChange();
}

// Replaces the options without touching the results; a caller that has results on screen must call
// EditChange itself.
void TFormWaveLength::DefaultMoreOptions() { Solution.Options = TWaveKinematicsOptions{}; }

// ---- calculation ----------------------------------------------------------------------------

void TFormWaveLength::SetBottomAxis(int Theories) {
  // Each theory takes 2*pi of the axis, with pi/2 to spare at the end: two theories give 0 to
  // 4.5*pi, about 14.1. With none the range is still pi/2 wide and so never empty.
  Chart1->xAxis->setRange(0, Theories * 2 * kPi + kPi / 2);
  Chart1->xAxis2->setRange(Chart1->xAxis->range());
}

// Checks the inputs, runs the calculation, fills the table and shows the chart, with an early
// return at each step that can fail. The output group is shown only at the end, so a run that
// stops early does not reveal it.
void TFormWaveLength::ButtonWaveLengthClick() {
  // The old elevations go before any check, so a refused run does not leave them in the graphs.
  for (QCPGraph* g : SeriesEta) g->data()->clear();
  if (!FocusStartControl()) return;
  Solution.CnoidalWaveObj.reset();
  if (!RequireInputs({EditWaterDepth, EditWavePeriod, EditWaveHeight})) return;
  const auto h = TryTypedStrToFloat(S(EditWaterDepth->text()));
  const auto T = TryTypedStrToFloat(S(EditWavePeriod->text()));
  const auto H = TryTypedStrToFloat(S(EditWaveHeight->text()));
  // Not among the required inputs: if it gives no number, the run uses 0.
  const auto UQ = TryTypedStrToFloat(S(EditStreamFunctionTheoryUQ->text()));
  // Written as !(x > 0) so that a NaN is turned down as well as zero and negative values.
  if (!h || !T || !H || !(*h > 0) || !(*T > 0) || !(*H > 0)) {
    Tell("One or more of the inputs are not valid", TPromptKind::Information);
    return;
  }
  // The shortcut, the menu item and the button are all off during the run, so a second calculation
  // cannot start inside the first.
  MainMenuStartCalculation->setShortcut({});
  MainMenuStartCalculation->setEnabled(false);
  ButtonWaveLength->setEnabled(false);
  // Every way out restores the shortcut, the menu item and the button.
  struct TRestore {
    TFormWaveLength* w;
    ~TRestore() {
      w->MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
      w->MainMenuStartCalculation->setEnabled(true);
      w->ButtonWaveLength->setEnabled(true);
    }
  } restore{this};
  const TKinematicsRunResult r =
      RunWaveKinematics(Solution, Checked(), *h, *T, *H, UQ.value_or(0.0));
  // A refusal leaves before the table is cleared. Field picks the edit to focus and is clamped, so
  // -1 gives the first edit and 7 the last.
  if (r.Refusal.Refused()) {
    QLineEdit* const fields[4] = {EditWaterDepth, EditWavePeriod, EditWaveHeight,
                                  EditStreamFunctionTheoryUQ};
    fields[std::clamp(r.Refusal.Field, 0, 3)]->setFocus();
    Tell(r.Refusal.Text, TPromptKind::Warning);
    return;
  }
  ListViewWaveLength->clear();
  std::vector<std::string> columns{"Parameter"};
  for (const char* n : kWaveTheoryNames) columns.push_back(n);
  ListViewWaveLength->SetColumns(columns);
  for (int c = 1; c < 5; ++c)
    ListViewWaveLength->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  for (const auto& row : r.Table) {
    QTreeWidgetItem* item = ListViewWaveLength->AddRow(row);
    for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  // From the bed to one wave height above the mean level: a depth of 10 m and a height of 2 m give
  // -10 to 2.
  Chart1->yAxis->setRange(-*h, *H);
  if (r.NoTheories) {
    CheckListBoxTheory->setFocus();
    Tell("No theories selected", TPromptKind::Information);
    return;
  }
  CheckBoxParticleMovements->setVisible(r.ParticleMovementsVisible);
  // Messages are told ahead of the error check, so they appear even when the run then ends with an
  // error.
  for (const auto& [text, kind] : r.Messages) Tell(text, kind);
  if (!r.Error.empty()) {
    Tell(r.Error, TPromptKind::Error);
    return;
  }
  SetBottomAxis(r.Counted);
  ListViewWaveLength->AdjustColumnWidthOfListView();
  // Shown before the first draw, because the arrows are sized from the chart's pixel dimensions.
  GroupBoxOutput->show();
  Timer1Timer();
}

// ---- chart ----------------------------------------------------------------------------------

TPlotGeometry TFormWaveLength::Geometry() const {
  TPlotGeometry g;
  g.XMin = Chart1->xAxis->range().lower;
  g.XMax = Chart1->xAxis->range().upper;
  g.YMin = Chart1->yAxis->range().lower;
  g.YMax = Chart1->yAxis->range().upper;
  const QRect r = Chart1->axisRect()->rect();
  // A chart without a layout yet can report no width or height; at least 1 keeps the units per
  // pixel finite.
  g.WidthPx = std::max(1, r.width());
  g.HeightPx = std::max(1, r.height());
  // 20 pixels at 96 dpi, scaled with the screen: 30 at 144 dpi.
  g.Scaled20 = std::round(20.0 * logicalDpiX() / 96.0);
  return g;
}

// Serves both as the timer's tick and as a plain redraw. Without a running animation InstantTime
// keeps its value, so a check box redraws the same instant.
void TFormWaveLength::Timer1Timer() {
  if (Animating()) InstantTime = AnimationClock.Time(Solution.WavePeriod);
  DrawFrame();
}

// Brings one instant to the screen: sets the axis steps, measures the chart, has
// DrawKinematicsFrame fill Frame, copies Frame into the series and repaints. The measuring has to
// come after the forced layout below, or the arrows would be scaled to a chart of the wrong size.
void TFormWaveLength::DrawFrame() {
  // The z axis labels step so that 5 to 10 labels show.
  const double range = Chart1->yAxis->range().size();
  if (range > 0)
    qSharedPointerCast<QCPAxisTickerFixed>(Chart1->yAxis->ticker())
        ->setTickStep(KinematicsZAxisStep(range));
  Chart1->xAxis2->setRange(Chart1->xAxis->range());
  // A chart that was never laid out has almost no width; one replot does the layout so the real
  // size can be read.
  if (Chart1->axisRect()->rect().width() <= 1) Chart1->replot();
  // Labels at multiples of pi/2, every second or fourth one where the chart is narrow.
  {
    const double px = Chart1->axisRect()->rect().width();
    const double halves = Chart1->xAxis->range().size() / (kPi / 2);
    // The step doubles until labels are at least 40 pixels apart. Four theories span 17 half pi;
    // on 300 pixels that is 17.6 pixels per label, then 35.3 with every second and 70.6 with every
    // fourth, so labels stand 2*pi apart. The limit of 16 and the test for more than one label end
    // the loop on very narrow charts.
    int every = 1;
    while (halves / every > 1 && px / (halves / every) < 40 && every < 16) every *= 2;
    qSharedPointerCast<QCPAxisTickerFixed>(Chart1->xAxis->ticker())->setTickStep(every * kPi / 2);
  }
  const TPlotGeometry g = Geometry();
  TFrameChoices choices;
  choices.Velocity = CheckBoxVelocityVectors->isChecked();
  choices.Acceleration = CheckBoxAccelerationVectors->isChecked();
  // A box that was hidden can still be checked, so both are tested. isHidden looks at the box
  // itself, while isVisible would also be false whenever a parent is not shown.
  choices.Particles =
      CheckBoxParticleMovements->isChecked() && !CheckBoxParticleMovements->isHidden();
  try {
    DrawKinematicsFrame(Solution, Checked(), InstantTime, g, choices, Frame);
  } catch (const std::exception&) {
    // A solution that cannot be evaluated draws nothing.
    Frame = TKinematicsFrame{};
  }
  for (int i = 0; i < 4; ++i) {
    QVector<double> x, y;
    x.reserve(451);
    y.reserve(451);
    for (const auto& [a, b] : Frame.Profiles[static_cast<std::size_t>(i)]) {
      x.push_back(a);
      y.push_back(b);
    }
    // Passed as already sorted, so the profile points have to come in order of rising x.
    SeriesEta[i]->setData(x, y, true);
    ArrowsToCurve(Frame.Velocity[static_cast<std::size_t>(i)], g, SeriesVelocity[i]);
    if (i < 3)
      ArrowsToCurve(Frame.Acceleration[static_cast<std::size_t>(i)], g, SeriesAcceleration[i]);
  }
  // Draws one scale, a horizontal and a vertical arrow with a text, or clears both curve and text
  // when the frame has none. Clearing matters because the series live on from frame to frame.
  const auto scale = [&](const TScaleArrows& s, QCPCurve* curve, QCPItemText* text) {
    if (!s.Shown) {
      curve->data()->clear();
      text->setVisible(false);
      return;
    }
    ArrowsToCurve({s.Horizontal, s.Vertical}, g, curve);
    text->setText(Q(s.Text));
    // The text's lower left corner sits at the start of the horizontal arrow.
    text->position->setCoords(s.Horizontal.X0, s.Horizontal.Y0);
    text->setVisible(true);
  };
  scale(Frame.VelocityScale, SeriesVelocityScale, VelocityScaleText);
  scale(Frame.AccelerationScale, SeriesAccelerationScale, AccelerationScaleText);
  {
    QVector<double> t, x, y;
    for (const auto& [a, b] : Frame.Orbits) {
      t.push_back(t.size());
      x.push_back(a);
      y.push_back(b);
    }
    SeriesParticleMovements1Order->setData(t, x, y, true);
    QVector<double> px, py;
    for (const auto& [a, b] : Frame.Particles) {
      px.push_back(a);
      py.push_back(b);
    }
    // Not flagged as sorted, so the graph sorts the particles by x; with no line between them the
    // order does not show.
    Series1->setData(px, py);
  }
  // Repaints at once instead of queueing a paint event, so each animation step is seen before the
  // next one is worked out.
  Chart1->replot(QCustomPlot::rpImmediateRefresh);
}

// ---- animation ------------------------------------------------------------------------------

void TFormWaveLength::ButtonAnimateClick() {
  // One button both starts and stops, so a caller that wants a start must know that no animation
  // is running.
  if (!Animating()) {
    ButtonAnimate->setText("Stop\nAnimation");
    // Only sets the label here, since the clock has not been started yet.
    TrackBarAnimationSpeedChange();
    TrackBarAnimationSpeed->show();
    LabelAnimationSpeed->show();
    InstantTime = 0;
    // The mouse read-out is not updated while the animation runs, so old values would otherwise
    // stay in the table.
    ClearReadOut();
    AnimationClock.Start(TrackBarAnimationSpeed->value());
    Timer1.start();
  } else {
    StopAnimation();
  }
}

void TFormWaveLength::StopAnimation() {
  // Does nothing without a running animation, so EditChange, Apply and FormDeactivate can call it
  // without asking first.
  if (!Animating()) return;
  Timer1.stop();
  ButtonAnimate->setText("Start\nAnimation");
  TrackBarAnimationSpeed->hide();
  LabelAnimationSpeed->hide();
  // Goes back to time zero and draws once more, so the chart does not stay frozen in mid-wave.
  InstantTime = 0;
  DrawFrame();
}

void TFormWaveLength::TrackBarAnimationSpeedChange() {
  LabelAnimationSpeed->setText(
      QString("Animation Speed (%1%)").arg(TrackBarAnimationSpeed->value()));
  if (Animating()) AnimationClock.SetSpeed(TrackBarAnimationSpeed->value());
}

void TFormWaveLength::FormDeactivate() {
  StopAnimation();
  if (!GroupBoxOutput->isHidden()) ClearReadOut();
}

// ---- read-out -------------------------------------------------------------------------------

void TFormWaveLength::ClearReadOut() {
  // Blanks the nine kinematics rows, 4 to 12, and leaves the first four, which do not depend on
  // the cursor. The check against the row count makes this harmless on an empty or short table.
  for (int r = 4; r < 13 && r < ListViewWaveLength->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = ListViewWaveLength->topLevelItem(r);
    for (int c = 0; c < 5; ++c) it->setText(c, " ");
  }
}

// Fills those nine rows with the values at one point. Entry (r, c) goes to table row r + 4 and
// column c + 1, so the first value lands in row 4, column 1. Captions are written again each time
// because ClearReadOut blanks them too.
void TFormWaveLength::ReadOutAt(double kx, double z) {
  if (ListViewWaveLength->topLevelItemCount() < 13) return;
  const auto rows = KinematicsReadOut(Solution, Checked(), kx, z);
  for (int r = 0; r < 9; ++r) {
    QTreeWidgetItem* it = ListViewWaveLength->topLevelItem(r + 4);
    it->setText(0, kReadOutCaptions[r]);
    for (int c = 0; c < 4; ++c)
      it->setText(c + 1, Q(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
  }
}

// Turns mouse moves over the chart into a read-out, but only while the output is shown and no
// animation is running. The event is passed on to the base class in either case, so the chart's
// own mouse handling is not cut off here.
bool TFormWaveLength::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Chart1 && event->type() == QEvent::MouseMove && !Animating() &&
      !GroupBoxOutput->isHidden()) {
    const QPointF p = static_cast<QMouseEvent*>(event)->position();
    const QRect r = Chart1->axisRect()->rect();
    const double kx = Chart1->xAxis->pixelToCoord(p.x());
    const double z = Chart1->yAxis->pixelToCoord(p.y());
    // The point must lie inside the plot area and not below the bed at z = -WaterDepth; anywhere
    // else the rows are blanked.
    if (r.contains(p.toPoint()) && z >= -Solution.WaterDepth) {
      // An exception must not leave an event handler into Qt's event loop, so a point that cannot
      // be evaluated shows as blanks.
      try {
        ReadOutAt(kx, z);
      } catch (const std::exception&) {
        ClearReadOut();
      }
    } else {
      ClearReadOut();
    }
  }
  return TCalculatorWindow::eventFilter(watched, event);
}

// ---- options --------------------------------------------------------------------------------

void TFormWaveLength::AdvancedOptions1Click() {
  // A new dialog is made for each opening and filled from the current options, so nothing typed in
  // an earlier one is carried over.
  auto* dialog = new TFormMoreOptionsWaveLength(this);
  dialog->SetMoreOptionsValues();
  ExecDialog(dialog);
  delete dialog;
}

TFormMoreOptionsWaveLength::TFormMoreOptionsWaveLength(TFormWaveLength* W) : QDialog(W), Window(W) {
  setObjectName("FormMoreOptionsWaveLength");
  setWindowTitle("Wave Kinematics - More Options");
  AddHelpKey(this, "kinematics.html#options");
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* pages = new QTabWidget;
  pages->setObjectName("PageControl");
  auto* general = new QWidget;
  auto* gl = new QGridLayout(general);
  // The text set here is a placeholder until SetMoreOptionsValues puts in the window's current
  // value; the same goes for the order edit.
  EditDensity = new QLineEdit("1000");
  EditDensity->setObjectName("EditDensity");
  gl->addWidget(new QLabel("Density of water [kg/m\u00b3]"), 0, 0);
  gl->addWidget(EditDensity, 0, 1);
  gl->setRowStretch(1, 1);
  pages->addTab(general, "General");
  auto* first = new QWidget;
  auto* fl = new QGridLayout(first);
  ComboBox1OrderStokeProfiles = new QComboBox;
  ComboBox1OrderStokeProfiles->setObjectName("ComboBox1OrderStokeProfiles");
  for (const char* item : kProfileItems) ComboBox1OrderStokeProfiles->addItem(item);
  ComboBox1OrderStokeProfiles->setToolTip(
      "Choose between various methods to modify velocity and acceleration profiles.\nIn the "
      "derivation of the 1. order theory It's assumed that the wave height is much smaller than "
      "the wavelength. Because of this the kinematics is only valid up to the mean water level.");
  fl->addWidget(new QLabel("Velocity and acceleration profiles"), 0, 0);
  fl->addWidget(ComboBox1OrderStokeProfiles, 0, 1);
  fl->setRowStretch(1, 1);
  pages->addTab(first, kWaveTheoryNames[kFirstOrder]);
  auto* stream = new QWidget;
  auto* sl = new QGridLayout(stream);
  EditStreamFunctionTheoryOrder = new QLineEdit("20");
  EditStreamFunctionTheoryOrder->setObjectName("EditStreamFunctionTheoryOrder");
  EditStreamFunctionTheoryOrder->setToolTip("Order of streamfunction");
  sl->addWidget(new QLabel("Order (N)"), 0, 0);
  sl->addWidget(EditStreamFunctionTheoryOrder, 0, 1);
  sl->setRowStretch(1, 1);
  pages->addTab(stream, "Stream Function Theory");
  v->addWidget(pages);
  auto* buttons = new QHBoxLayout;
  // Takes the pointer by reference so that it can set the member. Auto default is off so that
  // Enter in an edit does not press one of the buttons.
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
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
  connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
}

void TFormMoreOptionsWaveLength::SetMoreOptionsValues() {
  const TWaveKinematicsOptions& o = Window->Solution.Options;
  EditDensity->setText(Q(FloatToStrGeneral(o.Density)));
  ComboBox1OrderStokeProfiles->setCurrentIndex(o.Stoke1OrderProfilesType);
  EditStreamFunctionTheoryOrder->setText(Q(IntToStr(o.StreamFunctionTheoryOrder)));
}

// Both edits are checked before anything is written, so a bad order does not leave a new density
// behind. The dialog closes only when both pass; otherwise the focus goes to the edit at fault.
void TFormMoreOptionsWaveLength::ButtonApplyClick() {
  const auto density = TryTypedStrToFloat(S(EditDensity->text()));
  const auto order = TryStrToInt(S(EditStreamFunctionTheoryOrder->text()));
  if (!density || !(*density > 0)) {
    EditDensity->setFocus();
    TCalculatorWindow::Tell("Must be greater than 0", TPromptKind::Warning);
    return;
  }
  if (!order || *order < 1 || *order > StreamFunctionMaxOrder) {
    EditStreamFunctionTheoryOrder->setFocus();
    // The case without a number is tested first, since the next one reads the value.
    TCalculatorWindow::Tell(
        !order       ? "Must be an integer"
        : *order < 1 ? "Must be greater than 0"
                     : "Must be lower than or equal to " + IntToStr(StreamFunctionMaxOrder),
        TPromptKind::Warning);
    return;
  }
  TWaveKinematicsOptions& o = Window->Solution.Options;
  // Only a real change drops the results, so applying the same values leaves them on screen.
  // EditChange runs before the assignment, because stopping an animation draws once more and that
  // frame should still use the options the solution was computed with.
  if (*density != o.Density) {
    Window->EditChange();
    o.Density = *density;
  }
  if (ComboBox1OrderStokeProfiles->currentIndex() != o.Stoke1OrderProfilesType) {
    Window->EditChange();
    o.Stoke1OrderProfilesType = ComboBox1OrderStokeProfiles->currentIndex();
  }
  if (*order != o.StreamFunctionTheoryOrder) {
    Window->EditChange();
    o.StreamFunctionTheoryOrder = *order;
  }
  accept();
}

// Stores the options only when both values are valid and then applies them. With a bad value
// nothing is stored, and ButtonApplyClick tells the user why and keeps the dialog open.
void TFormMoreOptionsWaveLength::ButtonSaveClick() {
  const auto density = TryTypedStrToFloat(S(EditDensity->text()));
  const auto order = TryStrToInt(S(EditStreamFunctionTheoryOrder->text()));
  if (density && *density > 0 && order && *order >= 1 && *order <= StreamFunctionMaxOrder) {
    // The values are matched to the members by position, so this line has to follow the order in
    // which the struct declares them.
    TWaveKinematicsOptions o{*density, ComboBox1OrderStokeProfiles->currentIndex(), *order};
    if (auto store = OpenSettingsGroup(kWaveKinematicsSettingsGroup))
      SaveWaveKinematicsOptions(*store, o);
  }
  ButtonApplyClick();
}

void TFormMoreOptionsWaveLength::ButtonDefaultClick() {
  // A copy, because the next call overwrites the options; after is a reference and sees the new
  // values.
  const TWaveKinematicsOptions before = Window->Solution.Options;
  Window->DefaultMoreOptions();
  const TWaveKinematicsOptions& after = Window->Solution.Options;
  // Results computed with other options no longer belong to the inputs on screen.
  if (before.Density != after.Density ||
      before.Stoke1OrderProfilesType != after.Stoke1OrderProfilesType ||
      before.StreamFunctionTheoryOrder != after.StreamFunctionTheoryOrder)
    Window->EditChange();
  // Shows the defaults in the edits; the dialog stays open.
  SetMoreOptionsValues();
}

// ---- exports --------------------------------------------------------------------------------

void TFormWaveLength::ExportElevation(int Theory) {
  const std::string name = ChooseSaveFile(TableSaveRequest());
  // An empty name means that no file was chosen.
  if (name.empty()) return;
  RememberTableFolder(name);
  std::vector<double> x, y;
  // Writes the points now held by the graph, so the file shows the elevation at the instant last
  // drawn.
  for (auto it = SeriesEta[Theory]->data()->constBegin();
       it != SeriesEta[Theory]->data()->constEnd(); ++it) {
    x.push_back(it->key);
    y.push_back(it->value);
  }
  ExportSeriesPoints(x, y, name);
}

void TFormWaveLength::ButtonExportStreamFunctionDataClick() {
  // There is something to export only if the theory is checked, its wavelength is positive and its
  // order is at least 1.
  if (!Checked()[kStreamFunction] || !(Solution.LStreamFunctionTheory > 0) ||
      Solution.StreamOrder() < 1) {
    Tell("No stream function solution to export", TPromptKind::Information);
    return;
  }
  TSaveFileRequest r = TableSaveRequest();
  r.Folder.clear();
  const std::string name = ChooseSaveFile(r);
  if (name.empty()) return;
  try {
    if (!ExportStreamFunctionSolution(name, Solution))
      Tell("No stream function solution to export", TPromptKind::Information);
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Error);
  }
}

// ---- project --------------------------------------------------------------------------------

TWaveKinematicsState TFormWaveLength::State() const {
  // Takes a full snapshot of the window, which both the binary and the text writer use. Inputs are
  // kept as typed text, so they come back exactly as the user wrote them.
  TWaveKinematicsState s;
  const TTheoryChecks c = Checked();
  s.Checked.assign(c.begin(), c.end());
  s.WaterDepth = S(EditWaterDepth->text());
  s.WavePeriod = S(EditWavePeriod->text());
  s.WaveHeight = S(EditWaveHeight->text());
  s.CalculationType = ComboBoxStreamFunctionTheoryTypeOfCalculation->currentIndex();
  s.UQ = S(EditStreamFunctionTheoryUQ->text());
  s.Solution = Solution;
  // isHidden is asked of the group itself, so the answer does not depend on whether the window is
  // visible at the moment.
  s.OutputShown = !GroupBoxOutput->isHidden();
  s.TableRows = ListViewWaveLength->topLevelItemCount();
  s.TableColumns = std::max(1, ListViewWaveLength->columnCount());
  // The cells form one flat list, the captions first and then the rows from left to right.
  // Captions are converted for the file here and converted back in Apply.
  for (int col = 0; col < s.TableColumns; ++col)
    s.TableCells.push_back(TheoryCaptionForFile(S(ListViewWaveLength->headerItem()->text(col))));
  for (int r = 0; r < s.TableRows; ++r)
    for (int col = 0; col < s.TableColumns; ++col)
      s.TableCells.push_back(S(ListViewWaveLength->topLevelItem(r)->text(col)));
  s.VelocityVectors = CheckBoxVelocityVectors->isChecked();
  s.AccelerationVectors = CheckBoxAccelerationVectors->isChecked();
  s.ParticleMovements = CheckBoxParticleMovements->isChecked();
  s.AnimationSpeed = TrackBarAnimationSpeed->value();
  s.Animating = Animating();
  return s;
}

// Restores a snapshot in an order that matters: inputs first, as they raise EditChange, then
// Solution, then the axis, the table and the chart, which depend on it.
void TFormWaveLength::Apply(TWaveKinematicsState St, double Version) {
  StopAnimation();
  for (int i = 0; i < 4; ++i) SetChecked(i, St.Checked[static_cast<std::size_t>(i)]);
  EditWaterDepth->setText(Q(St.WaterDepth));
  EditWavePeriod->setText(Q(St.WavePeriod));
  EditWaveHeight->setText(Q(St.WaveHeight));
  ComboBoxStreamFunctionTheoryTypeOfCalculation->setCurrentIndex(St.CalculationType);
  EditStreamFunctionTheoryUQ->setText(Q(St.UQ));
  // setCurrentIndex does not trigger the handler, so the label and tooltip are updated here. It
  // also writes to Solution, which the next line replaces as a whole.
  ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  Solution = St.Solution;
  Solution.CnoidalWaveObj.reset();
  // The cnoidal object is rebuilt from depth, height, period and U or Q. For files below version
  // 3.848, or without a cnoidal length, this is skipped and the length set to 0.
  if (Version >= 3.848 && Solution.LCnoidal > 0) {
    std::string error;
    const double uq = TryStrToFloat(St.UQ).value_or(0.0);
    try {
      Solution.CnoidalWaveObj =
          MakeCnoidal(Solution.WaterDepth, Solution.WaveHeight, Solution.WavePeriod,
                      Solution.CurrentOrDischargeGiven, uq, error);
    } catch (const std::exception&) {
      Solution.CnoidalWaveObj.reset();
    }
    // A failed rebuild also clears the length, so a positive LCnoidal always comes with an object
    // to evaluate.
    if (!Solution.CnoidalWaveObj) Solution.LCnoidal = 0;
  } else {
    Solution.LCnoidal = 0;
  }
  const TTheoryChecks c = Checked();
  int n = 0;
  // Counts the theories that are checked and have a solution, as the axis gives room to each of
  // them.
  for (int i = 0; i < 4; ++i) n += TheoryHasSolution(Solution, c, i) ? 1 : 0;
  SetBottomAxis(n);
  GroupBoxOutput->setVisible(St.OutputShown);
  if (St.OutputShown) {
    Chart1->yAxis->setRange(-Solution.WaterDepth, Solution.WaveHeight);
    ListViewWaveLength->clear();
    const int cols = St.TableColumns;
    // Limited to the cells that were read, so a short list gives fewer captions instead of running
    // past its end.
    std::vector<std::string> captions(
        St.TableCells.begin(),
        St.TableCells.begin() + std::min<std::size_t>(cols, St.TableCells.size()));
    for (std::string& c : captions) c = TheoryCaptionFromFile(c);
    ListViewWaveLength->SetColumns(captions);
    for (int r = 0; r < St.TableRows; ++r) {
      std::vector<std::string> row;
      for (int col = 0; col < cols; ++col) {
        // r + 1 skips the captions: with 5 columns, row 4 and column 2 is cell 5 * 5 + 2 = 27. A
        // cell beyond the list becomes a blank.
        const std::size_t i = static_cast<std::size_t>(r + 1) * cols + col;
        row.push_back(i < St.TableCells.size() ? St.TableCells[i] : " ");
      }
      QTreeWidgetItem* item = ListViewWaveLength->AddRow(row);
      for (int col = 1; col < cols; ++col) item->setTextAlignment(col, Qt::AlignCenter);
    }
    for (int col = 1; col < cols; ++col)
      ListViewWaveLength->headerItem()->setTextAlignment(col, Qt::AlignCenter);
    ListViewWaveLength->AdjustColumnWidthOfListView();
    CheckBoxVelocityVectors->setChecked(St.VelocityVectors);
    CheckBoxAccelerationVectors->setChecked(St.AccelerationVectors);
    CheckBoxParticleMovements->setChecked(St.ParticleMovements);
    // Worked out again from the checks and the solution: shown only without the fifth order and
    // stream function theories and with U_1Order at 0.
    CheckBoxParticleMovements->setVisible(!c[kFifthOrder] && !c[kStreamFunction] &&
                                          Solution.U_1Order == 0);
    TrackBarAnimationSpeed->setValue(std::clamp(St.AnimationSpeed, 1, 1000));
    // The call above to StopAnimation ensures that this click starts and does not stop. The
    // animation sets its own time and its ticks do the drawing, hence the return before the still
    // frame.
    if (St.Animating) {
      ButtonAnimateClick();
      return;
    }
  }
  InstantTime = 0;
  DrawFrame();
}

void TFormWaveLength::WriteProjectBinary(TMyFileStream& s) {
  WriteWaveKinematicsPayload(s, State());
}
void TFormWaveLength::WriteProjectText(TTextFile& F) { TextWriteWaveKinematicsPayload(F, State()); }
// Reads into a local state first, so a read that throws leaves the window as it was. The current
// options are put in beforehand, so those the reader does not set keep their values.
void TFormWaveLength::ReadProjectBinary(TMyFileStream& s, double Version) {
  TWaveKinematicsState st;
  st.Solution.Options = Solution.Options;
  ReadWaveKinematicsPayload(s, st, Version);
  Apply(std::move(st), Version);
}
// Same steps as the binary read, and both end in Apply, so the two formats restore the window
// alike.
void TFormWaveLength::ReadProjectText(TTextFile& F, double Version) {
  TWaveKinematicsState st;
  st.Solution.Options = Solution.Options;
  TextReadWaveKinematicsPayload(F, st, Version);
  Apply(std::move(st), Version);
}
