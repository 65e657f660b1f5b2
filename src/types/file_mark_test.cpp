// The mark of a file this program made: it proves the file it was set on and no other, and a
// writer marks a file only once it holds the file's lock.
#include "types/file_mark.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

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
