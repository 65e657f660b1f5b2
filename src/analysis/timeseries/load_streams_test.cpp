// Project streams of the force, force-and-moment and run-up records of the time series analysis.
#include "analysis/timeseries/load_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using LoadRecords = ::testing::Types<TTimeSeriesAnalysisResultsInputForceRecord,
                                     TTimeSeriesAnalysisResultsOutputForceRecord,
                                     TTimeSeriesAnalysisResultsInputForceMomentRecord,
                                     TTimeSeriesAnalysisResultsOutputForceMomentRecord,
                                     TTimeSeriesAnalysisResultsInputRunUpDownRecord,
                                     TTimeSeriesAnalysisResultsOutputRunUpDownRecord>;
// Each case registered for RecordStreamTest runs once per type in LoadRecords, so a further load
// record is covered only after it joins that list.
INSTANTIATE_TYPED_TEST_SUITE_P(Load, RecordStreamTest, LoadRecords);

// Force-and-moment results have no channel level; force results of one channel per file do.
TEST(RecordArrayStream, ForceMomentResultsAreOneRecordPerFile) {
  TTimeSeriesAnalysisResultsOutputForceMomentArray moments(2);
  FillAllFields(moments[1]);
  // Two files of one channel each: the outer size counts files, the inner one channels.
  TTimeSeriesAnalysisResultsOutputForceArray forces(
      2, TTimeSeriesAnalysisResultsOutputForceArrayCh(1));

  // Each record is first written alone, so the expected sizes below follow the record layout
  // instead of a fixed number.
  TMyFileStream m0;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(m0, moments[0]);
  TMyFileStream m1;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(m1, moments[1]);
  TMyFileStream f0;
  WriteTTimeSeriesAnalysisResultsOutputForceRecord(f0, forces[0][0]);

  TMyFileStream out;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentArray(out, true, moments);
  // One 4-byte file count and then the records back to back; a channel count per file would add 8
  // bytes.
  EXPECT_EQ(out.Bytes().size(), 4 + m0.Bytes().size() + m1.Bytes().size());
  EXPECT_EQ(Int32At(out.Bytes(), 0), 2);

  TMyFileStream outForces;
  WriteTTimeSeriesAnalysisResultsOutputForceArray(outForces, true, forces);
  const std::string& fb = outForces.Bytes();
  const std::size_t r = f0.Bytes().size();
  // Per file a 4-byte channel count and one record of r bytes, so the second file's count starts
  // at 4 + (4 + r) = 8 + r. The assertion stops the test before those offsets are read from a
  // shorter buffer.
  ASSERT_EQ(fb.size(), 4 + 2 * (4 + r));
  EXPECT_EQ(Int32At(fb, 0), 2);
  EXPECT_EQ(Int32At(fb, 4), 1);
  EXPECT_EQ(Int32At(fb, 8 + r), 1);

  TMyFileStream in(out.Bytes());
  TTimeSeriesAnalysisResultsOutputForceMomentArray read;
  ReadTTimeSeriesAnalysisResultsOutputForceMomentArray(in, read, MarelogVersion);
  ASSERT_EQ(read.size(), 2u);
  // Only the second record was filled, so a match also shows that the reader consumed exactly the
  // bytes of the first.
  EXPECT_TRUE(RecordFieldsEqual(read[1], moments[1]));
  EXPECT_EQ(read[1].CutOffLowBound, moments[1].CutOffLowBound);
}

TEST(RecordArrayStream, PerFileCountsAreChecked) {
  // A negative count and the largest 32-bit one, neither followed by data: the reader has to
  // reject both with a format error.
  for (const std::int32_t count : {-5, 0x7FFFFFFF}) {
    TMyFileStream out;
    out.WriteInteger(count);
    TMyFileStream in(out.Bytes());
    TTimeSeriesAnalysisResultsOutputRunUpDownArray read;
    EXPECT_THROW(ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray(in, read, MarelogVersion),
                 EFileFormatError);
  }
}

}  // namespace
