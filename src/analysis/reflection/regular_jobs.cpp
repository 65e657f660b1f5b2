#include "analysis/reflection/regular_jobs.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/reflection/bichromatic_separation.h"
#include "analysis/reflection/regular_separation.h"
#include "numeric/hilbert.h"
#include "numeric/signal_checks.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

const char* const kPeriodError = "Error in wave period estimation";
const char* const kAnalysisError = "Error in reflection analysis. ";

bool Stopped(const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); }

// fs' of the records scaled to prototype.
double PrototypeSampleFreq(const TRegularWaveJobFields& F) {
  if (!(F.LengthScale > 0.0) || !(F.SampleFreq > 0.0)) {
    throw EMarelogError("Sample frequency and length scale must be greater than 0");
  }
  return F.SampleFreq / std::sqrt(F.LengthScale);
}

void CheckRecords(const TRegularWaveJobFields& F, const TDynamicMatrix& Data, int N) {
  if (F.NoGauges < 1 || static_cast<int>(Data.size()) < F.NoGauges ||
      static_cast<int>(F.DistanceGauges1N.size()) < F.NoGauges - 1 || N < 2) {
    throw EMarelogError("Gauge records or gauge distances missing");
  }
  for (int g = 0; g < F.NoGauges; ++g) {
    if (static_cast<int>(Data[g].size()) < N) throw EMarelogError("Gauge record too short");
  }
}

void PrototypeDistances(TRegularWaveJobFields& F) {
  F.DistanceGauges1NPrototype.assign(F.NoGauges - 1, 0.0);
  for (int j = 0; j < F.NoGauges - 1; ++j) {
    F.DistanceGauges1NPrototype[j] = F.DistanceGauges1N[j] * F.LengthScale;
  }
}

// Step 5 of both jobs: the separation's reliability becomes the time-domain level.
void TakeSeparationReliability(TRegularWaveJobFields& F) {
  if (F.ReliabilityLH >= 2) {
    F.ReliabillityTimeDomain = 2;
    AppendComment(F.SeparationComment, F.CommentsTimeDomain);
  } else if (F.ReliabilityLH == 1) {
    F.ReliabillityTimeDomain = std::max(F.ReliabillityTimeDomain, 1);
    AppendComment(F.SeparationComment, F.CommentsTimeDomain);
  }
}

void ElevationStatistics(double SampleFreq, const TDynamicVector& Eta,
                         TSeparatedWaveStatistics& S) {
  CalcElevationStatistics(SampleFreq, Eta, S.EtaMin, S.EtaMax, S.eta_RMS, S.Skewness_beta1,
                          S.Kutosis_beta2, S.Atiltness_beta3);
}

void IndividualWaveStatistics(const TDynamicMatrix& Waves, int NWaves,
                              TSeparatedWaveStatistics& S) {
  CalcIndividualWaveStatistics(Waves, NWaves, S.Hm, S.Tm, S.Hs, S.T_H13, S.Ts, S.Hmax, S.THmax,
                               S.H_1_10, S.H_1_20, S.H_1_50, S.H_1_100, S.H_1_250, S.H_1_500,
                               S.H_1_1000, S.H_0_1procent, S.H_1procent, S.H_2procent, S.H_5procent,
                               S.H_10procent);
}

}  // namespace

