/*
 * Runs the post analyses of acquisition series in runners that one shared, mutex-guarded state
 * keeps track of. Service() hands out closures that hold this state weakly; its runner closure
 * creates, protects, permits and starts a runner, lists it in the state and returns a wrapper
 * through which the acquisition feeds it data files. Stop tells the listed runners to leave off
 * and notes a deadline without waiting, while Shutdown takes the list over, waits, stops steps
 * that overrun and parks runners that still do not end. The free functions at the end keep one
 * instance for the program and tie its shutdown to the application's quit.
 */
#include "automation/forms/acquisition_post_analysis.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "automation/forms/console_post_analysis.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_analysis_project.h"
#include "automation/post_step_fit.h"
#include "types/console_text.h"

// Mutex guards Runners and StopDeadline. The other members are set at construction and read
// without it, so they must not be changed later.
struct TAcquisitionPostAnalysis::TState {
  TState(const TPostStepKinds& kinds, TPostReportExporter* reports, TPostProgramStarter start)
      : Kinds(kinds), Reports(reports), StartProgram(std::move(start)) {}
  const TPostStepKinds& Kinds;
  TPostReportExporter* Reports;
  TPostProgramStarter StartProgram;
  mutable std::mutex Mutex;
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> Runners;
  // When the step in work of every runner must have completed, once they were stopped.
  std::optional<std::chrono::steady_clock::time_point> StopDeadline;
};

namespace {

// Runners whose step did not end at a shutdown: kept for the rest of the process, never joined.
std::mutex& AbandonedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::shared_ptr<TPostProcessDataAcquisition>>& AbandonedRunners() {
  // Allocated and not deleted, so that static destruction at exit does not release the last handle
  // of a runner that is still at work.
  static auto* runners = new std::vector<std::shared_ptr<TPostProcessDataAcquisition>>;
  return *runners;
}

// The runner as the acquisition holds it: the owner's handle ends the series when it goes.
class TSeries : public TPostAnalysisSeries {
 public:
  explicit TSeries(std::shared_ptr<TPostProcessDataAcquisition> runner)
      : runner_(std::move(runner)) {}
  void AddFile(const std::string& DataFileName, bool Last) override {
    runner_->AddFile(DataFileName, Last);
  }
  void AddFileThen(const std::string& DataFileName, bool Last,
                   std::function<std::string()> AfterAnalyses) override {
    runner_->AddFile(DataFileName, Last, std::move(AfterAnalyses));
  }
  void AddArchivedFile(const std::string& DataFileName, bool Last, const std::string& Archive,
                       std::function<std::string()> AfterAnalyses) override {
    runner_->AddFile(DataFileName, Last, std::move(AfterAnalyses), Archive);
  }
  void ProtectProject(const std::string& Project) override {
    runner_->ProtectFiles({Project}, TPostProtectedKind::Project);
  }
  void ProtectDataFiles(const std::vector<std::string>& Names) override {
    runner_->ProtectFiles(Names, TPostProtectedKind::SeriesDataFile);
  }
  void ProtectLog(const std::string& Log) override {
    runner_->ProtectFiles({Log}, TPostProtectedKind::AcquisitionLog);
  }
  void EndSeries() override { runner_->EndSeries(); }
  TPostRunnerProgress Progress() const override { return runner_->Progress(); }
  void Terminate() override { runner_->Terminate(); }
  void StopNow() override { runner_->StopNow(); }

 private:
  TPostRunnerOwner runner_;
};

}  // namespace

bool ReadAcquisitionPostAnalysisProject(const std::string& Project,
                                        TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  std::int32_t format = 0;
  bool newer = false, error = false;
  double version = 0.0;
  // Emptied before the read, so that steps left from the caller's last project cannot survive a
  // read that throws.
  Steps.clear();
  try {
    ReadPostAnalysisOptions(Project, 0, false, Steps, format, newer, error, version);
  } catch (const std::exception&) {
    error = true;
  }
  // Steps read before the error are dropped: the caller gets a whole project or an empty list.
  if (error) Steps.clear();
  ResolveStepProjectPaths(Steps, Project);
  return !error;
}

bool ReadAcquisitionPostAnalysisProjectBytes(const std::string& Bytes, const std::string& Project,
                                             TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  bool error = false;
  try {
    // The steps come from Bytes alone; Project serves below as the path against which step
    // projects are resolved.
    ReadPostAnalysisProjectBytes(Bytes, Steps, error);
  } catch (const std::exception&) {
    error = true;
  }
  if (error) Steps.clear();
  ResolveStepProjectPaths(Steps, Project);
  return !error;
}

