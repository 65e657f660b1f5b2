/*
 * Turns the boards, channels and rules of a sampling setup into the texts and selections of its
 * pages, and the user's entries back into those records. Lists are rebuilt from the board data on
 * each call, so a selection is an index that holds only for the board, type and element it was
 * built with. The delayed start functions fill from the board down to the channel and write the
 * corrected choices into the config as they go. An output rule is taken apart into editor texts by
 * OutputRuleEditorInputOf and put together again by WriteOutputRule, which checks everything on a
 * copy before it touches the rule. Refusals come back as a message, mostly with the field
 * concerned, and not as exceptions.
 */
#include "acquisition/configure_rules.h"

#include <algorithm>
#include <cmath>

#include "types/number_text.h"

namespace {

// Shown alone for an edit left empty, and after the field name when a check refuses a text without
// giving a message of its own.
const char* const kInputsNotValid = "One or more of the inputs are not valid";

// The per-element channel counts of a connection type (0 to 3), null for another type.
template <typename Caps>
const TDynamicVectorInteger* CountsOfType(const Caps& C, std::int32_t Type) {
  switch (Type) {
    case 0:
      return &C.NoChannelsReferencedSingleEnded;
    case 1:
      return &C.NoChannelsNonReferencedSingleEnded;
    case 2:
      return &C.NoChannelsDifferential;
    case 3:
      return &C.NoChannelsPseudodifferential;
    default:
      return nullptr;
  }
}

// Unknown types, elements outside the list and negative counts all come out as 0, so callers get
// an empty channel list and need no checks of their own.
template <typename Caps>
std::int32_t CountOfElement(const Caps& C, std::int32_t Type, std::int32_t Element) {
  const TDynamicVectorInteger* v = CountsOfType(C, Type);
  if (!v || Element < 0 || static_cast<std::size_t>(Element) >= v->size()) return 0;
  return std::max<std::int32_t>(0, (*v)[Element]);
}

// Numbering starts at 0: N = 3 with "Bit: " gives "Bit: 0", "Bit: 1" and "Bit: 2". N of 0 or less
// gives an empty list.
std::vector<std::string> Numbers(std::int32_t N, const std::string& Prefix) {
  std::vector<std::string> out;
  for (std::int32_t k = 0; k < N; ++k) out.push_back(Prefix + std::to_string(k));
  return out;
}

// Board numbers are indexes from 0, and -1 stands for no board. The functions here that take a
// board number test it with this before they index Boards.
bool ValidBoard(const TBoardArray& Boards, std::int32_t BoardNo) {
  return BoardNo >= 0 && static_cast<std::size_t>(BoardNo) < Boards.size();
}

std::string Seconds(double t) { return FloatToStrGeneral(t) + "s "; }

// No is printed as stored in the rule, where input channels count from 1 (see WriteSide). Mode 0
// means lower, anything else higher, and only unit 0 gets the "V". No 3, mode 1, value 2 and
// filter 10 read "when channel 3 is higher than 2V in average over last 10 samples."
std::string ChannelPart(std::int32_t No, std::int32_t Mode, double Value, std::int32_t Unit,
                        std::int32_t Filter) {
  return " when channel " + std::to_string(No) +
         (Mode != 0 ? " is higher than " : " is lower than ") + FloatToStrGeneral(Value) +
         (Unit == 0 ? "V" : "") + " in average over last " + std::to_string(Filter) + " samples.";
}

// A negative index also goes to the last entry, not to the first: with 4 entries both 9 and -1
// become 3, while 2 stays. An empty list gives -1, the mark for nothing selected.
std::int32_t Clamp(std::int32_t Index, std::size_t Count) {
  if (Count == 0) return -1;
  if (Index < 0 || static_cast<std::size_t>(Index) >= Count)
    return static_cast<std::int32_t>(Count) - 1;
  return Index;
}

}  // namespace

// ---- output rule list ----

