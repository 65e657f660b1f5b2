#include "tools/cylinder_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/shared/options_store.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stream_function.h"
#include "testing/test_support.h"
#include "tools/cylinder_project.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

TCylinderInputRecord Regular(double fs, double duration, double H, double T, double h) {
  TCylinderInputRecord in;
  in.SampleFreq = fs;
  in.SampleDuration = duration;
  in.Diameter = 1.0;
  in.CM = 2.0;
  in.CD = 0.7;
  in.WaveHeight = H;
  in.WavePeriod = T;
  in.WaterDepth = h;
  TCylinderOptions o;
  o.No_dz_Steps = 40;
  FillCylinderRecordOptions(o, in);
  return in;
}

// Runs a worker to its end (bounded wait) and picks it.
struct TRun {
  bool finished = false, success = false;
  std::string error;
  TCylinderResultsOutputRecord r;
};
TRun RunWorker(const TCylinderInputRecord& in, int threads = 2, std::uint64_t limit = 0,
               bool stopFirst = false) {
  auto w = MakeWorker<TCalcSingleFileCylinder>(7u);
  w->PassParametersToThread(in);
  w->Threads = threads;
  w->MemoryLimit = limit;
  if (stopFirst) w->StopWhenPossible.store(true);
  w->Start();
  TRun run;
  const ::testing::AssertionResult finished = marelog::testing::WaitUntil(
      [&] { return w->IsFinished(); }, "the cylinder run to finish", std::chrono::seconds(300));
  EXPECT_TRUE(finished);
  run.finished = static_cast<bool>(finished);
  if (!run.finished) return run;
  run.success = w->CalcSuccesFull.load();
  run.error = w->ErrorStr;
  w->PickResultsFromThread(run.r);
  w->MarkResultsPicked();
  return run;
}

TEST(CylinderSlamming, ExtraLevelsAndCoefficient) {
  const std::pair<int, int> levels[] = {{250, 50}, {50, 20}, {101, 21}, {11, 20}};
  for (const auto& [nz, ns] : levels) EXPECT_EQ(CylinderSlammingLevels(nz), ns) << nz;
  // Campbell and Weynberg: 5.15 at the moment of impact, 5.15 (1/20 + 0.107) at full penetration.
  EXPECT_DOUBLE_EQ(CylinderSlammingCoefficient(2.0, 0.0), 5.15);
  EXPECT_NEAR(CylinderSlammingCoefficient(2.0, 2.0), 5.15 * (1.0 / 20 + 0.107), 1e-12);
  EXPECT_NEAR(CylinderSlammingCoefficient(1.0, 0.25), 5.15 * (1 / 5.75 + 0.02675), 1e-12);
}

TEST(CylinderSlamming, PenetrationEndsOnTheDrySideOfTheCrossing) {
  // A surface falling from a crest at the front of the pile: eta(x) = a cos(k (x + D/2)).
  const double D = 2.0, a = 1.0, k = 0.3;
  for (const double z : {0.99, 0.9, 0.5}) {
    const auto surface = [&](double x, double& eta, double& u) {
      eta = a * std::cos(k * (x + D / 2));
      u = eta >= z ? 3.0 : 0.0;
    };
    const TCylinderPenetration p = CylinderPenetrationSearch(D, z, surface);
    const double crossing = std::acos(z / a) / k;  // measured from the front
    if (crossing > 1.02 * D) {
      EXPECT_GT(p.s, 1.02 * D) << z;
      continue;
    }
    EXPECT_NEAR(p.s, crossing, 1e-5 * D) << z;
    EXPECT_GE(p.s, crossing - 1e-12) << z;  // on the dry side
    EXPECT_EQ(p.v, 3.0);
  }
  // Dry at the front: no penetration.
  const TCylinderPenetration dry =
      CylinderPenetrationSearch(D, 2.0, [](double, double& eta, double& u) { eta = 1.0, u = 1.0; });
  EXPECT_EQ(dry.s, -5.0);
}

