#include "datafiles/ascii_samples.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/ascii_header.h"
#include "testing/comma_locale.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

fs::path Fixture(const std::string& name) {
  return marelog::testing::TestDataDir() / "ascii" / name;
}

struct TRead {
  std::int32_t N = -1;
  TDynamicMatrix Data;
  TDynamicVector Offset;
  bool Error = false;
  double Progress = -1;
};

struct TReadArgs {
  std::int32_t HeadLineNo = 0, SkipStart = 0, SkipEnd = 0, SkipEvery = 0, MaxPoints = 0;
  TDynamicVectorInteger Channels = {1};
  TDynamicVectorString Calib;  // "X" for every channel when empty
  bool RemoveMean = false, SubtractOffset = false;
  TDynamicVector Offset;
  double Scale = 1.0;
  TMainSettings Settings;
  bool Stop = false;
};

TSampleReadRequest Request(const std::string& file, const TReadArgs& a,
                           const TDynamicVectorString& calib) {
  return {.FileName = file,
          .ChannelNos = a.Channels,
          .CalibFunctions = calib,
          .HeadLineNo = a.HeadLineNo,
          .PointsToSkipStart = a.SkipStart,
          .PointsToSkipEnd = a.SkipEnd,
          .SkipEveryXXPoints = a.SkipEvery,
          .MaxPoints = a.MaxPoints,
          .Scale = a.Scale,
          .RemoveMean = a.RemoveMean,
          .SubtractCustomOffset = a.SubtractOffset,
          .Settings = a.Settings};
}

TRead Read(const std::string& file, const TReadArgs& a) {
  TRead r;
  r.Offset = a.Offset;
  TDynamicVectorString calib = a.Calib;
  if (calib.empty()) calib.assign(a.Channels.size(), "X");
  std::atomic<double> progress{0.0};
  std::atomic<bool> stop{a.Stop};
  TSampleReadResult read{.Data = r.Data, .Offset = r.Offset, .N = r.N, .Error = r.Error};
  ReadAsciiSamples(Request(file, a, calib), read, progress, stop);
  r.N = read.N;
  r.Error = read.Error;
  r.Progress = progress;
  return r;
}

// Lines "i 10*i 100*i" for i = 0 .. n-1, CR LF.
std::string Columns(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += std::to_string(i) + " " + std::to_string(10 * i) + " " + std::to_string(100 * i) + "\r\n";
  }
  return s;
}

