#pragma once
// Readers of Time Series Analysis projects of older versions: the binary and text files above
// 2.55 up to 3.2, and the text files of 2.55 and below. Both put the stored inputs, options and
// output panel state into a TTimeSeriesProject, keep the stored result tables (as the hidden
// tables, marked for refill, so the window shows them as stored), and rebuild from the table
// cells and the stored series the output records and the input records, so charts, reports,
// exports and the next calculation find them as after a calculation.
//
// Cases the old files leave open, decided here:
// - a "??" cell (a column the file's version did not have) is no value: the field stays 0 and the
//   success flag of its domain is unchanged; "ERR" fails only its own domain;
// - a channel for which a stored table holds no row gets no other channel's numbers: that
//   channel's domains are unsuccessful with the error text "No stored results for this channel";
// - files below 2.75 hold no eigen frequency and damping ratio: 0;
// - wave height distribution points below 2.54 use a scale factor of 1 (height = sqrt(value)).
// Every count, cell index and array index read from a file is checked before use.
#include <cstdint>
#include <string>

#include "analysis/timeseries/timeseries_project.h"

inline constexpr const char* kNoStoredResultsText = "No stored results for this channel";

// Versions above 2.55 up to 3.2. Format 0 binary, otherwise the text form. Rebase re-bases data
// file names of files from 2.67 on. Raises EFileFormatError (or EMarelogError) on any failure;
// P is then filled as far as the read got (the caller reads into a copy). Returns the stored form
// number.
std::int32_t ReadTimeSeriesProject320AndBelow(const std::string& Bytes, std::int32_t Format,
                                              TTimeSeriesProject& P,
                                              const TTimeSeriesRebase& Rebase);

// Text files of version 2.55 and below.
void ReadTimeSeriesProject255AndBelow(const std::string& Bytes, TTimeSeriesProject& P);
