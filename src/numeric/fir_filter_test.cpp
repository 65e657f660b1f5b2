#include "numeric/fir_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "numeric/complex_fft.h"
#include "numeric/statistics.h"
#include "numeric/tapering.h"
#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;

TDynamicVector Random(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  TDynamicVector x(n);
  for (double& v : x) v = u(gen);
  return x;
}

// The padded stream that the running filters see: StartPad before, EndPad after the series.
double Padded(const TDynamicVector& x, long long i, double startPad, double endPad) {
  if (i < 0) return startPad;
  if (i >= static_cast<long long>(x.size())) return endPad;
  return x[i];
}

// cos(2 pi bin n / L + phase) over n samples.
TDynamicVector Cosine(int n, int bin, int L, double phase = 0.0) {
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = std::cos(2.0 * kPi * bin * i / L + phase);
  return x;
}

}  // namespace

TEST(FIRFilter, DotProductNeedsEqualLengths) {
  EXPECT_DOUBLE_EQ(VectorDotProduct({1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}), 35.0);
  try {
    VectorDotProduct({1, 2}, {1});
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_EQ(e.Message(),
              "Invalid input to dot product fuction as the length of the two vectors are not "
              "identical");
  }
}

TEST(FIRFilter, MovingAverageKeepsAConstant) {
  TDynamicVector k;
  MovingAverageKernel(5, false, 0.0, k);
  EXPECT_EQ(k, TDynamicVector(5, 0.2));
  TDynamicVector x(40, 3.5);
  bool cancel = false;
  ApplyFIRFilter(k, 3.5, 3.5, x, cancel);
  for (double v : x) EXPECT_NEAR(v, 3.5, 1e-14);
  // Tapered, the weights still sum to 1.
  MovingAverageKernel(21, true, 0.2, k);
  double sum = 0.0;
  for (double v : k) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-14);
  EXPECT_LT(k.front(), k[10]);
}

TEST(FIRFilter, ShiftKernelsCorrelate) {
  const TDynamicVector x{1, 2, 3, 4, 5, 6};
  bool cancel = false;
  struct Case {
    TDynamicVector kernel;
    TDynamicVector expected;
  };
  for (const Case& c : {Case{{0, 1, 0}, {1, 2, 3, 4, 5, 6}},
                        Case{{0, 0, 1}, {2, 3, 4, 5, 6, -9}},    // successor, the last EndPad
                        Case{{1, 0, 0}, {7, 1, 2, 3, 4, 5}},     // predecessor, the first StartPad
                        Case{{0, 0, 1, 0}, {1, 2, 3, 4, 5, 6}},  // even length: centre L div 2
                        Case{{0, 0, 0, 1}, {2, 3, 4, 5, 6, -9}}}) {
    TDynamicVector y = x;
    ApplyFIRFilter(c.kernel, 7.0, -9.0, y, cancel);
    EXPECT_EQ(y, c.expected);
  }
}

TEST(FIRFilter, RunningFilterMatchesItsDefinition) {
  // y[j] = sum h[k] x[j - L div 2 + k] over the padded stream, for odd and even lengths, short
  // kernels (running sum) and long ones (block-wise through the FFT).
  const TDynamicVector x = Random(300, 3);
  bool cancel = false;
  for (int L : {1, 2, 5, 8, 31, 64, 129}) {
    const TDynamicVector h = Random(L, 100 + L);
    TDynamicVector y = x;
    ApplyFIRFilter(h, 0.25, -0.5, y, cancel);
    for (int j = 0; j < 300; ++j) {
      double expected = 0.0;
      for (int k = 0; k < L; ++k) expected += h[k] * Padded(x, j - L / 2 + k, 0.25, -0.5);
      ASSERT_NEAR(y[j], expected, 1e-13) << L << " " << j;
    }
  }
  // Cancel before the start leaves the series; a cancel after an output stops there.
  TDynamicVector y = x;
  cancel = true;
  ApplyFIRFilter({0, 0, 1}, 0, 0, y, cancel);
  EXPECT_EQ(y, x);
}

