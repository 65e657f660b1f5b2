#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/spm_hindcast.h"
#include "tools/wave_transformation_calc.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace {

constexpr double g = 9.816;

TEST(Hindcast, WindStressFactorAndFullyArisenDeepWater) {
  GravityAcc = g;
  EXPECT_DOUBLE_EQ(WindSpeedAt10m(15, 10), 15);
  EXPECT_NEAR(WindSpeedAt10m(15, 20), 15 * std::pow(0.5, 1.0 / 7), 1e-12);
  const double Ua = 0.71 * std::pow(15.0, 1.23);
  EXPECT_NEAR(WindStressFactor(15, 10), Ua, 1e-12);
  // A fetch whose group is above 23123 and a long storm: fully arisen.
  const double F = 30000 * Ua * Ua / g;
  const THindcastResult r = SPMHindcastDeepWater(15, 10, 1e7, F);
  EXPECT_EQ(r.LimitText, "Fully Arisen");
  EXPECT_NEAR(r.Hm0, 0.243 * Ua * Ua / g, 1e-12);
  EXPECT_NEAR(r.Tp, 8.134 * Ua / g, 1e-12);
  EXPECT_DOUBLE_EQ(r.Feff, F);
  EXPECT_NEAR(r.tmin, 68.8 * Ua / g * std::pow(30000.0, 2.0 / 3), 1e-6 * r.tmin);
}

// A duration equal to the minimum duration is duration limited in both SPM methods and fetch
// limited by Hurdle & Stive.
TEST(Hindcast, DurationEqualToTheMinimum) {
  GravityAcc = g;
  const double F = 50000, h = 8;
  const THindcastResult deep = SPMHindcastDeepWater(20, 10, 1.0, F);
  EXPECT_EQ(SPMHindcastDeepWater(20, 10, deep.tmin, F).LimitText, "Duration limited");
  EXPECT_EQ(SPMHindcastDeepWater(20, 10, deep.tmin * 1.0001, F).LimitText, "Fetch limited");
  const THindcastResult shallow = SPMHindcastShallowWater(20, 10, 1.0, F, h);
  EXPECT_EQ(SPMHindcastShallowWater(20, 10, shallow.tmin, F, h).LimitText, "Duration limited");
  const THindcastResult hs = HurdleStiveHindcast(20, 10, 1.0, F, h);
  EXPECT_EQ(HurdleStiveHindcast(20, 10, hs.tmin, F, h).LimitText, "Fetch limited");
  EXPECT_EQ(HurdleStiveHindcast(20, 10, hs.tmin * 0.999, F, h).LimitText, "Duration limited");
}

TEST(Hindcast, DurationLimitedResultsMatchTheirEffectiveFetch) {
  GravityAcc = g;
  // Deep water: the effective fetch has the storm duration as its minimum duration.
  const THindcastResult d = SPMHindcastDeepWater(20, 10, 3600, 200000);
  ASSERT_EQ(d.LimitText, "Duration limited");
  EXPECT_NEAR(DeepWaterMinDuration(d.Ua, d.Feff), 3600, 1e-6);
  EXPECT_NEAR(d.Hm0, DeepWaterWaveHeight(d.Ua, d.Feff), 1e-12);
  // Shallow water: the period equals the fetch-limited period at the effective fetch.
  const THindcastResult s = SPMHindcastShallowWater(20, 10, 3600, 200000, 10);
  ASSERT_EQ(s.LimitText, "Duration limited");
  EXPECT_NEAR(s.Tp, ShallowWaterPeakPeriod(s.Ua, s.Feff, 10), 1e-9 * s.Tp);
  // Hurdle & Stive caps the minimum duration for very long fetches.
  const THindcastResult cap = HurdleStiveHindcast(20, 10, 1e9, 1e9, 10);
  EXPECT_NEAR(cap.tmin, 55800 * cap.Ua / g, 1e-9 * cap.tmin);
  // 1.3 pi: deep water, long fetch and duration make both growth groups exceed it.
  EXPECT_DOUBLE_EQ(1.3 * std::numbers::pi, 4.084070449666731);
  EXPECT_EQ(HurdleStiveHindcast(10, 10, 1e9, 1e9, 1000).LimitText, "Fully Arisen");
  EXPECT_EQ(HurdleStiveHindcast(10, 10, 1e9, 1000, 1000).LimitText, "Fetch limited");
}

