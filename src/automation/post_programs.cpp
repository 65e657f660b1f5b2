#include "automation/post_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/post_step_fit.h"
#include "automation/post_step_kinds.h"
#include "types/console_text.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/sha256.h"

namespace fs = std::filesystem;
using post_programs_detail::ErrnoText;
using post_programs_detail::IsExecutableFile;
using post_programs_detail::Nanoseconds;
using post_programs_detail::OpenAndHash;
using post_programs_detail::THashedFile;

namespace {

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

std::string PostProgramDisplayText(const std::string& Text, bool Quoted) {
  std::string out;
  out.reserve(Text.size());
  AppendControlCharactersEscaped(out, Text, true, Quoted);
  return out;
}

std::string PostProgramShortText(const std::string& Text) {
  constexpr std::size_t kMost = 100, kKept = 40;
  if (Text.size() <= kMost) return PostProgramDisplayText(Text);
  // Cut before a byte that begins a character, not inside one.
  const auto continuation = [&](std::size_t at) {
    return (static_cast<unsigned char>(Text[at]) & 0xC0) == 0x80;
  };
  std::size_t head = kKept, tail = Text.size() - kKept;
  while (head > 0 && continuation(head)) --head;
  while (tail < Text.size() && continuation(tail)) ++tail;
  return PostProgramDisplayText(Text.substr(0, head)) + "..." +
         PostProgramDisplayText(Text.substr(tail)) + " (" +
         IntToStr(static_cast<std::int64_t>(Text.size())) + " bytes)";
}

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

// The name that the kernel reaches by Absolute (an absolute name): the real name of its longest
// leading part that is there (links and ".." followed as the kernel follows them, never taken
// away by the text), then the parts that are not there, as they would be once made (".." back
// to the folder above). Above: that leading part as named. Empty when it cannot be told.
fs::path ReachedName(const fs::path& Absolute, fs::path* Above = nullptr) {
  fs::path above = Absolute.root_path(), rest;
  struct stat st {};
  for (const auto& part : Absolute.relative_path()) {
    if (part.empty()) continue;
    if (rest.empty() && ::lstat((above / part).c_str(), &st) == 0)
      above /= part;
    else
      rest /= part;
  }
  if (Above != nullptr) *Above = above;
  std::error_code ec;
  const fs::path real = fs::canonical(above, ec);
  if (ec) return {};
  return rest.empty() ? real : (real / rest).lexically_normal();
}

// Name as the kernel reaches it, for texts; as it is where that cannot be told.
std::string ReachedText(const fs::path& Name) {
  std::error_code ec;
  const fs::path reached = ReachedName(fs::absolute(Name, ec));
  return PostProgramDisplayText(ec || reached.empty() ? Name.string() : reached.string());
}

// The kernel follows at most 5 interpreters from one start of a program (then ELOOP).
constexpr std::size_t kMaxInterpreters = 5;

// Words with the entries of the colon lists that they set ("NAME=a:b", other than PATH, whose
// folders have a rule of their own) added as "=a" and "=b", whose values PostArgumentFiles reads
// as names: each entry that names a file or folder is then checked and pinned. An empty entry
// stands for the folder the program starts in (Folder, absolute; empty: the current folder)
// where another entry of the list names a folder.
std::vector<std::string> WithListEntries(std::vector<std::string> Words,
                                         const std::string& Folder = {}) {
  std::vector<std::string> entries;
  std::set<std::string> seen;
  const auto add = [&](const std::string& Entry) {
    if (seen.insert(Entry).second) entries.push_back("=" + Entry);
  };
  for (const std::string& w : Words) {
    const std::size_t eq = w.find('=');
    const std::string_view name(w.data(), eq == std::string::npos ? 0 : eq);
    const bool variable =
        !name.empty() && name != "PATH" &&
        (std::isalpha(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_') &&
        std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
        });
    if (!variable || w.find(':', eq) == std::string::npos) continue;
    bool empty = false, folder = false;
    for (const std::string& entry : post_env::PathFolders(w.substr(eq + 1))) {
      if (entry.empty()) {
        empty = true;
        continue;
      }
      std::error_code ec;
      folder = folder ||
               fs::is_directory(Folder.empty() || entry.starts_with('/') ? fs::path(entry)
                                                                         : fs::path(Folder) / entry,
                                ec);
      add(entry);
    }
    if (empty && folder) {
      std::error_code ec;
      add(Folder.empty() ? fs::current_path(ec).string() : Folder);
    }
  }
  Words.insert(Words.end(), entries.begin(), entries.end());
  return Words;
}

// Words read in the folder that env changes to (Start.Chdir): its settings, its program and that
// program's arguments, against that folder as env's chdir finds it.
void ReadInEnvFolder(const TPostEnvStart& Start, TPostStepWords& Words) {
  const std::string& dir = *Start.Chdir;
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir, ec);
  const fs::path reached = ec ? fs::path() : ReachedName(absolute);
  Words.Folder = dir;
  Words.FolderFound = (reached.empty() ? absolute : reached).string();
  std::vector<std::string> read = Start.Assignments;
  read.insert(read.end(), Start.Arguments.begin(), Start.Arguments.end());
  Words.InFolder = WithListEntries(std::move(read), Words.FolderFound);
}

