// Channels that reach their input range, marked by the run itself from every raw scan (these
// runs have no display at all), and the end of a test that reports them: the closing box of a
// normal test or of a user abort, and one warning line in the acquisition log per affected test
// of a batch or continuous series.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_log.h"
#include "acquisition/acquisition_run.h"
#include "testing/address_sanitizer.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// Bytes the program holds allocated now (the sanitizer's allocator keeps its own count).
double HeapInUse() {
#ifdef MARELOG_ASAN
  return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
#endif
}

// Demo-board channels on interface point 2, the constant 1.17 V, of a board of range Lower to
// Upper: a channel is marked when 1.17 >= Upper x 0.9999 / gain or 1.17 <= Lower x 0.9999 / gain.
struct TRangeRun {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;

  TRangeRun(double Lower, double Upper, const std::vector<double>& Gains) {
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 0.5;
    cfg.NumberOfChannels = static_cast<std::int32_t>(Gains.size());
    cfg.EnableFileStoring = false;
    cfg.LogFileName = (dir / "log.txt").string();
    cfg.DemoBoards[0].AnalogInputCapabilities[0].LowerRange = Lower;
    cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = Upper;
    for (std::size_t c = 0; c < Gains.size(); ++c) {
      TChannelsElement e;
      e.Name = "Gauge " + std::to_string(c + 1);
      e.InterfacePoint = 2;
      e.Gain = Gains[c];
      e.CalibFunction = "X";
      cfg.Channels.push_back(e);
    }
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 3;
    run = std::make_unique<TAcquisitionRun>(sv);
  }
  // Scans and ticks until idle; with StopAfter 0 or more, Stop Sampling is pressed in the first
  // test after that many tests have ended, once it has taken 20 scans. EachStep runs before
  // every step.
  ::testing::AssertionResult Drive(std::int32_t StopAfter = -1,
                                   const std::function<void()>& EachStep = {}) {
    bool stopped = false;
    return marelog::testing::StepUntil(
        [&] { return run->Idle(); },
        [&] {
          if (EachStep) EachStep();
          // Never more than half a ring ahead of the storing thread, as real pacing would be.
          const std::int64_t ahead = run->State().ReadSampleNo() - run->StoredScans();
          if (run->Phase() == TRunPhase::Running && ahead < run->State().SoftwareBufferSize / 2) {
            for (int k = 0; k < 10 && run->Error() == 0; ++k) run->Sample();
          }
          if (StopAfter >= 0 && !stopped && run->TestsFinished() >= StopAfter &&
              run->Phase() == TRunPhase::Running &&
              run->State().ReadSampleNo() - run->FileFirstScan() >= 20) {
            run->Stop();
            stopped = true;
          }
          run->Tick();
          std::this_thread::sleep_for(1ms);
        },
        "the run to go idle");
  }
  std::string Log() const { return marelog::testing::ReadFileIfAny(cfg.LogFileName); }
  // Makes the run a batch of jobs of 0.3 s at 100 Hz, one per entry of Channels (its channel
  // count), each storing jobN.dat in the folder without asking to overwrite it.
  void StoredBatch(const std::vector<std::int32_t>& Channels) {
    cfg.Mode = 1;
    cfg.EnableFileStoring = true;
    cfg.ShowWarningOnFileOverWrite = false;
    for (const std::int32_t n : Channels) {
      DataAcqBatchRecord job;
      job.DataFileName =
          (dir / ("job" + std::to_string(cfg.BatchList.size() + 1) + ".dat")).string();
      job.SampleFrequency = 100.0;
      job.SampleDuration = 0.3;
      job.NumberOfChannels = n;
      cfg.BatchList.push_back(job);
    }
  }
  std::vector<bool> Marks() const {
    std::vector<bool> v;
    for (std::int32_t c = 0; c < cfg.NumberOfChannels; ++c) v.push_back(run->ChannelOutOfRange(c));
    return v;
  }
};

