// The series start checks the post-analysis steps against the files the series will store: a
// step project made for another layout refuses the series before anything is sampled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/post_series_test_support.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// The test's prompt; Before runs as each box opens (what the log and the status say meanwhile).
struct TWatchedPrompt : TScriptedPrompt {
  using TScriptedPrompt::TScriptedPrompt;
  std::function<void()> Before;
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons buttons) override {
    if (Before) Before();
    return TScriptedPrompt::Ask(message, kind, buttons);
  }
};

// Every project reads as one step; CheckSteps records the layouts it is asked about and finds
// a step that does not fit every layout whose rate is not Fits.
struct TFitRun {
  TempDir dir;
  TWatchedPrompt prompt{TPromptAnswer::Yes};
  marelog::testing::TRecordingPostAnalyses service;
  std::vector<TPostDataFileLayout> asked;
  double fits = 100.0;
  TAcquisitionRunConfig cfg;
  std::unique_ptr<TAcquisitionRun> run;

  TFitRun() {
    cfg.SoftwareTrigger = "Manual";
    cfg.SampleFreq = 100.0;
    cfg.SampleDuration = 0.2;
    cfg.NumberOfChannels = 2;
    cfg.DataFile = (dir / "t.dat").string();
    cfg.LogFileName = (dir / "log.txt").string();
    TChannelsElement e;
    e.Name = "Gauge";
    e.CalibFunction = "X";
    e.Gain = 1.0;
    cfg.Channels = {e, e, e};
    std::ofstream(dir / "post.MGP") << "steps";
    cfg.PostAnalysesProject = (dir / "post.MGP").string();
    TAcquisitionServices sv;
    sv.Prompt = &prompt;
    sv.FailurePause = 0ms;
    sv.DemoSeed = 3;
    sv.Random = [] { return 0.0; };
    sv.PostAnalyses = service.Service();
    sv.PostAnalyses.CheckSteps = [this](const TDynamicVectorDataAcqPostAnalysisOptions&,
                                        const TPostDataFileLayout& test) {
      asked.push_back(test);
      return test.SampleFreq == fits
                 ? std::vector<std::string>{}
                 : std::vector<std::string>{"Step 1 (Filtering): made for another file"};
    };
    sv.PostAnalyses.CheckStepRuns = [this](const TDynamicVectorDataAcqPostAnalysisOptions&) {
      return withoutRun;
    };
    run = std::make_unique<TAcquisitionRun>(sv);
  }
  // The texts of the steps whose project holds no usable run.
  std::vector<std::string> withoutRun;
};

}  // namespace

TEST(AcquisitionPostFit, TheTestAboutToBeSampledIsDescribedAsItsFileWillRead) {
  struct TCase {
    const char* What;
    std::int32_t Format;
    bool Header, Time;
    TPostDataFileLayout Expected;
  };
  const TCase cases[] = {
      {"ASCII with header and time column", 0, true, true, {"ASCII", 3, 100.0, true}},
      {"ASCII without time column", 0, true, false, {"ASCII", 2, 100.0, false}},
      // Without a header nothing tells the time column; it is still a column.
      {"ASCII without header", 0, false, true, {"ASCII", 3, 100.0, std::nullopt}},
      {"KVX set", 2, true, true, {"BinaerGWK16BitMarelog", 2, 100.0, false}},
  };
  for (const auto& c : cases) {
    TFitRun t;
    t.cfg.DataFileFormat = c.Format;
    t.cfg.ASCIIStoreHeader = c.Header;
    t.cfg.ASCIIStoreTimeAsFirstColumn = c.Time;
    // What the storing makes of the test later (a KVX set needs channel ranges) does not matter
    // here: the steps are checked before any file is made.
    t.run->Start(t.cfg);
    t.run->Stop();
    ASSERT_EQ(t.asked.size(), 1u) << c.What;
    const auto& l = t.asked[0];
    EXPECT_EQ(l.Format, c.Expected.Format) << c.What;
    EXPECT_EQ(l.Channels, c.Expected.Channels) << c.What;
    EXPECT_EQ(l.SampleFreq, c.Expected.SampleFreq) << c.What;
    EXPECT_EQ(l.TimeColumn, c.Expected.TimeColumn) << c.What;
  }
}

