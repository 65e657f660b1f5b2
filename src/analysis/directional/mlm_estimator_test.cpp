#include "analysis/directional/mlm_estimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/mlm_model.h"
#include "numeric/spreading_conversions.h"
#include "types/errors.h"

namespace {
using namespace directional_test;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;
constexpr std::int32_t kN = 256;

TMLMInput Input(std::int32_t M, std::int32_t nPar, std::int32_t first, std::int32_t last) {
  TMLMInput in;
  in.N = kN;
  in.M = M;
  in.WaterDepth = 0.5;
  in.SampleFreq = 10.0;
  in.Lp = 3.1;
  in.NumberOfParameters = nPar;
  in.First = first;
  in.Last = last;
  // Reflection line y = 1.5 m, above the gauges.
  in.ReflectionLineX1 = -3.0, in.ReflectionLineY1 = 1.5;
  in.ReflectionLineX2 = 3.0, in.ReflectionLineY2 = 1.5;
  in.Threads = 2;
  return in;
}

TDynamicMatrix Ranges(double thetaDeg, double halfWidthDeg, double sLo, double sHi, double rLo,
                      double rHi) {
  return {{(thetaDeg - halfWidthDeg) / kDeg, (thetaDeg + halfWidthDeg) / kDeg, 0.0},
          {sLo, sHi, 0.0},
          {rLo, rHi, 0.0}};
}

double AngleDiffDeg(double a, double b) { return std::remainder(a - b, 360.0); }

struct TRun {
  TMLMOutput Out;
  std::int32_t Reliability = 0;
  std::string Comments;
  std::vector<std::string> Jobs;
};

TRun RunMLM(const TMLMInput& in, TDynamicMatrix ranges, const TDynamic3DMatrixComplex_& raw,
            const WaveGaugeRecordArray& gauges, const std::atomic<bool>* stop = nullptr) {
  TRun r;
  TWorkerStatus status;
  status.Stop = stop;
  status.Job = [&](const std::string& j) { r.Jobs.push_back(j); };
  MLMAnalysis(in, ranges, raw, gauges, r.Out, r.Reliability, r.Comments, status);
  return r;
}

TEST(MLMEstimator, FindsTheParametersOfExactCos2sCrossSpectra) {
  struct Case {
    double theta0Deg, s;
  } cases[] = {{30.0, 5.0}, {30.0, 20.0}, {300.0, 5.0}, {300.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "theta0 " << c.theta0Deg << " s " << c.s);
    TSea sea;
    sea.Theta0 = c.theta0Deg / kDeg;
    sea.S = c.s;
    const WaveGaugeRecordArray gauges = StarArray();
    const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 14, 20);
    const TRun r = RunMLM(Input(5, 2, 14, 20), Ranges(c.theta0Deg, 45, 2, 40, 0, 1), raw, gauges);
    for (int m = 14; m <= 20; ++m) {
      EXPECT_NEAR(AngleDiffDeg(r.Out.mIdir1[m], c.theta0Deg), 0.0, 1.0) << m;
      // The perturbation of the model diagonal makes the fit a little narrower.
      EXPECT_NEAR(r.Out.s_parameter[m] / c.s, 1.0, 0.2) << m;
      EXPECT_NEAR(r.Out.Istd1[m], CalcSigmaFromS(r.Out.s_parameter[m]) * kDeg, 0.2);
      EXPECT_EQ(r.Out.ReflectionCoef[m], 0.0);
      // nPar 2: each row is S_I D(theta_b) pi/180, summing to S_I.
      double sum = 0.0;
      for (double v : r.Out.DSF[m]) sum += v;
      EXPECT_NEAR(sum / r.Out.IncidentEnergy[m], 1.0, 1e-6);
    }
    EXPECT_EQ(r.Out.mIdir1[13], 0.0);  // not analysed
    EXPECT_EQ(r.Out.DSF[21][0], 0.0);
  }
}

