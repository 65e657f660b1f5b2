/*
 * Checks the single gauge analysis against synthetic records whose periods, amplitudes and phases
 * are known in advance. The wave tests build a sum of cosines with Synthesise, pass it to an
 * estimator or a fit, and compare what comes back with the numbers that went in; the refinement
 * tests replace the record by a made-up correlation function. Results arrive through references to
 * locals of the test, so each case declares fresh ones and no test depends on another. The
 * table-driven cases sit close to the limits of the graded comments, so moving a limit in the
 * analysis can require new table values here.
 */
#include "analysis/shared/single_gauge_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Shared stop flag that stays false. The routines take it by const reference, so one constant
// serves the tests that run to completion.
const std::atomic<bool> kNoCancel{false};

// One cosine of a synthetic record: frequency in the unit of the sample rate (Hz), phase in
// radians at sample 0.
struct THarmonic {
  double Frequency;
  double Amplitude;
  double Phase;
};

// Sample i is taken at time i / fs, so the phases given are those at the first sample. The fits
// can therefore be compared with the same cosines without a time shift.
TDynamicVector Synthesise(const std::vector<THarmonic>& parts, double fs, int n) {
  TDynamicVector x(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (const auto& p : parts)
      x[i] += p.Amplitude * std::cos(2 * kPi * p.Frequency * i / fs + p.Phase);
  }
  return x;
}

TEST(ConsensusWavePeriod, MedianLikeValueOfTheGaugesThatAreNotLowOutliers) {
  struct TCase {
    TDynamicVector Periods;
    double Expected;
  };
  // Second row: the mean is 1.65, so 0.5 falls below 0.85 x 1.65 = 1.4025 and is left out of the
  // distances, yet it still sets the lower end of the grid. The grid points next to 2.0 are 1.9992
  // and 2.0008, with total distances 0.1024 and 0.1008, so the upper one wins.
  const TCase cases[] = {
      {{1.0, 2.0, 2.0, 3.0}, 2.0},     // 1.0 lies below 0.85 x mean and is ignored
      {{2.0, 2.0, 2.1, 0.5}, 2.0008},  // grid step 0.0016 from 0.5 misses 2.0
      {{1.7, 1.7, 1.7}, 1.7},
      {{}, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(ConsensusWavePeriod(c.Periods), c.Expected, 1e-9);
}

TEST(RefinePeriodByCorrelation, ConvergesOnTheBestCorrelatedPeriod) {
  double period = 2.03;
  bool failed = false;
  // A parabola with its maximum of 1 at a period of 2.0. The search starts 0.03 above it with a
  // step of 0.0203, so it has to move down and then turn repeatedly to shrink the step.
  auto corr = [](double p) { return 1.0 - (p - 2.0) * (p - 2.0); };
  RefinePeriodByCorrelation(
      period,
      [&](double P, double t, double& C, double& Cm, double& Cp) {
        C = corr(P);
        Cm = corr(P - t);
        Cp = corr(P + t);
      },
      failed, kNoCancel);
  EXPECT_FALSE(failed);
  EXPECT_NEAR(period, 2.0, 1e-4);
}

// A flat correlation that is zero or negative gives the search no direction. It must then end
// through the pass limit or an earlier stop, report failure and still leave a positive period.
TEST(RefinePeriodByCorrelation, NeverPositiveCorrelationFailsWithinTheBound) {
  for (double value : {0.0, -0.4}) {
    double period = 2.0;
    bool failed = false;
    int calls = 0;
    RefinePeriodByCorrelation(
        period,
        [&](double, double, double& C, double& Cm, double& Cp) {
          ++calls;
          C = Cm = Cp = value;
        },
        failed, kNoCancel);
    EXPECT_TRUE(failed);
    // Counting the callback calls bounds the work done, which a check of the failure flag alone
    // would not show.
    EXPECT_LE(calls, MaxPeriodRefinementPasses);
    EXPECT_GT(period, 0.0);
  }
}

// The flag is already set on entry, so it has to be read before the first correlation is computed.
// Cancelling is not a failure: the flag for that stays false.
TEST(RefinePeriodByCorrelation, CancelEndsAtOnce) {
  const std::atomic<bool> cancel{true};
  double period = 2.0;
  bool failed = false;
  int calls = 0;
  RefinePeriodByCorrelation(
      period, [&](double, double, double& C, double& Cm, double& Cp) { ++calls, C = Cm = Cp = 0; },
      failed, cancel);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(failed);
}

TEST(EstimateRegularWavePeriod, FindsThePeriodOfLongShortAndVeryShortRecords) {
  const double fs = 50.0;
  struct TCase {
    double Period;
    double Seconds;
    double Tolerance;  // relative
  };
  // 60 s of 1.7 s waves: spectral mean period (35 waves); 24 s of 2.0 s waves: refined by
  // correlation (12 waves); 9 s of 2.0 s waves: mean crossing period (4 waves).
  const TCase cases[] = {{1.7, 60.0, 0.01}, {2.0, 24.0, 1e-3}, {2.0, 9.0, 0.01}};
  // The three records have 3000, 1200 and 450 samples and reach the three ways of estimating. The
  // tolerance is tightest, 0.1 %, where the correlation refinement has the last word.
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.Seconds * fs);
    const TDynamicVector x =
        Synthesise({{1.0 / c.Period, 0.05, 0.3}, {2.0 / c.Period, 0.01, 1.0}}, fs, n);
    double period = 0.0;
    bool failed = false;
    // With 0 for MinSamples no wave counts as too short, so none is merged with its neighbour.
    EstimateRegularWavePeriod(n, 0, fs, x, period, failed, kNoCancel);
    EXPECT_FALSE(failed);
    EXPECT_NEAR(period, c.Period, c.Tolerance * c.Period) << c.Seconds;
  }
}

