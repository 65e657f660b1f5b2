#include "analysis/timeseries/runup_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "analysis/timeseries/elevation_test_support.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using marelog::testing::TTempFolder;
using marelog::testing::WriteBinaryDataFile;
using TRunUpWorker = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown;

::testing::AssertionResult WaitDone(const TRunUpWorker& Worker) {
  return marelog::testing::WaitUntil([&] { return Worker.IsFinished(); }, "the worker to finish");
}

// Waves of 100 samples between two down-crossings: a half sine down to the run-down -d_k, then
// up to the run-up c_k, with c_k = 0.1 + 0.002 ((37 k) mod 101) and d_k = 0.05 + 0.001
// ((53 k) mod 103): all different, in no order. One sample of 0.01 before the first wave and
// one of -0.01 after the last close the first and the last wave; the crest of wave k is sample
// 1 + 100 k + 74.
struct TRunUpFile {
  TTempFolder folder;
  std::string file = folder.File("ru.bin");
  std::vector<double> c, d;
  explicit TRunUpFile(int Waves) {
    TDynamicVector x = {0.01};
    for (int k = 0; k < Waves; ++k) {
      c.push_back(0.1 + 0.002 * ((37 * k) % 101));
      d.push_back(0.05 + 0.001 * ((53 * k) % 103));
      for (int j = 0; j < 100; ++j) {
        const double s = -std::sin(2 * std::numbers::pi * (j + 1) / 100.0);
        x.push_back(s >= 0 ? c.back() * s : d.back() * s);
      }
    }
    x.push_back(-0.01);
    WriteBinaryDataFile(file, {x, x});
  }
};

TTimeSeriesAnalysisResultsInputRunUpDownRecord Input(const std::string& File, int NCh) {
  TTimeSeriesAnalysisResultsInputRunUpDownRecord in;
  in.FileName = File;
  in.FormatDataFile = "Binary";
  in.LengthScale = 1.0;
  in.SampleFreq = 100.0;
  for (int ch = 1; ch <= NCh; ++ch) {
    in.Gauge1ChannelNo.push_back(ch);
    in.Gauge1CalibFunction.push_back("X");
    in.Offset.push_back(0.0);
  }
  in.AutomaticFilterConstRunUpDown = true;
  return in;
}

