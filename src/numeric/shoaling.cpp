/*
 * Carries a regular wave from one water depth to another, by linear theory in closed form and by
 * nonlinear theory through iteration. The linear routines get wave lengths from the dispersion
 * relation and compare group-velocity factors at the two depths. The nonlinear routine solves the
 * wave at the first depth, takes the linear result as its first guess at the second, and corrects
 * the height there until the energy flux between rays matches. Each nonlinear solve tries cnoidal
 * theory before stream function theory. No state is kept between calls.
 */
#include "numeric/shoaling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/cnoidal.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stream_function.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int MaxFluxPasses = 100;

// x = 4 pi h / L (2 k h): 500 and above counts as deep water.
double DepthParameter(double h, double L) { return 4.0 * Pi * h / L; }

// Group-velocity factor tanh(x/2) (1 + x / sinh x).
double GroupFactor(double x) { return std::tanh(x / 2.0) * (1.0 + x / std::sinh(x)); }

// The wave at one depth: wave length, energy flux and elevation harmonic amplitudes.
struct TDepthSolution {
  double L = 0.0;
  double Flux = 0.0;
  TDynamicVector Amplitudes;  // index i - 1 for harmonic i = 1 .. N
};

// Returns false when cnoidal theory rejects the wave, which sends the caller on to stream function
// theory. `out` may then be partly filled, but a successful stream function solve overwrites all
// of it.
bool TryCnoidal(double h, double H, double T, int criterion, int N, TDepthSolution& out) {
  CnoidalClass wave(h, H, T, GravityAcc, 6, criterion + 1, 0.0);
  if (!wave.ErrorStr.empty()) return false;
  out.L = wave.Get_L();
  // The same 1000.0 goes into the stream function flux below; fluxes are later used only as
  // ratios, so both theories must keep the same value.
  out.Flux = wave.Eflux(1000.0);
  out.Amplitudes.assign(static_cast<std::size_t>(N), 0.0);
  try {
    for (int i = 1; i <= N; ++i) out.Amplitudes[i - 1] = wave.CalcEtaFourierCoef(i);
  } catch (const EMarelogError&) {
    return false;
  }
  // ErrorStr is read again because the calls since the first check may also have set it.
  return wave.ErrorStr.empty() && std::isfinite(out.L) && out.L > 0.0 && std::isfinite(out.Flux) &&
         out.Flux > 0.0;
}

enum class TSolveResult { Solved, Failed, Cancelled };

// Stream function solution, raising the order by `increment` while the highest harmonic holds
// more than 1 % of the first. `order` is the order to start from and returns the order used.
TSolveResult SolveStreamFunction(double h, double H, double T, int criterion, int N, int& order,
                                 int increment, const std::atomic<bool>& Cancel,
                                 TDepthSolution& out) {
  TStreamFunctionSolution solution;  // its arrays are reused when the order is raised
  // Refers to the vector object, not its data, so it stays valid when a solve resizes the array.
  const TDynamicVector& E = solution.EtaFourier;
  for (;;) {
    StreamFunctionSolve({order, criterion, H, T, h, 0.0, 0.0}, solution);
    // Tested before Failed, so that a cancelled solve is not reported as a failure.
    if (Cancel) return TSolveResult::Cancelled;
    if (solution.Failed) return TSolveResult::Failed;
    // A start at order 1 compares E[1] with itself, a ratio of 1, so the order goes up at least
    // once.
    if (std::fabs(E[order] / E[1]) > 0.01) {
      order += increment;  // beyond the largest order the solve fails
      continue;
    }
    out.L = solution.L;
    out.Amplitudes.assign(static_cast<std::size_t>(N), 0.0);
    // Harmonics above the order used keep the zero assigned above.
    for (int i = 1; i <= std::min(N, order); ++i) out.Amplitudes[i - 1] = 2.0 * E[i];
    out.Flux = StreamFunctionIntegrals(solution, order, h, 1000.0).EnergyFlux;
    if (!(std::isfinite(out.Flux) && out.Flux > 0.0)) return TSolveResult::Failed;
    return TSolveResult::Solved;
  }
}

