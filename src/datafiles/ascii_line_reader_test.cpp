/*
 * Checks how lines are split, counted and refused, using small files written to temporary folders.
 * AllLines covers the plain case by reading a whole text and checking the reader's end state; the
 * other tests drive a reader step by step to mix reading with skipping. The last test makes sure
 * that files which are not text fail at the offending line with the exact message.
 */
#include "datafiles/ascii_line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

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
  // CR LF, a lone LF and a last line without any end are mixed in one file. Further down, a CR
  // inside a line stays part of it.
  EXPECT_EQ(AllLines("a\r\nb\nc"), (TDynamicVectorString{"a", "b", "c"}));
  EXPECT_EQ(AllLines("a\r\n\r\n"), (TDynamicVectorString{"a", ""}));
  EXPECT_EQ(AllLines("\n"), (TDynamicVectorString{""}));
  EXPECT_EQ(AllLines("x\ry\r\n"), (TDynamicVectorString{"x\ry"}));
  EXPECT_EQ(AllLines("\xE6\xB5\r\n"), (TDynamicVectorString{"\xE6\xB5"}));
}

TEST(AsciiLineReader, LongLinesAcrossTheBuffer) {
  // 300,000 bytes exceed the first buffer of 64 KB, which has to double three times, to 512 KB, to
  // hold the line.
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
  // Opening a folder for reading can succeed on POSIX systems, so this covers the check for a
  // regular file.
  EXPECT_THROW(TAsciiLineReader(dir.path().string()), EFileIOError);
}

// A binary file named as a text file (zero bytes, one endless line) is refused at its first line
// without being read to its end, whether the line is read or skipped.
TEST(AsciiLineReader, NulBytesAndOverlongLinesAreRefusedAtOnce) {
  TempDir dir;
  const auto zeros = (dir / "zeros.dat").string();
  {
    const int fd = ::open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the empty file to 2 GiB makes it read as zeros without writing them.
    ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
    ::close(fd);
  }
  const auto message = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const EFileFormatError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  std::string line;
  EXPECT_EQ(message([&] { TAsciiLineReader(zeros).ReadLine(line); }),
            "Error in file format (line: 1): the line holds a NUL byte, so the file is no text "
            "data file");
  EXPECT_EQ(message([&] { TAsciiLineReader(zeros).SkipLine(); }),
            "Error in file format (line: 1): the line holds a NUL byte, so the file is no text "
            "data file");

  // 9 MiB is well beyond the limit for both paths: reading fails when the buffer may not grow
  // further, skipping when the dropped bytes add up to too many.
  WriteFileBytes(dir / "long.txt", "head\r\n" + std::string(9u << 20, 'x') + "\r\nend\r\n");
  for (const bool skip : {false, true}) {
    TAsciiLineReader reader((dir / "long.txt").string());
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(message([&] { skip ? reader.SkipLine() : reader.ReadLine(line); }),
              "Error in file format (line: 2): the line is longer than 4 MB, so the file is no "
              "text data file");
  }
  // A NUL after the line end is the next line's.
  WriteFileBytes(dir / "two.txt", std::string("text\n") + '\0');
  TAsciiLineReader two((dir / "two.txt").string());
  ASSERT_TRUE(two.ReadLine(line));
  EXPECT_EQ(line, "text");
  EXPECT_THROW(two.ReadLine(line), EFileFormatError);
}
