/*
 * Computes chart data without drawing: the measured and Rayleigh points of a wave table, and the
 * labels of the exceedance axis.
 */
#include "analysis/shared/chart_series.h"

#include <algorithm>

#include "numeric/wave_height_distributions.h"

namespace {

// Starts from 0, so an empty series gives 0.
double MaxOf(const TDynamicVector& v) {
  double m = 0.0;
  for (double d : v) m = std::max(m, d);
  return m;
}

}  // namespace

TWaveHeightDistribution WaveHeightDistributionOf(const TDynamicMatrix& Waves, double Hm, double Hs,
                                                 std::int32_t XAxis) {
  TWaveHeightDistribution D;
  const TDynamicMatrix& w = Waves;
  const std::size_t N = w.size();
  if (N == 0) return D;
  const double ref = XAxis == 0 ? Hm : Hs;
  if (ref > 0.0) {
    for (std::size_t k = 0; k < N; ++k) {
      if (w[k].size() < 2) continue;
      const double H = w[k][1];
      // Dividing by N + 1 keeps P strictly between 0 and 1: four waves give 0.8, 0.6, 0.4 and 0.2,
      // the lowest wave first.
      const double P = 1.0 - static_cast<double>(k + 1) / static_cast<double>(N + 1);
      const double HR =
          XAxis == 0 ? RayleighWaveHeightFromHmean(P, Hm) : RayleighWaveHeightFromHs(P, Hs);
      D.Measured.Add((H / ref) * (H / ref), 100.0 * P);
      D.Rayleigh.Add((HR / ref) * (HR / ref), 100.0 * P);
    }
  }
  // N is not zero here because of the early return; 100 waves give about 0.67 per cent.
  D.LeftMin = 100.0 / (1.5 * static_cast<double>(N));
  D.BottomMax = 1.1 * std::max(MaxOf(D.Measured.x), MaxOf(D.Rayleigh.x));
  return D;
}

std::vector<double> ExceedanceAxisLabels(double AxisMax) {
  static const double list[] = {90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001};
  std::vector<double> out;
  bool started = false;
  for (double v : list) {
    // AxisMax 49.5 starts the labels at 50, since 50 <= 50.5.
    if (!started && v <= AxisMax + 1.0) started = true;
    if (started) out.push_back(v);
  }
  return out;
}