// The theory is chosen per depth and per pass, so the two depths may use different ones. `order`
// changes only on the stream function path.
TSolveResult SolveAtDepth(double h, double H, double T, int criterion, int N, int& order,
                          int increment, const std::atomic<bool>& Cancel, TDepthSolution& out) {
  if (TryCnoidal(h, H, T, criterion, N, out)) return TSolveResult::Solved;
  return SolveStreamFunction(h, H, T, criterion, N, order, increment, Cancel, out);
}

}  // namespace

void ShoalingCoefficientFromDeepWater(double T, double h, double& Ks, double& L) {
  L = LinearWaveLength(T, h);
  const double x = DepthParameter(h, L);
  // GroupFactor tends to 1 in deep water, so the branch gives the limit directly and keeps sinh
  // from overflowing.
  Ks = x < 500.0 ? 1.0 / std::sqrt(GroupFactor(x)) : 1.0;
}

void ShoalingCoefficientBetweenDepths(double T, double h1, double h2, double& Ks, double& L2) {
  const double L1 = LinearWaveLength(T, h1);
  L2 = LinearWaveLength(T, h2);
  const double x1 = DepthParameter(h1, L1);
  // The deep-water formula is this ratio with the factor at h1 set to 1.
  if (x1 >= 500.0) {
    ShoalingCoefficientFromDeepWater(T, h2, Ks, L2);
    return;
  }
  Ks = std::sqrt(GroupFactor(x1) / GroupFactor(DepthParameter(h2, L2)));
}

void ShoalingRefractionFromDeepWater(double Direction0, double T, double h, double& K, double& L,
                                     double& Direction) {
  const double L0 = GravityAcc * T * T / (2.0 * Pi);
  L = LinearWaveLength(T, h);
  // Snell's law: sin(Direction) / L is the same at all depths. L does not exceed L0, so the ray
  // turns towards the normal.
  Direction = std::asin(std::sin(Direction0) * L / L0);
  const double Kr = std::sqrt(std::cos(Direction0) / std::cos(Direction));
  const double x = DepthParameter(h, L);
  K = x < 500.0 ? Kr / std::sqrt(GroupFactor(x)) : Kr / std::sqrt(std::tanh(x / 2.0));
}

void ShoalingRefractionBetweenDepths(double Direction1, double T, double h1, double h2, double& K,
                                     double& L2, double& Direction2) {
  const double L1 = LinearWaveLength(T, h1);
  L2 = LinearWaveLength(T, h2);
  Direction2 = std::asin(std::sin(Direction1) * L2 / L1);
  const double x1 = DepthParameter(h1, L1);
  if (x1 >= 500.0) {
    ShoalingRefractionFromDeepWater(Direction1, T, h2, K, L2, Direction2);
    return;
  }
  // The first root is the change in ray spacing, the second the change in group velocity.
  K = std::sqrt(std::cos(Direction1) / std::cos(Direction2)) *
      std::sqrt(GroupFactor(x1) / GroupFactor(DepthParameter(h2, L2)));
}

