/*
 * Runs the radix passes of an FFT in portable scalar code and picks which kernel set the program
 * uses. RunPassPortable views the TComplex arrays as Cx and sends a radix that has its own
 * butterfly through RunFixed to PassFixed, any other to PassGeneric, which sums directly over the
 * roots table. The split steps turn a half-length complex transform into the bins of a real one
 * and back. Select tries the AVX-512 set, then AVX2, then the portable one, and keeps the answer
 * in a function-local static.
 */
#include "numeric/fft_kernels.h"

#include <cmath>
#include <numbers>

namespace fft_engine::kernels {

namespace {

// RunPassPortable reinterprets TComplex arrays as arrays of this type, so its layout must stay
// that of TComplex.
struct Cx {
  double re, im;
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, double s) { return {a.re * s, a.im * s}; }
inline Cx Mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// a * conj(b)
inline Cx MulConj(Cx a, Cx b) { return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im}; }
// -i a (forward) or +i a (inverse)
template <bool Inv>
inline Cx RotMinusI(Cx a) {
  if constexpr (Inv) {
    return {-a.im, a.re};
  } else {
    return {a.im, -a.re};
  }
}
template <bool Inv>
inline Cx Twiddle(Cx a, Cx w) {
  if constexpr (Inv) {
    return MulConj(a, w);
  } else {
    return Mul(a, w);
  }
}

}  // namespace
}  // namespace fft_engine::kernels

#include "numeric/fft_butterflies.h"

