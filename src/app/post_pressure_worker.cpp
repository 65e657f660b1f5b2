/*
 * Refuses a project that stores nothing before any worker exists, then runs the conversion worker
 * and waits for it to end. Its error texts become one line for the exception and its warnings are
 * appended to the caller's string. MarkResultsPicked comes after the last read of the worker's
 * fields.
 */
#include "app/post_pressure_worker.h"

#include <string>

#include "analysis/shared/post_step_protocol.h"
#include "app/post_worker_wait.h"
#include "processing/pressure_worker.h"
#include "types/errors.h"
#include "types/number_text.h"

bool RunPressureToElevationWorker(const TPressureToElevationResultsInputRecord& In,
                                  std::string& Warnings) {
  // Without storing the step would hand a later step a file that was never written.
  if (!In.StoreData)
    throw EMarelogError("The Pressure to Elevation project does not store the elevations");
  auto worker = MakeWorker<TCalcSingleFileInSeparateThreadConvertPressureToElevation>();
  worker->PassParametersToThread(In);
  if (!StartAndWaitForWorker(*worker, PostRunStopFlag()))
    throw EMarelogError("The post analyses were stopped during the conversion");
  const bool ok = worker->CalcSuccesFull.load();
  const bool written = worker->FileWritten;
  // A log line holds one line of text: the blank lines inside a channel's text become ": ".
  const auto oneLine = [](std::string t) {
    // Pairs go first, since the loop below would turn them into two spaces: "a\r\rb\rc" becomes
    // "a: b c".
    for (std::size_t at; (at = t.find("\r\r")) != std::string::npos;) t.replace(at, 2, ": ");
    for (char& c : t)
      if (c == '\r' || c == '\n') c = ' ';
    return t;
  };
  std::string errors = oneLine(worker->ErrorStr);
  // The channels' own texts count only when the worker reports no general error.
  if (worker->ErrorStr.empty()) {
    for (std::size_t i = 0; i < worker->ErrorStrConversion.size(); ++i) {
      if (worker->ErrorStrConversion[i].empty()) continue;
      if (!errors.empty()) errors += " ";
      const std::int32_t no = i < In.Gauge1ChannelNo.size() ? In.Gauge1ChannelNo[i] : 0;
      errors += "Ch: " + IntToStr(no) + ": " + oneLine(worker->ErrorStrConversion[i]);
    }
  }
  // Appended before the throw below, so the caller gets the warnings of a failed conversion too.
  for (const std::string& w : worker->Warnings) {
    if (!Warnings.empty()) Warnings += " ";
    Warnings += w + ".";
  }
  worker->MarkResultsPicked();
  if (!ok || !written)
    throw EMarelogError(errors.empty() ? "The conversion did not succeed" : errors);
  return true;
}
