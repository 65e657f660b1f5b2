#pragma once
// The "Post Analyses" project: an ordered list of steps (TDataAcqPostAnalysisOptions), each a
// saved one-file analysis project or an external program run on every new data file, in a
// binary form (the project stream) and a text form (one item per line). The header carries no
// file name item: the step count follows the format.
//
// Items of a step appear by version: the second and third exports of both groups from 3.47 on,
// ExeArguments from 3.722 on; strings are 8-bit below 3.8.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "analysis/shared/post_step_protocol.h"
#include "types/post_analysis_options.h"

inline constexpr const char* kPostAnalysesProjectName = "Post Analyses";

// The most steps a project may hold: every step runs on every data file, so a project of
// thousands of steps (or programs) is refused as damaged or hostile rather than run.
inline constexpr std::int32_t kMaxPostAnalysisSteps = 100;

// Versions at which items of a step appear.
namespace post_gates {
inline constexpr double kSecondAndThirdExports = 3.47;
inline constexpr double kExeArguments = 3.722;
}  // namespace post_gates

// A step as the Post Analyses window adds it: no exports, the report extension ".QRP" and, for
// an external program, the arguments "[FILENAME]".
TDataAcqPostAnalysisOptions NewPostAnalysisStep(const std::string& FileName, std::int32_t MGPType);

// Reads a project of either form (Format 0 binary, any other value text) into Options. Error is
// set for a wrong header text or project type and for every failure while reading (a truncated
// file, a line that is not a number, a count that does not fit in the file, more steps than
// kMaxPostAnalysisSteps: then none is read); the steps read
// before the failure stay in Options. A file that cannot be opened raises EFileIOError.
// ShowErrorMessages is accepted and not used: callers show their own messages.
void ReadPostAnalysisOptions(const std::filesystem::path& FileName, std::int32_t Format,
                             bool ShowErrorMessages,
                             TDynamicVectorDataAcqPostAnalysisOptions& Options,
                             std::int32_t& ProjectFormat, bool& NewerVersion, bool& Error,
                             double& Version);

// Reads the binary form of a project from Bytes, as ReadPostAnalysisOptions reads a file of it.
void ReadPostAnalysisProjectBytes(const std::string& Bytes,
                                  TDynamicVectorDataAcqPostAnalysisOptions& Options, bool& Error);

// What a file that is not a binary "Post Analyses" project is, by its header, and what the
// console mode takes instead: "The file is a Time Series Analysis project; ...".
std::string PostAnalysisProjectMismatch(const std::filesystem::path& FileName);

// Step projects named by a relative path (a project shipped with its step projects beside it)
// are taken in the folder of the post-analysis project ProjectFile: their MGPFileName becomes
// that absolute path. Absolute names, and the names of external programs (a bare name is looked
// up on the program path), stay as they are. Returns the names it resolved: each absolute name
// with the relative name the project gave it.
using TRelativeStepNames = std::map<std::string, std::string>;
TRelativeStepNames ResolveStepProjectPaths(TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                           const std::filesystem::path& ProjectFile);

// The steps as a project saved as ProjectFile names them: a step project that the project it
// was opened from named by a relative path (Relative, from ResolveStepProjectPaths) is named so
// again while that name, taken in ProjectFile's folder, stands for the same file (a project
// saved in its own folder keeps its relative names; one saved elsewhere names the step projects
// by their full path). Every other name stays as it is.
TDynamicVectorDataAcqPostAnalysisOptions StepsAsSavedIn(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const std::filesystem::path& ProjectFile,
    const TRelativeStepNames& Relative);

// The bytes of a project in the layout of Version (MarelogVersion for a current file; older
// versions leave out the items they lack). Binary form when Format is 0, else the text form
// with Format on its fourth line.
std::string PostAnalysisProjectBytes(const TDynamicVectorDataAcqPostAnalysisOptions& Options,
                                     std::int32_t Format, double Version);
// Writes the project through a temporary file renamed over the target (EFileIOError on failure,
// the old file kept).
void SavePostAnalysisProject(const std::filesystem::path& FileName, std::int32_t Format,
                             const TDynamicVectorDataAcqPostAnalysisOptions& Options);
