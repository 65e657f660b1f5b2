/*
 * Checks sorting and small statistics against results worked out by hand or taken from the
 * standard library. The sorting tests run on random, tied, presorted and NaN data and also hold
 * the packed-row sort to the order of the matrix sort. The fraction tests use heights 1..N, so
 * that an expected value can be read as a rank. The normal tests take std::erfc as an independent
 * reference, directly for the distribution and by a round trip for its inverse.
 */
#include "numeric/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "types/errors.h"

namespace {

// A descending result can be held against the reversed ascending one because equal integers are
// indistinguishable. Length 1 has nothing to order, and the 101 possible keys force ties at length
// 257.
TEST(QuickSort, VectorBothDirectionsMatchesStdSort) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> dist(-50, 50);  // many equal keys
  for (int n : {1, 2, 3, 10, 257}) {
    TDynamicVector v(n);
    for (double& x : v) x = dist(gen);
    TDynamicVector asc = v;
    QuickSortVector(asc, 0, n - 1, 1);
    TDynamicVector expected = v;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asc, expected);
    TDynamicVector desc = v;
    QuickSortVector(desc, 0, n - 1, -1);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(desc, expected);
  }
  TDynamicVector small = {1, 3, 2};
  QuickSortVector(small, 0, 2, -1);
  EXPECT_EQ(small, (TDynamicVector{3, 2, 1}));
}

TEST(QuickSort, SubRangeOnlyAndSortedInputDeep) {
  TDynamicVector v = {9, 5, 4, 3, 0};
  QuickSortVector(v, 1, 3, 1);
  EXPECT_EQ(v, (TDynamicVector{9, 3, 4, 5, 0}));
  // Long sorted input (descending, to be reversed) and organ-pipe input keep all elements.
  for (int n : {100000, 3000}) {
    TDynamicVector big(n);
    // For n = 3000 the values climb 0..1499 and then fall 1500..1; for n = 100000 they run down
    // from 100000 to 1. Inputs of this shape can drive a quicksort with a poorly placed pivot to
    // quadratic time and deep recursion.
    for (int i = 0; i < n; ++i) big[i] = n == 3000 ? (i < n / 2 ? i : n - i) : n - i;
    TDynamicVector expected = big;
    std::sort(expected.begin(), expected.end());
    QuickSortVector(big, 0, n - 1, 1);
    EXPECT_EQ(big, expected);
  }
}

TEST(QuickSort, NaNKeysDoNotRunOutOfRange) {
  TDynamicVector v = {NAN, 1.0, NAN, 0.0, NAN};
  QuickSortVector(v, 0, 4, 1);
  // Comparisons with NaN are false, so no sorted order can be expected; what counts is that the
  // sort ends and the three NaNs are still there.
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), 3);
}

TEST(QuickSort, MatrixRowsMoveOnlyFirstNColumns) {
  TDynamicMatrix m = {{3, 30, 300}, {1, 10, 100}, {2, 20, 200}};
  QuickSortMatrixRows(m, 0, 2, 2, 0, 1);
  // Column 2 lies beyond NColumns = 2 and keeps 300, 100, 200 from top to bottom, while columns 0
  // and 1 move as pairs.
  EXPECT_EQ(m, (TDynamicMatrix{{1, 10, 300}, {2, 20, 100}, {3, 30, 200}}));
  TDynamicMatrix d = {{1, 5}, {2, 7}, {3, 6}};
  QuickSortMatrixRows(d, 0, 2, 2, 1, -1);
  EXPECT_EQ(d, (TDynamicMatrix{{2, 7}, {3, 6}, {1, 5}}));
}

// Packed rows end in the order the same rows take in a matrix, ties and both directions included.
TEST(QuickSort, PackedRowsInTheOrderOfMatrixRows) {
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    TDynamicMatrix rows;
    std::vector<double> packed;
    for (int i = 0; i < 200; ++i) {
      // Few distinct keys in column 1, so that many rows tie; column 0 tells them apart.
      const TDynamicVector row = {static_cast<double>(i), static_cast<double>((i * 37) % 11),
                                  static_cast<double>(-i)};
      rows.push_back(row);
      packed.insert(packed.end(), row.begin(), row.end());
    }
    // Quicksort is not stable, so the order of tied rows depends on the exact run of comparisons
    // and swaps. The two functions have to pick pivots and swap alike; changing one means changing
    // the other.
    QuickSortMatrixRows(rows, 0, 199, 3, 1, direction);
    QuickSortPackedRows(packed.data(), 200, 3, 1, direction);
    for (int i = 0; i < 200; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(packed[3 * i + c], rows[i][c]) << i << " " << c;
    for (int i = 1; i < 200; ++i) ASSERT_LE(direction * rows[i - 1][1], direction * rows[i][1]);
  }
}

