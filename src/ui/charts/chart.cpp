/*
 * Draws charts with QCustomPlot: each series keeps its own values and mirrors them into a graph,
 * bars or a rectangle with text. Changes to points or visibility are reported through
 * MarksChanged, and UpdateMarks rebuilds the point labels when they are flagged dirty, at the
 * latest before a replot or a recording. Printing goes through RecordPicture, which thins dense
 * graphs to the device's pixels, records the chart and puts the full points back. File export
 * renders into memory and hands the finished bytes to the atomic writer.
 */
#include "ui/charts/chart.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "presentation/series_text.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"

// ---------------- TChartSeries ----------------

TChartSeries::TChartSeries(TMarelogChart* chart, TSeriesKind kind) : chart_(chart), kind_(kind) {
  static const QColor palette[] = {Qt::red,      Qt::green, Qt::blue,    QColor(255, 165, 0),
                                   Qt::magenta,  Qt::cyan,  Qt::darkRed, Qt::darkGreen,
                                   Qt::darkBlue, Qt::gray};
  // The new series is not yet in the chart's list, so the first one takes index 0 (red) and the
  // eleventh starts again at red. After a removal a colour still in use can be handed out again.
  color_ = palette[chart->SeriesCount() % 10];
  switch (kind) {
    case TSeriesKind::Line:
    case TSeriesKind::Points:
    case TSeriesKind::Area: {
      QCPGraph* g = chart->addGraph();
      if (kind == TSeriesKind::Points) {
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 4));
      }
      if (kind == TSeriesKind::Area) {
        QColor fill = color_;
        fill.setAlpha(120);
        g->setBrush(fill);
      }
      plottable_ = g;
      break;
    }
    case TSeriesKind::Bars:
      // Constructing the bars on the chart's axes registers them with the chart, which then owns
      // them.
      plottable_ = new QCPBars(chart->xAxis, chart->yAxis);
      break;
    case TSeriesKind::Shape:
      rect_ = new QCPItemRect(chart);
      text_ = new QCPItemText(chart);
      // Plot coordinates tie the rectangle and its text to the axes, so both follow a zoom or a
      // change of range.
      rect_->topLeft->setType(QCPItemPosition::ptPlotCoords);
      rect_->bottomRight->setType(QCPItemPosition::ptPlotCoords);
      text_->position->setType(QCPItemPosition::ptPlotCoords);
      text_->setPositionAlignment(Qt::AlignCenter);
      showInLegend_ = false;
      break;
  }
  // Must follow the switch: SetColor works on the objects that exist, and before this point there
  // are none.
  SetColor(color_);
}

// Removing a plottable or item from the chart also deletes it, so the pointers are nulled and a
// second call finds nothing to remove. The series object itself lives on until RemoveSeries erases
// it.
void TChartSeries::Remove() {
  chart_->MarksChanged();
  if (plottable_) chart_->removePlottable(plottable_);
  if (rect_) chart_->removeItem(rect_);
  if (text_) chart_->removeItem(text_);
  plottable_ = nullptr;
  rect_ = nullptr;
  text_ = nullptr;
}

void TChartSeries::Clear() {
  chart_->MarksChanged();
  x_.clear();
  y_.clear();
  z_.clear();
  // A shape has no plottable; the cast of a null pointer gives null, so both lines are skipped for
  // it.
  if (auto* g = qobject_cast<QCPGraph*>(plottable_)) g->data()->clear();
  if (auto* b = qobject_cast<QCPBars*>(plottable_)) b->data()->clear();
}

void TChartSeries::AddXY(double x, double y) {
  chart_->MarksChanged();
  x_.push_back(x);
  y_.push_back(y);
  // The graph sorts its points by key while x_ and y_ keep the order of the calls, so index k of
  // the series need not be the k-th point of the graph.
  if (auto* g = qobject_cast<QCPGraph*>(plottable_)) g->addData(x, y);
  if (auto* b = qobject_cast<QCPBars*>(plottable_)) b->addData(x, y);
}

void TChartSeries::AddXYZ(double x, double y, double z) {
  AddXY(x, y);
  // AddXY leaves z_ alone, so z_ may lag behind. The resize pads it up to the new point's index:
  // after two AddXY calls x_ holds 3 values here, z_ is brought to 2 and then takes z as its
  // third.
  z_.resize(x_.size() - 1);
  z_.push_back(z);
}

void TChartSeries::SetData(const TDynamicVector& x, const TDynamicVector& y) {
  SetData(TDynamicVector(x), TDynamicVector(y));
}

