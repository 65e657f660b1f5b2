#include "numeric/fir_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "numeric/complex_fft.h"
#include "numeric/record_extension.h"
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
        const double expected = w % 2 ? window[w / 2] : 0.5 * (window[w / 2 - 1] + window[w / 2]);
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
    EXPECT_NEAR(sum, 0.0, 1e-12) << L;  // a lower cut-off stops zero frequency
    const int n = 4 * L;
    TDynamicVector x(n), inBand = Cosine(n, 20, L), outBand = Cosine(n, 60, L, 0.4);
    for (int i = 0; i < n; ++i) x[i] = 2.0 + inBand[i] + outBand[i];
    bool cancel = false;
    ApplyFIRFilter(kernel, 2.0, 2.0, x, cancel);
    for (int j = L; j < n - L; ++j) ASSERT_NEAR(x[j], inBand[j], 1e-10) << L << " " << j;

    // The response of the designed kernel is the design, zero at Nyquist for even lengths.
    TDynamicVector gain, phase;
    KernelFrequencyResponse(kernel, gain, phase);
    ASSERT_EQ(static_cast<int>(gain.size()), L / 2 + 1);
    for (int i = 0; i <= L / 2; ++i) {
      const double want = (i >= 10 && i <= 30) ? 1.0 : 0.0;
      ASSERT_NEAR(gain[i], want, 1e-10) << L << " " << i;
    }
  }
  // Without a lower cut-off (a low-pass) the mean passes; tapering keeps the sum.
  for (const double fLow : {0.0, -1.0}) {
    TDynamicVector lowPass;
    DesignBandPassFilter(101, true, 0.1, 50.0, fLow, 8.0, lowPass);
    double sum = 0.0;
    for (double v : lowPass) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  TDynamicVector tapered;
  DesignBandPassFilter(101, true, 0.1, 50.0, 2.0, 8.0, tapered);
  double sum = 0.0;
  for (double v : tapered) sum += v;
  EXPECT_NEAR(sum, 0.0, 1e-12);
}

namespace {

// |H(f)| of a kernel applied by correlation, summed directly at any frequency (not only at the
// design bins).
double GainAt(const TDynamicVector& h, double f, double fs) {
  double re = 0.0, im = 0.0;
  for (std::size_t k = 0; k < h.size(); ++k) {
    const double w = 2.0 * kPi * f * static_cast<double>(k) / fs;
    re += h[k] * std::cos(w);
    im += h[k] * std::sin(w);
  }
  return std::hypot(re, im);
}

}  // namespace

TEST(FIRFilter, BandPassStopsNearZeroFrequencyAndNyquist) {
  // 100 Hz, the pass band 0.3-1.5 Hz (and a 0.3 Hz high-pass): long kernels, plain and tapered,
  // odd and even, must stop what lies below the band, pass its middle and stop Nyquist.
  struct Case {
    int L;
    bool taper;
    double fHigh;
  };
  for (const Case c : {Case{4001, false, 1.5}, Case{4001, true, 1.5}, Case{8001, true, 1.5},
                       Case{4000, true, 1.5}, Case{4096, false, 1.5}, Case{4001, true, 1e99}}) {
    TDynamicVector h;
    DesignBandPassFilter(c.L, c.taper, 0.1, 100.0, 0.3, c.fHigh, h);
    const std::string what = "L=" + std::to_string(c.L) + (c.taper ? " tapered" : "");
    EXPECT_LE(GainAt(h, 0.0, 100.0), 1e-9) << what;
    EXPECT_LE(GainAt(h, 0.02, 100.0), 0.01) << what;
    EXPECT_LE(GainAt(h, 0.05, 100.0), 0.02) << what;
    EXPECT_NEAR(GainAt(h, 0.8, 100.0), 1.0, 0.02) << what;
    if (c.fHigh < 50.0) {
      EXPECT_LE(GainAt(h, 50.0, 100.0), c.L % 2 == 0 ? 1e-9 : 1e-5) << what;
      EXPECT_LE(GainAt(h, 5.0, 100.0), 0.01) << what;
    }
  }
}