TEST(QuickSort, StringsOrdinalByUtf16CodeUnits) {
  // Upper case sorts before lower case; a character beyond the basic plane (a surrogate pair in
  // UTF-16) sorts before U+FF21, although its code point is larger.
  TDynamicVectorString s = {"b", "B", "a", "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", "ab", "A"};
  // A comparison of the raw bytes would put the text starting with F0 after the one starting with
  // EF; the expected order is the reverse.
  QuickSortStrings(s, 0, static_cast<int>(s.size()) - 1);
  EXPECT_EQ(s,
            (TDynamicVectorString{"A", "B", "a", "ab", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}));
  EXPECT_LT(CompareStringsOrdinal("a", "ab"), 0);
  EXPECT_EQ(CompareStringsOrdinal("abc", "abc"), 0);
}

TEST(Statistics, SumsMeansExtremes) {
  const TDynamicVector v = {4, -1, 7, 2, 8};
  EXPECT_DOUBLE_EQ(VectorSum(v, 3), 10.0);
  EXPECT_DOUBLE_EQ(VectorSumRange(v, 1, 3), 8.0);
  // Last below First is an empty range and sums to zero.
  EXPECT_DOUBLE_EQ(VectorSumRange(v, 3, 2), 0.0);
  EXPECT_DOUBLE_EQ(VectorMean(v, 5), 4.0);
  EXPECT_DOUBLE_EQ(VectorMeanRange(v, 2, 4), 17.0 / 3.0);
  EXPECT_DOUBLE_EQ(VectorMin(v, 5), -1.0);
  EXPECT_DOUBLE_EQ(VectorMax(v, 4), 7.0);
  EXPECT_DOUBLE_EQ(VectorMax(v, 1), 4.0);
}

TEST(Statistics, VarianceStdDevRms) {
  const TDynamicVector v = {1, 2, 3, 4};
  // Mean 2.5, squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by N - 1 = 3.
  EXPECT_NEAR(VectorVariance(v, 4), 5.0 / 3.0, 1e-15);
  EXPECT_NEAR(VectorStdDev(v, 4), std::sqrt(5.0 / 3.0), 1e-15);
  const TDynamicVector w = {10, 1, 2, 3, 10};
  EXPECT_DOUBLE_EQ(VectorVarianceRange(w, 1, 3), 1.0);
  EXPECT_DOUBLE_EQ(VectorStdDevRange(w, 1, 3), 1.0);
  EXPECT_NEAR(VectorRMS(TDynamicVector{3, 4}, 2), std::sqrt(12.5), 1e-15);
}

TEST(Statistics, MedianOddEvenAndArgumentUnchanged) {
  struct Case {
    TDynamicVector v;
    double median;
  };
  const Case cases[] = {{{3, 1, 2}, 2.0}, {{4, 1, 3, 2}, 2.5}, {{5, 7}, 6.0}, {{9}, 9.0}};
  for (const Case& c : cases) {
    const TDynamicVector copy = c.v;
    EXPECT_DOUBLE_EQ(VectorMedian(c.v, static_cast<int>(c.v.size())), c.median);
    EXPECT_EQ(c.v, copy);
  }
  // Only the first N values count.
  EXPECT_DOUBLE_EQ(VectorMedian(TDynamicVector{5, 1, 100, 100}, 2), 3.0);
}

TDynamicMatrix Column(const TDynamicVector& v) {
  TDynamicMatrix m;
  for (double x : v) m.push_back({x});
  return m;
}

TEST(Fractions, ExceededByFraction) {
  TDynamicVector h(100);
  for (int i = 0; i < 100; ++i) h[i] = i + 1;  // the k-th height is k
  const TDynamicMatrix rows = Column(h);
  // The expected values follow the rank N + 1 - Fraction * N, counted from 1: 101 - 2 = 99 here,
  // 101 - 50 = 51 next, and 101 - 25.5 = 75.5 halfway between two rows.
  EXPECT_DOUBLE_EQ(ExceededByFraction(0.02, 100, 0, rows), 99.0);
  EXPECT_DOUBLE_EQ(ExceededByFraction(0.5, 100, 0, rows), 51.0);
  EXPECT_NEAR(ExceededByFraction(0.255, 100, 0, rows), 75.5, 1e-5);
  // The rank would be 101, past the last row, so the highest value is expected.
  EXPECT_DOUBLE_EQ(ExceededByFraction(0.0, 100, 0, rows), 100.0);
  EXPECT_DOUBLE_EQ(ExceededByFraction(0.0, 0, 0, rows), 0.0);
  for (double f : {0.01, 0.3, 0.99}) {
    EXPECT_DOUBLE_EQ(ExceededByFraction(f, 1, 0, Column({4.5})), 4.5);
  }
  EXPECT_THROW(ExceededByFraction(NAN, 100, 0, rows), EMarelogError);
}

