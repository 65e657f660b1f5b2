// Output rule descriptions, rule moves, the data-file list, the delayed-start chain and the rule
// editor's checks.
#include "acquisition/configure_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/number_text.h"

namespace {

// A board with 2 analog output channels (differential) on one element and two digital output
// ports of 8 and 4 lines; one analog input element of 16 / 8 channels, range -10 V to +10 V.
TBoardRecord MixedBoard(const std::string& name = "DT9812") {
  // The channel and line counts differ on purpose, so that the length of a list tells which
  // connection type or port it was built from.
  TBoardRecord b;
  b.Name = name;
  b.Enabled = true;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = 1;
  auto& in = b.AnalogInputCapabilities[0];
  in.NoChannelsReferencedSingleEnded = {16};
  in.NoChannelsDifferential = {8};
  in.LowerRange = -10;
  in.UpperRange = 10;
  // Type 2 makes the lists take the differential counts: 8 input channels here and 2 output
  // channels below, not the 16 and 0 of the single-ended type.
  b.AnalogInputSettings.ChannelType[0] = 2;
  b.AnalogOutputCapabilities.NumberOfSubSystems = 1;
  b.AnalogOutputCapabilities.NoChannelsReferencedSingleEnded = {0};
  b.AnalogOutputCapabilities.NoChannelsDifferential = {2};
  b.AnalogOutputSettings.ChannelType = 2;
  b.DigitalOutputCapabilities.NumberOfSubSystems = 2;
  // Resolution is the number of lines of each port. The bit list adds one entry for all bits, so
  // the ports give 9 and 5 entries.
  b.DigitalOutputCapabilities.Resolution = {8, 4};
  b.DigitalInputCapabilities.NumberOfSubSystems = 3;
  // The third port has just 2 lines, so a list still built from the first port shows up by its
  // length.
  b.DigitalInputCapabilities.Resolution = {8, 8, 2};
  return b;
}

TOutputRulePumpCtrlRecord Named(const std::string& n, bool enabled) {
  TOutputRulePumpCtrlRecord r;
  r.RuleName = n;
  r.Enabled = enabled;
  return r;
}

std::vector<std::string> NamesOf(const TOutputRulePumpCtrlArray& rules) {
  std::vector<std::string> out;
  // The enabled state is folded into the name, so one comparison catches both a wrong order and a
  // rule that left its enabled state behind.
  for (const auto& r : rules) out.push_back(r.RuleName + (r.Enabled ? "+" : "-"));
  return out;
}

// One record is changed step by step, so each expectation also rests on the fields set before it.
// The start side stays at 5 s until its mode becomes 2.
TEST(OutputRuleList, DescriptionsOfTimeAndChannelConditions) {
  TOutputRulePumpCtrlRecord r;
  r.PumpStartCtrlMethod = 0;
  r.PumpStartTime = 5;
  r.PumpStartTimeMode = 0;
  r.PumpStopCtrlMethod = 0;
  r.PumpStopTime = 7.5;
  // Mode 2 has no time in its text, so the 7.5 set above must not appear until the loop picks
  // another mode.
  r.PumpStopTimeMode = 2;
  EXPECT_EQ(OutputRuleDescription(r),
            "Start equipment 5s after start of sampling. Stop Equipment when sampling has "
            "finished.");
  struct Case {
    std::int32_t stopMode;
    const char* stop;
  } stops[] = {{0, "7.5s after start sampling."},
               {1, "7.5s before end sampling."},
               {2, "when sampling has finished."},
               {3, "7.5s after start equipment."}};
  for (const Case& c : stops) {
    r.PumpStopTimeMode = c.stopMode;
    EXPECT_EQ(OutputRuleDescription(r),
              std::string("Start equipment 5s after start of sampling. Stop Equipment ") + c.stop);
  }
  // Only the mode changes here. The start time is still 5, yet the text drops it, as it does on
  // the stop side.
  r.PumpStartTimeMode = 2;
  r.PumpStopCtrlMethod = 1;
  // Channel numbers in a rule count from 1 and appear in the text as stored, so 3 reads "channel
  // 3".
  r.PumpStopInpChannelNo = 3;
  r.PumpStopInpChannelMode = 0;
  r.PumpStopInpChannelValue = -0.25;
  r.PumpStopInpChannelValueUnit = 1;  // calibrated unit: no unit shown
  r.PumpStopFilterLength = 10;
  // The channel condition brings its own leading blank, so two blanks before "when" are expected.
  EXPECT_EQ(OutputRuleDescription(r),
            "Start equipment when sampling has finished. Stop Equipment  when channel 3 is lower "
            "than -0.25 in average over last 10 samples.");
  r.PumpStartCtrlMethod = 1;
  r.PumpStartInpChannelNo = 1;
  r.PumpStartInpChannelMode = 1;
  r.PumpStartInpChannelValue = 2;
  r.PumpStartInpChannelValueUnit = 0;
  r.PumpStartFilterLength = 1;
  // The first rule only fills place 0. The row at index 1 must carry the number 2, and its name
  // cell is empty because r was never named.
  EXPECT_EQ(OutputRuleListRow({Named("Pump", true), r}, 1),
            (std::vector<std::string>{
                "2", "", "Control External Equipment",
                "Start equipment  when channel 1 is higher than 2V in average over last 1 "
                "samples. Stop Equipment  when channel 3 is lower than -0.25 in average over "
                "last 10 samples."}));
}

TEST(OutputRuleList, DeleteAndMoveKeepOrderEnabledStatesAndSelection) {
  TOutputRulePumpCtrlArray rules{Named("1", true), Named("2", false), Named("3", true),
                                 Named("4", false)};
  // Rules 2 and 3 form one block. Moving it up puts rule 1 behind the whole block: 1 2 3 4 becomes
  // 2 3 1 4.
  std::vector<bool> sel{false, true, true, false};
  // The moves work on a copy, because the delete steps at the end need the original order in
  // rules.
  TOutputRulePumpCtrlArray moved = rules;
  MoveSelectedOutputRulesUp(moved, sel);
  EXPECT_EQ(NamesOf(moved), (std::vector<std::string>{"2-", "3+", "1+", "4-"}));
  EXPECT_EQ(sel, (std::vector<bool>{true, true, false, false}));
  // A block at the top does not move further.
  MoveSelectedOutputRulesUp(moved, sel);
  EXPECT_EQ(NamesOf(moved), (std::vector<std::string>{"2-", "3+", "1+", "4-"}));
  // The block passes one neighbour per call: 2 3 1 4 becomes 1 2 3 4, then 1 4 2 3. The selection
  // has to follow, or the second call would move other rules.
  MoveSelectedOutputRulesDown(moved, sel);
  MoveSelectedOutputRulesDown(moved, sel);
  EXPECT_EQ(NamesOf(moved), (std::vector<std::string>{"1+", "4-", "2-", "3+"}));
  EXPECT_EQ(sel, (std::vector<bool>{false, false, true, true}));
  // The last row selected: Move Down changes nothing.
  MoveSelectedOutputRulesDown(moved, sel);
  EXPECT_EQ(NamesOf(moved), (std::vector<std::string>{"1+", "4-", "2-", "3+"}));
  // Two separate blocks move each.
  sel = {true, false, true, false};
  // Each block swaps with the unselected rule below it: 1 with 4 and 2 with 3, so 1 4 2 3 becomes
  // 4 1 3 2.
  MoveSelectedOutputRulesDown(moved, sel);
  EXPECT_EQ(NamesOf(moved), (std::vector<std::string>{"4-", "1+", "3+", "2-"}));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, false, true}));

  // The selection is set afresh to fit rules, which the moves above never touched: rules 2 and 3
  // go, 1 and 4 stay.
  sel = {false, true, true, false};
  DeleteSelectedOutputRules(rules, sel);
  EXPECT_EQ(NamesOf(rules), (std::vector<std::string>{"1+", "4-"}));
  // The number cell comes from the position, not from the rule, so the rule named 4 is now row 2.
  EXPECT_EQ(OutputRuleListRow(rules, 1)[0], "2");
  EXPECT_EQ(sel, (std::vector<bool>{false, false}));
  // With nothing selected the delete must leave both rules in place.
  sel = {false, false};
  DeleteSelectedOutputRules(rules, sel);
  EXPECT_EQ(rules.size(), 2u);
}

