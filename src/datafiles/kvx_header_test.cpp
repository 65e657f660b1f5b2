/*
 * Checks the header reader and writer with small headers in a temporary directory and with one
 * stored file that uses German keywords. The fixture writes the given lines, resets the result and
 * reads the file, while helpers supply the opening lines and a valid channel block, so that a test
 * states little more than the lines it is about. Other tests write a header with the program's own
 * writer and read it back, or call the keyword and count functions directly.
 */
#include "datafiles/kvx_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "datafiles/binary_test_support.h"
#include "testing/test_support.h"
#include "types/date_time.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

// A channel block as this program writes it.
std::vector<std::string> Block(int no, const std::string& range = "  Range  32768 = 10 ",
                               const std::string& cal = "   1   2   0.5*X") {
  // Gives the four lines in the order the reader needs: channel line, range with counts, name,
  // position with formula. The range and cal arguments let a test leave out the voltage or change
  // the formula.
  std::string head = "Channel   " + std::string(no < 100 ? " " : "") + (no < 10 ? " " : "") +
                     std::to_string(no) + "   ";
  return {head, range + "N/Min/Max/Mean/Zero    100 -5 5 0 3277", "  gauge " + std::to_string(no),
          "  X-POS/Y-POS/CAL/DIM    " + cal};
}

class KVXHeader : public ::testing::Test {
 protected:
  // Writes the lines (CR LF) as a header and reads it.
  void Read(std::vector<std::string> lines, std::vector<std::string> tail = {}) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    for (const auto& l : tail) text += l + "\r\n";
    WriteFileBytes(dir / "h.kvx", text);
    // A fresh P keeps results of an earlier Read in the same test out of the next. The preset time
    // shows whether the reader wrote to SampleTimeStr.
    P = TDataFileTestParameters();
    P.SampleTimeStr = "caller's";
    ReadKVXHeader((dir / "h.kvx").string(), P, gammaType, settings);
  }
  // Puts the extra lines behind the version and date lines. The 100 Hz line still comes before the
  // tail, so a "Frequency/Delay" line in a channel block finds the sampling frequency already
  // read.
  std::vector<std::string> Own(std::vector<std::string> extra) {
    std::vector<std::string> lines = {"Marelog 3.863",
                                      "The data is sampled on Monday the 01.02.2021 at 10:11:12"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    lines.push_back("Number of Channels           [-]  1");
    lines.push_back("Sampling Frequency          [Hz]  100");
    return lines;
  }
  TempDir dir;
  TMainSettings settings;
  TDataFileTestParameters P;
  // The reader does not produce 99, so another value seen in a test must come from a read.
  std::int32_t gammaType = 99;
};

}  // namespace

