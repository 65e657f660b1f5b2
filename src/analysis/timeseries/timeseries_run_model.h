#pragma once
// The state of the Time Series Analysis window without its widgets: one TTimeSeriesRunModel holds
// everything that the calculation, the result tables, the charts, the reports and the project
// file read and write. The window keeps one model and hands it to the core routines; the
// routines never keep a reference to it after they return (the driver holds it while a run is
// under way).
//
//   Options   the advanced options (names ending in Default), DefaultMoreOptions' values
//   Inputs    the file list and one entry per file of every input (the per-file vectors)
//   Choices   the combo boxes and check boxes of the input panel and the transducer set-up
//   Results   the ten result arrays: per data kind the input records of the last run and the
//             output records per file (and channel)
//   Tables    the hidden result tables (rows in calculation-number order), the two chart file
//             selectors and the error lines of the run
//
// Data types (ComboBoxDataTypeToAnalyse): 0 wave elevations, 1 wave elevations from pressure,
// 2 forces, 3 forces and moments from two moment measurements, 4 run-up and run-down. Wave types
// (ComboBoxWaveType): 0 irregular, 1 regular, 2 bichromatic. Data type 3 keeps its channel,
// calibration, offset and threshold inputs in the ...ForcesAndMoments vectors (one value per
// file); every other data type keeps a row per file with one value per selected channel.
//
// Invariant after every completed file-list change with at least one file: every per-file vector
// has NoDataFiles entries and entry i belongs to the file Files[i].
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/timeseries/load_records.h"
#include "analysis/timeseries/timeseries_records.h"
#include "types/band_pass_fields.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/mode_codes.h"

// The stored codes of the data and wave types.
inline constexpr std::int32_t kDataTypeElevation = Code(TDataType::Elevation);
inline constexpr std::int32_t kDataTypeElevationFromPressure =
    Code(TDataType::ElevationFromPressure);
inline constexpr std::int32_t kDataTypeForces = Code(TDataType::Forces);
inline constexpr std::int32_t kDataTypeForcesAndMoments = Code(TDataType::ForcesAndMoments);
inline constexpr std::int32_t kDataTypeRunUpDown = Code(TDataType::RunUpDown);

inline constexpr std::int32_t kWaveTypeIrregular = Code(TWaveType::Irregular);
inline constexpr std::int32_t kWaveTypeRegular = Code(TWaveType::Regular);
inline constexpr std::int32_t kWaveTypeBichromatic = Code(TWaveType::Bichromatic);

// The result version every input record carries; results of another version are never reused.
inline constexpr double CurrentResultVersion = TimeSeriesResultVersion;

