/*
 * Exercises the wave kinematics calculation from the solver run through the plot frame, the
 * read-out and the animation clock to the stored options, the project payloads and the export
 * file. Solved runs one common wave through RunWaveKinematics, and the frame, read-out and
 * round-trip tests work on the solution it returns. Expected numbers come from the theory routines
 * called directly or from linear theory worked out inside the test. GravityAcc is a setting shared
 * by the whole program, so tests that compare wave lengths set it to 9.816 before they solve.
 * Table cells are compared as text, so two numbers agree when they print alike.
 */
#include "tools/wave_kinematics_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "numeric/linear_wave_theory.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace {

constexpr double kPi = std::numbers::pi;
using marelog::testing::TempDir;

// Options store held in a map, so a test can seed Values before a load and look at what the load
// wrote back. Read returns nullopt for an absent name, which keeps a missing option apart from one
// stored as empty text.
struct TMemoryStore : TOptionsStore {
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& n) override {
    const auto it = Values.find(n);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& n, const std::string& t) override { Values[n] = t; }
};

// The wave of most tests: 5 m deep, T = 12 s, H = 1 m, no current (long enough for the cnoidal
// theory).
constexpr double kh = 5, kT = 12, kH = 1;
// Solves the common wave without a current and returns the solution; a caller that also wants the
// table and messages passes run. The check inside is an EXPECT because the ASSERT macros return
// without a value and so cannot stand in a function that returns one.
TWaveKinematicsSolution Solved(const TTheoryChecks& checks = {true, true, true, true},
                               TKinematicsRunResult* run = nullptr) {
  GravityAcc = 9.816;
  TWaveKinematicsSolution s;
  const TKinematicsRunResult r = RunWaveKinematics(s, checks, kh, kT, kH, 0);
  EXPECT_TRUE(r.Error.empty()) << r.Error;
  if (run) *run = r;
  return s;
}

// Linear dispersion solved to machine precision: omega^2 = g k tanh(k h).
double ExactLinearWaveLength(double T, double h) {
  const double w = 2 * kPi / T, g = 9.816;
  // The deep water wave number is the start. As tanh is below 1, it lies below the root: here k
  // starts at 0.0279 and ends near 0.0765, a wave length of about 82.1 m.
  double k = w * w / g;
  for (int i = 0; i < 100; ++i) {
    const double f = g * k * std::tanh(k * h) - w * w;
    // Derivative of g k tanh(k h) by the product rule; the second term comes from d tanh(k h)/dk =
    // h / cosh^2(k h).
    const double df = g * std::tanh(k * h) + g * k * h / std::pow(std::cosh(k * h), 2);
    // A Newton step. The loop runs a fixed 100 steps with no test for convergence, which costs
    // nothing noticeable here and leaves no tolerance to tune.
    k -= f / df;
  }
  return 2 * kPi / k;
}

TEST(WaveKinematicsCalculation, TableHoldsTheLandedTheoriesValues) {
  TKinematicsRunResult r;
  const TWaveKinematicsSolution s = Solved({true, true, true, true}, &r);
  // The size is asserted first because the rows are indexed right after; a shorter table would be
  // read past its end. Column 0 holds the captions, columns 1 to 4 the theories in the order of
  // the check flags.
  ASSERT_EQ(r.Table.size(), 13u);
  EXPECT_EQ(r.Table[0][0], "Wavelength (L) [m]");
  EXPECT_EQ(r.Table[2][0], "Current Discharge Q [m\u00b3/s]");
  // Rows 3 to 12 have no caption yet, but they hold a single space and not an empty string.
  for (std::size_t row = 3; row < 13; ++row) EXPECT_EQ(r.Table[row][0], " ");
  EXPECT_EQ(r.Counted, 4);
  // The wave is long for its depth (Ursell number 56): the only note is the Stokes theories'.
  for (const auto& [text, kind] : r.Messages)
    EXPECT_NE(text.find("The Ursell number"), std::string::npos) << text;
  // First order against the landed routine and against the exact dispersion relation.
  double U1 = 0, Q1 = 0, L1 = 0;
  LinearWaveLengthAndCurrent(kT, kh, kH, 3, 0, U1, Q1, L1);
  // Both sides go through KinematicsNumberText, so the test fixes what the user reads, and
  // differences below the printed digits do not count.
  EXPECT_EQ(r.Table[0][1], KinematicsNumberText(L1));
  EXPECT_EQ(r.Table[2][1], KinematicsNumberText(Q1));
  // The tolerance is relative, 0.2 % of the length or about 0.16 m here, so the routine may differ
  // slightly from the fully converged root.
  EXPECT_NEAR(s.L1OrderStoke, ExactLinearWaveLength(kT, kh), 2e-3 * s.L1OrderStoke);
  // The second row is the wave number 2 pi / L, derived from the length of the same column.
  EXPECT_EQ(r.Table[1][1], KinematicsNumberText(2 * kPi / s.L1OrderStoke));
  double U5 = 0, Q5 = 0, L5 = 0, eps = 0;
  Stoke5WaveLengthAndCurrent(kT, kh, kH, 0, U5, Q5, L5, eps, true);
  // Asserted, since a length of zero or less would make the text comparison below meaningless.
  ASSERT_GT(L5, 0);
  EXPECT_EQ(r.Table[0][2], KinematicsNumberText(L5));
  TStreamFunctionSolution sf;
  // Solved with order 10, the order StreamOrder reports below. A different order would give
  // slightly different coefficients and could change the printed length.
  StreamFunctionSolve({10, 0, kH, kT, kh, 0.0, 0.0}, sf);
  ASSERT_FALSE(sf.Failed);
  const double L = sf.L, Q = sf.Q;
  EXPECT_EQ(r.Table[0][3], KinematicsNumberText(L));
  EXPECT_EQ(s.StreamOrder(), 10);
  EXPECT_EQ(r.Table[2][3], KinematicsNumberText(Q));
  // The arguments start with depth, height and period, another order than in the calls above.
  // Gravity is handed over explicitly and has to equal the GravityAcc that Solved set, or the
  // lengths would differ.
  CnoidalClass cn(kh, kH, kT, 9.816, 6, 1, 0);
  ASSERT_EQ(cn.ErrorStr, "");
  EXPECT_EQ(r.Table[0][4], KinematicsNumberText(cn.Get_L()));
  // The nonlinear wave lengths exceed the linear one for this wave.
  EXPECT_GT(s.L5OrderStoke, s.L1OrderStoke);
  EXPECT_GT(s.LStreamFunctionTheory, s.L1OrderStoke);
}

