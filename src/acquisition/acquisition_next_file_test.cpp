// A continuous series split without a stop whose next file cannot be made: the file in work is
// not touched by it (it records to its planned end, is closed whole, zipped and analysed), and
// the test then ends with the failure, naming the file and the reason. Stop Sampling ends a
// series in every phase a failure can be pending in. The folder of a series keeps no empty data
// file and no temporary header file, also after a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_log.h"
#include "acquisition/acquisition_run.h"
#include "acquisition/post_series_test_support.h"
#include "acquisition/series_leftovers.h"
#include "datafiles/ascii_header.h"
#include "datafiles/kvx_channel_files.h"
#include "testing/private_mount.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/atomic_file.h"
#include "types/email_sender.h"
#include "types/errors.h"
#include "types/text_codec.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace next_file_test {

namespace ae = acquisition_error;

// A continuous series of 2 s files at 100 Hz, two channels, paced by the test.
struct TSeries {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  marelog::testing::TRecordingPostAnalyses post;
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;
  std::function<void()> onStatus;
  fs::path folder;
  // While set, every data file but those of the data set named inWork fails to be created with
  // this errno (the file in work records on: its files are open).
  std::atomic<int> failOthers{0};
  std::string inWork;
  // Called before each data file is created (set before the series starts).
  std::function<void()> beforeOpen;
  // When set, the run's wall clock (its log's times).
  std::optional<std::chrono::system_clock::time_point> fakeNow;
  // Set: scans are taken at the sample frequency, as a board takes them, from the first step of
  // the running series on (the times a KVX header gives are dated back from its scans' count).
  bool realPace = false;
  std::optional<std::chrono::steady_clock::time_point> pacedFrom;

  TSeries(std::int32_t Format, bool Zip, std::chrono::milliseconds FailurePause = 0ms,
          std::function<std::uintmax_t(const std::string&)> FreeSpace = {}) {
    folder = dir / "runs";
    cfg.Mode = 2;
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 2.0;
    cfg.NumberOfChannels = 2;
    cfg.DataFileFormat = Format;
    cfg.ZipCompressFiles = Zip;
    cfg.DataFile = folder.string() + "/";
    cfg.LogFileName = (dir / "log.txt").string();
    cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
    for (int c = 0; c < 2; ++c) {
      TChannelsElement e;
      e.Name = "Gauge " + std::to_string(c + 1);
      e.InterfacePoint = 1;
      e.Gain = 1.0;
      e.CalibFunction = "X";
      cfg.Channels.push_back(e);
    }
    cfg.PostAnalysesProject = (dir / "post.MGP").string();
    marelog::testing::WriteFileBytes(cfg.PostAnalysesProject, "");
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.PostAnalyses = post.Service();
    sv.FailurePause = FailurePause;
    sv.FreeSpace = std::move(FreeSpace);
    sv.DemoSeed = 3;
    sv.Random = [] { return 0.0; };
    sv.KeepAwake = [] { return std::shared_ptr<void>(); };
    sv.Clock = [this] { return fakeNow ? *fakeNow : std::chrono::system_clock::now(); };
    sv.StatusChanged = [this] {
      if (onStatus) onStatus();
    };
    sv.OpenDataFile = [this](const char* name, int flags, mode_t mode) {
      if (beforeOpen) beforeOpen();
      const int error = failOthers.load(std::memory_order_acquire);
      if (error != 0 && fs::path(name).stem() != fs::path(inWork).stem()) {
        errno = error;
        return -1;
      }
      return ::open(name, flags, mode);
    };
    run = std::make_unique<TAcquisitionRun>(sv);
  }
  // Scans (never more than half a ring ahead of the storing, as real pacing would be) and a tick.
  void Step() {
    if (run->Phase() == TRunPhase::Running) {
      const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
      std::int64_t most = 5;
      if (realPace) {
        const auto now = std::chrono::steady_clock::now();
        if (!pacedFrom) pacedFrom = now;
        const double due = std::chrono::duration<double>(now - *pacedFrom).count() * cfg.SampleFreq;
        most = std::min<std::int64_t>(
            most, static_cast<std::int64_t>(due) + 1 - run->State().ReadSampleNo());
      }
      if (ahead < run->State().SoftwareBufferSize / 2) {
        for (std::int64_t k = 0; k < most && run->Error() == 0; ++k) run->Sample();
      }
    }
    run->Tick();
    std::this_thread::sleep_for(1ms);
  }
  ::testing::AssertionResult DriveUntil(const std::function<bool()>& Holds, const char* What) {
    return marelog::testing::StepUntil(
        Holds, [&] { Step(); }, What);
  }
  // Ticks, without scanning.
  ::testing::AssertionResult TickUntil(const std::function<bool()>& Holds, const char* What) {
    return marelog::testing::StepUntil(
        Holds,
        [&] {
          run->Tick();
          std::this_thread::sleep_for(1ms);
        },
        What);
  }
  // From now on only the file in work's data set can be created.
  void FailAllButTheFileInWork(int Error) {
    inWork = run->State().DataFileNames[0];
    failOthers.store(Error, std::memory_order_release);
  }
  // Scans up to Count, without a tick.
  void SampleTo(std::int64_t Count) {
    while (run->State().ReadSampleNo() < Count && run->Error() == 0) run->Sample();
  }
  // Waits until the scans taken up to Scan are stored. With no scan after them, the storing
  // holds back up to a batch less one: a pass writes 50 ms of scans at once, 5 at 100 Hz.
  ::testing::AssertionResult StoredUpTo(std::int64_t Scan) {
    constexpr std::int64_t kBatch = 5;
    return marelog::testing::WaitUntil([&] { return run->StoredScans() > Scan - kBatch; },
                                       "the scans to be stored");
  }
  std::string Log() const { return marelog::testing::ReadFileIfAny(cfg.LogFileName); }
  // Starts the series, whose files are split without a stop, with headers rewritten at the end
  // only: a cause imposed later stops the next file, not a rewrite of the file in work's header.
  ::testing::AssertionResult StartSplittingSeries() {
    run->MutableState().HeaderRewriteSeconds = 3600.0;
    if (!run->Start(cfg)) return ::testing::AssertionFailure() << run->RefusalText();
    if (!run->SplitsWithoutStop()) {
      return ::testing::AssertionFailure() << "the series does not split without a stop";
    }
    return ::testing::AssertionSuccess();
  }
};

// The rows of an ASCII text: the lines after its header's closing line.
std::int64_t AsciiRows(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::int64_t rows = 0;
  bool header = text.find(kMarelogAsciiClosingLine) != std::string::npos;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = line != kMarelogAsciiClosingLine;
      continue;
    }
    if (!line.empty()) ++rows;
  }
  return rows;
}

std::optional<std::string> ZipMember(const fs::path& archive, const std::string& member) {
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (z == nullptr) return std::nullopt;
  std::optional<std::string> bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, member.c_str(), 0, &st) == 0) {
    zip_file_t* f = zip_fopen(z, member.c_str(), 0);
    if (f != nullptr) {
      std::string b(static_cast<std::size_t>(st.size), '\0');
      if (zip_fread(f, b.data(), st.size) == static_cast<zip_int64_t>(st.size)) bytes = b;
      zip_fclose(f);
    }
  }
  zip_discard(z);
  return bytes;
}

// The scans a data set holds (from its archive when zipped); -1 when it is not there.
std::int64_t ScansOf(const std::string& Name, bool Zip, bool Kvx) {
  const std::string file = Kvx ? KVXChannelFileNameWritten(Name, 1) : Name;
  std::optional<std::string> bytes;
  if (Zip) {
    bytes = ZipMember(fs::path(Name).replace_extension(".zip"), fs::path(file).filename().string());
  } else if (fs::exists(file)) {
    bytes = marelog::testing::ReadFileBytes(file);
  }
  if (!bytes) return -1;
  return Kvx ? static_cast<std::int64_t>(bytes->size() / 2) : AsciiRows(*bytes);
}

// The scans of a data file read through a descriptor held open (its folder may be gone).
std::int64_t ScansThrough(int fd, bool Kvx) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return -1;
  return Kvx ? static_cast<std::int64_t>(bytes.size() / 2) : AsciiRows(bytes);
}

// Files of the folder that hold no scan, or are temporary files of a writer.
std::vector<std::string> EmptyOrTemporary(const fs::path& folder) {
  std::vector<std::string> bad;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    if (name[0] == '.' || name.find(".tmp") != std::string::npos ||
        (ext.size() == 7 && name.find(".KVX.") != std::string::npos)) {
      bad.push_back(name);
    } else if (ext == ".dat" && ScansOf(it->path().string(), false, false) <= 0) {
      bad.push_back(name);
    } else if (ext == ".KVX" && ScansOf(it->path().string(), false, true) <= 0) {
      bad.push_back(name);
    }
  }
  return bad;
}

int HighestOpenDescriptor() {
  int highest = 2;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    try {
      highest = std::max(highest, std::stoi(e.path().filename().string()));
    } catch (...) {
    }
  }
  return highest;
}

// A cause that keeps the next file from being made. Prepare runs before the series starts,
// Impose while the file in work records; Lift ends it (the series' folder is usable again, except
// after a removal).
struct TCause {
  const char* name = "";
  std::string reason;  // strerror text the failure names
  bool removesFolder = false;
  int injected = 0;  // an errno the series' file-opening hook gives every file but the one in work
  std::function<bool(const fs::path&)> prepare = [](const fs::path&) { return true; };
  std::function<bool(const fs::path&)> impose = [](const fs::path&) { return true; };
  std::function<void()> lift = [] {};
};

struct TCauseState {
  // On a thread in a private mount namespace: the causes that mount may be imposed.
  bool mayMount = false;
  rlimit old{};
  std::vector<int> fillers;
  fs::path mounted;
  fs::path chmodded;
  fs::path filler;
  ~TCauseState() {
    for (int fd : fillers) ::close(fd);
    if (!chmodded.empty()) ::chmod(chmodded.c_str(), 0755);
    if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
  }
  // Ends the tmpfs mount of a case, before the next case mounts its own.
  void Unmount() {
    if (mounted.empty()) return;
    ::umount2(mounted.c_str(), MNT_DETACH);
    mounted.clear();
  }
};

// A cause that could not be imposed here: it is lifted, said to be skipped, and the series is
// stopped until the run is idle.
::testing::AssertionResult SkipUnimposedCause(TSeries& t, const TCause& Cause) {
  Cause.lift();
  std::printf("[ SKIPPED  ] %s: cannot be imposed here\n", Cause.name);
  t.run->Stop();
  return t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle");
}

