/*
 * Edits the boards and channels of an acquisition setup on a working copy. MakeConfigureModel
 * copies the setup into a TConfigureModel, the setters change that copy, and ApplyConfigureModel
 * writes it back, so an abandoned model leaves the setup as it was. The list functions turn one
 * board or channel into combo box items plus a selected position, and several setters take such a
 * position back, so the item order of a list and the lookup in its setter must agree. Channels
 * point at boards by index (BoardNo), which is why enabling boards, changing their connection
 * types or detecting different ones rebuilds the channel list. WriteBoardSettings stores the board
 * choices separately, as key and text pairs.
 */
#include "acquisition/configure_model.h"

#include <algorithm>
#include <cmath>

#include "acquisition/board_detection.h"
#include "types/number_text.h"

namespace {

// A template because the input and output capability records name their four count vectors alike.
// The vector holds one channel count for each element of the board; an unknown type gives null,
// which callers must check.
template <typename TRecord>
const TDynamicVectorInteger* CountVector(const TRecord& R, std::int32_t Type) {
  switch (Type) {
    case 0:
      return &R.NoChannelsReferencedSingleEnded;
    case 1:
      return &R.NoChannelsNonReferencedSingleEnded;
    case 2:
      return &R.NoChannelsDifferential;
    case 3:
      return &R.NoChannelsPseudodifferential;
    default:
      return nullptr;
  }
}

// The codes must stay in step with CountVector: ChannelInterfacePointList takes its counts from
// there and its names from here.
const TDynamicVectorAnsiString* NameVector(const TAnalogInputCapabilitiesRecord& R,
                                           std::int32_t Type) {
  switch (Type) {
    case 0:
      return &R.ChannelsReferencedSingleEnded;
    case 1:
      return &R.ChannelsNonReferencedSingleEnded;
    case 2:
      return &R.ChannelsDifferential;
    case 3:
      return &R.ChannelsPseudodifferential;
    default:
      return nullptr;
  }
}

// Sums the channels over all elements, so counts {8, 8} give 16. A negative count adds nothing,
// and an unknown connection type gives 0.
template <typename TRecord>
std::int32_t CountOf(const TRecord& R, std::int32_t Type) {
  const TDynamicVectorInteger* v = CountVector(R, Type);
  if (!v) return 0;
  std::int32_t n = 0;
  for (std::int32_t c : *v) n += std::max(0, c);
  return n;
}

// Lists the supported connection types in code order, so a position in the list is not a type
// code. With types 0 and 2 supported, a stored 2 gives position 1.
template <typename TRecord>
TComboList TypeList(const TRecord& R, std::int32_t Stored) {
  const bool supports[4] = {R.SupportsReferencedSingleEnded, R.SupportsNonReferencedSingleEnded,
                            R.SupportsDifferential, R.SupportsPseudodifferential};
  TComboList l;
  std::int32_t index = 0;
  for (std::int32_t code = 0; code < 4; ++code) {
    if (supports[code]) l.Items.push_back(ConnectionTypeText(code));
    // This runs after the push, so size - 1 is the position of the stored type when the board
    // supports it. For an unsupported one it is the supported type before it: with 0 and 2
    // supported, a stored 3 selects position 1. With none before it, the result is -1.
    if (Stored == code) index = static_cast<std::int32_t>(l.Items.size()) - 1;
  }
  // The start value 0 survives when the stored code is outside 0 to 3; an empty list then has no
  // entry 0 and gets -1.
  l.Selected = index < static_cast<std::int32_t>(l.Items.size()) ? index : -1;
  return l;
}

// Pads to at least two digits: 7 becomes "07", while 123 stays "123".
std::string TwoDigits(std::size_t n) {
  const std::string s = std::to_string(n);
  return n < 10 ? "0" + s : s;
}

const TChannelsElement* ChannelAt(const TConfigureModel& M, std::size_t c) {
  return c < M.Channels.size() ? &M.Channels[c] : nullptr;
}

// The board of a channel, null when BoardNo is outside the list.
const TBoardRecord* BoardOf(const TConfigureModel& M, const TChannelsElement& C) {
  if (C.BoardNo < 0 || static_cast<std::size_t>(C.BoardNo) >= M.Board.size()) return nullptr;
  return &M.Board[static_cast<std::size_t>(C.BoardNo)];
}

// The input capabilities of a channel's board and measurement type, null when either is invalid.
const TAnalogInputCapabilitiesRecord* InputOf(const TConfigureModel& M, const TChannelsElement& C) {
  const TBoardRecord* b = BoardOf(M, C);
  if (!b || C.MeasType < 0 || C.MeasType > 1) return nullptr;
  return &b->AnalogInputCapabilities[static_cast<std::size_t>(C.MeasType)];
}

// Indexes a pair (0 voltage, 1 current) without a check, so the caller must have made sure that
// MeasType is 0 or 1.
std::int32_t ConnectionOf(const TBoardRecord& B, std::int32_t MeasType) {
  return B.AnalogInputSettings.ChannelType[static_cast<std::size_t>(MeasType)];
}

// Interface points of the channel's element: 0 when the element has no count.
std::int32_t InterfacePointCount(const TBoardRecord& B, const TChannelsElement& C) {
  // MeasType is used as an index here, so it must already be 0 or 1; the element number, in
  // contrast, is checked below.
  const TAnalogInputCapabilitiesRecord& r =
      B.AnalogInputCapabilities[static_cast<std::size_t>(C.MeasType)];
  const TDynamicVectorInteger* v = CountVector(r, ConnectionOf(B, C.MeasType));
  if (!v || C.SubSystemNo < 0 || static_cast<std::size_t>(C.SubSystemNo) >= v->size()) return 0;
  return std::max(0, (*v)[static_cast<std::size_t>(C.SubSystemNo)]);
}

// Element and interface point stay when the board's lists hold them, else 0.
void KeepAssignmentInLists(const TBoardRecord& B, TChannelsElement& C) {
  // The element is settled before the interface point because the number of points depends on the
  // element. A channel on element 1, point 12 that moves to a board with one element of 8 points
  // ends on element 0, point 0.
  if (C.SubSystemNo < 0 || C.SubSystemNo >= B.GeneralAnalogInputCapabilities.NumberOfSubSystems)
    C.SubSystemNo = 0;
  if (C.InterfacePoint < 0 || C.InterfacePoint >= InterfacePointCount(B, C)) C.InterfacePoint = 0;
}

// Gain (filter) stays when the list holds it exactly, else the first entry (an empty list keeps
// it).
void KeepOrFirst(double& Value, const TDynamicVector& List) {
  // The comparison is exact, with no tolerance: the values are expected to come from such a list
  // in the first place. The early return also protects front(), which is undefined on an empty
  // vector.
  if (List.empty()) return;
  if (std::find(List.begin(), List.end(), Value) == List.end()) Value = List.front();
}

// Position of the first exactly equal value, or -1, which the lists use as "nothing selected".
std::int32_t IndexOf(const TDynamicVector& List, double Value) {
  const auto it = std::find(List.begin(), List.end(), Value);
  return it == List.end() ? -1 : static_cast<std::int32_t>(it - List.begin());
}

}  // namespace

