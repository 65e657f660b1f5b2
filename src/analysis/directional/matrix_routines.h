#pragma once
// Dense real matrices of order N stored row by row in a TDynamicVector (element (i, j), 1-based,
// at (i - 1) N + j - 1): LU decomposition by Crout's method with implicit row scaling and
// partial pivoting, substitution with the factors, inversion in place, a determinant
// accumulated as decimal mantissa and exponent, and a product.
//
// The pivot index vector holds, at position j - 1, the 1-based pivot row of column j as a whole
// number. A zero pivot without a zero row becomes 1e-20 and the decomposition completes; a row of
// zeros raises "Matrix singular in L_U_decomposition" before the matrix is changed. Vectors
// shorter than the order asks for raise EMarelogError.
//
// The plain routines allocate their work arrays per call; the estimators call the overloads
// with a TMatrixWork that keeps them between calls.
#include <cstdint>

#include "types/dynamic_arrays.h"

struct TMatrixWork {
  TDynamicVector Scale;
  TDynamicVector Index;
  TDynamicVector Column;
  TDynamicVector Result;
  TDynamicVector Copy;
  // Sizes every array for order N (no allocation when they are large enough already).
  void Reserve(std::int32_t N);
};

void MatrixLUDecompose(std::int32_t N, TDynamicVector& A, TDynamicVector& Index, double& D);
void MatrixLUDecompose(std::int32_t N, TDynamicVector& A, TDynamicVector& Index, double& D,
                       TMatrixWork& Work);
void MatrixLUBackSubstitute(std::int32_t N, const TDynamicVector& A, const TDynamicVector& Index,
                            TDynamicVector& B);
void MatrixInvert(std::int32_t N, TDynamicVector& A);
void MatrixInvert(std::int32_t N, TDynamicVector& A, TMatrixWork& Work);
double MatrixDeterminant(std::int32_t N, const TDynamicVector& A);
double MatrixDeterminant(std::int32_t N, const TDynamicVector& A, TMatrixWork& Work);
// The determinant of A and then A replaced by its inverse: the same values as
// MatrixDeterminant followed by MatrixInvert, from one decomposition.
double MatrixDeterminantAndInvert(std::int32_t N, TDynamicVector& A, TMatrixWork& Work);
void MatrixMultiply(std::int32_t N, const TDynamicVector& A, const TDynamicVector& B,
                    TDynamicVector& C);
// The power of ten that leaves |x| a mantissa: 0 for 0; trunc(log10 |x|) - 1 for 0 < |x| <= 1;
// trunc(log10 |x|) above 1.
std::int32_t DecimalExponent(double x);
