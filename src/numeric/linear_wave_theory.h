#pragma once
// Linear (first-order Stokes) wave theory for a regular wave on a horizontal bed with an optional
// uniform current: wave length, discharge, the current of a given discharge, and kinematics.
//
// SI units; z upward from the still-water level (bed at -h); phase psi = w t - k (x cos(dir) +
// y sin(dir)), elevation (H/2) cos(psi). g is GravityAcc, read at every call.
//
// A period or depth of 0 or less (or not finite) raises EMarelogError, and so does every
// iteration that does not settle within its pass limit: no result is NaN or infinite.
#include <cstdint>

#include "numeric/wave_kinematics.h"

// Stretching types: how the profile is evaluated above the still-water level.
enum : std::int32_t {
  LinearStretchingNone = 0,        // linear profile up to the crest
  LinearStretchingWheeler = 1,     // z_s = h (z - eta) / (h + eta)
  LinearStretchingConstant = 2,    // z_s = min(z, 0)
  LinearStretchingExtrapolate = 3  // z_s = min(z, 0) plus the gradient at z = 0 times z
};

// Explicit approximation of the wave length without current.
double LinearWaveLengthStart(double T, double h);
// Wave length without current: the root of w^2 = g k tanh(k h) to machine precision (Newton).
double LinearWaveLength(double T, double h);
// Wave length on a uniform current U (positive along the propagation): the root of
// (w - k U)^2 = g k tanh(k h) with w - k U > 0 that also exists without current, to machine
// precision. A following current always has one; an opposing current blocks the waves beyond a
// speed that depends on period and depth, and then EMarelogError says so.
double LinearWaveLengthInCurrent(double T, double h, double U);
// Mean discharge per metre of crest, m^2/s.
double LinearDischarge(double H, double T, double h, double U, std::int32_t Stretching);
// DischargeGiven = 0: U is input, Q output; otherwise Q is input and U output. L always output.
void LinearWaveLengthAndCurrent(double T, double h, double H, std::int32_t Stretching,
                                std::int32_t DischargeGiven, double& U, double& Q, double& L);
// A regular wave of linear theory.
struct TLinearWave {
  double H = 0.0;               // wave height (m)
  double T = 0.0;               // period (s)
  double Direction = 0.0;       // direction of travel from the x axis (rad)
  double h = 0.0;               // depth (m)
  double U = 0.0;               // current (m/s)
  double Density = 0.0;         // water density (kg/m^3)
  std::int32_t Stretching = 0;  // stretching of the profile above the still water level
};
// Elevation, velocities, accelerations and pressures at a point; all but Eta are 0 above the
// surface and below the bed.
TWaveKinematics LinearKinematics(const TLinearWave& Wave, const TWavePoint& At);
