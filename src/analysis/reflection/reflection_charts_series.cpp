/*
 * Turns the result records of the reflection analysis into chart data: spectra and time series for
 * irregular, regular and bichromatic waves, and the label texts of single incident waves. The
 * series builders share one pattern: set the titles from the switches, return before setting Ok
 * when the record holds no successful result, then add the points and, for spectra, the axis
 * limits. Frequencies and times derived from the sample rate go to prototype scale through Scale,
 * and the irregular charts also divide by the down sampling step. TIncidentWaveMarks is the one
 * part with state: its constructor maps samples to wave rows, and Text reads that map later.
 */
#include "analysis/reflection/reflection_charts_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/reflection_pipeline.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Time scale from model to prototype under Froude scaling, the square root of the length scale: 25
// gives 5, so model times are multiplied by 5 and sample rates divided by 5. A length scale of 0
// or less counts as 1, which also keeps the divisions by this value defined.
double Scale(const TReflectionAnalysisResultsInputRecord& In) {
  return In.LengthScale > 0.0 ? std::sqrt(In.LengthScale) : 1.0;
}

// Past the first line a and b cannot both be set, so the order in which callers pass the two pairs
// does not matter. Neither set gives no suffix, like both set.
std::string Suffix(bool on, bool a, bool b, const char* ifA, const char* ifB) {
  if (!on || (a && b)) return {};
  if (a) return ifA;
  if (b) return ifB;
  return {};
}

// The maximum starts at 0, so an empty or wholly negative vector gives 0. A NaN element is
// skipped, because std::max keeps m when the comparison with NaN is false.
double MaxOf(const TDynamicVector& v) {
  double m = 0.0;
  for (double d : v) m = std::max(m, d);
  return m;
}

}  // namespace

// Number of samples skipped between two kept ones; users divide the sample rate by this value plus
// 1. Settings that DownSamplingSkip rejects with an error count as no down sampling, so drawing a
// chart does not raise.
std::int32_t ReflectionDownSamplingSkip(const TReflectionAnalysisResultsInputRecord& In) {
  try {
    return DownSamplingSkip(In.EnableDownSampling, 0, In.SampleFreq, In.DownSamplingFrequency);
  } catch (const EMarelogError&) {
    return 0;
  }
}

// Prototype frequency of FFT bin i for blocks of N samples. With 100 Hz, Skip 1, length scale 25
// and N 1000 the bin width is 100 / 2 / 5 / 1000 = 0.01 Hz, so bin 10 lies at 0.1 Hz. An empty
// block gives 0 instead of a division by zero.
double ReflectionBinFrequency(std::int32_t i, const TReflectionAnalysisResultsInputRecord& In,
                              std::int32_t Skip, std::int32_t N) {
  if (N <= 0) return 0.0;
  return i * In.SampleFreq / (Skip + 1) / Scale(In) / N;
}

// Axis limits from the total incident and reflected spectra: the highest density of either, and a
// frequency range that holds 99 % of the energy and at least three times the peak frequency.
// Without usable bins the limits keep their defaults.
TSpectraPlotLimits CalcSpectraPlotLimits(const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                         const TReflectionAnalysisResultsInputRecord& In) {
  TSpectraPlotLimits L;
  const std::int32_t c = ReflectionDownSamplingSkip(In);
  const std::int32_t N = O.DataNoInFFTBlock;
  // Half a block is the range up to the Nyquist frequency. Taking the shortest length keeps the
  // unchecked indexing below within both arrays.
  const std::size_t M = std::min({static_cast<std::size_t>(std::max(N / 2, 0)),
                                  O.IncidentArray.size(), O.ReflectedArray.size()});
  if (M < 1) return L;
  double E = 0.0;
  for (std::size_t i = 0; i < M; ++i) E += O.IncidentArray[i] + O.ReflectedArray[i];
  double S = 0.0, f99 = 0.0, fp = 0.0;
  for (std::size_t i = 0; i < M; ++i) {
    const double f = ReflectionBinFrequency(static_cast<std::int32_t>(i), In, c, N);
    // S is tested before the bin is added, so f99 ends at the bin that brings the sum to 99 % of
    // E. When E is 0 the test fails at once and f99 stays 0.
    if (S < 0.99 * E) {
      S += O.IncidentArray[i] + O.ReflectedArray[i];
      f99 = f;
    }
    // Both spectra compete for one maximum with a strict comparison, so on equal densities the
    // lower frequency stays the peak.
    if (O.IncidentArray[i] > L.MaxDensity) {
      L.MaxDensity = O.IncidentArray[i];
      fp = f;
    }
    if (O.ReflectedArray[i] > L.MaxDensity) {
      L.MaxDensity = O.ReflectedArray[i];
      fp = f;
    }
  }
  // With f99 at 0.25 Hz and the peak at 0.1 Hz the axis runs to 0.3 Hz; a long tail with f99 at
  // 0.5 Hz extends it to 0.5 Hz.
  L.MaxFreq = std::max(f99, 3.0 * fp);
  return L;
}

