/*
 * Sizes armour units on a slope under waves by one of three formulas, solving for the damage, the
 * nominal diameter or the wave height. CalcArmourStability refuses unusable inputs, picks the
 * routines of the formula, fills the results and a chart, then rejects values that are not finite.
 * The Dn50 and damage routines rearrange the same equation, so a change to one needs its match in
 * the other. The wave height is searched through the Dn50 routine instead. Gravity is shared
 * state, loaded from GravityAcc on every Xi call and once more for the transition period.
 */
#include "tools/armour_stability.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "types/errors.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

double Xi(double H, double T, double CotAlpha) {
  const double s = TwoPi * H / (GravityAcc.load() * T * T);
  return 1.0 / (CotAlpha * std::sqrt(s));
}

// The stability number H / (Delta * Dn50) before the damage and wave count term. Up to XiTr waves
// plunge, above it they surge; for slopes steeper than cot 4 both branches give the same value at
// XiTr.
double VanDerMeerFactor(double xi, double XiTr, double CotAlpha, double P) {
  return xi <= XiTr ? 6.2 * std::pow(P, 0.18) * std::pow(xi, -0.5)
                    : std::pow(P, -0.13) * std::sqrt(CotAlpha) * std::pow(xi, P);
}

// The surging branch does not use xi, so there the wave period has no effect on the size.
double OxholtBrenlundFactor(double xi, double XiTr, double CotAlpha, double P) {
  return xi <= XiTr ? 4.5 * std::pow(1.6, P) * std::pow(xi, 0.4 * P - 0.67)
                    : 3.1 * std::pow(P, 0.17) * std::pow(std::min(CotAlpha, 2.0), 0.23);
}

// Bisection of H in 0 .. 1000 m for the target Dn50 of the Dn50 routine.
template <typename Dn50Of>
double WaveHeightFor(double target, Dn50Of dn50) {
  // The search needs dn50 to grow with H, as both formulas do. A target of 0 or less collapses the
  // interval, and the first pass ends with height 0.
  double lo = 0.0, hi = target <= 0.0 ? 0.0 : 1000.0;
  // The interval halves every pass: 60 passes reach the tolerance from 1000 m to any height
  // above 1e-14 m; the bound ends the search for the rest.
  for (int pass = 0; pass < 200; ++pass) {
    const double H = (lo + hi) / 2.0;
    if (dn50(H) > target)
      hi = H;
    else
      lo = H;
    // The tolerance is relative: near 2 m the search stops once the interval is at most 0.2 mm. A
    // target beyond reach drives the result to about 999.97, which CalcArmourStability recognises.
    if (H * 0.0001 >= hi - lo) break;
  }
  return (lo + hi) / 2.0;
}

}  // namespace

double VanDerMeerTransitionXi(double CotAlpha, double P) {
  // Flat slopes get a marker too large for waves to reach, so they count as plunging;
  // ArmourTransitionText recognises the period derived from it.
  if (CotAlpha >= 4.0) return 1e99;
  // Solves the equality of the two branches of VanDerMeerFactor for xi, so their constants must
  // change together. Cot 2 and P = 0.4 give 3.77.
  return std::pow(6.2 * std::pow(P, 0.31) * std::sqrt(1.0 / CotAlpha), 1.0 / (P + 0.5));
}

double OxholtBrenlundTransitionXi(double CotAlpha, double P) {
  // The same cap as in OxholtBrenlundFactor; with a different one the branches would no longer
  // meet at the transition.
  const double c = std::min(CotAlpha, 2.0);
  return std::pow((3.1 * std::pow(P, 0.17) * std::pow(c, 0.23)) / (4.5 * std::pow(1.6, P)),
                  1.0 / (0.4 * P - 0.67));
}

void VanDerMeerDn50(double H, double T, double CotAlpha, double N, double S, double Delta, double P,
                    double& Dn50, double& XiTr) {
  // Waves beyond 8500 add no further damage: N = 10000 gives the same size as 8500.
  const double n = std::min(N, 8500.0);
  XiTr = VanDerMeerTransitionXi(CotAlpha, P);
  const double xi = Xi(H, T, CotAlpha);
  const double rhs = VanDerMeerFactor(xi, XiTr, CotAlpha, P) * std::pow(S / std::sqrt(n), 0.2);
  // With H = 2, T = 8, cot 2, N = 3000, S = 2, Delta = 1.6 and P = 0.4, rhs is 1.44 and Dn50 about
  // 0.87 m.
  Dn50 = H / (Delta * rhs);
}

