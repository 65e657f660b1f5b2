/*
 * Turns chart data into text files, bin widths, count tables and shorter polylines without needing
 * a chart. The two point writers pass their columns to one shared routine, which builds the whole
 * text in memory before it writes. The joint distribution takes its automatic bin widths from the
 * same rule that callers can use alone. No state is kept between calls.
 */
#include "presentation/series_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"

std::string FloatToStrReal23(double value) { return FloatToTextField(value); }

namespace {
// Takes one pointer per column and needs at least one, since the first sets the number of points.
// Lengths are compared before anything is written, so a mismatch leaves an existing file
// untouched.
void WritePoints(const std::vector<const TDynamicVector*>& lists,
                 const std::filesystem::path& FileName) {
  const std::size_t n = lists.front()->size();
  for (const auto* l : lists) {
    if (l->size() != n) throw EMarelogError("Series value lists differ in length");
  }
  std::string out;
  // Room for 23 characters and two blanks per column plus CR LF. Two columns reserve 52 per line
  // and use 50, as the first has no blanks before it.
  out.reserve(n * (lists.size() * 25 + 2));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < lists.size(); ++k) {
      if (k > 0) out += "  ";
      out += FloatToStrReal23((*lists[k])[i]);
    }
    out += "\r\n";
  }
  WriteFileAtomically(FileName, out);
}
}  // namespace

void WriteSeriesPointsToFile(const TDynamicVector& x, const TDynamicVector& y,
                             const std::filesystem::path& FileName) {
  WritePoints({&x, &y}, FileName);
}

void WriteSeries3DPointsToFile(const TDynamicVector& x, const TDynamicVector& y,
                               const TDynamicVector& z, const std::filesystem::path& FileName) {
  WritePoints({&x, &y, &z}, FileName);
}

double CalcNiceBinWidth(double Range) {
  if (!std::isfinite(Range) || Range < 0) {
    throw EMarelogError("Invalid range for a bin width");
  }
  // A range of 0 would keep the ratio at 0 for every width, so the loop could not succeed.
  if (Range == 0) return 1.0;
  double width = 1.0;
  // Each pass moves the ratio by a factor of at least 2 towards [6, 12]; doubles span about
  // 2 x 308 decades, so 5000 passes is far more than any range needs.
  for (int pass = 0; pass < 5000; ++pass) {
    double ratio = Range / width;
    if (ratio >= 6 && ratio <= 12) return width;
    if (ratio > 12) {
      if (ratio > 60) width *= 10;
      // The ratio is taken anew after each change, so one pass can apply several factors: 400 goes
      // to width 10 (ratio 40), then 50 (ratio 8).
      ratio = Range / width;
      if (ratio > 30 && ratio <= 60) width *= 5;
      ratio = Range / width;
      if (ratio > 12 && ratio <= 30) width *= 2;
    } else {
      if (ratio < 0.6) width /= 10;
      ratio = Range / width;
      if (ratio >= 0.6 && ratio < 3) width /= 5;
      ratio = Range / width;
      if (ratio >= 3 && ratio < 6) width /= 2;
    }
  }
  throw EMarelogError("No bin width found for the range");
}

TJointDistribution CountJointDistribution(const TDynamicMatrix& Points, bool AutoBins, double BinX,
                                          double BinY) {
  TJointDistribution d;
  d.BinX = BinX;
  d.BinY = BinY;
  if (Points.empty()) return d;
  // Starting at 0 keeps the table from getting a negative size when every x is negative.
  double maxX = 0.0;
  for (const auto& row : Points) {
    if (row.size() < 2) throw EMarelogError("A point of the joint distribution has no y value");
    if (!std::isfinite(row[0]) || !std::isfinite(row[1])) {
      throw EMarelogError("A point of the joint distribution is not a finite number");
    }
    maxX = std::max(maxX, row[0]);
  }
  // Read from the last row instead of searched for, which is why the rows must be sorted by y.
  const double maxY = std::max(0.0, Points.back()[1]);
  if (AutoBins) {
    d.BinX = CalcNiceBinWidth(maxX);
    d.BinY = CalcNiceBinWidth(maxY);
  }
  if (!(std::isfinite(d.BinX) && d.BinX > 0 && std::isfinite(d.BinY) && d.BinY > 0)) {
    throw EMarelogError("Bin widths must be greater than 0");
  }
  const double fx = std::ceil(maxX / d.BinX);
  const double fy = std::ceil(maxY / d.BinY);
  // Compared as doubles before the casts below, because converting a value too large for the
  // integer type is undefined. The product includes the extra row and column.
  if (!(fx < 1e6 && fy < 1e6 && (fx + 1) * (fy + 1) <= 1e6)) {
    throw EMarelogError("Too many bins for the joint distribution; choose larger bin widths");
  }
  d.nx = static_cast<std::int32_t>(fx);
  d.ny = static_cast<std::int32_t>(fy);
  // The extra cell takes a maximum that falls exactly on a bin edge: with x = 3 and width 1, nx is
  // 3 and the index is 3 as well.
  d.Counts.assign(static_cast<std::size_t>(d.nx) + 1,
                  std::vector<std::int32_t>(static_cast<std::size_t>(d.ny) + 1, 0));
  for (const auto& row : Points) {
    // Cells include their lower edge. The indices stay doubles until the range check has passed,
    // so no negative or huge value is cast.
    const double ix = std::floor(row[0] / d.BinX);
    const double iy = std::floor(row[1] / d.BinY);
    // Values outside the table (negative, or a y above the last row's) are not counted.
    if (ix < 0 || iy < 0 || ix > d.nx || iy > d.ny) continue;
    ++d.Counts[static_cast<std::size_t>(ix)][static_cast<std::size_t>(iy)];
  }
  return d;
}

// Both column and y must hold n entries. The order is checked over the whole series first, since a
// column that came back later would form a second run.
std::vector<std::size_t> ReducePolylineByColumns(const std::vector<std::int64_t>& column,
                                                 const double* y, std::size_t n) {
  std::vector<std::size_t> keep;
  for (std::size_t i = 1; i < n; ++i) {
    if (column[i] < column[i - 1]) {
      keep.resize(n);
      for (std::size_t k = 0; k < n; ++k) keep[k] = k;
      return keep;
    }
  }
  keep.reserve(std::min<std::size_t>(n, 1024));
  std::size_t i = 0;
  while (i < n) {
    // A non-finite y ends the run and is kept by itself, so the gap stays visible and the
    // comparisons below see finite values.
    if (!std::isfinite(y[i])) {
      keep.push_back(i++);
      continue;
    }
    // One run: consecutive finite points in the same column.
    const std::size_t first = i;
    std::size_t lo = i, hi = i;
    std::size_t j = i + 1;
    while (j < n && column[j] == column[first] && std::isfinite(y[j])) {
      if (y[j] < y[lo]) lo = j;
      if (y[j] > y[hi]) hi = j;
      ++j;
    }
    const std::size_t last = j - 1;
    // The four picks are in ascending order but may coincide. Values 1, 2, 3 in one column give
    // indices 0, 0, 2, 2, and the test against the last kept index reduces them to 0 and 2.
    std::size_t picks[4] = {first, std::min(lo, hi), std::max(lo, hi), last};
    for (std::size_t p : picks) {
      if (keep.empty() || p > keep.back()) keep.push_back(p);
    }
    i = j;
  }
  return keep;
}
