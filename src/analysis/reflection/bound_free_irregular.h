#pragma once
// Separation of the waves of one frequency into incident bound, reflected bound, incident free
// and reflected free components, each with its own phase and amplitude factor at the gauges, by
// one linear solve (the Brenlund method). The callers choose the components and call it again
// with fewer when they do not trust the result.
//
// Basis of the components at gauge p (element N of every vector is the output position):
//   incident bound  AmpBoundInc[p]  e^(-i PhaseBoundInc[p])   always present
//   reflected bound AmpBoundRefl[p] e^(+i PhaseBoundRefl[p])  with SplitIncident and SplitReflected
//   incident free   AmpFreeInc[p]   e^(-i PhaseFreeInc[p])    with SplitIncident
//   reflected free  AmpFreeRefl[p]  e^(+i PhaseFreeRefl[p])   always present
#include <cstdint>

#include "types/dynamic_arrays.h"

// Which components are fitted.
struct TBoundFreeChoice {
  bool ForceUniformWeights = false;  // all gauges weigh the same (else the weights of Zelt)
  bool SplitIncident = false;        // incident waves split into bound and free
  bool SplitReflected = false;       // reflected waves split too (only with SplitIncident)
  bool IncidentIsBound = false;      // the unsplit incident wave is reported as bound
};

// The basis of the four components: phases (rad) and amplitude factors (-) at the gauges and
// the output position, N + 1 values each. References to the caller's arrays.
struct TBoundFreeBasis {
  const TDynamicVector& PhaseFreeInc;
  const TDynamicVector& PhaseFreeRefl;
  const TDynamicVector& PhaseBoundInc;
  const TDynamicVector& PhaseBoundRefl;
  const TDynamicVector& AmpFreeInc;
  const TDynamicVector& AmpFreeRefl;
  const TDynamicVector& AmpBoundInc;
  const TDynamicVector& AmpBoundRefl;
};

// The fitted components: complex amplitudes in the unit of Z, at gauge 1 (Incident ..
// BoundReflected) and at the output position (..AtX).
struct TBoundFreeResult {
  double TotalWeight = 0.0;         // Zelt weight sum
  TComplex BoundIncAtX{};           // incident bound wave at the output position
  TComplex BoundReflAtX{};          // reflected bound wave at the output position
  TComplex FreeIncAtX{};            // incident free wave at the output position
  TComplex FreeReflAtX{};           // reflected free wave at the output position
  TComplex Incident{};              // incident waves (bound plus free)
  TComplex Reflected{};             // reflected waves (bound plus free)
  TComplex BoundIncident{};         // incident bound wave
  TComplex BoundReflected{};        // reflected bound wave
  double MaxReflectedEnergy = 0.0;  // running maximum of 2 |reflected|^2 over the gauges
  double Error = 0.0;               // mean of 2 |Z_p - modelled_p|^2
};

// The result is false when the complex solve fails (a singular system or a value that is not
// finite): every component, Modelled, Incident, Reflected, BoundIncident and BoundReflected are
// then zero, Error is the mean of 2 |Z_p|^2, MaxReflectedEnergy is left as it came in, and the
// caller must treat the frequency as unreliable. TotalWeight is the Zelt weight sum in every case.
// Z: the measured complex amplitudes of the N gauges; Modelled gets the fitted ones.
bool SeparateBoundFreeComponents(const TBoundFreeChoice& Choice, const TBoundFreeBasis& Basis,
                                 std::int32_t N, const TDynamicVectorComplex& Z,
                                 TDynamicVectorComplex& Modelled, TBoundFreeResult& Result);
