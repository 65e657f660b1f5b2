/*
 * Solves a steady cnoidal wave of given height, period and depth, then evaluates its surface,
 * velocities, pressures, energy flux and harmonics. The constructor scales the input by depth and
 * gravity, iterates the elliptic parameter m with K until the wavelength settles, and stores the
 * scaled results that the other methods read. The series take m, e and an expansion parameter, and
 * n selects the order, with 6 standing for the Shanks limit where a series offers it. FSolved is
 * set only after the results prove finite, and the elevation, velocity, flux and Fourier methods
 * return 0 without it.
 */
#include "numeric/cnoidal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "numeric/cnoidal_series.h"
#include "numeric/complex_fft.h"
#include "types/dynamic_arrays.h"
#include "types/number_text.h"

namespace {

constexpr double Pi = std::numbers::pi;

using Entries = std::array<double, 7>;

double ShanksOf(const Entries& s) { return CnoidalClass::ShanksLimit(s[3], s[4], s[5]); }

// Partial sums of a global series in x. With `shifted` (series that stop at order 4) entry n is
// the sum through order n - 1.
Entries GlobalEntries(std::span<const CnoidalTerm3> terms, double x, double m, double e,
                      bool shifted) {
  // The selectable results are s[0] to s[5], plus the Shanks limit in s[6]. With shifted, s[0] and
  // s[1] are both the order 0 sum and s[5] stops at order 4, so the Shanks limit is built from
  // orders 2, 3 and 4.
  std::array<double, 6> partial{};
  double sum = 0.0;
  double power = 1.0;
  const int maxOrder = shifted ? 4 : 5;
  for (int i = 0; i <= 5; ++i) {
    if (i <= maxOrder) sum += CnoidalOrderCoefficient(terms, i, m, e) * power;
    partial[i] = sum;
    power *= x;
  }
  Entries s{};
  s[0] = partial[0];
  for (int k = 1; k <= 5; ++k) s[k] = shifted ? partial[k - 1] : partial[k];
  s[6] = ShanksOf(s);
  return s;
}

// The sum starts at order 2 and runs to order 5 whatever n is, so the energies, the impulse and
// the bed velocity do not follow the chosen order.
double IntegralSeries(std::span<const CnoidalTerm3> terms, double x, double m, double e) {
  double sum = 0.0;
  for (int i = 2; i <= 5; ++i) sum += CnoidalOrderCoefficient(terms, i, m, e) * std::pow(x, i);
  return sum;
}

}  // namespace

// Extrapolates three successive partial sums to the limit they would have if their differences
// shrank geometrically. For 1, 1.5, 1.75 the denominator is -0.25 and the result 1.75 + 0.0625 /
// 0.25 = 2. Nearly equal differences would make the denominator vanish, so s5 is returned then.
double CnoidalClass::ShanksLimit(double s3, double s4, double s5) {
  const double denominator = s5 + s3 - 2.0 * s4;
  if (std::fabs(denominator) < 1e-6) return s5;
  return s5 - (s5 - s4) * (s5 - s4) / denominator;
}

// Derives everything that depends on m: the complement m1, the integrals K and Kd, the nome q1,
// the ratio e and the powers. It must run again after each change of m, or the series would mix
// old and new values.
void CnoidalClass::CalcEllipticIntegrals() {
  m1 = 1.0 - m;
  const double r = std::pow(m, 0.25);
  // At m = 1 the logarithm would divide by zero, so K keeps the value the caller put there. With K
  // = 10, r is 1, Kd is pi/2 and e becomes 1/K = 0.1.
  if (m1 > m1_limit) K = (2.0 / ((1.0 + r) * (1.0 + r))) * std::log(2.0 * (1.0 + r) / (1.0 - r));
  Kd = 2.0 * Pi / ((1.0 + r) * (1.0 + r));
  q1 = std::exp(-Pi * K / Kd);
  const double q2 = q1 * q1;
  e = (2.0 - m) / 3.0 + (Pi / 2.0) / (K * Kd) +
      2.0 * (Pi / Kd) * (Pi / Kd) * (q2 / ((1.0 - q2) * (1.0 - q2)) - 1.0 / 24.0);
  ee[0] = 1.0;
  mm[0] = 1.0;
  for (int i = 1; i <= 5; ++i) {
    ee[i] = ee[i - 1] * e;
    mm[i] = mm[i - 1] * m;
  }
}

