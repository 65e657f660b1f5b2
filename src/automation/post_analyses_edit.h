#pragma once
// Composing a post-analysis step list as the Post Analyses window does it: which files qualify
// as steps and their step kind (MGPType), the list of steps with one row per step, moving and
// removing steps, the export options offered per step kind, the input-file choices, the checks
// of file names and of the input order before a save.
//
// Rows and steps stay one to one in run order: row i always shows step i (the list is never
// re-sorted by a column click), so removing and moving work on positions, never on names.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/post_step_kinds.h"
#include "types/post_analysis_options.h"

inline constexpr const char* kExternalProgramProjectType = "External EXE file";

// The messages of the window.
inline constexpr const char* kStepRequirementMessage =
    "Project does not fulfill the requirement of inclusion of analysis of one file only and that "
    "the project is saved with Marelog 3.3 or newer.";
inline constexpr const char* kStepHoldsNoRunMessage =
    "Project does not fulfill the requirement of inclusion of analysis of one file only and that "
    "the project is saved with Marelog 3.3 or newer.\r\rThe project holds no result of its "
    "analysis: it was saved before the analysis was run, or changed after its last run. Run the "
    "analysis once, then save the project.";
inline constexpr const char* kStepStoresNoDataMessage =
    "Project does not fulfill the requirement of inclusion of analysis of one file only and that "
    "the project is saved with Marelog 3.3 or newer.\r\rThe storing of its data (\"Enable Storing "
    "of Filtered Data\", \"Enable Storing of Converted Data\") is off in this project, so the step "
    "would write no data file. Switch it on, run the analysis once, then save the project.";
inline constexpr const char* kNotValidFileNameMessage = "Not a valid file name";
inline constexpr const char* kFileNamesNotValidMessage =
    "One or more filenames not valid. Cannot save project";
inline constexpr const char* kDefineProjectsFirstMessage =
    "Before selecting export options you must define the post analysis projects you want to "
    "perform";
inline constexpr const char* kNoProjectFilesFoundMessage = "No data files found in directory";
inline constexpr const char* kDefaultInputDataFile = "Default input data file";

// Step projects saved before this version are refused.
inline constexpr double kOldestPostStepVersion = 3.296;

// "Project type "<type>" not supported. Refer to manual for a list of supported project types"
std::string ProjectTypeNotSupportedMessage(const std::string& ProjectType);

// A step file that is an external program: a name ending ".EXE" (any case; projects stored on
// other systems), or a regular file with execute permission that is no project file.
bool IsProgramStepFile(const std::string& FileName);

// Reads a step project (binary form) and decides whether it qualifies as a step and which
// MGPType it gives: saved by 3.296 or later and taken by a kind of Kinds, which reads its
// input-record array (exactly one data file; Filtering and Pressure to Elevation with StoreData
// true; a Time Series Analysis project by its data-type index, 0 to 4, any other index is
// refused). Any read error makes Valid false; the file is always closed.
// Details, when given, receives what the kind read of the project (Records -1 when no
// record array was read).
void CheckStepProjectAndType(const std::string& FileName, const std::string& ProjectType,
                             bool& Valid, std::int32_t& MGPType,
                             TStepProjectCheck* Details = nullptr,
                             const TPostStepKinds& Kinds = InstalledPostStepKinds());

// One row of the step list: "Project File Name", "Project Version", "Project Type".
struct TPostAnalysisRow {
  std::string FileName;
  double Version = 0.0;  // 0 for an external program
  std::string ProjectType;
  std::int32_t Format = 0;
  // The cells as shown.
  std::vector<std::string> Cells() const;
};

enum class TAddStepResult { Added, Invalid, AllReadyInList };
struct TAddStepOutcome {
  TAddStepResult Result = TAddStepResult::Added;
  // What the file dialog shows for a refused file (empty: refused without a message).
  std::string Message;
};

// The steps in run order and their rows.
class TPostAnalysesList {
 public:
  TDynamicVectorDataAcqPostAnalysisOptions PostAnalyses;
  std::vector<TPostAnalysisRow> Rows;

  std::size_t Count() const { return PostAnalyses.size(); }

  // Adds one step file (a program or a qualifying project). A project already listed is not
  // added a second time; a program may stand in several steps. A file that cannot be read is
  // refused like a file that is no project.
  TAddStepOutcome AddSingleProject(const std::string& FileNameToAdd);

  // A selected row moves up (down) one place when the row above (below) it is not selected; a
  // selected block moves as a block. Selection flags follow the rows. InputFileIndex values are
  // kept as they are.
  void MoveUp(std::vector<bool>& Selected);
  void MoveDown(std::vector<bool>& Selected);
  // Removes the steps of the selected rows, by position.
  void RemoveSelected(const std::vector<bool>& Selected);
  void RemoveAll();
  void RemoveStep(std::size_t i);

  // The steps of an opened project, each as its own row: a program with version 0 and the type
  // "External EXE file", a project with the version and type read from its header.
  void SetSteps(const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

 private:
  void SwapSteps(std::size_t a, std::size_t b);
};

// The input-file choices of step k: "Default input data file" (0), then every earlier step of
// kind 6, 7 or 8 ("Output from analysis no. j - MODIFY SIGNAL" ... with index j).
struct TInputFileChoice {
  std::string Caption;
  std::int32_t Index = 0;
};
std::vector<TInputFileChoice> InputFileChoices(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, std::size_t k);

// Which export options a step kind offers and their captions.
struct TStepExportLayout {
  bool Arguments = false;
  bool FreqPage = false;
  bool TimePage = false;
  bool ReportPage = false;
  bool FreqDomain3 = false;
  bool TimeDomain3 = false;
  std::string FreqPageCaption, TimePageCaption;
  std::string FreqDomain2Caption, TimeDomain2Caption, TimeDomain3Caption;
};
TStepExportLayout StepExportLayout(std::int32_t MGPType);

// The report extension field after the format choice: its extension (from the last '.') becomes
// ".QRP" for format 0 and ".PDF" otherwise; a text without '.' gets it appended.
std::string ExchangeReportExtension(const std::string& Text, std::int32_t Format);

// The bare-name check of a result-table template (every "[FILENAME]" stands for TempDir +
// "test.dat") and of a plain file name. Empty names fail; folders are not checked. Both '/' and
// '\' end a folder, so names of projects kept on other systems are checked by their name part.
bool CheckFileNameTemplate(const std::string& Template, const std::string& TempDir);
bool CheckPlainFileName(const std::string& Name);

// The first ticked export without a usable file name (empty, or failing the check of its field:
// the template check for the result tables, the plain check for the others), in step order and
// field order (frequency group 1, 2, 3 (kind 2 only), time group 1, 2, 3 (kinds 1 to 4)).
struct TMissingExportName {
  std::size_t Step = 0;
  bool FreqDomain = true;
  int Field = 1;  // 1 to 3
};
std::optional<TMissingExportName> FirstMissingExportName(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const std::string& TempDir);

// The message for the first step that takes its input from itself or a later step, else "".
std::string InputOrderError(const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The question when a step file has moved.
std::string MovedStepFileQuestion(const std::string& FileName);

// Whether the file of a step is there as a run finds it: the program of a program step named
// without a folder on the PATH, as the run looks it up (ResolvePostProgram), any other by its
// name.
bool StepFileFound(const TDataAcqPostAnalysisOptions& Step);
// The question when it is not: MovedStepFileQuestion, or for a program looked up on the PATH
// that it was not found there.
std::string MissingStepFileQuestion(const TDataAcqPostAnalysisOptions& Step);
