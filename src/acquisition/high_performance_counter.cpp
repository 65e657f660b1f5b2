#include "acquisition/high_performance_counter.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::int64_t kStartDelayMs = 500;
constexpr std::int64_t kSpinMs = 2;        // spin for the last 2 ms before a due count
constexpr std::int64_t kSleepStepMs = 20;  // longer sleeps are cut to notice a stop

}  // namespace

std::int64_t TSteadyPacingClock::Counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TSteadyPacingClock::Sleep(std::int64_t Nanoseconds) {
  if (Nanoseconds > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(Nanoseconds));
}

THighPerformanceCounterThread::THighPerformanceCounterThread(
    TAcquisitionRunState& FormDataAcquisition1, std::function<void()> Sample,
    std::shared_ptr<TPacingClock> Clock)
    : FormDataAcquisition(FormDataAcquisition1),
      sample_(std::move(Sample)),
      clock_(Clock ? std::move(Clock) : std::make_shared<TSteadyPacingClock>()) {
  thread_ = std::thread([this] { Execute(); });
}

THighPerformanceCounterThread::~THighPerformanceCounterThread() {
  terminated_.store(true, std::memory_order_release);
  Join();
}

void THighPerformanceCounterThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool THighPerformanceCounterThread::StopSeen() const {
  return terminated_.load(std::memory_order_acquire) ||
         FormDataAcquisition.CurrentError() != acquisition_error::Running;
}

bool THighPerformanceCounterThread::RunOver() const {
  return !FormDataAcquisition.RunTillAbortedByUser &&
         FormDataAcquisition.ReadSampleNo() >= FormDataAcquisition.NumberOfSamples;
}

bool THighPerformanceCounterThread::SleepUntilCount(std::int64_t Target) {
  const std::int64_t step = std::max<std::int64_t>(1, kSleepStepMs * counterFrequency_ / 1000);
  for (;;) {
    if (StopSeen()) return false;
    const std::int64_t left = Target - clock_->Counter();
    if (left <= 0) return true;
    const std::int64_t counts = std::min(left, step);
    clock_->Sleep(static_cast<std::int64_t>(static_cast<double>(counts) * 1e9 /
                                            static_cast<double>(counterFrequency_)));
  }
}

void THighPerformanceCounterThread::Execute() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  realTime_.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0,
                  std::memory_order_relaxed);
  InstallCounter(FormDataAcquisition.SampleFreq);
  // The run ends by Error or by its last scan; nothing is left to wait for after that.
  finished_.store(true, std::memory_order_release);
}

void THighPerformanceCounterThread::InstallCounter(double SampleFrequency) {
  pacingFrequency_ = SampleFrequency;
  counterFrequency_ = clock_->Frequency();
  if (counterFrequency_ <= 0) {
    FormDataAcquisition.RaiseError(acquisition_error::NoPerformanceCounter);
    return;
  }
  // One period in whole counts; a frequency that no count can pace is a pace error.
  const double periodCounts = 1.0 / SampleFrequency * static_cast<double>(counterFrequency_);
  if (!std::isfinite(periodCounts) || !(periodCounts >= 1.0) || periodCounts > 9.2e18) {
    FormDataAcquisition.RaiseError(acquisition_error::PaceError);
    return;
  }
  const auto period = static_cast<std::int64_t>(std::nearbyint(periodCounts));

  if (!SleepUntilCount(clock_->Counter() + kStartDelayMs * counterFrequency_ / 1000)) return;
  std::int64_t due = clock_->Counter();
  nextDueCount_.store(due, std::memory_order_relaxed);
  const std::int64_t spinCounts = kSpinMs * counterFrequency_ / 1000;
  for (;;) {
    try {
      sample_();
    } catch (...) {
      FormDataAcquisition.RaiseError(acquisition_error::HardwareError);
      return;
    }
    // The next due count; an overflow of the sum is a pace error.
    if (__builtin_add_overflow(due, period, &due)) {
      FormDataAcquisition.RaiseError(acquisition_error::PaceError);
      return;
    }
    nextDueCount_.store(due, std::memory_order_relaxed);
    const std::int64_t left = due - clock_->Counter();
    if (left < 0) {
      FormDataAcquisition.RaiseError(acquisition_error::PaceError);  // this scan was late
    } else {
      if (left > spinCounts && !SleepUntilCount(due - spinCounts)) return;
      while (clock_->Counter() <= due) {
      }
    }
    if (StopSeen() || RunOver()) return;
  }
}
