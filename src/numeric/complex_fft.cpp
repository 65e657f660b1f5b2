/*
 * Provides complex arithmetic, integer helpers for transform lengths, several discrete Fourier
 * transforms and two single-frequency routines for real series. The fast transforms check their
 * arguments, fetch a plan for the length and hand the buffers to fft_engine::Execute with an
 * exponent direction and a scale; they differ mainly in how the caller's sign maps to those two
 * values. CentredDFT and the single-frequency routines sum directly instead. The routines keep no
 * state here, but in-place transforms borrow numbered per-thread scratch buffers, so two buffers
 * in use at once need different slots. Invalid arguments end in Fail, which throws.
 */
#include "numeric/complex_fft.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/fft_engine.h"
#include "types/errors.h"
#include "types/rounding.h"

// Both parts are computed before C is written, because C may be A or B: storing C.re first would
// change A.re while the imaginary part still needs it.
void ComplexMultiply(const TComplex& A, const TComplex& B, TComplex& C) {
  const double re = A.re * B.re - A.im * B.im;
  const double im = A.re * B.im + A.im * B.re;
  C.re = re;
  C.im = im;
}

// The braced value is complete before the assignment, so C may be either operand here and in
// ComplexAdd.
void ComplexSubtract(const TComplex& A, const TComplex& B, TComplex& C) {
  C = TComplex{A.re - B.re, A.im - B.im};
}

void ComplexAdd(const TComplex& A, const TComplex& B, TComplex& C) {
  C = TComplex{A.re + B.re, A.im + B.im};
}

// A power of two has a single set bit, and N - 1 clears it while setting the lower ones: 8 & 7 is
// 0, but 12 & 11 is 8. The N >= 2 test comes first and rejects 1, zero and negative values.
bool IsPowerOfTwo(std::int32_t N) { return N >= 2 && (N & (N - 1)) == 0; }

std::int32_t Log2Exponent(std::int32_t N) {
  // 64 bits are needed because the search can reach 2^31 for N above 2^30, which a signed 32-bit
  // value cannot hold.
  std::int64_t power = 2;
  std::int32_t e = 1;
  while (power < N) {  // at most 31 doublings for a 32-bit N
    power *= 2;
    ++e;
  }
  // For N = 7 the loop stops at power 8 with e = 3, and the difference of 1 is accepted. For N = 6
  // it also stops at 8, but the difference of 2 gives 0.
  const std::int64_t diff = power - N;
  return (diff == 0 || diff == 1) ? e : 0;
}

// Bits leave v at the low end and enter r at the low end, so the first one taken ends highest.
// Value 6 (110) with Bits = 3 takes 0, 1, 1 and gives 011 = 3. Working unsigned keeps the shifts
// free of sign effects, and bits above the lowest Bits are dropped.
std::int32_t BitReverse(std::int32_t Value, std::int32_t Bits) {
  std::uint32_t v = static_cast<std::uint32_t>(Value);
  std::uint32_t r = 0;
  for (std::int32_t b = 0; b < Bits && b < 32; ++b) {
    r = (r << 1) | (v & 1u);
    v >>= 1;
  }
  return static_cast<std::int32_t>(r);
}

namespace {

[[noreturn]] void Fail(const std::string& routine, const std::string& what) {
  throw EMarelogError(routine + ": " + what);
}

// The length is taken as 64 bits so that callers can pass Last + 1 or the magnitude of a negative
// length without overflow. The vector text only names the offending argument in the message.
void CheckLength(const char* routine, std::int64_t n, std::size_t have, const char* vector) {
  if (n > static_cast<std::int64_t>(have)) {
    Fail(routine, std::string("length ") + std::to_string(n) + " exceeds the " + vector + " of " +
                      std::to_string(have) + " values");
  }
}

}  // namespace

