#pragma once
// Per-file settings of the components that turn data files into new data files (signal
// modification, filtering, pressure to elevation), the model records of curve fitting, and the
// fixed name tables of spectrum and spreading codes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TModifySignalResultsInputRecord {
  double MarelogResultVersion = 0.0;
  std::string FileName;
  std::string DataFileOutExtension;  // e.g. ".ModifiedSignal.dat"
  std::string FormatDataFile;
  TDateTime FileCreated = 0.0;
  TDateTime FileLastModified = 0.0;
  std::int64_t FileSize = 0;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  ChannelArray Channel;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  bool CustomOffset = false;
  TDynamicVector Offset;
  double SampleFreq = 0.0;
  std::string ModificationFunction;  // in X1 .. XN
};

struct TFilteringResultsInputRecord {
  double MarelogResultVersion = 0.0;
  std::string FileName;
  std::string FormatDataFile;
  TDateTime FileCreated = 0.0;
  TDateTime FileLastModified = 0.0;
  std::int64_t FileSize = 0;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  std::int32_t TotalChanNo = 0;
  ChannelArray Channel;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  bool CustomOffset = false;
  TDynamicVector Offset;
  bool IncludeCalib = false;
  double SampleFreq = 0.0;
  std::int32_t ApplyMethod = 0;  // 0 frequency domain, 1 time domain (FIR)
  // 0 average, 1 median, 2 band-pass, 3 dynamic amplification, 4 user, 5 user per file
  std::int32_t FilterType = 0;
  bool CosineTaperFilter = false;
  double TaperWidth = 0.0;  // %
  double LowerBound = 0.0;  // Hz
  double UpperBound = 0.0;  // Hz
  double EigenFreq = 0.0;
  double DampingRatio = 0.0;
  std::int32_t FilterLength = 0;
  std::int32_t FilterLoaded = 0;
  TDynamicVector FilterCoefs;
  TDynamicMatrix FreqRespFileData;  // frequency (Hz), gain, phase (rad)
  bool StoreData = false;
  std::string OutFileName;
  bool FirstColumnTime = false;
};

struct TPressureToElevationResultsInputRecord {
  double MarelogResultVersion = 0.0;
  std::string FileName;
  std::string FormatDataFile;
  TDateTime FileCreated = 0.0;
  TDateTime FileLastModified = 0.0;
  std::int64_t FileSize = 0;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  std::int32_t TotalChanNo = 0;
  ChannelArray Channel;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  std::int32_t OffsetAdjustment = 0;  // 0 keep, 1 zero mean, 2 subtract the user's offset
  TDynamicVector Offset;
  double SampleFreq = 0.0;
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;
  double PresConvDensity = 0.0;      // kg/m^3
  TDynamicVector ElevationPressure;  // above the bed, per channel
  bool AutomaticWaterDepth = false;
  TDynamicVector WaterDepth;  // per channel
  double PresConvCutOffHValue = 0.0;
  bool DoPresConvCutOff = false;
  bool StoreData = false;
  std::string OutFileName;
};

using TModifySignalResultsInputArray = std::vector<TModifySignalResultsInputRecord>;
using TFilteringResultsInputArray = std::vector<TFilteringResultsInputRecord>;
using TPressureToElevationResultsInputArray = std::vector<TPressureToElevationResultsInputRecord>;

struct PredefinedModelRecord {
  std::int32_t ModelDim = 0;
  std::int32_t ModelID = 0;
  std::string Description;  // e.g. "First Order Polynomial"
  std::string Equation;     // e.g. "Y = a*x+b"
  std::string Group;        // e.g. "Polynomial"
};

struct TFittingParameterRecord {
  std::string Name;
  double InitialEstimates = 0.0;
};

struct UserdefinedModelRecord {
  std::int32_t ModelDim = 0;
  std::string ModelName;
  std::int32_t ModelID = 0;
  std::string Description;
  std::string Equation;
  std::vector<TFittingParameterRecord> FittingParameters;
};

using TDynamicVectorPredefinedModelRecord = std::vector<PredefinedModelRecord>;
using TDynamicVectorUserdefinedModelRecord = std::vector<UserdefinedModelRecord>;

// Spectrum keys of the test description of data files (codes 0..16).
inline constexpr std::array<std::string_view, 17> SpectrumShortNames = {"RW",
                                                                        "SW",
                                                                        "PM",
                                                                        "JS",
                                                                        "TMA",
                                                                        "FRF",
                                                                        "BS",
                                                                        "BM",
                                                                        "MBM",
                                                                        "GenGamma",
                                                                        "SWELL",
                                                                        "TopHat",
                                                                        "Torsethaugen",
                                                                        "Ochi-1P",
                                                                        "Ochi-2P",
                                                                        "Custom",
                                                                        "CustomTimeSeries"};

// Longer spectrum names of data file headers (codes 0..14).
inline constexpr std::array<std::string_view, 15> SpectrumNames = {
    "PM-Wind", "PM",       "JS-Wind", "JONSWAP-S", "TMA",          "FRF",     "BS",     "BM",
    "MBM",     "GenGamma", "SWELL",   "TopHat",    "Torsethaugen", "Ochi-1P", "Ochi-2P"};

// Captions of target spectra in charts and reports (codes 0..15); code 9 uses U+0393.
inline constexpr std::array<std::string_view, 16> SpectrumDisplayNames = {
    "PM-Wind",       "PM",          "JS-Wind", "JS",     "TMA",     "FRF",     "BS",    "BM", "MBM",
    "Gen. \xCE\x93", "Gaus. Swell", "Top-Hat", "Torset", "Ochi-1P", "Ochi-2P", "Custom"};

// Directional spreading functions (codes 0..5).
inline constexpr std::array<std::string_view, 6> SpreadingFunctionNames = {
    "None", "circular, A", "cos2s, s", "cos2s, smax", "user freq indp.", "user freq dep."};

// The caption of any spectrum code: the display table, "Custom Time Series" for code 16, and an
// empty text for codes outside both.
std::string SpectrumCaption(std::int32_t code);
