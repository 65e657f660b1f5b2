// Whole-record costs of the time-domain wave analysis, the running FIR and median filters and
// the cross-correlation: one hour of samples at 100 Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "numeric/fir_filter.h"
#include "numeric/hilbert.h"
#include "numeric/signal_checks.h"
#include "numeric/zero_crossing.h"

namespace {

// One hour at 100 Hz is 360,000 samples. The same constant sizes the record and bounds the largest
// lag of the cross-correlation, so the two stay in step.
constexpr int kHourAt100Hz = 3600 * 100;

// An irregular wave record: a few hundred components around 0.5 Hz with random phases.
const TDynamicVector& WaveRecord() {
  // Built on the first call and then shared read-only. Callers fetch it before their loop or while
  // timing is paused, so its 72 million cosine evaluations are never timed.
  static const TDynamicVector record = [] {
    // The fixed seed gives the same phases in each run, which keeps timings comparable.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    TDynamicVector x(kHourAt100Hz, 0.0);
    for (int c = 0; c < 200; ++c) {
      const double f = 0.3 + 0.004 * c;
      // Components run from 0.3 to 1.096 Hz under a Gaussian envelope: at c = 50, f is 0.5 Hz and
      // a peaks at 0.02, while at c = 0 it is about 0.0034.
      const double a = 0.02 * std::exp(-std::pow((f - 0.5) / 0.15, 2.0));
      const double p = phase(gen);
      // Radians per sample: 0.5 Hz gives about 0.0314, a period of 200 samples.
      const double w = 2.0 * std::numbers::pi * f / 100.0;
      for (int i = 0; i < kHourAt100Hz; ++i) x[i] += a * std::cos(w * i + p);
    }
    return x;
  }();
  return record;
}

void BM_ZeroDownCrossingAnalysis(benchmark::State& state) {
  const TDynamicVector& x = WaveRecord();
  TDynamicMatrix waves;
  int n = 0;
  bool cancel = false;
  for (auto _ : state) {
    ZeroDownCrossingAnalysis(x, x, 100.0, 10, waves, n, cancel);
    benchmark::DoNotOptimize(waves.data());
  }
  state.counters["waves"] = n;
}
BENCHMARK(BM_ZeroDownCrossingAnalysis)->Unit(benchmark::kMillisecond);

void BM_WaveStatistics(benchmark::State& state) {
  const TDynamicVector& x = WaveRecord();
  bool cancel = false;
  for (auto _ : state) {
    int skipStart = 0, skipEnd = 0, n = 0;
    FindPointsToSkipStart(x, x, 10, 2000, 0.001, skipStart, cancel);
    FindPointsToSkipEnd(x, x, 10, 2000, 0.001, skipEnd, cancel);
    // Declared inside the loop, so growing the matrix is part of the measured cost, unlike in
    // BM_ZeroDownCrossingAnalysis, which reuses one matrix.
    TDynamicMatrix waves;
    ZeroDownCrossingAnalysis(x, x, 100.0, 10, waves, n, cancel);
    TWaveStatistics v;
    CalcIndividualWaveStatistics(waves, n, v);
    double e[6];
    CalcElevationStatistics(100.0, x, e[0], e[1], e[2], e[3], e[4], e[5]);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_WaveStatistics)->Unit(benchmark::kMillisecond);

void BM_ApplyFIRFilter(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  TDynamicVector kernel;
  DesignBandPassFilter(L, true, 0.1, 100.0, 0.05, 2.0, kernel);
  bool cancel = false;
  for (auto _ : state) {
    // The filter works in place, so each pass needs a fresh copy; otherwise it would filter its
    // own earlier output. The pause keeps the copy out of the result.
    state.PauseTiming();
    TDynamicVector x = WaveRecord();
    state.ResumeTiming();
    ApplyFIRFilter(kernel, 0.0, 0.0, x, cancel);
    benchmark::DoNotOptimize(x.data());
  }
  // Reports throughput in samples per second, which makes kernel lengths comparable.
  state.SetItemsProcessed(state.iterations() * kHourAt100Hz);
}
BENCHMARK(BM_ApplyFIRFilter)->Arg(31)->Arg(257)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ApplyMedianFilter(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  bool cancel = false;
  for (auto _ : state) {
    state.PauseTiming();
    TDynamicVector x = WaveRecord();
    state.ResumeTiming();
    ApplyMedianFilter(w, 0.0, 0.0, x, cancel);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_ApplyMedianFilter)->Arg(5)->Arg(51)->Arg(501)->Unit(benchmark::kMillisecond);

void BM_HilbertTransform(benchmark::State& state) {
  const TDynamicVector& x = WaveRecord();
  TDynamicVector h;
  bool cancel = false;
  for (auto _ : state) {
    HilbertTransform(x, h, static_cast<int>(state.range(0)), kHourAt100Hz, cancel);
    benchmark::DoNotOptimize(h.data());
  }
}
BENCHMARK(BM_HilbertTransform)->Arg(65)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_CrossCorrelation(benchmark::State& state) {
  const TDynamicVector& a = WaveRecord();
  TDynamicVector b(a.size());
  // b is a advanced by 37 samples with wrap-around and raised by 1.0: b[0] is a[37] + 1 and
  // b[359999] is a[36] + 1.
  for (std::size_t i = 0; i < a.size(); ++i) b[i] = a[(i + 37) % a.size()] + 1.0;
  const int maxLag = static_cast<int>(state.range(0));
  TDynamicVector r;
  for (auto _ : state) {
    CrossCorrelation(a, b, -maxLag, maxLag, r);
    benchmark::DoNotOptimize(r.data());
  }
}
// The last case, 359,999, is the largest lag at which the two records still overlap, by a single
// sample.
BENCHMARK(BM_CrossCorrelation)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(kHourAt100Hz - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
