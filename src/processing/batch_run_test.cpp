// The batch run order: at most one worker per processor, files started in order, a bar less per
// pick once every file has started, and a stop that gives up the running workers; a run that
// keeps one worker per slot gives every file what a new worker gives it.
#include "processing/batch_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace {

// A worker that ends when the test lets it.
class TGateWorker : public TWorkerThread {
 public:
  explicit TGateWorker(std::atomic<bool>* gate) : gate_(gate) {}
  ~TGateWorker() override { Join(); }

 protected:
  void CalcSingleFile() override {
    EXPECT_TRUE(marelog::testing::WaitUntil([&] { return gate_->load() || StopRequested(); },
                                            "the gate to open or a stop"));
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
                          [this](std::int32_t f) { started.push_back(f); },
                          {},
                          {}});
  }
  // Polls until the picks reach `count` (bounded).
  void PollUntilPicked(std::size_t count) {
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return picked.size() >= count; },
                                            [&] {
                                              run->Poll();
                                              std::this_thread::sleep_for(
                                                  std::chrono::milliseconds(1));
                                            },
                                            "the picks"));
    ASSERT_EQ(picked.size(), count);
  }
};

// A worker that fills a kept buffer with the file's samples 1 .. Length and sums it; a buffer
// carried over wrongly from a longer or shorter file changes the sum. Optionally it waits for a
// gate first.
class TSumWorker : public TWorkerThread {
 public:
  ~TSumWorker() override { Join(); }
  void PassParameters(std::int32_t File, std::size_t Length, std::atomic<bool>* Gate) {
    file_ = File;
    length_ = Length;
    gate_ = Gate;
    Sum = 0.0;
  }
  std::int32_t File() const { return file_; }
  double Sum = 0.0;

 protected:
  void CalcSingleFile() override {
    if (gate_) {
      EXPECT_TRUE(marelog::testing::WaitUntil([&] { return gate_->load() || StopRequested(); },
                                              "the gate to open or a stop"));
    }
    if (StopRequested()) return;
    if (buffer_.size() < length_) buffer_.resize(length_);
    for (std::size_t i = 0; i < length_; ++i) buffer_[i] = static_cast<double>(i + 1);
    for (std::size_t i = 0; i < length_; ++i) Sum += buffer_[i];
    CalcSuccesFull = true;
  }

 private:
  std::int32_t file_ = -1;
  std::size_t length_ = 0;
  std::atomic<bool>* gate_ = nullptr;
  std::vector<double> buffer_;
};

// A run of files of the given lengths whose slots keep their workers.
struct TKeptFixture {
  std::vector<std::size_t> lengths;
  std::vector<std::atomic<bool>> gates;
  bool gated = false;
  int created = 0;
  std::atomic<int> wakes{0};
  std::map<std::int32_t, double> sums;  // picked file -> its sum
  std::unique_ptr<TBatchRun> run;
  TKeptFixture(std::vector<std::size_t> Lengths, std::int32_t Processors, bool Gated)
      : lengths(std::move(Lengths)), gates(lengths.size()), gated(Gated) {
    TBatchRun::THooks hooks;
    hooks.CreateWorker = [this](std::int32_t f) {
      ++created;
      auto* w = new TSumWorker;
      Pass(f, *w);
      return TWorkerPtr<TWorkerThread>(w);
    };
    hooks.Progress = [](const TWorkerThread&) { return 0.0; };
    hooks.Pick = [this](std::int32_t f, TWorkerThread& w) {
      const auto& s = static_cast<const TSumWorker&>(w);
      EXPECT_EQ(s.File(), f);
      sums[f] = s.CalcSuccesFull ? s.Sum : -1.0;
    };
    hooks.PassParameters = [this](std::int32_t f, TWorkerThread& w) {
      Pass(f, static_cast<TSumWorker&>(w));
    };
    hooks.Wake = [this] { ++wakes; };
    run = std::make_unique<TBatchRun>(static_cast<std::int32_t>(lengths.size()), Processors,
                                      std::move(hooks));
  }
  void Pass(std::int32_t f, TSumWorker& w) {
    const auto u = static_cast<std::size_t>(f);
    w.PassParameters(f, lengths[u], gated ? &gates[u] : nullptr);
  }
  // Polls until the run ends or the picks reach `count` (bounded).
  void PollUntil(std::size_t count) {
    EXPECT_TRUE(marelog::testing::StepUntil([&] { return sums.size() >= count || run->Finished(); },
                                            [&] {
                                              run->Poll();
                                              std::this_thread::sleep_for(
                                                  std::chrono::milliseconds(1));
                                            },
                                            "the picks or the end of the run"));
  }
};

}  // namespace

TEST(BatchRun, KeptWorkersGiveEveryFileTheResultOfANewWorker) {
  // Longer and shorter files in turn, so that every kept buffer is both grown and reused.
  const std::vector<std::size_t> lengths = {1000, 10, 5000, 3, 2000, 7, 4000};
  TKeptFixture t(lengths, 2, false);
  EXPECT_FALSE(t.run->Begin());
  t.PollUntil(lengths.size());
  ASSERT_TRUE(t.run->Finished());
  ASSERT_EQ(t.sums.size(), lengths.size());
  for (std::size_t f = 0; f < lengths.size(); ++f) {
    const double n = static_cast<double>(lengths[f]);
    EXPECT_EQ(t.sums[static_cast<std::int32_t>(f)], n * (n + 1.0) / 2.0) << f;
  }
  // One worker per slot for the whole run, and every finished file woke the run.
  EXPECT_EQ(t.created, 2);
  EXPECT_GE(t.wakes.load(), static_cast<int>(lengths.size()));
  EXPECT_EQ(t.run->Bars(), 0);
}

TEST(BatchRun, StopInAKeptRunEndsItWithThePickedFilesIntact) {
  TKeptFixture t({300, 20, 4000, 50}, 1, true);
  t.run->Begin();
  t.gates[0] = true;
  t.PollUntil(1);
  ASSERT_EQ(t.sums.size(), 1u);
  EXPECT_EQ(t.sums[0], 300.0 * 301.0 / 2.0);
  // File 1 runs on the kept worker of file 0 and waits at its gate when the stop comes.
  EXPECT_EQ(t.created, 1);
  t.run->RequestStop();
  EXPECT_TRUE(t.run->Poll());
  EXPECT_TRUE(marelog::testing::StepUntil([&] { return !t.run->WorkersLeft(); },
                                          [&] {
                                            t.run->Poll();
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(1));
                                          },
                                          "the stopped workers to end"));
  // Nothing of the stopped file or the files after it was picked; the run frees its workers.
  EXPECT_EQ(t.sums.size(), 1u);
  EXPECT_EQ(t.created, 1);
  EXPECT_EQ(t.run->Bars(), 0);
  t.run.reset();
}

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
  EXPECT_TRUE(marelog::testing::StepUntil([&] { return !t.run->WorkersLeft(); },
                                          [&] {
                                            t.run->Poll();
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(1));
                                          },
                                          "the stopped workers to end"));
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
