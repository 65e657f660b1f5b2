/*
 * Checks the wave synthesis against results known in closed form. The generator tests fix the
 * number sequence and the seeding rules that make a run repeatable. The spectral tests compare the
 * variance of a series with the sum of its lines, and single lines with the linear transfer
 * functions. The filter test does the same for a kernel driven by noise, and the last test runs
 * the three regular wave theories on one wave. Apart from the clock reseeding in the phase test,
 * the seeds are fixed, so the statistical tolerances meet the same numbers on each run.
 */
#include "numeric/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "numeric/fir_filter.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stream_function.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Pierson-Moskowitz variance density (m^2/Hz) at the lines f_i = i fs / K.
TDynamicVector Spectrum(int K, double fs, double fp, double Hm0) {
  // Entry 0 stays zero because the formula divides by f^5. The integral over all frequencies is
  // Hm0^2 / 16, so Hm0 = 1.5 gives about 0.14 m^2, less what lies beyond the last line.
  TDynamicVector S(K / 2 + 1, 0.0);
  for (int i = 1; i <= K / 2; ++i) {
    const double f = i * fs / K;
    S[i] = 5.0 / 16.0 * Hm0 * Hm0 * std::pow(fp, 4) / std::pow(f, 5) *
           std::exp(-1.25 * std::pow(fp / f, 4));
  }
  return S;
}

// Variance over the lines that the synthesis uses (1 .. K/2 - 1).
double M0(const TDynamicVector& S, int K, double fs) {
  double m0 = 0.0;
  // Stops one short of the entries Spectrum fills, because the synthesis leaves the Nyquist bin at
  // zero.
  for (int i = 1; i <= K / 2 - 1; ++i) m0 += S[i] * fs / K;
  return m0;
}

// Divides by the count, not by the count less one. Over a whole period this equals the sum of the
// line variances; with K = 4096 the other divisor would be off by 2.4e-4, far more than the 1e-9
// tolerance used below.
double Variance(const TDynamicVector& x) {
  double mean = 0.0;
  for (double v : x) mean += v / x.size();
  double var = 0.0;
  for (double v : x) var += (v - mean) * (v - mean) / x.size();
  return var;
}

TDynamicVector GaussianPairs(std::uint32_t seed, int K) {
  TRandomGenerator generator(seed);
  // Line i reads entries 2i and 2i + 1, so K + 2 numbers cover the lines up to K / 2.
  TDynamicVector r(K + 2);
  for (double& v : r) v = GaussianNoise(generator);
  return r;
}

}  // namespace

TEST(RandomGenerator, KeepsTheLinearCongruentialSequence) {
  TRandomGenerator generator(1);
  EXPECT_DOUBLE_EQ(generator.Uniform(), 134775814.0 / 4294967296.0);
  // From seed 1 the first state is 134775813 + 1. The second product exceeds 32 bits and relies on
  // unsigned arithmetic wrapping modulo 2^32, as the generator does.
  const std::uint32_t next = 134775814u * 134775813u + 1u;
  EXPECT_DOUBLE_EQ(generator.Uniform(), next / 4294967296.0);
  EXPECT_EQ(generator.State(), next);
}

TEST(RandomGenerator, EachRunOwnsItsState) {
  // Two workers drawing at the same time from equal seeds see the same numbers.
  std::vector<double> a(20000), b(20000);
  std::thread first([&] {
    TRandomGenerator g(12345);
    for (double& v : a) v = GaussianNoise(g);
  });
  std::thread second([&] {
    TRandomGenerator g(12345);
    for (double& v : b) v = GaussianNoise(g);
  });
  // Both threads must have finished before their vectors are read.
  first.join();
  second.join();
  EXPECT_EQ(a, b);
  TRandomGenerator other(54321);
  EXPECT_NE(GaussianNoise(other), a[0]);
}

