// The Output Rules, Multiple Data Files and Delayed Start pages and the output rule editor,
// offscreen, driven through their controls.
#include "acquisition/forms/configure_rules_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "acquisition/board_detection.h"
#include "acquisition/forms/form_configure_boards_channels.h"
#include "acquisition/forms/form_output_rule_editor.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Saves a picture of the widget when MARELOG_KEEP_TEST_ARTEFACTS names a folder.
void Picture(QWidget* w, const char* name) {
  // Without the variable nothing is resized, shown or grabbed, so the calls to this helper inside
  // the tests have no effect in an ordinary run.
  const char* keep = std::getenv("MARELOG_KEEP_TEST_ARTEFACTS");
  if (!keep) return;
  // Only a dialog that is its own window keeps the size it chose. Anything else, such as a page
  // built without its surrounding dialog, gets a fixed size because no parent layout gives it one.
  if (!w->isWindow() || !qobject_cast<QDialog*>(w)) w->resize(860, 420);
  w->show();
  // Lets the pending show and layout events run first, so that the controls are in place when the
  // widget is grabbed.
  QApplication::processEvents();
  w->grab().save(QDir(keep).absoluteFilePath(QString(name) + ".png"));
}

// Builds an enabled board whose numbers the checks below depend on: an analog input range of -10
// to 10, one analog and one digital output subsystem, and two digital input subsystems. Changing a
// value here changes the counts and limits expected by the editor and delayed start tests.
TBoardRecord MixedBoard(const std::string& name) {
  TBoardRecord b;
  b.Name = name;
  b.Enabled = true;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = 1;
  auto& in = b.AnalogInputCapabilities[0];
  in.NoChannelsDifferential = {8};
  in.LowerRange = -10;
  in.UpperRange = 10;
  b.AnalogInputSettings.ChannelType[0] = 2;
  b.AnalogOutputCapabilities.NumberOfSubSystems = 1;
  b.AnalogOutputCapabilities.NoChannelsDifferential = {2};
  // With 2 the rule editor offers Analog besides Digital; the test that sets this to 0 finds
  // Digital alone.
  b.AnalogOutputSettings.ChannelType = 2;
  b.DigitalOutputCapabilities.NumberOfSubSystems = 1;
  b.DigitalOutputCapabilities.Resolution = {8};
  b.DigitalInputCapabilities.NumberOfSubSystems = 2;
  // The two subsystems differ in size, so a switch from the first to the second shows in the
  // delayed start page as 8 entries becoming 4.
  b.DigitalInputCapabilities.Resolution = {8, 4};
  return b;
}

// Names count from 1 while the index counts from 0: Channels(3) gives "Gauge 1" to "Gauge 3", and
// c[2] is "Gauge 3".
TChannelsArray Channels(int n) {
  TChannelsArray c(n);
  for (int i = 0; i < n; ++i) c[i].Name = "Gauge " + std::to_string(i + 1);
  return c;
}

// Builds a purely time-controlled rule for the digital output. BitNo -1 stands for all bits and
// ChanNo -1 for no analog channel, the same values the editor writes for an untouched digital
// rule.
TOutputRulePumpCtrlRecord TimeRule(const std::string& name, bool enabled, double start) {
  TOutputRulePumpCtrlRecord r;
  r.RuleName = name;
  r.Enabled = enabled;
  r.OutputCtrlMethod = 1;
  r.ChanNo = -1;
  r.BitNo = -1;
  r.DigitalStartValue = 1;
  r.PumpStartCtrlMethod = 0;
  r.PumpStartTime = start;
  r.PumpStopCtrlMethod = 0;
  // Mode 2 stops the equipment when sampling has finished, so no stop time is set here. Mode 3,
  // used further down, counts seconds after the start and does need one.
  r.PumpStopTimeMode = 2;
  r.PumpStartFilterLength = r.PumpStopFilterLength = 1;
  return r;
}

// Reads the cells from top to bottom as the list holds them, so comparing the result checks the
// order of the rows as well as their text.
std::vector<std::string> Column(TSortListView* v, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < v->topLevelItemCount(); ++i)
    out.push_back(v->topLevelItem(i)->text(column).toStdString());
  return out;
}

// The check mark sits in column 0, the same column that shows the row number, and stands for the
// Enabled flag of the rule in that row.
std::vector<bool> Checks(TSortListView* v) {
  std::vector<bool> out;
  for (int i = 0; i < v->topLevelItemCount(); ++i)
    out.push_back(v->topLevelItem(i)->checkState(0) == Qt::Checked);
  return out;
}

