#pragma once
// The Modify Signals window without its widgets: the file list and per-file inputs (the edits and
// rules the batch windows share), the modification function and output extension, the check of
// every input before a run, the input record of each file, and the test of the modification
// function once per file.
#include <cstdint>
#include <string>
#include <vector>

#include "processing/filtering_run.h"
#include "processing/processing_records.h"
#include "types/main_settings.h"

inline constexpr double kModifyResultVersion = 3.2;
inline constexpr const char* kModifyInvalidInput = "One or more of the inputs are not valid";
inline constexpr const char* kDefaultModifyExtension = ".ModifiedSignal.dat";

struct TModifySignalModel {
  // The file list, per-file arrays and the shared edits (data files, head lines, channels,
  // sample frequency, calibration and offset with their check boxes) follow the rules of the
  // batch windows; the filter settings of that model are not used here.
  TFilteringModel In;
  std::string EditModificationEq;
  std::string EditDataFilesOut = kDefaultModifyExtension;
  // The input records of the last run.
  TModifySignalResultsInputArray Records;

  TBatchFileArrays& Files() { return In.Files; }
  const TBatchFileArrays& Files() const { return In.Files; }
};

// The first listed file that exists neither as a file nor as a zip member, or -1.
std::int32_t FirstMissingModifyFile(const TModifySignalModel& M);

// Every check before a run, in order (after the missing files were dealt with); spreads the single
// texts over the files and the single offsets and calibration functions over the channels as it
// goes. The first failure's message and the control that takes the focus.
TFilteringCheck CheckModifyInputs(TModifySignalModel& M);

// The modification function evaluated once per file with every selected channel at 1.0.
// Empty when every Xn of the equation is one of the channels; else the refusal naming the first
// one that is not.
std::string MissingEquationChannel(const std::string& Equation,
                                   const TDynamicVectorInteger& Channels);
TFilteringCheck TestModificationFunction(const TModifySignalModel& M);

// The input record of file f for a run.
TModifySignalResultsInputRecord FillModifyInputRecord(const TModifySignalModel& M, std::int32_t f,
                                                      const TMainSettings& Settings);

// The final message of a run with errors (one line per failed file), empty without errors.
std::string ModifyErrorsMessage(const std::vector<std::string>& ErrorStrList);
