#pragma once
// The Compare Signals project: both signals' inputs as their edits show them, the time delay,
// the per-signal arrays, the options and, when results are shown, the seven chart series and the
// result texts; binary (Format 0) or text form, read back from either.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "processing/compare_signals.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kCompareSignalsProjectType = "Compare Signals";
// The first version whose projects hold the points to skip.
inline constexpr double kCompareSkipPointsVersion = 3.34;

// The inputs of one signal's group, as texts.
struct TCompareSignalEdits {
  std::string EditDataFiles, EditNoHeadlines;
  TDynamicVectorString ChannelItems;
  std::int32_t ChannelIndex = -1;
  std::string EditSampleFreq;
  bool CheckBoxIncludeCalib = false, CheckBoxCustomOffset = false;
  std::string EditOffset = "0", EditGauge1CalibCoef = "1.0*X+0.0";
  std::string EditPointsToSkipStart = "0", EditPointsToSkipEnd = "0";
  bool operator==(const TCompareSignalEdits&) const = default;
};

// The per-signal arrays (two entries each, signal 1 first).
struct TCompareSignalArrays {
  TDynamicVectorString FileName{"", ""};
  TDynamicVectorString FormatDataFile{"", ""}, ExtendedFileFormatInfo{"", ""};
  TDynamicVectorInteger HeadlineNo{0, 0}, TotalChanNo{0, 0};
  TDynamicVectorBoolean FirstColumnTime{0, 0};
  ChannelArray Channel[2];
  TDynamicVector SampleFreq{0.0, 0.0}, Offset{0.0, 0.0};
  TDynamicVectorString Gauge1CalibFunction{"X", "X"};
};

struct TCompareSignalsProject {
  TCompareSignalEdits Signal[2];
  std::string EditTimeDelayInput = "0";
  TCompareSignalArrays Arrays;
  TCompareSignalsOptions Options;
  bool ResultsShown = false;
  double MaxXSpectrum = 0.0;
  std::vector<std::pair<float, float>> Series[7];
  std::string EditCrossCorrelation, EditTimeDelayForMaxr;
  TDynamicVectorString TimeDomainEdits;  // 21 texts when the time-domain parameters are on
  std::int32_t GraphType = 0;
};

// The project file's bytes (Format 0 binary, else the text form).
std::string CompareProjectBytes(const TCompareSignalsProject& P, std::int32_t Format,
                                const std::string& ProjectFileName);

struct TCompareProjectOpen {
  double Version = 0.0;
  std::int32_t Format = 0;
  std::string StoredProjectName;
};
// Reads a project file's bytes. Rebase(stored project name, data file name) gives the data file
// name of a project that moved. Raises EFileFormatError on a damaged file; what was read before
// stays in P and the version is in Open.
void ReadCompareProject(
    const std::string& Bytes, std::int32_t Format, TCompareSignalsProject& P,
    TCompareProjectOpen& Open,
    const std::function<std::string(const std::string&, const std::string&)>& Rebase = {});
