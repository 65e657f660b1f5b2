#include "acquisition/high_performance_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace {

// A counter that moves only when read (one microsecond a read) and when slept on; a test moves
// it to make a scan take long.
class TFakeClock : public TPacingClock {
 public:
  explicit TFakeClock(std::int64_t frequency) : frequency_(frequency) {}
  std::int64_t Frequency() const override { return frequency_; }
  std::int64_t Counter() override { return now_.fetch_add(step()) + step(); }
  void SleepUntil(std::int64_t target) override {
    std::int64_t now = now_.load();
    while (now < target && !now_.compare_exchange_weak(now, target)) {
    }
  }
  void Advance(std::int64_t counts) { now_.fetch_add(counts); }
  std::int64_t Peek() const { return now_.load(); }

 private:
  std::int64_t step() const { return std::max<std::int64_t>(1, frequency_ / 1'000'000); }
  std::int64_t frequency_;
  std::atomic<std::int64_t> now_{1'000'000};
};

struct TPacedRun {
  TAcquisitionRunState state;
  std::shared_ptr<TFakeClock> clock;
  std::atomic<THighPerformanceCounterThread*> thread{nullptr};
  std::mutex m;
  std::vector<std::int64_t> dueCounts, sampleCounts;
  // Called at the start of each Sample with the number of the scan (from 0).
  std::function<void(std::int64_t)> during;

  TPacedRun(double fs, std::int64_t frequency, std::int64_t scans, bool tillAborted = false,
            std::int32_t ringRows = 100)
      : clock(std::make_shared<TFakeClock>(frequency)) {
    state.SampleFreq = fs;
    state.SoftwareBufferSize = ringRows;
    state.NumberOfSamples = scans;
    state.RunTillAbortedByUser = tillAborted;
    state.Error = 0;
  }
  void Run() {
    const std::int64_t start = clock->Peek();
    THighPerformanceCounterThread pacer(
        state,
        [this] {
          EXPECT_TRUE(marelog::testing::StepUntil([this] { return thread.load() != nullptr; },
                                                  [] { std::this_thread::yield(); },
                                                  "the pacer to be known"));
          const std::int64_t scan = state.ReadSampleNo();
          {
            std::lock_guard lock(m);
            dueCounts.push_back(thread.load()->NextDueCount());
            sampleCounts.push_back(clock->Peek());
          }
          if (during) during(scan);
          state.PublishSampleNo(scan + 1);
        },
        clock);
    thread = &pacer;
    pacer.Join();
    EXPECT_TRUE(pacer.Finished());
    largestBacklog = pacer.LargestBacklog();
    thread = nullptr;
    startCount = start;
  }
  std::int64_t startCount = 0;
  std::int64_t largestBacklog = 0;
};

TEST(HighPerformanceCounter, DueCountsOnePeriodApartFromAStartAfterHalfASecond) {
  TPacedRun run(100.0, 10'000'000, 20);
  run.Run();
  EXPECT_EQ(run.state.CurrentError(), 0);
  ASSERT_EQ(run.dueCounts.size(), 20u);
  for (std::size_t i = 1; i < run.dueCounts.size(); ++i) {
    EXPECT_EQ(run.dueCounts[i] - run.dueCounts[i - 1], 100000) << i;
    // Each scan is taken after its due count.
    EXPECT_GT(run.sampleCounts[i], run.dueCounts[i]);
  }
  EXPECT_GE(run.sampleCounts[0] - run.startCount, 5'000'000);
  EXPECT_EQ(run.state.ReadSampleNo(), 20);
}

TEST(HighPerformanceCounter, PeriodRoundedOnceAndAccumulated) {
  // 3 Hz on a 10 MHz counter: 3333333.33 counts, rounded once to 3333333.
  TPacedRun run(3.0, 10'000'000, 4);
  run.Run();
  ASSERT_EQ(run.dueCounts.size(), 4u);
  EXPECT_EQ(run.dueCounts[3] - run.dueCounts[0], 3 * 3333333);
}

