/*
 * Computes where the gauge bars stand in the input sketch and how high its wave is.
 * SketchGaugePositions starts from the fixed places of SketchGaugePosition and overwrites those
 * with a usable distance.
 */
#include "analysis/reflection/reflection_sketch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double SketchGaugePosition(int n) {
  static const float kPositions[10] = {0.5f,  0.9f, 1.16f, 1.47f, 1.95f,
                                       2.15f, 2.5f, 3.12f, 3.61f, 3.89f};
  if (n < 1) return kPositions[0];
  if (n <= 10) return kPositions[n - 1];
  return static_cast<float>(3.89f + 0.1f * static_cast<float>(n - 10));
}

std::vector<double> SketchGaugePositions(const std::vector<double>& Distances) {
  const std::size_t n = Distances.size() + 1;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = SketchGaugePosition(static_cast<int>(i) + 1);
  // The span of the array (gauge 1 at distance 0) mapped onto the places of gauges 1 to 10.
  double lo = 0.0, hi = 0.0;
  for (double d : Distances)
    if (std::isfinite(d)) {
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  // All distances zero or not finite leave no span, and the scale below would divide by zero.
  if (!(hi > lo)) return x;
  const double left = SketchGaugePosition(1), right = SketchGaugePosition(10);
  const double scale = (right - left) / (hi - lo);
  // Gauge 1 moves right when another gauge stands before it: distances {-1, 1} give lo = -1, hi =
  // 1 and put it halfway, at 2.195.
  x[0] = left + (0.0 - lo) * scale;
  for (std::size_t k = 0; k < Distances.size(); ++k)
    if (std::isfinite(Distances[k])) x[k + 1] = left + (Distances[k] - lo) * scale;
  return x;
}

double InputSketchElevation(double X, double Time) {
  constexpr double T = 1.6;
  constexpr double L0 = 9.8 * T * T / (2.0 * std::numbers::pi);
  return 0.1 * std::cos(2.0 * std::numbers::pi * Time / T - 2.0 * std::numbers::pi * X / L0);
}