double CnoidalClass::SeriesUbar() const {
  return GlobalEntries(cnoidal_tables::Ubar(), epsilon / m, m, e, false)[n];
}
double CnoidalClass::SeriesQ() const {
  return GlobalEntries(cnoidal_tables::Q(), epsilon / m, m, e, false)[n];
}
double CnoidalClass::SeriesR() const {
  return GlobalEntries(cnoidal_tables::R(), epsilon / m, m, e, false)[n];
}
double CnoidalClass::SeriesAlpha() const {
  return std::sqrt(3.0 * epsilon / (4.0 * m)) *
         GlobalEntries(cnoidal_tables::Alpha(), epsilon / m, m, e, true)[n];
}
// This series and the depth ratio expand in WaveH, known from the start, while the others need
// epsilon, which is known only once the depth ratio has been evaluated.
double CnoidalClass::SeriesLFactor() const {
  return GlobalEntries(cnoidal_tables::LFactor(), WaveH / m, m, e, true)[n];
}
double CnoidalClass::SeriesDepthRatio() const {
  return GlobalEntries(cnoidal_tables::DepthRatio(), WaveH / m, m, e, false)[n];
}
double CnoidalClass::CalcL() const {
  return 4.0 * K * SeriesLFactor() / std::sqrt(3.0 * WaveH / m);
}
double CnoidalClass::SeriesPotentialEnergy() const {
  return IntegralSeries(cnoidal_tables::PotentialEnergy(), epsilon / m, m, e);
}
double CnoidalClass::SeriesKineticEnergy() const {
  return IntegralSeries(cnoidal_tables::KineticEnergy(), epsilon / m, m, e);
}
double CnoidalClass::SeriesImpulse() const {
  return IntegralSeries(cnoidal_tables::Impulse(), epsilon / m, m, e);
}
double CnoidalClass::SeriesBedVelocitySquared() const {
  return IntegralSeries(cnoidal_tables::BedVelocitySquared(), epsilon / m, m, e);
}

