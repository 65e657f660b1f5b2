// How the post-analysis runner counts its files by outcome (analysed, with failed steps, partly
// analysed, left unanalysed), how a stop treats the step in work (Terminate lets it complete,
// StopNow stops it), what the log says of a file that keeps only its zip archive, and the lines
// of a queue that falls behind and catches up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "analysis/shared/post_step_protocol.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"
#include "automation/post_runner.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// Elevation workers that fail for files whose name holds "bad", and, when held, wait until
// released or until the run's stop flag tells them to stop, as the program's workers do.
class TOutcomeWorkers : public TStubWorkers {
 public:
  bool HoldUntilReleased = false;
  bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                     const TElevationResults& Out) override {
    const std::atomic<bool>* stop = PostRunStopFlag();
    bool stopped = false;
    {
      std::unique_lock<std::mutex> lock(m_);
      held_ = inWork_ = true;
      cv_.notify_all();
      if (HoldUntilReleased) {
        // The program's workers look at the stop flag every 50 ms.
        const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
        while (!released_ && (stop == nullptr || !stop->load())) {
          ++polls_;
          if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the held worker was neither released nor stopped";
            break;
          }
          cv_.wait_for(lock, std::chrono::milliseconds(10));
          cv_.notify_all();
        }
        stopped = !released_;
      }
      inWork_ = false;
      cv_.notify_all();
    }
    // The file's own name, not its folder: a temporary folder's random letters may spell "bad".
    ElevationSucceeds =
        !stopped && fs::path(In.FileName).filename().string().find("bad") == std::string::npos;
    return TStubWorkers::RunElevations(In, Out);
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, kWaitLimit, [&] { return held_; });
  }
  // Waits until the held worker has looked at its stop flag twice more (or has ended).
  bool WaitForTwoLooks() {
    std::unique_lock<std::mutex> lock(m_);
    const std::size_t seen = polls_;
    return cv_.wait_for(lock, kWaitLimit, [&] { return polls_ >= seen + 2 || !inWork_; });
  }
  void ReleaseHeld() {
    {
      std::lock_guard<std::mutex> lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
  bool inWork_ = false;
  std::size_t polls_ = 0;
};

struct TOutcomeRun {
  TempDir dir;
  TOutcomeWorkers workers;
  TPostStepKinds kinds = StubStepKinds(workers);
  std::mutex linesMutex;
  std::vector<std::string> lines;
  TOutcomeRun() {
    WriteElevationProject(dir / "ts.MGP", OneGaugeElevation());
    WriteOldProjectHeader(dir / "old.MGP", 3.2);
  }
  std::string File(const std::string& name) {
    const std::string f = (dir / name).string();
    WriteFileBytes(f, "samples\n");
    return f;
  }
  TDataAcqPostAnalysisOptions Elevation() const {
    return Step(dir / "ts.MGP", post_step::kElevationIrregular);
  }
  std::shared_ptr<TPostProcessDataAcquisition> Runner(
      const TDynamicVectorDataAcqPostAnalysisOptions& steps) {
    auto runner = TPostProcessDataAcquisition::Create(
        steps, kinds, nullptr, [](const TPostProgramLaunch&) { return true; });
    runner->OnLog = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.push_back(line);
    };
    return runner;
  }
  bool Logged(const std::string& line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string LastLine() {
    std::lock_guard<std::mutex> lock(linesMutex);
    return lines.empty() ? std::string() : lines.back();
  }
  std::string AllLines() {
    std::lock_guard<std::mutex> lock(linesMutex);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }
};

// The log line of a stop on SIGTERM while the first of two files is in work.
std::string StopOnSigtermLine(const std::string& First) {
  return "Post analyses stop (the program received the signal SIGTERM): the step in work of " +
         First + " completes and no later step runs; 1 file waiting is left unanalysed";
}

}  // namespace

