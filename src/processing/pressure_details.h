#pragma once
// The per-file details grid of the Pressure to Elevation window: the Filtering window's codes
// (head lines, channels, sample frequency, calibration functions, offsets) and the water depths
// (11) and transducer elevations (18), both lists of numbers per file. Apply checks every row
// before it stores anything.
#include <cstdint>
#include <string>
#include <vector>

#include "processing/filtering_details.h"
#include "processing/pressure_run.h"

inline constexpr std::int32_t dvWaterDepth = 11;
inline constexpr std::int32_t dvElevationPressure = 18;

std::vector<std::string> PressureDetailsCells(const TPressureModel& M, std::int32_t DetailsVar);
std::string NormalisePressureDetailsCell(std::int32_t DetailsVar, const std::string& Cell);
TBatchDetailsApply ApplyPressureDetails(TPressureModel& M, std::int32_t DetailsVar,
                                        const std::vector<std::string>& Cells);
// The object name of the edit a code's result goes into, and of the label giving its title.
const char* PressureDetailsEdit(std::int32_t DetailsVar);
const char* PressureDetailsLabel(std::int32_t DetailsVar);
