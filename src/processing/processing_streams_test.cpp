// Project streams of the modify-signals, filtering and pressure-to-elevation records.
#include "processing/processing_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using ProcessingRecords =
    ::testing::Types<TModifySignalResultsInputRecord, TFilteringResultsInputRecord,
                     TPressureToElevationResultsInputRecord>;
// Runs the shared typed tests once for each record type in the list, so a new record with a field
// table has to be added there to be covered.
INSTANTIATE_TYPED_TEST_SUITE_P(Processing, RecordStreamTest, ProcessingRecords);

// The modify-signals array has no CalcPerformed: it always holds its true count and records.
TEST(RecordArrayStream, ModifySignalsInputsAreAlwaysWrittenWhileFilteringHonoursCalcPerformed) {
  TModifySignalResultsInputArray modify(2);
  // Only the second record is filled: it can come back equal only if the first, all defaults, was
  // read to its exact end.
  FillAllFields(modify[1]);
  TFilteringResultsInputArray filtering(2);
  TMyFileStream out;
  WriteTModifySignalResultsInputArray(out, modify);
  // Marks where the filtering array starts, used below as the offset of its count.
  const std::size_t modifyBytes = out.Bytes().size();
  WriteTFilteringResultsInputArray(out, false, filtering);
  EXPECT_EQ(out.Bytes().size(), modifyBytes + 4);
  EXPECT_EQ(Int32At(out.Bytes(), 0), 2);
  EXPECT_EQ(Int32At(out.Bytes(), modifyBytes), 0);

  TMyFileStream in(out.Bytes());
  TModifySignalResultsInputArray modifyRead;
  ReadTModifySignalResultsInputArray(in, modifyRead, MarelogVersion);
  // The destination still holds two records here, so finding it empty afterwards shows that
  // reading replaces old contents.
  ReadTFilteringResultsInputArray(in, filtering, MarelogVersion);
  ASSERT_EQ(modifyRead.size(), 2u);
  EXPECT_TRUE(RecordFieldsEqual(modifyRead[1], modify[1]));
  EXPECT_TRUE(filtering.empty());
}

}  // namespace
