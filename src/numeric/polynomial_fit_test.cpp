#include "numeric/polynomial_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> Doubled(const std::vector<double>& v) {
  std::vector<double> out;
  for (double x : v) {
    out.push_back(x);
    out.push_back(x);
  }
  return out;
}

// Exact polynomial data: the fit returns the generating coefficients (highest power first),
// no residual and R^2 = 1, also far from zero where an unscaled design is ill conditioned.
TEST(PolynomialFit, RecoversExactPolynomials) {
  struct Case {
    std::vector<double> coeffs;  // highest power first
    double x0, dx;
    int points;
    double tol;
  };
  const Case cases[] = {
      {{0.1, -0.1}, 1.0, 1.0, 2, 1e-12},  // line through (1, 0) and (2, 0.1)
      {{2.5}, -3.0, 0.5, 5, 1e-12},       // order 0: the mean
      {{0.5, -3.0, 2.0}, -2.0, 0.37, 9, 1e-10},
      {{0.01, 0.5, -3.0, 2.0}, 100.0, 1.0, 11, 1e-7},  // cubic at x = 100 .. 110
      {{1e-3, 0.0, -2.0, 0.0, 4.0, 1.0}, 10.0, 0.25, 12, 1e-6},
      {{1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11}, -1.0, 0.1, 21, 1e-6},  // order 10
  };
  for (const Case& c : cases) {
    const int order = static_cast<int>(c.coeffs.size()) - 1;
    std::vector<double> x, y;
    for (int i = 0; i < c.points; ++i) {
      x.push_back(c.x0 + c.dx * i);
      y.push_back(EvaluatePolynomial(c.coeffs, x.back()));
    }
    const TPolynomialFit fit = FitPolynomial(x, y, order);
    ASSERT_TRUE(fit.Success) << fit.ErrorMsg;
    EXPECT_TRUE(fit.ErrorMsg.empty());
    ASSERT_EQ(fit.Coefficients.size(), c.coeffs.size());
    for (std::size_t j = 0; j < c.coeffs.size(); ++j)
      EXPECT_NEAR(fit.Coefficients[j], c.coeffs[j], c.tol * std::max(1.0, std::abs(c.coeffs[j])))
          << "order " << order << " coefficient " << j;
    // Relative to the spread of the data: exact up to rounding.
    EXPECT_LE(fit.ResidualSumOfSquares, 1e-18 * std::max(1.0, fit.TotalSumOfSquares));
    EXPECT_NEAR(fit.R2, 1.0, 1e-12);
    EXPECT_EQ(fit.DegreesOfFreedom, c.points - order - 1);
  }
}

// The least-squares line through (0, 0), (1, 1), (2, 1): slope 1/2, intercept 1/6,
// RSS 1/6, TSS 2/3, R^2 = 3/4, adjusted 1 - (1/4)(2/1) = 1/2, standard errors sqrt(s^2/Sxx)
// = sqrt(1/12) and sqrt(s^2 (1/n + mean^2/Sxx)) = sqrt(5)/6 with s^2 = RSS/(n-2) = 1/6.
TEST(PolynomialFit, KnownLeastSquaresLine) {
  const TPolynomialFit fit = FitPolynomial({0, 1, 2}, {0, 1, 1}, 1);
  ASSERT_TRUE(fit.Success) << fit.ErrorMsg;
  EXPECT_NEAR(fit.Coefficients[0], 0.5, 1e-14);
  EXPECT_NEAR(fit.Coefficients[1], 1.0 / 6.0, 1e-14);
  EXPECT_NEAR(fit.ResidualSumOfSquares, 1.0 / 6.0, 1e-14);
  EXPECT_NEAR(fit.TotalSumOfSquares, 2.0 / 3.0, 1e-14);
  EXPECT_NEAR(fit.R2, 0.75, 1e-14);
  EXPECT_NEAR(fit.R2Adjusted, 0.5, 1e-14);
  EXPECT_NEAR(fit.StandardErrors[0], std::sqrt(1.0 / 12.0), 1e-13);
  EXPECT_NEAR(fit.StandardErrors[1], std::sqrt(5.0) / 6.0, 1e-13);
  EXPECT_EQ(fit.DegreesOfFreedom, 1);
}

