#pragma once
// Complex arithmetic and discrete Fourier transforms.
//
// The routines do not share one sign convention; each one's exponent sign, scaled direction and
// index layout is part of its contract and callers depend on it:
//
//   FFTRadix2      Sign = +1: exp(+2 pi i k n / N), scaled by 1/N    Sign = -1: exp(-...), unscaled
//   MixedRadixFFT  SignedN = +N: exp(-2 pi i k n / N), scaled 1/N    SignedN = -N: exp(+...),
//   unscaled FFTAnyLength   Direction +1: exp(-...), Direction -1: exp(+...); the 1/N scale is on
//   the
//                  forward direction unless Normalise moves it to the inverse direction
//   CentredDFT     Sign = +1: exp(-2 pi i f t / N), unscaled          Sign = -1: exp(+...), 1/N,
//                  centred layout (index j stands for the signed index j - N div 2)
//
// The transforms share one engine: self-sorting mixed-radix passes with twiddles precomputed
// once per length (plans are cached), two ping-pong buffers and no allocation per call once a
// thread has seen the length. Every call works on its own arrays, so concurrent calls need no
// locking by the caller.
#include <array>
#include <atomic>
#include <cstdint>

#include "types/dynamic_arrays.h"

// A = A * B style helpers; the output may be the same variable as an input.
void ComplexMultiply(const TComplex& A, const TComplex& B, TComplex& C);
void ComplexSubtract(const TComplex& A, const TComplex& B, TComplex& C);
void ComplexAdd(const TComplex& A, const TComplex& B, TComplex& C);

// True for 2, 4, 8, ...; false for 1, 0 and negative values.
bool IsPowerOfTwo(std::int32_t N);
// The exponent e (counted from 1) of the first power 2^e >= N when 2^e - N is 0 or 1, else 0.
// So 8 and 7 give 3, 6 gives 0, 1 gives 1.
std::int32_t Log2Exponent(std::int32_t N);
// The lowest Bits bits of Value in reversed order.
std::int32_t BitReverse(std::int32_t Value, std::int32_t Bits);

// In-place power-of-two transform of the first N values (N = 1 leaves Data as it is). Raises
// EMarelogError when N is not a power of two, exceeds the vector or Sign is 0.
void FFTRadix2(TDynamicVectorComplex& Data, std::int32_t N, std::int32_t Sign);

// Direct O(N^2) transform of the first N values with the centred layout. Raises EMarelogError
// when N exceeds the vector or Sign is 0.
void CentredDFT(TDynamicVectorComplex& Data, std::int32_t N, std::int32_t Sign);

// The prime factors of N in ascending order, by trial division: Factors[0 .. Count-1].
// N = 1 gives the single factor 1, N = 0 the single factor 0, a prime gives itself.
using TPrimeFactors = std::array<std::int32_t, 32>;
void PrimeFactorize(std::int32_t N, TPrimeFactors& Factors, std::int32_t& Count);

// Transform of length |SignedN| from Input into Output. Output and Work must hold at least
// |SignedN| values (EMarelogError otherwise); Work is scratch space and may be the same vector
// as Input. Cancel is read before each pass; when set the routine returns with Output
// unfinished. SignedN = 0 does nothing.
void MixedRadixFFT(const TDynamicVectorComplex& Input, TDynamicVectorComplex& Output,
                   TDynamicVectorComplex& Work, std::int32_t SignedN, const bool& Cancel);
void MixedRadixFFT(const TDynamicVectorComplex& Input, TDynamicVectorComplex& Output,
                   TDynamicVectorComplex& Work, std::int32_t SignedN,
                   const std::atomic<bool>& Cancel);

// In-place transform of the whole vector (any length).
void FFTAnyLength(TDynamicVectorComplex& Data, std::int32_t Direction, bool Normalise);

// Among the lengths from N down to Round(N - PercentBelow/100 * N) the one with the most prime
// factors (even lengths only unless AllowOdd); on equal counts the longer wins; N when no length
// was examined.
std::int32_t FindFFTLengthWithMostFactors(std::int32_t N, double PercentBelow, bool AllowOdd);

// Direct Fourier coefficients of Series[First..Last] at one frequency:
// CosAmp = 2/n sum x_i cos(phase), SinAmp = 2/n sum x_i sin(phase), phase = 2 pi f (i-First)/fs.
// A NaN sample counts as missing and is replaced by the latest valid sample before it (nothing
// when there is none). Raises EMarelogError for an empty range or a result that is not finite.
void FourierCoefficientsAtFrequencyRange(const TDynamicVector& Series, double Frequency,
                                         double SampleFreq, std::int32_t First, std::int32_t Last,
                                         double& CosAmp, double& SinAmp);
void FourierCoefficientsAtFrequency(const TDynamicVector& Series, double Frequency,
                                    double SampleFreq, double& CosAmp, double& SinAmp);

// Correlation coefficient between Series[First..Last] and A cos(2 pi f i/fs) + B sin(2 pi f i/fs)
// (i the absolute sample index). Raises EMarelogError when it is undefined (empty range or a
// zero normalisation).
double CorrelationWithHarmonic(const TDynamicVector& Series, double Frequency, double SampleFreq,
                               std::int32_t First, std::int32_t Last, double A, double B);
