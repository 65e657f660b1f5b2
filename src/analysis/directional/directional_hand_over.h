#pragma once
// The files of selected 3D result rows as the Reflection and Time Series windows take them over.
#include <string>
#include <vector>

#include "analysis/directional/directional_file_list.h"
#include "analysis/directional/directional_records.h"
#include "analysis/shared/open_in.h"

// Captions are the rows' file names; each names the last file of the list with that name, and a
// file is handed over once however many rows name it.
TReflectionHandOver DirectionalReflectionHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions);
TTimeSeriesHandOver DirectionalTimeSeriesHandOver(const TDirectionalInputs& Inputs,
                                                  const std::vector<std::string>& Captions);

// "The items you select must be from the same file" when the captions name more than one file,
// "No items selected" without a caption; empty when they name one file.
std::string OneFileOfCaptions(const std::vector<std::string>& Captions);

// Filtering takes the file of Caption as a band-pass filter: the file, its head lines, its gauges'
// channels (no calibration functions) and sample frequency, and the cut-offs of the last run when
// it band-pass filtered the file.
TSignalHandOver DirectionalFilteringHandOver(const TDirectionalInputs& Inputs,
                                             const std::string& Caption,
                                             const T3DWaveAnalysisResultsInputArray& Records,
                                             const T3DWaveAnalysisResultsOutputArray& Results);

// Show Signal takes the file of Caption: the file, its head lines and sample frequency, its
// gauges' channels and calibration functions joined by ";" in gauge order (the window's own
// texts when the file has no gauge); the window runs the channel, calibration and offset
// handlers.
TSignalHandOver DirectionalShowSignalHandOver(const TDirectionalInputs& Inputs,
                                              const std::string& Caption);