TEST(FIRFilter, MedianFilter) {
  TDynamicVector x{1, 1, 1, 9, 1, 1, 1};
  bool cancel = false;
  ApplyMedianFilter(3, 1.0, 1.0, x, cancel);
  EXPECT_EQ(x, TDynamicVector(7, 1.0));

  // The sliding window gives the median of the register at every sample, for odd and even
  // windows, with pads at both ends and repeated values.
  TDynamicVector r = Random(200, 9);
  for (int i = 0; i < 200; i += 7) r[i] = 0.5;
  for (int w : {1, 2, 3, 4, 7, 10}) {
    TDynamicVector y = r;
    ApplyMedianFilter(w, -2.0, 3.0, y, cancel);
    const int d = (w - 1) / 2;
    for (int j = 0; j < 200; ++j) {
      TDynamicVector window(w);
      for (int k = 0; k < w; ++k) window[k] = Padded(r, j + d - (w - 1) + k, -2.0, 3.0);
      ASSERT_EQ(y[j], VectorMedian(window, w)) << w << " " << j;
    }
  }
}

// The running median against a sort of every window, on data that stresses the sliding
// structure: random values, heavy ties among a few levels, a constant, a ramp (each new value the
// largest), negative and positive values across zero, and pads that differ from the data. Window
// lengths odd and even, up to and beyond the series length; the windows straddle both pads.
TEST(FIRFilter, RunningMedianEqualsTheSortedWindowEverywhere) {
  struct TCase {
    const char* Name;
    int N;
    std::function<double(int, std::mt19937&)> Value;
  };
  const TCase cases[] = {
      {"random", 1300, [](int, std::mt19937& g) { return std::normal_distribution<double>()(g); }},
      {"ties", 1300,
       [](int, std::mt19937& g) { return 0.25 * std::uniform_int_distribution<int>(-2, 2)(g); }},
      {"constant", 700, [](int, std::mt19937&) { return 0.75; }},
      {"ramp", 900, [](int i, std::mt19937&) { return 0.001 * i - 0.3; }},
      {"short", 5, [](int i, std::mt19937&) { return i % 2 ? -1.0 : 2.0; }},
      {"one", 1, [](int, std::mt19937&) { return 4.0; }},
  };
  for (const TCase& c : cases) {
    std::mt19937 gen(17);
    TDynamicVector x(static_cast<std::size_t>(c.N));
    for (int i = 0; i < c.N; ++i) x[i] = c.Value(i, gen);
    for (int w : {1, 2, 3, 4, 5, 8, 51, 100, 501, 1500}) {
      const double startPad = -0.5, endPad = 0.25;
      TDynamicVector y = x;
      bool cancel = false;
      ApplyMedianFilter(w, startPad, endPad, y, cancel);
      const int d = (w - 1) / 2;
      TDynamicVector window(static_cast<std::size_t>(w));
      for (int j = 0; j < c.N; ++j) {
        for (int k = 0; k < w; ++k) window[k] = Padded(x, j + d - (w - 1) + k, startPad, endPad);
        std::sort(window.begin(), window.end());
        const double expected =
            w % 2 ? window[w / 2] : 0.5 * (window[w / 2 - 1] + window[w / 2]);
        ASSERT_EQ(y[j], expected) << c.Name << " window " << w << " sample " << j;
      }
    }
  }
}

