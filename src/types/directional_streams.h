#pragma once
// Project stream form of the directional analysis records and of the two cylinder records (which
// are stored singly, not in arrays). Readers take the file's version.
#include "types/directional_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, T3DWaveAnalysisResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, T3DWaveAnalysisResultsOutput)
MARELOG_RECORD_STREAM(MARELOG_STREAM_DECLARATION, TCylinderInputRecord, TCylinderInputRecord)
MARELOG_RECORD_STREAM(MARELOG_STREAM_DECLARATION, TCylinderOutputRecord,
                      TCylinderResultsOutputRecord)
