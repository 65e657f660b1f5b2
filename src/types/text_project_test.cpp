/*
 * Checks the text form of projects against literal bytes and by reading back what was written.
 * Most cases write into an in-memory TTextFile, compare Bytes() or open a second TTextFile over a
 * copy of them, which starts again at the first line. Values have to be read in the order they
 * were written, because a line carries no name or type. Bad input is given as literal text and
 * must raise EFileFormatError. Only the last case uses the disk, with a temporary directory and a
 * scripted prompt.
 */
#include "types/text_project.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

namespace {}  // namespace

TEST(TextProject, ValueLinesAreByteExact) {
  TTextFile f;
  TextWriteExtended(f, 0.1);
  TextWriteExtended(f, -2.5);
  TextWriteSingle(f, 0.1f);
  // Nan is right-aligned in the same 23 characters as a number: 20 blanks and three letters.
  TextWriteExtended(f, std::nan(""));
  TextWriteBoolean(f, true);
  TextWriteBoolean(f, false);
  TextWriteInteger(f, -7);
  TextWriteByte(f, 200);
  // The two UTF-8 bytes C3 A9 must come out as the single byte E9.
  TextWriteString(f, "Caf\xC3\xA9 X*2");
  TextWriteArrayOfExtended(f, {});
  // Each row carries its own count: 2 rows, then 2, 4, 5 for the first and a lone 0 for the empty
  // one.
  TextWriteArrayOfArrayOfInteger(f, {{4, 5}, {}});
  EXPECT_EQ(f.Bytes(),
            " 1.00000000000000E-0001\r\n"
            "-2.50000000000000E+0000\r\n"
            " 1.00000001490116E-0001\r\n"
            "                    Nan\r\n"
            "TRUE\r\nFALSE\r\n-7\r\n200\r\n"
            "Caf\xE9 X*2\r\n"  // Windows-1252 on disk
            "0\r\n"
            "2\r\n2\r\n4\r\n5\r\n0\r\n");
}

TEST(TextProject, ReadingRulesOfBooleansNumbersAndLines) {
  // The text is not trimmed, so "TRUE " is false, and unknown words give false instead of an
  // error.
  const struct {
    const char* line;
    bool value;
  } booleans[] = {{"TRUE", true},   {"true", true}, {"True", true}, {"1", false},
                  {"TRUE ", false}, {"", false},    {"yes", false}};
  for (const auto& b : booleans) EXPECT_EQ(TextToBoolean(b.line), b.value) << b.line;

  // LF alone ends a line too; reals in any plain notation; integers with the rest ignored.
  TTextFile f(std::string("  12.5e-1\n+Inf\n-3 trailing\r\n255\n1e39\n3.4028235e38\nend"));
  double d = 0;
  TextReadExtended(f, d);
  EXPECT_EQ(d, 1.25);
  TextReadExtended(f, d);
  EXPECT_EQ(d, HUGE_VAL);
  std::int32_t i = 0;
  TextReadInteger(f, i);
  EXPECT_EQ(i, -3);
  std::uint8_t b = 0;
  TextReadByte(f, b);
  EXPECT_EQ(b, 255);
  // 1e39 lies above the largest float and becomes infinity without an error, while 3.4028235e38
  // still rounds to FLT_MAX.
  float s = 0;
  TextReadSingle(f, s);
  EXPECT_EQ(s, HUGE_VALF);
  TextReadSingle(f, s);
  EXPECT_EQ(s, FLT_MAX);
  std::string text;
  TextReadString(f, text);
  EXPECT_EQ(text, "end");
  // The last line has no line end and still counts as a whole value; only the read after it
  // raises.
  EXPECT_TRUE(f.Eof());
  EXPECT_THROW(TextReadString(f, text), EFileFormatError);

  // A decimal comma and an empty or blank line are errors; none of them is read as zero.
  for (const char* bad : {"abc", "1,5", "", "  "}) {
    TTextFile g{std::string(bad) + "\r\n"};
    EXPECT_THROW(TextReadExtended(g, d), EFileFormatError) << bad;
  }
  // Text after a blank is ignored, as in "-3 trailing" above, but "1.5" is refused. 256 is one
  // past the byte range and the last value does not fit in 32 bits.
  for (const char* bad : {"x", "1.5", "256", "99999999999"}) {
    TTextFile g{std::string(bad) + "\r\n"};
    std::uint8_t by = 0;
    EXPECT_THROW(TextReadByte(g, by), EFileFormatError) << bad;
  }
  // A count larger than the file can hold, or negative, is an error, not an allocation.
  for (const char* count : {"2000000000", "-1"}) {
    TTextFile g{std::string(count) + "\r\n1\r\n"};
    TDynamicVector v;
    EXPECT_THROW(TextReadArrayOfExtended(g, v), EFileFormatError) << count;
  }
}

