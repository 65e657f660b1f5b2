#include "automation/post_program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "automation/post_programs.h"

using post_env::FindAsEnvWould;
using post_env::ProcessEnvironment;
using post_env::VariableOf;
using post_programs_detail::ErrnoText;

namespace {

// The fields of a linux_dirent64 record that are read: its length and its name.
constexpr std::size_t kDirentReclenAt = 16, kDirentNameAt = 19;

bool Kept(const std::vector<int>& Keep, int fd) {
  return fd <= 2 || std::binary_search(Keep.begin(), Keep.end(), fd);
}

}  // namespace

bool CloseDescriptorsAbove2(const std::vector<int>& Keep, TDescriptorClosing Method) {
  if (Method == TDescriptorClosing::CloseRange) {
    unsigned from = 3;
    for (const int k : Keep) {
      if (k < 0 || static_cast<unsigned>(k) < from) continue;
      const auto fd = static_cast<unsigned>(k);
      if (fd > from && syscall(SYS_close_range, from, fd - 1, 0) != 0) return false;
      from = fd + 1;
    }
    return syscall(SYS_close_range, from, ~0U, 0) == 0;
  }
  if (Method == TDescriptorClosing::ProcList) {
    const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    alignas(8) char buffer[4096];
    for (;;) {
      const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + kDirentReclenAt, sizeof length);
        int fd = 0;
        bool number = true;
        for (const char* c = buffer + at + kDirentNameAt; *c != '\0'; ++c) {
          if (*c < '0' || *c > '9') {
            number = false;
            break;
          }
          fd = fd * 10 + (*c - '0');
        }
        if (number && fd != dir && !Kept(Keep, fd)) close(fd);
        at += length;
      }
    }
    close(dir);
    return true;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t end = limit.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_cur;
  for (rlim_t fd = 3; fd < end; ++fd)
    if (!Kept(Keep, static_cast<int>(fd))) close(static_cast<int>(fd));
  return true;
}

