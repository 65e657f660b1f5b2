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

// The result is false when the complex solve fails (a singular system or a value that is not
// finite): every component, Modelled, Incident, Reflected, BoundIncident and BoundReflected are
// then zero, Error is the mean of 2 |Z_p|^2, MaxReflectedEnergy is left as it came in, and the
// caller must treat the frequency as unreliable. TotalWeight is the Zelt weight sum in every case.
bool SeparateBoundFreeComponents(
    bool ForceUniformWeights, bool SplitIncident, bool SplitReflected, bool IncidentIsBound,
    const TDynamicVector& PhaseFreeInc, const TDynamicVector& PhaseFreeRefl,
    const TDynamicVector& PhaseBoundInc, const TDynamicVector& PhaseBoundRefl,
    const TDynamicVector& AmpFreeInc, const TDynamicVector& AmpFreeRefl,
    const TDynamicVector& AmpBoundInc, const TDynamicVector& AmpBoundRefl, std::int32_t N,
    const TDynamicVectorComplex& Z, double& TotalWeight, TComplex& BoundIncAtX,
    TComplex& BoundReflAtX, TComplex& FreeIncAtX, TComplex& FreeReflAtX,
    TDynamicVectorComplex& Modelled, TComplex& Incident, TComplex& Reflected,
    TComplex& BoundIncident, TComplex& BoundReflected, double& MaxReflectedEnergy, double& Error);