void OxholtBrenlundDn50(double H, double T, double CotAlpha, double N, double S, double Delta,
                        double P, double& Dn50, double& XiTr) {
  XiTr = OxholtBrenlundTransitionXi(CotAlpha, P);
  const double xi = Xi(H, T, CotAlpha);
  const double rhs = OxholtBrenlundFactor(xi, XiTr, CotAlpha, P) * std::pow(S / std::sqrt(N), 0.2);
  Dn50 = H / (Delta * rhs);
}

void VanDerMeerWaveHeight(double T, double CotAlpha, double N, double S, double Delta, double P,
                          double Dn50, double& H, double& XiTr) {
  const double n = std::min(N, 8500.0);
  H = WaveHeightFor(Dn50, [&](double h) {
    double d = 0, x = 0;
    VanDerMeerDn50(h, T, CotAlpha, n, S, Delta, P, d, x);
    return d;
  });
  // The transition does not depend on H, so it is computed once here and the search discards its
  // own copies.
  XiTr = VanDerMeerTransitionXi(CotAlpha, P);
}

void OxholtBrenlundWaveHeight(double T, double CotAlpha, double N, double S, double Delta, double P,
                              double Dn50, double& H, double& XiTr) {
  H = WaveHeightFor(Dn50, [&](double h) {
    double d = 0, x = 0;
    OxholtBrenlundDn50(h, T, CotAlpha, N, S, Delta, P, d, x);
    return d;
  });
  XiTr = OxholtBrenlundTransitionXi(CotAlpha, P);
}

void VanDerMeerDamage(double H, double T, double CotAlpha, double N, double Dn50, double Delta,
                      double P, double& S, double& XiTr) {
  const double n = std::min(N, 8500.0);
  XiTr = VanDerMeerTransitionXi(CotAlpha, P);
  // Dn50 / H below would divide by zero. XiTr is already set, so the caller gets it for calm water
  // too.
  if (H <= 0.0) {
    S = 0.0;
    return;
  }
  const double A = VanDerMeerFactor(Xi(H, T, CotAlpha), XiTr, CotAlpha, P);
  // The Dn50 equation solved for S. The fifth power undoes the 0.2, so S grows with the square
  // root of n: four times the waves, up to the cap, double the damage.
  S = std::pow(std::pow(std::sqrt(n), 0.2) / ((Dn50 / H) * Delta * A), 5.0);
}

void OxholtBrenlundDamage(double H, double T, double CotAlpha, double N, double Dn50, double Delta,
                          double P, double& S, double& XiTr) {
  XiTr = OxholtBrenlundTransitionXi(CotAlpha, P);
  if (H <= 0.0) {
    S = 0.0;
    return;
  }
  const double A = OxholtBrenlundFactor(Xi(H, T, CotAlpha), XiTr, CotAlpha, P);
  S = std::pow(std::pow(std::sqrt(N), 0.2) / ((Dn50 / H) * Delta * A), 5.0);
}

std::vector<std::string> ArmourCalculateItems(std::int32_t F) {
  return {F == ArmourHudson ? "Stability Index (Ns) and Damage Parameter (KD)"
                            : "Stability Index (Ns) and Damage Level (Sd)",
          "Nominal Diameter (Dn50) / Weight (W50)",
          F == ArmourOxholtBrenlund ? "Wave Height (Hm0)"
          : F == ArmourHudson       ? "Wave Height (H1/10)"
                                    : "Wave Height (Hs)"};
}

std::string ArmourTransitionText(double Ttr) {
  // 1e50 lies between real periods and those derived from the 1e99 marker.
  return Ttr < 1e50 ? FloatToStrGeneral(Ttr, 3) : "Always plunging for flat slopes";
}