// Row i of the list has to stand for rules[i] after each operation, because the page finds the
// rule of a row by its position. The test therefore compares names, row numbers and check marks
// after a move and names and numbers after a removal, and looks into the rules array itself as
// well.
TEST(OutputRulesPage, MoveDeleteAndCheckMarksKeepRowsAndRulesInStep) {
  TRecordingPrompt prompt;
  TBoardArray boards{MixedBoard("DT9812")};
  TChannelsArray channels = Channels(2);
  TOutputRulePumpCtrlArray rules{TimeRule("A", true, 1), TimeRule("B", false, 2),
                                 TimeRule("C", true, 3), TimeRule("D", false, 4)};
  int changed = 0;
  TConfigureOutputRulesPage page(rules, boards, channels, 1, [&] { ++changed; });
  TSortListView* list = page.ListViewOutputRules;
  EXPECT_EQ(
      Column(list, 3)[0],
      "Start equipment 1s after start of sampling. Stop Equipment when sampling has finished.");
  // Sorting would break row i = rule i.
  list->ColumnClick(1);
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"A", "B", "C", "D"}));

  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  // Moving the block B, C up by one puts A below it: A B C D becomes B C A D. The check marks
  // travel with their rules, from on, off, on, off to off, on, on, off, while the numbers in
  // column 0 belong to the position and stay 1 to 4.
  page.BitBtnMoveUp->click();
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(Checks(list), (std::vector<bool>{false, true, true, false}));
  // The selection follows the moved rules. The later steps build on this: B and C are still the
  // selected pair when Edit and Remove are clicked.
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  EXPECT_TRUE(list->topLevelItem(1)->isSelected());
  EXPECT_FALSE(list->topLevelItem(2)->isSelected());
  // A click in the list reads the check marks back: every rule keeps its state after the move.
  page.ListViewOutputRulesClick();
  // The page works on the caller's array by reference, so the move must have reordered the rules
  // and not only the rows.
  EXPECT_EQ(rules[0].RuleName, "B");
  EXPECT_FALSE(rules[0].Enabled);
  EXPECT_TRUE(rules[2].Enabled);
  // A check mark switched by the user reaches its rule.
  list->topLevelItem(3)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(rules[3].Enabled);
  EXPECT_EQ(rules[3].RuleName, "D");

  // Edit Selected needs exactly one row.
  page.ButtonEditSelectedOutputRule->click();
  // Two rows are still selected, so the edit is refused with a message. The size is asserted
  // because the next line reads the first entry.
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "You must select one output rule to edit");

  // Both selected rules go in one step. A and D remain and are numbered 1 and 2 again, so no gap
  // is left in column 0.
  page.ButtonRemoveSelectedOutputRule->click();
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[1].RuleName, "D");
  // The move, the switched check mark and the removal of two rules together give exactly one call
  // of the callback.
  EXPECT_EQ(changed, 1);
  // Nothing selected: nothing changes.
  page.ButtonRemoveSelectedOutputRule->click();
  EXPECT_EQ(rules.size(), 2u);
  Picture(&page, "output_rules_page");
}

// Without a board there is no output a rule could drive, so the two buttons that open the editor
// are disabled. Removing an existing rule needs no board and stays possible.
TEST(OutputRulesPage, WithoutBoardsNoRuleCanBeAddedOrEdited) {
  TBoardArray boards;
  TChannelsArray channels = Channels(1);
  TOutputRulePumpCtrlArray rules{TimeRule("A", true, 1)};
  TConfigureOutputRulesPage page(rules, boards, channels, 0, {});
  EXPECT_FALSE(page.ButtonAddOutputRule->isEnabled());
  EXPECT_FALSE(page.ButtonEditSelectedOutputRule->isEnabled());
  EXPECT_TRUE(page.ButtonRemoveSelectedOutputRule->isEnabled());
  int shown = 0;
  // Counts the openings and returns 0, the value of a rejected dialog; the comma expression does
  // both in one statement.
  page.ShowEditor = [&](TFormDataAcqAddOutputRule&) { return ++shown, 0; };
  // A disabled button ignores click(), so the handler is called directly to prove that it refuses
  // on its own and does not rely on the button state.
  page.ButtonAddOutputRuleClick();
  EXPECT_EQ(shown, 0);
}

