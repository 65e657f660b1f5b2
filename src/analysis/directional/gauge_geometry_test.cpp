/*
 * Checks the reflection line, mirror images, direction ranges and angle reduction against cases
 * that can be worked out by hand. Exact comparison is used where the arithmetic gives exact
 * results, and a small tolerance where square roots or multiples of pi are rounded. Error cases
 * expect EMarelogError.
 */
#include "analysis/directional/gauge_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "types/errors.h"

namespace {
constexpr double kPi = std::numbers::pi;

TEST(GaugeGeometry, ReflectionLineIsSignedByTheReferencePoint) {
  TDynamicVector line;
  // The raw coefficients are (0, -1, 0), which give -5 at the reference point (0, 5), so they are
  // negated to (0, 1, 0).
  CalcReflectionLineCoefficients(0, 0, 1, 0, 0, 5, line);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0], 0.0);
  EXPECT_EQ(line[1], 1.0);
  EXPECT_EQ(line[2], 0.0);
  EXPECT_DOUBLE_EQ(CalcLineValue(0, 5, line), 5.0);
  // A slanted line passes through both points, its normal has unit length, and a reference on
  // the line negates the coefficients (the line stays the same line).
  CalcReflectionLineCoefficients(1, 2, 4, 6, 10, -10, line);
  // The points are 3 and 4 apart, so h is 5 and the line is (0.8, -0.6, 0.4), not exactly
  // representable; hence the tolerance.
  EXPECT_NEAR(CalcLineValue(1, 2, line), 0.0, 1e-12);
  EXPECT_NEAR(CalcLineValue(4, 6, line), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(std::hypot(line[0], line[1]), 1.0);
  EXPECT_TRUE(IsOnPositiveSideOfLine(10, -10, line));
  TDynamicVector onLine;
  CalcReflectionLineCoefficients(0, 0, 1, 0, 3, 0, onLine);
  EXPECT_FALSE(IsOnPositiveSideOfLine(3, 0, onLine));
  EXPECT_EQ(onLine[1], 1.0);  // (0, -1, 0) negated
  EXPECT_EQ(CalcLineValue(7, 0, onLine), 0.0);
  // Two equal points define no line.
  EXPECT_THROW(CalcReflectionLineCoefficients(2, 3, 2, 3, 0, 0, line), EMarelogError);
}

TEST(GaugeGeometry, MirrorImages) {
  const TDynamicVector x = {0.0, 1.0, 0.0};
  double xm, ym;
  MirrorPointInLine(0, 2, x, xm, ym);
  EXPECT_EQ(xm, 0.0);
  EXPECT_EQ(ym, -2.0);
  MirrorPointInLine(3, 0, x, xm, ym);
  EXPECT_EQ(xm, 3.0);
  EXPECT_EQ(ym, 0.0);
  // Mirror in the diagonal y = x swaps the coordinates.
  TDynamicVector diag;
  CalcReflectionLineCoefficients(0, 0, 1, 1, 0, 1, diag);
  MirrorPointInLine(2, 5, diag, xm, ym);
  EXPECT_NEAR(xm, 5.0, 1e-12);
  EXPECT_NEAR(ym, 2.0, 1e-12);
}

TEST(GaugeGeometry, DirectionRangesOfTheCoordinateSystems) {
  struct Case {
    int system;
    double il, ih, rl, rh;
  } cases[] = {{1, 0, kPi, kPi, 2 * kPi},
               {2, kPi, 2 * kPi, 0, kPi},
               {3, -kPi / 2, kPi / 2, kPi / 2, 3 * kPi / 2},
               {4, kPi / 2, 3 * kPi / 2, -kPi / 2, kPi / 2},
               {5, -kPi / 6, 5 * kPi / 6, 5 * kPi / 6, 11 * kPi / 6},
               {0, 0, 0, 0, 0},
               {6, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    // Preset to 9 so that the rows for systems 0 and 6 prove the zeros are really written.
    double il = 9, ih = 9, rl = 9, rh = 9;
    // The custom bounds are passed for each system, so rows 1 to 4 also show that they are ignored
    // there.
    GetDirectionRanges(c.system, -30, 150, 150, 330, il, ih, rl, rh);
    EXPECT_NEAR(il, c.il, 1e-15);
    EXPECT_NEAR(ih, c.ih, 1e-15);
    EXPECT_NEAR(rl, c.rl, 1e-15);
    EXPECT_NEAR(rh, c.rh, 1e-15);
  }
}

TEST(GaugeGeometry, AnglesInRangesAndWrapped) {
  // One turn less makes this angle -pi/2 + 0.1, just inside the lower bound.
  EXPECT_TRUE(IsDirectionInRange(3 * kPi / 2 + 0.1, -kPi / 2, kPi / 2));
  EXPECT_FALSE(IsDirectionInRange(kPi, -kPi / 2, kPi / 2));
  EXPECT_TRUE(IsDirectionInRange(kPi / 2, -kPi / 2, kPi / 2));  // bounds inclusive
  EXPECT_TRUE(IsDirectionInRange(0.1, 3 * kPi / 2, kPi / 2));   // upper below lower wraps
  // Twenty turns less 0.1 reduces to about 6.18, between 6.0 and 6.5.
  EXPECT_TRUE(IsDirectionInRange(-0.1 + 40 * kPi, 6.0, 6.5));
  EXPECT_DOUBLE_EQ(WrapAngleTo2Pi(-0.5), 2 * kPi - 0.5);
  EXPECT_EQ(WrapAngleTo2Pi(2 * kPi), 2 * kPi);
  EXPECT_NEAR(WrapAngleTo2Pi(7 * kPi), kPi, 1e-12);
  // Huge and non-finite angles neither hang nor pass.
  const double w = WrapAngleTo2Pi(1e300);
  EXPECT_TRUE(w >= 0.0 && w <= 2 * kPi);
  EXPECT_THROW(WrapAngleTo2Pi(std::nan("")), EMarelogError);
  EXPECT_THROW(IsDirectionInRange(INFINITY, 0, 1), EMarelogError);
}
}  // namespace
