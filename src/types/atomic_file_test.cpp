#include "types/atomic_file.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/errors.h"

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
