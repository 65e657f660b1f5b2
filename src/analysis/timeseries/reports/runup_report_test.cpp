/*
 * Checks the run-up report from its input and output records through to the exported PDF. The
 * first test builds two pages that straddle two data files and reads captions, positions and chart
 * series from the page items before it opens the preview and exports. The second asks for more
 * pages than there are records and expects an exception with nothing built.
 */
#include "analysis/timeseries/reports/runup_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "analysis/timeseries/load_report_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "ui/report/pdf_check_test_support.h"
#include "ui/report/report_preview.h"

using namespace load_report_test;
using marelog::testing::TempDir;

TEST(RunUpReport, ChannelsOfTwoFilesFromThirdPagePreviewAndPrintToPdf) {
  auto first = RunUpInput(3);
  first.DoBandPassFiltRunUpDown = true;
  auto failed = RunUpOutput(30);
  failed.SuccesfullTimeDomain = false;
  const TTimeSeriesAnalysisResultsOutputRunUpDownArray out = {
      {RunUpOutput(50), RunUpOutput(50), RunUpOutput(500)}, {failed}};
  // Pages count channels across the files: 0 to 2 belong to the first file, 3 is the second file's
  // single channel. Starting at 2 with two pages thus gives the 500-event channel and the failed
  // one.
  auto report = BuildRunUpReport(2, 2, {first, RunUpInput(1)}, out, ProjectInfo(2));
  ASSERT_EQ(report->NoPages(), 2);
  const auto& p0 = report->PageItems()[0];
  const auto& p1 = report->PageItems()[1];
  EXPECT_EQ(p0.LeftValues[4]->Caption(), "3");
  // The band-pass filtered page places these rows 17 lower than the unfiltered page: 101 against
  // 84, and 128 against 111.
  EXPECT_EQ(p0.RightCaptions[2]->Top, 101);
  EXPECT_EQ(p0.RightCaptions[3]->Top, 128);
  EXPECT_EQ(p1.RightCaptions[2]->Top, 84);
  EXPECT_EQ(p1.RightCaptions[3]->Top, 111);
  EXPECT_FALSE(p1.RightCaptions[2]->Enabled);
  EXPECT_FALSE(p1.RightValues[1]->Enabled);
  EXPECT_EQ(p1.RightCaptions[1]->Caption(), "No filtering done");
  EXPECT_EQ(p0.Chart->Chart()->Series(0)->Count(), 500u);
  EXPECT_EQ(p1.Chart->Chart()->Series(0)->Count(), 0u);  // failed: styled but empty
  EXPECT_EQ(p1.NumberOfEventsValue->Caption(), "ERR");
  EXPECT_EQ(p0.Chart->Chart()->BottomAxis()->range().lower, 0.0);
  EXPECT_EQ(p0.RowCaptions[5]->Top, 519);

  auto preview = report->MakePreview();
  preview->show();
  QApplication::processEvents();
  EXPECT_EQ(preview->PageCount(), 2);

  TempDir dir;
  const std::string pdf = (dir / "runup.pdf").string();
  report->ExportPdf(pdf);
  report->ExportPdf(pdf);  // twice: no picture left behind
  EXPECT_EQ(report->ExportImageCount(), 0);
  const TPdfCheck check = CheckPdf(pdf, "runup");
  // Skipping ends the test here, so the checks that need no PDF tools stand above it.
  if (!check.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(check.PngPages, 2);
  ASSERT_EQ(check.PageTexts.size(), 2u);
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("1 of 2"));
  EXPECT_THAT(check.PageTexts[1], testing::HasSubstr("2 of 2"));
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("Title 1"));
  EXPECT_THAT(check.PageTexts[1], testing::HasSubstr("Title 2"));
  EXPECT_THAT(check.PageTexts[0], testing::HasSubstr("Run-Up/Run-Down [m]"));
}

TEST(RunUpReport, ARangeBeyondTheRecordsFailsBeforeAnyPage) {
  TFormQReportRunUp report;
  // Indices 1 and 2 are asked for, but two channels give just 0 and 1.
  EXPECT_THROW(report.MakeReportPages(1, 2, {RunUpInput(2)}, {{RunUpOutput(3), RunUpOutput(3)}},
                                      ProjectInfo(1)),
               EMarelogError);
  EXPECT_TRUE(report.Report.Bands().empty());
  EXPECT_EQ(report.NoPages(), 0);
}
