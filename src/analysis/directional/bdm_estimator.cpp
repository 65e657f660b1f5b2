#include "analysis/directional/bdm_estimator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#if !defined(__clang__)
// GCC 12's AVX-512 shuffles, extracts and permutes start from an undefined register and warn
// that it is used uninitialized; every lane of it is overwritten.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "analysis/directional/cross_spectra.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/signal_checks.h"
#include "types/errors.h"

// Kernels chosen at run time for a processor with fused multiply-add give the values of the
// plain loops only when no multiplication and addition are fused: clang would fuse them in the
// functions compiled for such a target.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

void FormComplexCrossSpectra(const TDynamic3DMatrixComplex_& Raw, TDynamic3DMatrixComplex& C) {
  C.resize(Raw.size());
  for (std::size_t m = 0; m < Raw.size(); ++m) {
    C[m].resize(Raw[m].size());
    for (std::size_t j = 0; j < Raw[m].size(); ++j) {
      C[m][j].resize(Raw[m][j].size());
      for (std::size_t k = 0; k < Raw[m][j].size(); ++k) {
        const Tcomplex_& r = Raw[m][j][k];
        C[m][j][k] = TComplex{(r.aa + r.bb) / 2.0, (r.ba - r.ab) / 2.0};
      }
    }
  }
}

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kConverged = 0.005;  // best change measure of a converged evaluation
// Gauss-Newton steps of one u. The stop rules end far sooner; this only bounds a run that
// keeps improving by more than 10 % at every sixth step.
constexpr int kMaxSteps = 5000;
// Halvings of u. The search ends once u is small and the ABIC stops falling; this bounds it.
constexpr int kMaxHalvings = 200;

// The state of one call that the per-bin routines share. Every array is sized once per call,
// so the bins and their iterations allocate nothing.
struct TBDMContext {
  std::size_t K = 0;
  std::size_t M = 0;
  std::size_t Eq = 0;
  std::size_t Rows = 0;  // Eq + K of the current bin
  TDynamicVector CosT, SinT;
  // Equations of the bin, b ~ A exp(x); A column-major, column n (the direction) at
  // A[n * EqMax], so that a step forms all rows of one column at once.
  std::size_t EqMax = 0;
  TDynamicVector A, b;
  TDynamicVector Model, Linear;  // per equation: the model A exp(x) and its linear part
  // Augmented system, column-major with leading dimension Ld: column c at G[c * Ld], its last
  // row (the smoothness row of the last direction, which reaches round to the first) apart in
  // Last[c], so that the reflections take it for eight columns at once. G holds Rows - 1 rows.
  std::size_t Ld = 0;
  TDynamicVector G, Last;
  TDynamicVector V;      // the current Householder vector
  TDynamicVector Ex;     // exp(x) of the current x, when ExValid
  TDynamicVector ExNew;  // exp(x) of the step's new x
  bool ExValid = false;
  TDynamicVector X, XNew, XResult, BestX;
  // Transfer functions of the bin.
  TDynamicVectorComplex H;
  TDynamicVector CosExp, SinExp;

  TDynamicVector Y;  // the right-hand side during the back substitution
  double& g(std::size_t r, std::size_t c) { return r + 1 == Rows ? Last[c] : G[c * Ld + r]; }
};

// x^e; 1 without a call for e = 0, as pow gives for every x.
inline double PowOrOne(double x, double e) { return e == 0.0 ? 1.0 : std::pow(x, e); }

// b and A of bin m; the pairs i < j, the real and imaginary parts of their normalised cross
// spectra. A pair whose auto-spectra are not both positive gives no equation (it has nothing to
// normalise by). A horizontal velocity gauge also gives the equation of its own auto-spectrum
// (b = 1, the model |H|^2 cos^2 or sin^2): the pairs of gauges at one point (pressure with u and
// v) fix only the first harmonics of the distribution and the product of its cosine and sine,
// not its total, so without these equations the smoothness prior spreads the estimate out flat.
void BuildBDMEquations(TBDMContext& c, const TDynamicMatrixComplex& C, double omega, double k,
                       double Sm, double WaterDepth, double LengthScale,
                       const WaveGaugeRecordArray& Gauges) {
  CalcGaugeTransferFunctions(omega, WaterDepth, k, LengthScale, Gauges, c.H, c.CosExp, c.SinExp);
  const std::size_t K = c.K;
  const double dTheta = 2.0 * kPi / static_cast<double>(K);
  c.Eq = 0;
  for (std::size_t i = 0; i < c.M; ++i) {
    const bool directional = c.CosExp[i] != 0.0 || c.SinExp[i] != 0.0;
    for (std::size_t j = directional ? i : i + 1; j < c.M; ++j) {
      const double norm = std::sqrt(C[i][i].re * C[j][j].re);
      if (!(norm > 0.0) || !std::isfinite(norm)) continue;
      TComplex P;
      TComplex hj{c.H[j].re, -c.H[j].im};
      ComplexMultiply(c.H[i], hj, P);
      const double dx = k * LengthScale * (Gauges[j].XCoord - Gauges[i].XCoord);
      const double dy = k * LengthScale * (Gauges[j].YCoord - Gauges[i].YCoord);
      bool useRe = true;
      bool useIm = true;
      if (std::fabs(dx) < 0.01 && std::fabs(dy) < 0.01) {
        if (P.im == 0.0) useIm = false;
        if (P.re == 0.0) useRe = false;
      }
      const double scale = dTheta * (Sm / norm);
      for (int p = 0; p < 2; ++p) {
        if ((p == 0 && !useRe) || (p == 1 && !useIm)) continue;
        const std::size_t r = c.Eq++;
        c.b[r] = (p == 0 ? C[i][j].re : C[i][j].im) / norm;
        double* a = c.A.data() + r;
        for (std::size_t n = 0; n < K; ++n) {
          const double ct = c.CosT[n];
          const double st = c.SinT[n];
          const double dir = PowOrOne(ct, c.CosExp[i]) * PowOrOne(st, c.SinExp[i]) *
                             PowOrOne(ct, c.CosExp[j]) * PowOrOne(st, c.SinExp[j]);
          const double phi = ct * dx + st * dy;
          const double cp = std::cos(phi);
          const double sp = std::sin(phi);
          // P (cos phi - i sin phi)
          const double re = P.re * cp + P.im * sp;
          const double im = P.im * cp - P.re * sp;
          a[n * c.EqMax] = (p == 0 ? re : im) * dir * scale;
        }
      }
    }
  }
  c.Rows = c.Eq + K;
  c.Ld = c.Rows - 1;
}