TAcquisitionPostAnalysis::TAcquisitionPostAnalysis(const TPostStepKinds& Kinds,
                                                   TPostReportExporter* Reports,
                                                   TPostProgramStarter StartProgram)
    : state_(std::make_shared<TState>(Kinds, Reports, std::move(StartProgram))) {}

// Can block: with no earlier Stop, about 60 s for the steps in work and 5 s of grace after that.
// After an explicit Shutdown the list is empty and this returns at once.
TAcquisitionPostAnalysis::~TAcquisitionPostAnalysis() { Shutdown(kStepCompletionTime); }

TPostAnalysisService TAcquisitionPostAnalysis::Service() {
  TPostAnalysisService service;
  service.ReadProject = ReadAcquisitionPostAnalysisProject;
  // The service may be copied and outlive this object. A weak reference lets its closures notice
  // that, where a captured this would dangle and a shared one would keep the state alive.
  std::weak_ptr<TState> weak = state_;
  service.CheckSteps = [weak](const TDynamicVectorDataAcqPostAnalysisOptions& steps,
                              const TPostDataFileLayout& test) {
    std::vector<std::string> texts;
    const std::shared_ptr<TState> state = weak.lock();
    if (!state) return texts;
    for (const auto& m : PostStepsNotFitting(steps, state->Kinds, test)) texts.push_back(m.Text);
    return texts;
  };
  service.CheckStepRuns = [weak](const TDynamicVectorDataAcqPostAnalysisOptions& steps) {
    std::vector<std::string> texts;
    const std::shared_ptr<TState> state = weak.lock();
    if (!state) return texts;
    for (const auto& m : PostStepsThatCannotRun(steps, state->Kinds)) texts.push_back(m.Text);
    return texts;
  };
  service.CreateRunner =
      [weak](const TDynamicVectorDataAcqPostAnalysisOptions& steps,
             std::function<void(const std::string&)> log) -> std::shared_ptr<TPostAnalysisSeries> {
    const std::shared_ptr<TState> state = weak.lock();
    // The checks above answer with an empty list when the state is gone; here there is no series
    // to return, so the caller gets an exception.
    if (!state) throw std::runtime_error("The post analyses are no longer available");
    auto runner = TPostProcessDataAcquisition::Create(steps, state->Kinds, state->Reports,
                                                      state->StartProgram);
    runner->OnLog = std::move(log);
    // No output of the series replaces the program's own settings.
    runner->ProtectFiles({ProgramSettingsFileName()}, TPostProtectedKind::ProgramSettings);
    runner->ProtectFiles({PostProgramApprovals().StoreFile()}, TPostProtectedKind::Approvals);
    // The project's external programs run only once the user has confirmed them for its content.
    runner->AllowPrograms(ConfirmPostProgramsWithUser(steps));
    // Started last, so that the log, the protected files and the permit for programs are in place
    // before the runner does any work.
    runner->Start();
    {
      // Taken only for the list. Held during the confirmation above, it would block Stop and Ended
      // for as long as a question stays open.
      std::lock_guard<std::mutex> lock(state->Mutex);
      // Runners of earlier series that have ended are let go.
      std::erase_if(state->Runners, [](const auto& r) { return r->Ended(); });
      // The list shares ownership with the returned series, so Stop and Shutdown still reach the
      // runner after the acquisition has let its handle go.
      state->Runners.push_back(runner);
    }
    return std::make_shared<TSeries>(runner);
  };
  return service;
}

std::vector<std::shared_ptr<TPostProcessDataAcquisition>> TAcquisitionPostAnalysis::Runners()
    const {
  // Returns a copy made under the lock; the caller can walk it while another series is being
  // added.
  std::lock_guard<std::mutex> lock(state_->Mutex);
  return state_->Runners;
}

void TAcquisitionPostAnalysis::Stop(const std::string& Why, std::chrono::milliseconds Deadline) {
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> runners;
  {
    std::lock_guard<std::mutex> lock(state_->Mutex);
    // Copied, so that Terminate below is called without the lock.
    runners = state_->Runners;
    const auto until = std::chrono::steady_clock::now() + Deadline;
    // The earliest deadline wins. A stop at 0 s with 60 s sets 60 s; a second one at 20 s would
    // give 80 s and changes nothing.
    if (!state_->StopDeadline || until < *state_->StopDeadline) state_->StopDeadline = until;
  }
  for (const auto& r : runners)
    if (!r->Ended()) r->Terminate(Why);
}

