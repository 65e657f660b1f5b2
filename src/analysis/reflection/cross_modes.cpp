/*
 * Fits an incident and a reflected wave, and on request a cross mode that is the same at all
 * gauges, to the complex amplitudes of a gauge array. RefCrossPrepare does the work that depends
 * only on phases and amplitude factors and stores it in a fit; RefCrossSolve then applies that fit
 * to measured values, either through a stored inverse or by direct elimination. The fit must
 * therefore be prepared first, and it can serve many solves because they only read it. The weights
 * and the small LU solver can also be called on their own.
 */
#include "analysis/reflection/cross_modes.h"

#include <array>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"

namespace {

// Three complex unknowns written as real and imaginary parts give at most six real equations.
constexpr int kMaxSize = 6;
using TSmallMatrix = std::array<std::array<double, kMaxSize>, kMaxSize>;

// Crout's method on the n x n top-left block of a; false for a row of zeros or a zero pivot
// (the zero pivot is floored to 1e-20 so that the factors stay usable).
template <int kN>
bool DecomposeFixed(TSmallMatrix& a, int runtimeN, std::array<int, kMaxSize>& index, double& d) {
  // A positive kN makes the loop bounds compile-time constants; kN = 0 takes the size from
  // runtimeN.
  const int n = kN > 0 ? kN : runtimeN;
  constexpr double kTiny = 1e-20;
  std::array<double, kMaxSize> scale{};
  d = 1.0;
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    // Leaves before anything is factored: a is unchanged and index is not written.
    if (big == 0.0) return false;
    // Scales each row by its largest element when pivots are compared, so a row with large numbers
    // is not preferred for its size alone. A row {4, -8} gets 0.125.
    scale[i] = 1.0 / big;
  }
  bool regular = true;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const double merit = scale[i] * std::fabs(sum);
      // The strict comparison keeps the first of equal candidates, and keeps row j itself when all
      // candidates are zero.
      if (merit > big) {
        big = merit;
        imax = i;
      }
    }
    if (imax != j) {
      std::swap(a[imax], a[j]);
      d = -d;
      // Only row imax still needs a scale; the row now at j is finished.
      scale[imax] = scale[j];
    }
    // Records the swap made at step j, not a final permutation, so the swaps have to be replayed
    // in the same order during substitution.
    index[j] = imax;
    if (a[j][j] == 0.0) {
      a[j][j] = kTiny;
      regular = false;
    }
    if (j != n - 1) {
      const double inv = 1.0 / a[j][j];
      // Stores the multipliers of the lower factor, whose unit diagonal is implied; the diagonal
      // of a belongs to the upper factor.
      for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
    }
  }
  return regular;
}

// 4 and 6 are the sizes RefCrossPrepare uses, without and with the cross mode; other sizes take
// the runtime loop.
bool DecomposeSmall(TSmallMatrix& a, int n, std::array<int, kMaxSize>& index, double& d) {
  if (n == 4) return DecomposeFixed<4>(a, n, index, d);
  if (n == 6) return DecomposeFixed<6>(a, n, index, d);
  return DecomposeFixed<0>(a, n, index, d);
}

template <int n>
void BackSubstituteFixed(const double (*a)[kMaxSize], const int* index, double* b) {
  // Index of the first nonzero right-hand value, -1 until one is found. Leading zeros are skipped,
  // which saves work on the unit vectors used to build the inverse.
  int first = -1;
  for (int i = 0; i < n; ++i) {
    const int ip = index[i];
    // Replays the row swaps while substituting forward. With index {1, 1} and b {3, 5}, step 0
    // takes 5 and moves 3 to position 1, where step 1 picks it up.
    double sum = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    // Divides by the stored pivot, which DecomposeFixed never leaves at exactly zero once it has
    // run to the end.
    b[i] = sum / a[i][i];
  }
}

