/*
 * Drives the signal window's rules without a window: each test fills a model, calls the exit
 * functions in the order a user would leave the edits, and compares texts, rows and messages. Most
 * tests start from an ASCII model with a ready channel table and run the channel edit's exit
 * first, because the later steps need its channel row. A scripted prompt stands in for the user in
 * the time-column question.
 */
#include "calibration/show_signal_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "calibration/signal_pages.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

using namespace marelog::testing;

namespace {

// An ASCII file of n channels; with zero offsets and calibration "X" unless given.
TShowSignalModel AsciiModel(const std::string& file, int n, bool timeColumn = false) {
  // The header fields are set directly, without AcceptDataFileHeader, so M.SampleFreq stays 0
  // until an exit or PreparePlot reads the "100" from the edit. The channel edit keeps its default
  // "All".
  TShowSignalModel M;
  M.FileName = file;
  M.In.EditDataFiles = file;
  M.FileTestParameters.FileName = file;
  M.FileTestParameters.FormatDataFile = "ASCII";
  M.FileTestParameters.TotalChanNo = n;
  M.FileTestParameters.FirstColumnTime = timeColumn;
  for (int c = 1; c <= n; ++c) {
    ChannelRecord r;
    r.ChannelNo = c;
    r.CalibFunction = "X";
    M.FileTestParameters.Channel.push_back(r);
  }
  M.In.EditNoHeadlines = "0";
  M.In.EditSampleFreq = "100";
  return M;
}

// Each test gets its own directory, file and prompt, so no answers or messages carry over.
class ShowSignalRules : public ::testing::Test {
 protected:
  // The file has to exist because PreparePlot refuses a missing one; its content plays no part in
  // these rules.
  ShowSignalRules() { WriteFileBytes(dir / "run.dat", "1 2 3\r\n"); }
  std::string File() const { return (dir / "run.dat").string(); }
  TempDir dir;
  TScriptedPrompt prompt;
};

TEST_F(ShowSignalRules, OneCalibrationFunctionGoesToEveryChannel) {
  TShowSignalModel M = AsciiModel(File(), 3);
  // The default "All" selects channels 1 to 3 and fills the row with the table's "X" functions.
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  M.In.CheckBoxIncludeCalib = true;
  M.In.EditGauge1CalibCoef = "0.5*X";
  ASSERT_TRUE(EditGauge1CalibCoefExit(M).Accepted());
  std::int32_t perPage = 0;
  ASSERT_TRUE(PreparePlot(M, perPage).Accepted());
  EXPECT_EQ(M.Gauge1CalibFunction[0], (TDynamicVectorString{"0.5*X", "0.5*X", "0.5*X"}));
  // The page edit still holds its default "All", which is not an integer and therefore selects all
  // data.
  EXPECT_EQ(perPage, kAllDataPerPage);

  M.In.EditGauge1CalibCoef = "0.5*X;0.3*X";
  ASSERT_TRUE(EditGauge1CalibCoefExit(M).Accepted());
  // Two functions are neither one for all nor one for each of the three channels.
  const TSignalCheck c = PreparePlot(M, perPage);
  EXPECT_EQ(c.Message,
            "The number of calibration functions does not match the number of given channels");
  EXPECT_EQ(c.Focus, TSignalEdit::CalibCoef);
}

TEST_F(ShowSignalRules, OneOffsetGoesToEveryChannelAndTwoOfThreeAreRefused) {
  TShowSignalModel M = AsciiModel(File(), 3);
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  M.In.CheckBoxCustomOffset = true;
  M.In.EditOffset = "0.1";
  ASSERT_TRUE(EditOffsetExit(M).Accepted());
  std::int32_t perPage = 0;
  ASSERT_TRUE(PreparePlot(M, perPage).Accepted());
  // The single 0.1 has been repeated for the three channels.
  EXPECT_EQ(M.Offset[0], (TDynamicVector{0.1, 0.1, 0.1}));
  M.In.EditOffset = "0.1;0.2";
  ASSERT_TRUE(EditOffsetExit(M).Accepted());
  EXPECT_EQ(PreparePlot(M, perPage).Message,
            "The number of offsets does not match the number of given channels");
  // Without the boxes the signal stays in volts with no offset.
  M.In.CheckBoxCustomOffset = false;
  // The row still holds two offsets, but with the box cleared it is replaced by zeros and the
  // count no longer matters.
  ASSERT_TRUE(PreparePlot(M, perPage).Accepted());
  EXPECT_EQ(M.Offset[0], (TDynamicVector{0, 0, 0}));
  EXPECT_EQ(M.Gauge1CalibFunction[0], (TDynamicVectorString{"X", "X", "X"}));
}

// Each case spoils one input of an otherwise valid model, so the message shows which check
// responded. The last part confirms that valid edits pass and deliver their values.
TEST_F(ShowSignalRules, PlotChecksInOrder) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, which lets them convert to a plain function pointer.
    void (*change)(TShowSignalModel&);
    const char* message;
    TSignalEdit focus;
  };
  const Case cases[] = {
      {"no file", [](TShowSignalModel& M) { M.FileName = "/no/such/file.dat"; },
       "You must enter a valid filename", TSignalEdit::DataFiles},
      {"no head lines", [](TShowSignalModel& M) { M.In.EditNoHeadlines.clear(); },
       "You must specify number of headlines", TSignalEdit::NoHeadlines},
      {"no frequency", [](TShowSignalModel& M) { M.In.EditSampleFreq.clear(); },
       "You must specify the sample frequency", TSignalEdit::SampleFreq},
      {"no offset",
       [](TShowSignalModel& M) {
         // Without the ticked box an empty offset edit would be ignored; the same holds for the
         // calibration box below.
         M.In.CheckBoxCustomOffset = true;
         M.In.EditOffset.clear();
       },
       "You must specify the offset", TSignalEdit::Offset},
      {"no function",
       [](TShowSignalModel& M) {
         M.In.CheckBoxIncludeCalib = true;
         M.In.EditGauge1CalibCoef.clear();
       },
       "You must specify the calibration function", TSignalEdit::CalibCoef},
      {"bad function",
       [](TShowSignalModel& M) {
         M.In.CheckBoxIncludeCalib = true;
         // The calibration edit's exit is not called. PreparePlot reads a single function from the
         // edit itself and finds the error there.
         M.In.EditGauge1CalibCoef = "2*Y";
       },
       "Error in calibration function: 2*Y", TSignalEdit::CalibCoef},
      {"channel above count",
       [](TShowSignalModel& M) {
         // Written straight into the row, past the list parser, so that the plot command's own
         // limit of three channels is what refuses 4.
         M.Gauge1ChannelNo[0] = {1, 4};
       },
       "The given channel no. is greater than the total channel no.", TSignalEdit::Channels},
      {"page of nothing", [](TShowSignalModel& M) { M.In.EditNoDataPerPage = "0"; },
       "Must be greater than or equal to 1", TSignalEdit::NoDataPerPage},
  };
  for (const Case& c : cases) {
    // A fresh model per case keeps one change from hiding the next.
    TShowSignalModel M = AsciiModel(File(), 3);
    ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
    c.change(M);
    std::int32_t perPage = 0;
    const TSignalCheck r = PreparePlot(M, perPage);
    EXPECT_EQ(r.Message, c.message) << c.what;
    EXPECT_EQ(r.Focus, c.focus) << c.what;
  }
  TShowSignalModel M = AsciiModel(File(), 3);
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  M.In.EditNoDataPerPage = "1000";
  // A decimal comma: the exit rewrites the text to 50.5 and stores the number.
  M.In.EditSampleFreq = "50,5";
  ASSERT_TRUE(EditSampleFreqExit(M).Accepted());
  EXPECT_EQ(M.In.EditSampleFreq, "50.5");
  EXPECT_DOUBLE_EQ(M.SampleFreq, 50.5);
  std::int32_t perPage = 0;
  ASSERT_TRUE(PreparePlot(M, perPage).Accepted());
  EXPECT_EQ(perPage, 1000);
}

