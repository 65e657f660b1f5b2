#pragma once
// The checks of Start Calculation (ValidateCalcInputs) without widgets: every input the chosen
// analysis needs has a text, moved data files are looked for in a new folder, single values are
// written into every file, sample frequencies, points to skip and channel numbers are checked
// against the files, one-value lists are lengthened to one value per channel and all lists are
// counted, calibration functions are validated, and forces and moments need a transducer set-up.
// The first failure ends the checks with its message and the control to focus.
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/timeseries/timeseries_file_inputs.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "types/user_prompt.h"

inline constexpr const char* kTimeSeriesInputsNotValid = "One or more of the inputs are not valid";

struct TTimeSeriesCheck {
  bool Passed = true;
  // The message to show (information box unless Kind says otherwise); empty when the checks
  // stopped after the user was already told (or answered No).
  std::string Message;
  TTimeSeriesControl Control = TTimeSeriesControl::None;  // takes the focus before the box
  TPromptKind Kind = TPromptKind::Information;
  bool ShowTransducerSetup = false;  // the set-up dialog follows the message
};

// The folder dialog for a moved file: gets the list's names and the missing file's number,
// returns true when confirmed, with the new names of every file in order.
using TSpecifyNewDirectory = std::function<bool(
    const TDynamicVectorString& OldNames, std::int32_t FileNo, TDynamicVectorString& NewNames)>;

// Runs the checks in their order on the model and the edits' texts. Questions, and the messages
// of the exit handlers the checks run, go through Prompt; the final failure is returned. Values
// distributed or lengthened before a failure stay in the model.
TTimeSeriesCheck ValidateCalcInputs(TTimeSeriesRunModel& Model, TTimeSeriesEditTexts& Texts,
                                    TUserPrompt& Prompt,
                                    const TSpecifyNewDirectory& SpecifyNewDirectory = {});
