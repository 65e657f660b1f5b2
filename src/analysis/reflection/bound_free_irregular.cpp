/*
 * Solves for two to four complex wave amplitudes at one frequency. Products of the basis values at
 * the gauges are summed into a small symmetric system, which is factored and solved. The
 * amplitudes then go back onto the same basis to give the modelled values, the reflected energy
 * and the misfit, and the components are moved to the output position. A failed solve and a result
 * that is not finite share one reset at the end, so both return false with zeroed waves.
 */
#include "analysis/reflection/bound_free_irregular.h"

#include <cmath>
#include <exception>

#include "analysis/reflection/cross_modes.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_systems.h"

namespace {

// The sign picks the direction: -1 gives amp e^(-i phase) for incident waves, +1 gives amp e^(+i
// phase) for reflected ones. With amp 2, phase pi/2 and sign -1 the value is (0, -2).
TComplex Basis(double amp, double phase, double sign) {
  return {amp * std::cos(phase), sign * amp * std::sin(phase)};
}

bool Finite(const TComplex& c) { return std::isfinite(c.re) && std::isfinite(c.im); }

}  // namespace

bool SeparateBoundFreeComponents(const TBoundFreeChoice& Choice, const TBoundFreeBasis& B,
                                 std::int32_t N, const TDynamicVectorComplex& Z,
                                 TDynamicVectorComplex& Modelled, TBoundFreeResult& Result) {
  const bool ForceUniformWeights = Choice.ForceUniformWeights;
  const bool SplitIncident = Choice.SplitIncident;
  bool SplitReflected = Choice.SplitReflected;
  const bool IncidentIsBound = Choice.IncidentIsBound;
  const TDynamicVector& PhaseFreeInc = B.PhaseFreeInc;
  const TDynamicVector& PhaseFreeRefl = B.PhaseFreeRefl;
  const TDynamicVector& PhaseBoundInc = B.PhaseBoundInc;
  const TDynamicVector& PhaseBoundRefl = B.PhaseBoundRefl;
  const TDynamicVector& AmpFreeInc = B.AmpFreeInc;
  const TDynamicVector& AmpFreeRefl = B.AmpFreeRefl;
  const TDynamicVector& AmpBoundInc = B.AmpBoundInc;
  const TDynamicVector& AmpBoundRefl = B.AmpBoundRefl;
  double& TotalWeight = Result.TotalWeight;
  TComplex& BoundIncAtX = Result.BoundIncAtX;
  TComplex& BoundReflAtX = Result.BoundReflAtX;
  TComplex& FreeIncAtX = Result.FreeIncAtX;
  TComplex& FreeReflAtX = Result.FreeReflAtX;
  TComplex& Incident = Result.Incident;
  TComplex& Reflected = Result.Reflected;
  TComplex& BoundIncident = Result.BoundIncident;
  TComplex& BoundReflected = Result.BoundReflected;
  double& MaxReflectedEnergy = Result.MaxReflectedEnergy;
  double& Error = Result.Error;
  // This leaves three possible sets of unknowns: two, three or four components.
  if (!SplitIncident) SplitReflected = false;
  // Work arrays reused per thread: the routine runs for every frequency line.
  thread_local TDynamicVector weights;
  thread_local TDynamicVectorComplex matrix;
  thread_local TDynamicVectorComplex rhs;
  thread_local TDynamicVectorInteger index;
  CalcGaugeWeights(ForceUniformWeights, false, SplitIncident, N, PhaseFreeInc, weights,
                   TotalWeight);

  // Variable slots: incident bound, reflected bound, incident free, reflected free.
  int slot[4] = {0, -1, -1, 0};
  // Packs the fitted components into consecutive rows, with -1 for one that is left out. No split
  // gives slots {0, -1, -1, 1} and n = 2; an incident split alone gives {0, -1, 1, 2} and n = 3.
  int n = 0;
  slot[0] = n++;
  if (SplitReflected) slot[1] = n++;
  if (SplitIncident) slot[2] = n++;
  slot[3] = n++;

  // Evaluates all four components, fitted or not, so even the vectors of an unused component need
  // an element p.
  auto basisAt = [&](int p, TComplex phi[4]) {
    phi[0] = Basis(AmpBoundInc[p], PhaseBoundInc[p], -1.0);
    phi[1] = Basis(AmpBoundRefl[p], PhaseBoundRefl[p], 1.0);
    phi[2] = Basis(AmpFreeInc[p], PhaseFreeInc[p], -1.0);
    phi[3] = Basis(AmpFreeRefl[p], PhaseFreeRefl[p], 1.0);
  };

  // assign also clears the sums that an earlier call on this thread left behind; both arrays are
  // only added to below.
  matrix.assign(static_cast<std::size_t>(n) * n, TComplex{});
  rhs.assign(n, TComplex{});
  for (int p = 0; p < N; ++p) {
    TComplex phi[4];
    basisAt(p, phi);
    for (int j = 0; j < 4; ++j) {
      if (slot[j] < 0) continue;
      // Slots grow with j, so starting k at j fills just the upper triangle.
      for (int k = j; k < 4; ++k) {
        if (slot[k] < 0) continue;
        TComplex t;
        ComplexMultiply(phi[j], phi[k], t);
        TComplex& m = matrix[static_cast<std::size_t>(slot[j]) * n + slot[k]];
        m.re += t.re;
        m.im += t.im;
      }
      TComplex t;
      ComplexMultiply(Z[p], phi[j], t);
      rhs[slot[j]].re += t.re;
      rhs[slot[j]].im += t.im;
    }
  }
  // The products above use no conjugate, so the matrix is symmetric and not Hermitian: the lower
  // triangle is a plain copy without a change of sign.
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < j; ++k)
      matrix[static_cast<std::size_t>(j) * n + k] = matrix[static_cast<std::size_t>(k) * n + j];

  bool solved = true;
  try {
    int d = 1;
    int singular = 0;
    LUDecomposeComplex(matrix, n, index, d, singular);
    if (singular != 0) {
      solved = false;
    } else {
      // The solution replaces rhs, still in slot order; it is spread back over the four components
      // below.
      LUBackSubstituteComplex(matrix, n, index, rhs);
      for (int j = 0; j < n; ++j) solved = solved && Finite(rhs[j]);
    }
  } catch (const std::exception&) {
    solved = false;
  }

  Modelled.resize(static_cast<std::size_t>(N));
  // The loop below raises the running maximum before the result has been checked, so the incoming
  // value is kept for the reset.
  const double maxReflectedIn = MaxReflectedEnergy;
  TComplex x[4] = {};
  if (solved) {
    for (int j = 0; j < 4; ++j)
      if (slot[j] >= 0) x[j] = rhs[slot[j]];
  }
  TComplex comp[4] = {};
  // Runs backwards so that comp ends with the components at gauge 0, which the move to the output
  // position starts from.
  for (int p = N - 1; p >= 0; --p) {
    TComplex phi[4];
    basisAt(p, phi);
    for (int j = 0; j < 4; ++j) {
      comp[j] = {};
      if (slot[j] >= 0 && solved) ComplexMultiply(phi[j], x[j], comp[j]);
    }
    Modelled[p] = {comp[0].re + comp[1].re + comp[2].re + comp[3].re,
                   comp[0].im + comp[1].im + comp[2].im + comp[3].im};
    const TComplex r{comp[1].re + comp[3].re, comp[1].im + comp[3].im};
    MaxReflectedEnergy = std::max(MaxReflectedEnergy, 2.0 * (r.re * r.re + r.im * r.im));
  }
  double e = 0.0;
  for (int p = 0; p < N; ++p) {
    const double dr = Modelled[p].re - Z[p].re;
    const double di = Modelled[p].im - Z[p].im;
    e += 2.0 * dr * dr + 2.0 * di * di;
  }
  Error = e / N;

  // The bound incident phase alone decides whether anything is moved; when it is zero the
  // amplitude factors at N are not applied either. The product is written over its own input, so
  // ComplexMultiply has to allow that.
  if (PhaseBoundInc[N] != 0.0) {
    TComplex phi[4];
    basisAt(N, phi);
    for (int j = 0; j < 4; ++j) ComplexMultiply(comp[j], phi[j], comp[j]);
  }
  BoundIncAtX = comp[0];
  BoundReflAtX = comp[1];
  FreeIncAtX = comp[2];
  FreeReflAtX = comp[3];
  Incident = {comp[0].re + comp[2].re, comp[0].im + comp[2].im};
  Reflected = {comp[1].re + comp[3].re, comp[1].im + comp[3].im};
  // Without a split, comp[0] holds the whole incident wave, and it is reported as bound only if
  // the caller says so.
  BoundIncident = (SplitIncident || IncidentIsBound) ? comp[0] : TComplex{};
  BoundReflected = SplitReflected ? comp[1] : TComplex{};

  // Finite amplitudes can still overflow when they are multiplied or squared, so the derived
  // values are tested as well.
  if (solved && !(std::isfinite(Error) && Finite(Incident) && Finite(Reflected) &&
                  std::isfinite(MaxReflectedEnergy))) {
    solved = false;
  }
  if (!solved) {
    BoundIncAtX = BoundReflAtX = FreeIncAtX = FreeReflAtX = {};
    Incident = Reflected = BoundIncident = BoundReflected = {};
    for (auto& m : Modelled) m = {};
    MaxReflectedEnergy = maxReflectedIn;
    e = 0.0;
    for (int p = 0; p < N; ++p) e += 2.0 * (Z[p].re * Z[p].re + Z[p].im * Z[p].im);
    Error = e / N;
  }
  return solved;
}
