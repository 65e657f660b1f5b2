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
#include "bench_folder.h"
#include "datafiles/ascii_samples.h"

namespace {
using namespace directional_test;

struct TBenchFile {
  std::string Name;
  WaveGaugeRecordArray Gauges;
  TBenchFile() {
    TSea sea;
    sea.SampleFreq = 20.0;
    sea.Samples = 65536;
    sea.Theta0 = 30.0 * std::numbers::pi / 180.0;
    sea.S = 10.0;
    sea.FMin = 0.2;
    sea.FMax = 4.0;
    Gauges = {Gauge(0, 0.0, 0.0),  Gauge(0, 0.5, 0.0),   Gauge(0, 0.15, 0.48),
              Gauge(0, -0.4, 0.3), Gauge(0, -0.4, -0.3), Gauge(0, 0.15, -0.48)};
    TDynamicMatrix signals = Synthesise(sea, Gauges);
    for (auto& s : signals) s.resize(36000);
    for (std::size_t g = 0; g < Gauges.size(); ++g) {
      Gauges[g].ChannelNo = static_cast<std::int32_t>(g + 1);
      Gauges[g].CalibFunction = "1.0*X";
    }
    Name = (BenchTempFolder() / "directional_worker.txt").string();
    std::atomic<double> progress{0.0};
    bool error = false;
    WriteAsciiDataFile(Name, sea.SampleFreq, false, {}, signals, progress, error);
  }
  ~TBenchFile() { std::filesystem::remove(Name); }
};

const TBenchFile& File() {
  static TBenchFile f;
  return f;
}

T3DWaveAnalysisResultsInputRecord Input(bool estimators) {
  T3DWaveAnalysisResultsInputRecord in;
  in.FileName = File().Name;
  in.FormatDataFile = "ASCII";
  in.WaveGaugeSetup = File().Gauges;
  in.SampleFreq = 20.0;
  in.LengthScale = 1.0;
  in.WaterDepth = 0.5;
  in.Density = 1000.0;
  in.DoBDMAnalysis = in.DoMLMAnalysis = estimators;
  in.DoBandPassFilt = true;
  in.DoHighPassFiltfpIndependent = in.DoLowPassFiltfpIndependent = true;
  in.CutOffLowBoundLimit = 0.2;
  in.CutOffTopBoundLimit = 4.0;
  in.HighPassFiltfpIndependentScale = in.LowPassFiltfpIndependentScale = 1;
  in.AutomaticDataNoInFFTBlock = true;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.System = 5;
  in.CustomIncLowerBound = -60;
  in.CustomIncUpperBound = 120;
  in.CustomReflLowerBound = 120;
  in.CustomReflUpperBound = 300;
  in.Weight = 1;
  in.BDMDirNo = 72;
  in.BDM_u_init = 1.0;
  in.MLM_NumberOfParameters = 2;
  in.MLM_PerturbationValue = 1.001;
  in.MLM_Range = {{0.0, std::numbers::pi, 0.0}, {1, 50, 0.0}, {0, 1, 0.0}};
  return in;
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
