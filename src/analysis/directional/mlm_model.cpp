/*
 * Computes the negated likelihood of a directional wave model, a cos-2s spreading with an optional
 * reflected part, against an observed matrix of order 2M for M gauges. Per frequency number,
 * kernels are built once over all directions; each set of parameters then gives direction weights,
 * whose sums with the kernels form the Hermitian model matrix. One route evaluates it as a real
 * matrix of order 2M, the other factors the complex matrix from packed kernels and falls back to
 * the first if that fails. Lower values are better, and the largest double marks a rejected model.
 * Evaluations overwrite their TMLMWork, so concurrent calls need one each.
 */
#include "analysis/directional/mlm_model.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "analysis/directional/cross_spectra.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"

// The vector dot products below give the values of FourSumDot only when no multiplication and
// addition are fused.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {
constexpr double kPi = std::numbers::pi;

// Gives c^cosExp * s^sinExp, the directional response of a gauge. The sign of the cosine survives
// an odd power: c = -0.5 gives -0.5 for power 1 and 0.25 for power 2. A fractional power of a
// negative base would give NaN, so the exponents must be whole numbers.
inline double DirectionFactor(double c, double s, double cosExp, double sinExp) {
  // A zero power gives 1, also for a zero base.
  return (cosExp == 0.0 ? 1.0 : std::pow(c, cosExp)) * (sinExp == 0.0 ? 1.0 : std::pow(s, sinExp));
}
}  // namespace

// Mirrors the unit vector of Theta at the line normal to Nu, as e - 2 (e . Nu) Nu, which holds
// only if Nu has unit length. With Nu = (1, 0) and Theta = pi/3, q is 0.5 and the vector (-0.5,
// 0.866) gives 2 pi/3. The result lies in [-pi, pi], not in [0, 2 pi].
double ReflectDirection(double Theta, const TDynamicVector& Nu) {
  if (Nu.size() != 2) throw EMarelogError("Vectors must have the same length");
  const double ex = std::cos(Theta);
  const double ey = std::sin(Theta);
  const double q = ex * Nu[0] + ey * Nu[1];
  return std::atan2(ey - 2.0 * q * Nu[1], ex - 2.0 * q * Nu[0]);
}

