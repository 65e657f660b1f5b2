#include "numeric/cnoidal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "numeric/stream_function.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Independent helpers: exact elliptic quantities and wave-averaged powers of cn^2.

// Jacobi sn, cn, dn by the arithmetic-geometric mean (Abramowitz and Stegun 16.4).
void ExactJacobi(double u, double m, double& sn, double& cn, double& dn) {
  std::vector<double> a{1.0}, c{std::sqrt(m)};
  double b = std::sqrt(1.0 - m);
  while (std::fabs(c.back()) > 1e-16 && a.size() < 40) {
    const double an = a.back();
    a.push_back((an + b) / 2.0);
    c.push_back((an - b) / 2.0);
    b = std::sqrt(an * b);
  }
  const std::size_t n = a.size() - 1;
  std::vector<double> phi(n + 1);
  phi[n] = std::ldexp(1.0, static_cast<int>(n)) * a[n] * u;
  for (std::size_t k = n; k > 0; --k) {
    phi[k - 1] = (phi[k] + std::asin(c[k] / a[k] * std::sin(phi[k]))) / 2.0;
  }
  sn = std::sin(phi[0]);
  cn = std::cos(phi[0]);
  dn = n > 0 ? cn / std::cos(phi[1] - phi[0]) : 1.0;
}

double ExactE(double m) {
  return std::comp_ellint_2(std::sqrt(m)) / std::comp_ellint_1(std::sqrt(m));
}

// A wave with d = g so that the dimensionless period equals the period in seconds.
constexpr double G = 9.81;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Elliptic functions and integrals of a solved wave against exact values.

TEST(CnoidalClass, EllipticFunctionsMatchExactValues) {
  for (double tau : {20.0, 25.0, 30.0}) {
    CnoidalClass wave(G, 0.2 * G, tau, G, 6, 1, 0.0);
    ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
    const double m = wave.m;
    ASSERT_GT(m, 0.6);
    EXPECT_NEAR(wave.K, std::comp_ellint_1(std::sqrt(m)), 1e-5 * wave.K);
    EXPECT_NEAR(wave.Kd, std::comp_ellint_1(std::sqrt(1.0 - m)), 1e-5);
    EXPECT_NEAR(wave.e, ExactE(m), 1e-5);
    for (double u : {0.0, 0.3, 1.1, 2.5, -1.7, 3.9}) {
      double sn, cn, dn;
      ExactJacobi(u, m, sn, cn, dn);
      EXPECT_NEAR(wave.JacobiSN(u), sn, 1e-5) << u;
      EXPECT_NEAR(wave.JacobiCN(u), cn, 1e-5) << u;
      EXPECT_NEAR(wave.JacobiDN(u), dn, 1e-5) << u;
    }
    // The argument is reduced into (-2K, 2K] by whole periods 4K.
    EXPECT_NEAR(wave.ReduceArgument(4.0 * wave.K + 0.5), 0.5, 1e-12);
    EXPECT_NEAR(wave.ReduceArgument(-8.0 * wave.K - 0.5), -0.5, 1e-12);
    const double r = wave.ReduceArgument(2.0 * wave.K + 0.1);
    EXPECT_GT(r, -2.0 * wave.K);
    EXPECT_LE(r, 2.0 * wave.K);
  }
}

// ---------------------------------------------------------------------------------------------
// Acceptance limits and their messages.

TEST(CnoidalClass, DimensionlessPeriodLimit) {
  CnoidalClass rejected(G, 0.2 * G, 9.99, G, 6, 1, 0.0);
  EXPECT_EQ(rejected.ErrorStr,
            "Cnoidal theory inaccurate as the dimensionless period (9.99) is less than 10.");
  EXPECT_FALSE(rejected.Solved());
  EXPECT_EQ(rejected.Get_L(), 0.0);

  CnoidalClass accepted(G, 0.2 * G, 10.0, G, 6, 1, 0.0);
  EXPECT_TRUE(accepted.Solved()) << accepted.ErrorStr;
  EXPECT_GT(accepted.Get_L(), 0.0);
  EXPECT_EQ(accepted.ErrorStr.find("dimensionless period"), std::string::npos);
}

TEST(CnoidalClass, StokesUrsellLimit) {
  // Find the height whose Stokes-Ursell number is 0.49 (it grows with the height).
  const double d = 2.0, T = 20.0 * std::sqrt(d / G);
  double lo = 0.01 * d, hi = 0.3 * d;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2.0;
    (CnoidalClass(d, mid, T, G, 6, 1, 0.0).Get_SU() < 0.49 ? lo : hi) = mid;
  }
  CnoidalClass low(d, (lo + hi) / 2.0, T, G, 6, 1, 0.0);
  EXPECT_EQ(low.ErrorStr,
            "Select stream function theory as the Stokes-Ursell number (0.49) is less than 1/2 "
            "(Cnoidal theory inaccurate).");
  EXPECT_TRUE(low.Solved());
  EXPECT_GT(low.Get_L(), 0.0);
  EXPECT_NEAR(low.Get_SU(), low.WaveH * low.L * low.L / (8 * Pi * Pi), 1e-12);

  CnoidalClass high(d, 1.2 * (lo + hi) / 2.0, T, G, 6, 1, 0.0);
  EXPECT_GT(high.Get_SU(), 0.5);
  EXPECT_EQ(high.ErrorStr, "");
}