std::string MessageOf(const std::string& file, const TReadArgs& a, bool* error = nullptr) {
  TRead r;
  TDynamicVectorString calib = a.Calib;
  if (calib.empty()) calib.assign(a.Channels.size(), "X");
  std::atomic<double> progress{0.0};
  std::atomic<bool> stop{false};
  TSampleReadResult read{.Data = r.Data, .Offset = r.Offset, .N = r.N, .Error = r.Error};
  try {
    ReadAsciiSamples(Request(file, a, calib), read, progress, stop);
  } catch (const std::exception& e) {
    if (error) *error = read.Error;
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(AsciiSamples, WriterLineFormat) {
  TempDir dir;
  const auto file = (dir / "out.dat").string();
  std::atomic<double> progress{0};
  bool error = true;
  WriteAsciiDataFile(file, 100, true, {"Header \xC3\xA6", ""}, {{-1.5, 2.0}, {123456.123456, 0}},
                     progress, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(progress.load(), 1.0);
  EXPECT_EQ(ReadFileBytes(file),
            "Header \xE6\r\n\r\n"
            "      0.01\t-1.50000\t123456.12346\r\n"
            "      0.02\t 2.00000\t 0.00000\r\n");

  // fs 3: 1/3 in the general text has 15 decimals; fs 1: "1" gives 1 decimal.
  WriteAsciiDataFile(file, 3, true, {}, {{0.0}}, progress, error);
  EXPECT_EQ(ReadFileBytes(file), "0.333333333333333\t 0.00000\r\n");
  WriteAsciiDataFile(file, 1, true, {}, {{0.0}}, progress, error);
  EXPECT_EQ(ReadFileBytes(file), "       1.0\t 0.00000\r\n");
  // A channel of small values keeps 5 significant digits of its largest one.
  WriteAsciiDataFile(file, 1, false, {}, {{1e-7}}, progress, error);
  EXPECT_EQ(ReadFileBytes(file), "0.00000010000\r\n");
}

TEST(AsciiSamples, SmallSignalsKeepTheirShapeThroughTheWriter) {
  // A 2 mm wave divided by 1000, a 0.2 mm one, and a 2 km one, written and parsed back: the rms
  // of the difference stays far below 1 % of each signal's rms.
  TempDir dir;
  const auto file = (dir / "small.dat").string();
  TDynamicMatrix data(3, TDynamicVector(500));
  const double amplitude[] = {2e-6, 2e-4, 2000.0};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 500; ++i) data[r][i] = amplitude[r] * std::sin(0.05 * i + r);
  std::atomic<double> progress{0};
  bool error = true;
  WriteAsciiDataFile(file, 20, false, {}, data, progress, error);
  ASSERT_FALSE(error);
  std::istringstream in(ReadFileBytes(file));
  double diff[3] = {}, power[3] = {};
  for (int i = 0; i < 500; ++i) {
    for (int r = 0; r < 3; ++r) {
      double v = 0.0;
      ASSERT_TRUE(in >> v) << i;
      diff[r] += (v - data[r][i]) * (v - data[r][i]);
      power[r] += data[r][i] * data[r][i];
    }
  }
  for (int r = 0; r < 3; ++r) EXPECT_LT(std::sqrt(diff[r] / power[r]), 1e-4) << amplitude[r];
}

// The time decimals come from the period's plain decimal text: the general text turns to
// exponent form below 0.00001 s, which would give 250 kHz 4 decimals and repeated times.
TEST(AsciiSamples, TimeDecimalsFromThePlainPeriod) {
  struct Case {
    double fs;
    int decimals;
  };
  for (const Case& c :
       {Case{100, 2}, Case{1, 1}, Case{3, 15}, Case{0.01, 3}, Case{1.0 / 1.5, 1}, Case{20000, 5},
        Case{100000, 5}, Case{250000, 6}, Case{1e6, 6}, Case{30000, 15}, Case{7e5, 15}}) {
    EXPECT_EQ(AsciiTimeDecimals(c.fs), c.decimals) << c.fs;
  }
  for (const double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    EXPECT_THROW(AsciiTimeDecimals(bad), EMarelogError) << bad;
  }
}

TEST(AsciiSamples, WriterTimesStayDistinctAtHighRates) {
  TempDir dir;
  const auto file = (dir / "fast.dat").string();
  std::atomic<double> progress{0};
  for (const double fs : {20000.0, 250000.0}) {
    bool error = true;
    WriteAsciiDataFile(file, fs, true, {}, {TDynamicVector(50, 0.0)}, progress, error);
    ASSERT_FALSE(error);
    const std::string text = ReadFileBytes(file);
    std::vector<std::string> times;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t tab = text.find('\t', pos);
      times.push_back(text.substr(pos, tab - pos));
      pos = text.find("\r\n", tab) + 2;
    }
    ASSERT_EQ(times.size(), 50u);
    const int decimals = fs == 20000.0 ? 5 : 6;
    EXPECT_EQ(times[0], fs == 20000.0 ? "   0.00005" : "  0.000004");
    for (std::size_t i = 0; i < times.size(); ++i) {
      const std::string t = times[i].substr(times[i].find_first_not_of(' '));
      EXPECT_EQ(t.size() - t.find('.') - 1, static_cast<std::size_t>(decimals));
      // Each time is the exact sample time to its decimals, so all are distinct.
      EXPECT_NEAR(StrToFloat(t), (i + 1) / fs, 0.5e-9);
      if (i > 0) {
        EXPECT_NE(times[i], times[i - 1]);
      }
    }
  }
}

TEST(AsciiSamples, WriterRefusesBadInputAndKeepsTheOldFile) {
  TempDir dir;
  const auto file = (dir / "out.dat").string();
  WriteFileBytes(file, "old");
  std::atomic<double> progress{0};
  struct Case {
    double fs;
    bool time;
    TDynamicMatrix data;
  };
  for (const Case& c :
       {Case{10, false, {}}, Case{10, false, {{1, 2}, {1}}}, Case{10, false, {{1, NAN}}},
        Case{10, false, {{INFINITY}}}, Case{0, true, {{1}}}, Case{-5, true, {{1}}}}) {
    bool error = false;
    WriteAsciiDataFile(file, c.fs, c.time, {"h"}, c.data, progress, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(ReadFileBytes(file), "old");
  }
  bool error = false;
  WriteAsciiDataFile((dir / "missing" / "x.dat").string(), 10, false, {}, {{1}}, progress, error);
  EXPECT_TRUE(error);
}

TEST(AsciiSamples, OwnFileWrittenAndReadBack) {
  TempDir dir;
  const auto file = (dir / "own.dat").string();
  ChannelArray channels(2);
  channels[0].ChannelName = "A";
  channels[0].CalibFunction = "X";
  channels[1].ChannelName = "B";
  channels[1].CalibFunction = "2*X+1";
  TDynamicMatrix data(2);
  for (int i = 0; i < 300; ++i) {
    data[0].push_back(i / 8.0 - 10.0);  // exact in 5 decimals
    data[1].push_back(-i / 32.0);
  }
  for (const bool timeColumn : {false, true}) {
    TDynamicVectorString header;
    MakeMarelogHeaderLines("converted", 20, 300, timeColumn, {}, channels, header);
    std::atomic<double> progress{0};
    bool error = true;
    WriteAsciiDataFile(file, 20, timeColumn, header, data, progress, error);
    ASSERT_FALSE(error);

    TDataFileTestParameters p;
    std::int32_t gammaType = 0;
    ReadMarelogHeader(file, p, gammaType, TMainSettings());
    ASSERT_EQ(p.TotalChanNo, timeColumn ? 3 : 2);
    TReadArgs a;
    a.HeadLineNo = p.HeadLineNo;
    const int first = timeColumn ? 2 : 1;
    a.Channels = {first, first + 1};
    a.Calib = {p.Channel[first - 1].CalibFunction, p.Channel[first].CalibFunction};
    const TRead r = Read(file, a);
    ASSERT_EQ(r.N, 300);
    for (int i = 0; i < 300; ++i) {
      EXPECT_EQ(r.Data[0][i], data[0][i]);
      EXPECT_EQ(r.Data[1][i], 2 * data[1][i] + 1);
    }
    if (timeColumn) {
      a.Channels = {1};
      a.Calib = {"X"};
      const TRead t = Read(file, a);
      EXPECT_NEAR(t.Data[0][0], 0.05, 1e-12);
      EXPECT_NEAR(t.Data[0][299], 15.0, 1e-12);
    }
  }
}

TEST(AsciiSamples, FixtureWithHeaderAndMixedSeparators) {
  TReadArgs a;
  a.HeadLineNo = 28;
  a.Channels = {2, 1};
  const TRead r = Read(Fixture("own_header.dat").string(), a);
  EXPECT_FALSE(r.Error);
  ASSERT_EQ(r.N, 5);
  EXPECT_EQ(r.Data[0], (TDynamicVector{1, 2, 3, 4, 5}));
  EXPECT_EQ(r.Data[1], (TDynamicVector{0.1, 0.2, 0.3, 0.4, 0.5}));
  EXPECT_EQ(r.Progress, 1.0);

  TempDir dir;
  WriteFileBytes(dir / "mixed.txt", "1,2\t 3\n  4 ,, 5,6  \r\n+7 -8e1 .5\n1e-400 1.5E+2 9");
  a = TReadArgs();
  a.Channels = {1, 2, 3};
  const TRead m = Read((dir / "mixed.txt").string(), a);
  ASSERT_EQ(m.N, 4);
  EXPECT_EQ(m.Data[0], (TDynamicVector{1, 4, 7, 0}));
  EXPECT_EQ(m.Data[1], (TDynamicVector{2, 5, -80, 150}));
  EXPECT_EQ(m.Data[2], (TDynamicVector{3, 6, 0.5, 9}));
}

TEST(AsciiSamples, NumbersReadAsTheCLibraryReadsThem) {
  // Random tokens of many forms; strtod (correctly rounded) is the reference.
  TempDir dir;
  std::mt19937 random(11);
  std::string text;
  std::vector<double> expected;
  const char* forms[] = {"%.5f", "%.17g", "%.3e", "%.0f", "%.15f", "%g", "%.22f", "%.1E"};
  {
    const marelog::testing::TCNumbersInThisThread cNumbers;  // the texts and values of "C"
    for (int i = 0; i < 4000; ++i) {
      const double magnitude = std::pow(10.0, static_cast<int>(random() % 40) - 20);
      const double v = (static_cast<double>(random()) / random.max() - 0.5) * magnitude;
      char token[128];
      std::snprintf(token, sizeof token, forms[i % 8], v);
      std::string t = token;
      if (i % 7 == 0 && t[0] != '-') t = "+" + t;
      text += t + "\r\n";
      expected.push_back(std::strtod(t.c_str(), nullptr));
    }
  }
  WriteFileBytes(dir / "numbers.txt", text);
  const TRead r = Read((dir / "numbers.txt").string(), TReadArgs());
  ASSERT_EQ(r.N, 4000);
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(r.Data[0][i], expected[i]) << i;
  }
  // Not numbers: each is an unreadable first line.
  for (const char* bad :
       {"+-5", "--5", "1e", "e5", ".", "-", "inf", "nan", "0x10", "1.2.3", "1e999", "5x"}) {
    WriteFileBytes(dir / "bad.txt", std::string(bad) + "\r\n" + Columns(300));
    EXPECT_EQ(MessageOf((dir / "bad.txt").string(), TReadArgs()),
              "Error in file format (line: 1): \"" + std::string(bad) + "\" is not a number")
        << bad;
  }
}

TEST(AsciiSamples, ChannelOrderDuplicatesAndMissingColumns) {
  TempDir dir;
  const auto file = (dir / "three.txt").string();
  WriteFileBytes(file, Columns(5));
  TReadArgs a;
  a.Channels = {3, 1, 3};
  TRead r = Read(file, a);
  ASSERT_EQ(r.Data.size(), 3u);
  EXPECT_EQ(r.Data[0], (TDynamicVector{0, 100, 200, 300, 400}));
  EXPECT_EQ(r.Data[1], (TDynamicVector{0, 1, 2, 3, 4}));
  EXPECT_EQ(r.Data[2], r.Data[0]);

  // A channel the file does not have: an error naming the first data line, small file or not.
  a.Channels = {4, 1};
  bool error = false;
  EXPECT_EQ(MessageOf(file, a, &error),
            "Error in file format (line: 1): the line holds 3 values, column 4 is asked for");
  EXPECT_TRUE(error);
  a.Channels = {0};
  EXPECT_EQ(MessageOf(file, a, &error), "Error in file format (channel: 0)");
  EXPECT_TRUE(error);
}

TEST(AsciiSamples, FooterRule) {
  TempDir dir;
  const std::string data = Columns(2000);
  const auto shortFooter = (dir / "short.txt").string();
  std::string summary = "Summary of the test\r\n\r\n";
  for (int i = 0; i < 20; ++i) summary += "Mean " + std::to_string(i) + ": 1.2\r\n";
  WriteFileBytes(shortFooter, data + summary);
  TReadArgs a;
  a.Channels = {2};
  TRead r = Read(shortFooter, a);
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.N, 2000);
  EXPECT_EQ(r.Data[0].back(), 19990);

  // A footer of several kilobytes fails at its first line.
  std::string longFooter = "Summary\r\n";
  for (int i = 0; i < 200; ++i) longFooter += "Remark line number " + std::to_string(i) + "\r\n";
  const auto longFile = (dir / "long.txt").string();
  WriteFileBytes(longFile, "head 1\r\nhead 2\r\n" + data + longFooter);
  a.HeadLineNo = 2;
  bool error = false;
  EXPECT_EQ(MessageOf(longFile, a, &error),
            "Error in file format (line: 2003): \"Summary\" is not a number");
  EXPECT_TRUE(error);

  // A bad line in the middle of the data, and a bad token in an unrequested earlier column.
  std::string middle = Columns(1000) + "1 x 3\r\n" + Columns(1000);
  WriteFileBytes(longFile, middle);
  a = TReadArgs();
  a.Channels = {3};
  EXPECT_EQ(MessageOf(longFile, a), "Error in file format (line: 1001): \"x\" is not a number");
  // Columns after the highest requested one are not read.
  a.Channels = {1};
  EXPECT_EQ(Read(longFile, a).N, 2001);

  // The footer limit is a setting.
  a.Channels = {2};
  a.Settings.ASCIIMaxFooterSizeBytes = 10;
  EXPECT_EQ(MessageOf(shortFooter, a),
            "Error in file format (line: 2001): \"Summary\" is not a number");
}