TEST(AcquisitionOutOfRange, ANormalTestReportsItsClippedChannelsAndACleanOneSuccess) {
  struct Case {
    const char* name;
    double lower, upper;
    std::vector<double> gains;
    bool stop;  // Stop Sampling after 20 scans
    std::vector<bool> marks;
    const char* box;
    TPromptKind kind;
    const char* logged = "";  // the log's out-of-range line; "" none
  };
  const Case cases[] = {
      {"clean",
       -10,
       10,
       {1, 1, 1},
       false,
       {false, false, false},
       "Sampling finished successfully",
       TPromptKind::Information},
      // Marks at 0.9999, 1.2499 and 1.111 V.
      {"gains 10 and 9 clip channels 1 and 3",
       -10,
       10,
       {10, 8, 9},
       false,
       {true, false, true},
       "Sampling finished\rChannel: 1,3 has been out of range during the sampling process",
       TPromptKind::Warning,
       "Warning: Test: ch:1,3 has been out of range during this file"},
      // The lower mark 1.2 x 0.9999 = 1.19988 V lies above the value.
      {"below the lower range",
       1.2,
       10,
       {1, 1},
       false,
       {true, true},
       "Sampling finished\rChannel: 1,2 has been out of range during the sampling process",
       TPromptKind::Warning,
       "Warning: Test: ch:1,2 has been out of range during this file"},
      // The board gives single precision, 1.17f = 1.16999995 V: marks at 1.1699 and 1.1701 V.
      {"just beyond the mark",
       -10,
       1.1699 / 0.9999,
       {1},
       false,
       {true},
       "Sampling finished\rChannel: 1 has been out of range",
       TPromptKind::Warning,
       "Warning: Test: ch:1 has been out of range during this file"},
      {"just short of the mark",
       -10,
       1.1701 / 0.9999,
       {1},
       false,
       {false},
       "Sampling finished successfully",
       TPromptKind::Information},
      {"stopped by the user",
       -10,
       10,
       {1, 10},
       true,
       {false, true},
       "Sampling aborted by user.\rChannel: 2 has been out of range during the sampling process",
       TPromptKind::Warning,
       "Warning: Test: ch:2 has been out of range during this file"},
      {"stopped, clean",
       -10,
       10,
       {1, 1},
       true,
       {false, false},
       "Sampling aborted by user with no errors",
       TPromptKind::Information},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRangeRun t(c.lower, c.upper, c.gains);
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    ASSERT_TRUE(t.Drive(c.stop ? 0 : -1));
    EXPECT_EQ(t.run->Error(), c.stop ? 1 : -1);
    EXPECT_EQ(t.Marks(), c.marks);
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back().rfind(c.box, 0), 0u) << t.prompt.Messages.back();
    EXPECT_EQ(t.prompt.Kinds.back(), c.kind);
    EXPECT_FALSE(t.prompt.Saw("Sampling finished successfully") && c.kind == TPromptKind::Warning);
    // The log keeps the record of the box, one line, and counts no series error.
    const std::string log = t.Log();
    if (*c.logged == 0) {
      EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
      EXPECT_EQ(log.find("out of range"), log.rfind("out of range")) << log;
    }
    EXPECT_EQ(t.run->NoCriticalErrors(), 0);
  }
}

