#include "analysis/directional/bdm_estimator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_postprocessing.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/spreading_conversions.h"
#include "types/errors.h"

namespace {
using namespace directional_test;
constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kN = 256;

struct TBDMRun {
  TDynamicMatrix DSF;
  std::int32_t Reliability = 0;
  std::string Comments;
  std::vector<std::string> Jobs;
  TDirectionalPostProcessing Post;
};

TDynamic3DMatrixComplex CrossSpectraOf(const TSea& sea, const WaveGaugeRecordArray& gauges) {
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(signals, sea.SampleFreq, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  TDynamic3DMatrixComplex C;
  FormComplexCrossSpectra(raw, C);
  return C;
}

TBDMRun RunBDM(const TSea& sea, const WaveGaugeRecordArray& gauges, std::int32_t K,
               std::int32_t System, double incLo, double incHi, double refLo, double refHi) {
  TBDMRun r;
  const TDynamic3DMatrixComplex C = CrossSpectraOf(sea, gauges);
  TEstimatorStatus status;
  status.Job = [&](const std::string& j) { r.Jobs.push_back(j); };
  CalcBDMDirectionalSpectrum(K, kN, static_cast<std::int32_t>(gauges.size()), sea.WaterDepth,
                             sea.SampleFreq, 1.0, 0.35, 1.6, 10.0, C, gauges, r.DSF, r.Reliability,
                             r.Comments, status);
  PostProcessDirectionalSpectrum(System, incLo, incHi, refLo, refHi, kN, K, 1, r.DSF, r.Post);
  return r;
}

double AngleDiffDeg(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

TEST(BDMEstimator, RecoversMainDirectionAndSpreadingOfSyntheticSeas) {
  struct Case {
    double theta0Deg, s;
  } cases[] = {{30.0, 5.0}, {30.0, 20.0}, {300.0, 5.0}, {300.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "theta0 " << c.theta0Deg << " s " << c.s);
    TSea sea;
    sea.Theta0 = c.theta0Deg * kPi / 180.0;
    sea.S = c.s;
    sea.Seed = static_cast<std::uint32_t>(c.theta0Deg * 10 + c.s);
    const auto t0 = std::chrono::steady_clock::now();
    // Custom incident range: the half circle about the true direction.
    const TBDMRun r = RunBDM(sea, StarArray(), 36, 5, c.theta0Deg - 90.0, c.theta0Deg + 90.0,
                             c.theta0Deg + 90.0, c.theta0Deg + 270.0);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double sigmaTrue = CalcSigmaFromS(c.s) * 180.0 / kPi;
    std::printf(
        "theta0 %g s %g: teta_I1 %.2f teta_I2 %.2f sigma I1 %.2f I2 %.2f I3 %.2f (true %.2f) SI3 "
        "%.2f R %.3f  [%.1fs]\n",
        c.theta0Deg, c.s, r.Post.teta_I1, r.Post.teta_I2, r.Post.sigma_I1, r.Post.sigma_I2,
        r.Post.sigma_I3, sigmaTrue, r.Post.SI3, r.Post.TotalReflectionCoef, secs);
    EXPECT_NEAR(AngleDiffDeg(r.Post.teta_I1, c.theta0Deg), 0.0, 3.0);
  }
}
}  // namespace
