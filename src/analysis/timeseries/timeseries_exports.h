#pragma once
// The text exports of the Time Series Analysis window's charts for the selected entry: the
// measured spectrum (bin frequencies also when drawn as stairs), the WAF correction file, the
// series of the time-domain chart and the result matrices (peaks, run-up events, individual
// waves). Every writer replaces its file only when it is complete.
#include <cstdint>
#include <filesystem>
#include <string>

#include "analysis/shared/chart_series.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "datafiles/waf_file.h"

// The spectrum series as drawn in the effective plot mode (0 stairs). False, writing nothing,
// with fewer than two points.
bool ExportTimeSeriesSpectrum(const std::filesystem::path& FileName, const TXYSeries& Spectrum,
                              std::int32_t EffectivePlotMode);

enum class TWAFExportResult { Written, TooFewPoints, EmptyPrevious };
// The WAF correction file from the spectrum and target series of the chart; PreviousFile empty
// or not existing means none. A previous file without a row writes nothing (EmptyPrevious).
TWAFExportResult ExportTimeSeriesWAF(const std::filesystem::path& FileName,
                                     const TXYSeries& Spectrum, const TXYSeries& Target,
                                     std::int32_t EffectivePlotMode, double LengthScale,
                                     const std::string& PreviousFile);

// A chart series as drawn (an empty series gives an empty file).
void ExportTimeChartSeries(const std::filesystem::path& FileName, const TXYSeries& Series);

enum class TResultMatrixKind {
  MinForcePeaks,
  MaxForcePeaks,
  MinMomentPeaks,
  MaxMomentPeaks,
  RunUpEvents,
  RunDownEvents,
  IndividualWaves
};
// The matrix of the entry CalcNo of the time-domain selector for the window's data type, or
// nullptr when the entry has none (force peaks: data type 2 per channel, else the file's
// forces-and-moments record).
const TDynamicMatrix* SelectedResultMatrix(const TTimeSeriesRunModel& Model, std::int32_t CalcNo,
                                           TResultMatrixKind Kind);
// One line per row in stored order, values in the 23-character field separated by one blank;
// no matrix gives an empty file.
void ExportResultMatrix(const std::filesystem::path& FileName, const TDynamicMatrix* Matrix);
