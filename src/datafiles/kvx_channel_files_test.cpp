/*
 * Checks the naming, finding, reading and writing of channel files on small sets made in a
 * temporary folder and on one stored set. A TKVXRead carries the channels, options and output of a
 * read; the fixture's Read hands it to ReadKVXSamples, and the test then inspects the same object
 * for data, N, offsets, warning or Error. Sets with known counts are written as raw bytes, with a
 * header file that holds just the word "header", or come from WriteKVXDataFile, whose header
 * ReadKVXHeader can parse. Expected values follow from the counts by arithmetic: with 32768 counts
 * for 10 V, count 100 is 0.030517578125 V.
 */
#include "datafiles/kvx_channel_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>

#include "datafiles/binary_test_support.h"
#include "datafiles/kvx_header.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

// Input and output of one read, kept together because ReadKVXSamples works on references to them.
// Several members refer to others in the same object, so it must stay where it was built; the
// atomics already rule out a copy.
struct TKVXRead {
  TDynamicVectorInteger ChannelNos;
  TKVXReadOptions Options;
  // Short names for the vectors inside Options. They stay valid when a test assigns a whole new
  // Options, since that changes the vectors' contents and not the members themselves.
  TDynamicVectorInteger& SkipStore = Options.SkipStoreXXPoints;
  TDynamicVectorInteger& Ranges = Options.Ranges;
  TDynamicVector& RangeVolts = Options.RangeVolts;
  TDynamicVectorString Calib;
  TDynamicVector Offset;
  TDynamicMatrix Data;
  // Result is tied to Data and Offset, which are therefore declared before it; a read fills them
  // through Result and the tests look at them directly.
  TSampleReadResult Result{.Data = Data, .Offset = Offset};
  std::int32_t& N = Result.N;
  bool& Error = Result.Error;
  std::atomic<double> Progress{0.0};
  std::atomic<bool> Stop{false};
  // Channels of one kind: 32768 counts for 10 V, full rate, calibration "X".
  explicit TKVXRead(TDynamicVectorInteger channels) : ChannelNos(std::move(channels)) {
    // The size comes from the member because the parameter has been moved from. The four vectors
    // below need this same length, as entry k of each belongs to ChannelNos[k].
    const std::size_t n = ChannelNos.size();
    SkipStore.assign(n, 0);
    // With 10 V below, one count is 10 / 32768 = 0.00030517578125 V. The range is under 65000, so
    // the counts are read as signed.
    Ranges.assign(n, 32768);
    Calib.assign(n, "X");
    RangeVolts.assign(n, 10.0);
  }
};

// Gives each test its own folder, with a separate "tmp" below it for whatever a read unpacks, so
// that a test can check that nothing is left there.
class KVXChannelFiles : public ::testing::Test {
 protected:
  KVXChannelFiles() {
    fs::create_directory(dir / "tmp");
    settings.TempDir = (dir / "tmp").string() + "/";
  }
  void Read(const std::string& file, TKVXRead& r, std::int32_t skipS = 0, std::int32_t skipE = 0,
            std::int32_t every = 0, std::int32_t maxPoints = 0, std::int32_t format = 0,
            bool removeMean = false, bool customOffset = false) {
    // The format argument replaces the convention already in Options, also when Options came from
    // KVXReadOptions; a caller that wants 1 or 2 must pass it here, or it falls back to 0.
    r.Options.KVXFormat = format;
    // The named fields must stand in the order in which TSampleReadRequest declares them, or this
    // does not compile.
    ReadKVXSamples({.FileName = file,
                    .ChannelNos = r.ChannelNos,
                    .CalibFunctions = r.Calib,
                    .PointsToSkipStart = skipS,
                    .PointsToSkipEnd = skipE,
                    .SkipEveryXXPoints = every,
                    .MaxPoints = maxPoints,
                    .RemoveMean = removeMean,
                    .SubtractCustomOffset = customOffset,
                    .Settings = settings},
                   r.Options, r.Result, r.Progress, r.Stop);
  }
  // A set "s.kvx" with channels 1 and 2 holding the counts i - 500 and 2 i (i = 0..999).
  std::string CountSet() {
    // Channel 1 runs from -500 to 499 with mean -0.5, channel 2 from 0 to 1998 with mean 999.
    // Sample i can be told from its value, which shows exactly which samples a read picked.
    std::vector<std::int32_t> a, b;
    for (int i = 0; i < 1000; ++i) {
      a.push_back(i - 500);
      b.push_back(2 * i);
    }
    WriteFileBytes(dir / "s.k01", CountBytes(a));
    WriteFileBytes(dir / "s.k02", CountBytes(b));
    // The header has no channel table, so ReadKVXHeader is not used on this set; rates and ranges
    // come from the defaults of TKVXRead.
    WriteFileBytes(dir / "s.kvx", "header");
    return (dir / "s.kvx").string();
  }
  TempDir dir;
  TMainSettings settings;
};

