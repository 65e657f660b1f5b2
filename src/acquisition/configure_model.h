#pragma once
// The working state of the Configure Boards & Channels dialog and every rule of it that is not a
// widget: the texts and list contents of the board and channel rows, the channel list rebuilt
// after a board change (descriptions kept by index), the range and filter of a channel always one
// of its lists' entries, the checks of Apply and the board settings Save writes. The dialog
// builds its rows from these lists and addresses the working copies by row index.
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/acquisition_setup.h"
#include "types/dynamic_arrays.h"

// The five working copies, deep copies of the acquisition window's values.
struct TConfigureModel {
  std::int32_t DAQManufacturer = 0;  // 0 demo board, 1 Data Translation, 2 National Instruments
  TBoardArray Board;
  TChannelsArray Channels;
  TOutputRulePumpCtrlArray OutputRulesPumpControl;
  TDynamicVectorString DataFileNames;
  TDelayedStartConfig DelayedStartConfig;
  // Colours of channels that the defaults create.
  std::vector<std::uint32_t> SeriesColors;
};

// Copies the window's lists (the board list of its manufacturer).
TConfigureModel MakeConfigureModel(const TAcquisitionSetup& Window);
// Apply: the working copies back into the window.
void ApplyConfigureModel(const TConfigureModel& Model, TAcquisitionSetup& Window);

// The items of a drop-down list and the selected index (-1: none).
struct TComboList {
  std::vector<std::string> Items;
  std::int32_t Selected = -1;
};

// ---- texts
// "Referenced Single-Ended", "Non-Referenced Single-Ended", "Differential", "Pseudo Differential";
// "" for another code.
std::string ConnectionTypeText(std::int32_t Code);
// The code of a type text, -1 when it is none of the four.
std::int32_t ConnectionTypeCode(const std::string& Text);
// Board index i as "00" ... "09", "10", ...
std::string BoardNumberText(std::size_t Index);
// Channel index i as its number i + 1: "01" ... "09", "10", ...
std::string ChannelNumberText(std::size_t Index);
// Interface point j as "00" ... "09", "10"; for National Instruments followed by " (name)".
std::string InterfacePointText(std::int32_t Point, std::int32_t Manufacturer,
                               const std::string& PhysicalName);
// "-10 V to  +10 V" for the limits -10, 10 at gain 1 of a voltage input (MeasType 0; 1 is "A").
std::string RangeText(double LowerRange, double UpperRange, double Gain, std::int32_t MeasType);
// "All Pass Filter" for 0, else "10 Hz".
std::string FilterText(double CutOff);
// MaxThrougput rounded to a whole number (halves to even) in kHz: "250 kHz", "1234.568 kHz".
std::string MaxThroughputText(double SamplesPerSecond);
// "In: a Out: b": a the larger channel count of the voltage and current inputs of their
// connection types, b the outputs of theirs.
std::string AnalogChannelsText(const TBoardRecord& Board);
// The voltage input's resolution, or the current input's when that one is 0: "16 bit".
std::string ResolutionText(const TBoardRecord& Board);
std::string DigitalPortsText(const TBoardRecord& Board);
std::string DigitalLinesText(const TBoardRecord& Board);
// The channels of a connection type of a capability record over all elements (outputs too).
std::int32_t ChannelCountOfConnection(const TAnalogInputCapabilitiesRecord& R, std::int32_t Type);
std::int32_t ChannelCountOfConnection(const TAnalogOutputCapabilitiesRecord& R, std::int32_t Type);

// ---- the lists of the board rows
// Type list: the supported types in code order; a supported stored type selects its own item,
// an unsupported one the item added before its place (none when no item was added yet).
TComboList VoltageInputTypeList(const TBoardRecord& Board);
TComboList CurrentInputTypeList(const TBoardRecord& Board);
TComboList OutputTypeList(const TBoardRecord& Board);
// "No", "1" ... NumberOfDMAChannelsSupported; UseDMA selects its item, else "No".
TComboList DMAList(const TBoardRecord& Board);

// ---- the lists of the channel rows (channel Channel of the model; empty lists for a channel
// outside the consistency rules)
// Names of the enabled boards in list order; the channel's BoardName selected.
TComboList ChannelBoardList(const TConfigureModel& Model, std::size_t Channel);
// "Voltage" when the board has voltage inputs, then "Current" when it has current inputs;
// MeasType 1 selects the last item.
TComboList MeasTypeList(const TBoardRecord& Board, std::int32_t MeasType);
TComboList ChannelMeasTypeList(const TConfigureModel& Model, std::size_t Channel);
TComboList ChannelElementList(const TConfigureModel& Model, std::size_t Channel);
TComboList ChannelInterfacePointList(const TConfigureModel& Model, std::size_t Channel);
// Selected: the entry whose gain (filter) equals the channel's exactly.
TComboList ChannelRangeList(const TConfigureModel& Model, std::size_t Channel);
TComboList ChannelFilterList(const TConfigureModel& Model, std::size_t Channel);
// "Range in volt" or "Range in amps".
std::string RangeHint(std::int32_t MeasType);

// Empty when every channel's BoardNo indexes the board list, its MeasType is 0 or 1, and its
// SubSystemNo indexes the channel-count vector of its board's connection type; otherwise the
// message that names the first channel breaking a rule. The rows are not built then.
std::string ChannelListProblem(const TConfigureModel& Model);

