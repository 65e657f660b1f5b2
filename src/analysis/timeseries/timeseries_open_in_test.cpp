#include "analysis/timeseries/timeseries_open_in.h"

#include <gtest/gtest.h>

#include "analysis/timeseries/timeseries_result_tables.h"
#include "presentation/table_text.h"

namespace {

// Two files: a.dat with channels 1..3 (one seabed slope, two wave periods for a.dat only) and
// b.dat with channels 4..7; depths differ per channel.
TTimeSeriesRunModel TwoFiles() {
  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeElevation;
  m.Choices.WaveType = kWaveTypeIrregular;
  auto& in = m.Inputs;
  in.NoDataFiles = 2;
  in.Files = {"/lab/a.dat", "/lab/b.dat"};
  in.FilesTestParameters.resize(2);
  in.FilesTestParameters[0].FileName = "/lab/a.dat";
  in.FilesTestParameters[0].ChannelSpecParOverride.resize(3);
  in.FilesTestParameters[1].FileName = "/lab/b.dat";
  in.Gauge1ChannelNo = {{1, 2, 3}, {4, 5, 6, 7}};
  in.Gauge1CalibFunction = {{"1*X", "2*X", "3*X"}, {"4*X", "5*X", "6*X", "7*X"}};
  in.WaterDepth = {{0.5, 0.6, 0.7}, {0.8, 0.9, 1.0, 1.1}};
  in.SeaBedSlope = {{0.02, 0.03, 0.04}};
  in.SampleFreq = {20.0, 20.0};
  in.LengthScale = {25.0, 30.0};
  in.HeadLineNo = {3, 3};
  in.PointsToSkipStart = {10, 10};
  in.PointsToSkipEnd = {0, 5};
  in.WavePeriod1 = {1.5};
  return m;
}

TResultRow Row(const std::string& file, const std::string& ch) { return {file, {ch, "0.1"}}; }

TEST(TsOpenIn, SelectionChecksInTheirOrder) {
  const TTimeSeriesRunModel m = TwoFiles();
  struct TCase {
    std::vector<TResultRow> Rows;
    bool OneFile;
    std::string Message;
  };
  const TCase cases[] = {
      {{}, false, kNoItemsSelected},
      {{}, true, kNoItemsSelected},
      {{Row("/lab/a.dat", "1"), Row("/lab/b.dat", "4")}, true, kItemsFromSameFile},
      {{Row("/lab/a.dat", "1"), Row("/lab/b.dat", "4")}, false, ""},
      {{Row("/lab/a.dat", "3"), Row("/lab/a.dat", "1")}, true, ""},
      // A row whose channel is not analysed any more, or whose file left the list, is refused
      // (never taken as the first channel or the first file).
      {{Row("/lab/a.dat", "1"), Row("/lab/a.dat", "9")}, false, kStaleRowRefusal},
      {{Row("/lab/c.dat", "1")}, false, kStaleRowRefusal},
      {{Row("/lab/a.dat", "x")}, true, kStaleRowRefusal},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rows.size());
    EXPECT_EQ(CheckOpenInRows(m, c.Rows, c.OneFile), c.Message);
  }
}

