// AVX2 + FMA pass kernels: two complex values per 256-bit register. Along k where a pass has
// K >= 2 (both lanes share the twiddle); across j1 in the last pass (K = 1), where the outputs
// of neighbouring j1 are adjacent. Same butterflies as the portable kernels.
#include <cstddef>
#include <cstdint>

#include "numeric/fft_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace fft_engine::kernels::avx2 {

namespace {

// Two complex values.
struct V2 {
  // Four doubles in memory order: re0, im0, re1, im1.
  __m256d v;
};
// One complex value.
struct V1 {
  __m128d v;
};

inline V2 operator+(V2 a, V2 b) { return {_mm256_add_pd(a.v, b.v)}; }
inline V2 operator-(V2 a, V2 b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline V2 operator*(V2 a, double s) { return {_mm256_mul_pd(a.v, _mm256_set1_pd(s))}; }
inline V1 operator+(V1 a, V1 b) { return {_mm_add_pd(a.v, b.v)}; }
inline V1 operator-(V1 a, V1 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline V1 operator*(V1 a, double s) { return {_mm_mul_pd(a.v, _mm_set1_pd(s))}; }

// -i a (forward) or +i a (inverse).
template <bool Inv>
inline V2 RotMinusI(V2 a) {
  // Swapping re and im and flipping one sign is the whole rotation: forward, (1, 2) becomes (2,
  // 1), then (2, -1), which is -i (1 + 2i). XOR with -0.0 flips the sign bit only.
  const __m256d sw = _mm256_permute_pd(a.v, 0b0101);
  const __m256d sign =
      Inv ? _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0) : _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
  return {_mm256_xor_pd(sw, sign)};
}
template <bool Inv>
inline V1 RotMinusI(V1 a) {
  const __m128d sw = _mm_permute_pd(a.v, 0b01);
  const __m128d sign = Inv ? _mm_setr_pd(-0.0, 0.0) : _mm_setr_pd(0.0, -0.0);
  return {_mm_xor_pd(sw, sign)};
}

// A twiddle split into its duplicated real and imaginary parts.
struct W2 {
  // re holds re0, re0, re1, re1 and im holds im0, im0, im1, im1, so Twiddle can multiply both
  // parts of a value by the same factor.
  __m256d re, im;
};
struct W1 {
  __m128d re, im;
};

inline W2 SplitW(__m256d w) { return {_mm256_movedup_pd(w), _mm256_permute_pd(w, 0b1111)}; }
inline W1 SplitW(__m128d w) { return {_mm_movedup_pd(w), _mm_permute_pd(w, 0b11)}; }

// a * w (forward) or a * conj(w) (inverse).
template <bool Inv>
inline V2 Twiddle(V2 a, const W2& w) {
  // t is (a.im * w.im, a.re * w.im). fmaddsub subtracts it in the real places and adds it in the
  // imaginary ones, giving a * w; fmsubadd does the reverse, giving a * conj(w). The fused step
  // rounds once, so the last bits can differ from the portable product.
  const __m256d t = _mm256_mul_pd(_mm256_permute_pd(a.v, 0b0101), w.im);
  return {Inv ? _mm256_fmsubadd_pd(a.v, w.re, t) : _mm256_fmaddsub_pd(a.v, w.re, t)};
}
template <bool Inv>
inline V1 Twiddle(V1 a, const W1& w) {
  const __m128d t = _mm_mul_pd(_mm_permute_pd(a.v, 0b01), w.im);
  return {Inv ? _mm_fmsubadd_pd(a.v, w.re, t) : _mm_fmaddsub_pd(a.v, w.re, t)};
}

// Unaligned loads, so p may be any element; they rely on im following re directly and on the
// elements being contiguous.
inline V2 Load2(const TComplex* p) { return {_mm256_loadu_pd(&p->re)}; }
inline void Store2(TComplex* p, V2 a) { _mm256_storeu_pd(&p->re, a.v); }
inline V2 Load2Split(const TComplex* lo, const TComplex* hi) {
  return {_mm256_loadu2_m128d(&hi->re, &lo->re)};
}
inline V1 Load1(const TComplex* p) { return {_mm_loadu_pd(&p->re)}; }
inline void Store1(TComplex* p, V1 a) { _mm_storeu_pd(&p->re, a.v); }

}  // namespace
}  // namespace fft_engine::kernels::avx2

