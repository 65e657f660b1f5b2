#pragma once
// The text exports of the Reflection Analysis window's charts for the selected file. The spectra
// and series as drawn are the shared exports of series_exports.h.
#include <cstdint>
#include <filesystem>

#include "analysis/reflection/reflection_records.h"
#include "analysis/shared/series_exports.h"

// The individual waves of file Selected, one line per wave with its six values: checked first,
// so nothing is written (false) when no file is selected or the file has no time-domain result.
bool ExportIndividualWaves(const std::filesystem::path& FileName,
                           const TReflectionAnalysisIrregularResultsOutputArray& Results,
                           std::int32_t Selected);
