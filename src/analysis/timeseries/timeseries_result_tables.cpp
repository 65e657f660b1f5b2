/*
 * Works out the text colour of a result row from the model alone. The row's caption and channel
 * cell are matched against the current inputs to get a file and channel position, that position
 * picks a reliability level from the result arrays, and the level picks the colour. A step that
 * finds nothing ends in the default colour, so a row left over from older inputs or a result array
 * that is too short is not an error. Nothing here changes the model.
 */
#include "analysis/timeseries/timeseries_result_tables.h"

#include <algorithm>

#include "types/number_text.h"

namespace {

// Bounds-checked access that returns null for a negative index or one past the end. The result
// arrays may be shorter than the list of files or channels, so lookups go through here. The
// pointer goes into the container and is valid only until that is resized.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

}  // namespace

std::optional<TRowEntry> RowEntryOf(const TTimeSeriesRunModel& Model, const TResultRow& Row) {
  // Rows are captioned with the name the row writers use (the data-file edit's text for a
  // window of fewer than two files).
  const std::int32_t count = std::max<std::int32_t>(
      {Model.Inputs.NoDataFiles, 1, static_cast<std::int32_t>(Model.Inputs.Files.size())});
  std::int32_t fileNo = -1;
  // The count is at least 1, so the single name from the edit is compared even when the file list
  // is empty.
  for (std::int32_t i = 0; i < count; ++i) {
    // An empty caption is refused first, otherwise it would match a file whose name is empty too.
    if (!Row.Caption.empty() && DataFileNameOf(Model, i) == Row.Caption) {
      fileNo = i;
      break;
    }
  }
  if (fileNo < 0) return std::nullopt;
  // These rows have no channel cell, so the cells must not be read as one. The 0 only fills the
  // field, since the result is stored per file.
  if (Model.Choices.DataType == kDataTypeForcesAndMoments) return TRowEntry{fileNo, 0};
  if (Row.Cells.empty()) return std::nullopt;
  const auto n = TryStrToInt(Row.Cells[0]);
  const auto* channels = At(Model.Inputs.Gauge1ChannelNo, fileNo);
  if (!n || !channels) return std::nullopt;
  for (std::size_t c = 0; c < channels->size(); ++c) {
    // Returns the position in the list, not the channel number: with channels {3, 5}, a cell "5"
    // gives 1.
    if ((*channels)[c] == *n) return TRowEntry{fileNo, static_cast<std::int32_t>(c)};
  }
  return std::nullopt;
}

std::int32_t RowReliability(const TTimeSeriesRunModel& Model, TResultTableKind Table,
                            const TRowEntry& E) {
  const auto& R = Model.Results;
  const bool freq = Table == TResultTableKind::FreqDomain;
  switch (Model.Choices.DataType) {
    case kDataTypeElevation:
    case kDataTypeElevationFromPressure: {
      // The wave type comes from the file's own input record, not from the window's current
      // choice, so changing the choice does not switch to another result array.
      const auto* in = At(R.TimeSeriesAnalysisResultsInputWaveElevationArray, E.FileNo);
      if (!in) return -1;
      if (in->WaveType == kWaveTypeIrregular) {
        const auto* f = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, E.FileNo);
        const auto* o = f ? At(*f, E.Ch) : nullptr;
        return o ? (freq ? o->ReliabillityFreqDomain : o->ReliabillityTimeDomain) : -1;
      }
      if (in->WaveType == kWaveTypeRegular) {
        const auto* f = At(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, E.FileNo);
        const auto* o = f ? At(*f, E.Ch) : nullptr;
        return o ? o->Reliabillity : -1;
      }
      // Every wave type other than irregular and regular ends up here.
      const auto* f = At(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, E.FileNo);
      const auto* o = f ? At(*f, E.Ch) : nullptr;
      return o ? o->Reliabillity : -1;
    }
    case kDataTypeForces: {
      const auto* f = At(R.TimeSeriesAnalysisResultsOutputForceArray, E.FileNo);
      const auto* o = f ? At(*f, E.Ch) : nullptr;
      return o ? o->ReliabillityTimeDomain : -1;
    }
    case kDataTypeForcesAndMoments: {
      const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, E.FileNo);
      // The frequency table shows the level of the moments and the time table that of the forces.
      return o ? (freq ? o->ReliabillityMoments : o->ReliabillityForces) : -1;
    }
    case kDataTypeRunUpDown: {
      const auto* f = At(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, E.FileNo);
      const auto* o = f ? At(*f, E.Ch) : nullptr;
      return o ? o->ReliabillityTimeDomain : -1;
    }
    default:
      return -1;
  }
}

std::optional<TRowColour> ReliabilityColour(std::int32_t Level) {
  // The -1 for a result without a record ends here.
  if (Level < 0) return std::nullopt;
  if (Level == 0) return TRowColour{0, 255, 0};
  if (Level == 1) return TRowColour{255, 255, 0};
  return TRowColour{250, 58, 0};
}

std::optional<TRowColour> ResultRowColour(const TTimeSeriesRunModel& Model, TResultTableKind Table,
                                          const TResultRow& Row) {
  // Tested first, so the result arrays are not read while a calculation is running.
  if (Model.Choices.Calculating) return std::nullopt;
  const auto e = RowEntryOf(Model, Row);
  if (!e) return std::nullopt;
  return ReliabilityColour(RowReliability(Model, Table, *e));
}

bool WaveComponentsEnabled(std::int32_t DataType) {
  return DataType == kDataTypeElevation || DataType == kDataTypeElevationFromPressure;
}
