#include "analysis/directional/mlm_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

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
  // Reflection line y = 2 (gauges below it, on the positive side of (0, -1, 2)).
  explicit TModel(WaveGaugeRecordArray gauges) : Gauges(std::move(gauges)) {
    M = static_cast<std::int32_t>(Gauges.size());
    for (const WaveGaugeRecord& g : Gauges) {
      X.push_back(g.XCoord);
      Y.push_back(g.YCoord);
      XM.push_back(g.XCoord);
      YM.push_back(4.0 - g.YCoord);
    }
    SimpsonWeights(kNDir, W);
    CalcMLMTransferKernels(12, Grid(), {Gauges, X, Y, XM, YM, Nu}, K);
    Work.Prepare(M, kNDir);
  }
  // 256-point blocks at 10 Hz in 0.5 m of water, model scale.
  TMLMGrid Grid() const { return {256, M, kNDir, 10.0, 0.5, 1.0}; }
  TDynamicVector Model(std::int32_t nPar, const TMLMParameters& p) {
    CalcMLMModelMatrix(nPar, kNDir, M, p, W, K, Work);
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
  // matrices that fit the model and ones that do not (the quadratic form then dominates).
  TModel m({Gauge(0, 0.0, 0.0), Gauge(0, 0.5, 0.0), Gauge(2, 0.0, 0.6, 0.2),
            Gauge(3, -0.4, -0.3, 0.2), Gauge(1, 0.4, -0.4, 0.25), Gauge(4, 0.1, 0.2, 0.3)});
  const std::size_t mm = static_cast<std::size_t>(m.M) * m.M;
  TDynamicVector sum(mm), diff(mm);
  for (std::int32_t nPar : {2, 3}) {
    for (const TMLMParameters& made :
         {TMLMParameters{1.0, 8.0, 0.4}, TMLMParameters{4.0, 2.0, 0.8}}) {
      TDynamicVector O = m.Model(nPar, made);
      for (int k = 0; k < 2 * m.M; ++k) O[k * 2 * m.M + k] *= 1.001;
      CalcMLMObservedForm(m.M, O.data(), sum.data(), diff.data());
      for (const TMLMParameters& p :
           {made, TMLMParameters{0.2, 1.0, 0.0}, TMLMParameters{2.5, 30.0, 0.9},
            TMLMParameters{-1.0, 0.5, 0.2}}) {
        SCOPED_TRACE(testing::Message() << nPar << " " << p[0] << " " << p[1] << " " << p[2]);
        const double lu = m.L(nPar, p, O);
        CalcMLMSpreadingWeights(kNDir, p, m.W, m.Work);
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
