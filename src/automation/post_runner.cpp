#include "automation/post_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "automation/post_analysis_project.h"
#include "automation/post_step_fit.h"
#include "datafiles/zip_members.h"
#include "types/atomic_file.h"
#include "types/console_text.h"
#include "types/errors.h"
#include "types/heap_floor.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/vector_state.h"

namespace fs = std::filesystem;

namespace {

// Ends the run of one data file (the runner goes on with the next file).
struct TEndOfFile {
  std::string Text;
};

// The canonical form of a path that may not exist yet, for comparisons.
fs::path CanonicalName(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::path(name).lexically_normal() : p;
}

// Whether the resolved folder Folder is hidden below the data file's folder (a part of its path
// below that folder begins with a dot).
bool HiddenBelowDataFolder(const std::string& Folder, const std::string& DataFileName) {
  const std::string data = ResolvedPostPath(fs::path(DataFileName).parent_path().string());
  const std::string folder = ResolvedPostPath(Folder);
  if (data.empty() || folder.empty()) return true;
  for (const auto& part : fs::path(folder).lexically_relative(data)) {
    const std::string s = part.string();
    if (s.size() > 1 && s[0] == '.' && s != "..") return true;
  }
  return false;
}

// Whether the user confirmed the project (a Yes, remembered or given now, or the console mode's
// option): a project confirmed only because it has nothing to ask is not.
bool ConfirmedByUser(const TPostProgramPermit& p) { return p.Confirmed && !p.NothingToConfirm; }

// The folder that a step writes into, opened before it is checked (TOpenedFolder).
struct THeldFolder {
  fs::path Name;
  std::shared_ptr<const TOpenedFolder> Folder;
  std::string Why;      // why it could not be opened, or is not held
  bool Opened = false;  // opened, and not held for the reason Why
  // After the check: empty when the name still stands for the opened folder.
  std::string Problem() const {
    if (!Folder) return Why + "; nothing was written there";
    if (!Folder->NamedBy(Name))
      return "the folder " + Name.string() +
             " was replaced while it was checked; nothing was written there";
    return {};
  }
};

THeldFolder OpenStepFolder(const fs::path& name) {
  THeldFolder held{name, nullptr, {}, false};
  try {
    held.Folder = std::make_shared<const TOpenedFolder>(name);
  } catch (const std::exception& e) {
    held.Why = e.what();
  }
  return held;
}

// A folder's name as folders are compared: absolute and lexically normal, no trailing slash.
fs::path ComparedFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(folder.empty() ? fs::path(".") : folder, ec).lexically_normal();
  if (ec) p = folder.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder of the data file, opened when the run of the file begins: held only when the data
// file (or the zip archive it was taken from) is in it, so that the files written beside the
// data file go to the folder it is in, whatever its name stands for meanwhile.
THeldFolder OpenDataFolder(const std::string& dataFileName) {
  const fs::path folder = fs::path(dataFileName).parent_path();
  THeldFolder held = OpenStepFolder(folder);
  if (!held.Folder) return held;
  std::string archive, member;
  SplitZipMemberName(dataFileName, archive, member);
  const std::string entry =
      !archive.empty() && ComparedFolder(fs::path(archive).parent_path()) == ComparedFolder(folder)
          ? fs::path(archive).filename().string()
          : fs::path(dataFileName).filename().string();
  struct stat st {};
  if (::fstatat(held.Folder->Descriptor(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    held.Folder.reset();
    held.Opened = true;
    held.Why = "the folder " + folder.string() + " of the data file " + dataFileName +
               " did not hold it when its run began (it was replaced or the data file moved)";
  }
  return held;
}

// The step project as the run reads it (OpenStepProject), positioned at its input-record array.
using TStepProject = TOpenedStepProject;

// One step in the hands of its kind: what the kinds share of the run (reading the one input
// record, worker errors, tables and report, the output of a data-file step).
// What the runner lends the step: its report exporter and the report fields, the program
// starter and the log.
struct TRunnerParts {
  TPostReportExporter* Reports;
  std::string& ReportExportFileName;
  std::int32_t& ExportReportFormat;
  const TPostProgramStarter& StartProgram;
  std::function<void(const std::string&)> Log;
  // The runner's protected files; the data files its steps write join them.
  TPostProtectedFiles& Untouchable;
  // The data file of this run with every file of its set.
  const TPostProtectedFiles& Analysed;
  // The data file's folder, held since the run of the file began (OpenDataFolder).
  const THeldFolder& DataFolder;
};

class TStepRun final : public TPostStepRun {
 public:
  TStepRun(const TRunnerParts& runner, TStepProject* project, std::vector<std::string>& outputs,
           const TPostProgramPermit& programs, const TDataAcqPostAnalysisOptions& step,
           std::size_t index, const std::string& title, const std::string& dataFileName,
           const std::string& input, TPostStepOutcome& outcome)
      : TPostStepRun(step, index, title, dataFileName, input, outcome),
        runner_(runner),
        project_(project),
        outputs_(outputs),
        programs_(programs) {}

  bool RunWorker(const std::function<bool()>& Call) override {
    try {
      return Call();
    } catch (const std::exception& e) {
      AddPostStepText(Outcome.Text, e.what());
      return false;
    }
  }

  void FinishAnalysis(bool Ok, const std::string& Errors,
                      const std::function<void(const TPostExportContext&)>& ExportTables,
                      std::optional<TPostReportKind> ReportKind,
                      const TPostStepRecords& Records) override {
    std::string failure = Outcome.Text;
    AddPostStepText(failure, Errors);
    if (!Ok && failure.empty()) failure = "The analysis did not succeed";
    std::vector<std::string> exportFailures;
    const TPostExportContext ctx{
        Step,
        DataFileName,
        exportFailures,
        [this](const std::string& tmpl) { return programs_.AllowsExport(Index, tmpl); },
        programs_.HowToPermit,
        [this](const std::string& path) { return Replaced(path); },
        [this](const std::string& path) { return MayReplace(path); },
        [this] { refused_ = true; },
        [this](const std::string& path) { return HoldExportFolder(path); }};
    try {
      // Every table written is marked as the post analyses' own, made and renamed in the folder
      // held when it was checked, and asked again just before its rename.
      const TRegularFilesOnly marked("/", nullptr, MarkPostOutput, WriterChecks());
      ExportTables(ctx);
    } catch (const std::exception& e) {
      throw TEndOfFile{Title + ": " + e.what()};
    }
    Outcome.Succeeded = Ok && Errors.empty() && exportFailures.empty();
    Outcome.Text = failure;
    for (const auto& f : exportFailures) AddPostStepText(Outcome.Text, f + ".");
    if (ReportKind) Report(*ReportKind, failure, Records);
  }

  using TPostStepRun::FinishDataFile;
  void FinishDataFile(const std::string& Output, const std::vector<std::string>& Beside,
                      const std::function<bool(std::string& Warnings)>& Worker) override {
    outputs_[Index] = Output;
    Outcome.Output = Output;
    std::string warnings;
    // The folder is opened before it is checked and written only through that descriptor: a
    // folder swapped for a link after the check cannot redirect the output.
    const THeldFolder folder = HoldFolder(fs::path(Output).parent_path());
    // Every file of the output passes the same check before any of them is written.
    if (!CheckOutput(Output)) return;
    for (const std::string& file : Beside)
      if (!CheckOutput(file)) return;
    if (const std::string why = folder.Problem(); !why.empty()) {
      AddPostStepText(Outcome.Text, Title + ": " + why);
      return;
    }
    // Every file the worker writes under the output's name (a KVX set: the header and one file
    // per channel) is written only as a regular file, in that folder.
    const TRegularFilesOnly regular(fs::path(Output).replace_extension(), folder.Folder,
                                    MarkPostOutput, WriterChecks());
    Outcome.Succeeded = RunWorker([&] { return Worker(warnings); });
    AddPostStepText(Outcome.Text, warnings);
    // What the step wrote (a later step may read it) is out of reach of every other export,
    // report and output of the run from now on, also when the worker failed part way.
    runner_.Untouchable.Add(Output, TPostProtectedKind::StepOutput,
                            static_cast<std::int32_t>(Index + 1), {}, Title, DataFileName);
    // The files are in the folder that was checked; a later step, given the output's name,
    // would read what now stands there instead.
    if (!folder.Folder->NamedBy(folder.Name)) {
      Outcome.Succeeded = false;
      AddPostStepText(Outcome.Text, Title + ": the folder " + folder.Name.string() +
                                        " was replaced while the step wrote into it; its files "
                                        "are in the folder it was before");
    }
  }

  // An export, report or output of the step was refused for its file: the run of the data file
  // ends after the step.
  bool Refused() const { return refused_; }

  const TPostProgramPermit& Programs() const override { return programs_; }
  bool StartProgram(const TPostProgramLaunch& Launch, std::string& Error) override {
    return runner_.StartProgram(Launch, &Error);
  }
  void Log(const std::string& Line) override { runner_.Log(Line); }

 protected:
  void ReadRecords(const std::function<void(TMyFileStream&, double)>& Read,
                   const std::function<std::size_t()>& Count) override {
    if (!project_) throw TEndOfFile{Title + ": the step has no step project"};
    try {
      Read(*project_->Stream, project_->Header.Version);
    } catch (const std::exception& e) {
      throw TEndOfFile{PostStepSettingsUnreadableText(Title, e.what())};
    }
    if (Count() != 1)
      throw TEndOfFile{
          PostStepRecordsText(Title, Step.MGPFileName, static_cast<std::int64_t>(Count()))};
  }

 private:
  // The report of an analysis step, after its tables.
  void Report(TPostReportKind kind, const std::string& failure, const TPostStepRecords& records) {
    if (!Step.ExportReport) return;
    const std::string reportTemplate = kFileNamePlaceholder + Step.ExportReportFileNameExtension;
    const std::string reportFile = DataFileName + Step.ExportReportFileNameExtension;
    if (const std::string replaced = Replaced(reportFile); !replaced.empty()) {
      Refuse(PostProtectedFileText("Export Report: the export", reportFile, replaced));
      return;
    }
    // Opened before the checks, written only through that descriptor (as a step's output).
    const THeldFolder held = HoldFolder(fs::path(reportFile).parent_path());
    const bool outside = !PostExportStaysWithDataFile(reportFile, DataFileName);
    if ((outside || PostTemplateNamesHidden(reportTemplate)) &&
        !programs_.AllowsExport(Index, reportTemplate)) {
      std::string text = outside ? PostExportOutsideText("Export Report", reportFile)
                                 : PostExportHiddenText("Export Report", reportFile);
      if (!programs_.HowToPermit.empty()) text += ". " + programs_.HowToPermit;
      Refuse(text);
      return;
    }
    if (const std::string why = PostTargetProblem(reportFile); !why.empty()) {
      Refuse("Export Report: " + why);
      return;
    }
    if (!MayReplace(reportFile)) {
      Refuse(PostUnconfirmedReplaceText("Export Report: the export", reportFile));
      return;
    }
    runner_.ReportExportFileName = reportFile;
    runner_.ExportReportFormat = Step.ExportReportFormat;
    const fs::path folder = fs::path(runner_.ReportExportFileName).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      Refuse("Output folder does not exist: " + folder.string());
      return;
    }
    if (!runner_.Reports) {
      Outcome.Succeeded = false;
      AddPostStepText(Outcome.Text, "Reports cannot be made in this mode");
      return;
    }
    if (const std::string why = held.Problem(); !why.empty()) {
      Refuse("Export Report: " + why);
      return;
    }
    TPostReportRequest request;
    request.Kind = kind;
    request.Records = &records;
    request.ReportExportFileName = runner_.ReportExportFileName;
    request.ExportReportFormat = runner_.ExportReportFormat;
    request.FailureText = failure;
    try {
      const TRegularFilesOnly regular(reportFile, held.Folder, MarkPostOutput, WriterChecks());
      runner_.Reports->SaveReport(request);
    } catch (const std::exception& e) {
      throw TEndOfFile{Title + ": the report " + runner_.ReportExportFileName +
                       " cannot be saved. " + e.what()};
    }
    if (!held.Folder->NamedBy(held.Name)) {
      Outcome.Succeeded = false;
      AddPostStepText(Outcome.Text, "Export Report: the folder " + held.Name.string() +
                                        " was replaced while the report was written; the report "
                                        "is in the folder it was before");
    }
  }

  // The output name of a data-file step: refused when it is the step's input or an earlier
  // output, a link or anything but a regular file, or a file that the post analyses did not
  // write while nobody confirmed the project; the folder must exist. Outside the data file's
  // folder, or in a hidden folder below it, the folder must have been confirmed. A refusal ends
  // the run of the file after the step.
  bool CheckOutput(const std::string& output) {
    if (CheckedOutput(output)) return true;
    refused_ = true;
    return false;
  }
  bool CheckedOutput(const std::string& output) {
    const fs::path out = CanonicalName(output);
    if (out == CanonicalName(Input)) {
      AddPostStepText(Outcome.Text, Title + " would write its own input file " + output);
      return false;
    }
    for (std::size_t k = 0; k < Index; ++k)
      if (!outputs_[k].empty() && CanonicalName(outputs_[k]) == out) {
        AddPostStepText(Outcome.Text, Title + " would write the output file of step " +
                                          IntToStr(static_cast<std::int64_t>(k + 1)) + " " +
                                          output);
        return false;
      }
    if (const std::string replaced = Replaced(output); !replaced.empty()) {
      AddPostStepText(Outcome.Text,
                      PostProtectedFileText(Title + ": the output", output, replaced));
      return false;
    }
    const fs::path folder = fs::path(output).parent_path();
    if ((!PostExportStaysWithDataFile(output, DataFileName) ||
         HiddenBelowDataFolder(folder.string(), DataFileName)) &&
        !programs_.AllowsOutputFolder(folder.string())) {
      std::string text = Title + ": the output " + output +
                         " lies outside the folder of the data file or in a hidden folder, and "
                         "its folder was not confirmed for this post-analysis project; nothing "
                         "was written there";
      if (!programs_.HowToPermit.empty()) text += ". " + programs_.HowToPermit;
      AddPostStepText(Outcome.Text, text);
      return false;
    }
    if (const std::string why = PostTargetProblem(output); !why.empty()) {
      AddPostStepText(Outcome.Text, Title + ": " + why);
      return false;
    }
    if (!MayReplace(output)) {
      AddPostStepText(Outcome.Text, PostUnconfirmedReplaceText(Title + ": the output", output));
      return false;
    }
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      AddPostStepText(Outcome.Text, "Output folder does not exist: " + folder.string());
      return false;
    }
    return true;
  }

  // A refusal of the step's report: the step fails, and the run of the file ends after it.
  void Refuse(const std::string& text) {
    Outcome.Succeeded = false;
    AddPostStepText(Outcome.Text, text);
    refused_ = true;
  }

  // Whether the step may replace the file that stands at Path: any but a read-only one
  // (Replaced) when the user confirmed the project, else only one that the post analyses wrote;
  // a new file always.
  bool MayReplace(const std::string& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;
    return ConfirmedByUser(programs_) || WrittenByPostAnalyses(path);
  }

  // The folder into which the step writes a file of Folder, opened before the file is checked:
  // the data file's folder is the one held since the run of the file began, a folder below it
  // is reached from there without following a link; any other is opened now (TOpenedFolder).
  THeldFolder HoldFolder(const fs::path& folder) const {
    const THeldFolder& data = runner_.DataFolder;
    const fs::path name = ComparedFolder(folder);
    const fs::path dataName = ComparedFolder(data.Name);
    if (name == dataName) return {folder, data.Folder, data.Why, data.Opened};
    const fs::path below = name.lexically_relative(dataName);
    if (!below.empty() && *below.begin() != "..") {
      // Below a data folder that did not hold the data file: the name is not trusted either.
      if (!data.Folder && data.Opened) return {folder, nullptr, data.Why, true};
      if (data.Folder) {
        try {
          auto opened = std::make_shared<const TOpenedFolder>(folder, *data.Folder, below);
          return {folder, std::move(opened), {}, false};
        } catch (const std::exception&) {
          // A link below the data file's folder (one the user made): opened as any other folder.
        }
      }
    }
    return OpenStepFolder(folder);
  }

  // Holds the folder of an export for its writer (TRegularFilesOnly::TChecks::FolderOf): why it was
  // refused (its name stands for another folder now), or empty. A folder that cannot be opened
  // raises, as the table's writer would.
  std::string HoldExportFolder(const std::string& path) {
    THeldFolder held = HoldFolder(fs::path(path).parent_path());
    if (!held.Folder && !held.Opened) throw EFileIOError(held.Why);
    if (std::string why = held.Problem(); !why.empty()) return why;
    const std::lock_guard<std::mutex> lock(heldMutex_);
    heldExports_[(ComparedFolder(fs::path(path).parent_path()) / fs::path(path).filename())
                     .string()] = std::move(held.Folder);
    return {};
  }

  // What the writers of the step are given: the folders held for its exports, and the question
  // asked of each target again just before its rename, in its held folder (a file put there
  // while the step worked is the user's unless the post analyses wrote it).
  TRegularFilesOnly::TChecks WriterChecks() {
    TRegularFilesOnly::TChecks checks;
    checks.FolderOf = [this](const fs::path& target) -> std::shared_ptr<const TOpenedFolder> {
      const std::lock_guard<std::mutex> lock(heldMutex_);
      const auto found = heldExports_.find(target.string());
      return found == heldExports_.end() ? nullptr : found->second;
    };
    checks.Ask = [this](int dir, const std::string& name, const fs::path& target) {
      std::string why = AskAgain(dir, name, target.string());
      if (!why.empty()) refused_ = true;
      return why;
    };
    return checks;
  }

  // Whether the entry Name of the held folder Dir may still be replaced by the file Path of the
  // step: as MayReplace and the read-only rule of Replaced, asked of what stands there now.
  std::string AskAgain(int dir, const std::string& name, const std::string& path) const {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (ReadOnlyFile(dir, name))
      return PostProtectedFileText("the file", path, "the read-only file " + path);
    if (!ConfirmedByUser(programs_) && !WrittenByPostAnalyses(dir, name))
      return PostUnconfirmedReplaceText("the file", path);
    return {};
  }

  // What writing Path would replace among the files that this step may not write: the data
  // file of the run and its set, the files of the runner and the data files the steps of the
  // run wrote (but this step's own output of the same data file); empty when none.
  std::string Replaced(const std::string& path) const {
    std::string replaced = runner_.Analysed.Replaced(path);
    if (!replaced.empty()) return replaced;
    const TPostWriter writer{DataFileName, static_cast<std::int32_t>(Index + 1)};
    replaced = runner_.Untouchable.Replaced(path, &writer);
    if (replaced.empty() && ReadOnlyFile(path)) replaced = "the read-only file " + path;
    return replaced;
  }

  const TRunnerParts& runner_;
  TStepProject* project_;
  std::vector<std::string>& outputs_;
  const TPostProgramPermit& programs_;
  // Set by the writers of the step's worker threads too.
  std::atomic<bool> refused_ = false;
  std::mutex heldMutex_;
  // The folders held for the step's exports, by the names their writers are given.
  std::map<std::string, std::shared_ptr<const TOpenedFolder>> heldExports_;
};

}  // namespace

