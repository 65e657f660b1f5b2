#include "acquisition/acquisition_run.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_log.h"
#include "acquisition/acquisition_setup.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/post_series_test_support.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "datafiles/zip_members.h"
#include "testing/scoped_test_hook.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

struct TRecordingSounds : TAcquisitionSounds {
  std::vector<std::pair<bool, int>> played;
  void PlayFinishSound(bool ok, std::int32_t option) override { played.emplace_back(ok, option); }
};

struct TRecordingOutputs : TOutputWriter {
  std::map<std::tuple<int, int, int>, double> analog;
  bool WriteAnalog(std::int32_t b, std::int32_t e, std::int32_t ch, double v,
                   std::string&) override {
    analog[{b, e, ch}] = v;
    return true;
  }
  bool WriteDigitalPort(std::int32_t, std::int32_t, std::uint32_t, const std::vector<std::int32_t>&,
                        std::string&) override {
    return true;
  }
};

TEST(AcquisitionRunSizes, RingRowsByTheAutomaticRule) {
  struct Case {
    double fs;
    std::int64_t scans;
    bool rta;
    std::int32_t width;
    std::int64_t rows;
  };
  const std::vector<Case> cases = {
      {10, 6000, false, 4, 1024}, {1000, 600000, false, 4, 20000}, {1000, 100, false, 4, 100},
      {1000, 0, true, 4, 20000},  {100000, 0, true, 20, 1000000},  {1000, 0, false, 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeSoftwareBufferSize(true, 77, c.fs, c.scans, c.rta, c.width), c.rows)
        << c.fs << " Hz, " << c.scans << " scans";
  }
  EXPECT_EQ(ComputeSoftwareBufferSize(false, 5000, 1000, 100, false, 4), 5000);
}

TEST(AcquisitionRunSizes, TimerFrequencySpaceAndBuffers) {
  EXPECT_DOUBLE_EQ(MultimediaTimerFrequency(30.0), 1000.0 / 33.0);
  EXPECT_EQ(FloatToStrGeneral(MultimediaTimerFrequency(30.0)), "30.3030303030303");
  EXPECT_DOUBLE_EQ(MultimediaTimerFrequency(40.0), 40.0);
  EXPECT_EQ(EstimateNeededSpace("KVX", 4, 360000, 5, true), 2882000u);
  EXPECT_EQ(FormatMegaBytes(2882000), "2.7");
  EXPECT_EQ(EstimateNeededSpace("ASCII", 4, 6000, 5, true), 272000u);
  EXPECT_EQ(NIBufferScans(1, 0, 0.5, 1000.0), 500);
  EXPECT_EQ(NIBufferScans(0, 1, 0.0, 1000.0), 1);
}

// A demo-board run paced by the test: one channel, calibrated by a known polynomial.
struct TDemoRun {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TRecordingSounds sounds;
  TRecordingOutputs outputs;
  marelog::testing::TRecordingPostAnalyses post;
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;
  double randomValue = 0.0;
  // When set, the run's wall clock (breaks between tests, log stamps, e-mail interval).
  std::optional<std::chrono::system_clock::time_point> fakeNow;

  TDemoRun() {
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 2.0;
    cfg.NumberOfChannels = 2;
    cfg.DataFile = (dir / "test.dat").string();
    cfg.LogFileName = (dir / "log.txt").string();
    cfg.PlaySoundOnSuccesfullyFinish = 1;
    cfg.PlaySoundOnUnsuccesfullyFinish = 2;
    cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
    for (int c = 0; c < 3; ++c) {
      TChannelsElement e;
      e.Name = "Gauge " + std::to_string(c + 1);
      e.InterfacePoint = 2;  // the constant 1.17
      e.Gain = 1.0;
      e.CalibFunction = "2*X+1";
      cfg.Channels.push_back(e);
    }
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.Sounds = &sounds;
    sv.Outputs = &outputs;
    // Every stored file goes to the series' post-analysis runner.
    cfg.PostAnalysesProject = (dir / "post.MGP").string();
    marelog::testing::WriteFileBytes(cfg.PostAnalysesProject, "");
    sv.PostAnalyses = post.Service();
    sv.FailurePause = 0ms;
    sv.DemoSeed = 7;
    sv.Random = [this] { return randomValue; };
    sv.Clock = [this] { return fakeNow ? *fakeNow : std::chrono::system_clock::now(); };
    run = std::make_unique<TAcquisitionRun>(sv);
  }
  // Scans (when running) and ticks until idle, within a wall-clock deadline.
  void Drive(int scansPerTick = 10) {
    EXPECT_TRUE(marelog::testing::StepUntil(
        [&] { return run->Idle(); },
        [&] {
          if (run->Phase() == TRunPhase::Running) {
            // Never more than half a ring ahead of the storing thread, as real pacing would be.
            const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
            if (ahead < run->State().SoftwareBufferSize / 2) {
              for (int k = 0; k < scansPerTick && run->Error() == 0; ++k) run->Sample();
            } else {
              std::this_thread::sleep_for(1ms);
            }
          }
          run->Tick();
          if (run->Phase() == TRunPhase::FinishStore) std::this_thread::sleep_for(1ms);
        },
        "the run to go idle"));
  }
  std::string Log() const { return marelog::testing::ReadFileIfAny(cfg.LogFileName); }
};

