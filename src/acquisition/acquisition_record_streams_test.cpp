#include "acquisition/acquisition_record_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/errors.h"

// The test batch in both project forms: descriptions of any length come back, and a job without
// lines takes the Int32 0 for them.
TEST(AcquisitionRecordStreams, BatchRoundTripsInTheBinaryAndTheTextForm) {
  DataAcqBatchArray batch(2);
  batch[0] = {1, "C:\\run1.dat", 100.0, 60.0, 4, {"first", "second"}, 5.0};

  TMyFileStream s;
  WriteDataAcqBatchArray(s, batch);
  s.SetPosition(0);
  DataAcqBatchArray back;
  ReadDataAcqBatchArray(s, back, MarelogVersion);
  EXPECT_EQ(s.BytesLeft(), 0);

  TTextFile f;
  TextWriteDataAcqBatchArray(f, batch);
  TTextFile r(f.Bytes());
  DataAcqBatchArray textBack;
  TextReadDataAcqBatchArray(r, textBack);

  for (const DataAcqBatchArray* b : {&back, &textBack}) {
    ASSERT_EQ(b->size(), 2u);
    EXPECT_EQ((*b)[0].DataFileName, "C:\\run1.dat");
    EXPECT_EQ((*b)[0].NumberOfChannels, 4);
    EXPECT_EQ((*b)[0].TestDescription, batch[0].TestDescription);
    EXPECT_EQ((*b)[0].AfterTestBreak, 5.0);
    EXPECT_TRUE((*b)[1].TestDescription.empty());
  }

  TMyFileStream j;
  WriteDataAcqBatchRecord(j, DataAcqBatchRecord{});
  EXPECT_EQ(j.Size(), 4 + 8 + 8 + 8 + 4 + 4 + 8);

  // Cut anywhere, either form raises instead of giving a shorter batch.
  const std::string& full = s.Bytes();
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMyFileStream c(full.substr(0, cut));
    DataAcqBatchArray none;
    EXPECT_THROW(ReadDataAcqBatchArray(c, none, MarelogVersion), EFileFormatError) << cut;
  }
  const std::string& text = f.Bytes();
  for (std::size_t pos = text.find('\n'); pos + 1 < text.size(); pos = text.find('\n', pos + 1)) {
    TTextFile c(text.substr(0, pos + 1));
    DataAcqBatchArray none;
    EXPECT_THROW(TextReadDataAcqBatchArray(c, none), EFileFormatError) << pos;
  }
}
