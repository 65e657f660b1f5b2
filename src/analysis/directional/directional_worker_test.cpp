/*
 * Tests the directional worker from its small rules up to complete threaded runs. WriteSeaFile
 * synthesises a sea of known direction and spreading into a temporary ASCII file, Input builds the
 * matching record, and RunToEnd starts a worker and waits for it. The tests then pick the results
 * and compare them with the known sea, with another worker's results or with expected error texts.
 * The order is the owner's own: pass the parameters, start, wait, pick, then mark the results as
 * picked.
 */
#include "analysis/directional/directional_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/estimator_runs.h"
#include "datafiles/ascii_samples.h"
#include "numeric/spreading_conversions.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using namespace directional_test;
// Multiplying turns radians into degrees; dividing, as in 30.0 / kDeg, goes the other way.
constexpr double kDeg = 180.0 / std::numbers::pi;

// Wraps the difference into -180 to 180, so 359 and 1 degree differ by -2 and not by 358.
double AngleDiffDeg(double a, double b) { return std::remainder(a - b, 360.0); }

// Checks the set-up rules as plain functions, without starting a thread.
TEST(DirectionalWorkerSetUp, DownSamplingBlockLengthAndCalibration) {
  struct {
    double fs, target;
    std::int32_t s;
  } down[] = {{100, 40, 2}, {80, 40, 1}, {20, 40, 0}};
  // The three rates cover a step that overshoots the target (100 / 3 = 33.3), one that meets it
  // exactly (80 / 2 = 40) and a rate already below it. The second check states the rule itself:
  // the reduced rate is never above the target.
  for (const auto& c : down) {
    EXPECT_EQ(DirectionalDownSamplingStep(true, c.fs, c.target), c.s) << c.fs;
    EXPECT_LE(c.fs / (c.s + 1), c.target);
  }
  EXPECT_EQ(DirectionalDownSamplingStep(false, 100, 40), 0);
  // A target of 0 can't be reached by any step, so it must raise an error instead of looping or
  // dividing by zero.
  EXPECT_THROW(DirectionalDownSamplingStep(true, 100, 0), EMarelogError);

  struct {
    double fs;
    std::int32_t n, N, blocks;
  } block[] = {{40, 36000, 2048, 21}, {40, 12000, 1024, 14}, {100, 400000, 8192, 60}};
  // The first case is settled by the 50 s rule (2000 samples, so 2048). The second is halved from
  // 2048 because too few blocks remain. The third needs 5000 samples, so 8192, and its 60 blocks
  // are just within the upper limit.
  for (const auto& c : block) {
    const std::int32_t N = DirectionalAutomaticBlockLength(c.fs, 0, c.n, 0.2);
    EXPECT_EQ(N, c.N) << c.n;
    EXPECT_EQ(DirectionalBlockCount(c.n, N, 0.2), c.blocks) << c.n;
  }
  // Too short for 8 blocks of 16 samples: the bounded halving fails with its text.
  try {
    // Even blocks of 16 give fewer than 8 blocks in 60 samples. The line after the call is reached
    // only if no error was raised, and then fails the test.
    DirectionalAutomaticBlockLength(40, 0, 60, 0.2);
    ADD_FAILURE();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), kTooShortForBlocksText);
  }
  EXPECT_THROW(DirectionalBlockCount(1000, 16, 1.0), EMarelogError);

  // The same formula is tried on both sides of the type limit: type 2 is divided by the root of
  // the scale, type 1 is left alone.
  WaveGaugeRecord u;
  u.GaugeType = 2;
  u.CalibFunction = "2.5*X";
  EXPECT_EQ(DirectionalReaderCalibFunction(u, 25), "(2.5*X)/sqrt(25)");
  u.GaugeType = 1;
  EXPECT_EQ(DirectionalReaderCalibFunction(u, 25), "2.5*X");

  // 1 - 0.9 is slightly below 0.1 in binary, so this also shows that the rounding gives 10.0.
  EXPECT_EQ(DirectionalBandPassSentence(0.9, 0.0123, 0.5),
            "10.0 % of the energy is removed by bandpass filter (Hm0L = 0.0123 , Hm0H = 0.5).");
  EXPECT_EQ(DirectionalBandPassSentence(0.8, 1, 2).substr(0, 5), "20.0 ");
  // Only 4 % is removed here, less than the 5 % from which the sentence appears.
  EXPECT_EQ(DirectionalBandPassSentence(0.96, 1, 2), "");
}

