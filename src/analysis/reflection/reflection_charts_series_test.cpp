/*
 * Checks the chart series, exports and hand-overs of the reflection analysis on small hand-made
 * records, so that the expected numbers can be worked out by hand. The chart tests fill the input
 * and result records directly, without running an analysis, and compare the points, limits and
 * mark texts derived from them. The export tests write into a temporary directory, read the bytes
 * back and check that a refused export leaves no file behind. The last tests turn selected rows
 * into file indexes and pass these to the builders of the time series, 3D and signal hand-overs.
 */
#include "analysis/reflection/reflection_charts_series.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/reflection/reflection_exports.h"
#include "analysis/reflection/reflection_open_in.h"
#include "testing/test_support.h"

namespace {

using marelog::testing::TempDir;

std::string ReadAll(const std::filesystem::path& p) {
  // Binary mode keeps "\r\n" as it stands on disk; text mode could turn it into "\n" on Windows
  // and hide a wrong line end.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A spectrum at bins of 0.05 Hz: SampleFreq 1 Hz, blocks of 20 samples, model scale 1.
struct TSpectrumFile {
  TReflectionAnalysisResultsInputRecord In;
  TReflectionAnalysisIrregularResultsOutputRecord Out;
  TSpectrumFile() {
    // Bin i lies at i x 1 / 20 Hz, so the ten bins of the arrays run from 0 to 0.45 Hz.
    In.SampleFreq = 1.0;
    In.LengthScale = 1.0;
    In.NoGauges = 3;
    Out.SuccesfullFreqDomain = true;
    Out.DataNoInFFTBlock = 20;
    Out.IncidentArray.assign(10, 0.0);
    Out.ReflectedArray.assign(10, 0.0);
    Out.ErrorArray.assign(10, 0.0);
  }
};

// Bin 6 holds 1 of the 11 units of energy, so 99 % (10.89) is reached only there, at 0.3 Hz, and
// only if the reflected energy is counted too. With the peak in bin 4, 3 x 0.2 = 0.6 Hz is larger;
// with the peak in bin 1, 3 x 0.05 = 0.15 Hz is smaller and 0.3 Hz stays.
TEST(ReflectionChartSeries, PlotLimitIsThe99PercentFrequencyOrThreeTimesThePeak) {
  struct TCase {
    int peakBin;
    double expected;
  } cases[] = {{4, 0.6}, {1, 0.3}};  // 0.2 Hz peak -> 0.6 Hz; 0.05 Hz peak -> 0.3 Hz (99 %)
  for (const TCase& c : cases) {
    TSpectrumFile s;
    s.Out.IncidentArray[static_cast<std::size_t>(c.peakBin)] = 10.0;
    s.Out.ReflectedArray[6] = 1.0;  // the last energy at 0.3 Hz
    const TSpectraPlotLimits L = CalcSpectraPlotLimits(s.Out, s.In);
    EXPECT_NEAR(L.MaxFreq, c.expected, 1e-12) << c.peakBin;
    EXPECT_EQ(L.MaxDensity, 10.0);
  }
}

// The coefficient is the square root of reflected over incident density: sqrt(2.5 / 10) = 0.5 in
// bin 1. The limit is 1 % of 10 = 0.1 and must be exceeded, so bin 2 drops out while bin 3 with
// 0.2 stays. Bins left out take no place in the series, which is why point 1 lies at 0.15 Hz.
TEST(ReflectionChartSeries, ReflectionCoefficientOnlyAboveOnePercentOfTheLargestDensity) {
  TSpectrumFile s;
  s.Out.IncidentArray = {0.0, 10.0, 0.1, 0.2, 0, 0, 0, 0, 0, 0};
  s.Out.ReflectedArray = {0.0, 2.5, 0.1, 0.2, 0, 0, 0, 0, 0, 0};
  TFreqChartSwitches sw;
  sw.PlotMode = 0;
  const TFreqChartSeries r = IrregularFreqChartSeries(s.In, s.Out, sw);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.ReflCoef.Count(), 2u);  // 0.1 is not above 1 % of 10
  EXPECT_DOUBLE_EQ(r.ReflCoef.x[0], 0.05);
  EXPECT_DOUBLE_EQ(r.ReflCoef.y[0], 0.5);
  EXPECT_DOUBLE_EQ(r.ReflCoef.x[1], 0.15);
  // Stairs: spectra start half a bin below 0 Hz, the coefficient stays on the bins.
  EXPECT_DOUBLE_EQ(r.Incident.x[0], -0.025);
  EXPECT_EQ(r.Noise.Count(), 10u);  // 3 gauges without cross modes
  EXPECT_EQ(r.CrossModes.Count(), 0u);
}

TEST(ReflectionChartSeries, DownSamplingStepOfTheTimeBase) {
  TReflectionAnalysisResultsInputRecord in;
  in.SampleFreq = 100.0;
  in.LengthScale = 1.0;
  in.EnableDownSampling = true;
  struct TCase {
    double down;
    int skip;
  } cases[] = {{40.0, 2}, {50.0, 1}, {100.0, 0}, {200.0, 0}};
  // The ratios are 2.5, 2, 1 and 0.5. The first is not whole and is floored to 2, the whole ones
  // lose one (1 and 0), and a frequency above the sampling rate floors to 0.
  for (const TCase& c : cases) {
    in.DownSamplingFrequency = c.down;
    EXPECT_EQ(ReflectionDownSamplingSkip(in), c.skip) << c.down;
  }
  in.DownSamplingFrequency = 40.0;
  TReflectionAnalysisIrregularResultsOutputRecord o;
  o.SuccesfullTimeDomain = true;
  o.EtaArray = {0.1f, 0.2f, 0.3f};
  o.EtaiArray = {0.05f, 0.1f};  // shorter: only its samples are drawn
  // A skip of 2 makes drawn samples lie 3 raw samples apart, so point 1 is at 3 / 100 = 0.03 s.
  // The reflected series is total minus incident, 0.2 - 0.1 = 0.1, and the wider tolerance there
  // allows for the float arrays.
  const TTimeChartSeries t = IrregularTimeChartSeries(in, o, {});
  ASSERT_EQ(t.Total.Count(), 2u);
  EXPECT_NEAR(t.Total.x[1], 0.03, 1e-15);
  EXPECT_NEAR(t.Reflected.y[1], 0.1, 1e-7);
}

TEST(ReflectionChartSeries, WaveModelDepthSubtractsTheSlope) {
  EXPECT_NEAR(ReflectionDepthAtOutput(0.5, 0.02, 2.0), 0.46, 1e-15);
  TReflectionAnalysisResultsInputRecord in;
  in.WaterDepth = 0.5;
  in.SeaBedSlope = 0.02;
  in.TimeDomainXCoord = 2.0;
  TReflectionAnalysisRegularResultsOutputRecord o;
  o.Succesfull = true;
  o.WavePeriod = 2.0;
  // Four equal parts make the total easy to tell from any partial sum: 4 x 0.2 = 0.8 at point 1.
  o.EtaBoundIArray = o.EtaBoundRArray = o.EtaFreeIArray = o.EtaFreeRArray = {0.1, 0.2};
  TTimeChartSwitches sw;
  sw.ShowPrimaryAndBound = false;
  sw.ShowFree = false;
  const TTimeChartSeries t = RegularTimeChartSeries(in, o, sw);
  EXPECT_NEAR(t.WaveModelDepth, 0.46, 1e-15);
  EXPECT_DOUBLE_EQ(t.Total.y[1], 0.8);
  EXPECT_DOUBLE_EQ(t.Incident.y[1], 0.0);  // neither box: zero lines, the total stays
  // The time step is a thousandth of the wave period, 2 / 1000 s, and does not depend on the
  // arrays having only two samples.
  EXPECT_DOUBLE_EQ(t.Total.x[1], 0.002);
}

TEST(ReflectionChartSeries, WaveHeightDistributionAndExceedanceLabels) {
  TReflectionAnalysisIrregularResultsOutputRecord o;
  o.StatisticsI.Hm = 1.0;
  // As the mark text below shows, a row starts with period, height, time and wave number. The
  // heights rise from row to row, so the exceedance falls along the series.
  o.ArrayWaveDistribution = {{2, 0.5, 1, 1, 0, 0}, {2, 1.0, 3, 2, 0, 0}, {2, 1.5, 5, 3, 0, 0}};
  const TWaveHeightDistribution d = WaveHeightDistributionSeries(o, 0);
  ASSERT_EQ(d.Measured.Count(), 3u);
  // Point i of n waves gets 100 x (1 - (i + 1) / (n + 1)) %: with three waves 75, 50 and 25, so
  // neither 0 nor 100 % is reached.
  EXPECT_DOUBLE_EQ(d.Measured.y[0], 75.0);
  EXPECT_DOUBLE_EQ(d.Measured.y[2], 25.0);
  // On axis 0 the height is divided by Hm and squared: (1.5 / 1)^2 = 2.25.
  EXPECT_DOUBLE_EQ(d.Measured.x[2], 2.25);
  // The lower end of the axis is 100 / (3 + 1.5) = 22.2 %, just below the last point at 25 %.
  EXPECT_NEAR(d.LeftMin, 100.0 / 4.5, 1e-12);
  // Axis 1 scales by Hs, which this record leaves at 0; the series is then empty instead of being
  // divided by zero.
  EXPECT_EQ(WaveHeightDistributionSeries(o, 1).Measured.Count(), 0u);  // Hs = 0
  const auto labels = ExceedanceAxisLabels(30.0);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), 20.0);
  EXPECT_EQ(labels.back(), 0.001);
  EXPECT_EQ(IncidentProbabilityMarkText(o, 1), "H = 1\rT = 2\rWave No. = 2\rt = 3");
  // Index 3 is one past the last of the three rows and gives an empty text.
  EXPECT_EQ(IncidentProbabilityMarkText(o, 3), "");
}

