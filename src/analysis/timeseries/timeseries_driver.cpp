/*
 * Runs the analysis of a list of data files in steps that its caller drives: Begin prepares and
 * starts, and each Tick does one poll. Prepare matches new input records against the previous run
 * and gives a scheduler hooks into the driver; the scheduler calls them to start, reuse, pick or
 * give up a file. A job sits in calcThreads_ under its file number, moves to idle_ when picked and
 * back for another file, or to released_ when given up. Normal ends, stops and failures all pass
 * through EndSteps. The free functions at the end describe the output boxes and start a checked
 * run.
 */
#include "analysis/timeseries/timeseries_driver.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "analysis/shared/run_scheduler.h"
#include "analysis/timeseries/timeseries_jobs.h"
#include "analysis/timeseries/timeseries_result_rows.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace {

// Indexes with at(), so a wrong file number raises std::out_of_range, which Begin and Tick turn
// into a failed run. A negative number is caught too: -1 becomes the largest size_t, beyond the
// end of the vector.
template <class V>
auto& Element(V& v, std::int32_t i) {
  return v.at(static_cast<std::size_t>(i));
}

}  // namespace

TTimeSeriesDriver::TTimeSeriesDriver(TTimeSeriesRunModel& Model,
                                     TTimeSeriesRunEnvironment Environment)
    : model_(Model), env_(std::move(Environment)) {
  if (!env_.MakeJob) env_.MakeJob = MakeTimeSeriesFileJob;
  // With 0 processors threadsAtOnce_ would be 0, and files that need a worker would have no
  // progress slot.
  if (env_.NumberOfProcessors < 1) env_.NumberOfProcessors = 1;
}

TTimeSeriesDriver::~TTimeSeriesDriver() {
  // A driver dropped while running (the window closes) leaves no worker behind.
  GiveUpAll();
}

std::chrono::steady_clock::time_point TTimeSeriesDriver::Now() const {
  return env_.Now ? env_.Now() : std::chrono::steady_clock::now();
}

std::int32_t TTimeSeriesDriver::LastStartedFileNo() const {
  return scheduler_ ? scheduler_->LastStarted() : -1;
}

