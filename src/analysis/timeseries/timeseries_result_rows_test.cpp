/*
 * Checks the text and rows that the result-row code puts into the hidden tables, without a window.
 * The pure cell format and the column sets come first. The row tests then go through one sequence:
 * set the inputs and options, build the columns, prepare the rows of each file in file order, and
 * pass output records to a writer. That order matters because rows are appended, so the expected
 * row and selector indices count through the channels of earlier files. Cells exclude the File
 * column, which is the row's caption, so cell 0 is the channel number except for forces and
 * moments.
 */
#include "analysis/timeseries/timeseries_result_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/timeseries/timeseries_test_support.h"

namespace marelog::testing {
namespace {

TEST(TimeSeriesCells, FourSignificantDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {2.0, "2"},
      {0.123456, "0.1235"},
      {1234.56, "1235"},
      {0.0001, "0.0001"},
      {12346.0, "1.235E4"},
      {0.00001234, "1.234E-5"},
      {100000.0, "1E5"},
      {0.0, "0"},
      {-2.5, "-2.5"},
      {-0.000012345, "-1.234E-5"},
      {9999.6, "1E4"},
      {0.00009999, "9.999E-5"},
      {0.000099996, "0.0001"},
      {1e-300, "1E-300"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  // The streamed value tells which table entry failed, since all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(ResultCellText(c.v), c.text) << c.v;
}

// Builds the columns of a bichromatic model for one analysis order and returns only the value
// columns of the frequency table. It relies on the model's defaults giving that table exactly two
// leading columns. With the channel description column switched on, the fixed offset would let
// that column through.
std::vector<std::string> FreqColumnsForOrder(std::int32_t order) {
  TTimeSeriesRunModel m;
  m.Choices.WaveType = kWaveTypeBichromatic;
  m.Options.RegularAnalysisOrderDefault = order;
  ClearListViewsAndAddDefaultColumns(m);
  auto c = m.Tables.FreqDomain.Columns;
  // The braces select the iterator-range constructor of the vector. The range needs at least three
  // columns, otherwise its start would lie behind its end.
  return {c.begin() + 2, c.end() - 1};  // without File, Ch. and Comments
}

// Order 1 lists the first amplitudes only, and order 2 adds the second harmonics with the sum and
// difference terms. Each set starts with N, Tn and Tm.
TEST(TimeSeriesColumns, BichromaticColumnSetsByOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(FreqColumnsForOrder(1), (V{"N", "Tn", "Tm", "an", "am"}));
  EXPECT_EQ(FreqColumnsForOrder(2),
            (V{"N", "Tn", "Tm", "an", "a,2n", "am", "a,2m", "an+m", "am-n"}));
  // Order 0 is the widest set, not an empty one: three leading columns, three harmonics for each
  // of n and m, and six interaction terms, 15 in all.
  EXPECT_EQ(FreqColumnsForOrder(0), (V{"N", "Tn", "Tm", "an", "a,2n", "a,3n", "am", "a,2m", "a,3m",
                                       "an+m", "am-n", "an+2m", "a2n+m", "am-2n", "an-2m"}));
}

TEST(TimeSeriesColumns, LayoutsByDataTypeAndOptions) {
  TTimeSeriesRunModel m;
  m.Options.DoFreqDomainAnalysisElevationDefault = false;
  // With the frequency analysis switched off that table gets no columns at all, not even File and
  // Comments, while the time table keeps its full layout.
  ClearListViewsAndAddDefaultColumns(m);
  EXPECT_TRUE(m.Tables.FreqDomain.Columns.empty());
  // File and Ch., 26 values, then Comments.
  ASSERT_EQ(m.Tables.TimeDomain.Columns.size(), 2u + 26u + 1u);
  EXPECT_EQ(m.Tables.TimeDomain.Columns[2], "No. waves");
  EXPECT_EQ(m.Tables.TimeDomain.Columns.back(), "Comments");

  m.Options.DoFreqDomainAnalysisElevationDefault = true;
  m.Options.ShowChDescrpInListViews = true;
  m.Choices.DataType = kDataTypeElevationFromPressure;
  // The same model is used again, so this call also shows that old columns are emptied before new
  // ones are added. The description goes in directly after Ch., and the water depth of the
  // pressure type follows it.
  ClearListViewsAndAddDefaultColumns(m);
  EXPECT_EQ(std::vector<std::string>(m.Tables.FreqDomain.Columns.begin(),
                                     m.Tables.FreqDomain.Columns.begin() + 5),
            (std::vector<std::string>{"File", "Ch.", "Ch. Descr.", "Water Depth", "Hm0"}));

  m.Choices.DataType = kDataTypeForcesAndMoments;
  ClearListViewsAndAddDefaultColumns(m);
  // Forces and moments have one leading column instead of two, because a row stands for a whole
  // file and has no channel. That gives 1 + 9 + 26 + 1 = 37.
  EXPECT_EQ(m.Tables.FreqDomain.Columns.size(), 1u + 9u + 26u + 1u);
  EXPECT_EQ(m.Tables.FreqDomain.Columns[3], "Mean Moment");
  EXPECT_EQ(m.Tables.TimeDomain.Columns[10], "F1/3 Min. Peaks");
  EXPECT_EQ(m.Tables.TimeDomain.Columns[35], "F0.1% Max. Peaks");

  m.Choices.DataType = kDataTypeElevation;
  m.Choices.WaveType = kWaveTypeRegular;
  m.Options.RegularAnalysisOrderDefault = 0;
  m.Options.ShowChDescrpInListViews = false;
  ClearListViewsAndAddDefaultColumns(m);
  // For regular waves order 0 leaves no value columns, unlike the bichromatic case, where the same
  // order gives the full set.
  EXPECT_EQ(m.Tables.FreqDomain.Columns, (std::vector<std::string>{"File", "Ch.", "Comments"}));
}

// Calculation numbers run through the channels of file 0 first and then those of file 1. With
// channels {3, 7} and {2}, number 2 is therefore file 1, channel position 0. The test checks the
// mapping in both directions.
TEST(TimeSeriesRows, CalculationNumbersAcrossFiles) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  m.Inputs.Gauge1ChannelNo = {{3, 7}, {2}};
  m.Inputs.Files = {"/data/run/a.dat", "/data/run/b.dat"};
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileElevation(m, 0);
  PrepareUserInterfaceForNewFileElevation(m, 1);
  const auto& rows = m.Tables.TimeDomain.Rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Caption, "/data/run/a.dat");
  EXPECT_EQ(rows[1].Cells[0], "7");
  // The cell holds the channel number 7, not its position 1 in the file's list.
  EXPECT_EQ(rows[2].Caption, "/data/run/b.dat");
  // Selector entries drop the folder, while the row captions above keep the full path.
  EXPECT_EQ(m.Tables.TimedomainSelectDataFile.Items,
            (std::vector<std::string>{"a.dat Ch: 3", "a.dat Ch: 7", "b.dat Ch: 2"}));
  const struct { int calc, file, ch; } map[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}};
  for (const auto& c : map) {
    // Starting from -1 makes an output that was never set fail, even where 0 is expected.
    std::int32_t f = -1, ch = -1;
    GetFileNoAndChFromCalcNo(m, c.calc, f, ch);
    EXPECT_EQ(f, c.file);
    EXPECT_EQ(ch, c.ch);
    EXPECT_EQ(CalcNoOf(m, c.file, c.ch), c.calc);
  }
}

