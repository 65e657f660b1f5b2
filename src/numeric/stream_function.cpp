/*
 * Solves the periodic free-surface problem by Newton iteration and evaluates the result.
 * StreamFunctionSolve builds a linear-wave start, raises the height step by step and lets
 * TStreamFunctionProblem supply residuals and Jacobian for one flat vector z with 1-based indices.
 * The iterate is unpacked into L, R, Q0, c, B, Eta and cosine coefficients, which the elevation,
 * kinematics, energy and printout functions take as input. The solve works in the frame moving
 * with the wave, where the flow is steady; elevation and kinematics return to the fixed frame
 * through the phase coordinate x - c t.
 */
#include "numeric/stream_function.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/linear_systems.h"
#include "numeric/linear_wave_theory.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/text_codec.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int MaxHeightSteps = 8;
constexpr int MaxNewtonIterations = 15;

// The unknowns at indices 1 .. 2N + 6 and the residuals of the free-surface problem.
class TStreamFunctionProblem {
 public:
  TStreamFunctionProblem(int n, int criterion, double T, double h, double U, double Q)
      : N(n), Criterion(criterion), FT(T), Fh(h), FU(U), FQ(Q), x(n + 2), w(n + 2) {}

  // Layout of z: L, R, Q0 and the wave-frame mean speed uf in 1 to 4, then B, the elevations and
  // c. For N = 2, B is in 5..6, eta in 7..9 and c in 10, which equals Size().
  int Size() const { return 2 * N + 6; }
  int IndexB(int n) const { return 4 + n; }        // n = 1 .. N
  int IndexEta(int j) const { return N + 4 + j; }  // j = 1 .. N + 1
  int IndexC() const { return 2 * N + 6; }

  // Collocation abscissae and trapezoid weights over half a wave length.
  void SetAbscissae(double L) {
    // The nodes run from crest (j = 1) to trough (j = N + 1) and the weights sum to L / 2. For N =
    // 2 and L = 8, x is 0, 2, 4 and w is 1, 2, 1.
    for (int j = 1; j <= N + 1; ++j) {
      x[j] = (j - 1) * L / (2.0 * N);
      w[j] = (j == 1 || j == N + 1) ? L / (4.0 * N) : L / (2.0 * N);
    }
  }

  // F is zero at a solution: row 1 is the mean level, row 2 the crest-to-trough height, row 3 L =
  // c T. Rows 4 to N + 4 make the surface a streamline, rows N + 5 to 2N + 5 hold the Bernoulli
  // constant along it, and the last row imposes the current or the discharge. x and w must already
  // belong to z[1].
  void Residuals(const TDynamicVector& z, double stepHeight, TDynamicVector& F) const {
    const double g = GravityAcc;
    const double L = z[1];
    const double k = 2.0 * Pi / L;
    const double R = z[2], Q0 = z[3], uf = z[4], c = z[IndexC()];
    double meanLevel = 0.0;
    for (int j = 1; j <= N + 1; ++j) meanLevel += w[j] * z[IndexEta(j)];
    F[1] = meanLevel;
    F[2] = z[IndexEta(1)] - z[IndexEta(N + 1)] - stepHeight;
    F[3] = L - c * FT;
    for (int j = 1; j <= N + 1; ++j) {
      const double eta = z[IndexEta(j)];
      double psi = 0.0, u = uf, vert = 0.0;
      for (int n = 1; n <= N; ++n) {
        const double nk = n * k;
        // th * ch + sh equals sinh(nk (eta + h)) / cosh(nk h), and th * sh + ch is the matching
        // cosh ratio. In this form the depth enters through tanh alone, so deep water does not
        // overflow.
        const double th = std::tanh(nk * Fh);
        const double ch = std::cosh(nk * eta), sh = std::sinh(nk * eta);
        const double cs = std::cos(nk * x[j]), sn = std::sin(nk * x[j]);
        const double bn = z[IndexB(n)];
        psi += bn * (th * ch + sh) * cs;
        u += nk * bn * (th * sh + ch) * cs;
        vert += nk * bn * (th * ch + sh) * sn;
      }
      F[3 + j] = uf * (eta + Fh) + Q0 + psi;
      F[N + 4 + j] = g * eta - R + (u * u + vert * vert) / 2.0;
    }
    F[Size()] = Criterion == 0 ? c - uf - FU : c * Fh + Q0 - FQ;
  }