// The reflection of one column: w = beta v^T g over the len rows from col and the last row, then
// g += v w. The dot product runs in eight partial sums, lane k over the rows col + k, col + k + 8,
// ..., combined as ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), the order in which a vector
// of eight lanes folds in halves; the vector kernels below sum in this order too, with separate
// multiplications and additions (no fused multiply-add), so every kernel gives the same values.
inline double EightLaneSum(const double* s) {
  return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
}

inline double EightLaneDot(const double* a, const double* b, std::size_t n) {
  double s[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  std::size_t q = 0;
  for (; q + 8 <= n; q += 8) {
    for (std::size_t k = 0; k < 8; ++k) s[k] += a[q + k] * b[q + k];
  }
  for (std::size_t k = 0; q + k < n; ++k) s[k] += a[q + k] * b[q + k];
  return EightLaneSum(s);
}

// The reflection of one column: w = beta (v^T g + v[len] last) over the len rows from col and
// the last row, then g += v w and last += v[len] w.
inline void ReflectColumn(double* gj, double* last, const double* v, std::size_t len, double beta) {
  double w = EightLaneDot(v, gj, len);
  w += v[len] * *last;
  w *= beta;
  for (std::size_t q = 0; q < len; ++q) gj[q] += v[q] * w;
  *last += v[len] * w;
}

// Columns first .. cols - 1 of G (from row col) and of the last row.
using TReflectColumns = void (*)(double* G, std::size_t Ld, double* Last, std::size_t col,
                                 std::size_t first, std::size_t cols, const double* v,
                                 std::size_t len, double beta);

void ReflectColumnsPlain(double* G, std::size_t Ld, double* Last, std::size_t col,
                         std::size_t first, std::size_t cols, const double* v, std::size_t len,
                         double beta) {
  for (std::size_t j = first; j < cols; ++j) {
    ReflectColumn(G + j * Ld + col, Last + j, v, len, beta);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four lanes wide: the eight partial sums of a column in two registers, the rows past the last
// whole eight added to their lanes one by one. Four columns at a time keep several sums in flight.
__attribute__((target("avx2"))) inline void ReflectGroupAVX2(double* G, std::size_t Ld,
                                                             double* Last, std::size_t j,
                                                             std::size_t col, const double* v,
                                                             std::size_t len, double beta) {
  constexpr int W = 4;
  const std::size_t body = len & ~std::size_t{7};
  const std::size_t body4 = len & ~std::size_t{3};
  double* g[W];
  __m256d lo[W], hi[W];
  for (int k = 0; k < W; ++k) {
    g[k] = G + (j + static_cast<std::size_t>(k)) * Ld + col;
    lo[k] = _mm256_setzero_pd();
    hi[k] = _mm256_setzero_pd();
  }
  for (std::size_t q = 0; q < body; q += 8) {
    const __m256d v0 = _mm256_loadu_pd(v + q);
    const __m256d v1 = _mm256_loadu_pd(v + q + 4);
    for (int k = 0; k < W; ++k) {
      lo[k] = _mm256_add_pd(lo[k], _mm256_mul_pd(v0, _mm256_loadu_pd(g[k] + q)));
      hi[k] = _mm256_add_pd(hi[k], _mm256_mul_pd(v1, _mm256_loadu_pd(g[k] + q + 4)));
    }
  }
  for (int k = 0; k < W; ++k) {
    alignas(32) double s[8];
    _mm256_store_pd(s, lo[k]);
    _mm256_store_pd(s + 4, hi[k]);
    for (std::size_t i = 0; body + i < len; ++i) s[i] += v[body + i] * g[k][body + i];
    double w = EightLaneSum(s);
    double* last = Last + j + static_cast<std::size_t>(k);
    w += v[len] * *last;
    w *= beta;
    const __m256d wv = _mm256_set1_pd(w);
    for (std::size_t q = 0; q < body4; q += 4) {
      _mm256_storeu_pd(g[k] + q, _mm256_add_pd(_mm256_loadu_pd(g[k] + q),
                                               _mm256_mul_pd(_mm256_loadu_pd(v + q), wv)));
    }
    for (std::size_t q = body4; q < len; ++q) g[k][q] += v[q] * w;
    *last += v[len] * w;
  }
}

__attribute__((target("avx2"))) void ReflectColumnsAVX2(double* G, std::size_t Ld, double* Last,
                                                        std::size_t col, std::size_t first,
                                                        std::size_t cols, const double* v,
                                                        std::size_t len, double beta) {
  std::size_t j = first;
  while (j + 4 <= cols) ReflectGroupAVX2(G, Ld, Last, j, col, v, len, beta), j += 4;
  for (; j < cols; ++j) ReflectColumn(G + j * Ld + col, Last + j, v, len, beta);
}

// Eight lanes wide: one register of partial sums per column, the last part of the rows through
// masked loads and stores (masked-off lanes add zero); a Householder vector of up to 64 rows
// stays in registers for the whole group. Groups of eight columns fold their eight registers of
// sums into one register of their eight dot products and take their last-row elements as one
// register too; smaller groups fold column by column.
template <int W, int NB>
__attribute__((target("avx512f"))) inline void ReflectGroupAVX512(double* G, std::size_t Ld,
                                                                  double* Last, std::size_t j,
                                                                  std::size_t col, const double* v,
                                                                  std::size_t len, double beta) {
  const std::size_t nb = NB > 0 ? static_cast<std::size_t>(NB) : (len + 7) / 8;
  const std::size_t rest = len - (nb - 1) * 8;  // 1 .. 8 rows in the last part
  const __mmask8 tail = static_cast<__mmask8>((1u << rest) - 1u);
  double* g[W];
  __m512d acc[W];
  for (int k = 0; k < W; ++k) {
    g[k] = G + (j + static_cast<std::size_t>(k)) * Ld + col;
    acc[k] = _mm512_setzero_pd();
  }
  // The Householder vector's parts: loaded once for the group when their number is fixed.
  __m512d vr[NB > 0 ? NB : 1];
  for (std::size_t b = 0; b < (NB > 0 ? nb : 0); ++b) {
    vr[b] = b + 1 < nb ? _mm512_loadu_pd(v + 8 * b) : _mm512_maskz_loadu_pd(tail, v + 8 * b);
  }
#define MARELOG_V_PART(b)     \
  (NB > 0                     \
       ? vr[NB > 0 ? (b) : 0] \
       : ((b) + 1 < nb ? _mm512_loadu_pd(v + 8 * (b)) : _mm512_maskz_loadu_pd(tail, v + 8 * (b))))
  for (std::size_t b = 0; b < nb; ++b) {
    const __m512d vb = MARELOG_V_PART(b);
    for (int k = 0; k < W; ++k) {
      const __m512d gb =
          b + 1 < nb ? _mm512_loadu_pd(g[k] + 8 * b) : _mm512_maskz_loadu_pd(tail, g[k] + 8 * b);
      acc[k] = _mm512_add_pd(acc[k], _mm512_mul_pd(vb, gb));
    }
  }
  const __m512d vLast = _mm512_set1_pd(v[len]);
  const __m512d betaV = _mm512_set1_pd(beta);
  // The factor w of each column, broadcast over a register.
  __m512d wk[W];
  if constexpr (W == 8) {
    // Lanes (s0 + s4, s1 + s5, s2 + s6, s3 + s7) of two columns per register, then
    // (u0 + u2, u1 + u3) of four, then w = x0 + x1 of all eight: the order of EightLaneSum.
    __m512d u[4];
    for (int p = 0; p < 4; ++p) {
      const __m512d a = acc[2 * p], b = acc[2 * p + 1];
      u[p] = _mm512_add_pd(_mm512_shuffle_f64x2(a, b, 0x44), _mm512_shuffle_f64x2(a, b, 0xEE));
    }
    __m512d x[2];
    for (int p = 0; p < 2; ++p) {
      const __m512d a = u[2 * p], b = u[2 * p + 1];
      x[p] = _mm512_add_pd(_mm512_shuffle_f64x2(a, b, 0x88), _mm512_shuffle_f64x2(a, b, 0xDD));
    }
    // x[0] = (x0, x1 of column 0, of column 1, 2, 3), x[1] the same of columns 4 .. 7.
    const __m512d sum =
        _mm512_add_pd(_mm512_unpacklo_pd(x[0], x[1]), _mm512_unpackhi_pd(x[0], x[1]));
    // sum = (c0, c4, c1, c5, c2, c6, c3, c7): into column order.
    __m512d w = _mm512_permutexvar_pd(_mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), sum);
    const __m512d last = _mm512_loadu_pd(Last + j);
    w = _mm512_mul_pd(_mm512_add_pd(w, _mm512_mul_pd(vLast, last)), betaV);
    _mm512_storeu_pd(Last + j, _mm512_add_pd(last, _mm512_mul_pd(vLast, w)));
    for (int k = 0; k < W; ++k) wk[k] = _mm512_permutexvar_pd(_mm512_set1_epi64(k), w);
  } else {
    for (int k = 0; k < W; ++k) {
      // ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)) by folding halves.
      const __m256d h =
          _mm256_add_pd(_mm512_castpd512_pd256(acc[k]), _mm512_extractf64x4_pd(acc[k], 1));
      const __m128d q = _mm_add_pd(_mm256_castpd256_pd128(h), _mm256_extractf128_pd(h, 1));
      double w = _mm_cvtsd_f64(q) + _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
      double* last = Last + j + static_cast<std::size_t>(k);
      w += v[len] * *last;
      w *= beta;
      *last += v[len] * w;
      wk[k] = _mm512_set1_pd(w);
    }
  }
  for (int k = 0; k < W; ++k) {
    for (std::size_t b = 0; b + 1 < nb; ++b) {
      _mm512_storeu_pd(g[k] + 8 * b, _mm512_add_pd(_mm512_loadu_pd(g[k] + 8 * b),
                                                   _mm512_mul_pd(MARELOG_V_PART(b), wk[k])));
    }
    const std::size_t b = nb - 1;
    _mm512_mask_storeu_pd(g[k] + 8 * b, tail,
                          _mm512_add_pd(_mm512_maskz_loadu_pd(tail, g[k] + 8 * b),
                                        _mm512_mul_pd(MARELOG_V_PART(b), wk[k])));
  }
#undef MARELOG_V_PART
}

template <int NB>
__attribute__((target("avx512f"))) void ReflectColumnsAVX512Of(double* G, std::size_t Ld,
                                                               double* Last, std::size_t col,
                                                               std::size_t first, std::size_t cols,
                                                               const double* v, std::size_t len,
                                                               double beta) {
  std::size_t j = first;
  while (j + 8 <= cols) {
    ReflectGroupAVX512<8, NB>(G, Ld, Last, j, col, v, len, beta);
    j += 8;
  }
  while (j + 2 <= cols) {
    ReflectGroupAVX512<2, NB>(G, Ld, Last, j, col, v, len, beta);
    j += 2;
  }
  if (j < cols) ReflectGroupAVX512<1, NB>(G, Ld, Last, j, col, v, len, beta);
}

__attribute__((target("avx512f"))) void ReflectColumnsAVX512(double* G, std::size_t Ld,
                                                             double* Last, std::size_t col,
                                                             std::size_t first, std::size_t cols,
                                                             const double* v, std::size_t len,
                                                             double beta) {
  if (len == 0) return ReflectColumnsPlain(G, Ld, Last, col, first, cols, v, len, beta);
  switch ((len + 7) / 8) {
    case 1:
      return ReflectColumnsAVX512Of<1>(G, Ld, Last, col, first, cols, v, len, beta);
    case 2:
      return ReflectColumnsAVX512Of<2>(G, Ld, Last, col, first, cols, v, len, beta);
    case 3:
      return ReflectColumnsAVX512Of<3>(G, Ld, Last, col, first, cols, v, len, beta);
    case 4:
      return ReflectColumnsAVX512Of<4>(G, Ld, Last, col, first, cols, v, len, beta);
    case 5:
      return ReflectColumnsAVX512Of<5>(G, Ld, Last, col, first, cols, v, len, beta);
    case 6:
      return ReflectColumnsAVX512Of<6>(G, Ld, Last, col, first, cols, v, len, beta);
    case 7:
      return ReflectColumnsAVX512Of<7>(G, Ld, Last, col, first, cols, v, len, beta);
    case 8:
      return ReflectColumnsAVX512Of<8>(G, Ld, Last, col, first, cols, v, len, beta);
    default:
      return ReflectColumnsAVX512Of<0>(G, Ld, Last, col, first, cols, v, len, beta);
  }
}
#endif

std::atomic<TBDMLoops> gLoops{TBDMLoops::Best};

bool HasFourLaneLoops() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TReflectColumns ChooseReflectColumns(TBDMLoops loops) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (loops == TBDMLoops::Plain) return ReflectColumnsPlain;
  if (loops == TBDMLoops::Best && __builtin_cpu_supports("avx512f")) return ReflectColumnsAVX512;
  if (HasFourLaneLoops()) return ReflectColumnsAVX2;
#endif
  (void)loops;
  return ReflectColumnsPlain;
}

// MakeHouseholderVector of column col: v (its part in G, then the last row), its length in G
// and beta.
void MakeHouseholderVector(const TBDMContext& c, std::size_t col, double* v, std::size_t& len,
                           double& beta) {
  const std::size_t body = c.Rows - 1;                     // the rows in G; the last is in Last
  const std::size_t end = std::min(c.Eq + col + 2, body);  // rows col .. end - 1 of G
  len = end > col ? end - col : 0;
  const std::size_t nz = len + 1;  // and the last row
  const double* gc = c.G.data() + col * c.Ld;
  for (std::size_t q = 0; q < len; ++q) v[q] = gc[col + q];
  v[len] = c.Last[col];
  const double ss = EightLaneDot(v, v, nz);
  const double v1 = v[0];
  const double d = v1 + (v1 >= 0.0 ? 1.0 : -1.0) * std::sqrt(ss);
  if (d != 0.0) {
    const double rd = 1.0 / d;
    for (std::size_t q = 1; q < nz; ++q) v[q] *= rd;
  }
  v[0] = 1.0;
  const double vv = EightLaneDot(v, v, nz);
  beta = -2.0 / vv;
}

// Householder triangularisation of all K + 1 columns of G. The data rows are dense, smoothness
// row n starts with its three elements in columns n - 1, n, n + 1 (circularly) and fills in from
// the first reflection that reaches it. So in column c only rows c .. Eq + c + 1 and the last
// row can be non-zero; the reflections are applied to those rows alone, which leaves every other
// row as the full reflection would (its Householder element is zero).
void HouseholderQRDecomposition(TBDMContext& c) {
  static const TReflectColumns best = ChooseReflectColumns(TBDMLoops::Best);
  const TBDMLoops loops = gLoops.load(std::memory_order_relaxed);
  const TReflectColumns reflect = loops == TBDMLoops::Best ? best : ChooseReflectColumns(loops);
  const std::size_t cols = c.K + 1;
  double* v = c.V.data();
  for (std::size_t col = 0; col < cols; ++col) {
    std::size_t len = 0;
    double beta = 0.0;
    MakeHouseholderVector(c, col, v, len, beta);
    // ApplyHouseholderReflection on columns col .. K.
    reflect(c.G.data(), c.Ld, c.Last.data(), col, col, cols, v, len, beta);
  }
}

// One regularised Gauss-Newton step from the current x for smoothness u: returns the change
// measure and sets Abic; x becomes the new x. A step that cannot be solved (a zero pivot or a
// value that is not finite) returns an infinite change and ABIC and leaves x as it was.
double BDMGaussNewtonStep(TBDMContext& c, double u, double& Abic) {
  const std::size_t K = c.K;
  const std::size_t Eq = c.Eq;
  if (!c.ExValid) {
    for (std::size_t n = 0; n < K; ++n) c.Ex[n] = std::exp(c.X[n]);
    c.ExValid = true;
  }
  // The data rows are written whole below; only the smoothness rows start from zero.
  for (std::size_t col = 0; col <= K; ++col) {
    double* g = c.G.data() + col * c.Ld;
    std::fill(g + Eq, g + c.Ld, 0.0);
  }
  std::fill(c.Last.begin(), c.Last.begin() + static_cast<std::ptrdiff_t>(K + 1), 0.0);
  // Column by column: every row's sums run over the directions in order, all rows at once.
  const double* ex = c.Ex.data();
  const double* x = c.X.data();
  double* model = c.Model.data();
  double* linear = c.Linear.data();
  std::fill(model, model + Eq, 0.0);
  std::fill(linear, linear + Eq, 0.0);
  for (std::size_t n = 0; n < K; ++n) {
    const double* a = c.A.data() + n * c.EqMax;
    double* g = c.G.data() + n * c.Ld;
    const double e = ex[n];
    const double xn = x[n];
    for (std::size_t r = 0; r < Eq; ++r) {
      const double j = a[r] * e;
      g[r] = j;
      model[r] += j;
      linear[r] += j * xn;
    }
  }
  for (std::size_t r = 0; r < Eq; ++r) c.g(r, K) = c.b[r] - model[r] + linear[r];
  for (std::size_t n = 0; n < K; ++n) {
    const std::size_t row = Eq + n;
    c.g(row, (n + K - 1) % K) += u;
    c.g(row, n) += -2.0 * u;
    c.g(row, (n + 1) % K) += u;
  }
  HouseholderQRDecomposition(c);
  // Back substitution by columns: each solved unknown leaves the right-hand side of the rows
  // above at once, a run down one column of G.
  double* y = c.Y.data();
  std::copy(c.G.data() + K * c.Ld, c.G.data() + K * c.Ld + K, y);
  for (std::size_t ii = K; ii-- > 0;) {
    const double* col = c.G.data() + ii * c.Ld;
    const double rii = col[ii];
    if (rii == 0.0) {
      Abic = kInf;
      return kInf;
    }
    const double xi = y[ii] / rii;
    c.XNew[ii] = xi;
    for (std::size_t i = 0; i < ii; ++i) y[i] -= col[i] * xi;
  }
  double err = 0.0;
  double logDet = 0.0;
  for (std::size_t n = 0; n < K; ++n) {
    double& xn = c.XNew[n];
    if (xn < -200.0) xn = -200.0;
    if (xn > 100.0) xn = 100.0;
    c.ExNew[n] = std::exp(xn);
    const double de = c.ExNew[n] - c.Ex[n];
    err += de * de;
    const double rnn = c.g(n, n);
    logDet += std::log(rnn * rnn);
  }
  err /= static_cast<double>(K);
  const double residual = c.g(K, K);
  const double sigma2 = residual * residual / static_cast<double>(Eq);
  Abic = logDet + static_cast<double>(Eq) * (std::log(2.0 * kPi) + 1.0 + std::log(sigma2)) -
         static_cast<double>(K) * std::log(u * u);
  if (!std::isfinite(err)) {
    Abic = kInf;
    return kInf;
  }
  if (!std::isfinite(Abic)) Abic = kInf;
  for (std::size_t n = 0; n < K; ++n) c.X[n] = c.XNew[n];
  std::swap(c.Ex, c.ExNew);  // exp of the new x, for the next step
  return err;
}

// The iterations for one u from the uniform density; the result x (in XResult) is that of the
// step with the smallest change measure, returned with its ABIC.
double SolveBDMForSmoothness(TBDMContext& c, double u, double& Abic) {
  const double start = std::log(1.0 / (2.0 * kPi));
  for (std::size_t n = 0; n < c.K; ++n) c.X[n] = start;
  c.ExValid = false;
  double bestErr = kInf;
  Abic = kInf;
  int count = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    double abic = kInf;
    const double err = BDMGaussNewtonStep(c, u, abic);
    if (err < 0.9 * bestErr) {
      count = 0;
    } else {
      ++count;
    }
    if (err < bestErr) {
      bestErr = err;
      Abic = abic;
      for (std::size_t n = 0; n < c.K; ++n) c.XResult[n] = c.X[n];
    }
    if (err < 1e-11 || count >= 6) break;
  }
  return bestErr;
}

