#include "ui/forms/velmar_string_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "ui/forms/recording_prompt_test_support.h"

namespace {

struct GridFixture : ::testing::Test {
  TVelmarStringGrid grid;
  void SetUp() override {
    grid.SetColCount(4);
    grid.SetRowCount(6);
    grid.resize(500, 300);
    grid.show();
    (void)QTest::qWaitForWindowExposed(&grid);
  }
  void Repaint() {
    grid.viewport()->repaint();
    QApplication::processEvents();
  }
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 1; c < grid.ColCount(); ++c) out.push_back(grid.Cells(c, r));
    return out;
  }
};

TEST_F(GridFixture, NumericCellsAreCleanedWhenDrawn) {
  grid.SetCells(1, 1, "3,25");
  grid.SetCells(2, 1, "12 kg");
  grid.SetCells(3, 1, "--5");
  grid.SetCells(1, 2, "-");
  grid.SetCells(0, 1, "caption");  // fixed cells are never cleaned
  Repaint();
  EXPECT_EQ(Row(1), (std::vector<std::string>{"3.25", "12", ""}));
  EXPECT_EQ(grid.Cells(1, 2), "-");
  EXPECT_EQ(grid.Cells(0, 1), "caption");

  grid.AllowReals = false;
  grid.SetCells(1, 3, "12.5");
  grid.SetCells(2, 3, "1e3");
  Repaint();
  EXPECT_EQ(grid.Cells(1, 3), "125");
  EXPECT_EQ(grid.Cells(2, 3), "");

  grid.AllowStrings = true;
  grid.SetCells(1, 4, "1,5 m");
  Repaint();
  EXPECT_EQ(grid.Cells(1, 4), "1,5 m");
}

TEST_F(GridFixture, TypingDeleteAndSelectAll) {
  grid.setFocus();
  grid.setCurrentCell(1, 1);
  // The first key opens the editor; the rest go where the focus is, as a keyboard's would.
  QTest::keyClick(&grid, Qt::Key_2);
  QLineEdit* editor = grid.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, ",5");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid.Cells(1, 1), "2.5") << "a typed ',' becomes '.'";

  grid.setCurrentCell(2, 1);
  QTest::keyClicks(&grid, "x");
  QApplication::processEvents();
  EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr) << "a letter opens no editor";
  EXPECT_EQ(grid.Cells(2, 1), "");

  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) grid.SetCells(c, r, "7");
  grid.SetSelection({1, 1, 3, 2});
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"", "", ""}));

  grid.SetCells(1, 1, "9");
  grid.ReadOnly = true;
  grid.SetSelection({1, 1, 1, 1});
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(grid.Cells(1, 1), "9");
  QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
  const TGridRect s = grid.Selection();
  EXPECT_EQ(s.Left, 1);
  EXPECT_EQ(s.Top, 1);
  EXPECT_EQ(s.Right, 3);
  EXPECT_EQ(s.Bottom, 5);
}

TEST_F(GridFixture, CopySelectionWithEmptyCells) {
  TRecordingPrompt prompt;
  grid.SetCells(1, 2, "5");
  grid.SetCells(3, 2, "7");
  grid.SetCells(1, 0, "A");
  grid.SetCells(2, 0, "B");
  grid.SetCells(3, 0, "C");
  grid.SetSelection({1, 2, 3, 2});
  grid.CopySelctedToClipBoard(false);
  EXPECT_EQ(QApplication::clipboard()->text(), "5\t\t7\r\n");
  grid.CopySelctedToClipBoard(true);
  EXPECT_EQ(QApplication::clipboard()->text(), "A\tB\tC\r\n5\t\t7\r\n");
  TVelmarStringGrid none;
  none.SetRowCount(1);
  none.CopyAllToClipBoard(false);
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"No items in table"});
}

TEST_F(GridFixture, PasteFillRules) {
  TRecordingPrompt prompt;
  grid.SetRowCount(8);
  QApplication::clipboard()->setText("1\t2\t3\r\n");
  grid.SetSelection({1, 1, 3, 4});
  grid.PasteFromClipBoard();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(Row(r), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Row(5), (std::vector<std::string>{"", "", ""}));

  QApplication::clipboard()->setText("a\nb\n");
  grid.SetSelection({1, 1, 1, 3});
  grid.PasteFromClipBoard();
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"Data does not fit into selected area"});
  EXPECT_EQ(grid.Cells(1, 1), "1");
}

