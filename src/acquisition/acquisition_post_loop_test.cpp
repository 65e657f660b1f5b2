// The run's side of the post-analysis loop (the project check, one runner per series, the
// hand-over of every stored file), the keep-awake inhibitor held from the start of a series to
// its end, and the countdown before a later test of a series.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "acquisition/post_series_test_support.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

using marelog::testing::TRecordingSeries;

// A post-analysis service that does no analysis: it notes each project path read, the steps given
// and each runner made. The lambdas from Service() hold this object's address, so it must stay in
// place for as long as a run can call them.
struct TFakeService {
  std::vector<std::shared_ptr<TRecordingSeries>> series;
  std::vector<std::string> read;
  std::function<void(const std::string&)> log;
  TDynamicVectorDataAcqPostAnalysisOptions given;
  TPostAnalysisService Service() {
    TPostAnalysisService s;
    // The first word of the file decides: "steps" gives two equal steps, while "not a project"
    // yields the word "not" and is rejected. A file that cannot be opened leaves the word empty
    // and is rejected too, with the caller's steps untouched.
    s.ReadProject = [this](const std::string& p, TDynamicVectorDataAcqPostAnalysisOptions& steps) {
      read.push_back(p);
      std::ifstream f(p);
      std::string word;
      f >> word;
      if (word != "steps") return false;
      TDataAcqPostAnalysisOptions step;
      step.MGPFileName = "filter.MGP";
      steps = {step, step};
      return true;
    };
    s.CreateRunner = [this](const TDynamicVectorDataAcqPostAnalysisOptions& steps,
                            std::function<void(const std::string&)> l) {
      given = steps;
      // Kept so that a test can write a log line as a runner would, even after the series is over.
      log = std::move(l);
      // Ownership is shared with the run, so what a runner recorded can still be read here after
      // the run has let it go.
      series.push_back(std::make_shared<TRecordingSeries>());
      return series.back();
    };
    return s;
  }
};

// One run on a manual trigger, with the clock, prompt, post-analysis service and keep-awake
// inhibitor under the test's control. A test adjusts cfg first, calls Start and then Drive, which
// takes the scans itself.
struct TLoopRun {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TFakeService service;
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;
  // Empty means the real time. Once set, the run's time stands still until the test sets a later
  // value, so a scheduled break cannot end by itself.
  std::optional<std::chrono::system_clock::time_point> fakeNow;
  int inhibitorsTaken = 0;
  std::shared_ptr<int> inhibitor;  // the one held now, when any
  std::vector<TRunPhase> heldIn;   // phases seen while an inhibitor was held

  TLoopRun() {
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    // 100 Hz for 0.2 s makes 20 scans a test, which Drive takes in at least four steps of five.
    cfg.SampleDuration = 0.2;
    cfg.NumberOfChannels = 1;
    cfg.DataFile = (dir / "t.dat").string();
    cfg.LogFileName = (dir / "log.txt").string();
    TChannelsElement e;
    e.Name = "Gauge 1";
    e.CalibFunction = "X";
    e.Gain = 1.0;
    cfg.Channels = {e, e};
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 3;
    sv.Random = [] { return 0.0; };
    sv.PostAnalyses = service.Service();
    sv.Clock = [this] { return fakeNow ? *fakeNow : std::chrono::system_clock::now(); };
    sv.KeepAwake = [this] {
      ++inhibitorsTaken;
      auto held = std::make_shared<int>(inhibitorsTaken);
      inhibitor = held;
      return std::shared_ptr<void>(held);
    };
    run = std::make_unique<TAcquisitionRun>(sv);
  }
  void WriteProject(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Start reads it.
    std::ofstream(dir / name) << text;
    cfg.PostAnalysesProject = (dir / name).string();
  }
  // The fixture keeps one reference of its own, so a count of 1 means the run has released the
  // inhibitor and 0 that none was ever taken; above 1, somebody else still holds it.
  bool Held() const { return inhibitor.use_count() > 1; }
  // Scans and ticks until the run is idle (or Until holds), within a generous deadline.
  ::testing::AssertionResult Drive(const std::function<bool()>& Until = {}) {
    // Until may be empty, and calling an empty std::function throws, hence the test before the
    // call. Success is also reported when the run goes idle before Until ever held, so a caller
    // that needs the awaited state has to check it afterwards.
    return marelog::testing::StepUntil([&] { return run->Idle() || (Until && Until()); },
                                       [&] {
                                         // The phase is noted before the tick that may change it,
                                         // so short phases between two tests are recorded as well.
                                         if (Held()) heldIn.push_back(run->Phase());
                                         if (run->Phase() == TRunPhase::Running) {
                                           // Scans taken but not yet stored. New ones are added
                                           // only while this is below half the buffer, so that
                                           // sampling at full speed does not run away from the
                                           // storing.
                                           const std::int64_t ahead =
                                               run->State().ReadSampleNo() - run->StoredScans();
                                           if (ahead < run->State().SoftwareBufferSize / 2) {
                                             // The error code is read again before every scan
                                             // because it leaves 0 when the test finishes (-1) or
                                             // fails, and the burst must end there.
                                             for (int k = 0; k < 5 && run->Error() == 0; ++k)
                                               run->Sample();
                                           }
                                         }
                                         run->Tick();
                                         std::this_thread::sleep_for(1ms);
                                       },
                                       "the run to go idle or reach the awaited state");
  }
  std::string Log() const { return marelog::testing::ReadFileIfAny(cfg.LogFileName); }
};

