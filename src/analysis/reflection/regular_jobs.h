#pragma once
// The reflection worker's jobs for regular (wave type 1) and bichromatic (wave type 2) waves:
// the wave period(s) estimated when not given, the separation into incident and reflected,
// bound and free harmonics, and statistics of the separated series. They report through the
// time-domain fields of the worker only.
//
// The jobs work on the fields below (the worker's names) and on the gauge records that the
// worker has read and scaled to prototype (Data, one row per gauge, N samples each). Job text,
// progress, the stop flags and the success flag are the worker's, reached through
// TRegularJobContext.
#include <atomic>
#include <functional>
#include <string>

#include "analysis/reflection/single_gauge_analysis.h"  // ConsensusWavePeriod
#include "types/dynamic_arrays.h"
#include "types/reflection_records.h"

// Individual-wave and elevation statistics of one separated series.
struct TSeparatedWaveStatistics {
  double Hm = 0.0, Tm = 0.0, Hs = 0.0, T_H13 = 0.0, Ts = 0.0, Hmax = 0.0, THmax = 0.0;
  double H_1_10 = 0.0, H_1_20 = 0.0, H_1_50 = 0.0, H_1_100 = 0.0, H_1_250 = 0.0, H_1_500 = 0.0,
         H_1_1000 = 0.0;
  double H_0_1procent = 0.0, H_1procent = 0.0, H_2procent = 0.0, H_5procent = 0.0,
         H_10procent = 0.0;
  double GFTimeDomain = 0.0, eta_RMS = 0.0, Skewness_beta1 = 0.0, Kutosis_beta2 = 0.0,
         Atiltness_beta3 = 0.0, EtaMin = 0.0, EtaMax = 0.0;
  std::int32_t NumOfWaves = 0;
};

// The worker fields that the two jobs read and write.
struct TRegularWaveJobFields {
  // Inputs (model scale unless noted).
  std::int32_t UOrQ_Zero = 0;
  std::int32_t AnalysisOrder = 0;
  bool NonLinearOptimized = false;
  double SampleFreq = 0.0;
  double LengthScale = 1.0;
  double WaterDepth = 0.0;
  double SeaBedSlope = 0.0;
  double TimeDomainXCoord = 0.0;
  std::int32_t NoGauges = 0;
  TDynamicVector DistanceGauges1N;  // gauges 2..N from gauge 1
  // Prototype periods; 0 or less: estimated by the job.
  double MeanWavePeriod1 = 0.0;
  double MeanWavePeriod2 = 0.0;
  bool AutomaticFilterConst = true;
  std::int32_t FilterConst = 0;
  bool AutomaticGFWindowSize = true;
  std::int32_t GFWindowSize = 0;
  bool AutomaticHilbertFilterLength = true;
  std::int32_t HilbertFilterLength = 0;
  bool AutomaticRefCoefTimeDomainWindowSize = true;
  std::int32_t RefCoefTimeDomainWindowSize = 0;

  // Results.
  std::string ErrorStrTimeDomain;
  std::string CommentsTimeDomain;
  std::int32_t ReliabillityTimeDomain = 0;
  std::int32_t ReliabilityLH = 0;
  std::string SeparationComment;
  TDynamicVector DistanceGauges1NPrototype;
  TDynamicMatrix incident_bound_amp, reflected_bound_amp, incident_free_amp, reflected_free_amp,
      incident_total_amp, reflected_total_amp;
  TDynamicVector error_amp;
  TDynamicVector Etai, Etar, EtaiFree, EtarFree, EtaiTotal, EtarTotal;
  TDynamicVector ReflectionCoefficient_t, HilbertTransformEtai;
  TDynamicMatrix WaveDistributionInc;
  double ReflectionCoefTimeDomain = 0.0;
  // Regular waves keep the total, bound and free heights in Hmax, Hm and Hs and the period in
  // Tm of the incident statistics (the reflected heights likewise).
  TSeparatedWaveStatistics Incident, Reflected;
};

// What the jobs reach of their worker.
struct TRegularJobContext {
  const std::atomic<bool>& StopWhenPossible;
  const std::atomic<bool>& Terminated;
  std::function<void(const std::string&)> SetJob;
  std::atomic<double>& ProgressThisFileTimeDomain;
  std::atomic<bool>& CalcSuccesFull;
};

// The regular-wave job. Failures end in ErrorStrTimeDomain ("Error in wave period estimation",
// or "Error in reflection analysis. " + message) with ReliabillityTimeDomain 3 and without
// CalcSuccesFull.
void CalcRegularWaves(TRegularWaveJobFields& F, const TDynamicMatrix& Data, int N,
                      TRegularJobContext& Context);

// The bichromatic-wave job; as the regular one, and a stop request (Terminated) ends it between
// its steps without CalcSuccesFull and without an error text.
void CalcBichromaticWaves(TRegularWaveJobFields& F, const TDynamicMatrix& Data, int N,
                          TRegularJobContext& Context);

// Copies of the job's results into the owner's records (Succesfull when there is no error text
// and the job reached its end).
void PickRegularWaveResults(const TRegularWaveJobFields& F, bool CalcSuccesFull,
                            TReflectionAnalysisRegularResultsOutputRecord& R);
void PickBichromaticWaveResults(const TRegularWaveJobFields& F, bool CalcSuccesFull,
                                TReflectionAnalysisBichromaticResultsOutputRecord& R);