// Channel 1 is the time column here. The steps share one model, and each sets the edit text and
// the scripted answers it needs.
TEST_F(ShowSignalRules, TimeColumnOfAnAsciiFile) {
  // "All" drops the time column without a question.
  TShowSignalModel M = AsciiModel(File(), 4, true);
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  // The list 1 to 4 lost its first entry, which is the time column.
  EXPECT_EQ(M.Gauge1ChannelNo[0], (TDynamicVectorInteger{2, 3, 4}));
  EXPECT_TRUE(prompt.Messages.empty());
  // 1;2;3 asks once; Yes leaves 2;3.
  M.In.EditGauge1CoulumnNo = "1;2;3";
  prompt.Answers = {TPromptAnswer::Yes};
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  EXPECT_EQ(prompt.Messages.size(), 1u);
  // The text is rebuilt after the exclusion and no longer names channel 1.
  EXPECT_EQ(M.In.EditGauge1CoulumnNo, "2;3");
  // 1;1 asks twice; Yes twice leaves no channel and empty offset and calibration edits.
  prompt.Messages.clear();
  // After the first Yes the second 1 moves into the freed position and must be asked about as
  // well.
  M.In.EditGauge1CoulumnNo = "1;1";
  prompt.Answers = {TPromptAnswer::Yes, TPromptAnswer::Yes};
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  EXPECT_EQ(prompt.Messages.size(), 2u);
  // Excluding the last channel is accepted here; it also clears the offset and calibration edits,
  // as there is nothing left to show.
  EXPECT_TRUE(M.Gauge1ChannelNo[0].empty());
  EXPECT_EQ(M.In.EditOffset, "");
  EXPECT_EQ(M.In.EditGauge1CalibCoef, "");
  // No keeps the channel.
  M.In.EditGauge1CoulumnNo = "1";
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  EXPECT_EQ(M.Gauge1ChannelNo[0], (TDynamicVectorInteger{1}));
}

