#pragma once
// ChartInput: the animated sketch of the flume shown while the window holds no results. Its wave
// time follows the real time; it ticks at most about 30 times a second and only while it is
// shown in a window that is not minimised.
#include <qcustomplot.h>

#include <QElapsedTimer>
#include <QTimer>

class TReflectionInputSketch : public QCustomPlot {
  Q_OBJECT
 public:
  explicit TReflectionInputSketch(QWidget* parent = nullptr);

  // The window's switch (Timer1 enabled while results are not shown).
  void SetAnimated(bool Animated);
  bool Animated() const { return animated_; }
  bool Ticking() const { return Timer1.isActive(); }
  int TickCount() const { return ticks_; }
  double InstantTime = 0.0;

  // DrawInputSketchGauges: one bar per gauge.
  void DrawInputSketchGauges(int NoGauges);
  int GaugeBarCount() const { return static_cast<int>(gaugeX_.size()); }
  double GaugeBarX(int i) const { return gaugeX_.at(static_cast<std::size_t>(i)); }
  // The dimension arrows of the distance and depth edits; ClearArrows removes them.
  void DrawDistanceArrow(int Gauge);
  void DrawDepthArrow();
  void ClearArrows();
  int ArrowCount() const { return static_cast<int>(arrows_.size()); }

  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Gives each gauge label the longest text that does not run into its left neighbour
  // ("Gauge n", else "n", else none), for the sketch's present width.
  void FitGaugeLabels();
  void UpdateTimer();
  void AddArrow(double x0, double y0, double x1, double y1);
  QTimer Timer1;
  QElapsedTimer clock_;
  bool animated_ = false;
  int ticks_ = 0;
  QCPGraph* elevation_ = nullptr;
  QCPGraph* waterLevel_ = nullptr;
  QCPBars* gauges_ = nullptr;
  std::vector<double> gaugeX_;
  std::vector<QCPItemText*> gaugeLabels_;
  std::vector<QCPItemLine*> arrows_;
  QVector<double> x_, y_;
};