TConfigureModel MakeConfigureModel(const TAcquisitionSetup& W) {
  TConfigureModel m;
  m.DAQManufacturer = W.Options.DAQManufacturer;
  // Only the board list of the selected manufacturer is taken into the model; the lists of the
  // others stay in the setup and are not edited.
  CopyBoardArray(W.BoardsOf(W.Options.DAQManufacturer), m.Board);
  CopyChannelsArray(W.Channels, m.Channels);
  CopyOutputRulePumpCtrlArray(W.OutputRulesPumpControl, m.OutputRulesPumpControl);
  m.DataFileNames = W.DataFileNames;
  CopyDelayedStartConfig(W.DelayedStartConfig, m.DelayedStartConfig);
  m.SeriesColors = AcquisitionDefaultSeriesColors();
  return m;
}

// The counterpart of MakeConfigureModel: a field added to one must be added to the other, or its
// edits are lost. The boards go back to the list of the manufacturer the model was made for.
// SeriesColors only serves the rebuilding of channels and is not written back.
void ApplyConfigureModel(const TConfigureModel& M, TAcquisitionSetup& W) {
  CopyBoardArray(M.Board, W.BoardsOf(M.DAQManufacturer));
  CopyChannelsArray(M.Channels, W.Channels);
  CopyOutputRulePumpCtrlArray(M.OutputRulesPumpControl, W.OutputRulesPumpControl);
  W.DataFileNames = M.DataFileNames;
  CopyDelayedStartConfig(M.DelayedStartConfig, W.DelayedStartConfig);
}

// ---- texts

std::string ConnectionTypeText(std::int32_t Code) {
  switch (Code) {
    case 0:
      return "Referenced Single-Ended";
    case 1:
      return "Non-Referenced Single-Ended";
    case 2:
      return "Differential";
    case 3:
      return "Pseudo Differential";
    default:
      return "";
  }
}

// Inverse of ConnectionTypeText by exact comparison, so changing a text there changes what is
// recognised here. An empty or unknown text gives -1, which the setters take as "no choice made".
std::int32_t ConnectionTypeCode(const std::string& Text) {
  for (std::int32_t k = 0; k < 4; ++k)
    if (Text == ConnectionTypeText(k)) return k;
  return -1;
}

// Boards are numbered from 0 and channels from 1: index 0 reads "00" for a board but "01" for a
// channel.
std::string BoardNumberText(std::size_t Index) { return TwoDigits(Index); }
std::string ChannelNumberText(std::size_t Index) { return TwoDigits(Index + 1); }

std::string InterfacePointText(std::int32_t Point, std::int32_t Manufacturer,
                               const std::string& PhysicalName) {
  // A negative point is printed as it is, since the cast to an unsigned type would turn it into a
  // huge number.
  std::string t = Point >= 0 ? TwoDigits(static_cast<std::size_t>(Point)) : std::to_string(Point);
  // Manufacturer 2 adds the physical name: point 3 named "ai3" reads "03 (ai3)".
  if (Manufacturer == 2) t += " (" + PhysicalName + ")";
  return t;
}

