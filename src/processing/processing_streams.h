#pragma once
// Project stream form of the per-file settings of signal modification, filtering and pressure to
// elevation. The modify-signals array is always written with its true count and every record.
#include "processing/processing_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_STREAM(MARELOG_STREAM_DECLARATION, TModifySignalResultsInputRecord,
                      TModifySignalResultsInputRecord)
void WriteTModifySignalResultsInputArray(TMyFileStream& stream,
                                         const TModifySignalResultsInputArray& records);
void ReadTModifySignalResultsInputArray(TMyFileStream& stream,
                                        TModifySignalResultsInputArray& records, double Version);
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TFilteringResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TPressureToElevationResultsInput)