std::string OutputRuleDescription(const TOutputRulePumpCtrlRecord& r) {
  // Method 0 is control by time, any other method control by an input channel. Time mode 2 waits
  // for the end of sampling and so prints no seconds.
  std::string start;
  if (r.PumpStartCtrlMethod == 0) {
    if (r.PumpStartTimeMode < 2) start = Seconds(r.PumpStartTime);
    if (r.PumpStartTimeMode == 0)
      start += "after start of sampling.";
    else if (r.PumpStartTimeMode == 1)
      start += "before end of sampling.";
    else if (r.PumpStartTimeMode == 2)
      start += "when sampling has finished.";
  } else {
    start =
        ChannelPart(r.PumpStartInpChannelNo, r.PumpStartInpChannelMode, r.PumpStartInpChannelValue,
                    r.PumpStartInpChannelValueUnit, r.PumpStartFilterLength);
  }
  std::string stop;
  if (r.PumpStopCtrlMethod == 0) {
    const std::int32_t m = r.PumpStopTimeMode;
    // The stop side knows a mode the start side lacks: 3 counts from the start of the equipment.
    // It needs a time too, so only mode 2 goes without seconds.
    if (m == 0 || m == 1 || m == 3) stop = Seconds(r.PumpStopTime);
    if (m == 0)
      stop += "after start sampling.";
    else if (m == 1)
      stop += "before end sampling.";
    else if (m == 2)
      stop += "when sampling has finished.";
    else if (m == 3)
      stop += "after start equipment.";
  } else {
    stop = ChannelPart(r.PumpStopInpChannelNo, r.PumpStopInpChannelMode, r.PumpStopInpChannelValue,
                       r.PumpStopInpChannelValueUnit, r.PumpStopFilterLength);
  }
  return "Start equipment " + start + " Stop Equipment " + stop;
}

// The row shows the rule number from 1 while i counts from 0. The caller must pass an i below
// Rules.size(), as it is not checked here.
std::vector<std::string> OutputRuleListRow(const TOutputRulePumpCtrlArray& Rules, std::size_t i) {
  const TOutputRulePumpCtrlRecord& r = Rules[i];
  return {std::to_string(i + 1), r.RuleName, kRuleTypeControlExternalEquipment,
          OutputRuleDescription(r)};
}

// Rules without an entry in Selected count as not selected and are kept, in their old order.
// Afterwards Selected has one false entry for each remaining rule, so the old selection cannot
// point at a rule that moved up into a gap.
void DeleteSelectedOutputRules(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected) {
  TOutputRulePumpCtrlArray kept;
  kept.reserve(Rules.size());
  for (std::size_t i = 0; i < Rules.size(); ++i)
    if (i >= Selected.size() || !Selected[i]) kept.push_back(std::move(Rules[i]));
  Rules = std::move(kept);
  Selected.assign(Rules.size(), false);
}

// Moves each selected rule up one place, its selection mark with it. Going upwards through the
// indexes lets a block move as a whole: A B C D with B and C selected becomes B A C D, then B C A
// D. A selected block already at the top stays put, because a rule never passes another selected
// one.
void MoveSelectedOutputRulesUp(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected) {
  Selected.resize(Rules.size(), false);
  for (std::size_t i = 1; i < Rules.size(); ++i) {
    if (Selected[i] && !Selected[i - 1]) {
      std::swap(Rules[i - 1], Rules[i]);
      Selected[i - 1] = true;
      Selected[i] = false;
    }
  }
}

void MoveSelectedOutputRulesDown(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected) {
  Selected.resize(Rules.size(), false);
  // The decrement in the condition makes the first index size - 2, so i + 1 stays inside the list;
  // lists of 0 or 1 rules skip the loop. It must run from the end: with B and C of A B C D
  // selected, C passes D first, then B does, giving A D B C. Running forwards would carry one rule
  // along several places.
  for (std::size_t i = Rules.size() >= 2 ? Rules.size() - 1 : 0; i-- > 0;) {
    if (Selected[i] && !Selected[i + 1]) {
      std::swap(Rules[i], Rules[i + 1]);
      Selected[i + 1] = true;
      Selected[i] = false;
    }
  }
}

// ---- multiple data files ----

std::string DataFileNumberText(std::int32_t i) {
  // File indexes count from 0 but are shown from 1 with at least two digits: index 0 gives "01",
  // index 8 "09" and index 9 "10".
  const std::int32_t n = i + 1;
  return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string DataFileEntryText(std::int32_t i, const std::string& Name) {
  return DataFileNumberText(i) + ":  " + Name;
}

std::vector<std::string> DataFileEntries(const TDynamicVectorString& Names) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Names.size(); ++i)
    out.push_back(DataFileEntryText(static_cast<std::int32_t>(i), Names[i]));
  return out;
}

// N is written only when the text is a whole number above 0; otherwise the caller's old value
// stays.
bool ParseNumberOfFiles(const std::string& Text, std::int32_t& N) {
  std::int32_t v = 0;
  if (!TryEntryToInt(Text, v) || v <= 0) return false;
  N = v;
  return true;
}

TEditCheck CheckNumberOfFilesText(const std::string& Text) {
  TEditCheck c = CheckIntegerEditText(Text, false, true, false, false, false, 0, 0);
  if (c.Text.empty()) c.Message = kMustBeInteger;  // the page always has a number of files
  return c;
}

