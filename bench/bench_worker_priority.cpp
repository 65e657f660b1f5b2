// What the analysis workers' priority gives and costs, with the 3D analysis worker on a synthetic
// six-gauge ASCII file of 10 min at 20 Hz (BDM and MLM, band-pass 0.2 to 4 Hz):
// - a worker's wall time beside a busy loop at the main thread's priority on the same core,
//   divided by its time alone on that core (both pinned with sched_setaffinity);
// - the main thread's largest delay (it sleeps 1 ms at a time, as a window's timer waits: the
//   longest wake-up past the 1 ms) while eight workers analyse eight files, once on the
//   processors the benchmark may use and once with the main thread and all eight workers on one
//   core.
// Each runs at the workers' own nice value (TWorkerThread::WorkerNice) and at nice 15 beside it.
// The file's length can be set with MARELOG_BENCH_PRIORITY_SECONDS (600 when unset).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/directional_worker.h"
#include "bench_directional_file.h"
#include "bench_folder.h"
#include "datafiles/ascii_samples.h"

namespace {
using TClock = std::chrono::steady_clock;

double RecordSeconds() {
  const char* text = std::getenv("MARELOG_BENCH_PRIORITY_SECONDS");
  const double s = text ? std::atof(text) : 600.0;
  return s >= 60.0 ? s : 600.0;
}

const TBenchDirectionalFile& File() {
  static const TBenchDirectionalFile f(
      "worker_priority.txt",
      static_cast<std::size_t>(RecordSeconds() * TBenchDirectionalFile::kSampleFreq));
  return f;
}

T3DWaveAnalysisResultsInputRecord Input() { return BenchDirectionalInput(File(), true); }

// The 3D worker, optionally moved to another nice value before its body runs (the comparison).
class TPriorityWorker : public TCalcSingleFileInSeparateThread3DWaveAnalysis {
 public:
  int Nice = -1;  // -1: the workers' own value

 protected:
  void CalcSingleFile() override {
    if (Nice >= 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), Nice);
    TCalcSingleFileInSeparateThread3DWaveAnalysis::CalcSingleFile();
  }
};

cpu_set_t Allowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) CPU_SET(0, &set);
  return set;
}

// The last processor this process may use (a thread started while the calling thread is pinned
// inherits its affinity).
cpu_set_t OneCore() {
  const cpu_set_t all = Allowed();
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = CPU_SETSIZE - 1; c >= 0; --c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  return one;
}

void Pin(const cpu_set_t& set) { (void)sched_setaffinity(0, sizeof(set), &set); }

// Starts a worker on the given processors and returns it running.
TWorkerPtr<TPriorityWorker> StartWorker(int Nice, const cpu_set_t& On) {
  const cpu_set_t before = Allowed();
  Pin(On);
  auto w = MakeWorker<TPriorityWorker>();
  w->PassParametersToThread(Input());
  w->Nice = Nice;
  w->Start();
  Pin(before);
  return w;
}

// One worker's wall time in seconds on the core, with or without a busy loop beside it.
double TimeOnCore(int Nice, bool BesideBusyLoop, std::string& Error) {
  const cpu_set_t core = OneCore();
  std::atomic<bool> stop{false};
  std::thread busy;
  if (BesideBusyLoop) {
    // A thread of this process at the main thread's nice value: as another program at normal
    // priority would be.
    busy = std::thread([&] {
      Pin(core);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  const auto start = TClock::now();
  auto w = StartWorker(Nice, core);
  while (!w->IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  if (!w->CalcSuccesFull.load()) Error = w->ErrorStrBDM.empty() ? "failed" : w->ErrorStrBDM;
  w->MarkResultsPicked();
  stop = true;
  if (busy.joinable()) busy.join();
  return seconds;
}

void BM_WorkerBesideBusyLoopAgainstAlone(benchmark::State& state, int Nice) {
  File();
  double alone = 0, beside = 0;
  std::string error;
  for (auto _ : state) {
    alone = TimeOnCore(Nice, false, error);
    beside = TimeOnCore(Nice, true, error);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["nice"] = Nice >= 0 ? Nice : TWorkerThread::WorkerNice();
  state.counters["alone_s"] = alone;
  state.counters["beside_busy_loop_s"] = beside;
  state.counters["ratio"] = alone > 0 ? beside / alone : 0.0;
}

// The main thread's largest wake-up delay while eight workers run to their end.
void BM_MainThreadDelayDuringEightWorkers(benchmark::State& state, int Nice, bool OneCoreOnly) {
  File();
  constexpr int kWorkers = 8;
  double largestMs = 0, seconds = 0;
  std::string error;
  for (auto _ : state) {
    const cpu_set_t before = Allowed();
    const cpu_set_t on = OneCoreOnly ? OneCore() : before;
    Pin(on);
    std::vector<TWorkerPtr<TPriorityWorker>> workers;
    for (int i = 0; i < kWorkers; ++i) workers.push_back(StartWorker(Nice, on));
    const auto start = TClock::now();
    double largest = 0;
    constexpr auto kTick = std::chrono::milliseconds(1);
    while (!std::all_of(workers.begin(), workers.end(),
                        [](const auto& w) { return w->IsFinished(); })) {
      const auto before = TClock::now();
      std::this_thread::sleep_for(kTick);
      largest = std::max(
          largest,
          std::chrono::duration<double, std::milli>(TClock::now() - before - kTick).count());
    }
    seconds = std::chrono::duration<double>(TClock::now() - start).count();
    largestMs = largest;
    for (auto& w : workers) {
      if (!w->CalcSuccesFull.load()) error = "a worker failed";
      w->MarkResultsPicked();
    }
    workers.clear();
    Pin(before);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["nice"] = Nice >= 0 ? Nice : TWorkerThread::WorkerNice();
  state.counters["largest_delay_ms"] = largestMs;
  state.counters["eight_files_s"] = seconds;
}

}  // namespace

BENCHMARK_CAPTURE(BM_WorkerBesideBusyLoopAgainstAlone, worker_nice, -1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkerBesideBusyLoopAgainstAlone, nice_15, 15)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MainThreadDelayDuringEightWorkers, worker_nice, -1, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MainThreadDelayDuringEightWorkers, worker_nice_one_core, -1, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MainThreadDelayDuringEightWorkers, nice_15_one_core, 15, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