// The second harmonic is higher than the first (0.04 against 0.03), so taking the highest spectral
// peak would give 1.25 s instead of 2.5 s. The 100 s record holds 40 waves, enough for the
// spectral estimate to stand without refinement.
TEST(EstimateRegularWavePeriod, StrongSecondHarmonicDoesNotHideTheFundamental) {
  const double fs = 40.0, T = 2.5;
  const int n = static_cast<int>(100.0 * fs);
  const TDynamicVector x = Synthesise({{1.0 / T, 0.03, 0.0}, {2.0 / T, 0.04, 0.5}}, fs, n);
  double period = 0.0;
  bool failed = false;
  EstimateRegularWavePeriod(n, 0, fs, x, period, failed, kNoCancel);
  EXPECT_FALSE(failed);
  EXPECT_NEAR(period, T, 0.01 * T);
}

TEST(EstimateRegularWavePeriod, RecordWithoutWavesFails) {
  const TDynamicVector x(2000, 0.0);
  // Starts at a plausible value, so the test rests on the failure flag and not on the period being
  // zero.
  double period = 1.0;
  bool failed = false;
  EstimateRegularWavePeriod(2000, 0, 50.0, x, period, failed, kNoCancel);
  EXPECT_TRUE(failed);
}

// Results are ordered by length of period and not by height of peak, so callers can rely on
// Period1 being the longer one whichever wave dominates.
TEST(EstimateBichromaticWavePeriods, LongerPeriodComesFirst) {
  const double fs = 25.0;
  const int n = static_cast<int>(300.0 * fs);
  // The 1.8 s wave is the higher one, so it is found first.
  const TDynamicVector x = Synthesise({{1 / 1.8, 0.06, 0.0}, {1 / 2.4, 0.04, 1.0}}, fs, n);
  double p1 = 0.0, p2 = 0.0;
  bool failed = false;
  EstimateBichromaticWavePeriods(n, 0, fs, x, p1, p2, failed, kNoCancel);
  EXPECT_FALSE(failed);
  EXPECT_NEAR(p1, 2.4, 0.01);
  EXPECT_NEAR(p2, 1.8, 0.01);
}

TEST(EstimateBichromaticWavePeriods, ZeroRecordFails) {
  const TDynamicVector x(1000, 0.0);
  double p1 = 0.0, p2 = 0.0;
  bool failed = false;
  EstimateBichromaticWavePeriods(1000, 0, 25.0, x, p1, p2, failed, kNoCancel);
  EXPECT_TRUE(failed);
}

