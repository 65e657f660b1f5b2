/*
 * Checks the rounding rules of down-sampling and of the block count at whole and fractional
 * ratios, and the errors raised for settings without a usable step.
 */
#include "analysis/shared/spectral_blocks.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

TEST(SpectralBlocks, DownSamplingSkip) {
  // From 100 Hz the ratios are 3.33, 4, 2.5, 0.5 and 1; the whole ratios 4 and 1 lose one.
  const struct {
    double to;
    int skip;
  } cases[] = {{30.0, 3}, {25.0, 3}, {40.0, 2}, {200.0, 0}, {100.0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DownSamplingSkip(true, 0, 100.0, c.to), c.skip) << c.to;
  }
  EXPECT_EQ(DownSamplingSkip(true, 1, 100.0, 30.0), 0);  // regular waves never skip
  EXPECT_EQ(DownSamplingSkip(false, 0, 100.0, 30.0), 0);
  EXPECT_THROW(DownSamplingSkip(true, 0, 100.0, 0.0), EMarelogError);
}

TEST(SpectralBlocks, SubSeriesOfOverlappingBlocks) {
  // 2000 samples in blocks of 256 overlapping by 20 %: a step of round(0.8 * 256) = 205.
  EXPECT_EQ(BlockStep(256, 0.2), 205);
  EXPECT_EQ(SubSeriesCount(2000, 256, 0.2), 9);  // floor(1744 / 205) + 1
  // A block as long as the series fits exactly once: 0 / 256 + 1.
  EXPECT_EQ(SubSeriesCount(256, 256, 0.0), 1);
  EXPECT_THROW(BlockStep(256, 1.0), EMarelogError);
}

}  // namespace
