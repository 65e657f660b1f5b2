#pragma once
// Checks of a directional gauge array. Spatial aliasing: a wave shorter than twice the distance
// between two gauges gives them the same phase differences as waves from other directions, so
// the estimators place its energy in wrong directions without any sign of it in the fit.
#include <cstdint>
#include <string>

#include "analysis/directional/wave_gauge_record.h"
#include "types/dynamic_arrays.h"

// The smallest horizontal distance between two gauges that stand at different points (m, in the
// gauges' coordinates); 0 when all gauges stand at one point (a point gauge such as a PUV
// meter, which cannot alias).
double SmallestGaugeSpacing(const WaveGaugeRecordArray& Gauges);

// A point gauge: every gauge at one point, with an elevation-like gauge (eta, pd or w) and both
// horizontal velocities (u and v), as a PUV meter. Its three signals give the direction and the
// spreading, so the recommendation of at least five gauges does not apply.
bool IsPointDirectionalGauge(const WaveGaugeRecordArray& Gauges);

// The band the estimate analysed: the frequencies of Energy (per bin, bin m at m BinWidth Hz,
// bin 0 not used) up to the one below which 95 % of the energy lies, and the peak frequency.
struct TAnalysedBand {
  double TopFrequency = 0.0;   // Hz; 0 without energy
  double PeakFrequency = 0.0;  // Hz; 0 without energy
};
TAnalysedBand AnalysedBand(const TDynamicVector& Energy, double BinWidth);

// Warns when Spacing (m) exceeds half the shortest wave length of the analysed band (level 1),
// and critically when it exceeds half the wave length at the peak frequency (level 2). Lengths,
// depth and frequencies at prototype scale; linear wave lengths in WaterDepth (m).
void DirectionalAliasingCheck(double Spacing, const TAnalysedBand& Band, double WaterDepth,
                              std::int32_t& Reliability, std::string& Comments);