// The closing line and the figures count each file once by its outcome: a file with a failed
// step, or whose run ended early, is not counted as analysed.
TEST(PostRunnerOutcomes, TheEndCountsFilesByOutcome) {
  struct TCase {
    const char* name;
    std::vector<const char*> files;
    bool oldSecondStep;  // a second step whose project is too old ends every file early
    const char* end;
  };
  for (const TCase& c : {
           TCase{"all analysed",
                 {"a1", "a2", "a3"},
                 false,
                 "Post analyses finished: 3 files analysed"},
           TCase{"every step failed",
                 {"bad1", "bad2", "bad3", "bad4", "bad5"},
                 false,
                 "Post analyses finished: 0 files analysed, 5 with failed steps (see the log)"},
           TCase{"a mix",
                 {"a1", "bad1", "a2", "bad2", "a3"},
                 false,
                 "Post analyses finished: 3 files analysed, 2 with failed steps (see the log)"},
           TCase{"one file, failed",
                 {"bad"},
                 false,
                 "Post analyses finished: 0 files analysed, 1 with failed steps (see the log)"},
           TCase{"every file ended early",
                 {"a1", "a2"},
                 true,
                 "Post analyses finished: 0 files analysed, 2 with failed steps (see the log)"},
       }) {
    SCOPED_TRACE(c.name);
    TOutcomeRun t;
    TDynamicVectorDataAcqPostAnalysisOptions steps = {t.Elevation()};
    if (c.oldSecondStep) steps.push_back(Step(t.dir / "old.MGP", post_step::kElevationIrregular));
    auto runner = t.Runner(steps);
    for (std::size_t i = 0; i < c.files.size(); ++i)
      runner->AddFile(t.File(std::string(c.files[i]) + ".dat"), i + 1 == c.files.size());
    runner->Start();
    runner->WaitUntilEnded();
    const TPostRunnerProgress p = runner->Progress();
    EXPECT_EQ(p.Done, c.files.size());
    EXPECT_EQ(PostAnalysesEndText(p), c.end);
    EXPECT_EQ(t.LastLine(), c.end);
  }
}

// Terminate lets the step in work complete (a stop-aware worker is not told to stop); StopNow
// stops it, and its file counts as partly analysed, also when the step was its last.
TEST(PostRunnerOutcomes, TerminateLetsTheStepInWorkCompleteAndStopNowCutsIt) {
  struct TCase {
    const char* name;
    bool now;
    std::size_t steps;
    const char* end;
  };
  for (const TCase& c : {
           TCase{"terminate, one step", false, 1,
                 "Post analyses stopped: 1 file analysed, 1 left unanalysed"},
           TCase{"terminate, two steps", false, 2,
                 "Post analyses stopped: 0 files analysed, 1 left unanalysed, 1 partly "
                 "analysed"},
           TCase{"stop now, one step", true, 1,
                 "Post analyses stopped: 0 files analysed, 1 left unanalysed, 1 partly "
                 "analysed"},
       }) {
    SCOPED_TRACE(c.name);
    TOutcomeRun t;
    t.workers.HoldUntilReleased = true;
    auto ts = t.Elevation();
    ts.ExportFreqDomain1 = true;
    ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
    TDynamicVectorDataAcqPostAnalysisOptions steps(c.steps, ts);
    auto runner = t.Runner(steps);
    const std::string first = t.File("first.dat"), second = t.File("second.dat");
    runner->AddFile(first);
    runner->AddFile(second);
    runner->Start();
    ASSERT_TRUE(t.workers.WaitUntilHeld());
    if (c.now) {
      runner->StopNow("closed");
    } else {
      runner->Terminate("the program received the signal SIGTERM");
      // The worker is not told to stop: it completes once released.
      ASSERT_TRUE(t.workers.WaitForTwoLooks());
      t.workers.ReleaseHeld();
    }
    ASSERT_TRUE(WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
    const auto outcomes = runner->FileOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].Stopped == (c.now || c.steps > 1)) << outcomes[0].Error;
    ASSERT_FALSE(outcomes[0].Steps.empty());
    EXPECT_EQ(outcomes[0].Steps[0].Succeeded, !c.now) << outcomes[0].Steps[0].Text;
    EXPECT_TRUE(outcomes[1].Stopped);
    EXPECT_TRUE(outcomes[1].Steps.empty());
    EXPECT_EQ(PostAnalysesEndText(runner->Progress()), c.end);
    EXPECT_EQ(t.LastLine(), c.end);
    if (c.now) {
      EXPECT_TRUE(t.Logged("Post analyses stop now (closed): the step in work of " + first +
                           " is stopped, leaving it partly analysed; 1 file waiting is left "
                           "unanalysed"))
          << t.AllLines();
      EXPECT_TRUE(
          t.Logged(first +
                   ": Step 1 (Time Series Analysis - Wave Elevations) stopped: the post analyses "
                   "were stopped while the step was in work"))
          << t.AllLines();
    } else {
      EXPECT_TRUE(t.Logged(StopOnSigtermLine(first))) << t.AllLines();
      EXPECT_TRUE(fs::exists(first + ".fd.txt"));  // the step in work wrote its tables
    }
  }
}

