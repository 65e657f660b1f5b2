/*
 * Checks the regular and bichromatic jobs against synthetic flume records whose periods,
 * amplitudes and reflection are known beforehand. FlumeRecord adds up linear waves at the gauges.
 * One test writes them to a file and runs the whole worker in its thread, while the others put
 * them straight into a TDirectJob and call the job function in the test's own thread. Expected
 * values follow from the wave parameters by hand, with lengths scaled by the length scale and
 * times by its square root.
 */
#include "analysis/reflection/regular_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "numeric/linear_wave_theory.h"
#include "testing/comma_locale.h"
#include "testing/test_support.h"

namespace {

constexpr double kPi = std::numbers::pi;
using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;
using marelog::testing::TempDir;

// One cosine component. Amplitude is half the wave height, so 0.05 stands for a wave of 0.1 m, and
// Phase applies at the first gauge at time zero.
struct TWave {
  double Period;
  double Amplitude;
  double Phase;
  bool Reflected;
};

// Returns one row per gauge, with the first gauge at x = 0 and the others at their distance from
// it. Wave numbers come from linear theory and components are simply added, so the record contains
// no superharmonics and no noise.
TDynamicMatrix FlumeRecord(const std::vector<TWave>& waves, const TDynamicVector& distances,
                           double h, double fs, int n) {
  TDynamicMatrix rows(distances.size() + 1, TDynamicVector(n, 0.0));
  for (const auto& w : waves) {
    const double k = 2 * kPi / LinearWaveLength(w.Period, h);
    for (std::size_t g = 0; g < rows.size(); ++g) {
      const double x = g == 0 ? 0.0 : distances[g - 1];
      for (int i = 0; i < n; ++i) {
        // The sign of k * x sets the direction: with minus the crest moves to larger x as time
        // grows (incident), with plus it moves back (reflected).
        rows[g][i] += w.Amplitude * std::cos(2 * kPi / w.Period * i / fs +
                                             (w.Reflected ? 1 : -1) * k * x + w.Phase);
      }
    }
  }
  return rows;
}

// Transposes the data: rows are stored per gauge, but the file has one line per sample and one
// tab-separated column per gauge. Binary mode keeps the written line ends as they are on every
// platform.
std::string WriteAscii(const TempDir& dir, const TDynamicMatrix& rows) {
  const std::string file = (dir / "regular.dat").string();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (std::size_t j = 0; j < rows[0].size(); ++j) {
    for (std::size_t g = 0; g < rows.size(); ++g) {
      std::fprintf(f, g == 0 ? "%.9f" : "\t%.9f", rows[g][j]);
    }
    std::fprintf(f, "\r\n");
  }
  std::fclose(f);
  return file;
}

// Distances of gauges 2 to 4 from gauge 1. Tests with fewer gauges use the front part.
const TDynamicVector kDistances{0.4, 1.1, 1.7};

// Describes the file at model scale: 50 Hz at length scale 4 is analysed as 25 Hz. Channels count
// from 1, and the first gauge gets no distance entry.
TReflectionAnalysisResultsInputRecord Input(const std::string& file, int waveType) {
  TReflectionAnalysisResultsInputRecord in;
  in.WaveType = waveType;
  in.DoTimeDomainAnalysis = true;
  in.FileName = file;
  in.FormatDataFile = "ASCII";
  in.LengthScale = 4.0;
  in.SampleFreq = 50.0;
  in.WaterDepth = 0.8;
  in.NoGauges = 4;
  for (int g = 0; g < 4; ++g) {
    in.GaugeChannelNo.push_back(g + 1);
    in.GaugeCalibFunction.push_back("X");
    if (g > 0) in.DistanceGauges1N.push_back(kDistances[g - 1]);
  }
  in.RegularAnalysisOrder = 2;
  in.AutomaticFilterConst = true;
  in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  in.AutomaticRefCoefTimeDomainWindowSize = true;
  return in;
}

::testing::AssertionResult RunToEnd(TWorker& w) {
  // The analysis runs in the worker's thread, so results may be compared only after it reports its
  // end.
  w.Start();
  return marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the analysis to finish");
}

TEST(RegularWaveJob, WorkerSeparatesARegularFileAtPrototypeScale) {
  TempDir dir;
  // Model scale 1:4: 2 s waves of 0.1 m in 0.8 m of water, Kr 0.3.
  const TDynamicMatrix rows =
      FlumeRecord({{2.0, 0.05, 0.3, false}, {2.0, 0.015, 1.0, true}}, kDistances, 0.8, 50.0, 3000);
  auto worker = MakeWorker<TWorker>();
  worker->PassParametersToThread(Input(WriteAscii(dir, rows), 1));
  ASSERT_TRUE(RunToEnd(*worker));
  TReflectionAnalysisRegularResultsOutputRecord r;
  worker->PickResultsFromThreadRegular(r);
  worker->ResultsPicked.store(true);
  ASSERT_TRUE(r.Succesfull) << r.ErrorStr;
  // Time scales with the root of 4, so 2 s becomes 4 s. Heights scale with 4: 2 * 0.05 * 4 = 0.4 m
  // incident and 2 * 0.015 * 4 = 0.12 m reflected, which gives the ratio 0.3.
  EXPECT_NEAR(r.WavePeriod, 4.0, 0.01);
  EXPECT_NEAR(r.StatisticsI.Htotal, 0.4, 0.004);
  EXPECT_NEAR(r.StatisticsI.Hbound, 0.4, 0.004);
  EXPECT_NEAR(r.StatisticsR.Htotal, 0.12, 0.002);
  EXPECT_NEAR(r.ReflectionCoefBoundWave, 0.3, 0.005);
  EXPECT_NEAR(r.StatisticsI.EtaMax, 0.2, 0.002);
  EXPECT_EQ(r.AmpBoundIFreqDomain.size(), 2u);
  // The separated series of a regular wave has its own fixed length and does not follow the 3000
  // samples of the record.
  EXPECT_EQ(r.EtaBoundIArray.size(), 1000u);
  EXPECT_EQ(worker->Job(), "Skewness, Kurtosis && Atiltness Reflected");
  EXPECT_DOUBLE_EQ(worker->ProgressThisFileTimeDomain.load(), 1.0);
}

// A worker with its fields as PassParametersToThread leaves them, and the records already read.
struct TDirectJob {
  TWorkerPtr<TWorker> W = MakeWorker<TWorker>();
  TReflectionWorkingSet Set;
  // Takes at most 4 gauges, since there are three distances to copy. The data may have more rows
  // than gauges: FlumeRecord always gives four here, and CheckRecords accepts the surplus.
  TDirectJob(int gauges, double lengthScale, double fs, const TDynamicMatrix& data) {
    W->Input.NoGauges = gauges;
    W->Input.LengthScale = lengthScale;
    W->Input.SampleFreq = fs;
    W->Input.WaterDepth = 0.8;
    W->Input.DistanceGauges1N.assign(kDistances.begin(), kDistances.begin() + (gauges - 1));
    W->Input.RegularAnalysisOrder = 2;
    W->Input.AutomaticFilterConst = W->Input.AutomaticGFWindowSize =
        W->Input.AutomaticHilbertFilterLength = W->Input.AutomaticRefCoefTimeDomainWindowSize =
            true;
    Set.Data = data;
    Set.N = static_cast<int>(data[0].size());
    // Filling this in makes the job use it directly instead of deriving the frequency from the
    // input.
    Set.SampleFreqProto = fs / std::sqrt(lengthScale);
  }
};

TEST(RegularWaveJob, FailuresEndAsTheirErrorTexts) {
  struct TCase {
    int Gauges;
    double Amplitude;
    double Period;  // given prototype period, 0 estimates
    bool Nonlinear;
    std::string Error;
  };
  // Each case fails at a different stage. The flat record with period 0 fails in the estimation,
  // while the other two give a period, skip the estimation and so fail inside the separation.
  const TCase cases[] = {
      {3, 0.0, 0.0, false, "Error in wave period estimation"},
      {2, 0.1, 2.0, false,
       "Error in reflection analysis. Minimum 3 probes for separation in bound and free "
       "superharmonics"},
      // 2.4 m waves in 0.1 m of water: beyond breaking however much the height is lowered.
      {3, 1.2, 2.0, true, "Error in reflection analysis. Nonlinear wave length not found."},
  };
  for (const auto& tc : cases) {
    // The record and the job must agree on the depth, so the same value goes into both.
    const double depth = tc.Nonlinear ? 0.1 : 0.8;
    TDirectJob job(tc.Gauges, 1.0, 25.0,
                   FlumeRecord({{2.0, tc.Amplitude, 0.0, false}}, kDistances, depth, 25.0, 1500));
    job.W->Input.WaterDepth = depth;
    job.W->MeanWavePeriod1 = tc.Period;
    job.W->Input.NonLinearOptimized = tc.Nonlinear;
    job.W->Input.RegularUOrQ_Zero = 1;
    CalcRegularWaves(*job.W, job.Set);
    EXPECT_FALSE(job.W->CalcSuccesFull.load());
    EXPECT_EQ(job.W->ErrorStrTimeDomain, tc.Error);
    EXPECT_EQ(job.W->ReliabillityTimeDomain, 3);
    // The failure must also survive the pick, which is how the results leave the worker.
    TReflectionAnalysisRegularResultsOutputRecord r;
    job.W->PickResultsFromThreadRegular(r);
    EXPECT_FALSE(r.Succesfull);
    EXPECT_EQ(r.ErrorStr, tc.Error);
  }
}

TEST(BichromaticWaveJob, EstimatedPeriodsStatisticsAndAutomaticSizes) {
  const int n = 160 * 25;
  TDirectJob job(4, 1.0, 25.0,
                 FlumeRecord({{2.0, 0.04, 0.2, false},
                              {1.6, 0.05, 1.0, false},
                              {2.0, 0.008, 0.7, true},
                              {1.6, 0.01, -0.5, true}},
                             kDistances, 0.8, 25.0, n));
  // Any value other than 0 would do: it shows that the automatic setting resets the constant.
  job.W->FilterConst = 7;
  CalcBichromaticWaves(*job.W, job.Set);
  EXPECT_TRUE(job.W->CalcSuccesFull.load()) << job.W->ErrorStrTimeDomain;
  EXPECT_EQ(job.W->FilterConst, 0);
  EXPECT_NEAR(job.W->MeanWavePeriod1, 2.0, 0.01);
  EXPECT_NEAR(job.W->MeanWavePeriod2, 1.6, 0.01);
  EXPECT_EQ(job.W->GFWindowSize, 200);
  EXPECT_EQ(job.W->RefCoefTimeDomainWindowSize, 300);
  EXPECT_EQ(job.W->HilbertFilterLength, 256);  // 16 doubled past 625, halved below 400
  TReflectionAnalysisBichromaticResultsOutputRecord r;
  job.W->PickResultsFromThreadBichromatic(r);
  EXPECT_TRUE(r.Succesfull);
  EXPECT_NEAR(r.WavePeriod1, 2.0, 0.01);
  EXPECT_NEAR(r.ReflectionCoefBoundWave, 0.2, 0.01);
  // A loose lower bound: 160 s hold 80 waves of 2 s or 100 of 1.6 s.
  EXPECT_GT(r.StatisticsI.NumOfWaves, 50);
  EXPECT_EQ(r.AmpBoundIFreqDomain.size(), 4u);
  // Row 1 belongs to the second primary wave, whose incident amplitude is 0.05.
  EXPECT_NEAR(r.AmpBoundIFreqDomain[1][0], 0.05, 5e-4);
  // The highest crest is where both primaries peak almost together, 0.04 + 0.05 = 0.09. The
  // pattern repeats every 8 s (4 and 5 periods), so the record contains it many times.
  EXPECT_NEAR(r.StatisticsI.EtaMax, 0.09, 0.005);
  EXPECT_EQ(r.EtaBoundIArray.size(), static_cast<std::size_t>(n));
  EXPECT_GT(r.StatisticsI.GFTimeDomain, 0.0);
}

TEST(BichromaticWaveJob, EstimatedPeriodsLeaveNoNoiseOnANoiseFreeRecord) {
  // 400 s of noise-free primaries: periods estimated to a small part of the Fourier resolution
  // would leave a residual growing along the record that reads as noise.
  const int n = 400 * 25;
  TDirectJob job(4, 1.0, 25.0,
                 FlumeRecord({{2.0, 0.04, 0.2, false},
                              {1.6, 0.05, 1.0, false},
                              {2.0, 0.008, 0.7, true},
                              {1.6, 0.01, -0.5, true}},
                             kDistances, 0.8, 25.0, n));
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    job.W->Input.RegularAnalysisOrder = order;
    // Zero periods force a new estimation for each order. Level and comments are cleared because
    // the job adds to them and does not reset them itself.
    job.W->MeanWavePeriod1 = job.W->MeanWavePeriod2 = 0.0;
    job.W->ReliabillityTimeDomain = 0;
    job.W->CommentsTimeDomain.clear();
    CalcBichromaticWaves(*job.W, job.Set);
    ASSERT_TRUE(job.W->CalcSuccesFull.load()) << job.W->ErrorStrTimeDomain;
    // Much tighter than the 0.01 above: over 400 s an error of 0.01 s in a 2 s period drifts by
    // about one whole wave, while 1e-5 s drifts by a thousandth of one.
    EXPECT_NEAR(job.W->MeanWavePeriod1, 2.0, 1e-5);
    EXPECT_NEAR(job.W->MeanWavePeriod2, 1.6, 1e-5);
    EXPECT_EQ(job.W->CommentsTimeDomain, "");
    EXPECT_EQ(job.W->ReliabillityTimeDomain, 0);
  }
}

TEST(BichromaticWaveJob, StopRequestEndsWithoutSuccessOrErrorText) {
  TDirectJob job(
      3, 1.0, 50.0,
      FlumeRecord({{2.0, 0.04, 0.0, false}, {1.6, 0.05, 0.0, false}}, kDistances, 0.8, 50.0, 4000));
  // With both periods given the estimation is skipped, so the stop request is met at the check
  // behind the separation. It has to end the job quietly, as a stop is not an error.
  job.W->MeanWavePeriod1 = 2.0;
  job.W->MeanWavePeriod2 = 1.6;
  job.W->Terminate();
  job.W->StopWhenPossible.store(true);
  CalcBichromaticWaves(*job.W, job.Set);
  EXPECT_FALSE(job.W->CalcSuccesFull.load());
  EXPECT_EQ(job.W->ErrorStrTimeDomain, "");
}

}  // namespace
