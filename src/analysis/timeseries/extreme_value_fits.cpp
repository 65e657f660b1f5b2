/*
 * Fits Weibull and Gumbel distributions to peak values by maximum likelihood. For Weibull, a grid
 * of trial locations is scored: each trial takes the logarithms of the offsets once, solves the
 * shape by Newton iteration, derives the scale from it and sums the densities; the grid is then
 * narrowed around the best trial. For Gumbel, the scale comes from a damped Newton iteration
 * started from a straight-line fit, and the location follows in closed form, so the scale must be
 * fitted first.
 */
#include "analysis/timeseries/extreme_value_fits.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/linear_systems.h"
#include "numeric/statistics.h"
#include "types/errors.h"

namespace {

// Cap for both Newton loops. Reaching it fails the shape iteration outright, but the Gumbel one
// only while its residual is still above 1e-20.
constexpr int kMaxNewtonSteps = 100;

// The sums of the shape equation at one trial location, from ln(x - L) kept per value:
// S2 = sum y^k, S3 = sum y^k ln y, S4 = sum y^k (ln y)^2, in one pass.
struct TShapeSums {
  // S1 = sum ln y is kept apart because it does not depend on k and is needed only once per
  // location.
  double S2 = 0.0, S3 = 0.0, S4 = 0.0;
};

// The logarithms stay fixed during the iteration, so a step costs one exp per value. For y = {1,
// e} and k = 1: S2 = 3.718, S3 = S4 = 2.718.
TShapeSums ShapeSums(const std::vector<double>& LogY, double k) {
  TShapeSums s;
  for (const double l : LogY) {
    const double p = std::exp(k * l);
    const double pl = p * l;
    s.S2 += p;
    s.S3 += pl;
    s.S4 += pl * l;
  }
  return s;
}

// With y = {1, e}, n = 2 and S1 = 1, k = 1 gives 2 + 1 - 2 * 2.718 / 3.718 = 1.538. The root is
// near k = 2.40.
double ShapeEquation(double n, double k, double S1, const TShapeSums& s) {
  return n + k * S1 - n * k * s.S3 / s.S2;
}

double ShapeDerivative(double n, double k, double S1, const TShapeSums& s) {
  return S1 - n * ((k * s.S4 + s.S3) * s.S2 - k * s.S3 * s.S3) / (s.S2 * s.S2);
}

// Needs every value above Location. Otherwise the logarithm is NaN or minus infinity, which
// ShapeNewton then reports as a failure. LogY is resized in place so that one buffer serves all
// trials.
void LogOffsets(const TDynamicVector& Data, double Location, std::vector<double>& LogY,
                double& S1) {
  LogY.resize(Data.size());
  S1 = 0.0;
  for (std::size_t i = 0; i < Data.size(); ++i) {
    LogY[i] = std::log(Data[i] - Location);
    S1 += LogY[i];
  }
}

// Newton iteration on precomputed logarithms; false when it failed.
bool ShapeNewton(const std::vector<double>& LogY, double S1, double& Shape) {
  const double n = static_cast<double>(LogY.size());
  // A previous value of 0 makes the tolerance 0, so the loop is entered at least once.
  double k = 1.0, kPrev = 0.0;
  int steps = 0;
  // A NaN iterate makes the comparison false and ends the loop; the check below then rejects it.
  while (std::fabs(k - kPrev) > 1e-5 * kPrev && steps < kMaxNewtonSteps) {
    ++steps;
    kPrev = k;
    const TShapeSums s = ShapeSums(LogY, kPrev);
    k = kPrev - ShapeEquation(n, kPrev, S1, s) / ShapeDerivative(n, kPrev, S1, s);
  }
  if (steps == kMaxNewtonSteps || !std::isfinite(k) || k <= 0.0) {
    Shape = 0.0;
    return false;
  }
  Shape = k;
  return true;
}

// Scale and density sum at one trial location, from the same logarithms.
double ScaleFromLogs(const std::vector<double>& LogY, double k) {
  double s = 0.0;
  for (const double l : LogY) s += std::exp(k * l);
  return std::pow(s / static_cast<double>(LogY.size()), 1.0 / k);
}

double DensitySumFromLogs(const std::vector<double>& LogY, double A, double k) {
  // f = k / y (y/A)^k exp(-(y/A)^k) = k exp(k ln(y/A) - ln y - (y/A)^k)
  const double logA = std::log(A);
  double sum = 0.0;
  for (const double l : LogY) {
    // r is ln((y/A)^k). Joining the exponents before the outer exp keeps extreme values finite:
    // when exp(r) overflows to infinity, the term becomes 0 and not NaN.
    const double r = k * (l - logA);
    sum += k * std::exp(r - l - std::exp(r));
  }
  return sum;
}

// A score of -1 marks a failed or unscored trial. It cannot clash with a real score, since a sum
// of densities is not negative.
struct TTrial {
  double L = 0.0, k = 0.0, A = 0.0, score = -1.0;
};

void ScoreTrial(const TDynamicVector& Data, TTrial& t, std::vector<double>& LogY) {
  double S1 = 0.0;
  LogOffsets(Data, t.L, LogY, S1);
  t.score = -1.0;
  t.A = 0.0;
  if (!ShapeNewton(LogY, S1, t.k)) return;
  t.A = ScaleFromLogs(LogY, t.k);
  const double score = DensitySumFromLogs(LogY, t.A, t.k);
  if (std::isfinite(t.A) && t.A > 0.0 && std::isfinite(score)) {
    t.score = score;
  } else {
    // A trial with an unusable scale or score is put back to the state of a failed one.
    t.k = 0.0;
    t.A = 0.0;
  }
}

// Index of the best trial, or -1 when every trial after the first failed.
int BestTrial(const std::vector<TTrial>& trials) {
  // The first trial does not count towards success here, yet it can still win below, where the
  // search starts from it. Equal scores keep the lower index, which is the higher location.
  bool any = false;
  for (std::size_t j = 1; j < trials.size(); ++j) {
    if (trials[j].score != -1.0) any = true;
  }
  if (!any) return -1;
  std::size_t best = 0;
  for (std::size_t j = 1; j < trials.size(); ++j) {
    if (trials[j].score != -1.0 && trials[j].score > trials[best].score) best = j;
  }
  return static_cast<int>(best);
}

}  // namespace

