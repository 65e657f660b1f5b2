#include "analysis/reflection/reflection_sketch.h"

#include <cmath>
#include <numbers>

double SketchGaugePosition(int n) {
  static const float kPositions[10] = {0.5f,  0.9f, 1.16f, 1.47f, 1.95f,
                                       2.15f, 2.5f, 3.12f, 3.61f, 3.89f};
  if (n < 1) return kPositions[0];
  if (n <= 10) return kPositions[n - 1];
  return static_cast<float>(3.89f + 0.1f * static_cast<float>(n - 10));
}

double InputSketchElevation(double X, double Time) {
  constexpr double T = 1.6;
  constexpr double L0 = 9.8 * T * T / (2.0 * std::numbers::pi);
  return 0.1 * std::cos(2.0 * std::numbers::pi * Time / T - 2.0 * std::numbers::pi * X / L0);
}
