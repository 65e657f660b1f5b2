/*
 * Runs one pressure-to-elevation conversion on a worker thread and blocks the caller, polling
 * every 5 ms, until it finishes. Failure leaves as an EMarelogError, so a return always means
 * true.
 */
#include "automation/post_pressure_worker.h"

#include <chrono>
#include <string>
#include <thread>

#include "processing/pressure_worker.h"
#include "types/errors.h"
#include "types/number_text.h"

bool RunPressureToElevationWorker(const TPressureToElevationResultsInputRecord& In) {
  // Without storing the step would hand a later step a file that was never written.
  if (!In.StoreData)
    throw EMarelogError("The Pressure to Elevation project does not store the elevations");
  auto worker = MakeWorker<TCalcSingleFileInSeparateThreadConvertPressureToElevation>();
  worker->PassParametersToThread(In);
  worker->Start();
  while (!worker->IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The outcome is read only once IsFinished has reported true, and copied into locals before
  // MarkResultsPicked.
  const bool ok = worker->CalcSuccesFull.load();
  const bool written = worker->FileWritten;
  std::string errors;
  for (std::size_t i = 0; i < worker->ErrorStrConversion.size(); ++i) {
    if (worker->ErrorStrConversion[i].empty()) continue;
    if (!errors.empty()) errors += "\r";
    // Errors pair with channels by index, and 0 stands in when the channel list is shorter:
    // channels {3, 7} with errors {"", "bad"} give "Ch: 7: bad".
    const std::int32_t no = i < In.Gauge1ChannelNo.size() ? In.Gauge1ChannelNo[i] : 0;
    errors += "Ch: " + IntToStr(no) + ": " + worker->ErrorStrConversion[i];
  }
  worker->MarkResultsPicked();
  // Success without a written file also counts as failure, since a later step may read that file.
  if (!ok || !written)
    throw EMarelogError(errors.empty() ? "The conversion did not succeed" : errors);
  return true;
}
