/*
 * Checks the wave spectra and spreading functions against results worked out independently:
 * integrals, peak positions, limits and formulas rewritten in the tests. M0 turns a density into
 * its zeroth moment, which for a spectrum of height H should be H^2 / 16, and PeakFrequency scans
 * a density for its maximum. Both take the density as a function of frequency alone, so each test
 * binds the other parameters in a lambda. The tolerances follow from the grid step, the cut-off
 * frequency and the approximations in the formulas. The file loader is tested on small files
 * written to a temporary directory.
 */
#include "numeric/standard_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "numeric/incomplete_gamma.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Midpoint rule of a density over (0, fmax].
double M0(const std::function<double(double)>& s, double fmax, int steps = 200000) {
  // Samples lie at the middle of each step, so f = 0 is never evaluated. With fmax = 1 and the
  // default steps the first sample is at 2.5e-6 Hz.
  const double d = fmax / steps;
  double sum = 0;
  for (int i = 0; i < steps; ++i) sum += s((i + 0.5) * d) * d;
  return sum;
}

// The frequency of the largest density on a fine grid.
double PeakFrequency(const std::function<double(double)>& s, double fmax) {
  // Starting from 0 with a strict comparison keeps the first of several equal maxima and returns 0
  // for a density that is nowhere positive. For fmax = 1 the grid step is 5e-6 Hz, well below the
  // 1e-4 tolerance used by the callers.
  double best = 0, fbest = 0;
  for (int i = 1; i <= 200000; ++i) {
    const double f = fmax * i / 200000;
    if (s(f) > best) {
      best = s(f);
      fbest = f;
    }
  }
  return fbest;
}

// Read on each call, so the expected values use the same gravity setting as the spectra.
double G() { return GravityAcc.load(); }

}  // namespace

TEST(StandardSpectra, ParameterisedSpectraHaveTheirZerothMoment) {
  const double H = 2.0, Tp = 8.0, m0 = H * H / 16;
  // Up to F the moment is (H^2 / 16) exp(-1.25 (fp / F)^4): about H^2 / 16 at F = 10 / Tp.
  EXPECT_NEAR(M0([&](double f) { return PiersonMoskowitzSpectrum(H, Tp, f); }, 10 / Tp),
              m0 * std::exp(-1.25e-4), 1e-6 * m0);
  EXPECT_NEAR(M0([&](double f) { return BretschneiderSpectrum(H, Tp, f); }, 20 / Tp), m0,
              1e-4 * m0);
  // a H^2 T^-4 f^-5 exp(-b (T f)^-4) integrates to a H^2 / (4 b).
  EXPECT_NEAR(M0([&](double f) { return BretschneiderMitsuyasiSpectrum(H, Tp, f); }, 20 / Tp),
              0.257 * H * H / (4 * 1.03), 1e-4 * m0);
  // Stopping at T f = 20 loses a share of about b / 20^4 = 0.75 / 160000, or 5e-6, of the moment.
  // The expected value is 0.2733, above m0 = 0.25, because these coefficients do not integrate to
  // H^2 / 16.
  EXPECT_NEAR(
      M0([&](double f) { return ModifiedBretschneiderMitsuyasiSpectrum(H, Tp, f); }, 20 / Tp),
      0.205 * H * H / (4 * 0.75), 1e-4 * m0);
  EXPECT_NEAR(M0([&](double f) { return GaussianSwellSpectrum(H, 12, 0.005, f); }, 1), m0,
              1e-6 * m0);
  // The density jumps at the edges of the band, so each edge can be misplaced by up to one step:
  // 5e-6 Hz against a band of 0.02 Hz is 2.5e-4 of the moment, hence the wider tolerance.
  EXPECT_NEAR(M0([&](double f) { return TopHatSpectrum(H, 0.1, 0.02, f); }, 1), m0, 1e-3 * m0);
  EXPECT_NEAR(M0([&](double f) { return OchiHubble1PSpectrum(H, 1 / Tp, 2.5, f); }, 3), m0,
              1e-3 * m0);
  EXPECT_NEAR(M0([&](double f) { return OchiHubble2PSpectrum(H, f); }, 3), m0, 1e-3 * m0);
  // Generalised gamma without peak enhancement is normalised exactly for any N and M.
  for (const auto& nm : {std::pair{5.0, 4.0}, {4.0, 4.0}, {6.0, 3.0}}) {
    const double n = nm.first, m = nm.second;
    EXPECT_NEAR(
        M0([&](double f) { return GeneralizedGammaSpectrum(H, Tp, 1.0, n, m, f); }, 40 / Tp), m0,
        2e-3 * m0)
        << n << " " << m;
  }
}