TFreqChartSeries IrregularFreqChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                          const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                          const TFreqChartSwitches& S) {
  TFreqChartSeries R;
  const std::string suffix =
      Suffix(S.NonLinearOptimized, S.ShowBound, S.ShowPrimary, " (Bound)", " (Primary)");
  // " (Bound)" when Show Bound is checked, else " (Primary)".
  R.IncidentTitle = "Incident" + suffix;
  R.ReflectedTitle = "Reflected" + suffix;
  if (O.IncidentArray.empty() || !O.SuccesfullFreqDomain) return R;
  R.Ok = true;
  const std::int32_t c = ReflectionDownSamplingSkip(In);
  const std::int32_t N = O.DataNoInFFTBlock;
  // The limits come from the total spectra whatever the switches show, so the axes stay the same
  // when the user changes between total, primary and bound.
  const TSpectraPlotLimits L = CalcSpectraPlotLimits(O, In);
  R.MaxFreq = L.MaxFreq;
  R.MaxDensity = L.MaxDensity;
  // In plot mode 0 the points move half a bin to the left, so that a step drawn from one point to
  // the next is centred on the bin frequency. The reflection coefficients below are added at f
  // itself, without this shift.
  const double s = S.PlotMode == 0 ? 0.5 : 0.0;
  const double df = ReflectionBinFrequency(1, In, c, N) - ReflectionBinFrequency(0, In, c, N);
  const std::size_t M = static_cast<std::size_t>(std::max(N / 2, 0));
  // Without the nonlinear separation there are no parts to choose between, so the totals are shown
  // and both part switches are ignored.
  const bool all = !S.NonLinearOptimized || (S.ShowPrimary && S.ShowBound);
  // The error spectrum needs more gauges than unknown waves: incident and reflected take two, a
  // cross mode one more. Hence three gauges are enough without cross modes and four are needed
  // with them.
  const bool noise = In.NoGauges > 3 || (In.NoGauges > 2 && !In.CrossModeSeparation);
  const bool cross = In.CrossModeSeparation && In.NoGauges > 2;
  // M comes from the block size and not from the array lengths, so an array may be shorter or
  // empty. The present flag lets the caller leave the point out instead of plotting a false 0.
  auto at = [](const TDynamicVector& v, std::size_t i, bool& present) {
    present = i < v.size();
    return present ? v[i] : 0.0;
  };
  // The gauge geometry at prototype scale, as the separation saw it.
  const double lambda = In.LengthScale > 0.0 ? In.LengthScale : 1.0;
  // f is a prototype frequency, so depth and gauge distances must be scaled up too before they go
  // to IrregularFrequencyResolved. The bed slope is a ratio and needs no scaling.
  const double depth = In.WaterDepth * lambda;
  TDynamicVector positions;
  // There is one distance fewer than gauges, since distances count from gauge 1. The size test
  // guards against a distance array shorter than the gauge count asks for.
  for (std::int32_t g = 0;
       g + 1 < In.NoGauges && static_cast<std::size_t>(g) < In.DistanceGauges1N.size(); ++g) {
    positions.push_back(In.DistanceGauges1N[static_cast<std::size_t>(g)] * lambda);
  }
  for (std::size_t i = 0; i < M; ++i) {
    const double f = ReflectionBinFrequency(static_cast<std::int32_t>(i), In, c, N);
    const double x = f - s * df;
    bool p1 = false, p2 = false;
    if (all) {
      const double a = at(O.IncidentArray, i, p1), b = at(O.ReflectedArray, i, p2);
      if (p1 && p2) {
        R.Incident.Add(x, a);
        R.Reflected.Add(x, b);
      }
    } else if (S.ShowPrimary) {
      const double a = at(O.IncidentPrimaryOnlyArray, i, p1),
                   b = at(O.ReflectedPrimaryOnlyArray, i, p2);
      if (p1 && p2) {
        R.Incident.Add(x, a);
        R.Reflected.Add(x, b);
      }
    } else if (S.ShowBound) {
      const double a = at(O.IncidentSubSuperHarmonicsArray, i, p1),
                   b = at(O.ReflectedSubSuperHarmonicsArray, i, p2);
      if (p1 && p2) {
        R.Incident.Add(x, a);
        R.Reflected.Add(x, b);
      }
    }
    bool p = false;
    if (noise) {
      const double e = at(O.ErrorArray, i, p);
      if (p) R.Noise.Add(x, e);
    }
    if (cross) {
      const double e = at(O.CrossModesArray, i, p);
      if (p) R.CrossModes.Add(x, e);
    }
    // Kr is left out where the incident density is at most 1 % of the peak, as the ratio of two
    // tiny densities says little. The test against 0 prevents a division by zero when the peak
    // itself is 0.
    if (i < O.IncidentArray.size() && i < O.ReflectedArray.size() &&
        O.IncidentArray[i] > 0.01 * L.MaxDensity && O.IncidentArray[i] > 0.0) {
      // A bin that no gauge pair resolves has no reflected energy by rule, not by measurement:
      // its Kr is a gap (NaN), not 0.
      if (!positions.empty() && !IrregularFrequencyResolved(f, depth, In.SeaBedSlope, positions)) {
        R.ReflCoef.Add(f, std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      // Densities go with the square of the amplitude, hence the root: 0.09 over 1.0 gives Kr =
      // 0.3. The total spectra are used even when the chart shows one part. A non-finite result
      // adds no point, unlike the deliberate NaN gap above.
      const double k = std::sqrt(O.ReflectedArray[i] / O.IncidentArray[i]);
      if (std::isfinite(k)) R.ReflCoef.Add(f, k);
    }
  }
  R.BottomMax = L.MaxFreq;
  R.LeftMax = L.MaxDensity > 0.0 ? 1.1 * L.MaxDensity : 0.0;
  return R;
}

namespace {

// The total is a value of its own and not bound + freeA: two waves of the same frequency add
// according to their phases, so their amplitudes cannot simply be summed.
double Pick(bool pb, bool fr, double total, double bound, double freeA) {
  if (pb && fr) return total;
  if (pb) return bound;
  if (fr) return freeA;
  return 0.0;
}

}  // namespace

// Draws each harmonic as one narrow bar whose area is its variance, with zeros in the bins
// between, and the error spectrum on its own grid. A missing error spectrum ends the function
// early, since its length sets the bin width.
TFreqChartSeries RegularFreqChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                        const TReflectionAnalysisRegularResultsOutputRecord& O,
                                        const TFreqChartSwitches& S) {
  TFreqChartSeries R;
  const std::string suffix = (S.ShowPrimaryAndBound && S.ShowFree) ? std::string()
                             : S.ShowPrimaryAndBound               ? " (Primary + Bound)"
                             : S.ShowFree                          ? " (Free)"
                                                                   : "";
  R.IncidentTitle = "Incident" + suffix;
  R.ReflectedTitle = "Reflected" + suffix;
  const std::size_t errors = O.SpecErrorFreqDomain.size();
  if (O.AmpBoundIFreqDomain.empty() || !O.Succesfull || !(O.WavePeriod > 0.0) || errors == 0)
    return R;
  R.Ok = true;
  const double f0 = 1.0 / O.WavePeriod;
  // The error spectrum spans 0 to the Nyquist frequency, so its length gives the bin width. ds
  // keeps this width for the noise points, because df is changed below.
  double df = In.SampleFreq / Scale(In) / 2.0 / static_cast<double>(errors);
  const double ds = df;
  // Written as a negation so that NaN is caught as well as 0. The result is then Ok but has no
  // points.
  if (!(df > 0.0)) return R;
  // Fits a whole number of bins into the wave frequency, so that harmonics fall exactly on the
  // grid. For f0 = 0.123 Hz and df = 0.01 Hz, k is 12 and df becomes 0.01025 Hz. The minimum of 1
  // keeps the division by k valid when f0 is less than half a bin.
  const std::int32_t k = std::max(1, RoundToInt(f0 / df));
  df = f0 / k;
  auto el = [](const TDynamicVector& v, std::size_t j) { return j < v.size() ? v[j] : 0.0; };
  for (std::size_t j = 0; j < O.AmpBoundIFreqDomain.size(); ++j) {
    // Fills the k - 1 bins below harmonic j + 1 with zeros. With k = 12 the first harmonic has
    // zeros at 0.5 to 10.5 df and its bar at 11.5 df; the next zeros start at 12.5 df, so x keeps
    // rising evenly.
    for (std::int32_t b = 1; b < k; ++b) {
      const double x = (static_cast<double>(j) * k + b - 0.5) * df;
      R.Incident.Add(x, 0.0);
      R.Reflected.Add(x, 0.0);
    }
    const double x = ((static_cast<double>(j) + 1) * k - 0.5) * df;
    const double ai = Pick(S.ShowPrimaryAndBound, S.ShowFree, el(O.AmpTotalIFreqDomain, j),
                           el(O.AmpBoundIFreqDomain, j), el(O.AmpFreeIFreqDomain, j));
    const double ar = Pick(S.ShowPrimaryAndBound, S.ShowFree, el(O.AmpTotalRFreqDomain, j),
                           el(O.AmpBoundRFreqDomain, j), el(O.AmpFreeRFreqDomain, j));
    // A sine of amplitude a has variance a * a / 2; dividing by the bin width makes it a density.
    // Amplitude 0.1 m in a 0.01 Hz bin gives 0.005 / 0.01 = 0.5.
    R.Incident.Add(x, ai * ai / 2.0 / df);
    R.Reflected.Add(x, ar * ar / 2.0 / df);
  }
  // Starts at 1 to leave out the bin at zero frequency; the half bin shift matches that of the
  // wave bars.
  for (std::size_t m = 1; m < errors; ++m)
    R.Noise.Add((static_cast<double>(m) - 0.5) * ds, O.SpecErrorFreqDomain[m]);
  const double top = std::max({MaxOf(R.Incident.y), MaxOf(R.Reflected.y), MaxOf(R.Noise.y)});
  R.LeftMax = top > 0.0 ? 1.1 * top : 0.0;
  R.BottomMax = (static_cast<double>(O.AmpBoundIFreqDomain.size()) + 0.5) / O.WavePeriod;
  return R;
}

TFreqChartSeries BichromaticFreqChartSeries(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& O, const TFreqChartSwitches& S) {
  TFreqChartSeries R;
  const std::string suffix = (S.ShowPrimaryAndBound && S.ShowFree) ? std::string()
                             : S.ShowPrimaryAndBound               ? " (Primary + Bound)"
                             : S.ShowFree                          ? " (Free)"
                                                                   : "";
  R.IncidentTitle = "Incident" + suffix;
  R.ReflectedTitle = "Reflected" + suffix;
  if (O.AmpBoundIFreqDomain.empty() || O.AmpBoundIFreqDomain[0].empty() || !O.Succesfull ||
      !(O.WavePeriod1 > 0.0) || !(O.WavePeriod2 > 0.0))
    return R;
  R.Ok = true;
  const double f1 = 1.0 / O.WavePeriod1, f2 = 1.0 / O.WavePeriod2;
  // Bar width: 4 % of the second frequency, but at most a quarter of the difference frequency, the
  // spacing of the lowest harmonics. For 0.1 and 0.12 Hz these are 0.0048 and 0.005, so w = 0.0048
  // Hz. Equal or reversed frequencies make w zero or negative, which the density below turns into
  // 0.
  const double w = std::min(0.04 / O.WavePeriod2, 0.25 * (f2 - f1));
  auto el = [](const TDynamicMatrix& m, std::size_t r, std::size_t j) {
    return r < m.size() && j < m[r].size() ? m[r][j] : 0.0;
  };
  // There are frequency rules for four rows: multiples of f1, of f2, of their sum and of their
  // difference. Further rows would wrongly be treated as differences, hence the cap.
  const std::size_t rows = std::min<std::size_t>(O.AmpBoundIFreqDomain.size(), 4);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t j = 0; j < O.AmpBoundIFreqDomain[r].size(); ++j) {
      const double n = static_cast<double>(j) + 1.0;
      const double F = r == 0 ? n * f1 : r == 1 ? n * f2 : r == 2 ? n * (f1 + f2) : n * (f2 - f1);
      const double ai = Pick(S.ShowPrimaryAndBound, S.ShowFree, el(O.AmpTotalIFreqDomain, r, j),
                             el(O.AmpBoundIFreqDomain, r, j), el(O.AmpFreeIFreqDomain, r, j));
      const double ar = Pick(S.ShowPrimaryAndBound, S.ShowFree, el(O.AmpTotalRFreqDomain, r, j),
                             el(O.AmpBoundRFreqDomain, r, j), el(O.AmpFreeRFreqDomain, r, j));
      // Three points make one bar: a zero just left of it, the density at its left edge and a zero
      // at its right edge, with area a * a / 2 if a value holds until the next point. Bars are
      // added row by row, so x does not rise through the whole series.
      for (auto [series, a] : {std::pair{&R.Incident, ai}, std::pair{&R.Reflected, ar}}) {
        series->Add(F - 0.5005 * w, 0.0);
        series->Add(F - 0.5 * w, w > 0.0 ? a * a / 2.0 / w : 0.0);
        series->Add(F + 0.5 * w, 0.0);
      }
    }
  }
  const std::size_t errors = O.SpecErrorFreqDomain.size();
  if (errors > 0) {
    const double ds = In.SampleFreq / Scale(In) / 2.0 / static_cast<double>(errors);
    for (std::size_t m = 1; m < errors; ++m)
      R.Noise.Add((static_cast<double>(m) - 0.5) * ds, O.SpecErrorFreqDomain[m]);
  }
  const double top = std::max({MaxOf(R.Incident.y), MaxOf(R.Reflected.y), MaxOf(R.Noise.y)});
  R.LeftMax = top > 0.0 ? 1.1 * top : 0.0;
  const double row1 =
      O.AmpBoundIFreqDomain.size() > 1 ? static_cast<double>(O.AmpBoundIFreqDomain[1].size()) : 0.0;
  // The axis ends half a step past the last multiple of f1 or of f2, whichever is higher. A
  // missing second row counts as having no harmonics.
  R.BottomMax = std::max((static_cast<double>(O.AmpBoundIFreqDomain[0].size()) + 0.5) * f1,
                         (row1 + 0.5) * f2);
  return R;
}

