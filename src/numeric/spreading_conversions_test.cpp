#include "numeric/spreading_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;

TEST(SpreadingConversions, ForwardValuesAgainstClosedFormsAndTables) {
  struct Case {
    const char* what;
    double value, expected, tolerance;
  } cases[] = {
      {"sigma(s = 10)", CalcSigmaFromS(10.0), 0.43627, 5e-6},
      {"sigma(s = 0): uniform over [0, pi]", CalcSigmaFromS(0.0), kPi / std::sqrt(3.0), 1e-6},
      // s = 1: density 1 + cos(theta), sigma^2 = pi^2/3 - 2
      {"sigma(s = 1)", CalcSigmaFromS(1.0), std::sqrt(kPi * kPi / 3.0 - 2.0), 1e-6},
      {"sigma(A = 0)", CalcSigmaFromA(0.0), kPi / std::sqrt(3.0), 1e-6},
      // s1 = 1: cos^2 on [0, pi/2], sigma^2 = pi^2/12 - 1/2
      {"sigma(s1 = 1)", CalcSigmaFromS1(1.0), std::sqrt(kPi * kPi / 12.0 - 0.5), 1e-6},
      {"sigma(s1 = 5) in degrees", CalcSigmaFromS1(5.0) * kDeg, 17.25, 0.005},
      {"sigma(A = 5) in degrees", CalcSigmaFromA(5.0) * kDeg, 27.31, 0.005},
      // large A: the normal circular function tends to a Gaussian of variance 1/A
      {"sigma(A = 900)", CalcSigmaFromA(900.0), 1.0 / std::sqrt(900.0), 2e-5},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

TEST(SpreadingConversions, InverseConversionsRoundTrip) {
  for (double s : {0.5, 3.0, 10.0, 100.0, 270.0, 800.0}) {
    EXPECT_NEAR(CalcSFromSigma(CalcSigmaFromS(s)), s, 0.01) << s;
  }
  for (double s1 : {1.0, 5.0, 50.0, 400.0}) {
    EXPECT_NEAR(CalcS1FromSigma(CalcSigmaFromS1(s1)), s1, 0.01) << s1;
  }
  for (double A : {0.5, 5.0, 200.0, 990.0}) {
    EXPECT_NEAR(CalcAFromSigma(CalcSigmaFromA(A)), A, 0.01) << A;
  }
  EXPECT_NEAR(CalcSFromSigma(0.43627), 10.0, 0.01);
}

TEST(SpreadingConversions, InverseConversionsAtTheirLimits) {
  // Wider than any s can give: the interval shrinks onto 0.
  EXPECT_LT(CalcSFromSigma(2.0), 0.01);
  // Narrower than the first range reaches: the range widens and the s of that spread is found
  // (about 4 x 1500, as sigma ~ 1/sqrt(s)), not the end of the range.
  const double target = CalcSigmaFromS(1500.0) / 2.0;
  const double s = CalcSFromSigma(target);
  EXPECT_GT(s, 5900.0);
  EXPECT_LT(s, 6100.0);
  EXPECT_NEAR(CalcSigmaFromS(s), target, 1e-5 * target);
  // Exactly 5 degrees takes the second interval [250, 1500].
  const double atFive = CalcSFromSigma(0.08726646259971647);
  EXPECT_GE(atFive, 250.0);
  EXPECT_NEAR(CalcSFromSigma(0.0872665), atFive, 0.02);  // the first interval meets it
}
}  // namespace
