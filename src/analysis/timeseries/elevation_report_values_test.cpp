/*
 * Checks the values that the irregular, regular and bichromatic elevation report builders put on a
 * page: captions, enabled rows, chart points and axis ranges. A test fills one input record and
 * its matching output record by hand, points a request at both arrays, builds the report and
 * compares items by caption name or series index. The irregular tests share a fixture that holds
 * the arrays and the request. Since a request only points at its arrays, the tests change a record
 * in place and build again, and later steps may rely on values that earlier steps left behind.
 */
#include "analysis/timeseries/elevation_report_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/timeseries/elevation_report_test_support.h"
#include "types/errors.h"

namespace {

using marelog::testing::ReportInput;
using marelog::testing::ReportProjectInfo;
using TIrrOut = TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord;

// One data file with the given number of channels, and an output record per channel that counts as
// successfully analysed. The request holds the addresses of this object's own arrays, so a copied
// fixture would still read the arrays of the one it was copied from.
struct TIrregularFixture {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray out;
  TIrregularElevationReportRequest request;
  explicit TIrregularFixture(int channels = 1) {
    in = {ReportInput(channels)};
    out = {std::vector<TIrrOut>(static_cast<std::size_t>(channels))};
    for (TIrrOut& o : out[0]) {
      // Both analyses start as successful, so a case that expects "ERR" has to switch off just the
      // flag it is about.
      o.SuccesfullFreqDomain = o.SuccesfullTimeDomain = true;
      o.DataNoInFFTBlock = 8;
      o.SubSeriesNo = 12;
      // The energy adds up to 5 with cumulative sums 0, 1, 4, 5. The peak is therefore in bin 2,
      // and 99 % (4.95) is reached only in bin 3.
      o.SpectraArray = {0, 1, 3, 1};
      // With 200 waves there is enough data for the 1 %, 2 % and 10 % heights, but not for the 0.1
      // % height.
      o.Statistics.NumOfWaves = 200;
      o.Hm0 = 0.1;
      o.Statistics.Hm = 0.061234;
    }
    request.InputArray = &in;
    request.OutputArray = &out;
    request.NoPages = channels;
    request.ProjectInfo = ReportProjectInfo(1);
  }
  // Resets the page count to the present number of output records. A test that needs a page count
  // that does not fit the records must call MakeIrregularElevationReport itself.
  TIrregularElevationReport Build() {
    request.NoPages = static_cast<int>(out[0].size());
    return MakeIrregularElevationReport(request);
  }
};

}  // namespace

