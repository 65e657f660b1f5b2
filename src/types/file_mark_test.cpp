// The mark of a file this program made: it proves the file it was set on and no other, and a
// writer marks a file only once it holds the file's lock.
#include "types/file_mark.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/private_mount.h"
#include "testing/scoped_test_hook.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// A descriptor of the file, closed when it goes.
class TFd {
 public:
  explicit TFd(const fs::path& file, int flags = O_RDWR)
      : fd_(::open(file.c_str(), flags | O_CLOEXEC)) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool Marked(const fs::path& file) {
  const TFd fd(file, O_RDONLY);
  return HasIdentityAttribute(fd.get());
}

}  // namespace

// The mark stays with its file (renamed, or reached through a hard link) and proves no other: a
// copy that took the attribute along (as cp -a and rsync -aX do), a new file of the same name, a
// file never marked.
TEST(FileMark, ProvesTheFileItWasSetOnAndNoOther) {
  TempDir dir;
  const fs::path file = dir / "a.dat";
  WriteFileBytes(file, "data");
  {
    const TFd fd(file);
    ASSERT_TRUE(SetIdentityAttribute(fd.get())) << "the test folder keeps no user attributes";
    EXPECT_TRUE(FileProvenOurs(fd.get()));
  }
  fs::rename(file, dir / "b.dat");
  fs::create_hard_link(dir / "b.dat", dir / "link.dat");
  char value[128];
  const ssize_t n = ::getxattr((dir / "b.dat").c_str(), kFileMarkName, value, sizeof value);
  ASSERT_GT(n, 0);
  WriteFileBytes(dir / "copy.dat", "data");
  ASSERT_EQ(::setxattr((dir / "copy.dat").c_str(), kFileMarkName, value, n, 0), 0);
  WriteFileBytes(file, "data");  // a new file where the marked one was
  WriteFileBytes(dir / "plain.dat", "data");
  struct TCase {
    const char* name;
    bool marked;
  };
  for (const TCase c : {TCase{"b.dat", true}, TCase{"link.dat", true}, TCase{"copy.dat", false},
                        TCase{"a.dat", false}, TCase{"plain.dat", false}}) {
    EXPECT_EQ(Marked(dir / c.name), c.marked) << c.name;
  }
  {
    const TFd fd(dir / "b.dat");
    RemoveIdentityAttribute(fd.get());
  }
  EXPECT_FALSE(Marked(dir / "b.dat"));
  // Another user's file is never this program's, whatever it carries.
  if (::geteuid() == 0) {
    WriteFileBytes(dir / "theirs.dat", "data");
    const TFd fd(dir / "theirs.dat");
    ASSERT_TRUE(SetIdentityAttribute(fd.get()));
    ASSERT_EQ(::fchown(fd.get(), 12345, 12345), 0);
    EXPECT_TRUE(HasIdentityAttribute(fd.get()));
    EXPECT_FALSE(FileProvenOurs(fd.get()));
  }
}

// A file deleted and restored with its mark (cp -a) gets, on ext4, the inode the marked file had:
// only the birth time in the mark tells the copy from the file that was marked. Both marks (a
// writer's identity, and the stamp of an output, which cp -a's times and bytes match otherwise)
// refuse it.
TEST(FileMark, ACopyRestoredUnderTheSameInodeIsNotTheMarkedFile) {
  TempDir dir;
  const fs::path file = dir / "spec.txt";
  WriteFileBytes(file, "0.5 0.25\n");
  struct statx sx {};
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &sx), 0);
  if ((sx.stx_mask & STATX_BTIME) == 0) GTEST_SKIP() << "this file system keeps no birth times";
  constexpr const char* kStamp = "user.marelog3.test-stamp";
  {
    const TFd fd(file);
    ASSERT_TRUE(SetIdentityAttribute(fd.get())) << "the test folder keeps no user attributes";
    ASSERT_TRUE(SetStampAttribute(fd.get(), kStamp));
  }
  char identity[256], stamp[256];
  const ssize_t ni = ::getxattr(file.c_str(), kFileMarkName, identity, sizeof identity);
  const ssize_t ns = ::getxattr(file.c_str(), kStamp, stamp, sizeof stamp);
  ASSERT_GT(ni, 0);
  ASSERT_GT(ns, 0);
  const auto time = fs::last_write_time(file);
  const std::uint64_t inode = sx.stx_ino;
  bool sameInode = false;
  for (int i = 0; i < 50 && !sameInode; ++i) {
    fs::remove(file);
    WriteFileBytes(file, "0.5 0.25\n");
    struct statx now {};
    ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_INO, &now), 0);
    sameInode = now.stx_ino == inode;
  }
  if (!sameInode) GTEST_SKIP() << "the file system gave the restored copy another inode 50 times";
  fs::last_write_time(file, time);
  ASSERT_EQ(::setxattr(file.c_str(), kFileMarkName, identity, static_cast<std::size_t>(ni), 0), 0);
  ASSERT_EQ(::setxattr(file.c_str(), kStamp, stamp, static_cast<std::size_t>(ns), 0), 0);
  const TFd fd(file, O_RDONLY);
  EXPECT_FALSE(HasIdentityAttribute(fd.get()));
  EXPECT_FALSE(FileProvenOurs(fd.get()));
  EXPECT_FALSE(HasOwnStampAttribute(fd.get(), kStamp));
  // Marked anew, the copy is proven itself.
  ASSERT_TRUE(SetStampAttribute(fd.get(), kStamp));
  EXPECT_TRUE(HasOwnStampAttribute(fd.get(), kStamp));
}

