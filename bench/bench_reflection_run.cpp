// The reflection run's scheduler with real workers: 16 synthetic 3-gauge files on 1 and on 8
// worker slots, each slot keeping its worker and picked as soon as a file finishes (as the window
// runs them), and on 1 slot with a new worker per file polled every 20 ms (the earlier hand-off).
// Prints the 8-to-1 speed-up and the gain of the kept workers on one slot. The allocator is set as
// the program sets it at start; MARELOG_BENCH_DEFAULT_HEAP=1 measures glibc's defaults.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_run.h"
#include "analysis/reflection/reflection_test_support.h"
#include "analysis/reflection/reflection_worker.h"
#include "bench_folder.h"
#include "types/heap_floor.h"

namespace {

using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

std::vector<TReflectionAnalysisResultsInputRecord>& Records() {
  static std::vector<TReflectionAnalysisResultsInputRecord> records = [] {
    const std::filesystem::path dir = BenchTempFolder() / "reflection_run";
    std::filesystem::create_directories(dir);
    std::vector<TReflectionAnalysisResultsInputRecord> out;
    for (int k = 0; k < 16; ++k) {
      reflection_test::TWaveField w;
      w.BinBlock = 65536;  // 65536 samples at 20 Hz: about 55 minutes of record per file
      w.Kr = 0.4;
      std::mt19937 rng(k + 1);
      std::uniform_real_distribution<double> phase(-3.0, 3.0);
      for (int bin = 1600; bin <= 3840; bin += 32) w.Components.push_back({bin, 0.005, phase(rng)});
      const TDynamicMatrix rows = w.Records({0.3, 0.7}, 65536);
      const std::string path = (dir / ("sea" + std::to_string(k) + ".dat")).string();
      std::FILE* f = std::fopen(path.c_str(), "wb");
      for (std::size_t j = 0; j < rows[0].size(); ++j)
        std::fprintf(f, "%.6f\t%.6f\t%.6f\r\n", rows[0][j], rows[1][j], rows[2][j]);
      std::fclose(f);
      TReflectionInputs in;
      TDataFileList list;
      bool dup = false;
      TDataFileTestParameters h;
      h.FileName = path;
      h.FormatDataFile = "ASCII";
      h.TotalChanNo = 3;
      AppendDataFile(list, h, dup);
      MergeAddedFiles(in, list, "");
      in.SampleFreq = {20.0};
      in.WaterDepth = {0.5};
      in.LengthScale = {1.0};
      in.GaugeChannelNo = {{1, 2, 3}};
      in.GaugeCalibFunction = {{"X", "X", "X"}};
      in.DistanceGauges1N = {{0.3, 0.7}};
      out.push_back(FillInputRecord(in, 0, 0, TReflectionOptions(), false, false, 0));
    }
    return out;
  }();
  return records;
}

double gCpuSeconds = 0.0;  // processor time of the whole program during the last run

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// How a run hands its files to the slots.
enum class THandOff {
  Kept,     // one kept worker per slot, woken by the finishing worker (the windows' way)
  PerFile,  // a new worker and thread per file, polled every 20 ms (the earlier way)
};

// One run of the 16 files on `slots` slots; wall seconds from the start to the last pick.
double RunAll(int slots, THandOff mode) {
  const auto& records = Records();
  std::vector<TWorkerPtr<TWorker>> threads(records.size());
  std::vector<TWorkerPtr<TWorker>> idle, released;
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  auto wake = [&] {
    {
      const std::lock_guard<std::mutex> lock(m);
      woken = true;
    }
    cv.notify_one();
  };
  TRunScheduler::THooks hooks;
  hooks.StartFile = [&](int f) {
    if (mode == THandOff::Kept && !idle.empty()) {
      threads[f] = std::move(idle.back());
      idle.pop_back();
      threads[f]->PassParametersToThread(records[f]);
      threads[f]->StartNextFile();
      return;
    }
    threads[f] = MakeWorker<TWorker>();
    if (mode == THandOff::Kept) {
      threads[f]->KeepForNextFile();
      threads[f]->SetOnFinished(wake);
    }
    threads[f]->PassParametersToThread(records[f]);
    threads[f]->Start();
  };
  hooks.IsFinished = [&](int f) { return threads[f] && threads[f]->IsFinished(); };
  hooks.PickFile = [&](int f) {
    TReflectionAnalysisIrregularResultsOutputRecord out;
    threads[f]->PickResultsFromThreadIrregular(out);
    threads[f]->MarkResultsPicked();
    (mode == THandOff::Kept ? idle : released).push_back(std::move(threads[f]));
  };
  hooks.ReuseFile = [](int) {};
  hooks.GiveUpFile = [](int) {};
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  TRunScheduler s(std::vector<std::int32_t>(records.size(), -1), slots, hooks);
  bool done = s.Begin();
  while (!done) {
    if (mode == THandOff::Kept) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return woken; });
      woken = false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = s.Poll(false);
  }
  // The clock stops with the last pick; ending the threads is not part of the run's time.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  gCpuSeconds = ProcessCpuSeconds() - cpu0;
  idle.clear();
  released.clear();
  return seconds;
}

void BM_ReflectionRun(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  const THandOff mode = state.range(1) ? THandOff::PerFile : THandOff::Kept;
  for (auto _ : state) {
    state.SetIterationTime(RunAll(slots, mode));
    state.counters["cpu_s"] = gCpuSeconds;
  }
}
BENCHMARK(BM_ReflectionRun)
    ->ArgNames({"slots", "per_file"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the program sets it at start; MARELOG_BENCH_DEFAULT_HEAP=1 measures glibc's
  // defaults (every large array mapped afresh and unmapped on release).
  const bool defaultHeap = std::getenv("MARELOG_BENCH_DEFAULT_HEAP") != nullptr;
  if (!defaultHeap) KeepLargeArraysInTheHeap();
  std::printf("heap: %s\n", defaultHeap ? "glibc defaults" : "as the program sets it");
  // Normal priority: on a shared machine idle workers would measure the other processes.
  TWorkerThread::UseIdlePriority(false);
  // An untimed run on 8 slots first, as in the time series driver's benchmark: the files are in
  // the page cache and the allocator's heaps have grown for 8 threads, so that no measured run
  // pays alone for first touches (a program that has run before has both).
  RunAll(8, THandOff::Kept);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double one = RunAll(1, THandOff::Kept), eight = RunAll(8, THandOff::Kept);
  const double before = RunAll(1, THandOff::PerFile);
  std::printf(
      "16 files: 1 worker %.2f s, 8 workers %.2f s, ratio %.2f (aim >= 5.5); 1 worker with a new "
      "worker per file and a 20 ms poll %.2f s, ratio %.2f (aim >= 2)\n",
      one, eight, one / eight, before, before / one);
  return 0;
}
