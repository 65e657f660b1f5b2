#pragma once
// The Modify Signals step's worker, kept in a file of its own beside the other data-file steps.
#include <string>

#include "processing/processing_records.h"

// Modifies In.FileName into In.FileName + In.DataFileOutExtension without a thread (the runner
// already waits on this step). True when the file was written; otherwise raises EMarelogError
// with the modification's text.
bool RunModifySignalsWorker(const TModifySignalResultsInputRecord& In, std::string& Warnings);
