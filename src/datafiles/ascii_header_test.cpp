/*
 * Checks what the header builder writes, what each header reader returns and how the numeric run
 * scan stops. Own headers are built with MakeMarelogHeaderLines, put on disk by WriteLines and
 * read back with ReadMarelogHeader; the numeric, catman and first-generation readers go through
 * ReadWith. ReadWith starts from values that a successful read would not be expected to give, so a
 * test can tell an output that was set from one left alone. Stored fixture files cover layouts the
 * builder does not produce. Some tests pass one parameter struct through several reads, and there
 * the order of the reads matters.
 */
#include "datafiles/ascii_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "datafiles/test_description.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/text_codec.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

fs::path Fixture(const std::string& name) {
  return marelog::testing::TestDataDir() / "ascii" / name;
}

// Header lines are UTF-8 in memory while the readers expect Windows-1252 files, so each line is
// converted before CR LF is added. The last line gets a line end too.
void WriteLines(const fs::path& file, const TDynamicVectorString& lines) {
  std::string text;
  for (const auto& l : lines) text += Utf8ToCp1252(l) + "\r\n";
  WriteFileBytes(file, text);
}

// The starting values are marks: "unchanged", -1, two default channels and a true FirstColumnTime.
// An expectation of -1 or of two channels therefore means that the reader did not touch the field;
// changing a default here changes what those tests prove.
struct TNumericHeader {
  std::string Info = "unchanged";
  std::int32_t HeadLineNo = -1, TotalChanNo = -1;
  double SampleFreq = -1;
  ChannelArray Channel = ChannelArray(2);
  bool FirstColumnTime = true;
};

using TReader = void (*)(const std::string&, std::string&, std::int32_t&, std::int32_t&, double&,
                         ChannelArray&, bool&, const TMainSettings&);

// The readers share one signature, so a plain function pointer selects the one under test. An
// exception passes straight through, which the EXPECT_THROW checks rely on.
TNumericHeader ReadWith(TReader reader, const std::string& file) {
  TNumericHeader h;
  reader(file, h.Info, h.HeadLineNo, h.TotalChanNo, h.SampleFreq, h.Channel, h.FirstColumnTime,
         TMainSettings());
  return h;
}

// ZCoord keeps its default; a test that expects a depth sets it on the returned record.
ChannelRecord Channel(int no, const std::string& name, const std::string& calib, double zero,
                      double x, double y) {
  ChannelRecord c;
  c.ChannelNo = no;
  c.ChannelName = name;
  c.CalibFunction = calib;
  c.ZeroVolt = zero;
  c.XCoord = x;
  c.YCoord = y;
  return c;
}

}  // namespace

TEST(AsciiHeader, OwnHeaderLinesAreExact) {
  const ChannelArray channels = {Channel(1, "Gauge 1", "2.5*X+0.1", 0.25, 1.5, -2),
                                 Channel(2, "Pressure", "X^2", 1.5e-7, 3, 0.5)};
  TDynamicVectorString lines;
  // 1234 samples at 100 Hz give the duration of 12.34 s expected below. The time column takes
  // column 1, so channels 1 and 2 are described as columns 2 and 3.
  MakeMarelogHeaderLines("converted", 100, 1234, true, {"Wave height: 0.1 m"}, channels, lines);
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "Marelog 3.863");
  // The date line depends on the clock, so it is matched by pattern and kept out of the exact
  // comparison of the other 25 lines.
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex("The data is converted on (Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day "
                           "the \\d\\d\\.\\d\\d\\.\\d{4} at \\d\\d:\\d\\d:\\d\\d")))
      << lines[1];
  const TDynamicVectorString rest(lines.begin() + 2, lines.end());
  // The order and the blank lines count as well as the texts. The offset 1.5e-7 must come out as
  // "1.5E-7", with a capital E and no padded exponent.
  const TDynamicVectorString expected = {
      "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)",
      "Wave height: 0.1 m",
      "Sample frequency: 100 Hz",
      "Sample duration: 12.34 s",
      "",
      "COLUMN 1 IS TIME",
      "",
      "COLUMN 2:",
      "---------------------------",
      "Channel Description: Gauge 1",
      "Calibration Function: 2.5*X+0.1",
      "Offset: 0.25 V",
      "Position (X-Coord.): 1.5 m",
      "Position (Y-Coord.): -2 m",
      "",
      "COLUMN 3:",
      "---------------------------",
      "Channel Description: Pressure",
      "Calibration Function: X^2",
      "Offset: 1.5E-7 V",
      "Position (X-Coord.): 3 m",
      "Position (Y-Coord.): 0.5 m",
      "",
      "",
      std::string(58, '-')};
  EXPECT_EQ(rest, expected);
}

