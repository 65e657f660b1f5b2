#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "analysis/shared/options_store.h"
#include "numeric/linear_wave_theory.h"
#include "tools/armour_stability.h"
#include "tools/caisson_stability.h"
#include "tools/core_scaling.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

constexpr double Pi = std::numbers::pi;

class TMemoryStore : public TOptionsStore {
 public:
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};

// ---- armour ----------------------------------------------------------------------------------

TEST(ArmourStability, HudsonDiameterOfTheWorkedExample) {
  TArmourInputs in;
  in.F = ArmourHudson;
  in.C = ArmourCalcDiameter;
  in.H = 2;
  in.CotAlpha = 2;
  in.RhoS = 2650;
  in.RhoW = 1000;
  in.KD = 4;
  const TArmourResults r = CalcArmourStability(in);
  // Dn50 = H / (Delta (KD cot)^(1/3)) = 2 / (1.65 * 2).
  EXPECT_NEAR(r.Dn50, 2.0 / 3.3, 1e-12);
  EXPECT_EQ(FloatToStrGeneral(r.Delta, 3), "1.65");
  EXPECT_EQ(FloatToStrGeneral(r.Dn50, 3), "0.606");
  EXPECT_EQ(FloatToStrGeneral(r.W50, 3), "590");
  EXPECT_EQ(FloatToStrGeneral(r.Ns, 3), "2");
  ASSERT_EQ(r.Chart.size(), 101u);
  EXPECT_DOUBLE_EQ(r.Chart.front().first, 0.0);
  EXPECT_DOUBLE_EQ(r.Chart.back().first, 4.0);
  EXPECT_NEAR(r.Chart.back().second, 2 * r.Dn50, 1e-12);
  EXPECT_FALSE(r.HasTtr);
}

TEST(ArmourStability, VanDerMeerHasNoTransitionOnFlatSlopesAndCapsTheWaves) {
  EXPECT_EQ(VanDerMeerTransitionXi(4, 0.4), 1e99);
  EXPECT_EQ(VanDerMeerTransitionXi(6, 0.1), 1e99);
  EXPECT_LT(VanDerMeerTransitionXi(3, 0.4), 1e3);
  EXPECT_EQ(ArmourTransitionText(1e99 * 2.0), "Always plunging for flat slopes");
  double a = 0, b = 0, x = 0;
  VanDerMeerDn50(3, 8, 3, 10000, 2, 1.6, 0.4, a, x);
  VanDerMeerDn50(3, 8, 3, 8500, 2, 1.6, 0.4, b, x);
  EXPECT_EQ(a, b);
  VanDerMeerDamage(3, 8, 3, 10000, 1.2, 1.6, 0.4, a, x);
  VanDerMeerDamage(3, 8, 3, 8500, 1.2, 1.6, 0.4, b, x);
  EXPECT_EQ(a, b);
  // Oxholt and Brenlund keep N.
  OxholtBrenlundDn50(3, 8, 3, 10000, 2, 1.6, 0.4, a, x);
  OxholtBrenlundDn50(3, 8, 3, 8500, 2, 1.6, 0.4, b, x);
  EXPECT_NE(a, b);
  // Slopes flatter than 1:2 act as 1:2 in the Oxholt and Brenlund surging branch.
  EXPECT_EQ(OxholtBrenlundTransitionXi(3, 0.4), OxholtBrenlundTransitionXi(2, 0.4));
}

