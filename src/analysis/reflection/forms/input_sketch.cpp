/*
 * Draws a moving water surface with gauge bars, gauge labels and dimension arrows on a plot
 * without visible axes. A timer advances the wave time and rewrites the surface heights, and show,
 * hide and change events start or stop it through UpdateTimer. Gauges and arrows are plot items
 * tracked in member lists, which must stay in step with what the plot holds.
 */
#include "analysis/reflection/forms/input_sketch.h"

#include <QRandomGenerator>

#include "analysis/reflection/reflection_sketch.h"

TReflectionInputSketch::TReflectionInputSketch(QWidget* parent) : QCustomPlot(parent) {
  setObjectName("ChartInput");
  setBackground(Qt::white);
  axisRect()->setAutoMargins(QCP::msNone);
  axisRect()->setMargins(QMargins(1, 20, 1, 0));
  xAxis->setVisible(false);
  yAxis->setVisible(false);
  // The 100 samples are 0.044 apart, so the last one, at 99 * 0.044 = 4.356, falls exactly on the
  // right edge.
  xAxis->setRange(0.0, 0.044 * 99);
  yAxis->setRange(0.0, 0.8);
  gauges_ = new QCPBars(xAxis, yAxis);
  gauges_->setName("WaveGauge");
  gauges_->setWidth(0.01 * 0.044 * 99);
  gauges_->setPen(Qt::NoPen);
  gauges_->setBrush(QColor(255, 0, 0));
  elevation_ = addGraph();
  elevation_->setName("Elevation");
  elevation_->setPen(Qt::NoPen);
  elevation_->setBrush(QColor(0, 0, 255));
  waterLevel_ = addGraph();
  waterLevel_->setName("WaterLevel");
  waterLevel_->setPen(QPen(Qt::black, 1, Qt::DotLine));
  // InitInputSketch.
  InstantTime = QRandomGenerator::global()->bounded(100) / 100.0;
  for (int i = 0; i < 100; ++i) {
    x_.push_back(0.044 * i);
    // Adding 0.4 lifts the wave onto the still water line, halfway up the 0 to 0.8 axis.
    y_.push_back(InputSketchElevation(x_.back(), InstantTime) + 0.4);
  }
  elevation_->setData(x_, y_, true);
  waterLevel_->setData(x_, QVector<double>(100, 0.4), true);
  connect(&Timer1, &QTimer::timeout, this, &TReflectionInputSketch::Timer1Timer);
  Timer1.setInterval(33);
}

void TReflectionInputSketch::SetAnimated(bool Animated) {
  // Set before setVisible, because the show event that call can raise runs UpdateTimer, which
  // reads this flag.
  animated_ = Animated;
  setVisible(Animated);
  UpdateTimer();
}

void TReflectionInputSketch::UpdateTimer() {
  QWidget* top = window();
  const bool run = animated_ && isVisible() && !(top && top->isMinimized());
  if (run && !Timer1.isActive()) {
    // Restarting the clock drops the time spent stopped; otherwise the first tick would add the
    // whole pause and the wave would jump.
    clock_.restart();
    Timer1.start();
  } else if (!run && Timer1.isActive()) {
    Timer1.stop();
  }
}

void TReflectionInputSketch::showEvent(QShowEvent* event) {
  QCustomPlot::showEvent(event);
  UpdateTimer();
}
void TReflectionInputSketch::hideEvent(QHideEvent* event) {
  QCustomPlot::hideEvent(event);
  UpdateTimer();
}
void TReflectionInputSketch::changeEvent(QEvent* event) {
  QCustomPlot::changeEvent(event);
  UpdateTimer();
}

void TReflectionInputSketch::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  FitGaugeLabels();
}

