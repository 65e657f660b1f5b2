// Our transforms against FFTW with FFTW_MEASURE and FFTW_ESTIMATE plans, complex and real input
// (FFTW's r2c for real), per length. Plans are made outside the timed loops; each round copies a
// fresh input into the transform's input array, for ours and FFTW alike, so that no round
// transforms the output of the one before. After the benchmarks a table gives the ratios
// ours / FFTW (medians when --benchmark_repetitions is given).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "numeric/fft_engine.h"

namespace {

const std::vector<int>& Lengths() {
  static const std::vector<int> lengths = [] {
    std::vector<int> v;
    for (int e = 8; e <= 20; ++e) v.push_back(1 << e);
    for (int n : {1000, 1026, 3000, 12288, 100000, 10007, 100003, 1048575}) v.push_back(n);
    return v;
  }();
  return lengths;
}

// Interleaved re, im values (2 n) of a fixed random signal.
const std::vector<double>& Signal(int n) {
  static std::map<int, std::vector<double>> signals;
  auto it = signals.find(n);
  if (it != signals.end()) return it->second;
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> x(2 * static_cast<std::size_t>(n));
  for (double& v : x) v = d(gen);
  return signals.emplace(n, std::move(x)).first->second;
}

enum Kind { kComplex = 0, kReal = 1 };
enum Engine { kOurs = 0, kMeasure = 1, kEstimate = 2 };
const char* const kEngineNames[] = {"Ours", "FFTW_MEASURE", "FFTW_ESTIMATE"};
const char* const kKindNames[] = {"complex", "real"};

// FFTW plans with their arrays, made once per length, kind and flags.
struct TFftwCase {
  fftw_plan Plan = nullptr;
  double* In = nullptr;
  fftw_complex* Out = nullptr;
};

TFftwCase& FftwCase(int n, Kind kind, unsigned flags) {
  static std::map<std::tuple<int, int, unsigned>, TFftwCase> cases;
  auto key = std::make_tuple(n, static_cast<int>(kind), flags);
  auto it = cases.find(key);
  if (it != cases.end()) return it->second;
  TFftwCase c;
  const std::size_t un = static_cast<std::size_t>(n);
  c.Out = fftw_alloc_complex(un);
  if (kind == kComplex) {
    c.In = reinterpret_cast<double*>(fftw_alloc_complex(un));
    c.Plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(c.In), c.Out, FFTW_FORWARD, flags);
  } else {
    c.In = fftw_alloc_real(un);
    c.Plan = fftw_plan_dft_r2c_1d(n, c.In, c.Out, flags);
  }
  return cases.emplace(key, c).first->second;
}

void BM_FFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  const Engine engine = static_cast<Engine>(state.range(2));
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<double>& x = Signal(n);
  const std::size_t inBytes = (kind == kComplex ? 2 : 1) * un * sizeof(double);
  if (engine == kOurs) {
    std::vector<double> in(2 * un);
    TDynamicVectorComplex out(un), work(un);
    if (kind == kComplex) {
      const auto plan = fft_engine::GetPlan(un);
      auto* cin = reinterpret_cast<TComplex*>(in.data());
      for (auto _ : state) {
        std::memcpy(in.data(), x.data(), inBytes);
        fft_engine::Execute(*plan, cin, out.data(), work.data(), false, 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
    } else {
      const auto plan = fft_engine::GetRealPlan(un);
      for (auto _ : state) {
        std::memcpy(in.data(), x.data(), inBytes);
        fft_engine::ExecuteRealForward(*plan, in.data(), out.data(), 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
    }
    return;
  }
  TFftwCase& c = FftwCase(n, kind, engine == kMeasure ? FFTW_MEASURE : FFTW_ESTIMATE);
  for (auto _ : state) {
    std::memcpy(c.In, x.data(), inBytes);
    fftw_execute(c.Plan);
    benchmark::DoNotOptimize(c.Out);
    benchmark::ClobberMemory();
  }
}

// Time per length, kind and engine: the median run when there are repetitions.
std::map<std::tuple<int, int, int>, double> times;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      if (!aggregate && r.repetitions > 1) continue;
      // Name: BM_FFT/<n>/<kind>/<engine>[_median]
      const std::string name = r.run_name.str();
      int n = 0, kind = 0, engine = 0;
      if (std::sscanf(name.c_str(), "BM_FFT/%d/%d/%d", &n, &kind, &engine) != 3) continue;
      times[{n, kind, engine}] = r.GetAdjustedRealTime();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int n : Lengths()) {
    for (int kind : {kComplex, kReal}) {
      for (int engine : {kOurs, kMeasure, kEstimate}) {
        benchmark::RegisterBenchmark("BM_FFT", BM_FFT)
            ->Args({n, kind, engine})
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int kind : {kComplex, kReal}) {
    std::printf("\n%s input (engines: 0 %s, 1 %s, 2 %s)\n", kKindNames[kind], kEngineNames[0],
                kEngineNames[1], kEngineNames[2]);
    std::printf("%10s %12s %12s %12s %12s %12s\n", "N", "ours [us]", "MEASURE [us]",
                "ESTIMATE [us]", "ours/MEAS", "ours/EST");
    for (int n : Lengths()) {
      const auto o = times.find({n, kind, kOurs});
      const auto m = times.find({n, kind, kMeasure});
      const auto e = times.find({n, kind, kEstimate});
      if (o == times.end() || m == times.end() || e == times.end()) continue;
      std::printf("%10d %12.2f %12.2f %12.2f %12.2f %12.2f\n", n, o->second, m->second, e->second,
                  o->second / m->second, o->second / e->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
