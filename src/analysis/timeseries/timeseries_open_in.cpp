/*
 * Turns the selected rows of a result table into the inputs another component starts with. Rows
 * are resolved through RowEntryOf to a file number and channel position, and the window's arrays
 * are read at that place. Rows that no longer resolve are skipped silently here, so
 * CheckOpenInRows has to run first if they are to be refused. The components for several files
 * build on HandOverFilesOfRows, which gathers rows under their file; filtering and signal display
 * join the rows' values into text lists for one file. The model is only read.
 */
#include "analysis/timeseries/timeseries_open_in.h"

#include <algorithm>

#include "analysis/timeseries/timeseries_result_tables.h"
#include "presentation/table_text.h"
#include "types/number_text.h"

namespace {

// Reads an element by value and gives a default one (0, empty text, empty row) when the index is
// negative or past the end. The window's arrays may be shorter than the file list, so plain
// indexing could read beyond them.
template <typename V>
typename V::value_type At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)]
                                                          : typename V::value_type{};
}

template <typename M>
auto At(const M& m, std::int32_t i, std::int32_t j) {
  // A missing row comes back as an empty vector, so the second lookup gives the default as well.
  return At(At(m, i), j);
}

// The file's name as the window's file list holds it.
std::string ListedFileName(const TTimeSeriesRunModel& Model, std::int32_t f) {
  // A row's caption can differ from the listed name, for example "a.dat" against "/lab/a.dat", so
  // files are gathered under this name and not under the caption.
  const auto& files = Model.Inputs.Files;
  return static_cast<std::size_t>(f) < files.size() ? files[static_cast<std::size_t>(f)]
                                                    : DataFileNameOf(Model, f);
}

}  // namespace

std::string CheckOpenInRows(const TTimeSeriesRunModel& Model, const std::vector<TResultRow>& Rows,
                            bool OneFile) {
  if (Rows.empty()) return kNoItemsSelected;
  // Runs before the stale check, so a selection that is both mixed and stale is refused for its
  // files.
  if (OneFile)
    for (const TResultRow& r : Rows)
      if (r.Caption != Rows[0].Caption) return kItemsFromSameFile;
  for (const TResultRow& r : Rows)
    if (!RowEntryOf(Model, r)) return kStaleRowRefusal;
  return {};
}

// Makes one pass over the rows and looks each file up by name among those already taken, so
// alternating rows of two files still give two entries, ordered by first appearance.
std::vector<TTimeSeriesHandOverFile> HandOverFilesOfRows(const TTimeSeriesRunModel& Model,
                                                         const std::vector<TResultRow>& Rows,
                                                         bool AddGauges) {
  const TTimeSeriesFileInputs& in = Model.Inputs;
  std::vector<TTimeSeriesHandOverFile> files;
  for (const TResultRow& row : Rows) {
    const auto e = RowEntryOf(Model, row);
    if (!e) continue;
    const std::int32_t f = e->FileNo, c = e->Ch;
    const std::string name = ListedFileName(Model, f);
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&name](const auto& h) { return h.FileName == name; });
    if (it != files.end()) {
      // Channel and calibration function are appended together so that their positions keep
      // matching. Depth and slope stay at the one value of the first row.
      if (AddGauges) {
        it->ChannelNo.push_back(At(in.Gauge1ChannelNo, f, c));
        it->CalibFunction.push_back(At(in.Gauge1CalibFunction, f, c));
      }
      continue;
    }
    TTimeSeriesHandOverFile h;
    h.FileName = name;
    h.TestParameters = At(in.FilesTestParameters, f);
    // Clears the copy only; the model keeps its overrides.
    h.TestParameters.ChannelSpecParOverride.clear();
    h.ChannelNo = {At(in.Gauge1ChannelNo, f, c)};
    h.CalibFunction = {At(in.Gauge1CalibFunction, f, c)};
    h.WaterDepth = {At(in.WaterDepth, f, c)};
    h.SeaBedSlope = {At(in.SeaBedSlope, f, c)};
    TakeCommonFileValues(h, in, f);
    h.WavePeriod1 = At(in.WavePeriod1, f);
    h.WavePeriod2 = At(in.WavePeriod2, f);
    files.push_back(std::move(h));
  }
  return files;
}

TReflectionHandOver ReflectionHandOverOfRows(const TTimeSeriesRunModel& Model,
                                             const std::vector<TResultRow>& Rows) {
  // Gauges are collected from every row, and the last argument allows the seabed slope for
  // irregular waves only.
  return ReflectionHandOverOfFiles(HandOverFilesOfRows(Model, Rows, true), true,
                                   Model.Choices.WaveType == kWaveTypeIrregular);
}

