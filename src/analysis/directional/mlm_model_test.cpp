#include "analysis/directional/mlm_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/directional/directional_test_sea.h"
#include "numeric/linear_systems.h"
#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"

namespace {
using directional_test::Gauge;
constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kNDir = 120;

TEST(MLMModel, ReflectDirection) {
  for (double theta : {0.3, 1.2, -2.0, 3.0}) {
    SCOPED_TRACE(theta);
    // A line along the x axis reflects theta into -theta, one along the y axis into pi - theta.
    EXPECT_NEAR(ReflectDirection(theta, {0.0, 1.0}), std::remainder(-theta, 2 * kPi), 1e-12);
    EXPECT_NEAR(ReflectDirection(theta, {0.0, -1.0}), std::remainder(-theta, 2 * kPi), 1e-12);
    EXPECT_NEAR(ReflectDirection(theta, {1.0, 0.0}), std::remainder(kPi - theta, 2 * kPi), 1e-12);
  }
  EXPECT_THROW(ReflectDirection(0.1, {0.0, 1.0, 0.0}), EMarelogError);
}

struct TModel {
  WaveGaugeRecordArray Gauges;
  TDynamicVector X, Y, XM, YM, Nu = {0.0, -1.0}, W;
  TMLMKernels K;
  TMLMWork Work;
  std::int32_t M = 0;
  std::int32_t NDir = kNDir;
  // Reflection line y = 2 (gauges below it, on the positive side of (0, -1, 2)).
  explicit TModel(WaveGaugeRecordArray gauges, std::int32_t nDir = kNDir)
      : Gauges(std::move(gauges)), NDir(nDir) {
    M = static_cast<std::int32_t>(Gauges.size());
    for (const WaveGaugeRecord& g : Gauges) {
      X.push_back(g.XCoord);
      Y.push_back(g.YCoord);
      XM.push_back(g.XCoord);
      YM.push_back(4.0 - g.YCoord);
    }
    SimpsonWeights(NDir, W);
    CalcMLMTransferKernels(12, Grid(), {Gauges, X, Y, XM, YM, Nu}, K);
    Work.Prepare(M, NDir);
  }
  // 256-point blocks at 10 Hz in 0.5 m of water, model scale.
  TMLMGrid Grid() const { return {256, M, NDir, 10.0, 0.5, 1.0}; }
  TDynamicVector Model(std::int32_t nPar, const TMLMParameters& p) {
    CalcMLMModelMatrix(nPar, NDir, M, p, W, K, Work);
    return Work.C;
  }
  double L(std::int32_t nPar, const TMLMParameters& p, const TDynamicVector& O) {
    return MLMLikelihood(p, 12, nPar, Grid(), 1.001, O.data(), W, K, Work);
  }
};

TEST(MLMModel, KernelDiagonalsAreTheSquaredTransfers) {
  TModel m({Gauge(0, 0.0, 0.0), Gauge(2, 0.3, 0.1, 0.3)});
  const std::size_t nd = kNDir + 1;
  const double h2 = m.K.H[1].re * m.K.H[1].re;
  for (std::size_t i = 0; i < nd; i += 7) {
    const double theta = i * 2 * kPi / kNDir;
    EXPECT_NEAR(m.K.IRe[(0 * 2 + 0) * nd + i], 1.0, 1e-12);
    EXPECT_NEAR(m.K.IIm[(0 * 2 + 0) * nd + i], 0.0, 1e-12);
    EXPECT_NEAR(m.K.IRe[(1 * 2 + 1) * nd + i], h2 * std::cos(theta) * std::cos(theta), 1e-12);
  }
}

TEST(MLMModel, ModelIntegratesTheNormalisedSpreading) {
  // For an eta gauge pair at one point every kernel is 1, so the model is the integral of the
  // spreading function: 1 (plus R^2 times 1 with the reflected part and 2R K^X).
  TModel m({Gauge(0, 0.0, 0.0), Gauge(0, 0.0, 0.0)});
  const TDynamicVector c2 = m.Model(2, {0.7, 10.0, 0.5});
  // The spreading is normalised by its rectangle sum over all NDir + 1 points and integrated by
  // Simpson's rule: the integral is the ratio of the two sums.
  double simpson = 0.0, rectangle = 0.0;
  for (int i = 0; i <= kNDir; ++i) {
    const double d = LonguetHigginsSpreadingS(i * 2 * kPi / kNDir, 0.7, 10.0);
    simpson += m.W[i] * d / 3.0;
    rectangle += d;
  }
  EXPECT_NEAR(c2[0], simpson / rectangle, 1e-12);
  EXPECT_NEAR(c2[1], simpson / rectangle, 1e-12);
  EXPECT_NEAR(simpson / rectangle, 1.0, 0.02);
  EXPECT_NEAR(c2[2], 0.0, 1e-12);  // Im
  // With nPar 2 R does not enter.
  EXPECT_EQ(m.Model(2, {0.7, 10.0, 0.9}), c2);
  // At the line's mirror image the phases differ, with R the diagonal grows by R^2 + 2R <K^X>.
  const TDynamicVector c3 = m.Model(3, {0.7, 10.0, 0.5});
  EXPECT_GT(c3[0], 1.0);
}

TEST(MLMModel, LikelihoodIsLowestAtTheParametersThatMadeTheObservation) {
  // The Gaussian likelihood of an observed matrix equal to the (perturbed) model at p is
  // largest at p.
  TModel m({Gauge(0, 0.0, 0.0), Gauge(0, 0.5, 0.0), Gauge(0, 0.0, 0.6), Gauge(0, -0.4, -0.3),
            Gauge(0, 0.4, -0.4)});
  for (std::int32_t nPar : {2, 3}) {
    SCOPED_TRACE(nPar);
    const TMLMParameters p{1.0, 8.0, 0.4};
    TDynamicVector O = m.Model(nPar, p);
    for (int k = 0; k < 2 * m.M; ++k) O[k * 2 * m.M + k] *= 1.001;
    const double best = m.L(nPar, p, O);
    EXPECT_LT(best, 0.0);
    for (int comp = 0; comp < nPar; ++comp) {
      for (double d : {-1.0, 1.0}) {
        TMLMParameters q = p;
        q[comp] += d * (comp == 0 ? 0.1 : comp == 1 ? 2.0 : 0.1);
        EXPECT_LT(best, m.L(nPar, q, O)) << comp << " " << d;
      }
    }
  }
  // s below 0.1 is never preferred; 0.1 is evaluated.
  const TDynamicVector O = m.Model(2, {1.0, 8.0, 0.0});
  EXPECT_EQ(m.L(2, {1.0, 0.05, 0.0}, O), std::numeric_limits<double>::max());
  EXPECT_LT(m.L(2, {1.0, 0.1, 0.0}, O), std::numeric_limits<double>::max());
}

TEST(MLMModel, CholeskyLikelihoodEqualsTheLUPath) {
  // The complex Cholesky path of the weights gives the value of the real LU path, for observed
  // matrices that fit the model and ones that do not (the quadratic form then dominates), with
  // one and with three directions after the last run of four (NDir 120, 122), in every loop
  // variant of the kernel sums.
  const WaveGaugeRecordArray gauges = {Gauge(0, 0.0, 0.0),        Gauge(0, 0.5, 0.0),
                                       Gauge(2, 0.0, 0.6, 0.2),   Gauge(3, -0.4, -0.3, 0.2),
                                       Gauge(1, 0.4, -0.4, 0.25), Gauge(4, 0.1, 0.2, 0.3)};
  for (std::int32_t nDir : {kNDir, kNDir + 2}) {
    TModel m(gauges, nDir);
    const std::size_t mm = static_cast<std::size_t>(m.M) * m.M;
    TDynamicVector sum(mm), diff(mm);
    for (TMLMLoops loops : {TMLMLoops::Best, TMLMLoops::Plain, TMLMLoops::FourLanes}) {
      MLMUseLoops(loops);
      for (std::int32_t nPar : {2, 3}) {
        for (const TMLMParameters& made :
             {TMLMParameters{1.0, 8.0, 0.4}, TMLMParameters{4.0, 2.0, 0.8}}) {
          TDynamicVector O = m.Model(nPar, made);
          for (int k = 0; k < 2 * m.M; ++k) O[k * 2 * m.M + k] *= 1.001;
          CalcMLMObservedForm(m.M, O.data(), sum.data(), diff.data());
          for (const TMLMParameters& p :
               {made, TMLMParameters{0.2, 1.0, 0.0}, TMLMParameters{2.5, 30.0, 0.9},
                TMLMParameters{-1.0, 0.5, 0.2}}) {
            SCOPED_TRACE(testing::Message() << nDir << " " << static_cast<int>(loops) << " " << nPar
                                            << " " << p[0] << " " << p[1] << " " << p[2]);
            const double lu = m.L(nPar, p, O);
            CalcMLMSpreadingWeights(nDir, p, m.W, m.Work);
            const TDynamicVector wd = m.Work.WD;
            const double chol =
                MLMLikelihoodOfWeights(wd.data(), nPar >= 3 ? p[2] : 0.0, nPar, m.Grid(), 1.001,
                                       {O.data(), sum.data(), diff.data()}, m.K, m.Work);
            ASSERT_LT(lu, 0.0);
            EXPECT_NEAR(chol / lu, 1.0, 1e-9);
          }
        }
      }
    }
    MLMUseLoops(TMLMLoops::Best);
  }
}

TEST(MLMModel, KernelsWithoutReflectionAreTheIncidentOnes) {
  // Kernels made for nPar 2 hold the incident kernels of the full set, bit for bit, and give the
  // same likelihood; the pair (n, m) is the conjugate of (m, n); the model of nPar 3 needs the
  // mixed and reflected kernels.
  TModel m({Gauge(0, 0.0, 0.0), Gauge(2, 0.5, 0.0, 0.2), Gauge(3, 0.0, 0.6, 0.2),
            Gauge(1, -0.4, -0.3, 0.25)});
  TMLMKernels k2;
  CalcMLMTransferKernels(12, m.Grid(), {m.Gauges, m.X, m.Y, m.XM, m.YM, m.Nu}, k2, 2);
  EXPECT_EQ(k2.IRe, m.K.IRe);
  EXPECT_EQ(k2.IIm, m.K.IIm);
  const std::size_t nd = kNDir + 1;
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t b = 0; b < 4; ++b) {
      for (std::size_t i = 0; i < nd; i += 10) {
        const std::size_t ab = (a * 4 + b) * nd + i, ba = (b * 4 + a) * nd + i;
        EXPECT_EQ(m.K.IRe[ab], m.K.IRe[ba]);
        EXPECT_EQ(m.K.IIm[ab], -m.K.IIm[ba]);
        EXPECT_EQ(m.K.XRe[ab], m.K.XRe[ba]);
        EXPECT_EQ(m.K.XIm[ab], -m.K.XIm[ba]);
        EXPECT_EQ(m.K.RIm[ab], -m.K.RIm[ba]);
      }
    }
  }
  const TMLMParameters p{1.0, 8.0, 0.4};
  TDynamicVector O = m.Model(3, p);
  for (int k = 0; k < 2 * m.M; ++k) O[k * 2 * m.M + k] *= 1.001;
  TDynamicVector sum(16), diff(16);
  CalcMLMObservedForm(m.M, O.data(), sum.data(), diff.data());
  CalcMLMSpreadingWeights(kNDir, {1.2, 5.0, 0.0}, m.W, m.Work);
  const TDynamicVector wd = m.Work.WD;
  const TMLMObserved obs{O.data(), sum.data(), diff.data()};
  EXPECT_EQ(MLMLikelihoodOfWeights(wd.data(), 0.0, 2, m.Grid(), 1.001, obs, k2, m.Work),
            MLMLikelihoodOfWeights(wd.data(), 0.0, 2, m.Grid(), 1.001, obs, m.K, m.Work));
  EXPECT_THROW(MLMLikelihoodOfWeights(wd.data(), 0.4, 3, m.Grid(), 1.001, obs, k2, m.Work),
               EMarelogError);
  EXPECT_THROW(CalcMLMModelMatrix(3, kNDir, m.M, p, m.W, k2, m.Work), EMarelogError);
}

