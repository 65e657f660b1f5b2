#include "automation/post_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/post_step_fit.h"
#include "automation/post_step_kinds.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/sha256.h"

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// The most of a program file that is hashed; a larger file is no program a step starts.
constexpr std::uintmax_t kMaxProgramBytes = std::uintmax_t{1} << 30;

// The six table exports of a step: switch and template.
std::vector<std::pair<bool, const std::string*>> TableExports(
    const TDataAcqPostAnalysisOptions& s) {
  return {{s.ExportFreqDomain1, &s.ExportFreqDomainFileName1},
          {s.ExportFreqDomain2, &s.ExportFreqDomainFileName2},
          {s.ExportFreqDomain3, &s.ExportFreqDomainFileName3},
          {s.ExportTimeDomain1, &s.ExportTimeDomainFileName1},
          {s.ExportTimeDomain2, &s.ExportTimeDomainFileName2},
          {s.ExportTimeDomain3, &s.ExportTimeDomainFileName3}};
}

// Whether a template leaves the data file's folder, for any data file: tried on a data file
// whose folder does not exist, so that only the template's own text decides. A hidden file or
// folder counts as leaving it.
bool TemplateOutsideDataFolder(const std::string& Template) {
  static const std::string data = "/nonexistent-marelog-data-folder/sub/data.dat";
  return !PostExportStaysWithDataFile(PostExportPath(Template, data, data), data);
}
bool TemplateLeavesDataFolder(const std::string& Template) {
  return TemplateOutsideDataFolder(Template) || PostTemplateNamesHidden(Template);
}

