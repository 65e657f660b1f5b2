#pragma once
// The Filtering step's worker, kept in a file of its own: the filtering and time series workers
// name their job texts alike.
#include <string>

#include "processing/processing_records.h"

// Runs the filtering worker on In.FileName to its end. True when the filtered file OutFileName
// was stored; otherwise raises EMarelogError with the worker's text, or with why nothing was
// stored (the project stores no data, or the data file's format cannot be stored).
bool RunFilteringWorker(const TFilteringResultsInputRecord& In, std::string& Warnings);
