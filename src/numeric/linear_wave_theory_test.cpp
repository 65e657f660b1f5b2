#include "numeric/linear_wave_theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "numeric/wave_kinematics_test_support.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double kPi = std::numbers::pi;

double G() { return GravityAcc.load(); }

// k of (w - k U)^2 = g k tanh(k h) by bisection (the independent truth): the first root above
// 0, bracketed by scanning up from 1e-7 in steps of 0.1 %; none below 1e5 rad/m means none.
std::optional<double> ReferenceK(double T, double h, double U) {
  const double w = 2 * kPi / T;
  auto f = [&](double k) {
    const double wr = w - k * U;
    return G() * k * std::tanh(k * h) - wr * wr;
  };
  double lo = 1e-7, hi = lo;
  while (f(hi) < 0) {
    lo = hi;
    hi *= 1.001;
    if (hi > 1e5) return std::nullopt;
  }
  for (int i = 0; i < 200; ++i) {
    const double k = 0.5 * (lo + hi);
    (f(k) > 0 ? hi : lo) = k;
  }
  return 0.5 * (lo + hi);
}

double ExactK(double T, double h, double U = 0.0) { return ReferenceK(T, h, U).value(); }

}  // namespace

TEST(LinearWaveTheory, WaveLengthSatisfiesTheDispersionRelation) {
  const struct {
    double T, h;
  } cases[] = {{10, 10}, {1, 0.5},   {2, 0.3},    {8, 40},  {15, 3},     {0.8, 2}, {30, 1000},
               {100, 1}, {60, 0.05}, {0.5, 0.02}, {3, 1e4}, {1e3, 4000}, {5, 3.9}, {4, 2.5}};
  for (const auto& c : cases) {
    const double L = LinearWaveLength(c.T, c.h);
    const double Lexact = 2 * kPi / ExactK(c.T, c.h);
    // To machine precision, in shallow water too (a 0.1 % stopping rule left 5e-4 there).
    EXPECT_NEAR(L, Lexact, 1e-12 * Lexact) << c.T << " " << c.h;
    const double L0 = G() * c.T * c.T / (2 * kPi);
    EXPECT_NEAR(L, L0 * std::tanh(2 * kPi * c.h / L), 1e-12 * L);
  }
}

TEST(LinearWaveTheory, DeepAndShallowLimits) {
  // Deep water: L0 = g T^2 / (2 pi).
  const double Ldeep = LinearWaveLength(1.0, 100.0);
  EXPECT_NEAR(Ldeep, G() / (2 * kPi), 1e-14);
  // Shallow water: L -> T sqrt(g h).
  const double Lshallow = LinearWaveLength(200.0, 0.5);
  EXPECT_NEAR(Lshallow, 200.0 * std::sqrt(G() * 0.5), 1e-3 * Lshallow);
  // Long-wave expansion k h = w sqrt(h/g) (1 + (k h)^2 / 6 + ...): 2 terms hold to 1e-9 here.
  const double T = 2000.0, h = 0.5, w = 2 * kPi / T;
  const double kh0 = w * std::sqrt(h / G());
  const double kh = kh0 * (1 + kh0 * kh0 / 6 + 11 * std::pow(kh0, 4) / 360);
  EXPECT_NEAR(LinearWaveLength(T, h), 2 * kPi * h / kh, 1e-12 * LinearWaveLength(T, h));
}

TEST(LinearWaveTheory, NonPositivePeriodOrDepthFails) {
  for (double T : {0.0, -1.0, std::nan("")}) {
    EXPECT_THROW(LinearWaveLength(T, 10), EMarelogError);
    EXPECT_THROW(LinearWaveLengthInCurrent(T, 10, 0), EMarelogError);
  }
  for (double h : {0.0, -2.0, HUGE_VAL}) {
    EXPECT_THROW(LinearWaveLength(5, h), EMarelogError);
    EXPECT_THROW(LinearWaveLengthStart(5, h), EMarelogError);
    EXPECT_THROW(LinearDischarge(1, 5, h, 0, 0), EMarelogError);
    double U = 0, Q = 0.1, L = 0;
    EXPECT_THROW(LinearWaveLengthAndCurrent(5, h, 1, 0, 1, U, Q, L), EMarelogError);
  }
}

