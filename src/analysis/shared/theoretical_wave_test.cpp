/*
 * Feeds the plotting function waves made by the stream function model itself, so the expected
 * curve is known exactly. The cases cover a wave already in place, waves shifted in time, and a
 * height for which neither theory has a solution; the Stokes series is checked on its own against
 * a small cosine.
 */
#include "analysis/shared/theoretical_wave.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kT = 2.0, kH = 0.1, kDepth = 0.7;

// Reads b at the indices of a, so b must be at least as long.
double MaxDifference(const TDynamicVector& a, const TDynamicVector& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

TEST(PlotWaveModelTimeSeries, StreamFunctionWaveCorrelatesBestWithoutShift) {
  TDynamicVector measured;
  StreamFunctionModelSeries(kH, kT, kDepth, 0.0, 20, 1000, 0, measured);
  ASSERT_EQ(measured.size(), 1000u);
  TWaveModelCurve curve;
  PlotWaveModelTimeSeries(0, kT, kH, kDepth, measured, "Inc. ", curve);
  EXPECT_EQ(curve.Title, "Inc. Stream Func.");
  ASSERT_EQ(curve.Eta.size(), 1000u);
  // A tolerance this small passes only when the best lag is exactly zero.
  EXPECT_LT(MaxDifference(curve.Eta, measured), 1e-12);
  EXPECT_NEAR(curve.Time[500], kT / 2, 1e-12);
}

TEST(PlotWaveModelTimeSeries, ShiftedCopyIsAlignedBack) {
  // The crests fall at 0.26, 1.38 and 1.0 s, before the trough in the first case and after it in
  // the others, so both directions of the half-period move are used.
  for (double shift : {0.13 * kT, -0.31 * kT, 0.5 * kT}) {
    TDynamicVector measured;
    StreamFunctionModelSeries(kH, kT, kDepth, shift, 20, 1000, 0, measured);
    TWaveModelCurve curve;
    PlotWaveModelTimeSeries(0, kT, kH, kDepth, measured, "", curve);
    EXPECT_EQ(curve.Title, "Stream Func.");
    // Aligned to within one grid step of the 1000-point period.
    EXPECT_LT(MaxDifference(curve.Eta, measured), kH * 2 * 3.1416 / 1000 * 2) << shift;
  }
}

TEST(PlotWaveModelTimeSeries, NoTheoryGivesAWaveBeyondBreaking) {
  TDynamicVector measured(1000);
  // A full set of 1000 finite values gets past the length check, so the empty curve comes from the
  // theories.
  for (int i = 0; i < 1000; ++i) measured[i] = std::cos(2 * 3.14159265 * i / 1000);
  TWaveModelCurve curve;
  PlotWaveModelTimeSeries(0, kT, 3.0, kDepth, measured, "Inc. ", curve);
  EXPECT_TRUE(curve.Eta.empty());
  EXPECT_TRUE(curve.Time.empty());
  EXPECT_EQ(curve.Title, "");
}

TEST(StokesVModelSeries, SmallWaveIsNearlyACosine) {
  TDynamicVector model;
  StokesVModelSeries(0.01, kT, kDepth, 0.0, 1000, 0, model);
  ASSERT_EQ(model.size(), 1000u);
  // Half the height of 0.01 m is 0.005 m; the tolerance leaves room for the higher harmonics.
  EXPECT_NEAR(model[0], 0.005, 3e-4);
  EXPECT_NEAR(model[500], -0.005, 3e-4);
}

}  // namespace
