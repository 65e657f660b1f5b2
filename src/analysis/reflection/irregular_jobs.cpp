/*
 * Runs the separation of irregular waves in the frequency domain and in the time domain, and
 * grades how far the results can be relied on. Both jobs build their settings from the worker's
 * input at prototype scale, call the separation, and merge its level and sentence with further
 * checks into the worker's reliability and comments. The frequency-domain job feeds on itself: a
 * pass reads the incident period and the heights that the previous one left in the worker, so
 * these must be filled before the first call. With the nonlinear method the time-domain job takes
 * its peak period from there too, and so has to run afterwards.
 */
#include "analysis/reflection/irregular_jobs.h"

#include <cmath>
#include <exception>
#include <utility>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "analysis/reflection/irregular_time_domain.h"
#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/reflection/regular_jobs.h"
#include "analysis/shared/worker_status.h"
#include "numeric/hilbert.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Keeps the worst grade found so far: a later, milder finding cannot lower a level of 2 back to 1.
void RaiseLevel(std::int32_t& level, std::int32_t to) {
  if (to > level) level = to;
}

// Cross-mode separation takes precedence when both flags are set.
std::string MethodName(const TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                       const char* domain) {
  if (w.Input.CrossModeSeparation) return std::string("RefCross ") + domain;
  if (w.Input.NonLinearOptimized) return std::string("Brenlund ") + domain;
  return std::string("Zelt && Skjelbreia ") + domain;
}

TDynamicVector PrototypeDistances(const TCalcSingleFileInSeparateThreadReflectionAnalysis& w) {
  // Distances run from gauge 1, so there is one fewer than gauges: four gauges give three. The
  // lower limit of 0 keeps a gauge count of 0 from becoming a huge unsigned size.
  TDynamicVector d(static_cast<std::size_t>(std::max(w.Input.NoGauges - 1, 0)));
  for (std::size_t j = 0; j < d.size(); ++j)
    d[j] = w.Input.DistanceGauges1N[j] * w.Input.LengthScale;
  return d;
}

// The separation settings of the worker's file (prototype scale) with the given output position
// XOut (m) and peak frequency Fp (Hz).
TIrregularSeparationSettings SeparationSettings(
    const TCalcSingleFileInSeparateThreadReflectionAnalysis& w, const TReflectionWorkingSet& set,
    double XOut, double Fp) {
  TIrregularSeparationSettings s;
  s.ForceUniformWeights = w.Input.ForceUniformWeights;
  s.CrossModeSeparation = w.Input.CrossModeSeparation;
  s.NonLinearOptimized = w.Input.NonLinearOptimized;
  s.BandpassOnlyForPeriodCalc = w.Input.BandpassOnlyForPeriodCalc;
  s.SampleFreq = set.SampleFreqProto;
  // The sample frequency in the set is already at prototype scale, while depth and distances are
  // still at model scale and are multiplied here. All three must share one scale, or the wave
  // lengths would not fit the gauge spacing. A depth of 0.5 m at length scale 40 becomes 20 m.
  s.WaterDepth = w.Input.WaterDepth * w.Input.LengthScale;
  s.SeaBedSlope = w.Input.SeaBedSlope;
  s.OutputPosition = XOut;
  // Speed factors and Ursell numbers are copied as they stand in the worker, so they have to be up
  // to date before this function is called.
  s.NonLinearPhaseSpeedFactorInc = w.NonLinearPhaseSpeedFactorInc;
  s.NonLinearPhaseSpeedFactorRefl = w.NonLinearPhaseSpeedFactorRefl;
  s.Ursell_inc = w.Ursell_inc;
  s.Ursell_refl = w.Ursell_refl;
  s.Positions = PrototypeDistances(w);
  s.PeakFrequency = Fp;
  s.CutOffLowBound = w.CutOffLowBound;
  s.CutOffTopBound = w.CutOffTopBound;
  return s;
}

// Throws on NaN as well as on either infinity.
void RequireFinite(double v) {
  if (!std::isfinite(v)) throw EMarelogError("A result is not a finite number.");
}

}  // namespace