// The third row shows the quantity that was not given: with CurrentOrDischargeGiven = 1 it is
// captioned as the velocity, with 0 as the discharge. No length is compared, so GravityAcc is left
// as it is.
TEST(WaveKinematicsCalculation, DischargeGivenCaptionsTheCurrentRowAndNoTheoryIsRefused) {
  TWaveKinematicsSolution s;
  s.CurrentOrDischargeGiven = 1;
  TKinematicsRunResult r = RunWaveKinematics(s, {true, false, false, false}, 10, 8, 1, 0);
  EXPECT_EQ(r.Table[2][0], "Current Velocity U [m/s]");
  EXPECT_FALSE(r.ParticleMovementsVisible);
  s.CurrentOrDischargeGiven = 0;
  r = RunWaveKinematics(s, {true, false, false, false}, 10, 8, 1, 0);
  EXPECT_TRUE(r.ParticleMovementsVisible);
  // With no theory checked the run sets NoTheories but still builds the 13 rows, unlike a refused
  // input, which leaves the table empty.
  r = RunWaveKinematics(s, {false, false, false, false}, 10, 8, 1, 0);
  EXPECT_TRUE(r.NoTheories);
  EXPECT_EQ(r.Table.size(), 13u);
}

TEST(WaveKinematicsCalculation, FirstOrderOnAStrongCurrent) {
  // A short wave on a strong following current has a wave length (the averaged fixed-point
  // iteration refused it as "Not converged"): the table shows the root of
  // (w - k U)^2 = g k tanh(k h), checked here by its residual. A current that blocks the wave
  // leaves the column without numbers and tells why; the stream function column still runs.
  GravityAcc = 9.816;
  TWaveKinematicsSolution s;
  // Depth 5 m, T = 0.5 s, H = 0.02 m, U = 2 m/s. In water this deep for the wave tanh is 1, so
  // (12.566 - 2k)^2 = 9.816 k gives k = 3.40 and L = 1.85 m.
  TKinematicsRunResult r = RunWaveKinematics(s, {true, false, false, false}, 5, 0.5, 0.02, 2);
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  ASSERT_FALSE(r.Refusal.Refused()) << r.Refusal.Text;
  // wr is the frequency seen by an observer moving with the current, w - k U; it belongs on the
  // left of the dispersion relation in place of w.
  const double k = 2 * kPi / s.L1OrderStoke, wr = 2 * kPi / 0.5 - k * 2;
  EXPECT_NEAR(wr * wr, 9.816 * k * std::tanh(k * 5), 1e-9 * wr * wr);
  EXPECT_EQ(r.Table[0][1], KinematicsNumberText(s.L1OrderStoke));
  // T = 2 s against 2 m/s: (3.142 + 2k)^2 = 9.816 k becomes 4k^2 + 2.75k + 9.87 = 0, which has no
  // real root. A finite depth only lowers the right-hand side, so no wave length exists.
  r = RunWaveKinematics(s, {true, false, true, false}, 5, 2, 0.02, -2);
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  EXPECT_EQ(r.Table[0][1], "No solution");
  EXPECT_NE(r.Table[0][3], "");
  // The text and the Warning kind have to occur in the same message; a plain note that mentions
  // blocking would not count.
  bool told = false;
  for (const auto& [text, kind] : r.Messages)
    told = told || (text.find("blocks waves") != std::string::npos && kind == TPromptKind::Warning);
  EXPECT_TRUE(told);
}

