#pragma once
// The files of selected 3D result rows as the Reflection and Time Series windows take them over.
#include <string>
#include <vector>

#include "analysis/directional/directional_file_list.h"
#include "analysis/shared/open_in.h"

// Captions are the rows' file names; each names the last file of the list with that name, and a
// file is handed over once however many rows name it.
TReflectionHandOver DirectionalReflectionHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions);
TTimeSeriesHandOver DirectionalTimeSeriesHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions);
