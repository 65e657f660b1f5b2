// AVX-512 pass kernels: four complex values per 512-bit register, along k for the passes whose
// K is a multiple of 4 (the early passes of most lengths) and across four neighbouring j1 for a
// last pass (K = 1) of radix 4 or 8; the generic odd radices along k for K >= 4 and across j1
// for K = 1, the last values of a row in part of a register (radices 7, 11 and 13 compiled for
// their radix, the sums with fused multiply-adds), and the split steps of the real transforms four
// pairs at a time. Every other pass is the AVX2 kernel. The butterflies of the fixed radices are
// those of the AVX2 and portable kernels, in the same operation order.
#include <algorithm>
#include <cstddef>

#include "numeric/fft_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#if !defined(__clang__)
// GCC 12's _mm512_shuffle_f64x2 starts from an undefined register and warns that it may be used
// uninitialized; every lane of it is overwritten.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")
#endif

namespace fft_engine::kernels::avx512 {

namespace {

// Four complex values.
struct V4 {
  __m512d v;
};

inline V4 operator+(V4 a, V4 b) { return {_mm512_add_pd(a.v, b.v)}; }
inline V4 operator-(V4 a, V4 b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline V4 operator*(V4 a, double s) { return {_mm512_mul_pd(a.v, _mm512_set1_pd(s))}; }

// -i a (forward) or +i a (inverse): swap re and im, then flip one sign (integer xor, which
// AVX-512F has for 512-bit registers).
template <bool Inv>
inline V4 RotMinusI(V4 a) {
  const __m512d sw = _mm512_permute_pd(a.v, 0b01010101);
  const __m512i sign =
      Inv ? _mm512_castpd_si512(_mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0))
          : _mm512_castpd_si512(_mm512_setr_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0));
  return {_mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(sw), sign))};
}

// One twiddle in all four lanes, split into its duplicated real and imaginary parts.
struct W4 {
  __m512d re, im;
};
inline W4 SplitW(const TComplex& t) {
  const __m512d w = _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(&t.re))));
  return {_mm512_movedup_pd(w), _mm512_permute_pd(w, 0b11111111)};
}

// a * w (forward) or a * conj(w) (inverse).
template <bool Inv>
inline V4 Twiddle(V4 a, const W4& w) {
  const __m512d t = _mm512_mul_pd(_mm512_permute_pd(a.v, 0b01010101), w.im);
  return {Inv ? _mm512_fmsubadd_pd(a.v, w.re, t) : _mm512_fmaddsub_pd(a.v, w.re, t)};
}

inline V4 Load4(const TComplex* p) { return {_mm512_loadu_pd(&p->re)}; }
inline void Store4(TComplex* p, V4 a) { _mm512_storeu_pd(&p->re, a.v); }

}  // namespace
}  // namespace fft_engine::kernels::avx512

#include "numeric/fft_butterflies.h"

