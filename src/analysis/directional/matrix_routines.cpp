/*
 * Factors a square matrix into triangular parts and derives solutions, inverses and determinants
 * from them. MatrixLUDecompose overwrites the matrix with its factors and hands back the row
 * exchanges and their parity; back substitution needs the factors and the exchanges, the
 * determinant the factors and the parity. The inverting and determinant routines chain these steps
 * through a TMatrixWork, whose contents they overwrite, so one work object must not serve two
 * calls at once. MatrixMultiply stands apart and uses no factors.
 */
#include "analysis/directional/matrix_routines.h"

#include <cmath>
#include <cstddef>

#include "types/errors.h"
#include "types/rounding.h"

namespace {
std::size_t Square(std::int32_t N) {
  if (N < 1) throw EMarelogError("Matrix order must be at least 1");
  // Widened before multiplying: order 50000 gives 2500000000, which a 32-bit product could not
  // hold.
  return static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
}

void CheckSize(const TDynamicVector& v, std::size_t n, const char* what) {
  // Longer vectors pass, because work arrays kept from a larger order do not shrink; the routines
  // then use only the leading elements.
  if (v.size() < n) throw EMarelogError(std::string("Matrix routine: ") + what + " is too short");
}

// The determinant from the factors and parity, as mantissa and summed decimal exponent.
double DeterminantOfFactors(std::int32_t N, const TDynamicVector& W, double D) {
  double m = D;
  std::int32_t E = 0;
  for (std::int32_t i = 0; i < N; ++i) {
    const double w = W[static_cast<std::size_t>(i) * N + i];
    const std::int32_t e = DecimalExponent(w);
    // Each factor is reduced to a mantissa of roughly 1 to 10, so a partial product such as 1e200
    // * 1e150 never has to exist as a double. Only the final scaling can leave the range.
    m = (w / std::pow(10.0, e)) * m;
    E += e;
  }
  return m * std::pow(10.0, E);
}

// Inverse from the factors of A (in A) into Work.Result, then copied into A.
void InvertFromFactors(std::int32_t N, TDynamicVector& A, TMatrixWork& Work) {
  const std::size_t n = static_cast<std::size_t>(N);
  // Solves for one unit vector per pass, giving one column of the inverse. A must keep the factors
  // until the last column is solved, hence the detour through Result.
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t i = 0; i < n; ++i) Work.Column[i] = 0.0;
    Work.Column[c] = 1.0;
    MatrixLUBackSubstitute(N, A, Work.Index, Work.Column);
    for (std::size_t i = 0; i < n; ++i) Work.Result[i * n + c] = Work.Column[i];
  }
  for (std::size_t k = 0; k < n * n; ++k) A[k] = Work.Result[k];
}
}  // namespace

void TMatrixWork::Reserve(std::int32_t N) {
  const std::size_t n2 = Square(N);
  const std::size_t n = static_cast<std::size_t>(N);
  if (Scale.size() < n) Scale.resize(n);
  if (Index.size() < n) Index.resize(n);
  if (Column.size() < n) Column.resize(n);
  if (Result.size() < n2) Result.resize(n2);
  if (Copy.size() < n2) Copy.resize(n2);
}

std::int32_t DecimalExponent(double x) {
  const double a = std::fabs(x);
  if (a == 0.0) return 0;
  const std::int32_t t = TruncToInt(std::log(a) / std::log(10.0));
  // Truncation goes toward zero, so below 1 it lands one too high: 0.05 has log10 of about -1.3,
  // truncated to -1, and needs -2 for the mantissa 5. For 250 the truncated 2 already gives 2.5.
  return a <= 1.0 ? t - 1 : t;
}

void MatrixLUDecompose(std::int32_t N, TDynamicVector& A, TDynamicVector& Index, double& D,
                       TMatrixWork& Work) {
  const std::size_t n = static_cast<std::size_t>(N);
  CheckSize(A, Square(N), "matrix");
  CheckSize(Index, n, "index vector");
  Work.Reserve(N);
  double* a = A.data();
  double* scale = Work.Scale.data();
  // All rows are scanned before any element is written, which is why a zero row leaves A as it
  // was.
  for (std::size_t i = 0; i < n; ++i) {
    double big = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double t = std::fabs(a[i * n + j]);
      if (t > big) big = t;
    }
    if (big == 0.0) throw EMarelogError("Matrix singular in L_U_decomposition");
    scale[i] = 1.0 / big;
  }
  D = 1.0;
  for (std::size_t j = 0; j < n; ++j) {
    // Elements above the diagonal use only rows already finished in this column, so i must ascend.
    for (std::size_t i = 0; i < j; ++i) {
      double sum = a[i * n + j];
      for (std::size_t k = 0; k < i; ++k) sum -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = sum;
    }
    double big = 0.0;
    std::size_t p = j;
    for (std::size_t i = j; i < n; ++i) {
      double sum = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) sum -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = sum;
      const double t = scale[i] * std::fabs(sum);
      // The strict comparison keeps the uppermost of equal candidates, and keeps row j when the
      // whole column is zero.
      if (t > big) {
        big = t;
        p = i;
      }
    }
    if (p != j) {
      // Whole rows move, including multipliers stored in earlier columns, so the factors stay
      // consistent with the exchange.
      for (std::size_t k = 0; k < n; ++k) std::swap(a[p * n + k], a[j * n + k]);
      D = -D;
      // Row p now holds the former row j and needs its scale; scale[j] is not read again.
      scale[p] = scale[j];
    }
    Index[j] = static_cast<double>(p + 1);
    if (a[j * n + j] == 0.0) a[j * n + j] = 1e-20;
    if (j + 1 < n) {
      const double q = 1.0 / a[j * n + j];
      for (std::size_t i = j + 1; i < n; ++i) a[i * n + j] *= q;
    }
  }
}

