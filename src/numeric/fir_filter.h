#pragma once
// FIR filters: kernels designed from a wanted response (gain and phase per frequency bin), the
// response of a given kernel, the standard kernels (moving average, ideal band-pass, inverse of
// the dynamic amplification of a single-degree-of-freedom transducer), and the running and
// frequency-domain filters.
//
// A kernel h of length L is applied by correlation, y[j] = sum over k of h[k] x[j - c + k] with
// c = L div 2; for a kernel designed from a response R a cosine of bin frequency i comes out
// multiplied by |R[i]| and advanced in phase by arg R[i]. A designed kernel keeps gain 1 at zero
// frequency except a band-pass with a lower cut-off, which stops it (the caller removes the mean
// before such a filter and adds it back). The Nyquist bin of an even-length kernel is stopped.
//
// Bin i of a response stands for the frequency i * SampleFreq / L. A response holds the bins 0
// to C, C = L div 2 - 1 for even L and L div 2 for odd L.
#include <cstddef>
#include <cstdint>
#include <string>

#include "numeric/four_sum_dot.h"
#include "types/dynamic_arrays.h"

// The most coefficients a designed or loaded filter may have (80 MB of kernel), and the longest
// series the frequency-domain filter takes.
inline constexpr int kMaxFilterLength = 10'000'000;
inline constexpr std::int64_t kMaxFilterSeriesLength = 1'000'000'000;

// Raises EMarelogError when the lengths differ.
double VectorDotProduct(const TDynamicVector& A, const TDynamicVector& B);

// The dot product every filter here sums with (a signal built from it equals the filter's own
// output bit for bit).
inline double FilterDot(const double* a, const double* b, std::size_t n) {
  return FourSumDot(a, b, n);
}

// Response[i] = Gain[i] (cos Phase[i] + i sin Phase[i]) for the C + 1 bins of a length-L kernel.
void GainPhaseToComplex(int L, const TDynamicVector& Gain, const TDynamicVector& Phase,
                        TDynamicVectorComplex& Response);

// A real, centred kernel of length L with the response R at the bins 0 to C. The Nyquist bin of
// an even length passes with the zero-frequency gain.
void ResponseToFIRKernel(const TDynamicVectorComplex& Response, int L, TDynamicVector& Kernel);

// Gain and phase (L div 2 + 1 values, phase in (-pi, pi], delay of the centre removed) of the
// kernel used as a convolution; for an asymmetric kernel ApplyFIRFilter applies the opposite
// phase.
void KernelFrequencyResponse(const TDynamicVector& Kernel, TDynamicVector& Gain,
                             TDynamicVector& Phase);

// The fewest coefficients for which the band FLow..FHigh (FLow <= 0: a low-pass, FHigh >= fs/2: a
// high-pass) holds a design frequency, i.e. SampleFreq / L is not coarser than the band's width
// nor than FLow; 0 for an empty band.
std::int64_t BandPassFilterLengthNeeded(double SampleFreq, double FLow, double FHigh);
// Empty when L coefficients suffice, else the refusal that names the length needed.
std::string BandPassFilterLengthProblem(std::int64_t L, double SampleFreq, double FLow,
                                        double FHigh);

void MovingAverageKernel(int L, bool Taper, double TaperFraction, TDynamicVector& Kernel);
void DesignBandPassFilter(int L, bool Taper, double TaperFraction, double SampleFreq, double FLow,
                          double FHigh, TDynamicVector& Kernel);
// Gain and phase (C + 1 values) that undo the dynamic amplification of a system with the given
// eigenfrequency and damping ratio, zero from CutOff on.
void DynamicEnhancementResponse(int L, double SampleFreq, double EigenFreq, double DampingRatio,
                                double CutOff, TDynamicVector& Gain, TDynamicVector& Phase);
void DesignDynamicEnhancementFilter(int L, bool Taper, double TaperFraction, double SampleFreq,
                                    double EigenFreq, double DampingRatio, double CutOff,
                                    TDynamicVector& Kernel);

