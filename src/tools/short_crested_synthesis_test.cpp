/*
 * These tests hold the directional synthesis against closed-form amplitudes, target variances and
 * the long-crested functions it must reduce to when there is one direction. Small helpers build a
 * spectrum on the transform grid and rows of seeded random numbers, so each run sees the same
 * input. Deterministic results are compared sample by sample with tight tolerances, random ones
 * through their variance or spectral peak with wider ones. The last tests pass kernels to
 * FilterWhiteNoise and also check the generator state and cancellation.
 */
#include "tools/short_crested_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "numeric/standard_spectra.h"
#include "numeric/synthesis.h"
#include "tools/white_noise_filtering.h"
#include "types/errors.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RhoG = 1000.0 * 9.816;

// Entry j belongs to the frequency j fs / F, the grid the generator uses. Entry 0 stays zero, so
// the spectrum is not evaluated at zero frequency, where it has no period.
TDynamicVector Jonswap(std::int32_t F, double fs, double Hm0, double Tp) {
  TDynamicVector S(static_cast<std::size_t>(F / 2), 0.0);
  for (std::int32_t j = 1; j < F / 2; ++j) S[j] = JonswapSpectrum(Hm0, Tp, 3.3, j * fs / F);
  return S;
}

// One generator runs through the rows; seeding it anew for each row would give every direction the
// same phases.
TDynamicMatrix Phases(std::uint32_t seed, std::int32_t rows, std::int32_t n) {
  TRandomGenerator g(seed);
  TDynamicMatrix m(static_cast<std::size_t>(rows));
  for (auto& row : m) UniformRandomPhases(g, n, row);
  return m;
}

// Method 1 reads two factors per component, so its callers ask for rows of F values where the
// phases need F / 2.
TDynamicMatrix Normals(std::uint32_t seed, std::int32_t rows, std::int32_t n) {
  TRandomGenerator g(seed);
  TDynamicMatrix m(static_cast<std::size_t>(rows));
  for (auto& row : m) WhiteNoiseVector(g, row, n);
  return m;
}

// Divides by the count, not the count less one, so a sinusoid over whole periods gives exactly
// half its squared amplitude, apart from rounding.
double Variance(const TDynamicVector& v) {
  double mean = 0.0;
  for (double x : v) mean += x;
  mean /= v.size();
  double s = 0.0;
  for (double x : v) s += (x - mean) * (x - mean);
  return s / v.size();
}

TEST(GaussianWhiteNoise, StaysWithinItsBoundWithUnitVarianceAndZeroMean) {
  TRandomGenerator g(12345);
  // The bound is about 7.746; the margin of 1e-6 below allows for single-precision rounding.
  const double bound = 10.0 / std::sqrt(20.0 / 12.0);
  double sum = 0.0, sum2 = 0.0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double v = GaussianWhiteNoise(g);
    ASSERT_LE(std::fabs(v), bound + 1e-6);
    sum += v;
    sum2 += v * v;
  }
  // With 200000 values the standard error of the mean is about 0.0022 and that of the mean square
  // about 0.003, so both tolerances leave several standard errors.
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(sum2 / n, 1.0, 0.02);
}

TEST(UniformRandomPhases, RowsOfOneGeneratorDifferAndOneSeedRepeats) {
  const TDynamicMatrix a = Phases(7, 3, 64), b = Phases(7, 3, 64);
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], a[1]);
  EXPECT_NE(a[1], a[2]);
  for (const auto& row : a)
    for (double p : row) {
      EXPECT_GE(p, -Pi);
      EXPECT_LT(p, Pi);
    }
}

