#pragma once
// The reflection worker: analyses one data file for the separation of incident and reflected
// waves (irregular, regular or bichromatic) in its own thread, under the shared worker protocol
// (types/worker_thread.h). The owner passes the file's input record, starts the worker, polls
// ThreadFinishedCalc, picks the results with the Pick routine of the record's wave type and sets
// ResultsPicked. All results are at prototype scale.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "analysis/reflection/reflection_records.h"
#include "numeric/spectrum.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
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

  // Keeps a copy of the input record; the owner may change its record afterwards.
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

  // The input as passed (the worker's own copy; model scale unless stated). The run reads its
  // settings here and keeps what it applies in the fields below.
  TReflectionAnalysisResultsInputRecord Input;

  // As applied: the input's value, replaced by the run where the input leaves it automatic or to
  // be estimated.
  // The frequency-domain passes run: asked, or needed by the nonlinear method.
  bool DoFreqDomainAnalysis = false;
  std::int32_t PointsToSkipStart = 0;  // -1 automatic; after the run: samples of the file skipped
  std::int32_t PointsToSkipEnd = 0;
  std::int32_t DataNoInFFTBlock = 0;
  std::int32_t FilterConst = 0;
  std::int32_t GFWindowSize = 0;
  std::int32_t HilbertFilterLength = 0;
  std::int32_t RefCoefTimeDomainWindowSize = 0;
  double MeanWavePeriod1 = 0.0;  // s, prototype; 0 or less: estimate
  double MeanWavePeriod2 = 0.0;  // s, prototype; 0 or less: estimate

  // Step fields, read by the owner while the worker runs.
  std::atomic<double> ProgressThisFileRead{0.0};
  std::atomic<double> ProgressThisFileBandPassFilt{0.0};
  std::atomic<double> ProgressThisFileFreqDomain{0.0};
  std::atomic<double> ProgressThisFileTimeDomain{0.0};

 protected:
  void CalcSingleFile() override;

 private:
  TMainSettings settings_;
  std::unique_ptr<TReflectionWorkingSet> set_;  // the read rows and scratch series of a file
};
