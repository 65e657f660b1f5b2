#pragma once
// Gauge geometry and the one-frequency bound/free least-squares fit used by the separation of
// regular and bichromatic waves. Kept in their own namespace so that they stand apart from the
// irregular-wave separation's routines of the same purpose.
#include "types/dynamic_arrays.h"

namespace gauge_fit {

// The gauge nearest to distance X: gauge 1 (index 0, distance 0) first, a later gauge only when
// strictly nearer. Offset = X minus that gauge's distance (signed).
void FindNearestGaugePosition(double X, const TDynamicVector& Positions, int& GaugeIndex,
                              double& Offset);

// Linear shoaling factors of the NGauges gauges and the output point (NGauges + 1 values)
// relative to gauge 1; all 1 on a flat bed.
void CalcGaugeAmplitudeFactors(double T, double h0, double Slope, double XOut, int NGauges,
                               const TDynamicVector& Positions, TDynamicVector& Amp);

// Least-squares fit of the measured coefficients Z of N gauges by 2, 3 or 4 components
// (incident bound and reflected free always; incident free with SplitIncident; reflected bound
// with SplitIncident and SplitReflected). Component values are returned at the output point
// (element N of the phase and factor vectors) when PhaseBoundInc[N] is not 0, else at gauge 1.
// A singular system gives zero components and Error the mean of 2|Z|^2.
void SeparateBoundFreeComponents(
    bool SplitIncident, bool SplitReflected, bool IncidentIsBound,
    const TDynamicVector& PhaseFreeInc, const TDynamicVector& PhaseFreeRefl,
    const TDynamicVector& PhaseBoundInc, const TDynamicVector& PhaseBoundRefl,
    const TDynamicVector& AmpFreeInc, const TDynamicVector& AmpFreeRefl,
    const TDynamicVector& AmpBoundInc, const TDynamicVector& AmpBoundRefl, int N,
    const TDynamicVectorComplex& Z, TComplex& BoundIncAtX, TComplex& BoundReflAtX,
    TComplex& FreeIncAtX, TComplex& FreeReflAtX, TDynamicVectorComplex& Modelled,
    TComplex& Incident, TComplex& Reflected, TComplex& BoundIncident, TComplex& BoundReflected,
    double& MaxReflectedEnergy, double& Error);

}  // namespace gauge_fit