TEST(MultipleDataFiles, NumbersEntriesAndTheChannelsFollowTheirBox) {
  EXPECT_EQ(DataFileNumberText(0), "01");
  EXPECT_EQ(DataFileNumberText(8), "09");
  EXPECT_EQ(DataFileNumberText(9), "10");
  EXPECT_EQ(DataFileEntryText(2, "/data/c.dat"), "03:  /data/c.dat");

  TDynamicVectorString names{"/d/a.dat", "/d/b.dat"};
  TChannelsArray channels(3);
  channels[0].DataFileNo = 0;
  channels[1].DataFileNo = 1;
  channels[2].DataFileNo = 0;
  // Growing from 2 to 4 keeps the two names and appends two empty ones. No channel has to move,
  // since files 0 and 1 still exist.
  ASSERT_TRUE(SetNumberOfDataFiles(names, channels, 4));
  EXPECT_EQ(DataFileEntries(names),
            (std::vector<std::string>{"01:  /d/a.dat", "02:  /d/b.dat", "03:  ", "04:  "}));
  channels[2].DataFileNo = 2;  // the user puts channel 3 on file 3
  channels[1].DataFileNo = 3;
  std::vector<std::size_t> moved;
  // With 2 files only the numbers 0 and 1 are valid, so the channels on 3 and 2 both fall back to
  // 0.
  ASSERT_TRUE(SetNumberOfDataFiles(names, channels, 2, &moved));
  EXPECT_EQ(names, (TDynamicVectorString{"/d/a.dat", "/d/b.dat"}));
  EXPECT_EQ(channels[0].DataFileNo, 0);
  EXPECT_EQ(channels[1].DataFileNo, 0);
  EXPECT_EQ(channels[2].DataFileNo, 0);
  // Moved lists channel indexes in ascending order, not file numbers. Channel 0 was already on the
  // first file and is not reported.
  EXPECT_EQ(moved, (std::vector<std::size_t>{1, 2}));
  // 0 or negative: nothing changes.
  for (std::int32_t n : {0, -3}) {
    EXPECT_FALSE(SetNumberOfDataFiles(names, channels, n));
    EXPECT_EQ(names.size(), 2u);
  }
  // A stored file number outside the list follows the box to the first file.
  TChannelsElement c;
  c.DataFileNo = 5;
  EXPECT_EQ(FollowDataFileBox(c, 2), 0);
  EXPECT_EQ(c.DataFileNo, 0);
  c.DataFileNo = 1;
  // Without files there is no entry to select: the result is -1 and the stored number must stay 1
  // rather than become -1.
  EXPECT_EQ(FollowDataFileBox(c, 0), -1);
  EXPECT_EQ(c.DataFileNo, 1);

  std::int32_t n = 0;
  // Each text goes through both checks: the one while typing only says yes or no, the one on
  // leaving gives the message. The whole-number test comes first, so 2.5 is refused as no integer
  // although it is above 0.
  struct Case {
    const char* text;
    bool typed;
    const char* leave;
  } cases[] = {{"3", true, ""},
               {"0", false, "Must be greater than 0"},
               {"-1", false, "Must be greater than 0"},
               {"2.5", false, "Must be an integer"},
               {"", false, "Must be an integer"}};
  for (const Case& k : cases) {
    EXPECT_EQ(ParseNumberOfFiles(k.text, n), k.typed) << k.text;
    EXPECT_EQ(CheckNumberOfFilesText(k.text).Message, k.leave) << k.text;
  }
}

