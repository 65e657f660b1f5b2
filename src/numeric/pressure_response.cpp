#include "numeric/pressure_response.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/record_extension.h"
#include "numeric/tapering.h"
#include "types/errors.h"

namespace {

constexpr double Pi = std::numbers::pi;

fft_engine::TCancelFlag Flag(const bool& cancel) { return {&cancel, nullptr}; }
fft_engine::TCancelFlag Flag(const std::atomic<bool>& cancel) { return {nullptr, &cancel}; }

template <typename CancelFlag>
void Convert(TDynamicVector& Series, std::int32_t TaperSamples, bool TrimToFFTLength,
             double SampleFreq, double Scale, double Elevation, double Depth, double CutOff,
             bool UseCutOff, const CancelFlag& Cancel) {
  if (Series.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw EMarelogError("Series too long for pressure conversion");
  }
  if (!(std::isfinite(SampleFreq) && SampleFreq > 0.0)) {
    throw EMarelogError("Invalid sample frequency for pressure conversion");
  }
  std::int32_t m = static_cast<std::int32_t>(Series.size());
  if (m == 0) return;
  if (TrimToFFTLength) {
    m = FindFFTLengthWithMostFactors(m, 0.5, true);
    Series.resize(static_cast<std::size_t>(m));
  }
  LinearTaper(m, static_cast<double>(TaperSamples) / m, Series);

  // The hydrostatic part comes off before the transform (in place: no copy of a long record),
  // and goes back on when the conversion is cancelled there. The real series' transform is held
  // in its bins 0 .. m div 2 (the thread's scratch, kept for its next channel); the others
  // mirror them.
  const double shift = Elevation * Scale;
  for (std::int32_t i = 0; i < m; ++i) Series[i] += shift;
  const auto plan = fft_engine::GetRealPlan(static_cast<std::size_t>(m));
  const fft_engine::TCancelFlag cancel = Flag(Cancel);
  TComplex* spectrum = fft_engine::ThreadScratch(0, static_cast<std::size_t>(m / 2 + 1));
  if (!fft_engine::ExecuteRealForward(*plan, Series.data(), spectrum, 1.0 / m, cancel) ||
      cancel.Set()) {
    for (std::int32_t i = 0; i < m; ++i) Series[i] -= shift;
    return;
  }

  // Both halves of every line get the same factor; the mean goes, and for an even length the
  // Nyquist line, which has no mirror.
  // Between bed and still water the amplification grows with frequency: once it is well past
  // the cut-off (twice the limit, far beyond the wave length's tolerance) every higher line is
  // cut off too, and the dispersion relation is not solved for them.
  const std::int32_t half = m / 2;
  const bool monotone =
      UseCutOff && Elevation <= 0.0 && Elevation >= -Depth && Scale > 0.0 && CutOff > 0.0;
  const double limit = CutOff / Scale, beyond = 2.0 * limit;
  std::int32_t j = 1;
  for (; j <= half; ++j) {
    // The uncut factor, then the cut-off as PressureToElevationFactor applies it.
    const double uncut =
        PressureToElevationFactor(j * SampleFreq / m, Scale, Depth, Elevation, CutOff, false);
    const double factor = UseCutOff && uncut > limit ? 0.0 : uncut;
    spectrum[j].re *= factor;
    spectrum[j].im *= factor;
    if (monotone && uncut > beyond) {
      ++j;
      break;
    }
  }
  for (; j <= half; ++j) spectrum[j] = {0.0, 0.0};
  spectrum[0] = {0.0, 0.0};
  if (m % 2 == 0) spectrum[half] = {0.0, 0.0};

  fft_engine::ExecuteRealInverse(*plan, spectrum, Series.data(), 1.0, cancel);
}

}  // namespace

double PressureToElevationFactor(double Frequency, double Scale, double Depth, double Elevation,
                                 double CutOff, bool UseCutOff) {
  double factor;
  if (Frequency <= 0.0) {
    factor = 1.0 / Scale;  // the shallow-water limit: hydrostatic pressure of the elevation
  } else {
    const double k = 2.0 * Pi / LinearWaveLength(1.0 / Frequency, Depth);
    if (k * Depth < 500.0) {
      factor = 1.0 / (Scale * std::cosh(k * (Elevation + Depth)) / std::cosh(k * Depth));
    } else {
      factor = 1.0 / (Scale * std::exp(k * Elevation));
    }
  }
  if (UseCutOff && factor > CutOff / Scale) factor = 0.0;
  if (!std::isfinite(factor)) factor = 0.0;  // amplification beyond any representable value
  return factor;
}

void PlotPressureTransferFunction(double FMax, double Scale, double Depth, double Elevation,
                                  double CutOff, bool UseCutOff, TPointSeriesSink& Series) {
  for (int i = 1; i <= 10000; ++i) {
    const double f = FMax * i / 10000.0;
    Series.AddXY(f,
                 PressureToElevationFactor(f, Scale, Depth, Elevation, CutOff, UseCutOff) * Scale);
  }
}

