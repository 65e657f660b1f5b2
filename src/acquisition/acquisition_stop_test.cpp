// The end of a series nobody watches: the log and the status are complete before a box waits; a
// termination signal stops a test as Stop Sampling does, without a box, leaving true headers;
// the post analyses still to come are shown and can be stopped.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "datafiles/kvx_channel_files.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/termination_signals.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const std::string& file) { return marelog::testing::ReadFileIfAny(file); }

constexpr const char* kStoppedLine = "------- ACQUISITION CONTINOUS OR BATCH MODE STOPPED -------";

// A prompt that notes, at the moment each box is shown, what the log and the status said, and
// whether the runs counted as still at work.
struct TWitnessPrompt : TScriptedPrompt {
  std::function<std::string()> Log, Status;
  std::vector<std::string> LogAtBox, StatusAtBox;
  std::vector<bool> WorkingAtBox;
  std::function<void()> OnBox;  // runs while the box is open
  TPromptAnswer Ask(const std::string& m, TPromptKind k, TPromptButtons b) override {
    LogAtBox.push_back(Log ? Log() : "");
    StatusAtBox.push_back(Status ? Status() : "");
    WorkingAtBox.push_back(AnyAcquisitionRunWorking());
    if (OnBox) OnBox();
    return TScriptedPrompt::Ask(m, k, b);
  }
};

// A series' runner that tells a progress set by the test and notes a stop.
struct TProgressSeries : TPostAnalysisSeries {
  TPostRunnerProgress progress;
  std::vector<std::string> files;
  bool terminated = false;
  void AddFile(const std::string& f, bool) override { files.push_back(f); }
  void EndSeries() override {}
  TPostRunnerProgress Progress() const override { return progress; }
  void Terminate() override { terminated = true; }
};

struct TStopRun {
  TempDir dir;
  TWitnessPrompt prompt;
  TAcquisitionRunConfig cfg;
  std::vector<std::shared_ptr<TProgressSeries>> series;
  std::unique_ptr<TAcquisitionRun> run;

  TStopRun() {
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 0.3;
    cfg.NumberOfChannels = 1;
    cfg.DataFile = (dir / "t.dat").string();
    cfg.LogFileName = (dir / "log.txt").string();
    cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
    TChannelsElement e;
    e.Name = "Gauge 1";
    e.CalibFunction = "X";
    e.Gain = 1.0;
    e.InterfacePoint = 1;
    cfg.Channels = {e};
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 5;
    sv.Random = [] { return 0.0; };
    sv.KeepAwake = [] { return std::shared_ptr<void>(); };
    sv.PostAnalyses.ReadProject = [](const std::string&,
                                     TDynamicVectorDataAcqPostAnalysisOptions& steps) {
      steps.assign(1, TDataAcqPostAnalysisOptions{});
      return true;
    };
    sv.PostAnalyses.CreateRunner = [this](const TDynamicVectorDataAcqPostAnalysisOptions&,
                                          std::function<void(const std::string&)>) {
      series.push_back(std::make_shared<TProgressSeries>());
      return series.back();
    };
    run = std::make_unique<TAcquisitionRun>(sv);
    prompt.Answer = TPromptAnswer::Yes;
    prompt.Log = [this] { return ReadText(cfg.LogFileName); };
    prompt.Status = [this] { return run->StatusText(); };
  }
  void UsePostAnalyses() {
    cfg.PostAnalysesProject = (dir / "post.MGP").string();
    std::ofstream(cfg.PostAnalysesProject) << "steps";
  }
  // Scans and ticks until the run is idle or Until holds.
  ::testing::AssertionResult Drive(const std::function<bool()>& Until = {}) {
    return marelog::testing::StepUntil([&] { return run->Idle() || (Until && Until()); },
                                       [&] {
                                         if (run->Phase() == TRunPhase::Running &&
                                             run->State().ReadSampleNo() - run->StoredScans() <
                                                 run->State().SoftwareBufferSize / 2) {
                                           for (int k = 0; k < 5 && run->Error() == 0; ++k)
                                             run->Sample();
                                         }
                                         run->Tick();
                                         std::this_thread::sleep_for(1ms);
                                       },
                                       "the run to go idle or reach the awaited state");
  }
};

}  // namespace

