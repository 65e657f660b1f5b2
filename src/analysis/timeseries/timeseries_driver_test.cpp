#include "analysis/timeseries/timeseries_driver.h"

#include <gtest/gtest.h>

#include "analysis/timeseries/timeseries_test_support.h"

namespace marelog::testing {
namespace {

// A first run of all files to completion, so that the model holds previous results.
void CompleteRun(TTimeSeriesRunModel& m, TStubLog& log) {
  for (int f = 0; f < m.Inputs.NoDataFiles; ++f) log.Finished.insert(f);
  TTimeSeriesDriver d(m, StubEnvironment(log, 8));
  if (!d.Begin()) {
    ASSERT_TRUE(RunToEnd(d));
  }
}

TEST(TimeSeriesDriver, FourChangedFilesOnTwoProcessorsStartInFileOrderOnFreedSlots) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 4);
  TStubLog log;
  TTimeSeriesDriver d(m, StubEnvironment(log, 2));
  ASSERT_FALSE(d.Begin());
  EXPECT_TRUE(m.Choices.Calculating);
  EXPECT_EQ(d.FilesToCalc(), 4);
  EXPECT_EQ(d.ThreadsAtOnce(), 2);
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1}));
  ASSERT_EQ(d.Slots().size(), 2u);
  EXPECT_EQ(d.Slots()[0].JobText, "File 1:");

  EXPECT_FALSE(d.Tick());  // nothing finished: progress only
  EXPECT_EQ(d.Slots()[1].JobText, "File 2: Ch 1/2: Reading Data");
  EXPECT_DOUBLE_EQ(d.TotalProgress(), (0.5 + 0.5) / 4);

  log.Finished.insert(1);  // the second file first: its slot takes file 2
  EXPECT_FALSE(d.Tick());
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(d.Slots().size(), 2u);
  EXPECT_EQ(d.Slots()[0].JobText, "File 1: Ch 1/2: Reading Data");
  EXPECT_EQ(d.Slots()[1].JobText, "File 3: Ch 1/2: Reading Data");

  log.Finished.insert(0);
  EXPECT_FALSE(d.Tick());
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1, 2, 3}));

  log.Finished.insert(2);  // no file left to start: one slot goes
  EXPECT_FALSE(d.Tick());
  EXPECT_EQ(d.Slots().size(), 1u);
  EXPECT_EQ(d.Slots()[0].JobText, "File 4: Ch 1/2: Reading Data");

  log.Finished.insert(3);
  EXPECT_TRUE(d.Tick());
  EXPECT_FALSE(d.Running());
  EXPECT_EQ(log.Picked, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_TRUE(d.Slots().empty());
  EXPECT_EQ(d.StatusText(), "Calculation Finished in 00:00:00");
  // Rows in calculation-number order whatever the order of the picks.
  ASSERT_EQ(m.Tables.FreqDomain.Rows.size(), 8u);
  EXPECT_EQ(m.Tables.FreqDomain.Rows[2].Cells[1], "101");  // file 1, channel 1: Hm0
  EXPECT_EQ(m.Tables.FreqDomain.Rows[0].Cells[1], "100");
  EXPECT_EQ(m.Tables.SpectraSelectDataFile.ItemIndex, 0);
}

TEST(TimeSeriesDriver, UnchangedFilesTakeTheirPreviousResultsInTheSameTick) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  TStubLog first;
  CompleteRun(m, first);
  const auto previous = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;

  TouchFile(m.Inputs.Files[0]);
  TStubLog log;
  TTimeSeriesDriver d(m, StubEnvironment(log, 2));
  ASSERT_FALSE(d.Begin());
  EXPECT_EQ(d.FilesToCalc(), 1);
  EXPECT_EQ(d.ThreadsAtOnce(), 1);
  EXPECT_EQ(d.OldResultIndex(), (TDynamicVectorInteger{-1, 1, 2}));
  EXPECT_EQ(log.Started, (std::vector<int>{0}));
  EXPECT_FALSE(d.FileDone()[1]);  // behind the running file: not yet taken over
  log.Finished.insert(0);
  EXPECT_TRUE(d.Tick());
  const auto& now = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[1][0].Hm0, previous[1][0].Hm0);
  EXPECT_EQ(now[2][1].Statistics.Hs, previous[2][1].Statistics.Hs);
  EXPECT_EQ(m.Tables.TimeDomain.Rows.size(), 6u);
}

