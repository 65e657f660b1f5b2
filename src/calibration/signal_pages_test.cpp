#include "calibration/signal_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct PageCase {
  std::int32_t p, n;
  std::int64_t N, first, end;
};

TEST(SignalPages, PagesOfALongChannel) {
  // 2500 samples at 1000 per page: pages 0, 1 and 2, the last with 500; "All" is one page.
  const PageCase cases[] = {
      {0, 1000, 2500, 0, 1000},
      {1, 1000, 2500, 1000, 2000},
      {2, 1000, 2500, 2000, 2500},
      {3, 1000, 2500, 2500, 2500},
      {0, kAllDataPerPage, 2500, 0, 2500},
      // a page beyond a shorter channel's end is empty
      {1, 1000, 800, 800, 800},
  };
  for (const PageCase& c : cases) {
    const TPageSpan s = PageSpan(c.p, c.n, c.N);
    EXPECT_EQ(s.First, c.first) << c.p << " " << c.n << " " << c.N;
    EXPECT_EQ(s.End, c.end) << c.p << " " << c.n << " " << c.N;
  }
  EXPECT_EQ(PageSpan(2, 1000, 2500).Count(), 500);
}

TEST(SignalPages, NextAndPreviousStopAtTheEnds) {
  EXPECT_TRUE(NextPageExists(0, 1000, 2500));
  EXPECT_TRUE(NextPageExists(1, 1000, 2500));
  EXPECT_FALSE(NextPageExists(2, 1000, 2500));  // Next on the last page does nothing
  EXPECT_FALSE(PreviousPageExists(0));          // Previous on page 0 does nothing
  EXPECT_TRUE(PreviousPageExists(2));
  EXPECT_FALSE(NextPageExists(0, kAllDataPerPage, 2500));
  // Two channels of unequal length: paging follows the first channel's count.
  EXPECT_FALSE(NextPageExists(0, 1000, 1000));
  // No overflow of the page arithmetic near the largest page size.
  EXPECT_FALSE(NextPageExists(5, kAllDataPerPage, 2500));
  EXPECT_FALSE(NextPageExists(0, 0, 2500));  // a page of no samples never pages
}

TEST(SignalPages, SkippedPointsSpaceTheSamplesByTheirOwnRate) {
  // SkipStoreXXPoints 4 at 100 Hz keeps every fifth sample: 20 Hz, 0.05 s apart.
  EXPECT_DOUBLE_EQ(1.0 / ChannelRate(100.0, 4), 0.05);
  EXPECT_DOUBLE_EQ(ChannelRate(100.0, 0), 100.0);
}

TEST(SignalPages, MeanAndRmsOfASineOverWholePeriods) {
  // c + A sin(2 pi j / P) over whole periods: mean c, RMS about the mean A / sqrt 2.
  const double c = 1.25, A = 0.5;
  const int P = 40, periods = 25;
  std::vector<float> x;
  for (int j = 0; j < P * periods; ++j)
    x.push_back(static_cast<float>(c + A * std::sin(2 * std::numbers::pi * j / P)));
  const double rate = 100.0;
  const double t1 = (P * periods - 1) / rate;
  const TStretchStats s =
      StretchStats(x.data(), static_cast<std::int64_t>(x.size()), 0.0, t1, rate);
  EXPECT_EQ(s.M, P * periods);
  EXPECT_NEAR(s.Mean, c, 1e-6);
  EXPECT_NEAR(s.RMS, A / std::sqrt(2.0), 1e-6);
}

TEST(SignalPages, AZoomGivesTheStretchOnly) {
  // Samples 0..99 are 0, samples 100..199 are 2: a zoom into the second half sees mean 2 and no
  // spread; the whole page sees mean 1 and RMS 1.
  std::vector<float> x(200, 0.0f);
  for (int j = 100; j < 200; ++j) x[j] = 2.0f;
  const double rate = 10.0;  // 10 Hz: sample j at j / 10 s
  const TStretchStats zoom = StretchStats(x.data(), 200, 10.0, 19.9, rate);
  EXPECT_EQ(zoom.A, 100);
  EXPECT_EQ(zoom.B, 199);
  EXPECT_DOUBLE_EQ(zoom.Mean, 2.0);
  EXPECT_DOUBLE_EQ(zoom.RMS, 0.0);
  const TStretchStats page = StretchStats(x.data(), 200, 0.0, 19.9, rate);
  EXPECT_EQ(page.M, 200);
  EXPECT_DOUBLE_EQ(page.Mean, 1.0);
  EXPECT_DOUBLE_EQ(page.RMS, 1.0);
}

