/*
 * Checks how a result row is matched to a file and channel and which colour follows from the
 * stored reliability levels. The models are filled by hand, with no analysis run, and each test
 * sets only the result array that its data type reads.
 */
#include "analysis/timeseries/timeseries_result_tables.h"

#include <gtest/gtest.h>

namespace {

// Two files make the full paths count as row names. The channel lists differ in length and
// content, so a mix-up of files or of position and number shows.
TTimeSeriesRunModel TwoFiles(std::int32_t DataType) {
  TTimeSeriesRunModel m;
  m.Choices.DataType = DataType;
  m.Inputs.NoDataFiles = 2;
  m.Inputs.Files = {"C:\\lab\\a.dat", "C:\\lab\\b.dat"};
  m.Inputs.Gauge1ChannelNo = {{3, 5}, {7}};
  return m;
}

TEST(TsResultTables, ReliabilityColoursOfIrregularRows) {
  auto m = TwoFiles(kDataTypeElevation);
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(2);
  auto& out = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  out.resize(2);
  // Only file 0 gets channel records. The list of file 1 stays empty, which is the case of a
  // selected channel without a result.
  out[0].resize(2);
  out[0][0].ReliabillityFreqDomain = 0;
  // Level 3 checks that levels above 2 are red as well.
  out[0][0].ReliabillityTimeDomain = 3;
  out[0][1].ReliabillityFreqDomain = 1;
  struct Case {
    std::string caption, ch;
    TResultTableKind table;
    std::optional<TRowColour> colour;
  } cases[] = {
      {"C:\\lab\\a.dat", "3", TResultTableKind::FreqDomain, TRowColour{0, 255, 0}},
      {"C:\\lab\\a.dat", "3", TResultTableKind::TimeDomain, TRowColour{250, 58, 0}},
      {"C:\\lab\\a.dat", "5", TResultTableKind::FreqDomain, TRowColour{255, 255, 0}},
      // No record for the channel of file b: default colour.
      {"C:\\lab\\b.dat", "7", TResultTableKind::FreqDomain, std::nullopt},
      // A channel that is not selected, or a file not in the list: default colour, never the
      // colour of another channel.
      {"C:\\lab\\a.dat", "4", TResultTableKind::FreqDomain, std::nullopt},
      {"C:\\lab\\A.dat", "3", TResultTableKind::FreqDomain, std::nullopt},
  };
  for (const auto& c : cases) {
    // The row is built with the channel as its only cell, which is all the matching reads.
    EXPECT_EQ(ResultRowColour(m, c.table, {c.caption, {c.ch}}), c.colour) << c.caption << c.ch;
  }
  m.Choices.Calculating = true;
  // The same row was green in the loop above, so only the running calculation can take the colour
  // away.
  EXPECT_EQ(ResultRowColour(m, TResultTableKind::FreqDomain, {"C:\\lab\\a.dat", {"3"}}),
            std::nullopt);
  EXPECT_EQ(ReliabilityColour(2), (TRowColour{250, 58, 0}));
}

TEST(TsResultTables, ForceMomentRowsUseTheFileRecord) {
  auto m = TwoFiles(kDataTypeForcesAndMoments);
  m.Results.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(2);
  m.Results.TimeSeriesAnalysisResultsOutputForceMomentArray[1].ReliabillityMoments = 1;
  m.Results.TimeSeriesAnalysisResultsOutputForceMomentArray[1].ReliabillityForces = 0;
  // The row has no cells on purpose: for this data type the caption alone must be enough.
  const TResultRow row{"C:\\lab\\b.dat", {}};
  auto e = RowEntryOf(m, row);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->FileNo, 1);
  // The two levels differ, so reading the wrong one shows: moments at 1 give yellow here, and
  // forces at 0 give green in the time table.
  EXPECT_EQ(ResultRowColour(m, TResultTableKind::FreqDomain, row), (TRowColour{255, 255, 0}));
  EXPECT_EQ(ResultRowColour(m, TResultTableKind::TimeDomain, row), (TRowColour{0, 255, 0}));
  EXPECT_FALSE(WaveComponentsEnabled(kDataTypeForcesAndMoments));
  EXPECT_TRUE(WaveComponentsEnabled(kDataTypeElevationFromPressure));
}

TEST(TsResultTables, RowEntryMatchesTheSelectedChannelPosition) {
  auto m = TwoFiles(kDataTypeRunUpDown);
  // Channel 5 is second in {3, 5}, hence position 1. The "x" shows that later cells are ignored.
  auto e = RowEntryOf(m, {"C:\\lab\\a.dat", {"5", "x"}});
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->FileNo, 0);
  EXPECT_EQ(e->Ch, 1);
  // Channel 5 is selected in file a only, so a row of file b must not borrow it.
  EXPECT_FALSE(RowEntryOf(m, {"C:\\lab\\b.dat", {"5"}}).has_value());
  EXPECT_FALSE(RowEntryOf(m, {"C:\\lab\\b.dat", {}}).has_value());
  // One file: the rows carry the data-file edit's text.
  TTimeSeriesRunModel one;
  one.Choices.DataType = kDataTypeElevation;
  one.Inputs.NoDataFiles = 1;
  one.Inputs.Files = {"C:\\lab\\a.dat"};
  // The edit's text differs from the full path in the file list, so the match below can only come
  // from the edit.
  one.Choices.EditDataFiles = "a.dat";
  one.Inputs.Gauge1ChannelNo = {{2}};
  ASSERT_TRUE(RowEntryOf(one, {"a.dat", {"2"}}).has_value());
}

}  // namespace
