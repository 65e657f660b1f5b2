/*
 * Checks the take-over of a chosen file list and of a Details grid's cells on plain data, without
 * a window. A first take-over into empty inputs, with only negative old positions, fills the
 * per-file arrays from the headers. The tests then overwrite some of those arrays, so that a value
 * can be traced to its file, and run a second take-over or a grid apply on the same inputs. Order
 * matters: arrays set by hand must follow the first take-over and precede the second.
 */
#include "analysis/directional/directional_file_list.h"

#include <gtest/gtest.h>

namespace {

TDataFileTestParameters Header(const std::string& name, double fs, double depth = 0.5) {
  TDataFileTestParameters p;
  p.FileName = name;
  p.FormatDataFile = "ASCII";
  p.SampleFreq = fs;
  p.TestSpecPar.WaterDepth = depth;
  p.LengthScale = 1.0;
  p.HeadLineNo = 2;
  p.ProjectTitle = "title " + name;
  return p;
}

// Three gauges on channels 1 to 3, spaced 1 apart in x. Calls with the same x give identical
// arrays and a different x gives differing ones, which decides whether the old files share an
// array.
WaveGaugeRecordArray Gauges(double x) {
  WaveGaugeRecordArray g(3);
  for (std::size_t k = 0; k < g.size(); ++k) {
    g[k].ChannelNo = static_cast<std::int32_t>(k + 1);
    g[k].XCoord = x + static_cast<double>(k);
  }
  return g;
}

// Three files a, b, c whose values differ per file.
TDirectionalInputs ThreeFiles() {
  TDirectionalInputs in;
  TDataFileList list;
  list.FileTestParameters = {Header("a", 10), Header("b", 20), Header("c", 40)};
  // A negative entry marks a new file; the tests write -(i + 1) for place i.
  list.OldPosition = {-1, -2, -3};
  TakeOverDirectionalFileList(in, list, "1. Jan 2026");
  // Set by hand because a new file starts with 0 points to skip, no gauges and an empty DrawnBy,
  // which would not tell the files apart.
  in.PointsToSkipStart = {1, 2, 3};
  in.WaveGaugeSetup = {Gauges(0), Gauges(10), Gauges(20)};
  in.ProjectInfoDrawnBy = {"A", "B", "C"};
  return in;
}

TEST(DirectionalFileList, ReorderedFilesKeepTheirOwnValues) {
  TDirectionalInputs in = ThreeFiles();
  // The dialog moved c to the top and appended a new file d.
  TDataFileList list;
  // No old file holds 99, so a header value wrongly taken for an old file would show in
  // SampleFreq.
  list.FileTestParameters = {Header("c", 99), Header("a", 99), Header("b", 99),
                             Header("d", 80, 0.7)};
  // Entry i is the old index of the file now at place i: c comes from 2, a from 0, b from 1. The
  // old frequencies {10, 20, 40} thus become {40, 10, 20}, followed by 80 from d's header.
  list.OldPosition = {2, 0, 1, -4};
  TakeOverDirectionalFileList(in, list, "2. Feb 2026");
  ASSERT_EQ(in.NoDataFiles, 4);
  EXPECT_EQ(in.FileNames, (TDynamicVectorString{"c", "a", "b", "d"}));
  EXPECT_EQ(in.SampleFreq, (TDynamicVector{40, 10, 20, 80}));  // old values, not the headers'
  EXPECT_EQ(in.PointsToSkipStart, (TDynamicVectorInteger{3, 1, 2, 0}));
  EXPECT_EQ(in.ProjectInfoDrawnBy, (TDynamicVectorString{"C", "A", "B", ""}));
  EXPECT_EQ(in.WaveGaugeSetup[0][0].XCoord, 20.0);
  EXPECT_EQ(in.WaveGaugeSetup[1][0].XCoord, 0.0);
  EXPECT_TRUE(in.WaveGaugeSetup[3].empty());  // old arrays differ: nothing shared
  EXPECT_EQ(in.WaterDepth[3], 0.7);
  EXPECT_EQ(in.ProjectInfoTitle[3], "title d");
  // The old files were stamped "1. Jan 2026" by the first take-over, so they too get the new date.
  EXPECT_EQ(in.ProjectInfoDate, TDynamicVectorString(4, "2. Feb 2026"));
  EXPECT_EQ(in.EditDataFiles, "4 files selected");
  EXPECT_EQ(in.EditSampleFreq, "See Details");
  EXPECT_EQ(in.EditPointsToSkipStart, "See Details");
  // Every file has 2 head lines, so the edit shows the common value instead of "See Details".
  EXPECT_EQ(in.EditNoHeadlines, "2");
}

TEST(DirectionalFileList, SharedGaugeArrayAndSummaries) {
  struct TCase {
    const char* Name;
    double OldFs0, OldFs1, NewFs;  // sample frequencies of two old files and a new one
    bool SameGauges;
    const char* FsText;
    bool NewGetsGauges;
  };
  // In the first case the new file's frequency of 0 counts as no value and leaves the common "50"
  // standing, whereas 25 in the third case breaks it.
  const TCase cases[] = {
      {"equal old values, new without", 50, 50, 0, true, "50", true},
      {"old values differ", 50, 100, 0, true, "See Details", true},
      {"new value differs", 50, 50, 25, true, "See Details", true},
      {"gauge arrays differ", 50, 50, 50, false, "50", false},
  };
  for (const TCase& c : cases) {
    TDirectionalInputs in;
    TDataFileList first;
    first.FileTestParameters = {Header("a", c.OldFs0), Header("b", c.OldFs1)};
    first.OldPosition = {-1, -2};
    TakeOverDirectionalFileList(in, first, "d");
    in.WaveGaugeSetup = {Gauges(0), Gauges(c.SameGauges ? 0 : 5)};
    TDataFileList list;
    // The headers of a and b now say 1, yet "50" is expected: the summary is built from the kept
    // values.
    list.FileTestParameters = {Header("a", 1), Header("b", 1), Header("n", c.NewFs)};
    list.OldPosition = {0, 1, -3};
    TakeOverDirectionalFileList(in, list, "d");
    EXPECT_EQ(in.EditSampleFreq, c.FsText) << c.Name;
    EXPECT_EQ(!in.WaveGaugeSetup[2].empty(), c.NewGetsGauges) << c.Name;
    EXPECT_EQ(in.EditPointsToSkipStart, "0") << c.Name;
  }
  // All files new: the skip edits show "0", the others come from file 0.
  TDirectionalInputs fresh;
  TDataFileList list;
  list.FileTestParameters = {Header("x", 0, 0.0)};
  list.OldPosition = {-1};
  TakeOverDirectionalFileList(fresh, list, "d");
  // A single file shows its name, not a count.
  EXPECT_EQ(fresh.EditDataFiles, "x");
  EXPECT_EQ(fresh.EditSampleFreq, "");  // 0 shows an empty edit
  EXPECT_EQ(fresh.EditPointsToSkipEnd, "0");
}

TEST(DirectionalFileList, DetailsGridStoppingAtABadCellStillReportsTheChange) {
  TDirectionalInputs in = ThreeFiles();
  in.SampleFreq = {10, 20, 40};
  const TDirectionalDetailsApply r =
      ApplyDirectionalDetailCells(in, TDirectionalDetail::SampleFreq, {"15", "x", "50"});
  EXPECT_EQ(r.BadRow, 1);
  EXPECT_EQ(r.Message, "Not a valid floating point");
  EXPECT_TRUE(r.Changed);  // row 0 was stored: the results are no longer valid
  // Row 2 was never reached, so it keeps 40 although its cell "50" is a valid number.
  EXPECT_EQ(in.SampleFreq, (TDynamicVector{15, 20, 40}));

  // All three spellings convert to 15, the comma being taken as a decimal separator. Row 0 already
  // held 15; rows 1 and 2 change from 20 and 40.
  const TDirectionalDetailsApply same =
      ApplyDirectionalDetailCells(in, TDirectionalDetail::SampleFreq, {"15", "15.0", "15,0"});
  EXPECT_EQ(same.BadRow, -1);
  EXPECT_TRUE(same.Changed);
  EXPECT_EQ(same.EditText, "15");

  // "T" and "t" count as different, so the texts have no common value.
  const TDirectionalDetailsApply texts =
      ApplyDirectionalDetailCells(in, TDirectionalDetail::ProjectTitle, {"T", "t", "T"});
  EXPECT_FALSE(texts.Changed);  // report texts never invalidate the results
  EXPECT_EQ(texts.EditText, "See Details");
  // "2.5" is a number but no integer: the validator and its message follow from the kind of
  // detail.
  const TDirectionalDetailsApply skip =
      ApplyDirectionalDetailCells(in, TDirectionalDetail::PointsToSkipStart, {"1", "2", "2.5"});
  EXPECT_EQ(skip.BadRow, 2);
  EXPECT_EQ(skip.Message, "Not a valid integer");
  EXPECT_FALSE(skip.Changed);  // rows 0 and 1 held these values already
}

}  // namespace
