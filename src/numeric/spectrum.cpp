#include "numeric/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/rounding.h"

namespace {

[[noreturn]] void Fail(const char* routine, const std::string& what) {
  throw EMarelogError(std::string(routine) + ": " + what);
}

// The periodogram with the complex buffer supplied, so that Welch reuses one buffer.
void Periodogram(double sampleFreq, std::int32_t n, const double* data, TDynamicVectorComplex& c,
                 TDynamicVector& spectrum) {
  c.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] = TComplex{data[i], 0.0};
  // Both transforms carry the 1/N scale; their exponent signs differ, which |X|^2 ignores.
  if (IsPowerOfTwo(n)) {
    FFTRadix2(c, n, +1);
  } else {
    FFTAnyLength(c, +1, false);
  }
  const std::size_t half = static_cast<std::size_t>(n / 2);
  spectrum.resize(half);
  const double df = sampleFreq / n;
  for (std::size_t j = 0; j < half; ++j) {
    spectrum[j] = 2.0 * (c[j].re * c[j].re + c[j].im * c[j].im) / df;
  }
  if (half > 0) spectrum[0] /= 4.0;
}

void CheckSampleFreq(const char* routine, double sampleFreq) {
  if (!std::isfinite(sampleFreq) || sampleFreq <= 0.0) {
    Fail(routine, "the sample frequency must be greater than 0");
  }
}

void Welch(bool allFrequencies, double sampleFreq, double overlap, double taperWidth, double fMin,
           double fMax, std::int32_t nData, std::int32_t blockLength, const TDynamicVector& data,
           TDynamicVector& spectrum, bool& failed, fft_engine::TCancelFlag cancel) {
  const char* routine = "CalcSpectrumWelch";
  failed = false;
  CheckSampleFreq(routine, sampleFreq);
  if (blockLength < 2) Fail(routine, "the block length must be at least 2");
  if (nData < 1) Fail(routine, "no samples");
  if (static_cast<std::size_t>(nData) > data.size()) {
    Fail(routine, "more samples asked than the series holds");
  }
  if (!std::isfinite(overlap)) Fail(routine, "the overlap is not a number");
  const std::int32_t step = RoundToInt((1.0 - overlap) * blockLength);
  if (step < 1) Fail(routine, "the overlap leaves no step between blocks");
  // The real block count m divides the sum; Ceil(m) blocks are taken, counted exactly.
  double m = 0.0;
  std::int64_t blocks = 1;
  if (nData <= blockLength) {
    m = static_cast<double>(nData) / blockLength;
  } else {
    const std::int64_t extra = static_cast<std::int64_t>(nData) - blockLength;
    m = static_cast<double>(extra) / step + 1.0;
    blocks = (extra + step - 1) / step + 1;
  }
  const std::size_t half = static_cast<std::size_t>(blockLength / 2);
  spectrum.assign(half, 0.0);
  const double df = sampleFreq / blockLength;
  const std::size_t n = static_cast<std::size_t>(blockLength);
  // Two real blocks go through one complex transform (the first as the real, the second as the
  // imaginary part) and are separated by the symmetry of real spectra.
  TDynamicVector blockA(n), blockB(n);
  TDynamicVectorComplex c(n);
  const auto prepare = [&](std::int64_t b, TDynamicVector& block) {
    const std::int64_t start = b * step;
    const std::int64_t len64 = std::min<std::int64_t>(nData - start, blockLength);
    if (len64 <= 0) return false;  // a step longer than the block ran past the data
    const std::int32_t len = static_cast<std::int32_t>(len64);
    std::copy(data.begin() + start, data.begin() + start + len, block.begin());
    if (taperWidth > 0.0) CosineTaper(len, taperWidth, block);
    std::fill(block.begin() + len, block.end(), block[static_cast<std::size_t>(len - 1)]);
    return true;
  };
  const bool radix2 = IsPowerOfTwo(blockLength);
  const double toDensity = 2.0 / df / 4.0;  // |Z[j] +- conj Z[N-j]|^2 is 4 |X[j]|^2
  for (std::int64_t b = 0; b < blocks; b += 2) {
    if (cancel.Set()) return;
    if (!prepare(b, blockA)) break;
    const bool second = b + 1 < blocks && prepare(b + 1, blockB);
    if (second) {
      for (std::size_t i = 0; i < n; ++i) c[i] = TComplex{blockA[i], blockB[i]};
    } else {
      for (std::size_t i = 0; i < n; ++i) c[i] = TComplex{blockA[i], 0.0};
    }
    // Both transforms carry the 1/N scale; their exponent signs differ, which |X|^2 ignores.
    if (radix2) {
      FFTRadix2(c, blockLength, +1);
    } else {
      FFTAnyLength(c, +1, false);
    }
    for (std::size_t j = 0; j < half; ++j) {
      const double f = static_cast<double>(j) * df;
      if (!(allFrequencies || (fMin <= f && f < fMax))) continue;
      const TComplex z = c[j];
      const TComplex w = c[j == 0 ? 0 : n - j];  // conj(w) pairs with z
      const double sr = z.re + w.re, si = z.im - w.im;
      double p = (sr * sr + si * si) * toDensity;
      if (second) {
        const double dr = z.re - w.re, di = z.im + w.im;
        p += (dr * dr + di * di) * toDensity;
      }
      spectrum[j] += (j == 0 ? p / 4.0 : p) / m;
    }
  }
  for (double v : spectrum) {
    if (!std::isfinite(v)) Fail(routine, "the series holds values that are not numbers");
  }
}

}  // namespace

