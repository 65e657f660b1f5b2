/*
 * Checks the fifth-order wave solution mainly by physics: against linear theory for a tiny wave,
 * the third-order dispersion relation in deep water, the conditions at the free surface, and
 * accelerations found by differencing velocities. The local helpers Solve and Kinematics reduce
 * the output arguments and structs of the tested functions to plain values; a test solves first
 * and passes the resulting L and lambda on. Other tests cover points outside the water, waves
 * without a solution, the round trip from current to discharge and back, and the evaluator.
 */
#include "numeric/stokes5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "numeric/wave_kinematics_test_support.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

struct TPoint {
  double Eta, u, v, w, ax, ay, az, p, pd;
};

TPoint Kinematics(double T, double Direction, double L, double lambda, double h, double x, double y,
                  double z, double t, double U, double rho = 1000.0) {
  // Both structs are filled by position, so the order of the fields in TStoke5Wave and TWavePoint
  // matters here; swapped doubles would still compile.
  const TWaveKinematics k = Stoke5Kinematics({T, Direction, L, lambda, h, U, rho}, {x, y, z, t});
  return TPoint{k.Eta, k.u, k.v, k.w, k.ax, k.ay, k.az, k.p, k.pd};
}

struct TSolved {
  double L = 0.0, lambda = 0.0;
  bool Failed = true;
};

TSolved Solve(double H, double T, double h, double U = 0.0) {
  TSolved s;
  Stoke5Solve(H, T, h, U, s.L, s.lambda, s.Failed);
  return s;
}

}  // namespace

TEST(Stoke5Coefficients, FormulasApproachTheirLargeDepthForms) {
  // At k h = 15 the full formulas are in range; in very deep water (k h capped at 250) the
  // large-depth forms take over. Both must agree where the powers of cosh and sinh are huge.
  TDynamicMatrix A, B, C, D, E, A2, B2, C2, D2, E2;
  Stoke5Coefficients(1.0, 15.0, 0.1, A, B, C, D, E);
  // Here k * h is cut from 1e6 to 250, where the fourth power of sinh is infinite, so the
  // large-depth forms are chosen.
  Stoke5Coefficients(1.0, 1e6, 0.1, A2, B2, C2, D2, E2);
  ASSERT_EQ(A.size(), 6u);
  ASSERT_EQ(A[1].size(), 6u);
  ASSERT_EQ(C.size(), 2u);
  ASSERT_EQ(C[1].size(), 5u);
  ASSERT_EQ(D[1].size(), 6u);
  EXPECT_NEAR(B[2][2], 0.5, 1e-9);
  EXPECT_NEAR(B[2][4], 272.0 / 384.0, 1e-9);
  EXPECT_NEAR(B[3][3], 0.375, 1e-9);
  EXPECT_NEAR(B[3][5], 1.1953125, 1e-9);
  EXPECT_NEAR(B[4][4], 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(B[5][5], 192000.0 / 589824.0, 1e-9);
  EXPECT_NEAR(C[1][1], 1.0, 1e-9);
  EXPECT_NEAR(C[1][2], 1.25, 1e-9);
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      // The entries of A shrink with depth and cannot be held to those at k h = 15, so they are
      // asked to be finite.
      EXPECT_TRUE(std::isfinite(A2[i][j]));
      EXPECT_NEAR(B2[i][j], B[i][j], 1e-9) << i << j;
    }
  }
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(C2[1][i], C[1][i], 1e-9);
  // Row and column 0 stay zero; E1 is the steepness itself.
  EXPECT_EQ(A[0][0], 0.0);
  EXPECT_EQ(E[1][1], 0.1);
  // Velocity coefficients decay like powers of 1/sinh and vanish in very deep water.
  EXPECT_NEAR(A[1][1] * std::sinh(15.0), 1.0, 1e-12);
  // Exactly zero, because the large-depth form of this entry is 0 and not a small quotient.
  EXPECT_EQ(A2[2][2], 0.0);
}

TEST(Stoke5Coefficients, OutsideFloatRange) {
  EXPECT_TRUE(OutsideFloatRange(0.0));
  EXPECT_TRUE(OutsideFloatRange(-1.0));
  EXPECT_TRUE(OutsideFloatRange(1e-310));
  EXPECT_TRUE(OutsideFloatRange(HUGE_VAL));
  EXPECT_TRUE(OutsideFloatRange(std::nan("")));
  EXPECT_FALSE(OutsideFloatRange(1.0));
  EXPECT_FALSE(OutsideFloatRange(1e300));
}