TEST(AsciiHeader, OwnHeaderWrittenAndReadBack) {
  TempDir dir;
  // The first name holds a non-ASCII letter, so the round trip covers the conversion to
  // Windows-1252 and back. The second calibration holds commas, blanks and parentheses, which must
  // survive as one text.
  const ChannelArray channels = {Channel(1, "Gauge \xC3\xA6 1", "2.5*X+0.1", 0.25, 1.5, -2),
                                 Channel(2, "Pressure", "if(X>0, X^2, 0)", -0.125, 3, 0.5)};
  TDynamicVectorString description;
  MakeTestDescriptionLines(description, false, true, true, true, true, false, false, true, true,
                           false, false, true, false, false, false, "Harbour", "Run 7", 3, 0, 3.3,
                           0, 0, 0.12, 1.6, 0, 0, 0.8, 0, 0, 0);
  // The same channels are written with and without a time column, because that mark changes the
  // numbering and the count that the reader returns.
  for (const bool timeColumn : {false, true}) {
    TDynamicVectorString lines;
    MakeMarelogHeaderLines("sampled", 50, 500, timeColumn, description, channels, lines);
    // One data line follows the closing line, so a reader that counted beyond the header would
    // miss the HeadLineNo expected below, which is one less than the lines written.
    lines.push_back("0.1\t0.2\t0.3");
    const auto file = (dir / "own.dat").string();
    WriteLines(file, lines);

    TDataFileTestParameters p;
    ClearDataFileTestParameters(p);
    // A text other than the expected kind proves that the closing line was recognised and the
    // field overwritten.
    p.ExtendedFileFormatInfo = "before";
    std::int32_t gammaType = -1;
    ReadMarelogHeader(file, p, gammaType, TMainSettings());
    EXPECT_EQ(p.ExtendedFileFormatInfo, "Marelog3 ASCII");
    EXPECT_EQ(p.HeadLineNo, static_cast<int>(lines.size()) - 1);
    EXPECT_EQ(p.SampleFreq, 50.0);
    // The writer takes the time from the clock, so only the form can be checked: date and time
    // remain, without the weekday and the words before them.
    EXPECT_TRUE(std::regex_match(p.SampleTimeStr,
                                 std::regex("\\d\\d\\.\\d\\d\\.\\d{4} at \\d\\d:\\d\\d:\\d\\d")))
        << p.SampleTimeStr;
    EXPECT_EQ(p.ProjectTitle, "Harbour");
    EXPECT_EQ(p.TestDescription, "Run 7");
    EXPECT_EQ(p.TestSpecPar.Spectrum, 3);
    EXPECT_EQ(p.TestSpecPar.Gamma, 3.3);
    EXPECT_EQ(gammaType, 0);
    EXPECT_EQ(p.TestSpecPar.WaveHeight, 0.12);
    EXPECT_EQ(p.TestSpecPar.WavePeriod, 1.6);
    EXPECT_EQ(p.TestSpecPar.WaterDepth, 0.8);
    EXPECT_EQ(p.FirstColumnTime, timeColumn);

    ChannelArray expected;
    if (timeColumn) {
      // With a time column the reader puts a channel "Time" with calibration "X" and zero offset
      // in front, and the real channels move up by one: Gauge becomes 2, Pressure becomes 3.
      expected.push_back(Channel(1, "Time", "X", 0, 0, 0));
      expected.push_back(Channel(2, "Gauge \xC3\xA6 1", "2.5*X+0.1", 0.25, 1.5, -2));
      expected.push_back(Channel(3, "Pressure", "if(X>0, X^2, 0)", -0.125, 3, 0.5));
    } else {
      expected = channels;
    }
    EXPECT_EQ(p.TotalChanNo, static_cast<int>(expected.size()));
    EXPECT_TRUE(CompareChannelArray(p.Channel, expected)) << timeColumn;
  }
}