TEST(DelayedStartChain, EachChangeRefillsDownstreamAndTakesTheFirstEntries) {
  const TBoardArray boards{MixedBoard("A"), MixedBoard("B")};
  TDelayedStartConfig c;
  c.Enabled = true;
  // Board 1 and channel 5 are not first or last entries in both lists, so a fill that reset the
  // selection or fell back to the last channel would be noticed.
  c.BoardNo = 1;
  c.TriggerType = 0;
  c.SubSystemNo = 0;
  c.InterfacePoint = 5;
  c.TriggerModeAnalog = 1;
  c.TriggerValueDigital = 1;
  // A fill keeps what is stored.
  TDelayedStartView v = FillDelayedStart(boards, c);
  EXPECT_EQ(v.BoardItems, (std::vector<std::string>{"00: A", "01: B"}));
  EXPECT_EQ(v.Board, 1);
  EXPECT_EQ(v.ElementItems, (std::vector<std::string>{"0"}));
  ASSERT_EQ(v.ChannelItems.size(), 8u);  // differential voltage inputs
  EXPECT_EQ(v.ChannelItems[7], "Channel: 7");
  EXPECT_EQ(v.Channel, 5);
  EXPECT_EQ(c.InterfacePoint, 5);

  // The board stays at 1 while the element list changes from the one analog input element to the
  // three digital input ports.
  v = SelectTriggerMethod(boards, c, 1);
  EXPECT_EQ(c.TriggerType, 1);
  EXPECT_EQ(v.ElementItems, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(v.Element, 0);
  ASSERT_EQ(v.ChannelItems.size(), 8u);
  EXPECT_EQ(v.ChannelItems[0], "Bit: 0");
  // Channel 5 would also be a valid bit of this 8-line port. It still goes to 0, because a change
  // takes the first entry, whereas a fill keeps a stored one that fits.
  EXPECT_EQ(c.InterfacePoint, 0);
  v = SelectTriggerElement(boards, c, 2);
  EXPECT_EQ(v.ChannelItems, (std::vector<std::string>{"Bit: 0", "Bit: 1"}));
  EXPECT_EQ(c.SubSystemNo, 2);
  // The new board resets element 2 to 0. The 8 channel entries below do not show which method is
  // active, since analog element 0 and digital port 0 both have 8.
  v = SelectTriggerBoard(boards, c, 0);
  EXPECT_EQ(c.BoardNo, 0);
  EXPECT_EQ(c.SubSystemNo, 0);
  EXPECT_EQ(c.InterfacePoint, 0);
  EXPECT_EQ(v.ChannelItems.size(), 8u);

  // Stored indexes beyond their lists fall back to the last entries.
  c.BoardNo = 7;
  c.TriggerType = 1;
  c.SubSystemNo = 9;
  c.InterfacePoint = 9;
  v = FillDelayedStart(boards, c);
  EXPECT_EQ(v.Board, 1);
  EXPECT_EQ(v.Element, 2);
  EXPECT_EQ(v.Channel, 1);
  // The fill wrote the corrected indexes back into c, so the check on leaving finds a valid board
  // and channel.
  EXPECT_EQ(DelayedStartLeaveError(c, boards), "");

  // No boards: no selection, and an enabled delayed start is refused on leaving.
  TDelayedStartConfig none = c;
  v = FillDelayedStart({}, none);
  EXPECT_EQ(v.Board, -1);
  EXPECT_TRUE(v.ElementItems.empty());
  // Starts at a value the check does not report, so the 0 expected below must have been written by
  // it.
  std::int32_t field = -1;
  EXPECT_EQ(DelayedStartLeaveError(none, {}, &field),
            "No board selected for delayed start trigger. Disable delayed start or configure "
            "the trigger properly");
  EXPECT_EQ(field, 0);
  // A board whose element has no channel: the channel is missing.
  TBoardArray empty{MixedBoard()};
  // Only the differential count is cleared. The 16 single-ended channels remain but do not count
  // for connection type 2.
  empty[0].AnalogInputCapabilities[0].NoChannelsDifferential = {0};
  TDelayedStartConfig d;
  d.Enabled = true;
  // The returned view is not needed here; what matters is that the fill stores its "no channel"
  // selection, -1, into d.
  FillDelayedStart(empty, d);
  EXPECT_EQ(d.InterfacePoint, -1);
  EXPECT_NE(DelayedStartLeaveError(d, empty, &field).find("No Channel selected"),
            std::string::npos);
  EXPECT_EQ(field, 1);
  // The channel is still missing, but a disabled delayed start is not checked, so the page can be
  // left.
  d.Enabled = false;
  EXPECT_EQ(DelayedStartLeaveError(d, empty), "");
}

TEST(DelayedStartChain, AnalogTriggerValueInsideTheBoardRangeOnly) {
  // The range is -10 to 10 with both limits excluded, which is why the cases sit on the limits and
  // just inside them.
  TBoardArray boards{MixedBoard()};
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"9.99", ""},
               {"-9.99", ""},
               {"10", "Must be lower than 10"},
               {"-10", "Must be greater than -10"},
               {"x", "Not a valid floating point"}};
  for (const Case& c : cases)
    EXPECT_EQ(CheckTriggerValueText(c.text, boards, 0).Message, c.message) << c.text;
  // A board without a range leaves the value unbounded; no board refuses it.
  boards[0].AnalogInputCapabilities[0].UpperRange = -10;
  EXPECT_TRUE(CheckTriggerValueText("1000", boards, 0).Accepted());
  EXPECT_EQ(CheckTriggerValueText("1", {}, -1).Message,
            "No board selected for delayed start trigger");
  // The list holds one board, so index 3 is refused just like -1.
  EXPECT_FALSE(CheckTriggerValueText("1", boards, 3).Accepted());
}

