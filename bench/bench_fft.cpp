// Our transforms against FFTW (FFTW_ESTIMATE plans, made outside the timed loops), per length.
// After the benchmarks a table gives the time ratio ours / FFTW for every length.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "numeric/complex_fft.h"

namespace {

const std::vector<int>& Lengths() {
  static const std::vector<int> lengths = [] {
    std::vector<int> v;
    for (int e = 10; e <= 20; ++e) v.push_back(1 << e);
    for (int n : {1000, 1026, 3000, 12288, 100000}) v.push_back(n);
    return v;
  }();
  return lengths;
}

TDynamicVectorComplex Signal(int n) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> d(-1, 1);
  TDynamicVectorComplex x(static_cast<std::size_t>(n));
  for (auto& v : x) v = TComplex{d(gen), d(gen)};
  return x;
}

std::map<int, double> oursNs, fftwNs;

void BM_Ours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Signal(n);
  TDynamicVectorComplex out(x.size()), work(x.size());
  const bool cancel = false;
  if (IsPowerOfTwo(n)) {
    auto data = x;
    FFTRadix2(data, n, -1);  // plan made before timing
    for (auto _ : state) {
      FFTRadix2(data, n, -1);
      benchmark::DoNotOptimize(data.data());
    }
  } else {
    MixedRadixFFT(x, out, work, n, cancel);
    for (auto _ : state) {
      MixedRadixFFT(x, out, work, n, cancel);
      benchmark::DoNotOptimize(out.data());
    }
  }
}

void BM_FFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Signal(n);
  fftw_complex* in = fftw_alloc_complex(static_cast<std::size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n));
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  for (int i = 0; i < n; ++i) {
    in[i][0] = x[static_cast<std::size_t>(i)].re;
    in[i][1] = x[static_cast<std::size_t>(i)].im;
  }
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      // With repetitions only the median counts.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.benchmark_name();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const int n = std::stoi(name.substr(slash + 1));
      const double t = r.GetAdjustedRealTime();
      if (name.rfind("BM_Ours", 0) == 0) oursNs[n] = t;
      if (name.rfind("BM_FFTW", 0) == 0) fftwNs[n] = t;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int n : Lengths()) {
    benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FFTW", BM_FFTW)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%10s %14s %14s %8s\n", "N", "ours [us]", "FFTW [us]", "ratio");
  for (int n : Lengths()) {
    if (!oursNs.count(n) || !fftwNs.count(n)) continue;
    std::printf("%10d %14.2f %14.2f %8.2f\n", n, oursNs[n], fftwNs[n], oursNs[n] / fftwNs[n]);
  }
  benchmark::Shutdown();
  return 0;
}
