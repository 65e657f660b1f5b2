/*
 * Prepares the data behind the frequency domain charts and edits the target spectra that override
 * them per channel. The point functions turn the results of irregular, regular or bichromatic
 * waves into chart series and axis limits, with frequencies in prototype scale; input that cannot
 * be drawn returns before Ok is set. The later functions change, reset or remove overrides in the
 * inputs, for one channel up to all channels of all files. They share small helpers that bound the
 * file and channel indices and grow the override lists.
 */
#include "analysis/timeseries/timeseries_chart_frequency.h"

#include <algorithm>
#include <cmath>

#include "types/mode_codes.h"
#include "types/rounding.h"

std::int32_t EffectiveSpectraPlotMode(std::int32_t SpectraPlotMode, std::int32_t WaveType) {
  return WaveTypeOf(WaveType) != TWaveType::Irregular ? 0 : SpectraPlotMode;
}

std::int32_t ElevationDownSamplingStep(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In) {
  return DownSamplingStep(In.EnableDownSampling, In.SampleFreq, In.DownSamplingFrequency);
}

// Rounds the frequency ratio up, so the thinned rate does not exceed the requested one: 100 Hz to
// 30 Hz gives 3.33 and a step of 4, 100 Hz to 50 Hz gives exactly 2. The negated comparisons also
// catch NaN, which falls back to a step of 1.
std::int32_t DownSamplingStep(bool Enable, double SampleFreq, double DownSamplingFrequency) {
  if (!Enable || !(DownSamplingFrequency > 0.0)) return 1;
  const double r = SampleFreq / DownSamplingFrequency;
  if (!std::isfinite(r) || !(r > 0.0)) return 1;
  const double fl = std::floor(r);
  return std::max<std::int32_t>(1, TruncToInt(r == fl ? r : fl + 1.0));
}

namespace {

// Starting from 0 makes an empty series give 0, and a NaN never replaces the running maximum.
double LargestY(const TXYSeries& s) {
  double m = 0.0;
  for (double y : s.y) m = std::max(m, y);
  return m;
}

// Leaves 10 % of headroom above the higher of the two series; 0 means there is nothing positive to
// scale by.
double MeasuredLeftMax(const TTsFreqChartSeries& r) {
  const double m = std::max(LargestY(r.Spectrum), LargestY(r.Error));
  return m > 0.0 ? 1.1 * m : 0.0;
}

// An infinite scale is refused too, as its square root would turn the frequency step into 0.
bool UsableScale(double LengthScale) { return LengthScale > 0.0 && std::isfinite(LengthScale); }

}  // namespace

TTsFreqChartSeries IrregularFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& Out,
    std::int32_t SpectraPlotMode) {
  TTsFreqChartSeries r;
  if (Out.SpectraArray.empty() || Out.DataNoInFFTBlock < 2 || !UsableScale(In.LengthScale) ||
      !(In.SampleFreq > 0.0)) {
    return r;
  }
  r.Ok = true;
  const std::int32_t k = ElevationDownSamplingStep(In);
  const std::int32_t N = Out.DataNoInFFTBlock;
  const std::size_t bins =
      std::min<std::size_t>(static_cast<std::size_t>(N / 2), Out.SpectraArray.size());
  // Dividing by the square root of the length scale converts model to prototype frequency. With
  // 100 Hz, step 1, scale 25 and N = 1000 the bin width is 100 / (5 × 1000) = 0.02 Hz.
  const double df = In.SampleFreq / (k * std::sqrt(In.LengthScale) * N);
  // Mode 0 moves each point to the left edge of its bin, half a bin below the frequency; other
  // modes keep the point on the frequency itself.
  const double h = SpectraPlotMode == 0 ? 0.5 : 0.0;
  double total = 0.0;
  for (std::size_t s = 0; s < bins; ++s) total += Out.SpectraArray[s];
  double sum = 0.0, f99 = 0.0, fp = 0.0, peak = 0.0;
  r.Spectrum.x.reserve(bins);
  r.Spectrum.y.reserve(bins);
  for (std::size_t s = 0; s < bins; ++s) {
    const double f = static_cast<double>(s) * df;
    const double S = Out.SpectraArray[s];
    // Finds the frequency where the running sum first reaches 99 % of the total. For values 60,
    // 39.5 and 0.5 the second bin lifts the sum to 99.5, so f99 stays at df.
    if (sum < 0.99 * total) {
      sum += S;
      f99 = f;
    }
    r.Spectrum.Add(f - h * df, S);
    // The strict comparison keeps the lowest frequency when several bins share the peak value.
    if (S > peak) {
      peak = S;
      fp = f;
    }
  }
  r.Peak = peak;
  // The axis reaches three peak frequencies, or further if the energy does: fp = 0.1 and f99 =
  // 0.25 give 0.3, while f99 = 0.4 gives 0.4.
  r.BottomMax = std::max(3.0 * fp, f99);
  return r;
}

