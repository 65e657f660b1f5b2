#include "analysis/reflection/irregular_jobs.h"

#include <cmath>
#include <exception>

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

void RaiseLevel(std::int32_t& level, std::int32_t to) {
  if (to > level) level = to;
}

std::string MethodName(const TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                       const char* domain) {
  if (w.CrossModeSeparation) return std::string("RefCross ") + domain;
  if (w.NonLinearOptimized) return std::string("Brenlund ") + domain;
  return std::string("Zelt && Skjelbreia ") + domain;
}

TDynamicVector PrototypeDistances(const TCalcSingleFileInSeparateThreadReflectionAnalysis& w) {
  TDynamicVector d(static_cast<std::size_t>(std::max(w.NoGauges - 1, 0)));
  for (std::size_t j = 0; j < d.size(); ++j) d[j] = w.DistanceGauges1N[j] * w.LengthScale;
  return d;
}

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
  if (DeviationRatio < 0.9 / (Kr * Kr + 1.0)) {
    Reliability = 2;
    AppendComment("Variance of raw data from the different gauges varies very significantly.",
                  Comments);
  } else if (DeviationRatio < 0.95 / (0.5 * Kr * Kr + 1.0)) {
    RaiseLevel(Reliability, 1);
    AppendComment("Variance of raw data from the different gauges varies significantly.", Comments);
  }
  if (SepLevel == 2) {
    Reliability = 2;
    AppendComment(SeparationComment, Comments);
  } else if (SepLevel == 1) {
    RaiseLevel(Reliability, 1);
    AppendComment(SeparationComment, Comments);
  }
}

void CheckNumberOfWaves(std::int32_t NumOfWaves, std::int32_t& Reliability, std::string& Comments) {
  if (NumOfWaves <= 0) throw EMarelogError("No incident waves found.");
  if (NumOfWaves >= 500) return;
  if (NumOfWaves < 250) {
    Reliability = 2;
  } else {
    RaiseLevel(Reliability, 1);
  }
  const double p = RoundHalfEven(2.0 / NumOfWaves * 1000.0) / 10.0;
  AppendComment(
      "Not enough waves to give reliable estimates on waves with a low exceedance "
      "probabillity (<" +
          FloatToStrGeneral(p) + "%).",
      Comments);
}

void CalcIrregularFreqDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                             TReflectionWorkingSet& set, bool NonFinal) {
  const double h = w.WaterDepth * w.LengthScale;
  const double fs = set.SampleFreqProto;
  w.Ursell_inc = 0.0;
  w.Ursell_refl = 0.0;
  if (NonFinal && w.NonLinearOptimized) {
    const double l0 = LinearWaveLength(w.Tp_I, h);
    bool reduced = false;
    double L = 0.0;
    if (w.Hm0_I > 0.0) {
      NonlinearWaveLengthAndCurrent(w.UOrQ_Zero, w.Hm0_I, w.Tp_I, h, L, reduced);
      w.NonLinearPhaseSpeedFactorInc = L / l0;
    }
    if (w.Hm0_R > 0.0) {
      NonlinearWaveLengthAndCurrent(w.UOrQ_Zero, w.Hm0_R, w.Tp_I, h, L, reduced);
      w.NonLinearPhaseSpeedFactorRefl = L / l0;
    }
    auto ursell = [&](double hm0, double factor) {
      const double r = h / (l0 * factor);
      return 1.8 * hm0 / h / (r * r);
    };
    w.Ursell_inc = ursell(w.Hm0_I, w.NonLinearPhaseSpeedFactorInc);
    w.Ursell_refl = ursell(w.Hm0_R, w.NonLinearPhaseSpeedFactorRefl);
    for (double v : {w.NonLinearPhaseSpeedFactorInc, w.NonLinearPhaseSpeedFactorRefl, w.Ursell_inc,
                     w.Ursell_refl}) {
      RequireFinite(v);
    }
  }

  try {
    const TDynamicVector dist = PrototypeDistances(w);
    w.SetJob(MethodName(w, "Frequency Domain Analysis"));
    const double xOut =
        NonFinal ? (dist.empty() ? 0.0 : dist.back() / 2.0) : w.TimeDomainXCoord * w.LengthScale;
    if (!(w.Tp_I > 0.0) || !std::isfinite(w.Tp_I))
      throw EMarelogError("No peak period of the incident waves.");
    std::int32_t sepLevel = 0;
    set.SeparationComment.clear();
    ReflectionAnalysisIrregularFrequencyDomain(
        w.ForceUniformWeights, w.CrossModeSeparation, w.NonLinearOptimized,
        w.BandpassOnlyForPeriodCalc, set.N, w.DataNoInFFTBlock, w.Overlap, w.TaperWidth, fs, h,
        w.SeaBedSlope, xOut, w.Density, w.NonLinearPhaseSpeedFactorInc,
        w.NonLinearPhaseSpeedFactorRefl, w.Ursell_inc, w.Ursell_refl, dist, 1.0 / w.Tp_I,
        w.CutOffLowBound, w.CutOffTopBound, set.Data, w.TotalReflectionCoef, w.Hm0_I, w.Tp_I,
        w.T_10_I, w.T01_I, w.T02_I, w.SpectrumWidth4_I, w.SpectrumWidth2_I, w.WavePower_I, w.Te_I,
        w.AveIncident, w.AveReflected, w.AveIncidentSubSuperHarmonics,
        w.AveReflectionSubSuperHarmonics, w.AveIncidentPrimaryOnly, w.AveReflectedPrimaryOnly,
        w.AveCrossModes, w.AveError, w.AveReflectionCoef, sepLevel, set.SeparationComment,
        w.StopWhenPossible);
    const double kr = w.TotalReflectionCoef;
    if (!NonFinal) {
      CheckReflectionAndDeviation(w.NoGauges, w.NonLinearOptimized, kr, set.DeviationRatio,
                                  sepLevel, set.SeparationComment, w.ReliabillityFreqDomain,
                                  w.CommentsFreqDomain);
    }
    if (w.Terminated.load()) return;
    if (!NonFinal) {
      if (kr > 1.005) {
        RaiseLevel(w.ReliabillityFreqDomain, 1);
        AppendComment("Reflection coefficient above 1.", w.CommentsFreqDomain);
      }
      const std::string shortText = "Time series too short to give reliable results.";
      const std::string subText = "Not enough subseries to give reliable results.";
      if (set.N < RoundToInt(250.0 * fs * w.T02_I)) {
        w.ReliabillityFreqDomain = 2;
        AppendComment(shortText, w.CommentsFreqDomain);
      } else if (set.N < RoundToInt(500.0 * fs * w.T02_I)) {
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
    CalcSpectralParameters(w.CutOffLowBound, w.CutOffTopBound, w.DataNoInFFTBlock, fs, h, w.Density,
                           w.AveReflected, w.Hm0_R, w.Tp_R, w.T_10_R, w.T01_R, w.T02_R,
                           w.SpectrumWidth4_R, w.SpectrumWidth2_R, w.WavePower_R, w.Te_R);
    if (!w.Terminated.load()) w.ProgressThisFileFreqDomain.store(1.0);
  } catch (const std::exception& e) {
    w.ErrorStrFreqDomain = StepErrorText("Error in frequency domain analysis", e.what());
    w.ReliabillityFreqDomain = 3;
  }
}

void CalcIrregularTimeDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& w,
                             TReflectionWorkingSet& set) {
  try {
    const double h = w.WaterDepth * w.LengthScale;
    const double fs = set.SampleFreqProto;
    const TDynamicVector dist = PrototypeDistances(w);
    w.SetJob(MethodName(w, "Time Domain Analysis"));
    double fp = set.fp;
    if (w.NonLinearOptimized) fp = w.Tp_I > 0.0 ? 1.0 / w.Tp_I : 0.0;
    std::int32_t sepLevel = 0;
    set.SeparationComment.clear();
    TDynamicVector crossI, crossR;
    std::int32_t n = set.N;
    ReflectionAnalysisIrregularTimeDomain(
        w.ForceUniformWeights, w.CrossModeSeparation, w.NonLinearOptimized,
        w.BandpassOnlyForPeriodCalc, n, fs, h, w.SeaBedSlope, w.TimeDomainXCoord * w.LengthScale,
        w.NonLinearPhaseSpeedFactorInc, w.NonLinearPhaseSpeedFactorRefl, w.Ursell_inc,
        w.Ursell_refl, dist, fp, w.CutOffLowBound, w.CutOffTopBound, set.Data, w.Etai, crossI,
        w.Etar, crossR, w.EtaCrossModes, w.EtaiPrimaryOnly, w.EtarPrimaryOnly, sepLevel,
        set.SeparationComment, w.StopWhenPossible);
    set.N = n;
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.7);
    const double sdI = VectorStdDev(w.Etai, static_cast<int>(w.Etai.size()));
    const double sdR = VectorStdDev(w.Etar, static_cast<int>(w.Etar.size()));
    if (!(sdI > 0.0) || !std::isfinite(sdI)) throw EMarelogError("No incident waves found.");
    const double kr = sdR / sdI;
    RequireFinite(kr);
    w.ReflectionCoefTimeDomain = kr;
    CheckReflectionAndDeviation(w.NoGauges, w.NonLinearOptimized, kr, set.DeviationRatio, sepLevel,
                                set.SeparationComment, w.ReliabillityTimeDomain,
                                w.CommentsTimeDomain);
    if (kr > 1.005) {
      RaiseLevel(w.ReliabillityTimeDomain, 1);
      AppendComment("Reflection coefficient above 1.", w.CommentsTimeDomain);
    }
    CalcReflectionCoefficientTimeSeries(w.Etai, w.Etar, w.RefCoefTimeDomainWindowSize,
                                        w.ReflectionCoefficient_t);

    w.SetJob("Zero-Down Crossing Analysis Incident");
    bool cancel = w.StopWhenPossible.load();
    ZeroDownCrossingAnalysis(w.Etai, crossI, fs, w.FilterConst, w.WaveDistributionInc,
                             w.NumOfWaves_I, cancel);
    if (w.Terminated.load()) return;
    CheckNumberOfWaves(w.NumOfWaves_I, w.ReliabillityTimeDomain, w.CommentsTimeDomain);
    w.ProgressThisFileTimeDomain.store(0.715);
    CalcIndividualWaveStatistics(w.WaveDistributionInc, w.NumOfWaves_I, w.Hm_I, w.Tm_I, w.Hs_I,
                                 w.T_H13_I, w.Ts_I, w.Hmax_I, w.THmax_I, w.H_1_10_I, w.H_1_20_I,
                                 w.H_1_50_I, w.H_1_100_I, w.H_1_250_I, w.H_1_500_I, w.H_1_1000_I,
                                 w.H_0_1procent_I, w.H_1procent_I, w.H_2procent_I, w.H_5procent_I,
                                 w.H_10procent_I);
    w.ProgressThisFileTimeDomain.store(0.725);
    w.SetJob("Skewness, Kurtosis && Atiltness Incident");
    CalcElevationStatistics(fs, w.Etai, w.EtaMin_I, w.EtaMax_I, w.eta_RMS_I, w.Skewness_beta1_I,
                            w.Kutosis_beta2_I, w.Atiltness_beta3_I);
    w.ProgressThisFileTimeDomain.store(0.75);
    w.SetJob("Groupiness Factor Incident");
    cancel = w.StopWhenPossible.load();
    HilbertTransform(w.Etai, w.HilbertTransformEtai, w.HilbertFilterLength,
                     static_cast<int>(w.Etai.size()), cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.8);
    cancel = w.StopWhenPossible.load();
    CalcGroupinessFactorTimeSeries(w.Etai, w.HilbertTransformEtai, w.GFTimeDomain_I, w.GFWindowSize,
                                   static_cast<int>(w.HilbertTransformEtai.size()), cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.85);
    w.SetJob("Zero-Down Crossing Analysis Reflected");
    cancel = w.StopWhenPossible.load();
    ZeroDownCrossingAnalysis(w.Etar, crossR, fs, w.FilterConst, set.ScratchMatrix, w.NumOfWaves_R,
                             cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.865);
    CalcIndividualWaveStatistics(set.ScratchMatrix, w.NumOfWaves_R, w.Hm_R, w.Tm_R, w.Hs_R,
                                 w.T_H13_R, w.Ts_R, w.Hmax_R, w.THmax_R, w.H_1_10_R, w.H_1_20_R,
                                 w.H_1_50_R, w.H_1_100_R, w.H_1_250_R, w.H_1_500_R, w.H_1_1000_R,
                                 w.H_0_1procent_R, w.H_1procent_R, w.H_2procent_R, w.H_5procent_R,
                                 w.H_10procent_R);
    w.ProgressThisFileTimeDomain.store(0.875);
    w.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    CalcElevationStatistics(fs, w.Etar, w.EtaMin_R, w.EtaMax_R, w.eta_RMS_R, w.Skewness_beta1_R,
                            w.Kutosis_beta2_R, w.Atiltness_beta3_R);
    w.ProgressThisFileTimeDomain.store(0.9);
    w.SetJob("Groupiness Factor Reflected");
    cancel = w.StopWhenPossible.load();
    HilbertTransform(w.Etar, set.ScratchVector, w.HilbertFilterLength,
                     static_cast<int>(w.Etar.size()), cancel);
    if (w.Terminated.load()) return;

    w.ProgressThisFileTimeDomain.store(0.95);
    cancel = w.StopWhenPossible.load();
    CalcGroupinessFactorTimeSeries(w.Etar, set.ScratchVector, w.GFTimeDomain_R, w.GFWindowSize,
                                   static_cast<int>(set.ScratchVector.size()), cancel);
    if (w.Terminated.load()) return;
    for (double v :
         {w.Hm_I, w.Hs_I, w.Hmax_I, w.GFTimeDomain_I, w.eta_RMS_I, w.Skewness_beta1_I,
          w.Kutosis_beta2_I, w.Atiltness_beta3_I, w.Hm_R, w.Hs_R, w.Hmax_R, w.GFTimeDomain_R,
          w.eta_RMS_R, w.Skewness_beta1_R, w.Kutosis_beta2_R, w.Atiltness_beta3_R}) {
      RequireFinite(v);
    }
    w.ProgressThisFileTimeDomain.store(1.0);
  } catch (const std::exception& e) {
    w.ErrorStrTimeDomain = StepErrorText("Error in time domain analysis", e.what());
    w.ReliabillityTimeDomain = 3;
  }
}