TEST(DirectionalEstimatorRuns, LengthReflectionAndBinRules) {
  // T02 1 s, fs 20 Hz: Nmin(250) 5000, Nmin(500) 10000.
  EXPECT_EQ(DirectionalMinSamples(20, 250, 1), 5000);
  // Samples needed for 500 waves: 500 times 1 s times 20 Hz.
  EXPECT_EQ(DirectionalMinSamples(20, 500, 1), 10000);
  // With the limits 5000 and 10000 from above, 4000 samples fall below both and give level 2,
  // while 8000 lie between them and give level 1. The next two rows are long enough but short of
  // subseries, and the last passes both checks.
  struct {
    std::int32_t n, sub, level;
    const char* text;
  } length[] = {{4000, 20, 2, "Time series too short to give reliable results."},
                {8000, 20, 1, "Time series too short to give reliable results."},
                {12000, 7, 1, "Not enough subseries to give reliable results."},
                {12000, 4, 2, "Not enough subseries to give reliable results."},
                {12000, 20, 0, ""}};
  // Level and text start fresh for each row, so a finding can't carry over from the row before.
  for (const auto& c : length) {
    std::int32_t level = 0;
    std::string comments;
    DirectionalLengthChecks(c.n, c.sub, 20, 1, level, comments);
    EXPECT_EQ(level, c.level) << c.n;
    EXPECT_EQ(comments, c.text) << c.n;
  }
  // Two parameters mean a fit without separate reflection, where a high coefficient is suspicious.
  // With three the same 0.5 is accepted, and only a value clearly above 1 is reported: 1.004
  // passes, 1.006 doesn't.
  struct {
    double kr;
    std::int32_t nPar, level;
    const char* text;
  } refl[] = {
      {0.3, 2, 1,
       "Reflection separation disabled, but calculated overall reflection coefficient is quite "
       "high."},
      {0.5, 2, 2,
       "Reflection separation disabled, but calculated overall reflection coefficient is very "
       "high."},
      {0.5, 3, 0, ""},
      {1.004, 3, 0, ""},
      {1.006, 3, 1, "Reflection coefficient above 1."}};
  for (const auto& c : refl) {
    std::int32_t level = 0;
    std::string comments;
    DirectionalReflectionChecks(c.kr, c.nPar, level, comments);
    EXPECT_EQ(level, c.level) << c.kr;
    EXPECT_EQ(comments, c.text) << c.kr;
  }
  std::int32_t first = 0, last = 0;
  // df = 0.01 Hz: cut-offs 0.05 and 0.5 Hz give bins 5 to 50.
  DirectionalMLMBins(true, 1024, 10.24, 0.05, 0.5, first, last);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 50);
  // Without the filter the cut-offs are ignored and the bins run from 1 to 1024 / 2 - 1 = 511,
  // leaving out the mean and the Nyquist bin.
  DirectionalMLMBins(false, 1024, 10.24, 0.05, 0.5, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 511);
  // Band-pass with the top cut-off left at 1e99: clamped to the last bin, no overflow.
  DirectionalMLMBins(true, 1024, 10.24, 0.05, 1e99, first, last);
  EXPECT_EQ(last, 511);
}

// A six-gauge directional sea written as an ASCII file without time column.
struct TSeaFile {
  // The caller removes this file; no destructor does it.
  std::string Name;
  WaveGaugeRecordArray Gauges;
};

