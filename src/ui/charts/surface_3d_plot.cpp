/*
 * Draws a grid of values as a coloured surface in a turnable box, as a plottable inside a
 * QCustomPlot. SetGrid stores the values and BuildDrawGrid condenses them into a smaller grid of
 * block maxima; draw sends those points through Project, paints the cells from back to front and
 * adds axes and a colour scale. Mouse drags reach the view angles through an event filter on the
 * plot while the rotate tool is active. BuildDrawGrid must run again whenever the values or the
 * shown x range change, because zMax_, which scales height and colour alike, comes from it.
 */
#include "ui/charts/surface_3d_plot.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {
// Upper limits for the condensed grid. They bound one repaint to 159 * 99 = 15741 cells, whatever
// the size of the grid handed in.
constexpr int kMaxDrawRows = 160;
constexpr int kMaxDrawColumns = 100;
constexpr double kHalfHeight = 0.55;  // the box is 2 wide, 2 deep and 1.1 high
constexpr double kRadians = std::numbers::pi / 180.0;

// Ticks are multiples of a step and can miss zero by a rounding error; anything below 1e-12 in
// size is therefore written as "0" and not as a tiny exponent number. Other values get four
// significant digits, such as 0.1235 for 0.12346.
QString Number(double v) {
  if (std::abs(v) < 1e-12) return QStringLiteral("0");
  return QString::number(v, 'g', 4);
}

// The shadow is painted first so that the text lies over it. Screen y grows downwards, so the
// minus sign makes a positive ShadowY move the shadow up. With both offsets at 0 no shadow is
// drawn.
void DrawShadowText(QPainter* p, const QRectF& box, int flags, const TShadowText& t) {
  const QString text = QString::fromStdString(t.Text);
  if (t.ShadowX != 0 || t.ShadowY != 0) {
    p->setPen(t.ShadowColor);
    p->drawText(box.translated(t.ShadowX, -t.ShadowY), flags, text);
  }
  p->setPen(t.Color);
  p->drawText(box, flags, text);
}
}  // namespace

// Takes the smallest step of 1, 2, 5 or 10 times a power of ten that is not below span / Count,
// then lists its multiples inside the range. For 0.3 to 7 with Count 5 the raw step is 1.34 and
// the power 1, so the step is 2 and the ticks are 2, 4 and 6. An empty, reversed or non-finite
// range gives no ticks.
std::vector<double> NiceTicks(const QCPRange& Range, int Count) {
  std::vector<double> ticks;
  const double span = Range.upper - Range.lower;
  if (!(span > 0) || !std::isfinite(span) || Count < 1) return ticks;
  const double raw = span / Count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  // The slack of 1e-9 steps keeps a tick that lies on an end of the range when the division lands
  // just beside the whole number.
  const double first = std::ceil(Range.lower / step - 1e-9);
  const double last = std::floor(Range.upper / step + 1e-9);
  // Written as a negated comparison so that a NaN also ends here, before the loop.
  if (!(last - first < 1000)) return ticks;
  // Each tick is computed as k * step instead of adding the step repeatedly, so rounding errors do
  // not build up along the axis.
  for (double k = first; k <= last; k += 1.0) ticks.push_back(k * step);
  return ticks;
}

// Adds up the layout of DrawColourScale: a gap of 8, the bar, a gap of 4, the widest label and a
// margin of 6. A bar of 12 and a label of 30 give 60 pixels. The gaps and the bar width formula
// must stay the same in both functions, or the labels no longer fit the space reserved by BoxRect.
double ColourScaleWidth(const QFont& Font, double Lower, double Upper) {
  const QFontMetricsF fm(Font);
  double label = 0;
  for (double t : NiceTicks(QCPRange(Lower, Upper), 5))
    label = std::max(label, fm.horizontalAdvance(Number(t)));
  label = std::max(label, fm.horizontalAdvance(Number(Upper)));
  return 8.0 + std::max(10.0, fm.height() * 0.8) + 4.0 + label + 6.0;
}

