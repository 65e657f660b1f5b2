#pragma once
// The post-analysis service of the acquisition: the program's reader of post-analysis projects
// and the runners of acquisition series. Each series gets its own TPostProcessDataAcquisition
// with the program's step kinds, its report exporter and external programs started detached. When
// the program quits (or gets a termination signal), every runner still busy is terminated: its
// step in work completes (within kStepCompletionTime, else it is stopped), the files behind it
// are left unanalysed and named in the log; the GUI thread keeps serving report calls meanwhile.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/shared/post_analysis_service.h"
#include "automation/post_runner.h"

// How long the step in work of a stopped runner has to complete, and how long a runner whose
// step was then stopped has to end.
inline constexpr std::chrono::milliseconds kStepCompletionTime = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kStopGrace = std::chrono::seconds(5);

class TAcquisitionPostAnalysis {
 public:
  // Kinds and Reports must outlive this object (Reports may be null: report steps then fail).
  TAcquisitionPostAnalysis(const TPostStepKinds& Kinds, TPostReportExporter* Reports,
                           TPostProgramStarter StartProgram);
  ~TAcquisitionPostAnalysis();
  TAcquisitionPostAnalysis(const TAcquisitionPostAnalysis&) = delete;
  TAcquisitionPostAnalysis& operator=(const TAcquisitionPostAnalysis&) = delete;

  TPostAnalysisService Service();
  // The runners made so far (ended ones included, until Shutdown).
  std::vector<std::shared_ptr<TPostProcessDataAcquisition>> Runners() const;
  // Every runner leaves its files not yet analysed (the step in work completes); Why goes to
  // their logs. A later Shutdown waits at most until Deadline from now.
  void Stop(const std::string& Why, std::chrono::milliseconds Deadline);
  // Every runner has ended.
  bool Ended() const;
  // Terminates every runner and waits for their end while serving the GUI thread's events; a
  // step still in work at Deadline (or at the deadline of an earlier Stop) is stopped, and its
  // runner gets kStopGrace more. False when one did not end: its log (and stderr) says so, and
  // the runner is kept unjoined for the rest of the process.
  bool Shutdown(std::chrono::milliseconds Deadline);

 private:
  struct TState;
  std::shared_ptr<TState> state_;
};

// The reader of the service: the binary form of a post-analysis project; false when the file
// cannot be read or is not a post-analysis project.
bool ReadAcquisitionPostAnalysisProject(const std::string& Project,
                                        TDynamicVectorDataAcqPostAnalysisOptions& Steps);
// The same of the bytes of a project file named Project (the bytes a save wrote to it).
bool ReadAcquisitionPostAnalysisProjectBytes(const std::string& Bytes, const std::string& Project,
                                             TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The program's service (its step kinds and report exporter, which must live as long as the
// program; detached programs), installed into PostAnalysisServiceHook; its runners are shut
// down when the application quits.
void InstallAcquisitionPostAnalysis(const TPostStepKinds& Kinds, TPostReportExporter* Reports);
// A termination signal: the program's runners stop as by Stop (Why in their logs).
void StopProgramPostAnalyses(const std::string& Why);
// Every runner of the program's service has ended (true when none is installed).
bool ProgramPostAnalysesEnded();
