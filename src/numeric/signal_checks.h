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

// Maxima and minima of Series (rows of value and time in s), merged when not more than
// MinSpacingMax (MinSpacingMin) samples apart; MaxArray ends sorted ascending, MinArray
// descending, so that the most extreme peak is last in both.
void FindLocalExtremes(const TDynamicVector& Series, double SampleFreq, int MinSpacingMax,
                       int MinSpacingMin, int ThresholdMode, double ThresholdMin,
                       double ThresholdMax, int& NumOfMinPeaks, int& NumOfMaxPeaks,
                       TDynamicMatrix& MinArray, TDynamicMatrix& MaxArray, bool& Cancel);

// Statistics of N peaks ordered so that the most extreme is last (all 0 for N < 1).
void CalcPeakStatistics(const TDynamicMatrix& Peaks, int N, double& Ave, double& RMS, double& Max,
                        double& F1_3, double& F1_10, double& F1_20, double& F1_50, double& F1_100,
                        double& F1_250, double& F1_500, double& F1_1000, double& F10p, double& F5p,
                        double& F2p, double& F1p, double& F01p);

// R[m - FirstLag] for every lag m from FirstLag to LastLag: the correlation of A[w] with
// B[w + m] over the pairs that exist. A lag without pairs, or over a constant part, gives 0.
void CrossCorrelation(const TDynamicVector& A, const TDynamicVector& B, int FirstLag, int LastLag,
                      TDynamicVector& R);
