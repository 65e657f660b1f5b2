/*
 * Solves dense real and complex linear systems by LU factorisation with row exchanges, and
 * supplies a straight-line fit and integration weights. A matrix is decomposed in place once; the
 * factors and the pivot list then go unchanged to the matching back substitution, which overwrites
 * the right side with the solution. The real pair indexes from 1 and reports a singular matrix by
 * message. The complex pair keeps the matrix row by row in a flat vector and reports by flag.
 */
#include "numeric/linear_systems.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "types/errors.h"

namespace {

const char* const kSingularMessage = "Matrix is badly scaled or singular ! ";

// Pivots of absolute value at most 1e-16 (or not numbers at all) count as singular.
bool PivotTooSmall(double absValue) { return !(absValue > 1e-16); }

}  // namespace

void LUDecomposeReal(TDynamicMatrix& A, TDynamicVectorInteger& Pivots, int N,
                     std::string& ErrorMsg) {
  ErrorMsg.clear();
  if (static_cast<int>(Pivots.size()) < N) Pivots.resize(N);
  for (int i = 1; i <= N - 1; ++i) {
    int p = i;
    double big = std::fabs(A[i][i]);
    for (int r = i + 1; r <= N; ++r) {
      const double v = std::fabs(A[r][i]);
      if (v > big) {
        big = v;
        p = r;
      }
    }
    if (PivotTooSmall(big)) {
      ErrorMsg = kSingularMessage;
      return;
    }
    Pivots[i] = p;
    if (p > i) {
      // Only columns from i on are exchanged; multipliers already stored to the left stay put.
      // LUBackSubstituteReal relies on this and must apply the exchanges one at a time.
      for (int k = i; k <= N; ++k) std::swap(A[i][k], A[p][k]);
    }
    for (int j = i + 1; j <= N; ++j) {
      const double m = A[j][i] / A[i][i];
      // The multiplier takes the place of the element it eliminates. Rows (2, 1) and (4, 3) become
      // (4, 3) and (0.5, -0.5) after the exchange.
      A[j][i] = m;
      for (int k = i + 1; k <= N; ++k) A[j][k] -= m * A[i][k];
    }
  }
  // The loop ends before the last pivot, so it is tested here.
  if (N >= 1 && PivotTooSmall(std::fabs(A[N][N]))) {
    ErrorMsg = kSingularMessage;
    return;
  }
  // An infinite element gives finite-looking pivots but unusable factors.
  for (int i = 1; i <= N; ++i) {
    for (int k = 1; k <= N; ++k) {
      if (!std::isfinite(A[i][k])) {
        ErrorMsg = kSingularMessage;
        return;
      }
    }
  }
}

void LUBackSubstituteReal(const TDynamicMatrix& A, const TDynamicVectorInteger& Pivots,
                          TDynamicVector& B, int N) {
  for (int i = 1; i <= N - 1; ++i) {
    const int p = Pivots[i];
    // Exchange and elimination alternate in the order of the decomposition. With the factors (4,
    // 3), (0.5, -0.5), a right side (3, 7) becomes (7, -0.5), and the loop below gives (1, 1).
    if (p > i) std::swap(B[i], B[p]);
    for (int j = i + 1; j <= N; ++j) B[j] -= A[j][i] * B[i];
  }
  for (int i = N; i >= 1; --i) {
    double sum = B[i];
    for (int k = i + 1; k <= N; ++k) sum -= A[i][k] * B[k];
    B[i] = sum / A[i][i];
  }
}

double CLUModulus(const TComplex& a) { return std::sqrt(a.re * a.re + a.im * a.im); }