// Table of single changes to the default records, each with the caption and the enabled state
// expected for one item. A row that does not print still has a caption, such as "xx/gamma", so the
// caption alone does not tell whether it is shown.
TEST(ElevationReportValues, InputRowsPerPrintCondition) {
  const struct {
    const char* what;
    std::function<void(TTimeSeriesAnalysisResultsInputWaveElevationRecord&, TIrrOut&)> set;
    const char* item;
    const char* caption;
    bool enabled;
  } cases[] = {
      {"downsampled to 30 Hz",
       [](auto& i, auto&) {
         // The step is ceil(100 / 30) = 4, so the rate really reached is 100 / 4 = 25 Hz. The
         // caption shows that rate, not the requested 30 Hz.
         i.SampleFreq = 100, i.EnableDownSampling = true, i.DownSamplingFrequency = 30;
       },
       "QRLabelInputSampleFreqValue", "100 Hz (Downsampled to 25 Hz)", true},
      {"downsampled to 25 Hz",
       [](auto& i, auto&) {
         // 100 / 25 is exactly 4, so rounding up must leave the step at 4 and the requested rate
         // is met.
         i.SampleFreq = 100, i.EnableDownSampling = true, i.DownSamplingFrequency = 25;
       },
       "QRLabelInputSampleFreqValue", "100 Hz (Downsampled to 25 Hz)", true},
      {"downsampled to 120 Hz",
       [](auto& i, auto&) {
         // ceil(100 / 120) = 1 keeps every sample, so the caption must not mention down-sampling
         // although it is enabled.
         i.SampleFreq = 100, i.EnableDownSampling = true, i.DownSamplingFrequency = 120;
       },
       "QRLabelInputSampleFreqValue", "100 Hz", true},
      {"ascii skip",
       [](auto& i, auto& o) {
         // Input and output both carry skip counts, and the larger one is expected at each end:
         // max(100, 20) = 100 at the start and max(10, 50) = 50 at the end.
         i.FormatDataFile = "ASCII", i.HeadLineNo = 3, i.PointsToSkipStart = 100,
         o.PointsToSkipStart = 20, i.PointsToSkipEnd = 10, o.PointsToSkipEnd = 50;
       },
       "QRLabelInputSkipValue", "Header: 3     Start: 100     End: 50", true},
      {"ascii caption", [](auto& i, auto&) { i.FormatDataFile = "ASCII"; }, "QRLabelInputSkip",
       "Skipped lines", true},
      {"binary skip", [](auto&, auto&) {}, "QRLabelInputSkipValue", "Start: 0     End: 0", true},
      {"binary caption", [](auto&, auto&) {}, "QRLabelInputSkip", "Skipped data points", true},
      {"named channel",
       [](auto& i, auto&) {
         // Channel numbers count from 1, so channel 5 takes its name from Channel[4] and the table
         // needs five entries. A number past the end of the table, as in the next case, prints
         // without a name.
         i.Gauge1ChannelNo = {5};
         i.Channel.resize(5);
         i.Channel[4].ChannelName = "name";
       },
       "QRLabelInputGauge1ChannelNumberValue", "5   -   name", true},
      {"channel beyond the table", [](auto& i, auto&) { i.Gauge1ChannelNo = {7}; },
       "QRLabelInputGauge1ChannelNumberValue", "7", true},
      {"pressure automatic depth",
       [](auto& i, auto& o) {
         // The automatic depth comes from the output record, is rounded to four significant digits
         // and is marked "(Auto)".
         i.DataType = 1, i.AutomaticWaterDepth = true, o.WaterDepth = 0.61234;
       },
       "QRLabelPressureWaterDepthValue", "0.6123 (Auto)", true},
      {"pressure offset kept", [](auto& i, auto&) { i.DataType = 1, i.OffsetAdjustment = 0; },
       "QRLabelInputGauge1OffsetValue", "Offset not modified", true},
      {"pressure mean removed", [](auto& i, auto&) { i.DataType = 1, i.OffsetAdjustment = 1; },
       "QRLabelInputGauge1OffsetValue", "Remove mean of signal", true},
      {"pressure user offset", [](auto& i, auto&) { i.DataType = 1, i.OffsetAdjustment = 2; },
       "QRLabelInputGauge1OffsetValue", "0.125", true},
      {"pressure cut-off", [](auto& i, auto&) { i.DataType = 1, i.PresConvCutOffHValue = 0.1; },
       "QRLabelPressureCutOffValue", "0.1/gamma", true},
      {"no pressure rows", [](auto&, auto&) {}, "QRLabelPressureCutOffValue", "xx/gamma", false},
      {"no offset row", [](auto&, auto&) {}, "QRLabelInputGauge1Offset", "Offset (V)", false},
      {"band-pass off", [](auto&, auto&) {}, "QRLabelInputFreqLowerBound", "No filtering done",
       true},
      {"band-pass off value", [](auto&, auto&) {}, "QRLabelInputFreqUpperBoundValue", "", false},
      {"band-pass on",
       [](auto& i, auto& o) { i.DoBandPassFiltElevation = true, o.CutOffLowBound = 0.05; },
       "QRLabelInputFreqLowerBoundValue", "0.050 Hz", true},
      {"band-pass for periods",
       [](auto& i, auto&) {
         i.DoBandPassFiltElevation = true, i.BandpassOnlyForPeriodCalcElevation = true;
       },
       "QRLabelInputBandpassFiltering", "Bandpass filtering (Only for period calc.)", true},
      {"overlap", [](auto&, auto&) {}, "QRLabelInputOverlapSubseriesValue", "50%", true},
      {"frequency domain off", [](auto& i, auto&) { i.DoFreqDomainAnalysisElevation = false; },
       "QRLabelInputOverlapSubseriesValue", "Overlap of subseries:", false},
      {"spectral value", [](auto&, auto&) {}, "QRLabelFreqDomainHm0Value", "0.1", true},
      {"failed spectrum", [](auto&, auto& o) { o.SuccesfullFreqDomain = false; },
       "QRLabelFreqDomainHm0Value", "ERR", true},
      {"time domain off", [](auto& i, auto&) { i.DoTimeDomainAnalysisElevation = false; },
       "QRLabelTimeDomainHmValue", "Hm", false},
      {"wave statistic", [](auto&, auto&) {}, "QRLabelTimeDomainHmValue", "0.06123", true},
      {"failed statistics", [](auto&, auto& o) { o.SuccesfullTimeDomain = false; },
       "QRLabelTimeDomainH10pValue", "ERR", true},
  };
  for (const auto& c : cases) {
    // A new fixture per case keeps the changes of one case out of the next.
    TIrregularFixture fx;
    c.set(fx.in[0], fx.out[0][0]);
    // The report needs a name because the caption reference below points into it.
    const TIrregularElevationReport report = fx.Build();
    const TReportCaptions& cap = report.Pages[0].Captions;
    EXPECT_EQ(cap.Caption(c.item), c.caption) << c.what;
    EXPECT_EQ(cap.Enabled(c.item), c.enabled) << c.what;
  }
}