TEST(MLMEstimator, ThreadsAndAStopDuringTheEstimate) {
  TSea sea;
  sea.Theta0 = 1.0;
  sea.S = 10.0;
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 15, 20);
  TMLMInput in = Input(5, 2, 15, 20);
  in.Threads = 1;
  const TRun one = RunMLM(in, Ranges(57, 30, 3, 30, 0, 1), raw, gauges);
  in.Threads = 3;
  const TRun three = RunMLM(in, Ranges(57, 30, 3, 30, 0, 1), raw, gauges);
  EXPECT_EQ(one.Out.DSF, three.Out.DSF);
  EXPECT_EQ(one.Out.s_parameter, three.Out.s_parameter);
  // A stop requested when the job of the second frequency is shown ends the estimate before it.
  in.Threads = 1;
  std::atomic<bool> stop{false};
  TRun r;
  TWorkerStatus status;
  status.Stop = &stop;
  status.Job = [&](const std::string& j) {
    r.Jobs.push_back(j);
    if (r.Jobs.size() == 2) stop = true;
  };
  TDynamicMatrix ranges = Ranges(57, 30, 3, 30, 0, 1);
  MLMAnalysis(in, ranges, raw, gauges, r.Out, r.Reliability, r.Comments, status);
  EXPECT_EQ(r.Jobs.size(), 2u);
  EXPECT_GT(r.Out.s_parameter[15], 0.0);
  EXPECT_EQ(r.Out.s_parameter[16], 0.0);
}

TEST(MLMEstimator, EveryLoopVariantGivesTheSameEstimate) {
  // The plain, four-lane and eight-lane kernel sums give the very same fit, without and with
  // reflection (5 gauges: 15 gauge pairs, 45 kernel blocks with reflection); the fit is that of
  // the sea.
  struct Case {
    std::int32_t nPar;
    double theta0Deg, s;
  } cases[] = {{2, 40.0, 10.0}, {3, 80.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nPar);
    TSea sea;
    sea.Theta0 = c.theta0Deg / kDeg;
    sea.S = c.s;
    if (c.nPar == 3) {
      sea.Reflection = true;
      sea.Kr = 0.3;
      sea.Line = {0.0, -1.0, 1.5};
    }
    const WaveGaugeRecordArray gauges = StarArray();
    const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 16, 18);
    const TMLMInput in = Input(5, c.nPar, 16, 18);
    const TDynamicMatrix ranges = Ranges(c.theta0Deg, 30, 5, 40, 0.1, 0.6);
    const TRun best = RunMLM(in, ranges, raw, gauges);
    MLMUseLoops(TMLMLoops::Plain);
    const TRun plain = RunMLM(in, ranges, raw, gauges);
    MLMUseLoops(TMLMLoops::FourLanes);
    const TRun four = RunMLM(in, ranges, raw, gauges);
    MLMUseLoops(TMLMLoops::Best);
    for (const TRun* r : {&plain, &four}) {
      if (r == &four && !MLMHasFourLaneLoops()) continue;
      EXPECT_EQ(r->Out.DSF, best.Out.DSF);
      EXPECT_EQ(r->Out.mIdir1, best.Out.mIdir1);
      EXPECT_EQ(r->Out.s_parameter, best.Out.s_parameter);
      EXPECT_EQ(r->Out.ReflectionCoef, best.Out.ReflectionCoef);
    }
    for (int m = 16; m <= 18; ++m) {
      EXPECT_NEAR(AngleDiffDeg(best.Out.mIdir1[m], c.theta0Deg), 0.0, 1.0) << m;
      EXPECT_NEAR(best.Out.s_parameter[m] / c.s, 1.0, 0.25) << m;
    }
  }
}

TEST(MLMEstimator, FindsTheReflectionCoefficientAboutTheLine) {
  // Waves towards +y reflected with Kr 0.3 at the line y = 1.5: the fit gives R, the reflected
  // direction is the mirror of theta0.
  TSea sea;
  sea.Theta0 = 80.0 / kDeg;
  sea.S = 20.0;
  sea.Reflection = true;
  sea.Kr = 0.3;
  sea.Line = {0.0, -1.0, 1.5};
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 16, 18);
  const TRun r = RunMLM(Input(5, 3, 16, 18), Ranges(80, 30, 5, 40, 0.1, 0.6), raw, gauges);
  for (int m = 16; m <= 18; ++m) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(AngleDiffDeg(r.Out.mIdir1[m], 80.0), 0.0, 1.0);
    EXPECT_NEAR(AngleDiffDeg(r.Out.mRdir1[m], 280.0), 0.0, 1.0);
    EXPECT_NEAR(r.Out.ReflectionCoef[m], 0.3, 0.03);
    EXPECT_NEAR(r.Out.s_parameter[m] / 20.0, 1.0, 0.25);
  }
  EXPECT_EQ(r.Reliability, 0);  // gauges within 0.7 Lp of the line
}

