#pragma once
// The start of a program step: the checked program, or the compiled interpreter at the end of a
// script's chain, started through the descriptor it was hashed by, detached, in a session of its
// own, with nothing of this program open in it but the standard descriptors.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "automation/post_env_model.h"
#include "types/test_hook.h"

// One interpreter of a "#!" program as the kernel (or env) starts it: the name it gets as
// argv[0], the optional argument of the first line, and the descriptor through which it was
// hashed.
struct TPostLaunchInterpreter {
  std::string Name;                     // argv[0]
  std::optional<std::string> Argument;  // the first line's argument
  int Fd = -1;                          // open for reading, the descriptor that was hashed
  bool Script = false;                  // begins with "#!" itself
  std::string File;                     // the name it was opened by (for env: as found on PATH)
  bool FoundByEnv = false;              // started by env, which looks Name up on PATH
  TPostEnvStart Env = {};               // for FoundByEnv: what env does before
};

// The folders of the PATH value Path in which a program step may look programs up, in their
// order: the absolute folders that the rules for a program's files accept
// (PostUnsafePathReason: the folder and every folder on the way to it belong to the user or
// root, and neither group nor others may write them). Empty and relative entries (the current
// folder, wherever the program is) and folders that do not exist are left out.
std::string PostAcceptedPath(const std::string& Path);

// The entries of the PATH value Path that PostAcceptedPath leaves out although they name a
// folder that is there, each once and in order, with the reason: an empty entry or a relative
// folder (which stand for a folder of whatever folder is current), a folder that fails the rules
// for a program's files. A program of a step finds no tool there.
struct TPostLeftOutFolder {
  std::string Entry;  // as PATH gives it
  std::string Why;
};
std::vector<TPostLeftOutFolder> PostLeftOutPathFolders(const std::string& Path);

// For the report of a started step: the entries that PostLeftOutPathFolders leaves out of this
// process's PATH, as one sentence; empty when none is.
std::string PostLeftOutPathText();

// The environment a program step starts with: this process's, with PATH holding only the
// folders that PostAcceptedPath keeps (without a PATH, those of /bin:/usr/bin, the folders
// execvp searches then; the same when none is left), so that nothing that a started program, or
// a launcher such as nohup, nice, setsid or env, looks up by name can come from a folder that
// someone else may write. PATH is left out only when not even those folders are kept.
std::vector<std::string> PostProgramEnvironment();

// The environment that interpreter K of Chain gets (and, for K past its end, what the last one
// gets): PostProgramEnvironment, changed by every env of the chain up to K as env changes it (a
// PATH that an env line sets is the line's own, each of its folders checked before the start as
// PostSetPathReason says).
std::vector<std::string> EnvironmentAt(const std::vector<TPostLaunchInterpreter>& Chain,
                                       std::size_t K);

// What a program step starts: the checked program by its real file, with its argument vector.
struct TPostProgramLaunch {
  std::string Program;  // the real file: its argv[0] (a script's name), and for the log
  int Fd = -1;          // open for reading, the descriptor that was hashed
  std::vector<std::string> Arguments;
  // A script's interpreters (TPostProgramFile::Interpreters), in the order they take over.
  std::vector<TPostLaunchInterpreter> Interpreters = {};
};

// Starts the program of Launch detached, in a session of its own, with the default handling of
// every signal and no open descriptor but 0 to 2. The program and each interpreter must still be
// the files that were hashed through their descriptors (the same file system object under their
// names, and for env the same file found on PATH), else nothing is started. What is started is
// the hashed file itself, through its descriptor (fexecve): a compiled program, or the compiled
// interpreter at the end of a script's chain with the argument vector the kernel and env would
// give it (env's environment too), so that a file put under such a name after the check is not
// what runs. A script is read by its interpreter under its real name, so that it sees its own
// name as $0; it is checked once more just before the start, and a script replaced after that
// is read as replaced. A program of a kind that the system starts through a registered handler
// (binfmt_misc) cannot be started through its descriptor and is started by its name. False (and
// Error, when given) when it could not be started.
bool StartPostProgram(const TPostProgramLaunch& Launch, std::string* Error = nullptr);

// For tests: a function that the started process calls after its last check of the files, just
// before the program starts. Taken before the fork: only calls that are safe in the child of a
// process with threads.
TTestHook<void()>& PostProgramStartTestHook();

// How a started program's descriptors above 2 are closed: by close_range, else by the list of
// /proc/self/fd, else by every number up to the limit of open files.
enum class TDescriptorClosing { CloseRange, ProcList, UpToLimit };
// Closes every descriptor above 2 but those of Keep (sorted), with calls that are safe in the
// child of a fork; false when Method is not available here (a kernel before 5.9 has no
// close_range).
bool CloseDescriptorsAbove2(const std::vector<int>& Keep, TDescriptorClosing Method);
