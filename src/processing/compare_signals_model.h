#pragma once
// The state of the Compare Signals window without its widgets: one TCompareSignalsModel holds
// both signals' inputs as their edits show them, the arrays of the loaded files, the options and
// the comparison on screen. The window keeps one model; it writes its edits into the model before
// it compares or saves, and shows what the model holds after a comparison, a loaded file or a
// project read. The functions below are what the window's handlers decide.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processing/compare_project.h"
#include "processing/compare_run.h"
#include "processing/compare_signals.h"
#include "types/data_file_records.h"

// Series 0 .. 6 of a comparison (see TCompareResult) and the 21 time-domain texts (signal 1,
// signal 2, difference x Mean, RMS, Min, Max, No. Waves, Hm, H1/3).
inline constexpr int kCompareSeriesCount = 7;
inline constexpr int kCompareTimeDomainTexts = 21;

struct TCompareSignalsModel {
  // ---- inputs ----
  TCompareSignalEdits Signal[2];
  std::string EditTimeDelayInput = "0";
  TCompareSignalArrays Arrays;
  TCompareSignalsOptions Options;

  // ---- the comparison on screen ----
  bool ResultsShown = false;
  TSeriesPoints Series[kCompareSeriesCount];
  // The spectra's frequency range on the graphs (0: the series' own range).
  double MaxXSpectrum = 0.0;
  std::string EditCrossCorrelation, EditTimeDelayForMaxr;
  std::array<std::string, kCompareTimeDomainTexts> TimeDomainEdits;
  // Whether the time-domain parameters are shown beside the graph.
  bool TimeDomainShown = true;
  std::int32_t GraphType = 0;  // 0 time series, 1 correlation, 2 .. 4 cross spectrum parts
  // The plot mode the chart's spectrum series were made for (-1: none yet).
  std::int32_t SpectraPlotMode = -1;
  // The last comparison as it returned (its common rate is shown in the status line).
  TCompareResult LastResult;
};

// ---- loading a data file ----
// The formats a signal can be read from: ASCII, Binary and the 16-bit KVX files.
bool CompareFormatSupported(const std::string& FormatDataFile);
// A described file taken as signal k (0 or 1): its arrays, and the signal's edits as the file
// gives them (head lines unless KVX, the sample frequency when the file holds one, the channel
// items with the first channel chosen, that channel's offset and calibration function).
void TakeDescribedFile(TCompareSignalsModel& M, int k, const std::string& FileName,
                       const TDataFileTestParameters& P);
// Channel Index of signal k chosen: its offset and calibration function from the file's channel
// table into the arrays and the edits; false (nothing changed) when the file has no such channel.
bool TakeChannel(TCompareSignalsModel& M, int k, int Index);

// ---- the comparison ----
// The run of the model's inputs (they have passed CheckCompareInputs). With SelectedOnly the
// time window Start .. End of the time series graph is compared (a start before 0 is 0).
TCompareRun CompareRunOf(const TCompareSignalsModel& M, bool SelectedOnly, double Start,
                         double End);
// Before a comparison: the series and the results go.
void ClearCompareResults(TCompareSignalsModel& M);
// A completed comparison shown: its series and texts, the time series graph. A part not done
// keeps the spectrum range and the time-domain texts shown before.
void TakeCompareResult(TCompareSignalsModel& M, const TCompareResult& R);
// The delay found added to the time delay of signal 2 ("" when either text is not a number).
std::optional<std::string> AppliedTimeDelay(const std::string& EditTimeDelayInput,
                                            const std::string& EditTimeDelayForMaxr);
// The points of series s that an export writes: a spectrum at the centres of its stairs, and
// only with more than one point (empty then).
TSeriesPoints CompareExportPoints(const TCompareSignalsModel& M, int Series);

// ---- graphs ----
struct TCompareGraphView {
  std::vector<int> ActiveSeries;
  const char* LeftTitle = "";
  const char* BottomTitle = "";
  // The left axis range (none: the series' own range) and whether the spectrum range applies.
  std::optional<std::pair<double, double>> LeftRange;
  bool SpectrumRange = false;
  bool Legend = false, PhaseConvention = false;
  // The selected time window can be compared again (time series graph only).
  bool Recalculate = false;
};
// The graph of GraphType (nullopt for a type that does not exist).
std::optional<TCompareGraphView> CompareGraphView(std::int32_t GraphType);

// ---- project ----
TCompareSignalsProject CompareProjectOf(const TCompareSignalsModel& M);
// A project read into the model: the inputs, the arrays (each signal's file name as its edit
// shows it), the options and the results it holds.
void TakeCompareProject(TCompareSignalsModel& M, const TCompareSignalsProject& P);
