/*
 * Builds force and moment reports from generated records and checks them in memory first and as a
 * PDF second. Layout and visibility are read from PageItems, printed text from the prepared sheets
 * through SheetTexts. CheckPdf examines the exported file with external tools; if these are
 * missing, the test is skipped from that point, after the checks in memory have run. The cases
 * cover long records, a hidden force block, the column layout, and forces that are zero or absent.
 */
#include "analysis/timeseries/reports/force_moment_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/timeseries/load_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "ui/report/pdf_check_test_support.h"
#include "ui/report/report_preview.h"

using namespace load_report_test;
using marelog::testing::TempDir;

namespace {

// Returns the text elements of one sheet, counted from 0, in the order in which the sheet holds
// them. Disabled labels do not reach a prepared sheet, so a missing text means that it does not
// print.
std::vector<std::string> SheetTexts(const TPreparedReport& r, int sheet) {
  std::vector<std::string> texts;
  for (const TReportElement& e : r.Pages[static_cast<std::size_t>(sheet)].Elements)
    if (e.Kind == TReportElement::TKind::Text) texts.push_back(e.Text.toStdString());
  return texts;
}

}  // namespace

TEST(ForceMomentReport, ThreeHourLongFilesPreviewAndPrintToPdf) {
  // 3 files of 1 h at 100 Hz
  TTimeSeriesAnalysisResultsInputForceMomentArray in(3, ForceMomentInput());
  // One hour is 3600 s x 100 samples = 360000 per file.
  TTimeSeriesAnalysisResultsOutputForceMomentArray out(3, ForceMomentOutput(360000, 400));
  // The three files take different filter paths: the first has no bandpass filter, the second has
  // one, and the third corrects for dynamic amplification.
  in[1].DoBandPassFiltForces = true;
  in[2].DynamicalAmpCorrection = true;
  in[2].EigenFreq = 2.0;
  // The cut-off is factor times eigenfrequency, 0.8 x 2.0, which the third sheet must print as
  // "1.600 Hz".
  in[2].ForceDynAmpCorFilterCutOffFactor = 0.8;
  std::vector<int> progress;
  auto report = BuildForceMomentReport(0, 3, in, out, ProjectInfo(3), {},
                                       [&](int v) { progress.push_back(v); });
  // Thirds are rounded, not cut off: -66.7 becomes -67 and -33.3 becomes -33.
  EXPECT_EQ(progress, (std::vector<int>{-100, -67, -33}));
  const TPreparedReport prepared = report->PrepareReport();
  ASSERT_EQ(prepared.Pages.size(), 3u);
  EXPECT_THAT(SheetTexts(prepared, 1), testing::Contains("Bandpass freq. lower bound:"));
  EXPECT_THAT(SheetTexts(prepared, 2), testing::Contains("1.600 Hz"));
  EXPECT_THAT(SheetTexts(prepared, 0), testing::Contains("No bandpass filtering done"));

  auto preview = report->MakePreview();
  preview->show();
  // Handles the pending events, so that the shown preview gets a chance to paint before its pages
  // are counted.
  QApplication::processEvents();
  EXPECT_EQ(preview->PageCount(), 3);

  TempDir dir;
  const std::string pdf = (dir / "fm.pdf").string();
  report->ExportPdf(pdf);
  EXPECT_EQ(report->ExportImageCount(), 0);
  const TPdfCheck check = CheckPdf(pdf, "force_moment");
  if (!check.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(check.PngPages, 3);
  ASSERT_EQ(check.PageTexts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(check.PageTexts[i], testing::HasSubstr(std::to_string(i + 1) + " of 3"));
    EXPECT_THAT(check.PageTexts[i], testing::HasSubstr("Attack Point vs. Force"));
    EXPECT_THAT(check.PageTexts[i], testing::HasSubstr("Time Series Analysis - Forces & Moments"));
  }
  // The bound is two million bytes a page, although every record holds 360000 samples.
  EXPECT_LT(std::filesystem::file_size(pdf), 3u * 2'000'000u);
}

TEST(ForceMomentReport, ReliabilityThreeHidesTheForceBlockAndItsCharts) {
  auto out = ForceMomentOutput(1000, 20);
  // The value 3 makes the forces unprintable. Both combined charts plot against force, so they go
  // as well, while the moment block stays.
  out.ReliabillityForces = 3;
  auto report = BuildForceMomentReport(0, 1, {ForceMomentInput()}, {out}, ProjectInfo(1));
  const auto& p = report->PageItems().at(0);
  EXPECT_FALSE(p.ForceDistribution->Enabled);
  EXPECT_TRUE(p.MomentDistribution->Enabled);
  EXPECT_FALSE(p.ForceAndMoment->Enabled);
  EXPECT_FALSE(p.ForceAndArm->Enabled);
  EXPECT_FALSE(p.DriftForce->Enabled);
  EXPECT_TRUE(p.DriftMoment->Enabled);
  const auto texts = SheetTexts(report->PrepareReport(), 0);
  EXPECT_THAT(texts, testing::Not(testing::Contains("Peak analysis forces")));
  EXPECT_THAT(texts, testing::Contains("Peak analysis moments"));

  // The PDF shows no picture of a hidden chart.
  TempDir dir;
  // Checked in the file as well as in memory, because ExportPdf has its own handling of disabled
  // charts.
  report->ExportPdf((dir / "r3.pdf").string());
  const TPdfCheck check = CheckPdf((dir / "r3.pdf").string(), "");
  if (!check.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  ASSERT_EQ(check.PageTexts.size(), 1u);
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("Distribution of peak moments"));
  EXPECT_THAT(check.PageTexts[0], testing::Not(testing::HasSubstr("Attack Point vs. Force")));
  EXPECT_THAT(check.PageTexts[0], testing::Not(testing::HasSubstr("Distribution of peak forces")));
}

TEST(ForceMomentReport, LayoutPlacesRowsAndSubscriptsBehindTheirSymbol) {
  auto in = ForceMomentInput();
  in.DoBandPassFiltForces = false;
  in.DynamicalAmpCorrection = false;
  auto report = BuildForceMomentReport(0, 1, {in}, {ForceMomentOutput(100, 5)}, ProjectInfo(1));
  const auto& p = report->PageItems().at(0);
  EXPECT_EQ(p.RightCaptions[2]->Top, p.RightCaptions[1]->Top);  // upper on the lower-bound row
  // With both filters off the time domain heading closes up to 98.
  EXPECT_EQ(p.RightCaptions[5]->Top, 98);
  EXPECT_FALSE(p.RightCaptions[2]->Enabled);
  EXPECT_EQ(p.RightValues[3]->Caption(), "None");
  EXPECT_EQ(p.LeftCaptions[9]->Caption(), "Skipped data points");
  // Row 9 of the left column: 37 + 17 x 9 = 190.
  EXPECT_EQ(p.LeftCaptions[9]->Top, 190);
  // "F" and its subscript: the subscript starts where the symbol ends.
  const auto& row = p.ForceRows[4];
  // Row 4 of the force table lies at 111 + 4 x 17 = 179, and its subscript sits 6 pixels lower.
  // The left edge is the column start plus the measured width of the symbol.
  EXPECT_EQ(row.Index->Left, 356 + GetTextWidth("F", row.Caption->Font()));
  EXPECT_EQ(row.Index->Top, 179 + 6);
  // Index2 is the second subscript of this row. The run of blanks after the first M leaves room
  // for the first subscript and counts in the measured width.
  EXPECT_EQ(p.MomentRows[3].Index2->Left, 356 + GetTextWidth("Minimum/maximum moment M     / M",
                                                             p.MomentRows[3].Caption->Font()));
  EXPECT_EQ(p.ForceAndArm->Top, 504);
  // Headings centred on their bands.
  EXPECT_NEAR(p.InputParam->Left + p.InputParam->Width / 2.0, p.InputBand->Width / 2.0, 1.0);

  // The text output writes the captions as the page shows them.
  TempDir dir;
  report->SaveReportAsText((dir / "fm.txt").string());
  // Binary mode keeps the carriage returns, so the check below can ask for "\r\n" on any platform.
  std::ifstream f(dir / "fm.txt", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_THAT(s.str(), testing::HasSubstr("Data file........................ " +
                                          p.LeftValues[1]->Caption() + "\r\n"));
}

TEST(ForceMomentReport, ZeroForcesAndAnEmptySeriesBuildAPage) {
  // Zero samples test the empty series; five samples, all set to zero below, test the division by
  // force.
  for (int samples : {0, 5}) {
    auto out = ForceMomentOutput(samples, 2);
    for (auto& f : out.TimeSeriesForceArray) f = 0.0f;
    auto report = BuildForceMomentReport(0, 1, {ForceMomentInput()}, {out}, ProjectInfo(1));
    const TPreparedReport r = report->PrepareReport();
    ASSERT_EQ(r.Pages.size(), 1u);
    for (const auto& t : SheetTexts(r, 0)) {
      // The search is case-sensitive, hence the two spellings.
      EXPECT_EQ(t.find("NAN"), std::string::npos) << t;
      EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    }
    // The point of attack is moment divided by force and has no value at zero force, so such
    // samples must leave no point in the chart.
    EXPECT_EQ(report->PageItems()[0].ForceAndArm->Chart()->Series(0)->Count(), 0u);
  }
  // One record cannot supply three pages from index 2, so the build throws instead of returning a
  // shorter report.
  EXPECT_THROW(
      BuildForceMomentReport(2, 3, {ForceMomentInput()}, {ForceMomentOutput(3, 1)}, ProjectInfo(1)),
      EMarelogError);
}
