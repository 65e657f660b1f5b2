/*
 * Fits a polynomial that turns a gauge's measured signal into a position, writes it as an
 * expression in X and grades the result. FitGauge checks the inputs, fits, and stores the
 * coefficients as text; GaugeFitCurve later works from that text, not from the coefficient vector.
 * The LevelFrom functions take the level so far and return the next one, so FitGauge threads the
 * caller's Level through them.
 */
#include "numeric/gauge_fit.h"

#include <algorithm>
#include <cmath>

#include "numeric/calibration_expression.h"
#include "numeric/polynomial_fit.h"
#include "types/number_text.h"

namespace {

// a1*X^n+a2*X^(n-1)+...+an*X+a(n+1), each coefficient in the given number form.
template <class Format>
std::string PolynomialText(const std::vector<double>& Coefficients, Format format) {
  const std::size_t c = Coefficients.size();
  const int n = static_cast<int>(c) - 1;
  std::string text;
  for (std::size_t j = 1; j <= c; ++j) {
    const double a = Coefficients[j - 1];
    // A negative coefficient brings its own minus sign, so a plus is written only between terms
    // and only before a value of zero or more.
    if (j > 1 && a >= 0) text += "+";
    text += format(a);
    if (j < c) text += "*X";
    // The exponent is left out for the linear term and the constant. With three coefficients n is
    // 2, so j = 1 gives "*X^2", j = 2 gives "*X" and j = 3 gives the bare constant.
    if (static_cast<int>(j) <= n - 1) text += "^" + std::to_string(n - static_cast<int>(j) + 1);
  }
  return text;
}

}  // namespace

std::string CalibrationText(const std::vector<double>& Coefficients) {
  return PolynomialText(Coefficients, [](double a) { return FloatToStrReportGeneral(a, 5); });
}

// 12 significant digits: far below any gauge's resolution, and the last bits of rounding noise
// of the fit (0.0999999999999998) read as the number they stand for (0.1).
std::string CalibrationTextFull(const std::vector<double>& Coefficients) {
  return PolynomialText(Coefficients, [](double a) { return FloatToStrGeneral(a, 12); });
}

std::string OffsetText(double Offset) { return FloatToStrReportGeneral(Offset, 4); }
std::string Ra2Text(double Ra2) { return FloatToStrFixed(Ra2, 4); }

// A level that is already critical is kept: 0.97 turns a lower level into kWarning but leaves
// kCriticalWarning alone.
std::int32_t LevelFromRa2(double Ra2, std::int32_t Level) {
  if (Ra2 < 0.95) return kCriticalWarning;
  if (Ra2 < 0.985 && Level != kCriticalWarning) return kWarning;
  return Level;
}

// Both limits are exclusive, so a spread of exactly 2e-5 is still only a warning.
std::int32_t LevelFromSpread(double Spread, std::int32_t Level) {
  if (Spread > 2e-5) return kCriticalWarning;
  if (Spread > 4e-6 && Level != kCriticalWarning) return kWarning;
  return Level;
}

std::int32_t LevelFromOffsetVariance(double Variance, std::int32_t Level) {
  if (Variance > 0.01) return kCriticalWarning;
  if (Variance > 0.001) return kWarning;
  return Level;
}