// Labels are placed left to right, each taking the full text if it clears the last shown label by
// 4 pixels, else the bare number, else nothing. With the last label ending at 70, a label centred
// at 100 and 60 wide would start at 70, short of 74, so the number is tried. This relies on gauge
// positions increasing with their index.
void TReflectionInputSketch::FitGaugeLabels() {
  // The axis rect keeps fixed margins (1 left and right), so its width follows the widget now.
  const QRect plot = rect().adjusted(1, 20, -1, 0);
  if (plot.width() <= 0) return;
  auto pixel = [&](double x) {
    const QCPRange r = xAxis->range();
    return plot.left() + (x - r.lower) / (r.upper - r.lower) * plot.width();
  };
  double shownRight = -1e9;
  for (std::size_t g = 0; g < gaugeLabels_.size(); ++g) {
    QCPItemText* label = gaugeLabels_[g];
    const QFontMetrics fm(label->font());
    const double centre = pixel(gaugeX_[g]);
    const QString full = QString("Gauge %1").arg(g + 1), brief = QString::number(g + 1);
    QString text;
    for (const QString& t : {full, brief})
      if (text.isEmpty() && centre - fm.horizontalAdvance(t) / 2.0 >= shownRight + 4.0) text = t;
    label->setVisible(!text.isEmpty());
    // A hidden label leaves shownRight alone, so it takes no room from the next one.
    if (text.isEmpty()) continue;
    label->setText(text);
    shownRight = centre + fm.horizontalAdvance(text) / 2.0;
  }
  replot(QCustomPlot::rpQueuedReplot);
}

void TReflectionInputSketch::Timer1Timer() {
  QWidget* top = window();
  if (!isVisible() || (top && top->isMinimized())) {
    Timer1.stop();
    return;
  }
  ++ticks_;
  // The wave time follows the real time, however late the tick.
  InstantTime += static_cast<double>(clock_.restart()) / 1000.0;
  for (int i = 0; i < 100; ++i) y_[i] = InputSketchElevation(x_[i], InstantTime) + 0.4;
  QCPGraphDataContainer& data = *elevation_->data();
  int i = 0;
  // Only the values are overwritten; the keys stay as they were, so the container remains sorted.
  for (auto it = data.begin(); it != data.end() && i < 100; ++it, ++i) it->value = y_[i];
  replot(QCustomPlot::rpQueuedReplot);
}

// Adjusts the existing set instead of rebuilding it: going from 3 to 5 gauges adds numbers 4 and
// 5, and going back removes them from the end.
void TReflectionInputSketch::DrawInputSketchGauges(int NoGauges) {
  while (static_cast<int>(gaugeX_.size()) > NoGauges) {
    gaugeX_.pop_back();
    // removeItem deletes the label, so its pointer must leave the list straight afterwards.
    removeItem(gaugeLabels_.back());
    gaugeLabels_.pop_back();
  }
  for (int n = static_cast<int>(gaugeX_.size()) + 1; n <= NoGauges; ++n) {
    gaugeX_.push_back(SketchGaugePosition(n));
    auto* label = new QCPItemText(this);
    label->position->setCoords(gaugeX_.back(), 0.65);
    label->setText(QString("Gauge %1").arg(n));
    gaugeLabels_.push_back(label);
  }
  gauges_->setData(QVector<double>(gaugeX_.begin(), gaugeX_.end()),
                   QVector<double>(static_cast<int>(gaugeX_.size()), 0.6), true);
  FitGaugeLabels();
}

void TReflectionInputSketch::AddArrow(double x0, double y0, double x1, double y1) {
  auto* a = new QCPItemLine(this);
  a->start->setCoords(x0, y0);
  a->end->setCoords(x1, y1);
  a->setPen(QPen(Qt::yellow, 2));
  a->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 10, 10));
  arrows_.push_back(a);
}

void TReflectionInputSketch::DrawDistanceArrow(int Gauge) {
  const double x = SketchGaugePosition(Gauge);
  AddArrow(0.5, 0.2, x, 0.2);
  // Each line has a head only at its end, so a second, reversed line gives the arrow two heads.
  AddArrow(x, 0.2, 0.5, 0.2);
  replot(QCustomPlot::rpQueuedReplot);
}

void TReflectionInputSketch::DrawDepthArrow() {
  AddArrow(1.5, 0.0, 1.5, 0.4);
  AddArrow(1.5, 0.4, 1.5, 0.0);
  replot(QCustomPlot::rpQueuedReplot);
}

void TReflectionInputSketch::ClearArrows() {
  for (QCPItemLine* a : arrows_) removeItem(a);
  // The items were deleted by removeItem, so the pointers kept here would dangle.
  arrows_.clear();
  replot(QCustomPlot::rpQueuedReplot);
}
