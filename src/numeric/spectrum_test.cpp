#include "numeric/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "numeric/complex_fft.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Sum of cosines a_i cos(2 pi f_i t + phi_i) sampled at fs.
TDynamicVector Sines(std::size_t n, double fs, const std::vector<std::array<double, 3>>& parts) {
  TDynamicVector x(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& p : parts) {
      x[i] += p[0] * std::cos(2 * kPi * p[1] * static_cast<double>(i) / fs + p[2]);
    }
  }
  return x;
}

struct Params {
  double Hm0 = 0, Tp = -1, T_10 = 0, T01 = 0, T02 = 0, W4 = 0, W2 = 0, Power = -7, Te = 0;
};

Params Parameters(double fmin, double fmax, int n, double fs, double depth,
                  const TDynamicVector& s) {
  Params p;
  TSpectralParameters previous;
  previous.Tp = p.Tp;
  previous.WavePower = p.Power;
  const TSpectralParameters r = CalcSpectralParameters(fmin, fmax, n, fs, depth, 1025, s, previous);
  p.Hm0 = r.Hm0;
  p.Tp = r.Tp;
  p.T_10 = r.T_10;
  p.T01 = r.T01;
  p.T02 = r.T02;
  p.W4 = r.SpectrumWidth4;
  p.W2 = r.SpectrumWidth2;
  p.Power = r.WavePower;
  p.Te = r.Te;
  return p;
}

}  // namespace

TEST(Spectrum, SineOnABinGivesHalfTheSquaredAmplitude) {
  const double fs = 16, a = 0.7;
  const int n = 1024;
  const double df = fs / n;
  const auto x = Sines(n, fs, {{a, 37 * df, 0.3}});
  TDynamicVector s;
  CalcPeriodogram(fs, n, x, s);
  ASSERT_EQ(s.size(), 512u);
  for (int j = 0; j < 512; ++j) {
    if (j == 37) {
      EXPECT_NEAR(s[j] * df, a * a / 2, 1e-12);
    } else {
      EXPECT_NEAR(s[j] * df, 0.0, 1e-20) << j;
    }
  }
  // A length that is not a power of two takes the mixed-radix route: the same answer.
  const auto y = Sines(1000, fs, {{a, 40 * fs / 1000, 1.1}});
  CalcPeriodogram(fs, 1000, y, s);
  ASSERT_EQ(s.size(), 500u);
  EXPECT_NEAR(s[40] * fs / 1000, a * a / 2, 1e-12);
}

TEST(Spectrum, ConstantSignalAllInTheFirstBin) {
  const double fs = 10, c = 3;
  TDynamicVector x(256, c), s;
  CalcPeriodogram(fs, 256, x, s);
  EXPECT_NEAR(s[0], c * c * 256 / (2 * fs), 1e-10);
  for (std::size_t j = 1; j < s.size(); ++j) EXPECT_NEAR(s[j], 0.0, 1e-20);
}

TEST(Spectrum, WelchPartialLastBlockCountsByItsLength) {
  // 2.5 blocks without overlap: three blocks (the third half data, half its last value) and
  // the sum divided by 2.5.
  const double fs = 4, c = 2;
  const int bl = 64;
  TDynamicVector x(160, c), s;
  bool failed = true;
  const bool cancel = false;
  CalcSpectrumWelch({true, fs, 0.0, 0.0, 0, 0, 160, bl}, x, s, failed, cancel);
  EXPECT_FALSE(failed);
  EXPECT_NEAR(s[0], 3.0 / 2.5 * c * c * bl / (2 * fs), 1e-10);
  // Fewer samples than one block: one padded block divided by NData / BlockLength.
  CalcSpectrumWelch({true, fs, 0.5, 0.0, 0, 0, 16, bl}, x, s, failed, cancel);
  EXPECT_NEAR(s[0], 4.0 * c * c * bl / (2 * fs), 1e-10);
}

TEST(Spectrum, WelchAveragesBlocksAndKeepsTheVariance) {
  const double fs = 20;
  const int bl = 256, n = 256 * 40;
  const double df = fs / bl;
  const auto x = Sines(n, fs, {{1.0, 20 * df, 0.0}, {0.5, 31 * df, 1.0}});
  TDynamicVector s;
  bool failed = false;
  const bool cancel = false;
  CalcSpectrumWelch({true, fs, 0.5, 0.0, 0, 0, n, bl}, x, s, failed, cancel);
  EXPECT_NEAR(s[20] * df, 0.5, 1e-10);
  EXPECT_NEAR(s[31] * df, 0.125, 1e-10);
  // With a taper the variance of every block is kept, so m0 stays the signal's variance.
  CalcSpectrumWelch({true, fs, 0.5, 0.1, 0, 0, n, bl}, x, s, failed, cancel);
  double m0 = 0;
  for (double v : s) m0 += v * df;
  EXPECT_NEAR(m0, 0.5 + 0.125, 0.01 * 0.625);
}