namespace {

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::vector<TPostLeftOutFolder> PostLeftOutPathFolders(const std::string& Path) {
  std::vector<TPostLeftOutFolder> left;
  for (const auto& entry : post_env::PathFolders(Path)) {
    if (std::any_of(left.begin(), left.end(),
                    [&](const TPostLeftOutFolder& f) { return f.Entry == entry; }))
      continue;
    const std::string shown = PostProgramDisplayText(entry);
    struct stat st {};
    if (::stat(entry.empty() ? "." : entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string why;
    if (entry.empty())
      why = "the empty entry, which stands for whatever folder is current";
    else if (entry[0] != '/')
      why = "the relative entry " + shown +
            ", which stands for a folder of whatever folder is current";
    else
      why = PostUnsafePathReason(entry, "the folder " + shown);
    if (!why.empty()) left.push_back({entry, why});
  }
  return left;
}

std::string PostLeftOutPathText() {
  const auto left = PostLeftOutPathFolders(
      VariableOf(ProcessEnvironment(), "PATH").value_or(post_env::kDefaultExecPath));
  if (left.empty()) return {};
  std::string text = "The PATH it was given leaves out, so that no tool is looked up there: ";
  for (std::size_t i = 0; i < left.size(); ++i) text += (i == 0 ? "" : "; ") + left[i].Why;
  return text + ".";
}

std::string PostAcceptedPath(const std::string& Path) {
  std::string kept;
  for (const auto& folder : post_env::PathFolders(Path)) {
    if (folder.empty() || folder[0] != '/') continue;
    if (!PostUnsafePathReason(folder, "the folder " + folder).empty()) continue;
    if (!kept.empty()) kept += ':';
    kept += folder;
  }
  return kept;
}

std::vector<std::string> PostProgramEnvironment() {
  std::vector<std::string> environment = ProcessEnvironment();
  // The first PATH is the one a lookup reads; every one is replaced.
  std::string kept =
      PostAcceptedPath(VariableOf(environment, "PATH").value_or(post_env::kDefaultExecPath));
  if (kept.empty()) kept = PostAcceptedPath(post_env::kDefaultExecPath);
  std::erase_if(environment,
                [](const std::string& e) { return post_env::NamesVariable(e, "PATH"); });
  if (!kept.empty()) environment.push_back("PATH=" + kept);
  return environment;
}

std::vector<std::string> EnvironmentAt(const std::vector<TPostLaunchInterpreter>& Chain,
                                       std::size_t K) {
  std::vector<std::string> environment = PostProgramEnvironment();
  for (std::size_t i = 0; i <= K && i < Chain.size(); ++i)
    if (Chain[i].FoundByEnv) ApplyPostEnvStart(Chain[i].Env, environment);
  return environment;
}

namespace {

// Whether the file is one that the caller may execute (for a script, which the kernel would
// otherwise refuse to start): asked of the opened file itself where the system can.
bool MayExecute(int Fd, const std::string& Name) {
  if (faccessat(Fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return access(Name.c_str(), X_OK) == 0;
}

}  // namespace

TTestHook<void()>& PostProgramStartTestHook() {
  static auto* hook = new TTestHook<void()>;
  return *hook;
}

bool StartPostProgram(const TPostProgramLaunch& Launch, std::string* Error) {
  const auto fail = [&](int e) {
    if (Error) *Error = ErrnoText(e);
    return false;
  };
  if (Launch.Fd < 0) return fail(EBADF);
  // The program, then each interpreter: the name by which it is read (or found), the file that
  // was hashed through its descriptor, and whether an interpreter reads it by that name.
  struct TChecked {
    std::string Name;
    int Fd = -1;
    struct stat Hashed {};
    bool Script = false;
  };
  std::vector<TChecked> files;
  files.push_back({Launch.Program, Launch.Fd, {}, !Launch.Interpreters.empty()});
  for (const auto& i : Launch.Interpreters) files.push_back({i.File, i.Fd, {}, i.Script});
  for (auto& f : files)
    if (f.Fd < 0 || ::fstat(f.Fd, &f.Hashed) != 0) return fail(EBADF);
  const auto replaced = [](const TChecked& f) {
    struct stat named {};
    return ::stat(f.Name.c_str(), &named) != 0 || !SameObject(named, f.Hashed);
  };
  const auto failReplaced = [&](const std::string& File) {
    if (Error) *Error = PostProgramDisplayText(File) + " was replaced after it was checked";
    return false;
  };
  if (replaced(files[0])) return failReplaced(Launch.Program);
  for (std::size_t k = 0; k < Launch.Interpreters.size(); ++k) {
    const auto& i = Launch.Interpreters[k];
    // env would look its program up again: a file put earlier on PATH would be started instead.
    if (i.FoundByEnv &&
        FindAsEnvWould(i.Name, VariableOf(EnvironmentAt(Launch.Interpreters, k), "PATH")) != i.File)
      return failReplaced(i.File);
    if (replaced(files[k + 1])) return failReplaced(i.File);
  }
  // A script is only started when it may be executed, as the kernel has it.
  for (const auto& f : files)
    if (f.Script && !MayExecute(f.Fd, f.Name)) return fail(EACCES);

  // The argument vector that the last of the chain gets, as the kernel builds it for each "#!"
  // (the interpreter, the line's argument, the script's name, the arguments after its argv[0])
  // and as env builds it for its program; the environment as each env changes it.
  std::vector<std::string> args;
  args.reserve(Launch.Arguments.size() + 1);
  args.push_back(Launch.Program);
  args.insert(args.end(), Launch.Arguments.begin(), Launch.Arguments.end());
  std::string script = Launch.Program;
  for (const auto& i : Launch.Interpreters) {
    std::vector<std::string> next;
    if (i.FoundByEnv) {
      next = i.Env.Arguments;
    } else {
      next.push_back(i.Name);
      if (i.Argument) next.push_back(*i.Argument);
    }
    next.push_back(script);
    next.insert(next.end(), args.begin() + 1, args.end());
    args = std::move(next);
    script = i.File;
  }
  std::vector<std::string> environment =
      EnvironmentAt(Launch.Interpreters, Launch.Interpreters.size());
  // Everything the new process needs is made before the fork: after it only calls that are safe
  // in the child of a process with threads.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const TChecked& started = files.back();
  const TTestHook<void()>::TTaken hook = PostProgramStartTestHook().Get();

  // The child tells a failed start through the pipe (the error, and the file found replaced or
  // -1); a start closes it (close on exec).
  struct TFailure {
    int Errno = 0;
    int Replaced = -1;
  };
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(errno);
  // Every other descriptor of this program is closed in the started one: files opened without
  // close-on-exec must not reach it. The file that is started stays open up to its start.
  std::vector<int> keep = {report[1], started.Fd};
  std::sort(keep.begin(), keep.end());
  const pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    return fail(e);
  }
  if (child == 0) {
    close(report[0]);
    const auto tell = [&](int e, int which = -1) {
      const TFailure failure{e, which};
      while (write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {
      }
      _exit(127);
    };
    // A session of its own, and a grandchild that nobody needs to wait for.
    setsid();
    const pid_t program = fork();
    if (program < 0) tell(errno);
    if (program > 0) _exit(0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // close_range came with Linux 5.9; older kernels list /proc/self/fd, or try every number.
    if (!CloseDescriptorsAbove2(keep, TDescriptorClosing::CloseRange) &&
        !CloseDescriptorsAbove2(keep, TDescriptorClosing::ProcList) &&
        !CloseDescriptorsAbove2(keep, TDescriptorClosing::UpToLimit))
      tell(EMFILE);
    // The scripts are read by their names: the last look at them.
    for (std::size_t k = 0; k < files.size(); ++k)
      if (files[k].Script && replaced(files[k])) tell(0, static_cast<int>(k));
    if (hook) (*hook)();
    fexecve(started.Fd, argv.data(), envp.data());
    // A file that the system starts through a handler of its kind (binfmt_misc) needs a name
    // that the handler can open: the descriptor closes on exec. Started by its name, which still
    // names that file.
    if (errno == ENOENT && !replaced(started))
      execve(started.Name.c_str(), argv.data(), envp.data());
    tell(errno);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  TFailure failure;
  ssize_t n;
  while ((n = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0 && failure.Replaced >= 0 && static_cast<std::size_t>(failure.Replaced) < files.size())
    return failReplaced(files[static_cast<std::size_t>(failure.Replaced)].Name);
  if (n > 0) return fail(failure.Errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(ECHILD);
  return true;
}
