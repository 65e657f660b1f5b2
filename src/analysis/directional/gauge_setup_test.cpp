#include "analysis/directional/gauge_setup.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

WaveGaugeRecord At(double x, double y) {
  WaveGaugeRecord g;
  g.XCoord = x;
  g.YCoord = y;
  return g;
}

TEST(GaugeSetup, PairDirectionsAreCountedTogether) {
  const auto d = GaugePairDirections({At(0, 0), At(1, 1), At(2, 2)});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d[0].Degrees, 45.0);
  EXPECT_EQ(d[0].Count, 3);
  // A line parallel to the y axis and two gauges at one position draw without fault.
  const auto e = GaugePairDirections({At(0, 0), At(0, 1), At(0, 1)});
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Degrees, 90.0);
  EXPECT_EQ(e[0].Count, 2);
  EXPECT_TRUE(GaugePairDirections({}).empty());
}

TEST(GaugeSetup, SystemRanges) {
  const double pi = std::numbers::pi;
  EXPECT_EQ(SystemDirectionRanges(1, 0, 0, 0, 0).IncUpper, pi);
  EXPECT_EQ(SystemDirectionRanges(3, 0, 0, 0, 0).IncLower, -pi / 2);
  EXPECT_DOUBLE_EQ(SystemDirectionRanges(5, -90, 90, 90, 270).ReflUpper, 1.5 * pi);
  EXPECT_EQ(SystemDirectionRanges(0, 1, 2, 3, 4).IncUpper, 0.0);
}

}  // namespace
