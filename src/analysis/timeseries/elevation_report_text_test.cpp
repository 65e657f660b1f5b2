/*
 * Checks the three text outputs line by line against texts written out by hand. Each test fills
 * input and output records, builds a report from a request that points to them, and compares the
 * result with an expected list put together from Head, Block and the rows of the page. Three tests
 * go through a saved file and compare bytes, which covers line ends as well; the band-pass test
 * compares the lines in memory. The records must stay alive as long as the request is used,
 * because it holds their addresses.
 */
#include "analysis/timeseries/elevation_report_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/timeseries/elevation_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using marelog::testing::ReportInput;
using marelog::testing::ReportProjectInfo;

// Binary mode keeps CR LF as it stands in the file on every platform. A file that is missing or
// empty gives an empty string.
std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each line gets its own CR LF, the last one too, so a saved text must end with a line break.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Written out again here instead of shared with the code under test, so a change to the star line
// there makes the tests fail.
const std::string kStars = "**********************************************************";

// The seven header lines. The first argument is the digit that ReportProjectInfo puts at the end
// of its texts, so it tells which file's texts are expected; the second is the number of pages.
std::vector<std::string> Head(const std::string& n, const std::string& count) {
  return {kStars,
          "---------- OUTPUT FILE FROM TIME SERIES ANALYSIS ---------",
          "Project:             Harbour model " + n,
          "Drawn by:            JK" + n,
          "Date:                2026-12-0" + n,
          "Number of datafiles: " + count,
          kStars};
}

// The eight lines of a block head, four blank ones first. The number is the page's place in the
// report, counted from 1.
std::vector<std::string> Block(int no) {
  return {"",     "",
          "",     "",
          kStars, "                     File No. " + std::to_string(no) + "           ",
          kStars, "------------------------- INPUT --------------------------"};
}

void Append(std::vector<std::string>& a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

}  // namespace

// One file with three pressure channels gives three pages, of which the last one has failed.
TEST(ElevationReportText, IrregularPressureWithoutFrequencyDomain) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(3, 1)};
  // With this off, the overlap, taper and FFT rows disappear along with the frequency part and its
  // blank lines, so the time domain heading directly follows the two blank lines after the input
  // rows.
  in[0].DoFreqDomainAnalysisElevation = false;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray out(1);
  out[0].resize(3);
  for (auto& o : out[0]) {
    o.SuccesfullTimeDomain = true;
    // With 200 waves, 0.1% is a fifth of a wave, and the H0.1% row is expected to say Not enough
    // data; 1% is two waves, and that row shows a number.
    o.Statistics.NumOfWaves = 200;
    // Has more digits than the report shows: the expected text is 0.06123, four significant
    // digits.
    o.Statistics.Hm = 0.061234;
    o.WaterDepth = 0.6;
    o.FilterConstElevation = 5;
    o.HilbertFilterLength = 64;
  }
  // 3 is the lowest code above the limit of 2, so it tests the edge at which the error line
  // replaces the statistics.
  out[0][2].ReliabillityTimeDomain = 3;
  out[0][2].SuccesfullTimeDomain = false;
  TIrregularElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  r.NoPages = 3;
  r.ProjectInfo = ReportProjectInfo(1);
  const TIrregularElevationReport report = MakeIrregularElevationReport(r);

  std::vector<std::string> expected = Head("1", "3");
  for (int k = 1; k <= 3; ++k) {
    Append(expected, Block(k));
    Append(
        expected,
        {"Data file............................ /data/flume/run1.dat",
         "Sample frequency..................... 40 Hz", "Length scale (Prototype/Model)....... 1",
         "Channel number....................... " + std::to_string(k) + "   -   WG" +
             std::to_string(k),
         "Calibration coefficient.............. 0.05*X m/V",
         "Offset............................... Offset not modified",
         "Skipped lines........................ Start: 0     End: 0",
         "Elevation of transducer.............. 0.1 (above bottom) m",
         "Water depth.......................... 0.6 m",
         "Water density........................ 1000 kg/m3",
         "Cut-off value of transfer function... 0/gamma", "Min. points between downcrossings.... 5",
         "Hilbert filter length................ 64", "", "",
         "--------------------- TIME DOMAIN ANALYSIS ----------------------"});
    // The failed page ends with the error line right after the heading, so no statistics rows are
    // expected.
    if (k == 3) {
      expected.push_back("Error in calculation for this file");
      continue;
    }
    Append(
        expected,
        {"Number of waves...................... 200",
         "Mean wave height Hm (m).............. 0.06123", "Mean wave period Tm (s).............. 0",
         "Sig. wave height Hs (m).............. 0", "T_H13 (s)............................ 0",
         "Hmax (m)............................. 0", "THMax (s)............................ 0",
         "H1/10 (m)............................ 0", "H1/50 (m)............................ 0",
         "H1/100 (m)........................... 0", "H1/250 (m)........................... 0",
         "H0.1% (m)............................ Not enough data",
         "H1% (m).............................. 0", "H2% (m).............................. 0",
         "H10% (m)............................. 0", "Groupiness factor GF................. 0",
         "Skewness b1.......................... 0", "Kurtosis b2.......................... 0"});
  }
  marelog::testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "irregular.txt";
  SaveIrregularElevationReportAsText(file.string(), report, r);
  // Comparing bytes also shows that nothing stands before the first star, such as a byte order
  // mark.
  EXPECT_EQ(ReadBytes(file), Crlf(expected));
}

