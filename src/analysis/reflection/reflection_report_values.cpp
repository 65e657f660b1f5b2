/*
 * Turns the input and output records of a reflection analysis into page structures holding
 * finished caption strings, chart points and axis ranges. There is one builder each for irregular,
 * regular and bichromatic waves, and they share helpers for the input block, the
 * incident/reflected value pairs and the wave statistics. A failed analysis still yields a page:
 * its result cells hold the error text and its charts get no points. Frequencies, times and depths
 * used for the charts are scaled from model to prototype with the length scale. Non-finite values
 * are mostly filtered out before they become chart points, and several axis limits are taken from
 * points added earlier, so the order of the steps matters.
 */
#include "analysis/reflection/reflection_report_values.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/shared/theoretical_wave.h"
#include "numeric/target_spectrum.h"
#include "numeric/wave_height_distributions.h"
#include "presentation/report_rules.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

std::string ReportPlain(double Value) { return FloatToStrReportGeneral(Value, 15); }
std::string ReportG(double Value, int Digits) { return FloatToStrReportGeneral(Value, Digits); }
std::string ReportFixed3(double Value) { return FloatToStrReportFixed(Value, 5, 3); }

// The whole number of samples that one kept sample stands for, rounded up so that the resulting
// rate never exceeds the requested one. 100 Hz with 30 Hz requested gives q = 3.33 and a factor of
// 4, thus 25 Hz. A factor of 1 means no down-sampling.
std::int32_t ReflectionDecimationFactor(const TReflectionAnalysisResultsInputRecord& In) {
  // Written as a negated comparison so that a NaN frequency also ends here, as zero and negative
  // ones do.
  if (!In.EnableDownSampling || !(In.DownSamplingFrequency > 0.0)) return 1;
  const double q = In.SampleFreq / In.DownSamplingFrequency;
  // The upper limit keeps the cast to a 32-bit integer below in range.
  if (!std::isfinite(q) || q <= 1.0 || q >= 2147483647.0) return 1;
  const double whole = std::floor(q);
  return static_cast<std::int32_t>(q == whole ? whole : whole + 1.0);
}

// Gives 0 for an empty series, so callers can take maxima over series that were never filled;
// dereferencing the end iterator would be undefined.
double TReportSeriesPoints::MaxX() const {
  return X.empty() ? 0.0 : *std::max_element(X.begin(), X.end());
}
double TReportSeriesPoints::MaxY() const {
  return Y.empty() ? 0.0 : *std::max_element(Y.begin(), Y.end());
}

namespace {

const char* const kNonlinearTitle = "Nonlinear Reflection Analysis";
const char* const kLinearTitle = "Reflection Analysis";

std::string Int(std::int64_t v) { return IntToStr(v); }

// Reads an element by value and gives a zero or empty one past the end. The builders loop over one
// array and read its companions through this, so a shorter or empty companion counts as zeros
// instead of being read out of bounds.
template <typename V>
auto At(const V& v, std::size_t i) -> typename V::value_type {
  return i < v.size() ? v[i] : typename V::value_type{};
}

// The input block shared by the three reports; the skip values are the caller's.
TReflectionInputCaptions InputCaptions(const TReflectionAnalysisResultsInputRecord& In,
                                       const TReflectionReportValueOptions& Options,
                                       std::int32_t SkipStart, std::int32_t SkipEnd,
                                       bool DownsampledSuffix) {
  TReflectionInputCaptions c;
  // ASCII files count skipped lines and show a header count as well; other formats count data
  // points and have no header part.
  const bool ascii = In.FormatDataFile == "ASCII";
  c.WaterDepthCaption = In.SeaBedSlope != 0.0 ? "Water depth at Gauge 1:" : "Water depth:";
  c.SkipCaption = ascii ? "Skipped lines" : "Skipped data points";
  c.DataFileValue = Options.PathWidth
                        ? FitPathCaption(In.FileName, Options.MaxPathWidth, Options.PathWidth)
                        : In.FileName;
  c.SampleFreqValue = ReportPlain(In.SampleFreq) + " Hz";
  if (DownsampledSuffix) {
    const std::int32_t D = ReflectionDecimationFactor(In);
    // The actual rate after decimation is shown, not the requested one: 100 Hz with a factor of 4
    // reads "100 Hz (Downsampled to 25 Hz)".
    if (D >= 2) c.SampleFreqValue += " (Downsampled to " + ReportG(In.SampleFreq / D, 5) + " Hz)";
  }
  c.WaterDepthValue = ReportPlain(In.WaterDepth) + " m";
  // The slope is stored as a ratio and shown as its inverse, 0.02 as 1:50. The test for zero also
  // prevents the division by zero.
  if (In.SeaBedSlope != 0.0) {
    c.WaterDepthValue += " (seabed slope 1:" + ReportG(1.0 / In.SeaBedSlope, 3) + ")";
  }
  c.LengthScaleValue = ReportPlain(In.LengthScale);
  c.SkipValue = ascii ? "Header: " + Int(In.HeadLineNo) + "     " : std::string();
  c.SkipValue += "Start: " + Int(SkipStart) + "     End: " + Int(SkipEnd);
  // A negative gauge count must be raised to 0 before the cast, or it would become a huge unsigned
  // loop limit.
  const std::size_t gauges = static_cast<std::size_t>(std::max(0, In.NoGauges));
  for (std::size_t g = 0; g < gauges; ++g) {
    TReflectionGaugeCaptions gc;
    gc.GaugeNo = "Gauge " + Int(static_cast<std::int64_t>(g) + 1);
    gc.ChannelNumber = Int(At(In.GaugeChannelNo, g));
    gc.CalibCoef = At(In.GaugeCalibFunction, g);
    // Distances are measured from gauge 1, which has no entry of its own, so gauge g + 1 reads
    // entry g - 1: gauge 2 takes the first distance.
    gc.Position = g == 0 ? "0.0 m" : ReportPlain(At(In.DistanceGauges1N, g - 1)) + " m";
    c.Gauges.push_back(std::move(gc));
  }
  return c;
}

// Formats an incident and a reflected value together. When ok is false both become the error text
// and the numbers are not looked at, so callers may pass fields of a failed result.
TReflectionValuePair Pair(bool ok, double incident, double reflected, int digits) {
  if (!ok) return {kReflectionReportErr, kReflectionReportErr};
  return {ReportG(incident, digits), ReportG(reflected, digits)};
}

// The time-domain wave counts, heights and periods of both directions, alike in the irregular and
// the bichromatic reports.
template <class TParams>
void WaveStatisticsPairs(TParams& p, bool ok, const TWaveStatistics& I, const TWaveStatistics& R) {
  p.N0Waves = ok ? TReflectionValuePair{Int(I.NumOfWaves), Int(R.NumOfWaves)}
                 : TReflectionValuePair{kReflectionReportErr, kReflectionReportErr};
  p.Hm = Pair(ok, I.Hm, R.Hm, 4);
  p.Tm = Pair(ok, I.Tm, R.Tm, 4);
  p.Hs = Pair(ok, I.Hs, R.Hs, 4);
  p.TH13 = Pair(ok, I.T_H13, R.T_H13, 4);
  p.Hmax = Pair(ok, I.Hmax, R.Hmax, 4);
  p.THmax = Pair(ok, I.THmax, R.THmax, 4);
}

bool Finite(double v) { return std::isfinite(v); }

// Evaluates a distribution, giving NaN where it refuses its inputs.
template <typename F>
double Safe(F f) {
  try {
    return f();
  } catch (const EMarelogError&) {
    return std::nan("");
  }
}

// Sorts a series' points by x, keeping equal x in insertion order.
void SortByX(TReportSeriesPoints& s) {
  std::vector<std::size_t> idx(s.X.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(),
                   [&](std::size_t a, std::size_t b) { return s.X[a] < s.X[b]; });
  TReportSeriesPoints r;
  r.X.reserve(idx.size());
  r.Y.reserve(idx.size());
  for (std::size_t i : idx) r.Add(s.X[i], s.Y[i]);
  s = std::move(r);
}

}  // namespace