TEST(Stoke5Solve, SmallAmplitudeEqualsLinearTheory) {
  for (double h : {2.0, 10.0, 100.0}) {
    const double T = 6.0, H = 0.001;
    const TSolved s = Solve(H, T, h);
    ASSERT_FALSE(s.Failed);
    EXPECT_NEAR(s.L, LinearWaveLength(T, h), 2e-3 * s.L) << h;
    // In deep water z is measured by half the wave length instead of the depth, so that the point
    // stays where the orbital motion is still strong; at h = 100 this is some 8 m down.
    const double z = -0.3 * std::min(h, s.L / 2);
    for (double t : {0.0, 0.7, 2.2}) {
      TPoint st = Kinematics(T, 0.3, s.L, s.lambda, h, 1.0, 2.0, z, t, 0.0);
      double eta, u, v, w, ax, ay, az, p, pd;
      kinematics_test::Linear(H, T, 0.3, h, 0.0, 1000.0, 1.0, 2.0, z, t, 0, eta, u, v, w, ax, ay,
                              az, p, pd);
      const double velocity = Pi * H / T;  // order of the orbital velocity
      // The tolerances scale with the size of the motion rather than the value at hand, which may
      // pass through zero at some phase.
      EXPECT_NEAR(st.Eta, eta, 0.01 * H) << h << " " << t;
      EXPECT_NEAR(st.u, u, 0.01 * velocity);
      EXPECT_NEAR(st.v, v, 0.01 * velocity);
      EXPECT_NEAR(st.w, w, 0.01 * velocity);
      EXPECT_NEAR(st.ax, ax, 0.01 * velocity * 2 * Pi / T);
      EXPECT_NEAR(st.az, az, 0.01 * velocity * 2 * Pi / T);
      EXPECT_NEAR(st.pd, pd, 0.01 * 1000.0 * GravityAcc * H);
      EXPECT_NEAR(st.p, p, 0.01 * 1000.0 * GravityAcc * H);
    }
  }
}

TEST(Stoke5Solve, DeepWaterDispersionOfThirdOrderStokes) {
  // Deep water: c^2 = g/k (1 + (k a)^2) with k H/2 = k a (1 + 3/8 (k a)^2), to third order.
  const double T = 5.0, h = 300.0;
  const double L0 = GravityAcc * T * T / (2 * Pi);
  for (double steepness : {0.02, 0.05}) {
    const double H = steepness * L0;
    const TSolved s = Solve(H, T, h);
    ASSERT_FALSE(s.Failed);
    const double k = 2 * Pi / s.L;
    double ka = k * H / 2;
    // Inverts k H / 2 = ka (1 + 3/8 ka^2) by repeated substitution, starting from ka = k H / 2.
    for (int i = 0; i < 20; ++i) ka = k * H / 2 / (1 + 0.375 * ka * ka);
    const double c = s.L / T;
    // The first neglected term is of order ka^4. At steepness 0.05 ka is near 0.15, so the
    // nonlinear part ka^2 is about 0.023 and the tolerance about 0.0008; linear theory would not
    // pass.
    EXPECT_NEAR(c * c * k / GravityAcc, 1 + ka * ka, 1.5 * std::pow(ka, 4)) << steepness;
    EXPECT_GT(s.L, L0);  // nonlinear waves are longer than linear ones
  }
}