// The counterpart of the first test: an elevation signal with the frequency domain alone, so the
// offset, pressure and time domain rows must be absent.
TEST(ElevationReportText, IrregularBandPassAndFrequencyLines) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(1)};
  in[0].DoTimeDomainAnalysisElevation = false;
  // Adds the two frequency bound rows. Their values have three fixed decimals, so 0.05 is shown as
  // 0.050 Hz and 2 as 2.000 Hz.
  in[0].DoBandPassFiltElevation = true;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray out(1);
  out[0].resize(1);
  out[0][0].SuccesfullFreqDomain = true;
  out[0][0].CutOffLowBound = 0.05;
  out[0][0].CutOffTopBound = 2;
  out[0][0].DataNoInFFTBlock = 1024;
  out[0][0].SubSeriesNo = 7;
  // Rounded to four significant digits, this becomes 0.1235 in the text.
  out[0][0].Hm0 = 0.12345;
  TIrregularElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  r.NoPages = 1;
  r.ProjectInfo = ReportProjectInfo(1);
  // The report is a temporary that lives until the end of this statement, which is enough because
  // the returned lines are strings of their own.
  const std::vector<std::string> lines =
      IrregularElevationReportText(MakeIrregularElevationReport(r), r);
  // Leaves out the 7 header lines and the 8 lines of the block head, so the comparison starts at
  // the data file row.
  std::vector<std::string> tail(lines.begin() + 7 + 8, lines.end());
  const std::vector<std::string> expected = {
      "Data file............................ /data/flume/run1.dat",
      "Sample frequency..................... 40 Hz",
      "Length scale (Prototype/Model)....... 1",
      "Channel number....................... 1   -   WG1",
      "Calibration coefficient.............. 0.05*X m/V",
      "Skipped lines........................ Start: 0     End: 0",
      "Freq. lower bound.................... 0.050 Hz",
      "Freq. upper bound.................... 2.000 Hz",
      "Overlap of subseries................. 50%",
      "Cosine taper width................... 10%",
      "Data no. in FFT block................ 1024",
      "Number of FFT blocks................. 7",
      "",
      "",
      "----------------- FREQUENCY DOMAIN ANALYSIS ---------------",
      "Sig. wave height Hm0 (m)............. 0.1235",
      "Peak wave period TP (s).............. 0",
      "Mean wave period T-10 (s)............ 0",
      "Mean wave period T01 (s)............. 0",
      "Mean wave period T02 (s)............. 0",
      "Broadness factor..................... 0",
      "Narrowness parameter................. 0",
      "",
      ""};
  // The expected list ends with the two blank lines of the frequency part, which proves that no
  // time domain heading follows.
  EXPECT_EQ(tail, expected);
}