void FFTRadix2(TDynamicVectorComplex& Data, std::int32_t N, std::int32_t Sign) {
  if (Sign == 0) Fail("FFTRadix2", "Sign must be +1 or -1");
  // Length 1 must be handled before the power-of-two test, which rejects it. The vector still has
  // to hold that one value.
  if (N == 1) {
    CheckLength("FFTRadix2", N, Data.size(), "data");
    return;  // the transform of one value is the value (1/N = 1)
  }
  if (!IsPowerOfTwo(N)) Fail("FFTRadix2", "length " + std::to_string(N) + " is not a power of two");
  CheckLength("FFTRadix2", N, Data.size(), "data");
  const std::size_t n = static_cast<std::size_t>(N);
  const auto plan = fft_engine::GetPlan(n);
  // Sign +1 is the exp(+...) direction with the 1/N scale.
  const bool positiveExponent = Sign > 0;
  // Data is both source and destination, so the engine gets a separate scratch buffer of n values
  // for its intermediate passes.
  fft_engine::Execute(*plan, Data.data(), Data.data(), fft_engine::ThreadScratch(0, n),
                      positiveExponent, positiveExponent ? 1.0 / static_cast<double>(n) : 1.0);
}

void CentredDFT(TDynamicVectorComplex& Data, std::int32_t N, std::int32_t Sign) {
  if (Sign == 0) Fail("CentredDFT", "Sign must be +1 or -1");
  // A zero or negative length is a no-op, but a zero Sign has already been rejected by then.
  if (N <= 0) return;
  CheckLength("CentredDFT", N, Data.size(), "data");
  const std::size_t n = static_cast<std::size_t>(N);
  const std::int64_t h = N / 2;
  // exp(-2 pi i m / N) for m = 0 .. N-1; the exponent f t is reduced modulo N.
  TComplex* roots = fft_engine::ThreadScratch(0, n);
  // Slot 1 keeps the results apart from the root table in slot 0. They cannot go straight into
  // Data, since each output sums over all the original inputs.
  TComplex* out = fft_engine::ThreadScratch(1, n);
  for (std::size_t m = 0; m < n; ++m) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n);
    roots[m] = TComplex{std::cos(a), -std::sin(a)};
  }
  const double sgn = Sign > 0 ? 1.0 : -1.0;
  for (std::int64_t fi = 0; fi < N; ++fi) {
    const std::int64_t f = fi - h;
    double re = 0.0, im = 0.0;
    for (std::int64_t ti = 0; ti < N; ++ti) {
      const std::int64_t t = ti - h;
      // The product stays below 2^61 in magnitude, so 64 bits are enough. C++ remainders take the
      // sign of the dividend, hence the correction: with N = 5, f = -2 and t = 1 the remainder is
      // -2, which becomes root index 3.
      std::int64_t m = (f * t) % N;
      if (m < 0) m += N;
      const TComplex w = roots[m];
      const double wi = sgn * w.im;  // Sign +1: exp(-i a), Sign -1: exp(+i a)
      const TComplex x = Data[static_cast<std::size_t>(ti)];
      re += x.re * w.re - x.im * wi;
      im += x.re * wi + x.im * w.re;
    }
    out[fi] = TComplex{re, im};
  }
  const double scale = Sign > 0 ? 1.0 : 1.0 / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) Data[i] = TComplex{out[i].re * scale, out[i].im * scale};
}

// Divides by i for as long as it fits and moves to the next i otherwise; composite values of i
// never divide, as their primes are already gone. For 12 it stores 2 and 2, leaves N = 3 and ends
// with i = 3, q = 1. The 32 slots suffice, since a positive 32-bit value has at most 30 prime
// factors.
void PrimeFactorize(std::int32_t N, TPrimeFactors& Factors, std::int32_t& Count) {
  Count = 0;
  std::int32_t i = 2;
  if (N > 2) {
    std::int32_t q = 0;
    do {
      q = N / i;
      if (q * i == N) {
        Factors[static_cast<std::size_t>(Count)] = i;
        ++Count;
        N = q;
      } else {
        ++i;
      }
    } while (i < q);
  }
  Factors[static_cast<std::size_t>(Count)] = N;
  ++Count;
}

