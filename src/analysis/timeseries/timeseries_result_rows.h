#pragma once
// The two result tables of the time series window without their widgets: columns by data type
// and wave type, the rows and selector entries of a file, the cell format, and the row writers
// that put a file's results into its rows. Everything writes the hidden tables of the model
// (TTimeSeriesTables); the window refills its visible tables when a table's RefillRequested is set
// and draws a chart when a selector's ChangeRequested is set.
#include <cstdint>
#include <string>

#include "analysis/timeseries/timeseries_run_model.h"

// A real value of a result cell: 4 significant digits, fixed notation when the rounded magnitude
// lies in [0.0001, 10000) or the value is 0 (no trailing zeros), otherwise scientific
// "d.dddE<exp>" (1.235E4, 1.234E-5, 1E5); "NAN", "INF", "-INF" for values that are not finite.
std::string ResultCellText(double Value);
// A count: decimal.
std::string ResultCountText(std::int64_t Value);
inline constexpr const char* kErrCell = "ERR";

// Empties columns and rows of both tables and builds the columns of the model's data type, wave
// type and options. The selectors are not touched.
void ClearListViewsAndAddDefaultColumns(TTimeSeriesRunModel& Model);

// The rows and selector entries of file FileNo. An elevation file without channels adds nothing
// and leaves "Error in number of channels to analyse for file no <n> with file name: <name>" in
// Tables.Messages.
void PrepareUserInterfaceForNewFileElevation(TTimeSeriesRunModel& Model, std::int32_t FileNo);
void PrepareUserInterfaceForNewFileForce(TTimeSeriesRunModel& Model, std::int32_t FileNo);
void PrepareUserInterfaceForNewFileForceMoment(TTimeSeriesRunModel& Model, std::int32_t FileNo);
void PrepareUserInterfaceForNewFileRunUpDown(TTimeSeriesRunModel& Model, std::int32_t FileNo);

// The row writers. They append the cells after each row's leading cells, mark failed channels in
// the selectors, add error lines, select the first entry for file 0, channel 0 and, with
// UpdateGraphs, request the visible tables' refill. The irregular and regular writers also store
// each channel's analysed water depth in the model and give a channel whose depth differs from
// the file's reference depth its own target-spectrum parameters.
void UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& Records,
    bool UpdateGraphs);
void UpdateUserInterfaceRegularFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& Records, bool UpdateGraphs);
void UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& Records,
    bool UpdateGraphs);
void UpdateUserInterfaceFromOutputRecordArrayForce(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputForceArrayCh& Records, bool UpdateGraphs);
void UpdateUserInterfaceFromOutputRecordArrayForceMoment(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputForceMomentRecord& Record, bool UpdateGraphs);
void UpdateUserInterfaceFromOutputRecordArrayRunUpDown(
    TTimeSeriesRunModel& Model, std::int32_t FileNo,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Records, bool UpdateGraphs);

// The column count at which a visible column is left-aligned: the first and the last.
inline bool ResultColumnLeftAligned(std::size_t Column, std::size_t ColumnCount) {
  return Column == 0 || Column + 1 == ColumnCount;
}