// ShowEditor takes the place of running the editor modally. The page builds the editor and passes
// it to the function, which works the controls as a user would and returns the dialog result. In
// this way the whole path from the Add button to the new row in the list is run without a blocking
// dialog.
TEST(OutputRuleEditor, AddThroughThePageWritesOneRuleOrNothing) {
  TRecordingPrompt prompt;
  TBoardArray boards{MixedBoard("DT9812")};
  TChannelsArray channels = Channels(3);
  // The measurement type decides which units the editor offers; with 1 the unit list of this
  // channel starts with "Amps", which is checked below.
  channels[2].MeasType = 1;
  TOutputRulePumpCtrlArray rules{TimeRule("A", true, 1), TimeRule("B", true, 2),
                                 TimeRule("C", true, 3)};
  TConfigureOutputRulesPage page(rules, boards, channels, 1, {});

  // A bad averaging length at OK: the dialog stays, no rule is written, the field is named.
  page.ShowEditor = [&](TFormDataAcqAddOutputRule& e) {
    // The suggested name is the number of existing rules plus one: three rules give "Rule No. 4".
    EXPECT_EQ(e.EditRuleName->text(), "Rule No. 4");
    // Analog and digital outputs: digital with all bits first.
    EXPECT_EQ(e.ComboBoxControlMethod->count(), 2);
    EXPECT_EQ(e.ComboBoxControlMethod->currentText(), "Digital");
    EXPECT_EQ(e.ComboBoxOutputBitNo->currentText(), " All Bits");
    // isVisibleTo asks whether the control would show together with its dialog, so the check also
    // holds while the dialog is not on screen.
    EXPECT_FALSE(e.ComboBoxOutputChannel->isVisibleTo(&e));
    EXPECT_EQ(e.ComboBoxPumpStartChannelExceed->currentText(), "Get Higher Than");
    EXPECT_EQ(e.ComboBoxPumpStopChannelExceed->currentText(), "Get Lower Than");
    // Index 2 is the third channel. The rule stores input channels counted from 1, so
    // PumpStartInpChannelNo is 3 at the end.
    e.ComboBoxPumpStartChannel->setCurrentIndex(2);
    EXPECT_EQ(e.ComboBoxPumpStartChannelUnit->itemText(0), "Amps");
    e.EditStartPumpFilterLength->setText("0");
    EXPECT_FALSE(e.ButtonOKClick());
    EXPECT_EQ(rules.size(), 3u);
    EXPECT_EQ(prompt.Messages.back(),
              "Start Equipment: Use Average Value over [Samples]: Must be greater than 0");
    // Fixed, with a single bit and out-of-range values corrected on choosing the bit.
    e.EditStartPumpFilterLength->setText("5");
    // Both values suit all eight bits, but a single bit takes just 0 or 1. The fields are not
    // clipped to the nearest limit: the start value 255 becomes 1 and the stop value 3 becomes 0,
    // so the equipment is on after the start and off after the stop.
    e.EditSetValueAtStart->setText("255");
    e.EditSetValueAtStop->setText("3");
    // Entry 0 is " All Bits" and is stored as -1, so entry i stands for bit i - 1.
    e.ComboBoxOutputBitNo->setCurrentIndex(4);  // bit 3
    EXPECT_EQ(e.EditSetValueAtStart->text(), "1");
    EXPECT_EQ(e.EditSetValueAtStop->text(), "0");
    e.ComboBoxPumpStopType->setCurrentIndex(0);
    // Entry 2 ends the rule with the sampling. It needs no time, so the field is disabled and the
    // rule keeps 0 as its stop time.
    e.ComboBoxPumpStopTimeMode->setCurrentIndex(2);
    EXPECT_FALSE(e.EditPumpStopTime->isEnabled());
    e.EditPumpStopChannelValue->clear();  // hidden: passes
    EXPECT_TRUE(e.ButtonOKClick());
    // The page learns from this result whether the editor was accepted or cancelled.
    return e.result();
  };
  page.ButtonAddOutputRule->click();
  ASSERT_EQ(rules.size(), 4u);
  // The reference points into the vector and could dangle once another rule is appended, so its
  // checks come before the next click on Add.
  const TOutputRulePumpCtrlRecord& r = rules[3];
  EXPECT_TRUE(r.Enabled);
  EXPECT_EQ(r.RuleName, "Rule No. 4");
  EXPECT_EQ(r.OutputCtrlMethod, 1);
  EXPECT_EQ(r.BitNo, 3);
  EXPECT_EQ(r.ChanNo, -1);
  EXPECT_EQ(r.PumpStartInpChannelNo, 3);
  EXPECT_EQ(r.PumpStartFilterLength, 5);
  EXPECT_EQ(r.PumpStopTimeMode, 2);
  EXPECT_DOUBLE_EQ(r.PumpStopTime, 0.0);
  EXPECT_EQ(page.ListViewOutputRules->topLevelItemCount(), 4);

  // Cancel after changing controls leaves everything as it was.
  const TOutputRulePumpCtrlArray before = rules;
  page.ShowEditor = [&](TFormDataAcqAddOutputRule& e) {
    e.EditRuleName->setText("changed");
    // The new name has been typed but OK was never pressed, so it must not show up in the array.
    e.ButtonCancel->click();
    return e.result();
  };
  page.ButtonAddOutputRule->click();
  ASSERT_EQ(rules.size(), before.size());
  EXPECT_EQ(rules.back().RuleName, before.back().RuleName);
}

