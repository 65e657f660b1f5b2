#pragma once
// Least-squares polynomial fits on GSL. The design matrix is built in a centred and scaled
// abscissa z = (x - mean) / half-range, so orders up to kMaxPolynomialOrder stay well
// conditioned also for signals far from zero; the coefficients are handed back in the plain x.
// The system is solved by singular value decomposition (gsl_multifit_linear). Errors are
// returned as text, never raised; an empty ErrorMsg means success.
#include <string>
#include <vector>

inline constexpr int kMaxPolynomialOrder = 10;

struct TPolynomialFit {
  bool Success = false;
  std::string ErrorMsg;
  int Order = 0;
  // Order + 1 coefficients of y = a0*x^n + a1*x^(n-1) + ... + an, the highest power first and
  // the constant last (the order in which calibration and curve-fit texts name them).
  std::vector<double> Coefficients;
  // Standard error of each coefficient, same order; not-a-number when the fit has no degrees
  // of freedom left (as many points as coefficients).
  std::vector<double> StandardErrors;
  double ResidualSumOfSquares = 0.0;  // sum of (y - f(x))^2 over all points
  double TotalSumOfSquares = 0.0;     // sum of (y - mean y)^2 over all points
  double R2 = 0.0;                    // coefficient of determination
  double R2Adjusted = 0.0;            // adjusted for the number of coefficients
  int PointCount = 0;
  int DegreesOfFreedom = 0;  // PointCount - (Order + 1)
};

// Fits a polynomial of the given order (0 .. kMaxPolynomialOrder) through the points (X[i],
// Y[i]). Points may repeat (a caller may feed every point twice); the fit needs at least
// Order + 1 distinct abscissae. Refused with a text: unequal lengths, no points, an order out
// of range, values that are no finite numbers, too few distinct abscissae, a rank-deficient
// design, a failure reported by GSL.
TPolynomialFit FitPolynomial(const std::vector<double>& X, const std::vector<double>& Y, int Order);

// Value at x of a polynomial whose coefficients are given highest power first (Horner).
double EvaluatePolynomial(const std::vector<double>& Coefficients, double x);

// GSL aborts the program on an error unless its handler is switched off; every caller of GSL
// in this library calls this first (once is enough, later calls do nothing).
void UseGslErrorCodes();