void MatrixLUDecompose(std::int32_t N, TDynamicVector& A, TDynamicVector& Index, double& D) {
  TMatrixWork work;
  MatrixLUDecompose(N, A, Index, D, work);
}

void MatrixLUBackSubstitute(std::int32_t N, const TDynamicVector& A, const TDynamicVector& Index,
                            TDynamicVector& B) {
  const std::size_t n = static_cast<std::size_t>(N);
  CheckSize(A, Square(N), "matrix");
  CheckSize(Index, n, "index vector");
  CheckSize(B, n, "right-hand side");
  const double* a = A.data();
  std::size_t ii = 0;  // 1-based first non-zero element of the permuted right-hand side
  for (std::size_t i = 1; i <= n; ++i) {
    const std::int32_t ipInt = RoundToInt(Index[i - 1]);
    if (ipInt < 1 || static_cast<std::size_t>(ipInt) > n) {
      throw EMarelogError("Matrix routine: pivot index out of range");
    }
    const std::size_t ip = static_cast<std::size_t>(ipInt);
    double sum = B[ip - 1];
    // Replays the exchanges one at a time while substituting; an index out of range therefore
    // raises with B already partly changed.
    B[ip - 1] = B[i - 1];
    // While ii is 0 all results so far are zero and the sum is skipped, which saves work for the
    // unit vectors of an inversion.
    if (ii != 0) {
      for (std::size_t j = ii; j <= i - 1; ++j) sum -= a[(i - 1) * n + (j - 1)] * B[j - 1];
    } else if (sum != 0.0) {
      ii = i;
    }
    B[i - 1] = sum;
  }
  // Counting from 1 lets the unsigned index end the loop at 0.
  for (std::size_t i = n; i >= 1; --i) {
    double sum = B[i - 1];
    for (std::size_t j = i + 1; j <= n; ++j) sum -= a[(i - 1) * n + (j - 1)] * B[j - 1];
    B[i - 1] = sum / a[(i - 1) * n + (i - 1)];
  }
}

void MatrixInvert(std::int32_t N, TDynamicVector& A, TMatrixWork& Work) {
  CheckSize(A, Square(N), "matrix");
  // Must precede the decomposition, which checks the length of Work.Index before it reserves
  // anything itself.
  Work.Reserve(N);
  double d = 0.0;
  MatrixLUDecompose(N, A, Work.Index, d, Work);
  InvertFromFactors(N, A, Work);
}

void MatrixInvert(std::int32_t N, TDynamicVector& A) {
  TMatrixWork work;
  MatrixInvert(N, A, work);
}

double MatrixDeterminant(std::int32_t N, const TDynamicVector& A, TMatrixWork& Work) {
  const std::size_t n2 = Square(N);
  CheckSize(A, n2, "matrix");
  Work.Reserve(N);
  for (std::size_t k = 0; k < n2; ++k) Work.Copy[k] = A[k];
  double d = 0.0;
  MatrixLUDecompose(N, Work.Copy, Work.Index, d, Work);
  return DeterminantOfFactors(N, Work.Copy, d);
}

double MatrixDeterminant(std::int32_t N, const TDynamicVector& A) {
  TMatrixWork work;
  return MatrixDeterminant(N, A, work);
}

double MatrixDeterminantAndInvert(std::int32_t N, TDynamicVector& A, TMatrixWork& Work) {
  CheckSize(A, Square(N), "matrix");
  Work.Reserve(N);
  double d = 0.0;
  MatrixLUDecompose(N, A, Work.Index, d, Work);
  // Has to be taken before the inversion overwrites the factors in A.
  const double det = DeterminantOfFactors(N, A, d);
  InvertFromFactors(N, A, Work);
  return det;
}

void MatrixMultiply(std::int32_t N, const TDynamicVector& A, const TDynamicVector& B,
                    TDynamicVector& C) {
  const std::size_t n2 = Square(N);
  const std::size_t n = static_cast<std::size_t>(N);
  CheckSize(A, n2, "first factor");
  CheckSize(B, n2, "second factor");
  // C is cleared before the factors are read, so it must be a different vector from A and B.
  C.assign(n2, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      double c = 0.0;
      for (std::size_t k = 0; k < n; ++k) c += A[i * n + k] * B[k * n + j];
      C[i * n + j] = c;
    }
  }
}
