// Headless runs on National Instruments devices (through the simulated NI-DAQmx library) and on
// hardware-clocked Data Translation boards (through the simulated Open Layers backend).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "acquisition/boards/simulated_nidaqmx_test_fixture.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/post_series_test_support.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// Stands in for the sound output: each call is kept as a pair of success flag and chosen sound
// option. Tests can then check how many sounds a run played and whether the last one reported
// success, without any audio device.
struct TRecordingSounds : TAcquisitionSounds {
  std::vector<std::pair<bool, int>> played;
  void PlayFinishSound(bool ok, std::int32_t option) override { played.emplace_back(ok, option); }
};

constexpr double kPi = 3.14159265358979323846;

constexpr const char* kDevices = R"(
device Dev1
ai Dev1/ai0 Dev1/ai1 Dev1/ai2
ai_voltage_ranges -10 10
ai_min_rate 1
ai_max_rate 100000
ao Dev1/ao0 Dev1/ao1
ao_voltage_ranges -10 10
di_ports Dev1/port1
di_lines Dev1/port1/line0 Dev1/port1/line1
do_ports Dev1/port0
do_lines Dev1/port0/line0 Dev1/port0/line1 Dev1/port0/line2 Dev1/port0/line3
signal Dev1/ai0 0.5 0 0
signal Dev1/ai1 0 2 1
input Dev1/port1/line1 1
device Dev2
ai Dev2/ai0
ai_voltage_ranges -10 10
ai_min_rate 1
ai_max_rate 100000
signal Dev2/ai0 1.25 0 0
)";

// Builds the configuration's view of a device, which has to agree with kDevices in names, ranges
// and rates. Dev1 alone gets outputs and digital inputs, as in the simulated list. The minimum
// rate of 1 Hz is what the frequency check compares with, and the upper range of 10 V enters the
// out-of-range mark.
TBoardRecord NIBoard(const std::string& name, std::vector<std::string> inputs) {
  TBoardRecord b;
  b.Name = name;
  b.GeneralAnalogInputCapabilities.MinSampleFreq = 1;
  b.GeneralAnalogInputCapabilities.MaxThrougput = 100000;
  auto& ai = b.AnalogInputCapabilities[0];
  ai.ChannelsReferencedSingleEnded = std::move(inputs);
  ai.LowerRange = -10;
  ai.UpperRange = 10;
  if (name == "Dev1") {
    auto& ao = b.AnalogOutputCapabilities;
    ao.ChannelsDifferential = {"Dev1/ao0", "Dev1/ao1"};
    ao.NoChannelsDifferential = {2};
    ao.LowerRange = -10;
    ao.UpperRange = 10;
    ao.NumberOfSubSystems = 1;
    auto& dout = b.DigitalOutputCapabilities;
    dout.NumberOfSubSystems = 1;
    dout.Resolution = {4};
    dout.Channels = {
        {"Dev1/port0/line0", "Dev1/port0/line1", "Dev1/port0/line2", "Dev1/port0/line3"}};
    b.DigitalInputCapabilities.NumberOfSubSystems = 1;
    b.DigitalInputCapabilities.Channels = {{"Dev1/port1/line0", "Dev1/port1/line1"}};
  }
  return b;
}

// The simulated library, loaded for each test with its devices read afresh.
class NIRun : public TSimulatedNIDAQmxTest {
 public:
  // Tests that loop over cases call TearDown and SetUp by hand to get a freshly loaded library and
  // a new run. The prompt, the recorded sounds and the cfg fields not assigned here carry over to
  // the next case, so a case has to set each field that it varies. Channels are appended, so the
  // first three entries keep their places.
  void SetUp() override {
    LoadDevices(kDevices);
    ASSERT_TRUE(NIDAQmxLoaded);
    ASSERT_EQ(Reload(), 0);

    cfg.DAQManufacturer = 2;
    cfg.TriggerMode = "Hardware";
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 1000.0;
    cfg.SampleDuration = 1.0;
    cfg.NumberOfChannels = 2;
    cfg.DataFileFormat = 2;
    cfg.DataFile = (dir_ / "ni.KVX").string();
    cfg.LogFileName = (dir_ / "log.txt").string();
    cfg.HardwareTriggerNumberOfBuffers = 2;
    cfg.HardwareTriggerBuffersSizeUnit = 1;
    cfg.HardwareTriggerBuffersSizeSeconds = 0.5;
    cfg.PlaySoundOnSuccesfullyFinish = 1;
    cfg.PlaySoundOnUnsuccesfullyFinish = 2;
    cfg.NIBoards = {NIBoard("Dev1", {"Dev1/ai0", "Dev1/ai1", "Dev1/ai2"}),
                    NIBoard("Dev2", {"Dev2/ai0"})};
    for (int c = 0; c < 3; ++c) {
      // Channels 0 and 1 are inputs 0 and 1 of the first board, channel 2 is input 0 of the
      // second. BoardNo is the index into NIBoards. With the default of two channels the second
      // device stays out of the run; tests that need both raise NumberOfChannels to 3.
      TChannelsElement e;
      e.InterfacePoint = c < 2 ? c : 0;
      e.BoardNo = c < 2 ? 0 : 1;
      e.Gain = 1.0;
      e.CalibFunction = "2*X+1";
      cfg.Channels.push_back(e);
    }
    sv.Prompt = &prompt;
    sv.Sounds = &sounds;
    // Every stored file goes to the series' post-analysis runner.
    cfg.PostAnalysesProject = (dir_ / "post.MGP").string();
    marelog::testing::WriteFileBytes(cfg.PostAnalysesProject, "");
    sv.PostAnalyses = post.Service();
    sv.FailurePause = 0ms;
  }
  // The run is destroyed ahead of the base fixture's own teardown, so its destructor does not
  // execute after that teardown has finished.
  void TearDown() override {
    run.reset();
    TSimulatedNIDAQmxTest::TearDown();
  }
  // Moves the simulated clock by s seconds, which makes scans pending on the device but hands none
  // to the run: at 1000 Hz, 0.3 s makes 300 scans. They reach the run when TimerSampleTimer polls
  // for them.
  void Advance(double s) { Control<void (*)(double)>("SimDAQmxAdvanceClock")(s); }
  double Output(const char* name) {
    return Control<double (*)(const char*)>("SimDAQmxOutput")(name);
  }

