/*
 * Checks the worker on generated files whose force and line of action are known, so the expected
 * force and moment follow from simple statics. Some tests go through Start, wait for the end, pick
 * the results and set ResultsPicked; others call CalcFile on the test's own thread and read Result
 * directly. They cover scaling, failures in reading and analysis, a stop, and thresholds with a
 * low-pass filter.
 */
#include "analysis/timeseries/force_moment_worker.h"

#include <gtest/gtest.h>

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
using TForceMomentWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment;

::testing::AssertionResult WaitDone(const TForceMomentWorker& Worker) {
  return marelog::testing::WaitUntil([&] { return Worker.IsFinished(); }, "the worker to finish");
}

// A force F(t) = (1 + 0.3 sin(2 pi t / 97)) sin(2 pi t) acting at level Z (model scale): the
// moments about the transducer levels are M_i = F (Pos_i - Z). F(0) = 0, so the first sample
// has equal moments.
struct TTwoMomentFile {
  // The force acts below both transducers, with arms of 0.3 and 0.15. At 20 Hz each 1 Hz wave has
  // 20 samples.
  static constexpr double kFs = 20.0, kZ = -0.3, kPos1 = 0.0, kPos2 = -0.15;
  // Declared before file, whose initialiser calls it; members are initialised in this order.
  TTempFolder folder;
  std::string file = folder.File("m.bin");
  TDynamicVector F;
  explicit TTwoMomentFile(std::size_t N = 24000) {
    F.resize(N);
    TDynamicVector m1(N), m2(N);
    for (std::size_t k = 0; k < N; ++k) {
      const double t = static_cast<double>(k) / kFs;
      F[k] = (1.0 + 0.3 * std::sin(2 * std::numbers::pi * t / 97.0)) *
             std::sin(2 * std::numbers::pi * t);
      // With m1 = 0.3 F and m2 = 0.15 F the difference is 0.15 F, and dividing by the level
      // distance of 0.15 gives F back.
      m1[k] = F[k] * (kPos1 - kZ);
      m2[k] = F[k] * (kPos2 - kZ);
    }
    WriteBinaryDataFile(file, {m1, m2});
  }
};

TTimeSeriesAnalysisResultsInputForceMomentRecord Input(const std::string& File) {
  TTimeSeriesAnalysisResultsInputForceMomentRecord in;
  in.FileName = File;
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = TTwoMomentFile::kFs;
  in.Gauge1ChannelNoForcesAndMoments = 1;
  in.Gauge2ChannelNoForcesAndMoments = 2;
  in.Gauge1CalibFunctionForcesAndMoments = "X";
  in.Gauge2CalibFunctionForcesAndMoments = "X";
  in.AutomaticMinForceFilterConst = true;
  in.AutomaticMaxForceFilterConst = true;
  in.ForceDynAmpCorAutomaticFilterLength = true;
  in.Pos1 = TTwoMomentFile::kPos1;
  in.Pos2 = TTwoMomentFile::kPos2;
  in.PosResults = -0.5;
  in.MomentPosDirection = 1;
  return in;
}

