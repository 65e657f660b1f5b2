/*
 * Checks the text reports from analysis records to the bytes on disk. Most tests make input and
 * output records, turn them into report values, and compare either the saved file with a fully
 * spelled-out text or single lines from the line functions. The expected texts are written out
 * here independently of the report code, so a change of one blank or dot in a label fails a test.
 * Files are written to a temporary directory that each such test creates for itself.
 */
#include "analysis/timeseries/load_report_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/timeseries/load_channel_pipeline.h"
#include "analysis/timeseries/load_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"

using namespace load_report_test;
using marelog::testing::TempDir;

namespace {

// Binary mode keeps CR LF as it is on every platform, which the comparisons rely on. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every line gets its line end, the last one too, so an expected file always closes with CR LF.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

const std::string S(58, '*');

// Both numbers are as printed: file counts from one and picks the texts that ProjectInfo makes for
// it, and pages is the number shown as data files.
std::vector<std::string> ExpectedHead(const char* title, int file = 1, int pages = 1) {
  const std::string k = std::to_string(file);
  return {S,
          title,
          "Project:             Title " + k,
          "Drawn by:            Drawn " + k,
          "Date:                2026-12-0" + k,
          "Number of datafiles: " + std::to_string(pages),
          S};
}

// Four empty lines and the framed file number; page is the number as shown, counted from one.
std::vector<std::string> ExpectedPageHead(int page) {
  return {"", "",
          "", "",
          S,  "                     File No. " + std::to_string(page) + "           ",
          S,  "------------------------- INPUT --------------------------"};
}

// Taking the second list by const reference lets the tests pass a braced list of lines directly.
// The two arguments must not be the same vector, as insert does not allow a range from its own
// target.
void Append(std::vector<std::string>& a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

const char* kForceHead = "------------- OUTPUT FILE FROM FORCE ANALYSIS ------------";
const char* kRunUpHead = "------- OUTPUT FILE FROM RUN-UP & RUN-DOWN ANALYSIS ------";

}  // namespace

TEST(LoadReportText, ForceReportWithoutPagesIsTheSevenHeadLines) {
  TempDir dir;
  // The first two arguments are the start of the range and the number of pages. With a count of 0
  // the records given are not reported, and the head takes its texts from file 0.
  const auto values =
      MakeForceReportValues(0, 0, {ForceInput(1)}, {{ForceOutput(1, 1)}}, ProjectInfo(1));
  SaveForceReportAsText((dir / "f.txt").string(), values, ProjectInfo(1));
  // The project texts are those of file 1 while the number of data files is 0.
  auto head = ExpectedHead(kForceHead, 1, 0);
  EXPECT_EQ(ReadBytes(dir / "f.txt"), Crlf(head));
}

TEST(LoadReportText, ForcePageWithoutCorrectionOrFiltering) {
  TempDir dir;
  const auto info = ProjectInfo(1);
  // Ten minimum and eleven maximum peaks lie on either side of the limit for the 10% force: the
  // minimum shows "Not enough data", the maximum 3.75. For the 2%, 1% and 0.1% forces both sides
  // have too few.
  const auto values = MakeForceReportValues(0, 1, {ForceInput(1)}, {{ForceOutput(10, 11)}}, info);
  SaveForceReportAsText((dir / "f.txt").string(), values, info);
  // Compares the whole file, so the order of the lines, the empty ones and the missing band-pass
  // lines are checked along with the values.
  auto lines = ExpectedHead(kForceHead);
  Append(lines, ExpectedPageHead(1));
  Append(lines, {
                    "Data file........................ /lab/tests/force.dat",
                    "Sample frequency................. 100 Hz",
                    "Length scale (Prototype/Model)... 1",
                    "Channel number................... 1",
                    "Offset in volt .................. Offset not modified",
                    "Calibration coefficient.......... 0.0125*X m/V",
                    "Skipped lines.................... Header: 5     Start: 100     End: 50",
                    "Correction for dynamical amp. ... Not performed",
                    "Min. points between min. peaks 3",
                    "Min. points between max. peaks 4",
                    "",
                    "",
                    "--------------------- TIME DOMAIN ANALYSIS ----------------------",
                    "Time averaged force (drift) (N)...... 0.25",
                    "",
                    "Peak analysis                         Minimum    Maximum",
                    "Number of peaks.....................: 10          11",
                    "Average peak force (N)..............: -2.5        2.75",
                    "RMS peak force (N)..................: 3.125       3.5",
                    "Minimum/maximum force (N)...........: -12.5       13.25",
                    "F1/3 (N)............................: -4          4.5",
                    "F1/10 (N)...........................: -5          5.5",
                    "F1/20 (N)...........................: -6          6.5",
                    "F1/50 (N)...........................: -7          7.5",
                    "F1/100 (N)..........................: -8          8.5",
                    "F1/250 (N)..........................: -9          9.5",
                    "F0.1% (N)...........................: Not enough dataNot enough data",
                    "F1% (N).............................: Not enough dataNot enough data",
                    "F2% (N).............................: Not enough dataNot enough data",
                    "F10% (N)............................: Not enough data3.75",
                });
  EXPECT_EQ(ReadBytes(dir / "f.txt"), Crlf(lines));
  // Fixes the length of the expected literal itself: 34 characters up to the value and 13 for "Not
  // performed".
  EXPECT_EQ(std::string("Correction for dynamical amp. ... Not performed").size(), 47u);
}

TEST(LoadReportText, MinimumColumnIsPaddedToTwelveCharacters) {
  auto values =
      MakeForceReportValues(0, 1, {ForceInput(1)}, {{ForceOutput(20, 20)}}, ProjectInfo(1));
  // The texts are replaced in the finished values, so the padding is tested apart from number
  // formatting. Row 1 is the average, row 2 the RMS and row 3 the minimum/maximum force; the
  // maxima stay as they were.
  auto& rows = values.Pages[0].Rows;
  rows[1].MinValue = "123456789012";  // exactly 12: no blank
  rows[2].MinValue = "12345678901";   // 11: one blank
  // An empty minimum becomes 12 blanks, which come on top of the blank that ends the lead.
  rows[3].MinValue = "";
  const auto lines = ForceReportLines(values, ProjectInfo(1));
  // Twelve characters fill the column, so the maximum 2.75 is joined to them: "123456789012" and
  // "2.75" read as one number.
  EXPECT_THAT(lines, testing::Contains("Average peak force (N)..............: 1234567890122.75"));
  EXPECT_THAT(lines, testing::Contains("RMS peak force (N)..................: 12345678901 3.5"));
  EXPECT_THAT(lines, testing::Contains("Minimum/maximum force (N)...........:             13.25"));
  // The padding lines up the maxima only if all leads are equally long, so their common length of
  // 38 is checked too.
  for (const auto& r : values.Pages[0].Rows) EXPECT_EQ(r.TextLead.size(), 38u) << r.TextLead;
}

TEST(LoadReportText, ForceAndMomentWithTheMomentAnalysisFailed) {
  TempDir dir;
  auto in = ForceMomentInput();
  // With an eigenfrequency of 2.0 and a factor of 0.8 the page must show a cut-off of 2.0 * 0.8 =
  // 1.600 Hz.
  in.DynamicalAmpCorrection = true;
  in.EigenFreq = 2.0;
  in.DampingRatio = 0.05;
  in.ForceDynAmpCorFilterCutOffFactor = 0.8;
  in.ForceDynAmpCorFilterTaperFilter = true;
  in.ForceDynAmpCorFilterTaperWidth = 10.0;
  in.DoBandPassFiltForces = true;
  // Type 1 makes the moment thresholds appear as numbers: the maximum as 12.5 Nm and the minimum,
  // which is not set, as 0 Nm. The type for the forces is left alone, and their thresholds read
  // "None".
  in.ThresholdMomentScaleType = 1;
  in.MaxMomentThresholdForcesAndMoments = 12.5;
  auto out = ForceMomentOutput(20, 3);
  out.ForceDynAmpCorFilterLength = 64;
  out.CutOffLowBound = 0.05;
  // This bound lies above the correction's cut-off, and the page is expected to show the lower of
  // the two, 1.600 Hz, as the upper frequency bound.
  out.CutOffTopBound = 3.0;
  // Only the moments are marked as failed, so the force section must still appear in full.
  out.ReliabillityMoments = 3;
  // The correction's warnings among the force comments come out on a line of their own.
  const std::string gain = CheckDynamicAmplificationGain(24.0, 5.0).Comment;
  // Both warnings come from the functions that word them, so the expected line follows if their
  // text changes. The two other sentences in the comment must not reach the warning line.
  const std::string share = CheckEnergyAboveCorrectionCutOff(0.083, 0.8).Comment;
  out.CommentsForces = "Many samples close to max limit of signal. " + gain + " " + share +
                       " Not enough peaks to give reliable estimates.";
  // the range starts at the second file: the head shows its project texts
  const auto info = ProjectInfo(2);
  // Starts at index 1 and reports one page, so the first pair of records is passed but not shown.
  // The head must say "Title 2" while the page is "File No. 1".
  const auto values = MakeForceMomentReportValues(1, 1, {ForceMomentInput(), in},
                                                  {ForceMomentOutput(5, 1), out}, info);
  SaveForceMomentReportAsText((dir / "fm.txt").string(), values, info);
  auto lines = ExpectedHead(kForceHead, 2, 1);
  Append(lines, ExpectedPageHead(1));
  // The averages and the F1/n forces read 0 because ForceMomentOutput does not set them; only the
  // counts, the drift and the limits carry values from the record. With 3 peaks no percentage
  // force is shown.
  Append(lines, {
                    "Data file........................ /lab/tests/moment.dat",
                    "Sample frequency................. 100 Hz",
                    "Length scale (Prototype/Model)... 1",
                    "Channel numbers.................. 1 , 2",
                    "Offsets in volt ................. Offset not modified",
                    "Calibration function............. 0.5*X , 0.25*X m/V",
                    "Gauge positions ................. 0.1 , 0.3 m",
                    "Result position ................. 0 m",
                    "Skipped lines.................... Start: 0     End: 0",
                    "Eigen frequency.................. 2.000 Hz",
                    "Damping ratio.................... 0.050",
                    "Cut-off frequency................ 1.600 Hz",
                    "Dyn. amp. filter length.......... 64",
                    "Dyn. amp. taper width............ 10.000%",
                    "Dyn. amp. warning................ " + gain + " " + share,
                    "Freq. lower bound................ 0.050 Hz",
                    "Freq. upper bound................ 1.600 Hz",
                    "Min. points between min. peaks 3",
                    "Min. points between max. peaks 4",
                    "Force threshold min. peaks None",
                    "Force threshold max. peaks None",
                    "Moments threshold min. peaks 0 Nm",
                    "Moments threshold max. peaks 12.5 Nm",
                    "",
                    "",
                    "-------------- TIME DOMAIN ANALYSIS FORCES ---------------",
                    "Time averaged force (drift) (N)...... 0.5",
                    "",
                    "Peak analysis forces                  Minimum    Maximum",
                    "Number of peaks.....................: 3           3",
                    "Average peak force (N)..............: 0           0",
                    "RMS peak force (N)..................: 0           0",
                    "Minimum/maximum force (N)...........: -10         10",
                    "F1/3 (N)............................: 0           0",
                    "F1/10 (N)...........................: 0           0",
                    "F1/20 (N)...........................: 0           0",
                    "F1/50 (N)...........................: 0           0",
                    "F1/100 (N)..........................: 0           0",
                    "F1/250 (N)..........................: 0           0",
                    "F0.1% (N)...........................: Not enough dataNot enough data",
                    "F1% (N).............................: Not enough dataNot enough data",
                    "F2% (N).............................: Not enough dataNot enough data",
                    "F10% (N)............................: Not enough dataNot enough data",
                    "",
                    "--------------- TIME DOMAIN ANALYSIS MOMENTS -------------",
                    "Error in calculation for this file",
                });
  EXPECT_EQ(ReadBytes(dir / "fm.txt"), Crlf(lines));
  // The moment rows exist in the values even though the failed section does not print them, so
  // their leads can still be checked here.
  for (const auto& r : values.Pages[0].MomentRows) EXPECT_EQ(r.TextLead.size(), 38u) << r.TextLead;
  // Row 8 is the 1/100 value, after the count, the average, the RMS, the limits and the 1/3, 1/10,
  // 1/20 and 1/50 rows.
  EXPECT_THAT(values.Pages[0].MomentRows[8].TextLead, testing::StartsWith("M1/100 (Nm)."));
}

TEST(LoadReportText, RunUpOfTwoFilesWithThreeChannelsEach) {
  TempDir dir;
  // Two files, each with its own copy of the three channel results. 101 waves are enough for the
  // 1% values to be shown.
  TTimeSeriesAnalysisResultsOutputRunUpDownArray out(
      2, {RunUpOutput(101), RunUpOutput(101), RunUpOutput(101)});
  // Marks the first channel of the second file as failed. Pages run file by file, so this is page
  // index 1 * 3 + 0 = 3.
  out[1][0].ReliabillityTimeDomain = 3;
  const auto info = ProjectInfo(2);
  // The six pages are counted over channels, not files, and the head shows 6 as the number of data
  // files although there are two.
  const auto values = MakeRunUpReportValues(0, 6, {RunUpInput(3), RunUpInput(3)}, out, info);
  SaveRunUpReportAsText((dir / "r.txt").string(), values, info);
  auto lines = ExpectedHead(kRunUpHead, 1, 6);
  // The page number runs on from 1 to 6 across both files, while the channel p % 3 + 1 starts
  // again: 1, 2, 3, 1, 2, 3.
  for (int p = 0; p < 6; ++p) {
    Append(lines, ExpectedPageHead(p + 1));
    Append(lines, {
                      "Data file........................ /lab/tests/runup.dat",
                      "Sample frequency................. 50 Hz",
                      "Length scale (Prototype/Model)... 1",
                      "Channel number................... " + std::to_string(p % 3 + 1),
                      "Offset in volt (still water)..... Offset not modified",
                      "Calibration coefficient.......... 0.0125*X m/V",
                      "Skipped lines........................ Header: 2     Start: 0     End: 0",
                      "Min. points between downcrossings 7",
                      "",
                      "",
                      "--------------------- TIME DOMAIN ANALYSIS ----------------------",
                  });
    // The failed page ends with its error line. Pages 4 and 5 are still expected in full, which
    // shows that one failure does not end the report.
    if (p == 3) {
      lines.push_back("Error in calculation for this file");
      continue;
    }
    Append(lines, {
                      "                      Run-Up [m] Run-Down [m]",
                      "Maximum............... 0.125       0.0625",
                      "1% exceedance prob.... 0.11       0.06",
                      "2% exceedance prob.... 0.1       0.055",
                      "10% exceedance prob... 0.08       0.04",
                      "Significant........... 0.075       0.035",
                      "Average............... 0.05       0.02",
                      "",
                      "Total number of run-up or run-down.... 101",
                  });
  }
  EXPECT_EQ(ReadBytes(dir / "r.txt"), Crlf(lines));
}

TEST(LoadReportText, NumbersGetUnitsAndTextsStayAsTheyAre) {
  auto in = RunUpInput(1);
  // A calibration that is a plain number, without X, gets the unit as well.
  in.Gauge1CalibFunction = {"0.0125"};
  in.DoBandPassFiltRunUpDown = true;
  // Five waves are too few for the 1% values. Both columns then hold the text "Not enough data",
  // still separated by the fixed gap.
  auto out = RunUpOutput(5);
  // Frequencies come out with three decimals: 0.1 as "0.100 Hz" and 2.5 as "2.500 Hz".
  out.CutOffLowBound = 0.1;
  out.CutOffTopBound = 2.5;
  const auto lines =
      RunUpReportLines(MakeRunUpReportValues(0, 1, {in}, {{out}}, ProjectInfo(1)), ProjectInfo(1));
  EXPECT_THAT(lines, testing::Contains("Calibration coefficient.......... 0.0125 m/V"));
  EXPECT_THAT(lines, testing::Contains("Freq. lower bound................ 0.100 Hz"));
  EXPECT_THAT(lines, testing::Contains("Freq. upper bound................ 2.500 Hz"));
  EXPECT_THAT(lines,
              testing::Contains("1% exceedance prob.... Not enough data       Not enough data"));
}

// Without a calibration the line ends after its dots in every text, the forces-and-moments one
// (two channels) too: no unit stands alone.
TEST(LoadReportText, AnEmptyCalibrationShowsNothing) {
  const auto info = ProjectInfo(1);
  auto force = ForceInput(1);
  // An empty text stands for a channel without calibration. Contains compares whole lines, so the
  // expected line must end with the blank after the dots and nothing more.
  force.Gauge1CalibFunction = {""};
  EXPECT_THAT(
      ForceReportLines(MakeForceReportValues(0, 1, {force}, {{ForceOutput(10, 11)}}, info), info),
      testing::Contains("Calibration coefficient.......... "));
  auto runUp = RunUpInput(1);
  runUp.Gauge1CalibFunction = {""};
  EXPECT_THAT(
      RunUpReportLines(MakeRunUpReportValues(0, 1, {runUp}, {{RunUpOutput(5)}}, info), info),
      testing::Contains("Calibration coefficient.......... "));
  // With both functions empty, the separator " , " must vanish along with the unit.
  auto both = ForceMomentInput();
  both.Gauge1CalibFunctionForcesAndMoments = "";
  both.Gauge2CalibFunctionForcesAndMoments = "";
  EXPECT_THAT(ForceMomentReportLines(
                  MakeForceMomentReportValues(0, 1, {both}, {ForceMomentOutput(5, 1)}, info), info),
              testing::Contains("Calibration function............. "));
}

TEST(LoadReportText, FilesAreWindows1252AndAFailedWriteKeepsTheOldFile) {
  TempDir dir;
  auto info = ProjectInfo(1);
  // Each of the two letters takes two bytes in UTF-8 and must become one byte in the file: C3 B8
  // turns into F8 and C3 A9 into E9.
  info.Title[0] = "B\xC3\xB8lge \xC3\xA9";  // "Bølge é"
  const auto values = MakeForceReportValues(0, 1, {ForceInput(1)}, {{ForceOutput(2, 2)}}, info);
  const auto target = dir / "f.txt";
  SaveForceReportAsText(target.string(), values, info);
  const std::string bytes = ReadBytes(target);
  // The first 60 bytes are the 58 stars and CR LF, so nothing, such as a byte order mark, comes
  // before them.
  EXPECT_EQ(bytes.substr(0, 60), S + "\r\n");
  EXPECT_THAT(bytes, testing::HasSubstr("Project:             B\xF8lge \xE9\r\n"));
  // The first LF directly follows the CR of the first CR LF pair, so no bare LF comes before it.
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);

  // A head without project texts fails before anything is written; the old file stays.
  TReportProjectInfo none;
  // The values are good; only the project information for the head is empty, so the error comes
  // from building the lines.
  EXPECT_THROW(SaveForceReportAsText(target.string(), values, none), EMarelogError);
  EXPECT_EQ(ReadBytes(target), bytes);
  // A target that cannot be written raises an input/output error.
  EXPECT_THROW(SaveForceReportAsText((dir / "missing" / "f.txt").string(), values, info),
               EFileIOError);
  // A directory already has the target's name, so the file cannot take its place.
  std::filesystem::create_directory(dir / "folder");
  // A report without pages needs no records, and info has an entry for file 0, so the head
  // succeeds and the error can only come from writing.
  EXPECT_THROW(SaveRunUpReportAsText((dir / "folder").string(),
                                     MakeRunUpReportValues(0, 0, {}, {}, info), info),
               EFileIOError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  // Counts what is left after all the attempts, failed ones included. The default-constructed
  // iterator is the end of the listing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // f.txt and folder: no temporary file left
}
