/*
 * Checks the number field, the point files, the bin width rule, the joint distribution and the
 * polyline reduction. File tests compare the exact bytes in a temporary folder. Numeric tests use
 * tolerances where widths come from repeated multiplication or division, and exact equality where
 * values are merely selected or counted.
 */
#include "presentation/series_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/test_support.h"
#include "types/number_text.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

TEST(Real23, FieldForm) {
  // The field is a sign or blank, one digit, the point, 14 decimals and a signed exponent of four
  // digits: 23 characters in all.
  EXPECT_EQ(FloatToStrReal23(1.5), " 1.50000000000000E+0000");
  EXPECT_EQ(FloatToStrReal23(-0.0025), "-2.50000000000000E-0003");
  EXPECT_EQ(FloatToStrReal23(1.25), " 1.25000000000000E+0000");
  EXPECT_EQ(FloatToStrReal23(0), " 0.00000000000000E+0000");
  EXPECT_EQ(FloatToStrReal23(1e300), " 1.00000000000000E+0300");
  EXPECT_EQ(FloatToStrReal23(1.0 / 3.0), " 3.33333333333333E-0001");
  // Infinities and NaN are padded on the left to the same 23 characters, so columns stay aligned.
  EXPECT_EQ(FloatToStrReal23(INFINITY), std::string(19, ' ') + "+Inf");
  EXPECT_EQ(FloatToStrReal23(-INFINITY), std::string(19, ' ') + "-Inf");
  EXPECT_EQ(FloatToStrReal23(NAN), std::string(20, ' ') + "Nan");
  // These values need no more than the 15 significant digits the field holds, so reading them back
  // loses nothing.
  for (double v : {1.5, -1e-300, 123456.789, -9.99999999999999e99}) {
    EXPECT_EQ(FloatToStrReal23(v).size(), 23u);
    EXPECT_DOUBLE_EQ(StrToFloatPrefix(FloatToStrReal23(v)), v) << "the field reads back";
  }
}

TEST(SeriesFile, PointsAndEmptySeries) {
  TempDir dir;
  WriteSeriesPointsToFile({1.5, 2}, {-0.0025, 0}, dir / "s.dat");
  EXPECT_EQ(ReadFileBytes(dir / "s.dat"),
            " 1.50000000000000E+0000  -2.50000000000000E-0003\r\n"
            " 2.00000000000000E+0000   0.00000000000000E+0000\r\n");
  WriteSeries3DPointsToFile({1}, {2}, {3}, dir / "s3.dat");
  EXPECT_EQ(ReadFileBytes(dir / "s3.dat"),
            " 1.00000000000000E+0000   2.00000000000000E+0000   3.00000000000000E+0000\r\n");
  // Writes over the file from above: an empty series must leave an empty file, not the old points.
  WriteSeriesPointsToFile({}, {}, dir / "s.dat");
  EXPECT_EQ(ReadFileBytes(dir / "s.dat"), "");
  // The first call has lists of unequal length, the second a folder that does not exist.
  EXPECT_THROW(WriteSeriesPointsToFile({1}, {}, dir / "bad.dat"), std::exception);
  EXPECT_THROW(WriteSeriesPointsToFile({1}, {1}, dir / "no" / "such" / "f.dat"), std::exception);
}

TEST(NiceBinWidth, OneTwoFiveRule) {
  struct C {
    double range, width;
  };
  // 12 and 60 lie on the edges of the rule: 12 keeps width 1, and 60 gets 5 because 60 / 5 is
  // exactly 12. Just above them, 12.5 moves to 2 and 61 to 10. The 4 and 40 come from doubling
  // twice.
  for (const C& c : std::vector<C>{{0, 1},
                                   {10, 1},
                                   {12, 1},
                                   {12.5, 2},
                                   {60, 5},
                                   {61, 10},
                                   {0.37, 0.05},
                                   {1000, 100},
                                   {25, 4},
                                   {250, 40}}) {
    EXPECT_NEAR(CalcNiceBinWidth(c.range), c.width, c.width * 1e-12) << c.range;
  }
  // Whatever the range, the result splits it into 6 to 12 bins.
  for (double r = 1e-9; r < 1e12; r *= 1.37) {
    const double ratio = r / CalcNiceBinWidth(r);
    EXPECT_GE(ratio, 6 - 1e-9);
    EXPECT_LE(ratio, 12 + 1e-9);
  }
  EXPECT_THROW(CalcNiceBinWidth(NAN), std::exception);
  EXPECT_THROW(CalcNiceBinWidth(INFINITY), std::exception);
  EXPECT_THROW(CalcNiceBinWidth(-1), std::exception);
}