TEST(WaveKinematicsCalculation, NumberFormats) {
  const std::pair<double, const char*> cases[] = {
      {1234.5678, "1234.600"}, {0.123456, "0.123"}, {-2.5, "-2.500"}, {0, "0.000"}};
  // Digits are rounded away before the three decimals are written: 1234.5678 becomes 1234.600 and
  // not 1234.568. A zero still gets its decimals.
  for (const auto& [v, text] : cases) EXPECT_EQ(KinematicsNumberText(v), text);
  EXPECT_EQ(KinematicsPressureText(101325.4), "101325");  // plain digits, no exponent
  EXPECT_EQ(KinematicsPressureText(-2.5e6), "-2500000");
  // Below 10000 a decimal survives, 4321.26 giving 4321.3, while 101325.4 above loses it. No zeros
  // are padded on, unlike KinematicsNumberText.
  EXPECT_EQ(KinematicsPressureText(4321.26), "4321.3");
}

TEST(WaveKinematicsCalculation, StreamFunctionOrderWarningUsesTheSizeOfTheLastHarmonic) {
  // With a[1] = 0.5 and N = 3 a last harmonic of 0.01 in size warns and one of 0.0025 does not,
  // whatever the sign. Index 0 is a zero placeholder, so a[N] is the fourth entry.
  const std::pair<TDynamicVector, bool> cases[] = {
      {{0, 0.5, 0.1, -0.02 * 0.5}, true},
      {{0, 0.5, 0.1, 0.02 * 0.5}, true},
      {{0, 0.5, 0.1, 0.005 * 0.5}, false},
      {{0, 0.5, 0.1, -0.005 * 0.5}, false},
  };
  for (const auto& [coefficients, warns] : cases) {
    // The solver's vectors run on past a[N] with zeros.
    TDynamicVector padded = coefficients;
    // Thirteen entries for N = 3. The last element is then zero, so a check that took back()
    // instead of a[N] would miss the two warning cases.
    padded.resize(2 * 3 + 7, 0.0);
    EXPECT_EQ(StreamOrderTooLow(padded, 3), warns) << coefficients.back();
  }
}

TEST(WaveKinematicsFrame, ScaleStepsAndAxisStep) {
  const std::pair<double, double> scale[] = {{1, 1},    {2, 1},     {3, 0.5},  {5, 0.2},
                                             {12, 0.1}, {30, 0.04}, {0.5, 1},  {0.3, 2},
                                             {0.15, 5}, {0.06, 10}, {0.03, 25}};
  // Factor times scale value is the length of the scale bar in axis units, as the frame test below
  // shows. The pairs keep it between 0.5 and 2: 12 * 0.1 = 1.2, 0.06 * 10 = 0.6.
  for (const auto& [f, s] : scale) EXPECT_DOUBLE_EQ(KinematicsScaleValue(f), s) << f;
  // Not a number falls back to 1, so a scale can still be labelled.
  EXPECT_DOUBLE_EQ(KinematicsScaleValue(std::nan("")), 1);
  const std::pair<double, double> steps[] = {{11, 2}, {7, 1}, {120, 20}, {0.3, 0.05}, {40, 5}};
  for (const auto& [r, a] : steps) {
    const double step = KinematicsZAxisStep(r);
    // The step has to cut the range into 5 to 10 parts: 11 / 2 = 5.5, 120 / 20 = 6, 40 / 5 = 8.
    // The 1e-9 allows for rounding when the quotient falls on a limit.
    EXPECT_GE(r / step, 5 - 1e-9) << r;
    EXPECT_LE(r / step, 10 + 1e-9) << r;
    EXPECT_DOUBLE_EQ(step, a) << r;
  }
}

