#include "analysis/timeseries/extreme_value_fits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "types/errors.h"

namespace {

double Uniform(std::mt19937_64& rng) {
  // In (0, 1), from the top 53 bits.
  return (static_cast<double>(rng() >> 11) + 0.5) / 9007199254740992.0;
}

TDynamicVector WeibullSample(std::size_t n, double L, double A, double k, unsigned seed) {
  std::mt19937_64 rng(seed);
  TDynamicVector x(n);
  for (double& v : x) v = L + A * std::pow(-std::log(Uniform(rng)), 1.0 / k);
  return x;
}

TDynamicVector GumbelSampleDescending(std::size_t n, double B, double A, unsigned seed) {
  std::mt19937_64 rng(seed);
  TDynamicVector x(n);
  for (double& v : x) v = B - A * std::log(-std::log(Uniform(rng)));
  std::sort(x.begin(), x.end(), std::greater<double>());
  return x;
}

struct TWeibullCase {
  double L, A, k;
};

TEST(ExtremeValueFits, WeibullRecoversKnownParameters) {
  for (const TWeibullCase c :
       {TWeibullCase{1.0, 2.0, 1.5}, TWeibullCase{10.0, 5.0, 2.0}, TWeibullCase{-3.0, 1.0, 1.2}}) {
    SCOPED_TRACE(c.k);
    TDynamicVector x = WeibullSample(4000, c.L, c.A, c.k, 7);
    const double min = *std::min_element(x.begin(), x.end());
    const double max = *std::max_element(x.begin(), x.end());
    double L = 0, k = 0, A = 0;
    bool failed = false;
    FitWeibullML(x, L, k, A, failed);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end(), std::greater<double>()));
    const double R = max - min;
    EXPECT_LE(L, min - 0.001 * R + 1e-12);
    EXPECT_GE(L, min - 0.491 * R - 1e-12);
    // Sampling error of 4000 values: a few percent on shape and scale.
    EXPECT_NEAR(k, c.k, 0.12 * c.k);
    EXPECT_NEAR(A, c.A, 0.1 * c.A);
    EXPECT_NEAR(L, c.L, 0.1 * c.A);
  }
}

TEST(ExtremeValueFits, WeibullShapeForKnownLocationAndScaleIdentity) {
  TDynamicVector x = WeibullSample(5000, 0.0, 3.0, 2.5, 11);
  double k = 0;
  bool failed = true;
  CalcWeibullShapeML(x, 0.0, k, failed);
  ASSERT_FALSE(failed);
  EXPECT_NEAR(k, 2.5, 0.1);
  EXPECT_NEAR(WeibullShapeMLEquation(x, 0.0, k), 0.0, 1e-6 * x.size());
  EXPECT_NEAR(CalcWeibullScaleML(x, 0.0, k), 3.0, 0.08);
  // The derivative against a central difference of the equation.
  const double h = 1e-5;
  const double numeric =
      (WeibullShapeMLEquation(x, 0.0, 2.0 + h) - WeibullShapeMLEquation(x, 0.0, 2.0 - h)) / (2 * h);
  EXPECT_NEAR(WeibullShapeMLDerivative(x, 0.0, 2.0), numeric, 1e-4 * std::fabs(numeric));
  // Density integrates to 1.
  double integral = 0.0;
  for (int i = 0; i < 200000; ++i) integral += WeibullDensity(1.0 + (i + 0.5) * 1e-4, 2, 1, 1.7);
  EXPECT_NEAR(integral * 1e-4, 1.0, 1e-4);
}