// Works in two passes: the first gathers files, channels and calibration functions, the second
// adds the values per channel. Both skip the same rows and use the same names, so element i of
// each list belongs to channel i.
TTimeSeriesHandOver PressureToElevationHandOverOfRows(const TTimeSeriesRunModel& Model,
                                                      const std::vector<TResultRow>& Rows) {
  std::vector<TTimeSeriesHandOverFile> files = HandOverFilesOfRows(Model, Rows, true);
  // Each file's channels in row order with the values the window holds for them.
  const TTimeSeriesFileInputs& in = Model.Inputs;
  for (TTimeSeriesHandOverFile& h : files) {
    // The first pass has already stored the depth of the first row. For channels 3 and 1 with
    // depths 0.7 and 0.5, keeping it would give 0.7, 0.7, 0.5 and shift the depths against the
    // channels.
    h.Offset.clear();
    h.WaterDepth.clear();
    h.ElevationPressure.clear();
  }
  for (const TResultRow& row : Rows) {
    const auto e = RowEntryOf(Model, row);
    if (!e) continue;
    const std::string name = ListedFileName(Model, e->FileNo);
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&name](const auto& h) { return h.FileName == name; });
    if (it == files.end()) continue;
    it->Offset.push_back(At(in.Offset, e->FileNo, e->Ch));
    it->WaterDepth.push_back(At(in.WaterDepth, e->FileNo, e->Ch));
    it->ElevationPressure.push_back(At(in.ElevationPressure, e->FileNo, e->Ch));
  }
  TTimeSeriesHandOver h = TimeSeriesHandOverOfFiles(std::move(files));
  h.AutomaticWaterDepth = Model.Choices.AutomaticWaterDepth;
  return h;
}

T3DHandOver WaveAnalysis3DHandOverOfRows(const TTimeSeriesRunModel& Model,
                                         const std::vector<TResultRow>& Rows) {
  // Further rows of a file add nothing, so each file keeps the channel and depth of its first row.
  return HandOverOfFiles(HandOverFilesOfRows(Model, Rows, false));
}

TSignalHandOver FilteringHandOverOfRows(const TTimeSeriesRunModel& Model,
                                        const std::vector<TResultRow>& Rows) {
  const TTimeSeriesFileInputs& in = Model.Inputs;
  TSignalHandOver h;
  h.MedianFilter = true;
  std::string channels;
  // Stays -1 until a row resolves; the first one that does names the file. Later rows are not
  // compared with it, so the caller must have checked that they share one file.
  std::int32_t file = -1;
  for (const TResultRow& row : Rows) {
    const auto e = RowEntryOf(Model, row);
    if (!e) continue;
    const std::int32_t f = e->FileNo;
    if (file < 0) file = f;
    const auto add = [&channels](std::int32_t no) {
      channels += (channels.empty() ? "" : ";") + IntToStr(no);
    };
    // Moment gauges are held per file, not per channel, so the row's channel position is not used.
    if (Model.Choices.DataType == kDataTypeForcesAndMoments) {
      add(At(in.Gauge1ChannelNoForcesAndMoments, f));
      add(At(in.Gauge2ChannelNoForcesAndMoments, f));
    } else {
      add(At(in.Gauge1ChannelNo, f, e->Ch));
    }
  }
  // No row resolved: only the median filter setting is handed over.
  if (file < 0) return h;
  h.DataFile = ListedFileName(Model, file);
  h.Channels = channels;
  h.NoHeadlines = IntToStr(At(in.HeadLineNo, file));
  h.SampleFreq = FloatToStrGeneral(At(in.SampleFreq, file));
  return h;
}

// Builds three text lists in row order. Rows for channels 3 and 1 give channels "3;1", functions
// "3*X;1*X" and, with custom offsets, "0.3;0.1".
TSignalHandOver ShowSignalHandOverOfRows(const TTimeSeriesRunModel& Model,
                                         const std::vector<TResultRow>& Rows) {
  const TTimeSeriesFileInputs& in = Model.Inputs;
  // Only adjustment 2 uses the window's own offsets; under the others the stored values are not
  // handed over.
  const bool offsetsOn = Model.Choices.OffsetAdjustment == 2;
  const bool moments = Model.Choices.DataType == kDataTypeForcesAndMoments;
  TSignalHandOver h;
  std::string channels, calib, offsets;
  const auto add = [](std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ";") + item;
  };
  std::int32_t file = -1;
  for (const TResultRow& row : Rows) {
    const auto e = RowEntryOf(Model, row);
    if (!e) continue;
    const std::int32_t f = e->FileNo;
    if (file < 0) file = f;
    // One row brings both gauges of its file, such as "5;7" for the channels, already joined in
    // the order gauge 1, gauge 2.
    if (moments) {
      add(channels, IntToStr(At(in.Gauge1ChannelNoForcesAndMoments, f)) + ";" +
                        IntToStr(At(in.Gauge2ChannelNoForcesAndMoments, f)));
      add(calib, At(in.Gauge1CalibFunctionForcesAndMoments, f) + ";" +
                     At(in.Gauge2CalibFunctionForcesAndMoments, f));
      add(offsets, offsetsOn ? FloatToStrGeneral(At(in.Offset1ForcesAndMoments, f)) + ";" +
                                   FloatToStrGeneral(At(in.Offset2ForcesAndMoments, f))
                             : std::string("0"));
    } else {
      add(channels, IntToStr(At(in.Gauge1ChannelNo, f, e->Ch)));
      add(calib, At(in.Gauge1CalibFunction, f, e->Ch));
      add(offsets, offsetsOn ? FloatToStrGeneral(At(in.Offset, f, e->Ch)) : std::string("0"));
    }
  }
  if (file < 0) return h;
  // Head lines and sample frequency come from the first resolved row's file, as there is room for
  // one value each.
  h.DataFile = ListedFileName(Model, file);
  h.NoHeadlines = IntToStr(At(in.HeadLineNo, file));
  h.SampleFreq = FloatToStrGeneral(At(in.SampleFreq, file));
  h.Channels = channels;
  h.Calib = calib;
  h.Offset = offsets;
  return h;
}