TEST(CylinderWorker, SmallLinearWaveGivesTheAnalyticInertiaForce) {
  // CD = 0 and H/h = 1/1000: F(t) = rho CM pi D^2/4 (H/2) g tanh(kh) sin(wt) to first order, and
  // the moment about the bed rho CM pi D^2/4 (H/2) w^2 (kh sinh kh - cosh kh + 1)/(k^2 sinh kh).
  TCylinderInputRecord in = Regular(20, 40, 0.01, 4.0, 10.0);
  in.CD = 0.0;
  const TRun run = RunWorker(in);
  ASSERT_TRUE(run.finished);
  ASSERT_TRUE(run.success) << run.error;
  const double g = GravityAcc.load();
  const double k = 2 * Pi / LinearWaveLength(4.0, 10.0), kh = k * 10.0, w = 2 * Pi / 4.0;
  const double c = 1020.0 * 2.0 * Pi / 4.0;  // rho CM pi D^2 / 4
  const double F0 = c * 0.005 * g * std::tanh(kh);
  const double M0 =
      c * 0.005 * w * w * (kh * std::sinh(kh) - std::cosh(kh) + 1) / (k * k * std::sinh(kh));
  double fmax = 0, mmax = 0;
  for (std::size_t i = 0; i < run.r.OverallForce.size(); ++i) {
    fmax = std::max(fmax, std::fabs(run.r.OverallForce[i]));
    mmax = std::max(mmax, std::fabs(run.r.OverallOverturningMoment[i]));
  }
  EXPECT_NEAR(fmax, F0, 0.01 * F0);
  EXPECT_NEAR(mmax, M0, 0.01 * M0);
  EXPECT_EQ(run.r.ForcePerUnitLength.size(), 800u);
  EXPECT_EQ(run.r.ForcePerUnitLength[0].size(), 41u);
  EXPECT_EQ(run.r.NoExtraSlamming_dz_Steps, 0);
}

TEST(CylinderWorker, CrestStatisticsOfARegularWave) {
  // T fs = 40 samples: every crest is sampled at its top, so all fourteen elevation statistics
  // are H/2 and there is one crest per period.
  const TRun run = RunWorker(Regular(10, 400, 1.0, 4.0, 10.0));
  ASSERT_TRUE(run.success) << run.error;
  const auto& r = run.r;
  for (double v : {r.EtaMax, r.Eta1_3, r.Eta1_10, r.Eta1_100, r.Eta1_1000, r.Eta10p, r.Eta01p})
    EXPECT_NEAR(v, 0.5, 1e-6);  // the statistics sum in single precision
  EXPECT_NEAR(r.NumOfMaxPeaksEta, 100, 1);
  EXPECT_NEAR(r.NumOfMaxPeaksF, 100, 1);
  EXPECT_NEAR(r.FMax, r.F1_3, 1e-6 * r.FMax);
  EXPECT_GT(r.MMax, 0);
  EXPECT_EQ(r.Reliabillity, 0);
  EXPECT_EQ(static_cast<double>(r.OverallForce[r.FmaxIndex]), r.FMax);
}