TEST(LinearWaveTheory, WaveLengthInCurrentHasTheRootWhereverOneExists) {
  // A sweep of period, depth and current: where the bisection finds a root of the Doppler-shifted
  // dispersion relation, the wave length is that root to machine precision (a 1e-4 stopping rule
  // left 1e-4 of it; the averaged fixed-point iteration did not settle at all on short waves on
  // strong following currents and in very shallow water, e.g. T 0.5 s, h 5 m, U 2 m/s); where
  // it finds none (a blocking opposing current) the routine refuses and says why.
  int roots = 0, blocked = 0;
  for (double T : {0.5, 1.0, 2.0, 4.0, 8.0, 12.0, 20.0}) {
    for (double h : {0.05, 0.2, 1.0, 5.0, 20.0, 100.0}) {
      for (double U : {-3.0, -2.0, -1.0, -0.5, -0.2, 0.0, 0.2, 0.5, 1.0, 2.0, 3.0}) {
        const std::optional<double> k = ReferenceK(T, h, U);
        if (k) {
          ++roots;
          const double Lexact = 2 * kPi / *k;
          double L = 0;
          EXPECT_NO_THROW(L = LinearWaveLengthInCurrent(T, h, U)) << T << " " << h << " " << U;
          EXPECT_NEAR(L, Lexact, 1e-12 * Lexact) << T << " " << h << " " << U;
          EXPECT_GT(2 * kPi / T - *k * U, 0.0);  // the wave runs along U relative to the water
        } else {
          ++blocked;
          try {
            LinearWaveLengthInCurrent(T, h, U);
            ADD_FAILURE() << "no refusal at " << T << " " << h << " " << U;
          } catch (const EMarelogError& e) {
            EXPECT_NE(std::string(e.what()).find("opposing current"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("blocks waves"), std::string::npos);
          }
        }
      }
    }
  }
  // Both kinds occur in the sweep (a reference that never found a root would pass vacuously).
  EXPECT_GT(roots, 200);
  EXPECT_GT(blocked, 50);
  EXPECT_NEAR(LinearWaveLengthInCurrent(6, 8, 0), LinearWaveLength(6, 8),
              1e-12 * LinearWaveLength(6, 8));
  // A following current lengthens the wave, an opposing one shortens it.
  EXPECT_GT(LinearWaveLengthInCurrent(6, 8, 1), LinearWaveLengthInCurrent(6, 8, 0));
  EXPECT_LT(LinearWaveLengthInCurrent(6, 8, -1), LinearWaveLengthInCurrent(6, 8, 0));
}

TEST(LinearWaveTheory, OpposingCurrentBlocksAtTheClosedFormSpeed) {
  // Deep water: sigma = sqrt(g k), and w = sigma + k U has a root up to the blocking current
  // U = -g / (4 w), where the group velocity sqrt(g / k) / 2 equals -U; there k = 4 w^2 / g.
  // Shallow water: no wave travels against a current of sqrt(g h) or more.
  const double T = 1.0, h = 100.0, w = 2 * kPi / T;
  const double Ub = -G() / (4 * w);
  const double L = LinearWaveLengthInCurrent(T, h, 0.999 * Ub);
  const double kb = 4 * w * w / G();
  EXPECT_NEAR(2 * kPi / L, kb, 0.1 * kb);  // next to the double root
  const double k = 2 * kPi / L, wr = w - k * 0.999 * Ub;
  EXPECT_NEAR(wr * wr, G() * k * std::tanh(k * h), 1e-12 * wr * wr);
  EXPECT_THROW(LinearWaveLengthInCurrent(T, h, 1.001 * Ub), EMarelogError);
  for (double Tlong : {20.0, 200.0}) {
    EXPECT_NO_THROW(LinearWaveLengthInCurrent(Tlong, 0.5, -0.5 * std::sqrt(G() * 0.5)));
    EXPECT_THROW(LinearWaveLengthInCurrent(Tlong, 0.5, -std::sqrt(G() * 0.5)), EMarelogError);
  }
}

TEST(LinearWaveTheory, DischargeAgainstClosedForms) {
  const double H = 0.2, T = 2.0, h = 0.8;
  const double k = 2 * kPi / LinearWaveLengthInCurrent(T, h, 0);
  const double w = 2 * kPi / T;
  const double a = H / 2;
  // Wheeler stretching: the column integral is B (h + eta) / (h k), whose phase mean is
  // w a^2 / (2 h k).
  EXPECT_NEAR(LinearDischarge(H, T, h, 0, LinearStretchingWheeler), w * a * a / (2 * h * k), 1e-9);
  // No stretching: integral (B / k) sinh(k (h + eta)) / sinh(k h), averaged over the phase.
  double mean = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const double psi = 2 * kPi * i / n;
    const double eta = a * std::cos(psi);
    mean += a * w * std::cos(psi) / k * std::sinh(k * (h + eta)) / std::sinh(k * h) / n;
  }
  EXPECT_NEAR(LinearDischarge(H, T, h, 0, LinearStretchingNone), mean, 1e-9);
  // A current adds U h (the wave part changes with the current's wave length).
  const double U = 0.25;
  const double ku = 2 * kPi / LinearWaveLengthInCurrent(T, h, U);
  const double wr = w - ku * U;
  EXPECT_NEAR(LinearDischarge(H, T, h, U, LinearStretchingWheeler),
              U * h + wr * a * a / (2 * h * ku), 1e-9);
  // Constant above the still-water level lies between the linear profile and Wheeler's.
  const double q2 = LinearDischarge(H, T, h, 0, LinearStretchingConstant);
  EXPECT_GT(q2, w * a * a / (2 * h * k));
  EXPECT_LT(q2, mean);
}

