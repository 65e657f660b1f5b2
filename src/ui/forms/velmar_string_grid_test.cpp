#include "ui/forms/velmar_string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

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
  EXPECT_EQ(prompt.Messages,
            std::vector<std::string>{"Data to paste extend beyond the number of colums in the grid"});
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