TEST(CylinderWorker, ForcesMatchTheWaveTheoriesAtEveryLevel) {
  // The force of each cell against the theory's own kinematics at the stretched level, for the
  // first-order and the stream function theories, on one and on three threads.
  for (const int theory : {0, 2}) {
    SCOPED_TRACE(theory);
    TCylinderInputRecord in = Regular(8, 16, 2.0, 6.0, 8.0);
    in.RegularTheory = theory;
    in.StreamFunctionTheoryOrder = 12;
    const TRun one = RunWorker(in, 1), three = RunWorker(in, 3);
    ASSERT_TRUE(one.success) << one.error;
    ASSERT_TRUE(three.success);
    EXPECT_EQ(one.r.OverallForce, three.r.OverallForce);
    TStreamFunctionSolution sf;
    sf.Failed = false;
    if (theory == 2) StreamFunctionSolve({12, 0, 2.0, 6.0, 8.0, 0.0, 0.0}, sf);
    ASSERT_FALSE(sf.Failed);
    const double L = sf.L, R = sf.R, c = sf.c;
    const TDynamicVector &etaF = sf.EtaFourier, &B = sf.B;
    const double h = 8.0, dz = h / 40, rho = 1020;
    for (int i : {0, 13, 50, 101}) {
      const double t = i / 8.0, eta = one.r.Eta[i];
      for (int j : {0, 7, 20, 39, 40}) {
        const double z = std::min(-h + j * (dz * (h + eta) / h), eta);
        double u = 0, a = 0;
        if (theory == 0) {
          TLinearWave w;
          w.H = 2.0, w.T = 6.0, w.h = h, w.Density = rho, w.Stretching = 1;
          const TWaveKinematics k = LinearKinematics(w, {0, 0, z, t});
          u = k.u, a = k.ax;
          EXPECT_NEAR(eta, k.Eta, 1e-12);
        } else {
          TStreamFunctionWave w;
          w.k = 2 * Pi / L, w.h = h, w.c = c, w.Density = rho, w.R = R, w.N = 12;
          const TWaveKinematics k = StreamFunctionKinematics(w, B, {0, 0, z, t});
          u = k.u, a = k.ax;
          EXPECT_NEAR(eta, StreamFunctionEta(etaF, 12, 0, w.k, c, 0, 0, t), 1e-12);
        }
        const double f = rho * 2.0 * Pi / 4 * a + 0.5 * rho * 0.7 * u * std::fabs(u);
        EXPECT_NEAR(one.r.ForcePerUnitLength[i][j], f, 1e-6 * std::max(1.0, std::fabs(f)))
            << i << " " << j;
      }
    }
  }
}

TEST(CylinderWorker, SlammingAddsItsBandOnRegularWaves) {
  TCylinderInputRecord in = Regular(20, 12, 3.0, 6.0, 8.0);
  in.InclSlamming = true;
  const TRun with = RunWorker(in);
  in.InclSlamming = false;
  const TRun without = RunWorker(in);
  ASSERT_TRUE(with.success) << with.error;
  ASSERT_TRUE(without.success);
  EXPECT_EQ(with.r.NoExtraSlamming_dz_Steps, 20);
  EXPECT_EQ(with.r.ForcePerUnitLength[0].size(), 61u);
  EXPECT_GT(with.r.FMax, without.r.FMax);
  // Away from the crest the front is below the axis surface: no slamming band there.
  EXPECT_EQ(with.r.Eta, without.r.Eta);
}

