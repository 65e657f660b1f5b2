// The removal of the temporary files that killed writers left in a folder, for the targets a
// caller names (a series of files that are each written under a new name).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/private_mount.h"
#include "testing/scoped_test_hook.h"
#include "testing/test_support.h"
#include "types/atomic_file.h"
#include "types/file_mark.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The temporary file that a writer of Target leaves when its process is killed while it writes
// (or, AtCommit, once its commit has flushed, synced and closed it, the moment before its rename):
// a child process writes and is killed; its temporary file's name in Target's folder.
std::string KilledWritersTemporary(const fs::path& Target, bool AtCommit = false) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const auto stop = [&] {
      const char c = 'r';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    };
    TAtomicFileWriter writer(Target);
    writer.Write("half");
    if (!AtCommit) stop();
    // In the child only, which never returns: the hook is not put back.
    AtomicWriterTestHook().Set([&](TAtomicWriterStage stage, const fs::path&) {
      if (stage == TAtomicWriterStage::BeforeRename) stop();
    });
    writer.Commit();
    ::_exit(1);
  }
  ::close(ready[1]);
  char c = 0;
  const bool written = child > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (child > 0) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  if (!written) return {};
  const std::string start = "." + Target.filename().string() + ".tmp";
  for (const auto& e : fs::directory_iterator(Target.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(start, 0) == 0) return name;
  }
  return {};
}

void MakeOld(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

// A copy of File that takes its mark along, as cp -a and rsync -aX do.
void CopyWithMark(const fs::path& File, const fs::path& Copy) {
  fs::copy_file(File, Copy);
  char value[128];
  const ssize_t n = ::getxattr(File.c_str(), kFileMarkName, value, sizeof value);
  ASSERT_GT(n, 0) << File << " carries no mark";
  ASSERT_EQ(::setxattr(Copy.c_str(), kFileMarkName, value, static_cast<std::size_t>(n), 0), 0);
}

}  // namespace

// Planted files of temporary names: only a killed writer's own temporary file of a named target,
// older than this process, held by nobody, marked with its own identity and this user's, goes.
// A user's notes of such a name, a copy of a temporary file with its mark, another user's
// temporary file, one that another descriptor holds, one younger than the process, and one of a
// target the caller does not name stay; those not proven a writer's are told as left.
TEST(AtomicFileStaleTemporaries, OnlyAKilledWritersOwnTemporaryFileGoes) {
  marelog::testing::TempDir dir;
  enum class TMade { Killed, Plain, CopiedWithMark, OtherUsers, Held, Young };
  struct TFile {
    const char* what;
    TMade made;
    const char* target;
    bool removed;
    bool told;  // among those left unproven
  };
  std::vector<TFile> files = {
      {"the writer's own, killed", TMade::Killed, "a.KVX", true, false},
      {"a user's notes of a temporary's name", TMade::Plain, "b.KVX", false, true},
      {"a copy of a killed writer's, its mark kept", TMade::CopiedWithMark, "c.KVX", false, true},
      {"a killed writer's that another descriptor holds", TMade::Held, "d.KVX", false, false},
      {"a killed writer's younger than this process", TMade::Young, "e.KVX", false, false},
      {"a killed writer's of a target not named", TMade::Killed, "f.dat", false, false},
  };
  if (::geteuid() == 0) {
    files.push_back({"another user's killed writer's", TMade::OtherUsers, "g.KVX", false, true});
  } else {
    std::cout << "[ note ] another user's file is left out: it needs root to be made\n";
  }
  std::vector<std::string> names;
  std::vector<std::unique_ptr<int, void (*)(int*)>> holders;
  for (const TFile& f : files) {
    std::string name;
    if (f.made == TMade::Plain) {
      name = "." + std::string(f.target) + ".tmp000001";
      marelog::testing::WriteFileBytes(dir / name, "my notes");
    } else if (f.made == TMade::CopiedWithMark) {
      const std::string original = KilledWritersTemporary(dir / "copied.KVX");
      ASSERT_FALSE(original.empty());
      name = "." + std::string(f.target) + ".tmpAbC123";
      CopyWithMark(dir / original, dir / name);
      fs::remove(dir / original);
    } else {
      name = KilledWritersTemporary(dir / f.target);
      ASSERT_FALSE(name.empty()) << f.what;
    }
    if (f.made == TMade::OtherUsers) ASSERT_EQ(::chown((dir / name).c_str(), 12345, 12345), 0);
    if (f.made == TMade::Held) {
      const int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      holders.emplace_back(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
      });
    }
    if (f.made != TMade::Young) MakeOld(dir / name);
    names.push_back(name);
  }
  std::vector<std::string> left;
  const std::vector<std::string> gone = RemoveStaleTemporaryFiles(
      dir.path(), [](const std::string& target) { return target.ends_with(".KVX"); }, left);
  std::vector<std::string> removed, told;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].what);
    EXPECT_EQ(fs::exists(dir / names[i]), !files[i].removed);
    if (files[i].removed) removed.push_back((dir / names[i]).string());
    if (files[i].told) told.push_back((dir / names[i]).string());
    if (!files[i].removed && files[i].made == TMade::Plain)
      EXPECT_EQ(marelog::testing::ReadFileBytes(dir / names[i]), "my notes");
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(gone, removed);
  EXPECT_EQ(left, told);
  // The one left held goes once its holder is gone, as the writer's own.
  holders.clear();
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path(),
                                      [](const std::string& target) { return target == "d.KVX"; })
                .size(),
            1u);
}

