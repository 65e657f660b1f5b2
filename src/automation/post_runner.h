#pragma once
// The post-processing runner: a thread that owns a copy of a post-analysis step list and a queue
// of data files, and runs every step on each queued file in turn (RunPostAnalyses) while its
// owner appends files. The queue is one mutex with a condition variable: the runner waits on it
// without polling while the queue is empty, and ends when the queue is empty after the owner's
// last-file mark (EndSeries), or after Terminate once the queued files have been skipped.
//
// Owners hold the runner by shared pointer; the thread holds none: the owner that lets it go last
// ends its series and joins its thread (which analyses the files handed over first), so no thread
// outlives its runner and none frees itself. The callbacks (OnLog, AfterAnalyses) must not hold
// the runner. An error of one data file (a step project that
// cannot be read, a table that cannot be written) is caught, logged and ends that file only; the
// owner sees every outcome (FileOutcomes), the log and the end (Ended, WaitUntilEnded).
//
// What each step does is its kind's (post_step_kinds.h): the runner resolves the step's input,
// opens and checks its project and records the outcome. Reports are built by a
// TPostReportExporter that brings them to the GUI thread; external programs are started by a
// TPostProgramStarter (never through a shell).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/shared/post_analysis_service.h"
#include "automation/post_output_provenance.h"
#include "automation/post_programs.h"
#include "automation/post_protected_files.h"
#include "automation/post_step_kinds.h"
#include "types/post_analysis_options.h"

// What a report request carries: the records of the step (read only while the report is made),
// the file and format (0 the report file of the report layer, 1 PDF, other values: built, not
// saved), and, after a failed analysis, the text that the first page shows.
struct TPostReportRequest {
  TPostReportKind Kind = TPostReportKind::TimeSeries;
  const TPostStepRecords* Records = nullptr;
  std::string ReportExportFileName;
  std::int32_t ExportReportFormat = 0;
  std::string FailureText;  // empty after a successful analysis
};

// Builds and saves reports; called on the runner's thread, it brings the work to the GUI thread
// and waits. An error of the report is raised again in the runner.
class TPostReportExporter {
 public:
  virtual ~TPostReportExporter() = default;
  virtual void SaveReport(const TPostReportRequest& Request) = 0;
};

// The outcome of one data file.
struct TPostFileOutcome {
  std::string DataFileName;
  std::vector<TPostStepOutcome> Steps;
  bool Completed = false;  // every step ran (none ended the file early)
  bool Stopped = false;    // a stop left the file unanalysed or partly analysed
  std::string Error;       // why the file ended early
  bool Succeeded() const;  // completed and every step succeeded
};