// A name stands for an open file only on the same device: two fresh tmpfs give their first files
// the same inode number. Needs root (a private mount namespace).
TEST(FileMark, ANameOnAnotherDeviceWithTheSameInodeStandsForAnotherFile) {
  TempDir dir;
  for (const char* sub : {"a", "b"}) fs::create_directories(dir / sub);
  std::string cannot;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    for (const char* sub : {"a", "b"})
      if (::mount("tmpfs", (dir / sub).c_str(), "tmpfs", 0, "size=64k") != 0) {
        cannot = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
        return;
      }
    WriteFileBytes(dir / "a" / "x.dat", "a");
    WriteFileBytes(dir / "b" / "x.dat", "b");
    struct stat a {
    }, b{};
    if (::stat((dir / "a" / "x.dat").c_str(), &a) != 0 ||
        ::stat((dir / "b" / "x.dat").c_str(), &b) != 0 || a.st_ino != b.st_ino) {
      cannot = "this kernel numbers the inodes of tmpfs across its mounts";
    } else {
      const TFd fd(dir / "a" / "x.dat", O_RDONLY);
      EXPECT_TRUE(NameStandsFor(fd.get(), (dir / "a" / "x.dat").c_str()));
      EXPECT_FALSE(NameStandsFor(fd.get(), (dir / "b" / "x.dat").c_str()));
    }
    for (const char* sub : {"a", "b"}) ::umount2((dir / sub).c_str(), MNT_DETACH);
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!cannot.empty()) GTEST_SKIP() << cannot;
}

// A writer that finds its new file's lock held by another (a series start that tests the file
// at that moment) waits for it, and marks the file only once it holds the lock; one that cannot
// take it leaves the file unmarked, so that nothing ever takes it for a killed writer's file.
TEST(FileMark, AFileIsMarkedOnlyOnceItsLockIsHeld) {
  struct TCase {
    const char* name;
    bool heldByAnother;
    bool releasedWhenBusy;  // the other lets go the moment the writer finds the lock held
    bool held;
  };
  const TCase cases[] = {
      {"nobody holds it", false, false, true},
      {"another holds it for a moment", true, true, true},
      {"another keeps holding it", true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "200101-000000.dat";
    WriteFileBytes(file, "");
    TFd writer(file, O_WRONLY);
    TFd other(file, O_RDONLY);
    if (c.heldByAnother) ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    std::atomic<int> busy{0};
    bool held = false;
    {
      const TScopedTestHook hook(FileLockBusyTestHook(), [&](int fd) {
        EXPECT_EQ(fd, writer.get());
        // The other's lock is held at this moment: the file must not carry the mark yet.
        EXPECT_FALSE(Marked(file));
        ++busy;
        if (c.releasedWhenBusy) other.Close();
      });
      held = HoldAndMarkFile(writer.get());
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(Marked(file), c.held);
    EXPECT_EQ(busy.load() > 0, c.heldByAnother);
    // Held: no one else takes the lock while the writer has the file open.
    other.Close();
    const TFd tester(file, O_RDONLY);
    EXPECT_EQ(::flock(tester.get(), LOCK_EX | LOCK_NB) != 0, c.held);
  }
}