TEST(CylinderWorker, SlammingBandProgressIsReportedAndTheBandIsIntegrated) {
  // Regular waves with slamming: the water column's levels are reported first, then the
  // slamming band's, each count within its range and never going back; the overall force is
  // the trapezoid integral of the stored column and band, whatever the number of threads.
  TCylinderInputRecord in = Regular(20, 12, 3.0, 6.0, 8.0);
  in.InclSlamming = true;
  std::mutex jobsMutex;
  std::vector<std::string> jobs;
  auto w = MakeWorker<TCalcSingleFileCylinder>(7u);
  w->PassParametersToThread(in);
  w->Threads = 3;
  w->JobReported = [&](const std::string& job) {
    const std::lock_guard<std::mutex> lock(jobsMutex);
    jobs.push_back(job);
  };
  w->Start();
  ASSERT_TRUE(
      marelog::testing::WaitUntil([&] { return w->IsFinished(); }, "the cylinder run to finish"));
  ASSERT_TRUE(w->CalcSuccesFull.load()) << w->ErrorStr;
  TCylinderResultsOutputRecord r;
  w->PickResultsFromThread(r);
  w->MarkResultsPicked();

  const std::string levels = "Generating Signals No.: ";
  const std::string band = "Generating additional signals for slamming: ";
  std::vector<std::string> seen;
  {
    const std::lock_guard<std::mutex> lock(jobsMutex);
    seen = jobs;
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), levels + "1/41");
  EXPECT_EQ(seen.back(), band + "21/21");
  EXPECT_NE(std::find(seen.begin(), seen.end(), levels + "41/41"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), band + "2/21"), seen.end());
  bool inBand = false;
  int last = 0;
  for (const std::string& job : seen) {
    const bool isBand = job.rfind(band, 0) == 0;
    ASSERT_TRUE(isBand || job.rfind(levels, 0) == 0) << job;
    if (isBand && !inBand) last = 0;
    EXPECT_FALSE(inBand && !isBand) << "a level after the slamming band: " << job;
    inBand = isBand;
    const std::string count = job.substr((isBand ? band : levels).size());
    const int k = std::stoi(count.substr(0, count.find('/')));
    EXPECT_GE(k, last) << job;
    EXPECT_GE(k, isBand ? 2 : 1) << job;
    EXPECT_LE(k, isBand ? 21 : 41) << job;
    last = k;
  }

  const TRun one = RunWorker(in, 1);
  ASSERT_TRUE(one.success) << one.error;
  EXPECT_EQ(one.r.OverallForce, r.OverallForce);
  EXPECT_EQ(one.r.OverallOverturningMoment, r.OverallOverturningMoment);
  const int Nz = 40, Ns = 20;
  const double h = 8.0;
  int banded = 0;
  for (std::size_t i = 0; i < r.Eta.size(); ++i) {
    const auto f = r.ForcePerUnitLength[i];
    ASSERT_EQ(f.size(), static_cast<std::size_t>(Nz + Ns + 1));
    const double step = (h + r.Eta[i]) / Nz;
    double F = 0.0, scale = 0.0;
    for (int j = 0; j <= Nz; ++j) {
      F += (j == 0 || j == Nz ? 0.5 : 1.0) * f[j] * step;
      scale += std::fabs(f[j]) * step;
    }
    if (r.EtaFront[i] > r.Eta[i]) {
      const double ds = (r.EtaFront[i] - r.Eta[i]) / Ns;
      for (int k = 0; k <= Ns; ++k) {
        F += (k == 0 || k == Ns ? 0.5 : 1.0) * f[Nz + k] * ds;
        scale += std::fabs(f[Nz + k]) * ds;
      }
      banded += f[Nz + Ns / 2] != 0.0f;
    }
    EXPECT_NEAR(r.OverallForce[i], F, 1e-5 * std::max(1.0, scale)) << i;
  }
  EXPECT_GT(banded, 0);  // some samples have a slamming force inside the band
}

TEST(CylinderWorker, IrregularCrestIsShiftedToTheMiddle) {
  TCylinderInputRecord in;
  in.SampleFreq = 5;
  in.SampleDuration = 600;
  in.Diameter = 1.5;
  in.CM = 2;
  in.CD = 0.7;
  in.WaveType = 1;
  in.WaveSpectrum = 3;
  in.WaveHeight = 2;
  in.WavePeriod = 8;
  in.PeakEnhancementFactor = 3.3;
  in.WaterDepth = 12;
  TCylinderOptions o;
  o.No_dz_Steps = 20;
  o.DirNo = 9;
  FillCylinderRecordOptions(o, in);
  for (const int crest : {0, 1}) {
    SCOPED_TRACE(crest);
    in.Wave3DType = crest;
    in.DirSpreadValue = 10;
    const TRun run = RunWorker(in, 3);
    ASSERT_TRUE(run.success) << run.error;
    const auto& r = run.r;
    const int N = 3000, W = static_cast<int>(std::nearbyint(8.0 / 3.0 * 5));
    // After the shift the largest force lies at most W samples before the middle and the
    // highest elevation of the W samples after it is at the middle.
    ASSERT_GE(r.FmaxIndex, N / 2 - W);
    ASSERT_LE(r.FmaxIndex, N / 2);
    for (int i = r.FmaxIndex; i <= std::min(r.FmaxIndex + W, N - 1); ++i)
      EXPECT_LE(r.Eta[i], r.Eta[N / 2]);
    EXPECT_GT(r.Eta[N / 2], 0);
    // The rows moved with the series: each row integrates to its sample's overall force.
    const double h = 12, dz = h / 20;
    for (int i : {0, 700, N / 2, N - 1}) {
      double s = 0;
      for (int j = 0; j <= 20; ++j)
        s += (j == 0 || j == 20 ? 0.5 : 1.0) * r.ForcePerUnitLength[i][j];
      const double F = s * (h + r.Eta[i]) / 20;
      EXPECT_NEAR(F, r.OverallForce[i], 1e-5 * std::max(1.0, r.FMax)) << i;
    }
    (void)dz;
  }
}