#include "numeric/fft_butterflies.h"

namespace fft_engine::kernels::avx2 {
namespace {

// Same index layout as the portable PassFixed, with two butterflies at once. For kk >= 2 the lanes
// are k and k + 1 of one j1; for kk = 1 there is no second k, so they are j1 and j1 + 1.
template <int R, bool Inv, bool Scaled>
void PassAvx(const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp, std::size_t kk,
             double s) {
  const std::size_t stride = mp * kk;
  if (kk >= 2) {
    for (std::size_t j1 = 0; j1 < mp; ++j1) {
      const TComplex* src = in + j1 * R * kk;
      TComplex* dst = out + j1 * kk;
      const TComplex* t = tw + j1 * (R - 1);
      W2 w2[R - 1];
      W1 w1[R - 1];
      for (int q = 0; q < R - 1; ++q) {
        // The twiddle depends on j1 and q but not on k, so it is split once per row and copied to
        // both lanes; w1 is the one-value form for the last odd k. Row 0 is loaded too, so the
        // table must hold its R - 1 entries.
        w2[q] = SplitW(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(&t[q].re)));
        w1[q] = SplitW(_mm_loadu_pd(&t[q].re));
      }
      std::size_t k = 0;
      if (j1 == 0) {
        for (; k + 2 <= kk; k += 2) {
          V2 x[R];
          for (int q = 0; q < R; ++q) x[q] = Load2(src + q * kk + k);
          Butterfly<R, Inv>(x);
          for (int q = 0; q < R; ++q) Store2(dst + q * stride + k, Scaled ? x[q] * s : x[q]);
        }
      } else {
        for (; k + 2 <= kk; k += 2) {
          V2 x[R];
          x[0] = Load2(src + k);
          for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(Load2(src + q * kk + k), w2[q - 1]);
          Butterfly<R, Inv>(x);
          for (int q = 0; q < R; ++q) Store2(dst + q * stride + k, Scaled ? x[q] * s : x[q]);
        }
      }
      // Runs for odd kk: kk = 5 takes k = 0 and 2 in pairs and leaves k = 4. A full register there
      // would reach past the end of the row, and in the last row past the R * mp * kk values of
      // the arrays.
      if (k < kk) {
        V1 x[R];
        x[0] = Load1(src + k);
        for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(Load1(src + q * kk + k), w1[q - 1]);
        Butterfly<R, Inv>(x);
        for (int q = 0; q < R; ++q) Store1(dst + q * stride + k, Scaled ? x[q] * s : x[q]);
      }
    }
    return;
  }
  // K = 1: the inputs of one j1 are adjacent, the outputs of neighbouring j1 are adjacent.
  std::size_t j1 = 0;
  // With R = 4, mp = 4, j1 = 2 the lanes read in[8 + q] and in[12 + q], and each store fills
  // out[4q + 2] and out[4q + 3].
  for (; j1 + 2 <= mp; j1 += 2) {
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    V2 x[R];
    x[0] = Load2Split(a, a + R);
    for (int q = 1; q < R; ++q) {
      // The offset R - 1 leads to the twiddles of row j1 + 1. Row 0 shares its register with row
      // 1, so it is multiplied as well and its table entries must be ones.
      const W2 w = SplitW(_mm256_loadu2_m128d(&ta[q - 1 + (R - 1)].re, &ta[q - 1].re));
      x[q] = Twiddle<Inv>(Load2Split(a + q, a + R + q), w);
    }
    Butterfly<R, Inv>(x);
    for (int q = 0; q < R; ++q) Store2(out + q * mp + j1, Scaled ? x[q] * s : x[q]);
  }
  // Takes the last row of an odd mp, which includes mp = 1, where the loop above does not run at
  // all.
  if (j1 < mp) {
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    V1 x[R];
    x[0] = Load1(a);
    for (int q = 1; q < R; ++q)
      x[q] = Twiddle<Inv>(Load1(a + q), SplitW(_mm_loadu_pd(&ta[q - 1].re)));
    Butterfly<R, Inv>(x);
    for (int q = 0; q < R; ++q) Store1(out + q * mp + j1, Scaled ? x[q] * s : x[q]);
  }
}

// Any odd radix up to kMaxGeneric: the direct sum of the portable kernel (pairs q, R - q) on two
// complex values at a time, along k or, with K = 1, across j1. RC is the radix where it is fixed
// when compiled (7, 11, 13: the loops unroll and the values stay in registers), else 0 and R
// comes at run time.
constexpr std::size_t kMaxGeneric = 64;

// V is V2 or V1, so one body serves the pairs and the leftovers. R must be odd. x is used up: its
// pairs are replaced by sums and differences, so the caller refills it before the next call.
template <bool Inv, std::size_t RC, typename V>
inline void GenericSum(std::size_t r, V* x, V* y, const TComplex* roots) {
  const std::size_t R = RC ? RC : r;
  const std::size_t h = R / 2;
  V y0 = x[0];
  for (std::size_t q = 1; q <= h; ++q) {
    const V a = x[q] + x[R - q];
    const V b = x[q] - x[R - q];
    x[q] = a;
    x[R - q] = b;
    y0 = y0 + a;
  }
  y[0] = y0;
  for (std::size_t j2 = 1; j2 <= h; ++j2) {
    V re = x[0];
    V im = x[0] - x[0];
    std::size_t idx = 0;
    for (std::size_t q = 1; q <= h; ++q) {
      idx += j2;
      if (idx >= R) idx -= R;
      re = re + x[q] * roots[idx].re;
      im = im + x[R - q] * roots[idx].im;
    }
    // roots[].im is the forward sine; i im forward, -i im inverse.
    const V rot = RotMinusI<!Inv>(im);
    y[j2] = re + rot;
    y[R - j2] = re - rot;
  }
}

template <bool Inv, std::size_t RC>
void PassGenericAvx(std::size_t r, const TComplex* in, TComplex* out, const TComplex* tw,
                    const TComplex* roots, std::size_t mp, std::size_t kk, double s) {
  const std::size_t R = RC ? RC : r;
  // Bounds the stack arrays, which take the place of the caller's scratch. R must not exceed kN;
  // with RC = 0 RunPassAvx2 ensures this by its test against kMaxGeneric. x and y then take 2 * 64
  // * 32 = 4096 bytes.
  constexpr std::size_t kN = RC ? RC : kMaxGeneric;
  const std::size_t stride = mp * kk;
  if (kk >= 2) {
    V2 x[kN], y[kN];
    V1 x1[kN], y1[kN];
    for (std::size_t j1 = 0; j1 < mp; ++j1) {
      const TComplex* src = in + j1 * R * kk;
      TComplex* dst = out + j1 * kk;
      const TComplex* t = tw + j1 * (R - 1);
      std::size_t k = 0;
      for (; k + 2 <= kk; k += 2) {
        x[0] = Load2(src + k);
        for (std::size_t q = 1; q < R; ++q) {
          const V2 v = Load2(src + q * kk + k);
          x[q] = j1 == 0 ? v
                         : Twiddle<Inv>(v, SplitW(_mm256_broadcast_pd(
                                               reinterpret_cast<const __m128d*>(&t[q - 1].re))));
        }
        GenericSum<Inv, RC>(R, x, y, roots);
        for (std::size_t q = 0; q < R; ++q) Store2(dst + q * stride + k, y[q] * s);
      }
      if (k < kk) {
        x1[0] = Load1(src + k);
        for (std::size_t q = 1; q < R; ++q) {
          const V1 v = Load1(src + q * kk + k);
          x1[q] = j1 == 0 ? v : Twiddle<Inv>(v, SplitW(_mm_loadu_pd(&t[q - 1].re)));
        }
        GenericSum<Inv, RC>(R, x1, y1, roots);
        for (std::size_t q = 0; q < R; ++q) Store1(dst + q * stride + k, y1[q] * s);
      }
    }
    return;
  }
  V2 x[kN], y[kN];
  std::size_t j1 = 0;
  for (; j1 + 2 <= mp; j1 += 2) {
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    x[0] = Load2Split(a, a + R);
    for (std::size_t q = 1; q < R; ++q) {
      const W2 w = SplitW(_mm256_loadu2_m128d(&ta[q - 1 + (R - 1)].re, &ta[q - 1].re));
      x[q] = Twiddle<Inv>(Load2Split(a + q, a + R + q), w);
    }
    GenericSum<Inv, RC>(R, x, y, roots);
    for (std::size_t q = 0; q < R; ++q) Store2(out + q * mp + j1, y[q] * s);
  }
  if (j1 < mp) {
    V1 x1[kN], y1[kN];
    const TComplex* a = in + j1 * R;
    const TComplex* ta = tw + j1 * (R - 1);
    x1[0] = Load1(a);
    for (std::size_t q = 1; q < R; ++q)
      x1[q] = Twiddle<Inv>(Load1(a + q), SplitW(_mm_loadu_pd(&ta[q - 1].re)));
    GenericSum<Inv, RC>(R, x1, y1, roots);
    for (std::size_t q = 0; q < R; ++q) Store1(out + q * mp + j1, y1[q] * s);
  }
}

template <bool Inv>
void RunGeneric(std::size_t r, const TComplex* in, TComplex* out, const TComplex* tw,
                const TComplex* roots, std::size_t mp, std::size_t k, double s) {
  // The fixed cases give the radix as a template argument, and PassGenericAvx then ignores r; with
  // 0 it takes R from r.
  switch (r) {
    case 7:
      PassGenericAvx<Inv, 7>(r, in, out, tw, roots, mp, k, s);
      break;
    case 11:
      PassGenericAvx<Inv, 11>(r, in, out, tw, roots, mp, k, s);
      break;
    case 13:
      PassGenericAvx<Inv, 13>(r, in, out, tw, roots, mp, k, s);
      break;
    default:
      PassGenericAvx<Inv, 0>(r, in, out, tw, roots, mp, k, s);
      break;
  }
}

template <bool Inv, bool Scaled>
void RunFixed(int radix, const TComplex* in, TComplex* out, const TComplex* tw, std::size_t mp,
              std::size_t k, double s) {
  switch (radix) {
    case 2:
      PassAvx<2, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 3:
      PassAvx<3, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 4:
      PassAvx<4, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 5:
      PassAvx<5, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 8:
      PassAvx<8, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    default:
      PassAvx<16, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
  }
}

void RunPassAvx2(int radix, bool inverse, const TComplex* in, TComplex* out, const TComplex* tw,
                 std::size_t mp, std::size_t k, double scale, const TComplex* roots,
                 TComplex* scratch) {
  if (radix == 2 || radix == 3 || radix == 4 || radix == 5 || radix == 8 || radix == 16) {
    const bool scaled = scale != 1.0;
    if (inverse) {
      scaled ? RunFixed<true, true>(radix, in, out, tw, mp, k, scale)
             : RunFixed<true, false>(radix, in, out, tw, mp, k, scale);
    } else {
      scaled ? RunFixed<false, true>(radix, in, out, tw, mp, k, scale)
             : RunFixed<false, false>(radix, in, out, tw, mp, k, scale);
    }
    return;
  }
  const std::size_t r = static_cast<std::size_t>(radix);
  // GenericSum needs odd r, and the stack arrays hold 64 values, so 63 is the largest radix taken
  // here. Radix 6 or 67, for example, goes to the portable kernel, which is the one that uses
  // scratch.
  if (r % 2 == 1 && r <= kMaxGeneric) {
    if (inverse) {
      RunGeneric<true>(r, in, out, tw, roots, mp, k, scale);
    } else {
      RunGeneric<false>(r, in, out, tw, roots, mp, k, scale);
    }
    return;
  }
  Portable().RunPass(radix, inverse, in, out, tw, mp, k, scale, roots, scratch);
}

// The two values of a register in reversed order.
inline V2 Reverse(V2 a) { return {_mm256_permute2f128_pd(a.v, a.v, 0x01)}; }
inline V2 Conj(V2 a) { return {_mm256_xor_pd(a.v, _mm256_setr_pd(0.0, -0.0, 0.0, -0.0))}; }

// Two pairs per step: j, j + 1 from below and h - j, h - j - 1 from above, while the four do
// not meet; the portable code takes the rest.
void SplitForwardAvx2(TComplex* z, const TComplex* w, std::size_t h, double scale) {
  const double half = 0.5 * scale;
  std::size_t j = 1;
  // The condition says j + 1 < h - j - 1, so the two loads never overlap and the in-place stores
  // hit only values already read. For h = 8, j = 1 handles 1, 2 with 7, 6; at j = 3 the test 8 < 8
  // fails, and the portable code takes (3, 5) and 4.
  for (; 2 * (j + 1) < h; j += 2) {
    const V2 a = Load2(z + j);
    // Loads h - j - 1 and h - j in memory order; reversed, lane 0 holds the partner of j and lane
    // 1 that of j + 1.
    const V2 b = Reverse(Load2(z + h - j - 1));
    const V2 e = a + Conj(b);                    // 2 E
    const V2 o = RotMinusI<false>(a - Conj(b));  // 2 O
    const V2 t = Twiddle<false>(o, SplitW(_mm256_loadu_pd(&w[j].re)));
    Store2(z + j, (e + t) * half);
    Store2(z + h - j - 1, Reverse(Conj(e - t) * half));
  }
  SplitForwardPortable(z, w, h, scale, j);
}

void SplitInverseAvx2(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h) {
  std::size_t j = 1;
  for (; 2 * (j + 1) < h; j += 2) {
    const V2 a = Load2(x + j);
    const V2 b = Reverse(Load2(x + h - j - 1));
    const V2 e = a + Conj(b);
    // Multiplying by conj(W) undoes the forward twiddle. As in the portable step no 1/2 is
    // applied, so both parts of the array carry the same factor.
    const V2 o = Twiddle<true>(a - Conj(b), SplitW(_mm256_loadu_pd(&w[j].re)));
    const V2 io = RotMinusI<true>(o);  // i O'
    Store2(z + j, e + io);
    Store2(z + h - j - 1, Reverse(Conj(e - io)));
  }
  SplitInversePortable(x, z, w, h, j);
}

// Two products per step; the portable code takes an odd last value.
void MultiplyAvx2(const TComplex* x, const TComplex* w, TComplex* out, std::size_t n,
                  double scale) {
  std::size_t j = 0;
  for (; j + 2 <= n; j += 2) {
    const V2 p = Twiddle<false>(Load2(x + j), SplitW(_mm256_loadu_pd(&w[j].re)));
    // Both inputs are loaded before the store, so out may be x or w itself, but not a shifted
    // overlap with them.
    Store2(out + j, scale == 1.0 ? p : p * scale);
  }
  // n - j is 0 or 1: n = 5 leaves one product at j = 4, an even n leaves none.
  MultiplyPortable(x + j, w + j, out + j, n - j, scale);
}

}  // namespace

}  // namespace fft_engine::kernels::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace fft_engine::kernels {

const TKernels* Avx2Set() {
  // Positional initialisers, so their order must follow the fields of TKernels. This function
  // stands after the target options are popped, so the AVX2 target does not apply to it, and
  // taking the addresses runs none of the kernels.
  static constexpr TKernels k{&avx2::RunPassAvx2, "avx2", &avx2::SplitForwardAvx2,
                              &avx2::SplitInverseAvx2, &avx2::MultiplyAvx2};
  return &k;
}

}  // namespace fft_engine::kernels

#else

namespace fft_engine::kernels {
const TKernels* Avx2Set() { return nullptr; }
}  // namespace fft_engine::kernels

#endif