TEST(AcquisitionRun, NormalEndStoresEveryScanCalibratedAndReportsSuccess) {
  TDemoRun t;
  ASSERT_TRUE(t.run->Start(t.cfg));
  t.Drive();
  ASSERT_TRUE(t.run->Idle());
  EXPECT_EQ(t.run->Error(), -1);
  EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
  ASSERT_EQ(t.sounds.played.size(), 1u);
  EXPECT_EQ(t.sounds.played[0], std::make_pair(true, 1));
  EXPECT_EQ(t.run->State().ReadSampleNo(), 200);
  // The calibrated ring holds 2 * 1.17 + 1 for the constant channel.
  EXPECT_NEAR(t.run->State().DataBufferIncludingCalibFunction.Load(5, 0), 2 * 1.17f + 1, 1e-6);
  std::ifstream f(t.cfg.DataFile, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  std::size_t scans = 0;
  for (std::size_t p = text.find("1.17000"); p != std::string::npos;
       p = text.find("1.17000", p + 1)) {
    ++scans;
  }
  EXPECT_EQ(scans, 400u) << text.substr(0, 1500);
  EXPECT_EQ(t.post.Handed(), 1u);
  EXPECT_TRUE(t.post.SeriesEnded());
  EXPECT_FALSE(t.run->ControlsLocked());
}

TEST(AcquisitionRun, RemovedOffsetIsTheFunctionAtTheOffsetVoltage) {
  // Channel 1 reads the constant 1.17 V; with the offset 0.17 V removed, 2X+1 gives
  // (2 * 1.17 + 1) - (2 * 0.17 + 1) = 2.
  TDemoRun t;
  t.cfg.EnableFileStoring = false;
  t.cfg.SampleDuration = 0.1;
  t.cfg.Channels[0].RemoveOffset = true;
  t.cfg.Channels[0].Offset = 0.17;
  t.cfg.Channels[1].CalibFunction = "X^2";
  ASSERT_TRUE(t.run->Start(t.cfg));
  for (int i = 0; i < 3; ++i) t.run->Sample();
  EXPECT_NEAR(t.run->State().DataBufferIncludingCalibFunction.Load(2, 0), 2.0, 1e-6);
  EXPECT_NEAR(t.run->State().DataBufferIncludingCalibFunction.Load(2, 1), 1.17f * 1.17f, 1e-6);
  t.Drive();
  EXPECT_EQ(t.run->Error(), -1);
}

TEST(AcquisitionRun, StartChecksRefuseWithTheirTextsAndTouchNothing) {
  struct Case {
    const char* text;
    std::function<void(TAcquisitionRunConfig&)> change;
  };
  const std::vector<Case> cases = {
      // The demo board has no hardware trigger: the way above 1000 Hz is the counter.
      {"The highest sample frequency supported by software trigger is 1000 Hz.\r\rThe Marelog "
       "DEMO BOARD has no hardware trigger: go to \"Advanced Options->Operation\" and choose "
       "the high-performance counter as trigger type",
       [](auto& c) {
         c.SoftwareTrigger = "MMTimer";
         c.SampleFreq = 1000.5;
       }},

      {"The number of channels to sample is greater than the total available channels",
       [](auto& c) { c.NumberOfChannels = 4; }},
      {"The sample duration is shorter than one sample period",
       [](auto& c) { c.SampleDuration = 0.004; }},
      {"Output Rule No. 1: Start equipment XX seconds before end of sampling is invalid",
       [](auto& c) {
         c.SampleDuration = 0;
         TOutputRulePumpCtrlRecord r;
         r.Enabled = true;
         r.PumpStartTimeMode = 1;
         c.OutputRulesPumpControl = {r};
       }},
      {"Batch list is empty.", [](auto& c) { c.Mode = 1; }},
      {"The filenames for test 1 and 3 are identical.\r\rEdit the batch list so filenames are "
       "not identical: in \"Edit Batch\" select test 3",
       [](auto& c) {
         c.Mode = 1;
         for (const char* name : {"runs/T1.dat", "runs/T2.dat", "runs/t1.DAT"})
           AddBatchJob(c.BatchList, 0, (fs::path(c.DataFile).parent_path() / name).string(), 100, 1,
                       1, {}, 0);
       }},
  };
  for (const auto& c : cases) {
    TDemoRun t;
    c.change(t.cfg);
    EXPECT_FALSE(t.run->Start(t.cfg)) << c.text;
    EXPECT_EQ(t.run->Error(), 1) << c.text;
    EXPECT_TRUE(t.run->Idle());
    EXPECT_FALSE(t.run->ControlsLocked());
    EXPECT_TRUE(t.prompt.Saw(c.text)) << c.text;
    EXPECT_FALSE(fs::exists(t.cfg.DataFile)) << c.text;
  }
}

TEST(AcquisitionRun, DisabledRulesWithBadChannelsDoNotRefuseTheStart) {
  TDemoRun t;
  TOutputRulePumpCtrlRecord r;  // disabled, channel 99
  r.PumpStartCtrlMethod = 1;
  r.PumpStartInpChannelNo = 99;
  t.cfg.OutputRulesPumpControl = {r};
  ASSERT_TRUE(t.run->Start(t.cfg));
  t.Drive();
  EXPECT_EQ(t.run->Error(), -1);
}

TEST(AcquisitionRun, MultimediaTimerQuestionAdjustsTheFrequency) {
  TDemoRun t;
  t.cfg.SoftwareTrigger = "MMTimer";
  t.cfg.SampleFreq = 30.0;
  t.cfg.SampleDuration = 0.1;
  t.cfg.EnableFileStoring = false;
  t.prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(t.run->Start(t.cfg));
  EXPECT_TRUE(t.prompt.Saw("The closest valid sample frequency is 30.3030303030303 Hz"));
  // On the demo board the way to the exact rate is the high-performance counter alone.
  EXPECT_TRUE(
      t.prompt.Saw("Hz\r\rYou can use the specified sample frequency if you choose the "
                   "high-performance counter as trigger type under \"Advanced "
                   "Options->Operation\".\r\rDo you want to continue"));
  t.prompt.Answer = TPromptAnswer::Yes;
  ASSERT_TRUE(t.run->Start(t.cfg));
  EXPECT_DOUBLE_EQ(t.run->SampleFreq(), 1000.0 / 33.0);
  t.run->Stop();
  t.Drive();
  EXPECT_TRUE(t.run->Idle());
}

TEST(AcquisitionRun, StopAndFailuresEndThroughTheEndOfATestWithOutputsOff) {
  struct Case {
    const char* name;
    std::function<void(TDemoRun&)> setUp;
    std::function<void(TDemoRun&)> during;
    std::int32_t code;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"stop",
       {},
       [](TDemoRun& t) { t.run->Stop(); },
       1,
       "Sampling aborted by user with no errors"},
      {"calibration",
       [](TDemoRun& t) { t.cfg.Channels[1].CalibFunction = "ln(X-100)"; },
       {},
       7,
       "Error applying calibration function."},
      {"open failure",
       [](TDemoRun& t) {
         fs::create_directories(t.dir / "taken.dat");
         t.cfg.DataFile = (t.dir / "taken.dat").string();
         t.cfg.ShowWarningOnFileOverWrite = false;
       },
       {},
       8,
       "Error opening data file(s) in write mode."},
      {"full disk",
       [](TDemoRun& t) {
         t.cfg.DataFile = "/dev/full";  // every write fails with "no space left"
         t.cfg.ShowWarningOnFileOverWrite = false;
       },
       {},
       9,
       "Error writing data to file(s)."},
  };
  for (const auto& c : cases) {
    TDemoRun t;
    t.cfg.SampleDuration = 0;  // till aborted
    TOutputRulePumpCtrlRecord r;
    r.Enabled = true;
    r.AnalogStartValue = 4.0;
    r.AnalogStopValue = -1.0;
    r.PumpStopTime = 1e9;
    t.cfg.OutputRulesPumpControl = {r};
    if (c.setUp) c.setUp(t);
    t.run->Start(t.cfg);
    for (int i = 0; i < 5 && t.run->Phase() == TRunPhase::Running; ++i) {
      t.run->Sample();
      t.run->Tick();
    }
    if (c.during) c.during(t);
    t.Drive();
    ASSERT_TRUE(t.run->Idle()) << c.name;
    EXPECT_EQ(t.run->Error(), c.code) << c.name;
    EXPECT_TRUE(t.prompt.Saw(c.report)) << c.name;
    EXPECT_EQ((t.outputs.analog[{0, 0, 0}]), -1.0) << c.name << ": output left on";
    EXPECT_FALSE(t.run->Rules().AnyOutputOn()) << c.name;
    ASSERT_FALSE(t.sounds.played.empty()) << c.name;
    EXPECT_FALSE(t.sounds.played.back().first) << c.name;
    EXPECT_EQ(t.post.Handed(), 0u) << c.name << ": a failed test is handed over";
    EXPECT_FALSE(t.run->ControlsLocked()) << c.name;
    // A failed test removes only what it made: the device it was to write stays.
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << c.name;
    if (c.code == 8) {
      // The storing thread's reason follows at once: what this system refused, for which file.
      EXPECT_TRUE(t.prompt.Saw("Error opening data file(s) in write mode.\r\rCannot create file " +
                               (t.dir / "taken.dat").string() + ": " + std::strerror(EISDIR)))
          << c.name;
    }
    if (c.code == 9) {
      // The storing thread's reason: the file and the cause.
      EXPECT_TRUE(t.prompt.Saw("/dev/full")) << c.name;
      EXPECT_TRUE(t.prompt.Saw(std::strerror(ENOSPC))) << c.name;
    }
  }
}