// Whatever ends a series, its closing lines are in the log and the status tells the end before
// the box of the end waits for a click; the status stays after it.
TEST(AcquisitionStop, TheSeriesEndIsLoggedAndShownBeforeItsBoxWaits) {
  struct TCase {
    const char* name;
    std::int32_t mode;
    bool stop;
    const char* box;
    const char* status;
  };
  for (const TCase c :
       {TCase{"batch completed", 1, false, "Sampling finished successfully",
              "Sampling finished: 2 tests"},
        TCase{"batch stopped", 1, true, "Sampling aborted by user with no errors",
              "Sampling aborted by user"},
        TCase{"continuous stopped", 2, true, "Sampling aborted by user with no errors",
              "Sampling aborted by user"}}) {
    SCOPED_TRACE(c.name);
    TStopRun t;
    t.cfg.Mode = c.mode;
    if (c.mode == 1) {
      for (const char* name : {"a.dat", "b.dat"}) {
        DataAcqBatchRecord job;
        job.DataFileName = (t.dir / name).string();
        job.SampleFrequency = 100;
        job.SampleDuration = 0.2;
        job.NumberOfChannels = 1;
        t.cfg.BatchList.push_back(job);
      }
    } else {
      t.cfg.DataFile = t.dir.path().string() + "/";
      t.cfg.SampleDuration = 0.2;
    }
    ASSERT_TRUE(t.run->Start(t.cfg));
    if (c.stop) {
      ASSERT_TRUE(t.Drive([&] { return t.run->State().ReadSampleNo() >= 5; }));
      t.run->Stop();
    }
    ASSERT_TRUE(t.Drive());
    ASSERT_TRUE(t.prompt.Saw(c.box));
    const std::size_t box =
        std::find(t.prompt.Messages.begin(), t.prompt.Messages.end(), std::string(c.box)) -
        t.prompt.Messages.begin();
    ASSERT_LT(box, t.prompt.LogAtBox.size());
    EXPECT_NE(t.prompt.LogAtBox[box].find(kStoppedLine), std::string::npos)
        << "the log is closed before the box waits:\n"
        << t.prompt.LogAtBox[box];
    EXPECT_EQ(t.prompt.StatusAtBox[box], c.status);
    EXPECT_EQ(t.run->StatusText(), c.status);
    // Only the box waits: a termination signal need not wait for a click.
    EXPECT_FALSE(t.prompt.WorkingAtBox[box]);
  }
}

namespace {

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// A batch job of Duration s at Rate Hz, one channel, stored in File.
DataAcqBatchRecord BatchJob(const fs::path& File, double Duration, double Rate = 100.0) {
  DataAcqBatchRecord job;
  job.DataFileName = File.string();
  job.SampleFrequency = Rate;
  job.SampleDuration = Duration;
  job.NumberOfChannels = 1;
  return job;
}

}  // namespace