void DrawColourScale(QPainter* Painter, const QRectF& Rect, const QCPColorGradient& Gradient,
                     double Lower, double Upper, const QString& Title) {
  // The negated comparison also rejects NaN limits, and it keeps the division by Upper - Lower
  // below away from zero.
  if (!(Upper > Lower) || Rect.height() < 40) return;
  Painter->save();
  const QFontMetricsF fm(Painter->font());
  const double barWidth = std::max(10.0, fm.height() * 0.8);
  const double barLeft = Rect.left() + 8.0;
  const double barTop = Rect.top() + 1.8 * fm.height();
  const double barHeight = std::max(20.0, Rect.height() - 1.8 * fm.height() - fm.height());
  Painter->setPen(Qt::black);
  // The text box reaches 2000 pixels to the left of the right edge, so a title wider than the
  // scale extends to the left instead of being cut off.
  Painter->drawText(QRectF(Rect.right() - 2000.0, Rect.top(), 2000.0, 1.4 * fm.height()),
                    Qt::AlignRight | Qt::AlignVCenter, Title);
  // A copy is needed because QCPColorGradient::color is not a const method.
  QCPColorGradient gradient = Gradient;
  const int steps = 100;
  Painter->setPen(Qt::NoPen);
  for (int i = 0; i < steps; ++i) {
    const double v = (i + 0.5) / steps;
    Painter->setBrush(QColor::fromRgb(gradient.color(v, QCPRange(0.0, 1.0))));
    const double y0 = barTop + barHeight * (1.0 - static_cast<double>(i + 1) / steps);
    // Strip 0 is the lowest, with the colour for 0.005 of the range. The extra 0.6 pixel makes
    // neighbouring strips overlap, so no background shows between them.
    Painter->drawRect(QRectF(barLeft, y0, barWidth, barHeight / steps + 0.6));
  }
  Painter->setBrush(Qt::NoBrush);
  Painter->setPen(QPen(Qt::black, 0));
  Painter->drawRect(QRectF(barLeft, barTop, barWidth, barHeight));
  const double labelLeft = barLeft + barWidth + 4.0;
  for (double t : NiceTicks(QCPRange(Lower, Upper), 5)) {
    const double y = barTop + barHeight * (1.0 - (t - Lower) / (Upper - Lower));
    Painter->drawLine(QPointF(barLeft + barWidth, y), QPointF(barLeft + barWidth + 3.0, y));
    Painter->drawText(QRectF(labelLeft, y - fm.height() / 2, 200.0, fm.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, Number(t));
  }
  Painter->restore();
}

// A QCustomPlot can add new plottables to its legend by itself, hence the explicit removal. The
// event filter on the plot is what lets eventFilter see mouse events before the plot handles them.
TSurface3DPlot::TSurface3DPlot(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis), gradient_(QCPColorGradient::gpJet) {
  setName("3D Spectrum");
  removeFromLegend();
  parentPlot()->installEventFilter(this);
}

// Values are stored row by row: row i, column j is at i * Columns + j, with rows along x and
// columns along depth. Surplus values are cut off. Too few values, or a count that is not
// positive, leave an empty grid for which no surface is drawn.
void TSurface3DPlot::SetGrid(int Rows, int Columns, const QCPRange& X, const QCPRange& Depth,
                             const std::vector<double>& Values) {
  const bool ok =
      Rows > 0 && Columns > 0 &&
      Values.size() >= static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns);
  rows_ = ok ? Rows : 0;
  columns_ = ok ? Columns : 0;
  x_ = X;
  depth_ = Depth;
  values_.assign(Values.begin(), ok ? Values.begin() + static_cast<std::ptrdiff_t>(Rows) * Columns
                                    : Values.begin());
  // NaN and infinity become 0 here, so the maxima taken in BuildDrawGrid and the projected points
  // stay finite.
  for (double& v : values_)
    if (!std::isfinite(v)) v = 0.0;
  BuildDrawGrid();
}

void TSurface3DPlot::SetXRange(const QCPRange& X) {
  xShown_ = X;
  // A range whose upper end is not above its lower end switches the setting off, and the grid's
  // own x range applies again.
  xSet_ = X.upper > X.lower;
  BuildDrawGrid();
}

// No rebuild is needed, unlike for x: the condensed grid does not depend on the shown depth range,
// which is read only when drawing.
void TSurface3DPlot::SetDepthRange(const QCPRange& Depth) {
  depthShown_ = Depth;
  depthSet_ = Depth.upper > Depth.lower;
}

void TSurface3DPlot::SetTitles(const TShadowText& X, const TShadowText& Depth,
                               const std::string& Value) {
  xTitle_ = X;
  depthTitle_ = Depth;
  valueTitle_ = Value;
}

