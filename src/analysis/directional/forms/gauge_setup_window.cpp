/*
 * Lets the user edit, in a modal window, a working copy of the wave gauges of the selected data
 * files, together with the direction system and the reflection line. Open copies the host's data
 * in and runs the window; ButtonOkClick checks the entries and copies them back, while a cancel
 * leaves the host untouched. Page 0 shows the gauges the files have in common, and page i the
 * gauges of file i - 1. Changes flow one way, from the working copy through UpdateListViews into
 * the list rows and from there through UpdateGraph into both charts, so the lists must be
 * refreshed before the graph.
 */
#include "analysis/directional/forms/gauge_setup_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "analysis/directional/forms/gauge_dialog.h"
#include "analysis/directional/forms/gauge_setup_file_dialogs.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Filled polygons in axis coordinates, drawn in one pass (the direction fans: several hundred
// cells would be slow as one plottable each).
class TPolygonsItem : public QCPAbstractItem {
 public:
  // Clipping keeps cells that reach past the axis ranges from painting over the tick labels and
  // margins.
  explicit TPolygonsItem(QCustomPlot* plot) : QCPAbstractItem(plot) { setClipToAxisRect(true); }
  struct TPolygon {
    QPolygonF Points;
    QColor Color;
  };
  std::vector<TPolygon> Polygons;
  // A negative distance tells QCustomPlot that the item was not hit, so a click is never caught by
  // the fans.
  double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

 protected:
  // Points are converted to pixels at each paint, so FitPlan can change the axis ranges without
  // the polygons being built again.
  void draw(QCPPainter* painter) override {
    QCPAxis* xa = parentPlot()->xAxis;
    QCPAxis* ya = parentPlot()->yAxis;
    // Without a pen neighbouring cells join into one even area; outlines would show the cell grid.
    painter->setPen(Qt::NoPen);
    for (const TPolygon& p : Polygons) {
      QPolygonF px;
      px.reserve(p.Points.size());
      for (const QPointF& q : p.Points)
        px << QPointF(xa->coordToPixel(q.x()), ya->coordToPixel(q.y()));
      painter->setBrush(p.Color);
      painter->drawPolygon(px);
    }
  }
};

// For drawing only: an entry that does not read as a number counts as 0 so the plan can still be
// drawn. ButtonOkClick parses the edits itself and refuses such an entry.
double EditNumberOr0(const QLineEdit* Edit) {
  double v = 0;
  return TryEntryToFloat(EditText(Edit), v) ? v : 0.0;
}

}  // namespace

