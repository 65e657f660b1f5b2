#include "numeric/tapering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "types/errors.h"

namespace {

double Mean(const TDynamicVector& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}
double SampleVariance(const TDynamicVector& v) {
  const double m = Mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return s / static_cast<double>(v.size() - 1);
}
double Sum(const TDynamicVector& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}
double SumSq(const TDynamicVector& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return s;
}
TDynamicVector Noise(std::size_t n, double offset, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0, 1);
  TDynamicVector v(n);
  for (auto& x : v) x = offset + d(gen);
  return v;
}

}  // namespace

TEST(Tapering, LinearTaperWeightsAboutTheMean) {
  TDynamicVector v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 30};  // mean 7.5
  const auto before = v;
  LinearTaper(10, 0.2, v);  // M = 2: weights 0, 0.5, 1 on samples 0, 1, 2 and 9, 8, 7
  const double mean = 7.5;
  EXPECT_DOUBLE_EQ(v[0], mean);
  EXPECT_DOUBLE_EQ(v[1], mean + 0.5 * (before[1] - mean));
  EXPECT_DOUBLE_EQ(v[2], before[2]);
  EXPECT_DOUBLE_EQ(v[9], mean);
  EXPECT_DOUBLE_EQ(v[8], mean + 0.5 * (before[8] - mean));
  EXPECT_DOUBLE_EQ(v[7], before[7]);
  for (int i = 3; i <= 6; ++i) EXPECT_DOUBLE_EQ(v[i], before[i]);
}

TEST(Tapering, CosineWeightsAndNothingForShortZones) {
  // Zero mean and M = 4: w_j = (1 - cos(j pi / 4)) / 2 at both ends, the rest rescaled.
  TDynamicVector v(40, 0.0);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 2 == 0) ? 1.0 : -1.0;
  const auto before = v;
  const double s = CosineTaper(40, 0.1, v);
  for (int j = 0; j < 4; ++j) {
    const double w = (1 - std::cos(j * std::numbers::pi / 4)) / 2;
    EXPECT_NEAR(v[j], s * w * before[j], 1e-15) << j;
    EXPECT_NEAR(v[39 - j], s * w * before[39 - j], 1e-15) << j;
  }
  EXPECT_NEAR(v[20], s * before[20], 1e-15);
  EXPECT_GT(s, 1.0);
  for (double fraction : {0.0, 0.012}) {  // M = Round(0.48) = 0
    auto w = Noise(40, 5, 1);
    const auto orig = w;
    EXPECT_EQ(CosineTaper(40, fraction, w), 1.0);
    LinearTaper(40, fraction, w);
    CosineTaperZeroMean(fraction, w);
    CosineTaperScaleSum(fraction, w);
    CosineTaperShiftSum(fraction, w);
    EXPECT_EQ(w, orig);
  }
}

TEST(Tapering, CosineTaperKeepsVarianceAndEndValues) {
  auto v = Noise(200, 5.0, 2);
  const double mean = Mean(v), var = SampleVariance(v);
  CosineTaper(200, 0.1, v);
  EXPECT_NEAR(SampleVariance(v), var, 1e-12 * var);
  EXPECT_NEAR(v.front(), mean, 1e-12);
  EXPECT_NEAR(v.back(), mean, 1e-12);
}

// The block mean is kept only when the tapered deviations sum to zero, as for a block whose
// deviations are antisymmetric about its centre (a ramp). A block symmetric about its centre
// (a hump) moves its mean by s * sum(w_j d_j) / N.
TEST(Tapering, CosineTaperMeanOfRampAndOfSymmetricBlock) {
  TDynamicVector ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 5.0 + 0.01 * static_cast<double>(i);
  const double rampMean = Mean(ramp);
  CosineTaper(100, 0.1, ramp);
  EXPECT_NEAR(Mean(ramp), rampMean, 1e-13);

  TDynamicVector hump(100);
  for (std::size_t i = 0; i < hump.size(); ++i) {
    hump[i] = 5.0 + std::sin(std::numbers::pi * (static_cast<double>(i) + 0.5) / 100.0);
  }
  const double humpMean = Mean(hump);
  auto tapered = hump;
  const double s = CosineTaper(100, 0.1, tapered);
  // Expected shift from the weights alone.
  double shift = 0;
  for (int i = 0; i < 100; ++i) {
    const int j = std::min(i, 99 - i);
    const double w = j < 10 ? (1 - std::cos(j * std::numbers::pi / 10)) / 2 : 1.0;
    shift += w * (hump[i] - humpMean);
  }
  shift *= s / 100.0;
  EXPECT_NEAR(Mean(tapered) - humpMean, shift, 1e-13);
  EXPECT_GT(std::fabs(shift), 1e-3);  // the mean is not kept
}

TEST(Tapering, CosineTaperComplexRestoresSumOfSquaresOfRealParts) {
  const auto re = Noise(64, 2.0, 3);
  TDynamicVectorComplex c(64);
  for (std::size_t i = 0; i < 64; ++i) c[i] = TComplex{re[i], static_cast<double>(i)};
  const double mean = Mean(re);
  double q = 0;
  for (double x : re) q += (x - mean) * (x - mean);
  CosineTaperComplex(64, 0.25, c);
  // Deviations from the removed mean keep their sum of squares; the ends become the mean.
  double qa = 0;
  for (const auto& v : c) qa += (v.re - mean) * (v.re - mean);
  EXPECT_NEAR(qa, q, 1e-10 * q);
  EXPECT_NEAR(c.front().re, mean, 1e-12);
  EXPECT_NEAR(c.back().re, mean, 1e-12);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(c[i].im, static_cast<double>(i));
}