bool TPostFileOutcome::Succeeded() const {
  if (!Completed) return false;
  for (const auto& s : Steps)
    if (!s.Succeeded) return false;
  return true;
}

std::shared_ptr<TPostProcessDataAcquisition> TPostProcessDataAcquisition::Create(
    const TDynamicVectorDataAcqPostAnalysisOptions& PostAnalyses, const TPostStepKinds& Kinds,
    TPostReportExporter* Reports, TPostProgramStarter StartProgram) {
  return std::shared_ptr<TPostProcessDataAcquisition>(
      new TPostProcessDataAcquisition(PostAnalyses, Kinds, Reports, std::move(StartProgram)));
}

TPostProcessDataAcquisition::TPostProcessDataAcquisition(
    const TDynamicVectorDataAcqPostAnalysisOptions& steps, const TPostStepKinds& kinds,
    TPostReportExporter* reports, TPostProgramStarter startProgram)
    : PostAnalyses(steps),
      kinds_(kinds),
      reports_(reports),
      startProgram_(std::move(startProgram)) {
  for (std::size_t i = 0; i < PostAnalyses.size(); ++i)
    if (PostAnalyses[i].MGPType >= 0)
      untouchable_.Add(PostAnalyses[i].MGPFileName, TPostProtectedKind::StepProject,
                       static_cast<std::int32_t>(i + 1));
  untouchable_.Add(PostOutputRecordFile(), TPostProtectedKind::OutputRecord);
}

