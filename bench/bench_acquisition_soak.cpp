// Soak of a whole acquisition run in real time: 16 channels at 62.5 kHz (1 MS/s), every value
// calibrated by "0.01234*X^2+1.5*X-0.3", 2 output rules, stored as KVX; once on a simulated Data
// Translation board (hardware clock, driver buffers handed to the run on this thread) and once
// through the simulated NI-DAQmx library (the run's timer polls the task). 60 s each by default;
// MARELOG_BENCH_SOAK_SECONDS sets another duration (600 for the 10-minute soak).
//
// Printed per board: scans taken and stored, scans lost (stored file against the simulator's own
// sequence, value by value), the stop code (-1 normal end; 3 or 4 would be a failure), and the
// storing thread's processor time over the test's wall time. Then the calibration alone: one value
// at a time through the compiled function on its bound cell, and the run's calibration of board
// buffers (one second of 16 channels in the raw ring calibrated into the calibrated ring, a
// channel's scans at a time through the block evaluator) against the same ring work written in
// C++, as ratios.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/scan_calibration.h"
#include "bench_folder.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/calibration_expression.h"

namespace {

constexpr int kChannels = 16;
constexpr double kRate = 62500.0;
constexpr const char* kCalibration = "0.01234*X^2+1.5*X-0.3";

double SoakSeconds() {
  if (const char* text = std::getenv("MARELOG_BENCH_SOAK_SECONDS")) {
    const double s = std::atof(text);
    if (s > 0) return s;
  }
  return 60.0;
}

struct TQuietPrompt : TUserPrompt {
  std::vector<std::string> messages;
  TPromptAnswer Ask(const std::string& m, TPromptKind, TPromptButtons) override {
    messages.push_back(m);
    return TPromptAnswer::Yes;
  }
};

struct TSoakResult {
  std::int32_t Error = 0;
  std::int64_t Taken = 0, Stored = 0, Lost = 0;
  double Wall = 0.0, StoringCpu = 0.0;
  std::string Messages;
};

TAcquisitionRunConfig SoakConfig(std::int32_t Manufacturer, const std::string& File) {
  TAcquisitionRunConfig cfg;
  cfg.DAQManufacturer = Manufacturer;
  cfg.TriggerMode = "Hardware";
  cfg.SoftwareTrigger = Manufacturer == 1 ? "Manual" : "MMTimer";
  cfg.SampleFreq = kRate;
  cfg.SampleDuration = SoakSeconds();
  cfg.NumberOfChannels = kChannels;
  cfg.DataFileFormat = 2;
  cfg.DataFile = File;
  cfg.ShowWarningOnFileOverWrite = false;
  cfg.LogFileName = (BenchTempFolder() / "soak.log").string();
  cfg.HardwareTriggerNumberOfBuffers = 100;
  cfg.HardwareTriggerBuffersSizeUnit = 1;
  cfg.HardwareTriggerBuffersSizeSeconds = 0.1;
  for (int c = 0; c < kChannels; ++c) {
    TChannelsElement e;
    e.InterfacePoint = c;
    e.Gain = 1.0;
    e.CalibFunction = kCalibration;
    cfg.Channels.push_back(e);
  }
  // An analog output on for 10 s from 1 s, and a digital line switched by channel 1.
  TOutputRulePumpCtrlRecord a;
  a.Enabled = true;
  a.AnalogStartValue = 5.0;
  a.PumpStartTime = 1.0;
  a.PumpStopTimeMode = 3;
  a.PumpStopTime = 10.0;
  TOutputRulePumpCtrlRecord d;
  d.Enabled = true;
  d.OutputCtrlMethod = 1;
  d.BitNo = 0;
  d.DigitalStartValue = 1;
  d.PumpStartCtrlMethod = 1;
  d.PumpStartInpChannelNo = 1;
  d.PumpStartInpChannelMode = 1;
  d.PumpStartInpChannelValue = 0.5;
  d.PumpStartFilterLength = 10;
  d.PumpStopCtrlMethod = 1;
  d.PumpStopInpChannelNo = 1;
  d.PumpStopInpChannelMode = 0;
  d.PumpStopInpChannelValue = -0.5;
  d.PumpStopFilterLength = 10;
  cfg.OutputRulesPumpControl = {a, d};
  return cfg;
}

TBoardRecord SoakBoard(const std::string& Name, bool NI) {
  TBoardRecord b;
  b.Name = Name;
  b.GeneralAnalogInputCapabilities.MinSampleFreq = 1;
  b.GeneralAnalogInputCapabilities.MaxThrougput = 2.0e6;
  auto& ai = b.AnalogInputCapabilities[0];
  ai.LowerRange = -10;
  ai.UpperRange = 10;
  for (int c = 0; c < kChannels; ++c)
    ai.ChannelsReferencedSingleEnded.push_back(Name + "/ai" + std::to_string(c));
  auto& ao = b.AnalogOutputCapabilities;
  ao.NumberOfSubSystems = 1;
  ao.NoChannelsDifferential = {1};
  ao.NoChannelsReferencedSingleEnded = {1};
  ao.ChannelsDifferential = {Name + "/ao0"};
  ao.LowerRange = -10;
  ao.UpperRange = 10;
  auto& dout = b.DigitalOutputCapabilities;
  dout.NumberOfSubSystems = 1;
  dout.Resolution = {8};
  dout.Channels.resize(1);
  for (int l = 0; l < 8; ++l) dout.Channels[0].push_back(Name + "/port0/line" + std::to_string(l));
  (void)NI;
  return b;
}

// Runs the test until it has ended, on this thread: board notifications, then the run's tick.
void DriveRun(TAcquisitionRun& run, TManualDispatcher* dispatcher) {
  while (!run.Idle()) {
    if (dispatcher) dispatcher->RunPending();
    run.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Compares the stored KVX channel files with the codes the simulator produced: Expected(scan, c).
template <typename F>
std::int64_t LostScans(const std::string& Header, std::int64_t Scans, F&& Expected) {
  std::int64_t lost = 0;
  std::vector<std::int16_t> codes;
  for (int c = 0; c < kChannels; ++c) {
    std::ifstream f(KVXChannelFileNameWritten(Header, c + 1), std::ios::binary);
    codes.assign(static_cast<std::size_t>(Scans), 0);
    f.read(reinterpret_cast<char*>(codes.data()), static_cast<std::streamsize>(Scans * 2));
    const std::int64_t got = f.gcount() / 2;
    std::int64_t wrong = Scans - got;
    for (std::int64_t i = 0; i < got; ++i) wrong += codes[i] != Expected(i, c) ? 1 : 0;
    lost = std::max(lost, wrong);
  }
  return lost;
}

// The simulated DT board: each sample's code follows its place in the sampled sequence, so that a
// scan lost, doubled or moved shows in the file.
std::int64_t DTCode(std::int64_t Sample) { return (Sample * 40503 + 12345) & 0xFFFF; }

TSoakResult SoakDT() {
  TSimulatedOpenLayers board(R"(
board SOAK DT-soak
subsystem AD
cap 35 1
range -10 10
resolution 16
maxclock 2000000
subsystem DA
cap 12 1
cap 13 1
subsystem DOUT
cap 12 1
cap 13 1
)");
  board.SetCodeSource("SOAK",
                      [](std::uint32_t, std::uint32_t, std::int64_t s) { return DTCode(s); });
  board.SetRealTime(true);
  TManualDispatcher dispatcher;
  TQuietPrompt prompt;
  TAcquisitionServices sv;
  sv.Prompt = &prompt;
  sv.OpenLayers = &board;
  sv.Dispatcher = &dispatcher;
  const std::string file = (BenchTempFolder() / "soak_dt.KVX").string();
  TAcquisitionRunConfig cfg = SoakConfig(1, file);
  cfg.DTBoards = {SoakBoard("SOAK", false)};
  TSoakResult r;
  {
    TAcquisitionRun run(sv);
    const auto t0 = std::chrono::steady_clock::now();
    if (run.Start(cfg)) DriveRun(run, &dispatcher);
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Error = run.Error();
    r.Taken = run.State().ReadSampleNo();
    r.Stored = run.StoredScans();
    r.StoringCpu = run.StoringCpuSeconds();
  }
  // Binary codes of ±10 V at 16 bits are volts (code - 32768) × 10 / 32768: the KVX code again.
  r.Lost = LostScans(file, static_cast<std::int64_t>(std::llround(cfg.SampleDuration * kRate)),
                     [](std::int64_t i, int c) {
                       return static_cast<std::int16_t>(DTCode(i * kChannels + c) - 32768);
                     });
  for (const auto& m : prompt.messages) r.Messages += m + " | ";
  return r;
}

TSoakResult SoakNI() {
  TSoakResult r;
  const auto folder = BenchTempFolder();
  const std::string devices = (folder / "soak_devices.txt").string();
  {
    std::ofstream d(devices);
    d << "device SOAK\nai";
    for (int c = 0; c < kChannels; ++c) d << " SOAK/ai" << c;
    d << "\nai_voltage_ranges -10 10\nai_min_rate 1\nai_max_rate 2000000\nao SOAK/ao0\n"
         "ao_voltage_ranges -10 10\ndo_ports SOAK/port0\ndo_lines";
    for (int l = 0; l < 8; ++l) d << " SOAK/port0/line" << l;
    d << "\n";
    for (int c = 0; c < kChannels; ++c)
      d << "signal SOAK/ai" << c << " " << 0.1 * c - 0.5 << " 4 " << 3.0 + c << "\n";
  }
  ::setenv("MARELOG_SIMULATED_NIDAQMX_DEVICES", devices.c_str(), 1);
  SetNIDAQmxLibraryFile(MARELOG_SIMULATED_NIDAQMX);
  LoadNIDAQmx();
  if (!NIDAQmxLoaded) {
    r.Error = -100;
    r.Messages = "the simulated NI-DAQmx library could not be loaded";
    return r;
  }
  reinterpret_cast<std::int32_t (*)()>(dlsym(NIDAQmxLibHandle, "SimDAQmxReload"))();
  reinterpret_cast<void (*)(std::int32_t)>(dlsym(NIDAQmxLibHandle, "SimDAQmxSetRealTime"))(1);
  TQuietPrompt prompt;
  TAcquisitionServices sv;
  sv.Prompt = &prompt;
  const std::string file = (folder / "soak_ni.KVX").string();
  TAcquisitionRunConfig cfg = SoakConfig(2, file);
  cfg.NIBoards = {SoakBoard("SOAK", true)};
  {
    TAcquisitionRun run(sv);
    const auto t0 = std::chrono::steady_clock::now();
    if (run.Start(cfg)) DriveRun(run, nullptr);
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Error = run.Error();
    r.Taken = run.State().ReadSampleNo();
    r.Stored = run.StoredScans();
    r.StoringCpu = run.StoringCpuSeconds();
  }
  // The library's signal of channel c at scan i, as the KVX code of its volts.
  r.Lost = LostScans(file, static_cast<std::int64_t>(std::llround(cfg.SampleDuration * kRate)),
                     [](std::int64_t i, int c) {
                       const double v =
                           (0.1 * c - 0.5) + 4.0 * std::sin(2.0 * M_PI * (3.0 + c) * (i / kRate));
                       return static_cast<std::int16_t>(std::nearbyint(v * 3276.8));
                     });
  for (const auto& m : prompt.messages) r.Messages += m + " | ";
  while (NIDAQmxLoadCount > 0) UnloadNIDAQmx();
  return r;
}

void Report(benchmark::State& state, const char* Board, const TSoakResult& r) {
  state.counters["scans"] = static_cast<double>(r.Taken);
  state.counters["stored"] = static_cast<double>(r.Stored);
  state.counters["lost"] = static_cast<double>(r.Lost);
  state.counters["error"] = r.Error;
  state.counters["storing_cpu_%"] = r.Wall > 0 ? 100.0 * r.StoringCpu / r.Wall : 0.0;
  std::printf(
      "%s soak: %.0f s, %lld scans taken, %lld stored, %lld lost, stop code %d, storing "
      "%.2f %% of a core%s%s\n",
      Board, r.Wall, static_cast<long long>(r.Taken), static_cast<long long>(r.Stored),
      static_cast<long long>(r.Lost), r.Error, r.Wall > 0 ? 100.0 * r.StoringCpu / r.Wall : 0.0,
      r.Messages.empty() ? "" : "; ", r.Messages.c_str());
  if (r.Error != -1 || r.Lost != 0) state.SkipWithError("scans lost or the test failed");
}

void BM_SoakDataTranslation(benchmark::State& state) {
  for (auto _ : state) Report(state, "Data Translation", SoakDT());
}

void BM_SoakNationalInstruments(benchmark::State& state) {
  for (auto _ : state) Report(state, "National Instruments", SoakNI());
}

// ---------------------------------------------------------------- calibration per value

constexpr std::size_t kValues = 10'000'000;

const std::vector<double>& Values() {
  static const std::vector<double> v = [] {
    std::vector<double> x(kValues);
    for (std::size_t i = 0; i < kValues; ++i) x[i] = -10.0 + 20.0 * std::sin(0.001 * i);
    return x;
  }();
  return v;
}

void BM_CalibrationCompiled(benchmark::State& state) {
  std::unique_ptr<TExpressionParser> parser;
  int index = -1;
  double x = 0.0;
  std::string err;
  CreateCalibrationParser(kCalibration, err, parser, index, &x);
  const auto& in = Values();
  double sum = 0.0;
  for (auto _ : state) {
    for (double v : in) {
      double value = v;
      EvaluateCalibrationExpression(*parser, index, &x, 0.0, false, value, err);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/value"] =
      benchmark::Counter(static_cast<double>(kValues) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CalibrationHandWritten(benchmark::State& state) {
  const auto& in = Values();
  double sum = 0.0;
  for (auto _ : state) {
    for (double v : in) {
      benchmark::DoNotOptimize(v);
      sum += 0.01234 * v * v + 1.5 * v - 0.3;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/value"] =
      benchmark::Counter(static_cast<double>(kValues) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One second of scans of every channel in a raw ring, and the calibrated ring they go to.
struct TScanRings {
  static constexpr std::int64_t kRows = static_cast<std::int64_t>(kRate);
  TScanRing raw, calibrated;
  TScanRings() {
    raw.Resize(kRows, kChannels);
    calibrated.Resize(kRows, kChannels);
    for (std::int64_t r = 0; r < kRows; ++r)
      for (int c = 0; c < kChannels; ++c) raw.Store(r, c, -10.0 + 20.0 * std::sin(1e-3 * r + c));
  }
};

// The run's calibration of the rings' rows (ours) and the same ring work written in C++.
struct TRingCalibration {
  TScanRings rings;
  TScanCalibration calibration;
  std::vector<std::int32_t> list;
  TRingCalibration() : list(kChannels) {
    TChannelsArray channels(kChannels);
    for (auto& e : channels) e.CalibFunction = kCalibration;
    calibration.Setup(channels, kChannels);
    for (int c = 0; c < kChannels; ++c) list[static_cast<std::size_t>(c)] = c;
  }
  bool Ours() {
    return calibration.CalibrateRows(rings.raw, rings.calibrated, 0, TScanRings::kRows, list);
  }
  void HandWritten() {
    for (std::int64_t r = 0; r < TScanRings::kRows; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        const double v = rings.raw.Load(r, c);
        rings.calibrated.Store(r, c, 0.01234 * v * v + 1.5 * v - 0.3);
      }
    }
  }
};

void BM_CalibrationScanBlocks(benchmark::State& state) {
  TRingCalibration ring;
  for (auto _ : state) {
    if (!ring.Ours()) state.SkipWithError("calibration failed");
    benchmark::ClobberMemory();
  }
  state.counters["ns/value"] =
      benchmark::Counter(static_cast<double>(TScanRings::kRows * kChannels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CalibrationScanBlocksHandWritten(benchmark::State& state) {
  TRingCalibration ring;
  for (auto _ : state) {
    ring.HandWritten();
    benchmark::ClobberMemory();
  }
  state.counters["ns/value"] =
      benchmark::Counter(static_cast<double>(TScanRings::kRows * kChannels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Ours and the hand-written ring work one after the other in each round (a slow spell of a
// shared machine hits both alike); the medians over the rounds and their ratio.
void CompareRingCalibration() {
  TRingCalibration ring;
  constexpr int kRounds = 301;
  std::vector<double> ours, hand;
  const auto seconds = [](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(seconds([&] { ok = ring.Ours() && ok; }));
    benchmark::ClobberMemory();
    hand.push_back(seconds([&] { ring.HandWritten(); }));
    benchmark::ClobberMemory();
  }
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double o = median(ours), h = median(hand);
  const double values = static_cast<double>(TScanRings::kRows * kChannels);
  std::printf(
      "calibration \"%s\" of ring rows (%d channels x %lld rows), interleaved, medians of %d "
      "rounds: ours %.3f ms (%.3f ns/value), C++ %.3f ms (%.3f ns/value), ours / C++ = %.2fx "
      "(aim <= 2)%s\n",
      kCalibration, kChannels, static_cast<long long>(TScanRings::kRows), kRounds, 1e3 * o,
      1e9 * o / values, 1e3 * h, 1e9 * h / values, o / h, ok ? "" : " CALIBRATION FAILED");
}

// Prints the compiled calibrations' times over the hand-written ones after the runs.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      if (run.run_name.function_name == "BM_CalibrationCompiled")
        compiled_ = run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_CalibrationHandWritten")
        direct_ = run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_CalibrationScanBlocks")
        blocks_ = run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_CalibrationScanBlocksHandWritten")
        blocksDirect_ = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (compiled_ > 0 && direct_ > 0) {
      std::printf("calibration \"%s\", one value at a time: compiled / C++ = %.2fx\n", kCalibration,
                  compiled_ / direct_);
    }
    if (blocks_ > 0 && blocksDirect_ > 0) {
      std::printf(
          "calibration \"%s\" of ring rows, as the run calibrates board buffers: "
          "compiled / C++ = %.2fx\n",
          kCalibration, blocks_ / blocksDirect_);
    }
  }

 private:
  double compiled_ = 0, direct_ = 0, blocks_ = 0, blocksDirect_ = 0;
};

}  // namespace

BENCHMARK(BM_SoakDataTranslation)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SoakNationalInstruments)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CalibrationCompiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrationHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrationScanBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrationScanBlocksHandWritten)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  CompareRingCalibration();
  benchmark::Shutdown();
  return 0;
}