TEST(AsciiHeader, OwnHeaderLineCountOfOneChannel) {
  TempDir dir;
  for (int k : {0, 1, 4}) {
    TDynamicVectorString description(static_cast<std::size_t>(k), "Remark line");
    TDynamicVectorString lines;
    MakeMarelogHeaderLines("sampled", 10, 5, false, description, {Channel(1, "A", "X", 0, 0, 0)},
                           lines);
    const auto file = (dir / "one.dat").string();
    WriteLines(file, lines);
    TDataFileTestParameters p;
    std::int32_t gammaType = 0;
    ReadMarelogHeader(file, p, gammaType, TMainSettings());
    // Five fixed lines come before the first blank one (product, date, raw-value note, frequency,
    // duration), plus the k description lines. The blank line, the eight lines of the channel
    // section, another blank and the closing line add 11, so k = 4 gives 20.
    EXPECT_EQ(p.HeadLineNo, k + 16) << k;
  }
}

TEST(AsciiHeader, OwnHeaderFixtures) {
  // The same struct serves all four reads below, so values of an earlier file are still in it when
  // the next one is read.
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  ReadMarelogHeader(Fixture("own_header.dat").string(), p, gammaType, TMainSettings());
  EXPECT_EQ(p.ExtendedFileFormatInfo, "Marelog3 ASCII");
  EXPECT_EQ(p.SampleTimeStr, "14.07.2020 at 10:11:12");
  EXPECT_EQ(p.HeadLineNo, 28);
  EXPECT_EQ(p.TotalChanNo, 2);
  EXPECT_EQ(p.SampleFreq, 50.0);
  EXPECT_EQ(p.ProjectTitle, "Harbour model");
  EXPECT_EQ(p.TestDescription, "Irregular waves, test 7");
  EXPECT_EQ(p.TestSpecPar.WaveHeight, 0.12);
  // The helper has no argument for the depth, so the Z coordinate is added by hand; only this
  // channel of the fixture has one.
  ChannelRecord pressure = Channel(2, "Pressure", "X^2", -0.125, 3, 0.5);
  pressure.ZCoord = -0.4;
  EXPECT_TRUE(CompareChannelArray(
      p.Channel, {Channel(1, "Gauge 1 (\xC2\xB5m)", "2.5*X+0.1", 0.25, 1.5, -2), pressure}));

  // Calibrated values: calibration lines are passed over.
  ReadMarelogHeader(Fixture("own_header_calibrated.dat").string(), p, gammaType, TMainSettings());
  // The read before left "14.07.2020 at 10:11:12" in the struct, so the empty text also shows that
  // the reader clears an old time.
  EXPECT_EQ(p.SampleTimeStr, "");  // "converted", not "sampled"
  EXPECT_EQ(p.HeadLineNo, 15);
  // Without calibration lines the channel must come back with the identity "X" and offset 0, so
  // that calibrated values are not scaled a second time.
  EXPECT_TRUE(CompareChannelArray(p.Channel, {Channel(1, "Wave", "X", 0, 0, 0)}));

  // The older coefficient line of other writers.
  ReadMarelogHeader(Fixture("own_header_coefficient.dat").string(), p, gammaType, TMainSettings());
  // The coefficient becomes an expression in X with its decimals kept, "1.00*X" and not "1*X".
  EXPECT_TRUE(CompareChannelArray(p.Channel, {Channel(1, "Wave", "1.00*X", 0.5, 0, 0)}));

  // Without a closing line the kind stays as it was.
  p.ExtendedFileFormatInfo = "as before";
  ReadMarelogHeader(Fixture("own_header_no_closing.dat").string(), p, gammaType, TMainSettings());
  EXPECT_EQ(p.ExtendedFileFormatInfo, "as before");
  // The channels found before the file ended are still reported, so a caller has to look at the
  // kind, not at the channel count, to know whether the header was complete.
  EXPECT_EQ(p.TotalChanNo, 1);
  EXPECT_EQ(p.HeadLineNo, 8);
}

