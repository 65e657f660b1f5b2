// Project streams of the wave elevation records of the time series analysis, and the count-only
// form of result arrays whose results were not calculated.
#include "analysis/timeseries/timeseries_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using TimeSeriesRecords =
    ::testing::Types<TTimeSeriesAnalysisResultsInputWaveElevationRecord,
                     TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord,
                     TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord,
                     TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>;
// Runs the tests of RecordStreamTest, which come from the included test header, once for each of
// the four record types listed above.
INSTANTIATE_TYPED_TEST_SUITE_P(TimeSeries, RecordStreamTest, TimeSeriesRecords);

TEST(RecordArrayStream, ResultsWrittenWithoutCalcPerformedAreTheCountZeroAlone) {
  // The arrays are filled on purpose: the zero counts below must come from the false flag and not
  // from empty input.
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray perFile(3);
  perFile[0].resize(2);
  TReflectionAnalysisResultsInputArray inputs(2);
  T3DWaveAnalysisResultsOutputArray outputs(1);

  TMyFileStream out;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(out, false, perFile);
  WriteTReflectionAnalysisResultsInputArray(out, false, inputs);
  WriteT3DWaveAnalysisResultsOutputArray(out, false, outputs);
  // Three arrays give three Int32 counts of four zero bytes each, 12 bytes in all, with no record
  // after them.
  EXPECT_EQ(out.Bytes(), std::string(12, '\0'));

  TMyFileStream in(out.Bytes());
  // The arrays still hold their old elements, so this also shows that reading a zero count empties
  // them. The reads follow the order of the writes because all three share one stream.
  ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(in, perFile, MarelogVersion);
  ReadTReflectionAnalysisResultsInputArray(in, inputs, MarelogVersion);
  ReadT3DWaveAnalysisResultsOutputArray(in, outputs, MarelogVersion);
  EXPECT_TRUE(perFile.empty());
  EXPECT_TRUE(inputs.empty());
  EXPECT_TRUE(outputs.empty());
}

// Per file and channel: Int32 file count, then per file an Int32 channel count and its records.
TEST(RecordArrayStream, PerFileResultsHoldAChannelCountPerFile) {
  // The second file is left without channels to cover a count of zero inside the array.
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray written(2);
  written[0].resize(3);
  for (std::size_t c = 0; c < 3; ++c) {
    FillAllFields(written[0][c]);
    // Set after the fill, so that it is not overwritten. The values 0.1, 0.2 and 0.3 tell the
    // channels apart and would reveal a changed order.
    written[0][c].Hm0 = 0.1 * static_cast<double>(c + 1);
  }
  TMyFileStream one;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(one, written[0][0]);
  // The record size is measured from one written record, so the test needs no fixed number when
  // fields are added.
  const std::size_t recordBytes = one.Bytes().size();

  TMyFileStream out;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(out, true, written);
  const std::string& bytes = out.Bytes();
  // The sum is the file count, the first file's channel count, its three records and the second
  // file's channel count. ASSERT is used because the offsets below rely on this size.
  ASSERT_EQ(bytes.size(), 4 + 4 + 3 * recordBytes + 4);
  EXPECT_EQ(Int32At(bytes, 0), 2);
  EXPECT_EQ(Int32At(bytes, 4), 3);
  // The second file's count follows the 8 bytes of the first two counts and the three records.
  EXPECT_EQ(Int32At(bytes, 8 + 3 * recordBytes), 0);

  TMyFileStream in(bytes);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray read;
  ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(in, read, MarelogVersion);
  // The sizes are asserted before the elements are used, since indexing a shorter vector would be
  // undefined.
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[0].size(), 3u);
  EXPECT_TRUE(read[1].empty());
  for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(RecordFieldsEqual(read[0][c], written[0][c]));
}

}  // namespace
