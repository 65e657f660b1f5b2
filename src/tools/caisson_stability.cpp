/*
 * Turns one set of wall, berm and wave inputs into pressures, forces, moments about the heel and
 * two safety factors, and repeats that over a range of wave heights for the chart.
 * CheckCaissonInputs belongs before either calculation, because CalcCaissonStability divides by
 * depths, wave height and period-dependent wavelength without testing them. Pressures come first,
 * then the forces and moments integrated from them, then the ratios. CaissonWarnings judges a
 * finished result. Nothing is stored between calls.
 */
#include "tools/caisson_stability.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"

double CalcCaissonStability(const TCaissonInputs& In, TCaissonResults& R) {
  constexpr double Pi = std::numbers::pi;
  // Gravity is loaded once, so one result uses a single value throughout even if the setting
  // changes meanwhile.
  const double g = GravityAcc.load();
  const double H = In.H, hs = In.hs, hb = In.hb, d = In.d, hc = In.hc, B = In.B;
  const double L = LinearWaveLength(In.Ts, hb);
  // The submerged height of the wall; CheckCaissonInputs keeps it above 0 and at most hs.
  const double hPrime = In.hw - hc;
  const double c = std::cos(In.Beta * Pi / 180.0);
  const double kh = 2.0 * Pi * hs / L;
  const double etaStar = 0.75 * (1.0 + c) * H;
  const double alpha1 = 0.6 + 0.5 * std::pow(2.0 * kh / std::sinh(2.0 * kh), 2);
  // The second term caps the first for high waves over a shallow berm. With hb = 10, d = 5 and H =
  // 5 the terms are 0.167 and 2, so alpha2 is 0.167.
  const double alpha2 = std::min((hb - d) / (3.0 * hb) * std::pow(H / d, 2), 2.0 * d / H);
  const double alpha3 = 1.0 - (hPrime / hs) * (1.0 - 1.0 / std::cosh(kh));
  const double u = In.Bm / L - 0.12, v = (hs - d) / hs - 0.6;
  const double d11 = 0.93 * u + 0.36 * v, d22 = -0.36 * u + 0.93 * v;
  const double delta1 = d11 > 0.0 ? 15.0 * d11 : 20.0 * d11;
  const double delta2 = d22 > 0.0 ? 3.0 * d22 : 4.9 * d22;
  R.alphaI0 = H / d <= 2.0 ? H / d : 2.0;
  // The two forms meet at delta2 = 0, where cosh and cos are both 1, so the factor does not jump
  // between them.
  const double alphaI1 = delta2 > 0.0 ? 1.0 / (std::cosh(delta1) * std::sqrt(std::cosh(delta2)))
                                      : std::cos(delta2) / std::cosh(delta1);
  const double alphaI = R.alphaI0 * alphaI1;
  const double alphaStar = std::max(alpha2, alphaI);
  const double rhoGH = In.RhoW * g * H;
  R.p1 = 0.5 * (1.0 + c) * (alpha1 + alphaStar * c * c) * rhoGH;
  // The pressure falls linearly from p1 at the still water level to 0 at etaStar. With H = 4 and
  // Beta = 0, etaStar is 6, and hc = 3 gives p2 = p1 / 2. A wall top at or above etaStar gets 0,
  // not a negative pressure.
  R.p2 = etaStar > hc ? (1.0 - hc / etaStar) * R.p1 : 0.0;
  R.p3 = alpha3 * R.p1;
  R.pu = 0.5 * (1.0 + c) * alpha1 * alpha3 * rhoGH;
  R.FH = 0.5 * (R.p1 + R.p2) * hc + 0.5 * (R.p1 + R.p3) * hPrime;
  // The uplift is a triangle, pu at the front edge and 0 at the heel. Its resultant therefore acts
  // 2B/3 from the heel, which gives MU = pu B^2 / 3 below.
  R.FU = 0.5 * R.pu * B;
  R.WEff = In.M * g - In.RhoW * g * B * hPrime;
  // The terms are the pressure below the still water level, the force above it raised by hPrime,
  // and that force's own moment about the still water level. With p1 = p2 = p3 = p they add up to
  // p (hPrime + hc)^2 / 2, as for a uniform load.
  R.MH = (2.0 * R.p1 + R.p3) / 6.0 * hPrime * hPrime + 0.5 * (R.p1 + R.p2) * hPrime * hc +
         (R.p1 + 2.0 * R.p2) / 6.0 * hc * hc;
  R.MU = R.pu * B * B / 3.0;
  R.MW = R.WEff * B / 2.0;
  R.SFSliding = In.Mu * (R.WEff - R.FU) / R.FH;
  R.SFTilting = R.MW / (R.MH + R.MU);
  return R.MH + R.MU;
}

