/*
 * Finds the wave number k and the steepness lambda of a fifth-order wave and evaluates its
 * surface, velocities, accelerations, pressures and discharge. ComputeSet turns k, depth and
 * lambda into the series coefficients on which the rest is built. Stoke5Solve starts from the
 * linear wave length and alternates NewWaveNumber and NewSteepness until both unknowns stand
 * still. PointKinematics and DischargeOfSolution then sum five harmonics, and
 * Stoke5WaveLengthAndCurrent repeats solution and discharge when the current is unknown. The depth
 * is capped at 250 / k, where the orbital motion has died out and sinh and cosh still fit a
 * double.
 */
#include "numeric/stokes5.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int MaxUpdates = 2000;
// Passes of the current correction when the discharge is prescribed.
constexpr int MaxDischargePasses = 500;

// The coefficient num/den when den is in range, otherwise the large-depth form; a large-depth
// form with a denominator of its own is 0 when that is out of range too.
double Coefficient(double num, double den, double deepNum, double deepDen) {
  // In deep water the powers of s and c overflow, and num can be NaN from subtracting infinities,
  // so den is tested before num is used. A negative den also counts as out of range; callers must
  // therefore build den positive.
  if (!OutsideFloatRange(den)) return num / den;
  if (deepDen == 1.0) return deepNum;
  return OutsideFloatRange(deepDen) ? 0.0 : deepNum / deepDen;
}

