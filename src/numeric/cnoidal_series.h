#pragma once
// Coefficient tables of the fifth-order cnoidal theory and the helpers that sum them by order.
// Each row adds coefficient * x^Order * (further powers) to a series; the helpers return the
// part of a series that belongs to one order, without the power of the expansion variable.
#include <cstddef>
#include <span>

// Global and integral series: coefficient * x^Order * m^MPower * e^EPower.
struct CnoidalTerm3 {
  int Order;
  int MPower;
  int EPower;
  double Coefficient;
};

// Elevation eta/h: coefficient * (eps/m)^Order * cn^(2 CnPower) * m^MPower.
struct CnoidalElevationTerm {
  int Order;
  int CnPower;
  int MPower;
  double Coefficient;
};

// Velocity series: coefficient * delta^Order * Y^(2 YPower) * cn^(2 CnPower) * m^MPower.
struct CnoidalVelocityTerm {
  int Order;
  int YPower;
  int CnPower;
  int MPower;
  double Coefficient;
};

namespace cnoidal_tables {
std::span<const CnoidalTerm3> Ubar();               // Ubar/sqrt(g h) in eps/m, orders 0..5
std::span<const CnoidalTerm3> Q();                  // Q/sqrt(g h^3) in eps/m, orders 0..5
std::span<const CnoidalTerm3> R();                  // R/(g h) in eps/m, orders 0..5
std::span<const CnoidalTerm3> Alpha();              // bracket of alpha in eps/m, orders 0..4
std::span<const CnoidalTerm3> LFactor();            // wave-length factor in (H/d)/m, orders 0..4
std::span<const CnoidalTerm3> DepthRatio();         // h/d in (H/d)/m, orders 0..5
std::span<const CnoidalElevationTerm> Elevation();  // eta/h, orders 0..5
std::span<const CnoidalVelocityTerm> HorizontalVelocity();  // U/sqrt(g h), orders 0..5
std::span<const CnoidalVelocityTerm> VerticalVelocity();    // bracket of V, orders 0..4
std::span<const CnoidalTerm3> PotentialEnergy();            // V/(rho g h^2), orders 2..5
std::span<const CnoidalTerm3> KineticEnergy();              // T/(rho g h^2), orders 2..5
std::span<const CnoidalTerm3> Impulse();                    // I/(rho sqrt(g h^3)), orders 2..5
std::span<const CnoidalTerm3> BedVelocitySquared();         // <u_b^2>/(g h), orders 2..5
}  // namespace cnoidal_tables

// The coefficient of x^order: sum of the rows of that order, evaluated at m and e.
double CnoidalOrderCoefficient(std::span<const CnoidalTerm3> terms, int order, double m, double e);
// The coefficient of (eps/m)^order of eta/h at cn^2 = cn2.
double CnoidalElevationOrder(int order, double m, double cn2);
// The coefficient of delta^order of a velocity series at Y^2 = y2 and cn^2 = cn2.
double CnoidalVelocityOrder(std::span<const CnoidalVelocityTerm> terms, int order, double m,
                            double y2, double cn2);
