/*
 * Checks the gamma functions against factorials, half-integer values, the standard library and
 * closed forms of P and Q. Arguments lie on both sides of X = A + 1, so the series and the
 * continued fraction are both exercised. The last test calls the two methods directly and pins the
 * exact error texts.
 */
#include "numeric/incomplete_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "types/errors.h"

namespace {

TEST(Gamma, FactorialsAndHalfIntegers) {
  double factorial = 1.0;
  for (int n = 1; n <= 15; ++n) {
    // The product is updated at the end of the pass, so here it holds (n - 1)!. Dividing by it
    // makes the tolerance relative.
    EXPECT_NEAR(GammaFunction(n) / factorial, 1.0, 2e-9) << n;  // Gamma(n) = (n - 1)!
    EXPECT_NEAR(LnGamma(n), std::log(factorial), 2e-9) << n;
    factorial *= n;
  }
  const double sqrtPi = std::sqrt(std::numbers::pi);
  EXPECT_NEAR(GammaFunction(0.5), sqrtPi, 1e-9);
  EXPECT_NEAR(GammaFunction(1.5), 0.5 * sqrtPi, 1e-9);
  EXPECT_NEAR(GammaFunction(2.5), 0.75 * sqrtPi, 1e-9);
  for (double x : {0.1, 0.75, 3.3, 12.5, 40.0}) EXPECT_NEAR(LnGamma(x), std::lgamma(x), 2e-9) << x;
}

TEST(Gamma, RejectsNonPositiveArguments) {
  for (double x : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    EXPECT_THROW(LnGamma(x), EMarelogError) << x;
  }
}

TEST(IncompleteGamma, ExponentialCaseBothMethods) {
  // P(1, x) = 1 - exp(-x): x < 2 goes through the series, x >= 2 through the fraction.
  for (double x : {0.01, 0.5, 1.9, 2.0, 3.0, 7.5, 20.0}) {
    EXPECT_NEAR(IncompleteGammaP(1.0, x), 1.0 - std::exp(-x), 3e-7) << x;
    EXPECT_NEAR(IncompleteGammaQ(1.0, x), std::exp(-x), 3e-7) << x;
  }
}

TEST(IncompleteGamma, ClosedFormsForOtherShapes) {
  // P(2, x) = 1 - (1 + x) e^-x; P(1/2, x) = erf(sqrt x).
  for (double x : {0.3, 1.0, 2.9, 3.1, 6.0, 15.0}) {
    EXPECT_NEAR(IncompleteGammaP(2.0, x), 1.0 - (1.0 + x) * std::exp(-x), 1e-6) << x;
    EXPECT_NEAR(IncompleteGammaP(0.5, x), std::erf(std::sqrt(x)), 1e-6) << x;
    // Both calls take the same branch and get the same value, so the sum is 1 up to rounding, far
    // closer than either method's own accuracy.
    EXPECT_NEAR(IncompleteGammaP(2.0, x) + IncompleteGammaQ(2.0, x), 1.0, 1e-15);
  }
  EXPECT_EQ(IncompleteGammaP(2.0, 0.0), 0.0);
  EXPECT_EQ(IncompleteGammaQ(2.0, 0.0), 1.0);
}

TEST(IncompleteGamma, MethodsDirectlyAndTheirMessages) {
  double value = 0.0, lnGammaA = 0.0;
  IncompleteGammaSeries(3.0, 1.0, value, lnGammaA);
  // P(3, 1) = 1 - (1 + 1 + 1/2) e^-1, about 0.0803.
  EXPECT_NEAR(value, 1.0 - 2.5 * std::exp(-1.0), 1e-7);
  EXPECT_NEAR(lnGammaA, std::log(2.0), 1e-9);
  IncompleteGammaContinuedFraction(3.0, 5.0, value, lnGammaA);
  // The fraction returns Q, not P: Q(3, 5) = (1 + 5 + 25/2) e^-5, about 0.1247.
  EXPECT_NEAR(value, 18.5 * std::exp(-5.0), 1e-7);

  // A call that does not throw gives an empty text, which fails the comparison.
  auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const EMarelogError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message([&] { IncompleteGammaSeries(1.0, -1.0, value, lnGammaA); }),
            "pause in GSER - x less than 0");
  // The factor 500 / (1 + n) stays above 1 for all 100 terms, so they keep growing.
  EXPECT_EQ(message([&] { IncompleteGammaSeries(1.0, 500.0, value, lnGammaA); }),
            "pause in GSER - a too large, itmax too small");
  // Comparisons with NaN are false, so the loop runs out.
  EXPECT_EQ(message([&] { IncompleteGammaContinuedFraction(1.0, NAN, value, lnGammaA); }),
            "pause in GCF - a too large, itmax too small");
  EXPECT_EQ(message([] { IncompleteGammaP(0.0, 1.0); }),
            "Error in inputs to incomplete gamma function");
  EXPECT_EQ(message([] { IncompleteGammaP(1.0, -1.0); }),
            "Error in inputs to incomplete gamma function");
  EXPECT_EQ(message([] { IncompleteGammaQ(-2.0, 1.0); }),
            "Error in inputs to incomplete gamma function");
}

}  // namespace
