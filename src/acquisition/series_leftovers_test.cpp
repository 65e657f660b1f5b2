// What the start of a series does with what earlier series left in its folder: it removes only
// what this program is proven to have made and its writer has left (the writer is gone: no
// process holds the file), and names the rest in its log lines.
#include "acquisition/series_leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/ascii_header.h"
#include "testing/scoped_test_hook.h"
#include "testing/test_support.h"
#include "types/file_mark.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

using namespace std::chrono_literals;

std::string KvxHeaderDeclaring(std::int64_t Scans, int Channels) {
  std::string text = "Marelog 3.863\r\n";
  for (int c = 1; c <= Channels; ++c) {
    text += "Channel     " + std::to_string(c) + "   \r\n";
    text += "  Range  32768 = 10 N/Min/Max/Mean/Zero    " + std::to_string(Scans) + " 0 0 0 0\r\n";
  }
  return text;
}

// A text file's header that ends with its closing line: a file made ahead, without a scan.
std::string AsciiHeader() { return "Marelog 3.863\r\n" + kMarelogAsciiClosingLine + "\r\n"; }

// How a file of the table comes to be.
enum class TMaker {
  Plain,     // written by another program (or an older version of this one)
  Dead,      // made by a series writer in a process that was killed
  Live,      // made by a series writer in a process that runs on
  LiveHeld,  // made by another program and held by a live process (a writer's temporary file)
};