void TChartSeries::SetData(TDynamicVector&& x, TDynamicVector&& y) {
  // Checked before anything is moved, so a mismatch leaves the series and the caller's vectors as
  // they were.
  if (x.size() != y.size()) throw EMarelogError("Series value lists differ in length");
  chart_->MarksChanged();
  x_ = std::move(x);
  y_ = std::move(y);
  // Third values of the former points do not belong to the new ones.
  z_.clear();
  if (auto* g = qobject_cast<QCPGraph*>(plottable_)) {
    // Graphs keep their points sorted by key; points given in that order are taken as they come.
    const bool sorted = std::is_sorted(x_.begin(), x_.end());
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(x_.size()));
    for (std::size_t i = 0; i < x_.size(); ++i) data.emplace_back(x_[i], y_[i]);
    g->data()->set(data, sorted);
  }
  if (auto* b = qobject_cast<QCPBars*>(plottable_)) {
    const QVector<double> qx(x_.begin(), x_.end()), qy(y_.begin(), y_.end());
    b->setData(qx, qy);
  }
}

void TChartSeries::SetTitle(const std::string& title) {
  title_ = title;
  // A shape has no plottable and so no legend name; its title is only kept in title_.
  if (plottable_) plottable_->setName(QString::fromStdString(title));
}

void TChartSeries::SetColor(const QColor& color) {
  color_ = color;
  if (auto* g = qobject_cast<QCPGraph*>(plottable_)) {
    g->setPen(QPen(color));
    if (kind_ == TSeriesKind::Area) {
      QColor fill = color;
      fill.setAlpha(120);
      g->setBrush(fill);
    }
    // A plain line has no scatter style and is passed over, so recolouring it does not give it
    // point symbols.
    QCPScatterStyle s = g->scatterStyle();
    if (!s.isNone()) {
      s.setPen(QPen(color));
      s.setBrush(color);
      g->setScatterStyle(s);
    }
  }
  if (auto* b = qobject_cast<QCPBars*>(plottable_)) {
    b->setPen(QPen(color.darker()));
    b->setBrush(color);
  }
  if (rect_) rect_->setPen(QPen(color));
}

void TChartSeries::SetActive(bool active) {
  // UpdateMarks leaves out inactive series, so the marks go out of date only when the state really
  // changes.
  if (active != active_) chart_->MarksChanged();
  active_ = active;
  if (plottable_) plottable_->setVisible(active);
  if (rect_) rect_->setVisible(active);
  if (text_) text_->setVisible(active);
}

void TChartSeries::SetShowInLegend(bool show) {
  showInLegend_ = show;
  if (!plottable_) return;
  if (show) {
    // QCustomPlot refuses a second entry for the same plottable, so repeated calls leave one line
    // in the legend.
    plottable_->addToLegend();
  } else {
    plottable_->removeFromLegend();
  }
}

double TChartSeries::MaxYValue() const {
  // An empty series gives 0, which a caller cannot tell from a true maximum of 0 without asking
  // for the count.
  return y_.empty() ? 0.0 : *std::max_element(y_.begin(), y_.end());
}

double TChartSeries::MinYValue() const {
  return y_.empty() ? 0.0 : *std::min_element(y_.begin(), y_.end());
}

void TChartSeries::SetShapeRect(double x0, double y0, double x1, double y1) {
  if (!rect_) return;
  // The upper edge takes y1 and the lower y0, as plot values grow upwards. Corners (0, 0) and (2,
  // 4) give a top left of (0, 4), a bottom right of (2, 0) and the text at (1, 2).
  rect_->topLeft->setCoords(x0, y1);
  rect_->bottomRight->setCoords(x1, y0);
  text_->position->setCoords((x0 + x1) / 2, (y0 + y1) / 2);
}

void TChartSeries::SetShapeText(const std::string& text, int fontPointSize) {
  shapeText_ = text;
  if (!text_) return;
  text_->setText(QString::fromStdString(text));
  QFont f = text_->font();
  f.setPointSize(fontPointSize);
  text_->setFont(f);
}

// ---------------- TMarelogChart ----------------

TMarelogChart::TMarelogChart(QWidget* parent) : QCustomPlot(parent) {
  setBackground(Qt::white);
  // Rebuilding just before the drawing means that many changes between two replots cost a single
  // rebuild.
  connect(this, &QCustomPlot::beforeReplot, this, &TMarelogChart::UpdateMarks);
}

TMarelogChart::~TMarelogChart() = default;

// The list holds the series by unique_ptr, so the returned pointer stays valid while others are
// added and ends when this series is removed.
TChartSeries* TMarelogChart::AddSeries(TSeriesKind kind, const std::string& title) {
  series_.push_back(std::unique_ptr<TChartSeries>(new TChartSeries(this, kind)));
  TChartSeries* s = series_.back().get();
  s->SetTitle(title);
  if (kind == TSeriesKind::Shape) s->SetShowInLegend(false);
  return s;
}

TChartSeries* TMarelogChart::Series(int index) const {
  if (index < 0 || index >= SeriesCount()) throw EMarelogError("Chart series index out of range");
  return series_[static_cast<std::size_t>(index)].get();
}