CnoidalClass::CnoidalClass(double Ind, double InH, double InT, double Ing, int Inn,
                           int InCurrent_criterion, double InCurrent) {
  m1_limit = 1e-8;
  g = Ing;
  d = Ind;
  // n indexes the seven entries of a series, so it is forced into 0 to 6.
  n = std::clamp(Inn, 0, 6);
  Current_criterion = InCurrent_criterion;
  if (!(std::isfinite(Ind) && Ind > 0.0 && std::isfinite(InH) && InH > 0.0 && std::isfinite(InT) &&
        InT > 0.0 && std::isfinite(Ing) && Ing > 0.0 && std::isfinite(InCurrent)) ||
      (InCurrent_criterion != 1 && InCurrent_criterion != 2)) {
    ErrorStr = "Cnoidal theory needs a positive depth, wave height and period";
    return;
  }
  WaveH = InH / d;
  // From here lengths are in units of d and velocities in units of sqrt(g d). A period of 8 s in 5
  // m of water gives about 11.2 and goes on; in 10 m it gives about 7.9 and is refused below.
  T = InT * std::sqrt(g / d);
  const double sgd = std::sqrt(g * d);
  if (Current_criterion == 1) {
    ce = InCurrent / sgd;
  } else {
    cs = InCurrent / (sgd * d);
  }
  if (T < 10.0) {
    ErrorStr = "Cnoidal theory inaccurate as the dimensionless period (" + FloatToStrFixed(T, 2) +
               ") is less than 10.";
    return;
  }

  // A first estimate of m from height and period. WaveH = 0.5 and T = 20 give m1 near 7.7e-5; with
  // T = 40 it falls below the limit, and m is then fixed at 1 while K alone is iterated from 10.
  m1 = std::min(16.0 * std::exp(-std::sqrt(0.75 * WaveH * T * T)), 1.0);
  m = 1.0 - m1;
  if (m1 < m1_limit) {
    m = 1.0;
    K = 10.0;
  }
  double previousL = 0.0;
  bool converged = false;
  for (int pass = 0; pass < 100 && !converged; ++pass) {
    CalcEllipticIntegrals();
    // The depth ratio needs the integrals just computed, and the velocity and flux series below
    // read epsilon, so this order must be kept.
    epsilon = WaveH / SeriesDepthRatio();
    const double lengthFactor = 4.0 * SeriesLFactor();
    if (Current_criterion == 1) {
      // The condition that the wave travels one length per period, L = c T, with CalcL's formula
      // solved for K. The speed c is ce plus the mean flow here, or cs plus the flux in the other
      // branch.
      K = std::sqrt(3.0 * WaveH / m) * T * (SeriesUbar() * std::sqrt(SeriesDepthRatio()) + ce) /
          lengthFactor;
    } else {
      K = std::sqrt(3.0 * WaveH / m) * T * (SeriesQ() * std::pow(SeriesDepthRatio(), 1.5) + cs) /
          lengthFactor;
    }
    if (m1 > m1_limit) {
      q1 = std::exp(-Pi * K / Kd);
      const double q4 = q1 * q1 * q1 * q1;
      // Turns the new K into m through the nome: q1 = 0.01 gives (0.98 / 1.02)^4, about 0.852. The
      // call below then recomputes K from this m.
      m = std::pow((1.0 - 2.0 * q1 + 2.0 * q4) / (1.0 + 2.0 * q1 + 2.0 * q4), 4.0);
      CalcEllipticIntegrals();
    }
    L = CalcL();
    // previousL is 0 in the first pass, so at least two passes run. A NaN length never compares as
    // converged and ends in the error below.
    converged = previousL > 0.0 && std::fabs(L / previousL - 1.0) < 1e-6;
    previousL = L;
  }
  if (!converged || !std::isfinite(L) || L <= 0.0) {
    L = 0.0;
    ErrorStr = "Error in convergence of elliptic parameter m";
    return;
  }

  // m has moved since epsilon was last set in the loop, so both are taken afresh before the final
  // series are evaluated.
  h = SeriesDepthRatio();
  epsilon = WaveH / h;
  alpha = SeriesAlpha();
  delta = (4.0 / 3.0) * alpha * alpha;
  // The series are scaled by the trough depth; the powers of h, 1/2 for velocity, 3/2 for flux and
  // 1 for the Bernoulli constant, convert them to the mean depth.
  Ubar_d = SeriesUbar() * std::sqrt(h);
  Q_d = SeriesQ() * std::pow(h, 1.5);
  if (Current_criterion == 1) {
    c = ce + Ubar_d;
    cs = c - Q_d;
  } else {
    c = cs + Q_d;
    ce = c - Ubar_d;
  }
  R_d = SeriesR() * h;
  SU = WaveH * L * L / 78.95683520871486;
  if (!(std::isfinite(h) && h > 0.0 && std::isfinite(c) && std::isfinite(delta) &&
        std::isfinite(R_d) && std::isfinite(SU))) {
    L = 0.0;
    ErrorStr = "Error in convergence of elliptic parameter m";
    return;
  }
  FSolved = true;
  // This text is advice and not a failure: FSolved is already true and the wave can still be
  // evaluated.
  if (SU < 0.5) {
    ErrorStr = "Select stream function theory as the Stokes-Ursell number (" +
               FloatToStrFixed(SU, 2) + ") is less than 1/2 (Cnoidal theory inaccurate).";
  }
}

// Brings x into (-2K, 2K], as the hyperbolic terms would grow without bound for distant points or
// late times. With K = 10, 65 leaves 25 after the truncation and becomes -15.
double CnoidalClass::ReduceArgument(double x) const {
  const double period = 4.0 * K;
  double r = x - period * std::trunc(x / period);
  if (r <= -2.0 * K) r += period;
  if (r > 2.0 * K) r -= period;
  return r;
}