TEST(JointDistribution, AutomaticBinsAndCounts) {
  const TJointDistribution d =
      CountJointDistribution({{1.0, 0.1}, {2.0, 0.2}, {2.0, 0.25}}, true, 0, 0);
  // The largest x is 2, and 2 / 0.2 gives 10 bins. The last y is 0.25: width 0.02 would give 12.5,
  // so it doubles to 0.04 and 6.25 bins, rounded up to 7. One extra cell each way makes 11 by 8.
  EXPECT_NEAR(d.BinX, 0.2, 1e-15);
  EXPECT_NEAR(d.BinY, 0.04, 1e-15);
  ASSERT_EQ(d.Counts.size(), 11u);
  ASSERT_EQ(d.Counts[0].size(), 8u);
  int total = 0;
  for (const auto& col : d.Counts)
    for (int c : col) total += c;
  EXPECT_EQ(total, 3);
  // x = 1.0 falls in 1.0 / 0.2 = 5, and y = 0.1 in 0.1 / 0.04 = 2.5, rounded down to 2.
  EXPECT_EQ(d.Counts[5][2], 1);
  EXPECT_EQ(d.Counts[10][5], 1);
  EXPECT_EQ(d.Counts[10][6], 1);
}

TEST(JointDistribution, GivenBinsAndGuards) {
  const TJointDistribution d =
      CountJointDistribution({{0.5, 0.5}, {0.6, 0.7}, {3, 1}}, false, 1, 1);
  EXPECT_EQ(d.nx, 3);
  EXPECT_EQ(d.ny, 1);
  EXPECT_EQ(d.Counts[0][0], 2);
  // The point (3, 1) lies on the upper edge in both directions and lands in the extra cells.
  EXPECT_EQ(d.Counts[3][1], 1);
  // A y above the last row's lies outside the table and is not counted.
  const TJointDistribution out = CountJointDistribution({{1, 5}, {1, 1}}, false, 1, 1);
  // The last row sets the y limit to 1, so the point with y = 5 is dropped and the cell holds one
  // point.
  EXPECT_EQ(out.Counts[1][1], 1);
  EXPECT_TRUE(CountJointDistribution({}, true, 0, 0).Counts.empty());
  EXPECT_THROW(CountJointDistribution({{1, 1}}, false, 0, 1), std::exception);
  // These widths would ask for 1e12 bins each way, which must be refused before memory is
  // requested.
  EXPECT_THROW(CountJointDistribution({{1e9, 1e9}}, false, 1e-3, 1e-3), std::exception);
}

TEST(PolylineReduction, KeepsExtremesOfEveryColumn) {
  // 10 points per column over 3 columns.
  std::vector<std::int64_t> col;
  std::vector<double> y;
  // The growing amplitude puts the extremes at different places in the columns, not just at their
  // ends.
  for (int i = 0; i < 30; ++i) {
    col.push_back(i / 10);
    y.push_back(std::sin(i * 0.7) * (i + 1));
  }
  const auto keep = ReducePolylineByColumns(col, y.data(), y.size());
  // At most four points for each of the three columns.
  EXPECT_LE(keep.size(), 12u);
  for (int c = 0; c < 3; ++c) {
    double lo = 1e300, hi = -1e300, klo = 1e300, khi = -1e300;
    for (int i = c * 10; i < c * 10 + 10; ++i) lo = std::min(lo, y[i]), hi = std::max(hi, y[i]);
    bool first = false, last = false;
    for (auto k : keep) {
      if (col[k] != c) continue;
      klo = std::min(klo, y[k]);
      khi = std::max(khi, y[k]);
      first = first || static_cast<int>(k) == c * 10;
      last = last || static_cast<int>(k) == c * 10 + 9;
    }
    // Exact equality is right here: the function returns indices, so the kept values are the
    // original ones.
    EXPECT_EQ(lo, klo);
    EXPECT_EQ(hi, khi);
    EXPECT_TRUE(first && last);
  }
  EXPECT_TRUE(std::is_sorted(keep.begin(), keep.end()));
  // A gap is kept and splits the run; columns out of order keep everything.
  std::vector<double> g = {1, 2, NAN, 3, 4};
  // The NaN splits one column into two runs of two points. Both runs are kept whole, with the gap
  // between them.
  EXPECT_EQ(ReducePolylineByColumns({0, 0, 0, 0, 0}, g.data(), 5).size(), 5u);
  EXPECT_EQ(ReducePolylineByColumns({0, 1, 0}, y.data(), 3).size(), 3u);
}

}  // namespace
