/*
 * Evaluates wave spectral densities at one frequency and directional spreading functions at one
 * direction, and raises EMarelogError where the parameters give no finite value. The composite
 * spectra build on simpler ones: TMA scales JONSWAP by a depth factor, and the two-peaked forms
 * first derive the parameters of two components and then add their densities. The normalisation
 * routines sum a spectrum over a frequency grid and return a factor that the caller has to apply.
 * A tabulated spectrum is read once by LoadSpectrumFromFile and then interpolated by
 * UserDefinedSpectrum. Gravity comes from a shared setting that is read again on each evaluation
 * that needs it.
 */
#include "numeric/standard_spectra.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "numeric/incomplete_gamma.h"
#include "numeric/linear_wave_theory.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;

double G() { return GravityAcc.load(std::memory_order_relaxed); }

// Stops only NaN and infinity; a finite negative value passes through.
double Checked(const char* routine, double value) {
  if (!std::isfinite(value)) {
    throw EMarelogError(std::string(routine) + ": the parameters give no finite density");
  }
  return value;
}

void CheckPositive(const char* routine, const char* what, double value) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // rejected too.
  if (!(value > 0.0) || !std::isfinite(value)) {
    throw EMarelogError(std::string(routine) + ": " + what + " must be greater than 0");
  }
}

// The exponent is 1 at the peak (ratio 1), giving gamma, and falls to 0 away from it, giving 1.
// With gamma 3.3 and sigma 0.07, a ratio of 1.07 gives 3.3^exp(-0.5), about 2.06.
double PeakEnhancement(double gamma, double ratio, double sigma) {
  return std::pow(gamma, std::exp(-(ratio - 1.0) * (ratio - 1.0) / (2.0 * sigma * sigma)));
}

}  // namespace

double PiersonMoskowitzSpectrumFromWind(double U, double f) {
  if (f <= 0.0) return 0.0;
  const double g = G();
  const double d = 0.0081 * g * g * std::pow(kTwoPi, -4.0) * std::pow(f, -5.0) *
                   std::exp(-0.74 * std::pow(g / (kTwoPi * U * f), 4.0));
  return Checked("PiersonMoskowitzSpectrumFromWind", d);
}

// The area under the curve is 0.3125 / (4 x 1.25) Hm0^2 = Hm0^2 / 16, so 4 sqrt(m0) returns Hm0.
double PiersonMoskowitzSpectrum(double Hm0, double Tp, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("PiersonMoskowitzSpectrum", "the peak period", Tp);
  const double fp = 1.0 / Tp;
  const double d = 0.3125 * Hm0 * Hm0 * std::pow(fp, 4.0) * std::pow(f, -5.0) *
                   std::exp(-1.25 * std::pow(fp / f, 4.0));
  return Checked("PiersonMoskowitzSpectrum", d);
}

double JonswapSpectrumFromWind(double U, double Fetch, double Gamma, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("JonswapSpectrumFromWind", "the wind speed", U);
  CheckPositive("JonswapSpectrumFromWind", "the fetch", Fetch);
  const double g = G();
  // Dimensionless fetch; the 1000 means Fetch is in kilometres when U is in m/s. U = 20 and Fetch
  // = 100 with g = 9.81 give X = 2452.5, alpha about 0.0136 and a peak near 0.131 Hz.
  const double X = 1000.0 * g * Fetch / (U * U);
  const double alpha = 0.076 * std::pow(X, -0.22);
  const double fpw = 3.5 * g * std::pow(X, -0.33) / U;
  const double sigma = f <= fpw ? 0.07 : 0.09;
  const double d = alpha * g * g * std::pow(kTwoPi, -4.0) * std::pow(f, -5.0) *
                   std::exp(-1.25 * std::pow(fpw / f, 4.0)) *
                   PeakEnhancement(Gamma, f / fpw, sigma);
  return Checked("JonswapSpectrumFromWind", d);
}

