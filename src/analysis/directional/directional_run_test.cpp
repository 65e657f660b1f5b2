/*
 * Drives the calculation run, its input checks, its option handling and its input records, with
 * workers that read no file. TFiles supplies valid inputs and small files on disk, Records turns
 * them into input records, and a TDirectionalRun takes these together with the arrays of an
 * earlier run. The run's workers report to a TGate and block there until the test releases their
 * file, so a test decides which file ends when. The test thread calls Begin, then Poll until the
 * run ends, and then Finish, whose arrays can feed the next run as its previous results. The gate
 * must be declared before the run, because the workers keep a reference to it.
 */
#include "analysis/directional/directional_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <numbers>
#include <set>
#include <thread>

#include "testing/test_support.h"

namespace {

using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// The divisor is the sum of the weights in use. With everything on it is 1 + 2 + 4 + 60 + 4 + 60 +
// 4 = 135, and with only BDM on it is 1 + 4 + 60 + 4 = 69.
TEST(DirectionalRun, ProgressWeights) {
  struct TCase {
    double Read, Band, CRS, BDM, PostBDM, MLM, PostMLM;
    bool DoBand, DoBDM, DoMLM;
    double Expected;
  };
  // The fifth row gives 1 + 4 + 0.5 * 60 = 35 of 69, although its band-pass progress is 1. The
  // last row has no estimator, so 1 + 0.5 * 4 = 3 of 5 remains.
  const TCase cases[] = {
      {1, 0, 0, 0, 0, 0, 0, true, true, true, 1.0 / 135.0},
      {1, 1, 1, 0, 0, 0, 0, true, true, true, 7.0 / 135.0},
      {1, 1, 1, 1, 0, 0, 0, true, true, true, 67.0 / 135.0},
      {1, 1, 1, 1, 1, 1, 1, true, true, true, 1.0},
      {1, 1, 1, 0.5, 0, 0, 0, false, true, false, 35.0 / 69.0},  // band-pass weight dropped
      {1, 0, 1, 0, 0, 1, 0.5, false, false, true, 67.0 / 69.0},
      {1, 0, 0.5, 0, 0, 0, 0, false, false, false, 3.0 / 5.0},
  };
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(CalcProgressThisFile(c.Read, c.Band, c.CRS, c.BDM, c.PostBDM, c.MLM, c.PostMLM,
                                          c.DoBand, c.DoBDM, c.DoMLM),
                     c.Expected);
}

// The returned names follow the order of the checks and not the order in which the test spoils the
// values: Overlap is set first here but comes third in the list.
TEST(DirectionalRun, LoadedOptionsThatBreakRunsFallBackToTheirDefaults) {
  TDirectionalOptions o;
  o.OverlapDefault = 1.0;
  o.DataNoInFFTBlockDefault = 500;
  o.DensityDefault = 0.0;
  // NaN makes every ordered comparison false, so a plain test for "zero or less" would let it
  // through.
  o.BDM_u_initDefault = std::numeric_limits<double>::quiet_NaN();
  // Already the built-in value, so Weight must not turn up among the names put back.
  o.WeightDefault = 1;
  const auto reset = CheckLoadedDirectionalOptions(o);
  EXPECT_EQ(reset,
            (std::vector<std::string>{"Density", "DataNoInFFTBlock", "Overlap", "BDM_u_init"}));
  EXPECT_EQ(o.OverlapDefault, 0.2);
  EXPECT_EQ(o.DataNoInFFTBlockDefault, 512);
  EXPECT_EQ(o.DensityDefault, 1000.0);
  EXPECT_EQ(o.BDM_u_initDefault, 10.0);
  TDirectionalOptions fine;
  EXPECT_TRUE(CheckLoadedDirectionalOptions(fine).empty());
  // A perturbation value the options no longer accept (settings of an older version).
  for (double p : {1.0, 1.5}) {
    // A new option set for each value, so that the list holds one name only and the first reset
    // cannot hide the second.
    TDirectionalOptions old;
    old.MLM_PerturbationValueDefault = p;
    EXPECT_EQ(CheckLoadedDirectionalOptions(old),
              (std::vector<std::string>{"MLM_PerturbationValue"}))
        << p;
    EXPECT_EQ(old.MLM_PerturbationValueDefault, 1.001);
  }
}

// The reset is unconditional: an overlap of 0.7 would pass the check of loaded options, yet it
// goes back to 0.2 here.
TEST(DirectionalRun, DefaultsAfterAFreshStart) {
  TDirectionalOptions o;
  o.SystemDefault = 3;  // the gauge geometry is not an advanced option
  o.OverlapDefault = 0.7;
  DefaultMoreOptions(o);
  EXPECT_EQ(o.SystemDefault, 3);
  EXPECT_EQ(o.OverlapDefault, 0.2);
  EXPECT_TRUE(o.DoBDMAnalysisDefault);
  EXPECT_FALSE(o.DoMLMAnalysisDefault);
  EXPECT_EQ(o.DownSamplingFrequencyDefault, 40.0);
  EXPECT_EQ(o.LowpassMinMaxDefault, 1);
  EXPECT_EQ(o.CutOffLowBoundLimitFactorDefault, 0.3333);
  EXPECT_EQ(o.BDMDirNoDefault, 72);
  EXPECT_EQ(o.MLM_RangeDefault,
            (TDynamicMatrix{{0.0, std::numbers::pi, 0.0}, {1.0, 50.0, 0.0}, {0.0, 1.0, 0.0}}));
  EXPECT_EQ(o.WeightDefault, 1);
}

// Three gauges is the smallest number the checks accept. All have a positive YCoord, so they lie
// on one side of the default reflection line, which runs along the x axis from (0, 0) to (1, 0).
WaveGaugeRecordArray ThreeGauges() {
  WaveGaugeRecordArray g(3);
  const double xy[3][2] = {{0, 0.5}, {0.4, 0.6}, {-0.3, 0.8}};
  for (std::size_t k = 0; k < 3; ++k) {
    g[k].ChannelNo = static_cast<std::int32_t>(k + 1);
    g[k].XCoord = xy[k][0];
    g[k].YCoord = xy[k][1];
    g[k].CalibFunction = "1*X";
  }
  return g;
}

// Files on disk (the workers of these tests do not read them) with complete inputs.
struct TFiles {
  TempDir Dir;
  TDirectionalInputs In;
  explicit TFiles(std::size_t n) {
    In.NoDataFiles = static_cast<std::int32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string name = (Dir / ("f" + std::to_string(i) + ".txt")).string();
      // The file must really exist: its time stamp and size go into the input record and are read
      // from disk again when previous results are looked up. These six bytes are the FileSize
      // expected in the last test.
      WriteFileBytes(name, "1 2 3\n");
      In.FileNames.push_back(name);
      TDataFileTestParameters h;
      h.FileName = name;
      h.FormatDataFile = "ASCII";
      In.FilesTestParameters.push_back(h);
    }
    In.EditDataFiles = n == 1 ? In.FileNames[0] : std::to_string(n) + " files selected";
    // The edits hold the same values as the arrays below. The checks copy a number from an edit
    // into every file, so a test that wants a different value in one file must set that edit to
    // "See Details".
    In.EditNoHeadlines = "0";
    In.EditSampleFreq = "10";
    In.EditWaterDepth = "0.5";
    In.EditLengthScale = "1";
    In.EditPointsToSkipStart = "0";
    In.EditPointsToSkipEnd = "0";
    In.HeadLineNo.assign(n, 0);
    In.SampleFreq.assign(n, 10.0);
    In.WaterDepth.assign(n, 0.5);
    In.LengthScale.assign(n, 1.0);
    In.PointsToSkipStart.assign(n, 0);
    In.PointsToSkipEnd.assign(n, 0);
    In.WaveGaugeSetup.assign(n, ThreeGauges());
  }
};