TEST(KVXKeywordValue, KeysCountOnlyAtTheStartOfTheLine) {
  struct Case {
    const char* line;
    bool found;
    double value;
  };
  // Leading blanks, a different case and a colon behind the unit are accepted. A key inside a
  // title or one that runs on into "Frequencyx" is not, and v then keeps its -1.
  const Case cases[] = {
      {"Sampling Frequency          [Hz]  100", true, 100},
      {"   sampling frequency [Hz]: 25.5 Hz", true, 25.5},
      {"Frequenz                    [Hz]  50", true, 50},
      {"Project title  Sampling Frequency [Hz] 100", false, -1},
      {"Sampling Frequencyx [Hz] 100", false, -1},
  };
  for (const Case& c : cases) {
    double v = -1;
    bool found = false;
    ReadKVXKeywordValue(c.line, "Frequenz", "Sampling Frequency", "", v, found);
    EXPECT_EQ(found, c.found) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  double v = 0;
  bool found = false;
  // The key is a whole word here, so the line counts and its value is converted: p = 1 and length
  // 9 drop 11 characters, "f the waves" is left, and "f" is no number.
  EXPECT_THROW(ReadKVXKeywordValue("Direction of the waves", "Direction", "", "", v, found),
               EMarelogError);
}

TEST_F(KVXHeader, TestDescriptionLines) {
  // The title and the description contain words that are keys elsewhere and must not be read as
  // such. The "[A]" has to survive because it does not directly follow the label.
  Read(Own({"Project title                     Wave direction study [A]",
            "Test description                  Direction 30, spreading and Wave Height",
            "Spectrum                     [-]  SWELL", "Swell sigma                 [Hz]  0.05",
            "Wave height                  [m]  0.15", "Wave period                  [s]  1.8",
            "Direction                 [deg.]  30",
            "Spreading                    [-]  10 (cos2s, smax)",
            "Water depth                  [m]  0.7", "Water depth (reference)      [m]  0.9",
            "Wave amplification factor    [-]  1.2 and custom file",
            "Model scale                  [-]  25"}),
       Block(1));
  EXPECT_EQ(P.ExtendedFileFormatInfo, "Binaer DTX/KVX");
  EXPECT_EQ(P.SampleTimeStr, "01.02.2021 at 10:11:12");
  EXPECT_EQ(P.ProjectTitle, "Wave direction study [A]");
  EXPECT_EQ(P.TestDescription, "Direction 30, spreading and Wave Height");
  EXPECT_EQ(P.TestSpecPar.Spectrum, 10);
  // "Swell sigma" is the second of the three Gamma labels, which gives index 1.
  EXPECT_EQ(gammaType, 1);
  EXPECT_EQ(P.TestSpecPar.Gamma, 0.05);
  EXPECT_EQ(P.TestSpecPar.WaveHeight, 0.15);
  EXPECT_EQ(P.TestSpecPar.WavePeriod, 1.8);
  EXPECT_EQ(P.Direction, 30);
  // "cos2s, smax" has to give 3 here, while "cos2s, s" gives 2 in the next test.
  EXPECT_EQ(P.SpreadingDist, 3);
  EXPECT_EQ(P.Spreading, 10);
  EXPECT_EQ(P.TestSpecPar.WaterDepth, 0.7);
  EXPECT_EQ(P.WaterDepthRef, 0.9);
  // Negative because the line goes on with "and custom file".
  EXPECT_EQ(P.WAF, -1.2);
  EXPECT_EQ(P.LengthScale, 25);
  EXPECT_EQ(P.SampleFreq, 100);
  ASSERT_EQ(P.TotalChanNo, 1);
}

TEST_F(KVXHeader, SpectrumAndSpreadingNames) {
  struct Case {
    const char* line;
    std::int32_t spectrum, spreadingDist;
    double spreading;
  };
  // -1 means that the line set nothing. "JONSWAP" equals no short name on a "Spectrum" line,
  // whereas "JONSWAP-Spectrum" on a "Wellentyp" line is matched by its beginning. "None" gives
  // index 0 and leaves Spreading at 0 without converting the text.
  const Case cases[] = {
      {"Spectrum                     [-]  CustomTimeSeries", 16, -1, 0},
      {"Spectrum                     [-]  JONSWAP", -1, -1, 0},
      {"Wave Type [-]: JS-Wind", 2, -1, 0},
      {"Wellentyp [-]: JONSWAP-Spectrum", 3, -1, 0},
      {"Spreading:                   [-]  None", -1, 0, 0},
      {"Spreading                    [-]  4 (cos2s, s)", -1, 2, 4},
  };
  for (const Case& c : cases) {
    Read(Own({c.line}), Block(1));
    EXPECT_EQ(P.TestSpecPar.Spectrum, c.spectrum) << c.line;
    EXPECT_EQ(P.SpreadingDist, c.spreadingDist) << c.line;
    EXPECT_EQ(P.Spreading, c.spreading) << c.line;
    // These headers have no Gamma line, so the reader must have replaced the 99 of the fixture
    // with -1.
    EXPECT_EQ(gammaType, -1);
  }
  Read(Own({"Peak enhancement factor      [-]  3.3"}), Block(1));
  EXPECT_EQ(gammaType, 0);
  EXPECT_EQ(P.TestSpecPar.Gamma, 3.3);
  Read(Own({"Test description                  Enter Description Here..."}), Block(1));
  EXPECT_EQ(P.TestDescription, "");
}

TEST_F(KVXHeader, ChannelBlocks) {
  std::vector<std::string> tail = Block(1);
  // Follows the first block directly, so the reader takes this channel line while looking for
  // "Frequency/Delay" and has to hand it back. The range line has no '=', and the formula is a
  // bare number.
  for (const auto& l : Block(12, "  Range  32768 ", "   -3.5   4   0.25")) tail.push_back(l);
  // Blanks before the keyword are allowed, and the number is found behind them all the same.
  tail.push_back("  Channel   123   ");
  for (std::size_t i = 1; i < 4; ++i) tail.push_back(Block(123)[i]);
  tail.push_back("  Frequency/Delay 25 Hz");
  // The word before the keyword disqualifies this line, so the count stays at 3.
  tail.push_back("x Channel 7");
  Read(Own({}), tail);
  ASSERT_EQ(P.TotalChanNo, 3);
  ASSERT_EQ(P.Channel.size(), 3u);
  const ChannelRecord& a = P.Channel[0];
  EXPECT_EQ(a.ChannelNo, 1);
  EXPECT_EQ(a.Range, 32768);
  EXPECT_EQ(a.RangeVolt, 10);
  // The expected value follows the reader's own formula, count / range * volts, about 1.00006 V.
  EXPECT_DOUBLE_EQ(a.ZeroVolt, 3277.0 / 32768 * 10);
  EXPECT_EQ(a.ChannelName, "gauge 1");
  EXPECT_EQ(a.XCoord, 1);
  EXPECT_EQ(a.YCoord, 2);
  EXPECT_EQ(a.CalibFunction, "0.5*X");
  EXPECT_EQ(a.SkipStoreXXPoints, 0);
  const ChannelRecord& b = P.Channel[1];
  EXPECT_EQ(b.ChannelNo, 12);
  EXPECT_EQ(b.RangeVolt, 10);  // no volt range given
  EXPECT_EQ(b.XCoord, -3.5);
  EXPECT_EQ(b.CalibFunction, "0.25*X");
  EXPECT_EQ(P.Channel[2].ChannelNo, 123);
  // 100 Hz / 25 Hz - 1 = 3.
  EXPECT_EQ(P.Channel[2].SkipStoreXXPoints, 3);
}

TEST_F(KVXHeader, OtherVerbsAndOldVersions) {
  std::vector<std::string> lines = Own({});
  // The line has the usual form except for its verb, so the preset time has to survive the read.
  lines[1] = "The data is filtered on Monday the 01.02.2021 at 10:11:12";
  Read(lines, Block(1, "  Range  32768 = 10 ", "   1   2   0.5 * X + 1"));
  EXPECT_EQ(P.SampleTimeStr, "caller's");
  EXPECT_EQ(P.Channel[0].CalibFunction, "0.5*X");  // text before the first blank
  // 3.5 lies below the limit of 3.6 and 3.863 above it, so the same channel block now gives a
  // different formula.
  lines[0] = "Marelog 3.5";
  Read(lines, Block(1, "  Range  32768 = 10 ", "   1   2   0.5 * X + 1"));
  EXPECT_EQ(P.Channel[0].CalibFunction, "0.5*X+1");  // blanks removed before version 3.6
}

TEST_F(KVXHeader, MalformedBlocksNameTheChannel) {
  struct Case {
    std::vector<std::string> tail;
    const char* message;
  };
  // Each tail is valid up to the one item it spoils, so the message shows which step failed. A
  // range of 0 is reported with the offset, where it would be the divisor. A storage rate of 400
  // Hz exceeds the 100 Hz of the set: 100 / 400 - 1 = -0.75 rounds to -1.
  const Case cases[] = {
      {{"Channel     4   ", "  Range  big = 10 N/Min/Max/Mean/Zero 1 1 1 1 1"},
       "Error in file format (Range for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = ten N/Min/Max/Mean/Zero 1 1 1 1 1"},
       "Error in file format (range volts for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = 10 N/Min/Max/Mean/Zero 1 x 1 1 1"},
       "Error in file format (channel 4)"},
      {{"Channel     4   ", "  Range  0 = 10 N/Min/Max/Mean/Zero 1 1 1 1 1", "n",
        "  X-POS/Y-POS/CAL/DIM 1 1 X"},
       "Error in file format (Offset for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = 10 N/Min/Max/Mean/Zero 1 1 1 1 1", "n",
        "  X-POS/Y-POS/CAL/DIM a 1 X"},
       "Error in file format (x-coord for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = 10 N/Min/Max/Mean/Zero 1 1 1 1 1", "n",
        "  X-POS/Y-POS/CAL/DIM 1 b X"},
       "Error in file format (y-coord for channel 4)"},
      {{"Channel     4   ", "  Range  32768"}, "Error in file format (range volts for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = 10 N/Min/Max/Mean/Zero 1 1 1 1 1", "n",
        "  X-POS/Y-POS/CAL/DIM 1 1 X", "Frequency/Delay 0"},
       "Error in file format (Frequency/Delay for channel 4)"},
      {{"Channel     4   ", "  Range  32768 = 10 N/Min/Max/Mean/Zero 1 1 1 1 1", "n",
        "  X-POS/Y-POS/CAL/DIM 1 1 X", "Frequency/Delay 400"},
       "Error in file format (Frequency/Delay for channel 4)"},
  };
  for (const Case& c : cases) {
    try {
      Read(Own({}), c.tail);
      // Reached when Read raises nothing; without this line such a case would pass unnoticed.
      ADD_FAILURE() << c.message;
    } catch (const EFileFormatError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Here the number itself cannot be converted, so there is no channel to name and the
  // conversion's own error comes through.
  EXPECT_THROW(Read(Own({}), {"Channel  x"}), EMarelogError);
}

TEST_F(KVXHeader, GermanKeywordsOfTheOtherSystem) {
  // Reads the stored file directly, without the Read helper, into the P that the fixture created.
  ReadKVXHeader((marelog::testing::TestDataDir() / "kvx" / "messung.dtx").string(), P, gammaType,
                settings);
  EXPECT_EQ(P.SampleFreq, 50);
  EXPECT_EQ(P.TestSpecPar.WaterDepth, 0.8);
  EXPECT_EQ(P.TestSpecPar.WaveHeight, 0.12);
  EXPECT_EQ(P.TestSpecPar.WavePeriod, 2.5);
  EXPECT_EQ(P.TestSpecPar.Spectrum, 3);
  ASSERT_EQ(P.TotalChanNo, 2);
  EXPECT_EQ(P.Channel[0].ChannelNo, 1);
  EXPECT_EQ(P.Channel[0].RangeVolt, 5);
  // 328 counts of 32768 at 5 V are about 0.05 V.
  EXPECT_DOUBLE_EQ(P.Channel[0].ZeroVolt, 328.0 / 32768 * 5);
  EXPECT_EQ(P.Channel[0].ChannelName, "Pegel 1");
  EXPECT_EQ(P.Channel[0].CalibFunction, "0.02*X");
  EXPECT_EQ(P.Channel[1].Range, 65536);
  EXPECT_EQ(P.Channel[1].CalibFunction, "2*X+1");
  // One value is skipped after each stored one; for a set sampled at 50 Hz that is a storage rate
  // of about 25 Hz.
  EXPECT_EQ(P.Channel[1].SkipStoreXXPoints, 1);
}

TEST_F(KVXHeader, WrittenHeaderReadsBack) {
  ChannelArray channels(3);
  // One, two and three digits cover each padding of the channel line.
  const int numbers[] = {7, 42, 123};
  for (int k = 0; k < 3; ++k) {
    channels[k].ChannelNo = numbers[k];
    channels[k].ChannelName = k == 0 ? "Pegel Ü" : "gauge";
    channels[k].RangeVolt = k == 1 ? 5.0 : 10.0;
    channels[k].ZeroVolt = 0.1 * k;
    channels[k].XCoord = 1.25 * k;
    channels[k].YCoord = -2.0;
    // Covers a formula that stays as it is, one whose blanks the writer removes, and a bare number
    // that the reader completes with "*X".
    channels[k].CalibFunction = k == 0 ? "0.5*X" : (k == 1 ? "2 * X + 1" : "0.5");
  }
  // Keys, a channel keyword and a bracket stand where the reader must treat them as plain text.
  // The CR LF inside the description becomes two blanks, which keeps it on one line.
  const TDynamicVectorString lines = {
      "Project title                     Direction of waves; Channel 5 [m]",
      "Test description                  Sampling Frequency and direction tests\r\nline",
      "Direction                 [deg.]  15"};
  const std::string file = (dir / "w.kvx").string();
  // Minimum, maximum and mean are given in volts and written as counts: -2 V at a range of 5 V is
  // -13107.2 and appears as -13107 in the text checked below.
  WriteKVXHeader(file, "converted", lines, 100, {-1, -2, -3}, {1, 2, 3}, {0, 0, 0}, channels,
                 200.0);
  ReadKVXHeader(file, P, gammaType, settings);
  EXPECT_EQ(P.SampleFreq, 200);
  EXPECT_EQ(P.Direction, 15);
  EXPECT_EQ(P.ProjectTitle, "Direction of waves; Channel 5 [m]");
  EXPECT_EQ(P.TestDescription, "Sampling Frequency and direction tests  line");
  ASSERT_EQ(P.TotalChanNo, 3);
  for (int k = 0; k < 3; ++k) {
    const ChannelRecord& c = P.Channel[k];
    EXPECT_EQ(c.ChannelNo, numbers[k]);
    EXPECT_EQ(c.RangeVolt, channels[k].RangeVolt);
    EXPECT_EQ(c.ChannelName, channels[k].ChannelName);
    EXPECT_EQ(c.XCoord, channels[k].XCoord);
    EXPECT_EQ(c.YCoord, -2.0);
    // The zero passes through a whole count and comes back as the nearest step: 0.1 V at 5 V is
    // 655.36, stored as 655 and read as about 0.09995 V.
    const double count = std::nearbyint(32768 / c.RangeVolt * channels[k].ZeroVolt);
    EXPECT_DOUBLE_EQ(c.ZeroVolt, count * c.RangeVolt / 32768);
  }
  EXPECT_EQ(P.Channel[0].CalibFunction, "0.5*X");
  EXPECT_EQ(P.Channel[1].CalibFunction, "2*X+1");
  EXPECT_EQ(P.Channel[2].CalibFunction, "0.5*X");
  const std::string text = ReadFileBytes(file);
  EXPECT_NE(text.find("\r\nChannel     7   \r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nChannel    42   \r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nChannel   123   \r\n"), std::string::npos);
  EXPECT_NE(text.find("  Range  32768 = 5 N/Min/Max/Mean/Zero    100 -13107 13107 0 655\r\n"),
            std::string::npos);
  // rfind with position 0 tests whether the text starts this way. The version is spelled out, so
  // this line has to change together with MarelogVersion.
  EXPECT_EQ(text.rfind("Marelog 3.863\r\nThe data is converted on ", 0), 0u);
}

TEST(KVXCount, RoundsHalvesToEvenAndClips) {
  struct Case {
    double v, rangeVolt;
    std::int16_t count;
    bool clipped;
  };
  // Dividing by 32768 is exact in binary, so 2.5 and 3.5 counts arrive as true halves and go to
  // the even neighbours 2 and 4. 32767.5 goes to 32768, which lies beyond the top and is clipped.
  const Case cases[] = {{1.0, 10, 3277, false},     {-12, 10, -32768, true},
                        {12, 10, 32767, true},      {2.5 / 32768, 1, 2, false},
                        {3.5 / 32768, 1, 4, false}, {32767.5 / 32768, 1, 32767, true}};
  for (const Case& c : cases) {
    // Starts at false for each case because VoltToKVXCount sets the flag but does not clear it.
    bool clipped = false;
    EXPECT_EQ(VoltToKVXCount(c.v, c.rangeVolt, clipped), c.count) << c.v;
    EXPECT_EQ(clipped, c.clipped) << c.v;
  }
  bool clipped = false;
  EXPECT_THROW(VoltToKVXCount(std::nan(""), 10, clipped), EMarelogError);
}

// The acquisition dates its header to the millisecond ("hh:mm:ss.zzz"), the other writers to
// the second; the reader gives either time as written, and headers of both forms read alike.
TEST_F(KVXHeader, SampledTimeWithAndWithoutMilliseconds) {
  TDateTimeParts parts;
  parts.Year = 2026;
  parts.Month = 10;
  parts.Day = 25;
  parts.Hour = 2;
  parts.Minute = 59;
  parts.Second = 7;
  ChannelArray channels(1);
  channels[0].ChannelNo = 1;
  channels[0].RangeVolt = 10.0;
  channels[0].CalibFunction = "1*X";
  struct Case {
    int milliSecond;
    bool withMilliseconds;
    const char* time;
  };
  // 5 needs two leading zeros, and 999 must not be rounded up into the next second on its way
  // through TDateTime. Without the option the 250 milliseconds are left out of the text.
  const Case cases[] = {{5, true, "25.10.2026 at 02:59:07.005"},
                        {250, true, "25.10.2026 at 02:59:07.250"},
                        {999, true, "25.10.2026 at 02:59:07.999"},
                        {250, false, "25.10.2026 at 02:59:07"}};
  for (const Case& c : cases) {
    parts.MilliSecond = c.milliSecond;
    // The first true adds the empty line behind the sampling period; it fits no rule, and the
    // reader passes over it.
    const std::string text = MakeKVXHeaderText("sampled", {}, 10, {0}, {0}, {0}, channels, 100.0,
                                               true, EncodeDateTime(parts), c.withMilliseconds);
    WriteFileBytes(dir / "t.kvx", text);
    P = TDataFileTestParameters();
    ReadKVXHeader((dir / "t.kvx").string(), P, gammaType, settings);
    EXPECT_EQ(P.SampleTimeStr, c.time);
    EXPECT_EQ(P.SampleFreq, 100);
    ASSERT_EQ(P.TotalChanNo, 1);
    EXPECT_EQ(P.Channel[0].CalibFunction, "1*X");
  }
}