// The depth falls by the slope over the distance: 10 m at a slope of 0.02 and 50 m further gives 9
// m. A negative slope or distance makes the water deeper.
double ReflectionDepthAtOutput(double WaterDepth, double SeaBedSlope, double XCoord) {
  return WaterDepth - SeaBedSlope * XCoord;
}

TTimeChartSeries IrregularTimeChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                          const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                          const TTimeChartSwitches& S) {
  TTimeChartSeries R;
  const std::string suffix =
      Suffix(S.NonLinearOptimized, S.ShowPrimary, S.ShowBound, " (Primary)", " (Bound)");
  R.IncidentTitle = "Incident" + suffix;
  R.ReflectedTitle = "Reflected" + suffix;
  if (O.EtaArray.empty() || !O.SuccesfullTimeDomain) return R;
  R.Ok = true;
  const std::int32_t c = ReflectionDownSamplingSkip(In);
  // Time step of the separated series: with one sample skipped, scale factor 5 and 100 Hz it is 2
  // * 5 / 100 = 0.1 s. Without a valid sample rate all points get time 0 instead of a division by
  // zero.
  const double dt = In.SampleFreq > 0.0 ? (c + 1) * Scale(In) / In.SampleFreq : 0.0;
  const std::size_t n = std::min(O.EtaiArray.size(), O.EtaArray.size());
  const bool all = !S.NonLinearOptimized || (S.ShowPrimary && S.ShowBound);
  const bool cross = In.CrossModeSeparation && In.NoGauges > 2;
  for (TXYSeries* s : {&R.Total, &R.Incident, &R.Reflected}) {
    s->x.reserve(n);
    s->y.reserve(n);
  }
  for (std::size_t j = 0; j < n; ++j) {
    const double t = static_cast<double>(j) * dt;
    const double eta = O.EtaArray[j], etai = O.EtaiArray[j];
    R.Total.Add(t, eta);
    // The reflected wave is not read from an array here but is the remainder of the total
    // elevation, so incident and reflected add up to the total.
    double inc = etai, ref = eta - etai;
    if (!all) {
      if (S.ShowPrimary) {
        inc = j < O.EtaiPrimaryOnly.size() ? O.EtaiPrimaryOnly[j] : 0.0;
        ref = j < O.EtarPrimaryOnly.size() ? O.EtarPrimaryOnly[j] : 0.0;
      } else {
        // The bound part is what remains of the wave after its primary part is taken off. Samples
        // beyond the end of the primary array are drawn as 0, since no split is known there.
        inc = j < O.EtaiPrimaryOnly.size() ? etai - O.EtaiPrimaryOnly[j] : 0.0;
        ref = j < O.EtarPrimaryOnly.size() ? eta - etai - O.EtarPrimaryOnly[j] : 0.0;
      }
    }
    R.Incident.Add(t, inc);
    R.Reflected.Add(t, ref);
    if (cross && j < O.EtaCrossModes.size()) R.CrossModes.Add(t, O.EtaCrossModes[j]);
    if (WaveTypeOf(In.WaveType) == TWaveType::Irregular && j < O.ReflectionCoefArray.size())
      R.ReflCoef.Add(t, O.ReflectionCoefArray[j]);
  }
  // Runs over its own length, not n, so this series may be shorter or longer than the elevations
  // while sharing their time step.
  for (std::size_t j = 0; j < O.GFArray.size(); ++j)
    R.GF.Add(static_cast<double>(j) * dt, O.GFArray[j]);
  return R;
}