TEST(OutputRuleEditorLists, MethodsElementsChannelsAndBits) {
  TBoardRecord b = MixedBoard();
  // Analog is offered because output type 2 has 2 channels; further down, type 0 has none and the
  // entry goes.
  EXPECT_EQ(OutputRuleMethodItems(b), (std::vector<std::string>{"Analog", "Digital"}));
  EXPECT_EQ(OutputRuleChannelItems(b, 0), (std::vector<std::string>{"Channel 0", "Channel 1"}));
  EXPECT_EQ(OutputRuleElementItems(b, false), (std::vector<std::string>{"0", "1"}));
  // Port 1 has 4 lines, hence 5 entries. Bit k therefore sits at position k + 1, the offset that
  // BitItem and BitNo rely on.
  const auto bits = OutputRuleBitItems(b, 1);
  EXPECT_EQ(bits, (std::vector<std::string>{" All Bits", "Bit: 0", "Bit: 1", "Bit: 2", "Bit: 3"}));
  // The configured output type has no channel: digital only.
  b.AnalogOutputSettings.ChannelType = 0;
  EXPECT_EQ(OutputRuleMethodItems(b), (std::vector<std::string>{"Digital"}));
  b.DigitalOutputCapabilities.Resolution = {0, 4};
  EXPECT_TRUE(OutputRuleMethodItems(b).empty());
  // Board numbers are not padded here, unlike the two-digit numbers of the trigger board list.
  EXPECT_EQ(OutputRuleBoardItems({MixedBoard("A"), MixedBoard("B")}),
            (std::vector<std::string>{"0: A", "1: B"}));
  // An unnamed channel keeps its entry, so that positions in the list match channel indexes.
  TChannelsArray ch(2);
  ch[1].Name = "Gauge";
  EXPECT_EQ(OutputRuleInputChannelItems(ch), (std::vector<std::string>{"0: ", "1: Gauge"}));
}

