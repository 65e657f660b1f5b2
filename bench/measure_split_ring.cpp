// The ring time a continuous series needs where it splits its files without a stop, at real
// pace: the demo board paced by the multimedia timer (above 1000 Hz the high-performance
// counter), the run ticked every 100 ms as the
// acquisition window's display timer does, small rings chosen by hand ("automatic" unticked).
// Every millisecond it notes how many taken scans are not yet stored (the ring's backlog); at the
// end it prints, per case, the largest backlog against the ring, the stop codes and gaps the log
// tells, and the scans each file holds.
//
// Not a benchmark (make bench does not run it): run it by hand.
//   measure_split_ring [--files N] [--split S] [--dir FOLDER] [--case NAME]
// The cases: 2 kHz x 16 channels with a ring of 100 rows, ASCII, zip off and on; 10 kHz x 4
// channels with a ring of 1024 rows, zip on, ASCII and KVX. Each records N files (4) of S s (6);
// for comparison, one test as long with the same ring ("one_test"). The case "100_next_fails"
// records 2 s files at 100 Hz, zipped, and takes the process's free descriptors away while the
// next file is opened (a second before the first file's end): it prints the scans the file in
// work kept and what the log says.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "datafiles/ascii_header.h"
#include "datafiles/zip_members.h"
#include "types/main_settings.h"

namespace fs = std::filesystem;

namespace {

struct TQuietPrompt : TUserPrompt {
  TPromptAnswer Ask(const std::string&, TPromptKind, TPromptButtons) override {
    return TPromptAnswer::Yes;
  }
};

struct TCase {
  const char* Name;
  double Rate;
  int Channels;
  int Ring;
  int Format;  // 0 ASCII, 2 KVX
  bool Zip;
  bool OneTest = false;    // the same ring in one test as long as the series (no split)
  bool NextFails = false;  // no descriptor is free while the next file is opened
};

// While it lives, the process has no descriptor free: the soft limit is the highest open one
// and every lower one is taken.
class TNoFreeDescriptor {
 public:
  TNoFreeDescriptor() {
    getrlimit(RLIMIT_NOFILE, &old_);
    int highest = 2;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(e.path().filename().c_str()));
    rlimit low = old_;
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers_.push_back(fd);
  }
  ~TNoFreeDescriptor() {
    for (int fd : fillers_) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old_);
  }
  TNoFreeDescriptor(const TNoFreeDescriptor&) = delete;
  TNoFreeDescriptor& operator=(const TNoFreeDescriptor&) = delete;

 private:
  rlimit old_{};
  std::vector<int> fillers_;
};

