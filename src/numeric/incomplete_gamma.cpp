/*
 * Computes ln Gamma from a short series and builds the regularized incomplete gamma functions on
 * it. P and Q check their inputs, then take the power series below X = A + 1 and the continued
 * fraction from there on. The series yields P and the fraction yields Q, so the other function is
 * one minus the result. Both loops stop at a relative change below 3e-7 and throw after 100
 * passes.
 */
#include "numeric/incomplete_gamma.h"

#include <cmath>

#include "types/errors.h"

double LnGamma(double X) {
  // Written as a negated comparison so that NaN is rejected too.
  if (!(X > 0.0) || !std::isfinite(X)) {
    throw EMarelogError("Argument of the gamma function must be a positive number");
  }
  const double x = X - 1.0;
  double t = x + 5.5;
  t = (x + 0.5) * std::log(t) - t;
  const double s = 1.0 + 76.18009173 / (x + 1.0) - 86.50532033 / (x + 2.0) +
                   24.01409822 / (x + 3.0) - 1.231739516 / (x + 4.0) + 0.00120858003 / (x + 5.0) -
                   5.36382e-6 / (x + 6.0);
  return t + std::log(2.50662827465 * s);
}

double GammaFunction(double X) { return std::exp(LnGamma(X)); }

void IncompleteGammaSeries(double A, double X, double& Value, double& LnGammaA) {
  LnGammaA = LnGamma(A);
  if (X < 0.0) throw EMarelogError("pause in GSER - x less than 0");
  if (X == 0.0) {
    Value = 0.0;
    return;
  }
  double d = 1.0 / A;
  double s = d;
  for (int n = 1; n <= 100; ++n) {
    // Each term is the last one times X / (A + n): A = 1, X = 0.5 gives 1, 0.25, 0.0417 and so on.
    d = d * X / (A + n);
    s += d;
    if (std::fabs(d) < std::fabs(s) * 3e-7) {
      Value = s * std::exp(-X + A * std::log(X) - LnGammaA);
      return;
    }
  }
  throw EMarelogError("pause in GSER - a too large, itmax too small");
}

void IncompleteGammaContinuedFraction(double A, double X, double& Value, double& LnGammaA) {
  LnGammaA = LnGamma(A);
  double g0 = 0.0;
  double a0 = 1.0, a1 = X, b0 = 0.0, b1 = 1.0, f = 1.0;
  for (int n = 1; n <= 100; ++n) {
    const double an = n - A;
    a0 = (a1 + a0 * an) * f;
    b0 = (b1 + b0 * an) * f;
    const double anf = n * f;
    a1 = X * a0 + anf * a1;
    b1 = X * b0 + anf * b1;
    // Scaling by 1 / a1 keeps the recurrence from overflowing and makes b1 * f the current
    // estimate. A zero a1 keeps the old scale and skips the test.
    if (a1 != 0.0) {
      f = 1.0 / a1;
      const double g = b1 * f;
      if (std::fabs((g - g0) / g) < 3e-7) {
        Value = std::exp(-X + A * std::log(X) - LnGammaA) * g;
        return;
      }
      g0 = g;
    }
  }
  throw EMarelogError("pause in GCF - a too large, itmax too small");
}

namespace {

void CheckInputs(double A, double X) {
  if (X < 0.0 || A <= 0.0) throw EMarelogError("Error in inputs to incomplete gamma function");
}

}  // namespace

double IncompleteGammaP(double A, double X) {
  CheckInputs(A, X);
  double value = 0.0, lnGammaA = 0.0;
  if (X < A + 1.0) {
    IncompleteGammaSeries(A, X, value, lnGammaA);
    return value;
  }
  IncompleteGammaContinuedFraction(A, X, value, lnGammaA);
  return 1.0 - value;
}

double IncompleteGammaQ(double A, double X) {
  CheckInputs(A, X);
  double value = 0.0, lnGammaA = 0.0;
  if (X < A + 1.0) {
    IncompleteGammaSeries(A, X, value, lnGammaA);
    return 1.0 - value;
  }
  IncompleteGammaContinuedFraction(A, X, value, lnGammaA);
  return value;
}
