#pragma once
// The post-analysis steps of the components that turn a data file into a new data file (Modify
// Signals, Filtering, Pressure to Elevation): each reads the step project's one input record, runs
// its worker call on the step's input file (the program registers the component's worker, tests
// a stub) and hands the written file on to the next step.
#include <functional>
#include <string>

#include "analysis/shared/post_step_protocol.h"
#include "processing/processing_records.h"

// The worker calls of the data-file kinds: each runs the component's worker on the record's file
// to its end and returns its CalcSuccesFull. They write their output file (Modify Signals:
// FileName followed by DataFileOutExtension; Filtering and Pressure to Elevation: OutFileName)
// and add what the user must know of a file that was written (bounds applied to its result) to
// Warnings, one line each.
using TModifySignalsWorker =
    std::function<bool(const TModifySignalResultsInputRecord& In, std::string& Warnings)>;
using TFilteringWorker =
    std::function<bool(const TFilteringResultsInputRecord& In, std::string& Warnings)>;
using TPressureToElevationWorker =
    std::function<bool(const TPressureToElevationResultsInputRecord& In, std::string& Warnings)>;

TPostStepKind ModifySignalsStepKind(TModifySignalsWorker Worker);              // 6
TPostStepKind FilteringStepKind(TFilteringWorker Worker);                      // 7
TPostStepKind PressureToElevationStepKind(TPressureToElevationWorker Worker);  // 8
