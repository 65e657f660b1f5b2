// The decay test on damped sines of known frequency and damping, clean and noisy, and windows
// that hold no decay.
#include "analysis/shared/decay_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

TEST(DecayTest, DampedSineOfKnownFrequencyAndDamping) {
  // Light damping: the mean over whole cycles of a decaying sine is biased by about the damping
  // ratio times the amplitude, which the analysis takes as it is.
  const double fs = 1000.0, fn = 5.0, zeta = 0.002;
  const double wn = 2 * kPi * fn, wd = wn * std::sqrt(1 - zeta * zeta);
  TDynamicVector x(10000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = i / fs;
    x[i] = 0.4 + 2.0 * std::exp(-zeta * wn * t) * std::sin(wd * t + 0.3);
  }
  const TDecayResult r = CalcDecay(x, fs, 0, 0);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_NEAR(r.DampedEigenFreq / (wd / (2 * kPi)), 1.0, 5e-4);
  EXPECT_NEAR(r.UnDampedEigenFreq / fn, 1.0, 5e-4);
  EXPECT_NEAR(r.DampingRatio / zeta, 1.0, 5e-4);
  EXPECT_GE(r.UnDampedEigenFreq, r.DampedEigenFreq);
  EXPECT_EQ(r.UnDampedText, "5");
  EXPECT_EQ(r.DampingText, "0.002");
}

TEST(DecayTest, WindowsWithoutADecayGiveTheMessageAndNoResults) {
  const TDynamicVector flat(500, 1.0);
  EXPECT_EQ(CalcDecay(flat, 100.0, 0, 0).Message, kNoDecayFound);
  TDynamicVector ramp(500);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
  EXPECT_EQ(CalcDecay(ramp, 100.0, 0, 0).Message, kNoDecayFound);
  TDynamicVector oneWave(200);
  for (std::size_t i = 0; i < oneWave.size(); ++i) oneWave[i] = std::sin(2 * kPi * i / 150.0);
  const TDecayResult r = CalcDecay(oneWave, 100.0, 0, 0);
  EXPECT_EQ(r.Message, kNoDecayFound);
  EXPECT_EQ(r.DampingRatio, 0.0);
  EXPECT_EQ(CalcDecay(flat, 100.0, 300, 300).Message, kNoDecayFound);
}

namespace {

// A free decay m + A exp(-zeta wn t) cos(wd t + phi) sampled at fs, plus white noise of the
// given standard deviation (a share of A).
TDynamicVector Decay(double fs, double seconds, double fd, double zeta, double noise,
                     unsigned seed) {
  const double wd = 2 * kPi * fd, wn = wd / std::sqrt(1 - zeta * zeta);
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, noise);
  TDynamicVector x(static_cast<std::size_t>(fs * seconds));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / fs;
    x[i] = 0.25 + std::exp(-zeta * wn * t) * std::cos(wd * t + 0.7) + g(gen);
  }
  return x;
}

}  // namespace

TEST(DecayTest, NoisyDecaysGiveTheirFrequencyAndDamping) {
  struct Case {
    double fd, zeta, noise, seconds;
  };
  // 100 Hz records; noise as a share of the initial amplitude.
  for (const Case c :
       {Case{0.5, 0.05, 0.0, 30}, Case{0.5, 0.05, 0.01, 30}, Case{0.5, 0.05, 0.05, 30},
        Case{0.5, 0.15, 0.0, 10}, Case{0.5, 0.15, 0.05, 10}, Case{3.0, 0.02, 0.05, 20}}) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      if (c.noise == 0.0 && seed > 1) break;
      const TDynamicVector x = Decay(100.0, c.seconds, c.fd, c.zeta, c.noise, seed);
      const TDecayResult r = CalcDecay(x, 100.0, 0, 0);
      const std::string what = "fd " + std::to_string(c.fd) + " zeta " + std::to_string(c.zeta) +
                               " noise " + std::to_string(c.noise) + " seed " +
                               std::to_string(seed);
      ASSERT_TRUE(r.Ok()) << what << ": " << r.Message;
      const double fdTol = c.noise == 0.0 ? 1e-6 : 0.005;
      const double zetaTol = c.noise == 0.0 ? 1e-5 : 0.05;
      EXPECT_NEAR(r.DampedEigenFreq / c.fd, 1.0, fdTol) << what;
      EXPECT_NEAR(r.DampingRatio / c.zeta, 1.0, zetaTol) << what;
      EXPECT_NEAR(r.UnDampedEigenFreq / (c.fd / std::sqrt(1 - c.zeta * c.zeta)), 1.0, fdTol)
          << what;
      EXPECT_EQ(r.Warning, "") << what;
      // The envelope starts at the decay's amplitude about its mean.
      EXPECT_NEAR(r.Mean, 0.25, 0.01) << what;
      EXPECT_NEAR(r.Amplitude, 1.0, 0.05) << what;
    }
  }
}

