/*
 * Watches the descriptor from termination_signals with a socket notifier and hands each signal
 * taken from it to the callback.
 */
#include "ui/forms/termination_signal_notifier.h"

#include <QSocketNotifier>

#include "types/termination_signals.h"

TTerminationSignalNotifier::TTerminationSignalNotifier(std::function<void(int)> OnSignal,
                                                       QObject* Parent)
    : QObject(Parent), onSignal_(std::move(OnSignal)) {
  const int fd = termination_signals::Install();
  // notifier_ stays null, which is how Installed() reports the failure.
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // One activation may stand for several signals, so take them until 0 says none is left.
    while (const int signal = termination_signals::Take()) {
      if (onSignal_) onSignal_(signal);
    }
  });
}

TTerminationSignalNotifier::~TTerminationSignalNotifier() {
  // The program no longer listens: a later signal ends it as by default.
  termination_signals::RestoreDefaults();
}
