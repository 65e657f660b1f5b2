// The real workers behind TTimeSeriesFileJob: each job owns one worker of its file's data kind,
// hands it the file's input record, and picks its results by the worker's own pick routine.
#include <functional>
#include <type_traits>
#include <utility>

#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/force_moment_worker.h"
#include "analysis/timeseries/force_worker.h"
#include "analysis/timeseries/runup_worker.h"
#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_progress.h"
#include "types/main_settings.h"

namespace {

// Gives the time series driver one job per file kind, each wrapping a worker thread behind the
// TTimeSeriesFileJob calls. A job makes its worker only in Start, hands it the file's input
// record, and later moves the picked results into the output array of the run model at the same
// file number. Elevations have a class of their own because their results come in three types by
// wave type; the three load kinds share one template. A job told to keep its worker feeds it file
// after file instead of making a new one, so KeepForRun has to come before the first Start.
double Mean(const TChannelProgress& p) {
  // Without this return an empty progress array would give 0.0 / 0.0, which is NaN, and that would
  // spread into the file's progress.
  if (p.size() == 0) return 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) s += p.Value(i);
  // Channels with unequal progress count equally: values 1.0 and 0.5 give 0.75.
  return s / static_cast<double>(p.size());
}

// A worker kept for the run's files: its thread waits between files and wakes the driver.
void KeepWorker(TWorkerThread& Worker, const std::function<void()>& Wake) {
  Worker.KeepForNextFile();
  // An empty Wake sets no callback; the worker is still kept.
  if (Wake) Worker.SetOnFinished(Wake);
}

using TElevationWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations;

class TElevationFileJob final : public TTimeSeriesFileJob {
 public:
  // A kept worker from an earlier file gets the new record and is set going again. Otherwise a new
  // worker is made, which replaces the one the job held. On both paths the record is passed before
  // the thread is told to run.
  void Start(const TTimeSeriesRunModel& Model, std::int32_t FileNo) override {
    // The bounds check of at() throws for a file number outside the array; a negative number
    // becomes a huge index in the cast and throws too.
    const auto& rec = Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.at(
        static_cast<std::size_t>(FileNo));
    // Remembered for PickResults, which has to ask the worker for the result type that belongs to
    // this record.
    waveType_ = rec.WaveType;
    if (worker_ && keep_) {
      worker_->PassParametersToThread(rec);
      worker_->StartNextFile();
      return;
    }
    worker_ = MakeWorker<TElevationWorker>(MainSettings());
    // Done before Start, so that the thread already runs as a kept one, with its wake call set,
    // when its first file ends.
    if (keep_) KeepWorker(*worker_, wake_);
    worker_->PassParametersToThread(rec);
    worker_->Start();
  }
  void KeepForRun(std::function<void()> Wake) override {
    keep_ = true;
    wake_ = std::move(Wake);
  }
  bool Finished() const override { return worker_ && worker_->IsFinished(); }
  // Needs a worker from an earlier Start, as the pointer is not tested here. Each branch picks
  // into a local and then moves it, so the model's entry is replaced only once the pick has
  // returned.
  void PickResults(TTimeSeriesRunModel& Model, std::int32_t FileNo) override {
    auto& r = Model.Results;
    const std::size_t f = static_cast<std::size_t>(FileNo);
    if (waveType_ == kWaveTypeRegular) {
      TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh out;
      worker_->PickResultsFromThreadRegular(out);
      r.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.at(f) = std::move(out);
    } else if (waveType_ == kWaveTypeBichromatic) {
      TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh out;
      worker_->PickResultsFromThreadBichromatic(out);
      r.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray.at(f) = std::move(out);
    } else {
      // Every wave type other than regular and bichromatic lands here.
      TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out;
      worker_->PickResultsFromThreadIrregular(out);
      r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.at(f) = std::move(out);
    }
  }
  void Release() override {
    if (worker_) worker_->MarkResultsPicked();
  }
  void GiveUp() override {
    if (worker_) worker_->GiveUp();
  }
  std::string Job() const override { return worker_ ? worker_->Job() : std::string(); }
  double Progress(const TTimeSeriesRunModel& Model) const override {
    if (!worker_) return 0.0;
    const auto& w = *worker_;
    // Regular and bichromatic files are measured by reading and time domain analysis alone; the
    // irregular formula below also weighs band-pass filtering and frequency domain analysis.
    if (Model.Choices.WaveType != kWaveTypeIrregular)
      return CalcProgressThisFileRegularElevations(Mean(w.ProgressThisFileRead),
                                                   Mean(w.ProgressThisFileTimeDomainAnalysis));
    return CalcProgressThisFileIrregularElevations(
        Model.Options, Mean(w.ProgressThisFileRead), Mean(w.ProgressThisFileBandPassFilt),
        Mean(w.ProgressThisFileFreqDomainAnalysis), Mean(w.ProgressThisFileTimeDomainAnalysis));
  }
  // Released workers end within one 100 ms sleep once their body has finished.
  bool Ended() const override { return !worker_ || !worker_->Started() || worker_->IsFinished(); }

 private:
  TWorkerPtr<TElevationWorker> worker_;
  std::int32_t waveType_ = 0;
  bool keep_ = false;
  std::function<void()> wake_;
};

