/*
 * Computes a theoretical wave in two passes: a first curve placed by the measured crest and
 * trough, then a second one moved by the lag that correlates best. The series functions report
 * failure only by leaving Model untouched, so the caller hands them an empty vector and tests it
 * afterwards. Stokes theory is tried when either stream function pass leaves the vector empty.
 */
#include "analysis/shared/theoretical_wave.h"

#include <cmath>
#include <numbers>

#include "numeric/signal_checks.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"

namespace {

constexpr int kPoints = 1000;
constexpr int kMaxLag = 100;

// Time shift correction from the best positive correlation of Measured with Model over the
// lags -100 .. 100 (lag -100 when no correlation is positive).
double AlignmentShift(const TDynamicVector& Measured, const TDynamicVector& Model, double T) {
  TDynamicVector r;
  CrossCorrelation(Measured, Model, -kMaxLag, kMaxLag, r);
  // Entry i of r belongs to lag i - 100, and the strict comparison keeps the first of equal
  // maxima. With T = 2 s, best = 150 means 50 steps of 0.002 s, a shift of 0.1 s.
  int best = 0;
  double bestValue = 0.0;
  for (int i = 0; i < static_cast<int>(r.size()); ++i) {
    if (r[i] > bestValue) {
      bestValue = r[i];
      best = i;
    }
  }
  return T / kPoints * (best - kMaxLag);
}

}  // namespace

void StreamFunctionModelSeries(double H, double T, double Depth, double t0, int N, int NPoints,
                               int CurrentMode, TDynamicVector& Model) {
  TStreamFunctionSolution solution;
  StreamFunctionSolve({N, CurrentMode, H, T, Depth, 0.0, 0.0}, solution);
  const double L = solution.L, c = solution.c;
  const TDynamicVector& etaFourier = solution.EtaFourier;
  // This must come before the division by L; returning here leaves Model unchanged, which the
  // caller takes as no solution.
  if (solution.Failed || !(L > 0.0) || !std::isfinite(L) || !std::isfinite(c)) return;
  // The values are collected apart from Model so that a non-finite elevation halfway leaves no
  // partly filled result.
  TDynamicVector values(NPoints);
  const double k = 2.0 * std::numbers::pi / L;
  for (int i = 0; i < NPoints; ++i) {
    values[i] = StreamFunctionEta(etaFourier, N, 0.0, k, c, 0.0, 0.0, i * T / NPoints - t0);
    if (!std::isfinite(values[i])) return;
  }
  Model = std::move(values);
}

void StokesVModelSeries(double H, double T, double Depth, double t0, int NPoints, int CurrentMode,
                        TDynamicVector& Model) {
  double L = 0.0, eps = 0.0;
  bool failed = false;
  Stoke5Solve(H, T, Depth, 0.0, L, eps, failed);
  double u = 0.0, q = 0.0;
  Stoke5WaveLengthAndCurrent(T, Depth, H, CurrentMode, u, q, L, eps, false);
  if (!(L > 0.0) || !std::isfinite(L)) return;
  TDynamicVector values(NPoints);
  const TStoke5Wave wave{T, 0.0, L, eps, Depth, u, 1000.0};
  for (int i = 0; i < NPoints; ++i) {
    const double e = Stoke5Kinematics(wave, {0.0, 0.0, 0.0, i * T / NPoints - t0}).Eta;
    if (!std::isfinite(e)) return;
    values[i] = e;
  }
  Model = std::move(values);
}

void PlotWaveModelTimeSeries(int CurrentMode, double T, double H, double Depth,
                             const TDynamicVector& Measured, const std::string& TitlePrefix,
                             TWaveModelCurve& Curve) {
  // Clearing first makes every early return below deliver an empty curve.
  Curve = TWaveModelCurve{};
  // The negated comparisons also reject NaN.
  if (!(T > 0.0) || !(H > 0.0) || !(Depth > 0.0) || static_cast<int>(Measured.size()) < kPoints) {
    return;
  }
  // Times of the crest and the trough of the measured wave (first occurrence).
  double tTrough = 0.0, tCrest = 0.0, lo = H, hi = -H;
  for (int i = 0; i < kPoints; ++i) {
    if (Measured[i] < lo) {
      lo = Measured[i];
      tTrough = i * T / kPoints;
    }
    if (Measured[i] > hi) {
      hi = Measured[i];
      tCrest = i * T / kPoints;
    }
  }
  // Half a period turns the trough into a second estimate of the crest time. With T = 2 s, a crest
  // at 0.3 s and a trough at 1.2 s, the trough moves to 0.2 s and t0 becomes 0.25 s.
  tTrough += tCrest > tTrough ? T / 2.0 : -T / 2.0;
  const double t0 = (tCrest + tTrough) / 2.0;

  TDynamicVector model;
  std::string theory = "Stream Func.";
  StreamFunctionModelSeries(H, T, Depth, t0, 20, kPoints, CurrentMode, model);
  if (!model.empty()) {
    const double t1 = t0 - AlignmentShift(Measured, model, T);
    // Without clearing, a failed second pass would leave the unaligned first curve in place and
    // look like a success.
    model.clear();
    StreamFunctionModelSeries(H, T, Depth, t1, 20, kPoints, CurrentMode, model);
  }
  if (model.empty()) {
    theory = "Stokes V";
    StokesVModelSeries(H, T, Depth, t0, kPoints, CurrentMode, model);
    if (!model.empty()) {
      // The shift is measured against the Stokes curve itself, starting again from the crest and
      // trough estimate t0.
      const double t1 = t0 - AlignmentShift(Measured, model, T);
      model.clear();
      StokesVModelSeries(H, T, Depth, t1, kPoints, CurrentMode, model);
    }
  }
  if (model.empty()) return;
  Curve.Time.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) Curve.Time[i] = i * T / kPoints;
  Curve.Eta = std::move(model);
  Curve.Title = TitlePrefix + theory;
}