// Returns the gauges together with the file because their channel numbers and calibrations are
// filled in here and have to match its columns. An empty gauge list selects the six-gauge array.
TSeaFile WriteSeaFile(const std::string& name, std::int32_t samples, bool zero = false,
                      WaveGaugeRecordArray gauges = {}) {
  TSea sea;
  sea.Samples = samples;
  sea.Theta0 = 30.0 / kDeg;
  sea.S = 10.0;
  // A fixed seed makes each call with the same gauges and sample count write the same sea, so
  // tests can compare runs and use fixed tolerances.
  sea.Seed = 3;
  if (gauges.empty()) {
    gauges = StarArray();
    gauges.push_back(Gauge(0, -0.5, 0.3));
  }
  // One row of signals per gauge in the order of the list, which the channel numbers below rely
  // on.
  TDynamicMatrix signals = Synthesise(sea, gauges);
  // The rows keep their length, so the file reads normally and the fault shows only when the peak
  // is sought.
  if (zero)
    for (auto& row : signals) row.assign(row.size(), 0.0);
  for (std::size_t g = 0; g < gauges.size(); ++g) {
    // Channels count from 1, hence g + 1.
    gauges[g].ChannelNo = static_cast<std::int32_t>(g + 1);
    gauges[g].CalibFunction = "1.0*X";
  }
  // Named per process: test runs of other build trees use the same temporary folder.
  const std::string file =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
  // The writer reports through these two; only the error flag is looked at.
  std::atomic<double> progress{0.0};
  bool error = false;
  WriteAsciiDataFile(file, sea.SampleFreq, false, {}, signals, progress, error);
  EXPECT_FALSE(error);
  return {file, gauges};
}

T3DWaveAnalysisResultsInputRecord Input(const TSeaFile& f) {
  T3DWaveAnalysisResultsInputRecord in = SeaAnalysisInput(f.Name, "ASCII", f.Gauges, 10.0);
  in.BDMDirNo = 36;
  // A search range around the sea's direction (30 degrees) and spreading (s = 10): the grid
  // search costs a quarter of the default range's under the sanitizers, the estimate is the same.
  in.MLM_Range = {{0.0 / kDeg, 60.0 / kDeg, 0.0}, {4, 25, 0.0}, {0, 1, 0.0}};
  return in;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to its
// own checks after a timeout.
void RunToEnd(TCalcSingleFileInSeparateThread3DWaveAnalysis& w) {
  w.Start();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the analysis to finish",
                                          std::chrono::seconds(600)));
}

// The estimators sharing the file's frequencies out to three threads, the count asked for as
// each estimator starts, give the very values of one thread.
TEST(DirectionalWorker, EstimatorThreadsChangeNoValue) {
  const TSeaFile f = WriteSeaFile("marelog_dir_worker_threads.txt", 4096);
  using W = TCalcSingleFileInSeparateThread3DWaveAnalysis;
  auto one = MakeWorker<W>();
  one->PassParametersToThread(Input(f));
  RunToEnd(*one);
  auto three = MakeWorker<W>();
  three->PassParametersToThread(Input(f));
  std::atomic<int> asked{0};
  // Set before the start and called on the worker's thread, which is why the counter is atomic.
  three->EstimatorThreadsNow = [&asked] {
    ++asked;
    return 3;
  };
  RunToEnd(*three);
  std::filesystem::remove(f.Name);
  // Asked once per estimator, not once per file, so a change in free cores between the two can
  // take effect.
  EXPECT_EQ(asked.load(), 2);  // the BDM and the MLM
  ASSERT_TRUE(one->CalcSuccesFull.load() && three->CalcSuccesFull.load());
  T3DWaveAnalysisResultsOutputRecord a, b;
  one->PickResultsFromThread(a);
  three->PickResultsFromThread(b);
  ASSERT_TRUE(a.SuccesfullBDM && a.SuccesfullMLM) << a.ErrorStrBDM << a.ErrorStrMLM;
  // Exact equality instead of a tolerance: sharing out the frequencies must not change even the
  // last digit.
  EXPECT_EQ(one->BDM_DSF, three->BDM_DSF);
  EXPECT_EQ(one->MLM_DSF, three->MLM_DSF);
  EXPECT_EQ(one->MLM_mIdir1, three->MLM_mIdir1);
  EXPECT_EQ(one->MLM_Istd1, three->MLM_Istd1);
  EXPECT_EQ(one->MLM_s_parameter, three->MLM_s_parameter);
  EXPECT_EQ(a.BDM_teta_I1, b.BDM_teta_I1);
  EXPECT_EQ(a.BDM_sigma_I3, b.BDM_sigma_I3);
  EXPECT_EQ(a.BDM_Hm0_I, b.BDM_Hm0_I);
  EXPECT_EQ(a.MLM_teta_I1, b.MLM_teta_I1);
  EXPECT_EQ(a.MLM_sigma_I3, b.MLM_sigma_I3);
  EXPECT_EQ(a.MLM_Hm0_I, b.MLM_Hm0_I);
  EXPECT_EQ(a.CommentsBDM, b.CommentsBDM);
  EXPECT_EQ(a.CommentsMLM, b.CommentsMLM);
  // Marked only now because the comparisons above also read the workers' own fields, not just the
  // picked records.
  one->ResultsPicked = true;
  three->ResultsPicked = true;
}

