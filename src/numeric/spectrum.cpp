/*
 * Turns real-valued series into one-sided power density spectra and reduces such a spectrum to
 * sea-state figures. A spectrum comes either from a single transform over the whole record or as a
 * sum over overlapping, optionally tapered blocks; both use the same density scaling, with bin 0
 * at a quarter of the general factor. The two public Welch overloads differ only in the type of
 * cancel flag and share one implementation. The parameter routine works on a finished spectrum and
 * needs the block length and sample frequency it was made with, since the bin width is derived
 * from them. Bad arguments and non-finite results leave as EMarelogError.
 */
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

// |X_j|^2 of the 1/N-scaled transform of n real samples, j = 0 .. n div 2 - 1, into power
// (the caller's buffers, so that Welch reuses them).
void BinPowers(const fft_engine::TRealPlan& plan, const double* data, TDynamicVectorComplex& c,
               double* power) {
  const std::size_t n = plan.N;
  // The transform yields n / 2 + 1 bins, but only the first n / 2 are turned into powers, so for
  // even n the bin at half the sample frequency is dropped.
  c.resize(n / 2 + 1);
  fft_engine::ExecuteRealForward(plan, data, c.data(), 1.0 / static_cast<double>(n));
  for (std::size_t j = 0; j < n / 2; ++j) power[j] = c[j].re * c[j].re + c[j].im * c[j].im;
}

void Periodogram(double sampleFreq, std::int32_t n, const double* data, TDynamicVectorComplex& c,
                 TDynamicVector& spectrum) {
  const std::size_t half = static_cast<std::size_t>(n / 2);
  spectrum.resize(half);
  BinPowers(*fft_engine::GetRealPlan(static_cast<std::size_t>(n)), data, c, spectrum.data());
  const double df = sampleFreq / n;
  for (std::size_t j = 0; j < half; ++j) spectrum[j] = 2.0 * spectrum[j] / df;
  // Bin 0 ends as |X_0|^2 / (2 df): a constant series of 3 with df = 0.5 gives 2 * 9 / 0.5 / 4 =
  // 9.
  if (half > 0) spectrum[0] /= 4.0;
}

void CheckSampleFreq(const char* routine, double sampleFreq) {
  if (!std::isfinite(sampleFreq) || sampleFreq <= 0.0) {
    Fail(routine, "the sample frequency must be greater than 0");
  }
}