TEST(AnalyseRegularWaveTimeSeries, RecoversHarmonicsProfileAndHeight) {
  const double fs = 50.0, T = 2.0;
  // Gives 3017 samples: 30 periods of 100 samples and 17 more, so the fit has to work on the first
  // 3000.
  const int n = static_cast<int>(60.0 * fs) + 17;  // not a whole number of periods
  const TDynamicVector x =
      Synthesise({{1 / T, 0.05, 0.4}, {2 / T, 0.008, 1.1}, {3 / T, 0.0004, -0.7}}, fs, n);
  int rel = 0;
  std::string comments;
  TDynamicVector eta, amp, err;
  double H = 0.0;
  // Starts true to prove that the analysis clears the flag itself.
  bool failed = true;
  // The braces fill the structs by position, so these lists must follow the member order of
  // THarmonicFit and TRegularFitResult. The result struct holds references, so the values land in
  // the locals above.
  AnalyseRegularWaveTimeSeries({4, n, fs}, T, false, x, {rel, comments, eta, amp, err, H, failed},
                               kNoCancel);
  EXPECT_FALSE(failed);
  ASSERT_EQ(amp.size(), 4u);
  EXPECT_NEAR(amp[0], 0.05, 1e-6);
  EXPECT_NEAR(amp[1], 0.008, 1e-6);
  EXPECT_NEAR(amp[2], 0.0004, 1e-6);
  EXPECT_NEAR(amp[3], 0.0, 1e-6);
  ASSERT_EQ(eta.size(), 1000u);
  // Profile value k lies at phase 2 pi k / 1000 of the fitted wave.
  for (int k : {0, 250, 600}) {
    const double th = 2 * kPi * k / 1000;
    const double expected = 0.05 * std::cos(th + 0.4) + 0.008 * std::cos(2 * th + 1.1) +
                            0.0004 * std::cos(3 * th - 0.7);
    EXPECT_NEAR(eta[k], expected, 1e-6);
  }
  double lo = 1e9, hi = -1e9;
  for (double v : eta) lo = std::min(lo, v), hi = std::max(hi, v);
  // The height is the range of the 1000 profile values themselves, hence the very small tolerance.
  EXPECT_NEAR(H, hi - lo, 1e-12);
  EXPECT_EQ(rel, 0);
  EXPECT_EQ(comments, "");
  // The residual is tiny: its spectrum holds almost no energy.
  double e = 0.0;
  for (double v : err) e += v;
  EXPECT_LT(e, 1e-8);
}

TEST(AnalyseRegularWaveTimeSeries, AutomaticOrderStopsAtTheFirstNegligibleHarmonic) {
  const double fs = 50.0, T = 2.0;
  const int n = static_cast<int>(40.0 * fs);
  const TDynamicVector x = Synthesise({{1 / T, 0.05, 0.0}, {2 / T, 0.005, 0.0}}, fs, n);
  int rel = 0;
  std::string comments;
  TDynamicVector eta, amp, err;
  double H = 0.0;
  bool failed = false;
  // The limit for keeping a harmonic is 0.1 % of 0.05, which is 0.00005. The second, at 0.005,
  // passes; the third is absent from the record and ends the list, leaving two amplitudes.
  AnalyseRegularWaveTimeSeries({0, n, fs}, T, false, x, {rel, comments, eta, amp, err, H, failed},
                               kNoCancel);
  EXPECT_EQ(amp.size(), 2u);
}