// Shrinking drops the names at the end, growing adds empty ones. Channels that pointed at a
// dropped file go to file 0, and Moved, if given, gets their indexes. Going from 4 files to 2, a
// channel on file 3 moves to 0 and is reported, while one on file 1 stays. With N of 0 or less
// only Moved is cleared.
bool SetNumberOfDataFiles(TDynamicVectorString& Names, TChannelsArray& Channels, std::int32_t N,
                          std::vector<std::size_t>* Moved) {
  if (Moved) Moved->clear();
  if (N <= 0) return false;
  Names.resize(static_cast<std::size_t>(N));
  for (std::size_t c = 0; c < Channels.size(); ++c) {
    const std::int32_t before = Channels[c].DataFileNo;
    FollowDataFileBox(Channels[c], N);
    if (Moved && Channels[c].DataFileNo != before) Moved->push_back(c);
  }
  return true;
}

// The channel's file number is corrected in place, to the first file when it lies outside 0 to
// Files - 1. Without files the channel is left alone and -1 is returned.
std::int32_t FollowDataFileBox(TChannelsElement& Channel, std::int32_t Files) {
  if (Files <= 0) return -1;
  if (Channel.DataFileNo < 0 || Channel.DataFileNo >= Files) Channel.DataFileNo = 0;
  return Channel.DataFileNo;
}

// ---- delayed start ----

std::vector<std::string> TriggerBoardItems(const TBoardArray& Boards) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Boards.size(); ++i)
    out.push_back((i < 10 ? "0" : "") + std::to_string(i) + ": " + Boards[i].Name);
  return out;
}

// Trigger type 1 lists the digital input elements and 0 the analog ones. Another type, such as the
// -1 for nothing chosen, gives an empty list, as does an invalid board.
std::vector<std::string> TriggerElementItems(const TBoardArray& Boards, std::int32_t BoardNo,
                                             std::int32_t TriggerType) {
  if (!ValidBoard(Boards, BoardNo)) return {};
  const TBoardRecord& b = Boards[BoardNo];
  if (TriggerType == 1) return Numbers(b.DigitalInputCapabilities.NumberOfSubSystems, "");
  if (TriggerType == 0) return Numbers(b.GeneralAnalogInputCapabilities.NumberOfSubSystems, "");
  return {};
}

std::vector<std::string> TriggerChannelItems(const TBoardArray& Boards, std::int32_t BoardNo,
                                             std::int32_t TriggerType, std::int32_t Element) {
  if (!ValidBoard(Boards, BoardNo) || Element < 0) return {};
  const TBoardRecord& b = Boards[BoardNo];
  if (TriggerType == 1) {
    // Resolution holds the number of bits of each digital element, so an element with 8 gives
    // "Bit: 0" to "Bit: 7".
    const auto& res = b.DigitalInputCapabilities.Resolution;
    if (static_cast<std::size_t>(Element) >= res.size()) return {};
    return Numbers(res[Element], "Bit: ");
  }
  // The connection type set on the board picks which list of counts applies, and the element picks
  // the entry in it. The same element can therefore offer a different number of channels once the
  // connection type changes.
  if (TriggerType == 0)
    return Numbers(
        CountOfElement(b.AnalogInputCapabilities[0], b.AnalogInputSettings.ChannelType[0], Element),
        "Channel: ");
  return {};
}

namespace {

// Fills the element and channel lists below the chosen board and method; Element and Channel
// are the wished selections (clamped to the last entry).
void FillBelowMethod(const TBoardArray& Boards, TDelayedStartConfig& C, TDelayedStartView& v,
                     std::int32_t Element, std::int32_t Channel) {
  // The order matters: the channel list depends on the element that is left after clamping, not on
  // the wished one. Both results go into the config as well as the view, so the two agree when
  // this returns. An empty element list leaves element and channel at -1.
  v.ElementItems = TriggerElementItems(Boards, v.Board, v.Method);
  v.Element = Clamp(Element, v.ElementItems.size());
  C.SubSystemNo = v.Element;
  v.ChannelItems = TriggerChannelItems(Boards, v.Board, v.Method, v.Element);
  v.Channel = v.Element < 0 ? -1 : Clamp(Channel, v.ChannelItems.size());
  C.InterfacePoint = v.Channel;
}

// Builds the part of the view that does not depend on the element. Values outside the known
// choices become -1 in the view while the config stays as it is; the callers fill in element and
// channel.
TDelayedStartView ViewOf(const TBoardArray& Boards, const TDelayedStartConfig& C) {
  TDelayedStartView v;
  v.BoardItems = TriggerBoardItems(Boards);
  v.Board = ValidBoard(Boards, C.BoardNo) ? C.BoardNo : -1;
  v.Method = (C.TriggerType == 0 || C.TriggerType == 1) ? C.TriggerType : -1;
  v.AnalogMode = (C.TriggerModeAnalog == 0 || C.TriggerModeAnalog == 1) ? C.TriggerModeAnalog : -1;
  v.BitValue =
      (C.TriggerValueDigital == 0 || C.TriggerValueDigital == 1) ? C.TriggerValueDigital : -1;
  return v;
}

}  // namespace

