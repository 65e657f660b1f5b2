/*
 * Checks the solver against independent wave theories in the ranges where they hold, and against
 * the equations it has to satisfy. Solve runs one case and returns a TSolution, which keeps the
 * input beside the result so that surface, kinematics and printout can be queried without passing
 * the parameters again. The remaining tests cover the prescribed discharge, very deep water,
 * inputs that must fail and the layout of the printout.
 */
#include "numeric/stream_function.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "numeric/cnoidal.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stokes5.h"
#include "numeric/wave_kinematics_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Derives from the solver's output so that it can be passed directly as Out or S. In, N, H, T and
// h are extra members which the solver does not write.
struct TSolution : TStreamFunctionSolution {
  TStreamFunctionInput In;
  int N = 0;
  double H = 0, T = 0, h = 0;

  double k() const { return 2 * Pi / L; }
  double SurfaceAt(double x, double t = 0.0) const {
    return StreamFunctionEta(EtaFourier, N, 0.0, k(), c, x, 0.0, t);
  }
  void At(double x, double z, double t, double& u, double& w, double& p, double& ax,
          double& az) const {
    // The wave travels along x (direction 0) in water of 1000 kg/m^3, so v and ay are zero and are
    // not handed back.
    const TWaveKinematics at =
        StreamFunctionKinematics({0.0, k(), h, c, U, 1000.0, R, N}, B, {x, 0.0, z, t});
    u = at.u;
    w = at.w;
    p = at.p;
    ax = at.ax;
    az = at.az;
  }
};

TSolution Solve(int N, double H, double T, double h, double U = 0.0, int criterion = 0,
                double Q = 0.0) {
  TSolution s;
  s.N = N;
  s.H = H;
  s.T = T;
  s.h = h;
  // Aggregate order follows TStreamFunctionInput: N, criterion, H, T, h, U, Q.
  s.In = {N, criterion, H, T, h, U, Q};
  StreamFunctionSolve(s.In, s);
  return s;
}

}  // namespace

TEST(StreamFunction, SmallAmplitudeEqualsLinearTheory) {
  // 13 H / h is about 0.008 and rounds to 0, so this case also runs the lower limit of one height
  // step.
  const double T = 6.0, h = 8.0, H = 0.005;
  const TSolution s = Solve(12, H, T, h);
  ASSERT_FALSE(s.Failed);
  EXPECT_NEAR(s.L, LinearWaveLength(T, h), 1e-3 * s.L);
  // Scale of the orbital velocity. Tolerances use it rather than the local value, which can pass
  // through zero.
  const double velocity = Pi * H / T;
  for (double t : {0.0, 1.1, 2.9}) {
    const double x = 3.0, z = -2.5;
    double u, w, p, ax, az;
    s.At(x, z, t, u, w, p, ax, az);
    double eta, lu, lv, lw, lax, lay, laz, lp, lpd;
    kinematics_test::Linear(H, T, 0.0, h, 0.0, 1000.0, x, 0.0, z, t, 0, eta, lu, lv, lw, lax, lay,
                            laz, lp, lpd);
    EXPECT_NEAR(s.SurfaceAt(x, t), eta, 0.01 * H);
    EXPECT_NEAR(u, lu, 0.01 * velocity);
    EXPECT_NEAR(w, lw, 0.01 * velocity);
    EXPECT_NEAR(ax, lax, 0.01 * velocity * 2 * Pi / T);
    EXPECT_NEAR(az, laz, 0.01 * velocity * 2 * Pi / T);
    EXPECT_NEAR(p, lp, 0.01 * 1000.0 * GravityAcc * H);
  }
  // Linear energies: kinetic = potential = rho g H^2/16; flux = rho g H^2/8 times group velocity.
  const auto [kinetic, potential, flux] = StreamFunctionIntegrals(s, s.N, h, 1000.0);
  const double energy = 1000.0 * GravityAcc * H * H / 8.0;
  const double kh = s.k() * h;
  // Linear group velocity; the bracket tends to 1 in deep water and to 2 in shallow water.
  const double cg = s.c / 2.0 * (1.0 + 2.0 * kh / std::sinh(2.0 * kh));
  EXPECT_NEAR(kinetic, energy / 2.0, 0.01 * energy);
  EXPECT_NEAR(potential, energy / 2.0, 0.01 * energy);
  EXPECT_NEAR(flux, energy * cg, 0.01 * energy * cg);
}

