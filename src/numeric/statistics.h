#pragma once
// Sorting and small statistics shared by the analyses: in-place quicksorts, sums, means,
// variances, medians, fractiles of sorted rows and the normal distribution with its inverse.
// Free functions without state. N counts values from index 0; First and Last are 0-based and
// inclusive; the caller keeps them within the vector.
#include <string_view>

#include "types/dynamic_arrays.h"

// Sorts Values[First..Last] in place; Direction +1 ascending, -1 descending.
void QuickSortVector(TDynamicVector& Values, int First, int Last, int Direction);
// Sorts rows First..Last by column SortColumn; a swap exchanges only the first NColumns values
// of the two rows (the row vectors stay where they are).
void QuickSortMatrixRows(TDynamicMatrix& M, int First, int Last, int NColumns, int SortColumn,
                         int Direction);
// Sorts the Count rows of NColumns values each held one after the other in Rows by column
// SortColumn, exactly as QuickSortMatrixRows sorts the same rows.
void QuickSortPackedRows(double* Rows, int Count, int NColumns, int SortColumn, int Direction);
// Ascending, ordinal by UTF-16 code units (letter case counts).
void QuickSortStrings(TDynamicVectorString& S, int First, int Last);

// Ordinal comparison of two UTF-8 texts as their UTF-16 code units would compare:
// negative, zero or positive.
int CompareStringsOrdinal(std::string_view a, std::string_view b);

double VectorSum(const TDynamicVector& Values, int N);
double VectorSumRange(const TDynamicVector& Values, int First, int Last);
double VectorMean(const TDynamicVector& Values, int N);
double VectorMeanRange(const TDynamicVector& Values, int First, int Last);
double VectorMin(const TDynamicVector& Values, int N);
double VectorMax(const TDynamicVector& Values, int N);
// Sample variance (divisor N - 1) and its square root.
double VectorVariance(const TDynamicVector& Values, int N);
double VectorVarianceRange(const TDynamicVector& Values, int First, int Last);
double VectorStdDev(const TDynamicVector& Values, int N);
double VectorStdDevRange(const TDynamicVector& Values, int First, int Last);
// Root of the mean square; the mean is not removed.
double VectorRMS(const TDynamicVector& Values, int N);
// Median of the first N values; the argument is left unchanged.
double VectorMedian(const TDynamicVector& Values, int N);

// The value in Column exceeded by Fraction of the N rows, which are sorted ascending by Column.
double ExceededByFraction(double Fraction, int N, int Column, const TDynamicMatrix& Rows);
// The mean in Column of the highest Fraction of the N rows, sorted ascending by Column.
double MeanOfHighestFraction(double Fraction, int N, int Column, const TDynamicMatrix& Rows);
// The same of the first N of Values, sorted ascending.
double MeanOfHighestFraction(double Fraction, int N, const TDynamicVector& Values);

// P(Z <= X) for a normal variable, by the five-term polynomial approximation.
double NormalDistributionCDF(double Mean, double StdDev, double X);
// The standard normal quantile of P; raises EMarelogError unless 0 < P < 1.
double ilnor(double P);
