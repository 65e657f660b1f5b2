// Reading speed of ASCII data files: a generated file of about 200 MB with 16 channels is read
// with every channel requested, calibrated with "X".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "datafiles/ascii_samples.h"
#include "datafiles/file_utilities.h"

namespace {

// Generates a text data file on first use and times three passes of ReadAsciiSamples over it.
// File() builds the file before the timed loop starts, and the object it returns carries the byte
// and line counts that the throughput counters and the check after each pass depend on. The
// temporary folder goes when that static object is destroyed at exit.
constexpr int kChannels = 16;
constexpr std::int64_t kTargetBytes = 200LL * 1024 * 1024;

struct TBenchFile {
  std::string Folder;
  std::string Name;
  std::int64_t Bytes = 0;
  std::int64_t Lines = 0;
  TBenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-ascii-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Folder = pattern;
    Name = Folder + "/data.dat";
    // Lines as the writer makes them: 16 values with 5 decimals, tab-separated, CR LF.
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fputs("Generated data\r\nsecond header line\r\n", f);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    char line[512];
    // The size is tested only between lines, so the file ends on a whole line and may pass the
    // target by part of one. Bytes leaves out the two header lines.
    while (Bytes < kTargetBytes) {
      int n = 0;
      for (int c = 0; c < kChannels; ++c) {
        // A value takes at most 9 characters ("-10.00000"), so a line needs at most 16 * 9 + 15
        // tabs + 2 = 161 bytes of the 512.
        n += std::snprintf(line + n, sizeof line - n, "%8.5f%s", value(random),
                           c + 1 < kChannels ? "\t" : "\r\n");
      }
      std::fwrite(line, 1, static_cast<std::size_t>(n), f);
      Bytes += n;
      ++Lines;
    }
    std::fclose(f);
  }
  ~TBenchFile() { DeleteFolderTree(Folder); }
};

TBenchFile& File() {
  static TBenchFile file;
  return file;
}

void BM_ReadAsciiSamples(benchmark::State& state) {
  TBenchFile& file = File();
  TDynamicVectorInteger channels;
  TDynamicVectorString calib;
  for (int c = 1; c <= kChannels; ++c) {
    channels.push_back(c);
    calib.push_back("X");
  }
  TMainSettings settings;
  std::int64_t values = 0;
  for (auto _ : state) {
    // Declared inside the loop so that no pass reuses storage grown by the one before.
    TDynamicVector offset;
    TDynamicMatrix data;
    std::atomic<double> progress{0};
    std::atomic<bool> stop{false};
    TSampleReadResult read{.Data = data, .Offset = offset};
    ReadAsciiSamples({.FileName = file.Name,
                      .ChannelNos = channels,
                      .CalibFunctions = calib,
                      .HeadLineNo = 2,
                      .Settings = settings},
                     read, progress, stop);
    // N must equal the lines written, or a read that stopped early would pass for a fast one.
    if (read.Error || read.N != file.Lines) state.SkipWithError("read failed");
    values += static_cast<std::int64_t>(read.N) * kChannels;
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(file.Bytes * state.iterations());
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(file.Bytes) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAsciiSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
