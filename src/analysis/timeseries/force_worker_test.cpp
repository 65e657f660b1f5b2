#include "analysis/timeseries/force_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "analysis/timeseries/elevation_test_support.h"
#include "testing/test_support.h"

namespace {

using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;
using TForceWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces;

template <typename W>
::testing::AssertionResult WaitDone(const W& Worker) {
  return marelog::testing::WaitUntil([&] { return Worker.IsFinished(); }, "the worker to finish");
}

// A force record of Waves waves of period Period (s) at SampleFreq (a multiple of 4 samples per
// wave): each wave a sine cycle whose crest is 1 + 0.5 k/Waves and whose trough is
// -(1 + 0.25 k/Waves), k the wave number, so that every peak differs and the largest crest and
// deepest trough are known; crest k is sample k P + P/4 (P samples per wave).
TDynamicVector ForceWaves(int Waves, double Period, double SampleFreq) {
  const int perWave = static_cast<int>(std::lround(Period * SampleFreq));
  TDynamicVector x;
  for (int k = 0; k < Waves; ++k) {
    const double crest = 1.0 + 0.5 * k / Waves;
    const double trough = 1.0 + 0.25 * k / Waves;
    for (int j = 0; j < perWave; ++j) {
      const double c = std::sin(2 * std::numbers::pi * j / perWave);
      x.push_back(c > 0 ? crest * c : trough * c);
    }
  }
  return x;
}

TTimeSeriesAnalysisResultsInputForceRecord ForceInput(const std::string& File, double SampleFreq,
                                                      int NCh) {
  TTimeSeriesAnalysisResultsInputForceRecord in;
  in.FileName = File;
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = SampleFreq;
  for (int c = 1; c <= NCh; ++c) {
    in.Gauge1ChannelNo.push_back(c);
    in.Gauge1CalibFunction.push_back("X");
    in.Offset.push_back(0.0);
    in.MinForceThreshold.push_back(0.0);
    in.MaxForceThreshold.push_back(0.0);
  }
  in.AutomaticMinForceFilterConst = true;
  in.AutomaticMaxForceFilterConst = true;
  in.ForceDynAmpCorAutomaticFilterLength = true;
  in.ForceDynAmpCorFilterLength = 64;
  return in;
}

TEST(ForceWorker, PeaksInPrototypeScaleWithTheirStatisticsAndFits) {
  TTempFolder folder;
  const std::string file = folder.File("f.bin");
  // 1200 waves of 1 s at 40 Hz, 2 channels: the second is the first times 2.
  TDynamicVector f = ForceWaves(1200, 1.0, 40.0);
  TDynamicVector g = f;
  for (double& v : g) v *= 2.0;
  WriteBinaryDataFile(file, {f, g});
  auto in = ForceInput(file, 40.0, 2);
  in.LengthScale = 4.0;  // forces × 64, times × 2, frequencies / 2
  TForceWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  ASSERT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputForceArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  ASSERT_EQ(out.size(), 2u);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const auto& r = out[c];
    ASSERT_TRUE(r.SuccesfullTimeDomain) << r.ErrorStrTimeDomain;
    const double scale = 64.0 * (c + 1);
    // One crest per wave (the rising end of the record counts as one more maximum).
    EXPECT_NEAR(r.NumOfMaxPeaks, 1200, 1);
    EXPECT_NEAR(r.NumOfMinPeaks, 1200, 1);
    EXPECT_NEAR(r.FMax, scale * (1 + 0.5 * 1199 / 1200), 1e-5 * scale);
    EXPECT_NEAR(r.FMin, -scale * (1 + 0.25 * 1199 / 1200), 1e-5 * scale);
    // Prototype peak period 2 s at 20 Hz: spacing round(0.3 × 40) samples.
    EXPECT_EQ(r.MaxForceFilterConst, 12);
    EXPECT_EQ(r.MinForceFilterConst, 12);
    // Maxima ascending (largest last, at the last wave's crest: model 1199.25 s, prototype × 2).
    ASSERT_EQ(r.MaxForceArray.size(), static_cast<std::size_t>(r.NumOfMaxPeaks));
    EXPECT_EQ(r.MaxForceArray.back()[0], r.FMax);
    EXPECT_NEAR(r.MaxForceArray.back()[1], 2398.5, 1e-9);
    EXPECT_EQ(r.MinForceArray.back()[0], r.FMin);
    EXPECT_EQ(r.CutOffLowBound, 0.0);
    EXPECT_EQ(r.CutOffTopBound, 1e99);
    // Crests spread evenly over [1, 1.5]: the Weibull location below the smallest crest, the
    // minima fitted on magnitudes and stored with negated location and scale.
    EXPECT_FALSE(r.WeibullFitForceMaxExtremesError);
    EXPECT_LT(r.XMarkWeibullBestFitForceMaxExtremes, scale * 1.0);
    EXPECT_GT(r.AWeibullBestFitForceMaxExtremes, 0.0);
    EXPECT_FALSE(r.WeibullFitForceMinExtremesError);
    EXPECT_GT(r.XMarkWeibullBestFitForceMinExtremes, -scale * 1.0);
    EXPECT_LT(r.AWeibullBestFitForceMinExtremes, 0.0);
    EXPECT_FALSE(r.GumbelFitForceMaxExtremesError);
    EXPECT_GT(r.AGumbelBestFitForceMaxExtremes, 0.0);
    EXPECT_LT(r.AGumbelBestFitForceMinExtremes, 0.0);
    EXPECT_LT(r.BGumbelBestFitForceMinExtremes, -scale * 1.0);
    EXPECT_NEAR(r.FTimeAve, 0.0, 0.1 * scale);
    // 1200 peaks: no count remark.
    EXPECT_EQ(r.CommentsTimeDomain.find("Not enough peaks"), std::string::npos);
  }
  EXPECT_EQ(w.Job(), "Ch 2/2: Fitting Distributions");
  EXPECT_EQ(w.ProgressThisFileTimeDomainAnalysis.Value(1), 1.0);
  EXPECT_EQ(w.ProgressThisFileBandPassFilt.Value(1), 0.0);
}

