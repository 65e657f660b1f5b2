#include "numeric/signal_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

const std::string kMin =
    "Many samples close to min limit of signal, please verify that signal have not reach a "
    "minimum range.";
const std::string kMax =
    "Many samples close to max limit of signal, please verify that signal have not reach a "
    "maximum range.";
const std::string kDrift = "There seems to be a significant drift in the signal offset.";
const std::string kVariance = "Variance varies significant in various parts of signal.";

// A stationary Gaussian record: its extremes are single samples.
TDynamicVector Irregular(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  TDynamicVector x(n);
  for (double& v : x) v = normal(gen);
  return x;
}

// The value below which the given share of the samples lies.
double Quantile(TDynamicVector x, double share) {
  std::sort(x.begin(), x.end());
  return x[static_cast<std::size_t>(share * (x.size() - 1))];
}

// 40 samples per period; sample 10 of each period is the crest 1, sample 30 the trough -1.
TDynamicVector Sine(int n, double amplitude = 1.0, double offset = 0.0) {
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = offset + amplitude * std::sin(2.0 * kPi * i / 40.0);
  return x;
}

}  // namespace

TEST(SignalChecks, AppendCommentPutsOneBlankBetween) {
  std::string c;
  AppendComment("a", c);
  EXPECT_EQ(c, "a");
  AppendComment("b", c);
  EXPECT_EQ(c, "a b");
  AppendComment("", c);
  EXPECT_EQ(c, "a b ");
  std::string empty;
  AppendComment("", empty);
  EXPECT_EQ(empty, "");
}

TEST(SignalChecks, ClippedTopOfAnIrregularRecord) {
  TDynamicVector x = Irregular(4000, 7);
  // Cut the top flat on the highest 1 % of the samples (40 samples, far more than 7).
  const double top = Quantile(x, 0.99);
  for (double& v : x) v = std::min(v, top);
  int level = -1;
  std::string warnings = "old";
  CheckSignalQuality(x, level, warnings);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(warnings, kMax);

  // A cut on 0.1 % (4 samples of 4000): share above 0.00075 and more than 3 samples, level 1.
  TDynamicVector y = Irregular(4000, 7);
  const double top4 = Quantile(y, 1.0 - 4.5 / 3999.0);
  for (double& v : y) v = std::min(v, top4);
  int maxLevel = 0, minLevel = 0;
  ClippingLevels(y, minLevel, maxLevel);
  EXPECT_EQ(maxLevel, 1);
  EXPECT_EQ(minLevel, 0);
}

TEST(SignalChecks, PureSineLooksClippedAtBothEnds) {
  int level = -1;
  std::string warnings;
  CheckSignalQuality(Sine(4000), level, warnings);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(warnings, kMin + " " + kMax);
}

TEST(SignalChecks, DriftingOffset) {
  // A sine whose offset steps by 0.4 half-way: the mean-free halves sit at -0.2 and +0.2 of a
  // range of 2.4 (t = 0.083 > 0.05); within a half the spread is unchanged.
  TDynamicVector x = Sine(1000);
  for (int i = 500; i < 1000; ++i) x[i] += 0.4;
  int drift = -1, variance = -1;
  DriftAndVarianceLevels(x, drift, variance);
  EXPECT_EQ(drift, 2);
  EXPECT_EQ(variance, 0);
  int level = -1;
  std::string warnings;
  CheckSignalQuality(x, level, warnings);
  EXPECT_EQ(level, 2);
  // Each half's crests (one per period, 12 or 13 samples) lie within 0.5 % of its extreme.
  EXPECT_EQ(warnings, kMin + " " + kMax + " " + kDrift);
}

TEST(SignalChecks, ShortRecordsGetNoDriftOrVarianceWarning) {
  for (int n : {249, 250}) {
    TDynamicVector x = Sine(n);
    for (int i = n / 2; i < n; ++i) x[i] = 3.0 * x[i] + 2.0;
    int drift = -1, variance = -1;
    DriftAndVarianceLevels(x, drift, variance);
    std::string warnings;
    int level = 0;
    CheckSignalQuality(x, level, warnings);
    if (n == 249) {
      EXPECT_EQ(drift, 0);
      EXPECT_EQ(variance, 0);
      EXPECT_EQ(warnings.find(kDrift), std::string::npos);
      EXPECT_EQ(warnings.find(kVariance), std::string::npos);
    } else {
      EXPECT_EQ(drift, 2);
      EXPECT_EQ(variance, 2);
      EXPECT_NE(warnings.find(kDrift + " " + kVariance), std::string::npos);
    }
  }
}