// An env among Words (the first word named env, as after a launcher such as nohup) that changes
// its folder, with its words taken apart as env takes them apart.
std::optional<TPostEnvStart> EnvChangingFolder(const std::vector<std::string>& Words) {
  const auto env = std::find_if(Words.begin(), Words.end(), [](const std::string& w) {
    return w == "env" || w.ends_with("/env");
  });
  if (env == Words.end()) return std::nullopt;
  TPostEnvStart start;
  if (!post_env::TakeApartEnvArguments({env + 1, Words.end()}, PostProgramEnvironment(), start)
           .empty() ||
      !start.Chdir)
    return std::nullopt;
  return start;
}

// What the settings of an env line and the arguments it gives its program name, and an env among
// those that changes its folder (read here as well, since it is known by its name only).
TPostStepWords EnvLineWords(const TPostEnvStart& Start) {
  TPostStepWords words;
  words.Words = Start.Assignments;
  words.Words.insert(words.Words.end(), Start.Arguments.begin() + 1, Start.Arguments.end());
  words.Words = WithListEntries(std::move(words.Words));
  if (const auto nested = EnvChangingFolder(Start.Arguments)) ReadInEnvFolder(*nested, words);
  return words;
}

}  // namespace

TPostProgramFile::TPostProgramFile(const std::string& ResolvedProgram) {
  if (ResolvedProgram.empty()) {
    error_ = "not found";
    return;
  }
  const THashedFile program = OpenAndHash(ResolvedProgram);
  if (!program.Error.empty()) {
    error_ = program.Error;
    return;
  }
  files_.push_back({program.Fd, program.Size, program.MtimeNs, program.CtimeNs});
  identity_.RealProgram = program.RealFile;
  identity_.ContentSha256 = program.ContentSha256;
  script_ = program.Head.starts_with("#!");
  env_ = !script_ && post_env::IsSystemEnv(program);
  // The interpreters, each read and hashed as the program: the one of the first line, and the
  // one of that interpreter's first line while it is a script too. env is not one of them: what
  // it would start, with the environment it would give, is.
  std::vector<TPostLaunchInterpreter> chain;
  std::vector<std::string> environment = PostProgramEnvironment();
  std::string head = program.Head;
  for (bool script = script_; script;) {
    if (chain.size() == kMaxInterpreters) {
      error_ = "its chain of interpreters is longer than " +
               IntToStr(static_cast<std::int64_t>(kMaxInterpreters));
      return;
    }
    const std::string whose =
        chain.empty()
            ? std::string("the program")
            : "its interpreter " + PostProgramDisplayText(identity_.Interpreters.back().Name);
    const post_env::TShebang line = post_env::ParseShebang(head);
    if (!line.Valid) {
      error_ = "the first line of " + whose + " names no interpreter";
      return;
    }
    TPostInterpreter pin;
    TPostLaunchInterpreter start;
    THashedFile h = OpenAndHash(line.Name);
    if (h.Error.empty() && post_env::IsSystemEnv(h)) {
      close(h.Fd);
      start.Env.Env = line.Name;
      if (const std::string why = post_env::TakeApartEnvLine(line.Argument, environment, start.Env);
          !why.empty()) {
        error_ = "the first line of " + whose + " cannot be taken apart as env takes it apart (" +
                 PostProgramDisplayText(why) + ")";
        return;
      }
      ApplyPostEnvStart(start.Env, environment);
      pin.Name = start.Name = start.Env.Arguments[0];
      pin.FoundByEnv = start.FoundByEnv = true;
      if (!post_env::PlainEnvLine(line.Name, line.Argument)) {
        pin.EnvLine = line.Name + (line.Argument ? " " + *line.Argument : std::string());
        pin.EnvArguments = start.Env.Arguments;
        // What the line's settings and its program's arguments name is read as a step's
        // arguments are (BASH_ENV=FILE, -f FILE).
        pin.LineFiles = PostStepFiles(EnvLineWords(start.Env));
      }
      start.File = post_env::FindAsEnvWould(pin.Name, post_env::VariableOf(environment, "PATH"));
      if (start.File.empty()) {
        identity_.Interpreters.push_back(pin);
        error_ =
            "its interpreter " + PostProgramDisplayText(pin.Name) + " is found nowhere on PATH";
        // Found through this process's own PATH: in a folder that was left out of the step's.
        std::vector<std::string> given = post_env::ProcessEnvironment();
        for (const auto& c : chain)
          if (c.FoundByEnv) ApplyPostEnvStart(c.Env, given);
        ApplyPostEnvStart(start.Env, given);
        const fs::path elsewhere =
            post_env::FindAsEnvWould(pin.Name, post_env::VariableOf(given, "PATH"));
        const std::string folder = PostProgramDisplayText(elsewhere.parent_path().string());
        if (elsewhere.is_absolute())
          if (const std::string why =
                  PostUnsafePathReason(elsewhere.parent_path().string(), "the folder " + folder);
              !why.empty())
            error_ +=
                " but in " + folder + ", which is left out of the PATH a program gets: " + why;
        return;
      }
      h = OpenAndHash(start.File);
    } else {
      pin.Name = start.Name = start.File = line.Name;
      start.Argument = line.Argument;
    }
    pin.RealFile = h.RealFile;
    pin.ContentSha256 = h.ContentSha256;
    identity_.Interpreters.push_back(pin);
    if (!h.Error.empty()) {
      error_ = "its interpreter " + PostProgramDisplayText(pin.Name) + ": " + h.Error;
      return;
    }
    files_.push_back({h.Fd, h.Size, h.MtimeNs, h.CtimeNs});
    start.Fd = h.Fd;
    start.Script = script = h.Head.starts_with("#!");
    chain.push_back(std::move(start));
    head = h.Head;
  }
  interpreters_ = std::move(chain);
}

