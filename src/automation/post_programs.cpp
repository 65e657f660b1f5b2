#include "automation/post_programs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
bool TemplateLeavesDataFolder(const std::string& Template) {
  static const std::string data = "/nonexistent-marelog-data-folder/sub/data.dat";
  return !PostExportStaysWithDataFile(PostExportPath(Template, data, data), data) ||
         PostTemplateNamesHidden(Template);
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

TPostProgramIdentity PostProgramIdentity(const std::string& ResolvedProgram) {
  TPostProgramIdentity id;
  if (ResolvedProgram.empty()) return id;
  std::error_code ec;
  const fs::path real = fs::canonical(ResolvedProgram, ec);
  if (ec || !fs::is_regular_file(real, ec)) return id;
  const auto size = fs::file_size(real, ec);
  if (ec || size > kMaxProgramBytes) return id;
  std::ifstream in(real, std::ios::binary);
  if (!in) return id;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return id;
  id.RealProgram = real.string();
  id.ContentSha256 = Sha256Hex(bytes);
  return id;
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
    if (!c.RealProgram.empty() && c.RealProgram != c.ResolvedProgram)
      text += " (" + c.RealProgram + ")";
    for (const auto& a : c.Arguments) text += " \"" + a + "\"";
  }
  if (!Exports.empty()) {
    text += std::string(Calls.empty() ? "" : "\r\r") +
            "This post-analysis project writes its results to these files outside the folder of "
            "the data file:\r";
    for (const auto& e : Exports)
      text += "\rStep " + IntToStr(e.Step) + ": " + e.Template +
              (e.OutputFolder ? " (its data file, where this is not the data file's folder)" : "");
  }
  text += "\r\r[FILENAME] stands for the data file. Allow this only if you trust the project.\r";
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
  permit.HowToPermit =
      std::string(
          "Allow the programs and exports of this project in the Post Analyses window, or start "
          "with the option ") +
      kAllowProgramsOption + " to allow them";
  return permit;
}
