#pragma once
// Linear separation of the incident and reflected waves of one frequency from the complex Fourier
// coefficients measured at N gauges (weighted least squares after Zelt and Skjelbreia), with an
// optional cross-mode term common to every gauge (RefCross), and the gauge weights shared with
// the bound/free separation.
//
// Model at gauge p: Z_p = AmpFactor_p (Incident e^(-i Phase_p) + Reflected e^(+i Phase_p))
//                         + CrossMode.
// Phase and AmpFactor hold N+1 values: the gauges, then the output position.
#include <cstdint>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

// The failure text of the real solver when the fit's matrix has a row of zeros.
inline constexpr const char* RefCrossSingularMatrixText = "RefCross - singular matrix";

// Zelt weights of the N gauges (Weights gets N values) and TotalWeight, the sum over i and j of
// the running partial sums of Weights[i]. The weights are then made uniform (1.0) with
// ForceUniformWeights, for N = 2, with cross modes and N <= 3, and nonlinear with N <= 4;
// TotalWeight keeps the Zelt sum.
void CalcGaugeWeights(bool ForceUniformWeights, bool CrossModeSeparation, bool NonLinear,
                      std::int32_t N, const TDynamicVector& Phase, TDynamicVector& Weights,
                      double& TotalWeight);

// Crout decomposition with implicit partial pivoting of the square system A (size = length of
// Index); A is replaced by its factors, D by the parity of the row exchanges. A row whose largest
// magnitude is 0 stops the decomposition: the result is false (A is left unusable) and ErrorText,
// when given, gets RefCrossSingularMatrixText. Zero pivots are replaced by 1e-20.
bool RefCrossLUDecompose(TDynamicMatrix& A, TDynamicVectorInteger& Index, double& D,
                         std::string* ErrorText = nullptr);
// Forward and back substitution with the factors of RefCrossLUDecompose; B becomes the solution.
void RefCrossLUBackSubstitute(const TDynamicMatrix& A, const TDynamicVectorInteger& Index,
                              TDynamicVector& B);

// The part of the fit that depends only on the geometry of a frequency (phases, amplitude factors
// and weights): prepared once, it is applied to the coefficients of every block.
struct TRefCrossFit {
  static constexpr int kPerGauge = 8;
  std::int32_t N = 0;
  bool Cross = false;
  bool Regular = false;  // false: the fit's matrix is singular
  double TotalWeight = 0.0;
  double SumWeights = 0.0;
  double LU[6][6] = {};
  int Index[6] = {};
  bool HasInverse = false;
  double Inverse[6][6] = {};
  TComplex C[3][3] = {};  // the system in complex form
  bool Move = false;      // the output position is not at gauge 1
  TComplex MoveIncident, MoveReflected;
  std::vector<double> Gauge;  // kPerGauge values per gauge
};
void RefCrossPrepare(bool ForceUniformWeights, bool CrossModeSeparation, std::int32_t N,
                     const TDynamicVector& Phase, const TDynamicVector& AmpFactor,
                     TRefCrossFit& Fit, bool WithInverse = false);
// The fit of one frequency's coefficients Z (one per gauge) with its prepared geometry. Incident
// and Reflected come back moved to the output position (Phase[N], AmpFactor[N]) unless Phase[N]
// is 0; CrossMode is never moved and is 0 without cross
// modes. Error is the mean over the gauges of 2 |model - Z_p|^2 before the move.
// The result is false when the fit cannot be solved (a singular matrix: in practice every gauge
// weight zero, all pairwise phase differences multiples of pi) or gives a value that is not
// finite; the amplitudes are then 0, Error is the mean measured energy and the frequency must be
// treated as unreliable by the caller.
bool RefCrossSolve(const TRefCrossFit& Fit, const TDynamicVectorComplex& Z, TComplex& Incident,
                   TComplex& Reflected, TComplex& CrossMode, double& Error);
