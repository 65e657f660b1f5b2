// The hook that tests set: what is set is what is called, a scoped one puts back the one before
// (nested, and when the scope is left early), and a hook taken by one thread stays whole while
// another thread sets the next.
#include "types/test_hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/scoped_test_hook.h"

namespace {

TEST(TestHook, AScopedHookPutsBackTheOneBefore) {
  TTestHook<int(int)> hook;
  EXPECT_EQ(hook.Get(), nullptr);
  std::vector<int> seen;
  const auto call = [&](int Value) {
    if (const auto f = hook.Get()) seen.push_back((*f)(Value));
  };
  call(1);
  {
    const TScopedTestHook outer(hook, [](int Value) { return Value * 10; });
    call(2);
    {
      const TScopedTestHook inner(hook, [](int Value) { return Value * 100; });
      call(3);
    }
    call(4);
    // Left early, as a failed ASSERT leaves a test: the outer hook is back.
    [&] {
      const TScopedTestHook early(hook, [](int) { return -1; });
      call(5);
    }();
    call(6);
  }
  call(7);
  EXPECT_EQ(seen, (std::vector<int>{20, 300, 40, -1, 60}));
  EXPECT_EQ(hook.Get(), nullptr);
  // An empty function sets none.
  EXPECT_EQ(hook.Set({}), nullptr);
  EXPECT_EQ(hook.Get(), nullptr);
}

TEST(TestHook, AHookTakenStaysWholeWhileTheNextIsSet) {
  TTestHook<int()> hook;
  const auto first = std::make_shared<int>(1);
  hook.Set([first] { return *first; });
  const auto taken = hook.Get();
  ASSERT_NE(taken, nullptr);
  // Its captures live as long as the taken function, after another is set.
  hook.Set([] { return 2; });
  EXPECT_EQ((*taken)(), 1);
  EXPECT_EQ(first.use_count(), 2);
  EXPECT_EQ((*hook.Get())(), 2);

  // One thread sets hooks that capture their own values, one after the other, while another
  // takes and calls them: each call gives the value of a hook that was set, never a torn one.
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0}, wrong{0};
  std::thread caller([&] {
    while (!stop) {
      if (const auto f = hook.Get()) {
        const int v = (*f)();
        if (v < 2 || v > 1000) ++wrong;
        ++calls;
      }
    }
  });
  for (int v = 3; v <= 1000; ++v) {
    const auto value = std::make_shared<int>(v);
    hook.Set([value] { return *value; });
  }
  // At least one call after the last set, within a generous limit.
  const int before = calls.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (calls.load() == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  stop = true;
  caller.join();
  EXPECT_GT(calls.load(), before);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