// The halving search over u for the bin whose equations are built: BestX (logarithms) and
// Lowest take the best converged solution; OwnBest tells whether there was one, OwnBestU its u.
// False when stopped.
bool BDMHalvingSearch(TBDMContext& c, double InitialU, const TWorkerStatus& Status, double& lowest,
                      bool& ownBest, double& ownBestU) {
  lowest = kInf;
  ownBest = false;
  double previous = kInf;
  double u = InitialU;
  int misses = 0;
  int rises = 0;
  for (std::size_t n = 0; n < c.K; ++n) c.BestX[n] = 0.0;
  for (int halving = 0; halving < kMaxHalvings; ++halving) {
    double abic = kInf;
    const double err = SolveBDMForSmoothness(c, u, abic);
    const bool converged = err < kConverged;
    if (converged && abic < lowest) {
      for (std::size_t n = 0; n < c.K; ++n) c.BestX[n] = c.XResult[n];
      ownBest = true;
      ownBestU = u;
    } else {
      ++misses;
    }
    if (converged && abic < previous) {
      rises = 0;
      if (abic < lowest) lowest = abic;
    } else {
      ++rises;
    }
    if (converged) previous = abic;
    u /= 2.0;
    if (Status.StopRequested()) return false;
    if (!(u > 0.001 || (rises < 3 && misses < 5))) break;
  }
  return true;
}

