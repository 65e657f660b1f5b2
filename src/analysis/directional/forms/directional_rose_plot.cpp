/*
 * Draws a directional spectrum as a polar rose of coloured cells inside a QCustomPlot axis
 * rectangle, with frequency rings, labelled rays, a colour scale and an orientation note. SetData
 * copies the prepared chart data and derives the peak density and the angle for the ring labels;
 * draw then maps all of the rose through one transform from RoseTransform. That transform shrinks
 * the rose to clear the two corner boxes, so the box functions must follow the layout of the
 * functions that draw there. The axis ranges reported to the plot do not affect the size of the
 * drawing.
 */
#include "analysis/directional/forms/directional_rose_plot.h"

#include <algorithm>
#include <cmath>

QCPColorGradient DirectionalRoseGradient() { return QCPColorGradient(QCPColorGradient::gpJet); }

void DrawRoseColourScale(QCPPainter* Painter, const QRectF& Rect, const QCPColorGradient& Gradient,
                         double ZMax, const QFont& Font) {
  // Without a positive peak, or in a rectangle under 40 pixels either way, there is nothing useful
  // to show; the negated comparison also stops a peak that is not a number.
  if (!(ZMax > 0.0) || Rect.width() < 40 || Rect.height() < 40) return;
  Painter->save();
  Painter->setFont(Font);
  const QFontMetricsF fm(Font);
  const QString unit = QString::fromUtf8(kRoseDensityUnit);
  const QString top = QString::number(ZMax, 'g', 3), bottom = QStringLiteral("0");
  const double labelWidth = std::max(fm.horizontalAdvance(top), fm.horizontalAdvance(bottom));
  const double barWidth = std::max(6.0, fm.height() * 0.6);
  const double barHeight = std::max(3.0 * fm.height(), Rect.height() * 0.3);
  const double right = Rect.right() - 4.0;
  const double barLeft = right - labelWidth - 3.0 - barWidth;
  // The unit line takes one text height, and the top label, centred on the bar's upper end,
  // reaches half a height above it. An offset of 1.6 heights therefore leaves 0.1 between them.
  const double barTop = Rect.top() + 4.0 + 1.6 * fm.height();
  // The unit above the bar, right-aligned to the corner.
  Painter->setPen(Qt::black);
  Painter->drawText(QRectF(Rect.left(), Rect.top() + 4.0, right - Rect.left(), fm.height()),
                    Qt::AlignRight | Qt::AlignVCenter, unit);
  const int steps = 64;
  QCPColorGradient gradient = Gradient;  // color() caches its levels
  Painter->setPen(Qt::NoPen);
  const QCPRange range(0.0, 1.0);
  for (int i = 0; i < steps; ++i) {
    // Each strip takes the colour at its middle, from 0.5/64 at the bottom to 63.5/64 at the top.
    const double v = (i + 0.5) / steps;
    Painter->setBrush(QColor::fromRgb(gradient.color(v, range)));
    // Strip 0 lies at the bottom because screen y grows downwards. The extra 0.5 pixel of height
    // overlaps the strip drawn before, which keeps thin gaps from showing between them.
    const double y0 = barTop + barHeight * (1.0 - static_cast<double>(i + 1) / steps);
    Painter->drawRect(QRectF(barLeft, y0, barWidth, barHeight / steps + 0.5));
  }
  Painter->setBrush(Qt::NoBrush);
  // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the painter's scale.
  Painter->setPen(QPen(Qt::black, 0));
  Painter->drawRect(QRectF(barLeft, barTop, barWidth, barHeight));
  const double labelLeft = barLeft + barWidth + 3.0;
  Painter->drawText(QRectF(labelLeft, barTop - fm.height() / 2, labelWidth, fm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, top);
  Painter->drawText(
      QRectF(labelLeft, barTop + barHeight - fm.height() / 2, labelWidth, fm.height()),
      Qt::AlignLeft | Qt::AlignVCenter, bottom);
  Painter->restore();
}

void DrawRoseOrientationNote(QCPPainter* Painter, const QRectF& Rect, const QFont& Font) {
  Painter->save();
  Painter->setFont(Font);
  Painter->setPen(Qt::black);
  const QFontMetricsF fm(Font);
  // The degree signs are written as UTF-8 bytes, so the text has to go through fromUtf8. It has
  // three lines, which the height below and RoseOrientationNoteBox both count on.
  const QString text = QString::fromUtf8(
      "Direction waves travel towards\n0\xC2\xB0 (top) = +x of the gauge plan,\n"
      "90\xC2\xB0 = +y; angles clockwise");
  const double h = 3.0 * fm.lineSpacing();
  Painter->drawText(QRectF(Rect.left() + 4.0, Rect.bottom() - 4.0 - h, Rect.width(), h),
                    Qt::AlignLeft | Qt::AlignBottom, text);
  Painter->restore();
}

void DrawRoseRingLabel(QCPPainter* Painter, const QPointF& At, const QString& Text) {
  const QFontMetricsF fm(Painter->font());
  // The box is the text with 2 pixels to spare on each side, centred on the point. Its white is
  // slightly transparent (225 of 255), so the ring beneath shows through faintly.
  const QRectF box(At.x() - fm.horizontalAdvance(Text) / 2.0 - 2.0, At.y() - fm.height() / 2.0,
                   fm.horizontalAdvance(Text) + 4.0, fm.height());
  Painter->save();
  Painter->setPen(Qt::NoPen);
  Painter->setBrush(QColor(255, 255, 255, 225));
  Painter->drawRect(box);
  Painter->setPen(Qt::black);
  Painter->drawText(box, Qt::AlignCenter, Text);
  Painter->restore();
}

TDirectionalRosePlot::TDirectionalRosePlot(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis), gradient_(DirectionalRoseGradient()) {
  setName("3D Rose");
  // The rose explains itself (colour scale and note); it has no line or area to list.
  removeFromLegend();
}

void TDirectionalRosePlot::SetData(const TDirectionalChartData& Data) {
  cells_ = Data.Rose;
  // Starting at zero means that an empty rose gives a peak of 0, which the drawing code treats as
  // no scale.
  zMax_ = 0.0;
  for (const TRoseCell& c : cells_) zMax_ = std::max(zMax_, c.Z);
  // A failed analysis gets limit 0, which makes getKeyRange report that it has no range.
  fmax_ = Data.Failed ? 0.0 : Data.Fmax;
  ringStep_ = Data.RingStep;
  rings_ = Data.Rings;
  ringLabels_ = Data.RingLabels;
  rayLabels_ = Data.RayLabels;
  rayX_ = Data.RayX;
  rayY_ = Data.RayY;
  labelsLeft_ = Data.LabelsLeft;
  labelsTop_ = Data.LabelsTop;
  // Depends on cells_ being replaced first; otherwise the labels would be placed by the previous
  // rose.
  labelAngle_ = QuietestRoseAngle(cells_);
  caption_ = Data.Failed   ? std::string()
             : rings_ == 0 ? std::string("No energy in the spectrum: no rose to draw")
                           : std::string();
}

void TDirectionalRosePlot::Clear() { SetData(TDirectionalChartData{}); }

// A negative distance tells QCustomPlot that the point misses the plottable, so clicks do not
// select the rose.
double TDirectionalRosePlot::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TDirectionalRosePlot::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  // The whole rose out to the frequency limit, with room for the ray labels.
  const double r = 1.2 * fmax_;
  // With a limit of 0 the range would have no width, so it is reported as not found. A limit of
  // 0.5 gives -0.6 to 0.6.
  foundRange = fmax_ > 0.0;
  return QCPRange(-r, r);
}

