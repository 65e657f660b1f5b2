// A Welch spectrum of one hour of irregular waves at 100 Hz and at 1 kHz (50 % overlap, 10 %
// cosine taper): blocks of 4096 (a power of two), 4099 (a prime), 4100 (its composite neighbour)
// and 30000 at 100 Hz, 32768 and 30000 at 1 kHz. After the benchmarks the prime block's time is
// given against its neighbours'.
//
// Beside it, the transforms alone, per segment of 4096 and 4099 real values: ours as Welch runs
// them (a 4099 block shares one complex transform with the next block, so half a pair), FFTW's
// r2c of one segment and FFTW's complex transform of a pair x1 + i x2 (halved), all with
// FFTW_MEASURE plans. What a prime block costs with FFTW shows how far any FFT gets for it.
//
// Times are CPU times (the machine is shared); with --benchmark_repetitions (best with
// --benchmark_enable_random_interleaving) each ratio is the median of the per-repetition ratios,
// with their range.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numeric/fft_engine.h"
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

enum Engine { kOurs = 0, kFftwReal = 1, kFftwPair = 2 };

// Two segments of n random values.
std::vector<double> Segments(int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> x(2 * static_cast<std::size_t>(n));
  for (double& v : x) v = d(gen);
  return x;
}

// The transforms of two segments of n values per round; the time is per segment.
void BM_SegmentTransform(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Engine engine = static_cast<Engine>(state.range(1));
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<double> x = Segments(n);
  if (engine == kOurs) {
    const auto plan = fft_engine::GetRealPlan(un);
    std::vector<double> in(x);
    TDynamicVectorComplex out(2 * (un / 2 + 1));
    const double scale = 1.0 / n;
    for (auto _ : state) {
      std::memcpy(in.data(), x.data(), 2 * un * sizeof(double));
      if (n % 2 == 1) {
        fft_engine::ExecuteRealForwardPair(*plan, in.data(), in.data() + un, out.data(),
                                           out.data() + un / 2 + 1, scale);
      } else {
        fft_engine::ExecuteRealForward(*plan, in.data(), out.data(), scale);
        fft_engine::ExecuteRealForward(*plan, in.data() + un, out.data() + un / 2 + 1, scale);
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  } else if (engine == kFftwReal) {
    double* in = fftw_alloc_real(un);
    fftw_complex* out = fftw_alloc_complex(un / 2 + 1);
    fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
      for (int s = 0; s < 2; ++s) {
        std::memcpy(in, x.data() + s * un, un * sizeof(double));
        fftw_execute(p);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
      }
    }
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
  } else {
    fftw_complex* in = fftw_alloc_complex(un);
    fftw_complex* out = fftw_alloc_complex(un);
    fftw_plan p = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
      for (std::size_t k = 0; k < un; ++k) {
        in[k][0] = x[k];
        in[k][1] = x[un + k];
      }
      fftw_execute(p);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
  }
  state.SetItemsProcessed(2 * static_cast<std::int64_t>(state.iterations()));
}

// CPU times per repetition: Welch by (fs, block), the transforms by (n, engine).
std::map<std::pair<int, int>, std::vector<double>> welchTimes, transformTimes;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The console shows the aggregates alone when there are repetitions; the ratios take every
  // repetition (do not pass --benchmark_report_aggregates_only, which hides them from it).
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      int a = 0, b = 0;
      const std::string name = r.run_name.str();
      if (std::sscanf(name.c_str(), "BM_WelchOneHour/%d/%d", &a, &b) == 2) {
        welchTimes[{a, b}].push_back(r.GetAdjustedCPUTime());
      } else if (std::sscanf(name.c_str(), "BM_SegmentTransform/%d/%d", &a, &b) == 2) {
        transformTimes[{a, b}].push_back(r.GetAdjustedCPUTime());
      }
    }
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 == 1 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// "median (least-largest)" of a[i] / b[i] over the repetitions both have.
std::string Ratio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
  if (r.empty()) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(r),
                *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
  return text;
}

}  // namespace

BENCHMARK(BM_WelchOneHour)
    ->Args({100, 4096})
    ->Args({100, 4099})
    ->Args({100, 4100})
    ->Args({100, 30000})
    ->Args({1000, 32768})
    ->Args({1000, 30000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SegmentTransform)
    ->ArgsProduct({{4096, 4099}, {kOurs, kFftwReal, kFftwPair}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto w = [](int fs, int block) { return welchTimes[{fs, block}]; };
  std::printf(
      "\nWelch, one hour at 100 Hz, CPU time [ms]: 4096 %.2f, 4099 %.2f, 4100 %.2f, "
      "30000 %.2f\n",
      Median(w(100, 4096)), Median(w(100, 4099)), Median(w(100, 4100)), Median(w(100, 30000)));
  std::printf("prime block 4099 / 4096: %s, 4099 / 4100: %s\n",
              Ratio(w(100, 4099), w(100, 4096)).c_str(), Ratio(w(100, 4099), w(100, 4100)).c_str());
  const auto t = [](int n, int engine) {
    std::vector<double> v = transformTimes[{n, engine}];
    for (double& x : v) x /= 2.0;  // per segment
    return v;
  };
  std::printf("\ntransform per segment, CPU time [us]    4096     4099   4099 / 4096\n");
  const char* const names[] = {"ours (4099 paired)", "FFTW_MEASURE r2c", "FFTW_MEASURE c2c pair"};
  for (int e : {kOurs, kFftwReal, kFftwPair}) {
    std::printf("%-36s %8.2f %8.2f   %s\n", names[e], Median(t(4096, e)), Median(t(4099, e)),
                Ratio(t(4099, e), t(4096, kFftwReal)).c_str());
  }
  std::printf("(the 4099 / 4096 column divides by FFTW's r2c of 4096; ours against ours: %s)\n",
              Ratio(t(4099, kOurs), t(4096, kOurs)).c_str());
  benchmark::Shutdown();
  return 0;
}