void CalcMLMTransferKernels(std::int32_t I, const TMLMGrid& Grid, const TMLMArray& Array,
                            TMLMKernels& K, std::int32_t nPar) {
  const std::int32_t N = Grid.N, M = Grid.M, NDir = Grid.NDir;
  const double fs = Grid.SampleFreq, WaterDepth = Grid.WaterDepth, LengthScale = Grid.LengthScale;
  const WaveGaugeRecordArray& Gauges = Array.Gauges;
  const TDynamicVector &X = Array.X, &Y = Array.Y, &XM = Array.XM, &YM = Array.YM, &Nu = Array.Nu;
  // The period below divides by I, so number 0 has no finite period or wave length.
  if (I < 1) throw EMarelogError("The MLM kernels need a frequency number of at least 1");
  const std::size_t m_ = static_cast<std::size_t>(M);
  if (Gauges.size() < m_ || X.size() < m_ || Y.size() < m_ || XM.size() < m_ || YM.size() < m_) {
    throw EMarelogError("Gauge positions do not match the gauge count");
  }
  const bool mirror = nPar >= 3;
  // The period N / (fs I) of the record, scaled with the square root of the length scale. N =
  // 1024, fs = 8 and I = 128 give 1 s, and a length scale of 4 makes it 2 s, so omega is pi.
  const double T = N * std::sqrt(LengthScale) / (fs * I);
  const double omega = 2.0 * kPi / T;
  // The wave number belongs to the scaled depth, so the gauge positions multiplied by k further
  // down must be in the same scaled length unit.
  const double k = 2.0 * kPi / LinearWaveLength(T, WaterDepth * LengthScale);
  K.Omega = omega;
  K.WaveNumber = k;
  K.M = M;
  K.NDir = NDir;
  K.Terms = mirror ? 3 : 1;
  // Must come before the pair products and the direction loop, which read H, CosExp and SinExp.
  CalcGaugeTransferFunctions(omega, WaterDepth, k, LengthScale, Gauges, K.H, K.CosExp, K.SinExp);
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  const std::size_t size = m_ * m_ * nd;
  for (TDynamicVector* v : {&K.IRe, &K.IIm}) v->resize(size);
  // Clearing the mixed and reflected terms keeps values of an earlier call with reflection from
  // staying behind in a reused K.
  for (TDynamicVector* v : {&K.XRe, &K.XIm, &K.RRe, &K.RIm}) {
    if (mirror) {
      v->resize(size);
    } else {
      v->clear();
    }
  }
  const double dTheta = 2.0 * kPi / NDir;
  K.P.resize(m_ * m_);
  K.EA.resize(m_);
  K.EB.resize(m_);
  K.GI.resize(m_);
  K.GR.resize(m_);
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = 0; n < m_; ++n) {
      // H[m] conj(H[n]) does not depend on the direction, so it is formed once a pair here instead
      // of nd times in the loop below.
      ComplexMultiply(K.H[m], TComplex{K.H[n].re, -K.H[n].im}, K.P[m * m_ + n]);
    }
  }
  for (std::size_t i = 0; i < nd; ++i) {
    const double theta = static_cast<double>(i) * dTheta;
    const double ct = std::cos(theta), st = std::sin(theta);
    double cr = 0.0, sr = 0.0;
    if (mirror) {
      const double thetaR = ReflectDirection(theta, Nu);
      cr = std::cos(thetaR);
      sr = std::sin(thetaR);
    }
    // exp(i psi(u, v)) = exp(i k e . u) conj(exp(i k e . v)), psi always with the incident
    // direction e = (cos theta, sin theta): one phasor per gauge and mirror image.
    for (std::size_t g = 0; g < m_; ++g) {
      const double a = k * (ct * X[g] + st * Y[g]);
      K.EA[g] = {std::cos(a), std::sin(a)};
      K.GI[g] = DirectionFactor(ct, st, K.CosExp[g], K.SinExp[g]);
      if (mirror) {
        const double b = k * (ct * XM[g] + st * YM[g]);
        K.EB[g] = {std::cos(b), std::sin(b)};
        K.GR[g] = DirectionFactor(cr, sr, K.CosExp[g], K.SinExp[g]);
      }
    }
    // The pairs m <= n; (n, m) is the conjugate, bit for bit: the products of the pair swap
    // their factors, and the imaginary parts only change sign.
    for (std::size_t m = 0; m < m_; ++m) {
      const double gmI = K.GI[m];
      // Without reflection GR and EB are not filled for this frequency; they are copied here but
      // enter no result, as every use is under mirror.
      const double gmR = K.GR[m];
      const TComplex am = K.EA[m], bm = K.EB[m];
      for (std::size_t n = m; n < m_; ++n) {
        const double gnI = K.GI[n];
        const double gnR = K.GR[n];
        const TComplex P = K.P[m * m_ + n];
        const TComplex an = K.EA[n], bn = K.EB[n];
        // g P u conj(v) into re, im
        auto times = [&](double g, const TComplex& u, const TComplex& v, double& re, double& im) {
          const double c = u.re * v.re + u.im * v.im;
          const double s = u.im * v.re - u.re * v.im;
          re = g * (P.re * c - P.im * s);
          im = g * (P.re * s + P.im * c);
        };
        const std::size_t at = (m * m_ + n) * nd + i;
        const std::size_t atT = (n * m_ + m) * nd + i;
        // The terms come from expanding (gnI an + R gnR bn) conj(gmI am + R gmR bm) by powers of
        // R: incident alone, the two mixed products, and reflected alone with R squared. R stays
        // out of the kernels, so one set serves every value of R.
        times(gmI * gnI, an, am, K.IRe[at], K.IIm[at]);
        K.IRe[atT] = K.IRe[at];
        K.IIm[atT] = -K.IIm[at];
        if (mirror) {
          double r1, i1, r2, i2;
          times(gmR * gnI, an, bm, r1, i1);
          times(gmI * gnR, bn, am, r2, i2);
          K.XRe[at] = r1 + r2;
          K.XIm[at] = i1 + i2;
          times(gmR * gnR, bn, bm, K.RRe[at], K.RIm[at]);
          K.XRe[atT] = K.XRe[at];
          K.XIm[atT] = -K.XIm[at];
          K.RRe[atT] = K.RRe[at];
          K.RIm[atT] = -K.RIm[at];
        }
      }
    }
  }
  // The packed blocks: the pairs m < n with their imaginary parts, then the real parts of the
  // diagonal two rows to a block.
  const std::size_t chunks = (nd + 3) / 4;
  // Each run of four directions takes 8 doubles, four real and then four imaginary, and the last
  // run is filled up. With nd = 37 there are 10 runs and a stride of 80; the assign below leaves
  // the unused places zero.
  K.PackedStride = 8 * chunks;
  const std::size_t terms = static_cast<std::size_t>(K.Terms);
  const std::size_t off = m_ * (m_ - 1) / 2;
  K.Packed.assign((off * terms + (m_ * terms + 1) / 2) * K.PackedStride, 0.0);
  // Writes one row of nd values into the real half (run 0) or the imaginary half (run 1) of each
  // group of eight. Direction 5 goes to place 8 + 1 = 9 as a real part and to 8 + 4 + 1 = 13 as an
  // imaginary part.
  auto put = [&](double* block, const TDynamicVector& v, std::size_t at, std::size_t run) {
    for (std::size_t i = 0; i < nd; ++i) block[8 * (i / 4) + 4 * run + i % 4] = v[at + i];
  };
  auto re = [&](std::size_t t) -> const TDynamicVector& {
    return t == 0 ? K.IRe : t == 1 ? K.XRe : K.RRe;
  };
  auto im = [&](std::size_t t) -> const TDynamicVector& {
    return t == 0 ? K.IIm : t == 1 ? K.XIm : K.RIm;
  };
  double* block = K.Packed.data();
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = m + 1; n < m_; ++n) {
      for (std::size_t t = 0; t < terms; ++t) {
        put(block, re(t), (m * m_ + n) * nd, 0);
        put(block, im(t), (m * m_ + n) * nd, 1);
        block += K.PackedStride;
      }
    }
  }
  // On the diagonal the imaginary parts cancel, so two real rows share a block, the second in the
  // imaginary half. Row r = m * terms + t then comes out as value r after the sums of the pairs,
  // the index MLMLikelihoodOfWeights uses. For an odd number of rows the last half block stays
  // zero.
  for (std::size_t r = 0; r < m_ * terms; ++r) {
    const std::size_t m = r / terms;
    put(block + r / 2 * K.PackedStride, re(r % terms), (m * m_ + m) * nd, r % 2);
  }
}