  // Rows 1 to 3 exactly, the others by forward differences.
  void Jacobian(TDynamicVector& z, double stepHeight, const TDynamicVector& F0,
                TDynamicMatrix& J) const {
    const int size = Size();
    for (auto& row : J) std::fill(row.begin(), row.end(), 0.0);
    TDynamicVector F(size + 1);
    for (int m = 1; m <= size; ++m) {
      const double step = m == 1 ? 0.1 : 1e-4;
      const double saved = z[m];
      z[m] = saved + step;
      // A change of L also moves the nodes, so a copy recomputes x and w for the shifted z[1]. The
      // first column then includes that movement while this object's nodes stay put.
      TStreamFunctionProblem shifted = *this;
      shifted.SetAbscissae(z[1]);
      shifted.Residuals(z, stepHeight, F);
      // z is perturbed in place and must be restored before the next column.
      z[m] = saved;
      for (int row = 4; row <= size; ++row) J[row][m] = (F[row] - F0[row]) / step;
    }
    for (int j = 1; j <= N + 1; ++j) J[1][IndexEta(j)] = w[j];
    J[2][IndexEta(1)] = 1.0;
    J[2][IndexEta(N + 1)] = -1.0;
    J[3][1] = 1.0;
    J[3][IndexC()] = -FT;
  }

  // E_i = (2/L) sum eta_j cos(i k x_j) w_j, i = 0 .. N.
  void EtaFourier(const TDynamicVector& z, TDynamicVector& E) const {
    const double L = z[1];
    const double k = 2.0 * Pi / L;
    for (int i = 0; i <= N; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= N + 1; ++j) sum += z[IndexEta(j)] * std::cos(i * k * x[j]) * w[j];
      E[i] = 2.0 / L * sum;
    }
  }

  int N;
  int Criterion;
  double FT, Fh, FU, FQ;
  // 1-based, and valid only for the wave length last given to SetAbscissae; call it again whenever
  // z[1] changes.
  TDynamicVector x, w;
};

bool AllFinite(const TDynamicVector& v, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

}  // namespace