TEST(AcquisitionPostFit, AStepThatDoesNotFitRefusesTheSeriesBeforeSampling) {
  {
    TFitRun t;
    t.fits = 1000.0;  // the step project was made on a 1 kHz file
    EXPECT_FALSE(t.run->Start(t.cfg));
    EXPECT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), 1);
    EXPECT_NE(t.run->RefusalText().find("does not fit this test"), std::string::npos);
    EXPECT_NE(t.run->RefusalText().find("Step 1 (Filtering): made for another file"),
              std::string::npos)
        << t.run->RefusalText();
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back(), t.run->RefusalText());
    EXPECT_TRUE(t.service.series.empty()) << "no runner is made";
    EXPECT_FALSE(fs::exists(t.cfg.DataFile)) << "nothing may be sampled";
  }
  {
    // A batch is checked job by job at its start; the refusal names the job.
    TFitRun t;
    t.cfg.Mode = 1;
    for (double rate : {100.0, 50.0, 100.0}) {
      DataAcqBatchRecord job;
      job.DataFileName =
          (t.dir / ("job" + std::to_string(t.cfg.BatchList.size()) + ".dat")).string();
      job.SampleFrequency = rate;
      job.SampleDuration = 0.2;
      job.NumberOfChannels = 1;
      t.cfg.BatchList.push_back(job);
    }
    EXPECT_FALSE(t.run->Start(t.cfg));
    EXPECT_NE(t.run->RefusalText().find("does not fit test number 2/3"), std::string::npos)
        << t.run->RefusalText();
    EXPECT_EQ(t.asked.size(), 2u);
    EXPECT_TRUE(t.service.series.empty());
    for (const auto& job : t.cfg.BatchList) EXPECT_FALSE(fs::exists(job.DataFileName));
  }
}

