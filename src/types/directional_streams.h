#pragma once
// Project stream form of the directional analysis records and of the two cylinder records (which
// are stored singly, not in arrays). Readers take the file's version.
#include "types/directional_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

template <>
const TRecordFieldTable<T3DWaveAnalysisResultsInputRecord>&
RecordFields<T3DWaveAnalysisResultsInputRecord>();
void WriteT3DWaveAnalysisResultsInputRecord(TMyFileStream& stream,
                                            const T3DWaveAnalysisResultsInputRecord& record);
void ReadT3DWaveAnalysisResultsInputRecord(TMyFileStream& stream,
                                           T3DWaveAnalysisResultsInputRecord& record,
                                           double Version);
void WriteT3DWaveAnalysisResultsInputArray(TMyFileStream& stream, bool CalcPerformed,
                                           const T3DWaveAnalysisResultsInputArray& records);
void ReadT3DWaveAnalysisResultsInputArray(TMyFileStream& stream,
                                          T3DWaveAnalysisResultsInputArray& records,
                                          double Version);

template <>
const TRecordFieldTable<T3DWaveAnalysisResultsOutputRecord>&
RecordFields<T3DWaveAnalysisResultsOutputRecord>();
void WriteT3DWaveAnalysisResultsOutputRecord(TMyFileStream& stream,
                                             const T3DWaveAnalysisResultsOutputRecord& record);
void ReadT3DWaveAnalysisResultsOutputRecord(TMyFileStream& stream,
                                            T3DWaveAnalysisResultsOutputRecord& record,
                                            double Version);
void WriteT3DWaveAnalysisResultsOutputArray(TMyFileStream& stream, bool CalcPerformed,
                                            const T3DWaveAnalysisResultsOutputArray& records);
void ReadT3DWaveAnalysisResultsOutputArray(TMyFileStream& stream,
                                           T3DWaveAnalysisResultsOutputArray& records,
                                           double Version);

template <>
const TRecordFieldTable<TCylinderInputRecord>& RecordFields<TCylinderInputRecord>();
void WriteTCylinderInputRecord(TMyFileStream& stream, const TCylinderInputRecord& record);
void ReadTCylinderInputRecord(TMyFileStream& stream, TCylinderInputRecord& record, double Version);

template <>
const TRecordFieldTable<TCylinderResultsOutputRecord>& RecordFields<TCylinderResultsOutputRecord>();
void WriteTCylinderOutputRecord(TMyFileStream& stream, const TCylinderResultsOutputRecord& record);
void ReadTCylinderOutputRecord(TMyFileStream& stream, TCylinderResultsOutputRecord& record,
                               double Version);