  // The run is created on the first call and kept until TearDown, so changes to sv have to come
  // before that call. Tests reach for the run pointer directly afterwards, which is valid only
  // once Run() has been called in the same case.
  TAcquisitionRun& Run() {
    if (!run) run = std::make_unique<TAcquisitionRun>(sv);
    return *run;
  }
  // One poll of the buffers per step of the clock, ticks between, until idle (within a
  // wall-clock deadline).
  void Drive(double step, const std::function<void()>& each = {}) {
    // A run that misses the deadline is recorded as a failure but does not leave the test, so
    // callers assert Idle() themselves before looking at results.
    EXPECT_TRUE(marelog::testing::StepUntil(
        [&] { return run->Idle(); },
        [&] {
          // Never more than half a ring ahead of the storing thread, as the board's clock
          // would be.
          const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
          // One step adds step x SampleFreq scans, 100 for 0.1 s at 1000 Hz. The clock moves only
          // while these and the scans not yet stored stay under half the software ring; otherwise
          // the loop sleeps, because simulated time could outrun the storing thread and overwrite
          // scans it still needs.
          if (run->Phase() == TRunPhase::Running &&
              ahead + step * run->SampleFreq() < run->State().SoftwareBufferSize / 2) {
            Advance(step);
            run->TimerSampleTimer();
          } else if (run->Phase() == TRunPhase::Running) {
            std::this_thread::sleep_for(1ms);
          }
          // The callback is called on every pass, waiting passes and the phases after sampling
          // included. It sees the state after the poll and before the tick of the same pass.
          if (each) each();
          run->Tick();
          // The storing thread finishes the file in real time, not in simulated time, so the loop
          // yields here and does not spin.
          if (run->Phase() == TRunPhase::FinishStore) std::this_thread::sleep_for(1ms);
        },
        "the run to go idle"));
  }

  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TRecordingSounds sounds;
  marelog::testing::TRecordingPostAnalyses post;
  TAcquisitionRunConfig cfg;
  TAcquisitionServices sv;
  std::unique_ptr<TAcquisitionRun> run;
};

// Makes a rule for analog output 0 that writes 4 V at startAfter and -1 V at stopAfter, both in
// seconds. The stop value differs from 0 on purpose of the checks: reading -1 shows that the stop
// value was written, which a 0 could not. A stop time of 1e9 lies beyond any run here, so
// switching off is then left to the end of the test.
TOutputRulePumpCtrlRecord AnalogRule(double startAfter, double stopAfter) {
  TOutputRulePumpCtrlRecord r;
  r.Enabled = true;
  r.OutputCtrlMethod = 0;
  r.ChanNo = 0;
  r.AnalogStartValue = 4.0;
  r.AnalogStopValue = -1.0;
  r.PumpStartTime = startAfter;
  r.PumpStopTime = stopAfter;
  return r;
}

TEST_F(NIRun, HardwareRunStoresEveryScanCalibratedAndSwitchesItsOutputs) {
  // Both switching times fall inside the 1 s run, on at 0.2 s and off at 0.6 s, so this output has
  // already been switched off by its own rule when sampling ends.
  cfg.OutputRulesPumpControl = {AnalogRule(0.2, 0.6)};
  TOutputRulePumpCtrlRecord d;  // all lines of port 0, value 5: lines 0 and 2
  d.Enabled = true;
  d.OutputCtrlMethod = 1;
  d.BitNo = -1;
  d.DigitalStartValue = 5;
  d.DigitalStopValue = 0;
  // This stop time is not reached in a 1 s run. The lines reading 0 afterwards therefore show that
  // the end of the test switches off outputs that are still on.
  d.PumpStopTime = 1e9;
  cfg.OutputRulesPumpControl.push_back(d);
  ASSERT_TRUE(Run().Start(cfg)) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  // Two buffers of 0.5 s at 1000 Hz: 500 scans a buffer, polled every 500 ms.
  EXPECT_EQ(run->PacingInterval(), 500);
  // The two channels are both on Dev1, so there is no second device to start in step with.
  EXPECT_FALSE(run->UseSyncStart());
  ASSERT_EQ(run->ChannelNo().size(), 2u);
  EXPECT_EQ(run->ChannelNo()[0], (std::vector<std::int32_t>{0, 1}));
  bool sawOn = false;
  Drive(0.1, [&] {
    // The 4 V exist only between 0.2 s and 0.6 s of the run, so they have to be caught while it is
    // driven; afterwards the output reads -1.
    if (Output("Dev1/ao0") == 4.0) sawOn = true;
    if (Output("Dev1/port0/line0") == 1) {
      EXPECT_EQ(Output("Dev1/port0/line1"), 0);
      EXPECT_EQ(Output("Dev1/port0/line2"), 1);
      EXPECT_EQ(Output("Dev1/port0/line3"), 0);
    }
  });
  ASSERT_TRUE(run->Idle());
  EXPECT_EQ(run->Error(), -1);
  EXPECT_TRUE(prompt.Saw("Sampling finished successfully"));
  EXPECT_EQ(run->State().ReadSampleNo(), 1000);
  // The simulator's signals: a constant 0.5 V and 2 sin(2 pi t) at scan k, t = k / 1000 s.
  const auto& raw = run->State().DataBuffer;
  const auto& cal = run->State().DataBufferIncludingCalibFunction;
  // The scans cover both ends, an uneven place and the peak. At k = 250, t is 0.25 s and the sine
  // is 1, so the raw value is 2 V and 2*X+1 gives 5; at k = 0 they are 0 and 1.
  for (std::int64_t k : {0, 1, 137, 250, 999}) {
    EXPECT_DOUBLE_EQ(raw.Load(k, 0), 0.5) << k;
    EXPECT_NEAR(raw.Load(k, 1), 2.0 * std::sin(2.0 * kPi * k / 1000.0), 1e-12) << k;
    EXPECT_NEAR(cal.Load(k, 1), 2.0 * raw.Load(k, 1) + 1.0, 1e-12) << k;
  }
  EXPECT_TRUE(sawOn);
  EXPECT_EQ(Output("Dev1/ao0"), -1.0);
  EXPECT_EQ(Output("Dev1/port0/line0"), 0);
  EXPECT_EQ(Output("Dev1/port0/line2"), 0);
  EXPECT_EQ(OpenTasks(), 0) << "tasks left after the end";
  EXPECT_TRUE(fs::exists(cfg.DataFile));
  EXPECT_EQ(post.Handed(), 1u);
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_TRUE(sounds.played[0].first);
}

