#include "numeric/linear_wave_theory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Newton steps on the dispersion relation; from the explicit start fewer than 6 are needed.
constexpr int kMaxNewtonPasses = 50;
// Passes of the discharge-to-current iteration; each pass shrinks the error by about 4.
constexpr int kMaxCurrentPasses = 500;
// Newton steps on the wave number in a current; from k = 0 fewer than 40 are needed, except
// next to blocking, where the two roots merge and each step only halves the distance.
constexpr int kMaxCurrentNewtonPasses = 200;

void CheckPeriodAndDepth(const char* routine, double T, double h) {
  if (!std::isfinite(T) || T <= 0.0) {
    throw EMarelogError(std::string(routine) + ": the wave period must be greater than 0");
  }
  if (!std::isfinite(h) || h <= 0.0) {
    throw EMarelogError(std::string(routine) + ": the water depth must be greater than 0");
  }
}

double Gravity() { return GravityAcc.load(std::memory_order_relaxed); }

// Evaluation depth of the profile functions for the stretching type.
double StretchedZ(std::int32_t stretching, double z, double eta, double h) {
  switch (stretching) {
    case LinearStretchingNone:
      return z;
    case LinearStretchingWheeler:
      return h * (z - eta) / (h + eta);
    case LinearStretchingConstant:
    case LinearStretchingExtrapolate:
      return std::min(z, 0.0);
    default:
      return 0.0;
  }
}

}  // namespace

double LinearWaveLengthStart(double T, double h) {
  CheckPeriodAndDepth("LinearWaveLengthStart", T, h);
  const double g = Gravity();
  const double omega = kTwoPi / T;
  const double x = omega * std::sqrt(h / g);
  constexpr double beta = 2.4908;
  const double kh = x * x * std::pow(1.0 - std::exp(-std::pow(x, beta)), -0.4014774369680424);
  const double L = kTwoPi * h / kh;
  if (!std::isfinite(L) || L <= 0.0) {
    throw EMarelogError("LinearWaveLengthStart: no wave length for this period and depth");
  }
  return L;
}

double LinearWaveLength(double T, double h) {
  CheckPeriodAndDepth("LinearWaveLength", T, h);
  // Newton's method on the dispersion relation F(k) = g k tanh(k h) - w^2, started from the
  // explicit approximation (within 0.1 % of the root): it converges quadratically, so the wave
  // number settles to a few ulps in at most a handful of steps at any depth.
  const double g = Gravity();
  const double omega2 = (kTwoPi / T) * (kTwoPi / T);
  double k = kTwoPi / LinearWaveLengthStart(T, h);
  for (int pass = 0; pass < kMaxNewtonPasses; ++pass) {
    const double kh = k * h;
    if (kh > 40.0) {
      // tanh(kh) is 1 to double precision: the deep-water wave number is exact.
      k = omega2 / g;
      if (k * h > 40.0) break;
      continue;
    }
    const double t = std::tanh(kh);
    const double F = g * k * t - omega2;
    const double dF = g * (t + kh * (1.0 - t * t));
    const double step = F / dF;
    k -= step;
    if (!(k > 0.0) || !std::isfinite(k)) break;
    if (std::fabs(step) <= 4.0 * std::numeric_limits<double>::epsilon() * k) break;
  }
  const double L = kTwoPi / k;
  if (!std::isfinite(L) || !(L > 0.0) || !(k > 0.0)) {
    throw EMarelogError("LinearWaveLength: no wave length for this period and depth");
  }
  return L;
}

double LinearWaveLengthInCurrent(double T, double h, double U) {
  CheckPeriodAndDepth("LinearWaveLengthInCurrent", T, h);
  if (!std::isfinite(U))
    throw EMarelogError("LinearWaveLengthInCurrent: the current is not a number");
  const double g = Gravity();
  const double omega = kTwoPi / T;
  // The wave travels along U relative to the water: w - k U = sigma(k) with the intrinsic
  // frequency sigma(k) = sqrt(g k tanh(k h)). F(k) = sigma(k) + k U - w is concave in k (the
  // group velocity sigma' falls from sqrt(g h) towards 0), F(0) = -w < 0 and F' = sigma' + U.
  // A following current (U >= 0) makes F rise to infinity: exactly one root. Against the current
  // F rises only while sigma' > -U and the root exists up to blocking, where the current reaches
  // the group velocity at the top of F. Newton's method from k = 0 on a concave function climbs
  // monotonically to the smaller root (the wave that also exists without current), or passes the
  // top of F with F still negative: then there is no root. The averaged fixed-point iteration on
  // (w - k U)^2 = g k tanh(k h) reaches the same root where it settles, but fails to settle on
  // short waves on a strong following current or in very shallow water, where a root exists.
  const double shallowSpeed = std::sqrt(g * h);
  double k = 0.0;
  double slope = shallowSpeed + U;
  double value = -omega;
  bool found = false;
  for (int pass = 0; pass < kMaxCurrentNewtonPasses; ++pass) {
    if (!(slope > 0.0)) break;  // past the top of F with F < 0: blocked
    const double step = -value / slope;
    k += step;
    const double kh = k * h;
    const double t = kh > 20.0 ? 1.0 : std::tanh(kh);
    const double sigma = std::sqrt(g * k * t);
    value = sigma + k * U - omega;
    slope = (kh > 20.0 ? g : g * (t + kh * (1.0 - t * t))) / (2.0 * sigma) + U;
    if (value >= 0.0 || step <= 4.0 * std::numeric_limits<double>::epsilon() * k) {
      found = true;  // at the root to rounding (from below, the steps only shrink)
      break;
    }
  }
  if (found && std::isfinite(k) && k > 0.0) return kTwoPi / k;
  throw EMarelogError("No 1st-order wave length on this current: the opposing current of " +
                      FloatToStrGeneral(-U, 4) + " m/s blocks waves of period " +
                      FloatToStrGeneral(T, 4) + " s at depth " + FloatToStrGeneral(h, 4) +
                      " m (it is faster than any wave of that period can travel against it)");
}