TEST(DecayTest, WindowsThatCannotSupportTheFitAreWarnedAbout) {
  // Noise far above the decay, and a window of two oscillations: results come with a warning.
  const TDecayResult noisy = CalcDecay(Decay(100.0, 30, 0.5, 0.05, 1.5, 3), 100.0, 0, 0);
  if (noisy.Ok()) {
    EXPECT_NE(noisy.Warning, "");
  }
  const TDecayResult short_ = CalcDecay(Decay(100.0, 4.5, 0.5, 0.05, 0.02, 4), 100.0, 0, 0);
  ASSERT_TRUE(short_.Ok()) << short_.Message;
  EXPECT_NE(short_.Warning.find("oscillations"), std::string::npos) << short_.Warning;
}

TEST(DecayTest, WindowsOfMoreThanOneFreeDecayAreWarnedAbout) {
  // The two commonest mistakes, at 100 Hz, clean and with 5 % noise: the window starts with
  // 20 s of steady forcing at the eigenfrequency before the free decay (zeta 0.05, 0.5 Hz), or
  // holds two close modes (0.5 and 0.62 Hz, zeta 0.05 each, the second of half the amplitude).
  // One damped cosine fits either badly (the damping comes out far off); the residuals show it.
  const double fs = 100.0, zeta = 0.05;
  for (const double noise : {0.0, 0.05}) {
    SCOPED_TRACE(noise);
    std::mt19937 gen(11);
    std::normal_distribution<double> g(0.0, noise);
    const auto at = [&](double f) { return 2 * kPi * f; };
    const double sigma = zeta * at(0.5) / std::sqrt(1 - zeta * zeta);
    TDynamicVector forced(static_cast<std::size_t>(fs * 50));
    for (std::size_t i = 0; i < forced.size(); ++i) {
      const double t = static_cast<double>(i) / fs;
      const double envelope = t < 20.0 ? 1.0 : std::exp(-sigma * (t - 20.0));
      forced[i] = 0.25 + envelope * std::cos(at(0.5) * t + 0.7) + g(gen);
    }
    TDynamicVector twoModes(static_cast<std::size_t>(fs * 40));
    for (std::size_t i = 0; i < twoModes.size(); ++i) {
      const double t = static_cast<double>(i) / fs;
      twoModes[i] = std::exp(-zeta * at(0.5) * t) * std::cos(at(0.5) * t + 0.7) +
                    0.5 * std::exp(-zeta * at(0.62) * t) * std::cos(at(0.62) * t) + g(gen);
    }
    for (const TDynamicVector* x : {&forced, &twoModes}) {
      const TDecayResult r = CalcDecay(*x, fs, 0, 0);
      ASSERT_TRUE(r.Ok()) << r.Message;
      EXPECT_GT(std::fabs(r.DampingRatio / zeta - 1.0), 0.2) << "the case is a wrong fit";
      EXPECT_NE(r.Warning, "");
      // Shares above 100 % read as whole per cent, not in exponent form ("2.4E2 %").
      EXPECT_EQ(r.Warning.find('E'), std::string::npos) << r.Warning;
    }
    // The window moved past the forcing holds the free decay only: no warning.
    const TDecayResult free = CalcDecay(forced, fs, static_cast<std::int32_t>(20 * fs), 0);
    ASSERT_TRUE(free.Ok()) << free.Message;
    EXPECT_NEAR(free.DampingRatio / zeta, 1.0, 0.05);
    EXPECT_EQ(free.Warning, "");
  }
}