// A process that makes files as a series writer does (HoldSeriesFile on each) and waits, holding
// them, until it is killed.
class TWriterProcess {
 public:
  // Closed: the writer ends each file as its test ends (ReleaseSeriesFile) and holds it on.
  // Reserve: the room reserved beyond each file's end, as a writer of a file of planned length
  // reserves it (fallocate, the size kept).
  explicit TWriterProcess(const std::vector<std::pair<fs::path, std::string>>& Files, bool Mark,
                          bool Closed = false, off_t Reserve = 0) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      for (const auto& [file, bytes] : Files) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            (Reserve > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0,
                                        static_cast<off_t>(bytes.size()) + Reserve) != 0) ||
            !HoldSeriesFile(fd, Mark))
          ::_exit(1);
        if (Closed) ReleaseSeriesFile(fd);
      }
      const char c = 'r';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ready_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~TWriterProcess() { Kill(); }
  TWriterProcess(const TWriterProcess&) = delete;
  TWriterProcess& operator=(const TWriterProcess&) = delete;

  bool Ready() const { return ready_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

void MakeOld(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

std::string LineWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

}  // namespace

// The table of what stays and what goes: files without a scan go only when a series writer of
// this program made them and its process is gone; a live holder's files, files of other programs
// and copies of the program's files (times and mark kept) stay, and each is named. The atomic
// writer's temporary files go when nobody holds them; an older version's temporary name and a
// user's copies of a header stay, named.
TEST(SeriesLeftovers, OnlyFilesThisProgramMadeAndLeftGo) {
  TempDir dir;
  const fs::path folder = dir.path();
  struct TFile {
    const char* name;
    std::string bytes;
    TMaker maker;
    bool goes;
    const char* namedIn;  // the start of the log line that names it
  };
  const char* removed = "Removed what an earlier series left unfinished";
  const char* held = "Left as they are in %: files without a scan that a running program holds";
  const char* unproven = "Left as they are in %: files without a scan that this program cannot";
  const char* older = "Left as they are in %: files named as older versions named";
  const char* temporary =
      "Left as they are in %: files named as this program's temporary files that it cannot prove";
  const char* killedFile =
      "The data file %/200101-000016.dat of an earlier series was left unfinished";
  // A colleague's file in a shared folder can be made only by root; elsewhere the row is this
  // user's and goes.
  const bool root = ::geteuid() == 0;
  const std::vector<TFile> files = {
      // A set made ahead of its first scan, and two text files, of a killed writer.
      {"200101-000000.KVX", KvxHeaderDeclaring(0, 2), TMaker::Dead, true, removed},
      {"200101-000000.K01", "", TMaker::Dead, true, removed},
      {"200101-000000.K02", "", TMaker::Dead, true, removed},
      {"200101-000002.dat", AsciiHeader(), TMaker::Dead, true, removed},
      {"200101-000004_2.dat", "", TMaker::Dead, true, removed},
      // The same of a writer that waits for its first scan (an external clock).
      {"200101-000006.dat", AsciiHeader(), TMaker::Live, false, held},
      {"200101-000008.KVX", KvxHeaderDeclaring(0, 1), TMaker::Live, false, held},
      {"200101-000008.K01", "", TMaker::Live, false, nullptr},
      // Of another program, or an older version: nothing proves them this program's.
      {"200101-000010.dat", AsciiHeader(), TMaker::Plain, false, unproven},
      {"200101-000012.dat", "", TMaker::Plain, false, unproven},
      {"200101-000014.KVX", KvxHeaderDeclaring(0, 1), TMaker::Plain, false, unproven},
      {"200101-000014.K01", "", TMaker::Plain, false, nullptr},
      // Files with scans, and files that are no series' files.
      {"200101-000016.dat", AsciiHeader() + "  1.0  2.0\r\n", TMaker::Dead, false, killedFile},
      {"notes.dat", "", TMaker::Dead, false, nullptr},
      // Temporary files of the atomic writer: a killed one's, and one that a live writer holds.
      {".200101-000018.KVX.tmpAb12Cd", "half", TMaker::Dead, true, removed},
      {".200101-000020.KVX.tmpQw34Er", "half", TMaker::LiveHeld, false, nullptr},
      // A killed writer's file without a scan and its temporary file, both another user's.
      {"200101-000026.dat", AsciiHeader(), TMaker::Dead, !root, root ? unproven : removed},
      {".run7.KVX.tmpDraft9", "draft", TMaker::Dead, !root, root ? temporary : removed},
      // A user's hidden notes named as a temporary file: nothing proves them this program's.
      {".t001.KVX.tmp000001", "my notes", TMaker::Plain, false, temporary},
      // A user's copies of a header, named as older versions named their temporary files.
      {"t001.KVX", KvxHeaderDeclaring(5, 1), TMaker::Plain, false, nullptr},
      {"t001.KVX.backup", "copy", TMaker::Plain, false, older},
      {"t001.KVX.edited", "copy", TMaker::Plain, false, older},
      {"calib.KVX", KvxHeaderDeclaring(5, 1), TMaker::Plain, false, nullptr},
      {"calib.KVX.orig01", "copy", TMaker::Plain, false, older},
      {"notes.KVX.abc123", "no header beside it", TMaker::Plain, false, nullptr},
  };
  std::vector<std::pair<fs::path, std::string>> dead, live, liveHeld;
  for (const TFile& f : files) {
    const fs::path file = folder / f.name;
    if (f.maker == TMaker::Plain) WriteFileBytes(file, f.bytes);
    if (f.maker == TMaker::Dead) dead.emplace_back(file, f.bytes);
    if (f.maker == TMaker::Live) live.emplace_back(file, f.bytes);
    if (f.maker == TMaker::LiveHeld) liveHeld.emplace_back(file, f.bytes);
  }
  TWriterProcess killed(dead, true);
  ASSERT_TRUE(killed.Ready());
  killed.Kill();
  TWriterProcess running(live, true);
  ASSERT_TRUE(running.Ready());
  TWriterProcess holding(liveHeld, false);
  ASSERT_TRUE(holding.Ready());
  for (const TFile& f : files) MakeOld(folder / f.name);
  if (root) {
    for (const char* theirs : {"200101-000026.dat", ".run7.KVX.tmpDraft9"})
      ASSERT_EQ(::chown((folder / theirs).c_str(), 12345, 12345), 0);
  }
  // A copy of the killed writer's file, its times and its mark kept, is another file.
  const fs::path copy = folder / "200101-000022.dat";
  fs::copy_file(folder / "200101-000002.dat", copy);
  fs::last_write_time(copy, fs::last_write_time(folder / "200101-000002.dat"));
  char mark[128];
  const ssize_t n =
      ::getxattr((folder / "200101-000002.dat").c_str(), "user.marelog3.series", mark, sizeof mark);
  ASSERT_GT(n, 0) << "the killed writer's file carries no mark";
  ASSERT_EQ(::setxattr(copy.c_str(), "user.marelog3.series", mark, static_cast<size_t>(n), 0), 0);
  // The same of a killed writer's temporary file (cp -a of a header's temporary file).
  const fs::path tempCopy = folder / ".261201-120000.KVX.tmpAbC123";
  fs::copy_file(folder / ".200101-000018.KVX.tmpAb12Cd", tempCopy);
  const ssize_t tempMark = ::getxattr((folder / ".200101-000018.KVX.tmpAb12Cd").c_str(),
                                      "user.marelog3.series", mark, sizeof mark);
  ASSERT_GT(tempMark, 0);
  ASSERT_EQ(
      ::setxattr(tempCopy.c_str(), "user.marelog3.series", mark, static_cast<size_t>(tempMark), 0),
      0);
  MakeOld(tempCopy);

  const TSeriesLeftovers left = ClearSeriesLeftovers(folder.string(), true, true, false);

  auto line = [&](const char* start) {
    std::string text = start;
    if (const std::size_t at = text.find('%'); at != std::string::npos)
      text.replace(at, 1, folder.string());
    return LineWith(left.Lines, text);
  };
  for (const TFile& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fs::exists(folder / f.name), !f.goes);
    if (!f.goes) EXPECT_EQ(ReadFileBytes(folder / f.name), f.bytes);
    if (f.namedIn != nullptr) EXPECT_NE(line(f.namedIn).find(f.name), std::string::npos);
  }
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(line(unproven).find("200101-000022.dat"), std::string::npos);
  EXPECT_TRUE(fs::exists(tempCopy));
  EXPECT_NE(line(temporary).find(tempCopy.filename().string()), std::string::npos);
  std::size_t goes = 0;
  for (const TFile& f : files) goes += f.goes ? 1 : 0;
  EXPECT_EQ(left.Removed.size(), goes);
  // The live writer's files go once it is gone too.
  running.Kill();
  const TSeriesLeftovers later = ClearSeriesLeftovers(folder.string(), true, true, false);
  EXPECT_FALSE(fs::exists(folder / "200101-000006.dat"));
  EXPECT_FALSE(fs::exists(folder / "200101-000008.KVX"));
  EXPECT_FALSE(fs::exists(folder / "200101-000008.K01"));
  EXPECT_TRUE(fs::exists(folder / ".200101-000020.KVX.tmpQw34Er"));
}

