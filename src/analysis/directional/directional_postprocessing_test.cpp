#include "analysis/directional/directional_postprocessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;
constexpr std::int32_t kN = 16;  // 8 bins
constexpr std::int32_t kK = 72;  // 5 degree directions

double Theta(std::int32_t n) { return (n + 0.5) * 2.0 * kPi / kK; }  // 0-based n

TDynamicMatrix Empty() { return TDynamicMatrix(kN / 2, TDynamicVector(kK, 0.0)); }

// A cos-2s spectrum of total E about theta0 in bin m.
void AddCos2s(TDynamicMatrix& dsf, std::size_t m, double theta0, double s, double E) {
  for (std::int32_t n = 0; n < kK; ++n) {
    dsf[m][n] += E * LonguetHigginsSpreadingS(Theta(n), theta0, s) * 2.0 * kPi / kK;
  }
}

TEST(DirectionalPostProcessing, EnergyInOneDirection) {
  TDynamicMatrix dsf = Empty();
  dsf[3][10] = 2.0;  // 52.5 degrees, incident in System 1
  TDirectionalPostProcessing r;
  PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 1, dsf, r);
  EXPECT_NEAR(r.mIdir1[3], 52.5, 1e-12);
  EXPECT_NEAR(r.mIdir2[3], 52.5, 1e-12);
  EXPECT_EQ(r.Istd1[3], 0.0);
  EXPECT_EQ(r.Istd2[3], 0.0);
  EXPECT_NEAR(r.teta_I1, 52.5, 1e-12);
  EXPECT_EQ(r.IncidentEnergy[3], 2.0);
  EXPECT_EQ(r.ReflectedEnergy[3], 0.0);
  EXPECT_EQ(r.ReflectionCoef[3], 0.0);
  EXPECT_EQ(r.TotalReflectionCoef, 0.0);
  EXPECT_EQ(r.NormalisedSpreadingFunction[10], 1.0);
  EXPECT_EQ(r.NormalisedSpreadingFunction[11], 0.0);
}

TEST(DirectionalPostProcessing, RecoversCos2sSpreadingAndReflection) {
  // Incident cos-2s (s = 10 about 60 degrees) in every bin, reflected 0.3^2 of it about 240
  // degrees: per bin the fitted s, the level-3 spreading and the reflection coefficient are
  // those of the model; level 1 is its discrete standard deviation.
  TDynamicMatrix dsf = Empty();
  for (std::size_t m = 1; m < kN / 2; ++m) {
    AddCos2s(dsf, m, 60.0 / kDeg, 10.0, 1.0 * m);
    AddCos2s(dsf, m, 240.0 / kDeg, 10.0, 0.09 * m);
  }
  // Custom ranges: incident [-30, 150], reflected [150, 330] degrees.
  TDirectionalPostProcessing r;
  PostProcessDirectionalSpectrum(5, -30, 150, 150, 330, kN, kK, 1, dsf, r);
  for (std::size_t m = 1; m < kN / 2; ++m) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(r.mIdir1[m], 60.0, 0.5);
    EXPECT_NEAR(r.mRdir1[m], 240.0, 0.5);
    EXPECT_NEAR(r.sfitI[m], 10.0, 0.51);
    EXPECT_NEAR(r.Istd3[m], CalcSigmaFromS(10.0) * kDeg, 0.6);
    EXPECT_NEAR(r.Istd1[m], CalcSigmaFromS(10.0) * kDeg, 1.5);
    EXPECT_NEAR(r.ReflectionCoef[m], 0.3, 0.02);
  }
  EXPECT_NEAR(r.teta_I1, 60.0, 0.5);
  EXPECT_NEAR(r.teta_R2, 240.0, 0.5);
  EXPECT_NEAR(r.SI3, 10.0, 0.51);
  EXPECT_NEAR(r.TotalReflectionCoef, 0.3, 0.02);
  EXPECT_NEAR(r.sigma_I3, CalcSigmaFromS(10.0) * kDeg, 0.6);
  double peak = 0.0;
  for (double v : r.NormalisedSpreadingFunction) peak = std::max(peak, v);
  EXPECT_EQ(peak, 1.0);
}

