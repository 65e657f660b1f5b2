#pragma once
// The reflection worker: analyses one data file for the separation of incident and reflected
// waves (irregular, regular or bichromatic) in its own thread, under the shared worker protocol
// (types/worker_thread.h). The owner passes the file's input record, starts the worker, polls
// ThreadFinishedCalc, picks the results with the Pick routine of the record's wave type and sets
// ResultsPicked. All results are at prototype scale.
#include <atomic>
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/reflection_records.h"
#include "types/worker_thread.h"

struct TReflectionWorkingSet;

class TCalcSingleFileInSeparateThreadReflectionAnalysis : public TWorkerThread {
 public:
  // The worker keeps its own copy of the settings (temporary folder, footer limit).
  explicit TCalcSingleFileInSeparateThreadReflectionAnalysis(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadReflectionAnalysis() override;

  // Deep copies of the input record's fields; the owner may change its record afterwards.
  void PassParametersToThread(const TReflectionAnalysisResultsInputRecord& InputParams);

  // Deep copies of the results into the owner's record; call once ThreadFinishedCalc is true.
  void PickResultsFromThreadIrregular(TReflectionAnalysisIrregularResultsOutputRecord& R) const;
  void PickResultsFromThreadRegular(TReflectionAnalysisRegularResultsOutputRecord& R) const;
  void PickResultsFromThreadBichromatic(TReflectionAnalysisBichromaticResultsOutputRecord& R) const;

  // For the jobs: the stop request of the owner, the error exit and the settings.
  bool Stopped() const { return StopRequested(); }
  void MarkFailed() { MarkCalcFailed(); }
  const TMainSettings& Settings() const { return settings_; }

  // The irregular-wave analysis of records already read (the body after reading): spectral
  // set-up, signal and band-pass checks, frequency- and time-domain jobs. Data holds one
  // calibrated, mean-free, prototype-scale row per gauge. Used by CalcSingleFile; also lets a
  // caller analyse records it holds in memory.
  void AnalyseIrregularRecords(TReflectionWorkingSet& Set);

  // Input fields (model scale unless stated).
  std::int32_t WaveType = 0;
  bool DoFreqDomainAnalysis = false;
  bool DoTimeDomainAnalysis = false;
  bool DoBandPassFilt = false;
  bool BandpassOnlyForPeriodCalc = false;
  std::string FileName;
  std::string FormatDataFile;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  std::int32_t PointsToSkipStart = 0;  // -1 automatic; after the run: samples of the file skipped
  std::int32_t PointsToSkipEnd = 0;
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;
  ChannelArray Channel;
  double LengthScale = 1.0;
  double SampleFreq = 0.0;
  double WaterDepth = 0.0;
  double SeaBedSlope = 0.0;
  double Density = 0.0;
  std::int32_t NoGauges = 0;
  TDynamicVectorInteger GaugeChannelNo;
  TDynamicVectorString GaugeCalibFunction;
  TDynamicVector DistanceGauges1N;
  double MeanWavePeriod1 = 0.0;  // prototype periods; 0 or less: estimate
  double MeanWavePeriod2 = 0.0;
  std::int32_t UOrQ_Zero = 0;
  std::int32_t AnalysisOrder = 0;
  bool DoHighPassFiltfpDependent = false;
  bool DoHighPassFiltfpIndependent = false;
  bool DoLowPassFiltfpDependent = false;
  bool DoLowPassFiltfpIndependent = false;
  double CutOffLowBoundLimit = 0.0;
  double CutOffTopBoundLimit = 0.0;
  double CutOffLowBoundLimitFactor = 0.0;
  double CutOffTopBoundLimitFactor = 0.0;
  std::int32_t LowPassFiltfpIndependentScale = 0;
  std::int32_t HighPassFiltfpIndependentScale = 0;
  std::int32_t LowPassMinMax = 0;
  std::int32_t HighPassMinMax = 0;
  bool AutomaticDataNoInFFTBlock = false;
  std::int32_t DataNoInFFTBlock = 0;
  double Overlap = 0.0;
  double TaperWidth = 0.0;
  bool AutomaticFilterConst = false;
  std::int32_t FilterConst = 0;
  bool AutomaticGFWindowSize = false;
  std::int32_t GFWindowSize = 0;
  bool AutomaticHilbertFilterLength = false;
  std::int32_t HilbertFilterLength = 0;
  bool AutomaticRefCoefTimeDomainWindowSize = false;
  std::int32_t RefCoefTimeDomainWindowSize = 0;
  double TimeDomainXCoord = 0.0;
  bool ForceUniformWeights = false;
  bool CrossModeSeparation = false;
  bool NonLinearOptimized = false;

  // Step fields, read by the owner while the worker runs.
  std::atomic<double> ProgressThisFileRead{0.0};
  std::atomic<double> ProgressThisFileBandPassFilt{0.0};
  std::atomic<double> ProgressThisFileFreqDomain{0.0};
  std::atomic<double> ProgressThisFileTimeDomain{0.0};
  // Result fields, complete before ThreadFinishedCalc is set.
  std::string ErrorStrFreqDomain;
  std::string ErrorStrTimeDomain;
  std::int32_t ReliabillityFreqDomain = 0;  // 0 none, 1 warning, 2 critical, 3 failed
  std::int32_t ReliabillityTimeDomain = 0;
  std::string CommentsFreqDomain;
  std::string CommentsTimeDomain;

  // Set-up.
  std::int32_t SkipEveryXXPoints = 0;
  TDynamicVector DistanceGauges1NPrototype;
  TDynamicVector SpectraEta;
  TDynamicVector SpectraEtaMean;
  double CutOffLowBound = 0.0;  // Hz, prototype
  double CutOffTopBound = 1e99;
  std::int32_t SubSeriesNo = 0;
  double NonLinearPhaseSpeedFactorInc = 1.0;
  double NonLinearPhaseSpeedFactorRefl = 1.0;
  double Ursell_inc = 0.0;
  double Ursell_refl = 0.0;
  std::int32_t ReliabilityLH = 0;

  // Frequency domain.
  TDynamicVector AveIncident, AveReflected, AveIncidentSubSuperHarmonics,
      AveReflectionSubSuperHarmonics, AveIncidentPrimaryOnly, AveReflectedPrimaryOnly,
      AveCrossModes, AveError, AveReflectionCoef;
  double TotalReflectionCoef = 0.0;
  double Hm0_I = 0, Tp_I = 0, T_10_I = 0, T01_I = 0, T02_I = 0, SpectrumWidth4_I = 0,
         SpectrumWidth2_I = 0, WavePower_I = 0, Te_I = 0;
  double Hm0_R = 0, Tp_R = 0, T_10_R = 0, T01_R = 0, T02_R = 0, SpectrumWidth4_R = 0,
         SpectrumWidth2_R = 0, WavePower_R = 0, Te_R = 0;

  // Time domain.
  TDynamicVector Etai, Etar, EtaiFree, EtarFree, EtaiTotal, EtarTotal, EtaCrossModes,
      EtaiPrimaryOnly, EtarPrimaryOnly, ReflectionCoefficient_t, HilbertTransformEtai;
  TDynamicMatrix WaveDistributionInc;
  double ReflectionCoefTimeDomain = 0.0;
  double Hm_I = 0, Tm_I = 0, Hs_I = 0, T_H13_I = 0, Ts_I = 0, Hmax_I = 0, THmax_I = 0, H_1_10_I = 0,
         H_1_20_I = 0, H_1_50_I = 0, H_1_100_I = 0, H_1_250_I = 0, H_1_500_I = 0, H_1_1000_I = 0,
         H_0_1procent_I = 0, H_1procent_I = 0, H_2procent_I = 0, H_5procent_I = 0,
         H_10procent_I = 0, GFTimeDomain_I = 0, eta_RMS_I = 0, Skewness_beta1_I = 0,
         Kutosis_beta2_I = 0, Atiltness_beta3_I = 0, EtaMin_I = 0, EtaMax_I = 0;
  std::int32_t NumOfWaves_I = 0;
  double Hm_R = 0, Tm_R = 0, Hs_R = 0, T_H13_R = 0, Ts_R = 0, Hmax_R = 0, THmax_R = 0, H_1_10_R = 0,
         H_1_20_R = 0, H_1_50_R = 0, H_1_100_R = 0, H_1_250_R = 0, H_1_500_R = 0, H_1_1000_R = 0,
         H_0_1procent_R = 0, H_1procent_R = 0, H_2procent_R = 0, H_5procent_R = 0,
         H_10procent_R = 0, GFTimeDomain_R = 0, eta_RMS_R = 0, Skewness_beta1_R = 0,
         Kutosis_beta2_R = 0, Atiltness_beta3_R = 0, EtaMin_R = 0, EtaMax_R = 0;
  std::int32_t NumOfWaves_R = 0;

  // Regular and bichromatic waves: harmonic amplitudes (one row per component pair).
  TDynamicMatrix incident_bound_amp, reflected_bound_amp, incident_free_amp, reflected_free_amp,
      incident_total_amp, reflected_total_amp;
  TDynamicVector error_amp;

 protected:
  void CalcSingleFile() override;

 private:
  TMainSettings settings_;
};
