#pragma once
// The post-analysis service of the acquisition: the program's reader of post-analysis projects
// and the runners of acquisition series. Each series gets its own TPostProcessDataAcquisition
// with the program's step kinds, its report exporter and external programs started detached. When
// the program quits, every runner still busy is terminated (a running step completes first) and
// waited for while the GUI thread keeps serving its report calls.
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/shared/post_analysis_service.h"
#include "automation/post_runner.h"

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
  // Terminates every runner and waits for their end while serving the GUI thread's events;
  // false when one did not end within Deadline.
  bool Shutdown(std::chrono::milliseconds Deadline);

 private:
  struct TState;
  std::shared_ptr<TState> state_;
};

// The reader of the service: the binary form of a post-analysis project; false when the file
// cannot be read or is not a post-analysis project.
bool ReadAcquisitionPostAnalysisProject(const std::string& Project,
                                        TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The program's service (its step kinds and report exporter, which must live as long as the
// program; detached programs), installed into PostAnalysisServiceHook; its runners are shut
// down when the application quits.
void InstallAcquisitionPostAnalysis(const TPostStepKinds& Kinds, TPostReportExporter* Reports);