TEST(TimeSeriesDriver, NothingChangedReusesEveryFileAndStartsNoWorker) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  TStubLog first;
  CompleteRun(m, first);
  TStubLog log;
  TTimeSeriesDriver d(m, StubEnvironment(log, 4));
  EXPECT_TRUE(d.Begin());
  EXPECT_TRUE(log.Started.empty());
  EXPECT_EQ(d.ThreadsAtOnce(), 0);
  EXPECT_EQ(m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[2][0].Hm0, 102.0);
  EXPECT_EQ(d.StatusText(), "Calculation Finished in 00:00:00");
}

// The stop request is acted on in the next cycle: running workers are told to stop, the waiting
// file never starts, and the arrays are the previous run's exactly.
TEST(TimeSeriesDriver, StopGivesBackThePreviousResults) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  TStubLog first;
  CompleteRun(m, first);
  const auto previousInput = m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray;
  const auto previousOutput = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  for (const auto& f : m.Inputs.Files) TouchFile(f);

  TStubLog log;
  TTimeSeriesDriver d(m, StubEnvironment(log, 2));
  ASSERT_FALSE(d.Begin());
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1}));
  d.RequestStop();
  bool ended = d.Tick();
  if (!ended) ended = d.Tick();
  EXPECT_TRUE(ended);
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1}));
  EXPECT_EQ(log.GivenUp, (std::set<int>{0, 1}));
  const auto& r = m.Results;
  ASSERT_EQ(r.TimeSeriesAnalysisResultsInputWaveElevationArray.size(), previousInput.size());
  for (std::size_t f = 0; f < previousInput.size(); ++f) {
    EXPECT_EQ(r.TimeSeriesAnalysisResultsInputWaveElevationArray[f].FileSize,
              previousInput[f].FileSize);
    EXPECT_EQ(r.TimeSeriesAnalysisResultsInputWaveElevationArray[f].FileLastModified,
              previousInput[f].FileLastModified);
  }
  ASSERT_EQ(r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.size(), 3u);
  for (std::size_t f = 0; f < 3; ++f)
    EXPECT_EQ(r.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[f][0].Hm0,
              previousOutput[f][0].Hm0);
  EXPECT_EQ(d.StatusText().rfind("Calculation Finished in ", 0), 0u);
}

// An error raised inside the running state (here by a pick) ends the run like a stop: the driver
// is idle again, the error is shown, every worker is given up and the previous results are back.
TEST(TimeSeriesDriver, AnErrorInsideTheRunReturnsToIdleWithThePreviousResults) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 3);
  TStubLog first;
  CompleteRun(m, first);
  const auto previousOutput = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  for (const auto& f : m.Inputs.Files) TouchFile(f);

  TStubLog log;
  log.ThrowOnPick.insert(0);
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  auto env = StubEnvironment(log, 2);
  env.Prompt = &prompt;
  TTimeSeriesDriver d(m, env);
  ASSERT_FALSE(d.Begin());
  log.Finished.insert(0);
  EXPECT_TRUE(d.Tick());
  EXPECT_FALSE(d.Running());
  EXPECT_FALSE(m.Choices.Calculating);
  EXPECT_EQ(d.FailureMessage(), "pick failed");
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "pick failed");
  EXPECT_EQ(prompt.Kinds[0], TPromptKind::Error);
  // The file whose pick failed too. Its slot takes the next file only after the pick, so file
  // 2 never started.
  EXPECT_EQ(log.GivenUp, (std::set<int>{0, 1}));
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1}));
  EXPECT_EQ(m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[2][0].Hm0,
            previousOutput[2][0].Hm0);
  EXPECT_TRUE(d.Slots().empty());
}

TEST(TimeSeriesDriver, AnErrorWhileStartingAWorkerAlsoEndsTheRun) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  TTimeSeriesRunEnvironment env;
  env.NumberOfProcessors = 2;
  env.MakeJob = [](const TTimeSeriesRunModel&,
                   std::int32_t) -> std::unique_ptr<TTimeSeriesFileJob> {
    throw std::runtime_error("no worker");
  };
  TTimeSeriesDriver d(m, env);
  EXPECT_TRUE(d.Begin());
  EXPECT_FALSE(d.Running());
  EXPECT_EQ(d.FailureMessage(), "no worker");
}

