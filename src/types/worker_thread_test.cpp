#include "types/worker_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// A worker whose body runs until told to stop or until it has counted to `steps`.
class TCountingWorker : public TWorkerThread {
 public:
  explicit TCountingWorker(int steps, bool fail = false) : steps_(steps), fail_(fail) {}
  int Result = 0;

 protected:
  void CalcSingleFile() override {
    SetJob("Counting");
    for (int i = 0; i < steps_; ++i) {
      if (StopRequested()) {
        MarkCalcFailed();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++Result;
    }
    if (fail_) throw std::runtime_error("Error reading file");
    CalcSuccesFull = true;
  }

 private:
  int steps_;
  bool fail_;
};

bool WaitFinished(const TWorkerThread& w) {
  for (int i = 0; i < 500; ++i) {
    if (w.IsFinished()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(WorkerThread, SuccessIsPickedOnce) {
  TCountingWorker w(5);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_TRUE(w.CalcSuccesFull);
  EXPECT_EQ(w.Result, 5);
  EXPECT_EQ(w.Job(), "Counting");
  w.ResultsPicked = true;
}

TEST(WorkerThread, ExceptionMarksFailureAndStillHandsOver) {
  TCountingWorker w(1, /*fail=*/true);
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_FALSE(w.CalcSuccesFull);
  w.ResultsPicked = true;
}

TEST(WorkerThread, GiveUpEndsARunningWorker) {
  auto w = MakeWorker<TCountingWorker>(1000000);
  w->Start();
  w->GiveUp();
  ASSERT_TRUE(WaitFinished(*w));
  EXPECT_FALSE(w->CalcSuccesFull);
  EXPECT_LT(w->Result, 1000000);
  w.reset();  // joins the thread before the worker goes

  // Dropping a running worker without giving it up first is safe too.
  auto running = MakeWorker<TCountingWorker>(1000000);
  running->Start();
  running.reset();
}

TEST(WorkerThread, ResultsPickedEarlyStillFinishes) {
  TCountingWorker w(3);
  w.ResultsPicked = true;
  w.Start();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_TRUE(w.CalcSuccesFull);
}
