#pragma once
// Start Calculation of the time series window without its widgets. After the checks passed, the
// window creates a TTimeSeriesDriver on its model, calls Begin, and then Tick from a 300 ms timer
// until Tick returns true; Stop Calculation calls RequestStop. The driver builds one input record
// per file, reuses the previous results of unchanged files, starts one worker per changed file in
// file order with at most NumberOfProcessors at once, picks each finished worker into the model's
// arrays and table rows, and ends with "Calculation Finished in " and the run time. A slot keeps
// its job (worker thread and arrays) from file to file; the jobs go at the run's end.
//
// Whatever ends the run - the last file, a stop, or an error raised by a step or a row writer -
// the end steps run: every worker still running is given up, the status is idle again and, after
// a stop or an error, the model's arrays of the run's kind are the previous run's exactly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"
#include "analysis/timeseries/timeseries_validation.h"
#include "types/user_prompt.h"

class TRunScheduler;

// One file's worker as the driver sees it. The real jobs wrap the four workers
// (MakeTimeSeriesFileJob); tests give stubs.
class TTimeSeriesFileJob {
 public:
  virtual ~TTimeSeriesFileJob() = default;
  // Hands the file's input record (element FileNo of the model's input array of the kind) to the
  // worker and starts it.
  virtual void Start(const TTimeSeriesRunModel& Model, std::int32_t FileNo) = 0;
  // The worker has set ThreadFinishedCalc.
  virtual bool Finished() const = 0;
  // After Finished: moves the results into element FileNo of the model's output array of the kind
  // (for elevations of the wave type of the file's input record). Then the driver calls Release.
  virtual void PickResults(TTimeSeriesRunModel& Model, std::int32_t FileNo) = 0;
  // ResultsPicked: the worker may end.
  virtual void Release() = 0;
  // Terminate, StopWhenPossible and ResultsPicked.
  virtual void GiveUp() = 0;
  // Display values read while the worker runs (through its guarded job text and atomic progress).
  virtual std::string Job() const = 0;
  // Share 0..1 of the file done; 0 when it cannot be computed yet.
  virtual double Progress(const TTimeSeriesRunModel& Model) const = 0;
  // The worker's body has finished, so destroying the job waits at most for its last sleep.
  virtual bool Ended() const { return true; }
  // Called once on a new job before its first Start: the job keeps its worker (thread and
  // arrays) for every file the driver hands it, and calls Wake on the worker's thread when a
  // file has finished. Start is then called again, after PickResults and Release, for the next
  // file of the slot.
  virtual void KeepForRun(std::function<void()> /*Wake*/) {}
};

using TTimeSeriesJobFactory =
    std::function<std::unique_ptr<TTimeSeriesFileJob>(const TTimeSeriesRunModel&, std::int32_t)>;

struct TTimeSeriesRunEnvironment {
  std::int32_t NumberOfProcessors = 1;
  TTimeSeriesJobFactory MakeJob;  // empty: MakeTimeSeriesFileJob (the real workers)
  std::function<std::chrono::steady_clock::time_point()> Now;  // empty: the steady clock
  TUserPrompt* Prompt = nullptr;  // shows the closing error list and an error that ended the run
  // Called on a worker's thread when one of its files has finished: the owner should Tick soon
  // (a queued call or a condition variable), so that the slot gets its next file at once.
  std::function<void()> Wake;
};

// One progress slot: the text of its job label and the share done of its bar.
struct TTimeSeriesProgressSlot {
  std::string JobText;
  double Progress = 0.0;
  std::int32_t File = -1;  // the file it works on, -1 before the first
};

inline constexpr const char* kCalculationFinishedIn = "Calculation Finished in ";

class TTimeSeriesDriver {
 public:
  TTimeSeriesDriver(TTimeSeriesRunModel& Model, TTimeSeriesRunEnvironment Environment);
  ~TTimeSeriesDriver();
  TTimeSeriesDriver(const TTimeSeriesDriver&) = delete;
  TTimeSeriesDriver& operator=(const TTimeSeriesDriver&) = delete;

  // The preparation and the first starts (steps after the checks). True when the run has already
  // ended: nothing needed a worker, or an error ended it.
  bool Begin();
  // One poll cycle: the stop pass or the pick pass, then the progress. True when the run ended.
  // After the end it only drops the jobs of workers that have ended since.
  bool Tick();
  // ButtonStopCalcClick: acted on in the next Tick.
  void RequestStop() { stopCalc_ = true; }

