/*
 * Turns fitted gauge data into the texts and chart series of the calibration report. Each gauge
 * with enough points becomes one page: its points are formatted into table rows and collected for
 * the chart, while the signal range found on the way sets the span of the fitted curve. The curve
 * then comes from evaluating the gauge's calibration expression.
 */
#include "calibration/calibration_report_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "numeric/calibration_expression.h"
#include "types/number_text.h"

std::string MaxErrorText(const std::vector<TGaugeData>& Points) {
  // The start values lie far outside real positions, so the first point replaces both.
  double minP = 1e99, maxP = -1e99, maxErr = 0.0;
  for (const TGaugeData& d : Points) {
    minP = std::min(minP, d.Position);
    maxP = std::max(maxP, d.Position);
    // The largest error by magnitude: a negative error weighs as much as a positive one.
    maxErr = std::max(maxErr, std::abs(d.FittedValue - d.Position));
  }
  const double span = maxP - minP;
  // Also covers an empty list, where the span stays at -2e99, and avoids a division by zero when
  // all positions are equal.
  if (!(span > 0.0)) return {};
  return FloatToStrReportFixed(maxErr / span * 100.0, 5, 3) + "%";
}

std::vector<TCalibrationReportPage> MakeCalibrationReportPages(const TCalibFitData& Data) {
  std::vector<TCalibrationReportPage> pages;
  for (const TGaugeFitData& g : Data) {
    if (g.GaugeData.size() < 2) continue;
    TCalibrationReportPage p;
    p.Name = g.ChannelName;
    p.XCoord = FloatToStrReportGeneral(g.ChannelXCoord, 4) + " m";
    p.YCoord = FloatToStrReportGeneral(g.ChannelYCoord, 4) + " m";
    p.Function = g.Calib;
    p.Offset = FloatToStrReportFixed(g.Offset, 2, 4) + " V";
    p.Ra2 = FloatToStrReportFixed(g.R2a, 2, 4);
    double minV = 1e99, maxV = -1e99;
    for (const TGaugeData& d : g.GaugeData) {
      p.Rows.push_back({FloatToStrReportFixed(d.MeasuredMeanValue, 6, 4),
                        FloatToStrReportFixed(d.MeasuredRMS, 6, 4),
                        FloatToStrReportGeneral(d.Position, 4),
                        FloatToStrReportFixed(d.FittedValue, 6, 4),
                        FloatToStrReportFixed(d.FittedValue - d.Position, 2, 4)});
      minV = std::min(minV, d.MeasuredMeanValue);
      maxV = std::max(maxV, d.MeasuredMeanValue);
      p.PointX.push_back(d.MeasuredMeanValue);
      p.PointY.push_back(d.Position);
    }
    p.MaxError = MaxErrorText(g.GaugeData);
    // The curve is 1.2 times as wide as the signal range. For signals from 1 to 3 the step is
    // 0.0024, and the curve runs from 0.75976 to 3.15976.
    const double delta = (maxV - minV) / 1000.0 * 1.2;
    const double x0 = minV - 100.1 * delta;
    TDynamicVector y(1001);
    p.CurveX.resize(1001);
    // Both vectors get the signal values because the calibration below overwrites y in place;
    // CurveX keeps the originals.
    for (int i = 0; i <= 1000; ++i) p.CurveX[i] = y[i] = x0 + i * delta;
    std::string error;
    CalibrateVectorByExpression(g.Calib, g.Offset, false, y, error);
    p.CurveY.assign(y.begin(), y.end());
    pages.push_back(std::move(p));
  }
  return pages;
}

std::string ReportDateText() {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // The reentrant form fills the local t instead of a buffer shared between threads.
  localtime_r(&now, &t);
  return std::to_string(t.tm_mday) + ". " + months[t.tm_mon] + " " +
         std::to_string(1900 + t.tm_year);
}