// Forward and back substitution with the factors of DecomposeSmall; sizes 4 and 6 unrolled.
void BackSubstituteRaw(const double (*a)[kMaxSize], int n, const int* index, double* b) {
  if (n == 4) return BackSubstituteFixed<4>(a, index, b);
  if (n == 6) return BackSubstituteFixed<6>(a, index, b);
  // Same steps as BackSubstituteFixed with a runtime size; a change to one has to be made in the
  // other.
  int first = -1;
  for (int i = 0; i < n; ++i) {
    const int ip = index[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

void BackSubstituteSmall(const TSmallMatrix& a, int n, const std::array<int, kMaxSize>& index,
                         std::array<double, kMaxSize>& b) {
  // BackSubstituteRaw takes built-in arrays, the form it also gets from the fit. Only the n x n
  // block is copied and only that block is read.
  double raw[kMaxSize][kMaxSize];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) raw[i][j] = a[i][j];
  BackSubstituteRaw(raw, n, index.data(), b.data());
}

// Fills the 2 x 2 real block of the complex coefficient c at equation r, variable k.
void PutBlock(TSmallMatrix& a, int r, int k, const TComplex& c) {
  // Multiplying this block by (re, im) of the unknown gives the complex product. For c = 1 + 2i
  // and x = 3 + 4i the rows give 3 - 8 = -5 and 6 + 4 = 10.
  a[2 * r][2 * k] = c.re;
  a[2 * r][2 * k + 1] = -c.im;
  a[2 * r + 1][2 * k] = c.im;
  a[2 * r + 1][2 * k + 1] = c.re;
}

TComplex Scaled(double w, const TComplex& c) { return {w * c.re, w * c.im}; }
void AddTo(TComplex& s, const TComplex& c) {
  s.re += c.re;
  s.im += c.im;
}

}  // namespace

void CalcGaugeWeights(bool ForceUniformWeights, bool CrossModeSeparation, bool NonLinear,
                      std::int32_t N, const TDynamicVector& Phase, TDynamicVector& Weights,
                      double& TotalWeight) {
  constexpr double kPi = std::numbers::pi;
  Weights.resize(static_cast<std::size_t>(N));
  TotalWeight = 0.0;
  for (int i = 0; i < N; ++i) {
    double w = 0.0;
    for (int j = 0; j < N; ++j) {
      const double dp = Phase[i] - Phase[j];
      const double s = std::sin(dp);
      const double r = dp / kPi;
      // A pair adds nothing when its phases differ by a multiple of pi, since such gauges cannot
      // tell the two directions apart; the denominator reduces the share of distant pairs. A
      // difference of pi/2 adds 1 / 1.25 = 0.8.
      w += s * s / (r * r + 1.0);
      TotalWeight += w;
    }
    Weights[i] = w;
  }
  // Only the weights are replaced by 1; TotalWeight keeps the value from the Zelt weights. Two
  // gauges have equal weights anyway, because each pair term is symmetric.
  if (ForceUniformWeights || N == 2 || (CrossModeSeparation && N <= 3) || (NonLinear && N <= 4)) {
    for (int i = 0; i < N; ++i) Weights[i] = 1.0;
  }
}

bool RefCrossLUDecompose(TDynamicMatrix& A, TDynamicVectorInteger& Index, double& D,
                         std::string* ErrorText) {
  // The caller sets the system size through the length of Index; A needs at least that many rows
  // and columns.
  const int n = static_cast<int>(Index.size());
  if (n > kMaxSize) {
    if (ErrorText != nullptr) *ErrorText = RefCrossSingularMatrixText;
    return false;
  }
  TSmallMatrix a{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = A[i][j];
  std::array<int, kMaxSize> index{};
  const bool ok = DecomposeSmall(a, n, index, D);
  // Copied back on failure too, so A no longer holds the original matrix after a zero pivot.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) A[i][j] = a[i][j];
    Index[i] = index[i];
  }
  if (!ok && ErrorText != nullptr) *ErrorText = RefCrossSingularMatrixText;
  return ok;
}

void RefCrossLUBackSubstitute(const TDynamicMatrix& A, const TDynamicVectorInteger& Index,
                              TDynamicVector& B) {
  // A and Index must come from RefCrossLUDecompose. Sizes above 6 are cut to 6 here, so later
  // elements of B stay as they were.
  const int n = static_cast<int>(Index.size());
  TSmallMatrix a{};
  std::array<int, kMaxSize> index{};
  std::array<double, kMaxSize> b{};
  for (int i = 0; i < n && i < kMaxSize; ++i) {
    for (int j = 0; j < n && j < kMaxSize; ++j) a[i][j] = A[i][j];
    index[i] = Index[i];
    b[i] = B[i];
  }
  BackSubstituteSmall(a, std::min(n, kMaxSize), index, b);
  for (int i = 0; i < n && i < kMaxSize; ++i) B[i] = b[i];
}

void RefCrossPrepare(bool ForceUniformWeights, bool CrossModeSeparation, std::int32_t N,
                     const TDynamicVector& Phase, const TDynamicVector& AmpFactor,
                     TRefCrossFit& Fit, bool WithInverse) {
  constexpr double kPi = std::numbers::pi;
  Fit.N = N;
  Fit.Cross = CrossModeSeparation;
  // Each gauge owns one record: cosine, sine, weight, the two complex right-hand factors and the
  // amplitude factor, at offsets 0 to 7. RefCrossSolve reads the same offsets.
  Fit.Gauge.resize(static_cast<std::size_t>(N) * TRefCrossFit::kPerGauge);
  double* g = Fit.Gauge.data();
  // One sine and cosine per gauge; the double angles and the phase differences of the weights
  // follow from them.
  for (int p = 0; p < N; ++p) {
    double* q = g + p * TRefCrossFit::kPerGauge;
    q[0] = std::cos(Phase[p]);
    q[1] = std::sin(Phase[p]);
  }
  // Zelt weights and their running-sum total.
  double totalWeight = 0.0;
  for (int i = 0; i < N; ++i) {
    const double ci = g[i * TRefCrossFit::kPerGauge], si = g[i * TRefCrossFit::kPerGauge + 1];
    double w = 0.0;
    for (int j = 0; j < N; ++j) {
      const double cj = g[j * TRefCrossFit::kPerGauge], sj = g[j * TRefCrossFit::kPerGauge + 1];
      // sin(a - b) = sin a cos b - cos a sin b, so the N x N pairs need no further sine calls.
      const double sinDiff = si * cj - ci * sj;
      const double r = (Phase[i] - Phase[j]) / kPi;
      w += sinDiff * sinDiff / (r * r + 1.0);
      totalWeight += w;
    }
    g[i * TRefCrossFit::kPerGauge + 2] = w;
  }
  Fit.TotalWeight = totalWeight;
  const bool uniform = ForceUniformWeights || N == 2 || (CrossModeSeparation && N <= 3);

  TComplex a11{}, a22{}, a12{}, a13{}, a23{};
  double sumW = 0.0;
  for (int p = 0; p < N; ++p) {
    double* q = g + p * TRefCrossFit::kPerGauge;
    const double c = q[0], s = q[1];
    const double w = uniform ? 1.0 : q[2];
    q[2] = w;
    TComplex ep{c, s}, em{c, -s};
    if (N == 2) {
      auto lift = [](double& v) {
        // Moves a tiny nonzero sine away from zero and keeps its sign: -5e-6 becomes -1e-4, while
        // an exact 0 stays 0. Only ep and em change; the stored cosine and sine and the double
        // angles keep the original values.
        if (v != 0.0 && std::fabs(v) < 1e-4) v = std::copysign(1e-4, v);
      };
      lift(ep.im);
      lift(em.im);
    }
    // e^(2i phase) from the double-angle formulas; e2m is its conjugate.
    const TComplex e2p{c * c - s * s, 2.0 * c * s};
    const TComplex e2m{e2p.re, -e2p.im};
    sumW += w;
    AddTo(a11, Scaled(w, e2m));
    AddTo(a22, Scaled(w, e2p));
    TComplex t;
    ComplexMultiply(em, ep, t);
    AddTo(a12, Scaled(w, t));
    AddTo(a13, Scaled(w, em));
    AddTo(a23, Scaled(w, ep));
    // Right-hand factors: w e-/a and w e+/a.
    const double wa = w / AmpFactor[p];
    q[3] = wa * em.re;
    q[4] = wa * em.im;
    q[5] = wa * ep.re;
    q[6] = wa * ep.im;
    q[7] = AmpFactor[p];
  }
  Fit.SumWeights = sumW;
  // Weights that are all zero to rounding carry no information on the two directions: the
  // matrix is singular even where rounding leaves its rows a little above zero.
  Fit.Regular = sumW > 1e-12 * N;
  const int m = CrossModeSeparation ? 6 : 4;
  // The complex form of the system, for a fit that is applied once.
  Fit.C[0][0] = a11;
  Fit.C[0][1] = a12;
  Fit.C[1][0] = a12;
  Fit.C[1][1] = a22;
  Fit.C[0][2] = a13;
  Fit.C[1][2] = a23;
  Fit.C[2][0] = a13;
  Fit.C[2][1] = a23;
  Fit.C[2][2] = {sumW, 0.0};
  if (!WithInverse) {
    // Solved directly in RefCrossSolve; a row of zeros is the singular matrix.
    Fit.HasInverse = false;
    const int n = m / 2;
    // Catches only rows that are exactly zero. Other singular matrices show up as a zero pivot
    // during elimination in RefCrossSolve.
    for (int i = 0; i < n && Fit.Regular; ++i) {
      bool zero = true;
      for (int j = 0; j < n; ++j) zero = zero && Fit.C[i][j].re == 0.0 && Fit.C[i][j].im == 0.0;
      if (zero) Fit.Regular = false;
    }
    // Element N of both vectors is the output position, so they need N + 1 values.
    const double phiOut = Phase[N];
    Fit.Move = phiOut != 0.0;
    const double ampOut = AmpFactor[N];
    Fit.MoveIncident = {ampOut * std::cos(phiOut), -ampOut * std::sin(phiOut)};
    // The reflected wave turns the other way, so its factor is the conjugate of the incident one.
    Fit.MoveReflected = {Fit.MoveIncident.re, -Fit.MoveIncident.im};
    return;
  }
  TSmallMatrix a{};
  PutBlock(a, 0, 0, a11);
  PutBlock(a, 0, 1, a12);
  PutBlock(a, 1, 0, a12);
  PutBlock(a, 1, 1, a22);
  if (CrossModeSeparation) {
    PutBlock(a, 0, 2, a13);
    PutBlock(a, 1, 2, a23);
    PutBlock(a, 2, 0, a13);
    PutBlock(a, 2, 1, a23);
    PutBlock(a, 2, 2, {sumW, 0.0});
  }
  std::array<int, kMaxSize> index{};
  double d = 1.0;
  // Not factored when the weights have already failed; LU then holds the plain matrix, and
  // RefCrossSolve stops on Regular before using it.
  if (Fit.Regular) Fit.Regular = DecomposeSmall(a, m, index, d);
  for (int i = 0; i < kMaxSize; ++i) {
    Fit.Index[i] = index[i];
    for (int j = 0; j < kMaxSize; ++j) Fit.LU[i][j] = a[i][j];
  }
  // A fit applied to many blocks keeps the inverse: each block is then one product.
  Fit.HasInverse = WithInverse && Fit.Regular;
  if (Fit.HasInverse) {
    for (int col = 0; col < m; ++col) {
      // Solving for unit vector col gives column col of the inverse.
      double e[kMaxSize] = {};
      e[col] = 1.0;
      BackSubstituteRaw(Fit.LU, m, Fit.Index, e);
      for (int row = 0; row < m; ++row) Fit.Inverse[row][col] = e[row];
    }
  }
  const double phiOut = Phase[N];
  Fit.Move = phiOut != 0.0;
  const double ampOut = AmpFactor[N];
  Fit.MoveIncident = {ampOut * std::cos(phiOut), -ampOut * std::sin(phiOut)};
  Fit.MoveReflected = {Fit.MoveIncident.re, -Fit.MoveIncident.im};
}

bool RefCrossSolve(const TRefCrossFit& Fit, const TDynamicVectorComplex& Z, TComplex& Incident,
                   TComplex& Reflected, TComplex& CrossMode, double& Error) {
  const int N = Fit.N;
  const double* g = Fit.Gauge.data();
  // One exit for all failures: no waves, and the whole input energy counted as error. If Z itself
  // holds a NaN, Error is NaN too.
  auto fail = [&]() {
    Incident = {};
    Reflected = {};
    CrossMode = {};
    double e = 0.0;
    for (int p = 0; p < N; ++p) e += 2.0 * (Z[p].re * Z[p].re + Z[p].im * Z[p].im);
    Error = e / N;
    return false;
  };
  if (!Fit.Regular) return fail();
  TComplex b1{}, b2{}, b3{};
  for (int p = 0; p < N; ++p) {
    const double* q = g + p * TRefCrossFit::kPerGauge;
    const TComplex z = Z[p];
    // Complex products written out: b1 sums z times w e-/a and b2 sums z times w e+/a, while b3
    // uses the plain weight.
    b1.re += q[3] * z.re - q[4] * z.im;
    b1.im += q[3] * z.im + q[4] * z.re;
    b2.re += q[5] * z.re - q[6] * z.im;
    b2.im += q[5] * z.im + q[6] * z.re;
    b3.re += q[2] * z.re;
    b3.im += q[2] * z.im;
  }
  const int m = Fit.Cross ? 6 : 4;
  double b[kMaxSize] = {b1.re, b1.im, b2.re, b2.im, b3.re, b3.im};
  if (!Fit.HasInverse) {
    // Gaussian elimination of the complex system with partial pivoting.
    const int n = m / 2;
    // The elimination overwrites its matrix, so it works on copies and leaves the fit ready for
    // the next call.
    TComplex c[3][3];
    TComplex r[3] = {b1, b2, b3};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c[i][j] = Fit.C[i][j];
    auto norm = [](const TComplex& v) { return v.re * v.re + v.im * v.im; };
    auto div = [&](const TComplex& x, const TComplex& y) {
      const double d = norm(y);
      // Multiplies by the conjugate of y and divides by |y|^2: (1 + 2i) / (1 + i) = (3 + i) / 2 =
      // 1.5 + 0.5i.
      return TComplex{(x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d};
    };
    for (int col = 0; col < n; ++col) {
      int pivot = col;
      // Compares squared moduli, which order the candidates as the moduli would without a square
      // root.
      for (int i = col + 1; i < n; ++i)
        if (norm(c[i][col]) > norm(c[pivot][col])) pivot = i;
      // The last column is tested as well, so the divisions by c[i][i] further down never meet an
      // exact zero.
      if (norm(c[pivot][col]) == 0.0) return fail();
      if (pivot != col) {
        for (int j = 0; j < n; ++j) std::swap(c[pivot][j], c[col][j]);
        std::swap(r[pivot], r[col]);
      }
      for (int i = col + 1; i < n; ++i) {
        // The factor is computed before the row changes; starting j at col would otherwise destroy
        // the element it depends on.
        const TComplex f = div(c[i][col], c[col][col]);
        for (int j = col; j < n; ++j) {
          c[i][j].re -= f.re * c[col][j].re - f.im * c[col][j].im;
          c[i][j].im -= f.re * c[col][j].im + f.im * c[col][j].re;
        }
        r[i].re -= f.re * r[col].re - f.im * r[col].im;
        r[i].im -= f.re * r[col].im + f.im * r[col].re;
      }
    }
    TComplex x[3];
    for (int i = n - 1; i >= 0; --i) {
      TComplex sum = r[i];
      for (int j = i + 1; j < n; ++j) {
        sum.re -= c[i][j].re * x[j].re - c[i][j].im * x[j].im;
        sum.im -= c[i][j].re * x[j].im + c[i][j].im * x[j].re;
      }
      x[i] = div(sum, c[i][i]);
    }
    for (int i = 0; i < n; ++i) {
      b[2 * i] = x[i].re;
      b[2 * i + 1] = x[i].im;
    }
  } else {
    double x[kMaxSize];
    for (int i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int j = 0; j < m; ++j) sum += Fit.Inverse[i][j] * b[j];
      x[i] = sum;
    }
    for (int i = 0; i < m; ++i) b[i] = x[i];
  }
  Incident = {b[0], b[1]};
  Reflected = {b[2], b[3]};
  // Without the cross mode b[4] and b[5] are not part of the solution, so they are not passed on.
  CrossMode = Fit.Cross ? TComplex{b[4], b[5]} : TComplex{};

  // The misfit must be taken before the waves are moved, because the stored sines and cosines
  // belong to the gauges. All gauges count equally here, whatever weight they had in the fit.
  double e = 0.0;
  for (int p = 0; p < N; ++p) {
    const double* q = g + p * TRefCrossFit::kPerGauge;
    const double c = q[0], s = q[1], amp = q[7];
    TComplex mi, mr;
    ComplexMultiply(Incident, {c, -s}, mi);
    ComplexMultiply(Reflected, {c, s}, mr);
    const double dr = amp * (mi.re + mr.re) + CrossMode.re - Z[p].re;
    const double di = amp * (mi.im + mr.im) + CrossMode.im - Z[p].im;
    e += 2.0 * dr * dr + 2.0 * di * di;
  }
  Error = e / N;
  // With a zero phase at the output position the waves stay as fitted, and the amplitude factor
  // there is not applied. The cross mode is not moved.
  if (Fit.Move) {
    ComplexMultiply(Fit.MoveIncident, Incident, Incident);
    ComplexMultiply(Fit.MoveReflected, Reflected, Reflected);
  }
  // A nearly singular system can pass the pivot test and still overflow, so the finished values
  // are tested and replaced by the failure result.
  if (!std::isfinite(Incident.re) || !std::isfinite(Incident.im) || !std::isfinite(Reflected.re) ||
      !std::isfinite(Reflected.im) || !std::isfinite(CrossMode.re) ||
      !std::isfinite(CrossMode.im) || !std::isfinite(Error)) {
    return fail();
  }
  return true;
}