TEST(ElevationReportValues, ExceedanceHeightsNeedEnoughWaves) {
  const struct {
    int waves;
    bool h01, h1, h2, h10;
  } cases[] = {{1000, false, true, true, true},
               {1001, true, true, true, true},
               {100, false, false, true, true},
               {50, false, false, false, true},
               {10, false, false, false, false}};
  for (const auto& c : cases) {
    TIrregularFixture fx;
    fx.out[0][0].Statistics.NumOfWaves = c.waves;
    // The four heights get the same value, so only the number of waves can make their captions
    // differ.
    fx.out[0][0].Statistics.H_0_1procent = fx.out[0][0].Statistics.H_1procent =
        fx.out[0][0].Statistics.H_2procent = fx.out[0][0].Statistics.H_10procent = 0.2;
    // Copied on purpose: the report is a temporary that is gone after this statement, and a
    // reference into it would dangle.
    const TReportCaptions cap = fx.Build().Pages[0].Captions;
    const auto expect = [&](const char* item, bool value) {
      EXPECT_EQ(cap.Caption(item), value ? "0.2" : "Not enough data") << c.waves << " " << item;
    };
    expect("QRLabelTimeDomainH01pValue", c.h01);
    expect("QRLabelTimeDomainH1pValue", c.h1);
    expect("QRLabelTimeDomainH2pValue", c.h2);
    expect("QRLabelTimeDomainH10pValue", c.h10);
  }
}