std::vector<TCaissonChartPoint> CaissonChart(const TCaissonInputs& In) {
  std::vector<TCaissonChartPoint> points;
  points.reserve(100);
  // Starting at 1 avoids H = 0, where FH would be 0 and the sliding factor a division by zero.
  // Point 50 is the design height itself.
  for (int i = 1; i <= 100; ++i) {
    TCaissonInputs at = In;
    at.H = 2.0 * In.H * i / 100.0;
    TCaissonChartPoint p;
    p.H = at.H;
    CalcCaissonStability(at, p.R);
    points.push_back(p);
  }
  return points;
}

TInputRefusal CheckCaissonInputs(const TCaissonInputs& In) {
  const auto at = [](int field, const std::string& text) { return TInputRefusal{field, text}; };
  if (!InRange(In.H, 0.0, kMaxWaveHeight))
    return at(0, RangeText("Hdesign", 0, kMaxWaveHeight, "m"));
  if (!InRange(In.Ts, kMinWavePeriod, kMaxWavePeriod, true))
    return at(1, RangeText("Ts", kMinWavePeriod, kMaxWavePeriod, "s", true));
  if (!InRange(In.Beta, 0.0, 90.0, true))
    return at(2, RangeText("The wave obliquity", 0, 90, "deg.", true));
  if (!InRange(In.hs, 0.0, kMaxWaterDepth)) return at(3, RangeText("hs", 0, kMaxWaterDepth, "m"));
  if (!InRange(In.hb, 0.0, kMaxWaterDepth)) return at(4, RangeText("hb", 0, kMaxWaterDepth, "m"));
  if (!(In.d > 0.0 && In.d <= In.hs))
    return at(5,
              "The water depth above the berm d must lie between 0 (excluded) and the depth at "
              "the toe hs");
  if (!InRange(In.RhoW, 900.0, 1300.0, true))
    return at(6, RangeText("The density of water", 900, 1300, "kg/m\u00b3", true));
  if (!InRange(In.hc, 0.0, 1000.0)) return at(7, RangeText("The freeboard hc", 0, 1000, "m"));
  if (!(In.hw > In.hc && std::isfinite(In.hw)))
    return at(8,
              "The front wall height hw must be greater than the freeboard hc: the wall must "
              "reach below the still water level");
  if (!(In.hw - In.hc <= In.hs))
    return at(8,
              "The front wall reaches below the sea bed: hw - hc must be at most the depth at "
              "the toe hs");
  if (!InRange(In.B, 0.0, 1000.0)) return at(9, RangeText("The caisson width B", 0, 1000, "m"));
  if (!InRange(In.M, 0.0, 1e9)) return at(10, RangeText("The caisson mass M", 0, 1e9, "kg/m"));
  // A caisson no heavier than the water its submerged part displaces floats: its effective
  // weight, and with it every resisting force and moment, would be 0 or negative.
  const double displaced = In.RhoW * In.B * (In.hw - In.hc);
  // For RhoW = 1025, B = 10 and hw - hc = 8 the limit is 82000 kg/m. A mass equal to the limit is
  // refused too.
  if (!(In.M > displaced))
    return at(10, RangeText("The caisson mass M", displaced, 1e9, "kg/m") +
                      ": a lighter caisson floats (its submerged part B (hw - hc) displaces " +
                      FloatToStrGeneral(displaced, 6) + " kg/m of water)");
  if (!InRange(In.Mu, 0.0, 10.0)) return at(11, RangeText("The friction coefficient", 0, 10, ""));
  if (!InRange(In.Bm, 0.0, 1e4, true))
    return at(12, RangeText("The berm width Bm", 0, 1e4, "m", true));
  return {};
}

std::vector<std::string> CaissonWarnings(const TCaissonResults& R) {
  std::vector<std::string> notes;
  // The negated comparison also gives the note when either force is not a number.
  if (!(R.WEff > R.FU))
    notes.push_back(
        "The uplift force is at least the caisson's effective weight: the caisson "
        "lifts off and has no resistance against sliding");
  return notes;
}
