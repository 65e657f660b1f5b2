/*
 * Fades both ends of a vector towards its mean or towards zero, so that a block or kernel does not
 * start and stop abruptly. Each taper turns the fraction into a number of values per end,
 * multiplies the two end zones by rising weights and, except for the linear one, then restores a
 * property the weights changed: the variance, the sum of squares or the sum. A taper length below
 * one leaves the values as they are.
 */
#include "numeric/tapering.h"

#include <cmath>
#include <numbers>
#include <string>

#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

std::int32_t TaperLength(std::int32_t n, double fraction) {
  // An empty vector returns before the fraction is checked. For example, 100 values with fraction
  // 0.1 give 10 at each end. A negative fraction gives no positive length, which the callers treat
  // as no taper.
  if (n <= 0) return 0;
  if (!std::isfinite(fraction)) throw EMarelogError("Taper: the taper width is not a number");
  return RoundToInt(static_cast<double>(n) * fraction);
}

void CheckN(const char* routine, std::int32_t n, std::size_t size) {
  // The sign is tested first, since a negative n would become a huge unsigned number. An n below
  // the size is allowed and leaves the rest of the vector untouched.
  if (n < 0 || static_cast<std::size_t>(n) > size) {
    throw EMarelogError(std::string(routine) + ": " + std::to_string(n) +
                        " values asked of a vector of " + std::to_string(size));
  }
}

// Multiplies both end zones by the weights; weight(j) for j = 0 .. m-1 (w_m = 1 is no change).
template <typename Weight, typename Apply>
void ApplyWeights(std::int32_t n, std::int32_t m, Weight weight, Apply apply) {
  // A fraction above 1 makes m larger than n, so the loop is cut at n. Where the two zones overlap
  // a value gets both weights: with n = 10 and m = 6, elements 4 and 5 are multiplied twice.
  const std::int32_t last = m < n ? m : n;
  for (std::int32_t j = 0; j < last; ++j) {
    const double w = weight(j);
    apply(static_cast<std::size_t>(j), w);
    apply(static_cast<std::size_t>(n - 1 - j), w);
  }
}

// The weights of the last taper length asked for on this thread, kept for the next call: a Welch
// spectrum tapers every block with the same length.
const double* CosineWeights(std::int32_t m) {
  thread_local std::int32_t cachedLength = -1;
  thread_local TDynamicVector cached;
  if (m != cachedLength) {
    cached.resize(static_cast<std::size_t>(m));
    for (std::int32_t j = 0; j < m; ++j) {
      // Rises from 0 towards 1: for m = 4 the weights are 0, 0.146, 0.5 and 0.854.
      cached[static_cast<std::size_t>(j)] =
          (1.0 - std::cos(static_cast<double>(j) * std::numbers::pi / static_cast<double>(m))) /
          2.0;
    }
    cachedLength = m;
  }
  return cached.data();
}

auto CosineWeight(std::int32_t m) {
  const double* w = CosineWeights(m);
  return [w](std::int32_t j) { return w[j]; };
}

double SumOf(const TDynamicVector& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

double SumOfSquares(const TDynamicVector& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s;
}

}  // namespace

// Tapers the deviations from the mean, scales them back to their former variance and returns the
// scale factor.
double CosineTaper(std::int32_t N, double Fraction, TDynamicVector& Values) {
  CheckN("CosineTaper", N, Values.size());
  const std::int32_t m = TaperLength(N, Fraction);
  // One value has no variance to keep; tapering it to the mean leaves it as it is.
  if (m < 1 || N < 2) return 1.0;
  double* v = Values.data();
  const std::size_t n = static_cast<std::size_t>(N);
  // Every block of a Welch spectrum passes here: the sums run in four independent chains, and
  // the variance after tapering is updated from the two end zones instead of a pass over all.
  double a[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) a[k] += v[i + k];
  }
  double sum = (a[0] + a[1]) + (a[2] + a[3]);
  for (; i < n; ++i) sum += v[i];
  const double mean = sum / N;
  double s1[4] = {0.0, 0.0, 0.0, 0.0}, s2[4] = {0.0, 0.0, 0.0, 0.0};
  for (i = 0; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const double d = v[i + k] - mean;
      v[i + k] = d;
      s1[k] += d;
      s2[k] += d * d;
    }
  }
  double sum1 = (s1[0] + s1[1]) + (s1[2] + s1[3]);
  double sum2 = (s2[0] + s2[1]) + (s2[2] + s2[3]);
  for (; i < n; ++i) {
    const double d = v[i] - mean;
    v[i] = d;
    sum1 += d;
    sum2 += d * d;
  }
  // sum1 is zero but for rounding; subtracting its square keeps that error out of the variance. N
  // is at least 2 here, so the divisor is not zero.
  const double vb = (sum2 - sum1 * sum1 / N) / (N - 1);
  double va = 0.0;
  const std::int32_t last = m < N ? m : N;
  // The update below holds only while the zones do not overlap, so that each value is taken out
  // and put back once. N = 100 with m = 10 qualifies; N = 10 with m = 6 takes the full pass.
  if (2 * static_cast<std::int64_t>(last) <= N) {
    const double* w = CosineWeights(m);
    double before1 = 0.0, before2 = 0.0, after1 = 0.0, after2 = 0.0;
    for (std::int32_t j = 0; j < last; ++j) {
      for (const std::size_t k :
           {static_cast<std::size_t>(j), n - 1 - static_cast<std::size_t>(j)}) {
        const double x = v[k];
        before1 += x;
        before2 += x * x;
        const double y = x * w[j];
        v[k] = y;
        after1 += y;
        after2 += y * y;
      }
    }
    // The untouched middle keeps its share of both sums; only the old end values are replaced by
    // the tapered ones.
    const double t1 = sum1 - before1 + after1;
    const double t2 = sum2 - before2 + after2;
    va = (t2 - t1 * t1 / N) / (N - 1);
  } else {
    ApplyWeights(N, m, CosineWeight(m), [&](std::size_t k, double w) { Values[k] *= w; });
    va = VectorVariance(Values, N);
  }
  // If nothing varies after tapering, as with a constant input, the factor is 1 and the mean alone
  // is written back.
  const double s = va > 0.0 ? std::sqrt(vb / va) : 1.0;
  for (i = 0; i < n; ++i) v[i] = s * v[i] + mean;
  return s;
}

