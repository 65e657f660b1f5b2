#pragma once
// The termination signals (SIGTERM, SIGINT, SIGHUP) in the event loop: the handlers of
// termination_signals write into their pipe, and this object calls OnSignal on the GUI thread
// for every signal read from it.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignalNotifier : public QObject {
 public:
  explicit TTerminationSignalNotifier(std::function<void(int Signal)> OnSignal,
                                      QObject* Parent = nullptr);
  ~TTerminationSignalNotifier() override;
  TTerminationSignalNotifier(const TTerminationSignalNotifier&) = delete;
  TTerminationSignalNotifier& operator=(const TTerminationSignalNotifier&) = delete;
  // False when the signals could not be installed (they keep their default action).
  bool Installed() const { return notifier_ != nullptr; }

 private:
  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};