// ---- board changes
// The channel list of the enabled boards anew; Name, DataFileNo, CalibFunction, RemoveOffset,
// Offset, XPos, YPos, Color, WaveGauge and MeasOffset come back by index from the former list.
void RebuildChannelsKeepingDescriptions(TConfigureModel& Model);
// Enabling or disabling board Row; the channel list is rebuilt keeping the descriptions.
void SetBoardEnabled(TConfigureModel& Model, std::size_t Row, bool Enabled);
// The type boxes of board Row show these texts: each text that is one of the four sets its
// ChannelType; the channel list is rebuilt keeping the descriptions. Returns the channel-count
// text of the row ("In: " + max(n0, n1) + " Out: " + m, a text none of the four counts 0).
std::string SetBoardChannelTypes(TConfigureModel& Model, std::size_t Row,
                                 const std::string& VoltageText, const std::string& CurrentText,
                                 const std::string& OutputText);
// Both UseDMA settings of board Row := the DMA box's item index.
void SetBoardUseDMA(TConfigureModel& Model, std::size_t Row, std::int32_t ItemIndex);
// True when the number of boards differs or a board at the same place differs in Name,
// ProductType or SerialNumber.
bool BoardsDiffer(const TBoardArray& Before, const TBoardArray& After);
// Redetect: the detected list replaces the working one; when the boards differ the channel list
// is rebuilt keeping the descriptions. Returns whether they differed.
bool ReplaceDetectedBoards(TConfigureModel& Model, const TBoardArray& Detected);
// Defaults: the default channels and delayed start of the working boards.
void LoadDefaultChannelsAndDelayedStart(TConfigureModel& Model);

// Leaving the Boards page: false with Error "At least one board must be enabled" when no board is
// enabled. Otherwise each board whose voltage (current) type box shows a non-empty text other
// than the text of its stored type takes that type; when any did, the channel list is rebuilt and
// the former channels (all fields) come back at every index below both lengths. Rebuilt tells
// whether the channel list was rebuilt.
bool LeaveBoardsPage(TConfigureModel& Model, const std::vector<std::string>& VoltageTexts,
                     const std::vector<std::string>& CurrentTexts, std::string& Error,
                     bool& Rebuilt);
bool AnyBoardEnabled(const TBoardArray& Board);
inline constexpr const char* kNoBoardEnabled = "At least one board must be enabled";

// ---- channel changes (channel Channel; nothing happens for an index outside the list)
// The board box's k-th entry (the k-th enabled board) becomes the channel's board. The measurement
// type follows the new type list's selection, the element and interface point stay when the
// lists hold them (else 0); the range that gave the former range top and the former filter stay
// when the new board has them, otherwise the first entries are taken, so the boxes always show
// the channel's values.
void SetChannelBoard(TConfigureModel& Model, std::size_t Channel, std::int32_t EnabledIndex);
// "Voltage" 0, "Current" 1, another text leaves the type. On a change the gain and filter stay
// when the new type lists them, otherwise the first entries are taken.
void SetChannelMeasType(TConfigureModel& Model, std::size_t Channel, const std::string& Text);
// SubSystemNo := Index; the interface point stays when the new element has it, else 0.
void SetChannelElement(TConfigureModel& Model, std::size_t Channel, std::int32_t Index);
void SetChannelInterfacePoint(TConfigureModel& Model, std::size_t Channel, std::int32_t Index);
inline constexpr const char* kRangeQuestion = "Change range for all channels on this board?";
// The range entry Index of the channel's list: for this channel, or (AllOnBoard) for every
// channel of the same board, each taking the entry Index of its own list when it has one.
void SetChannelRange(TConfigureModel& Model, std::size_t Channel, std::int32_t Index,
                     bool AllOnBoard);
// The question the filter box asks, by the board's per-channel filter support.
std::string FilterQuestion(const TConfigureModel& Model, std::size_t Channel);
// Yes: entry Index for every channel of the board; No: for this channel only when the board
// supports a filter per channel, else nothing; Cancel: nothing.
void SetChannelFilter(TConfigureModel& Model, std::size_t Channel, std::int32_t Index,
                      bool AllOnBoard);
bool BoardSupportsFilterPerChannel(const TConfigureModel& Model, std::size_t Channel);
// WaveGauge := On; a wave gauge always has its offset measured (MeasOffset := true).
void SetChannelWaveGauge(TConfigureModel& Model, std::size_t Channel, bool On);

// The three check-box columns of the Channel Configuration page and the pop-up menu over them.
enum class TChannelCheckColumn { RemoveOffset, WaveGauge, MeasOffset };
enum class TChannelCheckAction { Activate, Deactivate, Invert };
bool ChannelCheck(const TChannelsElement& C, TChannelCheckColumn Column);
// A box is enabled unless it is the measure-offset box of a wave gauge.
bool ChannelCheckEnabled(const TChannelsElement& C, TChannelCheckColumn Column);
void SetChannelCheck(TConfigureModel& Model, std::size_t Channel, TChannelCheckColumn Column,
                     bool On);
// Rows Row ... last (Following) or 0 ... Row: every enabled box of the column changes as asked.
void ApplyChannelCheckMenu(TConfigureModel& Model, std::size_t Row, TChannelCheckColumn Column,
                           TChannelCheckAction Action, bool Following);

// ---- Save
// The settings key of a board: DataAcquisition/DemoBoards/<Name>, DTBoards/<Name>, or
// NIBoards/<ProductType>_<SerialNumber> (signed).
std::string BoardSettingsKey(std::int32_t Manufacturer, const TBoardRecord& Board);
// Enabled, AnalogInputSettings/ChannelType, ChannelTypeCurrent, UseDMA and
// AnalogOutputSettings/ChannelType, UseDMA of every board, as detection reads them back.
void WriteBoardSettings(const TConfigureModel& Model, TAcquisitionSettingsStore& Settings);
