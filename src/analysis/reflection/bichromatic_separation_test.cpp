/*
 * Tests the bichromatic analysis on synthetic gauge records whose waves are known exactly.
 * FlumeRecord sums cosine waves at each gauge, Primaries supplies the two incident waves and their
 * reflections, and Separate runs the linear analysis on the result. The cases compare amplitudes,
 * series and warning texts with what was put in, including layouts that must be reported as
 * critical. The flag sentences, the component periods and the period search are also tested on
 * their own.
 */
#include "analysis/reflection/bichromatic_separation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "types/errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
const std::atomic<bool> kNoCancel{false};

struct TWave {
  double Omega;
  double K;
  double Amplitude;
  double Phase;
  bool Reflected;
};

// The first row is the gauge at x = 0, and row g lies at distances[g - 1]. An incident wave has
// phase Omega t - K x and a reflected one Omega t + K x, and this sign is what lets the analysis
// tell them apart.
TDynamicMatrix FlumeRecord(const std::vector<TWave>& waves, const TDynamicVector& distances,
                           double fs, int n) {
  TDynamicMatrix rows(distances.size() + 1, TDynamicVector(n, 0.0));
  for (std::size_t g = 0; g < rows.size(); ++g) {
    const double x = g == 0 ? 0.0 : distances[g - 1];
    for (int i = 0; i < n; ++i) {
      for (const auto& w : waves) {
        rows[g][i] +=
            w.Amplitude * std::cos(w.Omega * i / fs + (w.Reflected ? 1 : -1) * w.K * x + w.Phase);
      }
    }
  }
  return rows;
}

// Wave number from linear theory, so the test waves obey the same relation that a linear
// separation assumes.
double WaveNumber(double T, double h) { return 2 * kPi / LinearWaveLength(T, h); }

struct TCaseRun {
  TBichromaticSeparationResults R;
  int Reliability = 0;
  std::string Comments;
};

// Runs a linear analysis over the whole record with the output point at gauge 1, so the series can
// be compared with the input waves at x = 0.
TCaseRun Separate(const TDynamicMatrix& rows, const TDynamicVector& distances, double fs, double h,
                  double T1, double T2, int order) {
  TCaseRun run;
  AnalyseBichromaticWaveReflection(
      {0, false, order, static_cast<int>(rows[0].size()), fs, h, 0.0, 0.0, distances}, {T1, T2},
      rows, run.Reliability, run.Comments, run.R, kNoCancel);
  return run;
}

const double kH = 0.8, kT1 = 2.0, kT2 = 1.6;  // group period 8 s

// Both reflections are scaled by the same kr. With kr = 0.3 the reflected amplitudes are 0.012 and
// 0.009.
std::vector<TWave> Primaries(double kr) {
  const double w1 = 2 * kPi / kT1, w2 = 2 * kPi / kT2;
  const double k1 = WaveNumber(kT1, kH), k2 = WaveNumber(kT2, kH);
  return {{w1, k1, 0.04, 0.2, false},
          {w2, k2, 0.03, 1.0, false},
          {w1, k1, 0.04 * kr, 0.7, true},
          {w2, k2, 0.03 * kr, -0.5, true}};
}

TEST(BichromaticComponentPeriods, SumAndDifferenceComponents) {
  // Order 0 counts as 3 and gives eight periods. The group period is 1 / |1/2.2 - 1/2.0| = 22.
  const TDynamicVector p = BichromaticComponentPeriods(0, 2.0, 2.2);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_NEAR(p[3], 22.0, 1e-9);
  EXPECT_NEAR(p[2], 1.0 / (0.5 + 1 / 2.2), 1e-12);
  EXPECT_EQ(BichromaticComponentPeriods(1, 2.0, 2.2).size(), 2u);
  EXPECT_EQ(BichromaticComponentPeriods(2, 2.0, 2.2).size(), 4u);
}

