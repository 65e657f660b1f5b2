/*
 * Checks the comment and reliability rules by direct calls, then the elevation analyses end to
 * end. The end-to-end tests synthesise a series with known energy and waves, write it to a binary
 * file in a temporary folder, hand the worker its parameters and run it synchronously. Results are
 * then read from the worker's per-channel arrays, or from the picked result records where the
 * success flags matter. Parameters must be passed before the run and results read after it; each
 * test builds its own folder and worker, so none depends on another.
 */
#include "analysis/timeseries/irregular_elevation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/timeseries/elevation_test_support.h"
#include "analysis/timeseries/elevation_worker.h"
#include "numeric/standard_spectra.h"
#include "numeric/synthesis.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

using marelog::testing::IrregularInput;
using marelog::testing::RunSynchronously;
using marelog::testing::SumOfCosines;
using marelog::testing::TElevationWorker;
using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;

// The cases bracket the limits from both sides. For the analysis itself 0.96 is silent, 0.93 warns
// and 0.8 is critical; for the period calculation alone 0.92 is still silent, 0.8 only warns and
// 0.7 is critical. The percentage is (1 - R) * 100 with one decimal, so 0.93 prints 7.0.
TEST(IrregularElevationRules, BandPassEnergy) {
  // The limits passed below are 0.012345 and 0.4567, so this text also fixes the rounding to three
  // significant digits.
  const std::string suffix = " (Hm0L = 0.0123 , Hm0H = 0.457).";
  struct Case {
    double r;
    bool onlyForPeriods;
    int level;
    std::string comment;
  };
  const Case cases[] = {
      {0.93, false, 1, "7.0 % of the energy is removed by bandpass filter" + suffix},
      {0.8, false, 2, "20.0 % of the energy is removed by bandpass filter" + suffix},
      {0.8, true, 1,
       "20.0 % of the energy is removed by bandpass filter for period calculation" + suffix},
      {0.7, true, 2,
       "30.0 % of the energy is removed by bandpass filter for period calculation" + suffix},
      {0.96, false, 0, ""},
      {0.92, true, 0, ""},
  };
  for (const Case& c : cases) {
    const TBandPassEnergyCheck check = CheckBandPassEnergy(c.r, c.onlyForPeriods, 0.012345, 0.4567);
    EXPECT_EQ(check.Level, c.level) << c.r;
    EXPECT_EQ(check.Comment, c.comment);
  }
}

TEST(IrregularElevationRules, SpectrumLength) {
  // 300 samples per T02: N250 = 75000, N500 = 150000.
  const double fs = 10.0, T02 = 30.0;
  const std::string shortText = "Time series too short to give reliable results.";
  const std::string blocksText = "Not enough subseries to give reliable results.";
  struct Case {
    long long n;
    int blocks;
    int level;
    std::string comment;
  };
  // The first three cases have 40 blocks, so only the length rule can speak: 70000 is below N250,
  // 100000 lies between the limits and 160000 is above N500. The others keep 160000 samples and
  // vary the blocks: 4 gives level 2, 7 and 9 give the comment at level 0, and 10 is the first
  // count that is silent.
  for (const Case& c :
       {Case{70000, 40, 2, shortText}, Case{100000, 40, 1, shortText}, Case{160000, 40, 0, ""},
        Case{160000, 4, 2, blocksText}, Case{160000, 7, 0, blocksText},
        Case{160000, 9, 0, blocksText}, Case{160000, 10, 0, ""}}) {
    const TLengthCheck check = CheckSpectrumLength(c.n, fs, T02, c.blocks);
    EXPECT_EQ(check.Level, c.level) << c.n << " " << c.blocks;
    EXPECT_EQ(check.Comment, c.comment) << c.n << " " << c.blocks;
  }
}

