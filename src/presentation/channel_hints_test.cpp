/*
 * Feeds small channel tables through the header's templates and compares whole strings, which pins
 * the wording, the carriage returns and the decimals together.
 */
#include "presentation/channel_hints.h"

#include <gtest/gtest.h>

namespace {

// A channel record with the fields the hint reads (the shared channel table has more).
struct Channel {
  int ChannelNo;
  std::string ChannelName;
  double XCoord, YCoord;
};
using Channels = std::vector<Channel>;
// AvailableChannelsHint reads only the member Channel of a file, so this struct needs nothing
// else.
struct File {
  Channels Channel;
};

const std::string kBase = "Channel number for gauge 1.";

TEST(ChannelHint, NoFileOrNoNamedChannelGivesBaseHint) {
  EXPECT_EQ(AvailableChannelsHint(std::vector<File>{}, kBase), kBase);
  // Unnamed channels print nothing, so the reference text is empty and the result is the same as
  // with no file.
  EXPECT_EQ(AvailableChannelsHint(std::vector<File>{{{{1, "", 0, 0}, {2, "", 1, 1}}}}, kBase),
            kBase);
}

TEST(ChannelHint, IdenticalFilesListTheFirstFilesChannels) {
  // Channel 3 has no name, so its position 9, 9 must not turn up in the expected text.
  const Channels ch = {{1, "wg1", 0, 0}, {2, "wg2", 1.5, 0}, {3, "", 9, 9}};
  const std::vector<File> files = {{ch}, {ch}};
  EXPECT_EQ(AvailableChannelsHint(files, kBase),
            kBase + " Available channels:\r1: wg1 (X,Y)=(0.000,0.000)\r2: wg2 (X,Y)=(1.500,0.000)");
}

TEST(ChannelHint, FirstDifferingFileIsNamed) {
  // The 0.0004 prints as 0.000, but the 0.2 in the second table prints as 0.200, so the two texts
  // differ.
  const Channels a = {{1, "wg1", -12.25, 0.0004}};
  const Channels b = {{1, "wg1", -12.25, 0.2}};
  const std::string channels = ":\r1: wg1 (X,Y)=(-12.250,0.000)";
  EXPECT_EQ(AvailableChannelsHintFromChannels(std::vector<Channels>{a, b}, kBase),
            kBase + " Available channels in file 1 (NOT IDENTICAL IN REMAINING FILES)" + channels);
  // The comparison stops at the third file, the first that differs, so the fourth has no effect on
  // the range.
  EXPECT_EQ(
      AvailableChannelsHintFromChannels(std::vector<Channels>{a, a, b, b}, kBase),
      kBase + " Available channels in files 1-2 (NOT IDENTICAL IN REMAINING FILES)" + channels);
  // Differences in unnamed channels or below the printed decimals do not count.
  const Channels c = {{1, "wg1", -12.2504, 0.0001}, {7, "", 1, 1}};
  EXPECT_EQ(AvailableChannelsHintFromChannels(std::vector<Channels>{a, c}, kBase),
            kBase + " Available channels" + channels);
}

TEST(ChannelHint, CoordinatePicture) {
  EXPECT_EQ(FormatCoordinate000(0), "0.000");
  EXPECT_EQ(FormatCoordinate000(1.5), "1.500");
  EXPECT_EQ(FormatCoordinate000(-12.25), "-12.250");
  // Rounding alone would give "-0.000"; the sign has to go.
  EXPECT_EQ(FormatCoordinate000(-0.0001), "0.000");
  EXPECT_EQ(FormatCoordinate000(1234.5678), "1234.568");
}

TEST(ChannelName, FirstMatchOrEmpty) {
  const Channels ch = {{4, "first", 0, 0}, {4, "second", 0, 0}, {5, "five", 0, 0}};
  // Number 4 occurs twice, and the search returns at the first row that has it.
  EXPECT_EQ(GetChannelNameByNo(ch, 4), "first");
  EXPECT_EQ(GetChannelNameByNo(ch, 5), "five");
  EXPECT_EQ(GetChannelNameByNo(ch, 6), "");
  EXPECT_EQ(GetChannelNameByNo(Channels{}, 1), "");
}

}  // namespace
