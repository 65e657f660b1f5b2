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
  const std::vector<std::string> row{"1", "Rayleigh", "1", "1.597", "2.031", "2.232", "2.421", "2.966"};
  EXPECT_EQ(r.Row, row);
  ASSERT_EQ(r.Heights.size(), 10000u);
  // Rayleigh exceedance: P = exp(-pi/4 (H/Hm)^2).
  for (int k : {0, 9, 999, 9998}) {
    const double P = (k + 1) / 10000.0;
    EXPECT_NEAR(r.Heights[static_cast<std::size_t>(k)], std::sqrt(-4 / std::numbers::pi * std::log(P)), 1e-6);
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
  } table[] = {{1, 0.2}, {100, 10}, {7, 1}, {30, 5}, {0.03, 0.005}, {2.4, 0.2}, {12, 2}, {55, 10}, {23.7, 4}};
  for (const auto& c : table) EXPECT_NEAR(DistributionLabelStep(c.range), c.step, 1e-12 * c.step) << c.range;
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
  RoundTrip(s, WriteSurfSimilarityPayload, TextWriteSurfSimilarityPayload, ReadSurfSimilarityPayload,
            TextReadSurfSimilarityPayload, sb, st);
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
