#pragma once
// What the result tables of the Time Series Analysis window hand to another component for the
// selected rows ("Open Selected Channels In:"): the checks of the selection, and for the
// multi-file components the files in row order with the inputs the window holds for them.
#include <string>
#include <vector>

#include "analysis/shared/open_in.h"
#include "analysis/timeseries/timeseries_run_model.h"

// The check before a component opens, for the selected rows in table order: "No items
// selected" without rows; with OneFile (Show Signal, Filtering) "The items you select must be
// from the same file" at the first row of another file; kStaleRowRefusal when a row no longer
// matches the inputs (its file left the list or its channel is no longer analysed). Empty when
// the rows may go.
std::string CheckOpenInRows(const TTimeSeriesRunModel& Model, const std::vector<TResultRow>& Rows,
                            bool OneFile);

// The files of the rows, each once in the order of its first row, with the file's header (its
// channel-specific spectrum overrides emptied), sample frequency, length scale, head lines,
// points to skip, wave periods (0 where the window holds none), and the channel, calibration
// function, water depth and seabed slope (0 where the window holds none) of its first row. With
// AddGauges a further row of a file appends its channel and calibration function to the file
// (Reflection Analysis); otherwise it is ignored (3D Wave Analysis). Rows that match no input
// are left out.
std::vector<TTimeSeriesHandOverFile> HandOverFilesOfRows(const TTimeSeriesRunModel& Model,
                                                         const std::vector<TResultRow>& Rows,
                                                         bool AddGauges);

// Reflection Analysis: every further row of a file is one more gauge; the seabed slope edit is
// set for irregular waves only.
TReflectionHandOver ReflectionHandOverOfRows(const TTimeSeriesRunModel& Model,
                                             const std::vector<TResultRow>& Rows);
// Filtering: the one file of the rows, the rows' channel numbers in row order (both moment
// gauges of a row with forces and moments), its head lines and sample frequency; the window
// starts with the median filter.
TSignalHandOver FilteringHandOverOfRows(const TTimeSeriesRunModel& Model,
                                        const std::vector<TResultRow>& Rows);
// Pressure to Elevation: the files of the rows (HandOverFilesOfRows, every further row of a file
// one more channel), each channel with its calibration function, offset, water depth and
// transducer elevation; the automatic water depth as the window has it.
TTimeSeriesHandOver PressureToElevationHandOverOfRows(const TTimeSeriesRunModel& Model,
                                                      const std::vector<TResultRow>& Rows);
// Show Signal: the one file of the rows, its head lines and sample frequency, and per row (in
// row order, joined by ";") its channel, calibration function and offset; with forces and
// moments both moment gauges of the row's file. The offsets are "0" while the window's offsets
// are off (no custom offset adjustment).
TSignalHandOver ShowSignalHandOverOfRows(const TTimeSeriesRunModel& Model,
                                         const std::vector<TResultRow>& Rows);
// 3D Wave Analysis: one entry per file, its water depth that of the file's first row.
T3DHandOver WaveAnalysis3DHandOverOfRows(const TTimeSeriesRunModel& Model,
                                         const std::vector<TResultRow>& Rows);
