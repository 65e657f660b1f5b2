// The acquisition log while it cannot be written: the bound of what it keeps, the exact count of
// what it dropped, a line cut short by a full disk, and a write that hangs.
#include "acquisition/acquisition_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testing/scoped_test_hook.h"
#include "testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// Line I of the test's lines: numbered, so that the file tells which ones it holds.
std::string NumberedLine(std::size_t I) {
  char number[16];
  std::snprintf(number, sizeof number, "%06zu", I);
  return std::string("2026-12-27 08:19:24: Information: line ") + number +
         " of a log whose folder is gone for a while";
}

// The log's lines, without their CR LF.
std::vector<std::string> FileLines(const fs::path& File) {
  const std::string bytes = ReadFileBytes(File);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(from));
      break;
    }
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

std::string DroppedWarningText(std::size_t N) {
  return ": Warning: " + std::to_string(N) +
         " older lines of this log could not be written and were dropped";
}

// A log folder that is a plain file for a while (the open of the log fails), then a folder
// again: every line given meanwhile is in the log or counted in its warning, the kept ones in
// their order right after the warning, within the bound; the count is the same whatever the
// lines per append.
TEST(AcquisitionLogKeeping, TheWarningCountsEveryDroppedLineAndTheKeptOnesFollowInOrder) {
  struct TCase {
    std::size_t PerAppend;
    std::size_t Appends;
  };
  for (const TCase c : {TCase{1, 30000}, TCase{50, 600}, TCase{1, 100}}) {
    SCOPED_TRACE(std::to_string(c.PerAppend) + " lines per append, " + std::to_string(c.Appends) +
                 " appends");
    TempDir dir;
    const fs::path folder = dir / "logs";
    const std::string log = (folder / "series.log").string();
    WriteFileBytes(folder, "a file where the log's folder should be");
    std::size_t given = 0;
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < c.Appends; ++a) {
      lines.clear();
      for (std::size_t k = 0; k < c.PerAppend; ++k) lines.push_back(NumberedLine(given++));
      ASSERT_FALSE(acquisition_log::AppendLines(log, lines));
    }
    EXPECT_EQ(acquisition_log::KeptLines(log), given);
    fs::remove(folder);
    ASSERT_TRUE(acquisition_log::AppendLines(log, {"last"}));
    EXPECT_EQ(acquisition_log::KeptLines(log), 0u);
    const std::vector<std::string> file = FileLines(log);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file.back(), "last");
    // The warning, when lines were dropped, stands first and counts exactly those not in the
    // file.
    const bool warned = file[0].find("older lines of this log") != std::string::npos;
    const std::size_t first = warned ? 1 : 0;  // the first kept line
    const std::size_t kept = file.size() - 1 - first;
    EXPECT_EQ(warned, kept < given);
    if (warned) {
      EXPECT_NE(file[0].find(DroppedWarningText(given - kept)), std::string::npos) << file[0];
    }
    for (std::size_t i = 0; i < kept; ++i) {
      ASSERT_EQ(file[first + i], NumberedLine(given - kept + i)) << "kept line " << i;
    }
    // What was kept in memory stays within its bound, and the bound keeps about 1 MB.
    std::size_t keptBytes = 0;
    for (std::size_t i = 0; i < kept; ++i) keptBytes += file[first + i].size() + 2;
    EXPECT_LE(keptBytes, acquisition_log::kKeptBytes + acquisition_log::kKeptBytes / 4);
    if (kept < given) {
      EXPECT_GE(keptBytes + NumberedLine(0).size() + 2, acquisition_log::kKeptBytes);
    }
  }
}

// A full disk for the log's writes: at most Room more bytes go into the file, then ENOSPC.
struct TFullDisk {
  std::size_t Room = 0;
  bool Full = false;
  const TScopedTestHook<acquisition_log::TWriteHook> Write{
      acquisition_log::WriteFunction(), [this](int Fd, const void* Bytes, std::size_t Count) {
        if (!Full) return ::write(Fd, Bytes, Count);
        if (Room == 0) {
          errno = ENOSPC;
          return ssize_t{-1};
        }
        const ssize_t n = ::write(Fd, Bytes, std::min(Count, Room));
        if (n > 0) Room -= static_cast<std::size_t>(n);
        return n;
      }};
};

