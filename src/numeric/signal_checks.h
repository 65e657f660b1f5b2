#pragma once
// Quality checks that every analysis runs on the signals it has read (clipping at the extremes,
// drift of the offset, variance changing along the record), local extremes of load records with
// their statistics, and the normalised cross-correlation of two series.
#include <string>

#include "types/dynamic_arrays.h"

// Appends Text to Comments, with one blank in between when Comments was not empty (also when
// Text is empty).
void AppendComment(const std::string& Text, std::string& Comments);

// Warning levels: 0 nothing found, 1 a warning, 2 a serious warning.
void RemoveMean(TDynamicVector& Signal);
void ClippingLevels(const TDynamicVector& Signal, int& MinLevel, int& MaxLevel);
void DriftAndVarianceLevels(const TDynamicVector& Signal, int& DriftLevel, int& VarianceLevel);

// The clipping test alone, on the signal as it is.
void CheckSignalClipping(const TDynamicVector& Signal, int& Level, std::string& Warnings);
// All tests on a mean-free copy of the signal.
void CheckSignalQuality(const TDynamicVector& Signal, int& Level, std::string& Warnings);
// All tests for every row (gauge 1, 2, ...) on the signals as they are, one sentence per kind.
void CheckSignalQualityAllGauges(const TDynamicMatrix& Signals, int& Level, std::string& Warnings);

// Threshold modes of FindLocalExtremes.
enum TThresholdMode : int { tmNone = 0, tmThreshold = 1 };

// How FindLocalExtremes picks peaks. Values are in the unit and at the scale of the series.
struct TLocalExtremesOptions {
  double SampleFreq = 0.0;     // sample frequency of the series (Hz)
  int MinSpacingMax = 0;       // maxima not more than this many samples apart merge (samples)
  int MinSpacingMin = 0;       // minima likewise (samples)
  int ThresholdMode = tmNone;  // tmNone, or tmThreshold for the two thresholds below
  double ThresholdMin = 0.0;   // minima only where two samples average below it
  double ThresholdMax = 0.0;   // maxima only where two samples average above it
};

// The peaks found; rows of value (unit of the series) and time (s from the first sample).
struct TLocalExtremes {
  int NumOfMinPeaks = 0;    // rows of MinArray
  int NumOfMaxPeaks = 0;    // rows of MaxArray
  TDynamicMatrix MinArray;  // sorted descending: the deepest minimum last
  TDynamicMatrix MaxArray;  // sorted ascending: the highest maximum last
};

// Maxima and minima of Series, merged when not more than MinSpacingMax (MinSpacingMin) samples
// apart; MaxArray ends sorted ascending, MinArray descending, so that the most extreme peak is
// last in both. Cancel ends the search with the peaks found so far. A sample frequency that is
// not positive raises EMarelogError (the counts are then 0, the arrays as they were).
void FindLocalExtremes(const TDynamicVector& Series, const TLocalExtremesOptions& Options,
                       TLocalExtremes& Extremes, const bool& Cancel);

// Statistics of a set of peaks, in the unit (and scale) of the peaks.
struct TPeakStatistics {
  double Ave = 0.0, RMS = 0.0, Max = 0.0;  // mean, root mean square, most extreme peak
  // Mean of the highest third, tenth, ... thousandth of the peaks.
  double F1_3 = 0.0, F1_10 = 0.0, F1_20 = 0.0, F1_50 = 0.0, F1_100 = 0.0, F1_250 = 0.0,
         F1_500 = 0.0, F1_1000 = 0.0;
  // Value exceeded by 10 %, 5 %, 2 %, 1 % and 0.1 % of the peaks.
  double F10p = 0.0, F5p = 0.0, F2p = 0.0, F1p = 0.0, F01p = 0.0;
};

// Statistics of N peaks ordered so that the most extreme is last (all 0 for N < 1).
TPeakStatistics CalcPeakStatistics(const TDynamicMatrix& Peaks, int N);

// R[m - FirstLag] for every lag m from FirstLag to LastLag: the correlation of A[w] with
// B[w + m] over the pairs that exist. A lag without pairs, or over a constant part, gives 0.
void CrossCorrelation(const TDynamicVector& A, const TDynamicVector& B, int FirstLag, int LastLag,
                      TDynamicVector& R);
