// The irregular-wave elevation analysis of one data file on one core: a synthetic binary file of
// 16 channels, 1 h at 100 Hz, each channel read, its cut-off spectrum, cut-off frequencies,
// automatic skips, band-pass filter, signal check, analysis spectrum and spectral parameters,
// zero-down-crossing statistics, elevation statistics, Hilbert transform and groupiness.
// After the Google Benchmark figures the same file goes through a numpy/scipy pipeline
// (bench/timeseries_elevation.py: Welch spectra, moments, zero-down-crossing statistics) and
// both times and their ratio are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/timeseries/channel_preparation.h"
#include "analysis/timeseries/elevation_worker.h"
#include "bench_folder.h"
#include "datafiles/binary_data_file.h"
#include "numeric/spectrum.h"
#include "numeric/standard_spectra.h"
#include "numeric/synthesis.h"
#include "numeric/zero_crossing.h"
#include "python_peer.h"
#include "types/heap_floor.h"

namespace {

constexpr int kChannels = 16;
constexpr double kSampleFreq = 100.0;
constexpr int kSamples = 360000;

std::string DataFile() { return (BenchTempFolder() / "sixteen.bin").string(); }

// JONSWAP seas of different heights and peak periods, one per channel.
void WriteDataFile() {
  TDynamicMatrix rows(kChannels);
  for (int c = 0; c < kChannels; ++c) {
    const double hs = 0.05 + 0.01 * c, tp = 1.2 + 0.1 * c;
    TDynamicVector S(kSamples / 2 + 1, 0.0);
    for (int i = 1; i <= kSamples / 2; ++i) {
      S[i] = JonswapSpectrum(hs, tp, 3.3, i * kSampleFreq / kSamples);
    }
    TDynamicVector phases;
    RandomPhasesFromSeed(kSamples / 2, 1000 + c, phases);
    CalcGCoefficients(0, {0, kSampleFreq, 1.0, 0.0, 0.0, 0.0, 0.0, 1e4}, kSamples, kSamples, S,
                      phases, rows[c]);
  }
  std::string bytes;
  bytes.reserve(4 + 4 * static_cast<std::size_t>(kSamples) * kChannels);
  bytes += '\1';
  bytes += '\0';
  bytes += static_cast<char>(kChannels);
  bytes += '\0';
  for (int r = 0; r < kSamples; ++r) {
    for (int c = 0; c < kChannels; ++c) {
      const float v = static_cast<float>(rows[c][r]);
      char b[4];
      std::memcpy(b, &v, 4);
      bytes.append(b, 4);
    }
  }
  std::ofstream(DataFile(), std::ios::binary).write(bytes.data(), bytes.size());
}

TTimeSeriesAnalysisResultsInputWaveElevationRecord Input() {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.WaveType = 0;
  in.DoFreqDomainAnalysisElevation = true;
  in.DoTimeDomainAnalysisElevation = true;
  in.DoBandPassFiltElevation = true;
  in.DoHighPassFiltfpDependentElevation = true;
  in.DoLowPassFiltfpDependentElevation = true;
  in.CutOffLowBoundLimitFactorElevation = 0.5;
  in.CutOffTopBoundLimitFactorElevation = 3.0;
  in.BandpassAllowPointsToBeSkippedElevation = true;
  in.FileName = DataFile();
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = kSampleFreq;
  in.Density = 1000.0;
  in.PointsToSkipStart = -1;
  in.PointsToSkipEnd = -1;
  for (int c = 1; c <= kChannels; ++c) {
    in.Gauge1ChannelNo.push_back(c);
    in.Gauge1CalibFunction.push_back("X");
    in.WaterDepth.push_back(1.0);
    in.ElevationPressure.push_back(0.0);
    in.Offset.push_back(0.0);
  }
  in.OffsetAdjustment = 1;
  in.AutomaticDataNoInFFTBlock = true;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.AutomaticFilterConstElevation = true;
  in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  return in;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

using TWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations;

// One file on the calling thread, as the worker's thread runs it.
double AnalyseFileOnce() {
  TWorker w;
  w.PassParametersToThread(Input());
  // Processor time of this thread: the figure of one core, little moved by other processes.
  const double t0 = ThreadSeconds();
  w.BeginFile();
  for (std::size_t i = 0; i < w.ChannelCount(); ++i) {
    if (!w.CalcChannel(i)) std::abort();
    if (!w.ErrorStrFreqDomain[i].empty() || !w.ErrorStrTimeDomain[i].empty()) {
      std::fprintf(stderr, "channel %zu failed: %s %s\n", i + 1, w.ErrorStrFreqDomain[i].c_str(),
                   w.ErrorStrTimeDomain[i].c_str());
      std::abort();
    }
  }
  const double t1 = ThreadSeconds();
  benchmark::DoNotOptimize(w.Hm0.data());
  return t1 - t0;
}

// Only what the numpy/scipy script does: the file read once, per channel two Welch spectra,
// the spectral parameters and the zero-down-crossing statistics.
double SameWorkAsScriptOnce() {
  const double t0 = ThreadSeconds();
  const TTimeSeriesAnalysisResultsInputWaveElevationRecord in = Input();
  TDynamicVector offsets(kChannels, 0.0);
  TDynamicMatrix rows;
  std::atomic<double> progress{0.0};
  const std::atomic<bool> stop{false};
  TSampleReadResult read{.Data = rows, .Offset = offsets};
  ReadBinarySamples({.FileName = in.FileName,
                     .ChannelNos = in.Gauge1ChannelNo,
                     .CalibFunctions = in.Gauge1CalibFunction,
                     .RemoveMean = true,
                     .Settings = MainSettings()},
                    read, progress, stop);
  const std::int32_t n = read.N;
  double check = 0.0;
  for (const TDynamicVector& x : rows) {
    const std::int32_t B = AutomaticFFTBlockLength(kSampleFreq, 0, n, 0.5);
    TDynamicVector cut, s;
    bool failed = false;
    CalcSpectrumWelch({true, kSampleFreq, 0.5, 0.1, 0.0, 1e99, n, B}, x, cut, failed, stop);
    CalcSpectrumWelch({true, kSampleFreq, 0.5, 0.1, 0.0, 1e99, n, B}, x, s, failed, stop);
    const double hm0 = CalcSpectralParameters(0.0, 1e99, B, kSampleFreq, 1.0, 1000.0, s).Hm0;
    TDynamicMatrix waves;
    int count = 0;
    bool cancel = false;
    ZeroDownCrossingAnalysis(x, x, kSampleFreq, 0, waves, count, cancel);
    TWaveStatistics st;
    CalcIndividualWaveStatistics(waves, count, st);
    check += hm0 + st.Hs + cut[1];
  }
  benchmark::DoNotOptimize(check);
  return ThreadSeconds() - t0;
}

void BM_ElevationFile16Channels1h100Hz(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = AnalyseFileOnce();
    state.SetIterationTime(seconds);
  }
  state.counters["channels"] = kChannels;
  state.counters["samples_per_channel"] = kSamples;
}

// The script beside this benchmark's source, wherever the program is started from.
std::filesystem::path ScriptPath() {
  return std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "timeseries_elevation.py";
}

// Seconds per file of the numpy/scipy pipeline on Heap, or NaN when it printed none; Out gets
// what it printed.
double PythonSeconds(const std::string& python, const std::filesystem::path& script,
                     const TPeerHeap& heap, std::string& Out) {
  const std::string command = python + " '" + script.string() + "' '" + DataFile() + "' " +
                              std::to_string(kChannels) + " " + std::to_string(kSampleFreq) +
                              " 2>&1";
  Out = RunPeer(heap, command);
  const double seconds = PeerValue(Out, "seconds");
  return seconds > 0.0 ? seconds : NAN;
}

}  // namespace

