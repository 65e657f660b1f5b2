#pragma once
// The per-file body of the reflection worker: reading the gauge signals at prototype scale,
// gauge-count advice, dispatch by wave type, and for irregular waves the spectral set-up (FFT
// block, gauge spectra, peak frequency, band-pass cut-offs, automatic window sizes and skips),
// signal and band-pass checks before the frequency- and time-domain jobs. The rules of the set-up
// are separate functions so that they can be checked on their own.
#include <cstdint>
#include <string>

#include "analysis/shared/spectral_blocks.h"
#include "types/dynamic_arrays.h"

// The file's working set, shared by the body and its jobs.
struct TReflectionWorkingSet {
  TDynamicMatrix Data;  // one row per gauge: calibrated, prototype-scale, mean removed
  std::int32_t N = 0;   // samples per row
  bool Failed = false;  // set by the readers and by the period estimates of the regular jobs
  std::string SeparationComment;
  double fp = 0.0;               // peak frequency of the mean gauge spectrum inside the band (Hz)
  double EtaRms1 = 0.0;          // standard deviation of gauge 1 from its spectrum
  double DeviationRatio = 1.0;   // smallest over largest standard deviation of the gauges
  TDynamicVector E0;             // energy of each gauge's spectrum before band limits
  double SampleFreqProto = 0.0;  // fs' = SampleFreq / (SkipEveryXXPoints + 1) / sqrt(LengthScale)
  TDynamicMatrix ScratchMatrix;  // reflected wave rows of the time-domain job
  TDynamicVector ScratchVector;  // reflected Hilbert and groupiness series

  // A new file: the values of a fresh set; the gauge rows and the scratch series are emptied but
  // keep their capacity, so that a kept worker reads its next file into the same memory.
  void Begin() {
    for (TDynamicVector& row : Data) row.clear();
    N = 0;
    Failed = false;
    SeparationComment.clear();
    fp = 0.0;
    EtaRms1 = 0.0;
    DeviationRatio = 1.0;
    E0.clear();
    SampleFreqProto = 0.0;
    ScratchMatrix.clear();
    ScratchVector.clear();
  }
};

// Automatic FFT block: from 16, doubled while a block is shorter than 50 s at the model-scale
// rate, doubled while there are more than 60 sub-series, halved while there are fewer than 8
// (never below 2).
std::int32_t ChooseFFTBlock(double ModelSampleFreq, std::int32_t N, double Overlap);

// The gauge-count advice sentence (empty when none applies).
std::string GaugeCountAdvice(std::int32_t NoGauges, bool CrossModeSeparation,
                             bool NonLinearOptimized);

// The band-pass energy sentence: the removed percentage, the fixed text and the tail with Hm0L
// and Hm0H.
std::string BandPassEnergySentence(double EnergyRatio, bool BandpassOnlyForPeriodCalc, double Hm0L,
                                   double Hm0H);

// Empty when the NoGauges gauges (gauge 1 at 0, gauge k + 2 at Distances[k]) stand at distinct,
// finite positions; otherwise the reason, naming the gauges: two gauges at one position measure
// the same wave and leave the separation without a solution.
std::string CheckReflectionGaugePositions(const TDynamicVector& Distances, std::int32_t NoGauges);
