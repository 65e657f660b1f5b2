/*
 * Builds the time series of one wave quantity at one point, by three routes. The regular
 * generators solve the wave once for its length, current and discharge, then evaluate the
 * kinematics sample by sample and pick the wanted quantity by code. The irregular route turns
 * spectral lines into complex coefficients through the linear transfer from elevation to the
 * quantity, and one real inverse FFT sums them. The filter design uses the same transfer but makes
 * an FIR kernel of it. Random draws take their state from a generator object, so equal seeds give
 * equal draws whatever other threads do.
 */
#include "numeric/synthesis.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>

#include "numeric/complex_fft.h"
#include "numeric/fft_engine.h"
#include "numeric/fir_filter.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stokes5.h"
#include "numeric/stream_function.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The codes are the same as in LineTransfer, so the two switches must change together. An unknown
// code yields zero rather than an error.
double Select(std::int32_t code, const TWaveKinematics& k) {
  switch (code) {
    case 0:
      return k.Eta;
    case 1:
      return k.u;
    case 2:
      return k.v;
    case 3:
      return k.w;
    case 4:
      return k.ax;
    case 5:
      return k.ay;
    case 6:
      return k.az;
    case 7:
      return k.p;
    case 8:
      return k.pd;
    default:
      return 0.0;
  }
}

void CheckCount(std::int32_t count, double fs) {
  if (count < 0) throw EMarelogError("Invalid number of samples: " + std::to_string(count));
  // Infinity and NaN are rejected along with zero and negative values, because the sample index is
  // divided by fs. A count of zero passes and gives an empty series.
  if (!(std::isfinite(fs) && fs > 0.0)) throw EMarelogError("Invalid sample frequency");
}

// The phase acts as a time shift: with T = 5 s and Phase = pi / 2, sample 0 is taken at 1.25 s, a
// quarter period.
double SampleTime(std::int32_t i, double fs, double Phase, double T) {
  return i / fs + Phase * T / (2.0 * Pi);
}

// Linear transfer of elevation to the quantity at one line: amplitude J and phase offset.
struct TTransfer {
  // kx and ky are the wave number components; the callers subtract kx * x + ky * y from the phase
  // to move the line to the point.
  double J = 0.0, Offset = 0.0, kx = 0.0, ky = 0.0;
};

TTransfer LineTransfer(std::int32_t code, double f, double h, double Direction, double z,
                       double SpecificWeight) {
  TTransfer r;
  const double k = 2.0 * Pi / LinearWaveLength(1.0 / f, h);
  const double omega = 2.0 * Pi * f;
  r.kx = k * std::cos(Direction);
  r.ky = k * std::sin(Direction);
  // cos(pi / 2) comes out near 6e-17 instead of zero, so a wave along the y axis could otherwise
  // keep a spurious dependence on x.
  if (std::fabs(r.kx) < 1e-16) r.kx = 0.0;
  if (std::fabs(r.ky) < 1e-16) r.ky = 0.0;
  double C, S, P;
  // cosh and sinh overflow a double near an argument of 710. In water this deep the three ratios
  // all tend to exp(k * z), which needs no large intermediate values.
  if (k * h >= 500.0) {
    C = S = P = std::exp(k * z);
  } else {
    C = std::cosh(k * (z + h)) / std::sinh(k * h);
    S = std::sinh(k * (z + h)) / std::sinh(k * h);
    P = std::cosh(k * (z + h)) / std::cosh(k * h);
  }
  switch (code) {
    case 0:
      r.J = 1.0;
      break;
    case 1:
      r.J = omega * std::cos(Direction) * C;
      break;
    case 2:
      r.J = omega * std::sin(Direction) * C;
      break;
    case 3:
      r.J = -omega * S;
      r.Offset = -Pi / 2.0;
      break;
    case 4:
      r.J = -omega * omega * std::cos(Direction) * C;
      r.Offset = -Pi / 2.0;
      break;
    case 5:
      r.J = -omega * omega * std::sin(Direction) * C;
      r.Offset = -Pi / 2.0;
      break;
    case 6:
      r.J = -omega * omega * S;
      break;
    case 7:
    case 8:
      r.J = SpecificWeight * P;
      break;
    default:
      r.J = 0.0;
      break;
  }
  return r;
}

// A spectrum or random vector shorter than the lines asked for reads as zero instead of past its
// end.
double At(const TDynamicVector& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; }

}  // namespace

void TRandomGenerator::ReseedFromClock() {
  static std::atomic<std::uint32_t> counter{0};
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // The multiplier is odd, so different counter values stay different modulo 2^32. Two calls that
  // read the same clock tick therefore still get different states. Relaxed order is enough, as
  // only the uniqueness of the count matters.
  const std::uint32_t mixed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32)) ^
                              (counter.fetch_add(1, std::memory_order_relaxed) * 2654435761u);
  FState = mixed;
}