TEST(AnalyseRegularWaveTimeSeries, CommentTable) {
  const double fs = 50.0, T = 2.0;
  struct TCase {
    double Seconds;
    double Period;  // the period passed
    bool Estimated;
    int Order;
    double A2;  // second harmonic over the first
    double Noise;
    int Level;
    std::string Comments;
  };
  const std::string longTs =
      "Time series too short to accurately estimate wave period (less than 5 wave periods).";
  // An 8 s record holds 4 waves of 2 s, which matters only when the period was estimated. The
  // ratios 0.020 and 0.060 lie just above the limits 0.015 and 0.05. The noise rows have a
  // variance of about 0.08 % and 1.3 % of that of the wave.
  const TCase cases[] = {
      {8.0, T, false, 3, 0.0, 0.0, 0, ""},
      {8.0, T, true, 3, 0.0, 0.0, 1, longTs},
      {8.0, 10.0, false, 1, 0.0, 0.0, 2, "Time series too short (less than 1 period)."},
      // One order on a linear wave: nothing is left out, nothing to say.
      {40.0, T, false, 1, 0.0, 0.0, 0, ""},
      {40.0, T, false, 2, 0.02, 0.0, 1, "Order (N=2) is not large enough as aN/a1 = 0.020."},
      {40.0, T, false, 2, 0.06, 0.0, 2, "Order (N=2) is not large enough as aN/a1 = 0.060."},
      {40.0, T, false, 2, 0.0, 0.001, 1,
       "Error/noise energy is above normal, check that signal part analysed is stationary."},
      {40.0, T, false, 2, 0.0, 0.004, 2,
       "Error/noise energy is high, check that signal part analysed is stationary."},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.Seconds * fs);
    TDynamicVector x = Synthesise({{1 / T, 0.05, 0.2}, {2 / T, 0.05 * c.A2, 0.9}}, fs, n);
    // Reseeding in each case makes the noise independent of the order of the rows; Noise then only
    // scales it.
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double& v : x) v += c.Noise * noise(gen);
    int rel = 0;
    std::string comments;
    TDynamicVector eta, amp, err;
    double H = 0.0;
    bool failed = false;
    if (c.Period == 10.0) {
      // A given period longer than the record: the whole record is one (partial) period.
      AnalyseRegularWaveTimeSeries({c.Order, n, fs}, c.Period, c.Estimated, x,
                                   {rel, comments, eta, amp, err, H, failed}, kNoCancel);
      EXPECT_EQ(rel, 2);
      // Searching backwards from position 0 tests for a prefix. Other comments may follow, because
      // one 10 s harmonic cannot describe the 2 s wave in the record.
      EXPECT_EQ(comments.rfind(c.Comments, 0), 0u) << comments;
      continue;
    }
    AnalyseRegularWaveTimeSeries({c.Order, n, fs}, c.Period, c.Estimated, x,
                                 {rel, comments, eta, amp, err, H, failed}, kNoCancel);
    EXPECT_EQ(rel, c.Level) << comments;
    EXPECT_EQ(comments, c.Comments);
  }
}

// With one order fitted, aN/a1 would be a1/a1 = 1 and say nothing, so the check uses a2/a1, here
// 0.060 and above the critical limit of 0.05.
TEST(AnalyseRegularWaveTimeSeries, OneOrderIsJudgedByTheSecondHarmonicItLeavesOut) {
  const double fs = 50.0, T = 2.0;
  const int n = static_cast<int>(40.0 * fs);
  const TDynamicVector x = Synthesise({{1 / T, 0.05, 0.2}, {2 / T, 0.05 * 0.06, 0.9}}, fs, n);
  int rel = 0;
  std::string comments;
  TDynamicVector eta, amp, err;
  double H = 0.0;
  bool failed = false;
  AnalyseRegularWaveTimeSeries({1, n, fs}, T, false, x, {rel, comments, eta, amp, err, H, failed},
                               kNoCancel);
  EXPECT_EQ(rel, 2);
  EXPECT_NE(comments.find("Order (N=1) is not large enough as a2/a1 = 0.060."), std::string::npos)
      << comments;
}

// A zero period must raise instead of setting the failure flag, so callers have to be ready for
// the exception.
TEST(AnalyseRegularWaveTimeSeries, BadPeriodRaises) {
  const TDynamicVector x(100, 0.1);
  int rel = 0;
  std::string comments;
  TDynamicVector eta, amp, err;
  double H = 0.0;
  bool failed = false;
  EXPECT_THROW(AnalyseRegularWaveTimeSeries({3, 100, 10.0}, 0.0, false, x,
                                            {rel, comments, eta, amp, err, H, failed}, kNoCancel),
               EMarelogError);
}

