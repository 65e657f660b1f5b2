#pragma once
// The calculation run of the 3D Wave Analysis window without its widgets: the option set, the
// checks of Start Calculation in their order, the input record of each file, the re-use of
// unchanged files, the progress of one file, and the run itself (workers started in file order on
// at most N slots, results picked, a Stop that puts the previous results of every file back).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/directional/directional_file_list.h"
#include "analysis/directional/directional_records.h"
#include "analysis/directional/directional_worker.h"
#include "analysis/shared/run_scheduler.h"
#include "types/band_pass_fields.h"
#include "types/worker_thread.h"

// The one set of advanced options of the window, with their built-in values.
struct TDirectionalOptions {
  bool DoBandPassFiltDefault = true;
  bool DoBDMAnalysisDefault = true;
  bool DoMLMAnalysisDefault = false;
  bool EnableDownSamplingDefault = true;
  double DownSamplingFrequencyDefault = 40.0;
  double DensityDefault = 1000.0;
  bool BandpassAllowPointsToBeSkippedDefault = true;
  std::int32_t HighpassMinMaxDefault = 0;
  std::int32_t LowpassMinMaxDefault = 1;
  bool DoHighPassFiltfpDependentDefault = true;
  bool DoHighPassFiltfpIndependentDefault = false;
  bool DoLowPassFiltfpDependentDefault = true;
  bool DoLowPassFiltfpIndependentDefault = false;
  double CutOffLowBoundLimitFactorDefault = 0.3333;
  double CutOffLowBoundLimitDefault = 0.05;
  double CutOffTopBoundLimitFactorDefault = 3.0;
  double CutOffTopBoundLimitDefault = 0.5;
  std::int32_t LowPassFiltfpIndependentScaleDefault = 1;
  std::int32_t HighPassFiltfpIndependentScaleDefault = 1;
  std::int32_t DataNoInFFTBlockDefault = 512;
  bool AutomaticDataNoInFFTBlockDefault = true;
  double TaperWidthDefault = 0.2;
  double OverlapDefault = 0.2;
  std::int32_t BDMDirNoDefault = 72;
  double BDM_u_initDefault = 10.0;
  std::int32_t MLM_NumberOfParametersDefault = 2;
  double MLM_PerturbationValueDefault = 1.001;
  bool MLM_AutomaticRangesDefault = true;
  TDynamicMatrix MLM_RangeDefault;  // 3 x 3: direction (radians), s, reflection coefficient
  std::int32_t WeightDefault = 1;
  // The coordinate system of the gauge array and its custom ranges (degrees), the reflection line.
  std::int32_t SystemDefault = 1;
  double CustomIncLowerBoundDefault = 0.0, CustomIncUpperBoundDefault = 180.0;
  double CustomReflLowerBoundDefault = 180.0, CustomReflUpperBoundDefault = 360.0;
  double ReflectionLineX1Default = 0.0, ReflectionLineY1Default = 0.0;
  double ReflectionLineX2Default = 1.0, ReflectionLineY2Default = 0.0;

  TDirectionalOptions();
};

// Where the options keep the band-pass defaults.
inline constexpr TBandPassFields<TDirectionalOptions> kDirectionalDefaultBandPassFields{
    &TDirectionalOptions::DoHighPassFiltfpDependentDefault,
    &TDirectionalOptions::DoHighPassFiltfpIndependentDefault,
    &TDirectionalOptions::DoLowPassFiltfpDependentDefault,
    &TDirectionalOptions::DoLowPassFiltfpIndependentDefault,
    &TDirectionalOptions::CutOffLowBoundLimitDefault,
    &TDirectionalOptions::CutOffTopBoundLimitDefault,
    &TDirectionalOptions::CutOffLowBoundLimitFactorDefault,
    &TDirectionalOptions::CutOffTopBoundLimitFactorDefault,
    &TDirectionalOptions::LowPassFiltfpIndependentScaleDefault,
    &TDirectionalOptions::HighPassFiltfpIndependentScaleDefault,
    &TDirectionalOptions::LowpassMinMaxDefault,
    &TDirectionalOptions::HighpassMinMaxDefault,
};

// Every option of the options table to its built-in value (the gauge array fields untouched).
void DefaultMoreOptions(TDirectionalOptions& O);

// Checks option values that came from the settings: a value the run or the dialog would refuse
// (an overlap or taper of 1 or more, a block length that is no power of two in 16 ... 65536, a
// non-positive density ...) goes back to its built-in value. Returns the names put back.
std::vector<std::string> CheckLoadedDirectionalOptions(TDirectionalOptions& O);

// The control a failed check puts the focus on.
enum class TDirectionalControl {
  None,
  EditDataFiles,
  EditNoHeadlines,
  EditSampleFreq,
  EditWaterDepth,
  EditLengthScale,
  EditPointsToSkipStart,
  EditPointsToSkipEnd,
  ButtonWaveGaugeSetup,
};

enum class TDirectionalCheckKind {
  Passed,
  Message,       // an information box with OK, then abandon
  MissingFile,   // the missing-file question (Index: the file)
  TooFewGauges,  // the gauge set-up question (Index: the file)
};

struct TDirectionalCheck {
  TDirectionalCheckKind Kind = TDirectionalCheckKind::Passed;
  std::string Message;
  TDirectionalControl Control = TDirectionalControl::None;
  std::int32_t Index = 0;
  bool Passed() const { return Kind == TDirectionalCheckKind::Passed; }
};

inline constexpr const char* kDirectionalInputsNotValid = "One or more of the inputs are not valid";