// Opens a switched-off analog rule, checks that its stored values appear in the controls, changes
// one of them and saves. Besides the new value, saving must switch the rule on and leave alone
// what belongs to the other output method and to the other rule.
TEST(OutputRuleEditor, EditSelectedFillsTheControlsAndSwitchesTheRuleOnAgain) {
  TRecordingPrompt prompt;
  TBoardArray boards{MixedBoard("DT9812")};
  TChannelsArray channels = Channels(3);
  TOutputRulePumpCtrlRecord analog;
  analog.RuleName = "Paddle";
  analog.Enabled = false;
  analog.OutputCtrlMethod = 0;
  analog.ChanNo = 1;
  // BitNo and DigitalStartValue mean nothing for an analog rule and are not shown for it. The odd
  // values -999 and 9 make it visible if saving overwrites them.
  analog.BitNo = -999;
  analog.AnalogStartValue = 2.5;
  analog.AnalogStopValue = -1;
  analog.DigitalStartValue = 9;
  analog.PumpStartCtrlMethod = 1;
  // Counted from 1, so the box has to stand on index 1. The output channel in ChanNo differs: its
  // 1 appears as "Channel 1" without a shift.
  analog.PumpStartInpChannelNo = 2;
  analog.PumpStartInpChannelMode = 1;
  analog.PumpStartInpChannelValue = 0.75;
  analog.PumpStartFilterLength = 4;
  analog.PumpStopCtrlMethod = 0;
  analog.PumpStopTime = 30;
  analog.PumpStopTimeMode = 3;
  analog.PumpStopFilterLength = 1;
  TOutputRulePumpCtrlArray rules{TimeRule("A", true, 1), analog};
  TConfigureOutputRulesPage page(rules, boards, channels, 1, {});
  // Edit Selected works with exactly one selected row, and row 1 stands for rules[1].
  page.ListViewOutputRules->topLevelItem(1)->setSelected(true);
  page.ShowEditor = [&](TFormDataAcqAddOutputRule& e) {
    EXPECT_EQ(e.EditRuleName->text(), "Paddle");
    EXPECT_EQ(e.ComboBoxControlMethod->currentText(), "Analog");
    EXPECT_EQ(e.ComboBoxOutputChannel->currentText(), "Channel 1");
    EXPECT_TRUE(e.LabelStartValueVolt->isVisibleTo(&e));
    EXPECT_EQ(e.EditSetValueAtStart->text(), "2.5");
    EXPECT_EQ(e.ComboBoxPumpStartChannel->currentIndex(), 1);
    EXPECT_EQ(e.EditPumpStartChannelValue->text(), "0.75");
    EXPECT_EQ(e.ComboBoxPumpStopTimeMode->currentText(), "Sec. After Start Equipment");
    EXPECT_EQ(e.EditPumpStopTime->text(), "30");
    // Mode 3 uses the time field, in contrast to mode 2, where the Add test finds it disabled.
    EXPECT_TRUE(e.EditPumpStopTime->isEnabled());
    Picture(&e, "output_rule_editor");
    e.EditSetValueAtStop->setText("-2");
    EXPECT_TRUE(e.ButtonOKClick());
    return e.result();
  };
  page.ButtonEditSelectedOutputRule->click();
  ASSERT_EQ(rules.size(), 2u);
  // The rule went in with Enabled false; accepting the editor turns it on, and the check mark of
  // the row has to follow.
  EXPECT_TRUE(rules[1].Enabled);
  EXPECT_TRUE(page.ListViewOutputRules->topLevelItem(1)->checkState(0) == Qt::Checked);
  EXPECT_DOUBLE_EQ(rules[1].AnalogStopValue, -2.0);
  EXPECT_EQ(rules[1].DigitalStartValue, 9);
  EXPECT_EQ(rules[1].BitNo, -999);
  EXPECT_EQ(rules[1].PumpStartInpChannelNo, 2);
  EXPECT_EQ(rules[0].RuleName, "A");
}

