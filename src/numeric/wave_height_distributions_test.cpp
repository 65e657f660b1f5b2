#include "numeric/wave_height_distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Composite Simpson's rule with n (even) intervals.
double Simpson(const std::function<double(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  return s * h / 3.0;
}

// Mean of the highest fraction P of Rayleigh heights, in closed form: with
// Hrms = 2 Hmean / sqrt(pi) and the P-quantile h, h + (Hrms sqrt(pi) / 2) erfc(h / Hrms) / P.
double RayleighMeanClosedForm(double P, double Hmean) {
  const double hrms = 2.0 * Hmean / std::sqrt(kPi);
  const double h = hrms * std::sqrt(-std::log(P));
  return h + hrms * std::sqrt(kPi) / 2.0 * std::erfc(h / hrms) / P;
}

TEST(Rayleigh, HeightsExceededWithGivenProbability) {
  EXPECT_NEAR(RayleighWaveHeightFromHs(std::exp(-2.0), 3.2), 3.2, 1e-14);
  EXPECT_NEAR(RayleighWaveHeightFromHmean(std::exp(-kPi / 4), 1.7), 1.7, 1e-14);
  EXPECT_EQ(RayleighWaveHeightFromHmean(1.0, 2.0), 0.0);
  EXPECT_EQ(RayleighWaveHeightFromHs(1.0, 2.0), 0.0);
  // The height inverts the exceedance law exp(-(pi/4) (H/Hmean)^2).
  for (double p : {0.5, 0.1, 0.01}) {
    const double h = RayleighWaveHeightFromHmean(p, 1.0);
    EXPECT_NEAR(std::exp(-kPi / 4 * h * h), p, 1e-14);
  }
  for (double p : {0.0, -0.1, 1.5, static_cast<double>(NAN)}) {
    EXPECT_THROW(RayleighWaveHeightFromHs(p, 1.0), EMarelogError) << p;
  }
}

TEST(Rayleigh, MeansOfHighestThirdAndTenth) {
  EXPECT_NEAR(RayleighMeanOfHighestFraction(1.0 / 3.0, 1.0), 1.5975, 5e-5);
  EXPECT_NEAR(RayleighMeanOfHighestFraction(0.1, 1.0), 2.0310, 5e-5);
  EXPECT_NEAR(RayleighMeanOfHighestFraction(1.0, 1.0), 1.0000, 5e-5);
  for (double p : {0.5, 1.0 / 3.0, 0.1, 0.02, 0.001}) {
    EXPECT_NEAR(RayleighMeanOfHighestFraction(p, 2.5) / RayleighMeanClosedForm(p, 2.5), 1.0, 1e-4)
        << p;
  }
  EXPECT_THROW(RayleighMeanOfHighestFraction(0.0, 1.0), EMarelogError);
}

TEST(Glukhovsky, DeepWaterIsRayleighAndShallowWaterNarrowsTheTail) {
  for (double p : {0.9, 0.5, 0.1, 0.01}) {
    EXPECT_NEAR(GlukhovskyWaveHeight(p, 1.2, 1e12), RayleighWaveHeightFromHmean(p, 1.2), 1e-9);
  }
  EXPECT_NEAR(GlukhovskyMeanOfHighestFraction(1.0 / 3.0, 1.0, 1e12),
              RayleighMeanOfHighestFraction(1.0 / 3.0, 1.0), 1e-8);
  // With H* = Hmean / depth = 0.4 the highest waves are lower than in deep water.
  EXPECT_LT(GlukhovskyWaveHeight(0.01, 1.0, 2.5), RayleighWaveHeightFromHmean(0.01, 1.0));
  EXPECT_LT(GlukhovskyMeanOfHighestFraction(0.1, 1.0, 2.5),
            RayleighMeanOfHighestFraction(0.1, 1.0));
  EXPECT_THROW(GlukhovskyWaveHeight(0.5, 1.0, 1.0), EMarelogError);
  EXPECT_THROW(GlukhovskyWaveHeight(0.5, 1.0, 0.0), EMarelogError);
}

TEST(Glukhovsky, ExceedanceLawAndMeanAgainstIndependentQuadrature) {
  const double hmean = 0.8, depth = 2.0;
  const double hStar = hmean / depth;
  const double a = 1.0 + hStar / std::sqrt(2.0 * kPi);
  const double k = 2.0 / (1.0 - hStar);
  const double c = kPi / (4.0 * a);
  for (double p : {0.5, 0.1}) {
    const double x0 = GlukhovskyWaveHeight(p, hmean, depth) / hmean;
    EXPECT_NEAR(std::exp(-c * std::pow(x0, k)), p, 1e-13);
    // E[x | x > x0] = x0 + (1/P) * integral of the exceedance above x0.
    const double tail =
        Simpson([&](double x) { return std::exp(-c * std::pow(x, k)); }, x0, x0 + 8.0, 20000);
    const double truth = (x0 + tail / p) * hmean;
    EXPECT_NEAR(GlukhovskyMeanOfHighestFraction(p, hmean, depth) / truth, 1.0, 1e-4) << p;
  }
}

TEST(BattjesGroenendijk, ParametersOfTheDesignExample) {
  double htr = 0, h1 = 0, h2 = 0, ptr = 0;
  bool valid = false;
  BattjesGroenendijkParameters(0.01, 1.0, 0.02, htr, h1, h2, ptr, valid);
  EXPECT_NEAR(htr, 0.466, 1e-12);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(h1, 0.30985, 1e-5);
  EXPECT_NEAR(h2, 0.37147, 1e-5);
  EXPECT_NEAR(ptr, 0.10416, 1e-5);
  // Both laws meet at the transitional height.
  EXPECT_NEAR(std::exp(-std::pow(htr / h1, 2.0)), std::exp(-std::pow(htr / h2, 3.6)), 1e-9);
  // The normalisation: the root mean square height of the composite law is Hrms.
  const double hrms = (2.69 + 3.24 * 0.1) * 0.1;
  const double meanSquare =
      Simpson(
          [&](double H) { return 2.0 * H * H * H / (h1 * h1) * std::exp(-std::pow(H / h1, 2)); },
          0.0, htr, 20000) +
      Simpson(
          [&](double H) {
            return 3.6 * std::pow(H / h2, 3.6) * H * std::exp(-std::pow(H / h2, 3.6));
          },
          htr, htr + 10 * h2, 40000);
  EXPECT_NEAR(std::sqrt(meanSquare) / hrms, 1.0, 1e-5);
  // A transition above 2.75 Hrms: the Rayleigh law holds.
  BattjesGroenendijkParameters(0.01, 10.0, 0.1, htr, h1, h2, ptr, valid);
  EXPECT_FALSE(valid);
  EXPECT_THROW(BattjesGroenendijkParameters(0.0, 1.0, 0.02, htr, h1, h2, ptr, valid),
               EMarelogError);
  EXPECT_THROW(BattjesGroenendijkParameters(0.01, 1.0, -0.1, htr, h1, h2, ptr, valid),
               EMarelogError);
}

TEST(BattjesGroenendijk, HeightsAndMeansOnBothLaws) {
  double htr = 0, h1 = 0, h2 = 0, ptr = 0;
  bool valid = false;
  BattjesGroenendijkParameters(0.01, 1.0, 0.02, htr, h1, h2, ptr, valid);
  const double hmean = 0.25;
  EXPECT_NEAR(BattjesGroenendijkWaveHeight(0.5, ptr, h1, h2, hmean, true),
              h1 * std::sqrt(std::log(2.0)), 1e-14);
  for (double p : {0.1, 0.02, 0.001}) {
    const double h = BattjesGroenendijkWaveHeight(p, ptr, h1, h2, hmean, true);
    EXPECT_NEAR(std::exp(-std::pow(h / h2, 3.6)), p, 1e-13);
    EXPECT_LT(h, h1 * std::sqrt(-std::log(p)));  // below the Rayleigh height of the same H1
  }
  EXPECT_EQ(BattjesGroenendijkWaveHeight(0.1, ptr, h1, h2, hmean, false),
            RayleighWaveHeightFromHmean(0.1, hmean));
  EXPECT_EQ(BattjesGroenendijkMeanOfHighestFraction(0.1, htr, h1, h2, hmean, false),
            RayleighMeanOfHighestFraction(0.1, hmean));

  // Independent truth: the integral of H p(H) above the quantile, the lower law in closed form
  // and the upper law by Simpson's rule.
  auto upperPart = [&](double from) {
    const double x = from / h2;
    const double tail =
        Simpson([](double t) { return std::exp(-std::pow(t, 3.6)); }, x, x + 6.0, 40000);
    return from * std::exp(-std::pow(x, 3.6)) + h2 * tail;
  };
  for (double p : {1.0 / 3.0, 0.5}) {  // above the transition probability: both laws
    const double h = h1 * std::sqrt(-std::log(p));
    const double lower = h * std::exp(-std::pow(h / h1, 2)) -
                         htr * std::exp(-std::pow(htr / h1, 2)) +
                         h1 * std::sqrt(kPi) / 2 * (std::erf(htr / h1) - std::erf(h / h1));
    const double truth = (lower + upperPart(htr)) / p;
    EXPECT_NEAR(BattjesGroenendijkMeanOfHighestFraction(p, htr, h1, h2, hmean, true) / truth, 1.0,
                2e-3)
        << p;
  }
  for (double p : {0.1, 0.01}) {  // at or below the transition probability: the upper law
    const double from = h2 * std::pow(-std::log(p), 1.0 / 3.6);
    const double truth = upperPart(from) / p;
    EXPECT_NEAR(BattjesGroenendijkMeanOfHighestFraction(p, htr, h1, h2, hmean, true) / truth, 1.0,
                2e-3)
        << p;
  }
  EXPECT_THROW(BattjesGroenendijkMeanOfHighestFraction(0.0, htr, h1, h2, hmean, true),
               EMarelogError);
  EXPECT_THROW(BattjesGroenendijkMeanOfHighestFraction(0.1, htr, NAN, NAN, hmean, true),
               EMarelogError);
}

}  // namespace