TPostProgramFile::~TPostProgramFile() {
  for (const auto& f : files_) close(f.Fd);
}

bool TPostProgramFile::ChangedSinceRead() const {
  if (files_.empty()) return true;
  return std::any_of(files_.begin(), files_.end(), [](const TOpened& f) {
    struct stat st {};
    return fstat(f.Fd, &st) != 0 || st.st_size != f.Size || Nanoseconds(st.st_mtim) != f.MtimeNs ||
           Nanoseconds(st.st_ctim) != f.CtimeNs;
  });
}

TPostProgramIdentity PostProgramIdentity(const std::string& ResolvedProgram) {
  return TPostProgramFile(ResolvedProgram).Identity();
}

namespace {

// Whether a name has a ".." part.
bool HasParentPart(std::string_view Name) {
  for (std::size_t at = 0; at <= Name.size();) {
    std::size_t end = Name.find('/', at);
    if (end == std::string_view::npos) end = Name.size();
    if (Name.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

// The real file (every link followed) of the file open as Fd (St its status): Name made
// absolute and canonical, or, where that is longer than a name the system takes, the name the
// system gives the open file; each only while it names that file. Empty when neither does.
std::string RealFileOf(int Fd, const struct stat& St, const std::string& Name) {
  const auto names = [&](const std::string& Real) {
    struct stat now {};
    return !Real.empty() && Real[0] == '/' && ::stat(Real.c_str(), &now) == 0 &&
           now.st_dev == St.st_dev && now.st_ino == St.st_ino;
  };
  std::error_code ec;
  const fs::path absolute = fs::absolute(Name, ec);
  if (!ec) {
    const fs::path canonical = fs::canonical(absolute, ec);
    if (!ec && names(canonical.string())) return canonical.string();
  }
  const std::string link = "/proc/self/fd/" + std::to_string(Fd);
  std::string real(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), real.data(), real.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= real.size()) return {};
  real.resize(static_cast<std::size_t>(n));
  return names(real) ? real : std::string();
}

// Why a step may not read the file F that its arguments (or Where: the line that names it) name:
// it cannot be looked up, or others could replace it (PostUnsafePathReason).
std::string ArgumentFileReason(const TPostArgumentFile& F,
                               const std::string& Where = "its arguments") {
  const std::string subject = "the file " + PostProgramShortText(F.Name) + " named in " + Where;
  if (!F.Unchecked.empty()) return subject + " cannot be checked (" + F.Unchecked + ")";
  return PostUnsafePathReason(F.Name, subject);
}

}  // namespace

std::vector<TPostArgumentFile> PostArgumentFiles(const std::vector<std::string>& Arguments,
                                                 const std::string& Folder) {
  // A name that the system takes is shorter than PATH_MAX: a longer one names no file (the call
  // fails with ENAMETOOLONG, in the program as here), so only the shorter names are looked up.
  // The names are views into the arguments: an argument of a megabyte costs its length, not
  // the square of it.
  constexpr std::size_t kLongestName = PATH_MAX - 1;
  std::vector<std::string_view> names;
  const auto add = [&](std::string_view name) {
    if (!name.empty() && name.size() <= kLongestName) names.push_back(name);
  };
  for (const std::string& argument : Arguments) {
    const std::string_view a(argument);
    if (a.empty() || a.find(kFileNamePlaceholder) != std::string_view::npos) continue;
    add(a);
    // The value of "--option=value" and of a variable's "NAME=value" (for env and the like; the
    // folders of a PATH have a rule of their own), and the response file of "@FILE".
    const auto eq = a.find('=');
    if (eq != std::string_view::npos && eq + 1 < a.size() && !a.starts_with("PATH="))
      add(a.substr(eq + 1));
    if (a.size() > 1 && a[0] == '@') add(a.substr(1));
    // A file glued to short options, as getopt reads "-fFILE" or "-nfFILE": every rest after
    // the '-' and one or more option letters (those that name no file are left out below).
    const auto optionLetter = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (a.size() > 2 && a[0] == '-') {
      // Rest k follows the letters a[1] to a[k - 1]; the rests short enough to name a file
      // begin at a.size() - kLongestName or later.
      std::size_t letters = 1;
      while (letters < a.size() && optionLetter(a[letters])) ++letters;
      const std::size_t end = std::min(letters + 1, a.size());
      std::size_t k = 2;
      if (a.size() > kLongestName) k = std::max(k, a.size() - kLongestName);
      for (; k < end; ++k) add(a.substr(k));
    }
  }
  // A relative name is looked up from the folder the program starts in (the current folder, or
  // Folder), held, as the program opens it: made absolute it may be longer than a name the
  // system takes (a deep folder, a name padded with "./"), while the program opens it fine.
  const int here = ::open(Folder.empty() ? "." : Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int hereErrno = errno;
  std::vector<TPostArgumentFile> files;
  for (const std::string_view view : names) {
    const std::string name = Folder.empty() || view.starts_with('/')
                                 ? std::string(view)
                                 : Folder + "/" + std::string(view);
    if (std::any_of(files.begin(), files.end(),
                    [&](const TPostArgumentFile& f) { return f.Name == name; }))
      continue;
    TPostArgumentFile f;
    f.Name = name;
    const bool relative = view[0] != '/';
    const std::string looked(view);
    const int fd = relative && here < 0
                       ? -1
                       : ::openat(relative ? here : AT_FDCWD, looked.c_str(), O_PATH | O_CLOEXEC);
    const int openErrno = relative && here < 0 ? hereErrno : errno;
    struct stat st {};
    if (fd < 0) {
      // Nothing by this name, for the program either. A part longer than the file system takes
      // names nothing, but a program that takes "x/.." away by the text reaches another file.
      if (openErrno == ENOENT || openErrno == ENOTDIR ||
          (openErrno == ENAMETOOLONG && !HasParentPart(view)))
        continue;
      f.Unchecked = ErrnoText(openErrno);
    } else if (::fstat(fd, &st) != 0) {
      f.Unchecked = ErrnoText(errno);
    } else {
      f.RealFile = RealFileOf(fd, st, f.Name);
      if (f.RealFile.empty()) f.Unchecked = "its real file cannot be told";
    }
    if (fd >= 0) ::close(fd);
    if (!f.Unchecked.empty()) {
      files.push_back(std::move(f));
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      const THashedFile h = OpenAndHash(f.RealFile);
      if (h.Fd >= 0) close(h.Fd);
      f.ContentSha256 = h.ContentSha256;
    } else
      f.ContentSha256 = S_ISDIR(st.st_mode) ? "folder" : "special";
    files.push_back(std::move(f));
  }
  if (here >= 0) ::close(here);
  return files;
}

namespace {

std::string ModeText(mode_t Mode) {
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, Mode >>= 3) text[static_cast<std::size_t>(i)] += Mode & 7;
  return text;
}

// The parts of a path after its root, front first on the back of Parts' stack.
void PushParts(const fs::path& Path, std::vector<std::string>& Parts) {
  std::vector<std::string> parts;
  for (const auto& p : Path.relative_path()) parts.push_back(p.string());
  Parts.insert(Parts.end(), parts.rbegin(), parts.rend());
}

}  // namespace

std::string PostUnsafePathReason(const std::string& Name, const std::string& Subject) {
  const auto unchecked = [&](const std::string& Why) {
    return Subject + " cannot be checked (" + Why + ")";
  };
  std::error_code ec;
  const fs::path name = fs::absolute(Name, ec);
  if (ec) return unchecked(ec.message());
  const uid_t me = geteuid();
  const auto trusted = [&](uid_t Owner) { return Owner == 0 || Owner == me; };
  const auto othersWrite = [](const struct stat& St) { return (St.st_mode & 022) != 0; };
  const auto stranger = [](const struct stat& St) {
    return " belongs to user " + std::to_string(St.st_uid) + ", not to you or root";
  };
  const auto writable = [](const struct stat& St) {
    return " can be written by others than you and root (mode " + ModeText(St.st_mode & 07777) +
           ")";
  };
  // The kernel's walk of the name, every part looked at: Folder is the folder reached so far,
  // with all the folders above it checked.
  std::string folder = "/";
  struct stat folderSt {};
  const auto enterRoot = [&] {
    folder = "/";
    return ::lstat("/", &folderSt) == 0;
  };
  if (!enterRoot()) return unchecked("/: " + ErrnoText(errno));
  if (!trusted(folderSt.st_uid))
    return "the folder /, in which " + Subject + " lies," + stranger(folderSt);
  if (othersWrite(folderSt))
    return "the folder /, in which " + Subject + " lies," + writable(folderSt);
  std::vector<std::string> parts;
  PushParts(name, parts);
  int links = 0;
  // Links followed, as the kernel follows them before it gives up (ELOOP).
  constexpr int kMaxLinks = 40;
  while (!parts.empty()) {
    const std::string part = parts.back();
    parts.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      folder = fs::path(folder).parent_path().string();
      if (::lstat(folder.c_str(), &folderSt) != 0)
        return unchecked(PostProgramShortText(folder) + ": " + ErrnoText(errno));
      continue;
    }
    const std::string entry = (folder == "/" ? folder : folder + "/") + part;
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0)
      return unchecked(PostProgramShortText(entry) + ": " + ErrnoText(errno));
    const bool isLink = S_ISLNK(st.st_mode), isFolder = S_ISDIR(st.st_mode);
    const bool last = parts.empty() && !isLink;
    const std::string what =
        isLink ? "the link " + entry + ", through which " + Subject + " is reached,"
               : "the folder " + entry + ", in which " + Subject + " lies,";
    // Others may write to the folder holding it: they could put another file in its place,
    // unless the sticky bit keeps them from renaming or removing an entry of the user or root.
    if (othersWrite(folderSt) && !((folderSt.st_mode & S_ISVTX) != 0 && trusted(st.st_uid))) {
      std::string text =
          "the folder " + folder + ", in which " + Subject + " lies," + writable(folderSt);
      if ((folderSt.st_mode & S_ISVTX) != 0)
        text += ", and " + entry + " in it belongs to user " + std::to_string(st.st_uid);
      return text;
    }
    if (isLink) {
      if (++links > kMaxLinks) return unchecked(entry + ": too many links");
      const fs::path target = fs::read_symlink(entry, ec);
      if (ec) return unchecked(entry + ": " + ec.message());
      if (target.is_absolute() && !enterRoot()) return unchecked("/: " + ErrnoText(errno));
      PushParts(target, parts);
      continue;
    }
    // The owner of a file or folder may change it, or its mode, at any time.
    if (!trusted(st.st_uid)) return (last ? Subject : what) + stranger(st);
    if (last) {
      if (othersWrite(st)) return Subject + writable(st);
      return {};
    }
    if (!isFolder) return unchecked(entry + ": not a folder");
    folder = entry;
    folderSt = st;
  }
  // The name ends in a folder reached by ".." or "." or a link: that folder is what it names.
  if (!trusted(folderSt.st_uid)) return Subject + stranger(folderSt);
  if (othersWrite(folderSt)) return Subject + writable(folderSt);
  return {};
}

