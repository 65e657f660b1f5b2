/*
 * Checks the text that two differing data file layouts give and how a layout is taken from a file
 * description. One fixed stored layout is held against a table of files, whose rows show single
 * deviations, none, or several joined. The second test changes one description in steps, so its
 * later checks rest on the fields set before.
 */
#include "analysis/shared/post_data_file_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An empty format, 0 channels, a rate of 0.0 and std::nullopt each make their field unknown.
TPostDataFileLayout Layout(const char* format, std::int32_t channels, double freq,
                           std::optional<bool> time) {
  TPostDataFileLayout l;
  l.Format = format;
  l.Channels = channels;
  l.SampleFreq = freq;
  l.TimeColumn = time;
  return l;
}

}  // namespace

TEST(PostDataFileLayout, DifferencesNameEachFieldAndUnknownFieldsAreNotCompared) {
  const auto ascii1k = Layout("ASCII", 4, 1000.0, false);
  struct TCase {
    const char* What;
    TPostDataFileLayout File;
    std::string Difference;
  };
  // The rounded rate is off by 1e-7 in 1000, a relative 1e-10 and so well inside the tolerance of
  // 1e-6.
  const TCase cases[] = {
      {"same layout", ascii1k, ""},
      {"rate rounded in a header text", Layout("ASCII", 4, 1000.0000001, false), ""},
      {"tenfold rate", Layout("ASCII", 4, 10000.0, false),
       "sample frequency 1000 Hz, the data file has 10000 Hz"},
      {"KVX for ASCII", Layout("BinaerGWK16BitMarelog", 4, 1000.0, std::nullopt),
       "format ASCII, the data file is KVX (Marelog)"},
      {"one channel more", Layout("ASCII", 5, 1000.0, false), "4 channels, the data file has 5"},
      {"time column added", Layout("ASCII", 4, 1000.0, true),
       "no time column, the data file has one"},
      {"all unknown", Layout("", 0, 0.0, std::nullopt), ""},
      {"several at once", Layout("ASCII", 3, 50.0, true),
       "4 channels, the data file has 3; sample frequency 1000 Hz, the data file has 50 Hz; no "
       "time column, the data file has one"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PostDataFileDifference(ascii1k, c.File), c.Difference) << c.What;
  // A stored file that does not know its rate or time column compares only the rest.
  EXPECT_EQ(
      PostDataFileDifference(Layout("ASCII", 4, 0.0, std::nullopt), Layout("ASCII", 4, 20.0, true)),
      "");
}

TEST(PostDataFileLayout, FileDescriptionGivesItsLayout) {
  TDataFileTestParameters p;
  p.FormatDataFile = "ASCII";
  p.TotalChanNo = 3;
  p.SampleFreq = 25.0;
  p.FirstColumnTime = true;
  // Without a channel table the column count stands.
  auto l = DataFileLayoutOf(p);
  EXPECT_EQ(l.Channels, 3);
  EXPECT_EQ(l.TimeColumn, std::optional<bool>(true));
  p.Channel.resize(5);
  EXPECT_EQ(DataFileLayoutOf(p).Channels, 5);
  // A KVX set has no time column, whatever the flag says.
  p.FormatDataFile = "BinaerGWK16Bit";
  // FirstColumnTime is still true here, so the format decides. The result is a known false, not an
  // unknown, and therefore takes part in comparisons.
  EXPECT_EQ(DataFileLayoutOf(p).TimeColumn, std::optional<bool>(false));
}