TEST(TsOpenIn, ReflectionTakesEveryFileOnceWithItsChannelsInRowOrder) {
  TTimeSeriesRunModel m = TwoFiles();
  // A table sorted by a result column: the rows of the two files alternate.
  const std::vector<TResultRow> rows = {Row("/lab/b.dat", "6"), Row("/lab/a.dat", "2"),
                                        Row("/lab/b.dat", "4"), Row("/lab/a.dat", "3"),
                                        Row("/lab/b.dat", "7"), Row("/lab/a.dat", "1"),
                                        Row("/lab/b.dat", "5")};
  const TReflectionHandOver h = ReflectionHandOverOfRows(m, rows);
  EXPECT_TRUE(h.Gauges);
  EXPECT_TRUE(h.SetSeabedSlope);
  ASSERT_EQ(h.Files.size(), 2u);
  const TTimeSeriesHandOverFile& b = h.Files[0];
  const TTimeSeriesHandOverFile& a = h.Files[1];
  EXPECT_EQ(b.FileName, "/lab/b.dat");
  EXPECT_EQ(b.ChannelNo, (TDynamicVectorInteger{6, 4, 7, 5}));
  EXPECT_EQ(b.CalibFunction, (TDynamicVectorString{"6*X", "4*X", "7*X", "5*X"}));
  EXPECT_EQ(a.ChannelNo, (TDynamicVectorInteger{2, 3, 1}));
  // Depth and slope of the file's first row; no slope or period held for b.dat gives 0.
  EXPECT_EQ(b.WaterDepth, (TDynamicVector{1.0}));
  EXPECT_EQ(a.WaterDepth, (TDynamicVector{0.6}));
  EXPECT_EQ(a.SeaBedSlope, (TDynamicVector{0.03}));
  EXPECT_EQ(b.SeaBedSlope, (TDynamicVector{0.0}));
  EXPECT_EQ(a.WavePeriod1, 1.5);
  EXPECT_EQ(b.WavePeriod1, 0.0);
  EXPECT_EQ(b.LengthScale, 30.0);
  EXPECT_EQ(b.PointsToSkipEnd, 5);
  // The header is copied with its channel overrides emptied.
  EXPECT_EQ(a.TestParameters.FileName, "/lab/a.dat");
  EXPECT_TRUE(a.TestParameters.ChannelSpecParOverride.empty());
  EXPECT_FALSE(m.Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
  // The value rule over the two files.
  EXPECT_EQ(h.EditDataFiles, "2 files selected");
  EXPECT_TRUE(h.ShowDetailsButtons);
  EXPECT_EQ(h.EditNoHeadlines, "3");
  EXPECT_EQ(h.EditSampleFreq, "20");
  EXPECT_EQ(h.EditWaterDepth, "See Details");
  EXPECT_EQ(h.EditSeabedSlope, "See Details");
  EXPECT_EQ(h.EditLengthScale, "See Details");
  EXPECT_EQ(h.EditPointsToSkipStart, "10");
  EXPECT_EQ(h.EditPointsToSkipEnd, "See Details");
  EXPECT_EQ(h.EditRegularWavePeriod1, "See Details");
  EXPECT_EQ(h.EditRegularWavePeriod2, "0");
  // Regular waves: the seabed slope edit is left alone.
  m.Choices.WaveType = kWaveTypeRegular;
  EXPECT_FALSE(ReflectionHandOverOfRows(m, rows).SetSeabedSlope);
}

TEST(TsOpenIn, ThreeDTakesOneEntryPerFileWithTheDepthOfItsFirstRow) {
  const TTimeSeriesRunModel m = TwoFiles();
  const T3DHandOver h = WaveAnalysis3DHandOverOfRows(
      m, {Row("/lab/a.dat", "3"), Row("/lab/a.dat", "1"), Row("/lab/a.dat", "2")});
  ASSERT_EQ(h.Files.size(), 1u);
  EXPECT_EQ(h.Files[0].FileName, "/lab/a.dat");
  EXPECT_EQ(h.Files[0].WaterDepth, (TDynamicVector{0.7}));
  EXPECT_EQ(h.Files[0].ChannelNo, (TDynamicVectorInteger{3}));
  EXPECT_EQ(h.EditDataFiles, "/lab/a.dat");
  EXPECT_FALSE(h.ShowDetailsButtons);
  EXPECT_EQ(h.EditWaterDepth, "0.7");
  EXPECT_EQ(h.EditLengthScale, "25");
  EXPECT_EQ(h.EditPointsToSkipStart, "10");
}

TEST(TsOpenIn, OneFileWindowHandsTheListedNameNotTheEditText) {
  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeElevationFromPressure;
  m.Inputs.NoDataFiles = 1;
  m.Inputs.Files = {"/lab/a.dat"};
  m.Choices.EditDataFiles = "a.dat";
  m.Inputs.Gauge1ChannelNo = {{2}};
  const auto files = HandOverFilesOfRows(m, {Row("a.dat", "2")}, true);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].FileName, "/lab/a.dat");
  // Inputs missing for the file give 0 and empty values, never a read beyond the arrays.
  EXPECT_EQ(files[0].SampleFreq, 0.0);
  EXPECT_EQ(files[0].CalibFunction, (TDynamicVectorString{""}));
}

}  // namespace

