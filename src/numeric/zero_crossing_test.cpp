#include "numeric/zero_crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// a * -sin over samples i = 0..n-1 with the crossings half-way between samples: a wave of
// `period` samples whose first zero-down-crossing lies at position 0.5.
TDynamicVector HalfSampleSine(double a, int period, int n) {
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = -a * std::sin(2.0 * kPi * (i - 0.5) / period);
  return x;
}

const TDynamicVector* RowWithNumber(const TDynamicMatrix& waves, int number) {
  for (const auto& row : waves) {
    if (row[wcNumber] == number) return &row;
  }
  return nullptr;
}

struct TStats {
  double Hm, Tm, Hs, T_H13, Ts, Hmax, THmax, H_1_10, H_1_20, H_1_50, H_1_100, H_1_250, H_1_500,
      H_1_1000, H_0_1, H_1, H_2, H_5, H_10;
};

TStats Stats(const TDynamicMatrix& waves, int n) {
  TWaveStatistics w;
  CalcIndividualWaveStatistics(waves, n, w);
  return TStats{w.Hm,         w.Tm,         w.Hs,         w.T_H13,      w.Ts,
                w.Hmax,       w.THmax,      w.H_1_10,     w.H_1_20,     w.H_1_50,
                w.H_1_100,    w.H_1_250,    w.H_1_500,    w.H_1_1000,   w.H_0_1procent,
                w.H_1procent, w.H_2procent, w.H_5procent, w.H_10procent};
}

}  // namespace

TEST(ZeroCrossing, SineOverTenAndAQuarterPeriods) {
  // Period 2 s at 20 Hz (40 samples), 10.25 periods; crossings at 0.5, 40.5, ..., 400.5.
  const double a = 0.7;
  const TDynamicVector x = HalfSampleSine(a, 40, 410);
  TDynamicMatrix waves;
  int nWaves = -1;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, 20.0, 3, waves, nWaves, cancel);
  ASSERT_EQ(nWaves, 10);
  ASSERT_EQ(waves.size(), 10u);
  // The crest and trough lie half a sample from a sample: a cos(pi / 40) is what is sampled.
  const double sampledHeight = 2.0 * a * std::cos(kPi / 40.0);
  for (const auto& row : waves) {
    EXPECT_NEAR(row[wcPeriod], 2.0, 1e-9);
    EXPECT_NEAR(row[wcHeight], sampledHeight, 1e-12);
    EXPECT_NEAR(row[wcCrest], a * std::cos(kPi / 40.0), 1e-12);
    EXPECT_NEAR(row[wcTrough], -a * std::cos(kPi / 40.0), 1e-12);
    EXPECT_LE(std::fabs(row[wcHeight] - 2.0 * a), 2.0 * a * (1.0 - std::cos(kPi / 40.0)) + 1e-12);
  }
  // The crest is shared by samples 30 and 31 (equal by symmetry): the first one keeps it.
  const TDynamicVector* first = RowWithNumber(waves, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR((*first)[wcCrestTime], 31.0 / 20.0, 1e-12);
  const TDynamicVector* last = RowWithNumber(waves, 10);
  ASSERT_NE(last, nullptr);
  // Samples 390 and 391 are equal only up to the rounding of the sine.
  EXPECT_NEAR((*last)[wcCrestTime], (9 * 40 + 31.5) / 20.0, 0.5 / 20.0 + 1e-12);

  const TStats s = Stats(waves, nWaves);
  EXPECT_NEAR(s.Hs, s.Hm, 1e-6);
  EXPECT_NEAR(s.Hmax, s.Hm, 1e-12);
  EXPECT_NEAR(s.Hm, sampledHeight, 1e-12);
  EXPECT_NEAR(s.Tm, 2.0, 1e-9);
  EXPECT_NEAR(s.T_H13, 2.0, 1e-6);
  EXPECT_NEAR(s.Ts, 2.0, 1e-6);
  EXPECT_NEAR(s.H_2, sampledHeight, 1e-6);

  // Up-crossing analysis is the down-crossing analysis of the negated record: crossings at
  // 20.5, 60.5, ..., 380.5 leave nine whole waves of the same height.
  TDynamicVector negated = x;
  for (double& v : negated) v = -v;
  ZeroDownCrossingAnalysis(negated, negated, 20.0, 3, waves, nWaves, cancel);
  ASSERT_EQ(nWaves, 9);
  for (const auto& row : waves) {
    EXPECT_NEAR(row[wcPeriod], 2.0, 1e-9);
    EXPECT_NEAR(row[wcHeight], sampledHeight, 1e-12);
  }
}

