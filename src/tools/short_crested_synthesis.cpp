/*
 * Linear directional seas are built here by splitting a wave spectrum over direction bins, either
 * as a finished time series or as one filter kernel per bin. DirectionBins gives the bin angles
 * and normalised weights, and PreparePointGrid the wave number, transfer and phase per frequency.
 * Both the series generator and the filter design then loop over bins and frequencies, so that
 * inside the loops just the cosine and sine of the bin angle are new. Functions keep no state
 * between calls, but the noise functions advance the caller's generator, so the order of calls
 * decides which numbers each vector gets.
 */
#include "tools/short_crested_synthesis.h"

#include <cmath>
#include <numbers>
#include <string>

#include "numeric/fir_filter.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/standard_spectra.h"
#include "numeric/tapering.h"
#include "types/errors.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 6.283185307179586;
constexpr double TwoPiSquared = 39.47841760435743;

// A vector shorter than the frequency grid reads as zero past its end, so a spectrum of 100
// entries simply carries no energy from component 100 onwards.
double At(const TDynamicVector& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

void CheckGrid(std::int32_t F, double fs, std::int32_t DirNo) {
  if (F < 1) throw EMarelogError("Invalid transform length: " + std::to_string(F));
  if (DirNo < 1) throw EMarelogError("Invalid number of directions: " + std::to_string(DirNo));
  if (!(std::isfinite(fs) && fs > 0.0)) throw EMarelogError("Invalid sample frequency");
}

// The depth factors of one component: cosh(k(z+h))/sinh(kh), sinh(k(z+h))/sinh(kh) and
// cosh(k(z+h))/cosh(kh), all e^(kz) in deep water.
struct TDepthFactors {
  double C = 0.0, S = 0.0, P = 0.0;
};
// From k h = 500 the exponential replaces ratios whose hyperbolic terms would overflow a double
// near an argument of 710. With k = 50, h = 10 and z = -0.02 the product is exactly 500, so the
// three factors are e^-1, about 0.368. Below that, k h must not be zero, because sinh(k h) is a
// divisor; the grid loops therefore start at component 1.
TDepthFactors DepthFactors(double k, double h, double z) {
  if (k * h >= 500.0) {
    const double e = std::exp(k * z);
    return {e, e, e};
  }
  const double sh = std::sinh(k * h);
  return {std::cosh(k * (z + h)) / sh, std::sinh(k * (z + h)) / sh,
          std::cosh(k * (z + h)) / std::cosh(k * h)};
}

// T without the direction factor (cos or sin theta for codes 1, 2, 4, 5) and psi0.
struct TBaseTransfer {
  double T = 0.0, Psi0 = 0.0;
  int DirectionFactor = 0;  // 0 none, 1 cos theta, 2 sin theta
};
// A negative factor together with Psi0 = -pi/2 stands for a positive cosine, since sin(a - pi/2) =
// -cos a. That is how the time derivatives w, ax and ay follow from components written as sines.
// The second derivative az needs just the minus sign.
TBaseTransfer BaseTransfer(std::int32_t q, double f, const TDepthFactors& d, double RhoG) {
  const double omega = TwoPi * f;
  const double omega2 = TwoPiSquared * f * f;
  switch (q) {
    case 0:
      return {1.0, 0.0, 0};
    case 1:
      return {omega * d.C, 0.0, 1};
    case 2:
      return {omega * d.C, 0.0, 2};
    case 3:
      return {-omega * d.S, -Pi / 2.0, 0};
    case 4:
      return {-omega2 * d.C, -Pi / 2.0, 1};
    case 5:
      return {-omega2 * d.C, -Pi / 2.0, 2};
    case 6:
      return {-omega2 * d.S, 0.0, 0};
    // Both pressures share one transfer; the hydrostatic part that tells them apart is added to
    // code 7 after the inverse transform.
    case 7:
    case 8:
      return {RhoG * d.P, 0.0, 0};
    default:
      return {0.0, 0.0, 0};
  }
}

double ZeroTiny(double v, double limit) { return std::fabs(v) < limit ? 0.0 : v; }

// The per-frequency part of every component of one point: f, k and the base transfer.
struct TPointGrid {
  // Index j stands for the frequency j fs / F in each of the arrays, and entry 0, the mean, stays
  // zero.
  TDynamicVector k, T;
  TDynamicVector Psi0;
  std::vector<int> DirectionFactor;
};
void PreparePointGrid(std::int32_t q, std::int32_t F, double fs, double h, double z, double RhoG,
                      const TDynamicVector* WaveNumbers, TPointGrid& g) {
  const std::int32_t last = F / 2 - 1;
  // F = 8 gives last = 3 and four entries, of which index 0 is unused. F = 1 gives last = -1,
  // where the maximum still leaves one entry and the loop does not run.
  const std::size_t n = static_cast<std::size_t>(std::max(last + 1, 1));
  g.k.assign(n, 0.0);
  g.T.assign(n, 0.0);
  g.Psi0.assign(n, 0.0);
  g.DirectionFactor.assign(n, 0);
  const double df = fs / F;
  for (std::int32_t j = 1; j <= last; ++j) {
    const double f = j * df;
    // A table from the caller saves one LinearWaveLength call per frequency, which pays off when
    // many points share the same grid and depth.
    const double k = WaveNumbers ? At(*WaveNumbers, j) : TwoPi / LinearWaveLength(1.0 / f, h);
    const TBaseTransfer b = BaseTransfer(q, f, DepthFactors(k, h, z), RhoG);
    g.k[j] = k;
    g.T[j] = b.T;
    g.Psi0[j] = b.Psi0;
    g.DirectionFactor[j] = b.DirectionFactor;
  }
}

double DirectionFactor(int which, double c, double s) {
  return which == 1 ? c : which == 2 ? s : 1.0;
}

}  // namespace

