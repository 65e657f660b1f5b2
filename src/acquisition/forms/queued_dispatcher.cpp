/*
 * Moves posted calls to the context object's thread through Qt's event queue, and hands the
 * configured NI-DAQmx library file to the binding.
 */
#include "acquisition/forms/queued_dispatcher.h"

#include <QMetaObject>
#include <QSettings>
#include <QtGlobal>
#include <exception>

#include "acquisition/boards/nidaqmx_binding.h"
#include "types/console_text.h"

TQtQueuedDispatcher::TQtQueuedDispatcher(QObject* Context) : FContext(Context) {}

void TQtQueuedDispatcher::Post(std::function<void()> Call) {
  QObject* context = FContext.data();
  if (context == nullptr || !Call) return;
  // OnException is copied at posting time, so a handler set later does not reach calls already
  // queued.
  QMetaObject::invokeMethod(
      context,
      [onException = OnException, call = std::move(Call)] {
        try {
          call();
        } catch (const std::exception& e) {
          if (onException)
            onException(e.what());
          else
            // A board's or library's text may hold control characters: escaped for the log.
            qWarning("Board notification failed: %s", MessageOnOneLine(e.what()).c_str());
        }
      },
      Qt::QueuedConnection);
}

void ReadNIDAQmxLibrarySetting(QSettings& Settings) {
  const QVariant value = Settings.value(QStringLiteral("DataAcquisition/NIDAQmxLibrary"));
  // A missing value passes an empty string, which replaces any file set before.
  SetNIDAQmxLibraryFile(value.isValid() ? value.toString().toStdString() : std::string());
}
