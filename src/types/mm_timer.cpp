#include "types/mm_timer.h"

#include <system_error>

#include "types/errors.h"
#include "types/vector_state.h"

TMMTimer::TMMTimer() = default;

TMMTimer::~TMMTimer() {
  {
    std::unique_lock lock(mutex_);
    if (fEnabled) StopTimer(lock);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TMMTimer::Enabled() const {
  std::lock_guard lock(mutex_);
  return fEnabled;
}

std::int32_t TMMTimer::Interval() const {
  std::lock_guard lock(mutex_);
  return FInterval;
}

TTIMERMode TMMTimer::TimerMode() const {
  std::lock_guard lock(mutex_);
  return fTimermode;
}

std::uint32_t TMMTimer::TimerID() const {
  std::lock_guard lock(mutex_);
  return fwTimerID;
}

void TMMTimer::SetEnabled(bool Value) {
  std::unique_lock lock(mutex_);
  if (Value == fEnabled) return;
  if (Value) {
    StartTimer(lock);  // raises with fEnabled still False
    fEnabled = true;
  } else {
    fEnabled = false;
    StopTimer(lock);
  }
}

void TMMTimer::SetInterval(std::int32_t Value) {
  std::unique_lock lock(mutex_);
  if (Value == FInterval || Value < static_cast<std::int32_t>(fwTimerRes)) return;
  StopTimer(lock);
  FInterval = Value;
  if (fEnabled) {
    try {
      StartTimer(lock);
    } catch (...) {
      fEnabled = false;
      throw;
    }
  }
}

void TMMTimer::SetTimerMode(TTIMERMode Value) {
  std::unique_lock lock(mutex_);
  if (Value == fTimermode) return;
  StopTimer(lock);
  fTimermode = Value;
  if (fEnabled) {
    try {
      StartTimer(lock);
    } catch (...) {
      fEnabled = false;
      throw;
    }
  }
}

void TMMTimer::LaunchThread(std::function<void()> Body) {
  thread_ = std::thread([body = std::move(Body)] {
    ClearUpperVectorState();  // not the drawing state of the thread that starts it
    body();
  });
}

void TMMTimer::StartTimer(std::unique_lock<std::mutex>& lock) {
  if (!thread_.joinable()) {
    try {
      LaunchThread([this] { Run(); });
    } catch (const std::exception& e) {
      throw EMarelogError(std::string("The timer could not be started: ") + e.what());
    }
    if (!thread_.joinable()) throw EMarelogError("The timer could not be started");
  }
  if (++nextID_ == 0) ++nextID_;
  fwTimerID = nextID_;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(FInterval);
  armed_ = true;
  wake_.notify_all();
}

void TMMTimer::StopTimer(std::unique_lock<std::mutex>& lock) {
  armed_ = false;
  wake_.notify_all();
  // A call in flight ends before the timer counts as stopped; from within the call itself the
  // timer is stopped for every later tick.
  if (callbackThread_ != std::this_thread::get_id()) {
    wake_.wait(lock, [this] { return !inCallback_; });
  }
}

void TMMTimer::Run() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!armed_) {
      wake_.wait(lock, [this] { return quit_ || armed_; });
      continue;
    }
    const std::uint32_t id = fwTimerID;
    const auto deadline = deadline_;
    if (wake_.wait_until(lock, deadline, [&] { return quit_ || !armed_ || fwTimerID != id; })) {
      continue;  // stopped or replaced while waiting
    }
    // Due. The identifier check keeps a replaced timer's tick from reaching OnTimer.
    if (!armed_ || fwTimerID != id) continue;
    const bool periodic = fTimermode == TTIMERMode::TIME_PERIODIC;
    if (periodic) {
      // The next deadline after now: ticks missed by a long call are skipped.
      const auto period = std::chrono::milliseconds(FInterval);
      const auto now = std::chrono::steady_clock::now();
      auto next = deadline + period;
      if (next <= now) next += ((now - next) / period + 1) * period;
      deadline_ = next;
    } else {
      armed_ = false;
    }
    if (OnTimer) {
      inCallback_ = true;
      callbackThread_ = std::this_thread::get_id();
      lock.unlock();
      try {
        OnTimer(this);
      } catch (...) {
        // A handler's failure is its own to report; the timer goes on.
      }
      lock.lock();
      inCallback_ = false;
      callbackThread_ = std::thread::id();
      wake_.notify_all();
    }
  }
}