// Twenty uniform numbers have mean 10 and variance 20/12, which the offset and the divisor turn
// into 0 and 1. One value costs 20 calls of Uniform. The running sum is rounded to float at each
// step, so summing in double would change the noise a given seed produces.
float GaussianWhiteNoise(TRandomGenerator& Generator) {
  float a = -10.0f;
  for (int i = 0; i < 20; ++i) a = static_cast<float>(a + Generator.Uniform());
  return static_cast<float>(a / std::sqrt(1.6666666666666667));
}

void WhiteNoiseVector(TRandomGenerator& Generator, TDynamicVector& Noise, std::int32_t N) {
  if (N < 0) throw EMarelogError("Invalid number of noise values: " + std::to_string(N));
  Noise.resize(static_cast<std::size_t>(N));
  for (double& v : Noise) v = GaussianWhiteNoise(Generator);
}

void UniformRandomPhases(TRandomGenerator& Generator, std::int32_t N, TDynamicVector& Phases) {
  if (N < 0) throw EMarelogError("Invalid number of random phases");
  Phases.resize(static_cast<std::size_t>(N));
  // A uniform number of 0.75 gives 1.5 pi - pi = pi/2.
  for (double& phase : Phases) phase = 2.0 * Pi * Generator.Uniform() - Pi;
}

void DirectionBins(std::int32_t DirNo, std::int32_t SpreadingType, double Delta, double Theta0,
                   double SpreadingParameter, TDynamicVector& Theta, TDynamicVector& Weight) {
  if (DirNo < 1) throw EMarelogError("Invalid number of directions: " + std::to_string(DirNo));
  Theta.resize(static_cast<std::size_t>(DirNo));
  Weight.resize(static_cast<std::size_t>(DirNo));
  // One bin takes the whole energy without evaluating the spreading function, so the spreading
  // type, width and parameter have no effect here.
  if (DirNo == 1) {
    Theta[0] = Theta0;
    Weight[0] = 1.0;
    return;
  }
  const double dTheta = 2.0 * Delta / DirNo;
  double sum = 0.0;
  for (std::int32_t i = 0; i < DirNo; ++i) {
    // Centres lie half a bin inside the edges: four bins with Delta = pi/2 are pi/4 wide and sit
    // at -3 pi/8, -pi/8, pi/8 and 3 pi/8 from Theta0.
    Theta[i] = (i + 0.5) * dTheta - Delta + Theta0;
    // The normal circular weights are taken relative to their peak, exp(A (cos - 1)): the
    // normalisation cancels, and a large A cannot overflow to infinity.
    const double d = SpreadingType == 1
                         ? std::exp(SpreadingParameter * (std::cos(Theta[i] - Theta0) - 1.0))
                         : LonguetHigginsSpreadingS(Theta[i], Theta0, SpreadingParameter);
    Weight[i] = d;
    sum += d;
  }
  // The negated form also catches a NaN sum. Theta and Weight have already been overwritten when
  // this throws.
  if (!(std::isfinite(sum) && sum > 0.0))
    throw EMarelogError("The directional spreading gives no weight to any direction");
  for (double& w : Weight) w /= sum;
}