std::string RangeText(double LowerRange, double UpperRange, double Gain, std::int32_t MeasType) {
  const std::string unit = MeasType == 1 ? "A" : "V";
  // The gain divides the board's full range: -10 to 10 with gain 4 shows limits of -2.5 and 2.5.
  // The plus sign is fixed text, so the upper limit is expected to be positive. Gain must not be
  // 0.
  return FloatToStrGeneral(LowerRange / Gain) + " " + unit + " to  +" +
         FloatToStrGeneral(UpperRange / Gain) + " " + unit;
}

std::string FilterText(double CutOff) {
  return CutOff == 0.0 ? "All Pass Filter" : FloatToStrGeneral(CutOff) + " Hz";
}

std::string MaxThroughputText(double SamplesPerSecond) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return FloatToStrGeneral(std::nearbyint(SamplesPerSecond) / 1000.0) + " kHz";
}

std::int32_t ChannelCountOfConnection(const TAnalogInputCapabilitiesRecord& R, std::int32_t Type) {
  return CountOf(R, Type);
}
std::int32_t ChannelCountOfConnection(const TAnalogOutputCapabilitiesRecord& R, std::int32_t Type) {
  return CountOf(R, Type);
}

std::string AnalogChannelsText(const TBoardRecord& B) {
  // Voltage and current counts are not added; the larger one is shown. With 16 voltage and 8
  // current channels the text says "In: 16".
  const std::int32_t a =
      std::max(CountOf(B.AnalogInputCapabilities[0], B.AnalogInputSettings.ChannelType[0]),
               CountOf(B.AnalogInputCapabilities[1], B.AnalogInputSettings.ChannelType[1]));
  const std::int32_t b = CountOf(B.AnalogOutputCapabilities, B.AnalogOutputSettings.ChannelType);
  return "In: " + std::to_string(a) + " Out: " + std::to_string(b);
}

std::string ResolutionText(const TBoardRecord& B) {
  // The voltage record comes first; the current record answers only when the voltage resolution is
  // 0. The 8-bit value is promoted to int by to_string, so it prints as a number and not as a
  // character.
  const std::uint8_t r = B.AnalogInputCapabilities[0].Resolution != 0
                             ? B.AnalogInputCapabilities[0].Resolution
                             : B.AnalogInputCapabilities[1].Resolution;
  return std::to_string(r) + " bit";
}

std::string DigitalPortsText(const TBoardRecord& B) {
  return "In: " + std::to_string(B.DigitalInputCapabilities.NumberOfSubSystems) +
         " Out: " + std::to_string(B.DigitalOutputCapabilities.NumberOfSubSystems);
}

std::string DigitalLinesText(const TBoardRecord& B) {
  const auto lines = [](const TDigitalCapabilitiesRecord& d) {
    std::int64_t n = 0;
    // Stops at the shorter of the element count and the Resolution vector, so a record whose
    // vector is not filled is not read past its end. Two ports of 8 lines give 16.
    for (std::int32_t p = 0;
         p < d.NumberOfSubSystems && static_cast<std::size_t>(p) < d.Resolution.size(); ++p)
      n += d.Resolution[static_cast<std::size_t>(p)];
    return n;
  };
  return "In: " + std::to_string(lines(B.DigitalInputCapabilities)) +
         " Out: " + std::to_string(lines(B.DigitalOutputCapabilities));
}

// ---- board row lists

TComboList VoltageInputTypeList(const TBoardRecord& B) {
  return TypeList(B.AnalogInputCapabilities[0], B.AnalogInputSettings.ChannelType[0]);
}
TComboList CurrentInputTypeList(const TBoardRecord& B) {
  return TypeList(B.AnalogInputCapabilities[1], B.AnalogInputSettings.ChannelType[1]);
}
TComboList OutputTypeList(const TBoardRecord& B) {
  return TypeList(B.AnalogOutputCapabilities, B.AnalogOutputSettings.ChannelType);
}

// The position in this list is the UseDMA value itself ("No" is 0, "1" is 1), and SetBoardUseDMA
// stores it unchanged, so no item may be added before or between these.
TComboList DMAList(const TBoardRecord& B) {
  TComboList l;
  l.Items.push_back("No");
  for (std::int32_t k = 1; k <= B.GeneralAnalogInputCapabilities.NumberOfDMAChannelsSupported; ++k)
    l.Items.push_back(std::to_string(k));
  l.Selected = 0;
  const std::int32_t use = B.AnalogInputSettings.UseDMA;
  // A stored value beyond what the board supports shows as "No"; the stored value itself is not
  // touched.
  if (use > 0 && use < static_cast<std::int32_t>(l.Items.size())) l.Selected = use;
  return l;
}

// ---- channel row lists