void TMarelogChart::RemoveSeries(int index) {
  // Series checks the index first, so a bad one changes nothing. The drawn objects must go before
  // the erase, which destroys the series and its pointers to them. Later series move down by one
  // index.
  Series(index)->Remove();
  series_.erase(series_.begin() + index);
}

void TMarelogChart::SetChartTitle(const std::string& title) {
  if (!title_) {
    // The title row is made on first use and pushes the axis rectangle down one row, which is why
    // ShowColorScale searches for it.
    plotLayout()->insertRow(0);
    title_ = new QCPTextElement(this, QString(), QFont(font().family(), 10, QFont::Bold));
    plotLayout()->addElement(0, 0, title_);
  }
  title_->setText(QString::fromStdString(title));
}

std::string TMarelogChart::ChartTitle() const {
  return title_ ? title_->text().toStdString() : std::string();
}

void TMarelogChart::SetAxisTitle(QCPAxis* axis, const std::string& title) {
  axis->setLabel(QString::fromStdString(title));
}

void TMarelogChart::SetAxisLogarithmic(QCPAxis* axis, bool logarithmic) {
  if (logarithmic) {
    axis->setScaleType(QCPAxis::stLogarithmic);
    // The ticker has to change with the scale, as the linear one does not place ticks by decades.
    // The swap also drops tick labels or a number format set earlier.
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  } else {
    axis->setScaleType(QCPAxis::stLinear);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  }
}

bool TMarelogChart::AxisLogarithmic(const QCPAxis* axis) {
  return axis->scaleType() == QCPAxis::stLogarithmic;
}

void TMarelogChart::SetAxisTickLabels(QCPAxis* axis, const std::vector<double>& values,
                                      const std::vector<std::string>& labels) {
  QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A value without a label shows its own number: values 1, 2, 3 with labels "a", "b" give a, b
    // and 3. Surplus labels are ignored.
    const std::string label = i < labels.size() ? labels[i] : FloatToStrGeneral(values[i]);
    ticker->addTick(values[i], QString::fromStdString(label));
  }
  axis->setTicker(ticker);
}

namespace {

// Leaves the choice of tick positions to QCPAxisTicker and replaces only the text, ignoring the
// axis's own locale, format and precision.
class TFixedFormatTicker : public QCPAxisTicker {
 public:
  TFixedFormatTicker(int MinDecimals, int MaxDecimals) : min_(MinDecimals), max_(MaxDecimals) {}

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatAxisNumber(tick, min_, max_));
  }

 private:
  int min_, max_;
};

}  // namespace

// Works on the absolute value: prints MaxDecimals decimals, strips zeros down to MinDecimals,
// groups the whole digits by three and adds the sign last. With 0 and 3 decimals, -1234.5 goes
// through 1234.500, 1234.5 and 1,234.5 to -1,234.5.
std::string FormatAxisNumber(double Value, int MinDecimals, int MaxDecimals) {
  // Infinity and NaN have no digits to strip or group.
  if (!std::isfinite(Value)) return FloatToStrGeneral(Value);
  // MaxDecimals comes first because it is the upper bound for MinDecimals, and std::clamp requires
  // its lower bound not to exceed the upper.
  MaxDecimals = std::clamp(MaxDecimals, 0, 15);
  MinDecimals = std::clamp(MinDecimals, 0, MaxDecimals);
  std::string t = QString::number(std::fabs(Value), 'f', MaxDecimals).toStdString();
  std::size_t point = t.find('.');
  if (point != std::string::npos) {
    std::size_t keep = point + 1 + static_cast<std::size_t>(MinDecimals);
    std::size_t end = t.size();
    while (end > keep && t[end - 1] == '0') --end;
    t.resize(end);
    // With MinDecimals 0 a whole number such as 12.000 has been cut to "12." and loses its point
    // here.
    if (t.back() == '.') t.pop_back();
  }
  // Without a point, find gives npos; the minimum turns that into the length, so all digits are
  // grouped and the tail added below is empty.
  point = std::min(t.find('.'), t.size());
  std::string grouped;
  for (std::size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) grouped += ',';
    grouped += t[i];
  }
  grouped += t.substr(point);
  // A value that rounds to zero carries no sign.
  const bool zero = grouped.find_first_not_of("0.,") == std::string::npos;
  // For example -0.004 with at most 2 decimals gives 0, not -0.
  return (Value < 0 && !zero ? "-" : "") + grouped;
}