// Builds the widgets and connects them but holds no gauge data yet. The tab pages are made by
// RebuildPages, since their number depends on the data files that Open receives.
TFormWaveGaugeSetUp::TFormWaveGaugeSetUp(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Wave Gauge Setup");
  AddHelpKey(this, "wave3d.html#gauges");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
  setModal(true);
  // The window and the dialogs it opens are run through this member, so replacing it changes how
  // they are run without touching the handlers.
  ExecDialog = [](QDialog* d) { d->exec(); };

  auto* groupSystem = new QGroupBox("System", this);
  groupSystem->setToolTip("Select one of the 4 given systems. ");
  auto* gs = new QGridLayout(groupSystem);
  gs->addWidget(new QLabel("Incident Range"), 0, 1);
  gs->addWidget(new QLabel("Reflected Range"), 0, 2);
  RadioButton1 = new QRadioButton("System 1");
  RadioButton2 = new QRadioButton("System 2");
  RadioButton3 = new QRadioButton("System 3");
  RadioButton4 = new QRadioButton("System 4");
  RadioButton5 = new QRadioButton("Custom");
  // Captions only; the ranges that are drawn come from SystemDirectionRanges. The brackets mean
  // half-open: [0:180[ holds 0 but not 180, so a direction on the border belongs to just one of
  // the two ranges.
  const char* ranges[4][2] = {{"[0:180[", "[180:360["},
                              {"[180:360[", "[0:180["},
                              {"[-90:90[", "[90:270["},
                              {"[90:270[", "[-90:90["}};
  QRadioButton* buttons[5] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5};
  for (int i = 0; i < 5; ++i) {
    buttons[i]->setAutoExclusive(false);  // the click handlers keep exactly one checked
    buttons[i]->setToolTip("Select one of the 4 given systems. ");
    gs->addWidget(buttons[i], i + 1, 0);
    // The lambda needs its own copy of the pointer, because the buttons array is gone once the
    // constructor returns.
    QRadioButton* b = buttons[i];
    // The signal is clicked and not toggled: RadioButtonClick calls setChecked, which emits
    // toggled but not clicked, so the handler does not set itself off again.
    connect(b, &QRadioButton::clicked, this, [this, b] { RadioButtonClick(b); });
    if (i < 4) {
      gs->addWidget(new QLabel(ranges[i][0]), i + 1, 1);
      gs->addWidget(new QLabel(ranges[i][1]), i + 1, 2);
    }
  }
  EditIncLowerBound = new QLineEdit("0");
  EditIncUpperBound = new QLineEdit("180");
  EditReflLowerBound = new QLineEdit("180");
  EditReflUpperBound = new QLineEdit("360");
  auto pair = [](QLineEdit* a, QLineEdit* b) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a);
    h->addWidget(new QLabel("-"));
    h->addWidget(b);
    return w;
  };
  // Row 5 is the row of the Custom button (i = 4 is placed at i + 1), so the bounds line up with
  // the system they belong to.
  gs->addWidget(pair(EditIncLowerBound, EditIncUpperBound), 5, 1);
  gs->addWidget(pair(EditReflLowerBound, EditReflUpperBound), 5, 2);
  for (QLineEdit* e :
       {EditIncLowerBound, EditIncUpperBound, EditReflLowerBound, EditReflUpperBound})
    connect(e, &QLineEdit::editingFinished, this, [this] { UpdateGraph(); });

  auto* groupLine = new QGroupBox("Reflection line", this);
  auto* gl = new QGridLayout(groupLine);
  gl->addWidget(new QLabel("x"), 0, 1);
  gl->addWidget(new QLabel("y"), 0, 2);
  gl->addWidget(new QLabel("Point 1"), 1, 0);
  gl->addWidget(new QLabel("Point 2"), 2, 0);
  EditReflectionLineX1 = new QLineEdit;
  EditReflectionLineY1 = new QLineEdit;
  EditReflectionLineX2 = new QLineEdit;
  EditReflectionLineY2 = new QLineEdit;
  gl->addWidget(EditReflectionLineX1, 1, 1);
  gl->addWidget(EditReflectionLineY1, 1, 2);
  gl->addWidget(EditReflectionLineX2, 2, 1);
  gl->addWidget(EditReflectionLineY2, 2, 2);
  // Leaving one of these edits only checks its text. No redraw is needed, as DrawPlan takes
  // nothing from the reflection line.
  for (QLineEdit* e :
       {EditReflectionLineX1, EditReflectionLineY1, EditReflectionLineX2, EditReflectionLineY2})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditReflectionLineCoordExit(e); });

  auto* note = new QLabel(
      "Note that if a reflecting structure is present, the MLM method requires the array placed "
      "close to the reflective structure and two points on the reflection line to be defined and "
      "reflection separation enabled in advanced option. For the BDM method the reflection line "
      "does not need to be known, but array has to positioned far from highly reflective "
      "structures.");
  note->setWordWrap(true);

  auto button = [this](const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setToolTip(hint);
    // A push button in a dialog is auto-default unless told otherwise and would then take Enter as
    // a press. Here Enter moves the focus, see keyPressEvent.
    b->setAutoDefault(false);
    return b;
  };
  ButtonAddGauge = button("Add Gauge", "Add wave gauge");
  ButtonEditSelected = button("Edit Selected", "Edit selected wave gauge");
  ButtonRemoveSelectedGauge = button("Remove Selected", "Remove selected wave gauge");
  ButtonLoadFromFile = button("Load from File", "Load wave gauge setup from file");
  ButtonSaveToFile = button("Save to File", "Save wave gauge setup to file");
  ButtonOk = button("OK", "Click to apply wave gauge layout");
  ButtonCancel = button("Cancel", "Click to cancel changes made");
  connect(ButtonAddGauge, &QPushButton::clicked, this, [this] { ButtonAddGaugeClick(); });
  connect(ButtonEditSelected, &QPushButton::clicked, this, [this] { ButtonEditSelectedClick(); });
  connect(ButtonRemoveSelectedGauge, &QPushButton::clicked, this,
          [this] { ButtonRemoveSelectedGaugeClick(); });
  connect(ButtonLoadFromFile, &QPushButton::clicked, this, [this] { ButtonLoadFromFileClick(); });
  connect(ButtonSaveToFile, &QPushButton::clicked, this, [this] { ButtonSaveToFileClick(); });
  connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });

  PageControl = new QTabWidget(this);
  // Adding, removing or switching tabs from code emits this signal too. The flag holds the redraw
  // back while the pages and ListViews do not match or the lists are not yet filled.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] {
    if (!rebuilding_) UpdateGraph();
  });

  auto* groupLayout = new QGroupBox("Model Layout", this);
  auto* gm = new QVBoxLayout(groupLayout);
  Chart1 = new TMarelogChart(groupLayout);
  Chart1->setToolTip("Shows the current wave gauge setup");
  Chart1->setBackground(QColor(0, 0, 128));
  Chart1->axisRect()->setBackground(QColor(0, 0, 128));
  for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis}) {
    a->setBasePen(QPen(Qt::white));
    a->setTickPen(QPen(Qt::white));
    a->setSubTickPen(QPen(Qt::white));
    a->setTickLabelColor(Qt::white);
    a->setLabelColor(Qt::white);
  }
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "x [m]");
  TMarelogChart::SetAxisTitle(Chart1->LeftAxis(), "y [m]");
  Chart1->setMinimumSize(360, 300);
  // eventFilter has to see the chart's resize events, because the labels are placed in pixels and
  // must be placed again for a new size.
  Chart1->installEventFilter(this);
  gm->addWidget(Chart1);
  Chart2 = new TMarelogChart(this);
  Chart2->SetChartTitle("Cross-spectra information on directions");
  Chart2->setMinimumSize(300, 300);

  auto* left = new QVBoxLayout;
  left->addWidget(groupSystem);
  left->addWidget(groupLine);
  left->addWidget(note);
  auto* buttonRow = new QGridLayout;
  buttonRow->addWidget(ButtonAddGauge, 0, 0);
  buttonRow->addWidget(ButtonEditSelected, 0, 1);
  buttonRow->addWidget(ButtonRemoveSelectedGauge, 0, 2);
  buttonRow->addWidget(ButtonLoadFromFile, 1, 0);
  buttonRow->addWidget(ButtonSaveToFile, 1, 1);
  left->addLayout(buttonRow);
  left->addStretch();
  auto* okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(ButtonOk);
  okRow->addWidget(ButtonCancel);
  left->addLayout(okRow);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(groupLayout, 1);
  top->addWidget(Chart2, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addWidget(PageControl, 1);
  resize(1100, 760);
}

