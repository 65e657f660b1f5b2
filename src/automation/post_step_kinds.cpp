#include "automation/post_step_kinds.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "automation/post_analysis_project.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {

// The name of the first file of From that is not so in In (changed, gone or new), else empty.
std::string FirstDifferentFile(const std::vector<TPostArgumentFile>& From,
                               const std::vector<TPostArgumentFile>& In) {
  for (const auto& f : From)
    if (std::find(In.begin(), In.end(), f) == In.end()) return f.Name;
  return {};
}

// MGPType -1: the program is started with the step's input in its arguments, when the user
// confirmed it for this project; the run does not wait for it.
void RunExternalProgramStep(TPostStepRun& run) {
  const TDataAcqPostAnalysisOptions& step = run.Step;
  TPostStepOutcome& so = run.Outcome;
  const TPostProgramPermit& programs = run.Programs();
  const TPostProgramCall* call = programs.Find(run.Index, step);
  // Names are shown escaped: a line break or an escape sequence in them stays visible.
  const std::string name = PostProgramDisplayText(step.MGPFileName);
  if (!call) {
    const bool known =
        std::any_of(programs.Calls.begin(), programs.Calls.end(), [&](const TPostProgramCall& c) {
          return c.Step == so.Step && c.Program == step.MGPFileName &&
                 c.ExeArguments == step.ExeArguments && c.ResolvedProgram.empty();
        });
    so.Text = known ? "The program " + name + " was not found; it was not started"
                    : "The program " + name +
                          ", as it and the files its arguments name are now, was not confirmed "
                          "for this post-analysis project; it was not started";
    if (!known && !programs.HowToPermit.empty()) so.Text += ". " + programs.HowToPermit;
    return;
  }
  // The permit holds the file the name stood for, its content, its interpreters and the files
  // its arguments named when it was given: a link pointed at another program, a program, an
  // interpreter or such a file changed since asks again. The program is started by its real
  // file, which must still be the one read and hashed here.
  const std::string since = programs.ByOption ? " after the post analysis started"
                                              : " after this post-analysis project was confirmed";
  const std::string again = programs.ByOption              ? std::string()
                            : programs.HowToPermit.empty() ? "; confirm the project again to run it"
                                                           : ". " + programs.HowToPermit;
  const TPostProgramFile program(call->ResolvedProgram);
  const TPostProgramIdentity& now = program.Identity();
  if (now.RealProgram.empty()) {
    so.Text =
        "The program " + name + " cannot be read (" + program.Error() + ") and was not started";
    return;
  }
  // A program, interpreter or argument file that someone else than the user and root could
  // replace is refused whatever its content: between this check and its start another file
  // could take its name. The others are started by their names once checked.
  // (A confirmed argument file that is gone is told below as changed.)
  const TPostStepWords words = PostStepWords(program.Env(), call->Arguments);
  const std::vector<TPostArgumentFile> files = PostStepFiles(words);
  std::string unsafe = PostProgramUnsafeReason(call->ResolvedProgram, program, files);
  if (unsafe.empty()) unsafe = PostStepPathReason(words);
  if (!unsafe.empty()) {
    so.Text = "The program " + name + " was not started: " + unsafe;
    return;
  }
  if (now.RealProgram != call->RealProgram || now.ContentSha256 != call->ContentSha256) {
    so.Text = "The program " + name + " was changed" + since +
              (now.RealProgram != call->RealProgram
                   ? " (it now stands for " + PostProgramDisplayText(now.RealProgram) + ")"
                   : std::string()) +
              " and was not started" + again;
    return;
  }
  if (now.Interpreters != call->Interpreters) {
    // The first interpreter that differs, as it was confirmed (or as it is now, when it was not
    // there then).
    std::size_t i = 0;
    while (i < now.Interpreters.size() && i < call->Interpreters.size() &&
           now.Interpreters[i] == call->Interpreters[i])
      ++i;
    if (i < now.Interpreters.size() && i < call->Interpreters.size()) {
      // The same interpreter whose line names a file that changed.
      TPostInterpreter was = call->Interpreters[i], is = now.Interpreters[i];
      was.LineFiles.clear();
      is.LineFiles.clear();
      if (was == is) {
        const auto& confirmed = call->Interpreters[i].LineFiles;
        const auto& current = now.Interpreters[i].LineFiles;
        std::string file = FirstDifferentFile(confirmed, current);
        if (file.empty()) file = FirstDifferentFile(current, confirmed);
        so.Text = "The file " + PostProgramDisplayText(file) + " named in the first line of " +
                  (i == 0 ? "the program " + name
                          : "the interpreter " +
                                PostProgramDisplayText(call->Interpreters[i - 1].RealFile) +
                                " of the program " + name) +
                  " was changed" + since + ", so the program was not started" + again;
        return;
      }
    }
    const TPostInterpreter& changed =
        i < call->Interpreters.size() ? call->Interpreters[i] : now.Interpreters[i];
    const std::string& file = changed.RealFile.empty() ? changed.Name : changed.RealFile;
    so.Text = "The interpreter " + PostProgramDisplayText(file) + " of the program " + name +
              " was changed" + since + ", so the program was not started" + again;
    return;
  }
  if (!program.Error().empty()) {
    // An interpreter that cannot be read, or a first line that cannot be followed.
    const auto& pins = now.Interpreters;
    so.Text = !pins.empty() && pins.back().ContentSha256.empty()
                  ? "The program " + name + " cannot be read (" + program.Error() +
                        ") and was not started"
                  : "The program " + name + " was not started: " + program.Error();
    return;
  }
  if (files != call->ArgumentFiles) {
    // The first file that differs: a confirmed one changed or gone, or one named only now.
    std::string changed = FirstDifferentFile(call->ArgumentFiles, files);
    if (changed.empty()) changed = FirstDifferentFile(files, call->ArgumentFiles);
    so.Text = "The file " + PostProgramShortText(changed) +
              " named in the arguments of the program " + name + " was changed" + since +
              ", so the program was not started" + again;
    return;
  }
  if (program.ChangedSinceRead()) {
    so.Text = "The program " + name + " was written to while it was checked and was not started";
    return;
  }
  TPostProgramLaunch launch;
  launch.Program = now.RealProgram;
  launch.Fd = program.Fd();
  launch.Interpreters = program.Interpreters();
  launch.Arguments = PostProgramArguments(step.ExeArguments, run.Input);
  std::string line = run.Title + ": starting " + PostProgramDisplayText(now.RealProgram);
  for (const auto& a : launch.Arguments) line += " \"" + PostProgramDisplayText(a, true) + "\"";
  run.Log(run.DataFileName + ": " + line);
  std::string why;
  so.Succeeded = run.StartProgram(launch, why);
  // The reason the system gave (E2BIG for arguments longer than a program may take).
  so.Text = so.Succeeded  ? "Started"
            : why.empty() ? "The program could not be started"
                          : "The program could not be started: " + why;
  // A tool that the program calls from a folder left out of its PATH is not found there (the
  // program's own affair, which this run does not wait for): the report says which and why.
  if (const std::string left = PostLeftOutPathText(); so.Succeeded && !left.empty())
    so.Text += ". " + left;
}