void CheckReflectionAndDeviation(std::int32_t NoGauges, bool NonLinearOptimized, double Kr,
                                 double DeviationRatio, std::int32_t SepLevel,
                                 const std::string& SeparationComment, std::int32_t& Reliability,
                                 std::string& Comments) {
  if (NoGauges == 3 && NonLinearOptimized) {
    if (Kr > 0.5) {
      Reliability = 2;
      AppendComment(
          "Reflection is very high and no bound reflected energy assumed (only 3 gauges).",
          Comments);
    } else if (Kr > 0.25) {
      RaiseLevel(Reliability, 1);
      AppendComment("Reflection is high and no bound reflected energy assumed (only 3 gauges).",
                    Comments);
    }
  }
  // The limits fall as Kr grows, because a partly standing wave pattern makes the variance differ
  // between gauges by itself. At Kr 0 they are 0.9 and 0.95; at Kr 0.5 they are 0.9 / 1.25 = 0.72
  // and 0.95 / 1.125 = 0.844. A ratio of 0.8 therefore gives level 2 at Kr 0 but only level 1 at
  // Kr 0.5.
  if (DeviationRatio < 0.9 / (Kr * Kr + 1.0)) {
    Reliability = 2;
    AppendComment("Variance of raw data from the different gauges varies very significantly.",
                  Comments);
  } else if (DeviationRatio < 0.95 / (0.5 * Kr * Kr + 1.0)) {
    RaiseLevel(Reliability, 1);
    AppendComment("Variance of raw data from the different gauges varies significantly.", Comments);
  }
  // At level 0 the separation's comment is dropped and the reliability stays as the checks above
  // left it.
  if (SepLevel == 2) {
    Reliability = 2;
    AppendComment(SeparationComment, Comments);
  } else if (SepLevel == 1) {
    RaiseLevel(Reliability, 1);
    AppendComment(SeparationComment, Comments);
  }
}

void CheckNumberOfWaves(std::int32_t NumOfWaves, std::int32_t& Reliability, std::string& Comments) {
  // Must come first, as the count is a divisor below.
  if (NumOfWaves <= 0) throw EMarelogError("No incident waves found.");
  if (NumOfWaves >= 500) return;
  if (NumOfWaves < 250) {
    Reliability = 2;
  } else {
    RaiseLevel(Reliability, 1);
  }
  // The share of two waves in the whole count, in per cent with one decimal: 300 waves give 2 /
  // 300 * 1000 = 6.67, rounded to 7, and so 0.7 %.
  const double p = RoundHalfEven(2.0 / NumOfWaves * 1000.0) / 10.0;
  AppendComment(
      "Not enough waves to give reliable estimates on waves with a low exceedance "
      "probabillity (<" +
          FloatToStrGeneral(p) + "%).",
      Comments);
}