QCPRange TDirectionalRosePlot::getValueRange(bool& foundRange, QCP::SignDomain,
                                             const QCPRange&) const {
  // The rose is round, so both axes need the same extent.
  return getKeyRange(foundRange, QCP::sdBoth);
}

// The width covers the wider of the unit text and the bar with its labels, plus 8 pixels of
// margin. The last text height holds the half of the lower label that hangs below the bar, with
// some room to spare. For a text height of 15 in a rectangle 400 high, the box is 4 + 24 + 120 +
// 15 = 163 high.
QRectF RoseColourScaleBox(const QRectF& Rect, const QFont& Font, double ZMax) {
  // As DrawRoseColourScale lays it out.
  const QFontMetricsF fm(Font);
  const double labelWidth = std::max(fm.horizontalAdvance(QString::number(ZMax, 'g', 3)),
                                     fm.horizontalAdvance(QStringLiteral("0")));
  const double barWidth = std::max(6.0, fm.height() * 0.6);
  const double width = std::max(fm.horizontalAdvance(QString::fromUtf8(kRoseDensityUnit)),
                                labelWidth + 3.0 + barWidth) +
                       8.0;
  const double height =
      4.0 + 1.6 * fm.height() + std::max(3.0 * fm.height(), Rect.height() * 0.3) + fm.height();
  return QRectF(Rect.right() - width, Rect.top(), width, height);
}

