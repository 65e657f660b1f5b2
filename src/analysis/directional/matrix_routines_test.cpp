/*
 * Checks the matrix routines against hand-worked values, round trips and error cases. Small
 * matrices pin down the pivot replacement, parity and exponent rules exactly, while a random
 * matrix compares the separate routines with the combined one. The error cases also check that a
 * rejected matrix is left unchanged.
 */
#include "analysis/directional/matrix_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "types/errors.h"

namespace {
// For equal rows the second pivot is 1 - 1 * 1 = 0, replaced by 1e-20, so the determinant is 1e-20
// rather than 0. The 3 x 3 case expands to 2 * (6 - 2) + 1 * (1 - 3) = 6.
TEST(MatrixRoutines, DeterminantsOfHandCheckedMatrices) {
  struct Case {
    const char* what;
    int N;
    TDynamicVector A;
    double det;
  } cases[] = {
      {"order 1", 1, {-2.5}, -2.5},
      {"exchange", 2, {0, 1, 1, 0}, -1.0},
      {"equal rows: second pivot 1e-20", 2, {1, 1, 1, 1}, 1e-20},
      {"zero first column: pivot 1e-20", 2, {0, 1, 0, 2}, 2e-20},
      {"3 x 3", 3, {2, 0, 1, 1, 3, 2, 1, 1, 2}, 6.0},
      {"diagonal far beyond the double range in the product",
       4,
       {1e200, 0, 0, 0, 0, 1e150, 0, 0, 0, 0, 1e-300, 0, 0, 0, 0, 1e-40},
       1e10},
  };
  for (const Case& c : cases) {
    const TDynamicVector before = c.A;
    // Compared as a ratio, since an absolute tolerance of 1e-12 would accept 0 for an expected
    // 1e-20.
    EXPECT_NEAR(MatrixDeterminant(c.N, c.A) / c.det, 1.0, 1e-12) << c.what;
    EXPECT_EQ(c.A, before) << c.what;
  }
}

// 1.0 belongs to the lower branch and gives -1, a mantissa of 10; the sign of x has no influence.
TEST(MatrixRoutines, DecimalExponentTable) {
  struct Case {
    double x;
    int e;
  } cases[] = {{0.5, -1},   {0.05, -2}, {1.0, -1}, {250.0, 2}, {0.0, 0},
               {-250.0, 2}, {-0.5, -1}, {9.99, 0}, {0.003, -3}};
  for (const Case& c : cases) EXPECT_EQ(DecimalExponent(c.x), c.e) << c.x;
}

TEST(MatrixRoutines, DecompositionOfAnExchange) {
  TDynamicVector A = {0, 1, 1, 0}, index(2);
  double D = 0;
  MatrixLUDecompose(2, A, index, D);
  EXPECT_EQ(D, -1.0);
  // Column 1 takes its pivot from row 2 and swaps, which flips D; column 2 then finds its pivot in
  // place, also row 2.
  EXPECT_EQ(index, (TDynamicVector{2, 2}));
  TDynamicVector inv = {0, 1, 1, 0};
  MatrixInvert(2, inv);
  EXPECT_EQ(inv, (TDynamicVector{0, 1, 1, 0}));
  TDynamicVector one = {4.0}, idx1(1);
  MatrixLUDecompose(1, one, idx1, D);
  EXPECT_EQ(idx1[0], 1.0);
  EXPECT_EQ(D, 1.0);
  // The assignment yields one itself, so the inverse is written into it.
  MatrixInvert(1, one = {4.0});
  EXPECT_EQ(one[0], 0.25);
}

TEST(MatrixRoutines, SolvesAndInvertsRoundTrip) {
  // x + 2y + 3z = 14, 2x + y + z = 7, 3x + y + 2z = 11 has the solution (1, 2, 3).
  TDynamicVector A = {1, 2, 3, 2, 1, 1, 3, 1, 2}, index(3), b = {14, 7, 11};
  double D = 0;
  MatrixLUDecompose(3, A, index, D);
  MatrixLUBackSubstitute(3, A, index, b);
  EXPECT_NEAR(b[0], 1.0, 1e-13);
  EXPECT_NEAR(b[1], 2.0, 1e-13);
  EXPECT_NEAR(b[2], 3.0, 1e-13);
  TDynamicVector zero(3, 0.0);
  // A zero right-hand side never sets the first non-zero position, so the forward sums are skipped
  // throughout.
  MatrixLUBackSubstitute(3, A, index, zero);
  EXPECT_EQ(zero, TDynamicVector(3, 0.0));

  // A random order-8 matrix times its inverse is the identity; the combined routine gives the
  // same determinant and inverse as the two separate ones.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  const int n = 8;
  TDynamicVector M(n * n);
  for (double& v : M) v = dist(rng);
  TDynamicVector inv = M, product;
  MatrixInvert(n, inv);
  MatrixMultiply(n, M, inv, product);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) EXPECT_NEAR(product[i * n + j], i == j ? 1.0 : 0.0, 1e-12);
  }
  TMatrixWork work;
  TDynamicVector both = M;
  const double det = MatrixDeterminantAndInvert(n, both, work);
  // Exact equality is intended: both paths run the same operations in the same order.
  EXPECT_EQ(det, MatrixDeterminant(n, M));
  EXPECT_EQ(both, inv);
}

TEST(MatrixRoutines, ZeroRowAndShortVectorsRaise) {
  TDynamicVector A = {1, 2, 0, 0}, index(2);
  const TDynamicVector before = A;
  double D = 0;
  // The three routines share A, so each pass relies on the previous one having left it intact.
  for (int routine = 0; routine < 3; ++routine) {
    try {
      if (routine == 0) MatrixLUDecompose(2, A, index, D);
      if (routine == 1) MatrixInvert(2, A);
      if (routine == 2) MatrixDeterminant(2, A);
      ADD_FAILURE() << "no error from routine " << routine;
    } catch (const EMarelogError& e) {
      EXPECT_STREQ(e.what(), "Matrix singular in L_U_decomposition");
    }
    EXPECT_EQ(A, before);
  }
  TDynamicVector shortA(3), shortIndex(1), b(1);
  EXPECT_THROW(MatrixLUDecompose(2, shortA, index, D), EMarelogError);
  EXPECT_THROW(MatrixLUDecompose(2, A, shortIndex, D), EMarelogError);
  EXPECT_THROW(MatrixLUBackSubstitute(2, A, index, b), EMarelogError);
  // Order 0 is refused by the order check, before any vector length is compared.
  EXPECT_THROW(MatrixDeterminant(0, A), EMarelogError);
}
}  // namespace
