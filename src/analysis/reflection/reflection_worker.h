#pragma once
// The reflection worker: analyses one data file for the separation of incident and reflected
// waves (irregular, regular or bichromatic) in its own thread, under the shared worker protocol
// (types/worker_thread.h). The owner passes the file's input record, starts the worker, polls
// ThreadFinishedCalc, picks the results with the Pick routine of the record's wave type and sets
// ResultsPicked. All results are at prototype scale.
#include <atomic>
#include <cstdint>
#include <string>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "numeric/spectrum.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/reflection_records.h"
#include "types/wave_statistics.h"
#include "types/worker_thread.h"

struct TReflectionWorkingSet;

// What one file's run computes: everything but the input fields and the progress. A worker kept
// for the next file of its slot starts it with these values as a new worker has them.
struct TReflectionWorkerResults {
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

  // Frequency domain: spectra, Kr and incident parameters of the last pass, and the spectral
  // parameters of its reflected spectrum.
  TIrregularFrequencyDomainResult FreqDomain;
  TSpectralParameters SpectralR;

  // Time domain.
  TDynamicVector Etai, Etar, EtaiFree, EtarFree, EtaiTotal, EtarTotal, EtaCrossModes,
      EtaiPrimaryOnly, EtarPrimaryOnly, ReflectionCoefficient_t, HilbertTransformEtai;
  TDynamicMatrix WaveDistributionInc;
  double ReflectionCoefTimeDomain = 0.0;
  // Wave statistics of the incident and reflected series (regular waves: the total, bound and
  // free heights travel in Hmax, Hm and Hs).
  TWaveStatistics StatisticsI, StatisticsR;

  // Regular and bichromatic waves: harmonic amplitudes (one row per component pair).
  TDynamicMatrix incident_bound_amp, reflected_bound_amp, incident_free_amp, reflected_free_amp,
      incident_total_amp, reflected_total_amp;
  TDynamicVector error_amp;
};

class TCalcSingleFileInSeparateThreadReflectionAnalysis : public TWorkerThread,
                                                          public TReflectionWorkerResults {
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
 protected:
  void CalcSingleFile() override;

 private:
  TMainSettings settings_;
};
