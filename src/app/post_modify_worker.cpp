/*
 * Runs ModifySignalFile on the calling thread, with progress values that are not read here and a
 * stop flag that stays false, and raises EMarelogError when no file was written.
 */
#include "app/post_modify_worker.h"

#include <atomic>

#include "processing/modify_signals_worker.h"
#include "types/errors.h"
#include "types/main_settings.h"

bool RunModifySignalsWorker(const TModifySignalResultsInputRecord& In, std::string& Warnings) {
  std::atomic<double> read{0.0}, modify{0.0}, save{0.0};
  const std::atomic<bool> stop{false};
  const TModifySignalOutcome r = ModifySignalFile(In, {}, read, modify, save, stop, MainSettings());
  (void)Warnings;
  if (!r.Written)
    throw EMarelogError(r.ErrorStr.empty() ? "The modification did not succeed" : r.ErrorStr);
  return true;
}