namespace {

// A template because the regular and bichromatic records are separate types with the same four
// array names. The total is the sum of all four parts whatever the switches say; the switches act
// on the incident and reflected series alone.
template <typename Rec>
void BoundFreeSeries(const Rec& O, const TTimeChartSwitches& S, double dt, TTimeChartSeries& R) {
  const std::size_t n = std::min({O.EtaBoundIArray.size(), O.EtaBoundRArray.size(),
                                  O.EtaFreeIArray.size(), O.EtaFreeRArray.size()});
  for (std::size_t j = 0; j < n; ++j) {
    const double t = static_cast<double>(j) * dt;
    R.Total.Add(
        t, O.EtaBoundIArray[j] + O.EtaBoundRArray[j] + O.EtaFreeIArray[j] + O.EtaFreeRArray[j]);
    R.Incident.Add(t, (S.ShowPrimaryAndBound ? O.EtaBoundIArray[j] : 0.0) +
                          (S.ShowFree ? O.EtaFreeIArray[j] : 0.0));
    R.Reflected.Add(t, (S.ShowPrimaryAndBound ? O.EtaBoundRArray[j] : 0.0) +
                           (S.ShowFree ? O.EtaFreeRArray[j] : 0.0));
  }
}

std::string BoundFreeSuffix(const TTimeChartSwitches& S) {
  if (S.ShowPrimaryAndBound && S.ShowFree) return {};
  if (S.ShowPrimaryAndBound) return " (Primary + Bound)";
  if (S.ShowFree) return " (Free)";
  return {};
}

}  // namespace

