// Project streams of the reflection analysis records.
#include "analysis/reflection/reflection_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using ReflectionRecords = ::testing::Types<TReflectionAnalysisResultsInputRecord,
                                           TReflectionAnalysisIrregularResultsOutputRecord,
                                           TReflectionAnalysisRegularResultsOutputRecord,
                                           TReflectionAnalysisBichromaticResultsOutputRecord>;
INSTANTIATE_TYPED_TEST_SUITE_P(Reflection, RecordStreamTest, ReflectionRecords);

// Reading into an array that held records gives fresh records, not a mix with the old ones.
TEST(RecordArrayStream, ReadingReplacesWhatTheArrayHeld) {
  TReflectionAnalysisBichromaticResultsOutputArray old(3);
  FillAllFields(old[0]);
  TMyFileStream out;
  out.WriteInteger(2);  // a file of 3.7 holds the count but no byte of these records
  TMyFileStream in(out.Bytes());
  ReadTReflectionAnalysisBichromaticResultsOutputArray(in, old, 3.7);
  ASSERT_EQ(old.size(), 2u);
  EXPECT_TRUE(RecordFieldsEqual(old[0], TReflectionAnalysisBichromaticResultsOutputRecord{}));
  EXPECT_EQ(in.BytesLeft(), 0);
}

// Records that a file's version does not hold take no byte, so their count cannot be checked
// against the bytes left; an absurd count is still refused.
TEST(RecordArrayStream, CountOfRecordsWithoutBytesIsBounded) {
  TMyFileStream out;
  out.WriteInteger(0x7FFFFFFF);
  TMyFileStream in(out.Bytes());
  TReflectionAnalysisBichromaticResultsOutputArray read;
  EXPECT_THROW(ReadTReflectionAnalysisBichromaticResultsOutputArray(in, read, 3.7),
               EFileFormatError);
}

}  // namespace