TEST(AsciiSamples, FooterBlocksOf128Bytes) {
  EXPECT_TRUE(CheckAsciiFooter(10'000, 10'000, 0));
  EXPECT_TRUE(CheckAsciiFooter(10'000, 10'000 - 1400, 1500));
  EXPECT_FALSE(CheckAsciiFooter(10'000, 10'000 - 1700, 1500));
  // Counted in whole blocks: 127 bytes in the same block count as none.
  EXPECT_TRUE(CheckAsciiFooter(255, 128, 0));
  EXPECT_FALSE(CheckAsciiFooter(256, 128, 0));
}

TEST(AsciiSamples, SkipsDecimationAndLimits) {
  TempDir dir;
  for (const int lines : {20, 21}) {
    const auto file = (dir / "n.txt").string();
    WriteFileBytes(file, "header\r\n" + Columns(lines));
    TReadArgs a;
    a.HeadLineNo = 1;
    a.SkipStart = 2;
    a.SkipEvery = 1;
    a.SkipEnd = 3;
    const TRead r = Read(file, a);
    // Every second line from line 2 on, the last three lines left out.
    TDynamicVector expected;
    for (int i = 2; i < lines - 3; i += 2) expected.push_back(i);
    EXPECT_EQ(r.Data[0], expected) << lines;
    EXPECT_EQ(r.N, static_cast<int>(expected.size()));
  }
  const auto file = (dir / "m.txt").string();
  WriteFileBytes(file, Columns(50));
  TReadArgs a;
  a.MaxPoints = 7;
  a.SkipEvery = 2;
  TRead r = Read(file, a);
  EXPECT_EQ(r.Data[0], (TDynamicVector{0, 3, 6, 9, 12, 15, 18}));
  a = TReadArgs();
  a.SkipEnd = 10;
  r = Read(file, a);
  EXPECT_EQ(r.N, 40);
  EXPECT_EQ(r.Data[0].back(), 39);

  a = TReadArgs();
  a.SkipStart = 100;
  bool error = false;
  EXPECT_EQ(MessageOf(file, a, &error),
            "The total data number in the file " + file +
                " is 50.\r\rYou have chosen to skip 100 data points which is more than the "
                "total data number in the file!");
  EXPECT_TRUE(error);
}