// The sets of a killed series that hold scans are named, with the scans the header declares and
// the whole scans every channel file holds, and left exactly as they are; a finished set, and a
// set that a live writer holds, are not named.
TEST(SeriesLeftovers, SetsWithScansAreNamedAndLeftAsTheyAre) {
  TempDir dir;
  const fs::path folder = dir.path();
  const char* unfinished = "was left unfinished";
  const char* noArchive = "has no archive";
  struct TSet {
    const char* name;
    std::int64_t declared;
    std::vector<std::size_t> channelBytes;
    bool zipped;
    bool live;
    const char* told;   // how the line tells of it; null: no line
    std::int64_t held;  // the whole scans the line gives
  };
  const std::vector<TSet> sets = {
      // The header's last rewrite came before the first scan, or a second before the kill.
      {"200101-000000", 0, {1308, 1309}, false, false, unfinished, 654},
      {"200101-000002", 100, {400, 300}, false, false, unfinished, 150},
      // A header that declares more than its files hold.
      {"200101-000004", 5, {4}, false, false, unfinished, 2},
      // Finished: the header declares what the files hold, the archive is there.
      {"200101-000006", 300, {600, 600}, true, false, nullptr, 0},
      // Finished, but its archive is missing where the series zips.
      {"200101-000008", 300, {600}, false, false, noArchive, 300},
      // In work: a live writer holds it.
      {"200101-000010", 100, {800}, false, true, nullptr, 0},
  };
  std::vector<std::pair<fs::path, std::string>> live;
  for (const TSet& s : sets) {
    const fs::path header = folder / (std::string(s.name) + ".KVX");
    const std::string text =
        KvxHeaderDeclaring(s.declared, static_cast<int>(s.channelBytes.size()));
    std::vector<std::pair<fs::path, std::string>> files{{header, text}};
    for (std::size_t k = 0; k < s.channelBytes.size(); ++k)
      files.emplace_back(folder / (std::string(s.name) + ".K0" + std::to_string(k + 1)),
                         std::string(s.channelBytes[k], '\x01'));
    if (s.zipped) files.emplace_back(folder / (std::string(s.name) + ".zip"), "PK");
    for (const auto& [file, bytes] : files) {
      if (s.live) {
        live.emplace_back(file, bytes);
      } else {
        WriteFileBytes(file, bytes);
      }
    }
  }
  TWriterProcess writer(live, true);
  ASSERT_TRUE(writer.Ready());
  std::vector<std::pair<fs::path, std::string>> before;
  for (const auto& e : fs::directory_iterator(folder))
    before.emplace_back(e.path(), ReadFileBytes(e.path()));

  const TSeriesLeftovers left = ClearSeriesLeftovers(folder.string(), true, true, true);

  EXPECT_TRUE(left.Removed.empty());
  for (const auto& [file, bytes] : before) {
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(ReadFileBytes(file), bytes) << file;
  }
  std::size_t lines = 0;
  for (const TSet& s : sets) {
    SCOPED_TRACE(s.name);
    const std::string line = LineWith(
        left.Lines, "The data set " + (folder / (std::string(s.name) + ".KVX")).string() + " ");
    if (s.told == nullptr) {
      EXPECT_EQ(line, "");
      continue;
    }
    ++lines;
    EXPECT_EQ(line, "The data set " + (folder / (std::string(s.name) + ".KVX")).string() +
                        " of an earlier series " + s.told + ": its header declares " +
                        std::to_string(s.declared) + " scans, its channel files hold " +
                        std::to_string(s.held) + " whole scans; it is left as it is" +
                        (s.told == unfinished ? ", not zipped and not analysed" : ""));
  }
  EXPECT_EQ(left.Lines.size(), lines);
}