TEST(AsciiHeader, BinaryClosingLineAndBadPositions) {
  TempDir dir;
  TDynamicVectorString lines;
  MakeMarelogHeaderLines("sampled", 10, 5, false, {}, {Channel(1, "A", "X", 0, 0, 0)}, lines);
  // The 14 characters of "Digital Signal" and 44 dashes make 58, the same length as the ASCII
  // closing line, so the text alone tells the two kinds apart.
  lines.back() = "Digital Signal" + std::string(44, '-');
  WriteLines(dir / "bin.dat", lines);
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  ReadMarelogHeader((dir / "bin.dat").string(), p, gammaType, TMainSettings());
  EXPECT_EQ(p.ExtendedFileFormatInfo, "Marelog3 Binary");
  // No data follows here, so the header is the whole file and the closing line is counted with it.
  EXPECT_EQ(p.HeadLineNo, static_cast<int>(lines.size()));

  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the number is spoilt and the label stays, so the line is still taken as a position and
    // the failure comes from converting "abc".
    if (lines[i].rfind("Position (X-Coord.):", 0) == 0) lines[i] = "Position (X-Coord.): abc m";
  }
  WriteLines(dir / "bad.dat", lines);
  EXPECT_THROW(ReadMarelogHeader((dir / "bad.dat").string(), p, gammaType, TMainSettings()),
               EMarelogError);
}

TEST(AsciiHeader, FirstGenerationHeader) {
  const TNumericHeader h = ReadWith(ReadMarelog1AsciiHeader, Fixture("marelog1.dat").string());
  EXPECT_EQ(h.Info, "ASCII Marelog1");
  EXPECT_EQ(h.HeadLineNo, 7);
  EXPECT_EQ(h.TotalChanNo, 3);
  EXPECT_EQ(h.SampleFreq, 200.0);
  EXPECT_FALSE(h.FirstColumnTime);
  // This header has no channel names. Each factor f is returned as the expression "f*X", and the
  // offsets go to ZeroVolt.
  ChannelArray expected = {Channel(1, "", "1.5*X", 0.1, 0, 0), Channel(2, "", "2.5*X", 0.2, 0, 0),
                           Channel(3, "", "3.5*X", -0.3, 0, 0)};
  EXPECT_TRUE(CompareChannelArray(h.Channel, expected));

  EXPECT_THROW(ReadWith(ReadMarelog1AsciiHeader, Fixture("marelog1_short.dat").string()),
               EFileFormatError);
  TempDir dir;
  WriteFileBytes(dir / "badcal.dat", "Marelog\r\n\r\n\r\n100\r\n\r\n0.1 0.2 V\r\n1.5 x\r\n");
  try {
    ReadWith(ReadMarelog1AsciiHeader, (dir / "badcal.dat").string());
    // Without this call a reader that raised nothing would skip the catch block and the test would
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const EFileFormatError& e) {
    EXPECT_STREQ(e.what(), "Error in file format (line: 7)");
  }
}

TEST(AsciiHeader, CatmanHeader) {
  TNumericHeader h = ReadWith(ReadCatmanAsciiHeader, Fixture("catman.txt").string());
  EXPECT_EQ(h.Info, "ASCII Catman");
  EXPECT_EQ(h.HeadLineNo, 11);
  EXPECT_EQ(h.TotalChanNo, 3);
  // The frequency is calculated from the sampling interval, so a few units in the last place are
  // allowed.
  EXPECT_DOUBLE_EQ(h.SampleFreq, 100.0);
  EXPECT_TRUE(h.FirstColumnTime);
  EXPECT_EQ(h.Channel.size(), 2u);  // not touched

  TempDir dir;
  // An interval of 0 has no finite frequency, so it must be refused and not passed on as infinity.
  WriteFileBytes(dir / "zero.txt", "x\r\nCHANNELS: 2\r\na\r\nb\r\nc\r\nd\r\ndt = 0 ms\r\n\r\n");
  EXPECT_THROW(ReadWith(ReadCatmanAsciiHeader, (dir / "zero.txt").string()), EFileFormatError);
  WriteFileBytes(dir / "nodt.txt", "x\r\nCHANNELS: 2\r\na\r\nb\r\nc\r\nd\r\n1 2\r\n");
  h = ReadWith(ReadCatmanAsciiHeader, (dir / "nodt.txt").string());
  EXPECT_EQ(h.TotalChanNo, 2);
  EXPECT_EQ(h.SampleFreq, -1.0);  // what was read stands, the rest is unchanged
}