// Works on the real parts only; the imaginary parts are left alone. The scale keeps the sum of
// squared deviations from the original mean.
void CosineTaperComplex(std::int32_t N, double Fraction, TDynamicVectorComplex& Values) {
  CheckN("CosineTaperComplex", N, Values.size());
  const std::int32_t m = TaperLength(N, Fraction);
  if (m < 1) return;
  double mean = 0.0;
  for (std::int32_t i = 0; i < N; ++i) mean += Values[static_cast<std::size_t>(i)].re / N;
  double qb = 0.0, qa = 0.0;
  for (std::int32_t i = 0; i < N; ++i) {
    double& re = Values[static_cast<std::size_t>(i)].re;
    re -= mean;
    qb += re * re;
  }
  ApplyWeights(N, m, CosineWeight(m), [&](std::size_t i, double w) { Values[i].re *= w; });
  for (std::int32_t i = 0; i < N; ++i) {
    const double re = Values[static_cast<std::size_t>(i)].re;
    qa += re * re;
  }
  const double s = qa > 0.0 ? std::sqrt(qb / qa) : 1.0;
  for (std::int32_t i = 0; i < N; ++i) {
    double& re = Values[static_cast<std::size_t>(i)].re;
    re = s * re + mean;
  }
}

void CosineTaperZeroMean(double Fraction, TDynamicVector& Values) {
  if (Values.size() > 0x7fffffffu) throw EMarelogError("CosineTaperZeroMean: vector too long");
  const std::int32_t n = static_cast<std::int32_t>(Values.size());
  const std::int32_t m = TaperLength(n, Fraction);
  if (m < 1) return;
  const double qb = SumOfSquares(Values);
  ApplyWeights(n, m, CosineWeight(m), [&](std::size_t i, double w) { Values[i] *= w; });
  // The mean is removed before the second sum of squares is taken. The final scaling then restores
  // the energy without disturbing the zero mean, as a factor leaves a zero sum at zero.
  const double mean = SumOf(Values) / n;
  for (double& v : Values) v -= mean;
  const double qa = SumOfSquares(Values);
  const double s = qa > 0.0 ? std::sqrt(qb / qa) : 1.0;
  for (double& v : Values) v *= s;
}

void CosineTaperScaleSum(double Fraction, TDynamicVector& Values) {
  if (Values.size() > 0x7fffffffu) throw EMarelogError("CosineTaperScaleSum: vector too long");
  const std::int32_t n = static_cast<std::int32_t>(Values.size());
  const std::int32_t m = TaperLength(n, Fraction);
  if (m < 1) return;
  const double sb = SumOf(Values);
  ApplyWeights(n, m, CosineWeight(m), [&](std::size_t i, double w) { Values[i] *= w; });
  const double sa = SumOf(Values);
  // With a tapered sum of zero or less the values stay tapered but unscaled.
  if (sa > 0.0) {
    const double f = sb / sa;
    for (double& v : Values) v *= f;
  }
}

void CosineTaperShiftSum(double Fraction, TDynamicVector& Values) {
  if (Values.size() > 0x7fffffffu) throw EMarelogError("CosineTaperShiftSum: vector too long");
  const std::int32_t n = static_cast<std::int32_t>(Values.size());
  const std::int32_t m = TaperLength(n, Fraction);
  if (m <= 0) return;
  const double sb = SumOf(Values);
  ApplyWeights(n, m, CosineWeight(m), [&](std::size_t i, double w) { Values[i] *= w; });
  // Spreads the lost sum evenly: if 4 values drop from a sum of 8 to 6, each gains 0.5. The
  // outermost values therefore end at the shift, not at zero.
  const double shift = (sb - SumOf(Values)) / n;
  for (double& v : Values) v += shift;
}

// The weights are j / m, so m = 4 gives 0, 0.25, 0.5 and 0.75. The mean is taken out first so that
// the ends fade to it, and the lost variance is not restored.
void LinearTaper(std::int32_t N, double Fraction, TDynamicVector& Values) {
  CheckN("LinearTaper", N, Values.size());
  const std::int32_t m = TaperLength(N, Fraction);
  if (m < 1) return;
  const double mean = VectorMean(Values, N);
  for (std::int32_t i = 0; i < N; ++i) Values[static_cast<std::size_t>(i)] -= mean;
  ApplyWeights(
      N, m, [m](std::int32_t j) { return static_cast<double>(j) / static_cast<double>(m); },
      [&](std::size_t i, double w) { Values[i] *= w; });
  for (std::int32_t i = 0; i < N; ++i) Values[static_cast<std::size_t>(i)] += mean;
}