TEST_F(ShowSignalRules, OffsetsAndFunctionsComeFromTheChannelTable) {
  TShowSignalModel M = AsciiModel(File(), 3);
  M.FileTestParameters.Channel[0].ZeroVolt = 0.1;
  M.FileTestParameters.Channel[1].ZeroVolt = 0.2;
  M.FileTestParameters.Channel[0].CalibFunction = "2*X";
  M.FileTestParameters.Channel[1].CalibFunction = "3*X";
  M.In.EditGauge1CoulumnNo = "1;2";
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  // The values differ, so each edit shows a list in the order of the selected channels.
  EXPECT_EQ(M.In.EditOffset, "0.1;0.2");
  EXPECT_EQ(M.In.EditGauge1CalibCoef, "2*X;3*X");
  M.In.EditGauge1CoulumnNo = "3";
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  // A single channel always gives equal values, so its offset and function are shown alone.
  EXPECT_EQ(M.In.EditOffset, "0");
  EXPECT_EQ(M.In.EditGauge1CalibCoef, "X");
  // Differing functions with an empty one keep the edit's text.
  M.FileTestParameters.Channel[2].CalibFunction = "";
  M.In.EditGauge1CoulumnNo = "1;3";
  // The text is not a valid function, yet it survives, since leaving the channel edit does not
  // parse this edit.
  M.In.EditGauge1CalibCoef = "kept";
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  EXPECT_EQ(M.In.EditGauge1CalibCoef, "kept");
}

