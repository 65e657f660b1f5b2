/*
 * Checks TPositionMeasurement with a scripted sampler in place of a board: a full run, a failed
 * read, a stop and a run on the real timer. The first three tests call Start(false) and then Tick
 * themselves, which makes the number of attempted scans exact. The last one leaves the ticks to
 * the timer's thread and reads samples meanwhile.
 */
#include "analysis/shared/position_measurement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/test_support.h"
#include "types/errors.h"

namespace {

// Channel k reads k + 0.001 * (scan index mod 2); the scan given in FailAt raises.
class TScriptedSampler : public TPositionSampler {
 public:
  // Must not exceed the channel count given to the measurement, whose scan buffer ReadScan fills.
  int Channels = 3;
  // Scans never equals -1, so by default no read fails.
  int FailAt = -1;
  int Scans = 0;
  bool Released = false;
  void Start() override {}
  void ReadScan(double* Values) override {
    // Throws before Scans is raised, so Scans counts successful reads: with FailAt 80, scans 0 to
    // 79 succeed.
    if (Scans == FailAt) throw EMarelogError("read failed at scan " + std::to_string(Scans));
    for (int k = 0; k < Channels; ++k) Values[k] = k + 0.001 * (Scans % 2);
    ++Scans;
  }
  std::string Release() override {
    Released = true;
    return {};
  }
};

TEST(PositionMeasurement, TwoHundredScansGiveMeansAndVariances) {
  auto owned = std::make_unique<TScriptedSampler>();
  // The measurement takes ownership, so this pointer is valid only while m lives.
  TScriptedSampler* sampler = owned.get();
  TPositionMeasurement m(std::move(owned), 3);
  m.Start(false);
  // The 50 ticks beyond the 200 samples must return without a read.
  for (int i = 0; i < 250; ++i) m.Tick();
  EXPECT_EQ(m.SampleNo(), kPositionSamples);
  EXPECT_EQ(sampler->Scans, kPositionSamples) << "no scan after the last sample";
  EXPECT_TRUE(m.Done());
  // Index 199 is odd, so channel 2 reads 2 + 0.001.
  EXPECT_DOUBLE_EQ(m.Sample(2, 199), 2.001);
  TDynamicVector mean, var;
  ASSERT_TRUE(m.Results(mean, var));
  ASSERT_EQ(mean.size(), 3u);
  // Half the samples k, half k + 0.001: mean k + 0.0005, variance 0.0005² · 200 / 199.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mean[k], k + 0.0005, 1e-12);
    // About 2.513e-7; a divisor of 200 would give 2.5e-7, which this tolerance rejects.
    EXPECT_NEAR(var[k], 0.0005 * 0.0005 * 200.0 / 199.0, 1e-15);
  }
  EXPECT_EQ(m.Finish(), "");
  EXPECT_TRUE(sampler->Released);
}

TEST(PositionMeasurement, TheFirstFailedReadEndsTheMeasurement) {
  auto owned = std::make_unique<TScriptedSampler>();
  owned->FailAt = 80;
  TScriptedSampler* sampler = owned.get();
  TPositionMeasurement m(std::move(owned), 3);
  m.Start(false);
  for (int i = 0; i < 200; ++i) m.Tick();
  EXPECT_TRUE(m.Failed());
  EXPECT_EQ(m.Error(), "read failed at scan 80");
  EXPECT_EQ(m.SampleNo(), 80);
  EXPECT_EQ(sampler->Scans, 80) << "no read after the failed one";
  TDynamicVector mean, var;
  EXPECT_FALSE(m.Results(mean, var));
  EXPECT_TRUE(mean.empty());
}

TEST(PositionMeasurement, StopEndsSamplingAndKeepsNoResult) {
  TPositionMeasurement m(std::make_unique<TScriptedSampler>(), 3);
  m.Start(false);
  for (int i = 0; i < 10; ++i) m.Tick();
  m.RequestStop();
  m.Tick();
  EXPECT_EQ(m.SampleNo(), 10);
  TDynamicVector mean, var;
  EXPECT_FALSE(m.Results(mean, var));
}

// On the timer's thread: the display may read every sample below SampleNo while sampling runs.
TEST(PositionMeasurement, SamplesOnTheTimerThread) {
  TPositionMeasurement m(std::make_unique<TScriptedSampler>(), 3);
  // At the default interval of 50 ms the 200 scans take about ten seconds.
  m.Start(true);
  double sum = 0.0;
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return m.Done(); },
                                          [&] {
                                            // The count is loaded once per pass, so the loop stays
                                            // below samples already complete.
                                            const std::int32_t n = m.SampleNo();
                                            for (std::int32_t s = 0; s < n; ++s)
                                              sum += m.Sample(1, s);
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(5));
                                          },
                                          "the measurement to end"));
  EXPECT_EQ(m.SampleNo(), kPositionSamples);
  // Channel 1 reads 1 or 1.001, so one visible sample makes the sum positive.
  EXPECT_GT(sum, 0.0);
  EXPECT_EQ(m.Finish(), "");
}

}  // namespace