double CnoidalClass::JacobiSN(double x) const {
  const double y = ReduceArgument(x) * Pi / (2.0 * Kd);
  const double s = m1 > m1_limit ? std::pow(m, -0.25) : 1.0;
  const double q2 = q1 * q1;
  return s * (std::sinh(y) - q2 * std::sinh(3.0 * y)) / (std::cosh(y) + q2 * std::cosh(3.0 * y));
}

double CnoidalClass::JacobiCN(double x) const {
  const double y = ReduceArgument(x) * Pi / (2.0 * Kd);
  // m1 is 0 in the limit, which would make the factor 0. As m1 approaches 16 q1 when m nears 1,
  // the factor tends to 16^(1/4) / 2 = 1, and cn becomes 1/cosh.
  const double a = m1 > m1_limit ? std::pow(m1 / (m * q1), 0.25) / 2.0 : 1.0;
  const double q2 = q1 * q1;
  return a * (1.0 - 2.0 * q1 * std::cosh(2.0 * y)) / (std::cosh(y) + q2 * std::cosh(3.0 * y));
}

double CnoidalClass::JacobiDN(double x) const {
  const double y = ReduceArgument(x) * Pi / (2.0 * Kd);
  const double b = m1 > m1_limit ? std::pow(m1 / q1, 0.25) / 2.0 : 1.0;
  const double q2 = q1 * q1;
  return b * (1.0 + 2.0 * q1 * std::cosh(2.0 * y)) / (std::cosh(y) + q2 * std::cosh(3.0 * y));
}

// One wavelength advances the argument by 2K, the period of cn squared, and the crest lies at
// xcoord = 0 at time 0.
double CnoidalClass::Argument(double xcoord, double time) const {
  return 2.0 * K * (xcoord - c * std::sqrt(g * d) * time) / (L * d);
}

double CnoidalClass::Eta(double xcoord, double time) const {
  if (!FSolved) return 0.0;
  const double cn = JacobiCN(Argument(xcoord, time));
  const double cn2 = cn * cn;
  const double x = epsilon / m;
  Entries s{};
  double sum = 0.0;
  double power = 1.0;
  for (int i = 0; i <= 5; ++i) {
    sum += CnoidalElevationOrder(i, m, cn2) * power;
    s[i] = sum;
    power *= x;
  }
  s[6] = ShanksOf(s);
  // h s[n] is the height above the bed in depths, so subtracting 1 measures it from the mean
  // level.
  return d * (h * s[n] - 1.0);
}

double CnoidalClass::u_vel(double xcoord, double ycoord, double time) const {
  if (!FSolved) return 0.0;
  const double cn = JacobiCN(Argument(xcoord, time));
  const double cn2 = cn * cn;
  // Height above the bed over the trough depth.
  const double y = (ycoord + d) / (h * d);
  const double y2 = y * y;
  // The velocities have no Shanks entry, so n = 6 uses the sum through order 5.
  const int last = std::min(n, 5);
  double sum = 0.0;
  double power = 1.0;
  for (int i = 0; i <= last; ++i) {
    sum += CnoidalVelocityOrder(cnoidal_tables::HorizontalVelocity(), i, m, y2, cn2) * power;
    power *= delta;
  }
  // The series describes the flow in the frame moving with the wave; adding c gives the velocity
  // seen by a fixed observer.
  return (sum * std::sqrt(h) + c) * std::sqrt(g * d);
}

double CnoidalClass::v_vel(double xcoord, double ycoord, double time) const {
  if (!FSolved) return 0.0;
  const double arg = Argument(xcoord, time);
  const double cn = JacobiCN(arg);
  const double sn = JacobiSN(arg);
  const double dn = JacobiDN(arg);
  const double cn2 = cn * cn;
  const double y = (ycoord + d) / (h * d);
  const double y2 = y * y;
  const double prefactor = std::sqrt(3.0) * std::pow(delta, 1.5) * m * y * cn * sn * dn;
  // Entry n is the sum through delta^(n - 1); entry 6 repeats entry 5.
  const int last = std::max(std::min(n, 5) - 1, 0);
  double sum = 0.0;
  double power = 1.0;
  for (int i = 0; i <= last; ++i) {
    sum += CnoidalVelocityOrder(cnoidal_tables::VerticalVelocity(), i, m, y2, cn2) * power;
    power *= delta;
  }
  return prefactor * sum * std::sqrt(h) * std::sqrt(g * d);
}