class TPostProcessDataAcquisition
    : public std::enable_shared_from_this<TPostProcessDataAcquisition> {
 public:
  // The runner with its own copy of the steps, run by the kinds of Kinds (a step of a kind that
  // the table does not hold fails); Kinds and Reports must outlive it (Reports may be null:
  // then report requests fail their step).
  static std::shared_ptr<TPostProcessDataAcquisition> Create(
      const TDynamicVectorDataAcqPostAnalysisOptions& PostAnalyses, const TPostStepKinds& Kinds,
      TPostReportExporter* Reports, TPostProgramStarter StartProgram);
  ~TPostProcessDataAcquisition();
  TPostProcessDataAcquisition(const TPostProcessDataAcquisition&) = delete;
  TPostProcessDataAcquisition& operator=(const TPostProcessDataAcquisition&) = delete;

  // The programs that external-program steps may start (before Start). Without a permit, or
  // for a step that the permit does not name with the same program and arguments, the step
  // fails and nothing is started.
  void AllowPrograms(TPostProgramPermit Permit);
  // Files that no export, report or output of the run replaces, confirmed or not, of Kind (the
  // post-analysis project, the program's settings, data files the acquisition is storing); the
  // files handed over (AddFile) with their sets and archives, the step projects and the data
  // files the steps write (once written) are such files too. Any thread.
  void ProtectFiles(const std::vector<std::string>& Names, TPostProtectedKind Kind);
  // Starts the thread (once).
  void Start();
  // Appends a data file (full name); with Last the series ends after it. Files handed over after
  // the end of the series are refused (false).
  bool AddFile(const std::string& DataFileName, bool Last = false);
  // As AddFile; AfterAnalyses runs on the runner's thread once the file's post analyses have
  // ended (any outcome, also when the file is skipped), and at once when the file is refused. A
  // text it returns goes to the log. Archive: the zip archive whose data files wait beside it
  // until then (AfterAnalyses deletes them); the log says so of files that wait long and of a
  // file a stop leaves unanalysed.
  bool AddFile(const std::string& DataFileName, bool Last,
               std::function<std::string()> AfterAnalyses, const std::string& Archive = {});
  // The series ends: the runner processes what is queued and ends.
  void EndSeries();
  // The remaining steps and files are skipped; the step in work completes. The log says so (with
  // Why, when given), and names every file left unanalysed, and the one left partly analysed.
  void Terminate(const std::string& Why = {});
  // As Terminate, and the worker of the step in work is told to stop too: its file is left
  // partly analysed once it has stopped.
  void StopNow(const std::string& Why = {});
  bool Terminated() const { return terminated_.load(); }
  bool Ended() const;
  void WaitUntilEnded();
  std::size_t QueueLength() const;
  // A line of the owner's for the log (OnLog and Log), from any thread.
  void Note(const std::string& Line);

  TPostRunnerProgress Progress() const;

  // The outcomes and log lines of the latest files (at most kKeptOutcomes files and kKeptLogLines
  // lines, so that a runner of a series without end keeps a bounded record, filled within its
  // first hundred files or so; OnLog and the owner's log get every line).
  static constexpr std::size_t kKeptOutcomes = 128;
  static constexpr std::size_t kKeptLogLines = 256;
  std::vector<TPostFileOutcome> FileOutcomes() const;
  std::vector<std::string> Log() const;
  // Called for every log line (on the runner's thread, or on the owner's for the lines of
  // AddFile and Terminate), when set before Start.
  std::function<void(const std::string&)> OnLog;
  // Files waiting behind the one in work at which the log first says that the post analyses
  // fall behind (again at each doubling); it says when none waits again.
  static constexpr std::size_t kBacklogWarning = 4;

  // The run of all steps on one file (runner thread; tests call it directly).
  TPostFileOutcome RunPostAnalyses(const std::string& DataFileName);

  // The runner's own copy of the step list.
  const TDynamicVectorDataAcqPostAnalysisOptions PostAnalyses;
  // The report of the step in progress.
  std::string ReportExportFileName;
  std::int32_t ExportReportFormat = 0;

 private:
  TPostProcessDataAcquisition(const TDynamicVectorDataAcqPostAnalysisOptions& steps,
                              const TPostStepKinds& kinds, TPostReportExporter* reports,
                              TPostProgramStarter startProgram);
  void Execute();
  void AddLog(const std::string& line);
  // AddLog of a line already on one line, with logOrder_ held.
  void AddLogInOrder(const std::string& one);
  void Stop(bool cut, const std::string& why);
  // The backlog line due after the queue changed (mutex held); "" when none.
  std::string BacklogLine();

  const TPostStepKinds& kinds_;
  TPostReportExporter* reports_;
  TPostProgramStarter startProgram_;
  TPostProtectedFiles untouchable_;

  mutable std::mutex mutex_;
  // Taken before mutex_ by every line logged, for its whole hand-over to OnLog: lines reach
  // OnLog in the order they were made, and a stop's line comes before every line of what the stop
  // leads to.
  std::mutex logOrder_;
  std::condition_variable changed_;
  std::deque<std::string> FilesToProcess;                   // element 0: the file in work or next
  std::deque<std::function<std::string()>> afterAnalyses_;  // one per queued file
  std::deque<std::string> archives_;                        // one per queued file, "" for none
  std::size_t backlogWarned_ = 0;  // waiting files at the last backlog warning; 0: none since
  std::size_t backlogMost_ = 0;    // most files waiting since that warning
  bool TerminateWhenFinished = false;
  bool ended_ = false;
  bool inWork_ = false;  // element 0 is in work
  std::size_t done_ = 0;
  std::size_t unanalysed_ = 0;
  std::size_t partly_ = 0;  // of unanalysed_, files stopped after some steps
  std::size_t failed_ = 0;  // files run to their end with a failed step, or ended early
  std::atomic<std::int32_t> step_{0};
  std::deque<TPostFileOutcome> outcomes_;
  std::deque<std::string> log_;
  TPostProgramPermit programs_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> cut_{false};  // the step in work is stopped too
  std::thread thread_;
};

// The owner's handle of a series: ends the series when it goes, so that a series that stops
// without a last-file mark (stopped, failed, continuous) lets its runner end.
class TPostRunnerOwner {
 public:
  TPostRunnerOwner() = default;
  explicit TPostRunnerOwner(std::shared_ptr<TPostProcessDataAcquisition> runner)
      : runner_(std::move(runner)) {}
  ~TPostRunnerOwner() {
    if (runner_) runner_->EndSeries();
  }
  TPostRunnerOwner(TPostRunnerOwner&&) = default;
  TPostRunnerOwner& operator=(TPostRunnerOwner&& other) noexcept {
    if (this != &other) {
      if (runner_) runner_->EndSeries();
      runner_ = std::move(other.runner_);
    }
    return *this;
  }
  TPostProcessDataAcquisition* operator->() const { return runner_.get(); }
  const std::shared_ptr<TPostProcessDataAcquisition>& get() const { return runner_; }

 private:
  std::shared_ptr<TPostProcessDataAcquisition> runner_;
};
