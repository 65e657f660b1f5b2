/*
 * Exercises the wait for a worker thread from both ends, by a raised stop flag and by the worker
 * finishing, and the scoping of the run's stop flag. The worker here polls for a stop until its
 * time is up and reports through atomics, because the test thread reads them while the body may
 * still be running.
 */
#include "app/post_worker_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "analysis/shared/post_step_protocol.h"

namespace {

using namespace std::chrono_literals;

// A body that runs until it is asked to stop, or ends by itself after Length when Length is
// given; it notes how it ended.
class TLongWorker : public TWorkerThread {
 public:
  explicit TLongWorker(std::chrono::milliseconds Length) : length_(Length) {}
  std::atomic<bool> Entered{false};
  std::atomic<bool> EndedByStop{false};

 protected:
  void CalcSingleFile() override {
    Entered.store(true);
    const auto end = std::chrono::steady_clock::now() + length_;
    while (std::chrono::steady_clock::now() < end) {
      if (StopRequested()) {
        EndedByStop.store(true);
        break;
      }
      // The short sleep bounds how late a stop is noticed, about 1 ms.
      std::this_thread::sleep_for(1ms);
    }
    CalcSuccesFull.store(!EndedByStop.load());
  }

 private:
  std::chrono::milliseconds length_;
};

// Waits for Condition until a generous deadline; true when it held.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PostWorkerWait, AStopEndsTheWaitAndStopsTheWorker) {
  // The worker would run for two minutes; the stop must end the wait long before.
  auto worker = MakeWorker<TLongWorker>(std::chrono::milliseconds(120s));
  std::atomic<bool> stop{false};
  // Declared after worker and stop, so it is destroyed first: a future from std::async blocks
  // until its task ends, which keeps both references valid even when an assertion returns early.
  auto wait = std::async(std::launch::async, [&] { return StartAndWaitForWorker(*worker, &stop); });
  // EndedByStop is set only inside the body's loop, so the stop is raised once the body has been
  // entered.
  ASSERT_TRUE(Eventually([&] { return worker->Entered.load(); }));
  stop.store(true);
  // 60 s is half the worker's 120 s, so a wait that is ready by then cannot owe it to the worker's
  // own end.
  ASSERT_EQ(wait.wait_for(60s), std::future_status::ready) << "the stop did not end the wait";
  EXPECT_FALSE(wait.get());
  EXPECT_TRUE(worker->EndedByStop.load());
  EXPECT_TRUE(worker->IsFinished());
}

TEST(PostWorkerWait, AWorkerThatEndsByItselfEndsTheWait) {
  const std::atomic<bool> notStopped{false};
  for (const std::atomic<bool>* stop :
       {static_cast<const std::atomic<bool>*>(nullptr), &notStopped}) {
    auto worker = MakeWorker<TLongWorker>(std::chrono::milliseconds(20));
    EXPECT_TRUE(StartAndWaitForWorker(*worker, stop));
    EXPECT_TRUE(worker->IsFinished());
    EXPECT_TRUE(worker->CalcSuccesFull.load());
    EXPECT_FALSE(worker->EndedByStop.load());
    worker->MarkResultsPicked();
  }
}

TEST(PostWorkerWait, TheRunsStopFlagIsTheThreadsWhileItsScopeLives) {
  EXPECT_EQ(PostRunStopFlag(), nullptr);
  std::atomic<bool> outer{false}, inner{false};
  {
    const TPostRunStopScope a(&outer);
    EXPECT_EQ(PostRunStopFlag(), &outer);
    // A new thread sees null although outer is set here, so the flag is held per thread.
    std::thread([] { EXPECT_EQ(PostRunStopFlag(), nullptr); }).join();
    {
      const TPostRunStopScope b(&inner);
      EXPECT_EQ(PostRunStopFlag(), &inner);
    }
    // Leaving the inner scope brings back the enclosing flag instead of clearing it.
    EXPECT_EQ(PostRunStopFlag(), &outer);
  }
  EXPECT_EQ(PostRunStopFlag(), nullptr);
}

}  // namespace
