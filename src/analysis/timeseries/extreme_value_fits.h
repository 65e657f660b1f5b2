#pragma once
// Maximum-likelihood fits of extreme-value distributions to a set of peak values: the
// three-parameter Weibull distribution F(x) = 1 - exp(-((x - L)/A)^k), x > L, and the Gumbel
// distribution F(x) = exp(-exp(-(x - B)/A)). Pure functions without state; a vector must not be
// fitted by two threads at once because FitWeibullML may sort it in place.
//
// Callers fit maxima as they are and minima negated, and negate the fitted location and scale
// of minima afterwards. A failed fit returns 0 for every parameter asked for.
#include <functional>

#include "types/dynamic_arrays.h"

// ---- Weibull ----
double WeibullDensity(double X, double Scale, double Location, double Shape);
double SumWeibullDensity(const TDynamicVector& Data, double Scale, double Location, double Shape);
// g(k) = n + k S1 - n k S3 / S2 with y = x - Location, S1 = sum ln y, S2 = sum y^k,
// S3 = sum y^k ln y: n k times the derivative of the log-likelihood by k.
double WeibullShapeMLEquation(const TDynamicVector& Data, double Location, double Shape);
// g'(k) = S1 - n ((k S4 + S3) S2 - k S3^2) / S2^2, S4 = sum y^k (ln y)^2.
double WeibullShapeMLDerivative(const TDynamicVector& Data, double Location, double Shape);
// Newton iteration for the shape from k = 1, at most 100 steps, relative tolerance 1e-5 of the
// previous iterate. A run that takes all 100 steps, or leaves a value that is not a positive
// finite number, fails with Shape 0. Every value must lie above Location.
void CalcWeibullShapeML(const TDynamicVector& Data, double Location, double& Shape, bool& Failed);
// ((1/n) sum (x - Location)^Shape)^(1/Shape).
double CalcWeibullScaleML(const TDynamicVector& Data, double Location, double Shape);
// The location by a search over 50 + 10 + 10 + 10 trial locations from min - 0.001 R down to
// min - 0.491 R (R = max - min), each with its conditional shape and scale, ranked by the sum
// of the densities. Sorts Data into descending order in place unless it already is. Only ever
// sets Failed (fewer than 3 values, all values equal, every examined trial failed).
void FitWeibullML(TDynamicVector& Data, double& Location, double& Shape, double& Scale,
                  bool& Failed);

// ---- Gumbel ----
// G(A) = sum x e - (mean - A) sum e with e = exp(-x/A).
double GumbelScaleMLEquation(const TDynamicVector& Data, double Scale);
// D(A) = (sum x^2 e - (mean - A) sum x e) / A^2 + sum e: the derivative of G, the divisor of
// the Newton step (without the 1/A^2 the steps are A^2 times too short and scales far from 1
// never settle).
double GumbelScaleMLSlope(const TDynamicVector& Data, double Scale);
// Newton iteration for the scale from the slope of the reduced variates on the data (which must
// be in descending order), with half and quarter steps when a step makes |G| larger. Fails
// (Scale 0) when all 100 steps were used and |G| of the last step exceeds 1e-20, when all values
// are equal, or when an iterate is not a finite number. Raises EMarelogError "Division by
// zero." for fewer than two values.
void FitGumbelScaleML(const TDynamicVector& Data, double& Scale, bool& Failed);
// B = A ln(n / sum exp(-x/A)); n equal values c give c.
double CalcGumbelLocationML(const TDynamicVector& Data, double Scale);

namespace gumbel_detail {
// The step rule of FitGumbelScaleML on a residual G and divisor D given as functions, so that
// the stopping rules can be checked on their own. Returns the scale; Failed as documented above.
double NewtonScale(double Start, const std::function<double(double)>& G,
                   const std::function<double(double)>& D, bool& Failed);
}  // namespace gumbel_detail