TEST(WindDuration, ConversionFactors) {
  EXPECT_EQ(DurationWindFactor(45), 1.277);
  EXPECT_EQ(FloatToStrGeneral(ConvertWindDuration(20, 60, 3600), 4), "16.08");
  EXPECT_EQ(FloatToStrGeneral(ConvertWindDuration(10, 3600, 60), 4), "12.44");
  EXPECT_NEAR(ConvertWindDuration(13, 600, 600), 13, 1e-12);
  EXPECT_NEAR(DurationWindFactor(3600), DurationWindFactor(3599.999), 4e-4);
}

TEST(SurfSimilarity, DeepAndNotDeepWater) {
  GravityAcc = g;
  const double L0 = g * 64 / (2 * std::numbers::pi);
  EXPECT_NEAR(L0, 99.99, 0.01);
  EXPECT_EQ(SurfSimilarityText(SurfSimilarity(1, 8, true, 0, 2)), "5");
  const double L = SurfSimilarityWaveLength(8, 10);
  EXPECT_NEAR(L, 70.9, 0.1);
  // The iteration's fixed point satisfies the dispersion relation to its tolerance.
  EXPECT_NEAR(L, L0 * std::tanh(2 * std::numbers::pi * 10 / L), 1e-3 * L);
  EXPECT_EQ(SurfSimilarityText(SurfSimilarity(1, 8, false, 10, 2)), "4.21");
}

TEST(Shoaling, LinearCasesAndTheBreakingNote) {
  GravityAcc = g;
  TShoalingInputs in;
  in.H1 = 1;
  in.H1Text = "1";
  in.T = 8;
  in.h1 = 10;
  in.h2 = 10;
  TShoalingOutputs r = ComputeShoaling(in);
  EXPECT_NEAR(r.K, 1, 1e-9);
  EXPECT_NEAR(r.L1, r.L2, 1e-9);
  EXPECT_EQ(r.Texts[7], r.Texts[8]);
  in.DeepWater = true;
  in.h2 = 20;
  r = ComputeShoaling(in);
  EXPECT_EQ(r.Texts[3], "100");
  EXPECT_NEAR(r.L1, g * 64 / (2 * std::numbers::pi), 1e-9);
  in.DeepWater = false;
  in.h2 = 2;
  in.h1 = 10;
  in.H1 = 1.8;
  r = ComputeShoaling(in);
  ASSERT_GT(r.H2, 1.56);
  EXPECT_EQ(r.BreakingNote, "Depth limited waves (wave will break when H=1.56 m)");
  in.H1 = 0.5;
  EXPECT_EQ(ComputeShoaling(in).BreakingNote, "");
}

TEST(Shoaling, OldProjects) {
  for (double version : {3.6, 3.7}) {
    TTextFile out;
    TextWriteBoolean(out, true);
    for (const char* t : {"1", "8", "10"}) TextWriteString(out, t);
    if (version >= 3.664) TextWriteString(out, "15");
    TextWriteString(out, "5");
    TextWriteBoolean(out, false);
    TTextFile in(out.Bytes());
    TShoalingState s;
    s.Nonlinear = true;
    TextReadShoalingPayload(in, s, version);
    EXPECT_FALSE(s.Nonlinear);
    EXPECT_EQ(s.WaveAngle1, version < 3.664 ? "0.0" : "15");
    EXPECT_EQ(s.WaterDepth2, "5");
    EXPECT_TRUE(in.Eof());
  }
}

