/*
 * Implements the helpers that work on the run model: resetting the options, setting aside and
 * giving back a previous run's result arrays, naming files, and converting between a file and
 * channel pair and one running calculation number. A data type is first mapped to a kind, and the
 * kind decides which arrays TakePreviousResults moves out and RestorePreviousResults moves back.
 * The two number conversions both depend on the data type and on the channel rows in
 * Gauge1ChannelNo, so a number is only meaningful while these stay unchanged.
 */
#include "analysis/timeseries/timeseries_run_model.h"

#include <utility>

// The defaults come from the member initialisers in the struct, so a new option with an
// initialiser there is reset here without further code.
void DefaultMoreOptions(TTimeSeriesOptions& Options) { Options = TTimeSeriesOptions{}; }

TTimeSeriesKind KindOfDataType(std::int32_t DataType) {
  switch (DataType) {
    case kDataTypeForces:
      return TTimeSeriesKind::Force;
    case kDataTypeForcesAndMoments:
      return TTimeSeriesKind::ForceMoment;
    case kDataTypeRunUpDown:
      return TTimeSeriesKind::RunUpDown;
    // Both elevation codes arrive here, and so does any unknown code. A new data type therefore
    // needs its own case, or it would use the elevation arrays.
    default:
      return TTimeSeriesKind::Elevation;
  }
}