TEST(Fractions, MeanOfHighestFraction) {
  TDynamicVector h(10);
  for (int i = 0; i < 10; ++i) h[i] = i + 1;
  const TDynamicMatrix rows = Column(h);
  // Row 7 counts one third, rows 8..10 fully, divided by 10/3.
  EXPECT_NEAR(MeanOfHighestFraction(1.0 / 3.0, 10, 0, rows), (7.0 / 3.0 + 27.0) / (10.0 / 3.0),
              1e-5);
  EXPECT_NEAR(MeanOfHighestFraction(1.0, 10, 0, rows), 5.5, 1e-6);
  // 0.3 * 10 = 3 rows: (8 + 9 + 10) / 3 = 9.
  EXPECT_NEAR(MeanOfHighestFraction(0.3, 10, 0, rows), 9.0, 1e-6);
  // 0.05 * 10 is half a row, so the highest row alone decides the mean.
  EXPECT_DOUBLE_EQ(MeanOfHighestFraction(0.05, 10, 0, rows), 10.0);
  EXPECT_DOUBLE_EQ(MeanOfHighestFraction(0.5, 0, 0, rows), 0.0);
  // The same of a plain vector.
  EXPECT_NEAR(MeanOfHighestFraction(1.0 / 3.0, 10, h), (7.0 / 3.0 + 27.0) / (10.0 / 3.0), 1e-5);
  EXPECT_NEAR(MeanOfHighestFraction(1.0, 10, h), 5.5, 1e-6);
  EXPECT_DOUBLE_EQ(MeanOfHighestFraction(0.05, 10, h), 10.0);
  EXPECT_DOUBLE_EQ(MeanOfHighestFraction(0.5, 0, h), 0.0);
}

TEST(Normal, CdfAgainstErfc) {
  EXPECT_NEAR(NormalDistributionCDF(0, 1, 0), 0.5, 1e-7);
  for (double x : {-4.0, -1.96, -1.0, -0.3, 0.7, 1.0, 1.96, 3.5}) {
    const double truth = 0.5 * std::erfc(-x / std::sqrt(2.0));
    EXPECT_NEAR(NormalDistributionCDF(0, 1, x), truth, 1e-7) << x;
    EXPECT_NEAR(NormalDistributionCDF(10, 2, 10 + 2 * x), truth, 1e-7) << x;
  }
}

TEST(Normal, IlnorAgainstKnownQuantiles) {
  EXPECT_NEAR(ilnor(0.5), 0.0, 1e-15);
  EXPECT_NEAR(ilnor(0.975), 1.959963984540054, 1e-12);
  EXPECT_NEAR(ilnor(0.025), -1.959963984540054, 1e-12);
  EXPECT_NEAR(ilnor(0.8413447460685429), 1.0, 1e-12);
  EXPECT_NEAR(ilnor(0.99), 2.326347874040841, 1e-12);
  EXPECT_NEAR(ilnor(0.001), -3.090232306167814, 1e-12);
  EXPECT_NEAR(ilnor(1e-10), -6.361340902404056, 1e-11);
}

TEST(Normal, IlnorRoundTripsThroughErfcInAllRanges) {
  // Central range, and the three tail ranges (c < 8, 8 <= c < 32, c >= 32).
  for (double p : {0.2, 0.6, 0.86, 0.9, 1e-5, 1e-20, 1e-100, 1e-250, 1e-300}) {
    const double z = ilnor(p);
    const double back = 0.5 * std::erfc(-z / std::sqrt(2.0));
    // The ratio tests the relative error; with p as small as 1e-300 an absolute tolerance would
    // accept nearly anything.
    EXPECT_NEAR(back / p, 1.0, 1e-9) << p;
  }
}

TEST(Normal, IlnorRejectsArgumentsOutsideOpenInterval) {
  // NaN fails both p > 0 and p < 1, but it also fails p <= 0 and p >= 1, so the form of the range
  // check matters.
  for (double p : {0.0, 1.0, -0.5, 2.0, static_cast<double>(NAN)}) {
    try {
      ilnor(p);
      ADD_FAILURE() << p;
    } catch (const EMarelogError& e) {
      EXPECT_STREQ(e.what(), "wrong ilnor argument, must be > 0 and < 1");
    }
  }
}

}  // namespace