BENCHMARK(BM_ElevationFile16Channels1h100Hz)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The allocator as the program sets it at start; MARELOG_BENCH_DEFAULT_HEAP=1 measures glibc's
  // defaults.
  const bool defaultHeap = std::getenv("MARELOG_BENCH_DEFAULT_HEAP") != nullptr;
  if (!defaultHeap) KeepLargeArraysInTheHeap();
  std::printf("heap: %s\n", defaultHeap ? "glibc defaults" : "as the program sets it");
  WriteDataFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Ours and the script on both heaps one after the other in each round (the machine may be
  // shared: a slow spell hits all alike); medians over the rounds.
  const std::string python = FindPeerPython("numpy, scipy.signal");
  const std::filesystem::path script = ScriptPath();
  std::error_code ec;
  const bool scriptFound = std::filesystem::is_regular_file(script, ec);
  std::vector<double> own, ownSame, peer[2];
  std::string peerOut;
  for (int k = 0; k < 3; ++k) {
    own.push_back(AnalyseFileOnce());
    ownSame.push_back(SameWorkAsScriptOnce());
    if (python.empty() || !scriptFound) continue;
    for (int heap = 0; heap < 2; ++heap) {
      const double seconds = PythonSeconds(python, script, PeerHeaps()[heap], peerOut);
      if (std::isfinite(seconds)) peer[heap].push_back(seconds);
    }
  }
  const double best = MedianOf(own), same = MedianOf(ownSame);
  std::printf(
      "Marelog elevation analysis: %.3f s processor time per file (16 channels, 1 h, 100 Hz)\n",
      best);
  if (!scriptFound) {
    std::printf("numpy/scipy pipeline not run: its script %s was not found\n",
                script.string().c_str());
  } else if (python.empty()) {
    std::printf("numpy/scipy pipeline not run: no python3 with numpy and scipy\n");
  } else if (peer[0].empty() || peer[1].empty()) {
    std::printf("numpy/scipy pipeline gave no time; it printed:\n%s\n", peerOut.c_str());
  } else {
    for (int heap = 0; heap < 2; ++heap) {
      const double seconds = MedianOf(peer[heap]);
      std::printf("numpy/scipy on the %s%s: Welch + moments + zero-crossing %.3f s per file\n",
                  PeerHeaps()[heap].Name, heap == 1 ? " (like for like)" : "", seconds);
      std::printf("  ratio (numpy/scipy time / Marelog time): %.1f\n", seconds / best);
      std::printf(
          "  the script's work alone (read, 2 Welch, moments, zero-crossing): %.3f s, ratio "
          "%.1f\n",
          same, seconds / same);
    }
  }
  return 0;
}
