/*
 * Shows a running calibration measurement live: the constructor builds the two chart pages, the
 * progress bar and a stopped timer, and the other methods drive them. Begin takes a measurement to
 * follow and clears the chart, repeated Draw calls pull in whatever samples have arrived since,
 * and End lets go of the measurement. The panel only borrows the measurement, so it must stay
 * alive from Begin to End. The timer is not connected to Draw here.
 */
#include "analysis/shared/forms/position_measuring_panel.h"

#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/shared/position_measurement.h"
#include "ui/charts/chart.h"

TPositionMeasuringPanel::TPositionMeasuringPanel(const QString& TimeSeriesCaption,
                                                 bool ProgressBelow, QWidget* parent)
    : QWidget(parent) {
  setObjectName("PositionMeasuringPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControlChart = new QTabWidget(this);
  PageControlChart->setObjectName("PageControlChart");
  ChartTimeSeries = new TMarelogChart(PageControlChart);
  ChartTimeSeries->setObjectName("ChartTimeSeries");
  TMarelogChart::SetAxisTitle(ChartTimeSeries->BottomAxis(), "Time [s]");
  TMarelogChart::SetAxisTitle(ChartTimeSeries->LeftAxis(), "Signal [V]");
  ChartModelFit = new TMarelogChart(PageControlChart);
  ChartModelFit->setObjectName("ChartModelFit");
  ChartModelFit->legend->setVisible(false);
  TMarelogChart::SetAxisTitle(ChartModelFit->BottomAxis(), "Signal [V]");
  TMarelogChart::SetAxisTitle(ChartModelFit->LeftAxis(), "Position [m]");
  PageControlChart->addTab(ChartTimeSeries, TimeSeriesCaption);
  PageControlChart->addTab(ChartModelFit, "Model Fit");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();
  // The layout stacks widgets in the order they are added, so the bar goes in before or after the
  // pages.
  if (!ProgressBelow) layout->addWidget(ProgressBar);
  layout->addWidget(PageControlChart, 1);
  if (ProgressBelow) layout->addWidget(ProgressBar);
  TimerGraphics = new QTimer(this);
  TimerGraphics->setObjectName("TimerGraphics");
  TimerGraphics->setInterval(kPositionSampleInterval);
}

void TPositionMeasuringPanel::Begin(const TPositionMeasurement* Measurement,
                                    const std::vector<std::pair<std::string, QColor>>& Series) {
  measurement_ = Measurement;
  // With -1 the next Draw starts at sample 0 of the new measurement.
  latest_ = -1;
  while (ChartTimeSeries->SeriesCount() > 0) ChartTimeSeries->RemoveSeries(0);
  for (const auto& [name, colour] : Series)
    ChartTimeSeries->AddSeries(TSeriesKind::Line, name)->SetColor(colour);
  ChartTimeSeries->BottomAxis()->setRange(0, 10);
  PageControlChart->setCurrentIndex(0);
  ProgressBar->setValue(0);
  ProgressBar->show();
  TimerGraphics->start();
}

std::int32_t TPositionMeasuringPanel::Draw() {
  // A late tick after End lands here and draws nothing.
  if (!measurement_) return 0;
  const std::int32_t n = measurement_->SampleNo();
  // A lone first sample is held back. latest_ stays -1, so the next Draw adds it together with the
  // second.
  if (n >= 2) {
    // Series s shows channel s, and the smaller of the two counts bounds the loop. Sample i is
    // placed at i / 20 seconds, so sample 99 lies at 4.95 s.
    for (int s = 0; s < ChartTimeSeries->SeriesCount() && s < measurement_->Channels(); ++s)
      for (std::int32_t i = latest_ + 1; i < n; ++i)
        ChartTimeSeries->Series(s)->AddXY(i / 20.0, measurement_->Sample(s, i));
    // After 100 samples this is 99, and the next call begins at sample 100, so no point is added
    // twice.
    latest_ = n - 1;
    ProgressBar->setValue(CalibProgress(n));
    ChartTimeSeries->LeftAxis()->rescale();
    ChartTimeSeries->Refresh();
  }
  return n;
}

void TPositionMeasuringPanel::End() {
  TimerGraphics->stop();
  ProgressBar->hide();
  measurement_ = nullptr;
}