// Each case breaks a running test in its own way and then expects the same ending: the text shown,
// outputs at their stop value, no open task, the sound for failure and nothing handed to the
// post-analysis.
TEST_F(NIRun, FailuresEndThroughTheEndOfATestWithTheirTextsAndOutputsOff) {
  struct Case {
    const char* name;
    std::function<void(NIRun&)> during;
    const char* report;
  };
  const std::vector<Case> cases = {
      // More scans pending than the two buffers of 500 hold.
      {"buffer reused", [](NIRun& t) { t.Advance(1.2); },
       "Data has been lost due to reusing buffers.\r\rIncreasing number of buffer to prevent "
       "reusing buffers."},
      {"read error", [](NIRun& t) { t.Fail("DAQmxReadAnalogF64", -200088, 1); },
       "Task specified is invalid or does not exist"},
      {"stop", [](NIRun& t) { t.run->Stop(); }, "Sampling aborted by user with no errors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Without a duration the run cannot finish by itself, so the ending can come only from what
    // the case injects.
    cfg.SampleDuration = 0;  // till stopped
    cfg.OutputRulesPumpControl = {AnalogRule(0.0, 1e9)};
    ASSERT_TRUE(Run().Start(cfg));
    // The 300 scans fit into the two buffers of 500, so this first poll succeeds. The rule with
    // start time 0 has then turned its output on, which gives the later check something to switch
    // off.
    Advance(0.3);
    run->TimerSampleTimer();
    run->Tick();
    ASSERT_EQ(run->Phase(), TRunPhase::Running);
    EXPECT_EQ(Output("Dev1/ao0"), 4.0);
    // The first case adds 1200 pending scans where the buffers hold 1000, so the next poll in
    // Drive finds data overwritten. The read error is armed for one call, and Stop acts without
    // any driver failure.
    c.during(*this);
    Drive(0.1);
    ASSERT_TRUE(run->Idle());
    // Code 1 stands for an ending by the user and code 4 for a failure of the device. The name is
    // turned into a std::string because comparing two char pointers would compare addresses.
    EXPECT_EQ(run->Error(), std::string(c.name) == "stop" ? 1 : 4);
    EXPECT_TRUE(prompt.Saw(c.report));
    EXPECT_EQ(Output("Dev1/ao0"), -1.0) << "output left on";
    EXPECT_EQ(OpenTasks(), 0);
    // The recorded sounds add up over the cases, so the last entry is the one that belongs to this
    // case.
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_FALSE(sounds.played.back().first);
    EXPECT_EQ(post.Handed(), 0u);
    EXPECT_FALSE(run->ControlsLocked());
  }
}

// A calibration without a finite value in a board read stops the test with code 7; the rest of
// the read is still stored and calibrated.
TEST_F(NIRun, ACalibrationWithoutAFiniteValueStopsWithCodeSeven) {
  // Infinite at the constant 0.5 V of ai0 only (the check of the function at the start does not
  // meet it).
  cfg.Channels[0].CalibFunction = "if(abs(X-0.5)<0.001, 1/0, X)";
  ASSERT_TRUE(Run().Start(cfg)) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  Drive(0.1);
  ASSERT_TRUE(run->Idle());
  EXPECT_EQ(run->Error(), 7);
  EXPECT_TRUE(prompt.Saw("Error applying calibration function."));
  const auto& raw = run->State().DataBuffer;
  const auto& cal = run->State().DataBufferIncludingCalibFunction;
  // The first read ends the test; all of its scans are stored and counted.
  const std::int64_t taken = run->State().ReadSampleNo();
  // More than one scan is needed for the places below to differ. A read of 100 scans, for
  // instance, is checked at 0, 50 and 99.
  ASSERT_GT(taken, 1);
  for (std::int64_t k : {std::int64_t{0}, taken / 2, taken - 1}) {
    // The infinite result is stored as it is for channel 0, while channel 1 of the same scan still
    // gets 2*X+1. One failing function must not leave the other channels of the read uncalibrated.
    EXPECT_TRUE(std::isinf(cal.Load(k, 0))) << k;
    EXPECT_NEAR(cal.Load(k, 1), 2.0 * raw.Load(k, 1) + 1.0, 1e-12) << k;
    EXPECT_NEAR(raw.Load(k, 1), 2.0 * std::sin(2.0 * kPi * k / 1000.0), 1e-12) << k;
  }
}

TEST_F(NIRun, OutputWriteFailuresAreReportedNotHidden) {
  cfg.SampleDuration = 0.5;
  cfg.OutputRulesPumpControl = {AnalogRule(0.1, 1e9)};
  ASSERT_TRUE(Run().Start(cfg)) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  // Armed after Start so that the start itself is not disturbed. A count of -1 keeps the call
  // failing, whereas a positive count fails that many calls. The rule's write at 0.1 s then meets
  // the error, and the run still has to reach its end and show the text.
  Fail("DAQmxWriteAnalogScalarF64", -200077, -1);
  Drive(0.1);
  ASSERT_TRUE(run->Idle());
  EXPECT_TRUE(prompt.Saw("Error writing output: Requested value is not a supported value"));
}

// In software mode no device buffer is polled: one call of Sample takes one scan across both
// devices. The test plays the part of the pacing timer by calling it directly.
TEST_F(NIRun, SoftwarePacedScansReadOneValuePerDevice) {
  cfg.TriggerMode = "Software";
  cfg.SampleFreq = 100.0;
  cfg.SampleDuration = 0.2;
  cfg.NumberOfChannels = 3;
  cfg.EnableFileStoring = false;
  ASSERT_TRUE(Run().Start(cfg));
  EXPECT_FALSE(run->UseSyncStart());
  // Five calls give scans 0 to 4, well short of the 20 that 0.2 s at 100 Hz make. Channel 2 comes
  // from Dev2, so its 1.25 V become 2 x 1.25 + 1 = 3.5 after calibration.
  for (int i = 0; i < 5; ++i) run->Sample();
  EXPECT_EQ(run->State().ReadSampleNo(), 5);
  EXPECT_DOUBLE_EQ(run->State().DataBuffer.Load(4, 0), 0.5);
  EXPECT_DOUBLE_EQ(run->State().DataBuffer.Load(4, 2), 1.25);
  EXPECT_DOUBLE_EQ(run->State().DataBufferIncludingCalibFunction.Load(4, 2), 3.5);
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run->Idle(); },
                                          [&] {
                                            // Scans are taken only in the Running phase, while
                                            // ticks go on in the later phases because they carry
                                            // the run through its ending to idle.
                                            if (run->Phase() == TRunPhase::Running) run->Sample();
                                            run->Tick();
                                          },
                                          "the run to go idle"));
  EXPECT_EQ(run->Error(), -1);
  EXPECT_EQ(OpenTasks(), 0);
}