TEST(ElevationReportValues, IrregularSpectrumAxisAndPoints) {
  // Bins of 1 Hz (8 Hz over 8 points): the peak in bin 2, 99 % of the energy reached in bin 3.
  TIrregularFixture fx;
  fx.in[0].SampleFreq = 8;
  TIrregularElevationReport r = fx.Build();
  const TReportChartModel& s = r.Pages[0].Spectrum;
  EXPECT_EQ(s.Series[0].X, (TDynamicVector{-0.5, 0.5, 1.5, 2.5}));  // half a bin left, mode 0
  EXPECT_FALSE(s.Bottom.Automatic);
  // The peak frequency is 2 Hz and f99 is 3 Hz, so max(3 * 2, 3) = 6.
  EXPECT_DOUBLE_EQ(s.Bottom.Max, 6.0);  // max(3 fp, f99)
  EXPECT_EQ(s.Series[0].Kind, TReportSeriesKind::Area);

  // Frequencies scale with 1 / sqrt(length scale), here 1 / 2, so the bins become 0.5 Hz wide and
  // the peak moves to 1 Hz.
  fx.in[0].LengthScale = 4;  // halves every frequency
  fx.request.Settings.SpectraPlotMode = 2;
  r = fx.Build();
  // Plot mode 2 draws a line through the bin frequencies themselves, without the shift of half a
  // bin. The values are read through r again because the assignment replaced the pages that s
  // refers to.
  EXPECT_EQ(r.Pages[0].Spectrum.Series[0].X, (TDynamicVector{0, 0.5, 1, 1.5}));
  EXPECT_EQ(r.Pages[0].Spectrum.Series[0].Kind, TReportSeriesKind::Line);
  EXPECT_DOUBLE_EQ(r.Pages[0].Spectrum.Bottom.Max, 3.0);

  // All energy in bin 0, or a failed spectrum: no range, the values still print.
  fx.out[0][0].SpectraArray = {5, 0, 0, 0};
  EXPECT_TRUE(fx.Build().Pages[0].Spectrum.Bottom.Automatic);
  fx.out[0][0].SuccesfullFreqDomain = false;
  r = fx.Build();
  EXPECT_TRUE(r.Pages[0].Spectrum.Bottom.Automatic);
  EXPECT_TRUE(r.Pages[0].Spectrum.Series[0].X.empty());
  // Success is restored first, so that the block length of 0, which gives no bin width, is the
  // only reason left for an empty series.
  fx.out[0][0].SuccesfullFreqDomain = true;
  fx.out[0][0].DataNoInFFTBlock = 0;
  EXPECT_TRUE(fx.Build().Pages[0].Spectrum.Series[0].X.empty());
}

TEST(ElevationReportValues, HeightDistributionAgainstRayleigh) {
  TIrregularFixture fx;
  TIrrOut& o = fx.out[0][0];
  // The second column holds the heights. Their mean is (0.5 + 1.0 + 1.5) / 3 = 1, so (H/Hm)² is
  // simply the square of each height: 0.25, 1 and 2.25.
  o.ArrayWaveDistribution = {{1.0, 0.5}, {1.1, 1.0}, {0.9, 1.5}};  // Hmean 1
  o.Statistics.NumOfWaves = 3;
  const TIrregularElevationReport r = fx.Build();
  const TReportChartModel& c = r.Pages[0].HeightDistribution;
  // The four series are present even when a distribution is not asked for; it is then only
  // inactive, so the series indices stay fixed.
  ASSERT_EQ(c.Series.size(), 4u);
  // P = 1 - (m + 1) / (N + 1): 75, 50 and 25 %.
  EXPECT_EQ(c.Series[0].Y, (TDynamicVector{75, 50, 25}));
  EXPECT_EQ(c.Series[0].X, (TDynamicVector{0.25, 1.0, 2.25}));
  EXPECT_EQ(c.Bottom.Title, "(H/Hm)\xC2\xB2");  // the x values are squares of H/Hmean
  for (std::size_t m = 0; m < 3; ++m) {
    const double p = c.Series[1].Y[m] / 100;
    // The Rayleigh distribution P = exp(-pi/4 * x) solved for x = (H/Hm)². On this axis it is a
    // straight line; P = 25 % gives x = 1.765.
    EXPECT_NEAR(c.Series[1].X[m], -4 / std::numbers::pi * std::log(p), 1e-12);
  }
  // 100 / 4.5 = 22.2 lies just below the smallest plotted point of 25 %. A logarithmic axis cannot
  // start at 0.
  EXPECT_NEAR(c.Left.Min, 100 / 4.5, 1e-12);
  EXPECT_EQ(c.Left.Max, 90);
  EXPECT_TRUE(c.Left.Logarithmic);
  EXPECT_EQ(c.Left.Title, kExceedanceAxisTitle);
  // The measured points win here: 1.1 * 2.25 = 2.475 leaves a 10 % margin and is more than the
  // 1.765 of the last Rayleigh point.
  EXPECT_NEAR(c.Bottom.Max, std::max(1.1 * 2.25, -4 / std::numbers::pi * std::log(0.25)), 1e-12);
  EXPECT_FALSE(c.Series[2].Active);
  EXPECT_FALSE(c.Series[3].Active);  // Battjes-Groenendijk not asked for
  // The chart refers to the array in the output record instead of copying it, which is why the
  // output must outlive the report.
  EXPECT_EQ(r.Pages[0].JointDistribution.JointCounts, &o.ArrayWaveDistribution);

  // No waves: the axis keeps its automatic range and nothing fails.
  o.Statistics.NumOfWaves = 0;
  o.ArrayWaveDistribution.clear();
  EXPECT_TRUE(fx.Build().Pages[0].HeightDistribution.Left.Automatic);
  // Battjes-Groenendijk needs a sea-bed slope for the channel.
  fx.request.ShowBattjesDist = true;
  EXPECT_FALSE(fx.Build().Pages[0].HeightDistribution.Series[3].Active);
  fx.in[0].SeaBedSlope = {0.02};
  EXPECT_TRUE(fx.Build().Pages[0].HeightDistribution.Series[3].Active);
}