// The run time is measured on a steady clock: a run that passes midnight shows its length.
TEST(TimeSeriesDriver, RunTimeAcrossMidnightIsTheElapsedTime) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  TStubLog log;
  auto env = StubEnvironment(log, 1);
  // 23:59:30 of some day, then one hour, two minutes and five seconds later.
  auto now = std::chrono::steady_clock::time_point(
      std::chrono::hours(24 * 1000 + 23) + std::chrono::minutes(59) + std::chrono::seconds(30));
  env.Now = [&now] { return now; };
  TTimeSeriesDriver d(m, env);
  ASSERT_FALSE(d.Begin());
  now += std::chrono::hours(1) + std::chrono::minutes(2) + std::chrono::seconds(5);
  log.Finished.insert(0);
  EXPECT_TRUE(d.Tick());
  EXPECT_EQ(d.StatusText(), "Calculation Finished in 01:02:05");
}

TEST(TimeSeriesDriver, ClosingMessageListsTheErrorLines) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1);
  TStubLog log;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  auto env = StubEnvironment(log, 1);
  env.Prompt = &prompt;
  TTimeSeriesDriver d(m, env);
  ASSERT_FALSE(d.Begin());
  m.Tables.ErrorStrList.push_back("a.bin Ch: 1: bad");
  m.Tables.ErrorStrList.push_back("a.bin Ch: 2: worse");
  log.Finished.insert(0);
  ASSERT_TRUE(d.Tick());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0],
            "The following errors occurred during calculation:\r\ra.bin Ch: 1: bad\ra.bin Ch: 2: "
            "worse\r\rIf you think this is an error in Marelog please send an error report to "
            "support@marelog3.org");
  EXPECT_EQ(prompt.Kinds[0], TPromptKind::Information);
}

// A new file with one water depth and three channels (automatic depth from pressure leaves the
// row short): the records are built without reading past the row, and only the position with a
// depth can get an override.
TEST(TimeSeriesDriver, OneDepthForThreeChannelsBuildsItsRecords) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 1, 3);
  m.Choices.DataType = kDataTypeElevationFromPressure;
  m.Choices.AutomaticWaterDepth = true;
  m.Inputs.WaterDepth[0] = {1.2};
  auto& P = m.Inputs.FilesTestParameters[0];
  P.ChannelSpecParOverride.resize(3);
  P.ChannelSpecParOverride[2] = {TSpecParameters{}};
  P.ChannelSpecParOverride[2][0].WaterDepth = 7.0;  // the user's own override of position 2
  TStubLog log;
  TTimeSeriesDriver d(m, StubEnvironment(log, 1));
  ASSERT_FALSE(d.Begin());
  const auto& rec = m.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[0];
  EXPECT_EQ(rec.WaterDepth, (TDynamicVector{1.2}));
  ASSERT_EQ(P.ChannelSpecParOverride.size(), 3u);
  ASSERT_EQ(P.ChannelSpecParOverride[0].size(), 1u);
  EXPECT_EQ(P.ChannelSpecParOverride[0][0].WaterDepth, 1.2);
  EXPECT_TRUE(P.ChannelSpecParOverride[1].empty());
  EXPECT_EQ(P.ChannelSpecParOverride[2][0].WaterDepth, 7.0);
}

}  // namespace
}  // namespace marelog::testing

namespace marelog::testing {
namespace {

TEST(TimeSeriesRunDisplay, OutputBoxesAndGraphChoices) {
  TTimeSeriesRunModel m;
  auto b = OutputBoxesOf(m);
  EXPECT_TRUE(b.FreqShown && b.TimeShown && b.SplitterShown);
  m.Options.DoTimeDomainAnalysisElevationDefault = false;
  b = OutputBoxesOf(m);
  EXPECT_TRUE(b.FreqShown);
  EXPECT_FALSE(b.TimeShown || b.SplitterShown);
  m.Choices.DataType = kDataTypeForcesAndMoments;
  b = OutputBoxesOf(m);
  EXPECT_EQ(b.FreqCaption, "Output - Time Domain Analysis of Moments");
  EXPECT_EQ(b.TimeCaption, "Output - Time Domain Analysis of Forces");
  EXPECT_TRUE(b.ShowFreqDomainTablePage);
  m.Choices.DataType = kDataTypeRunUpDown;
  b = OutputBoxesOf(m);
  EXPECT_FALSE(b.FreqShown);
  EXPECT_EQ(b.TimeCaption, "Output - Time Domain Analysis");

  std::int32_t index = -1;
  EXPECT_EQ(TimeDomainGraphTypeItems(kDataTypeForcesAndMoments, "Groupiness Factor", index).size(),
            5u);
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(
      TimeDomainGraphTypeItems(kDataTypeElevation, "Waveheight distribution", index).empty());
  EXPECT_TRUE(TimeDomainGraphTypeItems(kDataTypeForces, "", index).empty());
}

}  // namespace
}  // namespace marelog::testing