// Needs X above Location. For X = 3, Location 1, Scale 2 and Shape 1.5, r is 1 and the density
// 0.75 exp(-1) = 0.276.
double WeibullDensity(double X, double Scale, double Location, double Shape) {
  const double y = X - Location;
  const double r = std::pow(y / Scale, Shape);
  return Shape / y * r * std::exp(-r);
}

double SumWeibullDensity(const TDynamicVector& Data, double Scale, double Location, double Shape) {
  double sum = 0.0;
  for (const double x : Data) sum += WeibullDensity(x, Scale, Location, Shape);
  return sum;
}

double WeibullShapeMLEquation(const TDynamicVector& Data, double Location, double Shape) {
  std::vector<double> logY;
  double S1 = 0.0;
  LogOffsets(Data, Location, logY, S1);
  return ShapeEquation(static_cast<double>(Data.size()), Shape, S1, ShapeSums(logY, Shape));
}

double WeibullShapeMLDerivative(const TDynamicVector& Data, double Location, double Shape) {
  std::vector<double> logY;
  double S1 = 0.0;
  LogOffsets(Data, Location, logY, S1);
  return ShapeDerivative(static_cast<double>(Data.size()), Shape, S1, ShapeSums(logY, Shape));
}

void CalcWeibullShapeML(const TDynamicVector& Data, double Location, double& Shape, bool& Failed) {
  Failed = false;
  for (const double x : Data) {
    // Written as a negation so that a NaN value fails too.
    if (!(x > Location)) {
      Shape = 0.0;
      Failed = true;
      return;
    }
  }
  std::vector<double> logY;
  double S1 = 0.0;
  LogOffsets(Data, Location, logY, S1);
  Failed = Data.empty() || !ShapeNewton(logY, S1, Shape);
  // Needed for empty data, where the iteration is skipped and Shape would keep the caller's value.
  if (Failed) Shape = 0.0;
}

