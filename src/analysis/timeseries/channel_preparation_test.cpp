/*
 * Checks how a wave or pressure record is prepared for analysis: the rules for down-sampling,
 * block and filter lengths, then skips, band-pass filtering and pressure conversion in a whole
 * worker run. The rule tests call free functions directly. The worker tests write synthetic
 * records to a temporary folder, change a few fields of an IrregularInput, hand it over with
 * PassParametersToThread and only then call RunSynchronously, after which the worker's arrays can
 * be read without waiting. Index 0 of those arrays is the single channel of the input, and an
 * empty ErrorStrFreqDomain stands for a channel prepared without failure.
 */
#include "analysis/timeseries/channel_preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/timeseries/elevation_test_support.h"
#include "analysis/timeseries/elevation_worker.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

using marelog::testing::IrregularInput;
using marelog::testing::RunSynchronously;
using marelog::testing::SumOfCosines;
using marelog::testing::TElevationWorker;
using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;

// The skip counts the samples dropped after a kept one, so the kept rate is fs / (skip + 1). The
// ratio is rounded up: 100 / 30 = 3.33 becomes 4, skip 3, and the kept 25 Hz stays below the
// requested 30 Hz. A request above the file's rate, zero or negative drops nothing.
TEST(ElevationRules, DownSampleSkip) {
  struct Case {
    double fs, requested;
    int skip;
  };
  for (const Case c : {Case{100, 25, 3}, Case{100, 30, 3}, Case{100, 100, 0}, Case{100, 50, 1},
                       Case{100, 200, 0}, Case{100, 0, 0}, Case{100, -5, 0}}) {
    EXPECT_EQ(ElevationDownSampleSkip(c.fs, c.requested), c.skip) << c.fs << " / " << c.requested;
  }
}

TEST(ElevationRules, AutomaticBlockLength) {
  // 50 s at 20 Hz give 1024; 69 blocks are too many, 2048 gives 34.
  EXPECT_EQ(AutomaticFFTBlockLength(20.0, 0, 36000, 0.5), 2048);
  // A block starts every 2048 * (1 - 0.5) = 1024 samples: (36000 - 2048) / 1024 = 33.2, so 33
  // blocks follow the first.
  EXPECT_EQ(WelchBlockCount(36000, 2048, 0.5), 34);
  EXPECT_EQ(WelchBlockCount(36000, 1024, 0.5), 69);
  // A short record: 1024 holds 4 blocks, 512 the first with at least 8 (10).
  EXPECT_EQ(AutomaticFFTBlockLength(20.0, 0, 3000, 0.5), 512);
  EXPECT_EQ(WelchBlockCount(3000, 512, 0.5), 10);
  // Down-sampling shortens the 50 s rule: 100 Hz / 4 = 25 Hz needs 2048 (28 blocks).
  EXPECT_EQ(AutomaticFFTBlockLength(100.0, 3, 30000, 0.5), 2048);
  // A record of a few samples cannot hold the blocks: an error, never a block of 1 or 0.
  EXPECT_THROW(AutomaticFFTBlockLength(20.0, 0, 5, 0.5), EMarelogError);
  // With an overlap of 1 the step between blocks would be 0 samples, so no count exists and the
  // call is refused.
  EXPECT_THROW(WelchBlockCount(1000, 16, 1.0), EMarelogError);
}

TEST(ElevationRules, AutomaticHilbertLength) {
  // At the same 40 Hz the short record gets the shorter filter: the length depends on the samples
  // available as well as on the rate.
  EXPECT_EQ(AutomaticHilbertFilterLength(40.0, 0, 6000), 512);
  EXPECT_EQ(AutomaticHilbertFilterLength(40.0, 0, 100000), 1024);
  EXPECT_EQ(AutomaticHilbertFilterLength(100.0, 3, 100000), 1024);
}

// One channel of the binary file, prepared and analysed on the calling thread.
struct PreparedRun {
  // Must stay before file: members are initialised in order of declaration, and the initialiser of
  // file calls folder.
  TTempFolder folder;
  std::string file = folder.File("data.bin");
};