TComboList ChannelBoardList(const TConfigureModel& M, std::size_t c) {
  TComboList l;
  const TChannelsElement* ch = ChannelAt(M, c);
  // Disabled boards are left out, so a position here is not a board number. With boards 0 and 2
  // enabled, position 1 means board 2; SetChannelBoard counts the same way to get back to it.
  for (const TBoardRecord& b : M.Board) {
    if (!b.Enabled) continue;
    // The channel is matched by board name, not by BoardNo; with equal names the first enabled one
    // is selected.
    if (ch && l.Selected < 0 && b.Name == ch->BoardName)
      l.Selected = static_cast<std::int32_t>(l.Items.size());
    l.Items.push_back(b.Name);
  }
  return l;
}

TComboList MeasTypeList(const TBoardRecord& B, std::int32_t MeasType) {
  TComboList l;
  // An upper range above 0 is the sign that the board measures this quantity at all.
  if (B.AnalogInputCapabilities[0].UpperRange > 0) {
    l.Items.push_back("Voltage");
    l.Selected = 0;
  }
  if (B.AnalogInputCapabilities[1].UpperRange > 0) l.Items.push_back("Current");
  // Selects the last item, which is "Current" only if the board offers it. On a board with voltage
  // alone, MeasType 1 ends on "Voltage"; SetChannelBoard relies on this to move the channel to a
  // type the board has.
  if (MeasType == 1 && !l.Items.empty()) l.Selected = static_cast<std::int32_t>(l.Items.size()) - 1;
  return l;
}

TComboList ChannelMeasTypeList(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TBoardRecord* b = ch ? BoardOf(M, *ch) : nullptr;
  if (!b) return {};
  TComboList l = MeasTypeList(*b, ch->MeasType);
  // The list shows the channel's own type or nothing.
  if (l.Selected >= 0 &&
      l.Items[static_cast<std::size_t>(l.Selected)] != (ch->MeasType == 1 ? "Current" : "Voltage"))
    l.Selected = -1;
  return l;
}

TComboList ChannelElementList(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TBoardRecord* b = ch ? BoardOf(M, *ch) : nullptr;
  if (!b) return {};
  TComboList l;
  for (std::int32_t k = 0; k < b->GeneralAnalogInputCapabilities.NumberOfSubSystems; ++k)
    l.Items.push_back(std::to_string(k));
  if (ch->SubSystemNo >= 0 && ch->SubSystemNo < static_cast<std::int32_t>(l.Items.size()))
    l.Selected = ch->SubSystemNo;
  return l;
}

TComboList ChannelInterfacePointList(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TBoardRecord* b = ch ? BoardOf(M, *ch) : nullptr;
  // The type must be checked before the lines below, as ConnectionOf and InterfacePointCount index
  // with it unchecked.
  if (!b || ch->MeasType < 0 || ch->MeasType > 1) return {};
  const TAnalogInputCapabilitiesRecord& r =
      b->AnalogInputCapabilities[static_cast<std::size_t>(ch->MeasType)];
  const TDynamicVectorAnsiString* names = NameVector(r, ConnectionOf(*b, ch->MeasType));
  TComboList l;
  const std::int32_t n = InterfacePointCount(*b, *ch);
  for (std::int32_t j = 0; j < n; ++j) {
    // The names are looked up by point number alone, while the number of points is that of the
    // channel's element. A missing name becomes an empty text, so the item count, and with it the
    // position, stays right.
    const std::string name = names && static_cast<std::size_t>(j) < names->size()
                                 ? (*names)[static_cast<std::size_t>(j)]
                                 : "";
    l.Items.push_back(InterfacePointText(j, M.DAQManufacturer, name));
  }
  if (ch->InterfacePoint >= 0 && ch->InterfacePoint < n) l.Selected = ch->InterfacePoint;
  return l;
}

TComboList ChannelRangeList(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TAnalogInputCapabilitiesRecord* r = ch ? InputOf(M, *ch) : nullptr;
  if (!r) return {};
  TComboList l;
  // One item for each gain, in the order of Gains: SetChannelRange uses the chosen position
  // directly as an index into that vector.
  for (double g : r->Gains)
    l.Items.push_back(RangeText(r->LowerRange, r->UpperRange, g, ch->MeasType));
  l.Selected = IndexOf(r->Gains, ch->Gain);
  return l;
}

TComboList ChannelFilterList(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TAnalogInputCapabilitiesRecord* r = ch ? InputOf(M, *ch) : nullptr;
  if (!r) return {};
  TComboList l;
  // The positions match the Filters vector, which SetChannelFilter indexes with the chosen item.
  for (double f : r->Filters) l.Items.push_back(FilterText(f));
  l.Selected = IndexOf(r->Filters, ch->Filter);
  return l;
}

std::string RangeHint(std::int32_t MeasType) {
  return MeasType == 1 ? "Range in amps" : "Range in volt";
}

