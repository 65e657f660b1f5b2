// The channel reader of the time series workers kept from file to file: each file's channels
// come out as written, whatever longer or shorter file the reader (and the caller's array) held
// before, in one shared pass or channel by channel.
#include "analysis/timeseries/channel_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <string>

#include "analysis/timeseries/elevation_test_support.h"

namespace {

using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;

// Channel c (from 0) of a test file: sample j is c * 1000 + j / 4 + Tag (exact in a float).
TDynamicMatrix Rows(std::size_t N, int Channels, double Tag) {
  TDynamicMatrix rows(static_cast<std::size_t>(Channels), TDynamicVector(N));
  for (int c = 0; c < Channels; ++c)
    for (std::size_t j = 0; j < N; ++j)
      rows[static_cast<std::size_t>(c)][j] = c * 1000.0 + static_cast<double>(j) / 4.0 + Tag;
  return rows;
}

TChannelReadSetup ReadSetup(const std::string& File, int Channels) {
  TChannelReadSetup s;
  s.FileName = File;
  s.FormatDataFile = "Binary";
  for (int c = 1; c <= Channels; ++c) {
    s.ChannelNos.push_back(c);
    s.CalibFunctions.push_back("X");
  }
  return s;
}

}  // namespace

TEST(ChannelReader, KeptReaderGivesEveryFileItsOwnSamples) {
  TTempFolder folder;
  const std::string longer = folder.File("longer.bin"), shorter = folder.File("shorter.bin");
  const TDynamicMatrix longRows = Rows(5000, 3, 0.5), shortRows = Rows(1200, 2, 0.25);
  WriteBinaryDataFile(longer, longRows);
  WriteBinaryDataFile(shorter, shortRows);
  std::atomic<double> progress{0.0};
  const std::atomic<bool> stop{false};
  TChannelReader reader(ReadSetup(longer, 3), MainSettings());
  TDynamicVector signal;
  // The long file in one pass, handed out in any order.
  for (const std::size_t i : {2u, 0u, 1u}) {
    ASSERT_EQ(reader.ReadChannel(i, signal, progress, stop), TChannelReadResult::Read) << i;
    EXPECT_EQ(signal, longRows[i]) << i;
  }
  EXPECT_EQ(reader.Passes(), 1);
  // A shorter file with fewer channels: no sample of the long file remains.
  reader.NextFile(ReadSetup(shorter, 2));
  for (const std::size_t i : {1u, 0u}) {
    ASSERT_EQ(reader.ReadChannel(i, signal, progress, stop), TChannelReadResult::Read) << i;
    EXPECT_EQ(signal, shortRows[i]) << i;
  }
  EXPECT_EQ(reader.Passes(), 1);
  // The long file again, one channel only (read on its own), then a second request for a channel
  // already handed out, which reads it again.
  auto one = ReadSetup(longer, 3);
  one.ChannelNos = {2};
  one.CalibFunctions = {"X"};
  reader.NextFile(one);
  ASSERT_EQ(reader.ReadChannel(0, signal, progress, stop), TChannelReadResult::Read);
  EXPECT_EQ(signal, longRows[1]);
  reader.NextFile(ReadSetup(longer, 3));
  ASSERT_EQ(reader.ReadChannel(0, signal, progress, stop), TChannelReadResult::Read);
  ASSERT_EQ(reader.ReadChannel(0, signal, progress, stop), TChannelReadResult::Read);
  EXPECT_EQ(signal, longRows[0]);
  EXPECT_EQ(reader.Passes(), 2);
  // A file that is not there fails its channel, and the next file reads as before.
  reader.NextFile(ReadSetup(folder.File("none.bin"), 2));
  bool failed = false;
  try {
    failed = reader.ReadChannel(0, signal, progress, stop) != TChannelReadResult::Read;
  } catch (const std::exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  reader.NextFile(ReadSetup(shorter, 2));
  ASSERT_EQ(reader.ReadChannel(1, signal, progress, stop), TChannelReadResult::Read);
  EXPECT_EQ(signal, shortRows[1]);
}