double CalcWeibullScaleML(const TDynamicVector& Data, double Location, double Shape) {
  double s = 0.0;
  for (const double x : Data) s += std::pow(x - Location, Shape);
  return std::pow(s / static_cast<double>(Data.size()), 1.0 / Shape);
}

void FitWeibullML(TDynamicVector& Data, double& Location, double& Shape, double& Scale,
                  bool& Failed) {
  const auto fail = [&] {
    Location = Shape = Scale = 0.0;
    Failed = true;
  };
  const std::size_t n = Data.size();
  if (n < 3) return fail();
  // Ties count as descending, so only a real increase triggers the sort. Both extremes are read
  // from the ends afterwards.
  bool descending = true;
  for (std::size_t i = 1; i < n; ++i) {
    if (Data[i] > Data[i - 1]) {
      descending = false;
      break;
    }
  }
  if (!descending) QuickSortVector(Data, 0, static_cast<int>(n) - 1, -1);
  const double max = Data.front();
  const double min = Data.back();
  const double R = max - min;
  // Equal values give R = 0, and the negated test also catches NaN.
  if (!(R > 0.0) || !std::isfinite(R)) return fail();

  std::vector<double> logY;
  logY.reserve(n);
  std::vector<TTrial> trials(50);
  // Starts just below the minimum because the offsets must stay positive. For values from 1 to 11,
  // R = 10: the trials run from 0.99 in steps of 0.1 down to -3.91.
  const double start = min - 0.001 * R;
  const double step = 0.5 * R / 50.0;
  for (std::size_t j = 0; j < trials.size(); ++j) {
    trials[j].L = start - static_cast<double>(j) * step;
    ScoreTrial(Data, trials[j], logY);
  }
  for (int pass = 2; pass <= 4; ++pass) {
    const int best = BestTrial(trials);
    if (best < 0) return fail();
    const int m = static_cast<int>(trials.size());
    // Locations fall with the index, so the neighbour before the best is the upper end of the
    // bracket. At either edge of the grid the best trial itself serves as the end.
    const double lo = trials[static_cast<std::size_t>(best > 0 ? best - 1 : 0)].L;
    const double hi = trials[static_cast<std::size_t>(best + 1 < m ? best + 1 : m - 1)].L;
    // Ten points including both ends leave nine gaps: a bracket 0.2 wide is searched in steps of
    // 0.022.
    const double refine = (lo - hi) / 9.0;
    std::vector<TTrial> next(10);
    for (std::size_t j = 0; j < next.size(); ++j) {
      next[j].L = lo - static_cast<double>(j) * refine;
      // Locations at or above the smallest value have no density there.
      if (next[j].L < min) ScoreTrial(Data, next[j], logY);
    }
    trials = std::move(next);
  }
  const int best = BestTrial(trials);
  if (best < 0) return fail();
  const TTrial& t = trials[static_cast<std::size_t>(best)];
  if (t.score == -1.0) return fail();
  Location = t.L;
  Shape = t.k;
  Scale = t.A;
}

double GumbelScaleMLEquation(const TDynamicVector& Data, double Scale) {
  double sx = 0.0, sxe = 0.0, se = 0.0;
  for (const double x : Data) {
    const double e = std::exp(-x / Scale);
    sx += x;
    sxe += x * e;
    se += e;
  }
  const double mean = sx / static_cast<double>(Data.size());
  // Zero where Scale equals the mean minus the average of x weighted by e.
  return sxe - (mean - Scale) * se;
}