// Splits the rows and columns into equal blocks and keeps the maximum of each, so a narrow peak
// survives the condensing, which an average or every nth sample could lose. With 500 rows shown
// the block is (500 + 159) / 160 = 4 rows and 125 rows are drawn. The maxima start from 0, so
// negative values are drawn as 0.
void TSurface3DPlot::BuildDrawGrid() {
  drawRows_ = drawColumns_ = 0;
  drawX_.clear(), drawDepth_.clear(), drawValues_.clear();
  zMax_ = 0;
  if (rows_ < 1 || columns_ < 1) return;
  auto rowX = [&](int i) {
    return rows_ > 1 ? x_.lower + i * (x_.upper - x_.lower) / (rows_ - 1) : x_.lower;
  };
  auto columnDepth = [&](int j) {
    return columns_ > 1 ? depth_.lower + j * (depth_.upper - depth_.lower) / (columns_ - 1)
                        : depth_.lower;
  };
  int last = rows_ - 1;
  if (xSet_)
    while (last > 0 && rowX(last) > xShown_.upper + 1e-12 * std::abs(xShown_.upper)) --last;
  const int shownRows = last + 1;
  const int rowBlock = (shownRows + kMaxDrawRows - 1) / kMaxDrawRows;
  const int columnBlock = (columns_ + kMaxDrawColumns - 1) / kMaxDrawColumns;
  drawRows_ = (shownRows + rowBlock - 1) / rowBlock;
  drawColumns_ = (columns_ + columnBlock - 1) / columnBlock;
  drawValues_.assign(static_cast<std::size_t>(drawRows_) * drawColumns_, 0.0);
  for (int bi = 0; bi < drawRows_; ++bi) {
    const int i0 = bi * rowBlock, i1 = std::min(shownRows, i0 + rowBlock);
    // A block stands at the position of its middle row: rows 0 to 3 give (0 + 4 - 1) / 2 = row 1.
    // The last block may be shorter, which is why i1 is used and not the block size.
    drawX_.push_back(rowX((i0 + i1 - 1) / 2));
    for (int bj = 0; bj < drawColumns_; ++bj) {
      const int j0 = bj * columnBlock, j1 = std::min(columns_, j0 + columnBlock);
      double m = 0;
      for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
          m = std::max(m, values_[static_cast<std::size_t>(i) * columns_ + j]);
      drawValues_[static_cast<std::size_t>(bi) * drawColumns_ + bj] = m;
      zMax_ = std::max(zMax_, m);
    }
  }
  for (int bj = 0; bj < drawColumns_; ++bj) {
    const int j0 = bj * columnBlock, j1 = std::min(columns_, j0 + columnBlock);
    drawDepth_.push_back(columnDepth((j0 + j1 - 1) / 2));
  }
}

// Half a degree per pixel. The rotation is kept above 0 and up to 360, so 350 degrees and a drag
// of 40 pixels end at 10. The elevation stops at 270, the view straight down, and at 360, the view
// level with the floor.
void TSurface3DPlot::TurnBy(double dxPixels, double dyPixels) {
  double r = std::fmod(view_.Rotation + 0.5 * dxPixels, 360.0);
  if (r <= 0) r += 360.0;
  view_.Rotation = r;
  view_.Elevation = std::clamp(view_.Elevation + 0.5 * dyPixels, 270.0, 360.0);
}

void TSurface3DPlot::SetRotateToolActive(bool Active) {
  rotateTool_ = Active;
  // An unfinished drag is dropped, so a later mouse move cannot turn the view without a new press.
  dragging_ = false;
}

bool TSurface3DPlot::eventFilter(QObject* watched, QEvent* event) {
  // Returning false hands the event on to the plot; true consumes it, so the plot's own mouse
  // handling does not act on the same drag.
  if (watched != parentPlot() || !rotateTool_ || !visible()) return false;
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      dragFrom_ = mouse->position();
      return true;
    case QEvent::MouseMove:
      if (!dragging_) return false;
      TurnBy(mouse->position().x() - dragFrom_.x(), mouse->position().y() - dragFrom_.y());
      // The start point moves along with the mouse, so each move event turns the view only by the
      // distance since the one before.
      dragFrom_ = mouse->position();
      // Queued, so that a quick series of move events is merged into fewer repaints; the release
      // then repaints at once.
      parentPlot()->replot(QCustomPlot::rpQueuedReplot);
      return true;
    case QEvent::MouseButtonRelease:
      if (!dragging_ || mouse->button() != Qt::LeftButton) return false;
      dragging_ = false;
      parentPlot()->replot();
      return true;
    case QEvent::MouseButtonDblClick:
      // Qt sends this event in place of the second press, so it has to be consumed separately.
      return mouse->button() == Qt::LeftButton;
    default:
      return false;
  }
}