// A stall (a slow scan, a busy machine) delays scans but loses none: every scan that fell due
// is taken after it, in order, each with its own due count. Only a backlog that the ring cannot
// hold is the pace error.
TEST(HighPerformanceCounter, ScansThatFellDueDuringAStallAreAllTaken) {
  struct TCase {
    std::int64_t stallCounts;  // the clock jumps this far during scan 2 (period 100000)
    std::int32_t ringRows;
    std::int32_t error;
    std::int64_t scans;  // taken when the thread ends
  };
  const TCase cases[] = {
      {150000, 100, 0, 200},     // 1.5 periods late: caught up
      {4'000'000, 100, 0, 200},  // 40 periods: caught up, the ring holds them
      {9'950'000, 100, 0, 200},  // 98 scans due besides the next: still held
      {10'150'000, 100, 2, 3},   // 100 scans due besides the next: the ring would overflow
      {4'000'000, 30, 2, 3},     // 40 periods with a ring of 30 rows
  };
  for (const TCase& c : cases) {
    TPacedRun run(100.0, 10'000'000, 200, false, c.ringRows);
    run.during = [&](std::int64_t scan) {
      if (scan == 2) run.clock->Advance(c.stallCounts);
    };
    run.Run();
    SCOPED_TRACE(c.stallCounts);
    EXPECT_EQ(run.state.CurrentError(), c.error);
    EXPECT_EQ(run.state.ReadSampleNo(), c.scans);
    ASSERT_EQ(static_cast<std::int64_t>(run.dueCounts.size()), c.scans);
    for (std::size_t i = 1; i < run.dueCounts.size(); ++i) {
      EXPECT_EQ(run.dueCounts[i] - run.dueCounts[i - 1], 100000) << i;
      EXPECT_GT(run.sampleCounts[i], run.dueCounts[i]) << i;  // never before its due count
    }
    if (c.error == 0) {
      EXPECT_GE(run.largestBacklog, c.stallCounts / 100000 - 1);
    }
  }
}

// The real clock: a scan that blocks for 30 ms at 1 kHz leaves about 30 scans due; they are
// taken at once and the test ends with every scan.
TEST(HighPerformanceCounter, SteadyClockCatchesUpAfterABlockedScan) {
  TAcquisitionRunState state;
  state.SampleFreq = 1000;
  state.NumberOfSamples = 200;
  state.SoftwareBufferSize = 1000;
  state.Error = 0;
  THighPerformanceCounterThread pacer(state, [&] {
    const std::int64_t scan = state.ReadSampleNo();
    if (scan == 50) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    state.PublishSampleNo(scan + 1);
  });
  pacer.Join();  // the thread ends by itself after the last scan
  EXPECT_EQ(state.CurrentError(), 0);
  EXPECT_EQ(state.ReadSampleNo(), 200);
  EXPECT_GE(pacer.LargestBacklog(), 28);
}

TEST(HighPerformanceCounter, ScansDueAtCountsWholePeriodsFromTheStart) {
  EXPECT_EQ(ScansDueAt(1000, 10, 999), 0);
  EXPECT_EQ(ScansDueAt(1000, 10, 1000), 1);
  EXPECT_EQ(ScansDueAt(1000, 10, 1009), 1);
  EXPECT_EQ(ScansDueAt(1000, 10, 1010), 2);
  EXPECT_EQ(ScansDueAt(0, 100000, 9'999'999), 100);
}

TEST(HighPerformanceCounter, NoCounterGivesError5AndNoScan) {
  TPacedRun run(100.0, 0, 10);
  run.Run();
  EXPECT_EQ(run.state.CurrentError(), 5);
  EXPECT_TRUE(run.dueCounts.empty());
}

TEST(HighPerformanceCounter, RunsPastTheCountUntilStoppedWhenRunTillAborted) {
  TPacedRun run(1000.0, 10'000'000, 5, true);
  run.during = [&](std::int64_t scan) {
    if (scan == 49) run.state.RaiseError(1);  // the user's stop during scan 50
  };
  run.Run();
  EXPECT_EQ(run.state.CurrentError(), 1);
  EXPECT_EQ(run.state.ReadSampleNo(), 50);
}

TEST(HighPerformanceCounter, FailuresAreStopCodes) {
  {
    TPacedRun run(100.0, 10'000'000, 10);
    run.during = [](std::int64_t scan) {
      if (scan == 1) throw std::runtime_error("board gone");
    };
    run.Run();
    EXPECT_EQ(run.state.CurrentError(), 4);
  }
  // No frequency that whole counts can pace.
  for (const double fs : {0.0, -5.0, 2e7}) {
    TPacedRun run(fs, 10'000'000, 10);
    run.Run();
    EXPECT_EQ(run.state.CurrentError(), 2) << fs;
    EXPECT_TRUE(run.dueCounts.empty());
  }
}

// A stop set during the start delay ends the thread without a scan; the real clock is used.
TEST(HighPerformanceCounter, StopDuringTheStartDelay) {
  TAcquisitionRunState state;
  state.SampleFreq = 100;
  state.NumberOfSamples = 10;
  state.Error = 0;
  std::atomic<int> scans{0};
  THighPerformanceCounterThread pacer(state, [&] { ++scans; });
  state.RaiseError(1);
  pacer.Join();
  EXPECT_EQ(scans, 0);
  EXPECT_EQ(pacer.CounterFrequency(), 1'000'000'000);
}

}  // namespace