// The correction multiplies a component at f by 1 / |H(f)| = sqrt((1 - r^2)^2 + (2 zeta r)^2),
// r = f / EigenFreq, below its cut-off; sensor noise at f grows by the same factor. Above this
// gain the correction can turn a small noise into a large part of the corrected load.
inline constexpr double kDynamicEnhancementGainBound = 5.0;
struct TDynamicEnhancementGain {
  double Gain = 1.0;       // largest 1 / |H| of the corrected band, at least 1 (zero frequency)
  double Frequency = 0.0;  // where it is reached: the top of the band (0 when it is 1)
};
// The largest gain over the band the correction passes, 0 to min(CutOff, SampleFreq / 2): above
// the resonance the gain rises with f, so it is the larger of 1 and the gain at the band's top.
TDynamicEnhancementGain DynamicEnhancementLargestGain(double SampleFreq, double EigenFreq,
                                                      double DampingRatio, double CutOff);

// The largest gain of Kernel applied at SampleFreq, from 0 to SampleFreq / 2, and where: its
// response on a grid sixteen times finer than its own bins. A kernel cut off sharply overshoots
// its designed response between those bins (the Gibbs ripple), most just below the cut-off.
TDynamicEnhancementGain KernelLargestGain(const TDynamicVector& Kernel, double SampleFreq);

// The share of the load's energy at or above CutOff estimated from the spectrum of the
// transducer's reading: bins 1 .. Bins - 1 (bin j at j BinWidth Hz), each weighted by
// G^2 = 1 / |H|^2, which turns the reading's spectrum into the load's. Above the resonance the
// reading hides the load's high band (|H| falls as 1 / r^2), so the reading's own share would
// tell little of it. Noise of the reading counts as load: with noise above the cut-off the
// figure is an upper bound. 0 when the spectrum holds no energy.
double LoadEnergyShareAbove(const TDynamicVector& ReadingSpectrum, std::int32_t Bins,
                            double BinWidth, double EigenFreq, double DampingRatio, double CutOff);

// Runs the kernel over the series in place; samples before the start count as StartPad and
// after the end as EndPad. Returns early, partly filtered, when Cancel is set. A kernel of 64 or
// more coefficients over a finite series of at least twice its length runs as a running sum when
// its coefficients are all equal (the untapered moving average) and through the FFT otherwise;
// shorter kernels, and series with a NaN or an infinity, run as the direct sums.
void ApplyFIRFilter(const TDynamicVector& Kernel, double StartPad, double EndPad,
                    TDynamicVector& Series, bool& Cancel);

// The two ways ApplyFIRFilter takes for long kernels, laid out as it is: L coefficients all
// equal to Weight as a running sum (linear in the samples, its rounding restarted every few
// thousand outputs), and any kernel block-wise through the FFT. Both take finite samples only.
void ApplyFIRFilterAsRunningSum(double Weight, std::size_t L, double StartPad, double EndPad,
                                TDynamicVector& Series, bool& Cancel);
void ApplyFIRFilterByFFT(const TDynamicVector& Kernel, double StartPad, double EndPad,
                         TDynamicVector& Series, bool& Cancel);

// The running median over WindowLength samples, laid out like ApplyFIRFilter.
void ApplyMedianFilter(int WindowLength, double StartPad, double EndPad, TDynamicVector& Series,
                       bool& Cancel);

// Filters the whole series through one transform of length ExtendedRecordLength(N): the record
// is continued at both ends (numeric/record_extension.h) so that no taper or cut reaches the
// result, and its spectrum is multiplied with Gain exp(i Phase) sampled at the bins of that
// length (at least F div 2 + 1 values each; EMarelogError otherwise). The mean passes unchanged;
// every sample is kept.
void FilterSeriesByFrequencyResponse(const TDynamicVector& Gain, const TDynamicVector& Phase,
                                     TDynamicVector& Series, bool& Cancel);
