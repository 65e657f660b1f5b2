#include "analysis/directional/forms/directional_rose_plot.h"

#include <algorithm>
#include <cmath>

TDirectionalRosePlot::TDirectionalRosePlot(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis), gradient_(QCPColorGradient::gpJet) {
  setName("3D Rose");
}

void TDirectionalRosePlot::SetData(const TDirectionalChartData& Data) {
  cells_ = Data.Rose;
  zMax_ = 0.0;
  for (const TRoseCell& c : cells_) zMax_ = std::max(zMax_, c.Z);
  fmax_ = Data.Failed ? 0.0 : Data.Fmax;
  ringStep_ = Data.RingStep;
  rings_ = Data.Rings;
  ringLabels_ = Data.RingLabels;
  rayLabels_ = Data.RayLabels;
  rayX_ = Data.RayX;
  rayY_ = Data.RayY;
  labelsLeft_ = Data.LabelsLeft;
  labelsTop_ = Data.LabelsTop;
  caption_ = Data.Failed   ? std::string()
             : rings_ == 0 ? std::string("No energy in the spectrum: no rose to draw")
                           : std::string();
}

void TDirectionalRosePlot::Clear() { SetData(TDirectionalChartData{}); }

double TDirectionalRosePlot::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange TDirectionalRosePlot::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  // The whole rose out to the frequency limit, with room for the ray labels.
  const double r = 1.2 * fmax_;
  foundRange = fmax_ > 0.0;
  return QCPRange(-r, r);
}

QCPRange TDirectionalRosePlot::getValueRange(bool& foundRange, QCP::SignDomain,
                                             const QCPRange&) const {
  return getKeyRange(foundRange, QCP::sdBoth);
}

void TDirectionalRosePlot::draw(QCPPainter* painter) {
  QCPAxis* x = keyAxis();
  QCPAxis* y = valueAxis();
  if (!x || !y) return;
  auto px = [&](double radius, double angle) {
    return QPointF(x->coordToPixel(radius * std::cos(angle)),
                   y->coordToPixel(radius * std::sin(angle)));
  };
  painter->setPen(Qt::NoPen);
  const QCPRange zRange(0.0, zMax_ > 0.0 ? zMax_ : 1.0);
  for (const TRoseCell& c : cells_) {
    QRgb rgb = 0;
    gradient_.colorize(&c.Z, zRange, &rgb, 1);
    painter->setBrush(QColor::fromRgb(rgb));
    const QPointF corners[4] = {px(c.R0, c.A0), px(c.R1, c.A0), px(c.R1, c.A1), px(c.R0, c.A1)};
    painter->drawPolygon(corners, 4);
  }
  painter->setBrush(Qt::NoBrush);
  QPen ring(Qt::black, 1, Qt::DotLine);
  for (int m = 1; m <= rings_; ++m) {
    painter->setPen(ring);
    const double r = m * ringStep_;
    const QPointF c = px(0, 0);
    const double rx = std::abs(x->coordToPixel(r) - x->coordToPixel(0));
    const double ry = std::abs(y->coordToPixel(r) - y->coordToPixel(0));
    painter->drawEllipse(c, rx, ry);
    painter->setPen(Qt::black);
    const double a = (labelsLeft_ ? -1 : 1) * 0.71 * r, b = (labelsTop_ ? 1 : -1) * 0.71 * r;
    if (static_cast<std::size_t>(m - 1) < ringLabels_.size())
      painter->drawText(QPointF(x->coordToPixel(a), y->coordToPixel(b)),
                        QString::fromStdString(ringLabels_[static_cast<std::size_t>(m - 1)]));
  }
  painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
  for (std::size_t j = 0; j < rayX_.size(); ++j) {
    const QPointF end(x->coordToPixel(rayX_[j]), y->coordToPixel(rayY_[j]));
    painter->drawLine(px(0, 0), end);
    if (j < rayLabels_.size()) painter->drawText(end, QString::fromStdString(rayLabels_[j]));
  }
  if (!caption_.empty()) {
    painter->setPen(Qt::black);
    painter->drawText(QRectF(x->axisRect()->rect()), Qt::AlignCenter,
                      QString::fromStdString(caption_));
  }
}

void TDirectionalRosePlot::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->fillRect(rect, QBrush(Qt::darkCyan));
}