// A batch of three jobs on the same channels, whose channel counts decide what is sampled:
// channel 3 (gain 10) clips, so only the job that samples three channels logs a line. The line
// counts as a logged message, so the closing box names the log instead of a success.
TEST(AcquisitionOutOfRange, ABatchLogsOneLinePerClippedJobAndDoesNotEndAsASuccess) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> channels;  // per job
    std::vector<const char*> logged;
    const char* box;
  };
  const Case cases[] = {
      {"job 2 clips",
       {1, 3, 2},
       {"Warning:  Test No. 2 (job2.dat): ch:3 has been out of range during this file"},
       "Sampling finished\r1 critical errors occurred during script see log file for detail ("},
      {"jobs 1 and 3 clip",
       {3, 2, 3},
       {"Warning:  Test No. 1 (job1.dat): ch:3 has been out of range during this file",
        "Warning:  Test No. 3 (job3.dat): ch:3 has been out of range during this file"},
       "Sampling finished\r2 critical errors occurred during script see log file for detail ("},
      {"no job clips", {1, 2, 2}, {}, "Sampling finished successfully"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRangeRun t(-10, 10, {1, 1, 10});
    // Each job stores its file: the log line names it.
    t.StoredBatch(c.channels);
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    ASSERT_TRUE(t.Drive());
    EXPECT_EQ(t.run->Error(), -1);
    EXPECT_EQ(t.run->TestsFinished(), 3);
    const std::string log = t.Log();
    for (const char* line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find("has been out of range", at)) != std::string::npos;
         ++at)
      ++lines;
    EXPECT_EQ(lines, c.logged.size()) << log;
    EXPECT_EQ(t.run->NoCriticalErrors(), static_cast<std::int32_t>(c.logged.size()));
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back().rfind(c.box, 0), 0u) << t.prompt.Messages.back();
    // A start refused before sampling: the status keeps nothing of the series before, and says
    // why.
    t.cfg.BatchList.clear();
    EXPECT_FALSE(t.run->Start(t.cfg));
    EXPECT_EQ(t.run->StatusText(),
              "Sampling not started: Batch list is empty. To add test to the batch list click the "
              "\"Add to Batch\" button");
    EXPECT_EQ(t.run->NoCriticalErrors(), 0);
  }
}

// A continuous series names each clipped file in its log line; Stop Sampling ends it with the
// abort box that counts the logged lines.
TEST(AcquisitionOutOfRange, AContinuousSeriesLogsEachClippedFileByName) {
  TRangeRun t(-10, 10, {10});
  t.cfg.Mode = 2;
  t.cfg.EnableFileStoring = true;
  t.cfg.DataFile = t.dir.path().string();
  t.cfg.SampleDuration = 0.2;
  ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
  ASSERT_TRUE(t.Drive(2));
  EXPECT_EQ(t.run->Error(), 1);
  const std::string log = t.Log();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = log.find(".dat: ch:1 has been out of range during this file",
                                          at)) != std::string::npos;
       ++at)
    ++lines;
  // Two files ended by their duration and the stopped one.
  EXPECT_EQ(lines, 3u) << log;
  EXPECT_NE(log.find("Warning:  Test "), std::string::npos) << log;
  ASSERT_FALSE(t.prompt.Messages.empty());
  EXPECT_EQ(
      t.prompt.Messages.back().rfind("Sampling aborted by user.\r3 critical errors occurred", 0),
      0u)
      << t.prompt.Messages.back();
}

// A continuous series runs for days: what the run keeps of its clipped files must not grow with
// their number. Every test of this series clips all 4 channels (each logs its line); from tests
// 200-299 to tests 1900-1999 the memory the program holds may not grow by the bytes per file that
// a text of every file's channels would take (4 channels: some 20 bytes per file and copy). The
// least held over a hundred tests is compared: a block freed at one moment may still be in use at
// another, and glibc's counts take the blocks its per-thread caches keep for reuse (a few kB at
// most) as held.
TEST(AcquisitionOutOfRange, AContinuousSeriesOfClippedFilesHoldsNoMoreMemoryPerFile) {
  TRangeRun t(-1, 1, {1, 1, 1, 1});  // 1.17 V clips every channel
  t.cfg.Mode = 2;
  t.cfg.SampleDuration = 0.01;  // one scan per test
  ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
  double early = 1e300, late = 1e300;
  std::int32_t seen = 0;
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return t.run->TestsFinished() >= 2000; },
                                          [&] {
                                            if (t.run->Phase() == TRunPhase::Running)
                                              t.run->Sample();
                                            t.run->Tick();
                                            const std::int32_t n = t.run->TestsFinished();
                                            if (n == seen) return;
                                            seen = n;
                                            if (n >= 200 && n < 300)
                                              early = std::min(early, HeapInUse());
                                            if (n >= 1900) late = std::min(late, HeapInUse());
                                          },
                                          "2000 tests of the series"));
  t.run->Stop();
  ASSERT_TRUE(t.Drive());
  EXPECT_EQ(t.run->Error(), 1);
  EXPECT_GE(t.run->NoCriticalErrors(), 2000) << "every clipped file logs its line";
  EXPECT_LT(late - early, 1700 * 8.0) << "bytes held more after 1700 further files";
}