std::vector<TCause> Causes(const std::shared_ptr<TCauseState>& st) {
  std::vector<TCause> causes;
  {
    TCause c;
    c.name = "descriptor limit";
    c.reason = std::strerror(EMFILE);
    c.impose = [st](const fs::path&) {
      getrlimit(RLIMIT_NOFILE, &st->old);
      rlimit low = st->old;
      low.rlim_cur = static_cast<rlim_t>(HighestOpenDescriptor() + 1);
      if (setrlimit(RLIMIT_NOFILE, &low) != 0) return false;
      for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        st->fillers.push_back(fd);
      }
      return true;
    };
    c.lift = [st] {
      for (int fd : st->fillers) ::close(fd);
      st->fillers.clear();
      setrlimit(RLIMIT_NOFILE, &st->old);
    };
    causes.push_back(c);
  }
  {
    TCause c;
    c.name = "read-only folder";
    c.reason = ::geteuid() == 0 ? std::strerror(EROFS) : std::strerror(EACCES);
    c.impose = [st](const fs::path& folder) {
      if (::geteuid() != 0) {
        if (::chmod(folder.c_str(), 0555) != 0) return false;
        st->chmodded = folder;
      } else {
        // Root writes into any folder; a read-only mount of it stops that too.
        if (!st->mayMount) return false;
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        st->mounted = folder;
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0)
          return false;
      }
      const fs::path probe = folder / "probe";
      const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
      }
      return true;
    };
    c.lift = [st] {
      if (!st->chmodded.empty()) ::chmod(st->chmodded.c_str(), 0755);
      if (!st->mounted.empty()) ::umount2(st->mounted.c_str(), MNT_DETACH);
      st->chmodded.clear();
      st->mounted.clear();
    };
    causes.push_back(c);
  }
  {
    // No room for a new file, the file in work's writes unhurt: a fault of the next file's
    // creation only (the series' own hook).
    TCause c;
    c.name = "no space for the next file (injected)";
    c.reason = std::strerror(ENOSPC);
    c.injected = ENOSPC;
    causes.push_back(c);
  }
  {
    // A full file system of its own (root only): the file in work has room in its last page,
    // the next file none.
    TCause c;
    c.name = "full disk (tmpfs)";
    c.reason = std::strerror(ENOSPC);
    c.prepare = [st](const fs::path& folder) {
      fs::create_directories(folder);
      if (!st->mayMount) return false;
      if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0) return false;
      st->mounted = folder;
      return true;
    };
    c.impose = [st](const fs::path& folder) {
      st->filler = folder / "filler";
      const int fd = ::open(st->filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) return false;
      std::string chunk(65536, 'x');
      for (std::size_t size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
      }
      ::close(fd);
      return true;
    };
    c.lift = [st] { ::unlink(st->filler.c_str()); };
    causes.push_back(c);
  }
  {
    TCause c;
    c.name = "folder removed";
    c.reason = "no longer exists";
    c.removesFolder = true;
    c.impose = [](const fs::path& folder) {
      std::error_code ec;
      fs::remove_all(folder, ec);
      return !ec;
    };
    causes.push_back(c);
  }
  return causes;
}

// Runs Body(true) on a thread of its own in a private mount namespace, where the causes that
// mount may be imposed and the series that are to see them are started; where no such namespace
// can be made, Body(false) on this thread, those causes skipped.
void WithPrivateMountsIfAny(const std::function<void(bool MayMount)>& Body) {
  const std::optional<std::string> refused =
      marelog::testing::RunWithPrivateMounts([&] { Body(true); });
  if (!refused) return;
  std::printf("[ SKIPPED  ] the causes that mount: %s\n", refused->c_str());
  Body(false);
}

// Each cause, for ASCII and KVX files, zipped: the file in work keeps all its 200 scans, is
// zipped and handed to the post analyses; the test ends with the failure that names the next
// file and the reason; the series goes on with a new file once the cause is gone, and Stop ends
// it. Nothing empty or temporary is left in the folder.
void EachCauseLeavesTheFileInWorkWhole(bool MayMount) {
  for (const std::int32_t format : {0, 2}) {
    const bool kvx = format == 2;
    auto state = std::make_shared<TCauseState>();
    state->mayMount = MayMount;
    for (const TCause& cause : Causes(state)) {
      SCOPED_TRACE(std::string(cause.name) + (kvx ? ", KVX" : ", ASCII"));
      TSeries t(format, true);
      if (!cause.prepare(t.folder)) {
        std::printf("[ SKIPPED  ] %s: cannot be set up here\n", cause.name);
        continue;
      }
      ASSERT_TRUE(t.StartSplittingSeries());
      // The next file is opened a second (100 scans) ahead of its first scan: up to then the
      // file in work records as usual. Its scans so far are stored before the cause comes.
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 90; }, "scan 90"));
      t.SampleTo(105);
      ASSERT_TRUE(t.StoredUpTo(105));
      const std::string running = t.run->State().DataFileNames[0];
      int held = -1;
      if (cause.removesFolder) {
        held = ::open((kvx ? KVXChannelFileNameWritten(running, 1) : running).c_str(),
                      O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
      }
      if (!cause.impose(t.folder)) {
        ASSERT_TRUE(SkipUnimposedCause(t, cause));
        continue;
      }
      if (cause.injected != 0) t.FailAllButTheFileInWork(cause.injected);
      const bool failed =
          t.TickUntil([&] { return !t.run->NextFileFailure().empty() || t.run->Error() != 0; },
                      "the next file to fail");
      cause.lift();
      t.failOthers.store(0);
      ASSERT_TRUE(failed);
      const std::string failure = t.run->NextFileFailure();
      EXPECT_NE(failure.find(t.folder.string()), std::string::npos) << failure;
      EXPECT_NE(failure.find(cause.reason), std::string::npos) << failure;
      EXPECT_EQ(t.run->Error(), 0) << "the file in work goes on";
      // The file in work records to its end; then the test ends and the series goes on.
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->TestsFinished() >= 1; }, "the test's end"));
      if (cause.removesFolder) {
        EXPECT_EQ(ScansThrough(held, kvx), 200);
        ::close(held);
      } else {
        EXPECT_EQ(ScansOf(running, true, kvx), 200);
        ASSERT_FALSE(t.post.series.empty());
        ASSERT_FALSE(t.post.series[0]->files.empty());
        EXPECT_EQ(t.post.series[0]->files[0].first, running) << "the whole file is analysed";
        EXPECT_FALSE(fs::exists(running)) << "its data files are in the archive";
      }
      const std::string log = t.Log();
      EXPECT_NE(log.find("The next file of the series could not be made: "), std::string::npos)
          << log;
      // The log is written in Windows-1252 (a reason in the local language may have accents).
      EXPECT_NE(log.find(Utf8ToCp1252(cause.reason)), std::string::npos) << log;
      EXPECT_NE(log.find(fs::path(running).filename().string() + " was recorded to its end (200 "
                                                                 "scans)"),
                std::string::npos)
          << log;
      t.run->Stop();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
      EXPECT_EQ(EmptyOrTemporary(t.folder), std::vector<std::string>{});
      state->Unmount();
    }
  }
}

}  // namespace next_file_test

using namespace next_file_test;

TEST(AcquisitionNextFile, ANextFileThatCannotBeMadeLeavesTheFileInWorkWhole) {
  WithPrivateMountsIfAny(EachCauseLeavesTheFileInWorkWhole);
}

namespace next_file_test {

// Room on disk kept for the rest of the file in work (its data files grow into it), so that a
// full disk stops only what is new: the next file, the archive, a header's temporary file.
bool KeepRoomForTheFileInWork(const std::string& Running, bool Kvx) {
  std::vector<std::string> files;
  if (Kvx) {
    for (int k = 1; k <= 2; ++k) files.push_back(KVXChannelFileNameWritten(Running, k));
  } else {
    files.push_back(Running);
  }
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const int e = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 256 * 1024);
    ::close(fd);
    if (e != 0) return false;
  }
  return true;
}

// The data sets in a folder (a data file, a KVX header with its channel files, or an archive
// count once each), by stem; the filler of a full disk is none.
std::vector<std::string> DataSets(const fs::path& folder) {
  std::vector<std::string> sets;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string stem = e.path().stem().string();
    if (e.path().filename() == "filler") continue;
    if (std::find(sets.begin(), sets.end(), stem) == sets.end()) sets.push_back(stem);
  }
  std::sort(sets.begin(), sets.end());
  return sets;
}