// The 78 advanced options with the values DefaultMoreOptions assigns.
struct TTimeSeriesOptions {
  // ---- elevation group ----
  bool DoBandPassFiltElevationDefault = true;
  bool DoFreqDomainAnalysisElevationDefault = true;
  bool DoTimeDomainAnalysisElevationDefault = true;
  bool ShowChDescrpInListViews = false;
  bool EnableDownSamplingElevationsDefault = true;
  double DownSamplingFrequencyElevationsDefault = 100.0;
  double DensityDefault = 1000.0;
  bool DoPresConvCutOffDefault = true;
  double PresConvCutOffHValueDefault = 10.0;
  bool BandpassAllowPointsToBeSkippedElevationDefault = true;
  bool BandpassOnlyForPeriodCalcElevationDefault = true;
  bool DoHighPassFiltfpDependentElevationDefault = true;
  double CutOffLowBoundLimitFactorElevationDefault = 0.3333;
  bool DoHighPassFiltfpIndependentElevationDefault = false;
  double CutOffLowBoundLimitElevationDefault = 0.05;
  std::int32_t HighPassFiltfpIndependentScaleElevationDefault = 1;
  std::int32_t HighpassMinMaxElevationDefault = 0;
  bool DoLowPassFiltfpDependentElevationDefault = true;
  double CutOffTopBoundLimitFactorElevationDefault = 3.0;
  bool DoLowPassFiltfpIndependentElevationDefault = false;
  double CutOffTopBoundLimitElevationDefault = 0.5;
  std::int32_t LowPassFiltfpIndependentScaleElevationDefault = 1;
  std::int32_t LowpassMinMaxElevationDefault = 1;
  bool AutomaticDataNoInFFTBlockDefault = true;
  std::int32_t DataNoInFFTBlockDefault = 1024;
  double TaperWidthDefault = 0.2;
  double OverlapDefault = 0.2;
  std::int32_t RegularAnalysisOrderDefault = 5;
  std::int32_t RegularUOrQ_ZeroDefault = 0;
  bool AutomaticFilterConstElevationDefault = true;
  std::int32_t FilterConstElevationDefault = 5;
  bool AutomaticHilbertFilterLengthDefault = true;
  std::int32_t HilbertFilterLengthDefault = 128;
  bool AutomaticGFWindowSizeDefault = true;
  std::int32_t GFWindowSizeDefault = 128;
  // ---- forces group (forces, forces and moments) ----
  bool DoBandPassFiltForcesDefault = false;
  bool EnableDownSamplingForcesDefault = false;
  double DownSamplingFrequencyForcesDefault = 500.0;
  bool BandpassAllowPointsToBeSkippedForcesDefault = true;
  bool DoHighPassFiltfpDependentForcesDefault = true;
  double CutOffLowBoundLimitFactorForcesDefault = 0.3333;
  bool DoHighPassFiltfpIndependentForcesDefault = false;
  double CutOffLowBoundLimitForcesDefault = 0.05;
  std::int32_t HighPassFiltfpIndependentScaleForcesDefault = 0;
  std::int32_t HighpassMinMaxForcesDefault = 0;
  bool DoLowPassFiltfpDependentForcesDefault = true;
  double CutOffTopBoundLimitFactorForcesDefault = 3.0;
  bool DoLowPassFiltfpIndependentForcesDefault = false;
  double CutOffTopBoundLimitForcesDefault = 0.5;
  std::int32_t LowPassFiltfpIndependentScaleForcesDefault = 0;
  std::int32_t LowpassMinMaxForcesDefault = 1;
  double ForceDynAmpCorFilterCutOffFactorDefault = 2.0;
  bool ForceDynAmpCorAutomaticFilterLengthDefault = true;
  std::int32_t ForceDynAmpCorFilterLengthDefault = 512;
  bool ForceDynAmpCorFilterTaperFilterDefault = true;
  double ForceDynAmpCorFilterTaperWidthDefault = 0.2;
  bool AutomaticMaxForceFilterConstDefault = true;
  std::int32_t MaxForceFilterConstDefault = 10;
  bool AutomaticMinForceFilterConstDefault = true;
  std::int32_t MinForceFilterConstDefault = 10;
  // ---- run-up and run-down group ----
  bool DoBandPassFiltRunUpDownDefault = false;
  bool EnableDownSamplingRunUpDefault = true;
  double DownSamplingFrequencyRunUpDefault = 200.0;
  bool BandpassAllowPointsToBeSkippedRunUpDownDefault = true;
  bool DoHighPassFiltfpDependentRunUpDownDefault = true;
  double CutOffLowBoundLimitFactorRunUpDownDefault = 0.3333;
  bool DoHighPassFiltfpIndependentRunUpDownDefault = false;
  double CutOffLowBoundLimitRunUpDownDefault = 0.05;
  std::int32_t HighPassFiltfpIndependentScaleRunUpDownDefault = 0;
  std::int32_t HighpassMinMaxRunUpDownDefault = 0;
  bool DoLowPassFiltfpDependentRunUpDownDefault = true;
  double CutOffTopBoundLimitFactorRunUpDownDefault = 3.0;
  bool DoLowPassFiltfpIndependentRunUpDownDefault = false;
  double CutOffTopBoundLimitRunUpDownDefault = 0.5;
  std::int32_t LowPassFiltfpIndependentScaleRunUpDownDefault = 0;
  std::int32_t LowpassMinMaxRunUpDownDefault = 1;
  bool AutomaticFilterConstRunUpDownDefault = true;
  std::int32_t FilterConstRunUpDownDefault = 5;
};

// Where the options keep the band-pass defaults of each group.
inline constexpr TBandPassFields<TTimeSeriesOptions> kElevationDefaultBandPassFields{
    &TTimeSeriesOptions::DoHighPassFiltfpDependentElevationDefault,
    &TTimeSeriesOptions::DoHighPassFiltfpIndependentElevationDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpDependentElevationDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpIndependentElevationDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitElevationDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitElevationDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitFactorElevationDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitFactorElevationDefault,
    &TTimeSeriesOptions::LowPassFiltfpIndependentScaleElevationDefault,
    &TTimeSeriesOptions::HighPassFiltfpIndependentScaleElevationDefault,
    &TTimeSeriesOptions::LowpassMinMaxElevationDefault,
    &TTimeSeriesOptions::HighpassMinMaxElevationDefault,
};
inline constexpr TBandPassFields<TTimeSeriesOptions> kForcesDefaultBandPassFields{
    &TTimeSeriesOptions::DoHighPassFiltfpDependentForcesDefault,
    &TTimeSeriesOptions::DoHighPassFiltfpIndependentForcesDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpDependentForcesDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpIndependentForcesDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitForcesDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitForcesDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitFactorForcesDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitFactorForcesDefault,
    &TTimeSeriesOptions::LowPassFiltfpIndependentScaleForcesDefault,
    &TTimeSeriesOptions::HighPassFiltfpIndependentScaleForcesDefault,
    &TTimeSeriesOptions::LowpassMinMaxForcesDefault,
    &TTimeSeriesOptions::HighpassMinMaxForcesDefault,
};
inline constexpr TBandPassFields<TTimeSeriesOptions> kRunUpDownDefaultBandPassFields{
    &TTimeSeriesOptions::DoHighPassFiltfpDependentRunUpDownDefault,
    &TTimeSeriesOptions::DoHighPassFiltfpIndependentRunUpDownDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpDependentRunUpDownDefault,
    &TTimeSeriesOptions::DoLowPassFiltfpIndependentRunUpDownDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitRunUpDownDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitRunUpDownDefault,
    &TTimeSeriesOptions::CutOffLowBoundLimitFactorRunUpDownDefault,
    &TTimeSeriesOptions::CutOffTopBoundLimitFactorRunUpDownDefault,
    &TTimeSeriesOptions::LowPassFiltfpIndependentScaleRunUpDownDefault,
    &TTimeSeriesOptions::HighPassFiltfpIndependentScaleRunUpDownDefault,
    &TTimeSeriesOptions::LowpassMinMaxRunUpDownDefault,
    &TTimeSeriesOptions::HighpassMinMaxRunUpDownDefault,
};

