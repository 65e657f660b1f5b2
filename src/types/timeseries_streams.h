/*
 * Declares how four kinds of wave elevation records go to and from a project stream: the input
 * records and the irregular, regular and bichromatic output records. Each kind has a field table
 * and matching write and read functions, for a single record and for arrays of them. The output
 * kinds have one more array level between the record and the outermost array. Values have to be
 * read back in the order they were written, with the version of the file being read.
 */
#pragma once
// Project stream form of the wave elevation records of the time series analysis. Each record is
// stored field by field in the order of its field table; readers take the file's version.
#include "types/project_stream.h"
#include "types/record_fields.h"
#include "types/timeseries_records.h"

// This specialization has to be declared before any code uses RecordFields for the type; otherwise
// the compiler could instantiate the primary template instead, which the language forbids without
// requiring an error message. The order of the table's entries is the order in the stream, so
// moving or inserting one changes the file layout.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputWaveElevationRecord>();
// Writers take no version, so a caller cannot ask for an older layout; only the readers deal with
// those.
void WriteTTimeSeriesAnalysisResultsInputWaveElevationRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& record);
// Version belongs to the file being read, not to the running program: a wrong value can make the
// reader expect a different set of fields and misplace everything after it.
void ReadTTimeSeriesAnalysisResultsInputWaveElevationRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputWaveElevationRecord& record,
    double Version);
// CalcPerformed is passed in by the caller because the records alone do not carry it as an
// argument of this function. The reader below has no such parameter and works from the stream and
// Version alone.
void WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputWaveElevationArray& records);
void ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputWaveElevationArray& records,
    double Version);

template <>
const TRecordFieldTable<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord>();
void WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& record);
void ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisIrregularResultsOutputWaveElevationRecord& record,
    double Version);
// The inner level takes no CalcPerformed; that flag is a parameter of the outermost array writer
// only.
void WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& records);
void ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh& records,
    double Version);
// The outermost level, whose elements stand for files, unlike the input records, which have a
// single array level.
void WriteTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray& files);
void ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray(
    TMyFileStream& stream, TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray& files,
    double Version);

// The regular results have a record type and table of their own, so a change to the irregular
// table does not carry over to them.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord>();
void WriteTTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& record);
void ReadTTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisRegularResultsOutputWaveElevationRecord& record,
    double Version);
void WriteTTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& records);
void ReadTTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh& records,
    double Version);
void WriteTTimeSeriesAnalysisRegularResultsOutputWaveElevationArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray& files);
// The array is an output parameter, and the stream must stand where the matching writer began.
void ReadTTimeSeriesAnalysisRegularResultsOutputWaveElevationArray(
    TMyFileStream& stream, TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray& files,
    double Version);

// The same three levels again for the bichromatic records: a new field needs an entry in this
// table to take part in the field-by-field storage.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>&
RecordFields<TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord>();
void WriteTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& record);
void ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationRecord& record,
    double Version);
void WriteTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& records);
void ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh& records,
    double Version);
void WriteTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray& files);
// Pairs with the writer above; Version is the same value for every level of one file.
void ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray(
    TMyFileStream& stream, TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray& files,
    double Version);
