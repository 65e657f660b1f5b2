// Write-then-read of every analysis record, driven by the records' field tables, and the array
// layouts and failure behaviour of the record streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "types/directional_streams.h"
#include "types/errors.h"
#include "types/load_streams.h"
#include "types/processing_streams.h"
#include "types/record_test_values.h"
#include "types/reflection_streams.h"
#include "types/timeseries_streams.h"

namespace {

using record_test_values::ChangeField;
using record_test_values::FillAllFields;

template <class Rec>
class RecordStreamTest : public ::testing::Test {};

using AllRecords = ::testing::Types<
    TTimeSeriesAnalysisResultsInputWaveElevationRecord,
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord,
    TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord,
    TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord,
    TTimeSeriesAnalysisResultsInputForceRecord, TTimeSeriesAnalysisResultsOutputForceRecord,
    TTimeSeriesAnalysisResultsInputForceMomentRecord,
    TTimeSeriesAnalysisResultsOutputForceMomentRecord,
    TTimeSeriesAnalysisResultsInputRunUpDownRecord, TTimeSeriesAnalysisResultsOutputRunUpDownRecord,
    TReflectionAnalysisResultsInputRecord, TReflectionAnalysisIrregularResultsOutputRecord,
    TReflectionAnalysisRegularResultsOutputRecord,
    TReflectionAnalysisBichromaticResultsOutputRecord, T3DWaveAnalysisResultsInputRecord,
    T3DWaveAnalysisResultsOutputRecord, TCylinderInputRecord, TCylinderResultsOutputRecord,
    TModifySignalResultsInputRecord, TFilteringResultsInputRecord,
    TPressureToElevationResultsInputRecord>;
TYPED_TEST_SUITE(RecordStreamTest, AllRecords);

// The table of the running version: every entry that files of 3.863 hold is a plain field of
// the record; items of old layouts are never written.
TYPED_TEST(RecordStreamTest, TableHoldsOnlyPlainFieldsAtTheCurrentVersion) {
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
TYPED_TEST(RecordStreamTest, WriteThenReadGivesAnEqualRecord) {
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
TYPED_TEST(RecordStreamTest, TruncatedRecordRaisesTheFormatError) {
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
TYPED_TEST(RecordStreamTest, ImpossibleArrayCountsRaiseTheFormatError) {
  for (const std::int32_t count : {-1, 2, 0x7FFFFFFF}) {
    TMyFileStream out;
    out.WriteInteger(count);
    out.WriteInteger(0);  // far too few bytes for two records
    TMyFileStream in(out.Bytes());
    std::vector<TypeParam> records;
    EXPECT_THROW(ReadRecordArray(in, records, MarelogVersion), EFileFormatError) << count;
  }
}

std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

TEST(RecordArrayStream, ResultsWrittenWithoutCalcPerformedAreTheCountZeroAlone) {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray perFile(3);
  perFile[0].resize(2);
  TReflectionAnalysisResultsInputArray inputs(2);
  T3DWaveAnalysisResultsOutputArray outputs(1);

  TMyFileStream out;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(out, false, perFile);
  WriteTReflectionAnalysisResultsInputArray(out, false, inputs);
  WriteT3DWaveAnalysisResultsOutputArray(out, false, outputs);
  EXPECT_EQ(out.Bytes(), std::string(12, '\0'));

  TMyFileStream in(out.Bytes());
  ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(in, perFile, MarelogVersion);
  ReadTReflectionAnalysisResultsInputArray(in, inputs, MarelogVersion);
  ReadT3DWaveAnalysisResultsOutputArray(in, outputs, MarelogVersion);
  EXPECT_TRUE(perFile.empty());
  EXPECT_TRUE(inputs.empty());
  EXPECT_TRUE(outputs.empty());
}

// Per file and channel: Int32 file count, then per file an Int32 channel count and its records.
TEST(RecordArrayStream, PerFileResultsHoldAChannelCountPerFile) {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray written(2);
  written[0].resize(3);
  for (std::size_t c = 0; c < 3; ++c) {
    FillAllFields(written[0][c]);
    written[0][c].Hm0 = 0.1 * static_cast<double>(c + 1);
  }
  TMyFileStream one;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(one, written[0][0]);
  const std::size_t recordBytes = one.Bytes().size();

  TMyFileStream out;
  WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(out, true, written);
  const std::string& bytes = out.Bytes();
  ASSERT_EQ(bytes.size(), 4 + 4 + 3 * recordBytes + 4);
  EXPECT_EQ(Int32At(bytes, 0), 2);
  EXPECT_EQ(Int32At(bytes, 4), 3);
  EXPECT_EQ(Int32At(bytes, 8 + 3 * recordBytes), 0);

  TMyFileStream in(bytes);
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray read;
  ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(in, read, MarelogVersion);
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[0].size(), 3u);
  EXPECT_TRUE(read[1].empty());
  for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(RecordFieldsEqual(read[0][c], written[0][c]));
}

// Force-and-moment results have no channel level; force results of one channel per file do.
TEST(RecordArrayStream, ForceMomentResultsAreOneRecordPerFile) {
  TTimeSeriesAnalysisResultsOutputForceMomentArray moments(2);
  FillAllFields(moments[1]);
  TTimeSeriesAnalysisResultsOutputForceArray forces(
      2, TTimeSeriesAnalysisResultsOutputForceArrayCh(1));

  TMyFileStream m0;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(m0, moments[0]);
  TMyFileStream m1;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(m1, moments[1]);
  TMyFileStream f0;
  WriteTTimeSeriesAnalysisResultsOutputForceRecord(f0, forces[0][0]);

  TMyFileStream out;
  WriteTTimeSeriesAnalysisResultsOutputForceMomentArray(out, true, moments);
  EXPECT_EQ(out.Bytes().size(), 4 + m0.Bytes().size() + m1.Bytes().size());
  EXPECT_EQ(Int32At(out.Bytes(), 0), 2);

  TMyFileStream outForces;
  WriteTTimeSeriesAnalysisResultsOutputForceArray(outForces, true, forces);
  const std::string& fb = outForces.Bytes();
  const std::size_t r = f0.Bytes().size();
  ASSERT_EQ(fb.size(), 4 + 2 * (4 + r));
  EXPECT_EQ(Int32At(fb, 0), 2);
  EXPECT_EQ(Int32At(fb, 4), 1);
  EXPECT_EQ(Int32At(fb, 8 + r), 1);

  TMyFileStream in(out.Bytes());
  TTimeSeriesAnalysisResultsOutputForceMomentArray read;
  ReadTTimeSeriesAnalysisResultsOutputForceMomentArray(in, read, MarelogVersion);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(RecordFieldsEqual(read[1], moments[1]));
  EXPECT_EQ(read[1].CutOffLowBound, moments[1].CutOffLowBound);
}

TEST(RecordArrayStream, PerFileCountsAreChecked) {
  for (const std::int32_t count : {-5, 0x7FFFFFFF}) {
    TMyFileStream out;
    out.WriteInteger(count);
    TMyFileStream in(out.Bytes());
    TTimeSeriesAnalysisResultsOutputRunUpDownArray read;
    EXPECT_THROW(ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray(in, read, MarelogVersion),
                 EFileFormatError);
  }
}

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

// The modify-signals array has no CalcPerformed: it always holds its true count and records.
TEST(RecordArrayStream, ModifySignalsInputsAreAlwaysWrittenWhileFilteringHonoursCalcPerformed) {
  TModifySignalResultsInputArray modify(2);
  FillAllFields(modify[1]);
  TFilteringResultsInputArray filtering(2);
  TMyFileStream out;
  WriteTModifySignalResultsInputArray(out, modify);
  const std::size_t modifyBytes = out.Bytes().size();
  WriteTFilteringResultsInputArray(out, false, filtering);
  EXPECT_EQ(out.Bytes().size(), modifyBytes + 4);
  EXPECT_EQ(Int32At(out.Bytes(), 0), 2);
  EXPECT_EQ(Int32At(out.Bytes(), modifyBytes), 0);

  TMyFileStream in(out.Bytes());
  TModifySignalResultsInputArray modifyRead;
  ReadTModifySignalResultsInputArray(in, modifyRead, MarelogVersion);
  ReadTFilteringResultsInputArray(in, filtering, MarelogVersion);
  ASSERT_EQ(modifyRead.size(), 2u);
  EXPECT_TRUE(RecordFieldsEqual(modifyRead[1], modify[1]));
  EXPECT_TRUE(filtering.empty());
}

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
  EXPECT_TRUE(RecordFieldsEqual(read, written));
  EXPECT_EQ(read.Density, 0.0);
  EXPECT_EQ(read.Stoke1OrderProfilesType, 0);
  EXPECT_EQ(read.StreamFunctionTheoryOrder, 0);
  EXPECT_EQ(read.DirNo, 0);
  EXPECT_EQ(read.AngleInterval, 0.0);
}

}  // namespace
