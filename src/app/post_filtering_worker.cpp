#include "app/post_filtering_worker.h"

#include <string>

#include "analysis/shared/post_step_protocol.h"
#include "app/post_worker_wait.h"
#include "processing/filtering_worker.h"
#include "types/errors.h"

bool RunFilteringWorker(const TFilteringResultsInputRecord& In, std::string& Warnings) {
  auto worker = MakeWorker<TCalcSingleFileInSeparateThreadFiltering>();
  worker->PassParametersToThread(In);
  if (!StartAndWaitForWorker(*worker, PostRunStopFlag()))
    throw EMarelogError("The post analyses were stopped during the filtering");
  const bool ok = worker->CalcSuccesFull.load();
  std::string error = worker->ErrorStr;
  for (std::size_t at; (at = error.find("\r\r")) != std::string::npos;) error.replace(at, 2, ": ");
  (void)Warnings;  // the filtering refuses what it cannot do; it bounds nothing
  const bool written = worker->FileWritten;
  worker->MarkResultsPicked();
  // The step's output is the stored file: a filtering that stored nothing fails the step, so
  // that a later step is not handed a file that was never written.
  if (!ok) throw EMarelogError(error.empty() ? "The filtering did not succeed" : error);
  if (!In.StoreData) throw EMarelogError("The Filtering project does not store the filtered data");
  if (!written)
    throw EMarelogError("The filtered data of a " + In.FormatDataFile +
                        " data file cannot be stored");
  return true;
}
