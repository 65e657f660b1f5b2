#pragma once
// The layout of a data file as far as a post-analysis step depends on it. A step takes every
// setting from its step project (format, header lines, channels, calibration, sample frequency),
// so it only gives right numbers on a file of the layout the project was made for. The runner
// and the acquisition compare the project's stored file with the file (or the test) at hand.
#include <cstdint>
#include <optional>
#include <string>

#include "types/data_file_records.h"

struct TAnalysedDataFile;

struct TPostDataFileLayout {
  std::string Format;                // "ASCII", "Binary", "BinaerGWK16Bit", ...; empty: unknown
  std::int32_t Channels = 0;         // columns or channels of the file (a time column included)
  double SampleFreq = 0.0;           // Hz; 0: unknown
  std::optional<bool> TimeColumn{};  // the first column is the time; none: unknown
};

// The layout of a file description (what the data file readers give): the channel count is the
// channel table's length, or TotalChanNo when the table is empty.
TPostDataFileLayout DataFileLayoutOf(const TDataFileTestParameters& P);
// The stored file of an analysis input record (no time column field).
TPostDataFileLayout AnalysedDataFileLayout(const TAnalysedDataFile& R);
// The channel count of a channel table, or Total when the table is empty.
std::int32_t ChannelCountOf(const ChannelArray& Channel, std::int32_t Total);

// How the file differs from the stored one in format, channel count, sample frequency and time
// column, as a text that names each difference ("sample frequency 1000 Hz, the data file has
// 10000 Hz"); empty when they agree. A field that either side does not know is not compared;
// sample frequencies agree within a relative 1e-6 (their text forms round).
std::string PostDataFileDifference(const TPostDataFileLayout& Stored,
                                   const TPostDataFileLayout& File);

// The name of a data file format as the user knows it ("KVX (Marelog)" for BinaerGWK16BitMarelog).
std::string DataFileFormatCaption(const std::string& Format);
