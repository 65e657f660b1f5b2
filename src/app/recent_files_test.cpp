/*
 * Checks the order, length limit and gap handling of both recent-file lists, and the captions and
 * visibility of the project items. Each test builds its own list by repeated additions or direct
 * assignment and compares the outcome with a literal list.
 */
#include "app/recent_files.h"

#include <gtest/gtest.h>

namespace {

// Writes a missing slot as "-", so one comparison covers the values and the positions of the gaps.
std::vector<std::string> Present(const TRecentProjects& e) {
  std::vector<std::string> v;
  for (const auto& s : e) v.push_back(s ? *s : "-");
  return v;
}

TEST(RecentProjects, ReopenedEntryMovesToTheTop) {
  TRecentProjects e;
  // After three additions the list is C, B, A; the second "A" is found at index 2, so C and B each
  // move down one place.
  for (const char* f : {"A", "B", "C", "A"}) UpdateMostRecentFiles(e, f);
  EXPECT_EQ(Present(e), (std::vector<std::string>{"A", "C", "B", "-", "-", "-", "-", "-", "-"}));
  UpdateMostRecentFiles(e, "A");  // already first: nothing changes
  EXPECT_EQ(Present(e)[0], "A");
  EXPECT_EQ(Present(e)[1], "C");
}

TEST(RecentProjects, AtMostNineEntriesAndTheOldestDrops) {
  TRecentProjects e;
  // The tenth addition pushes P1 out of the last slot.
  for (int i = 1; i <= 10; ++i) UpdateMostRecentFiles(e, "P" + std::to_string(i));
  EXPECT_EQ(Present(e),
            (std::vector<std::string>{"P10", "P9", "P8", "P7", "P6", "P5", "P4", "P3", "P2"}));
  // Moving an entry from the middle keeps the ones after it.
  UpdateMostRecentFiles(e, "P6");
  EXPECT_EQ(Present(e),
            (std::vector<std::string>{"P6", "P10", "P9", "P8", "P7", "P5", "P4", "P3", "P2"}));
}

TEST(RecentProjects, ComparisonIsExactAndGapsAreSkipped) {
  TRecentProjects e;
  e[0] = "a";
  e[2] = "c";
  // "a" does not match "A", so this is an insertion: "c" is copied from slot 2 to 3, empty slot 1
  // leaves slot 2 alone, and "a" goes to slot 1.
  UpdateMostRecentFiles(e, "A");
  // Only existing values are copied one place down; where File1 was missing, File2 keeps "c".
  EXPECT_EQ(Present(e), (std::vector<std::string>{"A", "a", "c", "c", "-", "-", "-", "-", "-"}));
}

TEST(RecentProjects, CaptionsAndVisibility) {
  EXPECT_EQ(RecentProjectCaption(0, "/p/x.MGP"), "1: /p/x.MGP");
  EXPECT_EQ(RecentProjectCaption(8, "y"), "9: y");
  TRecentProjects e;
  for (int i = 0; i < 9; ++i) e[i] = "f" + std::to_string(i);
  e[3].reset();
  const auto none = VisibleRecentProjects(e, 0);
  for (bool v : none) EXPECT_FALSE(v);
  const auto all = VisibleRecentProjects(e, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(all[i], i != 3);
  // Slot 3 is below the limit of four but empty, while slot 4 is filled but beyond the limit.
  const auto four = VisibleRecentProjects(e, 4);
  EXPECT_TRUE(four[0] && four[1] && four[2]);
  EXPECT_FALSE(four[3] || four[4]);
}

TEST(RecentDataFiles, NewestFirstWithoutCopiesAtMostFifteen) {
  std::vector<std::string> files;
  AddRecentDataFile(files, "a");
  AddRecentDataFile(files, "b");
  AddRecentDataFile(files, "a");
  EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
  // With a and b already there, sixteen additions make eighteen names; d1, a and b fall off the
  // end.
  for (int i = 1; i <= 16; ++i) AddRecentDataFile(files, "d" + std::to_string(i));
  ASSERT_EQ(files.size(), 15u);
  EXPECT_EQ(files.front(), "d16");
  EXPECT_EQ(files.back(), "d2");
  // A longer list loaded from the settings is cut to fifteen at the next addition.
  std::vector<std::string> loaded(20, "x");
  for (int i = 0; i < 20; ++i) loaded[i] = "l" + std::to_string(i);
  // Twenty-one names are cut to fifteen: "new" and l0 to l13.
  AddRecentDataFile(loaded, "new");
  EXPECT_EQ(loaded.size(), 15u);
  EXPECT_EQ(loaded[1], "l0");
}

}  // namespace
