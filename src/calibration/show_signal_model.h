#pragma once
// The state of the Show Sampled Signal window and the rules behind its edits: accepting a data
// file's header, the channel list with its time-column question and KVX check, offsets and
// calibration functions taken from the file's channel table, the checks and per-channel values
// of the plot command. The window hands over its edit texts and shows the messages returned.
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/user_prompt.h"

// The texts of the input edits and the two check boxes, with the window's built-in defaults.
struct TShowSignalInputs {
  std::string EditDataFiles;
  std::string EditNoHeadlines;
  std::string EditGauge1CoulumnNo = "All";
  std::string EditSampleFreq;
  bool CheckBoxIncludeCalib = false;
  bool CheckBoxCustomOffset = false;
  std::string EditOffset = "0";
  std::string EditGauge1CalibCoef = "1.0*X+0.0";
  std::string EditNoDataPerPage = "All";
};

struct TShowSignalModel {
  TShowSignalInputs In;
  std::string FileName;  // the data file last accepted (empty when none)
  std::int32_t HeadlineNo = 0;
  double SampleFreq = 0.0;  // Hz
  // Row 0 only: the selected channels, their offsets (V) and calibration functions.
  TDynamicMatrixInteger Gauge1ChannelNo = TDynamicMatrixInteger(1);
  TDynamicMatrix Offset = TDynamicMatrix(1);
  TDynamicMatrixString Gauge1CalibFunction = TDynamicMatrixString(1);
  TDataFileTestParameters FileTestParameters;
};

// The edits a message sends the focus back to.
enum class TSignalEdit {
  None,
  DataFiles,
  NoHeadlines,
  Channels,
  SampleFreq,
  Offset,
  CalibCoef,
  NoDataPerPage
};

// A refused input: the text to show (empty: accepted), its box and the edit that gets the
// focus.
struct TSignalCheck {
  std::string Message;
  TPromptKind Kind = TPromptKind::Information;
  TSignalEdit Focus = TSignalEdit::None;
  bool Accepted() const { return Message.empty(); }
};

bool IsKVXDataSet(const TShowSignalModel& M);
// The empty data file edit: no file, no channel table (the other edits keep their texts).
void ClearDataFile(TShowSignalModel& M);
// A file whose header was read: file name, header, head lines and sample frequency taken over
// and shown (a KVX data set shows "0" head lines; a sample frequency of 0 leaves the edit).
void AcceptDataFileHeader(TShowSignalModel& M, const std::string& Text,
                          const TDataFileTestParameters& Header);

// Leaving the head-line edit: an integer of at least 0 (nothing is stored).
TSignalCheck EditNoHeadlinesExit(const std::string& Text);
// Leaving the sample frequency edit: ',' becomes '.'; a positive number is stored.
TSignalCheck EditSampleFreqExit(TShowSignalModel& M);
// Leaving the channel edit (or the data-per-page edit): reads the list, drops or asks about the
// time column of an ASCII file, checks the numbers of a KVX data set, then takes the offsets
// and calibration functions from the file.
TSignalCheck EditGauge1CoulumnNoExit(TShowSignalModel& M, TUserPrompt& Prompt);
void TakeOffsetsAndCalibrationsFromFile(TShowSignalModel& M);
TSignalCheck EditOffsetExit(TShowSignalModel& M);
TSignalCheck EditGauge1CalibCoefExit(TShowSignalModel& M);

// The hint of the channel edit: the base text and the channels the file offers.
std::string ChannelsHint(const TShowSignalModel& M);

// The plot command's checks and per-channel values (calibration functions and offsets of every
// selected channel, sample frequency and samples per page). A refusal leaves the rows as far as
// they were set.
TSignalCheck PreparePlot(TShowSignalModel& M, std::int32_t& NoDataPerPage);

// SkipStoreXXPoints of selected channel i: of the last entry of the channel table (first
// TotalChanNo entries) with its number, 0 when none matches.
std::int32_t ChannelSkip(const TShowSignalModel& M, std::size_t i);

// The number of selected channels.
inline std::size_t SelectedChannelCount(const TShowSignalModel& M) {
  return M.Gauge1ChannelNo.empty() ? 0 : M.Gauge1ChannelNo[0].size();
}