TEST(OutputRuleEditorLists, DigitalValuesThatNoLongerFitBecomeOneAndZero) {
  // The limit follows from the number of entries: 9 entries are all bits plus 8 single bits, so
  // all bits allow 0 to 2^8 - 1 = 255, and a single bit 0 or 1.
  struct Case {
    const char *start, *stop;
    std::int32_t bitItem, bitItems;
    const char *wantStart, *wantStop;
  } cases[] = {
      {"255", "3", 0, 9, "255", "3"},  // all bits of an 8-bit port
      {"255", "3", 1, 9, "1", "0"},    // bit 0
      {"256", "-1", 0, 9, "1", "0"},  {"1", "0", 3, 9, "1", "0"},  {"0", "1", 2, 9, "0", "1"},
      {"1.5", "x", 0, 9, "1", "0"},   {"1", "0", -1, 0, "1", "0"},  // no entry chosen
      {"2", "0", -1, 0, "1", "0"},
  };
  for (const Case& c : cases) {
    std::string start = c.start, stop = c.stop;
    // Both texts are corrected in place and independently: with bit 0 chosen, 255 becomes 1 and 3
    // becomes 0.
    CorrectDigitalValues(start, stop, c.bitItem, c.bitItems);
    EXPECT_EQ(start, c.wantStart) << c.start << " " << c.bitItem;
    EXPECT_EQ(stop, c.wantStop) << c.stop << " " << c.bitItem;
  }
  EXPECT_EQ(CheckOutputValueText("256", 1, 0, 9).Message, "Must be lower than or equal to 255");
  EXPECT_EQ(CheckOutputValueText("2", 1, 4, 9).Message, "Must be lower than or equal to 1");
  EXPECT_EQ(CheckOutputValueText("-1", 1, 4, 9).Message, "Must be greater than or equal to 0");
  EXPECT_EQ(CheckOutputValueText("0.5", 1, 4, 9).Message, "Must be an integer");
  // Method 0 is analog, where the bit arguments play no part and negative fractions are allowed.
  EXPECT_TRUE(CheckOutputValueText("-2.75", 0, 0, 0).Accepted());
  EXPECT_EQ(CheckOutputValueText("a", 0, 0, 0).Message, "Not a valid floating point");
}

// A valid input that the tests below alter one point at a time. The start side runs by time and
// the stop side by input channel, so both kinds of condition are covered.
TOutputRuleEditorInput DigitalInput() {
  TOutputRuleEditorInput in;
  in.RuleName = "Wave maker";
  in.Method = "Digital";
  in.BitItem = 0;
  // Set by hand to match port 0 of MixedBoard: 8 lines plus the entry for all bits. The start
  // value 255 is valid only together with BitItem 0.
  in.BitItems = 9;
  in.StartValue = "255";
  in.StopValue = "0";
  in.Start.CtrlMethod = 0;
  in.Start.Time = "5";
  in.Stop.CtrlMethod = 1;
  in.Stop.InpChannel = 0;
  in.Stop.Threshold = "0.5";
  in.Stop.FilterLength = "10";
  return in;
}

