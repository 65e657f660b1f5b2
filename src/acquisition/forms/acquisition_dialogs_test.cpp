// The options, test description and batch dialogs of the acquisition window, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "acquisition/forms/form_edit_batch.h"
#include "acquisition/forms/form_edit_test_description.h"
#include "acquisition/forms/form_more_options.h"
#include "testing/comma_locale.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// OnApply stands in for the acquisition window: it counts the calls and keeps what was handed
// over, so a refused Apply shows as a count of 0 and an untouched window.
TEST(AcquisitionOptionsDialog, ApplyChecksEveryFieldAndChangesNothingOnABadOne) {
  TRecordingPrompt prompt;
  TFormMoreOptionsDataAcquistition d;
  TAcquisitionOptions window;
  int applied = 0;
  d.OnApply = [&](const TAcquisitionOptions& o) {
    window = o;
    ++applied;
  };
  d.SetMoreOptionsValues(window);
  // The defaults as shown.
  EXPECT_EQ(d.ComboBoxTriggerMode->currentIndex(), 1);
  EXPECT_EQ(d.ComboBoxSoftwareTriggerType->currentIndex(), 0);
  EXPECT_EQ(d.EditHardwareTriggerNumberOfBuffers->text(), "100");
  EXPECT_EQ(d.EditHardwareTriggerBufferSize->text(), "0.1");
  EXPECT_EQ(d.ComboBoxHardwareTriggerBufferSizeUnit->currentIndex(), 1);
  EXPECT_EQ(d.EditSoftwareBufferSize->text(), "");
  EXPECT_FALSE(d.EditSoftwareBufferSize->isEnabled());
  EXPECT_EQ(d.EditTaperWidth->text(), "20");
  EXPECT_EQ(d.EditOverlap->text(), "20");
  EXPECT_EQ(d.ComboBoxDataNoInFFTBlock->currentIndex(), 0);

  // Pairs on both sides of a limit: a taper width of 50 is refused and 49.9 taken, an overlap of
  // 100 is refused and 0 taken. The others probe zero, a fraction where a whole number is wanted,
  // and a negative count.
  struct Case {
    QLineEdit* edit;
    const char* text;
    bool accepted;
  } cases[] = {
      {d.EditTaperWidth, "50", false},
      {d.EditTaperWidth, "49.9", true},
      {d.EditOverlap, "100", false},
      {d.EditOverlap, "0", true},
      {d.EditOutputTimeSeriesLengtXAxis, "0", false},
      {d.EditHardwareTriggerNumberOfBuffers, "2.5", false},
      {d.EditASCIINumberOfDecimalPlaces, "-1", false},
      {d.EditContinousMinDurBetweenMails, "0", true},
  };
  for (const Case& c : cases) {
    // Refills the whole dialog, since a bad text left by the case before would make this Apply
    // fail for the wrong reason.
    d.SetMoreOptionsValues(TAcquisitionOptions{});
    applied = 0;
    window = TAcquisitionOptions{};
    // No field is set to 33 %, so this value survives only if OnApply did not run.
    window.SpectraTaperWidth = 0.33;  // marks "unchanged"
    c.edit->setText(c.text);
    d.ButtonApplyClick();
    EXPECT_EQ(applied, c.accepted ? 1 : 0) << c.edit->objectName().toStdString() << " " << c.text;
    if (!c.accepted) {
      EXPECT_DOUBLE_EQ(window.SpectraTaperWidth, 0.33);
    }
  }
  d.SetMoreOptionsValues(TAcquisitionOptions{});
  d.EditTaperWidth->setText("49.9");
  d.ComboBoxDataNoInFFTBlock->setCurrentText("4096");
  d.ButtonApplyClick();
  // The field is in percent and the option is a fraction: 49.9 is stored as 0.499.
  EXPECT_DOUBLE_EQ(window.SpectraTaperWidth, 0.499);
  EXPECT_EQ(window.SpectraDataNoInFFTBlock, 4096);
  // Picking a block length by hand must also switch the automatic choice off, or the 4096 would
  // stand beside a flag that contradicts it.
  EXPECT_FALSE(window.SpectraDataNoInFFTBlockAutomatic);
}

