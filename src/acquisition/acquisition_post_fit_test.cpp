// The series start checks the post-analysis steps against the files the series will store: a
// step project made for another layout refuses the series before anything is sampled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "acquisition/acquisition_run.h"
#include "acquisition/post_series_test_support.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// Every project reads as one step; CheckSteps records the layouts it is asked about and finds
// a step that does not fit every layout whose rate is not Fits.
struct TFitRun {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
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
