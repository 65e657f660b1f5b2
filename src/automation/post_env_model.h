#pragma once
// A model of how a "#!" script is started: the interpreter line as the kernel splits it, and for
// a line that names env (this system's /usr/bin/env, by any name), what env makes of its line
// (-S or --split-string with its quotes, escapes and ${NAME}, -i or --ignore-environment, -u NAME
// or --unset=NAME, "-", NAME=value, "--"), the environment it gives its program and where its
// execvp finds that program. The program check pins what this model says env would start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/post_hashed_file.h"

// What env does, as a "#!" line that names it says, before it starts its program: the
// environment it gives that program and the arguments that precede the script's name.
struct TPostEnvStart {
  std::string Env;                       // env as the line names it
  bool IgnoreEnvironment = false;        // -i, --ignore-environment or "-"
  std::vector<std::string> Unset;        // -u NAME, --unset=NAME
  std::vector<std::string> Assignments;  // NAME=value, in their order
  std::vector<std::string> Arguments;    // the program's name (as looked up), then its arguments
  // -C DIR, --chdir=DIR (for a step that is env): the folder env changes to, after it set its
  // variables and before its execvp looks its program up there (the last one given).
  std::optional<std::string> Chdir = {};
};

// The environment Environment ("NAME=value" entries) as env changes it for its program.
void ApplyPostEnvStart(const TPostEnvStart& Start, std::vector<std::string>& Environment);

namespace post_env {

// The interpreter line of a file that begins with "#!", split as the kernel splits it: within
// the first 256 bytes, the name after "#!" and blanks up to a blank, tab or NUL, and the rest of
// the line without its outer blanks as one optional argument. Invalid when no name can be told
// (none at all, or a name cut off by the end of those bytes).
struct TShebang {
  bool Valid = false;
  std::string Name;
  std::optional<std::string> Argument;
};

TShebang ParseShebang(std::string Head);

// glibc's execvp searches these folders when the environment has no PATH.
constexpr const char* kDefaultExecPath = "/bin:/usr/bin";

// Whether Entry ("NAME=value") sets the variable Name.
bool NamesVariable(std::string_view Entry, std::string_view Name);

// The value of the variable Name in Environment; none when it is not set.
std::optional<std::string> VariableOf(const std::vector<std::string>& Environment,
                                      std::string_view Name);

// The environment of this process.
std::vector<std::string> ProcessEnvironment();

// The name execvp tries for Name in one folder of PATH: an empty entry stands for the current
// folder and gives the name as it is.
std::string ExecPathCandidate(const std::string& Folder, const std::string& Name);

// The folders of a PATH value, in order, empty entries included.
std::vector<std::string> PathFolders(const std::string& Path);

// The file that env's execvp starts for Name with Path (none: the environment has no PATH): a
// name with a '/' as it is (against the current folder), else the first executable regular file
// of that name in the folders of PATH.
std::string FindAsEnvWould(const std::string& Name, const std::optional<std::string>& Path);

// Whether an opened interpreter is this system's env: the same file as /usr/bin/env or
// /bin/env (a link, a hard link, another spelling), or a copy of it.
bool IsSystemEnv(const post_programs_detail::THashedFile& File);

// env's -S: Text split into arguments as env splits it (blanks outside quotes separate; '...'
// keeps everything but \\ and \'; "..." takes escapes and ${NAME}; \_ separates outside quotes
// and is a blank inside them; # at the start of an argument and \c end the text; ${NAME} is
// taken from Environment, the environment env has). Env's own message when it refuses the text.
std::string SplitAsEnv(const std::string& Text, const std::vector<std::string>& Environment,
                       std::vector<std::string>& Words);

// The argument of a "#!" line that names env, taken apart as env takes apart its argument
// vector (the line's argument as one word, then the script's name, which must not be reached):
// options as getopt_long with '+' reads them, a -S text split and read again from the front,
// then "-", NAME=value settings and the program with its arguments. The reason why the line is
// refused, or empty. Options of env that are not taken apart here (-a, -0, -C, -v, the signal
// options, --help, --version) refuse the line: they change what runs, or where, or what env does
// instead. (A line's interpreter is started by the launch, which changes no folder.)
std::string TakeApartEnvLine(const std::optional<std::string>& Argument,
                             const std::vector<std::string>& Environment, TPostEnvStart& Start);

// The arguments of env (after its argv[0]) taken apart in the same way: for a program step whose
// program is env itself, which env starts itself, so -C DIR and --chdir=DIR are taken too.
std::string TakeApartEnvArguments(std::vector<std::string> Words,
                                  const std::vector<std::string>& Environment,
                                  TPostEnvStart& Start);

// "#!/usr/bin/env NAME" with a plain NAME: the form whose pinned interpreter says no more than
// the name env looks up.
bool PlainEnvLine(const std::string& Env, const std::optional<std::string>& Argument);

}  // namespace post_env
