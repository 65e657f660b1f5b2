/*
 * Finds the grain size a scale model's core needs so that its mean pore flow matches the
 * prototype's, scaled by Froude's law. CalcCoreScaling checks the inputs, runs
 * CalcCoreFlowParameters once for the prototype and then repeatedly for the model while it halves
 * an interval of grain sizes. ForchheimerVelocity supplies the velocity at each sampled place and
 * time. The viscosities and densities come from options kept in a settings store.
 */
#include "tools/core_scaling.h"

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {
constexpr double kMaxCoreGrainSize = 10.0;      // m: larger than any quarry stone
constexpr double kMaxCoreWidth = 10000.0;       // m
constexpr double kMaxCoreCotSlope = 100.0;      // a core flatter than 1:100 is no breakwater
constexpr double kMaxCoreLengthScale = 1000.0;  // a model smaller than that has no core flow
constexpr double kMaxViscosity = 1e-4;          // m^2/s: a hundred times water's
constexpr double kMinWaterDensity = 900.0, kMaxWaterDensity = 1300.0;  // kg/m^3
}  // namespace

// A must not be 0. For A = 1, B = -3, C = 2 the discriminant is 1 and the roots are 1 and 2; a
// negative A puts the larger root in x1.
void SolveQuadraticEquation(double A, double B, double C, double& x1, double& x2) {
  const double D = B * B - 4.0 * A * C;
  if (D < 0.0) {
    x1 = x2 = 0.0;
    return;
  }
  x1 = (-B - std::sqrt(D)) / (2.0 * A);
  x2 = (-B + std::sqrt(D)) / (2.0 * A);
}

double ForchheimerVelocity(double a, double b, double I) {
  // a U |U| + b U = I has one real root, of the sign of I: with q = |I|, a U^2 + b U = q, whose
  // positive root is written 2 q / (b + sqrt(b^2 + 4 a q)) so that it holds without cancellation
  // for a small quadratic term and for a = 0 (U = I / b).
  const double q = std::fabs(I);
  // With b = 0 as well, the quotient below would be 0 / 0.
  if (q == 0.0) return 0.0;
  // For a = 1, b = 1 and I = 2 this is 4 / (1 + 3) = 1, and indeed 1 + 1 = 2.
  const double u = 2.0 * q / (b + std::sqrt(b * b + 4.0 * a * q));
  return I < 0.0 ? -u : u;
}

void CalcCoreFlowParameters(const TCoreFlowInput& In, TCoreFlow& Out) {
  // The binding goes by position, so its names must stay in the order of TCoreFlowInput's fields.
  const auto& [rho, ny, h, H, T, D, n, alpha, beta, B1, B2] = In;
  constexpr double Pi = std::numbers::pi;
  const double g = GravityAcc.load();
  const double L = LinearWaveLength(T, h);
  const double Lp = L / std::sqrt(1.4);
  Out.p0max = rho * g * H / 2.0;
  Out.delta1 = 0.0141 * std::sqrt(n) * L * L / (H * B1);
  Out.delta2 = 0.0141 * std::sqrt(n) * L * L / (H * B2);
  // The quadratic coefficient falls with D and the linear one with D^2, so coarser grains give a
  // higher velocity under the same gradient. The search in CalcCoreScaling depends on this.
  const double a = beta * ((1.0 - n) / n) / (g * D);
  const double b = alpha * std::pow((1.0 - n) / n, 2) * ny / (g * D * D);
  double sum = 0.0;
  for (int level = 0; level < 2; ++level) {
    const double Bk = level == 0 ? B1 : B2, dk = level == 0 ? Out.delta1 : Out.delta2;
    // Three places at each level: the front of the core, a quarter and half of its width.
    for (const double x : {0.0, Bk / 4.0, Bk / 2.0}) {
      for (int j = 0; j < 50; ++j) {
        // The samples cover half a period, 0 to 0.49 T. Over a full period the gradient repeats
        // with opposite sign, so the mean would cancel to 0.
        const double t = j * T / 100.0;
        const double phi = 2.0 * Pi * x / Lp + 2.0 * Pi * t / T;
        const double I = -(Pi * H / Lp) * std::exp(-2.0 * Pi * dk * x / Lp) *
                         (dk * std::cos(phi) + std::sin(phi));
        // Multiplying by the porosity turns the pore velocity into one averaged over the whole
        // cross-section.
        sum += n * ForchheimerVelocity(a, b, I);
      }
    }
  }
  // 2 levels times 3 places times 50 times make 300 samples.
  Out.Um = sum / 300.0;
}