// Two devices are first tried in one common task. If the driver reports that it cannot route the
// trigger between them, the user decides: Yes goes on with separate tasks and no synchronised
// start, No refuses the start with code 4.
TEST_F(NIRun, TwoDevicesShareOneTaskOrAskBeforeGoingOnWithout) {
  struct Case {
    const char* name;
    std::int32_t failure;
    TPromptAnswer answer;
    bool sync, runs;
  };
  for (const Case c : {Case{"one task", 0, TPromptAnswer::Yes, true, true},
                       Case{"no trigger lines, go on", -89125, TPromptAnswer::Yes, false, true},
                       Case{"no trigger lines, stop", -89125, TPromptAnswer::No, false, false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    cfg.NumberOfChannels = 3;
    cfg.EnableFileStoring = false;
    cfg.SampleDuration = 0.5;
    prompt.Answer = c.answer;
    // Set before Start and for one call, so it hits the start of the common task; the starts of
    // the separate tasks that may follow succeed.
    if (c.failure != 0) Fail("DAQmxStartTask", c.failure, 1);
    const bool started = Run().Start(cfg);
    EXPECT_EQ(started, c.runs);
    if (!c.runs) {
      EXPECT_TRUE(run->Idle());
      EXPECT_EQ(run->Error(), 4);
      EXPECT_TRUE(prompt.Saw("No registered trigger lines could be found between devices."));
      EXPECT_EQ(OpenTasks(), 0);
      continue;
    }
    EXPECT_EQ(run->UseSyncStart(), c.sync);
    if (c.sync) {
      // A common task puts the channels of both devices into the first list in channel order. With
      // separate tasks each device has its own list, and channel 2 moves to the second.
      EXPECT_EQ(run->ChannelNo()[0], (std::vector<std::int32_t>{0, 1, 2}));
    } else {
      EXPECT_EQ(run->ChannelNo()[0], (std::vector<std::int32_t>{0, 1}));
      EXPECT_EQ(run->ChannelNo()[1], (std::vector<std::int32_t>{2}));
    }
    Drive(0.1);
    EXPECT_EQ(run->Error(), -1);
    EXPECT_EQ(run->State().ReadSampleNo(), 500);
    EXPECT_DOUBLE_EQ(run->State().DataBuffer.Load(499, 2), 1.25);
    EXPECT_EQ(OpenTasks(), 0);
  }
}

// A different driver error leads to a second attempt before anyone is asked: separate tasks on a
// shared clock. One failed start is cured by that attempt, two bring up the question. Yes and No
// both let the test run to its end, Cancel ends it with code 1, and UseSyncStart stays false
// throughout.
TEST_F(NIRun, DevicesThatCannotShareATaskTryTheSharedClockThenAsk) {
  struct Case {
    const char* name;
    int failures;  // starts that fail: the common task's, then the shared-clock trial's
    TPromptAnswer answer;
    std::int32_t code;  // -1: the test runs to its end
    bool asked;
  };
  for (const Case c : {Case{"shared clock works", 1, TPromptAnswer::Yes, -1, false},
                       Case{"alternative wiring", 2, TPromptAnswer::Yes, -1, true},
                       Case{"go on unsynchronised", 2, TPromptAnswer::No, -1, true},
                       Case{"cancel", 2, TPromptAnswer::Cancel, 1, true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    cfg.NumberOfChannels = 3;
    cfg.EnableFileStoring = false;
    cfg.SampleDuration = 0.5;
    prompt.Answer = c.answer;
    // The count decides how far the fallback goes: with 1 the shared-clock trial is the first
    // start to succeed, with 2 the trial fails as well and the question appears.
    Fail("DAQmxStartTask", -201426, c.failures);
    const bool started = Run().Start(cfg);
    EXPECT_EQ(started, c.code == -1);
    EXPECT_EQ(prompt.Saw("Standard method for simultaneous start not possible."), c.asked);
    EXPECT_FALSE(run->UseSyncStart());
    if (started) {
      EXPECT_EQ(run->ChannelNo()[1], (std::vector<std::int32_t>{2}));
      Drive(0.1);
    }
    EXPECT_TRUE(run->Idle());
    EXPECT_EQ(run->Error(), c.code);
    EXPECT_EQ(OpenTasks(), 0);
  }
}

TEST_F(NIRun, AnOutputStartedAfterTheEndStopsOnTheLiveInput) {
  // On after the end; off when channel 2 (2 sin(2 pi t)) read live rises above 1 V. At the end
  // (t = 1 s) the live value is 0; a quarter period later it is 2.
  TOutputRulePumpCtrlRecord r = AnalogRule(0.0, 0.0);
  r.PumpStartTimeMode = 2;
  r.PumpStopCtrlMethod = 1;
  r.PumpStopInpChannelNo = 2;
  r.PumpStopInpChannelMode = 1;
  r.PumpStopInpChannelValue = 1.0;
  r.PumpStopFilterLength = 10;
  cfg.OutputRulesPumpControl = {r};
  cfg.EnableFileStoring = false;
  ASSERT_TRUE(Run().Start(cfg));
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run->Phase() == TRunPhase::FinishOutputs; },
                                          [&] {
                                            // Four steps of 0.25 s make the 1000 scans of the run,
                                            // and the clock then stands still at t = 1 s. Going on
                                            // would raise the sine above 1 V and meet the stop
                                            // condition too early.
                                            if (run->Phase() == TRunPhase::Running &&
                                                run->State().ReadSampleNo() < 1000) {
                                              Advance(0.25);
                                              run->TimerSampleTimer();
                                            }
                                            run->Tick();
                                          },
                                          "the end of the test with its output still on"));
  run->Tick();
  EXPECT_EQ(Output("Dev1/ao0"), 4.0) << "the rule turns on after the end";
  EXPECT_EQ(run->Phase(), TRunPhase::FinishOutputs);
  // At t = 1.25 s the input is 2 sin(2.5 pi) = 2 V, above the limit of 1 V. From here ticks alone
  // have to notice it, since no timer poll takes scans any more.
  Advance(0.25);
  EXPECT_TRUE(marelog::testing::StepUntil([&] { return run->Idle(); }, [&] { run->Tick(); },
                                          "the run to go idle"));
  EXPECT_EQ(Output("Dev1/ao0"), -1.0);
  EXPECT_EQ(OpenTasks(), 0) << "the live read's task is cleared";
}

// Type 0 watches an analog input and type 1 a digital line; mode 1 fires above the threshold and
// mode 0 below it. The constant 0.5 V of ai0 is above 0.4 but not above 0.6, and it is below 0.6,
// which decides the first three cases.
TEST_F(NIRun, DelayedStartWaitsForTheDeviceTriggerOrAbandonsWithItsText) {
  struct Case {
    const char* name;
    std::int32_t type, mode;
    double threshold;
    std::int32_t digital;
    std::int32_t failRead;  // status of the trigger read
    bool fires;
  };
  const std::vector<Case> cases = {
      {"analog above", 0, 1, 0.4, 0, 0, true},
      {"analog not above", 0, 1, 0.6, 0, 0, false},
      {"analog below", 0, 0, 0.6, 0, 0, true},
      {"digital line high", 1, 0, 0, 1, 0, true},
      {"digital line low wanted", 1, 0, 0, 0, 0, false},
      {"read fails", 0, 1, 0.4, 0, -200088, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    cfg.EnableFileStoring = false;
    cfg.SampleDuration = 0.5;
    auto& ds = cfg.DelayedStartConfig;
    ds.Enabled = true;
    ds.BoardNo = 0;
    ds.TriggerType = c.type;
    ds.TriggerModeAnalog = c.mode;
    ds.TriggerValueAnalog = c.threshold;
    ds.InterfacePoint = c.type == 0 ? 0 : 1;  // ai0 (0.5 V) or line 1 of port 1 (high)
    ds.SubSystemNo = 0;
    ds.TriggerValueDigital = c.digital;
    ASSERT_TRUE(Run().Start(cfg));
    // Armed after Start has returned, so that the failure hits the read made while waiting and not
    // the start of the test.
    if (c.failRead != 0) {
      Fail(c.type == 0 ? "DAQmxReadAnalogScalarF64" : "DAQmxReadDigitalLines", c.failRead, 1);
    }
    for (int i = 0; i < 5; ++i) run->Tick();
    if (c.failRead != 0) {
      EXPECT_TRUE(run->Idle());
      EXPECT_EQ(run->Error(), 4);
      EXPECT_TRUE(prompt.Saw("Delayed Start Error\r\rTask specified is invalid"));
    } else if (c.fires) {
      EXPECT_EQ(run->Phase(), TRunPhase::Running);
      Drive(0.1);
      EXPECT_EQ(run->Error(), -1);
    } else {
      EXPECT_EQ(run->Phase(), TRunPhase::DelayedWait);
      // Answer 2 abandons the wait. The next tick acts on it and the run ends with code 1, as for
      // a stop by the user.
      run->DelayedStartAnswer(2);
      run->Tick();
      EXPECT_TRUE(run->Idle());
      EXPECT_EQ(run->Error(), 1);
    }
    // Covers the task that watches the trigger as well: it has to be gone whether the trigger
    // fired, failed or was abandoned.
    EXPECT_EQ(OpenTasks(), 0);
  }
}

// In continuous mode a failed start is followed by the next test, so Start returns false while the
// run stays alive. New starts have to come from Tick and not from within the failed start;
// otherwise the call depth would grow with the number of failures. MaxNesting measures that depth.
TEST_F(NIRun, AnUnpluggedDeviceFailsEveryContinuousTestWithoutGrowingTheStack) {
  cfg.Mode = 2;
  cfg.DataFile = (dir_ / "runs").string();
  Fail("DAQmxCreateAIVoltageChan", -200220, -1);
  EXPECT_FALSE(Run().Start(cfg));
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run->TestsFinished() >= 20; },
                                          [&] { run->Tick(); }, "20 failed starts"));
  // The loop stops at 20 or more, so equality here also shows that a single tick does not finish
  // several tests at once.
  ASSERT_EQ(run->TestsFinished(), 20);
  EXPECT_LE(run->MaxNesting(), 3) << "the stack grows per restart";
  EXPECT_TRUE(
      prompt.Saw("Board Dev1 no longer available. Replug the card and verify card name "
                 "in MAX."));
  EXPECT_EQ(OpenTasks(), 0) << "tasks of failed starts left";
  // A continuous run starts again after each failure, so it goes idle only after this request.
  run->Stop();
  EXPECT_TRUE(marelog::testing::StepUntil([&] { return run->Idle(); }, [&] { run->Tick(); },
                                          "the stopped run to go idle"));
  EXPECT_FALSE(run->ControlsLocked());
  std::ifstream f(cfg.LogFileName, std::ios::binary);
  std::stringstream log;
  log << f.rdbuf();
  EXPECT_NE(log.str().find(": Critical Error: Board Dev1 no longer available."), std::string::npos);
}

