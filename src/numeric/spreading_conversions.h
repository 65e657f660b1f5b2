#pragma once
// Conversions between the directional spreading sigma (circular standard deviation, radians)
// and the parameters of three spreading functions: s of the cos-2s function
// |cos((theta - theta0) / 2)|^(2 s), s1 of cos(theta - theta0)^(2 s1) and A of the normal
// circular function exp(A cos(theta - theta0)).
//
// The forward conversions integrate one side of the function on a 1/16 degree grid
// (theta_i = (i - 1/2) pi / 2880) as sqrt(sum D theta^2 / sum D); the normalising factors of the
// functions cancel there and are left out. The inverse conversions bisect the forward one to an
// interval of Tolerance (0: to the resolution of a double), widening the search range upwards
// when the spread is narrower than the range reaches. A spread at or beyond the widest the family
// reaches (uniform over the half range: pi/sqrt(3) for s and A, pi/(2 sqrt(3)) for s1) gives 0.
#include <cmath>

#include "types/errors.h"

double CalcSigmaFromS(double s);
double CalcSigmaFromS1(double s1);
double CalcSigmaFromA(double A);
double CalcSFromSigma(double Sigma, double Tolerance = 0.01);
double CalcS1FromSigma(double Sigma, double Tolerance = 0.01);
double CalcAFromSigma(double Sigma, double Tolerance = 0.01);
// The widest spreads the families reach (uniform over their half range), radians.
inline constexpr double kWidestSpreadSA = 1.8137993642342178;  // pi / sqrt(3)
inline constexpr double kWidestSpreadS1 = 0.9068996821171089;  // pi / (2 sqrt(3))

// The parameter whose spread is Sigma, for a forward spread that falls as the parameter grows.
// The upper end is widened (doubled) until it brackets the root, so a narrow spread is not held
// at the end of the first range; the bisection then runs until the interval is at most Tolerance
// wide, or to the resolution of a double when Tolerance is 0.
template <typename Forward>
double BisectSpreadingParameter(double Sigma, double lo, double hi, double Tolerance,
                                Forward&& forward) {
  if (!std::isfinite(Sigma)) throw EMarelogError("Directional spreading is not a finite number");
  for (int widen = 0; widen < 60 && forward(hi) > Sigma; ++widen) {
    lo = hi;
    hi *= 2.0;
  }
  for (int pass = 0; pass < 200 && hi - lo > Tolerance; ++pass) {
    const double mid = (hi + lo) / 2.0;
    if (!(mid > lo && mid < hi)) break;
    if (forward(mid) > Sigma) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0;
}

// CalcSFromSigma with forward(s) in place of CalcSigmaFromS (a caller may keep its values).
template <typename Forward>
double CalcSFromSigmaWith(double Sigma, double Tolerance, Forward&& forward) {
  constexpr double kFiveDegrees = 0.08726646259971647;
  const bool wide = Sigma > kFiveDegrees;
  return BisectSpreadingParameter(Sigma, wide ? 0.0 : 250.0, wide ? 280.0 : 1500.0, Tolerance,
                                  forward);
}