TEST(WaveHeightDistribution, RayleighRowAndCurve) {
  TDistributionInputs in;
  in.Hm = 1;
  const TDistributionResult r = ComputeDistribution(in, 1);
  ASSERT_TRUE(r.Refusal.empty());
  const std::vector<std::string> row{"1",     "Rayleigh", "1",     "1.597",
                                     "2.031", "2.232",    "2.421", "2.966"};
  EXPECT_EQ(r.Row, row);
  ASSERT_EQ(r.Heights.size(), 10000u);
  // Rayleigh exceedance: P = exp(-pi/4 (H/Hm)^2).
  for (int k : {0, 9, 999, 9998}) {
    const double P = (k + 1) / 10000.0;
    EXPECT_NEAR(r.Heights[static_cast<std::size_t>(k)],
                std::sqrt(-4 / std::numbers::pi * std::log(P)), 1e-6);
  }
  TDistributionInputs bg;
  bg.Model = kBattjesGroenendijk;
  bg.Hm0 = 1;
  bg.Depth = 2;
  bg.CotSlope = 0;
  const TDistributionResult refused = ComputeDistribution(bg, 1);
  EXPECT_EQ(refused.Refusal, "Slope cot(\u03b2) must be greater than 0");
  EXPECT_TRUE(refused.Heights.empty());
  bg.CotSlope = 100;
  EXPECT_TRUE(ComputeDistribution(bg, 2).Refusal.empty());
}

TEST(WaveHeightDistribution, AxesAndLabels) {
  EXPECT_DOUBLE_EQ(DistributionAxisValue(0, 2, 4), 2);
  EXPECT_DOUBLE_EQ(DistributionAxisValue(1, 2, 4), 0.5);
  EXPECT_DOUBLE_EQ(DistributionAxisValue(2, 2, 4), 4);
  EXPECT_DOUBLE_EQ(DistributionAxisValue(3, 2, 4), 0.25);
  const std::vector<double> labels{90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001};
  EXPECT_EQ(ProbabilityAxisLabels(100), labels);
}

// The label step of the bottom axis: steps of 10, 5 and 2 up, 10, 5 and 2 down, until 5 to 10
// labels (up to 12.5 after a refinement by 5).
TEST(WaveHeightDistribution, BottomAxisLabelStep) {
  const struct {
    double range, step;
  } table[] = {{1, 0.2},   {100, 10}, {7, 1},   {30, 5},  {0.03, 0.005},
               {2.4, 0.2}, {12, 2},   {55, 10}, {23.7, 4}};
  for (const auto& c : table)
    EXPECT_NEAR(DistributionLabelStep(c.range), c.step, 1e-12 * c.step) << c.range;
  for (double r = 1e-3; r < 1e5; r *= 1.37) {
    const double s = DistributionLabelStep(r);
    EXPECT_GE(r / s, 5 - 1e-9) << r;
    EXPECT_LE(r / s, 12.5 + 1e-9) << r;
  }
  EXPECT_EQ(DistributionLabelStep(0), 0);
}

template <typename S, typename W, typename TW, typename R, typename TR>
void RoundTrip(const S& s, W write, TW textWrite, R read, TR textRead, S& binary, S& text) {
  TMyFileStream out;
  write(out, s);
  TMyFileStream in(out.Bytes());
  read(in, binary, 3.863);
  EXPECT_EQ(in.BytesLeft(), 0);
  TTextFile tout;
  textWrite(tout, s);
  TTextFile tin(tout.Bytes());
  textRead(tin, text, 3.863);
  EXPECT_TRUE(tin.Eof());
  TMyFileStream cut(out.Bytes().substr(0, out.Bytes().size() - 1));
  S partial;
  EXPECT_ANY_THROW(read(cut, partial, 3.863));
}