TEST(TextProject, StringsWithLineBreaksStayOneValue) {
  // The literal with DLE in the middle is split because the d of "dle" would otherwise be taken as
  // a further hex digit of \x10. Its LF forces the escaped form, so its own DLE has to be doubled
  // as well.
  const std::string values[] = {"line 1\r\nline 2",
                                "a\nb",
                                "trailing\r",
                                "\x10starts with DLE",
                                "mid\x10"
                                "dle\nx",
                                "\n",
                                "plain"};
  TTextFile f;
  for (const auto& v : values) TextWriteString(f, v);
  TextWriteArrayOfString(f, {"x\ny", "z"});
  TextWriteInteger(f, 42);
  // One line per value, whatever the strings hold.
  std::size_t lines = 0;
  for (char c : f.Bytes()) lines += c == '\n';
  // Seven strings, three lines for the array (its count and two elements) and one for the integer
  // make 11.
  EXPECT_EQ(lines, std::size(values) + 3 + 1);

  TTextFile r(f.Bytes());
  for (const auto& v : values) {
    std::string back;
    TextReadString(r, back);
    EXPECT_EQ(back, v);
  }
  TDynamicVectorString arr;
  TextReadArrayOfString(r, arr);
  EXPECT_EQ(arr, (TDynamicVectorString{"x\ny", "z"}));
  // The 42 is read correctly only if no string before it took up more or fewer lines than its own.
  std::int32_t tail = 0;
  TextReadInteger(r, tail);
  EXPECT_EQ(tail, 42);

  // A string with a DLE that is not at its start is written unchanged.
  TTextFile plain;
  TextWriteString(plain, "a\x10z");
  EXPECT_EQ(plain.Bytes(), "a\x10z\r\n");
}

TEST(TextProject, ChannelTablesOfEveryLayout) {
  ChannelArray a(2);
  // The last two members, 0.7 and 3, are not zero, so the zeros expected after reading show that
  // they were not stored.
  a[0] = {1, "eta 1", 32767, 5.0, "0.05*X", 0.01, 1.5, -2.0, 0.7, 3};
  a[1] = {2, "p", 2047, 10.0, "X", 0.0, 0.0, 0.0, 0.0, 0};
  TTextFile f;
  TextWriteChannelArray(f, a);
  TTextFile r(f.Bytes());
  ChannelArray back;
  TextReadChannelArray(r, back, MarelogVersion);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].RangeVolt, 5.0);
  EXPECT_EQ(back[0].CalibFunction, "0.05*X");
  EXPECT_EQ(back[0].YCoord, -2.0);
  EXPECT_EQ(back[0].ZCoord, 0.0);  // the text form has no ZCoord and no SkipStoreXXPoints
  EXPECT_EQ(back[0].SkipStoreXXPoints, 0);
  EXPECT_TRUE(r.Eof());

  // Before 3.721: seven lines per channel, RangeVolt 10.0.
  TTextFile v35(std::string("1\r\n4\r\nforce\r\n100\r\n2*X\r\n0.5\r\n1\r\n2\r\n"));
  // back still holds two channels from the read above; the size check shows that the reader
  // replaces them instead of appending.
  TextReadChannelArray(v35, back, 3.5);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].ChannelNo, 4);
  EXPECT_EQ(back[0].RangeVolt, 10.0);
  EXPECT_EQ(back[0].CalibFunction, "2*X");
  EXPECT_EQ(back[0].YCoord, 2.0);
  EXPECT_TRUE(v35.Eof());

  // The oldest layout: a factor instead of the expression.
  TTextFile old(
      std::string("1\r\n1\r\nwave\r\n32767\r\n 1.00000000000000E-0003\r\n0\r\n0\r\n0\r\n"));
  TextReadOldChannelArray(old, back);
  EXPECT_EQ(back[0].CalibFunction, "0.001*X");
  EXPECT_EQ(back[0].RangeVolt, 10.0);
}