TEST(DirectionalPostProcessing, RangesReadModuloTheCircle) {
  // System 3: 350 degrees lies in [-90, 90] and is reported as 350.
  TDynamicMatrix dsf = Empty();
  dsf[2][70] = 1.0;  // 352.5 degrees
  dsf[2][69] = 1.0;  // 347.5 degrees
  TDirectionalPostProcessing r;
  PostProcessDirectionalSpectrum(3, 0, 0, 0, 0, kN, kK, 1, dsf, r);
  EXPECT_NEAR(r.mIdir1[2], 350.0, 1e-9);
  EXPECT_NEAR(r.Istd1[2], 2.5, 1e-9);
  EXPECT_EQ(r.ReflectedEnergy[2], 0.0);
  // A full-circle custom range: the level-2 window is +-min(pi, 2 sigma1) about mu1.
  TDirectionalPostProcessing full;
  PostProcessDirectionalSpectrum(5, 0, 360, 0, 0, kN, kK, 1, dsf, full);
  EXPECT_NEAR(full.mIdir2[2], 350.0, 1e-9);
  EXPECT_NEAR(full.Istd2[2], 2.5, 1e-9);
}

TEST(DirectionalPostProcessing, BinOnlyReflectedAndWeightWithoutReflection) {
  TDynamicMatrix dsf = Empty();
  dsf[1][5] = 4.0;   // incident, 27.5 degrees
  dsf[2][50] = 1.0;  // reflected only, 252.5 degrees
  TDirectionalPostProcessing r;
  r.teta_I1 = 123.0;  // kept when no bin carries weight
  r.sigma_R3 = 7.0;
  PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 2, dsf, r);
  EXPECT_EQ(r.mIdir1[2], 0.0);
  EXPECT_EQ(r.Istd1[2], 0.0);
  EXPECT_EQ(r.ReflectionCoef[2], 0.0);
  EXPECT_NEAR(r.mRdir1[2], 252.5, 1e-9);
  // Weight 2 (Si Sr): no bin has both, so W = 0.
  EXPECT_EQ(r.teta_I1, 123.0);
  EXPECT_EQ(r.sigma_R3, 7.0);
  EXPECT_NEAR(r.TotalReflectionCoef, 0.5, 1e-12);
  EXPECT_GE(r.SI3, 2.0);
}

TEST(DirectionalPostProcessing, SpectraWithoutEnergyRaise) {
  TDirectionalPostProcessing r;
  TDynamicMatrix dsf = Empty();
  EXPECT_THROW(PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 1, dsf, r), EMarelogError);
  dsf[4][60] = 1.0;  // reflected energy only: no incident energy to divide by
  try {
    PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 1, dsf, r);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "The directional spectrum holds no incident energy");
  }
  dsf[4][10] = std::nan("");
  EXPECT_THROW(PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 1, dsf, r), EMarelogError);
  EXPECT_THROW(PostProcessDirectionalSpectrum(1, 0, 0, 0, 0, kN, kK, 1, TDynamicMatrix(3), r),
               EMarelogError);
}

TEST(DirectionalPostProcessing, SharedRoutines) {
  TDynamicVector dirs(kK), w(kK, 0.0);
  for (int n = 0; n < kK; ++n) dirs[n] = Theta(n);
  // Two equal weights at 355 and 5 degrees average to 0 (or 2 pi), not 180.
  w[71] = 1.0, w[0] = 1.0;  // 357.5 and 2.5 degrees
  const double mu = CalcMainDirection(1, kK, 0, 2 * kPi, dirs, w);
  EXPECT_NEAR(std::min(mu, 2 * kPi - mu), 0.0, 1e-12);
  EXPECT_NEAR(CalcDirectionalSpreading(1, kK, 0, 2 * kPi, 0.0, dirs, w), 2.5 / kDeg, 1e-12);
  EXPECT_EQ(CalcMainDirection(1, kK, 0, 2 * kPi, dirs, TDynamicVector(kK, 0.0)), 0.0);
  EXPECT_EQ(FitSpreadingParameterS(1, kK, 0, kPi, 1.0, dirs, TDynamicVector(kK, 0.0)), 2.0);
  EXPECT_EQ(DotProduct(2, {1, 2, 3}, {4, 5}), 14.0);
  EXPECT_THROW(DotProduct(3, {1, 2, 3}, {4, 5}), EMarelogError);
  // s of a cos-2s function sampled at 5 degrees, for s from the bottom of the search up.
  for (double s : {2.0, 7.0, 40.0}) {
    for (int n = 0; n < kK; ++n) w[n] = LonguetHigginsSpreadingS(dirs[n], 1.0, s);
    EXPECT_NEAR(FitSpreadingParameterS(1, kK, 0, 2 * kPi, 1.0, dirs, w), s, 0.051) << s;
  }
}
}  // namespace