TEST(DirectionBins, WeightsSumToOneSymmetricAroundTheMeanAndRefuseBadInput) {
  for (int type : {0, 1}) {
    TDynamicVector theta, w;
    DirectionBins(10, type, Pi / 2, 0.3, 10.0, theta, w);
    double sum = 0.0;
    for (double x : w) sum += x;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // Ten bins over a width of pi are pi/10 wide, which puts the first centre pi/20 inside the
    // lower edge.
    EXPECT_NEAR(theta[0], 0.3 - Pi / 2 + Pi / 20, 1e-12);
    // Bins i and 9 - i lie equally far on either side of 0.3. Bin 5 is pi/20 from the mean
    // direction and bin 9 is 9 pi/20 from it, hence the larger weight expected of bin 5.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], w[9 - i], 1e-12);
    EXPECT_GT(w[5], w[9]);
  }
  TDynamicVector theta, w;
  EXPECT_THROW(DirectionBins(0, 0, Pi / 2, 0, 10, theta, w), EMarelogError);
  // A normal circular parameter whose exponential overflows still gives finite weights.
  DirectionBins(9, 1, Pi / 2, 0.0, 2000.0, theta, w);
  // Nine bins put the centre of bin 4 on the mean direction. Its neighbours are 20 degrees off and
  // get about e^-120 relative to it, so practically the whole weight is left in bin 4.
  EXPECT_NEAR(w[4], 1.0, 1e-9);
}

// One direction bin is the long-crested sea of the wave theory library, whatever the spreading.
TEST(GenerateShortCrestedSeriesIFFT, OneDirectionEqualsTheLongCrestedGenerator) {
  // N exceeds F, so the comparison also covers the samples after the series starts to repeat.
  const std::int32_t F = 1024, N = 1500;
  const double fs = 4.0, h = 2.0;
  const TDynamicVector S = Jonswap(F, fs, 0.2, 2.0);
  for (int method : {0, 1}) {
    const TDynamicMatrix randoms = method == 0 ? Phases(3, 1, F / 2) : Normals(3, 1, F);
    for (int q : {0, 1, 2, 3, 5, 6, 7, 8}) {
      TDynamicVector shortCrested, longCrested;
      // The inner braces hold quantity, fs, h, theta0, x, y, z and RhoG, then the number of bins,
      // spreading type, half width and parameter. With one bin the last three do not matter.
      ASSERT_TRUE(GenerateShortCrestedSeriesIFFT(
          {method, {q, fs, h, 0.4, 1.5, -0.7, -0.5, RhoG}, {1, 1, Pi / 2, 3.0}, N, F}, S, randoms,
          shortCrested));
      CalcGCoefficients(method, {q, fs, h, 0.4, 1.5, -0.7, -0.5, RhoG}, N, F, S, randoms[0],
                        longCrested);
      ASSERT_EQ(shortCrested.size(), longCrested.size());
      // The tolerance follows the largest value, because pressures run to thousands while
      // elevations stay well below one.
      double scale = 0.0;
      for (double v : longCrested) scale = std::max(scale, std::fabs(v));
      for (std::int32_t n = 0; n < N; ++n)
        ASSERT_NEAR(shortCrested[n], longCrested[n], 1e-10 * scale) << method << " " << q;
    }
  }
}

TEST(GenerateShortCrestedSeriesIFFT, RepeatsWithPeriodFBeyondFSamples) {
  // 700 samples make two full periods of 256 and part of a third.
  const std::int32_t F = 256, N = 700;
  const TDynamicVector S = Jonswap(F, 2.0, 0.1, 3.0);
  TDynamicVector series;
  ASSERT_TRUE(GenerateShortCrestedSeriesIFFT(
      {0, {0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, RhoG}, {5, 0, Pi / 2, 10.0}, N, F}, S,
      Phases(1, 5, F / 2), series));
  // Exact equality is right here, as repeated samples are copies from the same transform block.
  for (std::int32_t n = F; n < N; ++n) ASSERT_EQ(series[n], series[n - F]);
}

TEST(GenerateShortCrestedSeriesIFFT, ZeroSpectrumGivesZeroAndPressureTheHydrostaticPart) {
  const std::int32_t F = 128;
  const TDynamicVector S(F / 2, 0.0);
  TDynamicVector series;
  for (int q = 0; q <= 8; ++q) {
    ASSERT_TRUE(GenerateShortCrestedSeriesIFFT(
        {1, {q, 1.0, 1.0, 0.0, 0.0, 0.0, -0.4, RhoG}, {4, 0, Pi / 2, 5.0}, 50, F}, S,
        Normals(2, 4, F), series));
    // No component is added for a zero density, so the transform sees zeros and exact comparison
    // holds. Code 7 keeps RhoG times 0.4, which is 3926.4.
    for (double v : series) ASSERT_EQ(v, q == 7 ? RhoG * 0.4 : 0.0);
  }
}

