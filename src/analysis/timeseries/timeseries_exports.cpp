/*
 * Writes the spectrum, the correction file, chart series and result matrices to text files,
 * leaving the number format to shared writers. The spectrum and correction exports check that
 * there is enough data and report a refusal through their return value. A matrix is exported in
 * two steps: SelectedResultMatrix finds it inside the run model from an entry number and a kind,
 * and ExportResultMatrix writes what the returned pointer refers to. That pointer may be null,
 * which gives an empty file.
 */
#include "analysis/timeseries/timeseries_exports.h"

#include <system_error>

#include "analysis/shared/series_exports.h"
#include "datafiles/waf_file.h"
#include "datafiles/waf_table.h"
#include "types/text_project.h"

bool ExportTimeSeriesSpectrum(const std::filesystem::path& FileName, const TXYSeries& Spectrum,
                              std::int32_t EffectivePlotMode) {
  return ExportSpectrumSeries(FileName, Spectrum.x, Spectrum.y, EffectivePlotMode == 0);
}

TWAFExportResult ExportTimeSeriesWAF(const std::filesystem::path& FileName,
                                     const TXYSeries& Spectrum, const TXYSeries& Target,
                                     std::int32_t EffectivePlotMode, double LengthScale,
                                     const std::string& PreviousFile) {
  // Tested before the previous file is looked at, so too few points is the answer even when that
  // file is empty as well.
  if (Spectrum.Count() < 2 || Target.Count() < 2) return TWAFExportResult::TooFewPoints;
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so an unreadable
  // path counts as no previous file.
  if (!PreviousFile.empty() && std::filesystem::exists(PreviousFile, ec)) {
    TDynamicMatrix table;
    ReadWAFFile(PreviousFile, table);
    if (table.size() < 2) return TWAFExportResult::EmptyPrevious;  // only the implicit 0 Hz row
  }
  return WriteWAFCorrectionFile(FileName, Spectrum.x, Spectrum.y, EffectivePlotMode == 0, Target.x,
                                Target.y, LengthScale, PreviousFile)
             ? TWAFExportResult::Written
             : TWAFExportResult::TooFewPoints;
}

void ExportTimeChartSeries(const std::filesystem::path& FileName, const TXYSeries& Series) {
  ExportSeries(FileName, Series.x, Series.y);
}

namespace {

template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

}  // namespace

const TDynamicMatrix* SelectedResultMatrix(const TTimeSeriesRunModel& Model, std::int32_t CalcNo,
                                           TResultMatrixKind Kind) {
  // The result points into Model, so it is valid only until the result arrays are resized or
  // replaced.
  if (CalcNo < 0) return nullptr;
  std::int32_t f = 0, c = 0;
  GetFileNoAndChFromCalcNo(Model, CalcNo, f, c);
  const auto& R = Model.Results;
  // Forces-and-moments results have one record per file, so c plays no part here; the other arrays
  // are indexed by file and then by channel.
  const auto* fm = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, f);
  switch (Kind) {
    case TResultMatrixKind::MinForcePeaks:
    case TResultMatrixKind::MaxForcePeaks: {
      const bool mn = Kind == TResultMatrixKind::MinForcePeaks;
      if (Model.Choices.DataType == kDataTypeForces) {
        const auto* file = At(R.TimeSeriesAnalysisResultsOutputForceArray, f);
        const auto* o = file ? At(*file, c) : nullptr;
        return o ? (mn ? &o->MinForceArray : &o->MaxForceArray) : nullptr;
      }
      return fm ? (mn ? &fm->MinForceArray : &fm->MaxForceArray) : nullptr;
    }
    case TResultMatrixKind::MinMomentPeaks:
      return fm ? &fm->MinMomentArray : nullptr;
    case TResultMatrixKind::MaxMomentPeaks:
      return fm ? &fm->MaxMomentArray : nullptr;
    case TResultMatrixKind::RunUpEvents:
    case TResultMatrixKind::RunDownEvents: {
      const auto* file = At(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      if (!o) return nullptr;
      return Kind == TResultMatrixKind::RunUpEvents ? &o->LineRunUpArray : &o->LineRunDownArray;
    }
    case TResultMatrixKind::IndividualWaves: {
      const auto* file = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, f);
      const auto* o = file ? At(*file, c) : nullptr;
      return o ? &o->ArrayWaveDistribution : nullptr;
    }
  }
  return nullptr;
}

void ExportResultMatrix(const std::filesystem::path& FileName, const TDynamicMatrix* Matrix) {
  TTextFile f(FileName, TTextFile::fmCreate);
  // Without a matrix nothing is written before the commit, which leaves the empty file.
  if (Matrix) TextWriteMatrixAsRows(f, *Matrix);
  f.Commit();
}