void TPostProcessDataAcquisition::ProtectFiles(const std::vector<std::string>& Names,
                                               TPostProtectedKind Kind) {
  for (const auto& name : Names) untouchable_.Add(name, Kind);
}

TPostProcessDataAcquisition::~TPostProcessDataAcquisition() {
  // A runner that never ran still ends what waits for the end of its files' analyses.
  if (!thread_.joinable()) {
    for (auto& after : afterAnalyses_)
      if (after) after();
    return;
  }
  // The thread holds no reference: the owner that lets the runner go last waits for the files
  // handed over, and joins it.
  EndSeries();
  thread_.join();
}

void TPostProcessDataAcquisition::AllowPrograms(TPostProgramPermit Permit) {
  std::lock_guard<std::mutex> lock(mutex_);
  programs_ = std::move(Permit);
}

void TPostProcessDataAcquisition::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable() || ended_) return;
  thread_ = std::thread([this] {
    ClearUpperVectorState();  // not the drawing state of the thread that starts it
    Execute();
  });
}

bool TPostProcessDataAcquisition::AddFile(const std::string& DataFileName, bool Last) {
  return AddFile(DataFileName, Last, {});
}

bool TPostProcessDataAcquisition::AddFile(const std::string& DataFileName, bool Last,
                                          std::function<std::string()> AfterAnalyses,
                                          const std::string& Archive) {
  // A data file of the series (with its set and its archive) stays out of reach of every later
  // file's exports too.
  untouchable_.Add(DataFileName, TPostProtectedKind::SeriesDataFile, 0, Archive);
  bool accepted = false;
  std::function<std::string()> refused;  // a refused file's hand-back runs at once
  std::string backlog;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!TerminateWhenFinished && !ended_) {
      FilesToProcess.push_back(DataFileName);
      afterAnalyses_.push_back(std::move(AfterAnalyses));
      archives_.push_back(Archive);
      if (Last) TerminateWhenFinished = true;
      accepted = true;
      backlog = BacklogLine();
    } else {
      refused = std::move(AfterAnalyses);
    }
  }
  if (!accepted) {
    if (refused) {
      const std::string text = refused();
      if (!text.empty()) AddLog(DataFileName + ": " + text);
    }
    return false;
  }
  changed_.notify_all();
  if (!backlog.empty()) AddLog(backlog);
  return true;
}

