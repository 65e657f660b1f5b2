/*
 * Checks the linear routines against known limits and against each other, and the nonlinear ones
 * against linear theory for low waves and against cnoidal fluxes computed directly for long waves.
 * Several tests set Failed to true beforehand, so a false afterwards proves that the routine
 * cleared it.
 */
#include "numeric/shoaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/cnoidal.h"
#include "numeric/linear_wave_theory.h"
#include "types/main_settings.h"

namespace {
constexpr double Pi = std::numbers::pi;
}

// At T = 60 s and 1 m depth the wave length is about 188 m and x about 0.07, where the group
// factor is practically x. Since L goes with sqrt(h), Ks follows h^(-1/4): about 1.189 at 0.5 m
// and 1.495 at 0.2 m.
TEST(Shoaling, GreensLawInShallowWater) {
  // Long waves in shallow water: H ~ h^(-1/4).
  const double T = 60.0;
  for (double h2 : {0.5, 0.2}) {
    double Ks = 0.0, L2 = 0.0;
    ShoalingCoefficientBetweenDepths(T, 1.0, h2, Ks, L2);
    EXPECT_NEAR(Ks, std::pow(1.0 / h2, 0.25), 1e-3 * Ks) << h2;
    EXPECT_NEAR(L2, T * std::sqrt(GravityAcc * h2), 1e-3 * L2);
  }
}

TEST(Shoaling, UnityInDeepWaterAndKnownMinimum) {
  const double T = 8.0, L0 = GravityAcc * T * T / (2 * Pi);
  double Ks = 0.0, L = 0.0;
  // Two wave lengths deep gives x of about 25, still on the formula branch, so the result is only
  // near 1.
  ShoalingCoefficientFromDeepWater(T, 2.0 * L0, Ks, L);
  EXPECT_NEAR(Ks, 1.0, 1e-6);
  EXPECT_NEAR(L, L0, 1e-3 * L0);
  // Here x is about 1257, past the limit of 500, and Ks is assigned exactly 1.
  ShoalingCoefficientFromDeepWater(T, 100.0 * L0, Ks, L);
  EXPECT_EQ(Ks, 1.0);
  // The shoaling coefficient dips to its well-known minimum of about 0.913 near k h = 1.2.
  double minimum = 2.0;
  // k h = 1.2 lies at about h = 0.16 L0, well inside the scanned range.
  for (double h = 0.05 * L0; h < 0.5 * L0; h += 0.0005 * L0) {
    ShoalingCoefficientFromDeepWater(T, h, Ks, L);
    minimum = std::min(minimum, Ks);
  }
  EXPECT_NEAR(minimum, 0.9130, 5e-4);
}

TEST(Shoaling, BetweenDepthsFromDeepWaterAndEqualDepths) {
  // For T = 6 s a depth of 3000 m gives x of about 670, so the two-depth routines hand over to the
  // deep-water ones and the results must be identical, not just close.
  const double T = 6.0, h1 = 3000.0, h2 = 7.0;
  double a = 0, La = 0, b = 0, Lb = 0;
  ShoalingCoefficientBetweenDepths(T, h1, h2, a, La);
  ShoalingCoefficientFromDeepWater(T, h2, b, Lb);
  EXPECT_EQ(a, b);
  EXPECT_EQ(La, Lb);
  double K = 0, L2 = 0, D2 = 0, K0 = 0, L0 = 0, D0 = 0;
  ShoalingRefractionBetweenDepths(0.4, T, h1, h2, K, L2, D2);
  ShoalingRefractionFromDeepWater(0.4, T, h2, K0, L0, D0);
  EXPECT_EQ(K, K0);
  EXPECT_EQ(D2, D0);
  ShoalingCoefficientBetweenDepths(T, 12.0, 12.0, a, La);
  EXPECT_DOUBLE_EQ(a, 1.0);
  ShoalingRefractionBetweenDepths(0.0, T, 12.0, 12.0, K, L2, D2);
  EXPECT_DOUBLE_EQ(K, 1.0);
  EXPECT_EQ(D2, 0.0);
}

TEST(Shoaling, RefractionFollowsSnellsLaw) {
  const double T = 10.0, D0 = 0.5, h = 5.0;
  double K = 0, L = 0, D = 0;
  ShoalingRefractionFromDeepWater(D0, T, h, K, L, D);
  const double L0 = GravityAcc * T * T / (2 * Pi);
  EXPECT_NEAR(std::sin(D) / L, std::sin(D0) / L0, 1e-12);
  double Ks = 0, Ls = 0;
  ShoalingCoefficientFromDeepWater(T, h, Ks, Ls);
  // Refraction and shoaling are independent factors, so K must equal the normal-incidence Ks times
  // the ray-spacing root.
  EXPECT_NEAR(K, Ks * std::sqrt(std::cos(D0) / std::cos(D)), 1e-12);
  EXPECT_LT(D, D0);
  EXPECT_LT(K, Ks);  // rays spread as they turn towards the normal
}