// NonFinal marks a preparatory pass, which only improves the period and heights for the next one
// and adds no warnings to the worker. The final pass evaluates at the requested position and
// applies the checks.
void CalcIrregularFreqDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                             TReflectionWorkingSet& set, bool NonFinal) {
  const double h = w.Input.WaterDepth * w.Input.LengthScale;
  const double fs = set.SampleFreqProto;
  // The Ursell numbers start at zero in each call and are filled only in a preparatory nonlinear
  // pass, whereas the speed factors keep their last value until they are computed again.
  w.Ursell_inc = 0.0;
  w.Ursell_refl = 0.0;
  if (NonFinal && w.Input.NonLinearOptimized) {
    const double l0 = LinearWaveLength(w.FreqDomain.Incident.Tp, h);
    bool reduced = false;
    double L = 0.0;
    // A height of zero has no nonlinear wave length, so the factor then keeps its earlier value.
    // Otherwise it is the nonlinear length over the linear one for the same period. The reflected
    // wave below is handled alike, with the incident peak period.
    if (w.FreqDomain.Incident.Hm0 > 0.0) {
      NonlinearWaveLengthAndCurrent(w.Input.RegularUOrQ_Zero, w.FreqDomain.Incident.Hm0,
                                    w.FreqDomain.Incident.Tp, h, L, reduced);
      w.NonLinearPhaseSpeedFactorInc = L / l0;
    }
    if (w.SpectralR.Hm0 > 0.0) {
      NonlinearWaveLengthAndCurrent(w.Input.RegularUOrQ_Zero, w.SpectralR.Hm0,
                                    w.FreqDomain.Incident.Tp, h, L, reduced);
      w.NonLinearPhaseSpeedFactorRefl = L / l0;
    }
    // l0 * factor restores the nonlinear wave length L, so this is 1.8 * Hm0 / h * (L / h)^2. With
    // Hm0 1 m, h 10 m and L 50 m, r is 0.2 and the result 1.8 * 0.1 / 0.04 = 4.5.
    auto ursell = [&](double hm0, double factor) {
      const double r = h / (l0 * factor);
      return 1.8 * hm0 / h / (r * r);
    };
    w.Ursell_inc = ursell(w.FreqDomain.Incident.Hm0, w.NonLinearPhaseSpeedFactorInc);
    w.Ursell_refl = ursell(w.SpectralR.Hm0, w.NonLinearPhaseSpeedFactorRefl);
    for (double v : {w.NonLinearPhaseSpeedFactorInc, w.NonLinearPhaseSpeedFactorRefl, w.Ursell_inc,
                     w.Ursell_refl}) {
      RequireFinite(v);
    }
  }

  try {
    const TDynamicVector dist = PrototypeDistances(w);
    w.SetJob(MethodName(w, "Frequency Domain Analysis"));
    // Preparatory passes evaluate midway between gauge 1 and the last gauge: distances of 12 and
    // 30 m give 15 m. A single gauge gives 0.
    const double xOut = NonFinal ? (dist.empty() ? 0.0 : dist.back() / 2.0)
                                 : w.Input.TimeDomainXCoord * w.Input.LengthScale;
    // The negated comparison also rejects NaN, and the second test rejects infinity; either would
    // spoil the peak frequency 1 / Tp taken just below.
    if (!(w.FreqDomain.Incident.Tp > 0.0) || !std::isfinite(w.FreqDomain.Incident.Tp))
      throw EMarelogError("No peak period of the incident waves.");
    TIrregularFrequencyDomainInput in;
    in.Separation = SeparationSettings(w, set, xOut, 1.0 / w.FreqDomain.Incident.Tp);
    in.NPoints = set.N;
    in.DataNoInFFTBlock = w.DataNoInFFTBlock;
    in.Overlap = w.Input.Overlap;
    in.TaperWidth = w.Input.TaperWidth;
    in.Density = w.Input.Density;
    // FreqDomain is both the source of the peak period and the target of the separation. The
    // period is already copied into the settings, and the level and text of the previous pass are
    // cleared so that they do not count again.
    w.FreqDomain.Reliability = 0;
    w.FreqDomain.Comments.clear();
    ReflectionAnalysisIrregularFrequencyDomain(in, set.Data, w.FreqDomain, w.StopWhenPossible);
    const std::int32_t sepLevel = w.FreqDomain.Reliability;
    set.SeparationComment = w.FreqDomain.Comments;
    const double kr = w.FreqDomain.TotalReflectionCoef;
    if (!NonFinal) {
      CheckReflectionAndDeviation(w.Input.NoGauges, w.Input.NonLinearOptimized, kr,
                                  set.DeviationRatio, sepLevel, set.SeparationComment,
                                  w.ReliabillityFreqDomain, w.CommentsFreqDomain);
    }
    if (w.Terminated.load()) return;
    if (!NonFinal) {
      // The margin of 0.005 lets a coefficient such as 1.003 pass as full reflection.
      if (kr > 1.005) {
        RaiseLevel(w.ReliabillityFreqDomain, 1);
        AppendComment("Reflection coefficient above 1.", w.CommentsFreqDomain);
      }
      const std::string shortText = "Time series too short to give reliable results.";
      const std::string subText = "Not enough subseries to give reliable results.";
      // Compares the record with 250 and 500 mean periods T02. At 5 Hz and T02 8 s these are 10000
      // and 20000 samples. The number of subseries is looked at only for a record that is long
      // enough, so at most one of the two sentences is added.
      if (set.N < RoundToInt(250.0 * fs * w.FreqDomain.Incident.T02)) {
        w.ReliabillityFreqDomain = 2;
        AppendComment(shortText, w.CommentsFreqDomain);
      } else if (set.N < RoundToInt(500.0 * fs * w.FreqDomain.Incident.T02)) {
        RaiseLevel(w.ReliabillityFreqDomain, 1);
        AppendComment(shortText, w.CommentsFreqDomain);
      } else if (w.SubSeriesNo < 5) {
        w.ReliabillityFreqDomain = 2;
        AppendComment(subText, w.CommentsFreqDomain);
      } else if (w.SubSeriesNo < 10) {
        RaiseLevel(w.ReliabillityFreqDomain, 1);
        AppendComment(subText, w.CommentsFreqDomain);
      }
    }
    // Done after preparatory passes too, because the next pass takes the reflected height from
    // SpectralR.
    CalcSpectralParametersInto(w.CutOffLowBound, w.CutOffTopBound, w.DataNoInFFTBlock, fs, h,
                               w.Input.Density, w.FreqDomain.AveReflected, w.SpectralR);
    if (!w.Terminated.load()) w.ProgressThisFileFreqDomain.store(1.0);
  } catch (const std::exception& e) {
    w.ErrorStrFreqDomain = StepErrorText("Error in frequency domain analysis", e.what());
    // Level 3 replaces any grade given before the failure and ranks above those of the checks.
    w.ReliabillityFreqDomain = 3;
  }
}