TEST(WaveKinematicsFrame, ProfilesArrowsAndOrbitsFollowLinearTheory) {
  const TWaveKinematicsSolution s = Solved({true, false, false, false});
  TPlotGeometry g;
  g.XMin = 0;
  // The horizontal axis is the phase kx in radians, not metres, so this is one wave length and a
  // quarter.
  g.XMax = 2 * kPi + kPi / 2;
  g.YMin = -kh;
  g.YMax = kH;
  g.WidthPx = 600;
  g.HeightPx = 300;
  TKinematicsFrame f;
  // A time other than zero makes the sign in wt - kx matter; at t = 0 a wave running the wrong way
  // would give the same profile.
  const double t = 1.7, w = 2 * kPi / kT, k = 2 * kPi / s.L1OrderStoke, h = kh;
  DrawKinematicsFrame(s, {true, false, false, false}, t, g, {true, true, true}, f);
  // Points 0 to 450 at a phase step of 2 pi / 100, that is 4.5 wave lengths, more than the visible
  // axis.
  ASSERT_EQ(f.Profiles[0].size(), 451u);
  EXPECT_TRUE(f.Profiles[1].empty());
  for (int i = 0; i <= 450; i += 45) {
    const double kx = i * 2 * kPi / 100;
    EXPECT_DOUBLE_EQ(f.Profiles[0][static_cast<std::size_t>(i)].first, kx);
    EXPECT_NEAR(f.Profiles[0][static_cast<std::size_t>(i)].second, 0.5 * std::cos(w * t - kx),
                1e-12);
  }
  // Arrows below the still water level: u = (H/2) w cosh(k(z+h))/sinh(kh) cos(wt - kx).
  ASSERT_EQ(f.Velocity[0].size(), 40u);
  // Largest horizontal velocity at the still water level, about 0.72 m/s for this wave; it sets
  // the arrow scale.
  const double uRef = 0.5 * w * std::cosh(k * h) / std::sinh(k * h);
  // An arrow of speed uRef is 20 pixels long. Times the axis range over the width in pixels this
  // gives axis units per m/s: 20 / 0.717 * 7.854 / 600 = 0.365.
  const double fx = 20 / uRef * (g.XMax - g.XMin) / g.WidthPx;
  for (const TArrow& a : f.Velocity[0]) {
    // The library gives no kinematics on the bed itself; above the still water level the
    // profile is extrapolated.
    if (a.Y0 > -0.01 || a.Y0 <= -h + 1e-9) continue;
    const double u =
        0.5 * w * std::cosh(k * (a.Y0 + h)) / std::sinh(k * h) * std::cos(w * t - a.X0);
    // Dividing the drawn length by fx turns the arrow back into a speed, which is then compared
    // with linear theory at the arrow's own foot.
    EXPECT_NEAR((a.X1 - a.X0) / fx, u, 1e-9);
  }
  EXPECT_TRUE(f.VelocityScale.Shown);
  EXPECT_EQ(f.VelocityScale.Text, FloatToStrGeneral(KinematicsScaleValue(fx)) + " m/s");
  // The bar has to use the same fx as the arrows, or its label would not measure them.
  EXPECT_NEAR(f.VelocityScale.Horizontal.X1 - f.VelocityScale.Horizontal.X0,
              fx * f.VelocityScale.Value, 1e-12);
  ASSERT_EQ(f.Acceleration[0].size(), 40u);
  // Eleven closed orbits, each broken from the next; the particle lies on its orbit's ellipse.
  ASSERT_EQ(f.Orbits.size(), 11u * 102u);
  ASSERT_EQ(f.Particles.size(), 11u);
  // Orbit i takes 102 entries from i * 102: points 0 to 100, where the last repeats the first to
  // close the curve, and at 101 a NaN that breaks the line before the next orbit.
  for (int i = 0; i <= 10; ++i) {
    const auto& first = f.Orbits[static_cast<std::size_t>(i) * 102];
    const auto& last = f.Orbits[static_cast<std::size_t>(i) * 102 + 100];
    EXPECT_NEAR(first.first, last.first, 1e-9);
    EXPECT_NEAR(first.second, last.second, 1e-9);
    EXPECT_TRUE(std::isnan(f.Orbits[static_cast<std::size_t>(i) * 102 + 101].first));
    // Depths of the orbit centres run from the surface to the bed in steps of 0.5 m.
    const double z0 = -(i / 10.0) * h;
    const double a = 0.5 * std::cosh(k * (z0 + h)) / std::sinh(k * h);
    const double b = 0.5 * std::sinh(k * (z0 + h)) / std::sinh(k * h);
    const auto& p = f.Particles[static_cast<std::size_t>(i)];
    // The particle's abscissa is a phase, so dividing by k gives metres; the orbits are centred at
    // the phase pi.
    const double dx = p.first / k - kPi / k, dz = p.second - z0;
    // At i = 10 the centre is on the bed, where sinh(0) = 0 makes b zero and the orbit a
    // horizontal line. The ellipse equation would divide by zero, so only the horizontal reach is
    // checked.
    if (b > 0) {
      EXPECT_NEAR(dx * dx / (a * a) + dz * dz / (b * b), 1.0, 1e-9) << i;
    } else
      EXPECT_LE(std::fabs(dx), a + 1e-12);
  }
}

TEST(WaveKinematicsFrame, AllTheoriesDrawTheirProfilesAndArrows) {
  const TWaveKinematicsSolution s = Solved();
  TPlotGeometry g;
  // Four wave lengths and a quarter, so that each of the four theories has a wave length of its
  // own for its arrows.
  g.XMax = 4 * 2 * kPi + kPi / 2;
  g.YMin = -kh;
  g.YMax = kH;
  TKinematicsFrame f;
  DrawKinematicsFrame(s, {true, true, true, true}, 0, g, {true, true, false}, f);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.Profiles[i].size(), 451u) << i;
    EXPECT_EQ(f.Velocity[i].size(), 40u) << i;
    // Every crest is at the start at t = 0, about H/2 up or more for the nonlinear theories.
    EXPECT_GT(f.Profiles[i][0].second, 0.45) << i;
  }
  // Stops before index 3, the cnoidal theory, for which the read-out below has no accelerations
  // either.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f.Acceleration[i].size(), 40u);
  // Theory m draws its arrows in its own wave length 2 pi (m - 1) ... 2 pi m.
  EXPECT_NEAR(f.Velocity[3].front().X0, 3 * 2 * kPi, 1e-12);
  // The third display flag is off, so no orbit may be drawn although the first-order theory is
  // checked.
  EXPECT_TRUE(f.Orbits.empty());
}