TTimeSeriesPreviousResults TakePreviousResults(TTimeSeriesResults& Results, TTimeSeriesKind Kind) {
  TTimeSeriesPreviousResults p;
  p.Kind = Kind;
  TTimeSeriesResults& a = p.Arrays;
  switch (Kind) {
    // The kind does not tell the wave type, so the outputs of all three wave types travel with the
    // one input array.
    case TTimeSeriesKind::Elevation:
      a.TimeSeriesAnalysisResultsInputWaveElevationArray =
          std::move(Results.TimeSeriesAnalysisResultsInputWaveElevationArray);
      a.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray =
          std::move(Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
      a.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray =
          std::move(Results.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray);
      a.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray =
          std::move(Results.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray);
      break;
    case TTimeSeriesKind::Force:
      a.TimeSeriesAnalysisResultsInputForceArray =
          std::move(Results.TimeSeriesAnalysisResultsInputForceArray);
      a.TimeSeriesAnalysisResultsOutputForceArray =
          std::move(Results.TimeSeriesAnalysisResultsOutputForceArray);
      break;
    case TTimeSeriesKind::ForceMoment:
      a.TimeSeriesAnalysisResultsInputForceMomentArray =
          std::move(Results.TimeSeriesAnalysisResultsInputForceMomentArray);
      a.TimeSeriesAnalysisResultsOutputForceMomentArray =
          std::move(Results.TimeSeriesAnalysisResultsOutputForceMomentArray);
      break;
    case TTimeSeriesKind::RunUpDown:
      a.TimeSeriesAnalysisResultsInputRunUpDownArray =
          std::move(Results.TimeSeriesAnalysisResultsInputRunUpDownArray);
      a.TimeSeriesAnalysisResultsOutputRunUpDownArray =
          std::move(Results.TimeSeriesAnalysisResultsOutputRunUpDownArray);
      break;
  }
  return p;
}

void RestorePreviousResults(TTimeSeriesResults& Results, TTimeSeriesPreviousResults&& Previous) {
  TTimeSeriesResults& a = Previous.Arrays;
  // The kind stored at the start of the run selects the arrays, not the current data type, which
  // may differ by now. The cases have to mirror TakePreviousResults: an array taken there but not
  // listed here would be lost with Previous.
  switch (Previous.Kind) {
    case TTimeSeriesKind::Elevation:
      Results.TimeSeriesAnalysisResultsInputWaveElevationArray =
          std::move(a.TimeSeriesAnalysisResultsInputWaveElevationArray);
      Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray =
          std::move(a.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
      Results.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray =
          std::move(a.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray);
      Results.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray =
          std::move(a.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray);
      break;
    case TTimeSeriesKind::Force:
      Results.TimeSeriesAnalysisResultsInputForceArray =
          std::move(a.TimeSeriesAnalysisResultsInputForceArray);
      Results.TimeSeriesAnalysisResultsOutputForceArray =
          std::move(a.TimeSeriesAnalysisResultsOutputForceArray);
      break;
    case TTimeSeriesKind::ForceMoment:
      Results.TimeSeriesAnalysisResultsInputForceMomentArray =
          std::move(a.TimeSeriesAnalysisResultsInputForceMomentArray);
      Results.TimeSeriesAnalysisResultsOutputForceMomentArray =
          std::move(a.TimeSeriesAnalysisResultsOutputForceMomentArray);
      break;
    case TTimeSeriesKind::RunUpDown:
      Results.TimeSeriesAnalysisResultsInputRunUpDownArray =
          std::move(a.TimeSeriesAnalysisResultsInputRunUpDownArray);
      Results.TimeSeriesAnalysisResultsOutputRunUpDownArray =
          std::move(a.TimeSeriesAnalysisResultsOutputRunUpDownArray);
      break;
  }
}

std::string DataFileNameOf(const TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  const auto& in = Model.Inputs;
  // With no file or one file, FileNo is ignored, even when it is out of range.
  if (in.NoDataFiles < 2) return Model.Choices.EditDataFiles;
  // The sign is tested before the cast, since -1 would turn into a huge index. An unknown number
  // gives an empty name.
  if (FileNo < 0 || static_cast<std::size_t>(FileNo) >= in.Files.size()) return {};
  return in.Files[static_cast<std::size_t>(FileNo)];
}

// Cuts after the last slash or backslash, whichever comes later: "runs/a.zip\t1.dat" gives
// "t1.dat". A name without a separator is returned whole, and one that ends in a separator gives
// an empty string.
std::string NameWithoutFolder(const std::string& FullName) {
  const auto pos = FullName.find_last_of("/\\");
  return pos == std::string::npos ? FullName : FullName.substr(pos + 1);
}

namespace {
// A file without a row in Gauge1ChannelNo counts as having no channels, which lets the callers
// step past the end of the list.
std::int32_t ChannelCountOf(const TTimeSeriesRunModel& Model, std::size_t FileNo) {
  const auto& ch = Model.Inputs.Gauge1ChannelNo;
  return FileNo < ch.size() ? static_cast<std::int32_t>(ch[FileNo].size()) : 0;
}
}  // namespace

// With 3, 2 and 4 channels in the first three files, channel position 1 of file 2 gets 3 + 2 + 1 =
// 6. Ch is not checked against the file's channel count, so a position that is too large yields
// the number of a later file.
std::int32_t CalcNoOf(const TTimeSeriesRunModel& Model, std::int32_t FileNo, std::int32_t Ch) {
  if (Model.Choices.DataType == kDataTypeForcesAndMoments) return FileNo;
  std::int32_t base = 0;
  for (std::int32_t f = 0; f < FileNo; ++f)
    base += ChannelCountOf(Model, static_cast<std::size_t>(f));
  return base + Ch;
}

void GetFileNoAndChFromCalcNo(const TTimeSeriesRunModel& Model, std::int32_t CalcNo,
                              std::int32_t& FileNo, std::int32_t& Ch) {
  if (Model.Choices.DataType == kDataTypeForcesAndMoments) {
    FileNo = CalcNo;
    Ch = 0;
    return;
  }
  FileNo = 0;
  Ch = 0;
  // Walks forward from the first channel of the first file, one step per calculation number. With
  // 3 and 2 channels, number 4 passes positions 1 and 2 of file 0, then position 0 of file 1, and
  // ends at file 1, position 1. This inverts CalcNoOf provided that each file has at least one
  // channel. A number past the last channel ends at a FileNo beyond the list.
  for (std::int32_t k = 0; k < CalcNo; ++k) {
    if (Ch < ChannelCountOf(Model, static_cast<std::size_t>(FileNo)) - 1) {
      ++Ch;
    } else {
      ++FileNo;
      Ch = 0;
    }
  }
}
