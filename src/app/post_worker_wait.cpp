#include "app/post_worker_wait.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
struct TWorkerEnd {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Ended = false;
};
}  // namespace

bool StartAndWaitForWorker(TWorkerThread& Worker, const std::atomic<bool>* Stop) {
  // Shared with the callback, which the worker keeps.
  auto end = std::make_shared<TWorkerEnd>();
  Worker.SetOnFinished([end] {
    {
      std::lock_guard<std::mutex> lock(end->Mutex);
      end->Ended = true;
    }
    end->Changed.notify_all();
  });
  Worker.Start();
  bool stopped = false;
  std::unique_lock<std::mutex> lock(end->Mutex);
  // The worker sets its end before it calls OnFinished: the end is what the loop asks.
  while (!Worker.IsFinished()) {
    if (!stopped && Stop != nullptr && Stop->load()) {
      // The stop of the worker protocol; the owner's pointer sets ResultsPicked when it goes.
      Worker.Terminate();
      Worker.StopWhenPossible.store(true);
      stopped = true;
    }
    end->Changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return end->Ended; });
  }
  return !stopped;
}
