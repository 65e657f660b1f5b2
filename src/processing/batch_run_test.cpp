// The batch run order: at most one worker per processor, files started in order, a bar less per
// pick once every file has started, and a stop that gives up the running workers.
#include "processing/batch_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A worker that ends when the test lets it.
class TGateWorker : public TWorkerThread {
 public:
  explicit TGateWorker(std::atomic<bool>* gate) : gate_(gate) {}
  ~TGateWorker() override { Join(); }

 protected:
  void CalcSingleFile() override {
    while (!gate_->load() && !StopRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CalcSuccesFull = !StopRequested();
  }

 private:
  std::atomic<bool>* gate_;
};

struct TFixture {
  std::vector<std::atomic<bool>> gates = std::vector<std::atomic<bool>>(3);
  std::vector<std::int32_t> started, picked;
  std::unique_ptr<TBatchRun> run;
  explicit TFixture(std::int32_t processors) {
    run = std::make_unique<TBatchRun>(
        3, processors,
        TBatchRun::THooks{[this](std::int32_t f) {
                            return TWorkerPtr<TWorkerThread>(new TGateWorker(&gates[f]));
                          },
                          [](const TWorkerThread&) { return 0.5; },
                          [this](std::int32_t f, TWorkerThread&) { picked.push_back(f); },
                          [this](std::int32_t f) { started.push_back(f); }});
  }
  // Polls until the picks reach `count` (bounded).
  void PollUntilPicked(std::size_t count) {
    for (int i = 0; i < 5000 && picked.size() < count; ++i) {
      run->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(picked.size(), count);
  }
};

}  // namespace

TEST(BatchRun, ThreeFilesOnTwoProcessors) {
  TFixture t(2);
  EXPECT_FALSE(t.run->Begin());
  EXPECT_EQ(t.started, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(t.run->Bars(), 2);
  EXPECT_DOUBLE_EQ(t.run->TotalProgress(), 1.0 / 3.0);
  ASSERT_EQ(t.run->SlotStatus().size(), 2u);
  EXPECT_EQ(t.run->SlotStatus()[0].Job.rfind("File 1: ", 0), 0u);
  t.gates[1] = true;
  t.PollUntilPicked(1);
  EXPECT_EQ(t.picked[0], 1);
  EXPECT_EQ(t.started, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(t.run->Bars(), 2);
  t.gates[0] = true;
  t.PollUntilPicked(2);
  EXPECT_EQ(t.run->Bars(), 1);
  EXPECT_FALSE(t.run->Finished());
  t.gates[2] = true;
  t.PollUntilPicked(3);
  EXPECT_TRUE(t.run->Finished());
  EXPECT_EQ(t.run->Bars(), 0);
}

TEST(BatchRun, StopGivesUpTheRunningWorkersAndStartsNoMore) {
  TFixture t(2);
  t.run->Begin();
  t.run->RequestStop();
  EXPECT_TRUE(t.run->Poll());
  EXPECT_TRUE(t.picked.empty());
  EXPECT_EQ(t.started, (std::vector<std::int32_t>{0, 1}));
  for (int i = 0; i < 5000 && t.run->WorkersLeft(); ++i) {
    t.run->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(t.run->WorkersLeft());
}

TEST(BatchRun, BarsAreSpreadOverThePanel) {
  const auto places = ArrangeCalcProgressBars(2, 1000, [](int x) { return x; });
  ASSERT_EQ(places.size(), 2u);
  // W = 500, B = min(200, 150) = 150, L = min(500 - 150 - 15, 170) = 170, W = 335.
  EXPECT_EQ(places[0].LabelLeft, 5);
  EXPECT_EQ(places[0].LabelWidth, 170);
  EXPECT_EQ(places[0].BarLeft, 180);
  EXPECT_EQ(places[0].BarWidth, 150);
  EXPECT_EQ(places[1].LabelLeft, 340);
  EXPECT_TRUE(ArrangeCalcProgressBars(0, 1000, [](int x) { return x; }).empty());
}
