#pragma once
// Time series of one wave quantity at one point: regular waves by linear, fifth-order Stokes or
// stream function theory, and irregular long-crested waves from a variance spectrum, either by
// an inverse FFT of complex Fourier coefficients or through an FIR filter that turns Gaussian
// white noise into the wanted series. Quantity codes: 0 elevation, 1 u, 2 v, 3 w, 4 ax, 5 ay,
// 6 az, 7 pressure, 8 dynamic pressure. SpecificWeight is rho g; the density is that over g.
#include <cstdint>

#include "types/dynamic_arrays.h"

// The uniform generator of the synthesis: a 32-bit linear congruential state
// x := x * 134775813 + 1 (mod 2^32), value x / 2^32 in [0, 1). Each run or worker owns one.
class TRandomGenerator {
 public:
  explicit TRandomGenerator(std::uint32_t seed = 0) : FState(seed) {}
  // A fresh state from the high-resolution clock (distinct between generators made at once).
  void ReseedFromClock();
  void Reseed(std::uint32_t seed) { FState = seed; }
  std::uint32_t State() const { return FState; }
  double Uniform() {
    FState = FState * 134775813u + 1u;
    return FState / 4294967296.0;
  }

 private:
  std::uint32_t FState;
};

// Reseeds the generator from the clock, returns the new state as Seed (so that the run can be
// reported and repeated) and draws N phases uniform in [-pi, pi).
void RandomPhases(TRandomGenerator& Generator, std::int32_t N, std::int32_t& Seed,
                  TDynamicVector& Phases);
// The phases RandomPhases drew after reporting Seed.
void RandomPhasesFromSeed(std::int32_t N, std::int32_t Seed, TDynamicVector& Phases);

// Sum of 20 uniform numbers, centred and scaled to unit variance, in single precision.
float GaussianNoise(TRandomGenerator& Generator);

// The point and quantity a generated series samples; shared by every generator of one point.
struct TSamplingPoint {
  std::int32_t Code = 0;             // quantity code (see above)
  double fs = 0.0;                   // sample frequency, Hz
  double h = 0.0;                    // water depth, m
  double Direction = 0.0;            // wave direction, rad
  double x = 0.0, y = 0.0, z = 0.0;  // point, m (z up from the still water level)
  double SpecificWeight = 0.0;       // rho g, N/m^3
};

// One regular wave train of Count samples at the point. U or Q is given as DischargeGiven says.
struct TRegularWaveInput {
  TSamplingPoint Point;
  std::int32_t Count = 0;           // samples
  double H = 0.0;                   // wave height, m
  double T = 0.0;                   // wave period, s
  double Phase = 0.0;               // phase at the first sample, rad
  std::int32_t DischargeGiven = 0;  // 0: the current U is given, 1: the discharge Q
  double U = 0.0;                   // current, m/s
  double Q = 0.0;                   // discharge per unit width, m^2/s
  std::int32_t Stretching = 0;      // linear theory: profile above the still water level
  std::int32_t Order = 0;           // stream function theory: order of the solution
};

// The current and discharge of the solved wave (the given one unchanged); Failed when the wave
// could not be solved (Series is then unfinished; linear theory never fails).
struct TRegularWaveResult {
  double U = 0.0;  // current, m/s
  double Q = 0.0;  // discharge per unit width, m^2/s
  bool Failed = false;
};

void GenerateRegularLinear(const TRegularWaveInput& In, TRegularWaveResult& Out,
                           TDynamicVector& Series);
void GenerateRegularStoke5(const TRegularWaveInput& In, TRegularWaveResult& Out,
                           TDynamicVector& Series);
void GenerateRegularStreamFunction(const TRegularWaveInput& In, TRegularWaveResult& Out,
                                   TDynamicVector& Series);

// Mode 0: Random[i] is the phase of line i; Mode 1: Random[2i], Random[2i + 1] are two Gaussian
// numbers of line i. S[i] is the variance density at f_i = i fs / K. Series gets OutputLength
// samples (repeating with period K).
void CalcGCoefficients(std::int32_t Mode, const TSamplingPoint& Point, std::int32_t OutputLength,
                       std::int32_t K, const TDynamicVector& S, const TDynamicVector& Random,
                       TDynamicVector& Series);

// FIR kernel of length M that turns unit Gaussian white noise into the quantity's series.
void DesignWhiteNoiseFilter(const TSamplingPoint& Point, std::int32_t M, const TDynamicVector& S,
                            TDynamicVector& Filter);