// ---------------- irregular waves ----------------

TReflectionResultComment ReflectionResultComment(bool Succesfull, const std::string& Comments,
                                                 const std::string& Error,
                                                 std::int32_t Reliability) {
  return {Succesfull ? Comments : Error, Reliability};
}

// Fills the irregular page in two independent halves, frequency domain and time domain, each run
// only when the input asked for it and each with its own success flag and comment. The time-domain
// half also reads the frequency-domain Hm0 for the Battjes curve.
TReflectionIrregularPage MakeReflectionIrregularPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisIrregularResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionIrregularOptions& Options) {
  TReflectionIrregularPage p;
  p.FileIndex = FileIndex;
  p.DoFreq = In.DoFreqDomainAnalysis;
  p.DoTime = In.DoTimeDomainAnalysis;
  p.DoBandPass = In.DoBandPassFilt;
  p.SuccesfullFreq = Out.SuccesfullFreqDomain;
  p.SuccesfullTime = Out.SuccesfullTimeDomain;
  // Failure here is judged by the reliability grade, 3 and up, and is kept apart from the success
  // flag, which decides whether numbers or error texts are shown.
  p.FreqFailed = Out.ReliabillityFreqDomain > 2;
  p.TimeFailed = Out.ReliabillityTimeDomain > 2;
  p.PageTitle = In.NonLinearOptimized ? kNonlinearTitle : kLinearTitle;
  if (p.DoFreq) {
    p.FreqComment = ReflectionResultComment(Out.SuccesfullFreqDomain, Out.CommentsFreqDomain,
                                            Out.ErrorStrFreqDomain, Out.ReliabillityFreqDomain);
  }
  if (p.DoTime) {
    p.TimeComment = ReflectionResultComment(Out.SuccesfullTimeDomain, Out.CommentsTimeDomain,
                                            Out.ErrorStrTimeDomain, Out.ReliabillityTimeDomain);
  }
  p.BandpassFilteringCaption = "Bandpass filtering";
  if (In.BandpassOnlyForPeriodCalc) p.BandpassFilteringCaption += " (Only for period calc.)";
  p.FreqLowerBoundCaption = In.DoBandPassFilt ? "Freq. lower bound:" : "No filtering done";

  // Derived quantities.
  const std::int32_t D = ReflectionDecimationFactor(In);
  const double lambda = In.LengthScale;
  const double sqrtL = std::sqrt(lambda);
  const double fs = In.SampleFreq;
  // Width of one spectrum bin in prototype hertz: the rate after decimation, divided by the square
  // root of the length scale and by the block length. 100 Hz, a factor of 4, scale 25 and 512
  // points give 100 / 4 / 5 / 512 = 0.00977 Hz. A zero block length gives a non-finite width,
  // which is caught before the chart is filled.
  const double binWidth = fs / D / sqrtL / Out.DataNoInFFTBlock;
  // Plot mode 0 moves each point half a bin to the left, to the lower edge of its bin; the other
  // modes place it at the bin frequency itself.
  const double offset = Options.SpectraPlotMode == 0 ? 0.5 : 0.0;
  // Depth at the x coordinate of the time-domain output, in prototype metres. A depth of 0.5 m, a
  // slope of 0.02, x = 5 m and scale 25 give (0.5 - 0.1) * 25 = 10 m.
  const double depth = (In.WaterDepth - In.SeaBedSlope * In.TimeDomainXCoord) * lambda;

  // Table A.
  p.Input = InputCaptions(In, Options, std::max(In.PointsToSkipStart, Out.PointsToSkipStart),
                          std::max(In.PointsToSkipEnd, Out.PointsToSkipEnd), true);
  p.FreqLowerBoundValue = In.DoBandPassFilt ? ReportFixed3(Out.CutOffLowBound) + " Hz" : "";
  p.FreqUpperBoundValue = In.DoBandPassFilt ? ReportFixed3(Out.CutOffTopBound) + " Hz" : "";

  if (p.DoFreq) {
    const bool ok = Out.SuccesfullFreqDomain;
    p.NumberFFTBlocksValue = Int(Out.SubSeriesNo);
    p.OverlapSubseriesValue = ReportPlain(In.Overlap * 100.0) + "%";
    p.TaperWidthValue = ReportPlain(In.TaperWidth * 100.0) + "%";
    p.DataNoInFFTValue = ReportPlain(Out.DataNoInFFTBlock);
    p.FreqOverallReflCoefValue =
        ok ? ReportG(Out.TotalReflectionCoef * 100.0, 3) + "%" : kReflectionReportErr;
    p.Hmo = Pair(ok, Out.SpectralI.Hm0, Out.SpectralR.Hm0, 4);
    p.TP = Pair(ok, Out.SpectralI.Tp, Out.SpectralR.Tp, 4);
    p.T_10 = Pair(ok, Out.SpectralI.T_10, Out.SpectralR.T_10, 4);
    p.T01 = Pair(ok, Out.SpectralI.T01, Out.SpectralR.T01, 4);
    p.T02 = Pair(ok, Out.SpectralI.T02, Out.SpectralR.T02, 4);
    p.SpektralWidth4 = Pair(ok, Out.SpectralI.SpectrumWidth4, Out.SpectralR.SpectrumWidth4, 4);
    p.SpektralWidth2 = Pair(ok, Out.SpectralI.SpectrumWidth2, Out.SpectralR.SpectrumWidth2, 4);

    // Spectrum chart.
    const bool cross = In.NoGauges > 2 && In.CrossModeSeparation;
    // With three gauges the chart shows either cross modes or noise, depending on
    // CrossModeSeparation; from four gauges on, separation shows both. With two gauges it shows
    // neither.
    const bool noise = In.NoGauges > 2 && (!In.CrossModeSeparation || In.NoGauges > 3);
    p.SpectrumInLegend = {true, true, cross, noise, true, false};
    double fpeak = 0.0, f99 = 0.0, smax = 0.0;
    if (ok && Finite(binWidth)) {
      const auto& inc = Out.IncidentArray;
      const auto& ref = Out.ReflectedArray;
      const std::size_t n = inc.size();
      double total = 0.0;
      for (std::size_t j = 0; j < n; ++j) total += inc[j] + At(ref, j);
      double cum = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const double f = static_cast<double>(j) * binWidth;
        const double r = At(ref, j);
        // The test comes before the addition, so f99 ends at the bin that lifts the running sum to
        // 99 % of the total. Bins of 50, 45 and 5 reach 50, 95 and 100, and f99 is the frequency
        // of the third.
        if (0.99 * total > cum) {
          cum += inc[j] + r;
          f99 = f;
        }
        // One maximum serves both directions, so fpeak belongs to the highest bin of either
        // spectrum. The strict comparison keeps the lowest frequency among equal peaks.
        if (inc[j] > smax) {
          smax = inc[j];
          fpeak = f;
        }
        if (r > smax) {
          smax = r;
          fpeak = f;
        }
      }
      for (auto& s : p.Spectrum) {
        s.X.reserve(n);
        s.Y.reserve(n);
      }
      for (std::size_t j = 0; j < n; ++j) {
        const double x = (static_cast<double>(j) - offset) * binWidth;
        const double r = At(ref, j);
        p.Spectrum[0].Add(x, inc[j]);
        p.Spectrum[1].Add(x, r);
        if (cross) p.Spectrum[2].Add(x, At(Out.CrossModesArray, j));
        if (noise) p.Spectrum[3].Add(x, At(Out.ErrorArray, j));
        // The reflection coefficient is the root of the energy ratio, 4 incident and 1 reflected
        // giving 0.5. Bins with at most 1 % of the peak are left out because a tiny divisor would
        // make the ratio meaningless. This needs smax of the measured spectra, before the target
        // raises it below.
        if (inc[j] > 0.01 * smax) {
          const double k = std::sqrt(r / inc[j]);
          if (Finite(k)) p.Spectrum[4].Add(x, k);
        }
      }
    }
    // The axis reaches three times the peak frequency, or f99 if that is higher: a peak at 0.1 Hz
    // and f99 at 0.25 Hz end it at 0.3 Hz.
    p.SpectrumBottom = {true, 0.0, 3.0 * fpeak > f99 ? 3.0 * fpeak : f99};
    // Target spectrum.
    const auto* test = Options.TestData;
    // A negative FileIndex becomes a huge unsigned number in the cast and so fails this range test
    // as well.
    if (ok && test && static_cast<std::size_t>(FileIndex) < test->size()) {
      // The target is computed up to the last plotted incident frequency, so the spectrum series
      // must already be filled here.
      const double maxFreq = p.Spectrum[0].MaxX();
      double dmax = 0.0;
      std::vector<TTargetSpectrumPoint> points;
      std::string description;
      bool shown = false;
      MakeTargetSpectrumSeries(lambda, (*test)[static_cast<std::size_t>(FileIndex)], 0, maxFreq,
                               4096, dmax, points, description, shown);
      p.SpectrumTargetActive = shown;
      for (const auto& pt : points) {
        if (Finite(pt.Frequency) && Finite(pt.Density)) p.Spectrum[5].Add(pt.Frequency, pt.Density);
      }
      // Lets the vertical axis also hold a target that is higher than the measured peaks; the
      // limit then lies 10 % above the highest of them.
      if (Finite(dmax)) smax = std::max(smax, dmax);
      if (smax > 0.0) {
        p.SpectrumLeftMaxFixed = true;
        p.SpectrumLeftMax = 1.1 * smax;
      }
      p.TargetDescription = description;
    }
  }

  if (p.DoTime) {
    const bool ok = Out.SuccesfullTimeDomain;
    p.TimeSeriesOutputXCoordValue = ReportG(In.TimeDomainXCoord, 4) + " m";
    p.MinimumPointsBetweenDowncrossingsValue = Int(Out.FilterConst);
    p.HilbertFilterLengthValue = Int(Out.HilbertFilterLength);
    // Zero waves on failure also keeps the exceedance chart below empty, since its point count is
    // derived from this.
    const std::int32_t nI = ok ? Out.StatisticsI.NumOfWaves : 0;
    const std::int32_t nR = ok ? Out.StatisticsR.NumOfWaves : 0;
    // An exceedance height is printed only when there are more waves than the threshold, checked
    // per direction. The 0.1 % height needs over 1000 waves: 1001 shows a number, exactly 1000
    // shows kNotEnoughData.
    auto pct = [&](double vi, double vr, std::int32_t threshold) -> TReflectionValuePair {
      if (!ok) return {kReflectionReportErr, kReflectionReportErr};
      return {nI > threshold ? ReportG(vi, 4) : kNotEnoughData,
              nR > threshold ? ReportG(vr, 4) : kNotEnoughData};
    };
    WaveStatisticsPairs(p, ok, Out.StatisticsI, Out.StatisticsR);
    p.TimeOverallReflCoefValue =
        ok ? ReportG(Out.ReflectionCoefTimeDomain * 100.0, 3) + "%" : kReflectionReportErr;
    p.H1_10 = Pair(ok, Out.StatisticsI.H_1_10, Out.StatisticsR.H_1_10, 4);
    p.H1_50 = Pair(ok, Out.StatisticsI.H_1_50, Out.StatisticsR.H_1_50, 4);
    p.H1_100 = Pair(ok, Out.StatisticsI.H_1_100, Out.StatisticsR.H_1_100, 4);
    p.H1_250 = Pair(ok, Out.StatisticsI.H_1_250, Out.StatisticsR.H_1_250, 4);
    p.H01p = pct(Out.StatisticsI.H_0_1procent, Out.StatisticsR.H_0_1procent, 1000);
    p.H1p = pct(Out.StatisticsI.H_1procent, Out.StatisticsR.H_1procent, 100);
    p.H2p = pct(Out.StatisticsI.H_2procent, Out.StatisticsR.H_2procent, 50);
    p.H10p = pct(Out.StatisticsI.H_10procent, Out.StatisticsR.H_10procent, 10);
    p.GF = Pair(ok, Out.StatisticsI.GFTimeDomain, Out.StatisticsR.GFTimeDomain, 4);
    p.Skewness = Pair(ok, Out.StatisticsI.Skewness_beta1, Out.StatisticsR.Skewness_beta1, 4);
    p.Kurtosis = Pair(ok, Out.StatisticsI.Kutosis_beta2, Out.StatisticsR.Kutosis_beta2, 4);

    // Exceedance chart.
    p.ExceedanceActive = {true, true, Options.ShowGlukhovskyDist, Options.ShowBattjesDist};
    p.ExceedanceBottom = {false, 0.0, 0.0};
    // The smaller of the wave count and the stored rows, so the loop cannot index past the
    // distribution array.
    const std::int32_t N =
        std::min<std::int32_t>(nI, static_cast<std::int32_t>(Out.ArrayWaveDistribution.size()));
    const double Hm = Out.StatisticsI.Hm;
    if (ok && N > 0 && Hm > 0.0 && Finite(Hm)) {
      // The lower limit shrinks with the number of waves: 1000 waves give 100 / 1500 = 0.067 %,
      // just under the smallest plotted exceedance of 1 / 1001, or 0.1 %.
      p.ExceedanceLeft = {true, 100.0 / (1.5 * N), 90.0};
      double htr = 0.0, h1 = 0.0, h2 = 0.0, ptr = 0.0;
      bool valid = false;
      if (Options.ShowBattjesDist) {
        // Inverts Hm0 = 4 * sqrt(m0): an Hm0 of 2 m gives m0 = 0.25 m2. The parameters do not
        // depend on P, so they are found once before the loop, and valid is handed on to each
        // evaluation.
        const double m0 = (Out.SpectralI.Hm0 / 4.0) * (Out.SpectralI.Hm0 / 4.0);
        try {
          BattjesGroenendijkParameters(m0, depth, In.SeaBedSlope, htr, h1, h2, ptr, valid);
        } catch (const EMarelogError&) {
          valid = false;
        }
      }
      for (auto& s : p.Exceedance) {
        s.X.reserve(static_cast<std::size_t>(N));
        s.Y.reserve(static_cast<std::size_t>(N));
      }
      auto add = [&](TReportSeriesPoints& s, double h, double P) {
        // Heights are plotted as the square of H / Hm, because the logarithm of the Rayleigh
        // exceedance is linear in that square. A NaN from Safe is dropped here.
        const double x = (h / Hm) * (h / Hm);
        if (Finite(x)) s.Add(x, 100.0 * P);
      };
      for (std::int32_t j = 0; j < N; ++j) {
        // Dividing by N + 1 keeps P strictly between 0 and 1, where the theoretical distributions
        // have finite heights. Four waves get 0.8, 0.6, 0.4 and 0.2, the first row the highest.
        const double P = 1.0 - static_cast<double>(j + 1) / (N + 1);
        const double H = At(Out.ArrayWaveDistribution[static_cast<std::size_t>(j)], 1);
        add(p.Exceedance[0], H, P);
        add(p.Exceedance[1], Safe([&] { return RayleighWaveHeightFromHmean(P, Hm); }), P);
        if (Options.ShowGlukhovskyDist) {
          add(p.Exceedance[2], Safe([&] { return GlukhovskyWaveHeight(P, Hm, depth); }), P);
        }
        if (Options.ShowBattjesDist) {
          add(p.Exceedance[3],
              Safe([&] { return BattjesGroenendijkWaveHeight(P, ptr, h1, h2, Hm, valid); }), P);
        }
      }
      // Only the measured and the Rayleigh points set the range; the two optional curves may run
      // beyond it. It must follow the loop that fills them.
      p.ExceedanceBottom = {true, 0.0,
                            std::max(1.1 * p.Exceedance[0].MaxX(), p.Exceedance[1].MaxX())};
    }
    p.DrawJointDistribution = ok;

    // Extra time series page.
    if (Options.ShowTimeSeries && ok) {
      p.FillPage2 = true;
      // Prototype seconds between samples after decimation: a factor of 4, scale 25 and 100 Hz
      // give 4 * 5 / 100 = 0.2 s.
      p.Page2TimeStep = D * sqrtL / fs;
      if (!Finite(p.Page2TimeStep)) p.Page2TimeStep = 0.0;
      const auto& eta = Out.EtaArray;
      const auto& etai = Out.EtaiArray;
      bool any = false;
      double lo = 0.0, hi = 0.0;
      for (std::size_t j = 0; j < etai.size(); ++j) {
        const double a = etai[j];
        // What remains of the total elevation once the incident part is removed. The page range
        // covers this remainder and the incident part, not the total itself.
        const double b = static_cast<double>(At(eta, j)) - a;
        // Starting from the first sample instead of 0 keeps a series that lies wholly above or
        // below zero from stretching the range to zero.
        if (!any) {
          lo = hi = a;
          any = true;
        }
        lo = std::min({lo, a, b});
        hi = std::max({hi, a, b});
      }
      p.Page2Min = any && Finite(lo) ? lo : 0.0;
      p.Page2Max = any && Finite(hi) ? hi : 0.0;
    }
  }
  return p;
}

