/*
 * Stores a list of test batches and loads it again, in a binary and a text form. Both put the job
 * count first, then each job as format, file name, frequency, duration, channel count, line count,
 * lines and break. No field carries a tag, so a reader must take the fields in exactly its
 * writer's order. The binary readers pass Version down to each string and floating-point read; the
 * text readers take none.
 */
#include "acquisition/acquisition_record_streams.h"

#include <utility>

#include "types/shared_record_streams.h"

namespace {
// Lower bound of the bytes one job takes on disk (its lines at least their count).
constexpr std::int64_t kMinBatchJob = 4 + 8 + 8 + 8 + 4 + 4 + 8;
}  // namespace

void WriteDataAcqBatchRecord(TMyFileStream& s, const DataAcqBatchRecord& v) {
  s.WriteInteger(v.DataFileFormat);
  s.WriteString(v.DataFileName);
  s.WriteExtended(v.SampleFrequency);
  s.WriteExtended(v.SampleDuration);
  s.WriteInteger(v.NumberOfChannels);
  s.WriteInteger(static_cast<std::int32_t>(v.TestDescription.size()));
  for (const auto& line : v.TestDescription) s.WriteString(line);
  s.WriteExtended(v.AfterTestBreak);
}

void ReadDataAcqBatchRecord(TMyFileStream& s, DataAcqBatchRecord& v, double Version) {
  s.ReadInteger(v.DataFileFormat);
  s.ReadString(v.DataFileName, Version);
  s.ReadExtended(v.SampleFrequency, Version);
  s.ReadExtended(v.SampleDuration, Version);
  s.ReadInteger(v.NumberOfChannels);
  // An empty string takes 8 bytes in this form, which is the lower bound per line given here.
  const std::int32_t lines = s.ReadCount32(8);
  // The lines gather in a local list that replaces the old description only once all are read; a
  // throw midway leaves v.TestDescription as it was, though the fields before it are already
  // overwritten.
  TDynamicVectorString description;
  description.reserve(static_cast<std::size_t>(lines));
  for (std::int32_t i = 0; i < lines; ++i) {
    std::string line;
    s.ReadString(line, Version);
    description.push_back(std::move(line));
  }
  v.TestDescription = std::move(description);
  s.ReadExtended(v.AfterTestBreak, Version);
}

void WriteDataAcqBatchArray(TMyFileStream& s, const DataAcqBatchArray& v) {
  s.WriteInteger(static_cast<std::int32_t>(v.size()));
  for (const auto& job : v) WriteDataAcqBatchRecord(s, job);
}

void ReadDataAcqBatchArray(TMyFileStream& s, DataAcqBatchArray& v, double Version) {
  // kMinBatchJob must not exceed what the smallest job writes, 44 bytes with an empty name and no
  // lines; a field dropped from the stream has to be dropped there too.
  ReadRecordCount32(s, v, kMinBatchJob);
  for (auto& job : v) ReadDataAcqBatchRecord(s, job, Version);
}

void TextWriteDataAcqBatchRecord(TTextFile& F, const DataAcqBatchRecord& v) {
  TextWriteInteger(F, v.DataFileFormat);
  TextWriteString(F, v.DataFileName);
  TextWriteExtended(F, v.SampleFrequency);
  TextWriteExtended(F, v.SampleDuration);
  TextWriteInteger(F, v.NumberOfChannels);
  TextWriteInteger(F, static_cast<std::int32_t>(v.TestDescription.size()));
  for (const auto& line : v.TestDescription) TextWriteString(F, line);
  TextWriteExtended(F, v.AfterTestBreak);
}

void TextReadDataAcqBatchRecord(TTextFile& F, DataAcqBatchRecord& v) {
  TextReadInteger(F, v.DataFileFormat);
  TextReadString(F, v.DataFileName);
  TextReadExtended(F, v.SampleFrequency);
  TextReadExtended(F, v.SampleDuration);
  TextReadInteger(F, v.NumberOfChannels);
  TDynamicVectorString lines(static_cast<std::size_t>(TextReadCount(F)));
  for (auto& line : lines) TextReadString(F, line);
  v.TestDescription = std::move(lines);
  TextReadExtended(F, v.AfterTestBreak);
}

void TextWriteDataAcqBatchArray(TTextFile& F, const DataAcqBatchArray& v) {
  TextWriteInteger(F, static_cast<std::int32_t>(v.size()));
  for (const auto& job : v) TextWriteDataAcqBatchRecord(F, job);
}

void TextReadDataAcqBatchArray(TTextFile& F, DataAcqBatchArray& v) {
  // Old jobs in v need no clearing, as each read replaces all seven fields.
  v.resize(static_cast<std::size_t>(TextReadCount(F)));
  for (auto& job : v) TextReadDataAcqBatchRecord(F, job);
}