// A declared channel count is checked against what the file can hold before anything is sized.
TEST(AsciiHeader, CatmanChannelCountBeyondTheFile) {
  TempDir dir;
  const std::string head = "HBM_CATMAN_DATAFILE_40\r\nExport 44\r\nCHANNELS: ";
  const std::string rest =
      "\r\nChannel names\r\nUnits\r\nComments\r\nTime Mgc+  Gauge1  Gauge2\r\n"
      "Start 12:00\r\ndt = 10 ms\r\nRemarks\r\n\r\n0.00 1.0 2.0\r\n0.01 1.1 2.1\r\n"
      "0.02 1.2 2.2\r\n";
  const std::string huge = head + "2147483647" + rest;
  // The case 150 rests on the size of the file: with three digits in place of ten it has 187
  // bytes, too few for 150 channels. If the text above is lengthened, the assertion stops the test
  // before that case loses its meaning.
  ASSERT_EQ(huge.size(), 194u);
  for (const std::string count : {"2147483647", "65537", "150"}) {
    SCOPED_TRACE(count);
    WriteFileBytes(dir / "c.txt", head + count + rest);
    try {
      ReadWith(ReadCatmanAsciiHeader, (dir / "c.txt").string());
      ADD_FAILURE() << "no format error";
    } catch (const EFileFormatError& e) {
      EXPECT_STREQ(e.what(), "Error in file format (line: 3)");
    }
  }
  // The same text with a fitting count is accepted, so the refusals above come from the count
  // alone.
  WriteFileBytes(dir / "c.txt", head + "3" + rest);
  EXPECT_EQ(ReadWith(ReadCatmanAsciiHeader, (dir / "c.txt").string()).TotalChanNo, 3);
}

TEST(AsciiHeader, SampleFrequencyHeader) {
  const TNumericHeader h =
      ReadWith(ReadAsciiWithSampleFreqHeader, Fixture("sample_freq.txt").string());
  EXPECT_EQ(h.Info, "ASCII with sample freq.");
  EXPECT_EQ(h.HeadLineNo, 3);
  EXPECT_EQ(h.TotalChanNo, 3);
  EXPECT_EQ(h.SampleFreq, 100.0);
  EXPECT_FALSE(h.FirstColumnTime);
  // The helper handed in two channels, so an empty array shows that the reader removed them.
  EXPECT_TRUE(h.Channel.empty());
}

