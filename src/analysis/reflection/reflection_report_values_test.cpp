/*
 * Checks the values of the irregular, regular and bichromatic report pages and the text files that
 * copy them. One helper supplies a baseline input record, and each test changes a few fields,
 * fills a result record by hand, and compares the captions, chart points and axis ranges of the
 * page built from both. The text tests pass such pages on to the report writers and compare the
 * whole text with a literal, so a changed caption, label or column width shows up there too. The
 * last test also writes a file and checks its bytes. Tests share no state, but several of them
 * rebuild a page from the same records after changing a field, so their steps depend on order.
 */
#include "analysis/reflection/reflection_report_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/reflection/reflection_report_text.h"
#include "presentation/report_pages.h"

namespace {

// Baseline that the tests modify: ASCII format, 100 Hz, no band-pass filter or down-sampling set
// here. Accepts at most five gauges, because the table of distances below has four entries and
// gauge 1 needs none.
TReflectionAnalysisResultsInputRecord Input(std::int32_t gauges = 3) {
  TReflectionAnalysisResultsInputRecord in;
  in.FileName = "C:\\data\\a.dat";
  in.FormatDataFile = "ASCII";
  in.HeadLineNo = 3;
  in.SampleFreq = 100.0;
  in.WaterDepth = 0.5;
  in.LengthScale = 1.0;
  in.NoGauges = gauges;
  for (int g = 0; g < gauges; ++g) {
    // Channels start at 2, so a channel number can't be mistaken for the gauge number: gauge 1
    // reads channel 2, gauge 3 channel 4.
    in.GaugeChannelNo.push_back(g + 2);
    in.GaugeCalibFunction.push_back("0.05*X");
  }
  const double d[] = {0.3, 0.75, 1.2, 1.9};
  // Distances are measured from gauge 1, so the list is one shorter than the gauge count. With
  // three gauges it holds 0.3 and 0.75, the positions of gauges 2 and 3.
  for (int g = 1; g < gauges; ++g) in.DistanceGauges1N.push_back(d[g - 1]);
  // Both domains are on, so a test that wants a section left out of the page or text has to clear
  // its flag.
  in.DoFreqDomainAnalysis = true;
  in.DoTimeDomainAnalysis = true;
  in.Overlap = 0.2;
  in.TaperWidth = 0.1;
  return in;
}

// Every caption of a page, for the check that none holds a NaN or infinity.
template <typename Page>
std::vector<std::string> AllCaptions(const Page& p) {
  // Reads the input block, which the three page types have in common, so one template serves them
  // all. The result captions are not in the list; the tests compare those by value.
  std::vector<std::string> c = {p.Input.DataFileValue, p.Input.SampleFreqValue,
                                p.Input.WaterDepthValue, p.Input.LengthScaleValue,
                                p.Input.SkipValue};
  // The gauge count varies with the input, so these captions are appended after the fixed ones.
  for (const auto& g : p.Input.Gauges) {
    c.insert(c.end(), {g.ChannelNumber, g.CalibCoef, g.Position});
  }
  return c;
}

// Plain substring search in upper and lower case. A file name or unit containing "inf" or "nan"
// would count as a bad number, so the inputs checked with it must avoid such words.
bool HasBadNumber(const std::string& s) {
  return s.find("NAN") != std::string::npos || s.find("INF") != std::string::npos ||
         s.find("nan") != std::string::npos || s.find("inf") != std::string::npos;
}

// An empty series passes, so a test that needs points must check the size as well. Y is read up to
// the length of X, which relies on both being filled in pairs, as Add does.
bool AllFinite(const TReportSeriesPoints& s) {
  for (std::size_t i = 0; i < s.X.size(); ++i) {
    if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) return false;
  }
  return true;
}

// The lines of a text as written: each followed by CR LF.
std::string Joined(const std::vector<std::string>& lines) {
  // The last line gets its CR LF as well, and for that reason Crlf adds one after the end of the
  // expected text.
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Turns a raw string literal into the form that Joined gives. The literals end without a line
// break after their last line, so one is appended; a literal that ends in an empty line therefore
// yields that empty line too.
std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\n";
}

}  // namespace

TEST(ReflectionReportValues, DecimationFactor) {
  // Worked cases: 100 / 40 = 2.5 gives 2 + 1 = 3, 100 / 50 = 2 is whole and stays 2, 100 / 200 =
  // 0.5 gives 0 + 1 = 1, and 100 / 33.3 = 3.003 gives 4. A sample frequency of 0 must also give 1,
  // as a factor of 0 would be useless as a divisor. The last pair overflows to infinity, which
  // falls back to 1.
  struct Case {
    bool on;
    double fs, fd;
    std::int32_t D;
  } cases[] = {{true, 100, 40, 3},      {true, 100, 50, 2},   {true, 100, 100, 1},
               {true, 100, 200, 1},     {false, 100, 40, 1},  {true, 100, 0, 1},
               {true, 100, -5, 1},      {true, 100, 33.3, 4}, {true, 0, 40, 1},
               {true, 1e300, 1e-300, 1}};
  for (const auto& c : cases) {
    TReflectionAnalysisResultsInputRecord in;
    in.EnableDownSampling = c.on;
    in.SampleFreq = c.fs;
    in.DownSamplingFrequency = c.fd;
    EXPECT_EQ(ReflectionDecimationFactor(in), c.D) << c.fs << " towards " << c.fd;
  }
}