void CalcRegularWaves(TRegularWaveJobFields& F, const TDynamicMatrix& Data, int N,
                      TRegularJobContext& C) {
  C.ProgressThisFileTimeDomain = 0.0;
  try {
    CheckRecords(F, Data, N);
    const double fs = PrototypeSampleFreq(F);
    if (F.MeanWavePeriod1 <= 0.0) {
      C.SetJob("Wave Period Estimation");
      if (F.AutomaticFilterConst) F.FilterConst = 0;
      TDynamicVector estimates(F.NoGauges, 0.0);
      for (int i = 0; i < F.NoGauges; ++i) {
        bool failed = false;
        EstimateRegularWavePeriod(N, F.FilterConst, fs, Data[i], estimates[i], failed,
                                  C.StopWhenPossible);
        if (failed) {
          F.ErrorStrTimeDomain = kPeriodError;
          F.ReliabillityTimeDomain = 3;
          return;
        }
        // A stopped worker is not picked: its half-made estimates are not used.
        if (Stopped(C.StopWhenPossible)) return;
      }
      F.MeanWavePeriod1 = ConsensusWavePeriod(estimates);
    }

    C.ProgressThisFileTimeDomain = 0.25;
    C.SetJob("Separation in Incident/Reflected and Free/Bound");
    PrototypeDistances(F);
    F.ReliabilityLH = 0;
    F.SeparationComment.clear();
    TRegularSeparationResults r;
    AnalyseRegularWaveReflection(F.UOrQ_Zero, F.NonLinearOptimized, F.AnalysisOrder, N, fs,
                                 F.WaterDepth * F.LengthScale, F.MeanWavePeriod1, F.SeaBedSlope,
                                 F.TimeDomainXCoord * F.LengthScale, F.DistanceGauges1NPrototype,
                                 Data, F.ReliabilityLH, F.SeparationComment, r, C.StopWhenPossible);
    // A stopped separation leaves partial results, which are never picked.
    if (Stopped(C.StopWhenPossible)) return;
    F.Etai = std::move(r.EtaBoundIArray);
    F.Etar = std::move(r.EtaBoundRArray);
    F.EtaiFree = std::move(r.EtaFreeIArray);
    F.EtarFree = std::move(r.EtaFreeRArray);
    F.incident_bound_amp = {std::move(r.AmpBoundIFreqDomain)};
    F.reflected_bound_amp = {std::move(r.AmpBoundRFreqDomain)};
    F.incident_free_amp = {std::move(r.AmpFreeIFreqDomain)};
    F.reflected_free_amp = {std::move(r.AmpFreeRFreqDomain)};
    F.incident_total_amp = {std::move(r.AmpTotalIFreqDomain)};
    F.reflected_total_amp = {std::move(r.AmpTotalRFreqDomain)};
    F.error_amp = std::move(r.SpecErrorFreqDomain);
    F.Incident.Hmax = r.Htotal_I;
    F.Reflected.Hmax = r.Htotal_R;
    F.Incident.Hm = r.Hbound_I;
    F.Reflected.Hm = r.Hbound_R;
    F.Incident.Hs = r.Hfree_I;
    F.Reflected.Hs = r.Hfree_R;
    TakeSeparationReliability(F);

    C.ProgressThisFileTimeDomain = 0.7;
    F.Incident.Tm = F.MeanWavePeriod1;
    if (!(F.Incident.Hmax > 0.0)) throw EMarelogError("No incident wave found");
    F.ReflectionCoefTimeDomain = F.Reflected.Hmax / F.Incident.Hmax;

    C.SetJob("Skewness, Kurtosis && Atiltness Incident");
    ElevationStatistics(F.MeanWavePeriod1 / 1000.0, F.Etai, F.Incident);
    C.ProgressThisFileTimeDomain = 0.85;
    C.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    ElevationStatistics(F.MeanWavePeriod1 / 1000.0, F.Etar, F.Reflected);
    C.ProgressThisFileTimeDomain = 1.0;
    C.CalcSuccesFull = true;
  } catch (const std::exception& e) {
    F.ErrorStrTimeDomain = std::string(kAnalysisError) + e.what();
    F.ReliabillityTimeDomain = 3;
  }
}

