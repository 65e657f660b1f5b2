// A Welch spectrum of one hour of irregular waves at 100 Hz and at 1 kHz (50 % overlap, 10 %
// cosine taper), with a power-of-two block and with a mixed-radix block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "numeric/spectrum.h"

namespace {

TDynamicVector OneHour(double fs) {
  const std::size_t n = static_cast<std::size_t>(3600 * fs);
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  TDynamicVector x(n, 0.0);
  // 40 components between 0.3 and 1 Hz.
  for (int c = 0; c < 40; ++c) {
    const double f = 0.3 + 0.7 * c / 40.0, a = 0.01, ph = phase(gen);
    const double w = 2 * std::numbers::pi * f / fs;
    for (std::size_t i = 0; i < n; ++i) x[i] += a * std::cos(w * static_cast<double>(i) + ph);
  }
  return x;
}

void BM_WelchOneHour(benchmark::State& state) {
  const double fs = static_cast<double>(state.range(0));
  const int block = static_cast<int>(state.range(1));
  static TDynamicVector data100 = OneHour(100), data1000 = OneHour(1000);
  const TDynamicVector& x = fs == 100 ? data100 : data1000;
  TDynamicVector s;
  bool failed = false;
  const bool cancel = false;
  for (auto _ : state) {
    CalcSpectrumWelch(true, fs, 0.5, 0.1, 0, 0, static_cast<int>(x.size()), block, x, s, failed,
                      cancel);
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["samples"] = static_cast<double>(x.size());
}

}  // namespace

BENCHMARK(BM_WelchOneHour)
    ->Args({100, 4096})
    ->Args({100, 3000})
    ->Args({1000, 32768})
    ->Args({1000, 30000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
