#pragma once
// The fit of one wave gauge: the mean signal at N known positions is fitted by a polynomial that
// gives the position from the signal (each point counted once, so the adjusted R² has N - order
// - 1 degrees of freedom), written as a calibration expression in X with 12 significant digits
// per coefficient (what is applied to the data is what was fitted), with the adjusted R², the
// points the calibration report prints and a warning level from the fit and the spread of the
// signals. Shared by the Wave Gauge Calibration component and the gauge calibration of the
// acquisition set-up.
#include <cstdint>
#include <string>
#include <vector>

#include "types/data_file_records.h"

inline constexpr const char* kNoValue = "No Value";
inline constexpr const char* kFitError = "Fit Error";

// Warning levels of a gauge.
inline constexpr std::int32_t kNoWarning = 0;
inline constexpr std::int32_t kWarning = 1;
inline constexpr std::int32_t kCriticalWarning = 2;

// The calibration text of coefficients given highest power first: a*X^2+b*X+c, each written
// with 5 significant digits (1.2346E-5 below 0.0001).
std::string CalibrationText(const std::vector<double>& Coefficients);

// The same with each coefficient in the shortest text of at most 12 significant digits: the
// function text that is stored and applied to the data.
std::string CalibrationTextFull(const std::vector<double>& Coefficients);

// The largest magnitude of a position (m) or a mean signal (V) that a fit takes: beyond it the
// powers of the fit lose every digit or overflow.
inline constexpr double kGaugeFitInputLimit = 1e6;

// Number texts of the result lists.
std::string OffsetText(double Offset);  // 4 significant digits
std::string Ra2Text(double Ra2);        // 4 decimals

// The warning level after a fit from its adjusted R² (a level of 2 stays 2).
std::int32_t LevelFromRa2(double Ra2, std::int32_t Level);
// Raised by the spread of the signal at a position: s = |slope * variance|.
std::int32_t LevelFromSpread(double Spread, std::int32_t Level);
// Raised for a gauge that could not be fitted from the variance at position 1.
std::int32_t LevelFromOffsetVariance(double Variance, std::int32_t Level);

struct TGaugeFit {
  bool Success = false;
  std::string Calib;  // the function text, "Fit Error" when the fit failed
  std::string Error;  // why it failed: inputs that are not finite or absurd, a fit that is not
  double Ra2 = 0.0;
  std::vector<TGaugeData> Points;  // per position: position, mean, RMS, fitted value
};

// Fits position = f(mean signal) of the given order over the positions (Positions[j] m,
// Means[j] V, Variances[j] V², all of one length). A position or mean that is not finite or
// beyond kGaugeFitInputLimit, a variance that is not finite, and a fit whose coefficients or R²
// are not finite fail the fit. Level is raised by the fit: a failed fit sets
// it to critical; a successful one raises it by the adjusted R² and by the spread at every
// position (the slope of the function by a ±0.001 difference about the position value in m taken
// as the function's argument, times the variance). For a first-order fit that is the coefficient
// of X; for higher orders it is the slope at X = position, not at the recorded signal.
TGaugeFit FitGauge(const std::vector<double>& Positions, const std::vector<double>& Means,
                   const std::vector<double>& Variances, int Order, std::int32_t& Level);

// The fitted curve of a gauge's plot: over the range of the points' signals widened by 35 % on
// both sides, never beyond -10 or 10 V, 1001 values of the function text; empty for no points
// or a row without function ("No Value", "Fit Error", "").
void GaugeFitCurve(const std::vector<double>& PointX, const std::string& Calib,
                   std::vector<double>& CurveX, std::vector<double>& CurveY);

// The number of gauges that get a page of the calibration report (at least two points).
int CalibrationReportPageCount(const TCalibFitData& Data);