// Covers the measured and the target peak with 10 % of headroom: 2 and 3 give 3.3. A result that
// is not positive and finite becomes 0.
double FreqChartLeftMax(double Peak, double TargetMax) {
  const double m = 1.1 * std::max(Peak, TargetMax);
  return m > 0.0 && std::isfinite(m) ? m : 0.0;
}

// Draws each harmonic as one narrow bin after K - 1 zero bins. With a period of 2 s, 100 Hz, scale
// 1 and M = 500, de is 0.1 and K is 5: zeros start at 0.05 to 0.35 and the first harmonic's bin
// starts at 0.45, centred on 0.5 Hz.
TTsFreqChartSeries RegularFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& Out) {
  TTsFreqChartSeries r;
  const std::size_t M = Out.ErrorSpectrum.size();
  if (Out.AmpFreqDomain.empty() || M == 0 || !(Out.WavePeriod > 0.0) ||
      !UsableScale(In.LengthScale) || !(In.SampleFreq > 0.0)) {
    return r;
  }
  const double e = 0.5;
  const double f0 = 1.0 / Out.WavePeriod;
  const double de = (In.SampleFreq / std::sqrt(In.LengthScale) / 2.0) / static_cast<double>(M);
  const double Kd = RoundHalfEven(f0 / de);
  // K = 0 would divide by zero below, and the upper bound limits how many zero points are added
  // per harmonic.
  if (!(Kd >= 1.0) || !std::isfinite(Kd) || Kd > 1e7) return r;
  const std::int64_t K = static_cast<std::int64_t>(Kd);
  // Slightly different from de unless the ratio is whole; it makes K bins span f0 exactly, so the
  // harmonics fall on bin centres.
  const double w = f0 / Kd;
  r.Ok = true;
  const std::size_t H = Out.AmpFreqDomain.size();
  for (std::size_t i = 0; i < H; ++i) {
    const double base = static_cast<double>(i) * Kd;
    for (std::int64_t j = 1; j < K; ++j) r.Spectrum.Add((base + j - e) * w, 0.0);
    const double a = Out.AmpFreqDomain[i];
    // The height over the width w gives an area of a²/2, the variance of a sine of amplitude a: a
    // = 0.2 and w = 0.1 give 0.2, hence 0.02.
    r.Spectrum.Add((base + Kd - e) * w, a * a / (2.0 * w));
  }
  // Starts at 1 to leave out the bin at zero frequency.
  for (std::size_t n = 1; n < M; ++n) r.Error.Add((n - e) * de, Out.ErrorSpectrum[n]);
  r.LeftMax = MeasuredLeftMax(r);
  // Ends half a fundamental frequency past the last harmonic: four harmonics of a 2 s wave give
  // 2.25 Hz.
  r.BottomMax = (static_cast<double>(H) + 0.5) / Out.WavePeriod;
  return r;
}