// The known sea is the reference: 30 degrees and a spreading parameter of 10 go in, and both
// methods must find them again.
TEST(DirectionalWorker, SixGaugeSeaGivesItsDirectionAndSpreading) {
  const TSeaFile f = WriteSeaFile("marelog_dir_worker_sea.txt", 4096);
  auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
  w->PassParametersToThread(Input(f));
  RunToEnd(*w);
  T3DWaveAnalysisResultsOutputRecord out;
  w->PickResultsFromThread(out);
  w->ResultsPicked = true;
  EXPECT_TRUE(w->CalcSuccesFull.load());
  ASSERT_TRUE(out.SuccesfullBDM) << out.ErrorStrBDM;
  ASSERT_TRUE(out.SuccesfullMLM) << out.ErrorStrMLM;
  // The sea is defined by its parameter s but the results give a standard deviation, so the
  // expected value is converted first.
  const double sigma = CalcSigmaFromS(10.0) * kDeg;
  EXPECT_NEAR(AngleDiffDeg(out.BDM_teta_I1, 30.0), 0.0, 6.0);
  EXPECT_NEAR(AngleDiffDeg(out.MLM_teta_I1, 30.0), 0.0, 6.0);
  // Compared as a ratio, so the tolerance is 35 % of the true spreading; the directions above may
  // be off by 6 degrees.
  EXPECT_NEAR(out.BDM_sigma_I3 / sigma, 1.0, 0.35);
  EXPECT_NEAR(out.MLM_sigma_I3 / sigma, 1.0, 0.35);
  EXPECT_EQ(out.DataNoInFFTBlock, 256);
  // Half the block length of 256, one spectrum row per frequency bin.
  EXPECT_EQ(out.Series3DSpectraBDMArray.size(), 128u);
  EXPECT_GT(out.BDM_Hm0_I, 0.05);
  // The custom ranges about the sea's direction keep the split line clear of its energy.
  EXPECT_EQ(out.CommentsBDM.find("split line"), std::string::npos) << out.CommentsBDM;
  EXPECT_EQ(out.CommentsMLM.find("split line"), std::string::npos) << out.CommentsMLM;
  // Six gauges at least 0.4 m apart: no aliasing below 1.4 Hz, nothing to recommend.
  for (const std::string& c : {out.CommentsBDM, out.CommentsMLM}) {
    EXPECT_EQ(c.find("aliased"), std::string::npos) << c;
    EXPECT_EQ(c.find("Minimum 5 gauges"), std::string::npos) << c;
    // Comments are joined from several parts, so a double space would reveal an empty part or a
    // doubled separator.
    EXPECT_EQ(c.find("  "), std::string::npos) << c;
  }

  // System 1 splits at 0 and 180 degrees, through the 30-degree sea: both methods say so at
  // level 2 and name the system that fits.
  T3DWaveAnalysisResultsInputRecord in = Input(f);
  in.System = 1;
  auto w1 = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
  w1->PassParametersToThread(in);
  RunToEnd(*w1);
  T3DWaveAnalysisResultsOutputRecord out1;
  w1->PickResultsFromThread(out1);
  w1->ResultsPicked = true;
  ASSERT_TRUE(out1.SuccesfullBDM) << out1.ErrorStrBDM;
  ASSERT_TRUE(out1.SuccesfullMLM) << out1.ErrorStrMLM;
  // The same three checks run on each method's comments and level in turn.
  for (const auto& [comments, level] : {std::pair{out1.CommentsBDM, out1.ReliabillityBDM},
                                        std::pair{out1.CommentsMLM, out1.ReliabillityMLM}}) {
    EXPECT_NE(comments.find("The split line of System 1"), std::string::npos) << comments;
    EXPECT_NE(comments.find("fits this sea."), std::string::npos) << comments;
    EXPECT_GE(level, 2);
  }
  std::filesystem::remove(f.Name);
}