// The checks of Start Calculation from the empty file edit on, in their order: missing files,
// empty edits, gauge counts, the edits' values into every file (texts other than "See Details"),
// the range checks, the calibration functions, gauge heights, the side of the reflection line and
// the MLM direction interval. `exists` tests a file or zip member.
TDirectionalCheck CheckDirectionalRunInputs(TDirectionalInputs& In, const TDirectionalOptions& O,
                                            const std::function<bool(const std::string&)>& exists);

// The input record of file i (the file's time stamps and size read now).
T3DWaveAnalysisResultsInputRecord BuildDirectionalInputRecord(const TDirectionalInputs& In,
                                                              std::size_t i,
                                                              const TDirectionalOptions& O,
                                                              std::int32_t MainKVXFormat);
// The target spectrum of file i follows the water depth of the run when it has no override yet.
void AlignDirectionalTargetSpectrumDepth(TDirectionalInputs& In, std::size_t i);

// Index of the first previous record whose results file R keeps, or -1. The time stamps and
// size of R's file are read from disk again.
std::int32_t FindPreviousResults(const T3DWaveAnalysisResultsInputRecord& R,
                                 const T3DWaveAnalysisResultsInputArray& Previous);
// The settings part of the comparison (identity and result version aside).
bool DirectionalSettingsEqual(const T3DWaveAnalysisResultsInputRecord& P,
                              const T3DWaveAnalysisResultsInputRecord& R);

// Progress 0..1 of one file: weights 1 read, 2 band-pass (when on), 4 cross spectra, 60 BDM,
// 4 BDM post-processing, 60 MLM, 4 MLM post-processing (estimators when on).
double CalcProgressThisFile(double Read, double BandPassFilt, double CRS, double BDM,
                            double PostProcessingBDM, double MLM, double PostProcessingMLM,
                            bool DoBandPass, bool DoBDM, bool DoMLM);

// The run of one Start Calculation. The owner builds it with the input records and the previous
// arrays, calls Begin, then Poll on its 300 ms timer until it returns true, and finally takes the
// arrays with Finish. A Stop puts the previous arrays back whole; the results of a run that did
// not end are never left in the arrays. Each slot keeps its worker (thread and arrays) from file
// to file until the run ends.
class TDirectionalRun {
 public:
  using TWorker = TCalcSingleFileInSeparateThread3DWaveAnalysis;
  struct THooks {
    std::function<void(std::int32_t)> PrepareFile;  // before a file's results come (its rows)
    std::function<void(std::int32_t, const T3DWaveAnalysisResultsOutputRecord&)> ShowFile;
    std::function<void()> SlotFreed;  // one slot fewer from now on
    // Creates a worker; defaults to the 3D worker with the program's settings.
    std::function<TWorkerPtr<TWorker>()> MakeWorker;
    // Called on a worker's thread when its file has finished: the owner should Poll soon (a
    // queued call or a condition variable), so that the slot gets its next file at once.
    std::function<void()> Wake;
  };

  TDirectionalRun(T3DWaveAnalysisResultsInputArray Input,
                  T3DWaveAnalysisResultsInputArray PreviousInput,
                  T3DWaveAnalysisResultsOutputArray PreviousOutput, std::int32_t Processors,
                  THooks Hooks);
  ~TDirectionalRun();

  std::int32_t Slots() const { return scheduler_->Slots(); }
  std::int32_t FilesToCalculate() const { return scheduler_->FilesToCalculate(); }
  const std::vector<std::int32_t>& MatchIndex() const { return match_; }
  // True when the run has already ended (nothing to calculate).
  bool Begin();
  // One poll. With Stop the running files are given up; the run then ends once their workers
  // have ended (within a bounded wait). True when the run has ended.
  bool Poll(bool Stop);
  bool Stopped() const { return stopped_; }
  // Progress of the running files in file order (label text and 0..1) and of the whole run.
  struct TProgress {
    std::vector<std::string> SlotTexts;
    std::vector<double> SlotProgress;
    std::vector<std::int32_t> SlotFiles;  // the file index of each slot
    double Total = 0.0;
  };
  TProgress Progress() const;
  // The workers running now.
  std::int32_t Running() const;
  // The arrays after the run: this run's records, or after a Stop the previous ones. Lines of
  // ErrorStrList for every failed method (not after a Stop).
  void Finish(T3DWaveAnalysisResultsInputArray& Input, T3DWaveAnalysisResultsOutputArray& Output,
              std::vector<std::string>& ErrorStrList);
  std::string ElapsedText() const;

 private:
  void Pick(std::int32_t f);
  void Uncount(std::int32_t f);
  void JoinEnded(bool all);
  T3DWaveAnalysisResultsInputArray input_, previousInput_;
  T3DWaveAnalysisResultsOutputArray output_, previousOutput_;
  std::vector<std::int32_t> match_;
  std::vector<TWorkerPtr<TWorker>> threads_;
  // Files whose workers run now (counted from start to pick or give-up) and whether each file
  // is counted; an estimator that starts takes the processors over the files running then.
  std::shared_ptr<std::atomic<std::int32_t>> busy_;
  std::vector<bool> counted_;
  std::int32_t processors_ = 1;
  std::vector<TWorkerPtr<TWorker>> released_;  // given up
  std::vector<TWorkerPtr<TWorker>> idle_;      // picked, kept for the slot's next file
  std::vector<std::string> errors_;
  THooks hooks_;
  std::unique_ptr<TRunScheduler> scheduler_;
  std::chrono::steady_clock::time_point start_, stopTime_;
  bool stopped_ = false, ended_ = false;
};
