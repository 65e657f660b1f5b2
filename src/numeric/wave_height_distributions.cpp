/*
 * Computes the wave height exceeded with probability P, and the mean of the highest fraction P of
 * waves, for Rayleigh, Glukhovsky and composite Weibull distributions. Heights come from inverting
 * the exceedance function. Means integrate height times density upward from that height and divide
 * by P, the share of waves in the tail. For the composite law, BattjesGroenendijkParameters has to
 * run first, since its scales and transition values are the inputs of the other two functions.
 */
#include "numeric/wave_height_distributions.h"

#include <cmath>
#include <numbers>

#include "numeric/incomplete_gamma.h"
#include "types/errors.h"

namespace {

constexpr double kFourOverPi = 1.2732395447351628;
constexpr double kOneOverK2 = 1.0 / 3.6;  // 0.2777777777777778
constexpr double kTwoOverK2 = 2.0 / 3.6;  // 0.5555555555555556
constexpr double kK2 = 3.6;
// Far more steps than any of the integrals needs; reaching it means the integrand is not a
// number (bad inputs) and the integration cannot end.
constexpr long kMaxSteps = 100'000'000;

// The negated test also rejects NaN. P = 0 is refused because its logarithm is infinite, while P =
// 1 is allowed and gives height 0.
void CheckProbability(double P) {
  if (!(P > 0.0 && P <= 1.0)) {
    throw EMarelogError("The exceedance probability must be greater than 0 and at most 1");
  }
}

// -ln P, as +0 for P = 1.
double MinusLn(double P) { return 0.0 - std::log(P); }

[[noreturn]] void NoConvergence() {
  throw EMarelogError("Integration of the wave height distribution does not converge");
}

// The mean-of-highest-fraction scheme: trapezoid steps of `step` from x0 upward until the first
// step whose increment is at most `tolerance` times the running sum divided by the step count
// plus one. `first` is the value of f at x0.
template <typename F>
double IntegrateTail(F f, double x0, double step, double tolerance, double first) {
  // The stopping rule tightens with the step count: with tolerance 0.0001, after 9999 steps an
  // increment must be at most 1e-8 of the sum. A NaN never satisfies it, so the step limit ends
  // that case.
  double sum = 0.0;
  double x = x0;
  double fx = first;
  long counter = 1;
  while (true) {
    const double fNext = f(x + step);
    const double increment = (fx + fNext) / 2.0 * step;
    sum += increment;
    ++counter;
    x += step;
    fx = fNext;
    if (increment <= tolerance * sum / static_cast<double>(counter)) return sum;
    if (counter > kMaxSteps) NoConvergence();
  }
}

// Htr may be 0, but H1 and H2 are divisors and must be positive. The negated form rejects NaN too.
void CheckCompositeScales(double Htr, double H1, double H2) {
  if (!(Htr >= 0.0 && std::isfinite(Htr) && H1 > 0.0 && std::isfinite(H1) && H2 > 0.0 &&
        std::isfinite(H2))) {
    throw EMarelogError("Invalid inputs to the composite Weibull distribution");
  }
}

// Exceedance exp(-c x^k) of the height x relative to the mean.
struct GlukhovskyLaw {
  double c;  // pi / (4 A)
  double k;  // 2 / (1 - H*)
};

// A mean height of 0 gives c = pi / 4 and k = 2, the Rayleigh law. With a mean of half the depth,
// k rises to 4.
GlukhovskyLaw Glukhovsky(double Hmean, double Depth) {
  if (!(Depth > 0.0) || !(Hmean >= 0.0) || !std::isfinite(Hmean)) {
    throw EMarelogError("Invalid mean wave height or water depth");
  }
  const double hStar = Hmean / Depth;
  // At a ratio of 1 the exponent k would divide by zero, and beyond it k would be negative.
  if (!(hStar < 1.0)) {
    throw EMarelogError("The mean wave height must be smaller than the water depth");
  }
  const double a = 1.0 + hStar / std::sqrt(2.0 * std::numbers::pi);
  return {std::numbers::pi / (4.0 * a), 2.0 / (1.0 - hStar)};
}

}  // namespace

// For P = 0.01, -ln P is 4.605 and the result about 2.42 Hmean.
double RayleighWaveHeightFromHmean(double P, double Hmean) {
  CheckProbability(P);
  return Hmean * std::sqrt(kFourOverPi * MinusLn(P));
}

double RayleighWaveHeightFromHs(double P, double Hs) {
  CheckProbability(P);
  return Hs * std::sqrt(0.5 * MinusLn(P));
}

double RayleighMeanOfHighestFraction(double P, double Hmean) {
  // Integrates with a mean of 1, so the fixed step of 0.0001 is relative to Hmean, which is
  // multiplied in at the end.
  const double x0 = RayleighWaveHeightFromHmean(P, 1.0);
  auto f = [](double x) {
    return std::numbers::pi / 2.0 * x * x * std::exp(-std::numbers::pi / 4.0 * x * x);
  };
  return IntegrateTail(f, x0, 0.0001, 0.0001, f(x0)) / P * Hmean;
}

double GlukhovskyWaveHeight(double P, double Hmean, double Depth) {
  CheckProbability(P);
  const GlukhovskyLaw law = Glukhovsky(Hmean, Depth);
  // (-(4/pi) A ln P)^(1/k), with (4/pi) A = 1/c.
  return Hmean * std::pow(MinusLn(P) / law.c, 1.0 / law.k);
}