std::string TPostProcessDataAcquisition::BacklogLine() {
  // Element 0 is in work (or next): the others wait behind it.
  const std::size_t waiting = FilesToProcess.empty() ? 0 : FilesToProcess.size() - 1;
  if (terminated_.load()) {
    backlogWarned_ = backlogMost_ = 0;
    return {};
  }
  backlogMost_ = std::max(backlogMost_, waiting);
  // Caught up once the last file waiting has been analysed, not when it begins.
  if (backlogWarned_ > 0 && FilesToProcess.empty()) {
    const std::string line = "Post analyses have caught up: no file waits (at most " +
                             std::to_string(backlogMost_) + " waited)";
    backlogWarned_ = backlogMost_ = 0;
    return line;
  }
  if (waiting < kBacklogWarning || waiting < 2 * backlogWarned_) return {};
  backlogWarned_ = waiting;
  std::string line = "Post analyses fall behind: " + std::to_string(waiting) +
                     " files wait behind " + FilesToProcess.front();
  if (std::any_of(archives_.begin() + 1, archives_.end(),
                  [](const std::string& a) { return !a.empty(); }))
    line +=
        "; each waiting file keeps its data files beside its zip archive until it is analysed, "
        "so both take disk space";
  return line;
}

void TPostProcessDataAcquisition::EndSeries() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TerminateWhenFinished = true;
  }
  changed_.notify_all();
}