TPostStepKind ExternalProgramStepKind() {
  TPostStepKind k;
  k.Types = {post_step::kExternalProgram};
  k.Name = "External Program";
  k.Run = RunExternalProgramStep;
  return k;
}

const TPostStepKinds* installedKinds = nullptr;

}  // namespace

std::vector<std::string> PostProgramArguments(const std::string& ExeArguments,
                                              const std::string& InputFile) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, have = false;
  for (std::size_t i = 0; i < ExeArguments.size(); ++i) {
    const char c = ExeArguments[i];
    if (quoted) {
      if (c != '"') {
        current += c;
      } else if (i + 1 < ExeArguments.size() && ExeArguments[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) args.push_back(std::move(current));
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have) args.push_back(std::move(current));
  const std::string name =
      !InputFile.empty() && InputFile.front() == '-' ? "./" + InputFile : InputFile;
  for (auto& a : args) a = ReplaceFileNamePlaceholder(a, name);
  return args;
}

TPostStepKinds::TPostStepKinds() { kinds_.push_back(ExternalProgramStepKind()); }

void TPostStepKinds::Add(TPostStepKind Kind) {
  for (const std::int32_t t : Kind.Types)
    for (auto& k : kinds_) std::erase(k.Types, t);
  std::erase_if(kinds_, [](const TPostStepKind& k) { return k.Types.empty(); });
  kinds_.push_back(std::move(Kind));
}

const TPostStepKind* TPostStepKinds::Find(std::int32_t MGPType) const {
  for (const auto& k : kinds_)
    if (std::find(k.Types.begin(), k.Types.end(), MGPType) != k.Types.end()) return &k;
  return nullptr;
}

bool TPostStepKinds::HasDataType(const std::string& ProjectType) const {
  return std::any_of(kinds_.begin(), kinds_.end(), [&](const TPostStepKind& k) {
    return k.DataTypeFits && k.ProjectType == ProjectType;
  });
}

const TPostStepKind* TPostStepKinds::FindProject(const std::string& ProjectType,
                                                 std::int32_t DataType) const {
  for (const auto& k : kinds_)
    if (k.ProjectType == ProjectType && (!k.DataTypeFits || k.DataTypeFits(DataType))) return &k;
  return nullptr;
}

const TPostStepKinds& InstalledPostStepKinds() {
  static const TPostStepKinds externalProgramOnly;
  return installedKinds ? *installedKinds : externalProgramOnly;
}

void InstallPostStepKinds(const TPostStepKinds& Kinds) { installedKinds = &Kinds; }
