/*
 * Builds one force report of three pages and follows it from the input records to the text of the
 * exported PDF. The first record has two channels and no correction, the second has one channel
 * with correction and band-pass filter, so both variants of the rows can be compared in one
 * report. Item checks come first, since the PDF checks need external tools.
 */
#include "analysis/timeseries/reports/force_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/timeseries/load_channel_pipeline.h"
#include "analysis/timeseries/load_report_test_support.h"
#include "testing/test_support.h"
#include "ui/report/pdf_check_test_support.h"

using namespace load_report_test;
using marelog::testing::TempDir;

TEST(ForceReport, PagesPerChannelWithTheirFilterRowsAndCharts) {
  auto corrected = ForceInput(1);
  corrected.DynamicalAmpCorrection = true;
  corrected.EigenFreq = 4.0;
  corrected.ForceDynAmpCorFilterCutOffFactor = 0.5;
  corrected.DoBandPassFiltForces = true;
  corrected.FormatDataFile = "KVX";
  std::vector<int> progress;
  // The corrected channel's comments hold the correction's warnings among others: the page
  // prints those below its right column.
  auto correctedOut = ForceOutput(20, 20);
  // The expected note is made by the same functions that word the warnings, so a change of wording
  // does not break the test. The sentences around it below must not reach the page.
  const std::string note = CheckDynamicAmplificationGain(99.0, 10.0).Comment + " " +
                           CheckEnergyAboveCorrectionCutOff(0.56, 0.5).Comment;
  correctedOut.CommentsTimeDomain = "Time series short. " + note + " Few peaks.";
  auto report = BuildForceReport(0, 3, {ForceInput(2), corrected},
                                 {{ForceOutput(9, 1), ForceOutput(0, 0)}, {correctedOut}},
                                 ProjectInfo(2), {}, [&](int v) { progress.push_back(v); });
  // One call per page and none after the last: the values match i * 100 / 3 - 100, rounded, for i
  // = 0, 1 and 2.
  EXPECT_EQ(progress, (std::vector<int>{-100, -67, -33}));
  const auto& plain = report->PageItems()[0];
  EXPECT_EQ(plain.LeftCaptions[9]->Caption(), "No corrections performed");
  EXPECT_FALSE(plain.LeftValues[9]->Enabled);
  EXPECT_EQ(plain.LeftCaptions[13]->Top, 215);
  EXPECT_EQ(plain.RightCaptions[3]->Top, 96);
  EXPECT_EQ(plain.RightCaptions[1]->Caption(), "No filtering done");
  EXPECT_EQ(plain.LeftCaptions[7]->Caption(), "Skipped lines");
  EXPECT_EQ(plain.MinPeakDistribution->Left, 30);
  EXPECT_EQ(plain.MaxPeakDistribution->Left, 380);
  EXPECT_EQ(plain.MinPeakDistribution->Width, 320);
  const auto& y = plain.MaxPeakDistribution->Chart()->Series(0)->YValues();
  EXPECT_EQ(y, std::vector<double>{50.0});
  // The channel without peaks still has its series, only with no points.
  EXPECT_EQ(report->PageItems()[1].MinPeakDistribution->Chart()->Series(0)->Count(), 0u);

  const auto& dyn = report->PageItems()[2];
  EXPECT_EQ(dyn.LeftCaptions[9]->Caption(), "Eigen frequency:");
  // The cut-off is the factor times the eigen frequency: 0.5 * 4.0 = 2.
  EXPECT_EQ(dyn.LeftValues[11]->Caption(), "2.000Hz");
  // The last left row is 283 - 215 = 68 lower than on the plain page, which is four rows of 17;
  // the right heading below moves by one row, from 96 to 113.
  EXPECT_EQ(dyn.LeftCaptions[13]->Top, 283);
  EXPECT_EQ(dyn.RightCaptions[3]->Top, 113);
  EXPECT_EQ(dyn.LeftCaptions[7]->Caption(), "Skipped data points");
  EXPECT_FALSE(plain.CorrectionNote->Enabled);
  EXPECT_TRUE(dyn.CorrectionNote->Enabled);
  EXPECT_EQ(dyn.CorrectionNote->Caption(), note);
  EXPECT_TRUE(dyn.CorrectionNote->WordWrap);
  EXPECT_EQ(dyn.CorrectionNote->Left, 445);
  EXPECT_GT(dyn.CorrectionNote->Top, dyn.RightCaptions[7]->Top);
  EXPECT_LE(dyn.CorrectionNote->Top + dyn.CorrectionNote->Height, 315);
  EXPECT_EQ(dyn.Rows[2].Index->Left,
            66 + GetTextWidth("RMS peak force F", dyn.Rows[2].Caption->Font()));

  TempDir dir;
  report->ExportPdf((dir / "force.pdf").string());
  const TPdfCheck check = CheckPdf((dir / "force.pdf").string(), "force");
  // Skipping ends the test here, but the checks above have already counted.
  if (!check.ToolsPresent) GTEST_SKIP() << "poppler-utils are not installed";
  EXPECT_EQ(check.PngPages, 3);
  // An assertion that stops the test, because the loop below indexes the three texts.
  ASSERT_EQ(check.PageTexts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(check.PageTexts[i], testing::HasSubstr(std::to_string(i + 1) + " of 3"));
    EXPECT_THAT(check.PageTexts[i], testing::HasSubstr("Distribution of maximum peak forces"));
  }
  // The third page belongs to the second record, so it has to carry that record's title; the
  // warning may appear there but not on the first page.
  EXPECT_THAT(check.PageTexts[2], testing::HasSubstr("Title 2"));
  EXPECT_THAT(check.PageTexts[2], testing::HasSubstr("1/|H|"));
  EXPECT_THAT(check.PageTexts[0], testing::Not(testing::HasSubstr("1/|H|")));
}
