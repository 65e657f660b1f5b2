/*
 * Decides which files may become post-analysis steps, keeps the step list in run order and checks
 * its settings before a save. A new file is first tested for being a program, then for its project
 * format and type, then read by the kind of step that takes it, and it joins the list only after
 * passing. Rows and PostAnalyses are parallel vectors, so code that inserts, swaps or erases in
 * one must do the same in the other. The remaining functions take a step or a step list and return
 * choices, captions or messages without changing it.
 */
#include "automation/post_analyses_edit.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "automation/post_analysis_project.h"
#include "automation/post_step_kinds.h"
#include "types/file_names.h"
#include "types/number_text.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFilteringType = kFilteringStepProjectType;
constexpr const char* kModifySignalsType = kModifySignalsStepProjectType;
constexpr const char* kPressureType = kPressureToElevationStepProjectType;
constexpr const char* kTimeSeriesType = kTimeSeriesStepProjectType;
constexpr const char* kReflectionType = kReflectionStepProjectType;
constexpr const char* kDirectionalType = kWaveAnalysis3DStepProjectType;

// Guards AddSingleProject before the file is opened as a step. A new step type must be listed here
// as well as have a kind, or it is refused with the "not supported" message.
bool SupportedStepProjectType(const std::string& type) {
  for (const char* t : {kFilteringType, kModifySignalsType, kPressureType, kTimeSeriesType,
                        kReflectionType, kDirectionalType})
    if (type == t) return true;
  return false;
}