TEST(MLMEstimator, RecoversASeaSynthesisedAtTheGauges) {
  // The whole chain from time series: each bin holds 64 wave components of random directions,
  // so single bins scatter by several degrees; the energy-weighted mean over the peak bins is
  // compared with the sea's direction, their median s with its s.
  TSea sea;
  sea.Theta0 = 300.0 / kDeg;
  sea.S = 10.0;
  sea.Seed = 11;
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(signals, sea.SampleFreq, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  const TRun r = RunMLM(Input(5, 2, 14, 20), Ranges(300, 60, 2, 40, 0, 1), raw, gauges);
  double sx = 0.0, sy = 0.0;
  std::vector<double> s;
  for (int m = 14; m <= 20; ++m) {
    sx += r.Out.IncidentEnergy[m] * std::cos(r.Out.mIdir1[m] / kDeg);
    sy += r.Out.IncidentEnergy[m] * std::sin(r.Out.mIdir1[m] / kDeg);
    s.push_back(r.Out.s_parameter[m]);
  }
  std::sort(s.begin(), s.end());
  EXPECT_NEAR(AngleDiffDeg(std::atan2(sy, sx) * kDeg, 300.0), 0.0, 5.0);
  EXPECT_NEAR(s[s.size() / 2] / 10.0, 1.0, 0.4);
}

TEST(MLMEstimator, ThePerturbationNarrowsTheSpreadingOfASampledSea) {
  // A sea of s = 10 (sigma 25 degrees) synthesised at the gauges: the smallest accepted value
  // gives too wide a spreading, the largest too narrow a one, and between them the spreading
  // falls as the value grows; the main direction holds throughout.
  TSea sea;
  sea.Theta0 = 300.0 / kDeg;
  sea.S = 10.0;
  sea.Seed = 11;
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(signals, sea.SampleFreq, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  const double sigma = CalcSigmaFromS(sea.S) * kDeg;
  std::vector<double> spreads;
  for (double p : {MLMPerturbationMin, 1.001, 1.01, MLMPerturbationMax}) {
    SCOPED_TRACE(p);
    TMLMInput in = Input(5, 2, 14, 20);
    in.Perturbation = p;
    const TRun r = RunMLM(in, Ranges(300, 60, 2, 60, 0, 1), raw, gauges);
    double w = 0.0, sum = 0.0, sx = 0.0, sy = 0.0;
    for (int m = 14; m <= 20; ++m) {
      w += r.Out.IncidentEnergy[m];
      sum += r.Out.IncidentEnergy[m] * r.Out.Istd1[m];
      sx += r.Out.IncidentEnergy[m] * std::cos(r.Out.mIdir1[m] / kDeg);
      sy += r.Out.IncidentEnergy[m] * std::sin(r.Out.mIdir1[m] / kDeg);
    }
    spreads.push_back(sum / w);
    EXPECT_NEAR(AngleDiffDeg(std::atan2(sy, sx) * kDeg, 300.0), 0.0, 6.0);
  }
  for (std::size_t i = 1; i < spreads.size(); ++i) EXPECT_LT(spreads[i], spreads[i - 1]) << i;
  EXPECT_GT(spreads.front(), sigma);
  EXPECT_LT(spreads.back(), sigma);
}

// Seas synthesised at the gauges (random phases and directions per component, so the
// likelihood surfaces are those of measured data) and exact cross spectra, without and with
// reflection: the coarse grid and its descents give the fit of the exhaustive grid. Each sea is
// a test of its own: the exhaustive grids take minutes in a sanitizer build, and as separate
// tests they fall into separate test processes.
struct TExhaustiveGridCase {
  double theta0Deg, s;
  bool synthesised, reflection;
  double halfWidthDeg;
};

class MLMExhaustiveGrid : public testing::TestWithParam<TExhaustiveGridCase> {};

TEST_P(MLMExhaustiveGrid, TheSearchReachesTheOptimumOfTheExhaustiveGrid) {
  {
    const TExhaustiveGridCase& c = GetParam();
    SCOPED_TRACE(testing::Message() << "theta0 " << c.theta0Deg << " s " << c.s
                                    << (c.synthesised ? " synthesised" : " exact")
                                    << (c.reflection ? " reflected" : ""));
    TSea sea;
    sea.Theta0 = c.theta0Deg / kDeg;
    sea.S = c.s;
    sea.Seed = 7;
    if (c.reflection) {
      sea.Reflection = true;
      sea.Kr = 0.4;
      sea.Line = {0.0, -1.0, 1.5};
    }
    const WaveGaugeRecordArray gauges = StarArray();
    const std::int32_t first = 12, last = c.reflection ? 16 : 24;
    TDynamic3DMatrixComplex_ raw;
    if (c.synthesised) {
      const TDynamicMatrix signals = Synthesise(sea, gauges);
      std::atomic<bool> stop{false};
      std::int32_t sub = 0;
      CalcCrossSpectra(signals, sea.SampleFreq, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
    } else {
      raw = ExpectedCrossSpectra(sea, gauges, kN, first, last);
    }
    const std::int32_t nPar = c.reflection ? 3 : 2;
    const TDynamicMatrix ranges = Ranges(c.theta0Deg, c.halfWidthDeg, 1, 50, 0, 1);
    TMLMInput in = Input(5, nPar, first, last);
    in.ExhaustiveGrid = true;
    const TRun full = RunMLM(in, ranges, raw, gauges);
    in.ExhaustiveGrid = false;
    const TRun fast = RunMLM(in, ranges, raw, gauges);
    for (int m = first; m <= last; ++m) {
      SCOPED_TRACE(m);
      ASSERT_GT(full.Out.Istd1[m], 0.0);
      EXPECT_NEAR(AngleDiffDeg(fast.Out.mIdir1[m], full.Out.mIdir1[m]), 0.0, 0.5);
      EXPECT_NEAR(fast.Out.Istd1[m] / full.Out.Istd1[m], 1.0, 0.02);
      EXPECT_NEAR(fast.Out.ReflectionCoef[m], full.Out.ReflectionCoef[m], 0.01);
    }
    EXPECT_EQ(fast.Reliability, full.Reliability);
    EXPECT_EQ(fast.Comments, full.Comments);
  }
}

INSTANTIATE_TEST_SUITE_P(MLMEstimator, MLMExhaustiveGrid,
                         testing::Values(TExhaustiveGridCase{30.0, 10.0, true, false, 90.0},
                                         TExhaustiveGridCase{300.0, 3.0, true, false, 90.0},
                                         TExhaustiveGridCase{100.0, 40.0, true, false, 60.0},
                                         TExhaustiveGridCase{30.0, 5.0, false, false, 90.0},
                                         TExhaustiveGridCase{80.0, 15.0, true, true, 40.0},
                                         TExhaustiveGridCase{80.0, 15.0, false, true, 40.0}));

TEST(MLMEstimator, ArraysWithPressureAndVerticalVelocityGauges) {
  // Entry 0 takes the weights of entry 1, so pd and w gauges do not need a zero frequency.
  TSea sea;
  sea.Theta0 = 45.0 / kDeg;
  sea.S = 10.0;
  WaveGaugeRecordArray gauges = StarArray();
  gauges[1].GaugeType = 1;
  gauges[1].ZCoord = 0.3;
  gauges[2].GaugeType = 4;
  gauges[2].ZCoord = 0.4;
  const TDynamicMatrix signals = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(signals, sea.SampleFreq, kN, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  const TRun r = RunMLM(Input(5, 2, 16, 18), Ranges(45, 45, 2, 40, 0, 1), raw, gauges);
  for (int m = 16; m <= 18; ++m) {
    EXPECT_NEAR(AngleDiffDeg(r.Out.mIdir1[m], 45.0), 0.0, 10.0) << m;
    EXPECT_TRUE(std::isfinite(r.Out.IncidentEnergy[0]));
  }
}

TEST(MLMEstimator, StopAndChecksOfTheArray) {
  TSea sea;
  sea.Theta0 = 1.0;
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 1, kN / 2 - 1);
  std::atomic<bool> stop{true};
  {
    // Stop already set: the first job text is shown, only the mean spectrum is written.
    TMLMInput in = Input(5, 2, 1, kN / 2 - 1);
    in.Threads = 1;
    const TRun r = RunMLM(in, Ranges(60, 60, 1, 50, 0, 1), raw, gauges, &stop);
    ASSERT_EQ(r.Jobs.size(), 1u);
    EXPECT_EQ(r.Jobs[0].rfind("MLM Analysis (1/", 0), 0u);
    EXPECT_GT(r.Out.IncidentEnergy[17], 0.0);
    EXPECT_EQ(r.Out.s_parameter[17], 0.0);
    EXPECT_EQ(r.Out.DSF[17][100], 0.0);
    EXPECT_EQ(r.Reliability, 0);
  }
  {
    // Equal variances (the expected spectra are the same at every gauge): no variance comment;
    // with reflection a gauge beyond Lp gives level 2 and only the first distance comment.
    TMLMInput in = Input(5, 3, 1, kN / 2 - 1);
    in.Lp = 1.6;  // gauge 5 lies 2.0 m from the line
    const TRun r = RunMLM(in, Ranges(60, 60, 1, 50, 0, 1), raw, gauges, &stop);
    EXPECT_EQ(r.Reliability, 2);
    EXPECT_EQ(r.Comments, "Gauge array too far from reflective structure to give reliable results");
    in.Lp = 2.5;  // 2.0 > 0.7 Lp
    const TRun r1 = RunMLM(in, Ranges(60, 60, 1, 50, 0, 1), raw, gauges, &stop);
    EXPECT_EQ(r1.Reliability, 1);
    EXPECT_EQ(r1.Comments,
              "Gauge array a little too far from reflective structure to give very reliable "
              "results");
  }
  {
    // Unequal variances without reflection: r = sqrt(0.7) gives level 2 and the first text.
    TDynamic3DMatrixComplex_ scaled = raw;
    for (auto& bin : scaled) {
      Tcomplex_& c = bin[4][4];
      c.aa *= 0.7, c.ab *= 0.7, c.ba *= 0.7, c.bb *= 0.7;
    }
    const TRun r =
        RunMLM(Input(5, 2, 1, kN / 2 - 1), Ranges(60, 60, 1, 50, 0, 1), scaled, gauges, &stop);
    EXPECT_EQ(r.Reliability, 2);
    EXPECT_EQ(r.Comments,
              "Variance of raw data from the different gauges varies very significantly (note that "
              "reflected components is disabled)");
  }
}

TEST(MLMEstimator, UndefinedEstimatesFailWithTheirText) {
  const WaveGaugeRecordArray gauges = StarArray();
  TSea sea;
  const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, 1, kN / 2 - 1);
  auto message = [&](const TMLMInput& in, const TDynamic3DMatrixComplex_& cs,
                     const WaveGaugeRecordArray& g, TDynamicMatrix ranges) -> std::string {
    try {
      RunMLM(in, ranges, cs, g);
    } catch (const EMarelogError& e) {
      return e.what();
    }
    return "";
  };
  WaveGaugeRecordArray velocities = gauges;
  for (WaveGaugeRecord& g : velocities) g.GaugeType = 2;
  EXPECT_EQ(message(Input(5, 2, 1, 10), raw, velocities, Ranges(60, 60, 1, 50, 0, 1)),
            "The MLM needs a surface elevation, pressure or vertical velocity gauge in the array");
  const TDynamic3DMatrixComplex_ zero(
      kN / 2, std::vector<std::vector<Tcomplex_>>(5, std::vector<Tcomplex_>(5)));
  EXPECT_EQ(message(Input(5, 2, 1, 10), zero, gauges, Ranges(60, 60, 1, 50, 0, 1)),
            "All gauge variances are zero");
  EXPECT_EQ(message(Input(5, 2, 1, 10), raw, gauges, Ranges(60, 60, 50, 1, 0, 1)),
            "MLM parameter range with the upper bound below the lower bound");
  // A perturbation at 1 leaves a narrow spread's model matrix singular, one far above 1 buries
  // the model under its diagonal: both are refused before the search.
  for (double p : {1.0, 0.9, 1.00001, 1.2, std::nan("")}) {
    TMLMInput in = Input(5, 2, 1, 10);
    in.Perturbation = p;
    EXPECT_EQ(message(in, raw, gauges, Ranges(60, 60, 1, 50, 0, 1)),
              "The MLM perturbation value must lie between 1.0001 and 1.1.")
        << p;
  }
  TMLMInput line = Input(5, 3, 1, 10);
  line.ReflectionLineX2 = line.ReflectionLineX1;
  line.ReflectionLineY2 = line.ReflectionLineY1;
  EXPECT_EQ(message(line, raw, gauges, Ranges(60, 60, 1, 50, 0, 1)),
            "The two points of the reflection line must be distinct");
}
}  // namespace