// Saves an editor nobody has touched. The defaults must form a complete rule: digital output, all
// bits, no analog channel, and the first input channel, stored as 1.
TEST(OutputRuleEditor, ABoardWithoutAnalogChannelsOffersDigitalOnly) {
  TRecordingPrompt prompt;
  TBoardArray boards{MixedBoard("DT9812")};
  boards[0].AnalogOutputSettings.ChannelType = 0;  // no referenced single-ended outputs
  TChannelsArray channels = Channels(1);
  TOutputRulePumpCtrlArray rules;
  // The editor is used here without the page, which shows that ButtonOKClick itself appends the
  // rule to the array it was given.
  TFormDataAcqAddOutputRule e(boards, channels, rules, 0);
  ASSERT_EQ(e.ComboBoxControlMethod->count(), 1);
  EXPECT_EQ(e.ComboBoxControlMethod->currentText(), "Digital");
  ASSERT_TRUE(e.ButtonOKClick());
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].OutputCtrlMethod, 1);
  EXPECT_EQ(rules[0].ChanNo, -1);
  EXPECT_EQ(rules[0].BitNo, -1);
  EXPECT_EQ(rules[0].PumpStartInpChannelNo, 1);
}

// Changes the number of files up and down and checks that the rows, the names, the entries of the
// channel boxes and the file number of each channel stay consistent. A channel may never be left
// pointing at a file that was removed.
TEST(DataFilesPage, MoreAndFewerFilesKeepEveryChannelOnAFile) {
  TRecordingPrompt prompt;
  TDynamicVectorString names{"/data/a.dat", "/data/b.dat"};
  TChannelsArray channels = Channels(3);
  // File numbers in a channel count from 0, the labels from 1: DataFileNo 1 is the file shown as
  // "02".
  channels[1].DataFileNo = 1;
  int changed = 0;
  TConfigureDataFilesPage page(names, channels, true, [&] { ++changed; });
  // There is one box per channel, not per file: three boxes for two files.
  ASSERT_EQ(page.ComboBoxDataFileArray.size(), 3u);
  EXPECT_EQ(page.ComboBoxDataFileArray[1]->currentText(), "02:  /data/b.dat");
  EXPECT_EQ(page.EditNumberOfFiles->text(), "2");

  // Setting the text is enough to rebuild the page; the field does not have to be left. Rows 3 and
  // 4 are added, and each box gets four entries.
  page.EditNumberOfFiles->setText("4");
  ASSERT_EQ(page.FileNumberArray.size(), 4u);
  EXPECT_EQ(page.FileNumberArray[2]->text(), "03");
  EXPECT_EQ(page.FileNumberArray[3]->text(), "04");
  EXPECT_EQ(names.size(), 4u);
  for (QComboBox* box : page.ComboBoxDataFileArray) EXPECT_EQ(box->count(), 4);
  page.FileNameArray[2]->setText("/data/c.dat");
  // Setting the text of a name does not move the focus, so the exit handler is called by hand. It
  // carries the name into the array and into the entry of the boxes.
  page.EditFileNameExit(2);
  EXPECT_EQ(names[2], "/data/c.dat");
  EXPECT_EQ(page.ComboBoxDataFileArray[0]->itemText(2), "03:  /data/c.dat");
  page.ComboBoxDataFileArray[2]->setCurrentIndex(2);
  EXPECT_EQ(channels[2].DataFileNo, 2);

  // Files 3 and 4 are cut off together with the name typed for file 3. The third channel was on
  // index 2, which no longer exists, and falls back to 0; the second channel is on index 1 and
  // stays there.
  page.EditNumberOfFiles->setText("2");
  EXPECT_EQ(page.FileNumberArray.size(), 2u);
  EXPECT_EQ(names, (TDynamicVectorString{"/data/a.dat", "/data/b.dat"}));
  // The channel of file 3 shows file 1 and is on file 1.
  EXPECT_EQ(page.ComboBoxDataFileArray[2]->count(), 2);
  EXPECT_EQ(page.ComboBoxDataFileArray[2]->currentIndex(), 0);
  EXPECT_EQ(channels[2].DataFileNo, 0);
  EXPECT_EQ(channels[1].DataFileNo, 1);
  // Growing, renaming, assigning and shrinking together give one call of the callback.
  EXPECT_EQ(changed, 1);

  // Typing: "0" and a half-typed text change nothing; leaving refuses them.
  page.EditNumberOfFiles->setText("0");
  EXPECT_EQ(names.size(), 2u);
  QString error;
  EXPECT_FALSE(page.Leave(error));
  EXPECT_EQ(error, "Number of Data Files: Must be greater than 0");
  page.EditNumberOfFiles->setText("12");
  EXPECT_EQ(page.FileNumberArray[11]->text(), "12");
  EXPECT_TRUE(page.Leave(error));

  // Browse: cancelled changes nothing, a chosen file names the row and the default folder.
  MainSettings().DefaultDataFilesDir = "/old/";
  // Replaces the file dialog; an empty string stands for a cancelled one.
  page.ChooseDataFile = [](QWidget*, const QString& folder) {
    EXPECT_EQ(folder, "/old/");
    return QString();
  };
  page.ButtonFileBrowseClick(0);
  EXPECT_EQ(names[0], "/data/a.dat");
  EXPECT_EQ(MainSettings().DefaultDataFilesDir, "/old/");
  page.ChooseDataFile = [](QWidget*, const QString&) { return QString("/new/run1.dat"); };
  page.ButtonFileBrowseClick(0);
  EXPECT_EQ(names[0], "/new/run1.dat");
  EXPECT_EQ(page.FileNameArray[0]->text(), "/new/run1.dat");
  // The folder of the chosen file becomes the new default and keeps its closing slash:
  // "/new/run1.dat" gives "/new/".
  EXPECT_EQ(MainSettings().DefaultDataFilesDir, "/new/");
  EXPECT_EQ(page.ComboBoxDataFileArray[1]->itemText(0), "01:  /new/run1.dat");
  page.EditNumberOfFiles->setText("3");
  Picture(&page, "data_files_page");
  page.PageControlMultipleDataFiles->setCurrentIndex(1);
  Picture(&page, "data_files_page_channels");
}