TEST(NonlinearShoaling, LowWaveFollowsLinearTheory) {
  const std::atomic<bool> cancel{false};
  const double T = 8.0, h1 = 40.0, h2 = 10.0, H1 = 0.05;
  TNonlinearShoalingResult s;
  // Three entries although N is 10: the vector's length limits what is written. The zeros lie
  // below the lower limit of 1e-6, so the range check at the end also shows that each entry was
  // filled.
  s.HarmonicRatios.assign(3, 0.0);
  s.Failed = true;
  NonlinearShoaling({10, 0, 0.3, T, h1, H1, h2}, s, cancel);
  ASSERT_FALSE(s.Failed);
  const double K = s.K, L1 = s.L1, L2 = s.L2, D2 = s.Direction2;
  const TDynamicVector& ratios = s.HarmonicRatios;
  double Klin = 0, L2lin = 0, D2lin = 0;
  ShoalingRefractionBetweenDepths(0.3, T, h1, h2, Klin, L2lin, D2lin);
  EXPECT_NEAR(K, Klin, 0.005 * Klin);
  EXPECT_NEAR(L1, LinearWaveLength(T, h1), 2e-3 * L1);
  EXPECT_NEAR(L2, L2lin, 2e-3 * L2);
  EXPECT_NEAR(D2, D2lin, 1e-3);
  // The first harmonic grows like the height.
  EXPECT_NEAR(ratios[0], K, 0.01 * K);
  for (double r : ratios) {
    EXPECT_GE(r, 1e-6);
    EXPECT_LE(r, 25.0);
  }
}

TEST(NonlinearShoaling, CnoidalWavesConserveEnergyFlux) {
  // Long waves that cnoidal theory accepts at both depths.
  const std::atomic<bool> cancel{false};
  const double T = 14.0, h1 = 6.0, h2 = 4.0, H1 = 1.0;
  CnoidalClass atFirst(h1, H1, T, GravityAcc, 6, 1, 0.0);
  ASSERT_EQ(atFirst.ErrorStr, "");
  TNonlinearShoalingResult s;
  s.HarmonicRatios.assign(2, 0.0);
  s.Failed = true;
  NonlinearShoaling({6, 0, 0.0, T, h1, H1, h2}, s, cancel);
  ASSERT_FALSE(s.Failed);
  const double K = s.K, L1 = s.L1;
  const TDynamicVector& ratios = s.HarmonicRatios;
  // The tight tolerance shows that the solution at h1 came from cnoidal theory rather than the
  // stream function. The 1 passed to CnoidalClass matches CurrentOrDischarge 0.
  EXPECT_NEAR(L1, atFirst.Get_L(), 1e-9 * L1);
  CnoidalClass atSecond(h2, K * H1, T, GravityAcc, 6, 1, 0.0);
  ASSERT_EQ(atSecond.ErrorStr, "");
  // With Direction1 = 0 both cosines are 1, so the plain fluxes must agree. The tolerance leaves
  // room over the 0.1 % at which the iteration stops.
  EXPECT_NEAR(atSecond.Eflux(1000.0), atFirst.Eflux(1000.0), 0.003 * atFirst.Eflux(1000.0));
  EXPECT_GT(K, 1.0);
  EXPECT_GT(ratios[1], ratios[0]);  // the second harmonic grows faster in shallower water
}

TEST(NonlinearShoaling, FromDeepWaterBreakingAndCancel) {
  const double T = 8.0;
  TNonlinearShoalingResult s;
  s.Failed = true;
  const std::atomic<bool> go{false};
  NonlinearShoalingFromDeepWater({10, 0, 0.0, T, 0.5, 20.0}, s, go);
  ASSERT_FALSE(s.Failed);
  // At half the deep-water wave length, L is about 0.4 % short of L0, hence the 1 % margin.
  EXPECT_NEAR(s.L1, GravityAcc * T * T / (2 * Pi), 0.01 * s.L1);
  double Klin = 0, Llin = 0, Dlin = 0;
  ShoalingRefractionFromDeepWater(0.0, T, 20.0, Klin, Llin, Dlin);
  EXPECT_NEAR(s.K, Klin, 0.01 * Klin);
  // A wave that would break on the way fails; a cancelled run returns without failing.
  NonlinearShoaling({10, 0, 0.0, T, 20.0, 6.0, 3.0}, s, go);
  EXPECT_TRUE(s.Failed);
  const std::atomic<bool> stop{true};
  NonlinearShoaling({10, 0, 0.0, T, 20.0, 0.5, 10.0}, s, stop);
  // Failed was still true from the breaking wave, so this covers both the reset and the cancelled
  // return.
  EXPECT_FALSE(s.Failed);
}