TEST(FIRFilter, DesignedKernelAppliesTheResponse) {
  // A cosine of a bin frequency comes out multiplied by the gain and advanced by the phase, for
  // power-of-two, odd and other even lengths.
  for (int L : {64, 63, 60}) {
    const int bins = L % 2 == 0 ? L / 2 : L / 2 + 1;
    TDynamicVector gain(bins, 1.0), phase(bins, 0.0);
    gain[7] = 0.5;
    phase[7] = 0.3;
    gain[11] = 0.0;
    TDynamicVectorComplex response;
    GainPhaseToComplex(L, gain, phase, response);
    ASSERT_EQ(static_cast<int>(response.size()), bins);
    TDynamicVector kernel;
    ResponseToFIRKernel(response, L, kernel);
    ASSERT_EQ(static_cast<int>(kernel.size()), L);
    bool cancel = false;
    const int n = 6 * L;
    TDynamicVector y = Cosine(n, 7, L);
    ApplyFIRFilter(kernel, 0, 0, y, cancel);
    const TDynamicVector expected = Cosine(n, 7, L, 0.3);
    TDynamicVector z = Cosine(n, 11, L);
    ApplyFIRFilter(kernel, 0, 0, z, cancel);
    TDynamicVector u = Cosine(n, 3, L, 1.0);
    ApplyFIRFilter(kernel, 0, 0, u, cancel);
    const TDynamicVector uExpected = Cosine(n, 3, L, 1.0);
    for (int j = L; j < n - L; ++j) {
      ASSERT_NEAR(y[j], 0.5 * expected[j], 1e-12) << L;
      ASSERT_NEAR(z[j], 0.0, 1e-12) << L;
      ASSERT_NEAR(u[j], uExpected[j], 1e-12) << L;
    }
  }
}

TEST(FIRFilter, BandPassKeepsTheBand) {
  for (int L : {256, 255, 250}) {
    // One bin per Hz.
    const double fs = L;
    TDynamicVector kernel;
    DesignBandPassFilter(L, false, 0.0, fs, 10.0, 30.0, kernel);
    double sum = 0.0;
    for (double v : kernel) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12) << L;  // the mean passes whatever the band
    const int n = 4 * L;
    TDynamicVector x(n), inBand = Cosine(n, 20, L), outBand = Cosine(n, 60, L, 0.4);
    for (int i = 0; i < n; ++i) x[i] = 2.0 + inBand[i] + outBand[i];
    bool cancel = false;
    ApplyFIRFilter(kernel, 2.0, 2.0, x, cancel);
    for (int j = L; j < n - L; ++j) ASSERT_NEAR(x[j], 2.0 + inBand[j], 1e-10) << L << " " << j;

    // The response of the designed kernel is the design.
    TDynamicVector gain, phase;
    KernelFrequencyResponse(kernel, gain, phase);
    ASSERT_EQ(static_cast<int>(gain.size()), L / 2 + 1);
    const int bins = L % 2 == 0 ? L / 2 : L / 2 + 1;
    for (int i = 0; i < bins; ++i) {
      const double want = (i == 0 || (i >= 10 && i <= 30)) ? 1.0 : 0.0;
      ASSERT_NEAR(gain[i], want, 1e-10) << L << " " << i;
    }
  }
  // Tapered, the kernel still sums to 1.
  TDynamicVector tapered;
  DesignBandPassFilter(101, true, 0.1, 50.0, 2.0, 8.0, tapered);
  double sum = 0.0;
  for (double v : tapered) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST(FIRFilter, SymmetricKernelHasZeroPhase) {
  for (int L : {5, 31, 64}) {
    TDynamicVector k(L);
    for (int i = 0; i <= (L - 1) / 2; ++i) k[i] = k[L - 1 - i] = 1.0 / (1 + i);
    if (L % 2 == 0) {
      // Even length centred at L/2: symmetric about L/2 with k[0] free.
      for (int i = 1; i < L / 2; ++i) k[L / 2 - i] = k[L / 2 + i] = 1.0 / (1 + i);
      k[L / 2] = 2.0;
      k[0] = 0.0;
    }
    TDynamicVector gain, phase;
    KernelFrequencyResponse(k, gain, phase);
    EXPECT_EQ(phase[0], 0.0);
    for (std::size_t j = 1; j < phase.size(); ++j) {
      if (gain[j] < 1e-9) continue;
      const double p = std::fabs(phase[j]);
      EXPECT_TRUE(p < 1e-9 || std::fabs(p - kPi) < 1e-9) << L << " " << j << " " << phase[j];
    }
  }
}