// Each case changes one sound pair of files. Cases that break two rules at once fix the order of
// the checks, because only the first failure is returned.
TEST(DirectionalRun, ChecksInTheirOrder) {
  using C = TDirectionalControl;
  using K = TDirectionalCheckKind;
  struct TCase {
    const char* Name;
    std::function<void(TDirectionalInputs&, TDirectionalOptions&)> Change;
    K Kind;
    const char* Message;  // a prefix
    C Control;
  };
  const char* skip =
      "Number of points must be greater than or equel to zero (or -1 for automatic)!";
  const TCase cases[] = {
      {"sound", [](auto&, auto&) {}, K::Passed, "", C::None},
      {"no file", [](auto& in, auto&) { in.EditDataFiles.clear(); }, K::Message,
       "One or more of the inputs are not valid", C::EditDataFiles},
      {"missing file", [](auto& in, auto&) { in.FileNames[1] += ".gone"; }, K::MissingFile,
       "The file: ", C::EditDataFiles},
      {"empty header lines", [](auto& in, auto&) { in.EditNoHeadlines.clear(); }, K::Message,
       "One or more of the inputs are not valid", C::EditNoHeadlines},
      {"empty skip end before gauges",
       [](auto& in, auto&) {
         // Two faults at once: the empty edit must be reported before the two gauges left in file
         // 0.
         in.EditPointsToSkipEnd.clear();
         in.WaveGaugeSetup[0].pop_back();
       },
       K::Message, "One or more of the inputs are not valid", C::EditPointsToSkipEnd},
      {"two gauges", [](auto& in, auto&) { in.WaveGaugeSetup[1].pop_back(); }, K::TooFewGauges,
       "Wave gauges not properly defined. Three gauges is the minimum for each file.",
       C::ButtonWaveGaugeSetup},
      {"negative header lines", [](auto& in, auto&) { in.EditNoHeadlines = "-1"; }, K::Message,
       "The number of headlines must be greater or equal to zero", C::EditNoHeadlines},
      {"skip -1 is automatic", [](auto& in, auto&) { in.EditPointsToSkipStart = "-1"; }, K::Passed,
       "", C::None},
      {"skip -2", [](auto& in, auto&) { in.EditPointsToSkipStart = "-2"; }, K::Message, skip,
       C::EditPointsToSkipStart},
      {"skip end of one file",
       [](auto& in, auto&) {
         // With a number in the edit, the -3 of the second file would be overwritten before the
         // range check could see it.
         in.EditPointsToSkipEnd = "See Details";
         in.PointsToSkipEnd[1] = -3;
       },
       K::Message, skip, C::EditPointsToSkipEnd},
      {"sample frequency before depth",
       [](auto& in, auto&) {
         in.EditSampleFreq = "0";
         in.EditWaterDepth = "0";
       },
       K::Message, "The sample frequency must be greater than zero", C::EditSampleFreq},
      {"water depth", [](auto& in, auto&) { in.EditWaterDepth = "-0.5"; }, K::Message,
       "The water depth must be greater than zero", C::EditWaterDepth},
      {"calibration", [](auto& in, auto&) { in.WaveGaugeSetup[0][2].CalibFunction = "2*Y+"; },
       K::Message, "Error in calibration function: 2*Y+", C::None},
      {"pressure gauge at the depth",
       [](auto& in, auto&) {
         // ZCoord equals the water depth of 0.5, so the limit itself is already refused. The
         // message counts gauges from 1, hence index 1 is reported as no. 2.
         in.WaveGaugeSetup[1][1].GaugeType = 1;
         in.WaveGaugeSetup[1][1].ZCoord = 0.5;
       },
       K::Message, "Gauge no. 2 has z-coordinate out of valid range for file: ", C::None},
      {"elevation gauge at any height", [](auto& in, auto&) { in.WaveGaugeSetup[1][1].ZCoord = 9; },
       K::Passed, "", C::None},
      {"gauge on the reflection line",
       [](auto& in, auto& o) {
         // YCoord 0 puts the third gauge exactly on the default reflection line while the others
         // stay at 0.5 and 0.6. A gauge on the line does not count as being on their side.
         o.DoMLMAnalysisDefault = true;
         o.MLM_NumberOfParametersDefault = 3;
         in.WaveGaugeSetup[0][2].YCoord = 0.0;
       },
       K::Message, "Gauge no. 3 is not on the same side of the reflective structure", C::None},
      {"MLM interval outside the incident range",
       [](auto&, auto& o) {
         // The interval from the options only counts with the automatic ranges off. Its upper end
         // of 4.0 rad is about 229 degrees, beyond the default upper end of pi.
         o.DoMLMAnalysisDefault = true;
         o.MLM_AutomaticRangesDefault = false;
         o.MLM_RangeDefault[0][1] = 4.0;
       },
       K::Message, "Specified interval for MLM main direction", C::None},
  };
  for (const TCase& c : cases) {
    // Built anew for each case, so that no change carries over into the next one.
    TFiles files(2);
    TDirectionalOptions o;
    c.Change(files.In, o);
    const TDirectionalCheck r = CheckDirectionalRunInputs(
        files.In, o, [](const std::string& f) { return std::filesystem::exists(f); });
    EXPECT_EQ(r.Kind, c.Kind) << c.Name << ": " << r.Message;
    // rfind with position 0 can only match at the start, which makes this a prefix test. An empty
    // prefix matches any text, so the cases that pass are judged by Kind and Control alone.
    EXPECT_EQ(r.Message.rfind(c.Message, 0), 0u) << c.Name << ": " << r.Message;
    EXPECT_EQ(r.Control, c.Control) << c.Name;
  }
}