// Fits the chart to the page in layout pixels, records it at that size and lets the painter's
// transform enlarge it to printer pixels. It takes any QCustomPlot; a TMarelogChart also gets its
// dense graphs thinned. False means that the painter could not begin or end on the printer.
bool PrintPlot(QCustomPlot* Chart, QPrinter& Printer) {
  // Layout pixels are those of a recorded picture, which are the screen's; the picture takes
  // the fonts at that resolution, so a 9 pt label is 9 pt on paper whatever the printer's
  // resolution.
  const QPicture screen;
  const double layoutDpiX = std::max(1, screen.logicalDpiX());
  const double layoutDpiY = std::max(1, screen.logicalDpiY());
  const double printerDpi = std::max(1, Printer.resolution());
  // The chart keeps a margin of kPrintMarginMm from the sheet's edges also where the printer
  // (a PDF file, say) would print up to them; within that it is centred across the page and
  // starts at the top of the printable part.
  const QPageLayout layout = Printer.pageLayout();
  const QRectF paint = layout.paintRectPixels(Printer.resolution());
  // Millimetres to inches to printer pixels: a margin of 10 mm at 600 dpi would be about 236
  // pixels.
  const double margin = kPrintMarginMm / 25.4 * printerDpi;
  const QRectF area = paint.intersected(QRectF(layout.fullRectPixels(Printer.resolution()))
                                            .adjusted(margin, margin, -margin, -margin));
  // On a sheet too small for the margins the intersection is empty, and the whole printable part
  // is used instead.
  const QRectF page = area.isEmpty() ? paint : area;
  // Printer pixels to inches to layout pixels: 4800 pixels at 600 dpi are 8 inches, or 768 layout
  // pixels at 96 dpi.
  const double pageW = page.width() / printerDpi * layoutDpiX;
  const double pageH = page.height() / printerDpi * layoutDpiY;
  const int w = std::max(1, Chart->width()), h = std::max(1, Chart->height());
  // The smaller ratio keeps the proportions with the whole chart on the page: 1000 by 500 on a
  // page of 750 by 1000 has ratios 0.75 and 2 and becomes 750 by 375.
  const double fit = std::min(pageW / w, pageH / h);
  const int width = std::max(1, static_cast<int>(std::floor(w * fit)));
  const int height = std::max(1, static_cast<int>(std::floor(h * fit)));
  // The painter's origin is the top left corner of the printable part (or of the sheet when
  // the printer prints the full page).
  const QPointF origin = Printer.fullPage() ? QPointF(0, 0) : paint.topLeft();
  // The width left over, in printer pixels; half of it goes to the left of the chart.
  const double spare = page.width() - width * printerDpi / layoutDpiX;
  const QPointF offset(page.left() - origin.x() + std::max(0.0, spare / 2),
                       page.top() - origin.y());
  QCPPainter painter;
  if (!painter.begin(&Printer)) return false;
  QPicture picture;
  if (auto* chart = qobject_cast<TMarelogChart*>(Chart)) {
    // The last argument is the number of printer pixels per layout pixel, 6.25 for 600 dpi on a 96
    // dpi layout, and sets how far graphs may be thinned.
    picture = chart->RecordPicture(width, height, printerDpi / layoutDpiX);
  } else {
    QCPPainter recorder(&picture);
    recorder.setMode(QCPPainter::pmVectorized);
    recorder.setMode(QCPPainter::pmNoCaching);
    Chart->toPainter(&recorder, width, height);
    recorder.end();
  }
  // The shift comes before the scaling so that the offset counts in printer pixels; the other way
  // round it would be enlarged too.
  painter.translate(offset);
  painter.scale(printerDpi / layoutDpiX, printerDpi / layoutDpiY);
  // A picture played on a device of another resolution is scaled by the ratio of the two; the
  // transform above already maps layout pixels to printer pixels, so that is undone.
  painter.scale(picture.logicalDpiX() / static_cast<double>(std::max(1, Printer.logicalDpiX())),
                picture.logicalDpiY() / static_cast<double>(std::max(1, Printer.logicalDpiY())));
  painter.drawPicture(QPointF(0, 0), picture);
  return painter.end();
}

bool PrintChart(TMarelogChart* Chart, QPrinter& Printer) {
  Chart->MarkItems();  // marks as they would be drawn now
  return PrintPlot(Chart, Printer);
}

void TMarelogChart::SetAxisLabelFormat(QCPAxis* axis, int MinDecimals, int MaxDecimals) {
  axis->setTicker(QSharedPointer<QCPAxisTicker>(new TFixedFormatTicker(MinDecimals, MaxDecimals)));
}

void TMarelogChart::SetAxisAutomaticTicks(QCPAxis* axis) {
  // Setting the present scale type again installs a fresh standard ticker, which replaces fixed
  // labels or a number format.
  SetAxisLogarithmic(axis, AxisLogarithmic(axis));
}

// The argument leaves hidden plottables out, so an inactive series does not stretch the axes.
// Shapes are items, not plottables, and do not count either.
void TMarelogChart::RescaleToSeries() { rescaleAxes(true); }