TDelayedStartView FillDelayedStart(const TBoardArray& Boards, TDelayedStartConfig& C) {
  const std::int32_t element = C.SubSystemNo, channel = C.InterfacePoint;
  // A stored board number that no longer exists is moved to the last board before any list is
  // built: 7 with 3 boards becomes 2. With no boards it becomes -1, and the lists below stay
  // empty.
  C.BoardNo = Clamp(C.BoardNo, Boards.size());
  TDelayedStartView v = ViewOf(Boards, C);
  // Unknown stored choices are written back as -1. A trigger type of -1 then yields no elements,
  // so SubSystemNo and InterfacePoint end at -1 too.
  C.TriggerType = v.Method;
  C.TriggerModeAnalog = v.AnalogMode;
  C.TriggerValueDigital = v.BitValue;
  FillBelowMethod(Boards, C, v, element, channel);
  return v;
}

// Element and channel restart at 0, since the old indexes belonged to the lists of the former
// board. Board is stored as given; if it is invalid, the view shows -1 and both lists are empty.
TDelayedStartView SelectTriggerBoard(const TBoardArray& Boards, TDelayedStartConfig& C,
                                     std::int32_t Board) {
  C.BoardNo = Board;
  TDelayedStartView v = ViewOf(Boards, C);
  FillBelowMethod(Boards, C, v, 0, 0);
  return v;
}

// As with a new board, the old element and channel mean nothing in the lists of the other method,
// so both go back to the first entry, or to -1 if there is none.
TDelayedStartView SelectTriggerMethod(const TBoardArray& Boards, TDelayedStartConfig& C,
                                      std::int32_t Method) {
  C.TriggerType = Method;
  TDelayedStartView v = ViewOf(Boards, C);
  FillBelowMethod(Boards, C, v, 0, 0);
  return v;
}

TDelayedStartView SelectTriggerElement(const TBoardArray& Boards, TDelayedStartConfig& C,
                                       std::int32_t Element) {
  TDelayedStartView v = ViewOf(Boards, C);
  v.ElementItems = TriggerElementItems(Boards, v.Board, v.Method);
  // Unlike the clamping used elsewhere on the page, an element outside the list means nothing is
  // selected. The channel list is then empty, and the channel becomes -1 as well.
  v.Element =
      (Element >= 0 && static_cast<std::size_t>(Element) < v.ElementItems.size()) ? Element : -1;
  C.SubSystemNo = v.Element;
  v.ChannelItems = TriggerChannelItems(Boards, v.Board, v.Method, v.Element);
  v.Channel = v.ChannelItems.empty() ? -1 : 0;
  C.InterfacePoint = v.Channel;
  return v;
}

TEditCheck CheckTriggerValueText(const std::string& Text, const TBoardArray& Boards,
                                 std::int32_t BoardNo) {
  if (!ValidBoard(Boards, BoardNo)) {
    TEditCheck r;
    r.Text = Text;
    r.Message = "No board selected for delayed start trigger";
    return r;
  }
  const TAnalogInputCapabilitiesRecord& caps = Boards[BoardNo].AnalogInputCapabilities[0];
  // A range whose upper limit is not above the lower one, such as 0 to 0, cannot bound an entry,
  // so both limit flags are then passed as false.
  const bool bounded = caps.UpperRange > caps.LowerRange;
  return CheckFloatEditText(Text, false, bounded, bounded, false, false, caps.LowerRange,
                            caps.UpperRange);
}

// An empty result means the page may be left, which is also the case when delayed start is off.
// Field may be null; it is written only along with an error, 0 for the board and 1 for the
// channel.
std::string DelayedStartLeaveError(const TDelayedStartConfig& C, const TBoardArray& Boards,
                                   std::int32_t* Field) {
  if (!C.Enabled) return {};
  if (!ValidBoard(Boards, C.BoardNo)) {
    if (Field) *Field = 0;
    return "No board selected for delayed start trigger. Disable delayed start or configure the "
           "trigger properly";
  }
  // The list is rebuilt from the stored numbers, so an unknown trigger type or an element the
  // board lacks gives no channels and is reported as a missing channel.
  const auto channels = TriggerChannelItems(Boards, C.BoardNo, C.TriggerType, C.SubSystemNo);
  if (C.InterfacePoint < 0 || static_cast<std::size_t>(C.InterfacePoint) >= channels.size()) {
    if (Field) *Field = 1;
    return "No Channel selected for delayed start trigger. Disable delayed start or configure "
           "the trigger properly";
  }
  return {};
}

