/*
 * Builds small replay files in a temporary directory and compares what ReadSorvexReplayHeader
 * makes of them with known values. The fixture keeps the output variables between reads, so a test
 * sees both what a read writes and what it leaves alone, and must reset them itself before a
 * second check of that kind. The first test also hands the header line count to ReadBinarySamples,
 * which ties the two readers together.
 */
#include "datafiles/replay_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "datafiles/binary_data_file.h"
#include "datafiles/binary_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

class ReplayFiles : public ::testing::Test {
 protected:
  ReplayFiles() {
    fs::create_directory(dir / "tmp");
    settings.TempDir = (dir / "tmp").string() + "/";
  }
  std::string Make(const std::string& bytes) {
    WriteFileBytes(dir / "r.qzs", bytes);
    return (dir / "r.qzs").string();
  }
  void Read(const std::string& file) {
    ReadSorvexReplayHeader(file, info, headLines, channels, freq, table, timeColumn, settings);
  }
  TempDir dir;
  TMainSettings settings;
  // Start values that a good read does not give, so an output left alone can be told from one
  // written; timeColumn starts true because the reader is expected to set it to false.
  std::string info = "unchanged";
  std::int32_t headLines = -1, channels = -1;
  double freq = -1;
  ChannelArray table;
  bool timeColumn = true;
};

}  // namespace

TEST_F(ReplayFiles, DescriptionAndSamples) {
  // The value line ends in a carriage return, which must not spoil the number. The frequency is 40
  // / 2 = 20, and the five text lines include both marks.
  const std::string file =
      Make(BinaryFileBytes({kSorvexReplayStartMark, "Generator: flap", "SampleFreq=40\r",
                            "Duration=600", kSorvexReplayEndMark},
                           2, 6, 30));
  Read(file);
  EXPECT_EQ(info, "Sorvex Binary Replay File");
  EXPECT_EQ(headLines, 5);
  EXPECT_EQ(channels, 6);
  EXPECT_EQ(freq, 20.0);
  EXPECT_FALSE(timeColumn);
  const char* names[] = {"Paddle 1 paddle position", "Paddle 1 eta nearfield",
                         "Paddle 1 eta farfield",    "Paddle 2 paddle position",
                         "Paddle 2 eta nearfield",   "Paddle 2 eta farfield"};
  ASSERT_EQ(table.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(table[i].ChannelNo, i + 1);
    EXPECT_EQ(table[i].ChannelName, names[i]);
    EXPECT_EQ(table[i].CalibFunction, "X");
  }
  // The samples follow the text part as in every binary data file.
  TDynamicMatrix data;
  TDynamicVector offset;
  TSampleReadResult read{.Data = data, .Offset = offset};
  std::atomic<double> progress{0};
  std::atomic<bool> stop{false};
  // The braced channel and calibration lists are temporaries held by reference, so the request is
  // built inside the call, where they last until the reader returns.
  ReadBinarySamples({.FileName = file,
                     .ChannelNos = {5},
                     .CalibFunctions = {"X"},
                     .HeadLineNo = headLines,
                     .Settings = settings},
                    read, progress, stop);
  ASSERT_EQ(read.N, 30);
  EXPECT_EQ(data[0][29], 295.0);
}

TEST_F(ReplayFiles, OtherFilesAndDamagedOnes) {
  Read(Make(BinaryFileBytes({kSorvexReplayStartMark, kSorvexReplayEndMark}, 1, 3, 2)));
  EXPECT_EQ(freq, 0.0);
  EXPECT_EQ(channels, 3);

  // Not a replay file: nothing changes.
  table.clear();
  info = "unchanged";
  channels = freq = headLines = -1;
  // One more '=' is enough to make the first line differ from the start mark.
  Read(Make(BinaryFileBytes({kSorvexReplayStartMark + "=", kSorvexReplayEndMark}, 1, 3, 2)));
  EXPECT_EQ(info, "unchanged");
  EXPECT_EQ(headLines, -1);
  EXPECT_EQ(freq, -1);

  // No end mark: the text part takes the whole file and the description stays.
  Read(Make(kSorvexReplayStartMark + "\nSampleFreq=10\nmore"));
  EXPECT_EQ(info, "unchanged");
  EXPECT_EQ(channels, -1);

  EXPECT_THROW(Read(Make(BinaryFileBytes({kSorvexReplayStartMark, kSorvexReplayEndMark}, 0, 3, 2))),
               EFileFormatError);
  // One byte after the end mark is too short for the two words.
  EXPECT_THROW(Read(Make(kSorvexReplayStartMark + "\n" + kSorvexReplayEndMark + "\n\x01")),
               EFileFormatError);
  EXPECT_THROW(
      Read(Make(kSorvexReplayStartMark + "\nSampleFreq=fast\n" + kSorvexReplayEndMark + "\n")),
      EMarelogError);
}

TEST_F(ReplayFiles, ZipMember) {
  MakeZipArchive(
      dir / "z.zip",
      {{"r.qzs", BinaryFileBytes({kSorvexReplayStartMark, "SampleFreq=50", kSorvexReplayEndMark}, 5,
                                 3, 4)}});
  // The backslash parts archive and member, and the frequency is 50 / 5 = 10. The empty directory
  // checked below shows that no extracted copy stays behind.
  Read((dir / "z.zip").string() + "\\r.qzs");
  EXPECT_EQ(freq, 10.0);
  EXPECT_EQ(channels, 3);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}