TEST(CnoidalClass, OrderAboveSixActsAsShanksValue) {
  CnoidalClass six(10.0, 2.0, 15.0, G, 6, 1, 0.0);
  CnoidalClass nine(10.0, 2.0, 15.0, G, 9, 1, 0.0);
  EXPECT_EQ(nine.Get_n(), 6);
  EXPECT_EQ(nine.Get_L(), six.Get_L());
  EXPECT_EQ(nine.Eta(3.0, 0.5), six.Eta(3.0, 0.5));
  // Lower orders give nearby but different answers.
  CnoidalClass three(10.0, 2.0, 15.0, G, 3, 1, 0.0);
  EXPECT_NE(three.Get_L(), six.Get_L());
  EXPECT_NEAR(three.Get_L(), six.Get_L(), 0.02 * six.Get_L());
}

TEST(CnoidalClass, VeryLongWaveKeepsParameterAtOne) {
  CnoidalClass wave(1.0, 0.1, 200.0 / std::sqrt(G), G, 6, 1, 0.0);
  ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
  EXPECT_EQ(wave.m, 1.0);
  EXPECT_NEAR(wave.Get_L(), wave.Get_c() * 200.0 / std::sqrt(G), 1e-9 * wave.Get_L());
}

TEST(CnoidalClass, BadInputGivesMessageNotSolution) {
  for (double d : {0.0, -1.0, std::nan("")}) {
    CnoidalClass wave(d, 1.0, 20.0, G, 6, 1, 0.0);
    EXPECT_FALSE(wave.Solved());
    EXPECT_FALSE(wave.ErrorStr.empty());
    EXPECT_EQ(wave.Eta(0.0, 0.0), 0.0);
  }
  // A height so small that the elliptic parameter has no meaning fails cleanly.
  CnoidalClass tiny(10.0, 1e-6, 12.0, G, 6, 1, 0.0);
  EXPECT_FALSE(tiny.Solved());
  EXPECT_EQ(tiny.ErrorStr, "Error in convergence of elliptic parameter m");
  EXPECT_EQ(tiny.Get_L(), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Physics of a solved wave.

TEST(CnoidalClass, TendsToSolitaryWaveCelerity) {
  // As the waves grow longer (m -> 1) the celerity approaches that of a solitary wave,
  // sqrt(g (d + H)), which second-order solitary theory lowers by only about 3e-4 here.
  const double d = 1.0, H = 0.1;
  double previousError = 1.0;
  for (double tau : {30.0, 60.0, 120.0, 480.0, 1000.0}) {
    CnoidalClass wave(d, H, tau * std::sqrt(d / G), G, 6, 1, 0.0);
    ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
    const double error = std::fabs(wave.Get_c() / std::sqrt(G * (d + H)) - 1.0);
    EXPECT_LT(error, 0.6 * previousError) << tau;
    previousError = error;
  }
  EXPECT_LT(previousError, 1.5e-3);
}

TEST(CnoidalClass, SurfaceProfileHasGivenHeightAndZeroMean) {
  CnoidalClass wave(10.0, 3.0, 20.0 * std::sqrt(10.0 / G), G, 6, 1, 0.0);
  ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
  const double L = wave.Get_L();
  EXPECT_NEAR(wave.Eta(0.0, 0.0) - wave.Eta(L / 2.0, 0.0), 3.0, 1e-3);
  double mean = 0.0;
  const int n = 2000;
  for (int i = 0; i < n; ++i) mean += wave.Eta(i * L / n, 0.0) / n;
  EXPECT_NEAR(mean, 0.0, 2e-3);
  // The profile travels with the celerity.
  EXPECT_NEAR(wave.Eta(7.0 + wave.Get_c() * 2.0, 2.0), wave.Eta(7.0, 0.0), 1e-9);
}

TEST(CnoidalClass, SurfaceConditionsHold) {
  const double d = 10.0, H = 3.0, rho = 1025.0;
  CnoidalClass wave(d, H, 20.0 * std::sqrt(d / G), G, 6, 1, 0.0);
  ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
  const double L = wave.Get_L(), c = wave.Get_c();
  for (double x : {0.0, 0.03 * L, 0.1 * L, 0.25 * L, 0.5 * L}) {
    const double eta = wave.Eta(x, 0.0);
    // Dynamic condition: no pressure at the free surface.
    EXPECT_NEAR(wave.pressure(x, eta, 0.0, rho) / (rho * G * H), 0.0, 0.01) << x;
    // Kinematic condition in the frame of the wave: v = (u - c) d(eta)/dx.
    const double dx = 1e-3;
    const double slope = (wave.Eta(x + dx, 0.0) - wave.Eta(x - dx, 0.0)) / (2 * dx);
    EXPECT_NEAR(wave.v_vel(x, eta, 0.0), (wave.u_vel(x, eta, 0.0) - c) * slope,
                0.02 * std::sqrt(G * d) * H / d)
        << x;
  }
  // At the bed there is no vertical velocity.
  EXPECT_NEAR(wave.v_vel(0.1 * L, -d, 0.0), 0.0, 1e-12);
  // With no mean current, the horizontal velocity averages to zero at a fixed level.
  double mean = 0.0;
  const int n = 1000;
  for (int i = 0; i < n; ++i) mean += wave.u_vel(i * L / n, -0.5 * d, 0.0) / n;
  EXPECT_NEAR(mean, 0.0, 0.01 * std::sqrt(G * d) * H / d);
}

TEST(CnoidalClass, EnergyFluxIsAcceptedForOrdinaryWave) {
  CnoidalClass wave(10.0, 3.0, 20.0 * std::sqrt(10.0 / G), G, 6, 1, 0.0);
  ASSERT_EQ(wave.ErrorStr, "");
  const double flux = wave.Eflux(1000.0);
  EXPECT_EQ(wave.ErrorStr, "");
  // Of the order of the linear shallow-water flux rho g H^2/8 sqrt(g d), and smaller: the
  // cnoidal profile carries less energy than a sine of the same height.
  const double linear = 1000.0 * G * 9.0 / 8.0 * std::sqrt(G * 10.0);
  EXPECT_GT(flux, 0.3 * linear);
  EXPECT_LT(flux, 1.0 * linear);
}

TEST(CnoidalClass, FourierAmplitudesRebuildTheCrest) {
  CnoidalClass wave(10.0, 2.0, 15.0 * std::sqrt(10.0 / G), G, 6, 1, 0.0);
  ASSERT_TRUE(wave.Solved());
  double sum = 0.0;
  for (int i = 1; i <= 30; ++i) sum += wave.CalcEtaFourierCoef(i);
  EXPECT_NEAR(sum, wave.Eta(0.0, 0.0), 0.01 * 2.0);
  EXPECT_GT(wave.CalcEtaFourierCoef(1), wave.CalcEtaFourierCoef(2));
  EXPECT_EQ(wave.CalcEtaFourierCoef(0), 0.0);
}

TEST(CnoidalClass, DischargeCriterionReproducesCurrentSolution) {
  CnoidalClass byCurrent(5.0, 1.0, 12.0, G, 6, 1, 0.3);
  ASSERT_TRUE(byCurrent.Solved()) << byCurrent.ErrorStr;
  CnoidalClass byDischarge(5.0, 1.0, 12.0, G, 6, 2, byCurrent.Get_Qmean());
  ASSERT_TRUE(byDischarge.Solved()) << byDischarge.ErrorStr;
  EXPECT_NEAR(byDischarge.Get_L(), byCurrent.Get_L(), 1e-5 * byCurrent.Get_L());
  EXPECT_NEAR(byDischarge.Get_Umean(), 0.3, 1e-5);
}

// With an Eulerian current the energy flux still agrees with the stream function theory, which
// includes the current exactly: both give the same wave (L, c) and the same flux, and the
// flux check does not reject the current.
TEST(CnoidalClass, EnergyFluxWithCurrentAgreesWithStreamFunction) {
  const double previousG = GravityAcc.load();
  SetGravityAcc(G);
  const double d = 1.0, H = 0.3, T = 20.0 / std::sqrt(G);
  for (const double current : {0.0, 0.1, -0.1}) {
    SCOPED_TRACE(current);
    const double U = current * std::sqrt(G * d);
    TStreamFunctionSolution sf;
    StreamFunctionSolve({20, 0, H, T, d, U, 0.0}, sf);
    ASSERT_FALSE(sf.Failed);
    const double L = sf.L, c = sf.c;
    const double flux = StreamFunctionIntegrals(sf, 20, d, 1000.0).EnergyFlux;

    CnoidalClass wave(d, H, T, G, 6, 1, U);
    ASSERT_TRUE(wave.Solved()) << wave.ErrorStr;
    EXPECT_NEAR(wave.Get_L(), L, 1e-4 * L);
    EXPECT_NEAR(wave.Get_c(), c, 1e-4 * c);
    EXPECT_NEAR(wave.Eflux(1000.0), flux, 0.005 * flux);
    EXPECT_EQ(wave.ErrorStr, "");
  }
  SetGravityAcc(previousG);
}