TEST(SignalPages, StretchBoundsRoundHalfToEvenAndClip) {
  std::vector<float> x{1, 2, 3, 4, 5, 6};
  struct Case {
    double tmin, tmax;
    std::int64_t a, b, m;
  };
  const Case cases[] = {
      {0.25, 0.45, 2, 4, 3},  // 2.5 -> 2, 4.5 -> 4
      {0.35, 0.55, 4, 5, 2},  // 3.5 -> 4, 5.5 -> 6 clipped to 5
      {-1.0, 0.15, 0, 2, 3},  // below 0 becomes 0; 1.5 -> 2
      {2.0, 3.0, 20, 5, 0},   // beyond the end: no sample
  };
  for (const Case& c : cases) {
    const TStretchStats s = StretchStats(x.data(), 6, c.tmin, c.tmax, 10.0);
    EXPECT_EQ(s.A, c.a) << c.tmin;
    EXPECT_EQ(s.B, c.b) << c.tmin;
    EXPECT_EQ(s.M, c.m) << c.tmin;
  }
  // m = b - a + 1 samples, RMS about the mean over them: 2, 3, 4 -> mean 3, RMS sqrt(2/3).
  const TStretchStats s = StretchStats(x.data(), 6, 0.1, 0.3, 10.0);
  EXPECT_DOUBLE_EQ(s.Mean, 3.0);
  EXPECT_NEAR(s.RMS, std::sqrt(2.0 / 3.0), 1e-15);
  // With no sample in the range the edits are empty.
  EXPECT_EQ(StretchValueText(StretchStats(x.data(), 6, 2.0, 3.0, 10.0), false), "");
  EXPECT_EQ(StretchValueText(s, false), "3");
  EXPECT_EQ(StretchValueText(s, true), "0.8165");
  // NaN and huge times do not leave the channel.
  EXPECT_EQ(StretchStats(x.data(), 6, -1e300, 1e300, 10.0).M, 6);
  EXPECT_EQ(StretchStats(x.data(), 6, std::nan(""), 0.5, 10.0).M, 6);
}

TEST(SignalPages, CompensatedSumsStayExactOnALargeOffset) {
  // 10^6 samples of 1e4 + (j % 2 ? 1 : -1) * 1e-3: mean 1e4, RMS 1e-3 (as float values).
  std::vector<float> x(1000000);
  long double sum = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    x[j] = static_cast<float>(1e4 + (j % 2 ? 1e-3 : -1e-3));
    sum += x[j];
  }
  const long double mean = sum / x.size();
  long double ss = 0;
  for (float v : x) ss += (v - mean) * (v - mean);
  const TStretchStats s = StretchStatsOfIndexes(x.data(), 1000000, 0, 999999);
  EXPECT_NEAR(s.Mean, static_cast<double>(mean), 1e-12 * 1e4);
  EXPECT_NEAR(s.RMS, std::sqrt(static_cast<double>(ss / x.size())), 1e-12);
}

TEST(SignalPages, ProgressWeighsReadingOnceAndPlottingOneAndAHalf) {
  struct Case {
    double read, plot;
    std::int32_t percent;
  };
  const Case cases[] = {{0, 0, 0},    {1, 0, 40},      {1, 1, 100},  {0.5, 0, 20},
                        {1, 0.5, 70}, {0.03125, 0, 1}, {1, 0.01, 41}};
  for (const Case& c : cases)
    EXPECT_EQ(TotalProgressPercent(c.read, c.plot), c.percent) << c.read << " " << c.plot;
}

}  // namespace
