// The generation of 3 h at 20 Hz (N = 216,000) for 10 points: short-crested with 90 directions by
// the inverse-FFT method (F = 262,144, the wave numbers computed once per frequency, the bins'
// spectra summed before one transform per point) and by white-noise filtering (FFT overlap-save
// convolution), and the long-crested record by both methods. Before timing, the FFT convolution
// is checked against the direct window-by-window sum on a reduced case (1e-9 relative). In the
// same run, when a python3 with numpy and scipy is found, bench/generate_time_series.py does the
// whole long-crested generation of both methods for the same points (spectrum, wave numbers,
// phases or filters, and per point the transform or the convolution); ours and theirs are each
// timed warm (after a first run that is not counted), medians, and the ratios are printed.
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
#include "tools/generator_model.h"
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

// The median of Repeats warm runs of a case (a first run, not counted, warms it).
double WarmSeconds(int crest, int method, int Repeats) {
  const TGenerationConfig c = Config(crest, method);
  std::vector<double> s;
  for (int k = 0; k <= Repeats; ++k) {
    TRandomGenerator g(1);
    TGenerationFeedback fb;
    const auto t0 = std::chrono::steady_clock::now();
    TGenerationOutcome out = GenerateSeries(c, g, fb);
    benchmark::DoNotOptimize(out.Series.data());
    if (k > 0)
      s.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return MedianOf(s);
}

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
  std::printf(
      "short-crested, 90 directions, one first run each (no peer): inverse FFT %.2f s, white "
      "noise %.2f s\n",
      gSeconds[0], gSeconds[1]);
  if (python.empty() || !std::filesystem::exists(script)) {
    std::printf("generate time series: no python3 with numpy and scipy, no ratios\n");
    return relative <= 1e-9 ? 0 : 1;
  }
  // Ours warm, then numpy and scipy warm on both heaps, alternating, three rounds; medians.
  constexpr int kRepeats = 3;
  const TGenerationConfig c = Config(0, 0);
  char args[256];
  std::snprintf(args, sizeof args, " %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g",
                kPoints, c.N, GenerationBlockSize(c.Options, 0, 0, c.N),
                GenerationBlockSize(c.Options, 0, 2, c.N), kRepeats, c.SampleFreq, c.Hm0, c.Tp,
                c.Gamma, c.hIrregular, 9.816, c.DirectionIrregular);
  const std::string command = python + " '" + script.string() + "'" + args;
  std::vector<double> ours[2], irfft[2], conv[2];
  for (int round = 0; round < 3; ++round) {
    ours[0].push_back(WarmSeconds(0, 0, kRepeats));
    ours[1].push_back(WarmSeconds(0, 2, kRepeats));
    for (int heap = 0; heap < 2; ++heap) {
      double i = NAN, v = NAN;
      const std::string out = RunPeer(PeerHeaps()[heap], command);
      if (std::sscanf(out.c_str(), "irfft %lf oaconvolve %lf", &i, &v) == 2) {
        irfft[heap].push_back(i);
        conv[heap].push_back(v);
      }
    }
  }
  const double inverse = MedianOf(ours[0]), noise = MedianOf(ours[1]);
  std::printf(
      "long-crested generation of %d points, N = %d, the whole generation on both sides (spectrum, "
      "wave numbers, phases or filters, per point the transform or the convolution), warm, "
      "medians of 3 rounds of %d runs:\n",
      kPoints, c.N, kRepeats);
  for (int heap = 0; heap < 2; ++heap) {
    const double i = MedianOf(irfft[heap]), v = MedianOf(conv[heap]);
    std::printf("numpy/scipy on the %s%s:\n", PeerHeaps()[heap].Name,
                heap == 1 ? " (like for like)" : "");
    std::printf(
        "  inverse FFT (F = %d): ours %.3f s, numpy (irfft per point) %.3f s, ratio ours/numpy "
        "%.2f\n",
        GenerationBlockSize(c.Options, 0, 0, c.N), inverse, i, inverse / i);
    std::printf(
        "  white noise (filter %d taps): ours %.3f s, scipy (oaconvolve per point) %.3f s, ratio "
        "ours/scipy %.2f\n",
        GenerationBlockSize(c.Options, 0, 2, c.N), noise, v, noise / v);
  }
  return relative <= 1e-9 ? 0 : 1;
}