// The numbers 7 and 123 cover both ways of naming a file, "k07" and "123". The second calibration
// is a bare factor without X, which the header gives back as "0.5*X".
ChannelArray TwoChannels() {
  ChannelArray channels(2);
  channels[0].ChannelNo = 7;
  channels[0].ChannelName = "wave gauge";
  channels[0].CalibFunction = "0.5*X";
  channels[1].ChannelNo = 123;
  channels[1].ChannelName = "pressure";
  channels[1].CalibFunction = "0.5";
  for (auto& c : channels) c.RangeVolt = 10.0;
  return channels;
}

}  // namespace

TEST(KVXChannelFileNames, ReaderWriterAndFallback) {
  EXPECT_EQ(KVXChannelFileName("/d/test.kvx", 7), "/d/test.k07");
  EXPECT_EQ(KVXChannelFileName("/d/test.dtx", 42), "/d/test.d42");
  EXPECT_EQ(KVXChannelFileName("/d/test.kvx", 123), "/d/test.123");
  EXPECT_EQ(KVXChannelFileNamePadded("/d/test.kvx", 7), "/d/test.007");
  EXPECT_EQ(KVXChannelFileNamePadded("/d/test.kvx", 12), "/d/test.012");
  EXPECT_EQ(KVXChannelFileNameWritten("/d/TEST.KVX", 7), "/d/TEST.K07");
  EXPECT_EQ(KVXChannelFileNameWritten("/d/test.kvx", 7), "/d/test.k07");
  // The extension "dat" does not begin with a lower-case "k", so the writer takes the capital one.
  // 99 is the last number with a letter; 100 in the next check is the first without.
  EXPECT_EQ(KVXChannelFileNameWritten("/d/test.dat", 99), "/d/test.K99");
  EXPECT_EQ(KVXChannelFileNameWritten("/d/test.kvx", 100), "/d/test.100");
}

// Every name a reader tries or the writer gives for a channel of the set counts as one of its
// channel files, in any letter case; names that no reader takes for one do not.
TEST(KVXChannelFileNames, EveryNameAReaderOrTheWriterUsesIsAChannelFileOfTheSet) {
  // The third header has a dot within its base: just the last three characters may be cut, leaving
  // "run.1." before the channel part.
  for (const std::string header : {"/d/test.kvx", "/d/Test.DTX", "/d/run.1.kvx"}) {
    SCOPED_TRACE(header);
    // Takes 1 to 110 one by one, across the change at 100, then steps of 89: 199, 288 and so on up
    // to exactly 1000, the one number with four digits.
    for (std::int32_t n = 1; n <= 1000; n += n < 110 ? 1 : 89) {
      for (const std::string& name :
           {KVXChannelFileName(header, n), KVXChannelFileNamePadded(header, n),
            KVXChannelFileNameWritten(header, n)}) {
        EXPECT_TRUE(IsKVXChannelFileName(header, name)) << name;
        // The file's name in other letter case; the folder as it is.
        std::string upper = name;
        // Starts behind the last slash because the folder has to match as spelled. The cast to
        // unsigned char is needed since toupper is undefined for negative char values.
        for (std::size_t k = upper.rfind('/') + 1; k < upper.size(); ++k)
          upper[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[k])));
        EXPECT_TRUE(IsKVXChannelFileName(header, upper)) << upper;
      }
    }
  }
  // Tried against the header "/d/test.dtx", so "d" and "k" are the letters allowed. The refused
  // names each break one rule, such as a single digit, another letter, text after the digits, a
  // missing dot or another folder.
  const struct {
    const char* Name;
    bool Channel;
  } cases[] = {
      {"/d/test.d01", true},  {"/d/test.K01", true},      {"/d/TEST.k99", true},
      {"/d/test.1000", true}, {"/d/test.kvx", false},     {"/d/test.k1", false},
      {"/d/test.x01", false}, {"/d/test.k01.txt", false}, {"/d/testk01", false},
      {"/e/test.k01", false}, {"/d/sub/test.k01", false}, {"/d/test.k0a", false},
      {"/d/best.k01", false}, {"/d/test.", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsKVXChannelFileName("/d/test.dtx", c.Name), c.Channel) << c.Name;
}