void StreamFunctionSolve(const TStreamFunctionInput& In, TStreamFunctionSolution& Out) {
  const int N = In.N, CurrentOrDischarge = In.CurrentOrDischarge;
  const double H = In.H, T = In.T, h = In.h;
  double &U = Out.U, &Q = Out.Q, &L = Out.L, &R = Out.R, &Q0 = Out.Q0, &c = Out.c;
  TDynamicVector &EtaFourier = Out.EtaFourier, &B = Out.B, &Eta = Out.Eta;
  bool& Failed = Out.Failed;
  U = In.U;
  Q = In.Q;
  // Set before the first check so that the early returns below report failure.
  Failed = true;
  L = R = Q0 = c = 0.0;
  if (N < 1 || N > StreamFunctionMaxOrder) return;
  const std::size_t length = static_cast<std::size_t>(2 * N + 7);
  EtaFourier.assign(length, 0.0);
  B.assign(length, 0.0);
  Eta.assign(length, 0.0);
  if (!(std::isfinite(H) && H > 0.0 && std::isfinite(T) && T > 0.0 && std::isfinite(h) && h > 0.0 &&
        std::isfinite(U) && (CurrentOrDischarge == 0 || std::isfinite(Q)))) {
    return;
  }
  double linear = 0.0;
  try {
    linear = LinearWaveLength(T, h);
  } catch (const EMarelogError&) {
    return;  // reported as no solution
  }
  if (!(std::isfinite(linear) && linear > 0.0)) return;

  TStreamFunctionProblem problem(N, CurrentOrDischarge == 0 ? 0 : 1, T, h, U, Q);
  const int size = problem.Size();
  // H = 2.5 in h = 6 gives 5.42, so 5 steps of 0.5. The cap of 100 keeps a huge H / h within int
  // range before rounding, and the lower bound of 1 serves very low waves.
  const int steps = std::clamp(RoundToInt(std::min(13.0 * H / h, 100.0)), 1, MaxHeightSteps);
  const double H1 = H / steps;

  TDynamicVector z(size + 1, 0.0);
  // The current carries the wave along, adding U T to the linear length. A strong opposing current
  // can make the sum zero or negative, which leaves no starting wave.
  z[1] = linear + U * T;
  if (!(z[1] > 0.0)) return;
  {
    const double k = 2.0 * Pi / z[1];
    z[size] = z[1] / T;
    // With B and eta zero, these values of uf, R and Q0 satisfy the surface rows exactly: uniform
    // flow under a flat surface. B1 and the cosine elevation then add a linear wave of the first
    // step height.
    z[4] = z[size] - U;
    z[2] = z[4] * z[4] / 2.0;
    z[3] = -z[4] * h;
    z[problem.IndexB(1)] = -H1 * Pi / (k * T * std::tanh(k * h));
    problem.SetAbscissae(z[1]);
    for (int j = 1; j <= N + 1; ++j) {
      z[problem.IndexEta(j)] = H1 / 2.0 * std::cos(k * problem.x[j]);
    }
  }

  // history[m][s] holds unknown m as left by the latest iteration of height step s, for the
  // extrapolation from step 4 on.
  TDynamicMatrix history(static_cast<std::size_t>(size + 1),
                         TDynamicVector(MaxHeightSteps + 3, 0.0));
  TDynamicMatrix J(static_cast<std::size_t>(size + 1), TDynamicVector(size + 1, 0.0));
  TDynamicVectorInteger pivots(static_cast<std::size_t>(size + 1), 0);
  TDynamicVector F(size + 1, 0.0);
  TDynamicVector delta(size + 1, 0.0);
  bool failed = false;

  for (int step = 1; step <= steps && !failed; ++step) {
    const double stepHeight = step * H1;
    if (step == 2 || step == 3) {
      // B and eta are taken as proportional to the height: factor 2 for step 2 and 1.5 for step 3.
      // L, R, Q0, uf and c carry over unchanged.
      const double scale = static_cast<double>(step) / (step - 1);
      for (int n = 1; n <= N; ++n) z[problem.IndexB(n)] *= scale;
      for (int j = 1; j <= N + 1; ++j) z[problem.IndexEta(j)] *= scale;
    } else if (step >= 4) {
      for (int m = 1; m <= size; ++m) {
        // Quadratic extrapolation through the last three height steps: values 1, 4, 9 give 1 - 12
        // + 27 = 16.
        z[m] = history[m][step - 3] - 3.0 * history[m][step - 2] + 3.0 * history[m][step - 1];
      }
    }
    problem.SetAbscissae(z[1]);
    for (int iteration = 1;; ++iteration) {
      // The Jacobian is rebuilt in the first two iterations only. Later ones reuse the factors in
      // J and pivots with fresh residuals, which saves 2N + 6 residual evaluations and a
      // factorisation.
      if (iteration <= 2) {
        problem.Residuals(z, stepHeight, F);
        problem.Jacobian(z, stepHeight, F, J);
        std::string error;
        LUDecomposeReal(J, pivots, size, error);
        if (!error.empty()) {
          failed = true;
          break;
        }
      }
      problem.Residuals(z, stepHeight, F);
      // delta is the right-hand side on entry to the back substitution and the correction
      // afterwards.
      for (int m = 1; m <= size; ++m) delta[m] = -F[m];
      LUBackSubstituteReal(J, pivots, delta, size);
      double change = 0.0;
      for (int m = 1; m <= size; ++m) {
        z[m] += delta[m];
        history[m][step] = z[m];
        change += std::fabs(delta[m]);
      }
      // Tested before the nodes are rebuilt, because the next residuals divide by L.
      if (!AllFinite(z, 1, size) || !(z[1] > 0.0)) {
        failed = true;
        break;
      }
      problem.SetAbscissae(z[1]);
      double largest = 0.0;
      for (int j = 1; j <= N; ++j) largest = std::max(largest, std::fabs(z[problem.IndexEta(j)]));
      // The iteration limit is applied before the convergence test, so a 16th iteration counts as
      // failure even if its correction is small.
      if (largest > 1.2 * stepHeight || iteration > MaxNewtonIterations) failed = true;
      if (failed || change / stepHeight < 0.01) break;
    }
  }

  // Unpack the last iterate.
  L = z[1];
  R = z[2];
  Q0 = z[3];
  c = z[size];
  for (int n = 1; n <= N; ++n) B[n] = z[problem.IndexB(n)];
  for (int j = 1; j <= N + 1; ++j) Eta[j] = z[problem.IndexEta(j)];
  // A failed solve can end with a length that is not positive or not finite; the coefficients then
  // stay zero.
  if (L > 0.0 && std::isfinite(L)) problem.EtaFourier(z, EtaFourier);
  Q = c * h + Q0;
  if (CurrentOrDischarge != 0) U = c - z[4];
  Failed = failed || !AllFinite(z, 1, size);
}

