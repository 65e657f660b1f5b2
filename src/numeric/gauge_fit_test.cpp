#include "numeric/gauge_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/calibration_expression.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Apply(const std::string& calib, const std::vector<double>& x) {
  TDynamicVector v(x.begin(), x.end());
  std::string error;
  CalibrateVectorByExpression(calib, 0.0, false, v, error);
  EXPECT_EQ(error, "") << calib;
  return {v.begin(), v.end()};
}

}  // namespace

// Inputs no gauge can give, and inputs whose powers overflow in the fit: a fit error, rated
// critical, with the reason — never an "INF*X^2..." text with a perfect R².
TEST(GaugeFit, AbsurdOrNonFiniteInputsFailTheFit) {
  const struct {
    const char* name;
    std::vector<double> positions, means, variances;
  } cases[] = {
      {"position 1e308", {0.0, 0.1, 1e308}, {1.0, 2.0, 3.0}, {0, 0, 0}},
      {"position -1e7", {0.0, 0.1, -1e7}, {1.0, 2.0, 3.0}, {0, 0, 0}},
      {"position NaN", {0.0, kNaN, 0.2}, {1.0, 2.0, 3.0}, {0, 0, 0}},
      {"mean INF", {0.0, 0.1, 0.2}, {1.0, kInf, 3.0}, {0, 0, 0}},
      {"mean 1e200", {0.0, 0.1, 0.2}, {1.0, 1e200, 3.0}, {0, 0, 0}},
      {"variance NaN", {0.0, 0.1, 0.2}, {1.0, 2.0, 3.0}, {0, kNaN, 0}},
  };
  for (const auto& c : cases)
    for (int order : {1, 2}) {
      std::int32_t level = kNoWarning;
      const TGaugeFit fit = FitGauge(c.positions, c.means, c.variances, order, level);
      EXPECT_FALSE(fit.Success) << c.name;
      EXPECT_EQ(fit.Calib, kFitError) << c.name;
      EXPECT_FALSE(fit.Error.empty()) << c.name;
      EXPECT_EQ(level, kCriticalWarning) << c.name;
    }
}

// The stored function text gives the fitted polynomial's own values back: coefficients with
// all their digits survive the expression parser (5 digits were 12-26 µm off on a ±0.15 m gauge).
TEST(GaugeFit, TheFunctionTextRoundTripsThroughTheExpressionParser) {
  // A slightly curved gauge: position = 0.0712 V - 0.00163 V² + 0.0031, with scatter.
  const std::vector<double> means = {-2.113, -1.0571, 0.00231, 1.0417, 2.1093, 3.1187};
  const std::vector<double> noise = {3e-5, -2e-5, 1e-5, -4e-5, 2e-5, 1e-5};
  std::vector<double> positions, variances(means.size(), 1e-6);
  for (std::size_t i = 0; i < means.size(); ++i) {
    const double v = means[i];
    positions.push_back(0.0712 * v - 0.00163 * v * v + 0.0031 + noise[i]);
  }
  for (int order : {1, 2, 3}) {
    std::int32_t level = kNoWarning;
    const TGaugeFit fit = FitGauge(positions, means, variances, order, level);
    ASSERT_TRUE(fit.Success) << fit.Error;
    const auto applied = Apply(fit.Calib, means);
    for (std::size_t i = 0; i < means.size(); ++i)
      EXPECT_NEAR(applied[i], fit.Points[i].FittedValue, 1e-11) << fit.Calib;
  }
  // Coefficient texts: the shortest text of up to 12 digits; rounding noise of a fit vanishes.
  EXPECT_EQ(CalibrationTextFull({0.5, -0.25}), "0.5*X-0.25");
  EXPECT_EQ(CalibrationTextFull({0.1 - 2e-17, -0.1 + 1e-16}), "0.1*X-0.1");
  EXPECT_EQ(CalibrationTextFull({0.1, 2.0, 1e-7}), "0.1*X^2+2*X+1E-7");
  const double third = 1.0 / 3.0;
  const auto back = Apply(CalibrationTextFull({third, 0.0}), {3.0});
  EXPECT_NEAR(back[0], 1.0, 5e-12);  // 12 significant digits
}

// The adjusted R² of a straight line through N points, each counted once:
// 1 - (1 - R²)(N - 1)/(N - 2), with R² from the closed-form regression.
TEST(GaugeFit, AdjustedR2CountsEachPointOnce) {
  const std::vector<double> means = {0.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> positions = {0.01, 0.09, 0.22, 0.29, 0.41};
  const std::vector<double> variances(5, 0.0);
  const double n = 5.0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    sx += means[i];
    sy += positions[i];
    sxx += means[i] * means[i];
    sxy += means[i] * positions[i];
    syy += positions[i] * positions[i];
  }
  const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
  const double r2 = r * r;
  const double adjusted = 1.0 - (1.0 - r2) * (n - 1.0) / (n - 2.0);
  std::int32_t level = kNoWarning;
  const TGaugeFit fit = FitGauge(positions, means, variances, 1, level);
  ASSERT_TRUE(fit.Success);
  EXPECT_NEAR(fit.Ra2, adjusted, 1e-12);
}

TEST(GaugeFit, SpreadCheckTakesTheSlopeAtThePositionValue) {
  // The exact quadratic z = 0.1 X^2 through X = 1..4 V (z = 0.1 .. 1.6 m). The spread check
  // evaluates the slope of the calibration with the position value P as its argument, 0.2 P
  // (0.32 at the last position), not at the signal recorded there (0.2 X = 0.8 m/V at 4 V).
  // With a variance of 1e-5 V^2 everywhere, s = 0.32e-5 stays below 4e-6 (no warning), where the
  // slope at the signal would give 0.8e-5 (a warning); 2e-5 V^2 gives 6.4e-6, a warning. For a
  // first-order calibration both are the coefficient of X.
  const std::vector<double> means = {1, 2, 3, 4}, positions = {0.1, 0.4, 0.9, 1.6};
  for (const auto& [variance, expected] : {std::pair{1e-5, 0}, std::pair{2e-5, 1}}) {
    std::int32_t level = 0;
    const TGaugeFit fit = FitGauge(positions, means, std::vector<double>(4, variance), 2, level);
    ASSERT_TRUE(fit.Success);
    EXPECT_NEAR(fit.Ra2, 1.0, 1e-9);
    EXPECT_EQ(level, expected) << variance;
  }
  // Order 1, z = 0.1 X - 0.1: the slope is 0.1 at every position; 5e-5 V^2 gives s = 5e-6.
  std::int32_t level = 0;
  FitGauge({0.0, 0.1, 0.2}, {1, 2, 3}, {5e-5, 5e-5, 5e-5}, 1, level);
  EXPECT_EQ(level, 1);
}