// A line cut short by a full disk: the next write completes it where nothing came after it, and
// otherwise ends the fragment before anything of ours follows; a warning never joins it.
TEST(AcquisitionLogKeeping, ALineCutShortIsCompletedOrEndedBeforeAnythingFollows) {
  enum class TMeanwhile { Nothing, OtherWriterEndsItsLine, OtherWriterLeavesItOpen, FolderAway };
  struct TCase {
    const char* Name;
    TMeanwhile Meanwhile;
    const char* Expected;  // the file after "last" (not for FolderAway: see below)
  };
  const TCase cases[] = {
      {"nothing came after it", TMeanwhile::Nothing, "first\r\nsecond line\r\nlast\r\n"},
      {"another program ended a line after it", TMeanwhile::OtherWriterEndsItsLine,
       "first\r\nsecoother\r\nsecond line\r\nlast\r\n"},
      {"another program's text without an end after it", TMeanwhile::OtherWriterLeavesItOpen,
       "first\r\nsecoother\r\nsecond line\r\nlast\r\n"},
      {"the folder was away until the cut line was dropped", TMeanwhile::FolderAway, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const fs::path folder = dir / "logs";
    const std::string log = (folder / "series.log").string();
    TFullDisk disk;
    ASSERT_TRUE(acquisition_log::AppendLines(log, {"first"}));
    disk.Full = true;
    disk.Room = 4;
    EXPECT_FALSE(acquisition_log::AppendLines(log, {"second line"}));
    EXPECT_EQ(ReadFileBytes(log), "first\r\nseco");
    EXPECT_EQ(acquisition_log::KeptLines(log), 1u);
    disk.Full = false;
    std::size_t given = 0;
    switch (c.Meanwhile) {
      case TMeanwhile::Nothing:
        break;
      case TMeanwhile::OtherWriterEndsItsLine:
      case TMeanwhile::OtherWriterLeavesItOpen: {
        std::FILE* f = std::fopen(log.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fputs(c.Meanwhile == TMeanwhile::OtherWriterEndsItsLine ? "other\r\n" : "other", f);
        std::fclose(f);
        break;
      }
      case TMeanwhile::FolderAway:
        fs::rename(folder, dir / "away");
        WriteFileBytes(folder, "file");
        for (; given < 20000; ++given) {
          ASSERT_FALSE(acquisition_log::AppendLines(log, {NumberedLine(given)}));
        }
        fs::remove(folder);
        fs::rename(dir / "away", folder);
        break;
    }
    ASSERT_TRUE(acquisition_log::AppendLines(log, {"last"}));
    if (c.Meanwhile == TMeanwhile::FolderAway) {
      // The cut line was the oldest kept, so it went first: its fragment is ended, the warning
      // counts it too, and the kept lines follow.
      const std::vector<std::string> file = FileLines(log);
      ASSERT_GE(file.size(), 5u);
      EXPECT_EQ(file[0], "first");
      EXPECT_EQ(file[1], "seco");
      const std::size_t kept = file.size() - 4;
      ASSERT_LT(kept, given);
      EXPECT_NE(file[2].find(DroppedWarningText(1 + given - kept)), std::string::npos) << file[2];
      EXPECT_EQ(file[3], NumberedLine(given - kept));
      EXPECT_EQ(file[file.size() - 2], NumberedLine(given - 1));
      EXPECT_EQ(file.back(), "last");
    } else {
      EXPECT_EQ(ReadFileBytes(log), c.Expected);
    }
    EXPECT_EQ(acquisition_log::KeptLines(log), 0u);
  }
}

// A log on a FIFO that nobody reads: its open hangs as a write to a stalled share does. The
// threads that log are held no longer than the log's wait, and not at all once the write hangs
// longer, nor is the program's end; another log goes on meanwhile; the lines reach the file in
// their order once it is read.
TEST(AcquisitionLogKeeping, AHungWriteHoldsNoThreadBeyondTheWait) {
  TempDir dir;
  const std::string fifo = (dir / "stalled.log").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // Whatever happens, the hung writer is let go at the end (a reader opens the FIFO).
  int reader = -1;
  struct TRelease {
    const std::string& Fifo;
    int& Reader;
    ~TRelease() {
      if (Reader < 0) Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
      if (Reader < 0) return;
      char buffer[4096];
      marelog::testing::WaitUntil(
          [&] {
            while (::read(Reader, buffer, sizeof buffer) > 0) {
            }
            return acquisition_log::KeptLines(Fifo) == 0;
          },
          "the hung writer to be let go", std::chrono::seconds(30));
      ::close(Reader);
    }
  } release{fifo, reader};
  auto first =
      std::async(std::launch::async, [&] { return acquisition_log::AppendLines(fifo, {"one"}); });
  ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "an append to a hung log did not return";
  EXPECT_FALSE(first.get());
  // Lines given meanwhile wait in memory, within the bound, and are counted exactly.
  constexpr std::size_t kMore = 20000;
  auto more = std::async(std::launch::async, [&] {
    bool any = false;
    for (std::size_t i = 0; i < kMore; ++i)
      any = acquisition_log::AppendLines(fifo, {NumberedLine(i)}) || any;
    return any;
  });
  ASSERT_EQ(more.wait_for(std::chrono::seconds(120)), std::future_status::ready)
      << "appends to a log whose write hangs waited for it";
  EXPECT_FALSE(more.get());
  EXPECT_EQ(acquisition_log::KeptLines(fifo), 1 + kMore);
  // The program's end does not wait for the hung write either: it names the log.
  auto end = std::async(std::launch::async, [] {
    return acquisition_log::WriteLeftBehindBeforeExit(std::chrono::minutes(30));
  });
  if (end.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "the program's end waited for a hung write";
    // Read the FIFO until the end gives up waiting.
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    char buffer[65536];
    marelog::testing::WaitUntil(
        [&] {
          while (reader >= 0 && ::read(reader, buffer, sizeof buffer) > 0) {
          }
          return end.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
        },
        "the program's end", std::chrono::seconds(120));
    return;
  }
  const std::vector<acquisition_log::TLeftBehindLog> left = end.get();
  EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                          [&](const auto& l) { return l.FileName == fifo && l.Lines > 0; }));
  const std::string other = (dir / "other.log").string();
  EXPECT_TRUE(acquisition_log::AppendLines(other, {"meanwhile"}));
  EXPECT_EQ(ReadFileBytes(other), "meanwhile\r\n");
  // Read: the writer's open returns and the lines come in their order, the count of those
  // dropped before the ones kept.
  reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  std::string got;
  const auto drain = [&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
  };
  ASSERT_TRUE(marelog::testing::WaitUntil(
      [&] {
        drain();
        return acquisition_log::KeptLines(fifo) == 0;
      },
      "the lines through the FIFO", std::chrono::seconds(60)));
  drain();
  const fs::path copy = dir / "got.log";
  WriteFileBytes(copy, got);
  const std::vector<std::string> file = FileLines(copy);
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file[0], "one");
  const std::size_t kept = file.size() - 2;
  ASSERT_LT(kept, kMore);
  EXPECT_NE(file[1].find(DroppedWarningText(kMore - kept)), std::string::npos) << file[1];
  std::size_t keptBytes = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    ASSERT_EQ(file[2 + i], NumberedLine(kMore - kept + i)) << "kept line " << i;
    keptBytes += file[2 + i].size() + 2;
  }
  EXPECT_LE(keptBytes, acquisition_log::kKeptBytes + acquisition_log::kKeptBytes / 4);
}

}  // namespace

