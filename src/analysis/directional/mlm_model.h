#pragma once
// The likelihood model of the maximum likelihood method (MLM) at one frequency: incident waves
// spread about theta0 by the cos-2s function and, with reflection (nPar = 3), their mirror image
// in a straight reflection line with reflection coefficient R. The model cross-spectral matrix
// is integrated over NDir + 1 directions theta_i = i 2 pi / NDir (both ends included) with
// Simpson weights; the likelihood is the (negated) Gaussian density of the observed normalised
// cross-spectral matrix under the model, so that smaller is better.
//
// Positions are at prototype scale (gauge coordinates times the length scale). Matrices of order
// 2M are row-major TDynamicVectors (matrix_routines.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "analysis/directional/matrix_routines.h"
#include "analysis/directional/wave_gauge_record.h"
#include "types/dynamic_arrays.h"

using TMLMParameters = std::array<double, 3>;  // theta0 (rad), s, R

// The direction after reflection at a line of unit normal Nu (exactly two elements), in
// [-pi, pi]. Raises EMarelogError when Nu does not have two elements.
double ReflectDirection(double Theta, const TDynamicVector& Nu);

// The transfer kernels of one frequency: for every ordered gauge pair (m, n) and direction i the
// incident (I), mixed (X) and reflected (R) products, real and imaginary parts, each stored at
// [(m M + n)(NDir + 1) + i]. The mixed and reflected ones are made only for nPar 3 (Terms 3);
// the pair (n, m) is the complex conjugate of (m, n).
//
// Packed holds the pairs m <= n again in the order the likelihood sums them, in blocks of
// PackedStride values, each two runs of directions: in a block direction i = 4 c + l of the first
// run is at 8 c + l, of the second at 8 c + 4 + l (zeros past the last direction). First, per
// pair m < n (in the order (0, 1), ... (0, M-1), (1, 2), ...) and term (I, then X and R), one
// block of the real parts (first run) and the imaginary parts (second run); then the real parts
// of the pairs (m, m) and their terms (row m Terms + t), two rows to a block (the imaginary
// parts of the diagonal are 0 in the model).
struct TMLMKernels {
  std::int32_t M = 0;
  std::int32_t NDir = 0;
  std::int32_t Terms = 0;  // 1: incident only; 3: also mixed and reflected
  TDynamicVector IRe, IIm, XRe, XIm, RRe, RIm;
  TDynamicVector Packed;
  std::size_t PackedStride = 0;
  double Omega = 0.0;       // prototype angular frequency of the kernels
  double WaveNumber = 0.0;  // prototype wave number
  // Scratch of the builder.
  TDynamicVectorComplex H;
  TDynamicVector CosExp, SinExp;
  TDynamicVectorComplex P;       // H_m conj(H_n) of every pair
  TDynamicVectorComplex EA, EB;  // exp(i k e . x) of each gauge and of its mirror image
  TDynamicVector GI, GR;         // direction factor of each gauge, incident and reflected
};

// The analysis grid the kernels and the likelihood are built on.
struct TMLMGrid {
  std::int32_t N = 0;       // FFT block length
  std::int32_t M = 0;       // gauges
  std::int32_t NDir = 0;    // integration directions (even)
  double SampleFreq = 0.0;  // Hz, model scale, after down-sampling
  double WaterDepth = 0.0;  // m, model scale
  double LengthScale = 1.0;
};

// The gauges in prototype positions X, Y, their mirror images XM, YM in the reflection line and
// the line's unit normal Nu.
struct TMLMArray {
  const WaveGaugeRecordArray& Gauges;
  const TDynamicVector& X;
  const TDynamicVector& Y;
  const TDynamicVector& XM;
  const TDynamicVector& YM;
  const TDynamicVector& Nu;
};

// Kernels of frequency number I >= 1 (prototype period N sqrt(lambda) / (fs I)); the mixed and
// reflected ones only when nPar >= 3.
void CalcMLMTransferKernels(std::int32_t I, const TMLMGrid& Grid, const TMLMArray& Array,
                            TMLMKernels& Kernels, std::int32_t nPar = 3);

