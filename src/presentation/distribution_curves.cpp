/*
 * Steps the exceedance probability from 1/10000 to 1, asks the chosen distribution for the wave
 * height at each step and stores its squared ratio to the normalising height against the
 * percentage.
 */
#include "presentation/distribution_curves.h"

#include <cmath>

#include "numeric/wave_height_distributions.h"

namespace {
// The mean height whose Rayleigh law has the significant height Hs (Hs = 1.596 Hm).
constexpr double kHsOverHm = 1.596;
}  // namespace

void DistributionCurve(const TDistributionCurveInputs& In, TDynamicVector& X, TDynamicVector& Y) {
  X.clear();
  Y.clear();
  const bool bySignificant = In.XAxis == 1;
  const double norm = bySignificant ? In.Hs : In.Hm;
  double htr = 0.0, h1 = 0.0, h2 = 0.0, ptr = 0.0;
  bool valid = false;
  const bool bg = In.Kind == kDistributionBattjesGroenendijk;
  if (bg) {
    // Hm0 is four times the root of m0, so Hm0 = 2 gives m0 = 0.25.
    const double m0 = (In.Hm0 / 4.0) * (In.Hm0 / 4.0);
    BattjesGroenendijkParameters(m0, In.WaterDepth, In.Slope, htr, h1, h2, ptr, valid);
  }
  // On the Hs axis the mean is derived from Hs, so Hs = 3.192 gives 2.
  const double mean = bg && bySignificant ? In.Hs / kHsOverHm : In.Hm;
  // The points gather in locals, so an exception midway leaves X and Y empty.
  TDynamicVector x, y;
  x.reserve(kDistributionCurvePoints);
  y.reserve(kDistributionCurvePoints);
  for (std::int32_t i = 1; i <= kDistributionCurvePoints; ++i) {
    const double P = static_cast<double>(i) / kDistributionCurvePoints;
    const double H = bg ? BattjesGroenendijkWaveHeight(P, ptr, h1, h2, mean, valid)
                        : GlukhovskyWaveHeight(P, In.Hm, In.WaterDepth);
    const double r = H / norm;
    const double px = r * r;
    if (!std::isfinite(px)) continue;
    x.push_back(px);
    y.push_back(100.0 * P);
  }
  X = std::move(x);
  Y = std::move(y);
}