// The four candidates 0.8, 1.1, 1.4 and 1.7 times ub; a converged one below Lowest replaces
// BestX, and Improved and BestU tell the last that did. False when stopped.
bool BDMRefinement(TBDMContext& c, double ub, const TWorkerStatus& Status, double& lowest,
                   bool& improved, double& bestU) {
  improved = false;
  for (int i = 1; i <= 4; ++i) {
    const double uc = ub / 2.0 + i * (2.0 * ub - ub / 2.0) / 5.0;
    double abic = kInf;
    const double err = SolveBDMForSmoothness(c, uc, abic);
    if (err < kConverged && abic < lowest) {
      for (std::size_t n = 0; n < c.K; ++n) c.BestX[n] = c.XResult[n];
      improved = true;
      bestU = uc;
      lowest = abic;
    }
    if (Status.StopRequested()) return false;
  }
  return true;
}

// The distribution of BestX as shares summing to 1 (the uniform one when no solution
// converged and BestX stayed 0).
void NormaliseBest(const TDynamicVector& logX, double* shares, std::size_t K) {
  double sum = 0.0;
  for (std::size_t n = 0; n < K; ++n) {
    shares[n] = std::exp(logX[n]);
    sum += shares[n];
  }
  for (std::size_t n = 0; n < K; ++n) shares[n] /= sum;
}

