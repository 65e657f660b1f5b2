/*
 * Splits the harmonics of a regular wave, measured at several gauges, into incident and reflected
 * parts that are bound to the primary wave or travel freely. SeparateBoundFreeHarmonics drives the
 * work: it settles the primary wave lengths, has phases and amplitude factors computed along the
 * bed, fits order 1, and reuses the primary phases and factors for the orders from 2 up. The
 * length and shoaling helpers retry with a lower wave height when a solver fails, and their flag
 * becomes a reliability level and a sentence. Cancel is polled between steps; after a stop the
 * outputs are incomplete.
 */
#include "analysis/reflection/nonlinear_regular.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/reflection/bound_free_irregular.h"
#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/separation_condition.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/shoaling.h"
#include "numeric/signal_checks.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;

// Relaxed order is enough because the flag is only polled; no other data is read on the strength
// of it.
bool Cancelled(const std::atomic<bool>& Cancel) { return Cancel.load(std::memory_order_relaxed); }

[[noreturn]] void ThrowNotFound() { throw EMarelogError(NonlinearWaveLengthNotFound); }

// One more lowering of H by 1 %, or the error when the bound is reached.
void LowerHeight(double& H, int& Reductions, bool& ReducedH) {
  // The count is tested before H changes, so H is lowered at most MaxWaveHeightReductions times.
  // The steps compound: ten of them leave 0.99^10, about 0.904 of the height.
  if (++Reductions > MaxWaveHeightReductions) ThrowNotFound();
  ReducedH = true;
  H *= 0.99;
}

// A positive Slope makes the water shallower as x grows: h 1.0 and Slope 0.1 give 0.5 at x = 5. A
// dry or NaN depth throws here, before a wave length is sought for it.
double LocalDepth(double h, double x, double Slope) {
  const double d = h - x * Slope;
  if (!(d > 0.0) || !std::isfinite(d)) {
    throw EMarelogError("Water depth at a gauge position is not positive");
  }
  return d;
}

TComplex Mul(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
TComplex Sub(const TComplex& a, const TComplex& b) { return {a.re - b.re, a.im - b.im}; }
double Abs2(const TComplex& a) { return a.re * a.re + a.im * a.im; }
TComplex Polar(double r, double phase) { return {r * std::cos(phase), r * std::sin(phase)}; }

// Err / P > 1e99 as the division would judge it (P = 0 with a misfit is infinitely large).
bool HugeRelativeError(double Err, double P) { return P > 0.0 ? Err / P > 1e99 : Err > 0.0; }

void RaiseTo(int Level, int& Reliability) { Reliability = std::max(Reliability, Level); }

}  // namespace

// With UOrQ 0 a fifth-order Stokes length is tried first and kept if positive and finite;
// otherwise the stream function is solved until it converges or a bound throws. H is a copy, so
// the caller learns of a lowering only through ReducedH.
void NonlinearWaveLengthAndCurrent(int UOrQ, double H, double T, double h, double& L,
                                   bool& ReducedH) {
  ReducedH = false;
  if (UOrQ == 0) {
    double u = 0.0, q = 0.0, eps = 0.0;
    Stoke5WaveLengthAndCurrent(T, h, H, 0, u, q, L, eps, false);
    if (L > 0.0 && std::isfinite(L)) return;
  }
  int order = 15;
  int reductions = 0;
  TStreamFunctionSolution solution;  // its arrays are reused from try to try
  const TDynamicVector& etaFourier = solution.EtaFourier;
  for (;;) {
    StreamFunctionSolve({order, UOrQ, H, T, h, 0.0, 0.0}, solution);
    const double len = solution.L;
    // The size test guards the read of etaFourier[order] below.
    if (solution.Failed || !(len > 0.0) || !std::isfinite(len) ||
        etaFourier.size() <= static_cast<std::size_t>(order)) {
      LowerHeight(H, reductions, ReducedH);
      continue;
    }
    const double first = std::fabs(etaFourier[1]);
    // The series counts as converged when its last coefficient is at most 1 % of the first.
    // Otherwise the order goes 15, 20, 25 and so on, and it is not reset when the height is
    // lowered later.
    if (!(first > 0.0) || std::fabs(etaFourier[order]) / first > 0.01) {
      order += 5;
      if (order > MaxStreamFunctionOrder) ThrowNotFound();
      continue;
    }
    L = len;
    return;
  }
}