TEST(ElevationReportValues, ExtraTimeSeriesSheet) {
  TIrregularFixture fx;
  fx.in[0].LengthScale = 25;
  fx.in[0].SampleFreq = 20;
  fx.out[0][0].EtaArray = {0.1f, -0.1f, 0.2f};
  fx.request.ShowTimeSeries = true;
  const TIrregularElevationReport r = fx.Build();
  // The sample interval of 1 / 20 = 0.05 s is multiplied by sqrt(25) = 5 for the length scale,
  // giving steps of 0.25 s. Time is in Y because it runs along the page.
  EXPECT_EQ(r.Pages[0].TimeSeries.Series[0].Y, (TDynamicVector{0, 0.25, 0.5}));
  EXPECT_EQ(r.Pages[0].Captions.Caption("QRLabelTimeDomainAnalysisPage2"),
            "Measured time series (gauge: WG1)");
}

TEST(ElevationReportValues, RangeIsCheckedBeforeTheFirstPage) {
  TIrregularFixture fx(2);
  int progressCalls = 0;
  fx.request.Progress = [&](int) { ++progressCalls; };
  // Three pages are asked for with only two channels. The builder is called directly because
  // Build() would overwrite this count.
  fx.request.NoPages = 3;
  EXPECT_THROW(MakeIrregularElevationReport(fx.request), EMarelogError);
  fx.request.NoPages = 2;
  fx.out[0].resize(1);  // a channel without output record
  EXPECT_THROW(MakeIrregularElevationReport(fx.request), EMarelogError);
  fx.out[0].resize(2);
  fx.request.ProjectInfo.Title.clear();
  EXPECT_THROW(MakeIrregularElevationReport(fx.request), EMarelogError);
  // Still zero after three refused requests, so the checks ran before any page was started.
  EXPECT_EQ(progressCalls, 0);
  fx.request.ProjectInfo = ReportProjectInfo(1);
  std::vector<int> progress;
  fx.request.Progress = [&](int v) { progress.push_back(v); };
  EXPECT_EQ(MakeIrregularElevationReport(fx.request).Pages.size(), 2u);
  // Progress is reported before a page is made: -100 + 100 * 0 / 2 = -100, then -100 + 100 * 1 / 2
  // = -50. The end value 0 is not sent by the builder.
  EXPECT_EQ(progress, (std::vector<int>{-100, -50}));
}