// Text data files with scans that series writers left: one whose writer was killed is named, with
// the scans its header's duration declares (where it has one) and the whole rows it holds, and
// left exactly as it is; one its writer closed (a test that ended), one a live writer holds, one
// of another program and a copy of a killed writer's file are not named.
TEST(SeriesLeftovers, TextFilesAKilledWriterLeftAreNamedWithTheirScans) {
  TempDir dir;
  const fs::path folder = dir.path();
  // Rows of about 20 bytes: 5,000 of them are more than one read of the count.
  const auto rows = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "  " + std::to_string(i) + ".00100  -1.23456\r\n";
    return text;
  };
  const auto header = [](const std::string& duration) {
    return "Marelog 3.863\r\nSample frequency: 1000 Hz\r\nSample duration: " + duration +
           "\r\n\r\n" + kMarelogAsciiClosingLine + "\r\n";
  };
  enum class TWriter { Killed, Closed, Live, Plain };
  struct TFile {
    const char* name;
    std::string bytes;
    TWriter writer;
    std::string told;  // after "The data file <file> of an earlier series was left unfinished: "
  };
  const std::vector<TFile> files = {
      // Killed a second after the header's last rewrite, with a row cut short.
      {"200101-000000.dat", header("4 s                     ") + rows(5000) + "  5000.0",
       TWriter::Killed, "its header declares 4000 scans, the file holds 5000 whole scans"},
      {"200101-000005.dat", header("0.5 s                   ") + rows(700), TWriter::Killed,
       "its header declares 500 scans, the file holds 700 whole scans"},
      // A test run till aborted declares no duration; a file without a header none either.
      {"200101-000010.dat", header("Run till aborted by user") + rows(12), TWriter::Killed,
       "the file holds 12 whole scans"},
      {"200101-000015_2.dat", rows(3), TWriter::Killed, "the file holds 3 whole scans"},
      {"200101-000020.dat", header("5 s                     ") + rows(5000), TWriter::Closed, ""},
      {"200101-000025.dat", header("1 s                     ") + rows(1500), TWriter::Live, ""},
      {"200101-000030.dat", header("1 s                     ") + rows(1500), TWriter::Plain, ""},
  };
  std::vector<std::pair<fs::path, std::string>> killed, closed, live;
  for (const TFile& f : files) {
    const fs::path file = folder / f.name;
    if (f.writer == TWriter::Plain) WriteFileBytes(file, f.bytes);
    if (f.writer == TWriter::Killed) killed.emplace_back(file, f.bytes);
    if (f.writer == TWriter::Closed) closed.emplace_back(file, f.bytes);
    if (f.writer == TWriter::Live) live.emplace_back(file, f.bytes);
  }
  TWriterProcess killedWriter(killed, true);
  ASSERT_TRUE(killedWriter.Ready());
  killedWriter.Kill();
  TWriterProcess closedWriter(closed, true, true);
  ASSERT_TRUE(closedWriter.Ready());
  closedWriter.Kill();
  TWriterProcess liveWriter(live, true);
  ASSERT_TRUE(liveWriter.Ready());
  // A copy of a killed writer's file that took its attributes along (cp -a).
  const fs::path copy = folder / "200101-000035.dat";
  ASSERT_EQ(
      std::system(
          ("cp -a '" + (folder / files[1].name).string() + "' '" + copy.string() + "'").c_str()),
      0);

  for (const bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "zipped series" : "unzipped series");
    const TSeriesLeftovers left = ClearSeriesLeftovers(folder.string(), false, true, zip);
    EXPECT_TRUE(left.Removed.empty());
    std::vector<std::string> expected;
    for (const TFile& f : files) {
      EXPECT_EQ(ReadFileBytes(folder / f.name), f.bytes) << f.name;
      if (!f.told.empty())
        expected.push_back("The data file " + (folder / f.name).string() +
                           " of an earlier series was left unfinished: " + f.told +
                           "; it is left as it is" +
                           (zip ? ", not zipped and not analysed" : ", not analysed"));
    }
    EXPECT_EQ(left.Lines, expected);
    EXPECT_EQ(ReadFileBytes(copy), files[1].bytes);
  }
}

