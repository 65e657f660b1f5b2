/*
 * Checks three path helpers against real links, folders and a FIFO made in a temporary folder. The
 * first test compares the resolved form of a path with the verdict on whether an export stays
 * beside its data file, over one shared folder tree. The second covers templates naming hidden
 * parts and targets that are no regular file, where an empty text means no problem was found.
 */
#include "analysis/shared/post_step_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/test_support.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;
namespace fs = std::filesystem;

// Every link of a name is followed, also one whose target does not exist, before an export
// counts as inside the data file's folder; the file's own name is taken as it is (a link there
// is refused as a target, never written through).
TEST(PostStepProtocol, FoldersAreResolvedThroughEveryLinkDanglingOnesToo) {
  TempDir dir;
  const std::string root = dir.path().string();
  fs::create_directories(dir / "data" / "sub");
  fs::create_directories(dir / "victims");
  // A relative link target counts from the folder holding the link, so this one points at
  // root/victims/missing, which is never created.
  fs::create_directory_symlink("../victims/missing", dir / "data" / "gone");  // dangling
  fs::create_directory_symlink("gone", dir / "data" / "chain");               // to a dangling one
  fs::create_directory_symlink("sub", dir / "data" / "inner");
  fs::create_symlink("loop", dir / "data" / "loop");
  fs::create_symlink("../victims/new.txt", dir / "data" / "new.txt");
  // The dangling link is replaced first and x/.. then cancels out, leaving victims/missing/y.txt.
  EXPECT_EQ(ResolvedPostPath(root + "/data/gone/x/../y.txt"), root + "/victims/missing/y.txt");
  EXPECT_EQ(ResolvedPostPath(root + "/data/chain/y.txt"), root + "/victims/missing/y.txt");
  EXPECT_EQ(ResolvedPostPath(root + "/data/inner/../a.txt"), root + "/data/a.txt");
  EXPECT_EQ(ResolvedPostPath(root + "/data/new.txt"), root + "/victims/new.txt");
  // A link that points to itself has no end, and the empty result stands for that.
  EXPECT_EQ(ResolvedPostPath(root + "/data/loop/a.txt"), "");

  const std::string data = root + "/data/run.dat";
  const struct {
    const char* Path;
    bool Inside;
  } cases[] = {
      {"/data/run.dat.txt", true},  {"/data/sub/a.txt", true},
      {"/data/inner/a.txt", true},  {"/data/gone/a.txt", false},
      {"/data/chain/a.txt", false}, {"/data/loop/a.txt", false},
      {"/data/sub/../../a", false}, {"/data/new.txt", true},
      {"/victims/a.txt", false},    {"/data", false},
  };
  // new.txt counts as inside although it resolves into victims, because only its folder is judged;
  // /data itself fails since its parent is root.
  for (const auto& c : cases)
    EXPECT_EQ(PostExportStaysWithDataFile(root + c.Path, data), c.Inside) << c.Path;
}

TEST(PostStepProtocol, HiddenPartsOfATemplateAndTargetsThatAreNoRegularFile) {
  // A hidden part counts in any position, also after a "..".
  for (const char* hidden : {".bashrc", ".ssh/authorized_keys", "sub/.x/t.txt", "[FILENAME]/../.a"})
    EXPECT_TRUE(PostTemplateNamesHidden(hidden)) << hidden;
  // The parts "." and ".." begin with a dot but do not count as hidden.
  for (const char* plain : {"[FILENAME].fd.txt", "./t.txt", "sub/t.txt", "../up.txt", "a.b/c"})
    EXPECT_FALSE(PostTemplateNamesHidden(plain)) << plain;

  TempDir dir;
  WriteFileBytes(dir / "plain.txt", "x");
  fs::create_symlink("plain.txt", dir / "link.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(PostTargetProblem((dir / "plain.txt").string()), "");
  // A name that does not exist yet is an acceptable target.
  EXPECT_EQ(PostTargetProblem((dir / "none.txt").string()), "");
  EXPECT_EQ(PostTargetProblem((dir / "link.txt").string()),
            (dir / "link.txt").string() + " is a symbolic link; nothing is written through it");
  EXPECT_EQ(PostTargetProblem((dir / "pipe").string()),
            (dir / "pipe").string() + " is not a regular file; it was left as it is");
  EXPECT_EQ(PostTargetProblem(dir.path().string()),
            dir.path().string() + " is not a regular file; it was left as it is");
}
