// The generation of 3 h at 20 Hz (N = 216,000) for 10 points: short-crested with 90 directions by
// the inverse-FFT method (F = 262,144, the wave numbers computed once per frequency, the bins'
// spectra summed before one transform per point) and by white-noise filtering (FFT overlap-save
// convolution), and the long-crested record by both methods. Before timing, the FFT convolution
// is checked against the direct window-by-window sum on a reduced case (1e-9 relative). In the
// same run numpy builds the long-crested record by irfft and scipy's oaconvolve the white-noise
// one (same N, F and points) when a python3 with both is found; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "python_peer.h"
#include "tools/generation_run.h"
#include "tools/white_noise_filtering.h"

namespace {

constexpr int kPoints = 10;

TGenerationConfig Config(int crest, int method) {
  TGeneratorState s;
  s.DataFile = "unused";
  s.SampleFreq = "20";
  s.SampleDuration = "10800";
  s.WaveType = 1;
  s.Crest = crest;
  s.Method = method;
  s.SpecType = 3;
  s.Hm0 = "0.1";
  s.Tp = "1.5";
  s.WaterDepthIrregular = "0.8";
  s.Options.DirNo = 90;
  for (int p = 0; p < kPoints; ++p)
    s.Points.push_back({std::to_string(p + 1),
                        p % 2 ? "Particle Velocities in x direction (u)" : "Wave Elevations (eta)",
                        "Total", std::to_string(0.3 * p), std::to_string(0.1 * p),
                        p % 2 ? "-0.2" : "", "0"});
  return GenerationConfigOfState(s, 9.816);
}

double gSeconds[4] = {NAN, NAN, NAN, NAN};

void Run(benchmark::State& state, int crest, int method, int slot) {
  const TGenerationConfig c = Config(crest, method);
  for (auto _ : state) {
    TRandomGenerator g(1);
    TGenerationFeedback fb;
    const auto t0 = std::chrono::steady_clock::now();
    TGenerationOutcome out = GenerateSeries(c, g, fb);
    gSeconds[slot] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.Series.data());
  }
}

void BM_ShortCrestedInverseFFT(benchmark::State& s) { Run(s, 1, 0, 0); }
void BM_ShortCrestedWhiteNoise(benchmark::State& s) { Run(s, 1, 2, 1); }
void BM_LongCrestedInverseFFT(benchmark::State& s) { Run(s, 0, 0, 2); }
void BM_LongCrestedWhiteNoise(benchmark::State& s) { Run(s, 0, 2, 3); }

BENCHMARK(BM_ShortCrestedInverseFFT)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShortCrestedWhiteNoise)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongCrestedInverseFFT)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongCrestedWhiteNoise)->Iterations(1)->Unit(benchmark::kSecond);

// The largest relative difference of the FFT convolution from the direct sum on a reduced case.
double CheckAgainstDirectSum() {
  const int F = 512, N = 6000;
  std::vector<TDynamicMatrix> kernels(3, TDynamicMatrix(4, TDynamicVector(F)));
  TRandomGenerator k(3);
  for (auto& p : kernels)
    for (auto& row : p)
      for (double& v : row) v = k.Uniform() - 0.5;
  TRandomGenerator a(9), b(9);
  TDynamicMatrix fast, direct;
  FilterWhiteNoise(a, kernels, N, fast);
  FilterWhiteNoiseDirect(b, kernels, N, direct);
  double scale = 0.0, diff = 0.0;
  for (std::size_t p = 0; p < direct.size(); ++p)
    for (int n = 0; n < N; ++n) {
      scale = std::max(scale, std::fabs(direct[p][n]));
      diff = std::max(diff, std::fabs(fast[p][n] - direct[p][n]));
    }
  return diff / scale;
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  const double relative = CheckAgainstDirectSum();
  std::printf("FFT convolution against the direct sum: %.3g relative (%s)\n", relative,
              relative <= 1e-9 ? "ok" : "TOO LARGE");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string python = FindPeerPython("numpy, scipy.signal");
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "generate_time_series.py";
  std::printf("short-crested, 90 directions: inverse FFT %.2f s, white noise %.2f s\n", gSeconds[0],
              gSeconds[1]);
  if (python.empty() || !std::filesystem::exists(script)) {
    std::printf("generate time series: no python3 with numpy and scipy, no ratios\n");
    return relative <= 1e-9 ? 0 : 1;
  }
  // numpy and scipy on both heaps, alternating, three rounds; medians.
  const std::string command =
      python + " '" + script.string() + "' " + std::to_string(kPoints) + " 216000 262144 8192 3";
  std::vector<double> irfft[2], conv[2];
  for (int round = 0; round < 3; ++round)
    for (int heap = 0; heap < 2; ++heap) {
      double i = NAN, c = NAN;
      const std::string out = RunPeer(PeerHeaps()[heap], command);
      if (std::sscanf(out.c_str(), "irfft %lf oaconvolve %lf", &i, &c) == 2) {
        irfft[heap].push_back(i);
        conv[heap].push_back(c);
      }
    }
  for (int heap = 0; heap < 2; ++heap) {
    const double i = MedianOf(irfft[heap]), c = MedianOf(conv[heap]);
    std::printf("numpy/scipy on the %s%s:\n", PeerHeaps()[heap].Name,
                heap == 1 ? " (like for like)" : "");
    std::printf("  long-crested inverse FFT %.3f s, numpy irfft %.3f s, ratio %.2f\n", gSeconds[2],
                i, gSeconds[2] / i);
    std::printf("  long-crested white noise %.3f s, scipy oaconvolve %.3f s, ratio %.2f\n",
                gSeconds[3], c, gSeconds[3] / c);
  }
  return relative <= 1e-9 ? 0 : 1;
}