TEST(AnalyseBichromaticWaveReflection, PrimariesAndBoundInteractionsPerComponent) {
  const double fs = 25.0;
  const TDynamicVector distances{0.35, 0.8, 1.4};
  const double k1 = WaveNumber(kT1, kH), k2 = WaveNumber(kT2, kH);
  const double w1 = 2 * kPi / kT1, w2 = 2 * kPi / kT2;
  std::vector<TWave> waves = Primaries(0.3);
  // Its wave number is k1 + k2, not that of a free wave at this frequency, which is what makes it
  // bound. The separation should leave nothing in the free part.
  waves.push_back({w1 + w2, k1 + k2, 0.003, 0.4, false});                         // bound sum
  waves.push_back({std::fabs(w2 - w1), std::fabs(k2 - k1), 0.002, -1.0, false});  // bound group
  // 80 s holds ten groups of 8 s, and both primary periods are whole numbers of samples, 50 and
  // 40.
  const int n = static_cast<int>(80 * fs);
  const TDynamicMatrix rows = FlumeRecord(waves, distances, fs, n);
  const TCaseRun run = Separate(rows, distances, fs, kH, kT1, kT2, 2);
  const auto& bi = run.R.AmpBoundIFreqDomain;
  ASSERT_EQ(bi.size(), 4u);
  // Primaries carry one amplitude per order, and interaction components carry just one.
  ASSERT_EQ(bi[0].size(), 2u);
  ASSERT_EQ(bi[2].size(), 1u);
  EXPECT_NEAR(bi[0][0], 0.04, 2e-4);
  EXPECT_NEAR(bi[1][0], 0.03, 2e-4);
  EXPECT_NEAR(run.R.AmpBoundRFreqDomain[0][0], 0.012, 2e-4);
  EXPECT_NEAR(run.R.AmpBoundRFreqDomain[1][0], 0.009, 2e-4);
  // Index 2 is the sum component and index 3 the difference.
  EXPECT_NEAR(bi[2][0], 0.003, 2e-4);
  EXPECT_NEAR(run.R.AmpFreeIFreqDomain[2][0], 0.0, 2e-4);
  EXPECT_NEAR(run.R.AmpTotalIFreqDomain[3][0], 0.002, 2e-4);
  ASSERT_EQ(run.R.EtaBoundIArray.size(), static_cast<std::size_t>(n));
  // The summed series rebuild the incident record at gauge 1.
  for (int t : {0, 333, 1500}) {
    // At gauge 1 x is 0, so the K x term drops out of the expected incident wave.
    double incident = 0.0;
    for (const auto& w : waves) {
      if (!w.Reflected) incident += w.Amplitude * std::cos(w.Omega * t / fs + w.Phase);
    }
    EXPECT_NEAR(run.R.EtaTotalI[t], incident, 5e-4);
  }
}

TEST(AnalyseBichromaticWaveReflection, ThreeGaugeCheckJudgesTheSummedBoundWave) {
  // Primaries reflected by 0.35; the last component (the group wave) is not reflected at all.
  const double fs = 25.0;
  // Two distances make three gauges, the number at which the reflection check applies.
  const TDynamicVector distances{0.4, 1.1};
  const double k1 = WaveNumber(kT1, kH), k2 = WaveNumber(kT2, kH);
  std::vector<TWave> waves = Primaries(0.35);
  // This group wave has no reflection. A check that looked at the last component alone would find
  // none, so the expected warning shows that the summed bound wave is judged.
  waves.push_back(
      {std::fabs(2 * kPi / kT2 - 2 * kPi / kT1), std::fabs(k2 - k1), 0.002, 0.0, false});
  const TDynamicMatrix rows = FlumeRecord(waves, distances, fs, static_cast<int>(80 * fs));
  const TCaseRun run = Separate(rows, distances, fs, kH, kT1, kT2, 2);
  EXPECT_NE(run.Comments.find(
                "Reflection is high and no bound reflected energy assumed (only 3 gauges)."),
            std::string::npos)
      << run.Comments;
  EXPECT_GE(run.Reliability, 1);
}

