#include "types/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/test_support.h"
#include "types/errors.h"
#include "types/project_stream.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  TempDir dir;
  const auto target = dir / "project.mgp";
  WriteFileAtomically(target, "old");
  {
    TAtomicFileWriter writer(target);
    writer.Write("new contents");
    // Destroyed without Commit: the old file stays and no temporary file is left behind.
  }
  EXPECT_EQ(ReadFileBytes(target), "old");
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1u);

  WriteFileAtomically(target, "new");
  EXPECT_EQ(ReadFileBytes(target), "new");
}

TEST(AtomicFile, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_THROW(WriteFileAtomically(dir / "no-such-folder" / "x.txt", "x"), EFileIOError);
}

namespace {

// Sets the umask for one test and restores it.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
  ~TUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t Mode(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

}  // namespace

// New files get 0666 less the umask, replaced files keep their bits: colleagues who could read a
// project on a shared folder still can after a save.
TEST(AtomicFile, ModesOfNewAndReplacedFiles) {
  TempDir dir;
  const auto target = dir / "project.mgp";
  {
    const TUmask mask(022);
    WriteFileAtomically(target, "one");
    EXPECT_EQ(Mode(target), 0644);
    TMyFileStream s(target, TMyFileStream::fmCreate);
    s.WriteInteger(1);
    s.Commit();
    EXPECT_EQ(Mode(target), 0644);
    WriteFileAtomically(dir / "other.dat", "x");
    EXPECT_EQ(Mode(dir / "other.dat"), 0644);
  }
  for (const mode_t kept : {0640, 0600, 0664}) {
    const TUmask mask(077);
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(kept));
    WriteFileAtomically(target, "again");
    EXPECT_EQ(Mode(target), kept);
    EXPECT_EQ(ReadFileBytes(target), "again");
  }
  const TUmask mask(027);
  WriteFileAtomically(dir / "new.txt", "x");
  EXPECT_EQ(Mode(dir / "new.txt"), 0640);
}

// Saving through a link replaces the file it names, in that file's folder; the link stays.
TEST(AtomicFile, SavingThroughALinkUpdatesTheLinkedFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "share");
  std::filesystem::create_directories(dir / "home");
  const auto real = dir / "share" / "project.mgp";
  WriteFileAtomically(real, "old");
  std::filesystem::permissions(real, static_cast<std::filesystem::perms>(0644));
  const auto link = dir / "home" / "project.mgp";
  std::filesystem::create_symlink("../share/project.mgp", link);
  const auto second = dir / "home" / "again.mgp";
  std::filesystem::create_symlink(link, second);  // a link to the link

  WriteFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
  EXPECT_EQ(Mode(real), 0644);
  WriteFileAtomically(second, "newer");
  EXPECT_TRUE(std::filesystem::is_symlink(second));
  EXPECT_EQ(ReadFileBytes(real), "newer");
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "share")) (void)e, ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left beside the real file

  // A link that names itself is an error, not a loop.
  const auto loop = dir / "loop.mgp";
  std::filesystem::create_symlink("loop.mgp", loop);
  EXPECT_THROW(WriteFileAtomically(loop, "x"), EFileIOError);
}
