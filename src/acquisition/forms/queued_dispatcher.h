#pragma once
// Board notifications into the Qt event loop: each posted call is queued to the thread of the
// context object and runs there, one at a time, in the order posted. An exception of a call is
// reported through OnException (by default a warning on the log, on one line with its control
// characters escaped) instead of leaving the event loop. Calls still queued when the context is
// destroyed are dropped.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "acquisition/boards/dispatcher.h"

class QSettings;

class TQtQueuedDispatcher : public TNotificationDispatcher {
 public:
  explicit TQtQueuedDispatcher(QObject* Context);
  void Post(std::function<void()> Call) override;

  std::function<void(const std::string& Message)> OnException;

 private:
  QPointer<QObject> FContext;
};

// The NI-DAQmx library file of the settings (group "DataAcquisition", value "NIDAQmxLibrary"),
// given to the binding for its next load.
void ReadNIDAQmxLibrarySetting(QSettings& Settings);
