// Threads that analyse begin with clean vector registers, whatever state the thread that starts
// them was left in by drawing code.
#include "types/vector_state.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "types/worker_thread.h"

namespace {

// Leaves the upper halves of the YMM registers in use, as 256-bit drawing code does when it
// returns without vzeroupper.
void DirtyUpperVectorState() {
#if defined(__x86_64__)
  __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
#endif
}

class TStateWorker : public TWorkerThread {
 public:
  bool InUse = true;

 protected:
  void CalcSingleFile() override {
    InUse = UpperVectorStateInUse();
    CalcSuccesFull = true;
  }
};

}  // namespace

TEST(VectorState, ClearingEndsTheUpperStateAndWorkersStartWithout) {
  if (!UpperVectorStateKnown()) GTEST_SKIP() << "the processor does not report its register states";
  DirtyUpperVectorState();
  ASSERT_TRUE(UpperVectorStateInUse()) << "the dirtying instruction left no upper state";
  // A thread inherits the state of the thread that starts it: a worker clears it first.
  TStateWorker worker;
  worker.Start();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return worker.IsFinished(); }, "the worker"));
  EXPECT_FALSE(worker.InUse) << "the worker began with the upper halves in use";
  worker.MarkResultsPicked();
  worker.Join();
  DirtyUpperVectorState();
  ClearUpperVectorState();
  EXPECT_FALSE(UpperVectorStateInUse());
}