// Leaves two text lines free at the top and the colour scale's width plus 8 at the right. The
// width is computed for the same limits, 0 to zMax_ or 1, that draw passes to DrawColourScale.
QRectF TSurface3DPlot::BoxRect(const QRectF& AxisRect) const {
  const QFont font = parentPlot() ? parentPlot()->font() : QFont();
  const double scale = ColourScaleWidth(font, 0.0, zMax_ > 0 ? zMax_ : 1.0);
  const QFontMetricsF fm(font);
  return AxisRect.adjusted(4.0, 2.0 * fm.height(), -scale - 8.0, -4.0);
}

// Maps a data point to a pixel and a viewing depth, where a larger depth is farther away. The
// ranges become -1 to 1 across and in depth and the value -0.55 to 0.55 in height; the point is
// then turned about the vertical axis, tilted, shrunk by perspective and fitted to Rect. An empty
// range puts the point in the middle of that direction.
TProjectedPoint TSurface3DPlot::Project(double x, double value, double depth,
                                        const QRectF& Rect) const {
  const QCPRange xs = xSet_ ? xShown_ : x_;
  const QCPRange ds = depthSet_ ? depthShown_ : depth_;
  const double u = xs.size() > 0 ? 2.0 * (x - xs.lower) / xs.size() - 1.0 : 0.0;
  const double w = ds.size() > 0 ? 2.0 * (depth - ds.lower) / ds.size() - 1.0 : 0.0;
  const double v = (zMax_ > 0 ? value / zMax_ : 0.0) * 2.0 * kHalfHeight - kHalfHeight;
  const double a = (360.0 - view_.Rotation) * kRadians;
  const double b = (360.0 - view_.Elevation) * kRadians;
  const double xr = u * std::cos(a) + w * std::sin(a);
  const double zr = -u * std::sin(a) + w * std::cos(a);
  const double ys = v * std::cos(b) + zr * std::sin(b);
  const double dz = zr * std::cos(b) - v * std::sin(b);
  // Perspective: farther points drawn smaller, by at most the ratio of the viewing distance.
  const double f =
      view_.Perspective > 0 ? [&] {
        // A Perspective of 50 gives a distance of 4, and a point at depth 1 is then scaled by 4 /
        // 5. Inside the box the depth stays within about 1.52 either way, so the minimum of 2.5
        // keeps the divisor positive.
        const double distance = std::max(2.5, 200.0 / view_.Perspective);
        return distance / (distance + dz);
      }()
                            : 1.0;
  // The box fitted to Rect for any rotation: its horizontal reach is at most the half diagonal.
  const double reachX = std::numbers::sqrt2;
  const double reachY =
      kHalfHeight * std::abs(std::cos(b)) + std::numbers::sqrt2 * std::abs(std::sin(b));
  // A Zoom of 60 makes the box fill 95 percent of the fitted size.
  const double k = 0.95 * view_.Zoom / 60.0;
  double sx = Rect.width() / 2.0 / reachX * k, sy = Rect.height() / 2.0 / reachY * k;
  // Limits the stretching to 1.6 in either direction: scales of 300 and 100 become 160 and 100, so
  // a wide, low chart does not distort the box further.
  sx = std::min(sx, 1.6 * sy);
  sy = std::min(sy, 1.6 * sx);
  return {QPointF(Rect.center().x() + xr * sx * f,
                  Rect.center().y() - ys * sy * f + view_.VerticalOffset),
          dz};
}

// QCustomPlot takes a negative distance as no hit, so clicks do not select the surface.
double TSurface3DPlot::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TSurface3DPlot::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = rows_ > 0;
  return xSet_ ? xShown_ : x_;
}

QCPRange TSurface3DPlot::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  foundRange = rows_ > 0;
  return QCPRange(0.0, zMax_ > 0 ? zMax_ : 1.0);
}

