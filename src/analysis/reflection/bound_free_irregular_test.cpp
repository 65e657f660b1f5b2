/*
 * Checks the separation on waves built from known amplitudes and on a system that cannot be
 * solved. The first test sums chosen components at the gauges, runs the fit and expects the same
 * amplitudes back. The second removes one component's basis and expects false, zeroed waves and an
 * error equal to the energy of the input.
 */
#include "analysis/reflection/bound_free_irregular.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TComplex Mul(TComplex a, TComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
TComplex Polar(double r, double phi) { return {r * std::cos(phi), r * std::sin(phi)}; }

// n is the number of gauges and, in each case used here, also the number of unknowns, so the fit
// can match the input exactly.
struct TBoundFreeCase {
  const char* name;
  int n;
  bool splitIncident, splitReflected;
};

TEST(SeparateBoundFreeComponents, RecoversEachComponentSetExactly) {
  // Phases of the four components at 4 gauges and the output position (0: no shift).
  const TDynamicVector pFreeInc{0.0, 0.9, 1.7, 2.9, 0.0};
  // The bound phases must differ from the free ones: with equal phases and amplitudes the bound
  // and free incident waves would have the same basis, and the system would be singular.
  const TDynamicVector pBoundInc{0.0, 0.6, 1.1, 1.9, 0.0};
  const TDynamicVector pBoundRefl{0.0, 0.55, 1.2, 1.8, 0.0};
  const TDynamicVector pFreeRefl = pFreeInc;
  const TDynamicVector amp{1.0, 1.0, 1.0, 1.0, 1.0};
  const TComplex bi{0.02, 0.01}, br{0.004, -0.003}, fi{-0.006, 0.008}, fr{0.005, 0.002};
  const TBoundFreeCase cases[] = {
      {"two variables", 2, false, false},
      {"three variables", 3, true, false},
      {"four variables", 4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynamicVectorComplex z(c.n);
    for (int p = 0; p < c.n; ++p) {
      // Incident waves turn with a negative phase and reflected waves with a positive one, as in
      // the basis of the fit.
      TComplex v = Mul(bi, Polar(1.0, -pBoundInc[p]));
      const TComplex r = Mul(fr, Polar(1.0, pFreeRefl[p]));
      v = {v.re + r.re, v.im + r.im};
      if (c.splitIncident) {
        const TComplex f = Mul(fi, Polar(1.0, -pFreeInc[p]));
        v = {v.re + f.re, v.im + f.im};
      }
      if (c.splitReflected) {
        const TComplex b = Mul(br, Polar(1.0, pBoundRefl[p]));
        v = {v.re + b.re, v.im + b.im};
      }
      z[p] = v;
    }
    // Element N is the output position of this gauge count.
    TDynamicVector pfi(pFreeInc.begin(), pFreeInc.begin() + c.n + 1);
    TDynamicVector pbi(pBoundInc.begin(), pBoundInc.begin() + c.n + 1);
    TDynamicVector pbr(pBoundRefl.begin(), pBoundRefl.begin() + c.n + 1);
    // In the smaller cases the copied element N is still a gauge phase, such as 1.7 for two
    // gauges. Zero switches the move off, so the results stay at gauge 0, where all phases are 0
    // and the fit returns the chosen amplitudes themselves.
    pfi[c.n] = pbi[c.n] = pbr[c.n] = 0.0;
    TBoundFreeResult fit;
    // An impossible value, so an Error that was never written would fail the check below.
    fit.Error = -1;
    TDynamicVectorComplex modelled;
    ASSERT_TRUE(SeparateBoundFreeComponents({false, c.splitIncident, c.splitReflected, true},
                                            {pfi, pfi, pbi, pbr, amp, amp, amp, amp}, c.n, z,
                                            modelled, fit));
    const TComplex bInc = fit.BoundIncAtX, bRefl = fit.BoundReflAtX, fInc = fit.FreeIncAtX,
                   fRefl = fit.FreeReflAtX, boundI = fit.BoundIncident, boundR = fit.BoundReflected;
    const double error = fit.Error, maxRefl = fit.MaxReflectedEnergy;
    EXPECT_NEAR(bInc.re, bi.re, 1e-12);
    EXPECT_NEAR(bInc.im, bi.im, 1e-12);
    EXPECT_NEAR(fRefl.re, fr.re, 1e-12);
    EXPECT_NEAR(fRefl.im, fr.im, 1e-12);
    if (c.splitIncident) {
      EXPECT_NEAR(fInc.re, fi.re, 1e-12);
    }
    if (c.splitReflected) {
      EXPECT_NEAR(bRefl.im, br.im, 1e-12);
    }
    // The error is a mean of squares, so 1e-20 stands for misfits of about 1e-10 in amplitude.
    EXPECT_NEAR(error, 0.0, 1e-20);
    // Zero tolerance, because both values are copies of the same component. With two variables
    // this depends on the last flag of the choice being true.
    EXPECT_NEAR(boundI.re, bInc.re, 0.0);  // IncidentIsBound
    if (!c.splitReflected) {
      EXPECT_EQ(boundR.re, 0.0);
    }
    EXPECT_GT(maxRefl, 0.0);
  }
}

TEST(SeparateBoundFreeComponents, FailedSolveIsReportedAndLeavesNoEnergy) {
  // A component whose basis is zero at every gauge makes the system singular.
  const TDynamicVector phase{0.0, 0.9, 1.7, 0.0};
  const TDynamicVector one{1.0, 1.0, 1.0, 1.0};
  // Used as both bound amplitude factors, it makes the row and column of the incident bound wave
  // zero.
  const TDynamicVector zero{0.0, 0.0, 0.0, 0.0};
  const TDynamicVectorComplex z{{0.01, 0.0}, {0.0, 0.02}, {-0.01, 0.01}};
  TBoundFreeResult fit;
  // Nonzero start values show that the failure path really clears the waves.
  fit.Incident = {1, 1};
  fit.Reflected = {1, 1};
  TDynamicVectorComplex modelled;
  EXPECT_FALSE(SeparateBoundFreeComponents({false, true, false, true},
                                           {phase, phase, phase, phase, one, one, zero, zero}, 3, z,
                                           modelled, fit));
  const TComplex inc = fit.Incident, refl = fit.Reflected;
  const double maxRefl = fit.MaxReflectedEnergy, error = fit.Error;
  EXPECT_EQ(inc.re, 0.0);
  EXPECT_EQ(refl.im, 0.0);
  // The running maximum entered as 0 and a failed solve restores it.
  EXPECT_EQ(maxRefl, 0.0);
  double mean = 0.0;
  for (const auto& c : z) mean += 2.0 * (c.re * c.re + c.im * c.im);
  // The squared moduli are 0.0001, 0.0004 and 0.0002, so the expected error is 0.0014 / 3, about
  // 4.67e-4.
  EXPECT_NEAR(error, mean / 3.0, 1e-18);
  for (const auto& m : modelled) EXPECT_EQ(m.re, 0.0);
}

}  // namespace