void NonlinearShoaling(const TNonlinearShoalingInput& In, TNonlinearShoalingResult& Result,
                       const std::atomic<bool>& Cancel) {
  const int N = In.N, CurrentOrDischarge = In.CurrentOrDischarge;
  const double Direction1 = In.Direction1, T = In.T, h1 = In.h1, H1 = In.H1, h2 = In.h2;
  double &K = Result.K, &L1 = Result.L1, &L2 = Result.L2, &Direction2 = Result.Direction2;
  TDynamicVector& HarmonicRatios = Result.HarmonicRatios;
  bool& Failed = Result.Failed;
  Failed = false;
  // Written as a negated conjunction so that NaN is rejected too. Only Failed has been written at
  // this point.
  if (N < 1 ||
      !(std::isfinite(H1) && H1 > 0.0 && std::isfinite(T) && T > 0.0 && std::isfinite(h1) &&
        h1 > 0.0 && std::isfinite(h2) && h2 > 0.0 && std::isfinite(Direction1))) {
    Failed = true;
    return;
  }
  const int criterion = CurrentOrDischarge == 0 ? 0 : 1;
  int order = N;
  TDepthSolution first;
  switch (SolveAtDepth(h1, H1, T, criterion, N, order, 1, Cancel, first)) {
    case TSolveResult::Cancelled:
      return;
    case TSolveResult::Failed:
      Failed = true;
      return;
    case TSolveResult::Solved:
      break;
  }
  L1 = first.L;
  const int orderAtH1 = order;

  double Klin = 0.0;
  // Klin only supplies the starting height. L2 and Direction2 are replaced after each solve, but
  // keep these linear values if the first one fails or is cancelled.
  ShoalingRefractionBetweenDepths(Direction1, T, h1, h2, Klin, L2, Direction2);
  double H2 = H1 * Klin;
  double relaxation = 0.8;
  int passes = 0;
  TDepthSolution second;
  for (;;) {
    // Each pass restarts from the order found at h1, so an increase in one pass does not carry
    // over: from 12 it tries 12, 17, 22.
    order = orderAtH1;
    switch (SolveAtDepth(h2, H2, T, criterion, N, order, 5, Cancel, second)) {
      case TSolveResult::Cancelled:
        return;
      case TSolveResult::Failed:
        Failed = true;
        return;
      case TSolveResult::Solved:
        break;
    }
    L2 = second.L;
    Direction2 = std::asin(std::sin(Direction1) * L2 / L1);
    // Ray spacing varies as cos(Direction), so this is the flux at h2 referred to the spacing at
    // h1.
    const double rayFlux = second.Flux * std::cos(Direction2) / std::cos(Direction1);
    // Flux goes roughly with height squared, hence the root: a flux ratio of 1.21 gives J = 1.1,
    // and with relaxation 0.8 H2 grows by 8 %.
    const double J = std::sqrt(first.Flux / rayFlux);
    // Also catches a Direction2 that is NaN because the sine in Snell's law exceeded 1.
    if (!std::isfinite(J)) {
      Failed = true;
      return;
    }
    H2 *= relaxation * (J - 1.0) + 1.0;
    ++passes;
    // Damps a balance that swings about its target: 0.8 for passes 1 to 8, 0.64 for 9 to 16, and
    // so on.
    if (passes % 8 == 0) relaxation *= 0.8;
    // H2 has already been corrected here, so K includes a last step that L2 and Direction2 do not;
    // within 0.1 % of flux that step is about 0.04 % of height at most.
    if (std::fabs(rayFlux - first.Flux) / first.Flux < 0.001 || passes > MaxFluxPasses) break;
  }
  // Reaching pass 101 counts as failed, yet K and the ratios are still written.
  if (passes > MaxFluxPasses) Failed = true;
  K = H2 / H1;
  for (int i = 1; i <= N && static_cast<std::size_t>(i) <= HarmonicRatios.size(); ++i) {
    const double ratio = second.Amplitudes[i - 1] / first.Amplitudes[i - 1];
    // 0 / 0 gives NaN, which clamp would pass through, so it is mapped to the lower limit; a
    // nonzero amplitude over zero ends at a limit.
    HarmonicRatios[i - 1] = std::isnan(ratio) ? 1e-6 : std::clamp(ratio, 1e-6, 25.0);
  }
}

void NonlinearShoalingFromDeepWater(const TDeepWaterShoalingInput& In,
                                    TNonlinearShoalingResult& Result,
                                    const std::atomic<bool>& Cancel) {
  // Here x is about 2 pi, far below 500, so the linear first guess uses the two-depth formula.
  const double h1 = GravityAcc * In.T * In.T / (4.0 * Pi);
  NonlinearShoaling({In.N, In.CurrentOrDischarge, In.Direction0, In.T, h1, In.H0, In.h}, Result,
                    Cancel);
}
