// The proof of what the post analyses wrote: the mark of a file's identity, or the record of
// outputs where a file system keeps no user attributes.
#include "automation/post_output_provenance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/private_mount.h"
#include "testing/test_support.h"
#include "types/atomic_file.h"
#include "types/file_mark.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// A file open for writing, as the writer's descriptor at its commit.
struct TOpen {
  int fd;
  explicit TOpen(const fs::path& p) : fd(::open(p.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~TOpen() {
    if (fd >= 0) ::close(fd);
  }
};

// A file the post analyses wrote carries the mark of its own stamp; a copy of it with its
// attributes (cp -a, rsync -aX), a file of the user and a link to a marked file are not proven
// theirs.
TEST(PostOutputMarks, OnlyTheFileThatWasMarkedIsProvenThePostAnalyses) {
  TempDir dir;
  WriteFileBytes(dir / "table.txt", "1 2\r\n");
  {
    const TOpen f(dir / "table.txt");
    MarkPostOutput(f.fd);
    char value[256];
    if (::fgetxattr(f.fd, kPostOutputMarkName, value, sizeof value) <= 0)
      GTEST_SKIP() << "this file system keeps no user attributes";
  }
  EXPECT_TRUE(WrittenByPostAnalyses((dir / "table.txt").string()));
  // A copy that keeps the attribute.
  fs::copy_file(dir / "table.txt", dir / "copy.txt");
  {
    const TOpen from(dir / "table.txt"), to(dir / "copy.txt");
    char value[256];
    const ssize_t n = ::fgetxattr(from.fd, kPostOutputMarkName, value, sizeof value);
    ASSERT_GT(n, 0);
    ASSERT_EQ(::fsetxattr(to.fd, kPostOutputMarkName, value, static_cast<std::size_t>(n), 0), 0);
  }
  EXPECT_FALSE(WrittenByPostAnalyses((dir / "copy.txt").string()));
  WriteFileBytes(dir / "user.txt", "notes\n");
  EXPECT_FALSE(WrittenByPostAnalyses((dir / "user.txt").string()));
  fs::create_symlink("table.txt", dir / "link.txt");
  EXPECT_FALSE(WrittenByPostAnalyses((dir / "link.txt").string()));
  EXPECT_FALSE(WrittenByPostAnalyses((dir / "missing.txt").string()));
}

// The value of the output mark of File ("" when it has none).
std::string MarkOf(const fs::path& file) {
  char value[256];
  const ssize_t n = ::getxattr(file.c_str(), kPostOutputMarkName, value, sizeof value);
  return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

void SetMark(const fs::path& file, const std::string& value) {
  ASSERT_EQ(::setxattr(file.c_str(), kPostOutputMarkName, value.data(), value.size(), 0), 0)
      << std::strerror(errno);
}

// Mark with its field Name ("btime", "uid") given Value; "" when it has no such field.
std::string WithField(const std::string& mark, const std::string& name, const std::string& value) {
  const std::size_t at = mark.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 2;
  const std::size_t end = mark.find(' ', from);
  return mark.substr(0, from) + value + (end == std::string::npos ? "" : mark.substr(end));
}

void AppendTo(const fs::path& file, const std::string& bytes) {
  std::FILE* f = std::fopen(file.c_str(), "ab");
  ASSERT_NE(f, nullptr);
  std::fputs(bytes.c_str(), f);
  std::fclose(f);
}

// An output as a step writes it: through a writer of a marking scope.
void WriteOutput(const fs::path& file, const std::string& bytes) {
  const TRegularFilesOnly marked("/", nullptr, MarkPostOutput);
  WriteFileAtomically(file, bytes, TLinkTarget::Refuse);
}

// What an output's mark proves: the file as this user's run left it. Bytes appended, the user's
// file copied over it (plain cp: the same inode, the mark kept), a new time, a mark whose birth
// time differs, the file deleted and restored by cp -a (ext4 gives the copy the same inode: only
// its birth time tells it from the output), a mark
// carried onto another file with the output's bytes and time (tar --xattrs), a mark of another
// user's run, a mark of an older version (the identity alone) and a colleague's output: none is
// proven the post analyses'. Renamed, it still is.
TEST(PostOutputMarks, AnOutputIsTheProgramsOnlyAsItsUsersRunLeftIt) {
  TempDir dir;
  WriteOutput(dir / "probe.txt", "1 2\r\n");
  const std::string probe = MarkOf(dir / "probe.txt");
  if (probe.empty()) GTEST_SKIP() << "this file system keeps no user attributes";
  struct statx sx {};
  ASSERT_EQ(::statx(AT_FDCWD, (dir / "probe.txt").c_str(), 0, STATX_BTIME, &sx), 0);
  const bool birthTimes = (sx.stx_mask & STATX_BTIME) != 0;
  std::string leftOut;  // why the case just run could not be made as meant
  struct TCase {
    const char* what;
    std::function<void(const fs::path& out, fs::path& checked)> change;
    bool proven;
    const char* needs = nullptr;  // why the case cannot run here, when it cannot
  };
  const std::vector<TCase> cases = {
      {"as written", [](const fs::path&, fs::path&) {}, true},
      {"renamed",
       [](const fs::path& out, fs::path& checked) {
         checked = out.parent_path() / "renamed.txt";
         fs::rename(out, checked);
       },
       true},
      {"notes appended", [](const fs::path& out, fs::path&) { AppendTo(out, "MY NOTES\n"); },
       false},
      {"the user's file copied over it",
       [](const fs::path& out, fs::path&) {
         const int fd = ::open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "corrected table\n", 16), 16);
         ::close(fd);
       },
       false},
      {"its time changed",
       [](const fs::path& out, fs::path&) {
         fs::last_write_time(out, fs::last_write_time(out) - std::chrono::seconds(5));
       },
       false},
      {"a mark whose birth time differs",
       [](const fs::path& out, fs::path&) {
         const std::string other = WithField(MarkOf(out), "btime", "1000000000.0");
         ASSERT_FALSE(other.empty()) << "the mark holds no birth time: " << MarkOf(out);
         SetMark(out, other);
       },
       false, birthTimes ? nullptr : "this file system keeps no birth times"},
      {"deleted and restored with cp -a under the same inode",
       [&](const fs::path& out, fs::path&) {
         const std::string bytes = ReadFileBytes(out), mark = MarkOf(out);
         const auto time = fs::last_write_time(out);
         struct stat was {};
         ASSERT_EQ(::stat(out.c_str(), &was), 0);
         for (int i = 0; i < 50; ++i) {
           fs::remove(out);
           WriteFileBytes(out, bytes);
           struct stat now {};
           ASSERT_EQ(::stat(out.c_str(), &now), 0);
           if (now.st_ino != was.st_ino) continue;
           fs::last_write_time(out, time);
           SetMark(out, mark);
           return;
         }
         leftOut = "the file system gave the restored copy another inode 50 times";
       },
       false, birthTimes ? nullptr : "this file system keeps no birth times"},
      {"the mark carried onto another file with its bytes and time",
       [](const fs::path& out, fs::path& checked) {
         checked = out.parent_path() / "received.txt";
         WriteFileBytes(checked, ReadFileBytes(out));
         fs::last_write_time(checked, fs::last_write_time(out));
         SetMark(checked, MarkOf(out));
       },
       false},
      {"a mark of another user's run",
       [](const fs::path& out, fs::path&) { SetMark(out, WithField(MarkOf(out), "uid", "65534")); },
       false},
      {"a mark of an older version (the file's identity alone)",
       [](const fs::path& out, fs::path&) {
         const TOpen f(out);
         SetMark(out, FileIdentity(f.fd));
       },
       false},
      {"a colleague's output",
       [](const fs::path& out, fs::path&) {
         SetMark(out, WithField(MarkOf(out), "uid", "65534"));
         ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0) << std::strerror(errno);
       },
       false, ::geteuid() == 0 ? nullptr : "another user's file needs root to be made"},
      {"this user's mark on a file another user owns",
       [](const fs::path& out, fs::path&) {
         // A change of owner leaves all that the mark holds as it was.
         ASSERT_EQ(::lchown(out.c_str(), 65534, static_cast<gid_t>(-1)), 0);
       },
       false, ::geteuid() == 0 ? nullptr : "another user's file needs root to be made"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs) {
      std::cout << "[ note ] left out: " << c.what << ": " << c.needs << "\n";
      continue;
    }
    const fs::path out = dir / "spec.txt";
    fs::remove(dir / "renamed.txt");
    fs::remove(dir / "received.txt");
    WriteOutput(out, "0.5 0.25\r\n");
    ASSERT_TRUE(WrittenByPostAnalyses(out.string()));
    fs::path checked = out;
    c.change(out, checked);
    EXPECT_EQ(WrittenByPostAnalyses(checked.string()), c.proven);
    if (!leftOut.empty())
      std::cout << "[ note ] not made as meant: " << c.what << ": " << leftOut << "\n";
    leftOut.clear();
    fs::remove(out);
  }
}