// Defaults take effect in the window at once through OnDefaults, and the dialog then shows the
// options that the callback returns. Cancel afterwards does not bring the earlier values back: the
// overlap stays at 0.2 although it was 0.5 when the dialog was filled.
TEST(AcquisitionOptionsDialog, DefaultsThenCancelLeavesTheWindowWithTheDefaults) {
  TRecordingPrompt prompt;
  TFormMoreOptionsDataAcquistition d;
  TAcquisitionOptions window;
  window.SpectraOverlap = 0.5;
  window.TriggerMode = "Software";
  d.OnDefaults = [&window] {
    window = TAcquisitionOptions{};
    return window;
  };
  d.SetMoreOptionsValues(window);
  d.ButtonDefault->click();
  d.ButtonCancel->click();
  EXPECT_DOUBLE_EQ(window.SpectraOverlap, 0.2);
  EXPECT_EQ(window.TriggerMode, "Hardware");
  EXPECT_EQ(d.EditOverlap->text(), "20");
}

// Covers two behaviours of the controls: a change of unit rewrites the number in the buffer size
// field, and the running mode locks only some of the controls.
TEST(AcquisitionOptionsDialog, UnitSwitchAndTheRunningLock) {
  TRecordingPrompt prompt;
  TFormMoreOptionsDataAcquistition d;
  d.SetMoreOptionsValues(TAcquisitionOptions{});
  d.ComboBoxHardwareTriggerBufferSizeUnit->setCurrentIndex(0);
  // The default of 0.1 in the unit at index 1 is shown as 4 in the unit at index 0.
  EXPECT_EQ(d.EditHardwareTriggerBufferSize->text(), "4");
  // At index 0 the size field is disabled, as the defaults show; any test of it has to leave that
  // index first.
  d.ComboBoxSoftwareBufferSize->setCurrentIndex(1);
  EXPECT_TRUE(d.EditSoftwareBufferSize->isEnabled());
  d.DisableMoreOptionsComponentsRunningMode();
  EXPECT_FALSE(d.ComboBoxTriggerMode->isEnabled());
  EXPECT_FALSE(d.EditTaperWidth->isEnabled());
  EXPECT_FALSE(d.ButtonDefault->isEnabled());
  // These three stay usable during a run, so a lock that simply disabled the whole dialog would
  // fail here.
  EXPECT_TRUE(d.ComboBoxDAQManufacturer->isEnabled());
  EXPECT_TRUE(d.CheckBoxFileStoring->isEnabled());
  EXPECT_TRUE(d.EditOutputTimeSeriesLengtXAxis->isEnabled());
}

TEST(AcquisitionTestDescription, OKChecksRangesAndTheScaleRule) {
  TRecordingPrompt prompt;
  struct Case {
    // Each case gets a dialog of its own, so the table can't hold widget pointers. It holds
    // functions that pick the field and its check box from whichever dialog is passed in; the
    // lambdas capture nothing and therefore convert to plain function pointers.
    QLineEdit* (*edit)(TFormEditTestDescription&);
    QCheckBox* (*box)(TFormEditTestDescription&);
    const char* text;
    bool accepted;
  } cases[] = {
      {[](TFormEditTestDescription& d) { return d.EditDirection; },
       [](TFormEditTestDescription& d) { return d.CheckBoxDirection; }, "180", true},
      {[](TFormEditTestDescription& d) { return d.EditDirection; },
       [](TFormEditTestDescription& d) { return d.CheckBoxDirection; }, "-180", true},
      {[](TFormEditTestDescription& d) { return d.EditDirection; },
       [](TFormEditTestDescription& d) { return d.CheckBoxDirection; }, "180.5", false},
      {[](TFormEditTestDescription& d) { return d.EditWAF; },
       [](TFormEditTestDescription& d) { return d.CheckBoxWAF; }, "2", true},
      {[](TFormEditTestDescription& d) { return d.EditWAF; },
       [](TFormEditTestDescription& d) { return d.CheckBoxWAF; }, "2.01", false},
      {[](TFormEditTestDescription& d) { return d.EditModelScale; },
       [](TFormEditTestDescription& d) { return d.CheckBoxModelScale; }, "1", true},
      {[](TFormEditTestDescription& d) { return d.EditModelScale; },
       [](TFormEditTestDescription& d) { return d.CheckBoxModelScale; }, "0.9", false},
  };
  for (const Case& c : cases) {
    TFormEditTestDescription d;
    d.Fill(TAcquisitionTestDescription{});
    d.show();
    // The box is ticked before OK so that the field counts as part of the description and its
    // range is checked.
    c.box(d)->setChecked(true);
    c.edit(d)->setText(c.text);
    d.ButtonOKClick();
    // A refused OK leaves the result of a new dialog, which is Rejected, so the comparison covers
    // both outcomes. The limits themselves are accepted: 180 and -180 for the direction, 2 for WAF
    // and 1 for the model scale.
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.text;
  }
  TFormEditTestDescription d;
  d.Fill(TAcquisitionTestDescription{});
  d.show();
  // The height of 5 is a valid number; what makes OK refuse is the prototype scaling at index 1
  // while the model scale box is unticked, as there is then no scale to convert with.
  d.CheckBoxWaveHeight->setChecked(true);
  d.EditWaveHeight->setText("5");
  d.ComboBoxWaveHeightScaling->setCurrentIndex(1);
  // Cleared so that the message looked at below can only come from this OK.
  prompt.Messages.clear();
  d.ButtonOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);
  ASSERT_FALSE(prompt.Messages.empty());
  EXPECT_EQ(prompt.Messages.back(), "Prototype scale selected, but Model scale is deactivated");
}