// fx and fy are fractions of the axis rectangle from its top left corner, where the box's own top
// left corner goes: (0.5, 0) starts at the middle of the upper edge. The box stays there when the
// axes are zoomed.
QCPItemText* TMarelogChart::AddTextBox(double fx, double fy, const std::string& text) {
  auto* box = new QCPItemText(this);
  box->position->setType(QCPItemPosition::ptAxisRectRatio);
  box->position->setCoords(fx, fy);
  box->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  box->setTextAlignment(Qt::AlignLeft);
  box->setPen(QPen(Qt::black));
  box->setBrush(Qt::white);
  box->setPadding(QMargins(4, 2, 4, 2));
  QString t = QString::fromStdString(text);
  t.replace(QChar('\r'), QChar('\n'));
  box->setText(t);
  return box;
}

QCPColorMap* TMarelogChart::AddColorMap(int nx, int ny, const QCPRange& xRange,
                                        const QCPRange& yRange) {
  auto* map = new QCPColorMap(xAxis, yAxis);
  // A map has at least one cell each way, even for zero or negative sizes.
  map->data()->setSize(std::max(1, nx), std::max(1, ny));
  // The ends of the ranges are the centres of the outermost cells, not their edges: 3 cells over 0
  // to 2 are centred on 0, 1 and 2.
  map->data()->setRange(xRange, yRange);
  map->setGradient(QCPColorGradient::gpJet);
  map->setInterpolate(false);
  return map;
}

QCPColorScale* TMarelogChart::ShowColorScale(QCPColorMap* Map, const std::string& Label) {
  // Keeps the chart to one scale; a second call replaces the first.
  RemoveColorScale();
  colorScale_ = new QCPColorScale(this);
  colorScale_->setObjectName("ChartColorScale");
  // Beside the axis rectangle, in the layout row that holds it.
  int row = 0, column = 0;
  for (int r = 0; r < plotLayout()->rowCount(); ++r)
    for (int c = 0; c < plotLayout()->columnCount(); ++c)
      if (plotLayout()->element(r, c) == axisRect()) row = r, column = c;
  plotLayout()->addElement(row, column + 1, colorScale_);
  colorScale_->setType(QCPAxis::atRight);
  // The scale takes the map's gradient and range before the two are joined, because setColorScale
  // makes the map adopt the scale's settings. The map's data range must therefore be set before
  // this method is called.
  colorScale_->setGradient(Map->gradient());
  colorScale_->setDataRange(Map->dataRange());
  colorScale_->setLabel(QString::fromStdString(Label));
  Map->setColorScale(colorScale_);
  // The scale as tall as the plot, not the whole chart.
  auto* group = new QCPMarginGroup(this);
  axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, group);
  colorScale_->setMarginGroup(QCP::msBottom | QCP::msTop, group);
  return colorScale_;
}

void TMarelogChart::RemoveColorScale() {
  if (!colorScale_) return;
  // Removing the element also deletes it; simplify then closes the emptied column so that the plot
  // regains the width.
  plotLayout()->remove(colorScale_);
  plotLayout()->simplify();
  colorScale_ = nullptr;
  axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, nullptr);
}

// Only stores the request; the items are made at the next UpdateMarks. The series pointers are
// read again at every rebuild, so a marked series has to exist for as long as it is listed here.
void TMarelogChart::SetMarks(std::vector<const TChartSeries*> Series, TMarkText MarkText) {
  markedSeries_ = std::move(Series);
  markText_ = std::move(MarkText);
  marksDirty_ = true;
}

void TMarelogChart::SetMarksVisible(bool Visible) {
  if (Visible == marksVisible_) return;
  marksVisible_ = Visible;
  marksDirty_ = true;
}

// Runs a pending rebuild first, so the items match the present points. The pointers hold until the
// next rebuild, which deletes them.
const std::vector<QCPItemText*>& TMarelogChart::MarkItems() {
  UpdateMarks();
  return markItems_;
}

void TMarelogChart::UpdateMarks() {
  if (!marksDirty_) return;
  marksDirty_ = false;
  // The items are about to be deleted, so a drag in progress must let go of its mark. Marks moved
  // by hand return to their points in the rebuild.
  draggedMark_ = nullptr;
  for (QCPItemText* t : markItems_) removeItem(t);
  markItems_.clear();
  if (!marksVisible_ || !markText_) return;
  for (const TChartSeries* s : markedSeries_) {
    const QCPGraph* g = s->Graph();
    // Marks are placed on a graph's axes, so a series without a graph gets none.
    if (!s->Active() || !g) continue;
    for (std::size_t k = 0; k < s->Count(); ++k) {
      const std::string text = markText_(*s, k);
      // An empty text is how the callback leaves a point without a mark.
      if (text.empty()) continue;
      auto* t = new QCPItemText(this);
      QString q = QString::fromStdString(text);
      q.replace('\r', '\n');
      t->setText(q);
      t->position->setType(QCPItemPosition::ptPlotCoords);
      // The graph's own axes are used, which need not be the chart's default pair.
      t->position->setAxes(g->keyAxis(), g->valueAxis());
      t->position->setCoords(s->XValues()[k], s->YValues()[k]);
      // The mark's lower edge is centred on the point, so the box stands above it.
      t->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
      t->setPadding(QMargins(2, 1, 2, 1));
      t->setBrush(QColor(255, 255, 225));
      t->setPen(QPen(Qt::gray));
      QFont font = t->font();
      font.setPointSize(7);
      t->setFont(font);
      t->setClipToAxisRect(true);
      t->setSelectable(false);
      markItems_.push_back(t);
    }
  }
}

void TMarelogChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && marksVisible_) {
    // The hit test needs the present marks, so a pending rebuild is done before it.
    UpdateMarks();
    // The top-most mark under the mouse: the last one drawn.
    for (auto it = markItems_.rbegin(); it != markItems_.rend(); ++it) {
      QCPItemText* t = *it;
      const QPointF topLeft = t->topLeft->pixelPosition();
      const QPointF bottomRight = t->bottomRight->pixelPosition();
      if (QRectF(topLeft, bottomRight).normalized().contains(event->position())) {
        draggedMark_ = t;
        dragFrom_ = event->position();
        event->accept();
        // The base class does not see this press, so dragging a mark does not drag the axis ranges
        // as well.
        return;
      }
    }
  }
  QCustomPlot::mousePressEvent(event);
}

void TMarelogChart::mouseMoveEvent(QMouseEvent* event) {
  if (draggedMark_) {
    const QPointF delta = event->position() - dragFrom_;
    dragFrom_ = event->position();
    // The shift is done in pixels and converted back to plot coordinates, so it follows the mouse
    // on a logarithmic axis too. The marks are not flagged dirty, so the replot below leaves the
    // item where it was put.
    draggedMark_->position->setPixelPosition(draggedMark_->position->pixelPosition() + delta);
    // A queued replot merges several mouse moves into one drawing.
    replot(QCustomPlot::rpQueuedReplot);
    event->accept();
    return;
  }
  QCustomPlot::mouseMoveEvent(event);
}

void TMarelogChart::mouseReleaseEvent(QMouseEvent* event) {
  if (draggedMark_) {
    // The mark stays where it was dropped until the next rebuild.
    draggedMark_ = nullptr;
    event->accept();
    return;
  }
  QCustomPlot::mouseReleaseEvent(event);
}

void TMarelogChart::SetZoomPan(bool enabled) {
  setInteraction(QCP::iRangeDrag, enabled);
  setInteraction(QCP::iRangeZoom, enabled);
}

