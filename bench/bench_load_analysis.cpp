// The Weibull maximum-likelihood fit of 10^4 peaks (80 trial locations, each with its Newton
// shape iteration) and the Gumbel fit of the same peaks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "analysis/timeseries/extreme_value_fits.h"

namespace {

// Draws by inverting the Weibull distribution with location 2, scale 1.5 and shape 1.8: u = 1/e
// gives 3.5. The lower bound 1e-12 keeps the logarithm finite and the peaks below about 11.5. They
// are returned largest first.
TDynamicVector Peaks() {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(1e-12, 1.0);
  TDynamicVector x(10000);
  for (double& v : x) v = 2.0 + 1.5 * std::pow(-std::log(u(rng)), 1.0 / 1.8);
  std::sort(x.begin(), x.end(), std::greater<double>());
  return x;
}

void BM_WeibullFit10k(benchmark::State& state) {
  const TDynamicVector peaks = Peaks();
  for (auto _ : state) {
    // Each pass fits its own copy, so all start from the same sorted peaks; the copy is timed too.
    TDynamicVector x = peaks;
    double L = 0, k = 0, A = 0;
    bool failed = false;
    FitWeibullML(x, L, k, A, failed);
    benchmark::DoNotOptimize(L + k + A);
  }
}
BENCHMARK(BM_WeibullFit10k)->Unit(benchmark::kMillisecond);

void BM_GumbelFit10k(benchmark::State& state) {
  const TDynamicVector peaks = Peaks();
  for (auto _ : state) {
    double A = 0;
    bool failed = false;
    FitGumbelScaleML(peaks, A, failed);
    // The location needs the fitted scale A, so it comes second and is timed with it.
    benchmark::DoNotOptimize(A + CalcGumbelLocationML(peaks, A));
  }
}
BENCHMARK(BM_GumbelFit10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