// The files are added from the least to the most preferred name, so each new one must win over
// those already there. This needs a file system that tells letter case apart; otherwise "test.k07"
// would be found as soon as "test.K07" exists.
TEST_F(KVXChannelFiles, ChannelFileIsFoundUnderEachName) {
  const std::string header = (dir / "test.kvx").string();
  EXPECT_EQ(FindKVXChannelFile(header, 7), "");
  WriteFileBytes(dir / "test.007", "ab");
  EXPECT_EQ(FindKVXChannelFile(header, 7), (dir / "test.007").string());
  WriteFileBytes(dir / "test.K07", "ab");  // as written on a system that ignores letter case
  EXPECT_EQ(FindKVXChannelFile(header, 7), (dir / "test.K07").string());
  WriteFileBytes(dir / "test.k07", "ab");
  EXPECT_EQ(FindKVXChannelFile(header, 7), (dir / "test.k07").string());
}

TEST_F(KVXChannelFiles, WriteThenRead) {
  const std::string file = (dir / "test.kvx").string();
  ChannelArray channels = TwoChannels();
  // One volt is 3276.8 counts, so 1.0 becomes 3277 and 2.5 exactly 8192. In the second row -12 and
  // 12 lie beyond the range and are clipped, while 9.9997 gives 32767.017 and rounds to 32767
  // without clipping.
  TDynamicMatrix data = {{1.0, 0.0, -1.0, 2.5}, {-12.0, 12.0, 9.9997, 0.0}};
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "converted", 50.0, {"Project title                     direction"},
                   channels, data, clipped, progress);
  EXPECT_TRUE(clipped);
  EXPECT_EQ(progress.load(), 1.0);
  EXPECT_EQ(ReadFileBytes(dir / "test.k07"), CountBytes({3277, 0, -3277, 8192}));
  EXPECT_EQ(ReadFileBytes(dir / "test.123"), CountBytes({-32768, 32767, 32767, 0}));

  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  ReadKVXHeader(file, p, gammaType, settings);
  ASSERT_EQ(p.TotalChanNo, 2);
  // The label of the header line is taken off, leaving the text behind the blanks.
  EXPECT_EQ(p.ProjectTitle, "direction");
  EXPECT_EQ(p.Channel[0].ChannelName, "wave gauge");
  EXPECT_EQ(p.Channel[0].CalibFunction, "0.5*X");
  EXPECT_EQ(p.Channel[1].CalibFunction, "0.5*X");

  TKVXRead r({7, 123});
  // The read applies the functions of the request and not those in the header, so the 0.5 stored
  // there must not show in the values below.
  r.Calib = {"1*X", "1*X"};
  Read(file, r);
  ASSERT_FALSE(r.Error);
  ASSERT_EQ(r.N, 4);
  EXPECT_EQ(r.Data[0][0], 3277.0 / 32768 * 10);  // 1.00006103515625
  EXPECT_NEAR(r.Data[0][0], 1.00006, 1e-5);
  EXPECT_EQ(r.Data[0][3], 2.5);
  // The clipped -12 V comes back as the lowest count, -32768, which is -10 V; the clipped 12 V
  // comes back one count below 10 V.
  EXPECT_EQ(r.Data[1][0], -10.0);
  EXPECT_EQ(r.Data[1][1], 32767.0 / 32768 * 10);
}

