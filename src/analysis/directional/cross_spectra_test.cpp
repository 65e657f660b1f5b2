#include "analysis/directional/cross_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/directional/directional_test_sea.h"
#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {
using directional_test::Gauge;
constexpr double kPi = std::numbers::pi;

// One regular wave of frequency bin `bin` of an N-block, direction `dir`, sampled by linear
// theory at every gauge (eta, pd as pressure head, u, v, w).
TDynamicMatrix RegularWaveSignals(const WaveGaugeRecordArray& gauges, double fs, std::int32_t N,
                                  std::int32_t n, std::int32_t bin, double dir, double h) {
  const double T = N / (fs * bin);
  TDynamicMatrix s(gauges.size(), TDynamicVector(static_cast<std::size_t>(n)));
  const double rho = 1000.0, g = GravityAcc.load();
  for (std::size_t j = 0; j < gauges.size(); ++j) {
    for (std::int32_t i = 0; i < n; ++i) {
      const double z = gauges[j].ZCoord - h;  // height above the bed to z from the still water
      const TWaveKinematics k =
          LinearKinematics({0.02, T, dir, h, 0.0, rho, 0},
                           {gauges[j].XCoord, gauges[j].YCoord, std::min(z, -0.02), i / fs});
      const double values[] = {k.Eta, k.pd / (rho * g), k.u, k.v, k.w};
      s[j][static_cast<std::size_t>(i)] = values[gauges[j].GaugeType];
    }
  }
  return s;
}

TComplex Complex(const Tcomplex_& c) { return {(c.aa + c.bb) / 2.0, (c.ba - c.ab) / 2.0}; }

TEST(CrossSpectra, PhaseBetweenTwoGaugesFollowsTheWaveDirection) {
  // Gauge 2 lies 0.3 m down-wave of gauge 1: C_12 = X1 conj(X2) has the phase -k d.
  const double fs = 10.0, h = 0.5;
  const std::int32_t N = 256, bin = 20;
  const double T = N / (fs * bin);
  const double k = 2.0 * kPi / LinearWaveLength(T, h);
  for (double dir : {0.0, kPi}) {
    SCOPED_TRACE(dir);
    const WaveGaugeRecordArray gauges = {Gauge(0, 0.0, 0.0), Gauge(0, 0.3, 0.0)};
    const TDynamicMatrix s = RegularWaveSignals(gauges, fs, N, 4 * N, bin, dir, h);
    std::atomic<bool> stop{false};
    std::int32_t sub = 0;
    TDynamic3DMatrixComplex_ cs;
    CalcCrossSpectra(s, fs, N, 0.0, 0.0, 1.0, gauges, sub, cs, stop);
    EXPECT_EQ(sub, 4);
    const TComplex c = Complex(cs[bin][0][1]);
    const double expected = std::remainder(-k * 0.3 * std::cos(dir), 2.0 * kPi);
    // (the wave length of linear theory is iterated to 0.1 %, hence the tolerance)
    EXPECT_NEAR(std::atan2(c.im, c.re), expected, 2e-3);
    // The lower triangle stays 0.
    EXPECT_EQ(cs[bin][1][0].aa, 0.0);
  }
}

TEST(CrossSpectra, AutoSpectrumIntegratesToTheVarianceAtEveryLengthScale) {
  const double fs = 8.0, a = 0.7;
  const std::int32_t N = 128, bin = 9;
  for (double lambda : {1.0, 4.0}) {
    TDynamicMatrix s(1, TDynamicVector(N));
    for (std::int32_t i = 0; i < N; ++i) s[0][i] = a * std::cos(2.0 * kPi * bin * i / N + 0.4);
    std::atomic<bool> stop{false};
    std::int32_t sub = 0;
    TDynamic3DMatrixComplex_ cs;
    CalcCrossSpectra(s, fs, N, 0.0, 0.5, lambda, {Gauge(0, 0, 0)}, sub, cs, stop);
    ASSERT_EQ(sub, 1);
    const double df = fs / std::sqrt(lambda) / N;
    double m0 = 0.0;
    for (const auto& row : cs) m0 += Complex(row[0][0]).re * df;
    EXPECT_NEAR(m0, a * a / 2.0, 1e-12);
  }
}

TEST(CrossSpectra, BlockCountAndGuards) {
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ cs;
  const WaveGaugeRecordArray one = {Gauge(0, 0, 0)};
  CalcCrossSpectra(TDynamicMatrix(1, TDynamicVector(2048, 1.0)), 10.0, 512, 0.1, 0.5, 1.0, one, sub,
                   cs, stop);
  EXPECT_EQ(sub, 7);
  EXPECT_EQ(cs.size(), 256u);
  // Shorter than one block: no block, all sums 0.
  CalcCrossSpectra(TDynamicMatrix(1, TDynamicVector(100, 1.0)), 10.0, 512, 0.1, 0.5, 1.0, one, sub,
                   cs, stop);
  EXPECT_LE(sub, 0);
  EXPECT_EQ(cs[3][0][0].aa, 0.0);
  EXPECT_THROW(CalcCrossSpectra(TDynamicMatrix(1, TDynamicVector(2048)), 10.0, 500, 0.1, 0.5, 1.0,
                                one, sub, cs, stop),
               EMarelogError);
  EXPECT_THROW(CalcCrossSpectra(TDynamicMatrix(1, TDynamicVector(2048)), 10.0, 512, 0.1, 1.0, 1.0,
                                one, sub, cs, stop),
               EMarelogError);
  EXPECT_THROW(
      CalcCrossSpectra(TDynamicMatrix{TDynamicVector(2048), TDynamicVector(1000)}, 10.0, 512, 0.1,
                       0.5, 1.0, {Gauge(0, 0, 0), Gauge(0, 1, 0)}, sub, cs, stop),
      EMarelogError);
  // A stop before the start leaves every sum 0.
  stop = true;
  CalcCrossSpectra(TDynamicMatrix(1, TDynamicVector(2048, 1.0)), 10.0, 512, 0.1, 0.5, 1.0, one, sub,
                   cs, stop);
  EXPECT_EQ(cs[0][0][0].aa, 0.0);
}

