/*
 * Keeps posted calls in a mutex-guarded first-in, first-out queue and runs them on whichever
 * thread calls RunOne or RunPending.
 */
#include "acquisition/boards/dispatcher.h"

#include <utility>

void TManualDispatcher::Post(std::function<void()> Call) {
  if (!Call) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(Call));
}

bool TManualDispatcher::RunOne() {
  std::function<void()> call;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (calls_.empty()) return false;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  // The lock is already released here, so the call may itself post more calls.
  call();
  return true;
}

std::size_t TManualDispatcher::RunPending(std::size_t Limit) {
  std::size_t n = 0;
  while (n < Limit && RunOne()) ++n;
  return n;
}

std::size_t TManualDispatcher::Pending() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size();
}