// Sizes the scratch arrays and tabulates cos and sin of theta_i / 2, which depend only on NDir. It
// has to run again when NDir changes, because CalcMLMSpreadingWeights checks only the length of
// the tables, not the step they were made for.
void TMLMWork::Prepare(std::int32_t M, std::int32_t NDir) {
  const std::size_t n2 = static_cast<std::size_t>(2 * M) * static_cast<std::size_t>(2 * M);
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  C.resize(n2);
  WD.resize(nd);
  CosHalf.resize(nd);
  SinHalf.resize(nd);
  for (std::size_t i = 0; i < nd; ++i) {
    CosHalf[i] = std::cos(static_cast<double>(i) * (2.0 * kPi / NDir) / 2.0);
    SinHalf[i] = std::sin(static_cast<double>(i) * (2.0 * kPi / NDir) / 2.0);
  }
  Matrix.Reserve(2 * M);
  const std::size_t mm = static_cast<std::size_t>(M) * static_cast<std::size_t>(M);
  for (TDynamicVector* v : {&ZRe, &ZIm, &LRe, &LIm, &IRe, &IIm}) v->resize(mm);
  Dots.resize(3 * mm + 3 * static_cast<std::size_t>(M) + 2);  // 2 values of 3 terms a pair
}

// Leaves in Work.WD the factors by which kernel values are multiplied and summed: spreading,
// integration weight W and normalisation in one number per direction. P[0] is the mean direction
// and P[1] the exponent s; P[2] is not read here.
void CalcMLMSpreadingWeights(std::int32_t NDir, const TMLMParameters& P, const TDynamicVector& W,
                             TMLMWork& Work) {
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  if (W.size() < nd || Work.WD.size() < nd || Work.CosHalf.size() < nd) {
    throw EMarelogError("MLM model arrays do not match the directions");
  }
  const double dTheta = 2.0 * kPi / NDir;
  // cos((theta_i - theta0) / 2) by the difference formula; the cos-2s normalising factor
  // cancels in the rectangle-sum normalisation.
  const double c0 = std::cos(P[0] / 2.0), s0 = std::sin(P[0] / 2.0);
  const double twoS = 2.0 * P[1];
  double sum = 0.0;
  for (std::size_t i = 0; i < nd; ++i) {
    // The half-angle cosine turns negative once theta is more than pi from the mean direction.
    // Without fabs, pow would give NaN there for a fractional exponent.
    const double c = std::fabs(Work.CosHalf[i] * c0 + Work.SinHalf[i] * s0);
    const double d = std::pow(c, twoS);
    Work.WD[i] = d;
    sum += d * dTheta;
  }
  // The negated comparison also catches a NaN sum, which a plain sum <= 0.0 would let through.
  if (!(sum > 0.0) || !std::isfinite(sum)) {
    throw EMarelogError("MLM spreading function cannot be normalised");
  }
  // The factor dTheta / 3 belongs to Simpson weights W of the form 1, 4, 2, ..., 1; dividing by
  // sum normalises the spreading. Other weights would need another factor here.
  const double f = dTheta / 3.0 / sum;
  for (std::size_t i = 0; i < nd; ++i) Work.WD[i] *= W[i] * f;
}

// Builds the model in Work.C from the unpacked kernels, replacing Work.WD on the way. The diagonal
// is left unperturbed; MLMLikelihood scales it afterwards.
void CalcMLMModelMatrix(std::int32_t nPar, std::int32_t NDir, std::int32_t M,
                        const TMLMParameters& P, const TDynamicVector& W, const TMLMKernels& K,
                        TMLMWork& Work) {
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  const std::size_t m_ = static_cast<std::size_t>(M);
  if (W.size() < nd || K.IRe.size() < m_ * m_ * nd || Work.WD.size() < nd ||
      (nPar >= 3 && K.Terms < 3)) {
    throw EMarelogError("MLM model arrays do not match the directions");
  }
  CalcMLMSpreadingWeights(NDir, P, W, Work);
  const double R = P[2];
  const double R2 = R * R;
  const std::size_t order = 2 * m_;
  const double* wd = Work.WD.data();
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = 0; n < m_; ++n) {
      const std::size_t at = (m * m_ + n) * nd;
      double re = 0.0, im = 0.0;
      if (nPar >= 3) {
        const double* ir = K.IRe.data() + at;
        const double* ii = K.IIm.data() + at;
        const double* xr = K.XRe.data() + at;
        const double* xi = K.XIm.data() + at;
        const double* rr = K.RRe.data() + at;
        const double* ri = K.RIm.data() + at;
        for (std::size_t i = 0; i < nd; ++i) {
          re += wd[i] * (ir[i] + R * xr[i] + R2 * rr[i]);
          im += wd[i] * (ii[i] + R * xi[i] + R2 * ri[i]);
        }
      } else {
        const double* ir = K.IRe.data() + at;
        const double* ii = K.IIm.data() + at;
        for (std::size_t i = 0; i < nd; ++i) {
          re += wd[i] * ir[i];
          im += wd[i] * ii[i];
        }
      }
      // The complex entry is spread over four blocks, (Re, Im; -Im, Re), which gives a symmetric
      // real matrix of order 2M when the complex one is Hermitian. For M = 2 the pair (0, 1) goes
      // to C[1], C[3], C[9] and C[11].
      Work.C[m * order + n] = re;
      Work.C[m * order + m_ + n] = im;
      Work.C[(m_ + m) * order + n] = -im;
      Work.C[(m_ + m) * order + m_ + n] = re;
    }
  }
}