TCoreScalingResults CalcCoreScaling(const TCoreScalingInputs& In, const TCoreScalingOptions& O) {
  TCoreScalingResults r;
  // Values no breakwater or model has are refused before anything is computed: the formulas
  // would give numbers for them (a grain of 1e12 m) that mean nothing.
  const struct {
    double Value, Lo, Hi;
    bool LoIncluded;
    const char *Name, *Unit;
  } ranges[] = {
      {In.h, 0.0, kMaxWaterDepth, false, "The water depth", "m"},
      {In.Hs, kMinWaveHeight, kMaxWaveHeight, true, "The significant wave height", "m"},
      {In.Tp, kMinWavePeriod, kMaxWavePeriod, true, "The peak period", "s"},
      {In.D50, 0.0, kMaxCoreGrainSize, false, "D50 of the prototype core", "m"},
      {In.B0, 0.0, kMaxCoreWidth, false, "The core width at the sea bottom", "m"},
      {In.CotA, 0.0, kMaxCoreCotSlope, false, "The front slope cot(a)", ""},
      {In.CotB, 0.0, kMaxCoreCotSlope, false, "The rear slope cot(b)", ""},
      {In.Lambda, 1.0, kMaxCoreLengthScale, true, "The length scale", ""},
      {O.ny_P, 0.0, kMaxViscosity, false, "The kinematic viscosity of the prototype's water",
       "m\u00b2/s"},
      {O.ny_M, 0.0, kMaxViscosity, false, "The kinematic viscosity of the model's water",
       "m\u00b2/s"},
      {O.rho_w_P, kMinWaterDensity, kMaxWaterDensity, true, "The density of the prototype's water",
       "kg/m\u00b3"},
      {O.rho_w_M, kMinWaterDensity, kMaxWaterDensity, true, "The density of the model's water",
       "kg/m\u00b3"},
  };
  for (const auto& c : ranges)
    if (!InRange(c.Value, c.Lo, c.Hi, c.LoIncluded))
      throw EMarelogError(RangeText(c.Name, c.Lo, c.Hi, c.Unit, c.LoIncluded));
  const double slopes = In.CotA + In.CotB;
  // The core narrows by CotA + CotB for every metre of height. With B0 = 50, h = 10, Hs = 4 and
  // slopes adding up to 3, B1 is 20 and B2 is 32.
  r.B1 = In.B0 - In.h * slopes;
  r.B2 = In.B0 - (In.h - In.Hs) * slopes;
  if (!(r.B1 > 0.0) || !(r.B2 > 0.0))
    throw EMarelogError(
        "The core width at the still water level and at Hs below it must be greater than 0: "
        "widen the core at the sea bottom or steepen the slopes");
  if (!(In.n > 0.0 && In.n < 1.0))
    throw EMarelogError("The porosity n must lie between 0 and 1 (both excluded)");
  if (!(In.Hs < In.h))
    throw EMarelogError(
        "The significant wave height must be smaller than the water depth: the "
        "second level lies Hs below the still water level inside the core");
  for (const double v : {In.AlphaP, In.BetaP, In.AlphaM, In.BetaM})
    if (!(v >= 0.0) || !std::isfinite(v))
      throw EMarelogError("Alfa and Beta must be numbers of at least 0");
  if ((In.AlphaP == 0.0 && In.BetaP == 0.0) || (In.AlphaM == 0.0 && In.BetaM == 0.0))
    throw EMarelogError("Alfa and Beta cannot both be 0: the core would have no flow resistance");
  TCoreFlow flow;
  CalcCoreFlowParameters(
      {O.rho_w_P, O.ny_P, In.h, In.Hs, In.Tp, In.D50, In.n, In.AlphaP, In.BetaP, r.B1, r.B2}, flow);
  // These values are copied out now because the model search below overwrites flow.
  r.p0max = flow.p0max;
  r.delta1 = flow.delta1;
  r.delta2 = flow.delta2;
  r.UmP = flow.Um;
  r.ReP = r.UmP * In.D50 / O.ny_P;
  // Lengths are divided by lambda, the period and velocity by its square root. At lambda = 25 a 10
  // s period becomes 2 s and 0.05 m/s becomes 0.01 m/s.
  const double lambda = In.Lambda;
  // The model grain size is searched on the magnitude of the mean velocity: it grows with the
  // grain size (less resistance), whatever the sign the half period's mean takes.
  const double V = std::fabs(r.UmP) / std::sqrt(lambda);
  if (!(V > 0.0) || !std::isfinite(V))
    throw EMarelogError(
        "The mean core velocity of the prototype is 0: no model grain size can "
        "be scaled from it");
  const auto modelVelocity = [&](double D) {
    CalcCoreFlowParameters(
        {O.rho_w_M, O.ny_M, In.h / lambda, In.Hs / lambda, In.Tp / std::sqrt(lambda), D, In.n,
         In.AlphaM, In.BetaM, r.B1 / lambda, r.B2 / lambda},
        flow);
    return flow.Um;
  };
  // The upper end is ten times the geometrically scaled grain: D50 = 0.5 m at lambda = 25 gives
  // 0.2 m.
  double lo = 0.0, hi = 10.0 * In.D50 / lambda;
  double UmM = modelVelocity(hi);
  // Since the velocity grows with the grain size, a target above the velocity at hi cannot be
  // reached inside the interval. The 0.001 matches the tolerance of the search.
  if (std::fabs(UmM) < V * (1.0 - 0.001))
    throw EMarelogError("Model grain size not found between 0 and 10\u00b7D50/\u03bb: even " +
                        FloatToStrGeneral(hi, 3) + " m gives a smaller mean core velocity (" +
                        FloatToStrGeneral(std::fabs(UmM), 3) + " m/s) than the scaled " +
                        FloatToStrGeneral(V, 3) + " m/s");
  bool found = false;
  for (int pass = 0; pass < 200; ++pass) {
    ++r.Halvings;
    const double D = (lo + hi) / 2.0;
    UmM = modelVelocity(D);
    // Too fast means too coarse, so the upper half is dropped; otherwise the lower half is.
    if (std::fabs(UmM) > V)
      hi = D;
    else
      lo = D;
    if (std::fabs(std::fabs(UmM) - V) / V < 0.001) {
      found = true;
      break;
    }
    // The interval has shrunk to rounding level, so more halvings could not change the velocity
    // noticeably.
    if (hi - lo <= 1e-15 * hi) break;
  }
  if (!found) throw EMarelogError("Model grain size not found between 0 and 10\u00b7D50/\u03bb");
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
  // A missing key is written back with its default, whereas an unusable text is replaced in memory
  // and stays in the store.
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

// The keys must match those LoadCoreScalingOptions reads.
void SaveCoreScalingOptions(TOptionsStore& Store, const TCoreScalingOptions& o) {
  Store.Write("ny_P", FloatToStrGeneral(o.ny_P));
  Store.Write("ny_M", FloatToStrGeneral(o.ny_M));
  Store.Write("rho_w_P", FloatToStrGeneral(o.rho_w_P));
  Store.Write("rho_w_M", FloatToStrGeneral(o.rho_w_M));
}