TPostStepWords PostStepWords(bool ProgramIsEnv, const std::vector<std::string>& Arguments) {
  TPostStepWords words;
  words.Words = Arguments;
  TPostEnvStart start;
  if (ProgramIsEnv) {
    // As far as env takes them apart (what it refuses starts nothing): its settings, its
    // program and that program's arguments.
    if (post_env::TakeApartEnvArguments(Arguments, PostProgramEnvironment(), start).empty() &&
        start.Chdir) {
      // env changes to DIR after it set its variables and before it looks its program up: its
      // program starts there and reads the files its settings and arguments name there.
      words.Words = {*start.Chdir};
      ReadInEnvFolder(start, words);
      return words;
    }
    words.Words.insert(words.Words.end(), start.Assignments.begin(), start.Assignments.end());
    words.Words.insert(words.Words.end(), start.Arguments.begin(), start.Arguments.end());
  }
  words.Words = WithListEntries(std::move(words.Words));
  // An env after a launcher that changes its folder: what it reads is read there too.
  if (const auto nested = EnvChangingFolder(ProgramIsEnv ? start.Arguments : Arguments))
    ReadInEnvFolder(*nested, words);
  return words;
}

std::vector<TPostArgumentFile> PostStepFiles(const TPostStepWords& Words) {
  std::vector<TPostArgumentFile> files = PostArgumentFiles(Words.Words);
  if (Words.Folder)
    for (auto& f : PostArgumentFiles(Words.InFolder, Words.FolderFound))
      if (std::none_of(files.begin(), files.end(),
                       [&](const TPostArgumentFile& g) { return g.Name == f.Name; }))
        files.push_back(std::move(f));
  return files;
}