TEST(ElevationReportValues, RegularComponentSpectrum) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(1)};
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray out(1);
  out[0].resize(1);
  auto& o = out[0][0];
  o.Succesfull = true;
  o.WavePeriod = 2;
  o.AmpFreqDomain = {0.05, 0.01};
  o.ErrorSpectrum.assign(4096, 1e-6);
  o.H = 0.1;
  o.WaterDepth = 0.6;
  TRegularElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  r.NoPages = 1;
  r.ProjectInfo = ReportProjectInfo(1);
  TRegularElevationReport rep = MakeRegularElevationReport(r);
  const TReportSeriesModel& inc = rep.Pages[0].Spectrum.Series[0];
  // 40 Hz over 4096 noise values: df = 20 / 4096, M = round(0.5 / df) = 102, d = 0.5 / 102.
  // Two harmonics of 102 bins each, and the point that closes the top harmonic's bar.
  ASSERT_EQ(inc.X.size(), 2u * 102u + 1u);
  const double d = 0.5 / 102;
  // Points lie at (i + 0.5) * d. The bar of the second harmonic runs from 203.5 d to 204.5 d and
  // so is centred on 204 d = 1 Hz.
  EXPECT_NEAR(inc.X[204], 204.5 * d, 1e-12);
  EXPECT_EQ(inc.Y[204], 0.0);
  EXPECT_NEAR(inc.Y[203], 0.01 * 0.01 / 2 / d, 1e-12);
  EXPECT_NEAR(inc.X[101], 101.5 * d, 1e-12);
  EXPECT_NEAR(inc.X[101], 0.4975, 5e-5);
  // The energy a² / 2 is divided by the bin width d, so the area of the bar equals the energy of
  // the harmonic: 0.00125 / 0.004902 = 0.255.
  EXPECT_NEAR(inc.Y[101], 0.05 * 0.05 / 2 / d, 1e-12);
  EXPECT_NEAR(inc.X[203], 203.5 * d, 1e-12);
  EXPECT_EQ(inc.Y[100], 0.0);
  // 1.25 Hz leaves half a harmonic spacing to the right of the second harmonic at 1 Hz.
  EXPECT_DOUBLE_EQ(rep.Pages[0].Spectrum.Bottom.Max, 2.5 / 2);
  EXPECT_EQ(rep.Pages[0].Spectrum.Series[1].X.size(), 4095u);
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainAmpValue[1]"), "0.01");
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainAmp[1]"), "a2 (m)");
  EXPECT_EQ(rep.Pages[0].Elevation.Series[0].Title, "Total");

  // A period longer than twice the record: M rounds to 0, no component points, values print.
  o.WavePeriod = 1e6;
  // 1e-6 Hz divided by df = 0.00488 Hz is about 0.0002, which rounds to M = 0. No bin width can be
  // derived from that, since d divides by M.
  rep = MakeRegularElevationReport(r);
  EXPECT_TRUE(rep.Pages[0].Spectrum.Series[0].X.empty());
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainWavePeriodValue"), "1E6");
  o.Succesfull = false;
  rep = MakeRegularElevationReport(r);
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelTimeDomainKurtosisValue"), "ERR");
  EXPECT_TRUE(rep.Pages[0].Elevation.Series[0].X.empty());
}