TEST(AcquisitionRun, FailingContinuousTestsRestartFromTheLoopAndLogTheirErrors) {
  TDemoRun t;
  t.cfg.Mode = 2;
  t.cfg.DataFile = (t.dir / "runs").string();
  t.cfg.Channels[1].CalibFunction = "ln(X-100)";
  ASSERT_TRUE(t.run->Start(t.cfg));
  int depth = 0;
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->TestsFinished() >= 50; },
                                          [&] {
                                            if (t.run->Phase() == TRunPhase::Running)
                                              t.run->Sample();
                                            t.run->Tick();
                                            if (t.run->TestsFinished() == 1 && depth == 0)
                                              depth = t.run->MaxNesting();
                                            if (t.run->Phase() == TRunPhase::FinishStore)
                                              std::this_thread::sleep_for(1ms);
                                          },
                                          "50 tests of the series"))
      << "phase " << static_cast<int>(t.run->Phase()) << " error " << t.run->Error();
  ASSERT_EQ(t.run->TestsFinished(), 50);
  // The start and the end nest at most three deep (start, end, completion); a series that
  // restarted from within the end of the previous test would nest once more per test.
  EXPECT_LE(t.run->MaxNesting(), 3) << "the stack grows per restart";
  EXPECT_GE(t.run->MaxNesting(), depth);
  EXPECT_TRUE(t.run->ControlsLocked());
  t.run->Stop();
  t.Drive();
  EXPECT_TRUE(t.run->Idle());
  EXPECT_FALSE(t.run->ControlsLocked());
  const std::string log = t.Log();
  EXPECT_NE(log.find("------ ACQUISITION CONTINOUS OR BATCH MODE STARTED ON -----\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(": Critical Error: Error applying calibration function.\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("------- ACQUISITION CONTINOUS OR BATCH MODE STOPPED -------\r\n"),
            std::string::npos);
  EXPECT_GE(t.run->NoCriticalErrors(), 49);
}

TEST(AcquisitionRun, BatchRunsEveryJobAndQueuesEachFile) {
  TDemoRun t;
  t.cfg.Mode = 1;
  for (int j = 0; j < 3; ++j) {
    DataAcqBatchRecord job;
    job.DataFileName = (t.dir / ("job" + std::to_string(j) + ".dat")).string();
    job.SampleFrequency = 50.0;
    job.SampleDuration = 0.5;
    job.NumberOfChannels = 1 + j;
    t.cfg.BatchList.push_back(job);
  }
  ASSERT_TRUE(t.run->Start(t.cfg));
  t.Drive();
  ASSERT_TRUE(t.run->Idle());
  EXPECT_EQ(t.run->TestsFinished(), 3);
  EXPECT_EQ(t.post.Handed(), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(fs::exists(t.cfg.BatchList[j].DataFileName));
  EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully"));
}

TEST(AcquisitionRun, ABatchJobStartsItsDurationAndBreakAfterThePreviousJobStarted) {
  // Two jobs of 60 s at 10 Hz; the clock advances 0.1 s per scan. Job 2 is due at the start of
  // job 1 plus its duration and its break; a job 1 that ended after that time lets job 2 start
  // at once, and so does a break of 0.
  struct Case {
    const char* name;
    double breakSeconds;
    double overrun;  // s the end of job 1 takes beyond its 600 scans
    double due;      // s after the start of job 1 when job 2 starts
  };
  const Case cases[] = {
      {"a 30 s break", 30.0, 0.0, 90.0},
      {"job 1 ended late", 30.0, 40.0, 100.0},
      {"no break", 0.0, 0.0, 60.0},
  };
  for (const Case& c : cases) {
    TDemoRun t;
    t.cfg.Mode = 1;
    for (int j = 0; j < 2; ++j) {
      DataAcqBatchRecord job;
      job.DataFileName = (t.dir / ("job" + std::to_string(j) + ".dat")).string();
      job.SampleFrequency = 10.0;
      job.SampleDuration = 60.0;
      job.NumberOfChannels = 1;
      job.AfterTestBreak = c.breakSeconds;
      t.cfg.BatchList.push_back(job);
    }
    const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    const auto at = [&](double s) {
      return t0 + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      std::chrono::duration<double>(s));
    };
    t.fakeNow = t0;
    ASSERT_TRUE(t.run->Start(t.cfg)) << c.name;
    ASSERT_EQ(t.run->Phase(), TRunPhase::Running) << c.name;
    ASSERT_EQ(t.run->BatchFileNo(), 0) << c.name;
    // Job 1: its 600 scans, then the end of the test and the start of job 2.
    int scans = 0;
    ASSERT_TRUE(marelog::testing::StepUntil(
        [&] { return t.run->TestsFinished() > 0; },
        [&] {
          if (t.run->Phase() == TRunPhase::Running && t.run->Error() == 0 && scans < 600 &&
              t.run->State().ReadSampleNo() - t.run->StoredScans() <
                  t.run->State().SoftwareBufferSize / 2) {
            t.run->Sample();
            t.fakeNow = at(++scans * 0.1);
          }
          if (t.run->State().ReadSampleNo() >= 600) t.fakeNow = at(60.0 + c.overrun);
          t.run->Tick();
          if (t.run->Phase() == TRunPhase::FinishStore) std::this_thread::sleep_for(1ms);
        },
        "the end of job 1"))
        << c.name;
    ASSERT_EQ(t.run->TestsFinished(), 1) << c.name;
    EXPECT_EQ(scans, 600) << c.name;
    EXPECT_TRUE(
        marelog::testing::StepUntil([&] { return t.run->Phase() != TRunPhase::PauseBeforeNext; },
                                    [&] { t.run->Tick(); }, "the pause before job 2 to end"))
        << c.name;
    if (c.due > 60.0 + c.overrun) {
      ASSERT_EQ(t.run->Phase(), TRunPhase::ScheduleWait) << c.name;
      // The countdown: the whole seconds left until the scheduled start, and the next job.
      const double left = c.due - (60.0 + c.overrun);
      EXPECT_EQ(t.run->StatusText(), "Waiting another " +
                                         std::to_string(left < 1.0 ? 0 : std::llround(left)) +
                                         " s before starting test no. 2")
          << c.name;
      t.fakeNow = at(c.due - 0.5);
      for (int i = 0; i < 5; ++i) t.run->Tick();
      EXPECT_EQ(t.run->Phase(), TRunPhase::ScheduleWait) << c.name << ": started early";
      t.fakeNow = at(c.due);
      t.run->Tick();
    }
    EXPECT_EQ(t.run->Phase(), TRunPhase::Running) << c.name;
    EXPECT_EQ(t.run->BatchFileNo(), 1) << c.name;
    EXPECT_EQ(t.run->State().ReadSampleNo(), 0) << c.name;
    // Job 2 runs to the end of the series.
    t.Drive();
    ASSERT_TRUE(t.run->Idle()) << c.name;
    EXPECT_EQ(t.run->TestsFinished(), 2) << c.name;
    EXPECT_TRUE(fs::exists(t.cfg.BatchList[1].DataFileName)) << c.name;
    EXPECT_TRUE(t.prompt.Saw("Sampling finished successfully")) << c.name;
  }
}

