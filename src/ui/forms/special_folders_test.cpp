/*
 * Checks the trailing separator of the documents path and the empty result for an unknown number.
 */
#include "ui/forms/special_folders.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(SpecialFolders, DocumentsEndsWithSeparator) {
  const std::string docs = GetSpecialFolderPath(CSIDL_PERSONAL);
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ(docs.back(), QDir::separator().toLatin1());
  EXPECT_EQ(GetSpecialFolderPath(0x7777), "");
}
