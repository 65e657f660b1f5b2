// The storing thread under a real-time producer: 16 channels at 62.5 kHz (1 MS/s aggregate)
// plus 2 output-rule columns, for 60 s (MARELOG_BENCH_STORING_SECONDS to change), written as a
// KVX set and then as an ASCII file (5 decimals, tab). Printed per format: the scans lost (not
// stored), the thread's processor time over the wall time of the test, and that processor time
// over the floor: a bare writer of the same bytes (the same 16-bit records or texts formatted
// into one buffer per file, one write per file and pass of 1000 scans) over the same scans.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/storing_thread.h"
#include "datafiles/file_utilities.h"
#include "datafiles/kvx_channel_files.h"

namespace {

// Measures the storing thread by running each format twice over one deterministic signal. First a
// producer thread fills the ring buffers of a run state at the pace of the clock while the storing
// thread empties them into files. Then, once both threads have been joined, a plain loop on the
// calling thread writes the same scans as fast as it can. The two runs follow each other, so they
// do not compete for the processor, and they share just the signal and a temporary folder that is
// deleted after both.
constexpr int kChannels = 16;
constexpr int kRules = 2;
constexpr int kColumns = kChannels + kRules;
constexpr double kScanRate = 62500.0;
constexpr int kTable = 4096;

double Seconds() {
  // Text that is not a number gives 0 from atof, so it falls through to the default just as zero
  // and negative values do.
  if (const char* text = std::getenv("MARELOG_BENCH_STORING_SECONDS")) {
    const double s = std::atof(text);
    if (s > 0) return s;
  }
  return 60.0;
}

// Values of a scan: a table of a few waves with noise, so texts and codes vary like data.
struct TSignal {
  std::vector<double> table;
  TSignal() : table(kTable) {
    std::uint32_t x = 12345;
    for (int i = 0; i < kTable; ++i) {
      // Unsigned arithmetic wraps modulo 2^32, and with the fixed seed every run gets the same
      // noise. Scaled below, it stays within 0.005 of zero.
      x = x * 134775813u + 1u;
      table[i] = 3.0 * std::sin(2 * M_PI * i / 512.0) + 0.5 * std::sin(2 * M_PI * i / 37.0) +
                 0.01 * (x / 4294967296.0 - 0.5);
    }
  }
  double operator()(std::int64_t scan, int column) const {
    // Rule columns are on/off values that flip every 100000 scans, which is 1.6 s at 62.5 kHz. At
    // scan 0 column 16 gives 0 and column 17 gives 1.
    if (column >= kChannels) return (scan / 100000 + column) % 2;
    // Each channel starts 97 table entries after the one before and has its own amplitude, so
    // columns differ. The largest factor is 1.9375 (column 15), which keeps values below 7 and so
    // inside the 10 V range.
    return table[static_cast<std::size_t>((scan + column * 97) % kTable)] * (1.0 + column / 16.0);
  }
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// User time of the calling thread alone. Time spent in the kernel, such as in write calls, is left
// out, which lets formatting cost be compared apart from file output.
double ThreadUserSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec * 1e-6;
}

// Processor seconds: total includes the kernel's share, user does not.
struct TCpu {
  double total = 0, user = 0;
};

struct TFolder {
  std::string path;
  TFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench-storing-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string, and
    // it holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TFolder() { DeleteFolderTree(path); }
};

struct TResult {
  std::int64_t scans = 0, stored = 0;
  std::int32_t error = 0;
  double cpu = 0, user = 0, wall = 0;
};

TResult RunStoring(const std::string& type, const std::string& folder, const TSignal& signal,
                   std::int64_t scans) {
  TAcquisitionRunState s;
  s.SampleFreq = kScanRate;
  s.NumberOfSamples = scans;
  s.NumberOfChannels = kChannels;
  s.NumberOfOutputRulesToStore = kRules;
  // Asks for 125000 scans of buffer, two seconds of data at this rate.
  s.SoftwareBufferSize = static_cast<std::int32_t>(2 * kScanRate);
  s.DataFileType = type;
  s.DataFileNames = {folder + (type == "KVX" ? "/run.kvx" : "/run.dat")};
  s.ASCIIDelimiter = "\t";
  s.ASCIINumberOfDecimalPlaces = 5;
  s.ASCIIHeader = {"\tAPPLICATIONTITLE\t", "Sample frequency: \tSAMPLEFREQ\t",
                   "\tCHANNEL DESCRIPTION\t", "\tSPLITLINE\t"};
  s.DemoBoards.resize(1);
  s.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  for (int c = 0; c < kChannels; ++c) {
    TChannelsElement e;
    e.Name = "Channel " + std::to_string(c + 1);
    e.Gain = 1;
    e.CalibFunction = "1.0*X+0.0";
    s.Channels.push_back(e);
  }
  for (int r = 0; r < kRules; ++r) {
    TOutputRulePumpCtrlRecord rule;
    rule.Enabled = true;
    rule.RuleName = "Rule " + std::to_string(r + 1);
    s.OutputRulesPumpControl.push_back(rule);
  }
  s.AllocateRings();
  s.Error = 0;

  TResult result;
  result.scans = scans;
  // Taken before the thread is made, so the wall time also covers the opening of the files.
  const auto start = std::chrono::steady_clock::now();
  TStoringThread thread(s);
  // The producer's clock must not run while the files are being opened. The second condition ends
  // the wait if the thread finishes without having opened them.
  while (!s.FilesOpenedSuccesfully && !s.StoreThreadFinished) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The producer: every millisecond the scans due by then, as a hardware-clocked board gives
  // them in its buffers.
  std::thread producer([&] {
    const std::int64_t ring = s.DataBuffer.Rows();
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t scan = 0;
    while (scan < scans && !s.Stopped()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // The due count comes from the total time elapsed, not from the number of sleeps, so a late
      // wake-up is made up for in the next batch. After 3 ms, 187 scans are due (187.5 cut down).
      const std::int64_t due =
          std::min<std::int64_t>(scans, static_cast<std::int64_t>(elapsed * kScanRate));
      for (; scan < due; ++scan) {
        // Rows are reused once the ring is full, and the producer does not wait for the storing
        // thread, as a board would not.
        const std::int64_t row = scan % ring;
        for (int c = 0; c < kColumns; ++c) {
          const double v = signal(scan, c);
          s.DataBuffer.Store(row, c, v);
          // The calibration function is 1.0*X+0.0, so the calibrated value equals the raw one.
          s.DataBufferIncludingCalibFunction.Store(row, c, v);
        }
      }
      // Published after the rows are filled, so that the count does not run ahead of the data. It
      // is the number of scans written so far: 187 once scans 0 to 186 are in.
      s.PublishSampleNo(scan);
      s.PublishOutputRuleSampleNo(scan);
    }
  });
  producer.join();
  thread.Join();
  result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The figures are read after the join, when the storing thread has finished.
  result.cpu = thread.CpuSeconds();
  result.user = thread.UserCpuSeconds();
  result.stored = thread.StoredScans();
  result.error = s.CurrentError();
  return result;
}

// The floor: the same bytes, formatted into one buffer per file and pass, one write each.
TCpu RunFloor(const std::string& type, const std::string& folder, const TSignal& signal,
              std::int64_t scans) {
  // Everything below runs on the calling thread, so the difference of its clocks at the end is the
  // floor's whole cost, including evaluating the signal.
  const double cpu0 = ThreadCpuSeconds(), user0 = ThreadUserSeconds();
  constexpr int kPass = 1000;
  std::vector<double> block(static_cast<std::size_t>(kPass) * kColumns);
  if (type == "KVX") {
    std::vector<int> fds;
    for (int k = 0; k < kColumns; ++k) {
      const std::string name = KVXChannelFileNameWritten(folder + "/floor.kvx", k + 1);
      fds.push_back(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    }
    std::vector<std::int16_t> codes(static_cast<std::size_t>(kPass) * kColumns);
    for (std::int64_t first = 0; first < scans; first += kPass) {
      const int n = static_cast<int>(std::min<std::int64_t>(kPass, scans - first));
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kColumns; ++k) {
          const double scale = k < kChannels ? 3276.8 : 3276.8;
          double code = std::nearbyint(signal(first + i, k) * scale);
          // Clamped before the cast, since converting an out-of-range double to a 16-bit integer
          // is undefined. 1 V becomes 3277, while 10 V would give 32768 and is held at 32767.
          code = std::min(32767.0, std::max(-32768.0, code));
          // Codes lie column by column, so each file's share of a pass is contiguous and goes out
          // in one write. Scan 5 of column 2 is at index 2005. The stride stays 1000 in a shorter
          // last pass.
          codes[static_cast<std::size_t>(k) * kPass + i] = static_cast<std::int16_t>(code);
        }
      }
      for (int k = 0; k < kColumns; ++k) {
        if (::write(fds[k], codes.data() + static_cast<std::size_t>(k) * kPass, n * 2) < 0) {
          std::abort();
        }
      }
    }
    for (int fd : fds) ::close(fd);
  } else {
    const int fd = ::open((folder + "/floor.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::string out;
    // A row takes about 149 bytes, so a pass of 1000 scans fits without the string growing.
    out.reserve(1 << 20);
    char buf[64];
    for (std::int64_t first = 0; first < scans; first += kPass) {
      const int n = static_cast<int>(std::min<std::int64_t>(kPass, scans - first));
      out.clear();
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kColumns; ++k) {
          const double v = signal(first + i, k);
          const auto r = k < kChannels
                             ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5)
                             : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
          // to_chars writes no terminating zero, so the length comes from the end pointer.
          const std::size_t len = static_cast<std::size_t>(r.ptr - buf);
          // Channel values are right-aligned to 8 characters: 1.50000 gets one leading space. Rule
          // values are not padded.
          if (k < kChannels && len < 8) out.append(8 - len, ' ');
          out.append(buf, len);
          // The last column ends in a carriage return, which with the line feed below closes the
          // row as CR LF.
          out += k + 1 < kColumns ? '\t' : '\r';
        }
        out += '\n';
      }
      if (::write(fd, out.data(), out.size()) < 0) std::abort();
    }
    ::close(fd);
  }
  return {ThreadCpuSeconds() - cpu0, ThreadUserSeconds() - user0};
}