TEST(Stoke5Kinematics, SurfaceConditionsHoldForModerateWave) {
  const double T = 8.0, h = 12.0, H = 2.0, rho = 1025.0;
  const TSolved s = Solve(H, T, h, 0.4);
  ASSERT_FALSE(s.Failed);
  const double c = s.L / T;
  // The crest-to-trough height is the given one.
  const TPoint crest = Kinematics(T, 0.0, s.L, s.lambda, h, 0.0, 0.0, -h, 0.0, 0.4);
  // Eta does not depend on z, so the bed serves as the point when the surface alone is wanted.
  const TPoint trough = Kinematics(T, 0.0, s.L, s.lambda, h, s.L / 2, 0.0, -h, 0.0, 0.4);
  EXPECT_NEAR(crest.Eta - trough.Eta, H, 1e-3 * H);
  for (double x : {0.0, 0.1 * s.L, 0.2 * s.L, 0.3 * s.L, 0.5 * s.L}) {
    const double eta = Kinematics(T, 0.0, s.L, s.lambda, h, x, 0.0, -h, 0.0, 0.4).Eta;
    // The surface just found is used as z. PointKinematics leaves out points with z > Eta, so z
    // equal to Eta still gives velocities and pressure.
    const TPoint surface = Kinematics(T, 0.0, s.L, s.lambda, h, x, 0.0, eta, 0.0, 0.4, rho);
    EXPECT_NEAR(surface.p / (rho * GravityAcc * H), 0.0, 0.01) << x;
    const double dx = 1e-3;
    const double slope = (Kinematics(T, 0.0, s.L, s.lambda, h, x + dx, 0.0, -h, 0.0, 0.4).Eta -
                          Kinematics(T, 0.0, s.L, s.lambda, h, x - dx, 0.0, -h, 0.0, 0.4).Eta) /
                         (2 * dx);
    // Seen from a frame moving with c the wave stands still and the flow must follow the surface,
    // so w / (u - c) equals its slope.
    EXPECT_NEAR(surface.w, (surface.u - c) * slope, 0.01 * Pi * H / T) << x;
  }
  // Accelerations are the time derivatives of the velocities following the particle.
  const double x = 0.15 * s.L, z = -3.0, dt = 1e-4;
  const TPoint a = Kinematics(T, 0.0, s.L, s.lambda, h, x, 0.0, z, 0.0, 0.4);
  const TPoint later =
      Kinematics(T, 0.0, s.L, s.lambda, h, x + a.u * dt, 0.0, z + a.w * dt, dt, 0.4);
  const TPoint earlier =
      Kinematics(T, 0.0, s.L, s.lambda, h, x - a.u * dt, 0.0, z - a.w * dt, -dt, 0.4);
  // The particle is followed one step forward and one back, 2 * dt apart, so the difference
  // includes u du/dx and w du/dz besides du/dt.
  EXPECT_NEAR(a.ax, (later.u - earlier.u) / (2 * dt), 1e-4);
  EXPECT_NEAR(a.az, (later.w - earlier.w) / (2 * dt), 1e-4);
}

TEST(Stoke5Kinematics, DirectionOnlyTurnsTheHorizontalComponents) {
  const double T = 7.0, h = 15.0;
  const TSolved s = Solve(1.5, T, h);
  ASSERT_FALSE(s.Failed);
  const double theta = 0.6, r = 13.0;
  const TPoint along = Kinematics(T, 0.0, s.L, s.lambda, h, r, 0.0, -2.0, 1.3, 0.0);
  // Projected on theta the point gives r cos^2 + r sin^2 = r, the same phase as the point on the x
  // axis.
  const TPoint turned = Kinematics(T, theta, s.L, s.lambda, h, r * std::cos(theta),
                                   r * std::sin(theta), -2.0, 1.3, 0.0);
  EXPECT_NEAR(turned.Eta, along.Eta, 1e-12);
  EXPECT_NEAR(turned.w, along.w, 1e-12);
  EXPECT_NEAR(turned.az, along.az, 1e-12);
  EXPECT_NEAR(turned.p, along.p, 1e-9);
  EXPECT_NEAR(turned.pd, along.pd, 1e-9);
  EXPECT_NEAR(turned.u, along.u * std::cos(theta), 1e-12);
  EXPECT_NEAR(turned.v, along.u * std::sin(theta), 1e-12);
  EXPECT_NEAR(turned.ay, along.ax * std::sin(theta), 1e-12);
}

TEST(Stoke5Kinematics, PointsOutsideTheWaterAndBelowTheCappedDepth) {
  const double T = 4.0, h = 2000.0;
  const TSolved s = Solve(0.5, T, h, 0.2);
  ASSERT_FALSE(s.Failed);
  const double capped = 250.0 / (2 * Pi / s.L);
  ASSERT_LT(capped, h);
  const TPoint deep = Kinematics(T, 0.0, s.L, s.lambda, h, 3.0, 0.0, -capped - 10.0, 0.4, 0.2);
  // Equality is exact: below the capped depth the orbital sums are set to zero, and cos(0) = 1
  // leaves U untouched.
  EXPECT_EQ(deep.u, 0.2);
  EXPECT_EQ(deep.w, 0.0);
  EXPECT_EQ(deep.ax, 0.0);
  EXPECT_EQ(deep.az, 0.0);
  // z = 1 lies above the crest of a wave 0.5 m high: the surface is still reported, while velocity
  // and pressure are zero, the current included.
  const TPoint above = Kinematics(T, 0.0, s.L, s.lambda, h, 0.0, 0.0, 1.0, 0.0, 0.2);
  EXPECT_GT(above.Eta, 0.0);
  EXPECT_EQ(above.u, 0.0);
  EXPECT_EQ(above.p, 0.0);
  const TPoint below = Kinematics(T, 0.0, s.L, s.lambda, h, 0.0, 0.0, -h - 1.0, 0.0, 0.2);
  EXPECT_EQ(below.u, 0.0);
  EXPECT_EQ(below.pd, 0.0);
}