// The refinement centres on the best u of the bin's halving search; when the bin found none,
// on the best u of the latest earlier bin that found one; before any bin has, on the initial u.
struct TCarriedU {
  bool Has = false;
  double U = 0.0;
  double Centre(double InitialU) const { return Has ? U : InitialU; }
  void Set(double u) {
    Has = true;
    U = u;
  }
};
}  // namespace

void BDMUseLoops(TBDMLoops Loops) { gLoops.store(Loops); }

bool BDMHasFourLaneLoops() { return HasFourLaneLoops(); }

void CalcBDMDirectionalSpectrum(const TBDMInput& In, const TDynamic3DMatrixComplex& CrossSpectra,
                                const WaveGaugeRecordArray& Gauges, TDynamicMatrix& BDM_DSF,
                                std::int32_t& Reliability, std::string& Comments,
                                const TWorkerStatus& Status, std::int32_t Threads) {
  const std::int32_t DirNo = In.DirNo, N = In.N, GaugeNo = In.GaugeNo;
  const double WaterDepth = In.WaterDepth, SampleFreq = In.SampleFreq, LengthScale = In.LengthScale,
               CutOffLowBound = In.CutOffLowBound, CutOffTopBound = In.CutOffTopBound,
               InitialU = In.InitialU;
  if (DirNo < 3) throw EMarelogError("The BDM needs at least three directions");
  if (GaugeNo < 2 || Gauges.size() != static_cast<std::size_t>(GaugeNo)) {
    throw EMarelogError("The BDM needs at least two gauges");
  }
  if (N < 4 || CrossSpectra.size() < static_cast<std::size_t>(N / 2)) {
    throw EMarelogError("Cross spectra do not match the FFT block length");
  }
  if (!(SampleFreq > 0.0) || !(LengthScale > 0.0) || !(WaterDepth > 0.0) || !(InitialU > 0.0)) {
    throw EMarelogError(
        "Sample frequency, length scale, water depth and initial u must be positive");
  }
  const std::size_t K = static_cast<std::size_t>(DirNo);
  const std::size_t M = static_cast<std::size_t>(GaugeNo);
  const std::size_t half = static_cast<std::size_t>(N / 2);
  for (std::size_t m = 0; m < half; ++m) {
    if (CrossSpectra[m].size() < M) throw EMarelogError("Cross spectra do not match the gauges");
    for (std::size_t j = 0; j < M; ++j) {
      if (CrossSpectra[m][j].size() < M) {
        throw EMarelogError("Cross spectra do not match the gauges");
      }
    }
  }
  BDM_DSF.assign(half, TDynamicVector(K, 0.0));

  // Frequencies, wave numbers, the mean spectrum and the gauge variances.
  std::size_t ne = 0;
  for (const WaveGaugeRecord& g : Gauges) ne += IsElevationLikeGauge(g) ? 1 : 0;
  if (ne == 0) {
    throw EMarelogError(
        "The BDM needs a surface elevation, pressure or vertical velocity gauge in the array");
  }
  TDynamicVector f(half, 0.0), omega(half, 0.0), k(half, 0.0), S(half, 0.0), E(M, 0.0);
  double Smax = 0.0;
  for (std::size_t m = 1; m < half; ++m) {
    f[m] = static_cast<double>(m) * SampleFreq / (std::sqrt(LengthScale) * N);
    omega[m] = 2.0 * kPi * f[m];
    k[m] = 2.0 * kPi / LinearWaveLength(1.0 / f[m], WaterDepth * LengthScale);
    double sum = 0.0;
    for (std::size_t g = 0; g < M; ++g) {
      if (!IsElevationLikeGauge(Gauges[g])) continue;
      const double w = CalcGaugeSpectrumWeight(omega[m], WaterDepth, k[m], LengthScale, Gauges[g]);
      const double v = w * CrossSpectra[m][g][g].re;
      sum += v;
      E[g] += v;
    }
    S[m] = sum / static_cast<double>(ne);
    if (!std::isfinite(S[m])) throw EMarelogError("Cross spectra are not finite");
    if (S[m] > Smax) Smax = S[m];
  }

  // Variance check.
  double Emin = kInf;
  double Emax = 0.0;
  for (std::size_t g = 0; g < M; ++g) {
    if (!IsElevationLikeGauge(Gauges[g])) continue;
    Emin = std::min(Emin, E[g]);
    Emax = std::max(Emax, E[g]);
  }
  if (!(Emax > 0.0) || !(Smax > 0.0)) throw EMarelogError("All gauge variances are zero");
  const double ratio = std::sqrt(std::max(Emin, 0.0) / Emax);
  if (ratio < 0.86) {
    Reliability = 2;
    AppendComment(
        "Variance of raw data from the different gauges varies very significantly (note that BDM "
        "does not account for phase locking of reflected components)",
        Comments);
  } else if (ratio < 0.93) {
    Reliability = std::max(Reliability, 1);
    AppendComment(
        "Variance of raw data from the different gauges varies significantly (note that BDM does "
        "not account for phase locking of reflected components).",
        Comments);
  }

  auto makeContext = [&](TBDMContext& c) {
    c.K = K;
    c.M = M;
    const std::size_t maxEq = M * (M - 1) + M;  // two per pair, one per velocity gauge
    c.CosT.resize(K);
    c.SinT.resize(K);
    for (std::size_t n = 0; n < K; ++n) {
      const double theta = (static_cast<double>(n) + 0.5) * 2.0 * kPi / static_cast<double>(K);
      c.CosT[n] = std::cos(theta);
      c.SinT[n] = std::sin(theta);
    }
    c.EqMax = maxEq;
    c.A.resize(maxEq * K);
    c.b.resize(maxEq);
    c.Model.resize(maxEq);
    c.Linear.resize(maxEq);
    c.Y.resize(K);
    c.G.resize((maxEq + K) * (K + 1));
    c.Last.resize(K + 1);
    c.V.resize(maxEq + K);
    c.Ex.resize(K);
    c.ExNew.resize(K);
    c.X.resize(K);
    c.XNew.resize(K);
    c.XResult.resize(K);
    c.BestX.resize(K);
  };
  auto build = [&](TBDMContext& c, std::size_t m) {
    BuildBDMEquations(c, CrossSpectra[m], omega[m], k[m], S[m], WaterDepth, LengthScale, Gauges);
    if (c.Eq == 0) throw EMarelogError("No gauge pair with energy at a frequency to analyse");
  };
  auto checkRow = [&](const TDynamicVector& row) {
    for (double v : row) {
      if (!std::isfinite(v)) throw EMarelogError("The BDM estimate is not finite");
    }
  };

  const double threshold = 0.0005 * Smax;
  auto analysed = [&](std::size_t m) {
    return CutOffLowBound < f[m] && f[m] < CutOffTopBound && S[m] > threshold;
  };
  std::vector<std::size_t> bins;
  for (std::size_t m = 1; m < half; ++m) {
    if (analysed(m)) {
      bins.push_back(m);
    } else {
      const double e = std::exp(-20.0) * S[m];
      for (std::size_t n = 0; n < K; ++n) BDM_DSF[m][n] = e;
      checkRow(BDM_DSF[m]);
    }
  }
  const std::int32_t total = static_cast<std::int32_t>(bins.size());
  if (total == 0) throw EMarelogError("No frequency with energy in the analysed band");
  auto jobText = [&](std::int32_t done) {
    return "BDM Analysis (" + std::to_string(done + 1) + "/" + std::to_string(total) + ")";
  };
  Status.SetProgress(0.0);

  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(Threads, 1)), bins.size());
  if (threads <= 1) {
    TBDMContext c;
    makeContext(c);
    TCarriedU carried;
    for (std::int32_t done = 0; done < total; ++done) {
      const std::size_t m = bins[static_cast<std::size_t>(done)];
      Status.SetJob(jobText(done));
      Status.SetProgress(static_cast<double>(done) / total);
      if (Status.StopRequested()) return;
      build(c, m);
      double lowest = kInf, u = 0.0;
      bool own = false, improved = false;
      if (!BDMHalvingSearch(c, InitialU, Status, lowest, own, u)) return;
      if (own) carried.Set(u);
      if (!BDMRefinement(c, carried.Centre(InitialU), Status, lowest, improved, u)) return;
      if (improved) carried.Set(u);
      NormaliseBest(c.BestX, BDM_DSF[m].data(), K);
      for (double& v : BDM_DSF[m]) v *= S[m];
      checkRow(BDM_DSF[m]);
    }
    Status.SetProgress(1.0);
    return;
  }

  // Several threads: the bins whose halving search converges depend on no other bin and are
  // finished in parallel; the others need the best u carried from the bins before them and are
  // refined afterwards in bin order. The results are those of one thread.
  struct TBinResult {
    TDynamicVector LogX;
    bool Own = false;
    double FinalU = 0.0;  // the best u after the bin (own bins only)
  };
  std::vector<TBinResult> results(bins.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::vector<std::string> errors(threads);
  std::mutex reportMutex;  // the job callback is never called by two threads at once
  auto run = [&](std::size_t id) {
    try {
      TBDMContext c;
      makeContext(c);
      for (;;) {
        if (stopped.load()) return;
        const std::size_t j = next.fetch_add(1);
        if (j >= bins.size()) return;
        {
          const std::lock_guard<std::mutex> lock(reportMutex);
          Status.SetJob(jobText(static_cast<std::int32_t>(j)));
          Status.SetProgress(static_cast<double>(j) / total);
        }
        if (Status.StopRequested()) {
          stopped.store(true);
          return;
        }
        build(c, bins[j]);
        double lowest = kInf, u = 0.0, refinedU = 0.0;
        bool own = false, improved = false;
        if (!BDMHalvingSearch(c, InitialU, Status, lowest, own, u)) {
          stopped.store(true);
          return;
        }
        TBinResult& r = results[j];
        r.Own = own;
        if (own) {
          if (!BDMRefinement(c, u, Status, lowest, improved, refinedU)) {
            stopped.store(true);
            return;
          }
          r.FinalU = improved ? refinedU : u;
        }
        r.LogX = c.BestX;
      }
    } catch (const std::exception& e) {
      errors[id] = e.what();
      stopped.store(true);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t id = 1; id < threads; ++id) pool.emplace_back(run, id);
  run(0);
  for (std::thread& t : pool) t.join();
  for (const std::string& e : errors) {
    if (!e.empty()) throw EMarelogError(e);
  }
  if (stopped.load() || Status.StopRequested()) return;
  TBDMContext c;
  makeContext(c);
  TCarriedU carried;
  for (std::size_t j = 0; j < bins.size(); ++j) {
    TBinResult& r = results[j];
    const std::size_t m = bins[j];
    if (r.Own) {
      carried.Set(r.FinalU);
    } else {
      build(c, m);
      for (std::size_t n = 0; n < K; ++n) c.BestX[n] = 0.0;
      double lowest = kInf, u = 0.0;
      bool improved = false;
      if (!BDMRefinement(c, carried.Centre(InitialU), Status, lowest, improved, u)) return;
      if (improved) carried.Set(u);
      r.LogX = c.BestX;
    }
    NormaliseBest(r.LogX, BDM_DSF[m].data(), K);
    for (double& v : BDM_DSF[m]) v *= S[m];
    checkRow(BDM_DSF[m]);
  }
  Status.SetProgress(1.0);
}
