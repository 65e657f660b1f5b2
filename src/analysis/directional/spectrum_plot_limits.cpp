/*
 * Works out the axis limits of a file's spectrum charts. The BDM and MLM entry points pass their
 * own success flag and spectra to the shared PlotLimits, which sums the energy in one pass and
 * then finds the 99 % frequency and the peak in a second.
 */
#include "analysis/directional/spectrum_plot_limits.h"

#include <algorithm>
#include <cmath>

// Samples per kept value, less one: 100 / 40 = 2.5 gives 2, while the whole ratio 100 / 50 = 2
// gives 1. Writing the test as !(x > 0.0) also turns away NaN, and the 2e9 bound keeps the cast
// within 32 bits.
std::int32_t DownSamplingStepOf(bool EnableDownSampling, double SampleFreq,
                                double DownSamplingFrequency) {
  if (!EnableDownSampling || !(DownSamplingFrequency > 0.0)) return 0;
  const double r = SampleFreq / DownSamplingFrequency;
  if (!std::isfinite(r) || r < 1.0 || r > 2e9) return 0;
  const double fl = std::floor(r);
  return static_cast<std::int32_t>(fl != r ? fl : std::nearbyint(r) - 1.0);
}

namespace {
bool PlotLimits(const T3DWaveAnalysisResultsInputRecord& Input, bool Succesfull, std::int32_t N,
                const TDynamicVectorSingle& Incident, const TDynamicVectorSingle& Reflected,
                std::int32_t& DownSamplingStep, double& MaxFrequency, double& MaxSpectralDensity) {
  // Set before any return, so the step is valid even when the result is false.
  DownSamplingStep =
      DownSamplingStepOf(Input.EnableDownSampling, Input.SampleFreq, Input.DownSamplingFrequency);
  MaxSpectralDensity = 0.0;
  if (!Succesfull) {
    MaxFrequency = 1.0;
    return true;
  }
  MaxFrequency = 0.0;
  if (N < 2 || !(Input.LengthScale > 0.0)) return false;
  const std::size_t count =
      std::min({static_cast<std::size_t>(N / 2), Incident.size(), Reflected.size()});
  // Uses the rate really reached, not the requested one: 100 Hz with step 2 is 33.33 Hz, even if
  // 40 was asked for.
  const double df = Input.SampleFreq / (DownSamplingStep + 1) / std::sqrt(Input.LengthScale) / N;
  double total = 0.0;
  for (std::size_t i = 0; i < count; ++i) total += double(Incident[i]) + double(Reflected[i]);
  double running = 0.0;
  double f99 = 0.0;
  double fPeak = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double f = static_cast<double>(i) * df;
    // Tested before adding, so f99 ends on the bin that reaches 99 %.
    if (running < 0.99 * total) {
      running += double(Incident[i]) + double(Reflected[i]);
      f99 = f;
    }
    // The strict comparison lets the lowest of equal peaks set fPeak.
    if (Incident[i] > MaxSpectralDensity) {
      MaxSpectralDensity = Incident[i];
      fPeak = f;
    }
    if (Reflected[i] > MaxSpectralDensity) {
      MaxSpectralDensity = Reflected[i];
      fPeak = f;
    }
  }
  MaxFrequency = std::max(f99, 3.0 * fPeak);
  // Energy in bin 0 alone also ends here, since its frequency is 0.
  if (!std::isfinite(MaxFrequency) || !std::isfinite(MaxSpectralDensity) || !(MaxFrequency > 0.0)) {
    MaxFrequency = 0.0;
    return false;
  }
  return true;
}
}  // namespace

bool GetBDMSpectrumPlotLimits(const T3DWaveAnalysisResultsInputRecord& Input,
                              const T3DWaveAnalysisResultsOutputRecord& Output,
                              std::int32_t& DownSamplingStep, double& MaxFrequency,
                              double& MaxSpectralDensity) {
  return PlotLimits(Input, Output.SuccesfullBDM, Output.DataNoInFFTBlock,
                    Output.SeriesIncidentSpectraBDMArray, Output.SeriesReflectedSpectraBDMArray,
                    DownSamplingStep, MaxFrequency, MaxSpectralDensity);
}

bool GetMLMSpectrumPlotLimits(const T3DWaveAnalysisResultsInputRecord& Input,
                              const T3DWaveAnalysisResultsOutputRecord& Output,
                              std::int32_t& DownSamplingStep, double& MaxFrequency,
                              double& MaxSpectralDensity) {
  return PlotLimits(Input, Output.SuccesfullMLM, Output.DataNoInFFTBlock,
                    Output.SeriesIncidentSpectraMLMArray, Output.SeriesReflectedSpectraMLMArray,
                    DownSamplingStep, MaxFrequency, MaxSpectralDensity);
}