TEST(ElevationReportValues, BichromaticRowsBoxesAndDepth) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(1)};
  in[0].WaterDepth = {0.61234};
  in[0].AutomaticWaterDepth = true;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray out(1);
  out[0].resize(1);
  auto& o = out[0][0];
  o.Succesfull = true;
  o.WavePeriod1 = 2;
  o.WavePeriod2 = 1.5;
  // One matrix row per component wave, and one column per order in it.
  o.AmpFreqDomain = {{0.1234}, {0.0567}};
  TBichromaticElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  r.NoPages = 1;
  r.ProjectInfo = ReportProjectInfo(1);
  TBichromaticElevationReport rep = MakeBichromaticElevationReport(r);
  const TBichromaticElevationReportPage& page = rep.Pages[0];
  EXPECT_EQ(page.Captions.Caption("QRLabelInputWaterDepthValue"), "0.6123 (Auto)");
  // Box width min(0.04 fm, 0.25 (fm - fn)) = 0.02667 Hz around fn = 0.5 Hz.
  const TReportSeriesModel& boxes = page.Spectrum.Series[0];
  // Three points per component: indices 1 and 2 are the left and right edge of the first box, 4
  // and 5 those of the second.
  ASSERT_EQ(boxes.X.size(), 6u);
  EXPECT_NEAR(boxes.X[1], 0.48667, 5e-6);
  EXPECT_NEAR(boxes.X[2], 0.51333, 5e-6);
  // Height is energy over box width, 0.1234² / 2 / 0.02667 = 0.2855, so the area again gives a² /
  // 2.
  EXPECT_NEAR(boxes.Y[1], 0.1234 * 0.1234 / (2 * 0.04 / 1.5), 1e-12);
  EXPECT_EQ(boxes.Y[0], 0.0);

  // The row count follows from the length of the first matrix row: order 1 gives 2 rows, order 2
  // gives 2 + 2 + 1 + 1 = 6, and order 3 gives 3 + 3 + 6 = 12. Order 5 stays at 12 rows. A failed
  // analysis falls back to 2 rows, although its first row holds three values.
  const struct {
    TDynamicMatrix amps;
    bool ok;
    int rows;
    const char* lastIndex;
  } orders[] = {
      {{{1}, {1}}, true, 2, "m"},
      {{{1, 1}, {1, 1}, {1}, {1}}, true, 6, "m-n"},
      {{{1, 1, 1}, {1, 1, 1}, {1}, {1}, {1}, {1}, {1}, {1}}, true, 12, "n-2m"},
      {{{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1}, {1}, {1}, {1}, {1}, {1}}, true, 12, "n-2m"},
      {{{1, 1, 1}}, false, 2, "2"}};
  for (const auto& c : orders) {
    o.AmpFreqDomain = c.amps;
    o.Succesfull = c.ok;
    rep = MakeBichromaticElevationReport(r);
    EXPECT_EQ(rep.Pages[0].Rows, c.rows);
    EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainAmpIndex[" +
                                            std::to_string(c.rows - 1) + "]"),
              c.lastIndex);
  }
  // Relies on the failed record being last in the table, as o and rep still hold it after the
  // loop.
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelInputOrderValue"), "1");
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainAmpValue[0]"), "ERR");

  // Equal periods give no box width: no boxes, automatic axis, the values print.
  o.Succesfull = true;
  o.AmpFreqDomain = {{0.1}, {0.05}};
  // The difference fm - fn becomes 0, so the width min(0.04 fm, 0) is 0 and the box height would
  // divide by zero.
  o.WavePeriod2 = 2.0;
  rep = MakeBichromaticElevationReport(r);
  EXPECT_TRUE(rep.Pages[0].Spectrum.Series[0].X.empty());
  EXPECT_TRUE(rep.Pages[0].Spectrum.Left.Automatic);
  EXPECT_EQ(rep.Pages[0].Captions.Caption("QRLabelFreqDomainAmpValue[1]"), "0.05");
  // The longer period second: boxes of min(0.04 / 3, 0.25 (0.5 - 1/3)) = 0.01333 Hz around 0.5 Hz
  // and 1/3 Hz.
  o.WavePeriod2 = 3.0;
  rep = MakeBichromaticElevationReport(r);
  const TReportSeriesModel& swapped = rep.Pages[0].Spectrum.Series[0];
  ASSERT_EQ(swapped.X.size(), 6u);
  const double w = 0.04 / 3.0;
  // The boxes keep the order of the components, not of the frequencies: the first stays at 0.5 Hz
  // although the second now lies lower. The width must use the size of the frequency difference,
  // as fm - fn is negative here.
  EXPECT_NEAR((swapped.X[1] + swapped.X[2]) / 2, 0.5, 1e-9);
  EXPECT_NEAR(swapped.X[2] - swapped.X[1], w, 1e-6);
  EXPECT_NEAR((swapped.X[4] + swapped.X[5]) / 2, 1.0 / 3.0, 1e-9);
}