double JonswapSpectrum(double Hs, double Tp, double Gamma, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("JonswapSpectrum", "the peak period", Tp);
  const double fp = 1.0 / Tp;
  const double sigma = f <= fp ? 0.07 : 0.09;
  // Lowers the level as Gamma raises the peak, so that the area stays close to Hs^2 / 16. Gamma 1
  // gives 0.3123, nearly the 0.3125 of PiersonMoskowitzSpectrum; Gamma 3.3 gives 0.204.
  const double beta = 0.0624 / (0.23 + 0.0336 * Gamma - 0.185 / (1.9 + Gamma));
  const double d = beta * Hs * Hs * std::pow(fp, 4.0) * std::pow(f, -5.0) *
                   std::exp(-1.25 * std::pow(fp / f, 4.0)) * PeakEnhancement(Gamma, f / fp, sigma);
  return Checked("JonswapSpectrum", d);
}

// Solves e tanh(x e) = 1 by Newton steps from the deep-water value e = 1. With x = omega^2 h / g
// this is the linear dispersion relation, where e is the wave number divided by omega^2 / g and x
// e is kh. For x = 1 the first step gives 1.2018, already close to the root 1.1997.
double TMADimensionlessWaveNumber(double x) {
  CheckPositive("TMADimensionlessWaveNumber", "the depth parameter", x);
  double e = 1.0;
  for (int pass = 0; pass < 1000; ++pass) {
    const double t = std::tanh(x * e);
    const double next = e - (e * t - 1.0) / (t + e * x * (1.0 - t * t));
    const bool done = std::fabs(next - e) / next <= 1e-4;
    e = next;
    if (done) return Checked("TMADimensionlessWaveNumber", e);
  }
  throw EMarelogError("TMADimensionlessWaveNumber: the wave number did not converge");
}

double TMASpectrum(double Hs, double Tp, double Gamma, double h, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("TMASpectrum", "the water depth", h);
  const double x = (kTwoPi * f) * (kTwoPi * f) * h / G();
  const double e = TMADimensionlessWaveNumber(x);
  const double kh = x * e;
  // The depth factor tends to 1 in deep water and is about 0.48 at x = 1. Above 2 kh = 500 the
  // sinh term is negligible, and leaving it out keeps sinh from overflowing.
  const double phi =
      2.0 * kh < 500.0 ? 1.0 / (e * e * (1.0 + 2.0 * kh / std::sinh(2.0 * kh))) : 1.0 / (e * e);
  return Checked("TMASpectrum", JonswapSpectrum(Hs, Tp, Gamma, f) * phi);
}

// Returns the factor that brings the area under TMASpectrum to Hs^2 / 16. Density is proportional
// to Hs^2, so the sum for Hs = 1 against 0.0625 serves any height. The grid runs to ten times the
// peak frequency; its first point, f = 0, adds nothing.
double TMASpectrumNormalisation(double Tp, double Gamma, double h) {
  CheckPositive("TMASpectrumNormalisation", "the peak period", Tp);
  const double D = 10.0 / (4096.0 * Tp);
  double sum = 0.0;
  for (int i = 0; i < 4096; ++i) sum += TMASpectrum(1.0, Tp, Gamma, h, i * D) * D;
  if (!(sum > 0.0)) throw EMarelogError("TMASpectrumNormalisation: the spectrum has no energy");
  return Checked("TMASpectrumNormalisation", 0.0625 / sum);
}

