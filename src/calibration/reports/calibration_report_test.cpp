/*
 * Builds a report from three hand-made gauge fits, checks the captions and chart of the second
 * page in memory, then exports the same report to PDF and searches the text of each page. The
 * in-memory checks come first because the PDF half is skipped where the external tools are
 * missing.
 */
#include "calibration/reports/calibration_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "ui/report/pdf_check_test_support.h"

using marelog::testing::TempDir;

namespace {

// The fourth value of a point is its position plus 0.001, except at p = 1, where it is 0.004 too
// low. That one point sets the largest error.
TGaugeFitData Gauge(const std::string& name, const std::string& calib, int points) {
  TGaugeFitData g;
  g.ChannelName = name;
  g.Calib = calib;
  g.Offset = 1.0;
  g.R2a = 0.99987;
  for (int p = 0; p < points; ++p)
    g.GaugeData.push_back({0.1 * p, 1.0 + p, 0.001, 0.1 * p + (p == 1 ? -0.004 : 0.001)});
  return g;
}

// Three gauges of which the second has a single point: two pages, the first and third gauge.
TEST(CalibrationReport, PagesOfTheReportedGaugesToPdf) {
  const TCalibFitData data{Gauge("left.dat - Ch. 1", "0.1*X-0.1", 3),
                           Gauge("left.dat - Ch. 2", "0.2*X", 1),
                           Gauge("right.dat - Ch. 4", "0.09*X-0.08", 3)};
  // The 3 is the number of table rows and must cover the largest reported gauge, here three
  // points.
  auto report = BuildCalibrationReport(data, 3, "Flume test", "Engineer", "Remark text");
  // Fatal on failure, because page index 1 is read next.
  ASSERT_EQ(report->NoPages(), 2);
  const auto& page = report->PageItems()[1];
  EXPECT_EQ(page.Name->Caption(), "right.dat - Ch. 4");
  EXPECT_EQ(page.Function->Caption(), "0.09*X-0.08");
  EXPECT_EQ(page.Offset->Caption(), "1.0000 V");
  EXPECT_EQ(page.Ra2->Caption(), "1.0000");
  EXPECT_EQ(page.Cells[0][1]->Caption(), "Input signal [V]");
  EXPECT_EQ(page.Cells[3][0]->Caption(), "Position 3 [m]");
  // Row 0 holds the captions, so row 2 is point p = 1 with its error of -0.004.
  EXPECT_EQ(page.Cells[2][5]->Caption(), "-0.0040");
  EXPECT_EQ(page.MaxError->Caption(), "2.000%");  // 0.004 m of 0.2 m
  EXPECT_EQ(page.Chart->Chart()->Series(1)->Count(), 1001u);
  // The total counts printed pages, not the three gauges passed in.
  EXPECT_EQ(report->Footers()[1].PageNoValue->Caption(), "2 of 2");
  EXPECT_EQ(report->Footers()[0].ProjectTitleValue->Caption(), "Flume test");

  TempDir dir;
  const std::string pdf = (dir / "calibration.pdf").string();
  report->ExportPdf(pdf);
  const TPdfCheck check = CheckPdf(pdf, "calibration-report");
  if (!check.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(check.PngPages, 2);
  ASSERT_EQ(check.PageTexts.size(), 2u);
  for (const std::string& text : check.PageTexts) {
    EXPECT_THAT(text, testing::HasSubstr("Gauge Calibration Report"));
    EXPECT_THAT(text, testing::HasSubstr("Max error of calibration range"));
    EXPECT_THAT(text, testing::HasSubstr("Remark text"));
  }
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("left.dat - Ch. 1"));
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("0.1*X-0.1"));
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("1 of 2"));
  EXPECT_THAT(check.PageTexts[1], testing::HasSubstr("right.dat - Ch. 4"));
  EXPECT_THAT(check.PageTexts[1], testing::HasSubstr("0.09*X-0.08"));
  // The single-point gauge must not appear on the page that follows the first gauge.
  EXPECT_THAT(check.PageTexts[1], testing::Not(testing::HasSubstr("left.dat - Ch. 2")));
}

}  // namespace
