/*
 * Tests how the per-file inputs of a time series run follow the list of data files and the texts
 * of the edits. A model is built in a temporary folder, changed through the merge, the OK click of
 * the add-files dialog or an exit function of an edit, and then its input vectors are compared
 * file by file. The inputs are parallel vectors with one entry for each file, so the tests give
 * the files different values where a mix-up between positions has to show. Questions to the user
 * go to a scripted prompt that answers Yes and records the messages.
 */
#include "analysis/timeseries/timeseries_file_inputs.h"

#include <gtest/gtest.h>

#include "analysis/timeseries/timeseries_test_support.h"

namespace marelog::testing {
namespace {

TDataFileTestParameters Header(const std::string& name, double sampleFreq, int channels = 2) {
  TDataFileTestParameters P;
  P.FileName = name;
  P.FormatDataFile = "Binary";
  P.SampleFreq = sampleFreq;
  P.LengthScale = 1.0;
  P.TotalChanNo = channels;
  P.TestSpecPar.WaterDepth = 0.8;
  P.TestSpecPar.WavePeriod = 1.5;
  for (int c = 1; c <= channels; ++c) {
    ChannelRecord ch;
    ch.ChannelNo = c;
    ch.ZeroVolt = 0.01 * c;
    ch.CalibFunction = "2*X";
    P.Channel.push_back(ch);
  }
  return P;
}

// The dialog's list: the model's files in the order Order (an old position each, -1 for a new
// file taken from Added).
TDataFileList ListOf(const TTimeSeriesRunModel& m, const std::vector<int>& order,
                     const std::vector<TDataFileTestParameters>& added = {}) {
  TDataFileList list;
  std::size_t next = 0;
  for (int o : order) {
    if (o >= 0) {
      list.FileTestParameters.push_back(m.Inputs.FilesTestParameters[static_cast<std::size_t>(o)]);
      list.OldPosition.push_back(o);
    } else {
      // The at() call throws when the order holds more -1 entries than there are added headers, so
      // a badly written test stops here instead of reading past the end.
      list.FileTestParameters.push_back(added.at(next++));
      // A new file stores the complement of its own list position, which is negative and so cannot
      // be taken for an old position. The header is pushed first, so Count() - 1 is that position:
      // for the third entry it is 2, and ~2 gives -3.
      list.OldPosition.push_back(~static_cast<std::int32_t>(list.Count() - 1));
    }
  }
  return list;
}

TEST(TimeSeriesFileList, ReorderKeepsEveryInputWithItsFile) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  // The values differ from file to file and the rows differ in length, so an input that stays
  // behind when its file moves is caught.
  m.Inputs.SampleFreq = {10.0, 20.0, 30.0};
  m.Inputs.Gauge1ChannelNo = {{1}, {2}, {1, 2}};
  m.Inputs.WaterDepth = {{1.0}, {2.0}, {3.0, 3.5}};
  m.Inputs.ProjectInfoTitle = {"a", "b", "c"};
  const auto names = m.Inputs.Files;
  std::vector<bool> isNew;
  // Third to the front, first removed, one new file at the end.
  const auto list = ListOf(m, {2, 1, -1}, {Header(folder.File("new.bin"), 50.0)});
  EXPECT_EQ(MergeAddedFiles(m, list, "1. Jan 2027", isNew), 0);
  // The flags follow the new order, not the old one: the two kept files come first and the added
  // one is last.
  EXPECT_EQ(isNew, (std::vector<bool>{false, false, true}));
  const auto& in = m.Inputs;
  EXPECT_EQ(in.NoDataFiles, 3);
  EXPECT_EQ(in.Files[0], names[2]);
  // Old position 2 brings 30, old position 1 brings 20, and 50 comes from the header of the new
  // file. The 10 of the removed file is gone.
  EXPECT_EQ(in.SampleFreq, (TDynamicVector{30.0, 20.0, 50.0}));
  EXPECT_EQ(in.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2}));
  EXPECT_EQ(in.WaterDepth[0], (TDynamicVector{3.0, 3.5}));
  EXPECT_EQ(in.ProjectInfoTitle[1], "b");
  // The new file: its header's values, nothing of the removed file.
  EXPECT_TRUE(in.Gauge1ChannelNo[2].empty());
  EXPECT_EQ(in.WaterDepth[2], (TDynamicVector{0.8}));
  EXPECT_EQ(in.WavePeriod1[2], 1.5);
  EXPECT_EQ(in.Gauge1CalibFunctionForcesAndMoments[2], "1.0*X");
  // The date passed to the merge is written for the kept files as well as for the new one.
  EXPECT_EQ(in.ProjectInfoDate, (TDynamicVectorString(3, "1. Jan 2027")));
  EXPECT_EQ(in.ProjectReportRangeEnd, 3);
  EXPECT_EQ(in.HeadLineNo.size(), 3u);
  EXPECT_EQ(m.Choices.EditDataFiles, "3 files selected");
}