double Pow(double x, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

// Coefficients for one (k, h, lambda), kept in plain arrays for the hot loops.
struct TStoke5Set {
  // The first index of A and B is the harmonic, the second the power of lambda: D[n] sums lambda^j
  // * A[n][j], and E[n] does the same with B for n >= 2, while E[1] is lambda itself.
  double A[6][6] = {};
  double B[6][6] = {};
  double C[5] = {};
  double D[6] = {};
  double E[6] = {};
};

TStoke5Set ComputeSet(double k, double h, double lambda) {
  TStoke5Set r;
  // At k * hc = 250 sinh and cosh are about 1.9e108, so c2 near 3.5e216 is still finite while c4
  // is infinite. Coefficient relies on this overflow to switch to the large-depth forms.
  const double hc = std::min(h, 250.0 / k);
  const double s = std::sinh(k * hc);
  const double c = std::cosh(k * hc);
  const double c2 = c * c;
  const double c4 = c2 * c2;
  const double c6 = c4 * c2;
  const double c8 = c4 * c4;
  const double c10 = c8 * c2;
  const double c12 = c8 * c4;
  const double c14 = c12 * c2;
  const double c16 = c8 * c8;
  // f6 is at least 5 and f8 equals (8 c2 - 3)(c2 - 1), so both are positive for k * h > 0, as the
  // denominators need.
  const double f6 = 6.0 * c2 - 1.0;
  const double f8 = 8.0 * c4 - 11.0 * c2 + 3.0;
  auto& A = r.A;
  auto& B = r.B;
  A[1][1] = OutsideFloatRange(s) ? 0.0 : 1.0 / s;
  A[1][3] = Coefficient(-c2 * (5.0 * c2 + 1.0), 8.0 * Pow(s, 5), -5.0, 8.0 * s);
  A[1][5] =
      Coefficient(-(1184.0 * c10 - 1440.0 * c8 - 1992.0 * c6 + 2641.0 * c4 - 249.0 * c2 + 18.0),
                  1536.0 * Pow(s, 11), -1184.0, 1536.0 * s);
  A[2][2] = Coefficient(3.0, 8.0 * Pow(s, 4), 0.0, 1.0);
  A[2][4] = Coefficient(192.0 * c8 - 424.0 * c6 - 312.0 * c4 + 480.0 * c2 - 17.0,
                        768.0 * Pow(s, 10), 192.0, 768.0 * s * s);
  A[3][3] = Coefficient(13.0 - 4.0 * c2, 64.0 * Pow(s, 7), -4.0, 64.0 * Pow(s, 5));
  A[3][5] = Coefficient(
      512.0 * c12 + 4224.0 * c10 - 6800.0 * c8 - 12808.0 * c6 + 16704.0 * c4 - 3154.0 * c2 + 107.0,
      4096.0 * Pow(s, 13) * f6, 512.0, 4096.0 * Pow(s, 3));
  // The large-depth form keeps the leading powers and takes c equal to s: 80 c^6 / (1536 s^10 * 6
  // c^2) becomes 80 / (9216 s^6).
  A[4][4] = Coefficient(80.0 * c6 - 816.0 * c4 + 1338.0 * c2 - 197.0, 1536.0 * Pow(s, 10) * f6,
                        80.0, 9216.0 * Pow(s, 6));
  A[5][5] = Coefficient(
      -(2880.0 * c10 - 72480.0 * c8 + 324000.0 * c6 - 432000.0 * c4 + 163470.0 * c2 - 16245.0),
      61440.0 * Pow(s, 11) * f6 * f8, -2880.0, 2949120.0 * Pow(s, 7));
  B[2][2] = Coefficient(c * (2.0 * c2 + 1.0), 4.0 * Pow(s, 3), 0.5, 1.0);
  B[2][4] = Coefficient(c * (272.0 * c8 - 504.0 * c6 - 192.0 * c4 + 322.0 * c2 + 21.0),
                        384.0 * Pow(s, 9), 272.0 / 384.0, 1.0);
  B[3][3] = Coefficient(3.0 * (8.0 * c6 + 1.0), 64.0 * Pow(s, 6), 0.375, 1.0);
  B[3][5] = Coefficient(88128.0 * c14 - 208224.0 * c12 + 70848.0 * c10 + 54000.0 * c8 -
                            21816.0 * c6 + 6264.0 * c4 - 54.0 * c2 - 81.0,
                        12288.0 * Pow(s, 12) * f6, 1.1953125, 1.0);
  B[4][4] = Coefficient(c * (768.0 * c10 - 448.0 * c8 - 48.0 * c6 + 48.0 * c4 + 106.0 * c2 - 21.0),
                        384.0 * Pow(s, 9) * f6, 1.0 / 3.0, 1.0);
  B[5][5] = Coefficient(192000.0 * c16 - 262720.0 * c14 + 83680.0 * c12 + 20160.0 * c10 -
                            7280.0 * c8 + 7160.0 * c6 - 1800.0 * c4 - 1050.0 * c2 + 225.0,
                        12288.0 * Pow(s, 10) * f6 * f8, 192000.0 / 589824.0, 1.0);
  r.C[1] = Coefficient(8.0 * c4 - 8.0 * c2 + 9.0, 8.0 * Pow(s, 4), 1.0, 1.0);
  r.C[2] = Coefficient(
      3840.0 * c12 - 4096.0 * c10 - 2592.0 * c8 - 1008.0 * c6 + 5944.0 * c4 - 1830.0 * c2 + 147.0,
      512.0 * Pow(s, 10) * f6, 1.25, 1.0);
  r.C[3] = Coefficient(-1.0, 4.0 * s * c, 0.0, 1.0);
  r.C[4] = Coefficient(12.0 * c8 + 36.0 * c6 - 162.0 * c4 + 141.0 * c2 - 27.0,
                       192.0 * c * Pow(s, 9), 12.0, 192.0 * s * s);
  const double l = lambda;
  const double l2 = l * l, l3 = l2 * l, l4 = l3 * l, l5 = l4 * l;
  r.D[1] = l * A[1][1] + l3 * A[1][3] + l5 * A[1][5];
  r.D[2] = l2 * A[2][2] + l4 * A[2][4];
  r.D[3] = l3 * A[3][3] + l5 * A[3][5];
  r.D[4] = l4 * A[4][4];
  r.D[5] = l5 * A[5][5];
  r.E[1] = l;
  r.E[2] = l2 * B[2][2] + l4 * B[2][4];
  r.E[3] = l3 * B[3][3] + l5 * B[3][5];
  r.E[4] = l4 * B[4][4];
  r.E[5] = l5 * B[5][5];
  return r;
}

// Fixed-point update of k for a fixed steepness. Returns false when it does not settle.
bool NewWaveNumber(double& k, double lambda, double T, double h, double U) {
  const double omega = 2.0 * Pi / T;
  const double g = GravityAcc;
  for (int count = 1;; ++count) {
    const TStoke5Set set = ComputeSet(k, h, lambda);
    const double cr = omega - k * U;
    // The dispersion relation gives k = cr^2 / (g tanh(k h) (1 + lambda^2 C1 + lambda^4 C2)), with
    // cr the wave frequency seen by water moving at U. Taking the mean of this and the old k damps
    // the iteration.
    const double kNew = (k + cr * cr /
                                 (g * std::tanh(std::min(k * h, 250.0)) *
                                  (1.0 + lambda * lambda * set.C[1] + Pow(lambda, 4) * set.C[2]))) /
                        2.0;
    // Tested before k is overwritten, so a failed update leaves the last usable k. Reaching the
    // limit counts as failure even if this update would have settled.
    if (!std::isfinite(kNew) || kNew <= 0.0 || count >= MaxUpdates) return false;
    const bool settled = std::fabs(k - kNew) / k <= 1e-4;
    k = kNew;
    if (settled) return true;
  }
}

// Fixed-point update of the steepness for a fixed k, growing by at most 0.01 per update.
bool NewSteepness(double& lambda, double k, double H, double h) {
  const double L = 2.0 * Pi / k;
  for (int count = 1;; ++count) {
    const TStoke5Set set = ComputeSet(k, h, lambda);
    // Crest minus trough is H. The even harmonics cancel in it, which leaves k H / 2 = Pi H / L =
    // E1 + E3 + E5 = lambda + lambda^3 B33 + lambda^5 (B35 + B55). This is solved for the linear
    // term and averaged with the old lambda.
    double lNew = (Pi * H / L - Pow(lambda, 3) * set.B[3][3] -
                   Pow(lambda, 5) * (set.B[3][5] + set.B[5][5]) + lambda) /
                  2.0;
    // lambda starts at 1e-15; with Pi H / L = 0.3 the first update would jump to 0.15 and is held
    // to 0.01.
    lNew = std::min(lNew, lambda + 0.01);
    if (!std::isfinite(lNew) || count >= MaxUpdates) return false;
    const bool settled = std::fabs(lambda - lNew) / lambda <= 1e-4;
    lambda = lNew;
    if (settled) return true;
  }
}

struct TStoke5Point {
  double Eta, u, w, ax, az, p, pd;
};

// Kinematics along the direction of propagation at phase psi, from precomputed coefficients.
TStoke5Point PointKinematics(const double (&D)[6], const double (&E)[6], double T, double L,
                             double h, double hc, double z, double psi, double U, double Density) {
  const double omega = 2.0 * Pi / T;
  const double k = 2.0 * Pi / L;
  const double c = L / T;
  const double cr = c - U;
  TStoke5Point r{};
  for (int n = 1; n <= 5; ++n) r.Eta += E[n] * std::cos(n * psi);
  r.Eta /= k;
  double u = U, w = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, f = 0.0;
  for (int n = 1; n <= 5; ++n) {
    const double arg = n * k * (z + hc);
    // Past about 710 cosh is infinite, and in deep water D[n] can have fallen to 0, so their
    // product would be NaN. With k * hc = 250 and z = 0 the third harmonic has arg = 750 and is
    // left out.
    if (!(arg < 500.0)) continue;
    const double ch = std::cosh(arg), sh = std::sinh(arg);
    const double cs = std::cos(n * psi), sn = std::sin(n * psi);
    const double dn = D[n];
    u += cr * n * dn * ch * cs;
    w -= cr * n * dn * sh * sn;
    s1 += n * n * dn * ch * sn;
    s2 += n * n * dn * sh * cs;
    s3 += n * n * k * dn * sh * cs;
    s4 += (n * k) * (n * k) * dn * sh * cs;
    s5 += (n * k) * (n * k) * dn * ch * sn;
    f -= cr * cr * n * dn * ch * cs;
  }
  // Eta is set by now and is returned for points in the air or below the bed too, with the other
  // values zero. A point exactly on the surface or the bed counts as water.
  if (z > r.Eta || z < -h) return r;
  if (z < -hc) {
    u = U;
    w = s1 = s2 = s3 = s4 = s5 = f = 0.0;
  }
  r.u = u;
  r.w = w;
  // Acceleration of the particle, du/dt + u du/dx + w du/dz. The wave travels unchanged at speed
  // c, so du/dt = -c du/dx and the first two terms join into the factor u - c.
  r.ax = (u - c) * cr * k * s1 + w * cr * k * s2;
  r.az = -cr * (omega / k) * s3 + u * (cr / k) * s4 - w * (cr / k) * s5;
  // f equals -cr * (u - U), which makes this the unsteady Bernoulli equation without the
  // hydrostatic part.
  r.pd = -Density * (f + ((u - U) * (u - U) + w * w) / 2.0);
  r.p = r.pd - Density * GravityAcc * z;
  return r;
}

// Mean discharge of a solved wave: Simpson's rule over the depth at 150 positions along one
// wave length, plus the current in the layer below the capped depth.
double DischargeOfSolution(double T, double h, double U, double L, double lambda) {
  const double k = 2.0 * Pi / L;
  const double hc = std::min(h, 250.0 / k);
  const TStoke5Set set = ComputeSet(k, hc, lambda);
  const double cr = L / T - U;
  constexpr int positions = 150;
  constexpr int intervals = 5000;
  double total = 0.0;
  for (int i = 1; i <= positions; ++i) {
    // i runs from 1 to 150, so the two equal ends of the wave length are counted once.
    const double psi = -k * (i * L / positions);
    double amplitude[6] = {};  // c_r n D_n cos(n psi): the velocity harmonics at this position
    double eta = 0.0;
    for (int n = 1; n <= 5; ++n) {
      amplitude[n] = cr * n * set.D[n] * std::cos(n * psi);
      eta += set.E[n] * std::cos(n * psi);
    }
    eta /= k;
    // The step follows the local surface, and Simpson's rule needs the even number of intervals.
    // One call takes up to 150 * 5001 * 5 cosh values, about 3.75 million, which weighs in the
    // loop of Stoke5WaveLengthAndCurrent.
    const double dz = (eta + hc) / intervals;
    double sum = 0.0;
    for (int j = 0; j <= intervals; ++j) {
      const double z = -hc + j * dz;
      double u = U;
      for (int n = 1; n <= 5; ++n) {
        const double arg = n * k * (z + hc);
        if (arg < 500.0) u += amplitude[n] * std::cosh(arg);
      }
      const double weight = (j == 0 || j == intervals) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
      sum += weight * u;
    }
    total += sum * dz / 3.0 + (h - hc) * U;
  }
  return total / positions;
}

bool ValidWaveInput(double H, double T, double h, double U) {
  return std::isfinite(H) && H > 0.0 && std::isfinite(T) && T > 0.0 && std::isfinite(h) &&
         h > 0.0 && std::isfinite(U);
}

}  // namespace

