// The proof of what the post analyses wrote: the mark of a file's identity, or the record of
// outputs where a file system keeps no user attributes.
#include "automation/post_output_provenance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/private_mount.h"
#include "testing/test_support.h"
#include "types/atomic_file.h"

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

// A file the post analyses wrote carries the mark of its own identity; a copy of it with its
// attributes (cp -a, rsync -aX), a file of the user and a link to a marked file are not proven
// theirs.
TEST(PostOutputMarks, OnlyTheFileThatWasMarkedIsProvenThePostAnalyses) {
  TempDir dir;
  WriteFileBytes(dir / "table.txt", "1 2\r\n");
  {
    const TOpen f(dir / "table.txt");
    MarkPostOutput(f.fd);
    char value[64];
    if (::fgetxattr(f.fd, kPostOutputMarkName, value, sizeof value) <= 0)
      GTEST_SKIP() << "this file system keeps no user attributes";
  }
  EXPECT_TRUE(WrittenByPostAnalyses((dir / "table.txt").string()));
  // A copy that keeps the attribute.
  fs::copy_file(dir / "table.txt", dir / "copy.txt");
  {
    const TOpen from(dir / "table.txt"), to(dir / "copy.txt");
    char value[64];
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

// A writer in a scope with a mark handler marks the file it commits; one outside writes none.
TEST(PostOutputMarks, TheWritersOfAMarkingScopeMarkWhatTheyCommit) {
  TempDir dir;
  {
    const TRegularFilesOnly marked("/", nullptr, MarkPostOutput);
    WriteFileAtomically(dir / "table.txt", "1 2\r\n", TLinkTarget::Refuse);
  }
  WriteFileAtomically(dir / "user.txt", "notes\n");
  char value[64];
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

// Where the file system keeps no user attributes (a ramfs; root may mount one), the record in
// the program's data folder proves an output: its device, inode, size and time. A file changed
// since, or one of the user's, is not proven; the record keeps the latest files only.
TEST(PostOutputMarks, WithoutUserAttributesTheRecordProvesAnOutput) {
  TempDir dir;
  const fs::path disk = dir / "ramfs";
  fs::create_directories(disk);
  std::string cannotMount;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    if (::mount("ramfs", disk.c_str(), "ramfs", 0, nullptr) != 0) {
      cannotMount = std::strerror(errno);
      return;
    }
    RecordProvesOutputsOn(dir.path(), disk);
    ::umount2(disk.c_str(), MNT_DETACH);
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!cannotMount.empty()) GTEST_SKIP() << "no ramfs can be mounted here: " << cannotMount;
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