TEST(ZeroCrossing, SumOfTwoSines) {
  // x = sin t + 0.3 sin 2t = sin t (1 + 0.6 cos t) crosses zero only where sin t does. Its
  // crest lies at cos t = c with 1.2 c^2 + c - 0.6 = 0, its trough mirrored: H = 2 x(acos c).
  const double c = (-1.0 + std::sqrt(1.0 + 4.0 * 1.2 * 0.6)) / 2.4;
  const double crestAngle = std::acos(c);
  const double crest = std::sin(crestAngle) * (1.0 + 0.6 * c);
  const int period = 400;  // samples; fine enough to sample the crest to 1e-4
  const double fs = 100.0;
  const int n = 8 * period + 7;
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * kPi * (i + 0.25) / period;
    x[i] = std::sin(t) + 0.3 * std::sin(2.0 * t);
  }
  TDynamicMatrix waves;
  int nWaves = 0;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, fs, 10, waves, nWaves, cancel);
  // Down-crossings at t = pi + 2 pi k: 8 of them in 8 periods, 7 whole waves.
  ASSERT_EQ(nWaves, 7);
  for (const auto& row : waves) {
    EXPECT_NEAR(row[wcPeriod], period / fs, 1e-6);
    EXPECT_NEAR(row[wcHeight], 2.0 * crest, 1e-4);
    EXPECT_NEAR(row[wcCrest], crest, 1e-4);
    EXPECT_NEAR(row[wcTrough], -crest, 1e-4);
  }
  // Wave 1 runs from t = pi to 3 pi; its crest is at 2 pi + crestAngle.
  const TDynamicVector* first = RowWithNumber(waves, 1);
  ASSERT_NE(first, nullptr);
  const double crestSample = (1.0 + crestAngle / (2.0 * kPi)) * period - 0.25;
  EXPECT_NEAR((*first)[wcCrestTime], (crestSample + 1.0) / fs, 1.0 / fs);

  // The peaks of the same record: one crest and one trough per wave, troughs as depths.
  TDynamicMatrix crests, troughs;
  int count = 0;
  ZeroDownCrossingPeaks(x, fs, 10, crests, troughs, count, cancel);
  ASSERT_EQ(count, 7);
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(crests[i][0], crest, 1e-4);
    EXPECT_NEAR(troughs[i][0], crest, 1e-4);
    if (i > 0) {
      EXPECT_LE(crests[i - 1][0], crests[i][0]);
    }
  }
}

TEST(ZeroCrossing, ShortWiggleIsMergedWithTheNextWave) {
  TDynamicVector x = HalfSampleSine(1.0, 40, 130);
  // A small dip below zero and back inside the first crest (samples 25..26), then a bigger
  // crest in the second part of that wave: without merging it would end a 25-sample wave.
  x[24] = 0.02;
  x[25] = -0.01;
  x[26] = -0.01;
  x[27] = 0.02;
  TDynamicMatrix waves;
  int nWaves = 0;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, 20.0, 3, waves, nWaves, cancel);
  // Crossings at 0.5, 24.67, 40.5, 80.5, 120.5: the wiggle at 24.67 is 24 samples after 0.5,
  // so with MinSamples 3 it ends a wave. With MinSamples 30 it is merged.
  EXPECT_EQ(nWaves, 4);
  ZeroDownCrossingAnalysis(x, x, 20.0, 30, waves, nWaves, cancel);
  ASSERT_EQ(nWaves, 3);
  const TDynamicVector* first = RowWithNumber(waves, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR((*first)[wcPeriod], 2.0, 1e-9);
  // The merged wave's height covers the trough before the wiggle and the crest after it.
  EXPECT_NEAR((*first)[wcHeight], 2.0 * std::cos(kPi / 40.0), 1e-12);
}

TEST(ZeroCrossing, NoCrossingGivesNoWavesAndZeroStatistics) {
  const TDynamicVector x(100, 0.5);
  TDynamicMatrix waves{{1, 2, 3, 4, 5, 6}};
  int nWaves = 7;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, 10.0, 2, waves, nWaves, cancel);
  EXPECT_EQ(nWaves, 0);
  EXPECT_TRUE(waves.empty());
  const TStats s = Stats(waves, nWaves);
  EXPECT_EQ(s.Hm, 0.0);
  EXPECT_EQ(s.Hs, 0.0);
  EXPECT_EQ(s.Hmax, 0.0);
  EXPECT_EQ(s.Ts, 0.0);
  int skip = -1;
  FindPointsToSkipStart(x, x, 2, 50, 0.1, skip, cancel);
  EXPECT_EQ(skip, 0);
  FindPointsToSkipEnd(x, x, 2, 50, 0.1, skip, cancel);
  EXPECT_EQ(skip, 0);
}

