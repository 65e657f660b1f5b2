#pragma once
// The project stream and text project forms of the test batches of data acquisition, and the
// archive step that serves both directions of each form in the project section's field list.
#include "acquisition/acquisition_records.h"
#include "types/project_archive.h"
#include "types/project_stream.h"
#include "types/text_project.h"

void WriteDataAcqBatchRecord(TMyFileStream& s, const DataAcqBatchRecord& v);
void ReadDataAcqBatchRecord(TMyFileStream& s, DataAcqBatchRecord& v, double Version);
void WriteDataAcqBatchArray(TMyFileStream& s, const DataAcqBatchArray& v);
void ReadDataAcqBatchArray(TMyFileStream& s, DataAcqBatchArray& v, double Version);

void TextWriteDataAcqBatchRecord(TTextFile& F, const DataAcqBatchRecord& v);
void TextReadDataAcqBatchRecord(TTextFile& F, DataAcqBatchRecord& v);
void TextWriteDataAcqBatchArray(TTextFile& F, const DataAcqBatchArray& v);
void TextReadDataAcqBatchArray(TTextFile& F, DataAcqBatchArray& v);

// The batch list in a project section walked by one of the four archives.
inline void ArchiveBatch(TProjectBinWriter& a, DataAcqBatchArray& v) {
  WriteDataAcqBatchArray(a.s, v);
}
inline void ArchiveBatch(TProjectBinReader& a, DataAcqBatchArray& v) {
  ReadDataAcqBatchArray(a.s, v, a.V);
}
inline void ArchiveBatch(TProjectTextWriter& a, DataAcqBatchArray& v) {
  TextWriteDataAcqBatchArray(a.f, v);
}
inline void ArchiveBatch(TProjectTextReader& a, DataAcqBatchArray& v) {
  TextReadDataAcqBatchArray(a.f, v);
}