TEST(ArmourStability, DamageDiameterAndWaveHeightRoundTrip) {
  struct TCase {
    bool vdm;
    double H, T, cot, N, Dn50, P;
  } cases[] = {{true, 3.0, 7.0, 2.0, 3000, 1.3, 0.4},   {true, 2.0, 12.0, 1.5, 1000, 0.9, 0.1},
               {true, 4.0, 9.0, 5.0, 9000, 1.1, 0.5},   {false, 3.0, 7.0, 2.0, 3000, 1.3, 0.4},
               {false, 2.5, 12.0, 3.0, 1000, 0.8, 0.6}, {false, 1.5, 5.0, 1.5, 2000, 0.6, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vdm ? "Van der Meer" : "Oxholt and Brenlund");
    const double Delta = 1.65;
    double S = 0, Dn50 = 0, H = 0, x = 0;
    (c.vdm ? VanDerMeerDamage : OxholtBrenlundDamage)(c.H, c.T, c.cot, c.N, c.Dn50, Delta, c.P, S,
                                                      x);
    ASSERT_GT(S, 0);
    (c.vdm ? VanDerMeerDn50 : OxholtBrenlundDn50)(c.H, c.T, c.cot, c.N, S, Delta, c.P, Dn50, x);
    EXPECT_NEAR(Dn50, c.Dn50, 1e-9 * c.Dn50);
    (c.vdm ? VanDerMeerWaveHeight : OxholtBrenlundWaveHeight)(c.T, c.cot, c.N, S, Delta, c.P,
                                                              c.Dn50, H, x);
    EXPECT_NEAR(H, c.H, 1e-4 * c.H);
  }
}

TEST(ArmourStability, ZeroHeightAndZeroDiameterGiveZero) {
  double S = 1, D = 1, H = 1, x = 0;
  VanDerMeerDamage(0, 8, 2, 1000, 1, 1.6, 0.4, S, x);
  EXPECT_EQ(S, 0);
  OxholtBrenlundDn50(0, 8, 2, 1000, 2, 1.6, 0.4, D, x);
  EXPECT_EQ(D, 0);
  VanDerMeerWaveHeight(8, 2, 1000, 2, 1.6, 0.4, 0, H, x);
  EXPECT_EQ(H, 0);
}

TEST(ArmourStability, PermeabilityThatMakesTheFormulaUndefinedIsRefused) {
  TArmourInputs in;
  in.F = ArmourVanDerMeer;
  in.H = 2, in.T = 7, in.N = 1000, in.CotAlpha = 2, in.RhoS = 2650, in.RhoW = 1000, in.S = 2;
  in.P = 0;
  EXPECT_THROW(CalcArmourStability(in), EMarelogError);
  in.F = ArmourOxholtBrenlund;
  EXPECT_THROW(CalcArmourStability(in), EMarelogError);
  in.P = 1.675;
  EXPECT_THROW(CalcArmourStability(in), EMarelogError);
  in.P = 0.4;
  EXPECT_NO_THROW(CalcArmourStability(in));
}

TEST(ArmourStability, DamageChartSweepsTheWaveHeightFromZero) {
  TArmourInputs in;
  in.F = ArmourOxholtBrenlund;
  in.C = ArmourCalcStability;
  in.H = 2, in.T = 7, in.N = 1000, in.CotAlpha = 2, in.RhoS = 2650, in.RhoW = 1000, in.Dn50 = 1;
  in.P = 0.4;
  const TArmourResults r = CalcArmourStability(in);
  ASSERT_EQ(r.Chart.size(), 101u);
  EXPECT_EQ(r.Chart.front(), std::make_pair(0.0, 0.0));
  EXPECT_DOUBLE_EQ(r.Chart[50].first, 2.0);
  EXPECT_NEAR(r.Chart[50].second, r.S, 1e-12 * r.S);
  EXPECT_EQ(r.LeftTitle, "Sd");
  EXPECT_EQ(r.BottomTitle, "Hm0 [m]");
}

// ---- caisson ---------------------------------------------------------------------------------

TCaissonInputs Caisson() {
  TCaissonInputs in;
  in.H = 6, in.Ts = 10, in.Beta = 0, in.hs = 12, in.hb = 13, in.d = 8, in.RhoW = 1025;
  in.M = 4e5, in.hc = 4, in.hw = 14, in.B = 18, in.Bm = 10, in.Mu = 0.6;
  return in;
}