std::string UpperCase(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The part after the last '/' or '\'.
std::string NamePart(const std::string& path) {
  const std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text is not expanded again. The searched text must not be empty, as an empty one is
  // found at each position.
  for (std::size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
  return text;
}

}  // namespace

std::string ProjectTypeNotSupportedMessage(const std::string& ProjectType) {
  return "Project type \"" + ProjectType +
         "\" not supported. Refer to manual for a list of supported project types";
}

bool IsProgramStepFile(const std::string& FileName) {
  // The name alone decides here, so such a file counts as a program even when it does not exist on
  // this system.
  if (UpperCase(fs::path(FileName).extension().string()) == ".EXE") return true;
  std::error_code ec;
  const fs::file_status st = fs::status(FileName, ec);
  // A missing file or a folder is no program; AddSingleProject then goes on to test it as a
  // project.
  if (ec || !fs::is_regular_file(st)) return false;
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((st.permissions() & exec) == fs::perms::none) return false;
  // A project on a file system that marks every file executable stays a project.
  return DetectProjectFormatAndType(FileName).ProjectFormat < 0;
}

void CheckStepProjectAndType(const std::string& FileName, const std::string& ProjectType,
                             bool& Valid, std::int32_t& MGPType, TStepProjectCheck* Details,
                             const TPostStepKinds& Kinds) {
  Valid = true;
  TStepProjectCheck read;
  // What was read, whatever the outcome.
  struct TReport {
    TStepProjectCheck& Read;
    TStepProjectCheck* Out;
    // The destructor copies the result at each way out, including the early returns and a caught
    // exception. It refers to read, which must therefore be declared before it so that it still
    // exists at that moment.
    ~TReport() {
      if (Out) *Out = Read;
    }
  } report{read, Details};
  try {
    TMyFileStream s(FileName, TMyFileStream::fmOpenRead);
    const TProjectHeader header = ReadProjectHeader(s);
    const double v = header.Version;
    // Written as a negated >= so that a version that is not a number is refused too; a plain <
    // would let it through.
    if (!(v >= kOldestPostStepVersion)) {
      Valid = false;
      return;
    }
    std::int32_t dataType = 0;
    // The data type follows the header only for some project types. Reading it for the others
    // would move the stream past the start of what CheckProject expects.
    if (Kinds.HasDataType(ProjectType)) s.ReadInteger(dataType);
    // No window writes a data type that no kind takes: the kind of step is unknown.
    const TPostStepKind* kind = Kinds.FindProject(ProjectType, dataType);
    if (!kind || !kind->CheckProject) {
      Valid = false;
      return;
    }
    const TStepProjectCheck check = kind->CheckProject(s, v, dataType);
    read = check;
    Valid = check.Valid;
    // MGPType keeps the caller's value when the kind gives none, and also when the project is
    // refused earlier or cannot be read.
    if (check.MGPType) MGPType = *check.MGPType;
  } catch (const std::exception&) {
    Valid = false;
  }
}

std::vector<std::string> TPostAnalysisRow::Cells() const {
  return {FileName, FloatToStrGeneral(Version), ProjectType};
}

// Nothing is added until all tests have passed, so a refused file leaves both vectors as they
// were. The order of the tests decides the message: a listed project that no longer qualifies is
// reported as Invalid, not as already in the list.
TAddStepOutcome TPostAnalysesList::AddSingleProject(const std::string& FileNameToAdd) {
  TAddStepOutcome outcome;
  TPostAnalysisRow row;
  row.FileName = FileNameToAdd;
  // Stays as it is for a program; for a project the check below replaces it with the kind it
  // found.
  std::int32_t type = post_step::kExternalProgram;
  if (IsProgramStepFile(FileNameToAdd)) {
    row.ProjectType = kExternalProgramProjectType;
  } else {
    // A file that cannot be read (a zip member, a locked file) counts as no project.
    const TProjectType detected = DetectProjectFormatAndType(FileNameToAdd);
    if (detected.ProjectFormat < 0) {
      outcome.Result = TAddStepResult::Invalid;
      return outcome;
    }
    if (!SupportedStepProjectType(detected.ProjectType)) {
      outcome.Result = TAddStepResult::Invalid;
      outcome.Message = ProjectTypeNotSupportedMessage(detected.ProjectType);
      return outcome;
    }
    bool valid = false;
    TStepProjectCheck check;
    CheckStepProjectAndType(FileNameToAdd, detected.ProjectType, valid, type, &check);
    // The check reads the binary form, so a project in text form (a format other than 0) is
    // refused whatever the check says.
    if (!valid || detected.ProjectFormat != 0) {
      outcome.Result = TAddStepResult::Invalid;
      // A project without a result of its analysis (saved before a run, or changed after it),
      // or one that stores no data file: say so, and what to do.
      outcome.Message = kStepRequirementMessage;
      // Records is 0 only when a record array was read and found empty. It is -1 when reading
      // never got that far, as with a version that is too old, and then the general message
      // stands.
      if (detected.ProjectFormat == 0 && check.Records == 0)
        outcome.Message = kStepHoldsNoRunMessage;
      else if (detected.ProjectFormat == 0 && check.StoresNoData)
        outcome.Message = kStepStoresNoDataMessage;
      return outcome;
    }
    row.ProjectType = detected.ProjectType;
    row.Version = detected.ProjectVersion;
    row.Format = detected.ProjectFormat;
  }
  // A project stands in one step only; a program (version 0) may stand in several.
  if (row.Version > 0.0)
    for (const TPostAnalysisRow& r : Rows)
      if (r.FileName == row.FileName) {
        outcome.Result = TAddStepResult::AllReadyInList;
        return outcome;
      }
  Rows.push_back(std::move(row));
  PostAnalyses.push_back(NewPostAnalysisStep(FileNameToAdd, type));
  return outcome;
}

// Does not check the positions; both must be below the number of rows, which the loops of MoveUp
// and MoveDown ensure.
void TPostAnalysesList::SwapSteps(std::size_t a, std::size_t b) {
  std::swap(Rows[a], Rows[b]);
  std::swap(PostAnalyses[a], PostAnalyses[b]);
}

void TPostAnalysesList::MoveUp(std::vector<bool>& Selected) {
  Selected.resize(Rows.size(), false);
  // Going from top to bottom moves a block as a whole. With rows 1 and 2 of 0 to 2 selected, row 1
  // moves to 0 and clears its flag, which lets row 2 move to 1. A block already at the top stays,
  // since row 0 is not visited and each following row has a selected one above it.
  for (std::size_t i = 1; i < Rows.size(); ++i)
    if (Selected[i] && !Selected[i - 1]) {
      SwapSteps(i, i - 1);
      Selected[i - 1] = true;
      Selected[i] = false;
    }
}

void TPostAnalysesList::MoveDown(std::vector<bool>& Selected) {
  Selected.resize(Rows.size(), false);
  // The mirror image of MoveUp, from bottom to top. The decrement in the condition makes the first
  // visited row the last but one: with 3 rows the loop runs 1, 0. With no row or one row the start
  // value 0 ends it at once, so Rows.size() - 1 cannot wrap around.
  for (std::size_t i = Rows.size() >= 2 ? Rows.size() - 1 : 0; i-- > 0;)
    if (Selected[i] && !Selected[i + 1]) {
      SwapSteps(i, i + 1);
      Selected[i + 1] = true;
      Selected[i] = false;
    }
}

void TPostAnalysesList::RemoveSelected(const std::vector<bool>& Selected) {
  // Runs backwards because an erase shifts only the rows behind it, so the positions still to be
  // visited stay right. A flag vector shorter than the list leaves the remaining rows alone, and
  // surplus flags are ignored.
  for (std::size_t i = std::min(Selected.size(), Rows.size()); i-- > 0;)
    if (Selected[i]) RemoveStep(i);
}

void TPostAnalysesList::RemoveAll() {
  Rows.clear();
  PostAnalyses.clear();
}

void TPostAnalysesList::RemoveStep(std::size_t i) {
  if (i >= Rows.size()) return;
  Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(i));
  PostAnalyses.erase(PostAnalyses.begin() + static_cast<std::ptrdiff_t>(i));
}

