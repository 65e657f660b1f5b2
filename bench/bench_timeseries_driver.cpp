// The time series calculation driver end to end: synthetic binary data files (by default 16
// files of 1 h at 100 Hz with 4 channels of irregular seas) through input records, workers,
// picks and result rows, every elevation analysis on (band-pass, frequency and time domain),
// once with 1 worker and once with 8. Prints both wall times and their ratio.
//
// MARELOG_BENCH_DRIVER_FILES and MARELOG_BENCH_DRIVER_SECONDS change the number of files and
// their length for a quicker run. The driver is woken by each finishing worker, as in the window;
// a third run on one worker makes a new worker per file and ticks every 20 ms (the earlier
// hand-off) for comparison. Clocks stop when the last result is picked. The allocator is set as
// the program sets it at start; MARELOG_BENCH_DEFAULT_HEAP=1 measures glibc's defaults, under
// which every file's large arrays are mapped afresh and the workers queue on the page faults.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_jobs.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "bench_folder.h"
#include "numeric/standard_spectra.h"
#include "numeric/synthesis.h"
#include "types/heap_floor.h"

namespace {

constexpr int kChannels = 4;
constexpr double kSampleFreq = 100.0;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}
int FileCount() { return EnvInt("MARELOG_BENCH_DRIVER_FILES", 16); }
int Samples() {
  return static_cast<int>(EnvInt("MARELOG_BENCH_DRIVER_SECONDS", 3600) * kSampleFreq);
}

const std::filesystem::path& Folder() { return BenchTempFolder(); }

std::string FileName(int f) { return (Folder() / ("sea" + std::to_string(f) + ".bin")).string(); }

// JONSWAP seas of different heights and peak periods, one per channel and file.
void WriteDataFiles() {
  std::filesystem::create_directories(Folder());
  const int n = Samples();
  for (int f = 0; f < FileCount(); ++f) {
    TDynamicMatrix rows(kChannels);
    for (int c = 0; c < kChannels; ++c) {
      const double hs = 0.05 + 0.01 * c + 0.002 * f, tp = 1.2 + 0.1 * c + 0.01 * f;
      TDynamicVector S(static_cast<std::size_t>(n / 2 + 1), 0.0);
      for (int i = 1; i <= n / 2; ++i) S[i] = JonswapSpectrum(hs, tp, 3.3, i * kSampleFreq / n);
      TDynamicVector phases;
      RandomPhasesFromSeed(n / 2, 1000 + 17 * f + c, phases);
      CalcGCoefficients(0, {0, kSampleFreq, 1.0, 0.0, 0.0, 0.0, 0.0, 1e4}, n, n, S, phases,
                        rows[static_cast<std::size_t>(c)]);
    }
    std::string bytes;
    bytes.reserve(4 + 4 * static_cast<std::size_t>(n) * kChannels);
    bytes += '\1';
    bytes += '\0';
    bytes += static_cast<char>(kChannels);
    bytes += '\0';
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        const float v = static_cast<float>(rows[static_cast<std::size_t>(c)][r]);
        char b[4];
        std::memcpy(b, &v, 4);
        bytes.append(b, 4);
      }
    }
    std::ofstream(FileName(f), std::ios::binary).write(bytes.data(), bytes.size());
  }
}