// A batch whose last test cannot make its file (the folder of its file was removed during the
// first test) ends once, with that failure: one box naming the reason, one closed log whose files
// count the first test's file, and a status that tells the failure, never a user's abort.
TEST(AcquisitionStop, ABatchEndedByARemovedFolderEndsOnceWithTheFailure) {
  TStopRun t;
  t.cfg.Mode = 1;
  const fs::path later = t.dir / "later";
  t.cfg.BatchList = {BatchJob(t.dir / "t1.dat", 0.2), BatchJob(later / "t2.dat", 0.2)};
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(fs::is_directory(later)) << "the batch's start makes its folders";
  fs::remove_all(later);
  ASSERT_TRUE(t.Drive());
  const std::string log = ReadText(t.cfg.LogFileName);
  ASSERT_EQ(t.prompt.Messages.size(), 1u) << log;
  const std::string& box = t.prompt.Messages[0];
  EXPECT_EQ(box.rfind("Error opening data file(s) in write mode.", 0), 0u) << box;
  const std::string reason = "the data folder " + later.string() + " no longer exists";
  EXPECT_NE(box.find(reason), std::string::npos) << box;
  EXPECT_EQ(t.run->StatusText().rfind(
                "Sampling ended with an error: Error opening data file(s) in write mode.", 0),
            0u)
      << t.run->StatusText();
  EXPECT_NE(t.run->StatusText().find(reason), std::string::npos) << t.run->StatusText();
  EXPECT_EQ(Occurrences(log, kStoppedLine), 1u) << log;
  EXPECT_EQ(Occurrences(log, "Files of the series: "), 1u) << log;
  EXPECT_NE(log.find("Files of the series: 1 stored: 1 whole\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("aborted by user"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(later));
}

// A batch whose last test cannot start (0.05 s at 10 Hz is not one scan) ends once, told as that
// test's refusal with the count of the series' errors, never "with no errors": its log counts the
// files that were stored, and no file is made for the test that did not start.
TEST(AcquisitionStop, ABatchWhoseLastTestCannotStartCountsTheFilesStored) {
  TStopRun t;
  t.cfg.Mode = 1;
  t.cfg.BatchList = {BatchJob(t.dir / "t1.dat", 0.2), BatchJob(t.dir / "t2.dat", 0.2),
                     BatchJob(t.dir / "t3.dat", 0.05, 10.0)};
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive());
  const std::string log = ReadText(t.cfg.LogFileName);
  const std::string refusal =
      "Next test not started: The sample duration is shorter than one "
      "sample period.";
  ASSERT_EQ(t.prompt.Messages.size(), 1u) << "one box, of the series' end:\n" << log;
  const std::string& box = t.prompt.Messages[0];
  EXPECT_EQ(box.rfind("Sampling ended (" + refusal, 0), 0u) << box;
  EXPECT_NE(box.find("1 critical errors occurred"), std::string::npos) << box;
  EXPECT_EQ(box.find("with no errors"), std::string::npos) << box;
  EXPECT_EQ(t.prompt.Kinds[0], TPromptKind::Warning);
  EXPECT_EQ(Occurrences(log, ": Critical Error: " + refusal), 1u) << log;
  EXPECT_EQ(Occurrences(log, "Files of the series: "), 1u) << log;
  EXPECT_NE(log.find("Files of the series: 2 stored: 2 whole\r\n"), std::string::npos) << log;
  EXPECT_EQ(Occurrences(log, kStoppedLine), 1u) << log;
  EXPECT_TRUE(fs::exists(t.dir / "t1.dat") && fs::exists(t.dir / "t2.dat"));
  EXPECT_FALSE(fs::exists(t.dir / "t3.dat"));
  EXPECT_EQ(t.run->StatusText().rfind("Sampling ended. " + refusal, 0), 0u) << t.run->StatusText();
}

// Stop Sampling during the break before a batch's next test: the series counts the file stored,
// not the next test's, which made none.
TEST(AcquisitionStop, AStopDuringTheBreakCountsOnlyTheFilesStored) {
  TStopRun t;
  t.cfg.Mode = 1;
  t.cfg.BatchList = {BatchJob(t.dir / "t1.dat", 0.2), BatchJob(t.dir / "t2.dat", 0.2)};
  t.cfg.BatchList[0].AfterTestBreak = 600.0;
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive([&] { return t.run->Phase() == TRunPhase::ScheduleWait; }));
  ASSERT_FALSE(t.run->Idle());
  t.run->Stop();
  ASSERT_TRUE(t.Drive());
  const std::string log = ReadText(t.cfg.LogFileName);
  EXPECT_EQ(Occurrences(log, "Files of the series: "), 1u) << log;
  EXPECT_NE(log.find("Files of the series: 1 stored: 1 whole\r\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(t.dir / "t2.dat"));
  EXPECT_EQ(t.run->StatusText(), "Sampling aborted by user");
}

// A batch whose folder cannot be made is refused with the system's reason.
TEST(AcquisitionStop, ABatchFolderThatCannotBeMadeIsRefusedWithTheReason) {
  TStopRun t;
  t.cfg.Mode = 1;
  const fs::path file = t.dir / "plain";
  marelog::testing::WriteFileBytes(file, "x");
  t.cfg.BatchList = {BatchJob(t.dir / "t1.dat", 0.2), BatchJob(file / "sub" / "t2.dat", 0.2)};
  EXPECT_FALSE(t.run->Start(t.cfg));
  EXPECT_EQ(t.run->RefusalText(), "Error creating directory for test number 2/2\r\r" +
                                      (file / "sub").string() + ": " +
                                      std::error_code(ENOTDIR, std::generic_category()).message());
  EXPECT_FALSE(fs::exists(t.dir / "t1.dat"));
}

// A termination signal while the closing box of an ended series is open: the series is not
// stopped again (its end is on record), and the run counts as done but for the box.
TEST(AcquisitionStop, ASignalUnderTheClosingBoxLeavesTheEndedSeriesAlone) {
  TStopRun t;
  bool stoppedAtBox = true, waitsAtBox = false, idleAtBox = true;
  t.prompt.OnBox = [&] {
    waitsAtBox = t.run->WaitsOnClosingBox();
    idleAtBox = t.run->Idle();
    stoppedAtBox = StopAcquisitionRunsForSignal("the program received the signal SIGTERM");
  };
  ASSERT_TRUE(t.run->Start(t.cfg));
  ASSERT_TRUE(t.Drive());
  ASSERT_EQ(t.prompt.Messages, std::vector<std::string>{"Sampling finished successfully"});
  EXPECT_TRUE(waitsAtBox);
  EXPECT_FALSE(idleAtBox);
  EXPECT_FALSE(stoppedAtBox);
  EXPECT_FALSE(t.run->WaitsOnClosingBox());
  EXPECT_EQ(t.run->Error(), -1);
  EXPECT_EQ(t.run->StatusText(), "Sampling finished");
  EXPECT_EQ(ReadText(t.cfg.LogFileName).find("Sampling stopped"), std::string::npos);
}

// The closing box counts the post analyses so far by outcome: files whose steps failed make it
// a warning, never "with no errors" or "successfully"; files still to analyse go on behind it.
TEST(AcquisitionStop, TheClosingBoxCountsThePostAnalysesByOutcome) {
  struct TCase {
    const char* name;
    bool stop;
    std::size_t done, failed;
    std::vector<std::string> queued;
    const char* box;
    TPromptKind kind;
  };
  for (const TCase& c : {
           TCase{"finished, none failed",
                 false,
                 3,
                 0,
                 {},
                 "Sampling finished successfully",
                 TPromptKind::Information},
           TCase{"finished, two failed",
                 false,
                 3,
                 2,
                 {},
                 "Sampling finished\rPost analyses so far: 1 file analysed, 2 with failed steps "
                 "(see the log).",
                 TPromptKind::Warning},
           TCase{"stopped, every step failed",
                 true,
                 5,
                 5,
                 {},
                 "Sampling aborted by user.\rPost analyses so far: 0 files analysed, 5 with "
                 "failed steps (see the log).",
                 TPromptKind::Warning},
           TCase{"stopped, one failed, two to come",
                 true,
                 4,
                 1,
                 {"/d/x.dat", "/d/y.dat"},
                 "Sampling aborted by user.\rPost analyses so far: 3 files analysed, 1 with "
                 "failed steps (see the log); 2 files are still to analyse (they go on while "
                 "this box is open).",
                 TPromptKind::Warning},
           TCase{"stopped, none failed, two to come",
                 true,
                 4,
                 0,
                 {"/d/x.dat", "/d/y.dat"},
                 "Sampling aborted by user with no errors",
                 TPromptKind::Information},
       }) {
    SCOPED_TRACE(c.name);
    TStopRun t;
    t.UsePostAnalyses();
    if (c.stop) {  // a continuous series, stopped; else a normal test that runs to its end
      t.cfg.Mode = 2;
      t.cfg.DataFile = t.dir.path().string() + "/";
      t.cfg.SampleDuration = 0.2;
    }
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_EQ(t.series.size(), 1u);
    t.series[0]->progress.Done = c.done;
    t.series[0]->progress.Failed = c.failed;
    t.series[0]->progress.Queued = c.queued;
    t.series[0]->progress.Ended = c.queued.empty();
    if (c.stop) {
      ASSERT_TRUE(t.Drive([&] { return t.run->State().ReadSampleNo() >= 5; }));
      t.run->Stop();
    }
    ASSERT_TRUE(t.Drive());
    ASSERT_EQ(t.prompt.Messages.size(), 1u);
    EXPECT_EQ(t.prompt.Messages[0], c.box);
    EXPECT_EQ(t.prompt.Kinds[0], c.kind);
  }
}

// SIGTERM during a KVX test: read from the signal pipe, it stops the test as Stop Sampling, with
// no box; the header declares exactly the scans stored, and the log says why the series ended.
TEST(AcquisitionStop, ATerminationSignalStopsTheTestWithATrueHeaderAndNoBox) {
  for (const std::int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode == 0 ? "normal" : "continuous");
    TStopRun t;
    t.cfg.Mode = mode;
    t.cfg.DataFileFormat = 2;
    t.cfg.SampleDuration = 600.0;
    t.cfg.DataFile = mode == 0 ? (t.dir / "run.kvx").string() : t.dir.path().string() + "/";
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_TRUE(t.Drive([&] { return t.run->StoredScans() >= 1234; }));
    const int fd = termination_signals::Install();
    ASSERT_GE(fd, 0);
    while (termination_signals::Take() != 0) {
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ASSERT_EQ(termination_signals::Take(), SIGTERM);
    termination_signals::RestoreDefaults();
    EXPECT_TRUE(StopAcquisitionRunsForSignal("the program received the signal SIGTERM"));
    ASSERT_TRUE(t.Drive());
    EXPECT_FALSE(AnyAcquisitionRunBusy());
    EXPECT_EQ(t.run->Error(), 1);
    EXPECT_TRUE(t.prompt.Messages.empty()) << t.prompt.Messages.front();
    EXPECT_EQ(t.run->StatusText(), "Sampling stopped: the program received the signal SIGTERM");

    const std::string header = t.run->State().DataFileNames[0];
    const std::int64_t stored = t.run->StoredScans();
    EXPECT_GE(stored, 1234);
    const std::string text = ReadText(header);
    const std::size_t at = text.find("N/Min/Max/Mean/Zero");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::stoll(text.substr(at + 19)), stored) << text;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(KVXChannelFileNameWritten(header, 1))),
              2 * stored);
    const std::string log = ReadText(t.cfg.LogFileName);
    EXPECT_NE(log.find("Sampling stopped: the program received the signal SIGTERM"),
              std::string::npos)
        << log;
    // The end of the series names the signal, not a user.
    EXPECT_NE(log.find("Sampling stopped (the program received the signal SIGTERM) with no "
                       "errors"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("aborted by user"), std::string::npos) << log;
    EXPECT_EQ(log.find(kStoppedLine) != std::string::npos, mode != 0) << log;
  }
}

