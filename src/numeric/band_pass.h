#pragma once
// The band-pass filter every analysis applies before its time-domain analysis: cut-off
// frequencies fixed by the user or following the peak frequency of the measured spectrum, and
// the FFT filter that removes everything outside them.
#include <cstddef>
#include <string>

#include "types/band_pass_fields.h"
#include "types/dynamic_arrays.h"

// Spectrum: n values of a Welch spectrum with block length 2n (bin i at i SampleFreq / (2n)).
// Every frequency is divided by sqrt(LengthScale). The high-pass options set CutOffLowBound, the
// low-pass options CutOffTopBound; a fixed limit is used as given when its Scale flag is
// non-zero, else divided by sqrt(LengthScale); MinMax 0 combines a peak-dependent value with a
// fixed limit by the smaller, 1 by the larger of the two. Without options the bounds are 0 and
// 1e99. Raises EMarelogError when a cut-off has to follow the peak frequency but the spectrum
// has no positive value between the fixed bounds, and for a length scale that is not positive.
// The band-pass options of an analysis, under the names its records give them.
struct TBandPassOptions {
  double LengthScale = 1.0;                  // prototype length over model length (-)
  bool DoHighPassFiltfpDependent = false;    // high-pass cut-off follows the peak frequency
  bool DoHighPassFiltfpIndependent = false;  // high-pass cut-off fixed (CutOffLowBoundLimit)
  bool DoLowPassFiltfpDependent = false;     // low-pass cut-off follows the peak frequency
  bool DoLowPassFiltfpIndependent = false;   // low-pass cut-off fixed (CutOffTopBoundLimit)
  double CutOffLowBoundLimit = 0.0;          // fixed high-pass cut-off (Hz)
  double CutOffTopBoundLimit = 0.0;          // fixed low-pass cut-off (Hz)
  double CutOffLowBoundLimitFactor = 0.0;    // high-pass cut-off over the peak frequency (-)
  double CutOffTopBoundLimitFactor = 0.0;    // low-pass cut-off over the peak frequency (-)
  int LowPassFiltfpIndependentScale = 0;     // non-zero: the fixed low-pass is prototype scale
  int HighPassFiltfpIndependentScale = 0;    // non-zero: the fixed high-pass is prototype scale
  int LowPassMinMax = 0;                     // 0 smaller, 1 larger of peak-dependent and fixed
  int HighPassMinMax = 0;                    // likewise for the high-pass
};

// The options kept in Rec's fields M; the length scale stays 1.
template <class Rec, class Map>
TBandPassOptions BandPassOptionsOf(const Rec& R, const Map& M) {
  TBandPassOptions O;
  CopyBandPassFields(O, kPlainBandPassFields<TBandPassOptions>, R, M);
  return O;
}

// The options of any record or worker that holds fields of these names.
template <class Rec>
TBandPassOptions BandPassOptionsOf(const Rec& R) {
  TBandPassOptions O = BandPassOptionsOf(R, kPlainBandPassFields<Rec>);
  O.LengthScale = R.LengthScale;
  return O;
}

// Whether results filtered with Old still stand for New: the same four switches, and the same
// values wherever New's switches use them (a limit with its scale, a factor, and the min/max
// choice where both cut-offs of a side are on). The length scale is not compared.
bool BandPassResultsReusable(const TBandPassOptions& Old, const TBandPassOptions& New);

// CutOffLowBound and CutOffTopBound in Hz, prototype scale.
void CalcBandPassCutOffFrequencies(const TDynamicVector& Spectrum, double SampleFreq,
                                   const TBandPassOptions& Options, double& CutOffLowBound,
                                   double& CutOffTopBound);

// In place: with Shorten the series is first cut to a fast FFT length (within 0.5 %); TaperPoints
// samples at each end are faded about the mean, then every frequency below FLow or above FHigh is
// removed. The mean always passes and the taper stays in the result. Returns the number of
// samples cut from the end (0 without Shorten), which the caller reports.
int BandPassFilterFFT(TDynamicVector& Series, int TaperPoints, bool Shorten, double SampleFreq,
                      double FLow, double FHigh, bool& Cancel);

// The note of a series the band-pass filter shortened: how many samples of how many were cut
// from its end; empty when none were.
std::string ShortenedSeriesNote(int SamplesCut, std::size_t SamplesBefore);
