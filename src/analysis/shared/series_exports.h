#pragma once
// The text exports of the analysis windows' charts: the spectra (bin frequencies, also when drawn
// as stairs) and the series as drawn. Every writer replaces its file only when it is complete.
#include <filesystem>
#include <string>

#include "types/dynamic_arrays.h"

// Writes the points with x moved by half the spacing of the first two when the series is drawn
// as stairs. False, writing nothing, with fewer than two points.
bool ExportSpectrumSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                          const TDynamicVector& Y, bool Stairs);
// Writes the points unchanged (an empty series gives an empty file).
void ExportSeries(const std::filesystem::path& FileName, const TDynamicVector& X,
                  const TDynamicVector& Y);