// A writer in a scope with a mark handler marks the file it commits; one outside writes none.
TEST(PostOutputMarks, TheWritersOfAMarkingScopeMarkWhatTheyCommit) {
  TempDir dir;
  {
    const TRegularFilesOnly marked("/", nullptr, MarkPostOutput);
    WriteFileAtomically(dir / "table.txt", "1 2\r\n", TLinkTarget::Refuse);
  }
  WriteFileAtomically(dir / "user.txt", "notes\n");
  char value[256];
  const TOpen f(dir / "table.txt");
  if (::fgetxattr(f.fd, kPostOutputMarkName, value, sizeof value) <= 0 && errno == ENOTSUP)
    GTEST_SKIP() << "this file system keeps no user attributes";
  EXPECT_TRUE(WrittenByPostAnalyses((dir / "table.txt").string()));
  EXPECT_FALSE(WrittenByPostAnalyses((dir / "user.txt").string()));
}

// The record's proof of outputs on Disk, a file system without user attributes; the record
// lies under Dir.
void RecordProvesOutputsOn(const fs::path& dir, const fs::path& disk) {
  const std::string record = (dir / "share" / "Marelog3" / "PostAnalysisOutputs.txt").string();
  SetPostOutputRecordFile(record);
  struct TForget {
    ~TForget() { SetPostOutputRecordFile({}); }
  } forget;
  {
    const TRegularFilesOnly marked("/", nullptr, MarkPostOutput);
    WriteFileAtomically(disk / "table.txt", "1 2\r\n", TLinkTarget::Refuse);
  }
  WriteFileBytes(disk / "user.txt", "notes\n");
  EXPECT_TRUE(WrittenByPostAnalyses((disk / "table.txt").string()));
  EXPECT_FALSE(WrittenByPostAnalyses((disk / "user.txt").string()));
  // Read anew by another instance of the program.
  SetPostOutputRecordFile(record);
  EXPECT_TRUE(WrittenByPostAnalyses((disk / "table.txt").string()));
  {
    // Changed in place by someone: its size and time are no longer what was recorded.
    std::FILE* f = std::fopen((disk / "table.txt").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("3 4\r\n", f);
    std::fclose(f);
  }
  EXPECT_FALSE(WrittenByPostAnalyses((disk / "table.txt").string()));
  // Bounded: the latest outputs (here 8), one line each after the heading.
  SetPostOutputRecordFile(record, 8);
  for (std::size_t i = 0; i < 20; ++i) {
    WriteFileBytes(disk / "out.txt", std::to_string(i));
    const TOpen f(disk / "out.txt");
    MarkPostOutput(f.fd);
    fs::remove(disk / "out.txt");
  }
  const std::string text = ReadFileBytes(record);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), 9u);
}

