#pragma once
// The command-line post analysis: `marelog3 PROJECT DATAFILE` runs every step of a binary "Post
// Analyses" project on the data file without any window. The main thread runs an event loop
// that serves the runner's report calls until the runner ends; run log lines go to stdout,
// errors to stderr.
//
// Exit codes: 0 when every step of the file succeeded; 1 when the project or the data file
// cannot be used; 4 when a step failed or the run of the file ended early.
#include <functional>
#include <string>
#include <vector>

#include "automation/post_programs.h"
#include "automation/post_runner.h"

inline constexpr int kPostAnalysisExitOk = 0;
inline constexpr int kPostAnalysisExitUnusable = 1;
inline constexpr int kPostAnalysisExitStepFailed = 4;

// Which external programs the console mode starts: with AllowAll (the command line's option)
// every program of the project; else only those of a project content that the user confirmed
// in the Post Analyses window or for an acquisition (the remembered answers, may be null).
struct TConsoleProgramPolicy {
  bool AllowAll = false;
  TPostProgramApprovals* Approvals = nullptr;
};

// The steps run by the kinds of Kinds, their reports made by Reports (may be null: report steps
// then fail). LoadSettings (may be empty) reads the program's settings (gravity, report header
// lines) once the application object exists.
int RunCommandLinePostAnalysis(const std::string& ProjectFile, const std::string& DataFile,
                               const TPostStepKinds& Kinds, TPostReportExporter* Reports,
                               const std::function<void()>& LoadSettings = {},
                               const TConsoleProgramPolicy& Programs = {});

// Starts a program detached with its arguments, through the descriptor that was checked, never
// through a shell; false, with the system's reason in Error (may be null), when it could not be
// started.
bool StartDetachedProgram(const TPostProgramLaunch& Launch, std::string* Error = nullptr);