// A batch whose log cannot be written after its header (a folder stands where the log was, as
// a descriptor limit or a full disk would refuse the open): the lines of the clipped jobs are
// kept and written, in order, at the first append that can open the log again. While the log
// lacks them, the status and the closing box say what they are instead of "see log file".
TEST(AcquisitionLog, LinesTheLogMissedAreWrittenLaterAndShownMeanwhile) {
  struct Case {
    const char* name;
    std::int32_t restoreAfter;  // tests finished when the log can be written again; -1: never
  };
  const Case cases[] = {{"the log comes back before the last job", 2},
                        {"the log stays unwritable past the series' end", -1}};
  const char* kJob1 = "Test No. 1 (job1.dat): ch:3 has been out of range during this file";
  const char* kJob3 = "Test No. 3 (job3.dat): ch:3 has been out of range during this file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRangeRun t(-10, 10, {1, 1, 10});
    t.StoredBatch({3, 2, 3});
    std::vector<std::string> statuses;
    ASSERT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
    const std::string header = t.Log();
    ASSERT_NE(header.find("MODE STARTED ON"), std::string::npos);
    fs::remove(t.cfg.LogFileName);
    fs::create_directory(t.cfg.LogFileName);
    bool blocked = true;
    ASSERT_TRUE(t.Drive(-1, [&] {
      if (blocked && c.restoreAfter >= 0 && t.run->TestsFinished() >= c.restoreAfter) {
        fs::remove(t.cfg.LogFileName);
        blocked = false;
      }
      if (statuses.empty() || statuses.back() != t.run->StatusText())
        statuses.push_back(t.run->StatusText());
    }));
    EXPECT_EQ(t.run->NoCriticalErrors(), 2);
    ASSERT_FALSE(t.prompt.Messages.empty());
    const std::string box = t.prompt.Messages.back();
    EXPECT_EQ(
        box.rfind("Sampling finished\r2 critical errors occurred during script see log file", 0),
        0u)
        << box;
    // While the log lacked the first job's line, the status said it.
    const bool statusTold = std::any_of(statuses.begin(), statuses.end(), [&](const auto& s) {
      return s.find(std::string("not in it: ") + kJob1) != std::string::npos;
    });
    EXPECT_TRUE(statusTold);
    if (blocked) {
      // Nothing reached the log: the box and the status name both lines.
      EXPECT_NE(box.find(kJob1), std::string::npos) << box;
      EXPECT_NE(box.find(kJob3), std::string::npos) << box;
      EXPECT_NE(t.run->StatusText().find(kJob3), std::string::npos) << t.run->StatusText();
      fs::remove(t.cfg.LogFileName);
      EXPECT_TRUE(acquisition_log::AppendLines(t.cfg.LogFileName, {"next"}));
    } else {
      // The log holds every line: the box only points there.
      EXPECT_EQ(box.find("not in it"), std::string::npos) << box;
      EXPECT_EQ(t.run->StatusText().find("not in it"), std::string::npos) << t.run->StatusText();
    }
    // The kept lines came in their order, before what followed them.
    const std::string log = t.Log();
    const std::size_t one = log.find(kJob1), three = log.find(kJob3),
                      stop = log.find("MODE STOPPED");
    ASSERT_NE(one, std::string::npos) << log;
    ASSERT_NE(three, std::string::npos) << log;
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_LT(one, three);
    EXPECT_LT(three, stop);
    EXPECT_EQ(acquisition_log::KeptLines(t.cfg.LogFileName), 0u);
  }
}

}  // namespace
