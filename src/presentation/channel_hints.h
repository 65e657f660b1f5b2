#pragma once
// The hint of a channel-number edit: the channels that the loaded data files offer (number,
// name, position), and the look-up of a channel's name by its number.
#include <cstdint>
#include <string>
#include <vector>

// What the hint shows of one channel of a file's channel table.
struct TChannelHintEntry {
  std::int32_t ChannelNo = 0;
  std::string ChannelName;
  double XCoord = 0.0;
  double YCoord = 0.0;
};

// The picture "##0.000": at least one digit before the point, three after it.
std::string FormatCoordinate000(double value);

// The whole hint text; lines are separated by a carriage return (character 13).
std::string BuildAvailableChannelsHint(
    const std::vector<std::vector<TChannelHintEntry>>& channelsPerFile,
    const std::string& BaseHint);

// Converts a channel table of any record type with ChannelNo, ChannelName, XCoord and YCoord.
template <typename TChannels>
std::vector<TChannelHintEntry> ChannelHintEntries(const TChannels& Channels) {
  std::vector<TChannelHintEntry> out;
  out.reserve(Channels.size());
  for (const auto& ch : Channels) {
    out.push_back({static_cast<std::int32_t>(ch.ChannelNo), std::string(ch.ChannelName),
                   static_cast<double>(ch.XCoord), static_cast<double>(ch.YCoord)});
  }
  return out;
}

// The hint from one channel table per file.
template <typename TChannelsPerFile>
std::string AvailableChannelsHintFromChannels(const TChannelsPerFile& ChannelsPerFile,
                                              const std::string& BaseHint) {
  std::vector<std::vector<TChannelHintEntry>> files;
  files.reserve(ChannelsPerFile.size());
  for (const auto& channels : ChannelsPerFile) files.push_back(ChannelHintEntries(channels));
  return BuildAvailableChannelsHint(files, BaseHint);
}

// The hint from the data files' headers (each with its channel table in `Channel`).
template <typename TFiles>
std::string AvailableChannelsHint(const TFiles& Files, const std::string& BaseHint) {
  std::vector<std::vector<TChannelHintEntry>> files;
  files.reserve(Files.size());
  for (const auto& file : Files) files.push_back(ChannelHintEntries(file.Channel));
  return BuildAvailableChannelsHint(files, BaseHint);
}

// The name of the first channel whose number is ChannelNo; empty when none matches.
template <typename TChannels>
std::string GetChannelNameByNo(const TChannels& Channels, std::int32_t ChannelNo) {
  for (const auto& ch : Channels) {
    if (ch.ChannelNo == ChannelNo) return std::string(ch.ChannelName);
  }
  return {};
}
