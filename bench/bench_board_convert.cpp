// Conversion of finished board buffers into volts: 16-bit two's complement buffers of 0.1 s at
// 1 MS/s aggregate (100000 samples, a 16-entry list) split by TDXDataTranslation::ConvertBuffer.
// In the same run, on the same buffer: a plain loop doing the same multiply-add per code into
// one array (the floor, without the split), and numpy doing what ours does (bench/
// board_convert.py: each entry's codes into its own single-precision channel array, times the
// entry's factor plus its offset, into arrays kept from run to run) through python3 when it has
// numpy, on glibc's default heap and on the program's heap setting (like for like); all warm,
// rounds of all of them interleaved. Printed: medians in samples per second of each and the
// ratios ours / plain loop (time) and numpy / ours (time) for both heaps.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "python_peer.h"

namespace {

constexpr std::uint32_t kEntries = 16;
constexpr std::uint32_t kSamples = 100000;  // 0.1 s at 1 MS/s
constexpr double kClock = 1.0e6;

// A simulated two's complement board with one finished buffer of noise codes in hand.
struct TSetup {
  TSimulatedOpenLayers board{
      "board DTBench bench\nsubsystem AD\ncap 0 16\ncap 2 16\nencoding twoscomplement\n"
      "maxclock 2000000\n"};
  TManualDispatcher dispatcher;
  std::unique_ptr<TDXDataTranslation> dx;
  TOLHandle buffer = 0;
  const std::int16_t* codes = nullptr;
  TDXDescArraySingle block;

  TSetup() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> code(-32768, 32767);
    std::vector<std::int64_t> noise(kSamples);
    for (auto& c : noise) c = code(random);
    board.SetCodeSource("DTBench", [noise](std::uint32_t, std::uint32_t, std::int64_t k) {
      return noise[static_cast<std::size_t>(k) % noise.size()];
    });
    dx = std::make_unique<TDXDataTranslation>(board, dispatcher);
    dx->SetDevice("DTBench");
    dx->SetDataFlow(TDXDataFlow::dafContinuous);
    dx->SetClockFrequency(kClock);
    TDynamicVectorString list;
    for (std::uint32_t e = 0; e < kEntries; ++e) list.push_back(std::to_string(e) + " 1 false");
    dx->SetCGL(list);
    dx->SetSubSystem(TDXSubSystem::susAd);
    dx->SetBufferSize(kSamples);
    dx->Start();
    board.ProduceBuffers(dx->HandleDass(), 1);
    board.olDaGetBuffer(dx->HandleDass(), buffer);
    void* p = nullptr;
    board.olDmGetBufferPtr(buffer, p);
    codes = static_cast<const std::int16_t*>(p);
  }
};

TSetup& Setup() {
  static TSetup setup;
  return setup;
}

double Seconds(const std::function<void()>& f, int repeats) {
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Ours() {
  TSetup& s = Setup();
  s.dx->ConvertBuffer(s.buffer, s.block);
  benchmark::DoNotOptimize(s.block.Data[0].Values[0]);
}

// The floor: the same multiply-add per code into one array, no split into channels.
void PlainLoop(std::vector<float>& out, const double* mul, const double* add) {
  const std::int16_t* src = Setup().codes;
  std::uint32_t k = 0;
  for (std::uint32_t scan = 0; scan < kSamples / kEntries; ++scan)
    for (std::uint32_t e = 0; e < kEntries; ++e, ++k)
      out[k] = static_cast<float>(static_cast<double>(src[k]) * mul[e] + add[e]);
  benchmark::DoNotOptimize(out.data());
}

void BM_ConvertBuffer(benchmark::State& state) {
  for (auto _ : state) Ours();
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ConvertBuffer);

void BM_PlainLoop(benchmark::State& state) {
  std::vector<float> out(kSamples);
  const auto& entries = Setup().dx->Entries();
  std::vector<double> mul, add;
  for (const auto& e : entries) mul.push_back(e.mul), add.push_back(e.add);
  for (auto _ : state) PlainLoop(out, mul.data(), add.data());
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_PlainLoop);

// Ours, the plain loop and numpy on both heaps one after the other in each round (the machine may
// be shared: a slow spell hits all alike); medians over the rounds.
void Compare() {
  TSetup& s = Setup();
  constexpr int kRepeats = 201;
  constexpr int kRounds = 5;
  std::vector<float> out(kSamples);
  std::vector<double> mul, add;
  for (const auto& e : s.dx->Entries()) mul.push_back(e.mul), add.push_back(e.add);
  const std::string python = FindPeerPython("numpy");
  const auto file = std::filesystem::temp_directory_path() /
                    ("bench_board_convert_" + std::to_string(::getpid()) + ".i16");
  if (!python.empty()) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.codes), kSamples * sizeof(std::int16_t));
  }
  // Each entry's factor and offset as ours has them (two's complement, +-10 V, 16 bits: 10 / 2^15
  // and 0).
  std::string muls, adds;
  char value[32];
  for (std::size_t e = 0; e < mul.size(); ++e) {
    std::snprintf(value, sizeof value, "%s%.17g", e ? "," : "", mul[e]);
    muls += value;
    std::snprintf(value, sizeof value, "%s%.17g", e ? "," : "", add[e]);
    adds += value;
  }
  const std::string command =
      python + " " +
      (std::filesystem::path(MARELOG_BENCH_SOURCE_DIR) / "board_convert.py").string() + " " +
      file.string() + " " + std::to_string(kEntries) + " " + muls + " " + adds + " " +
      std::to_string(kRepeats);
  std::vector<double> ours, plain, numpy[2];
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(Seconds(Ours, kRepeats));
    plain.push_back(Seconds([&] { PlainLoop(out, mul.data(), add.data()); }, kRepeats));
    if (python.empty()) continue;
    for (int heap = 0; heap < 2; ++heap) {
      double py = 0;
      if (std::sscanf(RunPeer(PeerHeaps()[heap], command).c_str(), "numpy %lf", &py) == 1 && py > 0)
        numpy[heap].push_back(py);
    }
  }
  if (!python.empty()) std::filesystem::remove(file);
  const double o = MedianOf(ours), p = MedianOf(plain);
  std::printf(
      "board convert, %u samples of 16 bits, %u-entry list, into %u channel arrays of singles "
      "(numpy the same), warm, medians of %d rounds:\n",
      kSamples, kEntries, kEntries, kRounds);
  std::printf("  ConvertBuffer: %.1f M samples/s\n", kSamples / o / 1e6);
  std::printf("  plain loop:    %.1f M samples/s   ours / plain %.2f\n", kSamples / p / 1e6, o / p);
  if (python.empty()) {
    std::printf("  numpy: no python3 with numpy, no ratio\n");
    return;
  }
  for (int heap = 0; heap < 2; ++heap) {
    const double py = MedianOf(numpy[heap]);
    std::printf("  numpy on the %s%s: %.1f M samples/s   numpy / ours %.2f\n",
                PeerHeaps()[heap].Name, heap == 1 ? " (like for like)" : "", kSamples / py / 1e6,
                py / o);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeArraysInTheHeap();  // as the program does at start
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Compare();
  benchmark::Shutdown();
  return 0;
}