double FRFSpectrum(double Hm0, double Tp, double Gamma, double h, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("FRFSpectrum", "the peak period", Tp);
  const double g = G();
  const double k = kTwoPi / LinearWaveLength(1.0 / f, h);
  const double kh = k * h;
  double cg = 0.0;
  // Beyond kh = 20 tanh(kh) equals 1 in double precision, so the group velocity is half the phase
  // speed; this branch also keeps the products of E below from overflowing.
  if (kh > 20.0) {
    cg = g / (2.0 * std::sqrt(g * k));
  } else {
    // Group velocity as the derivative of omega = sqrt(g k tanh(kh)) with respect to k, with
    // tanh(kh) written as (E - 1) / (E + 1).
    const double E = std::exp(2.0 * kh);
    cg = ((2.0 * kh * E + E - 1.0) * g / std::sqrt(4.0 * k * (E - 1.0) * (E + 1.0) * g)) -
         E * std::sqrt(g * k * (E - 1.0)) * h / std::pow(E + 1.0, 1.5);
  }
  const double fp = 1.0 / Tp;
  const double sigma = f <= fp ? 0.115 : 0.114;
  const double d = 0.0029 * std::pow(k, -2.5) / cg * std::exp(-1.25 * std::pow(Tp * f, -4.0)) *
                   PeakEnhancement(Gamma, Tp * f, sigma);
  return Checked("FRFSpectrum", d);
}

double FRFSpectrumNormalisation(double Hm0, double Tp, double Gamma, double h) {
  CheckPositive("FRFSpectrumNormalisation", "the peak period", Tp);
  const double D = 10.0 / (4096.0 * Tp);
  double sum = 0.0;
  for (int i = 0; i < 4096; ++i) sum += FRFSpectrum(Hm0, Tp, Gamma, h, i * D) * D;
  if (!(sum > 0.0)) throw EMarelogError("FRFSpectrumNormalisation: the spectrum has no energy");
  // The target area is Hm0^2 / 16, for example 0.25 for Hm0 = 2, so unlike the TMA factor this one
  // holds for a single wave height.
  return Checked("FRFSpectrumNormalisation", Hm0 * Hm0 / 16.0 / sum);
}

namespace {
// The area is a H^2 / (4 b) and the peak lies at T f = (4 b / 5)^(1/4), so a and b together decide
// which height and period H and T stand for. Only b = 1.25 makes T the peak period.
double BretschneiderForm(const char* routine, double a, double b, double H, double T, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive(routine, "the period", T);
  return Checked(routine, a * H * H * std::pow(T, -4.0) * std::pow(f, -5.0) *
                              std::exp(-b / std::pow(T * f, 4.0)));
}
}  // namespace

double BretschneiderSpectrum(double H, double T, double f) {
  return BretschneiderForm("BretschneiderSpectrum", 0.3125, 1.25, H, T, f);
}
// With b = 1.03 the peak lies at about 0.95 / T; the area is still close to H^2 / 16.
double BretschneiderMitsuyasiSpectrum(double H, double T, double f) {
  return BretschneiderForm("BretschneiderMitsuyasiSpectrum", 0.257, 1.03, H, T, f);
}
// With b = 0.75 the peak lies at about 0.88 / T, and 4 sqrt(m0) is about 1.05 H.
double ModifiedBretschneiderMitsuyasiSpectrum(double H, double T, double f) {
  return BretschneiderForm("ModifiedBretschneiderMitsuyasiSpectrum", 0.205, 0.75, H, T, f);
}

