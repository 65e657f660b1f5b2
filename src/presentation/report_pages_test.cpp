/*
 * Checks how report pages are counted and labelled, how the sheet height is divided and what a
 * text report holds byte for byte. The tests compare literal inputs with literal results, many of
 * them as tables run through a loop whose failure message prints the case. Page references are
 * pairs of file index and page within that file, both from 0. The tests share no state, and the
 * one that writes a file does so in its own temporary folder.
 */
#include "presentation/report_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/test_support.h"
#include "types/errors.h"

namespace {

// Binary mode keeps CR LF pairs as they are on every platform, so line ends can be compared. A
// file that cannot be opened yields an empty string and shows up as a mismatch, not as an error of
// its own.
std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(ReportPages, WalkFilesOutermostAndRangeChecked) {
  // Three files with 3, 0 and 2 pages make 5 pages in all. The middle file contributes none, so
  // the walk goes from {0, 2} straight to {2, 0}.
  const std::vector<int> channels = {3, 0, 2};
  const std::vector<TReportPageRef> all = WalkReportPages(channels, 0, 5);
  const std::vector<TReportPageRef> expected = {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}};
  EXPECT_EQ(all, expected);
  const std::vector<TReportPageRef> later = WalkReportPages(channels, 2, 2);
  EXPECT_EQ(later, (std::vector<TReportPageRef>{{0, 2}, {2, 0}}));
  // A start equal to the page total is accepted when nothing is asked for; one further, {6, 0}
  // below, is refused even with a count of 0.
  EXPECT_TRUE(WalkReportPages(channels, 5, 0).empty());
  // {0, 6} and {4, 2} both end at 6, one past the 5 pages; the others have a negative start or
  // count, or start beyond the end.
  const struct { int start, count; } bad[] = {{0, 6}, {4, 2}, {-1, 1}, {0, -1}, {6, 0}};
  for (const auto& b : bad) {
    EXPECT_THROW(WalkReportPages(channels, b.start, b.count), EMarelogError)
        << b.start << " " << b.count;
  }
  // By files, each reference is page 0 of its file. 1 + 3 reaches the limit of 4 exactly, while 2
  // + 3 = 5 in the next check exceeds it.
  EXPECT_EQ(WalkReportFiles(4, 1, 3), (std::vector<TReportPageRef>{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_THROW(WalkReportFiles(4, 2, 3), EMarelogError);
}

TEST(ReportPages, ProjectInfoMustCoverEveryPageFile) {
  TReportProjectInfo info;
  info.Title = info.DrawnBy = info.Date = info.Remarks = {"a", "b"};
  const std::vector<TReportPageRef> pages = {{0, 0}, {1, 0}};
  EXPECT_NO_THROW(CheckReportProjectInfo(pages, info));  // no acquisition times is fine
  // The pages reach file 1, but Remarks now ends at file 0. The same info passes below when only
  // file 0 is printed, so the check follows the files in use, not equal list lengths.
  info.Remarks = {"a"};
  EXPECT_THROW(CheckReportProjectInfo(pages, info), EMarelogError);
  EXPECT_NO_THROW(CheckReportProjectInfo({{0, 0}}, info));
}

TEST(ReportPages, PageNumbersAndFooterTexts) {
  // The page index counts from 0 and the text from 1. The two halves of a split page share one
  // number and differ in ".a" and ".b"; the total is not doubled.
  EXPECT_EQ(ReportPageNumberText(0, 12, TReportSheet::Single), "1 of 12");
  EXPECT_EQ(ReportPageNumberText(11, 12, TReportSheet::Single), "12 of 12");
  EXPECT_EQ(ReportPageNumberText(0, 3, TReportSheet::First), "1.a of 3");
  EXPECT_EQ(ReportPageNumberText(2, 3, TReportSheet::Second), "3.b of 3");

  TReportProjectInfo info;
  info.Title = {"T0", "T1"};
  info.DrawnBy = {"D0", "D1"};
  info.Date = {"2026-01-01", "2026-01-02"};
  info.Remarks = {"R0", "R1"};
  info.DateAcq = {"12:00"};  // shorter than the file list
  const TReportFooterTexts t0 = ReportFooterTexts(info, 0, 0, 2, TReportSheet::Single);
  EXPECT_EQ(t0.Date, "2026-01-01 (Acq: 12:00)");
  EXPECT_EQ(t0.ProjectTitle, "T0");
  // DateAcq has no entry for file 1, so the date stands without the "(Acq: ...)" part and nothing
  // is read past the list's end.
  const TReportFooterTexts t1 = ReportFooterTexts(info, 1, 1, 2, TReportSheet::Second);
  EXPECT_EQ(t1.Date, "2026-01-02");
  EXPECT_EQ(t1.Remarks, "R1");
  EXPECT_EQ(t1.PageNo, "2.b of 2");
  // An empty acquisition time counts as a missing one, so no empty brackets appear after the date.
  info.DateAcq = {"", "13:00"};
  EXPECT_EQ(ReportFooterTexts(info, 0, 0, 2, TReportSheet::Single).Date, "2026-01-01");
  EXPECT_EQ(ReportFooterTexts(info, 1, 1, 2, TReportSheet::Single).Date, "2026-01-02 (Acq: 13:00)");
}

TEST(ReportPages, ProgressValues) {
  // Page p of n gives p / n x 100 - 100, so the last of four pages stands at -25 and 0 is not
  // reached by a page index.
  const int expected4[] = {-100, -75, -50, -25};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ReportProgressValue(p, 4), expected4[p]);
  // 1/8 x 100 - 100 = -87.5 and 3/8 -> -62.5: halves to even.
  EXPECT_EQ(ReportProgressValue(1, 8), -88);
  EXPECT_EQ(ReportProgressValue(3, 8), -62);
  // Without pages the ratio would be 0 / 0; the result is 0 instead.
  EXPECT_EQ(ReportProgressValue(0, 0), 0);
}

TEST(ReportPages, ExceedanceAxisLabels) {
  const std::string title = kExceedanceAxisTitle;
  // The fixed labels are cut to the axis range: 0.01 to 25 starts at 20 and ends at 0.01, both
  // ends included. A minimum below 0.001 adds no further labels. A linear axis, a minimum of 0 or
  // another title gives no list at all, which differs from an empty one.
  const struct {
    bool log;
    double min, max;
    std::string title;
    std::optional<std::vector<double>> labels;
  } cases[] = {
      {true, 0.001, 100, title,
       std::vector<double>{90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001}},
      {true, 0.01, 25, title, std::vector<double>{20, 10, 5, 2, 1, 0.5, 0.1, 0.01}},
      {true, 0.1, 100, title, std::vector<double>{90, 50, 20, 10, 5, 2, 1, 0.5, 0.1}},
      {true, 0.00001, 100, title,
       std::vector<double>{90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001}},
      {true, 0.001, 90.5, title,
       std::vector<double>{90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001}},
      {false, 0.001, 100, title, std::nullopt},
      {true, 0.0, 100, title, std::nullopt},
      {true, 0.001, 100, "Probability", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExceedanceAxisLabels(c.log, c.min, c.max, c.title), c.labels)
        << c.log << " " << c.min << " " << c.max << " " << c.title;
  }
}

TEST(ReportPages, SectionHeightsFillTheSheet) {
  // 215 + 397 = 612, so a section shown alone takes the height of both, and a hidden one gets 0.
  const struct {
    bool a, b;
    int first, second;
  } cases[] = {
      {true, true, 215, 397}, {true, false, 612, 0}, {false, true, 0, 612}, {false, false, 0, 0}};
  for (const auto& c : cases) {
    const TSectionHeights h = SplitSectionHeights(c.a, c.b, 215, 397, 612);
    EXPECT_EQ(h.First, c.first);
    EXPECT_EQ(h.Second, c.second);
    if (c.a || c.b) {
      // The fixed parts and the sections must add up to the sheet: 39 + 280 + 612 + 113 = 1044.
      // With both sections hidden there is nothing to fill, so the sum is not checked.
      EXPECT_EQ(39 + 280 + h.First + h.Second + 113, 1044);
    }
  }
}

TEST(ReportPages, TextFileLinesUnitsAndAtomicWrite) {
  EXPECT_EQ(DotPaddedLine("Freq. upper bound", 38, "1.000 Hz"),
            "Freq. upper bound.................... 1.000 Hz");
  // The width of 38 covers label, dots and the blank before the value, so a value of one character
  // ends at 39.
  EXPECT_EQ(DotPaddedLine("Data file", 38, "x").size(), 39u);
  // The unit follows a plain number, also one marked "(Auto)". Formulas, words, "ERR" and an empty
  // caption stay as they are.
  EXPECT_EQ(CaptionWithUnit("0.05", "m/V"), "0.05 m/V");
  EXPECT_EQ(CaptionWithUnit("0.05*X", "m/V"), "0.05*X");
  EXPECT_EQ(CaptionWithUnit("Offset not modified", "V"), "Offset not modified");
  EXPECT_EQ(CaptionWithUnit("ERR", "m"), "ERR");
  EXPECT_EQ(CaptionWithUnit("0.6123 (Auto)", "m"), "0.6123 (Auto) m");
  EXPECT_EQ(CaptionWithUnit("", "m"), "");
  // Calibrations as entered with their unit; without one, nothing (never a unit alone).
  EXPECT_EQ(CalibrationWithUnit("0.05*X"), "0.05*X m/V");
  EXPECT_EQ(CalibrationWithUnit("0.5*X , 0.25*X"), "0.5*X , 0.25*X m/V");
  EXPECT_EQ(CalibrationWithUnit(""), "");
  // A separator between two empty calibrations counts as no calibration.
  EXPECT_EQ(CalibrationWithUnit(" , "), "");

  marelog::testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "out.txt";
  // The degree sign is two bytes in the UTF-8 input and the single byte B0 in the file. The empty
  // line and the last line end in CR LF too.
  WriteReportTextFile(file.string(), {"a\xc2\xb0", "", "b"});
  EXPECT_EQ(ReadBytes(file), std::string("a\xb0\r\n\r\nb\r\n"));
  // A target in a folder that does not exist fails and leaves nothing behind.
  EXPECT_THROW(WriteReportTextFile((dir.path() / "no" / "x.txt").string(), {"a"}), EFileIOError);
}

TEST(ReportPages, PageRangeOfFileRange) {
  const std::vector<int> channels = {2, 3, 1};
  // File numbers count from 1, page indices from 0. Files 2 to 2 start after the two pages of file
  // 1 and hold 3. An end of 9 is cut to the last file (3 + 1 = 4 pages), a start of 0 acts like 1,
  // and a reversed range keeps its start page but has no pages.
  const struct {
    int start, end, first, count;
  } cases[] = {{1, 3, 0, 6}, {2, 2, 2, 3}, {2, 9, 2, 4}, {3, 1, 5, 0}, {0, 1, 0, 2}};
  for (const auto& c : cases) {
    const TReportPageRange r = ReportPageRange(channels, c.start, c.end);
    EXPECT_EQ(r.StartPageIndex, c.first) << c.start << ".." << c.end;
    EXPECT_EQ(r.NoPages, c.count) << c.start << ".." << c.end;
  }
}
