#pragma once
// Dense linear algebra of the analyses: a real LU decomposition with partial pivoting
// (1-based), a complex LU decomposition with implicit row scaling (flat row-by-row storage),
// a straight-line least-squares fit and the weights of Simpson's and the trapezoid rule.
#include <string>

#include "types/dynamic_arrays.h"

// Real systems: rows and columns 1..N of A, B[1..N], Pivots[1..N-1]. The factors overwrite A.
// ErrorMsg is empty on success, "Matrix is badly scaled or singular ! " otherwise (then the
// factors must not be used). Pivots is grown to N entries when it is shorter.
void LUDecomposeReal(TDynamicMatrix& A, TDynamicVectorInteger& Pivots, int N,
                     std::string& ErrorMsg);
// Replaces B by the solution of the decomposed system.
void LUBackSubstituteReal(const TDynamicMatrix& A, const TDynamicVectorInteger& Pivots,
                          TDynamicVector& B, int N);

// Complex systems: element (i, j), 1-based, at (i - 1) * N + j - 1. Index[j - 1] is the 1-based
// pivot row of column j; D the parity of the row exchanges; Singular 1 for a row of zeros.
void LUDecomposeComplex(TDynamicVectorComplex& A, int N, TDynamicVectorInteger& Index, int& D,
                        int& Singular);
void LUBackSubstituteComplex(const TDynamicVectorComplex& A, int N,
                             const TDynamicVectorInteger& Index, TDynamicVectorComplex& B);

double CLUModulus(const TComplex& a);
TComplex CLUMultiply(const TComplex& a, const TComplex& b);
// a * conj(b) / |b|^2; raises EMarelogError "Complex Divide by zero !" when |b|^2 < 1e-100.
TComplex CLUDivide(const TComplex& a, const TComplex& b);

// Straight line through the first min(len X, len Y) pairs.
void LinearLeastSquaresFit(const TDynamicVector& X, const TDynamicVector& Y, double& Slope,
                           double& Intercept);

// Weights for N intervals (W gets N + 1 values); the caller multiplies by the step (step / 3 for
// Simpson's rule). An odd N raises "Ni for simpson integration should be even".
void SimpsonWeights(int N, TDynamicVector& W);
void TrapezoidWeights(int N, TDynamicVector& W);