TEST(RandomGenerator, GaussianNoiseHasUnitVarianceAndBoundedRange) {
  TRandomGenerator generator(7);
  const int n = 40000;
  double sum = 0.0, squares = 0.0;
  // The raw sum lies between -10 and 10 and is divided by its standard deviation sqrt(20 / 12),
  // giving a bound of about 7.75.
  const double bound = 10.0 / std::sqrt(20.0 / 12.0);
  for (int i = 0; i < n; ++i) {
    const double v = GaussianNoise(generator);
    ASSERT_LE(std::fabs(v), bound);
    sum += v;
    squares += v * v;
  }
  // Four standard errors: 4 / 200 = 0.02 for the mean. The square of a unit normal number has
  // variance 2, which gives about 0.028 for the next check.
  EXPECT_NEAR(sum / n, 0.0, 4.0 / std::sqrt(n));
  EXPECT_NEAR(squares / n, 1.0, 4.0 * std::sqrt(2.0 / n));
}

TEST(RandomPhases, ReportedSeedRepeatsTheRun) {
  TRandomGenerator generator;
  TDynamicVector phases, again, other;
  std::int32_t seed = 0, otherSeed = 0;
  RandomPhases(generator, 500, seed, phases);
  ASSERT_EQ(phases.size(), 500u);
  for (double p : phases) {
    EXPECT_GE(p, -Pi);
    EXPECT_LT(p, Pi);
  }
  RandomPhasesFromSeed(500, seed, again);
  // Exact equality is meant: both functions must apply the same arithmetic to the same states.
  EXPECT_EQ(again, phases);
  RandomPhases(generator, 500, otherSeed, other);
  EXPECT_NE(otherSeed, seed);
  EXPECT_NE(other, phases);
}

TEST(CalcGCoefficients, SeriesHasTheTargetVariance) {
  const int K = 4096;
  const double fs = 10.0;
  const TDynamicVector S = Spectrum(K, fs, 0.12, 1.5);
  const double m0 = M0(S, K, fs);
  // Random phases: the variance over one period is that of the spectrum.
  TDynamicVector phases, series, repeat;
  // K / 2 phases have indices up to K / 2 - 1, the last line the synthesis uses.
  RandomPhasesFromSeed(K / 2, 99, phases);
  CalcGCoefficients(0, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, series);
  ASSERT_EQ(series.size(), static_cast<std::size_t>(K));
  // Sines of different lines are orthogonal over a full period, so the phases do not affect the
  // variance and only rounding remains.
  EXPECT_NEAR(Variance(series), m0, 1e-9 * m0);
  CalcGCoefficients(0, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, repeat);
  EXPECT_EQ(repeat, series);
  RandomPhasesFromSeed(K / 2, 100, phases);
  CalcGCoefficients(0, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, repeat);
  EXPECT_NE(repeat, series);
  EXPECT_NEAR(Variance(repeat), m0, 1e-9 * m0);

  // Random amplitudes: each line's energy is chi-square with two degrees of freedom around its
  // target, so the variance scatters with a known standard deviation.
  double sd = 0.0;
  // A line has variance S df (a^2 + b^2) / 2. The sum a^2 + b^2 has variance 4, so the line
  // scatters with standard deviation S df, and independent lines add in squares.
  for (int i = 1; i <= K / 2 - 1; ++i) sd += std::pow(S[i] * fs / K, 2);
  sd = std::sqrt(sd);
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    CalcGCoefficients(1, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, GaussianPairs(seed, K),
                      series);
    EXPECT_NEAR(Variance(series), m0, 4.0 * sd) << seed;
  }
  TDynamicVector a, b;
  CalcGCoefficients(1, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, GaussianPairs(5, K), a);
  CalcGCoefficients(1, {0, fs, 20.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, GaussianPairs(5, K), b);
  EXPECT_EQ(a, b);
}

