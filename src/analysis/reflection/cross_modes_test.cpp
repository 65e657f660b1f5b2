/*
 * Checks the separation fit against coefficients built from known amplitudes, so the right answer
 * is known up to rounding. Model makes the gauge coefficients, RefCrossPrepare turns phases,
 * factors and weights into a fit, and RefCrossSolve has to give the amplitudes back, moved to the
 * last phase entry. The other tests cover a geometry that cannot be solved, the real LU solver on
 * its own and the gauge weights.
 */
#include "analysis/reflection/cross_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TComplex Mul(TComplex a, TComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
TComplex Polar(double r, double phi) { return {r * std::cos(phi), r * std::sin(phi)}; }

// Measured coefficients of the model Z_p = a_p (I e^-i phi_p + R e^+i phi_p) + C.
TDynamicVectorComplex Model(const TDynamicVector& phase, const TDynamicVector& amp, int n,
                            TComplex inc, TComplex refl, TComplex cross) {
  // Only the n gauges give a coefficient; the last entry of phase and amp is the output position
  // and is not measured.
  TDynamicVectorComplex z(n);
  for (int p = 0; p < n; ++p) {
    const TComplex i = Mul(inc, Polar(1.0, -phase[p]));
    const TComplex r = Mul(refl, Polar(1.0, phase[p]));
    // The cross term is added after the multiplication by amp, because it is common to every gauge
    // and takes no amplitude factor.
    z[p] = {amp[p] * (i.re + r.re) + cross.re, amp[p] * (i.im + r.im) + cross.im};
  }
  return z;
}

struct TFitCase {
  const char* name;
  TDynamicVector phase;  // N+1 values, the last one at the output position
  TDynamicVector amp;
  bool cross;
  bool uniform;
};

TEST(RefCrossFit, RecoversExactModelAndMovesItToTheOutputPosition) {
  const TComplex inc{0.03, -0.01}, refl{-0.008, 0.012}, cross{0.004, 0.002};
  const TFitCase cases[] = {
      {"two gauges", {0.0, 1.1, 0.4}, {1.0, 1.0, 1.0}, false, false},
      {"three gauges Zelt", {0.0, 0.9, 2.3, 1.2}, {1.0, 1.0, 1.0, 1.0}, false, false},
      {"three gauges cross", {0.0, 0.9, 2.3, 0.0}, {1.0, 1.0, 1.0, 1.0}, true, false},
      {"four gauges cross", {0.0, 0.7, 1.9, 2.8, 1.5}, {1.0, 1.0, 1.0, 1.0, 1.0}, true, false},
      {"four gauges shoaling",
       {0.0, 0.7, 1.9, 2.8, 1.5},
       {1.0, 1.05, 1.1, 1.2, 1.08},
       false,
       false},
      {"four gauges uniform", {0.0, 0.7, 1.9, 2.8, -0.5}, {1.0, 1.0, 1.0, 1.0, 1.0}, false, true},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // {0.0, 1.1, 0.4} has three entries and therefore two gauges.
    const int n = static_cast<int>(c.phase.size()) - 1;
    const TComplex crossIn = c.cross ? cross : TComplex{};
    const auto z = Model(c.phase, c.amp, n, inc, refl, crossIn);
    double totalWeight = 0, error = -1;
    TComplex i, r, cm;
    TRefCrossFit fit;
    RefCrossPrepare(c.uniform, c.cross, n, c.phase, c.amp, fit);
    totalWeight = fit.TotalWeight;
    ASSERT_TRUE(RefCrossSolve(fit, z, i, r, cm, error));
    const double phiOut = c.phase[n];
    TComplex wantI = inc, wantR = refl;
    // At output phase 0 the fit skips the move altogether, so the output amplitude factor is not
    // applied either.
    if (phiOut != 0.0) {
      wantI = Mul(inc, Polar(c.amp[n], -phiOut));
      wantR = Mul(refl, Polar(c.amp[n], phiOut));
    }
    EXPECT_NEAR(i.re, wantI.re, 1e-12);
    EXPECT_NEAR(i.im, wantI.im, 1e-12);
    EXPECT_NEAR(r.re, wantR.re, 1e-12);
    EXPECT_NEAR(r.im, wantR.im, 1e-12);
    EXPECT_NEAR(cm.re, crossIn.re, 1e-12);
    EXPECT_NEAR(cm.im, crossIn.im, 1e-12);
    // The error is a mean of squares, so 1e-20 allows residuals of about 1e-10.
    EXPECT_NEAR(error, 0.0, 1e-20);
    EXPECT_GT(totalWeight, 0.0);
  }
}