// What a series' end tells as missing from its log: lines whose append still waits for its write
// (another thread's, in work) are on their way and not missing; once that append has stopped
// waiting without its write, its lines are.
TEST(AcquisitionLogKeeping, LinesOnTheirWayAreNotLeftBehind) {
  TempDir dir;
  const std::string log = (dir / "series.log").string();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  const TScopedTestHook hanging(acquisition_log::WriteFunction(),
                                [&](int Fd, const void* Bytes, std::size_t Count) {
                                  if (first.exchange(false)) {
                                    entered.set_value();
                                    released.wait();
                                  }
                                  return ::write(Fd, Bytes, Count);
                                });
  struct TRestore {
    std::promise<void>& Release;
    ~TRestore() {
      try {
        Release.set_value();
      } catch (const std::future_error&) {
      }
    }
  } restore{release};
  // The append waits until at least a wait's length after this moment.
  const auto start = std::chrono::steady_clock::now();
  auto append = std::async(std::launch::async, [&] {
    return acquisition_log::AppendLines(log, {"a", "b", "c"});
  });
  entered.get_future().wait();
  const std::size_t left = acquisition_log::LinesLeftBehind(log);
  if (std::chrono::steady_clock::now() - start < acquisition_log::kWriteWait)
    EXPECT_EQ(left, 0u) << "lines of an append that still waits for its write";
  EXPECT_EQ(acquisition_log::KeptLines(log), 3u);
  ASSERT_EQ(append.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(append.get());  // its wait ended before the write did
  EXPECT_EQ(acquisition_log::LinesLeftBehind(log), 3u);
  release.set_value();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return acquisition_log::KeptLines(log) == 0; },
                                          "the write to end", std::chrono::seconds(60)));
  EXPECT_EQ(acquisition_log::LinesLeftBehind(log), 0u);
  EXPECT_EQ(ReadFileBytes(log), "a\r\nb\r\nc\r\n");
}