bool Contains(const std::vector<TRunPhase>& phases, TRunPhase p) {
  return std::find(phases.begin(), phases.end(), p) != phases.end();
}

}  // namespace

TEST(AcquisitionPostLoop, ProjectIsCheckedBeforeAnythingStarts) {
  struct Case {
    const char* file;  // nullptr: the project does not exist
    const char* text;
  };
  const std::vector<Case> cases = {{nullptr, "Post analysis project file does not exists"},
                                   {"not a project", "Not a valid post analysis project file"}};
  for (const Case& c : cases) {
    TLoopRun t;
    if (c.file) {
      t.WriteProject("post.MGP", c.file);
    } else {
      t.cfg.PostAnalysesProject = (t.dir / "missing.MGP").string();
    }
    EXPECT_FALSE(t.run->Start(t.cfg));
    EXPECT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), 1);
    EXPECT_EQ(t.run->RefusalText(), c.text);
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back(), c.text);
    EXPECT_TRUE(t.service.series.empty());
    EXPECT_FALSE(fs::exists(t.cfg.DataFile)) << "nothing may be sampled";
    EXPECT_EQ(t.inhibitorsTaken, 0);
  }
}

TEST(AcquisitionPostLoop, NormalTestHandsItsFileAsTheLastOfTheSeries) {
  TLoopRun t;
  t.WriteProject("post.MGP", "steps");
  ASSERT_TRUE(t.run->Start(t.cfg));
  // The runner exists as soon as Start returns, before the first scan is taken.
  ASSERT_EQ(t.service.series.size(), 1u);
  EXPECT_EQ(t.service.given.size(), 2u);
  EXPECT_EQ(t.run->PostAnalysesOptions().size(), 2u);
  ASSERT_TRUE(t.Drive());
  EXPECT_EQ(t.run->Error(), -1);
  const auto& s = *t.service.series[0];
  ASSERT_EQ(s.files.size(), 1u);
  // The flag beside the path marks the last file of the series; a single test is its own last one.
  EXPECT_EQ(s.files[0], std::make_pair(t.cfg.DataFile, true));
  EXPECT_TRUE(fs::exists(t.cfg.DataFile));
  EXPECT_EQ(t.run->PostRunner(), nullptr) << "the run lets its runner go at the end of the series";
  // The runner's log lines join the acquisition log.
  ASSERT_TRUE(t.service.log);
  t.service.log("t.dat: Step 1 (Filtering) done");
  EXPECT_NE(t.Log().find("Post Analysis: t.dat: Step 1 (Filtering) done"), std::string::npos)
      << t.Log();
  // A second series gets a runner of its own; an empty project name gets none.
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive());
  EXPECT_EQ(t.service.series.size(), 2u);
  // The options of the series before must not linger: with no project named, Start leaves them
  // empty and makes no third runner.
  t.cfg.PostAnalysesProject.clear();
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive());
  EXPECT_EQ(t.service.series.size(), 2u);
  EXPECT_TRUE(t.run->PostAnalysesOptions().empty());
}