double GumbelScaleMLSlope(const TDynamicVector& Data, double Scale) {
  double sx = 0.0, sxe = 0.0, sx2e = 0.0, se = 0.0;
  for (const double x : Data) {
    const double e = std::exp(-x / Scale);
    sx += x;
    sxe += x * e;
    sx2e += x * x * e;
    se += e;
  }
  const double mean = sx / static_cast<double>(Data.size());
  // dG/dA: d e / dA = e x / A^2 gives the 1/A^2 on the two sums over x e and x^2 e.
  return (sx2e - (mean - Scale) * sxe) / (Scale * Scale) + se;
}

namespace gumbel_detail {

double NewtonScale(double Start, const std::function<double(double)>& G,
                   const std::function<double(double)>& D, bool& Failed) {
  Failed = false;
  // Starting from twice the value makes the first difference exceed the tolerance, so at least one
  // step is taken.
  double A = Start, APrev = 2.0 * Start, g = 0.0;
  int steps = 0;
  while (std::fabs(A - APrev) > 1e-5 * APrev && steps < kMaxNewtonSteps) {
    ++steps;
    APrev = A;
    g = G(APrev);
    const double d = D(APrev);
    A = APrev - g / d;
    // Each shorter step is again measured from APrev, and only if |G| grew. The quarter step is
    // accepted without a further test.
    if (std::fabs(G(A)) > std::fabs(g)) A = APrev - 0.5 * g / d;
    if (std::fabs(G(A)) > std::fabs(g)) A = APrev - 0.25 * g / d;
  }
  if ((steps == kMaxNewtonSteps && std::fabs(g) > 1e-20) || !std::isfinite(A) ||
      !std::isfinite(g)) {
    Failed = true;
    return 0.0;
  }
  return A;
}

}  // namespace gumbel_detail

void FitGumbelScaleML(const TDynamicVector& Data, double& Scale, bool& Failed) {
  Failed = false;
  const std::size_t n = Data.size();
  if (n < 2) throw EMarelogError("Division by zero.");
  bool allEqual = true;
  for (const double x : Data) {
    if (x != Data[0]) allEqual = false;
  }
  if (allEqual) {
    // Without spread there is no slope to start from, so this case is settled before the line fit.
    Scale = 0.0;
    Failed = true;
    return;
  }
  TDynamicVector y(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n + 1 keeps the probability strictly between 0 and 1, so both logarithms stay
    // finite. For n = 4 the largest value gets 0.8 and y = 1.50, the smallest 0.2 and y = -0.48.
    y[i] = -std::log(-std::log(1.0 - static_cast<double>(i + 1) / static_cast<double>(n + 1)));
  }
  double slope = 0.0, intercept = 0.0;
  LinearLeastSquaresFit(Data, y, slope, intercept);
  if (!std::isfinite(slope) || slope == 0.0) {
    Scale = 0.0;
    Failed = true;
    return;
  }
  // The reduced variate is (x - B)/A, so the slope of the line is 1/A and its inverse is the
  // starting scale.
  Scale = gumbel_detail::NewtonScale(
      1.0 / slope, [&](double A) { return GumbelScaleMLEquation(Data, A); },
      [&](double A) { return GumbelScaleMLSlope(Data, A); }, Failed);
}

double CalcGumbelLocationML(const TDynamicVector& Data, double Scale) {
  // Summed relative to the smallest value so that large values do not underflow:
  // B = x0 + A ln n - A ln sum exp(-(x - x0)/A).
  double x0 = Data.empty() ? 0.0 : Data[0];
  for (const double x : Data) x0 = std::fmin(x0, x);
  // The smallest value adds exp(0) = 1, so the sum cannot vanish. With values of 1234.5 and a
  // scale of 0.01, the unshifted exp(-123450) would be 0 and its logarithm infinite.
  double s = 0.0;
  for (const double x : Data) s += std::exp(-(x - x0) / Scale);
  return x0 + Scale * (std::log(static_cast<double>(Data.size())) - std::log(s));
}
