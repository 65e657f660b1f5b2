/*
 * Drives the report options dialog without its window. TWindowFields owns the values, the dialog
 * works on them through pointers, and the tests look at them after OK or a rejected close. The
 * cases cover reloading on each show, texts that are equal or differ between files, and the checks
 * of the test range. Messages go to a scripted prompt, where they can be counted and read.
 */
#include "analysis/reflection/forms/reflection_report_options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "testing/scripted_prompt.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The window's fields the dialog works on.
struct TWindowFields {
  TReflectionInputs Inputs;
  std::int32_t RangeStart = 1, RangeEnd = 3;
  bool Extra = false, Glukhovsky = false, Battjes = false;
  int Freed = 0;
  TWindowFields() {
    Inputs.NoDataFiles = 3;
    // Titles agree across the three files while the dates differ, which gives one edit that shows
    // its text and one that shows the marker.
    Inputs.ProjectInfoTitle = {"Flume", "Flume", "Flume"};
    Inputs.ProjectInfoDrawnBy = {"JS", "JS", "JS"};
    Inputs.ProjectInfoDate = {"1. Dec 2026", "2. Dec 2026", "3. Dec 2026"};
    Inputs.ProjectInfoRemarks = {"", "", ""};
  }
  // The result points into this object, so each test declares it before the dialog and it is
  // destroyed after it. EditChange stays unset; the dialog tests for that before calling.
  TReflectionReportOptionsFields Fields() {
    TReflectionReportOptionsFields f;
    f.Inputs = &Inputs;
    f.ProjectReportRangeStart = &RangeStart;
    f.ProjectReportRangeEnd = &RangeEnd;
    f.ShowExtraTimeSeriesPageInReports = &Extra;
    f.ShowGlukhovskyDistInReports = &Glukhovsky;
    f.ShowBattjesDistInReports = &Battjes;
    f.FreeReport = [this] { ++Freed; };
    return f;
  }
};

struct ReflectionReportOptions : ::testing::Test {
  TScriptedPrompt prompt;
  void SetUp() override { SetUiPrompt(&prompt); }
  // The prompt is a member of the fixture, so the shared pointer must be cleared before the
  // fixture goes.
  void TearDown() override { SetUiPrompt(nullptr); }
};

}  // namespace

TEST_F(ReflectionReportOptions, DistributionSwitchesFollowTheWindowOnEveryShow) {
  TWindowFields w;
  TFormQROptionsReflection d(nullptr, w.Fields());
  // First showing: the user ticks both and leaves with OK.
  d.show();
  d.CheckBoxShowGlukhovskyDist->setChecked(true);
  d.CheckBoxShowBattjesDist->setChecked(true);
  ASSERT_TRUE(d.ButtonOKClick());
  EXPECT_TRUE(w.Glukhovsky && w.Battjes);
  // A project with both switches off is opened; the dialog shows them off and OK keeps them off.
  w.Glukhovsky = w.Battjes = false;
  // OK has hidden the dialog, so this is a new show event and FormShow reads the window's values
  // again.
  d.show();
  EXPECT_FALSE(d.CheckBoxShowGlukhovskyDist->isChecked());
  EXPECT_FALSE(d.CheckBoxShowBattjesDist->isChecked());
  ASSERT_TRUE(d.ButtonOKClick());
  EXPECT_FALSE(w.Glukhovsky);
  EXPECT_FALSE(w.Battjes);
  // Closing without OK stores nothing.
  w.Extra = true;
  d.show();
  EXPECT_TRUE(d.CheckBoxShowExtraTimeSeriesPageInReports->isChecked());
  d.CheckBoxShowBattjesDist->setChecked(true);
  // Leaves without ButtonOKClick, the only place where the switches are written back.
  d.reject();
  EXPECT_FALSE(w.Battjes);
}

TEST_F(ReflectionReportOptions, PerFileTextsAndSeeDetails) {
  TWindowFields w;
  TFormQROptionsReflection d(nullptr, w.Fields());
  d.show();
  EXPECT_EQ(d.EditQROptionsProjectTitle->text(), "Flume");
  EXPECT_EQ(d.EditQROptionsDate->text(), "See Details");
  // The date edit still holds the marker, so Store returns before touching the dates.
  ASSERT_TRUE(d.ButtonOKClick());
  EXPECT_EQ(w.Inputs.ProjectInfoDate[2], "3. Dec 2026") << "See Details keeps the per-file dates";
  d.show();
  d.EditQROptionsDate->setText("4. Dec 2026");
  d.EditQROptionsProjectTitle->setText("Basin");
  ASSERT_TRUE(d.ButtonOKClick());
  EXPECT_EQ(w.Inputs.ProjectInfoDate,
            (TDynamicVectorString{"4. Dec 2026", "4. Dec 2026", "4. Dec 2026"}));
  EXPECT_EQ(w.Inputs.ProjectInfoTitle[1], "Basin");
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(ReflectionReportOptions, TestRange) {
  TWindowFields w;
  TFormQROptionsReflection d(nullptr, w.Fields());
  d.show();
  EXPECT_EQ(w.Freed, 0) << "showing the dialog frees nothing";
  // A change of the range frees the built report, also when changed back.
  d.EditTestRangeStart->setText("2");
  d.EditTestRangeStart->setText("1");
  // The edit started at "1", so both calls really change the text and each emits textChanged.
  EXPECT_EQ(w.Freed, 2);
  // End before start.
  d.EditTestRangeStart->setText("3");
  d.EditTestRangeEnd->setText("2");
  // 3 and 2 are each within 1 to 3, so the entry check passes and the comparison of the two
  // refuses them.
  EXPECT_FALSE(d.ButtonOKClick());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "Invalid test range");
  EXPECT_EQ(w.RangeStart, 1);
  // Beyond the file list.
  d.EditTestRangeEnd->setText("4");
  // 4 is refused by the entry check, before start and end are compared.
  EXPECT_FALSE(d.ButtonOKClick());
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_NE(prompt.Messages[1].find("Must be lower than or equal to 3"), std::string::npos)
      << prompt.Messages[1];
  // Start equal to end: one file.
  d.EditTestRangeStart->setText("3");
  d.EditTestRangeEnd->setText("3");
  EXPECT_TRUE(d.ButtonOKClick());
  EXPECT_EQ(w.RangeStart, 3);
  EXPECT_EQ(w.RangeEnd, 3);
}