TEST(AcquisitionPostLoop, BatchHandsOverEveryCompletedTestAndNotAFailedOne) {
  TLoopRun t;
  t.WriteProject("post.MGP", "steps");
  t.cfg.Mode = 1;
  for (int j = 0; j < 3; ++j) {
    DataAcqBatchRecord job;
    job.DataFileName = (t.dir / ("job" + std::to_string(j + 1) + ".dat")).string();
    job.SampleFrequency = 100.0;
    job.SampleDuration = 0.2;
    job.NumberOfChannels = 1;
    t.cfg.BatchList.push_back(job);
  }
  ASSERT_TRUE(t.run->Start(t.cfg));
  // The second job fails (the pacing fell behind): its file is not handed over.
  ASSERT_TRUE(
      t.Drive([&] { return t.run->BatchFileNo() == 1 && t.run->Phase() == TRunPhase::Running; }));
  // Code 2 is the one the pace check ends a test with. It is raised between two steps of Drive,
  // which then takes no more scans for this job, and the batch goes on with the third.
  t.run->MutableState().RaiseError(2);
  ASSERT_TRUE(t.Drive());
  ASSERT_EQ(t.service.series.size(), 1u) << "one runner for the whole series";
  EXPECT_EQ(t.service.read.size(), 1u) << "the project is read once per series";
  const auto& s = *t.service.series[0];
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_EQ(s.files[0], std::make_pair(t.cfg.BatchList[0].DataFileName, false));
  EXPECT_EQ(s.files[1], std::make_pair(t.cfg.BatchList[2].DataFileName, true));
  // The runner knows the project, the log and every file before it is stored, so that no
  // output of the files before replaces it.
  EXPECT_EQ(s.projects, std::vector<std::string>{t.cfg.PostAnalysesProject});
  EXPECT_EQ(s.logs, std::vector<std::string>{t.cfg.LogFileName});
  for (std::size_t i = 0; i < s.files.size(); ++i) EXPECT_TRUE(s.ProtectedBeforeHanded(i)) << i;
  // Protection is given before the outcome of a test is known, so the list also holds the file
  // that is never handed over.
  EXPECT_NE(std::find(s.protected_.begin(), s.protected_.end(), t.cfg.BatchList[1].DataFileName),
            s.protected_.end())
      << "the failed test's file was protected while it was stored";
}

TEST(AcquisitionPostLoop, StoppedContinuousRunEndsItsRunnerAfterTheHandedFiles) {
  TLoopRun t;
  t.WriteProject("post.MGP", "steps");
  t.cfg.Mode = 2;
  // The trailing slash makes this a folder; the run names the files in it itself.
  t.cfg.DataFile = t.dir.path().string() + "/";
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive([&] { return t.run->TestsFinished() == 2; }));
  t.run->Stop();
  ASSERT_TRUE(t.Drive());
  ASSERT_EQ(t.service.series.size(), 1u);
  const auto& s = *t.service.series[0];
  // Two tests had finished when Stop was called, so two files are the least; whether the test cut
  // short adds one is left open.
  ASSERT_GE(s.files.size(), 2u);
  for (const auto& f : s.files) {
    EXPECT_FALSE(f.second) << "a continuous run has no last file";
    EXPECT_TRUE(fs::exists(f.first)) << f.first;
  }
  // Each file opened ahead is protected from the outputs of the files before it.
  for (std::size_t i = 0; i < s.files.size(); ++i) EXPECT_TRUE(s.ProtectedBeforeHanded(i)) << i;
  EXPECT_GE(s.ends, 1) << "the runner is told the series has ended";
}