TEST(ReflectionChartSeries, MarkTextsOfTheIncidentSeriesUseOneSampleToWaveMap) {
  TReflectionAnalysisResultsInputRecord in;
  in.SampleFreq = 10.0;
  in.LengthScale = 1.0;
  TReflectionAnalysisIrregularResultsOutputRecord o;
  o.EtaiArray.assign(100, 0.0f);
  // At 10 Hz the crest times 2.0 s and 2.04 s give 20 and 20.4, both sample 20, so the two waves
  // compete for one entry of the map.
  o.ArrayWaveDistribution = {{1.5, 0.2, 2.0, 7, 0, 0}, {1.5, 0.3, 2.04, 8, 0, 0}};
  const TIncidentWaveMarks marks(in, o);
  const TDynamicMatrix& waves = o.ArrayWaveDistribution;
  EXPECT_EQ(marks.Text(waves, 20), "H = 0.2\rT = 1.5\rWave No. = 7");  // first wave on the sample
  EXPECT_EQ(marks.Text(waves, 21), "");
  // Samples before the start and beyond the 100 samples of the series must give an empty text
  // rather than index outside the map.
  EXPECT_EQ(marks.Text(waves, -1), "");
  EXPECT_EQ(marks.Text(waves, 1000), "");
  EXPECT_EQ(marks.Text({}, 20), "");  // a matrix without the row gives no text
}