TEST(FIRFilter, DynamicAmplificationAtItsEigenfrequency) {
  // 64 bins of 1 Hz; eigenfrequency on bin 5.
  TDynamicVector gain, phase;
  DynamicEnhancementResponse(64, 64.0, 5.0, 0.05, 20.0, gain, phase);
  ASSERT_EQ(gain.size(), 32u);
  EXPECT_EQ(gain[0], 1.0);
  EXPECT_NEAR(gain[5], 2.0 * 0.05, 1e-15);
  EXPECT_NEAR(phase[5], -kPi / 2.0, 1e-15);
  // Below: 1 - r^2 with r = 0.4 and damping; from the cut-off on: nothing.
  EXPECT_NEAR(gain[2], std::hypot(1.0 - 0.16, 0.04), 1e-15);
  EXPECT_EQ(gain[20], 0.0);
  EXPECT_EQ(gain[31], 0.0);

  // The designed kernel multiplies a cosine at the eigenfrequency by 2 zeta and delays it a
  // quarter period.
  TDynamicVector kernel;
  DesignDynamicEnhancementFilter(64, false, 0.0, 64.0, 5.0, 0.05, 20.0, kernel);
  TDynamicVector y = Cosine(640, 5, 64);
  bool cancel = false;
  ApplyFIRFilter(kernel, 0, 0, y, cancel);
  const TDynamicVector expected = Cosine(640, 5, 64, -kPi / 2.0);
  for (int j = 64; j < 640 - 64; ++j) ASSERT_NEAR(y[j], 0.1 * expected[j], 1e-12);
  EXPECT_THROW(DynamicEnhancementResponse(64, 64.0, 0.0, 0.05, 20.0, gain, phase), EMarelogError);
}

TEST(FIRFilter, FrequencyResponseFilter) {
  // 1031 samples are cut to 1026; gain 1 and phase 0 give back the tapered, shortened series.
  const TDynamicVector x = Random(1031, 5);
  TDynamicVector gain(514, 1.0), phase(514, 0.0);
  TDynamicVector y = x;
  bool cancel = false;
  FilterSeriesByFrequencyResponse(20, gain, phase, y, cancel);
  ASSERT_EQ(y.size(), 1026u);
  TDynamicVector tapered(x.begin(), x.begin() + 1026);
  LinearTaper(1026, 20.0 / 1026.0, tapered);
  for (int i = 0; i < 1026; ++i) ASSERT_NEAR(y[i], tapered[i], 1e-9);

  // One bin removed, one halved and advanced.
  const int n = 1000;
  TDynamicVector s(n), a = Cosine(n, 50, n), b = Cosine(n, 120, n);
  for (int i = 0; i < n; ++i) s[i] = 1.0 + a[i] + b[i];
  TDynamicVector g(501, 1.0), p(501, 0.0);
  g[50] = 0.0;
  g[120] = 0.5;
  p[120] = 0.7;
  FilterSeriesByFrequencyResponse(0, g, p, s, cancel);
  ASSERT_EQ(s.size(), 1000u);
  const TDynamicVector bShift = Cosine(n, 120, n, 0.7);
  for (int i = 0; i < n; ++i) ASSERT_NEAR(s[i], 1.0 + 0.5 * bShift[i], 1e-9);

  // A response that does not reach the bins of the series is refused.
  TDynamicVector shortGain(10, 1.0), shortPhase(10, 0.0), t = x;
  EXPECT_THROW(FilterSeriesByFrequencyResponse(0, shortGain, shortPhase, t, cancel), EMarelogError);
}

TEST(FIRFilter, NaNSampleSpoilsOnlyOneKernelLength) {
  // A long kernel is applied through the FFT, but a missing (NaN) sample must not spread over
  // more outputs than the running sum would touch.
  TDynamicVector x = Random(2000, 12);
  x[1000] = std::nan("");
  TDynamicVector kernel(101, 1.0 / 101.0);
  bool cancel = false;
  ApplyFIRFilter(kernel, 0.0, 0.0, x, cancel);
  for (int j = 0; j < 2000; ++j) {
    EXPECT_EQ(std::isnan(x[j]), j >= 950 && j <= 1050) << j;
  }
}

