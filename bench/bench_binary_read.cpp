// Reading speed of the two binary sample readers on the same 16 x 10^7 samples: a KVX set (16
// channel files of 16-bit counts) and a binary data file (10^7 records of 16 floats). The
// counter MB/s is the size of the files read per second, calibration ("X") included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"

namespace {

constexpr int kChannels = 16;
constexpr std::int64_t kSamples = 10'000'000;

// The files, made once in a temporary folder that goes when the program ends.
struct TFiles {
  std::filesystem::path dir;
  std::string kvx, binary;
  std::int64_t kvxBytes = 0, binaryBytes = 0;
  TFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-binary-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    kvx = (dir / "set.kvx").string();
    binary = (dir / "set.dat").string();
    ChannelArray channels(kChannels);
    std::vector<std::int16_t> counts(kSamples);
    for (int k = 0; k < kChannels; ++k) {
      channels[k].ChannelNo = k + 1;
      channels[k].RangeVolt = 10.0;
      channels[k].CalibFunction = "X";
      for (std::int64_t i = 0; i < kSamples; ++i) {
        counts[i] = static_cast<std::int16_t>((i * (k + 1)) % 60000 - 30000);
      }
      std::ofstream(KVXChannelFileNameWritten(kvx, k + 1), std::ios::binary)
          .write(reinterpret_cast<const char*>(counts.data()), 2 * kSamples);
      kvxBytes += 2 * kSamples;
    }
    const TDynamicVector zero(kChannels, 0.0);
    WriteKVXHeader(kvx, "converted", {}, static_cast<std::int32_t>(kSamples), zero, zero, zero,
                   channels, 100.0);
    std::ofstream out(binary, std::ios::binary);
    const std::string header = "Marelog 3.863 Binary\nDigital Signal" + std::string(44, '-') + "\n";
    out << header;
    const std::uint16_t words[2] = {1, kChannels};
    out.write(reinterpret_cast<const char*>(words), 4);
    std::vector<float> block(static_cast<std::size_t>(kChannels) * 100000);
    for (std::int64_t r0 = 0; r0 < kSamples; r0 += 100000) {
      for (std::size_t j = 0; j < block.size(); ++j) block[j] = static_cast<float>(r0 + j) * 1e-3f;
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(float)));
    }
    binaryBytes = static_cast<std::int64_t>(header.size()) + 4 + 4 * kChannels * kSamples;
  }
  ~TFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const TFiles& Files() {
  static const TFiles files;
  return files;
}

TDynamicVectorInteger AllChannels() {
  TDynamicVectorInteger channels;
  for (int k = 1; k <= kChannels; ++k) channels.push_back(k);
  return channels;
}

void SetRate(benchmark::State& state, std::int64_t bytes) {
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_ReadKVXSamples(benchmark::State& state) {
  const TFiles& files = Files();
  const TDynamicVectorInteger channels = AllChannels();
  const TDynamicVectorInteger skipStore(kChannels, 0), ranges(kChannels, 32768);
  const TDynamicVectorString calib(kChannels, "X");
  const TDynamicVector rangeVolts(kChannels, 10.0);
  const TMainSettings settings;
  for (auto _ : state) {
    TDynamicVector offset;
    TDynamicMatrix data;
    std::int32_t n = 0;
    std::atomic<double> progress{0};
    std::atomic<bool> stop{false};
    bool error = false;
    ReadKVXSamples(files.kvx, 0, 0, 0, 0, channels, skipStore, calib, ranges, rangeVolts, 0, false,
                   false, offset, 1.0, n, data, progress, error, stop, settings);
    if (error || n != kSamples) state.SkipWithError("KVX read failed");
    benchmark::DoNotOptimize(data.data());
  }
  SetRate(state, files.kvxBytes);
}

void BM_ReadBinarySamples(benchmark::State& state) {
  const TFiles& files = Files();
  const TDynamicVectorInteger channels = AllChannels();
  const TDynamicVectorString calib(kChannels, "X");
  const TMainSettings settings;
  for (auto _ : state) {
    TDynamicVector offset;
    TDynamicMatrix data;
    std::int32_t n = 0;
    std::atomic<double> progress{0};
    std::atomic<bool> stop{false};
    bool error = false;
    ReadBinarySamples(files.binary, 2, 0, 0, 0, 0, channels, calib, false, false, offset, 1.0, n,
                      data, progress, error, stop, settings);
    if (error || n != kSamples) state.SkipWithError("binary read failed");
    benchmark::DoNotOptimize(data.data());
  }
  SetRate(state, files.binaryBytes);
}

}  // namespace

BENCHMARK(BM_ReadKVXSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBinarySamples)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