// Takes the steps as they were saved, without the checks and the duplicate test of
// AddSingleProject. The rows show what the project files contain now, while MGPType stays as
// stored.
void TPostAnalysesList::SetSteps(const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  PostAnalyses = Steps;
  Rows.clear();
  for (const TDataAcqPostAnalysisOptions& step : Steps) {
    TPostAnalysisRow row;
    row.FileName = step.MGPFileName;
    if (step.MGPType < 0) {
      row.ProjectType = kExternalProgramProjectType;
    } else {
      const TProjectType detected = DetectProjectFormatAndType(step.MGPFileName);
      row.ProjectType = detected.ProjectType;
      row.Version = detected.ProjectVersion;
      row.Format = detected.ProjectFormat;
    }
    Rows.push_back(std::move(row));
  }
}

std::vector<TInputFileChoice> InputFileChoices(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, std::size_t k) {
  std::vector<TInputFileChoice> choices{{kDefaultInputDataFile, 0}};
  // k is counted from 0 while the index offered is counted from 1, because 0 already stands for
  // the default file. For k = 2 the steps at positions 0 and 1 are looked at and offered as 1 and
  // 2 if their kind writes a data file.
  for (std::size_t j = 0; j < k && j < Steps.size(); ++j) {
    const char* ending = nullptr;
    switch (Steps[j].MGPType) {
      case post_step::kModifySignals:
        ending = " - MODIFY SIGNAL";
        break;
      case post_step::kFiltering:
        ending = " - FILTERING";
        break;
      case post_step::kPressureToElevation:
        ending = " - PRESSURE TO ELEVATION";
        break;
      default:
        break;
    }
    if (ending)
      choices.push_back(
          {"Output from analysis no. " + IntToStr(static_cast<std::int64_t>(j + 1)) + ending,
           static_cast<std::int32_t>(j + 1)});
  }
  return choices;
}