// Records the chart at the given layout size. deviceScale is the number of device pixels per
// layout pixel; zero or less switches the thinning off. Viewport, points and sampling settings are
// changed for the recording and put back before the return.
QPicture TMarelogChart::RecordPicture(int width, int height, double deviceScale) {
  // Drawing to a painter does not emit beforeReplot, so pending marks have to be built here.
  UpdateMarks();
  width = std::max(1, width);
  height = std::max(1, height);
  // A legend entry is clipped to its measured size; italic report fonts lean past it, so each
  // entry gets a little room on the right to keep its last letter.
  for (int i = 0; i < legend->itemCount(); ++i) {
    if (QCPAbstractLegendItem* item = legend->item(i)) item->setMargins(QMargins(0, 0, 3, 0));
  }
  const QRect oldViewport = viewport();
  // The layout must have its recorded size before the thinning, which asks the axes for pixel
  // positions.
  setViewport(QRect(0, 0, width, height));
  updateLayout();

  // Reduce long lines to what the device can show; keep the full points to restore them.
  struct Saved {
    QCPGraph* graph;
    QSharedPointer<QCPGraphDataContainer> data;
    bool adaptive;
  };
  std::vector<Saved> saved;
  for (int i = 0; i < graphCount(); ++i) {
    QCPGraph* g = graph(i);
    // Every graph is entered before any branch can skip it, so its sampling setting is restored in
    // all cases. The data pointer stays null unless the points are replaced.
    saved.push_back({g, nullptr, g->adaptiveSampling()});
    // QCustomPlot's own sampling works in layout pixels and would drop detail that a finer device
    // can show.
    g->setAdaptiveSampling(false);
    if (deviceScale > 0 && g->lineStyle() == QCPGraph::lsNone && !g->scatterStyle().isNone()) {
      // Marks whose centres fall on the same device pixel look the same drawn once; marks
      // outside the plot are clipped anyway.
      const auto data = g->data();
      const int n = data->size();
      if (n < 2) continue;
      const QRect plot = g->keyAxis()->axisRect()->rect();
      // A mark whose centre lies just outside the plot still reaches into it, so the test
      // rectangle is widened by the mark's size and a little more.
      const double margin = g->scatterStyle().size() + 2;
      const QRectF inside = QRectF(plot).adjusted(-margin, -margin, margin, margin);
      std::unordered_set<std::uint64_t> taken;
      // Limits the memory taken in advance to about a million entries; the set can still grow.
      taken.reserve(static_cast<std::size_t>(std::min(n, 1 << 20)));
      QVector<QCPGraphData> reduced;
      for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        const double px = g->keyAxis()->coordToPixel(it->key);
        const double py = g->valueAxis()->coordToPixel(it->value);
        if (!std::isfinite(px) || !std::isfinite(py) || !inside.contains(px, py)) continue;
        // Column and row share one 64-bit key, 32 bits each. The step through an unsigned 32-bit
        // value keeps a negative pixel's sign bits out of the other half. At a scale of 2,
        // positions 10.1 and 10.4 both give column 20.
        const auto cx = static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(px * deviceScale))));
        const auto cy = static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(py * deviceScale))));
        // The first point on a device pixel is kept and later ones on it are dropped.
        if (taken.insert((cx << 32) | cy).second) reduced.push_back(*it);
      }
      if (reduced.size() >= n) continue;
      // The full container is held here while the graph points to a smaller one, so nothing is
      // copied back afterwards.
      saved.back().data = data;
      QSharedPointer<QCPGraphDataContainer> small(new QCPGraphDataContainer);
      // The points were taken in key order, so the container need not sort them.
      small->set(reduced, true);
      g->setData(small);
      continue;
    }
    // Only plain straight lines without symbols are thinned below; other styles keep all their
    // points.
    if (deviceScale <= 0 || g->lineStyle() != QCPGraph::lsLine || !g->scatterStyle().isNone())
      continue;
    const auto data = g->data();
    const int n = data->size();
    // A vertical key axis (time running up the page) reduces per device pixel row.
    const bool vertical = g->keyAxis()->orientation() == Qt::Vertical;
    const QRect plot = g->keyAxis()->axisRect()->rect();
    const double plotColumns = (vertical ? plot.height() : plot.width()) * deviceScale;
    const double lastColumn = (vertical ? height : width) * deviceScale + 1;
    // Few points per column are drawn as they are: a plot 500 pixels wide at a scale of 6 has 3000
    // columns, so up to 12000 points stay untouched.
    if (n < 4 || n <= 4 * plotColumns) continue;
    // Pixels that fall with the key (a vertical or reversed axis) are counted backwards, so that
    // the columns still rise along the series.
    const QCPRange keyRange = g->keyAxis()->range();
    const double sign =
        g->keyAxis()->coordToPixel(keyRange.upper) < g->keyAxis()->coordToPixel(keyRange.lower)
            ? -1.0
            : 1.0;
    std::vector<std::int64_t> column(static_cast<std::size_t>(n));
    std::vector<double> y(static_cast<std::size_t>(n));
    int k = 0;
    for (auto it = data->constBegin(); it != data->constEnd(); ++it, ++k) {
      const double px = g->keyAxis()->coordToPixel(it->key) * deviceScale;
      // Off-range points fall into the outermost columns, which keeps the clipped ends.
      const double clamped = std::isfinite(px) ? std::clamp(px, -1.0, lastColumn) : -1.0;
      // With a sign of -1 the falling pixels 300 and 299 become -300 and -299, which rise.
      column[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(sign * std::floor(clamped));
      y[static_cast<std::size_t>(k)] = it->value;
    }
    const auto keep = ReducePolylineByColumns(column, y.data(), y.size());
    if (keep.size() >= static_cast<std::size_t>(n)) continue;
    QVector<QCPGraphData> reduced;
    reduced.reserve(static_cast<int>(keep.size()));
    for (std::size_t idx : keep) reduced.push_back(*(data->constBegin() + static_cast<int>(idx)));
    saved.back().data = data;
    QSharedPointer<QCPGraphDataContainer> small(new QCPGraphDataContainer);
    small->set(reduced, true);
    g->setData(small);
  }

  QPicture picture;
  {
    // The inner block ends the painter, and with it the recording, before the picture is handed
    // out.
    QCPPainter painter(&picture);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    toPainter(&painter, width, height);
  }
  for (const Saved& s : saved) {
    // Graphs that were not thinned hold no saved points and need only their sampling setting back.
    if (s.data) s.graph->setData(s.data);
    s.graph->setAdaptiveSampling(s.adaptive);
  }
  setViewport(oldViewport);
  updateLayout();
  return picture;
}

// ---------------- exports and helpers ----------------

