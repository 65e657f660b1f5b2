#pragma once
// Chart series rules without a chart: the point files of result charts, the bin widths and the
// count table of a joint distribution, and the reduction of long series for drawing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

// The 23-character real field of text files (FloatToTextField of the number module).
std::string FloatToStrReal23(double value);

// One line per point: x, two blanks, y (and two blanks, z), CR LF. An existing file is replaced
// only when the whole file is written; I/O failures raise EFileIOError. The value lists must be
// of equal length (EMarelogError otherwise).
void WriteSeriesPointsToFile(const TDynamicVector& x, const TDynamicVector& y,
                             const std::filesystem::path& FileName);
void WriteSeries3DPointsToFile(const TDynamicVector& x, const TDynamicVector& y,
                               const TDynamicVector& z, const std::filesystem::path& FileName);

// A bin width of 1, 2, 4 or 5 times a power of ten that splits Range into 6 to 12 bins; a range
// of 0 gives 1. A negative or non-finite range raises EMarelogError.
double CalcNiceBinWidth(double Range);

// The count table of a joint distribution. Points: rows of (x, y, ...) sorted by ascending y.
struct TJointDistribution {
  double BinX = 0.0, BinY = 0.0;
  std::int32_t nx = 0, ny = 0;                    // the table has (nx + 1) x (ny + 1) cells
  std::vector<std::vector<std::int32_t>> Counts;  // Counts[ix][iy]
};
// Empty Points give an empty table (nx = ny = 0, no cells). With AutoBins the widths are chosen
// from the largest x and the last row's y; otherwise BinX and BinY are used and must be finite
// and above 0. Tables beyond 1,000,000 cells raise EMarelogError instead of allocating.
TJointDistribution CountJointDistribution(const TDynamicMatrix& Points, bool AutoBins, double BinX,
                                          double BinY);

// Indices of the points to draw of a polyline whose points fall into device pixel columns
// `column[i]` (non-decreasing): of every run of points in one column the first, the lowest, the
// highest and the last are kept, in their order, so the drawn picture does not change. Points
// whose y is not finite (gaps) are always kept. When the columns are not in order every index
// is returned.
std::vector<std::size_t> ReducePolylineByColumns(const std::vector<std::int64_t>& column,
                                                 const double* y, std::size_t n);
