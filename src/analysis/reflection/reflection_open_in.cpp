#include "analysis/reflection/reflection_open_in.h"

#include <algorithm>

#include "analysis/reflection/reflection_charts_series.h"
#include "types/number_text.h"
#include "ui/table_text.h"

namespace {

template <typename T>
T At(const std::vector<T>& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : T{};
}

template <typename T, typename F>
std::string Common(const std::vector<TTimeSeriesHandOverFile>& files, F get, bool integer) {
  if (files.empty()) return {};
  const T first = get(files[0]);
  for (const auto& f : files)
    if (get(f) != first) return "See Details";
  if (integer) return IntToStr(static_cast<std::int64_t>(first));
  return FloatToStrGeneral(static_cast<double>(first));
}

std::string Joined(const TDynamicVectorInteger& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ";" : "") + IntToStr(v[i]);
  return s;
}
std::string Joined(const TDynamicVectorString& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ";" : "") + v[i];
  return s;
}

TTimeSeriesHandOverFile FileValues(const TReflectionInputs& In, std::int32_t f) {
  TTimeSeriesHandOverFile h;
  h.FileName = At(In.FileNames, f);
  h.TestParameters = At(In.FilesTestParameters, f);
  h.ChannelNo = At(In.GaugeChannelNo, f);
  h.CalibFunction = At(In.GaugeCalibFunction, f);
  TakeCommonFileValues(h, In, f);
  h.WavePeriod1 = At(In.WavePeriod1, f);
  h.WavePeriod2 = At(In.WavePeriod2, f);
  return h;
}

}  // namespace

std::vector<std::int32_t> SelectedFileIndexes(const std::vector<std::string>& Captions,
                                              const TDynamicVectorString& FileNames) {
  std::vector<std::int32_t> out;
  for (const std::string& c : Captions) {
    const auto it = std::find(FileNames.begin(), FileNames.end(), c);
    out.push_back(it == FileNames.end() ? -1 : static_cast<std::int32_t>(it - FileNames.begin()));
  }
  return out;
}

std::string CheckSingleFileSelection(const std::vector<std::string>& Captions) {
  if (Captions.empty()) return kNoItemsSelected;
  for (const std::string& c : Captions)
    if (c != Captions[0]) return kItemsFromSameFile;
  return {};
}

TSignalHandOver BuildSignalHandOver(
    const TReflectionInputs& In, std::int32_t f,
    const TReflectionAnalysisResultsInputArray& Records,
    const TReflectionAnalysisIrregularResultsOutputArray& Irregular) {
  TSignalHandOver h;
  h.DataFile = At(In.FileNames, f);
  h.NoHeadlines = IntToStr(At(In.HeadLineNo, f));
  h.Channels = Joined(At(In.GaugeChannelNo, f));
  h.SampleFreq = FloatToStrGeneral(At(In.SampleFreq, f));
  h.Calib = Joined(At(In.GaugeCalibFunction, f));
  if (f >= 0 && static_cast<std::size_t>(f) < Records.size() &&
      static_cast<std::size_t>(f) < Irregular.size()) {
    const auto& r = Records[static_cast<std::size_t>(f)];
    if (r.DoBandPassFilt && r.WaveType == 0) {
      h.SetCutOff = true;
      h.CutOffLow = FloatToStrGeneral(Irregular[static_cast<std::size_t>(f)].CutOffLowBound);
      h.CutOffTop = FloatToStrGeneral(Irregular[static_cast<std::size_t>(f)].CutOffTopBound);
    }
  }
  return h;
}

TTimeSeriesHandOver BuildTimeSeriesHandOver(const TReflectionInputs& In,
                                            const std::vector<std::int32_t>& SelectedFiles,
                                            const TReflectionAnalysisResultsInputArray& Records) {
  TTimeSeriesHandOver h;
  std::vector<std::int32_t> taken;
  for (std::int32_t f : SelectedFiles) {
    if (f < 0 || std::find(taken.begin(), taken.end(), f) != taken.end()) continue;
    taken.push_back(f);
    TTimeSeriesHandOverFile v = FileValues(In, f);
    v.TestParameters.ChannelSpecParOverride.clear();
    const std::size_t gauges = v.ChannelNo.size();
    const double x = At(Records, f).TimeDomainXCoord;
    v.Offset.assign(gauges, 0.0);
    v.WaterDepth.assign(gauges,
                        ReflectionDepthAtOutput(At(In.WaterDepth, f), At(In.SeaBedSlope, f), x));
    v.SeaBedSlope.assign(gauges, At(In.SeaBedSlope, f));
    h.Files.push_back(std::move(v));
  }
  return TimeSeriesHandOverOfFiles(std::move(h.Files));
}

TTimeSeriesHandOver TimeSeriesHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files) {
  TTimeSeriesHandOver h;
  h.Files = std::move(Files);
  const std::size_t n = h.Files.size();
  h.ShowDetailsButtons = n > 1;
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
  h.EditRegularWavePeriod1 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod1; }, false);
  h.EditRegularWavePeriod2 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod2; }, false);
  return h;
}

T3DHandOver Build3DHandOver(const TReflectionInputs& In,
                            const std::vector<std::int32_t>& SelectedFiles) {
  T3DHandOver h;
  std::vector<std::int32_t> taken;
  for (std::int32_t f : SelectedFiles) {
    if (f < 0 || std::find(taken.begin(), taken.end(), f) != taken.end()) continue;
    taken.push_back(f);
    TTimeSeriesHandOverFile v = FileValues(In, f);
    v.WaterDepth = {At(In.WaterDepth, f)};
    h.Files.push_back(std::move(v));
  }
  return HandOverOfFiles(std::move(h.Files));
}

T3DHandOver HandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files) {
  T3DHandOver h;
  h.Files = std::move(Files);
  const std::size_t n = h.Files.size();
  h.ShowDetailsButtons = n > 1;
  h.EditDataFiles =
      n == 1 ? h.Files[0].FileName : IntToStr(static_cast<std::int64_t>(n)) + " files selected";
  using F = TTimeSeriesHandOverFile;
  h.EditNoHeadlines = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.HeadLineNo; }, true);
  h.EditSampleFreq = Common<double>(
      h.Files, [](const F& f) { return f.SampleFreq; }, false);
  h.EditWaterDepth = Common<double>(
      h.Files, [](const F& f) { return f.WaterDepth.empty() ? 0.0 : f.WaterDepth[0]; }, false);
  h.EditLengthScale = Common<double>(
      h.Files, [](const F& f) { return f.LengthScale; }, false);
  h.EditPointsToSkipStart = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.PointsToSkipStart; }, true);
  h.EditPointsToSkipEnd = Common<std::int32_t>(
      h.Files, [](const F& f) { return f.PointsToSkipEnd; }, true);
  return h;
}

TReflectionHandOver ReflectionHandOverOfFiles(std::vector<TTimeSeriesHandOverFile> Files,
                                              bool Gauges, bool SetSeabedSlope) {
  TReflectionHandOver h;
  static_cast<T3DHandOver&>(h) = HandOverOfFiles(std::move(Files));
  h.Gauges = Gauges;
  h.SetSeabedSlope = SetSeabedSlope;
  using F = TTimeSeriesHandOverFile;
  h.EditSeabedSlope = Common<double>(
      h.Files, [](const F& f) { return f.SeaBedSlope.empty() ? 0.0 : f.SeaBedSlope[0]; }, false);
  h.EditRegularWavePeriod1 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod1; }, false);
  h.EditRegularWavePeriod2 = Common<double>(
      h.Files, [](const F& f) { return f.WavePeriod2; }, false);
  return h;
}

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