TEST_F(NIRun, FrequencyLimitsAndAMissingLibraryRefuseTheStart) {
  cfg.SampleFreq = 0.5;
  // Ten seconds at 0.5 Hz still make 5 scans, so the refusal comes from the rate being below 1 Hz
  // and not from a test without data.
  cfg.SampleDuration = 10;
  EXPECT_FALSE(Run().Start(cfg));
  EXPECT_TRUE(prompt.Saw("Sample frequency too low. Minimum for Board 0 is 1 Hz"));
  EXPECT_EQ(run->Error(), 1);
  EXPECT_EQ(OpenTasks(), 0);
  while (NIDAQmxLoadCount > 0) UnloadNIDAQmx();
  // The library is loaded by count, so the loop above has to bring the count to zero. The rate is
  // made valid again, which leaves the missing driver as the reason for the refusal. The same run
  // object is used, so a refused start must leave it able to take another.
  cfg.SampleFreq = 1000;
  EXPECT_FALSE(run->Start(cfg));
  EXPECT_TRUE(prompt.Saw("National Instruments driver no longer available"));
  EXPECT_EQ(run->Error(), 4);
  EXPECT_TRUE(run->Idle());
  EXPECT_FALSE(run->ControlsLocked());
}

// The range check runs on every scan a National Instruments read delivers: ai1's 2 sin(2 pi t)
// reaches the mark 10 x 0.9999 / 5 = 1.9998 V of a gain of 5 at its peak, ai0's 0.5 V does not.
TEST_F(NIRun, AChannelThatReachesItsRangeIsMarkedAndReported) {
  // With gain 1 the mark is 9.999 V, which the 2 V peak does not come near. The same signal
  // therefore passes in the second case.
  for (const double gain : {5.0, 1.0}) {
    SCOPED_TRACE(gain);
    TearDown();
    SetUp();
    cfg.EnableFileStoring = false;
    cfg.Channels[1].Gain = gain;
    ASSERT_TRUE(Run().Start(cfg)) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    Drive(0.1);
    ASSERT_TRUE(run->Idle());
    EXPECT_EQ(run->Error(), -1);
    EXPECT_FALSE(run->ChannelOutOfRange(0));
    // Channel indexes count from 0 here but from 1 in the message, so index 1 is reported as
    // channel 2. The finding changes the closing text only; the run still ends with code -1.
    EXPECT_EQ(run->ChannelOutOfRange(1), gain == 5.0);
    ASSERT_FALSE(prompt.Messages.empty());
    EXPECT_EQ(
        prompt.Messages.back(),
        gain == 5.0
            ? "Sampling finished\rChannel: 2 has been out of range during the sampling process"
            : "Sampling finished successfully");
  }
}

// ---------------------------------------------------------------- Data Translation hardware

constexpr const char* kTwoDTBoards = R"(
board DT1 DT-sim
subsystem AD
cap 35 1
range -10 10
resolution 16
subsystem DA
board DT2 DT-sim
subsystem AD
cap 35 1
range -10 10
resolution 16
)";

// Holds everything for one run on simulated Data Translation boards. Tests create a new object per
// case, so nothing carries over between cases. Buffers come from the board object, their
// notifications wait in the dispatcher until RunPending delivers them, and Tick then moves the run
// on.
struct TDTRun {
  TempDir dir;
  TSimulatedOpenLayers board{kTwoDTBoards};
  TManualDispatcher dispatcher;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TRecordingSounds sounds;
  TAcquisitionRunConfig cfg;
  // Declared last and therefore destroyed first, while the board, dispatcher, prompt and sounds
  // that it was given pointers to still exist. Keep it below them.
  std::unique_ptr<TAcquisitionRun> run;