// The edits are children of the window and are deleted by the base class destructor, after this
// body. Here they still exist and can be detached.
TFormWaveGaugeSetUp::~TFormWaveGaugeSetUp() { DetachEditExits(this); }

// The position in the result is the page number: 0 is "All", i is data file i - 1. Files of the
// same name from different folders get equal captions, so pages are told apart by index and not by
// caption.
std::vector<std::string> TFormWaveGaugeSetUp::PageCaptions() const {
  std::vector<std::string> out{"All"};
  for (const std::string& name : host_.DataFileNames)
    out.push_back(std::filesystem::path(name).filename().string());
  return out;
}

// QTabWidget reports -1 when it has no tabs; that becomes 0. With no pages ListViews is empty as
// well, so callers still compare the result with its size before they use it.
int TFormWaveGaugeSetUp::ShownPage() const { return std::max(PageControl->currentIndex(), 0); }

void TFormWaveGaugeSetUp::ShowPage(int Page) { PageControl->setCurrentIndex(Page); }

// Makes one empty list per caption, with ListViews[i] sitting on tab i. UpdateListViews fills them
// afterwards.
void TFormWaveGaugeSetUp::RebuildPages() {
  rebuilding_ = true;
  while (PageControl->count() > 0) {
    QWidget* page = PageControl->widget(0);
    PageControl->removeTab(0);
    // removeTab only takes the page out of the tab widget. Deleting it also deletes its list, so
    // the pointers in ListViews are dead until the clear below.
    delete page;
  }
  ListViews.clear();
  for (const std::string& caption : PageCaptions()) {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* list = new TSortListView(page);
    // Row r of a file page must stay gauge r of that file, because ButtonRemoveSelectedGaugeClick
    // erases by row number. Sorting the rows would break that link.
    list->Sorted = false;
    lay->addWidget(list);
    ListViews.push_back(list);
    PageControl->addTab(page, Q(caption));
  }
  rebuilding_ = false;
}

// Returns false only if there are no data files, in which case the window is not run. True means
// that it was run, not that OK was pressed.
bool TFormWaveGaugeSetUp::Open(const TGaugeSetupHost& Host) {
  host_ = Host;
  // While a calculation runs the set-up can be looked at and saved to a file, but gauges cannot be
  // changed and OK is off, so nothing reaches the host.
  const bool idle = !host_.CalculationRunning;
  for (QPushButton* b : {ButtonAddGauge, ButtonRemoveSelectedGauge, ButtonOk, ButtonEditSelected,
                         ButtonLoadFromFile})
    b->setEnabled(idle);
  if (host_.DataFileNames.empty()) {
    ShowWarningMessage("You must select your data files before you can edit wave gauges settings!");
    if (host_.FocusDataFileEdit) host_.FocusDataFileEdit();
    return false;
  }
  RebuildPages();
  // The host may leave out the geometry or the gauges; default values then stand in, and
  // ButtonOkClick skips the part that has no target.
  const TGaugeSetupGeometry geom = host_.Geometry ? *host_.Geometry : TGaugeSetupGeometry{};
  QRadioButton* buttons[5] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5};
  // SystemDefault counts from 1, so 3 picks buttons[2], "System 3". The redraw that
  // RadioButtonClick sets off still finds empty lists; the full drawing follows below.
  if (geom.SystemDefault >= 1 && geom.SystemDefault <= 5) {
    RadioButtonClick(buttons[geom.SystemDefault - 1]);
  } else {
    // This can clear all five only because auto-exclusive is off. SelectedSystem then gives 0, and
    // OK keeps the stored SystemDefault.
    for (QRadioButton* b : buttons) b->setChecked(false);
  }
  EditIncLowerBound->setText(Q(FloatToStrGeneral(geom.CustomIncLowerBoundDefault)));
  EditIncUpperBound->setText(Q(FloatToStrGeneral(geom.CustomIncUpperBoundDefault)));
  EditReflLowerBound->setText(Q(FloatToStrGeneral(geom.CustomReflLowerBoundDefault)));
  EditReflUpperBound->setText(Q(FloatToStrGeneral(geom.CustomReflUpperBoundDefault)));
  EditReflectionLineX1->setText(Q(FloatToStrGeneral(geom.ReflectionLineX1Default)));
  EditReflectionLineX2->setText(Q(FloatToStrGeneral(geom.ReflectionLineX2Default)));
  EditReflectionLineY1->setText(Q(FloatToStrGeneral(geom.ReflectionLineY1Default)));
  EditReflectionLineY2->setText(Q(FloatToStrGeneral(geom.ReflectionLineY2Default)));
  WaveGaugeSetup = host_.WaveGaugeSetup ? *host_.WaveGaugeSetup : WaveGaugeArray{};
  // Exactly one entry per data file, as the pages expect. With 3 files and 2 stored entries the
  // third page starts empty; with fewer files than entries the surplus is dropped from the copy.
  WaveGaugeSetup.resize(host_.DataFileNames.size());
  // Page 1 exists because there is at least one data file. The flag suppresses the redraw on the
  // tab change, which would read lists that are not yet filled; UpdateGraph is called once they
  // are.
  rebuilding_ = true;
  ShowPage(1);
  rebuilding_ = false;
  UpdateListViews();
  AdjustAllColumnWidths();
  UpdateGraph();
  // The same steps again for "All", which is the page the window opens with.
  rebuilding_ = true;
  ShowPage(0);
  rebuilding_ = false;
  UpdateListViews();
  AdjustAllColumnWidths();
  UpdateGraph();
  ExecDialog(this);
  return true;
}