TEST(ChannelPreparation, DownSampledAutomaticStartSkipIsCountedInSamplesOfTheFile) {
  PreparedRun run;
  // 100 Hz file read at 25 Hz (every 4th sample): 100 kept samples of still water, then a
  // wave train of 2 s period starting with its trough half.
  const int n = 40000;
  TDynamicVector x(n, 0.0);
  for (int m = 400; m < n; ++m) x[m] = -0.05 * std::sin(2.0 * std::numbers::pi * (m - 400) / 200.0);
  WriteBinaryDataFile(run.file, {x});
  auto in = IrregularInput(run.file, 100.0, 1);
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 25.0;
  in.PointsToSkipStart = -1;
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  EXPECT_EQ(w.DownSampleSkip, 3);
  EXPECT_EQ(w.ErrorStrFreqDomain[0], "");
  EXPECT_EQ(w.PointsToSkipStartUsed[0], 400);
  EXPECT_EQ(w.PointsToSkipEndUsed[0], 0);
  // 40000 / 4 = 10000 kept samples less the 100 still ones leave 9900. Taking the reported 400 for
  // kept samples would leave 9600.
  EXPECT_EQ(w.EtaArray[0].size(), static_cast<std::size_t>(n / 4 - 100));
}

TEST(ChannelPreparation, AutomaticSkipWithoutValidWavesSkipsNothing) {
  PreparedRun run;
  // A wave riding on an offset never crosses zero: no pair of valid waves at either end.
  TDynamicVector x = SumOfCosines(6000, 20.0, {{0.01, 0.5, 0.0}});
  for (double& v : x) v += 1.0;
  WriteBinaryDataFile(run.file, {x});
  auto in = IrregularInput(run.file, 20.0, 1);
  in.PointsToSkipStart = -1;
  in.PointsToSkipEnd = -1;
  in.DoTimeDomainAnalysisElevation = false;
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  EXPECT_EQ(w.ErrorStrFreqDomain[0], "");
  // Finding no waves is not a failure: the error text stays empty and both ends of the record are
  // kept.
  EXPECT_EQ(w.PointsToSkipStartUsed[0], 0);
  EXPECT_EQ(w.PointsToSkipEndUsed[0], 0);
}

TEST(ChannelPreparation, BandPassOnlyForPeriodsKeepsTheUnfilteredSignal) {
  PreparedRun run;
  // A 0.5 Hz wave with a 3 Hz ripple; the filter keeps 0.2 .. 1 Hz.
  const TDynamicVector x = SumOfCosines(8192, 20.0, {{0.1, 0.5, 0.0}, {0.02, 3.0, 0.3}});
  WriteBinaryDataFile(run.file, {x});
  for (const bool onlyForPeriods : {false, true}) {
    auto in = IrregularInput(run.file, 20.0, 1);
    in.DoBandPassFiltElevation = true;
    in.DoHighPassFiltfpIndependentElevation = true;
    in.DoLowPassFiltfpIndependentElevation = true;
    in.CutOffLowBoundLimitElevation = 0.2;
    in.CutOffTopBoundLimitElevation = 1.0;
    in.BandpassOnlyForPeriodCalcElevation = onlyForPeriods;
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    ASSERT_EQ(w.ErrorStrFreqDomain[0], "");
    ASSERT_EQ(w.ErrorStrTimeDomain[0], "");
    EXPECT_DOUBLE_EQ(w.CutOffLowBound[0], 0.2);
    EXPECT_DOUBLE_EQ(w.CutOffTopBound[0], 1.0);
    EXPECT_EQ(w.ProgressThisFileBandPassFilt.Value(0), 1.0);
    // The analysed series holds the ripple only when the filter served the periods alone.
    double ripple = 0.0;
    const TDynamicVector& eta = w.EtaArray[0];
    // Leaves out 50 s at both ends, away from edge effects of the filter. Writing k + 1000 < size
    // rather than size - 1000 keeps a short series from wrapping the unsigned difference.
    for (std::size_t k = 1000; k + 1000 < eta.size(); ++k) {
      ripple = std::max(ripple, std::abs(eta[k] - x[k]));
    }
    if (onlyForPeriods) {
      EXPECT_LT(ripple, 1e-6);
    } else {
      // Without the ripple the series differs from x by the ripple's amplitude, provided that the
      // 0.1 wave passes the filter nearly unchanged.
      EXPECT_NEAR(ripple, 0.02, 0.003);
    }
  }
}

