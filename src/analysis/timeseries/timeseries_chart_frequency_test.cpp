/*
 * Checks the frequency chart helpers with small hand-made records whose points, bar areas and axis
 * limits can be worked out by hand. The first cases take an input record with sample rate and
 * length scale, add an output record for one wave type and compare the resulting series. The last
 * case works on the test parameters of two files and applies the change, reset and remove commands
 * one after another, so later expectations in a block depend on the earlier calls.
 */
#include "analysis/timeseries/timeseries_chart_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using InRec = TTimeSeriesAnalysisResultsInputWaveElevationRecord;

// Sets only the sample rate and the scale; cases that need down-sampling switch it on in the
// returned record.
InRec Input(double Fs, double Scale) {
  InRec in;
  in.SampleFreq = Fs;
  in.LengthScale = Scale;
  return in;
}

TEST(TsFreqChart, DownSamplingStep) {
  // A ratio that is not whole goes up to the next whole step: 100 / 40 = 2.5 gives 3 and 100 / 30
  // = 3.33 gives 4, while 100 / 50 stays 2. Switched off, or with a target frequency of 0, the
  // step is 1.
  struct Case {
    bool enable;
    double fs, fd;
    std::int32_t k;
  } cases[] = {{true, 100, 40, 3},  {true, 100, 50, 2}, {true, 100, 30, 4},
               {false, 100, 40, 1}, {true, 100, 0, 1},  {true, 100, 100, 1}};
  for (const auto& c : cases) {
    InRec in = Input(c.fs, 1);
    in.EnableDownSampling = c.enable;
    in.DownSamplingFrequency = c.fd;
    EXPECT_EQ(ElevationDownSamplingStep(in), c.k) << c.fs << " " << c.fd;
  }
  // 100 to 40 Hz: bins of a 33.33 Hz record.
  InRec in = Input(100, 1);
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 40;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord o;
  // A block of 4 samples gives 4 / 2 = 2 drawn bins. Mode 2 has no half-bin shift, so bin 1 lies
  // at 33.33 / 4 = 8.33 Hz. Using the requested 40 Hz instead of the reached rate would give 10
  // Hz.
  o.DataNoInFFTBlock = 4;
  o.SpectraArray = {1, 2, 0, 0};
  const auto s = IrregularFreqChartPoints(in, o, 2);
  ASSERT_EQ(s.Spectrum.Count(), 2u);
  EXPECT_NEAR(s.Spectrum.x[1], 100.0 / 3.0 / 4.0, 1e-12);
}

TEST(TsFreqChart, IrregularPointsAndAxes) {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord o;
  o.DataNoInFFTBlock = 16;
  o.SpectraArray = {0, 1, 4, 1, 0, 0, 0, 0, 9};  // the value past N/2 is not drawn
  // Scale 4 halves the frequencies: df = 16 / (2 * 16) = 0.5.
  for (std::int32_t mode : {0, 1, 3}) {
    const auto s = IrregularFreqChartPoints(Input(16, 4), o, mode);
    ASSERT_TRUE(s.Ok);
    ASSERT_EQ(s.Spectrum.Count(), 8u);
    // Mode 0 moves each point left by half of df = 0.5, which puts bin 0 at -0.25 Hz. The other
    // modes draw at the bin frequency itself.
    const double h = mode == 0 ? 0.25 : 0.0;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(s.Spectrum.x[i], 0.5 * i - h);
    // The 9 behind bin 7 must not count here either, or the peak and with it fp would move out of
    // the drawn range.
    EXPECT_DOUBLE_EQ(s.Peak, 4.0);
    // fp = 1.0 Hz (bin 2), f99 = 1.5 Hz (bin 3): the axis ends at 3 fp.
    EXPECT_DOUBLE_EQ(s.BottomMax, 3.0);
  }
  // Largest density at bin 0: fp = 0 and the axis ends at f99.
  o.SpectraArray = {5, 1, 1, 0, 0, 0, 0, 0};
  // With scale 1 the bin width is 16 / 16 = 1 Hz. The running sum 5, 6, 7 reaches 99 % of 7 only
  // at bin 2, hence 2.0 Hz, and 3 fp = 0 loses against it.
  EXPECT_DOUBLE_EQ(IrregularFreqChartPoints(Input(16, 1), o, 2).BottomMax, 2.0);
  EXPECT_FALSE(IrregularFreqChartPoints(Input(16, 1), {}, 2).Ok);
  EXPECT_DOUBLE_EQ(FreqChartLeftMax(4.0, 2.0), 4.4);
  EXPECT_DOUBLE_EQ(FreqChartLeftMax(0.0, 0.0), 0.0);
  EXPECT_EQ(EffectiveSpectraPlotMode(3, kWaveTypeRegular), 0);
  EXPECT_EQ(EffectiveSpectraPlotMode(3, kWaveTypeIrregular), 3);
}