void CalcBichromaticWaves(TRegularWaveJobFields& F, const TDynamicMatrix& Data, int N,
                          TRegularJobContext& C) {
  C.ProgressThisFileTimeDomain = 0.0;
  if (F.AutomaticFilterConst) F.FilterConst = 0;
  try {
    CheckRecords(F, Data, N);
    const double fs = PrototypeSampleFreq(F);
    if (F.MeanWavePeriod1 <= 0.0 || F.MeanWavePeriod2 <= 0.0) {
      TDynamicVector e1(F.NoGauges, 0.0), e2(F.NoGauges, 0.0);
      for (int i = 0; i < F.NoGauges; ++i) {
        bool failed = false;
        EstimateBichromaticWavePeriods(N, F.FilterConst, fs, Data[i], e1[i], e2[i], failed,
                                       C.StopWhenPossible);
        if (failed) {
          F.ErrorStrTimeDomain = kPeriodError;
          F.ReliabillityTimeDomain = 3;
          return;
        }
        if (Stopped(C.StopWhenPossible)) return;
      }
      F.MeanWavePeriod1 = ConsensusWavePeriod(e1);
      F.MeanWavePeriod2 = ConsensusWavePeriod(e2);
    }

    const TDynamicVector periods{F.MeanWavePeriod1, F.MeanWavePeriod2};
    C.ProgressThisFileTimeDomain = 0.25;
    C.SetJob("Separation in Incident/Reflected and Free/Bound");
    PrototypeDistances(F);
    F.ReliabilityLH = 0;
    F.SeparationComment.clear();
    TBichromaticSeparationResults r;
    AnalyseBichromaticWaveReflection(
        F.UOrQ_Zero, F.NonLinearOptimized, F.AnalysisOrder, N, fs, F.WaterDepth * F.LengthScale,
        F.SeaBedSlope, F.TimeDomainXCoord * F.LengthScale, F.DistanceGauges1NPrototype, periods,
        Data, F.ReliabilityLH, F.SeparationComment, r, C.StopWhenPossible);
    if (Stopped(C.Terminated) || Stopped(C.StopWhenPossible)) return;
    F.EtaiTotal = std::move(r.EtaTotalI);
    F.EtarTotal = std::move(r.EtaTotalR);
    F.Etai = std::move(r.EtaBoundIArray);
    F.Etar = std::move(r.EtaBoundRArray);
    F.EtaiFree = std::move(r.EtaFreeIArray);
    F.EtarFree = std::move(r.EtaFreeRArray);
    F.incident_bound_amp = std::move(r.AmpBoundIFreqDomain);
    F.reflected_bound_amp = std::move(r.AmpBoundRFreqDomain);
    F.incident_free_amp = std::move(r.AmpFreeIFreqDomain);
    F.reflected_free_amp = std::move(r.AmpFreeRFreqDomain);
    F.incident_total_amp = std::move(r.AmpTotalIFreqDomain);
    F.reflected_total_amp = std::move(r.AmpTotalRFreqDomain);
    F.error_amp = std::move(r.SpecErrorFreqDomain);
    TakeSeparationReliability(F);

    C.ProgressThisFileTimeDomain = 0.7;
    const double t1 = periods[0];
    if (F.AutomaticGFWindowSize) {
      F.GFWindowSize = t1 > 0.0 ? RoundToInt(4.0 * fs * t1) : RoundToInt(4.0 * F.SampleFreq);
    }
    if (F.AutomaticHilbertFilterLength) {
      int length = 16;
      while (25.0 * F.SampleFreq > length) length *= 2;
      while (length > N / 10.0) length /= 2;
      F.HilbertFilterLength = length;
    }
    if (F.AutomaticRefCoefTimeDomainWindowSize) {
      F.RefCoefTimeDomainWindowSize =
          t1 > 0.0 ? RoundToInt(6.0 * fs * t1) : RoundToInt(6.0 * F.SampleFreq);
    }
    CalcReflectionCoefficientTimeSeries(F.Etai, F.Etar, F.RefCoefTimeDomainWindowSize,
                                        F.ReflectionCoefficient_t);
    const double sdI = VectorStdDev(F.Etai, static_cast<int>(F.Etai.size()));
    if (!(sdI > 0.0)) throw EMarelogError("No incident wave found");
    F.ReflectionCoefTimeDomain = VectorStdDev(F.Etar, static_cast<int>(F.Etar.size())) / sdI;

    bool cancel = Stopped(C.StopWhenPossible);
    C.SetJob("Zero-Down Crossing Analysis Incident");
    ZeroDownCrossingAnalysis(F.Etai, F.Etai, fs, F.FilterConst, F.WaveDistributionInc,
                             F.Incident.NumOfWaves, cancel);
    if (Stopped(C.Terminated)) return;
    C.ProgressThisFileTimeDomain = 0.715;
    IndividualWaveStatistics(F.WaveDistributionInc, F.Incident.NumOfWaves, F.Incident);
    C.ProgressThisFileTimeDomain = 0.725;
    C.SetJob("Skewness, Kurtosis && Atiltness Incident");
    ElevationStatistics(fs, F.Etai, F.Incident);
    C.ProgressThisFileTimeDomain = 0.75;
    C.SetJob("Groupiness Factor Incident");
    cancel = Stopped(C.StopWhenPossible);
    HilbertTransform(F.Etai, F.HilbertTransformEtai, F.HilbertFilterLength,
                     static_cast<int>(F.Etai.size()), cancel);
    if (Stopped(C.Terminated)) return;

    C.ProgressThisFileTimeDomain = 0.8;
    cancel = Stopped(C.StopWhenPossible);
    CalcGroupinessFactorTimeSeries(F.Etai, F.HilbertTransformEtai, F.Incident.GFTimeDomain,
                                   F.GFWindowSize, static_cast<int>(F.HilbertTransformEtai.size()),
                                   cancel);
    if (Stopped(C.Terminated)) return;
    C.ProgressThisFileTimeDomain = 0.85;
    C.SetJob("Zero-Down Crossing Analysis Reflected");
    TDynamicMatrix waves;
    cancel = Stopped(C.StopWhenPossible);
    ZeroDownCrossingAnalysis(F.Etar, F.Etar, fs, F.FilterConst, waves, F.Reflected.NumOfWaves,
                             cancel);
    if (Stopped(C.Terminated)) return;
    C.ProgressThisFileTimeDomain = 0.865;
    IndividualWaveStatistics(waves, F.Reflected.NumOfWaves, F.Reflected);
    C.ProgressThisFileTimeDomain = 0.875;
    C.SetJob("Skewness, Kurtosis && Atiltness Reflected");
    ElevationStatistics(fs, F.Etar, F.Reflected);
    C.ProgressThisFileTimeDomain = 0.9;
    C.SetJob("Groupiness Factor Reflected");
    TDynamicVector hilbert;
    cancel = Stopped(C.StopWhenPossible);
    HilbertTransform(F.Etar, hilbert, F.HilbertFilterLength, static_cast<int>(F.Etar.size()),
                     cancel);
    if (Stopped(C.Terminated)) return;

    C.ProgressThisFileTimeDomain = 0.95;
    cancel = Stopped(C.StopWhenPossible);
    CalcGroupinessFactorTimeSeries(F.Etar, hilbert, F.Reflected.GFTimeDomain, F.GFWindowSize,
                                   static_cast<int>(hilbert.size()), cancel);
    if (Stopped(C.Terminated)) return;
    C.ProgressThisFileTimeDomain = 1.0;
    C.CalcSuccesFull = true;
  } catch (const std::exception& e) {
    F.ErrorStrTimeDomain = std::string(kAnalysisError) + e.what();
    F.ReliabillityTimeDomain = 3;
  }
}

