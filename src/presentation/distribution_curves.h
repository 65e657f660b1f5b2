#pragma once
// The theoretical exceedance curves that the time-domain charts draw over the measured wave
// heights: Glukhovsky (1966) or Battjes & Groenendijk (2000) for one channel's mean and
// significant wave height, against (H/Hm)^2 or (H/Hs)^2.
#include <cstdint>

#include "types/dynamic_arrays.h"

inline constexpr std::int32_t kDistributionGlukhovsky = 0;
inline constexpr std::int32_t kDistributionBattjesGroenendijk = 1;
inline constexpr std::int32_t kDistributionCurvePoints = 10000;

struct TDistributionCurveInputs {
  std::int32_t Kind = kDistributionGlukhovsky;
  std::int32_t XAxis = 0;  // 0 (H/Hm)^2, 1 (H/Hs)^2
  double WaterDepth = 0.0;
  double Hm0 = 0.0;           // Battjes & Groenendijk only: M0 = (Hm0/4)^2
  double Slope = 0.0;         // Battjes & Groenendijk only: tan(alpha)
  double Hm = 0.0, Hs = 0.0;  // of the measured waves
};

// For P = i/10000, i = 1 .. 10000: x = (H/N)^2, y = 100 P, with H the height exceeded with
// probability P and N the normalising height of the x-axis. A point whose x is not a finite
// number (a normalising height of 0) is left out. Inputs the distributions refuse raise their
// EMarelogError; then nothing is returned.
void DistributionCurve(const TDistributionCurveInputs& In, TDynamicVector& X, TDynamicVector& Y);