TEST_F(KVXChannelFiles, ChannelNamesSurviveRepeatedTrips) {
  // Each trip writes the set from the channel table the previous read gave; the names must not
  // grow (the header layout indents them), also a name that itself begins with a blank.
  ChannelArray channels = TwoChannels();
  channels[0].ChannelName = "WG01";
  channels[1].ChannelName = " lead";
  const std::vector<std::string> names = {"WG01", " lead"};
  const TDynamicMatrix data = {{0.5, -0.5}, {1.0, 2.0}};
  for (int trip = 0; trip < 2; ++trip) {
    const std::string file = (dir / ("trip" + std::to_string(trip) + ".kvx")).string();
    bool clipped = false;
    std::atomic<double> progress{0.0};
    WriteKVXDataFile(file, "converted", 10.0, {}, channels, data, clipped, progress);
    TDataFileTestParameters p;
    std::int32_t gammaType = 0;
    ReadKVXHeader(file, p, gammaType, settings);
    ASSERT_EQ(p.Channel.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(p.Channel[k].ChannelName, names[k]) << trip;
    // The next trip starts from what was read, so a blank added or lost in one trip would show in
    // the names checked after it.
    channels = p.Channel;
  }
}

TEST_F(KVXChannelFiles, RewriteReplacesTheSetOnlyWhenComplete) {
  const std::string file = (dir / "test.kvx").string();
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "filtered", 10.0, {}, TwoChannels(), {{0.5, 0.5}, {1, 1}}, clipped,
                   progress);
  EXPECT_FALSE(clipped);
  const std::string before = ReadFileBytes(dir / "test.k07");

  // A file size limit makes the next write store fewer bytes than given.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // A row of 5000 samples takes 10000 bytes, well over the 1000 allowed. Just the soft limit is
  // lowered, so it can be raised again without special rights.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  bool thrown = false;
  try {
    WriteKVXDataFile(file, "filtered", 10.0, {}, TwoChannels(),
                     {TDynamicVector(5000, 0.1), TDynamicVector(5000, 0.2)}, clipped, progress);
  } catch (const EFileIOError&) {
    thrown = true;
  }
  // Put back before the checks, so that the limit does not reach the writes of later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(clipped);  // a write error is no clipping
  EXPECT_EQ(ReadFileBytes(dir / "test.k07"), before);
  // The failed write must also clear away its partly written files, not just leave the old set in
  // place.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }

  // Bad input raises before anything is written.
  ChannelArray bad = TwoChannels();
  // Two rows with the same channel number would both go to "test.k07".
  bad[1].ChannelNo = 7;
  EXPECT_THROW(WriteKVXDataFile(file, "x", 10, {}, bad, {{1}, {1}}, clipped, progress),
               EMarelogError);
  bad = TwoChannels();
  // The counts are scaled by 32768 / RangeVolt, which has no value for 0. The cases after it are
  // rows of unequal length, a sample frequency of 0 and a NaN, which has no count.
  bad[0].RangeVolt = 0;
  EXPECT_THROW(WriteKVXDataFile(file, "x", 10, {}, bad, {{1}, {1}}, clipped, progress),
               EMarelogError);
  EXPECT_THROW(WriteKVXDataFile(file, "x", 10, {}, TwoChannels(), {{1}, {1, 2}}, clipped, progress),
               EMarelogError);
  EXPECT_THROW(WriteKVXDataFile(file, "x", 0, {}, TwoChannels(), {{1}, {1}}, clipped, progress),
               EMarelogError);
  EXPECT_THROW(
      WriteKVXDataFile(file, "x", 10, {}, TwoChannels(), {{std::nan("")}, {1}}, clipped, progress),
      EMarelogError);
  EXPECT_EQ(ReadFileBytes(dir / "test.k07"), before);
}

