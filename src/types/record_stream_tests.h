#pragma once
// Write-then-read of analysis records driven by their field tables, shared by the tests of each
// record stream file: each test file instantiates it with the records of its own streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "types/errors.h"
#include "types/project_stream.h"
#include "types/record_fields.h"
#include "types/record_test_values.h"

namespace record_stream_tests {

using record_test_values::ChangeField;
using record_test_values::FillAllFields;

template <class Rec>
class RecordStreamTest : public ::testing::Test {};
TYPED_TEST_SUITE_P(RecordStreamTest);

// The table of the running version: every entry that files of 3.863 hold is a plain field of
// the record; items of old layouts are never written.
TYPED_TEST_P(RecordStreamTest, TableHoldsOnlyPlainFieldsAtTheCurrentVersion) {
  const auto& table = RecordFields<TypeParam>();
  ASSERT_TRUE(table.RecordGate.Holds(MarelogVersion));
  for (const auto& f : table.Fields) {
    if (!f.Gate.Holds(MarelogVersion)) continue;
    EXPECT_TRUE(f.HasMember()) << f.Name;
    EXPECT_EQ(f.ReadHook, nullptr) << f.Name;
  }
}

// Every stored field survives a write and a read at the running version, the reader takes
// exactly the bytes the writer wrote, and the equality sees a change in any single field.
TYPED_TEST_P(RecordStreamTest, WriteThenReadGivesAnEqualRecord) {
  TypeParam written;
  FillAllFields(written);

  TMyFileStream out;
  WriteRecordFields(out, written, RecordFields<TypeParam>());
  out.WriteInteger(0x5A5A5A5A);  // what follows the record must be read next

  TMyFileStream in(out.Bytes());
  TypeParam read;
  ReadRecordFields(in, read, MarelogVersion, RecordFields<TypeParam>());
  std::int32_t sentinel = 0;
  in.ReadInteger(sentinel);
  EXPECT_EQ(sentinel, 0x5A5A5A5A);
  EXPECT_EQ(in.BytesLeft(), 0);
  EXPECT_TRUE(RecordFieldsEqual(read, written));
  EXPECT_FALSE(RecordFieldsEqual(TypeParam{}, written));

  const auto& fields = RecordFields<TypeParam>().Fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].IsWritten()) continue;
    TypeParam changed = read;
    ChangeField(changed, i);
    EXPECT_FALSE(RecordFieldsEqual(changed, written)) << fields[i].Name;
  }
}

// A record cut short anywhere raises the format error; it is never read as zeros.
TYPED_TEST_P(RecordStreamTest, TruncatedRecordRaisesTheFormatError) {
  TypeParam written;
  FillAllFields(written);
  TMyFileStream out;
  WriteRecordFields(out, written, RecordFields<TypeParam>());
  const std::string bytes = out.Bytes();
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TMyFileStream in(bytes.substr(0, cut));
    TypeParam read;
    EXPECT_THROW(ReadRecordFields(in, read, MarelogVersion, RecordFields<TypeParam>()),
                 EFileFormatError)
        << "cut at " << cut;
  }
}

// An array of records: a negative count, or one that the bytes left cannot hold, is refused
// before anything is sized.
TYPED_TEST_P(RecordStreamTest, ImpossibleArrayCountsRaiseTheFormatError) {
  for (const std::int32_t count : {-1, 2, 0x7FFFFFFF}) {
    TMyFileStream out;
    out.WriteInteger(count);
    out.WriteInteger(0);  // far too few bytes for two records
    TMyFileStream in(out.Bytes());
    std::vector<TypeParam> records;
    EXPECT_THROW(ReadRecordArray(in, records, MarelogVersion), EFileFormatError) << count;
  }
}

REGISTER_TYPED_TEST_SUITE_P(RecordStreamTest, TableHoldsOnlyPlainFieldsAtTheCurrentVersion,
                            WriteThenReadGivesAnEqualRecord, TruncatedRecordRaisesTheFormatError,
                            ImpossibleArrayCountsRaiseTheFormatError);

inline std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

}  // namespace record_stream_tests
