/*
 * Collects what other components need from the selected files and packs it into their hand-over
 * structures. The signal hand-over is made of edit texts for one file, whereas the time series and
 * 3D ones gather a record per selected file through FileValues and pass the list on to shared
 * code. The two list builders differ mainly in the depth they set. Indexed reads go through At or
 * a range test, so an index without an entry gives default values.
 */
#include "analysis/reflection/reflection_open_in.h"

#include <algorithm>

#include "analysis/reflection/reflection_charts_series.h"
#include "types/mode_codes.h"
#include "types/number_text.h"

namespace {

// Returns a copy, or a value-initialised T for an index outside the vector. Nested use relies on
// this: a missing gauge row becomes an empty one, which Joined turns into an empty text.
template <typename T>
T At(const std::vector<T>& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : T{};
}

// Separates with ';' and only between entries: {1, 2, 3} gives "1;2;3".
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
  // The cut-off frequencies need both an input record and an irregular result for the file;
  // otherwise SetCutOff keeps its default.
  if (f >= 0 && static_cast<std::size_t>(f) < Records.size() &&
      static_cast<std::size_t>(f) < Irregular.size()) {
    const auto& r = Records[static_cast<std::size_t>(f)];
    // The record decides, not the present options, so the cut-offs go along only when that file's
    // record has the filter on with irregular waves.
    if (r.DoBandPassFilt && WaveTypeOf(r.WaveType) == TWaveType::Irregular) {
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
    // Negative and repeated indices are skipped; the rest keep the order of the selection.
    if (f < 0 || std::find(taken.begin(), taken.end(), f) != taken.end()) continue;
    taken.push_back(f);
    TTimeSeriesHandOverFile v = FileValues(In, f);
    // Drops the per-channel overrides, as depth and slope are given per gauge below.
    v.TestParameters.ChannelSpecParOverride.clear();
    const std::size_t gauges = v.ChannelNo.size();
    const double x = At(Records, f).TimeDomainXCoord;
    v.Offset.assign(gauges, 0.0);
    // Each gauge gets the same depth, that at the output position: 0.5 at gauge 1 with slope 0.02
    // and x = 2 gives 0.5 - 0.02 * 2 = 0.46.
    v.WaterDepth.assign(gauges,
                        ReflectionDepthAtOutput(At(In.WaterDepth, f), At(In.SeaBedSlope, f), x));
    v.SeaBedSlope.assign(gauges, At(In.SeaBedSlope, f));
    h.Files.push_back(std::move(v));
  }
  return TimeSeriesHandOverOfFiles(std::move(h.Files));
}

T3DHandOver Build3DHandOver(const TReflectionInputs& In,
                            const std::vector<std::int32_t>& SelectedFiles) {
  T3DHandOver h;
  std::vector<std::int32_t> taken;
  for (std::int32_t f : SelectedFiles) {
    if (f < 0 || std::find(taken.begin(), taken.end(), f) != taken.end()) continue;
    taken.push_back(f);
    TTimeSeriesHandOverFile v = FileValues(In, f);
    // A single entry for the file, without the slope correction; the test parameters keep their
    // overrides here.
    v.WaterDepth = {At(In.WaterDepth, f)};
    h.Files.push_back(std::move(v));
  }
  return HandOverOfFiles(std::move(h.Files));
}
