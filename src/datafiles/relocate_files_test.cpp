/*
 * Checks the relocation with real files in a temporary folder and RelocationFileExists as the
 * existence test. A table runs the three scopes, each once with the needed candidates present and
 * once with d.dat missing. The second test covers how candidate names are built, zip member names,
 * an index outside the list and the message text.
 */
#include "datafiles/relocate_files.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

TEST(RelocateMovedFiles, ScopesAndMissingCandidates) {
  TempDir dir;
  const std::string oldDir = (dir / "old").string() + "/";
  const std::string newDir = (dir / "new").string();
  std::filesystem::create_directories(dir / "old");
  std::filesystem::create_directories(dir / "new");
  WriteFileBytes(dir / "old" / "b.dat", "b");  // still where it was
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) WriteFileBytes(dir / "new" / name, "x");
  // a.dat and c.dat exist only in the new folder and d.dat in neither, so any scope that has to
  // replace d.dat must fail.
  const TDynamicVectorString list = {oldDir + "a.dat", oldDir + "b.dat", oldDir + "c.dat",
                                     oldDir + "d.dat"};
  // newDir is passed without a trailing slash while the expected names have one, so the table also
  // covers the separator that RelocationCandidate adds.
  const std::string nd = newDir + "/";
  struct TCase {
    TRelocateScope scope;
    std::int32_t fileNo;
    TDynamicVectorString oldList;
    bool ok;
    TDynamicVectorString expected;
    std::string missing;
  };
  const TDynamicVectorString three(list.begin(), list.begin() + 3);
  const TCase cases[] = {
      {TRelocateScope::ThisFileOnly,
       2,
       list,
       true,
       {oldDir + "a.dat", oldDir + "b.dat", nd + "c.dat", oldDir + "d.dat"},
       ""},
      {TRelocateScope::ThisFileOnly, 3, list, false, {}, "d.dat"},
      // b.dat exists where it was and stays, although the new folder has one too.
      {TRelocateScope::AllMissingFiles,
       0,
       three,
       true,
       {nd + "a.dat", oldDir + "b.dat", nd + "c.dat"},
       ""},
      {TRelocateScope::AllMissingFiles, 0, list, false, {}, "d.dat"},
      {TRelocateScope::AllFiles, 0, three, true, {nd + "a.dat", nd + "b.dat", nd + "c.dat"}, ""},
      {TRelocateScope::AllFiles, 0, list, false, {}, "d.dat"},
  };
  for (const auto& c : cases) {
    TDynamicVectorString result;
    std::string missing;
    EXPECT_EQ(RelocateMovedFiles(c.oldList, c.fileNo, newDir, c.scope, result, missing,
                                 RelocationFileExists),
              c.ok);
    // After a failure the list is not compared, because it may be half done: AllFiles has already
    // replaced three entries when it reaches d.dat.
    if (c.ok) {
      EXPECT_EQ(result, c.expected);
    }
    // Compared on success too, where the text must be empty.
    EXPECT_EQ(missing, c.missing);
  }
}

TEST(RelocateMovedFiles, ZipMembersAndCandidates) {
  // A member's candidate is a plain file of the member's name.
  EXPECT_EQ(RelocationCandidate("/new", "/old/pack.zip\\run.dat"), "/new/run.dat");
  // A slash already present is not doubled.
  EXPECT_EQ(RelocationCandidate("/new/", "/old/run.dat"), "/new/run.dat");
  EXPECT_FALSE(RelocationFileExists("/old/pack.zip\\run.dat"));
  TDynamicVectorString result;
  std::string missing;
  // Index 5 in a list of one entry is refused before any candidate is looked up.
  EXPECT_FALSE(RelocateMovedFiles({"/a"}, 5, "/new", TRelocateScope::ThisFileOnly, result, missing,
                                  RelocationFileExists));
  EXPECT_EQ(RelocationMissingMessage("run.dat", "/new"),
            "The file run.dat does not exist in the specified directory: /new");
}