TEST(ElevationReportText, RegularOrderFour) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(1), ReportInput(1)};
  // Four amplitude rows are expected from this order; the first file keeps the order 2 from
  // ReportInput and is not reported.
  in[1].RegularAnalysisOrder = 4;
  in[1].FormatDataFile = "ASCII";
  // Shows up as Header: 3 in the skipped lines row. The tests with the binary format have no
  // header part in that row.
  in[1].HeadLineNo = 3;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray out(2);
  out[0].resize(1);
  out[1].resize(1);
  auto& o = out[1][0];
  o.Succesfull = true;
  o.WavePeriod = 2;
  o.H = 0.1;
  // The last value covers the exponent form: 0.00002 is written as 2E-5, without a plus sign or
  // leading zeros.
  o.AmpFreqDomain = {0.05, 0.004, 0.0003, 0.00002};
  TRegularElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  // Pages are counted from 0 over the channels of all files. The first file has one channel, so
  // page 1 is the only channel of the second file.
  r.StartPageIndex = 1;
  r.NoPages = 1;
  r.ProjectInfo = ReportProjectInfo(2);
  const TRegularElevationReport report = MakeRegularElevationReport(r);
  // The header carries the texts of the first reported file, the second of the project.
  std::vector<std::string> expected = Head("2", "1");
  // The block is No. 1 although the page belongs to the second file, since the numbering starts
  // anew in each report.
  Append(expected, Block(1));
  Append(expected, {"Data file............................ /data/flume/run1.dat",
                    "Sample frequency..................... 40 Hz",
                    "Length scale (Prototype/Model)....... 1",
                    "Channel number....................... 1   -   WG1",
                    "Calibration coefficient.............. 0.05*X m/V",
                    "Skipped lines........................ Header: 3     Start: 0     End: 0",
                    "Analysis order....................... 4",
                    "",
                    "",
                    "----------------- FREQUENCY DOMAIN ANALYSIS ---------------",
                    "Wave period, primary component (s)... 2",
                    "",
                    "Amplitudes of components (m):",
                    "   a1 = 0.05",
                    "   a2 = 0.004",
                    "   a3 = 0.0003",
                    "   a4 = 2E-5",
                    "",
                    "",
                    "--------------------- TIME DOMAIN ANALYSIS ----------------------",
                    "Wave height (m)...................... 0.1",
                    "Wave period, primary component (s)... 2",
                    "Skewness b1.......................... 0",
                    "Kurtosis b2.......................... 0"});
  marelog::testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "regular.txt";
  SaveRegularElevationReportAsText(file.string(), report, r);
  EXPECT_EQ(ReadBytes(file), Crlf(expected));
}

