/*
 * Runs the elevation worker on small binary files of cosines or zeros whose results can be worked
 * out by hand. The worker cases build an input, pass it to a TElevationWorker, run it and then
 * inspect its per-channel slots, the picked results or both. They cover given and estimated
 * periods, an error confined to one channel, a missing sample frequency and a record without
 * waves. The last case checks the groupiness window rule without a worker.
 */
#include "analysis/timeseries/regular_elevation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_test_support.h"
#include "analysis/timeseries/elevation_worker.h"

namespace {

using marelog::testing::IrregularInput;
using marelog::testing::RunSynchronously;
using marelog::testing::SumOfCosines;
using marelog::testing::TElevationWorker;
using marelog::testing::TTempFolder;
using marelog::testing::WaitFinished;
using marelog::testing::WriteBinaryDataFile;

// Wave type 1 selects the regular analysis, and the bichromatic cases overwrite it with 2. Both
// analysis flags are off although the cases expect results, so these analyses must not depend on
// them.
TTimeSeriesAnalysisResultsInputWaveElevationRecord RegularInput(const std::string& file, double fs,
                                                                int nch) {
  auto in = IrregularInput(file, fs, nch);
  in.WaveType = 1;
  in.DoFreqDomainAnalysisElevation = false;
  in.DoTimeDomainAnalysisElevation = false;
  in.RegularAnalysisOrder = 5;
  return in;
}

TEST(RegularElevation, GivenPeriodIsScaledAndTheHeightFollows) {
  TTempFolder folder;
  const std::string file = folder.File("regular.bin");
  // Model scale: a = 0.04 m, T = 1.2 s, 60 s at 20 Hz; prototype at scale 25: T = 6 s, H = 2 m.
  WriteBinaryDataFile(file, {SumOfCosines(1200, 20.0, {{0.04, 1.0 / 1.2, 0.3}})});
  // A period of 1.2 takes the scaling branch and 0.0 the estimation branch; both have to end at
  // the same wave.
  for (const double given : {1.2, 0.0}) {
    SCOPED_TRACE(given);
    auto in = RegularInput(file, 20.0, 1);
    in.LengthScale = 25.0;
    in.RegularWavePeriod1 = given;
    in.WaterDepth = {0.8};
    in.PointsToSkipStart = -1;  // regular runs skip nothing automatically
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    ASSERT_EQ(w.ErrorStrTimeDomain[0], "");
    if (given > 0.0) {
      // The given period is only scaled, 1.2 × √25 = 6, and can be compared exactly; the estimate
      // needs a tolerance.
      EXPECT_DOUBLE_EQ(w.Tm[0], 6.0);
    } else {
      EXPECT_NEAR(w.Tm[0], 6.0, 1e-3);
    }
    // Twice the amplitude at prototype scale: 2 × 0.04 × 25 = 2 m.
    EXPECT_NEAR(w.Hm[0], 2.0, 0.01);
    EXPECT_EQ(w.EtaArray[0].size(), 1000u);
    // The height has to agree with the crest-to-trough range of the reconstructed period to within
    // rounding.
    EXPECT_NEAR(w.EtaMax[0] - w.EtaMin[0], w.Hm[0], 1e-9);
    EXPECT_NEAR(w.Skewness_beta1[0], 0.0, 0.01);
    // A sine has a fourth moment of 3/8 and a variance of 1/2 for unit amplitude, so its kurtosis
    // is 0.375 / 0.25 = 1.5. Nothing is subtracted for the normal distribution.
    EXPECT_NEAR(w.Kutosis_beta2[0], 1.5, 0.01);
    EXPECT_EQ(w.PointsToSkipStartUsed[0], -1);
    EXPECT_EQ(w.ProgressThisFileTimeDomainAnalysis.Value(0), 1.0);
    // The job text still names the last step that was set, since finishing a channel does not
    // clear it.
    EXPECT_EQ(w.Job(), "Ch 1/1: Skewness, Kurtosis && Atiltness");
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh results;
    w.PickResultsFromThreadRegular(results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Succesfull);
    EXPECT_DOUBLE_EQ(results[0].WavePeriod, w.Tm[0]);
    EXPECT_DOUBLE_EQ(results[0].H, w.Hm[0]);
    // The water depth comes back as entered, not multiplied by the length scale of 25.
    EXPECT_DOUBLE_EQ(results[0].WaterDepth, 0.8);
    ASSERT_FALSE(results[0].AmpFreqDomain.empty());
    // The first harmonic is at prototype scale: 0.04 × 25 = 1 m.
    EXPECT_NEAR(results[0].AmpFreqDomain[0], 1.0, 0.01);
    EXPECT_EQ(results[0].EtaArray.size(), 1000u);
    EXPECT_FALSE(results[0].ErrorSpectrum.empty());
  }
}

TEST(RegularElevation, AnErrorInTheAnalysisFailsOnlyItsChannel) {
  TTempFolder folder;
  const std::string file = folder.File("regular.bin");
  WriteBinaryDataFile(file, {SumOfCosines(1200, 20.0, {{0.03, 1.0 / 1.2, 0.0}}),
                             SumOfCosines(1200, 20.0, {{0.04, 1.0 / 1.2, 0.0}}),
                             SumOfCosines(1200, 20.0, {{0.05, 1.0 / 1.2, 0.0}})});
  auto in = RegularInput(file, 20.0, 3);
  // Channel 2 calibrates to values whose squares overflow: the fit cannot give finite results.
  in.Gauge1CalibFunction[1] = "X*1E300";
  in.RegularWavePeriod1 = 1.2;
  TElevationWorker w;
  w.PassParametersToThread(in);
  // Started on its own thread here, so the test has to wait for the end before it reads any
  // results.
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  // The file still counts as calculated; the failure shows only in the result of its channel.
  EXPECT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadRegular(results);
  w.ResultsPicked.store(true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[1].Succesfull);
  EXPECT_TRUE(results[1].ErrorStr.starts_with("Error in regular wave analysis. "))
      << results[1].ErrorStr;
  EXPECT_EQ(results[1].Reliabillity, 3);
  EXPECT_TRUE(results[0].Succesfull);
  EXPECT_TRUE(results[2].Succesfull);
  // The neighbours of the failed channel keep their own heights, 2 × 0.03 and 2 × 0.05. The
  // different amplitudes would reveal results stored under the wrong channel.
  EXPECT_NEAR(results[0].H, 0.06, 1e-3);
  EXPECT_NEAR(results[2].H, 0.10, 1e-3);
}

TEST(RegularElevation, MissingSampleFrequencyIsAChannelError) {
  TTempFolder folder;
  const std::string file = folder.File("regular.bin");
  WriteBinaryDataFile(file, {SumOfCosines(1200, 20.0, {{0.04, 1.0 / 1.2, 0.0}})});
  auto in = RegularInput(file, 0.0, 1);
  // Giving the period keeps the run off the estimation branch, whose failure text lacks the prefix
  // expected below.
  in.RegularWavePeriod1 = 1.2;
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  EXPECT_TRUE(w.ErrorStrTimeDomain[0].starts_with("Error in regular wave analysis. "))
      << w.ErrorStrTimeDomain[0];
  EXPECT_EQ(w.ReliabillityTimeDomain[0], 3);
  EXPECT_TRUE(w.CalcSuccesFull.load());
}

TEST(RegularElevation, PeriodEstimationFailure) {
  TTempFolder folder;
  const std::string file = folder.File("still.bin");
  // A flat record has no period to find, and no period is set here, so both wave types have to end
  // in the estimation error.
  WriteBinaryDataFile(file, {TDynamicVector(1200, 0.0)});
  for (const int waveType : {1, 2}) {
    auto in = RegularInput(file, 20.0, 1);
    in.WaveType = waveType;
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    EXPECT_EQ(w.ErrorStrTimeDomain[0], "Error in wave period estimation") << waveType;
    EXPECT_EQ(w.ReliabillityTimeDomain[0], 3);
  }
}

TEST(BichromaticElevation, BothAmplitudesAndTheWaveStatistics) {
  TTempFolder folder;
  const std::string file = folder.File("bichromatic.bin");
  // T1 = 1.0 s, a1 = 0.03 m; T2 = 1.25 s, a2 = 0.02 m; groups of 5 s, 180 s at 20 Hz.
  WriteBinaryDataFile(file, {SumOfCosines(3600, 20.0, {{0.03, 1.0, 0.2}, {0.02, 0.8, 1.1}})});
  struct Case {
    double p1, p2;
    double first, second;  // expected periods
    double a1, a2;         // expected first-harmonic amplitudes of rows 0 and 1
  };
  // The first case keeps the order in which the periods were given. In the other two at least one
  // is missing, so both are estimated and 1.25 s comes first, which swaps the expected amplitudes
  // as well.
  for (const Case c :
       {Case{1.0, 1.25, 1.0, 1.25, 0.03, 0.02}, Case{0.0, 1.25, 1.25, 1.0, 0.02, 0.03},
        Case{0.0, 0.0, 1.25, 1.0, 0.02, 0.03}}) {
    SCOPED_TRACE(c.p1);
    auto in = RegularInput(file, 20.0, 1);
    in.WaveType = 2;
    in.RegularWavePeriod1 = c.p1;
    in.RegularWavePeriod2 = c.p2;
    in.RegularAnalysisOrder = 2;
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    ASSERT_EQ(w.ErrorStrTimeDomain[0], "");
    EXPECT_NEAR(w.WavePeriods[0][0], c.first, 1e-3 * c.first);
    EXPECT_NEAR(w.WavePeriods[0][1], c.second, 1e-3 * c.second);
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh results;
    w.PickResultsFromThreadBichromatic(results);
    ASSERT_EQ(results.size(), 1u);
    const auto& r = results[0];
    EXPECT_TRUE(r.Succesfull);
    ASSERT_GE(r.AmpFreqDomain.size(), 2u);
    EXPECT_NEAR(r.AmpFreqDomain[0][0], c.a1, 1e-3);
    EXPECT_NEAR(r.AmpFreqDomain[1][0], c.a2, 1e-3);
    // The whole record is reconstructed, 180 s × 20 Hz = 3600 samples, unlike the single period of
    // a regular wave.
    EXPECT_EQ(r.EtaArray.size(), 3600u);
    // The reconstructed record: the highest wave where both crests meet.
    EXPECT_NEAR(r.Statistics.Hmax, 0.1, 0.005);
    // The larger component has a period of 1.0 s, so 180 s hold roughly 180 waves; the bound
    // leaves room at the ends.
    EXPECT_GT(r.Statistics.NumOfWaves, 150);
    // The variances of the two cosines add up, a²/2 each: √((0.0009 + 0.0004) / 2) ≈ 0.0255 m.
    EXPECT_NEAR(r.Statistics.eta_RMS, std::sqrt((0.03 * 0.03 + 0.02 * 0.02) / 2.0), 1e-3);
    EXPECT_GT(r.Statistics.GFTimeDomain, 0.3);
    EXPECT_EQ(r.GFWindowSize, 100);  // four periods of 1.25 s at 20 Hz
    EXPECT_EQ(r.HilbertFilterLength, AutomaticHilbertFilterLength(20.0, 0, 3600));
    EXPECT_EQ(w.ProgressThisFileTimeDomainAnalysis.Value(0), 1.0);
  }
}

TEST(BichromaticElevation, GroupinessWindowRule) {
  EXPECT_EQ(BichromaticGFWindowSize(20.0, 1.0, 1.25), 100);
  // The longer period comes first this time: 4 × 10 × 2.5 = 100.
  EXPECT_EQ(BichromaticGFWindowSize(10.0, 2.5, 1.0), 100);
}

}  // namespace