// The cause that keeps the next file from being made outlasts the file in work (a descriptor
// limit, a full disk, a read-only folder, held until the test has ended): the file in work is
// closed whole all the same, zipped when its archive can be written, else kept unzipped, and
// handed to the post analyses either way; nothing of the next file is left; the file counts once
// in the series' files; while the cause holds, the status says that nothing is recorded, why,
// and when the series tries again.
void ACauseThatOutlastsTheFileInWork(bool MayMount) {
  struct THeld {
    const char* cause;
    // The cause comes once the next file is open: that file records on (its files are open)
    // and the file after it is the one that cannot be made. A descriptor limit is not held then:
    // the descriptors of the file in work, closed, make the file after it.
    bool afterNextOpened;
  };
  const THeld cases[] = {{"descriptor limit", false},
                         {"read-only folder", false},
                         {"read-only folder", true},
                         {"full disk (tmpfs)", false},
                         {"full disk (tmpfs)", true}};
  auto state = std::make_shared<TCauseState>();
  state->mayMount = MayMount;
  const std::vector<TCause> all = Causes(state);
  for (const THeld& c : cases) {
    const TCause& cause = *std::find_if(
        all.begin(), all.end(), [&](const TCause& k) { return k.name == std::string(c.cause); });
    for (const std::int32_t format : {0, 2}) {
      for (const bool zip : {true, false}) {
        const bool kvx = format == 2;
        SCOPED_TRACE(std::string(cause.name) + (c.afterNextOpened ? " after the next file" : "") +
                     (kvx ? ", KVX" : ", ASCII") + (zip ? ", zipped" : ", not zipped"));
        // A failure pause long enough to look at the series while it waits.
        TSeries t(format, zip, 600000ms);
        if (!cause.prepare(t.folder)) {
          std::printf("[ SKIPPED  ] %s: cannot be set up here\n", cause.name);
          continue;
        }
        ASSERT_TRUE(t.StartSplittingSeries());
        // The next file is opened 100 scans ahead of its first: the cause comes before (at scan
        // 95) or after (at scan 155).
        const std::int64_t at = c.afterNextOpened ? 155 : 95;
        ASSERT_TRUE(
            t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= at - 5; }, "the scan"));
        t.SampleTo(at);
        ASSERT_TRUE(t.StoredUpTo(at));
        std::vector<std::string> files = {t.run->State().DataFileNames[0]};
        if (c.afterNextOpened) {
          // Open: its files made and their first text written.
          ASSERT_TRUE(marelog::testing::WaitUntil(
              [&] {
                const TSeriesFiles& f = t.run->SeriesFiles();
                return f.HasNext() && f.Next().Thread->Opened();
              },
              "the next file to be opened"));
          for (const auto& e : fs::directory_iterator(t.folder)) {
            const std::string ext = e.path().extension().string();
            if ((ext == ".dat" || ext == ".KVX") && e.path().string() != files[0])
              files.push_back(e.path().string());
          }
          ASSERT_EQ(files.size(), 2u);
        }
        if (!state->mounted.empty()) {
          for (const std::string& f : files) ASSERT_TRUE(KeepRoomForTheFileInWork(f, kvx));
        }
        if (std::string(cause.name) == "descriptor limit") {
          // A sanitizer checks a virtual call's object type once per type pair through a pipe,
          // which takes two descriptors: the archive writer's error is checked before the limit.
          try {
            throw EFileIOError("no archive");
          } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "no archive");
          }
        }
        if (!cause.impose(t.folder)) {
          ASSERT_TRUE(SkipUnimposedCause(t, cause));
          continue;
        }
        // Held until a test has ended and the series waits for its next try.
        const bool ended = t.DriveUntil(
            [&] { return t.run->Phase() == TRunPhase::PauseBeforeNext; }, "the test's end");
        const std::string status = t.run->StatusText();
        const std::string notRecording = t.run->NotRecording();
        cause.lift();
        ASSERT_TRUE(ended);
        // The series waits for its next try: what is on disk now is what the cause left.
        std::size_t unzipped = 0;
        for (const std::string& f : files) {
          const bool archived = fs::exists(fs::path(f).replace_extension(".zip"));
          const std::int64_t scans = ScansOf(f, archived, kvx);
          std::printf("[ HELD     ] %s%s, %s, zip %s: %s %s, %lld scans\n", cause.name,
                      c.afterNextOpened ? " after the next file" : "", kvx ? "KVX" : "ASCII",
                      zip ? "on" : "off", fs::path(f).filename().c_str(),
                      archived ? "archived" : (zip ? "kept unzipped" : "unzipped"),
                      static_cast<long long>(scans));
          // The file in work's own descriptors, closed, may be what the archive needs: it is
          // zipped when it can be.
          if (std::string(cause.name) != "descriptor limit" || !kvx) {
            EXPECT_FALSE(archived && zip)
                << f << ": the cause keeps its archive from being written";
          }
          EXPECT_EQ(scans, 200) << f << " is whole";
          if (zip && !archived) ++unzipped;
        }
        ASSERT_EQ(t.post.series.size(), 1u);
        std::vector<std::string> handed;
        for (const auto& f : t.post.series[0]->files) handed.push_back(f.first);
        EXPECT_EQ(handed, files) << "every whole file is analysed";
        std::vector<std::string> sets;
        for (const std::string& f : files) sets.push_back(fs::path(f).stem().string());
        std::sort(sets.begin(), sets.end());
        EXPECT_EQ(DataSets(t.folder), sets) << "nothing of a file that could not be made is left";
        EXPECT_EQ(t.run->SeriesFileTally().Files(), files.size());
        EXPECT_EQ(t.run->SeriesFileTally().CutShortCount(), 0u);
        EXPECT_EQ(status.rfind("Not recording: ", 0), 0u) << status;
        EXPECT_NE(status.find(cause.reason), std::string::npos) << status;
        EXPECT_NE(status.find(". Next try at "), std::string::npos) << status;
        EXPECT_NE(notRecording.find(t.folder.string()), std::string::npos) << notRecording;
        t.run->Stop();
        ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
        EXPECT_TRUE(t.run->NotRecording().empty());
        const std::string log = t.Log();
        const std::string n = std::to_string(files.size());
        EXPECT_NE(log.find("Files of the series: " + n + " stored: " + n + " whole"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find(" kept unzipped, the zip archive") != std::string::npos, unzipped > 0)
            << log;
        // Lines of the time the descriptors were all taken cannot reach the log.
        if (std::string(cause.name) != "descriptor limit") {
          EXPECT_NE(log.find("The next file of the series could not be made: "), std::string::npos)
              << log;
          if (unzipped > 0) {
            EXPECT_NE(log.find("the file is whole and goes to the post analyses unzipped"),
                      std::string::npos)
                << log;
          }
        }
        state->Unmount();
      }
    }
  }
}

}  // namespace next_file_test

TEST(AcquisitionNextFile, ACauseThatOutlastsTheFileInWorkLeavesItWholeAndHandedOver) {
  WithPrivateMountsIfAny(ACauseThatOutlastsTheFileInWork);
}

// A full disk that stays full: every new test of the series fails to make its file, and none of
// them leaves an empty data file behind.
TEST(AcquisitionNextFile, AFullDiskLeavesNoEmptyDataFilePerTest) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small file system of its own needs root";
  // The series runs on the thread of the tmpfs' private mount namespace.
  std::string unmounted;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    for (const std::int32_t format : {0, 2}) {
      SCOPED_TRACE(format == 2 ? "KVX" : "ASCII");
      TSeries t(format, false);
      fs::create_directories(t.folder);
      if (::mount("tmpfs", t.folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        unmounted = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
        return;
      }
      TCauseState mount;
      mount.mounted = t.folder;
      // Filled before the series starts (the start's question on free space is answered Yes).
      const int fd = ::open((t.folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0);
      std::string chunk(65536, 'x');
      for (std::size_t size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
      }
      ::close(fd);
      // The first test fails at once (its start says so).
      EXPECT_FALSE(t.run->Start(t.cfg));
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->TestsFinished() >= 4; }, "four failed tests"));
      t.run->Stop();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(t.folder))
        names.push_back(e.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"filler"});
    }
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!unmounted.empty()) GTEST_SKIP() << unmounted;
}

namespace next_file_test {

// What a phase of a failing series needs to be reached: the run is driven until Reached, the
// failure is raised when Raise says so, and Stop is given at the phase (from the status callback
// when AtStatus is set: at that moment of the end of the test).
struct TStopCase {
  const char* phase;
  std::chrono::milliseconds failurePause = 0ms;
  double afterTestPause = 0.0;
  const char* atStatus = nullptr;  // Stop from the status callback when it shows this text
  TRunPhase reached = TRunPhase::Running;
  bool nextFileFails = false;
};

}  // namespace next_file_test

// Stop Sampling (the button and the menu call Stop, a termination signal StopUnattended) ends the
// series at every phase a failure can be pending in: no test and no file is started after it, and
// the series ends as stopped, with the failure in the log.
TEST(AcquisitionNextFile, StopEndsTheSeriesWhateverFailureIsPending) {
  const TStopCase cases[] = {
      {"the next file could not be made, the file in work records", 0ms, 0.0, nullptr,
       TRunPhase::Running, true},
      {"stopping the boards after a failure", 0ms, 0.0, "Stopping Acquisition Hardware"},
      {"waiting for store data to complete after a failure", 0ms, 0.0,
       "Releasing Compiled Calibration Functions"},
      {"the pause after a failed test", 60000ms, 0.0, nullptr, TRunPhase::PauseBeforeNext},
      {"the break before the next test", 0ms, 60.0, nullptr, TRunPhase::ScheduleWait},
  };
  for (const TStopCase& c : cases) {
    for (const bool signal : {false, true}) {
      SCOPED_TRACE(std::string(c.phase) + (signal ? ", by a signal" : ", by Stop Sampling"));
      TSeries t(0, false, c.failurePause);
      t.cfg.AfterTestPause = c.afterTestPause;
      bool stopped = false;
      std::int32_t boardStartsAtStop = -1;
      const auto stop = [&] {
        if (stopped) return;
        stopped = true;
        boardStartsAtStop = t.run->BoardStarts();
        if (signal) {
          t.run->StopUnattended("the program received the signal SIGTERM");
        } else {
          t.run->Stop();
        }
      };
      if (c.atStatus != nullptr) {
        t.onStatus = [&] {
          if (t.run->StatusText().rfind(c.atStatus, 0) == 0 && t.run->Error() > 0) stop();
        };
      }
      ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
      if (c.nextFileFails) {
        // No file but the one in work can be created; the file in work records on.
        t.FailAllButTheFileInWork(ENOSPC);
        t.SampleTo(t.run->State().NumberOfSamples - 50);
        const bool failed =
            t.TickUntil([&] { return !t.run->NextFileFailure().empty(); }, "the next file to fail");
        t.failOthers.store(0);
        ASSERT_TRUE(failed);
        EXPECT_EQ(t.run->Error(), 0) << "the file in work records on";
        stop();
      } else {
        t.run->MutableState().RaiseError(ae::WriteError);
        if (c.atStatus == nullptr) {
          ASSERT_TRUE(
              t.DriveUntil([&] { return t.run->Phase() == c.reached; }, "the phase to stop in"));
          stop();
        }
      }
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the series' end"));
      ASSERT_TRUE(stopped);
      EXPECT_EQ(t.run->BoardStarts(), boardStartsAtStop) << "no test starts after the stop";
      EXPECT_EQ(
          t.run->StatusText().rfind(
              signal ? "Sampling stopped: the program received" : "Sampling aborted by user", 0),
          0u)
          << t.run->StatusText();
      const std::string log = t.Log();
      EXPECT_NE(log.find(c.nextFileFails ? "The next file of the series could not be made"
                                         : "Error writing data to file(s)."),
                std::string::npos)
          << log;
      // The stopped file holds its scans up to the stop; no file was made after it.
      std::int32_t files = 0;
      for (const auto& e : fs::directory_iterator(t.folder)) {
        ++files;
        EXPECT_GT(ScansOf(e.path().string(), false, false), 0) << e.path();
      }
      EXPECT_EQ(files, 1);
    }
  }
}

namespace next_file_test {

// The steady clock, put ahead once by Stall counts at the first read after the run has taken
// StallAt scans: the pacing then finds that many periods' scans due at once.
class TStallingClock : public TPacingClock {
 public:
  std::int64_t Frequency() const override { return clock_.Frequency(); }
  std::int64_t Counter() override {
    if (watched_ != nullptr && stallAt_.load() >= 0 &&
        watched_->ReadSampleNo() >= stallAt_.load()) {
      stallAt_.store(-1);
      offset_.fetch_add(stall_);
    }
    return clock_.Counter() + offset_.load();
  }
  void SleepUntil(std::int64_t Target) override { clock_.SleepUntil(Target - offset_.load()); }
  void StallOnce(const TAcquisitionRunState& State, std::int64_t AtScan, std::int64_t Counts) {
    watched_ = &State;
    stall_ = Counts;
    stallAt_.store(AtScan);
  }