TEST(AnalyseBichromaticWaveTimeSeries, OrderZeroFitsTheEightFrequenciesOfOrderThree) {
  const double fs = 20.0, T1 = 2.0, T2 = 2.2;
  const double f1 = 1 / T1, f2 = 1 / T2;
  // The difference frequency 1/2.0 - 1/2.2 gives a group of 22 s, so the record is exactly 7
  // groups or 3080 samples, long enough to draw no comment on length.
  const int n = static_cast<int>(7 * 22.0 * fs);
  const TDynamicVector x = Synthesise({{f1, 0.05, 0.1},
                                       {f2, 0.04, 0.7},
                                       {2 * f1, 0.004, 0.3},
                                       {f1 + f2, 0.006, -0.4},
                                       {f1 - f2, 0.003, 1.3},
                                       {2 * f1 + f2, 0.001, 0.2}},
                                      fs, n);
  int rel = 0;
  std::string comments;
  TDynamicVector eta, err;
  TDynamicMatrix amp;
  bool failed = true;
  AnalyseBichromaticWaveTimeSeries({0, n, fs}, {T1, T2}, x, {rel, comments, eta, amp, err, failed},
                                   kNoCancel);
  EXPECT_FALSE(failed);
  ASSERT_EQ(amp.size(), 8u);
  // Order 0 counts as 3, so the rows of the two base frequencies hold three harmonics, while the
  // six interaction rows hold one each.
  ASSERT_EQ(amp[0].size(), 3u);
  ASSERT_EQ(amp[1].size(), 3u);
  for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(amp[i].size(), 1u);
  EXPECT_NEAR(amp[0][0], 0.05, 1e-6);
  EXPECT_NEAR(amp[0][1], 0.004, 1e-6);
  EXPECT_NEAR(amp[1][0], 0.04, 1e-6);
  EXPECT_NEAR(amp[2][0], 0.006, 1e-6);
  EXPECT_NEAR(amp[3][0], 0.003, 1e-6);
  // Row 5 is 2/T1 + 1/T2, which the record contains; row 4 is 1/T1 + 2/T2, which it does not. The
  // pair catches a swap of the two.
  EXPECT_NEAR(amp[5][0], 0.001, 1e-6);
  EXPECT_NEAR(amp[4][0], 0.0, 1e-6);
  ASSERT_EQ(eta.size(), static_cast<std::size_t>(n));
  for (int t : {0, 100, 3000}) EXPECT_NEAR(eta[t], x[t], 1e-6);
  EXPECT_EQ(rel, 0) << comments;
}

TEST(AnalyseBichromaticWaveTimeSeries, GroupPeriodGradesTheRecordLength) {
  const double fs = 10.0, T1 = 2.0, T2 = 2.2;  // group period 22 s
  const TDynamicVector f = BichromaticFrequencies(2, T1, T2);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_NEAR(1.0 / f[3], 22.0, 1e-9);
  struct TCase {
    double Seconds;
    int Level;
    std::string Comments;
  };
  // In groups of 22 s the records last 2.7, 4.5 and 5.5 groups, one on each side of the limits 3
  // and 5.
  const TCase cases[] = {{60.0, 2, "Time series too short (less than 3 groups)."},
                         {100.0, 1, "Time series is recommended to include minimum 5 wave groups."},
                         {120.0, 0, ""}};
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.Seconds * fs);
    const TDynamicVector x = Synthesise({{1 / T1, 0.05, 0.0}, {1 / T2, 0.05, 0.0}}, fs, n);
    int rel = 0;
    std::string comments;
    TDynamicVector eta, err;
    TDynamicMatrix amp;
    bool failed = false;
    AnalyseBichromaticWaveTimeSeries({1, n, fs}, {T1, T2}, x,
                                     {rel, comments, eta, amp, err, failed}, kNoCancel);
    EXPECT_EQ(rel, c.Level) << c.Seconds;
    // An empty expected text is a prefix of anything, so the 120 s row is decided by its level.
    EXPECT_EQ(comments.rfind(c.Comments, 0), 0u) << comments;
  }
}

TEST(OrderCheckLevel, LargerRatioNeverGivesTheLowerLevel) {
  EXPECT_EQ(OrderCheckLevel(0.01), 0);
  EXPECT_EQ(OrderCheckLevel(0.02), 1);
  EXPECT_EQ(OrderCheckLevel(0.06), 2);
  // The value rounds up to 0.020 and keeps its trailing zero, as the expected texts of the order
  // comments require.
  EXPECT_EQ(OrderRatioText(0.0199996), "0.020");
}

}  // namespace
