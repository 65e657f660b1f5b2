#include "numeric/band_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/tapering.h"
#include "types/errors.h"

void CalcBandPassCutOffFrequencies(
    const TDynamicVector& Spectrum, double SampleFreq, double LengthScale,
    bool DoHighPassFiltfpDependent, bool DoHighPassFiltfpIndependent, bool DoLowPassFiltfpDependent,
    bool DoLowPassFiltfpIndependent, double CutOffLowBoundLimit, double CutOffTopBoundLimit,
    double CutOffLowBoundLimitFactor, double CutOffTopBoundLimitFactor,
    int LowPassFiltfpIndependentScale, int HighPassFiltfpIndependentScale, int LowPassMinMax,
    int HighPassMinMax, double& CutOffLowBound, double& CutOffTopBound) {
  CutOffLowBound = 0.0;
  CutOffTopBound = 1e99;
  const bool peakNeeded = DoHighPassFiltfpDependent || DoLowPassFiltfpDependent;
  const bool scaleNeeded = peakNeeded ||
                           (DoHighPassFiltfpIndependent && HighPassFiltfpIndependentScale == 0) ||
                           (DoLowPassFiltfpIndependent && LowPassFiltfpIndependentScale == 0);
  if (scaleNeeded && !(LengthScale > 0.0 && std::isfinite(LengthScale))) {
    throw EMarelogError("The length scale must be greater than 0 to scale the cut-off frequencies");
  }
  const double root = scaleNeeded ? std::sqrt(LengthScale) : 1.0;

  if (DoHighPassFiltfpIndependent) {
    CutOffLowBound =
        HighPassFiltfpIndependentScale != 0 ? CutOffLowBoundLimit : CutOffLowBoundLimit / root;
  }
  if (DoLowPassFiltfpIndependent) {
    CutOffTopBound =
        LowPassFiltfpIndependentScale != 0 ? CutOffTopBoundLimit : CutOffTopBoundLimit / root;
  }
  if (!peakNeeded) return;

  // The peak within the fixed bounds; ties keep the lower frequency.
  const std::size_t n = Spectrum.size();
  double fp = 0.0, maximum = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    const double f = static_cast<double>(i) * SampleFreq / root / (2.0 * static_cast<double>(n));
    if (CutOffLowBound < f && f < CutOffTopBound && Spectrum[i] > maximum) {
      maximum = Spectrum[i];
      fp = f;
    }
  }
  // Without a peak a cut-off that follows it would be 0: an upper one would leave nothing but the
  // mean of the record, a lower one no high-pass filter at all.
  bool missingPeakUsed = false;
  if (DoHighPassFiltfpDependent) {
    const double w = fp * CutOffLowBoundLimitFactor;
    if (DoHighPassFiltfpIndependent) {
      if (HighPassMinMax == 0 && w < CutOffLowBound) {
        CutOffLowBound = w;
        missingPeakUsed = missingPeakUsed || fp == 0.0;
      } else if (HighPassMinMax == 1 && w > CutOffLowBound) {
        CutOffLowBound = w;
      }
    } else {
      CutOffLowBound = w;
      missingPeakUsed = missingPeakUsed || fp == 0.0;
    }
  }
  if (DoLowPassFiltfpDependent) {
    const double v = fp * CutOffTopBoundLimitFactor;
    if (DoLowPassFiltfpIndependent) {
      if (LowPassMinMax == 0 && v < CutOffTopBound) {
        CutOffTopBound = v;
        missingPeakUsed = missingPeakUsed || fp == 0.0;
      } else if (LowPassMinMax == 1 && v > CutOffTopBound) {
        CutOffTopBound = v;
      }
    } else {
      CutOffTopBound = v;
      missingPeakUsed = missingPeakUsed || fp == 0.0;
    }
  }
  if (missingPeakUsed) {
    throw EMarelogError(
        "No spectral peak found between the cut-off limits (no positive spectral value), so the "
        "cut-off frequencies that follow the peak frequency cannot be set");
  }
  if (!std::isfinite(CutOffLowBound) || std::isnan(CutOffTopBound)) {
    throw EMarelogError("The cut-off frequencies of the band-pass filter are not finite numbers");
  }
}