// Returns the message for the first channel whose assignment cannot be shown, or an empty text
// when there is none. The checks go from board to type to element because each passed check makes
// the next lookup valid.
std::string ChannelListProblem(const TConfigureModel& M) {
  for (std::size_t i = 0; i < M.Channels.size(); ++i) {
    const TChannelsElement& c = M.Channels[i];
    const std::string who = "Channel " + ChannelNumberText(i) + " (\"" + c.Name + "\")";
    const std::string tail =
        ". The channel rows are not built; change the channel or use Defaults.";
    if (c.BoardNo < 0 || static_cast<std::size_t>(c.BoardNo) >= M.Board.size())
      return who + " is assigned to board number " + std::to_string(c.BoardNo) +
             ", but the board list holds " + std::to_string(M.Board.size()) +
             (M.Board.size() == 1 ? " board" : " boards") + tail;
    if (c.MeasType != 0 && c.MeasType != 1)
      return who + " has the measurement type " + std::to_string(c.MeasType) +
             ", which is neither 0 (voltage) nor 1 (current)" + tail;
    const TBoardRecord& b = M.Board[static_cast<std::size_t>(c.BoardNo)];
    const TDynamicVectorInteger* v =
        CountVector(b.AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)],
                    ConnectionOf(b, c.MeasType));
    // With an unknown connection type there is no count vector, and only a negative element is
    // reported. The interface point is not part of this check.
    if (c.SubSystemNo < 0 || (v && static_cast<std::size_t>(c.SubSystemNo) >= v->size()))
      return who + " is assigned to element " + std::to_string(c.SubSystemNo) +
             ", which the board " + b.Name + " does not have" + tail;
  }
  return {};
}

// ---- board changes

void RebuildChannelsKeepingDescriptions(TConfigureModel& M) {
  // The copy has to be made before DefaultChannelsConfig, which writes the new list into
  // M.Channels.
  const TChannelsArray before = M.Channels;
  DefaultChannelsConfig(M.Channels, M.Board, M.SeriesColors);
  // Old and new rows are paired by position. Going from 16 channels to 8 drops the descriptions of
  // the last 8; going from 8 to 16 leaves the added rows with their defaults.
  const std::size_t n = std::min(before.size(), M.Channels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const TChannelsElement& o = before[i];
    TChannelsElement& c = M.Channels[i];
    // Only what describes the sensor is carried over. Board, measurement type, element, interface
    // point, gain and filter stay as the defaults set them, since the former ones may not exist on
    // the new boards.
    c.Name = o.Name;
    c.DataFileNo = o.DataFileNo;
    c.CalibFunction = o.CalibFunction;
    c.RemoveOffset = o.RemoveOffset;
    c.Offset = o.Offset;
    c.XPos = o.XPos;
    c.YPos = o.YPos;
    c.Color = o.Color;
    c.WaveGauge = o.WaveGauge;
    c.MeasOffset = o.MeasOffset;
  }
}

void SetBoardEnabled(TConfigureModel& M, std::size_t Row, bool Enabled) {
  if (Row >= M.Board.size()) return;
  M.Board[Row].Enabled = Enabled;
  // Channels are rebuilt on each call, even when the flag did not change, so earlier edits of
  // range, filter and assignment are replaced by defaults.
  RebuildChannelsKeepingDescriptions(M);
}

// Stores the chosen connection types of one board and returns the channel count text for its row,
// in the form AnalogChannelsText uses. The row must exist; otherwise nothing changes and the text
// is empty.
std::string SetBoardChannelTypes(TConfigureModel& M, std::size_t Row,
                                 const std::string& VoltageText, const std::string& CurrentText,
                                 const std::string& OutputText) {
  if (Row >= M.Board.size()) return {};
  TBoardRecord& b = M.Board[Row];
  std::int32_t n[2] = {0, 0};
  const std::string* texts[2] = {&VoltageText, &CurrentText};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::int32_t k = ConnectionTypeCode(*texts[i]);
    // An empty or unknown text keeps the stored type but counts as 0 channels in the returned
    // text. With 8 differential voltage channels and no current text, n is {8, 0} and the text
    // starts "In: 8".
    if (k < 0) continue;
    b.AnalogInputSettings.ChannelType[i] = k;
    n[i] = CountOf(b.AnalogInputCapabilities[i], k);
  }
  std::int32_t m = 0;
  const std::int32_t k = ConnectionTypeCode(OutputText);
  if (k >= 0) {
    b.AnalogOutputSettings.ChannelType = k;
    m = CountOf(b.AnalogOutputCapabilities, k);
  }
  RebuildChannelsKeepingDescriptions(M);
  return "In: " + std::to_string(std::max(n[0], n[1])) + " Out: " + std::to_string(m);
}

void SetBoardUseDMA(TConfigureModel& M, std::size_t Row, std::int32_t ItemIndex) {
  // Negative means nothing is selected in the combo box. The upper limit is not checked, so the
  // index must come from DMAList of the same board.
  if (Row >= M.Board.size() || ItemIndex < 0) return;
  M.Board[Row].AnalogInputSettings.UseDMA = ItemIndex;
  M.Board[Row].AnalogOutputSettings.UseDMA = ItemIndex;
}

// Compares the identity of the boards position by position, so the same boards in another order
// count as different. Enabled flags and settings play no part.
bool BoardsDiffer(const TBoardArray& A, const TBoardArray& B) {
  if (A.size() != B.size()) return true;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i].Name != B[i].Name || A[i].ProductType != B[i].ProductType ||
        A[i].SerialNumber != B[i].SerialNumber)
      return true;
  return false;
}