TTsFreqChartSeries BichromaticFreqChartPoints(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& Out) {
  TTsFreqChartSeries r;
  if (Out.AmpFreqDomain.empty() || !(Out.WavePeriod1 > 0.0) || !(Out.WavePeriod2 > 0.0) ||
      !UsableScale(In.LengthScale) || !(In.SampleFreq > 0.0)) {
    return r;
  }
  // The periods may be entered in either order: the bars are as wide as the distance of the two
  // frequencies allows, and the difference frequency is |f2 - f1|.
  const double f1 = 1.0 / Out.WavePeriod1, f2 = 1.0 / Out.WavePeriod2;
  // With f2 = 1, f1 = 0.8 gives min(0.04, 0.05) = 0.04, and f1 = 0.95 gives 0.0125. Equal
  // frequencies give 0, and no chart is made.
  const double w = std::min(0.04 * f2, std::abs(f2 - f1) / 4.0);
  if (!(w > 0.0)) return r;
  r.Ok = true;
  // The order must match the amplitude lists: multiples of f1, of f2, of their sum and of their
  // difference.
  const double base[4] = {f1, f2, f1 + f2, std::abs(f2 - f1)};
  const std::size_t lists = std::min<std::size_t>(4, Out.AmpFreqDomain.size());
  for (std::size_t l = 0; l < lists; ++l) {
    const auto& amps = Out.AmpFreqDomain[l];
    for (std::size_t i = 0; i < amps.size(); ++i) {
      const double fc = static_cast<double>(i + 1) * base[l];
      // The three points lie at fc - 0.5005 w, fc - 0.5 w and fc + 0.5 w. The tiny first step
      // keeps x increasing within the bar while it rises almost upright, and the height held over
      // w has the area a²/2.
      const double x = fc - 1.001 * w / 2.0;
      r.Spectrum.Add(x, 0.0);
      r.Spectrum.Add(x + 0.0005 * w, amps[i] * amps[i] / (2.0 * w));
      r.Spectrum.Add(x + 0.0005 * w + w, 0.0);
    }
  }
  const std::size_t M = Out.SpecErrorFreqDomain.size();
  if (M > 0) {
    const double de = (In.SampleFreq / std::sqrt(In.LengthScale) / 2.0) / static_cast<double>(M);
    for (std::size_t n = 1; n < M; ++n) r.Error.Add((n - 0.5) * de, Out.SpecErrorFreqDomain[n]);
  }
  r.LeftMax = MeasuredLeftMax(r);
  const double H0 = static_cast<double>(Out.AmpFreqDomain[0].size());
  const double H1 =
      Out.AmpFreqDomain.size() > 1 ? static_cast<double>(Out.AmpFreqDomain[1].size()) : 0.0;
  // Shows half a step past the last multiple of either primary frequency: three at 1.25 s and two
  // at 1 s give max(2.8, 2.5) = 2.8 Hz.
  r.BottomMax = std::max((H0 + 0.5) / Out.WavePeriod1, (H1 + 0.5) / Out.WavePeriod2);
  return r;
}

std::string FreqDomainNotPerformedMessage(std::int32_t WaveType) {
  return WaveType == kWaveTypeIrregular
             ? "Freq. domain analysis not successfully performed for that file. See comment field "
               "in table for error"
             : "Frequency domain analysis not successfully performed for that file. See comment "
               "field in table for error";
}

namespace {

std::int32_t ChannelCount(const TTimeSeriesFileInputs& In, std::size_t g) {
  return g < In.Gauge1ChannelNo.size() ? static_cast<std::int32_t>(In.Gauge1ChannelNo[g].size())
                                       : 0;
}

// The pointer leads into the inputs themselves, so edits through it take effect there; null means
// the file has no test parameters.
TSpecParameters2DArray* Overrides(TTimeSeriesFileInputs& In, std::size_t g) {
  return g < In.FilesTestParameters.size() ? &In.FilesTestParameters[g].ChannelSpecParOverride
                                           : nullptr;
}

void Grow(TSpecParameters2DArray& L, std::size_t Size) {
  if (L.size() < Size) L.resize(Size);
}

// A removed spectrum is a single entry marked -1, whereas ResetTargetSpectra leaves an empty list,
// so the two states stay distinguishable.
void RemoveEntry(TSpecParameters2DArray& L, std::size_t p) {
  Grow(L, p + 1);
  L[p].resize(1);
  L[p][0].Spectrum = -1;
}

// The smaller size ensures that each index below it has both a channel list and test parameters,
// which is why the loops may dereference Overrides unchecked.
std::size_t FileCount(const TTimeSeriesFileInputs& In) {
  return std::min(In.Gauge1ChannelNo.size(), In.FilesTestParameters.size());
}

}  // namespace

void ChangeTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                         TTargetScope Scope, const TDataFileTestParameters& Dialog) {
  if (FileNo < 0 || Ch < 0) return;
  const std::size_t f = static_cast<std::size_t>(FileNo), c = static_cast<std::size_t>(Ch);
  if (Scope == TTargetScope::ThisChannel) {
    // This scope takes over the dialog's whole record for the file; the other scopes copy just the
    // entry of channel Ch.
    if (f < Inputs.FilesTestParameters.size()) Inputs.FilesTestParameters[f] = Dialog;
    return;
  }
  if (c >= Dialog.ChannelSpecParOverride.size()) return;  // nothing set for the channel
  // Taken as a copy, so the lists can be resized below even if Dialog refers to a record inside
  // Inputs.
  const TSpecParametersArray entry = Dialog.ChannelSpecParOverride[c];
  switch (Scope) {
    case TTargetScope::AllChannelsInThisFile:
      if (auto* L = Overrides(Inputs, f)) {
        // Rebuilds the list to exactly the channel count, dropping longer remains; the scope for
        // all files only grows the lists and overwrites the channels in use.
        L->assign(static_cast<std::size_t>(ChannelCount(Inputs, f)), entry);
      }
      break;
    case TTargetScope::ThisChannelInAllFiles:
      for (std::size_t g = 0; g < FileCount(Inputs); ++g) {
        // Ch counts from 0, so Ch = 2 needs at least three channels, and a file with two is left
        // alone.
        if (ChannelCount(Inputs, g) <= Ch) continue;
        auto& L = *Overrides(Inputs, g);
        Grow(L, c + 1);
        L[c] = entry;
      }
      break;
    case TTargetScope::AllChannelsInAllFiles:
      for (std::size_t g = 0; g < FileCount(Inputs); ++g) {
        auto& L = *Overrides(Inputs, g);
        const auto n = static_cast<std::size_t>(ChannelCount(Inputs, g));
        Grow(L, n);
        for (std::size_t p = 0; p < n; ++p) L[p] = entry;
      }
      break;
    case TTargetScope::ThisChannel:
      break;
  }
}

void ResetTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                        TTargetScope Scope) {
  if (FileNo < 0 || Ch < 0) return;
  const std::size_t f = static_cast<std::size_t>(FileNo), c = static_cast<std::size_t>(Ch);
  switch (Scope) {
    case TTargetScope::ThisChannel:
      // A channel beyond the list has no override, so nothing is grown or cleared.
      if (auto* L = Overrides(Inputs, f); L && c < L->size()) (*L)[c].clear();
      break;
    case TTargetScope::AllChannelsInThisFile:
      if (auto* L = Overrides(Inputs, f)) L->clear();
      break;
    case TTargetScope::ThisChannelInAllFiles:
      for (auto& P : Inputs.FilesTestParameters) {
        if (c < P.ChannelSpecParOverride.size()) P.ChannelSpecParOverride[c].clear();
      }
      break;
    case TTargetScope::AllChannelsInAllFiles:
      for (auto& P : Inputs.FilesTestParameters) P.ChannelSpecParOverride.clear();
      break;
  }
}

void RemoveTargetSpectra(TTimeSeriesFileInputs& Inputs, std::int32_t FileNo, std::int32_t Ch,
                         TTargetScope Scope) {
  if (FileNo < 0 || Ch < 0) return;
  const std::size_t f = static_cast<std::size_t>(FileNo), c = static_cast<std::size_t>(Ch);
  switch (Scope) {
    case TTargetScope::ThisChannel:
      if (auto* L = Overrides(Inputs, f)) RemoveEntry(*L, c);
      break;
    case TTargetScope::AllChannelsInThisFile:
      if (auto* L = Overrides(Inputs, f)) {
        // Marks each channel in use, and RemoveEntry creates the slots that do not exist yet.
        for (std::int32_t p = 0; p < ChannelCount(Inputs, f); ++p) RemoveEntry(*L, p);
      }
      break;
    case TTargetScope::ThisChannelInAllFiles:
      for (std::size_t g = 0; g < FileCount(Inputs); ++g) RemoveEntry(*Overrides(Inputs, g), c);
      break;
    case TTargetScope::AllChannelsInAllFiles:
      for (std::size_t g = 0; g < FileCount(Inputs); ++g) {
        for (std::int32_t p = 0; p < ChannelCount(Inputs, g); ++p) {
          RemoveEntry(*Overrides(Inputs, g), static_cast<std::size_t>(p));
        }
      }
      break;
  }
}