// Sets all five buttons, not just the clicked one. Clicking a button that is already checked
// unchecks it when auto-exclusive is off, and this checks it again.
void TFormWaveGaugeSetUp::RadioButtonClick(QRadioButton* Button) {
  for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5})
    b->setChecked(b == Button);
  UpdateGraph();
}

// Gives 1 to 4 for the given systems, 5 for Custom and 0 if none is checked, in the same numbering
// as SystemDefault.
std::int32_t TFormWaveGaugeSetUp::SelectedSystem() const {
  const QRadioButton* buttons[5] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4,
                                    RadioButton5};
  for (int i = 0; i < 5; ++i)
    if (buttons[i]->isChecked()) return i + 1;
  return 0;
}

// Rebuilds the rows of each page from the working copy, so it has to follow any change to
// WaveGaugeSetup. The rows are new, and a selection made before is lost.
void TFormWaveGaugeSetUp::UpdateListViews() {
  for (std::size_t i = 0; i < ListViews.size(); ++i) {
    TSortListView* list = ListViews[i];
    list->clear();
    list->SetColumns(kGaugeListColumns);
    // Page 0 is filled after the loop. A page index equal to the size is still valid, since page i
    // reads entry i - 1.
    if (i == 0 || i > WaveGaugeSetup.size()) continue;
    const WaveGaugeRecordArray& file = WaveGaugeSetup[i - 1];
    for (std::size_t g = 0; g < file.size(); ++g)
      list->AddRow(GaugeRowCells(file[g], static_cast<std::int32_t>(g + 1)));
  }
  if (ListViews.empty() || WaveGaugeSetup.empty()) return;
  // The indexes refer to the gauges of the first file, whose records stand for the common ones. A
  // row number on "All" is therefore not a gauge index in a file, which is why editing and
  // removing go by channel number there.
  for (std::size_t g : CommonGauges(WaveGaugeSetup))
    ListViews[0]->AddRow(GaugeRowCells(WaveGaugeSetup[0][g], static_cast<std::int32_t>(g + 1)));
}

void TFormWaveGaugeSetUp::AdjustAllColumnWidths() {
  for (TSortListView* l : ListViews) l->AdjustColumnWidthOfListView();
}

// Takes the positions from columns 3 and 4 of the shown list and not from the working copy, so
// "All" and the file pages are drawn the same way. Outdated rows would give an outdated plan.
void TFormWaveGaugeSetUp::UpdateGraph() {
  std::vector<TPlanPoint> points;
  const int page = ShownPage();
  if (page < static_cast<int>(ListViews.size())) {
    const TSortListView* list = ListViews[page];
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* item = list->topLevelItem(r);
      double x = 0, y = 0;
      TryEntryToFloat(item->text(3).toStdString(), x);
      TryEntryToFloat(item->text(4).toStdString(), y);
      points.push_back({x, y});
    }
  }
  DrawPlan(points);
  DrawDirections();
}

// Draws the plan anew from nothing and leaves the axis ranges and label places to FitPlan. Points
// must be the rows of the shown page in their order, because the label texts are fetched by row
// number.
void TFormWaveGaugeSetUp::DrawPlan(const std::vector<TPlanPoint>& Points) {
  while (Chart1->SeriesCount() > 0) Chart1->RemoveSeries(0);
  // This deletes the labels, leader lines and note of the last drawing. The members that point to
  // them are stale until they are reset below, so FitPlan must not run before that.
  Chart1->clearItems();
  const TDirectionRanges ranges = SystemDirectionRanges(
      SelectedSystem(), EditNumberOr0(EditIncLowerBound), EditNumberOr0(EditIncUpperBound),
      EditNumberOr0(EditReflLowerBound), EditNumberOr0(EditReflUpperBound));
  PlanLayout = GaugePlanLayout(Points, ranges);

  // The plot takes ownership of an item when it is constructed. Items of one layer are painted in
  // the order they were made, so the fans come first and lie beneath labels and arrows.
  auto* fans = new TPolygonsItem(Chart1);
  auto addCells = [fans](const std::vector<std::vector<TPlanPoint>>& cells, const QColor& c) {
    for (const auto& cell : cells) {
      QPolygonF poly;
      for (const TPlanPoint& p : cell) poly << QPointF(p.X, p.Y);
      fans->Polygons.push_back({poly, c});
    }
  };
  addCells(PlanLayout.IncidentCells, QColor(0, 128, 0));
  addCells(PlanLayout.ReflectedCells, QColor(255, 0, 0));

  TChartSeries* gauges = Chart1->AddSeries(TSeriesKind::Points, "Wave gauges");
  gauges->SetColor(QColor(255, 255, 0));
  // FitPlan pairs planGauges_[i] with gaugeMarks_[i]; the two must be refilled together.
  planGauges_ = Points;
  gaugeMarks_.clear();
  markLeaders_.clear();
  for (std::size_t i = 0; i < Points.size(); ++i) {
    gauges->AddXY(Points[i].X, Points[i].Y);
    auto* mark = new QCPItemText(Chart1);
    gaugeMarks_.push_back(mark);
    // A provisional place at the gauge itself; FitPlan moves the label to a free spot.
    mark->position->setCoords(Points[i].X, Points[i].Y);
    mark->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    mark->setText(DisplayText(SeriesWaveGaugesGetMarkText(static_cast<int>(i))));
    mark->setTextAlignment(Qt::AlignLeft);
    mark->setBrush(QColor(255, 255, 225));
    mark->setPadding(QMargins(3, 2, 3, 2));
    mark->setFont(QFont(QApplication::font().family(), 7));
  }
  // These two series get no points. They carry name and colour, while the arrows themselves are
  // separate line items.
  TChartSeries* incident = Chart1->AddSeries(TSeriesKind::Line, "Incident");
  incident->SetColor(QColor(144, 238, 144));
  TChartSeries* reflected = Chart1->AddSeries(TSeriesKind::Line, "Reflected");
  reflected->SetColor(QColor(255, 0, 0));
  auto drawArrows = [this](const std::vector<TPlanArrow>& arrows, const QColor& c) {
    for (const TPlanArrow& a : arrows) {
      auto* line = new QCPItemLine(Chart1);
      line->start->setCoords(a.From.X, a.From.Y);
      line->end->setCoords(a.To.X, a.To.Y);
      line->setHead(QCPLineEnding::esSpikeArrow);
      line->setPen(QPen(c, 2));
    }
  };
  drawArrows(PlanLayout.IncidentArrows, QColor(144, 238, 144));
  drawArrows(PlanLayout.ReflectedArrows, QColor(255, 0, 0));
  if (QCPGraph* g = gauges->Graph()) {
    // A graph joins its points by default, which would link the gauges in list order.
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::yellow, Qt::yellow, 8));
  }
  // The direction convention of every result: the direction waves travel towards,
  // anticlockwise from +x (the rose of the results draws this 0 at its top, clockwise).
  auto* note = new QCPItemText(Chart1);
  // Tied to the plot rectangle and not to coordinates, so the note stays put when the ranges
  // change. The vertical ratio counts from the top, so 0.99 is just above the lower edge.
  note->position->setType(QCPItemPosition::ptAxisRectRatio);
  note->position->setCoords(0.01, 0.99);
  note->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  note->setTextAlignment(Qt::AlignLeft);
  note->setText(QString::fromUtf8(
      "Directions: the way waves travel (towards), 0\xC2\xB0 = +x, anticlockwise"));
  note->setColor(Qt::white);
  note->setFont(QFont(QApplication::font().family(), 7));
  planNote_ = note;
  FitPlan();
}