TEST(StreamFunction, AgreesWithStokesInDeepWater) {
  const double T = 6.0, h = 100.0;
  // 5 % of the linear deep-water length g T^2 / (2 pi), about 2.8 m on a length of 56 m. The depth
  // of 100 m exceeds half that length, so the bed hardly matters.
  const double H = 0.05 * GravityAcc * T * T / (2 * Pi);
  const TSolution s = Solve(16, H, T, h);
  ASSERT_FALSE(s.Failed);
  double L5 = 0.0, lambda = 0.0;
  bool failed = true;
  Stoke5Solve(H, T, h, 0.0, L5, lambda, failed);
  ASSERT_FALSE(failed);
  EXPECT_NEAR(s.L, L5, 1e-3 * L5);
  double eta, u, v, w, ax, ay, az, p, pd;
  kinematics_test::Stoke5(T, 0.0, L5, lambda, h, 0.0, 0.0, -1.0, 0.0, 0.0, 1000.0, eta, u, v, w, ax,
                          ay, az, p, pd);
  EXPECT_NEAR(s.SurfaceAt(0.0), eta, 0.01 * H);
  double su, sw, sp, sax, saz;
  s.At(0.0, -1.0, 0.0, su, sw, sp, sax, saz);
  EXPECT_NEAR(su, u, 0.02 * std::fabs(u));
  EXPECT_NEAR(sp, p, 0.01 * 1000.0 * GravityAcc * H);
  // A tenth of a length off the crest, because w and ax vanish at the crest by symmetry and would
  // test nothing there.
  s.At(0.1 * s.L, -2.0, 0.0, su, sw, sp, sax, saz);
  kinematics_test::Stoke5(T, 0.0, L5, lambda, h, 0.1 * s.L, 0.0, -2.0, 0.0, 0.0, 1000.0, eta, u, v,
                          w, ax, ay, az, p, pd);
  EXPECT_NEAR(sw, w, 0.02 * Pi * H / T);
  EXPECT_NEAR(sax, ax, 0.02 * (2 * Pi / T) * Pi * H / T);
}

TEST(StreamFunction, AgreesWithCnoidalTheoryInShallowWater) {
  // A long wave, T sqrt(g / d) = 20, with H / d = 0.2. That gives 13 * 0.2 = 2.6, hence three
  // height steps, which exercises the proportional scaling but not the extrapolation.
  const double d = 5.0, H = 1.0, T = 20.0 * std::sqrt(d / GravityAcc);
  const TSolution s = Solve(24, H, T, d);
  ASSERT_FALSE(s.Failed);
  CnoidalClass cnoidal(d, H, T, GravityAcc, 6, 1, 0.0);
  ASSERT_EQ(cnoidal.ErrorStr, "");
  EXPECT_NEAR(cnoidal.Get_L(), s.L, 0.005 * s.L);
  EXPECT_NEAR(cnoidal.Eta(0.0, 0.0), s.SurfaceAt(0.0), 0.01 * H);
  EXPECT_NEAR(cnoidal.Eta(0.3 * s.L, 0.0), s.SurfaceAt(0.3 * s.L), 0.01 * H);
  double u, w, p, ax, az;
  s.At(0.0, -0.5 * d, 0.0, u, w, p, ax, az);
  EXPECT_NEAR(cnoidal.u_vel(0.0, -0.5 * d, 0.0), u, 0.02 * std::fabs(u));
  const double flux = StreamFunctionIntegrals(s, s.N, d, 1000.0).EnergyFlux;
  const double cnoidalFlux = cnoidal.Eflux(1000.0);
  EXPECT_EQ(cnoidal.ErrorStr, "");
  EXPECT_NEAR(cnoidalFlux, flux, 0.03 * flux);
}

