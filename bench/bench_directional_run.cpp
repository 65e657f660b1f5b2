// The 3D Wave Analysis run: 16 synthetic six-gauge files (cos-2s seas, 20 Hz, 8192 samples, BDM
// with 72 directions) through the run driver on 1 and on 8 workers; the figure to read is the
// ratio of the two real times (at least 0.8 x 8 on an idle machine of 8 cores). A second
// benchmark times one poll of the window's timer (picking, starting, progress of 8 running
// workers), which must stay far below a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <thread>

#include "analysis/directional/directional_run.h"
#include "analysis/directional/directional_test_sea.h"
#include "bench_folder.h"
#include "datafiles/ascii_samples.h"

namespace {
using namespace directional_test;

constexpr int kFiles = 16;

struct TBenchFiles {
  TDirectionalInputs In;
  TDirectionalOptions Options;
  TBenchFiles() {
    const WaveGaugeRecordArray gauges = {Gauge(0, 0.0, 0.0),   Gauge(0, 0.5, 0.0),
                                         Gauge(0, 0.15, 0.48), Gauge(0, -0.4, 0.3),
                                         Gauge(0, -0.4, -0.3), Gauge(0, 0.15, -0.48)};
    In.NoDataFiles = kFiles;
    for (int f = 0; f < kFiles; ++f) {
      TSea sea;
      sea.SampleFreq = 20.0;
      sea.Samples = 8192;
      sea.Theta0 = (20.0 + f) * std::numbers::pi / 180.0;
      sea.FMin = 0.2;
      sea.FMax = 4.0;
      sea.Seed = static_cast<std::uint32_t>(f + 1);
      const TDynamicMatrix signals = Synthesise(sea, gauges);
      const std::string name =
          (BenchTempFolder() / ("directional_run_" + std::to_string(f) + ".txt")).string();
      std::atomic<double> progress{0.0};
      bool error = false;
      WriteAsciiDataFile(name, sea.SampleFreq, false, {}, signals, progress, error);
      In.FileNames.push_back(name);
      TDataFileTestParameters h;
      h.FileName = name;
      h.FormatDataFile = "ASCII";
      In.FilesTestParameters.push_back(h);
      WaveGaugeRecordArray g = gauges;
      for (std::size_t k = 0; k < g.size(); ++k) {
        g[k].ChannelNo = static_cast<std::int32_t>(k + 1);
        g[k].CalibFunction = "1.0*X";
      }
      In.WaveGaugeSetup.push_back(g);
    }
    In.EditDataFiles = "16 files selected";
    In.HeadLineNo.assign(kFiles, 0);
    In.SampleFreq.assign(kFiles, 20.0);
    In.WaterDepth.assign(kFiles, 0.5);
    In.LengthScale.assign(kFiles, 1.0);
    In.PointsToSkipStart.assign(kFiles, 0);
    In.PointsToSkipEnd.assign(kFiles, 0);
    Options.DoHighPassFiltfpDependentDefault = Options.DoLowPassFiltfpDependentDefault = false;
    Options.DoHighPassFiltfpIndependentDefault = Options.DoLowPassFiltfpIndependentDefault = true;
    Options.CutOffLowBoundLimitDefault = 0.2;
    Options.CutOffTopBoundLimitDefault = 4.0;
    Options.SystemDefault = 5;
    Options.CustomIncLowerBoundDefault = -60;
    Options.CustomIncUpperBoundDefault = 120;
    Options.CustomReflLowerBoundDefault = 120;
    Options.CustomReflUpperBoundDefault = 300;
  }
  ~TBenchFiles() {
    for (const std::string& f : In.FileNames) std::filesystem::remove(f);
  }
  T3DWaveAnalysisResultsInputArray Records() const {
    T3DWaveAnalysisResultsInputArray r;
    for (std::size_t i = 0; i < kFiles; ++i)
      r.push_back(BuildDirectionalInputRecord(In, i, Options, 0));
    return r;
  }
};

const TBenchFiles& Files() {
  static TBenchFiles f;
  return f;
}

void BM_DirectionalRun(benchmark::State& state) {
  const auto records = Files().Records();
  const auto workers = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    // As the window runs it: a finishing worker wakes the poll, which hands its slot the next
    // file at once.
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    TDirectionalRun::THooks hooks;
    hooks.Wake = [&] {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        woken = true;
      }
      cv.notify_one();
    };
    TDirectionalRun run(records, {}, {}, workers, std::move(hooks));
    bool ended = run.Begin();
    while (!ended) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return woken; });
        woken = false;
      }
      ended = run.Poll(false);
    }
    T3DWaveAnalysisResultsInputArray in;
    T3DWaveAnalysisResultsOutputArray out;
    std::vector<std::string> errors;
    run.Finish(in, out, errors);
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  }
  state.counters["files"] = kFiles;
}

// One poll while 8 workers run (no worker finishes during the timed part).
void BM_DirectionalRunPoll(benchmark::State& state) {
  const auto records = Files().Records();
  TDirectionalRun run(records, {}, {}, 8, {});
  run.Begin();
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.Poll(false));
    benchmark::DoNotOptimize(run.Progress());
  }
  run.Poll(true);
}

}  // namespace

BENCHMARK(BM_DirectionalRun)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_DirectionalRunPoll)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK_MAIN();
