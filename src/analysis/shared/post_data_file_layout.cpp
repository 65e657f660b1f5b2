/*
 * Reduces test parameters or an analysed file's record to a small layout and words the differences
 * between two layouts. A property that either side does not know is left out of the comparison, so
 * an empty text means no known difference rather than proven equality.
 */
#include "analysis/shared/post_data_file_layout.h"

#include <algorithm>
#include <cmath>

#include "analysis/shared/analysed_data_file.h"
#include "types/number_text.h"

// An empty channel list falls back on the total count.
std::int32_t ChannelCountOf(const ChannelArray& Channel, std::int32_t Total) {
  return Channel.empty() ? Total : static_cast<std::int32_t>(Channel.size());
}

TPostDataFileLayout DataFileLayoutOf(const TDataFileTestParameters& P) {
  TPostDataFileLayout l;
  l.Format = P.FormatDataFile;
  l.Channels = ChannelCountOf(P.Channel, P.TotalChanNo);
  l.SampleFreq = P.SampleFreq;
  // Only ASCII files carry a time column.
  if (!P.FormatDataFile.empty()) l.TimeColumn = P.FormatDataFile == "ASCII" && P.FirstColumnTime;
  return l;
}

TPostDataFileLayout AnalysedDataFileLayout(const TAnalysedDataFile& R) {
  TPostDataFileLayout l;
  l.Format = R.FormatDataFile;
  l.Channels = static_cast<std::int32_t>(R.Channel.size());
  l.SampleFreq = R.SampleFreq;
  return l;
}

std::string DataFileFormatCaption(const std::string& Format) {
  if (Format == "BinaerGWK16BitMarelog") return "KVX (Marelog)";
  if (Format == "BinaerGWK16Bit") return "KVX";
  if (Format == "Binary") return "Marelog binary";
  // Other formats, "ASCII" among them, are shown under their own name.
  return Format;
}

std::string PostDataFileDifference(const TPostDataFileLayout& Stored,
                                   const TPostDataFileLayout& File) {
  std::string text;
  const auto add = [&](const std::string& t) { text += (text.empty() ? "" : "; ") + t; };
  if (!Stored.Format.empty() && !File.Format.empty() && Stored.Format != File.Format)
    add("format " + DataFileFormatCaption(Stored.Format) + ", the data file is " +
        DataFileFormatCaption(File.Format));
  if (Stored.Channels > 0 && File.Channels > 0 && Stored.Channels != File.Channels)
    add(IntToStr(Stored.Channels) + " channels, the data file has " + IntToStr(File.Channels));
  const bool known = std::isfinite(Stored.SampleFreq) && Stored.SampleFreq > 0.0 &&
                     std::isfinite(File.SampleFreq) && File.SampleFreq > 0.0;
  // The tolerance is relative to the larger frequency: near 100 Hz, differences up to about 0.0001
  // Hz count as equal.
  if (known && std::fabs(Stored.SampleFreq - File.SampleFreq) >
                   1e-6 * std::max(Stored.SampleFreq, File.SampleFreq))
    add("sample frequency " + FloatToStrGeneral(Stored.SampleFreq) + " Hz, the data file has " +
        FloatToStrGeneral(File.SampleFreq) + " Hz");
  if (Stored.TimeColumn && File.TimeColumn && *Stored.TimeColumn != *File.TimeColumn)
    add(*Stored.TimeColumn ? "a time column, the data file has none"
                           : "no time column, the data file has one");
  return text;
}