TArmourResults CalcArmourStability(const TArmourInputs& In) {
  const std::int32_t F = In.F, C = In.C;
  if (F >= ArmourVanDerMeer && In.P == 0.0)
    throw EMarelogError(
        "The permeability factor P must be greater than 0: the formula has powers of P that "
        "vanish or are infinite at 0");
  // Here the exponent 0.4 * P - 0.67 is zero and its reciprocal infinite. The test precedes the
  // general range of P so that this value gets its own message.
  if (F == ArmourOxholtBrenlund && std::fabs(In.P - 1.675) < 1e-12)
    throw EMarelogError(
        "The permeability factor P = 1.675 cannot be used with Oxholt and Brenlund (2019): the "
        "transition between plunging and surging waves is not defined there");
  // Inputs outside the range of the formulas are refused with their range.
  const bool hudsonOnly = F == ArmourHudson;
  const auto refuse = [](const std::string& text) { throw EMarelogError(text); };
  if (!InRange(In.RhoW, 900.0, 1300.0, true))
    refuse(RangeText("The density of water \u03c1w", 900, 1300, "kg/m\u00b3", true));
  // Delta is a divisor in all three formulas, so equal densities are refused as well.
  if (!std::isfinite(In.RhoS) || !(In.RhoS > In.RhoW))
    refuse("The armour density \u03c1s must be greater than the water density \u03c1w (" +
           FloatToStrGeneral(In.RhoW, 6) +
           " kg/m\u00b3): lighter units float and have no "
           "stable size");
  if (!(In.RhoS <= 20000.0)) refuse("The armour density \u03c1s must be at most 20000 kg/m\u00b3");
  if (!InRange(In.CotAlpha, 0.0, 1000.0))
    refuse(RangeText("The front slope cot(\u03b1)", 0, 1000, ""));
  // The quantity being solved for is left unchecked, here and below, since its input does not
  // enter the result.
  if (C != ArmourCalcWaveHeight && !InRange(In.H, 0.0, kMaxWaveHeight))
    refuse(RangeText("The wave height", 0.0, kMaxWaveHeight, "m"));
  if (C != ArmourCalcDiameter && !InRange(In.Dn50, 0.0, 100.0))
    refuse(RangeText("The nominal diameter Dn50", 0.0, 100.0, "m"));
  if (hudsonOnly) {
    if (C != ArmourCalcStability && !InRange(In.KD, 0.0, 1000.0))
      refuse(RangeText("The damage coefficient KD", 0.0, 1000.0, ""));
  } else {
    if (!InRange(In.T, kMinWavePeriod, kMaxWavePeriod, true))
      refuse(RangeText("The wave period", kMinWavePeriod, kMaxWavePeriod, "s", true));
    if (!InRange(In.N, 1.0, 1e7, true))
      refuse(RangeText("The number of waves N", 1, 1e7, "", true));
    if (!InRange(In.P, 0.0, 1.0)) refuse(RangeText("The permeability factor P", 0.0, 1.0, ""));
    if (C != ArmourCalcStability && !InRange(In.S, 0.0, 1000.0))
      refuse(RangeText("The damage level Sd", 0.0, 1000.0, ""));
  }
  TArmourResults r;
  const double g = GravityAcc.load();
  const double T = In.T, cot = In.CotAlpha, N = In.N, P = In.P, rhoS = In.RhoS;
  r.Delta = rhoS / In.RhoW - 1.0;
  const double Delta = r.Delta;
  // Hudson's stability number: KD = 2 and cot 2 give 1.59. KD is unchecked when the stability is
  // solved for, and that case does not use this value.
  const double hudson = std::cbrt(In.KD * cot);
  using Dn50Routine =
      void (*)(double, double, double, double, double, double, double, double&, double&);
  using WaveHeightRoutine =
      void (*)(double, double, double, double, double, double, double, double&, double&);
  using DamageRoutine = Dn50Routine;
  // Hudson also gets the Oxholt and Brenlund routines here, but its branches below do not call
  // them.
  const Dn50Routine dn50Of = F == ArmourVanDerMeer ? VanDerMeerDn50 : OxholtBrenlundDn50;
  const WaveHeightRoutine heightOf =
      F == ArmourVanDerMeer ? VanDerMeerWaveHeight : OxholtBrenlundWaveHeight;
  const DamageRoutine damageOf = F == ArmourVanDerMeer ? VanDerMeerDamage : OxholtBrenlundDamage;
  double XiTr = 0.0;
  double H = In.H;
  // Xi solved for T at XiTr, so a routine must have set XiTr first. XiTr = 3.77, cot 2 and a
  // height of 2 m give 8.5 s.
  const auto transition = [&](double height) {
    r.HasTtr = true;
    r.Ttr = XiTr * cot * std::sqrt(TwoPi * height / g);
  };
  // Hudson's KD values go with H1/10: the axis names the height the formula takes.
  r.BottomTitle = F == ArmourOxholtBrenlund ? "Hm0 [m]"
                  : F == ArmourHudson       ? "H1/10 [m]"
                                            : "Hs [m]";
  r.LeftTitle = C == ArmourCalcStability ? "Sd" : "Dn50 [m]";
  // Runs from 0 to twice the height, so point 50 of 0 to 100 is the result itself.
  const auto sweepDn50OverH = [&](double height) {
    r.HasChart = true;
    for (int i = 0; i <= 100; ++i) {
      const double Hi = (i / 100.0) * 2.0 * height;
      r.Chart.emplace_back(Hi, Hi / (Delta * hudson));
    }
  };
  // Steps through diameters and searches the height for each, which keeps the axes as in Hudson's
  // chart: height across, diameter up.
  const auto sweepHOverDn50 = [&](double dn50) {
    r.HasChart = true;
    for (int i = 0; i <= 100; ++i) {
      const double Di = (i / 100.0) * 2.0 * dn50;
      double Hi = 0, x = 0;
      heightOf(T, cot, N, In.S, Delta, P, Di, Hi, x);
      r.Chart.emplace_back(Hi, Di);
    }
  };
  switch (C) {
    case ArmourCalcStability: {
      r.Dn50 = In.Dn50;
      r.Ns = H / (Delta * In.Dn50);
      r.W50 = rhoS * std::pow(In.Dn50, 3);
      // Hudson's formula turned round, reported for the other formulas too: Ns = 2 and cot 2 give
      // KD = 4.
      r.KD = std::pow(r.Ns, 3) / cot;
      if (F >= ArmourVanDerMeer) {
        damageOf(H, T, cot, N, In.Dn50, Delta, P, r.S, XiTr);
        transition(H);
        r.HasChart = true;
        for (int i = 0; i <= 100; ++i) {
          const double Hi = (i / 100.0) * 2.0 * H;
          double Si = 0, x = 0;
          damageOf(Hi, T, cot, N, In.Dn50, Delta, P, Si, x);
          r.Chart.emplace_back(Hi, Si);
        }
      }
      break;
    }
    case ArmourCalcDiameter:
      if (F == ArmourHudson) {
        r.Dn50 = H / (Delta * hudson);
        r.W50 = rhoS * std::pow(r.Dn50, 3);
        r.Ns = H / (Delta * r.Dn50);
        sweepDn50OverH(H);
      } else {
        dn50Of(H, T, cot, N, In.S, Delta, P, r.Dn50, XiTr);
        r.Ns = H / (Delta * r.Dn50);
        r.W50 = rhoS * std::pow(r.Dn50, 3);
        transition(H);
        sweepHOverDn50(r.Dn50);
      }
      break;
    default:
      r.Dn50 = In.Dn50;
      r.W50 = rhoS * std::pow(In.Dn50, 3);
      if (F == ArmourHudson) {
        H = In.Dn50 * Delta * hudson;
        r.H = H;
        r.Ns = H / (Delta * In.Dn50);
        sweepDn50OverH(H);
      } else {
        // H is overwritten with the height found, which the transition period below then uses.
        heightOf(T, cot, N, In.S, Delta, P, In.Dn50, H, XiTr);
        r.H = H;
        r.Ns = H / (Delta * In.Dn50);
        transition(H);
        sweepHOverDn50(In.Dn50);
      }
      break;
  }
  // Where the formulas were fitted; beyond it a result is an extrapolation, shown with a note.
  if (F == ArmourVanDerMeer) {
    if (N > 7500.0)
      r.Warnings.push_back(
          "Van der Meer's formula was fitted for N up to 7500 waves (N is capped "
          "at 8500): the damage of more waves is an extrapolation");
    if (N < 1000.0)
      r.Warnings.push_back(
          "Van der Meer's formula was fitted for N from 1000 waves: the result "
          "for fewer waves is an extrapolation");
    if (P < 0.1 || P > 0.6)
      r.Warnings.push_back("Van der Meer's formula was fitted for P from 0.1 to 0.6");
    if (cot < 1.5 || cot > 6.0)
      r.Warnings.push_back(
          "Van der Meer's formula was fitted for slopes cot(\u03b1) from 1.5 to 6");
  }
  // The search ends just under its 1000 m limit when even that height needs a smaller unit.
  // Hudson's height is computed directly and has no such limit.
  if (C == ArmourCalcWaveHeight && F != ArmourHudson && r.H > 999.0)
    throw EMarelogError("No wave height below 1000 m damages units of this size as much as asked");
  // Some of these are not set by the chosen case, so TArmourResults must start them finite and not
  // negative.
  const double shown[] = {r.Delta, r.Ns, r.W50, r.Dn50, r.H, r.S, r.KD};
  for (const double v : shown)
    if (!std::isfinite(v) || v < 0.0)
      throw EMarelogError("The formula has no finite result for these inputs");
  // One overflowing chart point refuses the whole calculation, even when the main results are
  // finite.
  for (const auto& [x, y] : r.Chart)
    if (!std::isfinite(x) || !std::isfinite(y))
      throw EMarelogError("The formula has no finite result for these inputs");
  return r;
}
