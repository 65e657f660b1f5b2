#pragma once
// Transformation of a regular wave between water depths on a straight coast with parallel depth
// contours: linear shoaling (and refraction by Snell's law), and nonlinear shoaling that
// conserves the energy flux between wave rays with cnoidal or stream function theory.
// Directions are angles between the wave ray and the normal to the contours (radians).
#include <atomic>

#include "types/dynamic_arrays.h"

void ShoalingCoefficientFromDeepWater(double T, double h, double& Ks, double& L);
void ShoalingCoefficientBetweenDepths(double T, double h1, double h2, double& Ks, double& L2);
void ShoalingRefractionFromDeepWater(double Direction0, double T, double h, double& K, double& L,
                                     double& Direction);
void ShoalingRefractionBetweenDepths(double Direction1, double T, double h1, double h2, double& K,
                                     double& L2, double& Direction2);

// A regular wave to carry from depth h1 to depth h2, in SI units at the scale the caller works in
// (callers pass prototype values).
struct TNonlinearShoalingInput {
  int N = 0;                   // start order of stream function theory
  int CurrentOrDischarge = 0;  // 0 zero mean current, 1 zero discharge
  double Direction1 = 0.0;     // direction at h1 (rad)
  double T = 0.0;              // period (s)
  double h1 = 0.0;             // depth the wave is given at (m)
  double H1 = 0.0;             // wave height at h1 (m)
  double h2 = 0.0;             // depth the wave is carried to (m)
};

// The wave at h2, at the scale of its input. A field is written only when the routine gets to
// it (Cancel and early failures leave the rest as the caller set them).
struct TNonlinearShoalingResult {
  double K = 0.0;           // H2 / H1 including refraction (-)
  double L1 = 0.0;          // wave length at h1 (m)
  double L2 = 0.0;          // wave length at h2 (m)
  double Direction2 = 0.0;  // direction at h2 (rad)
  // Ratios of the elevation harmonics at h2 to those at h1 (-), limited to 1e-6 .. 25: as long
  // as the caller made it, at most N values are written.
  TDynamicVector HarmonicRatios;
  bool Failed = false;  // the wave cannot be solved at either depth, or the balance did not settle
};

// Energy-flux conserving shoaling and refraction of In. Failed is cleared first; it reports a wave
// that cannot be solved at either depth or an energy-flux balance that does not settle. Cancel
// is read after every stream function solve and returns at once without Failed.
void NonlinearShoaling(const TNonlinearShoalingInput& In, TNonlinearShoalingResult& Result,
                       const std::atomic<bool>& Cancel);

// The wave in deep water, carried to depth h; SI units at the caller's scale.
struct TDeepWaterShoalingInput {
  int N = 0;                   // start order of stream function theory
  int CurrentOrDischarge = 0;  // 0 zero mean current, 1 zero discharge
  double Direction0 = 0.0;     // direction in deep water (rad)
  double T = 0.0;              // period (s)
  double H0 = 0.0;             // deep-water wave height (m)
  double h = 0.0;              // depth the wave is carried to (m)
};
// NonlinearShoaling from h1 = g T^2/(4 pi), half the deep-water wave length; Result.L1 is the
// wave length there, Result.Direction2 the direction at h.
void NonlinearShoalingFromDeepWater(const TDeepWaterShoalingInput& In,
                                    TNonlinearShoalingResult& Result,
                                    const std::atomic<bool>& Cancel);