TEST(AcquisitionRun, DelayedStartFiresOnTheRandomSourceOrIsCancelled) {
  struct Case {
    std::int32_t type;
    double below, above;
  };
  for (const Case c : {Case{0, 0.998, 0.9985}, Case{1, 0.95, 0.951}}) {
    TDemoRun t;
    t.cfg.EnableFileStoring = false;
    t.cfg.SampleDuration = 0.1;
    t.cfg.DelayedStartConfig.Enabled = true;
    t.cfg.DelayedStartConfig.TriggerType = c.type;
    t.randomValue = c.below;
    ASSERT_TRUE(t.run->Start(t.cfg));
    for (int i = 0; i < 20; ++i) t.run->Tick();
    EXPECT_EQ(t.run->Phase(), TRunPhase::DelayedWait) << "fired at the threshold";
    t.randomValue = c.above;
    t.run->Tick();
    EXPECT_EQ(t.run->Phase(), TRunPhase::Running);
    t.Drive();
    EXPECT_EQ(t.run->Error(), -1);
  }
  TDemoRun t;
  t.cfg.DelayedStartConfig.Enabled = true;
  t.cfg.EnableFileStoring = false;
  ASSERT_TRUE(t.run->Start(t.cfg));
  t.run->Tick();
  t.run->DelayedStartAnswer(2);
  t.Drive();
  EXPECT_TRUE(t.run->Idle());
  EXPECT_EQ(t.run->Error(), 1);
}

TEST(AcquisitionRun, ClosingDuringAWaitEndsWithCodeSixAndKeepsTheRunUntilIdle) {
  TDemoRun t;
  t.cfg.DelayedStartConfig.Enabled = true;
  t.cfg.EnableFileStoring = false;
  ASSERT_TRUE(t.run->Start(t.cfg));
  EXPECT_FALSE(t.run->RequestClose());
  t.Drive();
  EXPECT_TRUE(t.run->Idle());
  EXPECT_EQ(t.run->Error(), 6);
  EXPECT_TRUE(t.run->RequestClose());
  EXPECT_FALSE(t.prompt.Saw("aborted")) << "closing shows no box";
}

TEST(AcquisitionRun, PacedByTheTimerUntilTheEnd) {
  TDemoRun t;
  t.cfg.SoftwareTrigger = "MMTimer";
  t.cfg.SampleFreq = 200.0;
  t.cfg.SampleDuration = 0.2;
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->Idle(); },
                                          [&] {
                                            t.run->Tick();
                                            std::this_thread::sleep_for(2ms);
                                          },
                                          "the paced run to go idle"));
  // A loaded machine delays ticks of the timer; the scans that fell due meanwhile are taken
  // after them, so the test ends normally with every scan.
  EXPECT_EQ(t.run->Error(), -1);
  EXPECT_EQ(t.run->State().ReadSampleNo(), 40);
  EXPECT_EQ(t.run->StoredScans(), 40);
}

// Both software pacings at full speed, stored as KVX and read back through the data file reader
// (as Show Signal reads it, with the check of the declared samples): every scan, in order, no
// samples reported missing; a test stopped early declares what it stored.
TEST(AcquisitionRun, SoftwarePacedKVXTestsReadBackWithoutMissingSamples) {
  struct TCase {
    const char* pacing;
    double rate;
    bool stop;
  };
  for (const TCase c : {TCase{"HPCounter", 2000.0, false}, TCase{"MMTimer", 500.0, false},
                        TCase{"HPCounter", 1000.0, true}}) {
    SCOPED_TRACE(std::string(c.pacing) + (c.stop ? " stopped" : ""));
    TDemoRun t;
    t.cfg.SoftwareTrigger = c.pacing;
    t.cfg.SampleFreq = c.rate;
    t.cfg.SampleDuration = c.stop ? 60.0 : 1.0;
    t.cfg.DataFileFormat = 2;
    t.cfg.DataFile = (t.dir / "run.kvx").string();
    for (auto& ch : t.cfg.Channels) {
      ch.InterfacePoint = 1;  // the 2/3 Hz sine, a function of the scan number
      ch.CalibFunction = "X";
    }
    ASSERT_TRUE(t.run->Start(t.cfg));
    bool stopped = false;
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->Idle(); },
                                            [&] {
                                              if (c.stop && !stopped &&
                                                  t.run->StoredScans() >= 700) {
                                                t.run->Stop();
                                                stopped = true;
                                              }
                                              t.run->Tick();
                                              std::this_thread::sleep_for(5ms);
                                            },
                                            "the run to go idle"));
    EXPECT_EQ(t.run->Error(), c.stop ? 1 : -1);
    const std::int64_t stored = t.run->StoredScans();
    if (!c.stop) {
      EXPECT_EQ(stored, static_cast<std::int64_t>(c.rate));
    }
    EXPECT_GE(stored, c.stop ? 700 : 1);

    std::vector<std::int64_t> declared;
    TDataFileTestParameters p;
    std::int32_t gammaType = 0;
    TMainSettings settings;
    ReadKVXHeader(t.cfg.DataFile, p.ExtendedFileFormatInfo, p.SampleTimeStr, p.TotalChanNo,
                  p.TestSpecPar.Spectrum, p.SpreadingDist, gammaType, p.SampleFreq,
                  p.TestSpecPar.Gamma, p.TestSpecPar.WaveHeight, p.TestSpecPar.WavePeriod,
                  p.Direction, p.Spreading, p.TestSpecPar.WaterDepth, p.WaterDepthRef, p.WAF,
                  p.LengthScale, p.ProjectTitle, p.TestDescription, p.Channel, settings, &declared);
    EXPECT_EQ(declared, (std::vector<std::int64_t>(2, stored)));
    TKVXReadOptions kvx{.CheckDeclaredSamples = true};
    TDynamicVectorInteger numbers;
    TDynamicVectorString calib;
    TDynamicVector offset;
    for (const ChannelRecord& ch : p.Channel) {
      numbers.push_back(ch.ChannelNo);
      kvx.SkipStoreXXPoints.push_back(0);
      kvx.Ranges.push_back(ch.Range);
      kvx.RangeVolts.push_back(ch.RangeVolt);
      calib.push_back("X");
      offset.push_back(0);
    }
    TDynamicMatrix data;
    std::atomic<double> progress{0};
    const std::atomic<bool> cancel{false};
    TSampleReadResult read{.Data = data, .Offset = offset};
    ReadKVXSamples({.FileName = t.cfg.DataFile,
                    .ChannelNos = numbers,
                    .CalibFunctions = calib,
                    .Settings = settings},
                   kvx, read, progress, cancel);
    ASSERT_FALSE(read.Error);
    EXPECT_EQ(read.Warning, "");
    ASSERT_EQ(read.N, stored);
    // Scan k holds 0.5 + 0.5 sin(2 pi 2/3 k / rate), within half a code of 10 V / 32768 and
    // the board's single precision.
    const double rate = t.run->SampleFreq();
    for (int ch = 0; ch < 2; ++ch) {
      for (std::int64_t k = 0; k < stored; ++k) {
        const double v = 0.5 + 0.5 * std::sin(2.0 * M_PI * (2.0 / 3.0) * k / rate);
        ASSERT_NEAR(data[ch][k], v, 0.5 * 10.0 / 32768 + 1e-7) << ch << " " << k;
      }
    }
  }
}

