#pragma once
// Time-domain analysis of irregular waves: the whole record of every gauge is cut to a length with
// many small factors, tapered at both ends, transformed at once, separated frequency by frequency
// and transformed back into the incident, reflected, cross-mode and free series at the output
// position, with two band-limited series for the zero-crossing analysis of the caller and the
// reliability level and sentences of the separation.
#include <atomic>
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"

// NPoints comes back as the (even) length used; every output series has that length. Signals is
// not modified. Raises EMarelogError for a peak frequency that is not positive, a record too short
// to separate, and a result that is not finite; errors of the separation pass through. After a
// cancelled separation the outputs are incomplete and must be discarded.
void ReflectionAnalysisIrregularTimeDomain(
    bool ForceUniformWeights, bool CrossModeSeparation, bool NonLinearOptimized,
    bool BandpassOnlyForPeriodCalc, std::int32_t& NPoints, double SampleFreq, double WaterDepth,
    double SeaBedSlope, double OutputPosition, double NonLinearPhaseSpeedFactorInc,
    double NonLinearPhaseSpeedFactorRefl, double Ursell_inc, double Ursell_refl,
    const TDynamicVector& Positions, double PeakFrequency, double CutOffLowBound,
    double CutOffTopBound, const TDynamicMatrix& Signals, TDynamicVector& Etai,
    TDynamicVector& EtaiBand, TDynamicVector& Etar, TDynamicVector& EtarBand,
    TDynamicVector& EtaCrossModes, TDynamicVector& EtaiPrimaryOnly, TDynamicVector& EtarPrimaryOnly,
    std::int32_t& Reliability, std::string& Comments, const std::atomic<bool>& Cancel);