// The value fields take a number typed in the one grammar of typed numbers (a decimal comma
// too) and refuse everything else with the field's message: no hexadecimal, no NaN, no text read
// as 0, nothing beyond double's range. A disabled field that OK does not check changes nothing
// whatever it holds. The same under a decimal-comma locale of the C library.
TEST(AcquisitionTestDescription, ValueFieldsTakeTypedNumbersOnly) {
  TRecordingPrompt prompt;
  // The value of a refused text is never compared. 1e-400 is refused like 1e400: it is too small
  // for a double and must not slip through as 0. The variants with trailing letters make sure that
  // neither range error hides the bad text.
  const struct {
    const char* text;
    bool accepted;
    double value;
  } cases[] = {
      {"2,5", true, 2.5},  {" 0.5 ", true, 0.5}, {"1e-3", true, 1e-3}, {"0x10", false, 0},
      {"abc", false, 0},   {"nan", false, 0},    {"-nan", false, 0},   {"Infinity", false, 0},
      {"1e400", false, 0}, {"1e400x", false, 0}, {"1e-400", false, 0}, {"1e-400abc", false, 0},
      {"+-5", false, 0},   {"5 m", false, 0},
  };
  // The spreading parameter with the distribution "None": disabled, so OK does not check it.
  // Returns the parameter read back (15 before).
  const auto disabledSpreading = [](const char* text) {
    TFormEditTestDescription s;
    TAcquisitionTestDescription S;
    S.IncludeSpreading = true;
    // Starts with a distribution that has a parameter. The text is typed while that one is chosen,
    // and only then does index 0 disable the field, so the field still holds the text when OK is
    // pressed.
    S.SpreadingDist = 2;
    S.Spreading = 15;
    s.Fill(S);
    s.show();
    s.EditSpreading->setText(text);
    s.ComboBoxSpreadingDist->setCurrentIndex(0);
    EXPECT_FALSE(s.EditSpreading->isEnabled());
    s.ButtonOKClick();
    EXPECT_EQ(s.result(), QDialog::Accepted);
    s.ReadBack(S);
    EXPECT_EQ(S.SpreadingDist, 0);
    return S.Spreading;
  };
  // Runs the whole table once under the locale in force. The ASSERT macros inside return from this
  // lambda only, so a failure ends the pass for one locale and the other still runs.
  const auto check = [&](const char* where) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(where) + " '" + c.text + "'");
      TFormEditTestDescription d;
      TAcquisitionTestDescription D;
      // 7 is the value of no case, so a number read back equal to the case's must have come from
      // the field.
      D.WaveHeight = 7;
      d.Fill(D);
      d.show();
      d.CheckBoxWaveHeight->setChecked(true);
      d.EditWaveHeight->setText(c.text);
      prompt.Messages.clear();
      d.ButtonOKClick();
      ASSERT_EQ(d.result() == QDialog::Accepted, c.accepted);
      if (!c.accepted) {
        ASSERT_FALSE(prompt.Messages.empty());
        EXPECT_EQ(prompt.Messages.back(), "Not a valid floating point");
        // After a refusal there is nothing to read back, and the disabled field is tried with bad
        // texts in the loop further down.
        continue;
      }
      d.ReadBack(D);
      EXPECT_EQ(D.WaveHeight, c.value);

      // A disabled field holding a number takes it.
      EXPECT_EQ(disabledSpreading(c.text), c.value);
    }
    // A disabled field holding no number keeps the stored value.
    for (const char* text : {"0x10", "abc", "nan", "1e400"}) {
      SCOPED_TRACE(std::string(where) + " disabled '" + text + "'");
      // 15 is what the description held before; a result of 0 would mean that the bad text had
      // been read as a number.
      EXPECT_EQ(disabledSpreading(text), 15);
    }
  };
  check("C");
  // Under this locale the C library expects a comma, so a parser relying on it would stop at the
  // point in " 0.5 ", while under "C" it would stop at the comma in "2,5". Both must be read in
  // both passes. If the locale can't be set, the test fails instead of passing without this check.
  marelog::testing::TCommaLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.Ok());
  check("de_DE.UTF-8");
}

