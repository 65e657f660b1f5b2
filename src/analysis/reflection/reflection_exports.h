#pragma once
// The text exports of the Reflection Analysis window's charts for the selected file: the spectra
// (bin frequencies, also when drawn as stairs), the series as drawn, the individual waves and the
// WAF correction file. Every writer replaces its file only when it is complete.
#include <cstdint>
#include <filesystem>
#include <string>

#include "types/dynamic_arrays.h"
#include "types/reflection_records.h"

// Writes the points with x moved by half the spacing of the first two when the series is drawn
// as stairs. False, writing nothing, with fewer than two points.
bool ExportSpectrumSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                          const TDynamicVector& Y, bool Stairs);
// Writes the points unchanged (an empty series gives an empty file).
void ExportSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                  const TDynamicVector& Y);

// The individual waves of file Selected, one line per wave with its six values: checked first,
// so nothing is written (false) when no file is selected or the file has no time-domain result.
bool ExportIndividualWaves(const std::filesystem::path& FileName,
                           const TReflectionAnalysisIrregularResultsOutputArray& Results,
                           std::int32_t Selected);
