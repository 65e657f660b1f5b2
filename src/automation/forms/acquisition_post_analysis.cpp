#include "automation/forms/acquisition_post_analysis.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include "automation/forms/console_post_analysis.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_analysis_project.h"
#include "automation/post_step_fit.h"

struct TAcquisitionPostAnalysis::TState {
  TState(const TPostStepKinds& kinds, TPostReportExporter* reports, TPostProgramStarter start)
      : Kinds(kinds), Reports(reports), StartProgram(std::move(start)) {}
  const TPostStepKinds& Kinds;
  TPostReportExporter* Reports;
  TPostProgramStarter StartProgram;
  mutable std::mutex Mutex;
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> Runners;
};

namespace {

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
  void ProtectProject(const std::string& Project) override {
    runner_->ProtectFiles({Project}, TPostProtectedKind::Project);
  }
  void ProtectDataFiles(const std::vector<std::string>& Names) override {
    runner_->ProtectFiles(Names, TPostProtectedKind::SeriesDataFile);
  }
  void EndSeries() override { runner_->EndSeries(); }
  TPostRunnerProgress Progress() const override { return runner_->Progress(); }
  void Terminate() override { runner_->Terminate(); }

 private:
  TPostRunnerOwner runner_;
};

}  // namespace

bool ReadAcquisitionPostAnalysisProject(const std::string& Project,
                                        TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  std::int32_t format = 0;
  bool newer = false, error = false;
  double version = 0.0;
  Steps.clear();
  try {
    ReadPostAnalysisOptions(Project, 0, false, Steps, format, newer, error, version);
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

TAcquisitionPostAnalysis::~TAcquisitionPostAnalysis() { Shutdown(std::chrono::seconds(60)); }

TPostAnalysisService TAcquisitionPostAnalysis::Service() {
  TPostAnalysisService service;
  service.ReadProject = ReadAcquisitionPostAnalysisProject;
  std::weak_ptr<TState> weak = state_;
  service.CheckSteps = [weak](const TDynamicVectorDataAcqPostAnalysisOptions& steps,
                              const TPostDataFileLayout& test) {
    std::vector<std::string> texts;
    const std::shared_ptr<TState> state = weak.lock();
    if (!state) return texts;
    for (const auto& m : PostStepsNotFitting(steps, state->Kinds, test)) texts.push_back(m.Text);
    return texts;
  };
  service.CreateRunner =
      [weak](const TDynamicVectorDataAcqPostAnalysisOptions& steps,
             std::function<void(const std::string&)> log) -> std::shared_ptr<TPostAnalysisSeries> {
    const std::shared_ptr<TState> state = weak.lock();
    if (!state) throw std::runtime_error("The post analyses are no longer available");
    auto runner = TPostProcessDataAcquisition::Create(steps, state->Kinds, state->Reports,
                                                      state->StartProgram);
    runner->OnLog = std::move(log);
    // No output of the series replaces the program's own settings.
    runner->ProtectFiles({ProgramSettingsFileName()}, TPostProtectedKind::ProgramSettings);
    runner->ProtectFiles({PostProgramApprovals().StoreFile()}, TPostProtectedKind::Approvals);
    // The project's external programs run only once the user has confirmed them for its content.
    runner->AllowPrograms(ConfirmPostProgramsWithUser(steps));
    runner->Start();
    {
      std::lock_guard<std::mutex> lock(state->Mutex);
      // Runners of earlier series that have ended are let go.
      std::erase_if(state->Runners, [](const auto& r) { return r->Ended(); });
      state->Runners.push_back(runner);
    }
    return std::make_shared<TSeries>(runner);
  };
  return service;
}

std::vector<std::shared_ptr<TPostProcessDataAcquisition>> TAcquisitionPostAnalysis::Runners()
    const {
  std::lock_guard<std::mutex> lock(state_->Mutex);
  return state_->Runners;
}

bool TAcquisitionPostAnalysis::Shutdown(std::chrono::milliseconds Deadline) {
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> runners;
  {
    std::lock_guard<std::mutex> lock(state_->Mutex);
    runners.swap(state_->Runners);
  }
  for (const auto& r : runners) r->Terminate();
  // A runner may be waiting for a report on the GUI thread: serve it while waiting.
  const auto until = std::chrono::steady_clock::now() + Deadline;
  bool ended = true;
  for (const auto& r : runners) {
    while (!r->Ended() && std::chrono::steady_clock::now() < until) {
      if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    ended = ended && r->Ended();
  }
  if (ended) {
    for (const auto& r : runners) r->WaitUntilEnded();
  }
  return ended;
}

void InstallAcquisitionPostAnalysis(const TPostStepKinds& Kinds, TPostReportExporter* Reports) {
  static TAcquisitionPostAnalysis* service = nullptr;
  if (service) return;
  service = new TAcquisitionPostAnalysis(Kinds, Reports, StartDetachedProgram);
  PostAnalysisServiceHook() = service->Service();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
      PostAnalysisServiceHook() = TPostAnalysisService{};
      service->Shutdown(std::chrono::seconds(60));
    });
  }
}