// The end of a continuous series whose post analyses still have files: the user's stop tells it
// in its box, while the files go on; a signal's stop has no box (its text goes to the log) and the
// post analyses stop with it, so the text says so and not that they go on while a box is open.
TEST(AcquisitionStop, TheEndOfASeriesTellsWhatBecomesOfTheFilesStillToAnalyse) {
  struct TCase {
    const char* name;
    bool signal;
    const char* told;
  };
  for (const TCase& c :
       {TCase{"Stop Sampling", false,
              "2 files are still to analyse (they go on while this box is open)."},
        TCase{"a signal", true,
              "2 files are still to analyse (the post analyses stop too; the log names every file "
              "they leave unanalysed)."}}) {
    SCOPED_TRACE(c.name);
    TStopRun t;
    t.UsePostAnalyses();
    t.cfg.Mode = 2;
    t.cfg.SampleDuration = 600.0;
    t.cfg.DataFile = t.dir.path().string() + "/";
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_TRUE(t.Drive([&] { return t.run->StoredScans() >= 50; }));
    ASSERT_EQ(t.series.size(), 1u);
    t.series[0]->progress.Current = "/d/a.dat";
    t.series[0]->progress.Step = 1;
    t.series[0]->progress.Steps = 2;
    t.series[0]->progress.Queued = {"/d/b.dat"};
    t.series[0]->progress.Done = 1;
    t.series[0]->progress.Failed = 1;
    if (c.signal) {
      EXPECT_TRUE(StopAcquisitionRunsForSignal("the program received the signal SIGTERM"));
    } else {
      t.run->Stop();
    }
    ASSERT_TRUE(t.Drive());
    const std::string log = ReadText(t.cfg.LogFileName);
    const std::string told = c.signal ? log : t.prompt.Messages.back();
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_EQ(log.find("while this box is open"), std::string::npos) << log;
  }
}