// A worker that does not read its file: it waits until the test releases it, then ends with
// results that name its file, or fails when told to.
struct TGate {
  // Guards the two sets and Started, which worker threads and the test thread share; the counters
  // are atomic and need no lock. The mutex is not recursive, so code that already holds it must
  // change Released directly instead of calling Release.
  std::mutex Mutex;
  std::set<std::string> Released, Failing;
  std::vector<std::string> Started;
  std::atomic<int> Running{0}, MaxRunning{0};
  // May be called before the worker starts: the name stays in the set, and the worker then passes
  // the gate at once.
  void Release(const std::string& f) {
    std::lock_guard lock(Mutex);
    Released.insert(f);
  }
  bool IsReleased(const std::string& f) {
    std::lock_guard lock(Mutex);
    return Released.count(f) > 0;
  }
};

class TGatedWorker : public TCalcSingleFileInSeparateThread3DWaveAnalysis {
 public:
  explicit TGatedWorker(TGate& gate) : gate_(gate) {}

 protected:
  // Signs in at the gate, waits for the release or a stop, then throws or fills in results. After
  // a stop it still reports success, so it is the run that has to discard these results.
  void CalcSingleFile() override {
    {
      // The lock ends with this block. Held during the wait below, it would block the worker's own
      // call of IsReleased.
      std::lock_guard lock(gate_.Mutex);
      gate_.Started.push_back(Input.FileName);
    }
    const int now = ++gate_.Running;
    int seen = gate_.MaxRunning.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so if the worker that
    // counted 2 stores first, the one that counted 1 sees 2 and leaves the loop.
    while (now > seen && !gate_.MaxRunning.compare_exchange_weak(seen, now)) {
    }
    ProgressThisFileRead = 1.0;
    // The stop request also ends the wait, so a stopped run does not depend on a release that
    // never comes.
    EXPECT_TRUE(marelog::testing::WaitUntil(
        [&] { return gate_.IsReleased(Input.FileName) || StopRequested(); },
        "the release of " + Input.FileName));
    // Lowered before the possible throw, so that a failing worker does not stay counted as
    // running.
    --gate_.Running;
    bool fail = false;
    {
      std::lock_guard lock(gate_.Mutex);
      fail = gate_.Failing.count(Input.FileName) > 0;
    }
    if (fail) throw std::runtime_error("could not read " + Input.FileName);
    // Workers are kept from file to file, so the text carries the file name to show that each
    // result lands at the index of its own file.
    CommentsBDM = "done " + Input.FileName;
    BDMPost.teta_I1 = 30.0;
    CalcSuccesFull = true;
  }

