/*
 * Checks the rule functions behind the reflection worker with plain numbers, so no gauge file or
 * complete analysis run is needed. One suite covers the set-up rules (block size, gauge advice,
 * band-pass sentence), the other the warnings of the irregular jobs. The warning functions report
 * through a level and a text passed by reference, so both are set back before each call whose
 * level or text is compared. Full messages are compared character by character, spelling included.
 */
#include "analysis/reflection/reflection_pipeline.h"

#include <gtest/gtest.h>

#include "analysis/reflection/irregular_jobs.h"
#include "types/errors.h"

namespace {

TEST(ReflectionPipelineRules, AutomaticFFTBlockAndSubSeries) {
  // 50 s at 20 Hz is 1000 samples, so doubling from 16 stops at 1024. That leaves too few
  // sub-series in 2000 samples, and halving goes through 512 to 256, where 9 sub-series meet the
  // minimum of 8.
  EXPECT_EQ(ChooseFFTBlock(20.0, 2000, 0.2), 256);
  EXPECT_EQ(SubSeriesCount(2000, 256, 0.2), 9);
  // An hour at 100 Hz: blocks of at least 50 s, at most 60 sub-series.
  const int b = ChooseFFTBlock(100.0, 360000, 0.2);
  EXPECT_GE(b, 5000);
  EXPECT_LE(SubSeriesCount(360000, b, 0.2), 60);
  EXPECT_GE(SubSeriesCount(360000, b, 0.2), 8);
  // With an overlap of 1 a block would not advance past the one before it, so no sub-series count
  // exists.
  EXPECT_THROW(ChooseFFTBlock(20.0, 2000, 1.0), EMarelogError);
  // A record too short for any block stays bounded.
  EXPECT_GE(ChooseFFTBlock(20.0, 10, 0.2), 2);
}

TEST(ReflectionPipelineRules, GaugeCountAdvice) {
  EXPECT_EQ(GaugeCountAdvice(2, true, true), "Minimum 3 gauges is recommended.");
  EXPECT_EQ(GaugeCountAdvice(3, true, true),
            "Minimum 4 gauges is recommended for cross mode separation.");
  EXPECT_EQ(GaugeCountAdvice(4, false, true),
            "Minimum 5 gauges is recommended for nonlinear wave separation.");
  EXPECT_EQ(GaugeCountAdvice(5, true, true), "");
}

TEST(ReflectionPipelineRules, BandPassEnergySentence) {
  // The ratio is the share of energy kept: (1 - 0.877) * 100 gives the 12.3 % removed.
  const std::string s = BandPassEnergySentence(0.877, false, 0.0123, 0.5);
  EXPECT_EQ(s.rfind("12.3 % of the energy is removed by bandpass filter", 0), 0u) << s;
  EXPECT_EQ(s, "12.3 % of the energy is removed by bandpass filter (Hm0L = 0.0123 , Hm0H = 0.5).");
  EXPECT_EQ(BandPassEnergySentence(0.95, true, 1.0, 2.0),
            "5.0 % of the energy is removed by bandpass filter for period calculation (Hm0L = 1 "
            ", Hm0H = 2).");
}

TEST(IrregularJobRules, NumberOfIncidentWaves) {
  std::int32_t level = 0;
  std::string comments;
  CheckNumberOfWaves(400, level, comments);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(comments,
            "Not enough waves to give reliable estimates on waves with a low exceedance "
            "probabillity (<0.5%).");
  level = 0;
  comments.clear();
  CheckNumberOfWaves(200, level, comments);
  EXPECT_EQ(level, 2);
  EXPECT_NE(comments.find("(<1%)."), std::string::npos);
  level = 0;
  comments.clear();
  CheckNumberOfWaves(300, level, comments);
  EXPECT_NE(comments.find("(<0.7%)."), std::string::npos);
  level = 0;
  comments.clear();
  CheckNumberOfWaves(500, level, comments);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(comments, "");
  try {
    CheckNumberOfWaves(0, level, comments);
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "No incident waves found.");
  }
}

TEST(IrregularJobRules, ReflectionAndDeviation) {
  // The last row has a smaller deviation ratio than the 0.85 row yet expects the lower level: with
  // a reflection coefficient of 1.0, differing gauge variances are judged less severely than with
  // 0.0.
  struct {
    int gauges;
    bool nonLinear;
    double kr, deviation;
    int level;
    const char* text;
  } cases[] = {
      {3, true, 0.6, 1.0, 2,
       "Reflection is very high and no bound reflected energy assumed (only 3 gauges)."},
      {3, true, 0.3, 1.0, 1,
       "Reflection is high and no bound reflected energy assumed (only 3 gauges)."},
      {3, true, 0.2, 1.0, 0, ""},
      {3, false, 0.0, 0.85, 2,
       "Variance of raw data from the different gauges varies very significantly."},
      {3, false, 0.0, 0.92, 1,
       "Variance of raw data from the different gauges varies significantly."},
      {3, false, 1.0, 0.5, 1,
       "Variance of raw data from the different gauges varies significantly."},
  };
  for (const auto& c : cases) {
    std::int32_t level = 0;
    std::string comments;
    CheckReflectionAndDeviation(c.gauges, c.nonLinear, c.kr, c.deviation, 0, "", level, comments);
    EXPECT_EQ(level, c.level) << c.kr << " " << c.deviation;
    EXPECT_EQ(comments, c.text);
  }
}

}  // namespace