void ConvertPressureSeriesToElevation(TDynamicVector& Series, std::int32_t TaperSamples,
                                      bool TrimToFFTLength, double SampleFreq, double Scale,
                                      double Elevation, double Depth, double CutOff, bool UseCutOff,
                                      const std::atomic<bool>& Cancel) {
  Convert(Series, TaperSamples, TrimToFFTLength, SampleFreq, Scale, Elevation, Depth, CutOff,
          UseCutOff, Cancel);
}

void ConvertPressureSeriesToElevation(TDynamicVector& Series, std::int32_t TaperSamples,
                                      bool TrimToFFTLength, double SampleFreq, double Scale,
                                      double Elevation, double Depth, double CutOff, bool UseCutOff,
                                      const bool& Cancel) {
  Convert(Series, TaperSamples, TrimToFFTLength, SampleFreq, Scale, Elevation, Depth, CutOff,
          UseCutOff, Cancel);
}

TPressureConversionReport ConvertPressureRecordToElevation(TDynamicVector& Series,
                                                           const TPressureConversion& C,
                                                           const std::atomic<bool>& Cancel) {
  TPressureConversionReport report;
  if (!(std::isfinite(C.SampleFreq) && C.SampleFreq > 0.0))
    throw EMarelogError("The sample frequency must be greater than zero");
  if (!(std::isfinite(C.Depth) && C.Depth > 0.0))
    throw EMarelogError("The water depth must be greater than zero");
  if (!(std::isfinite(C.Scale) && C.Scale > 0.0))
    throw EMarelogError("The density of the water must be greater than zero");
  if (!std::isfinite(C.Elevation) || C.Elevation > 0.0)
    throw EMarelogError("The pressure transducer lies above the still water level");
  if (C.Elevation < -C.Depth) throw EMarelogError("The pressure transducer lies below the bed");
  if (C.DecimationStep < 0) throw EMarelogError("Invalid down-sampling step");
  const std::size_t N = Series.size();
  if (N == 0) return report;
  if (N > static_cast<std::size_t>(1) << 31)
    throw EMarelogError("Series too long for pressure conversion");

  double mean = 0.0;
  for (const double v : Series) mean += v;
  mean /= static_cast<double>(N);
  const std::size_t F = ExtendedRecordLength(N);
  TDynamicVector work(F);
  ExtendRecord(Series.data(), N, mean, RecordPadding(N), work.data(), F);
  const auto plan = fft_engine::GetRealPlan(F);
  const fft_engine::TCancelFlag cancel = Flag(Cancel);
  TComplex* spectrum = fft_engine::ThreadScratch(0, F / 2 + 1);
  if (!fft_engine::ExecuteRealForward(*plan, work.data(), spectrum, 1.0 / static_cast<double>(F),
                                      cancel) ||
      cancel.Set())
    return report;

  // Between bed and still water the amplification grows with frequency: once it is well past
  // the limit every higher line is left out too, without solving the dispersion relation.
  const std::size_t half = F / 2;
  const double keep = static_cast<double>(C.DecimationStep + 1);
  const double nyquistKept = C.SampleFreq / (2.0 * keep);
  const double limit = (C.UseCutOff ? C.CutOff : kMaxPressureAmplification) / C.Scale;
  const bool monotone = limit > 0.0;
  const double df = C.SampleFreq / static_cast<double>(F);
  if (C.DecimationStep > 0) report.AntiAliasFrom = std::ceil(nyquistKept / df) * df;
  std::size_t j = 1;
  for (; j <= half; ++j) {
    const double f = static_cast<double>(j) * df;
    if (C.DecimationStep > 0 && f >= nyquistKept) break;
    const double uncut = PressureToElevationFactor(f, C.Scale, C.Depth, C.Elevation, 0.0, false);
    double factor = uncut;
    if (!(uncut <= limit)) {
      factor = 0.0;
      double& from = C.UseCutOff ? report.CutOffFrom : report.BoundedFrom;
      if (from == 0.0) from = f;
    }
    spectrum[j].re *= factor;
    spectrum[j].im *= factor;
    if (monotone && uncut > 2.0 * limit) {
      ++j;
      break;
    }
  }
  for (; j <= half; ++j) spectrum[j] = {0.0, 0.0};
  spectrum[0] = {0.0, 0.0};
  if (F % 2 == 0) spectrum[half] = {0.0, 0.0};
  if (!fft_engine::ExecuteRealInverse(*plan, spectrum, work.data(), 1.0, cancel) || cancel.Set())
    return report;
  const std::size_t step = static_cast<std::size_t>(C.DecimationStep) + 1;
  const std::size_t count = (N - 1) / step + 1;
  for (std::size_t k = 0; k < count; ++k) Series[k] = work[k * step];
  Series.resize(count);
  return report;
}
