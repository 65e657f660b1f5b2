// Software-paced acquisition on the demo board while the machine is busy: 4 channels at 10 kHz
// and 16 channels at 1 kHz (the counter thread), and 16 channels at 1 kHz on the millisecond
// timer, each stored as KVX at normal priority while load threads of this program keep every
// core busy. 20 s a test by default; MARELOG_BENCH_PACING_SECONDS sets another duration (600 for
// the 10-minute run) and MARELOG_BENCH_PACING_LOAD the number of load threads (default: one per
// core; 0 for an idle run).
//
// Printed per test: scans expected, taken, stored and lost (every stored value against the demo
// board's sine in closed form, so a scan lost, doubled or moved shows), the stop code (-1 normal
// end), the largest backlog of due scans the pacing caught up with, and the processor time of
// the program's own threads (pacing, storing, the driving loop) as a percentage of one core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/storing_thread.h"
#include "bench_folder.h"
#include "datafiles/kvx_channel_files.h"

namespace {

double EnvNumber(const char* Name, double Default) {
  if (const char* text = std::getenv(Name)) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end != text && std::isfinite(v) && v >= 0) return v;
  }
  return Default;
}

double TestSeconds() { return std::max(1.0, EnvNumber("MARELOG_BENCH_PACING_SECONDS", 20.0)); }

int LoadThreads() {
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min(256.0, EnvNumber("MARELOG_BENCH_PACING_LOAD", cores)));
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Busy threads at normal priority: arithmetic over a private 4 MB block each (cache and memory
// traffic as an analysis makes), until told to stop. Their processor time is summed at the end.
class TLoad {
 public:
  explicit TLoad(int Threads) {
    for (int i = 0; i < Threads; ++i) {
      threads_.emplace_back([this, i] {
        std::vector<double> block(1 << 19, 1.0 + i);
        double sum = 0.0;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (std::size_t k = 0; k < block.size(); ++k) {
            block[k] = block[k] * 1.0000001 + 1e-9;
            sum += block[k];
          }
        }
        benchmark::DoNotOptimize(sum);
        const double cpu = ThreadCpuSeconds();
        double seen = cpu_.load();
        while (!cpu_.compare_exchange_weak(seen, seen + cpu)) {
        }
      });
    }
  }
  // Stops and joins the threads; their processor time in seconds.
  double Stop() {
    stop_.store(true);
    for (auto& t : threads_) t.join();
    threads_.clear();
    return cpu_.load();
  }
  ~TLoad() {
    if (!threads_.empty()) Stop();
  }

 private:
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::atomic<double> cpu_{0.0};
};

struct TQuietPrompt : TUserPrompt {
  std::vector<std::string> messages;
  TPromptAnswer Ask(const std::string& m, TPromptKind, TPromptButtons) override {
    messages.push_back(m);
    return TPromptAnswer::Yes;
  }
};

struct TPacingResult {
  std::int32_t Error = 0;
  std::int64_t Expected = 0, Taken = 0, Stored = 0, Lost = 0, Backlog = 0;
  double Wall = 0.0, ProgramCpu = 0.0;
  std::string Messages;
};

// The demo board's channel 1 at scan i, as the storing thread codes it (range 10 V).
std::int16_t SineCode(std::int64_t Scan, double Rate) {
  const double v =
      0.5 + 0.5 * std::sin(2.0 * M_PI * (2.0 / 3.0) * static_cast<double>(Scan) / Rate);
  return TStoringThread::KVXCode(static_cast<double>(static_cast<float>(v)), 10.0);
}

// Scans missing or wrong in the stored channel files, the worst channel.
std::int64_t LostScans(const std::string& Header, int Channels, std::int64_t Scans, double Rate) {
  std::int64_t lost = 0;
  std::vector<std::int16_t> codes;
  for (int c = 0; c < Channels; ++c) {
    std::ifstream f(KVXChannelFileNameWritten(Header, c + 1), std::ios::binary);
    codes.assign(static_cast<std::size_t>(Scans) + 1, 0);
    f.read(reinterpret_cast<char*>(codes.data()), static_cast<std::streamsize>(codes.size() * 2));
    const std::int64_t got = f.gcount() / 2;
    std::int64_t wrong = std::llabs(Scans - got);  // missing, or more than sampled
    for (std::int64_t i = 0; i < std::min(got, Scans); ++i) {
      wrong += codes[static_cast<std::size_t>(i)] != SineCode(i, Rate) ? 1 : 0;
    }
    lost = std::max(lost, wrong);
  }
  return lost;
}