void TPostProcessDataAcquisition::Terminate(const std::string& Why) { Stop(false, Why); }

void TPostProcessDataAcquisition::StopNow(const std::string& Why) { Stop(true, Why); }

void TPostProcessDataAcquisition::Stop(bool cut, const std::string& why) {
  // The stop's line is on record before the runner's thread can log anything the stop causes.
  std::lock_guard<std::mutex> order(logOrder_);
  std::string line;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool again = terminated_.load() && (!cut || cut_.load());
    if (cut) cut_.store(true);
    terminated_.store(true);
    if (!again && !ended_) {
      // What the stop leaves: the step in work (completed or stopped) and the files behind it.
      const bool inWork = inWork_ && !FilesToProcess.empty();
      const std::size_t waiting = FilesToProcess.size() - (inWork ? 1 : 0);
      line = std::string(cut ? "Post analyses stop now" : "Post analyses stop") +
             (why.empty() ? std::string() : " (" + why + ")") + ": ";
      if (inWork) {
        line += "the step in work of " + FilesToProcess.front() +
                (cut ? " is stopped, leaving it partly analysed; "
                     : " completes and no later step runs; ");
      }
      line += waiting == 0 ? std::string("no file waits")
                           : std::to_string(waiting) +
                                 (waiting == 1 ? " file waiting is" : " files waiting are") +
                                 " left unanalysed";
    }
  }
  changed_.notify_all();
  if (!line.empty()) AddLogInOrder(MessageOnOneLine(line));
}