TEST_F(KVXChannelFiles, SkipsDecimationAndLimits) {
  const std::string file = CountSet();
  struct Case {
    std::int32_t skipS, skipE, every, maxPoints, n, first, step;
  };
  // n is the number of values expected, first the index of the first sample and step is every + 1.
  // In the fifth case 995 samples remain after skipping 5; one in 100 gives 10 values, the last
  // from sample 905. Skips of -1 act like 0.
  const Case cases[] = {
      {100, 50, 0, 0, 850, 100, 1}, {0, 0, 1, 0, 500, 0, 2},   {0, 0, 19, 0, 50, 0, 20},
      {0, 0, 0, 200, 200, 0, 1},    {5, 0, 99, 0, 10, 5, 100}, {-1, -1, 0, 0, 1000, 0, 1},
  };
  for (const Case& c : cases) {
    TKVXRead r({2});
    Read(file, r, c.skipS, c.skipE, c.every, c.maxPoints, 1);
    ASSERT_EQ(r.N, c.n) << c.skipS << " " << c.every;
    ASSERT_EQ(r.Data[0].size(), static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(r.Data[0][i], 2.0 * (c.first + i * c.step));
  }
}

TEST_F(KVXChannelFiles, ConventionsOffsetsAndMean) {
  const std::string file = CountSet();
  TKVXRead volts({1});
  volts.Offset = {1.0};
  Read(file, volts, 0, 0, 0, 0, 0, false, true);
  // Sample 600 of channel 1 holds the count 600 - 500 = 100. The custom offset of 1 V is
  // subtracted from its value in volts.
  EXPECT_DOUBLE_EQ(volts.Data[0][600], 100.0 / 32768 * 10 - 1.0);
  TKVXRead counts({1});
  counts.Offset = {1.0};  // 1 V is 32768 / 10 counts
  Read(file, counts, 0, 0, 0, 0, 1, false, true);
  EXPECT_DOUBLE_EQ(counts.Data[0][600], 100.0 - 3276.8);
  TKVXRead thousands({1});
  Read(file, thousands, 0, 0, 0, 0, 2);
  EXPECT_DOUBLE_EQ(thousands.Data[0][600], 0.1);
  TKVXRead mean({1, 2});
  Read(file, mean, 0, 0, 0, 0, 1, true);
  // Removing the mean also reports it in Offset: (-500 + 499) / 2 = -0.5 for channel 1. Channel 2
  // begins with 0, which becomes -999.
  EXPECT_DOUBLE_EQ(mean.Offset[0], -0.5);
  EXPECT_DOUBLE_EQ(mean.Offset[1], 999.0);
  EXPECT_DOUBLE_EQ(mean.Data[1][0], -999.0);
  EXPECT_DOUBLE_EQ(mean.Progress.load(), 1.0);
}

TEST_F(KVXChannelFiles, FailuresRaiseWithTheirMessages) {
  const std::string file = CountSet();
  // Runs a read that should fail and returns its message. Error must already be set when the
  // exception arrives, and "no error" makes the comparison fail if none is raised.
  auto message = [&](TKVXRead& r, std::int32_t skipS, std::int32_t skipE, std::int32_t every) {
    try {
      Read(file, r, skipS, skipE, every);
    } catch (const EMarelogError& e) {
      EXPECT_TRUE(r.Error);
      return e.Message();
    }
    return std::string("no error");
  };
  TKVXRead missing({1, 3});
  EXPECT_EQ(message(missing, 0, 0, 0), "Binary file does not exist for channel 3");
  // A channel file that is there but no file is named with what it is.
  const std::string channel3 = KVXChannelFileName(file, 3);
  // Reading /dev/zero would never reach an end, so such a name has to be refused before any counts
  // are read from it.
  const struct {
    const char* What;
    std::function<void()> Make;
  } notFiles[] = {
      {"is a device, not a file", [&] { fs::create_symlink("/dev/zero", channel3); }},
      {"is a folder, not a file", [&] { fs::create_directory(channel3); }},
  };
  for (const auto& c : notFiles) {
    c.Make();
    TKVXRead device({1, 3});
    EXPECT_EQ(message(device, 0, 0, 0), "Binary file " + channel3 + " for channel 3 " + c.What);
    // Frees the name for the next kind; for the link this removes the link itself and not the
    // device.
    fs::remove(channel3);
  }
  TKVXRead tooMuch({1});
  EXPECT_EQ(message(tooMuch, 600, 600, 0),
            "The total data number in the file " + file +
                " is 1000.\r\rYou have chosen to skip 1200 data points which is more than the "
                "total data number in the file!");
  // A storage skip of 2 keeps every third sample, while the read asks for every second one. The
  // step 2 is no multiple of 3, so the two cannot be matched.
  TKVXRead slow({1});
  slow.SkipStore = {2};
  EXPECT_EQ(message(slow, 0, 0, 1), "Skip points not valid");
  TKVXRead calib({1});
  calib.Calib = {"sqrt(X)"};
  // Compares just the beginning of the message, since the text after the two carriage returns
  // comes from the evaluation of the expression.
  EXPECT_EQ(message(calib, 0, 0, 0)
                .rfind("Error in applying calibration function for channel number 1\r\r", 0),
            0u);
  TKVXRead zeroRange({1});
  zeroRange.Ranges = {0};
  EXPECT_THROW(Read(file, zeroRange), EFileFormatError);
  // A stop requested before the read begins is a normal return, with neither an exception nor
  // Error.
  TKVXRead stop({1});
  stop.Stop = true;
  Read(file, stop);
  EXPECT_FALSE(stop.Error);
}

TEST_F(KVXChannelFiles, OtherSystemsSetWithAHalfRateUnsignedChannel) {
  const fs::path fixture = marelog::testing::TestDataDir() / "kvx";
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  const std::string header = (fixture / "messung.dtx").string();
  ReadKVXHeader(header, p, gammaType, settings);
  TKVXRead r({1, 2});
  // Rates, ranges and calibrations are taken from the set's own header. The range of channel 2
  // must make its counts unsigned: 60000 read as signed would be -5536.
  for (int k = 0; k < 2; ++k) {
    r.SkipStore[k] = p.Channel[k].SkipStoreXXPoints;
    r.Ranges[k] = p.Channel[k].Range;
    r.RangeVolts[k] = p.Channel[k].RangeVolt;
    r.Calib[k] = p.Channel[k].CalibFunction;
  }
  Read(header, r, 0, 0, 0, 0, 1);
  ASSERT_EQ(r.N, 20);
  ASSERT_EQ(r.Data[0].size(), 20u);
  // N counts samples of the set's time base, so it stays 20 although the half-rate channel has 10
  // values. Code that walks over a row must use the row's own size.
  ASSERT_EQ(r.Data[1].size(), 10u);
  for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(r.Data[0][i], 0.02 * (100 * i - 1000));
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(r.Data[1][i], 2.0 * (60000 + 500 * i) + 1);
  // Down-sampled by 2, both channels give 10 values on the same time base.
  TKVXRead d = TKVXRead({1, 2});
  // Calib is not copied, so the default "X" leaves plain counts. With step 2 channel 1 gives every
  // second sample, 200 i - 1000, and channel 2 gives all it has stored.
  d.SkipStore = r.SkipStore;
  d.Ranges = r.Ranges;
  d.RangeVolts = r.RangeVolts;
  Read(header, d, 0, 0, 1, 0, 1);
  ASSERT_EQ(d.N, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(d.Data[0][i], 200.0 * i - 1000);
    EXPECT_EQ(d.Data[1][i], 60000 + 500.0 * i);
  }
}

// The options built from a channel table follow the requested order, take the first record of a
// number and give a number the table lacks the neutral range; a read with them matches the set.
TEST_F(KVXChannelFiles, OptionsFromTheChannelTable) {
  ChannelArray table = TwoChannels();
  table[0].Range = 1000;
  table[0].SkipStoreXXPoints = 1;
  table[1].Range = 65536;
  table[1].RangeVolt = 5.0;
  table.push_back(table[0]);
  table.back().Range = 7;  // a second record of channel 7 is never used
  const TKVXReadOptions o = KVXReadOptions(table, {123, 99, 7}, 2);
  // Channel 99 is not in the table and gets the neutral 0, 10 V and 0. The entries follow the
  // request 123, 99, 7 and not the table.
  EXPECT_EQ(o.Ranges, (TDynamicVectorInteger{65536, 0, 1000}));
  EXPECT_EQ(o.RangeVolts, (TDynamicVector{5.0, 10.0, 10.0}));
  EXPECT_EQ(o.SkipStoreXXPoints, (TDynamicVectorInteger{0, 0, 1}));
  EXPECT_EQ(o.KVXFormat, 2);
  EXPECT_FALSE(o.CheckDeclaredSamples);
  // Both 99 and 98 are missing; the answer is the one that comes first in the request.
  EXPECT_EQ(ChannelMissingFromTable(table, {123, 99, 7, 98}), 99);
  EXPECT_EQ(ChannelMissingFromTable(table, {7, 123}), std::nullopt);

  const fs::path fixture = marelog::testing::TestDataDir() / "kvx";
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  const std::string header = (fixture / "messung.dtx").string();
  ReadKVXHeader(header, p, gammaType, settings);
  // Asked for in reverse, so row 0 is the half-rate channel 2 with 10 values and row 1 is channel
  // 1 with 20. Options mixed up between the channels would show in the sizes and values.
  TKVXRead r({2, 1});
  r.Options = KVXReadOptions(p.Channel, r.ChannelNos, 1);
  Read(header, r, 0, 0, 0, 0, 1);
  ASSERT_FALSE(r.Error);
  ASSERT_EQ(r.Data.size(), 2u);
  ASSERT_EQ(r.Data[0].size(), 10u);
  ASSERT_EQ(r.Data[1].size(), 20u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.Data[0][i], 60000 + 500.0 * i);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r.Data[1][i], 100.0 * i - 1000);
}

