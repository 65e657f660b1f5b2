#include "datafiles/ascii_line_reader.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/dynamic_arrays.h"
#include "types/errors.h"

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

TDynamicVectorString AllLines(const std::string& bytes) {
  TempDir dir;
  WriteFileBytes(dir / "f.txt", bytes);
  TAsciiLineReader reader((dir / "f.txt").string());
  TDynamicVectorString lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.LineNumber(), static_cast<int>(lines.size()));
  return lines;
}

}  // namespace

TEST(AsciiLineReader, LineEnds) {
  EXPECT_EQ(AllLines(""), TDynamicVectorString{});
  EXPECT_EQ(AllLines("a\r\nb\nc"), (TDynamicVectorString{"a", "b", "c"}));
  EXPECT_EQ(AllLines("a\r\n\r\n"), (TDynamicVectorString{"a", ""}));
  EXPECT_EQ(AllLines("\n"), (TDynamicVectorString{""}));
  EXPECT_EQ(AllLines("x\ry\r\n"), (TDynamicVectorString{"x\ry"}));
  EXPECT_EQ(AllLines("\xE6\xB5\r\n"), (TDynamicVectorString{"\xE6\xB5"}));
}

TEST(AsciiLineReader, LongLinesAcrossTheBuffer) {
  const std::string longLine(300'000, 'x');
  EXPECT_EQ(AllLines("a\r\n" + longLine + "\r\nb"), (TDynamicVectorString{"a", longLine, "b"}));

  TempDir dir;
  WriteFileBytes(dir / "f.txt", longLine + "\n" + longLine + "\r\nend");
  TAsciiLineReader reader((dir / "f.txt").string());
  EXPECT_TRUE(reader.SkipLine());
  EXPECT_TRUE(reader.SkipLine());
  std::string line;
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "end");
  EXPECT_FALSE(reader.SkipLine());
  EXPECT_EQ(reader.LineNumber(), 3);

  WriteFileBytes(dir / "last.txt", "a\n" + longLine);
  TAsciiLineReader last((dir / "last.txt").string());
  EXPECT_TRUE(last.SkipLine());
  EXPECT_TRUE(last.SkipLine());  // the last line has no line end but counts
  EXPECT_FALSE(last.SkipLine());
}

TEST(AsciiLineReader, MissingFilesAndFolders) {
  TempDir dir;
  EXPECT_THROW(TAsciiLineReader((dir / "missing.txt").string()), EFileIOError);
  EXPECT_THROW(TAsciiLineReader(dir.path().string()), EFileIOError);
}
