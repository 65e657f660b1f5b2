// Both estimators on exact cross spectra of cos-2s seas whose direction, spreading and
// reflection are known: elevation stars, a pressure + velocity point (PUV) and a mixed array of
// elevation and pressure gauges, with and without a reflecting wall.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/directional/bdm_estimator.h"
#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_postprocessing.h"
#include "analysis/directional/directional_split_line.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/mlm_estimator.h"
#include "numeric/spreading_conversions.h"

namespace {
using namespace directional_test;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;
constexpr std::int32_t kN = 256;
constexpr double kFs = 10.0;
constexpr double kDf = kFs / kN;
constexpr double kDepth = 0.8;
constexpr std::int32_t kFirst = 15, kLast = 19;  // 0.59 .. 0.74 Hz about the peak (0.67 Hz)

double AngleDiffDeg(double a, double b) { return std::remainder(a - b, 360.0); }

enum class TArray { Star, PUV, Mixed };

const char* Name(TArray a) {
  switch (a) {
    case TArray::Star:
      return "elevation star";
    case TArray::PUV:
      return "PUV";
    default:
      return "elevation + pressure";
  }
}

WaveGaugeRecordArray Gauges(TArray a) {
  switch (a) {
    case TArray::Star:
      return StarArray();
    case TArray::PUV:
      // Pressure and both velocities at one point 0.4 m above the bed.
      return {Gauge(1, 0.0, 0.0, 0.4), Gauge(2, 0.0, 0.0, 0.4), Gauge(3, 0.0, 0.0, 0.4)};
    default: {
      WaveGaugeRecordArray g = StarArray();
      g[1] = Gauge(1, g[1].XCoord, g[1].YCoord, 0.4);
      g[3] = Gauge(1, g[3].XCoord, g[3].YCoord, 0.5);
      return g;
    }
  }
}

// Circular standard deviation of the sea's cos-2s distribution over theta0 +- 90 degrees, the
// quantity the level-1 spreading of the post-processing measures.
double HalfRangeSigmaDeg(double s) {
  double w = 0.0, q = 0.0;
  for (int i = 0; i < 18000; ++i) {
    const double d = -kPi / 2.0 + (i + 0.5) * kPi / 18000.0;
    const double v = std::pow(std::cos(d / 2.0), 2.0 * s);
    w += v;
    q += v * d * d;
  }
  return std::sqrt(q / w) * kDeg;
}

struct TCase {
  TArray Array;
  double Theta0Deg, S;
  bool Wall;
};

TSea SeaOf(const TCase& c) {
  TSea sea;
  sea.SampleFreq = kFs;
  sea.WaterDepth = kDepth;
  sea.Theta0 = c.Theta0Deg / kDeg;
  sea.S = c.S;
  if (c.Wall) {
    // A wall 2 m from the origin square to the main direction, reflecting with Kr 0.3: the
    // reflected sea travels towards theta0 + 180.
    sea.Reflection = true;
    sea.Kr = 0.3;
    sea.Line = {std::cos(sea.Theta0), std::sin(sea.Theta0), -2.0};
  }
  return sea;
}

const TCase kCases[] = {
    {TArray::Star, 30, 10, false},  {TArray::Star, 300, 25, false},  {TArray::Star, 30, 25, true},
    {TArray::Star, 300, 10, true},  {TArray::PUV, 30, 10, false},    {TArray::PUV, 300, 10, false},
    {TArray::PUV, 30, 25, false},   {TArray::PUV, 300, 25, false},   {TArray::PUV, 30, 10, true},
    {TArray::Mixed, 30, 10, false}, {TArray::Mixed, 300, 25, false}, {TArray::Mixed, 300, 10, true},
};

TEST(DirectionalKnownSeas, BDMFindsDirectionAndSpreadingOfEveryArray) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << Name(c.Array) << " theta0 " << c.Theta0Deg << " s " << c.S
                                    << (c.Wall ? " with wall" : ""));
    const TSea sea = SeaOf(c);
    const WaveGaugeRecordArray gauges = Gauges(c.Array);
    TDynamic3DMatrixComplex C;
    FormComplexCrossSpectra(ExpectedCrossSpectra(sea, gauges, kN, kFirst, kLast), C);
    TDynamicMatrix dsf;
    std::int32_t reliability = 0;
    std::string comments;
    TWorkerStatus status;
    CalcBDMDirectionalSpectrum({36, kN, static_cast<std::int32_t>(gauges.size()), kDepth, kFs, 1.0,
                                (kFirst - 0.5) * kDf, (kLast + 0.5) * kDf, 10.0},
                               C, gauges, dsf, reliability, comments, status, 1);
    TDirectionalPostProcessing post;
    PostProcessDirectionalSpectrum(5, c.Theta0Deg - 90, c.Theta0Deg + 90, c.Theta0Deg + 90,
                                   c.Theta0Deg + 270, kN, 36, 1, dsf, post);
    if (c.Wall) {
      // The BDM does not model the phase locking of the reflected waves: per bin, spreading and
      // reflection swing with the distance of the gauges from the wall. The incident direction
      // over the bins holds.
      EXPECT_NEAR(AngleDiffDeg(post.teta_I1, c.Theta0Deg), 0.0, 5.0);
      continue;
    }
    const double sigma = HalfRangeSigmaDeg(c.S);
    for (int m = kFirst; m <= kLast; ++m) {
      SCOPED_TRACE(m);
      EXPECT_NEAR(AngleDiffDeg(post.mIdir1[m], c.Theta0Deg), 0.0, 1.0);
      EXPECT_NEAR(post.Istd1[m] / sigma, 1.0, 0.03);
      EXPECT_LT(post.ReflectionCoef[m], 0.03);
    }
    EXPECT_EQ(reliability, 0) << comments;
  }
}