TEST(WaveCalculatorProjects, RoundTrips) {
  TSPMHindcastState h;
  h.Method = 0;
  h.WaveType = 1;
  h.WindVelocity = "20";
  h.GivenT = "60";
  h.CalculatedU = "16.08";
  h.DialogOutputShown = true;
  h.OutputShown = true;
  h.Outputs = {"30.1", "Fetch limited", "2", "12.3", "3.2", "7.5"};
  TSPMHindcastState hb, ht;
  RoundTrip(h, WriteSPMHindcastPayload, TextWriteSPMHindcastPayload, ReadSPMHindcastPayload,
            TextReadSPMHindcastPayload, hb, ht);
  for (const auto* b : {&hb, &ht}) {
    EXPECT_EQ(b->Method, 0);
    EXPECT_EQ(b->WaveType, 1);
    EXPECT_EQ(b->CalculatedU, "16.08");
    EXPECT_TRUE(b->DialogOutputShown);
    EXPECT_EQ(b->Outputs, h.Outputs);
  }
  TSurfSimilarityState s;
  s.NotDeepWater = false;
  s.WaveHeight = "1";
  s.OutputShown = true;
  s.Result = "5";
  TSurfSimilarityState sb, st;
  RoundTrip(s, WriteSurfSimilarityPayload, TextWriteSurfSimilarityPayload,
            ReadSurfSimilarityPayload, TextReadSurfSimilarityPayload, sb, st);
  EXPECT_FALSE(sb.NotDeepWater);
  EXPECT_EQ(st.Result, "5");
  TDistributionState d;
  d.Hm = "1";
  d.OutputShown = true;
  d.BottomAxis = 3;
  d.SeriesShown = {true, false};
  d.Columns.assign(std::begin(kDistributionColumns), std::end(kDistributionColumns));
  d.SortColumn = 6;
  d.SortDirection = 1;
  for (int n = 1; n <= 2; ++n) {
    TDistributionInputs in;
    in.Hm = n;
    const TDistributionResult r = ComputeDistribution(in, n);
    d.Rows.push_back(r.Row);
    d.ArrayHm.push_back(r.Hm);
    d.ArrayWaveHeight.push_back(r.Heights);
  }
  TDistributionState db, dt;
  RoundTrip(d, WriteDistributionPayload, TextWriteDistributionPayload, ReadDistributionPayload,
            TextReadDistributionPayload, db, dt);
  for (const auto* b : {&db, &dt}) {
    EXPECT_EQ(b->SortColumn, 6);
    EXPECT_EQ(b->SortDirection, 1);
    EXPECT_EQ(b->SeriesShown, d.SeriesShown);
    EXPECT_EQ(b->Rows, d.Rows);
    EXPECT_EQ(b->ArrayWaveHeight, d.ArrayWaveHeight);
  }
}

}  // namespace

