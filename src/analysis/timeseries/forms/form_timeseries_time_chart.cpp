/*
 * Shows the time-domain results of a time series analysis as one chart with a file selector, a
 * graph-type selector and an export menu. One set of series is created once and kept. Choosing an
 * entry clears them and refills them from the run model of the owning window, and the graph type
 * then decides which are active, how the axes are titled and scaled, and which side controls show.
 * Data must therefore be filled before the graph type is applied, because ranges and active curves
 * are derived from the points present. Joint-distribution counts are drawn as shapes beside the
 * series, while peak graphs are handed to the plotting papers.
 */
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/shared/theoretical_wave.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_peak_papers.h"
#include "analysis/timeseries/forms/form_timeseries_tables.h"
#include "analysis/timeseries/timeseries_chart_frequency.h"
#include "analysis/timeseries/timeseries_chart_time.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/distribution_curves.h"
#include "presentation/report_pages.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/add_distribution_dialog.h"
#include "ui/forms/chart_print.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Filters are description and pattern pairs separated by bars, so a new format needs both halves
// added.
constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";
constexpr const char* kPictureFilter =
    "PNG *.png|*.png|Bitmap *.bmp|*.bmp|JPEG *.jpg|*.jpg|PDF *.pdf|*.pdf|"
    "SVG vector picture *.svg|*.svg";

// Bounds-checked lookup that turns a bad index into a null pointer, so the lookups below can be
// chained from file to channel without throwing. A negative index, such as the -1 of an empty
// selection, is refused before the cast to an unsigned size could turn it into a huge number. The
// pointer refers into the container and holds only until that container is resized or replaced.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

