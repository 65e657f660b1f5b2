/*
 * Moves data between the compare window's state and what surrounds it: data file descriptions,
 * comparison runs, results, graphs and projects. A described file fills one signal's slot in the
 * arrays and edits, and its first channel then goes through the same path as a channel chosen
 * later. A run is built from edits, arrays and options, and its result replaces the series on
 * screen. Projects copy that state out and back, the series in single precision. Everything works
 * on the model passed in; nothing is kept between calls.
 */
#include "processing/compare_signals_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "presentation/edit_rules.h"
#include "types/number_text.h"

namespace {
// Only the first 14 characters count, so "BinaerGWK16BitV2" matches too, while the shorter
// "BinaerGWK" does not.
bool IsKvx(const std::string& FormatDataFile) {
  return FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0;
}
}  // namespace

bool CompareFormatSupported(const std::string& FormatDataFile) {
  return FormatDataFile == "ASCII" || FormatDataFile == "Binary" || IsKvx(FormatDataFile);
}

// k indexes two-element arrays unchecked, so it must be 0 or 1.
void TakeDescribedFile(TCompareSignalsModel& M, int k, const std::string& FileName,
                       const TDataFileTestParameters& P) {
  const auto u = static_cast<std::size_t>(k);
  TCompareSignalArrays& a = M.Arrays;
  a.FileName[u] = FileName;
  a.FormatDataFile[u] = P.FormatDataFile;
  a.ExtendedFileFormatInfo[u] = P.ExtendedFileFormatInfo;
  a.HeadlineNo[u] = P.HeadLineNo;
  a.TotalChanNo[u] = P.TotalChanNo;
  // Stored even when 0; only the edit below keeps its earlier text then, so array and edit can
  // differ.
  a.SampleFreq[u] = P.SampleFreq;
  a.Channel[k] = P.Channel;
  a.FirstColumnTime[u] = P.FirstColumnTime ? 1 : 0;
  TCompareSignalEdits& e = M.Signal[k];
  e.EditDataFiles = FileName;
  if (!IsKvx(P.FormatDataFile)) e.EditNoHeadlines = IntToStr(P.HeadLineNo);
  if (P.SampleFreq != 0.0) e.EditSampleFreq = FloatToStrGeneral(P.SampleFreq);
  e.ChannelItems = ChannelComboItems(P.TotalChanNo, P.Channel);
  // Set here because TakeChannel changes nothing when the channel table is empty.
  e.ChannelIndex = 0;
  // Must follow the copy of P.Channel above, since TakeChannel reads the table from M.Arrays.
  TakeChannel(M, k, 0);
}

bool TakeChannel(TCompareSignalsModel& M, int k, int Index) {
  const ChannelArray& table = M.Arrays.Channel[k];
  // The negative test comes first, so the cast to an unsigned size never sees a value below 0.
  if (Index < 0 || static_cast<std::size_t>(Index) >= table.size()) return false;
  const auto u = static_cast<std::size_t>(k);
  const auto& channel = table[static_cast<std::size_t>(Index)];
  M.Arrays.Offset[u] = channel.ZeroVolt;
  M.Arrays.Gauge1CalibFunction[u] = channel.CalibFunction;
  M.Signal[k].ChannelIndex = Index;
  M.Signal[k].EditOffset = FloatToStrGeneral(M.Arrays.Offset[u]);
  M.Signal[k].EditGauge1CalibCoef = M.Arrays.Gauge1CalibFunction[u];
  return true;
}

TCompareRun CompareRunOf(const TCompareSignalsModel& M, bool SelectedOnly, double Start,
                         double End) {
  TCompareRun run = CompareRunFromEdits(M.Signal, M.Arrays, M.EditTimeDelayInput);
  run.Options = M.Options;
  run.Input.SelectedTimeWindowOnly = SelectedOnly;
  if (SelectedOnly) {
    // A NaN start fails the comparison as well and becomes 0.
    run.Input.Start = Start > 0.0 ? Start : 0.0;
    run.Input.End = End;
  }
  run.Input.SpectraPlotMode = M.SpectraPlotMode;
  return run;
}

// The texts, MaxXSpectrum and LastResult stay, so a following comparison that skips a part can
// still keep its earlier values.
void ClearCompareResults(TCompareSignalsModel& M) {
  for (TSeriesPoints& s : M.Series) s.clear();
  M.ResultsShown = false;
}

void TakeCompareResult(TCompareSignalsModel& M, const TCompareResult& R) {
  M.LastResult = R;
  // Replaces all seven series, so a part that was not done leaves its series empty rather than
  // old.
  for (int s = 0; s < kCompareSeriesCount; ++s) M.Series[s] = R.Series[s];
  if (R.SpectrumDone) M.MaxXSpectrum = R.MaxXSpectrum;
  M.EditCrossCorrelation = R.EditCrossCorrelation;
  M.EditTimeDelayForMaxr = R.EditTimeDelayForMaxr;
  M.TimeDomainShown = R.TimeDomainDone;
  // Bounded by both sizes: a shorter list leaves the remaining texts as they were, a longer one is
  // cut at 21.
  const std::size_t n = std::min<std::size_t>(kCompareTimeDomainTexts, R.TimeDomainEdits.size());
  for (std::size_t i = 0; i < n; ++i) M.TimeDomainEdits[i] = R.TimeDomainEdits[i];
  M.ResultsShown = true;
  M.GraphType = 0;
}

