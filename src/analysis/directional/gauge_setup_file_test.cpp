/*
 * Checks the set-up file code from text to arrays: the exact column layout and its way back
 * through the parser, the free-form reading rules, and the load into two data files with different
 * channel limits. The load test is one sequence on the same arrays, so each step starts from what
 * the previous load left there. Files are written to the system's temporary directory and removed
 * at the end.
 */
#include "analysis/directional/gauge_setup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "types/errors.h"

namespace {

// Binary mode keeps CR LF as given on every platform. The unnamed stream closes at the end of its
// statement, so the file is complete when its name is returned.
std::string TempFile(const std::string& name, const std::string& text) {
  const std::string file = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

TEST(GaugeSetupFile, WritesColumnsAndReadsBack) {
  const std::vector<TGaugeSetupCells> rows = {{"3", "01 pd", "1.5E-5", "-2.25", "0.2", "0, 98 * X"},
                                              {"12", "00 eta", "-0.5", "123456789", "0", "2.5*X"}};
  const std::string text = GaugeSetupFileText(rows);
  // "123456789" is longer than the 7 character column, so it is written whole with one blank and
  // the rest of its line shifts right.
  EXPECT_EQ(text,
            "3       01      1.5E-5  -2.25   0.2     0, 98 * X\r\n"
            "12      00      -0.5    123456789 0       2.5*X");
  const WaveGaugeRecordArray g = ParseGaugeSetupText(text);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].ChannelNo, 3);
  EXPECT_EQ(g[0].GaugeType, 1);
  EXPECT_EQ(g[0].XCoord, 1.5e-5);
  EXPECT_EQ(g[0].YCoord, -2.25);
  EXPECT_EQ(g[0].ZCoord, 0.2);
  EXPECT_EQ(g[0].CalibFunction, "0.98*X");
  EXPECT_EQ(g[1].YCoord, 123456789.0);
  EXPECT_EQ(g[1].CalibFunction, "2.5*X");
  EXPECT_TRUE(GaugeSetupFileText({}).empty());
  EXPECT_TRUE(ParseGaugeSetupText("").empty());
  // Trailing line breaks and blanks add no gauge.
  EXPECT_EQ(ParseGaugeSetupText(text + "\r\n  \r\n").size(), 2u);
}

TEST(GaugeSetupFile, QuotedLineAndCalibrationRules) {
  const WaveGaugeRecordArray g =
      ParseGaugeSetupText("3 1 0.5 1.5 0.2 0, 98 * X\r\n4 0 0 0 0 1.02\r\n5 0 0 0 0 exp(X)");
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].ChannelNo, 3);
  EXPECT_EQ(g[0].GaugeType, 1);
  EXPECT_EQ(g[0].XCoord, 0.5);
  EXPECT_EQ(g[0].YCoord, 1.5);
  EXPECT_EQ(g[0].ZCoord, 0.2);
  EXPECT_EQ(g[0].CalibFunction, "0.98*X");
  EXPECT_EQ(g[1].CalibFunction, "1.02*X");
  EXPECT_EQ(g[2].CalibFunction, "exp(X)");
  // The older form (channel, x, y, function): 0.5 is no whole number.
  try {
    ParseGaugeSetupText("1 0.5 1.2 2.0*X");
    // Reached only when nothing was thrown; try and catch are used so that the text can be
    // compared as well as the type.
    ADD_FAILURE();
  } catch (const EFileFormatError& e) {
    EXPECT_STREQ(e.what(), kGaugeSetupFormatError);
  }
}

TEST(GaugeSetupFile, LoadAcceptsSkipsAndLeavesArraysOnFault) {
  std::vector<TGaugeSetupTarget> targets(2);
  targets[0] = {"/data/a.txt", 8, true, {}};
  targets[1] = {"/data/b.txt", 4, false, {}};
  ChannelRecord c;
  c.ChannelNo = 6;
  c.CalibFunction = "3*X";
  targets[0].Channel = {c};
  // Each array starts with one default gauge, so a load that appended instead of replacing would
  // show in the sizes.
  WaveGaugeArray arrays(2, WaveGaugeRecordArray(1));
  // Channel 6 fits only the first file (8 channels against 4), channel 1 only the second (no time
  // column).
  const std::string good = TempFile("marelog_g3d_good.G3D", "6 0 0 0 0 1*X\r\n1 0 1 1 0 1*X");
  TGaugeSetupLoadResult r = LoadGaugeSetupFile(good, targets, {0, 1}, true, arrays);
  ASSERT_EQ(arrays[0].size(), 1u);  // channel 1 is time in the first file
  EXPECT_EQ(arrays[0][0].ChannelNo, 6);
  ASSERT_EQ(arrays[1].size(), 1u);
  EXPECT_EQ(arrays[1][0].ChannelNo, 1);
  // The report runs gauge by gauge, then file by file, so b.txt comes first. Both numbers are 2:
  // the last array to take a gauge held one at each skip, and 1 + 1 = 2.
  EXPECT_EQ(r.SkipReport,
            "Gauge 2 skipped due to channel number is larger than total channel number in file "
            "/data/b.txt\rGauge 2 skipped due to channel number is detected as time for file "
            "/data/a.txt");
  // Calibration from the data files: the table entry, or 1.0*X without a table.
  r = LoadGaugeSetupFile(good, targets, {0, 1}, false, arrays);
  // The table's "3*X" replaces the file's "1*X" for channel 6.
  EXPECT_EQ(arrays[0][0].CalibFunction, "3*X");
  EXPECT_EQ(arrays[1][0].CalibFunction, "1.0*X");
  EXPECT_TRUE(r.MissingCalibration);

  // A faulty file changes nothing.
  const WaveGaugeArray before = arrays;
  // The first line is valid and the second has 0.5 as its type, so the fault comes after a gauge
  // was already read.
  const std::string bad = TempFile("marelog_g3d_bad.G3D", "6 0 0 0 0 1*X\r\n1 0.5 1.2 2.0*X");
  EXPECT_THROW(LoadGaugeSetupFile(bad, targets, {0, 1}, true, arrays), EFileFormatError);
  ASSERT_EQ(arrays.size(), before.size());
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    ASSERT_EQ(arrays[k].size(), before[k].size());
    // The arrays hold "3*X" and "1.0*X" from the previous load while the bad file says "1*X", so a
    // partly applied load would be noticed.
    for (std::size_t i = 0; i < arrays[k].size(); ++i)
      EXPECT_EQ(arrays[k][i].CalibFunction, before[k][i].CalibFunction);
  }
  EXPECT_THROW(LoadGaugeSetupFile(bad + ".none", targets, {0}, true, arrays), EFileIOError);
  // An empty file empties the chosen arrays and reports nothing.
  const std::string empty = TempFile("marelog_g3d_empty.G3D", "");
  // Only the second file is chosen; the first one's array must keep its gauge.
  r = LoadGaugeSetupFile(empty, targets, {1}, true, arrays);
  EXPECT_TRUE(arrays[1].empty());
  EXPECT_FALSE(arrays[0].empty());
  EXPECT_TRUE(r.SkipReport.empty());
  for (const auto& f : {good, bad, empty}) std::filesystem::remove(f);
}

}  // namespace