void BM_Storing(benchmark::State& state, const std::string& type) {
  const TSignal signal;
  const double seconds = Seconds();
  // 60 s gives 3750000 scans.
  const auto scans = static_cast<std::int64_t>(seconds * kScanRate);
  for (auto _ : state) {
    TFolder folder;
    const TResult ours = RunStoring(type, folder.path, signal, scans);
    const TCpu floor = RunFloor(type, folder.path, signal, scans);
    const double lost = static_cast<double>(ours.scans - ours.stored);
    state.counters["lost_scans"] = lost;
    state.counters["error"] = ours.error;
    state.counters["cpu_over_wall"] = ours.cpu / ours.wall;
    state.counters["ours_over_floor"] = ours.cpu / floor.total;
    state.counters["ours_over_floor_user"] = ours.user / floor.user;
    std::printf(
        "%s: %.0f s at 1 MS/s (+2 rule columns): lost scans %.0f, stop code %d, storing thread "
        "%.3f s processor in %.2f s wall = %.2f %% of one core; floor %.3f s; ours / floor "
        "%.2f (outside the kernel: ours %.3f s, floor %.3f s, %.2f)\n",
        type.c_str(), seconds, lost, ours.error, ours.cpu, ours.wall, 100.0 * ours.cpu / ours.wall,
        floor.total, ours.cpu / floor.total, ours.user, floor.user, ours.user / floor.user);
    std::fflush(stdout);
  }
}

// One iteration is enough, since a single run already lasts the configured number of seconds.
BENCHMARK_CAPTURE(BM_Storing, KVX, std::string("KVX"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Storing, ASCII, std::string("ASCII"))->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