TEST(GaugeTransferFunctions, MatchLinearWaveTheoryThroughTheCrossSpectra) {
  // A regular wave along 40 degrees measured by every gauge type at one point: the ratio of each
  // cross spectrum with the eta gauge to the eta auto-spectrum is conj(H) times the direction
  // factor, with H from CalcGaugeTransferFunctions.
  const double fs = 10.0, h = 0.5, dir = 40.0 * kPi / 180.0;
  const std::int32_t N = 256, bin = 18;
  const double T = N / (fs * bin);
  const double omega = 2.0 * kPi / T;
  const double k = 2.0 * kPi / LinearWaveLength(T, h);
  const WaveGaugeRecordArray gauges = {Gauge(0, 0.1, 0.2, 0.5), Gauge(1, 0.1, 0.2, 0.2),
                                       Gauge(2, 0.1, 0.2, 0.3), Gauge(3, 0.1, 0.2, 0.3),
                                       Gauge(4, 0.1, 0.2, 0.3)};
  const TDynamicMatrix s = RegularWaveSignals(gauges, fs, N, 2 * N, bin, dir, h);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ cs;
  CalcCrossSpectra(s, fs, N, 0.0, 0.0, 1.0, gauges, sub, cs, stop);
  TDynamicVectorComplex H;
  TDynamicVector ce, se;
  CalcGaugeTransferFunctions(omega, h, k, 1.0, gauges, H, ce, se);
  const TComplex c00 = Complex(cs[bin][0][0]);
  for (std::size_t g = 1; g < gauges.size(); ++g) {
    SCOPED_TRACE(g);
    const double factor = std::pow(std::cos(dir), ce[g]) * std::pow(std::sin(dir), se[g]);
    const TComplex c = Complex(cs[bin][0][g]);
    EXPECT_NEAR(c.re / c00.re, H[g].re * factor, 1e-3 * std::fabs(H[g].re) + 1e-9);
    EXPECT_NEAR(c.im / c00.re, -H[g].im * factor, 1e-3 * std::fabs(H[g].im) + 1e-9);
  }
  EXPECT_EQ(H[0].re, 1.0);
  EXPECT_GT(-H[4].im, 0.1);  // w: purely imaginary with a negative imaginary part
  EXPECT_EQ(H[4].re, 0.0);
}

TEST(GaugeTransferFunctions, SmallFactorsAreRaisedToOneTenthAndWeightsCappedAt100) {
  // pd at the bed: H = 1/cosh(kh), weight cosh^2(kh); from cosh(kh) >= 10 H = 0.1, weight 100.
  const WaveGaugeRecordArray pd = {Gauge(1, 0, 0, 0.0)};
  TDynamicVectorComplex H;
  TDynamicVector ce, se;
  struct Case {
    double kh, H, weight;
  } cases[] = {{1.0, 1.0 / std::cosh(1.0), std::cosh(1.0) * std::cosh(1.0)},
               {2.0, 1.0 / std::cosh(2.0), std::cosh(2.0) * std::cosh(2.0)},
               {3.0, 0.1, 100.0},
               {300.0, 0.1, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kh);
    CalcGaugeTransferFunctions(1.0, 1.0, c.kh, 1.0, pd, H, ce, se);
    EXPECT_NEAR(H[0].re, c.H, 1e-12);
    EXPECT_NEAR(CalcGaugeSpectrumWeight(1.0, 1.0, c.kh, 1.0, pd[0]), c.weight, 1e-9);
  }
  // u at very low frequency: omega cosh(kz)/sinh(kh) = 0.05 becomes 0.1.
  const WaveGaugeRecordArray u = {Gauge(2, 0, 0, 0.0)};
  const double kh = 0.1, omega = 0.05 * std::sinh(kh);
  CalcGaugeTransferFunctions(omega, 1.0, kh, 1.0, u, H, ce, se);
  EXPECT_DOUBLE_EQ(H[0].re, 0.1);
  EXPECT_EQ(ce[0], 1.0);
  // w near the bed, shallow and deep: weight 1/Kw^2 capped at 100.
  EXPECT_DOUBLE_EQ(CalcGaugeSpectrumWeight(2.0, 1.0, 1.0, 1.0, Gauge(4, 0, 0, 0.9)),
                   1.0 / std::pow(2.0 * std::sinh(0.9) / std::sinh(1.0), 2.0));
  EXPECT_DOUBLE_EQ(CalcGaugeSpectrumWeight(2.0, 1.0, 1.0, 1.0, Gauge(4, 0, 0, 0.0)), 100.0);
  EXPECT_DOUBLE_EQ(CalcGaugeSpectrumWeight(30.0, 1.0, 300.0, 1.0, Gauge(4, 0, 0, 1.0)),
                   1.0 / 900.0);
  EXPECT_EQ(CalcGaugeSpectrumWeight(1.0, 1.0, 1.0, 1.0, Gauge(2, 0, 0, 0.0)), 1.0);
  // Zero frequency: the velocity factors are undefined.
  EXPECT_THROW(CalcGaugeTransferFunctions(0.0, 1.0, 0.0, 1.0, u, H, ce, se), EMarelogError);
  EXPECT_THROW(CalcGaugeSpectrumWeight(0.0, 1.0, 0.0, 1.0, Gauge(4, 0, 0, 0.5)), EMarelogError);
}
}  // namespace