namespace {
// Stands for a model without a usable density. Usable likelihoods are negated and so at most zero,
// which keeps this value above each of them in a search for the minimum.
constexpr double kWorst = std::numeric_limits<double>::max();

// The likelihood of the real model matrix in Work.C, its diagonal already perturbed.
double LikelihoodOfRealModel(std::int32_t M, std::int32_t N, double fs, double LengthScale,
                             const double* Observed, TMLMWork& Work) {
  const std::size_t order = 2 * static_cast<std::size_t>(M);
  const double F =
      MatrixDeterminantAndInvert(static_cast<std::int32_t>(order), Work.C, Work.Matrix);
  double Q = 0.0;
  // The call above leaves the inverse in Work.C, so this sum over equal places is the trace of the
  // observation with the inverse model. The model itself is gone after this function.
  for (std::size_t k = 0; k < order * order; ++k) Q += Observed[k] * Work.C[k];
  const double step = 2.0 * kPi * fs / (std::sqrt(LengthScale) * N);
  const double L = -std::exp(-Q / 2.0) / (std::sqrt(F) * std::pow(step, M));
  // A model that is not positive definite (rounding of a nearly singular matrix) has no
  // density; it is never preferred.
  if (!(F > 0.0) || !std::isfinite(L)) return kWorst;
  return L;
}

// The weighted sums of packed kernel blocks (TMLMKernels::Packed), real and imaginary part of
// each into Out[2 b], Out[2 b + 1]. Every variant sums in the order of FourSumDot: four partial
// sums, one for each direction of a run of four, the directions after the last full run added to
// the first, combined as (s0 + s1) + (s2 + s3).
using TDotBlocks = void (*)(const double* w, const double* packed, std::size_t blocks,
                            std::size_t stride, std::size_t nd, double* out);

// The four partial sums of the real part in p[0..3] and of the imaginary part in p[4..7],
// combined with the last directions of a block.
inline void FinishBlock(const double* w, const double* block, std::size_t nd, double* p,
                        double* out) {
  // The directions after the last full run start at 2 * full in the block, since each full run
  // takes 8 places. With nd = 37, full is 36 and direction 36 is read at 72 (real) and 76
  // (imaginary).
  const std::size_t full = nd / 4 * 4;
  for (std::size_t i = full; i < nd; ++i) {
    const double* at = block + 2 * full + (i - full);
    p[0] += w[i] * at[0];
    p[4] += w[i] * at[4];
  }
  out[0] = (p[0] + p[1]) + (p[2] + p[3]);
  out[1] = (p[4] + p[5]) + (p[6] + p[7]);
}

// Runs without special instructions and keeps the same eight partial sums as the vector variants.
// The order of additions must match theirs, as regrouping them changes the rounding and the result
// would then depend on the processor.
void DotBlocksPlain(const double* w, const double* packed, std::size_t blocks, std::size_t stride,
                    std::size_t nd, double* out) {
  const std::size_t chunks = nd / 4;
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* block = packed + b * stride;
    double p[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t c = 0; c < chunks; ++c) {
      for (std::size_t l = 0; l < 4; ++l) {
        p[l] += w[4 * c + l] * block[8 * c + l];
        p[4 + l] += w[4 * c + l] * block[8 * c + 4 + l];
      }
    }
    FinishBlock(w, block, nd, p, out + 2 * b);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four lanes: the real and the imaginary sums of G blocks at once, so that the additions of one
// sum do not wait on each other.
template <std::size_t G>
__attribute__((target("avx2"))) inline void DotGroupAVX2(const double* w, const double* packed,
                                                         std::size_t stride, std::size_t nd,
                                                         double* out) {
  const std::size_t chunks = nd / 4;
  __m256d re[G], im[G];
  for (std::size_t g = 0; g < G; ++g) re[g] = im[g] = _mm256_setzero_pd();
  // Unaligned loads are used since neither the weights nor the packed blocks promise 32-byte
  // alignment; the local array p is aligned for the stores below.
  for (std::size_t c = 0; c < chunks; ++c) {
    const __m256d wv = _mm256_loadu_pd(w + 4 * c);
    for (std::size_t g = 0; g < G; ++g) {
      const double* at = packed + g * stride + 8 * c;
      re[g] = _mm256_add_pd(re[g], _mm256_mul_pd(wv, _mm256_loadu_pd(at)));
      im[g] = _mm256_add_pd(im[g], _mm256_mul_pd(wv, _mm256_loadu_pd(at + 4)));
    }
  }
  for (std::size_t g = 0; g < G; ++g) {
    alignas(32) double p[8];
    _mm256_store_pd(p, re[g]);
    _mm256_store_pd(p + 4, im[g]);
    FinishBlock(w, packed + g * stride, nd, p, out + 2 * g);
  }
}

// Only for processors with AVX2, which ChooseDotBlocks checks before handing it out. Grouping does
// not alter the sums, as each block has its own registers: 14 blocks run as three groups of four
// and one of two.
__attribute__((target("avx2"))) void DotBlocksAVX2(const double* w, const double* packed,
                                                   std::size_t blocks, std::size_t stride,
                                                   std::size_t nd, double* out) {
  std::size_t b = 0;
  for (; b + 4 <= blocks; b += 4) DotGroupAVX2<4>(w, packed + b * stride, stride, nd, out + 2 * b);
  switch (blocks - b) {
    case 3:
      return DotGroupAVX2<3>(w, packed + b * stride, stride, nd, out + 2 * b);
    case 2:
      return DotGroupAVX2<2>(w, packed + b * stride, stride, nd, out + 2 * b);
    case 1:
      return DotGroupAVX2<1>(w, packed + b * stride, stride, nd, out + 2 * b);
    default:
      return;
  }
}

// Eight lanes: the real and the imaginary sums of a block in one register (the four weights of a
// run in both halves), G blocks at once.
template <std::size_t G>
__attribute__((target("avx512f"))) inline void DotGroupAVX512(const double* w, const double* packed,
                                                              std::size_t stride, std::size_t nd,
                                                              double* out) {
  const std::size_t chunks = nd / 4;
  __m512d acc[G];
  for (std::size_t g = 0; g < G; ++g) acc[g] = _mm512_setzero_pd();
  for (std::size_t c = 0; c < chunks; ++c) {
    const __m512d wv = _mm512_broadcast_f64x4(_mm256_loadu_pd(w + 4 * c));
    for (std::size_t g = 0; g < G; ++g) {
      acc[g] =
          _mm512_add_pd(acc[g], _mm512_mul_pd(wv, _mm512_loadu_pd(packed + g * stride + 8 * c)));
    }
  }
  for (std::size_t g = 0; g < G; ++g) {
    alignas(64) double p[8];
    _mm512_store_pd(p, acc[g]);
    FinishBlock(w, packed + g * stride, nd, p, out + 2 * g);
  }
}

// Takes groups of eight and then one group for the rest, so 14 blocks run as 8 and 6. The group
// size is a template argument, which is why the rest needs a case for each count from 1 to 7.
__attribute__((target("avx512f"))) void DotBlocksAVX512(const double* w, const double* packed,
                                                        std::size_t blocks, std::size_t stride,
                                                        std::size_t nd, double* out) {
  std::size_t b = 0;
  for (; b + 8 <= blocks; b += 8) {
    DotGroupAVX512<8>(w, packed + b * stride, stride, nd, out + 2 * b);
  }
  const double* at = packed + b * stride;
  double* to = out + 2 * b;
  switch (blocks - b) {
    case 7:
      return DotGroupAVX512<7>(w, at, stride, nd, to);
    case 6:
      return DotGroupAVX512<6>(w, at, stride, nd, to);
    case 5:
      return DotGroupAVX512<5>(w, at, stride, nd, to);
    case 4:
      return DotGroupAVX512<4>(w, at, stride, nd, to);
    case 3:
      return DotGroupAVX512<3>(w, at, stride, nd, to);
    case 2:
      return DotGroupAVX512<2>(w, at, stride, nd, to);
    case 1:
      return DotGroupAVX512<1>(w, at, stride, nd, to);
    default:
      return;
  }
}
#endif

bool HasFourLaneLoops() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// A request the processor cannot meet falls to the next narrower variant instead of failing: Best
// goes from AVX-512 to AVX2 to the plain loops. The values stay the same, only the speed differs.
TDotBlocks ChooseDotBlocks(TMLMLoops loops) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (loops == TMLMLoops::Plain) return DotBlocksPlain;
  if (loops == TMLMLoops::Best && __builtin_cpu_supports("avx512f")) return DotBlocksAVX512;
  if (HasFourLaneLoops()) return DotBlocksAVX2;
#endif
  (void)loops;
  return DotBlocksPlain;
}

// One setting for the whole process. Relaxed reads suffice because no other data is published
// through it.
std::atomic<TMLMLoops> gLoops{TMLMLoops::Best};

TDotBlocks DotBlocks() {
  // The processor is asked once, at the first call, and the initialisation of a local static is
  // thread-safe. Only a setting other than Best chooses anew at each call.
  static const TDotBlocks best = ChooseDotBlocks(TMLMLoops::Best);
  const TMLMLoops loops = gLoops.load(std::memory_order_relaxed);
  return loops == TMLMLoops::Best ? best : ChooseDotBlocks(loops);
}
// The Cholesky factor L of the model Z (upper triangle zr, zi; Z = L L^H) into lr, li, the
// product of its diagonal, T = L^-1 into tr, ti and the quadratic form Q of the observation
// with Z^-1 = T^H T. False when the factor breaks down (Z not positive definite). MC is the
// order M when known at compile time (the loops are then unrolled), else 0 and m_ holds it.
template <std::size_t MC>
bool CholeskyQuadraticForm(std::size_t mRuntime, const double* __restrict zr,
                           const double* __restrict zi, const double* __restrict ObsSum,
                           const double* __restrict ObsDiff, double* __restrict lr,
                           double* __restrict li, double* __restrict tr, double* __restrict ti,
                           double& prod, double& Q) {
  const std::size_t m_ = MC != 0 ? MC : mRuntime;
  // Cholesky factor Z = L L^H, lower triangle; the diagonal 1 / l_jj of T is kept from here.
  prod = 1.0;
  bool positive = true;
  for (std::size_t j = 0; j < m_ && positive; ++j) {
    // Only the upper triangle of Z is read, and columns go from left to right because each pivot
    // subtracts the finished entries of its own row.
    double d = zr[j * m_ + j];
    for (std::size_t k = 0; k < j; ++k)
      d -= lr[j * m_ + k] * lr[j * m_ + k] + li[j * m_ + k] * li[j * m_ + k];
    // Catches zero, negative, NaN and infinite pivots. On this exit prod is partial and Q is not
    // set, but zr and zi are unchanged, so the caller can still rebuild the model from them.
    if (!(d > 0.0) || !std::isfinite(d)) {
      positive = false;
      break;
    }
    const double ljj = std::sqrt(d);
    prod *= ljj;
    lr[j * m_ + j] = ljj;
    li[j * m_ + j] = 0.0;
    const double inv = 1.0 / ljj;
    tr[j * m_ + j] = inv;
    ti[j * m_ + j] = 0.0;
    for (std::size_t i = j + 1; i < m_; ++i) {
      double sr = zr[j * m_ + i];
      // The entry (i, j) below the diagonal is the conjugate of the stored (j, i), hence the minus
      // sign.
      double si = -zi[j * m_ + i];
      for (std::size_t k = 0; k < j; ++k) {
        const double ar = lr[i * m_ + k], ai = li[i * m_ + k];
        const double br = lr[j * m_ + k], bi = li[j * m_ + k];
        sr -= ar * br + ai * bi;
        si -= ai * br - ar * bi;
      }
      lr[i * m_ + j] = sr * inv;
      li[i * m_ + j] = si * inv;
    }
  }
  if (!positive) return false;
  // T = L^-1 (lower), then Z^-1 = T^H T.
  for (std::size_t j = 0; j < m_; ++j) {
    // Forward substitution down column j: T_ij is minus the sum of L_ik T_kj for k from j to i -
    // 1, divided by l_ii. Rows must ascend since each uses the ones above it, and the diagonal of
    // T must already be set by the factor loop.
    for (std::size_t i = j + 1; i < m_; ++i) {
      double sr = 0.0, si = 0.0;
      for (std::size_t k = j; k < i; ++k) {
        const double ar = lr[i * m_ + k], ai = li[i * m_ + k];
        const double br = tr[k * m_ + j], bi = ti[k * m_ + j];
        sr += ar * br - ai * bi;
        si += ar * bi + ai * br;
      }
      const double q = -tr[i * m_ + i];  // -1 / l_ii
      tr[i * m_ + j] = sr * q;
      ti[i * m_ + j] = si * q;
    }
  }
  Q = 0.0;
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = m; n < m_; ++n) {
      double pr = 0.0, pi = 0.0;
      // T is lower triangular, so rows above n add nothing to the entry (m, n) of T^H T, given m
      // <= n.
      for (std::size_t k = n; k < m_; ++k) {
        const double ar = tr[k * m_ + m], ai = ti[k * m_ + m];
        const double br = tr[k * m_ + n], bi = ti[k * m_ + n];
        // conj(a) b
        pr += ar * br + ai * bi;
        pi += ar * bi - ai * br;
      }
      // ObsSum and ObsDiff already join (m, n) with (n, m), so the upper triangle alone gives the
      // full trace. Adding the lower one would count the pairs twice.
      Q += ObsSum[m * m_ + n] * pr + ObsDiff[m * m_ + n] * pi;
    }
  }
  return true;
}

}  // namespace

