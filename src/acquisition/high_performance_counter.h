#pragma once
// The pacing thread of software-triggered sampling: calls the run's Sample once per sample
// period, timed on a counter clock, tighter than the millisecond timer can.
//
// The thread waits 500 ms, takes the counter as the first due count, then loops: Sample, wait
// for the next due count (the previous one plus one period rounded to whole counts, so periods
// do not add up their error), until Error is set or the last scan of the test is taken. It
// sleeps while more than 2 ms remain before the due count and spins on the clock for the rest.
// A scan that starts after its due count sets Error 2; a clock of frequency 0 sets Error 5 and
// no Sample is made. The thread tries real-time (SCHED_FIFO) scheduling and goes on without it
// when that is refused. Its owner holds and joins it; destruction stops and joins it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "acquisition/run_state.h"

// A monotonic counter: Counter() counts Frequency() per second. The steady clock counts
// nanoseconds (frequency 1e9); tests give a clock of their own.
class TPacingClock {
 public:
  virtual ~TPacingClock() = default;
  virtual std::int64_t Frequency() const = 0;
  virtual std::int64_t Counter() = 0;
  // Gives up the processor for about Nanoseconds.
  virtual void Sleep(std::int64_t Nanoseconds) = 0;
};

class TSteadyPacingClock : public TPacingClock {
 public:
  std::int64_t Frequency() const override { return 1'000'000'000; }
  std::int64_t Counter() override;
  void Sleep(std::int64_t Nanoseconds) override;
};

class THighPerformanceCounterThread {
 public:
  // Starts the thread at once. Sample is called on the thread, once per period; an exception
  // that escapes it ends the run with Error 4.
  THighPerformanceCounterThread(TAcquisitionRunState& FormDataAcquisition,
                                std::function<void()> Sample,
                                std::shared_ptr<TPacingClock> Clock = nullptr);
  ~THighPerformanceCounterThread();
  THighPerformanceCounterThread(const THighPerformanceCounterThread&) = delete;
  THighPerformanceCounterThread& operator=(const THighPerformanceCounterThread&) = delete;

  // Waits for the thread to end (it ends when Error is set or the test's scans are taken).
  void Join();
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // The counter value at which the next scan is due (read by the Sample callback).
  std::int64_t NextDueCount() const { return nextDueCount_.load(std::memory_order_relaxed); }
  double PacingFrequency() const { return pacingFrequency_; }
  std::int64_t CounterFrequency() const { return counterFrequency_; }
  // Whether real-time scheduling was granted.
  bool RealTime() const { return realTime_.load(std::memory_order_relaxed); }

 private:
  void Execute();
  void InstallCounter(double SampleFrequency);
  bool RunOver() const;
  // Sleeps until the counter reaches Target, in steps that end early on a stop; false when
  // stopped.
  bool SleepUntilCount(std::int64_t Target);
  bool StopSeen() const;

  TAcquisitionRunState& FormDataAcquisition;
  std::function<void()> sample_;
  std::shared_ptr<TPacingClock> clock_;
  double pacingFrequency_ = 0.0;
  std::int64_t counterFrequency_ = 0;
  std::atomic<std::int64_t> nextDueCount_{0};
  std::atomic<bool> realTime_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
