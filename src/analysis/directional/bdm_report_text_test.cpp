/*
 * Compares the text form of the BDM report with literal expected lines, and the saved file with
 * literal expected bytes. The tests take their data from TTwoFiles, turn it into report pages with
 * Build and pass those pages on to BDMReportText or SaveBDMReportAsText. The expected text is put
 * together in print order from Header, BlockStart and the input and result lines of the file
 * concerned. Whole line lists are compared, so a missing or extra blank line fails a test as
 * surely as a wrong number.
 */
#include "analysis/directional/bdm_report_text.h"

#include <gtest/gtest.h>

#include "analysis/directional/bdm_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/text_codec.h"

namespace {

using bdm_report_test::TTwoFiles;

// The request holds pointers into t, which MakeBDMReport reads during the call, so t need not
// outlive the returned report. start is a zero-based file index. No DataFileWidth is set, which is
// why the expected paths are unshortened.
TBDMReport Build(const TTwoFiles& t, int start, int pages) {
  TBDMReportRequest r;
  r.InputArray = &t.In;
  r.OutputArray = &t.Out;
  r.StartPageIndex = start;
  r.NoPages = pages;
  r.ProjectInfo = t.Info;
  return MakeBDMReport(r);
}

// As wide as the banner line it encloses in Header, 58 characters.
const std::string kStars(58, '*');

// files is the number of pages in the report, not the length of the data file list: a one-page
// report from two files expects "1".
std::vector<std::string> Header(const char* files) {
  return {kStars,
          "--------- OUTPUT FILE FROM 3D WAVE ANALYSIS (BDM) --------",
          "Project:             Pier",
          "Drawn by:            AB",
          "Date:                1. Dec 2026",
          std::string("Number of datafiles: ") + files,
          kStars};
}

// no is the page's position in the report counted from 1, which differs from the file's position
// in the list when the range starts later.
std::vector<std::string> BlockStart(const char* no) {
  return {"",     "",
          "",     "",
          kStars, std::string("                     File No. ") + no + "           ",
          kStars, "------------------------- INPUT --------------------------"};
}

void Append(std::vector<std::string>& a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

// Shared by two tests, because the input section of the second file is the same whichever way its
// results fail. It has no "Header:" count since the file is not ASCII, and no frequency bound rows
// since it was not band-pass filtered. It ends with the analysis banner, so result lines follow
// directly.
const std::vector<std::string> kFileBInput = {
    "Data file........................ /lab/basin/run08.kvx",
    "Sample frequency................. 20 Hz",
    "Water depth...................... 0.75 m",
    "Length scale (Prototype/Model)... 25",
    "Gauge 1 (eta)Channel No: 1 Calib. Coef.: 2*X X-Pos: 1 Y-Pos: 2 Z-Pos: -",
    "Skipped lines........................ Start: 10     End: 20",
    "Overlap of subseries............. 50%",
    "Cosine taper width............... 5%",
    "Data no. in FFT block............ 512",
    "Number of FFT blocks............. 3",
    "Number of directions............. 72",
    "Initial smoothness factor........ 0.5",
    "Weight........................... Si + Sr",
    "Direction ranges................. Custom: incident -30\xC2\xB0 to 150\xC2\xB0",
    "",
    "",
    "--------------------- BDM Analysis ---------------------"};

TEST(BDMReportText, TwoPagesOneFailedWithReliability3) {
  TTwoFiles t;
  std::vector<std::string> want = Header("2");
  Append(want, BlockStart("1"));
  // The incident column is 12 characters wide. The level 3 spreading text "23.50 (s = 4.50)" takes
  // 16, so the reflected value follows it without a space.
  Append(want,
         {"Data file........................ /lab/basin/run07.dat",
          "Sample frequency................. 100 Hz (Downsampled to 33.333 Hz)",
          "Water depth...................... 0.5 m",
          "Length scale (Prototype/Model)... 1",
          "Gauge 1 (eta)Channel No: 2 Calib. Coef.: 1.0*X X-Pos: 0 Y-Pos: 0 Z-Pos: -",
          "Gauge 2 (u)Channel No: 3 Calib. Coef.: (2.5*X)/sqrt(25) X-Pos: 0.5 Y-Pos: 1E-5 Z-Pos: "
          "0.35",
          "Gauge 3 (pd)Channel No: 4 Calib. Coef.: 0.98*X X-Pos: -1.25 Y-Pos: 2 Z-Pos: -",
          "Skipped lines........................ Header: 5     Start: 250     End: 0",
          "Freq. lower bound................ 0.050 Hz",
          "Freq. upper bound................ 1.250 Hz",
          "Overlap of subseries............. 20%",
          "Cosine taper width............... 10%",
          "Data no. in FFT block............ 256",
          "Number of FFT blocks............. 12",
          "Number of directions............. 36",
          "Initial smoothness factor........ 0.01",
          "Weight........................... Si * Sr",
          "Direction ranges................. System 3: incident -90\xC2\xB0 to 90\xC2\xB0",
          "",
          "",
          "--------------------- BDM Analysis ---------------------",
          "Overall reflection coefficient... 23.5%",
          "",
          "                                  Incident    Reflected",
          "Sig. wave height Hm0 (m)......... 0.1234      0.02894",
          "Peak wave period TP (s).......... 1.6         1.6",
          "Mean wave period T_10 (s)......... 1.457       1.5",
          "Mean wave period T01 (s)......... 1.25        1.2",
          "Mean wave period T02 (s)......... 1.2         1.1",
          "Broadness factor................. 0.6         0.55",
          "Narrowness parameter............. 0.4         0.45",
          "Main direction - Level 1 (Deg)... 185.00      12.30",
          "Main direction - Level 2 (Deg)... 90.00       0.00",
          "Main direction - Level 3 (Deg)... 90.00       0.00",
          "Spreading - Level 1 (Deg)........ 20.00       25.00",
          "Spreading - Level 2 (Deg)........ 21.50       26.00",
          "Spreading - Level 3 (Deg)........ 23.50 (s = 4.50)30.00 (s = 2.25)",
          "",
          ""});
  Append(want, BlockStart("2"));
  Append(want, kFileBInput);
  // With the reliability code the second file has here, one error line takes the place of the
  // whole result table.
  Append(want, {"Error in calculation for this file", "", ""});
  EXPECT_EQ(BDMReportText(Build(t, 0, 2), t.Info), want);

  // The file on disk: Windows-1252, CR LF after every line, the last one included.
  marelog::testing::TempDir dir;
  const std::string file = (dir / "bdm.txt").string();
  SaveBDMReportAsText(file, Build(t, 0, 2), t.Info);
  std::string joined;
  // The expected lines are UTF-8, where the degree sign is the two bytes C2 B0; in the file it is
  // the single byte B0. Comparing raw bytes also catches altered line ends.
  for (const std::string& l : want) joined += Utf8ToCp1252(l) + "\r\n";
  EXPECT_EQ(marelog::testing::ReadFileBytes(file), joined);
}

TEST(BDMReportText, WithoutBandPassAndAFailureBelowReliability3TheRowsReadERR) {
  TTwoFiles t;
  // The file still counts as failed, but with this code the text prints the table with its "ERR"
  // captions instead of the single error line.
  t.Out[1].ReliabillityBDM = 0;  // analysed without the BDM method
  // A range of one page starting at the second file: numbered 1, the header from the first
  // entry of each project list.
  std::vector<std::string> want = Header("1");
  Append(want, BlockStart("1"));
  Append(want, kFileBInput);
  Append(want, {"Overall reflection coefficient... ERR", "",
                "                                  Incident    Reflected"});
  for (const char* title :
       {"Sig. wave height Hm0 (m)......... ", "Peak wave period TP (s).......... ",
        "Mean wave period T_10 (s)......... ", "Mean wave period T01 (s)......... ",
        "Mean wave period T02 (s)......... ", "Broadness factor................. ",
        "Narrowness parameter............. ", "Main direction - Level 1 (Deg)... ",
        "Main direction - Level 2 (Deg)... ", "Main direction - Level 3 (Deg)... ",
        "Spreading - Level 1 (Deg)........ ", "Spreading - Level 2 (Deg)........ ",
        "Spreading - Level 3 (Deg)........ "})
    want.push_back(std::string(title) + "ERR         ERR");
  Append(want, {"", ""});
  EXPECT_EQ(BDMReportText(Build(t, 1, 1), t.Info), want);
}

TEST(BDMReportText, NoPagesGivesTheHeaderAlone) {
  TTwoFiles t;
  EXPECT_EQ(BDMReportText(Build(t, 0, 0), t.Info), Header("0"));
  // The report itself builds with valid project texts, as the check above shows, so the exception
  // comes from the header, which needs them even without pages.
  TReportProjectInfo none;
  EXPECT_THROW(BDMReportText(Build(t, 0, 0), none), EMarelogError);
  marelog::testing::TempDir dir;
  // The parent directories do not exist, so the file cannot be created. EXPECT_THROW also accepts
  // a type derived from EMarelogError.
  EXPECT_THROW(
      SaveBDMReportAsText((dir / "no" / "such" / "x.txt").string(), Build(t, 0, 0), t.Info),
      EMarelogError);
}

}  // namespace