TEST(CylinderWorker, StopOversizeAndBadInputEndWithoutResults) {
  const TRun stopped = RunWorker(Regular(10, 100, 1, 4, 10), 2, 0, true);
  ASSERT_TRUE(stopped.finished);
  EXPECT_FALSE(stopped.success);
  EXPECT_FALSE(stopped.r.Succesfull);
  EXPECT_TRUE(stopped.r.ForcePerUnitLength.empty());
  EXPECT_TRUE(stopped.r.Eta.empty());

  const TRun big = RunWorker(Regular(10, 100, 1, 4, 10), 2, 1000);
  EXPECT_FALSE(big.success);
  EXPECT_NE(big.error.find("needs"), std::string::npos) << big.error;
  EXPECT_NE(big.error.find("half of the physical memory"), std::string::npos);
  EXPECT_TRUE(big.r.ForcePerUnitLength.empty());
  // The force table is one block of samples x levels singles: a limit of exactly its size
  // runs, one byte less is refused.
  const std::uint64_t table = 1000u * 41u * 4u;
  const TRun fits = RunWorker(Regular(10, 100, 1, 4, 10), 2, table);
  EXPECT_TRUE(fits.success) << fits.error;
  EXPECT_EQ(fits.r.ForcePerUnitLength.size(), 1000u);
  EXPECT_EQ(fits.r.ForcePerUnitLength.Columns(), 41u);
  const TRun over = RunWorker(Regular(10, 100, 1, 4, 10), 2, table - 1);
  EXPECT_FALSE(over.success);
  EXPECT_NE(over.error.find("needs"), std::string::npos) << over.error;
  // The size check comes before any allocation: a request beyond the machine is refused too.
  const TRun huge = RunWorker(Regular(100000, 20000, 1, 4, 10), 2);
  EXPECT_FALSE(huge.success);
  EXPECT_FALSE(huge.error.empty());

  TCylinderInputRecord bad = Regular(10, 100, 1, 4, 10);
  bad.WaterDepth = 0;
  const TRun b = RunWorker(bad);
  EXPECT_FALSE(b.success);
  EXPECT_EQ(b.error, "The water depth must be greater than 0");
}

TEST(CylinderWorker, ForceThatNeverCrossesZeroHasNoCrests) {
  // A strong following current keeps the drag force positive: no zero-down-crossing.
  TCylinderInputRecord in = Regular(10, 60, 0.2, 4.0, 10.0);
  in.CurrentQorUValue = 3.0;
  in.CM = 0.01;
  const TRun run = RunWorker(in);
  ASSERT_TRUE(run.success) << run.error;
  EXPECT_EQ(run.r.NumOfMaxPeaksF, 0);
  EXPECT_EQ(run.r.FMax, 0.0);
  EXPECT_EQ(run.r.F1_3, 0.0);
  EXPECT_NE(run.r.Comments.find("No crests found"), std::string::npos);
  EXPECT_EQ(run.r.Reliabillity, 1);
  EXPECT_GT(run.r.NumOfMaxPeaksEta, 0);
}

}  // namespace