// With zip on the data files of a file left unanalysed are deleted with its hand-back: its log
// line says that only its archive is kept.
TEST(PostRunnerOutcomes, AFileLeftUnanalysedSaysItKeepsOnlyItsArchive) {
  TOutcomeRun t;
  t.workers.HoldUntilReleased = true;
  auto runner = t.Runner({t.Elevation(), t.Elevation()});
  const std::string first = t.File("first.dat"), second = t.File("second.dat"),
                    third = t.File("third.dat");
  int handedBack = 0;
  const auto deleted = [&] {
    ++handedBack;
    return std::string();
  };
  runner->AddFile(first, false, deleted, (t.dir / "first.zip").string());
  runner->AddFile(second, false, deleted, (t.dir / "second.zip").string());
  runner->AddFile(
      third, true, [] { return std::string("Cannot delete the archived data file(s) x"); },
      (t.dir / "third.zip").string());
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  runner->Terminate();
  t.workers.ReleaseHeld();
  ASSERT_TRUE(WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  EXPECT_EQ(handedBack, 2);
  EXPECT_TRUE(t.Logged(first + ": left partly analysed; only its zip archive " +
                       (t.dir / "first.zip").string() + " is kept (its data files are deleted)"))
      << t.AllLines();
  EXPECT_TRUE(t.Logged(second +
                       ": left unanalysed: the post analyses were stopped; only its zip "
                       "archive " +
                       (t.dir / "second.zip").string() + " is kept (its data files are deleted)"))
      << t.AllLines();
  // A file whose data files could not be deleted does not claim so.
  EXPECT_TRUE(t.Logged(third + ": left unanalysed: the post analyses were stopped"))
      << t.AllLines();
  EXPECT_TRUE(t.Logged(third + ": Cannot delete the archived data file(s) x")) << t.AllLines();
}

// A queue that grows past a few waiting files is logged (again at each doubling), with what its
// zipped files keep on disk; its draining is logged once.
TEST(PostRunnerOutcomes, AQueueThatFallsBehindIsLoggedAndSoIsItsCatchingUp) {
  TOutcomeRun t;
  t.workers.HoldUntilReleased = true;
  auto runner = t.Runner({t.Elevation()});
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(t.File("f" + std::to_string(i) + ".dat"));
  const auto zip = [&](int i) { return (t.dir / ("f" + std::to_string(i) + ".zip")).string(); };
  runner->AddFile(files[0], false, {}, zip(0));
  runner->Start();
  ASSERT_TRUE(t.workers.WaitUntilHeld());
  const std::string behind = "Post analyses fall behind: ";
  const auto warnings = [&] {
    std::lock_guard<std::mutex> lock(t.linesMutex);
    return std::count_if(t.lines.begin(), t.lines.end(),
                         [&](const std::string& l) { return l.rfind(behind, 0) == 0; });
  };
  for (int i = 1; i <= 3; ++i) runner->AddFile(files[i], false, {}, zip(i));
  EXPECT_EQ(warnings(), 0) << "three waiting files are no backlog yet";
  runner->AddFile(files[4], false, {}, zip(4));
  EXPECT_TRUE(t.Logged(behind + "4 files wait behind " + files[0] +
                       "; each waiting file keeps its data files beside its zip archive until it "
                       "is analysed, so both take disk space"))
      << t.AllLines();
  for (int i = 5; i <= 7; ++i) runner->AddFile(files[i], false, {}, zip(i));
  EXPECT_EQ(warnings(), 1);
  runner->AddFile(files[8], false, {}, zip(8));
  EXPECT_EQ(warnings(), 2) << "the backlog doubled";
  EXPECT_TRUE(t.Logged(behind + "8 files wait behind " + files[0] +
                       "; each waiting file keeps its data files beside its zip archive until it "
                       "is analysed, so both take disk space"))
      << t.AllLines();
  runner->AddFile(files[9], true, {}, zip(9));
  t.workers.ReleaseHeld();
  ASSERT_TRUE(WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
  EXPECT_EQ(warnings(), 2);
  std::lock_guard<std::mutex> lock(t.linesMutex);
  const std::string caughtUp = "Post analyses have caught up: no file waits (at most 9 waited)";
  EXPECT_EQ(std::count(t.lines.begin(), t.lines.end(), caughtUp), 1) << "caught up once";
  // Caught up once the last file is analysed, not when it begins.
  const auto at = [&](const std::string& line) {
    return std::find(t.lines.begin(), t.lines.end(), line) - t.lines.begin();
  };
  std::string all;
  for (const auto& l : t.lines) all += l + "\n";
  EXPECT_GT(at(caughtUp), at(files[9] + ": post analyses done")) << all;
}

// A stop of a runner with nothing in work: its line comes before the runner's closing line,
// which counts what the stop left (nothing), in the log as handed on and as kept, every time.
TEST(PostRunnerOutcomes, AStopsLineComesBeforeTheEndItCauses) {
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TOutcomeRun t;
    auto runner = t.Runner({t.Elevation()});
    const std::string file = t.File("f.dat");
    runner->AddFile(file, false);
    runner->Start();
    ASSERT_TRUE(WaitUntil([&] { return runner->Progress().Done == 1; }, "the file to be done"));
    runner->Terminate("the program received the signal SIGTERM");
    ASSERT_TRUE(WaitUntil([&] { return runner->Ended(); }, "the runner to end"));
    const std::vector<std::string> kept = runner->Log();
    std::lock_guard<std::mutex> lock(t.linesMutex);
    const std::vector<std::string>* logs[] = {&t.lines, &kept};
    for (const std::vector<std::string>* log : logs) {
      std::string all;
      for (const auto& l : *log) all += l + "\n";
      ASSERT_GE(log->size(), 2u) << all;
      EXPECT_EQ((*log)[log->size() - 2],
                "Post analyses stop (the program received the signal SIGTERM): no file waits")
          << all;
      EXPECT_EQ(log->back(),
                "Post analyses finished: 1 file analysed (the stop left no file unanalysed)")
          << all;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// The program's stop at a termination signal: every runner's step in work completes, the log
// gives the reason; a step still in work at the deadline is stopped at the shutdown, so the
// runner ends and logs it.
TEST(PostRunnerOutcomes, TheProgramsStopLetsTheStepCompleteAndStopsItOnlyAtTheDeadline) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "the step completes" : "the step outlasts the deadline");
    TOutcomeRun t;
    t.workers.HoldUntilReleased = true;
    TAcquisitionPostAnalysis service(t.kinds, nullptr,
                                     [](const TPostProgramLaunch&) { return true; });
    auto series = service.Service().CreateRunner({t.Elevation()}, [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(t.linesMutex);
      t.lines.push_back(line);
    });
    const std::string first = t.File("first.dat"), second = t.File("second.dat");
    series->AddFile(first, false);
    series->AddFile(second, false);
    ASSERT_TRUE(t.workers.WaitUntilHeld());
    service.Stop(
        "the program received the signal SIGTERM",
        released ? std::chrono::milliseconds(kStepCompletionTime) : std::chrono::milliseconds(0));
    EXPECT_FALSE(service.Ended());
    EXPECT_TRUE(t.Logged(StopOnSigtermLine(first))) << t.AllLines();
    if (released) {
      ASSERT_TRUE(t.workers.WaitForTwoLooks());
      t.workers.ReleaseHeld();
    }
    EXPECT_TRUE(service.Shutdown(kStepCompletionTime));
    const TPostRunnerProgress p = series->Progress();
    EXPECT_TRUE(p.Ended);
    EXPECT_EQ(p.Analysed(), released ? 1u : 0u);
    EXPECT_EQ(p.PartlyAnalysed, released ? 0u : 1u);
    EXPECT_EQ(t.Logged(first + ": post analyses done"), released) << t.AllLines();
    EXPECT_EQ(
        t.Logged(
            first +
            ": Step 1 (Time Series Analysis - Wave Elevations) stopped: the post analyses were "
            "stopped while the step was in work"),
        !released)
        << t.AllLines();
    EXPECT_TRUE(t.Logged(second + ": left unanalysed: the post analyses were stopped"));
  }
}
