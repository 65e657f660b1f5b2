#pragma once
// Project stream form of the reflection analysis records, with the older layouts that files of
// earlier versions hold. Readers take the file's version.
#include "analysis/reflection/reflection_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TReflectionAnalysisResultsInput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TReflectionAnalysisIrregularResultsOutput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TReflectionAnalysisRegularResultsOutput)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION,
                             TReflectionAnalysisBichromaticResultsOutput)