// Written as a negated range so that NaN, for which both comparisons are false, is reported as
// outside.
bool OutsideFloatRange(double x) {
  return !(x > 2.2250738585072014e-308 && x < 1.7976931348623157e308);
}

void Stoke5Coefficients(double k, double h, double lambda, TDynamicMatrix& A, TDynamicMatrix& B,
                        TDynamicMatrix& C, TDynamicMatrix& D, TDynamicMatrix& E) {
  const TStoke5Set set = ComputeSet(k, h, lambda);
  A.assign(6, TDynamicVector(6, 0.0));
  B.assign(6, TDynamicVector(6, 0.0));
  C.assign(2, TDynamicVector(5, 0.0));
  D.assign(2, TDynamicVector(6, 0.0));
  E.assign(2, TDynamicVector(6, 0.0));
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      A[i][j] = set.A[i][j];
      B[i][j] = set.B[i][j];
    }
    D[1][i] = set.D[i];
    E[1][i] = set.E[i];
  }
  for (int i = 1; i <= 4; ++i) C[1][i] = set.C[i];
}

void Stoke5Solve(double H, double T, double h, double U, double& L, double& Epsilon, bool& Failed) {
  // Set before the first return, so an early exit already reports failure. Epsilon is written on
  // success only.
  L = 0.0;
  Failed = true;
  if (!ValidWaveInput(H, T, h, U)) return;
  double linear = 0.0;
  try {
    linear = LinearWaveLength(T, h);
  } catch (const EMarelogError&) {
    return;  // reported as no solution
  }
  if (!(std::isfinite(linear) && linear > 0.0)) return;
  double k = 2.0 * Pi / linear;
  // Must not be zero, because relative changes are divided by lambda.
  double lambda = 1e-15;
  double kPrev = 0.0, lambdaPrev = 0.0;
  for (int count = 0;;) {
    if (count > 0 && std::fabs(k - kPrev) / k <= 1e-7 &&
        std::fabs(lambda - lambdaPrev) / lambda <= 1e-7) {
      break;
    }
    ++count;
    kPrev = k;
    lambdaPrev = lambda;
    // k is updated first, and the steepness then uses the new k. Both inner loops settle at 1e-4
    // and rely on repeated rounds to reach the 1e-7 tested above.
    bool ok = NewWaveNumber(k, lambdaPrev, T, h, U);
    if (ok) ok = NewSteepness(lambda, k, H, h);
    if (!ok || count >= MaxUpdates || k < 1e-10 || !std::isfinite(lambda) || lambda <= 0.0) {
      return;
    }
  }
  L = 2.0 * Pi / k;
  Epsilon = lambda;
  Failed = false;
}