TEST(ForceMomentWorker, ForceAndMomentInPrototypeScale) {
  TTwoMomentFile f;
  auto in = Input(f.file);
  in.LengthScale = 2.0;  // moments × 16, levels × 2: the force × 8, the moment × 16
  TForceMomentWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  ASSERT_TRUE(w.CalcSuccesFull.load()) << w.Result.ErrorStr;
  TTimeSeriesAnalysisResultsOutputForceMomentRecord r;
  w.PickResultsFromThread(r);
  w.ResultsPicked.store(true);
  ASSERT_TRUE(r.SuccesfullTimeDomain) << r.ErrorStr;
  ASSERT_EQ(r.TimeSeriesForceArray.size(), f.F.size());
  ASSERT_EQ(r.TimeSeriesMomentArray.size(), f.F.size());
  double worst = 0.0;
  for (std::size_t k = 0; k < f.F.size(); ++k) {
    worst = std::max(worst, std::fabs(r.TimeSeriesForceArray[k] - 8.0 * f.F[k]));
    // About PosResults: F (PosResults - Z) in prototype.
    worst = std::max(worst, std::fabs(r.TimeSeriesMomentArray[k] - 16.0 * f.F[k] * (-0.5 - f.kZ)));
  }
  // The output series are single precision, so an exact match with the double values cannot be
  // asked for.
  EXPECT_LT(worst, 1e-4);
  // Sample 0 had equal moments and passes as a zero force.
  EXPECT_EQ(r.TimeSeriesForceArray[0], 0.0f);
  // The envelope peaks at 1 + 0.3 = 1.3, which times 8 gives 10.4.
  EXPECT_NEAR(r.FMax, 8.0 * 1.3, 0.05);
  EXPECT_NEAR(r.FMin, -8.0 * 1.3, 0.05);
  // The moment about a level below the line of action has the opposite sign of the force.
  EXPECT_NEAR(r.MMax, 16.0 * 0.2 * 1.3, 0.05);
  // 24000 samples at 20 Hz hold 1200 waves, and scaling does not change their number. The margin
  // of 1 leaves room for the ends of the record.
  EXPECT_NEAR(r.NumOfMaxPeaksForces, 1200, 1);
  EXPECT_NEAR(r.NumOfMinPeaksMoments, 1200, 1);
  EXPECT_FALSE(r.WeibullFitForceMaxExtremesError);
  EXPECT_FALSE(r.WeibullFitMomentMinExtremesError);
  // The parameter is reported with the sign of the minima it was fitted to.
  EXPECT_LT(r.AWeibullBestFitMomentMinExtremes, 0.0);
  // No filter was asked for, so the start value is still there.
  EXPECT_EQ(r.CutOffTopBound, 1e99);
  EXPECT_EQ(w.Job(), "Fitting Distributions");
  EXPECT_EQ(w.ProgressThisFileTimeDomainAnalysis.load(), 1.0);
}

TEST(ForceMomentWorker, EqualLevelsFailTheFile) {
  TTwoMomentFile f(4000);
  auto in = Input(f.file);
  in.Pos2 = in.Pos1;
  TForceMomentWorker w;
  w.PassParametersToThread(in);
  // Runs without a thread. Reading and the pipeline succeed, and the equal levels are noticed only
  // in the conversion.
  EXPECT_FALSE(w.CalcFile());
  EXPECT_EQ(w.Result.ErrorStr, "Error in time domain analysis. Division by zero.");
  EXPECT_EQ(w.Result.ReliabillityForces, 3);
  EXPECT_EQ(w.Result.ReliabillityMoments, 3);
}

TEST(ForceMomentWorker, ReadFailuresAndTooFewSamples) {
  TTwoMomentFile f(4000);
  {
    auto in = Input(f.file);
    in.Gauge2ChannelNoForcesAndMoments = 5;  // not in the file
    TForceMomentWorker w;
    w.PassParametersToThread(in);
    EXPECT_FALSE(w.CalcFile());
    // A position of 0 means the text starts with these words; whatever follows them is left open.
    EXPECT_EQ(w.Result.ErrorStr.rfind("Error in reading data", 0), 0u) << w.Result.ErrorStr;
    EXPECT_EQ(w.Result.ReliabillityForces, 3);
    EXPECT_EQ(w.Result.ReliabillityMoments, 3);
  }
  {
    auto in = Input(f.file);
    in.FormatDataFile = "NoSuchFormat";
    TForceMomentWorker w;
    w.PassParametersToThread(in);
    EXPECT_FALSE(w.CalcFile());
    EXPECT_EQ(w.Result.ErrorStr, "Error in reading data");
    EXPECT_EQ(w.Result.ReliabillityMoments, 3);
  }
  {
    TTempFolder folder;
    const std::string file = folder.File("short.bin");
    // Three samples can be read but not analysed. The error text must survive the pick while the
    // series stay empty.
    WriteBinaryDataFile(file, {TDynamicVector{1, 2, 3}, TDynamicVector{0, 1, 1}});
    TForceMomentWorker w;
    w.PassParametersToThread(Input(file));
    w.Start();
    ASSERT_TRUE(WaitDone(w));
    EXPECT_FALSE(w.CalcSuccesFull.load());
    TTimeSeriesAnalysisResultsOutputForceMomentRecord r;
    w.PickResultsFromThread(r);
    w.ResultsPicked.store(true);
    EXPECT_FALSE(r.SuccesfullTimeDomain);
    EXPECT_EQ(r.ErrorStr, "Error in time domain analysis. Too few samples.");
    EXPECT_EQ(r.ReliabillityForces, 3);
    EXPECT_TRUE(r.TimeSeriesForceArray.empty());
  }
}