TEST(StreamFunction, SteepWaveSatisfiesSurfaceConditionsBetweenCollocationPoints) {
  // 13 * 2.5 / 6 = 5.42 gives five height steps, so steps 4 and 5 start from the extrapolation.
  const double T = 7.0, h = 6.0, H = 2.5;
  const TSolution s = Solve(20, H, T, h, 0.2);
  ASSERT_FALSE(s.Failed);
  EXPECT_NEAR(s.SurfaceAt(0.0) - s.SurfaceAt(s.L / 2.0), H, 1e-3 * H);
  // The solved surface passes through its collocation elevations; E0 vanishes with the mean.
  EXPECT_NEAR(s.SurfaceAt(0.0), s.Eta[1], 1e-3 * H);
  EXPECT_NEAR(s.SurfaceAt(s.L / 2), s.Eta[s.N + 1], 1e-3 * H);
  EXPECT_NEAR(s.EtaFourier[0], 0.0, 1e-6);
  // The nodes are L / 40 = 0.025 L apart for N = 20. These fractions lie at 0.5, 1.5, 10.5 and
  // 19.5 spacings, midway between nodes, where the solver imposed nothing.
  for (double fraction : {0.0125, 0.0375, 0.2625, 0.4875}) {
    const double x = fraction * s.L;
    const double eta = s.SurfaceAt(x);
    double u, w, p, ax, az;
    s.At(x, eta, 0.0, u, w, p, ax, az);
    // Dynamic condition: the pressure vanishes on the surface.
    EXPECT_NEAR(p / (1000.0 * GravityAcc * H), 0.0, 2e-3) << fraction;
    const double dx = 1e-3;
    const double slope = (s.SurfaceAt(x + dx) - s.SurfaceAt(x - dx)) / (2 * dx);
    // Kinematic condition: in the frame of the wave the velocity is tangent to the surface.
    EXPECT_NEAR(w, (u - s.c) * slope, 2e-3 * std::sqrt(GravityAcc * h)) << fraction;
  }
  // Accelerations are the time derivatives of the velocities following the particle.
  {
    const double x = 0.1 * s.L, z = -1.0, dt = 1e-4;
    double u, w, p, ax, az, u1, w1, u2, w2;
    s.At(x, z, 0.0, u, w, p, ax, az);
    s.At(x + u * dt, z + w * dt, dt, u1, w1, p, u2, w2);
    // Saved because the next call reuses u1 and w1 for the earlier position.
    const double laterU = u1, laterW = w1;
    s.At(x - u * dt, z - w * dt, -dt, u1, w1, p, u2, w2);
    EXPECT_NEAR(ax, (laterU - u1) / (2 * dt), 1e-4);
    EXPECT_NEAR(az, (laterW - w1) / (2 * dt), 1e-4);
  }
  // The mean velocity at a level below the trough is the prescribed current.
  double mean = 0.0;
  // 400 equal samples over one length cancel the harmonics up to N = 20, leaving the mean. The
  // level of -3 m stays below the trough, since H is 2.5 m.
  for (int i = 0; i < 400; ++i) {
    double u, w, p, ax, az;
    s.At(i * s.L / 400, -h / 2, 0.0, u, w, p, ax, az);
    mean += u / 400;
  }
  EXPECT_NEAR(mean, 0.2, 1e-6);
  EXPECT_NEAR(s.Q, s.c * h + s.Q0, 1e-12);
}

TEST(StreamFunction, DischargePrescribedReproducesCurrent) {
  const TSolution byCurrent = Solve(14, 1.5, 6.0, 5.0, 0.4);
  ASSERT_FALSE(byCurrent.Failed);
  // Starts from U = 0 and only the discharge of the first solve, so the current of 0.4 has to come
  // out of the iteration.
  const TSolution byDischarge = Solve(14, 1.5, 6.0, 5.0, 0.0, 1, byCurrent.Q);
  ASSERT_FALSE(byDischarge.Failed);
  EXPECT_NEAR(byDischarge.U, 0.4, 1e-6);
  EXPECT_NEAR(byDischarge.L, byCurrent.L, 1e-6 * byCurrent.L);
  EXPECT_NEAR(byDischarge.Q, byCurrent.Q, 1e-9);
}

