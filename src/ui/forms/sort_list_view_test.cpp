/*
 * Exercises real table widgets through sorting, text export, clipboard copies, column widths,
 * comment tooltips and header units. The fixture tests share one set of four rows on a visible
 * window, so that simulated clicks reach the header; the other tests build their own tables.
 * Messages that a copy raises are read back from a TRecordingPrompt. The clipboard belongs to the
 * whole application and outlives each test, so every check of it follows a write in the same test.
 */
#include "ui/forms/sort_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include "presentation/result_units.h"
#include "testing/test_support.h"
#include "ui/forms/column_units.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// Reads the cells from top to bottom as displayed, so the result shows the current sort order. A
// missing cell comes back as an empty string.
std::vector<std::string> Column(const TSortListView& v, int c) {
  std::vector<std::string> out;
  for (int i = 0; i < v.topLevelItemCount(); ++i)
    out.push_back(v.topLevelItem(i)->text(c).toStdString());
  return out;
}

// Clicks a header section the way the user does.
void ClickHeader(TSortListView& v, int column) {
  QHeaderView* h = v.header();
  // The middle of the section keeps the click clear of its edges, where a drag would resize the
  // column.
  const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

// GoogleTest builds a fresh fixture for each TEST_F, so a sort or selection made in one test does
// not reach the next.
struct ListFixture : ::testing::Test {
  TSortListView view;
  void SetUp() override {
    view.SetColumns({"File", "Hm0", "Name"});
    // Hm0 tells the two orders apart: as numbers 1.5, 2, 10 give a, d, b, whereas as text "1.5",
    // "10", "2" would give a, b, d.
    view.AddRow({"a", "1.5", "x"});
    view.AddRow({"b", "10", "2"});
    view.AddRow({"c"});  // missing cells count as a blank
    view.AddRow({"d", "2", "10"});
    view.resize(400, 300);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
  }
};

TEST_F(ListFixture, HeaderClicksSortNumericOrText) {
  ClickHeader(view, 1);
  EXPECT_EQ(view.SortColumn, -1) << "not sorted while Sorted is false";
  EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(view.header()->isSortIndicatorShown());

  view.Sorted = true;
  ClickHeader(view, 1);
  // The blank of row c does not make the column textual: it comes first and the others follow by
  // number.
  EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"c", "a", "d", "b"}));
  EXPECT_EQ(view.SortColumnAscDesc, 1);
  EXPECT_TRUE(view.header()->isSortIndicatorShown());
  EXPECT_EQ(view.header()->sortIndicatorSection(), 1);
  ClickHeader(view, 1);
  // A second click reverses the numbers to 10, 2, 1.5, yet the blank row stays on top instead of
  // moving to the end.
  EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"c", "b", "d", "a"}));
  EXPECT_EQ(view.SortColumnAscDesc, -1);

  // Column 2 holds a text: ordinal text order, the missing cell (a blank) first.
  ClickHeader(view, 2);
  // Another column starts ascending again, although the previous sort ended descending.
  EXPECT_EQ(view.SortColumnAscDesc, 1);
  EXPECT_EQ(Column(view, 2), (std::vector<std::string>{"", "10", "2", "x"}));
}

TEST_F(ListFixture, FixedWidthFileAndClipboard) {
  TRecordingPrompt prompt;
  marelog::testing::TempDir dir;
  TSortListView small;
  small.SetColumns({"File", "Hm0"});
  small.AddRow({"a.dat", "0.12"});
  const std::string file = (dir / "t.txt").string();
  small.WriteListViewToFile(file, true);
  // Each column is as wide as its longest text plus four blanks: "a.dat" gives 5 + 4 = 9, "0.12"
  // gives 4 + 4 = 8. The line break precedes each line and none ends the file.
  const std::string expected = "\r\nFile     Hm0     \r\na.dat    0.12    ";
  EXPECT_EQ(marelog::testing::ReadFileBytes(file), expected);
  // Without overwriting, the whole table is appended, captions included; its leading line break
  // separates it from the text before.
  small.WriteListViewToFile(file, false);
  EXPECT_EQ(marelog::testing::ReadFileBytes(file), expected + expected);
  EXPECT_THROW(small.WriteListViewToFile((dir / "no" / "t.txt").string(), true), std::exception);

  // A marker text: a copy with nothing selected must report that and leave the clipboard as it
  // was.
  QApplication::clipboard()->setText("before");
  view.CopySelctedToClipBoard(false);
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"No items selected"});
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  view.topLevelItem(1)->setSelected(true);
  view.topLevelItem(2)->setSelected(true);
  view.CopySelctedToClipBoard(false);
  // Row c ends right after its caption, with no tabs for its missing cells, and every row ends in
  // CR LF.
  EXPECT_EQ(QApplication::clipboard()->text(), "b\t10\t2\r\nc\r\n");
  view.CopyAllToClipBoard(true);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "File\tHm0\tName\r\na\t1.5\tx\r\nb\t10\t2\r\nc\r\nd\t2\t10\r\n");
  TSortListView empty;
  // Asking for the captions does not make a table without rows worth copying; the error message
  // comes all the same.
  empty.CopyAllToClipBoard(true);
  EXPECT_EQ(prompt.Messages.back(), "No items in table");
  EXPECT_EQ(prompt.Kinds.back(), TPromptKind::Error);
}