double CnoidalClass::dynamicpressure(double xcoord, double ycoord, double time, double rho) const {
  // Taking c out again restores the steady frame, where Bernoulli's equation holds with the
  // constant R_d. The hydrostatic part in ycoord is left to pressure().
  const double u = u_vel(xcoord, ycoord, time) - c * std::sqrt(g * d);
  const double v = v_vel(xcoord, ycoord, time);
  return rho * (R_d * g * d - g * d - (u * u + v * v) / 2.0);
}

double CnoidalClass::pressure(double xcoord, double ycoord, double time, double rho) const {
  return dynamicpressure(xcoord, ycoord, time, rho) - rho * g * ycoord;
}

double CnoidalClass::Eflux(double rho) {
  if (!FSolved) {
    if (ErrorStr.empty()) ErrorStr = "Error in calculating flux";
    return 0.0;
  }
  const double hd = h * d;
  // The series give the integrals of the wave on still water; the Eulerian current u1 enters
  // through the frame relations: I = rho (c d - Q), T = (c I - u1 rho Q) / 2 and the bed term
  // 2 (R - g d) - c^2, with Q the volume flux under the steady wave (the same in every frame).
  // Without a current these are the series values themselves.
  const double sgd = std::sqrt(g * d);
  const double cd = c * sgd;
  const double u1 = ce * sgd;
  const double cw = cd - u1;  // celerity relative to the current
  const double potential = rho * g * hd * hd * SeriesPotentialEnergy();
  const double waveImpulse = rho * std::sqrt(g * hd * hd * hd) * SeriesImpulse();
  const double impulse = waveImpulse + rho * u1 * d;
  const double kinetic =
      rho * g * hd * hd * SeriesKineticEnergy() + u1 * waveImpulse + rho * d * u1 * u1 / 2.0;
  const double volumeFlux = cd * d - impulse / rho;
  // The mean square bed velocity of the wave, checked against the Bernoulli constant; both
  // relative to the current, where the series hold.
  const double bedVelocity2 = g * hd * SeriesBedVelocitySquared();
  const double check = 2.0 * (R_d * g * d - g * d) - cw * cw;
  const double bedTerm = bedVelocity2 - (cd * cd - cw * cw);
  const double flux = cd * (3.0 * kinetic - 2.0 * potential) +
                      bedTerm * (impulse + rho * cd * d) / 2.0 + cd * u1 * rho * volumeFlux;
  // The negated comparisons also catch NaN. A mismatch of more than 25 percent only sets ErrorStr;
  // the flux is returned all the same.
  if (!(bedVelocity2 >= 0.0) || !(std::fabs(check - bedVelocity2) / bedVelocity2 <= 0.25) ||
      !std::isfinite(flux)) {
    ErrorStr = "Error in calculating flux";
  }
  return flux;
}

double CnoidalClass::CalcEtaFourierCoef(int Order) const {
  if (Order <= 0 || Order > 1000000 || !FSolved) return 0.0;
  // Ten samples per cycle of the wanted harmonic, so its period is 10 samples for any Order: Order
  // 3 takes 30 points over one wave. The limit on Order keeps this product within an int.
  const int count = 10 * Order;
  const double period = T * std::sqrt(d / g);
  TDynamicVector series(static_cast<std::size_t>(count));
  // The end of the period is left out, since it repeats the first sample. The crest at time 0
  // makes the record even, so the cosine part carries the amplitude.
  for (int i = 0; i < count; ++i) series[i] = Eta(0.0, i * period / count);
  double cosAmp = 0.0;
  double sinAmp = 0.0;
  FourierCoefficientsAtFrequency(series, 1.0, 10.0, cosAmp, sinAmp);
  return cosAmp;
}
