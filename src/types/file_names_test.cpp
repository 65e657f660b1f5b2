/*
 * Builds one temporary folder with a regular file, a folder, a pipe and several links, then checks
 * the exact words that WhyNotARegularFile returns for each name, with an empty text for regular
 * files.
 */
#include "types/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/test_support.h"

namespace fs = std::filesystem;

TEST(FileNames, WhyNotARegularFileNamesWhatTheNameIs) {
  const marelog::testing::TempDir dir;
  marelog::testing::WriteFileBytes(dir / "a.dat", "1\n");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "a.dat", dir / "link.dat");
  fs::create_symlink(dir / "gone.dat", dir / "dangling.dat");
  fs::create_symlink(dir / "loop1", dir / "loop2");
  // The two links point at each other, so following either one never ends and stat fails with
  // ELOOP. A link may be created before its target exists.
  fs::create_symlink(dir / "loop2", dir / "loop1");
  const struct {
    fs::path Name;
    const char* Why;
  } cases[] = {
      {dir / "a.dat", ""},
      {dir / "link.dat", ""},
      {dir / "missing.dat", "does not exist"},
      {dir / "a.dat" / "x", "does not exist"},
      {dir / "folder", "is a folder, not a file"},
      {dir / "pipe", "is a named pipe (FIFO), not a file"},
      {"/dev/null", "is a device, not a file"},
      {dir / "dangling.dat", "is a symbolic link to a missing file"},
      {dir / "loop1", "is a symbolic link that loops"},
      {"", "does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(WhyNotARegularFile(c.Name.string()), c.Why) << c.Name;
}