// A file that a killed writer left with the room of its planned scans reserved beyond its end:
// the start that names it gives that room back when the file is proven this program's (its mark
// of its own identity), changes none of its bytes and not its time, and tells how much in the
// line that names it. A file whose mark is gone, a set of another program's files and a file a
// live writer holds keep their room; a killed file without a reserve is named as before.
TEST(SeriesLeftovers, AKilledWritersReserveIsGivenBackWhenTheFileIsProvenOurs) {
  TempDir dir;
  const fs::path folder = dir.path();
  {
    const int fd = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool reserves = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    const bool marks = SetIdentityAttribute(fd);
    ::close(fd);
    fs::remove(folder / "probe");
    if (!reserves) GTEST_SKIP() << "the temporary folder's file system reserves no room";
    if (!marks) GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
  }
  constexpr off_t kReserve = off_t{4} << 20;
  const auto rows = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "  " + std::to_string(i) + ".00100  -1.23456\r\n";
    return text;
  };
  const std::string header =
      "Marelog 3.863\r\nSample frequency: 1000 Hz\r\nSample duration: "
      "600 s\r\n\r\n" +
      kMarelogAsciiClosingLine + "\r\n";
  const std::string fileLine =
      " of an earlier series was left unfinished: its header declares "
      "600000 scans, the file holds 4000 whole scans; it is left as it "
      "is, not analysed";
  const std::string setLine =
      " of an earlier series was left unfinished: its header declares 9000 "
      "scans, its channel files hold 2500 whole scans; it is left as it "
      "is, not analysed";
  enum class TWriter { Killed, KilledMarkGone, KilledWithoutReserve, Live, Plain };
  struct TSet {
    const char* name;  // "*.dat": a text file; "*.KVX": a header with two channel files
    TWriter writer;
    bool named;      // the start names it in a line
    bool givesBack;  // and gives back its room
  };
  const std::vector<TSet> sets = {
      {"200101-000000.dat", TWriter::Killed, true, true},
      {"200101-000010.KVX", TWriter::Killed, true, true},
      {"200101-000020.dat", TWriter::KilledMarkGone, true, false},
      {"200101-000030.dat", TWriter::KilledWithoutReserve, true, false},
      {"200101-000040.KVX", TWriter::Plain, true, false},
      {"200101-000050.dat", TWriter::Live, false, false},
  };
  const auto filesOf = [&](const TSet& set) {
    std::vector<std::pair<fs::path, std::string>> files;
    const fs::path name = folder / set.name;
    if (name.extension() == ".dat") {
      files.emplace_back(name, header + rows(4000));
    } else {
      files.emplace_back(name, KvxHeaderDeclaring(9000, 2));
      for (int k = 1; k <= 2; ++k)
        files.emplace_back(fs::path(name).replace_extension(".K0" + std::to_string(k)),
                           std::string(5000 + k, '\x01'));
    }
    return files;
  };
  std::vector<std::pair<fs::path, std::string>> killed, bare, live, all;
  for (const TSet& set : sets) {
    for (const auto& file : filesOf(set)) {
      all.push_back(file);
      if (set.writer == TWriter::Live) live.push_back(file);
      if (set.writer == TWriter::KilledWithoutReserve) bare.push_back(file);
      if (set.writer == TWriter::Killed || set.writer == TWriter::KilledMarkGone)
        killed.push_back(file);
      if (set.writer != TWriter::Plain) continue;
      WriteFileBytes(file.first, file.second);
      const int fd = ::open(file.first.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0,
                            static_cast<off_t>(file.second.size()) + kReserve),
                0);
      ::close(fd);
    }
  }
  TWriterProcess killedWriter(killed, true, false, kReserve);
  ASSERT_TRUE(killedWriter.Ready());
  killedWriter.Kill();
  TWriterProcess bareWriter(bare, true);
  ASSERT_TRUE(bareWriter.Ready());
  bareWriter.Kill();
  TWriterProcess liveWriter(live, true, false, kReserve);
  ASSERT_TRUE(liveWriter.Ready());
  ASSERT_EQ(::removexattr((folder / "200101-000020.dat").c_str(), kFileMarkName), 0);
  std::vector<struct stat> before(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    MakeOld(all[i].first);  // a time of its own, which is to stay
    ASSERT_EQ(::stat(all[i].first.c_str(), &before[i]), 0);
  }

  const TSeriesLeftovers left = ClearSeriesLeftovers(folder.string(), true, true, false);

  EXPECT_TRUE(left.Removed.empty());
  std::size_t at = 0;
  std::vector<std::string> expected;
  for (const TSet& set : sets) {
    SCOPED_TRACE(set.name);
    const bool kvx = fs::path(set.name).extension() == ".KVX";
    std::int64_t freed = 0;
    for (const auto& [file, bytes] : filesOf(set)) {
      const struct stat& was = before[at++];
      struct stat now {};
      ASSERT_EQ(::stat(file.c_str(), &now), 0);
      EXPECT_EQ(ReadFileBytes(file), bytes) << file;
      EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec) << file;
      EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << file;
      const auto allocated = static_cast<std::int64_t>(now.st_blocks) * 512;
      freed += static_cast<std::int64_t>(was.st_blocks - now.st_blocks) * 512;
      if (set.givesBack || set.writer == TWriter::KilledWithoutReserve) {
        EXPECT_LE(allocated, now.st_size + 8192) << file << ": the room beyond its end";
      } else {
        EXPECT_GE(allocated, now.st_size + kReserve) << file << ": its reserve";
      }
    }
    if (set.givesBack) EXPECT_GE(freed, (kvx ? 3 : 1) * (kReserve - 65536));
    if (!set.named) continue;
    expected.push_back((kvx ? "The data set " : "The data file ") + (folder / set.name).string() +
                       (kvx ? setLine : fileLine) +
                       (set.givesBack ? "; the room reserved beyond the end of " +
                                            std::string(kvx ? "its files" : "the file") + " (" +
                                            std::to_string((freed + 1023) / 1024) +
                                            " kB) is given back, its bytes unchanged"
                                      : ""));
  }
  EXPECT_EQ(left.Lines, expected);
}

