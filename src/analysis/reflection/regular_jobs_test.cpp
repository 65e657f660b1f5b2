#include "analysis/reflection/regular_jobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct TWave {
  double Period;
  double Amplitude;
  double Phase;
  bool Reflected;
};

// Prototype records at the prototype gauge distances (gauge 1 at 0).
TDynamicMatrix FlumeRecord(const std::vector<TWave>& waves, const TDynamicVector& distances,
                           double h, double fs, int n) {
  TDynamicMatrix rows(distances.size() + 1, TDynamicVector(n, 0.0));
  for (const auto& w : waves) {
    const double k = 2 * kPi / LinearWaveLength(w.Period, h);
    for (std::size_t g = 0; g < rows.size(); ++g) {
      const double x = g == 0 ? 0.0 : distances[g - 1];
      for (int i = 0; i < n; ++i) {
        rows[g][i] += w.Amplitude * std::cos(2 * kPi / w.Period * i / fs +
                                             (w.Reflected ? 1 : -1) * k * x + w.Phase);
      }
    }
  }
  return rows;
}

struct TContextHolder {
  std::atomic<bool> Stop{false}, Terminated{false}, Success{false};
  std::atomic<double> Progress{0.0};
  std::vector<std::string> Jobs;
  TRegularJobContext Context{Stop, Terminated, [this](const std::string& j) { Jobs.push_back(j); },
                             Progress, Success};
};

// Model-scale inputs at length scale 4: prototype periods and lengths are 2 and 4 times larger.
TRegularWaveJobFields Fields(int gauges) {
  TRegularWaveJobFields f;
  f.SampleFreq = 50.0;
  f.LengthScale = 4.0;
  f.WaterDepth = 0.8;
  f.NoGauges = gauges;
  f.DistanceGauges1N = gauges == 3 ? TDynamicVector{0.4, 1.1} : TDynamicVector{0.4, 1.1, 1.7};
  if (gauges == 2) f.DistanceGauges1N = {0.4};
  f.AnalysisOrder = 2;
  return f;
}

TDynamicVector Prototype(const TDynamicVector& d) {
  TDynamicVector p = d;
  for (double& v : p) v *= 4.0;
  return p;
}

TEST(CalcRegularWaves, EstimatedPeriodHeightsAndReflectionAtPrototypeScale) {
  TRegularWaveJobFields f = Fields(4);
  const double fs = 25.0, h = 3.2;  // prototype
  const TDynamicMatrix data = FlumeRecord({{4.0, 0.2, 0.3, false}, {4.0, 0.06, 1.0, true}},
                                          Prototype(f.DistanceGauges1N), h, fs, 120 * 25);
  TContextHolder c;
  CalcRegularWaves(f, data, static_cast<int>(data[0].size()), c.Context);
  EXPECT_TRUE(c.Success);
  EXPECT_EQ(f.ErrorStrTimeDomain, "");
  EXPECT_NEAR(f.MeanWavePeriod1, 4.0, 0.01);
  EXPECT_DOUBLE_EQ(c.Progress, 1.0);
  ASSERT_FALSE(c.Jobs.empty());
  EXPECT_EQ(c.Jobs.front(), "Wave Period Estimation");
  EXPECT_EQ(c.Jobs.back(), "Skewness, Kurtosis && Atiltness Reflected");
  TReflectionAnalysisRegularResultsOutputRecord r;
  PickRegularWaveResults(f, c.Success, r);
  EXPECT_TRUE(r.Succesfull);
  EXPECT_NEAR(r.WavePeriod, 4.0, 0.01);
  EXPECT_NEAR(r.Htotal_I, 0.4, 0.004);
  EXPECT_NEAR(r.Htotal_R, 0.12, 0.002);
  EXPECT_NEAR(r.ReflectionCoefBoundWave, 0.3, 0.005);
  EXPECT_NEAR(r.EtaMax_I, 0.2, 0.002);
  EXPECT_EQ(r.AmpBoundIFreqDomain.size(), 2u);
  EXPECT_EQ(r.EtaBoundIArray.size(), 1000u);
}