namespace {

// Why a folder in which a program is looked up or started (Name; relative: against the current
// folder) may not be used: it, or its way, fails the rules; one that is not there must lie in a
// folder that nobody else may write, so that nobody else can make it.
std::string FolderReason(const std::string& Name, const std::string& Subject) {
  struct stat st {};
  if (::lstat(Name.c_str(), &st) == 0 || errno != ENOENT)
    return PostUnsafePathReason(Name, Subject);
  std::error_code ec;
  const fs::path absolute = fs::absolute(Name, ec);
  if (ec) return Subject + " cannot be checked (" + ec.message() + ")";
  // Its first part that is not there is made in the folder that the parts before it reach.
  fs::path above;
  const fs::path reached = ReachedName(absolute, &above);
  if (std::string why =
          PostUnsafePathReason(above.string(), "the folder " + ReachedText(above) + ", in which " +
                                                   Subject + " could be made,");
      !why.empty())
    return why;
  if (reached.empty()) return Subject + " cannot be checked (its folder cannot be told)";
  // A ".." after a part that is not there leads back to a folder whose parts would be made.
  const fs::path rest = absolute.lexically_relative(above);
  if (std::none_of(rest.begin(), rest.end(), [](const fs::path& p) { return p == ".."; }))
    return {};
  return FolderReason(reached.string(), Subject);
}

}  // namespace