TEST(AcquisitionPostLoop, MachineStaysAwakeThroughTestsBreaksAndTriggerWaits) {
  TLoopRun t;
  // A batch of two tests with a break of 30 s between their starts (beyond their duration),
  // the second awaiting the trigger too.
  t.cfg.Mode = 1;
  t.cfg.DelayedStartConfig.Enabled = true;
  t.cfg.DelayedStartConfig.TriggerType = 1;
  auto now = std::chrono::system_clock::now();
  // The clock stays at this instant through the whole first test, so the second is due at exactly
  // 0.2 s + 30 s = 30.2 s after it.
  t.fakeNow = now;
  for (int j = 0; j < 2; ++j) {
    DataAcqBatchRecord job;
    job.DataFileName = (t.dir / ("job" + std::to_string(j + 1) + ".dat")).string();
    job.SampleFrequency = 100.0;
    job.SampleDuration = 0.2;
    job.NumberOfChannels = 1;
    job.AfterTestBreak = 30.0;
    t.cfg.BatchList.push_back(job);
  }
  ASSERT_TRUE(t.run->Start(t.cfg));
  EXPECT_EQ(t.run->Phase(), TRunPhase::DelayedWait);
  EXPECT_TRUE(t.Held()) << "held while the trigger is awaited";
  // Drive does not answer the trigger, so each of the two tests needs an answer of its own.
  t.run->DelayedStartAnswer(1);
  ASSERT_TRUE(t.Drive([&] { return t.run->Phase() == TRunPhase::ScheduleWait; }));
  EXPECT_TRUE(t.Held()) << "held during the break";
  // The countdown names the seconds left and the next test.
  EXPECT_EQ(t.run->StatusText(), "Waiting another 30 s before starting test no. 2");
  // 30.2 s - 27.6 s leaves 2.6 s, shown as 3: the seconds are rounded, not cut off.
  t.fakeNow = now + 27600ms;
  t.run->Tick();
  EXPECT_EQ(t.run->StatusText(), "Waiting another 3 s before starting test no. 2");
  // Half a second is left here, so the countdown can read 0 while the break is still on.
  t.fakeNow = now + 29700ms;
  t.run->Tick();
  EXPECT_EQ(t.run->StatusText(), "Waiting another 0 s before starting test no. 2");
  // Past the 30.2 s, so the break ends and the second test goes on to await its trigger.
  t.fakeNow = now + 31s;
  ASSERT_TRUE(t.Drive([&] { return t.run->Phase() == TRunPhase::DelayedWait; }));
  t.run->DelayedStartAnswer(1);
  // The second job has a break of 30 s too, but the clock now stands at 31 s for good; the run can
  // only go idle because no break follows the last test.
  ASSERT_TRUE(t.Drive());
  EXPECT_EQ(t.run->Error(), -1);
  EXPECT_EQ(t.inhibitorsTaken, 1) << "one inhibitor for the whole series";
  EXPECT_FALSE(t.Held()) << "released when the series ends";
  EXPECT_FALSE(t.run->KeepingAwake());
  // These phases come from the notes Drive made at each step, which also cover the pause between
  // tests, where this test never halts to look.
  for (TRunPhase p : {TRunPhase::Running, TRunPhase::ScheduleWait, TRunPhase::DelayedWait,
                      TRunPhase::PauseBeforeNext})
    EXPECT_TRUE(Contains(t.heldIn, p)) << static_cast<int>(p);
  // A refused start takes none.
  t.cfg.BatchList.clear();
  EXPECT_FALSE(t.run->Start(t.cfg));
  EXPECT_EQ(t.inhibitorsTaken, 1);
}

TEST(AcquisitionPostLoop, ContinuousCountdownHasNoTestNumber) {
  TLoopRun t;
  t.cfg.Mode = 2;
  t.cfg.DataFile = t.dir.path().string() + "/";
  t.cfg.AfterTestPause = 12.0;
  const auto now = std::chrono::system_clock::now();
  // With the time fixed, the countdown cannot move between reaching the wait and reading its text.
  t.fakeNow = now;
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive([&] { return t.run->Phase() == TRunPhase::ScheduleWait; }));
  // The break is counted from the scheduled start: 0.2 s of test and 12 s of break.
  EXPECT_EQ(t.run->StatusText(), "Waiting another 12 s before starting");
  t.run->Stop();
  ASSERT_TRUE(t.Drive());
  // Stopped during a break, the series ends with 1 and not with the -1 of a finished one, although
  // no test was being sampled.
  EXPECT_EQ(t.run->Error(), 1);
}