TEST(AsciiSamples, HeaderLongerThanTheFile) {
  TempDir dir;
  const auto file = (dir / "h.txt").string();
  WriteFileBytes(file, "a\r\nb\r\nc\r\n");
  TReadArgs a;
  a.HeadLineNo = 10;
  bool error = false;
  EXPECT_EQ(MessageOf(file, a, &error),
            "Error in file format (line: 4): the file ends within its header lines");
  EXPECT_TRUE(error);
  WriteFileBytes(file, "");
  a.HeadLineNo = 0;
  // An empty file holds no sample: the message says so rather than blame a skip of 0 points.
  EXPECT_EQ(MessageOf(file, a, &error), "The total data number in the file " + file +
                                            " is 0.\r\rThe file holds no data points.");
  EXPECT_TRUE(error);
  WriteFileBytes(file, "a\r\nb\r\n");
  a.HeadLineNo = 2;
  EXPECT_EQ(MessageOf(file, a, &error), "The total data number in the file " + file +
                                            " is 0.\r\rThe file holds no data points.");
}

// Lines end at CR LF or LF: a file whose lines end in CR alone is refused with what it is, not
// read as one line of many values (one sample). A stray CR before a CR LF is no line end either
// way and the file reads as usual.
TEST(AsciiSamples, LinesEndingInACarriageReturnAloneAreRefused) {
  TempDir dir;
  const auto file = (dir / "cr.txt").string();
  for (const char* bytes : {"1 2\r3 4\r5 6\r", "1 2\r\r3 4\r\r5 6", "head\r\n1 2\r3 4\r"}) {
    SCOPED_TRACE(bytes);
    WriteFileBytes(file, bytes);
    TReadArgs a;
    a.HeadLineNo = bytes[0] == 'h' ? 1 : 0;
    bool error = false;
    EXPECT_EQ(MessageOf(file, a, &error),
              "Error in file format (line: " + std::to_string(a.HeadLineNo + 1) +
                  "): the lines end in a carriage return (CR) alone, which does not end a line: "
                  "save the file with CR LF or LF line ends");
    EXPECT_TRUE(error);
  }
  WriteFileBytes(file, "1 2\r\r\n3 4\r\n5 6\n");
  const TRead r = Read(file, TReadArgs());
  EXPECT_EQ(r.Data[0], (TDynamicVector{1, 3, 5}));
}

