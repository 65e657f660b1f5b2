#pragma once
// The comments and reliability rules of the irregular-wave elevation analyses. The analyses are
// TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::CalcFreqDomainChannel (spectrum
// and spectral parameters) and CalcTimeDomainChannel (zero-down-crossing waves, elevation
// statistics, groupiness).
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"

// The energy removed by the band-pass filter: R = analysis energy / cut-off spectrum energy.
// Below the warning level the comment "x.x % of the energy is removed by bandpass filter" and
// the suffix (" for period calculation" when the filter serves only the zero-down-crossings,
// then " (Hm0L = a , Hm0H = b).") is returned and the level raised to 1; below the critical
// level to 2. Returns an empty comment and level 0 when R is high enough.
struct TBandPassEnergyCheck {
  std::string Comment;
  std::int32_t Level = 0;
};
TBandPassEnergyCheck CheckBandPassEnergy(double R, bool OnlyForPeriodCalc, double Hm0Low,
                                         double Hm0High);

// The length rules of the spectrum: with N250 and N500 the samples in 250 and 500 periods T02,
// fewer samples than N250 give level 2, fewer than N500 level 1, both with "Time series too short
// to give reliable results."; else fewer than 5 Welch blocks give level 2 and fewer than 10
// level 0, both with "Not enough subseries to give reliable results.".
struct TLengthCheck {
  std::string Comment;
  std::int32_t Level = 0;
};
TLengthCheck CheckSpectrumLength(std::int64_t SampleCount, double PrototypeSampleFreq, double T02,
                                 std::int32_t SubSeriesNo);

// The wave-count rule: fewer than 250 waves level 2, fewer than 500 level 1, with the comment
// "Not enough waves to give reliable estimates on waves with a low exceedance probabillity (<p%)."
// where p = round(2000 / n) / 10. Raises EMarelogError for n < 1.
TLengthCheck CheckWaveCount(std::int32_t NumOfWaves);

// Why a record gave no waves. Waves are cut at the zero-down-crossings of the crossing series,
// the signal less its reference level (OffsetAdjustment 0 the raw calibrated signal, 1 its mean,
// 2 the user's offset). A series that varies but lies wholly at or above 0 (or below 0) never
// crosses that level: "No waves found: the series lies between <min> and <max> and never crosses
// the reference level 0 <how the offset was set>. Remove the mean of the signal or subtract an
// offset inside that range." Otherwise "No waves found.".
std::string NoWavesText(const TDynamicVector& Crossing, std::int32_t OffsetAdjustment);
