/*
 * Exercises the data part of the analysis inputs without a window. The helpers build a file list,
 * merge it into a TReflectionInputs and fill in recognisable per-file values; the tests then
 * change one thing and compare arrays, messages or edit texts. ThreeFiles is the common base, and
 * ValidInputs turns it into inputs that pass the value checks. The merge has to come first in
 * these helpers, because it gives the per-file arrays the entries that are then written by index.
 */
#include "analysis/reflection/reflection_inputs.h"

#include <gtest/gtest.h>

#include "presentation/edit_rules.h"

namespace {

// The four channels matter to the value checks: channel 5 is refused because of them, while 1 to 3
// pass. A depth left at 0 stands for a header that gives none.
TDataFileTestParameters Header(const std::string& name, double fs, double depth = 0.0) {
  TDataFileTestParameters p;
  p.FileName = name;
  p.FormatDataFile = "ASCII";
  p.TotalChanNo = 4;
  p.SampleFreq = fs;
  p.LengthScale = 1.0;
  p.TestSpecPar.WaterDepth = depth;
  p.TestSpecPar.WavePeriod = 1.5;
  p.ProjectTitle = "title " + name;
  return p;
}

// Three files a, b, c with their own slope, second period and channels.
TReflectionInputs ThreeFiles() {
  TReflectionInputs in;
  TDataFileList list;
  for (const char* n : {"a", "b", "c"}) {
    bool dup = false;
    AppendDataFile(list, Header(n, 20.0, 0.5), dup);
  }
  // The merge sizes the arrays to three files and the default three gauges, so the indexed writes
  // below are only valid after it.
  MergeAddedFiles(in, list, "1. Jan 2026");
  for (int i = 0; i < 3; ++i) {
    in.SeaBedSlope[i] = 0.01 * (i + 1);
    in.WavePeriod2[i] = 2.0 + i;
    // The number tells file and gauge apart after a move: file c (i = 2) has 21, 22, 23, so a
    // first channel of 21 can only have come from c.
    for (int g = 0; g < 3; ++g) in.GaugeChannelNo[i][g] = 10 * i + g + 1;
  }
  return in;
}

TDataFileList ListOf(const TReflectionInputs& in, const std::vector<int>& oldPositions,
                     const std::vector<std::string>& newNames) {
  TDataFileList list;
  for (int o : oldPositions) {
    list.FileTestParameters.push_back(in.FilesTestParameters[o]);
    list.OldPosition.push_back(o);
  }
  for (const std::string& n : newNames) {
    list.FileTestParameters.push_back(Header(n, 25.0, 0.7));
    list.OldPosition.push_back(-1);
  }
  return list;
}

// Each case lists the old positions kept, the names added and the values expected per file
// afterwards. The arrays must follow OldPosition and not the row: with {2, 0, 1} row 0 takes file
// c's slope 0.03, second period 4 and first channel 21.
TEST(ReflectionInputs, AddFilesMergeMovesInputsWithTheirFiles) {
  struct TCase {
    const char* Name;
    std::vector<int> Old;
    std::vector<std::string> New;
    std::vector<std::string> Names;
    std::vector<double> Slopes, Periods2, Fs;
    std::vector<int> Channel1;
  };
  const TCase cases[] = {
      {"reorder",
       {2, 0, 1},
       {},
       {"c", "a", "b"},
       {0.03, 0.01, 0.02},
       {4, 2, 3},
       {20, 20, 20},
       {21, 1, 11}},
      {"remove first", {1, 2}, {}, {"b", "c"}, {0.02, 0.03}, {3, 4}, {20, 20}, {11, 21}},
      // The new file takes the removed file's place: nothing of it stays with the new one.
      {"remove and add",
       {1, 2},
       {"d"},
       {"b", "c", "d"},
       {0.02, 0.03, 0.0},
       {3, 4, 0.0},
       {20, 20, 25},
       {11, 21, 0}},
      {"add in front of old",
       {2},
       {"d", "e"},
       {"c", "d", "e"},
       {0.03, 0, 0},
       {4, 0, 0},
       {20, 25, 25},
       {21, 0, 0}},
  };
  for (const TCase& k : cases) {
    // Fresh inputs for each case, since the merge rewrites them and the positions in Old refer to
    // the order a, b, c.
    TReflectionInputs in = ThreeFiles();
    // ListOf returns its own copy of the test parameters, so the merge can rewrite the inputs
    // while it reads the list.
    const TMergeResult m = MergeAddedFiles(in, ListOf(in, k.Old, k.New), "2. Feb 2026");
    EXPECT_EQ(in.FileNames, k.Names) << k.Name;
    EXPECT_EQ(in.SeaBedSlope, k.Slopes) << k.Name;
    EXPECT_EQ(in.WavePeriod2, k.Periods2) << k.Name;
    EXPECT_EQ(in.SampleFreq, k.Fs) << k.Name;
    ASSERT_EQ(in.GaugeChannelNo.size(), k.Names.size()) << k.Name;
    for (std::size_t i = 0; i < k.Names.size(); ++i) {
      EXPECT_EQ(in.GaugeChannelNo[i][0], k.Channel1[i]) << k.Name << " file " << i;
      // Kept files get the new date as well, although ThreeFiles had merged them with another one.
      EXPECT_EQ(in.ProjectInfoDate[i], "2. Feb 2026");
      EXPECT_EQ(in.ProjectInfoTitle[i], "title " + k.Names[i]) << k.Name;
    }
    EXPECT_FALSE(m.AllNew);
    EXPECT_EQ(in.HeadLineNo.size(), k.Names.size());
    // Three gauges have two distances, each measured from gauge 1.
    EXPECT_EQ(in.DistanceGauges1N[0].size(), 2u);
  }
}

TEST(ReflectionInputs, MergedEditTextsFollowTheReferenceFile) {
  TReflectionInputs in;
  TDataFileList list;
  bool dup = false;
  AppendDataFile(list, Header("a", 20.0, 0.5), dup);
  // Nothing was in the inputs before, so the one file is new and serves as the reference at
  // position 0.
  TMergeResult m = MergeAddedFiles(in, list, "d");
  EXPECT_TRUE(m.AllNew);
  TMergedEditTexts t = MergedEditTexts(in, m);
  // With only new files the calibration edit shows a ready-made function, while the channel edit
  // stays empty for the user to fill.
  EXPECT_EQ(t.Calib[0], "1.0*X");
  EXPECT_EQ(t.Channel[0], "");
  EXPECT_EQ(t.SampleFreq, "20");
  EXPECT_EQ(t.SkipStart, "0");
  EXPECT_EQ(t.SeabedSlope, "0");
  // File a now has values of its own, which the next merge must show as those of the reference
  // file.
  in.GaugeChannelNo[0] = {1, 2, 3};
  in.GaugeCalibFunction[0] = {"X", "X", "X"};
  // A new file without a sample frequency does not make the edit differ; one with 25 Hz does.
  TDataFileList next = ListOf(in, {0}, {});
  // Added by hand because ListOf gives each new file 25 Hz, and this step needs a header with 0.
  next.FileTestParameters.push_back(Header("b", 0.0));
  next.OldPosition.push_back(-1);
  m = MergeAddedFiles(in, next, "d");
  t = MergedEditTexts(in, m);
  EXPECT_EQ(t.SampleFreq, "20");
  EXPECT_EQ(t.Channel[1], "2");
  EXPECT_EQ(t.Calib[2], "X");
  // Positions refer to the inputs after the last merge: 0 is still a, and b is dropped. The rates
  // are now 20 and 25, so the edit can show no common value.
  next = ListOf(in, {0}, {"c"});
  m = MergeAddedFiles(in, next, "d");
  EXPECT_EQ(MergedEditTexts(in, m).SampleFreq, kSeeDetails);
}

TEST(ReflectionInputs, TimeDomainXCoordOfEachType) {
  const TDynamicVector d{1.0, 2.0};
  EXPECT_DOUBLE_EQ(ResolveTimeDomainXCoord(0, d, 7.0), 0.0);
  EXPECT_DOUBLE_EQ(ResolveTimeDomainXCoord(1, d, 7.0), 1.0);  // (0 + 1 + 2) / 3
  // Three distances mean four gauges, gauge 1 counting with coordinate 0: (0 + 0.3 + 0.7 + 1.1) /
  // 4 = 0.525.
  EXPECT_DOUBLE_EQ(ResolveTimeDomainXCoord(1, {0.3, 0.7, 1.1}, 0.0), 2.1 / 4.0);
  EXPECT_DOUBLE_EQ(ResolveTimeDomainXCoord(2, d, 7.0), 2.0);
  EXPECT_DOUBLE_EQ(ResolveTimeDomainXCoord(3, d, 7.0), 7.0);
}

TEST(ReflectionInputs, GaugeRowsShrinkAndGrowKeepingTheFirstGauges) {
  TReflectionInputs in = ThreeFiles();
  ResizeGaugeArrays(in, 5);
  // The texts are set while there are five gauges, so the shrink to three has something to discard
  // in the last two.
  for (int i = 0; i < 3; ++i) in.GaugeCalibFunction[i] = {"1*X", "2*X", "3*X", "4*X", "5*X"};
  ResizeGaugeArrays(in, 3);
  ResizeGaugeArrays(in, 5);
  for (int i = 0; i < 3; ++i) {
    // Gauge 3 survives both resizes with its channel from ThreeFiles, 3, 13 or 23. Gauges 4 and 5
    // must come back as 0 or empty and not with their former values.
    EXPECT_EQ(in.GaugeChannelNo[i][2], 10 * i + 3);
    EXPECT_EQ(in.GaugeChannelNo[i][3], 0);
    EXPECT_EQ(in.GaugeCalibFunction[i][2], "3*X");
    EXPECT_EQ(in.GaugeCalibFunction[i][4], "");
    EXPECT_EQ(in.DistanceGauges1N[i].size(), 4u);
  }
}

// Valid inputs of two files with three gauges.
TReflectionInputs ValidInputs() {
  TReflectionInputs in = ThreeFiles();
  // The loop covers all three files. Channels are distinct and within the header's four, distances
  // increase, and the slope of 0 also suits bichromatic waves, so a case that changes one value
  // can fail only on that.
  for (int i = 0; i < 3; ++i) {
    in.GaugeChannelNo[i] = {1, 2, 3};
    in.GaugeCalibFunction[i] = {"X", "X", "X"};
    in.DistanceGauges1N[i] = {0.3, 0.7};
    in.WaterDepth[i] = 0.5;
    in.SeaBedSlope[i] = 0.0;
  }
  return in;
}

// Index is the zero-based position of the edit among its kind, not the file: channel index 2 is
// gauge 3, but distance index 1 is also gauge 3, as distances start at gauge 2. For single edits
// it stays 0, even when the fault is in another file.
TEST(ReflectionInputs, ValueChecksInTheirOrderWithMessageAndControl) {
  using C = TReflectionControl;
  struct TCase {
    const char* Name;
    int WaveType;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*Change)(TReflectionInputs&);
    const char* Message;
    C Control;
    int Index;
  };
  const TCase cases[] = {
      {"headlines", 0, [](TReflectionInputs& in) { in.HeadLineNo[1] = -1; },
       "The number of headlines must be greater or equal to zero", C::EditNoHeadlines, 0},
      {"skip -1 irregular is automatic", 0,
       [](TReflectionInputs& in) { in.PointsToSkipStart[0] = -1; }, "", C::None, 0},
      {"skip -2 irregular", 0, [](TReflectionInputs& in) { in.PointsToSkipEnd[2] = -2; },
       "Number of points must be greater than or equel to zero (or -1 for automatic)!",
       C::EditPointsToSkipEnd, 0},
      {"skip -1 regular", 1, [](TReflectionInputs& in) { in.PointsToSkipStart[0] = -1; },
       "Number of points must be greater than or equel to zero (automatic not allowed)!",
       C::EditPointsToSkipStart, 0},
      {"channel 0", 0, [](TReflectionInputs& in) { in.GaugeChannelNo[1][2] = 0; },
       "The given channel no. is less or equal to zero", C::GaugeChannel, 2},
      {"channel above count names file, gauge and numbers", 0,
       [](TReflectionInputs& in) { in.GaugeChannelNo[0][1] = 5; },
       "The given channel no. is greater than the total channel no.\n"
       "a, gauge 2: channel 5, the file has 4",
       C::GaugeChannel, 1},
      {"same channel", 0, [](TReflectionInputs& in) { in.GaugeChannelNo[0][2] = 1; },
       "The same channel can not be used for two gauges", C::GaugeChannel, 2},
      {"calibration", 0, [](TReflectionInputs& in) { in.GaugeCalibFunction[2][1] = "2*"; },
       "Error in calibration function: 2*", C::GaugeCalib, 1},
      {"sample frequency", 0, [](TReflectionInputs& in) { in.SampleFreq[1] = 0.0; },
       "The sample frequency must be greater than zero", C::EditSampleFreq, 0},
      {"distance zero", 0, [](TReflectionInputs& in) { in.DistanceGauges1N[0][1] = 0.0; },
       "The distance between gauge 1 and 3 must be greater than zero", C::GaugeDistance, 1},
      {"distances 2.0 and 1.5", 0,
       [](TReflectionInputs& in) {
         // Both distances are above zero, so the earlier test passes and the order test is the one
         // that fails, at the second distance.
         in.DistanceGauges1N[1] = {2.0, 1.5};
       },
       "The distance between gauge 1 and 3 must be greater than the distance between gauge 1 and 2",
       C::GaugeDistance, 1},
      {"depth", 0, [](TReflectionInputs& in) { in.WaterDepth[2] = 0.0; },
       "The water depth must be greater than zero", C::EditWaterDepth, 0},
      {"bichromatic slope", 2, [](TReflectionInputs& in) { in.SeaBedSlope[0] = 0.01; },
       "Bicromatic analysis requires currently horizontal sea bed", C::EditSeabedSlope, 0},
      // |s| * D_last > 0.5 h: 0.36 * 0.7 = 0.252 > 0.25, 0.35 * 0.7 = 0.245 passes.
      {"slope too large", 0, [](TReflectionInputs& in) { in.SeaBedSlope[1] = -0.36; },
       "The water depth variation in different gauges is too large for specified sea bed slope",
       C::EditSeabedSlope, 0},
      {"slope just fits", 0, [](TReflectionInputs& in) { in.SeaBedSlope[1] = 0.35; }, "", C::None,
       0},
  };
  for (const TCase& k : cases) {
    TReflectionInputs in = ValidInputs();
    k.Change(in);
    const TInputCheck c = CheckInputValues(in, k.WaveType, TReflectionOptions());
    EXPECT_EQ(c.Message, k.Message) << k.Name;
    EXPECT_EQ(c.Control, k.Control) << k.Name;
    EXPECT_EQ(c.Index, k.Index) << k.Name;
  }
}

