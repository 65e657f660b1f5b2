#pragma once
// The Pressure to Elevation step's worker, kept in a file of its own beside the other data-file
// steps.
#include <string>

#include "processing/processing_records.h"

// Runs the pressure to elevation worker on In.FileName to its end. True when the elevation file
// OutFileName was stored; otherwise raises EMarelogError with each failed channel's text, or
// with why nothing was stored (the project stores no data).
bool RunPressureToElevationWorker(const TPressureToElevationResultsInputRecord& In,
                                  std::string& Warnings);
