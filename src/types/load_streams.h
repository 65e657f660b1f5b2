/*
 * Declares how six record types pass to and from a project stream: each has a field table
 * specialization, a write and read pair for one record, and a pair for its array. The output force
 * and run-up types have a further pair for an ArrayCh type between those two. The calls work on
 * the stream the caller hands in and return nothing, so data has to be read back in the order it
 * was written, with the matching function for each type.
 */
#pragma once
// Project stream form of the force, force-and-moment and run-up records of the time series
// analysis. No field is gated by version; readers take the file's version for its float and string
// forms.
#include "types/load_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

// An explicit specialization must be declared before anything uses RecordFields for this type;
// otherwise the compiler could instantiate the primary template and the program would be
// ill-formed, possibly with no diagnostic. It is not inline, so exactly one source file may define
// it. The table comes back by const reference, so it has to outlive the call.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputForceRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputForceRecord>();
void WriteTTimeSeriesAnalysisResultsInputForceRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputForceRecord& record);
// Fills a record the caller already owns. Version is passed in rather than taken from the record,
// so nested reads must hand down the same value.
void ReadTTimeSeriesAnalysisResultsInputForceRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceRecord& record, double Version);
// CalcPerformed is an argument of the array writer only. The single-record writer has no such
// flag, so a caller using it directly gets no choice based on the calculation state.
void WriteTTimeSeriesAnalysisResultsInputForceArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputForceArray& records);
// The reader has no CalcPerformed argument, so its caller cannot tell it which value was used when
// writing.
void ReadTTimeSeriesAnalysisResultsInputForceArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceArray& records, double Version);

template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputForceRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputForceRecord>();
void WriteTTimeSeriesAnalysisResultsOutputForceRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceRecord& record);
void ReadTTimeSeriesAnalysisResultsOutputForceRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceRecord& record, double Version);
// This level takes no CalcPerformed, unlike the Array writer below, so a decision that depends on
// the flag has to be made before calling it.
void WriteTTimeSeriesAnalysisResultsOutputForceArrayCh(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceArrayCh& records);
void ReadTTimeSeriesAnalysisResultsOutputForceArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceArrayCh& records, double Version);
void WriteTTimeSeriesAnalysisResultsOutputForceArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputForceArray& files);
// Uses the Array type, not ArrayCh; the two readers are not interchangeable, as each matches its
// own writer.
void ReadTTimeSeriesAnalysisResultsOutputForceArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceArray& files, double Version);

template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputForceMomentRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputForceMomentRecord>();
void WriteTTimeSeriesAnalysisResultsInputForceMomentRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputForceMomentRecord& record);
void ReadTTimeSeriesAnalysisResultsInputForceMomentRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceMomentRecord& record,
    double Version);
void WriteTTimeSeriesAnalysisResultsInputForceMomentArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& records);
void ReadTTimeSeriesAnalysisResultsInputForceMomentArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputForceMomentArray& records,
    double Version);

template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputForceMomentRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputForceMomentRecord>();
void WriteTTimeSeriesAnalysisResultsOutputForceMomentRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputForceMomentRecord& record);
void ReadTTimeSeriesAnalysisResultsOutputForceMomentRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceMomentRecord& record,
    double Version);
// Force-and-moment output has no ArrayCh pair, unlike output force and output run-up, so code
// copied from those types needs one level fewer here.
void WriteTTimeSeriesAnalysisResultsOutputForceMomentArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputForceMomentArray& records);
void ReadTTimeSeriesAnalysisResultsOutputForceMomentArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputForceMomentArray& records,
    double Version);

template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsInputRunUpDownRecord>&
RecordFields<TTimeSeriesAnalysisResultsInputRunUpDownRecord>();
void WriteTTimeSeriesAnalysisResultsInputRunUpDownRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsInputRunUpDownRecord& record);
void ReadTTimeSeriesAnalysisResultsInputRunUpDownRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputRunUpDownRecord& record, double Version);
void WriteTTimeSeriesAnalysisResultsInputRunUpDownArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& records);
void ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsInputRunUpDownArray& records, double Version);

// Input and output run-up records are separate types with separate tables, so a field change in
// one does not carry over to the other.
template <>
const TRecordFieldTable<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>&
RecordFields<TTimeSeriesAnalysisResultsOutputRunUpDownRecord>();
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownRecord(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputRunUpDownRecord& record);
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownRecord(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownRecord& record, double Version);
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownArrayCh(
    TMyFileStream& stream, const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& records);
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownArrayCh(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& records,
    double Version);
// The flag comes before the data here as in the other array writers, and bool accepts implicit
// conversions from numbers and pointers, so check the argument when adding a call.
void WriteTTimeSeriesAnalysisResultsOutputRunUpDownArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TTimeSeriesAnalysisResultsOutputRunUpDownArray& files);
void ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray(
    TMyFileStream& stream, TTimeSeriesAnalysisResultsOutputRunUpDownArray& files, double Version);