double LinearDischarge(double H, double T, double h, double U, std::int32_t Stretching) {
  CheckPeriodAndDepth("LinearDischarge", T, h);
  const double L = LinearWaveLengthInCurrent(T, h, U);
  const double k = kTwoPi / L;
  const double omega = kTwoPi / T;
  const double wr = omega - k * U;
  const double sinhKh = std::sinh(k * h);
  constexpr int kPositions = 150;
  constexpr int kIntervals = 300;
  double total = 0.0;
  for (int i = 1; i <= kPositions; ++i) {
    const double psi = -k * (static_cast<double>(i) * L / kPositions);
    const double eta = (H / 2.0) * std::cos(psi);
    const double B = (H / 2.0) * wr * std::cos(psi);
    const double depth = h + eta;
    if (depth <= 0.0) continue;  // the trough reaches below the bed: no water column
    const double dz = depth / kIntervals;
    double sum = 0.0;
    for (int j = 0; j <= kIntervals; ++j) {
      const double z = -h + static_cast<double>(j) * dz;
      const double zs = StretchedZ(Stretching, z, eta, h);
      double u = 0.0;
      if (k * (zs + h) < 500.0) {
        u = U + B * std::cosh(k * (zs + h)) / sinhKh;
      } else {
        u = U + B * std::exp(k * zs);
      }
      if (Stretching == LinearStretchingExtrapolate && z > 0.0) u += k * z * B;
      const double weight = (j == 0 || j == kIntervals) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
      sum += weight * u;
    }
    total += sum * dz / 3.0;
  }
  const double Q = total / kPositions;
  if (!std::isfinite(Q)) throw EMarelogError("LinearDischarge: the discharge is not finite");
  return Q;
}

void LinearWaveLengthAndCurrent(double T, double h, double H, std::int32_t Stretching,
                                std::int32_t DischargeGiven, double& U, double& Q, double& L) {
  CheckPeriodAndDepth("LinearWaveLengthAndCurrent", T, h);
  if (DischargeGiven == 0) {
    L = LinearWaveLengthInCurrent(T, h, U);
    Q = LinearDischarge(H, T, h, U, Stretching);
    return;
  }
  if (!std::isfinite(Q))
    throw EMarelogError("LinearWaveLengthAndCurrent: the discharge is not a number");
  U = 0.0;
  for (int pass = 0; pass < kMaxCurrentPasses; ++pass) {
    L = LinearWaveLengthInCurrent(T, h, U);
    const double QU = LinearDischarge(H, T, h, U, Stretching);
    U = U - 0.75 * (QU - Q) / h;
    if (std::fabs(Q - QU) < 1e-6) return;
  }
  throw EMarelogError(
      "LinearWaveLengthAndCurrent: the current of the given discharge did not converge");
}

TWaveKinematics LinearKinematics(const TLinearWave& Wave, const TWavePoint& At) {
  const double H = Wave.H, T = Wave.T, Direction = Wave.Direction, h = Wave.h, U = Wave.U,
               Density = Wave.Density;
  const std::int32_t Stretching = Wave.Stretching;
  const double x = At.x, y = At.y, z = At.z, t = At.t;
  TWaveKinematics r;
  double& Eta = r.Eta;
  double &u = r.u, &v = r.v, &w = r.w, &ax = r.ax, &ay = r.ay, &az = r.az, &p = r.p, &pd = r.pd;
  CheckPeriodAndDepth("LinearKinematics", T, h);
  const double g = Gravity();
  const double L = LinearWaveLengthInCurrent(T, h, U);
  const double k = kTwoPi / L;
  const double omega = kTwoPi / T;
  const double wr = omega - k * U;
  const double psi = omega * t - k * (x * std::cos(Direction) + y * std::sin(Direction));
  const double a = H / 2.0;
  Eta = a * std::cos(psi);
  if (z > Eta || z < -h) {
    u = v = w = ax = ay = az = p = pd = 0.0;
    return r;
  }
  const double zs = StretchedZ(Stretching, z, Eta, h);
  const double kh = k * h;
  double C = 0.0, S = 0.0, P = 0.0;
  if (kh < 500.0) {
    const double sh = std::sinh(kh);
    C = std::cosh(k * (zs + h)) / sh;
    S = std::sinh(k * (zs + h)) / sh;
    P = std::cosh(k * (zs + h)) / std::cosh(kh);
  } else {
    C = S = P = std::exp(k * zs);
  }
  const double cp = std::cos(psi), sp = std::sin(psi);
  double uTheta = U + a * wr * C * cp;
  w = -a * wr * S * sp;
  double aTheta = -a * wr * wr * C * sp;
  az = -a * wr * wr * S * cp;
  pd = Density * g * Eta * P;
  if (Stretching == LinearStretchingExtrapolate && z > 0.0) {
    const double coth = kh < 500.0 ? 1.0 / std::tanh(kh) : 1.0;
    uTheta += z * a * wr * k * cp;
    w += -z * a * wr * k * coth * sp;
    aTheta += -z * a * wr * wr * k * sp;
    az += -z * a * wr * wr * k * coth * cp;
  }
  p = pd - Density * g * z;
  u = uTheta * std::cos(Direction);
  v = uTheta * std::sin(Direction);
  ax = aTheta * std::cos(Direction);
  ay = aTheta * std::sin(Direction);
  return r;
}