 private:
  TGate& gate_;
};

// The events list has no lock and relies on both hooks being called on the test's own thread.
// Without a list the hooks stay empty, which the run has to accept. Wake is not set, since the
// tests poll at short intervals.
TDirectionalRun::THooks GatedHooks(TGate& gate, std::vector<std::string>* events = nullptr) {
  TDirectionalRun::THooks h;
  h.MakeWorker = [&gate] {
    return TWorkerPtr<TCalcSingleFileInSeparateThread3DWaveAnalysis>(new TGatedWorker(gate));
  };
  if (events) {
    h.PrepareFile = [events](std::int32_t f) { events->push_back("prepare " + std::to_string(f)); };
    h.ShowFile = [events](std::int32_t f, const T3DWaveAnalysisResultsOutputRecord&) {
      events->push_back("show " + std::to_string(f));
    };
  }
  return h;
}

// Reads the files' time stamps and sizes at the time of the call, so calling it again after a
// change on disk gives records that no longer match the earlier ones. It uses the per-file arrays
// and never looks at the edits.
T3DWaveAnalysisResultsInputArray Records(const TDirectionalInputs& in,
                                         const TDirectionalOptions& o) {
  T3DWaveAnalysisResultsInputArray r;
  for (std::size_t i = 0; i < static_cast<std::size_t>(in.NoDataFiles); ++i)
    r.push_back(BuildDirectionalInputRecord(in, i, o, 0));
  return r;
}