// ---- output rule editor ----

std::vector<std::string> OutputRuleBoardItems(const TBoardArray& Boards) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Boards.size(); ++i)
    out.push_back(std::to_string(i) + ": " + Boards[i].Name);
  return out;
}

std::vector<std::string> OutputRuleInputChannelItems(const TChannelsArray& Channels) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Channels.size(); ++i)
    out.push_back(std::to_string(i) + ": " + Channels[i].Name);
  return out;
}

// Offers "Analog" if at least one element has a channel for the connection type set, and "Digital"
// if the first digital element has bits. WriteOutputRule compares the method with these exact
// texts, so they must change together.
std::vector<std::string> OutputRuleMethodItems(const TBoardRecord& B) {
  std::vector<std::string> out;
  if (const TDynamicVectorInteger* v =
          CountsOfType(B.AnalogOutputCapabilities, B.AnalogOutputSettings.ChannelType)) {
    if (std::any_of(v->begin(), v->end(), [](std::int32_t n) { return n >= 1; }))
      out.push_back("Analog");
  }
  const TDigitalCapabilitiesRecord& d = B.DigitalOutputCapabilities;
  if (d.NumberOfSubSystems > 0 && !d.Resolution.empty() && d.Resolution[0] != 0)
    out.push_back("Digital");
  return out;
}

std::vector<std::string> OutputRuleElementItems(const TBoardRecord& B, bool Analog) {
  return Numbers(Analog ? B.AnalogOutputCapabilities.NumberOfSubSystems
                        : B.DigitalOutputCapabilities.NumberOfSubSystems,
                 "");
}

std::vector<std::string> OutputRuleChannelItems(const TBoardRecord& B, std::int32_t Element) {
  return Numbers(
      CountOfElement(B.AnalogOutputCapabilities, B.AnalogOutputSettings.ChannelType, Element),
      "Channel ");
}

// The first entry stands for all bits, so bit k is item k + 1 and the list is never empty. An
// element with 8 bits gives 9 items; DigitalMaximum relies on that one extra item.
std::vector<std::string> OutputRuleBitItems(const TBoardRecord& B, std::int32_t Element) {
  std::vector<std::string> out{" All Bits"};
  const auto& res = B.DigitalOutputCapabilities.Resolution;
  if (Element >= 0 && static_cast<std::size_t>(Element) < res.size()) {
    for (std::int32_t k = 0; k < res[Element]; ++k) out.push_back("Bit: " + std::to_string(k));
  }
  return out;
}

namespace {

// Largest value of a digital rule: 2^b - 1 with all bits, else 1.
std::int64_t DigitalMaximum(std::int32_t BitItem, std::int32_t BitItems) {
  if (BitItem == 0) {
    // One item is " All Bits", so 9 items mean 8 bits and a maximum of 255. The limit of 31 bits
    // keeps the maximum at 2147483647, which still fits the 32-bit values of the rule, and the
    // 64-bit shift keeps the step before the subtraction from overflowing.
    const std::int32_t b = std::clamp(BitItems - 1, 0, 31);
    return (std::int64_t{1} << b) - 1;
  }
  return 1;
}

bool DigitalFits(const std::string& Text, std::int64_t Max) {
  std::int32_t v = 0;
  return TryEntryToInt(Text, v) && v >= 0 && v <= Max;
}

}  // namespace

// Texts that still fit the chosen bits are kept; others fall back to 1 for start and 0 for stop.
// With all of 8 bits "200" stays, but with a single bit the maximum is 1, so a start of "200"
// becomes "1" and a stop of "200" becomes "0".
void CorrectDigitalValues(std::string& Start, std::string& Stop, std::int32_t BitItem,
                          std::int32_t BitItems) {
  const std::int64_t max = DigitalMaximum(BitItem, BitItems);
  if (Start != "1" && !DigitalFits(Start, max)) Start = "1";
  if (Stop != "0" && !DigitalFits(Stop, max)) Stop = "0";
}

// Only method 1, digital, limits the value, from 0 to the maximum for the chosen bit item. Other
// methods take a decimal number without limits.
TEditCheck CheckOutputValueText(const std::string& Text, std::int32_t Method, std::int32_t BitItem,
                                std::int32_t BitItems) {
  if (Method != 1) return CheckFloatEditText(Text, false, false, false, false, false, 0, 0);
  const std::int64_t max = DigitalMaximum(BitItem, BitItems);
  return CheckIntegerEditText(Text, false, true, true, true, true, 0,
                              static_cast<std::int32_t>(max));
}