TEST(StandardSpectra, JonswapFamilyNormalisation) {
  const double Hs = 1.5, Tp = 6.0, m0 = Hs * Hs / 16;
  // Goda's beta makes JONSWAP close to Hs^2 / 16 (within a few per cent).
  for (double gamma : {1.0, 3.3, 7.0}) {
    EXPECT_NEAR(M0([&](double f) { return JonswapSpectrum(Hs, Tp, gamma, f); }, 20 / Tp), m0,
                0.03 * m0)
        << gamma;
  }
  // gamma = 1: the Pierson-Moskowitz form scaled by beta / 0.3125.
  const double beta = 0.0624 / (0.23 + 0.0336 - 0.185 / 2.9);
  EXPECT_NEAR(JonswapSpectrum(Hs, Tp, 1, 0.2) / PiersonMoskowitzSpectrum(Hs, Tp, 0.2),
              beta / 0.3125, 1e-12);
  // TMA and FRF times their factors: m0 = Hs^2 / 16 (exact on the factor's own grid, close on
  // a fine one).
  for (double h : {2.0, 5.0, 30.0}) {
    // The factor takes no height: it is derived for a height of 1 and still fits Hs = 1.5 because
    // the density grows with Hs^2.
    const double tma = TMASpectrumNormalisation(Tp, 3.3, h);
    EXPECT_NEAR(M0([&](double f) { return tma * TMASpectrum(Hs, Tp, 3.3, h, f); }, 10 / Tp, 40000),
                m0, 2e-3 * m0)
        << h;
    // Here the height enters through the factor alone, since the density ignores it.
    const double frf = FRFSpectrumNormalisation(Hs, Tp, 3.3, h);
    EXPECT_NEAR(M0([&](double f) { return frf * FRFSpectrum(Hs, Tp, 3.3, h, f); }, 10 / Tp, 20000),
                m0, 2e-3 * m0)
        << h;
    // Repeats the rectangle rule behind the TMA factor, with 4096 left-hand samples up to 10 / Tp.
    // The discretisation error cancels on this grid, which is why 1e-12 can be demanded.
    double sum = 0;
    const double D = 10.0 / (4096 * Tp);
    for (int i = 0; i < 4096; ++i) sum += tma * TMASpectrum(Hs, Tp, 3.3, h, i * D) * D;
    EXPECT_NEAR(sum, m0, 1e-12);
  }
  // Deep water: the TMA factor tends to 1.
  EXPECT_NEAR(TMASpectrum(Hs, Tp, 3.3, 2000, 0.2) / JonswapSpectrum(Hs, Tp, 3.3, 0.2), 1.0, 1e-6);
  // A zero depth or period raises, while f = 0 is valid input with density 0.
  EXPECT_THROW(TMASpectrum(Hs, Tp, 3.3, 0, 0.2), EMarelogError);
  EXPECT_THROW(JonswapSpectrum(Hs, 0, 3.3, 0.2), EMarelogError);
  EXPECT_EQ(JonswapSpectrum(Hs, Tp, 3.3, 0), 0.0);
}

TEST(StandardSpectra, TMAWaveNumberAndFRFGroupVelocity) {
  // The range runs from shallow water, where e is about 1 / sqrt(x) (31.6 for x = 0.001), to deep
  // water, where e is about 1.
  for (double x : {0.001, 0.1, 1.0, 5.0, 40.0}) {
    const double e = TMADimensionlessWaveNumber(x);
    EXPECT_NEAR(e * std::tanh(x * e), 1.0, 1e-6) << x;
  }
  EXPECT_NEAR(TMADimensionlessWaveNumber(50), 1.0, 1e-9);  // deep water
  EXPECT_THROW(TMADimensionlessWaveNumber(0), EMarelogError);
  // FRF density from an exact wave number and the textbook group velocity.
  const double Tp = 5, gamma = 2, h = 3;
  for (double f : {0.12, 0.2, 0.35}) {
    const double w = 2 * kPi * f;
    // Bisection on g k tanh(k h) = w^2. The left side rises with k, so the half containing the
    // root is kept; 200 halvings exhaust double precision.
    double lo = 1e-6, hi = 50;
    for (int i = 0; i < 200; ++i) {
      const double k = (lo + hi) / 2;
      (G() * k * std::tanh(k * h) > w * w ? hi : lo) = k;
    }
    const double k = (lo + hi) / 2;
    // Phase speed w / k times a ratio that goes from 1 in shallow water to 1/2 in deep water.
    const double cg = w / k * 0.5 * (1 + 2 * k * h / std::sinh(2 * k * h));
    // With the peak at 0.2 Hz, the first two frequencies take 0.115 and 0.35 Hz takes 0.114.
    const double sigma = f <= 1 / Tp ? 0.115 : 0.114;
    const double want = 0.0029 * std::pow(k, -2.5) / cg * std::exp(-1.25 * std::pow(Tp * f, -4)) *
                        std::pow(gamma, std::exp(-std::pow(Tp * f - 1, 2) / (2 * sigma * sigma)));
    EXPECT_NEAR(FRFSpectrum(0, Tp, gamma, h, f), want, 5e-3 * want) << f;
  }
}