// A KVX data set is checked against the channel numbers in its table, not against the channel
// count: 3 is refused although three channels are declared.
TEST_F(ShowSignalRules, KvxChannelsMustBeInTheTable) {
  TShowSignalModel M = AsciiModel(File(), 3);
  M.FileTestParameters.FormatDataFile = "BinaerGWK16BitMarelog";
  M.FileTestParameters.Channel[2].ChannelNo = 5;  // channels 1, 2 and 5
  M.FileTestParameters.Channel[2].SkipStoreXXPoints = 4;
  // Text that no offset from the table could produce, so its survival shows that the refusal came
  // before the offsets were taken.
  M.In.EditOffset = "untouched";
  M.In.EditGauge1CoulumnNo = "1;3";
  const TSignalCheck c = EditGauge1CoulumnNoExit(M, prompt);
  EXPECT_EQ(c.Message, "Channel 3 is not a valid channel number.");
  EXPECT_EQ(M.In.EditOffset, "untouched");
  // The list is kept; the plot refuses it.
  std::int32_t perPage = 0;
  // The offset box is not ticked, so the odd offset text is ignored and the channel check is
  // reached.
  EXPECT_EQ(PreparePlot(M, perPage).Message, "The given channel no. is not valid.");
  M.In.EditGauge1CoulumnNo = "All";
  ASSERT_TRUE(EditGauge1CoulumnNoExit(M, prompt).Accepted());
  // "All" takes the numbers from the table, hence 5 rather than 3.
  EXPECT_EQ(M.Gauge1ChannelNo[0], (TDynamicVectorInteger{1, 2, 5}));
  // Index 2 is the third selected channel, number 5, whose table entry was given a skip of 4.
  EXPECT_EQ(ChannelSkip(M, 2), 4);
  EXPECT_EQ(ChannelSkip(M, 0), 0);
}

// Covers a header without a sample frequency, a KVX header and clearing the file afterwards, all
// on one model.
TEST_F(ShowSignalRules, AcceptingAHeader) {
  TShowSignalModel M;
  M.In.EditSampleFreq = "kept";
  TDataFileTestParameters h;
  h.FormatDataFile = "ASCII";
  h.HeadLineNo = 7;
  h.SampleFreq = 0.0;
  AcceptDataFileHeader(M, "a.dat", h);
  EXPECT_EQ(M.In.EditNoHeadlines, "7");
  EXPECT_EQ(M.In.EditSampleFreq, "kept");  // a frequency of 0 leaves the edit
  // ... and the field follows a valid edit text rather than dropping to 0.
  M.In.EditSampleFreq = "40";
  M.SampleFreq = 40.0;
  AcceptDataFileHeader(M, "a.dat", h);
  // The header's 0 was replaced by the 40 parsed from the edit.
  EXPECT_EQ(M.SampleFreq, 40.0);
  M.In.EditSampleFreq = "kept";
  h.FormatDataFile = "BinaerGWK16Bit";
  h.SampleFreq = 12.5;
  AcceptDataFileHeader(M, "a.kvx", h);
  // The header still says 7 head lines; a KVX data set shows 0 regardless.
  EXPECT_EQ(M.In.EditNoHeadlines, "0");
  EXPECT_EQ(M.In.EditSampleFreq, "12.5");
  EXPECT_TRUE(IsKVXDataSet(M));
  ClearDataFile(M);
  EXPECT_EQ(M.FileName, "");
  EXPECT_TRUE(M.FileTestParameters.Channel.empty());
  // Clearing the file leaves the other edits as they were.
  EXPECT_EQ(M.In.EditSampleFreq, "12.5");
}

// Empty edits may be left without a message, since the plot command asks for the missing text.
TEST(ShowSignalEdits, HeadLinesAndSampleFrequencyMessages) {
  EXPECT_TRUE(EditNoHeadlinesExit("3").Accepted());
  EXPECT_TRUE(EditNoHeadlinesExit("").Accepted());
  EXPECT_FALSE(EditNoHeadlinesExit("x").Accepted());
  EXPECT_FALSE(EditNoHeadlinesExit("-1").Accepted());
  TShowSignalModel M;
  M.In.EditSampleFreq = "abc";
  EXPECT_EQ(EditSampleFreqExit(M).Message, "Not a valid floating point");
  // A valid number this time, so it passes the parser and fails only the check for a positive
  // value.
  M.In.EditSampleFreq = "0";
  EXPECT_EQ(EditSampleFreqExit(M).Message, "Sample frequency must be greater than zero!");
  M.In.EditSampleFreq = "";
  EXPECT_TRUE(EditSampleFreqExit(M).Accepted());
}

}  // namespace
