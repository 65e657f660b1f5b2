// A Welch spectrum of one hour of irregular waves at 100 Hz and at 1 kHz (50 % overlap, 10 %
// cosine taper): blocks of 4096 (a power of two), 4099 (a prime), 4100 (its composite neighbour)
// and 30000 at 100 Hz, 32768 and 30000 at 1 kHz. After the benchmarks the prime block's time is
// given against its neighbours' (medians when --benchmark_repetitions is given).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>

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
    CalcSpectrumWelch({true, fs, 0.5, 0.1, 0, 0, static_cast<int>(x.size()), block}, x, s, failed,
                      cancel);
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["samples"] = static_cast<double>(x.size());
}

std::map<std::pair<int, int>, double> times;  // (fs, block) -> ms

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      if (!aggregate && r.repetitions > 1) continue;
      int fs = 0, block = 0;
      if (std::sscanf(r.run_name.str().c_str(), "BM_WelchOneHour/%d/%d", &fs, &block) != 2) {
        continue;
      }
      times[{fs, block}] = r.GetAdjustedRealTime();
    }
  }
};

}  // namespace

BENCHMARK(BM_WelchOneHour)
    ->Args({100, 4096})
    ->Args({100, 4099})
    ->Args({100, 4100})
    ->Args({100, 30000})
    ->Args({1000, 32768})
    ->Args({1000, 30000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto at = [](int fs, int block) {
    const auto it = times.find({fs, block});
    return it == times.end() ? 0.0 : it->second;
  };
  std::printf("\nWelch, one hour at 100 Hz [ms]: 4096 %.2f, 4099 %.2f, 4100 %.2f, 30000 %.2f\n",
              at(100, 4096), at(100, 4099), at(100, 4100), at(100, 30000));
  if (at(100, 4096) > 0 && at(100, 4100) > 0) {
    std::printf("prime block 4099 / 4096: %.2f, 4099 / 4100: %.2f\n", at(100, 4099) / at(100, 4096),
                at(100, 4099) / at(100, 4100));
  }
  benchmark::Shutdown();
  return 0;
}
