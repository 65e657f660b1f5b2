/*
 * Checks the file helpers against real files, folders and links in a temporary folder, and the
 * vector and sorting helpers against literal lists. Each test that touches the disk makes its own
 * TempDir, so the tests share no state and need no order. Beside the good results they pin what
 * comes back on failure: -1, false with untouched outputs, true for a folder that is not there, or
 * EMarelogError.
 */
#include "datafiles/file_utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "testing/test_support.h"
#include "types/date_time.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

TEST(FileUtilities, FileSizeOfEmptyMissingAndFolder) {
  TempDir dir;
  WriteFileBytes(dir / "empty.dat", "");
  WriteFileBytes(dir / "five.dat", "12345");
  EXPECT_EQ(GetFileSizeByName((dir / "empty.dat").string()), 0);
  EXPECT_EQ(GetFileSizeByName((dir / "five.dat").string()), 5);
  EXPECT_EQ(GetFileSizeByName((dir / "missing.dat").string()), -1);
  EXPECT_EQ(GetFileSizeByName(dir.path().string()), -1);
  EXPECT_EQ(GetFileSizeByName(""), -1);
}

TEST(FileUtilities, TimeStampsAreUtcOfTheFile) {
  TempDir dir;
  const auto file = dir / "a.dat";
  WriteFileBytes(file, "x");
  // Set known access and write times (seconds since 1970, UTC) and read them back as TDateTime.
  const timeval times[2] = {{1'600'000'000, 0}, {1'500'000'000, 500'000}};
  // utimes takes the access time first and the write time second. The 500'000 are microseconds and
  // come back as the 500 ms in expectedWrite.
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
  TDateTime created = -1, access = -1, write = -1;
  ASSERT_TRUE(GetFileDateTimes(file.string(), created, access, write));
  // 2017-07-14 02:40:00.5 UTC and 2020-09-13 12:26:40 UTC.
  const TDateTime expectedWrite = EncodeDateTime({2017, 7, 14, 2, 40, 0, 500});
  const TDateTime expectedAccess = EncodeDateTime({2020, 9, 13, 12, 26, 40, 0});
  // TDateTime counts days, so 1e-8 is a little under 1 ms and the half second must survive the
  // conversion.
  EXPECT_NEAR(write, expectedWrite, 1e-8);
  EXPECT_NEAR(access, expectedAccess, 1e-8);
  // Birth time is the real creation (now) or, without one, the write time.
  EXPECT_TRUE(created == write || std::fabs(created - NowUtc()) < 1.0 / 24.0);

  // The value 7 marks the outputs, so that any write on the failing path would show.
  TDateTime c2 = 7, a2 = 7, w2 = 7;
  EXPECT_FALSE(GetFileDateTimes((dir / "missing").string(), c2, a2, w2));
  EXPECT_EQ(c2, 7);
  EXPECT_EQ(a2, 7);
  EXPECT_EQ(w2, 7);
}

TEST(FileUtilities, DeleteFolderTreeRemovesEverythingButFollowsNoLinks) {
  TempDir dir;
  const auto outside = dir / "outside";
  fs::create_directories(outside / "keep");
  WriteFileBytes(outside / "keep" / "precious.dat", "p");
  WriteFileBytes(outside / "precious2.dat", "p");

  const auto tree = dir / "tree";
  fs::create_directories(tree / "sub" / "deeper");
  WriteFileBytes(tree / "a.dat", "1");
  WriteFileBytes(tree / ".hidden", "1");
  WriteFileBytes(tree / "sub" / "b.dat", "1");
  WriteFileBytes(tree / "sub" / "deeper" / "c.dat", "1");
  ::chmod((tree / "sub" / "b.dat").c_str(), 0);  // read-only files go too
  fs::create_directory_symlink(outside, tree / "link_to_folder");
  fs::create_symlink(outside / "precious2.dat", tree / "sub" / "link_to_file");

  EXPECT_TRUE(DeleteFolderTree(tree.string()));
  // symlink_status looks at the path itself. A plain exists() would follow a link and could miss
  // one left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "keep" / "precious.dat"));
  EXPECT_TRUE(fs::exists(outside / "precious2.dat"));

  // A link in the folder's place loses only the link.
  fs::create_directory_symlink(outside, dir / "folder_link");
  EXPECT_TRUE(DeleteFolderTree((dir / "folder_link").string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "folder_link")));
  EXPECT_TRUE(fs::exists(outside / "keep" / "precious.dat"));

  EXPECT_TRUE(DeleteFolderTree((dir / "does_not_exist").string()));
  EXPECT_TRUE(DeleteFolderTree(""));
}

TEST(FileUtilities, MeanMaxMin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(MeanOfVector({1.0, 2.0, 6.0}), 3.0);
  EXPECT_EQ(MaxOfVector({2.0, -7.0, 5.0, 1.0}), 5.0);
  EXPECT_EQ(MinOfVector({2.0, -7.0, 5.0, 1.0}), -7.0);
  EXPECT_EQ(MaxOfVector({2.0, nan, 5.0}), 5.0);
  // The comparison 5.0 > NaN is false, so nothing replaces a leading NaN. In the line above, 2.0
  // leads, the NaN loses and 5.0 wins.
  EXPECT_TRUE(std::isnan(MaxOfVector({nan, 5.0})));
  EXPECT_TRUE(std::isnan(MinOfVector({nan, -5.0})));
  EXPECT_THROW(MeanOfVector({}), EMarelogError);
  EXPECT_THROW(MaxOfVector({}), EMarelogError);
  EXPECT_THROW(MinOfVector({}), EMarelogError);
}

TEST(FileUtilities, SortStringListByCharacterCodes) {
  TDynamicVectorString s = {"b", "B", "a", "A10", "A2", "", "\xC3\xA9"};
  SortStringList(s);
  // "A10" comes before "A2" because '1' is less than '2'; digits are not read as numbers. The byte
  // C3 sorts after 'b' because bytes compare as unsigned.
  const TDynamicVectorString expected = {"", "A10", "A2", "B", "a", "b", "\xC3\xA9"};
  EXPECT_EQ(s, expected);
}