void TPostProcessDataAcquisition::Note(const std::string& Line) { AddLog(Line); }

bool TPostProcessDataAcquisition::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void TPostProcessDataAcquisition::WaitUntilEnded() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  changed_.wait(lock, [&] { return ended_; });
}

std::size_t TPostProcessDataAcquisition::QueueLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FilesToProcess.size();
}

std::vector<TPostFileOutcome> TPostProcessDataAcquisition::FileOutcomes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {outcomes_.begin(), outcomes_.end()};
}

std::vector<std::string> TPostProcessDataAcquisition::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {log_.begin(), log_.end()};
}

TPostRunnerProgress TPostProcessDataAcquisition::Progress() const {
  TPostRunnerProgress p;
  p.Steps = static_cast<std::int32_t>(PostAnalyses.size());
  std::lock_guard<std::mutex> lock(mutex_);
  auto queued = FilesToProcess.begin();
  if (inWork_ && queued != FilesToProcess.end()) {
    p.Current = *queued++;
    p.Step = step_.load();
  }
  p.Queued.assign(queued, FilesToProcess.end());
  p.Done = done_;
  p.Unanalysed = unanalysed_;
  p.PartlyAnalysed = partly_;
  p.Failed = failed_;
  p.Ended = ended_;
  p.Terminated = terminated_.load();
  p.StepStopped = cut_.load();
  return p;
}

void TPostProcessDataAcquisition::AddLog(const std::string& line) {
  // A step's text keeps its paragraph breaks ("file\r\rwhy") for message boxes; a log line is
  // one line, so each break becomes one blank.
  const std::string one = MessageOnOneLine(line);
  std::lock_guard<std::mutex> order(logOrder_);
  AddLogInOrder(one);
}

void TPostProcessDataAcquisition::AddLogInOrder(const std::string& one) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(one);
    while (log_.size() > kKeptLogLines) log_.pop_front();
  }
  if (OnLog) OnLog(one);
}

