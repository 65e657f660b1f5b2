/*
 * Prints each file's channel table to text and compares those texts, so files count as identical
 * when the user would read the same thing. The first file's text is both the reference and the
 * list that ends the hint.
 */
#include "presentation/channel_hints.h"

#include "types/number_text.h"

std::string FormatCoordinate000(double value) {
  std::string s = FloatToStrFixed(value, 3);
  // A value that rounds to zero prints without a sign, as the picture does.
  if (s == "-0.000") s = "0.000";
  return s;
}

namespace {
std::string ChannelText(const std::vector<TChannelHintEntry>& channels) {
  std::string out;
  for (const auto& ch : channels) {
    if (ch.ChannelName.empty()) continue;
    // The return leads each entry, so the text joins straight onto the colon after the heading.
    out += '\r';
    out += IntToStr(ch.ChannelNo);
    out += ": ";
    out += ch.ChannelName;
    out += " (X,Y)=(";
    out += FormatCoordinate000(ch.XCoord);
    out += ',';
    out += FormatCoordinate000(ch.YCoord);
    out += ')';
  }
  return out;
}
}  // namespace

std::string BuildAvailableChannelsHint(
    const std::vector<std::vector<TChannelHintEntry>>& channelsPerFile,
    const std::string& BaseHint) {
  if (channelsPerFile.empty()) return BaseHint;
  const std::string reference = ChannelText(channelsPerFile.front());
  if (reference.empty()) return BaseHint;
  std::string hint = BaseHint + " Available channels";
  for (std::size_t i = 1; i < channelsPerFile.size(); ++i) {
    if (ChannelText(channelsPerFile[i]) != reference) {
      // The i files before this one matched: when the third file (i = 2) differs, the range is
      // 1-2.
      hint += i == 1 ? std::string(" in file 1")
                     : " in files 1-" + IntToStr(static_cast<std::int64_t>(i));
      hint += " (NOT IDENTICAL IN REMAINING FILES)";
      break;
    }
  }
  return hint + ":" + reference;
}