namespace fft_engine::kernels::avx512 {
namespace {

// The first n (1 .. 4) complex values at p, zeros in the other lanes; stores of the first n.
inline __mmask8 LaneMask(std::size_t n) { return static_cast<__mmask8>((1u << (2 * n)) - 1); }
inline V4 LoadFirst(const TComplex* p, __mmask8 m) { return {_mm512_maskz_loadu_pd(m, &p->re)}; }
inline void StoreFirst(TComplex* p, V4 a, __mmask8 m) { _mm512_mask_storeu_pd(&p->re, m, a.v); }

// Lane i of p[i step] for i < n, the last of them repeated in the lanes beyond.
inline __m512d LoadStrided(const TComplex* p, std::size_t step, std::size_t n) {
  const std::size_t i1 = n > 1 ? 1 : 0, i2 = n > 2 ? 2 : i1, i3 = n > 3 ? 3 : i2;
  const __m256d lo = _mm256_loadu2_m128d(&p[i1 * step].re, &p[0].re);
  const __m256d hi = _mm256_loadu2_m128d(&p[i3 * step].re, &p[i2 * step].re);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
}
inline W4 SplitWStrided(const TComplex* t, std::size_t step, std::size_t n) {
  const __m512d w = LoadStrided(t, step, n);
  return {_mm512_movedup_pd(w), _mm512_permute_pd(w, 0b11111111)};
}

// A pass with K >= 4: four values of k at a time, the last 1 to 3 of a row in part of a register.
template <int R, bool Inv, bool Scaled>
void PassAvx512(const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
                std::size_t kk, double s) {
  const std::size_t stride = mp * kk;
  for (std::size_t j1 = 0; j1 < mp; ++j1) {
    const TComplex* src = in + j1 * R * kk;
    TComplex* dst = out + j1 * kk;
    const std::size_t whole = kk & ~std::size_t{3};
    const __mmask8 m = LaneMask(kk - whole);
    if (j1 == 0) {
      for (std::size_t k = 0; k < whole; k += 4) {
        V4 x[R];
        for (int q = 0; q < R; ++q) x[q] = Load4(src + q * kk + k);
        Butterfly<R, Inv>(x);
        for (int q = 0; q < R; ++q) Store4(dst + q * stride + k, Scaled ? x[q] * s : x[q]);
      }
      if (whole < kk) {
        V4 x[R];
        for (int q = 0; q < R; ++q) x[q] = LoadFirst(src + q * kk + whole, m);
        Butterfly<R, Inv>(x);
        for (int q = 0; q < R; ++q)
          StoreFirst(dst + q * stride + whole, Scaled ? x[q] * s : x[q], m);
      }
      continue;
    }
    const TComplex* t = tw + j1 * (R - 1);
    W4 w[R - 1];
    for (int q = 0; q < R - 1; ++q) w[q] = SplitW(t[q]);
    for (std::size_t k = 0; k < whole; k += 4) {
      V4 x[R];
      x[0] = Load4(src + k);
      for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(Load4(src + q * kk + k), w[q - 1]);
      Butterfly<R, Inv>(x);
      for (int q = 0; q < R; ++q) Store4(dst + q * stride + k, Scaled ? x[q] * s : x[q]);
    }
    if (whole < kk) {
      V4 x[R];
      x[0] = LoadFirst(src + whole, m);
      for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(LoadFirst(src + q * kk + whole, m), w[q - 1]);
      Butterfly<R, Inv>(x);
      for (int q = 0; q < R; ++q) StoreFirst(dst + q * stride + whole, Scaled ? x[q] * s : x[q], m);
    }
  }
}

// A last pass (K = 1) with mp >= 4 of radix 2, 3 or 5, or of 4 or 8 where mp is no multiple of
// 4: four neighbouring j1 at a time, the last 1 to 3 in part of a register.
template <int R, bool Inv, bool Scaled>
void PassAvx512Across(const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
                      double s) {
  for (std::size_t j1 = 0; j1 < mp; j1 += 4) {
    const std::size_t n = std::min<std::size_t>(4, mp - j1);
    const __mmask8 m = LaneMask(n);
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    V4 x[R];
    x[0] = {LoadStrided(a, R, n)};
    for (int q = 1; q < R; ++q)
      x[q] = Twiddle<Inv>({LoadStrided(a + q, R, n)}, SplitWStrided(ta + (q - 1), R - 1, n));
    Butterfly<R, Inv>(x);
    for (int q = 0; q < R; ++q) StoreFirst(out + q * mp + j1, Scaled ? x[q] * s : x[q], m);
  }
}

// Four twiddles t[0], t[step], t[2 step], t[3 step], one per lane, split.
inline W4 SplitW4(const TComplex* t, std::size_t step) {
  const __m256d lo = _mm256_loadu2_m128d(&t[step].re, &t[0].re);
  const __m256d hi = _mm256_loadu2_m128d(&t[3 * step].re, &t[2 * step].re);
  const __m512d w = _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
  return {_mm512_movedup_pd(w), _mm512_permute_pd(w, 0b11111111)};
}

// Rows r[i] = (r[i]_0, r[i]_1, r[i]_2, r[i]_3) of complex values become columns:
// c[q] = (r[0]_q, r[1]_q, r[2]_q, r[3]_q).
inline void Transpose4(const V4* r, V4* c) {
  const __m512d t0 = _mm512_shuffle_f64x2(r[0].v, r[1].v, 0x44);
  const __m512d t1 = _mm512_shuffle_f64x2(r[0].v, r[1].v, 0xEE);
  const __m512d t2 = _mm512_shuffle_f64x2(r[2].v, r[3].v, 0x44);
  const __m512d t3 = _mm512_shuffle_f64x2(r[2].v, r[3].v, 0xEE);
  c[0] = {_mm512_shuffle_f64x2(t0, t2, 0x88)};
  c[1] = {_mm512_shuffle_f64x2(t0, t2, 0xDD)};
  c[2] = {_mm512_shuffle_f64x2(t1, t3, 0x88)};
  c[3] = {_mm512_shuffle_f64x2(t1, t3, 0xDD)};
}

// The last pass (K = 1) of radix 4 or 8 with mp a multiple of 4: the inputs of four neighbouring
// j1 (4 R adjacent values) are loaded whole and transposed so that lane i holds j1 + i; the
// outputs of neighbouring j1 are adjacent.
template <int R, bool Inv, bool Scaled>
void PassAvx512K1(const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp, double s) {
  static_assert(R == 4 || R == 8 || R == 16);
  for (std::size_t j1 = 0; j1 < mp; j1 += 4) {
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    V4 x[R];
    for (int h = 0; h < R / 4; ++h) {
      V4 rows[4];
      for (int i = 0; i < 4; ++i) rows[i] = Load4(a + i * R + 4 * h);
      Transpose4(rows, x + 4 * h);
    }
    for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(x[q], SplitW4(ta + (q - 1), R - 1));
    Butterfly<R, Inv>(x);
    for (int q = 0; q < R; ++q) Store4(out + q * mp + j1, Scaled ? x[q] * s : x[q]);
  }
}

// Any odd radix up to kMaxGeneric: the direct sum of the AVX2 kernel (pairs q, R - q) on four
// complex values at a time, along k (K a multiple of 4) or, with K = 1, across four neighbouring
// j1. RC is the radix where it is fixed when compiled (7, 11, 13: the loops unroll and the values
// stay in registers), else 0 and R comes at run time.
constexpr std::size_t kMaxGeneric = 64;

inline V4 MulAdd(V4 a, double s, V4 c) { return {_mm512_fmadd_pd(a.v, _mm512_set1_pd(s), c.v)}; }

template <bool Inv, std::size_t RC>
inline void GenericSum(std::size_t r, V4* x, V4* y, const TComplex* roots) {
  const std::size_t R = RC ? RC : r;
  const std::size_t h = R / 2;
  V4 y0 = x[0];
  for (std::size_t q = 1; q <= h; ++q) {
    const V4 a = x[q] + x[R - q];
    const V4 b = x[q] - x[R - q];
    x[q] = a;
    x[R - q] = b;
    y0 = y0 + a;
  }
  y[0] = y0;
  for (std::size_t j2 = 1; j2 <= h; ++j2) {
    V4 re = x[0];
    V4 im = MulAdd(x[R - 1], roots[j2].im, x[0] - x[0]);
    re = MulAdd(x[1], roots[j2].re, re);
    std::size_t idx = j2;
    for (std::size_t q = 2; q <= h; ++q) {
      idx += j2;
      if (idx >= R) idx -= R;
      re = MulAdd(x[q], roots[idx].re, re);
      im = MulAdd(x[R - q], roots[idx].im, im);
    }
    // roots[].im is the forward sine; i im forward, -i im inverse.
    const V4 rot = RotMinusI<!Inv>(im);
    y[j2] = re + rot;
    y[R - j2] = re - rot;
  }
}

// The generic pass with K >= 4 (along k, the last 1 to 3 values of each row in part of a
// register) or K = 1 and mp >= 4 (across four j1, the last 1 to 3 j1 likewise).
template <bool Inv, std::size_t RC>
void PassGenericAvx512(std::size_t r, const TComplex* in, TComplex* out, const TComplex* tw,
                       const TComplex* roots, std::size_t mp, std::size_t kk, double s) {
  const std::size_t R = RC ? RC : r;
  constexpr std::size_t kN = RC ? RC : kMaxGeneric;
  V4 x[kN], y[kN];
  if (kk > 1) {
    const std::size_t stride = mp * kk;
    const std::size_t whole = kk & ~std::size_t{3};
    const __mmask8 tail = LaneMask(kk - whole);
    for (std::size_t j1 = 0; j1 < mp; ++j1) {
      const TComplex* src = in + j1 * R * kk;
      TComplex* dst = out + j1 * kk;
      const TComplex* t = tw + j1 * (R - 1);
      for (std::size_t k = 0; k < kk; k += 4) {
        const __mmask8 m = k < whole ? static_cast<__mmask8>(0xFF) : tail;
        x[0] = LoadFirst(src + k, m);
        for (std::size_t q = 1; q < R; ++q) {
          const V4 v = LoadFirst(src + q * kk + k, m);
          x[q] = j1 == 0 ? v : Twiddle<Inv>(v, SplitW(t[q - 1]));
        }
        GenericSum<Inv, RC>(R, x, y, roots);
        for (std::size_t q = 0; q < R; ++q) StoreFirst(dst + q * stride + k, y[q] * s, m);
      }
    }
    return;
  }
  for (std::size_t j1 = 0; j1 < mp; j1 += 4) {
    const std::size_t n = std::min<std::size_t>(4, mp - j1);
    const __mmask8 m = LaneMask(n);
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    x[0] = {LoadStrided(a, R, n)};
    for (std::size_t q = 1; q < R; ++q)
      x[q] = Twiddle<Inv>({LoadStrided(a + q, R, n)}, SplitWStrided(ta + (q - 1), R - 1, n));
    GenericSum<Inv, RC>(R, x, y, roots);
    for (std::size_t q = 0; q < R; ++q) StoreFirst(out + q * mp + j1, y[q] * s, m);
  }
}

template <bool Inv>
void RunGeneric(std::size_t r, const TComplex* in, TComplex* out, const TComplex* tw,
                const TComplex* roots, std::size_t mp, std::size_t k, double s) {
  switch (r) {
    case 7:
      PassGenericAvx512<Inv, 7>(r, in, out, tw, roots, mp, k, s);
      break;
    case 11:
      PassGenericAvx512<Inv, 11>(r, in, out, tw, roots, mp, k, s);
      break;
    case 13:
      PassGenericAvx512<Inv, 13>(r, in, out, tw, roots, mp, k, s);
      break;
    default:
      PassGenericAvx512<Inv, 0>(r, in, out, tw, roots, mp, k, s);
      break;
  }
}

template <bool Inv, bool Scaled>
void RunLast(int radix, const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
             double s) {
  if (radix == 4) {
    PassAvx512K1<4, Inv, Scaled>(in, out, tw, mp, s);
  } else if (radix == 8) {
    PassAvx512K1<8, Inv, Scaled>(in, out, tw, mp, s);
  } else {
    PassAvx512K1<16, Inv, Scaled>(in, out, tw, mp, s);
  }
}

template <bool Inv, bool Scaled>
void RunAcross(int radix, const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
               double s) {
  switch (radix) {
    case 2:
      PassAvx512Across<2, Inv, Scaled>(in, out, tw, mp, s);
      break;
    case 3:
      PassAvx512Across<3, Inv, Scaled>(in, out, tw, mp, s);
      break;
    case 4:
      PassAvx512Across<4, Inv, Scaled>(in, out, tw, mp, s);
      break;
    case 5:
      PassAvx512Across<5, Inv, Scaled>(in, out, tw, mp, s);
      break;
    default:
      PassAvx512Across<8, Inv, Scaled>(in, out, tw, mp, s);
      break;
  }
}

template <bool Inv, bool Scaled>
void RunFixed(int radix, const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
              std::size_t k, double s) {
  switch (radix) {
    case 2:
      PassAvx512<2, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 3:
      PassAvx512<3, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 4:
      PassAvx512<4, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 5:
      PassAvx512<5, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    default:
      PassAvx512<8, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
  }
}

void RunPassAvx512(int radix, bool inverse, const TComplex* in, TComplex* out, const TComplex* tw,
                   std::size_t mp, std::size_t k, double scale, const TComplex* roots,
                   TComplex* scratch) {
  const bool scaled = scale != 1.0;
  if (k == 1 && (radix == 4 || radix == 8 || radix == 16) && mp % 4 == 0) {
    if (inverse) {
      scaled ? RunLast<true, true>(radix, in, out, tw, mp, scale)
             : RunLast<true, false>(radix, in, out, tw, mp, scale);
    } else {
      scaled ? RunLast<false, true>(radix, in, out, tw, mp, scale)
             : RunLast<false, false>(radix, in, out, tw, mp, scale);
    }
    return;
  }
  // Radix 16 (only ever a last pass) has the kernel above; any other pass of 16 is the AVX2
  // kernel.
  const bool fixed = radix == 2 || radix == 3 || radix == 4 || radix == 5 || radix == 8;
  const std::size_t r = static_cast<std::size_t>(radix);
  if (!fixed && r % 2 == 1 && r <= kMaxGeneric && (k >= 4 || (k == 1 && mp >= 4))) {
    if (inverse) {
      RunGeneric<true>(r, in, out, tw, roots, mp, k, scale);
    } else {
      RunGeneric<false>(r, in, out, tw, roots, mp, k, scale);
    }
    return;
  }
  if (fixed && k == 1 && mp >= 4) {
    if (inverse) {
      scaled ? RunAcross<true, true>(radix, in, out, tw, mp, scale)
             : RunAcross<true, false>(radix, in, out, tw, mp, scale);
    } else {
      scaled ? RunAcross<false, true>(radix, in, out, tw, mp, scale)
             : RunAcross<false, false>(radix, in, out, tw, mp, scale);
    }
    return;
  }
  if (!fixed || k < 4) {
    Avx2Set()->RunPass(radix, inverse, in, out, tw, mp, k, scale, roots, scratch);
    return;
  }
  if (inverse) {
    scaled ? RunFixed<true, true>(radix, in, out, tw, mp, k, scale)
           : RunFixed<true, false>(radix, in, out, tw, mp, k, scale);
  } else {
    scaled ? RunFixed<false, true>(radix, in, out, tw, mp, k, scale)
           : RunFixed<false, false>(radix, in, out, tw, mp, k, scale);
  }
}

// The four values of a register in reversed order, and their conjugates.
inline V4 Reverse(V4 a) { return {_mm512_shuffle_f64x2(a.v, a.v, 0x1B)}; }
inline V4 Conj(V4 a) {
  const __m512i sign =
      _mm512_castpd_si512(_mm512_setr_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0));
  return {_mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a.v), sign))};
}
// The four twiddles t[0 .. 3], one per lane, split.
inline W4 SplitWAdjacent(const TComplex* t) {
  const __m512d w = _mm512_loadu_pd(&t->re);
  return {_mm512_movedup_pd(w), _mm512_permute_pd(w, 0b11111111)};
}

