/*
 * Follows the edit routines from typed text to result: the text left in the edit or cell, the
 * per-file values and the warnings. The window helper types, moves the focus away and calls the
 * routine itself, since no signal is connected. A recorder opens each test and collects the
 * warnings for comparison.
 */
#include "ui/forms/edit_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

// A window with two edits, shown and active so that focus moves can be seen.
struct EditWindow {
  QWidget window;
  // Created without a parent; the layout hands both edits to the window, which deletes them.
  QLineEdit* edit = new QLineEdit;
  QLineEdit* other = new QLineEdit;
  EditWindow() {
    auto* l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(other);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
  }
  // Types the text, then leaves the edit the way a user does; the exit handler runs.
  template <typename F>
  void TypeAndLeave(const QString& text, F exitHandler) {
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    // The focus must leave before the handler runs, or its return to the edit could not be seen.
    other->setFocus();
    exitHandler();
  }
};

TEST(EditControls, FloatValidatorShowsWarningAndReturnsFocus) {
  TRecordingPrompt prompt;
  EditWindow w;
  // Only the lower bound is on, and it is exclusive: 1.5 passes, -1 is refused. The maximum of 0
  // is ignored, or 1.5 would fail too.
  w.TypeAndLeave("1,5", [&] { ValidateFloatEdit(w.edit, false, true, false, false, false, 0, 0); });
  EXPECT_EQ(w.edit->text(), "1.5");
  EXPECT_TRUE(prompt.Messages.empty());
  w.TypeAndLeave("-1", [&] { ValidateFloatEdit(w.edit, false, true, false, false, false, 0, 0); });
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "Must be greater than 0");
  EXPECT_EQ(prompt.Kinds[0], TPromptKind::Warning);
  EXPECT_EQ(w.edit->text(), "-1") << "the wrong text stays";
  // No widget has the focus if the window could not be activated, so the check is skipped then.
  if (QApplication::focusWidget()) {
    EXPECT_EQ(QApplication::focusWidget(), w.edit);
  }
}

// A warning names the field it is about, by the label the user sees beside the edit.
TEST(EditControls, WarningsNameTheirField) {
  TRecordingPrompt prompt;
  QWidget window;
  auto* form = new QFormLayout(&window);
  auto* depth = new QLineEdit;
  form->addRow("Water depth [m]:", depth);
  auto* grid = new QGridLayout;
  auto* period = new QLineEdit;
  // No buddy is set: only its place beside the edit ties the label to it. The expected message
  // drops the ampersand.
  grid->addWidget(new QLabel("&Wave period"), 0, 0);
  grid->addWidget(period, 0, 1);
  form->addRow(grid);
  auto* named = new QLineEdit;
  named->setAccessibleName("Gauge distance");
  form->addRow(named);
  for (QLineEdit* e : {depth, period, named}) {
    e->setText("1.2x");
    ValidateFloatEdit(e, false, false, false, false, false, 0, 0);
  }
  EXPECT_EQ(prompt.Messages,
            (std::vector<std::string>{"Water depth [m]: Not a valid floating point",
                                      "Wave period: Not a valid floating point",
                                      "Gauge distance: Not a valid floating point"}));
}

TEST(EditControls, IntegerValidatorAndPerFileValues) {
  TRecordingPrompt prompt;
  EditWindow w;
  w.TypeAndLeave("1,5",
                 [&] { ValidateIntegerEdit(w.edit, false, false, false, false, false, 0, 0); });
  EXPECT_EQ(w.edit->text(), "1,5");
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"Must be an integer"});

  TDynamicVector values = {0, 0};
  w.TypeAndLeave("2,5", [&] { ApplyFloatEditToFiles(w.edit, 2, values); });
  EXPECT_EQ(values, (TDynamicVector{2.5, 2.5}));
  EXPECT_EQ(w.edit->text(), "2.5");
  TDynamicMatrix lists = {{1, 2}, {1, 2}};
  ShowFloatListsInEdit(lists, w.edit);
  EXPECT_EQ(w.edit->text(), "1;2");
  // One edit can show only a list common to all files; with {1, 2} and {3} it shows the fixed text
  // instead.
  lists[1] = {3};
  ShowFloatListsInEdit(lists, w.edit);
  EXPECT_EQ(w.edit->text(), "See Details");
}

TEST(EditControls, ListEditReportsEveryBadItem) {
  TRecordingPrompt prompt;
  EditWindow w;
  TDynamicMatrix rows(2);
  // Bad items are skipped: x and y give one warning each, while 1 and 3 reach both rows.
  w.TypeAndLeave("1;x;3;y", [&] { ApplyFloatListEditToFiles(w.edit, 2, rows); });
  EXPECT_EQ(prompt.Messages.size(), 2u);
  EXPECT_EQ(rows, (TDynamicMatrix{{1, 3}, {1, 3}}));
}

// The coordinates default to 0, hence the (0.000,0.000) in the expected hint.
struct ChannelRecord {
  int ChannelNo;
  std::string ChannelName;
  double XCoord = 0, YCoord = 0;
};
struct FileHeader {
  int TotalChanNo;
  std::string FormatDataFile;
  std::vector<ChannelRecord> Channel;
};

TEST(EditControls, ChannelListFromFileHeadersAndHint) {
  TRecordingPrompt prompt;
  EditWindow w;
  // The first file yields the numbers in its table, 7 and 8. The ASCII file yields 1 to 3,
  // following its total of 3 and not its two records.
  const std::vector<FileHeader> files = {{2, "BinaerGWK16Bit", {{7, "a"}, {8, "b"}}},
                                         {3, "ASCII", {{1, "a"}, {2, "b"}}}};
  TDynamicMatrixInteger ch(2);
  w.TypeAndLeave("all", [&] { ApplyChannelListEditToFiles(w.edit, 2, files, ch); });
  EXPECT_EQ(ch, (TDynamicMatrixInteger{{7, 8}, {1, 2, 3}}));
  EXPECT_TRUE(prompt.Messages.empty());
  SetAvailableChannelsHint(files, "Channels.", w.edit);
  EXPECT_EQ(w.edit->toolTip(),
            "Channels. Available channels in file 1 (NOT IDENTICAL IN REMAINING FILES):\n"
            "7: a (X,Y)=(0.000,0.000)\n8: b (X,Y)=(0.000,0.000)");
}

TEST(EditControls, GridCellReadersRewriteTheCell) {
  TRecordingPrompt prompt;
  TVelmarStringGrid grid;
  grid.AllowStrings = true;
  grid.SetCells(1, 1, "2,5");
  TDynamicVector row;
  // Starts as true, so the false expected below must come from the reader.
  bool error = true;
  ReadFloatListFromGridCell(&grid, 1, 1, row, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(grid.Cells(1, 1), "2.5");
  EXPECT_EQ(row, (TDynamicVector{2.5}));
  grid.SetCells(1, 2, "1;x;3");
  ReadFloatListFromGridCell(&grid, 1, 2, row, error);
  EXPECT_TRUE(error);
  // Unlike the list edit, the cell reader stops at the first bad item: x ends the row, 3 is left
  // out and one warning appears. The earlier 2.5 is gone too.
  EXPECT_EQ(row, (TDynamicVector{1}));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0],
            "x is not a valid floating point\r\rFor multiple columns separate each by semicolon "
            "e.g. 1;2;4");
}

}  // namespace