TEST(AsciiSamples, CalibrationOffsetsAndMean) {
  TempDir dir;
  const auto file = (dir / "c.txt").string();
  WriteFileBytes(file, "0 5\r\n1 6\r\n2 10\r\n");
  TReadArgs a;
  a.Channels = {1, 2};
  a.Calib = {"2*X+1", "X"};
  a.SubtractOffset = true;
  a.Offset = {1, 0};
  TRead r = Read(file, a);
  EXPECT_EQ(r.Data[0], (TDynamicVector{-2, 0, 2}));
  EXPECT_EQ(r.Data[1], (TDynamicVector{5, 6, 10}));

  a = TReadArgs();
  a.Channels = {2, 1};
  a.Scale = 2;
  a.RemoveMean = true;
  a.Offset = {99};  // grown to one entry per row
  r = Read(file, a);
  ASSERT_EQ(r.Offset.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Offset[0], 14.0);  // mean of 10, 12, 20
  EXPECT_DOUBLE_EQ(r.Offset[1], 2.0);
  EXPECT_EQ(r.Data[0], (TDynamicVector{-4, -2, 6}));
  EXPECT_EQ(r.Data[1], (TDynamicVector{-2, 0, 2}));

  a = TReadArgs();
  a.Channels = {1, 2};
  a.Calib = {"X", "X*y"};
  bool error = false;
  const std::string message = MessageOf(file, a, &error);
  EXPECT_EQ(message.rfind("Error in applying calibration function for channel number 2\r\r", 0), 0u)
      << message;
  EXPECT_TRUE(error);
}

