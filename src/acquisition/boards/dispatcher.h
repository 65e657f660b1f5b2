#pragma once
// How board notifications reach the thread of the object that owns the board: the board layer
// hands every notification to a dispatcher, which runs it later on the owner's thread, one call
// at a time and in the order posted. The forms layer queues the calls into the Qt event loop
// (acquisition/forms/queued_dispatcher.h); tests and step-by-step runs use TManualDispatcher and
// decide when the calls run.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

class TNotificationDispatcher {
 public:
  virtual ~TNotificationDispatcher() = default;
  // Thread-safe: may be called from any thread (a board's clock thread, a driver callback).
  virtual void Post(std::function<void()> Call) = 0;
};

// Keeps posted calls until the owner runs them.
class TManualDispatcher : public TNotificationDispatcher {
 public:
  void Post(std::function<void()> Call) override;
  // Runs the oldest pending call; false when none was pending. An exception of the call passes
  // on to the caller (the call is gone from the queue).
  bool RunOne();
  // Runs calls until none is pending, also those posted meanwhile, at most Limit of them.
  // Returns the number run.
  std::size_t RunPending(std::size_t Limit = 1000000);
  std::size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};