void GridWaveNumbers(std::int32_t F, double fs, double h, TDynamicVector& WaveNumbers) {
  CheckGrid(F, fs, 1);
  WaveNumbers.assign(static_cast<std::size_t>(std::max(F / 2, 1)), 0.0);
  const double df = fs / F;
  for (std::int32_t j = 1; j <= F / 2 - 1; ++j)
    WaveNumbers[j] = TwoPi / LinearWaveLength(1.0 / (j * df), h);
}

TComponentTransfer ComponentTransfer(std::int32_t Quantity, double f, double k, double Theta,
                                     double h, double z, double RhoG) {
  const TBaseTransfer b = BaseTransfer(Quantity, f, DepthFactors(k, h, z), RhoG);
  const double c = std::cos(Theta), s = std::sin(Theta);
  TComponentTransfer r;
  // The cosine of pi/2 is about 6e-17 in floating point rather than 0. The limit removes such
  // remainders, so a wave travelling along y gives a u of exactly zero.
  r.T = ZeroTiny(b.T * DirectionFactor(b.DirectionFactor, c, s), 1e-11);
  r.Psi0 = b.Psi0;
  r.kx = ZeroTiny(k * c, 1e-16);
  r.ky = ZeroTiny(k * s, 1e-16);
  return r;
}

// Each pair of bin and frequency is one wave with its own random numbers, added into a shared half
// spectrum. Series is first touched after the transform has succeeded, so a cancelled call leaves
// it as it was.
bool GenerateShortCrestedSeriesIFFT(const TShortCrestedInput& In, const TDynamicVector& S,
                                    const TDynamicMatrix& Randoms, TDynamicVector& Series,
                                    const TDynamicVector* WaveNumbers,
                                    fft_engine::TCancelFlag Cancel) {
  const std::int32_t Method = In.Method, NOut = In.NOut, F = In.F;
  const auto& [Quantity, fs, h, Theta0, x, y, z, RhoG] = In.Point;
  const auto& [DirNo, SpreadingType, Delta, SpreadingParameter] = In.Spreading;
  CheckGrid(F, fs, DirNo);
  if (NOut < 0) throw EMarelogError("Invalid number of samples: " + std::to_string(NOut));
  if (static_cast<std::int64_t>(Randoms.size()) < DirNo)
    throw EMarelogError("Too few rows of random numbers for the directions");
  TDynamicVector theta, weight;
  DirectionBins(DirNo, SpreadingType, Delta, Theta0, SpreadingParameter, theta, weight);
  TPointGrid g;
  PreparePointGrid(Quantity, F, fs, h, z, RhoG, WaveNumbers, g);
  const double df = fs / F;
  const std::int32_t last = F / 2 - 1;
  // The transform is linear: the bins' spectra are summed and transformed once, which is the sum
  // of the bins' transforms.
  TDynamicVectorComplex X(static_cast<std::size_t>(F / 2 + 1));
  for (std::int32_t i = 0; i < DirNo; ++i) {
    if (Cancel.Set()) return false;
    const TDynamicVector& row = Randoms[i];
    const double c = std::cos(theta[i]), s = std::sin(theta[i]);
    for (std::int32_t j = 1; j <= last; ++j) {
      const double density = At(S, j);
      // Written as a negation so that a NaN density is skipped like a zero or negative one.
      if (!(density > 0.0)) continue;
      const double T = ZeroTiny(g.T[j] * DirectionFactor(g.DirectionFactor[j], c, s), 1e-11);
      if (T == 0.0) continue;
      const double kx = ZeroTiny(g.k[j] * c, 1e-16), ky = ZeroTiny(g.k[j] * s, 1e-16);
      // The inverse transform doubles this amplitude. With T = 1, density 0.004, weight 1 and df =
      // 0.015625, a is 0.00559 and the wave amplitude 0.01118; half its square is 6.25e-5, which
      // is density times df.
      const double a = T * std::sqrt(density / 2.0 * weight[i] * df);
      const double psi = g.Psi0[j] - kx * x - ky * y;
      if (Method == 0) {
        const double phi = At(row, j);
        X[j].re += a * std::sin(phi + psi);
        X[j].im += -a * std::cos(phi + psi);
      } else {
        const double alpha = At(row, 2 * static_cast<std::size_t>(j));
        const double beta = At(row, 2 * static_cast<std::size_t>(j) + 1);
        // The squared modulus becomes r^2 (alpha^2 + beta^2), which averages a^2 for unit-variance
        // factors. Component amplitudes therefore vary at random here, while method 0 fixes them
        // and randomises just the phase.
        const double r = a / std::sqrt(2.0);
        const double cp = std::cos(psi), sp = std::sin(psi);
        X[j].re += r * (alpha * cp + beta * sp);
        X[j].im += -r * (beta * cp - alpha * sp);
      }
    }
  }
  X[0] = {0.0, 0.0};
  X[F / 2] = {0.0, 0.0};
  TDynamicVector block(static_cast<std::size_t>(F));
  if (!fft_engine::ExecuteRealInverse(*fft_engine::GetRealPlan(static_cast<std::size_t>(F)),
                                      X.data(), block.data(), 1.0, Cancel))
    return false;
  Series.resize(static_cast<std::size_t>(NOut));
  for (std::int32_t n = 0; n < NOut; ++n) {
    // With F = 256, sample 600 is block[88].
    Series[n] = block[n % F];
    // The depth z is negative below the surface, so the subtraction adds pressure: z = -0.4 with
    // RhoG = 9816 gives 3926.4.
    if (Quantity == 7) Series[n] -= RhoG * z;
  }
  return true;
}