// The failure table: each failure writes both texts with reliabilities 3 and the file goes on.
TEST(ChannelPreparation, FailureTexts) {
  TTempFolder folder;
  const std::string file = folder.File("data.bin");
  const TDynamicVector wave = SumOfCosines(6000, 20.0, {{0.05, 0.5, 0.0}});
  WriteBinaryDataFile(file, {wave});
  // A pressure record whose mean gives h = -0.05 m (transducer on the bed, rho g = 9816 Pa/m).
  const std::string pressureFile = folder.File("pressure.bin");
  TDynamicVector pressure = wave;
  const double rhoG = GravityAcc.load() * 1000.0;
  // The wave covers 6000 / 20 = 300 s, 150 whole periods, and averages to zero. The mean is
  // therefore -0.05 * 9816 = -490.8 Pa, which divided by rho g gives back -0.05 m.
  for (double& v : pressure) v = -0.05 * rhoG + 100.0 * v;
  WriteBinaryDataFile(pressureFile, {pressure});
  const std::string zeroFile = folder.File("zero.bin");
  WriteBinaryDataFile(zeroFile, {TDynamicVector(6000, 0.0)});

  // edit turns a sound input into a failing one, and text is how the error text must begin. edit
  // is a plain function pointer, so its lambdas cannot capture; a case that needs another file
  // derives the name from in.FileName.
  struct Case {
    const char* name;
    void (*edit)(TTimeSeriesAnalysisResultsInputWaveElevationRecord&);
    std::string text;
  };
  const std::string missing = folder.File("missing.bin");
  // For "DAT" TChannelReader returns Failed without a message, so the expected text names no
  // reason. In the last case 6000 - 5995 = 5 samples remain.
  const Case cases[] = {
      {"unknown format",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) { in.FormatDataFile = "DAT"; },
       "Error in reading data"},
      {"channel outside the file",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) { in.Gauge1ChannelNo = {4}; },
       "Error in reading data. Error in file format (channel 4 is not in the file, which holds "
       "1 channels)"},
      {"KVX channel not in the table",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         in.FormatDataFile = "BinaerGWK16Bit";
       },
       "Error in reading data. Channel 1 is not in the channel table of the data file"},
      {"band without a spectral peak",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         // Above the Nyquist frequency of 10 Hz: no bin of the spectrum lies inside.
         in.DoBandPassFiltElevation = true;
         in.DoHighPassFiltfpIndependentElevation = true;
         in.DoLowPassFiltfpIndependentElevation = true;
         in.CutOffLowBoundLimitElevation = 20.0;
         in.CutOffTopBoundLimitElevation = 30.0;
       },
       "Error in bandpass filtering. No spectral peak inside the cut-off band."},
      {"peak-dependent cut-off of a record without energy",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         // "data.bin" has 8 characters: cutting them leaves the folder, to which the other name is
         // added.
         in.FileName = in.FileName.substr(0, in.FileName.size() - 8) + "zero.bin";
         in.DoBandPassFiltElevation = true;
         in.DoHighPassFiltfpDependentElevation = true;
         in.CutOffLowBoundLimitFactorElevation = 0.5;
       },
       "Error in bandpass filtering. "},
      {"automatic skip of a record without energy",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         in.FileName = in.FileName.substr(0, in.FileName.size() - 8) + "zero.bin";
         // This edit does not switch the filter on, yet the expected text is the filter's: the
         // automatic skip also needs a spectral peak.
         in.PointsToSkipStart = -1;
       },
       "Error in bandpass filtering. No spectral peak inside the cut-off band."},
      {"negative automatic water depth",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         in.FileName = in.FileName.substr(0, in.FileName.size() - 8) + "pressure.bin";
         in.DataType = 1;
         in.AutomaticWaterDepth = true;
       },
       "Calculated Water depth is less or equal to zero (h=-0.05m)"},
      {"pressure transducer height missing",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) {
         in.DataType = 1;
         // A positive depth gets this case past the water depth check, so that the missing height
         // is what stops it.
         in.WaterDepth = {0.5};
         in.ElevationPressure.clear();
       },
       "Error in converting to pressure. no height of the pressure transducer is given for the "
       "channel"},
      {"too short for the spectrum blocks",
       [](TTimeSeriesAnalysisResultsInputWaveElevationRecord& in) { in.PointsToSkipStart = 5995; },
       "Error in analysing channel. the series of 5 samples is too short for the spectrum "
       "blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = IrregularInput(file, 20.0, 1);
    c.edit(in);
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    EXPECT_TRUE(w.ErrorStrFreqDomain[0].starts_with(c.text)) << w.ErrorStrFreqDomain[0];
    EXPECT_EQ(w.ErrorStrTimeDomain[0], w.ErrorStrFreqDomain[0]);
    EXPECT_EQ(w.ReliabillityFreqDomain[0], 3);
    EXPECT_EQ(w.ReliabillityTimeDomain[0], 3);
    // The failure must also reach the picked results, not only the worker's own arrays.
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
    w.PickResultsFromThreadIrregular(results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].SuccesfullFreqDomain);
    EXPECT_FALSE(results[0].SuccesfullTimeDomain);
    EXPECT_EQ(results[0].ErrorStrTimeDomain, w.ErrorStrTimeDomain[0]);
    EXPECT_EQ(results[0].ReliabillityTimeDomain, 3);
  }
}

