/*
 * Exercises packing, copying and unpacking on real files in a temporary folder. Archives are
 * mostly read back through TLocalDataFile, which extracts into settings.TempDir and removes its
 * folder when it goes out of scope. Besides the contents, the tests count what lies beside the
 * targets, which shows that no staging folder or temporary file is left after success or failure.
 */
#include "datafiles/zip_archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "datafiles/binary_test_support.h"
#include "datafiles/zip_members.h"
#include "testing/planted_names.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using marelog::testing::MakeZipArchive;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// Extraction folders go to "tmp" and targets to "out", kept apart so that a count of the entries
// in "out" sees only what the writers leave there.
class ZipArchiveWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.TempDir = (dir / "tmp").string();
    fs::create_directories(settings.TempDir);
    fs::create_directories(dir / "out");
  }
  TempDir dir;
  TMainSettings settings;
};

TEST_F(ZipArchiveWriter, MembersWithoutFoldersReplaceOnlyWhenComplete) {
  fs::create_directories(dir / "a");
  WriteFileBytes(dir / "a" / "x.kvx", "header");
  // The length is given because the data holds a zero byte, at which a plain literal would be cut
  // off.
  WriteFileBytes(dir / "a" / "x.k01", std::string("\x01\x00\xff\x7f", 4));
  const std::string archive = (dir / "out" / "x.zip").string();
  // The old target is no zip file, so the call can succeed only when the archive is built
  // elsewhere and then put in its place.
  WriteFileBytes(archive, "not an archive yet");
  WriteZipArchive(archive, {(dir / "a" / "x.kvx").string(), (dir / "a" / "x.k01").string()});
  // WholeSet turns the member "x.kvx" into the mask "x.*", so x.k01 is extracted into the same
  // folder and can be checked below.
  TLocalDataFile local(archive + "\\x.kvx", true, settings);
  EXPECT_EQ(ReadFileBytes(local.LocalFileName()), "header");
  EXPECT_EQ(ReadFileBytes(fs::path(local.LocalFileName()).parent_path() / "x.k01"),
            std::string("\x01\x00\xff\x7f", 4));

  // A missing file or two files of one name leave the old archive and no temporary file.
  const std::string before = ReadFileBytes(archive);
  EXPECT_THROW(WriteZipArchive(archive, {(dir / "a" / "gone").string()}), EFileIOError);
  fs::create_directories(dir / "b");
  WriteFileBytes(dir / "b" / "x.kvx", "other");
  EXPECT_THROW(
      WriteZipArchive(archive, {(dir / "a" / "x.kvx").string(), (dir / "b" / "x.kvx").string()}),
      EMarelogError);
  EXPECT_EQ(ReadFileBytes(archive), before);
  // The one entry is the archive itself; the iterator would also list a forgotten staging folder,
  // whose name starts with a dot.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

// The archive and the copy of a file are written through the atomic writer: a link, a dangling
// link, a hard link or a FIFO planted at the temporary name they used to take ("<target>.tmp0")
// is never opened, and the target is written whole.
TEST_F(ZipArchiveWriter, NamesPlantedBesideTheTargetAreNeverWrittenThrough) {
  fs::create_directories(dir / "a");
  WriteFileBytes(dir / "a" / "x.kvx", "header");
  for (const bool archive : {true, false}) {
    for (const marelog::testing::TPlant plant : marelog::testing::kPlants) {
      SCOPED_TRACE(std::string(archive ? "archive" : "copy") + " beside " +
                   marelog::testing::PlantName(plant));
      // Each combination gets a folder of its own, such as "z0" or "c0", so the count of two
      // entries below is not disturbed by the other rounds.
      const fs::path folder =
          dir / "out" /
          (std::string(archive ? "z" : "c") + std::to_string(static_cast<int>(plant)));
      fs::create_directories(folder);
      const std::string target = (folder / (archive ? "x.zip" : "x.kvx")).string();
      marelog::testing::TPlantedName planted(plant, target + ".tmp0",
                                             dir / "outside" / folder.filename());
      if (archive)
        WriteZipArchive(target, {(dir / "a" / "x.kvx").string()});
      else
        CopyFileReplacing((dir / "a" / "x.kvx").string(), target);
      planted.ExpectUntouched();
      // symlink_status does not follow links, so a link left at the target's name is caught here
      // as well.
      if (!fs::is_regular_file(fs::symlink_status(target))) {
        ADD_FAILURE() << "the target is no regular file of its own";
        continue;  // a FIFO renamed onto it would block a read
      }
      if (archive) {
        // The inner scope ends the life of local in each round, and with it the extracted copy.
        TLocalDataFile local(target + "\\x.kvx", true, settings);
        EXPECT_EQ(ReadFileBytes(local.LocalFileName()), "header");
      } else {
        EXPECT_EQ(ReadFileBytes(target), "header");
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
          << "the target and the plant, no temporary file";
    }
  }
}

TEST_F(ZipArchiveWriter, WholeArchiveExtractionRefusesUnsafeNames) {
  const std::string good = (dir / "good.zip").string();
  // The second member lies in a folder that "out" does not have yet, so its copy depends on the
  // parent folders being made.
  MakeZipArchive(good, {{"run.dat", "1 2"}, {"sub/run2.dat", "3 4"}});
  TDynamicVectorString written;
  ExtractWholeArchive(good, (dir / "out").string(), settings, written);
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(ReadFileBytes(dir / "out" / "run.dat"), "1 2");
  EXPECT_EQ(ReadFileBytes(dir / "out" / "sub" / "run2.dat"), "3 4");

  // The names stand for the separate rules: a ".." part, a leading '/', a colon, and ".." parts
  // hidden behind backslashes, which count as separators too.
  for (const char* unsafe :
       {"../evil.dat", "/abs/evil.dat", "c:evil.dat", "sub\\..\\..\\evil.dat"}) {
    SCOPED_TRACE(unsafe);
    const std::string bad = (dir / "bad.zip").string();
    // A harmless member is listed ahead of the unsafe one: it must not reach the target folder
    // either, since one bad name refuses the whole archive.
    MakeZipArchive(bad, {{"fine.dat", "ok"}, {unsafe, "evil"}});
    // Made anew or simply found again in later rounds; the target folder has to exist, and
    // is_empty below would throw without it.
    fs::create_directories(dir / "out2");
    TDynamicVectorString none;
    EXPECT_THROW(ExtractWholeArchive(bad, (dir / "out2").string(), settings, none), EFileIOError);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(fs::is_empty(dir / "out2"));
    // This is where "../evil.dat" and the backslash name would land if they were resolved from
    // "out2".
    EXPECT_FALSE(fs::exists(dir / "evil.dat"));
  }
  // Nothing stays behind in the temporary folder.
  EXPECT_TRUE(fs::is_empty(settings.TempDir));
}

TEST_F(ZipArchiveWriter, CopyReplacesTheTarget) {
  WriteFileBytes(dir / "src", "new");
  WriteFileBytes(dir / "out" / "dst", "old");
  CopyFileReplacing((dir / "src").string(), (dir / "out" / "dst").string());
  EXPECT_EQ(ReadFileBytes(dir / "out" / "dst"), "new");
  // The missing source is refused before a writer for the target is created, so the target keeps
  // the bytes of the first copy.
  EXPECT_THROW(CopyFileReplacing((dir / "none").string(), (dir / "out" / "dst").string()),
               EFileIOError);
  EXPECT_EQ(ReadFileBytes(dir / "out" / "dst"), "new");
}
