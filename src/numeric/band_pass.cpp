#include "numeric/band_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/tapering.h"
#include "types/errors.h"

void CalcBandPassCutOffFrequencies(const TDynamicVector& Spectrum, double SampleFreq,
                                   const TBandPassOptions& Options, double& CutOffLowBound,
                                   double& CutOffTopBound) {
  const double LengthScale = Options.LengthScale;
  const bool DoHighPassFiltfpDependent = Options.DoHighPassFiltfpDependent;
  const bool DoHighPassFiltfpIndependent = Options.DoHighPassFiltfpIndependent;
  const bool DoLowPassFiltfpDependent = Options.DoLowPassFiltfpDependent;
  const bool DoLowPassFiltfpIndependent = Options.DoLowPassFiltfpIndependent;
  const double CutOffLowBoundLimit = Options.CutOffLowBoundLimit;
  const double CutOffTopBoundLimit = Options.CutOffTopBoundLimit;
  const double CutOffLowBoundLimitFactor = Options.CutOffLowBoundLimitFactor;
  const double CutOffTopBoundLimitFactor = Options.CutOffTopBoundLimitFactor;
  const int LowPassFiltfpIndependentScale = Options.LowPassFiltfpIndependentScale;
  const int HighPassFiltfpIndependentScale = Options.HighPassFiltfpIndependentScale;
  const int LowPassMinMax = Options.LowPassMinMax;
  const int HighPassMinMax = Options.HighPassMinMax;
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

bool BandPassResultsReusable(const TBandPassOptions& o, const TBandPassOptions& n) {
  if (o.DoHighPassFiltfpDependent != n.DoHighPassFiltfpDependent ||
      o.DoHighPassFiltfpIndependent != n.DoHighPassFiltfpIndependent ||
      o.DoLowPassFiltfpDependent != n.DoLowPassFiltfpDependent ||
      o.DoLowPassFiltfpIndependent != n.DoLowPassFiltfpIndependent)
    return false;
  if (n.DoHighPassFiltfpIndependent &&
      (o.CutOffLowBoundLimit != n.CutOffLowBoundLimit ||
       o.HighPassFiltfpIndependentScale != n.HighPassFiltfpIndependentScale))
    return false;
  if (n.DoLowPassFiltfpIndependent &&
      (o.CutOffTopBoundLimit != n.CutOffTopBoundLimit ||
       o.LowPassFiltfpIndependentScale != n.LowPassFiltfpIndependentScale))
    return false;
  if (n.DoHighPassFiltfpDependent && o.CutOffLowBoundLimitFactor != n.CutOffLowBoundLimitFactor)
    return false;
  if (n.DoLowPassFiltfpDependent && o.CutOffTopBoundLimitFactor != n.CutOffTopBoundLimitFactor)
    return false;
  if (n.DoLowPassFiltfpDependent && n.DoLowPassFiltfpIndependent &&
      o.LowPassMinMax != n.LowPassMinMax)
    return false;
  if (n.DoHighPassFiltfpDependent && n.DoHighPassFiltfpIndependent &&
      o.HighPassMinMax != n.HighPassMinMax)
    return false;
  return true;
}

std::string ShortenedSeriesNote(int SamplesCut, std::size_t SamplesBefore) {
  if (SamplesCut <= 0) return {};
  return "The band-pass filter cut " + std::to_string(SamplesCut) + " of " +
         std::to_string(SamplesBefore) +
         " samples from the end of the series to reach a fast FFT length";
}

int BandPassFilterFFT(TDynamicVector& Series, int TaperPoints, bool Shorten, double SampleFreq,
                      double FLow, double FHigh, bool& Cancel) {
  int n = static_cast<int>(Series.size());
  int cut = 0;
  if (Shorten && n > 0) {
    const int shortened = FindFFTLengthWithMostFactors(n, 0.5, false);
    if (shortened > 0 && shortened < n) {
      cut = n - shortened;
      n = shortened;
      Series.resize(static_cast<std::size_t>(n));
    }
  }
  if (n < 1) return cut;
  LinearTaper(n, static_cast<double>(TaperPoints) / n, Series);

  // Only the bins 0 .. n div 2 of the real series' transform are held; the others mirror them.
  const auto plan = fft_engine::GetRealPlan(static_cast<std::size_t>(n));
  const fft_engine::TCancelFlag cancel{&Cancel, nullptr};
  // The transform's buffer of the thread, kept from record to record (a run's workers keep their
  // threads): it only grows, so later records neither allocate nor clear it. It is written whole
  // before it is read.
  thread_local TDynamicVectorComplex y;
  const std::size_t bins = static_cast<std::size_t>(n / 2 + 1);
  if (y.size() < bins) y.resize(bins);
  if (!fft_engine::ExecuteRealForward(*plan, Series.data(), y.data(), 1.0 / n, cancel) ||
      cancel.Set())
    return cut;
  // Bin j (1 .. n div 2) at f_j = j SampleFreq / n is removed when f_j < FLow or f_j > FHigh.
  const auto frequency = [&](std::size_t j) { return static_cast<double>(j) * SampleFreq / n; };
  const std::size_t top = bins - 1;
  if (SampleFreq > 0.0 && std::isfinite(SampleFreq)) {
    // f_j rises with j: the bins below FLow are those before the first bin that is not, the
    // bins above FHigh those from the first bin that is. Both ends are found from an estimate
    // and checked with the same tests; the bins are cleared in two blocks.
    const auto near = [top](double estimate) {
      if (!(estimate > 1.0)) return std::size_t{1};
      if (!(estimate < static_cast<double>(top))) return top + 1;
      return static_cast<std::size_t>(estimate);
    };
    std::size_t first = near(FLow / SampleFreq * n);
    while (first > 1 && !(frequency(first - 1) < FLow)) --first;
    while (first <= top && frequency(first) < FLow) ++first;
    std::size_t end = std::isnan(FHigh) ? top + 1 : near(FHigh / SampleFreq * n);
    while (end > 1 && frequency(end - 1) > FHigh) --end;
    while (end <= top && !(frequency(end) > FHigh)) ++end;
    std::fill(y.begin() + 1, y.begin() + static_cast<std::ptrdiff_t>(first), TComplex{0.0, 0.0});
    std::fill(y.begin() + static_cast<std::ptrdiff_t>(end),
              y.begin() + static_cast<std::ptrdiff_t>(bins), TComplex{0.0, 0.0});
  } else {
    for (std::size_t j = 1; j <= top; ++j) {
      const double f = frequency(j);
      if (f < FLow || f > FHigh) y[j] = {0.0, 0.0};
    }
  }
  // The series has been read whole: the filtered series goes straight into it.
  fft_engine::ExecuteRealInverse(*plan, y.data(), Series.data(), 1.0, cancel);
  return cut;
}