std::string PostSetPathReason(const std::string& Path, const std::string& Whose,
                              const std::string& Folder) {
  for (const auto& entry : post_env::PathFolders(Path)) {
    const std::string shown = PostProgramDisplayText(entry);
    std::error_code ec;
    // Checked as named: ".." after a link is the folder above the link's target.
    fs::path folder = entry.empty() ? (Folder.empty() ? fs::current_path(ec) : fs::path(Folder))
                      : Folder.empty() || entry.starts_with('/') ? fs::absolute(entry, ec)
                                                                 : fs::path(Folder) / entry;
    if (ec)
      return "the entry \"" + PostProgramDisplayText(entry, true) + "\" of " + Whose +
             " cannot be checked (" + ec.message() + ")";
    if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
    // An empty or relative entry is the folder it stands for where the program starts.
    const std::string subject =
        entry.starts_with('/') ? "the folder " + shown + " of " + Whose
                               : "the folder " + ReachedText(folder) + " (the entry \"" +
                                     PostProgramDisplayText(entry, true) + "\" of " + Whose + ")";
    if (std::string why = FolderReason(folder.string(), subject); !why.empty()) return why;
  }
  return {};
}

namespace {

constexpr const char* kUnknownFolders =
    ", the data file, whose folders cannot be checked before it is known";

// PostSetPathReason for every "PATH=" among List, against Folder.
std::string SetPathsReason(const std::vector<std::string>& List, const std::string& Folder,
                           const std::string& Path) {
  for (const auto& w : List) {
    if (!w.starts_with("PATH=")) continue;
    if (w.find(kFileNamePlaceholder) != std::string::npos)
      return Path + " holds " + kFileNamePlaceholder + kUnknownFolders;
    if (std::string why = PostSetPathReason(w.substr(5), Path, Folder); !why.empty()) return why;
  }
  return {};
}

// Why the folder that an env of Words changes to may not be used (Whose: "its arguments have"),
// or a PATH that is set there (Path: "the PATH that its arguments set"); empty when none.
std::string EnvFolderReason(const TPostStepWords& Words, const std::string& Whose,
                            const std::string& Path) {
  if (!Words.Folder) return {};
  // The folder env changes to is where its program is looked up and started.
  const std::string& dir = *Words.Folder;
  const std::string subject =
      "the folder " + PostProgramDisplayText(dir) + " to which " + Whose + " env change (-C)";
  if (dir.find(kFileNamePlaceholder) != std::string::npos)
    return subject + " holds " + kFileNamePlaceholder + kUnknownFolders;
  if (std::string why = FolderReason(dir, subject); !why.empty()) return why;
  // What is read there is checked by its name in the folder from here: a name that the program
  // can take there but that is too long for the system with the folder's is not checked.
  constexpr std::size_t kLongestName = PATH_MAX - 1;
  for (const auto& w : Words.InFolder)
    if (w.size() <= kLongestName && Words.FolderFound.size() + 1 + w.size() > kLongestName)
      return "the names read in " + subject +
             " cannot be checked (too long together with the folder's name)";
  return SetPathsReason(Words.InFolder, Words.FolderFound, Path);
}

}  // namespace

std::string PostStepPathReason(const TPostStepWords& Words) {
  const std::string path = "the PATH that its arguments set";
  if (std::string why = SetPathsReason(Words.Words, {}, path); !why.empty()) return why;
  return EnvFolderReason(Words, "its arguments have", path);
}