TEST_F(ListFixture, ColumnWidthsFollowTheTexts) {
  view.AddRow({std::string(200, 'W'), "1"});
  view.AdjustColumnWidthOfListView();
  // Two hundred wide letters need far more than 170 pixels, so this shows the upper limit of a
  // column.
  EXPECT_EQ(view.columnWidth(0), 170);
  const QFontMetrics fm(view.font());
  // The wider of two needs wins: the longest cell plus 16 pixels, or the caption plus 50. The text
  // widths are measured because they depend on the platform's font.
  EXPECT_EQ(view.columnWidth(1),
            std::max(fm.horizontalAdvance("1.5") + 16, fm.horizontalAdvance("Hm0") + 50));
}

}  // namespace

namespace {

// The comments of a wide table are read on any cell of their row, without scrolling to them.
TEST(SortListViewComments, EveryCellOfACommentedRowShowsTheComment) {
  TSortListView view;
  view.SetColumns({"File name", "Hm0", "Tp", "Comments"});
  QTreeWidgetItem* commented = view.AddRow({"sea.dat", "0.10", "1.5", "Few waves"});
  // A comment of a single blank counts as no comment.
  QTreeWidgetItem* plain = view.AddRow({"calm.dat", "0.01", "2.0", " "});
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(commented->toolTip(c), "Comments: Few waves") << c;
    EXPECT_TRUE(plain->toolTip(c).isEmpty()) << c;
  }
  TSortListView other;  // no comments column: no tooltips
  other.SetColumns({"File name", "Hm0"});
  EXPECT_TRUE(other.AddRow({"sea.dat", "Few waves"})->toolTip(1).isEmpty());
}

}  // namespace

namespace {

// A wave result table shows each column's unit after its caption; the text file, the copied
// header and the comments keep the captions alone.
TEST(SortListViewUnits, HeadersShowUnitsExportsKeepTheCaptions) {
  TRecordingPrompt prompt;
  marelog::testing::TempDir dir;
  TSortListView view;
  view.SetColumns({"File name", "Dir.", "Hm0", "Tp", "Wave power", "Spreading - L1", "Comments"});
  ShowColumnUnits(&view, WaveResultColumnUnit);
  ShowColumnUnits(&view, WaveResultColumnUnit);  // twice: still one unit each
  const std::vector<std::string> shown = {
      "File name", "Dir.", "Hm0 [m]", "Tp [s]", "Wave power [W/m]", "Spreading - L1 [Deg.]",
      "Comments"};
  for (int c = 0; c < view.columnCount(); ++c) {
    EXPECT_EQ(view.headerItem()->text(c).toStdString(), shown[static_cast<std::size_t>(c)]);
    // The caption is kept without its unit under Qt::UserRole, apart from the text on display.
    EXPECT_FALSE(view.headerItem()->data(c, Qt::UserRole).toString().contains('['));
  }
  QTreeWidgetItem* row = view.AddRow({"sea.dat", "Incident", "0.1", "1.5", "12", "20", "Few"});
  // The comments are in column 6 here, 3 in the test above and 1 further down, so they must be
  // found by caption and not by position.
  EXPECT_EQ(row->toolTip(2), "Comments: Few");
  const std::string file = (dir / "t.txt").string();
  view.WriteListViewToFile(file, true);
  const std::string text = marelog::testing::ReadFileBytes(file);
  EXPECT_NE(text.find("Hm0 "), std::string::npos);
  // This is the check that rules units out, since "Hm0 " would also be found in "Hm0 [m]". No
  // caption or cell here holds a bracket of its own.
  EXPECT_EQ(text.find('['), std::string::npos);
  view.CopyAllToClipBoard(true);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("File name\tDir.\tHm0\tTp\t"));
  // New columns without the unit rule are shown and exported as given.
  view.SetColumns({"Hm0", "Comments"});
  EXPECT_EQ(view.headerItem()->text(0), "Hm0");
  EXPECT_EQ(view.AddRow({"0.2", "Late"})->toolTip(0), "Comments: Late");
  EXPECT_EQ(WaveResultColumnUnit("Amp. refl. coef."), "");
  EXPECT_EQ(WaveResultColumnUnit("T_H1/3"), "s");
  EXPECT_EQ(WaveResultColumnUnit("H_0.1%"), "m");
}

// "T1/3" holds Ts, the mean of the longest third of the periods: its header says so, whether or
// not the unit is shown after the caption; the other captions get no tooltip.
TEST(SortListViewUnits, AmbiguousPeriodCaptionsSayWhatTheyHold) {
  TSortListView view;
  view.SetColumns({"File name", "T_H1/3", "T1/3", "Hs", "Comments"});
  ShowColumnUnits(&view, WaveResultColumnUnit);
  // The header already reads "T1/3 [s]" at this point, so the meaning must be found from the
  // caption without its unit.
  ShowColumnMeanings(&view, WaveResultColumnMeaning);
  EXPECT_EQ(view.headerItem()->text(2), "T1/3 [s]");
  const QString ts = view.headerItem()->toolTip(2);
  EXPECT_TRUE(ts.startsWith("Ts: the mean of the longest third of the zero-down-crossing periods"))
      << ts.toStdString();
  EXPECT_TRUE(view.headerItem()->toolTip(1).contains("highest third of the waves"));
  for (int c : {0, 3, 4}) EXPECT_TRUE(view.headerItem()->toolTip(c).isEmpty()) << c;
}

}  // namespace