TEST(TimeSeriesRows, AFileWithoutChannelsAddsNoRow) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  // The columns are still built for this file. Only the row is left out, and a message takes its
  // place.
  m.Inputs.Gauge1ChannelNo[0].clear();
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileElevation(m, 0);
  EXPECT_TRUE(m.Tables.TimeDomain.Rows.empty());
  ASSERT_EQ(m.Tables.Messages.size(), 1u);
  // The file number in the message counts from 0.
  EXPECT_EQ(m.Tables.Messages[0],
            "Error in number of channels to analyse for file no 0 with file "
            "name: " +
                m.Inputs.Files[0]);
}

// Irregular waves, the second channel failed in the frequency domain only.
TEST(TimeSeriesRows, IrregularWriterMarksAFailedDomain) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(1);
  // The writer's labels and error lines are expected to carry this file's name without its folder.
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[0].FileName = m.Inputs.Files[0];
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileElevation(m, 0);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2);
  for (auto& r : out) {
    r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = true;
    r.Hm0 = 0.123456;
    r.Statistics.NumOfWaves = 250;
    r.WaterDepth = 1.2;
    r.CommentsTimeDomain = "fine";
  }
  // Only the frequency flag is cleared, so the same channel must show ERR in one table and keep
  // its 250 waves in the other.
  out[1].SuccesfullFreqDomain = false;
  out[1].ErrorStrFreqDomain = "Too short";
  UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(m, 0, out, false);
  const auto& f = m.Tables.FreqDomain.Rows;
  EXPECT_EQ(f[0].Cells[1], "0.1235");
  EXPECT_EQ(f[1].Cells[1], "ERR");
  // The error text takes the place of the comment in the last cell of a failed row.
  EXPECT_EQ(f[1].Cells.back(), "Too short");
  EXPECT_EQ(m.Tables.TimeDomain.Rows[1].Cells[1], "250");
  EXPECT_EQ(m.Tables.TimeDomain.Rows[1].Cells.back(), "fine");
  EXPECT_EQ(m.Tables.SpectraSelectDataFile.Items[1], "file0.bin Ch: 2 (ERR)");
  // The mark is set per domain, so the time selector keeps its plain entry for the same channel.
  EXPECT_EQ(m.Tables.TimedomainSelectDataFile.Items[1], "file0.bin Ch: 2");
  EXPECT_EQ(m.Tables.ErrorStrList,
            (TDynamicVectorString{"Freq. domain file0.bin Ch: 2: Too short"}));
  EXPECT_EQ(m.Tables.SpectraSelectDataFile.ItemIndex, 0);  // also with UpdateGraphs false
  // The analysed depths are stored, and the channels get an override (reference depth 1.0).
  EXPECT_EQ(m.Inputs.WaterDepth[0], (TDynamicVector{1.2, 1.2}));
  // Both analysed depths, 1.2, differ from the reference depth of 1.0, so both channels need an
  // entry. The size is asserted because the next line indexes the second one.
  ASSERT_EQ(m.Inputs.FilesTestParameters[0].ChannelSpecParOverride.size(), 2u);
  EXPECT_EQ(m.Inputs.FilesTestParameters[0].ChannelSpecParOverride[1][0].WaterDepth, 1.2);
}

