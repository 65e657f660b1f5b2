/*
 * Finds the gauge nearest to a point, computes shoaling factors along a sloping bed and fits up to
 * four wave components to the coefficients measured at N gauges for one frequency. The factor
 * vectors have one element per gauge and a last one for the output point, the layout the fit
 * reads. The fit builds and solves normal equations, then evaluates the solution at the gauges for
 * the misfit and at one place for the returned components.
 */
#include "analysis/reflection/gauge_fit_helpers.h"

#include <algorithm>
#include <cmath>

#include "numeric/linear_systems.h"
#include "numeric/shoaling.h"
#include "types/errors.h"

namespace gauge_fit {

namespace {

TComplex Mul(const TComplex& a, const TComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
TComplex Add(const TComplex& a, const TComplex& b) { return {a.re + b.re, a.im + b.im}; }
double Abs2(const TComplex& a) { return a.re * a.re + a.im * a.im; }

// Amp e^(Sign i Phase).
TComplex Basis(double Amp, double Phase, double Sign) {
  return {Amp * std::cos(Phase), Sign * Amp * std::sin(Phase)};
}

}  // namespace

// Positions starts at gauge 2, hence the + 1. For X = 0.6 and Positions {0.3, 0.7} the offset goes
// from 0.6 to 0.3 to -0.1, giving index 2.
void FindNearestGaugePosition(double X, const TDynamicVector& Positions, int& GaugeIndex,
                              double& Offset) {
  GaugeIndex = 0;
  Offset = X;
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    if (std::fabs(X - Positions[i]) < std::fabs(Offset)) {
      GaugeIndex = static_cast<int>(i) + 1;
      Offset = X - Positions[i];
    }
  }
}

// A positive Slope makes the water shallower with distance: h0 = 0.5, Slope = 0.02 and a gauge at
// 0.3 give a depth of 0.494. Element 0 keeps the factor 1 of gauge 1.
void CalcGaugeAmplitudeFactors(double T, double h0, double Slope, double XOut, int NGauges,
                               const TDynamicVector& Positions, TDynamicVector& Amp) {
  Amp.assign(NGauges + 1, 1.0);
  if (Slope == 0.0) return;
  double l2 = 0.0;
  for (int i = 1; i < NGauges; ++i) {
    ShoalingCoefficientBetweenDepths(T, h0, h0 - Positions[i - 1] * Slope, Amp[i], l2);
  }
  ShoalingCoefficientBetweenDepths(T, h0, h0 - XOut * Slope, Amp[NGauges], l2);
}

void SeparateBoundFreeComponents(
    bool SplitIncident, bool SplitReflected, bool IncidentIsBound,
    const TDynamicVector& PhaseFreeInc, const TDynamicVector& PhaseFreeRefl,
    const TDynamicVector& PhaseBoundInc, const TDynamicVector& PhaseBoundRefl,
    const TDynamicVector& AmpFreeInc, const TDynamicVector& AmpFreeRefl,
    const TDynamicVector& AmpBoundInc, const TDynamicVector& AmpBoundRefl, int N,
    const TDynamicVectorComplex& Z, TComplex& BoundIncAtX, TComplex& BoundReflAtX,
    TComplex& FreeIncAtX, TComplex& FreeReflAtX, TDynamicVectorComplex& Modelled,
    TComplex& Incident, TComplex& Reflected, TComplex& BoundIncident, TComplex& BoundReflected,
    double& MaxReflectedEnergy, double& Error) {
  if (!SplitIncident) SplitReflected = false;
  // Variables: incident bound, [reflected bound], [incident free], reflected free.
  enum { IB = 0, RB = 1, IF = 2, RF = 3 };
  bool present[4] = {true, SplitReflected, SplitIncident, true};
  int slot[4] = {-1, -1, -1, -1};
  int n = 0;
  // Packs the present components into consecutive unknowns. With only the incident wave split, the
  // slots are 0, -1, 1, 2 and n = 3.
  for (int c = 0; c < 4; ++c) {
    if (present[c]) slot[c] = n++;
  }
  auto basis = [&](int c, int p) -> TComplex {
    switch (c) {
      case IB:
        return Basis(AmpBoundInc[p], PhaseBoundInc[p], -1.0);
      case RB:
        return Basis(AmpBoundRefl[p], PhaseBoundRefl[p], 1.0);
      case IF:
        return Basis(AmpFreeInc[p], PhaseFreeInc[p], -1.0);
      default:
        return Basis(AmpFreeRefl[p], PhaseFreeRefl[p], 1.0);
    }
  };

  TDynamicVectorComplex m(static_cast<std::size_t>(n * n)), r(n);
  for (int p = 0; p < N; ++p) {
    TComplex phi[4];
    for (int c = 0; c < 4; ++c) {
      if (present[c]) phi[slot[c]] = basis(c, p);
    }
    for (int j = 0; j < n; ++j) {
      // The products are not conjugated, so the matrix is symmetric and its lower half can be
      // copied from the upper one below.
      for (int k = j; k < n; ++k) m[j * n + k] = Add(m[j * n + k], Mul(phi[j], phi[k]));
      r[j] = Add(r[j], Mul(Z[p], phi[j]));
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) m[j * n + k] = m[k * n + j];
  }
  bool failed = false;
  try {
    TDynamicVectorInteger index(n);
    int d = 0, singular = 0;
    LUDecomposeComplex(m, n, index, d, singular);
    LUBackSubstituteComplex(m, n, index, r);
    for (const auto& x : r) {
      // A nearly singular system may solve without an exception yet give infinities or NaN, so
      // both cases end as failed.
      if (!std::isfinite(x.re) || !std::isfinite(x.im)) failed = true;
    }
  } catch (const EMarelogError&) {
    failed = true;
  }

  TComplex value[4];
  Modelled.assign(N, TComplex{});
  // Runs downwards so that value ends with the components at gauge 1, which the code after the
  // loop relies on.
  for (int p = N - 1; p >= 0; --p) {
    for (int c = 0; c < 4; ++c) {
      value[c] = (present[c] && !failed) ? Mul(basis(c, p), r[slot[c]]) : TComplex{};
    }
    Modelled[p] = Add(Add(value[IB], value[RB]), Add(value[IF], value[RF]));
    // Only ever raised here, so the caller must initialise it; it can carry a maximum over several
    // calls.
    MaxReflectedEnergy = std::max(MaxReflectedEnergy, 2.0 * Abs2(Add(value[RB], value[RF])));
  }
  Error = 0.0;
  for (int p = 0; p < N; ++p) {
    const double dr = Modelled[p].re - Z[p].re, di = Modelled[p].im - Z[p].im;
    Error += 2.0 * (dr * dr + di * di);
  }
  Error /= N;
  if (PhaseBoundInc[N] != 0.0) {
    // Moves the values from gauge 1 to the output point, which assumes factor 1 and phase 0 at
    // gauge 1. Absent components are evaluated too, so all eight vectors need N + 1 elements.
    for (int c = 0; c < 4; ++c) value[c] = Mul(value[c], basis(c, N));
  }
  BoundIncAtX = value[IB];
  BoundReflAtX = value[RB];
  FreeIncAtX = value[IF];
  FreeReflAtX = value[RF];
  Incident = Add(BoundIncAtX, FreeIncAtX);
  Reflected = Add(BoundReflAtX, FreeReflAtX);
  // Without a split, the first component holds the whole incident wave, and IncidentIsBound
  // decides whether it is also reported as bound.
  BoundIncident = (SplitIncident || IncidentIsBound) ? BoundIncAtX : TComplex{};
  BoundReflected = SplitReflected ? BoundReflAtX : TComplex{};
}

}  // namespace gauge_fit