TEST(WaveKinematicsReadOut, AboveTheSurfaceIsOutOfRange) {
  const TWaveKinematicsSolution s = Solved();
  // Phase 0 at z = 5 m is far above the crest, which is only about half a metre up. The rows here
  // have no caption column: column 0 is already the first theory.
  const auto rows = KinematicsReadOut(s, {true, true, true, true}, 0.0, 5.0);
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(rows[0][c], "0.000");
    EXPECT_EQ(rows[1][c], "5.000");
    // Row 2 stays filled although the point is out of range; only the six rows after it give way
    // to the text.
    EXPECT_NE(rows[2][c], "Out of Range");
    for (std::size_t r = 3; r < 9; ++r) EXPECT_EQ(rows[r][c], "Out of Range") << c << r;
  }
  const auto below = KinematicsReadOut(s, {true, true, true, true}, kPi / 2, -2.0);
  const double w = 2 * kPi / kT, k = 2 * kPi / s.L1OrderStoke;
  // At kx = pi/2, t = 0: u = 0, w = (H/2) w sinh(k(z+h))/sinh(kh) sin(pi/2).
  EXPECT_EQ(below[3][0], KinematicsNumberText(0.0));
  // The 3 is z + h = -2 + 5, the height of the point above the bed.
  EXPECT_EQ(below[4][0], KinematicsNumberText(0.5 * w * std::sinh(k * 3) / std::sinh(k * kh)));
  EXPECT_EQ(below[5][3], " ");  // no cnoidal accelerations
  EXPECT_EQ(below[6][3], " ");
  EXPECT_NE(below[7][3], " ");
}

TEST(WaveKinematicsAnimation, TimeFollowsTheClockModuloThePeriod) {
  double now = 100.0;
  TAnimationClock clock;
  // The clock reads the time through this function, which captures now by reference, so the test
  // moves time on by adding to the variable and never waits.
  clock.Now = [&] { return now; };
  // Speed 100 is real time: 3 s later the clock shows 3, and after 9 s it shows 9 - 8 = 1.
  clock.Start(100);
  now += 3.0;
  EXPECT_NEAR(clock.Time(8), 3.0, 1e-12);
  now += 6.0;
  EXPECT_NEAR(clock.Time(8), 1.0, 1e-12);
  // A new speed counts from the moment of the change. From 1 the next 0.5 s at tenfold speed lead
  // to 6; scaling the whole 9.5 s instead would give 95 mod 8 = 7.
  clock.SetSpeed(1000);
  now += 0.5;
  EXPECT_NEAR(clock.Time(8), 6.0, 1e-12);
  now += 0.8;
  EXPECT_NEAR(clock.Time(8), std::fmod(6.0 + 8.0, 8.0), 1e-12);
  // Start begins again at zero: 1.23 s at tenfold speed are 12.3, less one period 4.3, with
  // nothing left of the earlier run.
  clock.Start(1000);
  now += 1.23;
  EXPECT_NEAR(clock.Time(8), std::fmod(12.3, 8.0), 1e-12);
}

TEST(WaveKinematicsOptions, DefaultsAreWrittenBackAndWrongValuesTakeThem) {
  TMemoryStore store;
  TWaveKinematicsOptions o;
  // A value other than the default shows that a load from an empty store sets the field and does
  // not just leave it alone.
  o.Density = 1;
  LoadWaveKinematicsOptions(store, o);
  EXPECT_EQ(o.Density, 1020);
  EXPECT_EQ(o.Stoke1OrderProfilesType, 3);
  EXPECT_EQ(o.StreamFunctionTheoryOrder, 10);
  EXPECT_EQ(store.Values.at("Density"), "1020");
  EXPECT_EQ(store.Values.at("1OrderProfiles"), "3");
  EXPECT_EQ(store.Values.at("StreamFunctionTheoryOrder"), "10");
  store.Values = {
      {"Density", "1025.5"}, {"1OrderProfiles", "1"}, {"StreamFunctionTheoryOrder", "12"}};
  LoadWaveKinematicsOptions(store, o);
  EXPECT_EQ(o.Density, 1025.5);
  EXPECT_EQ(o.Stoke1OrderProfilesType, 1);
  EXPECT_EQ(o.StreamFunctionTheoryOrder, 12);
  // One text that is no number, one profile type out of range and one negative order; each falls
  // back to its own default.
  store.Values = {{"Density", "abc"}, {"1OrderProfiles", "7"}, {"StreamFunctionTheoryOrder", "-3"}};
  LoadWaveKinematicsOptions(store, o);
  EXPECT_EQ(o.Density, 1020);
  EXPECT_EQ(o.Stoke1OrderProfilesType, 3);
  EXPECT_EQ(o.StreamFunctionTheoryOrder, 10);
}

