// The 3D analysis worker end to end on a synthetic six-gauge ASCII file (cos-2s sea, theta0 30
// degrees, s 10, 20 Hz for 30 min, band-pass 0.2 to 4 Hz, automatic block length): the whole run
// with BDM and MLM, and the same run with both estimators off, which is the time outside them
// (reading, spectra, band-pass, cross spectra); and the whole run with the estimators on every
// processor the benchmark may use.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numbers>
#include <thread>

#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/directional_worker.h"
#include "bench_directional_file.h"
#include "bench_folder.h"
#include "datafiles/ascii_samples.h"

namespace {

const TBenchDirectionalFile& File() {
  static const TBenchDirectionalFile f("directional_worker.txt", 36000);
  return f;
}

T3DWaveAnalysisResultsInputRecord Input(bool estimators) {
  return BenchDirectionalInput(File(), estimators);
}

// The processors this process may run on (taskset narrows them).
std::int32_t AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

void Run(benchmark::State& state, bool estimators, std::int32_t threads = 1) {
  File();
  state.counters["estimator_threads"] = threads;
  for (auto _ : state) {
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    w->PassParametersToThread(Input(estimators));
    w->EstimatorThreads = threads;
    w->Start();
    while (!w->IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!w->CalcSuccesFull.load()) state.SkipWithError(w->ErrorStrBDM.c_str());
    w->ResultsPicked = true;
  }
}

void BM_WorkerWholeRun(benchmark::State& state) { Run(state, true); }
// The file alone on the processors the benchmark may use, as a run with fewer files than
// processors (or its last file) gives it: the estimators share its frequencies out to them all.
void BM_WorkerWholeRunSpareCores(benchmark::State& state) { Run(state, true, AllowedProcessors()); }
void BM_WorkerOutsideEstimators(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_WorkerWholeRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WorkerWholeRunSpareCores)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WorkerOutsideEstimators)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