// Lines kept while a series' log folder was moved away are written without a new append once
// the folder is back: when the log is asked again, or by the program's end. Such a write makes
// no folder; what still cannot be written is told with its count and reason. Each append's
// ticket tells whether its lines are in the file now.
TEST(AcquisitionLogKeeping, LinesLeftBehindGoInWhenAskedAgainOrAtTheEnd) {
  enum class TAsk { Again, AtTheEnd };
  for (const TAsk ask : {TAsk::Again, TAsk::AtTheEnd}) {
    SCOPED_TRACE(ask == TAsk::Again ? "asked again" : "at the program's end");
    TempDir dir;
    const fs::path folder = dir / "logs";
    fs::create_directories(folder);
    const std::string log = (folder / "series.log").string();
    acquisition_log::NewSeries(log);
    std::uint64_t first = 0;
    ASSERT_TRUE(acquisition_log::AppendLines(log, {"first"}, acquisition_log::TOnFailure::Keep,
                                             nullptr, &first));
    EXPECT_FALSE(acquisition_log::LeftOut(log, first));
    fs::rename(folder, dir / "away");
    std::uint64_t held = 0;
    ASSERT_FALSE(acquisition_log::AppendLines(log, {"held 1", "held 2"},
                                              acquisition_log::TOnFailure::Keep, nullptr, &held));
    EXPECT_TRUE(acquisition_log::LeftOut(log, held));
    // Nothing is written, and no folder made, while the folder is away.
    acquisition_log::WriteLeftBehind(log);
    const std::vector<acquisition_log::TLeftBehindLog> away =
        acquisition_log::WriteLeftBehindBeforeExit(std::chrono::seconds(60));
    const auto ours =
        std::find_if(away.begin(), away.end(), [&](const auto& l) { return l.FileName == log; });
    ASSERT_NE(ours, away.end());
    EXPECT_EQ(ours->Lines, 2u);
    EXPECT_EQ(ours->Reason, "the log's folder " + folder.string() + " no longer exists");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(acquisition_log::LinesLeftBehind(log), 2u);

    fs::rename(dir / "away", folder);
    if (ask == TAsk::Again) {
      acquisition_log::WriteLeftBehind(log);
      EXPECT_TRUE(
          marelog::testing::WaitUntil([&] { return acquisition_log::LinesLeftBehind(log) == 0; },
                                      "the held lines written", std::chrono::seconds(60)));
    } else {
      const std::vector<acquisition_log::TLeftBehindLog> left =
          acquisition_log::WriteLeftBehindBeforeExit(std::chrono::seconds(60));
      EXPECT_TRUE(
          std::none_of(left.begin(), left.end(), [&](const auto& l) { return l.FileName == log; }));
    }
    EXPECT_EQ(ReadFileBytes(log), "first\r\nheld 1\r\nheld 2\r\n");
    EXPECT_FALSE(acquisition_log::LeftOut(log, held));
  }
}

// The ticket of an append whose lines a long failure dropped stays left out after the log is
// written again: the file only counts them.
TEST(AcquisitionLogKeeping, ADroppedAppendStaysLeftOut) {
  TempDir dir;
  const fs::path folder = dir / "logs";
  const std::string log = (folder / "series.log").string();
  WriteFileBytes(folder, "a file where the log's folder should be");
  std::uint64_t oldest = 0;
  ASSERT_FALSE(acquisition_log::AppendLines(log, {NumberedLine(0)},
                                            acquisition_log::TOnFailure::Keep, nullptr, &oldest));
  std::uint64_t latest = 0;
  for (std::size_t i = 1; i < 30000; ++i) {
    ASSERT_FALSE(acquisition_log::AppendLines(log, {NumberedLine(i)},
                                              acquisition_log::TOnFailure::Keep, nullptr, &latest));
  }
  fs::remove(folder);
  ASSERT_TRUE(acquisition_log::AppendLines(log, {"last"}));
  EXPECT_NE(ReadFileBytes(log).find("older lines of this log"), std::string::npos);
  EXPECT_TRUE(acquisition_log::LeftOut(log, oldest)) << "dropped";
  EXPECT_FALSE(acquisition_log::LeftOut(log, latest)) << "written";
}
