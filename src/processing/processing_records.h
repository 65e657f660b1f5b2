#pragma once
// Per-file settings of the components that turn data files into new data files (signal
// modification, filtering, pressure to elevation).
#include <cstdint>
#include <string>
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
