#pragma once
// Wave amplification factor (WAF) tables: rows of (frequency in Hz, factor). Row 0 is always
// (0, 1.0); the rows after it come from a two-column text file, expected rising in frequency.
#include <string>

#include "types/dynamic_arrays.h"

// Reads a WAF file: two numbers per line (frequency, factor), separated by blanks or tabs, read
// across line ends when a line holds only one; the rest of the line after the second number is
// ignored. The table is replaced by row (0, 1.0) followed by one row per line read. A missing
// file leaves the table unchanged. A token that is not a finite number, or a first number
// without a second, raises EFileFormatError "Invalid numeric input ..."; a file that exists but
// cannot be read raises EFileIOError.
void ReadWAFFile(const std::string& FileName, TDynamicMatrix& Table);

// The factor at Frequency, by straight lines between the table's rows; the first and the last
// segment are extended beyond the table. Tables of fewer than two rows give 1.0.
double InterpolateWAF(double Frequency, const TDynamicMatrix& Table);
