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

// N is the start order of stream function theory; CurrentOrDischarge 0 (zero mean current) or 1
// (zero discharge). K = H2/H1 including refraction. HarmonicRatios, as long as the caller made
// it (at most N values are written), receives the ratios of the elevation harmonics at h2 to
// those at h1, limited to 1e-6 .. 25. Failed reports a wave that cannot be solved at either
// depth or an energy-flux balance that does not settle; Cancel is read after every stream
// function solve and returns at once without Failed.
void NonlinearShoaling(int N, int CurrentOrDischarge, double Direction1, double T, double h1,
                       double H1, double h2, double& K, double& L1, double& L2, double& Direction2,
                       TDynamicVector& HarmonicRatios, bool& Failed,
                       const std::atomic<bool>& Cancel);
// NonlinearShoaling from h1 = g T^2/(4 pi), half the deep-water wave length.
void NonlinearShoalingFromDeepWater(int N, int CurrentOrDischarge, double Direction0, double T,
                                    double H0, double h, double& K, double& L1, double& L2,
                                    double& Direction, TDynamicVector& HarmonicRatios, bool& Failed,
                                    const std::atomic<bool>& Cancel);