void RandomPhases(TRandomGenerator& Generator, std::int32_t N, std::int32_t& Seed,
                  TDynamicVector& Phases) {
  if (N < 0) throw EMarelogError("Invalid number of random phases");
  Generator.ReseedFromClock();
  // The state is read before the first draw; read later, it would not reproduce the phases. The
  // cast to signed and back in RandomPhasesFromSeed keeps the 32 bits.
  Seed = static_cast<std::int32_t>(Generator.State());
  Phases.resize(static_cast<std::size_t>(N));
  for (double& phase : Phases) phase = 2.0 * Pi * Generator.Uniform() - Pi;
}

void RandomPhasesFromSeed(std::int32_t N, std::int32_t Seed, TDynamicVector& Phases) {
  if (N < 0) throw EMarelogError("Invalid number of random phases");
  TRandomGenerator generator(static_cast<std::uint32_t>(Seed));
  Phases.resize(static_cast<std::size_t>(N));
  for (double& phase : Phases) phase = 2.0 * Pi * generator.Uniform() - Pi;
}

float GaussianNoise(TRandomGenerator& Generator) {
  // Twenty uniform numbers have mean 10 and variance 20 / 12 = 1.6667, hence the start at -10 and
  // the divisor below. The result cannot go beyond about 7.75 in size.
  float sum = -10.0f;
  for (int i = 0; i < 20; ++i) sum = static_cast<float>(sum + Generator.Uniform());
  return static_cast<float>(sum / std::sqrt(1.6666666666666667));
}

void GenerateRegularLinear(const TRegularWaveInput& In, TRegularWaveResult& Out,
                           TDynamicVector& Series) {
  // The names bind by position to the fields of TSamplingPoint, so reordering those fields
  // silently changes their meaning here and in the other functions that unpack a point.
  const auto& [Code, fs, h, Direction, x, y, z, SpecificWeight] = In.Point;
  const std::int32_t Count = In.Count;
  const double H = In.H, T = In.T, Phase = In.Phase;
  const std::int32_t Stretching = In.Stretching;
  // Working copies: the solver completes the pair of current and discharge in place while the
  // input stays unchanged.
  double U = In.U, Q = In.Q;
  CheckCount(Count, fs);
  Series.resize(static_cast<std::size_t>(Count));
  double L = 0.0;
  LinearWaveLengthAndCurrent(T, h, H, Stretching, In.DischargeGiven, U, Q, L);
  Out.U = U;
  Out.Q = Q;
  Out.Failed = false;
  const double density = SpecificWeight / GravityAcc;
  const TLinearWave wave{H, T, Direction, h, U, density, Stretching};
  for (std::int32_t i = 0; i < Count; ++i) {
    Series[i] = Select(Code, LinearKinematics(wave, {x, y, z, SampleTime(i, fs, Phase, T)}));
  }
}

void GenerateRegularStoke5(const TRegularWaveInput& In, TRegularWaveResult& Out,
                           TDynamicVector& Series) {
  const auto& [Code, fs, h, Direction, x, y, z, SpecificWeight] = In.Point;
  const std::int32_t Count = In.Count;
  const double H = In.H, T = In.T, Phase = In.Phase;
  double U = In.U, Q = In.Q;
  CheckCount(Count, fs);
  Series.resize(static_cast<std::size_t>(Count));
  double L = 0.0, lambda = 0.0;
  Stoke5WaveLengthAndCurrent(T, h, H, In.DischargeGiven, U, Q, L, lambda, false);
  Out.U = U;
  Out.Q = Q;
  // Written as a negation so that a NaN length also counts as failure. Series already has its full
  // size at this point.
  Out.Failed = !(L > 0.0);
  if (Out.Failed) return;
  const double density = SpecificWeight / GravityAcc;
  const TStoke5Wave wave{T, Direction, L, lambda, h, U, density};
  for (std::int32_t i = 0; i < Count; ++i) {
    Series[i] = Select(Code, Stoke5Kinematics(wave, {x, y, z, SampleTime(i, fs, Phase, T)}));
  }
}

void GenerateRegularStreamFunction(const TRegularWaveInput& In, TRegularWaveResult& Out,
                                   TDynamicVector& Series) {
  const auto& [Code, fs, h, Direction, x, y, z, SpecificWeight] = In.Point;
  const std::int32_t Count = In.Count, Order = In.Order;
  const double H = In.H, T = In.T, Phase = In.Phase;
  CheckCount(Count, fs);
  Series.resize(static_cast<std::size_t>(Count));
  TStreamFunctionSolution solution;
  StreamFunctionSolve({Order, In.DischargeGiven, H, T, h, In.U, In.Q}, solution);
  Out.U = solution.U;
  Out.Q = solution.Q;
  Out.Failed = solution.Failed;
  if (Out.Failed) return;
  const double L = solution.L, R = solution.R, c = solution.c;
  const TDynamicVector &E = solution.EtaFourier, &B = solution.B;
  const double k = 2.0 * Pi / L;
  const double density = SpecificWeight / GravityAcc;
  const TStreamFunctionWave wave{Direction, k, h, c, Out.U, density, R, Order};
  for (std::int32_t i = 0; i < Count; ++i) {
    const double t = SampleTime(i, fs, Phase, T);
    const double eta = StreamFunctionEta(E, Order, Direction, k, c, x, y, t);
    TWaveKinematics at;
    // The kinematics are evaluated only between the bed and the momentary surface; elsewhere the
    // point is dry and keeps the default values. Code 0 needs the elevation alone and skips the
    // work.
    if (Code > 0 && z <= eta && z >= -h) at = StreamFunctionKinematics(wave, B, {x, y, z, t});
    // Set after the kinematics, which would otherwise overwrite it, and also for a dry point.
    at.Eta = eta;
    Series[i] = Select(Code, at);
  }
}