std::string PostProgramUnsafeReason(const std::string& ResolvedProgram,
                                    const TPostProgramFile& Program,
                                    const std::vector<TPostArgumentFile>& ArgumentFiles) {
  std::string reason = PostUnsafePathReason(
      ResolvedProgram, "the program " + PostProgramDisplayText(ResolvedProgram));
  const auto& starts = Program.Interpreters();
  const auto& pins = Program.Identity().Interpreters;
  for (std::size_t k = 0; reason.empty() && k < starts.size(); ++k) {
    const std::string shown = PostProgramDisplayText(starts[k].File);
    const std::string line =
        "the first line of " +
        (k == 0 ? std::string("the program")
                : "its interpreter " + PostProgramDisplayText(starts[k - 1].Name));
    if (starts[k].FoundByEnv) {
      // env as its line names it decides, by what it is, how the line is read.
      reason = PostUnsafePathReason(starts[k].Env.Env,
                                    "its interpreter " + PostProgramDisplayText(starts[k].Env.Env));
      // A PATH that the line sets, for env or a launcher after it, is the project's text: every
      // folder of it is held to the rules.
      for (const auto* words : {&starts[k].Env.Assignments, &starts[k].Env.Arguments})
        for (const auto& w : *words)
          if (reason.empty() && w.starts_with("PATH="))
            reason = PostSetPathReason(w.substr(5), "the PATH that " + line + " sets");
      // So is the folder that an env after it changes to, and a PATH that is set there.
      if (reason.empty())
        reason = EnvFolderReason(EnvLineWords(starts[k].Env), line + " has",
                                 "the PATH that " + line + " sets");
      // A file put into a folder that env searches first would be started instead.
      const std::vector<std::string> environment = EnvironmentAt(starts, k);
      const std::string& name = starts[k].Name;
      const std::string path =
          post_env::VariableOf(environment, "PATH").value_or(post_env::kDefaultExecPath);
      for (const auto& folder : post_env::PathFolders(path)) {
        if (!reason.empty() || name.find('/') != std::string::npos) break;
        if (post_env::ExecPathCandidate(folder, name) == starts[k].File) break;
        const fs::path dir(folder.empty() ? "." : folder);
        std::error_code ec;
        if (!fs::exists(dir, ec)) continue;
        reason = PostUnsafePathReason(
            dir.string(), "the folder " + PostProgramDisplayText(dir.string()) +
                              ", which env searches for " + PostProgramDisplayText(name) +
                              " before " + shown + ",");
      }
    }
    if (reason.empty()) reason = PostUnsafePathReason(starts[k].File, "its interpreter " + shown);
    if (k < pins.size())
      for (const auto& f : pins[k].LineFiles)
        if (reason.empty()) reason = ArgumentFileReason(f, line);
  }
  for (const auto& f : ArgumentFiles) {
    if (!reason.empty()) break;
    reason = ArgumentFileReason(f);
  }
  return reason;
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
  // With the reason why it may not run, when one of its files could be replaced by others.
  struct TKnown {
    TPostProgramIdentity Identity;
    std::string Unsafe;
    bool Env = false;
  };
  std::map<std::string, TKnown> identities;
  // So are the files of the same arguments.
  std::map<TPostStepWords, std::vector<TPostArgumentFile>> argumentFiles;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& s = Steps[i];
    if (s.MGPType != post_step::kExternalProgram) continue;
    TPostProgramCall c;
    c.Step = static_cast<std::int32_t>(i + 1);
    c.Program = s.MGPFileName;
    c.ExeArguments = s.ExeArguments;
    c.ResolvedProgram = ResolvePostProgram(s.MGPFileName);
    auto known = identities.find(c.ResolvedProgram);
    if (known == identities.end()) {
      const TPostProgramFile file(c.ResolvedProgram);
      std::string unsafe;
      if (!file.Identity().RealProgram.empty())
        unsafe = PostProgramUnsafeReason(c.ResolvedProgram, file, {});
      // A first line that cannot be followed (env's that cannot be taken apart) is refused too.
      // (One that cannot be read is listed as such.)
      const auto& pins = file.Identity().Interpreters;
      if (unsafe.empty() && !file.Identity().RealProgram.empty() && !file.Error().empty() &&
          (pins.empty() || !pins.back().ContentSha256.empty()))
        unsafe = file.Error();
      known =
          identities.emplace(c.ResolvedProgram, TKnown{file.Identity(), unsafe, file.Env()}).first;
    }
    const TPostProgramIdentity& id = known->second.Identity;
    c.Unsafe = known->second.Unsafe;
    c.RealProgram = id.RealProgram;
    c.ContentSha256 = id.ContentSha256;
    c.Interpreters = id.Interpreters;
    c.Arguments = PostProgramArguments(s.ExeArguments, "[FILENAME]");
    const TPostStepWords words = PostStepWords(known->second.Env, c.Arguments);
    auto files = argumentFiles.find(words);
    if (files == argumentFiles.end())
      files = argumentFiles.emplace(words, PostStepFiles(words)).first;
    c.ArgumentFiles = files->second;
    for (const auto& f : c.ArgumentFiles) {
      if (!c.Unsafe.empty()) break;
      c.Unsafe = ArgumentFileReason(f);
    }
    if (c.Unsafe.empty()) c.Unsafe = PostStepPathReason(words);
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
  // Appended only when some program is a "#!" script, so that the answers remembered for
  // projects of compiled programs still hold (one of a script asks once more).
  if (std::any_of(Calls.begin(), Calls.end(),
                  [](const TPostProgramCall& c) { return !c.Interpreters.empty(); })) {
    content += '\0';
    content += "interpreters bound to real file and content";
    for (const auto& c : Calls)
      for (const auto& i : c.Interpreters) {
        content += '\0';
        content += IntToStr(c.Step);
        content += '\0';
        content += i.FoundByEnv ? "env " : "";
        content += i.Name;
        // The line is in the content of the script that holds it; what env makes of it (the
        // ${NAME} it takes from the environment) is here too.
        if (!i.EnvLine.empty()) {
          content += '\0';
          content += i.EnvLine;
          for (const auto& a : i.EnvArguments) {
            content += '\0';
            content += a;
          }
        }
        // The files the line names (none for the lines pinned before they were).
        for (const auto& f : i.LineFiles) {
          content += '\0';
          content += "line file";
          for (const std::string* part : {&f.Name, &f.RealFile, &f.ContentSha256}) {
            content += '\0';
            content += *part;
          }
        }
        content += '\0';
        content += i.RealFile;
        content += '\0';
        content += i.ContentSha256;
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
  // Every name and argument is shown escaped: one line per step (and per file it reads), so
  // that no name can end the question early or forge a line of it.
  const auto shown = [](const std::string& text) { return PostProgramDisplayText(text); };
  const std::string unreadable = " (cannot be read now)";
  std::string text;
  if (!Calls.empty())
    text =
        "This post-analysis project starts the following programs on every data file it "
        "processes:\r";
  for (const auto& c : Calls) {
    text += "\rStep " + IntToStr(c.Step) + ": ";
    if (c.ResolvedProgram.empty()) {
      text += shown(c.Program) + " (not found; it will not be started)";
      continue;
    }
    text += shown(c.ResolvedProgram);
    if (c.RealProgram.empty())
      text += unreadable;
    else if (c.RealProgram != c.ResolvedProgram)
      text += " (" + shown(c.RealProgram) + ")";
    for (const auto& a : c.Arguments) text += " \"" + PostProgramDisplayText(a, true) + "\"";
    for (const auto& i : c.Interpreters) {
      text += "\r    runs with " + (i.RealFile.empty() ? shown(i.Name) : shown(i.RealFile));
      if (i.FoundByEnv && i.EnvLine.empty())
        text += " (" + shown(i.Name) + " on PATH, as /usr/bin/env finds it)";
      else if (i.FoundByEnv) {
        text += " (" + shown(i.Name) +
                (i.Name.find('/') == std::string::npos ? " on PATH, as env finds it" : "") +
                " for the first line \"#!" + PostProgramDisplayText(i.EnvLine, true) + "\"";
        if (i.EnvArguments.size() > 1) {
          text += ", with";
          for (std::size_t a = 1; a < i.EnvArguments.size(); ++a)
            text += " \"" + PostProgramDisplayText(i.EnvArguments[a], true) + "\"";
        }
        text += ")";
      } else if (!i.RealFile.empty() && i.RealFile != i.Name)
        text += " (" + shown(i.Name) + ")";
      if (i.ContentSha256.empty()) text += unreadable;
      for (const auto& f : i.LineFiles)
        text += "\r    reads " + shown(f.RealFile) +
                (f.ContentSha256.empty() ? unreadable : std::string());
    }
    for (const auto& f : c.ArgumentFiles)
      text += "\r    reads " +
              (f.Unchecked.empty() ? shown(f.RealFile) + (f.ContentSha256.empty() ? unreadable : "")
                                   : PostProgramShortText(f.Name) + " (cannot be checked)");
    if (!c.Unsafe.empty()) text += "\r    it will not be started: " + c.Unsafe;
  }
  if (!Exports.empty()) {
    // Each line says why it is listed: an output folder is fixed by its step project and may
    // also be the data file's folder or lie below it.
    text += std::string(Calls.empty() ? "" : "\r\r") +
            "This post-analysis project writes its results to these files and folders, which "
            "need your confirmation:\r";
    for (const auto& e : Exports) {
      text += "\rStep " + IntToStr(e.Step) + ": " + shown(e.Template);
      if (e.OutputFolder)
        text += " (the folder of the step's data file, the same for every data file)";
      else if (TemplateOutsideDataFolder(e.Template))
        text += " (outside the folder of the data file)";
      else
        text += " (a hidden file or folder)";
    }
  }
  text += "\r\r[FILENAME] stands for the data file. Allow this only if you trust the project.";
  if (!Calls.empty())
    text += std::string(
                " If a program, its interpreter or a file it reads changes, the project "
                "asks again. ") +
            kPostProgramsUncheckedSentence;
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
    permit.NothingToConfirm = !Approvals.IsApproved(permit.Fingerprint);
    return permit;
  }
  if (Prompt.Ask(PostProgramsQuestion(permit.Calls, permit.Exports), TPromptKind::Confirmation,
                 TPromptButtons::YesNo) != TPromptAnswer::Yes)
    return permit;
  Approvals.Approve(permit.Fingerprint);
  permit.Confirmed = true;
  return permit;
}

bool ApproveSavedPostProject(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                             TPostProgramApprovals& Approvals) {
  const std::vector<TPostProgramCall> calls = PostProgramCalls(Steps);
  if (!calls.empty() || !PostExportTargets(Steps).empty()) return false;
  Approvals.Approve(PostProgramsFingerprint(Steps, calls));
  return true;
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
  permit.NothingToConfirm =
      permit.Confirmed && !AllowAll && !(Approvals && Approvals->IsApproved(permit.Fingerprint));
  permit.HowToPermit =
      std::string(
          "Allow the programs and exports of this project in the Post Analyses window, or start "
          "with the option ") +
      kAllowProgramsOption + " to allow them";
  return permit;
}