// ---------------- regular waves ----------------

namespace {

// The head of a regular or bichromatic page: which sections it shows, the result's state and the
// input block. Both analyses run on the full series: no down-sampling suffix.
template <class Page, class Output>
void SetNonlinearPageHead(Page& p, const TReflectionAnalysisResultsInputRecord& In,
                          const Output& Out, std::int32_t FileIndex,
                          const TReflectionReportValueOptions& Options) {
  p.FileIndex = FileIndex;
  p.DoFreq = In.DoFreqDomainAnalysis;
  p.DoTime = In.DoTimeDomainAnalysis;
  p.Succesfull = Out.Succesfull;
  p.Failed = Out.Reliabillity > 2;
  p.Comment = ReflectionResultComment(Out.Succesfull, Out.Comments, Out.ErrorStr, Out.Reliabillity);
  // Here the skip values are the requested ones alone, unlike on the irregular page.
  p.Input = InputCaptions(In, Options, In.PointsToSkipStart, In.PointsToSkipEnd, false);
}

}  // namespace

// Fills the texts first, with the error text in each result cell when the analysis failed, and
// returns before the charts in that case. The number of incident bound amplitudes sets the order
// and the number of table rows.
TReflectionRegularPage MakeReflectionRegularPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisRegularResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionReportValueOptions& Options) {
  TReflectionRegularPage p;
  SetNonlinearPageHead(p, In, Out, FileIndex, Options);
  const bool ok = Out.Succesfull;
  const std::size_t N = Out.AmpBoundIFreqDomain.size();
  p.OrderValue = Int(static_cast<std::int64_t>(N));
  const std::string err = kReflectionReportErr;
  p.FreqOverallReflCoefValue = ok ? ReportG(Out.ReflectionCoefBoundWave, 4) : err;
  p.TimeOverallReflCoefValue = p.FreqOverallReflCoefValue;
  p.FreqWavePeriodValue = ok ? ReportG(Out.WavePeriod, 4) : err;
  p.TimeWavePeriodValue = p.FreqWavePeriodValue;
  for (std::size_t j = 0; j < N; ++j) {
    TReflectionAmplitudeRow r;
    r.Amp = "a" + Int(static_cast<std::int64_t>(j) + 1);
    auto v = [&](const TDynamicVector& a) { return ok ? ReportG(At(a, j), 4) : err; };
    r.IncidentBound = v(Out.AmpBoundIFreqDomain);
    r.IncidentFree = v(Out.AmpFreeIFreqDomain);
    r.ReflectedBound = v(Out.AmpBoundRFreqDomain);
    r.ReflectedFree = v(Out.AmpFreeRFreqDomain);
    p.Amplitudes.push_back(std::move(r));
  }
  // Stricter than Pair: a total height of zero or less also shows the error text, and each
  // direction is judged by itself.
  auto height = [&](double h) { return ok && h > 0.0 ? ReportG(h, 4) : err; };
  p.Htotal = {height(Out.StatisticsI.Htotal), height(Out.StatisticsR.Htotal)};
  p.Hbound = Pair(ok, Out.StatisticsI.Hbound, Out.StatisticsR.Hbound, 4);
  p.Hfree = Pair(ok, Out.StatisticsI.Hfree, Out.StatisticsR.Hfree, 4);
  p.Skewness = Pair(ok, Out.StatisticsI.Skewness_beta1, Out.StatisticsR.Skewness_beta1, 4);
  p.Kurtosis = Pair(ok, Out.StatisticsI.Kutosis_beta2, Out.StatisticsR.Kutosis_beta2, 4);
  if (!ok) return p;

  // Spectrum: one bar of density a^2 / 2 / df1 at the last bin of each harmonic.
  const double T = Out.WavePeriod;
  const double f1 = 1.0 / T;
  const double fN = In.SampleFreq / std::sqrt(In.LengthScale) / 2.0;
  const std::size_t M = Out.SpecErrorFreqDomain.size();
  // Bin width of the noise spectrum, which divides the range up to half the prototype sample rate
  // into M bins. 40 Hz at scale 16 gives fN = 5 Hz, and 500 bins give df = 0.01 Hz. With a period
  // of 10 s, q is then 10 bins per harmonic.
  const double df = fN / static_cast<double>(M);
  const double q = f1 / df;
  // Rejects an empty noise spectrum and periods that give no usable frequency. The limit on q
  // bounds both the rounding and the number of points added per harmonic.
  if (M > 0 && Finite(f1) && f1 > 0.0 && Finite(df) && df > 0.0 && Finite(q) &&
      q < 10.0 * static_cast<double>(M) + 10.0) {
    const std::int32_t n = RoundToInt(q);
    if (n > 0) {
      // The width is adjusted so that n bins fill exactly one wave frequency; otherwise the bars
      // would drift away from the harmonics as the order rises.
      const double df1 = f1 / n;
      for (std::size_t j = 1; j <= N; ++j) {
        const double base = static_cast<double>((j - 1) * static_cast<std::size_t>(n));
        // Zero points between the harmonics bring the line back to the baseline, so each bar stays
        // one bin wide.
        for (std::int32_t k = 1; k < n; ++k) {
          p.Spectrum[0].Add((base + k - 0.5) * df1, 0.0);
          p.Spectrum[1].Add((base + k - 0.5) * df1, 0.0);
        }
        const double x = (base + n - 0.5) * df1;
        const double ai = At(Out.AmpBoundIFreqDomain, j - 1);
        const double ar = At(Out.AmpBoundRFreqDomain, j - 1);
        // With n = 10 and df1 = 0.01 Hz the first harmonic lands at 9.5 * 0.01 = 0.095 Hz, half a
        // bin below 0.1 Hz. An amplitude of 0.5 m gives 0.25 / 2 / 0.01 = 12.5 m2/Hz.
        p.Spectrum[0].Add(x, ai * ai / 2.0 / df1);
        p.Spectrum[1].Add(x, ar * ar / 2.0 / df1);
      }
      // The noise keeps its own width df, not df1, and starts at bin 1, leaving out the
      // zero-frequency bin.
      for (std::size_t k = 1; k < M; ++k) {
        p.Spectrum[2].Add((static_cast<double>(k) - 0.5) * df, Out.SpecErrorFreqDomain[k]);
      }
      // Ends the axis half a harmonic beyond the highest order: order 3 with a period of 10 s
      // gives 0.35 Hz.
      const double top = (static_cast<double>(N) + 0.5) / T;
      if (Finite(top) && top > 0.0) p.SpectrumBottom = {true, 0.0, top};
      const double ymax =
          std::max({p.Spectrum[0].MaxY(), p.Spectrum[1].MaxY(), p.Spectrum[2].MaxY()});
      if (Finite(ymax) && ymax > 0.0) p.SpectrumLeft = {true, 0.0, 1.1 * ymax};
    }
  }

  // One period of the bound waves, the total and the wave model.
  const auto& bi = Out.EtaBoundIArray;
  for (std::size_t k = 0; k < bi.size(); ++k) {
    // The step is a thousandth of the period, so 1001 samples run from 0 to T inclusive.
    const double t = T / 1000.0 * static_cast<double>(k);
    if (!Finite(t)) break;
    p.TimeSeries[0].Add(
        t, bi[k] + At(Out.EtaBoundRArray, k) + At(Out.EtaFreeIArray, k) + At(Out.EtaFreeRArray, k));
    p.TimeSeries[1].Add(t, bi[k]);
    p.TimeSeries[2].Add(t, At(Out.EtaBoundRArray, k));
  }
  TWaveModelCurve curve;
  try {
    PlotWaveModelTimeSeries(In.RegularUOrQ_Zero, T, Out.StatisticsI.Hbound, In.WaterDepth, bi,
                            "Inc. ", curve);
  } catch (const EMarelogError&) {
    // Discards whatever the call had already put into the curve, so a failed wave model leaves its
    // series and its title empty while the rest of the page stands.
    curve = TWaveModelCurve{};
  }
  for (std::size_t i = 0; i < curve.Time.size() && i < curve.Eta.size(); ++i) {
    if (Finite(curve.Time[i]) && Finite(curve.Eta[i]))
      p.TimeSeries[3].Add(curve.Time[i], curve.Eta[i]);
  }
  p.ModelTitle = p.TimeSeries[3].X.empty() ? std::string() : curve.Title;
  return p;
}