// Separates the series first, then derives the individual-wave, elevation and groupiness
// statistics, incident before reflected. Progress is stored between the steps, and a termination
// leaves the results reached so far in the worker.
void CalcIrregularTimeDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                             TReflectionWorkingSet& set) {
  try {
    const double fs = set.SampleFreqProto;
    w.SetJob(MethodName(w, "Time Domain Analysis"));
    double fp = set.fp;
    if (w.Input.NonLinearOptimized) {
      // Without a positive period the frequency is set to 0 instead of dividing by zero.
      fp = w.FreqDomain.Incident.Tp > 0.0 ? 1.0 / w.FreqDomain.Incident.Tp : 0.0;
    }
    set.SeparationComment.clear();
    TIrregularTimeDomainResult td;
    ReflectionAnalysisIrregularTimeDomain(
        SeparationSettings(w, set, w.Input.TimeDomainXCoord * w.Input.LengthScale, fp), set.N,
        set.Data, td, w.StopWhenPossible);
    const std::int32_t sepLevel = td.Reliability;
    set.SeparationComment = std::move(td.Comments);
    // References into td, not copies: td has to outlive both zero-crossing calls, and these two
    // series must not be moved out along with the others below.
    TDynamicVector& crossI = td.EtaiBand;
    TDynamicVector& crossR = td.EtarBand;
    w.Etai = std::move(td.Etai);
    w.Etar = std::move(td.Etar);
    w.EtaCrossModes = std::move(td.EtaCrossModes);
    w.EtaiPrimaryOnly = std::move(td.EtaiPrimaryOnly);
    w.EtarPrimaryOnly = std::move(td.EtarPrimaryOnly);
    // The separation decides how many points remain, so users of the set after this job see that
    // count and not the original one.
    set.N = td.NPoints;
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.7);
    const double sdI = VectorStdDev(w.Etai, static_cast<int>(w.Etai.size()));
    const double sdR = VectorStdDev(w.Etar, static_cast<int>(w.Etar.size()));
    // Also catches NaN, and keeps the division below from running on a zero deviation.
    if (!(sdI > 0.0) || !std::isfinite(sdI)) throw EMarelogError("No incident waves found.");
    // The ratio of standard deviations equals the ratio of wave heights, as both heights are the
    // same multiple of their deviation: 0.15 over 0.5 gives 0.3.
    const double kr = sdR / sdI;
    RequireFinite(kr);
    w.ReflectionCoefTimeDomain = kr;
    CheckReflectionAndDeviation(w.Input.NoGauges, w.Input.NonLinearOptimized, kr,
                                set.DeviationRatio, sepLevel, set.SeparationComment,
                                w.ReliabillityTimeDomain, w.CommentsTimeDomain);
    if (kr > 1.005) {
      RaiseLevel(w.ReliabillityTimeDomain, 1);
      AppendComment("Reflection coefficient above 1.", w.CommentsTimeDomain);
    }
    CalcReflectionCoefficientTimeSeries(w.Etai, w.Etar, w.RefCoefTimeDomainWindowSize,
                                        w.ReflectionCoefficient_t);

    w.SetJob("Zero-Down Crossing Analysis Incident");
    // A snapshot of the stop flag in a plain bool, which does not follow later changes. It is
    // therefore loaded again before each long step, and Terminated is tested after it.
    bool cancel = w.StopWhenPossible.load();
    ZeroDownCrossingAnalysis(w.Etai, crossI, fs, w.FilterConst, w.WaveDistributionInc,
                             w.StatisticsI.NumOfWaves, cancel);
    if (w.Terminated.load()) return;
    // Runs before the statistics, so that an empty list of incident waves ends the job here with
    // an error.
    CheckNumberOfWaves(w.StatisticsI.NumOfWaves, w.ReliabillityTimeDomain, w.CommentsTimeDomain);
    w.ProgressThisFileTimeDomain.store(0.715);
    CalcIndividualWaveStatistics(w.WaveDistributionInc, w.StatisticsI.NumOfWaves, w.StatisticsI);
    w.ProgressThisFileTimeDomain.store(0.725);
    w.SetJob("Skewness, Kurtosis && Atiltness Incident");
    CalcElevationStatistics(fs, w.Etai, w.StatisticsI.EtaMin, w.StatisticsI.EtaMax,
                            w.StatisticsI.eta_RMS, w.StatisticsI.Skewness_beta1,
                            w.StatisticsI.Kutosis_beta2, w.StatisticsI.Atiltness_beta3);
    w.ProgressThisFileTimeDomain.store(0.75);
    w.SetJob("Groupiness Factor Incident");
    cancel = w.StopWhenPossible.load();
    // The groupiness factor below reads this transform together with the series, so the order is
    // fixed.
    HilbertTransform(w.Etai, w.HilbertTransformEtai, w.HilbertFilterLength,
                     static_cast<int>(w.Etai.size()), cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.8);
    cancel = w.StopWhenPossible.load();
    CalcGroupinessFactorTimeSeries(w.Etai, w.HilbertTransformEtai, w.StatisticsI.GFTimeDomain,
                                   w.GFWindowSize, static_cast<int>(w.HilbertTransformEtai.size()),
                                   cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.85);
    w.SetJob("Zero-Down Crossing Analysis Reflected");
    cancel = w.StopWhenPossible.load();
    // The reflected waves go into a scratch matrix because only their statistics are kept, while
    // the incident list stays in the worker. Their number is not graded.
    ZeroDownCrossingAnalysis(w.Etar, crossR, fs, w.FilterConst, set.ScratchMatrix,
                             w.StatisticsR.NumOfWaves, cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.865);
    CalcIndividualWaveStatistics(set.ScratchMatrix, w.StatisticsR.NumOfWaves, w.StatisticsR);
    w.ProgressThisFileTimeDomain.store(0.875);
    w.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    CalcElevationStatistics(fs, w.Etar, w.StatisticsR.EtaMin, w.StatisticsR.EtaMax,
                            w.StatisticsR.eta_RMS, w.StatisticsR.Skewness_beta1,
                            w.StatisticsR.Kutosis_beta2, w.StatisticsR.Atiltness_beta3);
    w.ProgressThisFileTimeDomain.store(0.9);
    w.SetJob("Groupiness Factor Reflected");
    cancel = w.StopWhenPossible.load();
    // The scratch vector holds the reflected transform only until the groupiness factor has been
    // computed from it.
    HilbertTransform(w.Etar, set.ScratchVector, w.HilbertFilterLength,
                     static_cast<int>(w.Etar.size()), cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.95);
    cancel = w.StopWhenPossible.load();
    CalcGroupinessFactorTimeSeries(w.Etar, set.ScratchVector, w.StatisticsR.GFTimeDomain,
                                   w.GFWindowSize, static_cast<int>(set.ScratchVector.size()),
                                   cancel);
    if (w.Terminated.load()) return;
    // Last gate before the job counts as complete: one value that is not finite turns the whole
    // time-domain result into an error of level 3, and progress does not reach 1.
    for (double v :
         {w.StatisticsI.Hm, w.StatisticsI.Hs, w.StatisticsI.Hmax, w.StatisticsI.GFTimeDomain,
          w.StatisticsI.eta_RMS, w.StatisticsI.Skewness_beta1, w.StatisticsI.Kutosis_beta2,
          w.StatisticsI.Atiltness_beta3, w.StatisticsR.Hm, w.StatisticsR.Hs, w.StatisticsR.Hmax,
          w.StatisticsR.GFTimeDomain, w.StatisticsR.eta_RMS, w.StatisticsR.Skewness_beta1,
          w.StatisticsR.Kutosis_beta2, w.StatisticsR.Atiltness_beta3}) {
      RequireFinite(v);
    }
    w.ProgressThisFileTimeDomain.store(1.0);
  } catch (const std::exception& e) {
    w.ErrorStrTimeDomain = StepErrorText("Error in time domain analysis", e.what());
    w.ReliabillityTimeDomain = 3;
  }
}
