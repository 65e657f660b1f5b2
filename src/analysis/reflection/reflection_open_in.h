#pragma once
// The hand-over of the Reflection Analysis window's selected files to another component: the
// values each target gets from the window's inputs and records.
#include <cstdint>
#include <vector>

#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_records.h"
#include "analysis/shared/open_in.h"

// Show Signal and Filtering.
TSignalHandOver BuildSignalHandOver(
    const TReflectionInputs& In, std::int32_t File,
    const TReflectionAnalysisResultsInputArray& Records,
    const TReflectionAnalysisIrregularResultsOutputArray& Irregular);

// The water depth handed over is that at the time-domain output position (depth at gauge 1
// minus slope times the coordinate of the file's input record).
TTimeSeriesHandOver BuildTimeSeriesHandOver(const TReflectionInputs& In,
                                            const std::vector<std::int32_t>& SelectedFiles,
                                            const TReflectionAnalysisResultsInputArray& Records);

// 3D Wave Analysis: the files with their own test parameters and the depth at gauge 1.
T3DHandOver Build3DHandOver(const TReflectionInputs& In,
                            const std::vector<std::int32_t>& SelectedFiles);
