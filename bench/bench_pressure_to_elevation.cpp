// Pressure to Elevation on 8 channels of 2·10^6 samples at 100 Hz (a random sea of pressure 0.1 m
// above the bed in 0.6 m of water), each channel a file of its own: reading the 8 files and
// converting the 8 channels (trimmed to the FFT length within 0.5 % below N) on 8 threads, timed
// apart, whole files through the worker on 8 workers, and the 10,000-point transfer function
// drawn when the selected item changes. The same conversion (rfft, division by the same linear
// pressure response and cut-offs, irfft) is then run by bench/pressure_to_elevation.py with
// numpy when a python3 with numpy is found: the ratio numpy / ours and the largest difference of
// the elevations, relative to their largest value, are printed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "datafiles/ascii_samples.h"
#include "numeric/complex_fft.h"
#include "numeric/pressure_response.h"
#include "numeric/tapering.h"
#include "processing/pressure_worker.h"
#include "python_peer.h"
#include "types/number_text.h"

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 2000000;
constexpr double kFs = 100.0, kDepth = 0.6, kElevation = 0.1, kRho = 1000.0, kG = 9.816;
constexpr double kCutOff = 10.0;
constexpr double kPi = std::numbers::pi;

std::filesystem::path BenchFolder() { return BenchTempFolder(); }

std::string ChannelFile(int c) {
  return (BenchFolder() / ("p" + std::to_string(c) + ".dat")).string();
}

// The pressure records in Pa (written once as one-column text files and as raw doubles).
const TDynamicMatrix& Pressures() {
  static const TDynamicMatrix rows = [] {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
    TDynamicMatrix r(kChannels, TDynamicVector(kSamples, kRho * kG * (kDepth - kElevation)));
    for (int c = 0; c < kChannels; ++c) {
      for (int w = 0; w < 12; ++w) {
        const double f = 0.3 + 0.05 * w + 0.01 * c, a = 40.0 / (1 + w), p = phase(gen);
        const double step = 2.0 * kPi * f / kFs;
        for (int i = 0; i < kSamples; ++i) r[c][i] += a * std::cos(step * i + p);
      }
      std::ofstream out(ChannelFile(c), std::ios::binary);
      std::string line;
      for (int i = 0; i < kSamples; ++i) {
        line = FloatToStrFixed(r[c][i], 5);
        line += "\r\n";
        out << line;
      }
    }
    return r;
  }();
  return rows;
}

template <typename F>
void OnEightThreads(F f) {
  std::vector<std::thread> threads;
  for (int c = 0; c < kChannels; ++c) threads.emplace_back([&f, c] { f(c); });
  for (auto& t : threads) t.join();
}

std::int32_t Taper(std::size_t n) { return static_cast<std::int32_t>(std::nearbyint(0.02 * n)); }

void Convert(TDynamicVector& x) {
  const std::atomic<bool> cancel{false};
  ConvertPressureSeriesToElevation(x, Taper(x.size()), true, kFs, kRho * kG, kElevation - kDepth,
                                   kDepth, kCutOff, true, cancel);
}