TStepExportLayout StepExportLayout(std::int32_t MGPType) {
  using namespace post_step;
  TStepExportLayout l;
  l.Arguments = MGPType == kExternalProgram;
  // Kinds 6 to 8 produce data files for later steps and programs are negative, so neither get
  // result pages. For example 7 fails both tests, while 9 and above pass.
  const bool analysis = (MGPType >= 0 && MGPType <= 5) || MGPType >= 9;
  l.FreqPage = analysis && MGPType != kForces && MGPType != kRunUpDown;
  l.TimePage = analysis;
  l.ReportPage = analysis;
  l.FreqDomain3 = MGPType == kForcesAndMoments;
  // Relies on the numeric order of the kinds: the range covers 1 to 4. FirstMissingExportName
  // tests the same range, and the two must change together.
  l.TimeDomain3 = MGPType >= kForces && MGPType <= kReflectionIrregular;
  l.TimeDomain3Caption = MGPType == kReflectionIrregular
                             ? "Export Incident and Reflected Time Series"
                             : "Export Max Peaks";
  l.FreqPageCaption = "Frequency Domain Results";
  l.TimePageCaption = "Time Domain Results";
  switch (MGPType) {
    case kElevationIrregular:
      l.FreqDomain2Caption = "Export Spectrum";
      l.TimeDomain2Caption = "Export Individual Waves";
      break;
    case kElevationRegular:
      l.FreqDomain2Caption = "Export Spectrum";
      l.TimeDomain2Caption = "Export Elevation";
      break;
    case kForces:
    case kRunUpDown:
      l.TimeDomain2Caption = "Export Min Peaks";
      break;
    case kForcesAndMoments:
      l.FreqPageCaption = "Moment Results";
      l.TimePageCaption = "Force Results";
      l.FreqDomain2Caption = "Export Min Peaks";
      l.TimeDomain2Caption = "Export Min Peaks";
      break;
    case kReflectionIrregular:
      l.FreqDomain2Caption = "Export Incident Spectrum";
      l.TimeDomain2Caption = "Export Incident Individual Waves";
      break;
    case kReflectionRegular:
      l.FreqDomain2Caption = "Export Incident Bound Spectrum";
      l.TimeDomain2Caption = "Export Incident Bound Elevation";
      break;
    case kWaveAnalysis3D:
      l.FreqPageCaption = "BDM Results";
      l.TimePageCaption = "MLM Results";
      l.FreqDomain2Caption = "Export Incident Spectrum";
      l.TimeDomain2Caption = "Export Incident Spectrum";
      break;
    default:
      break;
  }
  // The default page captions were set above for all kinds, so they are cleared again for steps
  // that show no result pages.
  if (!analysis) l.FreqPageCaption = l.TimePageCaption = {};
  return l;
}

std::string ExchangeReportExtension(const std::string& Text, std::int32_t Format) {
  const std::string extension = Format == 0 ? ".QRP" : ".PDF";
  // The extension starts at the last '.' of the name part.
  const std::size_t nameStart = Text.find_last_of("/\\");
  const std::size_t dot = Text.rfind('.');
  // A dot before the last folder separator belongs to a folder. "run.1/report" therefore becomes
  // "run.1/report.QRP" for format 0, while "report.old.txt" becomes "report.old.QRP" and a bare
  // ".QRP" becomes ".PDF" for another format.
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
    return Text + extension;
  return Text.substr(0, dot) + extension;
}

bool CheckFileNameTemplate(const std::string& Template, const std::string& TempDir) {
  if (Template.empty()) return false;
  std::string dir = TempDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // Checks the name that a run would form. With the folder "/tmp", "[FILENAME].txt" becomes
  // "/tmp/test.dat.txt", of which "test.dat.txt" is tested.
  return IsValidFileName(NamePart(ReplaceAll(Template, "[FILENAME]", dir + "test.dat")));
}