TEST(TsOpenIn, PressureToElevationTakesEveryChannelWithItsOffsetDepthAndElevation) {
  TTimeSeriesRunModel m = TwoFiles();
  m.Choices.DataType = kDataTypeElevationFromPressure;
  m.Choices.AutomaticWaterDepth = true;
  m.Inputs.Offset = {{0.01, 0.02, 0.03}, {0.04, 0.05, 0.06, 0.07}};
  m.Inputs.ElevationPressure = {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6, 0.7}};
  // Two files, the first with two rows (channels 3 and 1), the second with one.
  const std::vector<TResultRow> rows = {Row("/lab/a.dat", "3"), Row("/lab/b.dat", "5"),
                                        Row("/lab/a.dat", "1")};
  const TTimeSeriesHandOver h = PressureToElevationHandOverOfRows(m, rows);
  ASSERT_EQ(h.Files.size(), 2u);
  const TTimeSeriesHandOverFile& a = h.Files[0];
  const TTimeSeriesHandOverFile& b = h.Files[1];
  EXPECT_EQ(a.FileName, "/lab/a.dat");
  EXPECT_EQ(a.ChannelNo, (TDynamicVectorInteger{3, 1}));
  EXPECT_EQ(a.CalibFunction, (TDynamicVectorString{"3*X", "1*X"}));
  EXPECT_EQ(a.Offset, (TDynamicVector{0.03, 0.01}));
  EXPECT_EQ(a.WaterDepth, (TDynamicVector{0.7, 0.5}));
  EXPECT_EQ(a.ElevationPressure, (TDynamicVector{0.3, 0.1}));
  EXPECT_EQ(b.ChannelNo, (TDynamicVectorInteger{5}));
  EXPECT_EQ(b.ElevationPressure, (TDynamicVector{0.5}));
  EXPECT_EQ(b.WaterDepth, (TDynamicVector{0.9}));
  EXPECT_EQ(h.EditDataFiles, "2 files selected");
  EXPECT_TRUE(h.AutomaticWaterDepth);
}
namespace {

TEST(TsOpenIn, ShowSignalTakesEachRowsChannelFunctionAndOffsetInRowOrder) {
  TTimeSeriesRunModel m = TwoFiles();
  m.Inputs.Offset = {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6, 0.7}};
  const std::vector<TResultRow> rows = {Row("/lab/a.dat", "3"), Row("/lab/a.dat", "1")};
  // Offsets off: every offset handed over is "0".
  m.Choices.OffsetAdjustment = 0;
  TSignalHandOver h = ShowSignalHandOverOfRows(m, rows);
  EXPECT_EQ(h.DataFile, "/lab/a.dat");
  EXPECT_EQ(h.NoHeadlines, "3");
  EXPECT_EQ(h.SampleFreq, "20");
  EXPECT_EQ(h.Channels, "3;1");
  EXPECT_EQ(h.Calib, "3*X;1*X");
  EXPECT_EQ(h.Offset, "0;0");
  EXPECT_FALSE(h.ListExits);
  // Custom offsets: the rows' own.
  m.Choices.OffsetAdjustment = 2;
  h = ShowSignalHandOverOfRows(m, rows);
  EXPECT_EQ(h.Offset, "0.3;0.1");
  // Forces and moments: both moment gauges of the row's file.
  m.Choices.DataType = kDataTypeForcesAndMoments;
  m.Inputs.Gauge1ChannelNoForcesAndMoments = {5, 6};
  m.Inputs.Gauge2ChannelNoForcesAndMoments = {7, 8};
  m.Inputs.Gauge1CalibFunctionForcesAndMoments = {"2*X", "X"};
  m.Inputs.Gauge2CalibFunctionForcesAndMoments = {"3*X", "X"};
  m.Inputs.Offset1ForcesAndMoments = {0.25, 0};
  m.Inputs.Offset2ForcesAndMoments = {0.5, 0};
  EXPECT_EQ(CheckOpenInRows(m, {Row("/lab/a.dat", "x")}, true), "");
  h = ShowSignalHandOverOfRows(m, {Row("/lab/a.dat", "x")});
  EXPECT_EQ(h.Channels, "5;7");
  EXPECT_EQ(h.Calib, "2*X;3*X");
  EXPECT_EQ(h.Offset, "0.25;0.5");
  // Rows of two files are refused before anything opens.
  m.Choices.DataType = kDataTypeElevation;
  EXPECT_EQ(CheckOpenInRows(m, {Row("/lab/a.dat", "1"), Row("/lab/b.dat", "4")}, true),
            "The items you select must be from the same file");
}

}  // namespace
