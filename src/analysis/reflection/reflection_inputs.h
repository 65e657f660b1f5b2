#pragma once
// The inputs of the Reflection Analysis window without its widgets: the file list with its
// per-file arrays, the take-over of a list edited in the add-files dialog, the gauge arrays, the
// checks of Start Calculation in their order (message and control at fault), the input record of
// each file, and the per-file details grid.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_options.h"
#include "analysis/reflection/reflection_records.h"
#include "datafiles/file_list.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TReflectionInputs {
  std::int32_t NoDataFiles = 0;
  std::int32_t NoGauges = 3;
  TDynamicVectorString FileNames;  // full names, list order
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq, WaterDepth, SeaBedSlope, LengthScale;
  TDynamicVectorInteger PointsToSkipStart, PointsToSkipEnd;
  TDynamicVector WavePeriod1, WavePeriod2;
  TDynamicMatrixInteger GaugeChannelNo;     // [file][gauge]
  TDynamicMatrixString GaugeCalibFunction;  // [file][gauge]
  TDynamicMatrix DistanceGauges1N;          // [file][gauge - 2]
  TDynamicVectorString ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, ProjectInfoRemarks,
      ProjectInfoSampleTime;
};

// The per-file arrays to Count entries (new entries 0 or empty), the gauge rows to NoGauges.
void SizeReflectionInputs(TReflectionInputs& In, std::size_t Count);
// EditNoGaugesExit's sizing: NoGauges := Gauges; every file keeps the values of the gauges that
// remain; new channels and distances 0, new calibration functions empty.
void ResizeGaugeArrays(TReflectionInputs& In, std::int32_t Gauges);

// What the take-over leaves for the edits: the reference file (first old file, 0 when all new)
// and which positions hold new files.
struct TMergeResult {
  bool AllNew = true;
  std::int32_t Reference = 0;
  std::vector<bool> IsNew;
};
// ButtonAddFilesOKClick's data part: the list becomes the window's file list; the inputs move with
// their files by OldPosition; a new file takes sample frequency, wave period, water depth, length
// scale, header lines, title, remarks and sampling time from its header, and 0 or empty for the
// rest, WavePeriod2 and SeaBedSlope included (never a removed file's values). Report dates become
// Today. An empty list keeps the arrays.
TMergeResult MergeAddedFiles(TReflectionInputs& In, const TDataFileList& List,
                             const std::string& Today);

// The texts the edits show after a take-over (step by step as the window sets them).
struct TMergedEditTexts {
  std::vector<std::string> Channel, Calib, Distance;  // empty string: leave the edit's text
  std::vector<bool> ChannelKeep, CalibKeep, DistanceKeep;
  std::string NoHeadlines, SampleFreq, WaterDepth, SeabedSlope, LengthScale, SkipStart, SkipEnd,
      Period1, Period2;
  bool SkipStartKeep = false, SkipEndKeep = false;
};
TMergedEditTexts MergedEditTexts(const TReflectionInputs& In, const TMergeResult& M);

// TimeDomainXCoord of the input record: 0 gauge 1, 1 the mean position of all gauges
// (sum of distances / (count + 1)), 2 the last gauge, 3 the custom coordinate.
double ResolveTimeDomainXCoord(std::int32_t Type, const TDynamicVector& Distances, double Custom);

// The control that a failed check focuses.
enum class TReflectionControl {
  None,
  EditDataFiles,
  EditNoHeadlines,
  EditNoGauges,
  GaugeChannel,  // with Index
  EditSampleFreq,
  GaugeCalib,     // with Index
  GaugeDistance,  // with Index
  EditWaterDepth,
  EditLengthScale,
  EditPointsToSkipStart,
  EditPointsToSkipEnd,
  EditRegularWavePeriod1,
  CheckBoxCrossModeSeparation,
  CheckBoxNonLinearOptimized,
  EditSeabedSlope,
};
struct TInputCheck {
  std::string Message;  // empty: passed
  TReflectionControl Control = TReflectionControl::None;
  std::int32_t Index = 0;
  bool Passed() const { return Message.empty(); }
};

// The edit texts at Start Calculation.
struct TReflectionEditTexts {
  std::string DataFiles, NoHeadlines, NoGauges, SampleFreq, WaterDepth, SeabedSlope, LengthScale,
      SkipStart, SkipEnd, Period1, Period2;
  bool NoHeadlinesEnabled = true, Period1Visible = false, Period2Visible = false;
  std::vector<std::string> Channel, Calib, Distance;
  bool CrossModeSeparation = false, NonLinearOptimized = false;
};

inline constexpr const char* kInputsNotValid = "One or more of the inputs are not valid";

// Steps 8 to 14 after the file checks: an empty edit fails with kInputsNotValid.
TInputCheck CheckEmptyEdits(const TReflectionEditTexts& T, bool AnyAscii);
// Steps 15 to 18: the texts into the per-file arrays ("See Details" keeps the stored values); the
// gauge count test with the two check boxes.
TInputCheck TakeEditTexts(const TReflectionEditTexts& T, TReflectionInputs& In);
// Steps 19 to 32: the value checks in their order.
TInputCheck CheckInputValues(const TReflectionInputs& In, std::int32_t WaveType,
                             const TReflectionOptions& Options);

// The filter and analysis options of a new input record from the option defaults: the band-pass
// filter, the spectrum blocks, and the time-domain filter lengths with their automatic flags.
void FillReflectionFilterOptions(const TReflectionOptions& Options,
                                 TReflectionAnalysisResultsInputRecord& Record);

// The input record of file i. Time stamps and size are read from the file now.
TReflectionAnalysisResultsInputRecord FillInputRecord(const TReflectionInputs& In, std::size_t i,
                                                      std::int32_t WaveType,
                                                      const TReflectionOptions& Options,
                                                      bool CrossModeSeparation,
                                                      bool NonLinearOptimized,
                                                      std::int32_t MainKVXFormat);
// The target spectrum of file i follows the water depth used (its per-channel override).
void AlignTargetSpectrumDepth(TReflectionInputs& In, std::size_t i);

// ---- details grid ----

// Which per-file value a Details button edits (DetailsVar).
enum class TDetailsKind { Integer, Real, Text };
TDetailsKind DetailsKindOf(std::int32_t DetailsVar);
// The stored values of the input as grid texts, one per file.
std::vector<std::string> DetailsCellTexts(const TReflectionInputs& In, std::int32_t DetailsVar,
                                          std::int32_t DetailsTag);
// The grid cell as left by the user: ',' becomes '.' in numeric inputs only.
std::string CleanDetailsCell(std::int32_t DetailsVar, const std::string& Cell);
struct TDetailsApply {
  std::int32_t BadRow = -1;  // the first cell that is no number; nothing stored then
  std::string Message;
  bool Changed = false;
  std::string EditText;  // the common value, or "See Details"
};
// Apply && Close: checks every cell first; only when all convert stores every row.
TDetailsApply ApplyDetailsCells(TReflectionInputs& In, std::int32_t DetailsVar,
                                std::int32_t DetailsTag, const std::vector<std::string>& Cells);
