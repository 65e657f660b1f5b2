#pragma once
// The pacing thread of software-triggered sampling: calls the run's Sample once for every scan
// that falls due, timed on a counter clock.
//
// The thread waits 500 ms, takes the counter as the due count of scan 0, and from then on scan k
// is due at start + k periods (one period rounded to whole counts once, so periods do not add
// up their error). It sleeps to the next due count on an absolute deadline (clock_nanosleep
// with TIMER_ABSTIME on CLOCK_MONOTONIC for the steady clock) instead of spinning, so it needs
// no real-time priority and leaves the processor to others between scans.
//
// Late scans, in one of two ways chosen by the owner:
//   - catch-up (a board whose values belong to their scan number, as the demo board's): after a
//     wake-up it takes every scan that fell due meanwhile, in order, so a stall of the thread
//     (a busy machine, a slow scan) delays scans but loses none. Only when the scans due but not
//     yet taken would fill the whole ring (SoftwareBufferSize rows; the storing and display
//     sides could no longer hold them) is the rate too high: Error 2.
//   - on time (a board read at the moment of the call): a scan whose Sample ends after the next
//     scan's due count, or a wake-up after the next scan fell due, would give a mistimed sample:
//     Error 2, and no further scan is taken.
// A clock of frequency 0 sets Error 5 and no Sample is made. Its owner holds and joins it;
// destruction stops and joins it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "acquisition/run_state.h"

// A monotonic counter: Counter() counts Frequency() per second. The steady clock counts
// nanoseconds of CLOCK_MONOTONIC (frequency 1e9); tests give a clock of their own.
class TPacingClock {
 public:
  virtual ~TPacingClock() = default;
  virtual std::int64_t Frequency() const = 0;
  virtual std::int64_t Counter() = 0;
  // Gives up the processor until the counter reaches Target (or about then; it may return
  // early, on a signal for instance: the caller reads the counter again).
  virtual void SleepUntil(std::int64_t Target) = 0;
};

class TSteadyPacingClock : public TPacingClock {
 public:
  std::int64_t Frequency() const override { return 1'000'000'000; }
  std::int64_t Counter() override;
  void SleepUntil(std::int64_t Target) override;
};

// Scans due at counter value Now for a pacing that started at Start with Period counts a scan:
// floor((Now - Start) / Period) + 1, 0 before the start. Period must be above 0.
std::int64_t ScansDueAt(std::int64_t Start, std::int64_t Period, std::int64_t Now);

class THighPerformanceCounterThread {
 public:
  // Starts the thread at once. Sample is called on the thread, once per due scan; an exception
  // that escapes it ends the run with Error 4. CatchUpLateScans chooses how late scans are met
  // (above).
  // OnBacklog, when given, is called on the thread with the scan about to be taken and the
  // scans due besides it, each time the thread wakes.
  THighPerformanceCounterThread(
      TAcquisitionRunState& FormDataAcquisition, std::function<void()> Sample,
      std::shared_ptr<TPacingClock> Clock = nullptr, bool CatchUpLateScans = true,
      std::function<void(std::int64_t Scan, std::int64_t Backlog)> OnBacklog = nullptr);
  ~THighPerformanceCounterThread();
  THighPerformanceCounterThread(const THighPerformanceCounterThread&) = delete;
  THighPerformanceCounterThread& operator=(const THighPerformanceCounterThread&) = delete;

  // Waits for the thread to end (it ends when Error is set or the test's scans are taken).
  void Join();
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // The counter value at which the scan being taken (or the next one) is due.
  std::int64_t NextDueCount() const { return nextDueCount_.load(std::memory_order_relaxed); }
  double PacingFrequency() const { return pacingFrequency_; }
  std::int64_t CounterFrequency() const { return counterFrequency_; }
  // The most scans that were due but not yet taken at one time (0 when the thread always woke
  // before the next scan fell due).
  std::int64_t LargestBacklog() const { return largestBacklog_.load(std::memory_order_relaxed); }

 private:
  void Execute();
  void InstallCounter(double SampleFrequency);
  bool RunOver() const;
  // Sleeps until the counter reaches Target, waking at least every 20 ms to notice a stop;
  // false when stopped.
  bool SleepUntilCount(std::int64_t Target);
  bool StopSeen() const;
  void NoteBacklog(std::int64_t Scan, std::int64_t Backlog);

  TAcquisitionRunState& FormDataAcquisition;
  std::function<void()> sample_;
  std::function<void(std::int64_t, std::int64_t)> onBacklog_;
  std::shared_ptr<TPacingClock> clock_;
  bool catchUp_ = true;
  double pacingFrequency_ = 0.0;
  std::int64_t counterFrequency_ = 0;
  std::atomic<std::int64_t> nextDueCount_{0};
  std::atomic<std::int64_t> largestBacklog_{0};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
