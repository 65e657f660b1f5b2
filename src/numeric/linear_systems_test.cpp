/*
 * Checks the real and complex LU solvers, the complex arithmetic, the line fit and the integration
 * weights against answers known beforehand. The random LU tests choose a solution x, form b = A x,
 * then decompose and back-substitute and compare the result with x. Decomposition has to come
 * first, because back-substitution reads the factors and pivots it leaves behind. The real
 * routines take 1-based matrices built by OneBased, while the complex ones take 0-based flat
 * storage. Failure cases are told apart by how they are reported: a message string, a flag or an
 * exception.
 */
#include "numeric/linear_systems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "types/errors.h"

namespace {

// A 1-based copy of a dense matrix (row and column 0 unused).
TDynamicMatrix OneBased(const std::vector<std::vector<double>>& rows) {
  // The row count serves as the column count too, so the input must be square.
  const std::size_t n = rows.size();
  TDynamicMatrix a(n + 1, TDynamicVector(n + 1, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) a[i + 1][j + 1] = rows[i][j];
  }
  return a;
}

TEST(RealLU, RowExchangeNeeded) {
  // The leading element is 0, so elimination cannot start without swapping the rows. The system x2
  // = 1, x1 + x2 = 2 then gives x = (1, 1).
  TDynamicMatrix a = OneBased({{0, 1}, {1, 1}});
  TDynamicVectorInteger pivots(2);
  // Starts non-empty so that the check below proves a successful decomposition clears it.
  std::string msg = "old";
  LUDecomposeReal(a, pivots, 2, msg);
  ASSERT_EQ(msg, "");
  TDynamicVector b = {0, 1, 2};
  LUBackSubstituteReal(a, pivots, b, 2);
  EXPECT_DOUBLE_EQ(b[1], 1.0);
  EXPECT_DOUBLE_EQ(b[2], 1.0);
}

TEST(RealLU, SolvesRandomSystemsWithKnownSolution) {
  // The fixed seed repeats the same matrices on every run with a given standard library.
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n : {1, 3, 8, 20}) {
    std::vector<std::vector<double>> m(n, std::vector<double>(n));
    std::vector<double> x(n);
    for (auto& row : m)
      for (double& v : row) v = dist(gen);
    for (double& v : x) v = dist(gen);
    // Entry 0 stays unused padding; the sums below fill 1..n from m, which survives because only
    // its copy a is overwritten.
    TDynamicVector b(n + 1, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) b[i + 1] += m[i][j] * x[j];
    TDynamicMatrix a = OneBased(m);
    TDynamicVectorInteger pivots;  // grown by the decomposition
    std::string msg;
    LUDecomposeReal(a, pivots, n, msg);
    ASSERT_EQ(msg, "") << n;
    LUBackSubstituteReal(a, pivots, b, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i + 1], x[i], 1e-10) << n << " " << i;
  }
}

TEST(RealLU, SingularMatricesReportTheMessage) {
  // The dependent rows cancel without rounding: with {2, 4, 6} as pivot row both factors are 0.5,
  // {1, 2, 3} reduces to zeros and the last pivot is exactly 0.
  const std::vector<std::vector<std::vector<double>>> cases = {
      {{1, 1}, {1, 1}},                   // last pivot zero
      {{0, 0}, {0, 1}},                   // first column zero
      {{0}},                              // N = 1 tests the only element
      {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}},  // dependent rows
      {{1, NAN}, {0, 1}},                 // not a number
      {{INFINITY, 1}, {1, 1}},            // infinite element
  };
  for (const auto& c : cases) {
    TDynamicMatrix a = OneBased(c);
    TDynamicVectorInteger pivots(c.size() + 1);
    std::string msg;
    LUDecomposeReal(a, pivots, static_cast<int>(c.size()), msg);
    EXPECT_EQ(msg, "Matrix is badly scaled or singular ! ");
  }
}

// Flat row-by-row complex matrix.
struct ComplexSystem {
  // The solver overwrites a with its factors and b with the solution; x stays untouched for the
  // comparison.
  TDynamicVectorComplex a;
  TDynamicVectorComplex x;
  TDynamicVectorComplex b;
};

ComplexSystem RandomComplexSystem(int n, std::mt19937& gen) {
  std::uniform_real_distribution<double> dist(-2.0, 2.0);
  ComplexSystem s;
  // The cast comes before the product so that n * n is not computed in int.
  s.a.resize(static_cast<std::size_t>(n) * n);
  s.x.resize(n);
  s.b.assign(n, TComplex{});
  for (auto& v : s.a) v = {dist(gen), dist(gen)};
  for (auto& v : s.x) v = {dist(gen), dist(gen)};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // With 0-based i and j, i * n + j is the same element as (i - 1) * N + j - 1 in the 1-based
      // convention.
      const TComplex p = CLUMultiply(s.a[i * n + j], s.x[j]);
      s.b[i].re += p.re;
      s.b[i].im += p.im;
    }
  }
  return s;
}

TEST(ComplexLU, SolvesRandomSystemsWithKnownSolution) {
  std::mt19937 gen(5);
  for (int n : {1, 2, 5, 12}) {
    ComplexSystem s = RandomComplexSystem(n, gen);
    TDynamicVectorInteger index;
    // Neither starting value would pass the checks below, so both outputs must really be written.
    int d = 0, singular = -1;
    LUDecomposeComplex(s.a, n, index, d, singular);
    ASSERT_EQ(singular, 0);
    EXPECT_EQ(index.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(d == 1 || d == -1);
    LUBackSubstituteComplex(s.a, n, index, s.b);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(s.b[i].re, s.x[i].re, 1e-10);
      EXPECT_NEAR(s.b[i].im, s.x[i].im, 1e-10);
    }
  }
}