  bool Running() const { return running_; }
  bool Stopped() const { return stopCalc_; }
  // Files that need a worker this run, and the progress slots created for them.
  std::int32_t FilesToCalc() const { return filesToCalc_; }
  std::int32_t ThreadsAtOnce() const { return threadsAtOnce_; }
  // Per file the previous run's element it reuses, or -1.
  const TDynamicVectorInteger& OldResultIndex() const { return oldResultIndex_; }
  const std::vector<bool>& FileDone() const { return fileDone_; }
  std::int32_t LastStartedFileNo() const;

  // The status bar: one slot per running worker (slot i shows the i-th running file), the total
  // progress 0..1, and the status text ("Calculation Finished in hh:mm:ss" after the run).
  const std::vector<TTimeSeriesProgressSlot>& Slots() const { return slots_; }
  double TotalProgress() const { return totalProgress_; }
  const std::string& StatusText() const { return statusText_; }
  // The error that ended the run early (empty when none), and the closing message of the
  // collected error lines (empty when there were none).
  const std::string& FailureMessage() const { return failure_; }
  std::string ClosingMessage() const;

 private:
  void Prepare();
  void DropEndedJobs();
  void StartFile(std::int32_t FileNo);
  void ShowPickedFile(std::int32_t FileNo);  // the table rows of a picked file
  void PickWaiting();
  void ReuseFile(std::int32_t FileNo);
  void GiveUpFile(std::int32_t FileNo);
  void UpdateProgress();
  void GiveUpAll();
  void EndSteps();
  void Fail(const std::string& Message);
  std::chrono::steady_clock::time_point Now() const;

  TTimeSeriesRunModel& model_;
  TTimeSeriesRunEnvironment env_;
  TTimeSeriesKind kind_ = TTimeSeriesKind::Elevation;
  TTimeSeriesPreviousResults previous_;
  bool previousTaken_ = false;
  TDynamicVectorInteger oldResultIndex_;
  std::vector<bool> fileDone_;
  std::int32_t filesToCalc_ = 0;
  std::int32_t threadsAtOnce_ = 0;
  std::vector<std::unique_ptr<TTimeSeriesFileJob>> calcThreads_;  // one slot per file
  std::vector<std::unique_ptr<TTimeSeriesFileJob>> released_;     // given up
  std::vector<std::unique_ptr<TTimeSeriesFileJob>> idle_;         // picked, kept for the next file
  std::vector<std::int32_t> toPick_;  // finished files of this poll, picked after it
  std::unique_ptr<TRunScheduler> scheduler_;
  std::vector<TTimeSeriesProgressSlot> slots_;
  double totalProgress_ = 0.0;
  std::string statusText_;
  std::string failure_;
  bool stopCalc_ = false;
  bool running_ = false;
  std::chrono::steady_clock::time_point calcStartTime_{};
};

// The output group boxes of a run by data type and options: which are shown, their captions,
// whether the splitter stands between them (the frequency box then on top with half the input
// box's height) and whether the frequency table's page is brought to the front.
struct TOutputBoxes {
  bool FreqShown = false, TimeShown = false;
  std::string FreqCaption, TimeCaption;
  bool SplitterShown = false;
  bool ShowFreqDomainTablePage = false;
};
TOutputBoxes OutputBoxesOf(const TTimeSeriesRunModel& Model);

// The items of ComboBoxTimeDomainGraphType that a run of the data type sets, and the item it
// selects; no items when the data type leaves the combo box as it is (forces, run-up), or when
// its first item already is the first of the list (FirstItem).
std::vector<std::string> TimeDomainGraphTypeItems(std::int32_t DataType,
                                                  const std::string& FirstItem,
                                                  std::int32_t& ItemIndex);

// Some file of the list is an ASCII file.
bool AnyASCIIFile(const TTimeSeriesFileInputs& Inputs);

// What ButtonStartCalcClick does before its poll loop: the error lines are emptied, the checks run
// (a failed check is returned with its message and control, and nothing starts), then a driver
// is made on the model and begun. Ended is true when the run has already ended in Begin (nothing
// needed a worker, or an error ended it); otherwise the window ticks Driver every 300 ms.
struct TTimeSeriesStart {
  TTimeSeriesCheck Check;
  std::unique_ptr<TTimeSeriesDriver> Driver;
  bool Ended = false;
};
TTimeSeriesStart StartCalculation(TTimeSeriesRunModel& Model, TTimeSeriesEditTexts& Texts,
                                  TTimeSeriesRunEnvironment Environment, TUserPrompt& Prompt,
                                  const TSpecifyNewDirectory& SpecifyNewDirectory = {});

// The real worker of the model's data kind for file FileNo.
std::unique_ptr<TTimeSeriesFileJob> MakeTimeSeriesFileJob(const TTimeSeriesRunModel& Model,
                                                          std::int32_t FileNo);
