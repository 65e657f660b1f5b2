/*
 * Checks both version rules on fixed strings, with no network.
 */
#include "ui/update_check.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateCheckText, KeepsOnlyDigitsAndPoints) {
  EXPECT_EQ(KeepVersionCharacters("3.87\r\n"), "3.87");
  EXPECT_EQ(KeepVersionCharacters("Version 3.9 (beta)"), "3.9");
  // Later digits are kept too, so 3.87 and 2022 join once the text between them is gone.
  EXPECT_EQ(KeepVersionCharacters("3.87 build 2022"), "3.872022");
  EXPECT_EQ(KeepVersionCharacters("abc"), "");
}

TEST(UpdateCheckText, OnlyAGreaterNumberIsNewer) {
  EXPECT_TRUE(IsNewerVersion("3.9", 3.863));
  // An equal version is not newer.
  EXPECT_FALSE(IsNewerVersion("3.863", 3.863));
  EXPECT_FALSE(IsNewerVersion("3.5", 3.863));
  EXPECT_FALSE(IsNewerVersion("", 3.863));
  EXPECT_FALSE(IsNewerVersion("3.8.1", 3.863));  // no number
  EXPECT_FALSE(IsNewerVersion("abc", 3.863));
}

}  // namespace