void BM_ReadEightFiles(benchmark::State& state) {
  Pressures();
  for (auto _ : state) {
    OnEightThreads([](int c) {
      TDynamicVector offsets(1, 0.0);
      TDynamicMatrix data;
      std::atomic<double> progress{0.0};
      std::atomic<bool> stop{false};
      TSampleReadResult read{.Data = data, .Offset = offsets};
      ReadAsciiSamples({.FileName = ChannelFile(c),
                        .ChannelNos = {1},
                        .CalibFunctions = {"X"},
                        .Settings = TMainSettings{}},
                       read, progress, stop);
      benchmark::DoNotOptimize(data);
    });
  }
}
BENCHMARK(BM_ReadEightFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ConvertEightChannels(benchmark::State& state) {
  const TDynamicMatrix& p = Pressures();
  for (auto _ : state) {
    state.PauseTiming();
    TDynamicMatrix x = p;
    state.ResumeTiming();
    OnEightThreads([&x](int c) { Convert(x[c]); });
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ConvertEightChannels)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WorkersEightFiles(benchmark::State& state) {
  Pressures();
  for (auto _ : state) {
    std::vector<std::unique_ptr<TCalcSingleFileInSeparateThreadConvertPressureToElevation>> w;
    for (int c = 0; c < kChannels; ++c) {
      TPressureToElevationResultsInputRecord r;
      r.FileName = ChannelFile(c);
      r.FormatDataFile = "ASCII";
      r.SampleFreq = kFs;
      r.Gauge1ChannelNo = {1};
      r.Gauge1CalibFunction = {"X"};
      r.Offset = {0.0};
      r.ElevationPressure = {kElevation};
      r.WaterDepth = {0.0};
      r.AutomaticWaterDepth = true;
      r.PresConvDensity = kRho;
      r.PresConvCutOffHValue = kCutOff;
      r.DoPresConvCutOff = true;
      w.push_back(std::make_unique<TCalcSingleFileInSeparateThreadConvertPressureToElevation>());
      w.back()->PassParametersToThread(r);
      w.back()->Start();
    }
    for (auto& x : w) {
      while (!x->IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      x->MarkResultsPicked();
    }
  }
}
BENCHMARK(BM_WorkersEightFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

struct TSink : TPointSeriesSink {
  TDynamicVector x, y;
  void AddXY(double X, double Y) override {
    x.push_back(X);
    y.push_back(Y);
  }
};

void BM_TransferFunction10000(benchmark::State& state) {
  for (auto _ : state) {
    TSink s;
    s.x.reserve(10000);
    s.y.reserve(10000);
    PlotPressureTransferFunction(kFs, kRho * kG, kDepth, kElevation - kDepth, kCutOff, true, s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_TransferFunction10000)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()>& stage) {
  const auto t0 = std::chrono::steady_clock::now();
  stage();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void CompareWithNumpy() {
  const std::string python = FindPeerPython("numpy");
  if (python.empty()) {
    std::printf("pressure to elevation: no python3 with numpy, no ratio\n");
    return;
  }
  const TDynamicMatrix& p = Pressures();
  const std::int32_t m = FindFFTLengthWithMostFactors(kSamples, 0.5, true);
  // The trimmed records, and the response per FFT line (0 for the mean and the Nyquist line).
  {
    std::ofstream raw(BenchFolder() / "pressure.f64", std::ios::binary);
    for (const auto& row : p) raw.write(reinterpret_cast<const char*>(row.data()), m * 8);
    std::ofstream fac(BenchFolder() / "factor.f64", std::ios::binary);
    for (std::int32_t j = 0; j <= m / 2; ++j) {
      double f = j == 0 || (m % 2 == 0 && j == m / 2)
                     ? 0.0
                     : PressureToElevationFactor(j * kFs / m, kRho * kG, kDepth,
                                                 kElevation - kDepth, kCutOff, true);
      fac.write(reinterpret_cast<const char*>(&f), 8);
    }
  }
  const auto script = std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "pressure_to_elevation.py";
  const std::string command =
      python + " " + script.string() + " " + (BenchFolder() / "pressure.f64").string() + " " +
      (BenchFolder() / "factor.f64").string() + " " + (BenchFolder() / "eta.f64").string() + " " +
      std::to_string(kChannels) + " " + std::to_string(m) + " " + std::to_string(Taper(kSamples)) +
      " " + FloatToStrGeneral(kRho * kG * (kElevation - kDepth)) + " 3";
  // Ours and numpy on both heaps one after the other in each round (the machine may be shared:
  // a slow spell hits all alike); medians over the rounds.
  TDynamicMatrix ours;
  std::vector<double> own, peer[2];
  for (int r = 0; r < 3; ++r) {
    TDynamicMatrix x = p;
    own.push_back(Seconds([&x] {
      for (auto& row : x) Convert(row);
    }));
    ours = std::move(x);
    for (int heap = 0; heap < 2; ++heap) {
      double numpy = NAN;
      if (std::sscanf(RunPeer(PeerHeaps()[heap], command).c_str(), "convert %lf", &numpy) == 1)
        peer[heap].push_back(numpy);
    }
  }
  const double best = MedianOf(own);
  // The elevations against numpy's.
  std::ifstream in(BenchFolder() / "eta.f64", std::ios::binary);
  double worst = 0.0;
  for (const auto& row : ours) {
    std::vector<double> theirs(static_cast<std::size_t>(m));
    in.read(reinterpret_cast<char*>(theirs.data()), m * 8);
    double scale = 0.0, diff = 0.0;
    for (std::int32_t i = 0; i < m; ++i) {
      scale = std::max(scale, std::abs(theirs[i]));
      diff = std::max(diff, std::abs(theirs[i] - row[i]));
    }
    worst = std::max(worst, scale > 0 ? diff / scale : diff);
  }
  if (!in) worst = NAN;
  std::printf(
      "pressure to elevation, 8 x %d samples (FFT length %d), one thread, ours and numpy "
      "interleaved, medians of 3 rounds: numpy / ours\n",
      kSamples, m);
  for (int heap = 0; heap < 2; ++heap) {
    const double numpy = MedianOf(peer[heap]);
    std::printf(
        "  numpy on the %s%s: ours %.3f s  numpy %.3f s  ratio %.2f  largest relative difference "
        "%.2e\n",
        PeerHeaps()[heap].Name, heap == 1 ? " (like for like)" : "", best, numpy, numpy / best,
        worst);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareWithNumpy();
  benchmark::Shutdown();
  return 0;
}
