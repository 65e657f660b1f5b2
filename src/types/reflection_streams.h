/*
 * Declares one parallel set of stream functions for each of four record types: the analysis input
 * and the irregular, regular and bichromatic outputs. A set pairs a field table, found through
 * RecordFields by record type, with a writer and reader for one record and for an array. Writers
 * take no version, so the caller cannot ask for an older layout; readers need the version of the
 * file being read. Whatever a writer puts on the stream, its reader has to take off in the same
 * order.
 */
#pragma once
// Project stream form of the reflection analysis records, with the older layouts that files of
// earlier versions hold. Readers take the file's version.
#include "types/project_stream.h"
#include "types/record_fields.h"
#include "types/reflection_records.h"

// An explicit specialisation must be declared before its first use in a source file, so code that
// asks for this table has to include this header first.
template <>
const TRecordFieldTable<TReflectionAnalysisResultsInputRecord>&
RecordFields<TReflectionAnalysisResultsInputRecord>();
void WriteTReflectionAnalysisResultsInputRecord(
    TMyFileStream& stream, const TReflectionAnalysisResultsInputRecord& record);
// Version is that of the file, not of the running program: with too new a version the reader would
// expect fields that an older file does not hold.
void ReadTReflectionAnalysisResultsInputRecord(TMyFileStream& stream,
                                               TReflectionAnalysisResultsInputRecord& record,
                                               double Version);
// CalcPerformed goes to the writer only; the matching reader has just the stream and Version to go
// by.
void WriteTReflectionAnalysisResultsInputArray(TMyFileStream& stream, bool CalcPerformed,
                                               const TReflectionAnalysisResultsInputArray& records);
// FindReusableResults compares file identity and result version exactly, so a value altered
// between writing and reading makes the file be analysed again.
void ReadTReflectionAnalysisResultsInputArray(TMyFileStream& stream,
                                              TReflectionAnalysisResultsInputArray& records,
                                              double Version);

template <>
const TRecordFieldTable<TReflectionAnalysisIrregularResultsOutputRecord>&
RecordFields<TReflectionAnalysisIrregularResultsOutputRecord>();
void WriteTReflectionAnalysisIrregularResultsOutputRecord(
    TMyFileStream& stream, const TReflectionAnalysisIrregularResultsOutputRecord& record);
void ReadTReflectionAnalysisIrregularResultsOutputRecord(
    TMyFileStream& stream, TReflectionAnalysisIrregularResultsOutputRecord& record, double Version);
void WriteTReflectionAnalysisIrregularResultsOutputArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TReflectionAnalysisIrregularResultsOutputArray& records);
void ReadTReflectionAnalysisIrregularResultsOutputArray(
    TMyFileStream& stream, TReflectionAnalysisIrregularResultsOutputArray& records, double Version);

template <>
const TRecordFieldTable<TReflectionAnalysisRegularResultsOutputRecord>&
RecordFields<TReflectionAnalysisRegularResultsOutputRecord>();
void WriteTReflectionAnalysisRegularResultsOutputRecord(
    TMyFileStream& stream, const TReflectionAnalysisRegularResultsOutputRecord& record);
void ReadTReflectionAnalysisRegularResultsOutputRecord(
    TMyFileStream& stream, TReflectionAnalysisRegularResultsOutputRecord& record, double Version);
void WriteTReflectionAnalysisRegularResultsOutputArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TReflectionAnalysisRegularResultsOutputArray& records);
void ReadTReflectionAnalysisRegularResultsOutputArray(
    TMyFileStream& stream, TReflectionAnalysisRegularResultsOutputArray& records, double Version);

template <>
const TRecordFieldTable<TReflectionAnalysisBichromaticResultsOutputRecord>&
RecordFields<TReflectionAnalysisBichromaticResultsOutputRecord>();
void WriteTReflectionAnalysisBichromaticResultsOutputRecord(
    TMyFileStream& stream, const TReflectionAnalysisBichromaticResultsOutputRecord& record);
void ReadTReflectionAnalysisBichromaticResultsOutputRecord(
    TMyFileStream& stream, TReflectionAnalysisBichromaticResultsOutputRecord& record,
    double Version);
void WriteTReflectionAnalysisBichromaticResultsOutputArray(
    TMyFileStream& stream, bool CalcPerformed,
    const TReflectionAnalysisBichromaticResultsOutputArray& records);
void ReadTReflectionAnalysisBichromaticResultsOutputArray(
    TMyFileStream& stream, TReflectionAnalysisBichromaticResultsOutputArray& records,
    double Version);