// The moment a writer takes the lock of its new file, a series start in the same folder may hold
// it while it looks at the file. The writer waits for it and marks the file only once it holds
// it: a start meanwhile leaves the file, and one after the writer has gone removes it. When the
// lock cannot be had, the file stays unmarked: no start ever removes it.
TEST(SeriesLeftovers, AFileIsMarkedOnlyOnceItsWriterHoldsIt) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "the start lets go at once" : "the lock stays with another");
    TempDir dir;
    const fs::path file = dir / "200101-000000.dat";
    const int writer = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(writer, 0);
    // The start's test of the file: a descriptor of its own that holds the lock.
    int start = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(start, 0);
    ASSERT_EQ(::flock(start, LOCK_EX | LOCK_NB), 0);
    bool held = false;
    {
      const TScopedTestHook hook(FileLockBusyTestHook(), [&](int) {
        if (released && start >= 0) {
          ::close(start);
          start = -1;
        }
      });
      held = HoldSeriesFile(writer);
    }
    EXPECT_EQ(held, released);
    if (start >= 0) ::close(start);
    MakeOld(file);
    // A later start, while the writer waits for its first scan.
    const TSeriesLeftovers meanwhile =
        ClearSeriesLeftovers(dir.path().string(), false, true, false);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(meanwhile.Lines.size(), 1u);
    const std::string told = released ? "a running program holds: " : "cannot prove it made: ";
    EXPECT_NE(LineWith(meanwhile.Lines, "Left as they are").find(told + file.filename().string()),
              std::string::npos);
    // The writer is gone.
    ::close(writer);
    const TSeriesLeftovers after = ClearSeriesLeftovers(dir.path().string(), false, true, false);
    EXPECT_EQ(fs::exists(file), !released);
  }
}