TEST(ReflectionExports, StairsSpectrumExportWritesBinFrequencies) {
  TempDir dir;
  const TDynamicVector x{0.1, 0.2, 0.3}, y{1.0, 2.0, 3.0};
  // In stairs mode the x values are the left edges of the steps, so half a bin width is added on
  // export: (0.2 - 0.1) / 2 = 0.05 turns 0.1 into 0.15.
  ASSERT_TRUE(ExportSpectrumSeries(dir / "s.txt", x, y, true));
  EXPECT_EQ(ReadAll(dir / "s.txt"),
            " 1.50000000000000E-0001   1.00000000000000E+0000\r\n"
            " 2.50000000000000E-0001   2.00000000000000E+0000\r\n"
            " 3.50000000000000E-0001   3.00000000000000E+0000\r\n");
  // The bin width comes from neighbouring x values; a single point has none, so the export is
  // refused before a file exists.
  EXPECT_FALSE(ExportSpectrumSeries(dir / "one.txt", {0.1}, {1.0}, true));
  EXPECT_FALSE(std::filesystem::exists(dir / "one.txt"));
}

TEST(ReflectionExports, IndividualWavesAreCheckedBeforeTheFileIsCreated) {
  TempDir dir;
  TReflectionAnalysisIrregularResultsOutputArray results(2);
  results[0].SuccesfullTimeDomain = true;
  results[0].ArrayWaveDistribution = {{1.5, 0.2, 2.0, 1, -0.1, 0.1}};
  // The three refusals cover an index below the range, a record without a time-domain result and
  // an index one past the end.
  EXPECT_FALSE(ExportIndividualWaves(dir / "a.txt", results, -1));
  EXPECT_FALSE(ExportIndividualWaves(dir / "a.txt", results, 1));  // no time-domain result
  EXPECT_FALSE(ExportIndividualWaves(dir / "a.txt", results, 2));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
  ASSERT_TRUE(ExportIndividualWaves(dir / "a.txt", results, 0));
  const std::string text = ReadAll(dir / "a.txt");
  // The 24 characters are one number of 23 characters and the separator, so the period of 1.5 s
  // leads the line.
  EXPECT_EQ(text.substr(0, 24), " 1.50000000000000E+0000 ");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(ReflectionOpenIn, ShowSignalNeedsOneFile) {
  EXPECT_EQ(CheckSingleFileSelection({}), "No items selected");
  // The same path twice still counts as one file; an empty text means that the selection is
  // accepted.
  EXPECT_EQ(CheckSingleFileSelection({"/a", "/a"}), "");
  EXPECT_EQ(CheckSingleFileSelection({"/a", "/b"}), kItemsFromSameFile);
}

TEST(ReflectionOpenIn, TimeSeriesGetsEachFileOnceWithTheDepthAtTheOutputPosition) {
  TReflectionInputs In;
  In.NoDataFiles = 3;
  In.NoGauges = 2;
  SizeReflectionInputs(In, 3);
  In.FileNames = {"/a", "/b", "/c"};
  In.FilesTestParameters.resize(3);
  // Channel overrides are set on one file only, to show that the time series hand-over drops them
  // while the 3D hand-over keeps them.
  In.FilesTestParameters[1].ChannelSpecParOverride = {{TSpecParameters{}}};
  In.FilesTestParameters[1].TestSpecPar.Spectrum = 5;
  for (std::size_t i = 0; i < 3; ++i) {
    In.SampleFreq[i] = 40.0;
    In.WaterDepth[i] = 0.5;
    In.SeaBedSlope[i] = 0.02;
    // Only the length scale differs between the files, so it alone cannot be shown as one common
    // value and becomes "See Details".
    In.LengthScale[i] = i == 2 ? 25.0 : 1.0;
    In.GaugeChannelNo[i] = {1, 2};
    In.GaugeCalibFunction[i] = {"X", "2*X"};
  }
  TReflectionAnalysisResultsInputArray records(3);
  for (auto& r : records) r.TimeDomainXCoord = 2.0;
  const std::vector<std::string> rows{"/a", "/b", "/b", "/c", "/x"};
  const auto files = SelectedFileIndexes(rows, In.FileNames);
  // Indexes follow the rows one by one, repeats included, and an unknown path gives -1. The
  // builder then drops the repeat and the -1, leaving three files.
  EXPECT_EQ(files, (std::vector<std::int32_t>{0, 1, 1, 2, -1}));
  const TTimeSeriesHandOver h = BuildTimeSeriesHandOver(In, files, records);
  ASSERT_EQ(h.Files.size(), 3u);
  EXPECT_EQ(h.EditDataFiles, "3 files selected");
  EXPECT_TRUE(h.ShowDetailsButtons);
  EXPECT_EQ(h.EditSampleFreq, "40");
  EXPECT_EQ(h.EditLengthScale, "See Details");
  EXPECT_EQ(h.EditNoHeadlines, "0");
  ASSERT_EQ(h.Files[1].WaterDepth.size(), 2u);
  // 0.5 - 0.02 x 2.0 = 0.46 m, once for each of the two gauges.
  EXPECT_NEAR(h.Files[1].WaterDepth[0], 0.46, 1e-15);
  EXPECT_TRUE(h.Files[1].TestParameters.ChannelSpecParOverride.empty());
  EXPECT_EQ(h.Files[1].TestParameters.TestSpecPar.Spectrum, 5);
  EXPECT_EQ(h.Files[2].Offset, (TDynamicVector{0.0, 0.0}));
  const T3DHandOver d = Build3DHandOver(In, files);
  EXPECT_EQ(d.EditWaterDepth, "0.5");  // at gauge 1, without the slope
  EXPECT_EQ(d.Files[1].TestParameters.ChannelSpecParOverride.size(), 1u);
  const TSignalHandOver s = BuildSignalHandOver(In, 1, records, {});
  EXPECT_EQ(s.Channels, "1;2");
  EXPECT_EQ(s.Calib, "X;2*X");
  EXPECT_FALSE(s.SetCutOff);
}

}  // namespace