TEST(CaissonStability, GodaPressuresOfAHeadOnWave) {
  TCaissonInputs in = Caisson();
  TCaissonResults r;
  const double moment = CalcCaissonStability(in, r);
  const double g = GravityAcc.load();
  const double L = LinearWaveLength(in.Ts, in.hb);
  const double kh = 2 * Pi * in.hs / L;
  const double a1 = 0.6 + 0.5 * std::pow(2 * kh / std::sinh(2 * kh), 2);
  const double a2 =
      std::min((in.hb - in.d) / (3 * in.hb) * std::pow(in.H / in.d, 2), 2 * in.d / in.H);
  const double a3 = 1 - (in.hw - in.hc) / in.hs * (1 - 1 / std::cosh(kh));
  // Goda (1974): p1 = (alpha1 + alpha2) rho g H for beta = 0 when alpha2 exceeds the impulsive
  // coefficient; here p1 is at least that.
  EXPECT_GE(r.p1, (a1 + a2) * in.RhoW * g * in.H * (1 - 1e-12));
  EXPECT_NEAR(r.p3, a3 * r.p1, 1e-9 * r.p1);
  EXPECT_NEAR(r.pu, a1 * a3 * in.RhoW * g * in.H, 1e-9 * r.pu);
  EXPECT_NEAR(r.p2, (1 - in.hc / (1.5 * in.H)) * r.p1, 1e-9 * r.p1);
  EXPECT_DOUBLE_EQ(moment, r.MH + r.MU);
  EXPECT_NEAR(r.SFSliding, in.Mu * (r.WEff - r.FU) / r.FH, 1e-12);
}

TEST(CaissonStability, EdgeCasesOfTheCoefficients) {
  // H > 2d: the impulsive factor is capped at 2.
  TCaissonInputs in = Caisson();
  in.d = 2.5;
  TCaissonResults r;
  CalcCaissonStability(in, r);
  EXPECT_EQ(r.alphaI0, 2.0);
  // eta* <= hc: no pressure at the crest, and the part above the still water level is p1 hc / 2.
  in = Caisson();
  in.hc = 1.5 * in.H;
  in.hw = in.hc + 10;
  CalcCaissonStability(in, r);
  EXPECT_EQ(r.p2, 0.0);
  EXPECT_NEAR(r.FH, 0.5 * r.p1 * in.hc + 0.5 * (r.p1 + r.p3) * (in.hw - in.hc), 1e-9 * r.FH);
  // beta = 90: p1 = 0.5 alpha1 rho g H (the impulsive and alpha2 terms drop out).
  in = Caisson();
  in.Beta = 90;
  CalcCaissonStability(in, r);
  const double L = LinearWaveLength(in.Ts, in.hb);
  const double kh = 2 * Pi * in.hs / L;
  const double a1 = 0.6 + 0.5 * std::pow(2 * kh / std::sinh(2 * kh), 2);
  EXPECT_NEAR(r.p1, 0.5 * a1 * in.RhoW * GravityAcc.load() * in.H, 1e-9 * r.p1);
}

TEST(CaissonStability, ChartRunsFromAFiftiethToTwiceTheDesignHeight) {
  const TCaissonInputs in = Caisson();
  const auto chart = CaissonChart(in);
  ASSERT_EQ(chart.size(), 100u);
  EXPECT_NEAR(chart.front().H, 0.02 * in.H, 1e-12);
  EXPECT_NEAR(chart.back().H, 2 * in.H, 1e-12);
  TCaissonInputs doubled = in;
  doubled.H = 2 * in.H;
  TCaissonResults r;
  CalcCaissonStability(doubled, r);
  EXPECT_EQ(chart.back().R.FH, r.FH);
  EXPECT_EQ(chart.back().R.SFTilting, r.SFTilting);
}

// ---- core scaling ----------------------------------------------------------------------------

