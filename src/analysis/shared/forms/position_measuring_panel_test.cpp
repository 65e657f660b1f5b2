// The shared display of a calibration position being measured: the samples drawn as they come,
// the progress bar, and the end of the display.
#include "analysis/shared/forms/position_measuring_panel.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include "analysis/shared/position_measurement.h"
#include "ui/charts/chart.h"

namespace {

// Channel k reads k + 1 volts at every scan.
class TConstantSampler : public TPositionSampler {
 public:
  void Start() override {}
  void ReadScan(double* Values) override {
    // Fills two channels, which must match the channel count of 2 given to each measurement below.
    for (int k = 0; k < 2; ++k) Values[k] = k + 1.0;
  }
  std::string Release() override { return {}; }
};

TEST(PositionMeasuringPanel, DrawsTheSamplesAsTheyComeAndEnds) {
  TPositionMeasuringPanel panel("Time series", false);
  auto* pages = panel.findChild<QTabWidget*>("PageControlChart");
  auto* chart = panel.findChild<TMarelogChart*>("ChartTimeSeries");
  auto* progress = panel.findChild<QProgressBar*>("ProgressBar");
  ASSERT_TRUE(pages && chart && progress);
  ASSERT_NE(panel.findChild<TMarelogChart*>("ChartModelFit"), nullptr);
  EXPECT_EQ(pages->tabText(0), "Time series");
  panel.show();
  // Leaves the time series page first, so that the check for page 0 proves that Begin switched
  // back.
  pages->setCurrentIndex(1);

  TPositionMeasurement m(std::make_unique<TConstantSampler>(), 2);
  m.Start(false);
  panel.Begin(&m, {{"Ch. 1", Qt::red}, {"Ch. 2", Qt::blue}});
  EXPECT_EQ(pages->currentIndex(), 0) << "the time series comes to the front";
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->value(), 0);
  EXPECT_TRUE(panel.TimerGraphics->isActive());
  ASSERT_EQ(chart->SeriesCount(), 2);

  // One sample is not drawn yet; then every sample once, at 20 samples a second.
  m.Tick();
  // The return value counts samples taken, not points drawn: it is 1 while the series is still
  // empty.
  EXPECT_EQ(panel.Draw(), 1);
  EXPECT_EQ(chart->Series(0)->Count(), 0u);
  // With the tick above this makes 100 samples, and the one held back must now appear too.
  for (int i = 0; i < 99; ++i) m.Tick();
  EXPECT_EQ(panel.Draw(), 100);
  EXPECT_EQ(panel.Draw(), 100);  // nothing new: nothing drawn twice
  ASSERT_EQ(chart->Series(1)->Count(), 100u);
  // The 100th sample has index 99, so its time is 4.95 s.
  EXPECT_DOUBLE_EQ(chart->Series(1)->XValues().back(), 99 / 20.0);
  // Series 1 is the second channel, which the sampler holds at 2 V.
  EXPECT_DOUBLE_EQ(chart->Series(1)->YValues().back(), 2.0);
  EXPECT_EQ(progress->value(), CalibProgress(100));
  // Together with the 100 samples already taken these are more ticks than a measurement needs. The
  // count is expected to stop at kPositionSamples.
  for (int i = 0; i < kPositionSamples; ++i) m.Tick();
  EXPECT_EQ(panel.Draw(), kPositionSamples);
  EXPECT_EQ(progress->value(), 100);
  EXPECT_EQ(chart->Series(0)->Count(), static_cast<std::size_t>(kPositionSamples));
  EXPECT_EQ(panel.LatestDrawn(), kPositionSamples - 1);

  panel.End();
  EXPECT_FALSE(panel.TimerGraphics->isActive());
  EXPECT_FALSE(progress->isVisible());
  // End dropped the measurement, so Draw reports 0 although m still holds its samples.
  EXPECT_EQ(panel.Draw(), 0) << "no measurement after the end";

  // A new measurement starts with empty series.
  TPositionMeasurement next(std::make_unique<TConstantSampler>(), 2);
  next.Start(false);
  // One series replaces the two of the previous run, which shows that Begin removes the old ones
  // instead of adding to them.
  panel.Begin(&next, {{"Ch. 3", Qt::green}});
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_EQ(chart->Series(0)->Count(), 0u);
  panel.End();
  // Ending the display does not finish a measurement, so the test finishes both itself.
  EXPECT_EQ(m.Finish(), "");
  EXPECT_EQ(next.Finish(), "");
}

TEST(PositionMeasuringPanel, ProgressBarAboveOrBelowThePages) {
  for (const bool below : {false, true}) {
    TPositionMeasuringPanel panel("Time series", below);
    panel.resize(400, 300);
    panel.show();
    // The constructor hides the bar, and a hidden widget gets no place in the layout.
    panel.ProgressBar->show();
    // Forces the layout to be computed now, since the positions are read without running the event
    // loop.
    panel.layout()->activate();
    const int bar = panel.ProgressBar->geometry().center().y();
    const int pages = panel.PageControlChart->geometry().center().y();
    // Widget y coordinates grow downwards, so a larger value means lower on the panel.
    EXPECT_EQ(bar > pages, below);
  }
}

}  // namespace
