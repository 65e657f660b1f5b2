#pragma once
// The "Reflection" project: the state of a Reflection Analysis window that its project file keeps
// (results, file list, edit texts, per-file arrays, options, the state of the output panels), its
// writer, and the reader of the binary files of versions above 3.2 with every version gate.
// Older files go to the readers of reflection_project_old.h. Nothing here knows about widgets:
// the window fills a TReflectionProject before saving and applies it after reading.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_options.h"
#include "analysis/reflection/reflection_records.h"
#include "analysis/reflection/reflection_results_tables.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"

inline constexpr const char* kReflectionProjectName = "Reflection";

// Versions at which items of the section appear.
namespace reflection_gates {
inline constexpr double kGaugesAsText = 3.5;     // F6 text, F7..F10 per gauge, A4/A6/A7 matrices
inline constexpr double kWaveType = 3.57;        // F3
inline constexpr double kRegularResults = 3.58;  // R3
inline constexpr double kAnalysisOrder = 3.59;   // O27
inline constexpr double kBandpassPeriodOnly = 3.61;  // O9
inline constexpr double kUniformWeights = 3.664;     // O7
inline constexpr double kPerFileSeaState = 3.666;    // L5..L12, A11, A12 zeros
inline constexpr double kSampleTimes = 3.668;        // A2
inline constexpr double kExtraPage = 3.669;          // R5
inline constexpr double kNonLinear = 3.69;           // F19
inline constexpr double kWaveModelSeries = 3.592;    // last Boolean of D10
inline constexpr double kCustomXType = 3.693;        // O32
inline constexpr double kSeabedSlope = 3.697;        // F12, A9
inline constexpr double kBichromatic = 3.701;        // R4
inline constexpr double kPeriod1 = 3.712;            // F16
inline constexpr double kPeriod2 = 3.809;            // F17, A12
inline constexpr double kDistributionPages = 3.844;  // R6, R7
inline constexpr double kLegacyListsUpTo = 3.855;    // L1..L13 (v <= this), O28 from this on
inline constexpr double kSecondTestParametersBelow = 3.857;  // A1b for 3.855 < v < this
}  // namespace reflection_gates

// The output panels as the user left them (display state D1 to D16).
struct TReflectionDisplayState {
  bool FreqShown = false;     // D1
  std::int32_t FreqPage = 1;  // D2: 1 graph, 2 table
  // D3: "Incident", "Reflected", "Noise", "Cross Modes", "Refl. coef.", "Target"
  std::array<bool, 6> FreqSeriesActive{true, true, true, true, true, true};
  std::vector<std::pair<float, float>> TargetPoints;      // D4
  std::int32_t FreqSortColumn = -1, FreqSortAscDesc = 0;  // D5
  bool TimeShown = false;                                 // D6
  std::int32_t TimePage = 1;                              // D7
  std::int32_t TimeGraphType = 0, TimeXAxis = 0;          // D8
  bool AutomaticGridSize = true;                          // D9
  std::string PeriodInc, HeightInc;
  // D10: Total, Incident, Reflected, Cross Modes, Refl. coef., Incident prob., Rayleigh,
  // Glukhovskiy, Battjes & Groenendijk, GF, wave model
  std::array<bool, 11> TimeSeriesActive{true, true, true, true, true, true,
                                        true, true, true, true, true};
  std::string GlukhovskiyTitle = "Glukhovskiy", BattjesTitle = "Battjes & Groenendijk";  // D11
  std::vector<std::pair<float, float>> GlukhovskiyPoints, BattjesPoints;                 // D12
  std::int32_t TimeSortColumn = -1, TimeSortAscDesc = 0;                                 // D13
  // D14: captions of the hide items (frequency incident, reflected; time incident, reflected)
  std::array<std::string, 4> HideCaptions{"Hide &Incident", "Hide &Reflected", "Hide &Incident",
                                          "Hide &Reflected"};
  std::int32_t FreqFile = 0, TimeFile = 0;  // D15, D16
  bool operator==(const TReflectionDisplayState&) const = default;
};

// A result table as stored by files of version 3.2 and below (captions and cell texts).
struct TStoredReflectionTable {
  std::vector<std::string> Columns;
  std::vector<TReflectionTableRow> Rows;
  bool operator==(const TStoredReflectionTable&) const = default;
};