// The three load workers: one input array and one output array per kind, one pick routine.
struct TForceKind {
  using Worker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces;
  // Returns a reference, so the record is not copied on its way to the worker; a file number
  // outside the array throws.
  static const auto& Input(const TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsInputForceArray.at(f);
  }
  static auto& Output(TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsOutputForceArray.at(f);
  }
  static double Progress(const TTimeSeriesRunModel& m, const Worker& w) {
    return CalcProgressThisFileForces(m.Options, Mean(w.ProgressThisFileRead),
                                      Mean(w.ProgressThisFileBandPassFilt),
                                      Mean(w.ProgressThisFileTimeDomainAnalysis));
  }
};
struct TForceMomentKind {
  using Worker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment;
  static const auto& Input(const TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsInputForceMomentArray.at(f);
  }
  static auto& Output(TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsOutputForceMomentArray.at(f);
  }
  // This worker's progress values are single atomics, not one per channel, so they are loaded
  // directly instead of averaged, then go into the same formula as forces.
  static double Progress(const TTimeSeriesRunModel& m, const Worker& w) {
    return CalcProgressThisFileForces(m.Options, w.ProgressThisFileRead.load(),
                                      w.ProgressThisFileBandPassFilt.load(),
                                      w.ProgressThisFileTimeDomainAnalysis.load());
  }
};
struct TRunUpDownKind {
  using Worker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown;
  static const auto& Input(const TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsInputRunUpDownArray.at(f);
  }
  static auto& Output(TTimeSeriesResults& r, std::size_t f) {
    return r.TimeSeriesAnalysisResultsOutputRunUpDownArray.at(f);
  }
  static double Progress(const TTimeSeriesRunModel& m, const Worker& w) {
    return CalcProgressThisFileRunUp(m.Options, Mean(w.ProgressThisFileRead),
                                     Mean(w.ProgressThisFileBandPassFilt),
                                     Mean(w.ProgressThisFileTimeDomainAnalysis));
  }
};

// Kind supplies the worker type, the input and output entries of a file and the progress formula;
// the rest follows the elevation job, without the choice by wave type.
template <class Kind>
class TLoadFileJob final : public TTimeSeriesFileJob {
 public:
  void Start(const TTimeSeriesRunModel& Model, std::int32_t FileNo) override {
    const auto& rec = Kind::Input(Model.Results, static_cast<std::size_t>(FileNo));
    if (worker_ && keep_) {
      worker_->PassParametersToThread(rec);
      worker_->StartNextFile();
      return;
    }
    worker_ = MakeWorker<typename Kind::Worker>(MainSettings());
    // As with elevations, keeping and waking are set up before the thread starts.
    if (keep_) KeepWorker(*worker_, wake_);
    worker_->PassParametersToThread(rec);
    worker_->Start();
  }
  void KeepForRun(std::function<void()> Wake) override {
    keep_ = true;
    wake_ = std::move(Wake);
  }
  bool Finished() const override { return worker_ && worker_->IsFinished(); }
  void PickResults(TTimeSeriesRunModel& Model, std::int32_t FileNo) override {
    // The decltype expression is never evaluated, so index 0 is not looked up and an empty output
    // array does no harm here; it only yields the entry's type, stripped of its reference to make
    // a local value.
    std::remove_reference_t<decltype(Kind::Output(Model.Results, 0))> out;
    worker_->PickResultsFromThread(out);
    Kind::Output(Model.Results, static_cast<std::size_t>(FileNo)) = std::move(out);
  }
  void Release() override {
    if (worker_) worker_->MarkResultsPicked();
  }
  void GiveUp() override {
    if (worker_) worker_->GiveUp();
  }
  std::string Job() const override { return worker_ ? worker_->Job() : std::string(); }
  double Progress(const TTimeSeriesRunModel& Model) const override {
    return worker_ ? Kind::Progress(Model, *worker_) : 0.0;
  }
  bool Ended() const override { return !worker_ || !worker_->Started() || worker_->IsFinished(); }

 private:
  TWorkerPtr<typename Kind::Worker> worker_;
  bool keep_ = false;
  std::function<void()> wake_;
};

}  // namespace

// Only the data type decides the job, so the file number is ignored. No thread exists yet when the
// job is returned.
std::unique_ptr<TTimeSeriesFileJob> MakeTimeSeriesFileJob(const TTimeSeriesRunModel& Model,
                                                          std::int32_t /*FileNo*/) {
  switch (KindOfDataType(Model.Choices.DataType)) {
    case TTimeSeriesKind::Elevation:
      return std::make_unique<TElevationFileJob>();
    case TTimeSeriesKind::Force:
      return std::make_unique<TLoadFileJob<TForceKind>>();
    case TTimeSeriesKind::ForceMoment:
      return std::make_unique<TLoadFileJob<TForceMomentKind>>();
    case TTimeSeriesKind::RunUpDown:
      return std::make_unique<TLoadFileJob<TRunUpDownKind>>();
  }
  // Reached only when the kind matches none of the four cases; the caller then gets a null pointer
  // instead of a job.
  return nullptr;
}