TTimeSeriesRunModel MakeModel(int files = FileCount()) {
  TTimeSeriesRunModel m;
  auto& in = m.Inputs;
  const std::size_t n = static_cast<std::size_t>(files);
  in.NoDataFiles = files;
  for (int f = 0; f < files; ++f) {
    in.Files.push_back(FileName(f));
    TDataFileTestParameters P;
    P.FileName = FileName(f);
    P.FormatDataFile = "Binary";
    P.TotalChanNo = kChannels;
    P.TestSpecPar.WaterDepth = 1.0;
    for (int c = 1; c <= kChannels; ++c) {
      ChannelRecord ch;
      ch.ChannelNo = c;
      P.Channel.push_back(ch);
    }
    in.FilesTestParameters.push_back(P);
    in.Gauge1ChannelNo.push_back({1, 2, 3, 4});
    in.Gauge1CalibFunction.push_back(TDynamicVectorString(kChannels, "X"));
    in.Offset.push_back(TDynamicVector(kChannels, 0.0));
    in.WaterDepth.push_back(TDynamicVector(kChannels, 1.0));
    in.ElevationPressure.push_back(TDynamicVector(kChannels, 0.0));
    in.SeaBedSlope.push_back(TDynamicVector(kChannels, 0.0));
  }
  in.HeadLineNo.assign(n, 0);
  in.SampleFreq.assign(n, kSampleFreq);
  in.LengthScale.assign(n, 1.0);
  in.PointsToSkipStart.assign(n, -1);
  in.PointsToSkipEnd.assign(n, -1);
  in.WavePeriod1.assign(n, 0.0);
  in.WavePeriod2.assign(n, 0.0);
  m.Choices.EditDataFiles = std::to_string(files) + " files selected";
  m.Choices.OffsetAdjustment = 1;
  // Every elevation analysis on; down-sampling off so that all samples are analysed.
  m.Options.DoBandPassFiltElevationDefault = true;
  m.Options.DoFreqDomainAnalysisElevationDefault = true;
  m.Options.DoTimeDomainAnalysisElevationDefault = true;
  m.Options.EnableDownSamplingElevationsDefault = false;
  return m;
}

std::map<int, double> gSeconds;
double gCpuSeconds = 0.0;  // processor time of the whole program during the last run

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double gPickSeconds = 0.0;  // main-thread time in the picks of the last run

// The real job of a file, with the main thread's time in its pick counted.
class TTimedJob final : public TTimeSeriesFileJob {
 public:
  explicit TTimedJob(std::unique_ptr<TTimeSeriesFileJob> Job) : job_(std::move(Job)) {}
  void Start(const TTimeSeriesRunModel& m, std::int32_t f) override { job_->Start(m, f); }
  bool Finished() const override { return job_->Finished(); }
  void PickResults(TTimeSeriesRunModel& m, std::int32_t f) override {
    const auto t0 = std::chrono::steady_clock::now();
    job_->PickResults(m, f);
    gPickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  void Release() override { job_->Release(); }
  void GiveUp() override { job_->GiveUp(); }
  std::string Job() const override { return job_->Job(); }
  double Progress(const TTimeSeriesRunModel& m) const override { return job_->Progress(m); }
  bool Ended() const override { return job_->Ended(); }
  void KeepForRun(std::function<void()> Wake) override { job_->KeepForRun(std::move(Wake)); }

 private:
  std::unique_ptr<TTimeSeriesFileJob> job_;
};

// How the driver's slots get their files.
enum class THandOff {
  Kept,     // each slot keeps its job's worker; a finishing worker wakes the driver
  PerFile,  // a new worker per file, the driver ticked every 20 ms (the earlier way)
};

// The real job of a file as the earlier runs had it: the job is handed to the next file, but
// makes a new worker for it, and nothing wakes the driver.
class TPerFileJob final : public TTimeSeriesFileJob {
 public:
  explicit TPerFileJob(std::unique_ptr<TTimeSeriesFileJob> Job) : job_(std::move(Job)) {}
  void Start(const TTimeSeriesRunModel& m, std::int32_t f) override { job_->Start(m, f); }
  bool Finished() const override { return job_->Finished(); }
  void PickResults(TTimeSeriesRunModel& m, std::int32_t f) override { job_->PickResults(m, f); }
  void Release() override { job_->Release(); }
  void GiveUp() override { job_->GiveUp(); }
  std::string Job() const override { return job_->Job(); }
  double Progress(const TTimeSeriesRunModel& m) const override { return job_->Progress(m); }
  bool Ended() const override { return job_->Ended(); }