 private:
  TSteadyPacingClock clock_;
  std::atomic<std::int64_t> offset_{0};
  const TAcquisitionRunState* watched_ = nullptr;
  std::int64_t stall_ = 0;
  std::atomic<std::int64_t> stallAt_{-1};
};

std::vector<std::string> BacklogLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.find("Largest backlog of the software pacing") != std::string::npos)
      lines.push_back(line);
  return lines;
}

}  // namespace next_file_test

// The pacing of a series split without a stop falls behind by 600 scans in its third file (a
// ring of 1000): the log names that file with its backlog, past half the ring, and no other file
// but the last, whose line at the test's end names that file, also when the stop comes after the
// first scan of a file opened ahead and before the split.
TEST(AcquisitionNextFile, ThePacingBacklogLineNamesItsFile) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  marelog::testing::TRecordingPostAnalyses post;
  auto clock = std::make_shared<TStallingClock>();
  TAcquisitionServices sv;
  sv.Prompt = &prompt;
  sv.PostAnalyses = post.Service();
  sv.FailurePause = 0ms;
  sv.DemoSeed = 3;
  sv.KeepAwake = [] { return std::shared_ptr<void>(); };
  sv.PacingClock = clock;
  TAcquisitionRun run(sv);
  TAcquisitionRunConfig cfg;
  cfg.Mode = 2;
  cfg.SoftwareTrigger = "HPCounter";
  cfg.SampleFreq = 100.0;
  cfg.SampleDuration = 1.0;
  cfg.NumberOfChannels = 1;
  cfg.SoftwareBufferAutomaticSize = false;
  cfg.SoftwareBufferSize = 1000;
  cfg.ASCIIStoreHeader = false;
  cfg.DataFile = (dir / "runs").string() + "/";
  cfg.LogFileName = (dir / "log.txt").string();
  cfg.PostAnalysesProject = (dir / "post.MGP").string();
  marelog::testing::WriteFileBytes(cfg.PostAnalysesProject, "");
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  TChannelsElement e;
  e.Gain = 1.0;
  e.InterfacePoint = 1;
  e.CalibFunction = "X";
  cfg.Channels = {e};
  // 600.5 periods at scan 250: scans 250 ... 849 are due at once.
  clock->StallOnce(run.State(), 250, clock->Frequency() * 6005 / 1000);
  ASSERT_TRUE(run.Start(cfg)) << run.RefusalText();
  ASSERT_TRUE(run.SplitsWithoutStop());
  const auto tick = [&] {
    run.Tick();
    std::this_thread::sleep_for(2ms);
  };
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run.FileFirstScan() >= 1000; }, tick,
                                          "the file after the stall"));
  // The stop comes after the first scan of the file opened ahead, before the tick that splits.
  ASSERT_TRUE(marelog::testing::StepUntil(
      [&] { return run.State().ReadSampleNo() >= run.FileFirstScan() + 60; }, tick, "scan 60"));
  const std::int64_t next = run.FileFirstScan() + run.State().NumberOfSamples;
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return run.State().ReadSampleNo() > next + 2; },
                                          "the first scans of the file opened ahead"));
  run.Stop();
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run.Idle(); }, tick, "the run's end"));
  ASSERT_EQ(run.Error(), 1);
  const auto& files = post.series.back()->files;
  ASSERT_GE(files.size(), 10u);
  const std::string last = fs::path(run.State().DataFileNames[0]).filename().string();
  EXPECT_NE(fs::path(files.back().first).filename().string(), last);
  const std::string log = marelog::testing::ReadFileIfAny(cfg.LogFileName);
  const std::vector<std::string> lines = BacklogLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  const std::string third = fs::path(files[2].first).filename().string();
  EXPECT_NE(lines[0].find("Warning: " + third + ": Largest backlog of the software pacing: "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("more than half the ring of 1000 scans"), std::string::npos) << lines[0];
  const std::size_t at = lines[0].find("pacing: ") + 8;
  const std::int64_t backlog = std::stoll(lines[0].substr(at));
  EXPECT_GE(backlog, 599);
  EXPECT_LT(backlog, 1000);
  EXPECT_NE(lines[1].find("Information: " + last + ": Largest backlog of the software pacing: "),
            std::string::npos)
      << lines[1] << "\nthe stopped file is " << last;
}

// A storing thread lapped by the sampling reports once that there was not enough time, naming
// the file.
TEST(AcquisitionNextFile, TheStoringOverrunNamesItsFileOnce) {
  TSeries t(0, false);
  t.cfg.Mode = 0;
  t.cfg.DataFile = (t.dir / "t.dat").string();
  t.cfg.SampleDuration = 100.0;
  t.cfg.SoftwareBufferAutomaticSize = false;
  t.cfg.SoftwareBufferSize = 100;
  ASSERT_TRUE(t.run->Start(t.cfg));
  // Scans far faster than any storing: the ring is lapped.
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->Error() != 0; },
                                          [&] {
                                            for (int k = 0; k < 1000 && t.run->Error() == 0; ++k)
                                              t.run->Sample();
                                          },
                                          "the storing to be lapped"));
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
  ASSERT_EQ(t.run->Error(), ae::StoringTooSlow);
  const std::string box = t.prompt.Messages.empty() ? "" : t.prompt.Messages.back();
  EXPECT_EQ(box.rfind("Not enough time to store data.\r\rScans of " + t.cfg.DataFile +
                          " were overwritten in the ring",
                      0),
            0u)
      << box;
  std::size_t count = 0;
  for (std::size_t p = box.find("Not enough time"); p != std::string::npos;
       p = box.find("Not enough time", p + 1))
    ++count;
  EXPECT_EQ(count, 1u) << box;
}

namespace next_file_test {

void WriteOld(const fs::path& file, const std::string& bytes) {
  marelog::testing::WriteFileBytes(file, bytes);
  fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

std::string KvxHeaderDeclaring(std::int64_t Scans, int Channels) {
  std::string text = "KVX header\r\n";
  for (int c = 1; c <= Channels; ++c) {
    text += "Channel     " + std::to_string(c) + "   \r\n";
    text += "  Range  32768 = 10 N/Min/Max/Mean/Zero    " + std::to_string(Scans) + " 0 0 0 0\r\n";
  }
  return text;
}

}  // namespace next_file_test

// At the next start of a series in a folder, once the start's questions are answered, what a
// killed series of this program left there without a scan goes; what the program cannot prove
// its own stays, named in the log, and so does a killed series' set that holds scans. A Cancel
// of a question leaves everything as it was.
TEST(AcquisitionNextFile, TheNextStartRemovesOnlyWhatAKilledSeriesOfThisProgramLeft) {
  using next_file_test::KvxHeaderDeclaring;
  struct TFile {
    const char* name;
    std::string bytes;
    bool killedWriter;  // made by a series writer that is gone; otherwise by another program
    bool goes;
  };
  const std::string closing = kMarelogAsciiClosingLine + "\r\n";
  const std::vector<TFile> files = {
      {"200101-000000.KVX", KvxHeaderDeclaring(0, 2), true, true},
      {"200101-000000.K01", "", true, true},
      {"200101-000000.K02", "", true, true},
      {".200101-000000.KVX.tmpAb12Cd", "half", true, true},
      {".t001.KVX.tmp000001", "a user's hidden notes", false, false},
      {"200101-000002.dat", "Marelog header\r\n" + closing, true, true},
      {"200101-000004_2.dat", "", false, false},
      {"191231-235958.KVX", KvxHeaderDeclaring(0, 1), false, false},
      {"191231-235958.K01", std::string(1308, '\0'), false, false},
      {"t001.KVX", KvxHeaderDeclaring(7, 1), false, false},
      {"t001.KVX.backup", "a copy", false, false},
      {"t001.KVX.edited", "a copy", false, false},
      {"calib.KVX", KvxHeaderDeclaring(7, 1), false, false},
      {"calib.KVX.orig01", "a copy", false, false},
  };
  // A single KVX test asks whether the disk may fill (the disk is said to be full); a
  // continuous series asks nothing. Files without a scan are a continuous series' only.
  struct TCase {
    const char* name;
    std::int32_t mode;
    TPromptAnswer answer;
  };
  for (const TCase c : {TCase{"single test, Cancel", 0, TPromptAnswer::Cancel},
                        TCase{"single test, Yes", 0, TPromptAnswer::Yes},
                        TCase{"continuous series", 2, TPromptAnswer::Yes}}) {
    SCOPED_TRACE(c.name);
    TSeries t(2, false, 0ms, [](const std::string&) { return std::uintmax_t{0}; });
    t.prompt.Answer = c.answer;
    t.cfg.Mode = c.mode;
    if (c.mode == 0) t.cfg.DataFile = (t.folder / "single.KVX").string();
    fs::create_directories(t.folder);
    for (const TFile& f : files) {
      const fs::path file = t.folder / f.name;
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0) << f.name;
      ASSERT_EQ(::write(fd, f.bytes.data(), f.bytes.size()), static_cast<ssize_t>(f.bytes.size()));
      if (f.killedWriter) ASSERT_TRUE(HoldSeriesFile(fd));
      ::close(fd);  // the writer is gone
      fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
    }
    const bool started = t.run->Start(t.cfg);
    ASSERT_EQ(started, c.answer == TPromptAnswer::Yes) << t.run->RefusalText();
    if (c.mode == 0) EXPECT_EQ(t.prompt.Messages.size(), 1u);
    for (const TFile& f : files) {
      const bool goes = started && f.goes && (c.mode == 2 || f.name[0] == '.');
      EXPECT_EQ(fs::exists(t.folder / f.name), !goes) << f.name;
      if (!goes) EXPECT_EQ(marelog::testing::ReadFileBytes(t.folder / f.name), f.bytes) << f.name;
    }
    if (!started) {
      EXPECT_EQ(t.Log().find("in " + t.folder.string()), std::string::npos) << t.Log();
      continue;
    }
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
    const std::string log = t.Log();
    const std::string in = " in " + t.folder.string();
    const std::string removed = "Removed what an earlier series left unfinished" + in +
                                " (temporary header files, files without a scan): ";
    EXPECT_NE(log.find(removed + ".200101-000000.KVX.tmpAb12Cd" +
                       (c.mode == 2 ? ", 200101-000000.K01, 200101-000000.K02, "
                                      "200101-000000.KVX, 200101-000002.dat"
                                    : "")),
              std::string::npos)
        << log;
    const std::string unproven = "Left as they are" + in +
                                 ": files without a scan that this program cannot prove it made: "
                                 "200101-000004_2.dat";
    EXPECT_EQ(log.find(unproven) != std::string::npos, c.mode == 2) << log;
    EXPECT_NE(log.find("Left as they are" + in +
                       ": files named as this program's temporary files that it cannot prove it "
                       "made: .t001.KVX.tmp000001"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Left as they are" + in +
                       ": files named as older versions named the temporary file of a header "
                       "rewrite, which may be copies of a header: calib.KVX.orig01, "
                       "t001.KVX.backup, t001.KVX.edited"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The data set " + (t.folder / "191231-235958.KVX").string() +
                       " of an earlier series was left unfinished: its header declares 0 scans, "
                       "its channel files hold 654 whole scans; it is left as it is, not "
                       "analysed"),
              std::string::npos)
        << log;
  }
}

