#pragma once
// The rules of the two result tables of the Time Series Analysis window beyond their rows: which
// file and channel a row stands for, the reliability level that colours it, the colours, and
// which items of the "Open Selected Channels In:" submenu are enabled.
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/timeseries/timeseries_run_model.h"

inline constexpr const char* kStaleRowRefusal =
    "The selected row does not match the current inputs";

enum class TResultTableKind { FreqDomain, TimeDomain };

// The file and channel position of a row: the first file whose full name equals the caption
// exactly, and (every data type but forces and moments) the first selected channel of that file
// whose number equals the row's "Ch." cell. A row that matches no file, or whose channel is not
// among the file's selected channels, gives nothing: it never stands for another channel.
struct TRowEntry {
  std::int32_t FileNo = 0, Ch = 0;
};
std::optional<TRowEntry> RowEntryOf(const TTimeSeriesRunModel& Model, const TResultRow& Row);

// The reliability level of the entry's result for the table, -1 when there is no record.
std::int32_t RowReliability(const TTimeSeriesRunModel& Model, TResultTableKind Table,
                            const TRowEntry& Entry);

struct TRowColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TRowColour&) const = default;
};
// Green (0, 255, 0) for level 0, yellow (255, 255, 0) for 1, red (250, 58, 0) for 2 or more;
// nothing (the default colour) below 0.
std::optional<TRowColour> ReliabilityColour(std::int32_t Level);
// The text colour of a row: nothing while a calculation runs, for a row that does not match the
// inputs, or without a result record.
std::optional<TRowColour> ResultRowColour(const TTimeSeriesRunModel& Model, TResultTableKind Table,
                                          const TResultRow& Row);

// "Pressure to Elevation", "Reflection Analysis" and "3D Wave Analysis" are enabled only for
// wave elevations.
bool WaveComponentsEnabled(std::int32_t DataType);