// The data rows of an ASCII data file (a zip member "archive\member" too).
long long AsciiRows(const std::string& Name) {
  TMainSettings settings;
  try {
    const TLocalDataFile local(Name, false, settings);
    std::ifstream in(local.LocalFileName(), std::ios::binary);
    std::string line;
    long long rows = 0;
    bool header = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (header) {
        header = line != kMarelogAsciiClosingLine;
      } else if (!line.empty()) {
        ++rows;
      }
    }
    return rows;
  } catch (const std::exception&) {
    return -1;
  }
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunCase(const TCase& c, int Files, double Split, const fs::path& Root) {
  const fs::path dir = Root / c.Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  TQuietPrompt prompt;
  TAcquisitionServices sv;
  sv.Prompt = &prompt;
  sv.KeepAwake = [] { return std::shared_ptr<void>(std::make_shared<int>(0)); };
  TAcquisitionRun run(sv);

  TAcquisitionRunConfig cfg;
  cfg.SoftwareTrigger = c.Rate > 1000.0 ? "HPCounter" : "MMTimer";
  cfg.Mode = c.OneTest ? 0 : 2;
  cfg.SampleFreq = c.Rate;
  cfg.SampleDuration = c.OneTest ? Files * Split : Split;
  cfg.NumberOfChannels = c.Channels;
  cfg.DataFileFormat = c.Format;
  cfg.ZipCompressFiles = c.Zip;
  fs::create_directories(dir / "series");
  cfg.DataFile = (dir / "series").string() + (c.OneTest ? "/test.dat" : "/");
  cfg.ShowWarningOnFileOverWrite = false;
  cfg.SoftwareBufferAutomaticSize = c.Ring == 0;
  cfg.SoftwareBufferSize = c.Ring;
  cfg.LogFileName = (dir / "acquisition.log").string();
  cfg.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -10.0;
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  for (int k = 0; k < c.Channels; ++k) {
    TChannelsElement e;
    e.Name = "Gauge " + std::to_string(k + 1);
    e.InterfacePoint = k % 4;
    e.Gain = 1.0;
    e.CalibFunction = "X";
    cfg.Channels.push_back(e);
  }
  if (!run.Start(cfg)) {
    std::printf("%s: the series did not start: %s\n", c.Name, run.RefusalText().c_str());
    return;
  }
  const std::int64_t ring = run.State().SoftwareBufferSize;
  std::int64_t largest = 0;
  // The largest backlog in the first half second after each split scan, and elsewhere.
  std::int64_t atSplits = 0, elsewhere = 0;
  const auto window = static_cast<std::int64_t>(0.5 * c.Rate);
  bool stopped = false;
  bool late = false;
  const auto t0 = std::chrono::steady_clock::now();
  auto nextTick = t0;
  std::unique_ptr<TNoFreeDescriptor> noDescriptor;
  std::string firstFile;
  bool imposed = false;
  while (!run.Idle()) {
    const auto now = std::chrono::steady_clock::now();
    // The next file is opened a second ahead of the file in work's end: just before that, until it
    // has failed (or half a second).
    const std::int64_t opensAt = run.State().NumberOfSamples - static_cast<std::int64_t>(c.Rate);
    if (c.NextFails && !imposed && run.State().ReadSampleNo() >= opensAt - 5) {
      firstFile = run.State().DataFileNames[0];
      noDescriptor = std::make_unique<TNoFreeDescriptor>();
      imposed = true;
    }
    if (noDescriptor &&
        (!run.NextFileFailure().empty() || run.Error() != 0 ||
         run.State().ReadSampleNo() >= opensAt + static_cast<std::int64_t>(c.Rate / 2)))
      noDescriptor.reset();
    if (run.Phase() == TRunPhase::Running && run.Error() == 0) {
      const std::int64_t taken = run.State().ReadSampleNo();
      const std::int64_t backlog = taken - run.StoredScans();
      largest = std::max(largest, backlog);
      const std::int64_t n = run.State().NumberOfSamples;
      const bool split = run.SplitsWithoutStop() && n > 0 && taken >= n && taken % n < window;
      (split ? atSplits : elsewhere) = std::max(split ? atSplits : elsewhere, backlog);
    }
    if (now >= nextTick) {
      run.Tick();
      nextTick += std::chrono::milliseconds(100);
      if (!stopped && run.TestsFinished() >= Files) {
        run.Stop();
        stopped = true;
      }
    }
    if (!late && now - t0 > std::chrono::duration<double>(Files * Split * 3 + 30)) {
      std::printf("%s: no end in time (%d files finished)\n", c.Name, run.TestsFinished());
      run.Stop();
      late = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("%s: %g Hz x %d channels, ring %d rows (%.1f ms), %s%s, %s %d x %g s\n", c.Name,
              c.Rate, c.Channels, static_cast<int>(ring),
              1000.0 * static_cast<double>(ring) / c.Rate, c.Format == 2 ? "KVX" : "ASCII",
              c.Zip ? ", zipped" : "", c.OneTest ? "one test of" : "files of", Files, Split);
  if (c.OneTest) std::printf("  stop code %d\n", run.Error());
  if (c.NextFails) {
    const fs::path first = firstFile;
    const std::string member =
        fs::path(first).replace_extension(".zip").string() + "\\" + first.filename().string();
    std::printf("  the file in work when the next could not be made: %lld of %lld scans kept\n",
                AsciiRows(c.Zip ? member : firstFile), static_cast<long long>(c.Rate * Split));
  }
  std::printf("  largest backlog %lld rows (%.1f ms), %.0f %% of the ring; logged errors %d\n",
              static_cast<long long>(largest), 1000.0 * static_cast<double>(largest) / c.Rate,
              100.0 * static_cast<double>(largest) / static_cast<double>(ring),
              run.NoCriticalErrors());
  std::printf("  largest backlog within 0.5 s after a split %.1f ms, elsewhere %.1f ms\n",
              1000.0 * static_cast<double>(atSplits) / c.Rate,
              1000.0 * static_cast<double>(elsewhere) / c.Rate);
  std::istringstream log(ReadText(cfg.LogFileName));
  std::string line;
  while (std::getline(log, line)) {
    if (line.find("Not enough time") != std::string::npos ||
        line.find("No scans are taken") != std::string::npos ||
        line.find("Error") != std::string::npos)
      std::printf("  log: %s\n", line.substr(0, 200).c_str());
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "series")) {
    names.push_back(e.path().filename().string() + " " + std::to_string(e.file_size()));
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) std::printf("  file %s bytes\n", n.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int files = 4;
  double split = 6.0;
  fs::path root = fs::temp_directory_path() / "measure_split_ring";
  std::string only;  // one case by its name
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--files") files = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--split") split = std::max(0.1, std::atof(argv[i + 1]));
    if (a == "--dir") root = argv[i + 1];
    if (a == "--case") only = argv[i + 1];
  }
  // Ring 0: the automatic size (20000 rows here), for the backlog of a split without an overrun.
  const TCase cases[] = {
      {"2k16_ring100_ascii_one_test", 2000.0, 16, 100, 0, false, true},
      {"2k16_ring100_ascii", 2000.0, 16, 100, 0, false},
      {"2k16_ring100_ascii_zip", 2000.0, 16, 100, 0, true},
      {"10k4_ring1024_ascii_zip_one_test", 10000.0, 4, 1024, 0, true, true},
      {"10k4_ring1024_ascii_zip", 10000.0, 4, 1024, 0, true},
      {"10k4_ring1024_kvx_zip", 10000.0, 4, 1024, 2, true},
      {"2k16_automatic_ring_ascii_zip", 2000.0, 16, 0, 0, true},
      {"10k4_automatic_ring_ascii_zip", 10000.0, 4, 0, 0, true},
      {"100_next_fails", 100.0, 2, 0, 0, true, false, true},
  };
  for (const TCase& c : cases) {
    if (only.empty() || only == c.Name) RunCase(c, files, split, root);
  }
  return 0;
}