TEST(Spectrum, WelchFrequencyRangeIncludesFMinExcludesFMax) {
  const double fs = 8;
  const int bl = 64;
  const double df = fs / bl;
  TDynamicVector x = Sines(bl, fs, {{1, 5 * df, 0}, {1, 10 * df, 0}, {1, 20 * df, 0}});
  TDynamicVector s;
  bool failed = false;
  const bool cancel = false;
  CalcSpectrumWelch({false, fs, 0, 0, 5 * df, 20 * df, bl, bl}, x, s, failed, cancel);
  EXPECT_GT(s[5], 0.0);
  EXPECT_GT(s[10], 0.0);
  EXPECT_EQ(s[20], 0.0);
  // ... and the parameters exclude FMin from the band (and the peak search).
  const auto p = Parameters(5 * df, 20 * df + 1e-9, bl, fs, 0, s);
  EXPECT_NEAR(p.Tp, 1 / (10 * df), 1e-12);
  EXPECT_NEAR(p.T01, 1 / (10 * df), 1e-12);  // only the bin at 10 df is in the band
}

TEST(Spectrum, WelchCancelAndInvalidSizes) {
  TDynamicVector x(1000, 1.0), s;
  bool failed = false;
  std::atomic<bool> stop{true};
  CalcSpectrumWelch({true, 10, 0.5, 0.1, 0, 0, 1000, 128}, x, s, failed, stop);
  ASSERT_EQ(s.size(), 64u);
  for (double v : s) EXPECT_EQ(v, 0.0);
  const bool cancel = false;
  EXPECT_THROW(CalcSpectrumWelch({true, 10, 0.5, 0, 0, 0, 1000, 1}, x, s, failed, cancel),
               EMarelogError);
  EXPECT_THROW(CalcSpectrumWelch({true, 10, 1.0, 0, 0, 0, 1000, 128}, x, s, failed, cancel),
               EMarelogError);
  EXPECT_THROW(CalcSpectrumWelch({true, 10, 0.5, 0, 0, 0, 1001, 128}, x, s, failed, cancel),
               EMarelogError);
  EXPECT_THROW(CalcSpectrumWelch({true, 0, 0.5, 0, 0, 0, 100, 128}, x, s, failed, cancel),
               EMarelogError);
  EXPECT_THROW(CalcPeriodogram(10, 1, x, s), EMarelogError);
}

TEST(Spectrum, Hm0AndPeriodsOfASumOfSines) {
  const double fs = 10;
  const int n = 2048;
  const double df = fs / n;
  const std::vector<std::array<double, 3>> parts = {
      {0.3, 100 * df, 0.0}, {0.2, 150 * df, 0.5}, {0.1, 300 * df, 2.0}};
  const auto x = Sines(n, fs, parts);
  TDynamicVector s;
  CalcPeriodogram(fs, n, x, s);
  const auto p = Parameters(0, 100, n, fs, 0, s);
  double m0 = 0, m1 = 0, m2 = 0, mm1 = 0;
  for (const auto& q : parts) {
    const double e = q[0] * q[0] / 2;
    m0 += e;
    m1 += e * q[1];
    m2 += e * q[1] * q[1];
    mm1 += e / q[1];
  }
  EXPECT_NEAR(p.Hm0, 4 * std::sqrt(m0), 1e-10);
  EXPECT_NEAR(p.Tp, 1 / (100 * df), 1e-12);
  EXPECT_NEAR(p.T01, m0 / m1, 1e-10);
  EXPECT_NEAR(p.T02, std::sqrt(m0 / m2), 1e-10);
  EXPECT_NEAR(p.T_10, mm1 / m0, 1e-10);
  EXPECT_EQ(p.Power, -7);  // depth 0: the caller's value stays
  EXPECT_NEAR(p.Te, -7 * 64 * kPi / (1025 * GravityAcc.load() * GravityAcc.load() * p.Hm0 * p.Hm0),
              1e-12);
  // Energy outside the band still counts in Hm0, not in the periods.
  const auto band = Parameters(0, 200 * df, n, fs, 0, s);
  EXPECT_NEAR(band.Hm0, p.Hm0, 1e-12);
  const double e1 = 0.045, e2 = 0.02;
  EXPECT_NEAR(band.T01, (e1 + e2) / (e1 * 100 * df + e2 * 150 * df), 1e-10);
}

