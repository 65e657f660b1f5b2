#pragma once
// Project stream form of the wave elevation records of the time series analysis. Each record is
// stored field by field in the order of its field table; readers take the file's version.
#include "analysis/timeseries/timeseries_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_ARRAY_STREAMS(MARELOG_STREAM_DECLARATION,
                             TTimeSeriesAnalysisResultsInputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DECLARATION,
                                TTimeSeriesAnalysisIrregularResultsOutputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DECLARATION,
                                TTimeSeriesAnalysisRegularResultsOutputWaveElevation)
MARELOG_PER_FILE_RECORD_STREAMS(MARELOG_STREAM_DECLARATION,
                                TTimeSeriesAnalysisBichromaticResultsOutputWaveElevation)