// A channel analysed without a positive water depth has no wave power: its cell is empty, not
// a zero that reads as a result; the other cells and the comment stay.
TEST(TimeSeriesRows, IrregularWriterLeavesWavePowerEmptyWithoutDepth) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(1);
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[0].FileName = m.Inputs.Files[0];
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileElevation(m, 0);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(2);
  for (auto& r : out) {
    r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = true;
    r.Hm0 = 0.123456;
    r.WavePower = 55.0;
    r.CommentsFreqDomain = "note";
  }
  out[0].WaterDepth = 1.0;
  out[1].WaterDepth = 0.0;
  // A power of 0.0 would normally be written as "0", so an empty cell can only come from the check
  // on the depth.
  out[1].WavePower = 0.0;
  UpdateUserInterfaceIrregularFromOutputRecordArrayElevation(m, 0, out, false);
  const auto& f = m.Tables.FreqDomain.Rows;
  ASSERT_EQ(f.size(), 2u);
  // The sizes are unsigned, so subtracting 2 from a shorter row would wrap to a huge index.
  ASSERT_GE(f[0].Cells.size(), 3u);
  ASSERT_EQ(f[1].Cells.size(), f[0].Cells.size());
  // Wave power is the last value column, directly before the comment.
  const std::size_t power = f[0].Cells.size() - 2;
  EXPECT_EQ(f[0].Cells[power], ResultCellText(55.0));
  EXPECT_EQ(f[1].Cells[power], "");
  EXPECT_EQ(f[1].Cells[1], "0.1235");
  EXPECT_EQ(f[1].Cells.back(), "note");
}

TEST(TimeSeriesRows, BichromaticWriterFillsMissingHarmonicsWithZero) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1, 1);
  m.Choices.WaveType = kWaveTypeBichromatic;
  m.Options.RegularAnalysisOrderDefault = 3;
  m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(1);
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileElevation(m, 0);
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh out(1);
  out[0].Succesfull = true;
  // The first two lists are the harmonics of n and m, and the six single values are the
  // interaction terms in column order. The n list has two entries and the m list three, which
  // gives the "2;3" in the N cell and leaves a,3n without a value.
  out[0].AmpFreqDomain = {{0.1, 0.02}, {0.2, 0.03, 0.004}, {1}, {2}, {3}, {4}, {5}, {6}};
  UpdateUserInterfaceBichromaticFromOutputRecordArrayElevation(m, 0, out, true);
  const auto& cells = m.Tables.FreqDomain.Rows[0].Cells;
  ASSERT_EQ(cells.size(), m.Tables.FreqDomain.Columns.size() - 1);  // all but the caption
  EXPECT_EQ(cells[1], "2;3");
  EXPECT_EQ(cells[6], "0");  // a,3n
  // Cell 9 is a,3m: the channel, N and two periods take cells 0 to 3, the n harmonics 4 to 6 and
  // the m harmonics 7 to 9.
  EXPECT_EQ(cells[9], "0.004");
  EXPECT_EQ(cells[15], "6");  // an-2m
  EXPECT_TRUE(m.Tables.FreqDomain.RefillRequested);
}