std::string OutputRuleFieldName(TOutputRuleField F) {
  switch (F) {
    case TOutputRuleField::RuleType:
      return "Rule Type";
    case TOutputRuleField::Board:
      return "Output Board";
    case TOutputRuleField::Method:
      return "Control Method";
    case TOutputRuleField::Channel:
      return "Output Channel";
    case TOutputRuleField::StartValue:
      return "Value to Start";
    case TOutputRuleField::StopValue:
      return "Value to Stop";
    case TOutputRuleField::StartTime:
      return "Start Equipment: Time [s]";
    case TOutputRuleField::StartThreshold:
      return "Start Equipment: Value";
    case TOutputRuleField::StopTime:
      return "Stop Equipment: Time [s]";
    case TOutputRuleField::StopThreshold:
      return "Stop Equipment: Value";
    case TOutputRuleField::StartFilterLength:
      return "Start Equipment: Use Average Value over [Samples]";
    case TOutputRuleField::StopFilterLength:
      return "Stop Equipment: Use Average Value over [Samples]";
    case TOutputRuleField::StartInputChannel:
      return "Start Equipment: Input Channel";
    case TOutputRuleField::StopInputChannel:
      return "Stop Equipment: Input Channel";
    case TOutputRuleField::None:
      break;
  }
  return {};
}

namespace {

// Returns false in every case, so a check can record its reason and leave in one statement. The
// message begins with the field name, as in "Output Board: No board chosen".
bool Refuse(TOutputRuleRefusal& R, TOutputRuleField F, const std::string& Message) {
  R.Field = F;
  R.Message = OutputRuleFieldName(F) + ": " + (Message.empty() ? kInputsNotValid : Message);
  return false;
}

bool CheckedFloat(const std::string& Text, TOutputRuleField F, double& Value,
                  TOutputRuleRefusal& R) {
  const TEditCheck c = CheckFloatEditText(Text, false, false, false, false, false, 0, 0);
  // The number is read from the text the check returns, not from the raw entry, and both steps
  // must succeed.
  if (!c.Accepted() || !TryEntryToFloat(c.Text, Value)) return Refuse(R, F, c.Message);
  return true;
}

bool CheckedLength(const std::string& Text, TOutputRuleField F, std::int32_t& Value,
                   TOutputRuleRefusal& R) {
  const TEditCheck c = CheckIntegerEditText(Text, false, true, false, false, false, 0, 0);
  if (!c.Accepted() || !TryEntryToInt(c.Text, Value)) return Refuse(R, F, c.Message);
  return true;
}

// Names the form fields of one side, so that WriteSide can serve start and stop alike and still
// report the right edit.
struct TSideFields {
  TOutputRuleField Time, Threshold, Filter, Channel;
};

// Writes one side into the copy W; only the shown values are read, as OK does.
bool WriteSide(const TOutputRuleEditorSide& S, const TSideFields& F, std::size_t Channels,
               std::int32_t& CtrlMethod, double& Time, std::int32_t& TimeMode,
               std::int32_t& InpChannelNo, std::int32_t& InpMode, double& InpValue,
               std::int32_t& InpUnit, std::int32_t& FilterLength, TOutputRuleRefusal& R) {
  if (S.CtrlMethod != 0 && S.CtrlMethod != 1) return Refuse(R, F.Channel, "No condition chosen");
  if (S.ChannelShown() && (S.InpChannel < 0 || static_cast<std::size_t>(S.InpChannel) >= Channels))
    return Refuse(R, F.Channel, "No input channel chosen");
  CtrlMethod = S.CtrlMethod;
  // A time that is hidden or disabled is not parsed, so a leftover text there cannot block OK; the
  // copy then keeps the time the rule had before.
  if (S.TimeShown() && S.TimeEnabled() && !CheckedFloat(S.Time, F.Time, Time, R)) return false;
  TimeMode = S.TimeMode;
  // The rule counts input channels from 1, the list from 0: item 2 is stored as 3, and no choice,
  // -1, as 0. OutputRuleEditorInputOf subtracts the 1 again.
  InpChannelNo = S.InpChannel + 1;
  InpMode = S.Exceed;
  if (S.ChannelShown() && !CheckedFloat(S.Threshold, F.Threshold, InpValue, R)) return false;
  InpUnit = S.Unit;
  std::int32_t length = 0;
  if (S.ChannelShown()) {
    if (!CheckedLength(S.FilterLength, F.Filter, FilterLength, R)) return false;
  } else if (TryEntryToInt(S.FilterLength, length) && length > 0) {
    FilterLength = length;
  }
  return true;
}

}  // namespace

