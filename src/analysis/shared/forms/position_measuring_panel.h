#pragma once
// The display of a calibration position being measured, shared by the Wave Gauge Calibration
// window and the gauge calibration of the acquisition set-up: a page of the time series of the
// channels (drawn as the samples come in, on the display timer), a page of the model fit, and the
// progress bar (above or below the pages).
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QProgressBar;
class QTabWidget;
class QTimer;
class TMarelogChart;
class TPositionMeasurement;

class TPositionMeasuringPanel : public QWidget {
  Q_OBJECT
 public:
  TPositionMeasuringPanel(const QString& TimeSeriesCaption, bool ProgressBelow,
                          QWidget* parent = nullptr);

  QTabWidget* PageControlChart;
  TMarelogChart *ChartTimeSeries, *ChartModelFit;
  QProgressBar* ProgressBar;
  QTimer* TimerGraphics;  // the display tick (kPositionSampleInterval); its owner connects to it

  // Starts showing a measurement: one line series per channel (name and colour), the time series
  // page in front, the progress at 0 and shown, the display timer running.
  void Begin(const TPositionMeasurement* Measurement,
             const std::vector<std::pair<std::string, QColor>>& Series);
  // Draws the samples taken since the last call and sets the progress; the samples taken.
  std::int32_t Draw();
  // Stops the display timer and hides the progress bar.
  void End();
  // The last sample drawn (-1 before the first).
  std::int32_t LatestDrawn() const { return latest_; }

 private:
  const TPositionMeasurement* measurement_ = nullptr;
  std::int32_t latest_ = -1;
};