bool TFormWaveGaugeSetUp::eventFilter(QObject* watched, QEvent* event) {
  // After a resize the plot rectangle has new proportions: the plan is fitted again once the
  // chart has its new size.
  if (watched == Chart1 && event->type() == QEvent::Resize && !fitQueued_) {
    // Several resizes in a row lead to one fit: until the queued call has run, further events are
    // ignored. With this as context object the call is dropped if the window is destroyed first.
    fitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the fit, so a resize that arrives during it can queue another one.
          fitQueued_ = false;
          FitPlan();
        },
        Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

// Sets the ranges, evens out the scales and then places the gauge labels. The order matters: label
// places are in pixels and hold only for the final ranges and plot size, so the whole method runs
// again after a resize.
void TFormWaveGaugeSetUp::FitPlan() {
  QCPAxis* x = Chart1->BottomAxis();
  QCPAxis* y = Chart1->LeftAxis();
  x->setRange(PlanLayout.XMin, PlanLayout.XMax);
  y->setRange(PlanLayout.YMin, PlanLayout.YMax);
  // The layout of the plot at the chart's present size (margins follow the tick labels).
  Chart1->replot(QCustomPlot::rpImmediateRefresh);
  const QRect plot = Chart1->axisRect()->rect();
  if (plot.width() > 0 && plot.height() > 0) {
    // Metres per pixel in each direction. A layout of 10 m by 6 m on 400 by 300 pixels gives 0.025
    // across and 0.02 up; y is then widened to 300 * 0.025 = 7.5 m, and nothing of the layout is
    // cut off.
    const double perPixelX = (PlanLayout.XMax - PlanLayout.XMin) / plot.width();
    const double perPixelY = (PlanLayout.YMax - PlanLayout.YMin) / plot.height();
    // The axis with more room per metre widens: a metre is as long across as up.
    if (perPixelX > perPixelY)
      y->setScaleRatio(x, 1.0);
    else
      x->setScaleRatio(y, 1.0);
  }

  // The leaders belong to the last placement and are deleted, while the labels are kept and moved.
  // After DrawPlan the list is already empty, so no leader is removed twice.
  for (QCPItemLine* l : markLeaders_) Chart1->removeItem(l);
  markLeaders_.clear();
  // Where labels must not go: the gauges, the fans of arrows and the note.
  std::vector<QRectF> taken;
  auto pixel = [&](double px, double py) {
    return QPointF(x->coordToPixel(px), y->coordToPixel(py));
  };
  for (const TPlanPoint& g : planGauges_) {
    const QPointF c = pixel(g.X, g.Y);
    // A box of 10 by 10 pixels, slightly larger than the marker of size 8.
    taken.emplace_back(c.x() - 5, c.y() - 5, 10, 10);
  }
  for (const auto* arrows : {&PlanLayout.IncidentArrows, &PlanLayout.ReflectedArrows})
    for (const TPlanArrow& a : *arrows) {
      const QPointF from = pixel(a.From.X, a.From.Y), to = pixel(a.To.X, a.To.Y);
      // An arrow may point left or up, hence normalized. The extra 4 pixels give a level or
      // upright arrow an area; without them its box would be empty and never count as an overlap.
      taken.push_back(QRectF(from, to).normalized().adjusted(-4, -4, 4, 4));
    }
  if (planNote_) {
    const QFontMetricsF fm(planNote_->font());
    const QRectF r = fm.boundingRect(planNote_->text());
    taken.emplace_back(plot.left(), plot.bottom() - r.height() - 6, r.width() + 8, r.height() + 6);
  }
  const QRectF area(plot);
  // Labels are placed one after the other, and each box joins the taken ones, so a later label
  // avoids the earlier ones but never moves them.
  for (std::size_t i = 0; i < gaugeMarks_.size() && i < planGauges_.size(); ++i) {
    QCPItemText* mark = gaugeMarks_[i];
    const QFontMetricsF fm(mark->font());
    const QMargins pad = mark->padding();
    // The measuring box is far larger than a label, so that it does not limit the text.
    const QRectF text = fm.boundingRect(QRectF(0, 0, 1e4, 1e4), Qt::AlignLeft, mark->text());
    const double w = text.width() + pad.left() + pad.right() + 2;
    const double h = text.height() + pad.top() + pad.bottom() + 2;
    const QPointF c = pixel(planGauges_[i].X, planGauges_[i].Y);
    // Candidates round the gauge, nearest first: the four corners, then further out.
    QRectF best;
    // Higher than any real cost, so the first candidate is accepted and best is set even if no
    // spot is free.
    double bestCost = 1e300;
    int bestRing = 0;
    for (int ring = 0; ring < 8 && bestCost > 0; ++ring) {
      // Each ring lies half a label height further out: for h = 60 the gaps are 6, 36, 66 and so
      // on, up to 216 for ring 7. The search ends early once a spot costs nothing.
      const double gap = 6 + ring * 0.5 * h;
      // Upper left corners of the label for six places: right above, right below, left above, left
      // below, then centred above and below. Pixel y grows downwards, so subtracting moves up.
      const QPointF corners[] = {{c.x() + gap, c.y() - gap - h},     {c.x() + gap, c.y() + gap},
                                 {c.x() - gap - w, c.y() - gap - h}, {c.x() - gap - w, c.y() + gap},
                                 {c.x() - w / 2, c.y() - gap - h},   {c.x() - w / 2, c.y() + gap}};
      for (const QPointF& tl : corners) {
        const QRectF r(tl, QSizeF(w, h));
        // The cost is the overlapped area, plus 1 for each box touched, plus the area outside the
        // plot. A label of 100 by 60 that covers 4 by 10 pixels of a gauge box and sticks out by 5
        // pixels on the right costs 41 + 300 = 341.
        double cost = 0;
        for (const QRectF& t : taken) {
          const QRectF o = r.intersected(t);
          if (!o.isEmpty()) cost += o.width() * o.height() + 1;
        }
        const QRectF inside = r.intersected(area);
        cost += r.width() * r.height() - (inside.isEmpty() ? 0 : inside.width() * inside.height());
        // Strictly less, so among equal costs the earlier candidate wins, which is never further
        // out.
        if (cost < bestCost) {
          bestCost = cost;
          best = r;
          bestRing = ring;
        }
        if (cost == 0) break;
      }
    }
    mark->position->setPixelPosition(best.topLeft());
    taken.push_back(best);
    if (bestRing > 0) {
      // A label set off from its gauge points back at it.
      auto* leader = new QCPItemLine(Chart1);
      leader->start->setPixelPosition(c);
      // The point of the label box closest to the gauge. For a gauge at (100, 100) and a box from
      // (130, 20) to (230, 80) it is (130, 80).
      const QPointF near(std::clamp(c.x(), best.left(), best.right()),
                         std::clamp(c.y(), best.top(), best.bottom()));
      leader->end->setPixelPosition(near);
      leader->setPen(QPen(QColor(255, 255, 225), 1));
      markLeaders_.push_back(leader);
    }
  }
  // The labels have moved since the replot above, which was needed for the measurements, so the
  // chart is painted once more.
  Chart1->replot(QCustomPlot::rpQueuedReplot);
}

// Shows in which directions the gauges of the shown page are paired: each direction from
// GaugePairDirections becomes a bar whose length is its count.
void TFormWaveGaugeSetUp::DrawDirections() {
  while (Chart2->SeriesCount() > 0) Chart2->RemoveSeries(0);
  Chart2->clearItems();
  DirectionBars.clear();
  WaveGaugeRecordArray gauges;
  const int page = ShownPage();
  if (page < static_cast<int>(ListViews.size())) {
    const TSortListView* list = ListViews[page];
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      WaveGaugeRecord g;
      TryEntryToFloat(list->topLevelItem(r)->text(3).toStdString(), g.XCoord);
      TryEntryToFloat(list->topLevelItem(r)->text(4).toStdString(), g.YCoord);
      gauges.push_back(g);
    }
  }
  // Starting at 1 keeps one ring and a usable axis range when there are no pairs, as with a single
  // gauge.
  double maxR = 1;
  for (const TPairDirection& d : GaugePairDirections(gauges)) {
    // The line between two gauges has no sense of direction, so it gets two opposite bars. A
    // direction of 30 degrees with count 2 gives bars at 30 and 210 degrees, the first ending at
    // about (1.73, 1).
    DirectionBars.push_back({d.Degrees, static_cast<double>(d.Count)});
    DirectionBars.push_back({d.Degrees + 180.0, static_cast<double>(d.Count)});
    maxR = std::max(maxR, static_cast<double>(d.Count));
  }
  // A polar view on equal axes: rings every 1, spokes every 90 degrees, one bar per direction.
  const double k = std::numbers::pi / 180.0;
  for (int r = 1; r <= static_cast<int>(maxR); ++r) {
    auto* ring = new QCPItemEllipse(Chart2);
    ring->topLeft->setCoords(-r, r);
    ring->bottomRight->setCoords(r, -r);
    ring->setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
  }
  for (int a = 0; a < 360; a += 90) {
    auto* spoke = new QCPItemLine(Chart2);
    spoke->start->setCoords(0, 0);
    spoke->end->setCoords(maxR * std::cos(a * k), maxR * std::sin(a * k));
    spoke->setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
  }
  for (const TDirectionBar& b : DirectionBars) {
    auto* bar = new QCPItemLine(Chart2);
    bar->start->setCoords(0, 0);
    bar->end->setCoords(b.Radius * std::cos(b.Degrees * k), b.Radius * std::sin(b.Degrees * k));
    bar->setPen(QPen(QColor(0, 0, 255), 4));
  }
  // A tenth more than the longest bar, so that the outer ring does not touch the frame.
  const double lim = maxR * 1.1;
  Chart2->BottomAxis()->setRange(-lim, lim);
  Chart2->LeftAxis()->setRange(-lim, lim);
  // Circles stay circles: the axis with the more room per unit is widened.
  const QRect r = Chart2->axisRect()->rect();
  // On 400 by 300 pixels with lim = 1.1 the y axis spans 2.2 over 300 pixels, and x is widened to
  // 2.2 * 400 / 300, about 2.93.
  if (r.width() > r.height())
    Chart2->xAxis->setScaleRatio(Chart2->yAxis, 1.0);
  else if (r.height() > 0)
    Chart2->yAxis->setScaleRatio(Chart2->xAxis, 1.0);
  Chart2->Refresh();
}