TEST(OutputRuleEditorOK, WritesTheFieldsOfTheMappingAndKeepsTheOthers) {
  const TBoardArray boards{MixedBoard()};
  const TChannelsArray channels(3);
  struct Case {
    const char* method;
    std::int32_t element, channel, bitItem;
    // The expected bit is the position less one: position 4 gives bit 3, and all bits give -1.
    std::int32_t bitNo, chanNo;
  } cases[] = {
      {"Digital", 0, 0, 0, -1, -1}, {"Digital", 0, 0, 4, 3, -1}, {"Analog", 0, 1, 0, -999, 1}};
  for (const Case& c : cases) {
    TOutputRuleEditorInput in = DigitalInput();
    in.Method = c.method;
    in.Element = c.element;
    in.Channel = c.channel;
    in.BitItem = c.bitItem;
    // With a single bit chosen, the 255 of DigitalInput would be refused before anything is
    // written.
    if (c.bitItem != 0) in.StartValue = "1";
    TOutputRulePumpCtrlRecord r;
    r.DigitalStartValue = 77;          // an analog rule keeps its digital values
    r.PumpStartInpChannelValue = 4.5;  // hidden threshold: kept
    TOutputRuleRefusal refusal;
    ASSERT_TRUE(WriteOutputRule(in, boards, channels, r, refusal)) << refusal.Message;
    EXPECT_TRUE(r.Enabled);
    EXPECT_EQ(r.RuleName, "Wave maker");
    EXPECT_EQ(r.BoardName, "DT9812");
    EXPECT_EQ(r.BitNo, c.bitNo) << c.method << c.bitItem;
    EXPECT_EQ(r.ChanNo, c.chanNo);
    EXPECT_EQ(r.OutputCtrlMethod, std::string(c.method) == "Analog" ? 0 : 1);
    if (r.OutputCtrlMethod == 0) {
      // The same text 255 is read as a plain number for an analog rule; the digital start value
      // must keep its 77.
      EXPECT_DOUBLE_EQ(r.AnalogStartValue, 255.0);
      EXPECT_EQ(r.DigitalStartValue, 77);
    } else {
      EXPECT_EQ(r.DigitalStartValue, c.bitItem == 0 ? 255 : 1);
    }
    EXPECT_EQ(r.PumpStartCtrlMethod, 0);
    EXPECT_DOUBLE_EQ(r.PumpStartTime, 5.0);
    EXPECT_DOUBLE_EQ(r.PumpStartInpChannelValue, 4.5);
    EXPECT_EQ(r.PumpStartInpChannelNo, 1);  // the first channel of the list is channel 1
    EXPECT_EQ(r.PumpStopCtrlMethod, 1);
    EXPECT_DOUBLE_EQ(r.PumpStopInpChannelValue, 0.5);
    EXPECT_EQ(r.PumpStopFilterLength, 10);
    EXPECT_EQ(r.PumpStartFilterLength, 1);  // hidden, valid: written
  }
  // "After End Sampling": the disabled time is not written.
  TOutputRuleEditorInput in = DigitalInput();
  // Mode 2 disables the time edit. The text below is no number, so the write can only succeed if
  // the edit is left unchecked.
  in.Start.TimeMode = 2;
  in.Start.Time = "not read";
  TOutputRulePumpCtrlRecord r;
  TOutputRuleRefusal refusal;
  ASSERT_TRUE(WriteOutputRule(in, boards, channels, r, refusal)) << refusal.Message;
  // The record is new, so 0.0 is its initial time, left alone by OK.
  EXPECT_DOUBLE_EQ(r.PumpStartTime, 0.0);
  EXPECT_EQ(r.PumpStartTimeMode, 2);
  // An empty threshold of a time-controlled stop passes: its edit is hidden.
  in = DigitalInput();
  in.Stop.CtrlMethod = 0;
  in.Stop.TimeMode = 3;
  in.Stop.Threshold = "";
  in.Stop.FilterLength = "";
  ASSERT_TRUE(WriteOutputRule(in, boards, channels, r, refusal)) << refusal.Message;
  EXPECT_EQ(r.PumpStopTimeMode, 3);
  EXPECT_EQ(r.PumpStopFilterLength, 10);  // hidden and empty: the former length stays
}