// Shoals the wave from depth h1 to h2 and takes the length found there. On a stop L2 keeps its old
// value, so callers must test Cancel before using it.
void NonlinearWaveLengthAtDepth(int UOrQ, double H, double T, double h1, double h2, double& L2,
                                bool& ReducedH, const std::atomic<bool>& Cancel) {
  ReducedH = false;
  int reductions = 0;
  // Only a try that neither failed nor was stopped is read: it wrote every value.
  TNonlinearShoalingResult shoaled;
  for (;;) {
    NonlinearShoaling({10, UOrQ, 0.0, T, h1, H, h2}, shoaled, Cancel);
    if (Cancelled(Cancel)) return;
    const double l2 = shoaled.L2;
    if (!shoaled.Failed && l2 > 0.0 && std::isfinite(l2)) {
      L2 = l2;
      return;
    }
    LowerHeight(H, reductions, ReducedH);
  }
}

// Accumulates 2 pi / L over distance from gauge 1, where the phase is 0. Phase holds the gauges in
// order and the output position in its last entry; a stop leaves later entries unfinished.
void CalcNonlinearGaugePhases(const TRegularComponent& Wave, bool Nonlinear, double L0,
                              const TGaugeLine& Line, double dxOut, int RefIndex,
                              TDynamicVector& Phase, bool& ReducedH,
                              const std::atomic<bool>& Cancel) {
  const int UOrQ = Wave.UOrQ;
  const double T = Wave.T, H = Wave.H, h = Line.h, Slope = Line.Slope;
  const int NGauges = Line.NGauges;
  const TDynamicVector& Distances = Line.Distances;
  ReducedH = false;
  Phase.assign(NGauges + 1, 0.0);
  // On a flat bed L is constant and one step is exact; a sloping bed is cut into ten steps, each
  // with the length at its midpoint.
  const int steps = Slope == 0.0 ? 1 : 10;
  // Adds the phase of the interval of length Length that starts at distance X0.
  auto integrate = [&](double X0, double Length, double& P) {
    double L = L0;
    if (Length == 0.0) return true;  // nothing to integrate (and no wave length to find)
    const double dx = Length / steps;
    double x = X0 + dx / 2.0;
    for (int s = 0; s < steps; ++s) {
      if (Cancelled(Cancel)) return false;
      if (Slope != 0.0) {
        const double depth = LocalDepth(h, x, Slope);
        // Without a wave height there is nothing to shoal, so the linear length at the local depth
        // serves.
        if (Nonlinear && H > 0.0) {
          bool reduced = false;
          NonlinearWaveLengthAtDepth(UOrQ, H, T, h, depth, L, reduced, Cancel);
          if (Cancelled(Cancel)) return false;
          ReducedH = ReducedH || reduced;
        } else {
          L = LinearWaveLength(T, depth);
        }
      }
      P += kTwoPi / L * dx;
      x += dx;
    }
    return true;
  };
  for (int i = 2; i <= NGauges; ++i) {
    // i counts gauges from 1 and Distances starts with gauge 2, so gauge i stands at Distances[i -
    // 2] and its predecessor at Distances[i - 3].
    const double x0 = i == 2 ? 0.0 : Distances[i - 3];
    Phase[i - 1] = Phase[i - 2];
    if (!integrate(x0, Distances[i - 2] - x0, Phase[i - 1])) return;
  }
  // The output phase continues from the reference gauge, and dxOut may be negative. With Distances
  // {2, 5}, RefIndex 2 and dxOut -1 on a slope, the midpoints run 4.95, 4.85 and so on, and the
  // phase decreases.
  Phase[NGauges] = Phase[RefIndex];
  const double x0 = RefIndex > 0 ? Distances[RefIndex - 1] : 0.0;
  integrate(x0, dxOut, Phase[NGauges]);
}

