#pragma once
// Frequency-domain analysis of irregular waves: the records of N gauges are cut into overlapping
// blocks, tapered, separated block by block and averaged into spectral densities (m^2/Hz) of the
// incident, reflected, bound, free, cross-mode and error components, with the reflection
// coefficient per frequency and overall, the spectral parameters of the incident waves and the
// reliability level and sentences of the separation.
#include <atomic>
#include <cstdint>
#include <string>

#include "analysis/reflection/irregular_separation.h"
#include "numeric/spectrum.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* TooFewDataPointsText =
    "Less datapoints in datafile than in the specified FFT-block. Calculation will stop!";

// The inputs of the frequency-domain analysis of one file. Prototype scale.
struct TIrregularFrequencyDomainInput {
  TIrregularSeparationSettings Separation;  // settings of the block-by-block separation
  std::int32_t NPoints = 0;                 // samples per gauge record
  std::int32_t DataNoInFFTBlock = 0;        // block length B (samples)
  double Overlap = 0.0;                     // overlap of consecutive blocks (fraction, below 1)
  double TaperWidth = 0.0;                  // cosine taper of each block (fraction); 0 none
  double Density = 0.0;                     // water density (kg/m^3), for the wave power
};

// The results of the frequency-domain analysis. Spectra in m^2/Hz, prototype scale, B/2 values
// (bin k at k SampleFreq / B).
struct TIrregularFrequencyDomainResult {
  double TotalReflectionCoef = 0.0;             // overall reflection coefficient sqrt(mR / mI) (-)
  TSpectralParameters Incident;                 // spectral parameters of the incident waves
  TDynamicVector AveIncident;                   // incident waves
  TDynamicVector AveReflected;                  // reflected waves
  TDynamicVector AveIncidentSubSuperHarmonics;  // bound part of the incident waves
  TDynamicVector AveReflectionSubSuperHarmonics;  // bound part of the reflected waves
  TDynamicVector AveIncidentPrimaryOnly;          // free part of the incident waves
  TDynamicVector AveReflectedPrimaryOnly;         // free part of the reflected waves
  TDynamicVector AveCrossModes;                   // cross mode
  TDynamicVector AveError;                        // misfit of the separation
  TDynamicVector AveReflectionCoef;               // reflection coefficient per frequency (-)
  std::int32_t Reliability = 0;  // level of the separation: 0 none, 1 warning, 2 critical
  std::string Comments;          // warning sentences of the separation
};

// Raises EMarelogError: an overlap of 1 or more (before any block), records shorter than one
// block (TooFewDataPointsText), no incident energy (the overall coefficient is undefined), and a
// result that is not finite; errors of the separation and of the numeric routines pass through.
// Result is written in place: Incident starts from its values (Tp stays when no peak is found),
// and Cancel returns early with partial outputs.
void ReflectionAnalysisIrregularFrequencyDomain(const TIrregularFrequencyDomainInput& In,
                                                const TDynamicMatrix& Signals,
                                                TIrregularFrequencyDomainResult& Result,
                                                const std::atomic<bool>& Cancel);