// Fills a state for the round-trip test with a real solution and values that can be told apart
// after reading.
TWaveKinematicsState FullState() {
  TWaveKinematicsState st;
  st.Solution = Solved();
  // Density and profile type differ from the defaults 1020 and 3, so a field lost on the way shows
  // up. The order stays at 10, for which the solution was computed.
  st.Solution.Options = {1025, 2, 10};
  st.WaterDepth = "5";
  st.WavePeriod = "12";
  st.WaveHeight = "1";
  st.UQ = "0";
  st.OutputShown = true;
  st.TableRows = 13;
  st.TableColumns = 5;
  // TableRows does not count the caption row, hence 14 * 5 = 70 cells for 13 rows. Numbered texts
  // reveal a cell that has moved.
  for (int i = 0; i < 14 * 5; ++i) st.TableCells.push_back("cell " + std::to_string(i));
  st.AccelerationVectors = true;
  st.AnimationSpeed = 250;
  st.Animating = true;
  return st;
}

// The line form keeps 15 significant digits of every real.
void ExpectNear(double a, double b) { EXPECT_NEAR(a, b, 1e-13 * std::max(1.0, std::fabs(a))); }
// The size has to be asserted, or the loop would read past the end of b. A failed assertion leaves
// only this helper; the calling test goes on.
void ExpectNear(const TDynamicVector& a, const TDynamicVector& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ExpectNear(a[i], b[i]);
}
void ExpectNear(const TDynamicMatrix& a, const TDynamicMatrix& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ExpectNear(a[i], b[i]);
}

// Compares a chosen part of the state. Reals get a tolerance because the same check serves the
// line form, while texts and flags have to match exactly.
void ExpectSame(const TWaveKinematicsState& a, const TWaveKinematicsState& b) {
  EXPECT_EQ(a.Checked, b.Checked);
  EXPECT_EQ(a.WaterDepth, b.WaterDepth);
  EXPECT_EQ(a.UQ, b.UQ);
  ExpectNear(a.Solution.L1OrderStoke, b.Solution.L1OrderStoke);
  ExpectNear(a.Solution.L5OrderStoke, b.Solution.L5OrderStoke);
  ExpectNear(a.Solution.E5, b.Solution.E5);
  ExpectNear(a.Solution.F_coef, b.Solution.F_coef);
  ExpectNear(a.Solution.BStream, b.Solution.BStream);
  ExpectNear(a.Solution.LCnoidal, b.Solution.LCnoidal);
  EXPECT_EQ(a.Solution.Options.Density, b.Solution.Options.Density);
  EXPECT_EQ(a.Solution.Options.Stoke1OrderProfilesType, b.Solution.Options.Stoke1OrderProfilesType);
  EXPECT_EQ(a.TableCells, b.TableCells);
  EXPECT_EQ(a.AccelerationVectors, b.AccelerationVectors);
  EXPECT_EQ(a.AnimationSpeed, b.AnimationSpeed);
  EXPECT_EQ(a.Animating, b.Animating);
}

TEST(WaveKinematicsProject, RoundTripsInBothForms) {
  const TWaveKinematicsState st = FullState();
  TMyFileStream out;
  WriteWaveKinematicsPayload(out, st);
  TMyFileStream in(out.Bytes());
  TWaveKinematicsState back;
  ReadWaveKinematicsPayload(in, back, 3.863);
  // Nothing may be left over: a field that the writer puts out and the reader skips would show
  // here even if the compared fields agree.
  EXPECT_EQ(in.BytesLeft(), 0);
  ExpectSame(st, back);
  EXPECT_EQ(back.Solution.E5, st.Solution.E5);  // the binary form is exact
  TTextFile tout;
  TextWriteWaveKinematicsPayload(tout, st);
  TTextFile tin(tout.Bytes());
  TWaveKinematicsState tback;
  TextReadWaveKinematicsPayload(tin, tback, 3.863);
  EXPECT_TRUE(tin.Eof());
  ExpectSame(st, tback);
  // Payloads cut after 3 bytes, after a third and just before the last byte have to throw instead
  // of returning a state that is half filled.
  for (std::size_t cut : {std::size_t{3}, out.Bytes().size() / 3, out.Bytes().size() - 1}) {
    TMyFileStream c(out.Bytes().substr(0, cut));
    TWaveKinematicsState s;
    EXPECT_ANY_THROW(ReadWaveKinematicsPayload(c, s, 3.863)) << cut;
  }
}