TEST(LinearWaveTheory, CurrentOfAGivenDischargeRoundTrips) {
  for (int stretching : {0, 1, 3}) {
    double U = 0.3, Q = 0, L = 0;
    LinearWaveLengthAndCurrent(3, 1.2, 0.15, stretching, 0, U, Q, L);
    EXPECT_NEAR(L, LinearWaveLengthInCurrent(3, 1.2, 0.3), 1e-12);
    double U2 = 99, L2 = 0;
    LinearWaveLengthAndCurrent(3, 1.2, 0.15, stretching, 1, U2, Q, L2);
    EXPECT_NEAR(U2, 0.3, 1e-5) << stretching;
    EXPECT_NEAR(L2, L, 1e-3 * L);
  }
}

TEST(LinearWaveTheory, KinematicsOutsideTheWaterAreZero) {
  double eta, u, v, w, ax, ay, az, p, pd;
  // t = 0 at the origin is a crest: eta = H/2.
  kinematics_test::Linear(1, 8, 0, 10, 0, 1025, 0, 0, 0.6, 0, 0, eta, u, v, w, ax, ay, az, p, pd);
  EXPECT_DOUBLE_EQ(eta, 0.5);
  for (double q : {u, v, w, ax, ay, az, p, pd}) EXPECT_EQ(q, 0.0);
  kinematics_test::Linear(1, 8, 0, 10, 0, 1025, 0, 0, -10.5, 0, 0, eta, u, v, w, ax, ay, az, p, pd);
  EXPECT_DOUBLE_EQ(eta, 0.5);
  for (double q : {u, v, w, ax, ay, az, p, pd}) EXPECT_EQ(q, 0.0);
}