// Browse: the save dialog offers data and text files and gives a name typed without extension
// the extension of the filter shown ("dat" unless "txt" is chosen).
TEST(DataFilesPage, BrowseGivesANameWithoutExtensionThatOfTheFilterShown) {
  TRecordingPrompt prompt;
  marelog::testing::TempDir dir;
  // The settings are shared by the tests of this program, so the folder is remembered here and put
  // back at the end.
  const std::string savedFolder = MainSettings().DefaultDataFilesDir;
  MainSettings().DefaultDataFilesDir = dir.path().string() + "/";
  TDynamicVectorString names{"", ""};
  TChannelsArray channels = Channels(2);
  TConfigureDataFilesPage page(names, channels, true, [] {});
  struct TCase {
    const char* typed;
    bool textFilter;
    const char* stored;
  };
  // Only a name without an extension is completed: "run1" gets .dat, and "run2" gets .txt because
  // the text filter is chosen. "run3.dat" keeps its extension although the text filter is shown,
  // and "run4.csv" keeps one that belongs to neither filter.
  const TCase cases[] = {{"run1", false, "run1.dat"},
                         {"run2", true, "run2.txt"},
                         {"run3.dat", true, "run3.dat"},
                         {"run4.csv", false, "run4.csv"}};
  for (const TCase& c : cases) {
    QStringList filters;
    QString suffix;
    // The browse click blocks until the dialog closes, so the steps of the user are queued
    // beforehand. The timer fires inside the dialog's own event loop, when the dialog is the
    // active modal widget. The captured locals are still alive then, because the click has not
    // returned.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->objectName(), "SaveDialogDataFile");
      filters = d->nameFilters();
      suffix = d->defaultSuffix();
      if (c.textFilter) {  // the user picks the second file type
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // A key press acts like a user and makes the box emit activated; setCurrentIndex would
        // change the entry without that signal.
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(types->currentIndex(), 1);
      }
      d->selectFile(QString::fromStdString((dir.path() / c.typed).string()));
      // accept is protected in QFileDialog but public in QDialog. The cast makes the call
      // possible, and since the function is virtual, the file dialog's version still runs.
      static_cast<QDialog*>(d)->accept();
    });
    page.ButtonFileBrowseClick(0);
    EXPECT_EQ(filters, (QStringList{"Dat-Files (*.dat)", "txt-Files (*.txt)", "All Files (*)"}));
    // The suffix was read before the file type was switched, so it is "dat" in the text filter
    // case too.
    EXPECT_EQ(suffix, "dat");
    EXPECT_EQ(names[0], (dir.path() / c.stored).string()) << c.typed;
    EXPECT_EQ(page.FileNameArray[0]->text().toStdString(), names[0]);
  }
  // A dialog of another kind that hands back a bare name: the data file extension is added.
  page.ChooseDataFile = [](QWidget*, const QString&) { return QString("/data/run5"); };
  page.ButtonFileBrowseClick(1);
  EXPECT_EQ(names[1], "/data/run5.dat");
  MainSettings().DefaultDataFilesDir = savedFolder;
}