QRectF RoseOrientationNoteBox(const QRectF& Rect, const QFont& Font) {
  const QFontMetricsF fm(Font);
  // Only this one line of the note is measured, so a change to the note's wording has to be made
  // here as well.
  const double width =
      fm.horizontalAdvance(QString::fromUtf8("0\xC2\xB0 (top) = +x of the gauge plan,")) + 8.0;
  const double height = 3.0 * fm.lineSpacing() + 8.0;
  return QRectF(Rect.left(), Rect.bottom() - height, width, height);
}

QTransform TDirectionalRosePlot::RoseTransform(const QRectF& Rect, const QFont& Font) const {
  // Centred and as large as the rectangle allows with one scale on both axes (the rings stay
  // round), whatever the axis ranges, clear of the colour scale and the note in the corners,
  // with room for the ray labels.
  const QFontMetricsF fm(Font);
  // The radius in data units that must fit: for a limit of 0.5 and three rings of 0.2, the larger
  // of 0.6 and 0.66. The tiny last value keeps the division below defined when there is no data.
  const double reach = std::max({1.2 * fmax_, 1.1 * ringStep_ * rings_, 1e-300});
  const double labels = fm.height() + 0.5 * fm.horizontalAdvance(QStringLiteral("330\u00B0")) + 6.0;
  const QPointF c = Rect.center();
  double radius = std::min(Rect.width(), Rect.height()) / 2.0;
  // An empty rose gets no colour scale or note in draw, so it may use the full circle.
  if (!cells_.empty()) {
    // The nearest point of each corner box to the centre bounds the circle.
    for (const QRectF& box :
         {RoseColourScaleBox(Rect, Font, zMax_), RoseOrientationNoteBox(Rect, Font)}) {
      // Each difference is zero when the centre lies within the box's span on that axis. For a
      // centre at (200, 200) and a box from (0, 340) to (150, 400), dx is 50 and dy 140, so the
      // radius is cut to about 149 pixels.
      const double dx = std::max({box.left() - c.x(), c.x() - box.right(), 0.0});
      const double dy = std::max({box.top() - c.y(), c.y() - box.bottom(), 0.0});
      radius = std::min(radius, std::hypot(dx, dy));
    }
  }
  // At least 10 pixels are kept for the rose, so the scale stays positive in a rectangle too small
  // for the labels.
  const double scale = std::max(10.0, radius - labels) / reach;
  QTransform t;
  // Qt applies the later call to a point first, so points are scaled about the origin and then
  // moved to the centre. The negative y scale makes positive y point up on the screen.
  t.translate(c.x(), c.y());
  t.scale(scale, -scale);
  return t;
}