// Folds the observed matrix of order 2M into two M by M triangles, so that Q needs just the upper
// half of Z^-1. The real part of a Hermitian inverse is symmetric, so its factors add; the
// imaginary part is antisymmetric, so they subtract. For M = 2, Sum[1] is O[1] + O[11] + O[4] +
// O[14], and Diff[1] is O[9] - O[3] - O[12] + O[6].
void CalcMLMObservedForm(std::int32_t M, const double* O, double* Sum, double* Diff) {
  const std::size_t m_ = static_cast<std::size_t>(M);
  const std::size_t order = 2 * m_;
  auto S = [&](std::size_t m, std::size_t n) {
    return O[m * order + n] + O[(m_ + m) * order + m_ + n];
  };
  auto D = [&](std::size_t m, std::size_t n) {
    return O[(m_ + m) * order + n] - O[m * order + m_ + n];
  };
  for (std::size_t m = 0; m < m_; ++m) {
    for (std::size_t n = 0; n < m_; ++n) {
      const std::size_t at = m * m_ + n;
      if (n < m) {
        Sum[at] = Diff[at] = 0.0;
      } else if (n == m) {
        Sum[at] = S(m, m);
        // The diagonal of a Hermitian inverse has no imaginary part.
        Diff[at] = 0.0;
      } else {
        Sum[at] = S(m, n) + S(n, m);
        Diff[at] = D(m, n) - D(n, m);
      }
    }
  }
}

