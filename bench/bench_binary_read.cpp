// Reading speed of the two binary sample readers on the same 16 x 10^7 samples: a KVX set (16
// channel files of 16-bit counts) and a binary data file (10^7 records of 16 floats). The
// counter MB/s is the size of the files read per second, calibration ("X") included. Each reader
// is compared with a bare loop that reads the same bytes in blocks and converts them into rows
// of doubles (allocated without initialisation); the ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"

namespace {

// Writes a KVX set and a binary file on first use, then times four benchmarks over them: the two
// library readers and, for each, a hand-written loop over the same bytes. Files() owns the files
// and the byte counts that the benchmarks turn into MB/s. main runs everything through
// TRatioReporter, which keeps one time per benchmark function name and divides reader by bare loop
// once all runs are reported. Renaming a benchmark function therefore also means changing the
// names looked up in Finalize.
constexpr int kChannels = 16;
constexpr std::int64_t kSamples = 10'000'000;

// The files, made once in a temporary folder that goes when the program ends.
struct TFiles {
  std::filesystem::path dir;
  std::string kvx, binary;
  std::int64_t kvxBytes = 0, binaryBytes = 0;
  TFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-binary-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the string holds the name of the
    // folder it created.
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
        // The remainder is 0 to 59999, so the counts stay within -30000 to 29999 and fit 16 bits.
        // For k = 2 and i = 25000: 75000 % 60000 - 30000 = -15000.
        counts[i] = static_cast<std::int16_t>((i * (k + 1)) % 60000 - 30000);
      }
      std::ofstream(KVXChannelFileNameWritten(kvx, k + 1), std::ios::binary)
          .write(reinterpret_cast<const char*>(counts.data()), 2 * kSamples);
      // Only the channel files count, 16 * 20,000,000 = 320,000,000 bytes; the KVX header is left
      // out.
      kvxBytes += 2 * kSamples;
    }
    const TDynamicVector zero(kChannels, 0.0);
    WriteKVXHeader(kvx, "converted", {}, static_cast<std::int32_t>(kSamples), zero, zero, zero,
                   channels, 100.0);
    std::ofstream out(binary, std::ios::binary);
    // Two text lines, 80 bytes together, which is why BM_ReadBinarySamples passes a HeadLineNo of
    // 2. The two 16-bit words after them put the first record at byte 84.
    const std::string header = "Marelog 3.863 Binary\nDigital Signal" + std::string(44, '-') + "\n";
    out << header;
    const std::uint16_t words[2] = {1, kChannels};
    out.write(reinterpret_cast<const char*>(words), 4);
    std::vector<float> block(static_cast<std::size_t>(kChannels) * 100000);
    // Written in 100 chunks of 100000 records, so that 6.4 MB are held in memory instead of 640
    // MB. kSamples must stay a multiple of the chunk, or the file would get more records than the
    // readers are checked against.
    for (std::int64_t r0 = 0; r0 < kSamples; r0 += 100000) {
      for (std::size_t j = 0; j < block.size(); ++j) block[j] = static_cast<float>(r0 + j) * 1e-3f;
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(float)));
    }
    // 80 + 4 + 640,000,000 = 640,000,084 bytes. BM_BareBinaryLoop works back from this total to
    // the start of the records, so anything added to the header must be counted here too.
    binaryBytes = static_cast<std::int64_t>(header.size()) + 4 + 4 * kChannels * kSamples;
  }
  ~TFiles() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ec);
  }
};

const TFiles& Files() {
  // Built at the first call, which each benchmark makes before its timed loop, so writing the
  // files is not measured.
  static const TFiles files;
  return files;
}

TDynamicVectorInteger AllChannels() {
  TDynamicVectorInteger channels;
  for (int k = 1; k <= kChannels; ++k) channels.push_back(k);
  return channels;
}