TEST_F(KVXChannelFiles, SetInsideAZipArchive) {
  const std::string file = CountSet();
  // The channel files have to be in the archive beside the header, because the read takes the
  // whole set out and then looks for them by name.
  MakeZipArchive(dir / "a.zip", {{"s.kvx", ReadFileBytes(dir / "s.kvx")},
                                 {"s.k01", ReadFileBytes(dir / "s.k01")},
                                 {"s.k02", ReadFileBytes(dir / "s.k02")}});
  TKVXRead r({2});
  Read((dir / "a.zip").string() + "\\s.kvx", r, 0, 0, 0, 0, 1);
  ASSERT_EQ(r.N, 1000);
  EXPECT_EQ(r.Data[0][999], 1998.0);
  // What was unpacked for the read must be gone once it returns.
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A channel file shorter than its header declares is read as far as it goes, and the reader
// says how many samples are missing; complete files give no word.
TEST_F(KVXChannelFiles, ShortChannelFileIsReadAndTold) {
  const std::string file = (dir / "short.kvx").string();
  const TDynamicMatrix data = {TDynamicVector(100, 1.0), TDynamicVector(100, -1.0)};
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "converted", 50.0, {}, TwoChannels(), data, clipped, progress);
  TKVXRead r({7, 123});
  r.Options.CheckDeclaredSamples = true;
  std::string& warning = r.Result.Warning;
  // Left over on purpose: a read must empty the warning even when it has nothing to tell.
  warning = "stale";
  Read(file, r);
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.N, 100);
  EXPECT_EQ(warning, "");

  // A sample takes two bytes, so 120 bytes leave 60 samples. The header still declares 100, and
  // the difference of 40 is what the warning has to name.
  fs::resize_file(dir / "short.123", 2 * 60);  // 40 of its 100 samples lost
  Read(file, r);
  EXPECT_FALSE(r.Error);
  // The shorter file sets N for the whole read, and this is no error. Channel 7 is complete and
  // must not appear in the warning.
  EXPECT_EQ(r.N, 60);
  ASSERT_EQ(r.Data.size(), 2u);
  EXPECT_EQ(r.Data[1].size(), 60u);
  EXPECT_NE(warning.find("Channel 123"), std::string::npos) << warning;
  EXPECT_NE(warning.find("40 samples missing"), std::string::npos) << warning;
  EXPECT_EQ(warning.find("Channel 7"), std::string::npos) << warning;
}

