/*
 * Turns two moment series into force and moment sample by sample, with the checks thrown before
 * the first write.
 */
#include "analysis/timeseries/force_moment_conversion.h"

#include <cmath>
#include <cstddef>

#include "types/errors.h"

void CalcForceAndMomentFrom2MomentsMeas(TDynamicVector& M1, TDynamicVector& M2, double Pos1,
                                        double Pos2, double PosResults,
                                        std::int32_t MomentPosDirection, bool& ConversionFailed) {
  if (M1.size() != M2.size()) {
    ConversionFailed = true;
    throw EMarelogError("Error in conversion: Time series must have same length");
  }
  const double distance = Pos1 - Pos2;
  if (distance == 0.0 || !std::isfinite(distance)) throw EMarelogError("Division by zero.");
  const double s = Pos1 >= Pos2 ? 1.0 : -1.0;
  const double inverse = 1.0 / std::fabs(distance);
  const double direction = static_cast<double>(MomentPosDirection);
  const double arm = PosResults - Pos2;
  for (std::size_t i = 0; i < M1.size(); ++i) {
    const double F = (M1[i] - M2[i]) * inverse;
    M1[i] = F;
    // The right side still reads the measured M2[i]; M1[i] already holds the force. For M1 = 2, M2
    // = 1 at levels 1 and 0, F = 1 and the moment about 0 is 1.
    M2[i] = direction * (F * arm + s * M2[i]);
  }
}
