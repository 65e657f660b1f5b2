#include "numeric/pressure_response.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/linear_wave_theory.h"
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