// The checks of the array on the same sea: a star of radius 1.5 m aliases the peak waves (half
// a wave length 1.4 m), a PUV point needs no five gauges while three elevation gauges do, and a
// perturbation value of 1 is refused before the MLM runs.
TEST(DirectionalWorker, ArrayChecksWarnWhereTheArrayFails) {
  // The centre and five gauges 72 degrees apart make six, enough to avoid the five-gauge advice,
  // so this case can only fail through its wide spacing.
  WaveGaugeRecordArray star{Gauge(0, 0.0, 0.0)};
  for (int i = 0; i < 5; ++i)
    star.push_back(Gauge(0, 1.5 * std::cos(i * 72.0 / kDeg), 1.5 * std::sin(i * 72.0 / kDeg)));
  // Each case names both expected findings, so a warning that wrongly appears is caught as well as
  // one that is missing.
  struct TCase {
    const char* Name;
    WaveGaugeRecordArray Gauges;
    bool Aliased, FiveRecommended;
  } cases[] = {
      {"star of radius 1.5 m", star, true, false},
      {"PUV point",
       {Gauge(1, 0.0, 0.0, 0.4), Gauge(2, 0.0, 0.0, 0.4), Gauge(3, 0.0, 0.0, 0.4)},
       false,
       false},
      {"three elevation gauges",
       {Gauge(0, 0.0, 0.0), Gauge(0, 0.4, 0.0), Gauge(0, 0.0, 0.6)},
       false,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSeaFile f = WriteSeaFile("marelog_dir_worker_array.txt", 2048, false, c.Gauges);
    T3DWaveAnalysisResultsInputRecord in = Input(f);
    // The array warnings are read from the BDM comments alone, so the costlier grid search is left
    // out.
    in.DoMLMAnalysis = false;
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    w->PassParametersToThread(in);
    RunToEnd(*w);
    T3DWaveAnalysisResultsOutputRecord out;
    w->PickResultsFromThread(out);
    w->ResultsPicked = true;
    ASSERT_TRUE(out.SuccesfullBDM) << out.ErrorStrBDM;
    // Compares whether the text was found with whether it was expected, which covers both outcomes
    // in one check.
    EXPECT_EQ(out.CommentsBDM.find("the main wave energy is aliased") != std::string::npos,
              c.Aliased)
        << out.CommentsBDM;
    if (c.Aliased) EXPECT_EQ(out.ReliabillityBDM, 2);
    EXPECT_EQ(out.CommentsBDM.find("Minimum 5 gauges is recommended.") != std::string::npos,
              c.FiveRecommended)
        << out.CommentsBDM;
    std::filesystem::remove(f.Name);
  }
  const TSeaFile f = WriteSeaFile("marelog_dir_worker_perturbation.txt", 2048);
  T3DWaveAnalysisResultsInputRecord in = Input(f);
  in.DoBDMAnalysis = false;
  // Just below the smallest accepted value of 1.0001. The input check lets it pass, so the refusal
  // comes from the MLM run and carries that method's own error heading.
  in.MLM_PerturbationValue = 1.0;
  auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
  w->PassParametersToThread(in);
  RunToEnd(*w);
  T3DWaveAnalysisResultsOutputRecord out;
  w->PickResultsFromThread(out);
  w->ResultsPicked = true;
  EXPECT_FALSE(out.SuccesfullMLM);
  EXPECT_EQ(out.ErrorStrMLM,
            "Error in MLM analysis. The MLM perturbation value must lie between 1.0001 and 1.1.");
  // An estimator that fails leaves its own method at the worst level.
  EXPECT_EQ(out.ReliabillityMLM, 3);
  std::filesystem::remove(f.Name);
}

// A worker kept for its slot's next file gives that file what a new worker gives it: after a
// file with both methods and split-line comments, a BDM-only file shows no MLM results and only
// its own comments.
TEST(DirectionalWorker, KeptWorkerGivesTheNextFileTheResultsOfANewWorker) {
  // Three estimator runs: at normal priority, so that a loaded machine does not starve them.
  TWorkerThread::UseIdlePriority(false);
  // A destructor restores the priority, so it also happens when a failed ASSERT leaves the test
  // early; otherwise the tests that follow would run at the changed priority.
  struct TRestore {
    ~TRestore() { TWorkerThread::UseIdlePriority(true); }
  } restore;
  const TSeaFile f = WriteSeaFile("marelog_dir_worker_kept.txt", 2048);
  T3DWaveAnalysisResultsInputRecord first = Input(f);
  // This system lays its split line through the sea, so the first run leaves comments and raised
  // levels that could leak into the second.
  first.System = 1;
  T3DWaveAnalysisResultsInputRecord second = Input(f);
  second.DoMLMAnalysis = false;
  auto kept = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
  // Must come before the first run, so that the worker stays available after its results have been
  // picked.
  kept->KeepForNextFile();
  kept->PassParametersToThread(first);
  RunToEnd(*kept);
  T3DWaveAnalysisResultsOutputRecord out1;
  kept->PickResultsFromThread(out1);
  // Without MLM results from the first file there would be nothing to leak, and the later checks
  // would prove little.
  ASSERT_TRUE(out1.SuccesfullMLM) << out1.ErrorStrMLM;
  // The order matters: the first results are picked and marked before the new parameters clear
  // them, and only then is the next file started.
  kept->MarkResultsPicked();
  kept->PassParametersToThread(second);
  kept->StartNextFile();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return kept->IsFinished(); },
                                          "the second analysis to finish",
                                          std::chrono::seconds(300)));
  T3DWaveAnalysisResultsOutputRecord reused;
  kept->PickResultsFromThread(reused);
  kept->MarkResultsPicked();

  // A new worker on the same second input is the yardstick; the reused one has to match it field
  // by field.
  auto single = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
  single->PassParametersToThread(second);
  RunToEnd(*single);
  T3DWaveAnalysisResultsOutputRecord fresh;
  single->PickResultsFromThread(fresh);
  single->ResultsPicked = true;
  ASSERT_TRUE(fresh.SuccesfullBDM) << fresh.ErrorStrBDM;
  // The first file did succeed with this method, so a true value here would be left over from it.
  EXPECT_FALSE(reused.SuccesfullMLM);
  EXPECT_EQ(reused.SuccesfullBDM, fresh.SuccesfullBDM);
  EXPECT_EQ(reused.CommentsBDM, fresh.CommentsBDM);
  EXPECT_EQ(reused.CommentsMLM, fresh.CommentsMLM);
  EXPECT_EQ(reused.ReliabillityBDM, fresh.ReliabillityBDM);
  EXPECT_EQ(reused.ReliabillityMLM, fresh.ReliabillityMLM);
  EXPECT_EQ(reused.ErrorStrMLM, fresh.ErrorStrMLM);
  EXPECT_EQ(reused.Series3DSpectraBDMArray, fresh.Series3DSpectraBDMArray);
  EXPECT_EQ(reused.Series3DSpectraMLMArray, fresh.Series3DSpectraMLMArray);
  EXPECT_EQ(reused.BDM_teta_I1, fresh.BDM_teta_I1);
  EXPECT_EQ(reused.BDM_Hm0_I, fresh.BDM_Hm0_I);
  EXPECT_EQ(reused.MLM_teta_I1, fresh.MLM_teta_I1);
  EXPECT_EQ(reused.CutOffLowBound, fresh.CutOffLowBound);
  EXPECT_EQ(reused.SubSeriesNo, fresh.SubSeriesNo);
  std::filesystem::remove(f.Name);
}