// Builds the page with the multiple files format switched off. The page is disabled and shows a
// hint in place of its tabs, yet the constructor still corrects the file numbers of the channels:
// 4 with a single file becomes 0, in the channel as well as in its box.
TEST(DataFilesPage, OnlyWithTheMultipleFilesFormatAndChannelsOutsideTheListFollowTheBox) {
  TDynamicVectorString names{"/data/a.dat"};
  TChannelsArray channels = Channels(2);
  channels[1].DataFileNo = 4;  // a file that is not there
  TConfigureDataFilesPage off(names, channels, false, {});
  EXPECT_FALSE(off.isEnabled());
  EXPECT_FALSE(off.PageControlMultipleDataFiles->isVisibleTo(&off));
  EXPECT_TRUE(off.LabelOnlyMultipleFiles->isVisibleTo(&off));
  EXPECT_EQ(channels[1].DataFileNo, 0);
  EXPECT_EQ(off.ComboBoxDataFileArray[1]->currentIndex(), 0);
}

// The boxes depend on each other in a chain: the board and the method decide the elements, and the
// element decides the channels or bits. A change refills what comes after it, and the config must
// follow each step.
TEST(DelayedStartPage, TheChainTheRangeCheckAndTheLeaveCheck) {
  TRecordingPrompt prompt;
  TBoardArray boards{MixedBoard("A"), MixedBoard("B")};
  TDelayedStartConfig cfg;
  cfg.Enabled = true;
  // Boards are numbered from 0 here, so 1 is the second board, shown as "01: B".
  cfg.BoardNo = 1;
  cfg.InterfacePoint = 3;
  cfg.TriggerValueAnalog = 1.5;
  TConfigureDelayedStartPage page(cfg, boards);
  EXPECT_TRUE(page.GroupBoxStartDelayTriggerConfig->isEnabled());
  EXPECT_EQ(page.ComboBoxStartDelayTriggerBoard->currentText(), "01: B");
  EXPECT_EQ(page.ComboBoxStartDelayChannel->currentText(), "Channel: 3");
  EXPECT_EQ(page.EditStartDelayAnalogStartValue->text(), "1.5");
  EXPECT_TRUE(page.EditStartDelayAnalogStartValue->isVisibleTo(&page));
  EXPECT_FALSE(page.ComboBoxStartDelayBitValue->isVisibleTo(&page));

  // Entry 1 is the digital trigger. The element box now lists the two digital input subsystems,
  // and the channel box the 8 bits of the first one. The old point 3 belonged to an analog
  // channel, so it goes back to 0.
  page.ComboBoxStartDelayControlMethod->setCurrentIndex(1);
  EXPECT_EQ(cfg.TriggerType, 1);
  EXPECT_EQ(page.ComboBoxStartDelayElementNo->count(), 2);
  EXPECT_EQ(page.ComboBoxStartDelayChannel->count(), 8);
  EXPECT_EQ(page.ComboBoxStartDelayChannel->itemText(0), "Bit: 0");
  EXPECT_EQ(cfg.InterfacePoint, 0);
  EXPECT_TRUE(page.ComboBoxStartDelayBitValue->isVisibleTo(&page));
  page.ComboBoxStartDelayElementNo->setCurrentIndex(1);
  EXPECT_EQ(page.ComboBoxStartDelayChannel->count(), 4);
  page.ComboBoxStartDelayChannel->setCurrentIndex(3);
  EXPECT_EQ(cfg.InterfacePoint, 3);
  page.ComboBoxStartDelayBitValue->setCurrentIndex(1);
  EXPECT_EQ(cfg.TriggerValueDigital, 1);
  Picture(&page, "delayed_start_page");

  page.ComboBoxStartDelayControlMethod->setCurrentIndex(0);
  page.EditStartDelayAnalogStartValue->setText("10");  // the upper limit is outside
  EXPECT_FALSE(page.EditStartDelayAnalogStartValueExit());
  EXPECT_EQ(prompt.Messages.back(), "Start Value: Must be lower than 10");
  // A refused value stays in the field but does not reach the config, which keeps the last good
  // one.
  EXPECT_DOUBLE_EQ(cfg.TriggerValueAnalog, 1.5);
  QString error;
  // Leave repeats the check and returns the same text through its argument, so a refused value
  // also keeps the user from leaving the page.
  EXPECT_FALSE(page.Leave(error));
  EXPECT_EQ(error, "Start Value: Must be lower than 10");
  page.EditStartDelayAnalogStartValue->setText("-9.5");
  EXPECT_TRUE(page.EditStartDelayAnalogStartValueExit());
  EXPECT_DOUBLE_EQ(cfg.TriggerValueAnalog, -9.5);
  EXPECT_TRUE(page.Leave(error));

  // The click switches the box off, since the page was opened with the delayed start enabled.
  page.CheckBoxDelayedStartEnabled->click();
  EXPECT_FALSE(cfg.Enabled);
  EXPECT_FALSE(page.GroupBoxStartDelayTriggerConfig->isEnabled());
  EXPECT_FALSE(page.CheckBoxDelayedStartUseOnlyfirstTestBatchMode->isEnabled());
}