// A continuous series whose files follow each other at once keeps its board running: the files
// hold consecutive scans of one signal (the demo board's sine is a function of the scan number),
// none lost or repeated between two files, and the log reports no gap. A break between files
// stops the board, and the log says how long no scans were taken.
TEST(AcquisitionRun, ContinuousFilesWithoutABreakHoldEveryScanOfTheSeries) {
  struct TCase {
    const char* name;
    double pause;
  };
  for (const TCase c : {TCase{"no break", 0.0}, TCase{"a break of 0.05 s", 0.05}}) {
    SCOPED_TRACE(c.name);
    TDemoRun t;
    t.cfg.Mode = 2;
    t.cfg.SoftwareTrigger = "HPCounter";
    t.cfg.SampleFreq = 1000.0;
    t.cfg.SampleDuration = 0.2;
    t.cfg.AfterTestPause = c.pause;
    t.cfg.ASCIIStoreHeader = false;
    t.cfg.DataFile = (t.dir / "runs").string() + "/";
    for (auto& ch : t.cfg.Channels) {
      ch.InterfacePoint = 1;  // 0.5 + 0.5 sin(2 pi 2/3 k / rate) at scan k
      ch.CalibFunction = "X";
    }
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    EXPECT_EQ(t.run->SplitsWithoutStop(), c.pause == 0.0);
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.post.Handed() >= 4; },
                                            [&] {
                                              t.run->Tick();
                                              std::this_thread::sleep_for(2ms);
                                            },
                                            "four files of the series"));
    t.run->Stop();
    t.Drive();
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->NoCriticalErrors(), 0) << t.Log();
    const std::string log = t.Log();
    EXPECT_EQ(log.find("No scans are taken between two files") != std::string::npos, c.pause > 0)
        << log;

    const double rate = t.run->SampleFreq();
    std::int64_t k = 0;  // the series' scan number of the next row
    const auto& files = t.post.series.back()->files;
    ASSERT_GE(files.size(), 4u);
    for (const auto& [file, last] : files) {
      std::istringstream in(marelog::testing::ReadFileIfAny(file));
      std::string line;
      std::int64_t rows = 0;
      if (c.pause > 0) k = 0;  // a restarted board numbers its scans from 0 again
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::istringstream values(line);
        double a = 0, b = 0;
        ASSERT_TRUE(values >> a >> b) << file << ": " << line;
        const double v = 0.5 + 0.5 * std::sin(2.0 * M_PI * (2.0 / 3.0) * k / rate);
        ASSERT_NEAR(a, v, 1e-5) << file << " row " << rows << ", scan " << k;
        ASSERT_NEAR(b, v, 1e-5) << file << " row " << rows << ", scan " << k;
        ++rows;
        ++k;
      }
      EXPECT_EQ(rows, 200) << file;
    }
  }
}

namespace {

// A local time zone of the test process: standard time is UTC, summer time 2 s ahead of it, and
// the clock changes (back in autumn or ahead in spring) 1 s from now.
class TClockChangeZone {
 public:
  explicit TClockChangeZone(bool FallBack) {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    const std::time_t change = std::time(nullptr) + 1;
    std::tm utc{};
    gmtime_r(&change, &utc);
    const int second = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
    // A change near midnight or the year's end would need a rule across two days.
    usable_ = utc.tm_yday > 0 && utc.tm_yday < 364 && second > 10 && second < 86400 - 10;
    // Rule times are local: the end of summer time in summer time, its start in standard time.
    const int at = FallBack ? second + 2 : second;
    char rule[96];
    std::snprintf(rule, sizeof rule,
                  FallBack ? "AAA0BBB-0:00:02,0/0,%d/%d:%02d:%02d"
                           : "AAA0BBB-0:00:02,%d/%d:%02d:%02d,J365/23:59:59",
                  utc.tm_yday, at / 3600, at / 60 % 60, at % 60);
    ::setenv("TZ", rule, 1);
    ::tzset();
    // The rule works as meant: the local clock is 2 s off standard time before or after.
    std::tm before{}, after{};
    const std::time_t now = std::time(nullptr);
    const std::time_t later = change + 2;
    localtime_r(&now, &before);
    localtime_r(&later, &after);
    usable_ =
        usable_ && before.tm_gmtoff == (FallBack ? 2 : 0) && after.tm_gmtoff == (FallBack ? 0 : 2);
  }
  ~TClockChangeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TClockChangeZone(const TClockChangeZone&) = delete;
  TClockChangeZone& operator=(const TClockChangeZone&) = delete;
  bool Usable() const { return usable_; }

 private:
  std::optional<std::string> old_;
  bool usable_ = false;
};

}  // namespace

// Continuous files of 0.1 s (ten a second share a time stamp) across a change of the local
// clock: back, so that the names of the last seconds come again, and ahead. Every file of the
// series keeps a name of its own, also when zipping removes its data files: as many archives (or
// data sets) as files recorded remain, each holding its own file.
TEST(AcquisitionRun, ContinuousFileNamesStayUniqueAcrossClockChangesAndArchives) {
  struct TCase {
    bool fallBack;
    std::int32_t format;  // 0 ASCII, 2 KVX
    bool zip;
    double pause = 0.0;  // a break: every file starts the boards again
    std::size_t files = 15;
  };
  const TCase cases[] = {{true, 0, true},         {true, 2, true},  {false, 0, true},
                         {false, 2, true},        {true, 0, false}, {true, 2, false},
                         {true, 2, true, 0.05, 6}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.fallBack ? "back" : "ahead") + (c.format == 2 ? " KVX" : " ASCII") +
                 (c.zip ? " zipped" : "") + (c.pause > 0 ? " with a break" : ""));
    TClockChangeZone zone(c.fallBack);
    if (!zone.Usable()) GTEST_SKIP() << "no clock change can be modelled at this time of day";
    TDemoRun t;
    t.cfg.Mode = 2;
    t.cfg.SoftwareTrigger = "HPCounter";
    t.cfg.SampleFreq = 200.0;
    t.cfg.SampleDuration = 0.1;
    t.cfg.AfterTestPause = c.pause;
    // The automatic ring of a 0.1 s file with a break is the file's 20 scans: a storing thread
    // or pacing held up that long on a loaded machine would end a test. The names do not depend
    // on the ring: a ring of 10 s keeps them out of it.
    t.cfg.SoftwareBufferAutomaticSize = false;
    t.cfg.SoftwareBufferSize = 2000;
    t.cfg.DataFileFormat = c.format;
    t.cfg.ZipCompressFiles = c.zip;
    t.cfg.DataFile = (t.dir / "runs").string() + "/";
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.post.Handed() >= c.files; },
                                            [&] {
                                              t.run->Tick();
                                              std::this_thread::sleep_for(2ms);
                                            },
                                            "the files of the series"));
    t.run->Stop();
    t.Drive();
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->NoCriticalErrors(), 0) << t.Log();
    const auto& files = t.post.series.back()->files;
    std::set<std::string> names;
    for (const auto& f : files) names.insert(fs::path(f.first).stem().string());
    EXPECT_EQ(names.size(), files.size()) << "a name was taken twice";
    std::set<std::string> archives, sets;
    for (const auto& e : fs::directory_iterator(t.dir / "runs")) {
      const std::string ext = e.path().extension().string();
      if (ext == ".zip") archives.insert(e.path().stem().string());
      if (ext == ".dat" || ext == ".KVX") sets.insert(e.path().stem().string());
    }
    // The file that the stop ended is kept, not analysed.
    const auto holdsAll = [&](const std::set<std::string>& onDisk) {
      return std::includes(onDisk.begin(), onDisk.end(), names.begin(), names.end()) &&
             onDisk.size() - names.size() <= 1;
    };
    if (c.zip) {
      EXPECT_TRUE(holdsAll(archives))
          << archives.size() << " archives for " << files.size() << " files analysed";
      EXPECT_TRUE(sets.empty()) << sets.size() << " data files left beside the archives";
      // Each file was handed to the post analyses while its data file was still there.
      const auto& present = t.post.series.back()->present;
      EXPECT_EQ(present.size(), files.size());
      EXPECT_EQ(std::count(present.begin(), present.end(), true),
                static_cast<std::ptrdiff_t>(present.size()));
      for (const auto& f : files) {
        const fs::path archive = fs::path(f.first).replace_extension(".zip");
        int err = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
        ASSERT_NE(z, nullptr) << archive;
        EXPECT_GE(zip_name_locate(z, fs::path(f.first).filename().c_str(), 0), 0) << archive;
        zip_discard(z);
      }
    } else {
      EXPECT_TRUE(archives.empty());
      EXPECT_TRUE(holdsAll(sets)) << sets.size() << " data sets for " << files.size()
                                  << " files analysed";
    }
  }
}