TEST(SignalChecks, VarianceGrowingInTheLastThird) {
  // 3000 samples: three variance windows; the last third has twice the standard deviation.
  TDynamicVector x = Irregular(3000, 11);
  for (int i = 2000; i < 3000; ++i) x[i] *= 2.0;
  int drift = -1, variance = -1;
  DriftAndVarianceLevels(x, drift, variance);
  EXPECT_GE(variance, 1);
  EXPECT_EQ(drift, 0);
  // A constant signal: no range, no spread, no warning.
  DriftAndVarianceLevels(TDynamicVector(3000, 4.0), drift, variance);
  EXPECT_EQ(drift, 0);
  EXPECT_EQ(variance, 0);
}

TEST(SignalChecks, ClippingTestKeepsTheOffset) {
  // Offset 10: the minimum 9 has no sample below 0.995 * 9; the maximum 11 has five samples a
  // period above 0.995 * 11 (sin > 0.945).
  int level = -1;
  std::string warnings;
  CheckSignalClipping(Sine(4000, 1.0, 10.0), level, warnings);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(warnings, kMax);
}

TEST(SignalChecks, AllGaugesNameTheGauges) {
  TDynamicMatrix gauges{Irregular(4000, 1), Irregular(4000, 2), Irregular(4000, 3)};
  for (int g : {0, 2}) {
    const double bottom = Quantile(gauges[g], 0.01);
    for (double& v : gauges[g]) v = std::max(v, bottom);
  }
  int level = -1;
  std::string warnings;
  CheckSignalQualityAllGauges(gauges, level, warnings);
  EXPECT_EQ(level, 2);
  // The empty max, drift and variance sentences are appended too, each after one blank.
  EXPECT_EQ(warnings,
            "Many samples close to min limit of signal for gauge 1, 3, please verify that "
            "signal have not reach a minimum range.   ");

  // Drift on gauge 2 alone.
  TDynamicMatrix drifting{Sine(1000), Sine(1000), Irregular(1000, 5)};
  for (int i = 500; i < 1000; ++i) drifting[1][i] += 0.4;
  CheckSignalQualityAllGauges(drifting, level, warnings);
  EXPECT_NE(
      warnings.find(" There seems to be a significant drift in the signal offset for gauge 2."),
      std::string::npos);
  EXPECT_NE(warnings.find("Many samples close to min limit of signal for gauge 1, 2, please"),
            std::string::npos);
}

TEST(SignalChecks, LocalExtremesMergeCloseMaxima) {
  // Two maxima 3 samples apart (indices 3 and 6), then one far away (index 15).
  const TDynamicVector x{0, 1, 2, 3, 2, 2.5, 4, 2, 1, 0, -1, -2, -1, 0, 1, 2.2, 1, 0};
  TLocalExtremes e;
  const int &nMin = e.NumOfMinPeaks, &nMax = e.NumOfMaxPeaks;
  const TDynamicMatrix &mins = e.MinArray, &maxs = e.MaxArray;
  const bool cancel = false;
  FindLocalExtremes(x, {10.0, 5, 0, tmNone, 0, 0}, e, cancel);
  ASSERT_EQ(nMax, 2);
  // Sorted ascending: 2.2 at 1.5 s, then the merged pair with the larger value 4 at 0.6 s.
  EXPECT_EQ(maxs[0], (TDynamicVector{2.2, 1.5}));
  EXPECT_EQ(maxs[1], (TDynamicVector{4.0, 0.6}));
  ASSERT_EQ(nMin, 3);
  // Minima sorted descending: index 4 (2), the last sample (0), the deepest at index 11.
  EXPECT_EQ(mins[0], (TDynamicVector{2.0, 0.4}));
  EXPECT_EQ(mins[1], (TDynamicVector{0.0, 1.7}));
  EXPECT_EQ(mins[2], (TDynamicVector{-2.0, 1.1}));

  // Without merging the two close maxima stay apart.
  FindLocalExtremes(x, {10.0, 2, 0, tmNone, 0, 0}, e, cancel);
  EXPECT_EQ(nMax, 3);

  // Threshold mode: only maxima whose two samples average above 3, minima below -1.4.
  FindLocalExtremes(x, {10.0, 0, 0, tmThreshold, -1.4, 3.0}, e, cancel);
  ASSERT_EQ(nMax, 1);
  EXPECT_EQ(maxs[0][0], 4.0);
  ASSERT_EQ(nMin, 1);
  EXPECT_EQ(mins[0][0], -2.0);
}