TEST(TimeSeriesFileList, RefilledEditsShowCommonValuesOrSeeDetails) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  m.Inputs.SampleFreq = {20.0, 25.0};
  TTimeSeriesEditTexts t;
  // The channel text is set only in the edit, so the new file can get channels 1 and 2 only if the
  // OK click applies the edit after the merge.
  t.Gauge1CoulumnNo = "1;2";
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  // One file added to two whose sample frequencies differ.
  ButtonAddFilesOKClick(m, ListOf(m, {0, 1, -1}, {Header(folder.File("n.bin"), 50.0)}), "today", t,
                        prompt);
  EXPECT_EQ(t.SampleFreq, "See Details");
  // The text See Details stands for differing values and is not stored, so 20 and 25 survive
  // beside the new 50.
  EXPECT_EQ(m.Inputs.SampleFreq, (TDynamicVector{20.0, 25.0, 50.0}));
  EXPECT_EQ(t.Gauge1CoulumnNo, "1;2");
  EXPECT_EQ(m.Inputs.Gauge1ChannelNo[2], (TDynamicVectorInteger{1, 2}));  // the edit reached it
  EXPECT_EQ(t.DataFiles, "3 files selected");
}

TEST(TimeSeriesFileList, AllNewFilesShowTheStartTexts) {
  TTempFolder folder;
  TTimeSeriesRunModel m;
  TTimeSeriesEditTexts t;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TDataFileList list;
  bool already = false;
  for (double fs : {50.0, 0.0, 50.0}) {
    // The count is taken before the header is appended, which gives the distinct names f0.bin,
    // f1.bin and f2.bin.
    AppendDataFile(list, Header(folder.File("f" + std::to_string(list.Count()) + ".bin"), fs),
                   already);
  }
  ButtonAddFilesOKClick(m, list, "today", t, prompt);
  EXPECT_EQ(t.SampleFreq, "50");  // a header without a frequency does not force See Details
  // The second header has frequency 0, yet its file ends with 50, because the common value shown
  // in the edit is stored for all three files.
  EXPECT_EQ(m.Inputs.SampleFreq, (TDynamicVector{50.0, 50.0, 50.0}));
  EXPECT_EQ(t.Gauge1CoulumnNo, "All");  // selects channels 1 and 2 of every file
  EXPECT_EQ(m.Inputs.Gauge1ChannelNo[1], (TDynamicVectorInteger{1, 2}));
  EXPECT_EQ(t.PointsToSkipStart, "0");
  EXPECT_EQ(t.MinForceThreshold, "0");
  EXPECT_TRUE(t.EigenFreq.empty());
  // A flat bed until a slope is given: the edit is not left empty (a run could not start).
  EXPECT_EQ(t.SeaBedSlope, "0");
  EXPECT_EQ(m.Inputs.SeaBedSlope[1], (TDynamicVector{0.0}));
  // The start texts of the calibration and offset edits reach every file.
  EXPECT_EQ(t.Gauge1CalibCoef, "1.0*X");
  EXPECT_EQ(t.Offset, "0");
  // The assertion ends the test on an empty row, since the next line reads its first element.
  ASSERT_FALSE(m.Inputs.Gauge1CalibFunction[2].empty());
  EXPECT_EQ(m.Inputs.Gauge1CalibFunction[2][0], "1.0*X");
  EXPECT_EQ(m.Inputs.Offset[0], (TDynamicVector{0.0}));
}

