// Project streams of the cylinder records.
#include "tools/cylinder_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using CylinderRecords = ::testing::Types<TCylinderInputRecord, TCylinderResultsOutputRecord>;
INSTANTIATE_TYPED_TEST_SUITE_P(Cylinder, RecordStreamTest, CylinderRecords);

// The five unstored fields get values other than their defaults before writing, while the record
// read into starts from zeros. Zeros afterwards show that the reader left them alone.
TEST(CylinderStream, FieldsThatAreNotStoredComeBackAsTheReaderHeldThem) {
  TCylinderInputRecord written;
  FillAllFields(written);
  written.Density = 1025.0;
  written.Stoke1OrderProfilesType = 2;
  written.StreamFunctionTheoryOrder = 9;
  written.DirNo = 36;
  written.AngleInterval = 90.0;
  TMyFileStream out;
  WriteTCylinderInputRecord(out, written);
  TMyFileStream in(out.Bytes());
  TCylinderInputRecord read;
  ReadTCylinderInputRecord(in, read, MarelogVersion);
  // This holds although Density is 1025 in one record and 0 in the other, because the comparison
  // covers the fields of the table.
  EXPECT_TRUE(RecordFieldsEqual(read, written));
  EXPECT_EQ(read.Density, 0.0);
  EXPECT_EQ(read.Stoke1OrderProfilesType, 0);
  EXPECT_EQ(read.StreamFunctionTheoryOrder, 0);
  EXPECT_EQ(read.DirNo, 0);
  EXPECT_EQ(read.AngleInterval, 0.0);
}

}  // namespace