namespace {

// exp(-2 pi i k / n) for k = 0 .. n/2, kept per thread for the last length: the channels of one
// file share their length.
const TDynamicVectorComplex& HalfTwiddles(int n) {
  thread_local int cachedLength = 0;
  thread_local TDynamicVectorComplex cached;
  if (n != cachedLength) {
    const int half = n / 2;
    cached.resize(static_cast<std::size_t>(half) + 1);
    for (int k = 0; k <= half; ++k) {
      const double a = 2.0 * std::numbers::pi * k / n;
      cached[static_cast<std::size_t>(k)] = {std::cos(a), -std::sin(a)};
    }
    cachedLength = n;
  }
  return cached;
}

TComplex Mul(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
TComplex Conj(const TComplex& a) { return {a.re, -a.im}; }

// The filter of an even number n of real samples through transforms of n/2 points: even samples
// as the real, odd samples as the imaginary part, separated and joined by the symmetry of real
// spectra.
void BandPassEvenLength(TDynamicVector& Series, int n, double SampleFreq, double FLow, double FHigh,
                        bool& Cancel) {
  const int m = n / 2;
  const std::size_t um = static_cast<std::size_t>(m);
  // Buffers kept per thread: every channel of a file has the same length.
  thread_local TDynamicVectorComplex z, Z, work, X;
  z.resize(um);
  Z.resize(um);
  work.resize(um);
  X.resize(um + 1);
  for (std::size_t k = 0; k < um; ++k) z[k] = {Series[2 * k], Series[2 * k + 1]};
  MixedRadixFFT(z, Z, work, m, Cancel);
  if (Cancel) return;
  const TDynamicVectorComplex& w = HalfTwiddles(n);
  // X[k] = E[k] + w^k O[k] with E, O the transforms of the even and odd samples.
  for (int k = 0; k <= m; ++k) {
    const TComplex a = Z[k == m ? 0 : static_cast<std::size_t>(k)];
    const TComplex b = Conj(Z[k == 0 ? 0 : static_cast<std::size_t>(m - k)]);
    const TComplex e = {(a.re + b.re) / 2.0, (a.im + b.im) / 2.0};
    const TComplex o = {(a.im - b.im) / 2.0, -(a.re - b.re) / 2.0};  // (a - b) / 2i
    X[static_cast<std::size_t>(k)] = {e.re, e.im};
    const TComplex t = Mul(w[static_cast<std::size_t>(k)], o);
    X[static_cast<std::size_t>(k)].re += t.re;
    X[static_cast<std::size_t>(k)].im += t.im;
  }
  for (int j = 1; j <= m; ++j) {
    const double f = j * SampleFreq / n;
    if (f < FLow || f > FHigh) X[static_cast<std::size_t>(j)] = {0.0, 0.0};
  }
  // Back: E'[k] = (Y[k] + conj Y[m-k]) / 2, O'[k] = (Y[k] - conj Y[m-k]) conj(w^k) / 2.
  for (int k = 0; k < m; ++k) {
    const TComplex a = X[static_cast<std::size_t>(k)];
    const TComplex b = Conj(X[static_cast<std::size_t>(m - k)]);
    const TComplex e = {(a.re + b.re) / 2.0, (a.im + b.im) / 2.0};
    const TComplex o =
        Mul({(a.re - b.re) / 2.0, (a.im - b.im) / 2.0}, Conj(w[static_cast<std::size_t>(k)]));
    z[static_cast<std::size_t>(k)] = {e.re - o.im, e.im + o.re};  // E' + i O'
  }
  MixedRadixFFT(z, Z, work, -m, Cancel);
  if (Cancel) return;
  for (std::size_t k = 0; k < um; ++k) {
    Series[2 * k] = Z[k].re;
    Series[2 * k + 1] = Z[k].im;
  }
}

}  // namespace

void BandPassFilterFFT(TDynamicVector& Series, int TaperPoints, bool Shorten, double SampleFreq,
                       double FLow, double FHigh, bool& Cancel) {
  int n = static_cast<int>(Series.size());
  if (Shorten && n > 0) {
    n = FindFFTLengthWithMostFactors(n, 0.5, false);
    Series.resize(static_cast<std::size_t>(n));
  }
  if (n < 1) return;
  LinearTaper(n, static_cast<double>(TaperPoints) / n, Series);
  if (n % 2 == 0 && n >= 4) {
    BandPassEvenLength(Series, n, SampleFreq, FLow, FHigh, Cancel);
    return;
  }

  TDynamicVectorComplex x(static_cast<std::size_t>(n)), y(x.size()), work(x.size());
  for (int i = 0; i < n; ++i) x[i] = {Series[i], 0.0};
  MixedRadixFFT(x, y, work, n, Cancel);
  if (Cancel) return;
  for (int j = 1; j <= n / 2; ++j) {
    const double f = j * SampleFreq / n;
    if (f < FLow || f > FHigh) {
      y[j] = {0.0, 0.0};
      y[n - j] = {0.0, 0.0};
    }
  }
  MixedRadixFFT(y, x, work, -n, Cancel);
  if (Cancel) return;
  for (int i = 0; i < n; ++i) Series[i] = x[i].re;
}