void SetRate(benchmark::State& state, std::int64_t bytes) {
  // bytes is the size of one pass; the counter gets the total of all passes and the library
  // divides it by the elapsed time.
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_ReadKVXSamples(benchmark::State& state) {
  const TFiles& files = Files();
  const TDynamicVectorInteger channels = AllChannels();
  // The same 32768 counts for 10 V as in BM_BareKVXLoop; keep the two alike so that the ratio
  // compares equal conversions.
  const TKVXReadOptions kvx{.SkipStoreXXPoints = TDynamicVectorInteger(kChannels, 0),
                            .Ranges = TDynamicVectorInteger(kChannels, 32768),
                            .RangeVolts = TDynamicVector(kChannels, 10.0)};
  const TDynamicVectorString calib(kChannels, "X");
  const TMainSettings settings;
  for (auto _ : state) {
    // New containers in each pass, as the bare loops also allocate their rows anew each time.
    TDynamicVector offset;
    TDynamicMatrix data;
    std::atomic<double> progress{0};
    std::atomic<bool> stop{false};
    TSampleReadResult read{.Data = data, .Offset = offset};
    ReadKVXSamples({.FileName = files.kvx,
                    .ChannelNos = channels,
                    .CalibFunctions = calib,
                    .Settings = settings},
                   kvx, read, progress, stop);
    if (read.Error || read.N != kSamples) state.SkipWithError("KVX read failed");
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
    std::atomic<double> progress{0};
    std::atomic<bool> stop{false};
    TSampleReadResult read{.Data = data, .Offset = offset};
    ReadBinarySamples({.FileName = files.binary,
                       .ChannelNos = channels,
                       .CalibFunctions = calib,
                       .HeadLineNo = 2,
                       .Settings = settings},
                      read, progress, stop);
    if (read.Error || read.N != kSamples) state.SkipWithError("binary read failed");
    benchmark::DoNotOptimize(data.data());
  }
  SetRate(state, files.binaryBytes);
}

// Reads a whole file into consecutive blocks of `block` bytes, handing each to Use.
template <typename TUse>
bool ReadInBlocks(const std::string& name, std::size_t offset, std::size_t block, TUse&& Use) {
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::vector<unsigned char> buffer(block);
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    close(fd);
    return false;
  }
  while (true) {
    // A piece may be shorter than the block, as the last one usually is, so Use gets the size
    // actually read. End of file and a read error both end the loop with true; callers must
    // compare the amount they received with what they expect.
    const ssize_t got = read(fd, buffer.data(), block);
    if (got <= 0) break;
    Use(buffer.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

void BM_BareKVXLoop(benchmark::State& state) {
  const TFiles& files = Files();
  for (auto _ : state) {
    std::vector<std::unique_ptr<double[]>> rows;
    for (int k = 0; k < kChannels; ++k) {
      // new double[] leaves the memory unwritten, whereas a std::vector would first fill 80 MB per
      // channel with zeros and add that to the floor.
      rows.emplace_back(new double[kSamples]);
      double* out = rows.back().get();
      std::size_t done = 0;
      const double range = 32768.0, volts = 10.0;
      const bool ok = ReadInBlocks(KVXChannelFileNameWritten(files.kvx, k + 1), 0, 1 << 17,
                                   [&](const unsigned char* p, std::size_t bytes) {
                                     const std::size_t m = bytes / 2;
                                     for (std::size_t i = 0; i < m; ++i) {
                                       std::int16_t c;
                                       // memcpy reads the count from the byte buffer without
                                       // breaking alignment or aliasing rules.
                                       std::memcpy(&c, p + 2 * i, 2);
                                       // A count of 16384 gives 16384 / 32768 * 10 = 5 V. done
                                       // carries the position over from one piece to the next.
                                       out[done + i] = c / range * volts;
                                     }
                                     done += m;
                                   });
      if (!ok || done != static_cast<std::size_t>(kSamples)) state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(rows.data());
  }
  SetRate(state, files.kvxBytes);
}

void BM_BareBinaryLoop(benchmark::State& state) {
  const TFiles& files = Files();
  // Total size less the sample data: 640,000,084 - 640,000,000 = 84, the offset of the first
  // record.
  const std::size_t headerBytes = static_cast<std::size_t>(files.binaryBytes) -
                                  4 * static_cast<std::size_t>(kChannels * kSamples);
  const std::size_t recordBytes = 4 * kChannels;
  for (auto _ : state) {
    std::vector<std::unique_ptr<double[]>> rows;
    for (int k = 0; k < kChannels; ++k) rows.emplace_back(new double[kSamples]);
    std::size_t done = 0;
    // The block must stay a multiple of the 64-byte record, because the conversion takes whole
    // records from each piece. Here 152 full blocks of 65536 records are followed by one of 38528.
    const bool ok = ReadInBlocks(files.binary, headerBytes, recordBytes * 65536,
                                 [&](const unsigned char* p, std::size_t bytes) {
                                   const std::size_t m = bytes / recordBytes;
                                   for (std::size_t r = 0; r < m; ++r) {
                                     for (int k = 0; k < kChannels; ++k) {
                                       float v;
                                       // Channel k of record r lies at byte 64 * r + 4 * k of the
                                       // piece, for example 140 for r = 2 and k = 3. Storing by
                                       // channel first turns the records into one row per channel.
                                       std::memcpy(&v, p + r * recordBytes + 4 * k, 4);
                                       rows[k][done + r] = v;
                                     }
                                   }
                                   done += m;
                                 });
    if (!ok || done != static_cast<std::size_t>(kSamples)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(rows.data());
  }
  SetRate(state, files.binaryBytes);
}

// The console report followed by each reader's time relative to its bare loop.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The median of repetitions where there are any, else the single run.
    for (const Run& run : runs) {
      // A failed run leaves no time behind, so its ratio prints as nan.
      if (run.error_occurred) continue;
      // The bare function name, without suffixes such as the iteration count, so it matches the
      // names given in Finalize.
      const std::string& name = run.run_name.function_name;
      // Once a median is stored, single runs no longer replace it; until then the latest run
      // stands.
      if (run.run_type == Run::RT_Iteration && !medians_.count(name)) {
        // Wall time rather than processor time, so waiting for the disk counts as well.
        times_[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* reader, const char* bare) {
      const auto a = times_.find(reader), b = times_.find(bare);
      // A benchmark excluded by a filter on the command line has no entry, which gives nan instead
      // of a division by a missing time.
      return a == times_.end() || b == times_.end() ? NAN : a->second / b->second;
    };
    std::printf("\nreader / bare read-and-convert loop: KVX %.2fx, binary %.2fx\n",
                ratio("BM_ReadKVXSamples", "BM_BareKVXLoop"),
                ratio("BM_ReadBinarySamples", "BM_BareBinaryLoop"));
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

// The adjusted times are in each benchmark's own unit, so a reader and its bare loop must share
// one for the ratio to hold.
BENCHMARK(BM_ReadKVXSamples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBinarySamples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareKVXLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareBinaryLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The reporter has to be handed to the run explicitly, which is why main is written out here
  // instead of using BENCHMARK_MAIN.
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