namespace {

bool NotANumberText(const std::string& text) {
  for (const char* bad : {"NAN", "INF", "nan", "inf"})
    if (text.find(bad) != std::string::npos) return true;
  return false;
}

// A period of 1e200 s made the wave length infinite (deep water) or undefined (h = 10 m): such
// inputs, and the others outside the formula's range, are refused at their own input.
TEST(SurfSimilarity, RefusesNonPhysicalInputs) {
  GravityAcc = g;
  const struct {
    double H, T;
    bool Deep;
    double h, Cot;
    int Field;
  } cases[] = {
      {1, 1e200, true, 0, 2, 1}, {1, 1e200, false, 10, 2, 1}, {0, 8, true, 0, 2, 0},
      {1e308, 8, true, 0, 2, 0}, {1, 8, false, 1e308, 2, 2},  {1, 8, false, 0, 2, 2},
      {1, 8, true, 0, 0, 3},     {1, 8, true, 0, 1e300, 3},   {1, std::nan(""), true, 0, 2, 1}};
  for (const auto& c : cases) {
    const TInputRefusal r = CheckSurfSimilarity(c.H, c.T, c.Deep, c.h, c.Cot);
    EXPECT_EQ(r.Field, c.Field) << c.H << " " << c.T << " " << c.h << " " << c.Cot;
    EXPECT_NE(r.Text.find("must lie between"), std::string::npos);
  }
  // Deep water needs no depth; at the ends of the ranges the result is finite.
  EXPECT_FALSE(CheckSurfSimilarity(1, 8, true, 0, 2).Refused());
  for (const double T : {0.01, 3600.0})
    for (const bool deep : {true, false}) {
      ASSERT_FALSE(CheckSurfSimilarity(100, T, deep, 11000, 1e6).Refused());
      const double xi = SurfSimilarity(100, T, deep, 11000, 1e6);
      EXPECT_TRUE(std::isfinite(xi) && xi > 0) << T;
      EXPECT_FALSE(NotANumberText(SurfSimilarityText(xi)));
    }
}

// A wave steeper than Miche's limit or higher than 0.78 h breaks: the result carries a note.
TEST(SurfSimilarity, BreakingWavesAreNoted) {
  GravityAcc = g;
  EXPECT_EQ(SurfSimilarityWarning(1, 8, true, 0), "");
  EXPECT_EQ(SurfSimilarityWarning(1, 8, false, 10), "");
  // Deep water: H/L0 = 2 / (g 1 / 2 pi) = 1.28, far above 0.142.
  EXPECT_NE(SurfSimilarityWarning(2, 1, true, 0).find("breaking limit"), std::string::npos);
  // H = 1 m in 0.5 m of water.
  EXPECT_NE(SurfSimilarityWarning(1, 10, false, 0.5).find("breaks"), std::string::npos);
}

TEST(Shoaling, RefusesNonPhysicalInputs) {
  GravityAcc = g;
  TShoalingInputs base;
  base.H1 = 1, base.T = 8, base.h1 = 20, base.AngleDeg = 10, base.h2 = 5, base.H1Text = "1";
  const struct {
    void (*Set)(TShoalingInputs&);
    int Field;
  } cases[] = {
      {[](TShoalingInputs& s) { s.T = 1e200; }, 1},     {[](TShoalingInputs& s) { s.H1 = 0; }, 0},
      {[](TShoalingInputs& s) { s.AngleDeg = 90; }, 2}, {[](TShoalingInputs& s) { s.h1 = -1; }, 3},
      {[](TShoalingInputs& s) { s.h2 = 1e308; }, 4},
  };
  for (const bool nonlinear : {false, true})
    for (const auto& c : cases) {
      TShoalingInputs in = base;
      in.Nonlinear = nonlinear;
      c.Set(in);
      const TShoalingOutputs r = ComputeShoaling(in);
      EXPECT_EQ(r.Refusal.Field, c.Field) << r.Refusal.Text;
      for (const auto& t : r.Texts) EXPECT_TRUE(t.empty());
    }
  const TShoalingOutputs ok = ComputeShoaling(base);
  EXPECT_FALSE(ok.Refusal.Refused());
  for (const auto& t : ok.Texts) EXPECT_FALSE(NotANumberText(t)) << t;
}

TEST(WaveHeightDistribution, RefusesNonPhysicalInputs) {
  const struct {
    std::int32_t Model;
    double Hm, Hm0, Depth, Cot;
    int Field;
  } cases[] = {{kRayleigh, 1e308, 0, 0, 0, 0},
               {kRayleigh, 0, 0, 0, 0, 0},
               {kGlukhovsky, 2, 0, 1, 0, 0},
               {kGlukhovsky, 1, 0, 1e308, 0, 2},
               {kBattjesGroenendijk, 0, 1e-300 * 0, 5, 20, 1},
               {kBattjesGroenendijk, 0, 1, 0, 20, 2},
               {kBattjesGroenendijk, 0, 1, 5, 0, 3}};
  for (const auto& c : cases) {
    const TDistributionResult r = ComputeDistribution({c.Model, c.Hm, c.Hm0, c.Depth, c.Cot}, 1);
    EXPECT_FALSE(r.Refusal.empty()) << c.Model << " " << c.Hm << " " << c.Hm0;
    EXPECT_EQ(r.RefusalField, c.Field) << r.Refusal;
    EXPECT_TRUE(r.Row.empty());
  }
}

// Battjes & Groenendijk (2000): Hrms = (0.6725 + 0.2025 Hm0/h) Hm0 and Htr = (0.35 + 5.8 tan b) h.
// From Htr/Hrms = 2.75 on the waves are not depth limited and the distribution is Rayleigh's
// with Hrms = Hm0 / sqrt(2). Rayleigh in closed form: H_P = Hrms sqrt(ln 1/P), the mean of the
// highest fraction p is Hrms (sqrt(ln 1/p) + sqrt(pi)/2 erfc(sqrt(ln 1/p)) / p).
namespace {
double RayleighHighest(double p, double hrms) {
  const double x = std::sqrt(std::log(1.0 / p));
  return hrms * (x + std::sqrt(std::numbers::pi) / 2.0 * std::erfc(x) / p);
}
void ExpectRayleighOfHm0(const TDistributionResult& r, double Hm0) {
  const double hrms = Hm0 / std::sqrt(2.0);
  const double P[6] = {1.0, 1.0 / 3.0, 0.1, 0.02, 0.01, 0.001};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.Values[i] / RayleighHighest(P[i], hrms), 1.0, 1e-3);
  for (int i = 3; i < 6; ++i)
    EXPECT_NEAR(r.Values[i] / (hrms * std::sqrt(std::log(1.0 / P[i]))), 1.0, 1e-6);
  // Battjes & Groenendijk's own rule: said, but no warning on a right result.
  EXPECT_NE(r.Note.find("Rayleigh"), std::string::npos) << r.Note;
}
}  // namespace

