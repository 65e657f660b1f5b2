#include "presentation/table_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> SortColumn(std::vector<std::string> cells, int dir) {
  const bool numeric = IsNumericColumn(cells);
  std::stable_sort(cells.begin(), cells.end(), [&](const std::string& a, const std::string& b) {
    return CompareListCells(a, b, numeric, dir) < 0;
  });
  return cells;
}

TEST(ListSort, NumericColumnWithBlanksFirst) {
  const std::vector<std::string> cells = {"1.5", "10", " ", "2"};
  EXPECT_TRUE(IsNumericColumn(cells));
  EXPECT_EQ(SortColumn(cells, 1), (std::vector<std::string>{" ", "1.5", "2", "10"}));
  EXPECT_EQ(SortColumn(cells, -1), (std::vector<std::string>{" ", "10", "2", "1.5"}));
}

TEST(ListSort, OneTextCellMakesATextColumn) {
  EXPECT_FALSE(IsNumericColumn({"2", "10", "abc"}));
  EXPECT_EQ(SortColumn({"2", "10", "abc"}, 1), (std::vector<std::string>{"10", "2", "abc"}));
  EXPECT_EQ(SortColumn({"2", "10", "abc"}, -1), (std::vector<std::string>{"abc", "2", "10"}));
  EXPECT_FALSE(IsNumericColumn({"1", "", "2"})) << "an empty text is no number";
  // Ordinal, case-sensitive: upper case before lower case.
  EXPECT_EQ(SortColumn({"b", "B", "a"}, 1), (std::vector<std::string>{"B", "a", "b"}));
}

TEST(ListColumnWidth, FirstColumnCappedAt170) {
  EXPECT_EQ(ListViewColumnWidth(0, 400, 30), 170);
  EXPECT_EQ(ListViewColumnWidth(0, 20, 30), 80);
  EXPECT_EQ(ListViewColumnWidth(0, 100, 30), 113);
  EXPECT_EQ(ListViewColumnWidth(1, 400, 30), 416);
  EXPECT_EQ(ListViewColumnWidth(1, 10, 30), 80);
}

TEST(FixedWidthTable, PadsEveryCellToWidthPlusFour) {
  EXPECT_EQ(FixedWidthTableBytes({"File", "Hm0"}, {{"a.dat", "0.12"}}),
            "\r\nFile     Hm0     \r\na.dat    0.12    ");
  // Missing cells count as empty; characters are counted in the 8-bit code page.
  EXPECT_EQ(FixedWidthTableBytes({"A", "B"}, {{"\xC3\xA9t\xC3\xA9"}, {"x", "yy"}}),
            "\r\nA      B     \r\n\xE9t\xE9          \r\nx      yy    ");
}

TEST(TabLines, EveryLineEndsWithCrLf) {
  EXPECT_EQ(TabLinesText({{"5", "", "7"}}), "5\t\t7\r\n");
  EXPECT_EQ(TabLinesText({{"a", "b"}, {"c"}}), "a\tb\r\nc\r\n");
}

TEST(GridCleanUp, TableOfTexts) {
  struct C {
    std::string in;
    bool reals;
    std::string out;
  };
  const std::vector<C> cases = {
      {"12.5", false, "125"},
      {"1e3", false, ""},
      {"-7", false, "-7"},
      {"3,25", true, "3.25"},
      {"12 kg", true, "12"},
      {"-", true, "-"},
      {"--5", true, ""},
      {"1.5e-3", true, "1.5e-3"},
      {"abc", true, ""},
      {"", true, ""},
      {"e", true, ""},
      {"-", false, ""},
      // typed numbers only: nothing beyond double's range, no second sign
      {"1e400", true, ""},
      {"1e-400", true, ""},
      {"1e-400abc", true, ""},
      {"5-", false, ""},
      {"1e999.5", true, ""},
      {"0e-400", true, "0e-400"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanGridCellText(c.in, c.reals), c.out) << c.in;
}

TEST(ClipboardSplit, LinesAndFields) {
  EXPECT_EQ(SplitClipboardText("a\tb\r\nc\r\n"),
            (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
  EXPECT_EQ(SplitClipboardText("a\t\nb"),
            (std::vector<std::vector<std::string>>{{"a", ""}, {"b"}}));
  EXPECT_EQ(SplitClipboardText("x\ry"), (std::vector<std::vector<std::string>>{{"x"}, {"y"}}));
  EXPECT_EQ(SplitClipboardText("\r\n"), (std::vector<std::vector<std::string>>{{""}}));
  EXPECT_TRUE(SplitClipboardText("").empty());
}

TEST(GridPaste, SelectionFillRules) {
  // One line of three values into 4 rows x 3 columns.
  TGridPastePlan p = PlanGridPaste("1\t2\t3\r\n", {1, 1, 3, 4}, 5, 10, false);
  EXPECT_TRUE(p.Message.empty());
  ASSERT_EQ(p.Writes.size(), 12u);
  EXPECT_EQ(p.Writes[11].Col, 3);
  EXPECT_EQ(p.Writes[11].Row, 4);
  EXPECT_EQ(p.Writes[11].Text, "3");
  // One value into 2 x 5 cells.
  p = PlanGridPaste("9", {1, 1, 2, 5}, 5, 10, false);
  EXPECT_EQ(p.Writes.size(), 10u);
  EXPECT_TRUE(std::all_of(p.Writes.begin(), p.Writes.end(), [](auto& w) { return w.Text == "9"; }));
  // Two lines into three rows do not fit.
  p = PlanGridPaste("1\n2\n", {1, 1, 1, 3}, 5, 10, false);
  EXPECT_EQ(p.Message, "Data does not fit into selected area");
  EXPECT_TRUE(p.Writes.empty());
  // Field counts that match neither the selection nor one field.
  p = PlanGridPaste("1\t2\n3\n", {1, 1, 3, 2}, 5, 10, false);
  EXPECT_EQ(p.Message, "Data does not fit into selected area");
  // A last empty field leaves the last cell empty.
  p = PlanGridPaste("1\t\n", {1, 1, 2, 1}, 5, 10, false);
  ASSERT_EQ(p.Writes.size(), 2u);
  EXPECT_EQ(p.Writes[1].Text, "");
}

TEST(GridPaste, SingleCellChecksSizeBeforeResizing) {
  // Too wide: refused with nothing changed, even with row growth on.
  TGridPastePlan p = PlanGridPaste("1\t2\t3\n", {3, 4, 3, 4}, 5, 100, true);
  EXPECT_EQ(p.Message, "Data to paste extend beyond the number of colums in the grid");
  EXPECT_EQ(p.NewRowCount, -1);
  EXPECT_FALSE(p.NumberRows);
  EXPECT_TRUE(p.Writes.empty());
  // Three lines at (1, 4) of a 100-row grid with row growth: 17 rows.
  p = PlanGridPaste("1\t2\n3\t4\n5\t6\n", {1, 4, 1, 4}, 3, 100, true);
  EXPECT_TRUE(p.Message.empty());
  EXPECT_EQ(p.NewRowCount, 17);
  EXPECT_TRUE(p.NumberRows);
  EXPECT_EQ(p.Writes.size(), 6u);
  // Without growth, lines below the last row are dropped.
  p = PlanGridPaste("1\n2\n3\n", {1, 8, 1, 8}, 3, 10, false);
  EXPECT_EQ(p.Writes.size(), 2u);
}

}  // namespace
