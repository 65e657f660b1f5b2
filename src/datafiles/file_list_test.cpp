/*
 * Pins down how a data file list behaves when its rows are moved, appended, removed and reordered,
 * and how its texts are formatted. The list keeps two parallel vectors, file descriptions and old
 * positions, so the tests build lists whose file names encode the position and check after changes
 * that both vectors were permuted alike. The last test covers the table cells, the dialog filter
 * and the progress text.
 */
#include "datafiles/file_list.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

// Entry i is named after i, so ListOf(3) holds /d/f0.dat to /d/f2.dat with old positions 0 to 2.
TDataFileList ListOf(int n) {
  TDynamicVectorDataFileTestParameters files(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) files[i].FileName = "/d/f" + std::to_string(i) + ".dat";
  TDataFileList list;
  InitDataFileList(list, files);
  return list;
}

// The entries must stay paired: file fK always with old position K.
void ExpectPaired(const TDataFileList& list) {
  // A size mismatch leaves this helper at once, so the loop below cannot index past the shorter
  // vector.
  ASSERT_EQ(list.FileTestParameters.size(), list.OldPosition.size());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::int32_t pos = list.OldPosition[i];
    // Appended entries have negative positions and names outside the pattern, so only the sizes
    // cover them.
    if (pos >= 0) {
      EXPECT_EQ(list.FileTestParameters[i].FileName, "/d/f" + std::to_string(pos) + ".dat");
    }
  }
}

std::vector<int> Positions(const TDataFileList& list) {
  return {list.OldPosition.begin(), list.OldPosition.end()};
}

}  // namespace

TEST(DataFileList, MovesKeepRowsAndPositionsPaired) {
  struct TCase {
    std::vector<bool> selected;
    bool up;
    std::vector<int> order;
    std::vector<bool> selectedAfter;
  };
  // Each order lists old positions from top to bottom. In the first case rows 0 and 1 are already
  // at the top and stay, while row 3 swaps with row 2; in the second the block 1, 2 passes row 0
  // as a whole.
  const TCase cases[] = {
      {{true, true, false, true, false}, true, {0, 1, 3, 2, 4}, {true, true, true, false, false}},
      {{false, true, true, false, false}, true, {1, 2, 0, 3, 4}, {true, true, false, false, false}},
      {{false, true, false, true, true}, false, {0, 2, 1, 3, 4}, {false, false, true, true, true}},
      {{true, true, false, false, false},
       false,
       {2, 0, 1, 3, 4},
       {false, true, true, false, false}},
  };
  for (const auto& c : cases) {
    TDataFileList list = ListOf(5);
    // The moves rewrite the flags so that the selection follows its rows, hence a copy of the
    // const case.
    std::vector<bool> selected = c.selected;
    if (c.up) {
      MoveSelectedDataFilesUp(list, selected);
    } else {
      MoveSelectedDataFilesDown(list, selected);
    }
    EXPECT_EQ(Positions(list), c.order);
    EXPECT_EQ(selected, c.selectedAfter);
    ExpectPaired(list);
  }
}

TEST(DataFileList, AddRemoveAndReorder) {
  TDataFileList list = ListOf(3);
  TDataFileTestParameters extra;
  extra.FileName = "/d/new.dat";
  bool already = true;
  AppendDataFile(list, extra, already);
  EXPECT_FALSE(already);
  // The fourth entry gets -4: a negative number cannot be mistaken for an original position.
  EXPECT_EQ(list.OldPosition.back(), -4);
  // The same file name again is reported through the flag and not added.
  AppendDataFile(list, extra, already);
  EXPECT_TRUE(already);
  EXPECT_EQ(list.Count(), 4u);

  std::vector<bool> selected = {false, true, false, false};
  RemoveSelectedDataFiles(list, selected);
  EXPECT_EQ(Positions(list), (std::vector<int>{0, 2, -4}));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, false}));
  ExpectPaired(list);

  // New row i takes the old row order[i], so {2, 0, 1} turns 0, 2, -4 into -4, 0, 2.
  ReorderDataFiles(list, {2, 0, 1});
  EXPECT_EQ(Positions(list), (std::vector<int>{-4, 0, 2}));
  EXPECT_EQ(list.FileTestParameters[0].FileName, "/d/new.dat");
  ExpectPaired(list);
  // A repeated index and a list that is too short are both refused, and the order stays as it was.
  EXPECT_THROW(ReorderDataFiles(list, {0, 0, 1}), EMarelogError);
  EXPECT_THROW(ReorderDataFiles(list, {0, 1}), EMarelogError);
  EXPECT_EQ(Positions(list), (std::vector<int>{-4, 0, 2}));

  RemoveAllDataFiles(list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(list.OldPosition.empty());
}

TEST(DataFileList, RowCellsFilterAndProgressText) {
  TDataFileTestParameters P;
  P.FileName = "/d/a.txt";
  P.FormatDataFile = "ASCII";
  P.ExtendedFileFormatInfo = "ASCII (Marelog)";
  P.TotalChanNo = 3;
  P.SampleFreq = 1.0 / 3.0;
  P.HeadLineNo = 12;
  P.FirstColumnTime = true;
  EXPECT_EQ(DataFileRowCells(P), (std::vector<std::string>{"/d/a.txt", "ASCII (Marelog)", "3",
                                                           "0.333333", " ", "12", "Yes"}));
  // HeadLineNo and FirstColumnTime are still set from above, yet their cells turn blank for this
  // binary format.
  P.FormatDataFile = "BinaerGWK16Bit";
  P.SampleFreq = 0.0;
  P.TestSpecPar.WaterDepth = 0.75;
  const auto cells = DataFileRowCells(P);
  EXPECT_EQ(cells[3], " ");
  EXPECT_EQ(cells[4], "0.75");
  EXPECT_EQ(cells[5], " ");
  EXPECT_EQ(cells[6], " ");
  EXPECT_TRUE(NeedsKVXDTXInfo("BinaerGWK16Bit"));
  EXPECT_FALSE(NeedsKVXDTXInfo("BinaerGWK16BitMarelog"));

  // The first list fills the combined entry, the second gives one entry per mask; *.txt therefore
  // has no entry of its own.
  EXPECT_EQ(DataFileOpenDialogFilter("*.dat *.txt", "*.dat *.kvx"),
            "All Files (*.*)|*.*|All Data File Types (*.dat *.txt)|*.dat; *.txt|*.dat|*.dat|"
            "*.kvx|*.kvx");
  // The added count is derived: 10 scanned less 2 invalid less 1 already listed gives 7.
  EXPECT_EQ(AddDirectoryProgressText("/d/x.dat", 10, 10, 2, 1),
            "Adding file: /d/x.dat\r- Scanned: 10/10 files\r- Added: 7 files\r- Invalid: 2 "
            "files\r- Already in list: 1 files");
}