double GlukhovskyMeanOfHighestFraction(double P, double Hmean, double Depth) {
  CheckProbability(P);
  const GlukhovskyLaw law = Glukhovsky(Hmean, Depth);
  const double x0 = std::pow(MinusLn(P) / law.c, 1.0 / law.k);
  auto f = [&](double x) {
    const double xk = std::pow(x, law.k);
    return law.k * law.c * xk * std::exp(-law.c * xk);
  };
  return IntegrateTail(f, x0, 0.0001, 0.0001, f(x0)) / P * Hmean;
}

// Works in heights divided by hrms and searches for the h1 at which the rms of the composite
// distribution is 1. Valid only reports whether the transition lies below 2.75 hrms; the
// parameters are computed either way.
void BattjesGroenendijkParameters(double M0, double Depth, double TanSlope, double& Htr, double& H1,
                                  double& H2, double& PTr, bool& Valid) {
  if (!(M0 > 0.0) || !std::isfinite(M0) || !(Depth > 0.0) || !std::isfinite(Depth) ||
      !std::isfinite(TanSlope)) {
    throw EMarelogError("Invalid inputs to the composite Weibull distribution");
  }
  Htr = (0.35 + 5.8 * TanSlope) * Depth;
  // A slope below about -0.06 makes the transition height negative.
  if (!(Htr > 0.0)) throw EMarelogError("Invalid inputs to the composite Weibull distribution");
  const double sqrtM0 = std::sqrt(M0);
  const double hrms = (2.69 + 3.24 * sqrtM0 / Depth) * sqrtM0;
  const double htr = Htr / hrms;
  Valid = htr < 2.75;
  const double gammaUpper = GammaFunction(kTwoOverK2 + 1.0);
  double lo = 0.0;
  double hi = 100.0;
  double h1 = 0.0;
  double h2 = 0.0;
  while (hi - lo > 1e-6) {  // 27 halvings
    h1 = 0.5 * (lo + hi);
    // Ties h2 to h1 so that both exceedance branches meet at the transition: for htr / h1 = 2 the
    // exponents are 2^2 = 4 and 1.47^3.6 = 4.
    h2 = htr / std::pow(htr / h1, kTwoOverK2);
    // The two gamma terms give the mean square contributed by heights below and above the
    // transition.
    const double lower = IncompleteGammaP(2.0, (htr / h1) * (htr / h1));  // Gamma(2) = 1
    const double upper = IncompleteGammaQ(kTwoOverK2 + 1.0, std::pow(htr / h2, kK2)) * gammaUpper;
    const double r = std::sqrt(h1 * h1 * lower + h2 * h2 * upper);
    if (r < 1.0) {
      lo = h1;
    } else {
      hi = h1;
    }
  }
  // Multiplying by hrms returns the scales to the units of Depth; PTr needs only the ratio.
  H1 = h1 * hrms;
  H2 = h2 * hrms;
  PTr = std::exp(-(htr / h1) * (htr / h1));
}

double BattjesGroenendijkWaveHeight(double P, double PTr, double H1, double H2, double Hmean,
                                    bool UseBG) {
  if (!UseBG) return RayleighWaveHeightFromHmean(P, Hmean);
  CheckProbability(P);
  // This function has no transition height, so 1.0 merely satisfies that part of the check.
  CheckCompositeScales(1.0, H1, H2);
  // A larger P means a lower wave: with PTr = 0.1, P = 0.5 uses H1 and P = 0.01 uses H2.
  if (P > PTr) return H1 * std::pow(MinusLn(P), 0.5);
  return H2 * std::pow(MinusLn(P), kOneOverK2);
}

double BattjesGroenendijkMeanOfHighestFraction(double P, double Htr, double H1, double H2,
                                               double Hmean, bool UseBG) {
  if (!UseBG) return RayleighMeanOfHighestFraction(P, Hmean);
  CheckProbability(P);
  CheckCompositeScales(Htr, H1, H2);
  // The height by the lower branch, compared with Htr below to tell whether the fraction begins
  // under the transition.
  const double h = H1 * std::pow(MinusLn(P), 0.5);
  // Height times the density of the upper branch.
  auto f2 = [&](double H) {
    const double xk = std::pow(H / H2, kK2);
    return kK2 * xk * std::exp(-xk);
  };
  double integral = 0.0;
  if (Htr > h) {
    auto f1 = [&](double H) {
      const double x2 = (H / H1) * (H / H1);
      return 2.0 * x2 * std::exp(-x2);
    };
    const double dh = (Htr - h) / 10000.0;
    double lower = 0.0;
    double fPrev = f1(h);
    for (int i = 1; i <= 10000; ++i) {
      const double fNext = f1(h + i * dh);
      lower += (fPrev + fNext) / 2.0 * dh;
      fPrev = fNext;
    }
    const double upper = IntegrateTail(f2, Htr, Htr / 10000.0, 0.001, fPrev);
    integral = lower + upper;
  } else {
    // The whole tail lies in the upper branch, so it is integrated in H / H2 and the factor H2
    // restores the height.
    const double x0 = std::pow(MinusLn(P), kOneOverK2);
    auto f = [](double x) {
      const double xk = std::pow(x, kK2);
      return kK2 * xk * std::exp(-xk);
    };
    integral = IntegrateTail(f, x0, 0.001, 0.001, f(x0)) * H2;
  }
  return integral / P;
}