// Called twice by draw: with front false before the cells, for the floor they cover, and with
// front true after them, so that lines, ticks and titles stay on top.
void TSurface3DPlot::DrawAxes(QCPPainter* painter, const QRectF& rect, bool front) const {
  const QCPRange xs = xSet_ ? xShown_ : x_;
  const QCPRange ds = depthSet_ ? depthShown_ : depth_;
  auto at = [&](double x, double d) { return Project(x, 0.0, d, rect); };
  const TProjectedPoint c00 = at(xs.lower, ds.lower), c10 = at(xs.upper, ds.lower),
                        c11 = at(xs.upper, ds.upper), c01 = at(xs.lower, ds.upper);
  if (!front) {
    // The floor under the surface.
    painter->setPen(QPen(QColor(120, 120, 120), 0));
    painter->setBrush(QColor(235, 235, 235));
    const QPointF floor[4] = {c00.Pixel, c10.Pixel, c11.Pixel, c01.Pixel};
    painter->drawPolygon(floor, 4);
    return;
  }
  const QFontMetricsF fm(painter->font());
  const QPointF centre = (c00.Pixel + c10.Pixel + c11.Pixel + c01.Pixel) / 4.0;
  auto outward = [&](const QPointF& p0, const QPointF& p1) {
    const QPointF mid = (p0 + p1) / 2.0;
    QPointF n = mid - centre;
    const double len = std::hypot(n.x(), n.y());
    // If the edge's middle coincides with the floor's centre there is no direction to normalise,
    // and straight down is used instead of dividing by zero.
    return len > 0 ? n / len : QPointF(0, 1);
  };
  // Moves the text's centre out by 6 pixels plus half its extent in that direction. For a text box
  // 30 wide and a direction straight to the right the centre lies 21 pixels away, so the text
  // begins 6 pixels from the axis and clears the 4-pixel tick.
  auto label = [&](const QPointF& at, const QPointF& dir, const QString& text) {
    const double tw = fm.horizontalAdvance(text) + 2.0, th = fm.height();
    const QPointF c =
        at + dir * (6.0 + 0.5 * std::abs(dir.x()) * tw + 0.5 * std::abs(dir.y()) * th);
    painter->drawText(QRectF(c.x() - tw / 2, c.y() - th / 2, tw, th), Qt::AlignCenter, text);
  };
  painter->setPen(QPen(Qt::black, 0));
  painter->setBrush(Qt::NoBrush);
  // Width axis on the floor edge nearer the viewer, depth axis on the nearer side edge.
  const bool xNear = (c00.Depth + c10.Depth) <= (c01.Depth + c11.Depth);
  const double xd = xNear ? ds.lower : ds.upper;
  const bool dNear = (c10.Depth + c11.Depth) <= (c00.Depth + c01.Depth);
  const double dx = dNear ? xs.upper : xs.lower;
  {
    const QPointF p0 = at(xs.lower, xd).Pixel, p1 = at(xs.upper, xd).Pixel;
    painter->drawLine(p0, p1);
    const QPointF dir = outward(p0, p1);
    for (double t : NiceTicks(xs, 6)) {
      const QPointF p = at(t, xd).Pixel;
      painter->drawLine(p, p + dir * 4.0);
      label(p, dir, Number(t));
    }
    if (!xTitle_.Text.empty()) {
      const QPointF mid = (p0 + p1) / 2.0 + dir * (2.6 * fm.height());
      painter->save();
      painter->translate(mid);
      // QPainter turns clockwise for positive angles, so a positive TitleAngle turns the title
      // counterclockwise about its own centre, to which the origin was moved.
      painter->rotate(-view_.TitleAngle);
      const double tw = fm.horizontalAdvance(QString::fromStdString(xTitle_.Text)) + 4.0;
      DrawShadowText(painter, QRectF(-tw / 2, -fm.height() / 2, tw, fm.height()), Qt::AlignCenter,
                     xTitle_);
      painter->restore();
    }
  }
  {
    const QPointF p0 = at(dx, ds.lower).Pixel, p1 = at(dx, ds.upper).Pixel;
    painter->setPen(QPen(Qt::black, 0));
    painter->drawLine(p0, p1);
    const QPointF dir = outward(p0, p1);
    // Ticks set by the caller take precedence over computed ones. They may lie outside the shown
    // range, so the loop skips those.
    const std::vector<double> ticks = depthTicks_.empty() ? NiceTicks(ds, 6) : depthTicks_;
    for (double t : ticks) {
      if (t < ds.lower - 1e-9 || t > ds.upper + 1e-9) continue;
      const QPointF p = at(dx, t).Pixel;
      painter->setPen(QPen(Qt::black, 0));
      painter->drawLine(p, p + dir * 4.0);
      label(p, dir, Number(t));
    }
    if (!depthTitle_.Text.empty()) {
      const QPointF mid = (p0 + p1) / 2.0 + dir * (3.0 * fm.height());
      const double tw = fm.horizontalAdvance(QString::fromStdString(depthTitle_.Text)) + 4.0;
      DrawShadowText(painter, QRectF(mid.x() - tw / 2, mid.y() - fm.height() / 2, tw, fm.height()),
                     Qt::AlignCenter, depthTitle_);
    }
  }
}