// Every option to its built-in default.
void DefaultMoreOptions(TTimeSeriesOptions& Options);

// The file list and the per-file inputs. "Per channel" rows hold one value per selected channel
// of the file (Gauge1ChannelNo[file]); before a run a row may hold a single value that stands for
// every channel (the checks lengthen it).
struct TTimeSeriesFileInputs {
  std::int32_t NoDataFiles = 0;
  TDynamicVectorString Files;  // full names in list order (zip members "archive\member")
  TDynamicVectorDataFileTestParameters FilesTestParameters;  // the header of each file

  TDynamicVectorInteger HeadLineNo;       // header lines of an ASCII file
  TDynamicVector SampleFreq;              // Hz
  TDynamicVector LengthScale;             // prototype / model
  TDynamicMatrixInteger Gauge1ChannelNo;  // channels to analyse (data types other than 3)
  TDynamicVectorInteger Gauge1ChannelNoForcesAndMoments, Gauge2ChannelNoForcesAndMoments;
  TDynamicMatrixString Gauge1CalibFunction;  // per channel
  TDynamicVectorString Gauge1CalibFunctionForcesAndMoments, Gauge2CalibFunctionForcesAndMoments;
  TDynamicMatrix Offset;  // V, per channel
  TDynamicVector Offset1ForcesAndMoments, Offset2ForcesAndMoments;
  TDynamicMatrix WaterDepth;                                 // m, per channel
  TDynamicMatrix ElevationPressure;                          // m above the sea bed, per channel
  TDynamicMatrix SeaBedSlope;                                // tan(alpha), per channel
  TDynamicVectorInteger PointsToSkipStart, PointsToSkipEnd;  // -1: automatic (irregular only)
  TDynamicVector WavePeriod1, WavePeriod2;                   // s; 0 or less: automatic
  TDynamicMatrix MinForceThreshold, MaxForceThreshold;       // per channel
  TDynamicVector MinForceThresholdForcesAndMoments, MaxForceThresholdForcesAndMoments;
  TDynamicVector MinMomentThresholdForcesAndMoments, MaxMomentThresholdForcesAndMoments;
  TDynamicVector EigenFreq;     // Hz, model scale
  TDynamicVector DampingRatio;  // of the dynamic amplification correction
  TDynamicVectorString ProjectInfoTitle, ProjectInfoRemarks, ProjectInfoDrawnBy, ProjectInfoDate,
      ProjectInfoSampleTime;
  std::int32_t ProjectReportRangeStart = 1, ProjectReportRangeEnd = 0;  // counted from 1
};

// The choices of the input panel that the calculation reads, and the transducer set-up of
// forces and moments (one for all files).
struct TTimeSeriesChoices {
  std::int32_t DataType = kDataTypeElevation;  // ComboBoxDataTypeToAnalyse
  std::int32_t WaveType = kWaveTypeIrregular;  // ComboBoxWaveType
  std::int32_t OffsetAdjustment = 0;           // 0 keep, 1 mean to zero, 2 user offset
  std::int32_t ThresholdForce = 0;      // ComboBoxThresholdForce: 0 none, 1 model, 2 prototype
  std::int32_t ThresholdMoments = 0;    // ComboBoxThresholdMoments
  bool AutomaticWaterDepth = false;     // CheckBoxAutomaticWaterDepth
  bool DynamicalAmpCorrection = false;  // CheckBoxDynamicalAmpCorrection
  double Pos1 = 0.0, Pos2 = 0.0, PosResults = 0.0;
  std::int32_t MomentPosDirection = 0;  // -1 or +1 when set, 0 when not
  std::string EditDataFiles;            // the data-file edit's text
  std::int32_t KVXFormat = 0;           // the main window's setting for foreign KVX files
  // A calculation runs (ButtonStartCalc disabled): the channel tables are not read into the
  // offsets and calibration functions then.
  bool Calculating = false;
};