TGaugeFit FitGauge(const std::vector<double>& Positions, const std::vector<double>& Means,
                   const std::vector<double>& Variances, int Order, std::int32_t& Level) {
  TGaugeFit out;
  // Each failure returns before Points is filled, so a failed result carries the error marker and
  // reason but no points, and overrides the caller's Level.
  const auto fail = [&](const std::string& why) {
    out.Calib = kFitError;
    out.Error = why;
    Level = kCriticalWarning;
    return out;
  };
  // Runs of unequal length are cut to the shortest, so the indexing below stays in range.
  const std::size_t N = std::min({Positions.size(), Means.size(), Variances.size()});
  const auto usable = [](double v) {
    return std::isfinite(v) && std::abs(v) <= kGaugeFitInputLimit;
  };
  for (std::size_t p = 0; p < N; ++p) {
    if (!usable(Positions[p]))
      return fail("Position " + std::to_string(p + 1) + " (" + FloatToStrGeneral(Positions[p]) +
                  " m) is not a usable position");
    if (!usable(Means[p]) || !std::isfinite(Variances[p]))
      return fail("The signal at position " + std::to_string(p + 1) + " is not a finite number");
  }
  // The signal is the independent variable and the position the dependent one, so the fitted
  // polynomial can be applied directly to a measured signal.
  std::vector<double> x(Means.begin(), Means.begin() + static_cast<std::ptrdiff_t>(N));
  std::vector<double> y(Positions.begin(), Positions.begin() + static_cast<std::ptrdiff_t>(N));
  const TPolynomialFit fit = FitPolynomial(x, y, Order);
  if (!fit.Success) return fail("The polynomial could not be fitted");
  // Checked before the coefficients become text, so no infinity or NaN ends up in Calib.
  if (!std::isfinite(fit.R2Adjusted) ||
      !std::all_of(fit.Coefficients.begin(), fit.Coefficients.end(),
                   [](double a) { return std::isfinite(a); }))
    return fail("The fit gives coefficients that are not finite numbers");
  out.Success = true;
  out.Ra2 = fit.R2Adjusted;
  out.Calib = CalibrationTextFull(fit.Coefficients);
  for (std::size_t p = 0; p < N; ++p) {
    TGaugeData d;
    d.Position = Positions[p];
    d.MeasuredMeanValue = Means[p];
    // A negative variance passes the finite check above, and clamping it to zero keeps the square
    // root from giving NaN.
    d.MeasuredRMS = std::sqrt(std::max(0.0, Variances[p]));
    d.FittedValue = EvaluatePolynomial(fit.Coefficients, d.MeasuredMeanValue);
    out.Points.push_back(d);
  }
  Level = LevelFromRa2(out.Ra2, Level);
  for (std::size_t p = 0; p < N; ++p) {
    TDynamicVector v{Positions[p] + 0.001, Positions[p] - 0.001};
    std::string error;
    CalibrateVectorByExpression(out.Calib, 0.0, false, v, error);
    const double slope = (v[0] - v[1]) / 0.002;
    Level = LevelFromSpread(std::abs(slope * Variances[p]), Level);
  }
  return out;
}

void GaugeFitCurve(const std::vector<double>& PointX, const std::string& Calib,
                   std::vector<double>& CurveX, std::vector<double>& CurveY) {
  CurveX.clear();
  CurveY.clear();
  if (PointX.empty() || Calib == kNoValue || Calib == kFitError || Calib.empty()) return;
  const auto [lo, hi] = std::minmax_element(PointX.begin(), PointX.end());
  // The curve runs 35% of the point range past each end, clipped to -10 and 10. Points from 2 to 8
  // give g = 2.1, so it spans -0.1 to 10.
  const double g = 0.35 * (*hi - *lo);
  const double from = std::max(*lo - g, -10.0);
  const double to = std::min(*hi + g, 10.0);
  CurveX.resize(1001);
  for (int k = 0; k <= 1000; ++k) CurveX[k] = from + (to - from) / 1000.0 * k;
  // The calibration overwrites its vector in place, so it gets a copy and CurveX keeps the
  // abscissas.
  TDynamicVector y(CurveX.begin(), CurveX.end());
  std::string error;
  CalibrateVectorByExpression(Calib, 0.0, false, y, error);
  CurveY.assign(y.begin(), y.end());
}

// A gauge with fewer than two points adds no page.
int CalibrationReportPageCount(const TCalibFitData& Data) {
  return static_cast<int>(std::count_if(
      Data.begin(), Data.end(), [](const TGaugeFitData& g) { return g.GaugeData.size() >= 2; }));
}
