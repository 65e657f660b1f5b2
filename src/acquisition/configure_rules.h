#pragma once
// The rules behind the Output Rules, Multiple Data Files and Delayed Start pages of the
// Configure Boards & Channels dialog and behind the output rule editor: rule descriptions,
// moving and deleting blocks of rules, the number of data files and the channels' files, the
// delayed-start trigger chain and the editor's lists and checks. No widgets: the pages hand over
// texts and indexes and show what comes back.
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "presentation/edit_rules.h"

// ---- output rule list ----

inline constexpr const char* kRuleTypeControlExternalEquipment = "Control External Equipment";

// "Start equipment <start part> Stop Equipment <stop part>".
std::string OutputRuleDescription(const TOutputRulePumpCtrlRecord& Rule);
// The cells of rule i's row: number (i + 1), name, type, description.
std::vector<std::string> OutputRuleListRow(const TOutputRulePumpCtrlArray& Rules, std::size_t i);

// Removes every rule whose row is selected; the others keep their order. Selected is resized to
// the new number of rules, nothing selected.
void DeleteSelectedOutputRules(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected);
// Moves every selected block of rules one place up (down); a block at the top (bottom) stays.
// Each rule travels with its enabled state and the selection travels with the rules.
void MoveSelectedOutputRulesUp(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected);
void MoveSelectedOutputRulesDown(TOutputRulePumpCtrlArray& Rules, std::vector<bool>& Selected);

// ---- multiple data files ----

// Row i of the data files (from 0): "01" ... "09", "10", ...
std::string DataFileNumberText(std::int32_t i);
// A data-file box entry: number, ":  " and the name.
std::string DataFileEntryText(std::int32_t i, const std::string& Name);
std::vector<std::string> DataFileEntries(const TDynamicVectorString& Names);

// The number of files typed while the user types: the value when it is a whole number above 0.
bool ParseNumberOfFiles(const std::string& Text, std::int32_t& N);
// The check on leaving the number edit: a whole number above 0.
TEditCheck CheckNumberOfFilesText(const std::string& Text);

// Sets the number of data files to N (new names empty). A channel whose file no longer exists
// goes to the first file, as its box shows, so every channel is still stored. False (nothing
// changes) when N is not above 0. Moved receives the indexes of the channels that changed file.
bool SetNumberOfDataFiles(TDynamicVectorString& Names, TChannelsArray& Channels, std::int32_t N,
                          std::vector<std::size_t>* Moved = nullptr);
// The entry a channel's data-file box selects with Files files: its DataFileNo when it is one of
// them, otherwise the first file (-1 without files). A channel outside is moved to that file.
std::int32_t FollowDataFileBox(TChannelsElement& Channel, std::int32_t Files);

// ---- delayed start ----

// Trigger boards: the two-digit board number, ": " and the name, for every board.
std::vector<std::string> TriggerBoardItems(const TBoardArray& Boards);
// Elements of the trigger board for the control method (0 analog input, 1 digital input):
// "0" ... "N-1"; none for a board outside the list.
std::vector<std::string> TriggerElementItems(const TBoardArray& Boards, std::int32_t BoardNo,
                                             std::int32_t TriggerType);
// Channels of an element: "Channel: k" for the analog voltage inputs of the board's voltage
// connection type, "Bit: k" for the lines of a digital input port.
std::vector<std::string> TriggerChannelItems(const TBoardArray& Boards, std::int32_t BoardNo,
                                             std::int32_t TriggerType, std::int32_t Element);

// What the Delayed Start page shows for a configuration: the lists of the chain with their
// selection (-1 none).
struct TDelayedStartView {
  std::vector<std::string> BoardItems, ElementItems, ChannelItems;
  std::int32_t Board = -1, Method = -1, Element = -1, Channel = -1;
  std::int32_t AnalogMode = -1, BitValue = -1;
};
// Fills the chain from Config: the stored board, element and channel when they are in their
// lists, else the last entry; the method, analog mode and bit value when valid, else none. Config
// then holds what the page shows.
TDelayedStartView FillDelayedStart(const TBoardArray& Boards, TDelayedStartConfig& Config);
// The chain below a change: a new board, method or element refills everything downstream and
// takes the first entries, storing each selection into Config.
TDelayedStartView SelectTriggerBoard(const TBoardArray& Boards, TDelayedStartConfig& Config,
                                     std::int32_t Board);
TDelayedStartView SelectTriggerMethod(const TBoardArray& Boards, TDelayedStartConfig& Config,
                                      std::int32_t Method);
TDelayedStartView SelectTriggerElement(const TBoardArray& Boards, TDelayedStartConfig& Config,
                                       std::int32_t Element);