void TPostProcessDataAcquisition::Execute() {
  for (bool fileDone = false;; fileDone = true) {
    // The arrays of the file before are freed: the heaps keep them for the next file, and give
    // their pages back once what they keep has grown by more than a bound (a series without end
    // would otherwise hold ever more of them).
    if (fileDone) ReturnFreeHeapPagesWhenDue();
    std::string file;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return !FilesToProcess.empty() || TerminateWhenFinished || terminated_.load();
      });
      if (FilesToProcess.empty()) break;
      file = FilesToProcess.front();
      inWork_ = true;
    }
    TPostFileOutcome outcome;
    const bool began = !terminated_.load();
    if (!began) {
      // Stopped before this file began: none of its steps runs.
      outcome.DataFileName = file;
      outcome.Stopped = true;
      outcome.Error = "Post analyses stopped: the file is left unanalysed";
    } else {
      try {
        outcome = RunPostAnalyses(file);
      } catch (...) {
        // RunPostAnalyses catches what its steps raise; this keeps the thread whatever happens.
        outcome.DataFileName = file;
        outcome.Error = "Unknown error";
      }
    }
    std::function<std::string()> after;
    std::string archive;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      after = std::move(afterAnalyses_.front());
      archive = archives_.front();
    }
    const std::string afterText = after ? after() : std::string();
    // A file a stop left unanalysed (or partly) keeps only its archive once its data files
    // beside it are deleted: its line says so.
    const std::string archiveOnly =
        outcome.Stopped && !archive.empty() && after && afterText.empty()
            ? "; only its zip archive " + archive + " is kept (its data files are deleted)"
            : std::string();
    if (!began) {
      AddLog(file + ": left unanalysed: the post analyses were stopped" + archiveOnly);
    } else if (!archiveOnly.empty()) {
      AddLog(file + (outcome.Steps.empty() ? ": left unanalysed" : ": left partly analysed") +
             archiveOnly);
    }
    if (!afterText.empty()) AddLog(file + ": " + afterText);
    std::string backlog;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      FilesToProcess.pop_front();
      afterAnalyses_.pop_front();
      archives_.pop_front();
      inWork_ = false;
      step_.store(0);
      ++done_;
      if (outcome.Stopped) {
        ++unanalysed_;
        if (!outcome.Steps.empty()) ++partly_;
      } else if (!outcome.Succeeded()) {
        ++failed_;
      }
      outcomes_.push_back(std::move(outcome));
      while (outcomes_.size() > kKeptOutcomes) outcomes_.pop_front();
      backlog = BacklogLine();
    }
    if (!backlog.empty()) AddLog(backlog);
  }
  // The runner's end, with the figures its owner's status shows (a stop's line is before it).
  {
    std::lock_guard<std::mutex> order(logOrder_);
    TPostRunnerProgress p;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      p.Done = done_;
      p.Unanalysed = unanalysed_;
      p.PartlyAnalysed = partly_;
      p.Failed = failed_;
      p.Terminated = terminated_.load();
    }
    AddLogInOrder(MessageOnOneLine(PostAnalysesEndText(p)));
    // Ended within the order: a stop that comes after this line finds the runner ended.
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