// The header rewrite of a KVX file goes through the shared atomic writer: its temporary files
// are the writer's, and none is left; the header in place is whole at every moment.
TEST(AcquisitionNextFile, KvxHeaderRewritesLeaveNoTemporaryFile) {
  TSeries t(2, false);
  t.cfg.Mode = 0;
  t.cfg.SampleDuration = 0.0;
  t.cfg.DataFile = (t.dir / "t.KVX").string();
  ASSERT_TRUE(t.run->Start(t.cfg));
  // Rewrites every second, for two seconds.
  const auto until = std::chrono::steady_clock::now() + 2500ms;
  ASSERT_TRUE(t.DriveUntil([&] { return std::chrono::steady_clock::now() > until; }, "2.5 s"));
  t.run->Stop();
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
  EXPECT_EQ(EmptyOrTemporary(t.dir.path()), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(t.dir / "t.K02"));
  const std::string header = marelog::testing::ReadFileBytes(t.cfg.DataFile);
  const std::size_t at = header.find("N/Min/Max/Mean/Zero");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoll(header.substr(at + 19)), t.run->StoredScans());
}

// Every file of a series ends in exactly one count: a file cut short by a failure is kept, the
// log names it with its scans and the reason, it is not analysed and counts among the files cut
// short (also in the post analyses' status); the series goes on with a new file.
TEST(AcquisitionNextFile, EveryFileOfASeriesEndsInOneCount) {
  TSeries t(0, false);
  ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->FileFirstScan() >= 200; }, "the first split"));
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->StoredScans() >= 230; }, "30 scans of file 2"));
  const std::string cut = t.run->State().DataFileNames[0];
  t.run->MutableState().RaiseError(ae::WriteError);
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->TestsFinished() >= 3 && t.run->Error() == 0; },
                           "a whole file after the failure"));
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->StoredScans() >= t.run->FileFirstScan() + 10; },
                           "scans of the file the stop ends"));
  t.run->Stop();
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
  const TSeriesFileTally& tally = t.run->SeriesFileTally();
  EXPECT_EQ(tally.Files(), DataSets(t.folder).size()) << tally.Text();
  EXPECT_EQ(tally.CutShortCount(), 1u);
  std::vector<std::string> handed;
  for (const auto& s : t.post.series)
    for (const auto& f : s->files) handed.push_back(f.first);
  EXPECT_EQ(std::count(handed.begin(), handed.end(), cut), 0) << "a file cut short is not analysed";
  EXPECT_EQ(handed.size(), 2u);
  const std::string name = fs::path(cut).filename().string();
  EXPECT_NE(tally.Text().find("4 stored: 2 whole, 1 stopped, 1 cut short by a failure and not "
                              "analysed (" +
                              name + ")"),
            std::string::npos)
      << tally.Text();
  const std::string log = t.Log();
  EXPECT_NE(log.find(name + " was cut short by a failure after "), std::string::npos) << log;
  EXPECT_NE(log.find("; it is kept and not analysed"), std::string::npos) << log;
  EXPECT_NE(log.find(tally.Text()), std::string::npos) << log;
  EXPECT_NE(PostAnalysesStatusText(t.run->PostProgress())
                .find("1 cut short by a failure, not analysed (see the log)"),
            std::string::npos)
      << PostAnalysesStatusText(t.run->PostProgress());
}

namespace next_file_test {

// The data sets in a folder that hold scans, by file name (a KVX header, or a text file).
std::vector<std::string> SetsWithScans(const fs::path& folder, bool Kvx) {
  std::vector<std::string> sets;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == (Kvx ? ".KVX" : ".dat") && ScansOf(it->path().string(), false, Kvx) > 0)
      sets.push_back(it->path().filename().string());
  }
  std::sort(sets.begin(), sets.end());
  return sets;
}

// Everything in a folder, by name; none when it is not there.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes a series whose data folder was taken away through its tries while the folder is gone:
// every try fails with the folder's reason, nothing is made at the folder's path, and the status
// says so with the next try. Returns the status shown.
::testing::AssertionResult TriesWithoutFolder(TSeries& t, const fs::path& Folder,
                                              const std::function<bool()>& NothingMade) {
  std::string shown;
  t.onStatus = [&] {
    if (t.run->StatusText().rfind("Not recording: ", 0) == 0) shown = t.run->StatusText();
  };
  if (!t.DriveUntil([&] { return !shown.empty(); }, "the series to say it does not record"))
    return ::testing::AssertionFailure() << "no \"Not recording\" status";
  const std::int32_t tests = t.run->TestsFinished();
  if (!t.DriveUntil([&] { return t.run->TestsFinished() >= tests + 3; }, "three more tries"))
    return ::testing::AssertionFailure() << "the series stopped trying";
  t.onStatus = nullptr;
  const std::string expected =
      "Not recording: the data folder " + Folder.string() + " no longer exists";
  if (shown.rfind(expected, 0) != 0 || shown.find(". Next try at ") == std::string::npos)
    return ::testing::AssertionFailure() << "the status is " << shown;
  if (!NothingMade()) return ::testing::AssertionFailure() << "something was made at the path";
  if (t.run->Error() != 0 && t.run->Phase() == TRunPhase::Idle)
    return ::testing::AssertionFailure() << "the series ended";
  return ::testing::AssertionSuccess();
}

// Starts the series, moves its data folder away to Moved at scan 50 and waits for three tries
// that find no folder.
::testing::AssertionResult StartAndMoveTheFolderAway(TSeries& t, const fs::path& Moved) {
  const ::testing::AssertionResult started = t.StartSplittingSeries();
  if (!started) return started;
  const ::testing::AssertionResult scans =
      t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50");
  if (!scans) return scans;
  fs::rename(t.folder, Moved);
  return TriesWithoutFolder(t, t.folder, [&] { return !fs::exists(t.folder); });
}

}  // namespace next_file_test

// A continuous series with a break after each test whose file cannot be made (a read-only data
// folder) tries again when the break after the failed test is over: the status tells that time,
// through the pause after the failure and the wait for the break, with the reason. The run's
// clock stands still until the test moves it on.
TEST(AcquisitionNextFile, TheNextTryAfterAFailedTestKeepsTheBreak) {
  next_file_test::TSeries t(0, false, 50ms);
  t.cfg.AfterTestPause = 60.0;
  const auto start = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  t.fakeNow = start;
  std::atomic<int> opens{0};
  t.beforeOpen = [&] { ++opens; };
  t.failOthers.store(EROFS);  // no data set is in work: every one fails
  std::vector<std::string> shown;
  t.onStatus = [&] {
    if (t.run->StatusText().rfind("Not recording: ", 0) == 0) shown.push_back(t.run->StatusText());
  };
  t.run->Start(t.cfg);
  ASSERT_FALSE(t.run->Idle()) << "the series goes on after a failed test";
  ASSERT_TRUE(t.TickUntil([&] { return t.run->Phase() == TRunPhase::ScheduleWait; },
                          "the wait for the break"));
  const std::int32_t tries = opens.load();
  EXPECT_GE(tries, 1);
  // 2 s of the test and its break of 60 s after its start.
  const std::time_t due = std::chrono::system_clock::to_time_t(start + 62s);
  std::tm tm{};
  localtime_r(&due, &tm);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  const std::string next = ". Next try at " + std::string(clock) + " (in 62 s)";
  ASSERT_FALSE(shown.empty());
  for (const std::string& status : shown) EXPECT_NE(status.find(next), std::string::npos) << status;
  EXPECT_EQ(t.run->StatusText().rfind("Not recording: ", 0), 0u) << t.run->StatusText();
  EXPECT_NE(t.run->StatusText().find(next), std::string::npos) << t.run->StatusText();
  *t.fakeNow += 62s;
  EXPECT_TRUE(t.TickUntil([&] { return opens.load() > tries; }, "the next try"));
  t.onStatus = nullptr;
  t.run->Stop();
  ASSERT_TRUE(t.TickUntil([&] { return t.run->Idle(); }, "the run to go idle"));
}

// A data folder moved away during a series is never made again: the file in work records to its
// end where the folder went, each try after it fails with "the data folder ... no longer
// exists" and makes nothing at the path, and recording resumes once a folder is there again:
// the same one moved back, or one the user made at the path.
TEST(AcquisitionNextFile, ADataFolderMovedAwayIsNotMadeAgain) {
  for (const std::int32_t format : {0, 2}) {
    for (const bool madeByUser : {false, true}) {
      const bool kvx = format == 2;
      SCOPED_TRACE(std::string(kvx ? "KVX" : "ASCII") +
                   (madeByUser ? ", a folder made at the path" : ", moved back"));
      TSeries t(format, false, 50ms);
      // The log in the data folder neither makes the folder again while it is away: its lines
      // wait until the folder is back.
      if (!madeByUser) t.cfg.LogFileName = (t.folder / "log.txt").string();
      ASSERT_TRUE(t.StartSplittingSeries());
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
      const std::string running = fs::path(t.run->State().DataFileNames[0]).filename().string();
      const fs::path moved = t.dir / "moved";
      fs::rename(t.folder, moved);
      ASSERT_TRUE(TriesWithoutFolder(t, t.folder, [&] { return !fs::exists(t.folder); }));
      EXPECT_EQ(SetsWithScans(moved, kvx), std::vector<std::string>{running});
      EXPECT_EQ(ScansOf((moved / running).string(), false, kvx), 200) << "recorded to its end";
      if (madeByUser) {
        fs::create_directory(t.folder);
      } else {
        fs::rename(moved, t.folder);
      }
      ASSERT_TRUE(t.DriveUntil(
          [&] {
            const auto sets = SetsWithScans(t.folder, kvx);
            return std::any_of(sets.begin(), sets.end(),
                               [&](const std::string& s) { return s != running; });
          },
          "a file recorded in the folder again"));
      EXPECT_TRUE(t.run->NotRecording().empty()) << t.run->NotRecording();
      t.run->Stop();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
      EXPECT_NE(t.Log().find("the data folder " + t.folder.string() + " no longer exists"),
                std::string::npos)
          << t.Log();
      if (madeByUser) EXPECT_EQ(SetsWithScans(moved, kvx), std::vector<std::string>{running});
      EXPECT_EQ(EmptyOrTemporary(t.folder), std::vector<std::string>{});
    }
  }
}