TEST(IrregularElevationRules, WaveCount) {
  const std::string text =
      "Not enough waves to give reliable estimates on waves with a low exceedance probabillity (<";
  struct Case {
    int n;
    int level;
    std::string p;
  };
  // 249 and 250 sit on both sides of the level limit while printing the same percentage: 2000 /
  // 249 and 2000 / 250 both round to 8, hence 0.8. For 300 the quotient 6.67 rounds up to 0.7, for
  // 320 the quotient 6.25 rounds down to 0.6, and a whole number prints without decimals.
  for (const Case& c : {Case{100, 2, "2"}, Case{249, 2, "0.8"}, Case{250, 1, "0.8"},
                        Case{300, 1, "0.7"}, Case{320, 1, "0.6"}}) {
    const TLengthCheck check = CheckWaveCount(c.n);
    EXPECT_EQ(check.Level, c.level) << c.n;
    EXPECT_EQ(check.Comment, text + c.p + "%).") << c.n;
  }
  // 500 is the first count without a remark; zero waves must raise, since the percentage divides
  // by the count.
  EXPECT_EQ(CheckWaveCount(500).Comment, "");
  EXPECT_EQ(CheckWaveCount(500).Level, 0);
  EXPECT_THROW(CheckWaveCount(0), EMarelogError);
}

