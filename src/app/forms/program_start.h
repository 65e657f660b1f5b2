#pragma once
// The program's entry: the command-line post-analysis mode (no window at all), or the windowed
// mode with the splash, the main window and the command channel of a second start.
#include <chrono>
#include <functional>
#include <string>

// Runs the command-line post analysis of a data file; returns the exit code. AllowPrograms: the
// command line's option to start the project's programs unconfirmed. Installed by the
// post-analysis component; until then two arguments end with "Post analysis is not available in
// this version".
using TCommandLinePostAnalysis = std::function<int(
    const std::string& ProjectFile, const std::string& DataFile, bool AllowPrograms)>;
void SetCommandLinePostAnalysisRunner(TCommandLinePostAnalysis runner);

// The exit code of the command-line modes (two or more arguments, or "--help"), messages on
// stderr, the usage on stdout.
int RunConsoleMode(int argc, char** argv);

// The whole program; returns the exit code (0 after a normal run, non-zero when it failed).
int RunMarelog3(int argc, char** argv);

// The program's end, after its windows are gone (File Exit, a termination signal): the lines the
// acquisition logs could not take (a log's folder away) get one more write, waited for at most
// kEndLogWait; those that still cannot be written are told on stderr.
inline constexpr std::chrono::milliseconds kEndLogWait{3000};
void WriteAcquisitionLogsAtEnd();