double StreamFunctionEta(const TDynamicVector& EtaFourier, int N, double Direction, double k,
                         double c, double x, double y, double t) {
  if (N < 1 || EtaFourier.size() < static_cast<std::size_t>(N + 1)) return 0.0;
  const double xi = x * std::cos(Direction) + y * std::sin(Direction) - c * t;
  double sum = EtaFourier[0];
  for (int i = 1; i <= N - 1; ++i) sum += EtaFourier[i] * std::cos(i * k * xi);
  // At the nodes the last cosine is +1 or -1, which doubles its coefficient relative to the
  // others, hence the half. For eta = a cos(k x), E_1 is a / 2 when N >= 2 but a when N = 1; both
  // sum back to a.
  sum += EtaFourier[N] * std::cos(N * k * xi) / 2.0;
  return 2.0 * sum;
}

TWaveKinematics StreamFunctionKinematics(const TStreamFunctionWave& Wave, const TDynamicVector& B,
                                         const TWavePoint& At) {
  const double Direction = Wave.Direction, k = Wave.k, h = Wave.h, c = Wave.c, U = Wave.U,
               Density = Wave.Density, R = Wave.R;
  const int N = Wave.N;
  const double t = At.t, x = At.x, y = At.y, z = At.z;
  TWaveKinematics r;
  double &u = r.u, &v = r.v, &w = r.w, &ax = r.ax, &ay = r.ay, &az = r.az, &p = r.p, &pd = r.pd;
  const double xi = x * std::cos(Direction) + y * std::sin(Direction) - c * t;
  // s1 = du/dx = -dw/dz and s4 = du/dz = dw/dx (the flow is irrotational).
  double ut = U, wt = 0.0, s1 = 0.0, s4 = 0.0;
  // A B shorter than the order cuts the series off instead of reading past its end.
  const int last = std::min<int>(N, static_cast<int>(B.size()) - 1);
  for (int n = 1; n <= last; ++n) {
    const double nk = n * k;
    double an, bn;
    // cosh overflows a double near an argument of 710. From 500 on, both ratios are practically
    // exp(nk z) except close to the bed, where they are negligible.
    if (nk * h < 500.0) {
      an = nk * B[n] * std::cosh(nk * (z + h)) / std::cosh(nk * h);
      bn = nk * B[n] * std::sinh(nk * (z + h)) / std::cosh(nk * h);
    } else {
      an = bn = nk * B[n] * std::exp(nk * z);
    }
    const double cs = std::cos(nk * xi), sn = std::sin(nk * xi);
    // Subtracted because ut - c is the negative of the wave-frame speed in Residuals, with uf = c
    // - U. A negative B1 therefore gives forward flow under the crest.
    ut -= an * cs;
    wt -= bn * sn;
    s1 += an * nk * sn;
    s4 -= bn * nk * cs;
  }
  // Accelerations following the particle in a flow that is steady in the frame of the wave.
  const double at = (ut - c) * s1 + wt * s4;
  az = (ut - c) * s4 - wt * s1;
  // The same Bernoulli sum as in the surface rows of Residuals, so p is zero on the solved
  // surface.
  pd = Density * (R - ((ut - c) * (ut - c) + wt * wt) / 2.0);
  p = pd - Density * GravityAcc * z;
  u = ut * std::cos(Direction);
  v = ut * std::sin(Direction);
  w = wt;
  ax = at * std::cos(Direction);
  ay = at * std::sin(Direction);
  return r;
}

