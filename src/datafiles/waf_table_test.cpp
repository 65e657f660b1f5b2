/*
 * Checks the table reader and the interpolation against small files written into a temporary
 * folder. The cases cover replaced and untouched tables, rows split over lines, extended end
 * segments, nearly equal frequencies and input that must raise.
 */
#include "datafiles/waf_table.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/errors.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

TEST(WAFTable, ReadAndInterpolateStraightLines) {
  TempDir dir;
  const auto file = (dir / "waf.txt").string();
  WriteFileBytes(file, "0.5 1.2\r\n1.0\t1.4  trailing words\r\n");
  // Five filler rows, more than the file yields, show that old rows are replaced and not appended
  // to or left at the end.
  TDynamicMatrix table = {{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}};
  ReadWAFFile(file, table);
  const TDynamicMatrix expected = {{0.0, 1.0}, {0.5, 1.2}, {1.0, 1.4}};
  EXPECT_EQ(table, expected);

  struct Case {
    double f, factor;
  };
  // Inside the segments, beyond the last (last segment extended) and below 0 (first extended).
  for (const Case c : {Case{0.25, 1.1}, Case{0.75, 1.3}, Case{1.5, 1.6}, Case{-0.25, 0.9},
                       Case{0.0, 1.0}, Case{0.5, 1.2}, Case{1.0, 1.4}}) {
    // Below 0 the first segment runs on: -0.25 gives 1.0 - 0.25 / 0.5 * 0.2 = 0.9.
    EXPECT_NEAR(InterpolateWAF(c.f, table), c.factor, 1e-12) << c.f;
  }
}

TEST(WAFTable, SmallTablesAndCloseRows) {
  EXPECT_EQ(InterpolateWAF(0.3, {}), 1.0);
  EXPECT_EQ(InterpolateWAF(0.3, {{0.0, 1.0}}), 1.0);
  EXPECT_EQ(InterpolateWAF(7.0, {{0.5, 3.0}}), 1.0);
  // Two rows closer than 1e-6 in frequency: the upper row's factor, no interpolation.
  const TDynamicMatrix close = {{0.0, 1.0}, {0.5, 2.0}, {0.5000001, 3.0}};
  // The search stops at the third row, whose gap to the second is 1e-7, so its factor 3.0 comes
  // back whole.
  EXPECT_EQ(InterpolateWAF(0.50000005, close), 3.0);
}

TEST(WAFTable, NumbersAcrossLineEndsEmptyAndMissingFiles) {
  TempDir dir;
  const auto split = (dir / "split.txt").string();
  // The first row takes its factor from the second line, and the blank lines at the end must not
  // start another row.
  WriteFileBytes(split, "0.5\n1.2 ignored\n2 3\n\n\n");
  TDynamicMatrix table;
  ReadWAFFile(split, table);
  EXPECT_EQ(table, (TDynamicMatrix{{0.0, 1.0}, {0.5, 1.2}, {2.0, 3.0}}));

  const auto empty = (dir / "empty.txt").string();
  WriteFileBytes(empty, "");
  // The table still holds three rows from the file before; an empty file cuts it down to the first
  // row.
  ReadWAFFile(empty, table);
  EXPECT_EQ(table, (TDynamicMatrix{{0.0, 1.0}}));

  TDynamicMatrix untouched = {{1, 2}};
  ReadWAFFile((dir / "missing.txt").string(), untouched);
  EXPECT_EQ(untouched, (TDynamicMatrix{{1, 2}}));
}

TEST(WAFTable, BadNumbersRaise) {
  TempDir dir;
  // The second text fails only after one good row, so it also shows that rows read before an error
  // do not reach the caller.
  for (const char* text : {"0.5 abc\n", "0.5 1.2\n0.7\n", "0,5 1.2\n", "nan 1\n", "1 inf\n"}) {
    const auto file = (dir / "bad.txt").string();
    WriteFileBytes(file, text);
    TDynamicMatrix table = {{4, 4}};
    EXPECT_THROW(ReadWAFFile(file, table), EFileFormatError) << text;
    EXPECT_EQ(table, (TDynamicMatrix{{4, 4}})) << text;
  }
}