// Checks the options, lays out the blocks, then adds each block's scaled powers straight into
// spectrum, so no division is left for the end. Errors are thrown; failed is only cleared.
void Welch(const TWelchOptions& options, const TDynamicVector& data, TDynamicVector& spectrum,
           bool& failed, fft_engine::TCancelFlag cancel) {
  const bool allFrequencies = options.AllFrequencies;
  const double sampleFreq = options.SampleFreq, overlap = options.Overlap,
               taperWidth = options.TaperWidth, fMin = options.FMin, fMax = options.FMax;
  const std::int32_t nData = options.NData, blockLength = options.BlockLength;
  const char* routine = "CalcSpectrumWelch";
  failed = false;
  CheckSampleFreq(routine, sampleFreq);
  if (blockLength < 2) Fail(routine, "the block length must be at least 2");
  if (nData < 1) Fail(routine, "no samples");
  if (static_cast<std::size_t>(nData) > data.size()) {
    Fail(routine, "more samples asked than the series holds");
  }
  if (!std::isfinite(overlap)) Fail(routine, "the overlap is not a number");
  // A block length of 1024 with overlap 0.5 gives a step of 512. An overlap of 1 gives step 0 and
  // is refused, while a negative overlap gives a step longer than the block.
  const std::int32_t step = RoundToInt((1.0 - overlap) * blockLength);
  if (step < 1) Fail(routine, "the overlap leaves no step between blocks");
  // The real block count m divides the sum; Ceil(m) blocks are taken, counted exactly.
  double m = 0.0;
  std::int64_t blocks = 1;
  if (nData <= blockLength) {
    // A record shorter than a block counts as a fraction: 100 samples in a block of 400 give m =
    // 0.25, so the one padded block is weighted four times as much.
    m = static_cast<double>(nData) / blockLength;
  } else {
    const std::int64_t extra = static_cast<std::int64_t>(nData) - blockLength;
    m = static_cast<double>(extra) / step + 1.0;
    // Integer round-up of extra / step, plus the first block. With 1000 samples, blocks of 256 and
    // step 128, extra is 744, m is 6.8125 and blocks is 7; the last block starts at 768 and holds
    // 232 samples.
    blocks = (extra + step - 1) / step + 1;
  }
  const std::size_t half = static_cast<std::size_t>(blockLength / 2);
  spectrum.assign(half, 0.0);
  const double df = sampleFreq / blockLength;
  // The bins that are summed: f_j rises with j, so they form one run [jFirst, jEnd).
  std::size_t jFirst = half, jEnd = half;
  for (std::size_t j = 0; j < half; ++j) {
    const double f = static_cast<double>(j) * df;
    if (allFrequencies || (fMin <= f && f < fMax)) {
      if (jFirst == half) jFirst = j;
      jEnd = j + 1;
    }
  }
  // Everything a block needs is made once per call: the plan, the buffers, the taper weights of
  // a whole block (and of the trailing partial block when there is one).
  const auto plan = fft_engine::GetRealPlan(static_cast<std::size_t>(blockLength));
  const double factor = 2.0 / df / m, firstFactor = factor / 4.0;
  const bool tapered = taperWidth > 0.0;
  const TCosineTaper fullTaper(tapered ? blockLength : 0, taperWidth);
  TCosineTaper partTaper(0, 0.0);
  // Block b tapered and padded into block.
  const auto prepare = [&](std::int64_t b, double* block) {
    // The block count is limited so that start stays below nData; len is therefore at least 1 and
    // block[len - 1] below exists.
    const std::int64_t start = b * step;
    const std::int32_t len =
        static_cast<std::int32_t>(std::min<std::int64_t>(nData - start, blockLength));
    const double* source = data.data() + start;
    if (!tapered) {
      std::copy(source, source + len, block);
    } else if (len == blockLength) {
      fullTaper.Apply(source, block);
    } else {
      // The weights depend on the length, so they are rebuilt only when a partial block of another
      // length turns up.
      if (partTaper.Length() != len) partTaper = TCosineTaper(len, taperWidth);
      partTaper.Apply(source, block);
    }
    // The rest of a partial block repeats its last value, taken after tapering, rather than being
    // filled with zeros.
    for (std::int32_t i = len; i < blockLength; ++i) block[i] = block[len - 1];
  };
  // The periodogram's 2 |X_j|^2 / df (a quarter of it at j = 0), divided by m, with X scaled
  // by 1/N.
  const auto accumulate = [&](const TComplex* c) {
    std::size_t j = jFirst;
    if (j == 0 && j < jEnd) {
      spectrum[0] += (c[0].re * c[0].re + c[0].im * c[0].im) * firstFactor;
      ++j;
    }
    for (; j < jEnd; ++j) spectrum[j] += (c[j].re * c[j].re + c[j].im * c[j].im) * factor;
  };
  // A step longer than the block can run past the data before the last block.
  std::int64_t count = 0;
  while (count < blocks && count * step < nData) ++count;
  // An odd length has no half-length transform: its blocks go in pairs through one complex
  // transform.
  const bool paired = blockLength % 2 == 1;
  const std::size_t bins = half + 1;
  TDynamicVector blocks2(2 * static_cast<std::size_t>(blockLength));
  TDynamicVectorComplex c(2 * bins);
  double* blockA = blocks2.data();
  double* blockB = blocks2.data() + blockLength;
  const double scale = 1.0 / blockLength;
  for (std::int64_t b = 0; b < count;) {
    // Cancelling returns without an error: spectrum then holds the blocks summed so far, already
    // divided by the full m, and the check for finite values is skipped.
    if (cancel.Set()) return;
    prepare(b, blockA);
    // With an odd number of blocks the last one has no partner and takes the single transform
    // below.
    if (paired && b + 1 < count) {
      prepare(b + 1, blockB);
      fft_engine::ExecuteRealForwardPair(*plan, blockA, blockB, c.data(), c.data() + bins, scale);
      accumulate(c.data());
      accumulate(c.data() + bins);
      b += 2;
    } else {
      fft_engine::ExecuteRealForward(*plan, blockA, c.data(), scale);
      accumulate(c.data());
      b += 1;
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
  // Kept per thread, so repeated calls reuse the memory and concurrent calls do not share it.
  thread_local TDynamicVectorComplex c;
  Periodogram(SampleFreq, N, Data.data(), c, Spectrum);
}

void CalcSpectrumWelch(const TWelchOptions& Options, const TDynamicVector& Data,
                       TDynamicVector& Spectrum, bool& Failed, const bool& Cancel) {
  Welch(Options, Data, Spectrum, Failed, fft_engine::TCancelFlag{&Cancel, nullptr});
}

void CalcSpectrumWelch(const TWelchOptions& Options, const TDynamicVector& Data,
                       TDynamicVector& Spectrum, bool& Failed, const std::atomic<bool>& Cancel) {
  Welch(Options, Data, Spectrum, Failed, fft_engine::TCancelFlag{nullptr, &Cancel});
}

// Periods and widths come from bins strictly between FMin and FMax, whereas Hm0 and WavePower sum
// all bins from 1 up. Tp is written only if a bin in the band is positive, and WavePower only for
// a positive depth; otherwise the values already in Result stay, and Te is computed from that
// WavePower.
void CalcSpectralParametersInto(double FMin, double FMax, std::int32_t N, double SampleFreq,
                                double WaterDepth, double Density, const TDynamicVector& Spectrum,
                                TSpectralParameters& Result) {
  double& Hm0 = Result.Hm0;
  double& Tp = Result.Tp;
  double& T_10 = Result.T_10;
  double& T01 = Result.T01;
  double& T02 = Result.T02;
  double& SpectrumWidth4 = Result.SpectrumWidth4;
  double& SpectrumWidth2 = Result.SpectrumWidth2;
  double& WavePower = Result.WavePower;
  double& Te = Result.Te;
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
  // Starting at 1 leaves out the offset bin and keeps 1 / f and s / f finite.
  for (std::int32_t j = 1; j < half; ++j) {
    const double f = j * df;
    const double s = Spectrum[static_cast<std::size_t>(j)];
    if (FMin < f && f < FMax) {
      // The strict comparison keeps the lowest frequency when several bins share the peak value.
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
      // Ratio of group to phase speed: near 1 in shallow water, 0.5 in deep water. From kh = 250
      // the sinh term is far below rounding, and skipping it keeps sinh from overflowing.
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
  // Read once, so that WavePower and Te use the same value even if the setting changes meanwhile.
  const double g = GravityAcc.load(std::memory_order_relaxed);
  if (power) WavePower = Density * g * df * cgSum;
  T_10 = m0 > 0.0 ? mm1 / m0 : 0.0;
  T01 = m1 > 0.0 ? m0 / m1 : 0.0;
  T02 = m2 > 0.0 ? std::sqrt(m0 / m2) : 0.0;
  // Both widths are real by the Cauchy-Schwarz inequality; rounding must not make them NaN.
  SpectrumWidth4 =
      (m0 > 0.0 && m4 > 0.0) ? std::sqrt(std::max(0.0, 1.0 - m2 * m2 / (m0 * m4))) : 0.0;
  SpectrumWidth2 = m1 > 0.0 ? std::sqrt(std::max(0.0, m0 * m2 / (m1 * m1) - 1.0)) : 0.0;
  // Written as a negation so that NaN fails too; it must come before the square root.
  if (!(m0All >= 0.0))
    Fail(routine, "the spectrum holds negative values or values that are not numbers");
  Hm0 = 4.0 * std::sqrt(m0All);
  const double denominator = Density * g * g * Hm0 * Hm0;
  // Te divides by this, so a spectrum with zero energy ends in an error instead of a zero Te; the
  // fields set above have been written by then.
  if (!(denominator != 0.0) || !std::isfinite(denominator)) {
    Fail(routine, Hm0 == 0.0 ? "no energy period of a spectrum without energy"
                             : "no energy period without a density");
  }
  Te = WavePower * 201.06192982974676 / denominator;
  for (double v : {Hm0, T_10, T01, T02, SpectrumWidth4, SpectrumWidth2, WavePower, Te}) {
    if (!std::isfinite(v)) Fail(routine, "a spectral parameter is not finite");
  }
}