TEST_F(GridFixture, SingleCellPasteLosesNothingWhenRefused) {
  TRecordingPrompt prompt;
  grid.AllowIncreaseRowCount = true;
  grid.SetRowCount(100);
  grid.SetCells(1, 50, "keep");
  QApplication::clipboard()->setText("1\t2\t3\t4\r\n");
  grid.SetSelection({1, 4, 1, 4});
  grid.PasteFromClipBoard();
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{
                                 "Data to paste extend beyond the number of colums in the grid"});
  EXPECT_EQ(grid.RowCount(), 100);
  EXPECT_EQ(grid.Cells(1, 50), "keep");
  EXPECT_EQ(grid.Cells(0, 7), "");

  QApplication::clipboard()->setText("1\t2\r\n3\t4\r\n5\t6\r\n");
  grid.PasteFromClipBoard();
  EXPECT_EQ(grid.RowCount(), 17);
  for (int r = 1; r < 17; ++r) EXPECT_EQ(grid.Cells(0, r), std::to_string(r));
  EXPECT_EQ(grid.Cells(1, 6), "5");
  EXPECT_EQ(grid.Cells(2, 6), "6");
}

}  // namespace

namespace {

// Whether every filled cell of column c has room for its whole text.
bool ColumnShowsWholeTexts(const TVelmarStringGrid& g, int c) {
  const QFontMetrics fm(g.font());
  for (int r = 0; r < g.RowCount(); ++r) {
    const QString text = QString::fromStdString(g.Cells(c, r));
    if (!text.isEmpty() && g.columnWidth(c) < fm.horizontalAdvance(text) + 8) return false;
  }
  return true;
}

}  // namespace

TEST_F(GridFixture, ColumnsWidenToLongNumbersOnlyWhenAsked) {
  const std::string longNumbers[] = {"2.7182818284590451", "-1.2345678901234567E-300",
                                     "12345678901234567890"};
  grid.horizontalHeader()->setDefaultSectionSize(60);
  for (int c = 0; c < grid.ColCount(); ++c) grid.setColumnWidth(c, 60);
  // Off (the other windows' grids): widths stay as set.
  grid.SetCells(1, 1, longNumbers[0]);
  EXPECT_EQ(grid.columnWidth(1), 60);

  grid.WidenColumnsToText = true;
  // Written, pasted and typed texts alike.
  grid.SetCells(1, 2, longNumbers[1]);
  QApplication::clipboard()->setText(QString::fromStdString(longNumbers[2]) + "\t" +
                                     QString::fromStdString(longNumbers[0]) + "\n");
  grid.SetSelection({2, 3, 2, 3});
  grid.PasteFromClipBoard();
  EXPECT_EQ(grid.Cells(2, 3), longNumbers[2]);
  for (int c = 1; c <= 3; ++c) EXPECT_TRUE(ColumnShowsWholeTexts(grid, c)) << c;
  grid.setFocus();
  grid.setCurrentCell(4, 1);
  QTest::keyClick(&grid, Qt::Key_3);
  QLineEdit* editor = grid.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, ".14159265358979323846");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid.Cells(1, 4), "3.14159265358979323846");
  EXPECT_TRUE(ColumnShowsWholeTexts(grid, 1));
  // A short text never narrows a widened column.
  const int wide = grid.columnWidth(1);
  grid.SetCells(1, 2, "1");
  EXPECT_EQ(grid.columnWidth(1), wide);
}