TComplex CLUMultiply(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

TComplex CLUDivide(const TComplex& a, const TComplex& b) {
  const double d = b.re * b.re + b.im * b.im;
  // The limit applies to the squared modulus, so divisors of modulus below about 1e-50 throw.
  if (d < 1e-100) throw EMarelogError("Complex Divide by zero !");
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

namespace {

inline TComplex Sub(const TComplex& a, const TComplex& b) { return {a.re - b.re, a.im - b.im}; }

}  // namespace

void LUDecomposeComplex(TDynamicVectorComplex& A, int N, TDynamicVectorInteger& Index, int& D,
                        int& Singular) {
  auto at = [&](int i, int j) -> TComplex& {
    return A[static_cast<std::size_t>(i - 1) * N + (j - 1)];
  };
  // Sign of the row permutation, flipped at each exchange.
  D = 1;
  Singular = 0;
  Index.assign(N, 0);
  TDynamicVectorComplex vv(N);
  for (int i = 1; i <= N; ++i) {
    double bigModulus = 0.0;
    TComplex big{};
    for (int j = 1; j <= N; ++j) {
      const double m = CLUModulus(at(i, j));
      if (m > bigModulus) {
        bigModulus = m;
        big = at(i, j);
      }
    }
    if (bigModulus == 0.0) {
      Singular = 1;
      return;
    }
    // Reciprocal of the row's largest element, used to compare pivot candidates relative to their
    // own rows.
    vv[i - 1] = CLUDivide({1.0, 0.0}, big);
  }
  for (int j = 1; j <= N; ++j) {
    // Elements above the diagonal come first, because the sums for the rows below use them.
    for (int i = 1; i < j; ++i) {
      TComplex sum = at(i, j);
      for (int k = 1; k < i; ++k) sum = Sub(sum, CLUMultiply(at(i, k), at(k, j)));
      at(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i <= N; ++i) {
      TComplex sum = at(i, j);
      for (int k = 1; k < j; ++k) sum = Sub(sum, CLUMultiply(at(i, k), at(k, j)));
      at(i, j) = sum;
      const double m = CLUModulus(sum);
      const TComplex merit{vv[i - 1].re * m, vv[i - 1].im * m};
      const double meritModulus = CLUModulus(merit);
      // A candidate of 0.5 in a row whose largest element is 1 beats 10 in a row whose largest is
      // 100 (0.5 against 0.1). On a tie the later row wins.
      if (meritModulus >= big) {
        big = meritModulus;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 1; k <= N; ++k) std::swap(at(imax, k), at(j, k));
      D = -D;
      // Row j's old scale follows it to its new place; the pivot row's scale is not needed again.
      vv[imax - 1] = vv[j - 1];
    }
    Index[j - 1] = imax;
    // A tiny pivot is replaced, so the divisions go through and Singular stays 0; that flag is set
    // only for a row of zeros.
    if (CLUModulus(at(j, j)) < 1e-20) at(j, j) = {1e-20, 0.0};
    if (j < N) {
      const TComplex dum = CLUDivide({1.0, 0.0}, at(j, j));
      for (int i = j + 1; i <= N; ++i) at(i, j) = CLUMultiply(at(i, j), dum);
    }
  }
}

void LUBackSubstituteComplex(const TDynamicVectorComplex& A, int N,
                             const TDynamicVectorInteger& Index, TDynamicVectorComplex& B) {
  auto at = [&](int i, int j) -> const TComplex& {
    return A[static_cast<std::size_t>(i - 1) * N + (j - 1)];
  };
  // Row of the first nonzero right-side value, 0 until one is found; the sums skip the leading
  // zeros.
  int ii = 0;
  for (int i = 1; i <= N; ++i) {
    const int ip = Index[i - 1];
    TComplex sum = B[ip - 1];
    B[ip - 1] = B[i - 1];
    if (ii != 0) {
      for (int j = ii; j <= i - 1; ++j) sum = Sub(sum, CLUMultiply(at(i, j), B[j - 1]));
    } else if (CLUModulus(sum) != 0.0) {
      ii = i;
    }
    B[i - 1] = sum;
  }
  for (int i = N; i >= 1; --i) {
    TComplex sum = B[i - 1];
    for (int j = i + 1; j <= N; ++j) sum = Sub(sum, CLUMultiply(at(i, j), B[j - 1]));
    B[i - 1] = CLUDivide(sum, at(i, i));
  }
}

void LinearLeastSquaresFit(const TDynamicVector& X, const TDynamicVector& Y, double& Slope,
                           double& Intercept) {
  const std::size_t n = std::min(X.size(), Y.size());
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += X[i];
    sy += Y[i];
    sxx += X[i] * X[i];
    sxy += X[i] * Y[i];
  }
  const double dn = static_cast<double>(n);
  // Needs at least two different X. Points (0, 1), (1, 3), (2, 5) give (13 - 9) / (5 - 3) = 2 and
  // the intercept 3 - 2 = 1.
  Slope = (sxy - sx * sy / dn) / (sxx - sx * sx / dn);
  Intercept = sy / dn - Slope * sx / dn;
}

void SimpsonWeights(int N, TDynamicVector& W) {
  if (N % 2 != 0) throw EMarelogError("Ni for simpson integration should be even");
  if (N < 0) throw EMarelogError("Number of integration intervals must not be negative");
  W.assign(static_cast<std::size_t>(N) + 1, 0.0);
  // N = 4 gives 1, 4, 2, 4, 1; the factor of a third of the step is not included.
  for (int i = 1; i < N; ++i) W[i] = (i % 2 == 1) ? 4.0 : 2.0;
  W[0] = 1.0;
  W[N] = 1.0;
}

void TrapezoidWeights(int N, TDynamicVector& W) {
  if (N < 0) throw EMarelogError("Number of integration intervals must not be negative");
  W.assign(static_cast<std::size_t>(N) + 1, 1.0);
  // End points count half: N = 3 gives 0.5, 1, 1, 0.5, to be multiplied by the step.
  W[0] = 0.5;
  W[N] = 0.5;
}