TEST(StandardSpectra, PeakFrequencies) {
  const double Tp = 7;
  EXPECT_NEAR(PeakFrequency([&](double f) { return PiersonMoskowitzSpectrum(1, Tp, f); }, 1),
              1 / Tp, 1e-4);
  EXPECT_NEAR(PeakFrequency([&](double f) { return JonswapSpectrum(1, Tp, 3.3, f); }, 1), 1 / Tp,
              1e-4);
  // From wind U: the peak solves 5 f^4 = 4 * 0.74 (g / (2 pi U))^4.
  const double U = 15;
  const double fp = std::pow(0.8 * 0.74, 0.25) * G() / (2 * kPi * U);
  EXPECT_NEAR(PeakFrequency([&](double f) { return PiersonMoskowitzSpectrumFromWind(U, f); }, 1),
              fp, 1e-4);
  EXPECT_NEAR(1 / fp, 2 * kPi * U / (std::pow(0.592, 0.25) * G()), 1e-12);
  // Generalised gamma with N = 5, M = 4 and gamma = 1 is Pierson-Moskowitz.
  for (double f : {0.05, 0.14, 0.3}) {
    // The tolerance is scaled by the peak density because at f = 0.05 the spectrum is practically
    // zero, with an exponent near -83, and a relative check there would mean little.
    EXPECT_NEAR(GeneralizedGammaSpectrum(1.3, Tp, 1, 5, 4, f), PiersonMoskowitzSpectrum(1.3, Tp, f),
                1e-8 * PiersonMoskowitzSpectrum(1.3, Tp, 1 / Tp));
  }
  EXPECT_EQ(GeneralizedGammaSpectrum(1.3, Tp, 1, 5, 4, 0.0), 0.0);
}

TEST(StandardSpectra, TorsethaugenHaverAndOchiHubbleParameters) {
  const double Hs = 4;
  // About 10.48 s for Hs = 4, the period that separates wind sea from swell. The later call with
  // 16 s lies clearly on the swell side.
  const double Tpf = 6.6 * std::pow(Hs, 0.33333333333333);
  double H1, H2, Tp1, Tp2, G1, G2;
  TorsethaugenHaverParameters(Hs, Tpf, H1, H2, Tp1, Tp2, G1, G2);  // wind sea, el = 0
  EXPECT_DOUBLE_EQ(H1, Hs);
  EXPECT_DOUBLE_EQ(H2, 0.0);
  EXPECT_DOUBLE_EQ(Tp1, Tpf);
  EXPECT_DOUBLE_EQ(Tp2, Tpf + 2);
  EXPECT_DOUBLE_EQ(G2, 1.0);
  EXPECT_NEAR(G1, 35 * std::pow(2 * kPi / G() * Hs / (Tpf * Tpf), 6.0 / 7.0), 1e-12);
  TorsethaugenHaverParameters(Hs, 16, H1, H2, Tp1, Tp2, G1, G2);  // swell dominated
  // Variances add, so it is the squares of the two heights that sum to Hs^2.
  EXPECT_NEAR(H1 * H1 + H2 * H2, Hs * Hs, 1e-12);
  EXPECT_NEAR(Tp2, 6.6 * std::pow(H2, 0.33333333333333), 1e-12);
  EXPECT_GT(TorsethaugenHaverSpectrum(Hs, 16, 1 / 16.0), 0.0);
  double a, b, f1, f2, l1, l2;
  OchiHubble2PParameters(Hs, a, b, f1, f2, l1, l2);
  EXPECT_NEAR(a * a + b * b, Hs * Hs, 1e-12);
  EXPECT_EQ(l1, 3.0);
}

