#pragma once
// The post-analysis loop as the acquisition sees it: a service, installed by the program, that
// reads a post-analysis project and makes the runner of a series. Every stored data file of a
// series is handed to that runner, which analyses the files one after the other, in order, while
// the next test runs; it ends after the last file of the series.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/shared/post_data_file_layout.h"
#include "types/post_analysis_options.h"

// Where the runner of a series stands: what its owner shows while files wait.
struct TPostRunnerProgress {
  std::string Current;              // the file in work, "" when none
  std::int32_t Step = 0;            // 1-based step of Current in work, 0 when none
  std::int32_t Steps = 0;           // steps run on each file
  std::vector<std::string> Queued;  // the files waiting behind Current, in order
  std::size_t Done = 0;             // files whose post analyses have ended (any outcome)
  std::size_t Unanalysed = 0;       // of them, left unanalysed or partly analysed by a stop
  std::size_t PartlyAnalysed = 0;   // of Unanalysed, stopped after some of their steps had run
  std::size_t Failed = 0;           // of Done, run to their end with a failed step or ended early
  std::size_t NotHanded = 0;        // files of the series cut short by a failure: not analysed
  bool Ended = false;
  bool Terminated = false;
  bool StepStopped = false;  // the stop does not let the step in work complete
  // Files not yet analysed: the one in work and those waiting.
  std::size_t Pending() const { return Queued.size() + (Current.empty() ? 0 : 1); }
  // Files whose every step succeeded.
  std::size_t Analysed() const {
    const std::size_t other = Unanalysed + Failed;
    return Done > other ? Done - other : 0;
  }
};

// The files analysed so far, counted by outcome: "N files analysed", ", F with failed steps
// (see the log)" when a step of F files failed (or their run ended early), and ", C cut short by
// a failure, not analysed (see the log)" for files of the series that were not handed over.
std::string PostAnalysesCountText(const TPostRunnerProgress& P);

// How the post analyses of an ended runner went, for the status and the log:
// "Post analyses finished: N files analysed" (", F with failed steps (see the log)"), or after a
// stop "Post analyses stopped: N files analysed, M left unanalysed" (and ", K partly analysed"
// when a stop cut a file's steps); a stop that left no file unanalysed says "Post analyses
// finished: N files analysed (the stop left no file unanalysed)".
std::string PostAnalysesEndText(const TPostRunnerProgress& P);

// The runner of one series.
class TPostAnalysisSeries {
 public:
  virtual ~TPostAnalysisSeries() = default;
  // Hands over a stored data file (full name); with Last the series ends after it.
  virtual void AddFile(const std::string& DataFileName, bool Last) = 0;
  // Hands over a stored data file as AddFile, and calls AfterAnalyses (on any thread) once the
  // file's post analyses have ended, whatever their outcome, also when the file is left
  // unanalysed or refused; a text it returns goes to the runner's log. The acquisition deletes
  // the data files of a zip archive then. A runner that does not analyse calls it at once.
  virtual void AddFileThen(const std::string& DataFileName, bool Last,
                           std::function<std::string()> AfterAnalyses) {
    AddFile(DataFileName, Last);
    if (AfterAnalyses) AfterAnalyses();
  }
  // As AddFileThen for a file whose zip archive Archive holds its data files, which wait beside
  // it for the file's post analyses (AfterAnalyses deletes them): the log says so of files that
  // wait long, and of a file left unanalysed that only its archive is kept.
  virtual void AddArchivedFile(const std::string& DataFileName, bool Last,
                               const std::string& Archive,
                               std::function<std::string()> AfterAnalyses) {
    static_cast<void>(Archive);
    AddFileThen(DataFileName, Last, std::move(AfterAnalyses));
  }
  // The post-analysis project the series runs, and data files the acquisition is storing for
  // it (handed over once complete): no export, report or output of the series replaces them.
  virtual void ProtectProject(const std::string& /*Project*/) {}
  virtual void ProtectDataFiles(const std::vector<std::string>& /*Names*/) {}
  // The acquisition's log, which the series' lines go to: no export, report or output replaces
  // it either.
  virtual void ProtectLog(const std::string& /*Log*/) {}
  // The series ends without a last file: the files handed over are still analysed, then the
  // runner ends.
  virtual void EndSeries() = 0;
  // Where the runner stands (a runner that tells nothing has ended).
  virtual TPostRunnerProgress Progress() const {
    TPostRunnerProgress p;
    p.Ended = true;
    return p;
  }
  // The files not yet analysed are left so (the step in work completes); the runner's log names
  // each of them.
  virtual void Terminate() {}
  // As Terminate, but the step in work is stopped too: its file is left partly analysed.
  virtual void StopNow() { Terminate(); }
};

struct TPostAnalysisService {
  // Reads the steps of a post-analysis project in its binary form; false when the file is not
  // a valid post-analysis project (or cannot be read).
  std::function<bool(const std::string& Project, TDynamicVectorDataAcqPostAnalysisOptions& Steps)>
      ReadProject;
  // Makes and starts the runner of a series with its own copy of the steps. Log receives every
  // line of the runner's log (each step's outcome), on the runner's thread.
  std::function<std::shared_ptr<TPostAnalysisSeries>(
      const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
      std::function<void(const std::string&)> Log)>
      CreateRunner;
  // The steps whose step project was made for a data file of another layout than Test (the file
  // a test is about to store), one text each that names the step and the difference; empty when
  // all fit. Empty function: not checked.
  std::function<std::vector<std::string>(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                         const TPostDataFileLayout& Test)>
      CheckSteps;
  // The steps that cannot run on any file (PostStepsThatCannotRun): a step project that cannot
  // be read as its step reads it, is too old or of another kind, or holds no usable run; one text
  // each that names the step, its project and why; empty when every step can run. Empty
  // function: not checked.
  std::function<std::vector<std::string>(const TDynamicVectorDataAcqPostAnalysisOptions& Steps)>
      CheckStepRuns;
  explicit operator bool() const { return ReadProject && CreateRunner; }
};

// Installed by the program once the post-analysis component is part of it; empty until then.
TPostAnalysisService& PostAnalysisServiceHook();