namespace {

// Common body of both MixedRadixFFT overloads, which differ only in which pointer of the cancel
// flag they fill. The sign of SignedN selects direction and scale, its magnitude the length.
void RunMixedRadix(const TDynamicVectorComplex& Input, TDynamicVectorComplex& Output,
                   TDynamicVectorComplex& Work, std::int32_t SignedN,
                   fft_engine::TCancelFlag cancel) {
  if (SignedN == 0) return;
  // This value has no positive counterpart in 32 bits, so it is refused before the length is
  // formed.
  if (SignedN == std::numeric_limits<std::int32_t>::min()) {
    Fail("MixedRadixFFT", "length out of range");
  }
  const std::int64_t len = std::llabs(static_cast<std::int64_t>(SignedN));
  CheckLength("MixedRadixFFT", len, Input.size(), "input");
  CheckLength("MixedRadixFFT", len, Output.size(), "output");
  CheckLength("MixedRadixFFT", len, Work.size(), "work vector");
  const std::size_t n = static_cast<std::size_t>(len);
  const auto plan = fft_engine::GetPlan(n);
  const bool forward = SignedN > 0;  // exp(-...) with the 1/N scale
  // The engine needs a work buffer distinct from the output, so when the caller passes one vector
  // for both, the thread's scratch buffer takes the place of Work.
  TComplex* work = (&Work == &Output) ? fft_engine::ThreadScratch(0, n) : Work.data();
  fft_engine::Execute(*plan, Input.data(), Output.data(), work, !forward,
                      forward ? 1.0 / static_cast<double>(n) : 1.0, cancel);
}

}  // namespace

void MixedRadixFFT(const TDynamicVectorComplex& Input, TDynamicVectorComplex& Output,
                   TDynamicVectorComplex& Work, std::int32_t SignedN, const bool& Cancel) {
  RunMixedRadix(Input, Output, Work, SignedN, fft_engine::TCancelFlag{&Cancel, nullptr});
}

void MixedRadixFFT(const TDynamicVectorComplex& Input, TDynamicVectorComplex& Output,
                   TDynamicVectorComplex& Work, std::int32_t SignedN,
                   const std::atomic<bool>& Cancel) {
  RunMixedRadix(Input, Output, Work, SignedN, fft_engine::TCancelFlag{nullptr, &Cancel});
}

void FFTAnyLength(TDynamicVectorComplex& Data, std::int32_t Direction, bool Normalise) {
  const std::size_t n = Data.size();
  if (n == 0) return;
  // Keeps the length within the 32-bit range that the other transforms accept.
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Fail("FFTAnyLength", "vector too long");
  }
  const bool forward = Direction > 0;
  const double invN = 1.0 / static_cast<double>(n);
  // The unnormalised result carries 1/N in the forward direction; Normalise moves it over.
  double scale = forward ? invN : 1.0;
  // Normalise swaps the scales. For n = 4, forward and inverse use 0.25 and 1 without it, 1 and
  // 0.25 with it; either way a forward and inverse pair with the same setting restores the data.
  if (Normalise) scale = forward ? 1.0 : invN;
  const auto plan = fft_engine::GetPlan(n);
  fft_engine::Execute(*plan, Data.data(), Data.data(), fft_engine::ThreadScratch(0, n), !forward,
                      scale);
}