TEST(AsciiSamples, StopAndMissingFiles) {
  TempDir dir;
  const auto file = (dir / "s.txt").string();
  WriteFileBytes(file, Columns(10));
  TReadArgs a;
  a.Stop = true;
  const TRead r = Read(file, a);
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.N, 0);

  a = TReadArgs();
  bool error = true;
  EXPECT_EQ(MessageOf((dir / "missing.txt").string(), a, &error),
            "Cannot open file " + (dir / "missing.txt").string());
  EXPECT_FALSE(error);
}

TEST(AsciiSamples, ZipMemberIsReadAndItsFolderRemoved) {
  TempDir dir;
  const auto archive = dir / "run.zip";
  const std::string data = Columns(4);
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  zip_file_add(z, "run7.dat", zip_source_buffer(z, data.data(), data.size(), 0), 0);
  zip_file_add(z, "run7.txt", zip_source_buffer(z, "x", 1, 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  fs::create_directory(dir / "tmp");
  TReadArgs a;
  a.Settings.TempDir = (dir / "tmp").string();
  a.Channels = {2};
  const TRead r = Read(archive.string() + "\\run7.dat", a);
  EXPECT_EQ(r.Data[0], (TDynamicVector{0, 10, 20, 30}));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  // The folder goes on failure as well.
  a.Channels = {9};
  EXPECT_EQ(MessageOf(archive.string() + "\\run7.dat", a),
            "Error in file format (line: 1): the line holds 3 values, column 9 is asked for");
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

namespace {

// Bytes this process has read through read() so far (Linux), -1 when unknown.
std::int64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A file of Size zero bytes that takes no room on disk.
void MakeSparseZeroFile(const fs::path& file, off_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

}  // namespace

// A file of zero bytes (a disk image, a file cut off by a crash) or of one endless line ends the
// read at its first line with the cause, without reading the rest of the file.
TEST(AsciiSamples, NulBytesAndOverlongLinesEndTheReadAtOnce) {
  TempDir dir;
  const fs::path zeros = dir / "zeros.dat";
  MakeSparseZeroFile(zeros, off_t{2} << 30);
  for (const std::int32_t headLines : {0, 3}) {
    SCOPED_TRACE(headLines);
    TReadArgs a;
    a.HeadLineNo = headLines;
    const std::int64_t before = BytesReadByProcess();
    bool error = false;
    EXPECT_EQ(MessageOf(zeros.string(), a, &error),
              "Error in file format (line: 1): the line holds a NUL byte, so the file is no text "
              "data file");
    EXPECT_TRUE(error);
    if (before >= 0) EXPECT_LT(BytesReadByProcess() - before, std::int64_t{16} << 20);
  }

  // After data lines; also between decimated samples.
  WriteFileBytes(dir / "cut.dat", Columns(3000) + std::string(4000, '\0'));
  TReadArgs a;
  EXPECT_EQ(MessageOf((dir / "cut.dat").string(), a),
            "Error in file format (line: 3001): the line holds a NUL byte, so the file is no "
            "text data file");
  a.SkipEvery = 1;
  WriteFileBytes(dir / "cut2.dat", Columns(3001) + std::string(4000, '\0'));
  EXPECT_EQ(MessageOf((dir / "cut2.dat").string(), a),
            "Error in file format (line: 3002): the line holds a NUL byte, so the file is no "
            "text data file");

  // A few zero bytes within the footer size end the data like any footer.
  WriteFileBytes(dir / "padded.dat", Columns(3000) + std::string(100, '\0'));
  EXPECT_EQ(Read((dir / "padded.dat").string(), TReadArgs()).N, 3000);

  // One line of 9 MB without a line end.
  WriteFileBytes(dir / "long.dat", Columns(10) + std::string(9u << 20, '7'));
  const std::int64_t before = BytesReadByProcess();
  EXPECT_EQ(MessageOf((dir / "long.dat").string(), TReadArgs()),
            "Error in file format (line: 11): the line is longer than 4 MB, so the file is no "
            "text data file");
  if (before >= 0) EXPECT_LT(BytesReadByProcess() - before, std::int64_t{8} << 20);

  // The widest sample lines a file may have stay well within the limit: 65536 values of 15
  // decimals.
  std::string wide;
  for (int c = 0; c < 65536; ++c) wide += (c ? "\t" : "") + std::string("-1.234567890123456");
  WriteFileBytes(dir / "wide.dat", wide + "\r\n" + wide + "\r\n");
  TReadArgs w;
  w.Channels = {65536};
  const TRead r = Read((dir / "wide.dat").string(), w);
  EXPECT_EQ(r.N, 2);
  EXPECT_EQ(r.Data[0][1], -1.234567890123456);
}

// A sample that is not a number is named as such, with its line.
TEST(AsciiSamples, ValueThatIsNoNumberIsNamed) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::to_string(i) + "\t0.5\r\n";
  text += "50\tNaN\r\n";
  for (int i = 51; i < 3000; ++i) text += std::to_string(i) + "\t0.5\r\n";
  WriteFileBytes(dir / "nan.dat", text);
  TReadArgs a;
  a.Channels = {2};
  bool error = false;
  EXPECT_EQ(MessageOf((dir / "nan.dat").string(), a, &error),
            "Error in file format (line: 51): \"NaN\" is not a number");
  EXPECT_TRUE(error);
  // Only the requested columns are read: column 1 alone reads every line.
  a.Channels = {1};
  EXPECT_EQ(Read((dir / "nan.dat").string(), a).N, 3000);
}
