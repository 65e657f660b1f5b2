#pragma once
// Short-crested (directional) linear seas: the series of one quantity at one point built from
// DirNo direction bins of equal angle over theta0 +- Delta, with weights of the cosine (s) or the
// normal circular (A) spreading function normalised to sum 1, and the white-noise source.
// Quantity codes as the long-crested generators: 0 elevation, 1 u, 2 v, 3 w, 4 ax, 5 ay, 6 az,
// 7 pressure, 8 dynamic pressure; any other code gives a zero series. Angles in radians.
//
// Nothing is kept between calls; the random numbers come from the caller's generator.
#include <cstdint>

#include "numeric/fft_engine.h"
#include "numeric/synthesis.h"
#include "types/dynamic_arrays.h"

// One approximately standard-normal number: -10 plus 20 uniform numbers, over sqrt(20/12), in
// single precision, so that every value lies within +-10 / sqrt(20/12).
float GaussianWhiteNoise(TRandomGenerator& Generator);
// Noise gets N values of GaussianWhiteNoise, filled from index 0 upwards.
void WhiteNoiseVector(TRandomGenerator& Generator, TDynamicVector& Noise, std::int32_t N);
// N phases uniform in [-pi, pi) from the generator as it stands (no reseeding), so the rows of
// one run drawn from one seeded generator are independent of each other.
void UniformRandomPhases(TRandomGenerator& Generator, std::int32_t N, TDynamicVector& Phases);

// Bin centres theta_i = (i + 0.5) 2 Delta / DirNo - Delta + theta0 and weights W_i = D_i / sum D.
// A spreading that gives no finite positive sum (for example s so large that every bin but the
// centre underflows to 0 is fine; all zero is not) raises EMarelogError.
void DirectionBins(std::int32_t DirNo, std::int32_t SpreadingType, double Delta, double Theta0,
                   double SpreadingParameter, TDynamicVector& Theta, TDynamicVector& Weight);

// Wave numbers k_j = 2 pi / LinearWaveLength(1 / f_j, h) of the grid f_j = j fs / F, j = 1 ..
// F div 2 - 1 (entry 0 and the rest 0). The same for every point and direction of one run.
void GridWaveNumbers(std::int32_t F, double fs, double h, TDynamicVector& WaveNumbers);

// The directional spreading of one sea: DirNo bins of equal angle over the mean direction +- Delta.
struct TDirectionalSpreading {
  std::int32_t DirNo = 0;           // direction bins
  std::int32_t SpreadingType = 0;   // 0 cosine (s), else normal circular (A)
  double Delta = 0.0;               // half width of the spread, rad
  double SpreadingParameter = 0.0;  // s, or A
};

// One short-crested series. Point.Direction is the mean direction theta0, Point.SpecificWeight
// rho g. Method 0: random phases, 1: two normal factors per component (see below).
struct TShortCrestedInput {
  std::int32_t Method = 0;
  TSamplingPoint Point;
  TDirectionalSpreading Spreading;
  std::int32_t NOut = 0;  // samples of the series
  std::int32_t F = 0;     // transform length
};

// Method 0: Randoms row i holds the phases of bin i (entry j for component j, at least F div 2
// entries); method 1: the two normal factors of component j at entries 2j and 2j + 1 (at least F
// entries). Series gets NOut values; beyond F samples it repeats with period F. WaveNumbers, when
// given, must be GridWaveNumbers(F, fs, h). Returns false (Series unfinished) when Cancel is set.
bool GenerateShortCrestedSeriesIFFT(const TShortCrestedInput& In, const TDynamicVector& S,
                                    const TDynamicMatrix& Randoms, TDynamicVector& Series,
                                    const TDynamicVector* WaveNumbers = nullptr,
                                    fft_engine::TCancelFlag Cancel = {});

// DirNo FIR kernels of NF taps: bin i's one-sided response A_ij T e^(i(psi0 - kx x - ky y)),
// turned into a centred real kernel, scaled by sqrt(NF) and cosine-tapered (10 %, zero mean).
// Point.Direction is the mean direction theta0.
void DesignShortCrestedWhiteNoiseFilters(const TSamplingPoint& Point,
                                         const TDirectionalSpreading& Spreading, std::int32_t NF,
                                         const TDynamicVector& S, TDynamicMatrix& Filters,
                                         const TDynamicVector* WaveNumbers = nullptr);

// The component transfer T and phase shift psi0 of one quantity for a wave of frequency f, wave
// number k and direction theta at depth z (deep-water forms from k h >= 500; |T| < 1e-11 is 0).
struct TComponentTransfer {
  double T = 0.0, Psi0 = 0.0, kx = 0.0, ky = 0.0;
};
TComponentTransfer ComponentTransfer(std::int32_t Quantity, double f, double k, double Theta,
                                     double h, double z, double RhoG);