// A commit removes the killed writers' temporary files of its own target, and only those: a
// user's file of such a name stays (an export to spec.txt beside ".spec.txt.tmpNotes1"). The
// target carries no mark of the writer's.
TEST(AtomicFileStaleTemporaries, ACommitRemovesOnlyItsTargetsKilledWritersTemporaryFiles) {
  marelog::testing::TempDir dir;
  const fs::path target = dir / "spec.txt";
  const std::string killed = KilledWritersTemporary(target);
  ASSERT_FALSE(killed.empty());
  const std::string other = KilledWritersTemporary(dir / "other.txt");
  ASSERT_FALSE(other.empty());
  marelog::testing::WriteFileBytes(dir / ".spec.txt.tmpNotes1", "my notes");
  for (const std::string& name : {killed, other, std::string(".spec.txt.tmpNotes1")})
    MakeOld(dir / name);
  WriteFileAtomically(target, "table");
  EXPECT_FALSE(fs::exists(dir / killed));
  EXPECT_TRUE(fs::exists(dir / other));
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / ".spec.txt.tmpNotes1"), "my notes");
  EXPECT_EQ(marelog::testing::ReadFileBytes(target), "table");
  char value[128];
  EXPECT_LT(::getxattr(target.c_str(), kFileMarkName, value, sizeof value), 0);
  EXPECT_EQ(errno, ENODATA);
}

// A writer's temporary file keeps its mark up to the rename: one killed when its commit has
// flushed and synced the file (most of a write's time goes there) leaves a temporary file that
// the next clean-up proves a killed writer's and removes. Up to that moment the temporary file
// carries the mark; the target never does.
TEST(AtomicFileStaleTemporaries, AWriterKilledInItsCommitLeavesAMarkedTemporaryFile) {
  marelog::testing::TempDir dir;
  const std::string killed = KilledWritersTemporary(dir / "a.KVX", true);
  ASSERT_FALSE(killed.empty());
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / killed), "half");
  char value[128];
  EXPECT_GT(::getxattr((dir / killed).c_str(), kFileMarkName, value, sizeof value), 0)
      << "the killed writer's temporary file carries no mark";
  MakeOld(dir / killed);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path(), [](const std::string&) { return true; }),
            std::vector<std::string>{(dir / killed).string()});
  // In this process: the mark at the last moment before the rename, and none on the target.
  bool markedBeforeRename = false;
  {
    const TScopedTestHook hook(AtomicWriterTestHook(), [&](TAtomicWriterStage stage,
                                                           const fs::path&) {
      if (stage != TAtomicWriterStage::BeforeRename) return;
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind(".b.KVX.tmp", 0) == 0)
          markedBeforeRename = ::getxattr(e.path().c_str(), kFileMarkName, value, sizeof value) > 0;
    });
    WriteFileAtomically(dir / "b.KVX", "whole");
  }
  EXPECT_TRUE(markedBeforeRename);
  EXPECT_LT(::getxattr((dir / "b.KVX").c_str(), kFileMarkName, value, sizeof value), 0);
}

// A writer holds its temporary file until it has replaced the target: a folder's clean-up (here
// of the same process; another process's is the same) leaves it, however old it looks, and the
// writer commits as if nothing had happened.
TEST(AtomicFileStaleTemporaries, ATemporaryFileAWriterHoldsStays) {
  marelog::testing::TempDir dir;
  TAtomicFileWriter writer(dir / "a.KVX");
  writer.Write("whole");
  std::vector<fs::path> temps;
  for (const auto& e : fs::directory_iterator(dir.path())) temps.push_back(e.path());
  ASSERT_EQ(temps.size(), 1u);
  fs::last_write_time(temps[0], fs::file_time_type::clock::now() - 1h);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path(), [](const std::string&) { return true; }),
            std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(temps[0]));
  writer.Commit();
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / "a.KVX"), "whole");
}

// On a file system without user attributes (ramfs) no writer's temporary file can carry the mark:
// a killed writer's stays, told as left, both at a folder's clean-up and at the next commit to
// its target. Runs as root in a private mount namespace on a thread of its own; skipped
// elsewhere.
TEST(AtomicFileStaleTemporaries, NothingUnmarkedGoesWhereNoMarkCanBeKept) {
  marelog::testing::TempDir dir;
  const fs::path folder = dir / "ramfs";
  fs::create_directory(folder);
  std::string skipped;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    if (::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) != 0) {
      skipped = std::string("a ramfs cannot be mounted here: ") + std::strerror(errno);
      return;
    }
    // A killed writer's temporary file: made and held as a writer does, then let go.
    const fs::path stale = folder / ".a.KVX.tmpAb12Cd";
    const int fd = ::open(stale.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const bool held = HoldAndMarkFile(fd);
    const bool marked = HasIdentityAttribute(fd);
    ::close(fd);
    ASSERT_TRUE(held);
    if (marked) {
      skipped = "this kernel's ramfs keeps user attributes";
    } else {
      MakeOld(stale);
      std::vector<std::string> left;
      const auto all = [](const std::string&) { return true; };
      EXPECT_EQ(RemoveStaleTemporaryFiles(folder, all, left), std::vector<std::string>{});
      EXPECT_EQ(left, std::vector<std::string>{stale.string()});
      WriteFileAtomically(folder / "a.KVX", "header");
      EXPECT_TRUE(fs::exists(stale)) << "the commit removed it";
      EXPECT_EQ(marelog::testing::ReadFileBytes(folder / "a.KVX"), "header");
    }
    ::umount2(folder.c_str(), MNT_DETACH);
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}
