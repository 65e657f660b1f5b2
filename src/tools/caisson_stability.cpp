#include "tools/caisson_stability.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/main_settings.h"

double CalcCaissonStability(const TCaissonInputs& In, TCaissonResults& R) {
  constexpr double Pi = std::numbers::pi;
  const double g = GravityAcc.load();
  const double H = In.H, hs = In.hs, hb = In.hb, d = In.d, hc = In.hc, B = In.B;
  const double L = LinearWaveLength(In.Ts, hb);
  const double hPrime = In.hw - hc;
  const double c = std::cos(In.Beta * Pi / 180.0);
  const double kh = 2.0 * Pi * hs / L;
  const double etaStar = 0.75 * (1.0 + c) * H;
  const double alpha1 = 0.6 + 0.5 * std::pow(2.0 * kh / std::sinh(2.0 * kh), 2);
  const double alpha2 = std::min((hb - d) / (3.0 * hb) * std::pow(H / d, 2), 2.0 * d / H);
  const double alpha3 = 1.0 - (hPrime / hs) * (1.0 - 1.0 / std::cosh(kh));
  const double u = In.Bm / L - 0.12, v = (hs - d) / hs - 0.6;
  const double d11 = 0.93 * u + 0.36 * v, d22 = -0.36 * u + 0.93 * v;
  const double delta1 = d11 > 0.0 ? 15.0 * d11 : 20.0 * d11;
  const double delta2 = d22 > 0.0 ? 3.0 * d22 : 4.9 * d22;
  R.alphaI0 = H / d <= 2.0 ? H / d : 2.0;
  const double alphaI1 = delta2 > 0.0 ? 1.0 / (std::cosh(delta1) * std::sqrt(std::cosh(delta2)))
                                      : std::cos(delta2) / std::cosh(delta1);
  const double alphaI = R.alphaI0 * alphaI1;
  const double alphaStar = std::max(alpha2, alphaI);
  const double rhoGH = In.RhoW * g * H;
  R.p1 = 0.5 * (1.0 + c) * (alpha1 + alphaStar * c * c) * rhoGH;
  R.p2 = etaStar > hc ? (1.0 - hc / etaStar) * R.p1 : 0.0;
  R.p3 = alpha3 * R.p1;
  R.pu = 0.5 * (1.0 + c) * alpha1 * alpha3 * rhoGH;
  R.FH = 0.5 * (R.p1 + R.p2) * hc + 0.5 * (R.p1 + R.p3) * hPrime;
  R.FU = 0.5 * R.pu * B;
  R.WEff = In.M * g - In.RhoW * g * B * hPrime;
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