void DesignShortCrestedWhiteNoiseFilters(const TSamplingPoint& Point,
                                         const TDirectionalSpreading& Spreading, std::int32_t NF,
                                         const TDynamicVector& S, TDynamicMatrix& Filters,
                                         const TDynamicVector* WaveNumbers) {
  const auto& [Quantity, fs, h, Theta0, x, y, z, RhoG] = Point;
  const auto& [DirNo, SpreadingType, Delta, SpreadingParameter] = Spreading;
  CheckGrid(NF, fs, DirNo);
  TDynamicVector theta, weight;
  DirectionBins(DirNo, SpreadingType, Delta, Theta0, SpreadingParameter, theta, weight);
  TPointGrid g;
  PreparePointGrid(Quantity, NF, fs, h, z, RhoG, WaveNumbers, g);
  const double df = fs / NF;
  // This factor lets noise of unit variance reproduce the variance of the spectrum; 256 taps give
  // 16.
  const double scale = std::sqrt(static_cast<double>(NF));
  Filters.resize(static_cast<std::size_t>(DirNo));
  TDynamicVectorComplex R(static_cast<std::size_t>(NF));
  for (std::int32_t i = 0; i < DirNo; ++i) {
    const double c = std::cos(theta[i]), s = std::sin(theta[i]);
    // One buffer serves the bins in turn. Index 0 and the entries from NF / 2 up are not written
    // below and must be zero for a one-sided response.
    for (auto& v : R) v = {0.0, 0.0};
    for (std::int32_t j = 1; j <= NF / 2 - 1; ++j) {
      const double density = At(S, j);
      if (!(density > 0.0)) continue;
      const double T = ZeroTiny(g.T[j] * DirectionFactor(g.DirectionFactor[j], c, s), 1e-11);
      const double kx = ZeroTiny(g.k[j] * c, 1e-16), ky = ZeroTiny(g.k[j] * s, 1e-16);
      const double A = std::sqrt(density / 2.0 * weight[i] * df) * T;
      const double psi = g.Psi0[j] - kx * x - ky * y;
      R[j] = {A * std::cos(psi), A * std::sin(psi)};
    }
    TDynamicVector& row = Filters[i];
    row.assign(static_cast<std::size_t>(NF), 0.0);
    ResponseToFIRKernel(R, NF, row);
    for (double& tap : row) tap *= scale;
    // The taper acts on taps, not on the response, so it has to follow ResponseToFIRKernel.
    CosineTaperZeroMean(0.1, row);
  }
}
