/*
 * Pins down the geometric helpers of the irregular separation with small hand-made gauge lines:
 * the nearest gauge, the harmonic order of a frequency, the wave length of an order, and phases
 * and amplitude factors along the bed. Gauge 1 stands at 0 and is left out of the position
 * vectors, and the phase vector ends with an extra entry for the output position. Expected values
 * come from plain formulas, from the linear wave functions, or from a separate fine integral where
 * the bed slopes.
 */
#include "analysis/reflection/irregular_separation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "numeric/shoaling.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

TEST(FindNearestGaugePosition, FirstGaugeWinsTiesAndOffsetIsSigned) {
  const TDynamicVector positions{1.0, 2.0, 4.0};
  const struct {
    double x;
    int gauge;
    double offset;
  } cases[] = {{0.0, 0, 0.0}, {0.5, 0, 0.5},  {1.4, 1, 0.4},  {1.5, 1, 0.5},
               {3.0, 2, 1.0}, {3.2, 3, -0.8}, {-1.0, 0, -1.0}};
  // At 1.5 the gauges at 1.0 and 2.0 are equally near, so index 1 wins with +0.5; at 3.2 the gauge
  // at 4.0 is nearest, hence -0.8.
  for (const auto& c : cases) {
    std::int32_t gauge = -1;
    double offset = 0;
    FindNearestGaugePosition(c.x, positions, gauge, offset);
    EXPECT_EQ(gauge, c.gauge) << c.x;
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.x;
  }
}

TEST(HarmonicOrder, Bands) {
  const struct {
    double ratio;
    int order;
  } cases[] = {{0.49, -1}, {0.5, 1}, {1.49, 1}, {1.5, 2}, {2.49, 2}, {2.5, 3}, {4.0, 4}};
  // A lower edge belongs to the higher band: 1.49 gives 1 and 1.5 gives 2. Below one half the
  // result is -1.
  for (const auto& c : cases) EXPECT_EQ(HarmonicOrder(c.ratio * 0.4, 0.4), c.order) << c.ratio;
}

TEST(ComponentWaveLength, OrdersOfTheBoundWaves) {
  EXPECT_DOUBLE_EQ(ComponentWaveLength(-1, 2.0, 1.0, 1.1, 3.0), 1.1 * 3.0 * 2.0);
  EXPECT_DOUBLE_EQ(ComponentWaveLength(1, 2.0, 1.0, 1.1, 3.0), 1.1 * LinearWaveLength(2.0, 1.0));
  // Order 3 uses the length of a wave of period 3 * 2.0, divided by three.
  EXPECT_DOUBLE_EQ(ComponentWaveLength(3, 2.0, 1.0, 1.1, 3.0),
                   1.1 / 3.0 * LinearWaveLength(6.0, 1.0));
}

TEST(CalcGaugePhases, FlatBedIsTheWaveNumberTimesDistance) {
  const TDynamicVector positions{0.4, 1.1};
  double L = 0;
  TDynamicVector phase;
  // Output at 1.5: 0.4 beyond the last gauge.
  CalcGaugePhases(1.5, 1.0, 0.0, 1, {0.6, 0.0, 0.4, 2, 3, positions}, L, phase);
  EXPECT_DOUBLE_EQ(L, LinearWaveLength(1.5, 0.6));
  ASSERT_EQ(phase.size(), 4u);
  EXPECT_EQ(phase[0], 0.0);
  EXPECT_NEAR(phase[1], kTwoPi * 0.4 / L, 1e-12);
  EXPECT_NEAR(phase[2], kTwoPi * 1.1 / L, 1e-12);
  EXPECT_NEAR(phase[3], kTwoPi * 1.5 / L, 1e-12);
}

TEST(CalcGaugePhases, SlopingBedIntegratesTheLocalWaveNumber) {
  const TDynamicVector positions{2.0, 5.0};
  const double h0 = 1.0, slope = 0.1, T = 3.0;
  double L = 0;
  TDynamicVector phase;
  CalcGaugePhases(T, 1.0, 0.0, 1, {h0, slope, -1.0, 2, 3, positions}, L, phase);
  // A fine midpoint integral of 2 pi / L(h0 - x slope).
  auto integral = [&](double a, double b) {
    const int n = 2000;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = a + (i + 0.5) * (b - a) / n;
      s += kTwoPi / LinearWaveLength(T, h0 - x * slope) * (b - a) / n;
    }
    return s;
  };
  EXPECT_NEAR(phase[1], integral(0.0, 2.0), 2e-3 * phase[1]);
  EXPECT_NEAR(phase[2], integral(0.0, 5.0), 2e-3 * phase[2]);
  EXPECT_NEAR(phase[3], integral(0.0, 4.0), 2e-3 * phase[3]);  // 1 m before gauge 3
  // A uniform length L over these 3 m would give just this bound.
  EXPECT_GT(phase[2] - phase[1], kTwoPi / L * 3.0);            // shorter waves in shallower water

  TDynamicVector amp;
  CalcGaugeAmplitudeFactors(T, h0, slope, 4.0, 3, positions, amp);
  double ks = 0, l2 = 0;
  ShoalingCoefficientBetweenDepths(T, h0, h0 - 5.0 * slope, ks, l2);
  EXPECT_EQ(amp[0], 1.0);
  // amp[2] belongs to the gauge at 5.0, where the depth is 1.0 - 5.0 * 0.1 = 0.5.
  EXPECT_DOUBLE_EQ(amp[2], ks);
  CalcGaugeAmplitudeFactors(T, h0, 0.0, 4.0, 3, positions, amp);
  for (double a : amp) EXPECT_EQ(a, 1.0);
}

}  // namespace