// Two files with three and two channels give five pages: pages 0 to 2 belong to the first file, 3
// and 4 to the second.
TEST(ElevationReportText, BichromaticComponentsAndCounts) {
  TTimeSeriesAnalysisResultsInputWaveElevationArray in = {ReportInput(3), ReportInput(2, 1)};
  // One depth for each channel; the second has a digit too many and is expected as 0.6123,
  // followed by the mark for the automatic depth.
  in[1].WaterDepth = {0.5, 0.61234};
  in[1].AutomaticWaterDepth = true;
  // The two pages of this file therefore end after the frequency part, with no time domain
  // heading.
  in[1].DoTimeDomainAnalysisElevation = false;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray out(2);
  out[0].resize(3);
  out[1].resize(2);
  auto& o = out[1][1];
  o.Succesfull = true;
  o.WavePeriod1 = 2;
  o.WavePeriod2 = 1.5;
  o.AmpFreqDomain = {{0.1234}, {0.0567}};
  // Makes the first channel of the second file fail, so the partial report below holds one failed
  // and one good page.
  out[1][0].Reliabillity = 3;
  TBichromaticElevationReportRequest r;
  r.InputArray = &in;
  r.OutputArray = &out;
  r.NoPages = 5;
  r.ProjectInfo = ReportProjectInfo(2);
  const std::vector<std::string> all =
      BichromaticElevationReportText(MakeBichromaticElevationReport(r), r);
  // Index 5 is the sixth header line. It shows 5 for the five pages, although they come from two
  // files.
  EXPECT_EQ(all[5], "Number of datafiles: 5");

  // Selects just the second file. Its project texts and a count of 2 are then expected in the
  // header.
  r.StartPageIndex = 3;
  r.NoPages = 2;
  const TBichromaticElevationReport report = MakeBichromaticElevationReport(r);
  std::vector<std::string> expected = Head("2", "2");
  // The rows that differ between the two pages by nothing but the water depth.
  const auto input = [](const std::string& depth) -> std::vector<std::string> {
    return {"Data file........................ /data/flume/run1.dat",
            "Sample frequency................. 40 Hz", "Water depth at Gauge 1........... " + depth,
            "Length scale (Prototype/Model)... 1"};
  };
  Append(expected, Block(1));
  Append(expected, input("0.5 (Auto)"));
  Append(expected, {"Channel number....................... 1   -   WG1",
                    "Calibration coefficient.............. 0.05*X m/V",
                    "Offset............................... Offset not modified",
                    "Skipped lines........................ Start: 0     End: 0",
                    "Analysis order................... 1",
                    "Min. points between downcrossings Min. points between downcrossings:",
                    "Hilbert filter length............ Hilbert filter length:", "", "",
                    "--------------- FREQUENCY DOMAIN ANALYSIS ----------------",
                    "Error in calculation for this file", "", ""});
  Append(expected, Block(2));
  Append(expected, input("0.6123 (Auto)"));
  // The component line at the end checks the alignment: both amplitudes have 6 characters and get
  // 6 spaces before them to fill 12.
  Append(expected, {"Channel number....................... 2   -   WG2",
                    "Calibration coefficient.............. 0.05*X m/V",
                    "Offset............................... Offset not modified",
                    "Skipped lines........................ Start: 0     End: 0",
                    "Analysis order................... 1",
                    "Min. points between downcrossings Min. points between downcrossings:",
                    "Hilbert filter length............ Hilbert filter length:", "", "",
                    "--------------- FREQUENCY DOMAIN ANALYSIS ----------------",
                    "Wave period, primary component n............. 2 s",
                    "Wave period, primary component m............. 1.5 s", "",
                    "Amplitudes of components:", "   an      0.1234   am      0.0567", ""});
  marelog::testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "bichromatic.txt";
  SaveBichromaticElevationReportAsText(file.string(), report, r);
  EXPECT_EQ(ReadBytes(file), Crlf(expected));

  // A text that cannot be made keeps the old file whole.
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray other(1);
  // This array has one file, but the pages refer to file index 1, so the first page already raises
  // while the text is being made and the writer is not reached.
  r.OutputArray = &other;
  EXPECT_THROW(SaveBichromaticElevationReportAsText(file.string(), report, r), EMarelogError);
  EXPECT_EQ(ReadBytes(file), Crlf(expected));
  // A folder that does not exist: the input/output error reaches the caller.
  r.OutputArray = &out;
  // The matching results must be back in the request first; otherwise the mismatch would be raised
  // before the writer could meet the absent folder.
  EXPECT_THROW(
      SaveBichromaticElevationReportAsText((dir.path() / "no" / "x.txt").string(), report, r),
      EFileIOError);
}