// The folder a data-file step writes its output into, read from its step project by the
// installed kind; empty when the kind writes beside its input or the project cannot be read.
std::string OutputFolderOfStep(const TDataAcqPostAnalysisOptions& step) {
  const TPostStepKind* kind = InstalledPostStepKinds().Find(step.MGPType);
  if (!kind || !kind->CheckProject || kind->ProjectType.empty()) return {};
  try {
    TMyFileStream s(ReadStepProjectFile(step.MGPFileName));
    const TProjectHeader header = ReadProjectHeader(s);
    if (header.Version <= kOldestStepProjectVersion || header.ComponentName != kind->ProjectType)
      return {};
    std::int32_t dataType = -1;
    if (InstalledPostStepKinds().HasDataType(header.ComponentName)) s.ReadInteger(dataType);
    const TStepProjectCheck check = kind->CheckProject(s, header.Version, dataType);
    return check.OutputFolder.value_or(std::string());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

const TPostProgramCall* TPostProgramPermit::Find(std::size_t i,
                                                 const TDataAcqPostAnalysisOptions& step) const {
  if (!Confirmed) return nullptr;
  for (const auto& c : Calls)
    if (static_cast<std::size_t>(c.Step) == i + 1 && c.Program == step.MGPFileName &&
        c.ExeArguments == step.ExeArguments && !c.ResolvedProgram.empty())
      return &c;
  return nullptr;
}

bool TPostProgramPermit::AllowsExport(std::size_t i, const std::string& Template) const {
  if (!Confirmed) return false;
  return std::any_of(Exports.begin(), Exports.end(), [&](const TPostExportTarget& e) {
    return !e.OutputFolder && static_cast<std::size_t>(e.Step) == i + 1 && e.Template == Template;
  });
}

bool TPostProgramPermit::AllowsOutputFolder(const std::string& Folder) const {
  if (!Confirmed) return false;
  const auto normal = [](const std::string& f) {
    std::string n = fs::path(f).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
  };
  const std::string folder = normal(Folder);
  return std::any_of(Exports.begin(), Exports.end(), [&](const TPostExportTarget& e) {
    return e.OutputFolder && normal(e.Template) == folder;
  });
}

namespace {

std::string ErrnoText(int e) { return std::system_category().message(e); }

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

TPostProgramFile::TPostProgramFile(const std::string& ResolvedProgram) {
  if (ResolvedProgram.empty()) {
    error_ = "not found";
    return;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(ResolvedProgram, ec);
  if (ec) {
    error_ = ec.message();
    return;
  }
  // Not blocking on a FIFO put in the program's place; the file must be a regular one.
  fd_ = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = ErrnoText(errno);
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    error_ = ErrnoText(errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
    return;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxProgramBytes) {
    error_ = "larger than 1 GiB";
    return;
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = ErrnoText(errno);
      return;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes.size()) {
    error_ = "it changed while it was read";
    return;
  }
  size_ = st.st_size;
  mtimeNs_ = Nanoseconds(st.st_mtim);
  ctimeNs_ = Nanoseconds(st.st_ctim);
  script_ = bytes.starts_with("#!");
  identity_.RealProgram = real.string();
  identity_.ContentSha256 = Sha256Hex(bytes);
}

TPostProgramFile::~TPostProgramFile() {
  if (fd_ >= 0) close(fd_);
}

bool TPostProgramFile::ChangedSinceRead() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return true;
  return st.st_size != size_ || Nanoseconds(st.st_mtim) != mtimeNs_ ||
         Nanoseconds(st.st_ctim) != ctimeNs_;
}

TPostProgramIdentity PostProgramIdentity(const std::string& ResolvedProgram) {
  return TPostProgramFile(ResolvedProgram).Identity();
}

std::vector<TPostArgumentFile> PostArgumentFiles(const std::vector<std::string>& Arguments) {
  std::vector<std::string> names;
  for (const auto& a : Arguments) {
    if (a.empty() || a.find(kFileNamePlaceholder) != std::string::npos) continue;
    names.push_back(a);
    const auto eq = a.find('=');
    if (a[0] == '-' && eq != std::string::npos && eq + 1 < a.size())
      names.push_back(a.substr(eq + 1));
  }
  std::vector<TPostArgumentFile> files;
  for (const auto& name : names) {
    if (std::any_of(files.begin(), files.end(),
                    [&](const TPostArgumentFile& f) { return f.Name == name; }))
      continue;
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec);
    if (ec) continue;
    const auto st = fs::status(absolute, ec);
    if (ec || !fs::exists(st)) continue;
    const fs::path real = fs::canonical(absolute, ec);
    if (ec) continue;
    TPostArgumentFile f;
    f.Name = name;
    f.RealFile = real.string();
    if (fs::is_regular_file(st))
      f.ContentSha256 = TPostProgramFile(f.RealFile).Identity().ContentSha256;
    else
      f.ContentSha256 = fs::is_directory(st) ? "folder" : "special";
    files.push_back(std::move(f));
  }
  return files;
}

bool StartPostProgram(const TPostProgramLaunch& Launch, std::string* Error) {
  const auto fail = [&](int e) {
    if (Error) *Error = ErrnoText(e);
    return false;
  };
  if (Launch.Fd < 0) return fail(EBADF);
  // Everything the new process needs is made before the fork: after it only calls that are safe
  // in the child of a process with threads.
  std::vector<std::string> args;
  args.reserve(Launch.Arguments.size() + 1);
  args.push_back(Launch.Program);
  args.insert(args.end(), Launch.Arguments.begin(), Launch.Arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char** envp = environ;
  const int fd = Launch.Fd;
  const bool script = Launch.Script;

  // The child tells a failed start through the pipe; a start closes it (close on exec).
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(errno);
  const pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    return fail(e);
  }
  if (child == 0) {
    close(report[0]);
    const auto tell = [&](int e) {
      while (write(report[1], &e, sizeof e) < 0 && errno == EINTR) {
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
    // The kernel hands a script's interpreter the descriptor as /dev/fd/N: it must stay open.
    if (script && fcntl(fd, F_SETFD, 0) != 0) tell(errno);
    fexecve(fd, argv.data(), envp);
    tell(errno);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0) return fail(e);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(ECHILD);
  return true;
}

std::vector<TPostExportTarget> PostExportTargets(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  std::vector<TPostExportTarget> targets;
  std::map<std::pair<std::string, std::int32_t>, std::string> folders;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& s = Steps[i];
    if (s.MGPType == post_step::kExternalProgram) continue;
    const auto step = static_cast<std::int32_t>(i + 1);
    for (const auto& [wanted, tmpl] : TableExports(s))
      if (wanted && !tmpl->empty() && TemplateLeavesDataFolder(*tmpl))
        targets.push_back({step, *tmpl});
    const std::string report = kFileNamePlaceholder + s.ExportReportFileNameExtension;
    if (s.ExportReport && TemplateLeavesDataFolder(report)) targets.push_back({step, report});
    if (s.MGPType < 0) continue;
    // A step project named by many steps is read once.
    auto known = folders.find({s.MGPFileName, s.MGPType});
    if (known == folders.end())
      known =
          folders.emplace(std::make_pair(s.MGPFileName, s.MGPType), OutputFolderOfStep(s)).first;
    if (!known->second.empty()) targets.push_back({step, known->second, true});
  }
  return targets;
}

bool TMemoryPostProgramApprovals::IsApproved(const std::string& Fingerprint) {
  return std::find(Approved.begin(), Approved.end(), Fingerprint) != Approved.end();
}

void TMemoryPostProgramApprovals::Approve(const std::string& Fingerprint) {
  if (!IsApproved(Fingerprint)) Approved.push_back(Fingerprint);
}

std::string ResolvePostProgram(const std::string& Program, const std::string& Path) {
  if (Program.empty()) return {};
  const fs::path p(Program);
  if (p.is_absolute()) return p.lexically_normal().string();
  if (Program.find('/') != std::string::npos) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return ec ? std::string() : a.lexically_normal().string();
  }
  std::size_t start = 0;
  while (start <= Path.size()) {
    std::size_t end = Path.find(':', start);
    if (end == std::string::npos) end = Path.size();
    const fs::path folder(Path.substr(start, end - start));
    if (folder.is_absolute()) {
      const fs::path candidate = (folder / p).lexically_normal();
      if (IsExecutableFile(candidate)) return candidate.string();
    }
    start = end + 1;
  }
  return {};
}

std::string ResolvePostProgram(const std::string& Program) {
  const char* path = std::getenv("PATH");
  return ResolvePostProgram(Program, path ? path : "");
}

std::vector<TPostProgramCall> PostProgramCalls(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  std::vector<TPostProgramCall> calls;
  // A program named by many steps is read and hashed once.
  std::map<std::string, TPostProgramIdentity> identities;
  // So are the files of the same arguments.
  std::map<std::vector<std::string>, std::vector<TPostArgumentFile>> argumentFiles;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& s = Steps[i];
    if (s.MGPType != post_step::kExternalProgram) continue;
    TPostProgramCall c;
    c.Step = static_cast<std::int32_t>(i + 1);
    c.Program = s.MGPFileName;
    c.ExeArguments = s.ExeArguments;
    c.ResolvedProgram = ResolvePostProgram(s.MGPFileName);
    auto known = identities.find(c.ResolvedProgram);
    if (known == identities.end())
      known = identities.emplace(c.ResolvedProgram, PostProgramIdentity(c.ResolvedProgram)).first;
    const TPostProgramIdentity& id = known->second;
    c.RealProgram = id.RealProgram;
    c.ContentSha256 = id.ContentSha256;
    c.Arguments = PostProgramArguments(s.ExeArguments, "[FILENAME]");
    auto files = argumentFiles.find(c.Arguments);
    if (files == argumentFiles.end())
      files = argumentFiles.emplace(c.Arguments, PostArgumentFiles(c.Arguments)).first;
    c.ArgumentFiles = files->second;
    calls.push_back(std::move(c));
  }
  return calls;
}

std::string PostProgramsFingerprint(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                    const std::vector<TPostProgramCall>& Calls) {
  std::string content = PostAnalysisProjectBytes(Steps, 0, MarelogVersion);
  // The real file and content hash make this fingerprint differ from those remembered before
  // they were part of it, so such a project asks again.
  content += '\0';
  content += "programs bound to real file and content";
  for (const auto& c : Calls) {
    content += '\0';
    content += c.ResolvedProgram;
    content += '\0';
    content += c.RealProgram;
    content += '\0';
    content += c.ContentSha256;
  }
  // Appended only when some argument names a file, so that the answers remembered for projects
  // whose arguments name none still hold.
  if (std::any_of(Calls.begin(), Calls.end(),
                  [](const TPostProgramCall& c) { return !c.ArgumentFiles.empty(); })) {
    content += '\0';
    content += "argument files bound to real file and content";
    for (const auto& c : Calls)
      for (const auto& f : c.ArgumentFiles) {
        content += '\0';
        content += IntToStr(c.Step);
        content += '\0';
        content += f.Name;
        content += '\0';
        content += f.RealFile;
        content += '\0';
        content += f.ContentSha256;
      }
  }
  // The output folders are read from the step projects: a project changed to store elsewhere
  // asks again.
  for (const auto& e : PostExportTargets(Steps))
    if (e.OutputFolder) {
      content += '\0';
      content += "output folder of step " + IntToStr(e.Step) + ": " + e.Template;
    }
  return Sha256Hex(content);
}

std::string PostProgramsQuestion(const std::vector<TPostProgramCall>& Calls,
                                 const std::vector<TPostExportTarget>& Exports) {
  std::string text;
  if (!Calls.empty())
    text =
        "This post-analysis project starts the following programs on every data file it "
        "processes:\r";
  for (const auto& c : Calls) {
    text += "\rStep " + IntToStr(c.Step) + ": ";
    if (c.ResolvedProgram.empty()) {
      text += c.Program + " (not found; it will not be started)";
      continue;
    }
    text += c.ResolvedProgram;
    if (c.RealProgram.empty())
      text += " (cannot be read now)";
    else if (c.RealProgram != c.ResolvedProgram)
      text += " (" + c.RealProgram + ")";
    for (const auto& a : c.Arguments) text += " \"" + a + "\"";
    for (const auto& f : c.ArgumentFiles)
      text += "\r    reads " + f.RealFile +
              (f.ContentSha256.empty() ? std::string(" (cannot be read now)") : std::string());
  }
  if (!Exports.empty()) {
    // Each line says why it is listed: an output folder is fixed by its step project and may
    // also be the data file's folder or lie below it.
    text += std::string(Calls.empty() ? "" : "\r\r") +
            "This post-analysis project writes its results to these files and folders, which "
            "need your confirmation:\r";
    for (const auto& e : Exports) {
      text += "\rStep " + IntToStr(e.Step) + ": " + e.Template;
      if (e.OutputFolder)
        text += " (the folder of the step's data file, the same for every data file)";
      else if (TemplateOutsideDataFolder(e.Template))
        text += " (outside the folder of the data file)";
      else
        text += " (a hidden file or folder)";
    }
  }
  text += "\r\r[FILENAME] stands for the data file. Allow this only if you trust the project.";
  if (!Calls.empty()) text += " If a program or a file it reads changes, the project asks again.";
  text += "\r";
  text += Calls.empty()     ? "Allow these files to be written?"
          : Exports.empty() ? "Allow these programs to run?"
                            : "Allow these programs to run and these files to be "
                              "written?";
  return text;
}

TPostProgramPermit ConfirmPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                       TUserPrompt& Prompt, TPostProgramApprovals& Approvals) {
  TPostProgramPermit permit;
  permit.Calls = PostProgramCalls(Steps);
  permit.Exports = PostExportTargets(Steps);
  permit.Fingerprint = PostProgramsFingerprint(Steps, permit.Calls);
  if ((permit.Calls.empty() && permit.Exports.empty()) ||
      Approvals.IsApproved(permit.Fingerprint)) {
    permit.Confirmed = true;
    return permit;
  }
  if (Prompt.Ask(PostProgramsQuestion(permit.Calls, permit.Exports), TPromptKind::Confirmation,
                 TPromptButtons::YesNo) != TPromptAnswer::Yes)
    return permit;
  Approvals.Approve(permit.Fingerprint);
  permit.Confirmed = true;
  return permit;
}

TPostProgramPermit PermitPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  TPostProgramPermit permit;
  permit.Calls = PostProgramCalls(Steps);
  permit.Exports = PostExportTargets(Steps);
  permit.Fingerprint = PostProgramsFingerprint(Steps, permit.Calls);
  permit.Confirmed = true;
  return permit;
}

TPostProgramPermit CommandLinePostProgramPermit(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, bool AllowAll,
    TPostProgramApprovals* Approvals) {
  TPostProgramPermit permit = PermitPostPrograms(Steps);
  permit.Confirmed = AllowAll || (permit.Calls.empty() && permit.Exports.empty()) ||
                     (Approvals && Approvals->IsApproved(permit.Fingerprint));
  permit.ByOption = AllowAll;
  permit.HowToPermit =
      std::string(
          "Allow the programs and exports of this project in the Post Analyses window, or start "
          "with the option ") +
      kAllowProgramsOption + " to allow them";
  return permit;
}
