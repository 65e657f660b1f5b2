#pragma once
// Cnoidal theory of long waves in shallow water to fifth order in the wave height over the
// trough depth (Fenton 1999), with nome approximations of the elliptic functions and a Shanks
// transformation of the partial sums. One object describes one solved wave.
#include <array>
#include <cmath>
#include <string>

class CnoidalClass {
 public:
  // Solves for the elliptic parameter m and the wave length. Ind mean depth (m), InH wave
  // height (m), InT period (s), Ing gravitational acceleration, Inn order of the series (1..6,
  // 6 = Shanks value, larger values act as 6), InCurrent_criterion 1 = mean current given,
  // 2 = mean discharge given, InCurrent the current (m/s) or discharge (m^2/s).
  // An objection to the theory or a failed solution is left in ErrorStr.
  CnoidalClass(double Ind, double InH, double InT, double Ing, int Inn, int InCurrent_criterion,
               double InCurrent);

  double Get_L() const { return L * d; }
  double Get_c() const { return c * std::sqrt(g * d); }
  double Get_Umean() const { return ce * std::sqrt(g * d); }
  double Get_Qmean() const { return cs * std::sqrt(g * d) * d; }
  double Get_SU() const { return SU; }
  int Get_n() const { return n; }
  // True when the constructor reached a solution (possibly with the Stokes-Ursell remark).
  bool Solved() const { return FSolved; }

  // Surface elevation above the mean water level (m).
  double Eta(double xcoord, double time) const;
  // Particle velocities (m/s); ycoord upward from the mean water level, bed at -d.
  double u_vel(double xcoord, double ycoord, double time) const;
  double v_vel(double xcoord, double ycoord, double time) const;
  double dynamicpressure(double xcoord, double ycoord, double time, double rho) const;
  double pressure(double xcoord, double ycoord, double time, double rho) const;
  // Mean energy flux per metre of crest (W/m); may set ErrorStr.
  double Eflux(double rho);
  // Cosine amplitude (m) of harmonic number Order of the surface elevation.
  double CalcEtaFourierCoef(int Order) const;

  // Jacobi elliptic functions of the solved parameter m, argument in the units of K.
  double ReduceArgument(double x) const;
  double JacobiSN(double x) const;
  double JacobiCN(double x) const;
  double JacobiDN(double x) const;

  // Fields (lengths over the mean depth d, velocities over sqrt(g d)).
  double m1_limit = 1e-8;
  double d = 0.0;
  double WaveH = 0.0;
  double T = 0.0;
  double L = 0.0;
  int Current_criterion = 1;
  int n = 6;
  double g = 0.0;
  double c = 0.0;
  double ce = 0.0;
  double cs = 0.0;
  double m = 0.0;
  double m1 = 1.0;
  double q1 = 0.0;
  double e = 0.0;
  double epsilon = 0.0;
  double K = 0.0;
  double Kd = 0.0;
  double h = 1.0;
  double alpha = 0.0;
  double delta = 0.0;
  double Ubar_d = 0.0;
  double Q_d = 0.0;
  double R_d = 0.0;
  double SU = 0.0;
  std::array<double, 7> ee{};
  std::array<double, 7> mm{};
  std::string ErrorStr;

  // Each series has seven entries: 0 the zeroth-order value, 1..5 the partial sums through the
  // orders 1..5 (for the wave-length factor and the alpha bracket, which stop at order 4, entry
  // n is the sum through order n - 1), 6 the Shanks value of entries 3, 4 and 5. Entry n is used.
  void CalcEllipticIntegrals();
  double SeriesUbar() const;
  double SeriesQ() const;
  double SeriesLFactor() const;
  double SeriesDepthRatio() const;
  double SeriesAlpha() const;
  double SeriesR() const;
  double CalcL() const;
  static double ShanksLimit(double s3, double s4, double s5);
  double SeriesPotentialEnergy() const;
  double SeriesKineticEnergy() const;
  double SeriesImpulse() const;
  double SeriesBedVelocitySquared() const;

 private:
  // Elliptic argument (units of K) of a point and time, and the three functions there.
  double Argument(double xcoord, double time) const;
  bool FSolved = false;
};