// What a Reflection Analysis window keeps in its project.
struct TReflectionProject {
  // R1 to R7
  TReflectionAnalysisResultsInputArray InputArray;
  TReflectionAnalysisIrregularResultsOutputArray IrregularArray;
  TReflectionAnalysisRegularResultsOutputArray RegularArray;
  TReflectionAnalysisBichromaticResultsOutputArray BichromaticArray;
  bool ShowExtraTimeSeriesPageInReports = false, ShowBattjesDistInReports = false,
       ShowGlukhovskyDistInReports = false;
  // F1 to F19 (edit texts as shown)
  TReflectionInputs Inputs;  // file list and per-file arrays (A1 to A18)
  std::int32_t WaveType = 0;
  std::string EditDataFiles, EditNoHeadlines, EditNoGauges, EditSampleFreq, EditWaterDepth,
      EditSeabedSlope, EditLengthScale, EditPointsToSkipStart, EditPointsToSkipEnd,
      EditRegularWavePeriod1, EditRegularWavePeriod2;
  std::vector<std::string> EditGaugeChannel, EditGaugeCalib, EditGaugeDistance;
  bool CrossModeSeparation = false, NonLinearOptimized = false;
  TReflectionOptions Options;  // O1 to O37
  TReflectionDisplayState Display;
  std::int32_t ProjectReportRangeEnd = 0;
  // The main window's KVX convention, for the input records that old readers rebuild.
  std::int32_t KVXFormat = 0;
  // Files of 3.2 and below: the tables and file selector items as stored; the window shows these
  // instead of tables built from the records.
  bool HasStoredTables = false;
  TStoredReflectionTable FreqVisible, FreqTemp, TimeVisible, TimeTemp;
  std::vector<std::string> StoredFreqFiles, StoredTimeFiles;
};

// True when the window shows results: the leading Boolean of R1 to R4.
inline bool ResultsShown(const TReflectionProject& P) {
  return P.Display.FreqShown || P.Display.TimeShown;
}

// The gauge edits and their per-file arrays follow a gauge count (EditNoGaugesExit's sizing):
// the edit lists get NoGauges, NoGauges and NoGauges - 1 entries (new ones empty).
void SizeGaugeEdits(TReflectionProject& P, std::int32_t Gauges);

// Re-bases a data file name stored in a project that was moved with its data files:
// (stored project name, name read) -> the name to use.
using TRebaseFileName = std::function<std::string(const std::string&, const std::string&)>;

// The section after the header (R1 to D16), in the layout of `Version`: the current layout for
// MarelogVersion; older versions give the gated layout that such files hold (legacy lists L1 to
// L13 for files up to 3.855, the second test parameter array for 3.855 < v < 3.857, 10-byte reals
// and 8-bit texts below 3.8). Result records are written only in the current layout, so a
// writer of an older version stores the result arrays empty. Raises EMarelogError when a per-file
// array does not hold NoDataFiles entries.
void WriteReflectionSection(TMyFileStream& s, const TReflectionProject& P, double Version);
// A whole file (header and section) in the layout of Version.
std::string ReflectionProjectBytes(const TReflectionProject& P, double Version,
                                   const std::string& ProjectFileName);

// Reads the section of a file of version above 3.2. P holds the window as it was created (the
// items a version lacks keep these values) and is filled as far as the read got. A truncated or
// damaged file, a count that does not fit, a gauge count outside 2 ... 100 or a per-file list
// without an entry for some file raises EFileFormatError.
void ReadReflectionSection(TMyFileStream& s, TReflectionProject& P, double Version,
                           const std::string& StoredProjectName, const TRebaseFileName& Rebase);

// How an open ended.
enum class TReflectionOpenResult {
  Opened,
  // a newer file failed and the user kept the partly filled window: it may be saved only under
  // a new name, never over the file it came from
  OpenedPartly,
  Failed,  // the message was shown; the window closes without the save question
};

// Opens a project file of any version and form (Format 0 binary, 1 text): files of 2.55 and
// below and of 3.2 and below go to the older readers. Failures are reported through Prompt as
// the program does (the newer-version question for files above 3.863, else the format error).
// A file that cannot be opened raises EFileIOError.
TReflectionOpenResult OpenReflectionProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TReflectionProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TRebaseFileName& Rebase);

// Saves the window's project in the binary form (Format is only stored). Asks the overwrite
// question for a project of an older version (false: declined, nothing written). Refuses with
// EMarelogError to replace the file a partly read newer project came from (PartlyReadFrom).
bool SaveReflectionProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TReflectionProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt, const std::string& PartlyReadFrom = {});

inline constexpr const char* kPartlyReadSaveRefused =
    "This project was read only partly from a file of a newer version. Save it under a new name, "
    "so that the original file is kept.";
