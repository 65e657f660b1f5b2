// One 100 ms tick of the acquisition display model: 16 channels at 100 kHz (10000 new scans per
// tick), every scan entering the spectra (no under-sampling), blocks of N 4096 and 65536 with
// 20 % taper and overlap, raw and calibrated. Aim: below 20 ms per tick at N 4096.
// In the same run scipy computes the same tapered periodograms (the blocks a tick completes on
// average, for 16 channels, raw and calibrated) through python3 when it has scipy; printed: ms
// per tick of each and the ratio scipy / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

#include "acquisition/online_display.h"
#include "acquisition/run_state.h"

namespace {

constexpr int kChannels = 16;
constexpr double kFs = 100000.0;
constexpr std::int64_t kScansPerTick = 10000;
constexpr std::int64_t kRing = 4 * kScansPerTick;

struct TBench {
  TAcquisitionRunState state;
  TOnlineDisplayModel model;
  std::int64_t published = 0;
  explicit TBench(std::int32_t N) {
    state.NumberOfChannels = kChannels;
    state.SoftwareBufferSize = static_cast<std::int32_t>(kRing);
    state.AllocateRings();
    for (std::int64_t r = 0; r < kRing; ++r)
      for (int c = 0; c < kChannels; ++c) {
        const double v =
            std::sin(2 * std::numbers::pi * (50.0 + c) * r / kFs) + 0.01 * ((r * 7 + c) % 13);
        state.DataBuffer.Store(r, c, v);
        state.DataBufferIncludingCalibFunction.Store(r, c, 0.05 * v - 0.2);
      }
    TOnlineDisplayParams p;
    p.SampleFreq = kFs;
    p.RunTillAborted = true;
    p.NumberOfChannels = kChannels;
    p.SoftwareBufferSize = kRing;
    p.SpectraMaximumUpdateFreq = kFs;
    p.TimeSeriesMaximumUpdateFreq = 50.0;
    p.SpectraDataNoInFFTBlockAutomatic = false;
    p.SpectraDataNoInFFTBlock = N;
    p.SpectraTaperWidth = 0.2;
    p.SpectraOverlap = 0.2;
    model.Prepare(p);
  }
  void Tick() {
    published += kScansPerTick;
    state.PublishSampleNo(published);
    model.Tick(state, published);
  }
};

void BM_DisplayTick(benchmark::State& st) {
  const auto N = static_cast<std::int32_t>(st.range(0));
  TBench b(N);
  for (auto _ : st) b.Tick();
  st.counters["blocks/tick"] = static_cast<double>(b.model.NumOfSubSeries()) / st.iterations();
}
BENCHMARK(BM_DisplayTick)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

double OursMs(std::int32_t N, int ticks, double& blocksPerTick) {
  TBench b(N);
  b.Tick();  // warm
  const int before = b.model.NumOfSubSeries();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; ++i) b.Tick();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  blocksPerTick = static_cast<double>(b.model.NumOfSubSeries() - before) / ticks;
  return 1000.0 * s / ticks;
}

// A python3 with numpy and scipy: the one on the path, else the system's.
std::string Python() {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe =
        std::string(candidate) + " -c \"import numpy, scipy.signal\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return {};
}

void Compare() {
  const std::string python = Python();
  for (std::int32_t N : {4096, 65536}) {
    double blocks = 0;
    const double ours = OursMs(N, N == 4096 ? 50 : 20, blocks);
    std::printf("display tick N %d: ours %.3f ms per tick (%.2f blocks per tick per channel)\n", N,
                ours, blocks);
    if (python.empty()) {
      std::printf("display tick N %d: no python3 with numpy and scipy, no ratio\n", N);
      continue;
    }
    const std::string cmd = python + " " + MARELOG_BENCH_SOURCE_DIR + "/online_display.py " +
                            std::to_string(N) + " " + std::to_string(blocks) + " " +
                            std::to_string(kChannels) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) continue;
    char line[256] = {0};
    double scipy = 0;
    if (std::fgets(line, sizeof line, p) && std::sscanf(line, "scipy %lf", &scipy) == 1 &&
        scipy > 0)
      std::printf("display tick N %d: scipy %.3f ms per tick, ratio scipy / ours %.2f\n", N,
                  1000.0 * scipy, 1000.0 * scipy / ours);
    else
      std::printf("display tick N %d: scipy not available\n", N);
    pclose(p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Compare();
  benchmark::Shutdown();
  return 0;
}