TEST(ForceMomentWorker, StopAtACheckpoint) {
  TTwoMomentFile f(4000);
  TForceMomentWorker w;
  w.PassParametersToThread(Input(f.file));
  // The stop is requested before Start, so the outcome does not hang on how fast the worker runs.
  w.Terminate();
  w.StopWhenPossible.store(true);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  EXPECT_TRUE(w.ThreadFinishedCalc.load());
  EXPECT_FALSE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputForceMomentRecord r;
  w.PickResultsFromThread(r);
  w.ResultsPicked.store(true);
  EXPECT_FALSE(r.SuccesfullTimeDomain);
  // The empty text is what sets a stop apart from a failed file.
  EXPECT_EQ(r.ErrorStr, "");
}

}  // namespace

namespace {

TEST(ForceMomentWorker, MomentThresholdsAloneAndTheBandPass) {
  // Force without thresholds, moment with model-scale thresholds (× λ⁴ = 1): only moment peaks
  // beyond them count. A fixed low-pass at 3 Hz keeps the 1 Hz waves and their envelope.
  TTwoMomentFile f(24000);
  auto in = Input(f.file);
  in.ThresholdForceScaleType = 0;
  in.ThresholdMomentScaleType = 1;
  in.MaxMomentThresholdForcesAndMoments = 0.22;  // the moment about -0.5 is -0.2 F: |M| <= 0.26
  in.MinMomentThresholdForcesAndMoments = -0.22;
  in.DoBandPassFiltForces = true;
  in.DoLowPassFiltfpIndependentForces = true;
  in.CutOffTopBoundLimitForces = 3.0;
  in.LowPassFiltfpIndependentScaleForces = 1;
  TForceMomentWorker w;
  w.PassParametersToThread(in);
  ASSERT_TRUE(w.CalcFile()) << w.Result.ErrorStr;
  const auto& r = w.Result;
  EXPECT_EQ(r.CutOffTopBound, 3.0);
  // CalcFile itself only resets this value to 0, so the 1 must have come from the pipeline through
  // the progress hook.
  EXPECT_EQ(w.ProgressThisFileBandPassFilt.load(), 1.0);
  EXPECT_NEAR(r.NumOfMaxPeaksForces, 1200, 2);
  // Moment crests reach 0.2 (1 + 0.3 sin), which exceeds 0.22 only where the sine is above 1/3.
  // That is about 39 % of the envelope period, or some 470 of the 1200 waves, enough to fall short
  // of 1000 but not of 0.
  EXPECT_LT(r.NumOfMaxPeaksMoments, 1200);
  EXPECT_GT(r.NumOfMaxPeaksMoments, 0);
  // The bound lies a little under the threshold of 0.22, yet it still rejects the crests in the
  // low half of the envelope.
  for (const auto& p : r.MaxMomentArray) EXPECT_GT(p[0], 0.2);
  // Fewer than 1000 moment maxima: the moments carry the remark, the forces do not.
  EXPECT_NE(r.CommentsMoments.find("estimates on moments"), std::string::npos);
  EXPECT_EQ(r.CommentsForces.find("Not enough peaks"), std::string::npos);
  EXPECT_GE(r.ReliabillityMoments, 1);
}

}  // namespace
