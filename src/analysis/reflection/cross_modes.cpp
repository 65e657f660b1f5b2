#include "analysis/reflection/cross_modes.h"

#include <array>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"

namespace {

constexpr int kMaxSize = 6;
using TSmallMatrix = std::array<std::array<double, kMaxSize>, kMaxSize>;

// Crout's method on the n x n top-left block of a; false for a row of zeros or a zero pivot
// (the zero pivot is floored to 1e-20 so that the factors stay usable).
bool DecomposeSmall(TSmallMatrix& a, int n, std::array<int, kMaxSize>& index, double& d) {
  constexpr double kTiny = 1e-20;
  std::array<double, kMaxSize> scale{};
  d = 1.0;
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0.0) return false;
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
      if (merit > big) {
        big = merit;
        imax = i;
      }
    }
    if (imax != j) {
      std::swap(a[imax], a[j]);
      d = -d;
      scale[imax] = scale[j];
    }
    index[j] = imax;
    if (a[j][j] == 0.0) {
      a[j][j] = kTiny;
      regular = false;
    }
    if (j != n - 1) {
      const double inv = 1.0 / a[j][j];
      for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
    }
  }
  return regular;
}

void BackSubstituteSmall(const TSmallMatrix& a, int n, const std::array<int, kMaxSize>& index,
                         std::array<double, kMaxSize>& b) {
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

// Fills the 2 x 2 real block of the complex coefficient c at equation r, variable k.
void PutBlock(TSmallMatrix& a, int r, int k, const TComplex& c) {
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
      w += s * s / (r * r + 1.0);
      TotalWeight += w;
    }
    Weights[i] = w;
  }
  if (ForceUniformWeights || N == 2 || (CrossModeSeparation && N <= 3) || (NonLinear && N <= 4)) {
    for (int i = 0; i < N; ++i) Weights[i] = 1.0;
  }
}

bool RefCrossLUDecompose(TDynamicMatrix& A, TDynamicVectorInteger& Index, double& D,
                         std::string* ErrorText) {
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
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) A[i][j] = a[i][j];
    Index[i] = index[i];
  }
  if (!ok && ErrorText != nullptr) *ErrorText = RefCrossSingularMatrixText;
  return ok;
}

void RefCrossLUBackSubstitute(const TDynamicMatrix& A, const TDynamicVectorInteger& Index,
                              TDynamicVector& B) {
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

bool RefCrossSeparate(bool ForceUniformWeights, bool CrossModeSeparation, std::int32_t N,
                      const TDynamicVector& Phase, const TDynamicVector& AmpFactor,
                      const TDynamicVectorComplex& Z, double& TotalWeight, TComplex& Incident,
                      TComplex& Reflected, TComplex& CrossMode, double& Error) {
  const int m = CrossModeSeparation ? 6 : 4;
  // Reused per thread: the fit runs once or twice per frequency line.
  thread_local TDynamicVector weights;
  CalcGaugeWeights(ForceUniformWeights, CrossModeSeparation, false, N, Phase, weights, TotalWeight);

  TComplex a11{}, a22{}, a12{}, a13{}, a23{}, b1{}, b2{}, b3{};
  double sumW = 0.0;
  for (int p = 0; p < N; ++p) {
    const double phi = Phase[p];
    TComplex ep{std::cos(phi), std::sin(phi)};
    TComplex em{std::cos(-phi), std::sin(-phi)};
    if (N == 2) {
      auto lift = [](double& v) {
        if (v != 0.0 && std::fabs(v) < 1e-4) v = std::copysign(1e-4, v);
      };
      lift(ep.im);
      lift(em.im);
    }
    const TComplex e2p{std::cos(2.0 * phi), std::sin(2.0 * phi)};
    const TComplex e2m{std::cos(-2.0 * phi), std::sin(-2.0 * phi)};
    const double w = weights[p];
    const double amp = AmpFactor[p];
    sumW += w;
    AddTo(a11, Scaled(w, e2m));
    AddTo(a22, Scaled(w, e2p));
    TComplex t;
    ComplexMultiply(em, ep, t);
    AddTo(a12, Scaled(w, t));
    AddTo(a13, Scaled(w, em));
    AddTo(a23, Scaled(w, ep));
    ComplexMultiply(em, Z[p], t);
    AddTo(b1, Scaled(w / amp, t));
    ComplexMultiply(ep, Z[p], t);
    AddTo(b2, Scaled(w / amp, t));
    AddTo(b3, Scaled(w, Z[p]));
  }

  auto fail = [&]() {
    Incident = {};
    Reflected = {};
    CrossMode = {};
    double e = 0.0;
    for (int p = 0; p < N; ++p) e += 2.0 * (Z[p].re * Z[p].re + Z[p].im * Z[p].im);
    Error = e / N;
    return false;
  };
  // Weights that are all zero to rounding carry no information on the two directions: the
  // matrix is singular even where rounding leaves its rows a little above zero.
  if (!(sumW > 1e-12 * N)) return fail();

  TSmallMatrix a{};
  PutBlock(a, 0, 0, a11);
  PutBlock(a, 0, 1, a12);
  PutBlock(a, 1, 0, a12);
  PutBlock(a, 1, 1, a22);
  std::array<double, kMaxSize> b{b1.re, b1.im, b2.re, b2.im, 0.0, 0.0};
  if (CrossModeSeparation) {
    PutBlock(a, 0, 2, a13);
    PutBlock(a, 1, 2, a23);
    PutBlock(a, 2, 0, a13);
    PutBlock(a, 2, 1, a23);
    PutBlock(a, 2, 2, {sumW, 0.0});
    b[4] = b3.re;
    b[5] = b3.im;
  }
  std::array<int, kMaxSize> index{};
  double d = 1.0;
  if (!DecomposeSmall(a, m, index, d)) return fail();
  BackSubstituteSmall(a, m, index, b);
  Incident = {b[0], b[1]};
  Reflected = {b[2], b[3]};
  CrossMode = CrossModeSeparation ? TComplex{b[4], b[5]} : TComplex{};

  double e = 0.0;
  for (int p = 0; p < N; ++p) {
    const double phi = Phase[p];
    const double c = std::cos(phi), s = std::sin(phi);
    TComplex mi, mr;
    ComplexMultiply(Incident, {c, -s}, mi);
    ComplexMultiply(Reflected, {c, s}, mr);
    const double amp = AmpFactor[p];
    const double dr = amp * (mi.re + mr.re) + CrossMode.re - Z[p].re;
    const double di = amp * (mi.im + mr.im) + CrossMode.im - Z[p].im;
    e += 2.0 * dr * dr + 2.0 * di * di;
  }
  Error = e / N;

  if (Phase[N] != 0.0) {
    const double phi = Phase[N];
    const double amp = AmpFactor[N];
    ComplexMultiply({amp * std::cos(phi), -amp * std::sin(phi)}, Incident, Incident);
    ComplexMultiply({amp * std::cos(phi), amp * std::sin(phi)}, Reflected, Reflected);
  }
  if (!std::isfinite(Incident.re) || !std::isfinite(Incident.im) || !std::isfinite(Reflected.re) ||
      !std::isfinite(Reflected.im) || !std::isfinite(CrossMode.re) ||
      !std::isfinite(CrossMode.im) || !std::isfinite(Error)) {
    return fail();
  }
  return true;
}