TStreamFunctionEnergy StreamFunctionIntegrals(const TStreamFunctionSolution& S, int N, double h,
                                              double Density) {
  const double L = S.L, c = S.c, U = S.U, R = S.R, Q0 = S.Q0;
  const TDynamicVector& Eta = S.Eta;
  const double g = GravityAcc;
  const double k = 2.0 * Pi / L;
  // Makes speeds dimensionless with k and g; the results are scaled back at the end. L must be
  // positive here.
  const double scale = std::sqrt(k / g);
  const double cs = c * scale;
  const double us = U * scale;
  const double ubar = (c - U) * scale;
  const double ds = k * h;
  // The part of the discharge beyond U h. Adding ds * us gives c h + Q0 in dimensionless form, so
  // S.Q is not needed.
  const double is = ((c - U) * h + Q0) * k * scale;
  const double qs = is + ds * us;
  const double ub2 = (2.0 * R - c * c) * k / g;
  const double ts = (cs * qs + us * (is - ubar * ds)) / 2.0;
  double vs = 0.0;
  if (N >= 1 && Eta.size() >= static_cast<std::size_t>(N + 2)) {
    double sum = std::pow(k * Eta[1], 2) + std::pow(k * Eta[N + 1], 2);
    for (int j = 2; j <= N; ++j) sum += 2.0 * std::pow(k * Eta[j], 2);
    // Half the trapezoid mean of (k eta)^2. For N = 2 and k eta = 0.1, 0, -0.1 the sum is 0.02 and
    // vs is 0.0025, the linear value 0.1^2 / 4.
    vs = sum / (4.0 * N);
  }
  const double fs =
      cs * (3.0 * ts - 2.0 * vs) + ub2 * (qs + ds * cs) / 2.0 + cs * us * (ds * ubar - is);
  TStreamFunctionEnergy energy;
  energy.KineticEnergy = Density * g * ts / (k * k);
  energy.PotentialEnergy = Density * g * vs / (k * k);
  energy.EnergyFlux = Density * std::pow(g, 1.5) * fs / std::pow(k, 2.5);
  return energy;
}

namespace {

// Pascal Str(x:width:decimals): fixed decimals, right-aligned in at least `width` characters.
std::string Field(double x, int width, int decimals) {
  std::string text = FloatToStrFixed(x, decimals);
  // The width is a minimum: a longer number is kept whole and shifts the columns after it.
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string IntField(int x, int width) {
  std::string text = IntToStr(x);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

void WriteStreamFunctionSolution(const std::string& FileName, const TStreamFunctionInput& In,
                                 const TStreamFunctionSolution& S) {
  const int N = In.N;
  const double T = In.T, H = In.H, h = In.h;
  const double L = S.L, R = S.R, Q0 = S.Q0, U = S.U, QMean = S.Q;
  const double k = 2.0 * Pi / L, CAbs = L / T, CRel = L / T - U;
  const bool CurrentGiven = In.CurrentOrDischarge == 0, DischargeGiven = In.CurrentOrDischarge == 1;
  const TDynamicVector &B = S.B, &Eta = S.Eta, &EtaFourier = S.EtaFourier;
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  // Reads 0 outside the array, so a solution whose arrays were not filled can still be printed.
  auto at = [](const TDynamicVector& v, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[i] : 0.0;
  };
  line("Name of file : " + FileName);
  line("");
  line(" Twave    Hwave   depth     N    kwave");
  line(Field(T, 7, 3) + Field(H, 8, 4) + Field(h, 9, 4) + IntField(N, 5) + Field(k, 9, 5));
  line("");
  line(" Lwave         R        Q     c_rel   c_abs    U");
  // The column headed Q holds the constant Q0; the discharge is printed under Q_mean.
  line(Field(L, 7, 2) + Field(R, 10, 3) + Field(Q0, 10, 3) + Field(CRel, 8, 3) + Field(CAbs, 8, 3) +
       Field(U, 8, 3));
  line("");
  line(" Q_mean     b_U    b_Q");
  if (CurrentGiven) line(Field(QMean, 10, 5) + "   1       0");
  if (DischargeGiven) line(Field(QMean, 10, 5) + "   0       1");
  line("");
  line(" B-coefficients:");
  for (int n = 1; n <= N; ++n) line(Field(at(B, n), 12, 6));
  line("");
  line(" eta-values:");
  for (int j = 1; j <= N + 1; ++j) line(Field(at(Eta, j), 12, 6));
  line("");
  line(" eta-fourier-coefficients:");
  for (int i = 1; i <= N; ++i) line(Field(at(EtaFourier, i), 12, 6));
  line("");
  WriteFileAtomically(FileName, Utf8ToCp1252(out));
}