TEST(ComplexLU, PermutationParityAndLeadingZeroRightHandSide) {
  // [[0, 1], [1, 0]] needs one exchange: D = -1. b = (0, 3i) solves to x = (3i, 0).
  TDynamicVectorComplex a = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
  TDynamicVectorInteger index;
  int d = 0, singular = 0;
  LUDecomposeComplex(a, 2, index, d, singular);
  EXPECT_EQ(d, -1);
  // Column 1 takes its pivot from row 2; column 2 then finds its pivot in place, which counts as
  // no exchange.
  EXPECT_EQ(index, (TDynamicVectorInteger{2, 2}));
  TDynamicVectorComplex b = {{0, 0}, {0, 3}};
  LUBackSubstituteComplex(a, 2, index, b);
  EXPECT_NEAR(b[0].im, 3.0, 1e-15);
  EXPECT_NEAR(b[0].re, 0.0, 1e-15);
  EXPECT_NEAR(CLUModulus(b[1]), 0.0, 1e-15);
}

TEST(ComplexLU, ZeroRowIsSingularAndTinyRowRaises) {
  TDynamicVectorComplex a = {{1, 0}, {2, 0}, {0, 0}, {0, 0}};
  TDynamicVectorInteger index;
  int d = 0, singular = 0;
  LUDecomposeComplex(a, 2, index, d, singular);
  EXPECT_EQ(singular, 1);
  EXPECT_EQ(d, 1);
  // The second row is tiny but not zero, so the Singular flag does not cover it: 1e-60 squared is
  // 1e-120, below the 1e-100 limit of CLUDivide.
  TDynamicVectorComplex tiny = {{1, 0}, {0, 0}, {1e-60, 0}, {0, 0}};
  try {
    LUDecomposeComplex(tiny, 2, index, d, singular);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "Complex Divide by zero !");
  }
}

TEST(ComplexArithmetic, ModulusProductQuotient) {
  EXPECT_DOUBLE_EQ(CLUModulus({3, 4}), 5.0);
  const TComplex p = CLUMultiply({1, 2}, {3, -1});
  EXPECT_DOUBLE_EQ(p.re, 5.0);
  EXPECT_DOUBLE_EQ(p.im, 5.0);
  // Dividing the product above by its second factor must give back the first, 1 + 2i.
  const TComplex q = CLUDivide({5, 5}, {3, -1});
  EXPECT_DOUBLE_EQ(q.re, 1.0);
  EXPECT_DOUBLE_EQ(q.im, 2.0);
  // The divisor is not zero, but its square, 1e-102, is under the limit.
  EXPECT_THROW(CLUDivide({1, 0}, {1e-51, 0}), EMarelogError);
}

TEST(LeastSquares, ExactLinesAndShorterVectorWins) {
  double slope = 0, intercept = 0;
  // X has three values, so the fourth Y, 100, must be ignored; the rest lie on y = 2x + 1.
  LinearLeastSquaresFit({0, 1, 2}, {1, 3, 5, 100}, slope, intercept);
  EXPECT_NEAR(slope, 2.0, 1e-14);
  EXPECT_NEAR(intercept, 1.0, 1e-14);
  TDynamicVector x, y;
  for (int i = 0; i < 50; ++i) {
    x.push_back(0.37 * i - 4.0);
    y.push_back(-1.25 * x.back() + 0.5);
  }
  LinearLeastSquaresFit(x, y, slope, intercept);
  EXPECT_NEAR(slope, -1.25, 1e-12);
  EXPECT_NEAR(intercept, 0.5, 1e-12);
  // Symmetric noise around a line leaves the line unchanged.
  LinearLeastSquaresFit({1, 1, 2, 2}, {1.9, 2.1, 2.9, 3.1}, slope, intercept);
  // The pairs average to 2 at x = 1 and to 3 at x = 2, hence slope 1 and intercept 1.
  EXPECT_NEAR(slope, 1.0, 1e-12);
  EXPECT_NEAR(intercept, 1.0, 1e-12);
}

TEST(IntegrationWeights, SimpsonAndTrapezoid) {
  TDynamicVector w;
  SimpsonWeights(4, w);
  // The weights sum to 12; times step / 3 that is 4 steps, the whole range.
  EXPECT_EQ(w, (TDynamicVector{1, 4, 2, 4, 1}));
  SimpsonWeights(0, w);
  EXPECT_EQ(w, (TDynamicVector{1}));
  try {
    SimpsonWeights(3, w);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "Ni for simpson integration should be even");
  }
  // -2 is even, so a parity test alone would let it through.
  EXPECT_THROW(SimpsonWeights(-2, w), EMarelogError);
  TrapezoidWeights(3, w);
  EXPECT_EQ(w, (TDynamicVector{0.5, 1, 1, 0.5}));
  TrapezoidWeights(0, w);
  EXPECT_EQ(w, (TDynamicVector{0.5}));
  EXPECT_THROW(TrapezoidWeights(-1, w), EMarelogError);
  // Simpson's rule is exact for cubics: integral of x^3 over [0, 2] is 4.
  const int n = 8;
  const double h = 2.0 / n;
  SimpsonWeights(n, w);
  double s = 0.0;
  // The loop includes n because N intervals have N + 1 weights. The sum should come to 48, and 48
  // * 0.25 / 3 = 4.
  for (int i = 0; i <= n; ++i) s += w[i] * std::pow(i * h, 3);
  EXPECT_NEAR(s * h / 3.0, 4.0, 1e-13);
}

}  // namespace