namespace marelog::testing {
namespace {

TEST(TimeSeriesStart, AFailedCheckStartsNothing) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 2);
  TTimeSeriesEditTexts t;  // every edit empty
  t.DataFiles = m.Choices.EditDataFiles;
  TStubLog log;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  auto start = StartCalculation(m, t, StubEnvironment(log, 2), prompt);
  EXPECT_FALSE(start.Check.Passed);
  EXPECT_EQ(start.Check.Message, "One or more of the inputs are not valid");
  EXPECT_EQ(start.Check.Control, TTimeSeriesControl::EditGauge1CoulumnNo);
  EXPECT_FALSE(start.Driver);
  EXPECT_TRUE(log.Started.empty());

  t.Gauge1CoulumnNo = "1;2";
  t.SampleFreq = "100";
  t.Gauge1CalibCoef = "1.0*X";
  t.LengthScale = "1";
  t.PointsToSkipStart = t.PointsToSkipEnd = "0";
  t.WaterDepth = "1";
  t.SeaBedSlope = "0";
  start = StartCalculation(m, t, StubEnvironment(log, 2), prompt);
  ASSERT_TRUE(start.Check.Passed) << start.Check.Message;
  ASSERT_TRUE(start.Driver);
  EXPECT_FALSE(start.Ended);
  EXPECT_EQ(log.Started, (std::vector<int>{0, 1}));
}

// A stub job that counts how it is kept and which files it was handed.
class TKeptStubJob final : public TTimeSeriesFileJob {
 public:
  TKeptStubJob(TStubLog& Log, int Id, std::vector<std::pair<int, int>>& Handed, int& Kept)
      : stub_(Log), id_(Id), handed_(Handed), kept_(Kept) {}
  void Start(const TTimeSeriesRunModel& m, std::int32_t f) override {
    handed_.push_back({id_, f});
    stub_.Start(m, f);
  }
  bool Finished() const override { return stub_.Finished(); }
  void PickResults(TTimeSeriesRunModel& m, std::int32_t f) override { stub_.PickResults(m, f); }
  void Release() override { stub_.Release(); }
  void GiveUp() override { stub_.GiveUp(); }
  std::string Job() const override { return stub_.Job(); }
  double Progress(const TTimeSeriesRunModel& m) const override { return stub_.Progress(m); }
  void KeepForRun(std::function<void()> Wake) override {
    ++kept_;
    if (Wake) Wake();
  }

 private:
  TStubJob stub_;
  int id_;
  std::vector<std::pair<int, int>>& handed_;
  int& kept_;
};

// Five files on two slots: two jobs are made and kept for the run, each takes the next file as
// soon as its own file was picked, and the results are the files' own.
TEST(TimeSeriesDriver, SlotsKeepTheirJobsFromFileToFile) {
  TTempFolder folder;
  auto m = MakeElevationModel(folder, 5);
  TStubLog log;
  std::vector<std::pair<int, int>> handed;  // (job, file)
  int made = 0, kept = 0, wakes = 0;
  TTimeSeriesRunEnvironment env;
  env.NumberOfProcessors = 2;
  env.MakeJob = [&](const TTimeSeriesRunModel&, std::int32_t) {
    return std::make_unique<TKeptStubJob>(log, made++, handed, kept);
  };
  env.Wake = [&] { ++wakes; };
  TTimeSeriesDriver d(m, env);
  ASSERT_FALSE(d.Begin());
  log.Finished.insert(1);
  EXPECT_FALSE(d.Tick());
  log.Finished.insert(0);
  EXPECT_FALSE(d.Tick());
  log.Finished.insert({2, 3});
  EXPECT_FALSE(d.Tick());
  log.Finished.insert(4);
  EXPECT_TRUE(d.Tick());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(wakes, 2);  // the wake-up reaches every job
  EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 4}}));
  EXPECT_EQ(log.Picked, (std::vector<int>{1, 0, 2, 3, 4}));
  const auto& out = m.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 5u);
  for (int f = 0; f < 5; ++f) EXPECT_DOUBLE_EQ(out[f].at(0).Hm0, 100.0 + f) << "file " << f;
}

}  // namespace
}  // namespace marelog::testing