  TDTRun() {
    // Channel c of a board reads c + 0.25 V, plus the board number.
    board.SetSignal("DT1", [](std::uint32_t ch, std::int64_t) { return ch + 0.25; });
    board.SetSignal("DT2", [](std::uint32_t ch, std::int64_t) { return ch + 1.25; });
    cfg.DAQManufacturer = 1;
    cfg.TriggerMode = "Hardware";
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 1.0;
    cfg.NumberOfChannels = 4;
    cfg.DataFile = (dir / "dt.dat").string();
    cfg.LogFileName = (dir / "log.txt").string();
    // Each buffer holds 0.1 s, which is 10 scans at 100 Hz, so the four buffers of a board hold 40
    // scans and a run of 1 s uses each of them more than once.
    cfg.HardwareTriggerNumberOfBuffers = 4;
    cfg.HardwareTriggerBuffersSizeUnit = 1;
    cfg.HardwareTriggerBuffersSizeSeconds = 0.1;
    for (const char* name : {"DT1", "DT2"}) {
      TBoardRecord b;
      b.Name = name;
      // The limit applies to all channels of a board together: four channels at 750 Hz reach it
      // exactly.
      b.GeneralAnalogInputCapabilities.MaxThrougput = 3000;
      b.GeneralAnalogInputCapabilities.SupportsSimutanousStart = true;
      b.AnalogOutputCapabilities.NumberOfSubSystems = 1;
      cfg.DTBoards.push_back(b);
    }
    // The channels stay on the first board with inputs 0 to 3. Tests for two boards move channels
    // 2 and 3 by setting their BoardNo to 1.
    for (int c = 0; c < 4; ++c) {
      TChannelsElement e;
      e.InterfacePoint = c;
      e.Gain = 1.0;
      e.CalibFunction = "X*10";
      cfg.Channels.push_back(e);
    }
  }
  // Passes the addresses of this object's members to the run, so the object must outlive it and
  // must not be moved. A second call replaces the run by a new one.
  TAcquisitionRun& Make() {
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.Sounds = &sounds;
    sv.OpenLayers = &board;
    sv.Dispatcher = &dispatcher;
    sv.FailurePause = 0ms;
    run = std::make_unique<TAcquisitionRun>(sv);
    return *run;
  }
  bool Called(const std::string& name) const {
    for (const auto& n : board.CallNames()) {
      if (n == name) return true;
    }
    return false;
  }
  // One buffer of every board in use per round, delivered and ticked, until idle (within a
  // wall-clock deadline), or for a given number of rounds.
  void Drive(int rounds = -1, const std::function<void()>& each = {}) {
    // Counts rounds, not buffers: a round spent waiting for the storing thread counts too. With
    // rounds at -1 the count is ignored and only an idle run ends the loop.
    int done = 0;
    EXPECT_TRUE(marelog::testing::StepUntil(
        [&] { return (rounds >= 0 && done >= rounds) || run->Idle(); },
        [&] {
          // The margin of 20 scans is two of the default buffers of 10. Beyond half the ring no
          // buffer is produced, so scans that are not yet stored are not overwritten.
          const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
          if (ahead + 20 > run->State().SoftwareBufferSize / 2) {
            std::this_thread::sleep_for(1ms);  // the storing thread catches up
          } else if (run->Phase() == TRunPhase::Running && run->Error() == 0) {
            // A board without channels in the run has a null handle and is skipped. No buffers are
            // produced once an error code is set, even if the phase has not yet moved on.
            for (std::size_t b = 0; b < 2; ++b) {
              if (TOLHandle h = run->DTInputHandle(b)) board.ProduceBuffers(h, 1);
            }
          }
          // Runs the queued notifications on this thread. Buffers produced above are not seen by
          // the run before this call, so it has to come before the callback and the tick.
          dispatcher.RunPending();
          if (each) each();
          run->Tick();
          if (run->Phase() == TRunPhase::FinishStore) std::this_thread::sleep_for(1ms);
          ++done;
        },
        "the run to go idle"));
  }
};

// With the header switched off the text file has one line per scan, so this count can be compared
// with the number of scans. A last line without a line break is counted too.
std::size_t CountLines(const std::string& file) {
  std::ifstream f(file);
  std::size_t n = 0;
  std::string line;
  while (std::getline(f, line)) ++n;
  return n;
}

TEST(DTHardwareRun, BuffersFillTheRingsInTheListOrderAndTheFileIsComplete) {
  TDTRun t;
  t.cfg.ASCIIStoreHeader = false;
  ASSERT_TRUE(t.Make().Start(t.cfg)) << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
  EXPECT_FALSE(t.run->UseSyncStart()) << "one board in use";
  EXPECT_EQ(t.run->ChannelNo()[0], (std::vector<std::int32_t>{0, 1, 2, 3}));
  // 0.1 s at 100 Hz, 4 channels: buffers of 40 samples, clock 400 Hz.
  bool sized = false;
  for (const auto& call : t.board.CallLog()) {
    // The 2 is the size in bytes of one 16-bit sample, and 40 is 10 scans of 4 channels.
    if (call.Name == "olDmCallocBuffer" && call.Args == "0 0 40 2") sized = true;
  }
  EXPECT_TRUE(sized);
  t.Drive();
  ASSERT_TRUE(t.run->Idle());
  EXPECT_EQ(t.run->Error(), -1);
  EXPECT_EQ(t.run->State().ReadSampleNo(), 100);
  // Scan 57 lies in the sixth buffer, so with four buffers it also shows that a buffer handed back
  // to the board is filled and read again.
  for (std::int32_t c = 0; c < 4; ++c) {
    // One step of 16 bits over -10 to 10 V is 20 / 65536, about 0.0003 V, so converted values can
    // miss the signal slightly. The calibration X*10 enlarges that error tenfold, and the
    // tolerance with it.
    EXPECT_NEAR(t.run->State().DataBuffer.Load(57, c), c + 0.25, 1e-3);
    EXPECT_NEAR(t.run->State().DataBufferIncludingCalibFunction.Load(57, c), 10 * (c + 0.25), 1e-2);
  }
  EXPECT_EQ(CountLines(t.cfg.DataFile), 100u);
  EXPECT_EQ(t.board.BuffersAllocated(), 0u) << "buffers left after the release";
  EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
}