TCoreScalingInputs Core() {
  TCoreScalingInputs in;
  in.h = 15, in.Hs = 4, in.Tp = 10, in.D50 = 0.3, in.n = 0.4, in.B0 = 80, in.CotA = 1.5;
  in.CotB = 1.5, in.AlphaP = 1000, in.BetaP = 1.1, in.Lambda = 1, in.AlphaM = 1000;
  in.BetaM = 1.1;
  return in;
}

TEST(CoreScaling, UnitScaleWithEqualCoefficientsGivesThePrototypeGrain) {
  const TCoreScalingResults r = CalcCoreScaling(Core(), TCoreScalingOptions{});
  EXPECT_NEAR(r.D50M, 0.3, 0.3 * 0.01);
  EXPECT_NEAR(r.CoreScale, 1.0, 0.01);
  EXPECT_NEAR(r.B2 - r.B1, 4 * (1.5 + 1.5), 1e-12);
  EXPECT_NEAR(r.delta2 / r.delta1, r.B1 / r.B2, 1e-12);
  EXPECT_NEAR(r.p0max, 1000 * GravityAcc.load() * 4 / 2, 1e-9);
  EXPECT_LE(r.Halvings, 200);
}

TEST(CoreScaling, FroudeScaleOfTheModel) {
  // Length scale 40 and the prototype's coefficients: the model velocity is the prototype's over
  // sqrt(40); the grain found reproduces it within the search tolerance.
  TCoreScalingInputs in = Core();
  in.Lambda = 40;
  const TCoreScalingOptions o;
  const TCoreScalingResults r = CalcCoreScaling(in, o);
  TCoreFlow flow;
  CalcCoreFlowParameters({o.rho_w_M, o.ny_M, in.h / 40, in.Hs / 40, in.Tp / std::sqrt(40.0), r.D50M,
                          in.n, in.AlphaM, in.BetaM, r.B1 / 40, r.B2 / 40},
                         flow);
  const double um = std::fabs(flow.Um), target = std::fabs(r.UmP) / std::sqrt(40.0);
  EXPECT_NEAR(um, target, 0.002 * target);
  EXPECT_GT(r.CoreScale, 1.0);
}

TEST(CoreScaling, LengthScalesAcrossTheRangeFindTheirGrain) {
  // The search finds a grain for every scale from 1 to 100; the core length scale grows with it
  // (the viscous term makes it larger than the geometric scale, never smaller).
  double previous = 0;
  for (const double lambda : {1.0, 5.0, 10.0, 25.0, 40.0, 60.0, 100.0}) {
    TCoreScalingInputs in = Core();
    in.Lambda = lambda;
    const TCoreScalingResults r = CalcCoreScaling(in, {});
    EXPECT_TRUE(std::isfinite(r.D50M) && r.D50M > 0) << lambda;
    EXPECT_GT(r.CoreScale, previous) << lambda;
    EXPECT_LE(r.CoreScale, lambda * 1.01) << lambda;
    previous = r.CoreScale;
  }
}

TEST(CoreScaling, ForchheimerVelocitySolvesTheSignedEquation) {
  // a U |U| + b U = I: closed forms for the pure quadratic and the pure linear law, and the
  // residual for mixed ones, with the sign of I kept.
  const struct {
    double a, b, I, U;
  } exact[] = {{1, 0, 4, 2},     {1, 0, -4, -2},        {0, 2, 3, 1.5},
               {0, 2, -3, -1.5}, {1, 1, 2, 1},          {1, 1, -2, -1},
               {2, 3, 0, 0},     {1, 1e8, 1e-3, 1e-11}, {4, 0, -1e-20, -5e-11}};
  for (const auto& c : exact) {
    const double U = ForchheimerVelocity(c.a, c.b, c.I);
    EXPECT_NEAR(U, c.U, 1e-9 * std::fabs(c.U) + 1e-30) << c.a << " " << c.b << " " << c.I;
  }
  for (const double I : {-0.3, -1e-4, 1e-6, 0.05, 2.0})
    for (const double a : {1.0, 33.0, 1e4})
      for (const double b : {1e-3, 0.8, 500.0}) {
        const double U = ForchheimerVelocity(a, b, I);
        EXPECT_NEAR(a * U * std::fabs(U) + b * U, I, 1e-13 * std::fabs(I));
        EXPECT_EQ(U < 0, I < 0);
      }
}