bool ReplaceDetectedBoards(TConfigureModel& M, const TBoardArray& Detected) {
  // The comparison must come before the copy, after which both lists would be the same.
  const bool differ = BoardsDiffer(M.Board, Detected);
  // The detected records replace the old ones even when the boards are the same, including their
  // settings and Enabled flags; only the channels are kept in that case.
  CopyBoardArray(Detected, M.Board);
  if (differ) RebuildChannelsKeepingDescriptions(M);
  return differ;
}

// Unlike the rebuild after a board change, this keeps nothing of the former channels, names and
// calibration included.
void LoadDefaultChannelsAndDelayedStart(TConfigureModel& M) {
  DefaultChannelsConfig(M.Channels, M.Board, M.SeriesColors);
  DefaultDelayedStartConfig(M.Board, M.DelayedStartConfig);
}

bool AnyBoardEnabled(const TBoardArray& Board) {
  return std::any_of(Board.begin(), Board.end(), [](const TBoardRecord& b) { return b.Enabled; });
}

// Checks and takes over the board page before the channels are shown. False, with Error set, means
// that no board is enabled and the page must stay. The texts hold one entry per board, in board
// order; boards beyond the end of a vector keep their type. Rebuilt tells the caller that the
// channel list was made anew.
bool LeaveBoardsPage(TConfigureModel& M, const std::vector<std::string>& VoltageTexts,
                     const std::vector<std::string>& CurrentTexts, std::string& Error,
                     bool& Rebuilt) {
  Rebuilt = false;
  Error.clear();
  if (!AnyBoardEnabled(M.Board)) {
    Error = kNoBoardEnabled;
    return false;
  }
  const TChannelsArray before = M.Channels;
  bool changed = false;
  const std::vector<std::string>* texts[2] = {&VoltageTexts, &CurrentTexts};
  for (std::size_t t = 0; t < 2; ++t) {
    for (std::size_t i = 0; i < M.Board.size() && i < texts[t]->size(); ++i) {
      const std::string& text = (*texts[t])[i];
      std::int32_t& stored = M.Board[i].AnalogInputSettings.ChannelType[t];
      // Skipping an empty or unchanged text matters: without a real change the function returns
      // below with the channels untouched.
      if (text.empty() || text == ConnectionTypeText(stored)) continue;
      const std::int32_t k = ConnectionTypeCode(text);
      if (k >= 0) stored = k;
      changed = true;
    }
  }
  if (!changed) return true;
  DefaultChannelsConfig(M.Channels, M.Board, M.SeriesColors);
  const std::size_t n = std::min(before.size(), M.Channels.size());
  for (std::size_t i = 0; i < n; ++i) {
    TChannelsElement& c = M.Channels[i];
    // Here the whole former channel is copied back, gain and filter included, and not just its
    // description: the boards are the same and only the connection type changed. What can become
    // invalid is the assignment, for example point 12 when a change from single-ended to
    // differential leaves 8 points.
    CopyChannelsElement(before[i], c);
    // The former assignment stays where the changed type still has it.
    if (const TBoardRecord* b = BoardOf(M, c); b && c.MeasType >= 0 && c.MeasType <= 1)
      KeepAssignmentInLists(*b, c);
  }
  Rebuilt = true;
  return true;
}

// ---- channel changes