TEST(Spectrum, EqualMaximaTakeTheLowerFrequencyAndEmptyBandsGiveZeros) {
  const int n = 64;
  TDynamicVector s(32, 0.0);
  s[10] = 2;
  s[20] = 2;
  s[25] = 1;
  auto p = Parameters(0, 100, n, 64, 0, s);
  EXPECT_DOUBLE_EQ(p.Tp, 1.0 / 10);
  // A band without energy: no peak (Tp untouched) and zero periods and widths.
  p = Parameters(11, 19, n, 64, 0, s);
  EXPECT_EQ(p.Tp, -1);
  EXPECT_EQ(p.T01, 0);
  EXPECT_EQ(p.T02, 0);
  EXPECT_EQ(p.T_10, 0);
  EXPECT_EQ(p.W4, 0);
  EXPECT_EQ(p.W2, 0);
  EXPECT_GT(p.Hm0, 0);
  // A single line has zero widths (never NaN from rounding).
  TDynamicVector line(32, 0.0);
  line[7] = 3;
  p = Parameters(0, 100, n, 64, 0, line);
  EXPECT_GE(p.W4, 0.0);
  EXPECT_LT(p.W4, 1e-7);
  EXPECT_LT(p.W2, 1e-7);
  // A spectrum without energy has no energy period.
  TDynamicVector zero(32, 0.0);
  EXPECT_THROW(Parameters(0, 100, n, 64, 0, zero), EMarelogError);
  TDynamicVector shortSpectrum(10, 1.0);
  EXPECT_THROW(Parameters(0, 100, n, 64, 0, shortSpectrum), EMarelogError);
}

TEST(Spectrum, WavePowerInDeepAndFiniteWater) {
  const double g = GravityAcc.load(), rho = 1025;
  const int n = 256;
  const double fs = 8, df = fs / n;
  TDynamicVector s(128, 0.0);
  s[40] = 0.5;  // f = 1.25 Hz
  const double f = 40 * df;
  // Deep water: cg = c / 2 = g / (4 pi f).
  auto p = Parameters(0, 100, n, fs, 1000, s);
  EXPECT_NEAR(p.Power, rho * g * g / (4 * kPi * f) * 0.5 * df, 1e-6 * p.Power);
  EXPECT_NEAR(p.Te, p.Power * 64 * kPi / (rho * g * g * p.Hm0 * p.Hm0), 1e-12);
  // Finite depth: group velocity of linear theory from the exact dispersion relation.
  const double h = 0.3;
  p = Parameters(0, 100, n, fs, h, s);
  double lo = 1e-6, hi = 100;
  const double w = 2 * kPi * f;
  for (int i = 0; i < 200; ++i) {
    const double k = (lo + hi) / 2;
    (g * k * std::tanh(k * h) > w * w ? hi : lo) = k;
  }
  const double k = (lo + hi) / 2;
  const double cg = w / k * (0.5 + k * h / std::sinh(2 * k * h));
  EXPECT_NEAR(p.Power, rho * g * cg * 0.5 * df, 2e-3 * p.Power);
}

namespace {

// The periodogram of the first n values through the complex transform.
TDynamicVector ComplexPeriodogram(double fs, int n, const TDynamicVector& x) {
  TDynamicVectorComplex c(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) c[i] = {x[i], 0.0};
  FFTAnyLength(c, +1, false);
  TDynamicVector s(static_cast<std::size_t>(n / 2));
  for (int j = 0; j < n / 2; ++j) s[j] = 2.0 * (c[j].re * c[j].re + c[j].im * c[j].im) / (fs / n);
  if (n >= 2) s[0] /= 4.0;
  return s;
}

}  // namespace

// Periodogram and Welch (tapered blocks, a trailing partial block) through the real transform
// against the complex transform of each tapered, padded block; odd, even, prime and chirp-z
// block lengths.
TEST(Spectrum, RealTransformMatchesTheComplexPath) {
  std::mt19937 gen(4);
  std::normal_distribution<double> d(0, 1);
  TDynamicVector x(10000);
  for (double& v : x) v = 3.0 + d(gen);
  for (int n : {2, 3, 61, 64, 67, 100, 1031, 4099}) {
    TDynamicVector s;
    CalcPeriodogram(8.0, n, x, s);
    const auto want = ComplexPeriodogram(8.0, n, x);
    ASSERT_EQ(s.size(), want.size());
    for (std::size_t j = 0; j < s.size(); ++j) EXPECT_NEAR(s[j], want[j], 1e-12 * (1 + want[j]));

    const int nData = n < 100 ? 10 * n + n / 3 : 2 * n + n / 3;
    const int step = static_cast<int>(std::nearbyint(0.5 * n));  // overlap 0.5, half to even
    TDynamicVector welch;
    bool failed = true;
    const bool cancel = false;
    CalcSpectrumWelch({true, 8.0, 0.5, 0.1, 0.0, 0.0, nData, n}, x, welch, failed, cancel);
    EXPECT_FALSE(failed);
    const double m = static_cast<double>(nData - n) / step + 1.0;
    TDynamicVector sum(static_cast<std::size_t>(n / 2), 0.0);
    for (int start = 0; start < nData; start += step) {
      const int len = std::min(nData - start, n);
      TDynamicVector block(x.begin() + start, x.begin() + start + len);
      CosineTaper(len, 0.1, block);
      block.resize(static_cast<std::size_t>(n), block.back());
      const auto p = ComplexPeriodogram(8.0, n, block);
      for (int j = 0; j < n / 2; ++j) sum[j] += p[j] / m;
      if (start + n >= nData) break;
    }
    for (int j = 0; j < n / 2; ++j) EXPECT_NEAR(welch[j], sum[j], 1e-12 * (1 + sum[j])) << n;
  }
}