// A data disk unmounted during a series (a lazy unmount: the file in work's files stay open) is
// not replaced by the file system beneath it: nothing is written at the folder's path while the
// disk is away (neither data files, nor a header rewrite, nor an archive), and recording resumes
// once the disk is mounted there again. The disk is a tmpfs of its own, bound at the path, in a
// private mount namespace; the data folder is its mount point, or a folder on it that the
// series' first test makes.
TEST(AcquisitionNextFile, AnUnmountedDataDiskIsNotReplacedByTheOneBeneath) {
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    for (const std::int32_t format : {2, 0}) {
      for (const bool mountPoint : {true, false}) {
        const bool kvx = format == 2;
        SCOPED_TRACE(std::string(kvx ? "KVX, zipped" : "ASCII") +
                     (mountPoint ? ", the folder is the mount point" : ", a folder on the disk"));
        TSeries t(format, kvx, 50ms);
        const fs::path store = t.dir / "store";
        const fs::path disk = t.dir / "disk";
        fs::create_directories(store);
        fs::create_directories(disk);
        ASSERT_EQ(::mount("tmpfs", store.c_str(), "tmpfs", 0, "size=4m"), 0)
            << std::strerror(errno);
        auto attach = [&] {
          return ::mount(store.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr);
        };
        ASSERT_EQ(attach(), 0) << std::strerror(errno);
        const fs::path folder = mountPoint ? disk : disk / "runs";
        t.folder = folder;
        t.cfg.DataFile = folder.string() + "/";
        ASSERT_TRUE(t.StartSplittingSeries());
        ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
        ASSERT_EQ(::umount2(disk.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        ASSERT_TRUE(TriesWithoutFolder(t, folder, [&] { return Entries(disk).empty(); }));
        ASSERT_EQ(attach(), 0) << std::strerror(errno);
        const std::size_t before = SetsWithScans(folder, kvx).size();
        EXPECT_EQ(before, 1u) << "the file in work, recorded to its end on its disk";
        ASSERT_TRUE(t.DriveUntil([&] { return SetsWithScans(folder, kvx).size() > before; },
                                 "a file recorded on the disk again"));
        t.run->Stop();
        ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
        ASSERT_EQ(::umount2(disk.c_str(), MNT_DETACH), 0);
        EXPECT_EQ(Entries(disk), std::vector<std::string>{}) << "nothing beneath the disk";
        ::umount2(store.c_str(), MNT_DETACH);
      }
    }
  });
  if (refused) GTEST_SKIP() << *refused;
}

// Four series started into one folder in the same second: each took the name of its first file,
// checked free, before any of them had made it. Each records its files under names of their own,
// every file is whole and handed to its own post analyses, and no test fails.
TEST(AcquisitionNextFile, FourSeriesStartedAtOnceIntoOneFolderEachRecordTheirFiles) {
  constexpr int kSeries = 4;
  TempDir shared;
  const fs::path folder = shared / "runs";
  fs::create_directories(folder);
  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<TSeries>> series;
  for (int i = 0; i < kSeries; ++i) {
    series.push_back(std::make_unique<TSeries>(2, false));
    TSeries& t = *series.back();
    t.folder = folder;
    t.cfg.DataFile = folder.string() + "/";
    auto first = std::make_shared<std::atomic<bool>>(true);
    // The first file of each waits until all four have taken their names.
    t.beforeOpen = [first, &arrived] {
      if (!first->exchange(false)) return;
      ++arrived;
      for (marelog::testing::TDeadline deadline; arrived.load() < kSeries && deadline.Open();)
        std::this_thread::sleep_for(1ms);
    };
  }
  std::vector<std::string> failures(kSeries);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSeries; ++i) {
    threads.emplace_back([&, i] {
      TSeries& t = *series[i];
      ::testing::AssertionResult ok = t.StartSplittingSeries();
      if (ok) ok = t.DriveUntil([&] { return t.run->TestsFinished() >= 2; }, "two files");
      t.run->Stop();
      const ::testing::AssertionResult idle =
          t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle");
      if (!ok || !idle) failures[i] = std::string(ok ? idle.message() : ok.message());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> handed;
  for (int i = 0; i < kSeries; ++i) {
    SCOPED_TRACE("series " + std::to_string(i + 1));
    const TSeries& t = *series[i];
    EXPECT_EQ(failures[i], "");
    const std::string log = t.Log();
    EXPECT_EQ(log.find(std::strerror(EEXIST)), std::string::npos) << log;
    EXPECT_EQ(log.find("Critical Error"), std::string::npos) << log;
    EXPECT_EQ(t.run->SeriesFileTally().CutShortCount(), 0u);
    ASSERT_EQ(t.post.series.size(), 1u);
    ASSERT_GE(t.post.series[0]->files.size(), 2u);
    for (const auto& f : t.post.series[0]->files) {
      handed.push_back(f.first);
      EXPECT_EQ(ScansOf(f.first, false, true), 200) << f.first;
    }
  }
  std::vector<std::string> distinct = handed;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), handed.size()) << "a file handed over by two series";
}

namespace next_file_test {

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// A local time to the millisecond, as a count of ms from 1970-01-01 00:00 local time.
struct TLocalMs {
  std::int64_t Ms = 0;
  std::string Text(bool WithDate) const {
    const std::int64_t dayMs = 86400000;
    const std::int64_t days = Ms >= 0 ? Ms / dayMs : (Ms - dayMs + 1) / dayMs;
    const std::int64_t inDay = Ms - days * dayMs;
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(inDay / 3600000),
                  static_cast<long long>(inDay / 60000 % 60),
                  static_cast<long long>(inDay / 1000 % 60), static_cast<long long>(inDay % 1000));
    if (!WithDate) return buffer;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return date + std::string(buffer);
  }
  std::int64_t Day() const { return Ms >= 0 ? Ms / 86400000 : (Ms - 86399999) / 86400000; }
};

TLocalMs LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return TLocalMs{
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() +
      static_cast<std::int64_t>(local.tm_gmtoff) * 1000};
}

// The time of the first scan a data file's header gives ("The data is sampled on Monday the
// 15.06.2026 at 21:30:15.460"); nullopt when it gives none.
std::optional<TLocalMs> HeaderTime(const std::string& File) {
  const std::string text = marelog::testing::ReadFileIfAny(File);
  const std::size_t at = text.find(" at ", text.find("The data is sampled on "));
  const std::size_t the = text.find(" the ", text.find("The data is sampled on "));
  if (at == std::string::npos || the == std::string::npos) return std::nullopt;
  int day = 0, month = 0, year = 0, h = 0, m = 0, sec = 0, ms = 0;
  if (std::sscanf(text.c_str() + the, " the %d.%d.%d", &day, &month, &year) != 3 ||
      std::sscanf(text.c_str() + at, " at %d:%d:%d.%d", &h, &m, &sec, &ms) != 4)
    return std::nullopt;
  const std::chrono::sys_days date{std::chrono::year{year} / month / day};
  return TLocalMs{static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400000 +
                  ((h * 60LL + m) * 60 + sec) * 1000 + ms};
}

// "27.990 s", from a minute on "3725.010 s (1 h 2 min 5 s)".
std::string GapText(std::int64_t Ms) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld s", static_cast<long long>(Ms / 1000),
                static_cast<long long>(Ms % 1000));
  std::string text = buffer;
  const std::int64_t s = Ms / 1000;
  if (s < 60) return text;
  if (s >= 3600)
    text += " (" + std::to_string(s / 3600) + " h ";
  else
    text += " (";
  return text + std::to_string(s / 60 % 60) + " min " + std::to_string(s % 60) + " s)";
}

}  // namespace next_file_test

// Recording that starts again after a time of not recording (the data folder was away) is told
// once, in the log and in the status until the next file: the first scan recorded again and the
// last scan stored before, at the times the data files' headers give them (the last one 199
// periods at 100 Hz after its file's first), to the millisecond, and the gap between them.
TEST(AcquisitionNextFile, RecordingAgainIsToldAtTheTimesTheFilesHeadersGive) {
  using next_file_test::TLocalMs;
  for (const std::int32_t format : {0, 2}) {
    const bool kvx = format == 2;
    SCOPED_TRACE(kvx ? "KVX" : "ASCII");
    next_file_test::TSeries t(format, false, 50ms);
    // At the board's pace: a KVX file's first scan is dated back from now by the scans taken
    // since, which only scans taken at 100 Hz make the time it was taken.
    t.realPace = true;
    ASSERT_TRUE(t.StartSplittingSeries());
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
    const std::string running = fs::path(t.run->State().DataFileNames[0]).filename().string();
    const fs::path moved = t.dir / "moved";
    fs::rename(t.folder, moved);
    ASSERT_TRUE(
        next_file_test::TriesWithoutFolder(t, t.folder, [&] { return !fs::exists(t.folder); }));
    EXPECT_EQ(t.Log().find("Recording again"), std::string::npos) << t.Log();
    // The folder comes back once the clock has passed the time of the last scan stored.
    const std::optional<TLocalMs> stored = next_file_test::HeaderTime((moved / running).string());
    ASSERT_TRUE(stored);
    ASSERT_TRUE(marelog::testing::WaitUntil(
        [&] { return next_file_test::LocalNow().Ms > stored->Ms + 1990 + 200; },
        "the clock to pass the last scan stored"));
    fs::rename(moved, t.folder);
    ASSERT_TRUE(t.DriveUntil([&] { return t.Log().find("Recording again") != std::string::npos; },
                             "recording again"));
    const std::int32_t files = t.run->TestsFinished();
    const std::string status = t.run->StatusText();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->TestsFinished() > files; }, "the next file"));
    EXPECT_EQ(t.run->StatusText().find("Recording again"), std::string::npos)
        << t.run->StatusText();
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
    // The file recorded first after the gap: the earliest one named after the last one stored.
    const std::vector<std::string> sets = next_file_test::SetsWithScans(t.folder, kvx);
    const auto again = std::upper_bound(sets.begin(), sets.end(), running);
    ASSERT_NE(again, sets.end()) << "no file recorded after " << running;
    const std::optional<TLocalMs> first = next_file_test::HeaderTime((t.folder / *again).string());
    const std::optional<TLocalMs> before =
        next_file_test::HeaderTime((t.folder / running).string());
    ASSERT_TRUE(first && before);
    const TLocalMs last{before->Ms + 1990};
    // Times dated back from a count of scans taken by a test's steps, not by a board's clock, may
    // come out a few milliseconds apart the wrong way round: the gap is then none, as after a
    // clock set back.
    const std::int64_t gap = std::max<std::int64_t>(0, first->Ms - last.Ms);
    const bool withDate =
        first->Day() != last.Day() || first->Day() != next_file_test::LocalNow().Day();
    const std::string line = "Recording again from " + first->Text(withDate) +
                             "; nothing recorded from " + last.Text(withDate) + ", " +
                             next_file_test::GapText(gap);
    const std::string log = t.Log();
    EXPECT_EQ(next_file_test::Occurrences(log, ": Information: " + line + "\r\n"), 1u)
        << line << "\n"
        << log;
    EXPECT_EQ(next_file_test::Occurrences(log, "Recording again"), 1u) << log;
    EXPECT_EQ(status.rfind("Running Test. " + line, 0), 0u) << status;
  }
}

