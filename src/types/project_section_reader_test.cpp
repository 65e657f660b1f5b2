/*
 * Checks that the section reader refuses lists, indices and point counts that do not fit. Each
 * test writes a small stream in memory or passes a matrix directly, sets n where a per-file check
 * needs it, and expects EFileFormatError for bad input.
 */
#include "types/project_section_reader.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

// A per-file list of the wrong length names the list in the caller's words; a right one reads.
TEST(ProjectSectionReader, PerFileListsAreCheckedAgainstTheFileCount) {
  struct Case {
    std::int64_t entries;
    bool ok;
  };
  // Covers the exact length, one too few, one too many and an empty list against a file count of
  // 2.
  for (const Case c : {Case{2, true}, Case{1, false}, Case{3, false}, Case{0, false}}) {
    TMyFileStream w;
    w.WriteArrayOfInteger(TDynamicVectorInteger(static_cast<std::size_t>(c.entries), 7));
    TMyFileStream s(w.Bytes());
    TProjectSectionReader r(s, MarelogVersion, "per-file list ");
    r.n = 2;
    if (c.ok) {
      EXPECT_EQ(r.Ints("of header lines"), TDynamicVectorInteger(2, 7));
    } else {
      try {
        r.Ints("of header lines");
        // Reached only if the wrong length was accepted, so a missing exception fails the test.
        ADD_FAILURE() << c.entries;
      } catch (const EFileFormatError& e) {
        EXPECT_NE(
            std::string(e.what()).find("per-file list of header lines without one entry per file"),
            std::string::npos)
            << e.what();
      }
    }
  }
}

TEST(ProjectSectionReader, ItemsOutOfRangeAndShortPointListsFail) {
  TMyFileStream w;
  w.WriteInteger(3);
  w.WriteInteger(-1);
  w.WriteInteger(2);
  w.WriteInteger(5);  // five points announced, none stored
  TMyFileStream s(w.Bytes());
  TProjectSectionReader r(s, MarelogVersion, "list ");
  EXPECT_THROW(r.Item(2, "wave type"), EFileFormatError);
  EXPECT_THROW(r.Item(2, "wave type"), EFileFormatError);
  // Passes because a refused index is still consumed: 3 and -1 are behind the position, and 2
  // equals the inclusive limit.
  EXPECT_EQ(r.Item(2, "wave type"), 2);
  EXPECT_THROW(r.Points(), EFileFormatError);
}

// Rows of a per-gauge matrix must all hold the gauge count.
TEST(ProjectSectionReader, MatrixShapeChecksEveryRow) {
  TMyFileStream s;
  TProjectSectionReader r(s, MarelogVersion, "list ");
  r.n = 2;
  EXPECT_NO_THROW(r.MatrixShape(TDynamicMatrix{{1, 2}, {3, 4}}, 2, "of distances"));
  EXPECT_THROW(r.MatrixShape(TDynamicMatrix{{1, 2}, {3}}, 2, "of distances"), EFileFormatError);
  // Both columns are right here, but one row for two files fails in PerFile first.
  EXPECT_THROW(r.MatrixShape(TDynamicMatrix{{1, 2}}, 2, "of distances"), EFileFormatError);
}

}  // namespace
