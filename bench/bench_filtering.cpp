// The Filtering component on a 16-channel ASCII file of 10^6 samples per channel: reading the
// file, each filter stage over all channels (FIR average of 101, running median of 501,
// frequency-domain band-pass), and whole files through the filtering worker on one and on eight
// workers. The same stages are then run by bench/filtering_stages.py with scipy
// (uniform_filter1d, median_filter, an rfft band-pass) when a python3 with scipy is found, as
// this program's child on glibc's default heap and on the program's, both sides warm and timed
// in CPU seconds; the ratios scipy / ours of both are printed, and the average also through the
// FFT as it ran before the running sum.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "datafiles/ascii_samples.h"
#include "numeric/band_pass.h"
#include "numeric/fir_filter.h"
#include "processing/filtering_worker.h"
#include "python_peer.h"
#include "types/number_text.h"

namespace {

constexpr int kChannels = 16;
constexpr int kSamples = 1000000;
constexpr double kSampleFreq = 100.0;

std::filesystem::path BenchFolder() {
  static const std::filesystem::path dir = [] {
    auto d = BenchTempFolder() / "filtering";
    std::filesystem::create_directories(d / "out");
    return d;
  }();
  return dir;
}

// The 16-channel file (written once) and its samples.
const TDynamicMatrix& Channels() {
  static const TDynamicMatrix rows = [] {
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    TDynamicMatrix r(kChannels, TDynamicVector(kSamples));
    for (int c = 0; c < kChannels; ++c)
      for (int i = 0; i < kSamples; ++i)
        r[c][i] = std::sin(2 * std::numbers::pi * (0.3 + 0.01 * c) * i / kSampleFreq) + noise(gen);
    std::ofstream out(BenchFolder() / "sixteen.dat", std::ios::binary);
    std::string line;
    for (int i = 0; i < kSamples; ++i) {
      line.clear();
      for (int c = 0; c < kChannels; ++c) line += (c ? "\t" : "") + FloatToStrFixed(r[c][i], 5);
      line += "\r\n";
      out << line;
    }
    std::ofstream bin(BenchFolder() / "sixteen.f64", std::ios::binary);
    for (const auto& row : r) bin.write(reinterpret_cast<const char*>(row.data()), row.size() * 8);
    return r;
  }();
  return rows;
}

std::string File() {
  Channels();
  return (BenchFolder() / "sixteen.dat").string();
}

void BM_ReadFile(benchmark::State& state) {
  const std::string file = File();
  TDynamicVectorInteger nos;
  for (int c = 1; c <= kChannels; ++c) nos.push_back(c);
  const TDynamicVectorString calib(kChannels, "X");
  for (auto _ : state) {
    TDynamicVector offsets(kChannels, 0.0);
    TDynamicMatrix data;
    std::atomic<double> progress{0.0};
    std::atomic<bool> stop{false};
    TSampleReadResult read{.Data = data, .Offset = offsets};
    ReadAsciiSamples(
        {.FileName = file, .ChannelNos = nos, .CalibFunctions = calib, .Settings = TMainSettings{}},
        read, progress, stop);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Average101(benchmark::State& state) {
  TDynamicVector kernel;
  MovingAverageKernel(101, false, 0.0, kernel);
  for (auto _ : state) {
    for (const auto& row : Channels()) {
      TDynamicVector x = row;
      bool cancel = false;
      ApplyFIRFilter(kernel, x.front(), x.back(), x, cancel);
      benchmark::DoNotOptimize(x);
    }
  }
}
BENCHMARK(BM_Average101)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Median501(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& row : Channels()) {
      TDynamicVector x = row;
      bool cancel = false;
      ApplyMedianFilter(501, x.front(), x.back(), x, cancel);
      benchmark::DoNotOptimize(x);
    }
  }
}
BENCHMARK(BM_Median501)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrequencyDomain(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& row : Channels()) {
      TDynamicVector x = row;
      bool cancel = false;
      BandPassFilterFFT(x, 0, true, kSampleFreq, 0.1, 2.0, cancel);
      benchmark::DoNotOptimize(x);
    }
  }
}
BENCHMARK(BM_FrequencyDomain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Eight copies of the file, average 101 on every channel, stored; workers at a time = range(0).
void BM_Workers(benchmark::State& state) {
  const std::string file = File();
  const int workers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<TCalcSingleFileInSeparateThreadFiltering>> running;
    int next = 0, done = 0;
    while (done < 8) {
      while (static_cast<int>(running.size()) < workers && next < 8) {
        TFilteringResultsInputRecord r;
        r.FileName = file;
        r.FormatDataFile = "ASCII";
        r.TotalChanNo = kChannels;
        for (int c = 1; c <= kChannels; ++c) r.Gauge1ChannelNo.push_back(c);
        r.SampleFreq = kSampleFreq;
        r.FilterType = 0;
        r.ApplyMethod = 1;
        r.FilterLength = 101;
        r.StoreData = true;
        r.OutFileName = (BenchFolder() / "out" / ("f" + std::to_string(next++) + ".dat")).string();
        auto w = std::make_unique<TCalcSingleFileInSeparateThreadFiltering>(TMainSettings{});
        w->PassParametersToThread(r);
        w->Start();
        running.push_back(std::move(w));
      }
      for (auto it = running.begin(); it != running.end();) {
        if ((*it)->IsFinished()) {
          (*it)->MarkResultsPicked();
          it = running.erase(it);
          ++done;
        } else {
          ++it;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}
BENCHMARK(BM_Workers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The CPU seconds of this process that Stage takes (the stages run on this thread alone).
double CpuSeconds(const std::function<void()>& stage) {
  const std::clock_t t0 = std::clock();
  stage();
  return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

void CompareWithScipy() {
  const std::string python = FindPeerPython("numpy, scipy.ndimage");
  Channels();
  TDynamicVector kernel;
  MovingAverageKernel(101, false, 0.0, kernel);
  const auto each = [](auto f) {
    return CpuSeconds([&] {
      for (const auto& row : Channels()) {
        TDynamicVector x = row;
        bool cancel = false;
        f(x, cancel);
      }
    });
  };
  const auto average = [&](TDynamicVector& x, bool& c) {
    ApplyFIRFilter(kernel, x.front(), x.back(), x, c);
  };
  // The same average through the block-wise FFT, the way it ran before the running sum.
  const auto averageByFFT = [&](TDynamicVector& x, bool& c) {
    ApplyFIRFilterByFFT(kernel, x.front(), x.back(), x, c);
  };
  // Both sides in CPU seconds, which another load on a shared machine leaves nearly alone (the
  // wall clock of two processes does not). Ours: std::clock in this process around one pass over
  // the channels per stage, kRounds passes warm from the benchmark's runs, the median. scipy:
  // this program runs filtering_stages.py once as its child per heap, which times each of
  // kRounds + 1 calls per stage with time.process_time in its own process and gives the median
  // of the calls after the first (the first apart). Both median filters take a minute a pass and
  // run once.
  constexpr int kRounds = 5;
  std::vector<double> oAvg, oAvgFFT, oMed, oFre;
  for (int round = 0; round < kRounds; ++round) {
    oAvg.push_back(each(average));
    oAvgFFT.push_back(each(averageByFFT));
    if (round == 0 && !python.empty())
      oMed.push_back(each(
          [](TDynamicVector& x, bool& c) { ApplyMedianFilter(501, x.front(), x.back(), x, c); }));
    oFre.push_back(each([](TDynamicVector& x, bool& c) {
      BandPassFilterFFT(x, 0, true, kSampleFreq, 0.1, 2.0, c);
    }));
  }
  const double ourAvg = MedianOf(oAvg), ourAvgFFT = MedianOf(oAvgFFT), ourMed = MedianOf(oMed),
               ourFre = MedianOf(oFre);
  std::printf(
      "filtering, 16 x 10^6 samples, CPU seconds, medians of %d passes; average 101 as a running "
      "sum %.3f s, through the FFT (as before) %.3f s\n",
      kRounds, ourAvg, ourAvgFFT);
  if (python.empty()) {
    std::printf("filtering: no python3 with numpy and scipy, no ratios\n");
    return;
  }
  const std::string command =
      python + " " +
      (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "filtering_stages.py").string() + " " +
      (BenchFolder() / "sixteen.f64").string() + " " + std::to_string(kChannels) + " " +
      std::to_string(kSamples) + " " + std::to_string(kSampleFreq) + " 0.1 2.0 " +
      std::to_string(kRounds + 1) + " average,median,frequency";
  std::printf(
      "ours: std::clock in this process; scipy: time.process_time in its process (this "
      "program's child, once per heap), the median of calls 2-%d of %d\n",
      kRounds + 1, kRounds + 1);
  for (int heap = 0; heap < 2; ++heap) {
    const std::string out = RunPeer(PeerHeaps()[heap], command);
    const double sa = PeerValue(out, "average"), sm = PeerValue(out, "median"),
                 sf = PeerValue(out, "frequency");
    std::printf("scipy on the %s%s: scipy / ours\n", PeerHeaps()[heap].Name,
                heap == 1 ? " (like for like)" : "");
    std::printf(
        "  average 101:   ours %.3f s  scipy %.3f s  ratio %.2f (through the FFT %.2f); scipy's "
        "first call %.3f s\n",
        ourAvg, sa, sa / ourAvg, sa / ourAvgFFT, PeerValue(out, "average_first"));
    std::printf("  median 501:    ours %.3f s  scipy %.3f s  ratio %.2f (one pass)\n", ourMed, sm,
                sm / ourMed);
    std::printf(
        "  band-pass FFT: ours %.3f s  numpy %.3f s  ratio %.2f%s; numpy's first call %.3f s\n",
        ourFre, sf, sf / ourFre, heap == 1 ? " (aim >= 3)" : "", PeerValue(out, "frequency_first"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareWithScipy();
  benchmark::Shutdown();
  return 0;
}