 private:
  std::unique_ptr<TTimeSeriesFileJob> job_;
};

// One run of the model on Workers workers; wall seconds from Begin to the last pick.
double RunDriver(TTimeSeriesRunModel& m, int Workers, std::string& Failure,
                 THandOff Mode = THandOff::Kept) {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
  TTimeSeriesRunEnvironment env;
  env.NumberOfProcessors = Workers;
  if (Mode == THandOff::Kept) {
    env.MakeJob = [](const TTimeSeriesRunModel& model, std::int32_t f) {
      return std::make_unique<TTimedJob>(MakeTimeSeriesFileJob(model, f));
    };
    env.Wake = [&] {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        woken = true;
      }
      cv.notify_one();
    };
  } else {
    env.MakeJob = [](const TTimeSeriesRunModel& model, std::int32_t f) {
      return std::make_unique<TPerFileJob>(MakeTimeSeriesFileJob(model, f));
    };
  }
  gPickSeconds = 0.0;
  TTimeSeriesDriver driver(m, env);
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  bool done = driver.Begin();
  while (!done) {
    if (Mode == THandOff::Kept) {
      // The window's timer (300 ms) only redraws; the finishing worker wakes the driver.
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return woken; });
      woken = false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = driver.Tick();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  gCpuSeconds = ProcessCpuSeconds() - cpu0;
  Failure = driver.FailureMessage();
  if (Failure.empty() && !m.Tables.ErrorStrList.empty()) Failure = m.Tables.ErrorStrList.front();
  return seconds;
}

std::map<int, double> gBeforeSeconds;
void BM_TimeSeriesDriver(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const THandOff mode = state.range(1) ? THandOff::PerFile : THandOff::Kept;
  for (auto _ : state) {
    TTimeSeriesRunModel m = MakeModel();  // no previous results: every file is calculated
    std::string failure;
    const double s = RunDriver(m, workers, failure, mode);
    state.SetIterationTime(s);
    (mode == THandOff::Kept ? gSeconds : gBeforeSeconds)[workers] = s;
    state.counters["pick_s"] = gPickSeconds;
    state.counters["cpu_s"] = gCpuSeconds;
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    benchmark::DoNotOptimize(m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
  }
}
BENCHMARK(BM_TimeSeriesDriver)
    ->ArgNames({"workers", "per_file"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same files analysed by the elevation worker's steps on plain threads of normal priority
// (no driver, no idle priority): how far the analysis itself scales on this machine.
std::map<int, double> gRawSeconds;
void BM_ElevationStepsOnThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TTimeSeriesRunModel m = MakeModel();
    std::vector<TTimeSeriesAnalysisResultsInputWaveElevationRecord> records;
    for (int f = 0; f < FileCount(); ++f) records.push_back(MakeInputRecordElevation(m, f));
    std::atomic<int> next{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        for (int f = next++; f < FileCount(); f = next++) {
          TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations w;
          w.PassParametersToThread(records[static_cast<std::size_t>(f)]);
          w.BeginFile();
          for (std::size_t i = 0; i < w.ChannelCount(); ++i) w.CalcChannel(i);
        }
      });
    }
    for (auto& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    gRawSeconds[threads] = s;
  }
}
BENCHMARK(BM_ElevationStepsOnThreads)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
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
  WriteDataFiles();
  {
    // An untimed run of all files first, so that neither measured run pays alone for the first
    // reads of the files and the first growth of the allocator's heaps.
    TTimeSeriesRunModel warm = MakeModel();
    std::string failure;
    RunDriver(warm, 8, failure);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gSeconds.count(1) && gSeconds.count(8) && gSeconds[8] > 0.0) {
    std::printf(
        "%d files of %d s, %d channels: 1 worker %.2f s, 8 workers %.2f s, ratio %.2f "
        "(aim 5.5)\n",
        FileCount(), Samples() / static_cast<int>(kSampleFreq), kChannels, gSeconds[1], gSeconds[8],
        gSeconds[1] / gSeconds[8]);
  }
  if (gSeconds.count(1) && gBeforeSeconds.count(1) && gSeconds[1] > 0.0) {
    std::printf(
        "1 worker: new worker per file and a 20 ms tick %.2f s, kept worker woken on completion "
        "%.2f s, ratio %.2f (aim 2)\n",
        gBeforeSeconds[1], gSeconds[1], gBeforeSeconds[1] / gSeconds[1]);
  }
  return 0;
}
