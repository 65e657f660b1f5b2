#include "numeric/hilbert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"
#include "types/errors.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

TEST(Hilbert, KernelIsAntisymmetric) {
  for (int L : {63, 64, 65, 66}) {
    TDynamicVector k;
    DesignHilbertFilter(k, L);
    ASSERT_EQ(static_cast<int>(k.size()), L);
    const int c = L / 2;
    EXPECT_NEAR(k[c], 0.0, 1e-14) << L;
    for (int i = 1; c + i < L && c - i >= 0; ++i) EXPECT_NEAR(k[c + i], -k[c - i], 1e-14) << L;
  }
}

TEST(Hilbert, CosineBecomesSine) {
  const int n = 400;
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = std::cos(2.0 * kPi * 0.05 * i);
  for (int L : {63, 64, 65, 66}) {
    TDynamicVector h;
    bool cancel = false;
    HilbertTransform(x, h, L, n, cancel);
    ASSERT_EQ(static_cast<int>(h.size()), n - (L - 1) / 2);
    // Away from the ends (a kernel length), within 2 % of the amplitude.
    for (int j = L; j < static_cast<int>(h.size()) - L; ++j) {
      ASSERT_NEAR(h[j], std::sin(2.0 * kPi * 0.05 * j), 0.02) << L << " " << j;
    }
  }
}

TEST(Hilbert, GroupinessOfConstantAndModulatedAmplitude) {
  const int n = 20000;
  const int L = 65;
  TDynamicVector x(n);
  bool cancel = false;
  double gf = -1.0;

  // A pure sine: the envelope energy is constant.
  for (int i = 0; i < n; ++i) x[i] = std::sin(2.0 * kPi * 0.05 * i);
  TDynamicVector h;
  HilbertTransform(x, h, L, n, cancel);
  CalcGroupinessFactorTimeSeries(x, h, gf, 400, n, cancel);
  // The energy varies only at the ends, where the transform lacks samples, and by the ripple.
  EXPECT_LT(gf, 0.05);
  EXPECT_LT(h[n / 2], 0.02);  // the gain ripple of a 65-term Hilbert filter
  ASSERT_EQ(h.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(h[n - 1], 0.0);

  // Amplitude 1 + m cos(W t): E = A^2 / 2, so GF = sqrt(2 m^2 + m^4 / 8) / (1 + m^2 / 2).
  const double m = 0.5;
  for (int i = 0; i < n; ++i) {
    x[i] = (1.0 + m * std::cos(2.0 * kPi * i / 1000.0)) * std::cos(2.0 * kPi * 0.05 * i);
  }
  HilbertTransform(x, h, L, n, cancel);
  CalcGroupinessFactorTimeSeries(x, h, gf, 1000, n, cancel);
  EXPECT_NEAR(gf, std::sqrt(2.0 * m * m + m * m * m * m / 8.0) / (1.0 + m * m / 2.0), 0.01);
  // Over one whole modulation period the window spread equals the record's: GF again.
  EXPECT_NEAR(h[n / 2], gf, 0.02);
  // Window 1000: samples 0..499 are not reached, but index 499 takes the first window's value.
  EXPECT_EQ(h[498], 0.0);
  EXPECT_GT(h[499], 0.0);
  EXPECT_EQ(h[n - 500], 0.0);
  EXPECT_GT(h[n - 501], 0.0);
}

TEST(Hilbert, GroupinessWindowLongerThanTheRecord) {
  TDynamicVector x(100), h(100, 0.3);
  for (int i = 0; i < 100; ++i) x[i] = std::sin(0.3 * i);
  double gf = -1.0;
  bool cancel = false;
  CalcGroupinessFactorTimeSeries(x, h, gf, 100, 100, cancel);
  EXPECT_GT(gf, 0.0);
  EXPECT_EQ(h, TDynamicVector(100, 0.0));
}

TEST(Hilbert, ReflectionCoefficientTimeSeries) {
  const int n = 50;
  TDynamicVector inc(n), ref(n);
  for (int i = 0; i < n; ++i) {
    inc[i] = std::sin(0.7 * i) + 0.1;
    ref[i] = 0.4 * inc[i];
  }
  for (int w : {9, 10}) {
    TDynamicVector kr;
    CalcReflectionCoefficientTimeSeries(inc, inc, w, kr);
    ASSERT_EQ(kr.size(), static_cast<std::size_t>(n));
    const int c = w / 2;
    const int firstWritten = w - 1 - c;  // W/2 - 1 for even W
    for (int i = 0; i < n; ++i) {
      const bool inside = i >= firstWritten && i < n - c;
      EXPECT_NEAR(kr[i], inside ? 1.0 : 0.0, 1e-12) << w << " " << i;
    }
    CalcReflectionCoefficientTimeSeries(inc, ref, w, kr);
    EXPECT_NEAR(kr[n / 2], 0.4, 1e-12);
  }
  // No incident energy: 0, not NaN.
  TDynamicVector kr;
  CalcReflectionCoefficientTimeSeries(TDynamicVector(20, 0.0), TDynamicVector(20, 1.0), 5, kr);
  for (double v : kr) EXPECT_EQ(v, 0.0);
  EXPECT_THROW(CalcReflectionCoefficientTimeSeries(inc, ref, 1, kr), EMarelogError);
}

// The kernel through the real inverse transform equals the one of the complex transforms:
// natural order through FFTRadix2 for powers of two, else the natural-order spectrum read by
// the centred transform.
TEST(Hilbert, KernelMatchesTheComplexTransform) {
  for (int L : {2, 3, 7, 10, 31, 64, 100, 101, 128}) {
    TDynamicVectorComplex x(static_cast<std::size_t>(L));
    std::vector<double> want(static_cast<std::size_t>(L));
    if (IsPowerOfTwo(L)) {
      for (int i = 1; i < L / 2; ++i) {
        const double angle = -kPi / 2.0 - i * kPi;
        x[i] = {std::cos(angle), std::sin(angle)};
        x[L - i] = {x[i].re, -x[i].im};
      }
      FFTRadix2(x, L, -1);
      for (int n = 0; n < L; ++n) want[n] = x[n].re / L;
    } else {
      const int half = L % 2 == 1 ? (L - 1) / 2 : L / 2;
      for (int i = 1; i <= half; ++i) {
        x[i] = {0.0, -1.0};
        x[L - i] = {0.0, 1.0};
      }
      if (L % 2 == 0) x[L / 2] = {0.0, 0.0};
      CentredDFT(x, L, -1);
      for (int n = 0; n < L; ++n) want[n] = x[n].re;
    }
    TDynamicVector kernel;
    DesignHilbertFilter(kernel, L);
    for (int n = 0; n < L; ++n) EXPECT_NEAR(kernel[n], want[n], 1e-14) << "L=" << L << " n=" << n;
  }
}
