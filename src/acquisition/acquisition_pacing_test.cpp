// Software pacing on a counter the test controls. The demo board's values belong to their scan
// number, so scans that fall due during a stall are taken in a burst and the test goes on; a
// Data Translation board is read at the moment of the call, so the pace check ends a test whose
// scan is read more than a period late (or two early) with code 2. Either way the acquisition
// log gets the largest backlog of the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/high_performance_counter.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kCounterFreq = 10'000'000;  // 10 MHz: 100000 counts a period at 100 Hz
constexpr std::int64_t kT = 100'000;

// A counter that moves by Step counts on every read and jumps to the target when slept on; it
// can jump once by Stall counts at the first read after the run has taken StallAt scans.
class TTestClock : public TPacingClock {
 public:
  TTestClock(std::int64_t Frequency, std::int64_t Step) : frequency_(Frequency), step_(Step) {}
  std::int64_t Frequency() const override { return frequency_; }
  std::int64_t Counter() override {
    if (watched_ != nullptr && stallAt_.load() >= 0 &&
        watched_->ReadSampleNo() >= stallAt_.load()) {
      stallAt_.store(-1);
      now_.fetch_add(stall_);
    }
    return now_.fetch_add(step_) + step_;
  }
  void SleepUntil(std::int64_t Target) override {
    std::int64_t now = now_.load();
    while (now < Target && !now_.compare_exchange_weak(now, Target)) {
    }
  }
  void Set(std::int64_t Value) { now_.store(Value); }
  void StallOnce(const TAcquisitionRunState& State, std::int64_t AtScan, std::int64_t Counts) {
    watched_ = &State;
    stall_ = Counts;
    stallAt_.store(AtScan);
  }

 private:
  std::int64_t frequency_;
  std::int64_t step_;
  std::atomic<std::int64_t> now_{1'000'000'000};
  const TAcquisitionRunState* watched_ = nullptr;
  std::int64_t stall_ = 0;
  std::atomic<std::int64_t> stallAt_{-1};
};

constexpr const char* kDTBoard = R"(
board DT9836 DT9836-sim
subsystem AD
range -10 10
resolution 16
encoding binary
)";

struct TPacedRun {
  TempDir dir;
  TSimulatedOpenLayers board{kDTBoard};
  TManualDispatcher dispatcher;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  std::shared_ptr<TTestClock> clock;
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;

  // Board 0 demo, 1 Data Translation; Trigger "HPCounter" or "Manual"; Step the counts a read
  // moves the counter.
  TPacedRun(std::int32_t Manufacturer, const std::string& Trigger, std::int64_t Step,
            std::int64_t Frequency = kCounterFreq)
      : clock(std::make_shared<TTestClock>(Frequency, Step)) {
    board.SetSignal("DT9836", [](std::uint32_t, std::int64_t) { return 1.5; });
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.OpenLayers = &board;
    sv.Dispatcher = &dispatcher;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 5;
    sv.PacingClock = clock;
    run = std::make_unique<TAcquisitionRun>(sv);
    cfg.DAQManufacturer = Manufacturer;
    cfg.SoftwareTrigger = Trigger;
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 3.0;  // 300 scans
    cfg.NumberOfChannels = 1;
    cfg.EnableFileStoring = false;
    cfg.LogFileName = (dir / "log.txt").string();
    cfg.DTBoards.resize(1);
    cfg.DTBoards[0].Name = "DT9836";
    TChannelsElement e;
    e.InterfacePoint = 0;
    e.Gain = 1.0;
    e.CalibFunction = "X";
    cfg.Channels = {e};
  }
  ::testing::AssertionResult DriveToIdle() {
    return marelog::testing::StepUntil([&] { return run->Idle(); },
                                       [&] {
                                         run->Tick();
                                         std::this_thread::sleep_for(1ms);
                                       },
                                       "the run to go idle");
  }
  std::string Log() const { return marelog::testing::ReadFileIfAny(cfg.LogFileName); }
};

const char* kTooHigh =
    "Sample frequency too high\r\rUse hardware trigger to archive high sample frequencies";

}  // namespace