TEST(TimeSeriesEdits, ChecksAfterStoring) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  // A decimal comma is accepted: 2,5 is stored as 2.5 for all three files.
  EXPECT_TRUE(EditSampleFreqExit(m, "2,5").Accepted());
  EXPECT_EQ(m.Inputs.SampleFreq, (TDynamicVector{2.5, 2.5, 2.5}));
  m.Inputs.SampleFreq = {1.0, 2.0, 3.0};
  // Leaving the edit with See Details is accepted and must not overwrite values that differ
  // between the files.
  EXPECT_TRUE(EditSampleFreqExit(m, "See Details").Accepted());
  EXPECT_EQ(m.Inputs.SampleFreq, (TDynamicVector{1.0, 2.0, 3.0}));
  auto e = EditSampleFreqExit(m, "0");
  ASSERT_EQ(e.Messages.size(), 1u);
  EXPECT_EQ(e.Messages[0].Text, "Sample frequency must be greater than zero!");
  EXPECT_TRUE(e.Focus);
  EXPECT_TRUE(EditPointsToSkipStartExit(m, "-1").Accepted());  // irregular elevations
  // The same text -1 was accepted just before; only the wave type changes here, so the message
  // that follows depends on it alone.
  m.Choices.WaveType = kWaveTypeRegular;
  e = EditPointsToSkipStartExit(m, "-1");
  ASSERT_EQ(e.Messages.size(), 1u);
  EXPECT_EQ(e.Messages[0].Text,
            "Number of points must be greater than or equel to zero (automatic not allowed)!");
  m.Inputs.SeaBedSlope = {{0.1, 0.2}, {0.3}, {}};
  EXPECT_TRUE(EditSeaBedSlopeExit(m, "See Details").Accepted());
  EXPECT_EQ(m.Inputs.SeaBedSlope[0], (TDynamicVector{0.1, 0.2}));
}

TEST(TimeSeriesEdits, TimeColumnAndKvxChannels) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2, 3);
  // With this format and flag the first column holds the time, so channel 1 is not a measuring
  // channel in either file.
  for (auto& P : m.Inputs.FilesTestParameters) {
    P.FormatDataFile = "ASCII";
    P.FirstColumnTime = true;
  }
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  auto e = EditGauge1CoulumnNoExit(m, "All", prompt);
  // All leaves out the time column without a question, which gives channels 2 and 3. The question
  // comes only when channel 1 is named explicitly, as in the next call.
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(m.Inputs.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3}));
  e = EditGauge1CoulumnNoExit(m, "1;3", prompt);
  EXPECT_EQ(prompt.Messages.size(), 2u);  // once per file
  EXPECT_EQ(prompt.Messages[0], "You have selected channel 1 for the file: " + m.Inputs.Files[0] +
                                    " which is autodetected to be time\r\rDo you want to exclude "
                                    "this channel?");
  EXPECT_EQ(m.Inputs.Gauge1ChannelNo[1], (TDynamicVectorInteger{3}));
  // The returned text is the selection after the exclusion: 1;3 without channel 1 is 3.
  EXPECT_EQ(e.Text, "3");

  auto k = MakeElevationModel(folder, 1, 3);
  auto& P = k.Inputs.FilesTestParameters[0];
  P.FormatDataFile = "BinaerGWK16Bit";
  // The file still has three channels, but none is numbered 3. The selection 1;3 must therefore be
  // checked against channel numbers and not against the channel count.
  P.Channel[2].ChannelNo = 5;  // channels 1, 2 and 5
  k.Inputs.Offset = {{0.7}};
  e = EditGauge1CoulumnNoExit(k, "1;3", prompt);
  ASSERT_EQ(e.Messages.size(), 1u);
  EXPECT_EQ(e.Messages[0].Text, "Channel 3 is not a valid channel number.");
  EXPECT_EQ(k.Inputs.Offset[0], (TDynamicVector{0.7}));  // not refreshed
}

}  // namespace
}  // namespace marelog::testing

namespace marelog::testing {
namespace {

TEST(TimeSeriesFileList, LeavingTheDataFileEdit) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  const struct {
    std::string text;
    TDataFilesEditAction action;
  } cases[] = {
      {"", TDataFilesEditAction::Nothing},
      {"3 files selected", TDataFilesEditAction::Nothing},
      {m.Inputs.Files[0], TDataFilesEditAction::Nothing},  // already the only file
      {folder.File("missing.dat"), TDataFilesEditAction::FileMustExist},
  };
  // The text is streamed into the failure message so that a failing row of the table can be told
  // from the others.
  for (const auto& c : cases) EXPECT_EQ(EditDataFilesExitAction(m, c.text), c.action) << c.text;
  auto two = MakeElevationModel(folder, 2);
  // Naming the first file changes nothing when it is the only one, but with two files in the model
  // the same kind of text asks for the list to be replaced.
  EXPECT_EQ(EditDataFilesExitAction(two, two.Inputs.Files[0]), TDataFilesEditAction::ReplaceList);
}

}  // namespace
}  // namespace marelog::testing
