#pragma once
// Time-domain wave analysis: individual waves between zero-down-crossings, their height and
// period statistics, the moments of the elevation, and the number of samples to skip at both
// ends of a record so that the analysed part holds whole waves.
//
// A zero-down-crossing lies between samples i and i+1 of the crossing series c when c[i] >= 0
// and c[i+1] < 0; its position is i + c[i] / (c[i] - c[i+1]) samples and its crossing index is
// i+1. Crossing delimits the waves, Heights gives their crests and troughs (they may be the
// same series and must have the same length).
#include "types/dynamic_arrays.h"
#include "types/wave_statistics.h"

// Columns of a row of the wave matrix.
enum TWaveColumn : int {
  wcPeriod = 0,     // s, between the interpolated crossings
  wcHeight = 1,     // crest - trough
  wcCrestTime = 2,  // (crest sample index + 1) / SampleFreq
  wcNumber = 3,     // 1 for the first accepted wave, in order of occurrence
  wcTrough = 4,     // lowest value in the wave, at most 0
  wcCrest = 5,      // highest value in the wave, at least 0
};

// Central differences inside, one-sided at the ends, times SampleFreq. X needs two samples.
void TimeDerivative(double SampleFreq, const TDynamicVector& X, TDynamicVector& D);

// Extremes, RMS about the mean (divisor n), skewness and kurtosis of Eta, and the skewness of its
// time derivative (0 when the derivative has no variance). Eta needs two samples.
void CalcElevationStatistics(double SampleFreq, const TDynamicVector& Eta, double& EtaMin,
                             double& EtaMax, double& Eta_RMS, double& Skewness_beta1,
                             double& Kutosis_beta2, double& Atiltness_beta3);

// The number of samples before the last sample at or above zero that precedes the first two
// consecutive valid waves (height above MinHeight, MinSamples < length < MaxSamples samples);
// 0 when there are no two such waves.
void FindPointsToSkipStart(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                           int MinSamples, int MaxSamples, double MinHeight, int& PointsToSkipStart,
                           bool& Cancel);

// The mirror image: the samples after the first sample below zero that ends the last two
// consecutive valid waves.
void FindPointsToSkipEnd(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                         int MinSamples, int MaxSamples, double MinHeight, int& PointsToSkipEnd,
                         bool& Cancel);

// One row of six values per wave (TWaveColumn), sorted ascending by height. A wave not longer
// than MinSamples samples is merged with the next one. On Cancel, Waves and NWaves are left as
// they were.
void ZeroDownCrossingAnalysis(const TDynamicVector& Heights, const TDynamicVector& Crossing,
                              double SampleFreq, int MinSamples, TDynamicMatrix& Waves, int& NWaves,
                              bool& Cancel);

// The heights (column wcHeight) of the waves ZeroDownCrossingAnalysis(Series, Series, ...)
// finds, in the order of its sorted rows, without the rest of the rows: Heights holds NWaves
// values afterwards. For callers that need the height statistics only.
void ZeroDownCrossingHeights(const TDynamicVector& Series, double SampleFreq, int MinSamples,
                             TDynamicVector& Heights, int& NWaves);

// Crest heights and trough depths (positive numbers) with their times, one per wave of Series,
// each matrix sorted ascending by value.
void ZeroDownCrossingPeaks(const TDynamicVector& Series, double SampleFreq, int MinSamples,
                           TDynamicMatrix& Crests, TDynamicMatrix& Troughs, int& Count,
                           bool& Cancel);

// Height and period statistics of NWaves rows sorted ascending by height; all 0 without waves.
// Writes the height and period members of Result (Hm .. H_10procent); the others stay.
void CalcIndividualWaveStatistics(const TDynamicMatrix& Waves, int NWaves, TWaveStatistics& Result);