TEST(CalcRegularWaves, FailuresEndAsTheirErrorTexts) {
  struct TCase {
    int Gauges;
    double Amplitude;
    double Period;  // given prototype period, 0 estimates
    bool Nonlinear;
    std::string Error;
  };
  const TCase cases[] = {
      {3, 0.0, 0.0, false, "Error in wave period estimation"},
      {2, 0.1, 4.0, false,
       "Error in reflection analysis. Minimum 3 probes for separation in bound and free "
       "superharmonics"},
      // 2.4 m waves in 0.4 m of water: beyond breaking however much the height is lowered.
      {3, 1.2, 4.0, true, "Error in reflection analysis. Nonlinear wave length not found."},
  };
  for (const auto& tc : cases) {
    TRegularWaveJobFields f = Fields(tc.Gauges);
    f.MeanWavePeriod1 = tc.Period;
    f.NonLinearOptimized = tc.Nonlinear;
    f.UOrQ_Zero = 1;
    if (tc.Nonlinear) f.WaterDepth = 0.1;
    const TDynamicMatrix data =
        FlumeRecord({{4.0, tc.Amplitude, 0.0, false}}, Prototype(f.DistanceGauges1N),
                    4.0 * f.WaterDepth, 25.0, 1500);
    TContextHolder c;
    CalcRegularWaves(f, data, 1500, c.Context);
    EXPECT_FALSE(c.Success);
    EXPECT_EQ(f.ErrorStrTimeDomain, tc.Error);
    EXPECT_EQ(f.ReliabillityTimeDomain, 3);
    TReflectionAnalysisRegularResultsOutputRecord r;
    PickRegularWaveResults(f, c.Success, r);
    EXPECT_FALSE(r.Succesfull);
    EXPECT_EQ(r.ErrorStr, tc.Error);
  }
}

TEST(CalcBichromaticWaves, EstimatedPeriodsStatisticsAndAutomaticSizes) {
  TRegularWaveJobFields f = Fields(4);
  f.LengthScale = 1.0;
  f.SampleFreq = 25.0;
  f.AutomaticFilterConst = true;
  f.FilterConst = 7;
  const double fs = 25.0, h = 0.8;
  const int n = 160 * 25;
  const TDynamicMatrix data = FlumeRecord({{2.0, 0.04, 0.2, false},
                                           {1.6, 0.05, 1.0, false},
                                           {2.0, 0.008, 0.7, true},
                                           {1.6, 0.01, -0.5, true}},
                                          f.DistanceGauges1N, h, fs, n);
  TContextHolder c;
  CalcBichromaticWaves(f, data, n, c.Context);
  EXPECT_TRUE(c.Success) << f.ErrorStrTimeDomain;
  EXPECT_EQ(f.FilterConst, 0);
  EXPECT_NEAR(f.MeanWavePeriod1, 2.0, 0.01);
  EXPECT_NEAR(f.MeanWavePeriod2, 1.6, 0.01);
  EXPECT_EQ(f.GFWindowSize, 200);
  EXPECT_EQ(f.RefCoefTimeDomainWindowSize, 300);
  EXPECT_EQ(f.HilbertFilterLength, 256);  // 16 doubled past 625 to 1024, halved below 400
  TReflectionAnalysisBichromaticResultsOutputRecord r;
  PickBichromaticWaveResults(f, c.Success, r);
  EXPECT_TRUE(r.Succesfull);
  EXPECT_NEAR(r.ReflectionCoefBoundWave, 0.2, 0.01);
  EXPECT_GT(r.NumOfWaves_I, 50);
  EXPECT_EQ(r.AmpBoundIFreqDomain.size(), 4u);
  EXPECT_NEAR(r.AmpBoundIFreqDomain[1][0], 0.05, 5e-4);
  EXPECT_NEAR(r.EtaMax_I, 0.09, 0.005);
  EXPECT_EQ(r.EtaBoundIArray.size(), static_cast<std::size_t>(n));
}

TEST(CalcBichromaticWaves, StopRequestEndsWithoutSuccessOrErrorText) {
  TRegularWaveJobFields f = Fields(3);
  f.LengthScale = 1.0;
  f.MeanWavePeriod1 = 2.0;
  f.MeanWavePeriod2 = 1.6;
  const TDynamicMatrix data = FlumeRecord({{2.0, 0.04, 0.0, false}, {1.6, 0.05, 0.0, false}},
                                          f.DistanceGauges1N, 0.8, 50.0, 4000);
  TContextHolder c;
  c.Terminated = true;
  c.Stop = true;
  CalcBichromaticWaves(f, data, 4000, c.Context);
  EXPECT_FALSE(c.Success);
  EXPECT_EQ(f.ErrorStrTimeDomain, "");
}

}  // namespace
