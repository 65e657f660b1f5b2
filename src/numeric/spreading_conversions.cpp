/*
 * Turns the parameters of three spreading functions into an angular spread and back. The forward
 * routines hand a weight per grid point to SigmaOfGrid, which uses one shared table of angles and
 * cosines, built on first use. The inverse routines give a forward routine and a starting interval
 * to the bisection, so one bisection step costs a whole grid sum.
 */
#include "numeric/spreading_conversions.h"

#include <array>
#include <cmath>
#include <numbers>

#include "types/errors.h"

namespace {
constexpr int kGridPoints = 2880;
constexpr double kFiveDegrees = 0.08726646259971647;

struct TGrid {
  std::array<double, kGridPoints> Theta{};
  std::array<double, kGridPoints> Theta2{};
  std::array<double, kGridPoints> CosHalf{};  // cos(theta / 2), the cos-2s base
  std::array<double, kGridPoints> Cos{};      // cos(theta), the cos^(2 s1) and exp(A cos) base
  TGrid() {
    for (int i = 0; i < kGridPoints; ++i) {
      Theta[i] = (i + 0.5) * std::numbers::pi / kGridPoints;
      Theta2[i] = Theta[i] * Theta[i];
      CosHalf[i] = std::cos(Theta[i] / 2.0);
      Cos[i] = std::cos(Theta[i]);
    }
  }
};

const TGrid& Grid() {
  static const TGrid grid;
  return grid;
}

template <typename Density>
double SigmaOfGrid(int Count, Density density) {
  const TGrid& g = Grid();
  double num = 0.0;
  double den = 0.0;
  for (int i = 0; i < Count; ++i) {
    const double d = density(i);
    num += d * g.Theta2[i];
    den += d;
  }
  const double sigma = std::sqrt(num / den);
  // If the weights all underflow to 0 the quotient is 0/0; the negated test also catches a NaN
  // sum.
  if (!(den > 0.0) || !std::isfinite(sigma)) {
    throw EMarelogError("Directional spreading of the spreading parameter is undefined");
  }
  return sigma;
}

}  // namespace

double CalcSigmaFromS(double s) {
  const TGrid& g = Grid();
  return SigmaOfGrid(kGridPoints, [&](int i) { return std::pow(g.CosHalf[i], 2.0 * s); });
}

// The last angle is 1439.5 pi / 2880, just below pi/2, so the cosines stay positive and fractional
// powers are defined.
double CalcSigmaFromS1(double s1) {
  const TGrid& g = Grid();
  return SigmaOfGrid(kGridPoints / 2, [&](int i) { return std::pow(g.Cos[i], 2.0 * s1); });
}

double CalcSigmaFromA(double A) {
  const TGrid& g = Grid();
  // exp(A) is factored out (it cancels), so that large A does not overflow.
  return SigmaOfGrid(kGridPoints, [&](int i) { return std::exp(A * (g.Cos[i] - 1.0)); });
}

double CalcSFromSigma(double Sigma, double Tolerance) {
  return CalcSFromSigmaWith(Sigma, Tolerance, CalcSigmaFromS);
}

double CalcS1FromSigma(double Sigma, double Tolerance) {
  // The search widens only upwards, so the lower end must spread more than Sigma: s1 = 60 gives
  // about 0.091 rad, above five degrees (0.087).
  const bool wide = Sigma > kFiveDegrees;
  return BisectSpreadingParameter(Sigma, wide ? 0.0 : 60.0, wide ? 70.0 : 1000.0, Tolerance,
                                  CalcSigmaFromS1);
}

double CalcAFromSigma(double Sigma, double Tolerance) {
  return BisectSpreadingParameter(Sigma, 0.0, 1000.0, Tolerance, CalcSigmaFromA);
}