TEST(IrregularElevation, SumOfSinesGivesSpectralAndWaveStatistics) {
  TTempFolder folder;
  const std::string file = folder.File("sines.bin");
  // Channel 1: three components, Hm0 = 4 sqrt(sum a^2 / 2). Channel 2: one sine, whose waves
  // all have height 2a and period 1/f.
  const double fs = 20.0;
  // Each component is amplitude, frequency in Hz and phase. The second has the largest amplitude,
  // so the peak period of channel 1 is 1 / 0.5 = 2 s.
  const TDynamicVector mixed =
      SumOfCosines(36000, fs, {{0.04, 0.4, 0.1}, {0.06, 0.5, 1.0}, {0.02, 0.7, 2.0}});
  const TDynamicVector sine = SumOfCosines(36000, fs, {{0.05, 0.5, 0.3}});
  WriteBinaryDataFile(file, {mixed, sine});
  TElevationWorker w;
  w.PassParametersToThread(IrregularInput(file, fs, 2));
  RunSynchronously(w);
  for (int ch = 0; ch < 2; ++ch) {
    ASSERT_EQ(w.ErrorStrFreqDomain[ch], "");
    ASSERT_EQ(w.ErrorStrTimeDomain[ch], "");
  }
  EXPECT_EQ(w.DataNoInFFTBlock[0], 2048);
  EXPECT_EQ(w.SubSeriesNo[0], 34);
  // A cosine of amplitude a has variance a^2 / 2, so m0 = 0.0056 / 2 = 0.0028 and Hm0 = 4 * 0.0529
  // = 0.212.
  const double m0 = (0.04 * 0.04 + 0.06 * 0.06 + 0.02 * 0.02) / 2.0;
  EXPECT_NEAR(w.Hm0[0], 4.0 * std::sqrt(m0), 0.01 * 4.0 * std::sqrt(m0));
  // Bins are 20 / 2048 = 0.0098 Hz apart and 0.5 Hz falls between bins 51 and 52, whose periods
  // are 2.008 and 1.969 s. The tolerance of 0.04 s admits either.
  EXPECT_NEAR(w.Tp[0], 2.0, 2.0 * 0.02);
  EXPECT_EQ(w.SpectraArray[0].size(), 1024u);

  EXPECT_NEAR(w.Hm0[1], 4.0 * 0.05 / std::sqrt(2.0), 0.01 * 4.0 * 0.05 / std::sqrt(2.0));
  EXPECT_NEAR(w.T02[1], 2.0, 0.02);
  EXPECT_NEAR(w.Hm[1], 0.1, 1e-3);
  EXPECT_NEAR(w.Hmax[1], 0.1, 1e-3);
  EXPECT_NEAR(w.Tm[1], 2.0, 1e-3);
  EXPECT_NEAR(w.Eta_RMS[1], 0.05 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(w.Skewness_beta1[1], 0.0, 1e-3);
  // Kurtosis is not reduced by 3 here: for a sine the fourth moment 3a^4 / 8 over the squared
  // variance a^4 / 4 is 1.5, where a Gaussian signal gives 3.
  EXPECT_NEAR(w.Kutosis_beta2[1], 1.5, 1e-3);
  // A regular train has no groups.
  EXPECT_LT(w.GFTimeDomain[1], 0.05);
  // 1800 s of 2 s waves: 899 whole waves, no wave-count comment.
  EXPECT_NEAR(w.NumOfWaves[1], 899, 1);
  // The wave distribution must hold one entry for each counted wave, with no spare capacity left
  // at its end.
  EXPECT_EQ(w.ArrayWaveDistribution[1].size(), static_cast<std::size_t>(w.NumOfWaves[1]));
  EXPECT_EQ(w.CommentsTimeDomain[1].find("Not enough waves"), std::string::npos);
  EXPECT_EQ(w.ProgressThisFileFreqDomainAnalysis.Value(1), 1.0);
  EXPECT_EQ(w.ProgressThisFileTimeDomainAnalysis.Value(1), 1.0);
}

TEST(IrregularElevation, JonswapSeriesGivesHm0AndTp) {
  TTempFolder folder;
  const std::string file = folder.File("jonswap.bin");
  const double fs = 20.0, Tp = 2.0;
  const int K = 36000;
  // The bins run from 0 to the Nyquist frequency at steps of 20 / 36000 Hz. Bin 0 stays zero, so
  // the spectrum gives the series no mean, which would shift the zero crossings.
  TDynamicVector S(K / 2 + 1, 0.0);
  for (int i = 1; i <= K / 2; ++i) S[i] = JonswapSpectrum(0.1, Tp, 3.3, i * fs / K);
  // The expected Hm0 comes from summing the very ordinates used for the synthesis, not from the
  // nominal 0.1, so the discretisation of the spectrum does not enter the comparison.
  double m0 = 0.0;
  for (int i = 1; i < K / 2; ++i) m0 += S[i] * fs / K;
  TDynamicVector phases, eta;
  // A fixed seed makes the sea the same on each run; with new phases every time the tolerances on
  // Tp and Hs could fail by chance.
  RandomPhasesFromSeed(K / 2, 12345, phases);
  CalcGCoefficients(0, {0, fs, 1.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, eta);
  WriteBinaryDataFile(file, {eta});
  TElevationWorker w;
  w.PassParametersToThread(IrregularInput(file, fs, 1));
  RunSynchronously(w);
  ASSERT_EQ(w.ErrorStrFreqDomain[0], "");
  ASSERT_EQ(w.ErrorStrTimeDomain[0], "");
  EXPECT_NEAR(w.Hm0[0], 4.0 * std::sqrt(m0), 0.02 * 4.0 * std::sqrt(m0));
  // The peak bin of a 34-block estimate scatters by a few bins of 0.0098 Hz.
  EXPECT_NEAR(w.Tp[0], Tp, 0.1 * Tp);
  // Zero-crossing heights of a narrow sea: Hs close to Hm0.
  EXPECT_NEAR(w.Hs[0], w.Hm0[0], 0.1 * w.Hm0[0]);
  // 1800 s hold 900 peak periods, so well over 500 waves are expected. The groupiness bounds below
  // separate an irregular sea from the regular train above, which stays under 0.05.
  EXPECT_GT(w.NumOfWaves[0], 500);
  EXPECT_GT(w.GFTimeDomain[0], 0.5);
  EXPECT_LT(w.GFTimeDomain[0], 1.2);
}

TEST(IrregularElevation, BandPassEnergyCommentAndReliabilities) {
  TTempFolder folder;
  const std::string file = folder.File("bp.bin");
  // 20 % of the energy lies at 3 Hz, outside the band 0.2 .. 1 Hz.
  const TDynamicVector x = SumOfCosines(36000, 20.0, {{0.1, 0.5, 0.0}, {0.05, 3.0, 0.4}});
  WriteBinaryDataFile(file, {x});
  // The second pass switches the frequency domain analysis off: the time domain must then still
  // find its waves in the filtered series, but carry no energy remark.
  for (const bool freqDomain : {true, false}) {
    auto in = IrregularInput(file, 20.0, 1);
    in.DoFreqDomainAnalysisElevation = freqDomain;
    in.DoBandPassFiltElevation = true;
    in.DoHighPassFiltfpIndependentElevation = true;
    in.DoLowPassFiltfpIndependentElevation = true;
    in.CutOffLowBoundLimitElevation = 0.2;
    in.CutOffTopBoundLimitElevation = 1.0;
    TElevationWorker w;
    w.PassParametersToThread(in);
    RunSynchronously(w);
    ASSERT_EQ(w.ErrorStrTimeDomain[0], "");
    const std::string marker = " % of the energy is removed by bandpass filter (Hm0L = ";
    if (freqDomain) {
      ASSERT_EQ(w.ErrorStrFreqDomain[0], "");
      const std::string& c = w.CommentsFreqDomain[0];
      const auto at = c.find(marker);
      ASSERT_NE(at, std::string::npos) << c;
      // Other remarks may precede this one, so the number is cut out between the marker and the
      // blank before it, or the start of the text when there is none.
      const auto begin = c.rfind(' ', at - 1);
      const std::string percent = c.substr(begin == std::string::npos ? 0 : begin + 1,
                                           at - (begin == std::string::npos ? 0 : begin + 1));
      EXPECT_NEAR(StrToFloatPrefix(percent), 20.0, 0.5) << c;
      // The band keeps 0.005 of a variance of 0.00625, so R = 0.8, which is critical, and both
      // domains must take over level 2.
      EXPECT_EQ(w.ReliabillityFreqDomain[0], 2);
      EXPECT_EQ(w.ReliabillityTimeDomain[0], 2);
      EXPECT_NE(w.CommentsTimeDomain[0].find(marker), std::string::npos);
      // Only the 0.1 m component may count: 0.283. With the 3 Hz part left in, Hm0 would be 0.316,
      // far outside the 1 % tolerance.
      EXPECT_NEAR(w.Hm0[0], 4.0 * 0.1 / std::sqrt(2.0), 0.01 * 4.0 * 0.1 / std::sqrt(2.0));
    } else {
      EXPECT_EQ(w.CommentsTimeDomain[0].find(marker), std::string::npos);
    }
    // The waves come from the filtered series: the ripple adds no waves.
    EXPECT_NEAR(w.NumOfWaves[0], 899, 1);
  }
}

TEST(IrregularElevation, RecordWithoutWavesFailsTheTimeDomainOnly) {
  TTempFolder folder;
  const std::string file = folder.File("offset.bin");
  // The series oscillates by 0.01 around 1.0, so it has energy for a spectrum but no down-crossing
  // of level 0.
  TDynamicVector x = SumOfCosines(6000, 20.0, {{0.01, 0.5, 0.0}});
  for (double& v : x) v += 1.0;
  WriteBinaryDataFile(file, {x});
  TElevationWorker w;
  w.PassParametersToThread(IrregularInput(file, 20.0, 1));
  RunSynchronously(w);
  // The offset left in keeps the series above the reference level: the text says so.
  const std::string reason =
      "No waves found: the series lies between 0.99 and 1.01 and never crosses the reference "
      "level 0 with the offset not modified. Remove the mean of the signal or subtract an offset "
      "inside that range.";
  EXPECT_EQ(w.ErrorStrTimeDomain[0], "Error in time domain analysis. " + reason);
  EXPECT_NE(w.CommentsTimeDomain[0].find(reason), std::string::npos) << w.CommentsTimeDomain[0];
  EXPECT_EQ(w.ReliabillityTimeDomain[0], 3);
  EXPECT_EQ(w.ErrorStrFreqDomain[0], "");
  // The picked record carries a success flag for each domain: the failed time domain leaves its
  // elevation array empty, while Hm0 from the spectrum stays usable.
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadIrregular(results);
  EXPECT_TRUE(results[0].SuccesfullFreqDomain);
  EXPECT_FALSE(results[0].SuccesfullTimeDomain);
  EXPECT_TRUE(results[0].EtaArray.empty());
  EXPECT_TRUE(std::isfinite(results[0].Hm0));
}

TEST(IrregularElevation, DemoSineNeedsItsMeanRemovedForWaves) {
  // The demo board's 0.5 + 0.5 sin(2 pi 2/3 t) lies between 0 and 1. With the offset not
  // modified it never crosses 0 and the comment says so; with the mean removed it gives its
  // 2/3 Hz waves of height 1 (the sine's 180 s hold 120 periods, 119 whole waves between the
  // first and the last down-crossing; its lowest sample is 1.1e-4). Hm0 is 4 sqrt(0.125) = 1.414
  // within the Welch estimate's 1 %, whichever offset.
  TTempFolder folder;
  const std::string file = folder.File("demo.bin");
  const double fs = 100.0;
  TDynamicVector x(18000);
  for (std::size_t k = 0; k < x.size(); ++k)
    x[k] = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * (2.0 / 3.0) * static_cast<double>(k) / fs);
  WriteBinaryDataFile(file, {x});
  // Adjustment 2 with an offset of 0.0 subtracts nothing, so it must fail just as 0 does but name
  // the given offset as the cause. Hm0 is checked for all three settings before the branches part.
  for (const std::int32_t adjustment : {0, 2, 1}) {
    SCOPED_TRACE(adjustment);
    TElevationWorker w;
    auto in = IrregularInput(file, fs, 1);
    in.OffsetAdjustment = adjustment;
    in.Offset = {0.0};
    w.PassParametersToThread(in);
    RunSynchronously(w);
    EXPECT_NEAR(w.Hm0[0], 4 * std::sqrt(0.125), 0.01 * 4 * std::sqrt(0.125));
    if (adjustment == 1) {
      EXPECT_EQ(w.ErrorStrTimeDomain[0], "");
      EXPECT_EQ(w.NumOfWaves[0], 119);
      EXPECT_NEAR(w.Hs[0], 1.0, 1e-3);
      EXPECT_NEAR(w.Tm[0], 1.5, 1e-3);
    } else {
      const std::string how =
          adjustment == 0 ? "with the offset not modified" : "with the given offset subtracted";
      EXPECT_NE(w.CommentsTimeDomain[0].find("never crosses the reference level 0 " + how),
                std::string::npos)
          << w.CommentsTimeDomain[0];
      // A period is 150 samples, so the trough at 112.5 falls midway between two samples. The
      // phase is then off by pi / 150 = 0.0209, and 0.5 * (1 - cos 0.0209) = 0.0001097; the crest
      // misses 1 by the same amount.
      EXPECT_TRUE(w.ErrorStrTimeDomain[0].starts_with(
          "Error in time domain analysis. No waves found: the series lies between 0.0001097 and "
          "0.9999 and never crosses"))
          << w.ErrorStrTimeDomain[0];
    }
  }
}

}  // namespace

namespace {

TEST(IrregularElevation, StillWaterFailsBothDomainsInsteadOfPassingNaN) {
  TTempFolder folder;
  const std::string file = folder.File("still.bin");
  // A constant series has equal minimum and maximum, so the text about a level never crossed does
  // not apply and the plain sentence is expected.
  WriteBinaryDataFile(file, {TDynamicVector(6000, 0.0)});
  TElevationWorker w;
  w.PassParametersToThread(IrregularInput(file, 20.0, 1));
  RunSynchronously(w);
  // No energy: no energy period and no waves; both domains fail instead of passing NaN.
  EXPECT_TRUE(w.ErrorStrFreqDomain[0].starts_with("Error in frequency domain analysis. "))
      << w.ErrorStrFreqDomain[0];
  EXPECT_EQ(w.ReliabillityFreqDomain[0], 3);
  EXPECT_EQ(w.ErrorStrTimeDomain[0], "Error in time domain analysis. No waves found.");
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh results;
  w.PickResultsFromThreadIrregular(results);
  EXPECT_FALSE(results[0].SuccesfullFreqDomain);
  EXPECT_FALSE(results[0].SuccesfullTimeDomain);
}

}  // namespace
