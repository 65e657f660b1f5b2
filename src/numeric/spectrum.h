#pragma once
// Variance density spectra of time series and the spectral wave parameters.
//
// A spectrum of a block of N samples holds N div 2 one-sided densities S[0 .. N/2-1]; value j
// belongs to f_j = j fs / N, the resolution is df = fs / N (the Nyquist frequency is not part of
// it). Units: signal unit squared per Hz.
#include <atomic>
#include <cstdint>

#include "types/dynamic_arrays.h"

// One-sided density of the first N samples (N >= 2); Spectrum gets N div 2 values.
void CalcPeriodogram(double SampleFreq, std::int32_t N, const TDynamicVector& Data,
                     TDynamicVector& Spectrum);

// How CalcSpectrumWelch cuts and weighs a series. Frequencies are at the scale of the series
// (the callers pass prototype series).
struct TWelchOptions {
  bool AllFrequencies = false;   // every bin, not only FMin <= f < FMax
  double SampleFreq = 0.0;       // sample frequency of the series (Hz)
  double Overlap = 0.0;          // overlap of successive blocks, fraction of a block (-)
  double TaperWidth = 0.0;       // cosine taper at each end, fraction of a block; 0: none (-)
  double FMin = 0.0;             // lowest frequency summed (Hz)
  double FMax = 0.0;             // frequency the summed bins stay below (Hz)
  std::int32_t NData = 0;        // samples used, from the first one
  std::int32_t BlockLength = 0;  // samples per block
};

// Welch average of the first NData samples in blocks of BlockLength samples, advanced by
// Round((1 - Overlap) BlockLength), each cosine-tapered over TaperWidth (a fraction) when it is
// positive; a trailing partial block is padded with its last (tapered) value and counts in
// proportion to its length. Bins outside FMin <= f < FMax stay 0 unless AllFrequencies.
// Failed is cleared and left so; sizes that cannot make a spectrum raise EMarelogError. Cancel
// ends the routine after the current block (the partial sum is left in Spectrum).
void CalcSpectrumWelch(const TWelchOptions& Options, const TDynamicVector& Data,
                       TDynamicVector& Spectrum, bool& Failed, const bool& Cancel);
void CalcSpectrumWelch(const TWelchOptions& Options, const TDynamicVector& Data,
                       TDynamicVector& Spectrum, bool& Failed, const std::atomic<bool>& Cancel);

// The spectral wave parameters of one spectrum. Units follow the spectrum's signal; for an
// elevation spectrum in m^2/Hz they are as noted, at the scale of the spectrum (callers pass
// prototype spectra).
struct TSpectralParameters {
  double Hm0 = 0.0;             // significant wave height 4 sqrt(m0) (m)
  double Tp = 0.0;              // peak period (s)
  double T_10 = 0.0;            // spectral mean period m-1 / m0 (s)
  double T01 = 0.0;             // spectral mean period m0 / m1 (s)
  double T02 = 0.0;             // spectral mean period sqrt(m0 / m2) (s)
  double SpectrumWidth4 = 0.0;  // broadness factor eps4 (-)
  double SpectrumWidth2 = 0.0;  // narrowness parameter eps2 (-)
  double WavePower = 0.0;       // wave power per metre of crest (W/m)
  double Te = 0.0;              // energy period (s)
};

// The members of TSpectralParameters in the order records store them: X(name) once per member.
#define MARELOG_SPECTRAL_PARAMETERS_MEMBERS(X) \
  X(Hm0) X(Tp) X(T_10) X(T01) X(T02) X(SpectrumWidth4) X(SpectrumWidth2) X(WavePower) X(Te)

// Spectral parameters of a spectrum made from blocks of N samples (Spectrum holds N div 2
// values). Tp and the moments use the bins 1 .. N/2-1 with FMin < f < FMax; Hm0 = 4 sqrt(m0) of
// all those bins. Starts from Previous: Tp is replaced only when a peak is found, WavePower only
// when WaterDepth > 0 (then from the linear group velocity). Periods and widths whose moments are
// 0 are 0. Raises EMarelogError when Te is undefined (no energy, or Density 0) or a result is not
// finite; the in-place form has then written Result up to the failing value.
// In place: Result holds the previous values on entry.
void CalcSpectralParametersInto(double FMin, double FMax, std::int32_t N, double SampleFreq,
                                double WaterDepth, double Density, const TDynamicVector& Spectrum,
                                TSpectralParameters& Result);
inline TSpectralParameters CalcSpectralParameters(double FMin, double FMax, std::int32_t N,
                                                  double SampleFreq, double WaterDepth,
                                                  double Density, const TDynamicVector& Spectrum,
                                                  const TSpectralParameters& Previous = {}) {
  TSpectralParameters result = Previous;
  CalcSpectralParametersInto(FMin, FMax, N, SampleFreq, WaterDepth, Density, Spectrum, result);
  return result;
}