// Every point fed twice: the same coefficients, twice the residual sum, and the degrees of
// freedom of 2N points (s^2 = (1/3)/4, Sxx = 4: slope error sqrt(1/48)).
TEST(PolynomialFit, DoubledPointsKeepTheCoefficients) {
  const TPolynomialFit fit = FitPolynomial(Doubled({0, 1, 2}), Doubled({0, 1, 1}), 1);
  ASSERT_TRUE(fit.Success) << fit.ErrorMsg;
  EXPECT_NEAR(fit.Coefficients[0], 0.5, 1e-14);
  EXPECT_NEAR(fit.Coefficients[1], 1.0 / 6.0, 1e-14);
  EXPECT_NEAR(fit.ResidualSumOfSquares, 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(fit.R2, 0.75, 1e-14);
  EXPECT_NEAR(fit.R2Adjusted, 1.0 - 0.25 * 5.0 / 4.0, 1e-14);
  EXPECT_NEAR(fit.StandardErrors[0], std::sqrt(1.0 / 48.0), 1e-13);
  EXPECT_EQ(fit.PointCount, 6);

  // Two positions fed twice, order 1: exact, adjusted R^2 = 1.
  const TPolynomialFit two = FitPolynomial(Doubled({1.0, 2.0}), Doubled({0.0, 0.1}), 1);
  ASSERT_TRUE(two.Success) << two.ErrorMsg;
  EXPECT_NEAR(two.Coefficients[0], 0.1, 1e-14);
  EXPECT_NEAR(two.Coefficients[1], -0.1, 1e-14);
  EXPECT_NEAR(two.R2Adjusted, 1.0, 1e-12);
}

// As many points as coefficients: exact, but no standard errors can be given.
TEST(PolynomialFit, NoDegreesOfFreedomGivesNoStandardErrors) {
  const TPolynomialFit fit = FitPolynomial({1.0, 2.0}, {0.0, 0.1}, 1);
  ASSERT_TRUE(fit.Success) << fit.ErrorMsg;
  EXPECT_EQ(fit.DegreesOfFreedom, 0);
  for (double e : fit.StandardErrors) EXPECT_TRUE(std::isnan(e));
  EXPECT_NEAR(fit.R2Adjusted, 1.0, 1e-12);
}

TEST(PolynomialFit, RefusesWhatCannotBeFitted) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> x, y;
    int order;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2}, 1},            // unequal lengths
      {{}, {}, 0},                       // no points
      {{1, 2, 3}, {1, 2, 3}, -1},        // order below 0
      {{1, 2, 3}, {1, 2, 3}, 11},        // order above the largest
      {{1, 2, nan}, {1, 2, 3}, 1},       // not a number
      {{1, 2, 3}, {1, INFINITY, 3}, 1},  // infinite
      {{1, 1, 1, 1}, {0, 1, 2, 3}, 1},   // one abscissa for a line
      {{1, 1, 2, 2}, {0, 1, 2, 3}, 2},   // two abscissae for a parabola
  };
  for (const Case& c : cases) {
    const TPolynomialFit fit = FitPolynomial(c.x, c.y, c.order);
    EXPECT_FALSE(fit.Success);
    EXPECT_FALSE(fit.ErrorMsg.empty());
    EXPECT_TRUE(fit.Coefficients.empty());
  }
}

TEST(PolynomialFit, ConstantDataFitExactly) {
  const TPolynomialFit fit = FitPolynomial({1, 2, 3, 4}, {0.5, 0.5, 0.5, 0.5}, 1);
  ASSERT_TRUE(fit.Success) << fit.ErrorMsg;
  EXPECT_NEAR(fit.Coefficients[0], 0.0, 1e-14);
  EXPECT_NEAR(fit.Coefficients[1], 0.5, 1e-14);
  EXPECT_DOUBLE_EQ(fit.R2, 1.0);
}

}  // namespace