TEST(TsFreqChart, RegularBarsHoldTheHarmonicVariance) {
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord o;
  o.WavePeriod = 0.5;                // f0 = 2 Hz
  o.ErrorSpectrum.assign(10, 0.01);  // de = 10 / 10 = 1 Hz: K = 2, w = 1
  o.ErrorSpectrum[3] = 0.2;
  o.AmpFreqDomain = {1.0, 0.5};
  const auto s = RegularFreqChartPoints(Input(20, 1), o);
  ASSERT_TRUE(s.Ok);
  // Bars are centred on 2 and 4 Hz and 1 Hz wide, so they start at 1.5 and 3.5 Hz. Heights are
  // 1.0² / 2 = 0.5 and 0.5² / 2 = 0.125, with a zero point before each.
  const double x[] = {0.5, 1.5, 2.5, 3.5}, y[] = {0.0, 0.5, 0.0, 0.125};
  ASSERT_EQ(s.Spectrum.Count(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(s.Spectrum.x[i], x[i]);
    EXPECT_DOUBLE_EQ(s.Spectrum.y[i], y[i]);  // bar of width 1: height = a^2 / 2
  }
  // Bin 0 is left out, so 10 values give 9 points; the first is bin 1 at 1 Hz less half a bin.
  ASSERT_EQ(s.Error.Count(), 9u);
  EXPECT_DOUBLE_EQ(s.Error.x[0], 0.5);
  EXPECT_DOUBLE_EQ(s.LeftMax, 1.1 * 0.5);
  EXPECT_DOUBLE_EQ(s.BottomMax, 5.0);
  o.ErrorSpectrum.assign(1, 0.0);  // de = 10 Hz: no bin per wave frequency
  EXPECT_FALSE(RegularFreqChartPoints(Input(20, 1), o).Ok);
}

TEST(TsFreqChart, BichromaticBarsAreCentredOnTheComponents) {
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord o;
  o.WavePeriod1 = 2.0;  // 0.5 Hz
  o.WavePeriod2 = 1.0 / 0.6;
  // The rows hold the amplitudes of the first component, of the second component with its double
  // frequency, and of the sum frequency.
  o.AmpFreqDomain = {{0.2}, {0.1, 0.05}, {0.01}};
  o.SpecErrorFreqDomain = {0, 1, 2};
  const auto s = BichromaticFreqChartPoints(Input(12, 1), o);
  ASSERT_TRUE(s.Ok);
  // This equals 0.04 x 0.6, just below a quarter of the frequency gap, 0.1 / 4 = 0.025.
  const double w = 0.024;
  ASSERT_EQ(s.Spectrum.Count(), 12u);
  const double fc[] = {0.5, 0.6, 1.2, 1.1};
  const double a[] = {0.2, 0.1, 0.05, 0.01};
  for (int b = 0; b < 4; ++b) {
    // Each bar takes three points; the second and third are its left and right edge, and height
    // times width must give a² / 2.
    EXPECT_NEAR(s.Spectrum.x[3 * b + 1], fc[b] - w / 2, 1e-12);
    EXPECT_NEAR(s.Spectrum.x[3 * b + 2], fc[b] + w / 2, 1e-12);
    EXPECT_NEAR(s.Spectrum.y[3 * b + 1] * w, a[b] * a[b] / 2, 1e-12);
  }
  ASSERT_EQ(s.Error.Count(), 2u);
  EXPECT_DOUBLE_EQ(s.Error.x[0], 1.0);  // de = 6 / 3 = 2
  EXPECT_NEAR(s.BottomMax, 2.5 * 0.6, 1e-12);

  // The shorter period first: the same components, bars as wide as the closer frequencies
  // allow (min(0.04 * 0.5, 0.1 / 4) = 0.02), the difference frequency positive.
  std::swap(o.WavePeriod1, o.WavePeriod2);
  // The fourth row adds the difference frequency, making five bars and 15 points. The second row
  // now belongs to 0.5 Hz, so its double frequency is 1.0 Hz.
  o.AmpFreqDomain = {{0.2}, {0.1, 0.05}, {0.01}, {0.03}};
  const auto t = BichromaticFreqChartPoints(Input(12, 1), o);
  ASSERT_TRUE(t.Ok);
  ASSERT_EQ(t.Spectrum.Count(), 15u);
  const double w2 = 0.02;
  const double fc2[] = {0.6, 0.5, 1.0, 1.1, 0.1};
  const double a2[] = {0.2, 0.1, 0.05, 0.01, 0.03};
  for (int b = 0; b < 5; ++b) {
    EXPECT_NEAR(t.Spectrum.x[3 * b + 1], fc2[b] - w2 / 2, 1e-12) << b;
    EXPECT_NEAR(t.Spectrum.x[3 * b + 2], fc2[b] + w2 / 2, 1e-12) << b;
    EXPECT_NEAR(t.Spectrum.y[3 * b + 1] * w2, a2[b] * a2[b] / 2, 1e-12) << b;
  }
}

TDataFileTestParameters WithOverride(std::size_t n, std::int32_t spectrum) {
  TDataFileTestParameters p;
  p.ChannelSpecParOverride.resize(n);
  // The inner list must be resized before its first element is written.
  for (auto& e : p.ChannelSpecParOverride) e.resize(1), e[0].Spectrum = spectrum;
  return p;
}

// The files have three and two channels, so channel index 2 exists in the first file only. The
// override lists start empty.
TTimeSeriesFileInputs TwoFiles() {
  TTimeSeriesFileInputs in;
  in.NoDataFiles = 2;
  in.Gauge1ChannelNo = {{1, 2, 3}, {1, 2}};
  in.FilesTestParameters.resize(2);
  return in;
}

TEST(TsFreqChart, TargetCommandsByScope) {
  const TDataFileTestParameters dialog = WithOverride(3, 7);
  {
    auto in = TwoFiles();
    in.FilesTestParameters[0] = WithOverride(5, 1);
    ChangeTargetSpectra(in, 0, 2, TTargetScope::AllChannelsInThisFile, dialog);
    EXPECT_EQ(in.FilesTestParameters[0].ChannelSpecParOverride.size(), 3u);  // cut to n_f
    EXPECT_EQ(in.FilesTestParameters[0].ChannelSpecParOverride[0][0].Spectrum, 7);
  }
  {
    auto in = TwoFiles();
    ChangeTargetSpectra(in, 0, 2, TTargetScope::ThisChannelInAllFiles, dialog);
    EXPECT_EQ(in.FilesTestParameters[0].ChannelSpecParOverride.size(), 3u);
    EXPECT_TRUE(in.FilesTestParameters[1].ChannelSpecParOverride.empty());  // n = 2: skipped
    // Unlike the change command, remove does not skip the second file: it extends the list up to
    // index 2 and leaves the entries below it empty.
    RemoveTargetSpectra(in, 0, 2, TTargetScope::ThisChannelInAllFiles);
    ASSERT_EQ(in.FilesTestParameters[1].ChannelSpecParOverride.size(), 3u);  // grown
    EXPECT_EQ(in.FilesTestParameters[1].ChannelSpecParOverride[2][0].Spectrum, -1);
    EXPECT_TRUE(in.FilesTestParameters[1].ChannelSpecParOverride[0].empty());
  }
  {
    auto in = TwoFiles();
    ChangeTargetSpectra(in, 1, 1, TTargetScope::AllChannelsInAllFiles, dialog);
    EXPECT_EQ(in.FilesTestParameters[0].ChannelSpecParOverride.size(), 3u);
    EXPECT_EQ(in.FilesTestParameters[1].ChannelSpecParOverride.size(), 2u);
    ResetTargetSpectra(in, 1, 1, TTargetScope::ThisChannelInAllFiles);
    EXPECT_TRUE(in.FilesTestParameters[0].ChannelSpecParOverride[1].empty());
    EXPECT_FALSE(in.FilesTestParameters[0].ChannelSpecParOverride[0].empty());
    // This scope drops the whole list, where the single-channel reset above emptied one entry and
    // kept the list length.
    ResetTargetSpectra(in, 1, 1, TTargetScope::AllChannelsInAllFiles);
    EXPECT_TRUE(in.FilesTestParameters[0].ChannelSpecParOverride.empty());
  }
  {
    // The dialog holds no entry for the channel: the wider commands do nothing.
    auto in = TwoFiles();
    ChangeTargetSpectra(in, 0, 2, TTargetScope::AllChannelsInAllFiles, WithOverride(1, 7));
    EXPECT_TRUE(in.FilesTestParameters[0].ChannelSpecParOverride.empty());
    // This scope takes over the dialog's parameters as a whole and does not look up entry 2, so
    // the single entry arrives.
    ChangeTargetSpectra(in, 0, 2, TTargetScope::ThisChannel, WithOverride(1, 7));
    EXPECT_EQ(in.FilesTestParameters[0].ChannelSpecParOverride.size(), 1u);
  }
  {
    // Remove keeps an existing first element's values and drops the others.
    auto in = TwoFiles();
    // Channel 0 has an empty entry, channel 1 has two elements and channel 2 has no entry, so one
    // call covers creating, cutting and growing.
    in.FilesTestParameters[0].ChannelSpecParOverride = {{}, {TSpecParameters{}, TSpecParameters{}}};
    in.FilesTestParameters[0].ChannelSpecParOverride[1][0].WaveHeight = 2.5;
    RemoveTargetSpectra(in, 0, 0, TTargetScope::AllChannelsInThisFile);
    const auto& L = in.FilesTestParameters[0].ChannelSpecParOverride;
    ASSERT_EQ(L.size(), 3u);
    ASSERT_EQ(L[1].size(), 1u);
    EXPECT_EQ(L[1][0].Spectrum, -1);
    EXPECT_DOUBLE_EQ(L[1][0].WaveHeight, 2.5);
  }
}

}  // namespace
