// The compiled model and its derivatives over blocks of points, after Prepare (the data terms
// kept, a power of a positive base as exp(e ln u)) and without it: values and Jacobian against
// the closed forms of a*x^b, on blocks whose bases are all positive and on a block with zero and
// negative bases, which take the general power.
#include "numeric/model_derivatives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// 300 points: three blocks of the evaluation (128, 128, 44); the second holds x = 0 and
// negative x, the others only positive x.
std::vector<double> MixedPoints() {
  std::vector<double> x(300);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.25 + 0.05 * static_cast<double>(i);
  for (std::size_t i = 130; i < 140; ++i) x[i] = -0.5 * static_cast<double>(i - 134);  // 2 .. -2.5
  return x;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Relative closeness, NaN matching NaN.
void ExpectClose(double got, double want, const char* what, std::size_t i) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " at point " << i;
    return;
  }
  EXPECT_NEAR(got, want, 1e-13 * std::fabs(want) + 1e-300) << what << " at point " << i;
}

TEST(ModelDerivatives, PowerValuesAndJacobianMatchClosedFormsPreparedOrNot) {
  // Exponents: one that a negative base takes (2), and a fractional one it does not (0.8).
  for (const double b : {2.0, 0.8}) {
    for (const bool prepared : {false, true}) {
      SCOPED_TRACE(testing::Message() << "b " << b << (prepared ? " prepared" : " unprepared"));
      auto model = TModelDerivatives::Compile("a*x^b", 1, {"a", "b"});
      ASSERT_NE(model, nullptr);
      const std::vector<double> x = MixedPoints();
      const std::size_t n = x.size();
      if (prepared) model->Prepare(x.data(), n);
      const double params[2] = {3.0, b};
      std::vector<double> values(n), jacobian(2 * n);
      model->Evaluate(x.data(), n, params, values.data(), jacobian.data(), n, nullptr);
      for (std::size_t i = 0; i < n; ++i) {
        const double power = std::pow(x[i], b);
        ExpectClose(values[i], 3.0 * power, "value", i);
        ExpectClose(jacobian[i], power, "d/da", i);
        // d/db = a x^b ln x: 0 where x^b is 0, no value for a negative base.
        const double dB = power == 0.0 ? 0.0 : 3.0 * power * std::log(x[i]);
        ExpectClose(jacobian[n + i], dB, "d/db", i);
      }
      // The values alone are those that come with the Jacobian, bit for bit; a row scale of 1
      // gives the unscaled Jacobian, bit for bit.
      std::vector<double> alone(n), scaled(2 * n);
      const std::vector<double> ones(n, 1.0);
      model->Evaluate(x.data(), n, params, alone.data(), nullptr, 0, nullptr);
      model->Evaluate(x.data(), n, params, nullptr, scaled.data(), n, ones.data());
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(SameBits(alone[i], values[i])) << "value at point " << i;
        EXPECT_TRUE(SameBits(scaled[i], jacobian[i])) << "d/da at point " << i;
        EXPECT_TRUE(SameBits(scaled[n + i], jacobian[n + i])) << "d/db at point " << i;
      }
    }
  }
}

}  // namespace