// A stall of the pacing thread after scan 149 of 300 (100 Hz, a 10 MHz counter): the counter
// jumps by 40.5 periods, so scan 150 is read 39.5 periods late with 39 more scans due.
TEST(AcquisitionPacing, LateScansAreCaughtUpOnTheDemoBoardAndEndABoardReadAtTheCall) {
  struct Case {
    const char* name;
    std::int32_t manufacturer;
    std::int64_t stall;  // counts
    std::int32_t error;
    std::int64_t backlog;
  };
  const Case cases[] = {
      {"demo, 40.5 periods", 0, 40 * kT + kT / 2, -1, 39},
      {"Data Translation, on time", 1, 0, -1, 0},
      {"Data Translation, half a period", 1, kT / 2, -1, 0},
      {"Data Translation, 40.5 periods", 1, 40 * kT + kT / 2, 2, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPacedRun t(c.manufacturer, "HPCounter", 10);
    if (c.stall > 0) t.clock->StallOnce(t.run->State(), 150, c.stall);
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_TRUE(t.DriveToIdle());
    EXPECT_EQ(t.run->Error(), c.error);
    if (c.error == -1) {
      EXPECT_EQ(t.run->State().ReadSampleNo(), 300) << "every scan is taken";
      EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
    } else {
      EXPECT_LE(t.run->State().ReadSampleNo(), 151) << "the late scan is not stored";
      EXPECT_TRUE(t.prompt.Saw(kTooHigh));
    }
    const std::int64_t backlog = t.run->LargestPacingBacklog();
    EXPECT_EQ(backlog, c.backlog);
    const std::string line = "Largest backlog of the software pacing: " + std::to_string(backlog) +
                             " scans due but not yet taken (";
    EXPECT_NE(t.Log().find(line), std::string::npos) << t.Log();
  }
}

// The same within the first second, where the pace check of a scan against the first one has
// no say yet: a stall after scan 19 makes scan 20 start (stall - 1 period) late. A board read at
// the call stops as soon as its next scan would start late at all; the demo board takes what
// fell due.
TEST(AcquisitionPacing, AScanThatWouldStartLateInTheFirstSecondEndsABoardReadAtTheCall) {
  struct Case {
    const char* name;
    std::int32_t manufacturer;
    std::int64_t stall;  // counts
    std::int32_t error;
    std::int64_t backlog;
  };
  const Case cases[] = {
      {"Data Translation, 0.9 periods", 1, kT * 9 / 10, -1, 0},
      {"Data Translation, 1.1 periods", 1, kT * 11 / 10, 2, 0},
      {"Data Translation, 2.5 periods", 1, kT * 5 / 2, 2, 1},
      {"demo, 1.1 periods", 0, kT * 11 / 10, -1, 0},
      {"demo, 2.5 periods", 0, kT * 5 / 2, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPacedRun t(c.manufacturer, "HPCounter", 10);
    t.clock->StallOnce(t.run->State(), 20, c.stall);
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_TRUE(t.DriveToIdle());
    EXPECT_EQ(t.run->Error(), c.error);
    if (c.error == -1) {
      EXPECT_EQ(t.run->State().ReadSampleNo(), 300);
      EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
    } else {
      EXPECT_EQ(t.run->State().ReadSampleNo(), 20) << "no scan is taken late";
      EXPECT_TRUE(t.prompt.Saw(kTooHigh));
      EXPECT_FALSE(t.prompt.Saw("Sampling finished"));
    }
    EXPECT_EQ(t.run->LargestPacingBacklog(), c.backlog);
  }
}

// A counter that moves one period per tick of the multimedia timer, however late the machine
// runs the tick: each tick reads it ReadsPerTick times (the tick itself, and the pace check of a
// board read at the call). It jumps once by Stall counts at the first read after the run has
// taken StallAt scans: a stall of the timer thread.
class TTickClock : public TPacingClock {
 public:
  TTickClock(std::int64_t Period, std::int64_t ReadsPerTick)
      : period_(Period), readsPerTick_(ReadsPerTick) {}
  std::int64_t Frequency() const override { return 1'000'000'000; }
  std::int64_t Counter() override {
    if (watched_ != nullptr && stallAt_.load() >= 0 &&
        watched_->ReadSampleNo() >= stallAt_.load()) {
      stallAt_.store(-1);
      offset_.fetch_add(stall_);
    }
    const std::int64_t tick = reads_.fetch_add(1) / readsPerTick_;
    return 1'000'000'000 + tick * period_ + offset_.load();
  }
  void SleepUntil(std::int64_t) override {}
  void StallOnce(const TAcquisitionRunState& State, std::int64_t AtScan, std::int64_t Counts) {
    watched_ = &State;
    stall_ = Counts;
    stallAt_.store(AtScan);
  }

 private:
  std::int64_t period_, readsPerTick_;
  std::atomic<std::int64_t> reads_{0};
  const TAcquisitionRunState* watched_ = nullptr;
  std::int64_t stall_ = 0;
  std::atomic<std::int64_t> stallAt_{-1};
  std::atomic<std::int64_t> offset_{0};
};

// The multimedia timer at 100 Hz for 10 scans, with the counter stalled by 2.5 periods after
// scan 4: a board read at the call stops there with code 2, the demo board takes the three
// scans then due at once; without a stall both end cleanly.
TEST(AcquisitionPacing, TheMultimediaTimerTakesABoardReadAtTheCallOnTimeOrStops) {
  constexpr std::int64_t kPeriod = 10'000'000;  // ns
  struct Case {
    const char* name;
    std::int32_t manufacturer;
    std::int64_t stall;
    std::int32_t error;
    std::int64_t backlog;
  };
  const Case cases[] = {
      {"Data Translation, on time", 1, 0, -1, 0},
      {"Data Translation, 2.5 periods", 1, kPeriod * 5 / 2, 2, 2},
      {"demo, on time", 0, 0, -1, 0},
      {"demo, 2.5 periods", 0, kPeriod * 5 / 2, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPacedRun t(c.manufacturer, "MMTimer", 0);
    // The demo board's scan reads no counter; a board read at the call is checked once a scan.
    auto clock = std::make_shared<TTickClock>(kPeriod, c.manufacturer == 0 ? 1 : 2);
    TAcquisitionServices sv;
    sv.Prompt = &t.prompt;
    sv.OpenLayers = &t.board;
    sv.Dispatcher = &t.dispatcher;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 5;
    sv.PacingClock = clock;
    t.run = std::make_unique<TAcquisitionRun>(sv);
    if (c.stall > 0) clock->StallOnce(t.run->State(), 5, c.stall);
    t.cfg.SampleDuration = 0.1;
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    ASSERT_TRUE(t.DriveToIdle());
    EXPECT_EQ(t.run->Error(), c.error) << t.Log();
    if (c.error == -1) {
      EXPECT_EQ(t.run->State().ReadSampleNo(), 10);
      EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
    } else {
      EXPECT_EQ(t.run->State().ReadSampleNo(), 5) << "no scan is taken late";
      EXPECT_TRUE(t.prompt.Saw(kTooHigh));
    }
    EXPECT_EQ(t.run->LargestPacingBacklog(), c.backlog);
  }
}

// The pace check at its bounds: scans taken one period apart up to SampleNo 1000 (T = 100000
// counts), then the next scan at a chosen counter value. Too late beyond 1001 x 1.005 T after
// the first scan, too early below 998 / 1.005 T; no early check before SampleNo exceeds 100,
// while the late bound holds from the second scan on; none on the demo board and none without
// a counter.
TEST(AcquisitionPacing, PaceCheckBoundsOfABoardReadAtTheCall) {
  struct Case {
    const char* name;
    std::int32_t manufacturer;
    std::int64_t frequency;
    std::int64_t scansBefore;  // SampleNo when the checked scan is taken
    std::int64_t at;           // its counter value after the first scan's
    std::int32_t error;        // 0: the test goes on
  };
  const Case cases[] = {
      {"late bound, just inside", 1, kCounterFreq, 1000, 100'600'499, 0},
      {"late bound, just beyond", 1, kCounterFreq, 1000, 100'600'501, 2},
      {"early bound, just inside", 1, kCounterFreq, 1000, 99'303'483, 0},
      {"early bound, just beyond", 1, kCounterFreq, 1000, 99'303'482, 2},
      {"no early check up to 100 scans", 1, kCounterFreq, 100, 0, 0},
      {"early checked from 101 scans on", 1, kCounterFreq, 101, 0, 2},
      // In the first second a scan is late beyond (20 + 1) x 1.005 T = 2110500 counts.
      {"first second, late bound just inside", 1, kCounterFreq, 20, 2'110'499, 0},
      {"first second, late bound just beyond", 1, kCounterFreq, 20, 2'110'501, 2},
      {"demo board, far too late", 0, kCounterFreq, 1000, 500'000'000, 0},
      {"no counter", 1, 0, 1000, 500'000'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPacedRun t(c.manufacturer, "Manual", 0, c.frequency);
    t.cfg.SampleDuration = 20.0;
    ASSERT_TRUE(t.run->Start(t.cfg));
    const std::int64_t start = 1'000'000'000;
    for (std::int64_t k = 0; k < c.scansBefore; ++k) {
      t.clock->Set(start + k * kT);
      t.run->Sample();
    }
    ASSERT_EQ(t.run->Error(), 0);
    ASSERT_EQ(t.run->State().ReadSampleNo(), c.scansBefore);
    t.clock->Set(start + c.at);
    t.run->Sample();
    EXPECT_EQ(t.run->Error(), c.error);
    EXPECT_EQ(t.run->State().ReadSampleNo(), c.scansBefore + (c.error == 0 ? 1 : 0));
    t.run->Stop();
    ASSERT_TRUE(t.DriveToIdle());
    if (c.error == 2) EXPECT_TRUE(t.prompt.Saw(kTooHigh));
  }
}