// Takes finished direction weights, such as Work.WD after CalcMLMSpreadingWeights, with K.NDir + 1
// values. Obs.Sum and Obs.Diff must be the folded form of Obs.Matrix, because the usual path reads
// the first two and the fallback only the matrix.
double MLMLikelihoodOfWeights(const double* wd, double R, std::int32_t nPar, const TMLMGrid& Grid,
                              double Perturbation, const TMLMObserved& Obs, const TMLMKernels& K,
                              TMLMWork& Work) {
  const std::int32_t M = Grid.M;
  const std::int32_t N = Grid.N;
  const double fs = Grid.SampleFreq;
  const double LengthScale = Grid.LengthScale;
  const double* Observed = Obs.Matrix;
  const double* ObsSum = Obs.Sum;
  const double* ObsDiff = Obs.Diff;
  const std::size_t m_ = static_cast<std::size_t>(M);
  const std::size_t nd = static_cast<std::size_t>(K.NDir) + 1;
  const std::size_t mm = m_ * m_;
  // The blocks of all the kernel terms (with kernels of nPar 3 and nPar 2 the mixed and
  // reflected sums are made but not used).
  const std::size_t terms = static_cast<std::size_t>(K.Terms);
  const std::size_t off = m_ * (m_ - 1) / 2;
  // The count must agree with the packing in CalcMLMTransferKernels. Three gauges with three terms
  // have 3 pairs, so 9 blocks, and 9 diagonal rows in 5 blocks: 14 in all, with 28 sums.
  const std::size_t blocks = off * terms + (m_ * terms + 1) / 2;
  if ((nPar >= 3 && terms < 3) || terms < 1 || K.PackedStride < 2 * nd ||
      K.Packed.size() < blocks * K.PackedStride) {
    throw EMarelogError("MLM model arrays do not match the directions");
  }
  // The arrays only grow. Larger ones from an earlier use do no harm, as rows are always addressed
  // with m_ as their length.
  for (TDynamicVector* v : {&Work.ZRe, &Work.ZIm, &Work.LRe, &Work.LIm, &Work.IRe, &Work.IIm}) {
    if (v->size() < mm) v->resize(mm);
  }
  if (Work.Dots.size() < 2 * blocks) Work.Dots.resize(2 * blocks);
  double* dots = Work.Dots.data();
  DotBlocks()(wd, K.Packed.data(), blocks, K.PackedStride, nd, dots);
  double* zr = Work.ZRe.data();
  double* zi = Work.ZIm.data();
  // The model's upper triangle, Z = Re - i Im of the real form (Re, Im; -Im, Re).
  const double R2 = R * R;
  const double* d = dots;                       // real, imaginary of the pairs m < n
  const double* diag = dots + 2 * off * terms;  // real of the diagonal
  for (std::size_t m = 0; m < m_; ++m) {
    double dr = diag[m * terms];
    if (nPar >= 3) dr += R * diag[m * terms + 1] + R2 * diag[m * terms + 2];
    // Perturbation scales the diagonal alone; a value above 1 moves the matrix away from
    // singularity.
    zr[m * m_ + m] = dr * Perturbation;
    zi[m * m_ + m] = 0.0;
    for (std::size_t n = m + 1; n < m_; ++n) {
      double re = d[0], im = d[1];
      if (nPar >= 3) {
        re += R * d[2] + R2 * d[4];
        im += R * d[3] + R2 * d[5];
      }
      // Steps over all the stored terms, also when nPar leaves the mixed and reflected ones out;
      // otherwise the next pair would read the wrong sums.
      d += 2 * terms;
      zr[m * m_ + n] = re;
      zi[m * m_ + n] = -im;
    }
  }
  double* lr = Work.LRe.data();
  double* li = Work.LIm.data();
  double* tr = Work.IRe.data();
  double* ti = Work.IIm.data();
  double prod = 1.0, Q = 0.0;
  bool positive;
  // M from 2 to 8 gets a version with fixed loop bounds. One gauge, or more than 8, takes the
  // general version with the same arithmetic.
  switch (m_) {
#define MARELOG_MLM_ORDER(n)                                                                   \
  case n:                                                                                      \
    positive = CholeskyQuadraticForm<n>(m_, zr, zi, ObsSum, ObsDiff, lr, li, tr, ti, prod, Q); \
    break;
    MARELOG_MLM_ORDER(2)
    MARELOG_MLM_ORDER(3)
    MARELOG_MLM_ORDER(4)
    MARELOG_MLM_ORDER(5)
    MARELOG_MLM_ORDER(6)
    MARELOG_MLM_ORDER(7)
    MARELOG_MLM_ORDER(8)
#undef MARELOG_MLM_ORDER
    default:
      positive = CholeskyQuadraticForm<0>(m_, zr, zi, ObsSum, ObsDiff, lr, li, tr, ti, prod, Q);
  }
  if (!positive) {
    // The real form with the perturbed diagonal, through the LU path.
    const std::size_t order = 2 * m_;
    if (Work.C.size() < order * order) Work.C.resize(order * order);
    for (std::size_t m = 0; m < m_; ++m) {
      for (std::size_t n = 0; n < m_; ++n) {
        // Undoes the sign of zi and takes the lower triangle from the conjugate entry. The
        // diagonal already holds the perturbation and must not be scaled again.
        const double re = m <= n ? zr[m * m_ + n] : zr[n * m_ + m];
        const double im = m <= n ? -zi[m * m_ + n] : zi[n * m_ + m];
        Work.C[m * order + n] = re;
        Work.C[m * order + m_ + n] = im;
        Work.C[(m_ + m) * order + n] = -im;
        Work.C[(m_ + m) * order + m_ + n] = re;
      }
    }
    Work.Matrix.Reserve(static_cast<std::int32_t>(order));
    return LikelihoodOfRealModel(M, N, fs, LengthScale, Observed, Work);
  }
  const double step = 2.0 * kPi * fs / (std::sqrt(LengthScale) * N);
  // The power depends only on the step and M, so it is kept in Work across the evaluations of one
  // grid. Both have to be compared, as either one changes it.
  if (step != Work.DensityStep || M != Work.DensityM) {
    Work.DensityStep = step;
    Work.DensityM = M;
    Work.DensityStepPower = std::pow(step, M);
  }
  // det of the real form = det(Z)^2 = prod^4, so its square root is prod^2.
  const double L = -std::exp(-Q / 2.0) / (prod * prod * Work.DensityStepPower);
  if (!std::isfinite(L)) return kWorst;
  return L;
}

