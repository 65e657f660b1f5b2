#pragma once
// Project stream form of the directional analysis records. Readers take the file's version.
#include "analysis/directional/directional_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, T3DWaveAnalysisResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, T3DWaveAnalysisResultsOutput)