// The analog start value: a number strictly inside the trigger board's voltage input range (when
// the board gives one). Refused without a trigger board.
TEditCheck CheckTriggerValueText(const std::string& Text, const TBoardArray& Boards,
                                 std::int32_t BoardNo);
// The check on leaving the page (and on Apply): an enabled delayed start needs a trigger board
// and a trigger channel. Empty when it passes; Field is 0 for the board, 1 for the channel.
std::string DelayedStartLeaveError(const TDelayedStartConfig& Config, const TBoardArray& Boards,
                                   std::int32_t* Field = nullptr);

// ---- output rule editor ----

std::vector<std::string> OutputRuleBoardItems(const TBoardArray& Boards);  // "0: name"
std::vector<std::string> OutputRuleInputChannelItems(const TChannelsArray& Channels);
// "Analog" when the configured analog output type has a channel, "Digital" when the board has
// a digital output port with lines.
std::vector<std::string> OutputRuleMethodItems(const TBoardRecord& Board);
std::vector<std::string> OutputRuleElementItems(const TBoardRecord& Board, bool Analog);
std::vector<std::string> OutputRuleChannelItems(const TBoardRecord& Board, std::int32_t Element);
// " All Bits", then "Bit: k" for the lines of the port.
std::vector<std::string> OutputRuleBitItems(const TBoardRecord& Board, std::int32_t Element);

// The value edits of a digital rule: with all bits (BitItem 0 of BitItems entries) an integer
// from 0 to 2^b - 1, b = BitItems - 1; with one bit or none chosen 0 or 1. A value that no
// longer fits becomes "1" (start) or "0" (stop).
void CorrectDigitalValues(std::string& Start, std::string& Stop, std::int32_t BitItem,
                          std::int32_t BitItems);
// The exit check of a value edit: any number for analog (Method 0), the ranges above for digital.
TEditCheck CheckOutputValueText(const std::string& Text, std::int32_t Method, std::int32_t BitItem,
                                std::int32_t BitItems);

// One side (start or stop) of the editor as shown.
struct TOutputRuleEditorSide {
  std::int32_t CtrlMethod = 1;  // 0 specified time, 1 input channel
  std::string Time = "0";
  std::int32_t TimeMode = 0;
  std::int32_t InpChannel = 0;  // position in the channel list (from 0)
  std::int32_t Exceed = 0;      // 0 lower than, 1 higher than
  std::string Threshold = "0";
  std::int32_t Unit = 0;
  std::string FilterLength = "1";
  bool TimeShown() const { return CtrlMethod == 0; }
  bool TimeEnabled() const { return CtrlMethod == 0 && TimeMode != 2; }
  bool ChannelShown() const { return CtrlMethod != 0; }
};

// The editor's controls as texts and positions.
struct TOutputRuleEditorInput {
  std::string RuleName;
  std::int32_t RuleType = 0;
  std::int32_t Board = 0;
  std::string Method;  // "Analog", "Digital" or empty
  std::int32_t Element = 0;
  std::int32_t Channel = 0;   // analog output channel position
  std::int32_t BitItem = 0;   // position in the bit list (0 all bits)
  std::int32_t BitItems = 0;  // entries of the bit list
  std::string StartValue = "1", StopValue = "0";
  TOutputRuleEditorSide Start, Stop;
};

// The edits OK reads, in the order it checks them.
enum class TOutputRuleField {
  None,
  RuleType,
  Board,
  Method,
  Channel,
  StartValue,
  StopValue,
  StartTime,
  StartThreshold,
  StopTime,
  StopThreshold,
  StartFilterLength,
  StopFilterLength,
  StartInputChannel,
  StopInputChannel
};
// The field's name as the refusals give it ("Value to Start", "Start Equipment: Time [s]", ...).
std::string OutputRuleFieldName(TOutputRuleField Field);

struct TOutputRuleRefusal {
  TOutputRuleField Field = TOutputRuleField::None;
  std::string Message;
};

// OK: checks every value the rule takes, then writes them into Rule (Enabled set). An empty
// shown edit gives "One or more of the inputs are not valid"; any other refusal names the field.
// On a refusal Rule is untouched. Fields OK does not write keep their value; a hidden averaging
// length that is not a whole number above 0 is not written.
bool WriteOutputRule(const TOutputRuleEditorInput& In, const TBoardArray& Boards,
                     const TChannelsArray& Channels, TOutputRulePumpCtrlRecord& Rule,
                     TOutputRuleRefusal& Refusal);
// The editor's controls for a stored rule, as Edit Selected sets them.
TOutputRuleEditorInput OutputRuleEditorInputOf(const TOutputRulePumpCtrlRecord& Rule,
                                               const TBoardArray& Boards);