// The line's times carry their date when the gap passed midnight or they are not of today's
// date; the gap is that of the moments, also across a change of the local time's offset.
TEST(AcquisitionNextFile, RecordingAgainTextGivesDatesAndTheGapOfTheMoments) {
  // 2026-06-15 00:00 local, in ms from 1899-12-30.
  const std::int64_t june15 = (46188LL) * 86400000;
  auto at = [](std::int64_t Day, int H, int M, int S, int Ms, std::int64_t Offset = 7200) {
    TScanTime t;
    t.LocalMs = Day + ((H * 60LL + M) * 60 + S) * 1000 + Ms;
    t.UtcOffsetSeconds = Offset;
    return t;
  };
  const std::int64_t day = 86400000;
  struct TCase {
    const char* name;
    TScanTime again, from;
    bool fromStart;
    TScanTime today;
    const char* line;
  };
  const TCase cases[] = {
      {"same day", at(june15, 21, 30, 15, 460), at(june15, 21, 29, 47, 470), false,
       at(june15, 21, 30, 16, 0),
       "Recording again from 21:30:15.460; nothing recorded from 21:29:47.470, 27.990 s"},
      {"over midnight", at(june15 + day, 0, 0, 10, 5), at(june15, 23, 59, 42, 0), false,
       at(june15 + day, 0, 0, 11, 0),
       "Recording again from 2026-06-16 00:00:10.005; nothing recorded from 2026-06-15 "
       "23:59:42.000, 28.005 s"},
      {"an earlier day", at(june15, 8, 0, 0, 0), at(june15, 7, 0, 0, 0), false,
       at(june15 + day, 1, 0, 0, 0),
       "Recording again from 2026-06-15 08:00:00.000; nothing recorded from 2026-06-15 "
       "07:00:00.000, "
       "3600.000 s (1 h 0 min 0 s)"},
      {"from the series' start", at(june15, 10, 2, 5, 10), at(june15, 10, 0, 0, 0), true,
       at(june15, 10, 2, 6, 0),
       "Recording again from 10:02:05.010; nothing recorded from 10:00:00.000 (the series' start), "
       "125.010 s (2 min 5 s)"},
      // Summer time ends at 03:00 local: the clock goes back to 02:00; 02:59:55 then 02:00:05 is
      // a gap of 10 s.
      {"the clock set back", at(june15, 2, 0, 5, 0, 3600), at(june15, 2, 59, 55, 0, 7200), false,
       at(june15, 2, 0, 6, 0, 3600),
       "Recording again from 02:00:05.000; nothing recorded from 02:59:55.000, 10.000 s"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordingAgainText(c.again, c.from, c.fromStart, c.today), c.line);
  }
}

namespace next_file_test {

// A mail sender that fails with failWith (set under m) while it is not empty: it keeps the body
// of every notice tried and of every notice sent.
struct TScriptedMail : TEMailSender {
  std::mutex m;
  std::string failWith;
  std::vector<std::vector<std::string>> tries;  // the bodies, in order
  std::vector<std::vector<std::string>> sent;   // of those, the bodies sent
  void SendEMail(const std::string& To, const std::string& Subject,
                 const std::vector<std::string>& Body, bool& Error) override {
    Error = !SendEMailTellingWhy(To, Subject, Body).empty();
  }
  std::string SendEMailTellingWhy(const std::string&, const std::string&,
                                  const std::vector<std::string>& Body) override {
    const std::lock_guard<std::mutex> lock(m);
    tries.push_back(Body);
    if (failWith.empty()) sent.push_back(Body);
    return failWith;
  }
  std::size_t Tries() {
    const std::lock_guard<std::mutex> lock(m);
    return tries.size();
  }
};

// A continuous series whose notices of critical errors go to lab@example.org through Mail.
std::unique_ptr<TSeries> SeriesNotifyingThrough(TEMailSender& Mail) {
  TEMailSender* const before = DefaultEMailSender();
  SetDefaultEMailSender(&Mail);
  auto t = std::make_unique<TSeries>(0, false, 50ms);
  SetDefaultEMailSender(before);
  t->cfg.ContinousSendErrorEMail = true;
  t->cfg.ContinousEMailAddress = "lab@example.org";
  return t;
}

}  // namespace next_file_test

// The notices of critical errors cannot be sent: the log tells it once for each reason, and the
// lines wait for the mail that goes out once the sender works again.
TEST(AcquisitionNextFile, ANoticeThatCannotBeSentIsToldInTheLogOnceForEachReason) {
  next_file_test::TScriptedMail mail;
  mail.failWith = "sendmail exited with code 75: queue deferred";
  const auto series = next_file_test::SeriesNotifyingThrough(mail);
  next_file_test::TSeries& t = *series;
  const fs::path moved = t.dir / "moved";
  ASSERT_TRUE(next_file_test::StartAndMoveTheFolderAway(t, moved));
  const std::string told = ": Warning: Error sending e-mail to lab@example.org: ";
  ASSERT_GE(mail.Tries(), 3u);
  EXPECT_EQ(next_file_test::Occurrences(t.Log(), told), 1u) << t.Log();
  EXPECT_NE(t.Log().find(told + mail.failWith + "; "), std::string::npos) << t.Log();
  // Another reason is told once more.
  {
    const std::lock_guard<std::mutex> lock(mail.m);
    mail.failWith = "No mail program (sendmail) found";
  }
  std::size_t tries = mail.Tries();
  ASSERT_TRUE(t.DriveUntil([&] { return mail.Tries() >= tries + 2; }, "two more notices"));
  EXPECT_EQ(next_file_test::Occurrences(t.Log(), told), 2u) << t.Log();
  EXPECT_NE(t.Log().find(told + "No mail program (sendmail) found; "), std::string::npos);
  // The sender works again: the next notice holds every line since the series' start.
  {
    const std::lock_guard<std::mutex> lock(mail.m);
    mail.failWith.clear();
  }
  tries = mail.Tries();
  ASSERT_TRUE(t.DriveUntil([&] { return mail.Tries() > tries; }, "a notice sent"));
  fs::rename(moved, t.folder);
  t.run->Stop();
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the run to go idle"));
  const std::string log = t.Log();
  EXPECT_EQ(next_file_test::Occurrences(log, told), 2u) << log;
  const std::lock_guard<std::mutex> lock(mail.m);
  const std::vector<std::string>& sent = mail.tries[tries];
  for (const std::string& line : sent) EXPECT_NE(log.find(line), std::string::npos) << line;
  // Every line of a notice that failed is in the one sent.
  for (std::size_t k = 0; k < tries; ++k) {
    ASSERT_LE(mail.tries[k].size(), sent.size());
    EXPECT_TRUE(std::equal(mail.tries[k].begin(), mail.tries[k].end(), sent.begin())) << k;
  }
}

// A disk mounted on the log's folder while a series runs, and unmounted while the next runs (a
// tmpfs of its own bound at the folder, in a private mount namespace): the series that loses its
// log's folder writes nothing beneath or above the mount and tells at its end how many lines the
// log lacks and why; the next series takes the folder as it is at its start, with the lines the
// earlier one could not write before its header; lines given while its own folder is away are
// written once it is back.
TEST(AcquisitionNextFile, ALogFolderRemountedUnderARunningSeriesTakesTheNextSeries) {
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    next_file_test::TSeries t(0, false, 50ms);
    const fs::path logs = t.dir / "logs";
    const fs::path store = t.dir / "store";
    fs::create_directories(logs);
    fs::create_directories(store);
    t.cfg.LogFileName = (logs / "log.txt").string();
    ASSERT_EQ(::mount("tmpfs", store.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    auto attach = [&] { return ::mount(store.c_str(), logs.c_str(), nullptr, MS_BIND, nullptr); };
    auto drive = [&](std::int64_t Scans) {
      return t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= Scans; }, "scans");
    };
    ASSERT_TRUE(t.StartSplittingSeries());
    ASSERT_TRUE(drive(50));
    ASSERT_EQ(attach(), 0) << std::strerror(errno);
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the first series to end"));
    const std::string lacks = " not in the log file " + t.cfg.LogFileName + ": the log's folder " +
                              logs.string() + " is now on another disk";
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_NE(t.prompt.Messages.back().find(lacks), std::string::npos) << t.prompt.Messages.back();
    EXPECT_NE(t.run->StatusText().find(lacks), std::string::npos) << t.run->StatusText();
    const std::size_t kept = acquisition_log::KeptLines(t.cfg.LogFileName);
    EXPECT_GE(kept, 4u) << "the series' closing lines at least";
    EXPECT_EQ(next_file_test::Entries(logs), std::vector<std::string>{}) << "nothing on the disk";

    // The next series starts on the disk now mounted there.
    t.prompt.Clear();
    ASSERT_TRUE(t.StartSplittingSeries());
    EXPECT_FALSE(t.prompt.Saw("Invalid log file"));
    std::string log = t.Log();
    const std::size_t stopped = log.find("MODE STOPPED");
    const std::size_t started = log.find("MODE STARTED ON");
    ASSERT_NE(stopped, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_LT(stopped, started);
    EXPECT_NE(log.find("Warning: The " + std::to_string(kept) +
                       " lines before this series' start are of an earlier series"),
              std::string::npos)
        << log;
    EXPECT_EQ(acquisition_log::KeptLines(t.cfg.LogFileName), 0u);

    // Its disk goes away and comes back while it runs.
    ASSERT_TRUE(drive(50));
    ASSERT_EQ(::umount2(logs.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    std::string why;
    EXPECT_FALSE(acquisition_log::AppendLines(t.cfg.LogFileName, {"while the disk is away"},
                                              acquisition_log::TOnFailure::Keep, &why));
    EXPECT_EQ(why, "the log's folder " + logs.string() + " is now on another disk");
    ASSERT_TRUE(drive(150));
    ASSERT_EQ(attach(), 0) << std::strerror(errno);
    t.prompt.Clear();
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the second series to end"));
    EXPECT_EQ(acquisition_log::KeptLines(t.cfg.LogFileName), 0u);
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back().find("not in the log file"), std::string::npos)
        << t.prompt.Messages.back();
    log = t.Log();
    const std::size_t away = log.find("while the disk is away\r\n");
    ASSERT_NE(away, std::string::npos) << log;
    EXPECT_LT(log.find("MODE STARTED ON"), away);
    EXPECT_LT(away, log.rfind("MODE STOPPED"));
    ASSERT_EQ(::umount2(logs.c_str(), MNT_DETACH), 0);
    // Beneath the disk: the first series' header only.
    const std::string beneath = t.Log();
    EXPECT_NE(beneath.find("MODE STARTED ON"), std::string::npos) << beneath;
    EXPECT_EQ(beneath.find("MODE STOPPED"), std::string::npos) << beneath;
    EXPECT_EQ(beneath.find("while the disk is away"), std::string::npos) << beneath;
    ::umount2(store.c_str(), MNT_DETACH);
  });
  if (refused) GTEST_SKIP() << *refused;
}