TEST(RunUpWorker, RunUpsAndRunDownsWithStatisticsAndFits) {
  TRunUpFile f(300);
  auto in = Input(f.file, 1);
  in.LengthScale = 25.0;  // levels × 25; the event times stay in model seconds
  TRunUpWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  ASSERT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  ASSERT_EQ(out.size(), 1u);
  const auto& r = out[0];
  ASSERT_TRUE(r.SuccesfullTimeDomain) << r.ErrorStrTimeDomain;
  ASSERT_EQ(r.NumOfWaves, 300);
  std::vector<double> c = f.c, d = f.d;
  std::sort(c.begin(), c.end());
  std::sort(d.begin(), d.end());
  for (double& v : c) v *= 25.0;
  for (double& v : d) v *= 25.0;
  EXPECT_NEAR(r.RuMax, c.back(), 1e-5);
  EXPECT_NEAR(r.RdMax, d.back(), 1e-5);
  EXPECT_GT(r.RdMax, 0.0);
  double meanC = 0, meanTop = 0;
  for (double v : c) meanC += v / 300;
  for (int k = 200; k < 300; ++k) meanTop += c[k] / 100;  // round(2 × 300 / 3) = 200
  EXPECT_NEAR(r.RuAve, meanC, 1e-5);
  EXPECT_NEAR(r.Rus, meanTop, 1e-5);
  ASSERT_EQ(r.LineRunUpArray.size(), 300u);
  ASSERT_EQ(r.LineRunDownArray.size(), 300u);
  // Ascending by value; the time of the largest run-up is that of its wave's crest, in model
  // seconds (sample 1 + 100 k + 74 at 100 Hz).
  EXPECT_TRUE(std::is_sorted(r.LineRunUpArray.begin(), r.LineRunUpArray.end(),
                             [](const auto& a, const auto& b) { return a[0] < b[0]; }));
  const double t = r.LineRunUpArray.back()[1];
  const int k = static_cast<int>(std::lround((t * 100.0 - 75.0) / 100.0));
  ASSERT_GE(k, 0);
  ASSERT_LT(k, 300);
  EXPECT_NEAR(t, (1 + 100 * k + 74) / 100.0, 0.011);
  EXPECT_EQ(f.c[k], *std::max_element(f.c.begin(), f.c.end()));
  // Run-down fits stored with reversed signs; run-up fits as fitted.
  EXPECT_FALSE(r.WeibullFitRunDownError);
  EXPECT_LT(r.AWeibullBestFitRunDown, 0.0);
  EXPECT_GT(r.XMarkWeibullBestFitRunDown, -d.front());
  EXPECT_FALSE(r.GumbelFitRunDownError);
  EXPECT_LT(r.AGumbelBestFitRunDown, 0.0);
  EXPECT_LT(r.BGumbelBestFitRunDown, 0.0);
  EXPECT_FALSE(r.WeibullFitRunUpError);
  EXPECT_GT(r.AWeibullBestFitRunUp, 0.0);
  EXPECT_LT(r.XMarkWeibullBestFitRunUp, c.front());
  EXPECT_FALSE(r.GumbelFitRunUpError);
  EXPECT_GT(r.AGumbelBestFitRunUp, 0.0);
  EXPECT_EQ(r.CommentsTimeDomain.find("Not enough run-ups"), std::string::npos);
  EXPECT_EQ(r.CutOffLowBound, 0.0);
  EXPECT_EQ(r.CutOffTopBound, 1e99);
  // Peak at 1 Hz model, 0.2 Hz prototype, sampled at 20 Hz prototype: 0.3 × 20 / 0.2 = 30.
  EXPECT_EQ(r.FilterConstRunUpDown, 30);
}

TEST(RunUpWorker, EventTimesInModelSeconds) {
  // Scale 25, 100 Hz: the crest at sample 1000 is at about 10 s.
  TTempFolder folder;
  const std::string file = folder.File("one.bin");
  TDynamicVector x(3000, 0.0);
  for (int k = 0; k < 3000; ++k) x[k] = std::sin(2 * std::numbers::pi * (k - 975) / 100.0);
  WriteBinaryDataFile(file, {x});
  auto in = Input(file, 1);
  in.LengthScale = 25.0;
  TRunUpWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& r = w.ChannelResults[0];
  ASSERT_TRUE(r.ErrorStrTimeDomain.empty()) << r.ErrorStrTimeDomain;
  bool found = false;
  for (const auto& row : r.LineRunUpArray) {
    if (std::fabs(row[1] - 10.0) < 0.02) found = true;
  }
  EXPECT_TRUE(found);
  // 29 waves: the count remark with round(2/29 × 1000)/10 = 6.9.
  EXPECT_GE(r.ReliabillityTimeDomain, 1);
  EXPECT_NE(r.CommentsTimeDomain.find(
                "(<" + FloatToStrGeneral(std::nearbyint(2000.0 / r.NumOfWaves) / 10.0) + "%)."),
            std::string::npos);
}

TEST(RunUpWorker, StatisticsRules) {
  // Three values: the highest third from round(2) is the largest; four: from round(2.67) = 3.
  EXPECT_DOUBLE_EQ(CalcRunUpStatistics({{1, 0}, {2, 0}, {5, 0}}, 3).Significant, 5.0);
  EXPECT_DOUBLE_EQ(CalcRunUpStatistics({{1, 0}, {2, 0}, {4, 0}, {7, 0}}, 4).Significant, 7.0);
  EXPECT_DOUBLE_EQ(CalcRunUpStatistics({{1, 0}, {2, 0}, {4, 0}, {7, 0}}, 4).Ave, 3.5);
  EXPECT_THROW(CalcRunUpStatistics({{1, 0}}, 1), EMarelogError);
  EXPECT_THROW(CalcRunUpStatistics({}, 0), EMarelogError);
}