TEST(ForceWorker, FewPeaksAndThresholds) {
  TTempFolder folder;
  const std::string file = folder.File("f.bin");
  WriteBinaryDataFile(file, {ForceWaves(400, 1.0, 20.0)});
  auto in = ForceInput(file, 20.0, 1);
  in.LengthScale = 10.0;
  // Model-scale thresholds × 1000: only the crests above 1.25 (half of the waves) count.
  in.ThresholdForceScaleType = 1;
  in.MaxForceThreshold = {1.25};
  in.MinForceThreshold = {-0.5};
  TForceWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& r = w.ChannelResults[0];
  ASSERT_TRUE(r.ErrorStrTimeDomain.empty()) << r.ErrorStrTimeDomain;
  EXPECT_GT(r.NumOfMaxPeaks, 150);
  EXPECT_LE(r.NumOfMaxPeaks, 200);
  EXPECT_EQ(r.NumOfMinPeaks, 400);
  for (const auto& p : r.MaxForceArray) EXPECT_GT(p[0], 1250.0);
  // 200 maxima: the smaller count names the limit round(2/200 × 1000)/10 = 1.
  EXPECT_GE(r.ReliabillityTimeDomain, 1);
  EXPECT_NE(r.CommentsTimeDomain.find(
                "(<" + FloatToStrGeneral(std::nearbyint(2000.0 / r.NumOfMaxPeaks) / 10.0) + "%)."),
            std::string::npos)
      << r.CommentsTimeDomain;
  // A threshold above every crest leaves no maxima: the division of the count rule fails it.
  in.MaxForceThreshold = {5.0};
  TForceWorker none;
  none.PassParametersToThread(in);
  none.BeginFile();
  ASSERT_TRUE(none.CalcChannel(0));
  EXPECT_EQ(none.ChannelResults[0].ErrorStrTimeDomain,
            "Error in time domain analysis. Division by zero.");
  EXPECT_EQ(none.ChannelResults[0].ReliabillityTimeDomain, 3);
}