TEST(AsciiHeader, StandardHeaderAndTimeColumn) {
  TNumericHeader h = ReadWith(ReadAsciiStandardHeader, Fixture("standard_time.txt").string());
  EXPECT_EQ(h.Info, "ASCII Standard");
  EXPECT_EQ(h.HeadLineNo, 2);
  EXPECT_EQ(h.TotalChanNo, 3);  // tab and comma both separate
  EXPECT_TRUE(h.FirstColumnTime);
  // The step comes from decimal times that are not exact in binary, so the frequency may differ
  // slightly from 100.
  EXPECT_NEAR(h.SampleFreq, 100.0, 1e-9);
  EXPECT_TRUE(h.Channel.empty());

  h = ReadWith(ReadAsciiStandardHeader, Fixture("standard_uneven.txt").string());
  EXPECT_EQ(h.HeadLineNo, 1);
  EXPECT_EQ(h.TotalChanNo, 2);
  EXPECT_FALSE(h.FirstColumnTime);
  // A run without a time column sets the frequency to 0, unlike a file without a run, where the -1
  // of the helper stays.
  EXPECT_EQ(h.SampleFreq, 0.0);

  // A data line right after a numeric header line of another count is taken as a header line.
  h = ReadWith(ReadAsciiStandardHeader, Fixture("standard_numeric_header.txt").string());
  EXPECT_EQ(h.HeadLineNo, 2);
  EXPECT_EQ(h.TotalChanNo, 3);

  // Falling or negative first columns are no time.
  TempDir dir;
  std::string falling, negative;
  // Twelve lines are enough for a run of 10. The first columns go 12, 11, ... 1 and -3, -2, ... 8:
  // both have equal steps, so the direction and the sign decide.
  for (int i = 0; i < 12; ++i) {
    falling += std::to_string(12 - i) + " 1\r\n";
    negative += std::to_string(i - 3) + " 1\r\n";
  }
  WriteFileBytes(dir / "falling.txt", falling);
  WriteFileBytes(dir / "negative.txt", negative);
  for (const char* name : {"falling.txt", "negative.txt"}) {
    h = ReadWith(ReadAsciiStandardHeader, (dir / name).string());
    EXPECT_FALSE(h.FirstColumnTime) << name;
    EXPECT_EQ(h.SampleFreq, 0.0) << name;
  }
  // Steps so small that 1 / dt overflows.
  std::string tiny;
  // The step is 1e-310, a subnormal double, and its inverse 1e310 lies above the largest double of
  // about 1.8e308.
  for (int i = 0; i < 12; ++i) tiny += std::to_string(i) + "e-310 1\r\n";
  WriteFileBytes(dir / "tiny.txt", tiny);
  h = ReadWith(ReadAsciiStandardHeader, (dir / "tiny.txt").string());
  EXPECT_FALSE(h.FirstColumnTime);
  EXPECT_EQ(h.SampleFreq, 0.0);
  // Fewer than 10 data lines: no run, the sample frequency is left as it was.
  WriteFileBytes(dir / "short.txt", "h\r\n1 2\r\n2 3\r\n");
  h = ReadWith(ReadAsciiStandardHeader, (dir / "short.txt").string());
  EXPECT_EQ(h.SampleFreq, -1.0);
  // The header line and the column count are still worked out when no run was found.
  EXPECT_EQ(h.HeadLineNo, 1);
  EXPECT_EQ(h.TotalChanNo, 2);
}

TEST(AsciiHeader, NumericRunScanBoundsAndSampleFrequencyCondition) {
  TempDir dir;
  // 30 header lines and a limit of 5 + 11 lines: no run is found within the limit.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "header\r\n";
  for (int i = 0; i < 20; ++i) text += "1 2\r\n";
  WriteFileBytes(dir / "long.txt", text);
  TNumericRunScan scan = NumericRunScan((dir / "long.txt").string(), true, 5);
  EXPECT_FALSE(scan.RunFound);
  EXPECT_EQ(scan.LastBreakLine, 16);
  scan = NumericRunScan((dir / "long.txt").string(), true, 1000);
  EXPECT_TRUE(scan.RunFound);
  EXPECT_EQ(scan.LastBreakLine, 30);
  EXPECT_FALSE(scan.EndsAfterRun);
  EXPECT_EQ(scan.FirstValues, TDynamicVector(10, 1.0));

  struct Case {
    const char* first;
    bool candidate;
  };
  // Each rule has its case: 50 differs from the other numbers, zeros are not positive, 0.2 has one
  // decimal and passes, 0.25 has two and fails.
  for (const Case c : {Case{"100 100 100", true}, Case{"100 100 50", false}, Case{"0 0 0", false},
                       Case{"0.2", true}, Case{"0.25", false}}) {
    // The data lines get as many numbers as the first line. Otherwise that line would break the
    // run, and the condition would describe a later line.
    const bool lone = std::string(c.first).find(' ') == std::string::npos;
    std::string t = std::string(c.first) + "\r\n";
    for (int i = 0; i < 12; ++i) t += lone ? "1.5\r\n" : "1 2 3\r\n";
    WriteFileBytes(dir / "sf.txt", t);
    scan = NumericRunScan((dir / "sf.txt").string(), false, 1000);
    EXPECT_TRUE(scan.RunFound) << c.first;
    EXPECT_EQ(scan.LastBreakLine, 0) << c.first;
    EXPECT_EQ(scan.SampleFreqCandidate, c.candidate) << c.first;
  }
}