void PickRegularWaveResults(const TRegularWaveJobFields& F, bool CalcSuccesFull,
                            TReflectionAnalysisRegularResultsOutputRecord& R) {
  R.Succesfull = F.ErrorStrTimeDomain.empty() && CalcSuccesFull;
  R.Reliabillity = F.ReliabillityTimeDomain;
  if (R.Succesfull) {
    auto row0 = [](const TDynamicMatrix& m) { return m.empty() ? TDynamicVector() : m[0]; };
    R.Comments = F.CommentsTimeDomain;
    R.ReflectionCoefBoundWave = F.ReflectionCoefTimeDomain;
    R.AmpBoundIFreqDomain = row0(F.incident_bound_amp);
    R.AmpBoundRFreqDomain = row0(F.reflected_bound_amp);
    R.AmpFreeIFreqDomain = row0(F.incident_free_amp);
    R.AmpFreeRFreqDomain = row0(F.reflected_free_amp);
    R.AmpTotalIFreqDomain = row0(F.incident_total_amp);
    R.AmpTotalRFreqDomain = row0(F.reflected_total_amp);
    R.SpecErrorFreqDomain = F.error_amp;
    R.EtaBoundIArray = F.Etai;
    R.EtaBoundRArray = F.Etar;
    R.EtaFreeIArray = F.EtaiFree;
    R.EtaFreeRArray = F.EtarFree;
    R.WavePeriod = F.Incident.Tm;
    R.Htotal_I = F.Incident.Hmax;
    R.Hbound_I = F.Incident.Hm;
    R.Hfree_I = F.Incident.Hs;
    R.Htotal_R = F.Reflected.Hmax;
    R.Hbound_R = F.Reflected.Hm;
    R.Hfree_R = F.Reflected.Hs;
    R.Skewness_beta1_I = F.Incident.Skewness_beta1;
    R.Kutosis_beta2_I = F.Incident.Kutosis_beta2;
    R.Atiltness_beta3_I = F.Incident.Atiltness_beta3;
    R.EtaMin_I = F.Incident.EtaMin;
    R.EtaMax_I = F.Incident.EtaMax;
    R.Skewness_beta1_R = F.Reflected.Skewness_beta1;
    R.Kutosis_beta2_R = F.Reflected.Kutosis_beta2;
    R.Atiltness_beta3_R = F.Reflected.Atiltness_beta3;
    R.EtaMin_R = F.Reflected.EtaMin;
    R.EtaMax_R = F.Reflected.EtaMax;
  }
  R.ErrorStr = F.ErrorStrTimeDomain;
}