// A split needs no ring time beyond a test's own: the next file's thread is open before the
// split scan and stores from it on, and the file before is closed and zipped meanwhile. The
// rings of a hand-set size are small against the display's tick: here the tick that sees a split
// comes only once more than a ring of scans has been taken after it (the demo board is paced by
// the test, never more than half a ring ahead of the storing). Every file holds its scans of the
// one signal, in order, and nothing else is left in the folder.
TEST(AcquisitionRun, ContinuousSplitsNeedNoRingTimeBeyondATest) {
  struct TCase {
    const char* name;
    double rate;
    int channels;
    int ring;
    bool zip;
  };
  const TCase cases[] = {{"2 kHz x 16, 100 rows", 2000.0, 16, 100, false},
                         {"2 kHz x 16, 100 rows, zipped", 2000.0, 16, 100, true},
                         {"10 kHz x 4, 1024 rows, zipped", 10000.0, 4, 1024, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDemoRun t;
    t.cfg.Mode = 2;
    t.cfg.SampleFreq = c.rate;
    t.cfg.SampleDuration = 0.25;
    t.cfg.NumberOfChannels = c.channels;
    t.cfg.SoftwareBufferAutomaticSize = false;
    t.cfg.SoftwareBufferSize = c.ring;
    t.cfg.ZipCompressFiles = c.zip;
    t.cfg.ASCIIStoreHeader = false;
    t.cfg.DataFile = (t.dir / "runs").string() + "/";
    t.cfg.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = -10.0;
    t.cfg.Channels.resize(static_cast<std::size_t>(c.channels), t.cfg.Channels[0]);
    for (auto& ch : t.cfg.Channels) {
      ch.InterfacePoint = 1;  // 0.5 + 0.5 sin(2 pi 2/3 k / rate) at scan k
      ch.CalibFunction = "X";
    }
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    ASSERT_TRUE(t.run->SplitsWithoutStop());
    const std::int64_t scans = t.run->State().NumberOfSamples;
    const std::int64_t ring = t.run->State().SoftwareBufferSize;
    ASSERT_EQ(ring, c.ring);
    const int step = c.ring / 10;
    ASSERT_TRUE(marelog::testing::StepUntil(
        [&] { return t.post.Handed() >= 4 || t.run->Error() != 0; },
        [&] {
          const std::int64_t taken = t.run->State().ReadSampleNo();
          const std::int64_t end = t.run->FileFirstScan() + scans;
          // The tick that would see the split is late by more than a ring.
          if (taken < end || taken > end + ring) t.run->Tick();
          // The board runs on, unless half a ring waits to be stored (at most a second).
          const auto waitUntil = std::chrono::steady_clock::now() + 1s;
          while (t.run->State().ReadSampleNo() - t.run->StoredScans() >= ring / 2 &&
                 std::chrono::steady_clock::now() < waitUntil) {
            std::this_thread::sleep_for(1ms);
          }
          for (int k = 0; k < step && t.run->Error() == 0; ++k) t.run->Sample();
        },
        "four files of the series"));
    EXPECT_EQ(t.run->Error(), 0) << t.Log();
    t.run->Stop();
    t.Drive();
    ASSERT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->NoCriticalErrors(), 0) << t.Log();

    const double rate = t.run->SampleFreq();
    TMainSettings settings;
    std::int64_t k = 0;  // the series' scan number of the next row
    const auto& files = t.post.series.back()->files;
    ASSERT_GE(files.size(), 4u);
    std::set<std::string> kept;  // what the folder must hold: the files handed, nothing else
    for (std::size_t f = 0; f < files.size(); ++f) {
      // A zipped file is read from its archive.
      std::string name = files[f].first, archive, member;
      const fs::path file = name;
      if (c.zip && !fs::exists(file) && name.find('\\') == std::string::npos)
        name = fs::path(file).replace_extension(".zip").string() + "\\" + file.filename().string();
      SplitZipMemberName(name, archive, member);
      kept.insert(fs::path(archive.empty() ? name : archive).filename().string());
      const TLocalDataFile local(name, false, settings);
      std::istringstream in(marelog::testing::ReadFileIfAny(local.LocalFileName()));
      std::string line;
      std::int64_t rows = 0;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::istringstream values(line);
        const double v = 0.5 + 0.5 * std::sin(2.0 * M_PI * (2.0 / 3.0) * k / rate);
        double x = 0;
        int n = 0;
        while (values >> x) {
          ASSERT_NEAR(x, v, 1e-5) << file << " row " << rows << ", scan " << k;
          ++n;
        }
        ASSERT_EQ(n, c.channels) << file << ": " << line;
        ++rows;
        ++k;
      }
      // The last file ends at the stop.
      if (f + 1 < files.size()) EXPECT_EQ(rows, scans) << file;
    }
    // And the file the stop ended (not analysed); a file opened ahead that got no scan is gone.
    const fs::path last = t.run->State().DataFileNames[0];
    kept.insert((c.zip ? fs::path(last).replace_extension(".zip") : last).filename().string());
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(t.dir / "runs")) {
      found.insert(e.path().filename().string());
    }
    EXPECT_EQ(found, kept);
  }
}