TEST(StreamFunction, KinematicsStayFiniteInVeryDeepWater) {
  const TSolution s = Solve(30, 0.5, 3.0, 2000.0);
  ASSERT_FALSE(s.Failed);
  // Confirms that the highest harmonic takes the exponential branch of the kinematics; cosh of
  // such an argument would overflow.
  ASSERT_GE(30 * s.k() * s.h, 500.0);
  double u, w, p, ax, az;
  s.At(0.7, -0.3, 0.4, u, w, p, ax, az);
  for (double value : {u, w, p, ax, az}) EXPECT_TRUE(std::isfinite(value));
  // In deep water the linear orbits are circles, so the speed does not depend on phase and no
  // phase is needed for the comparison.
  EXPECT_NEAR(std::hypot(u, w), Pi * 0.5 / 3.0 * std::exp(-0.3 * s.k()), 0.05);
}

TEST(StreamFunction, UnsolvableWavesFailPromptly) {
  const auto start = std::chrono::steady_clock::now();
  // Far beyond breaking in deep and in shallow water.
  EXPECT_TRUE(Solve(16, 0.25 * GravityAcc * 36 / (2 * Pi), 6.0, 100.0).Failed);
  // Here H equals h: 13 height steps are asked for and limited to 8.
  EXPECT_TRUE(Solve(16, 4.0, 8.0, 4.0).Failed);
  // Invalid order and inputs.
  EXPECT_TRUE(Solve(0, 1.0, 6.0, 10.0).Failed);
  EXPECT_TRUE(Solve(StreamFunctionMaxOrder + 1, 1.0, 6.0, 10.0).Failed);
  EXPECT_TRUE(Solve(10, 1.0, 6.0, 0.0).Failed);
  EXPECT_TRUE(Solve(10, std::nan(""), 6.0, 10.0).Failed);
  // Q is checked only when the discharge is prescribed, hence criterion 1.
  EXPECT_TRUE(Solve(10, 1.0, 6.0, 10.0, 0.0, 1, std::nan("")).Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(StreamFunction, PrintoutListsEveryCoefficient) {
  const TSolution s = Solve(8, 1.0, 6.0, 10.0);
  ASSERT_FALSE(s.Failed);
  marelog::testing::TempDir dir;
  const std::string file = (dir / "solution.txt").string();
  WriteStreamFunctionSolution(file, s.In, s);
  const std::string text = marelog::testing::ReadFileBytes(file);
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    // getline removes the line feed only, so the carriage return of the CRLF ending must still be
    // there.
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Name of file : " + file);
  EXPECT_EQ(lines[2], " Twave    Hwave   depth     N    kwave");
  EXPECT_EQ(lines[3].substr(0, 15), "  6.000  1.0000");
  // Fields start at the sums of the widths before them: T takes 7 and H 8, so h begins at 15, and
  // its width of 9 puts N at 24.
  EXPECT_EQ(lines[3].substr(15, 9), "  10.0000");
  EXPECT_EQ(lines[3].substr(24, 5), "    8");
  EXPECT_EQ(lines[5], " Lwave         R        Q     c_rel   c_abs    U");
  EXPECT_EQ(lines[8], " Q_mean     b_U    b_Q");
  EXPECT_EQ(lines[9].substr(10), "   1       0");
  // Counts the rows between a heading and the next blank line and checks the 12-character width of
  // each.
  auto count = [&](const std::string& heading) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != heading) ++i;
    std::size_t n = 0;
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      EXPECT_EQ(lines[i].size(), 12u) << lines[i];
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count(" B-coefficients:"), 8u);
  // One more than N, because the nodes include both crest and trough.
  EXPECT_EQ(count(" eta-values:"), 9u);
  EXPECT_EQ(count(" eta-fourier-coefficients:"), 8u);
  EXPECT_EQ(lines.back(), "");
  // The parent directories do not exist, so the write has to raise.
  EXPECT_THROW(WriteStreamFunctionSolution((dir / "no" / "such" / "dir.txt").string(), s.In, s),
               EMarelogError);
}