// File 0 has one channel and file 1 has two, so the results of file 1 belong in rows 1 and 2. A
// writer that ignored the earlier file's channels would fill row 0.
TEST(TimeSeriesRows, LoadWritersMarkFailures) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  m.Choices.DataType = kDataTypeForces;
  m.Inputs.Gauge1ChannelNo = {{1}, {4, 6}};
  m.Results.TimeSeriesAnalysisResultsInputForceArray.resize(2);
  // The name differs from the one in the inputs, and the expected selector entry and error line
  // use this one.
  m.Results.TimeSeriesAnalysisResultsInputForceArray[1].FileName = "/p/forces.dat";
  ClearListViewsAndAddDefaultColumns(m);
  PrepareUserInterfaceForNewFileForce(m, 0);
  PrepareUserInterfaceForNewFileForce(m, 1);
  TTimeSeriesAnalysisResultsOutputForceArrayCh out(2);
  out[0].SuccesfullTimeDomain = true;
  out[0].NumOfMinPeaks = 12;
  out[0].FTimeAve = 12346.0;
  // The success flag of this record keeps its default, which counts as a failure.
  out[1].ErrorStrTimeDomain = "no peaks";
  UpdateUserInterfaceFromOutputRecordArrayForce(m, 1, out, true);
  const auto& rows = m.Tables.TimeDomain.Rows;
  EXPECT_EQ(rows[1].Cells[1], "12");
  EXPECT_EQ(rows[1].Cells[3], "1.235E4");
  EXPECT_EQ(rows[2].Cells[1], "ERR");
  EXPECT_EQ(rows[2].Cells.back(), "no peaks");
  // A failed row keeps its full width: the channel, 35 value cells and the comment.
  EXPECT_EQ(rows[2].Cells.size(), 1u + 35u + 1u);
  EXPECT_EQ(m.Tables.TimedomainSelectDataFile.Items[2], "forces.dat Ch: 6 (ERR)");
  EXPECT_EQ(m.Tables.ErrorStrList, (TDynamicVectorString{"forces.dat Ch: 6: no peaks"}));
  EXPECT_EQ(m.Tables.TimedomainSelectDataFile.ItemIndex, -1);  // only file 0 selects

  // Forces and moments: one row per file in both tables.
  m.Choices.DataType = kDataTypeForcesAndMoments;
  // Fresh tables drop the rows, selector entries and error lines of the force part, so the indices
  // below start from 0 again.
  m.Tables = TTimeSeriesTables{};
  m.Results.TimeSeriesAnalysisResultsInputForceMomentArray.resize(3);
  m.Results.TimeSeriesAnalysisResultsInputForceMomentArray[2].FileName = "/p/fm.dat";
  m.Inputs.NoDataFiles = 3;
  m.Inputs.Files.push_back("/p/fm.dat");
  ClearListViewsAndAddDefaultColumns(m);
  for (int f = 0; f < 3; ++f) PrepareUserInterfaceForNewFileForceMoment(m, f);
  TTimeSeriesAnalysisResultsOutputForceMomentRecord fm;
  fm.ErrorStr = "bad moment";
  UpdateUserInterfaceFromOutputRecordArrayForceMoment(m, 2, fm, true);
  // Without a channel cell the first value is cell 0.
  EXPECT_EQ(m.Tables.FreqDomain.Rows[2].Cells[0], "ERR");
  EXPECT_EQ(m.Tables.FreqDomain.Rows[2].Cells.back(), "bad moment");
  EXPECT_EQ(m.Tables.SpectraSelectDataFile.Items[2], "fm.dat (ERR)");
  EXPECT_EQ(m.Tables.TimedomainSelectDataFile.Items[2], "fm.dat (ERR)");
  // The failure marks both selectors but is logged only once, as one record covers both tables.
  EXPECT_EQ(m.Tables.ErrorStrList, (TDynamicVectorString{"fm.dat: bad moment"}));
}

}  // namespace
}  // namespace marelog::testing