TEST(MLMModel, SharedConversionsGiveTheSpreadingParametersOfCalcSFromSigma) {
  // One table for all the spreads (the conversions it keeps from earlier spreads then decide the
  // later ones): the values of CalcSFromSigma bit for bit, for a grid of spreads between s 1 and
  // 50, the spreads either side of 5 degrees, one wider than any s reaches and one narrower than
  // s 1500 (the upper end is widened).
  TMLMSFromSigma table;
  std::vector<double> sigmas;
  for (int i = 0; i <= 36; ++i) sigmas.push_back(CalcSigmaFromS(1.0) - i * 0.0262);
  for (double sigma : {0.08726646259971647, 0.0872664625997165, 0.05, 1.9, 0.01, 0.43627}) {
    sigmas.push_back(sigma);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (double sigma : sigmas) EXPECT_EQ(table(sigma), CalcSFromSigma(sigma)) << sigma;
  }
  EXPECT_NEAR(table(0.43627), 10.0, 0.01);
  EXPECT_THROW(table(std::nan("")), EMarelogError);
}

TEST(MLMModel, SpreadingInDegrees) {
  TDynamicVector W;
  SimpsonWeights(kNDir, W);
  EXPECT_EQ(CalcMLMSpreadingDeg(0.3, kNDir, W), CalcMLMSpreadingDeg(0.5, kNDir, W));
  // The same standard deviation as the conversion of s (Simpson's rule on 3 degree steps).
  for (double s : {2.0, 10.0, 30.0}) {
    EXPECT_NEAR(CalcMLMSpreadingDeg(s, kNDir, W), CalcSigmaFromS(s) * 180.0 / kPi, 0.05) << s;
  }
}
}  // namespace
