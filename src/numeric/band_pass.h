#pragma once
// The band-pass filter every analysis applies before its time-domain analysis: cut-off
// frequencies fixed by the user or following the peak frequency of the measured spectrum, and
// the FFT filter that removes everything outside them.
#include "types/dynamic_arrays.h"

// Spectrum: n values of a Welch spectrum with block length 2n (bin i at i SampleFreq / (2n)).
// Every frequency is divided by sqrt(LengthScale). The high-pass options set CutOffLowBound, the
// low-pass options CutOffTopBound; a fixed limit is used as given when its Scale flag is
// non-zero, else divided by sqrt(LengthScale); MinMax 0 combines a peak-dependent value with a
// fixed limit by the smaller, 1 by the larger of the two. Without options the bounds are 0 and
// 1e99. Raises EMarelogError when a cut-off has to follow the peak frequency but the spectrum
// has no positive value between the fixed bounds, and for a length scale that is not positive.
void CalcBandPassCutOffFrequencies(
    const TDynamicVector& Spectrum, double SampleFreq, double LengthScale,
    bool DoHighPassFiltfpDependent, bool DoHighPassFiltfpIndependent, bool DoLowPassFiltfpDependent,
    bool DoLowPassFiltfpIndependent, double CutOffLowBoundLimit, double CutOffTopBoundLimit,
    double CutOffLowBoundLimitFactor, double CutOffTopBoundLimitFactor,
    int LowPassFiltfpIndependentScale, int HighPassFiltfpIndependentScale, int LowPassMinMax,
    int HighPassMinMax, double& CutOffLowBound, double& CutOffTopBound);

// In place: with Shorten the series is first cut to a fast FFT length (within 0.5 %); TaperPoints
// samples at each end are faded about the mean, then every frequency below FLow or above FHigh is
// removed. The mean always passes and the taper stays in the result.
void BandPassFilterFFT(TDynamicVector& Series, int TaperPoints, bool Shorten, double SampleFreq,
                       double FLow, double FHigh, bool& Cancel);