TPacingResult RunPaced(int Channels, double Rate, const char* Pacing) {
  TQuietPrompt prompt;
  TAcquisitionServices sv;
  sv.Prompt = &prompt;
  sv.DemoSeed = 11;
  const std::string file =
      (BenchTempFolder() / ("pacing_" + std::string(Pacing) + std::to_string(Channels) + ".KVX"))
          .string();
  TAcquisitionRunConfig cfg;
  cfg.DAQManufacturer = 0;
  cfg.TriggerMode = "Software";
  cfg.SoftwareTrigger = Pacing;
  cfg.SampleFreq = Rate;
  cfg.SampleDuration = TestSeconds();
  cfg.NumberOfChannels = Channels;
  cfg.DataFileFormat = 2;
  cfg.DataFile = file;
  cfg.ShowWarningOnFileOverWrite = false;
  cfg.LogFileName = (BenchTempFolder() / "pacing.log").string();
  cfg.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -10.0;
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  for (int c = 0; c < Channels; ++c) {
    TChannelsElement e;
    e.Name = "Sine " + std::to_string(c + 1);
    e.InterfacePoint = 1;  // the 2/3 Hz sine, a function of the scan number
    e.Gain = 1.0;
    e.CalibFunction = "X";
    cfg.Channels.push_back(e);
  }
  TPacingResult r;
  r.Expected = std::llround(cfg.SampleDuration * Rate);
  TLoad load(LoadThreads());
  const double cpu0 = ProcessCpuSeconds();
  {
    TAcquisitionRun run(sv);
    const auto t0 = std::chrono::steady_clock::now();
    if (run.Start(cfg)) {
      // The window's display timer: a tick every 20 ms until the test has ended.
      while (!run.Idle()) {
        run.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Error = run.Error();
    r.Taken = run.State().ReadSampleNo();
    r.Stored = run.StoredScans();
    r.Backlog = run.LargestPacingBacklog();
  }
  const double loadCpu = load.Stop();
  r.ProgramCpu = ProcessCpuSeconds() - cpu0 - loadCpu;
  r.Lost = LostScans(file, Channels, r.Expected, Rate);
  for (const auto& m : prompt.messages) r.Messages += m + " | ";
  return r;
}

void Report(benchmark::State& state, int Channels, double Rate, const char* Pacing) {
  const TPacingResult r = RunPaced(Channels, Rate, Pacing);
  const double cpu = r.Wall > 0 ? 100.0 * r.ProgramCpu / r.Wall : 0.0;
  state.counters["expected"] = static_cast<double>(r.Expected);
  state.counters["stored"] = static_cast<double>(r.Stored);
  state.counters["lost"] = static_cast<double>(r.Lost);
  state.counters["error"] = r.Error;
  state.counters["cpu_%"] = cpu;
  std::printf(
      "%2d ch x %5.0f Hz, %s pacing, %d load threads: %.0f s, scans expected %lld, taken "
      "%lld, stored %lld, lost %lld, stop code %d, largest backlog %lld scans, program "
      "threads %.1f %% of a core%s%s\n",
      Channels, Rate, Pacing, LoadThreads(), r.Wall, static_cast<long long>(r.Expected),
      static_cast<long long>(r.Taken), static_cast<long long>(r.Stored),
      static_cast<long long>(r.Lost), r.Error, static_cast<long long>(r.Backlog), cpu,
      r.Messages.empty() ? "" : "; ", r.Messages.c_str());
  std::fflush(stdout);
  if (r.Error != -1 || r.Lost != 0 || r.Stored != r.Expected) {
    state.SkipWithError("scans lost or the test failed");
  }
}

void BM_Pacing4ChannelsAt10kHz(benchmark::State& state) {
  for (auto _ : state) Report(state, 4, 10000.0, "HPCounter");
}
void BM_Pacing16ChannelsAt1kHz(benchmark::State& state) {
  for (auto _ : state) Report(state, 16, 1000.0, "HPCounter");
}
void BM_Timer16ChannelsAt1kHz(benchmark::State& state) {
  for (auto _ : state) Report(state, 16, 1000.0, "MMTimer");
}

}  // namespace

BENCHMARK(BM_Pacing4ChannelsAt10kHz)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Pacing16ChannelsAt1kHz)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Timer16ChannelsAt1kHz)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
