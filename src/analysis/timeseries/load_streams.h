#pragma once
// Project stream form of the force, force-and-moment and run-up records of the time series
// analysis. No field is gated by version; readers take the file's version for its float and string
// forms.
#include "analysis/timeseries/load_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TTimeSeriesAnalysisResultsInputForce)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DECLARATION, TTimeSeriesAnalysisResultsOutputForce)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TTimeSeriesAnalysisResultsInputForceMoment)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION,
                             TTimeSeriesAnalysisResultsOutputForceMoment)
MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION, TTimeSeriesAnalysisResultsInputRunUpDown)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DECLARATION,
                                TTimeSeriesAnalysisResultsOutputRunUpDown)