TEST(CalcGCoefficients, QuantitiesFollowLinearTheory) {
  // One line only: every quantity is the linear transfer of the elevation.
  const int K = 256, line = 9;
  const double fs = 8.0, h = 6.0, z = -2.0, gamma = 1025.0 * GravityAcc;
  TDynamicVector S(K / 2, 0.0);
  S[line] = 0.2;
  TDynamicVector phases(K / 2, 0.4);
  // 9 * 8 / 256 = 0.28125 Hz, exactly on a line, so the series is one pure sine over the K
  // samples.
  const double f = line * fs / K;
  const double k = 2 * Pi / LinearWaveLength(1.0 / f, h), omega = 2 * Pi * f;
  TDynamicVector eta, u, w, p, pd;
  CalcGCoefficients(0, {0, fs, h, 0.0, 3.0, 0.0, z, gamma}, K, K, S, phases, eta);
  CalcGCoefficients(0, {1, fs, h, 0.0, 3.0, 0.0, z, gamma}, K, K, S, phases, u);
  CalcGCoefficients(0, {3, fs, h, 0.0, 3.0, 0.0, z, gamma}, K, K, S, phases, w);
  CalcGCoefficients(0, {7, fs, h, 0.0, 3.0, 0.0, z, gamma}, K, K, S, phases, p);
  CalcGCoefficients(0, {8, fs, h, 0.0, 3.0, 0.0, z, gamma}, K, K, S, phases, pd);
  const double C = std::cosh(k * (z + h)) / std::sinh(k * h);
  const double Sd = std::sinh(k * (z + h)) / std::sinh(k * h);
  const double P = std::cosh(k * (z + h)) / std::cosh(k * h);
  for (int n = 0; n < K; ++n) {
    // With direction 0 the horizontal velocity is in phase with the elevation and can be compared
    // sample by sample.
    EXPECT_NEAR(u[n], omega * C * eta[n], 1e-9);
    EXPECT_NEAR(pd[n], gamma * P * eta[n], 1e-6);
    EXPECT_NEAR(p[n], gamma * P * eta[n] - gamma * z, 1e-6);
  }
  // The vertical velocity is a quarter period out of phase with the elevation, so only the
  // standard deviations are compared.
  EXPECT_NEAR(std::sqrt(Variance(w)), omega * Sd * std::sqrt(Variance(eta)), 1e-9);
  // The line's variance is S df.
  EXPECT_NEAR(Variance(eta), 0.2 * fs / K, 1e-12);
}

TEST(CalcGCoefficients, RepetitionPositionAndUnknownCode) {
  const int K = 128;
  const TDynamicVector S = Spectrum(K, 4.0, 0.3, 1.0);
  TDynamicVector phases, series, moved, zero;
  RandomPhasesFromSeed(K / 2, 3, phases);
  CalcGCoefficients(0, {0, 4.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1e4}, 3 * K + 5, K, S, phases, series);
  ASSERT_EQ(series.size(), static_cast<std::size_t>(3 * K + 5));
  // The largest index is 132 + 256 = 388, the last of the 389 samples.
  for (int n = 0; n < K + 5; ++n) EXPECT_EQ(series[n + 2 * K], series[n]);
  // Along the x axis the y position does not matter.
  CalcGCoefficients(0, {0, 4.0, 10.0, 0.0, 0.0, 25.0, 0.0, 1e4}, K, K, S, phases, moved);
  // sin(0) makes ky exactly zero, so the results must be identical and not just close.
  for (int n = 0; n < K; ++n) EXPECT_EQ(moved[n], series[n]);
  // An unknown code has amplitude zero on each line.
  CalcGCoefficients(0, {9, 4.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1e4}, K, K, S, phases, zero);
  for (double v : zero) EXPECT_EQ(v, 0.0);
}

