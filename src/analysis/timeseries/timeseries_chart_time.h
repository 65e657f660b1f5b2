#pragma once
// The time-domain chart of the Time Series Analysis window without a chart: whether the selected
// entry has a time-domain result, the points of the elevation, force and moment series against
// prototype time, the attack-point range and water level line, the presentation (titles, axes,
// active series) of each graph, the mark texts of the peak series and the popup's visibility.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/shared/chart_series.h"
#include "analysis/timeseries/timeseries_run_model.h"

inline constexpr const char* kTimeDomainNotPerformed =
    "Time domain analysis not successfully performed for that file. See comment field in table "
    "for error";

// The selected entry has a time-domain result for the window's data type.
bool HasTimeDomainResult(const TTimeSeriesRunModel& Model, std::int32_t FileNo, std::int32_t Ch);

// Elevation series of the entry: irregular waves the elevation and the groupiness factor at
// t = i D sqrt(lambda) / fs; regular waves the elevation at t = i T / 1000 (when successful);
// bichromatic waves the elevation at t = i sqrt(lambda) / fs (when successful).
struct TTsTimeElevationSeries {
  bool Ok = false;
  TXYSeries TimeSeries, GF;
  bool HideMarks = false;  // bichromatic waves switch the marks off
};
TTsTimeElevationSeries ElevationTimeSeries(const TTimeSeriesRunModel& Model, std::int32_t FileNo,
                                           std::int32_t Ch);

// The measured and Rayleigh exceedance points of irregular elevations of the entry against
// (H/Hm)^2 (XAxis 0) or (H/Hs)^2 (XAxis 1), probabilities P = 1 - (i+1)/(N+1) in per cent.
// Nothing when the file's irregular output has no element Ch or its wave table is empty.
std::optional<TWaveHeightDistribution> IrregularExceedanceSeries(const TTimeSeriesRunModel& Model,
                                                                 std::int32_t FileNo,
                                                                 std::int32_t Ch,
                                                                 std::int32_t XAxis);

// Forces and moments of file FileNo, filled in one pass without pausing: (t, F), (t, M), (F, M)
// and (F, M / F) (samples with F = 0 have no attack point and are left out of that series).
struct TTsForceMomentSeries {
  bool Ok = false;
  TXYSeries Force, Moment, ForceMoment, ForceArm;
  double AttackMin = 0.0, AttackMax = 0.0;  // A - lambda .. A + lambda at the first largest F
  bool AttackRange = false;
};
TTsForceMomentSeries ForceMomentTimeSeries(const TTimeSeriesRunModel& Model, std::int32_t FileNo);
// The water level line: two points at the smallest and largest x of the arm series, at w lambda.
TXYSeries WaterLevelLine(const TXYSeries& ForceArm, double WaterLevelModel, double LengthScale);

// The presentation of the current graph.
struct TTimeGraphPresentation {
  std::string Title, Bottom, Left, Right;
  bool LeftLogarithmic = false;
  bool PeakPaper = false;         // the plotting-paper drawing follows
  bool GraphTypeVisible = false;  // the graph type combo and its label
  bool MarksVisible = false;      // the marks check box
  bool XAxisChoiceVisible = false;
  bool GridSizeVisible = false;
  bool WaterLevelVisible = false;
};
TTimeGraphPresentation TimeGraphPresentation(std::int32_t DataType, std::int32_t WaveType,
                                             std::int32_t GraphType, std::int32_t XAxis);

// Mark texts: "F = ", "M = ", "Ru = " or "Rd = " value (4 significant digits), CR, "t = " time
// (6 significant digits); empty when the row holds fewer than 2 values or is missing.
std::string PeakMarkText(const std::string& Prefix, const TDynamicMatrix& Rows, std::int64_t Row);
// "H = ", "T = ", "Wave No. = ", "t = " of a row of the wave distribution (at least 4 values).
std::string WaveMarkText(const TDynamicMatrix& Waves, std::int64_t Row);

// The data items of the popup.
struct TTimePopupVisibility {
  bool AddDistribution = false, TimeSeries = false, WaveItems = false, ForceMomentSeries = false;
  bool ForcePeaks = false, MomentItems = false, RunUpItems = false;
};
TTimePopupVisibility TimePopupVisibility(std::int32_t DataType, std::int32_t WaveType,
                                         std::int32_t GraphType);