// Builds the label text from the cells of the row with this index on the shown page. An index
// outside the rows gives an empty text.
std::string TFormWaveGaugeSetUp::SeriesWaveGaugesGetMarkText(int ValueIndex) const {
  const int page = ShownPage();
  if (page >= static_cast<int>(ListViews.size())) return {};
  const TSortListView* list = ListViews[page];
  if (ValueIndex < 0 || ValueIndex >= list->topLevelItemCount()) return {};
  const QTreeWidgetItem* row = list->topLevelItem(ValueIndex);
  auto cell = [row](int c) { return row->text(c).toStdString(); };
  const std::string type = cell(2);
  // The cell starts with the type number, which ButtonEditSelectedClick reads from its first two
  // characters; the name begins after the fourth. A shorter cell gives an empty name.
  const std::string name = type.size() > 4 ? type.substr(4) : std::string();
  std::string text = "Gauge No: " + IntToStr(ValueIndex + 1) + "\rColumn No.: " + cell(1) +
                     "\rGauge type: " + name + "\r";
  if (name != "eta")
    text += "(x,y,z+h) = (" + cell(3) + "," + cell(4) + "," + cell(5) + ")";
  else
    text += "(x,y) = (" + cell(3) + "," + cell(4) + ")";
  return text + "\rCalib. Fct.: " + cell(6);
}