// A plain function because the hook is a function pointer. Its text must turn up behind the error
// heading of the BDM step.
void FailingBDM(TCalcSingleFileInSeparateThread3DWaveAnalysis&) {
  throw EMarelogError("synthetic fault");
}

TEST(DirectionalWorker, FailuresEndCleanly) {
  const TSeaFile f = WriteSeaFile("marelog_dir_worker_fail.txt", 2048);
  {
    // BDM raises, MLM succeeds: the file still counts as calculated.
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    T3DWaveAnalysisResultsInputRecord in = Input(f);
    w->PassParametersToThread(in);
    // Passing parameters doesn't touch the hook, so it only has to be set before the start.
    w->BDMEstimatorOverride = &FailingBDM;
    RunToEnd(*w);
    T3DWaveAnalysisResultsOutputRecord out;
    w->PickResultsFromThread(out);
    w->ResultsPicked = true;
    // The run as a whole counts as calculated even with one method failed; the picked flags tell
    // the two apart.
    EXPECT_TRUE(w->CalcSuccesFull.load());
    EXPECT_FALSE(out.SuccesfullBDM);
    EXPECT_EQ(out.ErrorStrBDM, "Error in BDM analysis. synthetic fault");
    EXPECT_EQ(out.ReliabillityBDM, 3);
    EXPECT_TRUE(out.SuccesfullMLM) << out.ErrorStrMLM;
  }
  // All three start from the same valid input and get one fault each below. Each fails in a
  // different stage: the input check, reading, and the choice of the block length.
  struct {
    const char* what;
    T3DWaveAnalysisResultsInputRecord in;
    std::string error;
  } cases[] = {
      {"overlap 1.0", Input(f),
       "Error in input parameters. The overlap must be at least 0 and below 1."},
      {"missing file", Input(f), ""},
      {"too short", Input(f),
       "Error in fp estimation or autoskip. The time series is too short for the FFT block "
       "length search (fewer than 8 blocks of 16 samples)."},
  };
  cases[0].in.Overlap = 1.0;
  cases[1].in.FileName = f.Name + ".missing";
  // Filled in here because the text contains the file name, which differs from one test process to
  // another.
  cases[1].error = "Error in reading data. Cannot open file " + cases[1].in.FileName;
  const TSeaFile shortFile = WriteSeaFile("marelog_dir_worker_short.txt", 64);
  cases[2].in.FileName = shortFile.Name;
  // The automatic choice is needed to reach this error; a fixed block length would fail with a
  // different text.
  cases[2].in.AutomaticDataNoInFFTBlock = true;
  for (auto& c : cases) {
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    w->PassParametersToThread(c.in);
    RunToEnd(*w);
    T3DWaveAnalysisResultsOutputRecord out;
    w->PickResultsFromThread(out);
    w->ResultsPicked = true;
    EXPECT_FALSE(w->CalcSuccesFull.load()) << c.what;
    EXPECT_FALSE(out.SuccesfullBDM || out.SuccesfullMLM) << c.what;
    // These faults lie in steps both methods share, so both must carry the same text.
    EXPECT_EQ(out.ErrorStrBDM, c.error) << c.what;
    EXPECT_EQ(out.ErrorStrMLM, c.error) << c.what;
    EXPECT_EQ(out.ReliabillityBDM, 3) << c.what;
  }
  {
    // All-zero signals: no peak frequency, a clear text.
    const TSeaFile zero = WriteSeaFile("marelog_dir_worker_zero.txt", 2048, true);
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    w->PassParametersToThread(Input(zero));
    RunToEnd(*w);
    EXPECT_FALSE(w->CalcSuccesFull.load());
    // Read from the worker itself, without picking, and only in part, so the heading before it may
    // change.
    EXPECT_NE(w->ErrorStrBDM.find("holds wave energy"), std::string::npos) << w->ErrorStrBDM;
    w->ResultsPicked = true;
    std::filesystem::remove(zero.Name);
  }
  {
    // Stop: the file ends as failed, the owner does not pick.
    auto w = MakeWorker<TCalcSingleFileInSeparateThread3DWaveAnalysis>();
    w->PassParametersToThread(Input(f));
    w->Start();
    // Asked right after the start, so the stop may arrive at any early point of the run. Join then
    // waits for the thread to end, and the checks below read settled values.
    w->GiveUp();
    w->Join();
    EXPECT_FALSE(w->CalcSuccesFull.load());
    EXPECT_TRUE(w->IsFinished());
  }
  // Removed only here because the stop case above still uses this file.
  std::filesystem::remove(f.Name);
  std::filesystem::remove(shortFile.Name);
}

}  // namespace