double Stoke5Discharge(double H, double T, double h, double U) {
  double L = 0.0, lambda = 0.0;
  bool failed = true;
  Stoke5Solve(H, T, h, U, L, lambda, failed);
  if (failed) return 0.0;
  return DischargeOfSolution(T, h, U, L, lambda);
}

void Stoke5WaveLengthAndCurrent(double T, double h, double H, int DischargeGiven, double& U,
                                double& Q, double& L, double& Epsilon, bool ComputeDischarge) {
  bool failed = true;
  if (DischargeGiven == 0) {
    Stoke5Solve(H, T, h, U, L, Epsilon, failed);
    if (!failed && ComputeDischarge) Q = DischargeOfSolution(T, h, U, L, Epsilon);
    return;
  }
  L = 0.0;
  if (!std::isfinite(Q)) return;
  U = 0.0;
  for (int pass = 0; pass < MaxDischargePasses; ++pass) {
    Stoke5Solve(H, T, h, U, L, Epsilon, failed);
    if (failed) return;
    const double qU = DischargeOfSolution(T, h, U, L, Epsilon);
    // A change dU of the uniform current carries about dU * h more water. With h = 10, qU = 6 and
    // Q = 5 the current falls by 0.1.
    U -= (qU - Q) / h;
    if (!std::isfinite(U)) break;
    // Tested after the correction, so U includes the last step while L and Epsilon belong to the
    // current before it; the two currents differ by less than 1e-4 / h.
    if (std::fabs(Q - qU) < 1e-4) return;
  }
  // The current did not settle within the pass limit: no solution.
  L = 0.0;
}