TTimeChartSeries RegularTimeChartSeries(const TReflectionAnalysisResultsInputRecord& In,
                                        const TReflectionAnalysisRegularResultsOutputRecord& O,
                                        const TTimeChartSwitches& S) {
  TTimeChartSeries R;
  R.IncidentTitle = "Incident" + BoundFreeSuffix(S);
  R.ReflectedTitle = "Reflected" + BoundFreeSuffix(S);
  if (O.EtaBoundIArray.empty() || !O.Succesfull) return R;
  R.Ok = true;
  // The step is a thousandth of the wave period, so 1000 points cover one period and the sample
  // rate plays no part.
  BoundFreeSeries(O, S, O.WavePeriod / 1000.0, R);
  // Computed from the input values as they stand, without the length scale.
  R.WaveModelDepth = ReflectionDepthAtOutput(In.WaterDepth, In.SeaBedSlope, In.TimeDomainXCoord);
  return R;
}

TTimeChartSeries BichromaticTimeChartSeries(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& O, const TTimeChartSwitches& S) {
  TTimeChartSeries R;
  R.IncidentTitle = "Incident" + BoundFreeSuffix(S);
  R.ReflectedTitle = "Reflected" + BoundFreeSuffix(S);
  if (O.EtaBoundIArray.empty() || !O.Succesfull) return R;
  R.Ok = true;
  // Uses the plain sample step at prototype scale; unlike the irregular chart it applies no down
  // sampling.
  BoundFreeSeries(O, S, In.SampleFreq > 0.0 ? Scale(In) / In.SampleFreq : 0.0, R);
  return R;
}