// Follows a description through a full round: typed at prototype scale, read back at model scale,
// then shown in a second dialog filled from the result.
TEST(AcquisitionTestDescription, PrototypeValuesAreStoredAtModelScaleAndTheFileFlagNegatesWAF) {
  TRecordingPrompt prompt;
  TFormEditTestDescription d;
  d.Fill(TAcquisitionTestDescription{});
  d.show();
  d.CheckBoxModelScale->setChecked(true);
  d.EditModelScale->setText("50");
  d.CheckBoxWaveHeight->setChecked(true);
  d.EditWaveHeight->setText("5");
  d.ComboBoxWaveHeightScaling->setCurrentIndex(1);
  d.CheckBoxWavePeriod->setChecked(true);
  d.EditWavePeriod->setText("10");
  d.ComboBoxWavePeriodScaling->setCurrentIndex(1);
  d.CheckBoxWAF->setChecked(true);
  d.EditWAF->setText("1.2");
  d.CheckBoxWAFFile->setChecked(true);
  d.ButtonOKClick();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  TAcquisitionTestDescription D;
  d.ReadBack(D);
  // Lengths are divided by the scale and times by its square root: 5 / 50 = 0.1 and 10 / 7.07 =
  // about 1.414.
  EXPECT_NEAR(D.WaveHeight, 0.1, 1e-12);
  EXPECT_NEAR(D.WavePeriod, 10 / std::sqrt(50.0), 1e-12);
  // The sign carries the file box: 1.2 with the box ticked is stored as -1.2. Code that uses WAF
  // as a factor has to take the sign off first.
  EXPECT_DOUBLE_EQ(D.WAF, -1.2);
  EXPECT_DOUBLE_EQ(D.ModelScale, 50);
  // Shown again: 1.2 with the file box checked.
  TFormEditTestDescription again;
  // Filling must undo the encoding, showing the number without its sign and the flag as a tick;
  // otherwise a second OK would store something else.
  again.Fill(D);
  again.show();
  EXPECT_EQ(again.EditWAF->text(), "1.2");
  EXPECT_TRUE(again.CheckBoxWAFFile->isChecked());
  // Gaussian Swell renames the shape box; Pierson-Moskowitz disables and unchecks it.
  again.CheckBoxSpectrum->setChecked(true);
  again.ComboBoxSpectrum->setCurrentIndex(10);
  EXPECT_EQ(again.CheckBoxGamma->text(), "Sigma [Hz]");
  // Ticked first so that the next change of spectrum has a tick to remove; a disabled box that
  // stayed ticked would still claim a shape value.
  again.CheckBoxGamma->setChecked(true);
  again.ComboBoxSpectrum->setCurrentIndex(2);
  EXPECT_FALSE(again.CheckBoxGamma->isEnabled());
  EXPECT_FALSE(again.CheckBoxGamma->isChecked());
  // The file box depends on the WAF box and loses its tick along with it.
  again.CheckBoxWAF->setChecked(false);
  EXPECT_FALSE(again.CheckBoxWAFFile->isChecked());
}

