#pragma once
// The input column of the time series window without its widgets: the exit handlers of the input
// edits (a typed value reaches every file, "See Details" keeps each file's own value), taking the
// offsets and calibration functions from the files' channel tables, and taking over a file list
// edited in the add-files dialog with the texts the edits show afterwards.
//
// The window keeps its edits' texts in a TTimeSeriesEditTexts, calls a handler with it when an
// edit loses the focus, shows the returned messages and gives the focus back when asked.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"
#include "datafiles/file_list.h"
#include "types/user_prompt.h"

// The input controls, for the focus after a failed check and for the texts of the edits.
enum class TTimeSeriesControl {
  None,
  EditDataFiles,
  EditNoHeadlines,
  EditSampleFreq,
  EditLengthScale,
  EditGauge1CoulumnNo,
  EditGauge2CoulumnNo,
  EditGauge1CalibCoef,
  EditGauge2CalibCoef,
  EditOffset,
  EditOffset2,
  EditPointsToSkipStart,
  EditPointsToSkipEnd,
  EditRegularWavePeriod1,
  EditRegularWavePeriod2,
  EditElevationPressureTransducer,
  EditWaterDepth,
  EditSeaBedSlope,
  EditMinForceThreshold,
  EditMaxForceThreshold,
  EditMinMomentThreshold,
  EditMaxMomentThreshold,
  EditEigenFreq,
  EditDampingRatio,
};

// The texts of the input edits, and which of them the input panel shows and enables.
struct TTimeSeriesEditTexts {
  std::string DataFiles, NoHeadlines, SampleFreq, LengthScale, Gauge1CoulumnNo, Gauge2CoulumnNo,
      Gauge1CalibCoef, Gauge2CalibCoef, Offset, Offset2, PointsToSkipStart, PointsToSkipEnd,
      RegularWavePeriod1, RegularWavePeriod2, ElevationPressureTransducer, WaterDepth, SeaBedSlope,
      MinForceThreshold, MaxForceThreshold, MinMomentThreshold, MaxMomentThreshold, EigenFreq,
      DampingRatio;
  bool RegularWavePeriod1Visible = false, RegularWavePeriod2Visible = false;
  bool WaterDepthEnabled = true;
  std::set<TTimeSeriesControl> Disabled;  // edits whose exit handler does not run in step 11
  std::string& Text(TTimeSeriesControl Control);
};

struct TEditMessage {
  std::string Text;
  TPromptKind Kind = TPromptKind::Warning;
};

// What an exit handler leaves: the edit's new text, the messages to show in order, whether the
// edit takes the focus back, and the texts it set in other edits (offset and calibration edits
// refilled from the channel tables).
struct TEditExit {
  std::string Text;
  std::vector<TEditMessage> Messages;
  bool Focus = false;
  std::vector<std::pair<TTimeSeriesControl, std::string>> OtherTexts;
  bool Accepted() const { return Messages.empty(); }
};

// The exit handlers. Each stores its text into the per-file vectors of every file (unless it is
// "See Details") and then runs its check on the first file's entry. The model's file count and
// data type decide which vectors are written.
TEditExit EditNoHeadlinesExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditSampleFreqExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditLengthScaleExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditPointsToSkipStartExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditPointsToSkipEndExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditRegularWavePeriod1Exit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditRegularWavePeriod2Exit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditGauge1CalibCoefExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditGauge2CalibCoefExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditOffsetExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditOffset2Exit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditMinForceThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditMaxForceThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditMinMomentThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditMaxMomentThresholdExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditWaterDepthExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditElevationPressureTransducerExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditSeaBedSlopeExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditEigenFreqExit(TTimeSeriesRunModel& Model, const std::string& Text);
TEditExit EditDampingRatioExit(TTimeSeriesRunModel& Model, const std::string& Text);
// The channel edits ask whether a time column chosen as channel 1 is to be left out.
TEditExit EditGauge1CoulumnNoExit(TTimeSeriesRunModel& Model, const std::string& Text,
                                  TUserPrompt& Prompt);
TEditExit EditGauge2CoulumnNoExit(TTimeSeriesRunModel& Model, const std::string& Text);

// Runs the exit handler of Control on its text in Texts, stores the new texts (its own and the
// others it set) back into Texts and shows its messages. Returns the handler's result.
TEditExit RunEditExit(TTimeSeriesRunModel& Model, TTimeSeriesControl Control,
                      TTimeSeriesEditTexts& Texts, TUserPrompt& Prompt);

// The offsets and calibration functions of the selected channels from the channel tables (data
// types other than 3), and of the two moment channels (data type 3). Only with files, outside a
// run, and when the channel edit is not empty. Return the texts for the offset and calibration
// edits (OtherTexts); no exit handler runs.
TEditExit SetChannelCalibrationsFromFiles(TTimeSeriesRunModel& Model,
                                          const std::string& Gauge1ChannelText);
TEditExit SetMomentGaugeCalibrationsFromFiles(TTimeSeriesRunModel& Model,
                                              const std::string& Gauge1ChannelText,
                                              const std::string& Gauge2ChannelText);

// ButtonAddFilesOKClick: the dialog's list becomes the window's file list. Each file that was in
// the list keeps its inputs whatever its new position (by OldPosition); a new file takes sample
// frequency, wave period, water depth, length scale, header lines, title, remarks and sampling
// time from its header and empty or zero for the rest. Then the edits are refilled (the common
// value, or "See Details" when the files differ) and their exit handlers run as the window runs
// them, with their messages through Prompt. An empty list changes only the names and the count.
void ButtonAddFilesOKClick(TTimeSeriesRunModel& Model, const TDataFileList& List,
                           const std::string& Today, TTimeSeriesEditTexts& Texts,
                           TUserPrompt& Prompt);
// The data part of it (steps 1 to 8): returns the reference file J (-1 when all files are new)
// and which positions hold new files.
std::int32_t MergeAddedFiles(TTimeSeriesRunModel& Model, const TDataFileList& List,
                             const std::string& Today, std::vector<bool>& IsNew);

// EditDataFilesExit without the add-files dialog: what leaving the data-file edit with Text does.
// FileMustExist: show "The file must exist" (warning) and focus the edit; ReplaceList: the list
// becomes this one file (added through the add-files dialog, recorded as a recent file, then
// ButtonAddFilesOKClick); Nothing: the list stays.
enum class TDataFilesEditAction { Nothing, FileMustExist, ReplaceList };
inline constexpr const char* kFileMustExist = "The file must exist";
TDataFilesEditAction EditDataFilesExitAction(const TTimeSeriesRunModel& Model,
                                             const std::string& Text);

// The hint of the channel edit (UpdateGauge1ChannelHint): the base text of the data type and the
// channels of the data files.
std::string Gauge1ChannelHint(const TTimeSeriesRunModel& Model);

// Every per-file vector to Count entries (new entries zero or empty).
void ResizeFileInputs(TTimeSeriesFileInputs& In, std::size_t Count);

// The text of the data-file edit for the file list: empty, the one name, or "<n> files selected".
std::string DataFilesEditText(const TTimeSeriesFileInputs& In);