TEST(SignalChecks, PeakStatistics) {
  // Ten peaks 1..10, ascending.
  TDynamicMatrix peaks;
  for (int i = 1; i <= 10; ++i) peaks.push_back({static_cast<double>(i), 0.0});
  const TPeakStatistics s = CalcPeakStatistics(peaks, 10);
  EXPECT_DOUBLE_EQ(s.Max, 10.0);
  EXPECT_DOUBLE_EQ(s.Ave, 5.5);
  EXPECT_DOUBLE_EQ(s.RMS, std::sqrt(385.0 / 10.0));
  // The highest third: row 7 counts one third, rows 8..10 fully, divided by 10/3.
  EXPECT_NEAR(s.F1_3, (7.0 / 3.0 + 8 + 9 + 10) / (10.0 / 3.0), 1e-5);
  EXPECT_NEAR(s.F1_10, 10.0, 1e-6);
  // Exceeded by 10 %: position 0.9 * 10 + 1 = 10, the largest.
  EXPECT_NEAR(s.F10p, 10.0, 1e-6);
}

TEST(SignalChecks, CrossCorrelationOfAShiftedCopy) {
  // B is A delayed by 5 samples; at lag 5 the pairs are the values of A themselves, so
  // R = V / (V + ma^2) with V the sum of squared deviations over the overlap.
  TDynamicVector a = Irregular(300, 21);
  for (double& v : a) v += 0.5;
  TDynamicVector b(300, 0.0);
  for (int i = 5; i < 300; ++i) b[i] = a[i - 5];
  TDynamicVector r;
  CrossCorrelation(a, b, -3, 8, r);
  ASSERT_EQ(r.size(), 12u);
  double ma = 0.0;
  for (int w = 0; w < 295; ++w) ma += a[w];
  ma /= 295.0;
  double v = 0.0;
  for (int w = 0; w < 295; ++w) v += (a[w] - ma) * (a[w] - ma);
  EXPECT_NEAR(r[5 - (-3)], v / (v + ma * ma), 1e-12);
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (k != 8) {
      EXPECT_LT(std::fabs(r[k]), 0.5);
    }
  }

  // A mean-free series with its negation: -1 at lag 0 (up to the + mean^2 term, here ~0).
  TDynamicVector s = Sine(400), neg(400);
  for (int i = 0; i < 400; ++i) neg[i] = -s[i];
  CrossCorrelation(s, neg, 0, 0, r);
  EXPECT_NEAR(r[0], -1.0, 1e-12);
  // A period later the sine matches itself again.
  CrossCorrelation(s, s, 40, 40, r);
  EXPECT_NEAR(r[0], 1.0, 1e-12);

  // Lags without any pair, and a constant series, give 0 instead of NaN.
  CrossCorrelation(s, s, 400, 401, r);
  EXPECT_EQ(r, (TDynamicVector{0.0, 0.0}));
  CrossCorrelation(TDynamicVector(50, 0.0), s, 0, 1, r);
  EXPECT_EQ(r, (TDynamicVector{0.0, 0.0}));
  CrossCorrelation(s, s, 3, 2, r);
  EXPECT_TRUE(r.empty());
}

TEST(SignalChecks, CrossCorrelationOverAllLagsMatchesTheDefinition) {
  // Every lag of two records with offsets: long enough that the cross sums are taken by FFT.
  const int na = 3000, nb = 2600;
  TDynamicVector a = Irregular(na, 31), b = Irregular(nb, 32);
  for (int i = 0; i < na; ++i) a[i] = 50.0 + 0.01 * a[i] + 0.3 * std::sin(0.05 * i);
  for (int i = 0; i < nb; ++i) b[i] = -20.0 + b[i] + 0.3 * std::sin(0.05 * i + 1.0);
  const int firstLag = -nb - 5, lastLag = nb + 5;
  TDynamicVector r;
  CrossCorrelation(a, b, firstLag, lastLag, r);
  ASSERT_EQ(r.size(), static_cast<std::size_t>(lastLag - firstLag + 1));
  const int g = std::min(na, nb);
  for (int m = firstLag; m <= lastLag; ++m) {
    double n = 0, sa = 0, saa = 0, sb = 0, sbb = 0;
    for (int w = 0; w < g; ++w) {
      if (w + m < 0 || w + m >= nb) continue;
      n += 1;
      sa += a[w];
      saa += a[w] * a[w];
      sb += b[w + m];
      sbb += b[w + m] * b[w + m];
    }
    double expected = 0.0;
    if (n > 0) {
      const double ma = sa / n, mb = sb / n;
      const double d = std::sqrt((saa - sa * ma + ma * ma) * (sbb - sb * mb + mb * mb));
      double cross = 0.0;
      for (int w = 0; w < g; ++w) {
        if (w + m >= 0 && w + m < nb) cross += (a[w] - ma) * (b[w + m] - mb);
      }
      if (d > 0) expected = cross / d;
    }
    ASSERT_NEAR(r[m - firstLag], expected, 1e-9) << m;
  }
}
