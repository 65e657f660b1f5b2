// The details dialog and the report options of the Wave Gauge Calibration window, on a window
// whose per-file values are set directly.
#include "calibration/forms/form_calibration_dialogs.h"

#include <gtest/gtest.h>

#include "calibration/forms/form_wave_gauge_calibrator.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// The per-file vectors have three entries each, matching NoDataFiles, because the dialog indexes
// them by file. The third sample frequency differs from the others, which is why the edit starts
// as "See Details".
void ThreeFiles(TFormWaveGaugeCalibrator& f) {
  f.Model.NoDataFiles = 3;
  f.Model.DataFileNames = {"/d/a.dat", "/d/b.dat", "/d/c.dat"};
  f.Model.FilesTestParameters.assign(3, {});
  for (auto& p : f.Model.FilesTestParameters) {
    p.FormatDataFile = "ASCII";
    p.TotalChanNo = 3;
  }
  f.Model.HeadLineNo = {7, 7, 7};
  f.Model.SampleFreq = {50, 50, 100};
  f.Model.GaugeChannelNo = {{1}, {1}, {1}};
  for (auto* m : {&f.Model.PosTimeStart, &f.Model.PosTimeEnd})
    for (auto& row : *m) row.assign(3, 0.0);
  f.EditSampleFreq->setText("See Details");
}

TEST(CalibrationDetailsDialog, AppliesFileByFileAndSumsUpInTheEdit) {
  TRecordingPrompt prompt;
  TFormWaveGaugeCalibrator form;
  ThreeFiles(form);
  // Measured positions are put in so that the test can see them discarded.
  form.Model.MeanPos = {{1.0}, {2.0}};
  // The callback plays the user in place of a modal loop: it gets the dialog, edits cells and
  // clicks.
  form.ExecDialog = [](QDialog* d) {
    auto* dialog = dynamic_cast<TFormShowDetailsWaveGaugeCalibrator*>(d);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->StringGridViewDetails->Cells(1, 2), "100");
    EXPECT_EQ(dialog->StringGridViewDetails->Cells(0, 1), "b.dat");
    // 50, 50, 100 becomes 50, 50, 50, so the edit must change from "See Details" to "50".
    dialog->StringGridViewDetails->SetCells(1, 2, "50");
    dialog->Button1->click();
  };
  form.ButtonDetailsClick(5, 0);
  EXPECT_EQ(form.Model.SampleFreq, (TDynamicVector{50, 50, 50}));
  EXPECT_EQ(form.EditSampleFreq->text(), "50");
  EXPECT_TRUE(form.Model.MeanPos[0].empty()) << "a changed value discards the measured positions";

  // A cell that is no number is refused: the stored value goes back, the dialog stays open.
  form.ExecDialog = [](QDialog* d) {
    auto* dialog = dynamic_cast<TFormShowDetailsWaveGaugeCalibrator*>(d);
    dialog->StringGridViewDetails->SetCells(1, 0, "x");
    // Apply stops at the bad cell in row 0, so this value in row 1 is not reached.
    dialog->StringGridViewDetails->SetCells(2, 1, "12,5");
    EXPECT_FALSE(dialog->Apply());
    EXPECT_EQ(dialog->StringGridViewDetails->Cells(1, 0), "0");
  };
  // Variable 19 with position 1 opens the times of the second position, whose stored zeros explain
  // the "0" expected above.
  form.ButtonDetailsClick(19, 1);
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_EQ(prompt.Messages.back(), "Not a valid floating point");
}

TEST(CalibrationReportOptions, OnlyOKKeepsTheTexts) {
  TRecordingPrompt prompt;
  TFormWaveGaugeCalibrator form;
  form.DescriptionProjectTitle = "Old";
  form.ExecDialog = [](QDialog* d) {
    auto* o = dynamic_cast<TFormCalibrationReportOptions*>(d);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->EditQROptionsProjectTitle->text(), "Old");
    o->EditQROptionsProjectTitle->setText("New");
    // Rejecting must drop the typed "New", so the window still holds "Old".
    o->reject();
  };
  form.ReportOptionsClick();
  EXPECT_EQ(form.DescriptionProjectTitle, "Old");
  form.ExecDialog = [](QDialog* d) {
    auto* o = dynamic_cast<TFormCalibrationReportOptions*>(d);
    o->EditQROptionsProjectTitle->setText("New");
    o->EditQROptionsRemarks->setText("Remarks");
    o->ButtonOK->click();
  };
  form.ReportOptionsClick();
  EXPECT_EQ(form.DescriptionProjectTitle, "New");
  // The Remarks edit ends up in DescriptionTestDescription, under a different name.
  EXPECT_EQ(form.DescriptionTestDescription, "Remarks");
}

// The report button refuses while only offsets or not every position are measured.
TEST(CalibrationReportButton, RefusesUnmeasuredPositions) {
  TRecordingPrompt prompt;
  TFormWaveGaugeCalibrator form;
  int popups = 0;
  // Counts the menu openings instead of showing a menu.
  form.PopupMenu = [&](QMenu*) { ++popups; };
  // The second position has no values at all, unlike the next case, where each position has just
  // one.
  form.Model.MeanPos = {{1.0, 2.0}, {}};
  form.ButtonCalibrationReportClick();
  EXPECT_EQ(prompt.Messages.back(), "All positions should be measured prior to report generation");
  form.Model.MeanPos = {{1.0}, {2.0}};
  form.ButtonCalibrationReportClick();
  EXPECT_EQ(prompt.Messages.back(), "Only offsets measured. Report generation not possible.");
  form.Model.MeanPos = {{1.0, 2.0}, {1.5, 2.5}};
  form.ButtonCalibrationReportClick();
  // Three clicks but one popup: neither refusal opened the menu.
  EXPECT_EQ(popups, 1);
}

}  // namespace