// A 2.5 project (line form): no U/Q, no fifth-order current, no density, profile type one lower,
// the stream function solution present, no cnoidal length, no particle movement item.
TEST(WaveKinematicsProject, Version25File) {
  TTextFile out;
  // The number of theory flags, followed by the four flags themselves.
  TextWriteInteger(out, 4);
  for (bool b : {true, false, true, false}) TextWriteBoolean(out, b);
  for (const char* s : {"10", "8", "1"}) TextWriteString(out, s);
  // The fourth and fifth numbers are read back below as the first-order length 70.5 and the
  // fifth-order length 71.5.
  for (double v : {10.0, 8.0, 1.0, 70.5, 71.5, 0.1, 72.0}) TextWriteExtended(out, v);
  for (int i = 0; i < 5; ++i) TextWriteArrayOfArrayOfExtended(out, TDynamicMatrix{{0, 1}, {2, 3}});
  TextWriteInteger(out, 2);   // profile type, one lower than now
  TextWriteInteger(out, 12);  // order
  TextWriteInteger(out, 0);
  // The second number, 9.0, ends up in c_abs_stream.
  for (double v : {72.0, 9.0, 0.0, 1.5, -2.0, 0.3}) TextWriteExtended(out, v);
  for (int i = 0; i < 3; ++i) TextWriteArrayOfExtended(out, TDynamicVector{1, 2, 3});
  TextWriteBoolean(out, true);
  // One row and two columns, followed by (1 + 1) * 2 = 4 cells because the captions are stored as
  // a row too.
  TextWriteInteger(out, 1);
  TextWriteInteger(out, 2);
  for (const char* s : {"Parameter", "1. Order Stoke", "Wavelength (L) [m]", "70.500"})
    TextWriteString(out, s);
  TextWriteBoolean(out, true);
  TextWriteBoolean(out, false);
  TextWriteInteger(out, 100);
  TextWriteBoolean(out, false);
  TTextFile in(out.Bytes());
  TWaveKinematicsState s;
  TextReadWaveKinematicsPayload(in, s, 2.5);
  EXPECT_TRUE(in.Eof());
  EXPECT_EQ(s.CalculationType, 0);
  // Items that version 2.5 does not hold get fixed values: U/Q becomes "0", the density 1020 and
  // the cnoidal length 0.
  EXPECT_EQ(s.UQ, "0");
  EXPECT_EQ(s.Solution.Options.Density, 1020);
  // The stored 2 comes back as 3, the shift by one for the old numbering of profile types.
  EXPECT_EQ(s.Solution.Options.Stoke1OrderProfilesType, 3);
  EXPECT_EQ(s.Solution.Options.StreamFunctionTheoryOrder, 12);
  EXPECT_EQ(s.Solution.L1OrderStoke, 70.5);
  EXPECT_EQ(s.Solution.L5OrderStoke, 71.5);
  EXPECT_EQ(s.Solution.c_abs_stream, 9.0);
  EXPECT_EQ(s.Solution.LCnoidal, 0);
  EXPECT_EQ(s.TableCells.size(), 4u);
  EXPECT_EQ(s.Checked, (std::vector<bool>{true, false, true, false}));
}

// The solution file of a small order: the layout lines and the numbers of the solution.
TEST(WaveKinematicsExport, StreamFunctionSolutionFile) {
  TempDir dir;
  const std::string file = (dir / "stream.txt").string();
  // A solution without a stream function result is not exported, and no empty file may be left
  // behind.
  TWaveKinematicsSolution none;
  EXPECT_FALSE(ExportStreamFunctionSolution(file, none));
  EXPECT_FALSE(std::ifstream(file).good());

  GravityAcc = 9.816;
  TWaveKinematicsSolution s;
  s.Options.StreamFunctionTheoryOrder = 4;
  RunWaveKinematics(s, {false, false, true, false}, 20, 6, 0.5, 0);
  ASSERT_GT(s.LStreamFunctionTheory, 0);
  ASSERT_TRUE(ExportStreamFunctionSolution(file, s));
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Drops the carriage return, so the comparison holds for both kinds of line ends.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  const int N = 4;
  // For N = 4 this is 30 lines: 12 up to the B heading, 4 coefficients, 2 lines to the eta
  // heading, 5 eta values, 2 lines to the Fourier heading, 4 coefficients and a blank one.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(12 + N + 2 + (N + 1) + 2 + N + 1));
  EXPECT_EQ(lines[0], "Name of file : " + file);
  EXPECT_EQ(lines[2], " Twave    Hwave   depth     N    kwave");
  EXPECT_EQ(lines[3].substr(0, 7), "  6.000");
  EXPECT_EQ(lines[5], " Lwave         R        Q     c_rel   c_abs    U");
  EXPECT_EQ(lines[9].substr(10), "   1       0");
  EXPECT_EQ(lines[11], " B-coefficients:");
  // The listing starts with coefficient 1, so coefficient i stands i lines below the heading at 11
  // and B[0] is not among them.
  for (int i = 1; i <= N; ++i)
    EXPECT_NEAR(StrToFloatPrefix(lines[static_cast<std::size_t>(11 + i)]),
                s.BStream[static_cast<std::size_t>(i)], 1e-6);
  EXPECT_EQ(lines[static_cast<std::size_t>(12 + N + 1)], " eta-values:");
  EXPECT_EQ(lines[static_cast<std::size_t>(12 + N + 1 + N + 1 + 2)], " eta-fourier-coefficients:");
  EXPECT_NEAR(StrToFloatPrefix(lines[static_cast<std::size_t>(12 + N + 1 + N + 1 + 3)]),
              s.F_coef[1], 1e-6);
  EXPECT_EQ(lines.back(), "");
}

}  // namespace

