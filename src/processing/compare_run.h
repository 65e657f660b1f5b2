#pragma once
// What the Compare Signals window does around the comparison, without its widgets: the checks
// of its inputs, the reading of each signal, the channel items of a loaded file, and the whole
// run (read both, compare) that the window hands to another thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "processing/compare_project.h"
#include "processing/compare_signals.h"
#include "types/data_file_records.h"
#include "types/main_settings.h"

// A refused input: its message and the control that takes the focus.
struct TCompareCheck {
  std::string Message;
  std::string Focus;
  bool Error() const { return !Message.empty(); }
};

// The input checks before a comparison, in order; Exists tells whether a data file (or zip
// member) exists and CalibError is the calibration validator (empty: valid).
TCompareCheck CheckCompareInputs(const TCompareSignalEdits (&Signal)[2],
                                 const TCompareSignalArrays& Arrays,
                                 const std::string& EditTimeDelayInput,
                                 const std::function<bool(const std::string&)>& Exists,
                                 const std::function<std::string(const std::string&)>& CalibError);

// The channel items of a file: "01" .. "09", "10" ..., each followed by ": " and the channel's
// name when the file has a channel table.
TDynamicVectorString ChannelComboItems(std::int32_t TotalChanNo, const ChannelArray& Channel);

// One signal as the readers read it.
struct TCompareSignalRead {
  std::string FileName, FormatDataFile;
  std::int32_t HeadLineNo = 0;
  std::int32_t ChannelIndex = 0;  // item of the channel combo: channel number - 1
  ChannelArray Channel;
  std::string CalibFunction = "X";
  bool CustomOffset = false;
  double Offset = 0.0;
  std::int32_t SkipStart = 0, SkipEnd = 0;
};
// Reads the samples of one signal (SignalNo 1 or 2). Raises ECompareError "Error in reading
// signal from file no. k. " + the reader's message.
TDynamicVector ReadCompareSignal(const TCompareSignalRead& S, int SignalNo,
                                 const TMainSettings& Settings, std::atomic<double>& Progress);

// A whole comparison from the window's state: both signals read, then compared.
struct TCompareRun {
  TCompareSignalRead Signal[2];
  TCompareInput Input;  // rates, delay, time window and plot mode; the signals are read here
  TCompareSignalsOptions Options;
};
TCompareResult RunCompare(TCompareRun Run, const TMainSettings& Settings,
                          const std::function<void(const TCompareProgress&)>& Report = {});

// The settings of a comparison taken from the edits (they have passed CheckCompareInputs).
TCompareRun CompareRunFromEdits(const TCompareSignalEdits (&Signal)[2],
                                const TCompareSignalArrays& Arrays,
                                const std::string& EditTimeDelayInput);