void TSurface3DPlot::draw(QCPPainter* painter) {
  if (!keyAxis()) return;
  const QRectF axisRect(keyAxis()->axisRect()->rect());
  if (axisRect.width() < 20 || axisRect.height() < 20) return;
  const QRectF rect = BoxRect(axisRect);
  painter->save();
  painter->setFont(parentPlot()->font());
  DrawAxes(painter, rect, false);
  // A cell needs two rows and two columns; a smaller grid shows only the floor, axes and colour
  // scale.
  if (drawRows_ > 1 && drawColumns_ > 1) {
    const std::size_t n = static_cast<std::size_t>(drawRows_) * drawColumns_;
    pixels_.resize(n);
    depths_.resize(n);
    for (int i = 0; i < drawRows_; ++i)
      for (int j = 0; j < drawColumns_; ++j) {
        const std::size_t k = static_cast<std::size_t>(i) * drawColumns_ + j;
        const TProjectedPoint p = Project(drawX_[static_cast<std::size_t>(i)], drawValues_[k],
                                          drawDepth_[static_cast<std::size_t>(j)], rect);
        pixels_[k] = p.Pixel;
        depths_[k] = p.Depth;
      }
    // There is one cell fewer than points in each direction, so cell and point numbers differ.
    // With 5 columns of points there are 4 of cells: cell 6 is in row 1, column 2, and its first
    // corner is point 1 * 5 + 2 = 7.
    const int cellColumns = drawColumns_ - 1;
    const int cells = (drawRows_ - 1) * cellColumns;
    order_.resize(static_cast<std::size_t>(cells));
    std::iota(order_.begin(), order_.end(), 0);
    auto cellDepth = [&](int c) {
      const std::size_t k =
          static_cast<std::size_t>(c / cellColumns) * drawColumns_ + c % cellColumns;
      // The sum of the corner depths orders the cells just as their mean would, without a
      // division.
      return depths_[k] + depths_[k + 1] + depths_[k + drawColumns_] +
             depths_[k + drawColumns_ + 1];
    };
    // Painter's order: the farthest cells first, the nearer ones drawn over them.
    std::sort(order_.begin(), order_.end(),
              [&](int a, int b) { return cellDepth(a) > cellDepth(b); });
    const QCPRange zRange(0.0, zMax_ > 0 ? zMax_ : 1.0);
    // The distance between the first two points stands in for the size of all cells. Above 4
    // pixels the cells get a faint mesh; below that the lines would darken the surface, so each
    // outline takes its cell's own colour.
    const double cellPixels =
        std::hypot(pixels_[1].x() - pixels_[0].x(), pixels_[1].y() - pixels_[0].y());
    const QPen mesh(QColor(0, 0, 0, 70), 0);
    for (int c : order_) {
      const std::size_t k =
          static_cast<std::size_t>(c / cellColumns) * drawColumns_ + c % cellColumns;
      const double z = 0.25 * (drawValues_[k] + drawValues_[k + 1] + drawValues_[k + drawColumns_] +
                               drawValues_[k + drawColumns_ + 1]);
      QRgb rgb = 0;
      gradient_.colorize(&z, zRange, &rgb, 1);
      const QColor colour = QColor::fromRgb(rgb);
      painter->setBrush(colour);
      painter->setPen(cellPixels > 4.0 ? mesh : QPen(colour, 0));
      // The corners go round the cell in order; swapping the last two would make the polygon cross
      // itself.
      const QPointF quad[4] = {pixels_[k], pixels_[k + drawColumns_], pixels_[k + drawColumns_ + 1],
                               pixels_[k + 1]};
      painter->drawPolygon(quad, 4);
    }
  }
  DrawAxes(painter, rect, true);
  // This rectangle is as wide as the ColourScaleWidth that BoxRect took off, because the gap of 8
  // is subtracted again here.
  DrawColourScale(painter,
                  QRectF(rect.right() + 8.0, axisRect.top() + 4.0,
                         axisRect.right() - rect.right() - 8.0, axisRect.height() - 8.0),
                  gradient_, 0.0, zMax_ > 0 ? zMax_ : 1.0, QString::fromStdString(valueTitle_));
  painter->restore();
}

// QCustomPlot requires this method of each plottable; it is used only if the surface is put back
// in the legend, and then shows a plain patch.
void TSurface3DPlot::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->fillRect(rect, QBrush(Qt::darkCyan));
}
