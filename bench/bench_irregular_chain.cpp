// The irregular wave analysis chain on 16 channels of 1 h at 100 Hz (synthetic random waves):
// per channel the mean removed, the Welch spectrum (blocks of 4096, half overlap, 10 % cosine
// taper), the spectral parameters, the zero-down-crossing waves with their statistics and the
// moments of the elevation. The same work is then done by bench/irregular_chain.py with
// numpy/scipy when a python3 with both is found, on glibc's default heap and on the program's
// heap, interleaved with ours in five rounds, both sides warm; the medians and both ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "numeric/spectrum.h"
#include "numeric/statistics.h"
#include "numeric/zero_crossing.h"
#include "python_peer.h"

namespace {

constexpr int kChannels = 16;
constexpr std::int32_t kSamples = 360'000;  // 1 h at 100 Hz
constexpr double kSampleFreq = 100.0;
constexpr std::int32_t kBlock = 4096;
constexpr double kOverlap = 0.5;
constexpr double kTaper = 0.1;
constexpr double kFMin = 0.05;
constexpr double kFMax = 5.0;
constexpr int kRepetitions = 5;

// Random waves: 120 components with JONSWAP-like amplitudes (peak 0.6 Hz, Hm0 about 0.1 m) and
// random phases, a different set of phases per channel.
const TDynamicMatrix& Channels() {
  static const TDynamicMatrix data = [] {
    TDynamicMatrix rows(kChannels, TDynamicVector(kSamples));
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    constexpr int kComponents = 120;
    constexpr double fp = 0.6, df = 0.0123;
    for (int c = 0; c < kChannels; ++c) {
      std::vector<std::complex<double>> z(kComponents), step(kComponents);
      for (int k = 0; k < kComponents; ++k) {
        const double f = 0.25 + k * df;
        const double r = fp / f;
        const double sigma = f <= fp ? 0.07 : 0.09;
        const double s =
            std::pow(r, 5) * std::exp(-1.25 * std::pow(r, 4)) *
            std::pow(3.3, std::exp(-(f - fp) * (f - fp) / (2 * sigma * sigma * fp * fp)));
        const double amplitude = 0.012 * std::sqrt(s);
        z[k] = std::polar(amplitude, phase(random));
        step[k] = std::polar(1.0, 2.0 * std::numbers::pi * f / kSampleFreq);
      }
      TDynamicVector& row = rows[c];
      for (std::int32_t i = 0; i < kSamples; ++i) {
        double sum = 0.01;  // a small offset for the mean removal to take out
        for (int k = 0; k < kComponents; ++k) {
          sum += z[k].real();
          z[k] *= step[k];
        }
        row[i] = sum;
      }
    }
    return rows;
  }();
  return data;
}

struct TChannelResult {
  double Hm0 = 0, Tp = 0, Hs = 0;
  int Waves = 0;
};

TChannelResult AnalyseChannel(const TDynamicVector& row, TDynamicVector& eta,
                              TDynamicVector& spectrum, TDynamicMatrix& waves) {
  TChannelResult r;
  const double mean = VectorMean(row, kSamples);
  eta.resize(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) eta[i] = row[i] - mean;

  bool failed = false;
  const bool cancel = false;
  CalcSpectrumWelch({true, kSampleFreq, kOverlap, kTaper, kFMin, kFMax, kSamples, kBlock}, eta,
                    spectrum, failed, cancel);
  TSpectralParameters start;
  start.Tp = r.Tp;
  const TSpectralParameters sp =
      CalcSpectralParameters(kFMin, kFMax, kBlock, kSampleFreq, 0.0, 1025.0, spectrum, start);
  r.Hm0 = sp.Hm0;
  r.Tp = sp.Tp;

  bool stop = false;
  int n = 0;
  ZeroDownCrossingAnalysis(eta, eta, kSampleFreq, 0, waves, n, stop);
  TWaveStatistics st;
  CalcIndividualWaveStatistics(waves, n, st);
  r.Hs = st.Hs;
  r.Waves = n;

  CalcElevationStatistics(kSampleFreq, eta, st.EtaMin, st.EtaMax, st.eta_RMS, st.Skewness_beta1,
                          st.Kutosis_beta2, st.Atiltness_beta3);
  benchmark::DoNotOptimize(sp);
  benchmark::DoNotOptimize(st);
  return r;
}

TChannelResult gFirst;

void BM_IrregularChain(benchmark::State& state) {
  const TDynamicMatrix& data = Channels();
  TDynamicVector eta, spectrum;
  TDynamicMatrix waves;
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      const TChannelResult r = AnalyseChannel(data[c], eta, spectrum, waves);
      if (c == 0) gFirst = r;
    }
  }
}