// Without a board there is no input range to check a start value against, so even a plain number
// is refused. The page can be left only after the delayed start is switched off.
TEST(DelayedStartPage, WithoutBoardsTheValueAndAnEnabledStartAreRefused) {
  TRecordingPrompt prompt;
  TBoardArray boards;
  TDelayedStartConfig cfg;
  cfg.Enabled = true;
  cfg.TriggerValueAnalog = 0.5;
  TConfigureDelayedStartPage page(cfg, boards);
  EXPECT_EQ(page.ComboBoxStartDelayTriggerBoard->currentIndex(), -1);
  page.EditStartDelayAnalogStartValue->setText("1");
  EXPECT_FALSE(page.EditStartDelayAnalogStartValueExit());
  EXPECT_EQ(prompt.Messages.back(), "Start Value: No board selected for delayed start trigger");
  EXPECT_DOUBLE_EQ(cfg.TriggerValueAnalog, 0.5);
  QString error;
  // This is the value already stored. Leave refuses it all the same, because the missing board is
  // the reason and not the number.
  page.EditStartDelayAnalogStartValue->setText("0.5");
  EXPECT_FALSE(page.Leave(error));
  EXPECT_TRUE(error.startsWith("Start Value: No board selected"));
  page.CheckBoxDelayedStartEnabled->click();
  EXPECT_TRUE(page.Leave(error));
}

// The pages inside the dialog: a rule added and a channel whose file was removed reach the
// window on Apply only; Cancel changes nothing.
TEST(ConfigureDialogPages, ARuleAndTheDataFilesReachTheWindowOnlyOnApply) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w;
  w.Options.DAQManufacturer = 1;
  w.DTBoards = {MixedBoard("A")};
  auto& in = w.DTBoards[0].AnalogInputCapabilities[0];
  in.SupportsDifferential = true;
  in.NoChannelsReferencedSingleEnded = {0};
  in.Gains = {1};
  in.Filters = {0};
  DefaultChannelsConfig(w.Channels, w.DTBoards, AcquisitionDefaultSeriesColors());
  ASSERT_GE(w.Channels.size(), 2u);
  // The files page is enabled only with this format.
  w.DataFileFormat = 1;
  w.DataFileNames = {"/d/a.dat", "/d/b.dat", "/d/c.dat"};
  w.Channels[1].DataFileNo = 2;
  // The cancelled round comes first and both rounds work on the same window. If Cancel let its
  // rule through, the window would hold two rules after Apply instead of one.
  for (bool apply : {false, true}) {
    TFormDataAcqConfigureBoardsAndChannels d(w);
    d.DataFileFormat = 1;
    d.SetBoardsAndChannelsOptionsForm();
    auto* rules = d.findChild<TConfigureOutputRulesPage*>();
    auto* files = d.findChild<TConfigureDataFilesPage*>();
    ASSERT_TRUE(rules && files);
    EXPECT_TRUE(files->isEnabled());
    rules->ShowEditor = [](TFormDataAcqAddOutputRule& e) {
      return e.ButtonOKClick() ? QDialog::Accepted : QDialog::Rejected;
    };
    rules->ButtonAddOutputRule->click();
    files->EditNumberOfFiles->setText("2");
    // Checked before the dialog is closed: the pages have accepted the new rule and the lower file
    // count, but the window still has its old state.
    EXPECT_TRUE(w.OutputRulesPumpControl.empty());
    EXPECT_EQ(w.Channels[1].DataFileNo, 2);
    if (apply)
      d.ButtonApplyClick();
    else
      d.ButtonCancelClick();
  }
  // If Apply was refused, the recorded message is printed with the failure and tells why.
  ASSERT_EQ(w.OutputRulesPumpControl.size(), 1u)
      << (prompt.Messages.empty() ? "" : prompt.Messages[0]);
  EXPECT_EQ(w.OutputRulesPumpControl[0].BitNo, -1);
  EXPECT_EQ(w.DataFileNames.size(), 2u);
  // This channel was on the third file, index 2. With two files left it falls back to the first.
  EXPECT_EQ(w.Channels[1].DataFileNo, 0);
}

}  // namespace