// A fresh install: the log's folder does not exist yet. Batch and continuous runs start, and
// the log is made.
TEST(AcquisitionRun, BatchAndContinuousRunsMakeTheLogFolderOnFirstUse) {
  for (const std::int32_t mode : {1, 2}) {
    TDemoRun t;
    t.cfg.Mode = mode;
    t.cfg.SampleDuration = 0.2;
    t.cfg.LogFileName = (t.dir / "data" / "Marelog" / "Acquisition.log").string();
    if (mode == 1) {
      DataAcqBatchRecord job;
      job.DataFileName = (t.dir / "out" / "job.dat").string();
      job.SampleFrequency = 100.0;
      job.SampleDuration = 0.2;
      job.NumberOfChannels = 1;
      t.cfg.BatchList = {job};
    } else {
      t.cfg.DataFile = (t.dir / "out" / "runs").string();
    }
    ASSERT_TRUE(t.run->Start(t.cfg))
        << mode << ": " << (t.prompt.Messages.empty() ? "" : t.prompt.Messages.back());
    EXPECT_FALSE(t.prompt.Saw("Invalid log file")) << mode;
    if (mode == 2) {
      // Two files of the series, then a stop.
      // Scans never more than half a ring ahead of the storing thread, as real pacing would be.
      const auto step = [&] {
        const std::int64_t ahead = t.run->State().ReadSampleNo() - t.run->StoredScans();
        if (t.run->Phase() == TRunPhase::Running && t.run->Error() == 0 &&
            ahead < t.run->State().SoftwareBufferSize / 2) {
          t.run->Sample();
        } else {
          std::this_thread::sleep_for(1ms);
        }
        t.run->Tick();
      };
      ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->TestsFinished() >= 2; }, step,
                                              "two files of the series"));
      ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->State().ReadSampleNo() > 0; },
                                              step, "a scan of the third file"));
      t.run->Tick();
      t.run->Stop();
    }
    t.Drive();
    ASSERT_TRUE(t.run->Idle()) << mode;
    ASSERT_TRUE(fs::exists(t.cfg.LogFileName)) << mode;
    const std::string log = t.Log();
    EXPECT_NE(log.find("ACQUISITION CONTINOUS OR BATCH MODE STARTED ON"), std::string::npos);
    if (mode == 2) {
      // Without a break the files follow each other while the board runs.
      EXPECT_EQ(log.find("No scans are taken between two files"), std::string::npos) << log;
      EXPECT_EQ(t.run->NoCriticalErrors(), 0) << "an information line is no critical error\n"
                                              << log;
    }
  }
}

// Absurd inputs are refused with the invalid-input text, never converted out of range (the
// sanitizer build fails on a conversion that is undefined); huge counts do not wrap.
TEST(AcquisitionRun, HugeDurationsRatesAndDecimalsAreRefusedOrSaturate) {
  struct TCase {
    double rate, duration;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const TCase c : {TCase{100.0, 1e308}, TCase{100.0, inf}, TCase{1e308, 10.0},
                        TCase{1e308, 1e308}, TCase{inf, 1.0}, TCase{1e-3, 1e300}}) {
    TDemoRun t;
    t.cfg.SampleFreq = c.rate;
    t.cfg.SampleDuration = c.duration;
    EXPECT_FALSE(t.run->Start(t.cfg)) << c.rate << " " << c.duration;
    EXPECT_TRUE(t.prompt.Saw("One or more of the inputs are not valid"))
        << c.rate << " " << c.duration;
    EXPECT_TRUE(t.run->Idle());
  }
  // 2147483647 decimals: the estimate is computed without wrapping (16 channels, 1000 scans).
  const double expected = 16.0 * 1000.0 * (2147483647.0 + 6.0) + 1000.0 + 2000.0;
  EXPECT_EQ(static_cast<double>(EstimateNeededSpace("ASCII", 16, 1000, 2147483647, true)),
            expected);
  EXPECT_EQ(EstimateNeededSpace("KVX", 1000000, std::numeric_limits<std::int64_t>::max(), 5, true),
            std::numeric_limits<std::uintmax_t>::max());
  EXPECT_GT(ComputeSoftwareBufferSize(true, 0, 1e308, 0, true, 4), 0);
  EXPECT_GT(NIBufferScans(1, 0, 1e308, 1e308), 0);
}

// The demo board has no hardware trigger: the user's Yes to the software trigger is kept by the
// owner, so the question is asked once. Above the multimedia timer's 1000 Hz the Yes takes the
// high-performance counter, which runs the test, instead of a refusal naming the hardware
// trigger the demo board refused.
TEST(AcquisitionRun, TheSoftwareTriggerChosenForTheDemoBoardIsHandedBack) {
  struct TCase {
    double rate;
    std::int32_t mode;     // 0 normal, 1 batch (the second job at the rate)
    const char* expected;  // the software trigger handed back
  };
  for (const TCase c : {TCase{500.0, 0, "MMTimer"}, TCase{10000.0, 0, "HPCounter"},
                        TCase{2000.0, 1, "HPCounter"}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, mode " + std::to_string(c.mode));
    TDemoRun t;
    std::vector<std::string> chosen;
    TAcquisitionServices sv;
    sv.Prompt = &t.prompt;
    sv.SoftwareTriggerChosen = [&](const std::string& trigger) { chosen.push_back(trigger); };
    TAcquisitionRun run(sv);
    t.cfg.PostAnalysesProject.clear();  // these services run no post analyses
    t.cfg.TriggerMode = "Hardware";
    t.cfg.SoftwareTrigger = "MMTimer";
    t.cfg.EnableFileStoring = false;
    t.cfg.SampleFreq = c.rate;
    t.cfg.SampleDuration = 0.05;
    if (c.mode == 1) {
      t.cfg.Mode = 1;
      DataAcqBatchRecord slow, fast;
      slow.SampleFrequency = 100.0;
      slow.SampleDuration = 0.05;
      slow.NumberOfChannels = 2;
      fast = slow;
      fast.SampleFrequency = c.rate;
      t.cfg.BatchList = {slow, fast};
    }
    ASSERT_TRUE(run.Start(t.cfg)) << run.RefusalText();
    EXPECT_TRUE(t.prompt.Saw("Hardware trigger not supported when using the Marelog DEMO BOARD"));
    // The question names the way that runs the test, the high-performance counter, above the
    // multimedia timer's 1000 Hz.
    EXPECT_EQ(t.prompt.Saw("Above 1000 Hz the test is then paced by the high-performance counter"),
              std::string(c.expected) == "HPCounter");
    EXPECT_FALSE(t.prompt.Saw("choose hardware trigger"));
    EXPECT_EQ(chosen, std::vector<std::string>{c.expected});
    EXPECT_TRUE(marelog::testing::StepUntil([&] { return run.Idle(); },
                                            [&] {
                                              run.Tick();
                                              std::this_thread::sleep_for(2ms);
                                            },
                                            "the run to go idle"));
    EXPECT_FALSE(t.prompt.Saw("The highest sample frequency supported by software trigger"));
    EXPECT_EQ(run.Error(), -1);
    EXPECT_EQ(run.TestsFinished(), c.mode == 1 ? 2 : 1);
  }
}

constexpr const char* kDTBoard = R"(
board DT9836 DT9836-sim
subsystem AD
range -10 10
resolution 16
encoding binary
subsystem DA 2
encoding twoscomplement
subsystem DOUT
)";

