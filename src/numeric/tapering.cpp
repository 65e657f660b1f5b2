#include "numeric/tapering.h"

#include <cmath>
#include <numbers>
#include <string>

#include "numeric/statistics.h"
#include "types/errors.h"
#include "types/rounding.h"

namespace {

std::int32_t TaperLength(std::int32_t n, double fraction) {
  if (n <= 0) return 0;
  if (!std::isfinite(fraction)) throw EMarelogError("Taper: the taper width is not a number");
  return RoundToInt(static_cast<double>(n) * fraction);
}

void CheckN(const char* routine, std::int32_t n, std::size_t size) {
  if (n < 0 || static_cast<std::size_t>(n) > size) {
    throw EMarelogError(std::string(routine) + ": " + std::to_string(n) +
                        " values asked of a vector of " + std::to_string(size));
  }
}

// Multiplies both end zones by the weights; weight(j) for j = 0 .. m-1 (w_m = 1 is no change).
template <typename Weight, typename Apply>
void ApplyWeights(std::int32_t n, std::int32_t m, Weight weight, Apply apply) {
  const std::int32_t last = m < n ? m : n;
  for (std::int32_t j = 0; j < last; ++j) {
    const double w = weight(j);
    apply(static_cast<std::size_t>(j), w);
    apply(static_cast<std::size_t>(n - 1 - j), w);
  }
}

auto CosineWeight(std::int32_t m) {
  return [m](std::int32_t j) {
    return (1.0 - std::cos(static_cast<double>(j) * std::numbers::pi / static_cast<double>(m))) /
           2.0;
  };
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

TCosineTaper::TCosineTaper(std::int32_t N, double Fraction) : n_(N < 0 ? 0 : N) {
  m_ = TaperLength(n_, Fraction);
  if (m_ < 1 || n_ < 2) {
    m_ = 0;
    return;
  }
  const std::int32_t count = m_ < n_ ? m_ : n_;  // weights past the other end are not used
  weights_.resize(static_cast<std::size_t>(count));
  const auto weight = CosineWeight(m_);
  for (std::int32_t j = 0; j < count; ++j) weights_[static_cast<std::size_t>(j)] = weight(j);
}

double TCosineTaper::Apply(const double* Source, double* Target) const {
  const std::int32_t n = n_;
  // One value has no variance to keep; tapering it to the mean leaves it as it is.
  if (m_ < 1) {
    if (Target != Source) {
      for (std::int32_t i = 0; i < n; ++i) Target[i] = Source[i];
    }
    return 1.0;
  }
  // Sums in four interleaved parts, so that the additions do not wait on one another.
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::int32_t i4 = 0;
  for (; i4 + 4 <= n; i4 += 4) {
    s0 += Source[i4];
    s1 += Source[i4 + 1];
    s2 += Source[i4 + 2];
    s3 += Source[i4 + 3];
  }
  for (; i4 < n; ++i4) s0 += Source[i4];
  const double mean = ((s0 + s1) + (s2 + s3)) / n;
  // The deviations d and the tapered deviations t = w d: their sums and sums of squares give
  // both sample variances, (S2 - S1^2 / n) / (n - 1); the sums of d are ~0 and those of t
  // small, so the one-pass form loses nothing against the two-pass one.
  double d1 = 0.0, d2 = 0.0, t1 = 0.0, t2 = 0.0;
  const double* w = weights_.data();
  const std::int32_t count = static_cast<std::int32_t>(weights_.size());
  // Index i has the weight w_i when i < count and w_(n-1-i) when n-1-i < count (both where the
  // zones overlap).
  const auto factor = [&](std::int32_t i) {
    double f = 1.0;
    if (i < count) f *= w[i];
    if (n - 1 - i < count) f *= w[n - 1 - i];
    return f;
  };
  const auto step = [&](std::int32_t i, double f) {
    const double d = Source[i] - mean;
    const double t = d * f;
    d1 += d;
    d2 += d * d;
    t1 += t;
    t2 += t * t;
    Target[i] = t;
  };
  if (2 * count <= n) {
    for (std::int32_t i = 0; i < count; ++i) step(i, w[i]);
    // The untapered middle counts in both, summed in four parts.
    double a[4] = {0.0, 0.0, 0.0, 0.0}, q[4] = {0.0, 0.0, 0.0, 0.0};
    std::int32_t i = count;
    for (; i + 4 <= n - count; i += 4) {
      for (int l = 0; l < 4; ++l) {
        const double d = Source[i + l] - mean;
        a[l] += d;
        q[l] += d * d;
        Target[i + l] = d;
      }
    }
    for (; i < n - count; ++i) {
      const double d = Source[i] - mean;
      a[0] += d;
      q[0] += d * d;
      Target[i] = d;
    }
    const double m1 = (a[0] + a[1]) + (a[2] + a[3]);
    const double m2 = (q[0] + q[1]) + (q[2] + q[3]);
    d1 += m1;
    d2 += m2;
    t1 += m1;
    t2 += m2;
    for (std::int32_t i = n - count; i < n; ++i) step(i, w[n - 1 - i]);
  } else {
    for (std::int32_t i = 0; i < n; ++i) step(i, factor(i));
  }
  const double vb = (d2 - d1 * d1 / n) / (n - 1);
  const double va = (t2 - t1 * t1 / n) / (n - 1);
  const double s = va > 0.0 ? std::sqrt(vb / va) : 1.0;
  for (std::int32_t i = 0; i < n; ++i) Target[i] = s * Target[i] + mean;
  return s;
}

double CosineTaper(std::int32_t N, double Fraction, TDynamicVector& Values) {
  CheckN("CosineTaper", N, Values.size());
  const TCosineTaper taper(N, Fraction);
  return taper.Apply(Values.data(), Values.data());
}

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
  const double shift = (sb - SumOf(Values)) / n;
  for (double& v : Values) v += shift;
}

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
