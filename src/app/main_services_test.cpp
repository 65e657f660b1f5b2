/*
 * Checks the path, scaling, colour and side bar functions against literal expected values,
 * together with the file name rule and the component table. Cases that need real files build them
 * in a TempDir, while text widths come from a lambda, so no window is needed. The tests share no
 * state and can run in any order. Many expectations sit on both sides of a limit, so that changing
 * a < to <= makes one of them fail.
 */
#include "app/main_services.h"

#include <gtest/gtest.h>

#include "app/component_table.h"
#include "testing/test_support.h"

namespace {
namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

TEST(MainServices, FileNameValidation) {
  // Reserved names are refused in either case and with a trailing dot, but only as the whole name:
  // CONSOLE and CON.txt pass.
  const std::pair<const char*, bool> cases[] = {
      {"results", true},  {"", false},       {".dat", false},   {"a:b", false},
      {"con", false},     {"Com1", false},   {"CONS", false},   {"CONSOLE", true},
      {"run1.txt", true}, {"a/b", false},    {"x?.dat", false}, {"\"q\"", false},
      {".", false},       {"CON.txt", true}, {"lpt9", false},   {"nul.", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidFileName(name), valid) << name;
}

TEST(MainServices, ScalingRoundsLikeMulDiv) {
  EXPECT_EQ(ScaleToPPI(200, 96), 200);
  EXPECT_EQ(ScaleToPPI(43, 144), 65);    // 64.5 rounds up
  EXPECT_EQ(ScaleToPPI(13, 120), 16);    // 16.25
  EXPECT_EQ(ScaleToPPI(-13, 144), -20);  // -19.5 rounds away from zero
  const TSideBarSizes s = SideBarSizesForPPI(144);
  EXPECT_EQ(s.OpenWidth, 300);
  // The 5 pixels are added after scaling. Scaling 48 as a whole would give 72 here instead of 70.
  EXPECT_EQ(s.CompactWidth, 65 + 5);
  EXPECT_EQ(s.ButtonWidth, 48);
  EXPECT_EQ(s.ButtonHeight, 54);
}

TEST(MainServices, SameFileUnderAnotherSpelling) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteFileBytes(dir / "sub" / "p.MGP", "x");
  // The link gives the same file a second path that no rewriting of the text could match; only the
  // file system can resolve it.
  fs::create_symlink(dir / "sub", dir / "link");
  const std::string plain = (dir / "sub" / "p.MGP").string();
  EXPECT_TRUE(SameFilePath(plain, (dir / "sub" / "." / "p.MGP").string()));
  EXPECT_TRUE(SameFilePath(plain, (dir / "sub" / ".." / "sub" / "p.MGP").string()));
  EXPECT_TRUE(SameFilePath(plain, dir.path().string() + "//sub/p.MGP"));
  EXPECT_TRUE(SameFilePath(plain, (dir / "link" / "p.MGP").string()));
  // Holds on a file system that tells upper from lower case, where P.MGP is a different name and
  // does not exist.
  EXPECT_FALSE(SameFilePath(plain, (dir / "sub" / "P.MGP").string()));
  EXPECT_FALSE(SameFilePath(plain, ""));
  // Files that do not exist compare by their normal form.
  EXPECT_TRUE(SameFilePath((dir / "no" / "x").string(), (dir / "no" / "." / "x").string()));
}

TEST(MainServices, MovedProjectFindsItsDataBesideTheNewFolder) {
  TempDir dir;
  fs::create_directories(dir / "new" / "projects");
  fs::create_directories(dir / "new" / "Data");
  WriteFileBytes(dir / "new" / "Data" / "run.dat", "1\n");
  auto exists = [](const std::string& f) { return fs::exists(f); };
  // The "old" folder is never created, so the stored data name fails the exists test and the
  // re-basing goes ahead. Only the text of the two project names matters; neither project file is
  // written.
  const std::string stored = (dir / "old" / "projects" / "a.MGP").string();
  const std::string now = (dir / "new" / "projects" / "a.MGP").string();
  // Seen from old/projects this file lies in "../Data", which leads from new/projects to new/Data,
  // where run.dat was written above.
  std::string file = (dir / "old" / "Data" / "run.dat").string();
  UpdateFilePathForMovedProject(stored, now, file, exists);
  EXPECT_EQ(fs::path(file), dir / "new" / "Data" / "run.dat");
  // Not found beside the new folder: unchanged.
  std::string other = (dir / "old" / "Data" / "gone.dat").string();
  UpdateFilePathForMovedProject(stored, now, other, exists);
  EXPECT_EQ(fs::path(other), dir / "old" / "Data" / "gone.dat");
  // Same folders: nothing is looked at.
  std::string same = (dir / "old" / "Data" / "run.dat").string();
  // Passing the stored name twice makes both folders equal, so the function returns before it
  // calls exists, and even the name of a missing file stays as it is.
  UpdateFilePathForMovedProject(stored, stored, same, exists);
  EXPECT_EQ(fs::path(same), dir / "old" / "Data" / "run.dat");
  // A zip member moves with its archive.
  WriteFileBytes(dir / "new" / "Data" / "set.zip", "PK");
  std::string member = (dir / "old" / "Data" / "set.zip").string() + "\\run7.dat";
  // The callback cuts off the member and tests the archive alone, so two bytes are enough for
  // set.zip. The expected name below shows that the "\run7.dat" part is carried over unchanged.
  UpdateFilePathForMovedProject(stored, now, member, [](const std::string& f) {
    return fs::exists(f.substr(0, f.rfind('\\')));
  });
  EXPECT_EQ(member, (dir / "new" / "Data" / "set.zip").string() + "\\run7.dat");
}

TEST(MainServices, SeriesColoursRepeatAfterThirteen) {
  EXPECT_EQ(SeriesColorForCount(1), 255u);    // red
  EXPECT_EQ(SeriesColorForCount(2), 32768u);  // green
  EXPECT_EQ(SeriesColorForCount(13), 128u);   // maroon
  // Count 14 becomes index 13 % 13 = 0 and starts the table again.
  EXPECT_EQ(SeriesColorForCount(14), 255u);
  EXPECT_EQ(SeriesColorForCount(15), 32768u);
}

TEST(MainServices, SideBarOpensAtTheLeftEdgeAndClosesOutsideIt) {
  const int open = 200, h = 500;
  EXPECT_EQ(SideBarHoverDecision(false, 0, 10, h, open, 96), TSideBarHover::Open);
  // At 96 pixels per inch the strip covers -13 <= x < 13, so -13 opens the bar and 13 does not.
  // The top and bottom edges, y = 0 and y = h, are outside it.
  EXPECT_EQ(SideBarHoverDecision(false, -13, 10, h, open, 96), TSideBarHover::Open);
  EXPECT_EQ(SideBarHoverDecision(false, 13, 10, h, open, 96), TSideBarHover::Keep);
  EXPECT_EQ(SideBarHoverDecision(false, 5, 0, h, open, 96), TSideBarHover::Keep);
  EXPECT_EQ(SideBarHoverDecision(false, 5, h, h, open, 96), TSideBarHover::Keep);
  // 213 is the open width 200 plus the margin of 13, the last x that keeps the bar open. Unlike
  // for opening, y = 0 and y = h count as inside here.
  EXPECT_EQ(SideBarHoverDecision(true, 213, h, h, open, 96), TSideBarHover::Keep);
  EXPECT_EQ(SideBarHoverDecision(true, -17, 0, h, open, 96), TSideBarHover::Keep);
  // The next four lines each step one pixel beyond one side of the zone: right, left, top and
  // bottom.
  EXPECT_EQ(SideBarHoverDecision(true, 214, 10, h, open, 96), TSideBarHover::Close);
  EXPECT_EQ(SideBarHoverDecision(true, -18, 10, h, open, 96), TSideBarHover::Close);
  EXPECT_EQ(SideBarHoverDecision(true, 10, -1, h, open, 96), TSideBarHover::Close);
  EXPECT_EQ(SideBarHoverDecision(true, 10, h + 1, h, open, 96), TSideBarHover::Close);
  // At 144 pixels per inch the edge is 20 pixels wide.
  EXPECT_EQ(SideBarHoverDecision(false, 19, 10, h, open, 144), TSideBarHover::Open);
}

TEST(MainServices, SideBarHintShrinksToFitAndDisappears) {
  // Text 30 pixels wide per point size: 400 pixels leave 298.
  auto width = [](std::int32_t size) { return size * 30; };
  EXPECT_EQ(SideBarHintFontSize(width, 400, 96), 9);  // 270 <= 298 < 300
  // Room is 898 and size 12 needs 360, so the first size tried is taken.
  EXPECT_EQ(SideBarHintFontSize(width, 1000, 96), 12);
  EXPECT_EQ(SideBarHintFontSize(width, 250, 96), 0);  // room 148 < 180 at size 6
  // The sum as a whole is rounded: 318.5 goes down to 318 and, in the next line, 319.5 goes up to
  // 320. Rounding halves upwards would fail the first case, cutting them off the second.
  EXPECT_EQ(SideBarHintY(400, 301), 200 - 32 + 150);  // 150.5 rounds to even
  EXPECT_EQ(SideBarHintY(400, 303), 200 - 32 + 152);  // 151.5 rounds to even
}

TEST(MainServices, TemporaryFilesAndDataFolder) {
  const std::string name = GetTmpFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(fs::path(name).filename().string().rfind("uis", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(name));
  EXPECT_EQ(fs::file_size(name), 0u);
  // GetTmpFileName leaves the file to its caller, and it lies outside any TempDir, so the test
  // removes it itself.
  fs::remove(name);
  EXPECT_EQ(GetTempDir().back(), '/');
  const std::string app = GetMarelogAppDataDir();
  EXPECT_GE(app.size(), 9u);
  // Nine is the length of "Marelog3/" with its slash, which callers such as main rely on when they
  // append a file name directly.
  EXPECT_EQ(app.substr(app.size() - 9), "Marelog3/");
}

TEST(ComponentTable, TypesCaptionsAndChoices) {
  EXPECT_EQ(ComponentTable().size(), 25u);
  EXPECT_EQ(ComponentOfProjectType("Reflection"), TComponentKind::ReflectionAnalysis);
  EXPECT_EQ(ComponentOfProjectType("Shoaling"), TComponentKind::Shoaling);
  // The type is matched exactly: neither another case nor the longer "Reflection Analysis" finds
  // the component.
  EXPECT_FALSE(ComponentOfProjectType("reflection").has_value());
  EXPECT_FALSE(ComponentOfProjectType("Reflection Analysis").has_value());
  EXPECT_EQ(ComponentCaption(TComponentKind::SPMHindcast, "Noname"), "SPM Hindcast - Noname");
  EXPECT_STREQ(ComponentInfo(TComponentKind::Shoaling).ButtonText, "Shoaling and Refraction");
  EXPECT_STREQ(ComponentInfo(TComponentKind::Cylinder).Hint, "");
  // Each row must stand at the position of its enum value. A new kind therefore has to go into the
  // same place in the enum and the table, and the count above has to follow.
  for (std::size_t i = 0; i < ComponentTable().size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(ComponentTable()[i].Kind), i);
  EXPECT_EQ(SelectTypeChoices()[5].Kind, TComponentKind::TimeSeriesAnalysis);
}

}  // namespace
