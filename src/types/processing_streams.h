/*
 * Declares how three kinds of per-file settings record pass to and from a project stream. Each
 * kind has a field table and a pair of routines for one record and for an array of records. The
 * readers take the version of the file being read, while the writers take none, so a caller cannot
 * ask them for an older layout. Each array must be read by the reader of its own kind, at the
 * place in the section where it was written.
 */
#pragma once
// Project stream form of the per-file settings of signal modification, filtering and pressure to
// elevation. The modify-signals array is always written with its true count and every record.
#include "types/processing_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

// An explicit specialization has to be declared before any use that would instantiate the general
// template, so code that asks for this table must see this declaration first. The same holds for
// the other two tables.
template <>
const TRecordFieldTable<TModifySignalResultsInputRecord>&
RecordFields<TModifySignalResultsInputRecord>();
void WriteTModifySignalResultsInputRecord(TMyFileStream& stream,
                                          const TModifySignalResultsInputRecord& record);
void ReadTModifySignalResultsInputRecord(TMyFileStream& stream,
                                         TModifySignalResultsInputRecord& record, double Version);
// Takes no CalcPerformed flag, unlike the other two array writers.
void WriteTModifySignalResultsInputArray(TMyFileStream& stream,
                                         const TModifySignalResultsInputArray& records);
void ReadTModifySignalResultsInputArray(TMyFileStream& stream,
                                        TModifySignalResultsInputArray& records, double Version);

template <>
const TRecordFieldTable<TFilteringResultsInputRecord>& RecordFields<TFilteringResultsInputRecord>();
void WriteTFilteringResultsInputRecord(TMyFileStream& stream,
                                       const TFilteringResultsInputRecord& record);
void ReadTFilteringResultsInputRecord(TMyFileStream& stream, TFilteringResultsInputRecord& record,
                                      double Version);
// CalcPerformed is an argument of the writer only; the matching reader gets no such flag and has
// to work from the stream and Version alone.
void WriteTFilteringResultsInputArray(TMyFileStream& stream, bool CalcPerformed,
                                      const TFilteringResultsInputArray& records);
void ReadTFilteringResultsInputArray(TMyFileStream& stream, TFilteringResultsInputArray& records,
                                     double Version);

template <>
const TRecordFieldTable<TPressureToElevationResultsInputRecord>&
RecordFields<TPressureToElevationResultsInputRecord>();
void WriteTPressureToElevationResultsInputRecord(
    TMyFileStream& stream, const TPressureToElevationResultsInputRecord& record);
void ReadTPressureToElevationResultsInputRecord(TMyFileStream& stream,
                                                TPressureToElevationResultsInputRecord& record,
                                                double Version);
void WriteTPressureToElevationResultsInputArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TPressureToElevationResultsInputArray& records);
void ReadTPressureToElevationResultsInputArray(TMyFileStream& stream,
                                               TPressureToElevationResultsInputArray& records,
                                               double Version);
