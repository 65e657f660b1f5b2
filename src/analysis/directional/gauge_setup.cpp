#include "analysis/directional/gauge_setup.h"

#include <cmath>
#include <numbers>

std::vector<TPairDirection> GaugePairDirections(const WaveGaugeRecordArray& Gauges) {
  std::vector<TPairDirection> out;
  for (std::size_t l = 0; l < Gauges.size(); ++l) {
    for (std::size_t m = l + 1; m < Gauges.size(); ++m) {
      const double dx = Gauges[m].XCoord - Gauges[l].XCoord;
      const double dy = Gauges[m].YCoord - Gauges[l].YCoord;
      if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0 && dy == 0.0)) continue;
      const double d = dx == 0.0 ? 90.0 : std::atan(dy / dx) * 180.0 / std::numbers::pi;
      bool found = false;
      for (TPairDirection& p : out) {
        if (p.Degrees == d) {
          ++p.Count;
          found = true;
          break;
        }
      }
      if (!found) out.push_back({d, 1});
    }
  }
  return out;
}

TDirectionRanges SystemDirectionRanges(std::int32_t System, double IncLowerDeg,
                                       double IncUpperDeg, double ReflLowerDeg,
                                       double ReflUpperDeg) {
  const double pi = std::numbers::pi;
  switch (System) {
    case 1:
      return {0, pi, pi, 2 * pi};
    case 2:
      return {pi, 2 * pi, 0, pi};
    case 3:
      return {-pi / 2, pi / 2, pi / 2, 3 * pi / 2};
    case 4:
      return {pi / 2, 3 * pi / 2, -pi / 2, pi / 2};
    case 5: {
      const double k = pi / 180.0;
      return {IncLowerDeg * k, IncUpperDeg * k, ReflLowerDeg * k, ReflUpperDeg * k};
    }
    default:
      return {};
  }
}
