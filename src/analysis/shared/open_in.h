#pragma once
// What the result tables of an analysis window hand to another component for the selected rows
// ("Open Selected Channels In:"): the file of each row, the one-file rule of Show Signal and
// Filtering, and the values that the new Show Signal, Filtering, Time Series Analysis, Reflection
// Analysis or 3D Wave Analysis window gets. The windows take these values through their own edits.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kItemsFromSameFile = "The items you select must be from the same file";
inline constexpr const char* kTargetNotAvailable = "Not available in this version";

// The file index of each selected row (its caption's first position in the file list; -1 when
// the list does not hold it), in display order.
std::vector<std::int32_t> SelectedFileIndexes(const std::vector<std::string>& Captions,
                                              const TDynamicVectorString& FileNames);

// The check of Show Signal and Filtering: "No items selected", kItemsFromSameFile or empty.
std::string CheckSingleFileSelection(const std::vector<std::string>& Captions);

// Show Signal and Filtering.
struct TSignalHandOver {
  std::string DataFile, NoHeadlines, Channels, SampleFreq, Calib;
  bool SetCutOff = false;  // Filtering: band-pass filtered irregular file
  std::string CutOffLow, CutOffTop;
  bool MedianFilter = false;    // Filtering: start with the median filter (time series rows)
  bool BandpassFilter = false;  // Filtering: start with the band-pass filter (3D rows)
  // Show Signal: the offsets of the channels joined by ";" (empty: the window keeps its own).
  std::string Offset;
  // Show Signal: the channel, calibration and offset lists are set together and then their exit
  // handlers run (3D rows). Otherwise the channel handler runs first and the calibration and
  // offset lists then replace what it took from the file, with no handler (result table rows).
  bool ListExits = false;
};

// Time Series Analysis: per added file its values; the edits show one value or "See Details".
struct TTimeSeriesHandOverFile {
  std::string FileName;
  TDataFileTestParameters TestParameters;  // override emptied
  TDynamicVectorInteger ChannelNo;
  TDynamicVectorString CalibFunction;
  TDynamicVector Offset, WaterDepth, SeaBedSlope;  // per gauge
  TDynamicVector ElevationPressure;                // per gauge, m above the bed (pressure records)
  double SampleFreq = 0.0, LengthScale = 0.0, WavePeriod1 = 0.0, WavePeriod2 = 0.0;
  std::int32_t HeadLineNo = 0, PointsToSkipStart = 0, PointsToSkipEnd = 0;
};
// The per-file values every window holds under the same names (sample frequency, length scale,
// head lines, points to skip) of file f of a window's inputs; 0 where the window holds none.
template <typename Inputs>
void TakeCommonFileValues(TTimeSeriesHandOverFile& h, const Inputs& In, std::int32_t f) {
  const auto at = [f](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    return f >= 0 && static_cast<std::size_t>(f) < v.size() ? v[static_cast<std::size_t>(f)] : T{};
  };
  h.SampleFreq = at(In.SampleFreq);
  h.LengthScale = at(In.LengthScale);
  h.HeadLineNo = at(In.HeadLineNo);
  h.PointsToSkipStart = at(In.PointsToSkipStart);
  h.PointsToSkipEnd = at(In.PointsToSkipEnd);
}

struct TTimeSeriesHandOver {
  std::vector<TTimeSeriesHandOverFile> Files;  // each file once, in selection order
  std::string EditDataFiles, EditNoHeadlines, EditSampleFreq, EditLengthScale,
      EditPointsToSkipStart, EditPointsToSkipEnd, EditRegularWavePeriod1, EditRegularWavePeriod2;
  bool ShowDetailsButtons = false;
  // Pressure to Elevation: the water depth follows from the mean pressure. Time Series Analysis
  // of pressure records (DataType 1): the window's automatic water depth.
  bool AutomaticWaterDepth = false;
  // Time Series Analysis: the item of its data type to analyse (0 wave elevations, 1 wave
  // elevations from pressure records, with each file's ElevationPressure).
  std::int32_t DataType = 0;
};
// The hand-over of the given files (each once, in order) with the edit texts: the name or the
// count of files, and each common value or "See Details".
TTimeSeriesHandOver TimeSeriesHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files);

// 3D Wave Analysis: the files with their own test parameters and the depth at gauge 1.
struct T3DHandOver {
  std::vector<TTimeSeriesHandOverFile> Files;
  std::string EditDataFiles, EditNoHeadlines, EditSampleFreq, EditWaterDepth, EditLengthScale,
      EditPointsToSkipStart, EditPointsToSkipEnd;
  bool ShowDetailsButtons = false;
};
// The edit texts of a hand-over of these files (each once, in order): the one name or the count,
// and per edit the common value or "See Details". WaterDepth holds the depth at gauge 1.
T3DHandOver HandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files);

// Reflection Analysis: the files and edits as for 3D Wave Analysis. With Gauges (from Time Series
// Analysis) each file also carries its gauges (ChannelNo, CalibFunction), its seabed slope
// (SeaBedSlope[0]) and wave periods, which the new window takes with its own handlers.
struct TReflectionHandOver : T3DHandOver {
  bool Gauges = false;
  bool SetSeabedSlope = false;  // the seabed slope edit is filled (irregular waves)
  std::string EditSeabedSlope, EditRegularWavePeriod1, EditRegularWavePeriod2;
};
TReflectionHandOver ReflectionHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files,
                                              bool Gauges, bool SetSeabedSlope);

// Installed by the main window: open a new 3D Wave Analysis or Reflection Analysis window that
// takes the handed-over files. Empty while the target is not available.
std::function<void(const T3DHandOver&)>& OpenIn3DWaveAnalysisHook();
std::function<void(const TReflectionHandOver&)>& OpenInReflectionAnalysisHook();
// Installed by the main window: open a new Time Series Analysis window with the handed-over
// files. Empty while the target is not available.
std::function<void(const TTimeSeriesHandOver&)>& OpenInTimeSeriesAnalysisHook();
// Installed by the main window: open a new Filtering window with the handed-over file. Empty
// while the target is not available.
std::function<void(const TSignalHandOver&)>& OpenInFilteringHook();
// Installed by the main window: open a new Pressure to Elevation window with the handed-over
// files (each with its channels, calibrations, offsets, depths and transducer elevations).
std::function<void(const TTimeSeriesHandOver&)>& OpenInPressureToElevationHook();
// Installed by the Show Sampled Signal component: open a new Show Signal window with the
// handed-over file. Empty while the target is not available.
std::function<void(const TSignalHandOver&)>& OpenInShowSignalHook();
// Installed by the Wave Gauge Calibration component once it is part of the program: open a new
// calibration window with the handed-over file (data file, head lines, sample frequency). Empty
// while the target is not available; its menu items then stay disabled.
std::function<void(const TSignalHandOver&)>& OpenInWaveGaugeCalibrationHook();

// The analysis targets that take a list of files from windows that know no water depth (Show
// Sampled Signal, Wave Gauge Calibration). HandFilesTo hands the files to one (Pressure to
// Elevation then derives each depth from the mean pressure); false when its hook is empty.
enum class TFileListTarget { PressureToElevation, TimeSeries, Reflection, Directional };
bool HandFilesTo(TFileListTarget Target, std::vector<TTimeSeriesHandOverFile> Files);