void SetChannelBoard(TConfigureModel& M, std::size_t c, std::int32_t EnabledIndex) {
  if (c >= M.Channels.size() || EnabledIndex < 0) return;
  TChannelsElement& ch = M.Channels[c];
  std::int32_t boardNo = -1;
  // i runs over all boards and k over the enabled ones. With boards enabled, disabled, enabled and
  // EnabledIndex 1, board 1 is skipped without raising k, and boardNo becomes 2.
  for (std::size_t i = 0, k = 0; i < M.Board.size(); ++i) {
    if (!M.Board[i].Enabled) continue;
    if (static_cast<std::int32_t>(k++) == EnabledIndex) {
      boardNo = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (boardNo < 0) return;
  // The former range top and filter.
  const TAnalogInputCapabilitiesRecord* former = InputOf(M, ch);
  // Must be read before BoardNo and MeasType change, as it describes the old board. NaN equals
  // nothing, so without a valid old board the gain search below finds no match and the first gain
  // is taken.
  const double top = former ? former->UpperRange / ch.Gain : std::nan("");
  const double filter = ch.Filter;

  const TBoardRecord& b = M.Board[static_cast<std::size_t>(boardNo)];
  ch.BoardName = b.Name;
  ch.BoardNo = boardNo;
  // The item text is read back rather than its position, because "Current" is at position 0 or 1
  // depending on whether the board offers voltage.
  const TComboList types = MeasTypeList(b, ch.MeasType);
  if (types.Selected >= 0)
    ch.MeasType = types.Items[static_cast<std::size_t>(types.Selected)] == "Current" ? 1 : 0;
  // Without a selection above the old type is still there and may be out of range; it is used as
  // an array index from here on.
  if (ch.MeasType < 0 || ch.MeasType > 1) ch.MeasType = 0;
  KeepAssignmentInLists(b, ch);

  const TAnalogInputCapabilitiesRecord& r =
      b.AnalogInputCapabilities[static_cast<std::size_t>(ch.MeasType)];
  // Keeps the measuring range rather than the gain. A channel with 10 V at gain 4 has its top at
  // 2.5 V; on a board with 5 V it gets gain 2, since 5 / 2 is also 2.5. The match is exact, and
  // without one the first gain is used.
  const auto g = std::find_if(r.Gains.begin(), r.Gains.end(),
                              [&](double x) { return r.UpperRange / x == top; });
  if (g != r.Gains.end())
    ch.Gain = *g;
  else if (!r.Gains.empty())
    ch.Gain = r.Gains.front();
  ch.Filter = filter;
  KeepOrFirst(ch.Filter, r.Filters);
}

void SetChannelMeasType(TConfigureModel& M, std::size_t c, const std::string& Text) {
  if (c >= M.Channels.size()) return;
  TChannelsElement& ch = M.Channels[c];
  // A text other than these two keeps the present type, so the next line returns without a change.
  const std::int32_t m = Text == "Voltage" ? 0 : Text == "Current" ? 1 : ch.MeasType;
  if (m == ch.MeasType) return;
  ch.MeasType = m;
  const TAnalogInputCapabilitiesRecord* r = InputOf(M, ch);
  // With an invalid board number the new type is kept, but there are no lists to fit gain, filter
  // and assignment to.
  if (!r) return;
  // Gain is kept by value here, not by range as in SetChannelBoard, so the measuring range can
  // change along with the type.
  KeepOrFirst(ch.Gain, r->Gains);
  KeepOrFirst(ch.Filter, r->Filters);
  // The dereference relies on InputOf having returned a record, which it does only when BoardOf
  // finds the board.
  KeepAssignmentInLists(*BoardOf(M, ch), ch);
}

void SetChannelElement(TConfigureModel& M, std::size_t c, std::int32_t Index) {
  if (c >= M.Channels.size() || Index < 0) return;
  TChannelsElement& ch = M.Channels[c];
  const TBoardRecord* b = BoardOf(M, ch);
  if (!b || Index >= b->GeneralAnalogInputCapabilities.NumberOfSubSystems) return;
  ch.SubSystemNo = Index;
  if (ch.MeasType < 0 || ch.MeasType > 1) return;
  // Elements can have different numbers of points: point 12 is kept on an element with 16 but
  // becomes 0 on one with 8.
  if (ch.InterfacePoint < 0 || ch.InterfacePoint >= InterfacePointCount(*b, ch))
    ch.InterfacePoint = 0;
}

void SetChannelInterfacePoint(TConfigureModel& M, std::size_t c, std::int32_t Index) {
  if (c >= M.Channels.size() || Index < 0) return;
  // Only a negative index is refused, so Index has to come from ChannelInterfacePointList of the
  // channel as it is now.
  M.Channels[c].InterfacePoint = Index;
}

void SetChannelRange(TConfigureModel& M, std::size_t c, std::int32_t Index, bool AllOnBoard) {
  if (c >= M.Channels.size() || Index < 0) return;
  // The index is applied to each channel's own gain list. Voltage and current channels of one
  // board can have different lists, so the same index may give them different gains; a channel
  // whose list is too short keeps its gain.
  const auto set = [&](TChannelsElement& ch) {
    const TAnalogInputCapabilitiesRecord* r = InputOf(M, ch);
    if (r && static_cast<std::size_t>(Index) < r->Gains.size())
      ch.Gain = r->Gains[static_cast<std::size_t>(Index)];
  };
  if (!AllOnBoard) {
    set(M.Channels[c]);
    return;
  }
  const std::int32_t board = M.Channels[c].BoardNo;
  for (TChannelsElement& ch : M.Channels)
    if (ch.BoardNo == board) set(ch);
}

// Also false when the channel, its board or its measurement type is invalid.
bool BoardSupportsFilterPerChannel(const TConfigureModel& M, std::size_t c) {
  const TChannelsElement* ch = ChannelAt(M, c);
  const TAnalogInputCapabilitiesRecord* r = ch ? InputOf(M, *ch) : nullptr;
  return r && r->SupportsFilterPerChannel;
}

// The question depends on what a "no" can mean: on a board with filters per channel it leaves the
// change to this channel, on others SetChannelFilter then changes nothing.
std::string FilterQuestion(const TConfigureModel& M, std::size_t c) {
  if (BoardSupportsFilterPerChannel(M, c)) return "Change filter for all channels on this board?";
  const TChannelsElement* ch = ChannelAt(M, c);
  const TBoardRecord* b = ch ? BoardOf(M, *ch) : nullptr;
  return "The " + (b ? b->Name : std::string()) +
         " board does not support different filter settings for each channel.\r\r"
         "Do you want to change the filter setting for all channels on this board?";
}

void SetChannelFilter(TConfigureModel& M, std::size_t c, std::int32_t Index, bool AllOnBoard) {
  if (c >= M.Channels.size() || Index < 0) return;
  const auto set = [&](TChannelsElement& ch) {
    const TAnalogInputCapabilitiesRecord* r = InputOf(M, ch);
    if (r && static_cast<std::size_t>(Index) < r->Filters.size())
      ch.Filter = r->Filters[static_cast<std::size_t>(Index)];
  };
  if (!AllOnBoard) {
    // A board with one common filter refuses a change for a single channel, which would leave its
    // channels with settings the board cannot hold side by side.
    if (BoardSupportsFilterPerChannel(M, c)) set(M.Channels[c]);
    return;
  }
  const std::int32_t board = M.Channels[c].BoardNo;
  for (TChannelsElement& ch : M.Channels)
    if (ch.BoardNo == board) set(ch);
}

void SetChannelWaveGauge(TConfigureModel& M, std::size_t c, bool On) {
  if (c >= M.Channels.size()) return;
  M.Channels[c].WaveGauge = On;
  // A wave gauge always goes with MeasOffset. Switching the gauge off leaves MeasOffset on; it
  // only becomes free to change again, see ChannelCheckEnabled.
  if (On) M.Channels[c].MeasOffset = true;
}

bool ChannelCheck(const TChannelsElement& C, TChannelCheckColumn Column) {
  switch (Column) {
    case TChannelCheckColumn::RemoveOffset:
      return C.RemoveOffset;
    case TChannelCheckColumn::WaveGauge:
      return C.WaveGauge;
    case TChannelCheckColumn::MeasOffset:
      return C.MeasOffset;
  }
  return false;
}

bool ChannelCheckEnabled(const TChannelsElement& C, TChannelCheckColumn Column) {
  return !(Column == TChannelCheckColumn::MeasOffset && C.WaveGauge);
}

// Does not ask ChannelCheckEnabled itself; a caller must do so first, or MeasOffset could be
// cleared on a wave gauge channel.
void SetChannelCheck(TConfigureModel& M, std::size_t c, TChannelCheckColumn Column, bool On) {
  if (c >= M.Channels.size()) return;
  switch (Column) {
    case TChannelCheckColumn::RemoveOffset:
      M.Channels[c].RemoveOffset = On;
      break;
    case TChannelCheckColumn::WaveGauge:
      SetChannelWaveGauge(M, c, On);
      break;
    case TChannelCheckColumn::MeasOffset:
      M.Channels[c].MeasOffset = On;
      break;
  }
}

void ApplyChannelCheckMenu(TConfigureModel& M, std::size_t Row, TChannelCheckColumn Column,
                           TChannelCheckAction Action, bool Following) {
  if (Row >= M.Channels.size()) return;
  const std::size_t first = Following ? Row : 0;
  // Without Following the action covers the rows from the top down to Row: with 5 rows and Row 2
  // that is 0 to 2, and with Following 2 to 4. The check above means there is at least one row, so
  // size() - 1 cannot wrap around.
  const std::size_t last = Following ? M.Channels.size() - 1 : Row;
  for (std::size_t i = first; i <= last; ++i) {
    const TChannelsElement& ch = M.Channels[i];
    if (!ChannelCheckEnabled(ch, Column)) continue;
    // Any other action inverts each row by its own state, so a mixed column stays mixed with all
    // its checks reversed.
    const bool on = Action == TChannelCheckAction::Activate     ? true
                    : Action == TChannelCheckAction::Deactivate ? false
                                                                : !ChannelCheck(ch, Column);
    SetChannelCheck(M, i, Column, on);
  }
}

// ---- Save

std::string BoardSettingsKey(std::int32_t Manufacturer, const TBoardRecord& B) {
  const std::string group = std::string(kAcquisitionSettingsGroup) + "/";
  if (Manufacturer == 2) return group + "NIBoards/" + NIBoardKey(B);
  if (Manufacturer == 1) return group + "DTBoards/" + B.Name;
  return group + "DemoBoards/" + B.Name;
}

void WriteBoardSettings(const TConfigureModel& M, TAcquisitionSettingsStore& S) {
  // Disabled boards are written too, so their "0" and their connection types are stored as well.
  for (const TBoardRecord& b : M.Board) {
    const std::string key = BoardSettingsKey(M.DAQManufacturer, b);
    S.Write(key + "/Enabled", b.Enabled ? "1" : "0");
    // The voltage type has the plain key and the current type the one ending in "Current"; these
    // key texts are the storage format, and renaming one would orphan the values already stored.
    S.Write(key + "/AnalogInputSettings/ChannelType",
            std::to_string(b.AnalogInputSettings.ChannelType[0]));
    S.Write(key + "/AnalogInputSettings/ChannelTypeCurrent",
            std::to_string(b.AnalogInputSettings.ChannelType[1]));
    S.Write(key + "/AnalogInputSettings/UseDMA", std::to_string(b.AnalogInputSettings.UseDMA));
    S.Write(key + "/AnalogOutputSettings/ChannelType",
            std::to_string(b.AnalogOutputSettings.ChannelType));
    S.Write(key + "/AnalogOutputSettings/UseDMA", std::to_string(b.AnalogOutputSettings.UseDMA));
  }
}