void SavePlotToFile(QCustomPlot* chart, const std::string& fileName, int width, int height) {
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  std::string ext = target.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const char* raster = ext == ".png"                     ? "PNG"
                       : ext == ".jpg" || ext == ".jpeg" ? "JPG"
                       : ext == ".bmp"                   ? "BMP"
                                                         : nullptr;
  // An unknown type is refused before anything is drawn. Letter case does not matter, as the
  // extension was lowered above.
  if (raster == nullptr && ext != ".pdf" && ext != ".svg")
    throw EFileIOError("Unknown picture type of file " + fileName);
  // A size of zero or less stands for the chart's present size in the window.
  const int w = width > 0 ? width : std::max(1, chart->width());
  const int h = height > 0 ? height : std::max(1, chart->height());
  // The picture is made in memory and written through the atomic writer, whose temporary file
  // no one can foresee or plant.
  QByteArray bytes;
  bool ok = false;
  {
    // The inner block closes the buffer, and the PDF or SVG device on it, before the bytes are
    // used.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (raster != nullptr) {
      QImage image = chart->toPixmap(w, h).toImage();
      constexpr int kDotsPerMeter = static_cast<int>(96 / 0.0254);  // 96 dpi, as on screen
      image.setDotsPerMeterX(kDotsPerMeter);
      image.setDotsPerMeterY(kDotsPerMeter);
      ok = image.save(&buffer, raster);
    } else if (ext == ".pdf") {
      // One page of the chart's size in points, drawn as vectors.
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      pdf.setCreator(QStringLiteral("Marelog3"));
      pdf.setPageLayout(
          QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      QCPPainter painter;
      if (painter.begin(&pdf)) {
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        // Stretches the chart's pixels over the page: a chart 800 wide has a page of 800 points,
        // which is about 1067 device pixels at 96 dpi.
        painter.setWindow(0, 0, w, h);
        chart->toPainter(&painter, w, h);
        ok = painter.end();
      }
    } else {
      // The vector picture: every line and text of the chart as drawn on screen.
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      svg.setTitle(QStringLiteral("Chart"));
      QCPPainter painter;
      if (painter.begin(&svg)) {
        chart->toPainter(&painter, w, h);
        ok = painter.end();
      }
    }
  }
  // Thrown before the target is touched, so a failed drawing leaves an existing file as it was.
  if (!ok || bytes.isEmpty()) throw EFileIOError("Cannot write chart to file " + fileName);
  WriteFileAtomically(target,
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveChartToFile(TMarelogChart* chart, const std::string& fileName, int width, int height) {
  // SavePlotToFile takes any QCustomPlot and knows nothing of marks, so they are brought up to
  // date here.
  chart->MarkItems();  // marks as they would be drawn now
  SavePlotToFile(chart, fileName, width, height);
}

void WriteSeriesToFile(const TChartSeries& Series, const std::string& FileName) {
  WriteSeriesPointsToFile(Series.XValues(), Series.YValues(), FileName);
}

void WriteSeries3DToFile(const TChartSeries& Series, const std::string& FileName) {
  TDynamicVector z = Series.ZValues();
  // Points added without a third value leave z shorter than x and y; the copy is filled with zeros
  // to one value per point.
  z.resize(Series.Count(), 0.0);
  WriteSeries3DPointsToFile(Series.XValues(), Series.YValues(), z, FileName);
}

void RemoveChartShapes(TMarelogChart* Chart) {
  // Runs backwards because each removal moves the later series down by one index.
  for (int i = Chart->SeriesCount() - 1; i >= 0; --i) {
    if (Chart->Series(i)->Kind() == TSeriesKind::Shape) Chart->RemoveSeries(i);
  }
}

void SetChartShapesActive(TMarelogChart* Chart, bool Active) {
  for (int i = 0; i < Chart->SeriesCount(); ++i) {
    if (Chart->Series(i)->Kind() == TSeriesKind::Shape) Chart->Series(i)->SetActive(Active);
  }
}

// Draws one shape per cell of the joint distribution, with its count as text. BinX and BinY are
// the cell sizes to use; with AutoBins they are overwritten by the sizes chosen in the count.
void DrawJointDistributionCounts(const TDynamicMatrix& Points, TMarelogChart* Chart, bool AutoBins,
                                 double& BinX, double& BinY) {
  // Comes before the test for points, so an empty input clears the former grid.
  RemoveChartShapes(Chart);
  if (Points.empty()) return;
  const TJointDistribution d = CountJointDistribution(Points, AutoBins, BinX, BinY);
  if (AutoBins) {
    BinX = d.BinX;
    BinY = d.BinY;
  }
  // The bounds are inclusive: nx = 2 and ny = 1 give 3 by 2 cells, so six shapes.
  for (std::int32_t ix = 0; ix <= d.nx; ++ix) {
    for (std::int32_t iy = 0; iy <= d.ny; ++iy) {
      TChartSeries* s = Chart->AddSeries(TSeriesKind::Shape);
      // One grid colour for every cell (a new series would take the next colour of the cycle).
      s->SetColor(Qt::darkGray);
      // Cells start at zero and lie edge to edge: with a BinX of 0.5, ix = 2 spans 1.0 to 1.5.
      s->SetShapeRect(ix * d.BinX, iy * d.BinY, (ix + 1) * d.BinX, (iy + 1) * d.BinY);
      const std::int32_t n = d.Counts[static_cast<std::size_t>(ix)][static_cast<std::size_t>(iy)];
      // An empty cell keeps its frame but shows no number.
      s->SetShapeText(n > 0 ? IntToStr(n) : std::string(), 7);
    }
  }
}
