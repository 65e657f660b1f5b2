/*
 * Turns result rows, known only by their file name captions, into the data that other windows take
 * over. Captions are first resolved to positions in the file list, and the per-file arrays are
 * then read at those positions, with a default value where an array is too short. Reflection and
 * Time Series accept several files and pass them to shared builders, while Filtering and Show
 * Signal take one caption and fill a signal hand-over directly. The inputs are only read.
 */
#include "analysis/directional/directional_hand_over.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "types/number_text.h"

namespace {

// Returns a copy, or a value-initialised element when i is past the end, so a short array gives 0,
// an empty text or no gauges. As the result is a temporary of its own, the range loops below can
// run over it directly.
template <typename V>
auto At(const V& v, std::size_t i) {
  return i < v.size() ? v[i] : std::decay_t<decltype(v[0])>{};
}

// The list positions of the files the captions name, in caption order, each once.
std::vector<std::size_t> FilesOfCaptions(const TDirectionalInputs& Inputs,
                                         const std::vector<std::string>& Captions) {
  std::vector<std::size_t> taken;
  // A negative count becomes 0 here; cast directly, it would turn into a huge unsigned bound.
  const std::size_t n = static_cast<std::size_t>(std::max(Inputs.NoDataFiles, 0));
  for (const std::string& caption : Captions) {
    // n is no valid position and stands for "not found".
    std::size_t k = n;
    // Runs on after a match so that the last one wins: in the list a, b, a the caption a sets k to
    // 0, then to 2.
    for (std::size_t i = 0; i < n; ++i)
      if (caption == Inputs.FileName(i)) k = i;
    // Skips unknown captions and positions already taken. With the list a, b, a the captions b, a,
    // b give {1, 2}.
    if (k == n || std::find(taken.begin(), taken.end(), k) != taken.end()) continue;
    taken.push_back(k);
  }
  return taken;
}

}  // namespace

TReflectionHandOver DirectionalReflectionHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions) {
  std::vector<TTimeSeriesHandOverFile> files;
  for (std::size_t k : FilesOfCaptions(Inputs, Captions)) {
    TTimeSeriesHandOverFile f;
    f.FileName = Inputs.FileName(k);
    f.TestParameters = At(Inputs.FilesTestParameters, k);
    TakeCommonFileValues(f, Inputs, static_cast<std::int32_t>(k));
    // Assigned after the common values, so this one depth per file stands whatever that call
    // stored.
    f.WaterDepth = {At(Inputs.WaterDepth, k)};
    files.push_back(std::move(f));
  }
  return ReflectionHandOverOfFiles(std::move(files), false, false);
}

TTimeSeriesHandOver DirectionalTimeSeriesHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions) {
  std::vector<TTimeSeriesHandOverFile> files;
  for (std::size_t k : FilesOfCaptions(Inputs, Captions)) {
    TTimeSeriesHandOverFile f;
    f.FileName = Inputs.FileName(k);
    f.TestParameters = At(Inputs.FilesTestParameters, k);
    // Only the copy in f loses its overrides; Inputs keeps its own.
    f.TestParameters.ChannelSpecParOverride.clear();
    for (const WaveGaugeRecord& g : At(Inputs.WaveGaugeSetup, k)) {
      f.ChannelNo.push_back(g.ChannelNo);
      f.CalibFunction.push_back(g.CalibFunction);
    }
    // The per-channel vectors must stay equally long: two gauges at depth 0.5 give offsets {0, 0}
    // and depths {0.5, 0.5}. Without gauges they are all empty.
    const std::size_t gauges = f.ChannelNo.size();
    f.Offset.assign(gauges, 0.0);
    f.WaterDepth.assign(gauges, At(Inputs.WaterDepth, k));
    f.SeaBedSlope.assign(gauges, 0.0);
    f.SampleFreq = At(Inputs.SampleFreq, k);
    f.LengthScale = At(Inputs.LengthScale, k);
    f.HeadLineNo = At(Inputs.HeadLineNo, k);
    files.push_back(std::move(f));
  }
  return TimeSeriesHandOverOfFiles(std::move(files));
}

std::string OneFileOfCaptions(const std::vector<std::string>& Captions) {
  if (Captions.empty()) return "No items selected";
  // Comparing with the first caption is enough to find a second name. The file list is not
  // consulted, so an unknown name passes here.
  for (const std::string& c : Captions)
    if (c != Captions.front()) return "The items you select must be from the same file";
  return {};
}

TSignalHandOver DirectionalFilteringHandOver(const TDirectionalInputs& Inputs,
                                             const std::string& Caption,
                                             const T3DWaveAnalysisResultsInputArray& Records,
                                             const T3DWaveAnalysisResultsOutputArray& Results) {
  TSignalHandOver h;
  // Set before the lookup, so an unmatched caption still returns a band-pass hand-over, with an
  // empty DataFile.
  h.BandpassFilter = true;
  const std::vector<std::size_t> files = FilesOfCaptions(Inputs, {Caption});
  if (files.empty()) return h;
  const std::size_t k = files.front();
  h.DataFile = Inputs.FileName(k);
  h.NoHeadlines = IntToStr(At(Inputs.HeadLineNo, k));
  // The separator goes in front of every channel but the first: 7 and 3 give "7;3".
  for (const WaveGaugeRecord& g : At(Inputs.WaveGaugeSetup, k))
    h.Channels += (h.Channels.empty() ? "" : ";") + IntToStr(g.ChannelNo);
  h.SampleFreq = FloatToStrGeneral(At(Inputs.SampleFreq, k));
  // Records and Results are indexed by list position, like the inputs. Either may be shorter than
  // the list, for example empty before a run, and then no cut-offs are set.
  if (k < Records.size() && k < Results.size() && Records[k].DoBandPassFilt) {
    h.SetCutOff = true;
    h.CutOffLow = FloatToStrGeneral(Results[k].CutOffLowBound);
    h.CutOffTop = FloatToStrGeneral(Results[k].CutOffTopBound);
  }
  return h;
}

TSignalHandOver DirectionalShowSignalHandOver(const TDirectionalInputs& Inputs,
                                              const std::string& Caption) {
  TSignalHandOver h;
  // Stays set even when the caption matches no file and the other fields are left untouched.
  h.ListExits = true;
  const std::vector<std::size_t> files = FilesOfCaptions(Inputs, {Caption});
  if (files.empty()) return h;
  const std::size_t k = files.front();
  h.DataFile = Inputs.FileName(k);
  h.NoHeadlines = IntToStr(At(Inputs.HeadLineNo, k));
  h.SampleFreq = FloatToStrGeneral(At(Inputs.SampleFreq, k));
  for (const WaveGaugeRecord& g : At(Inputs.WaveGaugeSetup, k)) {
    h.Channels += (h.Channels.empty() ? "" : ";") + IntToStr(g.ChannelNo);
    h.Calib += (h.Calib.empty() ? "" : ";") + g.CalibFunction;
  }
  return h;
}