TEST(ExtremeValueFits, WeibullFailuresGiveZeros) {
  for (TDynamicVector x : {TDynamicVector{1.0, 2.0}, TDynamicVector{}, TDynamicVector(50, 4.2)}) {
    double L = 9, k = 9, A = 9;
    bool failed = false;
    FitWeibullML(x, L, k, A, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(L, 0.0);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(A, 0.0);
  }
  // A location not below every value fails the shape without arithmetic.
  double k = 1;
  bool failed = false;
  CalcWeibullShapeML(TDynamicVector{1.0, 2.0, 3.0}, 1.0, k, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(k, 0.0);
}

TEST(ExtremeValueFits, WeibullKeepsDescendingOrderAndSortsOthers) {
  TDynamicVector x = WeibullSample(200, 0.0, 1.0, 2.0, 3);
  std::sort(x.begin(), x.end(), std::greater<double>());
  const TDynamicVector sorted = x;
  double L, k, A;
  bool failed = false;
  FitWeibullML(x, L, k, A, failed);
  EXPECT_EQ(x, sorted);
  TDynamicVector shuffled = sorted;
  std::reverse(shuffled.begin(), shuffled.end());
  std::swap(shuffled[3], shuffled[100]);
  double L2, k2, A2;
  bool failed2 = false;
  FitWeibullML(shuffled, L2, k2, A2, failed2);
  EXPECT_EQ(shuffled, sorted);
  EXPECT_EQ(failed, failed2);
  EXPECT_DOUBLE_EQ(L, L2);
}

struct TGumbelCase {
  double B, A;
};

TEST(ExtremeValueFits, GumbelRecoversKnownParameters) {
  for (const TGumbelCase c :
       {TGumbelCase{2.0, 0.5}, TGumbelCase{5.0, 1.0}, TGumbelCase{-1.0, 3.0}}) {
    SCOPED_TRACE(c.B);
    const TDynamicVector x = GumbelSampleDescending(4000, c.B, c.A, 5);
    double A = 0;
    bool failed = true;
    FitGumbelScaleML(x, A, failed);
    ASSERT_FALSE(failed);
    EXPECT_NEAR(A, c.A, 0.06 * c.A);
    EXPECT_NEAR(CalcGumbelLocationML(x, A), c.B, 0.06 * c.A);
  }
}

// The root of G by bisection, independent of the Newton iteration: G(A) < 0 for small A and
// G(A) > 0 for large A on any sample that is not constant.
double GumbelScaleRootByBisection(const TDynamicVector& x, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (GumbelScaleMLEquation(x, mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ExtremeValueFits, GumbelSettlesForScalesFarFromOne) {
  // Scales far from 1 need the true derivative of G as the Newton divisor: with the x^2 terms
  // left without their 1/A^2 factor the step is A^2 times too short, the iteration stops after
  // a step or two (A = 50000) or runs all 100 steps (A = 20) away from the root.
  for (const TGumbelCase c :
       {TGumbelCase{100.0, 20.0}, TGumbelCase{1.0e6, 5.0e4}, TGumbelCase{0.5, 0.02}}) {
    SCOPED_TRACE(c.A);
    const TDynamicVector x = GumbelSampleDescending(3000, c.B, c.A, 17);
    double A = 0;
    bool failed = true;
    FitGumbelScaleML(x, A, failed);
    ASSERT_FALSE(failed);
    const double root = GumbelScaleRootByBisection(x, 0.05 * c.A, 20.0 * c.A);
    EXPECT_NEAR(A, root, 1e-4 * c.A);
    EXPECT_NEAR(A, c.A, 0.06 * c.A);
    EXPECT_NEAR(CalcGumbelLocationML(x, A), c.B, 0.06 * c.A);
  }
  // The divisor is the derivative of G (central difference).
  const TDynamicVector x = GumbelSampleDescending(500, 100.0, 20.0, 3);
  const double h = 1e-4;
  const double numeric =
      (GumbelScaleMLEquation(x, 20.0 + h) - GumbelScaleMLEquation(x, 20.0 - h)) / (2 * h);
  EXPECT_NEAR(GumbelScaleMLSlope(x, 20.0), numeric, 1e-5 * std::fabs(numeric));
}

TEST(ExtremeValueFits, GumbelLocationOfEqualValues) {
  for (const double scale : {0.01, 1.0, 50.0}) {
    EXPECT_NEAR(CalcGumbelLocationML(TDynamicVector(7, 1234.5), scale), 1234.5, 1e-9);
  }
}

TEST(ExtremeValueFits, GumbelFailures) {
  double A = 5;
  bool failed = false;
  FitGumbelScaleML(TDynamicVector(10, 3.0), A, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(A, 0.0);
  EXPECT_THROW(FitGumbelScaleML(TDynamicVector{1.0}, A, failed), EMarelogError);
}

TEST(ExtremeValueFits, GumbelNewtonStopRule) {
  // A residual that never settles: -1 at every point, divisor 1, steps of +1.
  bool failed = false;
  const double a = gumbel_detail::NewtonScale(
      1.0, [](double) { return -1.0; }, [](double) { return 1.0; }, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(a, 0.0);
  // A residual of zero converges at once.
  const double b = gumbel_detail::NewtonScale(
      2.0, [](double x) { return x - 2.0; }, [](double) { return 1.0; }, failed);
  EXPECT_FALSE(failed);
  EXPECT_DOUBLE_EQ(b, 2.0);
}

}  // namespace