// The channels in a temporary file for the peer (little-endian float64, channel after channel);
// empty when none can be written.
std::string WriteChannels() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-chain-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream out(pattern, std::ios::binary);
  for (const TDynamicVector& row : Channels()) {
    out.write(reinterpret_cast<const char*>(row.data()),
              static_cast<std::streamsize>(row.size() * sizeof(double)));
  }
  return pattern;
}

// One run of the chain over all channels: its seconds.
double OursOnce() {
  static TDynamicVector eta, spectrum;
  static TDynamicMatrix waves;
  const auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < kChannels; ++c) {
    const TChannelResult r = AnalyseChannel(Channels()[c], eta, spectrum, waves);
    if (c == 0) gFirst = r;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ours and the numpy/scipy chain on both heaps, one after the other in each of kRepetitions
// rounds (the machine may be shared: a slow spell hits all three alike); the medians are printed.
// Ours is one call per round in this process, warm from the benchmark's runs; the peer is timed
// alike, warm: in each round a process calls the chain kPeerCalls times and gives the median of
// the calls after its first.
void CompareWithScipy() {
  std::printf(
      "\nirregular chain, %d channels x %d samples at %g Hz (medians of %d interleaved rounds)\n",
      kChannels, kSamples, kSampleFreq, kRepetitions);
  const std::string python = FindPeerPython("numpy, scipy.signal, scipy.stats");
  const std::filesystem::path script =
      std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "irregular_chain.py";
  const std::string file = python.empty() ? std::string() : WriteChannels();
  char args[512];
  std::snprintf(args, sizeof args, " '%s' '%s' %d %d %g %d %g %g %g %g %d", script.c_str(),
                file.c_str(), kChannels, kSamples, kSampleFreq, kBlock, kOverlap, kTaper, kFMin,
                kFMax, kPeerCalls);
  std::vector<double> ours, peer[2], first[2];
  std::string line;
  for (int round = 0; round < kRepetitions; ++round) {
    ours.push_back(OursOnce());
    if (file.empty()) continue;
    for (int heap = 0; heap < 2; ++heap) {
      const std::string out = RunPeer(PeerHeaps()[heap], python + args);
      const double seconds = PeerValue(out, "seconds"), once = PeerValue(out, "first");
      if (std::isfinite(seconds)) peer[heap].push_back(seconds);
      if (std::isfinite(once)) first[heap].push_back(once);
      line = out.substr(0, out.find('\n'));
    }
  }
  if (!file.empty()) std::filesystem::remove(file);
  const double o = MedianOf(ours);
  std::printf("  ours:        %.3f s   channel 1: Hm0 %.6f Hs %.6f waves %d\n", o, gFirst.Hm0,
              gFirst.Hs, gFirst.Waves);
  std::printf("  timed: ours one call per round, warm; numpy/scipy %s per round\n",
              PeerTimingText().c_str());
  if (python.empty() || file.empty()) {
    std::printf("  numpy/scipy: not run (%s)\n",
                python.empty() ? "no python3 with numpy and scipy" : "no temporary file");
    return;
  }
  std::printf("  numpy/scipy: %s (last run)\n", line.c_str());
  for (int heap = 0; heap < 2; ++heap) {
    const double p = MedianOf(peer[heap]), f = MedianOf(first[heap]);
    std::printf(
        "  numpy/scipy on the %-15s %.3f s   numpy/scipy / ours = %.2fx%s; its first call "
        "%.3f s (%.2fx)\n",
        (std::string(PeerHeaps()[heap].Name) + ":").c_str(), p, p / o,
        heap == 1 ? "  (like for like, aim >= 5)" : "", f, f / o);
  }
}

}  // namespace

BENCHMARK(BM_IrregularChain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithScipy();
  return 0;
}