TEST(TextProject, RecordsRoundTripAndTruncationRaises) {
  TTextFile f;
  TextWriteProjectHeader(f, "Data Acquisition");
  TextWriteArrayOfArrayOfSingle(f, {{0.5f}, {}});

  // Detection works on the raw bytes and has to agree with what TextReadProjectHeader finds in the
  // same header.
  const TProjectType type = DetectProjectFormatAndTypeOfBytes(f.Bytes());
  EXPECT_EQ(type.ProjectFormat, 1);
  EXPECT_EQ(type.ProjectType, "Data Acquisition");

  auto readAll = [](TTextFile& r) {
    const TTextProjectHeader h = TextReadProjectHeader(r);
    EXPECT_EQ(h.Version, MarelogVersion);
    EXPECT_EQ(h.Format, 1);
    TDynamicMatrixSingle ms;
    TextReadArrayOfArrayOfSingle(r, ms);
    return ms;
  };
  TTextFile r(f.Bytes());
  EXPECT_EQ(readAll(r), (TDynamicMatrixSingle{{0.5f}, {}}));

  // Cutting the file at any line end leaves a value missing.
  const std::string& full = f.Bytes();
  // The loop stops before the final line end, so the complete file is never tried. The last cut
  // removes only the 0 that counts the empty second row, and even that must raise.
  for (std::size_t pos = full.find('\n'); pos + 1 < full.size(); pos = full.find('\n', pos + 1)) {
    TTextFile cut(full.substr(0, pos + 1));
    EXPECT_THROW(readAll(cut), EFileFormatError) << pos;
  }
}

TEST(TextProject, TablesAndTheSaveFrame) {
  TTextFile rows;
  // The empty middle row leaves no line, so three rows give two lines. Fields are joined by one
  // blank, which comes on top of the sign position inside each field.
  TextWriteMatrixAsRows(rows, {{1, -2}, {}, {0.5}});
  EXPECT_EQ(rows.Bytes(),
            " 1.00000000000000E+0000 -2.00000000000000E+0000\r\n"
            " 5.00000000000000E-0001\r\n");
  TTextFile cols;
  // Each inner array becomes a column and the first one sets the number of lines, so the surplus 5
  // is dropped.
  TextWriteMatrixSingleAsColumns(cols, {{1, 2}, {3, 4, 5}});
  EXPECT_EQ(cols.Bytes(),
            " 1.00000000000000E+0000  3.00000000000000E+0000\r\n"
            " 2.00000000000000E+0000  4.00000000000000E+0000\r\n");
  EXPECT_THROW(TextWriteMatrixSingleAsColumns(cols, {{1, 2}, {3}}), EMarelogError);
  TTextFile three;
  // The 9 is ignored because the first column has one element; in the call below the second column
  // is too short and raises.
  TextWriteThreeColumns(three, {1}, {2, 9}, {3});
  EXPECT_EQ(three.Bytes(),
            " 1.00000000000000E+0000  2.00000000000000E+0000  3.00000000000000E+0000\r\n");
  EXPECT_THROW(TextWriteThreeColumns(three, {1, 2}, {2}, {3, 4}), EMarelogError);

  TempDir dir;
  // A Yes is scripted, but the target does not exist yet, so no overwrite question may be asked
  // and Messages stays empty.
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TProjectFileState state;
  const auto file = dir / "calc.mgp";
  ASSERT_TRUE(SaveTextProjectFrame(file, "Shoaling", state, prompt,
                                   [](TTextFile& f) { TextWriteExtended(f, 2.0); }));
  EXPECT_EQ(ReadFileBytes(file),
            "Marelog3 Project\r\nVersion: 3.863\r\nShoaling\r\n1\r\n"
            " 2.00000000000000E+0000\r\n");
  // The save also updates the caller's state: format 1 marks the project as text.
  EXPECT_EQ(state.ProjectFormat, 1);
  EXPECT_TRUE(prompt.Messages.empty());
  TTextFile back(file, TTextFile::fmOpenRead);
  EXPECT_EQ(TextReadProjectHeader(back).Version, 3.863);
}