TEST(OutputRuleEditorOK, ARefusalNamesTheFieldAndWritesNothing) {
  const TBoardArray boards{MixedBoard()};
  // Two channels make position 2 the first one outside the list.
  const TChannelsArray channels(2);
  using F = TOutputRuleField;
  // Each case spoils one input of an otherwise valid set, so the refusal can only come from that
  // field. The lambdas capture nothing and so convert to plain function pointers.
  struct Case {
    void (*change)(TOutputRuleEditorInput&);
    F field;
    const char* message;
  } cases[] = {
      {[](TOutputRuleEditorInput& i) { i.Stop.FilterLength = "0"; }, F::StopFilterLength,
       "Stop Equipment: Use Average Value over [Samples]: Must be greater than 0"},
      {[](TOutputRuleEditorInput& i) { i.Stop.FilterLength = "2.5"; }, F::StopFilterLength,
       "Stop Equipment: Use Average Value over [Samples]: Must be an integer"},
      {[](TOutputRuleEditorInput& i) { i.Stop.FilterLength = ""; }, F::StopFilterLength,
       "One or more of the inputs are not valid"},
      {[](TOutputRuleEditorInput& i) { i.Stop.Threshold = ""; }, F::StopThreshold,
       "One or more of the inputs are not valid"},
      {[](TOutputRuleEditorInput& i) { i.Stop.Threshold = "1,5,"; }, F::StopThreshold,
       "Stop Equipment: Value: Not a valid floating point"},
      {[](TOutputRuleEditorInput& i) { i.Start.Time = "soon"; }, F::StartTime,
       "Start Equipment: Time [s]: Not a valid floating point"},
      {[](TOutputRuleEditorInput& i) { i.StartValue = "256"; }, F::StartValue,
       "Value to Start: Must be lower than or equal to 255"},
      {[](TOutputRuleEditorInput& i) { i.StopValue = ""; }, F::StopValue,
       "One or more of the inputs are not valid"},
      {[](TOutputRuleEditorInput& i) { i.Method = ""; }, F::Method,
       "Control Method: The board has no analog or digital output"},
      {[](TOutputRuleEditorInput& i) { i.Board = 1; }, F::Board, "Output Board: No board chosen"},
      {[](TOutputRuleEditorInput& i) { i.Stop.InpChannel = 2; }, F::StopInputChannel,
       "Stop Equipment: Input Channel: No input channel chosen"},
      {[](TOutputRuleEditorInput& i) {
         i.Method = "Analog";
         // The board has analog output channels 0 and 1, so position 2 is just past the end. The
         // values 255 and 0 remain valid for analog and do not refuse first.
         i.Channel = 2;
       },
       F::Channel, "Output Channel: No output channel chosen"},
  };
  for (const Case& c : cases) {
    TOutputRuleEditorInput in = DigitalInput();
    c.change(in);
    // A successful OK would set Enabled and replace the name and the length, so a switched-off
    // rule with its own name and length 33 reveals a partial write.
    TOutputRulePumpCtrlRecord r = Named("old", false);
    r.PumpStopFilterLength = 33;
    const TOutputRulePumpCtrlRecord before = r;
    TOutputRuleRefusal refusal;
    EXPECT_FALSE(WriteOutputRule(in, boards, channels, r, refusal)) << c.message;
    EXPECT_EQ(refusal.Field, c.field) << c.message;
    // An empty edit gives the general message without a field name, so only Field tells which edit
    // is meant.
    EXPECT_EQ(refusal.Message, c.message);
    EXPECT_EQ(r.RuleName, before.RuleName);
    EXPECT_FALSE(r.Enabled);
    EXPECT_EQ(r.PumpStopFilterLength, 33);
    EXPECT_EQ(r.BitNo, before.BitNo);
  }
}

TEST(OutputRuleEditorOK, AStoredRuleComesBackAsItsControlsAndWritesItselfAgain) {
  const TBoardArray boards{MixedBoard()};
  const TChannelsArray channels(4);
  TOutputRulePumpCtrlRecord r;
  r.Enabled = false;
  r.RuleName = "Pump";
  // The record names its board, while the editor holds a position; the name has to match an entry
  // of boards for the controls to be filled.
  r.BoardName = "DT9812";
  r.OutputCtrlMethod = 1;
  r.SubSystemNo = 1;
  r.ChanNo = -1;
  r.BitNo = 2;
  r.DigitalStartValue = 1;
  r.DigitalStopValue = 0;
  r.PumpStartCtrlMethod = 1;
  // Channel 4 becomes list position 3 in the editor and must come back as 4, so a missing or
  // doubled shift by one would show.
  r.PumpStartInpChannelNo = 4;
  r.PumpStartInpChannelMode = 1;
  r.PumpStartInpChannelValue = 0.125;
  r.PumpStartInpChannelValueUnit = 1;
  r.PumpStartFilterLength = 20;
  r.PumpStopCtrlMethod = 0;
  r.PumpStopTime = 12.5;
  r.PumpStopTimeMode = 3;
  r.PumpStopFilterLength = 1;
  // Port 1 has 4 lines, so the bit list has 5 entries and bit 2 sits at position 3.
  const TOutputRuleEditorInput in = OutputRuleEditorInputOf(r, boards);
  EXPECT_EQ(in.Method, "Digital");
  EXPECT_EQ(in.BitItem, 3);
  EXPECT_EQ(in.BitItems, 5);
  EXPECT_EQ(in.Start.InpChannel, 3);
  // Starting from a copy keeps the fields that OK does not write equal to the stored ones.
  TOutputRulePumpCtrlRecord back = r;
  TOutputRuleRefusal refusal;
  ASSERT_TRUE(WriteOutputRule(in, boards, channels, back, refusal)) << refusal.Message;
  EXPECT_TRUE(back.Enabled);  // a switched-off rule is switched on by OK
  back.Enabled = false;
  EXPECT_EQ(OutputRuleDescription(back), OutputRuleDescription(r));
  EXPECT_EQ(back.BitNo, 2);
  EXPECT_EQ(back.PumpStartInpChannelNo, 4);
  EXPECT_DOUBLE_EQ(back.PumpStopTime, 12.5);
}

