#pragma once

// The radix-2, 3, 4, 5, 8 and 16 butterflies, written once for every kernel set. Each kernel file
// includes this after its complex vector type V, with V + V, V - V, V * double and
// RotMinusI<Inv>(V) (-i a forward, +i a inverse), so the butterflies are compiled with that
// file's instruction set.

namespace fft_engine::kernels {
namespace {

constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kSin60 = 0.86602540378443864676;
// cos and sin of 2 pi / 5 and 4 pi / 5 as literals: the vector kernel files are compiled for
// instruction sets the processor may lack, so they must run no code before it has been checked.
constexpr double kC1 = 0x1.3c6ef372fe950p-2;
constexpr double kC2 = -0x1.9e3779b97f4a7p-1;
constexpr double kS1 = 0x1.e6f0e134454ffp-1;
constexpr double kS2 = 0x1.2cf2304755a5fp-1;
// cos and sin of pi / 8.
constexpr double kCos8 = 0.92387953251128675613;
constexpr double kSin8 = 0.38268343236508977173;

template <int R, bool Inv, typename V>
inline void Butterfly(V* x) {
  if constexpr (R == 2) {
    const V a = x[0];
    x[0] = a + x[1];
    x[1] = a - x[1];
  } else if constexpr (R == 3) {
    const V t1 = x[1] + x[2];
    const V t2 = x[0] - t1 * 0.5;
    const V t3 = RotMinusI<Inv>(x[1] - x[2]) * kSin60;
    x[0] = x[0] + t1;
    x[1] = t2 + t3;
    x[2] = t2 - t3;
  } else if constexpr (R == 4) {
    const V a0 = x[0] + x[2], a1 = x[0] - x[2];
    const V a2 = x[1] + x[3], a3 = RotMinusI<Inv>(x[1] - x[3]);
    x[0] = a0 + a2;
    x[2] = a0 - a2;
    x[1] = a1 + a3;
    x[3] = a1 - a3;
  } else if constexpr (R == 5) {
    const V a1 = x[1] + x[4], b1 = x[1] - x[4];
    const V a2 = x[2] + x[3], b2 = x[2] - x[3];
    const V r1 = x[0] + a1 * kC1 + a2 * kC2;
    const V r2 = x[0] + a1 * kC2 + a2 * kC1;
    const V i1 = RotMinusI<Inv>(b1 * kS1 + b2 * kS2);
    const V i2 = RotMinusI<Inv>(b1 * kS2 - b2 * kS1);
    x[0] = x[0] + a1 + a2;
    x[1] = r1 + i1;
    x[4] = r1 - i1;
    x[2] = r2 + i2;
    x[3] = r2 - i2;
  } else if constexpr (R == 8) {
    V e[4] = {x[0], x[2], x[4], x[6]};
    V o[4] = {x[1], x[3], x[5], x[7]};
    Butterfly<4, Inv>(e);
    Butterfly<4, Inv>(o);
    const V w1 = (o[1] + RotMinusI<Inv>(o[1])) * kSqrtHalf;
    const V w2 = RotMinusI<Inv>(o[2]);
    const V w3 = (RotMinusI<Inv>(o[3]) - o[3]) * kSqrtHalf;
    x[0] = e[0] + o[0];
    x[4] = e[0] - o[0];
    x[1] = e[1] + w1;
    x[5] = e[1] - w1;
    x[2] = e[2] + w2;
    x[6] = e[2] - w2;
    x[3] = e[3] + w3;
    x[7] = e[3] - w3;
  } else if constexpr (R == 16) {
    // 16 = 4 x 4: the 4-point transforms of x[q1 + 4 q2] over q2 (index k2), the twiddles
    // w^(q1 k2) with w = exp(-/+ 2 pi i / 16), the 4-point transforms over q1 (index k1);
    // output k2 + 4 k1.
    V a[4][4];
    for (int q1 = 0; q1 < 4; ++q1) {
      V t[4] = {x[q1], x[q1 + 4], x[q1 + 8], x[q1 + 12]};
      Butterfly<4, Inv>(t);
      for (int k2 = 0; k2 < 4; ++k2) a[k2][q1] = t[k2];
    }
    // w^1, w^3 and w^9 = -w^1 from cos and sin of pi / 8; w^2, w^6 as in the radix 8; w^4 = -/+ i.
    const auto w1 = [](V v) { return v * kCos8 + RotMinusI<Inv>(v) * kSin8; };
    const auto w2 = [](V v) { return (v + RotMinusI<Inv>(v)) * kSqrtHalf; };
    const auto w3 = [](V v) { return v * kSin8 + RotMinusI<Inv>(v) * kCos8; };
    const auto w6 = [](V v) { return (RotMinusI<Inv>(v) - v) * kSqrtHalf; };
    a[1][1] = w1(a[1][1]);
    a[1][2] = w2(a[1][2]);
    a[1][3] = w3(a[1][3]);
    a[2][1] = w2(a[2][1]);
    a[2][2] = RotMinusI<Inv>(a[2][2]);
    a[2][3] = w6(a[2][3]);
    a[3][1] = w3(a[3][1]);
    a[3][2] = w6(a[3][2]);
    a[3][3] = a[3][3] * -kCos8 - RotMinusI<Inv>(a[3][3]) * kSin8;
    for (int k2 = 0; k2 < 4; ++k2) {
      Butterfly<4, Inv>(a[k2]);
      for (int k1 = 0; k1 < 4; ++k1) x[k2 + 4 * k1] = a[k2][k1];
    }
  }
}

}  // namespace
}  // namespace fft_engine::kernels
