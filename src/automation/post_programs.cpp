#include "automation/post_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

std::string PostProgramDisplayText(const std::string& Text, bool Quoted) {
  std::string out;
  out.reserve(Text.size());
  AppendControlCharactersEscaped(out, Text, true, Quoted);
  return out;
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

std::string ErrnoText(int e) { return std::system_category().message(e); }

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

namespace {

// A file opened for reading and hashed through that descriptor. Fd is the caller's to close; it
// is -1 when Error is set.
struct THashedFile {
  int Fd = -1;
  std::string RealFile, ContentSha256, Head, Error;
  std::int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
};

// What the kernel reads of a file for its "#!" line.
constexpr std::size_t kShebangBytes = 256;
// The kernel follows at most 5 interpreters from one start of a program (then ELOOP).
constexpr std::size_t kMaxInterpreters = 5;

THashedFile OpenAndHash(const std::string& Name) {
  THashedFile f;
  std::error_code ec;
  const fs::path real = fs::canonical(Name, ec);
  if (ec) {
    f.Error = ec.message();
    return f;
  }
  const auto fail = [&](std::string why) {
    f.Error = std::move(why);
    if (f.Fd >= 0) close(f.Fd);
    f.Fd = -1;
    return f;
  };
  // Not blocking on a FIFO put in the file's place; the file must be a regular one.
  f.Fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (f.Fd < 0) return fail(ErrnoText(errno));
  struct stat st {};
  if (fstat(f.Fd, &st) != 0) return fail(ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxProgramBytes) return fail("larger than 1 GiB");
  fcntl(f.Fd, F_SETFL, fcntl(f.Fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(f.Fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ErrnoText(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes.size()) return fail("it changed while it was read");
  f.Size = st.st_size;
  f.Device = st.st_dev;
  f.Inode = st.st_ino;
  f.MtimeNs = Nanoseconds(st.st_mtim);
  f.CtimeNs = Nanoseconds(st.st_ctim);
  f.RealFile = real.string();
  f.ContentSha256 = Sha256Hex(bytes);
  f.Head = bytes.substr(0, kShebangBytes);
  return f;
}

// The interpreter line of a file that begins with "#!", split as the kernel splits it: within
// the first 256 bytes, the name after "#!" and blanks up to a blank, tab or NUL, and the rest of
// the line without its outer blanks as one optional argument. Invalid when no name can be told
// (none at all, or a name cut off by the end of those bytes).
struct TShebang {
  bool Valid = false;
  std::string Name;
  std::optional<std::string> Argument;
};

TShebang ParseShebang(std::string Head) {
  Head.resize(kShebangBytes, '\0');
  constexpr std::size_t none = std::string::npos, last = kShebangBytes - 1;
  const auto blank = [&](std::size_t i) { return Head[i] == ' ' || Head[i] == '\t'; };
  const auto nonBlank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to; ++i)
      if (!blank(i)) return i;
    return none;
  };
  const auto terminator = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to; ++i)
      if (blank(i) || Head[i] == '\0') return i;
    return none;
  };
  TShebang line;
  std::size_t end = Head.find('\n');
  if (end == none) {
    const std::size_t first = nonBlank(2, last);
    if (first == none || terminator(first, last) == none) return line;
    end = last;
  }
  while (blank(end - 1)) --end;
  const std::size_t name = nonBlank(2, end);
  if (name == none || name == end) return line;
  const std::size_t sep = terminator(name, end);
  std::size_t arg = none;
  if (sep != none && Head[sep] != '\0') arg = nonBlank(sep, end);
  line.Name = Head.substr(name, (arg != none || sep != none ? sep : end) - name);
  line.Valid = !line.Name.empty();
  if (arg != none) {
    const std::size_t stop = std::min(end, Head.find('\0', arg));
    line.Argument = Head.substr(arg, stop - arg);
  }
  return line;
}

// glibc's execvp searches these folders when the environment has no PATH.
constexpr const char* kDefaultExecPath = "/bin:/usr/bin";

bool NamesVariable(std::string_view Entry, std::string_view Name) {
  return Entry.size() > Name.size() && Entry.substr(0, Name.size()) == Name &&
         Entry[Name.size()] == '=';
}

std::optional<std::string> VariableOf(const std::vector<std::string>& Environment,
                                      std::string_view Name) {
  for (const auto& e : Environment)
    if (NamesVariable(e, Name)) return e.substr(Name.size() + 1);
  return std::nullopt;
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

// The name execvp tries for Name in one folder of PATH: an empty entry stands for the current
// folder and gives the name as it is.
std::string ExecPathCandidate(const std::string& Folder, const std::string& Name) {
  return Folder.empty() ? Name : Folder + "/" + Name;
}

// The folders of a PATH value, in order, empty entries included.
std::vector<std::string> PathFolders(const std::string& Path) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= Path.size()) {
    std::size_t end = Path.find(':', start);
    if (end == std::string::npos) end = Path.size();
    folders.push_back(Path.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

// The file that env's execvp starts for Name with Path (none: the environment has no PATH): a
// name with a '/' as it is (against the current folder), else the first executable regular file
// of that name in the folders of PATH.
std::string FindAsEnvWould(const std::string& Name, const std::optional<std::string>& Path) {
  if (Name.empty()) return {};
  if (Name.find('/') != std::string::npos) return Name;
  for (const auto& folder : PathFolders(Path.value_or(kDefaultExecPath))) {
    std::string candidate = ExecPathCandidate(folder, Name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

// Whether an opened interpreter is this system's env: the same file as /usr/bin/env or
// /bin/env (a link, a hard link, another spelling), or a copy of it.
bool IsSystemEnv(const THashedFile& File) {
  for (const char* env : {"/usr/bin/env", "/bin/env"}) {
    struct stat st {};
    if (::stat(env, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_dev == File.Device && st.st_ino == File.Inode) return true;
    if (st.st_size != File.Size) continue;
    const THashedFile reference = OpenAndHash(env);
    if (reference.Fd >= 0) close(reference.Fd);
    if (!reference.ContentSha256.empty() && reference.ContentSha256 == File.ContentSha256)
      return true;
  }
  return false;
}

// env's -S: Text split into arguments as env splits it (blanks outside quotes separate; '...'
// keeps everything but \\ and \'; "..." takes escapes and ${NAME}; \_ separates outside quotes
// and is a blank inside them; # at the start of an argument and \c end the text; ${NAME} is
// taken from Environment, the environment env has). Env's own message when it refuses the text.
std::string SplitAsEnv(const std::string& Text, const std::vector<std::string>& Environment,
                       std::vector<std::string>& Words) {
  bool single = false, dbl = false, separated = true;
  const auto startWord = [&] {
    if (separated) Words.emplace_back();
    separated = false;
  };
  std::size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i];
    switch (c) {
      case '\'':
        if (dbl) break;
        single = !single;
        startWord();
        ++i;
        continue;
      case '"':
        if (single) break;
        dbl = !dbl;
        startWord();
        ++i;
        continue;
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        if (single || dbl) break;
        separated = true;
        i = std::min(Text.size(), Text.find_first_not_of(" \t\n\v\f\r", i));
        continue;
      case '#':
        if (!separated) break;
        i = Text.size();  // a comment to the end of the text
        continue;
      case '\\': {
        const char next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        if (single && next != '\\' && next != '\'') break;
        ++i;
        switch (next) {
          case '"':
          case '#':
          case '$':
          case '\'':
          case '\\':
            c = next;
            break;
          case '_':
            if (!dbl) {
              ++i;
              separated = true;
              continue;
            }
            c = ' ';
            break;
          case 'c':
            if (dbl) return "'\\c' must not appear in double-quoted -S string";
            i = Text.size();
            continue;
          case 'f':
            c = '\f';
            break;
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case 't':
            c = '\t';
            break;
          case 'v':
            c = '\v';
            break;
          case '\0':
            return "invalid backslash at end of string in -S";
          default:
            return std::string("invalid sequence '\\") + next + "' in -S";
        }
        break;
      }
      case '$': {
        if (single) break;
        const auto alpha = [](char ch) {
          return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
        };
        const auto alnum = [&](char ch) { return alpha(ch) || (ch >= '0' && ch <= '9'); };
        std::size_t end = i + 2;
        if (i + 2 < Text.size() && Text[i + 1] == '{' && alpha(Text[i + 2]))
          while (end < Text.size() && alnum(Text[end])) ++end;
        if (end == i + 2 || end >= Text.size() || Text[end] != '}')
          return "only ${VARNAME} expansion is supported, error at: " + Text.substr(i);
        if (const auto value = VariableOf(Environment, Text.substr(i + 2, end - i - 2))) {
          startWord();
          Words.back() += *value;
        }
        i = end + 1;
        continue;
      }
      default:
        break;
    }
    startWord();
    Words.back() += c;
    ++i;
  }
  if (single || dbl) return "no terminating quote in -S string";
  return {};
}

// The options of GNU env; Argument: 0 none, 1 required, 2 optional (only as "--name=value").
// Those not taken apart here (Modelled false) refuse the line: they change what runs, or where,
// or what env does instead, and env is not started.
struct TEnvOption {
  const char* Long;
  char Short;
  int Argument;
  bool Modelled;
};
constexpr TEnvOption kEnvOptions[] = {
    {"argv0", 'a', 1, false},       {"ignore-environment", 'i', 0, true},
    {"null", '0', 0, false},        {"unset", 'u', 1, true},
    {"chdir", 'C', 1, false},       {"split-string", 'S', 1, true},
    {"block-signal", 0, 2, false},  {"default-signal", 0, 2, false},
    {"ignore-signal", 0, 2, false}, {"list-signal-handling", 0, 0, false},
    {"debug", 'v', 0, false},       {"help", 0, 0, false},
    {"version", 0, 0, false},
};

// The argument of a "#!" line that names env, taken apart as env takes apart its argument
// vector (the line's argument as one word, then the script's name, which must not be reached):
// options as getopt_long with '+' reads them, a -S text split and read again from the front,
// then "-", NAME=value settings and the program with its arguments. The reason why the line is
// refused, or empty.
std::string TakeApartEnvLine(const std::optional<std::string>& Argument,
                             const std::vector<std::string>& Environment, TPostEnvStart& Start) {
  std::vector<std::string> words;
  if (Argument) words.push_back(*Argument);
  constexpr const char* noProgram = "it gives env no program to start";
  const auto notTaken = [](const std::string& Option) {
    return "env's option " + Option + " is not taken apart here";
  };
  std::size_t at = 0;
  // Applies one option; the reason when it refuses the line.
  const auto apply = [&](const TEnvOption& o, const std::string& Shown,
                         const std::string& Value) -> std::string {
    if (!o.Modelled) return notTaken(Shown);
    if (o.Short == 'i') {
      Start.IgnoreEnvironment = true;
    } else if (o.Short == 'u') {
      if (Value.empty() || Value.find('=') != std::string::npos)
        return "cannot unset '" + Value + "': Invalid argument";
      Start.Unset.push_back(Value);
    } else {
      std::vector<std::string> split;
      if (std::string why = SplitAsEnv(Value, Environment, split); !why.empty()) return why;
      split.insert(split.end(), words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
      words = std::move(split);
      at = 0;
    }
    return {};
  };
  while (at < words.size()) {
    const std::string w = words[at];
    if (w == "--") {
      ++at;
      break;
    }
    if (w.size() < 2 || w[0] != '-') break;
    ++at;
    if (w[1] == '-') {
      const std::size_t eq = w.find('=');
      const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const TEnvOption* option = nullptr;
      int matches = 0;
      for (const auto& o : kEnvOptions) {
        const std::string_view l(o.Long);
        if (l == name) {
          option = &o;
          matches = 1;
          break;
        }
        if (l.starts_with(name)) {
          option = &o;
          ++matches;
        }
      }
      if (matches == 0) return "unrecognized option '--" + name + "'";
      if (matches > 1) return "option '--" + name + "' is ambiguous";
      const std::string shown = std::string("--") + option->Long;
      std::string value;
      if (eq != std::string::npos) {
        if (option->Argument == 0) return "option '" + shown + "' doesn't allow an argument";
        value = w.substr(eq + 1);
      } else if (option->Argument == 1) {
        if (at == words.size()) return "option '" + shown + "' requires an argument";
        value = words[at++];
      }
      if (std::string why = apply(*option, shown, value); !why.empty()) return why;
      continue;
    }
    for (std::size_t k = 1; k < w.size(); ++k) {
      const char c = w[k];
      if (c == ' ' || c == '\t')
        return std::string("invalid option -- '") + c +
               "' (use -S to pass options in a first line)";
      const auto* option =
          std::find_if(std::begin(kEnvOptions), std::end(kEnvOptions),
                       [&](const TEnvOption& o) { return o.Short != 0 && o.Short == c; });
      if (option == std::end(kEnvOptions)) return std::string("invalid option -- '") + c + "'";
      std::string value;
      if (option->Argument == 1) {
        if (k + 1 < w.size())
          value = w.substr(k + 1);
        else if (at < words.size())
          value = words[at++];
        else
          return std::string("option requires an argument -- '") + c + "'";
        k = w.size();
      }
      if (std::string why = apply(*option, std::string("-") + c, value); !why.empty()) return why;
      if (option->Short == 'S') break;  // the words are read again from the front
    }
  }
  if (at < words.size() && words[at] == "-") {
    Start.IgnoreEnvironment = true;
    ++at;
  }
  while (at < words.size() && words[at].find('=') != std::string::npos)
    Start.Assignments.push_back(words[at++]);
  if (at == words.size()) return noProgram;
  Start.Arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  return {};
}

// "#!/usr/bin/env NAME" with a plain NAME: the form whose pinned interpreter says no more than
// the name env looks up.
bool PlainEnvLine(const std::string& Env, const std::optional<std::string>& Argument) {
  if (Env != "/usr/bin/env" && Env != "/bin/env") return false;
  if (!Argument || Argument->empty()) return false;
  const std::string& a = *Argument;
  return a[0] != '-' && a.find_first_of(" \t=") == std::string::npos;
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
  // The interpreters, each read and hashed as the program: the one of the first line, and the
  // one of that interpreter's first line while it is a script too. env is not one of them: what
  // it would start, with the environment it would give, is.
  std::vector<TPostLaunchInterpreter> chain;
  std::vector<std::string> environment = ProcessEnvironment();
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
    const TShebang line = ParseShebang(head);
    if (!line.Valid) {
      error_ = "the first line of " + whose + " names no interpreter";
      return;
    }
    TPostInterpreter pin;
    TPostLaunchInterpreter start;
    THashedFile h = OpenAndHash(line.Name);
    if (h.Error.empty() && IsSystemEnv(h)) {
      close(h.Fd);
      start.Env.Env = line.Name;
      if (const std::string why = TakeApartEnvLine(line.Argument, environment, start.Env);
          !why.empty()) {
        error_ = "the first line of " + whose + " cannot be taken apart as env takes it apart (" +
                 PostProgramDisplayText(why) + ")";
        return;
      }
      ApplyPostEnvStart(start.Env, environment);
      pin.Name = start.Name = start.Env.Arguments[0];
      pin.FoundByEnv = start.FoundByEnv = true;
      if (!PlainEnvLine(line.Name, line.Argument)) {
        pin.EnvLine = line.Name + (line.Argument ? " " + *line.Argument : std::string());
        pin.EnvArguments = start.Env.Arguments;
      }
      start.File = FindAsEnvWould(pin.Name, VariableOf(environment, "PATH"));
      if (start.File.empty()) {
        identity_.Interpreters.push_back(pin);
        error_ =
            "its interpreter " + PostProgramDisplayText(pin.Name) + " is found nowhere on PATH";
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

void ApplyPostEnvStart(const TPostEnvStart& Start, std::vector<std::string>& Environment) {
  // As env does it: -i empties the environment, else -u removes each variable; then the
  // settings replace a variable of that name or add one.
  if (Start.IgnoreEnvironment)
    Environment.clear();
  else
    for (const auto& name : Start.Unset)
      std::erase_if(Environment, [&](const std::string& e) { return NamesVariable(e, name); });
  for (const auto& a : Start.Assignments) {
    const std::string_view name(a.data(), a.find('='));
    const auto same = std::find_if(Environment.begin(), Environment.end(),
                                   [&](const std::string& e) { return NamesVariable(e, name); });
    if (same != Environment.end())
      *same = a;
    else
      Environment.push_back(a);
  }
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
    if (fs::is_regular_file(st)) {
      const THashedFile h = OpenAndHash(f.RealFile);
      if (h.Fd >= 0) close(h.Fd);
      f.ContentSha256 = h.ContentSha256;
    } else
      f.ContentSha256 = fs::is_directory(st) ? "folder" : "special";
    files.push_back(std::move(f));
  }
  return files;
}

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

std::string ModeText(mode_t Mode) {
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, Mode >>= 3) text[static_cast<std::size_t>(i)] += Mode & 7;
  return text;
}

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
        return unchecked(folder + ": " + ErrnoText(errno));
      continue;
    }
    const std::string entry = (folder == "/" ? folder : folder + "/") + part;
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) return unchecked(entry + ": " + ErrnoText(errno));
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

std::string PostProgramUnsafeReason(const std::string& ResolvedProgram,
                                    const TPostProgramFile& Program,
                                    const std::vector<TPostArgumentFile>& ArgumentFiles) {
  std::string reason = PostUnsafePathReason(
      ResolvedProgram, "the program " + PostProgramDisplayText(ResolvedProgram));
  const auto& starts = Program.Interpreters();
  for (std::size_t k = 0; reason.empty() && k < starts.size(); ++k) {
    const std::string shown = PostProgramDisplayText(starts[k].File);
    if (starts[k].FoundByEnv) {
      // env as its line names it decides, by what it is, how the line is read.
      reason = PostUnsafePathReason(starts[k].Env.Env,
                                    "its interpreter " + PostProgramDisplayText(starts[k].Env.Env));
      // A file put into a folder that env searches first would be started instead.
      std::vector<std::string> environment = ProcessEnvironment();
      for (std::size_t e = 0; e <= k; ++e)
        if (starts[e].FoundByEnv) ApplyPostEnvStart(starts[e].Env, environment);
      const std::string& name = starts[k].Name;
      const std::string path = VariableOf(environment, "PATH").value_or(kDefaultExecPath);
      for (const auto& folder : PathFolders(path)) {
        if (!reason.empty() || name.find('/') != std::string::npos) break;
        if (ExecPathCandidate(folder, name) == starts[k].File) break;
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
  }
  for (const auto& f : ArgumentFiles) {
    if (!reason.empty()) break;
    reason = PostUnsafePathReason(
        f.Name, "the file " + PostProgramDisplayText(f.Name) + " named in its arguments");
  }
  return reason;
}

namespace {

// The environment that env gives interpreter K of a chain: the process's, changed by every env
// up to K.
std::vector<std::string> EnvironmentAt(const std::vector<TPostLaunchInterpreter>& Chain,
                                       std::size_t K) {
  std::vector<std::string> environment = ProcessEnvironment();
  for (std::size_t i = 0; i <= K && i < Chain.size(); ++i)
    if (Chain[i].FoundByEnv) ApplyPostEnvStart(Chain[i].Env, environment);
  return environment;
}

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
  std::map<std::string, std::pair<TPostProgramIdentity, std::string>> identities;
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
      known = identities.emplace(c.ResolvedProgram, std::make_pair(file.Identity(), unsafe)).first;
    }
    const TPostProgramIdentity& id = known->second.first;
    c.Unsafe = known->second.second;
    c.RealProgram = id.RealProgram;
    c.ContentSha256 = id.ContentSha256;
    c.Interpreters = id.Interpreters;
    c.Arguments = PostProgramArguments(s.ExeArguments, "[FILENAME]");
    auto files = argumentFiles.find(c.Arguments);
    if (files == argumentFiles.end())
      files = argumentFiles.emplace(c.Arguments, PostArgumentFiles(c.Arguments)).first;
    c.ArgumentFiles = files->second;
    for (const auto& f : c.ArgumentFiles) {
      if (!c.Unsafe.empty()) break;
      c.Unsafe = PostUnsafePathReason(
          f.Name, "the file " + PostProgramDisplayText(f.Name) + " named in its arguments");
    }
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
    }
    for (const auto& f : c.ArgumentFiles)
      text += "\r    reads " + shown(f.RealFile) +
              (f.ContentSha256.empty() ? unreadable : std::string());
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
