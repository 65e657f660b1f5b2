/*
 * Prepares selected data files for opening in another analysis window. The builders move the file
 * list into a hand-over object and fill its edits with the value the files share, or "See Details"
 * where they differ. HandFilesTo picks the builder for a target and passes the result to that
 * target's hook. The hooks are shared function objects that stay empty until assigned, so a target
 * can be used only after its hook is installed.
 */
#include "analysis/shared/open_in.h"

#include <algorithm>

#include "presentation/table_text.h"
#include "types/number_text.h"

namespace {

template <typename T>
T At(const std::vector<T>& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : T{};
}

// Compares the value get returns for each file with that of the first, exactly and without
// tolerance. Two files at 20 and 20 give the text of 20, while 20 and 40 give "See Details". No
// files give an empty text. A NaN differs even from itself, so it shows "See Details" for a single
// file as well. The integer flag only chooses the formatting.
template <typename T, typename F>
std::string Common(const std::vector<TTimeSeriesHandOverFile>& files, F get, bool integer) {
  if (files.empty()) return {};
  const T first = get(files[0]);
  for (const auto& f : files)
    if (get(f) != first) return "See Details";
  if (integer) return IntToStr(static_cast<std::int64_t>(first));
  return FloatToStrGeneral(static_cast<double>(first));
}

// The files and the edits every target shows alike: the one name or the count of files, and per
// edit the common value or "See Details".
template <typename HandOver>
void TakeCommonEdits(HandOver& h, std::vector<TTimeSeriesHandOverFile> Files) {
  // The list moves in first because every edit below is computed from h.Files; the parameter must
  // not be read after this.
  h.Files = std::move(Files);
  const std::size_t n = h.Files.size();
  h.ShowDetailsButtons = n > 1;
  // Just one file shows its name; an empty list reads "0 files selected".
  h.EditDataFiles =
      n == 1 ? h.Files[0].FileName : IntToStr(static_cast<std::int64_t>(n)) + " files selected";
  using F = TTimeSeriesHandOverFile;
  h.EditNoHeadlines = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.HeadLineNo; }, true);
  h.EditSampleFreq = Common<double>(
      h.Files, [](const F& f) { return f.SampleFreq; }, false);
  h.EditLengthScale = Common<double>(
      h.Files, [](const F& f) { return f.LengthScale; }, false);
  h.EditPointsToSkipStart = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.PointsToSkipStart; }, true);
  h.EditPointsToSkipEnd = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.PointsToSkipEnd; }, true);
}

}  // namespace

// Gives one index per caption, in caption order and with repeats kept: captions b, a, b over files
// a, b give 1, 0, 1. An unknown caption gives -1, so callers must test for it before indexing. If
// a file name occurs twice, the first position is taken.
std::vector<std::int32_t> SelectedFileIndexes(const std::vector<std::string>& Captions,
                                              const TDynamicVectorString& FileNames) {
  std::vector<std::int32_t> out;
  for (const std::string& c : Captions) {
    const auto it = std::find(FileNames.begin(), FileNames.end(), c);
    out.push_back(it == FileNames.end() ? -1 : static_cast<std::int32_t>(it - FileNames.begin()));
  }
  return out;
}

// An empty result means the selection is accepted: at least one caption, and all of them equal.
std::string CheckSingleFileSelection(const std::vector<std::string>& Captions) {
  if (Captions.empty()) return kNoItemsSelected;
  for (const std::string& c : Captions)
    if (c != Captions[0]) return kItemsFromSameFile;
  return {};
}

TTimeSeriesHandOver TimeSeriesHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files) {
  TTimeSeriesHandOver h;
  TakeCommonEdits(h, std::move(Files));
  using F = TTimeSeriesHandOverFile;
  h.EditRegularWavePeriod1 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod1; }, false);
  h.EditRegularWavePeriod2 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod2; }, false);
  return h;
}

T3DHandOver HandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files) {
  T3DHandOver h;
  TakeCommonEdits(h, std::move(Files));
  using F = TTimeSeriesHandOverFile;
  // Only the first depth of each file is compared. A file without depths counts as 0, so it agrees
  // with a file whose first depth is 0.
  h.EditWaterDepth = Common<double>(
      h.Files, [](const F& f) { return f.WaterDepth.empty() ? 0.0 : f.WaterDepth[0]; }, false);
  return h;
}