TPostFileOutcome TPostProcessDataAcquisition::RunPostAnalyses(const std::string& DataFileName) {
  // The worker of the step in work stops on StopNow (Terminate lets it complete).
  const TPostRunStopScope stopScope(&cut_);
  TPostFileOutcome file;
  file.DataFileName = DataFileName;
  const std::size_t n = PostAnalyses.size();
  std::vector<std::string> outputs(n);  // StepOutputFiles
  std::vector<bool> written(n, false);  // the output's worker succeeded
  std::vector<bool> notRun(n, false);   // the step did not fit its input and was not run
  // The layouts of the inputs, read once per file of this run.
  std::vector<std::pair<std::string, std::optional<TPostDataFileLayout>>> layouts;
  const auto layoutOf = [&](const std::string& name) {
    for (const auto& l : layouts)
      if (l.first == name) return l.second;
    layouts.emplace_back(name, DataFileLayoutOfFile(name));
    return layouts.back().second;
  };
  std::string title;
  AddLog(DataFileName + ": post analyses started");

  TPostProgramPermit programs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    programs = programs_;
  }
  // The data file with its channel files and its zip archive: no step writes any of them.
  TPostProtectedFiles analysed;
  analysed.Add(DataFileName, TPostProtectedKind::AnalysedDataFile);
  const THeldFolder dataFolder = OpenDataFolder(DataFileName);
  const TRunnerParts parts{reports_,
                           ReportExportFileName,
                           ExportReportFormat,
                           startProgram_,
                           [this](const std::string& line) { AddLog(line); },
                           untouchable_,
                           analysed,
                           dataFolder};

  try {
    if (n > static_cast<std::size_t>(kMaxPostAnalysisSteps))
      throw TEndOfFile{"The post-analysis project holds " + IntToStr(static_cast<std::int64_t>(n)) +
                       " steps; at most " + IntToStr(kMaxPostAnalysisSteps) + " can be run"};
    {
      std::error_code ec;
      const auto st = fs::status(DataFileName, ec);
      if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        throw TEndOfFile{DataFileName + " is not a regular file"};
    }
    for (std::size_t i = 0; i < n; ++i) {
      const TDataAcqPostAnalysisOptions& step = PostAnalyses[i];
      const TPostStepKind* kind = kinds_.Find(step.MGPType);
      title = PostStepTitle(i, kind);
      if (terminated_.load()) {
        file.Stopped = true;
        file.Error =
            "Post analyses stopped before " + title + " of " +
            IntToStr(static_cast<std::int64_t>(n)) +
            (i == 0 ? ": the file is left unanalysed" : ": the file is left partly analysed");
        AddLog(DataFileName + ": " + file.Error);
        return file;
      }
      step_.store(static_cast<std::int32_t>(i + 1));
      TPostStepOutcome so;
      so.Step = static_cast<std::int32_t>(i + 1);
      bool refused = false;
      // The input: the data file or an earlier step's output.
      std::string input = DataFileName;
      const std::int32_t k = step.InputFileIndex;
      if (k != 0) {
        std::string why;
        if (k < 0 || static_cast<std::size_t>(k) > i)
          why = " takes the output of step " + IntToStr(k) + ", which does not come before it";
        else if (notRun[k - 1])
          why = " takes the output of step " + IntToStr(k) + ", which was not run";
        else if (outputs[k - 1].empty())
          why = " takes the output of step " + IntToStr(k) + ", which writes no data file";
        else if (!written[k - 1])
          why = " takes the output of step " + IntToStr(k) + ", which was not written";
        if (!why.empty()) {
          so.Text = title + why;
          file.Steps.push_back(so);
          AddLog(DataFileName + ": " + title + " failed: " + so.Text);
          continue;
        }
        input = outputs[k - 1];
      }

      // Every step with a project opens it, also one of a kind this version does not know; a
      // project that cannot be used ends the file. The series start reads it the same way.
      std::optional<TStepProject> project;
      if (step.MGPType >= 0) {
        try {
          project = OpenStepProject(step, kind, kinds_, title);
        } catch (const EStepProjectCannotRun& e) {
          throw TEndOfFile{e.what()};
        }
      }
      if (kind) {
        // A step whose project was made for a file of another layout would analyse this one
        // with the wrong settings: it fails, and the steps that fit still run.
        if (project) {
          const auto stored = StoredFileOfStepProject(*kind, *project->Stream,
                                                      project->Header.Version, project->DataType);
          const auto actual = stored ? layoutOf(input) : std::nullopt;
          const std::string difference =
              actual ? PostDataFileDifference(*stored, *actual) : std::string();
          if (!difference.empty()) {
            so.Text = PostStepMismatchText(title, step.MGPFileName, difference) +
                      "; the step was not run";
            notRun[i] = true;
            AddLog(DataFileName + ": " + title + " failed: " + so.Text);
            file.Steps.push_back(std::move(so));
            continue;
          }
        }
        TStepRun run(parts, project ? &*project : nullptr, outputs, programs, step, i, title,
                     DataFileName, input, so);
        kind->Run(run);
        refused = run.Refused();
      } else {
        so.Text = "Unknown kind of step " + IntToStr(step.MGPType);
      }
      if (!so.Succeeded && cut_.load()) {
        // The stop came while the step was in work and its worker stopped (its failure is the
        // stop's): what it wrote is that of an analysis that did not end; no later step runs.
        so.Text = "the post analyses were stopped while the step was in work";
        file.Steps.push_back(std::move(so));
        file.Stopped = true;
        file.Error = "Post analyses stopped in " + title + " of " +
                     IntToStr(static_cast<std::int64_t>(n)) + ": the file is left partly analysed";
        AddLog(DataFileName + ": " + title + " stopped: " + file.Steps.back().Text);
        AddLog(DataFileName + ": " + file.Error);
        return file;
      }
      if (!outputs[i].empty()) {
        written[i] = so.Succeeded;
        if (so.Succeeded) AddPostStepText(so.Text, "Wrote " + outputs[i]);
      }
      AddLog(DataFileName + ": " + title + (so.Succeeded ? " done" : " failed") +
             (so.Text.empty() ? std::string() : ": " + so.Text));
      file.Steps.push_back(std::move(so));
      // A refused export, report or output ends the file's steps, as every other error does.
      if (refused && i + 1 < n)
        throw TEndOfFile{title + ": a file of the step was refused, so no later step was run"};
    }
    file.Completed = true;
  } catch (const TEndOfFile& end) {
    file.Error = end.Text;
  } catch (const std::exception& e) {
    file.Error = title.empty() ? std::string(e.what()) : title + ": " + e.what();
  }
  if (!file.Completed) AddLog(DataFileName + ": post analyses ended early. " + file.Error);
  AddLog(DataFileName + (file.Succeeded() ? ": post analyses done" : ": post analyses failed"));
  return file;
}