TWaveKinematics Stoke5Kinematics(const TStoke5Wave& Wave, const TWavePoint& At) {
  const double T = Wave.T, Direction = Wave.Direction, L = Wave.L, h = Wave.h;
  const double omega = 2.0 * Pi / T;
  const double k = 2.0 * Pi / L;
  const double hc = std::min(h, 250.0 / k);
  const TStoke5Set set = ComputeSet(k, hc, Wave.Epsilon);
  // The position counts by its component along Direction; psi = 0 is the crest, which passes the
  // origin at t = 0.
  const double psi = omega * At.t - k * (At.x * std::cos(Direction) + At.y * std::sin(Direction));
  const TStoke5Point r =
      PointKinematics(set.D, set.E, T, L, h, hc, At.z, psi, Wave.U, Wave.Density);
  TWaveKinematics out;
  out.Eta = r.Eta;
  out.u = r.u * std::cos(Direction);
  out.v = r.u * std::sin(Direction);
  out.w = r.w;
  out.ax = r.ax * std::cos(Direction);
  out.ay = r.ax * std::sin(Direction);
  out.az = r.az;
  out.p = r.p;
  out.pd = r.pd;
  return out;
}

// The coefficients depend on k, hc and Epsilon but not on the point, so they are kept here. Wave
// must come from a successful solve, as L = 0 would make k infinite. The wave is copied, so later
// changes to the caller's struct have no effect.
TStoke5Evaluator::TStoke5Evaluator(const TStoke5Wave& Wave) : wave_(Wave) {
  k_ = 2.0 * Pi / Wave.L;
  hc_ = std::min(Wave.h, 250.0 / k_);
  const TStoke5Set set = ComputeSet(k_, hc_, Wave.Epsilon);
  std::copy(std::begin(set.D), std::end(set.D), D_);
  std::copy(std::begin(set.E), std::end(set.E), E_);
}

// Repeats the phase and the splitting by direction of Stoke5Kinematics; a change to one has to be
// made in the other.
TWaveKinematics TStoke5Evaluator::At(const TWavePoint& P) const {
  const double omega = 2.0 * Pi / wave_.T;
  const double psi =
      omega * P.t - k_ * (P.x * std::cos(wave_.Direction) + P.y * std::sin(wave_.Direction));
  const TStoke5Point r =
      PointKinematics(D_, E_, wave_.T, wave_.L, wave_.h, hc_, P.z, psi, wave_.U, wave_.Density);
  TWaveKinematics out;
  out.Eta = r.Eta;
  out.u = r.u * std::cos(wave_.Direction);
  out.v = r.u * std::sin(wave_.Direction);
  out.w = r.w;
  out.ax = r.ax * std::cos(wave_.Direction);
  out.ay = r.ax * std::sin(wave_.Direction);
  out.az = r.az;
  out.p = r.p;
  out.pd = r.pd;
  return out;
}