// Polls until the run ends (bounded).
void RunToEnd(TDirectionalRun& run, const std::function<void()>& eachPoll = {}) {
  // A failed ASSERT leaves only this function, so the calling test still goes on to its own
  // expectations.
  ASSERT_TRUE(marelog::testing::StepUntil([&] { return run.Poll(false); },
                                          [&] {
                                            if (eachPoll) eachPoll();
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(2));
                                          },
                                          "the run to end"));
}

TEST(DirectionalRun, AtMostNWorkersInFileOrderAndUnchangedFilesReusedOnTheSecondRun) {
  TFiles files(5);
  TDirectionalOptions o;
  TGate gate;
  std::vector<std::string> order;
  // Empty previous arrays leave nothing to match, so all five files have to be calculated.
  TDirectionalRun run(Records(files.In, o), {}, {}, 2, GatedHooks(gate, &order));
  EXPECT_EQ(run.Slots(), 2);
  EXPECT_FALSE(run.Begin());
  // File 0 is held until every file has started; the others end at once. New files still
  // start in file order, on the slot that file 0 does not hold.
  RunToEnd(run, [&] {
    // Released is filled directly because the mutex is already held here.
    std::lock_guard lock(gate.Mutex);
    for (const std::string& f : gate.Started)
      if (f != files.In.FileNames[0] || gate.Started.size() == 5) gate.Released.insert(f);
  });
  std::vector<std::string> prepared;
  for (const std::string& e : order)
    if (e.rfind("prepare", 0) == 0) prepared.push_back(e);
  EXPECT_EQ(prepared, (std::vector<std::string>{"prepare 0", "prepare 1", "prepare 2", "prepare 3",
                                                "prepare 4"}));
  // File 0 was held while the other slot went to files 1 to 4 in turn.
  const auto at = [&](const char* e) { return std::find(order.begin(), order.end(), e); };
  EXPECT_LT(at("prepare 4"), at("show 0"));
  // File 0 keeps one slot, so files 1, 2 and 3 share the other one, and file 3 can only be
  // prepared once file 1 has been shown.
  EXPECT_LT(at("show 1"), at("prepare 3"));
  EXPECT_LE(gate.MaxRunning.load(), 2);
  T3DWaveAnalysisResultsInputArray input;
  T3DWaveAnalysisResultsOutputArray output;
  std::vector<std::string> errors;
  run.Finish(input, output, errors);
  ASSERT_EQ(output.size(), 5u);
  EXPECT_TRUE(errors.empty());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(output[i].SuccesfullBDM);
    EXPECT_EQ(output[i].CommentsBDM, "done " + files.In.FileNames[i]);
  }

  // Second run: nothing changed, every file keeps its results without a worker.
  TGate second;
  std::vector<std::string> events;
  // Takes the arrays that Finish gave out as its previous results. Nothing in this gate is ever
  // released, so a worker started by mistake would be listed in Started and hang there.
  TDirectionalRun again(Records(files.In, o), input, output, 2, GatedHooks(second, &events));
  EXPECT_EQ(again.FilesToCalculate(), 0);
  EXPECT_TRUE(again.Begin());
  EXPECT_TRUE(second.Started.empty());
  // Files that keep their results still go through both hooks, and all of it happens within Begin,
  // without a single Poll.
  EXPECT_EQ(events.front(), "prepare 0");
  EXPECT_EQ(events.back(), "show 4");
  T3DWaveAnalysisResultsOutputArray output2;
  again.Finish(input, output2, errors);
  EXPECT_EQ(output2[3].CommentsBDM, output[3].CommentsBDM);

  // A new water depth of file 1 and a re-saved file 3: only those are calculated.
  files.In.WaterDepth[1] = 0.6;
  // Only the time stamp moves while size and content stay the same, so the time alone must break
  // the match. Five seconds also show on file systems with coarse time stamps.
  std::filesystem::last_write_time(
      files.In.FileNames[3],
      std::filesystem::last_write_time(files.In.FileNames[3]) + std::chrono::seconds(5));
  TGate third;
  TDirectionalRun changed(Records(files.In, o), input, output, 8, GatedHooks(third));
  // Each entry is the index of the matching previous record, and -1 marks a file to calculate. Two
  // such files need only two slots, although eight processors are offered.
  EXPECT_EQ(changed.MatchIndex(), (std::vector<std::int32_t>{0, -1, 2, -1, 4}));
  EXPECT_EQ(changed.Slots(), 2);
  EXPECT_FALSE(changed.Begin());
  third.Release(files.In.FileNames[1]);
  third.Release(files.In.FileNames[3]);
  RunToEnd(changed);
  // Both workers start together, and their threads may reach the gate in either order.
  std::sort(third.Started.begin(), third.Started.end());
  EXPECT_EQ(third.Started,
            (std::vector<std::string>{files.In.FileNames[1], files.In.FileNames[3]}));
}