TEST(Tapering, ZeroMeanScaleSumAndShiftSum) {
  auto a = Noise(128, 3.0, 4);
  const double q = SumSq(a);
  CosineTaperZeroMean(0.1, a);
  EXPECT_NEAR(Mean(a), 0.0, 1e-14);
  EXPECT_NEAR(SumSq(a), q, 1e-10 * q);

  auto b = Noise(101, 1.0, 5);
  const double sb = Sum(b);
  CosineTaperScaleSum(0.2, b);
  EXPECT_NEAR(Sum(b), sb, 1e-12 * std::fabs(sb));
  EXPECT_NEAR(b.front(), 0.0, 1e-15);

  auto c = Noise(101, -2.0, 6);
  const double sc = Sum(c);
  CosineTaperShiftSum(0.2, c);
  EXPECT_NEAR(Sum(c), sc, 1e-12 * std::fabs(sc));

  TDynamicVector negative = {-1, -2, -3, -4, -5, -6};  // tapered sum not positive: unchanged
  CosineTaperScaleSum(0.5, negative);                  // M = 3: weights 0, 0.25, 0.75 at both ends
  EXPECT_EQ(negative[0], 0.0);
  EXPECT_DOUBLE_EQ(negative[1], -2 * 0.25);  // tapered but not rescaled
  EXPECT_DOUBLE_EQ(negative[2], -3 * 0.75);
}

TEST(Tapering, OverlappingZonesWeightTwiceAndStayInside) {
  TDynamicVector v(5, 1.0);
  LinearTaper(5, 0.8, v);  // M = 4: the zones overlap
  // mean 1, deviations 0: nothing can move
  for (double x : v) EXPECT_DOUBLE_EQ(x, 1.0);
  TDynamicVector d = {0, 0, 4, 0, 0};
  LinearTaper(5, 0.8, d);  // mean 0.8; centre deviation 3.2 weighted by w_2 twice = 0.25
  EXPECT_DOUBLE_EQ(d[2], 0.8 + 3.2 * 0.25);
  TDynamicVector e = {1, 2, 3};
  EXPECT_NO_THROW(CosineTaperZeroMean(3.0, e));  // M = 9 > N: only weights inside the block
  EXPECT_THROW(CosineTaper(4, 0.5, e), EMarelogError);
}

namespace {

// CosineTaper by its definition in separate passes: mean, deviations, sample variance, weights
// at both ends (twice where the zones overlap), variance again, rescale, mean back.
double TwoPassCosineTaper(int n, double fraction, TDynamicVector& v) {
  const int m = static_cast<int>(std::lround(n * fraction));
  if (m < 1 || n < 2) return 1.0;
  double mean = 0;
  for (int i = 0; i < n; ++i) mean += v[i];
  mean /= n;
  for (int i = 0; i < n; ++i) v[i] -= mean;
  const auto variance = [&] {
    double s = 0, q = 0;
    for (int i = 0; i < n; ++i) s += v[i];
    s /= n;
    for (int i = 0; i < n; ++i) q += (v[i] - s) * (v[i] - s);
    return q / (n - 1);
  };
  const double vb = variance();
  for (int j = 0; j < std::min(m, n); ++j) {
    const double w = (1 - std::cos(j * std::numbers::pi / m)) / 2;
    v[j] *= w;
    v[n - 1 - j] *= w;
  }
  const double va = variance();
  const double s = va > 0 ? std::sqrt(vb / va) : 1.0;
  for (int i = 0; i < n; ++i) v[i] = s * v[i] + mean;
  return s;
}

}  // namespace

// The weights computed once and the fused sums give CosineTaper's values of the separate passes
// to rounding: noise on a large offset, a parabola (tapered mean far from 0), overlapping zones,
// odd and tiny blocks; a TCosineTaper reused over blocks and writing to another array too.
TEST(Tapering, CosineTaperEqualsTheSeparatePasses) {
  struct Case {
    int n;
    double fraction;
    int kind;  // 0 noise on 1e4, 1 parabola, 2 ramp
  };
  const std::vector<Case> cases = {{2, 0.5, 0},     {3, 0.4, 1},  {10, 0.1, 0},  {101, 0.1, 1},
                                   {1000, 0.25, 2}, {64, 0.6, 0}, {65, 1.31, 1}, {4099, 0.05, 0}};
  for (const auto& c : cases) {
    TDynamicVector v = Noise(static_cast<std::size_t>(c.n), 1e4, static_cast<unsigned>(c.n));
    for (int i = 0; i < c.n; ++i) {
      if (c.kind == 1) v[i] = (i - c.n / 3.0) * (i - c.n / 3.0);
      if (c.kind == 2) v[i] = 0.5 * i - 7;
    }
    auto want = v;
    const double sWant = TwoPassCosineTaper(c.n, c.fraction, want);
    auto got = v;
    const double s = CosineTaper(c.n, c.fraction, got);
    EXPECT_NEAR(s, sWant, 1e-12 * sWant) << c.n;
    double scale = 0;
    for (double x : want) scale = std::max(scale, std::abs(x));
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(got[i], want[i], 1e-13 * scale) << c.n << " " << i;
    const TCosineTaper taper(c.n, c.fraction);
    TDynamicVector out(v.size());
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(taper.Apply(v.data(), out.data()), s);
      for (int i = 0; i < c.n; ++i) EXPECT_EQ(out[i], got[i]);
    }
  }
}