bool WriteOutputRule(const TOutputRuleEditorInput& In, const TBoardArray& Boards,
                     const TChannelsArray& Channels, TOutputRulePumpCtrlRecord& Rule,
                     TOutputRuleRefusal& R) {
  R = {};
  // Empty shown edits first, in the order of the form.
  const std::pair<TOutputRuleField, const std::string*> edits[] = {
      {TOutputRuleField::StartValue, &In.StartValue},
      {TOutputRuleField::StopValue, &In.StopValue},
      {In.Start.TimeShown() ? TOutputRuleField::StartTime : TOutputRuleField::None, &In.Start.Time},
      {In.Start.ChannelShown() ? TOutputRuleField::StartThreshold : TOutputRuleField::None,
       &In.Start.Threshold},
      {In.Stop.TimeShown() ? TOutputRuleField::StopTime : TOutputRuleField::None, &In.Stop.Time},
      {In.Stop.ChannelShown() ? TOutputRuleField::StopThreshold : TOutputRuleField::None,
       &In.Stop.Threshold},
      {In.Start.ChannelShown() ? TOutputRuleField::StartFilterLength : TOutputRuleField::None,
       &In.Start.FilterLength},
      {In.Stop.ChannelShown() ? TOutputRuleField::StopFilterLength : TOutputRuleField::None,
       &In.Stop.FilterLength},
  };
  // Edits that are not shown carry the field None and are skipped, so only a visible empty edit
  // stops here. The first one in the list is reported, before any choice or number is checked.
  for (const auto& [field, text] : edits) {
    if (field != TOutputRuleField::None && text->empty()) {
      R.Field = field;
      R.Message = kInputsNotValid;
      return false;
    }
  }
  if (In.RuleType != 0) return Refuse(R, TOutputRuleField::RuleType, "No rule type chosen");
  if (!ValidBoard(Boards, In.Board)) return Refuse(R, TOutputRuleField::Board, "No board chosen");
  const TBoardRecord& board = Boards[In.Board];
  std::int32_t method = -1;
  if (In.Method == "Analog")
    method = 0;
  else if (In.Method == "Digital")
    method = 1;
  if (method < 0)
    return Refuse(R, TOutputRuleField::Method, "The board has no analog or digital output");

  // Every value goes into a copy first; the rule changes only when all of them pass.
  TOutputRulePumpCtrlRecord w = Rule;
  // The copy began with the old rule, so whatever the steps below leave out, such as the digital
  // values of an analog rule, keeps its former value.
  w.Enabled = true;
  w.RuleName = In.RuleName;
  w.BoardNo = In.Board;
  w.BoardName = board.Name;
  w.OutputCtrlMethod = method;
  const auto elements = OutputRuleElementItems(board, method == 0);
  if (In.Element < 0 || static_cast<std::size_t>(In.Element) >= elements.size())
    return Refuse(R, TOutputRuleField::Channel, "No output element chosen");
  w.SubSystemNo = In.Element;
  if (method == 0) {
    const auto channels = OutputRuleChannelItems(board, In.Element);
    if (In.Channel < 0 || static_cast<std::size_t>(In.Channel) >= channels.size())
      return Refuse(R, TOutputRuleField::Channel, "No output channel chosen");
    w.ChanNo = In.Channel;
    // A BitNo of -1 means all bits in a digital rule, so an analog rule gets a number apart from
    // that and from the real bits, which start at 0.
    w.BitNo = -999;
    if (!CheckedFloat(In.StartValue, TOutputRuleField::StartValue, w.AnalogStartValue, R) ||
        !CheckedFloat(In.StopValue, TOutputRuleField::StopValue, w.AnalogStopValue, R))
      return false;
  } else {
    const auto bits = OutputRuleBitItems(board, In.Element);
    if (In.BitItem < 0 || static_cast<std::size_t>(In.BitItem) >= bits.size())
      return Refuse(R, TOutputRuleField::Channel, "No bit chosen");
    w.ChanNo = -1;
    // Item 0, all bits, is stored as -1 and item 3 as bit 2.
    w.BitNo = In.BitItem - 1;
    const auto items = static_cast<std::int32_t>(bits.size());
    // The tuples hold pointers into the copy, so each accepted number lands directly in its
    // digital value. Start is checked before stop, and the first refusal ends the whole write.
    for (auto [field, text, value] :
         {std::tuple{TOutputRuleField::StartValue, &In.StartValue, &w.DigitalStartValue},
          std::tuple{TOutputRuleField::StopValue, &In.StopValue, &w.DigitalStopValue}}) {
      const TEditCheck c = CheckOutputValueText(*text, 1, In.BitItem, items);
      if (!c.Accepted() || !TryEntryToInt(c.Text, *value)) return Refuse(R, field, c.Message);
    }
  }
  // The stop side is looked at only when the start side has passed, so R holds the first refusal.
  // The long argument lists must keep the parameter order of WriteSide, because neighbours of the
  // same type could be swapped unnoticed.
  if (!WriteSide(In.Start,
                 {TOutputRuleField::StartTime, TOutputRuleField::StartThreshold,
                  TOutputRuleField::StartFilterLength, TOutputRuleField::StartInputChannel},
                 Channels.size(), w.PumpStartCtrlMethod, w.PumpStartTime, w.PumpStartTimeMode,
                 w.PumpStartInpChannelNo, w.PumpStartInpChannelMode, w.PumpStartInpChannelValue,
                 w.PumpStartInpChannelValueUnit, w.PumpStartFilterLength, R) ||
      !WriteSide(In.Stop,
                 {TOutputRuleField::StopTime, TOutputRuleField::StopThreshold,
                  TOutputRuleField::StopFilterLength, TOutputRuleField::StopInputChannel},
                 Channels.size(), w.PumpStopCtrlMethod, w.PumpStopTime, w.PumpStopTimeMode,
                 w.PumpStopInpChannelNo, w.PumpStopInpChannelMode, w.PumpStopInpChannelValue,
                 w.PumpStopInpChannelValueUnit, w.PumpStopFilterLength, R))
    return false;
  // The only place where the caller's rule changes; each refusal above returns before it.
  Rule = std::move(w);
  return true;
}