// A number never wraps at its decimal point: the delegate draws grids of numbers on one line
// (in a row one line high a wrapped "2.7182818" showed as "2." and an ellipsis).
TEST_F(GridFixture, NumbersStayOnOneLine) {
  grid.setColumnWidth(1, 60);
  grid.setRowHeight(1, 90);
  grid.SetCells(1, 1, "2.7182818284590451");
  // The height of the band of dark pixels that the cell's text covers.
  auto inkHeight = [&] {
    Repaint();
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    const QImage image = grid.viewport()->grab().toImage();
    int top = -1, bottom = -1;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
      for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          if (top < 0) top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  const int line = QFontMetrics(grid.font()).height();
  grid.AllowStrings = false;
  EXPECT_GT(inkHeight(), 0);
  EXPECT_LE(inkHeight(), line);
  // Free text keeps the view's wrapping.
  grid.AllowStrings = true;
  EXPECT_GT(inkHeight(), line);
}

namespace {

struct TMoveCase {
  const char* Name;
  int FromCol, FromRow;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  int ToCol, ToRow;
};

}  // namespace

// The keys that move the current cell stop at the data cells: the captions of row 0 and the row
// numbers of column 0 are never reached for input (grid of 4 columns and 6 rows, one fixed row
// and column).
TEST_F(GridFixture, KeysNeverLandOnFixedCells) {
  const TMoveCase cases[] = {
      {"Tab after the last column: next row's first data cell", 3, 2, Qt::Key_Tab, {}, 1, 3},
      {"Tab after the last cell: round to the first data cell", 3, 5, Qt::Key_Tab, {}, 1, 1},
      {"Shift+Tab before the first data column", 1, 3, Qt::Key_Backtab, {}, 3, 2},
      {"Shift+Tab before the first data cell: round to the last", 1, 1, Qt::Key_Backtab, {}, 3, 5},
      {"Left at the first data column", 1, 4, Qt::Key_Left, {}, 1, 4},
      {"Up at the first data row", 2, 1, Qt::Key_Up, {}, 2, 1},
      {"Home", 3, 4, Qt::Key_Home, {}, 1, 4},
      {"Ctrl+Home", 3, 4, Qt::Key_Home, Qt::ControlModifier, 1, 1},
      {"Page Up", 2, 5, Qt::Key_PageUp, {}, 2, 1},
      {"Right inside the data", 1, 2, Qt::Key_Right, {}, 2, 2},
  };
  grid.setFocus();
  for (const TMoveCase& c : cases) {
    grid.setCurrentCell(c.FromRow, c.FromCol);
    QTest::keyClick(&grid, c.Key, c.Modifiers);
    EXPECT_EQ(grid.currentColumn(), c.ToCol) << c.Name;
    EXPECT_EQ(grid.currentRow(), c.ToRow) << c.Name;
  }
  // Typing goes on in the next row after Tab in the last column, never in the row number.
  for (int r = 1; r < grid.RowCount(); ++r) grid.SetCells(0, r, std::to_string(r));
  grid.setCurrentCell(2, 3);
  QTest::keyClick(&grid, Qt::Key_4);
  QLineEdit* editor = grid.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Tab);
  QApplication::processEvents();
  editor = nullptr;  // the closed editor is deleted later: the open one is the visible one
  for (QLineEdit* e : grid.findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr) << "Tab in the last column edits on in the next row";
  EXPECT_EQ(grid.currentColumn(), 1);
  EXPECT_EQ(grid.currentRow(), 3);
  QTest::keyClicks(editor, "8");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid.Cells(3, 2), "4");
  EXPECT_EQ(grid.Cells(1, 3), "8");
  EXPECT_EQ(grid.Cells(0, 3), "3");
}

// A paste whose selection is a fixed cell starts at the data cell beside it: the corner stands
// for the first data cell, a row number for its row's first data cell, a caption for its
// column's first data cell. Captions and row numbers keep their texts.
TEST_F(GridFixture, PasteAtAFixedCellStartsAtTheData) {
  TRecordingPrompt prompt;
  grid.SetColCount(3);
  grid.AllowIncreaseRowCount = true;
  grid.SetCells(1, 0, "X");
  grid.SetCells(2, 0, "Y");
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += std::to_string(i) + "\t" + std::to_string(10 * i) + "\r\n";
  QApplication::clipboard()->setText(QString::fromStdString(ten));
  // Ctrl+Home, as a user would reach the corner; a click on the corner cell does the same.
  grid.setFocus();
  grid.setCurrentCell(4, 2);
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  grid.PasteFromClipBoard();
  grid.clearSelection();
  grid.setCurrentCell(0, 0);
  grid.PasteFromClipBoard();
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(grid.Cells(1, 0), "X");
  EXPECT_EQ(grid.Cells(2, 0), "Y");
  EXPECT_EQ(grid.RowCount(), 21);
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(grid.Cells(0, r), std::to_string(r)) << "row number " << r;
    EXPECT_EQ(Row(r), (std::vector<std::string>{std::to_string(r), std::to_string(10 * r)}));
  }

  QApplication::clipboard()->setText("7\t70\r\n");
  grid.clearSelection();
  grid.setCurrentCell(5, 0);  // the row number 5
  grid.PasteFromClipBoard();
  EXPECT_EQ(Row(5), (std::vector<std::string>{"7", "70"}));
  EXPECT_EQ(grid.Cells(0, 5), "5");
  QApplication::clipboard()->setText("-1\r\n");
  grid.clearSelection();
  grid.setCurrentCell(0, 2);  // the caption "Y"
  grid.PasteFromClipBoard();
  EXPECT_EQ(grid.Cells(2, 0), "Y");
  EXPECT_EQ(grid.Cells(2, 1), "-1");
}