TEST(RefCrossFit, AllPhaseDifferencesMultiplesOfPiFailWithoutNaN) {
  // Gauges half a wave length apart: every Zelt weight is zero.
  const TDynamicVector phase{0.0, kPi, 2.0 * kPi, 0.0};
  const TDynamicVector amp{1.0, 1.0, 1.0, 1.0};
  const TDynamicVectorComplex z{{0.02, 0.01}, {-0.01, 0.0}, {0.015, -0.005}};
  double totalWeight = 0, error = 0;
  // The amplitudes start at 9, so the zeros expected below prove that the failed solve wrote them.
  TComplex i{9, 9}, r{9, 9}, cm{9, 9};
  TRefCrossFit fit;
  RefCrossPrepare(false, false, 3, phase, amp, fit);
  totalWeight = fit.TotalWeight;
  EXPECT_FALSE(RefCrossSolve(fit, z, i, r, cm, error));
  EXPECT_EQ(i.re, 0.0);
  EXPECT_EQ(i.im, 0.0);
  EXPECT_EQ(r.re, 0.0);
  EXPECT_EQ(cm.re, 0.0);
  double mean = 0.0;
  // The doubled squares add up to 0.0017, so the error expected is about 0.000567.
  for (const auto& c : z) mean += 2.0 * (c.re * c.re + c.im * c.im);
  EXPECT_NEAR(error, mean / 3.0, 1e-18);
  EXPECT_TRUE(std::isfinite(totalWeight));
}

TEST(RefCrossLUDecompose, ZeroRowReportsTheSingularMatrixText) {
  TDynamicMatrix a{{1.0, 2.0}, {0.0, 0.0}};
  TDynamicVectorInteger index(2);
  double d = 0;
  std::string text;
  EXPECT_FALSE(RefCrossLUDecompose(a, index, d, &text));
  EXPECT_EQ(text, "RefCross - singular matrix");

  TDynamicMatrix b{{2.0, 1.0}, {4.0, 3.0}};
  TDynamicVector rhs{5.0, 11.0};
  ASSERT_TRUE(RefCrossLUDecompose(b, index, d));
  // b holds the factors by now, and rhs is overwritten by the solution x = 2, y = 1 of 2x + y = 5
  // and 4x + 3y = 11.
  RefCrossLUBackSubstitute(b, index, rhs);
  EXPECT_NEAR(rhs[0], 2.0, 1e-14);
  EXPECT_NEAR(rhs[1], 1.0, 1e-14);
}

TEST(CalcGaugeWeights, ZeltSumIsKeptWhenWeightsAreMadeUniform) {
  const TDynamicVector phase{0.0, 0.8, 2.0, 0.0};
  TDynamicVector zelt, uniform;
  double totalZelt = 0, totalUniform = 0;
  CalcGaugeWeights(false, false, false, 3, phase, zelt, totalZelt);
  CalcGaugeWeights(true, false, false, 3, phase, uniform, totalUniform);
  // Exact equality is right here: both sums come from the same phases by the same steps.
  EXPECT_EQ(totalZelt, totalUniform);
  for (double w : uniform) EXPECT_EQ(w, 1.0);
  // Weight of gauge 1 from its two partners, by the closed form of the term.
  auto term = [](double d) { return std::pow(std::sin(d), 2) / (std::pow(d / kPi, 2) + 1.0); };
  // Gauge 1 has phase 0, so its differences are 0.8 and 2.0 themselves, giving about 0.483 +
  // 0.588.
  EXPECT_NEAR(zelt[0], term(0.8) + term(2.0), 1e-15);
  // Cross modes with three gauges give uniform weights too.
  TDynamicVector cross;
  double totalCross = 0;
  CalcGaugeWeights(false, true, false, 3, phase, cross, totalCross);
  for (double w : cross) EXPECT_EQ(w, 1.0);
}

}  // namespace