// Runs Check(folder, disk) with a ramfs (a file system without user attributes) mounted at disk
// in a private mount namespace; the reason, where none can be mounted here.
std::optional<std::string> OnRamfs(
    const std::function<void(const fs::path&, const fs::path&)>& Check) {
  TempDir dir;
  const fs::path disk = dir / "ramfs";
  fs::create_directories(disk);
  std::string cannotMount;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    if (::mount("ramfs", disk.c_str(), "ramfs", 0, nullptr) != 0) {
      cannotMount = std::strerror(errno);
      return;
    }
    Check(dir.path(), disk);
    ::umount2(disk.c_str(), MNT_DETACH);
  });
  if (refused) return refused;
  if (!cannotMount.empty()) return "no ramfs can be mounted here: " + cannotMount;
  return std::nullopt;
}

// Where the file system keeps no user attributes (a ramfs; root may mount one), the record in
// the program's data folder proves an output: its device, inode, size and time. A file changed
// since, or one of the user's, is not proven; the record keeps the latest files only.
TEST(PostOutputMarks, WithoutUserAttributesTheRecordProvesAnOutput) {
  if (const auto skipped = OnRamfs(RecordProvesOutputsOn)) GTEST_SKIP() << *skipped;
}

// The record counts only while nobody but the user and root can write it: in a record that its
// group may write, in a folder its group may write, or that belongs to another user, the user's
// output is not proven, and neither is a file of the user's that a colleague lists there. The
// same lines in a record that only the user can write prove the file; a listed file of another
// user never is. Disk: a file system without user attributes; the records lie under Dir.
void OnlyARecordNobodyElseWritesCounts(const fs::path& dir, const fs::path& disk) {
  struct TForget {
    ~TForget() { SetPostOutputRecordFile({}); }
  } forget;
  enum class TListed { ByTheRun, ByHand };
  struct TCase {
    const char* what;
    TListed listed;
    std::function<void(const fs::path& record)> change;
    bool proven;
    bool needsRoot = false;
  };
  const auto chmod = [](const char* rel, fs::perms perms) {
    return [=](const fs::path& record) {
      const fs::path p = std::string(rel) == "." ? record : record.parent_path();
      fs::permissions(p, perms, fs::perm_options::add);
    };
  };
  const std::vector<TCase> cases = {
      {"recorded by the run", TListed::ByTheRun, [](const fs::path&) {}, true},
      {"the record writable by its group", TListed::ByTheRun, chmod(".", fs::perms::group_write),
       false},
      {"the record writable by everyone", TListed::ByTheRun, chmod(".", fs::perms::others_write),
       false},
      {"its folder writable by its group", TListed::ByTheRun, chmod("..", fs::perms::group_write),
       false},
      {"the record another user's", TListed::ByTheRun,
       [](const fs::path& record) { ASSERT_EQ(::chown(record.c_str(), 65534, 65534), 0); }, false,
       true},
      {"listed by hand where only the user can write", TListed::ByHand, [](const fs::path&) {},
       true},
      {"listed by a colleague in a record the group may write", TListed::ByHand,
       chmod(".", fs::perms::group_write), false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "[ note ] left out: " << c.what << ": needs root\n";
      continue;
    }
    const fs::path record =
        dir / ("home" + std::to_string(++n)) / "share" / "Marelog3" / "PostAnalysisOutputs.txt";
    SetPostOutputRecordFile(record.string());
    const fs::path out = disk / ("table" + std::to_string(n) + ".txt");
    if (c.listed == TListed::ByTheRun) {
      WriteOutput(out, "1 2\r\n");
      ASSERT_TRUE(fs::exists(record));
      EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(fs::status(record.parent_path()).permissions() & fs::perms::all,
                fs::perms::owner_all);
    } else {
      WriteFileBytes(out, "the user's own table\n");
      struct stat st {};
      ASSERT_EQ(::stat(out.c_str(), &st), 0);
      fs::create_directories(record.parent_path());
      fs::permissions(record.parent_path(), fs::perms::owner_all);
      WriteFileBytes(
          record, "Marelog3 post-analysis outputs 1\n" + std::to_string(st.st_dev) + " " +
                      std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                      std::to_string(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) + "\n");
      fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write);
    }
    c.change(record);
    EXPECT_EQ(WrittenByPostAnalyses(out.string()), c.proven);
  }
  // A listed file that belongs to another user (a colleague's output) is not this user's.
  if (::geteuid() == 0) {
    const fs::path record = dir / "home-last" / "PostAnalysisOutputs.txt";
    SetPostOutputRecordFile(record.string());
    WriteOutput(disk / "theirs.txt", "1 2\r\n");
    ASSERT_TRUE(WrittenByPostAnalyses((disk / "theirs.txt").string()));
    ASSERT_EQ(::chown((disk / "theirs.txt").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(WrittenByPostAnalyses((disk / "theirs.txt").string()));
  }
}

TEST(PostOutputMarks, OnlyARecordNobodyElseCanWriteProvesAnOutput) {
  if (const auto skipped = OnRamfs(OnlyARecordNobodyElseWritesCounts)) GTEST_SKIP() << *skipped;
}

// Instances of the program that write outputs at once on Disk (a file system without user
// attributes) with one record under Dir (each instance a process of its own, as a console run
// beside the window's acquisition): every output of each is recorded and proven the post
// analyses' afterwards, none lost to the other's writes of the record.
void TwoInstancesKeepEveryEntry(const fs::path& dir, const fs::path& disk) {
  constexpr int kInstances = 2, kOutputs = 300;
  const fs::path record = dir / "share" / "Marelog3" / "PostAnalysisOutputs.txt";
  SetPostOutputRecordFile(record.string());
  struct TForget {
    ~TForget() { SetPostOutputRecordFile({}); }
  } forget;
  const auto output = [&](int instance, int k) {
    return disk / ("i" + std::to_string(instance) + "-" + std::to_string(k) + ".txt");
  };
  // Both start together once the pipe is closed.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int instance = 0; instance < kInstances; ++instance) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      ::close(start[1]);
      char c = 0;
      while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
      }
      int status = 0;
      try {
        for (int k = 0; k < kOutputs; ++k) WriteOutput(output(instance, k), std::to_string(k));
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  // Both end (a deadline ends a hung one).
  const marelog::testing::TDeadline deadline(std::chrono::seconds(600));
  std::vector<int> statuses;
  while (!children.empty() && deadline.Open()) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      std::erase(children, ended);
      statuses.push_back(status);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  for (const pid_t child : children) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(children.empty()) << "the instances did not end within " << deadline.Limit().count()
                                << " s";
  for (const int status : statuses) ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int proven = 0;
  for (int instance = 0; instance < kInstances; ++instance)
    for (int k = 0; k < kOutputs; ++k)
      proven += WrittenByPostAnalyses(output(instance, k).string()) ? 1 : 0;
  EXPECT_EQ(proven, kInstances * kOutputs);
  // And so does the record as another instance reads it anew.
  SetPostOutputRecordFile(record.string());
  EXPECT_TRUE(WrittenByPostAnalyses(output(0, 0).string()));
  EXPECT_TRUE(WrittenByPostAnalyses(output(kInstances - 1, kOutputs - 1).string()));
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PostOutputMarks, TwoInstancesOfTheProgramKeepEveryEntryOfTheRecord) {
  if (const auto skipped = OnRamfs(TwoInstancesKeepEveryEntry)) GTEST_SKIP() << *skipped;
}

// A file at the record's place that is no record of this program (another heading: a newer
// version's, another program's) is left as it was; the output is then not proven, as where no
// record can be written.
void AFileThatIsNoRecordIsLeft(const fs::path& dir, const fs::path& disk) {
  const fs::path record = dir / "home" / "PostAnalysisOutputs.txt";
  fs::create_directories(record.parent_path());
  fs::permissions(record.parent_path(), fs::perms::owner_all);
  const std::string foreign = "Marelog3 post-analysis outputs 2\nwhat a newer version keeps\n";
  WriteFileBytes(record, foreign);
  fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write);
  SetPostOutputRecordFile(record.string());
  struct TForget {
    ~TForget() { SetPostOutputRecordFile({}); }
  } forget;
  WriteOutput(disk / "table.txt", "1 2\r\n");
  EXPECT_EQ(ReadFileBytes(record), foreign);
  EXPECT_FALSE(WrittenByPostAnalyses((disk / "table.txt").string()));
}

TEST(PostOutputMarks, AFileAtTheRecordsPlaceThatIsNoRecordIsLeftAsItWas) {
  if (const auto skipped = OnRamfs(AFileThatIsNoRecordIsLeft)) GTEST_SKIP() << *skipped;
}

TEST(PostOutputMarks, AReadOnlyFileIsKnownAsSuch) {
  TempDir dir;
  WriteFileBytes(dir / "ro.txt", "kept\n");
  WriteFileBytes(dir / "rw.txt", "free\n");
  fs::permissions(dir / "ro.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(ReadOnlyFile((dir / "ro.txt").string()));
  EXPECT_FALSE(ReadOnlyFile((dir / "rw.txt").string()));
  EXPECT_FALSE(ReadOnlyFile((dir / "missing.txt").string()));
}

}  // namespace