TEST(ZeroCrossing, CancelLeavesTheWaveMatrix) {
  const TDynamicVector x = HalfSampleSine(1.0, 40, 410);
  TDynamicMatrix waves{{9, 9, 9, 9, 9, 9}};
  int nWaves = 42;
  bool cancel = true;
  ZeroDownCrossingAnalysis(x, x, 20.0, 3, waves, nWaves, cancel);
  EXPECT_EQ(nWaves, 42);
  EXPECT_EQ(waves.size(), 1u);
}

// A matrix kept from an earlier record, with more or fewer rows or other row lengths, ends as
// a new one would: the waves of this record only, six values each.
TEST(ZeroCrossing, KeptMatrixHoldsOnlyThisRecordsWaves) {
  const TDynamicVector x = HalfSampleSine(1.0, 40, 410);
  TDynamicMatrix fresh;
  int nFresh = 0;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, 20.0, 3, fresh, nFresh, cancel);
  ASSERT_EQ(nFresh, 10);
  for (std::size_t rows : {0u, 3u, 10u, 25u}) {
    SCOPED_TRACE(rows);
    TDynamicMatrix kept(rows, TDynamicVector(rows % 2 == 0 ? 2 : 9, 7.0));
    int n = -1;
    ZeroDownCrossingAnalysis(x, x, 20.0, 3, kept, n, cancel);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(kept, fresh);
  }
  // Each wave 2 s high 2 in the matrix, numbered 1 .. 10.
  for (const auto& row : fresh) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_NEAR(row[wcPeriod], 2.0, 1e-12);
    EXPECT_NEAR(row[wcHeight], 2.0, 1e-2);
  }
  for (int k = 1; k <= 10; ++k) EXPECT_NE(RowWithNumber(fresh, k), nullptr) << k;
}

// The heights alone are the height column of the sorted rows, wave for wave, merged short waves
// and equal heights included.
TEST(ZeroCrossing, HeightsAreTheHeightColumnOfTheRows) {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.3);
  TDynamicVector x(5000);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = std::round(4.0 * (std::sin(0.21 * static_cast<double>(i)) + noise(random))) / 4.0;
  for (int minSamples : {0, 3, 12}) {
    SCOPED_TRACE(minSamples);
    TDynamicMatrix waves;
    int nWaves = 0;
    bool cancel = false;
    ZeroDownCrossingAnalysis(x, x, 10.0, minSamples, waves, nWaves, cancel);
    TDynamicVector heights{1.0, 2.0};
    int nHeights = -1;
    ZeroDownCrossingHeights(x, 10.0, minSamples, heights, nHeights);
    ASSERT_GT(nWaves, 50);
    ASSERT_EQ(nHeights, nWaves);
    ASSERT_EQ(heights.size(), static_cast<std::size_t>(nWaves));
    for (int i = 0; i < nWaves; ++i) ASSERT_EQ(heights[i], waves[i][wcHeight]) << i;
  }
  // A sine of amplitude 0.7: every wave 1.4 high.
  const TDynamicVector sine = HalfSampleSine(0.7, 40, 410);
  TDynamicVector heights;
  int n = 0;
  ZeroDownCrossingHeights(sine, 20.0, 3, heights, n);
  ASSERT_EQ(n, 10);
  for (double h : heights) EXPECT_NEAR(h, 1.4, 1e-2);
}

TEST(ZeroCrossing, IndividualWaveStatisticsOfKnownRows) {
  // Rows sorted by height: (T, H) = (3, 1), (1, 2), (2, 3).
  const TDynamicMatrix waves{{3, 1, 0, 1, -0.5, 0.5}, {1, 2, 0, 2, -1, 1}, {2, 3, 0, 3, -1.5, 1.5}};
  TStats s = Stats(waves, 3);
  EXPECT_DOUBLE_EQ(s.Hm, 2.0);
  EXPECT_DOUBLE_EQ(s.Tm, 2.0);
  EXPECT_DOUBLE_EQ(s.Hmax, 3.0);
  EXPECT_DOUBLE_EQ(s.THmax, 2.0);
  EXPECT_NEAR(s.Hs, 3.0, 1e-6);     // the highest third: the highest wave
  EXPECT_NEAR(s.T_H13, 2.0, 1e-6);  // the period of the highest wave
  EXPECT_NEAR(s.Ts, 3.0, 1e-6);     // the longest third of the periods
  EXPECT_DOUBLE_EQ(s.H_1_1000, 3.0);

  // A single wave: every fraction is that wave.
  const TDynamicMatrix one{{1.5, 0.8, 0.2, 1, -0.4, 0.4}};
  s = Stats(one, 1);
  for (double v : {s.Hs, s.H_1_10, s.H_1_20, s.H_1_50, s.H_1_100, s.H_1_250, s.H_1_500, s.H_1_1000,
                   s.H_0_1, s.H_1, s.H_2, s.H_5, s.H_10}) {
    EXPECT_NEAR(v, 0.8, 1e-6);
  }
  EXPECT_NEAR(s.Ts, 1.5, 1e-6);
  EXPECT_NEAR(s.T_H13, 1.5, 1e-6);
}