TEST(ForceWorker, FailuresOfOneChannelLeaveTheOthers) {
  TTempFolder folder;
  const std::string file = folder.File("f.bin");
  const TDynamicVector f = ForceWaves(300, 1.0, 20.0);
  WriteBinaryDataFile(file, {f, f, f});
  auto in = ForceInput(file, 20.0, 3);
  in.Gauge1ChannelNo = {1, 7, 3};  // channel 7 is not in the file
  TForceWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  EXPECT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputForceArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].SuccesfullTimeDomain);
  EXPECT_TRUE(out[2].SuccesfullTimeDomain);
  EXPECT_FALSE(out[1].SuccesfullTimeDomain);
  EXPECT_EQ(out[1].ErrorStrTimeDomain.rfind("Error in reading data", 0), 0u);
  EXPECT_EQ(out[1].ReliabillityTimeDomain, 3);
  EXPECT_TRUE(out[1].MaxForceArray.empty());

  // A format no reader takes: the reader's failure flag, now with reliability 3.
  in.Gauge1ChannelNo = {1};
  in.FormatDataFile = "Unknown";
  TForceWorker u;
  u.PassParametersToThread(in);
  u.BeginFile();
  ASSERT_TRUE(u.CalcChannel(0));
  EXPECT_EQ(u.ChannelResults[0].ErrorStrTimeDomain, "Error in reading data");
  EXPECT_EQ(u.ChannelResults[0].ReliabillityTimeDomain, 3);
}

TEST(ForceWorker, ThreeSamplesAreTooFew) {
  TTempFolder folder;
  const std::string file = folder.File("short.bin");
  WriteBinaryDataFile(file, {TDynamicVector{1.0, -1.0, 0.5}});
  for (const bool correction : {false, true}) {
    auto in = ForceInput(file, 20.0, 1);
    in.DynamicalAmpCorrection = correction;
    in.EigenFreq = 5.0;
    in.DampingRatio = 0.05;
    in.ForceDynAmpCorFilterCutOffFactor = 0.8;
    TForceWorker w;
    w.PassParametersToThread(in);
    w.Start();
    ASSERT_TRUE(WaitDone(w));
    EXPECT_TRUE(w.CalcSuccesFull.load());
    TTimeSeriesAnalysisResultsOutputForceArrayCh out;
    w.PickResultsFromThread(out);
    w.ResultsPicked.store(true);
    EXPECT_EQ(out[0].ErrorStrTimeDomain, "Error in time domain analysis. Too few samples.");
    EXPECT_EQ(out[0].ReliabillityTimeDomain, 3);
  }
}

TEST(ForceWorker, StopAtACheckpoint) {
  TTempFolder folder;
  const std::string file = folder.File("f.bin");
  WriteBinaryDataFile(file, {ForceWaves(300, 1.0, 20.0), ForceWaves(300, 1.0, 20.0)});
  TForceWorker w;
  w.PassParametersToThread(ForceInput(file, 20.0, 2));
  w.Terminate();
  w.StopWhenPossible.store(true);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  EXPECT_TRUE(w.ThreadFinishedCalc.load());
  EXPECT_FALSE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputForceArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  for (const auto& r : out) {
    EXPECT_FALSE(r.SuccesfullTimeDomain);
    EXPECT_EQ(r.ErrorStrTimeDomain, "");
  }
}

TEST(ForceWorker, DynamicAmplificationCorrectionUndoesTheResonance) {
  // A 1 Hz force through a transducer of eigenfrequency 3 Hz and damping 0.1: amplified by
  // 1 / sqrt((1 - r^2)^2 + (2 zeta r)^2) with r = 1/3. The correction brings the crests back.
  TTempFolder folder;
  const std::string file = folder.File("amp.bin");
  const double fs = 50.0, r = 1.0 / 3.0, zeta = 0.1;
  const double gain = 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (2 * zeta * r) * (2 * zeta * r));
  const double lag = std::atan2(2 * zeta * r, 1 - r * r);
  TDynamicVector x(60000);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = gain * std::cos(2 * std::numbers::pi * 1.0 * k / fs - lag);
  }
  WriteBinaryDataFile(file, {x});
  auto in = ForceInput(file, fs, 1);
  in.DynamicalAmpCorrection = true;
  in.EigenFreq = 3.0;
  in.DampingRatio = zeta;
  in.ForceDynAmpCorFilterCutOffFactor = 0.9;
  TForceWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& res = w.ChannelResults[0];
  ASSERT_TRUE(res.ErrorStrTimeDomain.empty()) << res.ErrorStrTimeDomain;
  // 25 s of 50 Hz samples: 2048; at most a tenth of the 60000 samples.
  EXPECT_EQ(res.ForceDynAmpCorFilterLength, 2048);
  EXPECT_NEAR(res.FMaxAve, 1.0, 0.02);
  EXPECT_NEAR(res.FMinAve, -1.0, 0.02);
}

}  // namespace