TEST(WaveHeightDistribution, BattjesGroenendijkIsRayleighOfHm0PastItsTable) {
  const double Hm0 = 1.0, h = 4.0;
  const double hrms = (0.6725 + 0.2025 * Hm0 / h) * Hm0;
  // The slope at which Htr/Hrms is r (all between 1:20 and 1:250 here).
  const auto cotFor = [&](double r) { return 1.0 / ((r * hrms / h - 0.35) / 5.8); };
  const TDistributionResult before =
      ComputeDistribution({kBattjesGroenendijk, 0, Hm0, h, cotFor(2.7499)}, 1);
  ASSERT_TRUE(before.Refusal.empty()) << before.Refusal;
  EXPECT_EQ(before.Warning, "");
  EXPECT_EQ(before.Note, "");
  for (const double r : {2.7501, 3.0}) {
    SCOPED_TRACE(r);
    const TDistributionResult after =
        ComputeDistribution({kBattjesGroenendijk, 0, Hm0, h, cotFor(r)}, 1);
    ASSERT_TRUE(after.Refusal.empty()) << after.Refusal;
    ExpectRayleighOfHm0(after, Hm0);
    EXPECT_EQ(after.Warning, "");
    for (const std::string& cell : after.Row) EXPECT_FALSE(NotANumberText(cell));
  }
  // Deep water: Hm0 2 m in 20 m and in 100 m of water (the depth-based Hrms would be 2.0 % and
  // 4.3 % lower).
  for (const double depth : {20.0, 100.0}) {
    SCOPED_TRACE(depth);
    const TDistributionResult deep =
        ComputeDistribution({kBattjesGroenendijk, 0, 2.0, depth, 100.0}, 1);
    ExpectRayleighOfHm0(deep, 2.0);
    EXPECT_EQ(deep.Warning, "");
  }
  // Below the switch the composite heights grow steadily with Htr/Hrms.
  double previous = 0;
  for (double r = 2.5; r < 2.75; r += 0.01) {
    const double h13 =
        ComputeDistribution({kBattjesGroenendijk, 0, Hm0, h, cotFor(r)}, 1).Values[1];
    if (previous > 0) {
      EXPECT_LT(std::fabs(h13 - previous), 2e-3 * previous) << r;
    }
    previous = h13;
  }
}