// The reverse of WriteOutputRule: numbers become edit texts, and the shifts of bit and input
// channel are undone. A stored method other than 0 or 1 gives an empty method text, which
// WriteOutputRule refuses.
TOutputRuleEditorInput OutputRuleEditorInputOf(const TOutputRulePumpCtrlRecord& r,
                                               const TBoardArray& Boards) {
  TOutputRuleEditorInput in;
  in.RuleName = r.RuleName;
  in.Board = r.BoardNo;
  in.Method = r.OutputCtrlMethod == 0 ? "Analog" : r.OutputCtrlMethod == 1 ? "Digital" : "";
  in.Element = r.SubSystemNo;
  if (r.OutputCtrlMethod == 0) {
    in.Channel = r.ChanNo;
    in.StartValue = FloatToStrGeneral(r.AnalogStartValue);
    in.StopValue = FloatToStrGeneral(r.AnalogStopValue);
  } else {
    in.Channel = 0;
    // Undoes the shift made on writing: -1 selects item 0, all bits, and bit 2 selects item 3.
    in.BitItem = r.BitNo + 1;
    in.StartValue = std::to_string(r.DigitalStartValue);
    in.StopValue = std::to_string(r.DigitalStopValue);
  }
  // The number of bit items comes from the board, not from the rule, so it can be set only while
  // the stored board number exists. Otherwise the editor input keeps its initial count.
  if (ValidBoard(Boards, r.BoardNo))
    in.BitItems =
        static_cast<std::int32_t>(OutputRuleBitItems(Boards[r.BoardNo], r.SubSystemNo).size());
  auto side = [](TOutputRuleEditorSide& s, std::int32_t method, double time, std::int32_t mode,
                 std::int32_t channel, std::int32_t exceed, double value, std::int32_t unit,
                 std::int32_t filter) {
    s.CtrlMethod = method;
    s.Time = FloatToStrGeneral(time);
    s.TimeMode = mode;
    // Back from the rule's count from 1 to a list index; a stored 0 becomes -1, no channel chosen.
    s.InpChannel = channel - 1;
    s.Exceed = exceed;
    s.Threshold = FloatToStrGeneral(value);
    s.Unit = unit;
    s.FilterLength = std::to_string(filter);
  };
  side(in.Start, r.PumpStartCtrlMethod, r.PumpStartTime, r.PumpStartTimeMode,
       r.PumpStartInpChannelNo, r.PumpStartInpChannelMode, r.PumpStartInpChannelValue,
       r.PumpStartInpChannelValueUnit, r.PumpStartFilterLength);
  side(in.Stop, r.PumpStopCtrlMethod, r.PumpStopTime, r.PumpStopTimeMode, r.PumpStopInpChannelNo,
       r.PumpStopInpChannelMode, r.PumpStopInpChannelValue, r.PumpStopInpChannelValueUnit,
       r.PumpStopFilterLength);
  return in;
}
