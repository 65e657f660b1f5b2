#pragma once
// The maximum likelihood method (MLM): for every analysed frequency the parameters theta0, s
// and (with reflection, nPar = 3) R that minimise the likelihood value of mlm_model.h, found by
// a grid search and then a downhill simplex search from the best grid point; from them the
// directional spectrum in 360 one-degree bins (centres 0.5, 1.5, ... 359.5 degrees).
//
// The grid search finds the best point of the grid (at most 1.5 degrees apart in direction and
// in spreading, 0.05 in R) without evaluating all of it: a grid three to four times coarser in
// every parameter, then a descent on the full grid from its best local minima, each step to the
// best of the point's neighbours, until no neighbour is better. The spreading weights of every
// grid point are tabulated once per call, each when a search first needs it.
#include <cstdint>
#include <string>

#include "analysis/directional/wave_gauge_record.h"
#include "analysis/shared/worker_status.h"
#include "types/dynamic_arrays.h"

// The perturbation values that keep the likelihood meaningful. The value multiplies the
// diagonal of the model matrix, as uncorrelated noise of (value - 1) times the energy at every
// gauge. Nearer 1 the model matrix of a narrow spread is near singular and the sampling noise of
// the cross spectra decides the fit: the spreading comes out far too wide, with a false
// reflection, and at 1 the estimate collapses. Beyond a tenth of the energy the added diagonal
// decides it instead and the spreading comes out far too narrow.
constexpr double MLMPerturbationMin = 1.0001;
constexpr double MLMPerturbationMax = 1.1;

struct TMLMInput {
  std::int32_t N = 0;       // FFT block length; the spectra have N/2 entries
  std::int32_t M = 0;       // gauges
  std::int32_t NDir = 120;  // integration directions of the model (even)
  double WaterDepth = 0.0;  // model scale, m
  double SampleFreq = 0.0;  // after down-sampling, Hz
  double LengthScale = 1.0;
  double Lp = 0.0;                      // prototype wave length at the peak frequency
  std::int32_t NumberOfParameters = 2;  // 2: theta0, s; 3: also R
  std::int32_t First = 1;
  std::int32_t Last = 0;
  double Perturbation = 1.001;
  double ReflectionLineX1 = 0.0, ReflectionLineY1 = 0.0;  // model scale
  double ReflectionLineX2 = 0.0, ReflectionLineY2 = 0.0;
  std::int32_t MaxIterations = 100;  // simplex iterations per frequency
  // Threads that share the frequencies out; the results do not depend on it.
  std::int32_t Threads = 1;
  // Evaluate every grid point instead of the coarse grid and the descent from its best points;
  // the exhaustive grid is the reference the faster search is checked against.
  bool ExhaustiveGrid = false;
};

struct TMLMOutput {
  TDynamicVector IncidentEnergy;  // mean elevation-like spectrum, every entry
  TDynamicVector mIdir1;          // fitted theta0, degrees in [0, 360]
  TDynamicVector mRdir1;          // reflected main direction, degrees in [0, 360]
  TDynamicVector Istd1;           // spreading of the fitted s, degrees
  TDynamicVector s_parameter;
  TDynamicVector ReflectionCoef;  // 0 with nPar = 2
  TDynamicMatrix DSF;             // N/2 rows of 360 bins, energy density per degree
};

// Ranges: rows direction (radians), s, R; columns lower bound, upper bound, grid step (the step
// column is written here). CrossSpectra are the raw sums of CalcCrossSpectra.
//
// Raises EMarelogError when the estimate is undefined: a perturbation value outside
// MLMPerturbationMin .. MLMPerturbationMax, no eta, pd or w gauge, all gauge
// variances zero, a range whose upper bound is below its lower bound, a reflection line of two
// equal points with nPar = 3, or a result that is not finite; and passes on the errors of the
// model ("Matrix singular in L_U_decomposition"). A stop request returns before the next
// frequency. Reliability and Comments take the geometry and variance checks.
void MLMAnalysis(const TMLMInput& In, TDynamicMatrix& Ranges,
                 const TDynamic3DMatrixComplex_& CrossSpectra, const WaveGaugeRecordArray& Gauges,
                 TMLMOutput& Out, std::int32_t& Reliability, std::string& Comments,
                 const TWorkerStatus& Status);
