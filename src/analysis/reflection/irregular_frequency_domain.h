#pragma once
// Frequency-domain analysis of irregular waves: the records of N gauges are cut into overlapping
// blocks, tapered, separated block by block and averaged into spectral densities (m^2/Hz) of the
// incident, reflected, bound, free, cross-mode and error components, with the reflection
// coefficient per frequency and overall, the spectral parameters of the incident waves and the
// reliability level and sentences of the separation.
#include <atomic>
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"

inline constexpr const char* TooFewDataPointsText =
    "Less datapoints in datafile than in the specified FFT-block. Calculation will stop!";

// Spectra get B/2 values (bin k at k SampleFreq / B). Raises EMarelogError: an overlap of 1 or
// more (before any block), records shorter than one block (TooFewDataPointsText), no incident
// energy (the overall coefficient is undefined), and a result that is not finite; errors of the
// separation and of the numeric routines pass through. Cancel returns early with partial outputs.
void ReflectionAnalysisIrregularFrequencyDomain(
    bool ForceUniformWeights, bool CrossModeSeparation, bool NonLinearOptimized,
    bool BandpassOnlyForPeriodCalc, std::int32_t NPoints, std::int32_t DataNoInFFTBlock,
    double Overlap, double TaperWidth, double SampleFreq, double WaterDepth, double SeaBedSlope,
    double OutputPosition, double Density, double NonLinearPhaseSpeedFactorInc,
    double NonLinearPhaseSpeedFactorRefl, double Ursell_inc, double Ursell_refl,
    const TDynamicVector& Positions, double PeakFrequency, double CutOffLowBound,
    double CutOffTopBound, const TDynamicMatrix& Signals, double& TotalReflectionCoef,
    double& Hm0_I, double& Tp_I, double& T_10_I, double& T01_I, double& T02_I,
    double& SpectrumWidth4_I, double& SpectrumWidth2_I, double& WavePower_I, double& Te_I,
    TDynamicVector& AveIncident, TDynamicVector& AveReflected,
    TDynamicVector& AveIncidentSubSuperHarmonics, TDynamicVector& AveReflectionSubSuperHarmonics,
    TDynamicVector& AveIncidentPrimaryOnly, TDynamicVector& AveReflectedPrimaryOnly,
    TDynamicVector& AveCrossModes, TDynamicVector& AveError, TDynamicVector& AveReflectionCoef,
    std::int32_t& Reliability, std::string& Comments, const std::atomic<bool>& Cancel);