std::optional<std::string> AppliedTimeDelay(const std::string& EditTimeDelayInput,
                                            const std::string& EditTimeDelayForMaxr) {
  double input = 0.0, found = 0.0;
  // Only the typed delay may carry a decimal comma: "0,5" and "0.25" give 0.75. A found text of
  // "Not Available" does not parse and ends here.
  if (!TryEntryToFloat(ReplaceCommas(EditTimeDelayInput), input) ||
      !TryEntryToFloat(EditTimeDelayForMaxr, found))
    return std::nullopt;
  const double sum = input + found;
  // Two finite numbers can still overflow: 1e308 + 1e308 is infinite and gives no text.
  if (!std::isfinite(sum)) return std::nullopt;
  return FloatToStrGeneral(sum);
}

TSeriesPoints CompareExportPoints(const TCompareSignalsModel& M, int Series) {
  if (Series < 0 || Series >= kCompareSeriesCount) return {};
  const TSeriesPoints& points = M.Series[Series];
  // Series 3 to 5 are the spectra; with plot mode 0 and points 0.25 apart, each x moves by 0.125.
  if (Series >= 3 && Series <= 5) return ShiftedSpectrumForExport(points, M.SpectraPlotMode);
  return points;
}

// Graph types and series are numbered differently: type 1 shows series 6, and types 2 to 4 show
// series 3 to 5.
std::optional<TCompareGraphView> CompareGraphView(std::int32_t GraphType) {
  TCompareGraphView v;
  switch (GraphType) {
    case 0:
      v.ActiveSeries = {0, 1, 2};
      v.LeftTitle = "Signal";
      v.BottomTitle = "Time [s]";
      v.Legend = true;
      v.Recalculate = true;
      break;
    case 1:
      v.ActiveSeries = {6};
      v.LeftTitle = "Correlation R";
      v.BottomTitle = "Lag [s]";
      v.LeftRange = std::pair(-1.0, 1.0);
      break;
    case 2:
      v.ActiveSeries = {3};
      v.LeftTitle = "Cross Amplitude";
      v.BottomTitle = "Frequency [Hz]";
      v.SpectrumRange = true;
      break;
    case 3:
      v.ActiveSeries = {4};
      v.LeftTitle = "Squared Coherency";
      v.BottomTitle = "Frequency [Hz]";
      v.SpectrumRange = true;
      v.LeftRange = std::pair(0.0, 1.0);
      break;
    case 4:
      v.ActiveSeries = {5};
      v.LeftTitle = "Phase Shift [rad]";
      v.BottomTitle = "Frequency [Hz]";
      v.SpectrumRange = true;
      v.LeftRange = std::pair(-std::numbers::pi, std::numbers::pi);
      v.PhaseConvention = true;
      break;
    default:
      return std::nullopt;
  }
  return v;
}

TCompareSignalsProject CompareProjectOf(const TCompareSignalsModel& M) {
  TCompareSignalsProject p;
  p.Signal[0] = M.Signal[0];
  p.Signal[1] = M.Signal[1];
  p.EditTimeDelayInput = M.EditTimeDelayInput;
  p.Arrays = M.Arrays;
  p.Options = M.Options;
  p.ResultsShown = M.ResultsShown;
  // Hidden results are not written: the project's result fields keep their initial values even if
  // the model still holds series.
  if (!p.ResultsShown) return p;
  p.MaxXSpectrum = M.MaxXSpectrum;
  // The project keeps the series in single precision.
  for (int s = 0; s < kCompareSeriesCount; ++s) {
    p.Series[s].reserve(M.Series[s].size());
    for (const auto& [x, y] : M.Series[s])
      p.Series[s].emplace_back(static_cast<float>(x), static_cast<float>(y));
  }
  p.EditCrossCorrelation = M.EditCrossCorrelation;
  p.EditTimeDelayForMaxr = M.EditTimeDelayForMaxr;
  if (M.Options.DoCalcTimeDomainParameters)
    p.TimeDomainEdits.assign(M.TimeDomainEdits.begin(), M.TimeDomainEdits.end());
  p.GraphType = M.GraphType;
  return p;
}

// LastResult and SpectraPlotMode are not touched and keep what M held before.
void TakeCompareProject(TCompareSignalsModel& M, const TCompareSignalsProject& P) {
  M.Arrays = P.Arrays;
  M.Options = P.Options;
  for (int k = 0; k < 2; ++k) {
    M.Signal[k] = P.Signal[k];
    // Must follow the copy of P.Arrays, which would otherwise overwrite the name taken from the
    // edit.
    M.Arrays.FileName[static_cast<std::size_t>(k)] = P.Signal[k].EditDataFiles;
  }
  M.EditTimeDelayInput = P.EditTimeDelayInput;
  for (int s = 0; s < kCompareSeriesCount; ++s) {
    // Without the clear, reading into a model already in use would append to its old points.
    M.Series[s].clear();
    M.Series[s].reserve(P.Series[s].size());
    for (const auto& [x, y] : P.Series[s]) M.Series[s].emplace_back(x, y);
  }
  M.MaxXSpectrum = P.MaxXSpectrum;
  M.EditCrossCorrelation = P.EditCrossCorrelation;
  M.EditTimeDelayForMaxr = P.EditTimeDelayForMaxr;
  M.TimeDomainShown = M.Options.DoCalcTimeDomainParameters;
  const std::size_t n = std::min<std::size_t>(kCompareTimeDomainTexts, P.TimeDomainEdits.size());
  for (std::size_t i = 0; i < n; ++i) M.TimeDomainEdits[i] = P.TimeDomainEdits[i];
  M.ResultsShown = P.ResultsShown;
  M.GraphType = P.GraphType;
}
