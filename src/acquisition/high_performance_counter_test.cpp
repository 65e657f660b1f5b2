#include "acquisition/high_performance_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A counter that moves only when read (one microsecond a read, so that spinning ends) and when
// slept on; a test moves it to make a scan take long.
class TFakeClock : public TPacingClock {
 public:
  explicit TFakeClock(std::int64_t frequency) : frequency_(frequency) {}
  std::int64_t Frequency() const override { return frequency_; }
  std::int64_t Counter() override { return now_.fetch_add(step()) + step(); }
  void Sleep(std::int64_t ns) override {
    now_.fetch_add(static_cast<std::int64_t>(static_cast<double>(ns) * frequency_ / 1e9));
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

  TPacedRun(double fs, std::int64_t frequency, std::int64_t scans, bool tillAborted = false)
      : clock(std::make_shared<TFakeClock>(frequency)) {
    state.SampleFreq = fs;
    state.NumberOfSamples = scans;
    state.RunTillAbortedByUser = tillAborted;
    state.Error = 0;
  }
  void Run() {
    const std::int64_t start = clock->Peek();
    THighPerformanceCounterThread pacer(
        state,
        [this] {
          while (thread.load() == nullptr) std::this_thread::yield();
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
    thread = nullptr;
    startCount = start;
  }
  std::int64_t startCount = 0;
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

TEST(HighPerformanceCounter, AScanLongerThanAPeriodIsAPaceError) {
  TPacedRun run(100.0, 10'000'000, 1000);
  run.during = [&](std::int64_t scan) {
    if (scan == 2) run.clock->Advance(150000);
  };
  run.Run();
  EXPECT_EQ(run.state.CurrentError(), 2);
  EXPECT_EQ(run.state.ReadSampleNo(), 3);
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
