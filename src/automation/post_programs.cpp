#include "automation/post_programs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/sha256.h"

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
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
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& s = Steps[i];
    if (s.MGPType != post_step::kExternalProgram) continue;
    TPostProgramCall c;
    c.Step = static_cast<std::int32_t>(i + 1);
    c.Program = s.MGPFileName;
    c.ExeArguments = s.ExeArguments;
    c.ResolvedProgram = ResolvePostProgram(s.MGPFileName);
    c.Arguments = PostProgramArguments(s.ExeArguments, "[FILENAME]");
    calls.push_back(std::move(c));
  }
  return calls;
}

std::string PostProgramsFingerprint(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                    const std::vector<TPostProgramCall>& Calls) {
  std::string content = PostAnalysisProjectBytes(Steps, 0, MarelogVersion);
  for (const auto& c : Calls) {
    content += '\0';
    content += c.ResolvedProgram;
  }
  return Sha256Hex(content);
}

std::string PostProgramsQuestion(const std::vector<TPostProgramCall>& Calls) {
  std::string text =
      "This post-analysis project starts the following programs on every data file it "
      "processes:\r";
  for (const auto& c : Calls) {
    text += "\rStep " + IntToStr(c.Step) + ": ";
    if (c.ResolvedProgram.empty()) {
      text += c.Program + " (not found; it will not be started)";
      continue;
    }
    text += c.ResolvedProgram;
    for (const auto& a : c.Arguments) text += " \"" + a + "\"";
  }
  text +=
      "\r\r[FILENAME] stands for the data file. Run these programs only if you trust the "
      "project.\rAllow these programs to run?";
  return text;
}

TPostProgramPermit ConfirmPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                       TUserPrompt& Prompt, TPostProgramApprovals& Approvals) {
  TPostProgramPermit permit;
  permit.Calls = PostProgramCalls(Steps);
  permit.Fingerprint = PostProgramsFingerprint(Steps, permit.Calls);
  if (permit.Calls.empty() || Approvals.IsApproved(permit.Fingerprint)) {
    permit.Confirmed = true;
    return permit;
  }
  if (Prompt.Ask(PostProgramsQuestion(permit.Calls), TPromptKind::Confirmation,
                 TPromptButtons::YesNo) != TPromptAnswer::Yes)
    return permit;
  Approvals.Approve(permit.Fingerprint);
  permit.Confirmed = true;
  return permit;
}

TPostProgramPermit PermitPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  TPostProgramPermit permit;
  permit.Calls = PostProgramCalls(Steps);
  permit.Fingerprint = PostProgramsFingerprint(Steps, permit.Calls);
  permit.Confirmed = true;
  return permit;
}

TPostProgramPermit CommandLinePostProgramPermit(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, bool AllowAll,
    TPostProgramApprovals* Approvals) {
  TPostProgramPermit permit = PermitPostPrograms(Steps);
  permit.Confirmed =
      AllowAll || permit.Calls.empty() || (Approvals && Approvals->IsApproved(permit.Fingerprint));
  permit.HowToPermit = std::string(
                           "Allow the programs of this project in the Post Analyses window, "
                           "or start with the option ") +
                       kAllowProgramsOption + " to run them";
  return permit;
}