namespace {

// The kernels of a response built as a full complex spectrum and transformed by the complex
// routines: natural order through FFTRadix2 for powers of two, centred through CentredDFT.
TDynamicVector KernelByComplexTransform(const TDynamicVectorComplex& r, int L) {
  const auto conj = [](TComplex z) { return TComplex{z.re, -z.im}; };
  TDynamicVectorComplex x(static_cast<std::size_t>(L));
  TDynamicVector k(static_cast<std::size_t>(L));
  if (IsPowerOfTwo(L)) {
    x[0] = r[0];
    for (int i = 1; i < L / 2; ++i) {
      x[i] = i % 2 == 0 ? r[i] : TComplex{-r[i].re, -r[i].im};
      x[L - i] = conj(x[i]);
    }
    x[L / 2] = conj(r[0]);
    FFTRadix2(x, L, -1);
    for (int n = 0; n < L; ++n) k[n] = x[n].re / L;
    return k;
  }
  const int a = L / 2;
  const int bins = L % 2 == 0 ? L / 2 : L / 2 + 1;
  for (int i = 0; i < bins; ++i) {
    x[a - i] = r[i];
    x[a + i] = conj(r[i]);
  }
  if (L % 2 == 0) x[0] = conj(r[0]);
  CentredDFT(x, L, -1);
  for (int n = 0; n < L; ++n) k[n] = x[n].re;
  return k;
}

}  // namespace

// The real-series transforms behind the kernel design, the kernel's response and the
// frequency-response filter give the values of the complex transforms of the same spectra.
TEST(FIRFilter, RealTransformsMatchTheComplexPath) {
  for (int L : {1, 2, 3, 7, 10, 16, 63, 64, 67, 100, 131, 256}) {
    const int bins = L % 2 == 0 ? L / 2 : L / 2 + 1;
    const auto re = Random(bins, 10 + L), im = Random(bins, 20 + L);
    TDynamicVectorComplex r(static_cast<std::size_t>(bins));
    for (int i = 0; i < bins; ++i) r[i] = {re[i], im[i]};
    TDynamicVector kernel;
    ResponseToFIRKernel(r, L, kernel);
    const auto want = KernelByComplexTransform(r, L);
    for (int n = 0; n < L; ++n) EXPECT_NEAR(kernel[n], want[n], 1e-14) << "L=" << L << " n=" << n;

    TDynamicVector gain, phase;
    KernelFrequencyResponse(want, gain, phase);
    TDynamicVectorComplex x(static_cast<std::size_t>(L));
    for (int n = 0; n < L; ++n) x[n] = {want[n], 0.0};
    FFTAnyLength(x, 1, true);
    for (int j = 0; j <= L / 2; ++j) {
      EXPECT_NEAR(gain[j], std::hypot(x[j].re, x[j].im), 1e-13) << "L=" << L << " j=" << j;
    }
  }
  // The frequency-response filter of an even series against both complex transforms.
  for (int length : {1000, 3000}) {
    const auto series = Random(length, 7);
    const int n = FindFFTLengthWithMostFactors(length, 0.5, false);
    const auto gain = Random(n / 2 + 1, 8), phase = Random(n / 2 + 1, 9);
    auto got = series;
    bool cancel = false;
    FilterSeriesByFrequencyResponse(8, gain, phase, got, cancel);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(n));
    TDynamicVector tapered(series.begin(), series.begin() + n);
    LinearTaper(n, 8.0 / n, tapered);
    TDynamicVectorComplex x(static_cast<std::size_t>(n)), y(x.size()), work(x.size());
    for (int i = 0; i < n; ++i) x[i] = {tapered[i], 0.0};
    MixedRadixFFT(x, y, work, n, cancel);
    for (int j = 1; j <= (n - 1) / 2; ++j) {
      const TComplex v = y[j];
      const double c = gain[j] * std::cos(phase[j]), s = gain[j] * std::sin(phase[j]);
      y[j] = {v.re * c - v.im * s, v.re * s + v.im * c};
      y[n - j] = {y[j].re, -y[j].im};
    }
    MixedRadixFFT(y, x, work, -n, cancel);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], x[i].re, 1e-14) << "n=" << n << " i=" << i;
  }
}