TEST(AnalyseBichromaticWaveReflection, CorrectLinearRecordGetsNoComment) {
  // Noise-free linear primaries reflected by 0.2 at well-spaced gauges: the interaction
  // components hold nothing, so none of their splits is worth a sentence, at any order.
  const double fs = 25.0;
  const TDynamicVector distances{0.35, 0.8, 1.4};
  const TDynamicMatrix rows = FlumeRecord(Primaries(0.2), distances, fs, static_cast<int>(80 * fs));
  // Order 0 must behave like 3, and a nonlinear run must stay as quiet as a linear one.
  for (int order : {1, 2, 3, 0}) {
    for (bool nonlinear : {false, true}) {
      SCOPED_TRACE(testing::Message() << "order " << order << (nonlinear ? " nonlinear" : ""));
      TCaseRun run;
      AnalyseBichromaticWaveReflection(
          {0, nonlinear, order, static_cast<int>(rows[0].size()), fs, kH, 0.0, 0.0, distances},
          {kT1, kT2}, rows, run.Reliability, run.Comments, run.R, kNoCancel);
      EXPECT_EQ(run.Comments, "");
      EXPECT_EQ(run.Reliability, 0);
      EXPECT_NEAR(run.R.AmpBoundRFreqDomain[0][0], 0.2 * 0.04, 2e-4);
    }
  }
}

TEST(AnalyseBichromaticWaveReflection, PrimaryAtHalfWaveLengthSpacingIsCritical) {
  // Gauges every half wave length of the second primary: its incident and reflected waves
  // cannot be told apart; the first primary's can.
  const double fs = 25.0, L2 = LinearWaveLength(kT2, kH);
  // Over half a wave length the incident phase changes by -pi and the reflected one by +pi. These
  // differ by a full turn, so both waves look alike at each of the gauges.
  const TDynamicVector distances{0.5 * L2, 1.0 * L2, 1.5 * L2};
  const TDynamicMatrix rows = FlumeRecord(Primaries(0.2), distances, fs, static_cast<int>(80 * fs));
  for (bool nonlinear : {false, true}) {
    SCOPED_TRACE(nonlinear ? "nonlinear" : "linear");
    TCaseRun run;
    // The nonlinear run takes the linear fallback here. It must finish and report the same
    // critical spacing, not throw.
    ASSERT_NO_THROW(AnalyseBichromaticWaveReflection(
        {0, nonlinear, 2, static_cast<int>(rows[0].size()), fs, kH, 0.0, 0.0, distances},
        {kT1, kT2}, rows, run.Reliability, run.Comments, run.R, kNoCancel));
    EXPECT_EQ(run.Reliability, 2);
    EXPECT_NE(run.Comments.find("Wave gauge spacings not configured for these wave periods, "
                                "incident and reflected waves cannot be told apart (condition "
                                "number infinite at component no. 2 order 1)"),
              std::string::npos)
        << run.Comments;
    // The first primary has a different wave length, so these gauges still separate it and it must
    // not be named.
    EXPECT_EQ(run.Comments.find("component no. 1 order 1"), std::string::npos) << run.Comments;
  }
}