// In method 0 each component has the amplitude 2 |T| A with A = sqrt(S/2 W df): one component of
// a u-velocity below the surface, measured as the series' root mean square over whole periods.
TEST(GenerateShortCrestedSeriesIFFT, RandomPhaseComponentHasItsTargetAmplitude) {
  const std::int32_t F = 512;
  const double fs = 8.0, h = 1.5, z = -0.6, theta = 0.5;
  // Component 20 lies at 20 * 8 / 512 = 0.3125 Hz and completes 20 whole periods in the 512
  // samples, so the variance gives the amplitude without leakage.
  const std::int32_t j0 = 20;
  const double df = fs / F, f = j0 * df;
  TDynamicVector S(F / 2, 0.0);
  S[j0] = 0.004;
  TDynamicVector series;
  ASSERT_TRUE(GenerateShortCrestedSeriesIFFT(
      {0, {1, fs, h, theta, 0.3, 0.2, z, RhoG}, {1, 0, Pi / 2, 10.0}, F, F}, S, Phases(9, 1, F / 2),
      series));
  const double k = 2 * Pi / LinearWaveLength(1 / f, h);
  const double T = std::cos(theta) * 2 * Pi * f * std::cosh(k * (z + h)) / std::sinh(k * h);
  const double amplitude = 2 * std::fabs(T) * std::sqrt(S[j0] / 2 * 1.0 * df);
  EXPECT_NEAR(std::sqrt(2 * Variance(series)), amplitude, 1e-9 * amplitude);
}

// The generated short-crested sea has the target's zeroth moment and peak.
TEST(GenerateShortCrestedSeriesIFFT, ShortCrestedSeaReproducesTheTargetSpectrum) {
  const std::int32_t F = 16384;
  const double fs = 8.0, Hm0 = 0.15, Tp = 1.6;
  const TDynamicVector S = Jonswap(F, fs, Hm0, Tp);
  double m0 = 0.0;
  for (double v : S) m0 += v * fs / F;
  TDynamicVector series;
  ASSERT_TRUE(GenerateShortCrestedSeriesIFFT(
      {0, {0, fs, 1.0, 0.7, 2.0, 3.0, 0.0, RhoG}, {36, 0, Pi / 2, 15.0}, F, F}, S,
      Phases(11, 36, F / 2), series));
  // At each frequency 36 waves with random phases interfere, so the variance scatters around m0
  // and can be met just approximately.
  EXPECT_NEAR(Variance(series), m0, 0.05 * m0);
  // Checks the input itself: Hm0 = 0.15 corresponds to m0 = 0.0375^2 = 0.00140625.
  EXPECT_NEAR(4 * std::sqrt(m0), Hm0, 0.02 * Hm0);
  // Peak of the band-averaged periodogram (bands of 64 lines).
  TDynamicVectorComplex X(F / 2 + 1);
  fft_engine::ExecuteRealForward(*fft_engine::GetRealPlan(F), series.data(), X.data(), 1.0);
  double best = 0.0, fPeak = 0.0;
  // A band spans 64 * 8 / 16384 = 0.03125 Hz. The target peak of 0.625 Hz falls on the edge
  // between bands 19 and 20, with centres near 0.609 and 0.641, so one band width is the
  // tolerance.
  for (std::int32_t b = 1; b * 64 + 64 < F / 2; ++b) {
    double e = 0.0;
    for (std::int32_t j = b * 64; j < b * 64 + 64; ++j) e += X[j].re * X[j].re + X[j].im * X[j].im;
    if (e > best) {
      best = e;
      fPeak = (b * 64 + 32) * fs / F;
    }
  }
  EXPECT_NEAR(fPeak, 1 / Tp, 64 * fs / F);
}

TEST(ComponentTransfer, DeepWaterFormsFromKhOf500AndTinyValuesAreZero) {
  // k h is exactly 500 and must already take the exponential form, here e^-1.
  const double h = 10.0, k = 50.0, z = -0.02, f = 3.5;
  const TComponentTransfer deep = ComponentTransfer(1, f, k, 0.0, h, z, RhoG);
  EXPECT_DOUBLE_EQ(deep.T, 2 * Pi * f * std::exp(k * z));
  EXPECT_EQ(deep.ky, 0.0);
  // k h = 100 still uses the hyperbolic ratio, sinh(20) / sinh(100), or about e^-80. The phase
  // shift is kept although T is set to zero.
  const TComponentTransfer below = ComponentTransfer(3, f, 2.0, 0.0, 50.0, -40.0, RhoG);
  EXPECT_EQ(below.T, 0.0);  // e^(-80) times omega is below 1e-11
  EXPECT_DOUBLE_EQ(below.Psi0, -Pi / 2);
}