TEST(CoreScaling, MeanVelocityChangesSmoothlyWithTheGrainSize) {
  // The two-branch quadratic it replaces jumped where its discriminant changed sign. A step of
  // 1 % in D changes the velocity by at most 2 % (Darcy's limit, U ~ D^2).
  const TCoreScalingInputs in = Core();
  const double B1 = in.B0 - in.h * 3, B2 = in.B0 - (in.h - in.Hs) * 3;
  double previous = 0;
  for (int i = 0; i <= 400; ++i) {
    const double D = 0.01 * std::pow(1.01, i);
    TCoreFlow flow;
    CalcCoreFlowParameters({1000, 1e-6, in.h, in.Hs, in.Tp, D, in.n, 1000, 1.1, B1, B2}, flow);
    ASSERT_TRUE(std::isfinite(flow.Um));
    if (i > 0) {
      EXPECT_LT(std::fabs(flow.Um - previous), 0.025 * std::fabs(previous)) << D;
    }
    previous = flow.Um;
  }
}

TEST(CoreScaling, RefusesWhatItCannotSolve) {
  TCoreScalingInputs in = Core();
  in.B0 = 20;  // narrower at the bottom than the slopes need
  EXPECT_THROW(CalcCoreScaling(in, {}), EMarelogError);
  // Inputs outside the range of the formulas: each refused with its message.
  const struct {
    void (*Set)(TCoreScalingInputs&);
    const char* Starts;
  } refused[] = {
      {[](TCoreScalingInputs& c) { c.AlphaP = 0, c.BetaP = 0; }, "Alfa and Beta cannot both be 0"},
      {[](TCoreScalingInputs& c) { c.AlphaM = 0, c.BetaM = 0; }, "Alfa and Beta cannot both be 0"},
      {[](TCoreScalingInputs& c) { c.BetaM = -1; }, "Alfa and Beta must be"},
      {[](TCoreScalingInputs& c) { c.n = 1; }, "The porosity n must"},
      {[](TCoreScalingInputs& c) { c.n = 0; }, "The porosity n must"},
      {[](TCoreScalingInputs& c) { c.Hs = 15; }, "The significant wave height must be smaller"},
      {[](TCoreScalingInputs& c) { c.Tp = 0; }, "The peak period must"},
      {[](TCoreScalingInputs& c) { c.Lambda = -2; }, "The length scale must"},
      {[](TCoreScalingInputs& c) { c.D50 = std::numeric_limits<double>::infinity(); }, "D50"},
      // Values no breakwater has, for which the formulas would still give numbers.
      {[](TCoreScalingInputs& c) { c.D50 = 1e12; }, "D50 of the prototype core must lie between"},
      {[](TCoreScalingInputs& c) { c.h = 1e5; }, "The water depth must lie between"},
      {[](TCoreScalingInputs& c) { c.Hs = 1e-6; }, "The significant wave height must lie between"},
      {[](TCoreScalingInputs& c) { c.Tp = 1e5; }, "The peak period must lie between"},
      {[](TCoreScalingInputs& c) { c.Lambda = 0.5; }, "The length scale must lie between 1"},
      {[](TCoreScalingInputs& c) { c.Lambda = 1e4; }, "The length scale must lie between 1"},
      {[](TCoreScalingInputs& c) { c.B0 = 1e7; }, "The core width at the sea bottom must"},
      {[](TCoreScalingInputs& c) { c.CotA = 1e3; }, "The front slope cot(a) must"},
      {[](TCoreScalingInputs& c) { c.CotB = 0; }, "The rear slope cot(b) must"},
  };
  for (const auto& c : refused) {
    in = Core();
    c.Set(in);
    try {
      CalcCoreScaling(in, {});
      ADD_FAILURE() << "accepted: " << c.Starts;
    } catch (const EMarelogError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Starts, 0), 0u) << e.what();
    }
  }
  // The water's properties (the options) are held to physical ranges too.
  const struct {
    void (*Set)(TCoreScalingOptions&);
    const char* Starts;
  } refusedOptions[] = {
      {[](TCoreScalingOptions& o) { o.ny_P = 1.0; }, "The kinematic viscosity of the prototype"},
      {[](TCoreScalingOptions& o) { o.ny_M = 0.0; }, "The kinematic viscosity of the model"},
      {[](TCoreScalingOptions& o) { o.rho_w_P = 5000.0; }, "The density of the prototype"},
      {[](TCoreScalingOptions& o) { o.rho_w_M = 1.0; }, "The density of the model"},
  };
  for (const auto& c : refusedOptions) {
    TCoreScalingOptions o;
    c.Set(o);
    try {
      CalcCoreScaling(Core(), o);
      ADD_FAILURE() << "accepted: " << c.Starts;
    } catch (const EMarelogError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Starts, 0), 0u) << e.what();
    }
  }
  // Salt water and a cold model are inside.
  EXPECT_GT(CalcCoreScaling(Core(), {1.3e-6, 1.0e-6, 1025.0, 1000.0}).D50M, 0);
  // Beta 0 is Darcy's linear law, which the velocity solves.
  in = Core();
  in.BetaP = 0;
  in.BetaM = 0;
  EXPECT_GT(CalcCoreScaling(in, {}).D50M, 0);
  // A model core far more resistant than the prototype's cannot reach the velocity below 10 D50.
  in = Core();
  in.BetaM = 1e6;
  in.AlphaM = 1e9;
  try {
    CalcCoreScaling(in, {});
    FAIL() << "no error";
  } catch (const EMarelogError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Model grain size not found between 0 and 10\u00b7D50/\u03bb", 0),
              0u);
  }
}

