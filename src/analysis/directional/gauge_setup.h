#pragma once
// Logic of the wave gauge set-up window that needs no widgets: the directions of the lines
// between gauge pairs and the incident and reflected direction ranges of a coordinate system.
#include <cstdint>
#include <vector>

#include "types/data_file_records.h"

struct TPairDirection {
  double Degrees = 0.0;  // in ]-90, 90]
  std::int32_t Count = 0;
};

// For every pair of gauges l < m the direction arctan((y_m - y_l) / (x_m - x_l)) in degrees;
// equal directions are counted together, in order of first occurrence. A pair with equal x is
// at 90 degrees; two gauges at the same position give no direction.
std::vector<TPairDirection> GaugePairDirections(const WaveGaugeRecordArray& Gauges);

struct TDirectionRanges {
  double IncLower = 0, IncUpper = 0, ReflLower = 0, ReflUpper = 0;  // radians
};

// The ranges of System 1 to 4; System 5 takes the custom bounds (degrees); any other gives 0.
TDirectionRanges SystemDirectionRanges(std::int32_t System, double IncLowerDeg,
                                       double IncUpperDeg, double ReflLowerDeg,
                                       double ReflUpperDeg);