// The ten result arrays. Index = file number; the output elements of per-channel kinds hold one
// record per channel position of the file.
struct TTimeSeriesResults {
  TTimeSeriesAnalysisResultsInputWaveElevationArray
      TimeSeriesAnalysisResultsInputWaveElevationArray;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray
      TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray
      TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray
      TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisResultsInputForceArray TimeSeriesAnalysisResultsInputForceArray;
  TTimeSeriesAnalysisResultsOutputForceArray TimeSeriesAnalysisResultsOutputForceArray;
  TTimeSeriesAnalysisResultsInputForceMomentArray TimeSeriesAnalysisResultsInputForceMomentArray;
  TTimeSeriesAnalysisResultsOutputForceMomentArray TimeSeriesAnalysisResultsOutputForceMomentArray;
  TTimeSeriesAnalysisResultsInputRunUpDownArray TimeSeriesAnalysisResultsInputRunUpDownArray;
  TTimeSeriesAnalysisResultsOutputRunUpDownArray TimeSeriesAnalysisResultsOutputRunUpDownArray;
};

// Data kinds of a run: 0 and 1 share the elevation kind.
enum class TTimeSeriesKind { Elevation, Force, ForceMoment, RunUpDown };
TTimeSeriesKind KindOfDataType(std::int32_t DataType);

// The previous run's arrays of one kind, copied once when a run starts (for elevations the input
// array and all three output arrays).
struct TTimeSeriesPreviousResults {
  TTimeSeriesKind Kind = TTimeSeriesKind::Elevation;
  TTimeSeriesResults Arrays;  // only the arrays of Kind are filled
};
// Moves the arrays of Kind out of Results into a copy kept by the run, and leaves a deep copy
// behind only where the caller needs it (nothing: the run empties all ten arrays next).
TTimeSeriesPreviousResults TakePreviousResults(TTimeSeriesResults& Results, TTimeSeriesKind Kind);
// Gives the arrays of the kind back (after a stop).
void RestorePreviousResults(TTimeSeriesResults& Results, TTimeSeriesPreviousResults&& Previous);

// One row of a hidden result table: the file's full name as caption, then the cells.
struct TResultRow {
  std::string Caption;
  std::vector<std::string> Cells;
};
struct TResultTable {
  std::vector<std::string> Columns;
  std::vector<TResultRow> Rows;  // in calculation-number order
  // The visible table must be refilled from this copy (CopyListViewFromTemp); the window clears
  // the flag after it did so.
  bool RefillRequested = false;
};
// A chart file selector: one entry per row of its table, in the same order.
struct TFileSelector {
  std::vector<std::string> Items;
  std::int32_t ItemIndex = -1;
  // The selection changed through a row writer: the window draws the chart (the selector's
  // OnChange handler) and clears the flag.
  bool ChangeRequested = false;
};

// The result side that the row routines write: the hidden tables ListViewFreqDomainTemp and
// ListViewTimeDomainTemp, the selectors ComboBoxSpectraSelectDataFile and
// ComboBoxTimedomainSelectDataFile, and ErrorStrList.
struct TTimeSeriesTables {
  TResultTable FreqDomain, TimeDomain;
  TFileSelector SpectraSelectDataFile, TimedomainSelectDataFile;
  TDynamicVectorString ErrorStrList;
  // Messages the row routines raised for the user (the channel-count error of a file).
  TDynamicVectorString Messages;
};

struct TTimeSeriesRunModel {
  TTimeSeriesOptions Options;
  TTimeSeriesFileInputs Inputs;
  TTimeSeriesChoices Choices;
  TTimeSeriesResults Results;
  TTimeSeriesTables Tables;
};

// The name of file FileNo as rows, records and selectors use it: the data-file edit's text when
// the window holds fewer than two files, else entry FileNo of the file list.
std::string DataFileNameOf(const TTimeSeriesRunModel& Model, std::int32_t FileNo);
// The name without its folder (also after a backslash of a zip member).
std::string NameWithoutFolder(const std::string& FullName);
// Calculation number of channel position Ch of file FileNo: the channel counts of the files
// before it plus Ch (data type 3: the file number).
std::int32_t CalcNoOf(const TTimeSeriesRunModel& Model, std::int32_t FileNo, std::int32_t Ch);
// The inverse (GetFileNoAndChFromCalcNo).
void GetFileNoAndChFromCalcNo(const TTimeSeriesRunModel& Model, std::int32_t CalcNo,
                              std::int32_t& FileNo, std::int32_t& Ch);