TEST(AcquisitionPostFit, AStepProjectWithoutAUsableRunRefusesTheSeriesBeforeSampling) {
  for (const std::int32_t mode : {0, 2}) {
    TFitRun t;
    t.cfg.Mode = mode;
    t.withoutRun = {"Step 1 (Filtering): the step project /p/f.MGP holds no result of its analysis",
                    "Step 2 (Filtering): \"Enable Storing of Filtered Data\" is off in the step "
                    "project /p/g.MGP"};
    EXPECT_FALSE(t.run->Start(t.cfg)) << mode;
    EXPECT_TRUE(t.run->Idle());
    EXPECT_EQ(t.run->Error(), 1);
    const std::string& text = t.run->RefusalText();
    EXPECT_EQ(text.rfind("The post analysis project " + t.cfg.PostAnalysesProject +
                             " cannot analyse the files of this series:",
                         0),
              0u)
        << text;
    for (const auto& step : t.withoutRun) EXPECT_NE(text.find(step), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was sampled."), std::string::npos) << text;
    ASSERT_FALSE(t.prompt.Messages.empty());
    EXPECT_EQ(t.prompt.Messages.back(), text);
    EXPECT_TRUE(t.service.series.empty()) << "no runner is made";
    for (const auto& e : fs::directory_iterator(t.dir.path()))
      EXPECT_NE(e.path().extension(), ".dat") << "nothing may be sampled: " << e.path();
  }
  // Steps that can run start the series.
  TFitRun t;
  EXPECT_TRUE(t.run->Start(t.cfg)) << t.run->RefusalText();
  t.run->Stop();
}

// A series whose start is refused says why in its log and its status before its box opens (an
// unattended PC started by the project has the reason whether or not anyone closes the box): a
// refusal after the series' header follows it and closes it, one before the header stands in
// place of the start; nothing in the log says the series started and left it open.
TEST(AcquisitionPostFit, ARefusedSeriesStartSaysWhyInTheLogAndTheStatusBeforeItsBox) {
  struct TCase {
    const char* What;
    std::int32_t Mode;
    std::int32_t Jobs;  // batch jobs at 100 Hz, then one at 1000 Hz
    bool Fits;
    const char* Reason;  // the log's line after "Sampling not started: "
    bool Header;         // the series' header was written before the refusal
    bool Question;       // the last box is the question that was not answered Yes
  };
  const TCase cases[] = {
      {"continuous, steps made for another file", 2, 0, false,
       "The post analysis project does not fit this test:  Step 1 (Filtering): made for another "
       "file  Make the step projects",
       true, false},
      {"batch, steps made for another file", 1, 2, false,
       "The post analysis project does not fit test number 1/2:  Step 1 (Filtering): made for "
       "another file",
       true, false},
      {"batch without jobs", 1, 0, true,
       "Batch list is empty. To add test to the batch list click the \"Add to Batch\" button",
       false, false},
      {"batch, the multimedia timer's question answered No", 1, 1, true,
       "the question \"Sample frequency chosen for test number 1/1is 30 Hz. Multimedia timer "
       "does not support this sample frequency",
       false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFitRun t;
    t.cfg.Mode = c.Mode;
    t.cfg.DataFile = (t.dir / "runs").string();
    if (!c.Fits) t.fits = 1000.0;
    for (std::int32_t i = 0; i < c.Jobs; ++i) {
      DataAcqBatchRecord job;
      job.DataFileName = (t.dir / ("job" + std::to_string(i) + ".dat")).string();
      job.SampleFrequency = i == 0 ? 100.0 : 1000.0;
      job.SampleDuration = 0.2;
      job.NumberOfChannels = 1;
      t.cfg.BatchList.push_back(job);
    }
    if (c.Question) {
      t.cfg.SoftwareTrigger = "MMTimer";
      t.cfg.BatchList[0].SampleFrequency = 30.0;
      t.prompt.Answer = TPromptAnswer::No;
    }
    std::string logAtBox, statusAtBox;
    t.prompt.Before = [&] {
      logAtBox = marelog::testing::ReadFileIfAny(t.cfg.LogFileName);
      statusAtBox = t.run->StatusText();
    };
    EXPECT_FALSE(t.run->Start(t.cfg));
    EXPECT_TRUE(t.run->Idle());
    ASSERT_FALSE(t.prompt.Messages.empty());
    const std::string line = ": Sampling not started: " + std::string(c.Reason);
    const std::string log = marelog::testing::ReadFileIfAny(t.cfg.LogFileName);
    const std::size_t reason = log.find(line);
    ASSERT_NE(reason, std::string::npos) << log;
    const std::size_t header = log.find("ACQUISITION CONTINOUS OR BATCH MODE STARTED ON");
    const std::size_t closing = log.find("ACQUISITION CONTINOUS OR BATCH MODE STOPPED");
    if (c.Header) {
      ASSERT_NE(header, std::string::npos) << log;
      EXPECT_LT(header, reason);
      ASSERT_NE(closing, std::string::npos) << "the header is closed\n" << log;
      EXPECT_LT(reason, closing);
    } else {
      EXPECT_EQ(header, std::string::npos) << log;
      EXPECT_EQ(closing, std::string::npos) << log;
    }
    // The refusal's box opens once the reason is on record.
    const std::string status = "Sampling not started: " + std::string(c.Reason).substr(0, 30);
    if (!c.Question) {
      EXPECT_NE(logAtBox.find(line), std::string::npos) << "the log when the box opened:\n"
                                                        << logAtBox;
      EXPECT_EQ(statusAtBox.rfind(status, 0), 0u) << statusAtBox;
    }
    EXPECT_EQ(t.run->StatusText().rfind(status, 0), 0u) << t.run->StatusText();
    EXPECT_TRUE(t.service.series.empty()) << "no runner is made";
  }
}