// An empty series gives 0, which the axis code takes as a sign that there is nothing to scale to.
double MaxOf(const TDynamicVector& v) {
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The wait cursor for the length of a fill, restored on every way out.
struct TWaitCursor {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair to
  // a scope covers the early returns in the fill methods.
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Clearing and refilling a combo box moves its current index, so callers block its signals and set
// the index they want afterwards.
void SetItems(QComboBox* c, const std::vector<std::string>& items) {
  QStringList l;
  for (const auto& s : items) l << QString::fromStdString(s);
  c->clear();
  c->addItems(l);
}

// The window as owner of the add-distribution dialog: the entry shown in the chart, its depth,
// Hm0 and slope, its mean and significant heights, and the two curve series.
class TTimeSeriesDistributionOwner : public TDistributionOwner {
 public:
  // The chart is borrowed, not owned. This adapter lives on the stack of the menu handler that
  // opens the dialog, so it does not outlive the chart.
  explicit TTimeSeriesDistributionOwner(TFormTimeSeriesTimeChart* C) : c_(C) {}

  // Collects what can be found and leaves the other fields at their defaults. Each value has its
  // own presence check, so a file without one kind of result still supplies the rest.
  TDistributionEntry DistributionEntry() const override {
    TDistributionEntry e;
    e.Index = c_->ComboBoxTimedomainSelectDataFile->currentIndex();
    std::int32_t f = -1, ch = -1;
    c_->SelectedFileAndChannel(f, ch);
    if (f < 0) return e;
    const TTimeSeriesRunModel& M = c_->Owner()->Model;
    if (f < M.Inputs.NoDataFiles) e.FileName = DataFileNameOf(M, f);
    const auto* in = At(M.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
    const auto* file = At(M.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
    const auto* o = file ? At(*file, ch) : nullptr;
    const auto* depths = At(M.Inputs.WaterDepth, f);
    // The depth shown is the one stored with the result times the length scale: a depth of 0.5 at
    // a length scale of 20 reads 10. The array of typed depths serves only to check that the
    // channel has one.
    if (in && o && depths && At(*depths, ch))
      e.WaterDepth = FloatToStrGeneral(o->WaterDepth * in->LengthScale);
    // Hm0 is handed over only if the frequency-domain analysis was done for this file; otherwise
    // the field stays at its default.
    if (in && o && in->DoFreqDomainAnalysisElevation) e.Hm0 = FloatToStrGeneral(o->Hm0);
    if (in && At(in->SeaBedSlope, ch)) e.Slope = FloatToStrGeneral(in->SeaBedSlope[ch]);
    return e;
  }

  // Index is the row of the file selector, which counts file and channel combinations, so it must
  // be converted before it can address the result arrays. On false, Hm and Hs are left untouched
  // and must not be used.
  bool DistributionHeights(std::int32_t Index, double& Hm, double& Hs) const override {
    if (Index < 0) return false;
    const TTimeSeriesRunModel& M = c_->Owner()->Model;
    std::int32_t f = 0, ch = 0;
    GetFileNoAndChFromCalcNo(M, Index, f, ch);
    const auto* in = At(M.Results.TimeSeriesAnalysisResultsInputWaveElevationArray, f);
    const auto* file = At(M.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
    const auto* o = file ? At(*file, ch) : nullptr;
    // Mean and significant heights are taken from irregular seas with at least one row in the wave
    // distribution; anything else is reported as having no heights.
    if (!in || in->WaveType != kWaveTypeIrregular || !o || o->ArrayWaveDistribution.empty())
      return false;
    Hm = o->Statistics.Hm;
    Hs = o->Statistics.Hs;
    return true;
  }

  // Index 0 stands for heights scaled by Hm and 1 for Hs, following the order in which the
  // constructor adds the items.
  std::int32_t DistributionXAxis() const override {
    return c_->ComboBoxXAxisTimeDomain->currentIndex();
  }

  // Any kind other than Battjes and Groenendijk ends up in the Glukhovskiy series, so a third kind
  // of distribution would need its own case here.
  TChartSeries* DistributionSeries(std::int32_t Kind) override {
    return Kind == kDistributionBattjesGroenendijk ? c_->SeriesTimeDomainBattjesAndGroenendijk
                                                   : c_->SeriesTimeDomainGlukhovskiy;
  }

  // Re-applies the graph type without refilling the entry. A refill would clear every series,
  // including the curve just added; re-applying keeps the points and activates each added curve
  // that has some.
  void DistributionSeriesChanged() override { c_->ComboBoxTimeDomainGraphTypeChange(); }

 private:
  TFormTimeSeriesTimeChart* c_;
};

}  // namespace

// The order of construction matters: the series must exist before the marks and the popup menu,
// which take their pointers, and the widgets before the layouts that place them. Signals are
// connected last, so setting initial values does not run the handlers. Qt parents own the widgets,
// which is why nothing here is deleted by hand.
TFormTimeSeriesTimeChart::TFormTimeSeriesTimeChart(TFormTimeSeriesMain* Owner, QWidget* Parent)
    : QWidget(Parent), owner_(Owner) {
  setObjectName("TabSheetTimeDomainGraph");
  ComboBoxTimedomainSelectDataFile = new QComboBox(this);
  ComboBoxTimedomainSelectDataFile->setObjectName("ComboBoxTimedomainSelectDataFile");
  ComboBoxTimedomainSelectDataFile->setToolTip("Select data file to plot");
  ComboBoxTimedomainSelectDataFile->setMinimumContentsLength(20);
  LabelGraphTypeTimeDomain = new QLabel("Graph Type", this);
  ComboBoxTimeDomainGraphType = new QComboBox(this);
  ComboBoxTimeDomainGraphType->setObjectName("ComboBoxTimeDomainGraphType");
  ComboBoxTimeDomainGraphType->setToolTip("Choose the graph type");
  LabelXAxisTimeDomain = new QLabel("x-axis", this);
  ComboBoxXAxisTimeDomain = new QComboBox(this);
  ComboBoxXAxisTimeDomain->setObjectName("ComboBoxXAxisTimeDomain");
  ComboBoxXAxisTimeDomain->addItems({"(H/Hm)\xC2\xB2", "(H/Hs)\xC2\xB2"});

  GroupBoxTimeDomainGridSize = new QGroupBox("Grid Size", this);
  CheckBoxTimeDomainAutomaticGridSize = new QCheckBox("Automatic", GroupBoxTimeDomainGridSize);
  CheckBoxTimeDomainAutomaticGridSize->setChecked(true);
  EditTimeDomainPeriodInc = new QLineEdit(GroupBoxTimeDomainGridSize);
  EditTimeDomainHeightInc = new QLineEdit(GroupBoxTimeDomainGridSize);
  // Both increment edits start disabled to match the ticked Automatic box. The click handler keeps
  // them in step later, but it does not run for the initial setChecked.
  EditTimeDomainPeriodInc->setEnabled(false);
  EditTimeDomainHeightInc->setEnabled(false);
  Buttonredraw = new QPushButton("Update Diagram", GroupBoxTimeDomainGridSize);
  auto* grid = new QVBoxLayout(GroupBoxTimeDomainGridSize);
  grid->addWidget(CheckBoxTimeDomainAutomaticGridSize);
  grid->addWidget(new QLabel("Period increment [s]", GroupBoxTimeDomainGridSize));
  grid->addWidget(EditTimeDomainPeriodInc);
  grid->addWidget(new QLabel("Height increment [m]", GroupBoxTimeDomainGridSize));
  grid->addWidget(EditTimeDomainHeightInc);
  grid->addWidget(Buttonredraw);

  GroupBoxWaterLevelForcesAndMoments = new QGroupBox("Water Level", this);
  CheckBoxWL = new QCheckBox("Show Water Level", GroupBoxWaterLevelForcesAndMoments);
  EditWLForceAndMoments = new QLineEdit("0", GroupBoxWaterLevelForcesAndMoments);
  auto* wl = new QVBoxLayout(GroupBoxWaterLevelForcesAndMoments);
  LabelWLForceAndMoments =
      new QLabel("WL above result coord (Model Scale):", GroupBoxWaterLevelForcesAndMoments);
  LabelWLUnitForceAndMoments = new QLabel("m", GroupBoxWaterLevelForcesAndMoments);
  wl->addWidget(CheckBoxWL);
  wl->addWidget(LabelWLForceAndMoments);
  auto* wlRow = new QHBoxLayout;
  wlRow->addWidget(EditWLForceAndMoments);
  wlRow->addWidget(LabelWLUnitForceAndMoments);
  wl->addLayout(wlRow);
  // Brings the edit and its labels in line with the unticked box. It touches all three widgets, so
  // it can run only once the last of them has been created.
  EnableWaterLevelEdit();

  CheckBoxGraphTimeDomainMarks = new QCheckBox("Show Marks", this);
  CheckBoxGraphTimeDomainMarks->setObjectName("CheckBoxGraphTimeDomainMarks");

  ChartTimeDomain = new TMarelogChart(this);
  ChartTimeDomain->setObjectName("ChartTimeDomain");
  ChartTimeDomain->SetChartTitle("");
  // The legend in a row of its own below the plot, where it covers no data.
  {
    QCPLegend* legend = ChartTimeDomain->legend;
    // Taking the legend out of the inset layout releases it without deleting it, so the plot's
    // grid layout can take it over.
    ChartTimeDomain->axisRect()->insetLayout()->take(legend);
    QCPLayoutGrid* layout = ChartTimeDomain->plotLayout();
    layout->addElement(layout->rowCount(), 0, legend);
    // The tiny stretch factor gives the legend row little more than its minimum height and leaves
    // the remaining space to the plot.
    layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
    // Entries run along a row and wrap after four, so five active series give a row of four and a
    // second row of one.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(4);
    legend->setBorderPen(Qt::NoPen);
    legend->setVisible(true);
  }
  ChartTimeDomain->setInteraction(QCP::iRangeZoom, true);
  ChartTimeDomain->setSelectionRectMode(QCP::srmZoom);
  ChartTimeDomain->setMinimumSize(200, 120);
  ChartTimeDomain->setContextMenuPolicy(Qt::CustomContextMenu);

  const QColor grey(128, 128, 128), fuchsia(255, 0, 255);
  using K = TSeriesKind;
  // Twenty series are created here, and applying a graph type walks indices 0 to 19 to switch them
  // off and set their legend entries. A series added to this list must be matched by a higher
  // bound in those two loops, or it would keep its state from one graph to the next.
  SeriesTimeDomainRayleigh = AddSeries(K::Line, "Rayleigh", Qt::blue, 2);
  SeriesTimeDomainBattjesAndGroenendijk =
      AddSeries(K::Line, "Battjes & Groenendijk (2000)", Qt::red, 2);
  SeriesTimeDomainGlukhovskiy = AddSeries(K::Line, "Glukhovsky (1966)", fuchsia, 2);
  SeriesTimeSeries = AddSeries(K::Line, "Time Series", Qt::black, 2);
  SeriesTimeDomainGF = AddSeries(K::Line, "Groupiness Factor", Qt::red, 2, true);
  SeriesLineRundown = AddSeries(K::Points, "- Run-down", Qt::green, 1);
  SeriesLineRunup = AddSeries(K::Points, "Run-up", Qt::red, 1);
  SeriesMinForce = AddSeries(K::Points, "- Min Force", Qt::green, 1);
  SeriesMaxForce = AddSeries(K::Points, "Max Force", Qt::red, 1);
  SeriesTimeDomainIncidentProb = AddSeries(K::Points, "Measured", Qt::green, 1);
  SeriesForceTimeSeries = AddSeries(K::Line, "Force", Qt::black, 1);
  SeriesMomentTimeSeries = AddSeries(K::Line, "Moment", Qt::red, 1, true);
  SeriesForceMoment = AddSeries(K::Points, "ForceAndMoment", grey, 1);
  SeriesForceArm = AddSeries(K::Points, "ForceAndArm", grey, 1);
  SeriesMinMoment = AddSeries(K::Points, "- Min Moment", Qt::green, 1);
  SeriesMaxMoment = AddSeries(K::Points, "Max Moment", Qt::red, 1);
  SeriesWL = AddSeries(K::Line, "", Qt::blue, 2, false, Qt::DashLine);
  Series1 = AddSeries(K::Line, "Fitted Distribution (Min)", Qt::green, 1);
  Series2 = AddSeries(K::Line, "Fitted Distribution (Max)", Qt::red, 1);
  SeriesTimeDomainTimeSeriesWaveModel = AddSeries(K::Line, "", Qt::red, 2, false, Qt::DashDotLine);
  // No series is shown until a graph type has been applied, so an empty window has neither curves
  // nor legend entries.
  for (int k = 0; k < ChartTimeDomain->SeriesCount(); ++k) {
    ChartTimeDomain->Series(k)->SetActive(false);
    ChartTimeDomain->Series(k)->SetShowInLegend(false);
  }
  // Only these seven measured series carry marks. The text is fetched through the callback from
  // the results, so the series themselves hold just coordinates.
  ChartTimeDomain->SetMarks({SeriesTimeDomainIncidentProb, SeriesMaxForce, SeriesMinForce,
                             SeriesMaxMoment, SeriesMinMoment, SeriesLineRunup, SeriesLineRundown},
                            [this](const TChartSeries& Series, std::size_t Point) {
                              return MarkText(&Series, static_cast<std::int64_t>(Point));
                            });
  // Zooming and rescaling move the left axis, and the fixed exceedance labels depend on its range,
  // so they are worked out again at each change.
  connect(ChartTimeDomain->LeftAxis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { ChartTimeDomainGetNextAxisLabel(ChartTimeDomain->LeftAxis()); });

  PeakPapers = new TFormTimeSeriesPeakPapers(this, this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Select File", this));
  top->addWidget(ComboBoxTimedomainSelectDataFile, 1);
  top->addWidget(LabelGraphTypeTimeDomain);
  top->addWidget(ComboBoxTimeDomainGraphType, 1);
  top->addWidget(LabelXAxisTimeDomain);
  top->addWidget(ComboBoxXAxisTimeDomain);
  auto* side = new QVBoxLayout;
  side->addWidget(GroupBoxTimeDomainGridSize);
  side->addWidget(GroupBoxWaterLevelForcesAndMoments);
  side->addWidget(PeakPapers);
  side->addWidget(CheckBoxGraphTimeDomainMarks);
  side->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(ChartTimeDomain, 1);
  body->addLayout(side);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(body, 1);

  // These controls belong to particular graphs and stay hidden until applying a graph type shows
  // the ones it needs.
  GroupBoxTimeDomainGridSize->hide();
  GroupBoxWaterLevelForcesAndMoments->hide();
  LabelXAxisTimeDomain->hide();
  ComboBoxXAxisTimeDomain->hide();

  // The export actions copy the series pointers when they are built, so the menu has to come after
  // the series.
  BuildPopup();

  // The activated signal comes from a choice by the user and not from setCurrentIndex. Code that
  // changes the selection, such as SyncSelector, therefore has to call the change handler itself.
  // The chosen index is written to the model first, so that the model's selector and this box
  // agree.
  connect(ComboBoxTimedomainSelectDataFile, qOverload<int>(&QComboBox::activated), this,
          [this](int i) {
            owner_->Model.Tables.TimedomainSelectDataFile.ItemIndex = i;
            ComboBoxTimeDomainSelectDataFileChange();
          });
  connect(ComboBoxTimeDomainGraphType, qOverload<int>(&QComboBox::activated), this, [this] {
    // A graph-type change refills the entry's series, so each graph gets its own points.
    ComboBoxTimeDomainSelectDataFileChange();
  });
  // Changing the height scale first recomputes the measured and Rayleigh points, and then the
  // graph type is applied so that axis ranges and active series follow the new points.
  connect(ComboBoxXAxisTimeDomain, qOverload<int>(&QComboBox::activated), this, [this] {
    ComboBoxXAxisTimeDomainChange();
    ComboBoxTimeDomainGraphTypeChange();
  });
  // The clicked signal is not sent by setChecked, so code that changes this box must call the
  // handler as well.
  connect(CheckBoxGraphTimeDomainMarks, &QCheckBox::clicked, this,
          &TFormTimeSeriesTimeChart::CheckBoxGraphTimeDomainMarksClick);
  connect(CheckBoxTimeDomainAutomaticGridSize, &QCheckBox::clicked, this,
          &TFormTimeSeriesTimeChart::CheckBoxTimeDomainAutomaticGridSizeClick);
  connect(EditTimeDomainPeriodInc, &QLineEdit::editingFinished, this,
          &TFormTimeSeriesTimeChart::EditTimeDomainPeriodIncExit);
  connect(EditTimeDomainHeightInc, &QLineEdit::editingFinished, this,
          &TFormTimeSeriesTimeChart::EditTimeDomainHeightIncExit);
  connect(Buttonredraw, &QPushButton::clicked, this, &TFormTimeSeriesTimeChart::ButtonredrawClick);
  connect(CheckBoxWL, &QCheckBox::clicked, this, &TFormTimeSeriesTimeChart::CheckBoxWLClick);
  // Connected to textChanged, so the water level follows each keystroke and the handler must cope
  // with half-typed numbers.
  connect(EditWLForceAndMoments, &QLineEdit::textChanged, this,
          &TFormTimeSeriesTimeChart::EditWLForceAndMomentsExit);
  connect(ChartTimeDomain, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuChartTimeDomainPopup();
    PopupMenuChartTimeDomain->popup(ChartTimeDomain->mapToGlobal(p));
  });

  // The file chooser is held as a callable, so it can be replaced without touching the export
  // handlers. An empty result means no file was chosen, and the callers then stop.
  ChooseSaveFile = [this](const std::string& caption, const std::string& dir,
                          const std::string& filter) {
    return ChooseSaveFileForFilter(this, caption, dir, filter);
  };
}

// The destructor body runs while the child edits still exist; Qt deletes them later, in the base
// class destructor.
TFormTimeSeriesTimeChart::~TFormTimeSeriesTimeChart() { DetachEditExits(this); }

// Creates a series and styles its graph. The chart keeps the series, and the returned pointer is
// how the other methods tell one from another, in the mark texts and the legend for example.
TChartSeries* TFormTimeSeriesTimeChart::AddSeries(TSeriesKind Kind, const char* Title,
                                                  const QColor& Color, int Width, bool Right,
                                                  Qt::PenStyle Style) {
  TChartSeries* s = ChartTimeDomain->AddSeries(Kind, Title);
  s->SetColor(Color);
  // Pen, cross symbols, sampling and the choice of axis belong to the underlying graph, so a
  // series without one gets just its colour.
  if (QCPGraph* g = s->Graph()) {
    QPen pen(Color);
    pen.setWidth(Width);
    pen.setStyle(Style);
    g->setPen(pen);
    if (Kind == TSeriesKind::Points)
      g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, Color, 4));
    // Line series draw the lowest and highest point of each pixel column.
    g->setAdaptiveSampling(true);
    // The groupiness factor and the moment use the right axis, because they are drawn together
    // with an elevation or a force of a different scale.
    if (Right) g->setValueAxis(ChartTimeDomain->RightAxis());
  }
  return s;
}

void TFormTimeSeriesTimeChart::BuildPopup() {
  PopupMenuChartTimeDomain = new QMenu(this);
  PopupMenuChartTimeDomain->setObjectName("PopupMenuChartTimeDomain");
  // The handler may be a member function or a lambda, since connect accepts both with this object
  // as context. That context also drops the connection when the chart goes away.
  auto item = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* m = PopupMenuChartTimeDomain;
  PopUpTimeChartAddDistributionFunction =
      item(m, "PopUpTimeChartAddDistributionFunction", "Add Distribution Function",
           &TFormTimeSeriesTimeChart::PopUpTimeChartAddDistributionFunctionClick);
  m->addSeparator();
  PopUpTimeChartCopytoClipboard =
      item(m, "PopUpTimeChartCopytoClipboard", "Copy to Clipboard",
           &TFormTimeSeriesTimeChart::PopUpTimeChartCopytoClipboardClick);
  PopUpTimeChartSaveAs = item(m, "PopUpTimeChartSaveAs", "Save As...",
                              &TFormTimeSeriesTimeChart::PopUpTimeChartSaveAsClick);
  PopUpTimeChartPrint =
      item(m, "PopUpTimeChartPrint", "Print", &TFormTimeSeriesTimeChart::PopUpTimeChartPrintClick);
  m->addSeparator();
  // The export-all dialog connects itself to this item.
  PopUpTimeChartExportDataForAllFiles = m->addAction("Export Data for All Files");
  PopUpTimeChartExportDataForAllFiles->setObjectName("PopUpTimeChartExportDataForAllFiles");
  ExportDataForSelectedFile = m->addMenu("Export Data for Selected File");
  QMenu* e = ExportDataForSelectedFile;
  // The outer lambda may capture by reference because it is used only within this method. The
  // inner one outlives it in the connection and so copies the series pointer.
  auto series = [&](const char* name, const char* caption, TChartSeries* s) {
    return item(e, name, caption, [this, s] { ExportSeriesClick(s); });
  };
  auto matrix = [&](const char* name, const char* caption, TResultMatrixKind k) {
    return item(e, name, caption, [this, k] { ExportMatrixClick(k); });
  };
  using M = TResultMatrixKind;
  PopUpTimeChartExportTimeSeries =
      series("PopUpTimeChartExportTimeSeries", "Time Series", SeriesTimeSeries);
  MeasuredExceedenceProbability1 =
      series("MeasuredExceedenceProbability1", "Measured Exceedence Probability",
             SeriesTimeDomainIncidentProb);
  RayleighExceedenceProbability1 =
      series("RayleighExceedenceProbability1", "Rayleigh Exceedence Probability",
             SeriesTimeDomainRayleigh);
  GlukhovskiyExceedenceProbabillity1 =
      series("GlukhovskiyExceedenceProbabillity1", "Glukhovskiy Exceedence Probabillity",
             SeriesTimeDomainGlukhovskiy);
  // The doubled ampersand shows as a single one in the menu; Qt would read a lone one as a
  // shortcut marker.
  BattjesGroenendijkExceedenceProbabillity1 = series(
      "BattjesGroenendijkExceedenceProbabillity1", "Battjes && Groenendijk Exceedence Probabillity",
      SeriesTimeDomainBattjesAndGroenendijk);
  ExportIndividualWaves = matrix("ExportIndividualWaves", "Individual Waves", M::IndividualWaves);
  GroupinessFactor1 = series("GroupinessFactor1", "Groupiness Factor", SeriesTimeDomainGF);
  ForceTimeSeries1 = series("ForceTimeSeries1", "Force Time Series", SeriesForceTimeSeries);
  MomentTimeSeries1 = series("MomentTimeSeries1", "Moment Time Series", SeriesMomentTimeSeries);
  MinForceExceedenceProbability1 =
      series("MinForceExceedenceProbability1", "Minimum Peak Force Exceedence Probability",
             SeriesMinForce);
  MaxForceExceedenceProbability1 =
      series("MaxForceExceedenceProbability1", "Maximum Peak Force Exceedence Probability",
             SeriesMaxForce);
  IndividualMinimumForcePeaks1 =
      matrix("IndividualMinimumForcePeaks1", "Individual Minimum Force Peaks", M::MinForcePeaks);
  IndividualMaximumForcePeaks1 =
      matrix("IndividualMaximumForcePeaks1", "Individual Maximum Force Peaks", M::MaxForcePeaks);
  MinimumPeakMomentExceedenceProbability1 =
      series("MinimumPeakMomentExceedenceProbability1",
             "Minimum Peak Moment Exceedence Probability", SeriesMinMoment);
  MaximumPeakMomentExceedenceProbability1 =
      series("MaximumPeakMomentExceedenceProbability1",
             "Maximum Peak Moment Exceedence Probability", SeriesMaxMoment);
  IndividualMinimumMomentPeaks1 =
      matrix("IndividualMinimumMomentPeaks1", "Individual Minimum Moment Peaks", M::MinMomentPeaks);
  IndividualMaximumMomentPeaks1 =
      matrix("IndividualMaximumMomentPeaks1", "Individual Maximum Moment Peaks", M::MaxMomentPeaks);
  MomentvsForce1 = series("MomentvsForce1", "Moment vs. Force", SeriesForceMoment);
  ArmvsForce1 = series("ArmvsForce1", "Arm vs. Force", SeriesForceArm);
  RunUpExceedenceProbability1 =
      series("RunUpExceedenceProbability1", "Run-Up Exceedence Probability", SeriesLineRunup);
  RunDownExceedenceProbability1 =
      series("RunDownExceedenceProbability1", "Run-Down Exceedence Probability", SeriesLineRundown);
  IndividualRunUpEvents1 =
      matrix("IndividualRunUpEvents1", "Individual Run-Up Events", M::RunUpEvents);
  IndividualRunDownEvents1 =
      matrix("IndividualRunDownEvents1", "Individual Run-Down Events", M::RunDownEvents);
  m->addSeparator();
  PopUpTimeChartProperties = item(m, "PopUpTimeChartProperties", "Properties",
                                  &TFormTimeSeriesTimeChart::PopUpTimeChartPropertiesClick);
}

// ---------------------------------------------------------------------------------------------
// The window's state

std::int32_t TFormTimeSeriesTimeChart::DataType() const { return owner_->Model.Choices.DataType; }

// This is the wave type now chosen in the window and it steers the graph and the menu. Filling the
// chart goes by the wave type stored with the result instead.
std::int32_t TFormTimeSeriesTimeChart::WaveTypeChoice() const {
  return owner_->ComboBoxWaveType->currentIndex();
}

bool TFormTimeSeriesTimeChart::StartEnabled() const { return owner_->ButtonStartCalc->isEnabled(); }

// Gives -1 for both numbers when nothing is selected. Callers must test for that or look up
// through At, because these values would otherwise index the result arrays.
void TFormTimeSeriesTimeChart::SelectedFileAndChannel(std::int32_t& FileNo,
                                                      std::int32_t& Ch) const {
  const int i = ComboBoxTimedomainSelectDataFile->currentIndex();
  if (i < 0) {
    FileNo = Ch = -1;
    return;
  }
  GetFileNoAndChFromCalcNo(owner_->Model, i, FileNo, Ch);
}

// Brings both combo boxes in line with the model: first the graph types for the current data type,
// then the file entries, and last a change of entry that the model asks for. The order matters
// because refilling the chart reads the graph type.
void TFormTimeSeriesTimeChart::SyncSelector() {
  TFileSelector& sel = owner_->Model.Tables.TimedomainSelectDataFile;
  std::int32_t graphIndex = 0;
  const std::vector<std::string> types = TimeDomainGraphTypeItems(
      DataType(), ComboBoxTimeDomainGraphType->itemText(0).toStdString(), graphIndex);
  // An empty list means the present items stay. Otherwise the items are replaced with signals
  // blocked, and the index is set explicitly because the refill has reset it.
  if (!types.empty()) {
    const QSignalBlocker block(ComboBoxTimeDomainGraphType);
    SetItems(ComboBoxTimeDomainGraphType, types);
    ComboBoxTimeDomainGraphType->setCurrentIndex(graphIndex);
  }
  // The entries are compared first, so an unchanged list is not rebuilt.
  bool same = ComboBoxTimedomainSelectDataFile->count() == static_cast<int>(sel.Items.size());
  for (int i = 0; same && i < ComboBoxTimedomainSelectDataFile->count(); ++i)
    same = ComboBoxTimedomainSelectDataFile->itemText(i).toStdString() == sel.Items[i];
  if (!same) {
    const QSignalBlocker block(ComboBoxTimedomainSelectDataFile);
    const int keep = ComboBoxTimedomainSelectDataFile->currentIndex();
    SetItems(ComboBoxTimedomainSelectDataFile, sel.Items);
    // The row number is kept if it still exists: with 4 entries left, row 2 stays selected and row
    // 5 becomes -1, no selection.
    ComboBoxTimedomainSelectDataFile->setCurrentIndex(
        keep < static_cast<int>(sel.Items.size()) ? keep : -1);
  }
  // The index is set silently and the handler is then called once, even if the index is the same
  // as before. That way results from a new run replace old points under an unchanged selection.
  if (sel.ChangeRequested) {
    {
      const QSignalBlocker block(ComboBoxTimedomainSelectDataFile);
      ComboBoxTimedomainSelectDataFile->setCurrentIndex(sel.ItemIndex);
    }
    ComboBoxTimeDomainSelectDataFileChange();
  }
}

// ---------------------------------------------------------------------------------------------
// Filling the chart

void TFormTimeSeriesTimeChart::ComboBoxTimeDomainSelectDataFileChange() {
  // Everything is emptied before the checks, so each early return below leaves a blank chart and
  // not the data of the previous entry. This also drops distribution curves the user added, and
  // since a graph-type choice comes through here too, they go then as well.
  for (int k = 0; k < ChartTimeDomain->SeriesCount(); ++k) ChartTimeDomain->Series(k)->Clear();
  RemoveChartShapes(ChartTimeDomain);
  // With -1 the water-level line finds no file and stays empty until a force and moment file has
  // been filled in.
  waterLevelFile_ = -1;
  const int calcNo = ComboBoxTimedomainSelectDataFile->currentIndex();
  if (calcNo < 0) {
    ChartTimeDomain->Refresh();
    return;
  }
  std::int32_t f = 0, c = 0;
  GetFileNoAndChFromCalcNo(owner_->Model, calcNo, f, c);
  const TTimeSeriesRunModel& M = owner_->Model;
  // The branches below index the result arrays directly and rely on this check. The message
  // appears only while the Start button is enabled; otherwise the chart is just left empty.
  if (!HasTimeDomainResult(M, f, c)) {
    ChartTimeDomain->Refresh();
    if (StartEnabled()) UiPrompt().Tell(kTimeDomainNotPerformed, TPromptKind::Information);
    return;
  }
  TWaitCursor wait;
  const std::int32_t D = DataType();
  if (D == kDataTypeElevation || D == kDataTypeElevationFromPressure) {
    const auto& in = M.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[f];
    if (in.WaveType == kWaveTypeIrregular) {
      // The exceedance points are computed only for graph type 0. Choosing that type later runs
      // this method again, so they are filled when they are needed.
      if (ComboBoxTimeDomainGraphType->currentIndex() == 0) ComboBoxXAxisTimeDomainChange();
      TTsTimeElevationSeries s = ElevationTimeSeries(M, f, c);
      SeriesTimeSeries->SetData(std::move(s.TimeSeries.x), std::move(s.TimeSeries.y));
      SeriesTimeDomainGF->SetData(std::move(s.GF.x), std::move(s.GF.y));
      // On false the user has already been told and the chart refreshed, so nothing more is
      // applied. The counts are drawn for every graph type of an irregular sea and then switched
      // off unless type 1 is shown.
      if (!DrawJointDistribution(f, c)) return;
      if (ComboBoxTimeDomainGraphType->currentIndex() != 1)
        SetChartShapesActive(ChartTimeDomain, false);
    } else if (in.WaveType == kWaveTypeRegular) {
      TTsTimeElevationSeries s = ElevationTimeSeries(M, f, c);
      if (s.Ok) {
        const auto& o = M.Results.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray[f][c];
        SeriesTimeSeries->SetData(std::move(s.TimeSeries.x), std::move(s.TimeSeries.y));
        TWaveModelCurve curve;
        // The theoretical wave is computed from the measured period, height and depth of this
        // channel, so it can be laid over the measured series. Its title goes to the series and
        // thereby to the legend.
        PlotWaveModelTimeSeries(in.RegularUOrQ_Zero, o.WavePeriod, o.H, o.WaterDepth, o.EtaArray,
                                "", curve);
        SeriesTimeDomainTimeSeriesWaveModel->SetData(curve.Time, curve.Eta);
        SeriesTimeDomainTimeSeriesWaveModel->SetTitle(curve.Title);
      }
    } else {
      TTsTimeElevationSeries s = ElevationTimeSeries(M, f, c);
      // Marks are switched off by hand here: setChecked alone does not send clicked, so the
      // handler is called to hide the marks on the chart as well.
      if (s.HideMarks) {
        CheckBoxGraphTimeDomainMarks->setChecked(false);
        CheckBoxGraphTimeDomainMarksClick();
        CheckBoxGraphTimeDomainMarks->hide();
      }
      if (s.HideMarks && !s.Ok) {
        if (StartEnabled()) UiPrompt().Tell(kTimeDomainNotPerformed, TPromptKind::Information);
        ChartTimeDomain->Refresh();
        return;
      }
      SeriesTimeSeries->SetData(std::move(s.TimeSeries.x), std::move(s.TimeSeries.y));
    }
  } else if (D == kDataTypeForcesAndMoments) {
    // One pass over the samples into the four series, with no event processing in between, so
    // nothing can clear or refill them under the loop.
    TTsForceMomentSeries s = ForceMomentTimeSeries(M, f);
    SeriesForceTimeSeries->SetData(std::move(s.Force.x), std::move(s.Force.y));
    SeriesMomentTimeSeries->SetData(std::move(s.Moment.x), std::move(s.Moment.y));
    SeriesForceMoment->SetData(std::move(s.ForceMoment.x), std::move(s.ForceMoment.y));
    SeriesForceArm->SetData(std::move(s.ForceArm.x), std::move(s.ForceArm.y));
    // The file number and the arm points must both be in place before the water level is drawn, as
    // DrawWaterLevel reads the first to find the length scale and the second to lay out its line.
    waterLevelFile_ = f;
    DrawWaterLevel();
  }
  // Forces and run-up are drawn by the plotting papers when the graph is applied.
  ComboBoxTimeDomainGraphTypeChange();
}

// Redraws the wave counts per box of period and height and notes where the axes should end. It
// returns false only when the increments or the drawing failed, after telling the user. A channel
// without irregular results returns true with the shapes removed, so the caller carries on.
bool TFormTimeSeriesTimeChart::DrawJointDistribution(std::int32_t FileNo, std::int32_t Ch) {
  const auto* file =
      At(owner_->Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo);
  const auto* o = file ? At(*file, Ch) : nullptr;
  RemoveChartShapes(ChartTimeDomain);
  if (!o) return true;
  const bool automatic = CheckBoxTimeDomainAutomaticGridSize->isChecked();
  double bx = 0.0, by = 0.0;
  try {
    if (!automatic) {
      bx = TypedStrToFloat(EditTimeDomainPeriodInc->text().toStdString());
      by = TypedStrToFloat(EditTimeDomainHeightInc->text().toStdString());
      // The negated comparison also refuses NaN, which fails every comparison, and the finite
      // check refuses infinity. Zero is refused because the increments are used as divisors below.
      if (!(bx > 0.0) || !(by > 0.0) || !std::isfinite(bx) || !std::isfinite(by))
        throw EMarelogError("The increments must be greater than 0");
    }
    // In automatic mode both increments go in as 0, and what they hold afterwards is used for the
    // axis ends and shown in the edits.
    DrawJointDistributionCounts(o->ArrayWaveDistribution, ChartTimeDomain, automatic, bx, by);
  } catch (const EMarelogError& e) {
    // Removes whatever boxes were drawn before the error, so no partial diagram stays on the
    // chart.
    RemoveChartShapes(ChartTimeDomain);
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    ChartTimeDomain->Refresh();
    return false;
  }
  // Stored only after a successful drawing, so a rejected increment does not overwrite the earlier
  // values.
  binX_ = bx;
  binY_ = by;
  double tMax = 0.0, hMax = 0.0;
  for (const auto& row : o->ArrayWaveDistribution) {
    // A row needs a period in its first column and a height in its second; shorter rows are
    // skipped so as not to read past their end.
    if (row.size() < 2) continue;
    tMax = std::max(tMax, row[0]);
    hMax = std::max(hMax, row[1]);
  }
  // The axes end where the count boxes end (the automatic range of the boxes).
  jointMaxX_ = bx > 0.0 ? (std::ceil(tMax / bx) + 1.0) * bx : 0.0;
  // Rounds up to a whole box and adds one more. A highest wave of 0.13 with boxes of 0.05 gives
  // 2.6, rounded up to 3, plus 1 is 4 boxes, so the axis ends at 0.20. An increment of 0 gives 0,
  // which later means the axis range is left alone.
  jointMaxY_ = by > 0.0 ? (std::ceil(hMax / by) + 1.0) * by : 0.0;
  // The chosen increments are shown in the disabled edits and serve as a starting point when the
  // user switches to manual. Setting the text does not send editingFinished, so no validation
  // runs.
  if (automatic) {
    EditTimeDomainPeriodInc->setText(QString::fromStdString(FloatToStrGeneral(bx)));
    EditTimeDomainHeightInc->setText(QString::fromStdString(FloatToStrGeneral(by)));
  }
  return true;
}

void TFormTimeSeriesTimeChart::DrawWaterLevel() {
  // Cleared first, so that without a force and moment file no line of an earlier file remains.
  SeriesWL->Clear();
  const auto* in =
      At(owner_->Model.Results.TimeSeriesAnalysisResultsInputForceMomentArray, waterLevelFile_);
  if (!in) return;
  // Text that is not a number counts as 0, because this runs while the user is still typing and an
  // error message would get in the way.
  const double w = TryTypedStrToFloat(EditWLForceAndMoments->text().toStdString()).value_or(0.0);
  // The line is laid out from the points of the arm series, so it has to be computed again
  // whenever those change. The typed level is in model scale, and the length scale is passed along
  // with it.
  const TXYSeries line = WaterLevelLine(
      TXYSeries{SeriesForceArm->XValues(), SeriesForceArm->YValues()}, w, in->LengthScale);
  SeriesWL->SetData(line.x, line.y);
}

void TFormTimeSeriesTimeChart::ComboBoxXAxisTimeDomainChange() {
  // Both series are emptied before the lookup, so a selection without irregular results cannot
  // keep points computed for another entry or another height scale.
  SeriesTimeDomainIncidentProb->Clear();
  SeriesTimeDomainRayleigh->Clear();
  const std::int32_t axis = ComboBoxXAxisTimeDomain->currentIndex();
  std::int32_t f = -1, c = -1;
  SelectedFileAndChannel(f, c);
  // Only an element of the irregular output draws; any other selection leaves both empty.
  const auto d = f < 0 ? std::nullopt : IrregularExceedanceSeries(owner_->Model, f, c, axis);
  if (!d) return;
  SeriesTimeDomainIncidentProb->SetData(d->Measured.x, d->Measured.y);
  SeriesTimeDomainRayleigh->SetData(d->Rayleigh.x, d->Rayleigh.y);
  ChartTimeDomain->LeftAxis()->setRange(d->LeftMin, 90.0);
  ChartTimeDomain->BottomAxis()->setRange(0.0, d->BottomMax);
  // Added distribution curves were computed for the height scale chosen at the time. They no
  // longer fit once the axis switches between Hm and Hs, so they are dropped and the user adds
  // them again.
  for (TChartSeries* s : {SeriesTimeDomainGlukhovskiy, SeriesTimeDomainBattjesAndGroenendijk}) {
    s->Clear();
    s->SetActive(false);
    s->SetShowInLegend(false);
  }
  TMarelogChart::SetAxisTitle(ChartTimeDomain->BottomAxis(),
                              axis == 1 ? "(H/Hs)\xC2\xB2" : "(H/Hm)\xC2\xB2");
}

// Applies the chosen graph to points already present, without reading new ones into the series. It
// first resets what a previous graph may have left, then selects the active series, sets titles
// and visible controls, and sets the ranges at the end, since scaling depends on which series are
// active.
void TFormTimeSeriesTimeChart::ComboBoxTimeDomainGraphTypeChange() {
  TMarelogChart* ch = ChartTimeDomain;
  QCPAxis *left = ch->LeftAxis(), *bottom = ch->BottomAxis(), *right = ch->RightAxis();
  PeakPapers->GroupBoxFittedDistParameters->hide();
  TMarelogChart::SetAxisLogarithmic(bottom, false);
  const std::int32_t D = DataType(), W = WaveTypeChoice();
  const std::int32_t G = ComboBoxTimeDomainGraphType->currentIndex();
  const bool elevation = D == kDataTypeElevation || D == kDataTypeElevationFromPressure;
  const TTimeGraphPresentation p =
      TimeGraphPresentation(D, W, G, ComboBoxXAxisTimeDomain->currentIndex());
  LabelGraphTypeTimeDomain->setVisible(p.GraphTypeVisible);
  ComboBoxTimeDomainGraphType->setVisible(p.GraphTypeVisible);
  left->setSubTicks(G != 0);

  // The bound equals the number of series the constructor creates.
  for (int k = 0; k < 20; ++k) ch->Series(k)->SetActive(false);
  std::vector<TChartSeries*> active;
  const bool elevIrregular = elevation && W == kWaveTypeIrregular;
  // At most one branch applies. Graph type 1 of an irregular sea matches none of them, so no
  // series is active: that graph consists only of the joint-distribution shapes, which are
  // switched on further down.
  if (elevIrregular && G == 0) {
    active = {SeriesTimeDomainIncidentProb, SeriesTimeDomainRayleigh};
    // The added curves join only when they hold points, so the legend does not name a distribution
    // nobody asked for.
    if (SeriesTimeDomainGlukhovskiy->Count() > 0) active.push_back(SeriesTimeDomainGlukhovskiy);
    if (SeriesTimeDomainBattjesAndGroenendijk->Count() > 0)
      active.push_back(SeriesTimeDomainBattjesAndGroenendijk);
  } else if (elevIrregular && G == 2) {
    active = {SeriesTimeSeries, SeriesTimeDomainGF};
  } else if (elevation && W == kWaveTypeRegular) {
    active = {SeriesTimeSeries, SeriesTimeDomainTimeSeriesWaveModel};
  } else if (elevation && W == kWaveTypeBichromatic) {
    active = {SeriesTimeSeries};
  } else if (D == kDataTypeForces || (D == kDataTypeForcesAndMoments && G == 1)) {
    active = {SeriesMinForce, SeriesMaxForce, Series1, Series2};
  } else if (D == kDataTypeForcesAndMoments && G == 2) {
    active = {SeriesMinMoment, SeriesMaxMoment, Series1, Series2};
  } else if (D == kDataTypeForcesAndMoments && G == 0) {
    active = {SeriesForceTimeSeries, SeriesMomentTimeSeries};
  } else if (D == kDataTypeForcesAndMoments && G == 3) {
    active = {SeriesForceMoment};
  } else if (D == kDataTypeForcesAndMoments && G == 4) {
    active = {SeriesForceArm};
    // The water level belongs to the arm graph alone and follows its check box; CheckBoxWLClick
    // applies the same rule.
    if (CheckBoxWL->isChecked()) active.push_back(SeriesWL);
  } else if (D == kDataTypeRunUpDown) {
    active = {SeriesLineRunup, SeriesLineRundown, Series1, Series2};
  }
  for (TChartSeries* s : active) s->SetActive(true);
  // The legend lists the active series, never the water level, moment-vs-force and arm series.
  for (int k = 0; k < 20; ++k) {
    TChartSeries* s = ch->Series(k);
    const bool never = s == SeriesWL || s == SeriesForceMoment || s == SeriesForceArm;
    s->SetShowInLegend(!never && s->Active());
  }

  ch->SetChartTitle(p.Title);
  TMarelogChart::SetAxisTitle(bottom, p.Bottom);
  TMarelogChart::SetAxisTitle(left, p.Left);
  TMarelogChart::SetAxisTitle(right, p.Right);
  right->setVisible(!p.Right.empty());
  TMarelogChart::SetAxisLogarithmic(left, p.LeftLogarithmic);

  // The marks box stays hidden for bichromatic waves whatever the presentation says, since none of
  // the series with marks is active there.
  CheckBoxGraphTimeDomainMarks->setVisible(p.MarksVisible &&
                                           !(elevation && W == kWaveTypeBichromatic));
  LabelXAxisTimeDomain->setVisible(p.XAxisChoiceVisible);
  ComboBoxXAxisTimeDomain->setVisible(p.XAxisChoiceVisible);
  // The shapes are the joint-distribution counts, so they are visible exactly when the
  // presentation asks for the grid size.
  SetChartShapesActive(ch, p.GridSizeVisible);
  GroupBoxTimeDomainGridSize->setVisible(elevation && G == 1 && p.GridSizeVisible);
  GroupBoxWaterLevelForcesAndMoments->setVisible(p.WaterLevelVisible);
  PeakPapers->GroupBoxPlotPaper->setVisible(p.PeakPaper);

  // Graphs on plotting paper are left entirely to the papers. The other graphs are first scaled to
  // their active series, and the cases below then replace single ranges, so the rescale has to
  // come first.
  if (p.PeakPaper) {
    PeakPapers->ComboBoxPlottingPaperChange(false);
  } else {
    ch->RescaleToSeries();
    if (elevIrregular && G == 0) {
      double smallest = 0.0;
      const auto& y = SeriesTimeDomainIncidentProb->YValues();
      if (!y.empty()) smallest = *std::min_element(y.begin(), y.end());
      // Leaves some room below the smallest measured probability: 0.3 gives a lower end of 0.2.
      // The fallback of 0.1 keeps the lower end positive when there are no points, as a
      // logarithmic axis cannot start at 0.
      left->setRange(smallest > 0.0 ? smallest / 1.5 : 0.1, 90.0);
      // Ten percent of room beyond the larger of the two maxima: 5 measured and 4 for Rayleigh end
      // the axis at 5.5. Two empty series give 0, and the axis then runs to 1.
      const double top = 1.1 * std::max(MaxOf(SeriesTimeDomainIncidentProb->XValues()),
                                        MaxOf(SeriesTimeDomainRayleigh->XValues()));
      bottom->setRange(0.0, top > 0.0 ? top : 1.0);
    } else if (elevIrregular && G == 1) {
      // No active series describes this graph, so its ranges come from the limits noted by the
      // last DrawJointDistribution. A limit of 0 keeps the range as it is.
      if (jointMaxX_ > 0.0) bottom->setRange(0.0, jointMaxX_);
      if (jointMaxY_ > 0.0) left->setRange(0.0, jointMaxY_);
    } else if (D == kDataTypeForcesAndMoments && G == 4) {
      std::int32_t f = -1, c = -1;
      SelectedFileAndChannel(f, c);
      // The arm limits are not kept with the series, so the force and moment data are computed
      // again to get them. Without a selection an empty result is used in place of a lookup with
      // -1.
      const TTsForceMomentSeries s =
          f < 0 ? TTsForceMomentSeries{} : ForceMomentTimeSeries(owner_->Model, f);
      if (s.AttackRange) left->setRange(s.AttackMin, s.AttackMax);
    }
  }
  // Called explicitly because the axis reports only real changes of range, while the labels also
  // depend on its title and on whether it is logarithmic.
  ChartTimeDomainGetNextAxisLabel(left);
  ch->Refresh();
}

// Puts fixed labels on an axis if the exceedance rules give any for its scale, range and title.
// Otherwise it returns to automatic ticks, so that labels of an earlier probability graph do not
// stay on a linear one.
void TFormTimeSeriesTimeChart::ChartTimeDomainGetNextAxisLabel(QCPAxis* Axis) {
  const QCPRange r = Axis->range();
  const auto labels = ExceedanceAxisLabels(TMarelogChart::AxisLogarithmic(Axis), r.lower, r.upper,
                                           Axis->label().toStdString());
  if (!labels) {
    // Only the fixed-label ticker is replaced; the chart's own ticker stays as it is.
    if (Axis->ticker().dynamicCast<QCPAxisTickerText>()) TMarelogChart::SetAxisAutomaticTicks(Axis);
    return;
  }
  std::vector<std::string> texts;
  for (double v : *labels) texts.push_back(FloatToStrGeneral(v));
  TMarelogChart::SetAxisTickLabels(Axis, *labels, texts);
}

// ---------------------------------------------------------------------------------------------
// Marks, grid size, water level

std::string TFormTimeSeriesTimeChart::MarkText(const TChartSeries* Series,
                                               std::int64_t ValueIndex) const {
  // The text is looked up in the results of the entry selected now, using the point's index in its
  // series. Missing results at any level give an empty text, so a mark asked for between two fills
  // does no harm.
  std::int32_t f = -1, c = -1;
  SelectedFileAndChannel(f, c);
  if (f < 0) return {};
  const TTimeSeriesResults& R = owner_->Model.Results;
  const std::int32_t D = DataType();
  if (Series == SeriesTimeDomainIncidentProb) {
    const auto* file = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
    const auto* o = file ? At(*file, c) : nullptr;
    return o ? WaveMarkText(o->ArrayWaveDistribution, ValueIndex) : std::string();
  }
  if (Series == SeriesMaxForce || Series == SeriesMinForce) {
    const bool mx = Series == SeriesMaxForce;
    // Forces are stored per file and channel, whereas forces and moments have one result per file,
    // so the same two series need two different lookups.
    if (D == kDataTypeForces) {
      const auto* file = At(R.TimeSeriesAnalysisResultsOutputForceArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      return o ? PeakMarkText("F = ", mx ? o->MaxForceArray : o->MinForceArray, ValueIndex)
               : std::string();
    }
    if (D == kDataTypeForcesAndMoments) {
      const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, f);
      return o ? PeakMarkText("F = ", mx ? o->MaxForceArray : o->MinForceArray, ValueIndex)
               : std::string();
    }
    return {};
  }
  if (Series == SeriesMaxMoment || Series == SeriesMinMoment) {
    const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, f);
    return o ? PeakMarkText(
                   "M = ", Series == SeriesMaxMoment ? o->MaxMomentArray : o->MinMomentArray,
                   ValueIndex)
             : std::string();
  }
  if (Series == SeriesLineRunup || Series == SeriesLineRundown) {
    const auto* file = At(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, f);
    const auto* o = file ? At(*file, c) : nullptr;
    if (!o) return {};
    return Series == SeriesLineRunup ? PeakMarkText("Ru = ", o->LineRunUpArray, ValueIndex)
                                     : PeakMarkText("Rd = ", o->LineRunDownArray, ValueIndex);
  }
  // Any other series has no text.
  return {};
}

void TFormTimeSeriesTimeChart::CheckBoxGraphTimeDomainMarksClick() {
  ChartTimeDomain->SetMarksVisible(CheckBoxGraphTimeDomainMarks->isChecked());
  ChartTimeDomain->Refresh();
}

void TFormTimeSeriesTimeChart::CheckBoxTimeDomainAutomaticGridSizeClick() {
  const bool manual = !CheckBoxTimeDomainAutomaticGridSize->isChecked();
  EditTimeDomainPeriodInc->setEnabled(manual);
  EditTimeDomainHeightInc->setEnabled(manual);
}

void TFormTimeSeriesTimeChart::EditTimeDomainPeriodIncExit() {
  ValidateFloatEdit(EditTimeDomainPeriodInc, false, true, false, false, false, 0.0, 0.0);
}

void TFormTimeSeriesTimeChart::EditTimeDomainHeightIncExit() {
  ValidateFloatEdit(EditTimeDomainHeightInc, false, true, false, false, false, 0.0, 0.0);
}

// Redraws only the counts with the increments now in the edits. The series keep their points, so
// added distribution curves survive, unlike when the entry is chosen again.
void TFormTimeSeriesTimeChart::ButtonredrawClick() {
  std::int32_t f = -1, c = -1;
  SelectedFileAndChannel(f, c);
  if (f < 0) return;
  TWaitCursor wait;
  // On false the shapes have been removed and the error shown, so there is nothing to apply.
  if (!DrawJointDistribution(f, c)) return;
  SetChartShapesActive(ChartTimeDomain, ComboBoxTimeDomainGraphType->currentIndex() == 1);
  ComboBoxTimeDomainGraphTypeChange();
}

void TFormTimeSeriesTimeChart::CheckBoxWLClick() {
  EnableWaterLevelEdit();
  // The box takes effect only while the arm series is on show. The line's points are already
  // there, filled with the entry and updated on each edit, so switching it on needs no new
  // computation.
  SeriesWL->SetActive(CheckBoxWL->isChecked() && SeriesForceArm->Active());
  ChartTimeDomain->Refresh();
}

void TFormTimeSeriesTimeChart::EnableWaterLevelEdit() {
  const bool on = CheckBoxWL->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EditWLForceAndMoments, LabelWLForceAndMoments,
                                                    LabelWLUnitForceAndMoments})
    w->setEnabled(on);
}

