#pragma once
// The values of the calibration report: one page per gauge with at least two calibration
// points, its texts, the table of the points, the largest error over the position range and the
// points and fitted curve of its chart. No Qt.
#include <array>
#include <string>
#include <vector>

#include "numeric/gauge_fit.h"
#include "types/data_file_records.h"

inline constexpr const char* kCalibrationReportTitle = "Gauge Calibration Report";

struct TCalibrationReportPage {
  std::string Name, XCoord, YCoord, Function, Offset, Ra2;
  // One row per point: input signal, RMS noise, physical value, value on the fitted curve, error.
  std::vector<std::array<std::string, 5>> Rows;
  // "1.000%"; empty when the positions span no range.
  std::string MaxError;
  std::vector<double> PointX, PointY;  // (signal, position)
  std::vector<double> CurveX, CurveY;  // 1001 values of the calibration function
};

// The pages, in the order of Data, reported gauges only.
std::vector<TCalibrationReportPage> MakeCalibrationReportPages(const TCalibFitData& Data);

// The largest absolute error over the position span in percent, fixed with 3 decimals and "%";
// empty when the span is zero.
std::string MaxErrorText(const std::vector<TGaugeData>& Points);

// Today's date as "d. mmm yyyy" (16. Dec 2026).
std::string ReportDateText();
