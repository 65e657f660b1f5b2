#pragma once
// The Filtering window without its widgets: the edit texts and per-file arrays, the exit checks of
// the edits, which filter inputs are shown, the input check before a run, the input record of each
// file and the output names, and the progress of one file.
#include <cstdint>
#include <string>
#include <vector>

#include "processing/batch_file_arrays.h"
#include "processing/processing_records.h"
#include "types/main_settings.h"
#include "types/user_prompt.h"

inline constexpr const char* kFilterTypeItems[] = {
    "Average Filter",      "Median Filter",
    "Bandpass Filter",     "Dynamic Amplification Filter (forces)",
    "User Defined Filter", "User Defined Filter for Each File"};
inline constexpr const char* kApplyMethodItems[] = {"Frequency Domain", "Time Domain (FIR Filter)"};

struct TFilteringModel {
  TBatchFileArrays Files;

  // The edits, check boxes and combo boxes (their design-time defaults).
  std::string EditDataFiles, EditNoHeadlines, EditGauge1CoulumnNo = "All", EditSampleFreq;
  bool CheckBoxStoreData = false;
  std::string EditOutputFolder;
  bool CheckBoxIncludeCalib = false;
  std::string EditGauge1CalibCoef = "1.0*X+0.0";
  bool CheckBoxCustomOffset = false;
  std::string EditOffset = "0";
  std::int32_t FilterType = 0;
  std::int32_t ApplyMethod = 1;
  std::string EditFilterLength = "51", EditTaperWidth = "20";
  bool CheckBoxLowBound = true, CheckBoxTopBound = true;
  std::string EditCutOffLowBound, EditCutOffTopBound, EditEigenFreq, EditDampingRatio;

  // The filter settings the check reads, and a loaded user filter.
  TDynamicVector FilterCoefs, Gain, Phase;
  TDynamicMatrix FreqRespFileData;
  std::int32_t FilterLoaded = 0;
  double LowerBound = -1.0, UpperBound = 1e99, EigenFreq = 0.0, DampingRatio = 0.0,
         TaperWidth = 0.0;
  std::int32_t FilterLength = 51;
  bool CosineTaperFilter = false;

  // Which inputs the filter type and apply method show.
  bool FilterLengthShown() const { return ApplyMethod == 1; }
  bool TaperWidthShown() const { return ApplyMethod == 1 && FilterType != 1; }
  bool LowBoundShown() const { return FilterType == 2; }
  bool TopBoundShown() const { return FilterType == 2 || FilterType == 3; }
  bool EigenFreqShown() const { return FilterType == 3; }
  bool ViewFiltersShown() const { return FilterType != 1; }
  bool LoadButtonsShown() const { return FilterType == 4; }
  bool EachFileLabelShown() const { return FilterType == 5; }
  bool ApplyMethodEnabled() const { return FilterType >= 2; }
};

// What an exit handler or the run check leaves: a message (empty: accepted) with its kind, and
// the object name of the control that takes the focus.
struct TFilteringCheck {
  std::string Message;
  TPromptKind Kind = TPromptKind::Information;
  std::string Focus;
  bool Ended = false;  // the run ends without a message (the user declined a question)
  bool Error() const { return !Message.empty() || Ended; }
};

// ComboBoxFilterTypeChange / ComboBoxApplyMethodChange: types 0 and 1 force the time domain, a
// loaded filter is forgotten, a user filter in the frequency domain empties the filter length.
void FilterTypeChanged(TFilteringModel& M);

// Exit handlers of the edits (the edit keeps the focus on an error).
// The head-line, sample-frequency and calibration edits of a batch window over its file arrays.
// Empty when the output folder exists or was created; else "Output folder not valid: " and why
// (no folder given, a file of that name, the system's reason it cannot be made).
std::string OutputFolderProblem(const std::string& Folder);

TFilteringCheck BatchHeadLinesExit(TBatchFileArrays& F, std::string& Edit);
TFilteringCheck BatchSampleFreqExit(TBatchFileArrays& F, std::string& Edit);
TFilteringCheck BatchGauge1CalibCoefExit(TBatchFileArrays& F, std::string& Edit);
TFilteringCheck EditNoHeadlinesExit(TFilteringModel& M);
TFilteringCheck EditSampleFreqExit(TFilteringModel& M);
TFilteringCheck EditGauge1CalibCoefExit(TFilteringModel& M);
TFilteringCheck EditOffsetExit(TFilteringModel& M);
TFilteringCheck EditFilterLengthExit(const TFilteringModel& M);
TFilteringCheck EditTaperWidthExit(const TFilteringModel& M);
TFilteringCheck EditCutOffLowBoundExit(const TFilteringModel& M);
TFilteringCheck EditCutOffTopBoundExit(const TFilteringModel& M);
TFilteringCheck EditEigenFreqExit(const TFilteringModel& M);
TFilteringCheck EditDampingRatioExit(const TFilteringModel& M);
// The channel list: "All" or numbers; a time column of an ASCII file is dropped from "All" and
// asked about when typed; KVX numbers must be in the table. Then the offsets and calibration
// functions come from the files' channel tables.
TFilteringCheck EditGauge1CoulumnNoExit(TFilteringModel& M, TUserPrompt& Prompt);
// Offsets and calibration functions of the selected channels from the files' tables.
void UpdateOffsetAndCalibFromChannels(TFilteringModel& M);
// ButtonAddFilesOKClick: the dialog's list becomes the window's, each kept file with its values;
// the edits are set and their exit handlers run. Returns the messages the handlers gave.
std::vector<TFilteringCheck> ButtonAddFilesOKClick(TFilteringModel& M, const TDataFileList& List,
                                                   TUserPrompt& Prompt);

// CheckFilteringInputs: the first failing check's message and focus; reads the filter settings
// and spreads single offsets and calibration functions as it goes. `FolderExists` and
// `MakeFolder` stand for the file system (tests replace them).
TFilteringCheck CheckFilteringInputs(TFilteringModel& M);

// The input record of file f for a run (time stamps and size read from the file).
TFilteringResultsInputRecord FillInputRecord(const TFilteringModel& M, std::int32_t f,
                                             const TMainSettings& Settings);
// The output name of file f: the output folder with a trailing delimiter and the file part.
std::string FilteringOutFileName(const std::string& OutputFolder, const std::string& FileName);

// The progress of one file: read, filtering and (when stored) saving weighted 1 : 6 : 2.
double CalcProgressThisFile(double Read, double Filtering, double Save, bool StoreData);

// The lines of the error box at the end of a run.
std::string FilteringErrorsMessage(const std::vector<std::string>& ErrorStrList);
// The lines of the note box at the end of a run, per file: what the filter design changed, a
// dynamic amplification filter of high gain and the energy it removes above its cut-off.
std::string FilteringNotesMessage(const std::vector<std::string>& NoteStrList);