std::int32_t FindFFTLengthWithMostFactors(std::int32_t N, double PercentBelow, bool AllowOdd) {
  const std::int32_t lower =
      RoundToInt(static_cast<double>(N) - PercentBelow / 100.0 * static_cast<double>(N));
  std::int32_t result = N;
  // A negative PercentBelow puts the lower bound above N, leaving nothing to examine.
  if (lower > N) return result;
  std::int32_t bestCount = 0;
  const auto considered = [&](std::int32_t L) { return AllowOdd || L % 2 == 0; };
  const std::int64_t span = static_cast<std::int64_t>(N) - lower + 1;
  // The sieve needs lengths of at least 2: a stored 0 would be divisible for ever, and 1 would
  // count no factors where PrimeFactorize reports one. Short ranges are handled by factorising
  // each length.
  if (lower < 2 || span < 64) {
    TPrimeFactors factors{};
    for (std::int32_t L = N; L >= lower; --L) {
      if (!considered(L)) continue;
      std::int32_t count = 0;
      PrimeFactorize(L, factors, count);
      // The strict comparison while walking downwards keeps the longer length on a tie. For N =
      // 1031 and 0.5 percent the range ends at 1026, whose five factors beat the three of 1030 and
      // 1028.
      if (count > bestCount) {
        bestCount = count;
        result = L;
      }
      // Stops before the decrement would overflow when the range reaches the smallest 32-bit
      // value.
      if (L == std::numeric_limits<std::int32_t>::min()) break;
    }
    return result;
  }
  // Long ranges: count the factors of every length at once by sieving with the primes up to
  // sqrt(N); the counts equal those of trial division.
  const std::size_t size = static_cast<std::size_t>(span);
  std::vector<std::int64_t> rest(size);
  std::vector<std::int32_t> counts(size, 0);
  for (std::size_t i = 0; i < size; ++i) rest[i] = lower + static_cast<std::int64_t>(i);
  const std::int64_t root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(N))) + 1;
  std::vector<bool> composite(static_cast<std::size_t>(root) + 1, false);
  for (std::int64_t p = 2; p <= root; ++p) {
    if (composite[static_cast<std::size_t>(p)]) continue;
    // Marking can start at p * p because smaller multiples of p have a smaller prime factor and
    // are marked already.
    for (std::int64_t m = p * p; m <= root; m += p) composite[static_cast<std::size_t>(m)] = true;
    // Starts at the first multiple of p not below the range: lower = 100 and p = 7 give 106 / 7 =
    // 15, so 105.
    for (std::int64_t m = ((lower + p - 1) / p) * p; m <= N; m += p) {
      const std::size_t i = static_cast<std::size_t>(m - lower);
      while (rest[i] % p == 0) {
        rest[i] /= p;
        ++counts[i];
      }
    }
  }
  for (std::int64_t L = N; L >= lower; --L) {
    const std::size_t i = static_cast<std::size_t>(L - lower);
    if (!considered(static_cast<std::int32_t>(L))) continue;
    // After division by the primes up to the root, a remainder above 1 is one single prime, since
    // two such primes would multiply to more than N.
    const std::int32_t count = counts[i] + (rest[i] > 1 ? 1 : 0);
    if (count > bestCount) {
      bestCount = count;
      result = static_cast<std::int32_t>(L);
    }
  }
  return result;
}

