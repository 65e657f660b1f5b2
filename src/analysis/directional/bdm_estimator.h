#pragma once
// The Bayesian directional method (BDM): per frequency bin the directional distribution of the
// wave energy at K directions theta_n = (n - 1/2) 2 pi / K over the full circle, as
// x_n = ln D_n with a smoothness prior on x weighted by the hyperparameter u, u chosen by
// minimising ABIC. Each bin is a sequence of regularised Gauss-Newton steps, each solved by a
// Householder triangularisation of the augmented (Eq + K) x (K + 1) system.
#include <cstdint>
#include <string>

#include "analysis/directional/wave_gauge_record.h"
#include "analysis/shared/worker_status.h"
#include "types/dynamic_arrays.h"

// The complex cross spectra C[m][j][k] = ((aa + bb) / 2, (ba - ab) / 2) of the raw sums, for
// every j and k (the elements below the diagonal of the raw sums are 0, so are theirs).
void FormComplexCrossSpectra(const TDynamic3DMatrixComplex_& Raw, TDynamic3DMatrixComplex& C);

// BDM_DSF gets N/2 rows of DirNo values: row 0 is 0; an analysed bin m holds S_m D_n with
// sum D_n = 1; every other bin S_m e^-20 in each direction. S_m is the mean over the eta, pd and w
// gauges of their weighted auto-spectra (CalcGaugeSpectrumWeight). A bin is analysed when
// CutOffLowBound < f_m < CutOffTopBound (prototype Hz) and S_m > 0.0005 max S. The variance
// check of the gauges raises Reliability and appends to Comments. The job text is
// "BDM Analysis (i/total)".
//
// Raises EMarelogError when the estimate is undefined: fewer than two gauges, fewer than three
// directions, no eta, pd or w gauge, all gauge variances zero, no bin to analyse, or a result that
// is not finite. A stop request returns with BDM_DSF partly filled. Threads share the bins out;
// the results do not depend on their number.
struct TBDMInput {
  std::int32_t DirNo = 0;        // number of directions
  std::int32_t N = 0;            // FFT block length of the cross spectra (samples)
  std::int32_t GaugeNo = 0;      // number of gauges
  double WaterDepth = 0.0;       // depth (m, model scale)
  double SampleFreq = 0.0;       // sample frequency of the signals (Hz, model scale)
  double LengthScale = 1.0;      // prototype length over model length (-)
  double CutOffLowBound = 0.0;   // lowest frequency analysed (Hz, prototype)
  double CutOffTopBound = 1e99;  // highest frequency analysed (Hz, prototype)
  double InitialU = 0.0;         // first value of the hyperparameter u (-)
};
void CalcBDMDirectionalSpectrum(const TBDMInput& In, const TDynamic3DMatrixComplex& CrossSpectra,
                                const WaveGaugeRecordArray& Gauges, TDynamicMatrix& BDM_DSF,
                                std::int32_t& Reliability, std::string& Comments,
                                const TWorkerStatus& Status, std::int32_t Threads = 1);

// For tests and benchmarks: the loops of the least-squares steps. Best: the vector ones chosen
// for the processor (eight lanes, else four, else plain); FourLanes: the four-lane ones where the
// processor has them (else plain). All give the very same values.
enum class TBDMLoops { Best, Plain, FourLanes };
void BDMUseLoops(TBDMLoops Loops);
// True when the processor runs the four-lane loops.
bool BDMHasFourLaneLoops();