TWaveHeightDistribution WaveHeightDistributionSeries(
    const TReflectionAnalysisIrregularResultsOutputRecord& O, std::int32_t XAxis) {
  return WaveHeightDistributionOf(O.ArrayWaveDistribution, O.StatisticsI.Hm, O.StatisticsI.Hs,
                                  XAxis);
}

// Builds a map from sample number to row of the wave table, so that Text can look up a mark
// directly. Columns 0 to 3 of a row are period, height, time and wave number. For other wave types
// the map stays empty and Text returns nothing.
TIncidentWaveMarks::TIncidentWaveMarks(const TReflectionAnalysisResultsInputRecord& In,
                                       const TReflectionAnalysisIrregularResultsOutputRecord& O) {
  if (WaveTypeOf(In.WaveType) != TWaveType::Irregular) return;
  double step = 1.0;
  if (In.EnableDownSampling && In.DownSamplingFrequency > 0.0) {
    const double r = In.SampleFreq / In.DownSamplingFrequency;
    // Rounds the ratio up to a whole step: 100 Hz down to 40 Hz gives 2.5 and so a step of 3.
    step = r == std::floor(r) ? r : std::floor(r) + 1.0;
  }
  // Samples per prototype second, which turns a wave's time into a sample number. With 100 Hz,
  // step 3 and scale factor 5 it is 6.67, so a wave at 3 s lands on sample 20.
  const double factor = In.SampleFreq / step / Scale(In);
  const std::size_t samples = O.EtaiArray.size();
  rowOfSample_.assign(samples, -1);
  const TDynamicMatrix& waves = O.ArrayWaveDistribution;
  for (std::size_t row = 0; row < waves.size(); ++row) {
    const TDynamicVector& wave = waves[row];
    if (wave.size() < 4) continue;
    const double v = RoundHalfEven(wave[2] * factor);
    // The negated test rejects NaN as well as negative numbers. It must come before the cast,
    // which is undefined for values that do not fit.
    if (!(v >= 0.0) || v >= static_cast<double>(samples)) continue;
    std::int32_t& slot = rowOfSample_[static_cast<std::size_t>(v)];
    // When several waves round to the same sample, the first row keeps it.
    if (slot < 0) slot = static_cast<std::int32_t>(row);
  }
}

