#include "tools/core_scaling.h"

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/main_settings.h"

void SolveQuadraticEquation(double A, double B, double C, double& x1, double& x2) {
  const double D = B * B - 4.0 * A * C;
  if (D < 0.0) {
    x1 = x2 = 0.0;
    return;
  }
  x1 = (-B - std::sqrt(D)) / (2.0 * A);
  x2 = (-B + std::sqrt(D)) / (2.0 * A);
}

void CalcCoreFlowParameters(const TCoreFlowInput& In, TCoreFlow& Out) {
  const auto& [rho, ny, h, H, T, D, n, alpha, beta, B1, B2] = In;
  constexpr double Pi = std::numbers::pi;
  const double g = GravityAcc.load();
  const double L = LinearWaveLength(T, h);
  const double Lp = L / std::sqrt(1.4);
  Out.p0max = rho * g * H / 2.0;
  Out.delta1 = 0.0141 * std::sqrt(n) * L * L / (H * B1);
  Out.delta2 = 0.0141 * std::sqrt(n) * L * L / (H * B2);
  const double a = beta * ((1.0 - n) / n) / (g * D);
  const double b = alpha * std::pow((1.0 - n) / n, 2) * ny / (g * D * D);
  double sum = 0.0;
  for (int level = 0; level < 2; ++level) {
    const double Bk = level == 0 ? B1 : B2, dk = level == 0 ? Out.delta1 : Out.delta2;
    for (const double x : {0.0, Bk / 4.0, Bk / 2.0}) {
      for (int j = 0; j < 50; ++j) {
        const double t = j * T / 100.0;
        const double phi = 2.0 * Pi * x / Lp + 2.0 * Pi * t / T;
        const double I =
            -(Pi * H / Lp) * std::exp(-2.0 * Pi * dk * x / Lp) * (dk * std::cos(phi) + std::sin(phi));
        double x1 = 0, x2 = 0;
        SolveQuadraticEquation(a, b, -I, x1, x2);
        if (x1 == 0.0 && x2 == 0.0) SolveQuadraticEquation(a, b, I, x1, x2);
        sum += n * x2;
      }
    }
  }
  Out.Um = sum / 300.0;
}

TCoreScalingResults CalcCoreScaling(const TCoreScalingInputs& In, const TCoreScalingOptions& O) {
  TCoreScalingResults r;
  const double slopes = In.CotA + In.CotB;
  r.B1 = In.B0 - In.h * slopes;
  r.B2 = In.B0 - (In.h - In.Hs) * slopes;
  if (!(r.B1 > 0.0) || !(r.B2 > 0.0))
    throw EMarelogError(
        "The core width at the still water level and at Hs below it must be greater than 0: "
        "widen the core at the sea bottom or steepen the slopes");
  if (!(In.BetaP > 0.0) || !(In.BetaM > 0.0))
    throw EMarelogError("Beta must be greater than 0 for the prototype and the model core");
  TCoreFlow flow;
  CalcCoreFlowParameters(
      {O.rho_w_P, O.ny_P, In.h, In.Hs, In.Tp, In.D50, In.n, In.AlphaP, In.BetaP, r.B1, r.B2}, flow);
  r.p0max = flow.p0max;
  r.delta1 = flow.delta1;
  r.delta2 = flow.delta2;
  r.UmP = flow.Um;
  r.ReP = r.UmP * In.D50 / O.ny_P;
  const double lambda = In.Lambda;
  const double V = r.UmP / std::sqrt(lambda);
  double lo = 0.0, hi = 10.0 * In.D50 / lambda;
  double UmM = 0.0;
  bool found = false;
  for (int pass = 0; pass < 200; ++pass) {
    ++r.Halvings;
    const double D = (lo + hi) / 2.0;
    CalcCoreFlowParameters(
        {O.rho_w_M, O.ny_M, In.h / lambda, In.Hs / lambda, In.Tp / std::sqrt(lambda), D, In.n,
         In.AlphaM, In.BetaM, r.B1 / lambda, r.B2 / lambda},
        flow);
    UmM = flow.Um;
    if (UmM > V)
      hi = D;
    else
      lo = D;
    if (std::fabs(UmM - V) / V < 0.001) {
      found = true;
      break;
    }
  }
  if (!found)
    throw EMarelogError("Model grain size not found between 0 and 10\u00b7D50/\u03bb");
  r.D50M = (lo + hi) / 2.0;
  r.ReM = UmM * r.D50M / O.ny_M;
  r.CoreScale = In.D50 / r.D50M;
  return r;
}

#include "analysis/shared/options_store.h"
#include "types/number_text.h"

void LoadCoreScalingOptions(TOptionsStore& Store, TCoreScalingOptions& o) {
  const TCoreScalingOptions d;
  const std::pair<const char*, std::pair<double*, double>> fields[] = {
      {"ny_P", {&o.ny_P, d.ny_P}},
      {"ny_M", {&o.ny_M, d.ny_M}},
      {"rho_w_P", {&o.rho_w_P, d.rho_w_P}},
      {"rho_w_M", {&o.rho_w_M, d.rho_w_M}}};
  for (const auto& [name, field] : fields) {
    const auto text = Store.Read(name);
    if (!text) {
      *field.first = field.second;
      Store.Write(name, FloatToStrGeneral(field.second));
      continue;
    }
    const auto v = TryStrToFloat(*text);
    *field.first = v && std::isfinite(*v) && *v > 0 ? *v : field.second;
  }
}

void SaveCoreScalingOptions(TOptionsStore& Store, const TCoreScalingOptions& o) {
  Store.Write("ny_P", FloatToStrGeneral(o.ny_P));
  Store.Write("ny_M", FloatToStrGeneral(o.ny_M));
  Store.Write("rho_w_P", FloatToStrGeneral(o.rho_w_P));
  Store.Write("rho_w_M", FloatToStrGeneral(o.rho_w_M));
}