TEST(DesignShortCrestedWhiteNoiseFilters, OneDirectionEqualsTheLongCrestedFilter) {
  const std::int32_t NF = 256;
  const double fs = 4.0, h = 1.2;
  const TDynamicVector S = Jonswap(NF, fs, 0.1, 1.5);
  for (int q : {0, 1, 4, 7}) {
    TDynamicMatrix filters;
    DesignShortCrestedWhiteNoiseFilters({q, fs, h, 0.2, 0.5, 0.1, -0.3, RhoG}, {1, 0, Pi / 2, 10.0},
                                        NF, S, filters);
    TDynamicVector kernel;
    DesignWhiteNoiseFilter({q, fs, h, 0.2, 0.5, 0.1, -0.3, RhoG}, NF, S, kernel);
    ASSERT_EQ(filters.size(), 1u);
    double scale = 0.0;
    for (double v : kernel) scale = std::max(scale, std::fabs(v));
    for (std::int32_t i = 0; i < NF; ++i) ASSERT_NEAR(filters[0][i], kernel[i], 1e-10 * scale);
  }
}

// The FFT convolution equals the window-by-window sum with the same noise.
TEST(FilterWhiteNoise, EqualsTheDirectSumWithTheSameNoise) {
  const std::int32_t F = 64, N = 1300;
  std::vector<TDynamicMatrix> kernels(2, TDynamicMatrix(3, TDynamicVector(F)));
  // The taps come from a generator of their own, leaving the two noise generators below untouched
  // and in step.
  TRandomGenerator k(5);
  for (auto& point : kernels)
    for (auto& row : point)
      for (double& v : row) v = k.Uniform() - 0.5;
  TRandomGenerator a(42), b(42);
  TDynamicMatrix fast, direct;
  ASSERT_TRUE(FilterWhiteNoise(a, kernels, N, fast));
  FilterWhiteNoiseDirect(b, kernels, N, direct);
  double scale = 0.0;
  for (const auto& row : direct)
    for (double v : row) scale = std::max(scale, std::fabs(v));
  for (std::size_t p = 0; p < 2; ++p)
    for (std::int32_t n = 0; n < N; ++n) ASSERT_NEAR(fast[p][n], direct[p][n], 1e-9 * scale);
  // Both leave the generator at the same place: the noise written afterwards is the same.
  EXPECT_EQ(a.State(), b.State());
}

TEST(FilterWhiteNoise, WhiteNoiseThroughTheFiltersGivesTheTargetVariance) {
  const std::int32_t NF = 2048, N = 60000;
  const double fs = 10.0;
  const TDynamicVector S = Jonswap(NF, fs, 0.1, 2.0);
  double m0 = 0.0;
  for (double v : S) m0 += v * fs / NF;
  std::vector<TDynamicMatrix> kernels(1);
  DesignShortCrestedWhiteNoiseFilters({0, fs, 2.0, 0.0, 0.0, 0.0, 0.0, RhoG}, {8, 0, Pi / 2, 10.0},
                                      NF, S, kernels[0]);
  // At 10 samples per second the record lasts 6000 s, about 3000 peak periods, which keeps the
  // sampling scatter of the variance small against the 10 % allowed.
  TRandomGenerator g(77);
  TDynamicMatrix series;
  ASSERT_TRUE(FilterWhiteNoise(g, kernels, N, series));
  EXPECT_NEAR(Variance(series[0]), m0, 0.1 * m0);
}

TEST(FilterWhiteNoise, StopsWhenAsked) {
  std::vector<TDynamicMatrix> kernels(1, TDynamicMatrix(1, TDynamicVector(16, 1.0)));
  TRandomGenerator g(1);
  TDynamicMatrix series;
  // The callback asks for a stop at its very first call, so the function must report false and not
  // a finished series.
  EXPECT_FALSE(FilterWhiteNoise(g, kernels, 100000, series, [] { return true; }));
}

}  // namespace
