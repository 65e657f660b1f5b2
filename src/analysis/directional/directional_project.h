#pragma once
// The "3D Wave Analysis" project section without widgets: the whole state of the window as the
// project holds it (file list, per-file inputs, gauge arrays, options, stored input and output
// records, the display state of the two result groups), its writer, its reader for the current
// versions and the reader of projects of version 3.2 and below (binary and text form).
//
// Reading never half-applies: the readers fill a fresh state that the window takes only when the
// whole file was read (or, for a file of a newer version, when the user chose to keep what was
// read).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/directional/directional_file_list.h"
#include "analysis/directional/directional_records.h"
#include "analysis/directional/directional_result_tables.h"
#include "analysis/directional/directional_run.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"

inline constexpr const char* kDirectionalComponentName = "3D Wave Analysis";

// Number of series of the two result charts (positions 0 ... n-1).
inline constexpr std::size_t kBDMChartSeries = 22;
inline constexpr std::size_t kMLMChartSeries = 10;

using TChartPoints = std::vector<std::pair<float, float>>;

// The display state of one result group.
struct TDirectionalDisplay {
  bool Shown = false;              // the output group is visible (results shown)
  std::int32_t Page = 1;           // 1 the table, 2 the graph
  std::int32_t GraphType = 0;      // item index of the graph type combo
  std::int32_t Level = 0;          // item index of the level combo (BDM only)
  std::vector<bool> SeriesActive;  // by chart position
  TChartPoints Target;             // the "Target" series
  TChartPoints TargetSpreading;    // the "Target Spreading Fct." series (BDM only)
  std::int32_t SortColumn = -1, SortColumnAscDesc = 0;
  std::int32_t SelectedFile = 0;  // item index of the select-file combo
  // Old projects only: the stored items of the select-file combo.
  std::vector<std::string> ComboItems;
};

struct TDirectionalProject {
  TDirectionalInputs Inputs;
  TDirectionalOptions Options;
  T3DWaveAnalysisResultsInputArray InputArray;
  T3DWaveAnalysisResultsOutputArray OutputArray;
  TDirectionalDisplay BDM, MLM;
  std::string HideIncidentBDM = kHideIncident, HideReflectedBDM = kHideReflected;
  std::string HideIncidentMLM = kHideIncident, HideReflectedMLM = kHideReflected;
  // Old projects hold their tables as text; they are shown as stored.
  bool StoredTables = false;
  TDirectionalTable BDMTable, BDMTemp, MLMTable, MLMTemp;

  TDirectionalProject();
};

// Re-bases a data file name: (stored project file name, actual project file name, name in/out).
using TRebaseFileName = std::function<void(const std::string&, const std::string&, std::string&)>;

// The body of the section (everything after the header) into a stream.
void WriteDirectionalProjectBody(TMyFileStream& s, const TDirectionalProject& P);

// SaveProject without its focus step: the overwrite question of an older project, then header
// and body through the project stream's atomic commit. False when the user said No. A failure
// raises EFileIOError and leaves the previous file and `state` as they were.
bool SaveDirectionalProject(const std::filesystem::path& FileName, std::int32_t Format,
                            const TDirectionalProject& P, TProjectFileState& state,
                            TUserPrompt& prompt);

// The body of a current project (version above 3.2) from `s`, positioned after the header.
// `Project` holds the window's values at opening (kept for rows the version lacks).
void ReadDirectionalProjectBody(TMyFileStream& s, double Version,
                                const std::string& StoredProjectFileName,
                                const std::string& ProjectFileName, const TRebaseFileName& Rebase,
                                std::int32_t MainKVXFormat, TDirectionalProject& Project);

// Projects of version 3.2 and below, from the first byte: Format 0 the binary stream, otherwise
// the text form. Versions 2.55 and below read nothing. Raises EMarelogError (and kin) on a
// failure.
void ReadOldDirectionalProject(const std::string& Bytes, std::int32_t Format,
                               const std::string& ProjectFileName, const TRebaseFileName& Rebase,
                               std::int32_t MainKVXFormat, TDirectionalProject& Project,
                               TProjectFileState& State);

// OpenProject: reads the file (Format 0 binary, otherwise the text form) into `Project`, which
// holds the window's values at opening on entry. Failures are answered as the program does
// (format error, or the newer-version question). `Project` and `state` change only when the file
// was read (or a newer file partly, by the user's choice); on Failed only CloseWithoutSave is set.
TOpenProjectResult OpenDirectionalProject(const std::filesystem::path& FileName,
                                          std::int32_t Format, TProjectFileState& state,
                                          TUserPrompt& prompt, const TRebaseFileName& Rebase,
                                          std::int32_t MainKVXFormat, TDirectionalProject& Project);