TEST(DTHardwareRun, ThroughputCheckRefusesWithItsText) {
  struct Case {
    double fs;
    bool starts;
  };
  // Four channels at 1000 Hz need 4000 samples a second and are refused; at 750 Hz they need
  // exactly 3000, and the limit itself is allowed.
  for (const Case c : {Case{1000.0, false}, Case{750.0, true}}) {
    TDTRun t;
    t.cfg.SampleFreq = c.fs;
    t.cfg.EnableFileStoring = false;
    EXPECT_EQ(t.Make().Start(t.cfg), c.starts) << c.fs;
    EXPECT_EQ(t.prompt.Saw("Sample frequency too high. Maximum throughput is 3000 Hz"), !c.starts)
        << c.fs;
    if (!c.starts) {
      EXPECT_EQ(t.run->Error(), 4);
      EXPECT_TRUE(t.run->Idle());
      continue;
    }
    bool clock = false;
    for (const auto& call : t.board.CallLog()) {
      // Compares the beginning of the argument text, so digits printed after the whole number do
      // not matter.
      if (call.Name == "olDaSetClockFrequency" && call.Args.find("3000") == 0) clock = true;
    }
    EXPECT_TRUE(clock) << "4 channels at 750 Hz clock the board at 3000 Hz";
    t.run->Stop();
    t.Drive();
  }
}

TEST(DTHardwareRun, ErrorEventsEndWithCodeFourThroughTheEndOfATest) {
  struct Case {
    std::uint32_t message;
    const char* text;
  };
  for (const Case c :
       {Case{ol::MsgOverrunError, "Buffer overrun."},
        Case{ol::MsgUnderrunError, "Buffer underrun."}, Case{ol::MsgTriggerError, "Trigger Error."},
        Case{ol::MsgQueueDone, "The ready queue is exhausted."},
        Case{ol::MsgBufferReused, "Data has been lost due to reusing buffers."}}) {
    SCOPED_TRACE(c.text);
    TDTRun t;
    // A run without an end and a rule that would stay on for 1e9 s: both can be ended only by the
    // injected event.
    t.cfg.SampleDuration = 0;
    TOutputRulePumpCtrlRecord r = AnalogRule(0.0, 1e9);
    t.cfg.OutputRulesPumpControl = {r};
    ASSERT_TRUE(t.Make().Start(t.cfg));
    t.Drive(3);
    ASSERT_EQ(t.run->Phase(), TRunPhase::Running);
    // The handle is fetched while the run is still active. The notification is queued for it and
    // takes effect in Drive, when the dispatcher runs.
    const TOLHandle ad = t.run->DTInputHandle(0);
    t.board.InjectNotification(ad, c.message);
    t.Drive();
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), 4);
    EXPECT_TRUE(t.prompt.Saw(c.text));
    EXPECT_FALSE(t.run->Rules().AnyOutputOn());
    EXPECT_EQ(t.board.BuffersAllocated(), 0u);
  }
}

// Boards start together only if both support it. If one does not, the user is asked and may go on
// without it. Code 0 in the table means that the start succeeds; a refusal by the user gives 4 and
// a failed simultaneous start gives 1.
TEST(DTHardwareRun, TwoBoardsStartTogetherOrAskWhenOneCannot) {
  struct Case {
    const char* name;
    bool secondSupports;
    TPromptAnswer answer;
    TOLError startFailure;
    std::int32_t code;  // 0: runs
  };
  const std::vector<Case> cases = {
      {"both support", true, TPromptAnswer::Yes, 0, 0},
      {"one cannot, go on", false, TPromptAnswer::Yes, 0, 0},
      {"one cannot, stop", false, TPromptAnswer::No, 0, 4},
      {"start not prestarted", true, TPromptAnswer::Yes, ol::NotPrestarted, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDTRun t;
    t.cfg.EnableFileStoring = false;
    // Splits the channels evenly, with channels 2 and 3 on inputs 0 and 1 of the second board.
    // Channel 3 therefore reads 1 + 1.25 = 2.25 V, a value that no channel of the first board has.
    t.cfg.Channels[2].BoardNo = 1;
    t.cfg.Channels[3].BoardNo = 1;
    t.cfg.Channels[2].InterfacePoint = 0;
    t.cfg.Channels[3].InterfacePoint = 1;
    t.cfg.DTBoards[1].GeneralAnalogInputCapabilities.SupportsSimutanousStart = c.secondSupports;
    t.prompt.Answer = c.answer;
    if (c.startFailure) t.board.FailCall("olDaSimultaneousStart", c.startFailure);
    const bool started = t.Make().Start(t.cfg);
    EXPECT_EQ(started, c.code == 0);
    EXPECT_EQ(t.prompt.Saw("Simultaneous start not supported by DT2"), !c.secondSupports);
    if (c.code != 0) {
      EXPECT_TRUE(t.run->Idle());
      EXPECT_EQ(t.run->Error(), c.code);
      if (c.startFailure) {
        EXPECT_TRUE(t.prompt.Saw("The subsystem has not been prestarted (OLNOTPRESTARTED)"));
      }
      EXPECT_EQ(t.board.BuffersAllocated(), 0u);
      continue;
    }
    EXPECT_EQ(t.run->UseSyncStart(), c.secondSupports);
    EXPECT_EQ(t.Called("olDaSimultaneousStart"), c.secondSupports);
    EXPECT_EQ(t.run->ChannelNo()[1], (std::vector<std::int32_t>{2, 3}));
    t.Drive();
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), -1);
    EXPECT_EQ(t.run->State().ReadSampleNo(), 100);
    EXPECT_NEAR(t.run->State().DataBuffer.Load(10, 3), 2.25, 1e-3) << "second board, input 1";
    // The list made for the simultaneous start has to be released at the end, and without such a
    // start there must be nothing to release.
    EXPECT_EQ(t.Called("olDaReleaseSSList"), c.secondSupports);
  }
}

// A scan counts once every board has delivered its part, so the count follows the board that is
// furthest behind. Reporting more would let later stages read channels that are not filled yet.
TEST(DTHardwareRun, TheSlowerBoardSetsTheScanCount) {
  TDTRun t;
  t.cfg.EnableFileStoring = false;
  t.cfg.Channels[2].BoardNo = 1;
  t.cfg.Channels[3].BoardNo = 1;
  ASSERT_TRUE(t.Make().Start(t.cfg));
  const TOLHandle a = t.run->DTInputHandle(0), b = t.run->DTInputHandle(1);
  t.board.ProduceBuffers(a, 3);
  t.board.ProduceBuffers(b, 1);
  t.dispatcher.RunPending();
  EXPECT_EQ(t.run->State().ReadSampleNo(), 10) << "one buffer of 10 scans from the slower board";
  // The second board now has three buffers as well, so the count catches up from 10 to 30. Three
  // buffers stay within the four available, so none is reused in between.
  t.board.ProduceBuffers(b, 2);
  t.dispatcher.RunPending();
  EXPECT_EQ(t.run->State().ReadSampleNo(), 30);
  EXPECT_NEAR(t.run->State().DataBuffer.Load(25, 3), 4.25, 1e-3) << "second board, input 3";
  t.run->Stop();
  t.Drive();
  EXPECT_TRUE(t.run->Idle());
}

