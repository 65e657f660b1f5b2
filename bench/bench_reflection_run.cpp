// The reflection run's scheduler with real workers: 16 small synthetic 3-gauge files on 1 and on
// 8 worker slots, polled as the window polls them. Prints the speed-up ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_run.h"
#include "analysis/reflection/reflection_test_support.h"
#include "analysis/reflection/reflection_worker.h"
#include "bench_folder.h"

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

double RunAll(int slots) {
  const auto& records = Records();
  std::vector<TWorkerPtr<TWorker>> threads(records.size());
  std::vector<TWorkerPtr<TWorker>> released;
  TRunScheduler::THooks hooks;
  hooks.StartFile = [&](int f) {
    threads[f] = MakeWorker<TWorker>();
    threads[f]->PassParametersToThread(records[f]);
    threads[f]->Start();
  };
  hooks.IsFinished = [&](int f) { return threads[f] && threads[f]->IsFinished(); };
  hooks.PickFile = [&](int f) {
    TReflectionAnalysisIrregularResultsOutputRecord out;
    threads[f]->PickResultsFromThreadIrregular(out);
    threads[f]->ResultsPicked.store(true);
    released.push_back(std::move(threads[f]));
  };
  hooks.ReuseFile = [](int) {};
  hooks.GiveUpFile = [](int) {};
  const auto t0 = std::chrono::steady_clock::now();
  TRunScheduler s(std::vector<std::int32_t>(records.size(), -1), slots, hooks);
  bool done = s.Begin();
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = s.Poll(false);
  }
  released.clear();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ReflectionRun(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  for (auto _ : state) state.SetIterationTime(RunAll(slots));
}
BENCHMARK(BM_ReflectionRun)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double one = RunAll(1), eight = RunAll(8);
  std::printf("16 files: 1 worker %.2f s, 8 workers %.2f s, ratio %.2f (target >= 6.4)\n", one,
              eight, one / eight);
  return 0;
}