// running_ goes up first and only EndSteps or Fail takes it down, so the result is true exactly
// when one of them ended the run within this call.
bool TTimeSeriesDriver::Begin() {
  running_ = true;
  model_.Choices.Calculating = true;
  stopCalc_ = false;
  failure_.clear();
  statusText_.clear();
  // Taken before Prepare, so the reported run time includes the preparation.
  calcStartTime_ = Now();
  try {
    Prepare();
    const bool ended = scheduler_->Begin();
    PickWaiting();
    if (ended) EndSteps();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  return !running_;
}

void TTimeSeriesDriver::Prepare() {
  TTimeSeriesRunModel& m = model_;
  m.Tables.ErrorStrList.clear();
  m.Tables.Messages.clear();
  m.Tables.SpectraSelectDataFile = TFileSelector{};
  m.Tables.TimedomainSelectDataFile = TFileSelector{};
  ClearListViewsAndAddDefaultColumns(m);
  kind_ = KindOfDataType(m.Choices.DataType);
  // The previous run's arrays are moved aside once; the window's arrays start empty.
  previous_ = TakePreviousResults(m.Results, kind_);
  // From here on a stop or an error has to put previous_ back. An error before this point leaves
  // the flag as it was, because nothing has been taken from the model yet.
  previousTaken_ = true;
  m.Results = TTimeSeriesResults{};
  const std::int32_t n = m.Inputs.NoDataFiles;
  const std::size_t un = static_cast<std::size_t>(n);
  auto& r = m.Results;
  oldResultIndex_.assign(un, -1);
  const auto& p = previous_.Arrays;
  switch (kind_) {
    case TTimeSeriesKind::Elevation: {
      r.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(un);
      const std::int32_t wt = m.Choices.WaveType;
      // Only the output array of the chosen wave type gets elements. Later steps choose the array
      // by the WaveType of the file's input record, so the two must agree, or Element throws on an
      // empty array.
      if (wt == kWaveTypeRegular)
        r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.resize(un);
      else if (wt == kWaveTypeBichromatic)
        r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.resize(un);
      else
        r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.resize(un);
      for (std::int32_t f = 0; f < n; ++f)
        Element(r.TimeSeriesAnalysisResultsInputWaveElevationArray, f) =
            MakeInputRecordElevation(m, f);
      // The index found among the old inputs is later used by ReuseFile on the old outputs, so the
      // previous input and output arrays must run parallel. A file without an equal old input gets
      // a negative index and needs a worker.
      for (std::int32_t f = 0; f < n; ++f)
        oldResultIndex_[static_cast<std::size_t>(f)] = FindEqualOldInputElevation(
            Element(r.TimeSeriesAnalysisResultsInputWaveElevationArray, f),
            p.TimeSeriesAnalysisResultsInputWaveElevationArray);
      break;
    }
    case TTimeSeriesKind::Force:
      r.TimeSeriesAnalysisResultsInputForceArray.resize(un);
      r.TimeSeriesAnalysisResultsOutputForceArray.resize(un);
      for (std::int32_t f = 0; f < n; ++f)
        Element(r.TimeSeriesAnalysisResultsInputForceArray, f) = MakeInputRecordForce(m, f);
      for (std::int32_t f = 0; f < n; ++f)
        oldResultIndex_[static_cast<std::size_t>(f)] =
            FindEqualOldInputForce(Element(r.TimeSeriesAnalysisResultsInputForceArray, f),
                                   p.TimeSeriesAnalysisResultsInputForceArray);
      break;
    case TTimeSeriesKind::ForceMoment:
      r.TimeSeriesAnalysisResultsInputForceMomentArray.resize(un);
      r.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(un);
      for (std::int32_t f = 0; f < n; ++f)
        Element(r.TimeSeriesAnalysisResultsInputForceMomentArray, f) =
            MakeInputRecordForceMoment(m, f);
      for (std::int32_t f = 0; f < n; ++f)
        oldResultIndex_[static_cast<std::size_t>(f)] = FindEqualOldInputForceMoment(
            Element(r.TimeSeriesAnalysisResultsInputForceMomentArray, f),
            p.TimeSeriesAnalysisResultsInputForceMomentArray);
      break;
    case TTimeSeriesKind::RunUpDown:
      r.TimeSeriesAnalysisResultsInputRunUpDownArray.resize(un);
      r.TimeSeriesAnalysisResultsOutputRunUpDownArray.resize(un);
      for (std::int32_t f = 0; f < n; ++f)
        Element(r.TimeSeriesAnalysisResultsInputRunUpDownArray, f) = MakeInputRecordRunUpDown(m, f);
      for (std::int32_t f = 0; f < n; ++f)
        oldResultIndex_[static_cast<std::size_t>(f)] =
            FindEqualOldInputRunUpDown(Element(r.TimeSeriesAnalysisResultsInputRunUpDownArray, f),
                                       p.TimeSeriesAnalysisResultsInputRunUpDownArray);
      break;
  }
  filesToCalc_ = 0;
  for (std::int32_t idx : oldResultIndex_)
    if (idx < 0) ++filesToCalc_;
  // One slot per worker that can run at the same time. With 8 processors and 5 files, 2 of them
  // reused, filesToCalc_ is 3, so 3 slots are made, labelled "File 1:" to "File 3:" until the
  // first progress update.
  threadsAtOnce_ = std::min(std::min(env_.NumberOfProcessors, filesToCalc_), n);
  slots_.assign(static_cast<std::size_t>(threadsAtOnce_), {});
  for (std::size_t s = 0; s < slots_.size(); ++s)
    slots_[s].JobText = "File " + IntToStr(static_cast<std::int64_t>(s) + 1) + ":";
  totalProgress_ = 0.0;
  fileDone_.assign(un, false);
  // Cleared before the resize because resize alone would keep jobs left from an earlier run; after
  // both calls each file has a null entry.
  calcThreads_.clear();
  calcThreads_.resize(un);

  TRunScheduler::THooks hooks;
  hooks.StartFile = [this](std::int32_t f) { StartFile(f); };
  // A null entry, for a file not started or already picked, counts as not finished.
  hooks.IsFinished = [this](std::int32_t f) {
    const auto& job = calcThreads_.at(static_cast<std::size_t>(f));
    return job && job->Finished();
  };
  // A finished file's results are moved out at once, so that its slot's job can take the next
  // file; its table rows are written after the poll, once the next worker has started.
  hooks.PickFile = [this](std::int32_t f) {
    fileDone_.at(static_cast<std::size_t>(f)) = true;
    auto& job = calcThreads_.at(static_cast<std::size_t>(f));
    // The results must be out before Release, which allows the worker to go on. The move then
    // leaves a null entry for the file, and the job waits in idle_ for StartFile.
    job->PickResults(model_, f);
    job->Release();
    idle_.push_back(std::move(job));
    toPick_.push_back(f);
  };
  hooks.ReuseFile = [this](std::int32_t f) { ReuseFile(f); };
  hooks.GiveUpFile = [this](std::int32_t f) { GiveUpFile(f); };
  // Drops the last slot, so the list shrinks with the number of workers. The slots are not tied to
  // files: UpdateProgress fills them again from the front.
  hooks.SlotFreed = [this] {
    if (!slots_.empty()) slots_.pop_back();
  };
  scheduler_ =
      std::make_unique<TRunScheduler>(oldResultIndex_, env_.NumberOfProcessors, std::move(hooks));
}

// Prefers a job from idle_, whose thread and arrays already exist, and asks the factory only when
// none is waiting. KeepForRun is therefore called once per job, while Start is called once per
// file.
void TTimeSeriesDriver::StartFile(std::int32_t FileNo) {
  TTimeSeriesRunModel& m = model_;
  switch (kind_) {
    case TTimeSeriesKind::Elevation:
      PrepareUserInterfaceForNewFileElevation(m, FileNo);
      break;
    case TTimeSeriesKind::Force:
      PrepareUserInterfaceForNewFileForce(m, FileNo);
      break;
    case TTimeSeriesKind::ForceMoment:
      PrepareUserInterfaceForNewFileForceMoment(m, FileNo);
      break;
    case TTimeSeriesKind::RunUpDown:
      PrepareUserInterfaceForNewFileRunUpDown(m, FileNo);
      break;
  }
  std::unique_ptr<TTimeSeriesFileJob> job;
  if (!idle_.empty()) {
    job = std::move(idle_.back());
    idle_.pop_back();
  } else {
    job = env_.MakeJob(m, FileNo);
    if (!job) throw EMarelogError("No worker for file " + DataFileNameOf(m, FileNo));
    job->KeepForRun(env_.Wake);
  }
  auto& slot = calcThreads_.at(static_cast<std::size_t>(FileNo));
  // The job is stored before Start, so that if Start throws, GiveUpAll still finds it and can end
  // its worker.
  slot = std::move(job);
  slot->Start(m, FileNo);
}

// Writes the rows in the order in which the files were picked. Each number leaves the queue before
// its rows are written, so a throwing row writer does not leave its own file at the front.
void TTimeSeriesDriver::PickWaiting() {
  while (!toPick_.empty()) {
    const std::int32_t f = toPick_.front();
    toPick_.erase(toPick_.begin());
    ShowPickedFile(f);
  }
}

void TTimeSeriesDriver::ShowPickedFile(std::int32_t FileNo) {
  TTimeSeriesRunModel& m = model_;
  auto& r = m.Results;
  fileDone_.at(static_cast<std::size_t>(FileNo)) = true;
  switch (kind_) {
    case TTimeSeriesKind::Elevation: {
      // The wave type comes from the file's own input record, the same source that PickResults
      // uses to choose the output array, so rows and results belong together.
      const std::int32_t wt =
          Element(r.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo).WaveType;
      if (wt == kWaveTypeRegular)
        UpdateUserInterfaceRegularFromOutputRecordArrayElevation(
            m, FileNo, Element(r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, FileNo),
            true);
      else if (wt == kWaveTypeBichromatic)
        UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(
            m, FileNo,
            Element(r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, FileNo), true);
      else
        UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(
            m, FileNo,
            Element(r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo), true);
      break;
    }
    case TTimeSeriesKind::Force:
      UpdateUserInterfaceFromOutputRecordArrayForce(
          m, FileNo, Element(r.TimeSeriesAnalysisResultsOutputForceArray, FileNo), true);
      break;
    case TTimeSeriesKind::ForceMoment:
      UpdateUserInterfaceFromOutputRecordArrayForceMoment(
          m, FileNo, Element(r.TimeSeriesAnalysisResultsOutputForceMomentArray, FileNo), true);
      break;
    case TTimeSeriesKind::RunUpDown:
      UpdateUserInterfaceFromOutputRecordArrayRunUpDown(
          m, FileNo, Element(r.TimeSeriesAnalysisResultsOutputRunUpDownArray, FileNo), true);
      break;
  }
}

// Does for an unchanged file what StartFile, PickFile and ShowPickedFile do for a calculated one,
// without a worker. The old output is copied, not moved: previous_ must stay whole in case a stop
// or an error restores it, and two equal files may point to the same old element.
void TTimeSeriesDriver::ReuseFile(std::int32_t FileNo) {
  TTimeSeriesRunModel& m = model_;
  auto& r = m.Results;
  const auto& p = previous_.Arrays;
  const std::int32_t old = oldResultIndex_.at(static_cast<std::size_t>(FileNo));
  fileDone_.at(static_cast<std::size_t>(FileNo)) = true;
  switch (kind_) {
    case TTimeSeriesKind::Elevation: {
      PrepareUserInterfaceForNewFileElevation(m, FileNo);
      const std::int32_t wt =
          Element(r.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo).WaveType;
      if (wt == kWaveTypeRegular) {
        auto& out = Element(r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, FileNo);
        out = Element(p.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, old);
        UpdateUserInterfaceRegularFromOutputRecordArrayElevation(m, FileNo, out, true);
      } else if (wt == kWaveTypeBichromatic) {
        auto& out = Element(r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, FileNo);
        out = Element(p.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, old);
        UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(m, FileNo, out, true);
      } else {
        auto& out = Element(r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo);
        out = Element(p.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, old);
        UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(m, FileNo, out, true);
      }
      break;
    }
    case TTimeSeriesKind::Force: {
      PrepareUserInterfaceForNewFileForce(m, FileNo);
      auto& out = Element(r.TimeSeriesAnalysisResultsOutputForceArray, FileNo);
      out = Element(p.TimeSeriesAnalysisResultsOutputForceArray, old);
      UpdateUserInterfaceFromOutputRecordArrayForce(m, FileNo, out, true);
      break;
    }
    case TTimeSeriesKind::ForceMoment: {
      PrepareUserInterfaceForNewFileForceMoment(m, FileNo);
      auto& out = Element(r.TimeSeriesAnalysisResultsOutputForceMomentArray, FileNo);
      out = Element(p.TimeSeriesAnalysisResultsOutputForceMomentArray, old);
      UpdateUserInterfaceFromOutputRecordArrayForceMoment(m, FileNo, out, true);
      break;
    }
    case TTimeSeriesKind::RunUpDown: {
      PrepareUserInterfaceForNewFileRunUpDown(m, FileNo);
      auto& out = Element(r.TimeSeriesAnalysisResultsOutputRunUpDownArray, FileNo);
      out = Element(p.TimeSeriesAnalysisResultsOutputRunUpDownArray, old);
      UpdateUserInterfaceFromOutputRecordArrayRunUpDown(m, FileNo, out, true);
      break;
    }
  }
}

// Marks the file as done even if it never had a job, so the progress no longer waits for it. The
// job goes to released_ instead of being destroyed here, because its worker may still be busy and
// destroying it would wait.
void TTimeSeriesDriver::GiveUpFile(std::int32_t FileNo) {
  auto& job = calcThreads_.at(static_cast<std::size_t>(FileNo));
  fileDone_.at(static_cast<std::size_t>(FileNo)) = true;
  if (!job) return;
  job->GiveUp();
  released_.push_back(std::move(job));
}

// Can be called repeatedly, since calcThreads_ is empty afterwards. An exception from one job is
// swallowed so that the remaining workers are still told to end, and because the destructor calls
// this and must not throw.
void TTimeSeriesDriver::GiveUpAll() {
  idle_.clear();
  for (auto& job : calcThreads_) {
    if (!job) continue;
    try {
      job->GiveUp();
    } catch (...) {
    }
    released_.push_back(std::move(job));
  }
  calcThreads_.clear();
}

void TTimeSeriesDriver::DropEndedJobs() {
  // Only jobs whose worker body has finished are destroyed; the others stay for a later call, so
  // the calling thread is not held up by a long step.
  std::erase_if(released_, [](const auto& job) { return !job || job->Ended(); });
}

bool TTimeSeriesDriver::Tick() {
  DropEndedJobs();
  if (!running_) return true;
  try {
    // Read once, so that the poll and the progress update of this cycle act on the same answer.
    // stopCalc_ is a plain bool, so RequestStop has to be called on the thread that calls Tick.
    const bool stop = stopCalc_;
    const bool done = scheduler_->Poll(stop);
    // Must come before EndSteps: the row writers read the run's output arrays, which a stop
    // replaces with the previous ones, and error lines they add still have to reach the closing
    // message.
    PickWaiting();
    if (!done && !stop) UpdateProgress();
    if (done) EndSteps();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  return !running_;
}

// Adds 1 for each done file and the current share for each running one, then divides by the number
// of all files. With 4 files, the first done, the second at 0.5, the third at 0.25 and the fourth
// not started, the total is 1.75 / 4 = 0.4375. The second file then fills slot 0 and the third
// slot 1.
void TTimeSeriesDriver::UpdateProgress() {
  double sum = 0.0;
  std::size_t slot = 0;
  const std::int32_t last = LastStartedFileNo();
  for (std::int32_t f = 0; f <= last; ++f) {
    const std::size_t u = static_cast<std::size_t>(f);
    if (fileDone_[u]) {
      sum += 1.0;
      continue;
    }
    const auto& job = calcThreads_[u];
    double progress = 0.0;
    std::string text;
    if (job) {
      try {
        progress = job->Progress(model_);
        text = job->Job();
      } catch (...) {
        progress = 0.0;
      }
      // One NaN or infinity would spoil the whole sum and with it the total.
      if (!std::isfinite(progress)) progress = 0.0;
    }
    sum += progress;
    if (slot < slots_.size()) {
      slots_[slot].JobText = "File " + IntToStr(f + 1) + ": " + text;
      slots_[slot].Progress = progress;
      slots_[slot].File = static_cast<std::int32_t>(f);
    }
    ++slot;
  }
  const std::int32_t n = model_.Inputs.NoDataFiles;
  totalProgress_ = n > 0 ? sum / n : 0.0;
}

void TTimeSeriesDriver::EndSteps() {
  slots_.clear();
  // The kept jobs wait for a next file that does not come: their threads end now.
  idle_.clear();
  // After a normal end this block is skipped: the new results stay in the model and previous_
  // keeps the old ones until the next Prepare or the destructor.
  if (stopCalc_ || !failure_.empty()) {
    GiveUpAll();
    if (previousTaken_) {
      RestorePreviousResults(model_.Results, std::move(previous_));
      // previous_ has been moved from. Fail can run these steps a second time if a later one
      // throws, and must not then restore an emptied set.
      previousTaken_ = false;
    }
  }
  statusText_ = std::string(kCalculationFinishedIn) + ElapsedTimeText(Now() - calcStartTime_);
  // Set before the prompts: if a message box lets the timer call Tick again while it is open, Tick
  // sees that the run is over and returns at once.
  running_ = false;
  model_.Choices.Calculating = false;
  // Workers still busy with a step after a stop are joined later (next Tick, or the destructor).
  DropEndedJobs();
  if (env_.Prompt) {
    try {
      if (!failure_.empty()) env_.Prompt->Tell(failure_, TPromptKind::Error);
      const std::string closing = ClosingMessage();
      if (!closing.empty()) env_.Prompt->Tell(closing, TPromptKind::Information);
    } catch (...) {
    }
  }
}

void TTimeSeriesDriver::Fail(const std::string& Message) {
  // The text must not be empty, because EndSteps takes an empty failure_ as a run without error
  // and would then keep the partial results.
  failure_ = Message.empty() ? std::string("Calculation failed") : Message;
  try {
    EndSteps();
  } catch (...) {
    // Even if the end steps throw, both flags go down, so Begin and Tick report the end and the
    // caller stops ticking.
    running_ = false;
    model_.Choices.Calculating = false;
  }
}

// Lines are separated by a bare carriage return. For the lines A and B the middle of the text is
// "calculation:\r\rA\rB\r\rIf you think".
std::string TTimeSeriesDriver::ClosingMessage() const {
  const auto& lines = model_.Tables.ErrorStrList;
  if (lines.empty()) return {};
  std::string text = "The following errors occurred during calculation:\r\r";
  for (const auto& line : lines) text += line + "\r";
  text += "\rIf you think this is an error in Marelog please send an error report to ";
  text += kSupportEMail;
  return text;
}

TOutputBoxes OutputBoxesOf(const TTimeSeriesRunModel& Model) {
  TOutputBoxes b;
  const auto& o = Model.Options;
  switch (Model.Choices.DataType) {
    case kDataTypeElevation:
    case kDataTypeElevationFromPressure:
      b.FreqShown = o.DoFreqDomainAnalysisElevationDefault;
      b.TimeShown = o.DoTimeDomainAnalysisElevationDefault;
      b.FreqCaption = "Output - Frequency Domain Analysis";
      b.TimeCaption = "Output - Time Domain Analysis";
      // A splitter makes sense only between two visible boxes, so switching off either analysis
      // hides it.
      b.SplitterShown = b.FreqShown && b.TimeShown;
      break;
    case kDataTypeForcesAndMoments:
      // Forces with moments have no frequency analysis to show here: the frequency box carries the
      // moments and the time box the forces, whatever the analysis options say. That is also why
      // the frequency table page is brought forward.
      b.FreqShown = b.TimeShown = b.SplitterShown = true;
      b.FreqCaption = "Output - Time Domain Analysis of Moments";
      b.TimeCaption = "Output - Time Domain Analysis of Forces";
      b.ShowFreqDomainTablePage = true;
      break;
    default:
      b.TimeShown = true;
      b.TimeCaption = "Output - Time Domain Analysis";
      break;
  }
  return b;
}

std::vector<std::string> TimeDomainGraphTypeItems(std::int32_t DataType,
                                                  const std::string& FirstItem,
                                                  std::int32_t& ItemIndex) {
  std::vector<std::string> items;
  if (DataType == kDataTypeElevation || DataType == kDataTypeElevationFromPressure) {
    items = {"Waveheight distribution", "Joint Distribution of Wave Height and Period",
             "Groupiness Factor"};
    ItemIndex = 0;
  } else if (DataType == kDataTypeForcesAndMoments) {
    items = {"Force and moment timeseries", "Force distribution", "Moment distribution",
             "Moment vs. force", "Attack point vs. force"};
    // Counted from 0, so 3 selects "Moment vs. force".
    ItemIndex = 3;
  }
  // Comparing the first item is enough, since the two lists begin differently. ItemIndex has
  // already been set by now, so it changes even though the list comes back empty; for other data
  // types it keeps the caller's value.
  if (!items.empty() && FirstItem == items.front()) items.clear();
  return items;
}

bool AnyASCIIFile(const TTimeSeriesFileInputs& Inputs) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number.
  // The loop also stops at the end of FilesTestParameters when that holds fewer entries than the
  // count.
  const std::size_t n = static_cast<std::size_t>(std::max(Inputs.NoDataFiles, 0));
  for (std::size_t f = 0; f < n && f < Inputs.FilesTestParameters.size(); ++f)
    if (Inputs.FilesTestParameters[f].FormatDataFile == "ASCII") return true;
  return false;
}

TTimeSeriesStart StartCalculation(TTimeSeriesRunModel& Model, TTimeSeriesEditTexts& Texts,
                                  TTimeSeriesRunEnvironment Environment, TUserPrompt& Prompt,
                                  const TSpecifyNewDirectory& SpecifyNewDirectory) {
  TTimeSeriesStart start;
  // Emptied before the checks, so that a failed check does not leave the lines of an earlier run.
  // Prepare empties the list again, so the closing message holds only lines added after that.
  Model.Tables.ErrorStrList.clear();
  start.Check = ValidateCalcInputs(Model, Texts, Prompt, SpecifyNewDirectory);
  // Driver stays null here, so the caller has to look at Check.Passed before using it.
  if (!start.Check.Passed) return start;
  // The driver keeps this pointer and a reference to Model, so both objects must outlive it.
  if (!Environment.Prompt) Environment.Prompt = &Prompt;
  start.Driver = std::make_unique<TTimeSeriesDriver>(Model, std::move(Environment));
  start.Ended = start.Driver->Begin();
  return start;
}