TEST(RunUpWorker, FailuresOfOneChannelOfThree) {
  TRunUpFile f(120);
  auto in = Input(f.file, 3);
  in.Gauge1ChannelNo = {1, 9, 2};
  TRunUpWorker w;
  w.PassParametersToThread(in);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  EXPECT_TRUE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].SuccesfullTimeDomain);
  EXPECT_TRUE(out[2].SuccesfullTimeDomain);
  EXPECT_FALSE(out[1].SuccesfullTimeDomain);
  EXPECT_EQ(out[1].ErrorStrTimeDomain.rfind("Error in reading data", 0), 0u);
  EXPECT_EQ(out[1].ReliabillityTimeDomain, 3);
  EXPECT_TRUE(out[1].LineRunUpArray.empty());
}

TEST(RunUpWorker, TooFewSamplesAndNoWaves) {
  TTempFolder folder;
  const std::string shortFile = folder.File("short.bin");
  WriteBinaryDataFile(shortFile, {TDynamicVector{0.1, -0.1, 0.2}});
  TRunUpWorker w;
  w.PassParametersToThread(Input(shortFile, 1));
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  EXPECT_EQ(w.ChannelResults[0].ErrorStrTimeDomain,
            "Error in time domain analysis. Too few samples.");
  EXPECT_EQ(w.ChannelResults[0].ReliabillityTimeDomain, 3);
  // A series that never crosses zero downwards: no wave, the count rule divides by zero.
  const std::string flat = folder.File("flat.bin");
  TDynamicVector x(2000);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = 1.0 + 0.1 * std::sin(0.1 * k);
  WriteBinaryDataFile(flat, {x});
  TRunUpWorker v;
  v.PassParametersToThread(Input(flat, 1));
  v.BeginFile();
  ASSERT_TRUE(v.CalcChannel(0));
  EXPECT_EQ(v.ChannelResults[0].ErrorStrTimeDomain,
            "Error in time domain analysis. Division by zero.");
}

TEST(RunUpWorker, StopAtACheckpoint) {
  TRunUpFile f(120);
  TRunUpWorker w;
  w.PassParametersToThread(Input(f.file, 2));
  w.Terminate();
  w.StopWhenPossible.store(true);
  w.Start();
  ASSERT_TRUE(WaitDone(w));
  EXPECT_TRUE(w.ThreadFinishedCalc.load());
  EXPECT_FALSE(w.CalcSuccesFull.load());
  TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh out;
  w.PickResultsFromThread(out);
  w.ResultsPicked.store(true);
  ASSERT_EQ(out.size(), 2u);
  for (const auto& r : out) {
    EXPECT_FALSE(r.SuccesfullTimeDomain);
    EXPECT_EQ(r.ErrorStrTimeDomain, "");
  }
}

}  // namespace

namespace {

TEST(RunUpWorker, BandPassPathStoresItsCutOffs) {
  TRunUpFile f(200);
  auto in = Input(f.file, 1);
  in.DoBandPassFiltRunUpDown = true;
  in.DoLowPassFiltfpIndependentRunUpDown = true;
  in.CutOffTopBoundLimitRunUpDown = 10.0;
  in.LowPassFiltfpIndependentScaleRunUpDown = 1;
  TRunUpWorker w;
  w.PassParametersToThread(in);
  w.BeginFile();
  ASSERT_TRUE(w.CalcChannel(0));
  const auto& r = w.ChannelResults[0];
  ASSERT_TRUE(r.ErrorStrTimeDomain.empty()) << r.ErrorStrTimeDomain;
  EXPECT_EQ(r.CutOffTopBound, 10.0);
  EXPECT_EQ(w.ProgressThisFileBandPassFilt.Value(0), 1.0);
  // The 1 Hz waves and their first harmonics pass: the run-ups stay close to the given ones;
  // the taper fades 2 % of the record at each end, about four waves.
  EXPECT_NEAR(r.NumOfWaves, 200, 6);
  EXPECT_NEAR(r.RuMax, *std::max_element(f.c.begin(), f.c.end()), 0.02);
}

}  // namespace
