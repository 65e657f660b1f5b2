#pragma once
// The "Time Series Analysis" project: what the Time Series Analysis window keeps in its project
// file (the run model, the edit texts as typed, the report switches and the state of the output
// panels), its writer, and the reader of the binary files of versions above 3.2 with every
// version gate. Nothing here knows about widgets: the window fills a TTimeSeriesProject before
// saving and applies a completely read one after opening (a failed read applies nothing).
//
// The section starts with a fixed prefix that the post-analysis runner reads on its own: the
// header, the data type, then the input record array of that data type.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/timeseries/timeseries_file_inputs.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "types/project_stream.h"
#include "types/user_prompt.h"

inline constexpr const char* kTimeSeriesProjectName = "Time Series Analysis";

// Versions at which items of the section appear or vanish.
namespace timeseries_gates {
inline constexpr double kWaveType = 3.591;         // wave type, regular results, analysis order
inline constexpr double kWaveModelSeries = 3.592;  // 17th time-domain series flag
inline constexpr double kErrorSeries = 3.593;      // error series flag of the frequency chart
inline constexpr double kBandpassPeriodOnly = 3.61;
inline constexpr double kPerFileSeaState = 3.666;  // WavePeriod1 and the old sea-state lists
inline constexpr double kSampleTimes = 3.668;
inline constexpr double kExtraPage = 3.669;
inline constexpr double kPeriod1 = 3.712;
inline constexpr double kDistributions = 3.844;  // report switches, sea-bed slope
inline constexpr double kBichromatic = 3.845;    // bichromatic results, WavePeriod2
inline constexpr double kChannelDescriptions = 3.85;
inline constexpr double kLegacyListsUpTo = 3.855;  // old lists (v <= this); U/Q from this on
inline constexpr double kSecondTestParametersBelow = 3.857;
}  // namespace timeseries_gates

// The output panels as the user left them.
struct TTimeSeriesDisplayState {
  bool FreqShown = false;     // GroupBoxOutputFreqDomainAnalysis visible
  std::int32_t FreqPage = 1;  // 1 graph, 2 table, other values leave the page
  bool SpectrumActive = true, TargetActive = true, ErrorActive = true;
  std::vector<std::pair<float, float>> TargetPoints;
  std::int32_t FreqSortColumn = -1, FreqSortAscDesc = 0;
  bool TimeShown = false;  // GroupBoxOutputTimeDomainAnalysis visible
  std::int32_t TimePage = 1;
  // Combo items; a negative stored value leaves the combo as the data type set it.
  std::int32_t TimeGraphType = -1, XAxisTimeDomain = -1, PlottingPaper = -1, ShowDistribution = -1;
  bool AutomaticGridSize = true;
  std::string PeriodInc, HeightInc;
  bool WL = false;
  std::string WLForceAndMoments;
  // SeriesTimeSeries ... Series2 in the order of the chart (index 6: the wave model series).
  std::array<bool, 17> TimeSeriesActive{true, true, true, true, true, true, true, true, true,
                                        true, true, true, true, true, true, true, true};
  std::vector<std::pair<float, float>> GlukhovskiyPoints, BattjesPoints;
  std::int32_t TimeSortColumn = -1, TimeSortAscDesc = 0;
  std::int32_t SpectraFile = -1, TimeFile = -1;  // file selector items
  bool operator==(const TTimeSeriesDisplayState&) const = default;
};

struct TTimeSeriesProject {
  TTimeSeriesRunModel Model;   // EditDataFiles is Model.Choices.EditDataFiles
  TTimeSeriesEditTexts Edits;  // texts as typed; DataFiles follows EditDataFiles on reading
  bool ShowExtraTimeSeriesPageInReports = false, ShowBattjesDistInReports = false,
       ShowGlukhovskyDistInReports = false;
  TTimeSeriesDisplayState Display;
  // Data type 3: the sort state of the frequency table stored after the options.
  std::int32_t ForceMomentSortColumn = -1, ForceMomentSortAscDesc = 0;
};

inline bool ResultsShown(const TTimeSeriesProject& P) {
  return P.Display.FreqShown || P.Display.TimeShown;
}

// Re-bases a data file name stored in a project that was moved with its data files:
// (stored project name, name read) -> the name to use.
using TTimeSeriesRebase = std::function<std::string(const std::string&, const std::string&)>;

// The section after the header in the layout of `Version`: the current layout for
// MarelogVersion; an older version gives the gated layout such files hold (the old lists for
// files up to 3.855, written with empty channel tables; the second test parameter array for
// 3.855 < v < 3.857; 10-byte reals and 8-bit texts below 3.8). Result records are written only in
// the current layout: a writer of an older version stores the result arrays empty. Raises
// EMarelogError when the file list or a per-file array does not hold NoDataFiles entries.
void WriteTimeSeriesSection(TMyFileStream& s, const TTimeSeriesProject& P, double Version);
// A whole file (header and section) in the layout of Version.
std::string TimeSeriesProjectBytes(const TTimeSeriesProject& P, double Version,
                                   const std::string& ProjectFileName);

// Reads the section of a file of version above 3.2 into P, which holds the window as it was
// created (the items a version lacks keep these values). A truncated or damaged file, a count
// that does not fit, a combo item or file selector out of range, or a per-file array without one
// entry per file raises EFileFormatError.
void ReadTimeSeriesSection(TMyFileStream& s, TTimeSeriesProject& P, double Version,
                           const std::string& StoredProjectName, const TTimeSeriesRebase& Rebase);

enum class TTimeSeriesOpenResult {
  Opened,
  // a newer file failed and the user chose to keep what was read (P holds it)
  OpenedPartly,
  Failed,  // the message was shown; the window closes without the save question
};

// Opens a project file of any version and form (Format 0 binary, 1 text). The file is read into
// a copy of P, which replaces P only when the read completed (or the user kept a partly read
// newer file), so a failure leaves P as it was. Failures are reported through Prompt: the
// newer-version question for files above 3.863, else the format error. Files of 3.2 and below
// go to the old readers (timeseries_project_old.h): binary or text above 2.55, text only up to
// 2.55. A file that cannot be opened raises EFileIOError.
TTimeSeriesOpenResult OpenTimeSeriesProject(const std::filesystem::path& FileName,
                                            std::int32_t Format, TTimeSeriesProject& P,
                                            TProjectFileState& State, TUserPrompt& Prompt,
                                            const TTimeSeriesRebase& Rebase);

// Saves in the binary form (Format is only stored) through a temporary file renamed over the
// target. Asks the overwrite question when the project came from an older or a newer version and
// the file exists (false: declined, nothing written). A failed write raises EFileIOError and
// leaves the old file and State unchanged.
bool SaveTimeSeriesProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TTimeSeriesProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt);