namespace {

TEST(ForceWorker, DownSamplingStep) {
  struct TCase {
    bool enable;
    double target;
    int skip;
  };
  TTempFolder folder;
  for (const TCase c :
       {TCase{true, 25.0, 3}, TCase{true, 30.0, 3}, TCase{false, 25.0, 0}, TCase{true, 100.0, 0}}) {
    SCOPED_TRACE(c.target);
    auto in = ForceInput(folder.File("x.bin"), 100.0, 1);
    in.EnableDownSampling = c.enable;
    in.DownSamplingFrequency = c.target;
    TForceWorker w;
    w.PassParametersToThread(in);
    EXPECT_EQ(w.DownSampleSkip, c.skip);
  }
}

TEST(ForceWorker, BandPassFilterKeepsTheBandAndStoresItsCutOffs) {
  // Waves of 1 s plus a 5 Hz ripple of a fifth of their amplitude; a low-pass at 2 Hz removes
  // the ripple (4 % of the variance: a remark and level 1).
  TTempFolder folder;
  const std::string file = folder.File("bp.bin");
  TDynamicVector x = ForceWaves(600, 1.0, 40.0);
  for (std::size_t k = 0; k < x.size(); ++k)
    x[k] += 0.2 * std::sin(2 * std::numbers::pi * 5.0 * k / 40.0);
  WriteBinaryDataFile(file, {x});
  auto in = ForceInput(file, 40.0, 1);
  in.DoBandPassFiltForces = true;
  in.DoLowPassFiltfpIndependentForces = true;
  in.CutOffTopBoundLimitForces = 2.0;
  in.LowPassFiltfpIndependentScaleForces = 1;
  TForceWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& r = w.ChannelResults[0];
  ASSERT_TRUE(r.ErrorStrTimeDomain.empty()) << r.ErrorStrTimeDomain;
  EXPECT_EQ(r.CutOffLowBound, 0.0);
  EXPECT_EQ(r.CutOffTopBound, 2.0);
  EXPECT_EQ(w.ProgressThisFileBandPassFilt.Value(0), 1.0);
  EXPECT_EQ(r.MaxForceFilterConst, 12);  // 0.3 of the 1 s peak period at 40 Hz
  // Without the ripple the crests are the wave crests again (the band keeps the harmonics of
  // the asymmetric waves below 2 Hz, so only a little of their shape is lost).
  EXPECT_NEAR(r.FMax, 1.5, 0.1);
  EXPECT_NEAR(r.NumOfMaxPeaks, 600, 2);
}

}  // namespace

namespace {

TEST(ForceWorker, NonFiniteCalibratedSamplesFailTheChannel) {
  // 1/X of a zero sample: the channel fails as a reading error, never with a NaN result.
  TTempFolder folder;
  const std::string file = folder.File("zero.bin");
  TDynamicVector x = ForceWaves(100, 1.0, 20.0);
  x[0] = 0.0;
  WriteBinaryDataFile(file, {x});
  auto in = ForceInput(file, 20.0, 1);
  in.Gauge1CalibFunction = {"1/X"};
  TForceWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& r = w.ChannelResults[0];
  EXPECT_EQ(r.ErrorStrTimeDomain.rfind("Error in reading data", 0), 0u) << r.ErrorStrTimeDomain;
  EXPECT_EQ(r.ReliabillityTimeDomain, 3);
}

}  // namespace