// Fills Coef[r][e] with the amplitude of harmonic r + 1 at element e relative to gauge 1; the last
// column is the output position. On a flat bed all factors stay 1.
void CalcNonlinearAmplitudeFactors(int NHarm, const TRegularComponent& Wave, const TGaugeLine& Line,
                                   double xOut, TDynamicMatrix& Coef, bool& ReducedH,
                                   const std::atomic<bool>& Cancel) {
  const int UOrQ = Wave.UOrQ;
  const double T = Wave.T, h = Line.h, Slope = Line.Slope;
  double H = Wave.H;  // lowered while shoaling fails
  const int NGauges = Line.NGauges;
  const TDynamicVector& Distances = Line.Distances;
  ReducedH = false;
  Coef.assign(NHarm, TDynamicVector(NGauges + 1, 1.0));
  if (Slope == 0.0) return;
  // The count and the lowered H carry over from gauge to gauge, so the limit holds for the whole
  // line and later gauges start from the reduced height.
  int reductions = 0;
  TNonlinearShoalingResult shoaled;  // its ratios are reused from gauge to gauge
  TDynamicVector& ratios = shoaled.HarmonicRatios;
  for (int e = 1; e <= NGauges; ++e) {
    // Element e is gauge e + 1, except the last one, which is the output position.
    const double depth = LocalDepth(h, e < NGauges ? Distances[e - 1] : xOut, Slope);
    if (depth == h) continue;  // at the depth of gauge 1 every factor is 1
    if (H > 0.0) {
      for (;;) {
        ratios.assign(NHarm, 1.0);
        NonlinearShoaling({NHarm, UOrQ, 0.0, T, h, H, depth}, shoaled, Cancel);
        if (Cancelled(Cancel)) return;
        if (!shoaled.Failed) break;
        LowerHeight(H, reductions, ReducedH);
      }
      for (int r = 0; r < NHarm; ++r) Coef[r][e] = ratios[r];
    } else {
      double ks = 1.0, l2 = 0.0;
      ShoalingCoefficientBetweenDepths(T, h, depth, ks, l2);
      // Harmonic n is scaled by the n-th power of the linear factor: 1.1 gives 1.1, 1.21 and 1.331
      // for the first three.
      for (int r = 0; r < NHarm; ++r) Coef[r][e] = std::pow(ks, r + 1);
    }
  }
}