void CalcPeriodogram(double SampleFreq, std::int32_t N, const TDynamicVector& Data,
                     TDynamicVector& Spectrum) {
  const char* routine = "CalcPeriodogram";
  CheckSampleFreq(routine, SampleFreq);
  if (N < 2) Fail(routine, "at least 2 samples are needed");
  if (static_cast<std::size_t>(N) > Data.size()) Fail(routine, "more samples asked than given");
  thread_local TDynamicVectorComplex c;
  Periodogram(SampleFreq, N, Data.data(), c, Spectrum);
}

void CalcSpectrumWelch(bool AllFrequencies, double SampleFreq, double Overlap, double TaperWidth,
                       double FMin, double FMax, std::int32_t NData, std::int32_t BlockLength,
                       const TDynamicVector& Data, TDynamicVector& Spectrum, bool& Failed,
                       const bool& Cancel) {
  Welch(AllFrequencies, SampleFreq, Overlap, TaperWidth, FMin, FMax, NData, BlockLength, Data,
        Spectrum, Failed, fft_engine::TCancelFlag{&Cancel, nullptr});
}

void CalcSpectrumWelch(bool AllFrequencies, double SampleFreq, double Overlap, double TaperWidth,
                       double FMin, double FMax, std::int32_t NData, std::int32_t BlockLength,
                       const TDynamicVector& Data, TDynamicVector& Spectrum, bool& Failed,
                       const std::atomic<bool>& Cancel) {
  Welch(AllFrequencies, SampleFreq, Overlap, TaperWidth, FMin, FMax, NData, BlockLength, Data,
        Spectrum, Failed, fft_engine::TCancelFlag{nullptr, &Cancel});
}

void CalcSpectralParameters(double FMin, double FMax, std::int32_t N, double SampleFreq,
                            double WaterDepth, double Density, const TDynamicVector& Spectrum,
                            double& Hm0, double& Tp, double& T_10, double& T01, double& T02,
                            double& SpectrumWidth4, double& SpectrumWidth2, double& WavePower,
                            double& Te) {
  const char* routine = "CalcSpectralParameters";
  CheckSampleFreq(routine, SampleFreq);
  if (N < 2) Fail(routine, "the block length must be at least 2");
  const std::int32_t half = N / 2;
  if (Spectrum.size() < static_cast<std::size_t>(half)) {
    Fail(routine, "the spectrum is shorter than the block length says");
  }
  const double df = SampleFreq / N;
  double peak = 0.0;
  double mm1 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0, m4 = 0.0, m0All = 0.0, cgSum = 0.0;
  const bool power = WaterDepth > 0.0;
  for (std::int32_t j = 1; j < half; ++j) {
    const double f = j * df;
    const double s = Spectrum[static_cast<std::size_t>(j)];
    if (FMin < f && f < FMax) {
      if (s > peak) {
        peak = s;
        Tp = 1.0 / f;
      }
      mm1 += s / f;
      m0 += s;
      m1 += f * s;
      m2 += f * f * s;
      m4 += f * f * f * f * s;
    }
    m0All += s;
    if (power) {
      const double L = LinearWaveLength(1.0 / f, WaterDepth);
      const double c = L * f;
      const double kh = 2.0 * std::numbers::pi * WaterDepth / L;
      const double n = kh < 250.0 ? kh / std::sinh(2.0 * kh) + 0.5 : 0.5;
      cgSum += n * c * s;
    }
  }
  mm1 *= df;
  m0 *= df;
  m1 *= df;
  m2 *= df;
  m4 *= df;
  m0All *= df;
  const double g = GravityAcc.load(std::memory_order_relaxed);
  if (power) WavePower = Density * g * df * cgSum;
  T_10 = m0 > 0.0 ? mm1 / m0 : 0.0;
  T01 = m1 > 0.0 ? m0 / m1 : 0.0;
  T02 = m2 > 0.0 ? std::sqrt(m0 / m2) : 0.0;
  // Both widths are real by the Cauchy-Schwarz inequality; rounding must not make them NaN.
  SpectrumWidth4 =
      (m0 > 0.0 && m4 > 0.0) ? std::sqrt(std::max(0.0, 1.0 - m2 * m2 / (m0 * m4))) : 0.0;
  SpectrumWidth2 = m1 > 0.0 ? std::sqrt(std::max(0.0, m0 * m2 / (m1 * m1) - 1.0)) : 0.0;
  if (!(m0All >= 0.0))
    Fail(routine, "the spectrum holds negative values or values that are not numbers");
  Hm0 = 4.0 * std::sqrt(m0All);
  const double denominator = Density * g * g * Hm0 * Hm0;
  if (!(denominator != 0.0) || !std::isfinite(denominator)) {
    Fail(routine, Hm0 == 0.0 ? "no energy period of a spectrum without energy"
                             : "no energy period without a density");
  }
  Te = WavePower * 201.06192982974676 / denominator;
  for (double v : {Hm0, T_10, T01, T02, SpectrumWidth4, SpectrumWidth2, WavePower, Te}) {
    if (!std::isfinite(v)) Fail(routine, "a spectral parameter is not finite");
  }
}