// Takes edit texts through the two stages of Start Calculation: first that nothing is left empty,
// then the transfer into the arrays with the gauge count test.
TEST(ReflectionInputs, EditTextsAndGaugeCountChecks) {
  TReflectionInputs in = ValidInputs();
  TReflectionEditTexts t;
  t.DataFiles = "3 files selected";
  t.NoHeadlines = "0";
  t.NoGauges = "2";
  t.SampleFreq = kSeeDetails;
  // The decimal comma is deliberate: it must be stored as 0.6.
  t.WaterDepth = "0,6";
  t.SeabedSlope = "0";
  t.LengthScale = "1";
  t.SkipStart = t.SkipEnd = "0";
  t.Channel = {"1", "2"};
  t.Calib = {"X", "X"};
  // Two gauges need one distance; it is the only empty text here, so it must be the control
  // reported.
  t.Distance = {""};
  EXPECT_EQ(CheckEmptyEdits(t, true).Control, TReflectionControl::GaugeDistance);
  t.Distance = {"0.4"};
  EXPECT_TRUE(CheckEmptyEdits(t, true).Passed());
  t.CrossModeSeparation = true;
  // The edits ask for two gauges, one fewer than cross-mode separation needs.
  EXPECT_EQ(TakeEditTexts(t, in).Message,
            "Number of gauges must be minimum 3 when cross-mode separation is enabled");
  t.CrossModeSeparation = false;
  in = ValidInputs();
  // A rate that differs from the other files shows whether the stored values are really kept under
  // "See Details".
  in.SampleFreq[2] = 30.0;
  ASSERT_TRUE(TakeEditTexts(t, in).Passed());
  EXPECT_EQ(in.NoGauges, 2);
  EXPECT_EQ(in.SampleFreq[2], 30.0);  // "See Details" keeps the stored values
  EXPECT_EQ(in.WaterDepth[1], 0.6);
  // The rows shrink from two distances to one with the gauge count, and the single text goes to
  // each file, the last included.
  EXPECT_EQ(in.DistanceGauges1N[2], TDynamicVector{0.4});
}