bool TAcquisitionPostAnalysis::Ended() const {
  std::lock_guard<std::mutex> lock(state_->Mutex);
  return std::all_of(state_->Runners.begin(), state_->Runners.end(),
                     [](const auto& r) { return r->Ended(); });
}

bool TAcquisitionPostAnalysis::Shutdown(std::chrono::milliseconds Deadline) {
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> runners;
  auto until = std::chrono::steady_clock::now() + Deadline;
  {
    std::lock_guard<std::mutex> lock(state_->Mutex);
    // Taking the list over leaves the state empty: a second Shutdown finds nothing to wait for and
    // returns true.
    runners.swap(state_->Runners);
    // A stop before (a termination signal) has given the steps in work their time already.
    if (state_->StopDeadline && *state_->StopDeadline < until) until = *state_->StopDeadline;
  }
  // All are told before any is waited for, so their steps finish side by side within the one
  // limit.
  for (const auto& r : runners) r->Terminate();
  // A runner may be waiting for a report on the GUI thread: serve it while waiting.
  const auto waitFor = [&](const std::chrono::steady_clock::time_point limit) {
    bool ended = true;
    for (const auto& r : runners) {
      // The limit is a point in time shared by all runners. Once it has passed, the remaining
      // runners are only asked whether they have ended.
      while (!r->Ended() && std::chrono::steady_clock::now() < limit) {
        if (QCoreApplication::instance()) {
          // The 10 ms bound brings control back to the limit check even when events keep coming.
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } else {
          // Without an application object there are no events to serve; the sleep keeps the wait
          // from spinning.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      ended = ended && r->Ended();
    }
    return ended;
  };
  bool ended = waitFor(until);
  if (!ended) {
    // A step that did not complete in time is stopped, so that its runner logs it and ends
    // before the program does.
    for (const auto& r : runners)
      if (!r->Ended()) r->StopNow("its step did not complete in time");
    // The grace counts from now, as the first limit has already passed.
    ended = waitFor(std::chrono::steady_clock::now() + kStopGrace);
  }
  if (ended) {
    for (const auto& r : runners) r->WaitUntilEnded();
    return true;
  }
  // A step that ends neither by itself nor when stopped: the program does not wait for it. Its
  // runner is kept, never joined, so that the program can end; its log and stderr say so.
  for (const auto& r : runners) {
    // Some runners may have ended while others hang; only the hanging ones are noted and kept.
    if (r->Ended()) continue;
    const TPostRunnerProgress p = r->Progress();
    const std::string line =
        "The post analyses did not end in time at the shutdown" +
        (p.Current.empty() ? std::string()
                           : ": " + p.Current + " is still in step " + std::to_string(p.Step) +
                                 "/" + std::to_string(p.Steps)) +
        "; the program ends without them";
    r->Note(line);
    std::cerr << MessageOnOneLine(line) << std::endl;
    std::lock_guard<std::mutex> lock(AbandonedMutex());
    // The local list goes at the return, so this handle is what keeps the runner's object alive.
    AbandonedRunners().push_back(r);
  }
  return false;
}

namespace {
TAcquisitionPostAnalysis* gProgramService = nullptr;
}  // namespace

void StopProgramPostAnalyses(const std::string& Why) {
  if (gProgramService) gProgramService->Stop(Why, kStepCompletionTime);
}

bool ProgramPostAnalysesEnded() { return !gProgramService || gProgramService->Ended(); }

void InstallAcquisitionPostAnalysis(const TPostStepKinds& Kinds, TPostReportExporter* Reports) {
  TAcquisitionPostAnalysis*& service = gProgramService;
  // A second call changes nothing: the first service stays, with the kinds and exporter it was
  // given.
  if (service) return;
  service = new TAcquisitionPostAnalysis(Kinds, Reports, StartDetachedProgram);
  PostAnalysisServiceHook() = service->Service();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The service is shut down at quit only if the application object already exists when this
    // runs, so install it after creating the application.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
      // The hook is emptied first, because Shutdown processes events and one of them could
      // otherwise start a new series through it.
      PostAnalysisServiceHook() = TPostAnalysisService{};
      gProgramService->Shutdown(kStepCompletionTime);
    });
  }
}