// Every text the options dialog shows: none of the old misspellings, and the e-mail option says
// how mail goes out (the computer's sendmail, not a mail client that has to be kept open).
TEST(AcquisitionOptionsDialog, ShownTextsAreSpelledRightAndNameTheMailRoute) {
  TRecordingPrompt prompt;
  TFormMoreOptionsDataAcquistition d;
  d.SetMoreOptionsValues(TAcquisitionOptions{});
  QStringList texts{d.windowTitle()};
  // Walks all child widgets, so texts on pages that are not in front and in closed combo boxes are
  // included, and a widget added later is checked without a change here.
  for (QWidget* w : d.findChildren<QWidget*>()) {
    texts << w->toolTip();
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  }
  // The line break between texts keeps the end of one and the start of the next from forming a
  // word that neither contains.
  const QString all = texts.join('\n');
  for (const char* wrong :
       {"Acquistition", "Sofware", "Multimedie", "Succesfully", "Continious", "outlook",
        "recomended", "opotunity", "choosen", "reliabillity", "Lager"})
    EXPECT_FALSE(all.contains(wrong, Qt::CaseInsensitive)) << wrong;
  EXPECT_EQ(d.windowTitle(), "Data Acquisition - More Options");
  EXPECT_EQ(d.ComboBoxTriggerMode->itemText(0), "Software");
  EXPECT_EQ(d.ComboBoxSoftwareTriggerType->itemText(0), "Multimedia Timer");
  EXPECT_TRUE(d.CheckBoxContinousSendErrorMails->text().contains("sendmail"));
  // Pictures are saved only when the environment names a folder; a normal run skips this block,
  // and no expectation depends on it.
  if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
    d.show();
    auto* pages = d.findChild<QTabWidget*>();
    for (int i = 0; pages && i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      // Lets the page just chosen be laid out and painted before it is grabbed.
      QCoreApplication::processEvents();
      d.grab().save(QString("%1/options-page-%2.png").arg(dir).arg(i));
    }
  }
}

// At the size it opens at, the row of tabs is in view whole: no tab scrolled away or cut.
TEST(AcquisitionOptionsDialog, OpensWithEveryTabInView) {
  TRecordingPrompt prompt;
  TFormMoreOptionsDataAcquistition d;
  d.SetMoreOptionsValues(TAcquisitionOptions{});
  d.show();
  QCoreApplication::processEvents();
  QTabBar* bar = d.PageControl->tabBar();
  ASSERT_GT(bar->count(), 1);
  // Each tab is made current in turn because a bar too narrow for its tabs scrolls to the current
  // one. With the first page alone, a cut at the right or a shift to the left could go unseen.
  for (int page = 0; page < bar->count(); ++page) {
    d.PageControl->setCurrentIndex(page);
    QCoreApplication::processEvents();
    // Tab rectangles are in the bar's own coordinates: a negative left edge means scrolled away,
    // and a right edge beyond the width means cut off. The width check below catches tabs squeezed
    // until their text no longer fits.
    EXPECT_GE(bar->tabRect(0).left(), 0) << page;
    EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width()) << page;
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
          << bar->tabText(i).toStdString();
  }
}