TEST(StandardSpectra, UserDefinedTable) {
  const TDynamicMatrix table = {{0.1, 1.0}, {0.2, 3.0}, {0.4, 2.0}};
  EXPECT_EQ(UserDefinedSpectrum(0.1, 2, table), 0.0);  // at the first frequency
  EXPECT_EQ(UserDefinedSpectrum(0.05, 2, table), 0.0);
  EXPECT_EQ(UserDefinedSpectrum(0.41, 2, table), 0.0);
  EXPECT_NEAR(UserDefinedSpectrum(0.15, 1, table), 2.0, 1e-12);
  EXPECT_NEAR(UserDefinedSpectrum(0.3, 2, table), 4 * 2.5, 1e-12);  // between the last two rows
  EXPECT_NEAR(UserDefinedSpectrum(0.4, 1, table), 2.0, 1e-12);
  EXPECT_EQ(UserDefinedSpectrum(0.3, 1, {}), 0.0);
}

TEST(StandardSpectra, LoadSpectrumFromFile) {
  marelog::testing::TempDir dir;
  TDynamicMatrix table;
  std::string msg;
  // Covers tab and blank separators, trailing text, CRLF endings, a blank line and an exponent;
  // three rows must come out.
  marelog::testing::WriteFileBytes(dir / "ok.txt", "0.1\t1.5 extra\r\n0.2  2.5\r\n\r\n0.3 1e-2\n");
  LoadSpectrumFromFile((dir / "ok.txt").string(), table, msg);
  EXPECT_EQ(msg, "");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[1][0], 0.2);
  EXPECT_EQ(table[2][1], 0.01);
  const std::string headerFile = (dir / "header.txt").string();
  marelog::testing::WriteFileBytes(headerFile, "freq dens\n0.1 1\n");
  // The table still holds the rows of the previous load, so this also shows that a failure clears
  // it.
  LoadSpectrumFromFile(headerFile, table, msg);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(msg, "No spectrum found in file " + headerFile +
                     ". Remember no header lines allowed in file. File should at least contain "
                     "two columns (with the first two being frequency & spectral density)");
  // One short line rejects the whole file, including the valid row before it.
  marelog::testing::WriteFileBytes(dir / "one.txt", "0.1 1\n0.2\n");
  LoadSpectrumFromFile((dir / "one.txt").string(), table, msg);
  EXPECT_TRUE(table.empty());
  EXPECT_NE(msg, "");
  marelog::testing::WriteFileBytes(dir / "empty.txt", "");
  LoadSpectrumFromFile((dir / "empty.txt").string(), table, msg);
  EXPECT_EQ(msg, "No spectrum data in file");
  LoadSpectrumFromFile((dir / "missing.txt").string(), table, msg);
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(msg.rfind("No spectrum found in file ", 0), 0u);
}

TEST(StandardSpectra, SpreadingFunctions) {
  auto integral = [](const std::function<double(double)>& d, double from, double to) {
    const int n = 20000;
    double s = 0;
    for (int i = 0; i < n; ++i) s += d(from + (i + 0.5) * (to - from) / n) * (to - from) / n;
    return s;
  };
  // The range reaches pi on either side of the mean, over 12 times Sigma, so the tails cut off are
  // negligible.
  EXPECT_NEAR(integral([](double t) { return GaussianSpreadingFunction(t, 0.3, 0.25); }, -kPi + 0.3,
                       kPi + 0.3),
              1.0, 1e-6);
  for (double s : {1.0, 4.5, 20.0}) {
    EXPECT_NEAR(integral([&](double t) { return LonguetHigginsSpreadingS(t, 0.2, s); }, -kPi + 0.2,
                         kPi + 0.2),
                1.0, 1e-6)
        << s;
  }
  // The s1 form's constant is divided by pi, not sqrt(pi): over |d| <= pi/2 it integrates to
  // 1 / sqrt(pi).
  EXPECT_NEAR(
      integral([](double t) { return LonguetHigginsSpreadingS1(t, 0, 3); }, -kPi / 2, kPi / 2),
      1.0 / std::sqrt(kPi), 1e-6);
  EXPECT_NEAR(NormalCircularSpreading(1.0, 0.5, 2.0), std::exp(2 * std::cos(0.5)), 1e-15);
}
