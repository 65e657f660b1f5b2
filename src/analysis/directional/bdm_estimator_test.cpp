#include "analysis/directional/bdm_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_postprocessing.h"
#include "analysis/directional/directional_test_sea.h"
#include "numeric/spreading_conversions.h"
#include "types/errors.h"

namespace {
using namespace directional_test;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;
constexpr std::int32_t kN = 256;
constexpr double kFs = 10.0;
constexpr double kDf = kFs / kN;

struct TBDMRun {
  TDynamicMatrix DSF;
  std::int32_t Reliability = 0;
  std::string Comments;
  std::vector<std::string> Jobs;
  std::vector<double> Progress;
  TDirectionalPostProcessing Post;
};

TBDMRun RunBDM(const TDynamic3DMatrixComplex& C, const WaveGaugeRecordArray& gauges, std::int32_t K,
               double fLow, double fTop, const std::atomic<bool>* stop = nullptr,
               std::int32_t N = kN, std::int32_t threads = 1,
               std::atomic<bool>* stopAtSecondJob = nullptr) {
  TBDMRun r;
  std::atomic<double> progress{-1.0};
  TWorkerStatus status;
  status.Stop = stop;
  status.Progress = &progress;
  status.Job = [&](const std::string& j) {
    r.Jobs.push_back(j);
    r.Progress.push_back(progress.load());
    if (stopAtSecondJob != nullptr && r.Jobs.size() == 2) *stopAtSecondJob = true;
  };
  CalcBDMDirectionalSpectrum(
      {K, N, static_cast<std::int32_t>(gauges.size()), 0.5, kFs, 1.0, fLow, fTop, 10.0}, C, gauges,
      r.DSF, r.Reliability, r.Comments, status, threads);
  r.Progress.push_back(progress.load());
  return r;
}

TDynamic3DMatrixComplex Complex(const TDynamic3DMatrixComplex_& raw) {
  TDynamic3DMatrixComplex C;
  FormComplexCrossSpectra(raw, C);
  return C;
}

// Mean auto-spectrum of the elevation gauges, the S_m every analysed row must sum to.
double MeanAutoSpectrum(const TDynamic3DMatrixComplex& C, std::size_t m) {
  double s = 0.0;
  for (std::size_t g = 0; g < C[m].size(); ++g) s += C[m][g][g].re;
  return s / static_cast<double>(C[m].size());
}

double AngleDiffDeg(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(BDMEstimator, FindsDirectionAndSpreadingOfExactCos2sCrossSpectra) {
  struct Case {
    double theta0Deg, s;
  } cases[] = {{30.0, 5.0}, {30.0, 20.0}, {300.0, 5.0}, {300.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "theta0 " << c.theta0Deg << " s " << c.s);
    TSea sea;
    sea.Theta0 = c.theta0Deg / kDeg;
    sea.S = c.s;
    const WaveGaugeRecordArray gauges = StarArray();
    const TDynamic3DMatrixComplex C = Complex(ExpectedCrossSpectra(sea, gauges, kN, 15, 19));
    // Bins 15 .. 19 lie inside the band; with all other bins 0 they are the only ones analysed.
    const TBDMRun r = RunBDM(C, gauges, 36, 14.5 * kDf, 19.5 * kDf);
    // Incident range: the half circle about the sea's direction.
    TDirectionalPostProcessing post;
    PostProcessDirectionalSpectrum(5, c.theta0Deg - 90, c.theta0Deg + 90, c.theta0Deg + 90,
                                   c.theta0Deg + 270, kN, 36, 1, r.DSF, post);
    const double sigma = CalcSigmaFromS(c.s) * kDeg;
    for (int m = 15; m <= 19; ++m) {
      SCOPED_TRACE(m);
      EXPECT_NEAR(AngleDiffDeg(post.mIdir1[m], c.theta0Deg), 0.0, 2.0);
      EXPECT_NEAR(post.Istd3[m] / sigma, 1.0, 0.2);
      double sum = 0.0;
      for (double v : r.DSF[m]) sum += v;
      EXPECT_NEAR(sum / MeanAutoSpectrum(C, m), 1.0, 1e-9);
    }
    EXPECT_NEAR(AngleDiffDeg(post.teta_I1, c.theta0Deg), 0.0, 2.0);
    EXPECT_EQ(r.DSF[0][3], 0.0);
    EXPECT_EQ(r.Reliability, 0);
    EXPECT_EQ(r.Comments, "");
  }
}

TEST(BDMEstimator, SeparatesAReflectedSeaByDirection) {
  TSea sea;
  sea.Theta0 = 90.0 / kDeg;
  sea.S = 20.0;
  sea.Reflection = true;
  sea.Kr = 0.3;
  sea.Line = {0.0, -1.0, 1.5};
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamic3DMatrixComplex C = Complex(ExpectedCrossSpectra(sea, gauges, kN, 12, 24));
  const TBDMRun r = RunBDM(C, gauges, 36, 11.5 * kDf, 24.5 * kDf);
  TDirectionalPostProcessing post;
  PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, 36, 1, r.DSF, post);
  EXPECT_NEAR(post.teta_I1, 90.0, 3.0);
  EXPECT_NEAR(post.teta_R1, 270.0, 5.0);
  // The BDM does not model the phase locking of the reflected waves: per bin its reflection
  // coefficient swings about Kr with the distance of the gauges from the line; over the bins
  // it averages out.
  EXPECT_NEAR(post.TotalReflectionCoef, 0.3, 0.1);
}

TEST(BDMEstimator, RecoversASeaSynthesisedAtTheGauges) {
  // The whole chain from time series (64 random wave directions per bin): the overall direction
  // and spreading over the peak bins.
  TSea sea;
  sea.Theta0 = 30.0 / kDeg;
  sea.S = 10.0;
  sea.Seed = 3;
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(signals, kFs, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  const TDynamic3DMatrixComplex C = Complex(raw);
  const TBDMRun r = RunBDM(C, gauges, 36, 13.5 * kDf, 22.5 * kDf);
  TDirectionalPostProcessing post;
  PostProcessDirectionalSpectrum(5, -60, 120, 120, 300, kN, 36, 1, r.DSF, post);
  EXPECT_NEAR(AngleDiffDeg(post.teta_I1, 30.0), 0.0, 4.0);
  EXPECT_NEAR(post.sigma_I3 / (CalcSigmaFromS(10.0) * kDeg), 1.0, 0.25);
  for (int m = 14; m <= 22; ++m) {
    double sum = 0.0;
    for (double v : r.DSF[m]) sum += v;
    EXPECT_NEAR(sum / MeanAutoSpectrum(C, m), 1.0, 1e-9) << m;
  }
  // Sharing the bins out between threads changes nothing.
  const TBDMRun r3 = RunBDM(C, gauges, 36, 13.5 * kDf, 22.5 * kDf, nullptr, kN, 3);
  EXPECT_EQ(r3.DSF, r.DSF);
  // Nor do the vector loops of the least-squares steps: the plain ones and the four-lane ones
  // give the values of the best ones for this processor.
  BDMUseLoops(TBDMLoops::Plain);
  const TBDMRun plain = RunBDM(C, gauges, 36, 13.5 * kDf, 22.5 * kDf);
  BDMUseLoops(TBDMLoops::FourLanes);
  const TBDMRun four = RunBDM(C, gauges, 36, 13.5 * kDf, 22.5 * kDf);
  BDMUseLoops(TBDMLoops::Best);
  EXPECT_EQ(plain.DSF, r.DSF);
  if (BDMHasFourLaneLoops()) EXPECT_EQ(four.DSF, r.DSF);
  // A bin outside the band holds S_m e^-20 in every direction.
  EXPECT_NEAR(r.DSF[30][7] / (MeanAutoSpectrum(C, 30) * std::exp(-20.0)), 1.0, 1e-12);
}

// Small cross spectra: N = 8 (bins 1 to 3), gauges at 0.3 m with the given auto-spectra and no
// coherence between them.
TDynamic3DMatrixComplex Incoherent(const std::vector<double>& variances) {
  const std::size_t M = variances.size();
  TDynamic3DMatrixComplex C(4, TDynamicMatrixComplex(M, TDynamicVectorComplex(M)));
  for (std::size_t m = 1; m < 4; ++m) {
    for (std::size_t g = 0; g < M; ++g) C[m][g][g].re = variances[g];
  }
  return C;
}

WaveGaugeRecordArray Line(std::size_t M, std::int32_t type = 0) {
  WaveGaugeRecordArray g;
  for (std::size_t i = 0; i < M; ++i) g.push_back(Gauge(type, 0.3 * i, 0.0, 0.2));
  return g;
}

TEST(BDMEstimator, VarianceCheckOfTheGauges) {
  struct Case {
    std::vector<double> variances;
    int level;
    const char* comment;
  } cases[] = {
      {{1.0, 1.0, 1.0, 1.0}, 0, ""},
      {{1.0, 0.7},
       2,
       "Variance of raw data from the different gauges varies very significantly (note that BDM "
       "does not account for phase locking of reflected components)"},
      {{1.0, 0.8},
       1,
       "Variance of raw data from the different gauges varies significantly (note that BDM does "
       "not account for phase locking of reflected components)."},
  };
  for (const Case& c : cases) {
    const TBDMRun r =
        RunBDM(Incoherent(c.variances), Line(c.variances.size()), 12, 0.0, 1e99, nullptr, 8);
    EXPECT_EQ(r.Reliability, c.level);
    EXPECT_EQ(r.Comments, c.comment);
    for (const auto& row : r.DSF) {
      for (double v : row) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST(BDMEstimator, JobTextsProgressAndStop) {
  const TDynamic3DMatrixComplex C = Incoherent({1.0, 1.0, 1.0});
  const TBDMRun r = RunBDM(C, Line(3), 12, 0.0, 1e99, nullptr, 8);
  ASSERT_EQ(r.Jobs.size(), 3u);
  EXPECT_EQ(r.Jobs[0], "BDM Analysis (1/3)");
  EXPECT_EQ(r.Jobs[2], "BDM Analysis (3/3)");
  EXPECT_EQ(r.Progress.back(), 1.0);
  // A stop request ends the estimate before the next bin; the rows not reached stay 0.
  std::atomic<bool> stop{true};
  const TBDMRun s = RunBDM(C, Line(3), 12, 0.0, 1e99, &stop, 8);
  EXPECT_EQ(s.Jobs.size(), 1u);
  EXPECT_EQ(s.DSF[1][0], 0.0);
  EXPECT_LT(s.Progress.back(), 1.0);
  // A stop requested while the estimate runs ends it within the current bin.
  std::atomic<bool> during{false};
  const TBDMRun d = RunBDM(C, Line(3), 12, 0.0, 1e99, &during, 8, 1, &during);
  EXPECT_EQ(d.Jobs.size(), 2u);
  EXPECT_EQ(d.DSF[3][0], 0.0);
}

TEST(BDMEstimator, UndefinedEstimatesFailWithTheirText) {
  auto message = [](const TDynamic3DMatrixComplex& C, const WaveGaugeRecordArray& g, double lo,
                    double hi) -> std::string {
    try {
      RunBDM(C, g, 12, lo, hi, nullptr, 8);
    } catch (const EMarelogError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message(Incoherent({1.0, 1.0}), Line(2, 2), 0.0, 1e99),
            "The BDM needs a surface elevation, pressure or vertical velocity gauge in the array");
  EXPECT_EQ(message(Incoherent({0.0, 0.0}), Line(2), 0.0, 1e99), "All gauge variances are zero");
  EXPECT_EQ(message(Incoherent({1.0, 1.0}), Line(2), 100.0, 1e99),
            "No frequency with energy in the analysed band");
  EXPECT_EQ(message(Incoherent({1.0}), Line(1), 0.0, 1e99), "The BDM needs at least two gauges");
}
}  // namespace