namespace {

// True if a message of whatever kind contains the text; the kind itself is not checked.
bool Mentions(const TKinematicsRunResult& r, const char* text) {
  for (const auto& [message, kind] : r.Messages)
    if (message.find(text) != std::string::npos) return true;
  return false;
}

// Inputs outside the range the theories are solved for are refused before the solution changes.
TEST(WaveKinematicsCalculation, RefusesNonPhysicalInputs) {
  GravityAcc = 9.816;
  // Field is the number of the refused input: 0 depth, 1 period, 2 height, 3 current or discharge.
  // The cases cover zero, negative, huge and NaN values, and the last input under both meanings of
  // Given.
  const struct {
    double h, T, H, UQ;
    std::int32_t Given;
    int Field;
  } cases[] = {{0, 8, 1, 0, 0, 0},    {1e308, 8, 1, 0, 0, 0},  {10, 1e200, 1, 0, 0, 1},
               {10, 0, 1, 0, 0, 1},   {10, 8, 1e308, 0, 0, 2}, {10, 8, -1, 0, 0, 2},
               {10, 8, 1, 1e9, 0, 3}, {10, 8, 1, 1e9, 1, 3},   {10, 8, 1, std::nan(""), 0, 3}};
  for (const auto& c : cases) {
    TWaveKinematicsSolution s;
    s.CurrentOrDischargeGiven = c.Given;
    // A marker that none of the cases uses as depth; finding it unchanged after the run shows that
    // the refusal came before the solution was written.
    s.WaterDepth = 7;
    const TKinematicsRunResult r =
        RunWaveKinematics(s, {true, true, true, true}, c.h, c.T, c.H, c.UQ);
    EXPECT_EQ(r.Refusal.Field, c.Field) << c.h << " " << c.T << " " << c.H << " " << c.UQ;
    EXPECT_NE(r.Refusal.Text.find("must lie between"), std::string::npos);
    EXPECT_TRUE(r.Table.empty());
    EXPECT_EQ(s.WaterDepth, 7);
  }
}

// H = 1 m in 0.5 m of water breaks: the run says so. A long wave in shallow water has a large
// Ursell number: the Stokes columns carry a note. A small wave in deep water has neither.
TEST(WaveKinematicsCalculation, NotesBreakingAndTheUrsellRange) {
  GravityAcc = 9.816;
  TWaveKinematicsSolution s;
  // H/h = 1 / 0.5 = 2. Breaking is only noted, so the run must not be refused.
  TKinematicsRunResult r = RunWaveKinematics(s, {true, false, false, false}, 0.5, 3, 1, 0);
  EXPECT_FALSE(r.Refusal.Refused());
  EXPECT_TRUE(Mentions(r, "breaks"));
  // The wave is about 56 m long, so H L^2 / h^3 = 56^2 / 50^3 = 0.025, far from the range where
  // the Stokes theories get their note.
  r = RunWaveKinematics(s, {true, false, false, false}, 50, 6, 1, 0);
  EXPECT_FALSE(Mentions(r, "breaks"));
  EXPECT_FALSE(Mentions(r, "Ursell"));
  // h = 2 m, T = 10 s, H = 0.4 m: L = 43.6 m, Ur = 0.4 * 43.6^2 / 8 = 95.
  r = RunWaveKinematics(s, {false, true, false, false}, 2, 10, 0.4, 0);
  EXPECT_TRUE(Mentions(r, "Ursell number"));
  EXPECT_FALSE(Mentions(r, "breaks"));
  // The cnoidal column alone carries no Stokes note.
  r = RunWaveKinematics(s, {false, false, false, true}, 2, 10, 0.4, 0);
  // Looks for the longer text of the Stokes note, so another message may still use the word
  // Ursell.
  EXPECT_FALSE(Mentions(r, "Ursell number H"));
  // A value that could not be computed has to appear as text or a blank, never as a printed NAN or
  // INF.
  for (const auto& row : r.Table)
    for (const auto& cell : row) {
      EXPECT_EQ(cell.find("NAN"), std::string::npos);
      EXPECT_EQ(cell.find("INF"), std::string::npos);
    }
}

}  // namespace