// Waves must be the table the constructor was given, as the map holds row numbers; the bounds
// tests stop a bad index but cannot notice a different table. A sample without a wave gives an
// empty text.
std::string TIncidentWaveMarks::Text(const TDynamicMatrix& Waves, std::int64_t Sample) const {
  if (Sample < 0 || static_cast<std::size_t>(Sample) >= rowOfSample_.size()) return {};
  const std::int32_t row = rowOfSample_[static_cast<std::size_t>(Sample)];
  if (row < 0 || static_cast<std::size_t>(row) >= Waves.size()) return {};
  const TDynamicVector& w = Waves[static_cast<std::size_t>(row)];
  if (w.size() < 4) return {};
  return "H = " + FloatToStrGeneral(w[1], 4) + "\rT = " + FloatToStrGeneral(w[0], 4) +
         "\rWave No. = " + FloatToStrGeneral(w[3]);
}

// Here v is the row of the wave table itself, so no sample map is needed. Unlike the time chart
// label it also gives the time of the wave, and a wave number that is not finite is shown as a
// question mark.
std::string IncidentProbabilityMarkText(const TReflectionAnalysisIrregularResultsOutputRecord& O,
                                        std::int64_t v) {
  if (v < 0 || static_cast<std::size_t>(v) >= O.ArrayWaveDistribution.size()) return {};
  const TDynamicVector& w = O.ArrayWaveDistribution[static_cast<std::size_t>(v)];
  if (w.size() <= 3) return {};
  const double no = RoundHalfEven(w[3]);
  return "H = " + FloatToStrGeneral(w[1], 4) + "\rT = " + FloatToStrGeneral(w[0], 4) +
         "\rWave No. = " + (std::isfinite(no) ? FloatToStrGeneral(no) : std::string("?")) +
         "\rt = " + FloatToStrGeneral(w[2], 6);
}
