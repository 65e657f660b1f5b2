#include "acquisition/high_performance_counter.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "types/vector_state.h"

namespace {

constexpr std::int64_t kStartDelayMs = 500;
constexpr std::int64_t kSleepStepMs = 20;  // longer sleeps are cut to notice a stop

}  // namespace

std::int64_t TSteadyPacingClock::Counter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void TSteadyPacingClock::SleepUntil(std::int64_t Target) {
  if (Target <= 0) return;
  timespec due{};
  due.tv_sec = static_cast<time_t>(Target / 1'000'000'000);
  due.tv_nsec = static_cast<long>(Target % 1'000'000'000);
  // An absolute deadline: a late wake-up does not push the following deadlines back.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

std::int64_t ScansDueAt(std::int64_t Start, std::int64_t Period, std::int64_t Now) {
  if (Now < Start || Period <= 0) return 0;
  return (Now - Start) / Period + 1;
}

THighPerformanceCounterThread::THighPerformanceCounterThread(
    TAcquisitionRunState& FormDataAcquisition1, std::function<void()> Sample,
    std::shared_ptr<TPacingClock> Clock, bool CatchUpLateScans,
    std::function<void(std::int64_t, std::int64_t)> OnBacklog)
    : FormDataAcquisition(FormDataAcquisition1),
      sample_(std::move(Sample)),
      onBacklog_(std::move(OnBacklog)),
      clock_(Clock ? std::move(Clock) : std::make_shared<TSteadyPacingClock>()),
      catchUp_(CatchUpLateScans) {
  thread_ = std::thread([this] {
    ClearUpperVectorState();  // not the drawing state of the thread that starts it
    Execute();
  });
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

void THighPerformanceCounterThread::NoteBacklog(std::int64_t Scan, std::int64_t Backlog) {
  if (onBacklog_) onBacklog_(Scan, Backlog);
  if (Backlog > largestBacklog_.load(std::memory_order_relaxed)) {
    largestBacklog_.store(Backlog, std::memory_order_relaxed);
  }
}

bool THighPerformanceCounterThread::SleepUntilCount(std::int64_t Target) {
  const std::int64_t step = std::max<std::int64_t>(1, kSleepStepMs * counterFrequency_ / 1000);
  for (;;) {
    if (StopSeen()) return false;
    const std::int64_t now = clock_->Counter();
    if (now >= Target) return true;
    clock_->SleepUntil(Target - now > step ? now + step : Target);
  }
}

void THighPerformanceCounterThread::Execute() {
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
  // Scans due but not taken that the ring could no longer hold.
  const std::int64_t ringRows = std::max<std::int64_t>(1, FormDataAcquisition.SoftwareBufferSize);

  if (!SleepUntilCount(clock_->Counter() + kStartDelayMs * counterFrequency_ / 1000)) return;
  const std::int64_t start = clock_->Counter();
  std::int64_t taken = 0;  // scans this thread has taken; scan k is due at start + k periods
  for (;;) {
    std::int64_t due = ScansDueAt(start, period, clock_->Counter());
    if (!FormDataAcquisition.RunTillAbortedByUser) {
      due = std::min(due, std::max<std::int64_t>(FormDataAcquisition.NumberOfSamples, 1));
    }
    const std::int64_t backlog = due - taken - 1;  // scans due besides the one being taken
    NoteBacklog(taken, backlog);
    // The ring would overflow; or, on time, the scan being taken is a period late or more.
    if (backlog >= ringRows || (!catchUp_ && backlog > 0)) {
      FormDataAcquisition.RaiseError(acquisition_error::PaceError);
      return;
    }
    while (taken < due) {
      std::int64_t dueCount = 0;
      if (__builtin_mul_overflow(taken, period, &dueCount) ||
          __builtin_add_overflow(dueCount, start, &dueCount)) {
        FormDataAcquisition.RaiseError(acquisition_error::PaceError);
        return;
      }
      nextDueCount_.store(dueCount, std::memory_order_relaxed);
      try {
        sample_();
      } catch (...) {
        FormDataAcquisition.RaiseError(acquisition_error::HardwareError);
        return;
      }
      ++taken;
      if (StopSeen() || RunOver()) return;
    }
    if (!FormDataAcquisition.RunTillAbortedByUser && taken >= FormDataAcquisition.NumberOfSamples) {
      return;  // every scan of the test was handed to Sample
    }
    // The next scan's due count; an overflow of it is a pace error.
    std::int64_t next = 0;
    if (__builtin_mul_overflow(taken, period, &next) ||
        __builtin_add_overflow(next, start, &next)) {
      FormDataAcquisition.RaiseError(acquisition_error::PaceError);
      return;
    }
    nextDueCount_.store(next, std::memory_order_relaxed);
    if (!catchUp_) {
      // The scan just taken ended after the next one fell due: that one would start late.
      const std::int64_t now = clock_->Counter();
      if (now > next) {
        NoteBacklog(taken, ScansDueAt(start, period, now) - taken - 1);
        FormDataAcquisition.RaiseError(acquisition_error::PaceError);
        return;
      }
    }
    if (!SleepUntilCount(next)) return;
  }
}
