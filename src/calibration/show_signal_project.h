#pragma once
// The project of the Show Sampled Signal window: its inputs, the data file's header, the
// selected channels with their calibration functions and offsets and, when a plot is shown, the
// chart's settings, each series' visibility, the loaded samples and the page, so that a saved
// plot reopens without the data file. Binary form written and read; the older text form read.
//
// The chart settings are our own block: a magic, its byte length and a version, then plain
// values, each count and value checked. Nothing in it names a type to create.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/show_signal_model.h"
#include "calibration/signal_pages.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"

inline constexpr const char* kShowSignalProjectType = "Show Sampled Signal";

// What a project that holds the chart of an earlier program tells after its inputs were read.
inline constexpr const char* kPlotMustBeMadeAgain =
    "The chart of this project was stored in a form that cannot be read here. The inputs have "
    "been opened; plot the signals again from the data file.";

enum class TSignalSeriesKind : std::int32_t { Line = 0, Points = 1 };

struct TSignalSeriesSettings {
  TSignalSeriesKind Kind = TSignalSeriesKind::Line;
  std::uint32_t Color = 0xFF000000u;  // ARGB
  double Width = 1.0;                 // pen width in pixels, 0..100
  bool Visible = true;
};

struct TSignalAxisSettings {
  std::string Title;
  bool Automatic = true;
  double Minimum = 0.0;
  double Maximum = 0.0;
  bool Logarithmic = false;
};

struct TSignalChartSettings {
  std::string Title;
  TSignalAxisSettings Bottom, Left;
  std::vector<TSignalSeriesSettings> Series;
};

inline constexpr std::uint32_t kChartBlockMagic = 0x4347'4C4Du;  // "MLGC" little-endian
inline constexpr std::int32_t kChartBlockVersion = 1;

void WriteSignalChartBlock(TMyFileStream& s, const TSignalChartSettings& Chart);
// Reads our chart block at the stream's position. False (position unchanged) when no block of
// ours begins there; a block of ours with a bad length, count or value raises EFileFormatError.
bool ReadSignalChartBlock(TMyFileStream& s, TSignalChartSettings& Chart);

struct TShowSignalProject {
  TShowSignalModel Model;
  std::string StoredProjectFileName;  // the project's name when it was saved (2.67 on)
  bool OutputVisible = false;         // a plot is shown
  bool ChartRead = false;             // Chart holds the stored settings
  bool PlotLost = false;              // the stored chart block is not ours: plot again
  TSignalChartSettings Chart;
  TDynamicVectorBoolean SeriesVisible;
  TDynamicMatrixSingle Data;
  std::int32_t PlotPageNo = 0;
  std::int32_t NoDataPerPage = kAllDataPerPage;
};

// The items after the header, as written.
void WriteShowSignalContent(TMyFileStream& s, const TShowSignalProject& P);

// Saves the binary form (the format is only stored): the older-version question, then the
// file through a temporary one. False when the user declined; I/O failures raise.
bool SaveShowSignalProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TShowSignalProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt);

// Opens either form (Format 0 binary, else text). P is filled as far as the file could be read;
// errors are answered as every project reader does (newer file: keep what was read?).
TOpenProjectResult OpenShowSignalProject(const std::filesystem::path& FileName, std::int32_t Format,
                                         TShowSignalProject& P, TProjectFileState& State,
                                         TUserPrompt& Prompt);
// The same on bytes in memory (the fuzz target and tests).
TOpenProjectResult OpenShowSignalProjectBytes(const std::string& Bytes, std::int32_t Format,
                                              TShowSignalProject& P, TProjectFileState& State,
                                              TUserPrompt& Prompt);

// Calibration factors of projects before 2.78 ("0.5;0.3") as functions ("0.5*X;0.3*X").
std::string OldCalibrationFactorsAsFunctions(const std::string& Text);