TEST(DesignWhiteNoiseFilter, FilteredNoiseHasTheTargetVariance) {
  const int M = 1024;
  const double fs = 5.0;
  const TDynamicVector S = Spectrum(M, fs, 0.15, 2.0);
  const double m0 = M0(S, M, fs);
  TDynamicVector filter;
  DesignWhiteNoiseFilter({0, fs, 30.0, 0.0, 0.0, 0.0, 0.0, 1e4}, M, S, filter);
  ASSERT_EQ(filter.size(), static_cast<std::size_t>(M));
  double energy = 0.0, sum = 0.0;
  for (double c : filter) {
    // For independent unit noise the output variance is the sum of the squared coefficients.
    energy += c * c;
    sum += c;
  }
  EXPECT_NEAR(energy, m0, 0.02 * m0);  // unit white noise through it keeps this variance
  EXPECT_NEAR(sum, 0.0, 1e-9);
  TRandomGenerator generator(2024);
  TDynamicVector noise(40000);
  for (double& v : noise) v = GaussianNoise(generator);
  bool cancel = false;
  ApplyFIRFilter(filter, 0.0, 0.0, noise, cancel);
  // Leaves out M values at each end, where the kernel would reach past the noise; 37952 values
  // remain.
  const TDynamicVector middle(noise.begin() + M, noise.end() - M);
  EXPECT_NEAR(Variance(middle), m0, 0.1 * m0);
}

TEST(RegularSeries, LinearStokesAndStreamFunction) {
  const double fs = 20.0, H = 1.0, T = 5.0, h = 10.0, gamma = 1000.0 * GravityAcc;
  TRegularWaveInput in;
  // With T = 5 s and 20 samples per second a period is 100 samples, so index 50 is the trough and
  // index 100 the next crest.
  in.Point = {0, fs, h, 0.0, 0.0, 0.0, 0.0, gamma};
  in.Count = 201;
  in.H = H;
  in.T = T;
  TRegularWaveResult r;
  TDynamicVector series;
  GenerateRegularLinear(in, r, series);
  ASSERT_EQ(series.size(), 201u);
  EXPECT_NEAR(series[0], H / 2, 1e-12);
  EXPECT_NEAR(series[100], H / 2, 1e-9);  // one period later
  EXPECT_NEAR(series[50], -H / 2, 1e-9);  // half a period later
  EXPECT_GT(r.Q, 0.0);                    // the discharge of the wave was returned
  EXPECT_EQ(r.U, 0.0);                    // the given current is kept
  // A quarter-period phase shift starts at the down-crossing.
  in.Count = 10;
  in.Phase = Pi / 2;
  GenerateRegularLinear(in, r, series);
  EXPECT_NEAR(series[0], 0.0, 1e-9);

  // Preset to the opposite value, so the check shows that the generator writes the flag itself.
  r.Failed = true;
  in.Count = 101;
  in.Phase = 0.0;
  GenerateRegularStoke5(in, r, series);
  ASSERT_FALSE(r.Failed);
  EXPECT_GT(series[0], H / 2);  // nonlinear crests are higher than half the height
  EXPECT_NEAR(series[0], series[100], 1e-9);
  EXPECT_NEAR(series[0] - series[50], H, 1e-3 * H);
  // Starts with three values of 7, so element 5 exists only if the series was resized before the
  // failure was reported.
  TDynamicVector none(3, 7.0);
  TRegularWaveInput steep = in;
  steep.Point.h = 1.0;
  steep.Count = 10;
  steep.H = 0.5;
  steep.T = 10.0;
  GenerateRegularStoke5(steep, r, none);
  EXPECT_TRUE(r.Failed);
  ASSERT_EQ(none.size(), 10u);
  EXPECT_EQ(none[5], 0.0);

  TDynamicVector u;
  in.Count = 100;
  in.Order = 12;
  GenerateRegularStreamFunction(in, r, series);
  ASSERT_FALSE(r.Failed);
  EXPECT_NEAR(series[0] - series[50], H, 1e-3);  // crest at t = 0, trough half a period later
  in.Point.Code = 1;
  // 0.4 m above still water lies under the crest, which rises more than 0.5 m, but above the
  // trough.
  in.Point.z = 0.4 * H;
  GenerateRegularStreamFunction(in, r, u);
  ASSERT_FALSE(r.Failed);
  EXPECT_GT(u[0], 0.0);   // the crest reaches the point
  EXPECT_EQ(u[50], 0.0);  // the trough leaves it dry
}
