// The load workers' hot paths: the Weibull fit of 10^4 peaks (80 trial locations, each with its
// Newton shape iteration) and the force worker on one channel of 1 h at 500 Hz with the dynamic-
// amplification correction (automatic filter length 16384, applied through the FFT path of the
// FIR filter), from reading the binary file to the fits of both peak sets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "analysis/timeseries/extreme_value_fits.h"
#include "analysis/timeseries/force_worker.h"
#include "bench_folder.h"

namespace {

TDynamicVector WeibullPeaks(std::size_t n) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(1e-12, 1.0);
  TDynamicVector x(n);
  for (double& v : x) v = 2.0 + 1.5 * std::pow(-std::log(u(rng)), 1.0 / 1.8);
  std::sort(x.begin(), x.end(), std::greater<double>());
  return x;
}

void BM_WeibullFit10kPeaks(benchmark::State& state) {
  const TDynamicVector peaks = WeibullPeaks(10000);
  double L = 0, k = 0, A = 0;
  for (auto _ : state) {
    TDynamicVector x = peaks;
    bool failed = false;
    FitWeibullML(x, L, k, A, failed);
    benchmark::DoNotOptimize(L + k + A);
  }
  state.counters["location"] = L;
  state.counters["shape"] = k;
  state.counters["scale"] = A;
}
BENCHMARK(BM_WeibullFit10kPeaks)->Unit(benchmark::kMillisecond);

// A binary data file of one channel: an irregular force record of 1 h at 500 Hz (40 components
// between 0.3 and 1.5 Hz) as a transducer of eigenfrequency 8 Hz and damping 0.05 records it.
class TForceFile {
 public:
  TForceFile() {
    path_ = BenchTempFolder() / "force.bin";
    const std::size_t n = 3600 * 500;
    std::vector<float> x(n, 0.0f);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double f0 = 8.0, zeta = 0.05;
    for (int c = 0; c < 40; ++c) {
      const double f = 0.3 + 1.2 * u(rng);
      const double r = f / f0;
      const double gain = 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + 4 * zeta * zeta * r * r);
      const double lag = std::atan2(2 * zeta * r, 1 - r * r);
      const double a = 100.0 * gain / std::sqrt(20.0), phi = 2 * std::numbers::pi * u(rng);
      const double w = 2 * std::numbers::pi * f / 500.0;
      for (std::size_t k = 0; k < n; ++k) {
        x[k] += static_cast<float>(a * std::cos(w * static_cast<double>(k) + phi - lag));
      }
    }
    std::string bytes;
    const auto word = [&](std::uint16_t v) {
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>(v >> 8);
    };
    word(1);
    word(1);
    bytes.append(reinterpret_cast<const char*>(x.data()), x.size() * sizeof(float));
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TForceFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  std::string Name() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void BM_ForceWorkerChannel1h500HzWithCorrection(benchmark::State& state) {
  static const TForceFile file;
  TTimeSeriesAnalysisResultsInputForceRecord in;
  in.FileName = file.Name();
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = 500.0;
  in.Gauge1ChannelNo = {1};
  in.Gauge1CalibFunction = {"X"};
  in.Offset = {0.0};
  in.MinForceThreshold = {0.0};
  in.MaxForceThreshold = {0.0};
  in.AutomaticMinForceFilterConst = true;
  in.AutomaticMaxForceFilterConst = true;
  in.DynamicalAmpCorrection = true;
  in.ForceDynAmpCorAutomaticFilterLength = true;
  in.ForceDynAmpCorFilterTaperFilter = true;
  in.ForceDynAmpCorFilterTaperWidth = 0.1;
  in.EigenFreq = 8.0;
  in.DampingRatio = 0.05;
  in.ForceDynAmpCorFilterCutOffFactor = 0.8;
  TTimeSeriesAnalysisResultsOutputForceRecord r;
  for (auto _ : state) {
    TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces w;
    w.PassParametersToThread(in);
    w.BeginFile();
    w.CalcChannel(0);
    r = w.ChannelResults[0];
  }
  if (!r.ErrorStrTimeDomain.empty()) state.SkipWithError(r.ErrorStrTimeDomain.c_str());
  state.counters["filter_length"] = r.ForceDynAmpCorFilterLength;
  state.counters["max_peaks"] = r.NumOfMaxPeaks;
  state.counters["min_peaks"] = r.NumOfMinPeaks;
  state.counters["FMax"] = r.FMax;
  state.counters["weibull_k_max"] = r.kWeibullBestFitForceMaxExtremes;
}
BENCHMARK(BM_ForceWorkerChannel1h500HzWithCorrection)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