TEST(LinearWaveTheory, KinematicsSatisfyContinuityAndPressure) {
  const double H = 0.5, T = 6, h = 12, rho = 1000, dir = 0.4;
  const double x = 3, y = -2, z = -4, t = 1.3, d = 1e-4;
  double eta, u, v, w, ax, ay, az, p, pd;
  auto at = [&](double xx, double yy, double zz, double tt, double& uu, double& vv, double& ww) {
    double e, a1, a2, a3, p1, p2;
    kinematics_test::Linear(H, T, dir, h, 0, rho, xx, yy, zz, tt, 0, e, uu, vv, ww, a1, a2, a3, p1,
                            p2);
  };
  kinematics_test::Linear(H, T, dir, h, 0, rho, x, y, z, t, 0, eta, u, v, w, ax, ay, az, p, pd);
  double up, vp, wp, um, vm, wm, dummy1, dummy2;
  at(x + d, y, z, t, up, dummy1, dummy2);
  at(x - d, y, z, t, um, dummy1, dummy2);
  const double dudx = (up - um) / (2 * d);
  at(x, y + d, z, t, dummy1, vp, dummy2);
  at(x, y - d, z, t, dummy1, vm, dummy2);
  const double dvdy = (vp - vm) / (2 * d);
  at(x, y, z + d, t, dummy1, dummy2, wp);
  at(x, y, z - d, t, dummy1, dummy2, wm);
  const double dwdz = (wp - wm) / (2 * d);
  EXPECT_NEAR(dudx + dvdy + dwdz, 0.0, 1e-7);
  // Accelerations are the time derivatives of the velocities.
  double ut, vt, wt, um2, vm2, wm2;
  at(x, y, z, t + d, ut, vt, wt);
  at(x, y, z, t - d, um2, vm2, wm2);
  EXPECT_NEAR(ax, (ut - um2) / (2 * d), 1e-7);
  EXPECT_NEAR(ay, (vt - vm2) / (2 * d), 1e-7);
  EXPECT_NEAR(az, (wt - wm2) / (2 * d), 1e-7);
  EXPECT_NEAR(v / u, std::tan(dir), 1e-12);
  EXPECT_NEAR(p, pd - rho * G() * z, 1e-9);
  // At the still-water level the dynamic pressure is rho g eta.
  kinematics_test::Linear(H, T, dir, h, 0, rho, x, y, 0, 0.9, 0, eta, u, v, w, ax, ay, az, p, pd);
  EXPECT_NEAR(pd, rho * G() * eta, 1e-9);
}

TEST(LinearWaveTheory, StretchingAboveTheStillWaterLevel) {
  const double H = 1, T = 8, h = 10, rho = 1025;
  double e0, u0, v0, w0, ax0, ay0, az0, p0, pd0;
  double e1, u1, v1, w1, ax1, ay1, az1, p1, pd1;
  // At z = 0 types 2 and 3 agree.
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, 0, 0.5, 2, e0, u0, v0, w0, ax0, ay0, az0, p0,
                          pd0);
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, 0, 0.5, 3, e1, u1, v1, w1, ax1, ay1, az1, p1,
                          pd1);
  EXPECT_DOUBLE_EQ(u0, u1);
  EXPECT_DOUBLE_EQ(az0, az1);
  // Above it type 2 keeps the still-water values, type 3 adds the gradient times z.
  const double z = 0.2;
  double e2, u2, v2, w2, ax2, ay2, az2, p2, pd2;
  double e3, u3, v3, w3, ax3, ay3, az3, p3, pd3;
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, z, 0.5, 2, e2, u2, v2, w2, ax2, ay2, az2, p2,
                          pd2);
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, z, 0.5, 3, e3, u3, v3, w3, ax3, ay3, az3, p3,
                          pd3);
  EXPECT_DOUBLE_EQ(u2, u0);
  EXPECT_DOUBLE_EQ(pd2, pd0);
  const double k = 2 * kPi / LinearWaveLengthInCurrent(T, h, 0);
  const double w = 2 * kPi / T;
  const double psi = w * 0.5;
  EXPECT_NEAR(u3, u0 + z * (H / 2) * w * k * std::cos(psi), 1e-12);
  EXPECT_NEAR(w3, w0 - z * (H / 2) * w * k / std::tanh(k * h) * std::sin(psi), 1e-12);
  EXPECT_DOUBLE_EQ(pd3, pd0);  // the dynamic pressure is not extrapolated
  EXPECT_NEAR(p3, pd0 - rho * G() * z, 1e-9);
  // Wheeler at the crest evaluates the profile at the still-water level.
  double ew, uw, vw, ww, axw, ayw, azw, pw, pdw;
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, 0.5, 0, 1, ew, uw, vw, ww, axw, ayw, azw, pw,
                          pdw);
  kinematics_test::Linear(H, T, 0, h, 0, rho, 0, 0, 0, 0, 2, e0, u0, v0, w0, ax0, ay0, az0, p0,
                          pd0);
  EXPECT_NEAR(uw, u0, 1e-12);
  EXPECT_NEAR(pdw, pd0, 1e-9);
}