// Splits a stored data file into rows of tab-separated cells, dropping blank lines and the blanks
// in front of a cell. An empty cell after a final tab is not returned, because getline finds
// nothing more to read.
std::vector<std::vector<std::string>> DataRows(const std::string& file) {
  // Binary mode delivers line ends unchanged on every platform; the carriage return is removed
  // below.
  std::ifstream f(file, std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) {
      const auto first = cell.find_first_not_of(' ');
      // The check is needed because substr with npos would throw on a cell that is empty or all
      // blanks.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first));
    }
    rows.push_back(cells);
  }
  return rows;
}

// Three files, the third channel on file 3; the number of files goes back to 2 and a demo test
// runs: the channel is stored in file 1 beside the first channel.
TEST(MultipleDataFiles, AChannelWhoseFileWasRemovedIsStoredInTheFirstFile) {
  using namespace std::chrono_literals;
  marelog::testing::TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TAcquisitionRunConfig cfg;
  cfg.SoftwareTrigger = "Manual";
  // 100 scans per second for 1 second give the 100 rows expected in each file.
  cfg.SampleFreq = 100.0;
  cfg.SampleDuration = 1.0;
  cfg.NumberOfChannels = 3;
  cfg.DataFileFormat = 1;
  // Without a header every row in the files is a scan, so the row counts can be compared directly.
  cfg.ASCIIStoreHeader = false;
  cfg.LogFileName = (dir / "log.txt").string();
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  TDynamicVectorString names{(dir / "a.dat").string(), (dir / "b.dat").string(),
                             (dir / "c.dat").string()};
  const std::int32_t points[] = {2, 2, 1};  // 1.17 V, 1.17 V, the sine of 0 V to 1 V
  for (int c = 0; c < 3; ++c) {
    TChannelsElement e;
    e.Name = "Gauge " + std::to_string(c + 1);
    e.InterfacePoint = points[c];
    e.Gain = 1.0;
    e.CalibFunction = "X";
    // Each channel starts on its own file, so the third one is on file 2 and loses it when the
    // number goes down.
    e.DataFileNo = c;
    cfg.Channels.push_back(e);
  }
  ASSERT_TRUE(SetNumberOfDataFiles(names, cfg.Channels, 2));
  // Copied only after the number was reduced, so that the run gets two names and the channels'
  // file numbers fit them.
  cfg.MultipleDataFileNames = names;

  TAcquisitionServices sv;
  // The services hold a pointer to the prompt, which is declared before the run and so outlives
  // it.
  sv.Prompt = &prompt;
  sv.FailurePause = 0ms;
  sv.DemoSeed = 7;
  TAcquisitionRun run(sv);
  ASSERT_TRUE(run.Start(cfg));
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run.Idle(); },
                                          [&] {
                                            if (run.Phase() == TRunPhase::Running) {
                                              // How many scans reading is ahead of storing.
                                              // Sampling goes on only while this is below half the
                                              // software buffer, so that storing can keep up.
                                              const std::int64_t ahead =
                                                  run.State().ReadSampleNo() - run.StoredScans();
                                              if (ahead < run.State().SoftwareBufferSize / 2) {
                                                // Samples in batches of ten, but stops as soon as
                                                // Error() leaves 0, so no sample is taken after the
                                                // run has ended or failed within a batch.
                                                for (int k = 0; k < 10 && run.Error() == 0; ++k)
                                                  run.Sample();
                                              } else {
                                                // Yields for a moment so that storing can catch up,
                                                // instead of spinning.
                                                std::this_thread::sleep_for(1ms);
                                              }
                                            }
                                            // Called on every step in every phase, also when no
                                            // sample was taken, as the run must still get from
                                            // sampling through storing to idle.
                                            run.Tick();
                                            if (run.Phase() == TRunPhase::FinishStore)
                                              std::this_thread::sleep_for(1ms);
                                          },
                                          "the run to go idle"));
  // A run that completes is expected to leave -1 here, not 0.
  EXPECT_EQ(run.Error(), -1);
  const auto a = DataRows(names[0]), b = DataRows(names[1]);
  ASSERT_EQ(a.size(), 100u);
  ASSERT_EQ(b.size(), 100u);
  for (const auto& row : a) {
    // Two cells per row show that the third channel was added to the first file, behind the first
    // channel.
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], "1.17000");
    const double sine = StrToFloatPrefix(row[1]);
    // The small margin allows for rounding at both ends of the 0 to 1 range.
    EXPECT_GE(sine, -1e-9);
    EXPECT_LE(sine, 1.0 + 1e-9);
  }
  // The second file holds its own channel only; a second cell would mean the moved channel went to
  // the wrong file.
  for (const auto& row : b) EXPECT_EQ(row, (std::vector<std::string>{"1.17000"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "c.dat"));
}

}  // namespace
