/*
 * Checks the timer against the real clock. Handlers run on the timer's thread and record into
 * atomics or a vector under a mutex; the test thread waits for a number of calls, stops or
 * restarts the timer, then compares counts and identifiers. Checks that no call follows a stop
 * sleep for several intervals first, so a stray tick would have time to show. A subclass replaces
 * the thread launch to reach the failure path.
 */
#include "types/mm_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until Predicate holds.
template <typename P>
::testing::AssertionResult WaitFor(P Predicate) {
  return marelog::testing::WaitUntil(Predicate, "the timer's calls");
}

TEST(MMTimer, NewTimerAndIgnoredIntervals) {
  TMMTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 10);
  EXPECT_EQ(timer.TimerMode(), TTIMERMode::TIME_PERIODIC);
  EXPECT_EQ(timer.TimerResolution(), 1);
  EXPECT_EQ(timer.TimerID(), 0u);
  // Each value is below the 1 ms resolution, so SetInterval returns before it stores anything.
  for (const int ignored : {0, -5, -2147483647}) {
    timer.SetInterval(ignored);
    EXPECT_EQ(timer.Interval(), 10) << ignored;
  }
  timer.SetInterval(1);
  EXPECT_EQ(timer.Interval(), 1);
}

TEST(MMTimer, PeriodicCallsAndOneTimerForTwoEnables) {
  TMMTimer timer;
  std::atomic<int> calls{0};
  std::atomic<TMMTimer*> sender{nullptr};
  timer.OnTimer = [&](TMMTimer* s) {
    sender = s;
    ++calls;
  };
  timer.SetEnabled(true);
  const std::uint32_t id = timer.TimerID();
  EXPECT_NE(id, 0u);
  // SetEnabled returns early when the value is unchanged, so StartTimer does not run and draws no
  // new identifier.
  timer.SetEnabled(true);
  EXPECT_EQ(timer.TimerID(), id);
  timer.SetInterval(10);  // unchanged: no restart
  EXPECT_EQ(timer.TimerID(), id);
  EXPECT_TRUE(WaitFor([&] { return calls >= 3; }));
  EXPECT_EQ(sender.load(), &timer);
  timer.SetEnabled(false);
  // Disabling has already waited for a running call, so this count is final; the 40 ms sleep spans
  // four 10 ms periods.
  const int after = calls;
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(calls, after);
  EXPECT_FALSE(timer.Enabled());
}

// Calls see the identifier of the timer that made them: after a restart no call of the old
// timer comes.
TEST(MMTimer, NoCallOfAReplacedTimer) {
  TMMTimer timer;
  std::mutex m;
  std::vector<std::uint32_t> seen;
  timer.SetInterval(2);
  timer.OnTimer = [&](TMMTimer* s) {
    std::lock_guard lock(m);
    seen.push_back(s->TimerID());
  };
  timer.SetEnabled(true);
  const std::uint32_t first = timer.TimerID();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(m);
    return seen.size() >= 2;
  }));
  // Must run without holding m: the restart waits for a call in flight, and that call may itself
  // be waiting for m.
  timer.SetInterval(3);
  const std::uint32_t second = timer.TimerID();
  EXPECT_NE(second, first);
  std::size_t before;
  {
    std::lock_guard lock(m);
    before = seen.size();
  }
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(m);
    return seen.size() >= before + 3;
  }));
  timer.SetTimerMode(TTIMERMode::TIME_ONESHOT);
  EXPECT_NE(timer.TimerID(), second);
  // Stop before locking m, for the same reason; the reverse order could deadlock.
  timer.SetEnabled(false);
  std::lock_guard lock(m);
  for (std::size_t i = before; i < seen.size(); ++i) EXPECT_NE(seen[i], first);
}

TEST(MMTimer, OneShotFiresOncePerEnabling) {
  TMMTimer timer;
  std::atomic<int> calls{0};
  timer.SetTimerMode(TTIMERMode::TIME_ONESHOT);
  timer.SetInterval(2);
  timer.OnTimer = [&](TMMTimer*) { ++calls; };
  for (int round = 1; round <= 3; ++round) {
    // Each round needs the disabling at its end: after firing, the timer is still enabled, and
    // enabling it again would do nothing.
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return calls >= round; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls, round);
    EXPECT_TRUE(timer.Enabled());  // stays enabled; re-armed by disabling and enabling
    timer.SetEnabled(false);
  }
}

TEST(MMTimer, DisablingWaitsForARunningCallAndNoCallFollows) {
  TMMTimer timer;
  timer.SetInterval(1);
  std::atomic<int> entered{0}, left{0};
  timer.OnTimer = [&](TMMTimer*) {
    ++entered;
    // The long call makes it likely that the disabling below arrives while it runs.
    std::this_thread::sleep_for(50ms);
    ++left;
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return entered >= 1; }));
  timer.SetEnabled(false);
  // The call in flight has returned, and none begins after.
  EXPECT_EQ(entered, left);
  const int after = entered;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(entered, after);
}

TEST(MMTimer, DisablingFromItsOwnCallAndDestroyingEnabled) {
  std::atomic<int> calls{0};
  {
    TMMTimer timer;
    timer.SetInterval(1);
    timer.OnTimer = [&](TMMTimer* s) {
      ++calls;
      // StopTimer recognises the callback's own thread and does not wait; otherwise the call would
      // wait for itself to end.
      s->SetEnabled(false);
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return calls >= 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer.Enabled());
  }
  std::atomic<int> later{0};
  auto timer = std::make_unique<TMMTimer>();
  timer->SetInterval(1);
  timer->OnTimer = [&](TMMTimer*) { ++later; };
  timer->SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return later >= 1; }));
  // The destructor stops the timer and joins its thread while still enabled.
  timer.reset();
  const int after = later;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(later, after);
}

class TFailingTimer : public TMMTimer {
 protected:
  void LaunchThread(std::function<void()>) override {
    // Stands in for a failed std::thread start; StartTimer turns it into EMarelogError before
    // fEnabled is set.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
};

// A timer that cannot start says so; it does not read as running without events.
TEST(MMTimer, AFailedStartRaisesAndStaysDisabled) {
  TFailingTimer timer;
  EXPECT_THROW(timer.SetEnabled(true), EMarelogError);
  EXPECT_FALSE(timer.Enabled());
  timer.SetInterval(20);  // not running: nothing to start
  EXPECT_EQ(timer.Interval(), 20);
}

}  // namespace
