#pragma once
// From a directional spectrum (N/2 rows of K directions theta_n = (n - 1/2) 2 pi / K) to the
// incident and reflected frequency spectra, main directions and spreadings per bin and overall,
// the fitted cos-2s parameter s, the reflection coefficients and the normalised spreading
// function. Incident and reflected waves are told apart by the direction ranges of the
// coordinate system (GetDirectionRanges). Level 1 uses the whole range, level 2 a window of at
// most twice the level-1 spreading about the level-1 main direction, level 3 the spreading of
// the fitted s. Directions are in degrees in the results, radians in the shared routines.
#include <cstdint>

#include "types/dynamic_arrays.h"

// The overall values of TDirectionalPostProcessing, for code that handles each of them alike
// (the output records hold them as BDM_<name> and MLM_<name>).
// clang-format off
#define MARELOG_DIRECTIONAL_OVERALL_MEMBERS(X)                                                 \
  X(teta_I1)                                                                                   \
  X(teta_R1) X(teta_I2) X(teta_R2) X(sigma_I1) X(sigma_R1) X(sigma_I2) X(sigma_R2) X(sigma_I3) \
      X(sigma_R3) X(SI3) X(SR3) X(TotalReflectionCoef)
// clang-format on

struct TDirectionalPostProcessing {
  // Overall values; the ten main directions and spreadings keep their earlier values when the
  // bins carry no weight (see Weight).
  double teta_I1 = 0.0, teta_R1 = 0.0, teta_I2 = 0.0, teta_R2 = 0.0;
  double sigma_I1 = 0.0, sigma_R1 = 0.0, sigma_I2 = 0.0, sigma_R2 = 0.0;
  double sigma_I3 = 0.0, sigma_R3 = 0.0;
  double SI3 = 0.0, SR3 = 0.0;
  double TotalReflectionCoef = 0.0;
  TDynamicVector IncidentEnergy, ReflectedEnergy;  // per bin
  TDynamicVector NormalisedSpreadingFunction;      // per direction, peak 1
  // Per bin.
  TDynamicVector mIdir1, mIdir2, mRdir1, mRdir2;
  TDynamicVector Istd1, Istd2, Istd3, Rstd1, Rstd2, Rstd3;
  TDynamicVector sfitI, sfitR;
  TDynamicVector ReflectionCoef;
};

// Weight 1 weights the bins by Si + Sr, 2 by Si Sr, any other value not at all. Raises
// EMarelogError when the spectrum holds no energy, holds no incident energy, has fewer than N/2
// rows of K values, or gives a result that is not finite.
void PostProcessDirectionalSpectrum(std::int32_t System, double CustomIncLowerBound,
                                    double CustomIncUpperBound, double CustomReflLowerBound,
                                    double CustomReflUpperBound, std::int32_t N, std::int32_t K,
                                    std::int32_t Weight, const TDynamicMatrix& DSF,
                                    TDirectionalPostProcessing& Result);

// The shared routines, over the 1-based directions First .. Last inside [LowerBound, UpperBound].
// Circular mean direction in [0, 2 pi]; 0 when the weights sum to 1e-40 or less.
double CalcMainDirection(std::int32_t First, std::int32_t Last, double LowerBound,
                         double UpperBound, const TDynamicVector& Directions,
                         const TDynamicVector& Weights);
// The same over bins 0 .. BinNo - 1, each with its own range, DSF[j] the weights of bin j.
double CalcMainDirectionAllFrequencies(std::int32_t First, std::int32_t Last, std::int32_t BinNo,
                                       const TDynamicVector& LowerBounds,
                                       const TDynamicVector& UpperBounds,
                                       const TDynamicVector& Directions, const TDynamicMatrix& DSF);
// Root mean square angular distance from MainDirection (radians); 0 when nothing is spread.
double CalcDirectionalSpreading(std::int32_t First, std::int32_t Last, double LowerBound,
                                double UpperBound, double MainDirection,
                                const TDynamicVector& Directions, const TDynamicVector& Weights);
// The s of the cos-2s function (2.0, 2.1, ... up to 400) closest in the least-squares sense to
// the normalised weights: the search ends at the first s that fits worse than the best. 2 when
// the weights in the range sum to zero.
double FitSpreadingParameterS(std::int32_t First, std::int32_t Last, double LowerBound,
                              double UpperBound, double MainDirection,
                              const TDynamicVector& Directions, const TDynamicVector& Weights);
double DotProduct(std::int32_t Count, const TDynamicVector& A, const TDynamicVector& B);