// The post analyses of ended series stay in view until their files are done, and Stop leaves
// every file not yet analysed to each runner's stop.
TEST(AcquisitionStop, PostAnalysesOfEndedSeriesStayInViewUntilDone) {
  TStopRun t;
  t.UsePostAnalyses();
  EXPECT_FALSE(t.run->HasPostAnalyses());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(t.run->Start(t.cfg));
    ASSERT_TRUE(t.Drive());
    EXPECT_EQ(t.run->Error(), -1);
  }
  ASSERT_EQ(t.series.size(), 2u);
  t.series[0]->progress.Current = "/d/a.dat";
  t.series[0]->progress.Step = 36;
  t.series[0]->progress.Steps = 61;
  t.series[0]->progress.Done = 3;
  t.series[1]->progress.Queued = {"/d/b.dat", "/d/c.dat"};
  t.series[1]->progress.Steps = 61;
  ASSERT_TRUE(t.run->HasPostAnalyses());
  TPostRunnerProgress p = t.run->PostProgress();
  EXPECT_FALSE(p.Ended);
  EXPECT_EQ(p.Current, "/d/a.dat");
  EXPECT_EQ(p.Pending(), 3u);
  EXPECT_EQ(PostAnalysesStatusText(p), "Post analyses: a.dat step 36/61, 2 files waiting");
  t.run->StopPostAnalyses();
  EXPECT_TRUE(t.series[0]->terminated);
  EXPECT_TRUE(t.series[1]->terminated);
  for (auto& s : t.series) {
    s->progress = {};
    s->progress.Ended = true;
    s->progress.Terminated = true;
    s->progress.Done = 3;
  }
  t.series[1]->progress.Unanalysed = 2;
  p = t.run->PostProgress();
  EXPECT_TRUE(p.Ended);
  EXPECT_EQ(PostAnalysesStatusText(p),
            "Post analyses stopped: 4 files analysed, 2 left unanalysed");
}

