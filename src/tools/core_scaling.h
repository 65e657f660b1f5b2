#pragma once
// Scaling of the core material of a rubble-mound breakwater model: the prototype's reference
// pressure, pore-pressure damping at two levels and mean core velocity under the design sea
// state, and the model grain size whose mean core velocity is the prototype's scaled by Froude's
// law (the Forchheimer coefficients alpha and beta of the flow through the core).
//
// SI units; g is GravityAcc. Settings (group "CoreScaling"): kinematic viscosity and density of
// water of prototype and model.
#include <string>

struct TCoreScalingOptions {
  double ny_P = 1e-6, ny_M = 1e-6, rho_w_P = 1000.0, rho_w_M = 1000.0;
};

// The pore velocity U of Forchheimer's a U |U| + b U = I (a, b >= 0, not both 0): the one real
// root, of the sign of I.
double ForchheimerVelocity(double a, double b, double I);

// D < 0: both 0; else x1 = (-B - sqrt D) / 2A, x2 = (-B + sqrt D) / 2A.
void SolveQuadraticEquation(double A, double B, double C, double& x1, double& x2);

// One core under one wave, at the scale it is computed for (prototype or model).
struct TCoreFlowInput {
  double rho = 0.0;    // water density, kg/m^3
  double ny = 0.0;     // kinematic viscosity of water, m^2/s
  double h = 0.0;      // water depth, m
  double H = 0.0;      // wave height, m
  double T = 0.0;      // wave period, s
  double D = 0.0;      // grain size of the core, m
  double n = 0.0;      // porosity of the core, -
  double alpha = 0.0;  // Forchheimer alpha, -
  double beta = 0.0;   // Forchheimer beta, -
  double B1 = 0.0;     // core width at the still water level, m
  double B2 = 0.0;     // core width at H below it, m
};

struct TCoreFlow {
  double p0max = 0.0;   // reference pressure at the core front, Pa
  double delta1 = 0.0;  // pore-pressure damping at the width B1, -
  double delta2 = 0.0;  // pore-pressure damping at the width B2, -
  double Um = 0.0;      // mean velocity in the core, m/s
};

void CalcCoreFlowParameters(const TCoreFlowInput& In, TCoreFlow& Out);

struct TCoreScalingInputs {
  double h = 0, Hs = 0, Tp = 0, D50 = 0, n = 0, B0 = 0, CotA = 0, CotB = 0, AlphaP = 0, BetaP = 0,
         Lambda = 0, AlphaM = 0, BetaM = 0;
};

struct TCoreScalingResults {
  double B1 = 0, B2 = 0, p0max = 0, delta1 = 0, delta2 = 0, UmP = 0, ReP = 0, D50M = 0, ReM = 0,
         CoreScale = 0;
  int Halvings = 0;
};

// Raises EMarelogError with the message shown: an input outside its physical range (depth up to
// 11000 m, Hs 0.0001 to 100 m, period 0.01 to 3600 s, D50 up to 10 m, bottom width up to
// 10000 m, slopes cot up to 100, length scale 1 to 1000, viscosities up to 1e-4 m^2/s, densities
// 900 to 1300 kg/m^3, 0 < n < 1, Hs < h, alpha and beta >= 0 and not both 0),
// widths B1 or B2 not positive, or no model grain size between 0 and 10 D50 / lambda (searched
// on the magnitude of the mean velocity, at most 200 halvings).
TCoreScalingResults CalcCoreScaling(const TCoreScalingInputs& In, const TCoreScalingOptions& O);

// Settings group "CoreScaling": a present valid value is read, a missing one written with its
// default, one that is not a positive number takes its default.
class TOptionsStore;
void LoadCoreScalingOptions(TOptionsStore& Store, TCoreScalingOptions& Options);
void SaveCoreScalingOptions(TOptionsStore& Store, const TCoreScalingOptions& Options);
inline constexpr const char* kCoreScalingSettingsGroup = "CoreScaling";