// Runs on every change of the text, not only when the edit is left.
void TFormTimeSeriesTimeChart::EditWLForceAndMomentsExit() {
  DrawWaterLevel();
  ChartTimeDomain->Refresh();
}

// Does not refresh the chart, so the curves disappear from view at the next redraw, which is left
// to the caller.
void TFormTimeSeriesTimeChart::ClearAddedCurves() {
  for (TChartSeries* s : {SeriesTimeDomainGlukhovskiy, SeriesTimeDomainBattjesAndGroenendijk}) {
    s->Clear();
    s->SetActive(false);
    s->SetShowInLegend(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Pop-up

void TFormTimeSeriesTimeChart::PopupMenuChartTimeDomainPopup() {
  // Moving the focus to the window makes an edit that still holds it finish its input, so the
  // value is checked before a menu command uses the chart.
  owner_->setFocus();
  const TTimePopupVisibility v = TimePopupVisibility(DataType(), WaveTypeChoice(),
                                                     ComboBoxTimeDomainGraphType->currentIndex());
  PopUpTimeChartAddDistributionFunction->setVisible(v.AddDistribution);
  PopUpTimeChartExportTimeSeries->setVisible(v.TimeSeries);
  for (QAction* a : {MeasuredExceedenceProbability1, RayleighExceedenceProbability1,
                     GlukhovskiyExceedenceProbabillity1, BattjesGroenendijkExceedenceProbabillity1,
                     ExportIndividualWaves, GroupinessFactor1})
    a->setVisible(v.WaveItems);
  // Visible whenever the wave items are, but greyed out until the user has added the curve, since
  // there would be nothing to export.
  GlukhovskiyExceedenceProbabillity1->setEnabled(SeriesTimeDomainGlukhovskiy->Count() > 0);
  BattjesGroenendijkExceedenceProbabillity1->setEnabled(
      SeriesTimeDomainBattjesAndGroenendijk->Count() > 0);
  for (QAction* a : {ForceTimeSeries1, MomentTimeSeries1}) a->setVisible(v.ForceMomentSeries);
  for (QAction* a : {MinForceExceedenceProbability1, MaxForceExceedenceProbability1,
                     IndividualMinimumForcePeaks1, IndividualMaximumForcePeaks1})
    a->setVisible(v.ForcePeaks);
  for (QAction* a :
       {MinimumPeakMomentExceedenceProbability1, MaximumPeakMomentExceedenceProbability1,
        IndividualMinimumMomentPeaks1, IndividualMaximumMomentPeaks1, MomentvsForce1, ArmvsForce1})
    a->setVisible(v.MomentItems);
  for (QAction* a : {RunUpExceedenceProbability1, RunDownExceedenceProbability1,
                     IndividualRunUpEvents1, IndividualRunDownEvents1})
    a->setVisible(v.RunUpItems);
}

void TFormTimeSeriesTimeChart::PopUpTimeChartCopytoClipboardClick() {
  // Copies the chart at its present size on screen, including any zoom.
  QApplication::clipboard()->setPixmap(ChartTimeDomain->toPixmap());
}

void TFormTimeSeriesTimeChart::PopUpTimeChartSaveAsClick() {
  const std::string name = ChooseSaveFile("Save As", DefaultGraphDir, kPictureFilter);
  if (name.empty()) return;
  // The folder is remembered before saving, so the next dialog opens there even if this attempt
  // fails. Pictures and tables keep separate folders.
  DefaultGraphDir = FolderWithSeparator(name);
  try {
    SaveChartToFile(ChartTimeDomain, name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormTimeSeriesTimeChart::PopUpTimeChartPrintClick() {
  // The callback lets the user pick a printer and reports true only if the dialog was accepted.
  // The answer is read from the dialog itself because it is run through the window's ExecDialog.
  PrintChartOnChosenPrinter(ChartTimeDomain, this, [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    owner_->ExecDialog(&dialog);
    return dialog.result() == QDialog::Accepted;
  });
}

void TFormTimeSeriesTimeChart::PopUpTimeChartPropertiesClick() {
  TFormChartProperties dialog(ChartTimeDomain, this);
  dialog.setWindowTitle("Editing Chart...");
  owner_->ExecDialog(&dialog);
}

void TFormTimeSeriesTimeChart::ExportSeriesClick(const TChartSeries* Series) {
  const std::string name = ChooseSaveFile("Save As", DefaultTableDir, kTableFilter);
  if (name.empty()) return;
  DefaultTableDir = FolderWithSeparator(name);
  try {
    // Writes all points the series holds at this moment, whatever part is zoomed in. These are the
    // points of the last fill, so what can be exported depends on the selected entry and, for the
    // exceedance curves, on the graph type.
    ExportTimeChartSeries(name, TXYSeries{Series->XValues(), Series->YValues()});
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormTimeSeriesTimeChart::ExportMatrixClick(TResultMatrixKind Kind) {
  const std::string name = ChooseSaveFile("Save As", DefaultTableDir, kTableFilter);
  if (name.empty()) return;
  DefaultTableDir = FolderWithSeparator(name);
  try {
    // Takes the table from the stored results and not from the chart, so the graph type on show
    // does not affect it. The selector row is passed as it is, -1 included when nothing is
    // selected.
    ExportResultMatrix(
        name, SelectedResultMatrix(owner_->Model, ComboBoxTimedomainSelectDataFile->currentIndex(),
                                   Kind));
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TFormTimeSeriesTimeChart::PopUpTimeChartAddDistributionFunctionClick() {
  // The adapter is declared before the dialog that points to it, so it is destroyed after it. Both
  // live only in this call, which relies on ExecDialog returning once the dialog is finished.
  TTimeSeriesDistributionOwner owner(this);
  TFormAddWaveHeightDistributionFunction dialog(&owner, this);
  owner_->ExecDialog(&dialog);
}
