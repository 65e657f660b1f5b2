#include "calibration/signal_pages.h"

#include <algorithm>
#include <cmath>

#include "types/number_text.h"

TPageSpan PageSpan(std::int32_t p, std::int32_t n, std::int64_t N) {
  TPageSpan s;
  if (p < 0 || n <= 0 || N <= 0) return s;
  const std::int64_t first = static_cast<std::int64_t>(p) * n;
  if (first >= N) return {N, N};
  s.First = first;
  s.End = std::min<std::int64_t>(first + n, N);
  return s;
}

bool NextPageExists(std::int32_t p, std::int32_t n, std::int64_t N0) {
  if (p < 0 || n <= 0) return false;
  return (static_cast<std::int64_t>(p) + 1) * n < N0;
}

bool PreviousPageExists(std::int32_t p) { return p >= 1; }

double ChannelRate(double SampleFreq, std::int32_t k) {
  return SampleFreq / (static_cast<double>(std::max(k, 0)) + 1.0);
}

namespace {

// A time times a rate as a sample index, rounded half to even; values beyond the int64 range
// (and NaN) are pinned so the clipping below stays defined.
std::int64_t IndexOf(double t, double rate) {
  const double x = std::nearbyint(t * rate);
  constexpr double kLimit = 4.0e18;
  if (std::isnan(x)) return 0;
  if (x <= -kLimit) return static_cast<std::int64_t>(-kLimit);
  if (x >= kLimit) return static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(x);
}

// Compensated sum of f(x) over a stretch: blocks of 256 are summed with four plain double
// accumulators (the block error is tiny beside the block), the block sums go into a Neumaier
// sum. Close to the exact sum at nearly the speed of a plain loop.
template <typename F>
double AccurateSum(const float* x, std::int64_t m, F f) {
  double sum = 0.0, comp = 0.0;
  constexpr std::int64_t kBlock = 256;
  for (std::int64_t start = 0; start < m; start += kBlock) {
    const std::int64_t end = std::min(m, start + kBlock);
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::int64_t j = start;
    for (; j + 4 <= end; j += 4) {
      s0 += f(x[j]);
      s1 += f(x[j + 1]);
      s2 += f(x[j + 2]);
      s3 += f(x[j + 3]);
    }
    for (; j < end; ++j) s0 += f(x[j]);
    const double block = (s0 + s1) + (s2 + s3);
    const double t = sum + block;
    if (std::fabs(sum) >= std::fabs(block))
      comp += (sum - t) + block;
    else
      comp += (block - t) + sum;
    sum = t;
  }
  return sum + comp;
}

}  // namespace

TStretchStats StretchStatsOfIndexes(const float* Samples, std::int64_t N, std::int64_t a,
                                    std::int64_t b) {
  TStretchStats s;
  if (a < 0) a = 0;
  if (b > N - 1) b = N - 1;
  s.A = a;
  s.B = b;
  if (Samples == nullptr || N <= 0 || b < a) return s;
  s.M = b - a + 1;
  const float* x = Samples + a;
  const double mean = AccurateSum(x, s.M, [](float v) { return static_cast<double>(v); }) /
                      static_cast<double>(s.M);
  const double var = AccurateSum(x, s.M,
                                 [mean](float v) {
                                   const double d = static_cast<double>(v) - mean;
                                   return d * d;
                                 }) /
                     static_cast<double>(s.M);
  s.Mean = mean;
  s.RMS = std::sqrt(var);
  return s;
}

TStretchStats StretchStats(const float* Samples, std::int64_t N, double tmin, double tmax,
                           double rate) {
  if (!(rate > 0.0) || !std::isfinite(rate)) return {};
  return StretchStatsOfIndexes(Samples, N, IndexOf(tmin, rate), IndexOf(tmax, rate));
}

std::string StretchValueText(const TStretchStats& Stats, bool Rms) {
  if (Stats.M <= 0) return {};
  const double v = Rms ? Stats.RMS : Stats.Mean;
  if (!std::isfinite(v)) return {};
  return FloatToStrGeneral(v, 5);
}

std::int32_t TotalProgressPercent(double ProgressRead, double ProgressPlot) {
  const double p = 100.0 * (ProgressRead + 1.5 * ProgressPlot) / 2.5;
  if (!std::isfinite(p)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::nearbyint(p), 0.0, 100.0));
}