void TFormWaveGaugeSetUp::EditReflectionLineCoordExit(QLineEdit* Edit) {
  ValidateFloatEdit(Edit, false, false, false, false, false, 0, 0);
}

// The entries are added in page order, so the page number doubles as the combo box index. The user
// may still pick another file, unlike when editing.
void TFormWaveGaugeSetUp::ButtonAddGaugeClick() {
  TFormWaveGaugeSetupAddGauge dialog(this);
  for (const std::string& c : PageCaptions()) dialog.ComboBoxFile->addItem(Q(c));
  dialog.ComboBoxFile->setEnabled(true);
  dialog.ComboBoxFile->setCurrentIndex(ShownPage());
  ExecDialog(&dialog);
}

// Opens the same dialog as for adding, filled from the selected row and fixed to the shown page.
// EditGaugeNo tells it which gauge is meant in each file.
void TFormWaveGaugeSetUp::ButtonEditSelectedClick() {
  const int page = ShownPage();
  if (page >= static_cast<int>(ListViews.size())) return;
  TSortListView* list = ListViews[page];
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (selected.size() != 1) {
    ShowErrorMessage("You must select one gauge to edit");
    return;
  }
  const QTreeWidgetItem* row = selected.front();
  // The dialog is modal over this window, which stands for disabling it while it is open.
  {
    TFormWaveGaugeSetupAddGauge dialog(this);
    for (const std::string& c : PageCaptions()) dialog.ComboBoxFile->addItem(Q(c));
    dialog.ComboBoxFile->setCurrentIndex(page);
    dialog.ComboBoxFile->setEnabled(false);
    dialog.EditChannelNo->setText(row->text(1));
    std::int32_t type = 0;
    TryEntryToInt(row->text(2).left(2).toStdString(), type);
    // A type without an entry (only a set-up file brings one) shows as the first entry.
    dialog.ComboBoxGaugeType->setCurrentIndex(
        type >= 0 && type < dialog.ComboBoxGaugeType->count() ? type : 0);
    dialog.EditXCoord->setText(row->text(3));
    dialog.EditYCoord->setText(row->text(4));
    dialog.EditZCoord->setText(row->text(5));
    dialog.EditCalibCoef->setText(row->text(6));
    std::int32_t channel = 0;
    TryEntryToInt(row->text(1).toStdString(), channel);
    // One index per data file, with -1 where no gauge is meant. Editing channel 7 on the page of
    // the second of three files, where it is gauge index 4, gives -1, 4, -1.
    dialog.EditGaugeNo.assign(WaveGaugeSetup.size(), -1);
    for (std::size_t f = 0; f < WaveGaugeSetup.size(); ++f) {
      // On "All" each file is searched, since the same channel can sit at a different index in
      // each; on a file page only that file is.
      if (page != 0 && static_cast<std::size_t>(page - 1) != f) continue;
      for (std::size_t g = 0; g < WaveGaugeSetup[f].size(); ++g) {
        if (WaveGaugeSetup[f][g].ChannelNo == channel) {
          dialog.EditGaugeNo[f] = static_cast<std::int32_t>(g);
          break;
        }
      }
    }
    ExecDialog(&dialog);
  }
}