// Zero height returns before the period is checked. TorsethaugenHaverSpectrum relies on this,
// because a component without height can come with a period of 0.
double GeneralizedGammaSpectrum(double Hm0, double Tp, double Gamma, double N, double M, double f) {
  // Undefined at f = 0 (0 times infinity); the density tends to 0 there.
  if (f <= 0.0 || Hm0 == 0.0) return 0.0;
  const char* routine = "GeneralizedGammaSpectrum";
  CheckPositive(routine, "the peak period", Tp);
  CheckPositive(routine, "M", M);
  // Makes the area Hm0^2 / 16 without peak enhancement; N = M = 4 gives 4 / GammaFunction(0.75),
  // about 3.26.
  double C = M / (std::pow(N / M, -(N - 1.0) / M) * GammaFunction((N - 1.0) / M));
  if (Gamma >= 1.0) {
    const double B =
        (2.2 * std::pow(M, -3.3) + 0.57) * std::pow(N, 0.53 - 0.58 * std::pow(M, 0.37)) + 0.94 -
        1.04 * std::pow(M, -1.9);
    // Compensates for the area the enhancement adds: for N = M = 4 it is 1 at Gamma = 1 and about
    // 0.72 at 3.3. Below 1 the logarithm is negative and its fractional power undefined, hence the
    // condition above.
    const double a =
        (1.0 + 4.1 * std::pow(N - 2.0 * std::pow(M, 0.28) + 5.3, 0.96 - 1.45 * std::pow(M, 0.1)) *
                   std::pow(std::log(Gamma), B)) /
        Gamma;
    // A negative base under a fractional power gives NaN; C then keeps its unenhanced value.
    if (!std::isnan(a)) C *= a;
  }
  const double x = Tp * f;
  const double sigma = f <= 1.0 / Tp ? 0.07 : 0.09;
  const double d = Hm0 * Hm0 / 16.0 * Tp * C * std::pow(x, -N) *
                   std::exp(-(N / M) * std::pow(x, -M)) * PeakEnhancement(Gamma, x, sigma);
  return Checked(routine, d);
}

// Has no cut-off at f = 0: the Gaussian tail continues there, and the area Hm0^2 / 16 is that of
// the whole curve.
double GaussianSwellSpectrum(double Hm0, double Tp, double Sigma, double f) {
  CheckPositive("GaussianSwellSpectrum", "the peak period", Tp);
  CheckPositive("GaussianSwellSpectrum", "sigma", Sigma);
  const double d = Hm0 * Hm0 / (16.0 * Sigma * std::sqrt(kTwoPi)) *
                   std::exp(-(f - 1.0 / Tp) * (f - 1.0 / Tp) / (2.0 * Sigma * Sigma));
  return Checked("GaussianSwellSpectrum", d);
}

double TopHatSpectrum(double Hm0, double Fc, double Bandwidth, double f) {
  CheckPositive("TopHatSpectrum", "the bandwidth", Bandwidth);
  // Both edges are excluded. Hm0 = 2, Fc = 0.1 and Bandwidth = 0.02 give 12.5 strictly between
  // 0.09 and 0.11, and 0 elsewhere.
  if (Fc - Bandwidth / 2.0 < f && f < Fc + Bandwidth / 2.0) {
    return Checked("TopHatSpectrum", Hm0 * Hm0 / (16.0 * Bandwidth));
  }
  return 0.0;
}

// Splits the sea into two components with H1^2 + H2^2 = Hs^2, the first at Tp. Tpf decides which
// branch applies; at Tp = Tpf both give H1 = Hs, H2 = 0 and the same Gamma1, so the total does not
// jump there although Tp2 does.
void TorsethaugenHaverParameters(double Hs, double Tp, double& H1, double& H2, double& Tp1,
                                 double& Tp2, double& Gamma1, double& Gamma2) {
  constexpr double af = 6.6, third = 0.33333333333333, Tlu = 2.0, Tu = 25.0, a10 = 0.7, a1 = 0.5,
                   kg = 35.0, b1 = 2.0, a20 = 0.6, a2 = 0.3, a3 = 6.0;
  const double g = G();
  const double Tpf = af * std::pow(Hs, third);
  Tp1 = Tp;
  Gamma2 = 1.0;
  if (Tp <= Tpf) {
    // For Hs = 8 and Tp = 10, Tpf is 13.2 and el about 0.42, so Rw is about 0.85, H1 6.77, H2 4.26
    // and Tp2 15.2.
    double el = (Tpf - Tp) / (Tpf - Tlu * std::sqrt(Hs));
    if (!(el > 0.0)) el = 0.0;
    if (el > 1.0) el = 1.0;
    const double Rw = (1.0 - a10) * std::exp(-(el / a1) * (el / a1)) + a10;
    H1 = Rw * Hs;
    Gamma1 = kg * std::pow(kTwoPi / g * H1 / (Tp * Tp), 6.0 / 7.0);
    H2 = std::sqrt(1.0 - Rw * Rw) * Hs;
    Tp2 = Tpf + b1;
  } else {
    // Clamped to 0..1, so periods beyond Tu share the same split. Hs = 8 and Tp = 20 give eu about
    // 0.58, H1 4.88 and H2 6.34.
    double eu = (Tp - Tpf) / (Tu - Tpf);
    if (!(eu > 0.0)) eu = 0.0;
    if (eu > 1.0) eu = 1.0;
    const double Rs = (1.0 - a20) * std::exp(-(eu / a2) * (eu / a2)) + a20;
    H1 = Rs * Hs;
    Gamma1 = kg * std::pow(kTwoPi / g * Hs / (Tpf * Tpf), 6.0 / 7.0) * (1.0 + a3 * eu);
    H2 = std::sqrt(1.0 - Rs * Rs) * Hs;
    Tp2 = af * std::pow(H2, third);
  }
}