TEST(DirectionalRun, StopPutsThePreviousResultsOfEveryFileBack) {
  TFiles files(4);
  TDirectionalOptions o;
  T3DWaveAnalysisResultsInputArray previousInput = Records(files.In, o);
  T3DWaveAnalysisResultsOutputArray previousOutput(4);
  for (std::size_t i = 0; i < 4; ++i)
    previousOutput[i].CommentsBDM = "previous " + std::to_string(i);
  // The previous records were built above with 72 directions, so no file matches any more.
  o.BDMDirNoDefault = 36;  // every file must be calculated again
  TGate gate;
  TDirectionalRun run(Records(files.In, o), previousInput, previousOutput, 2, GatedHooks(gate));
  EXPECT_EQ(run.FilesToCalculate(), 4);
  run.Begin();
  // Lets file 0 finish so that its slot passes to file 2. Three started files therefore show that
  // the run already had new results for file 0 when the stop comes.
  gate.Release(files.In.FileNames[0]);
  ASSERT_TRUE(marelog::testing::StepUntil(
      [&] {
        std::lock_guard lock(gate.Mutex);
        return gate.Started.size() == 3;
      },
      [&] {
        run.Poll(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      },
      "the third file to start"));
  ASSERT_TRUE(
      marelog::testing::WaitUntil([&] { return run.Poll(true); }, "the stopped run to end"));
  EXPECT_TRUE(run.Stopped());
  T3DWaveAnalysisResultsInputArray input;
  T3DWaveAnalysisResultsOutputArray output;
  std::vector<std::string> errors;
  run.Finish(input, output, errors);
  ASSERT_EQ(output.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(output[i].CommentsBDM, "previous " + std::to_string(i));
  // 72 comes from the previous records; this run's own would hold 36.
  EXPECT_EQ(input[0].BDMDirNo, 72);  // the previous run's records, file 0 included
  EXPECT_TRUE(errors.empty());
}

TEST(DirectionalRun, AFailedWorkerNeverLeavesResultsThatLookValid) {
  TFiles files(2);
  TDirectionalOptions o;
  // With both estimators on, one failed file gives two error lines, one for BDM and one for MLM.
  o.DoMLMAnalysisDefault = true;
  TGate gate;
  gate.Failing.insert(files.In.FileNames[1]);
  gate.Release(files.In.FileNames[0]);
  // The failing file needs its release too, because the worker throws only after it has passed the
  // gate.
  gate.Release(files.In.FileNames[1]);
  TDirectionalRun run(Records(files.In, o), {}, {}, 2, GatedHooks(gate));
  run.Begin();
  RunToEnd(run);
  T3DWaveAnalysisResultsInputArray input;
  T3DWaveAnalysisResultsOutputArray output;
  std::vector<std::string> errors;
  run.Finish(input, output, errors);
  EXPECT_TRUE(output[0].SuccesfullBDM);
  EXPECT_FALSE(output[1].SuccesfullBDM);
  EXPECT_FALSE(output[1].SuccesfullMLM);
  EXPECT_EQ(output[1].ReliabillityBDM, 3);
  ASSERT_EQ(errors.size(), 2u);
  // The line names the file without its folder.
  EXPECT_EQ(errors[0].rfind("BDM f1.txt: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("MLM f1.txt: ", 0), 0u) << errors[1];
}

TEST(DirectionalRun, InputRecordTakesAutomaticMLMRangeAndTargetDepthFollowsTheRun) {
  TFiles files(1);
  TDirectionalOptions o;
  o.SystemDefault = 3;
  const T3DWaveAnalysisResultsInputRecord r = BuildDirectionalInputRecord(files.In, 0, o, 2);
  // System 3 gives -pi/2 to pi/2 in place of the stored 0 to pi, which shows that the automatic
  // range replaced the direction row; the s row keeps its default.
  EXPECT_DOUBLE_EQ(r.MLM_Range[0][0], -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(r.MLM_Range[0][1], std::numbers::pi / 2);
  EXPECT_EQ(r.MLM_Range[1], (TDynamicVector{1.0, 50.0, 0.0}));
  EXPECT_EQ(r.KVXFormat, 2);
  EXPECT_EQ(r.FileName, files.In.FileNames[0]);
  EXPECT_EQ(r.FileSize, 6);
  EXPECT_EQ(r.MarelogResultVersion, WaveAnalysis3DResultVersion);

  // Differs from the run's depth of 0.5, so the 0.5 expected below can only come from the run.
  files.In.FilesTestParameters[0].TestSpecPar.WaterDepth = 0.4;
  AlignDirectionalTargetSpectrumDepth(files.In, 0);
  // Must be an ASSERT, since the next line indexes into this array.
  ASSERT_EQ(files.In.FilesTestParameters[0].ChannelSpecParOverride.size(), 1u);
  EXPECT_EQ(files.In.FilesTestParameters[0].ChannelSpecParOverride[0][0].WaterDepth, 0.5);
  files.In.WaterDepth[0] = 0.7;  // an override once made stays
  AlignDirectionalTargetSpectrumDepth(files.In, 0);
  EXPECT_EQ(files.In.FilesTestParameters[0].ChannelSpecParOverride[0][0].WaterDepth, 0.5);
}

}  // namespace