TEST(ZeroCrossing, PointsToSkipAtStartAndEnd) {
  // 60 samples of noise (+, +, -, -, ...) crossing every 4 samples, then waves of 40 samples.
  TDynamicVector x(260);
  for (int i = 0; i < 60; ++i) x[i] = (i % 4 < 2) ? 0.01 : -0.01;
  for (int i = 60; i < 260; ++i) x[i] = -std::sin(2.0 * kPi * (i - 60 + 0.5) / 40.0);
  bool cancel = false;
  int skip = -1;
  FindPointsToSkipStart(x, x, 10, 100, 0.1, skip, cancel);
  // The noise waves are too short; the wave from crossing index 58 to 100 and the next one are
  // the first two valid ones: sample 57 is the last at or above zero before them.
  EXPECT_EQ(skip, 57);
  EXPECT_GE(x[57], 0.0);
  EXPECT_LT(x[58], 0.0);

  // Waves, then 60 samples of noise (-, -, +, +, ...).
  TDynamicVector y(260);
  for (int i = 0; i < 200; ++i) y[i] = -std::sin(2.0 * kPi * (i + 0.5) / 40.0);
  for (int i = 200; i < 260; ++i) y[i] = ((i - 200) % 4 < 2) ? -0.01 : 0.01;
  FindPointsToSkipEnd(y, y, 10, 100, 0.1, skip, cancel);
  // The last two valid waves end at crossing index 200, which the retained record keeps.
  EXPECT_EQ(skip, 259 - 200);
  EXPECT_GE(y[199], 0.0);
  EXPECT_LT(y[200], 0.0);

  // A height limit above every wave finds nothing.
  FindPointsToSkipStart(x, x, 10, 100, 5.0, skip, cancel);
  EXPECT_EQ(skip, 0);
}

TEST(ZeroCrossing, ElevationStatisticsOfASine) {
  const int n = 400;  // ten whole periods
  const double a = 1.5;
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = 0.3 + a * std::sin(2.0 * kPi * i / 40.0);
  double mn = 0, mx = 0, rms = 0, skew = 0, kurt = 0, tilt = 0;
  CalcElevationStatistics(20.0, x, mn, mx, rms, skew, kurt, tilt);
  EXPECT_NEAR(mn, 0.3 - a, 1e-12);
  EXPECT_NEAR(mx, 0.3 + a, 1e-12);
  EXPECT_NEAR(rms, a / std::sqrt(2.0), 1e-12);  // about the mean
  EXPECT_NEAR(skew, 0.0, 1e-10);
  EXPECT_NEAR(kurt, 1.5, 1e-10);  // sine: E[sin^4] / E[sin^2]^2 = (3/8) / (1/4)
  // The derivative of a whole-period sine is symmetric too, apart from the two one-sided ends.
  EXPECT_NEAR(tilt, 0.0, 0.05);

  // A straight line (exact binary steps): no variance of its derivative, no NaN.
  TDynamicVector line(50);
  for (int i = 0; i < 50; ++i) line[i] = 0.25 * i;
  CalcElevationStatistics(8.0, line, mn, mx, rms, skew, kurt, tilt);
  EXPECT_EQ(tilt, 0.0);
  // A constant: RMS 0, skewness and kurtosis 0.
  CalcElevationStatistics(10.0, TDynamicVector(20, 2.0), mn, mx, rms, skew, kurt, tilt);
  EXPECT_EQ(rms, 0.0);
  EXPECT_EQ(skew, 0.0);
  EXPECT_EQ(kurt, 0.0);
}

TEST(ZeroCrossing, TimeDerivative) {
  TDynamicVector d;
  TimeDerivative(10.0, {0.0, 1.0, 4.0, 9.0}, d);
  EXPECT_EQ(d, (TDynamicVector{10.0, 20.0, 40.0, 50.0}));
  EXPECT_THROW(TimeDerivative(10.0, {1.0}, d), std::exception);
}