bool CheckPlainFileName(const std::string& Name) {
  if (Name.empty()) return false;
  return IsValidFileName(NamePart(Name));
}

std::optional<TMissingExportName> FirstMissingExportName(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const std::string& TempDir) {
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const TDataAcqPostAnalysisOptions& s = Steps[i];
    const std::int32_t t = s.MGPType;
    // The table is built anew for each step and its names refer into that step. The order of its
    // entries is the order in which problems are reported. A tick that is left over on a field the
    // kind does not offer is passed over through tested.
    const struct {
      bool tested, ticked;
      const std::string& name;
      bool freq;
      int field;
    } pairs[] = {
        {true, s.ExportFreqDomain1, s.ExportFreqDomainFileName1, true, 1},
        {true, s.ExportFreqDomain2, s.ExportFreqDomainFileName2, true, 2},
        {t == post_step::kForcesAndMoments, s.ExportFreqDomain3, s.ExportFreqDomainFileName3, true,
         3},
        {true, s.ExportTimeDomain1, s.ExportTimeDomainFileName1, false, 1},
        {true, s.ExportTimeDomain2, s.ExportTimeDomainFileName2, false, 2},
        // The incident and reflected time series of an irregular reflection step too: its box
        // is shown, and a ticked export without a name would fail every run.
        {t >= post_step::kForces && t <= post_step::kReflectionIrregular, s.ExportTimeDomain3,
         s.ExportTimeDomainFileName3, false, 3},
    };
    for (const auto& p : pairs) {
      if (!p.tested || !p.ticked) continue;
      // Only field 1 of either group is a template with a placeholder; fields 2 and 3 are checked
      // as they stand.
      const bool usable =
          p.field == 1 ? CheckFileNameTemplate(p.name, TempDir) : CheckPlainFileName(p.name);
      if (!usable) return TMissingExportName{i, p.freq, p.field};
    }
  }
  return std::nullopt;
}

std::string InputOrderError(const TDynamicVectorDataAcqPostAnalysisOptions& Steps) {
  // InputFileIndex counts from 1 and i from 0, so the step at i may use 0 (the default file) up to
  // i. For the second step (i = 1) the value 1 is accepted, while 2 would be its own output and is
  // reported.
  for (std::size_t i = 0; i < Steps.size(); ++i)
    if (Steps[i].InputFileIndex > static_cast<std::int32_t>(i))
      return "Input file for analysis no. " + IntToStr(static_cast<std::int64_t>(i + 1)) +
             " depends on output from analysis " + IntToStr(Steps[i].InputFileIndex) +
             "\r\rPlease update the order of the analyses or change the input file for this "
             "analysis";
  return {};
}

std::string MovedStepFileQuestion(const std::string& FileName) {
  return "Project file: " + FileName + " has been moved or no longer exists. Select new location?";
}

namespace {

// A '/' anywhere, as in "./tool", makes the name a path, which is then tested as an ordinary file.
bool ProgramOnPath(const TDataAcqPostAnalysisOptions& Step) {
  return Step.MGPType == post_step::kExternalProgram && !Step.MGPFileName.empty() &&
         Step.MGPFileName.find('/') == std::string::npos;
}

}  // namespace

bool StepFileFound(const TDataAcqPostAnalysisOptions& Step) {
  if (ProgramOnPath(Step)) return !ResolvePostProgram(Step.MGPFileName).empty();
  std::error_code ec;
  // The overload with an error code does not throw for a folder that cannot be searched; the file
  // then counts as not found.
  return std::filesystem::exists(Step.MGPFileName, ec);
}

std::string MissingStepFileQuestion(const TDataAcqPostAnalysisOptions& Step) {
  if (!ProgramOnPath(Step)) return MovedStepFileQuestion(Step.MGPFileName);
  return "Program: " + PostProgramDisplayText(Step.MGPFileName) +
         " was not found on the PATH. Select its location?";
}