void CalcGCoefficients(std::int32_t Mode, const TSamplingPoint& Point, std::int32_t OutputLength,
                       std::int32_t K, const TDynamicVector& S, const TDynamicVector& Random,
                       TDynamicVector& Series) {
  const auto& [Code, fs, h, Direction, x, y, z, SpecificWeight] = Point;
  CheckCount(OutputLength, fs);
  if (K < 1) throw EMarelogError("Invalid transform length: " + std::to_string(K));
  const double df = fs / K;
  // The bins 0 .. K div 2 of a Hermitian spectrum; its real inverse transform is the series.
  TDynamicVectorComplex G(static_cast<std::size_t>(K / 2 + 1));
  for (std::int32_t i = 1; i <= K / 2 - 1; ++i) {
    const double density = At(S, i);
    if (!(density > 0.0)) continue;  // lines without energy contribute nothing
    const TTransfer tr = LineTransfer(Code, i * df, h, Direction, z, SpecificWeight);
    // The inverse transform adds each bin and its conjugate, giving an amplitude of 2 A. For the
    // elevation that means a variance of (2 A)^2 / 2 = density * df, the energy of the line.
    const double A = tr.J * std::sqrt(density * df / 2.0);
    const double psi = tr.Offset - tr.kx * x - tr.ky * y;
    if (Mode == 0) {
      const double phi = At(Random, i);
      // This is -i * A * exp(i (phi + psi)), so the line becomes 2 A * sin(omega t + phi + psi).
      G[i] = {A * std::sin(phi + psi), -A * std::cos(phi + psi)};
    } else {
      const double a = At(Random, 2 * static_cast<std::size_t>(i));
      const double b = At(Random, 2 * static_cast<std::size_t>(i) + 1);
      // a * a + b * b averages 2 for unit Gaussian numbers, so dividing by sqrt(2) keeps the
      // expected energy equal to that in Mode 0.
      const double r = A / std::sqrt(2.0);
      G[i] = {r * (a * std::cos(psi) + b * std::sin(psi)),
              -r * (b * std::cos(psi) - a * std::sin(psi))};
    }
  }
  // No mean and no Nyquist line. For K = 1 both assignments hit the same single bin.
  G[0] = {0.0, 0.0};
  G[K / 2] = {0.0, 0.0};
  TDynamicVector g(static_cast<std::size_t>(K));
  fft_engine::ExecuteRealInverse(*fft_engine::GetRealPlan(static_cast<std::size_t>(K)), G.data(),
                                 g.data(), 1.0);
  Series.resize(static_cast<std::size_t>(OutputLength));
  for (std::int32_t n = 0; n < OutputLength; ++n) {
    Series[n] = g[n % K];
    // The transfer gives the dynamic part only; the hydrostatic part is a constant, positive below
    // the still water level where z < 0.
    if (Code == 7) Series[n] -= SpecificWeight * z;
  }
}

void DesignWhiteNoiseFilter(const TSamplingPoint& Point, std::int32_t M, const TDynamicVector& S,
                            TDynamicVector& Filter) {
  const auto& [Code, fs, h, Direction, x, y, z, SpecificWeight] = Point;
  if (M < 1) throw EMarelogError("Invalid filter length: " + std::to_string(M));
  if (!(std::isfinite(fs) && fs > 0.0)) throw EMarelogError("Invalid sample frequency");
  const double df = fs / M;
  TDynamicVectorComplex R(static_cast<std::size_t>(M));
  Filter.assign(static_cast<std::size_t>(M), 0.0);
  for (std::int32_t i = 1; i <= M / 2 - 1; ++i) {
    const double density = At(S, i);
    if (!(density > 0.0)) continue;
    const TTransfer tr = LineTransfer(Code, i * df, h, Direction, z, SpecificWeight);
    const double J = std::fabs(tr.J) < 1e-11 ? 0.0 : tr.J;
    const double A = J * std::sqrt(density * df / 2.0);
    const double psi = tr.Offset - tr.kx * x - tr.ky * y;
    R[i] = {A * std::cos(psi), A * std::sin(psi)};
  }
  ResponseToFIRKernel(R, M, Filter);
  // After this factor the squares of the elevation kernel add up to about the sum of density * df,
  // which is the variance unit white noise has once filtered.
  const double scale = std::sqrt(static_cast<double>(M));
  for (double& c : Filter) c *= scale;
  // Fades the kernel ends and removes its sum, so a constant input gives no output, while keeping
  // the sum of squares set above.
  CosineTaperZeroMean(0.1, Filter);
}
