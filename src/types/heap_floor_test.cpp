#include "types/heap_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

}  // namespace

// The heaps keep what a file freed for the next one: resident memory that stays near its level
// after the first file never sends the pages back, however long the series.
TEST(HeapTrimRule, MemoryThatStaysNearItsLevelIsKept) {
  THeapTrimRule rule(16 * kMiB);
  EXPECT_FALSE(rule.Due(200 * kMiB));  // the first file sets the level
  for (int file = 0; file < 100000; ++file) {
    // Up and down by what the files of a series differ in.
    const std::size_t held = 200 * kMiB + static_cast<std::size_t>(file % 7) * 2 * kMiB;
    ASSERT_FALSE(rule.Due(held)) << "file " << file;
  }
}

// Resident memory that creeps up file by file goes back once it has grown past the bound, and
// the file after the return sets the level anew: the memory stays bounded and the return comes
// once per bound's worth of creep, not after every file.
TEST(HeapTrimRule, MemoryThatCreepsUpGoesBackOncePerBound) {
  constexpr std::size_t kLevel = 40 * kMiB, kCreep = 4096;
  constexpr int kSettle = 8;
  THeapTrimRule rule(16 * kMiB, 32, kSettle);
  std::size_t held = kLevel, most = 0;
  int returns = 0, lastReturn = -1, shortestGap = 1 << 30;
  for (int file = 0; file < 20000; ++file) {
    most = std::max(most, held);
    if (rule.Due(held)) {
      ++returns;
      if (lastReturn >= 0) shortestGap = std::min(shortestGap, file - lastReturn);
      lastReturn = file;
      held = kLevel;  // the next file faults its arrays in again and frees them
    } else {
      held += kCreep;
    }
  }
  EXPECT_GE(returns, 4);
  EXPECT_LE(most, kLevel + 16 * kMiB + kSettle * kCreep);
  EXPECT_GE(shortestGap, static_cast<int>(16 * kMiB / kCreep));
}

// After a return the files run on threads whose heaps gave their pages back: it takes a few
// files until each holds what its files need again. The most these files reach is the new level,
// even far above the old one (longer files from here on), and none of them sends the pages back
// again.
TEST(HeapTrimRule, TheFilesAfterAReturnSetTheLevel) {
  THeapTrimRule rule(16 * kMiB, 32, 3);
  for (int file = 0; file < 3; ++file) ASSERT_FALSE(rule.Due(5 * kMiB));
  EXPECT_TRUE(rule.Due(120 * kMiB));  // longer files from here on
  EXPECT_FALSE(rule.Due(60 * kMiB));  // this thread's heap was given back
  EXPECT_FALSE(rule.Due(118 * kMiB));
  EXPECT_FALSE(rule.Due(130 * kMiB));
  for (int file = 0; file < 1000; ++file) ASSERT_FALSE(rule.Due(130 * kMiB));
  EXPECT_TRUE(rule.Due(147 * kMiB));
}

// When the heaps gave pages back themselves the lower figure is the level the growth is
// measured from.
TEST(HeapTrimRule, AFallingLevelIsTheNewLevel) {
  THeapTrimRule rule(16 * kMiB, 32, 1);
  EXPECT_FALSE(rule.Due(100 * kMiB));
  EXPECT_FALSE(rule.Due(20 * kMiB));
  EXPECT_FALSE(rule.Due(36 * kMiB));
  EXPECT_TRUE(rule.Due(37 * kMiB));
}

// Files of one series differ a little in what they need: with a large level the bound is a share
// of it, so that a longer file does not send the pages of the others back.
TEST(HeapTrimRule, TheBoundGrowsWithTheLevel) {
  THeapTrimRule rule(512 * 1024, 32);
  EXPECT_FALSE(rule.Due(800 * kMiB));
  for (int file = 0; file < 1000; ++file)
    ASSERT_FALSE(rule.Due(800 * kMiB + static_cast<std::size_t>(file % 5) * 5 * kMiB));
  EXPECT_TRUE(rule.Due(800 * kMiB + 26 * kMiB));
  // A small level: the fixed bound.
  THeapTrimRule small(512 * 1024, 32, 1);
  EXPECT_FALSE(small.Due(8 * kMiB));
  EXPECT_FALSE(small.Due(8 * kMiB + 500 * 1024));
  EXPECT_TRUE(small.Due(8 * kMiB + 600 * 1024));
}