TEST(AcquisitionStop, PostAnalysesStatusTexts) {
  struct TCase {
    TPostRunnerProgress p;
    const char* text;
  };
  TPostRunnerProgress waiting;
  waiting.Done = 1;
  TPostRunnerProgress finished;
  finished.Ended = true;
  finished.Done = 20;
  TPostRunnerProgress stopping;
  stopping.Terminated = true;
  stopping.Current = "/x/t1.dat";
  stopping.Queued = {"/x/t2.dat"};
  TPostRunnerProgress stopped;  // t1 was cut after its first step, t2 never began
  stopped.Ended = true;
  stopped.Terminated = true;
  stopped.Done = 5;
  stopped.Unanalysed = 2;
  stopped.PartlyAnalysed = 1;
  TPostRunnerProgress failedFinished = finished;  // no step of 5 files succeeded
  failedFinished.Done = 5;
  failedFinished.Failed = 5;
  TPostRunnerProgress mixFinished = finished;
  mixFinished.Done = 5;
  mixFinished.Failed = 2;
  TPostRunnerProgress mixWaiting = waiting;
  mixWaiting.Done = 4;
  mixWaiting.Failed = 1;
  TPostRunnerProgress mixRunning = mixWaiting;
  mixRunning.Current = "/x/t5.dat";
  mixRunning.Step = 2;
  mixRunning.Steps = 3;
  TPostRunnerProgress stoppingNow = stopping;  // the close question's No stops the step too
  stoppingNow.StepStopped = true;
  TPostRunnerProgress mixStopped = stopped;
  mixStopped.Failed = 1;
  TPostRunnerProgress stoppedNothing = finished;  // the stop came when every file was done
  stoppedNothing.Terminated = true;
  stoppedNothing.Done = 3;
  for (const TCase& c :
       {TCase{waiting, "Post analyses: 1 file analysed, waiting for the next file"},
        TCase{finished, "Post analyses finished: 20 files analysed"},
        TCase{stopping,
              "Post analyses stopping: t1.dat completes its step, 1 file left "
              "unanalysed"},
        TCase{stopped,
              "Post analyses stopped: 3 files analysed, 1 left unanalysed, 1 partly "
              "analysed"},
        TCase{failedFinished,
              "Post analyses finished: 0 files analysed, 5 with failed steps (see the log)"},
        TCase{mixFinished,
              "Post analyses finished: 3 files analysed, 2 with failed steps (see the log)"},
        TCase{mixWaiting,
              "Post analyses: 3 files analysed, 1 with failed steps (see the log), waiting for "
              "the next file"},
        TCase{mixRunning,
              "Post analyses: t5.dat step 2/3, 0 files waiting, 1 with failed steps so far (see "
              "the log)"},
        TCase{stoppingNow,
              "Post analyses stopping: t1.dat is stopped in its step, 1 file left unanalysed"},
        TCase{stoppedNothing,
              "Post analyses finished: 3 files analysed (the stop left no file unanalysed)"},
        TCase{mixStopped,
              "Post analyses stopped: 2 files analysed, 1 with failed steps (see the log), 1 left "
              "unanalysed, 1 partly analysed"}}) {
    EXPECT_EQ(PostAnalysesStatusText(c.p), c.text);
  }
}