TEST_F(KVXChannelFiles, LongChannelCalibratedWhileReading) {
  // More samples than one read block holds; counts -30000 ... 30000 and back.
  std::vector<std::int32_t> counts(70001);
  // The counts climb from -30000 to 30000 at index 60000, then start again at -30000 and end at
  // -20001. Neighbouring values differ, so a sample lost or doubled where two blocks meet would be
  // noticed.
  for (std::size_t i = 0; i < counts.size(); ++i) {
    counts[i] = static_cast<std::int32_t>(i % 60001) - 30000;
  }
  WriteFileBytes(dir / "l.k01", CountBytes(counts));
  WriteFileBytes(dir / "l.kvx", "header");
  TKVXRead r({1});
  r.Calib = {"0.01*X^2+1.5*X-0.3"};
  r.Offset = {1.0};
  Read((dir / "l.kvx").string(), r, 0, 0, 0, 0, 0, false, true);
  ASSERT_FALSE(r.Error);
  ASSERT_EQ(r.Data[0].size(), counts.size());
  auto f = [](double x) { return 0.01 * x * x + 1.5 * x - 0.3; };
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double volts = counts[i] / 32768.0 * 10.0;
    // The offset of 1 V goes through the calibration as well: f(1) = 0.01 + 1.5 - 0.3 = 1.21 is
    // subtracted, not 1.
    ASSERT_NEAR(r.Data[0][i], f(volts) - f(1.0), 1e-14) << i;
  }
  // Voltages near 0 first appear some 28000 samples in, so the calibration fails after many good
  // values. Error and the message with the channel number must come out just as for a failure at
  // the first sample.
  TKVXRead bad({1});
  bad.Calib = {"100 div (X+0.1)"};  // X + 0.1 rounds to 0 near 0 V, far into the file
  try {
    Read((dir / "l.kvx").string(), bad);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_TRUE(bad.Error);
    EXPECT_EQ(e.Message(),
              "Error in applying calibration function for channel number 1\r\r"
              "Error in math expression: Division by zero in div");
  }
}