namespace next_file_test {

// A series whose log lies on a disk of its own (a tmpfs bound at the log's folder, in a private
// mount namespace): Attach mounts it there, Detach unmounts it.
struct TLogDisk {
  TSeries& t;
  fs::path logs;
  fs::path store;
  explicit TLogDisk(TSeries& Series) : t(Series), logs(t.dir / "logs"), store(t.dir / "store") {
    fs::create_directories(logs);
    fs::create_directories(store);
    t.cfg.LogFileName = (logs / "log.txt").string();
  }
  ::testing::AssertionResult Mount() {
    if (::mount("tmpfs", store.c_str(), "tmpfs", 0, "size=1m") != 0)
      return ::testing::AssertionFailure() << "tmpfs: " << std::strerror(errno);
    return Attach();
  }
  ::testing::AssertionResult Attach() {
    if (::mount(store.c_str(), logs.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return ::testing::AssertionFailure() << "bind: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Detach() {
    if (::umount2(logs.c_str(), MNT_DETACH) != 0)
      return ::testing::AssertionFailure() << "umount: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
  }
  ~TLogDisk() {
    ::umount2(logs.c_str(), MNT_DETACH);
    ::umount2(store.c_str(), MNT_DETACH);
  }
};

}  // namespace next_file_test

// A series loses its log's disk (unmounted) while its data folder is away too: its critical
// errors, its "Recording again" line, "Files of the series" and its closing block wait, and the
// closing box and the status say so. With the disk back and no new series, the lines go in: at
// the run's next try, or at the latest at the program's end; the status then no longer tells
// them.
TEST(AcquisitionNextFile, LinesHeldWhileTheLogsDiskWasAwayGoInOnceItIsBackWithoutANewSeries) {
  enum class TWhen { NextTry, ProgramEnd };
  for (const TWhen when : {TWhen::NextTry, TWhen::ProgramEnd}) {
    SCOPED_TRACE(when == TWhen::NextTry ? "the run's next try" : "the program's end");
    const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
      next_file_test::TSeries t(0, false, 50ms);
      next_file_test::TLogDisk disk(t);
      ASSERT_TRUE(disk.Mount());
      const fs::path moved = t.dir / "moved";
      ASSERT_TRUE(next_file_test::StartAndMoveTheFolderAway(t, moved));
      ASSERT_TRUE(disk.Detach());
      const std::int32_t errors = t.run->NoCriticalErrors();
      const std::int32_t tests = t.run->TestsFinished();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->TestsFinished() >= tests + 2; }, "two tries"));
      fs::rename(moved, t.folder);
      ASSERT_TRUE(t.DriveUntil(
          [&] { return t.run->StatusText().find("Recording again") != std::string::npos; },
          "recording again"));
      t.run->Stop();
      ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the series to end"));
      const std::int32_t held = t.run->NoCriticalErrors() - errors;
      ASSERT_GE(held, 2);
      const std::string lacks = " not in the log file " + t.cfg.LogFileName +
                                ": the log's folder " + disk.logs.string() +
                                " is now on another disk";
      ASSERT_FALSE(t.prompt.Messages.empty());
      EXPECT_NE(t.prompt.Messages.back().find(lacks), std::string::npos)
          << t.prompt.Messages.back();
      EXPECT_NE(t.run->StatusText().find(lacks), std::string::npos) << t.run->StatusText();
      const std::string before = t.Log();
      EXPECT_EQ(before.find("MODE STOPPED"), std::string::npos) << "beneath the disk: " << before;

      ASSERT_TRUE(disk.Attach());
      const auto closed = [&] { return t.Log().find("MODE STOPPED") != std::string::npos; };
      if (when == TWhen::NextTry) {
        EXPECT_TRUE(t.TickUntil(closed, "the held lines in the log"));
        EXPECT_TRUE(t.TickUntil(
            [&] { return t.run->StatusText().find("not in the log file") == std::string::npos; },
            "the status to no longer tell the lines"));
        EXPECT_EQ(t.run->StatusText().rfind("Sampling aborted by user", 0), 0u)
            << t.run->StatusText();
      } else {
        EXPECT_FALSE(closed()) << "written before the end";
        const std::vector<acquisition_log::TLeftBehindLog> left =
            acquisition_log::WriteLeftBehindBeforeExit(std::chrono::seconds(60));
        EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                                 [&](const auto& l) { return l.FileName == t.cfg.LogFileName; }));
      }
      const std::string log = t.Log();
      EXPECT_EQ(acquisition_log::KeptLines(t.cfg.LogFileName), 0u);
      EXPECT_EQ(next_file_test::Occurrences(log, "Recording again from "), 1u) << log;
      EXPECT_EQ(next_file_test::Occurrences(log, "Files of the series: "), 1u) << log;
      EXPECT_EQ(next_file_test::Occurrences(log, "MODE STOPPED"), 1u) << log;
      EXPECT_EQ(next_file_test::Occurrences(log, ": Critical Error: "),
                static_cast<std::size_t>(t.run->NoCriticalErrors()))
          << log;
      EXPECT_LT(log.find("Recording again from "), log.find("Files of the series: "));
      EXPECT_LT(log.find("Files of the series: "), log.find("MODE STOPPED"));
    });
    if (refused) GTEST_SKIP() << *refused;
  }
}

// The log's disk is unmounted, mounted again (the messages that waited are written) and
// unmounted again: Stop's box and the status name only the messages the log lacks.
TEST(AcquisitionNextFile, TheBoxNamesOnlyTheMessagesTheLogLacksAfterItsDiskCameAndWent) {
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    next_file_test::TSeries t(0, false, 50ms);
    next_file_test::TLogDisk disk(t);
    ASSERT_TRUE(disk.Mount());
    ASSERT_TRUE(t.StartSplittingSeries());
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
    const std::string first = "the first message while the log's disk is away";
    const std::string second = "the second message while the log's disk is away";
    ASSERT_TRUE(disk.Detach());
    t.run->ShowOrLogMessage(false, first, TPromptKind::Error, TPromptButtons::OK);
    ASSERT_TRUE(disk.Attach());
    // The next line written puts the waiting one in before it.
    t.run->ShowOrLogMessage(false, "a message while the log's disk is back", TPromptKind::Error,
                            TPromptButtons::OK);
    ASSERT_NE(t.Log().find(first), std::string::npos) << t.Log();
    ASSERT_TRUE(disk.Detach());
    t.run->ShowOrLogMessage(false, second, TPromptKind::Error, TPromptButtons::OK);
    t.prompt.Clear();
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the series to end"));
    ASSERT_FALSE(t.prompt.Messages.empty());
    const std::string box = t.prompt.Messages.back();
    EXPECT_NE(box.find("But the log file could not be written; not in it: " + second),
              std::string::npos)
        << box;
    EXPECT_EQ(box.find(first), std::string::npos) << box;
    EXPECT_NE(t.run->StatusText().find("not in it: " + second), std::string::npos)
        << t.run->StatusText();
    EXPECT_EQ(t.run->StatusText().find(first), std::string::npos) << t.run->StatusText();
  });
  if (refused) GTEST_SKIP() << *refused;
}

// The window starts every series on one run. A sender that fails tells its failure in each
// series' log (once for each reason); the critical errors that waited go with the next notice
// sent, whichever series sends it.
TEST(AcquisitionNextFile, EachSeriesTellsItsFailedNoticesAndWaitingErrorsGoWithTheNextSent) {
  next_file_test::TScriptedMail mail;
  mail.failWith = "sendmail exited with code 75: queue deferred";
  const auto series = next_file_test::SeriesNotifyingThrough(mail);
  next_file_test::TSeries& t = *series;
  t.cfg.ContinousMinDurationBetweenMails = 0.0;
  const std::string told =
      ": Warning: Error sending e-mail to lab@example.org: sendmail exited with code 75";
  std::vector<std::string> errors;
  for (int series = 1; series <= 2; ++series) {
    SCOPED_TRACE("series " + std::to_string(series));
    const std::size_t from = t.Log().size();
    ASSERT_TRUE(t.StartSplittingSeries());
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
    for (int k = 1; k <= 2; ++k) {
      errors.push_back("error " + std::to_string(k) + " of series " + std::to_string(series));
      t.run->ShowOrLogMessage(false, errors.back(), TPromptKind::Error, TPromptButtons::OK);
    }
    t.run->Stop();
    ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the series to end"));
    const std::string log = t.Log().substr(from);
    EXPECT_EQ(next_file_test::Occurrences(log, told), 1u) << log;
  }
  {
    const std::lock_guard<std::mutex> lock(mail.m);
    ASSERT_TRUE(mail.sent.empty());
    mail.failWith.clear();
  }
  // A third series sends: its notice holds the errors of both earlier series.
  ASSERT_TRUE(t.StartSplittingSeries());
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->State().ReadSampleNo() >= 50; }, "scan 50"));
  t.run->ShowOrLogMessage(false, "error of series 3", TPromptKind::Error, TPromptButtons::OK);
  t.run->Stop();
  ASSERT_TRUE(t.DriveUntil([&] { return t.run->Idle(); }, "the series to end"));
  const std::lock_guard<std::mutex> lock(mail.m);
  ASSERT_FALSE(mail.sent.empty());
  const std::vector<std::string>& notice = mail.sent.front();
  for (const std::string& error : errors) {
    EXPECT_TRUE(std::any_of(notice.begin(), notice.end(), [&](const std::string& line) {
      return line.find(": Critical Error: " + error) != std::string::npos;
    })) << error;
  }
  // Sent once: the next notice holds only what came after it.
  for (std::size_t k = 1; k < mail.sent.size(); ++k) {
    for (const std::string& line : mail.sent[k])
      EXPECT_EQ(line.find("of series 1"), std::string::npos) << line;
  }
}