// The split steps of the AVX2 set with four pairs per step: j .. j + 3 from below and
// h - j - 3 .. h - j from above, while the eight do not meet; the portable code takes the rest.
void SplitForwardAvx512(TComplex* z, const TComplex* w, std::size_t h, double scale) {
  const double half = 0.5 * scale;
  std::size_t j = 1;
  for (; 2 * (j + 3) < h; j += 4) {
    const V4 a = Load4(z + j);
    const V4 b = Reverse(Load4(z + h - j - 3));
    const V4 e = a + Conj(b);                    // 2 E
    const V4 o = RotMinusI<false>(a - Conj(b));  // 2 O
    const V4 t = Twiddle<false>(o, SplitWAdjacent(w + j));
    Store4(z + j, (e + t) * half);
    Store4(z + h - j - 3, Reverse(Conj(e - t) * half));
  }
  SplitForwardPortable(z, w, h, scale, j);
}

void SplitInverseAvx512(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h) {
  std::size_t j = 1;
  for (; 2 * (j + 3) < h; j += 4) {
    const V4 a = Load4(x + j);
    const V4 b = Reverse(Load4(x + h - j - 3));
    const V4 e = a + Conj(b);
    const V4 o = Twiddle<true>(a - Conj(b), SplitWAdjacent(w + j));
    const V4 io = RotMinusI<true>(o);  // i O'
    Store4(z + j, e + io);
    Store4(z + h - j - 3, Reverse(Conj(e - io)));
  }
  SplitInversePortable(x, z, w, h, j);
}

void MultiplyAvx512(const TComplex* x, const TComplex* w, TComplex* out, std::size_t n,
                    double scale) {
  Avx2Set()->Multiply(x, w, out, n, scale);
}

}  // namespace
}  // namespace fft_engine::kernels::avx512

namespace fft_engine::kernels {

const TKernels* Avx512Set() {
  static constexpr TKernels k{&avx512::RunPassAvx512, "avx512", &avx512::SplitForwardAvx512,
                              &avx512::SplitInverseAvx512, &avx512::MultiplyAvx512};
  return Avx2Set() ? &k : nullptr;
}

}  // namespace fft_engine::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace fft_engine::kernels {
const TKernels* Avx512Set() { return nullptr; }
}  // namespace fft_engine::kernels

#endif