// Fills the amplitudes, flags and condition numbers per order. Setup errors throw before the
// result arrays are resized; solver trouble that a lower height cures only raises Reliability and
// adds to Comments.
void SeparateBoundFreeHarmonics(const TBoundFreeHarmonicsInput& In,
                                const TDynamicMatrixComplex& FourierCoef,
                                TBoundFreeHarmonicsResult& Result,
                                const std::atomic<bool>& Cancel) {
  const int UOrQ = In.UOrQ;
  const bool Nonlinear = In.Nonlinear;
  const bool PrimaryIsBound = In.PrimaryIsBound;
  const bool UsePreviousH = In.UsePreviousH;
  const int RefIndex = In.RefIndex;
  const double HIncPrev = In.HIncPrev;
  const double HReflPrev = In.HReflPrev;
  const double xOut = In.xOut;
  const double dxOut = In.dxOut;
  const double T = In.T;
  const double h = In.h;
  const double Slope = In.Slope;
  const int NGauges = In.NGauges;
  const int NHarm = In.NHarm;
  const TDynamicVector& Distances = In.Distances;
  double& LInc = Result.LInc;
  double& LRefl = Result.LRefl;
  TDynamicVectorComplex& AmpBoundI = Result.AmpBoundI;
  TDynamicVectorComplex& AmpBoundR = Result.AmpBoundR;
  TDynamicVectorComplex& AmpFreeI = Result.AmpFreeI;
  TDynamicVectorComplex& AmpFreeR = Result.AmpFreeR;
  TDynamicMatrixComplex& ModelAmp = Result.ModelAmp;
  TDynamicVectorBoolean& CannotSeparate = Result.CannotSeparate;
  TDynamicVectorBoolean& PartlySeparated = Result.PartlySeparated;
  int& Reliability = Result.Reliability;
  std::string& Comments = Result.Comments;
  Reliability = 0;
  Comments.clear();
  if (NGauges < 3) {
    throw EMarelogError("Minimum 3 probes for separation in bound and free superharmonics");
  }
  if (NHarm < 1 || static_cast<int>(FourierCoef.size()) < NHarm ||
      static_cast<int>(Distances.size()) < NGauges - 1) {
    throw EMarelogError("Harmonics or gauge distances missing for the separation");
  }
  AmpBoundI.assign(NHarm, TComplex{});
  AmpBoundR.assign(NHarm, TComplex{});
  AmpFreeI.assign(NHarm, TComplex{});
  AmpFreeR.assign(NHarm, TComplex{});
  ModelAmp.assign(NHarm, TDynamicVectorComplex(NGauges));
  // The flag arrays have one extra entry because they are indexed by the order itself, while the
  // amplitudes use order minus one.
  CannotSeparate.assign(NHarm + 1, 0);
  PartlySeparated.assign(NHarm + 1, 0);
  Result.Condition.assign(NHarm, 1.0);
  double hInc = 0.0, hRefl = 0.0;

  TDynamicVector phiLin, phiI, phiR, ks, phiF, ksN, phiBI, phiBR;
  const TGaugeLine line{h, Slope, NGauges, Distances};
  TDynamicMatrix coefI, coefR;
  const int last = NGauges - 1;

  // One fit of order n (index n - 1) with the given bound and free pairs; the outputs go to
  // the order's amplitudes. Returns the fit's Emax and Err.
  TComplex bix, brx, fix, frx, inc, refl, bInc, bRefl;
  TDynamicVectorComplex modelled;
  double emax = 0.0, err = 0.0;
  auto fit = [&](int n, bool splitI, bool splitR, const TBoundFreeBasis& basis) {
    TBoundFreeResult r;
    SeparateBoundFreeComponents({true, splitI, splitR, false}, basis, NGauges, FourierCoef[n - 1],
                                modelled, r);
    bix = r.BoundIncAtX;
    brx = r.BoundReflAtX;
    fix = r.FreeIncAtX;
    frx = r.FreeReflAtX;
    inc = r.Incident;
    refl = r.Reflected;
    bInc = r.BoundIncident;
    bRefl = r.BoundReflected;
    emax = r.MaxReflectedEnergy;
    err = r.Error;
    AmpBoundI[n - 1] = bix;
    AmpBoundR[n - 1] = brx;
    AmpFreeI[n - 1] = fix;
    AmpFreeR[n - 1] = frx;
    ModelAmp[n - 1] = modelled;
  };

  // An order measured at most NegligibleAmplitude (mean over the gauges) is not flagged.
  auto negligible = [&](int n) {
    double a = 0.0;
    for (int g = 0; g < NGauges; ++g) a += std::sqrt(Abs2(FourierCoef[n - 1][g]));
    return a / NGauges <= In.NegligibleAmplitude;
  };

  // Orders that may hold bound and free parts: split, judge, refit with fewer components.
  // Returns P = |bound incident|^2 of the final fit.
  auto separateOrder = [&](int n, double E, const TBoundFreeBasis& basis) {
    const TDynamicVector &pfi = basis.PhaseFreeInc, &pfr = basis.PhaseFreeRefl,
                         &pbi = basis.PhaseBoundInc, &pbr = basis.PhaseBoundRefl;
    // Both phases are 0 at gauge 1, so the last gauge shows how far bound and free waves drift
    // apart over the whole array.
    const double dI = std::fabs(pbi[last] - pfi[last]);
    const double rI = std::fabs(pbi[last] / pfi[last] - 1.0);
    const double dR = std::fabs(pbr[last] - pfr[last]);
    const double rR = std::fabs(pbr[last] / pfr[last] - 1.0);
    // The drift must exceed both 0.03 pi (5.4 degrees) and 5 %, or the two waves look alike to the
    // gauges. Phases 6.6 and 6.0 give 0.6 rad and 10 %, so they are split.
    bool splitI = dI > 0.03 * kPi && rI > 0.05;
    // Splitting the reflected wave too makes four unknown components, which needs at least four
    // gauges.
    bool splitR = dR > 0.03 * kPi && rR > 0.05 && splitI && NGauges > 3;
    // Taken from the phases before any fit, so the value does not depend on which split is kept in
    // the end.
    Result.Condition[n - 1] =
        IncidentReflectedCondition(pbi, basis.AmpBoundInc, pfr, basis.AmpFreeRefl, NGauges);
    if (!splitI && !negligible(n)) {
      CannotSeparate[n] = 1;
      RaiseTo(1, Reliability);
    }
    fit(n, splitI, splitR, basis);
    double P = Abs2(AmpBoundI[n - 1]);
    if (splitR && (rR < 0.15 || dR < 0.075 * kPi)) {
      const TComplex br = brx;
      const TComplex fr = Sub(refl, br);
      // Nearly equal phases allow large parts that cancel: a total of 1 made of bound 5 and free
      // -4 has 2 * (16 + 25) = 82 here. Such a split is dropped and the reflected wave fitted as
      // one component.
      if (2.0 * (Abs2(fr) + Abs2(br)) > 4.0 * emax || 2.0 * Abs2(fr) > emax) {
        PartlySeparated[n] = !negligible(n);
        splitR = false;
        fit(n, splitI, splitR, basis);
        P = Abs2(AmpBoundI[n - 1]);
      }
    }
    if (splitI) {
      const TComplex b = bInc;
      const TComplex f = Sub(inc, b);
      const double fb = 2.0 * (Abs2(f) + Abs2(b));
      // The same test for the incident split, against the measured energy E and, for a drift under
      // 15 %, also against the bound part P. Failing it gives up both splits.
      if (P > 3.0 * E || HugeRelativeError(err, P) || 2.0 * Abs2(b) > 4.5 * E ||
          2.0 * Abs2(f) > 4.5 * E || fb > 8.0 * E ||
          (rI < 0.15 && (fb > 8.0 * P || 2.0 * Abs2(f) > 2.0 * P))) {
        PartlySeparated[n] = !negligible(n);
        fit(n, false, false, basis);
        // The refit replaced the amplitudes, so P is read again; callers judge the fit that was
        // kept.
        P = Abs2(AmpBoundI[n - 1]);
      }
    }
    return P;
  };

  // Without known heights the first pass uses linear lengths just to find the primary heights, and
  // the second repeats the fit with nonlinear lengths for them. Previous heights make one pass
  // enough. With PrimaryIsBound no primary length is computed here, so Result.LInc and
  // Result.LRefl must be set on entry.
  const int iterations = (Nonlinear && !UsePreviousH && !PrimaryIsBound) ? 2 : 1;
  for (int it = 0; it < iterations; ++it) {
    const double lLin = LinearWaveLength(T, h);
    if (!PrimaryIsBound) {
      LInc = LRefl = lLin;
      if (it > 0 || UsePreviousH) {
        bool reduced = false;
        // Height is twice the amplitude: 0.05 gives 0.1. A height of zero keeps the linear length
        // set above.
        hInc = UsePreviousH ? HIncPrev : 2.0 * std::sqrt(Abs2(AmpBoundI[0]));
        if (hInc > 0.0) {
          NonlinearWaveLengthAndCurrent(UOrQ, hInc, T, h, LInc, reduced);
          if (reduced) {
            RaiseTo(1, Reliability);
            AppendComment("Improved incident wavelength estimate unsuccesful (using reduced H).",
                          Comments);
          }
        }
        hRefl = UsePreviousH ? HReflPrev : 2.0 * std::sqrt(Abs2(AmpBoundR[0]));
        if (hRefl > 0.0) {
          NonlinearWaveLengthAndCurrent(UOrQ, hRefl, T, h, LRefl, reduced);
          if (reduced) {
            RaiseTo(1, Reliability);
            AppendComment("Improved reflected wavelength estimate unsuccesful (using reduced H).",
                          Comments);
          }
        }
      }
    }

    bool reduced = false;
    CalcNonlinearGaugePhases({UOrQ, T, hInc}, false, lLin, line, dxOut, RefIndex, phiLin, reduced,
                             Cancel);
    CalcNonlinearGaugePhases({UOrQ, T, hInc}, true, LInc, line, dxOut, RefIndex, phiI, reduced,
                             Cancel);
    // CalcNonlinearGaugePhases clears the flag on entry, so it speaks for the incident phases
    // alone.
    if (reduced) {
      RaiseTo(2, Reliability);
      AppendComment("Nonlinear wavelength estimate unsuccessful not possible for incident waves.",
                    Comments);
    }
    if (Cancelled(Cancel)) return;
    CalcNonlinearGaugePhases({UOrQ, T, hRefl}, true, LRefl, line, dxOut, RefIndex, phiR, reduced,
                             Cancel);
    if (reduced) {
      RaiseTo(2, Reliability);
      AppendComment("Nonlinear wavelength estimate unsuccessful not possible for reflected waves.",
                    Comments);
    }
    if (Cancelled(Cancel)) return;

    CalcGaugeAmplitudeFactors(T, h, Slope, xOut, NGauges, Distances, ks);
    CalcNonlinearAmplitudeFactors(NHarm, {UOrQ, T, hInc}, line, xOut, coefI, reduced, Cancel);
    if (reduced) {
      RaiseTo(2, Reliability);
      AppendComment("Nonlinear shoaling not possible for incident waves (using reduced H).",
                    Comments);
    }
    if (Cancelled(Cancel)) return;
    CalcNonlinearAmplitudeFactors(NHarm, {UOrQ, T, hRefl}, line, xOut, coefR, reduced, Cancel);
    if (reduced) {
      RaiseTo(2, Reliability);
      AppendComment("Nonlinear shoaling not possible for reflected waves (using reduced H).",
                    Comments);
    }
    if (Cancelled(Cancel)) return;

    if (!PrimaryIsBound) {
      fit(1, false, false, {phiI, phiR, phiI, phiR, coefI[0], coefR[0], coefI[0], coefR[0]});
      // With no split requested the reflected wave comes back as the free part. The primary wave
      // counts as bound, and the next pass reads its height from AmpBoundR[0], so it is moved
      // there.
      AmpBoundR[0] = frx;
      AmpFreeR[0] = TComplex{};
      AmpFreeI[0] = TComplex{};
      Result.Condition[0] = IncidentReflectedCondition(phiI, coefI[0], phiR, coefR[0], NGauges);
      // The heights of a fit that cannot tell the waves apart are no base for nonlinear lengths.
      if (SpacingConditionLevel(Result.Condition[0]) == 2) break;
    } else {
      double E = 0.0;
      for (int g = 0; g < NGauges; ++g) E += Abs2(FourierCoef[0][g]);
      E /= NGauges;
      separateOrder(1, E, {phiLin, phiLin, phiI, phiR, ks, ks, ks, ks});
    }
  }

  for (int n = 2; n <= NHarm; ++n) {
    if (Cancelled(Cancel)) return;
    double E = 0.0;
    for (int g = 0; g < NGauges; ++g) {
      // Carries each measured amplitude to the output depth, so that E compares with amplitudes
      // there. On a flat bed q is 1; the clamp stops a tiny factor from dominating the mean.
      const double q = std::clamp(coefI[n - 1][NGauges] / coefI[n - 1][g], 0.1, 20.0);
      E += Abs2(FourierCoef[n - 1][g]) * q * q;
    }
    E /= NGauges;
    // A free wave of order n has its own period T / n and length, for instance 1.5 s for order 2
    // of a 3 s wave.
    const double ln = LinearWaveLength(T / n, h);
    bool reduced = false;
    CalcNonlinearGaugePhases({UOrQ, T / n, 0.0}, false, ln, line, dxOut, RefIndex, phiF, reduced,
                             Cancel);
    CalcGaugeAmplitudeFactors(T / n, h, Slope, xOut, NGauges, Distances, ksN);
    phiBI.resize(NGauges + 1);
    phiBR.resize(NGauges + 1);
    for (int e = 0; e <= NGauges; ++e) {
      // A bound harmonic travels with the primary wave, so its phase is n times the primary phase.
      phiBI[e] = n * phiI[e];
      phiBR[e] = n * phiR[e];
    }
    const double P =
        separateOrder(n, E, {phiF, phiF, phiBI, phiBR, ksN, ksN, coefI[n - 1], coefR[n - 1]});
    // err and P both belong to the last fit made in separateOrder. When the free wave is at least
    // 20 times as long as the array, such as 14 m over 0.7 m, the limit on P drops from 3 E to E.
    if (HugeRelativeError(err, P) || P > 3.0 * E ||
        (ln / Distances[NGauges - 2] >= 20.0 && P > E)) {
      // Not separable: the whole order is a bound incident wave measured at the nearest gauge
      // and carried to the output point.
      PartlySeparated[n] = !negligible(n);
      const double factor = std::min(coefI[n - 1][NGauges] / coefI[n - 1][RefIndex], 20.0);
      // The negative phase delays the wave by the way from the reference gauge to the output; an
      // output before that gauge makes the difference negative and advances it.
      AmpBoundI[n - 1] =
          Mul(Polar(factor, -(phiBI[NGauges] - phiBI[RefIndex])), FourierCoef[n - 1][RefIndex]);
      AmpBoundR[n - 1] = AmpFreeI[n - 1] = AmpFreeR[n - 1] = TComplex{};
    }
  }
}