// Evaluates the likelihood through the real matrix of order 2M, from parameters and unpacked
// kernels. Kernels must already belong to the wanted frequency, as the frequency number is not
// used here.
double MLMLikelihood(const TMLMParameters& P, std::int32_t /*I*/, std::int32_t nPar,
                     const TMLMGrid& Grid, double Perturbation, const double* Observed,
                     const TDynamicVector& W, const TMLMKernels& Kernels, TMLMWork& Work) {
  // Too small an exponent s is answered with the worst value, not an exception, so a search that
  // strays there can go on. The test comes first, before Work is touched.
  if (P[1] < 0.1) return kWorst;
  CalcMLMModelMatrix(nPar, Grid.NDir, Grid.M, P, W, Kernels, Work);
  const std::size_t order = 2 * static_cast<std::size_t>(Grid.M);
  // Runs over all 2M places, so both real blocks are scaled alike and the matrix keeps the form of
  // a complex one.
  for (std::size_t k = 0; k < order; ++k) Work.C[k * order + k] *= Perturbation;
  return LikelihoodOfRealModel(Grid.M, Grid.N, Grid.SampleFreq, Grid.LengthScale, Observed, Work);
}

// The root of the second moment of the spreading about its mean, in degrees. The mean is put at
// pi, the middle of the range 0 to 2 pi, so the deviations run from -180 to 180 without a wrap.
double CalcMLMSpreadingDeg(double s, std::int32_t NDir, const TDynamicVector& W) {
  // Exponents below 0.5 are raised to it, so s = 0.1 and s = 0.5 give the same spread.
  const double sp = s < 0.5 ? 0.5 : s;
  const std::size_t nd = static_cast<std::size_t>(NDir) + 1;
  if (W.size() < nd) throw EMarelogError("Simpson weights do not match the directions");
  const double dTheta = 2.0 * kPi / NDir;
  double sum = 0.0;
  for (std::size_t i = 0; i < nd; ++i) {
    const double theta = static_cast<double>(i) * dTheta;
    const double d = (theta - kPi) * 180.0 / kPi;
    sum += W[i] * LonguetHigginsSpreadingS(theta, kPi, sp) * d * d;
  }
  const double v = std::sqrt(dTheta / 3.0 * sum);
  if (!std::isfinite(v)) throw EMarelogError("MLM spreading is not finite");
  return v;
}

// Applies to every thread from its next evaluation on; a sum already running keeps its loops.
void MLMUseLoops(TMLMLoops Loops) { gLoops.store(Loops); }

bool MLMHasFourLaneLoops() { return HasFourLaneLoops(); }

// Looks the spread up by the exact value of s and computes it on a miss. The lock is released
// during the computation, so two threads may both work out the same s; emplace then keeps the
// first entry, and each caller returns its own result.
double TMLMSFromSigma::Forward(double s) {
  {
    const std::lock_guard<std::mutex> lock(Mutex);
    const auto at = Known.find(s);
    if (at != Known.end()) return at->second;
  }
  const double sigma = CalcSigmaFromS(s);
  const std::lock_guard<std::mutex> lock(Mutex);
  Known.emplace(s, sigma);
  return sigma;
}

// Takes no lock itself: Forward locks the mutex at each step, and a std::mutex must not be locked
// twice by one thread.
double TMLMSFromSigma::operator()(double Sigma) {
  // CalcSFromSigma's steps, with the spreads of the parameters met so far kept.
  return CalcSFromSigmaWith(Sigma, 0.01, [this](double s) { return Forward(s); });
}