TEST(ChannelPreparation, MissingFileIsAReadError) {
  TTempFolder folder;
  auto in = IrregularInput(folder.File("none.bin"), 20.0, 1);
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  EXPECT_TRUE(w.ErrorStrFreqDomain[0].starts_with("Error in reading data. "))
      << w.ErrorStrFreqDomain[0];
  EXPECT_EQ(w.ReliabillityFreqDomain[0], 3);
}

TEST(ChannelPreparation, PressureWithGivenDepthIsConverted) {
  TTempFolder folder;
  const std::string file = folder.File("p.bin");
  // A 0.25 Hz pressure wave at the bed of 0.5 m water, depth given.
  const double rhoG = GravityAcc.load() * 1000.0;
  const double a = 0.02;
  // The amplitude is 0.02 * 9816 = 196 Pa at the bed. The surface wave must come out higher than
  // 0.02 m, because wave pressure fades with depth.
  const TDynamicVector p = SumOfCosines(8192, 10.0, {{a * rhoG, 0.25, 0.0}});
  WriteBinaryDataFile(file, {p});
  auto in = IrregularInput(file, 10.0, 1);
  in.DataType = 1;
  in.WaterDepth = {0.5};
  in.ElevationPressure = {0.0};
  in.DoPresConvCutOff = true;
  in.PresConvCutOffHValue = 5.0;
  in.DoTimeDomainAnalysisElevation = false;
  TElevationWorker w;
  w.PassParametersToThread(in);
  RunSynchronously(w);
  ASSERT_EQ(w.ErrorStrFreqDomain[0], "");
  // Linear theory: eta amplitude = p / (rho g K), K = 1 / cosh(k h) at the bed.
  const double L = [] {
    double k = 0.1;  // solve w^2 = g k tanh(k h)
    const double om = 2.0 * std::numbers::pi * 0.25, g = GravityAcc.load();
    // Each pass lands on the other side of the root and shrinks the error by only about 8 % near
    // it, hence the many passes. k settles near 0.724 per metre, a wave length of about 8.7 m.
    for (int it = 0; it < 200; ++it) k = om * om / (g * std::tanh(k * 0.5));
    return 2.0 * std::numbers::pi / k;
  }();
  const double expected = a * std::cosh(2.0 * std::numbers::pi / L * 0.5);
  // A cosine has the variance a^2 / 2, so Hm0 = 4 a / sqrt(2). cosh(0.362) = 1.066 gives a =
  // 0.0213 m and Hm0 = 0.0603 m; unconverted pressure would give 0.0566 m, outside the 3 %
  // allowed.
  EXPECT_NEAR(w.Hm0[0], 4.0 * expected / std::sqrt(2.0), 0.03 * 4.0 * expected / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(w.WaterDepth[0], 0.5);
}

}  // namespace