TEST(DirectionalKnownSeas, MLMFindsDirectionSpreadingAndReflectionOfEveryArray) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << Name(c.Array) << " theta0 " << c.Theta0Deg << " s " << c.S
                                    << (c.Wall ? " with wall" : ""));
    const TSea sea = SeaOf(c);
    const WaveGaugeRecordArray gauges = Gauges(c.Array);
    const TDynamic3DMatrixComplex_ raw = ExpectedCrossSpectra(sea, gauges, kN, kFirst, kLast);
    TMLMInput in;
    in.N = kN;
    in.M = static_cast<std::int32_t>(gauges.size());
    in.WaterDepth = kDepth;
    in.SampleFreq = kFs;
    in.Lp = LinearWaveLength(1.5, kDepth);
    in.NumberOfParameters = c.Wall ? 3 : 2;
    in.First = kFirst + 1;
    in.Last = kLast - 1;
    in.Threads = 3;
    // Two points of the wall line a x + b y + c = 0.
    const double a = std::cos(sea.Theta0), b = std::sin(sea.Theta0);
    in.ReflectionLineX1 = 2.0 * a - 3.0 * b, in.ReflectionLineY1 = 2.0 * b + 3.0 * a;
    in.ReflectionLineX2 = 2.0 * a + 3.0 * b, in.ReflectionLineY2 = 2.0 * b - 3.0 * a;
    TDynamicMatrix ranges = {{(c.Theta0Deg - 45) / kDeg, (c.Theta0Deg + 45) / kDeg, 0.0},
                             {2.0, 60.0, 0.0},
                             {0.0, 0.9, 0.0}};
    TMLMOutput out;
    std::int32_t reliability = 0;
    std::string comments;
    TWorkerStatus status;
    MLMAnalysis(in, ranges, raw, gauges, out, reliability, comments, status);
    // The perturbation of the model diagonal makes the fit a little narrower; with a wall the
    // fits of s and of R trade off a little more.
    const double sigma = CalcSigmaFromS(c.S) * kDeg;
    for (int m = in.First; m <= in.Last; ++m) {
      SCOPED_TRACE(m);
      EXPECT_NEAR(AngleDiffDeg(out.mIdir1[m], c.Theta0Deg), 0.0, 1.0);
      EXPECT_NEAR(out.Istd1[m] / sigma, 1.0, c.Wall ? 0.2 : 0.1);
      EXPECT_NEAR(out.ReflectionCoef[m], c.Wall ? 0.3 : 0.0, 0.02);
    }
  }
}

