#pragma once
// The Pressure to Elevation window without its widgets: the options and their settings, the edit
// texts and per-file arrays (with water depths and transducer elevations), the exit checks of the
// edits, the input check before a run, the input record of each file, the result items, and the
// rules of the result display (decimation, Welch block length).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/shared/options_store.h"
#include "processing/batch_file_arrays.h"
#include "processing/filtering_run.h"
#include "processing/processing_records.h"
#include "types/main_settings.h"
#include "types/user_prompt.h"

inline constexpr const char* kPressureSettingsGroup = "PressureToElevation";
inline constexpr const char* kPressureProjectType = "Convert Pressure to Elevation";
inline constexpr const char* kInputsNotValid = "One or more of the inputs are not valid";
inline constexpr const char* kNoDataFilesSpecified = "No data files specified";
inline constexpr const char* kOffsetAdjustmentItems[] = {"Do not modify offset",
                                                         "User specified offset"};
inline constexpr const char* kRecordTooShort = "Record too short for a spectrum";
inline constexpr const char* kConversionNotPerformed =
    "Conversion not successfully performed for that file.";

struct TPressureOptions {
  double PresConvDensity = 1000.0;
  bool DoPresConvCutOff = true;
  double PresConvCutOffHValue = 10.0;
  bool EnableDownSampling = true;
  double DownSamplingFrequency = 100.0;
  bool operator==(const TPressureOptions&) const = default;
};
// Reads the five values; one that is missing or of another kind takes its default, which is
// written back. Returns the number written.
int ReadPressureOptions(TOptionsStore& Store, TPressureOptions& Options);
// Save: every value, the down-sampling frequency only when down-sampling is on.
void WritePressureOptions(TOptionsStore& Store, const TPressureOptions& Options);
// The checks of the options dialog's edits (empty: accepted): the density and the down-sampling
// frequency above 0, the cut-off above 1.
std::string CheckDensityText(const std::string& Text);
std::string CheckCutOffText(const std::string& Text);
std::string CheckDownSamplingText(const std::string& Text);

using TPressureCheck = TFilteringCheck;

struct TPressureModel {
  TBatchFileArrays Files;
  TDynamicMatrix WaterDepth;         // m, per file a list per selected channel
  TDynamicMatrix ElevationPressure;  // m above the bed, per file a list per selected channel

  std::string EditDataFiles, EditNoHeadlines, EditSampleFreq,
      EditGauge1CoulumnNo = "All", EditGauge1CalibCoef = "1*X+0.0",
      EditElevationPressureTransducer = "0", EditWaterDepth, EditOffset = "0";
  bool CheckBoxAutomaticWaterDepth = true;
  bool CheckBoxStoreData = false;
  std::string EditOutputFolder;
  std::int32_t OffsetAdjustment = 0;  // the offset combo's item
  TPressureOptions Options;

  bool UserOffset() const { return OffsetAdjustment == 1; }
};

// Exit handlers of the edits (the edit keeps the focus on an error).
TPressureCheck PressureEditNoHeadlinesExit(TPressureModel& M);
TPressureCheck PressureEditSampleFreqExit(TPressureModel& M);
TPressureCheck PressureEditGauge1CalibCoefExit(TPressureModel& M);
TPressureCheck PressureEditOffsetExit(TPressureModel& M);
TPressureCheck PressureEditElevationExit(TPressureModel& M);
TPressureCheck PressureEditWaterDepthExit(TPressureModel& M);
TPressureCheck PressureEditGauge1CoulumnNoExit(TPressureModel& M, TUserPrompt& Prompt);
void PressureUpdateOffsetAndCalibFromChannels(TPressureModel& M);
// The dialog's list becomes the window's, each kept file with its values; new files take their
// header's sample frequency, head lines and water depth. Returns the handlers' messages.
std::vector<TPressureCheck> PressureAddFilesOK(TPressureModel& M, const TDataFileList& List,
                                               TUserPrompt& Prompt);

// Asked for listed file f that does not exist: true when the file list was changed (the same
// file is checked again), false to end the run without a further message.
using TPressureMissingFile = std::function<bool(std::size_t f)>;

// The check before a run: every refusal with its message and focus; writes single values into
// the per-file arrays and spreads one-item lists to every channel. Without MissingFile a missing
// file is refused with "The file: <name> no longer exists"; when MissingFile ends the run the
// result has Ended set and no message.
TPressureCheck CheckPressureInputs(TPressureModel& M, const TPressureMissingFile& MissingFile = {});

// The elevation file of file f: the output folder with a trailing delimiter and the file part.
std::string PressureOutFileName(const std::string& OutputFolder, const std::string& FileName);
TPressureToElevationResultsInputRecord PressureFillInputRecord(const TPressureModel& M,
                                                               std::int32_t f,
                                                               const TMainSettings& Settings);

// Result items: one per selected channel of every file, in file order.
struct TResultItem {
  std::int32_t File = -1, Entry = -1;
};
TResultItem ResultItemOf(const TDynamicMatrixInteger& Gauge1ChannelNo, std::int32_t q);
std::int32_t FirstResultItemOf(const TDynamicMatrixInteger& Gauge1ChannelNo, std::int32_t f);
std::int32_t TotalResultItems(const TDynamicMatrixInteger& Gauge1ChannelNo);
// "<file part> Ch: <n>", with " (ERR)" for a failed channel.
std::string ResultItemText(const std::string& FileName, std::int32_t Channel, bool Failed);

// The file's progress: (read + 2 time domain) / 3.
double PressureProgressThisFile(double Read, double TimeDomain);

// The display's decimation factor n (fs / n is the converted series' frequency).
std::int32_t DisplayDecimation(bool EnableDownSampling, double SampleFreq,
                               double DownSamplingFrequency);
// The Welch block length of N samples at fs: the power of two from 16 on that covers 50 s, then
// doubled while more than 60 blocks overlapping by 20 % fit, halved while fewer than 8 fit but
// never below 2 samples; 0 when the record is too short for a spectrum (fewer than 2 samples per
// block).
std::int32_t WelchBlockLength(double fs, std::int64_t N);
std::int64_t WelchBlocks(std::int32_t B, std::int64_t N);

// The lines of the error box at the end of a run.
std::string PressureErrorsMessage(const std::vector<std::string>& ErrorStrList);

// Where spectrum line l is drawn: at (l - 0.5) fs / B for a piecewise-constant area (its stairs
// start half a bin early), else at l fs / B. Exports always write l fs / B.
double SpectrumChartFrequency(std::int32_t l, double fs, std::int32_t B, bool Stairs);
// The automatic water depth as the water depth edit shows it (4 significant digits).
std::string ShownWaterDepth(double Depth);
