#pragma once
// The description of one data file (its format, test sea state and channel table) and the
// results of a gauge calibration.
#include <cstdint>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

// One channel of a data file.
struct ChannelRecord {
  std::int32_t ChannelNo = 0;  // from 1
  std::string ChannelName;
  std::int32_t Range = 0;     // raw value of the converter's full input range
  double RangeVolt = 0.0;     // full input range in volts; 10.0 when not given
  std::string CalibFunction;  // calibration expression in X
  double ZeroVolt = 0.0;
  double XCoord = 0.0;
  double YCoord = 0.0;
  double ZCoord = 0.0;
  std::int32_t SkipStoreXXPoints = 0;  // keep every (n + 1)-th sample
};
using ChannelArray = std::vector<ChannelRecord>;
using ChannelArrayFiles = std::vector<ChannelArray>;

// The most channels a data file description may declare. Counts read from files and projects
// are checked against it before any channel table is sized.
inline constexpr std::int32_t kMaxDataFileChannels = 65536;

// A target sea state.
struct TSpecParameters {
  std::int32_t Spectrum = 0;  // 0..16, -1 none
  double Gamma = 0.0;
  double WaveHeight = 0.0;
  double WavePeriod = 0.0;
  double WaterDepth = 0.0;
  double GenGammaN = 0.0;
  double GenGammaM = 0.0;
  TDynamicMatrix USerDefinedSpectrum;
};
using TSpecParametersArray = std::vector<TSpecParameters>;
using TSpecParameters2DArray = std::vector<TSpecParametersArray>;

struct TDataFileTestParameters {
  std::string FileName;
  std::string FormatDataFile;
  std::string ExtendedFileFormatInfo;
  std::string SampleTimeStr;
  std::int32_t HeadLineNo = 0;
  std::int32_t TotalChanNo = 0;
  bool FirstColumnTime = false;
  TSpecParameters TestSpecPar;
  TSpecParameters2DArray ChannelSpecParOverride;  // per channel; replaces TestSpecPar when set
  double WaterDepthRef = 0.0;
  std::int32_t SpreadingDist = 0;  // 0..5, -1 none
  double Direction = 0.0;
  double Spreading = 0.0;
  double WAF = 0.0;
  double SampleFreq = 0.0;
  double LengthScale = 0.0;
  std::string ProjectTitle;
  std::string TestDescription;
  ChannelArray Channel;
};
using TDynamicVectorDataFileTestParameters = std::vector<TDataFileTestParameters>;

// One calibration position of a gauge.
struct TGaugeData {
  double Position = 0.0;
  double MeasuredMeanValue = 0.0;
  double MeasuredRMS = 0.0;
  double FittedValue = 0.0;
};

// The calibration of one gauge.
struct TGaugeFitData {
  std::string ChannelName;
  double ChannelXCoord = 0.0;
  double ChannelYCoord = 0.0;
  std::string Calib;
  double Offset = 0.0;
  double R2a = 0.0;
  std::vector<TGaugeData> GaugeData;
};
using TCalibFitData = std::vector<TGaugeFitData>;

// Resets the file description; FirstColumnTime, TestSpecPar.GenGammaN, GenGammaM,
// USerDefinedSpectrum and ChannelSpecParOverride keep their values.
void ClearDataFileTestParameters(TDataFileTestParameters& P);

void CopyDataFileTestParameters(const TDataFileTestParameters& Source,
                                TDataFileTestParameters& Dest);
void CopyDynamicVectorDataFileTestParameters(const TDynamicVectorDataFileTestParameters& Source,
                                             TDynamicVectorDataFileTestParameters& Dest);
void CopySpecParameters(const TSpecParameters& Source, TSpecParameters& Dest);
void CopySpecParametersArray(const TSpecParametersArray& Source, TSpecParametersArray& Dest);
void CopySpecParameters2DArray(const TSpecParameters2DArray& Source, TSpecParameters2DArray& Dest);
void CopyChannelArray(const ChannelArray& Source, ChannelArray& Dest);

// The target spectra of one channel: its override list when it has one (flag false), otherwise
// the test's spectrum, with the reference water depth when that is greater than 0 (flag true).
void GetChannelSpecParameters(const TDataFileTestParameters& P, std::int32_t channelIndex,
                              TSpecParametersArray& Spec, bool& depthFromReference);

// Exact comparisons, field by field in declaration order: lengths first, Doubles with == (a NaN
// equals nothing, -0.0 equals 0.0), strings code unit by code unit.
bool CompareChannelArray(const ChannelArray& A, const ChannelArray& B);
