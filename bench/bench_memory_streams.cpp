// How far this machine lets threads work side by side: every thread reads and writes its own
// array of the size of one time series file's working arrays (already touched, so no page
// faults), on 1 and on 8 threads; and every thread evaluates cosines in its registers (no memory
// at all). Prints the throughput of each and the 8-to-1 ratios: the memory ratio bounds the
// speed-up of a run whose files stream that much memory, the arithmetic ratio what the processors
// themselves give at the moment (a shared machine's other processes, clocks that drop under
// load).
//
// MARELOG_BENCH_STREAM_MB changes the array size per thread (default 48 MiB).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

std::size_t ArrayDoubles() {
  const char* v = std::getenv("MARELOG_BENCH_STREAM_MB");
  const long mb = v && std::atol(v) > 0 ? std::atol(v) : 48;
  return static_cast<std::size_t>(mb) * (std::size_t{1} << 20) / sizeof(double);
}

constexpr int kPasses = 20;
std::map<int, double> gBytesPerSecond;
std::map<int, double> gCosinesPerSecond;
constexpr long kCosines = 40'000'000;  // per thread

// Each pass scales the array in place (one read and one write of every byte, vectorised, so that
// memory and not arithmetic sets the pace); one element is returned so the passes are kept.
double Stream(std::vector<double>& a) {
  for (int p = 0; p < kPasses; ++p) {
    for (double& x : a) x = 0.999 * x + 1.0;
  }
  return a[a.size() / 2];
}

void BM_MemoryStreams(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::size_t n = ArrayDoubles();
  std::vector<std::vector<double>> arrays(static_cast<std::size_t>(threads));
  for (auto& a : arrays) a.assign(n, 1.0);  // touched before the clock starts
  for (auto _ : state) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<double> sums(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        sums[static_cast<std::size_t>(t)] = Stream(arrays[static_cast<std::size_t>(t)]);
      });
    }
    while (ready.load() < threads) std::this_thread::yield();
    const auto t0 = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    benchmark::DoNotOptimize(sums);
    const double bytes = 2.0 * kPasses * static_cast<double>(n * sizeof(double)) * threads;
    gBytesPerSecond[threads] = bytes / s;
    state.counters["GB_per_s"] = bytes / s * 1e-9;
  }
}
BENCHMARK(BM_MemoryStreams)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ArithmeticThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<double> sums(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        double sum = 0.0;
        for (long i = 0; i < kCosines; ++i) sum += std::cos(1e-7 * static_cast<double>(i + t));
        sums[static_cast<std::size_t>(t)] = sum;
      });
    }
    while (ready.load() < threads) std::this_thread::yield();
    const auto t0 = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    benchmark::DoNotOptimize(sums);
    gCosinesPerSecond[threads] = static_cast<double>(kCosines) * threads / s;
  }
}
BENCHMARK(BM_ArithmeticThreads)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gBytesPerSecond.count(1) && gBytesPerSecond.count(8)) {
    std::printf(
        "streams of %zu MiB per thread: 1 thread %.1f GB/s, 8 threads %.1f GB/s, ratio %.2f "
        "(8 for memory that keeps up)\n",
        ArrayDoubles() * sizeof(double) >> 20, gBytesPerSecond[1] * 1e-9, gBytesPerSecond[8] * 1e-9,
        gBytesPerSecond[8] / gBytesPerSecond[1]);
  }
  if (gCosinesPerSecond.count(1) && gCosinesPerSecond.count(8)) {
    std::printf(
        "arithmetic: 1 thread %.0f M cos/s, 8 threads %.0f M cos/s, ratio %.2f (8 on idle cores)\n",
        gCosinesPerSecond[1] * 1e-6, gCosinesPerSecond[8] * 1e-6,
        gCosinesPerSecond[8] / gCosinesPerSecond[1]);
  }
  return 0;
}