// Traces single moves by job number: 0123 becomes 1023 after moving row 0 down, 1032 after moving
// row 3 up, and 032 once row 0 is removed.
TEST(AcquisitionBatchEditor, MovesRemovesAndKeepsRowsInJobOrder) {
  DataAcqBatchArray jobs;
  for (int i = 0; i < 4; ++i) AddBatchJob(jobs, 0, "job" + std::to_string(i), 100, 60, 1, {}, 30);
  TFormEditBatch d;
  d.SetBatchList(jobs);
  d.SelectRow(0);
  d.BitBtnMoveDown->click();
  EXPECT_EQ(d.BatchList[1].DataFileName, "job0");
  // The selection goes with the job, so repeated clicks keep moving the same one.
  EXPECT_EQ(d.SelectedRow(), 1);
  d.SelectRow(3);
  d.BitBtnMoveUp->click();
  EXPECT_EQ(d.BatchList[2].DataFileName, "job3");
  d.SelectRow(0);
  d.ActionRemoveSelectedExecute();
  // Must hold before the loop below, which indexes three rows and three jobs.
  ASSERT_EQ(d.BatchList.size(), 3u);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(d.ListViewJobs->topLevelItem(r)->text(0).toStdString(), d.BatchList[r].DataFileName);
  EXPECT_EQ(d.BatchList[0].DataFileName, "job0");
  d.ActionRemoveAllExecute();
  EXPECT_TRUE(d.BatchList.empty());
  EXPECT_EQ(jobs.size(), 4u);  // the window's list is untouched until OK
}

// The rows are selected with the mouse as a user does (a click, Shift and Ctrl clicks), and a
// block of them moves and goes together; the columns are the job's fields.
TEST(AcquisitionBatchEditor, BlocksOfSelectedRowsMoveAndGoTogether) {
  DataAcqBatchArray jobs;
  // Only job 1 gets format 2, so the format column shows a distinct text in a known row.
  for (int i = 0; i < 5; ++i)
    AddBatchJob(jobs, i == 1 ? 2 : 0, "job" + std::to_string(i), 100, 60, 1, {}, 30);
  TFormEditBatch d;
  d.SetBatchList(jobs);
  d.resize(800, 400);
  // Mouse clicks need real row positions, which the list has only after it has been shown and its
  // events handled.
  d.show();
  QCoreApplication::processEvents();
  QTreeWidget* list = d.ListViewJobs;
  std::vector<std::string> captions;
  for (int c = 0; c < list->columnCount(); ++c)
    captions.push_back(list->headerItem()->text(c).toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Data File Name", "File Format", "Sample Freq.",
                                                "Sample Duration", "Number of Channels",
                                                "After test break"}));
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "Binary KVX");
  auto click = [&](int row, Qt::KeyboardModifiers mods) {
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  };
  // Gives the job order as a string of the last digits of the names, and on the way checks that
  // each visible row still matches the job at its index. It can tell jobs apart only while their
  // numbers have one digit.
  auto order = [&] {
    std::string o;
    for (const DataAcqBatchRecord& j : d.BatchList) o += j.DataFileName.back();
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      EXPECT_EQ(list->topLevelItem(r)->text(0).toStdString(), d.BatchList[r].DataFileName) << r;
    return o;
  };
  // Jobs 2-3 (rows 1 and 2) up: 1, 2, 0, 3, 4; the block stays selected and moves again only
  // until it touches the top.
  click(1, Qt::NoModifier);
  click(2, Qt::ShiftModifier);
  EXPECT_EQ(d.SelectedRows(), (std::vector<bool>{false, true, true, false, false}));
  d.BitBtnMoveUp->click();
  EXPECT_EQ(order(), "12034");
  EXPECT_EQ(d.SelectedRows(), (std::vector<bool>{true, true, false, false, false}));
  // The block already touches the top, so this click must change nothing; moving the second row
  // alone would swap the two and give 21034.
  d.BitBtnMoveUp->click();
  EXPECT_EQ(order(), "12034");
  // The block goes down as a whole past job 0, back to rows 1 and 2, which restores the first
  // order.
  d.BitBtnMoveDown->click();
  EXPECT_EQ(order(), "01234");
  // Rows 1 and 3 by Ctrl clicks, removed through "Remove" > "Selected".
  click(1, Qt::NoModifier);
  click(3, Qt::ControlModifier);
  QAction* selected = nullptr;
  // Found by its caption, so renaming the menu entry makes the check below fail before the pointer
  // is used.
  for (QAction* a : d.ButtonRemove->menu()->actions())
    if (a->text() == "Selected") selected = a;
  ASSERT_NE(selected, nullptr);
  selected->trigger();
  // Both rows go in one action. Removing row 1 first and then using the old index 3 would take job
  // 4 instead of job 3 and leave 023.
  EXPECT_EQ(order(), "024");
  EXPECT_EQ(jobs.size(), 5u) << "the window's list is untouched until OK";
}

}  // namespace
