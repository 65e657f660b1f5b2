#pragma once
// The 3D analysis worker: one data file through the whole directional analysis (reading,
// down-sampling, block length, band-pass, cross spectra, BDM and MLM runs, reliability texts) in
// its own thread, under the shared worker protocol (types/worker_thread.h). The owner passes the
// file's input record, starts the worker, polls ThreadFinishedCalc, picks the results into the
// file's output record and sets ResultsPicked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/directional/directional_postprocessing.h"
#include "analysis/directional/directional_records.h"
#include "numeric/spectrum.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

// The down-sampling step s: every (s + 1)-th sample is kept, so that SampleFreq / (s + 1) is
// never above DownSamplingFrequency. 0 when down-sampling is off.
std::int32_t DirectionalDownSamplingStep(bool EnableDownSampling, double SampleFreq,
                                         double DownSamplingFrequency);

// Number of FFT blocks of N samples in n samples at the given overlap.
std::int32_t DirectionalBlockCount(std::int32_t n, std::int32_t N, double Overlap);

// Smallest block length the automatic choice may halve down to.
constexpr std::int32_t kMinDirectionalFFTBlock = 16;
// Text of the failure when a record is too short for the smallest block length.
inline constexpr const char* kTooShortForBlocksText =
    "The time series is too short for the FFT block length search (fewer than 8 blocks of 16 "
    "samples).";

// The automatic block length: at least 50 s of model-scale record per block, at most 60 blocks,
// halved while fewer than 8 blocks remain. Raises kTooShortForBlocksText when even 16 samples
// give fewer than 8 blocks.
std::int32_t DirectionalAutomaticBlockLength(double SampleFreq, std::int32_t s, std::int32_t n,
                                             double Overlap);

// The calibration function the reader gets for a gauge: velocity gauges (type 2 and above) have
// theirs divided by the square root of the length scale.
std::string DirectionalReaderCalibFunction(const WaveGaugeRecord& Gauge, double LengthScale);

// The sentence on the energy removed by the band-pass filter, R the kept energy ratio; empty
// when R is 0.95 or more.
std::string DirectionalBandPassSentence(double R, double Hm0L, double Hm0H);

// The checks of the inputs the worker relies on; returns the first fault as a text, empty when
// the record is sound.
std::string CheckDirectionalInputs(const T3DWaveAnalysisResultsInputRecord& In);

// The nine wave parameters of one frequency spectrum (prototype scale).
using TDirectionalWaveParameters = TSpectralParameters;

class TCalcSingleFileInSeparateThread3DWaveAnalysis : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThread3DWaveAnalysis(
      const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileInSeparateThread3DWaveAnalysis() override;

  // Deep copies of the input record's fields; the owner may change its record afterwards.
  void PassParametersToThread(const T3DWaveAnalysisResultsInputRecord& InputParams);
  // Copies the results into the owner's record; call once ThreadFinishedCalc is true.
  void PickResultsFromThread(T3DWaveAnalysisResultsOutputRecord& R) const;

  // The file's input record, held whole (model scale unless its fields say otherwise).
  T3DWaveAnalysisResultsInputRecord Input;
  // Samples left out at the start and the end: from the input record (-1 automatic), after the
  // run as applied.
  std::int32_t PointsToSkipStart = 0, PointsToSkipEnd = 0;

  // Progress of each step, 0 .. 1, read by the owner while the worker runs.
  std::atomic<double> ProgressThisFileRead{0.0}, ProgressThisFileBandPassFilt{0.0},
      ProgressThisFileCRS{0.0}, ProgressThisFileBDM{0.0}, ProgressThisFileMLM{0.0},
      ProgressThisFilePostProcessingBDM{0.0}, ProgressThisFilePostProcessingMLM{0.0};

  // Results, complete before ThreadFinishedCalc is set.
  double CutOffLowBound = 0.0, CutOffTopBound = 1e99;  // Hz, prototype
  std::int32_t DataNoInFFTBlock = 0;  // from the input record unless chosen automatically
  std::int32_t ReliabillityBDM = 0, ReliabillityMLM = 0;
  std::int32_t SubSeriesNo = 0;
  std::string CommentsBDM, CommentsMLM, ErrorStrBDM, ErrorStrMLM;
  TDynamicMatrix BDM_DSF, MLM_DSF;
  // Post-processing of each method (main directions, spreading, spectra, per-frequency series).
  TDirectionalPostProcessing BDMPost, MLMPost;
  TDirectionalWaveParameters BDM_I, BDM_R, MLM_I, MLM_R;
  // The MLM estimator's own per-frequency series.
  TDynamicVector MLM_mIdir1, MLM_mRdir1, MLM_Istd1;
  TDynamicVector MLM_s_parameter;  // the MLM model parameters found

  // Threads the BDM and MLM estimators share the file's frequencies out to (set before Start;
  // the results do not depend on it). A run with fewer files than cores gives each the spare ones.
  std::int32_t EstimatorThreads = 1;
  // When set (before Start), asked on the worker's thread as each estimator starts, in place of
  // EstimatorThreads: a run whose other files have ended by then gives this one their cores.
  std::function<std::int32_t()> EstimatorThreadsNow;

  // For tests: a hook that runs in place of the BDM estimator when set (it may raise).
  void (*BDMEstimatorOverride)(TCalcSingleFileInSeparateThread3DWaveAnalysis&) = nullptr;

 protected:
  void CalcSingleFile() override;

 private:
  // The estimator runs after the cross spectra (estimator_runs.cpp). n: samples per signal after
  // filtering; s: down-sampling step; fp: peak frequency (Hz, prototype).
  void RunBDMAnalysis(const TDynamic3DMatrixComplex_& Raw, std::int32_t n, std::int32_t s,
                      double fp);
  void RunMLMAnalysis(const TDynamic3DMatrixComplex_& Raw, std::int32_t n, std::int32_t s,
                      double fp);
  std::int32_t EstimatorThreadsForNextRun() const;
  TMainSettings settings_;
  std::string inputFault_;
};