// The second argument selects the input: here 1 is the header lines, 11 the water depth, 6 the
// calibration function and 104 the remarks. The third is the zero-based gauge where the input has
// one per gauge.
TEST(ReflectionInputs, DetailsCellsAreAllCheckedBeforeAnyIsStored) {
  TReflectionInputs in = ValidInputs();
  in.WaterDepth = {0.5, 0.5, 0.6};
  EXPECT_EQ(DetailsCellTexts(in, 11, 0), (std::vector<std::string>{"0.5", "0.5", "0.6"}));
  // A bad third cell: the first two are not stored.
  TDetailsApply a = ApplyDetailsCells(in, 1, 0, {"3", "4", "x"});
  EXPECT_EQ(a.BadRow, 2);
  EXPECT_EQ(a.Message, "Not a valid integer");
  // The first cell, "3", was a good number, yet the old 0 must remain because row 2 failed.
  EXPECT_EQ(in.HeadLineNo[0], 0);
  // "0,5" reads as the stored 0.5, so this is no change; the third file still differs, hence no
  // common text.
  a = ApplyDetailsCells(in, 11, 0, {"0,5", "0.5", "0.6"});
  EXPECT_TRUE(a.Changed == false);
  EXPECT_EQ(a.EditText, kSeeDetails);
  // Only the third file changes, from 0.6 to 0.5, which makes the three equal and lets the edit
  // show the number again.
  a = ApplyDetailsCells(in, 11, 0, {"0.5", "0.5", "0,5"});
  EXPECT_TRUE(a.Changed);
  EXPECT_EQ(a.EditText, "0.5");
  EXPECT_EQ(in.WaterDepth[2], 0.5);
  // A remark keeps its ','; a calibration function too.
  a = ApplyDetailsCells(in, 104, 0, {"wave 1, run 2", "b", "c"});
  EXPECT_EQ(in.ProjectInfoRemarks[0], "wave 1, run 2");
  // Tag 1 addresses the second gauge. The comma separates the arguments of max and would break the
  // function if it became a point.
  a = ApplyDetailsCells(in, 6, 1, {"X", "X", "max(X,1)"});
  EXPECT_EQ(in.GaugeCalibFunction[2][1], "max(X,1)");
  EXPECT_EQ(a.EditText, kSeeDetails);
  EXPECT_EQ(CleanDetailsCell(5, "1,5"), "1.5");
  EXPECT_EQ(CleanDetailsCell(101, "1,5"), "1,5");
}

}  // namespace