void PickBichromaticWaveResults(const TRegularWaveJobFields& F, bool CalcSuccesFull,
                                TReflectionAnalysisBichromaticResultsOutputRecord& R) {
  R.Succesfull = F.ErrorStrTimeDomain.empty() && CalcSuccesFull;
  R.Reliabillity = F.ReliabillityTimeDomain;
  if (R.Succesfull) {
    R.Comments = F.CommentsTimeDomain;
    R.ReflectionCoefBoundWave = F.ReflectionCoefTimeDomain;
    R.AmpBoundIFreqDomain = F.incident_bound_amp;
    R.AmpBoundRFreqDomain = F.reflected_bound_amp;
    R.AmpFreeIFreqDomain = F.incident_free_amp;
    R.AmpFreeRFreqDomain = F.reflected_free_amp;
    R.AmpTotalIFreqDomain = F.incident_total_amp;
    R.AmpTotalRFreqDomain = F.reflected_total_amp;
    R.SpecErrorFreqDomain = F.error_amp;
    R.EtaBoundIArray = F.Etai;
    R.EtaBoundRArray = F.Etar;
    R.EtaFreeIArray = F.EtaiFree;
    R.EtaFreeRArray = F.EtarFree;
    R.WavePeriod1 = F.MeanWavePeriod1;
    R.WavePeriod2 = F.MeanWavePeriod2;
    R.FilterConst = F.FilterConst;
    R.GFWindowSize = F.GFWindowSize;
    R.HilbertFilterLength = F.HilbertFilterLength;
    R.RefCoefTimeDomainWindowSize = F.RefCoefTimeDomainWindowSize;
    const TSeparatedWaveStatistics& I = F.Incident;
    const TSeparatedWaveStatistics& Q = F.Reflected;
#define MARELOG_PICK_SIDE(S, X)                                                                 \
  R.Hm_##X = S.Hm, R.Tm_##X = S.Tm, R.Hs_##X = S.Hs, R.T_H13_##X = S.T_H13, R.Ts_##X = S.Ts,    \
  R.Hmax_##X = S.Hmax, R.THmax_##X = S.THmax, R.H_1_10_##X = S.H_1_10, R.H_1_20_##X = S.H_1_20, \
  R.H_1_50_##X = S.H_1_50, R.H_1_100_##X = S.H_1_100, R.H_1_250_##X = S.H_1_250,                \
  R.H_1_500_##X = S.H_1_500, R.H_1_1000_##X = S.H_1_1000, R.H_0_1procent_##X = S.H_0_1procent,  \
  R.H_1procent_##X = S.H_1procent, R.H_2procent_##X = S.H_2procent,                             \
  R.H_5procent_##X = S.H_5procent, R.H_10procent_##X = S.H_10procent,                           \
  R.GFTimeDomain_##X = S.GFTimeDomain, R.eta_RMS_##X = S.eta_RMS,                               \
  R.Skewness_beta1_##X = S.Skewness_beta1, R.Kutosis_beta2_##X = S.Kutosis_beta2,               \
  R.Atiltness_beta3_##X = S.Atiltness_beta3, R.EtaMin_##X = S.EtaMin, R.EtaMax_##X = S.EtaMax,  \
  R.NumOfWaves_##X = S.NumOfWaves
    MARELOG_PICK_SIDE(I, I);
    MARELOG_PICK_SIDE(Q, R);
#undef MARELOG_PICK_SIDE
  }
  R.ErrorStr = F.ErrorStrTimeDomain;
}
