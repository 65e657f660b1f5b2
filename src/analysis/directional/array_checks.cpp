/*
 * Judges whether a gauge layout can resolve the directions of the measured waves. The smallest
 * spacing between distinct points and the band taken from the energy spectrum meet in
 * DirectionalAliasingCheck, which compares the spacing with half wave lengths. A spacing of zero
 * stands for a single point and ends that check early.
 */
#include "analysis/directional/array_checks.h"

#include <algorithm>
#include <cmath>

#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "types/number_text.h"

double SmallestGaugeSpacing(const WaveGaugeRecordArray& Gauges) {
  // Gauges closer than a millimetre stand at one point.
  constexpr double kSamePoint = 1e-3;
  double smallest = 0.0;
  for (std::size_t i = 0; i < Gauges.size(); ++i) {
    for (std::size_t j = i + 1; j < Gauges.size(); ++j) {
      const double d =
          std::hypot(Gauges[j].XCoord - Gauges[i].XCoord, Gauges[j].YCoord - Gauges[i].YCoord);
      // Zero means no pair found yet, so the first distinct pair is accepted whatever its
      // distance.
      if (d > kSamePoint && (smallest == 0.0 || d < smallest)) smallest = d;
    }
  }
  return smallest;
}

bool IsPointDirectionalGauge(const WaveGaugeRecordArray& Gauges) {
  if (Gauges.empty() || SmallestGaugeSpacing(Gauges) > 0.0) return false;
  bool elevation = false, u = false, v = false;
  // The three signals may come from different gauges in any order, and further gauges at the point
  // do no harm.
  for (const WaveGaugeRecord& g : Gauges) {
    elevation = elevation || g.GaugeType == 0 || g.GaugeType == 1 || g.GaugeType == 4;
    u = u || g.GaugeType == 2;
    v = v || g.GaugeType == 3;
  }
  return elevation && u && v;
}

TAnalysedBand AnalysedBand(const TDynamicVector& Energy, double BinWidth) {
  TAnalysedBand band;
  double total = 0.0, peak = 0.0;
  for (std::size_t m = 1; m < Energy.size(); ++m) {
    const double e = Energy[m];
    // Negative, NaN and infinite bins are skipped in both passes alike, so the running sum can
    // reach the total.
    if (!(e > 0.0) || !std::isfinite(e)) continue;
    total += e;
    // The strict comparison keeps the lowest of equally high bins.
    if (e > peak) {
      peak = e;
      band.PeakFrequency = static_cast<double>(m) * BinWidth;
    }
  }
  if (!(total > 0.0)) return band;
  double sum = 0.0;
  for (std::size_t m = 1; m < Energy.size(); ++m) {
    const double e = Energy[m];
    if (!(e > 0.0) || !std::isfinite(e)) continue;
    sum += e;
    // With energies 2, 5, 2, 1 in bins 1 to 4 the total is 10: the sum is 9 at bin 3 and passes
    // 9.5 at bin 4, the top, while the peak is bin 2.
    if (sum >= 0.95 * total) {
      band.TopFrequency = static_cast<double>(m) * BinWidth;
      break;
    }
  }
  return band;
}

void DirectionalAliasingCheck(double Spacing, const TAnalysedBand& Band, double WaterDepth,
                              std::int32_t& Reliability, std::string& Comments) {
  // The negated comparisons also turn away NaN, and they keep the periods below from dividing by
  // zero.
  if (!(Spacing > 0.0) || !(Band.TopFrequency > 0.0) || !(Band.PeakFrequency > 0.0) ||
      !(WaterDepth > 0.0))
    return;
  const double halfPeak = 0.5 * LinearWaveLength(1.0 / Band.PeakFrequency, WaterDepth);
  const double halfTop = 0.5 * LinearWaveLength(1.0 / Band.TopFrequency, WaterDepth);
  auto text = [](double v) { return FloatToStrGeneral(v, 3); };
  // The graver case is tested first and only one comment is added. With half lengths of 2 m and
  // 0.5 m, a spacing of 2.5 m gives level 2 and 1 m gives level 1. The maximum keeps a higher
  // level set earlier.
  if (Spacing > halfPeak) {
    Reliability = std::max(Reliability, 2);
    AppendComment("The smallest gauge spacing (" + text(Spacing) +
                      " m) exceeds half the wave length at the peak frequency (" + text(halfPeak) +
                      " m at " + text(Band.PeakFrequency) +
                      " Hz): the main wave energy is aliased into wrong directions.",
                  Comments);
  } else if (Spacing > halfTop) {
    Reliability = std::max(Reliability, 1);
    AppendComment("The smallest gauge spacing (" + text(Spacing) +
                      " m) exceeds half the shortest wave length of the analysed band (" +
                      text(halfTop) + " m at " + text(Band.TopFrequency) +
                      " Hz): the shorter waves are aliased into wrong directions.",
                  Comments);
  }
}