TEST(FIRFilter, EvenKernelsStopNyquist) {
  // Any designed response: the Nyquist bin of an even length is stopped, for powers of two and
  // other even lengths, band-pass and dynamic amplification alike.
  for (int L : {64, 1024, 1000, 60}) {
    TDynamicVector h;
    DesignBandPassFilter(L, false, 0.0, 100.0, 0.0, 40.0, h);
    EXPECT_LE(GainAt(h, 50.0, 100.0), 1e-10) << L;
    DesignDynamicEnhancementFilter(L, false, 0.0, 100.0, 10.0, 0.05, 60.0, h);
    EXPECT_LE(GainAt(h, 50.0, 100.0), 1e-10) << L;
  }
}

TEST(FIRFilter, BandTooNarrowForTheKernelIsNamed) {
  struct Case {
    std::int64_t L;
    double fs, fLow, fHigh;
    std::int64_t need;  // 0: no band
  };
  // fs / L must not exceed the band's width nor its lower cut-off.
  for (const Case c : {Case{51, 100.0, 0.3, 1.5, 334}, Case{4001, 100.0, 0.3, 1.5, 334},
                       Case{40, 100.0, -1.0, 2.0, 50}, Case{51, 100.0, -1.0, 2.0, 50},
                       Case{51, 100.0, 0.3, 1e99, 334}, Case{101, 100.0, 10.0, 11.0, 100},
                       Case{51, 100.0, 2.0, 1.0, 0}}) {
    EXPECT_EQ(BandPassFilterLengthNeeded(c.fs, c.fLow, c.fHigh), c.need) << c.L;
    const std::string problem = BandPassFilterLengthProblem(c.L, c.fs, c.fLow, c.fHigh);
    if (c.need == 0 || c.L >= c.need) {
      EXPECT_EQ(problem, "") << c.L;
    } else {
      EXPECT_NE(problem.find("at least " + std::to_string(c.need) + " coefficients"),
                std::string::npos)
          << problem;
    }
  }
  // A length no memory holds is refused before anything is allocated.
  TDynamicVector h;
  EXPECT_THROW(DesignBandPassFilter(2'000'000'000, false, 0.0, 100.0, 0.3, 1.5, h), EMarelogError);
  EXPECT_TRUE(h.empty());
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
  // The transducer lags a quarter period there; its inverse advances as much.
  EXPECT_NEAR(phase[5], kPi / 2.0, 1e-15);
  // Below: 1 - r^2 with r = 0.4 and damping; from the cut-off on: nothing.
  EXPECT_NEAR(gain[2], std::hypot(1.0 - 0.16, 0.04), 1e-15);
  EXPECT_EQ(gain[20], 0.0);
  EXPECT_EQ(gain[31], 0.0);

  // The designed kernel multiplies a cosine at the eigenfrequency by 2 zeta and advances it a
  // quarter period.
  TDynamicVector kernel;
  DesignDynamicEnhancementFilter(64, false, 0.0, 64.0, 5.0, 0.05, 20.0, kernel);
  TDynamicVector y = Cosine(640, 5, 64);
  bool cancel = false;
  ApplyFIRFilter(kernel, 0, 0, y, cancel);
  const TDynamicVector expected = Cosine(640, 5, 64, kPi / 2.0);
  for (int j = 64; j < 640 - 64; ++j) ASSERT_NEAR(y[j], 0.1 * expected[j], 1e-12);
  EXPECT_THROW(DynamicEnhancementResponse(64, 64.0, 0.0, 0.05, 20.0, gain, phase), EMarelogError);
}

namespace {

// What a load cell that responds like a single-degree-of-freedom system (eigenfrequency fn,
// damping ratio zeta, static gain 1) reads in the steady state under the load cos(2 pi f t):
// the closed-form response |H| cos(2 pi f t - atan2(2 zeta r, 1 - r^2)),
// |H| = 1 / sqrt((1 - r^2)^2 + (2 zeta r)^2), r = f / fn.
TDynamicVector LoadCellReading(int n, double fs, double f, double fn, double zeta) {
  const double r = f / fn;
  const double a = 1.0 - r * r, b = 2.0 * zeta * r;
  const double gain = 1.0 / std::sqrt(a * a + b * b), lag = std::atan2(b, a);
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = gain * std::cos(2.0 * kPi * f * i / fs - lag);
  return x;
}

double LargestLoadError(const TDynamicVector& y, double fs, double f, std::size_t margin) {
  double worst = 0.0;
  for (std::size_t i = margin; i + margin < y.size(); ++i)
    worst = std::max(worst, std::fabs(y[i] - std::cos(2.0 * kPi * f * i / fs)));
  return worst;
}

}  // namespace

TEST(FIRFilter, DynamicAmplificationCorrectionGivesTheLoadBack) {
  // A load cell of 10 Hz and damping 0.2 sampled at 200 Hz, loaded at half, 0.7 times and once
  // its eigenfrequency: the correction, up to a cut-off of 20 Hz, must return the unit load
  // (within 2 % of its amplitude), through the kernel (tapered or not, odd and even lengths
  // that are no power of two) and through the frequency-domain filter. A correction that lags
  // where it must lead is off by 0.5 to 2 amplitudes here.
  const double fs = 200.0, fn = 10.0, zeta = 0.2, cutOff = 20.0;
  const int n = 6000;
  for (const double f : {5.0, 7.0, 10.0}) {
    SCOPED_TRACE(f);
    const TDynamicVector reading = LoadCellReading(n, fs, f, fn, zeta);
    struct TKernelCase {
      int L;
      bool taper;
    };
    for (const TKernelCase c : {TKernelCase{401, false}, TKernelCase{401, true},
                                TKernelCase{400, true}, TKernelCase{1024, true}}) {
      SCOPED_TRACE(c.L);
      SCOPED_TRACE(c.taper);
      TDynamicVector kernel;
      DesignDynamicEnhancementFilter(c.L, c.taper, 0.2, fs, fn, zeta, cutOff, kernel);
      TDynamicVector y = reading;
      bool cancel = false;
      ApplyFIRFilter(kernel, 0.0, 0.0, y, cancel);
      EXPECT_LE(LargestLoadError(y, fs, f, static_cast<std::size_t>(c.L)), 0.02);
    }
    const std::size_t F = ExtendedRecordLength(n);
    TDynamicVector gain, phase;
    DynamicEnhancementResponse(static_cast<int>(F), fs, fn, zeta, cutOff, gain, phase);
    TDynamicVector y = reading;
    bool cancel = false;
    FilterSeriesByFrequencyResponse(gain, phase, y, cancel);
    // Away from the ends, where the step of the gain at the cut-off rings out slowly.
    EXPECT_LE(LargestLoadError(y, fs, f, n / 10), 0.02);
  }
}

TEST(FIRFilter, KernelLargestGainFindsTheTopBetweenTheBins) {
  // Closed forms: the difference kernel 1, -1 has gain 2 sin(w / 2), largest (2) at Nyquist;
  // the ideal low-pass sinc truncated to 2001 coefficients overshoots by Gibbs' 8.95 % (peak of
  // 1/2 + Si(pi) / pi = 1.0895) just below its cut-off, between the kernel's own bins.
  const TDynamicEnhancementGain d = KernelLargestGain({1.0, -1.0}, 100.0);
  EXPECT_NEAR(d.Gain, 2.0, 1e-12);
  EXPECT_NEAR(d.Frequency, 50.0, 1e-9);
  const int M = 1000;
  const double fc = 0.1;  // of the sample frequency
  TDynamicVector sinc(2 * M + 1);
  for (int k = -M; k <= M; ++k)
    sinc[static_cast<std::size_t>(k + M)] =
        k == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
  const TDynamicEnhancementGain g = KernelLargestGain(sinc, 1.0);
  EXPECT_NEAR(g.Gain, 1.08949, 1e-3);
  EXPECT_LT(g.Frequency, fc);
  EXPECT_GT(g.Frequency, fc - 2.0 / (2 * M + 1));
}

TEST(FIRFilter, LoadEnergyShareWeighsTheReadingBy1OverHSquared) {
  // A flat reading spectrum (bins of 0.1 Hz to 50 Hz) of a cell of 5 Hz, damping 0.1: the load's
  // share above 30 Hz is the integral of G^2 = (1 - r^2)^2 + (2 zeta r)^2 above it over the
  // integral to 50 Hz, in closed form with r^4 - 2 (1 - 2 zeta^2) r^2 + 1. The reading's own
  // share (unweighted) would be 40 %; a spectrum without energy gives 0.
  const double fn = 5.0, zeta = 0.1;
  TDynamicVector flat(501, 1.0);
  const auto integral = [&](double f) {  // of G^2 from 0 to f, in Hz
    const double r = f / fn;
    return fn * (std::pow(r, 5) / 5 - 2 * (1 - 2 * zeta * zeta) * std::pow(r, 3) / 3 + r);
  };
  const double closed = (integral(50.0) - integral(30.0)) / integral(50.0);
  EXPECT_NEAR(LoadEnergyShareAbove(flat, 501, 0.1, fn, zeta, 30.0), closed, 5e-3);
  EXPECT_EQ(LoadEnergyShareAbove(TDynamicVector(501, 0.0), 501, 0.1, fn, zeta, 30.0), 0.0);
}

TEST(FIRFilter, FrequencyResponseFilter) {
  // Every sample is kept; gain 1 and phase 0 give the series back, ends included.
  for (int n : {1031, 1000, 5, 2}) {
    const TDynamicVector x = Random(n, 5);
    const std::size_t F = ExtendedRecordLength(static_cast<std::size_t>(n));
    TDynamicVector gain(F / 2 + 1, 1.0), phase(F / 2 + 1, 0.0);
    TDynamicVector y = x;
    bool cancel = false;
    FilterSeriesByFrequencyResponse(gain, phase, y, cancel);
    ASSERT_EQ(y.size(), x.size());
    for (int i = 0; i < n; ++i) ASSERT_NEAR(y[i], x[i], 1e-12) << n << " " << i;
  }
  // A designed response of an even length (bins 0 to F/2 - 1, as the dynamic amplification
  // gives) stops the Nyquist bin and keeps the rest.
  {
    const int n = 1000;
    const std::size_t F = ExtendedRecordLength(n);
    ASSERT_EQ(F % 2, 0u);
    TDynamicVector x(n);
    for (int i = 0; i < n; ++i) x[i] = std::cos(2.0 * kPi * 0.1 * i) + (i % 2 == 0 ? 0.5 : -0.5);
    TDynamicVector gain, phase;
    DynamicEnhancementResponse(static_cast<int>(F), 1.0, 0.3, 1.0 / std::sqrt(2.0), 0.45, gain,
                               phase);
    ASSERT_EQ(gain.size(), F / 2);
    TDynamicVector y = x;
    bool cancel = false;
    FilterSeriesByFrequencyResponse(gain, phase, y, cancel);
    ASSERT_EQ(y.size(), x.size());
    // r = 1/3, zeta 1/sqrt 2: |H| = sqrt((1 - r^2)^2 + 2 r^2) = sqrt(1 + r^4), the alternation
    // at Nyquist is gone.
    const double r = 0.1 / 0.3, g = std::sqrt(1.0 + r * r * r * r);
    const double ph = std::atan2(std::sqrt(2.0) * r, 1.0 - r * r);
    for (int i = 100; i < n - 100; ++i)
      ASSERT_NEAR(y[i], g * std::cos(2.0 * kPi * 0.1 * i + ph), 0.02) << i;
  }
  // A response that does not reach the bins of the extended record is refused.
  TDynamicVector shortGain(10, 1.0), shortPhase(10, 0.0), t = Random(1000, 3);
  bool cancel = false;
  EXPECT_THROW(FilterSeriesByFrequencyResponse(shortGain, shortPhase, t, cancel), EMarelogError);
}

TEST(FIRFilter, FrequencyResponseFilterKeepsTheEnds) {
  // A 1 Hz wave of unit amplitude on a mean of 3 with a 0.05 Hz swell and 10 Hz noise, at 20 Hz,
  // through a 0.3-1.5 Hz band (the gain a band-pass curve has) and through a half-gain band with
  // a phase advance: the mean and the 1 Hz wave come out, close to it over the first and last
  // 2 %, whatever the record's length.
  for (int n : {36000, 35999, 12007}) {
    const double fs = 20.0;
    TDynamicVector x(static_cast<std::size_t>(n)), want(x.size()), wantShifted(x.size());
    for (int i = 0; i < n; ++i) {
      const double t = i / fs;
      x[i] = 3.0 + std::cos(2.0 * kPi * 1.0 * t + 0.2) + 1.0 * std::sin(2.0 * kPi * 0.05 * t) +
             0.5 * std::cos(2.0 * kPi * 10.0 * t);
      want[i] = 3.0 + std::cos(2.0 * kPi * 1.0 * t + 0.2);
      wantShifted[i] = 3.0 + 0.5 * std::cos(2.0 * kPi * 1.0 * t + 0.2 + 0.7);
    }
    const std::size_t F = ExtendedRecordLength(static_cast<std::size_t>(n));
    TDynamicVector gain(F / 2 + 1, 0.0), phase(F / 2 + 1, 0.0), half = gain, advance = phase;
    for (std::size_t j = 0; j < gain.size(); ++j) {
      const double f = static_cast<double>(j) * fs / static_cast<double>(F);
      if (f >= 0.3 && f <= 1.5) {
        gain[j] = 1.0;
        half[j] = 0.5;
        advance[j] = 0.7;
      }
    }
    for (const bool shifted : {false, true}) {
      TDynamicVector y = x;
      bool cancel = false;
      FilterSeriesByFrequencyResponse(shifted ? half : gain, shifted ? advance : phase, y, cancel);
      ASSERT_EQ(y.size(), x.size());
      const TDynamicVector& w = shifted ? wantShifted : want;
      double worstEnds = 0.0, worstMiddle = 0.0, rmsEnds = 0.0;
      const int edge = n / 50;
      for (int i = 0; i < n; ++i) {
        const double e = std::fabs(y[i] - w[i]);
        if (i < edge || i >= n - edge) {
          worstEnds = std::max(worstEnds, e);
          rmsEnds += e * e;
        } else {
          worstMiddle = std::max(worstMiddle, e);
        }
      }
      rmsEnds = std::sqrt(rmsEnds / (2 * edge));
      // A record's future is unknown: its ends carry an error, a small share of the wave's
      // (a taper of the ends, or cutting them off, costs the whole wave there).
      EXPECT_LT(rmsEnds, 0.06) << n << (shifted ? " shifted" : "");
      EXPECT_LT(worstEnds, 0.5) << n << (shifted ? " shifted" : "");
      EXPECT_LT(worstMiddle, 0.03) << n << (shifted ? " shifted" : "");
    }
  }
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

// The moving average of L samples at output j, summed directly in long double over the padded
// stream.
double DirectAverage(const TDynamicVector& x, std::size_t L, long long j, double startPad,
                     double endPad) {
  long double sum = 0.0L;
  const long long first = j - static_cast<long long>(L / 2);
  for (std::size_t k = 0; k < L; ++k)
    sum += Padded(x, first + static_cast<long long>(k), startPad, endPad);
  return static_cast<double>(sum / static_cast<long double>(L));
}

// Waves and noise on a large offset that a slow tide moves by hundreds: the offset and the tide
// are what a running sum loses precision on.
TDynamicVector WavesOnAnOffset(std::size_t n, unsigned seed) {
  TDynamicVector wave(1000);
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = 0.5 * std::sin(2.0 * kPi * static_cast<double>(i) / 1000.0);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ seed;
  TDynamicVector x(n);
  for (std::size_t i = 0; i < n; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double noise = 0.1 * (static_cast<double>(state >> 11) * 0x1p-53 - 0.5);
    const double tide = 500.0 * std::sin(2.0 * kPi * static_cast<double>(i) / 4e6);
    x[i] = 1013.25 + tide + wave[i % 1000] + noise;
  }
  return x;
}

}  // namespace

TEST(FIRFilter, MovingAverageAsRunningSumEqualsTheDirectSum) {
  // Odd and even lengths, the shortest series the running sum takes (twice the kernel), lengths
  // that are not a multiple of the lanes, one block and many; every output, the edges included.
  struct Case {
    std::size_t L, n;
    double startPad, endPad;
  };
  for (const Case& c : {Case{64, 128, 1013.0, 1014.0}, Case{65, 131, -5.0, 3.0},
                        Case{101, 30001, 1013.25, 1013.25}, Case{128, 70003, 0.0, 2000.0},
                        Case{1000, 2001, 1012.0, 1015.0}, Case{1001, 40003, 1013.0, 1013.5}}) {
    const TDynamicVector x = WavesOnAnOffset(c.n, static_cast<unsigned>(c.L + c.n));
    TDynamicVector kernel, y = x;
    MovingAverageKernel(static_cast<int>(c.L), false, 0.0, kernel);
    bool cancel = false;
    ApplyFIRFilter(kernel, c.startPad, c.endPad, y, cancel);
    ASSERT_EQ(y.size(), c.n);
    for (std::size_t j = 0; j < c.n; ++j) {
      ASSERT_NEAR(y[j], DirectAverage(x, c.L, static_cast<long long>(j), c.startPad, c.endPad),
                  5e-12)
          << c.L << " " << c.n << " " << j;
    }
  }
}

TEST(FIRFilter, RunningSumDoesNotAccumulateRoundingOverALongRecord) {
  // 16 million samples on an offset of a thousand and a tide: a running sum that never restarts
  // drifts by about 1e-10 over such a record; every output near the start and the end and every
  // 997th one between is checked against its direct sum.
  constexpr std::size_t n = 16'000'000, L = 101;
  const TDynamicVector x = WavesOnAnOffset(n, 16);
  TDynamicVector kernel, y = x;
  MovingAverageKernel(L, false, 0.0, kernel);
  bool cancel = false;
  const double startPad = x.front(), endPad = x.back();
  ApplyFIRFilter(kernel, startPad, endPad, y, cancel);
  double worst = 0.0;
  for (std::size_t j = 0; j < n; j = j < 3000 || j + 3000 > n ? j + 1 : j + 997) {
    worst = std::max(
        worst, std::fabs(y[j] - DirectAverage(x, L, static_cast<long long>(j), startPad, endPad)));
  }
  EXPECT_LT(worst, 1e-11);
}

TEST(FIRFilter, RunningSumEqualsTheFFTPath) {
  // The running sum against the block-wise FFT it replaces for kernels of equal weights, and a
  // cancel before the start leaving the series as it was.
  for (const auto& [L, n] :
       {std::pair<std::size_t, std::size_t>{64, 128}, {99, 4097}, {256, 65536}, {3001, 200003}}) {
    const TDynamicVector x = WavesOnAnOffset(n, static_cast<unsigned>(n));
    TDynamicVector bySum = x, byFFT = x;
    bool cancel = false;
    const double w = 1.0 / static_cast<double>(L);
    ApplyFIRFilterAsRunningSum(w, L, x.front(), x.back(), bySum, cancel);
    ApplyFIRFilterByFFT(TDynamicVector(L, w), x.front(), x.back(), byFFT, cancel);
    for (std::size_t j = 0; j < n; ++j) ASSERT_NEAR(bySum[j], byFFT[j], 1e-10) << L << " " << j;
    TDynamicVector untouched = x;
    cancel = true;
    ApplyFIRFilterAsRunningSum(w, L, 0.0, 0.0, untouched, cancel);
    EXPECT_EQ(untouched, x);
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
    x[L / 2] = {0.0, 0.0};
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
  if (L % 2 == 0) x[0] = {0.0, 0.0};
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
  // The frequency-response filter against the complex transforms of the extended record.
  for (int length : {1000, 3001}) {
    const auto series = Random(length, 7);
    const auto N = static_cast<std::size_t>(length);
    const int n = static_cast<int>(ExtendedRecordLength(N));
    const auto gain = Random(n / 2 + 1, 8), phase = Random(n / 2 + 1, 9);
    auto got = series;
    bool cancel = false;
    FilterSeriesByFrequencyResponse(gain, phase, got, cancel);
    ASSERT_EQ(got.size(), N);
    double mean = 0.0;
    for (double v : series) mean += v;
    mean /= length;
    TDynamicVector extended(static_cast<std::size_t>(n));
    ExtendRecord(series.data(), N, mean, RecordPadding(N), extended.data(), extended.size());
    TDynamicVectorComplex x(static_cast<std::size_t>(n)), y(x.size()), work(x.size());
    for (int i = 0; i < n; ++i) x[i] = {extended[i], 0.0};
    MixedRadixFFT(x, y, work, n, cancel);
    for (int j = 1; j <= n / 2; ++j) {
      const TComplex v = y[j];
      const double c = gain[j] * std::cos(phase[j]), s = gain[j] * std::sin(phase[j]);
      y[j] = {v.re * c - v.im * s, v.re * s + v.im * c};
      if (2 * j == n) y[j] = {v.re * c, 0.0};
      y[n - j] = {y[j].re, -y[j].im};
    }
    MixedRadixFFT(y, x, work, -n, cancel);
    for (int i = 0; i < length; ++i)
      EXPECT_NEAR(got[i], x[i].re + mean, 1e-13) << "n=" << n << " i=" << i;
  }
}