// The split line of the coordinate system through the main energy of a sea without reflector:
// the warning names the system used and the one that fits; a fitting system gets no warning.
TEST(DirectionalKnownSeas, SplitLineThroughTheMainEnergyIsReported) {
  struct TSplitCase {
    double Theta0Deg, S;
    std::int32_t System;
    bool Warns;
    std::int32_t Suggested;
  } cases[] = {
      {30, 10, 1, true, 3},   {30, 10, 3, false, 3}, {30, 25, 1, true, 3}, {300, 10, 4, true, 2},
      {300, 10, 2, false, 2}, {90, 10, 1, false, 1}, {45, 10, 1, true, 5}, {45, 10, 3, true, 5},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "theta0 " << c.Theta0Deg << " s " << c.S << " System " << c.System);
    const TSea sea = SeaOf({TArray::Star, c.Theta0Deg, c.S, false});
    const WaveGaugeRecordArray gauges = StarArray();
    TDynamic3DMatrixComplex C;
    FormComplexCrossSpectra(ExpectedCrossSpectra(sea, gauges, kN, kFirst, kLast), C);
    TDynamicMatrix dsf;
    std::int32_t reliability = 0;
    std::string comments;
    TWorkerStatus status;
    CalcBDMDirectionalSpectrum(
        {36, kN, 5, kDepth, kFs, 1.0, (kFirst + 0.5) * kDf, (kLast - 0.5) * kDf, 10.0}, C, gauges,
        dsf, reliability, comments, status, 1);
    ASSERT_EQ(reliability, 0);
    const TSplitLineCheck check = CheckSplitLine(c.System, 0, 0, 0, 0, 36, dsf);
    ASSERT_TRUE(check.Valid);
    EXPECT_NEAR(AngleDiffDeg(check.MainDirection, c.Theta0Deg), 0.0, 2.0);
    EXPECT_NEAR(check.Width / HalfRangeSigmaDeg(c.S), 1.0, 0.15);
    EXPECT_EQ(check.Suggested, c.Suggested);
    DirectionalSplitLineCheck(c.System, 0, 0, 0, 0, 36, dsf, reliability, comments);
    if (c.Warns) {
      EXPECT_GT(check.Share, kSplitLineShareLimit);
      EXPECT_EQ(reliability, 2);
      EXPECT_NE(comments.find("The split line of System " + std::to_string(c.System)),
                std::string::npos)
          << comments;
      if (c.Suggested < 5) {
        EXPECT_NE(comments.find("System " + std::to_string(c.Suggested) + " fits this sea."),
                  std::string::npos)
            << comments;
      } else {
        EXPECT_NE(comments.find("a Custom system with incident directions from"), std::string::npos)
            << comments;
      }
    } else {
      EXPECT_LE(check.Share, kSplitLineShareLimit);
      EXPECT_EQ(reliability, 0);
      EXPECT_EQ(comments, "");
    }
  }
  // A custom system about the sea's direction keeps its split lines clear.
  const TSea sea = SeaOf({TArray::Star, 45, 10, false});
  TDynamic3DMatrixComplex C;
  FormComplexCrossSpectra(ExpectedCrossSpectra(sea, StarArray(), kN, kFirst, kLast), C);
  TDynamicMatrix dsf;
  std::int32_t reliability = 0;
  std::string comments;
  CalcBDMDirectionalSpectrum(
      {36, kN, 5, kDepth, kFs, 1.0, (kFirst + 0.5) * kDf, (kLast + 0.5) * kDf, 10.0}, C,
      StarArray(), dsf, reliability, comments, TWorkerStatus{}, 1);
  DirectionalSplitLineCheck(5, -45, 135, 135, 315, 36, dsf, reliability, comments);
  EXPECT_EQ(comments, "");
  EXPECT_EQ(DirectionalSystemText(1, 0, 0, 0, 0),
            "System 1 (incident 0° to 180°, reflected 180° to 360°)");
  EXPECT_EQ(DirectionalSystemText(5, -45, 135, 135, 315),
            "Custom (incident -45° to 135°, reflected 135° to 315°)");
}

}  // namespace
