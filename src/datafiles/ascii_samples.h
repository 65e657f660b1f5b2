#pragma once
// Samples of ASCII data files: the reader that returns selected columns as calibrated rows, and
// the writer of header and sample lines.
#include <atomic>
#include <cstdint>
#include <string>

#include "datafiles/sample_read.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// Reads the columns ChannelNos (numbers from 1; the same number may appear twice) of an ASCII
// data file of any kind (a zip member name "archive\member" is allowed) into Result.Data, one
// row per entry of ChannelNos with Result.N samples each, after HeadLineNo header lines and
// PointsToSkipStart data lines; SkipEveryXXPoints lines are skipped after every sample read,
// PointsToSkipEnd lines are dropped at the end and MaxPoints (0: no limit) bounds N. Each row r is
// calibrated with the expression Scale * (CalibFunctions[r]) and, with SubtractCustomOffset, the
// calibrated Offset[r] is subtracted; with RemoveMean each row's mean is stored in Offset[r] and
// removed. Progress runs from 0 to 0.9 while reading and 0.9 to 1 while calibrating; Stop is
// polled on every line and before each row's calibration, and a set Stop returns at once with a
// partial result that the caller discards.
//
// Failures set Result.Error and raise EFileFormatError: "Error in file format (line: n)" for a
// line that is not a data line (n its line number in the file, from 1) unless the rest of the
// file after it is a footer of at most Settings.ASCIIMaxFooterSizeBytes, or is the first data line
// and holds numbers but not all the requested columns; "Error in file format (channel: c)" for a
// column number below 1; the total-data-number message when the skips leave no sample; and
// "Error in applying calibration function for channel number ..." when a calibration fails.
// A file that cannot be opened or read raises EFileIOError with Error false.
void ReadAsciiSamples(const TSampleReadRequest& Request, TSampleReadResult& Result,
                      std::atomic<double>& Progress, const std::atomic<bool>& Stop);

// The decimals of a channel's values in an ASCII data file: 5, or as many more (at most 15) as
// keep 5 significant digits of its largest magnitude, so that a signal of millimetres in metres
// keeps its shape. Every writer of sample columns takes its decimals here.
int AsciiValueDecimals(double LargestMagnitude);

// Appends Value with Decimals decimals, right-aligned in Width characters (the text of printf's
// "%*.*f"), without allocating for the common case.
void AppendAsciiValue(std::string& Out, double Value, int Decimals, std::size_t Width);

// Writes the header lines (UTF-8 in memory, Windows-1252 on disk) and one line per sample: with
// TimeColumn the time (i + 1) / SampleFreq with D decimals right-aligned in 10 characters and a
// tab, then each row's value with AsciiValueDecimals of the row's largest magnitude, right-aligned
// in 8 characters, tab-separated, each
// line ended by CR LF. D is AsciiTimeDecimals(SampleFreq). The file is written beside the target
// and renamed over it when complete. Error is set (and the target left as it was) when Data has no
// row, a row is shorter than the first, a value is not finite, the time step is not a positive
// finite number, or the file cannot be written; Why (when given) then receives the writer's text
// (the file and the system's reason) when there is one. Never raises.
void WriteAsciiDataFile(const std::string& FileName, double SampleFreq, bool TimeColumn,
                        const TDynamicVectorString& HeaderLines, const TDynamicMatrix& Data,
                        std::atomic<double>& Progress, bool& Error, std::string* Why = nullptr);

// The decimals of a time column at SampleFreq: the characters after the '.' of the period
// 1 / SampleFreq written in plain decimal notation with at most 15 significant digits (the
// whole length of that text when it has no '.'), at most 15. 100 Hz gives 2 (0.01), 1 Hz 1 (1),
// 3 Hz 15, 20 kHz 5, 250 kHz 6 (0.000004). Every writer of a time column takes its decimals here.
// Raises EMarelogError when the period is not a positive finite number.
int AsciiTimeDecimals(double SampleFreq);

// The footer rule: true when the bytes of a file of FileSize bytes after position Position,
// counted in whole blocks of 128 bytes, are at most MaxFooterBytes.
bool CheckAsciiFooter(std::int64_t FileSize, std::int64_t Position, std::int32_t MaxFooterBytes);
