#pragma once
// Separation of one periodic wave component measured by three or more gauges into incident and
// reflected waves, and each of those into the bound wave train (the primary and the harmonics
// locked to it) and free harmonics, order by order, with nonlinear wave lengths and shoaling.
//
// Gauge vectors have NGauges + 1 elements: element g for gauge g + 1, the last one for the
// output point. Phases accumulate from gauge 1 (element 0 is 0); amplitude factors are relative
// to gauge 1 (element 0 is 1). Complex amplitudes A - iB stand for A cos + B sin; an incident
// wave varies as e^(-i phase), a reflected one as e^(+i phase). UOrQ: 0 zero mean current, 1
// zero discharge. Cancel is the worker's stop flag, only read.
#include <atomic>
#include <string>

#include "types/dynamic_arrays.h"

// Most lowerings of the wave height by 1 % before a nonlinear wave length counts as not found,
// and the highest stream function order tried.
constexpr int MaxWaveHeightReductions = 100;
constexpr int MaxStreamFunctionOrder = 50;

// Text of the error raised when no retry gives a nonlinear wave length.
inline constexpr const char* NonlinearWaveLengthNotFound = "Nonlinear wave length not found.";

// Wave length of a regular wave of height H and period T in depth h with zero current or
// discharge: fifth-order Stokes theory when it solves (UOrQ 0), else stream function theory
// from order 15, the order raised by 5 while its last elevation coefficient exceeds 1 % of the
// first, H lowered by 1 % when it does not solve (ReducedH). Raises EMarelogError
// NonlinearWaveLengthNotFound past MaxWaveHeightReductions lowerings or MaxStreamFunctionOrder.
void NonlinearWaveLengthAndCurrent(int UOrQ, double H, double T, double h, double& L,
                                   bool& ReducedH);

// Wave length at depth h2 of the wave of height H at depth h1, by nonlinear shoaling; H lowered
// by 1 % while it fails (ReducedH), EMarelogError NonlinearWaveLengthNotFound past the bound.
// Cancel returns at once (L2 unchanged).
void NonlinearWaveLengthAtDepth(int UOrQ, double H, double T, double h1, double h2, double& L2,
                                bool& ReducedH, const std::atomic<bool>& Cancel);

// Phases of the wave at the gauges and the output point (offset dxOut from gauge RefIndex),
// integrating 2 pi / L over the bed: L0 on a flat bed; on a slope 10 steps per interval with the
// local wave length, nonlinear (height H at depth h) when Nonlinear and H > 0, else linear.
void CalcNonlinearGaugePhases(int UOrQ, bool Nonlinear, double T, double h, double H, double L0,
                              double Slope, double dxOut, int RefIndex, int NGauges,
                              const TDynamicVector& Distances, TDynamicVector& Phase,
                              bool& ReducedH, const std::atomic<bool>& Cancel);

// Amplitude factors of the orders 1 .. NHarm (row r for order r + 1) at the gauges and the
// output point xOut: 1 on a flat bed; the ratios of the elevation harmonics of nonlinear
// shoaling when H > 0 (H lowered by 1 % while it fails, kept lowered for later gauges; raises
// past the bound); the linear shoaling factor to the power of the order when H <= 0.
void CalcNonlinearAmplitudeFactors(int NHarm, int UOrQ, double T, double H, double h, double Slope,
                                   double xOut, int NGauges, const TDynamicVector& Distances,
                                   TDynamicMatrix& Coef, bool& ReducedH,
                                   const std::atomic<bool>& Cancel);

// The separated harmonics of one component at the output point xOut (dxOut from gauge
// RefIndex). Order 1 of a primary wave is the primary itself (in AmpBoundI[0], AmpBoundR[0]);
// PrimaryIsBound separates order 1 as a bound wave whose wave lengths LInc, LRefl the caller
// gives. FourierCoef has NHarm rows of NGauges measured coefficients. Reliability starts at 0
// and Comments empty. Raises EMarelogError "Minimum 3 probes for separation in bound and free
// superharmonics" for fewer than 3 gauges, and NonlinearWaveLengthNotFound when a nonlinear
// wave length cannot be found within the retry bounds.
void SeparateBoundFreeHarmonics(int UOrQ, bool Nonlinear, bool PrimaryIsBound, bool UsePreviousH,
                                int RefIndex, double HIncPrev, double HReflPrev, double xOut,
                                double dxOut, double T, double h, double Slope, int NGauges,
                                int NHarm, const TDynamicVector& Distances,
                                const TDynamicMatrixComplex& FourierCoef, double& LInc,
                                double& LRefl, TDynamicVectorComplex& AmpBoundI,
                                TDynamicVectorComplex& AmpBoundR, TDynamicVectorComplex& AmpFreeI,
                                TDynamicVectorComplex& AmpFreeR, TDynamicMatrixComplex& ModelAmp,
                                TDynamicVectorBoolean& CannotSeparate,
                                TDynamicVectorBoolean& PartlySeparated, int& Reliability,
                                std::string& Comments, const std::atomic<bool>& Cancel);
