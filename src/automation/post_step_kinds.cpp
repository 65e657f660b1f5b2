#include "automation/post_step_kinds.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "automation/post_analysis_project.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {

// MGPType -1: the program is started with the step's input in its arguments, when the user
// confirmed it for this project; the run does not wait for it.
void RunExternalProgramStep(TPostStepRun& run) {
  const TDataAcqPostAnalysisOptions& step = run.Step;
  TPostStepOutcome& so = run.Outcome;
  const TPostProgramPermit& programs = run.Programs();
  const TPostProgramCall* call = programs.Find(run.Index, step);
  if (!call) {
    const bool known =
        std::any_of(programs.Calls.begin(), programs.Calls.end(), [&](const TPostProgramCall& c) {
          return c.Step == so.Step && c.Program == step.MGPFileName &&
                 c.ExeArguments == step.ExeArguments && c.ResolvedProgram.empty();
        });
    so.Text = known ? "The program " + step.MGPFileName + " was not found; it was not started"
                    : "The program " + step.MGPFileName +
                          " was not confirmed for this post-analysis project; it was not "
                          "started";
    if (!known && !programs.HowToPermit.empty()) so.Text += ". " + programs.HowToPermit;
    return;
  }
  // The permit holds the file the name stood for and its content when it was confirmed: a link
  // pointed at another program, or a program replaced since, asks again.
  const TPostProgramIdentity now = PostProgramIdentity(call->ResolvedProgram);
  if (now.RealProgram.empty() || now.RealProgram != call->RealProgram ||
      now.ContentSha256 != call->ContentSha256) {
    so.Text = "The program " + step.MGPFileName +
              (now.RealProgram.empty() ? std::string(" cannot be read")
                                       : " (now " + now.RealProgram + ")") +
              " is not the program that was confirmed for this post-analysis project; it was not "
              "started. Confirm the project again";
    return;
  }
  const auto args = PostProgramArguments(step.ExeArguments, run.Input);
  std::string line = run.Title + ": starting " + now.RealProgram;
  for (const auto& a : args) line += " \"" + a + "\"";
  run.Log(run.DataFileName + ": " + line);
  so.Succeeded = run.StartProgram(now.RealProgram, args);
  so.Text = so.Succeeded ? "Started" : "The program could not be started";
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
