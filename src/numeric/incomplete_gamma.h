#pragma once
// The gamma function, its logarithm and the regularized incomplete gamma functions P(a, x) and
// Q(a, x). Free functions without state; failures raise EMarelogError.

// ln Gamma(X) for X > 0 (six-term Lanczos series, absolute error about 2e-10).
// Raises for X that is not a positive finite number.
double LnGamma(double X);
// exp(LnGamma(X)).
double GammaFunction(double X);
// Lower regularized incomplete gamma function gamma(A, X) / Gamma(A).
double IncompleteGammaP(double A, double X);
// 1 - P(A, X).
double IncompleteGammaQ(double A, double X);
// The series for P (meant for X < A + 1) and the continued fraction for Q (meant for
// X >= A + 1); both also return ln Gamma(A).
void IncompleteGammaSeries(double A, double X, double& Value, double& LnGammaA);
void IncompleteGammaContinuedFraction(double A, double X, double& Value, double& LnGammaA);
