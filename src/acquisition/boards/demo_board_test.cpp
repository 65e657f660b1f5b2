#include "acquisition/boards/demo_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "numeric/fir_filter.h"
#include "numeric/spectrum.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"

namespace {

double StdDev(const std::vector<double>& v) {
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double s = 0;
  for (double x : v) s += (x - mean) * (x - mean);
  return std::sqrt(s / (v.size() - 1));
}

// The JONSWAP variance by the trapezoidal rule on a fine grid (the spectrum is negligible
// beyond 10 Hz).
double JonswapM0() {
  const double df = 1e-4;
  double m0 = 0;
  for (double f = df; f < 10.0; f += df) m0 += JonswapSpectrum(2.5, 1.5, 3.3, f) * df;
  return m0;
}

TEST(DemoBoard, DeterministicChannels) {
  TDemoBoard board(7);
  board.InstallBoard(1000.0);
  for (const double gain : {1.0, 2.0, -0.5}) {
    EXPECT_EQ(board.GetSingleValue(2, gain, 123), static_cast<float>(1.17 * gain));
    EXPECT_EQ(board.GetSingleValue(1, gain, 0), static_cast<float>(0.5 * gain));
    // A quarter period of the 2/3 Hz sine is 0.375 s: scan 375 at 1000 Hz.
    EXPECT_NEAR(board.GetSingleValue(1, gain, 375), gain, 1e-6);
    EXPECT_NEAR(board.GetSingleValue(1, gain, 1125), 0.0, 1e-6);
  }
  EXPECT_THROW(board.GetSingleValue(-1, 1.0, 0), EMarelogError);
  TDemoBoard fresh(7);
  EXPECT_THROW(fresh.GetSingleValue(0, 1.0, 0), EMarelogError);
  EXPECT_THROW(fresh.InstallBoard(0.0), EMarelogError);
  EXPECT_THROW(fresh.InstallBoard(NAN), EMarelogError);
}

TEST(DemoBoard, NoiseChannelsHaveUnitAndHalfVariance) {
  TDemoBoard board(11);
  board.InstallBoard(100.0);
  std::vector<double> c3, c4, c5;
  for (int i = 0; i < 200000; ++i) {
    c3.push_back(board.GetSingleValue(3, 1.0, i));
    c4.push_back(board.GetSingleValue(4, 1.0, i));
    c5.push_back(board.GetSingleValue(5, 3.0, i));
  }
  EXPECT_NEAR(StdDev(c3), 1.0, 0.01);
  EXPECT_NEAR(StdDev(c4) / StdDev(c3), std::sqrt(0.5), 0.01);
  EXPECT_NEAR(StdDev(c5), 3.0 * std::sqrt(0.5), 0.03);
}

// The filter turns unit white noise into a signal whose variance is the kernel's energy: it
// must be the JONSWAP's m0.
TEST(DemoBoard, WaveFilterCarriesTheJonswapEnergy) {
  TDemoBoard board(3);
  board.InstallBoard(100.0);
  ASSERT_EQ(board.WhiteNoiseFilter.size(), 2048u);
  double energy = 0, sum = 0;
  for (double h : board.WhiteNoiseFilter) {
    energy += h * h;
    sum += h;
  }
  EXPECT_NEAR(energy / JonswapM0(), 1.0, 0.02);
  EXPECT_NEAR(sum, 0.0, 1e-9);  // zero mean: the signal has no offset
}

TEST(DemoBoard, WaveChannelHasTheJonswapSpectrum) {
  constexpr int n = 1 << 16;
  constexpr double fs = 100.0;
  TDemoBoard board(20240601);
  board.InstallBoard(fs);
  TDynamicVector x(n);
  for (int i = 0; i < n; ++i) x[i] = board.GetSingleValue(0, 1.0, i);
  TDynamicVector s;
  bool failed = false;
  const bool cancel = false;
  constexpr int block = 4096;
  CalcSpectrumWelch({true, fs, 0.5, 0.1, 0, 0, n, block}, x, s, failed, cancel);
  ASSERT_FALSE(failed);
  const double df = fs / block;
  const auto peak = std::max_element(s.begin(), s.end()) - s.begin();
  EXPECT_NEAR(peak * df, 1.0 / 1.5, 0.06);
  const double m0 = std::accumulate(s.begin(), s.end(), 0.0) * df;
  EXPECT_NEAR(m0 / JonswapM0(), 1.0, 0.05);
}

// The circular history gives exactly the samples of the literal shift by one place.
TEST(DemoBoard, CircularHistoryEqualsTheLiteralShift) {
  constexpr std::uint32_t seed = 99;
  TDemoBoard board(seed);
  board.InstallBoard(50.0);
  TRandomGenerator generator(seed);
  TDynamicVector signal(2048);
  for (double& v : signal) v = GaussianNoise(generator);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(board.WhiteNoiseValue(i), signal[i]);
  for (int k = 0; k < 5000; ++k) {
    for (int i = 2047; i >= 1; --i) signal[i] = signal[i - 1];
    signal[0] = GaussianNoise(generator);
    const float expected = static_cast<float>(VectorDotProduct(signal, board.WhiteNoiseFilter));
    // The same scan number twice still gives consecutive samples.
    ASSERT_EQ(board.GetSingleValue(0, 1.0, 17), expected) << k;
  }
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(board.WhiteNoiseValue(i), signal[i]);
}

}  // namespace
