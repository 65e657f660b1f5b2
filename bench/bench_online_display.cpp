// One 100 ms tick of the acquisition display model: 16 channels at 100 kHz (10000 new scans per
// tick), every scan entering the spectra (no under-sampling), blocks of N 4096 and 65536 with
// 20 % taper and overlap, raw and calibrated. Aim: below 20 ms per tick at N 4096.
// In the same run scipy computes the same tapered periodograms (the blocks a tick completes on
// average, for 16 channels, raw and calibrated) through python3 when it has scipy, on glibc's
// default heap and on the program's heap setting (like for like), rounds of ours and both peers
// interleaved; printed: medians in ms per tick of each and the ratios scipy / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "acquisition/online_display.h"
#include "acquisition/run_state.h"
#include "python_peer.h"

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

// Ours and scipy on both heaps one after the other in each round (the machine may be shared: a
// slow spell hits all alike); medians over the rounds.
void Compare() {
  const std::string python = FindPeerPython("numpy, scipy.signal");
  constexpr int kRounds = 5;
  for (std::int32_t N : {4096, 65536}) {
    std::vector<double> ours, blocks, scipy[2];
    for (int round = 0; round < kRounds; ++round) {
      double b = 0;
      ours.push_back(OursMs(N, N == 4096 ? 50 : 200, b));
      blocks.push_back(b);
      if (python.empty()) continue;
      const std::string cmd = python + " " + MARELOG_BENCH_SOURCE_DIR + "/online_display.py " +
                              std::to_string(N) + " " + std::to_string(b) + " " +
                              std::to_string(kChannels) + " 2>/dev/null";
      for (int heap = 0; heap < 2; ++heap) {
        double t = 0;
        if (std::sscanf(RunPeer(PeerHeaps()[heap], cmd).c_str(), "scipy %lf", &t) == 1 && t > 0)
          scipy[heap].push_back(1000.0 * t);
      }
    }
    const double o = MedianOf(ours);
    std::printf(
        "display tick N %d: ours %.3f ms per tick (%.2f blocks per tick per channel), median of "
        "%d rounds%s\n",
        N, o, MedianOf(blocks), kRounds, N == 65536 ? " (aim <= 3 ms)" : "");
    if (python.empty()) {
      std::printf("display tick N %d: no python3 with numpy and scipy, no ratio\n", N);
      continue;
    }
    for (int heap = 0; heap < 2; ++heap) {
      if (scipy[heap].empty()) {
        std::printf("display tick N %d: scipy on the %s: no result\n", N, PeerHeaps()[heap].Name);
        continue;
      }
      const double p = MedianOf(scipy[heap]);
      std::printf(
          "display tick N %d: scipy on the %s%s %.3f ms per tick, ratio scipy / ours %.2f\n", N,
          PeerHeaps()[heap].Name, heap == 1 ? " (like for like)" : "", p, p / o);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Compare();
  benchmark::Shutdown();
  return 0;
}