namespace {

// The bytes this process has read through read calls so far; -1 where the system does not count.
long long BytesRead() {
  const std::string io = marelog::testing::ReadFileIfAny("/proc/self/io");
  const std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

}  // namespace

// A continuous series' start tells a text file without a scan by the end of the file alone: of
// a folder of series files that hold scans (up to the 4 MB a header may have) it reads a few
// bytes each, and a file whose end is the header's closing line still goes as before.
TEST(SeriesLeftovers, AContinuousStartReadsOnlyTheEndOfEachTextFile) {
  if (BytesRead() < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";
  TempDir dir;
  constexpr int kFiles = 40;
  const std::string rows(1 << 20, '1');
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "261227-10%04d.dat", i);
    WriteFileBytes(dir / name, AsciiHeader() + rows + "\r\n");
  }
  // One without a scan, made and left by a writer that was killed: it goes.
  TWriterProcess dead({{dir / "261227-110000.dat", AsciiHeader()}}, true);
  ASSERT_TRUE(dead.Ready());
  dead.Kill();
  const long long before = BytesRead();
  const TSeriesLeftovers left = ClearSeriesLeftovers(dir.path().string(), false, true, false);
  const long long read = BytesRead() - before;
  EXPECT_EQ(left.Removed, std::vector<std::string>{(dir / "261227-110000.dat").string()});
  EXPECT_LT(read, 64 * 1024) << "bytes read to look at " << kFiles << " files of 1 MB";
}