// The per-evaluation work arrays of the model and the likelihood.
struct TMLMWork {
  TDynamicVector C;                 // model matrix, 4 M^2
  TDynamicVector WD;                // Simpson weight times normalised spreading, NDir + 1
  TDynamicVector CosHalf, SinHalf;  // cos and sin of theta_i / 2
  TMatrixWork Matrix;
  // Complex form of the model (M x M, real and imaginary parts) and its Cholesky factor and
  // inverse, for MLMLikelihoodOfWeights.
  TDynamicVector ZRe, ZIm, LRe, LIm, IRe, IIm;
  TDynamicVector Dots;  // real and imaginary weighted sums of every packed kernel block
  // step^M of the density, kept for the step and M it was made for.
  double DensityStep = 0.0, DensityStepPower = 0.0;
  std::int32_t DensityM = -1;
  void Prepare(std::int32_t M, std::int32_t NDir);
};

// The model matrix of parameters P into Work.C: (Re, Im; -Im, Re) blocks of the integrated
// kernels, the spreading normalised by its rectangle sum. W are the Simpson weights of NDir.
void CalcMLMModelMatrix(std::int32_t nPar, std::int32_t NDir, std::int32_t M,
                        const TMLMParameters& P, const TDynamicVector& W,
                        const TMLMKernels& Kernels, TMLMWork& Work);

// The value the search minimises for parameters P at frequency number I, given the observed
// normalised matrix Observed (4 M^2, row-major). s < 0.1, and a model whose determinant is not
// positive or whose value is not finite, give the largest Double.
double MLMLikelihood(const TMLMParameters& P, std::int32_t I, std::int32_t nPar,
                     const TMLMGrid& Grid, double Perturbation, const double* Observed,
                     const TDynamicVector& W, const TMLMKernels& Kernels, TMLMWork& Work);

// Standard deviation in degrees of the cos-2s function of s (0.5 when s < 0.5), by the Simpson
// rule over NDir intervals about pi.
// The spreading weights of P into Work.WD: the Simpson weight times the cos-2s function of P,
// normalised by its rectangle sum over the NDir + 1 directions. Raises EMarelogError when the
// sum is not positive and finite.
void CalcMLMSpreadingWeights(std::int32_t NDir, const TMLMParameters& P, const TDynamicVector& W,
                             TMLMWork& Work);

// The observed matrix of one frequency in the form MLMLikelihoodOfWeights reads: for m <= n,
// Sum[m M + n] the weight of the real part of the inverse model and Diff[m M + n] that of its
// imaginary part, so that the quadratic form is Sum . Re + Diff . Im over the upper triangle.
void CalcMLMObservedForm(std::int32_t M, const double* Observed, double* Sum, double* Diff);

// One frequency's observed matrix (4 M^2, row-major, normalised) with its form from
// CalcMLMObservedForm.
struct TMLMObserved {
  const double* Matrix = nullptr;
  const double* Sum = nullptr;
  const double* Diff = nullptr;
};

// The same value as MLMLikelihood (up to rounding) from spreading weights WD (NDir + 1, as
// CalcMLMSpreadingWeights makes them) and the observed form of CalcMLMObservedForm. The model is
// Hermitian positive definite, so its determinant and inverse come from a complex Cholesky
// factor of order M; a model whose factor breaks down is evaluated by MLMLikelihood's real
// LU path instead, with its errors. Grid gives M, N, the sample frequency and the length scale.
// The weighted sums over the directions are those of FourSumDot, in every loop variant.
double MLMLikelihoodOfWeights(const double* WD, double R, std::int32_t nPar, const TMLMGrid& Grid,
                              double Perturbation, const TMLMObserved& Observed,
                              const TMLMKernels& Kernels, TMLMWork& Work);

double CalcMLMSpreadingDeg(double s, std::int32_t NDir, const TDynamicVector& W);

// For tests and benchmarks: the loops of the weighted kernel sums. Best: the vector ones chosen
// for the processor (eight lanes, else four, else plain); FourLanes: the four-lane ones where the
// processor has them (else plain). All give the very same values.
enum class TMLMLoops { Best, Plain, FourLanes };
void MLMUseLoops(TMLMLoops Loops);
// True when the processor runs the four-lane loops.
bool MLMHasFourLaneLoops();

// CalcSFromSigma (default tolerance) of many spreads, bit for bit: the same bisection, with the
// forward conversions (CalcSigmaFromS, 2880 powers each) kept and shared between the spreads,
// whose bisections start alike and so meet the same midpoints. Safe to call from several
// threads.
class TMLMSFromSigma {
 public:
  double operator()(double Sigma);

 private:
  double Forward(double s);
  std::mutex Mutex;
  std::map<double, double> Known;  // CalcSigmaFromS of the parameters met so far
};