TReflectionHandOver ReflectionHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files,
                                              bool Gauges, bool SetSeabedSlope) {
  TReflectionHandOver h;
  // Assigns only the base part of h, reusing the 3D builder for the files and common edits. The
  // reflection members are set afterwards.
  static_cast<T3DHandOver&>(h) = HandOverOfFiles(std::move(Files));
  h.Gauges = Gauges;
  h.SetSeabedSlope = SetSeabedSlope;
  using F = TTimeSeriesHandOverFile;
  // As with the water depth, the first slope counts and a missing one is taken as 0.
  h.EditSeabedSlope = Common<double>(
      h.Files, [](const F& f) { return f.SeaBedSlope.empty() ? 0.0 : f.SeaBedSlope[0]; }, false);
  h.EditRegularWavePeriod1 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod1; }, false);
  h.EditRegularWavePeriod2 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod2; }, false);
  return h;
}

// Returned by reference, so the same call serves to install the hook, test it and invoke it. The
// static is constructed on first use, so it can be installed regardless of the initialization
// order of other globals.
std::function<void(const T3DHandOver&)>& OpenIn3DWaveAnalysisHook() {
  static std::function<void(const T3DHandOver&)> hook;
  return hook;
}

std::function<void(const TReflectionHandOver&)>& OpenInReflectionAnalysisHook() {
  static std::function<void(const TReflectionHandOver&)> hook;
  return hook;
}

std::function<void(const TTimeSeriesHandOver&)>& OpenInTimeSeriesAnalysisHook() {
  static std::function<void(const TTimeSeriesHandOver&)> hook;
  return hook;
}

std::function<void(const TTimeSeriesHandOver&)>& OpenInPressureToElevationHook() {
  static std::function<void(const TTimeSeriesHandOver&)> hook;
  return hook;
}

// This hook and the two after it take a signal instead of a file list, and HandFilesTo does not
// use them.
std::function<void(const TSignalHandOver&)>& OpenInFilteringHook() {
  static std::function<void(const TSignalHandOver&)> hook;
  return hook;
}

std::function<void(const TSignalHandOver&)>& OpenInShowSignalHook() {
  static std::function<void(const TSignalHandOver&)> hook;
  return hook;
}

std::function<void(const TSignalHandOver&)>& OpenInWaveGaugeCalibrationHook() {
  static std::function<void(const TSignalHandOver&)> hook;
  return hook;
}

// Returns false when the target's hook is empty, and true once the hook has been called. The test
// comes first in each case because calling an empty std::function throws.
bool HandFilesTo(TFileListTarget Target, std::vector<TTimeSeriesHandOverFile> Files) {
  switch (Target) {
    case TFileListTarget::PressureToElevation: {
      if (!OpenInPressureToElevationHook()) return false;
      TTimeSeriesHandOver h = TimeSeriesHandOverOfFiles(std::move(Files));
      // Set on a named object before the call, since the shared builder leaves this flag alone.
      h.AutomaticWaterDepth = true;
      OpenInPressureToElevationHook()(h);
      return true;
    }
    case TFileListTarget::TimeSeries:
      if (!OpenInTimeSeriesAnalysisHook()) return false;
      OpenInTimeSeriesAnalysisHook()(TimeSeriesHandOverOfFiles(std::move(Files)));
      return true;
    case TFileListTarget::Reflection:
      if (!OpenInReflectionAnalysisHook()) return false;
      // Both flags are false here, though the seabed slope edit is still filled from the files.
      OpenInReflectionAnalysisHook()(ReflectionHandOverOfFiles(std::move(Files), false, false));
      return true;
    case TFileListTarget::Directional:
      if (!OpenIn3DWaveAnalysisHook()) return false;
      OpenIn3DWaveAnalysisHook()(HandOverOfFiles(std::move(Files)));
      return true;
  }
  // Reached only for a value outside the four cases.
  return false;
}