void TFormWaveGaugeSetUp::ButtonRemoveSelectedGaugeClick() {
  const int page = ShownPage();
  if (page >= static_cast<int>(ListViews.size())) return;
  TSortListView* list = ListViews[page];
  std::vector<int> rows;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->isSelected()) rows.push_back(r);
  if (rows.empty()) return;
  // Rows of "All" are not indexes into the files, so the gauges are identified by their channel
  // numbers.
  if (page == 0) {
    std::vector<std::int32_t> channels;
    for (int r : rows) {
      std::int32_t c = 0;
      if (TryEntryToInt(list->topLevelItem(r)->text(1).toStdString(), c)) channels.push_back(c);
    }
    RemoveGaugesOfChannels(WaveGaugeSetup, channels);
  } else if (static_cast<std::size_t>(page - 1) < WaveGaugeSetup.size()) {
    WaveGaugeRecordArray& file = WaveGaugeSetup[page - 1];
    // Erased from the back so that the remaining row numbers stay valid. With rows 1 and 3
    // selected, erasing 1 first would move gauge 3 to index 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      if (static_cast<std::size_t>(*it) < file.size()) file.erase(file.begin() + *it);
  }
  UpdateListViews();
  AdjustAllColumnWidths();
  UpdateGraph();
}

// Loading changes the working copy only; the host sees the result when OK is pressed.
void TFormWaveGaugeSetUp::ButtonLoadFromFileClick() {
  TFormLoadGaugeSetup dialog(this);
  for (const std::string& c : PageCaptions()) dialog.ComboBoxFile->addItem(Q(c));
  dialog.ComboBoxFile->setCurrentIndex(ShownPage());
  ExecDialog(&dialog);
}

void TFormWaveGaugeSetUp::ButtonSaveToFileClick() {
  TFormSaveGaugeSetup dialog(this);
  for (const std::string& c : PageCaptions()) dialog.ComboBoxFile->addItem(Q(c));
  dialog.ComboBoxFile->setCurrentIndex(ShownPage());
  ExecDialog(&dialog);
}

// All checks come before the first write, so a refused OK leaves the host's data and results as
// they were and the window open.
void TFormWaveGaugeSetUp::ButtonOkClick() {
  // Every number OK writes must read as one; the first that does not is named and nothing is
  // written.
  const bool custom = SelectedSystem() == 5;
  // The order fixes the meaning of values below: 0 to 3 are X1, Y1, X2, Y2, and with Custom 4 to 7
  // are the incident and then the reflected bounds.
  std::vector<QLineEdit*> edits = {EditReflectionLineX1, EditReflectionLineY1, EditReflectionLineX2,
                                   EditReflectionLineY2};
  if (custom) {
    for (QLineEdit* e :
         {EditIncLowerBound, EditIncUpperBound, EditReflLowerBound, EditReflUpperBound})
      edits.push_back(e);
  }
  std::vector<double> values;
  for (QLineEdit* e : edits) {
    double v = 0;
    if (!TryEntryToFloat(EditText(e), v)) {
      ShowErrorMessage(kNotValidFloat);
      e->setFocus();
      return;
    }
    values.push_back(v);
  }
  std::vector<std::string> captions = PageCaptions();
  // Without "All", captions[i] names the file of WaveGaugeSetup[i].
  captions.erase(captions.begin());
  const std::string error =
      CheckGaugeSetupForOk(WaveGaugeSetup, captions, values[0], values[1], values[2], values[3]);
  if (!error.empty()) {
    ShowErrorMessage(error);
    return;
  }
  if (host_.MarkResultsStale) host_.MarkResultsStale();
  if (host_.Geometry) {
    TGaugeSetupGeometry& g = *host_.Geometry;
    g.ReflectionLineX1Default = values[0];
    g.ReflectionLineY1Default = values[1];
    g.ReflectionLineX2Default = values[2];
    g.ReflectionLineY2Default = values[3];
    // With no system checked the stored one is kept, as 0 is not a system number.
    if (SelectedSystem() != 0) g.SystemDefault = SelectedSystem();
    // The bounds were read only for Custom, so values has no entries 4 to 7 otherwise. Bounds
    // typed under another system are not stored.
    if (custom) {
      g.CustomIncLowerBoundDefault = values[4];
      g.CustomIncUpperBoundDefault = values[5];
      g.CustomReflLowerBoundDefault = values[6];
      g.CustomReflUpperBoundDefault = values[7];
    }
  }
  if (host_.WaveGaugeSetup) {
    // The target needs an entry for each file before the copying by index below.
    host_.WaveGaugeSetup->resize(WaveGaugeSetup.size());
    for (std::size_t f = 0; f < WaveGaugeSetup.size(); ++f)
      CopyWaveGaugeRecordArray(WaveGaugeSetup[f], (*host_.WaveGaugeSetup)[f]);
  }
  accept();
}

// Escape closes without applying. Enter goes on to the next control instead of pressing a button,
// so finishing an entry cannot close the window by accident; both keys are kept from the base
// class.
void TFormWaveGaugeSetUp::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