// ---------------- bichromatic waves ----------------

std::int32_t BichromaticAmplitudeRows(
    const TReflectionAnalysisBichromaticResultsOutputRecord& Out) {
  // A table has 2, 6 or 12 rows, for the first, second or a higher order. A failed result gets the
  // two first-order rows, which the page fills with the error text.
  if (!Out.Succesfull) return 2;
  const std::size_t N = Out.AmpBoundIFreqDomain.empty() ? 0 : Out.AmpBoundIFreqDomain[0].size();
  if (N == 1) return 2;
  if (N == 2) return 6;
  return 12;
}

// Builds the amplitude table, the wave statistics and, for a successful result only, the charts.
// Rows 0 to 3 of the amplitude matrices belong to n, m, n+m and m-n, where n goes with WavePeriod1
// and m with WavePeriod2; the element within a row is the multiple less one.
TReflectionBichromaticPage MakeReflectionBichromaticPage(
    const TReflectionAnalysisResultsInputRecord& In,
    const TReflectionAnalysisBichromaticResultsOutputRecord& Out, std::int32_t FileIndex,
    const TReflectionReportValueOptions& Options) {
  TReflectionBichromaticPage p;
  SetNonlinearPageHead(p, In, Out, FileIndex, Options);
  const bool ok = Out.Succesfull;
  const std::string err = kReflectionReportErr;
  const auto& bound = Out.AmpBoundIFreqDomain;
  const std::size_t N = bound.empty() ? 0 : bound[0].size();
  p.OrderValue = ok ? Int(static_cast<std::int64_t>(N)) : "1";
  p.WavePeriod1Value = ok ? ReportG(Out.WavePeriod1, 4) : err;
  p.WavePeriod2Value = ok ? ReportG(Out.WavePeriod2, 4) : err;

  // Maps each table row to a matrix row and element, "2m" to row 1, element 1. The entries are
  // sorted by order because BichromaticAmplitudeRows takes only the first 2, 6 or 12 of them;
  // another sequence would show the wrong components at low orders.
  static constexpr struct {
    const char* name;
    std::size_t row, element;
  } kCells[] = {{"n", 0, 0},    {"m", 1, 0},    {"2n", 0, 1},   {"2m", 1, 1},
                {"n+m", 2, 0},  {"m-n", 3, 0},  {"3n", 0, 2},   {"3m", 1, 2},
                {"n+2m", 4, 0}, {"2n+m", 5, 0}, {"m-2n", 6, 0}, {"n-2m", 7, 0}};
  const std::int32_t rows = BichromaticAmplitudeRows(Out);
  // Unlike At, a missing element gives the error text, so an absent component is not mistaken for
  // a zero amplitude.
  auto cell = [&](const TDynamicMatrix& m, std::size_t r, std::size_t e) {
    if (r < m.size() && e < m[r].size()) return ReportG(m[r][e], 4);
    return err;
  };
  for (std::int32_t r = 0; r < rows; ++r) {
    TReflectionAmplitudeRow row;
    row.Amp = "a";
    if (ok) {
      const auto& c = kCells[r];
      row.Index = c.name;
      row.IncidentBound = cell(Out.AmpBoundIFreqDomain, c.row, c.element);
      row.IncidentFree = cell(Out.AmpFreeIFreqDomain, c.row, c.element);
      row.ReflectedBound = cell(Out.AmpBoundRFreqDomain, c.row, c.element);
      row.ReflectedFree = cell(Out.AmpFreeRFreqDomain, c.row, c.element);
    } else {
      row.Index = Int(r + 1);
      row.IncidentBound = row.IncidentFree = row.ReflectedBound = row.ReflectedFree = err;
    }
    p.Amplitudes.push_back(std::move(row));
  }

  p.TimeSeriesOutputXCoordValue = ReportG(In.TimeDomainXCoord, 4) + " m";
  p.MinimumPointsBetweenDowncrossingsValue = Int(Out.FilterConst);
  p.HilbertFilterLengthValue = Int(Out.HilbertFilterLength);
  WaveStatisticsPairs(p, ok, Out.StatisticsI, Out.StatisticsR);
  p.GF = Pair(ok, Out.StatisticsI.GFTimeDomain, Out.StatisticsR.GFTimeDomain, 4);
  p.Skewness = Pair(ok, Out.StatisticsI.Skewness_beta1, Out.StatisticsR.Skewness_beta1, 4);
  p.Kurtosis = Pair(ok, Out.StatisticsI.Kutosis_beta2, Out.StatisticsR.Kutosis_beta2, 4);
  p.TimeOverallReflCoefValue = ok ? ReportG(100.0 * Out.ReflectionCoefBoundWave, 3) + "%" : err;
  if (!ok) return p;

  // Spectrum: a rectangle of area a^2 / 2 per component, w wide; the noise density.
  const double T1 = Out.WavePeriod1, T2 = Out.WavePeriod2;
  // The width is at most a quarter of the difference frequency, which keeps neighbouring
  // rectangles apart. Periods of 10 and 8 s give min(0.005, 0.00625) = 0.005 Hz. Equal periods, or
  // T1 shorter than T2, give no positive width and no rectangles.
  const double w = std::min(0.04 / T2, (1.0 / T2 - 1.0 / T1) / 4.0);
  if (Finite(w) && w > 0.0) {
    // The switch below has frequencies for the first four matrix rows only; the higher
    // interactions appear in the table but not in the chart.
    const std::size_t drawn = std::min<std::size_t>(bound.size(), 4);
    for (std::size_t c = 0; c < drawn; ++c) {
      for (std::size_t k = 0; k < bound[c].size(); ++k) {
        const double m = static_cast<double>(k + 1);
        double f = 0.0;
        switch (c) {
          case 0:
            f = m / T1;
            break;
          case 1:
            f = m / T2;
            break;
          case 2:
            f = m * (1.0 / T1 + 1.0 / T2);
            break;
          default:
            f = m * (1.0 / T2 - 1.0 / T1);
            break;
        }
        // The chart uses the total amplitudes, whereas the table lists bound and free parts
        // separately.
        const double aI =
            c < Out.AmpTotalIFreqDomain.size() ? At(Out.AmpTotalIFreqDomain[c], k) : 0.0;
        const double aR =
            c < Out.AmpTotalRFreqDomain.size() ? At(Out.AmpTotalRFreqDomain[c], k) : 0.0;
        // Three points per component: zero at x0, the full height a hair later at x1, and zero
        // again at x2, one width further. For f = 0.1 Hz and w = 0.005 Hz, x1 and x2 are 0.0975
        // and 0.1025 Hz. An amplitude of 0.4 m gives a height of 0.16 / 0.01 = 16, thus an area of
        // 0.08 m2.
        const double x0 = f - 1.001 * w / 2.0;
        const double x1 = x0 + 0.0005 * w;
        const double x2 = x1 + w;
        if (!Finite(x0) || !Finite(x2)) continue;
        p.Spectrum[0].Add(x0, 0.0);
        p.Spectrum[1].Add(x0, 0.0);
        p.Spectrum[0].Add(x1, aI * aI / (2.0 * w));
        p.Spectrum[1].Add(x1, aR * aR / (2.0 * w));
        p.Spectrum[0].Add(x2, 0.0);
        p.Spectrum[1].Add(x2, 0.0);
      }
    }
    // Points were added matrix row by matrix row, so a later row may hold lower frequencies, such
    // as the difference m-n. Sorting makes each series run from left to right.
    SortByX(p.Spectrum[0]);
    SortByX(p.Spectrum[1]);
  }
  const std::size_t L = Out.SpecErrorFreqDomain.size();
  const double dfn = In.SampleFreq / (2.0 * std::sqrt(In.LengthScale) * static_cast<double>(L));
  // An empty noise spectrum makes dfn non-finite, and a single bin would leave nothing to plot, as
  // bin 0 is skipped.
  if (L > 1 && Finite(dfn)) {
    for (std::size_t j = 1; j < L; ++j) {
      p.Spectrum[2].Add((static_cast<double>(j) - 0.5) * dfn, Out.SpecErrorFreqDomain[j]);
    }
  }
  const double Y = std::max({p.Spectrum[0].MaxY(), p.Spectrum[1].MaxY(), p.Spectrum[2].MaxY()});
  if (Finite(Y) && Y > 0.0) p.SpectrumLeft = {true, 0.0, 1.1 * Y};
  const double n0 = bound.empty() ? 0.0 : static_cast<double>(bound[0].size());
  const double n1 = bound.size() < 2 ? 0.0 : static_cast<double>(bound[1].size());
  // Half a harmonic beyond the last one of either primary wave, whichever is higher: two orders
  // with 10 and 8 s give 0.25 and 0.3125 Hz, so the axis ends at 0.3125 Hz.
  const double top = std::max((n0 + 0.5) / T1, (n1 + 0.5) / T2);
  if (Finite(top) && top > 0.0) p.SpectrumBottom = {true, 0.0, top};

  // Elevations at the sample rate of the file, prototype time.
  const double dt = std::sqrt(In.LengthScale) / In.SampleFreq;
  if (Finite(dt)) {
    const auto& bi = Out.EtaBoundIArray;
    const auto& br = Out.EtaBoundRArray;
    p.TimeSeries[0].X.reserve(bi.size());
    p.TimeSeries[0].Y.reserve(bi.size());
    for (std::size_t j = 0; j < bi.size(); ++j) {
      // Each direction is drawn as bound plus free waves; the free array may be shorter and then
      // adds nothing.
      p.TimeSeries[0].Add(static_cast<double>(j) * dt, bi[j] + At(Out.EtaFreeIArray, j));
    }
    p.TimeSeries[1].X.reserve(br.size());
    p.TimeSeries[1].Y.reserve(br.size());
    for (std::size_t j = 0; j < br.size(); ++j) {
      p.TimeSeries[1].Add(static_cast<double>(j) * dt, br[j] + At(Out.EtaFreeRArray, j));
    }
  }
  return p;
}
