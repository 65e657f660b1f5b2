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

// A regular wave component at gauge 1. Prototype scale.
struct TRegularComponent {
  int UOrQ = 0;    // 0 zero mean current, 1 zero discharge
  double T = 0.0;  // period (s)
  double H = 0.0;  // height (m); 0 or less: linear shoaling
};

// The gauges along the flume. Prototype scale; Distances refers to the caller's array.
struct TGaugeLine {
  double h;                         // depth at gauge 1 (m)
  double Slope;                     // fall of the depth per metre (-)
  int NGauges;                      // number of gauges
  const TDynamicVector& Distances;  // distances of gauges 2..NGauges from gauge 1 (m)
};

// Phases of the wave at the gauges and the output point (offset dxOut from gauge RefIndex),
// integrating 2 pi / L over the bed: L0 (m) on a flat bed; on a slope 10 steps per interval with
// the local wave length, nonlinear (height H at depth h) when Nonlinear and H > 0, else linear.
void CalcNonlinearGaugePhases(const TRegularComponent& Wave, bool Nonlinear, double L0,
                              const TGaugeLine& Line, double dxOut, int RefIndex,
                              TDynamicVector& Phase, bool& ReducedH,
                              const std::atomic<bool>& Cancel);

// Amplitude factors of the orders 1 .. NHarm (row r for order r + 1) at the gauges and the
// output point xOut: 1 on a flat bed; the ratios of the elevation harmonics of nonlinear
// shoaling when H > 0 (H lowered by 1 % while it fails, kept lowered for later gauges; raises
// past the bound); the linear shoaling factor to the power of the order when H <= 0.
void CalcNonlinearAmplitudeFactors(int NHarm, const TRegularComponent& Wave, const TGaugeLine& Line,
                                   double xOut, TDynamicMatrix& Coef, bool& ReducedH,
                                   const std::atomic<bool>& Cancel);

// The inputs of the separation of one component. Prototype scale.
struct TBoundFreeHarmonicsInput {
  int UOrQ = 0;                 // 0 zero mean current, 1 zero discharge
  bool Nonlinear = false;       // nonlinear wave lengths and shoaling (else linear)
  bool PrimaryIsBound = false;  // order 1 is a bound wave with the lengths the caller gives
  bool UsePreviousH = false;    // the heights of the pass before set the nonlinear lengths
  int RefIndex = 0;             // gauge the output point is referred to (0 for gauge 1)
  double HIncPrev = 0.0;        // incident bound height of the pass before (m)
  double HReflPrev = 0.0;       // reflected bound height of the pass before (m)
  double xOut = 0.0;            // output point, distance from gauge 1 (m)
  double dxOut = 0.0;           // output point, offset from gauge RefIndex (m)
  double T = 0.0;               // period of the component (s)
  double h = 0.0;               // depth at gauge 1 (m)
  double Slope = 0.0;           // fall of the depth per metre (-)
  int NGauges = 0;              // number of gauges (at least 3)
  int NHarm = 0;                // number of orders separated
  TDynamicVector Distances;     // distances of gauges 2..NGauges from gauge 1 (m)
  // Orders whose measured amplitude (mean over the gauges, m) is at most this are fitted but
  // neither flagged nor graded: their splits cannot matter to the result.
  double NegligibleAmplitude = 0.0;
};

// The separated harmonics of one component at the output point, complex amplitudes (m), one per
// order (index n - 1 for order n).
struct TBoundFreeHarmonicsResult {
  double LInc = 0.0;   // incident wave length (m); given by the caller when PrimaryIsBound
  double LRefl = 0.0;  // reflected wave length (m); likewise
  TDynamicVectorComplex AmpBoundI;        // incident bound waves
  TDynamicVectorComplex AmpBoundR;        // reflected bound waves
  TDynamicVectorComplex AmpFreeI;         // incident free waves
  TDynamicVectorComplex AmpFreeR;         // reflected free waves
  TDynamicMatrixComplex ModelAmp;         // fitted coefficients, NHarm rows of NGauges
  TDynamicVectorBoolean CannotSeparate;   // per order: bound and free could not be split
  TDynamicVectorBoolean PartlySeparated;  // per order: only the incident waves were split
  // per order: condition number of the incident/reflected system of its fit (the primary and
  // its reflection in order 1, else the bound incident and the free reflected wave)
  TDynamicVector Condition;
  int Reliability = 0;   // 0 none, 1 warning, 2 critical
  std::string Comments;  // warning sentences
};

// Order 1 of a primary wave is the primary itself (in AmpBoundI[0], AmpBoundR[0]);
// PrimaryIsBound separates order 1 as a bound wave whose wave lengths LInc, LRefl the caller
// gives in Result. FourierCoef has NHarm rows of NGauges measured coefficients. Reliability
// starts at 0 and Comments empty. When the primary's incident and reflected waves cannot be
// told apart (a critical condition number in order 1), the nonlinear wave lengths are not
// refined from the meaningless heights of its fit. Raises EMarelogError "Minimum 3 probes for
// separation in bound and free superharmonics" for fewer than 3 gauges, and
// NonlinearWaveLengthNotFound when a nonlinear wave length cannot be found within the retry bounds.
void SeparateBoundFreeHarmonics(const TBoundFreeHarmonicsInput& In,
                                const TDynamicMatrixComplex& FourierCoef,
                                TBoundFreeHarmonicsResult& Result, const std::atomic<bool>& Cancel);
