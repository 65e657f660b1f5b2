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

std::string FindPython() {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe =
        std::string(candidate) + " -c \"import numpy, scipy.signal\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const double relative = CheckAgainstDirectSum();
  std::printf("FFT convolution against the direct sum: %.3g relative (%s)\n", relative,
              relative <= 1e-9 ? "ok" : "TOO LARGE");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string python = FindPython();
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "generate_time_series.py";
  double irfft = NAN, conv = NAN;
  if (!python.empty() && std::filesystem::exists(script)) {
    const std::string command =
        python + " '" + script.string() + "' " + std::to_string(kPoints) + " 216000 262144 8192 3";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe))
        std::sscanf(buffer, "irfft %lf oaconvolve %lf", &irfft, &conv);
      pclose(pipe);
    }
  }
  std::printf("short-crested, 90 directions: inverse FFT %.2f s, white noise %.2f s\n", gSeconds[0],
              gSeconds[1]);
  std::printf("long-crested inverse FFT %.3f s, numpy irfft %.3f s, ratio %.2f\n", gSeconds[2],
              irfft, gSeconds[2] / irfft);
  std::printf("long-crested white noise %.3f s, scipy oaconvolve %.3f s, ratio %.2f\n", gSeconds[3],
              conv, gSeconds[3] / conv);
  return relative <= 1e-9 ? 0 : 1;
}