void TDirectionalRosePlot::draw(QCPPainter* painter) {
  QCPAxis* x = keyAxis();
  if (!x) return;
  const QRectF rect(x->axisRect()->rect());
  // The painter's font is used both for the fit here and for the scale and note below; different
  // fonts would make the reserved boxes wrong.
  const QTransform t = RoseTransform(rect, painter->font());
  // Points are mapped one by one rather than setting the transform on the painter, so pen widths
  // and text keep their pixel sizes. Angles are in radians, counted from the right, with pi/2
  // pointing up.
  auto px = [&](double radius, double angle) {
    return t.map(QPointF(radius * std::cos(angle), radius * std::sin(angle)));
  };
  const QPointF centre = t.map(QPointF(0, 0));
  const double scale = t.m11();
  painter->setPen(Qt::NoPen);
  // With no positive density the range falls back to 0 to 1, which avoids a range of zero width.
  const QCPRange zRange(0.0, zMax_ > 0.0 ? zMax_ : 1.0);
  for (const TRoseCell& c : cells_) {
    QRgb rgb = 0;
    gradient_.colorize(&c.Z, zRange, &rgb, 1);
    painter->setBrush(QColor::fromRgb(rgb));
    // The corners go round the cell in order, so the polygon does not cross itself; the arcs
    // become straight chords.
    const QPointF corners[4] = {px(c.R0, c.A0), px(c.R1, c.A0), px(c.R1, c.A1), px(c.R0, c.A1)};
    painter->drawPolygon(corners, 4);
  }
  painter->setBrush(Qt::NoBrush);
  QPen ring(Qt::black, 1, Qt::DotLine);
  for (int m = 1; m <= rings_; ++m) {
    painter->setPen(ring);
    const double r = m * ringStep_ * scale;
    painter->drawEllipse(centre, r, r);
  }
  // The ring labels where the rose holds least energy, each on a white box.
  for (int m = 1; m <= rings_; ++m) {
    // Rings beyond the end of the label list are drawn without a label. This second loop runs
    // after all rings are drawn, so no ring crosses a label box.
    if (static_cast<std::size_t>(m - 1) >= ringLabels_.size()) break;
    DrawRoseRingLabel(painter, px(m * ringStep_, labelAngle_),
                      QString::fromStdString(ringLabels_[static_cast<std::size_t>(m - 1)]));
  }
  // The compass rays with their labels just beyond the ends, centred on the ray's direction so
  // that neighbours never overlap.
  const QFontMetricsF fm(painter->font());
  for (std::size_t j = 0; j < rayX_.size(); ++j) {
    const QPointF end = t.map(QPointF(rayX_[j], rayY_[j]));
    painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter->drawLine(centre, end);
    if (j >= rayLabels_.size()) continue;
    const QString text = QString::fromStdString(rayLabels_[j]);
    const double len = std::hypot(end.x() - centre.x(), end.y() - centre.y());
    // A ray of zero length has no direction to place a label along, and dividing by its length
    // would fail.
    if (!(len > 0)) continue;
    const QPointF dir = (end - centre) / len;
    const double tw = fm.horizontalAdvance(text) + 2.0, th = fm.height();
    // The label's centre moves out by 3 pixels plus half its extent along the ray. A vertical ray
    // with text 15 high gives 10.5 pixels; a horizontal one with text 30 wide gives 18.
    const QPointF at =
        end + dir * (3.0 + 0.5 * std::abs(dir.x()) * tw + 0.5 * std::abs(dir.y()) * th);
    painter->setPen(Qt::black);
    painter->drawText(QRectF(at.x() - tw / 2, at.y() - th / 2, tw, th), Qt::AlignCenter, text);
  }
  if (!cells_.empty()) {
    DrawRoseColourScale(painter, rect, gradient_, zMax_, painter->font());
    DrawRoseOrientationNote(painter, rect, painter->font());
  }
  if (!caption_.empty()) {
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, QString::fromStdString(caption_));
  }
}

void TDirectionalRosePlot::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  // QCustomPlot requires every plottable to implement this, even though the constructor takes the
  // rose out of the legend.
  painter->fillRect(rect, QBrush(Qt::darkCyan));
}