void FourierCoefficientsAtFrequencyRange(const TDynamicVector& Series, double Frequency,
                                         double SampleFreq, std::int32_t First, std::int32_t Last,
                                         double& CosAmp, double& SinAmp) {
  const char* routine = "FourierCoefficientsAtFrequencyRange";
  if (First < 0 || Last < First) Fail(routine, "empty sample range");
  CheckLength(routine, static_cast<std::int64_t>(Last) + 1, Series.size(), "series");
  if (!(SampleFreq > 0.0)) Fail(routine, "sample frequency must be greater than 0");
  const double w = 2.0 * std::numbers::pi * Frequency / SampleFreq;
  double sumC = 0.0, sumS = 0.0;
  // The latest valid sample before the current one, found lazily.
  bool haveValid = false;
  bool searched = false;
  double lastValid = 0.0;
  for (std::int32_t i = First; i <= Last; ++i) {
    // The phase is zero at First, not at the start of the series, so the amplitudes refer to the
    // beginning of the range.
    const double phase = static_cast<double>(i - First) * w;
    const double cp = std::cos(phase), sp = std::sin(phase);
    double x = Series[static_cast<std::size_t>(i)];
    if (std::isnan(x * cp + x * sp)) {
      // One backward search is enough. It may go below First, down to index 0; if it finds
      // nothing, later gaps have nothing before them either until the loop meets a valid sample
      // and records it.
      if (!haveValid && !searched) {
        searched = true;
        for (std::int32_t j = i - 1; j >= 0; --j) {
          if (!std::isnan(Series[static_cast<std::size_t>(j)])) {
            lastValid = Series[static_cast<std::size_t>(j)];
            haveValid = true;
            break;
          }
        }
      }
      if (!haveValid) continue;  // nothing before it: the sample contributes nothing
      x = lastValid;
    } else {
      lastValid = x;
      haveValid = true;
    }
    sumC += x * cp;
    sumS += x * sp;
  }
  // The divisor is the full range length, including samples that were missing and contributed
  // nothing.
  const double n = static_cast<double>(Last) - static_cast<double>(First) + 1.0;
  CosAmp = 2.0 * sumC / n;
  SinAmp = 2.0 * sumS / n;
  if (!std::isfinite(CosAmp) || !std::isfinite(SinAmp)) Fail(routine, "result is not finite");
}

void FourierCoefficientsAtFrequency(const TDynamicVector& Series, double Frequency,
                                    double SampleFreq, double& CosAmp, double& SinAmp) {
  if (Series.empty()) Fail("FourierCoefficientsAtFrequency", "empty series");
  if (Series.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Fail("FourierCoefficientsAtFrequency", "series too long");
  }
  // The size checks above make the cast exact and keep Last at 0 or more.
  FourierCoefficientsAtFrequencyRange(Series, Frequency, SampleFreq, 0,
                                      static_cast<std::int32_t>(Series.size()) - 1, CosAmp, SinAmp);
}

// Two passes are needed because the means must be known before the products of deviations can be
// summed. Unlike the coefficient routines, it does not replace NaN samples: one makes the
// normalisation NaN and ends in an error.
double CorrelationWithHarmonic(const TDynamicVector& Series, double Frequency, double SampleFreq,
                               std::int32_t First, std::int32_t Last, double A, double B) {
  const char* routine = "CorrelationWithHarmonic";
  if (First < 0 || Last < First) Fail(routine, "empty sample range");
  CheckLength(routine, static_cast<std::int64_t>(Last) + 1, Series.size(), "series");
  if (!(SampleFreq > 0.0)) Fail(routine, "sample frequency must be greater than 0");
  const double w = 2.0 * std::numbers::pi * Frequency / SampleFreq;
  double n = 0.0, sx = 0.0, sxx = 0.0, sh = 0.0, shh = 0.0;
  for (std::int32_t i = First; i <= Last; ++i) {
    const double x = Series[static_cast<std::size_t>(i)];
    const double h = A * std::cos(w * i) + B * std::sin(w * i);
    n += 1.0;
    sx += x;
    sxx += x * x;
    sh += h;
    shh += h * h;
  }
  const double mx = sx / n, mh = sh / n;
  // Each factor is the sum of squared deviations plus the squared mean, so an offset in the series
  // lowers the magnitude of the result.
  const double d = std::sqrt((sxx - sx * mx + mx * mx) * (shh - sh * mh + mh * mh));
  // Written as a negated comparison so that a NaN is rejected along with zero.
  if (!(d > 0.0) || !std::isfinite(d)) Fail(routine, "correlation undefined (no variation)");
  double sum = 0.0;
  for (std::int32_t i = First; i <= Last; ++i) {
    const double x = Series[static_cast<std::size_t>(i)];
    const double h = A * std::cos(w * i) + B * std::sin(w * i);
    sum += (x - mx) * (h - mh);
  }
  const double r = sum / d;
  if (!std::isfinite(r)) Fail(routine, "result is not finite");
  return r;
}