double TorsethaugenHaverSpectrum(double Hs, double Tp, double f) {
  double H1, H2, Tp1, Tp2, G1, G2;
  TorsethaugenHaverParameters(Hs, Tp, H1, H2, Tp1, Tp2, G1, G2);
  return GeneralizedGammaSpectrum(H1, Tp1, G1, 4, 4, f) +
         GeneralizedGammaSpectrum(H2, Tp2, G2, 4, 4, f);
}

double OchiHubble1PSpectrum(double Hs, double Fp, double Lambda, double f) {
  if (f <= 0.0) return 0.0;
  CheckPositive("OchiHubble1PSpectrum", "lambda", Lambda);
  // This c puts the maximum at Fp for any Lambda. Lambda = 1 gives c = 1.25 and reduces the
  // density to the form of PiersonMoskowitzSpectrum.
  const double c = (4.0 * Lambda + 1.0) / 4.0;
  const double d = Hs * Hs / 4.0 * std::pow(c * std::pow(Fp, 4.0), Lambda) /
                   (GammaFunction(Lambda) * std::pow(f, 4.0 * Lambda + 1.0)) *
                   std::exp(-c * std::pow(Fp / f, 4.0));
  return Checked("OchiHubble1PSpectrum", d);
}

void OchiHubble2PParameters(double Hs, double& Hs1, double& Hs2, double& Fp1, double& Fp2,
                            double& Lambda1, double& Lambda2) {
  Hs1 = 0.84 * Hs;
  // Keeps the energy: the squares of the two heights add up to Hs^2, so Hs2 is about 0.54 Hs.
  Hs2 = std::sqrt(Hs * Hs - Hs1 * Hs1);
  // Division by 2 pi turns angular frequencies into Hz; Hs = 4 gives peaks near 0.093 and 0.157
  // Hz.
  Fp1 = 0.7 * std::exp(-0.046 * Hs) / kTwoPi;
  Fp2 = 1.15 * std::exp(-0.039 * Hs) / kTwoPi;
  Lambda1 = 3.0;
  Lambda2 = 1.54 * std::exp(-0.062 * Hs);
}

double OchiHubble2PSpectrum(double Hs, double f) {
  double Hs1, Hs2, Fp1, Fp2, L1, L2;
  OchiHubble2PParameters(Hs, Hs1, Hs2, Fp1, Fp2, L1, L2);
  return OchiHubble1PSpectrum(Hs1, Fp1, L1, f) + OchiHubble1PSpectrum(Hs2, Fp2, L2, f);
}