TEST(AcquisitionRun, DataTranslationSingleValuesFollowTheBoardAndRulesDriveItsOutput) {
  struct Case {
    const char* name;
    bool removeBoard;
    std::int32_t code;
  };
  for (const Case c : {Case{"normal end", false, -1}, Case{"board removed", true, 4}}) {
    TSimulatedOpenLayers board{kDTBoard};
    board.SetSignal("DT9836",
                    [](std::uint32_t ch, std::int64_t scan) { return ch == 0 ? 2.5 : -1.25; });
    TManualDispatcher dispatcher;
    TScriptedPrompt prompt{TPromptAnswer::Yes};
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.OpenLayers = &board;
    sv.Dispatcher = &dispatcher;
    sv.FailurePause = 0ms;
    TAcquisitionRun run(sv);
    TAcquisitionRunConfig cfg;
    cfg.DAQManufacturer = 1;
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 1.0;
    cfg.NumberOfChannels = 2;
    cfg.EnableFileStoring = false;
    cfg.DTBoards.resize(1);
    cfg.DTBoards[0].Name = "DT9836";
    cfg.DTBoards[0].AnalogOutputCapabilities.NumberOfSubSystems = 1;
    for (int ch = 0; ch < 2; ++ch) {
      TChannelsElement e;
      e.InterfacePoint = ch;
      e.Gain = 1.0;
      e.CalibFunction = "X";
      cfg.Channels.push_back(e);
    }
    TOutputRulePumpCtrlRecord r;
    r.Enabled = true;
    r.AnalogStartValue = 5.0;
    r.AnalogStopValue = 0.0;
    r.PumpStopTime = 1e9;
    cfg.OutputRulesPumpControl = {r};
    ASSERT_TRUE(run.Start(cfg)) << c.name;
    for (int i = 0; i < 10; ++i) run.Sample();
    EXPECT_NEAR(run.State().DataBuffer.Load(3, 0), 2.5, 1e-3) << c.name;
    EXPECT_NEAR(run.State().DataBuffer.Load(3, 1), -1.25, 1e-3) << c.name;
    EXPECT_TRUE(run.Rules().AnyOutputOn()) << c.name;
    if (c.removeBoard) board.RemoveDevice("DT9836");
    ASSERT_TRUE(marelog::testing::StepUntil([&] { return run.Idle(); },
                                            [&] {
                                              if (run.Phase() == TRunPhase::Running &&
                                                  run.Error() == 0)
                                                run.Sample();
                                              run.Tick();
                                            },
                                            "the run to go idle"))
        << c.name;
    EXPECT_EQ(run.Error(), c.code) << c.name;
    if (c.removeBoard) {
      // The read failure is reported by the main thread; the output could not be switched off
      // and the run says so rather than showing it off.
      EXPECT_TRUE(prompt.Saw("Error writing output")) << c.name;
    } else {
      EXPECT_FALSE(run.Rules().AnyOutputOn());
      EXPECT_TRUE(prompt.Saw("Sampling finished successfully"));
    }
  }
}

TEST(AcquisitionLog, LinesAreWindows1252WithCrLfAndCarriageReturnsAsBlanks) {
  TempDir dir;
  const std::string name = (dir / "log.txt").string();
  ASSERT_TRUE(acquisition_log::AppendLines(name, {"M\xC3\xB8ller"}));
  ASSERT_TRUE(acquisition_log::AppendLines(name, {"b"}));
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), "M\xF8ller\r\nb\r\n");
  const std::string line =
      acquisition_log::MessageLine(std::chrono::system_clock::now(), "Warning: ", "a\rb");
  EXPECT_NE(line.find(": Warning: a b"), std::string::npos);
  // The log's folder is made on first use (a fresh install has none); a folder that cannot be
  // made (a file stands in its place) fails the append.
  EXPECT_TRUE(acquisition_log::AppendLines((dir / "no" / "such" / "x").string(), {"a"}));
  EXPECT_EQ(marelog::testing::ReadFileBytes(dir / "no" / "such" / "x"), "a\r\n");
  marelog::testing::WriteFileBytes(dir / "plain", "file");
  EXPECT_FALSE(acquisition_log::AppendLines((dir / "plain" / "x").string(), {"a"}));
  // A line that cannot be written now is written before the next lines that can; a header whose
  // failure refuses its series is not kept for later.
  const std::string blocked = (dir / "blocked").string();
  std::filesystem::create_directory(blocked);
  EXPECT_FALSE(
      acquisition_log::AppendLines(blocked, {"header"}, acquisition_log::TOnFailure::Drop));
  EXPECT_EQ(acquisition_log::KeptLines(blocked), 0u);
  EXPECT_FALSE(acquisition_log::AppendLines(blocked, {"a", "b"}));
  EXPECT_EQ(acquisition_log::KeptLines(blocked), 2u);
  std::filesystem::remove(blocked);
  EXPECT_TRUE(acquisition_log::AppendLines(blocked, {"c"}));
  EXPECT_EQ(marelog::testing::ReadFileBytes(blocked), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(acquisition_log::KeptLines(blocked), 0u);
}

// A series whose log takes no header is refused with the box that names the option to change
// (its "&" shown as such, not as a menu escape) and the reason the system gave; the status says
// it too. A log on a full disk and a log whose folder is a plain file are refused; nothing is
// sampled.
TEST(AcquisitionLog, ARefusedLogSaysWhyInItsBoxAndTheStatus) {
  struct TCase {
    const char* What;
    bool FullDisk;
    int Errno;
    const char* Verb;
  };
  const TCase cases[] = {{"the log's folder is a file", false, ENOTDIR, "opened"},
                         {"the log's disk is full", true, ENOSPC, "written"}};
  for (const TCase& c : cases) {
    for (const std::int32_t mode : {1, 2}) {
      SCOPED_TRACE(std::string(c.What) + (mode == 1 ? ", batch" : ", continuous"));
      TDemoRun t;
      t.cfg.Mode = mode;
      t.cfg.SampleDuration = 0.2;
      t.cfg.DataFile = (t.dir / "runs").string();
      DataAcqBatchRecord job;
      job.DataFileName = (t.dir / "job.dat").string();
      job.SampleFrequency = 100.0;
      job.SampleDuration = 0.2;
      job.NumberOfChannels = 1;
      t.cfg.BatchList = {job};
      if (!c.FullDisk) {
        marelog::testing::WriteFileBytes(t.dir / "plain", "a file where the log's folder is");
        t.cfg.LogFileName = (t.dir / "plain" / "log.txt").string();
      }
      bool started = false;
      {
        const TScopedTestHook fullDisk(
            acquisition_log::WriteFunction(),
            c.FullDisk ? acquisition_log::TWriteFunction([](int, const void*, std::size_t) {
              errno = ENOSPC;
              return ssize_t{-1};
            })
                       : acquisition_log::TWriteFunction());
        started = t.run->Start(t.cfg);
      }
      EXPECT_FALSE(started);
      ASSERT_EQ(t.prompt.Messages.size(), 1u);
      const std::string box = t.prompt.Messages[0];
      EXPECT_EQ(box,
                "Invalid log file. Change file name in Advanced Options->Continuous & Batch "
                "Mode->Log File Name\r\rThe log file " +
                    t.cfg.LogFileName + " cannot be " + c.Verb + ": " + std::strerror(c.Errno) +
                    ".");
      EXPECT_EQ(t.run->RefusalText(), box);
      EXPECT_EQ(t.run->StatusText().rfind("Sampling not started: Invalid log file. ", 0), 0u)
          << t.run->StatusText();
      EXPECT_NE(t.run->StatusText().find(std::strerror(c.Errno)), std::string::npos)
          << t.run->StatusText();
      EXPECT_EQ(acquisition_log::KeptLines(t.cfg.LogFileName), 0u)
          << "a refused header is not kept";
      EXPECT_FALSE(fs::exists(job.DataFileName));
      EXPECT_FALSE(fs::exists(t.dir / "runs"));
    }
  }
}

// A message of the log (a data file's name, a step's text) shows its control characters
// escaped, so that reading the log in a terminal runs none of them; umlauts stay letters.
TEST(AcquisitionLog, AMessageLineShowsItsControlCharactersEscaped) {
  const std::string line =
      acquisition_log::MessageLine(std::chrono::system_clock::now(), "Warning: ",
                                   "M\xc3\xbcller\x1b]0;owned\x07 \xc2\x9b"
                                   "2K\rnext");
  EXPECT_NE(line.find(": Warning: M\xc3\xbcller\\x1b]0;owned\\x07 \\u009b2K next"),
            std::string::npos)
      << line;
}

}  // namespace