TEST(AppendComponentFlagComments, OneSentencePerListOfOrders) {
  auto flags = [](std::vector<int> cannot, std::vector<int> partly, int orders) {
    // One element more than the orders, because index 0 is unused.
    TComponentFlags f{TDynamicVectorBoolean(orders + 1, 0), TDynamicVectorBoolean(orders + 1, 0),
                      orders};
    for (int n : cannot) f.CannotSeparate[n] = 1;
    for (int n : partly) f.PartlySeparated[n] = 1;
    return f;
  };
  struct TCase {
    std::vector<TComponentFlags> Flags;
    std::string Comments;
  } cases[] = {
      {{flags({}, {}, 3), flags({}, {}, 3), flags({}, {}, 1)}, ""},
      // Five interaction components partly separated in order 1: one sentence, not five.
      {{flags({}, {}, 3), flags({}, {}, 3), flags({}, {}, 1), flags({}, {1}, 1), flags({}, {1}, 1),
        flags({}, {1}, 1), flags({}, {1}, 1), flags({}, {1}, 1)},
       "Will not separate into all components for order 1 of component no. 4,5,6,7,8 due to "
       "unrealistic results."},
      {{flags({2}, {3}, 3), flags({}, {3}, 3), flags({1}, {}, 1), flags({1}, {1}, 1)},
       "Cannot separate bound/free for order 2 of component no. 1 due to long waves. Cannot "
       "separate bound/free for order 1 of component no. 3 due to long waves. Will not separate "
       "into all components for order 3 of component no. 1,2 due to unrealistic results. Will "
       "not separate into all components for order 1 of component no. 4 due to unrealistic "
       "results."},
  };
  // The last case also checks precedence: its fourth component has order 1 flagged both ways and
  // is named just in the partly separated sentence.
  for (const TCase& tc : cases) {
    std::string comments;
    AppendComponentFlagComments(tc.Flags, comments);
    EXPECT_EQ(comments, tc.Comments);
  }
}

TEST(RefineBichromaticPeriods, FindsThePeriodsOfANoiseFreeRecord) {
  const double fs = 25.0;
  const int n = 10000;  // 400 s: the resolution 1 / 400 Hz
  const TDynamicVector distances{0.35, 0.8, 1.4};
  const TDynamicMatrix rows = FlumeRecord(Primaries(0.2), distances, fs, n);
  const std::atomic<bool> cancel{false};
  struct TCase {
    double Off1, Off2;  // frequency errors of the estimates, in resolutions
  } cases[] = {{0.0, 0.0}, {0.2, -0.25}, {-0.28, 0.1}, {0.05, 0.05}};
  // The offsets stay inside the search reach of 0.3 resolutions. An offset of 0.2 is 0.0005 Hz and
  // starts the first period at about 1.998, from where it must return to 2.0.
  for (const TCase& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.Off1 << ", " << tc.Off2);
    double t1 = 1.0 / (1.0 / kT1 + tc.Off1 * fs / n), t2 = 1.0 / (1.0 / kT2 + tc.Off2 * fs / n);
    RefineBichromaticPeriods(rows, 4, n, fs, t1, t2, cancel);
    EXPECT_NEAR(t1, kT1, 2e-6);
    EXPECT_NEAR(t2, kT2, 2e-6);
  }
  // Periods too close to be fitted apart, or not positive, are kept.
  double t1 = 2.0, t2 = 2.001;
  RefineBichromaticPeriods(rows, 4, n, fs, t1, t2, cancel);
  EXPECT_EQ(t1, 2.0);
  EXPECT_EQ(t2, 2.001);
  // A zero period must be turned away before its reciprocal is formed.
  t1 = 0.0;
  t2 = 1.6;
  RefineBichromaticPeriods(rows, 4, n, fs, t1, t2, cancel);
  EXPECT_EQ(t1, 0.0);
}

TEST(AnalyseBichromaticWaveReflection, RefusedInputs) {
  // Three full rows are supplied in both cases, so neither refusal can come from missing or short
  // records.
  const TDynamicMatrix rows(3, TDynamicVector(400, 0.0));
  int rel = 0;
  std::string comments;
  TBichromaticSeparationResults r;
  // Caught by hand to check the message text. One distance means two gauges, below the minimum of
  // three.
  try {
    AnalyseBichromaticWaveReflection({0, false, 2, 400, 20.0, kH, 0.0, 0.0, {0.5}}, {2.0, 1.6},
                                     rows, rel, comments, r, kNoCancel);
    FAIL();
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "Minimum 3 probes for separation in bound and free superharmonics");
  }
  // Three gauges are enough here, so the equal periods are the reason for the refusal.
  EXPECT_THROW(AnalyseBichromaticWaveReflection({0, false, 2, 400, 20.0, kH, 0.0, 0.0, {0.5, 1.0}},
                                                {2.0, 2.0}, rows, rel, comments, r, kNoCancel),
               EMarelogError);
}

}  // namespace