// Interpolates linearly between rows, which must be in ascending order of frequency. HeightScale
// is squared because density goes with height squared: rows (0.1, 2) and (0.2, 4) at f = 0.15 with
// scale 2 give 12.
double UserDefinedSpectrum(double f, double HeightScale, const TDynamicMatrix& Table) {
  if (Table.empty()) return 0.0;
  for (const auto& row : Table) {
    if (row.size() < 2)
      throw EMarelogError("UserDefinedSpectrum: a table row has fewer than two values");
  }
  const std::size_t count = Table.size();
  if (f > Table[count - 1][0]) return 0.0;
  std::size_t i = 0;
  while (f > Table[i][0] && i < count - 1) ++i;
  // At or below the first frequency the density is 0. Past this test f0 < f <= f1 holds, so
  // repeated frequencies cannot cause a division by 0.
  if (i == 0) return 0.0;
  const double f0 = Table[i - 1][0], f1 = Table[i][0];
  const double s0 = Table[i - 1][1], s1 = Table[i][1];
  return Checked("UserDefinedSpectrum",
                 (s1 * (f - f0) + s0 * (f1 - f)) / (f1 - f0) * HeightScale * HeightScale);
}

// Reports failure through ErrorMsg with an empty Table, never with part of the rows. Columns after
// the second are ignored.
void LoadSpectrumFromFile(const std::string& FileName, TDynamicMatrix& Table,
                          std::string& ErrorMsg) {
  Table.clear();
  ErrorMsg.clear();
  const std::string notFound =
      "No spectrum found in file " + FileName +
      ". Remember no header lines allowed in file. File should at least contain two columns "
      "(with the first two being frequency & spectral density)";
  std::ifstream in(FileName, std::ios::binary);
  if (!in) {
    ErrorMsg = notFound;
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string a, b;
    if (!(fields >> a)) continue;  // a blank line holds no row
    fields >> b;
    const auto f = TryStrToFloat(a);
    const auto s = TryStrToFloat(b);
    if (!f || !s || !std::isfinite(*f) || !std::isfinite(*s)) {
      Table.clear();
      ErrorMsg = notFound;
      return;
    }
    Table.push_back({*f, *s});
  }
  // getline also stops on a read error, which must not pass for the end of the file.
  if (in.bad()) {
    Table.clear();
    ErrorMsg = notFound;
    return;
  }
  if (Table.empty()) ErrorMsg = "No spectrum data in file";
}

double GaussianSpreadingFunction(double Theta, double Theta0, double Sigma) {
  CheckPositive("GaussianSpreadingFunction", "sigma", Sigma);
  // The difference is not wrapped, so the caller has to pass both angles on the same turn.
  const double d = Theta - Theta0;
  return Checked("GaussianSpreadingFunction",
                 std::exp(-d * d / (2.0 * Sigma * Sigma)) / (std::sqrt(kTwoPi) * Sigma));
}

double LonguetHigginsSpreadingS(double Theta, double Theta0, double s) {
  const double d = Theta - Theta0;
  // Logarithms of the gamma function keep large s from overflowing. At s = 0 the factor is 1 / (2
  // pi), the uniform density over the circle.
  const double c = std::exp((2.0 * s - 1.0) * std::numbers::ln2 + 2.0 * LnGamma(s + 1.0) -
                            LnGamma(2.0 * s + 1.0)) /
                   kPi;
  return Checked("LonguetHigginsSpreadingS", c * std::pow(std::fabs(std::cos(d / 2.0)), 2.0 * s));
}

double LonguetHigginsSpreadingS1(double Theta, double Theta0, double s1) {
  const double d = Theta - Theta0;
  const double c = std::exp(LnGamma(s1 + 1.0) - LnGamma(s1 + 0.5)) / kPi;
  return Checked("LonguetHigginsSpreadingS1", c * std::pow(std::cos(d), 2.0 * s1));
}

// Not normalised: the value at Theta0 is e^A, about 148 for A = 5. Above A of about 709 it
// overflows there and raises.
double NormalCircularSpreading(double Theta, double Theta0, double A) {
  return Checked("NormalCircularSpreading", std::exp(A * std::cos(Theta - Theta0)));
}