TEST(DTHardwareRun, DelayedStartOnADigitalLineOrAnAnalogInputOfTheBoard) {
  constexpr const char* kBoard = R"(
board DT1 DT-sim
subsystem AD
range -10 10
resolution 16
subsystem DIN
)";
  struct Case {
    std::int32_t type;
    std::int64_t port;
    bool fires;
  };
  for (const Case c : {Case{1, 8, true}, Case{1, 7, false}, Case{0, 0, true}}) {
    SCOPED_TRACE(c.type * 100 + c.port);
    TDTRun t;
    t.board.SetBoards(kBoard);
    if (c.type == 1) {
      t.board.SetCodeSource("DT1",
                            [&](std::uint32_t, std::uint32_t, std::int64_t) { return c.port; });
    } else {
      t.board.SetSignal("DT1", [](std::uint32_t ch, std::int64_t) { return ch + 0.25; });
    }
    // The board list set above has a single board, so the second record is removed to match it.
    t.cfg.DTBoards.resize(1);
    t.cfg.EnableFileStoring = false;
    t.cfg.TriggerMode = "Software";
    t.cfg.SampleDuration = 0.1;
    auto& ds = t.cfg.DelayedStartConfig;
    ds.Enabled = true;
    ds.TriggerType = c.type;
    ds.InterfacePoint = c.type == 1 ? 3 : 1;  // line 3, or input 1 (1.25 V)
    ds.TriggerValueDigital = 1;
    ds.TriggerModeAnalog = 1;
    ds.TriggerValueAnalog = 1.0;
    ASSERT_TRUE(t.Make().Start(t.cfg))
        << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
    for (int i = 0; i < 3; ++i) t.run->Tick();
    if (!c.fires) {
      EXPECT_EQ(t.run->Phase(), TRunPhase::DelayedWait);
      t.run->Stop();
      t.run->Tick();
      EXPECT_TRUE(t.run->Idle());
      EXPECT_EQ(t.run->Error(), 1);
      continue;
    }
    ASSERT_EQ(t.run->Phase(), TRunPhase::Running);
    // In software mode no buffers are produced, so Drive is not used here; one Sample call per
    // pass supplies the 10 scans of 0.1 s at 100 Hz.
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->Idle(); },
                                            [&] {
                                              if (t.run->Phase() == TRunPhase::Running &&
                                                  t.run->Error() == 0)
                                                t.run->Sample();
                                              t.run->Tick();
                                            },
                                            "the run to go idle"));
    EXPECT_EQ(t.run->Error(), -1) << "the inputs released for the analog trigger came back";
    if (c.type == 0) {
      EXPECT_NEAR(t.run->State().DataBuffer.Load(3, 1), 1.25, 1e-3);
    }
  }
}

}  // namespace

namespace {

// In batch mode an error ends the current job but not the series. Its text goes to the log file in
// place of a prompt, so that nobody has to answer before the next job starts, and a summary with
// the number of errors is shown at the end.
TEST(DTHardwareRun, AnOverrunInTheMiddleOfABatchIsLoggedAndTheBatchGoesOn) {
  TDTRun t;
  t.cfg.Mode = 1;
  for (int j = 0; j < 3; ++j) {
    DataAcqBatchRecord job;
    job.DataFileName = (t.dir / ("job" + std::to_string(j) + ".dat")).string();
    job.SampleFrequency = 100.0;
    job.SampleDuration = 0.5;
    job.NumberOfChannels = 2;
    t.cfg.BatchList.push_back(job);
  }
  ASSERT_TRUE(t.Make().Start(t.cfg));
  bool injected = false;
  t.Drive(-1, [&] {
    // Waits for data from the chosen job before breaking it, so the error hits a job in progress.
    // The flag keeps the later passes from injecting it again.
    if (!injected && t.run->BatchFileNo() == 1 && t.run->Phase() == TRunPhase::Running &&
        t.run->State().ReadSampleNo() >= 10) {
      t.board.InjectNotification(t.run->DTInputHandle(0), ol::MsgOverrunError);
      injected = true;
    }
  });
  ASSERT_TRUE(injected);
  ASSERT_TRUE(t.run->Idle());
  // The broken job counts as finished too, while the code below belongs to the last job alone.
  EXPECT_EQ(t.run->TestsFinished(), 3);
  EXPECT_EQ(t.run->Error(), -1) << "the last job ended well";
  EXPECT_FALSE(t.prompt.Saw("Buffer overrun.")) << "shown instead of logged";
  std::ifstream f(t.cfg.LogFileName, std::ios::binary);
  std::stringstream log;
  log << f.rdbuf();
  EXPECT_NE(log.str().find(": Critical Error: Buffer overrun.\r\n"), std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find("------- ACQUISITION CONTINOUS OR BATCH MODE STOPPED -------\r\n"),
            std::string::npos);
  EXPECT_TRUE(t.prompt.Saw("1 critical errors occurred during script see log file"));
  EXPECT_TRUE(fs::exists(t.cfg.BatchList[2].DataFileName));
  EXPECT_EQ(t.board.BuffersAllocated(), 0u);
}

// Both Data Translation paths check the range: the buffers of a hardware-clocked run and the
// single values of a software-paced one. Input 3 reads 3.25 V, beyond the mark 3 x 0.9999 V of
// a board recorded with a range of -3 to 3 V; input 2's 2.25 V is inside.
TEST(DTHardwareRun, AChannelThatReachesItsRangeIsMarkedOnBothPaths) {
  for (const char* trigger : {"Hardware", "Software"}) {
    SCOPED_TRACE(trigger);
    TDTRun t;
    t.cfg.EnableFileStoring = false;
    t.cfg.TriggerMode = trigger;
    // Only the configured range is narrowed; the simulated board keeps -10 to 10 V. Its converter
    // therefore still delivers 3.25 V and does not clip it at 3 V.
    t.cfg.DTBoards[0].AnalogInputCapabilities[0].LowerRange = -3.0;
    t.cfg.DTBoards[0].AnalogInputCapabilities[0].UpperRange = 3.0;
    ASSERT_TRUE(t.Make().Start(t.cfg))
        << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
    if (std::string(trigger) == "Hardware") {
      t.Drive();
    } else {
      ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->Idle(); },
                                              [&] {
                                                if (t.run->Phase() == TRunPhase::Running)
                                                  t.run->Sample();
                                                t.run->Tick();
                                              },
                                              "the run to go idle"));
    }
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), -1);
    // Exactly one channel may be marked, and index 3 appears as channel 4 in the message.
    for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(t.run->ChannelOutOfRange(c), c == 3) << c;
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back(),
              "Sampling finished\rChannel: 4 has been out of range during the sampling process");
  }
}

}  // namespace