TEST(CoreScaling, QuadraticRoots) {
  double x1 = 0, x2 = 0;
  SolveQuadraticEquation(1, -3, 2, x1, x2);
  EXPECT_DOUBLE_EQ(x1, 1);
  EXPECT_DOUBLE_EQ(x2, 2);
  SolveQuadraticEquation(1, 0, 1, x1, x2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 0);
}

TEST(CoreScaling, SettingsDefaultsAreWrittenAndWrongValuesIgnored) {
  TMemoryStore store;
  TCoreScalingOptions o;
  o.ny_P = 5;
  LoadCoreScalingOptions(store, o);
  EXPECT_EQ(o.ny_P, 1e-6);
  EXPECT_EQ(store.Values.at("ny_P"), "1E-6");
  EXPECT_EQ(store.Values.at("rho_w_M"), "1000");
  store.Values["rho_w_P"] = "abc";
  store.Values["ny_M"] = "1.3e-6";
  LoadCoreScalingOptions(store, o);
  EXPECT_EQ(o.rho_w_P, 1000);
  EXPECT_EQ(o.ny_M, 1.3e-6);
}

}  // namespace

namespace {

TArmourInputs Armour(std::int32_t F, std::int32_t C) {
  TArmourInputs in;
  in.F = F, in.C = C;
  in.H = 3, in.T = 8, in.N = 3000, in.CotAlpha = 2, in.RhoS = 2650, in.RhoW = 1025;
  in.Dn50 = 1.2, in.KD = 4, in.S = 2, in.P = 0.4;
  return in;
}

std::string ArmourRefusal(const TArmourInputs& in) {
  try {
    const TArmourResults r = CalcArmourStability(in);
    for (const double v : {r.Delta, r.Ns, r.W50, r.Dn50, r.H, r.S, r.KD})
      EXPECT_TRUE(std::isfinite(v) && v >= 0) << "a result shown as " << v;
    return {};
  } catch (const EMarelogError& e) {
    return e.what();
  }
}

// Armour no denser than water, and inputs outside the formulas' range: refused with a message
// naming the input, for every formula and calculated quantity; nothing NAN, INF or negative.
TEST(ArmourStability, RefusesNonPhysicalInputs) {
  const struct {
    void (*Set)(TArmourInputs&);
    const char* Says;
  } cases[] = {
      {[](TArmourInputs& a) { a.RhoS = a.RhoW; }, "The armour density \u03c1s must be greater"},
      {[](TArmourInputs& a) { a.RhoS = 900; }, "The armour density \u03c1s must be greater"},
      {[](TArmourInputs& a) { a.RhoW = 0; }, "The density of water \u03c1w must lie"},
      {[](TArmourInputs& a) { a.CotAlpha = 0; }, "The front slope cot(\u03b1) must lie"},
      {[](TArmourInputs& a) { a.H = 1e308; }, "The wave height must lie"},
      {[](TArmourInputs& a) { a.Dn50 = -1; }, "The nominal diameter Dn50 must lie"},
  };
  for (std::int32_t F : {ArmourHudson, ArmourVanDerMeer, ArmourOxholtBrenlund})
    for (std::int32_t C : {ArmourCalcStability, ArmourCalcDiameter, ArmourCalcWaveHeight})
      for (const auto& c : cases) {
        TArmourInputs in = Armour(F, C);
        c.Set(in);
        // Only inputs the calculation reads are checked: the wave height is the result of C = 2,
        // the diameter of C = 1.
        const bool unused = (C == ArmourCalcWaveHeight && in.H == 1e308) ||
                            (C == ArmourCalcDiameter && in.Dn50 == -1);
        const std::string refusal = ArmourRefusal(in);
        if (unused) {
          EXPECT_EQ(refusal, "") << F << C;
        } else
          EXPECT_EQ(refusal.rfind(c.Says, 0), 0u) << F << " " << C << ": " << refusal;
      }
  const struct {
    std::int32_t F;
    void (*Set)(TArmourInputs&);
    const char* Says;
  } formula[] = {
      {ArmourVanDerMeer, [](TArmourInputs& a) { a.T = 1e200; }, "The wave period must lie"},
      {ArmourOxholtBrenlund, [](TArmourInputs& a) { a.N = 0; }, "The number of waves N must lie"},
      {ArmourVanDerMeer, [](TArmourInputs& a) { a.P = 2; }, "The permeability factor P must lie"},
      {ArmourVanDerMeer, [](TArmourInputs& a) { a.S = 0; }, "The damage level Sd must lie"},
      {ArmourHudson, [](TArmourInputs& a) { a.KD = 0; }, "The damage coefficient KD must lie"},
  };
  for (const auto& c : formula) {
    TArmourInputs in = Armour(c.F, ArmourCalcDiameter);
    c.Set(in);
    EXPECT_EQ(ArmourRefusal(in).rfind(c.Says, 0), 0u) << ArmourRefusal(in);
  }
}

// Van der Meer's formula outside the N, P and slope it was fitted for still gives its result,
// with a note; inside, there is none.
TEST(ArmourStability, VanDerMeerRangeNotes) {
  EXPECT_TRUE(CalcArmourStability(Armour(ArmourVanDerMeer, ArmourCalcDiameter)).Warnings.empty());
  const struct {
    void (*Set)(TArmourInputs&);
    const char* Mentions;
  } cases[] = {
      {[](TArmourInputs& a) { a.N = 10000; }, "N up to 7500"},
      {[](TArmourInputs& a) { a.N = 200; }, "N from 1000"},
      {[](TArmourInputs& a) { a.P = 0.8; }, "P from 0.1 to 0.6"},
      {[](TArmourInputs& a) { a.CotAlpha = 8; }, "slopes cot(\u03b1) from 1.5 to 6"},
  };
  for (const auto& c : cases) {
    TArmourInputs in = Armour(ArmourVanDerMeer, ArmourCalcStability);
    c.Set(in);
    const TArmourResults r = CalcArmourStability(in);
    ASSERT_EQ(r.Warnings.size(), 1u) << c.Mentions;
    EXPECT_NE(r.Warnings[0].find(c.Mentions), std::string::npos) << r.Warnings[0];
    EXPECT_TRUE(std::isfinite(r.S) && r.S > 0);
  }
}

// A caisson wall that does not reach below the still water level (the reported case: a wall of
// 2 m under a freeboard of 4 m), or reaches below the bed, is refused at its own input.
TEST(CaissonStability, RefusesNonPhysicalGeometry) {
  const struct {
    void (*Set)(TCaissonInputs&);
    int Field;
    const char* Says;
  } cases[] = {
      {[](TCaissonInputs& c) { c.hw = 2, c.hc = 4; }, 8,
       "The front wall height hw must be greater"},
      {[](TCaissonInputs& c) { c.hw = 4, c.hc = 4; }, 8,
       "The front wall height hw must be greater"},
      {[](TCaissonInputs& c) { c.hw = 20; }, 8, "The front wall reaches below the sea bed"},
      {[](TCaissonInputs& c) { c.d = 13; }, 5, "The water depth above the berm d"},
      {[](TCaissonInputs& c) { c.Beta = 91; }, 2, "The wave obliquity must lie"},
      {[](TCaissonInputs& c) { c.Ts = 1e200; }, 1, "Ts must lie"},
      {[](TCaissonInputs& c) { c.H = 0; }, 0, "Hdesign must lie"},
      {[](TCaissonInputs& c) { c.RhoW = 1e6; }, 6, "The density of water must lie"},
      {[](TCaissonInputs& c) { c.M = std::nan(""); }, 10, "The caisson mass M must lie"},
      // Lighter than the 1025 * 18 * 10 = 184500 kg/m of water its submerged part displaces:
      // it floats (a mass of 1e-12 gave safety factors of -1.37 and -1.14).
      {[](TCaissonInputs& c) { c.M = 1e-12; }, 10,
       "The caisson mass M must lie between 184500 (excluded) and 1E9 kg/m: a lighter caisson "
       "floats"},
      {[](TCaissonInputs& c) { c.M = 184500; }, 10, "The caisson mass M must lie between 184500"},
  };
  EXPECT_FALSE(CheckCaissonInputs(Caisson()).Refused());
  for (const auto& c : cases) {
    TCaissonInputs in = Caisson();
    c.Set(in);
    const TInputRefusal r = CheckCaissonInputs(in);
    EXPECT_EQ(r.Field, c.Field) << r.Text;
    EXPECT_EQ(r.Text.rfind(c.Says, 0), 0u) << r.Text;
  }
  // A light caisson that the uplift lifts is computed but noted; a heavy one is not.
  TCaissonInputs light = Caisson();
  light.M = 1e5;
  TCaissonResults r;
  CalcCaissonStability(light, r);
  EXPECT_EQ(CaissonWarnings(r).size(), 1u);
  CalcCaissonStability(Caisson(), r);
  EXPECT_TRUE(CaissonWarnings(r).empty());
}

TEST(CalculatorValues, PlainDigitsForMassesAndPressures) {
  const struct {
    double Value;
    int Digits;
    const char* Text;
  } cases[] = {{4420.4, 3, "4420"},
               {4.42e3, 3, "4420"},
               {3.2946e6, 3, "3290000"},
               {590.0, 3, "590"},
               {0.6061, 3, "0.606"},
               {-15.43, 3, "-15.4"},
               {12345.6, 4, "12350"},
               {0.000123456, 3, "0.000123"},
               {999.96, 3, "1000"},
               {1e16, 3, "1E16"},
               {0.0, 3, "0"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStrPlain(c.Value, c.Digits), c.Text) << c.Value;
}

}  // namespace