TEST(Stoke5Solve, UnsolvableWavesFailWithoutHanging) {
  // A long wave in very shallow water (where the series diverge), invalid inputs, a current that
  // outruns the wave and an absurd discharge all end with no solution.
  const TSolved shallow = Solve(0.5, 10.0, 1.0);
  EXPECT_TRUE(shallow.Failed);
  EXPECT_EQ(shallow.L, 0.0);
  EXPECT_TRUE(Solve(1.0, 5.0, 10.0, 50.0).Failed);
  for (double h : {0.0, -1.0, std::nan("")}) {
    const TSolved bad = Solve(1.0, 5.0, h);
    EXPECT_TRUE(bad.Failed);
    EXPECT_EQ(bad.L, 0.0);
  }
  EXPECT_TRUE(Solve(1.0, 0.0, 10.0).Failed);
  EXPECT_TRUE(Solve(std::nan(""), 5.0, 10.0).Failed);
  EXPECT_EQ(Stoke5Discharge(0.5, 10.0, 1.0, 0.0), 0.0);
  // L starts at 1 to show that it is reset. The first correction raises the current to about 1e6 /
  // 5 = 2e5 m/s, and the search ends without a solution.
  double U = 0.0, Q = 1e6, L = 1.0, lambda = 0.0;
  Stoke5WaveLengthAndCurrent(6.0, 5.0, 1.0, 1, U, Q, L, lambda, false);
  EXPECT_EQ(L, 0.0);
}

TEST(Stoke5Discharge, MassTransportAndDischargeRoundTrip) {
  // A low wave without current carries the Stokes mass transport g H^2 / (8 c).
  const double T = 8.0, h = 10.0, H = 0.5;
  const double c = LinearWaveLength(T, h) / T;
  EXPECT_NEAR(Stoke5Discharge(H, T, h, 0.0), GravityAcc * H * H / (8 * c),
              0.03 * GravityAcc * H * H / (8 * c));
  // The current found for a prescribed discharge reproduces that discharge.
  double U = 0.5, Q = 0.0, L = 0.0, lambda = 0.0;
  Stoke5WaveLengthAndCurrent(T, h, 2.0, 0, U, Q, L, lambda, true);
  ASSERT_GT(L, 0.0);
  // The current carries U h = 0.5 * 10 = 5, and the wave of height 2 adds g H^2 / (8 c) with H^2 =
  // 4.
  EXPECT_NEAR(Q, 0.5 * h + GravityAcc * 4.0 / (8 * c), 0.1);
  double U2 = 0.0, Q2 = Q, L2 = 0.0, lambda2 = 0.0;
  Stoke5WaveLengthAndCurrent(T, h, 2.0, 1, U2, Q2, L2, lambda2, false);
  ASSERT_GT(L2, 0.0);
  // The search stops when the discharge is within 1e-4, which over 10 m of depth is 1e-5 in the
  // current.
  EXPECT_NEAR(U2, 0.5, 2e-5);
  EXPECT_NEAR(L2, L, 1e-4 * L);
}

TEST(Stoke5Evaluator, GivesWhatStoke5KinematicsGives) {
  double U = 0.3, Q = 0, L = 0, eps = 0;
  Stoke5WaveLengthAndCurrent(8.0, 12.0, 3.0, 0, U, Q, L, eps, false);
  ASSERT_GT(L, 0.0);
  TStoke5Wave w;
  w.T = 8.0, w.Direction = 0.4, w.L = L, w.Epsilon = eps, w.h = 12.0, w.U = U, w.Density = 1025;
  const TStoke5Evaluator evaluator(w);
  for (const TWavePoint p : {TWavePoint{0, 0, -6, 0}, TWavePoint{3, 1, 0.5, 2.2},
                             TWavePoint{-2, 4, -11.9, 7.1}, TWavePoint{0, 0, 2.5, 0}}) {
    const TWaveKinematics a = Stoke5Kinematics(w, p), b = evaluator.At(p);
    // Exact equality is meant: both paths run the same operations on the same coefficients, so a
    // rearranged formula in one of them could show here.
    EXPECT_EQ(a.Eta, b.Eta);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.ax, b.ax);
    EXPECT_EQ(a.az, b.az);
    EXPECT_EQ(a.pd, b.pd);
  }
}