TEST(ReflectionReportValues, InputCaptionsOfTheThreeReports) {
  // The frequency caption names the rate reached, not the one asked for: 40 Hz needs D = 3, hence
  // 100 / 3 = 33.333 Hz. When D is 1, as for 100 Hz and 0 Hz, no addition appears. A slope of 0.02
  // is shown as 1:50, its reciprocal, and a slope of 0 drops both the slope and the words "at
  // Gauge 1". The lower-case "ascii" row shows that the format is compared with case: it gets the
  // caption for data points.
  struct Case {
    const char* name;
    bool down;
    double fd, slope;
    const char* format;
    const char* freq;  // irregular; regular and bichromatic never show a down-sampling
    const char* depthCaption;
    const char* depth;
    const char* skipCaption;
  } cases[] = {
      {"40 Hz", true, 40, 0.0, "ASCII", "100 Hz (Downsampled to 33.333 Hz)",
       "Water depth:", "0.5 m", "Skipped lines"},
      {"50 Hz", true, 50, 0.02, "KVX", "100 Hz (Downsampled to 50 Hz)",
       "Water depth at Gauge 1:", "0.5 m (seabed slope 1:50)", "Skipped data points"},
      {"off", false, 40, 0.05, "ascii", "100 Hz",
       "Water depth at Gauge 1:", "0.5 m (seabed slope 1:20)", "Skipped data points"},
      {"100 Hz", true, 100, 0.0, "ASCII", "100 Hz", "Water depth:", "0.5 m", "Skipped lines"},
      {"0 Hz", true, 0, 0.0, "ASCII", "100 Hz", "Water depth:", "0.5 m", "Skipped lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so no setting leaks into the next one.
    auto in = Input();
    in.EnableDownSampling = c.down;
    in.DownSamplingFrequency = c.fd;
    in.SeaBedSlope = c.slope;
    in.FormatDataFile = c.format;
    // Empty result records suffice here: the captions compared below follow from the input record.
    const auto irr = MakeReflectionIrregularPage(in, {}, 0, {});
    const auto reg = MakeReflectionRegularPage(in, {}, 0, {});
    const auto bic = MakeReflectionBichromaticPage(in, {}, 0, {});
    EXPECT_EQ(irr.Input.SampleFreqValue, c.freq);
    EXPECT_EQ(reg.Input.SampleFreqValue, "100 Hz");
    EXPECT_EQ(bic.Input.SampleFreqValue, "100 Hz");
    // The three pages hold the same caption type, so one loop over pointers can check them against
    // the same expectations.
    for (const auto* p : {&irr.Input, &reg.Input, &bic.Input}) {
      EXPECT_EQ(p->WaterDepthCaption, c.depthCaption);
      EXPECT_EQ(p->WaterDepthValue, c.depth);
      EXPECT_EQ(p->SkipCaption, c.skipCaption);
      ASSERT_EQ(p->Gauges.size(), 3u);
      // Gauge 1 is the origin and has no entry in the distance list, so its caption is the text
      // "0.0 m" rather than a zero in the plain number form, which would read "0". Gauge g takes
      // entry g - 2 of the list: gauge 3 takes the second, 0.75.
      EXPECT_EQ(p->Gauges[0].Position, "0.0 m");
      EXPECT_EQ(p->Gauges[1].Position, "0.3 m");
      EXPECT_EQ(p->Gauges[2].Position, "0.75 m");
      EXPECT_EQ(p->Gauges[2].GaugeNo, "Gauge 3");
    }
  }
}

TEST(ReflectionReportValues, SkipCaptionShowsTheLargerOfRequestedAndApplied) {
  auto in = Input();
  // Requested 0 against 120 applied: the larger one, 120, must reach the caption. The end skip
  // stays 0 in the output.
  in.PointsToSkipStart = 0;
  TReflectionAnalysisIrregularResultsOutputRecord out;
  out.PointsToSkipStart = 120;
  EXPECT_EQ(MakeReflectionIrregularPage(in, out, 0, {}).Input.SkipValue,
            "Header: 3     Start: 120     End: 0");
  // The header count belongs to the ASCII format. With another format the caption starts at the
  // start skip, although HeadLineNo is still 3.
  in.FormatDataFile = "KVX";
  EXPECT_EQ(MakeReflectionIrregularPage(in, out, 0, {}).Input.SkipValue, "Start: 120     End: 0");
  // The regular report shows the requested skips.
  in.FormatDataFile = "ASCII";
  // A request of 100 must appear unchanged on the regular page, whose result record here is empty.
  in.PointsToSkipStart = 100;
  EXPECT_EQ(MakeReflectionRegularPage(in, {}, 0, {}).Input.SkipValue,
            "Header: 3     Start: 100     End: 0");
}

TEST(ReflectionReportValues, DataFilePathIsShortenedToItsWidth) {
  auto in = Input();
  in.FileName = "C:\\data\\tests\\file.dat";
  TReflectionReportValueOptions o;
  // A made-up measure of 10 pixels per character keeps the test free of real fonts. The path has
  // 22 characters, so 220 pixels against a limit of 160. Keeping the folder "data" would still
  // need 200; the drive, dots and file name take 15 characters or 150 pixels, which fits.
  o.PathWidth = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
  o.MaxPathWidth = 160;
  EXPECT_EQ(MakeReflectionRegularPage(in, {}, 0, o).Input.DataFileValue, "C:\\...\\file.dat");
}

TEST(ReflectionReportValues, IrregularFrequencyTable) {
  // The input supplies the overlap, the taper and the filter switch, while the result record
  // supplies the bounds, block length and block count, so both records must be filled for this
  // table.
  auto in = Input();
  in.DoBandPassFilt = true;
  TReflectionAnalysisIrregularResultsOutputRecord out;
  out.SuccesfullFreqDomain = true;
  out.TotalReflectionCoef = 0.3456;
  out.SpectralI.Hm0 = 0.123456;
  // More than four digits before the decimal point switch the form: 12346 rounds to 1.235E4. Very
  // small values switch too, as 0.0000015 below becomes 1.5E-6, while 0.123456 is cut to four
  // significant digits, 0.1235.
  out.SpectralR.Hm0 = 12346;
  out.SpectralI.Tp = 0.0000015;
  out.CutOffLowBound = 0.05;
  out.CutOffTopBound = 2.5;
  out.DataNoInFFTBlock = 256;
  out.SubSeriesNo = 10;
  auto p = MakeReflectionIrregularPage(in, out, 0, {});
  // The coefficient is a fraction in the record and a percentage on the page: 0.3456 becomes
  // 34.6%. Overlap and taper width are converted in the same way.
  EXPECT_EQ(p.FreqOverallReflCoefValue, "34.6%");
  EXPECT_EQ(p.Hmo.Incident, "0.1235");
  EXPECT_EQ(p.Hmo.Reflected, "1.235E4");
  EXPECT_EQ(p.TP.Incident, "1.5E-6");
  EXPECT_EQ(p.OverlapSubseriesValue, "20%");
  EXPECT_EQ(p.TaperWidthValue, "10%");
  EXPECT_EQ(p.DataNoInFFTValue, "256");
  EXPECT_EQ(p.NumberFFTBlocksValue, "10");
  // Three decimals, trailing zeros kept, unlike the general form used for the wave heights.
  EXPECT_EQ(p.FreqLowerBoundValue, "0.050 Hz");
  EXPECT_EQ(p.FreqUpperBoundValue, "2.500 Hz");
  EXPECT_EQ(p.FreqLowerBoundCaption, "Freq. lower bound:");
  // A failed analysis shows ERR in the results, the inputs as they are.
  out.SuccesfullFreqDomain = false;
  // The numbers are still in the record, so ERR has to come from the success flag and not from
  // missing values. The block count is no result of the separation and stays readable.
  p = MakeReflectionIrregularPage(in, out, 0, {});
  EXPECT_EQ(p.FreqOverallReflCoefValue, "ERR");
  EXPECT_EQ(p.SpektralWidth2.Reflected, "ERR");
  EXPECT_EQ(p.NumberFFTBlocksValue, "10");
  // A failed analysis leaves the chart without points and its range at the default of 0, so stale
  // densities in the record could not be drawn.
  EXPECT_TRUE(p.Spectrum[0].X.empty());
  EXPECT_EQ(p.SpectrumBottom.Max, 0.0);
  // Without band-pass filtering the bounds are empty; without the domain the placeholders stay.
  in.DoBandPassFilt = false;
  in.DoFreqDomainAnalysis = false;
  // Two switches are cleared at once but act on different captions: the filter switch empties the
  // bounds, and the domain switch leaves the FFT captions at the initial text of their page
  // fields.
  p = MakeReflectionIrregularPage(in, out, 0, {});
  EXPECT_EQ(p.FreqLowerBoundCaption, "No filtering done");
  EXPECT_EQ(p.FreqLowerBoundValue, "");
  EXPECT_EQ(p.FreqUpperBoundValue, "");
  EXPECT_EQ(p.NumberFFTBlocksValue, "Number of FFT blocks:");
}

TEST(ReflectionReportValues, IrregularSpectrumAxisAndSeries) {
  // Bins 0.05 Hz wide; the peak at 0.1 Hz, 99 % of the energy at 0.25 Hz or 0.4 Hz.
  struct Case {
    // Total energy is 10 + 0.2, so bin 2 holds 98 % of it and the 99 % mark falls in the tail bin.
    // The expected maxima fit the larger of three times the peak frequency and the 99 % frequency:
    // max(0.3, 0.25) = 0.3 for bin 5 and max(0.3, 0.4) = 0.4 for bin 8.
    std::size_t tailBin;
    double axisMax;
  } cases[] = {{5, 0.3}, {8, 0.4}};
  for (const auto& c : cases) {
    auto in = Input(4);
    in.SampleFreq = 1.0;
    in.CrossModeSeparation = true;
    TReflectionAnalysisIrregularResultsOutputRecord out;
    out.SuccesfullFreqDomain = true;
    out.DataNoInFFTBlock = 20;
    // Bins 0 to 10 are the 20 / 2 + 1 frequencies of a block of 20 samples, running up to half the
    // sample frequency, 0.5 Hz.
    out.IncidentArray.assign(11, 0.0);
    out.ReflectedArray.assign(11, 0.0);
    out.CrossModesArray.assign(11, 0.5);
    out.ErrorArray.assign(11, 0.25);
    out.IncidentArray[2] = 10.0;
    out.ReflectedArray[2] = 2.5;
    out.IncidentArray[c.tailBin] = 0.2;
    TReflectionIrregularOptions o;
    // In mode 1 a point lies on its bin frequency, so point 2 is at 2 * 0.05 = 0.1 Hz. The second
    // half of this test uses the default mode 0, where the points are half a bin lower.
    o.SpectraPlotMode = 1;
    const auto p = MakeReflectionIrregularPage(in, out, 0, o);
    EXPECT_TRUE(p.SpectrumBottom.Fixed);
    EXPECT_NEAR(p.SpectrumBottom.Max, c.axisMax, 1e-12);
    ASSERT_EQ(p.Spectrum[0].X.size(), 11u);
    EXPECT_NEAR(p.Spectrum[0].X[2], 0.1, 1e-12);
    // Four gauges with cross-mode separation: cross modes and noise.
    EXPECT_EQ(p.Spectrum[2].X.size(), 11u);
    EXPECT_EQ(p.Spectrum[3].X.size(), 11u);
    EXPECT_TRUE(p.SpectrumInLegend[2] && p.SpectrumInLegend[3]);
    // Reflection coefficients only where the incident density exceeds 1 % of the largest.
    ASSERT_EQ(p.Spectrum[4].X.size(), 2u);
    // The coefficient is the root of the density ratio: sqrt(2.5 / 10) = 0.5 at the peak and
    // sqrt(0 / 0.2) = 0 in the tail bin. The limit is 1 % of 10, or 0.1, so the tail value of 0.2
    // counts and the empty bins, which would divide by 0, drop out.
    EXPECT_NEAR(p.Spectrum[4].Y[0], 0.5, 1e-12);
    EXPECT_EQ(p.Spectrum[4].Y[1], 0.0);
  }
  // Plot mode 0 centres the stairs on the bins; 2 gauges have neither cross modes nor noise; three
  // without cross-mode separation have noise only.
  struct Gauges {
    // The table follows a count of unknowns: incident and reflected waves take two gauges, and
    // cross modes take a third. Noise needs one gauge more than that, so three gauges show it
    // without cross modes, and four show both.
    std::int32_t n;
    bool cross, showCross, showNoise;
  } g[] = {{2, true, false, false},
           {3, true, true, false},
           {3, false, false, true},
           {4, true, true, true}};
  for (const auto& c : g) {
    auto in = Input(c.n);
    in.SampleFreq = 1.0;
    in.CrossModeSeparation = c.cross;
    TReflectionAnalysisIrregularResultsOutputRecord out;
    out.SuccesfullFreqDomain = true;
    out.DataNoInFFTBlock = 20;
    out.IncidentArray.assign(4, 1.0);
    out.ReflectedArray.assign(4, 1.0);
    // All four densities are filled in every case, so a series that stays empty was left out
    // because of the gauge setup and not for lack of data.
    out.CrossModesArray.assign(4, 1.0);
    out.ErrorArray.assign(4, 1.0);
    const auto p = MakeReflectionIrregularPage(in, out, 0, {});
    // Mode 0 starts each stair half a bin early: (1 - 0.5) * 0.05 = 0.025 Hz for bin 1.
    EXPECT_NEAR(p.Spectrum[0].X[1], 0.025, 1e-12);
    EXPECT_EQ(p.SpectrumInLegend[2], c.showCross);
    EXPECT_EQ(p.SpectrumInLegend[3], c.showNoise);
    // Legend and points must agree, or the legend would name a curve that isn't there.
    EXPECT_EQ(p.Spectrum[2].X.empty(), !c.showCross);
    EXPECT_EQ(p.Spectrum[3].X.empty(), !c.showNoise);
  }
}

TEST(ReflectionReportValues, IrregularTimeTableAndExceedance) {
  // A height exceeded by the fraction p needs more than 1 / p waves. So H0.1% is refused at 1000
  // waves and given at 1001, H1% is refused at 100 and H10% at 10. Incident and reflected waves
  // are judged by their own counts. A failed analysis comes before the count: it shows ERR even
  // where the waves would be too few.
  struct Case {
    std::int32_t nI, nR;
    bool ok;
    const char* h01I;
    const char* h01R;
    const char* h1I;
    const char* h10R;
  } cases[] = {
      {1000, 1001, true, "Not enough data", "0.21", "0.185", "0.145"},
      {100, 10, true, "Not enough data", "Not enough data", "Not enough data", "Not enough data"},
      {1000, 1001, false, "ERR", "ERR", "ERR", "ERR"},
  };
  for (const auto& c : cases) {
    auto in = Input();
    TReflectionAnalysisIrregularResultsOutputRecord out;
    out.SuccesfullTimeDomain = c.ok;
    out.StatisticsI.NumOfWaves = c.nI;
    out.StatisticsR.NumOfWaves = c.nR;
    // Both sides get the same height, so the captions in the first case can differ for one reason,
    // the number of waves.
    out.StatisticsI.H_0_1procent = out.StatisticsR.H_0_1procent = 0.21;
    out.StatisticsI.H_1procent = 0.185;
    out.StatisticsR.H_10procent = 0.145;
    out.ReflectionCoefTimeDomain = 0.3456;
    const auto p = MakeReflectionIrregularPage(in, out, 0, {});
    EXPECT_EQ(p.H01p.Incident, c.h01I);
    EXPECT_EQ(p.H01p.Reflected, c.h01R);
    EXPECT_EQ(p.H1p.Incident, c.h1I);
    EXPECT_EQ(p.H10p.Reflected, c.h10R);
    EXPECT_EQ(p.TimeOverallReflCoefValue, c.ok ? "34.6%" : "ERR");
  }
  // Three waves: exceedance 75, 50 and 25 %, the axis from 100 / 4.5 to 90 %.
  auto in = Input();
  TReflectionAnalysisIrregularResultsOutputRecord out;
  out.SuccesfullTimeDomain = true;
  out.StatisticsI.NumOfWaves = 3;
  out.StatisticsI.Hm = 0.1;
  out.SpectralI.Hm0 = 0.16;
  // The second column holds the heights, in ascending order. The exceedance of wave i out of N is
  // 1 - i / (N + 1), so three waves give 75, 50 and 25 %, and the probability never reaches 0,
  // which a logarithmic axis could not show.
  out.ArrayWaveDistribution = {
      {1.0, 0.05, 0, 0, 0, 0}, {1.0, 0.1, 0, 0, 0, 0}, {1.0, 0.2, 0, 0, 0, 0}};
  TReflectionIrregularOptions o;
  o.ShowBattjesDist = true;
  auto p = MakeReflectionIrregularPage(in, out, 0, o);
  ASSERT_EQ(p.Exceedance[0].Y.size(), 3u);
  EXPECT_DOUBLE_EQ(p.Exceedance[0].Y[0], 75.0);
  EXPECT_DOUBLE_EQ(p.Exceedance[0].Y[2], 25.0);
  // The horizontal value is the squared height relative to the mean: (0.2 / 0.1)^2 = 4. On this
  // scale the Rayleigh distribution is a straight line against the logarithm of the probability.
  EXPECT_DOUBLE_EQ(p.Exceedance[0].X[2], 4.0);
  // Rayleigh: (H / Hm)^2 = -(4 / pi) ln P.
  EXPECT_NEAR(p.Exceedance[1].X[1], -4.0 / M_PI * std::log(0.5), 1e-12);
  EXPECT_TRUE(p.ExceedanceLeft.Fixed);
  EXPECT_NEAR(p.ExceedanceLeft.Min, 22.2222222222, 1e-9);
  EXPECT_EQ(p.ExceedanceLeft.Max, 90.0);
  // Ten percent of room beyond the largest measured value: 1.1 * 4 = 4.4.
  EXPECT_DOUBLE_EQ(p.ExceedanceBottom.Max, 4.4);
  // The two optional curves follow their own switches. Only the Battjes option was set, so the
  // Glukhovsky series is both inactive and empty.
  EXPECT_FALSE(p.ExceedanceActive[2]);
  EXPECT_TRUE(p.Exceedance[2].X.empty());
  EXPECT_TRUE(p.ExceedanceActive[3]);
  EXPECT_EQ(p.Exceedance[3].X.size(), 3u);
}

TEST(ReflectionReportValues, IrregularExtraPage) {
  auto in = Input();
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 40.0;  // D = 3
  in.LengthScale = 4.0;
  TReflectionAnalysisIrregularResultsOutputRecord out;
  out.SuccesfullTimeDomain = true;
  // The arrays hold the incident and the total elevation. The reflected one is their difference,
  // here 0, -0.3 and 0, and the page has to derive it to find its range.
  out.EtaiArray = {0.1f, -0.2f, 0.3f};
  out.EtaArray = {0.1f, -0.5f, 0.3f};
  TReflectionIrregularOptions o;
  o.ShowTimeSeries = true;
  const auto p = MakeReflectionIrregularPage(in, out, 0, o);
  EXPECT_TRUE(p.FillPage2);
  // A retained sample stands for 3 original ones of 1 / 100 s each. Times grow with the root of
  // the length scale, sqrt(4) = 2, which gives 0.06 s per point.
  EXPECT_DOUBLE_EQ(p.Page2TimeStep, 3.0 * 2.0 / 100.0);
  EXPECT_NEAR(p.Page2Min, -0.3, 1e-6);  // reflected -0.5 - (-0.2)
  // The maximum comes from the incident elevation and the minimum from the reflected one. The
  // total's own minimum of -0.5 doesn't widen the range.
  EXPECT_NEAR(p.Page2Max, 0.3, 1e-6);
  o.ShowTimeSeries = false;
  // The switch alone decides here, since the time domain result is still a success.
  EXPECT_FALSE(MakeReflectionIrregularPage(in, out, 0, o).FillPage2);
}

TEST(ReflectionReportValues, RegularValuesAndSpectrum) {
  auto in = Input(2);
  // With 100 noise bins up to half of 40 Hz, one bin is 20 / 100 = 0.2 Hz. That puts the primary
  // frequency of 0.5 Hz exactly halfway between bins 2 and 3, so the test pins the rounding rule:
  // half goes to the even number, 2. Rounding up would give 3 and move all bars.
  in.SampleFreq = 40.0;
  TReflectionAnalysisRegularResultsOutputRecord out;
  out.Succesfull = true;
  out.WavePeriod = 2.0;
  out.ReflectionCoefBoundWave = 0.123456;
  // The number of amplitudes sets the analysis order, so three entries make order 3 and rows a1 to
  // a3.
  out.AmpBoundIFreqDomain = {12346, 0.1, 0.01};
  out.AmpBoundRFreqDomain = {0.5, 0.05, 0.005};
  out.AmpFreeIFreqDomain = {0, 0, 0};
  out.AmpFreeRFreqDomain = {0, 0, 0};
  out.SpecErrorFreqDomain.assign(100, 1e-6);  // df = 0.2 Hz, f1 = 0.5 Hz: n = Round(2.5) = 2
  out.StatisticsI.Htotal = 0.0;
  out.StatisticsR.Htotal = 0.02;
  auto p = MakeReflectionRegularPage(in, out, 0, {});
  EXPECT_EQ(p.OrderValue, "3");
  ASSERT_EQ(p.Amplitudes.size(), 3u);
  EXPECT_EQ(p.Amplitudes[2].Amp, "a3");
  EXPECT_EQ(p.Amplitudes[0].IncidentBound, "1.235E4");
  // The regular page prints the coefficient as a number with four digits, not as the percentage
  // that the irregular page uses.
  EXPECT_EQ(p.FreqOverallReflCoefValue, "0.1235");
  EXPECT_EQ(p.Htotal.Incident, "ERR");  // a height of 0 is no result
  EXPECT_EQ(p.Htotal.Reflected, "0.02");
  // Per harmonic one empty bin and then the bar at (j n - 0.5) df1, df1 = f1 / n = 0.25 Hz.
  ASSERT_EQ(p.Spectrum[0].X.size(), 6u);
  // First harmonic, j = 1 and n = 2: the bar is at (2 - 0.5) * 0.25 = 0.375 Hz, and the empty bin
  // before it at (1 - 0.5) * 0.25 = 0.125 Hz. Three harmonics with two points each make the six
  // points.
  EXPECT_DOUBLE_EQ(p.Spectrum[0].X[0], 0.125);
  EXPECT_DOUBLE_EQ(p.Spectrum[0].X[1], 0.375);
  // An amplitude a carries the energy a^2 / 2, and spreading it over one bin gives the density.
  // For the reflected 0.5 that is 0.25 / 2 / 0.25 = 0.5.
  EXPECT_DOUBLE_EQ(p.Spectrum[1].Y[1], 0.25 / 2.0 / 0.25);
  // One point fewer than the 100 values, because bin 0, the mean level, is not drawn.
  EXPECT_EQ(p.Spectrum[2].X.size(), 99u);
  // The axis ends half a harmonic after the highest one: (3 + 0.5) / 2 s = 1.75 Hz. The vertical
  // axis leaves 10 % above the largest bar.
  EXPECT_DOUBLE_EQ(p.SpectrumBottom.Max, 3.5 / 2.0);
  EXPECT_DOUBLE_EQ(p.SpectrumLeft.Max, 1.1 * 12346.0 * 12346.0 / 2.0 / 0.25);
  // A failed result: every value ERR, no points.
  out.Succesfull = false;
  p = MakeReflectionRegularPage(in, out, 0, {});
  // The amplitude arrays are unchanged, so the flag alone turns the captions to ERR and empties
  // the chart.
  EXPECT_EQ(p.Amplitudes[1].ReflectedFree, "ERR");
  EXPECT_EQ(p.Skewness.Incident, "ERR");
  EXPECT_TRUE(p.Spectrum[0].X.empty());
}

TEST(ReflectionReportValues, BichromaticRowsAndBars) {
  // Expected rows are two per order plus the interactions: 2 * 2 + 2 = 6 for order 2 and 2 * 3 + 6
  // = 12 for order 3. Order 4 stays at 12 rows, so its fourth harmonics are not listed, though the
  // order caption still says 4.
  struct Case {
    bool ok;
    std::size_t order;
    std::size_t rows;
  } cases[] = {{false, 3, 2}, {true, 1, 2}, {true, 2, 6}, {true, 3, 12}, {true, 4, 12}};
  for (const auto& c : cases) {
    TReflectionAnalysisBichromaticResultsOutputRecord out;
    out.Succesfull = c.ok;
    out.WavePeriod1 = 2.0;
    out.WavePeriod2 = 1.5;
    // Layout of the amplitude matrices: rows 0 and 1 belong to the components n and m, with one
    // column per harmonic, and each later row holds a single interaction. Order 2 adds n+m and
    // m-n, order 3 four more.
    const std::size_t matrixRows = c.order == 1 ? 2 : c.order == 2 ? 4 : 8;
    TDynamicMatrix m(matrixRows);
    // Each row gets its own value, 0.01 * (row + 1), so a printed caption tells which matrix row
    // it was taken from.
    for (std::size_t r = 0; r < matrixRows; ++r) m[r].assign(r < 2 ? c.order : 1, 0.01 * (r + 1));
    out.AmpBoundIFreqDomain = out.AmpFreeIFreqDomain = out.AmpBoundRFreqDomain =
        out.AmpFreeRFreqDomain = out.AmpTotalIFreqDomain = out.AmpTotalRFreqDomain = m;
    // The large value in bin 0 is a marker: it must not appear in the noise series, which keeps
    // the other two.
    out.SpecErrorFreqDomain = {5.0, 1e-4, 2e-4};
    EXPECT_EQ(static_cast<std::size_t>(BichromaticAmplitudeRows(out)), c.rows);
    const auto p = MakeReflectionBichromaticPage(Input(), out, 0, {});
    ASSERT_EQ(p.Amplitudes.size(), c.rows);
    EXPECT_EQ(p.OrderValue, c.ok ? std::to_string(c.order) : "1");
    if (!c.ok) {
      // Without a result there are no components to name, so the second row carries the number 2
      // where a successful page has "m".
      EXPECT_EQ(p.Amplitudes[1].Index, "2");
      EXPECT_EQ(p.Amplitudes[1].IncidentBound, "ERR");
      EXPECT_TRUE(p.Spectrum[0].X.empty());
      // The remaining checks need bars, and a failed result has none.
      continue;
    }
    if (c.rows == 12) {
      EXPECT_EQ(p.Amplitudes[4].Index, "n+m");
      EXPECT_EQ(p.Amplitudes[4].IncidentBound, "0.03");  // row 2
      EXPECT_EQ(p.Amplitudes[11].Index, "n-2m");
      EXPECT_EQ(p.Amplitudes[11].ReflectedFree, "0.08");  // row 7
    }
    // Bars min(0.04 / T2, (1 / T2 - 1 / T1) / 4) wide, three points each, in order of frequency.
    const double w = std::min(0.04 / 1.5, (1 / 1.5 - 0.5) / 4);
    const auto& s = p.Spectrum[0];
    // Bars are drawn for the harmonics of both components and for the two second-order
    // interactions. Those of third order are listed in the table but not drawn: order 3 gives 8
    // bars for 12 rows.
    std::size_t bars = 2 * c.order + (c.order >= 2 ? 2 : 0);
    ASSERT_EQ(s.X.size(), 3 * bars);
    // Bars must not overlap, or the stairs would run backwards. The width limit of a quarter of
    // the spacing between the two primary frequencies keeps neighbours apart here; with these
    // periods the other limit, 0.04 / 1.5 = 0.0267 Hz, is the smaller.
    EXPECT_TRUE(std::is_sorted(s.X.begin(), s.X.end()));
    const double f = 1.0 / 2.0;  // the lowest component n (or m - n, 0.1667 Hz, from order 2)
    // A bar centred on c has points at c - 0.5005 w, c - 0.5 w and c + 0.5 w. The first stands
    // just before the left edge so that the stairs rise there almost vertically; the next two
    // checks confirm the steps of 0.0005 w and w.
    const double x0 = (c.order >= 2 ? 1 / 1.5 - 0.5 : f) - 1.001 * w / 2;
    EXPECT_NEAR(s.X[0], x0, 1e-12);
    EXPECT_NEAR(s.X[1] - s.X[0], 0.0005 * w, 1e-12);
    EXPECT_NEAR(s.X[2] - s.X[1], w, 1e-12);
    EXPECT_EQ(p.Spectrum[2].X.size(), 2u);  // the noise without bin 0
    // Half a harmonic beyond the highest order for each component, and the larger one counts. The
    // shorter period wins: for order 3 it is 3.5 / 1.5 = 2.33 Hz against 1.75 Hz.
    const double top = std::max((c.order + 0.5) / 2.0, (c.order + 0.5) / 1.5);
    EXPECT_DOUBLE_EQ(p.SpectrumBottom.Max, top);
  }
}

TEST(ReflectionReportValues, DegenerateInputsBuildPagesWithoutNaN) {
  auto in = Input();
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 0.0;
  in.LengthScale = 0.0;
  TReflectionAnalysisIrregularResultsOutputRecord irr;
  // Both domains claim success, so the page takes the normal path instead of the ERR path and has
  // to cope with the zeros itself.
  irr.SuccesfullFreqDomain = irr.SuccesfullTimeDomain = true;
  irr.IncidentArray = {1, 2};
  irr.ReflectedArray = {1, 2};
  irr.StatisticsI.NumOfWaves = 0;  // no incident waves
  // Heights are divided by this mean for the exceedance chart, so 0 would give NaN or infinity if
  // the points were built regardless.
  irr.StatisticsI.Hm = 0.0;
  TReflectionIrregularOptions o;
  o.ShowTimeSeries = o.ShowBattjesDist = o.ShowGlukhovskyDist = true;
  const auto pi = MakeReflectionIrregularPage(in, irr, 0, o);
  // With no waves the axes stay automatic and all four curves stay empty, although both optional
  // distributions were asked for.
  EXPECT_FALSE(pi.ExceedanceLeft.Fixed);
  EXPECT_FALSE(pi.ExceedanceBottom.Fixed);
  for (const auto& s : pi.Exceedance) EXPECT_TRUE(s.X.empty());
  // The series may be empty or filled; what counts is that no point that reaches the chart is NaN
  // or infinite.
  for (const auto& s : pi.Spectrum) EXPECT_TRUE(AllFinite(s));
  EXPECT_TRUE(std::isfinite(pi.SpectrumBottom.Max));
  for (const auto& c : AllCaptions(pi)) EXPECT_FALSE(HasBadNumber(c)) << c;

  // Regular: a primary frequency below half a bin gives n = 0.
  TReflectionAnalysisRegularResultsOutputRecord reg;
  reg.Succesfull = true;
  // The primary frequency is 0.001 Hz and a bin is 50 / 10 = 5 Hz wide, so the ratio of 0.0002
  // rounds to n = 0. The bar width f1 / n would then divide by 0, so no bars and no fixed range
  // are expected.
  reg.WavePeriod = 1000.0;
  reg.AmpBoundIFreqDomain = reg.AmpBoundRFreqDomain = reg.AmpFreeIFreqDomain =
      reg.AmpFreeRFreqDomain = {0.1};
  reg.SpecErrorFreqDomain.assign(10, 1.0);
  // A new record, because the one above has a length scale of 0 and would mix a second fault into
  // this case.
  auto in2 = Input();
  const auto pr = MakeReflectionRegularPage(in2, reg, 0, {});
  EXPECT_TRUE(pr.Spectrum[0].X.empty());
  EXPECT_FALSE(pr.SpectrumLeft.Fixed);
  // A period of 0 has no frequency at all, so this case must be caught before 1 / T is used.
  reg.WavePeriod = 0.0;
  const auto pr0 = MakeReflectionRegularPage(in2, reg, 0, {});
  EXPECT_TRUE(pr0.Spectrum[0].X.empty());
  for (const auto& s : pr0.TimeSeries) EXPECT_TRUE(AllFinite(s));

  // Bichromatic: equal and swapped periods give no bars.
  for (double t2 : {2.0, 3.0}) {
    TReflectionAnalysisBichromaticResultsOutputRecord bic;
    bic.Succesfull = true;
    bic.WavePeriod1 = 2.0;
    // The bar width depends on 1 / T2 - 1 / T1. Equal periods make it 0, and a second period of 3
    // s makes it negative, (0.333 - 0.5) / 4 = -0.042, so neither can give a usable bar.
    bic.WavePeriod2 = t2;
    bic.AmpBoundIFreqDomain = bic.AmpTotalIFreqDomain = bic.AmpTotalRFreqDomain = {{0.1}, {0.1}};
    // The single value is bin 0, which is not drawn, so the noise series must be empty too.
    bic.SpecErrorFreqDomain = {1.0};
    const auto pb = MakeReflectionBichromaticPage(in, bic, 0, {});
    EXPECT_TRUE(pb.Spectrum[0].X.empty());
    EXPECT_TRUE(pb.Spectrum[2].X.empty());
    EXPECT_FALSE(pb.SpectrumLeft.Fixed);
    for (const auto& c : AllCaptions(pb)) EXPECT_FALSE(HasBadNumber(c)) << c;
  }
}

// ---------------- text files ----------------

TEST(ReflectionReportText, HeadShowsTheFirstReportedFile) {
  // The three lists run in parallel, one entry per file, and the index counts from 0: index 1
  // picks the second entry of each.
  const TDynamicVectorString title = {"P0", "P1", "P2"}, by = {"A", "B", "C"},
                             date = {"1. Jan 2026", "2. Jan 2026", "3. Jan 2026"};
  const auto h = ReflectionReportTextHead(title, by, date, 1);
  EXPECT_EQ(h.Title, "P1");
  EXPECT_EQ(h.DrawnBy, "B");
  EXPECT_EQ(h.Date, "2. Jan 2026");
  // An index beyond the lists gives empty text instead of reading past their end.
  EXPECT_EQ(ReflectionReportTextHead(title, by, date, 5).Title, "");
}

TEST(ReflectionReportText, IrregularGolden) {
  // File 1: band-pass filtering, both domains. File 2: no filtering, frequency domain only, failed.
  auto a = Input();
  // The filter switch decides whether the two frequency bound lines are printed: file 1 has them,
  // file 2 doesn't.
  a.DoBandPassFilt = true;
  TReflectionAnalysisIrregularResultsOutputRecord oa;
  oa.SuccesfullFreqDomain = oa.SuccesfullTimeDomain = true;
  oa.PointsToSkipStart = 120;
  oa.CutOffLowBound = 0.05;
  oa.CutOffTopBound = 2.5;
  oa.DataNoInFFTBlock = 256;
  oa.SubSeriesNo = 10;
  oa.FilterConst = 5;
  oa.HilbertFilterLength = 64;
  oa.TotalReflectionCoef = 0.3456;
  oa.SpectralI.Hm0 = 0.123456, oa.SpectralR.Hm0 = 0.0412;
  oa.SpectralI.Tp = 2.5, oa.SpectralR.Tp = 2.5;
  oa.SpectralI.T_10 = 2.25, oa.SpectralR.T_10 = 2.3;
  oa.SpectralI.T01 = 2.1, oa.SpectralR.T01 = 2.2;
  oa.SpectralI.T02 = 2.0, oa.SpectralR.T02 = 2.05;
  oa.SpectralI.SpectrumWidth4 = 0.6, oa.SpectralR.SpectrumWidth4 = 0.61;
  oa.SpectralI.SpectrumWidth2 = 0.4, oa.SpectralR.SpectrumWidth2 = 0.41;
  oa.ReflectionCoefTimeDomain = 0.31;
  oa.StatisticsI.NumOfWaves = 1000, oa.StatisticsR.NumOfWaves = 1001;
  oa.StatisticsI.Hm = 0.08, oa.StatisticsR.Hm = 0.03;
  oa.StatisticsI.Tm = 2.2, oa.StatisticsR.Tm = 2.3;
  oa.StatisticsI.Hs = 0.12, oa.StatisticsR.Hs = 0.04;
  oa.StatisticsI.T_H13 = 2.4, oa.StatisticsR.T_H13 = 2.5;
  oa.StatisticsI.Hmax = 0.2, oa.StatisticsR.Hmax = 0.07;
  oa.StatisticsI.THmax = 2.6, oa.StatisticsR.THmax = 2.7;
  oa.StatisticsI.H_1_10 = 0.15, oa.StatisticsR.H_1_10 = 0.05;
  oa.StatisticsI.H_1_50 = 0.17, oa.StatisticsR.H_1_50 = 0.06;
  oa.StatisticsI.H_1_100 = 0.18, oa.StatisticsR.H_1_100 = 0.065;
  oa.StatisticsI.H_1_250 = 0.19, oa.StatisticsR.H_1_250 = 0.066;
  oa.StatisticsI.H_0_1procent = 0.21, oa.StatisticsR.H_0_1procent = 0.071;
  oa.StatisticsI.H_1procent = 0.185, oa.StatisticsR.H_1procent = 0.0655;
  oa.StatisticsI.H_2procent = 0.175, oa.StatisticsR.H_2procent = 0.061;
  oa.StatisticsI.H_10procent = 0.145, oa.StatisticsR.H_10procent = 0.049;
  oa.StatisticsI.GFTimeDomain = 0.7, oa.StatisticsR.GFTimeDomain = 0.8;
  oa.StatisticsI.Skewness_beta1 = 0.1, oa.StatisticsR.Skewness_beta1 = -0.05;
  oa.StatisticsI.Kutosis_beta2 = 3.1, oa.StatisticsR.Kutosis_beta2 = 3.2;

  auto b = Input(2);
  // No width function is passed, so the paths appear in full in the text.
  b.FileName = "/data/b.dat";
  b.FormatDataFile = "KVX";
  b.EnableDownSampling = true;
  b.DownSamplingFrequency = 40.0;
  // With the time domain off, file 2 has no time section and also lacks the three input lines that
  // belong to it.
  b.DoTimeDomainAnalysis = false;
  TReflectionAnalysisIrregularResultsOutputRecord ob;
  // A level above 2 marks the frequency domain as failed, which replaces its table by the error
  // line. The input block is printed all the same.
  ob.ReliabillityFreqDomain = 3;
  ob.DataNoInFFTBlock = 512;
  ob.SubSeriesNo = 7;
  ob.FilterConst = 9;  // the time domain did not run: never printed

  // File indexes 4 and 5 are passed, yet the text must say File No. 1 and 2: numbering follows the
  // position in the list of pages.
  const std::vector<TReflectionIrregularPage> pages = {MakeReflectionIrregularPage(a, oa, 4, {}),
                                                       MakeReflectionIrregularPage(b, ob, 5, {})};
  // Blanks at line ends count, as after "File No. 1". Value columns are 12 characters wide and
  // longer captions are not cut, so "Not enough data" with its 15 characters runs into the
  // reflected value. Hmax has a value in the record but no row in the text, while THmax has one.
  const std::string expected = Crlf(R"(**********************************************************
---------- OUTPUT FILE FROM REFLECTION ANALYSIS ----------
Project:             Flume test
Drawn by:            JS
Date:                2. Jan 2026
Number of datafiles: 2
**********************************************************




**********************************************************
                     File No. 1           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ C:\data\a.dat
Sample frequency................. 100 Hz
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines........................ Header: 3     Start: 120     End: 0
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 3 channel number........... 4
Gauge 1 calibration coefficient.. 0.05*X
Gauge 2 calibration coefficient.. 0.05*X
Gauge 3 calibration coefficient.. 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m
Gauge 3 position................. 0.75 m
Freq. lower bound................ 0.050 Hz
Freq. upper bound................ 2.500 Hz
Overlap of subseries............. 20%
Cosine taper width............... 10%
Data no. in FFT block............ 256
Number of FFT blocks............. 10
Output timeseries at x-coordinate 0 m
Min. points between downcrossings 5
Hilbert filter length............ 64


--------------- FREQUENCY DOMAIN ANALYSIS ----------------
Overall amplitude reflection coefficient 34.6%

                                  Incident    Reflected
Sig. wave height Hm0 (m)................ 0.1235      0.0412
Peak wave period TP (s)................. 2.5         2.5
Mean wave period T_10 (s)............... 2.25        2.3
Mean wave period T01 (s)................ 2.1         2.2
Mean wave period T02 (s)................ 2           2.05
Broadness factor........................ 0.6         0.61
Narrowness parameter.................... 0.4         0.41


------------------- TIME ANALYSIS ------------------------
Overall amplitude reflection coefficient 31%

                                  Incident    Reflected
Number of waves......................... 1000        1001
Mean wave height Hm (m)................. 0.08        0.03
Mean wave period Tm (s)................. 2.2         2.3
Sig. wave height Hs (m)................. 0.12        0.04
T_H1/3 (s).............................. 2.4         2.5
THMax (s)............................... 2.6         2.7
H1/10 (m)............................... 0.15        0.05
H1/50 (m)............................... 0.17        0.06
H1/100 (m).............................. 0.18        0.065
H1/250 (m).............................. 0.19        0.066
H0.1% (m)............................... Not enough data0.071
H1% (m)................................. 0.185       0.0655
H2% (m)................................. 0.175       0.061
H10% (m)................................ 0.145       0.049
Groupiness factor GF.................... 0.7         0.8
Skewness b1............................. 0.1         -0.05
Kurtosis b2............................. 3.1         3.2




**********************************************************
                     File No. 2           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ /data/b.dat
Sample frequency................. 100 Hz (Downsampled to 33.333 Hz)
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines........................ Start: 0     End: 0
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 1 calibration coefficient.. 0.05*X
Gauge 2 calibration coefficient.. 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m
Overlap of subseries............. 20%
Cosine taper width............... 10%
Data no. in FFT block............ 512
Number of FFT blocks............. 7


--------------- FREQUENCY DOMAIN ANALYSIS ----------------
Error in calculation for this file

)");
  // Index 4 matches the first page, so the head must show the fifth entries; the earlier ones are
  // fillers that would reveal a wrong index.
  const auto head =
      ReflectionReportTextHead({"x", "y", "z", "w", "Flume test"}, {"", "", "", "", "JS"},
                               {"", "", "", "", "2. Jan 2026"}, 4);
  EXPECT_EQ(Joined(ReflectionIrregularReportText(head, pages)), expected);
}

TEST(ReflectionReportText, RegularGolden) {
  auto a = Input(2);
  a.PointsToSkipStart = 10;
  a.PointsToSkipEnd = 20;
  // A header count of 0 is still printed for the ASCII format, as "Header: 0".
  a.HeadLineNo = 0;
  TReflectionAnalysisRegularResultsOutputRecord oa;
  oa.Succesfull = true;
  oa.ReflectionCoefBoundWave = 0.25;
  oa.WavePeriod = 1.5;
  // 0.012346 is rounded to four significant digits, 0.01235. Of the free reflected amplitudes,
  // 0.00005 tests the exponent form in the padded columns: 5E-5.
  oa.AmpBoundIFreqDomain = {0.05, 0.012346, 0.0012};
  oa.AmpFreeIFreqDomain = {0, 0.001, 0.0001};
  oa.AmpBoundRFreqDomain = {0.0125, 0.003, 0.0003};
  oa.AmpFreeRFreqDomain = {0, 0, 0.00005};
  oa.StatisticsI.Htotal = 0.1, oa.StatisticsR.Htotal = 0.025;
  oa.StatisticsI.Hbound = 0.098, oa.StatisticsR.Hbound = 0.024;
  oa.StatisticsI.Hfree = 0.002, oa.StatisticsR.Hfree = 0.001;
  oa.StatisticsI.Skewness_beta1 = 0.3, oa.StatisticsR.Skewness_beta1 = 0.1;
  oa.StatisticsI.Kutosis_beta2 = 2.9, oa.StatisticsR.Kutosis_beta2 = 3;
  auto b = Input(2);
  b.FileName = "C:\\b.dat";
  b.FormatDataFile = "KVX";
  TReflectionAnalysisRegularResultsOutputRecord ob;
  // One reliability and one success flag serve the whole regular result, so file 2 prints the
  // error line in both sections. Its amplitude lists are empty, which makes the printed order 0.
  ob.Reliabillity = 3;
  const std::vector<TReflectionRegularPage> pages = {MakeReflectionRegularPage(a, oa, 0, {}),
                                                     MakeReflectionRegularPage(b, ob, 1, {})};
  const std::string expected = Crlf(R"(**********************************************************
---------- OUTPUT FILE FROM REFLECTION ANALYSIS ----------
Project:             
Drawn by:            
Date:                
Number of datafiles: 2
**********************************************************




**********************************************************
                     File No. 1           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ C:\data\a.dat
Sample frequency................. 100 Hz
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines.................... Header: 0     Start: 10     End: 20
Analysis order................... 3
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 1 calibration function..... 0.05*X
Gauge 2 calibration function..... 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m


--------------- FREQUENCY DOMAIN ANALYSIS ----------------
Overall amplitude reflection coefficient..... 0.25
Wave period, primary component............... 1.5 s

Amplitudes of components (m):
   a1I,B = 0.05        a1I,F = 0           a1R,B = 0.0125      a1R,F = 0
   a2I,B = 0.01235     a2I,F = 0.001       a2R,B = 0.003       a2R,F = 0
   a3I,B = 0.0012      a3I,F = 0.0001      a3R,B = 0.0003      a3R,F = 5E-5


------------------- TIME ANALYSIS ------------------------
Overall amplitude reflection coefficient..... 0.25
Wave period, primary component (s)........... 1.5

                                  Incident    Reflected
Height of total wave (m).......... 0.1         0.025
Height of bound wave (m).......... 0.098       0.024
Height of free waves (m)........... 0.002       0.001
Skewness b1....................... 0.3         0.1
Kurtosis b2....................... 2.9         3




**********************************************************
                     File No. 2           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ C:\b.dat
Sample frequency................. 100 Hz
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines.................... Start: 0     End: 0
Analysis order................... 0
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 1 calibration function..... 0.05*X
Gauge 2 calibration function..... 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m


--------------- FREQUENCY DOMAIN ANALYSIS ----------------
Error in calculation for this file


------------------- TIME ANALYSIS ------------------------
Error in calculation for this file)");
  // The empty head keeps its labels and the padding after them; the three lines are not dropped.
  EXPECT_EQ(Joined(ReflectionRegularReportText({}, pages)), expected);
}

TEST(ReflectionReportText, BichromaticGoldenAndFileBytes) {
  auto a = Input(2);
  // Down-sampling is on, but the expected text has a bare 100 Hz, since this report doesn't
  // mention it.
  a.EnableDownSampling = true;
  a.DownSamplingFrequency = 40.0;
  a.TimeDomainXCoord = 0.25;
  TReflectionAnalysisBichromaticResultsOutputRecord oa;
  oa.Succesfull = true;
  oa.WavePeriod1 = 2.0;
  oa.WavePeriod2 = 1.5;
  oa.FilterConst = 4;
  oa.HilbertFilterLength = 32;
  // Builds an order 3 matrix filled with one value: rows 0 and 1 have three harmonics, rows 2 to 7
  // one interaction each.
  auto shape = [](double v) {
    TDynamicMatrix m(8);
    for (std::size_t r = 0; r < 8; ++r) m[r].assign(r < 2 ? 3 : 1, v);
    return m;
  };
  oa.AmpBoundIFreqDomain = shape(0.01);
  // Two entries differ from the filling to trace the mapping to the text: row 0, column 1 must
  // come out as a2n, and row 5 as a2n+m. A swapped row or column would move them.
  oa.AmpBoundIFreqDomain[0][1] = 0.0234;
  oa.AmpBoundIFreqDomain[5][0] = 0.0456;
  oa.AmpFreeIFreqDomain = shape(0.002);
  oa.AmpBoundRFreqDomain = shape(0.005);
  oa.AmpFreeRFreqDomain = shape(0.001);
  oa.ReflectionCoefBoundWave = 0.3521;
  oa.StatisticsI.NumOfWaves = 500, oa.StatisticsR.NumOfWaves = 480;
  oa.StatisticsI.Hm = 0.05, oa.StatisticsR.Hm = 0.02;
  oa.StatisticsI.Tm = 1.8, oa.StatisticsR.Tm = 1.7;
  oa.StatisticsI.Hs = 0.07, oa.StatisticsR.Hs = 0.03;
  oa.StatisticsI.T_H13 = 1.9, oa.StatisticsR.T_H13 = 1.8;
  oa.StatisticsI.Hmax = 0.1, oa.StatisticsR.Hmax = 0.04;
  oa.StatisticsI.THmax = 2, oa.StatisticsR.THmax = 1.9;
  oa.StatisticsI.GFTimeDomain = 0.6, oa.StatisticsR.GFTimeDomain = 0.5;
  oa.StatisticsI.Skewness_beta1 = 0.2, oa.StatisticsR.Skewness_beta1 = 0.1;
  oa.StatisticsI.Kutosis_beta2 = 3, oa.StatisticsR.Kutosis_beta2 = 2.8;
  auto b = Input(2);
  b.FileName = "C:\\b.dat";
  // The frequency domain was not requested for file 2, so its section is absent rather than shown
  // as an error; the time section reports the failure.
  b.DoFreqDomainAnalysis = false;
  TReflectionAnalysisBichromaticResultsOutputRecord ob;
  ob.Reliabillity = 3;
  ob.FilterConst = 4;
  ob.HilbertFilterLength = 32;
  // Not const, because one caption is replaced by hand before the text is made.
  std::vector<TReflectionBichromaticPage> pages = {MakeReflectionBichromaticPage(a, oa, 0, {}),
                                                   MakeReflectionBichromaticPage(b, ob, 1, {})};
  const std::string expected = Crlf(R"(**********************************************************
---------- OUTPUT FILE FROM REFLECTION ANALYSIS ----------
Project:             Basin ß
Drawn by:            
Date:                
Number of datafiles: 2
**********************************************************




**********************************************************
                     File No. 1           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ C:\data\a.dat
Sample frequency................. 100 Hz
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines.................... Header: 3     Start: 0     End: 0
Analysis order................... 3
Output timeseries at x-coordinate 0.25 m
Min. points between downcrossings 4
Hilbert filter length............ 32
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 1 calibration function..... 0.05*X
Gauge 2 calibration function..... 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m


--------------- FREQUENCY DOMAIN ANALYSIS ----------------
Wave period, primary component n............. 2 s
Wave period, primary component m............. 1.5 s

Amplitudes of components:
   anI,B    = 0.01        anI,F    = 0.002       anR,B    = 0.005       anR,F    = 0.001
   amI,B    = 0.01        amI,F    = 0.002       amR,B    = 0.005       amR,F    = 0.001
   a2nI,B   = 0.0234      a2nI,F   = 0.002       a2nR,B   = 0.005       a2nR,F   = 0.001
   a2mI,B   = 0.01        a2mI,F   = 0.002       a2mR,B   = 0.005       a2mR,F   = 0.001
   an+mI,B  = 0.01        an+mI,F  = 0.002       an+mR,B  = 0.005       an+mR,F  = 0.001
   am-nI,B  = 0.01        am-nI,F  = 0.002       am-nR,B  = 0.005       am-nR,F  = 0.001
   a3nI,B   = 0.01        a3nI,F   = 0.002       a3nR,B   = 0.005       a3nR,F   = 0.001
   a3mI,B   = 0.01        a3mI,F   = 0.002       a3mR,B   = 0.005       a3mR,F   = 0.001
   an+2mI,B = 0.01        an+2mI,F = 0.002       an+2mR,B = 0.005       an+2mR,F = 0.001
   a2n+mI,B = 0.0456      a2n+mI,F = 0.002       a2n+mR,B = 0.005       a2n+mR,F = 0.001
   am-2nI,B = 0.01        am-2nI,F = 0.002       am-2nR,B = 0.005       am-2nR,F = 0.001
   an-2mI,B = 0.01        an-2mI,F = 0.002       an-2mR,B = 0.005       an-2mR,F = 0.001


------------------- TIME ANALYSIS ------------------------
Overall amplitude reflection coefficient 35.2%

                                  Incident    Reflected
Number of waves......................... 123456789012480
Mean wave height Hm (m)................. 0.05        0.02
Mean wave period Tm (s)................. 1.8         1.7
Sig. wave height Hs (m)................. 0.07        0.03
T_H1/3 (s).............................. 1.9         1.8
THMax (s)............................... 2           1.9
Groupiness factor GF.................... 0.6         0.5
Skewness b1............................. 0.2         0.1
Kurtosis b2............................. 3           2.8




**********************************************************
                     File No. 2           
**********************************************************
------------------------- INPUT --------------------------
Data file........................ C:\b.dat
Sample frequency................. 100 Hz
Water depth at Gauge 1........... 0.5 m
Length scale (Prototype/Model)... 1
Skipped lines.................... Header: 3     Start: 0     End: 0
Analysis order................... 1
Output timeseries at x-coordinate 0 m
Min. points between downcrossings 4
Hilbert filter length............ 32
Gauge 1 channel number........... 2
Gauge 2 channel number........... 3
Gauge 1 calibration function..... 0.05*X
Gauge 2 calibration function..... 0.05*X
Gauge 1 position................. 0.0 m
Gauge 2 position................. 0.3 m


------------------- TIME ANALYSIS ------------------------
Error in calculation for this file)");
  // A caption of exactly 12 characters abuts the reflected value.
  pages[0].N0Waves.Incident = "123456789012";
  TReflectionReportTextHead head;
  head.Title = "Basin ß";
  // Has to come after the caption is replaced, since the writer copies what the page holds at this
  // moment. The same lines are used for the comparison and for the file.
  const auto lines = ReflectionBichromaticReportText(head, pages);
  const std::string text = Joined(lines);
  EXPECT_EQ(text, expected);

  // On disk: Windows-1252, no BOM, CR LF.
  const auto dir = std::filesystem::temp_directory_path() / "marelog_reflection_report_text";
  // Works whether or not an earlier run left the folder behind.
  std::filesystem::create_directories(dir);
  const auto file = (dir / "report.txt").string();
  WriteReportTextFile(file, lines);
  // Binary mode keeps the CR LF pairs as they are on disk; text mode on Windows would turn them
  // into a single LF.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // The text starts with asterisks, so any byte order mark would show up in these three bytes.
  EXPECT_EQ(bytes.substr(0, 3), "***");
  // In Windows-1252 the letter ß is the single byte DF, while the string in memory holds it as two
  // bytes in UTF-8. With one such letter in the text, the file is exactly one byte shorter.
  EXPECT_NE(bytes.find("Basin \xDF\r\n"), std::string::npos);
  EXPECT_EQ(bytes.size(), text.size() - 1);  // the one two-byte character
  std::filesystem::remove_all(dir);
}