namespace fft_engine::kernels {
namespace {

// Reads R inputs kk apart and writes R outputs mp * kk apart. With R = 2, mp = 2, kk = 1, the row
// j1 = 1 reads in[2], in[3] and writes out[1], out[3]. Row 0 has by then written out[2], so in and
// out must not overlap.
template <int R, bool Inv, bool Scaled>
void PassFixed(const Cx* in, Cx* out, const Cx* tw, std::size_t mp, std::size_t kk, double s) {
  const std::size_t stride = mp * kk;  // distance between outputs j2 and j2 + 1
  for (std::size_t j1 = 0; j1 < mp; ++j1) {
    const Cx* t = tw + j1 * (R - 1);
    const Cx* src = in + j1 * R * kk;
    Cx* dst = out + j1 * kk;
    // The twiddles of row 0 are exp(0) = 1, so the multiplication is left out.
    if (j1 == 0) {
      for (std::size_t k = 0; k < kk; ++k) {
        Cx x[R];
        for (int q = 0; q < R; ++q) x[q] = src[q * kk + k];
        Butterfly<R, Inv>(x);
        for (int q = 0; q < R; ++q) dst[q * stride + k] = Scaled ? x[q] * s : x[q];
      }
    } else {
      Cx w[R - 1];
      for (int q = 0; q < R - 1; ++q) w[q] = t[q];
      for (std::size_t k = 0; k < kk; ++k) {
        Cx x[R];
        x[0] = src[k];
        for (int q = 1; q < R; ++q) x[q] = Twiddle<Inv>(src[q * kk + k], w[q - 1]);
        Butterfly<R, Inv>(x);
        for (int q = 0; q < R; ++q) dst[q * stride + k] = Scaled ? x[q] * s : x[q];
      }
    }
  }
}

// Any radix: the direct R-point sum, pairing q with R - q so that each product serves two
// outputs.
template <bool Inv>
void PassGeneric(int r, const Cx* in, Cx* out, const Cx* tw, const Cx* roots, std::size_t mp,
                 std::size_t kk, double s, Cx* scratch) {
  const std::size_t stride = mp * kk;
  const std::size_t R = static_cast<std::size_t>(r);
  Cx* x = scratch;
  Cx* y = scratch + R;
  const bool odd = (R % 2) == 1;
  for (std::size_t j1 = 0; j1 < mp; ++j1) {
    const Cx* t = tw + j1 * (R - 1);
    const Cx* src = in + j1 * R * kk;
    Cx* dst = out + j1 * kk;
    for (std::size_t k = 0; k < kk; ++k) {
      x[0] = src[k];
      for (std::size_t q = 1; q < R; ++q) {
        x[q] = j1 == 0 ? src[q * kk + k] : Twiddle<Inv>(src[q * kk + k], t[q - 1]);
      }
      if (odd) {
        // Sums and differences of the pairs (q, R-q).
        const std::size_t h = R / 2;
        Cx y0 = x[0];
        // x[q] becomes the sum and x[R - q] the difference, both computed before either is
        // overwritten. R = 5 gives h = 2 and the pairs (1,4), (2,3); x[0] has no partner.
        for (std::size_t q = 1; q <= h; ++q) {
          const Cx a = x[q] + x[R - q];
          const Cx b = x[q] - x[R - q];
          x[q] = a;
          x[R - q] = b;
          y0 = y0 + a;
        }
        y[0] = y0;
        for (std::size_t j2 = 1; j2 <= h; ++j2) {
          Cx re = x[0];
          Cx im{0.0, 0.0};
          std::size_t idx = 0;
          for (std::size_t q = 1; q <= h; ++q) {
            // idx is j2 * q mod R without a division: both terms are below R, so one subtraction
            // is enough. R = 7, j2 = 3 gives 3, 6, then 9 - 7 = 2.
            idx += j2;
            if (idx >= R) idx -= R;
            const Cx w = roots[idx];  // exp(-2 pi i j2 q / R)
            re = re + x[q] * w.re;
            im = im + x[R - q] * w.im;
          }
          // forward: y = re + i * im_part, with im_part built from w.im = -sin
          Cx rot = Inv ? Cx{im.im, -im.re} : Cx{-im.im, im.re};
          y[j2] = re + rot;
          // Output R - j2 has the same cosines and opposite sines, hence the same re and a negated
          // rot.
          y[R - j2] = re - rot;
        }
      } else {
        // For even R the value q = R / 2 would be its own partner, so the full sum of R terms is
        // formed for each output.
        for (std::size_t j2 = 0; j2 < R; ++j2) {
          Cx acc{0.0, 0.0};
          std::size_t idx = 0;
          for (std::size_t q = 0; q < R; ++q) {
            acc = acc + Twiddle<Inv>(x[q], roots[idx]);
            idx += j2;
            if (idx >= R) idx -= R;
          }
          y[j2] = acc;
        }
      }
      for (std::size_t q = 0; q < R; ++q) dst[q * stride + k] = y[q] * s;
    }
  }
}

template <bool Inv, bool Scaled>
void RunFixed(int radix, const Cx* in, Cx* out, const Cx* tw, std::size_t mp, std::size_t k,
              double s) {
  switch (radix) {
    case 2:
      PassFixed<2, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 3:
      PassFixed<3, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 4:
      PassFixed<4, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 5:
      PassFixed<5, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    case 8:
      PassFixed<8, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
    // Stands for radix 16: RunPassPortable lets only the listed radices through, and its test must
    // match these cases.
    default:
      PassFixed<16, Inv, Scaled>(in, out, tw, mp, k, s);
      break;
  }
}

void RunPassPortable(int radix, bool inverse, const TComplex* in, TComplex* out, const TComplex* tw,
                     std::size_t mp, std::size_t k, double scale, const TComplex* roots,
                     TComplex* scratch) {
  const Cx* i = reinterpret_cast<const Cx*>(in);
  Cx* o = reinterpret_cast<Cx*>(out);
  const Cx* t = reinterpret_cast<const Cx*>(tw);
  if (radix == 2 || radix == 3 || radix == 4 || radix == 5 || radix == 8 || radix == 16) {
    const bool scaled = scale != 1.0;
    if (inverse) {
      scaled ? RunFixed<true, true>(radix, i, o, t, mp, k, scale)
             : RunFixed<true, false>(radix, i, o, t, mp, k, scale);
    } else {
      scaled ? RunFixed<false, true>(radix, i, o, t, mp, k, scale)
             : RunFixed<false, false>(radix, i, o, t, mp, k, scale);
    }
    return;
  }
  const Cx* r = reinterpret_cast<const Cx*>(roots);
  Cx* sc = reinterpret_cast<Cx*>(scratch);
  if (inverse) {
    PassGeneric<true>(radix, i, o, t, r, mp, k, scale, sc);
  } else {
    PassGeneric<false>(radix, i, o, t, r, mp, k, scale, sc);
  }
}

void SplitForwardAll(TComplex* z, const TComplex* w, std::size_t h, double scale) {
  SplitForwardPortable(z, w, h, scale, 1);
}
void SplitInverseAll(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h) {
  SplitInversePortable(x, z, w, h, 1);
}

}  // namespace

// With a = z[j] and b = z[h - j], 2E = a + conj(b) and 2O = -i (a - conj(b)); the bins are E + W O
// at j and conj(E - W O) at h - j. For even h the last pair is a single element, j = h / 2, whose
// two writes agree apart from rounding.
void SplitForwardPortable(TComplex* z, const TComplex* w, std::size_t h, double scale,
                          std::size_t firstJ) {
  const double half = 0.5 * scale;
  for (std::size_t j = firstJ; 2 * j <= h; ++j) {
    const TComplex a = z[j], b = z[h - j];
    const double er = a.re + b.re, ei = a.im - b.im;   // 2 E_j
    const double orr = a.im + b.im, oi = b.re - a.re;  // 2 O_j
    const double tr = w[j].re * orr - w[j].im * oi;
    const double ti = w[j].re * oi + w[j].im * orr;
    z[j] = TComplex{half * (er + tr), half * (ei + ti)};
    z[h - j] = TComplex{half * (er - tr), half * (ti - ei)};
  }
}

// No factor 1/2 is applied, so this undoes the forward step at scale 1 up to a factor of 2. For h
// = 2, j = 1, w[1] = -i, the forward step turns 3 + 4i into 3 - 4i, and this one turns that into 6
// + 8i.
void SplitInversePortable(const TComplex* x, TComplex* z, const TComplex* w, std::size_t h,
                          std::size_t firstJ) {
  for (std::size_t j = firstJ; 2 * j <= h; ++j) {
    const TComplex a = x[j], b = x[h - j];
    const double er = a.re + b.re, ei = a.im - b.im;
    const double dr = a.re - b.re, di = a.im + b.im;
    const double orr = dr * w[j].re + di * w[j].im;  // D conj(W^j)
    const double oi = di * w[j].re - dr * w[j].im;
    z[j] = TComplex{er - oi, ei + orr};
    z[h - j] = TComplex{er + oi, orr - ei};  // conj E' + i conj O'
  }
}

void MultiplyPortable(const TComplex* x, const TComplex* w, TComplex* out, std::size_t n,
                      double scale) {
  for (std::size_t j = 0; j < n; ++j) {
    // Both values are read before out[j] is written, which is what lets out be x or w.
    const TComplex a = x[j], b = w[j];
    const TComplex v{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    out[j] = TComplex{v.re * scale, v.im * scale};
  }
}

const TKernels& Portable() {
  static const TKernels k{&RunPassPortable, "portable", &SplitForwardAll, &SplitInverseAll,
                          &MultiplyPortable};
  return k;
}

const TKernels* Avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  // Both features are checked because the set is compiled for AVX2 and FMA together.
  static const TKernels* set =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? Avx2Set() : nullptr;
  return set;
#else
  return nullptr;
#endif
}

const TKernels* Avx512() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const TKernels* set = Avx2() && __builtin_cpu_supports("avx512f") ? Avx512Set() : nullptr;
  return set;
#else
  return nullptr;
#endif
}

const TKernels& Select() {
  static const TKernels& chosen = []() -> const TKernels& {
    if (const TKernels* wide = Avx512()) return *wide;
    if (const TKernels* avx = Avx2()) return *avx;
    return Portable();
  }();
  return chosen;
}

}  // namespace fft_engine::kernels