TEST(WaveHeightDistribution, BattjesGroenendijkOutsideItsFittedRange) {
  struct Case {
    double Hm0, Depth, Cot;
    bool refused;
    const char* note;  // nullptr: no note
  };
  for (const Case c : {
           // Inside: 1:100, Hm0/h 0.5, depth limited (Htr/Hrms about 1.05).
           Case{1.0, 2.0, 100.0, false, nullptr},
           // Hm0 far above the depth (H1/3 came out at 6 m in 5 cm of water) and below the
           // smallest wave height.
           Case{1.0, 0.05, 100.0, true, nullptr},
           Case{1e-5, 1.0, 100.0, true, nullptr},
           // A steep and a very gentle foreshore, and a sea close to the breaker limit.
           Case{1.0, 2.0, 10.0, false, "outside the slopes 1:20 to 1:250"},
           Case{1.0, 2.0, 400.0, false, "outside the slopes 1:20 to 1:250"},
           Case{1.5, 2.0, 100.0, false, "depth-limited ratios"},
       }) {
    SCOPED_TRACE(std::to_string(c.Hm0) + " " + std::to_string(c.Depth) + " " +
                 std::to_string(c.Cot));
    const TDistributionResult r =
        ComputeDistribution({kBattjesGroenendijk, 0, c.Hm0, c.Depth, c.Cot}, 1);
    EXPECT_EQ(!r.Refusal.empty(), c.refused) << r.Refusal;
    if (c.refused) {
      EXPECT_EQ(r.RefusalField, 1);
      EXPECT_TRUE(r.Row.empty());
      continue;
    }
    if (c.note) {
      EXPECT_NE(r.Warning.find(c.note), std::string::npos) << r.Warning;
    } else {
      EXPECT_EQ(r.Warning, "");
    }
  }
  // A near-vertical slope puts the transition far above every wave: Rayleigh of Hm0, metres
  // and not kilometres.
  const TDistributionResult wall = ComputeDistribution({kBattjesGroenendijk, 0, 1.0, 2.0, 0.01}, 1);
  ASSERT_TRUE(wall.Refusal.empty()) << wall.Refusal;
  ExpectRayleighOfHm0(wall, 1.0);
  EXPECT_NE(wall.Warning.find("1:20 to 1:250"), std::string::npos) << wall.Warning;
}

TEST(Hindcast, RefusesNonPhysicalInputs) {
  THindcastInputs base;
  base.z = 10, base.Uz = 20, base.tHours = 6, base.RL = 1, base.RT = 1.1, base.FetchKm = 50;
  base.h = 10, base.UsesDepth = true;
  EXPECT_FALSE(CheckHindcastInputs(base).Refused());
  const struct {
    void (*Set)(THindcastInputs&);
    int Field;
  } cases[] = {
      {[](THindcastInputs& i) { i.z = 0; }, 0},
      {[](THindcastInputs& i) { i.Uz = 1e308; }, 1},
      {[](THindcastInputs& i) { i.tHours = -1; }, 2},
      {[](THindcastInputs& i) { i.RL = 0; }, 3},
      {[](THindcastInputs& i) { i.RT = 4; }, 4},
      {[](THindcastInputs& i) { i.FetchKm = 1e300; }, 5},
      {[](THindcastInputs& i) { i.h = 0; }, 6},
  };
  for (const auto& c : cases) {
    THindcastInputs in = base;
    c.Set(in);
    EXPECT_EQ(CheckHindcastInputs(in).Field, c.Field);
  }
  THindcastInputs deep = base;
  deep.UsesDepth = false;
  deep.h = 0;
  EXPECT_FALSE(CheckHindcastInputs(deep).Refused());
  // The ends of the ranges give finite results by each method.
  GravityAcc = g;
  THindcastInputs gale = base;
  gale.Uz = 60, gale.RL = 1.5, gale.RT = 1.2;  // 108 m/s over water
  EXPECT_EQ(CheckHindcastInputs(gale).Field, 1);
  for (const double U : {0.01, 100.0})
    for (const double t : {1e-3, 1000.0})
      for (const double F : {1e-3, 1e5})
        for (const double h : {0.01, 11000.0}) {
          EXPECT_TRUE(HindcastResultFinite(SPMHindcastDeepWater(U, 10, t * 3600, F * 1000)));
          EXPECT_TRUE(HindcastResultFinite(SPMHindcastShallowWater(U, 10, t * 3600, F * 1000, h)))
              << U << " " << t << " " << F << " " << h;
          EXPECT_TRUE(HindcastResultFinite(HurdleStiveHindcast(U, 10, t * 3600, F * 1000, h)));
        }
}

}  // namespace
