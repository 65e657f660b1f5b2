/*
 * Checks the separation against synthetic records whose components are known in advance. Most
 * cases superpose cosine waves at the gauge positions, run the analysis through one wrapper and
 * compare heights, amplitudes, phases, the reliability level and the exact warning text with the
 * values put in. One case uses a stream-function wave to exercise the nonlinear passes, and
 * another compares the condition number with a closed form. The last tests call the warning
 * helpers and the nonlinear wave length and phase routines directly.
 */
#include "analysis/reflection/regular_separation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/reflection/nonlinear_regular.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/stream_function.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

constexpr double kPi = std::numbers::pi;
// A flag that stays false, for the runs that must go to the end.
const std::atomic<bool> kNoCancel{false};

// A wave component along a flat flume: amplitude a cos(w t -/+ k x + phase).
struct TWave {
  double Omega;
  // Given apart from Omega so that a test can build both kinds of second harmonic: a bound one has
  // 2w with 2k, a free one has 2w with the wave number of its own period.
  double K;
  double Amplitude;
  double Phase;
  bool Reflected;
};

// Row 0 is gauge 1 at x = 0 and row g is the gauge at distances[g - 1], the layout the analysis
// expects. The waves are simply added, so nothing interacts unless a test adds a bound harmonic
// itself.
TDynamicMatrix FlumeRecord(const std::vector<TWave>& waves, const TDynamicVector& distances,
                           double fs, int n) {
  TDynamicMatrix rows(distances.size() + 1, TDynamicVector(n, 0.0));
  for (std::size_t g = 0; g < rows.size(); ++g) {
    const double x = g == 0 ? 0.0 : distances[g - 1];
    for (int i = 0; i < n; ++i) {
      const double t = i / fs;
      for (const auto& w : waves) {
        // With the minus sign a crest moves towards larger x as t grows, which is the incident
        // direction; the plus sign reverses it.
        const double sign = w.Reflected ? 1.0 : -1.0;
        rows[g][i] += w.Amplitude * std::cos(w.Omega * t + sign * w.K * x + w.Phase);
      }
    }
  }
  return rows;
}

double WaveNumber(double T, double h) { return 2 * kPi / LinearWaveLength(T, h); }

// Second-order Stokes bound amplitude of a wave of amplitude a.
double StokesSecondOrder(double a, double k, double h) {
  const double kh = k * h;
  // In deep water the hyperbolic factor tends to 2, which leaves the familiar k a^2 / 2. The depth
  // must be positive, as sinh(0) would divide by zero.
  return k * a * a / 4.0 * std::cosh(kh) * (2.0 + std::cosh(2 * kh)) / std::pow(std::sinh(kh), 3);
}

// Collects the outputs of one run. Reliability starts at 0 so that the level found is the one the
// analysis raised.
struct TRun {
  TRegularSeparationResults R;
  int Reliability = 0;
  std::string Comments;
};

// Runs the analysis on a flat bed over the full length of the first row. The braced list fills
// TRegularSeparationInput by position, so it has to follow the order of that struct's fields; the
// 0.0 after h is the slope.
TRun Separate(const TDynamicMatrix& rows, const TDynamicVector& distances, double fs, double h,
              double T, int order, bool nonlinear, double xOut = 0.0, int uOrQ = 0) {
  TRun run;
  AnalyseRegularWaveReflection(
      {uOrQ, nonlinear, order, static_cast<int>(rows[0].size()), fs, h, 0.0, xOut, distances}, T,
      rows, run.Reliability, run.Comments, run.R, kNoCancel);
  return run;
}

TEST(AnalyseRegularWaveReflection, LinearWavesGiveHeightsAndReflectionAtThreeAndFourGauges) {
  // 3000 samples at 50 Hz are 60 s, or 30 whole periods, so the harmonics are measured without a
  // partial period and the short-record warnings stay silent.
  const double fs = 50.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  for (const TDynamicVector& distances :
       {TDynamicVector{0.4, 1.1}, TDynamicVector{0.4, 1.1, 1.7}}) {
    const TDynamicMatrix rows =
        FlumeRecord({{w, k, 0.05, 0.3, false}, {w, k, 0.015, 1.2, true}}, distances, fs, 3000);
    const TRun run = Separate(rows, distances, fs, h, T, 1, false);
    // A height is twice the amplitude for a single cosine: 0.05 gives 0.10, 0.015 gives 0.03, and
    // their ratio is the reflection of 0.3.
    EXPECT_NEAR(run.R.Hbound_I, 0.10, 1e-4);
    EXPECT_NEAR(run.R.Hbound_R, 0.03, 1e-4);
    EXPECT_NEAR(run.R.Htotal_R / run.R.Htotal_I, 0.3, 1e-3);
    EXPECT_NEAR(run.R.Hfree_I, 0.0, 1e-9);
    ASSERT_EQ(run.R.AmpBoundIFreqDomain.size(), 1u);
    EXPECT_NEAR(run.R.AmpBoundIFreqDomain[0], 0.05, 5e-5);
    // The profile starts at the phase of the incident wave at gauge 1.
    EXPECT_NEAR(run.R.EtaBoundIArray[0], 0.05 * std::cos(0.3), 1e-4);
    // The conditional avoids indexing an empty spectrum. An exact record leaves practically
    // nothing in the residuals.
    EXPECT_LT(run.R.SpecErrorFreqDomain.empty() ? 0.0 : run.R.SpecErrorFreqDomain[10], 1e-10);
    // Two distances plus the implied gauge 1 make three gauges.
    if (distances.size() == 1 + 1) {
      // Three gauges: a reflection of 0.3 is "high" with no bound reflected energy assumed.
      EXPECT_NE(run.Comments.find("Reflection is high and no bound reflected energy assumed"),
                std::string::npos);
    } else {
      EXPECT_EQ(run.Comments.find("(only 3 gauges)"), std::string::npos);
    }
  }
}

TEST(AnalyseRegularWaveReflection, OutputPointCarriesTheIncidentPhase) {
  const double fs = 50.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  const TDynamicVector distances{0.4, 1.1, 1.7};
  const TDynamicMatrix rows =
      FlumeRecord({{w, k, 0.05, 0.3, false}, {w, k, 0.015, 1.2, true}}, distances, fs, 3000);
  // Gauge 3 at 1.1 is 0.2 away and gauge 4 at 1.7 is 0.4 away, so the output point is neither a
  // gauge nor the origin and a phase shift from the reference gauge is needed.
  const double x = 1.3;  // between gauges 3 and 4, nearest to gauge 3
  const TRun run = Separate(rows, distances, fs, h, T, 1, false, x);
  // The incident phase falls by k x and the reflected one grows by it. A swapped sign would leave
  // the heights right, so it is the profile's first value that reveals it.
  EXPECT_NEAR(run.R.EtaBoundIArray[0], 0.05 * std::cos(0.3 - k * x), 1e-4);
  EXPECT_NEAR(run.R.EtaBoundRArray[0], 0.015 * std::cos(1.2 + k * x), 1e-4);
}

TEST(AnalyseRegularWaveReflection, BoundAndFreeSecondHarmonicsComeApart) {
  const double fs = 50.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h), k2 = WaveNumber(T / 2, h);
  // Bound and free second harmonics share the frequency 2w and differ in wave number alone, so no
  // single gauge can tell them apart; the spacing does.
  const double a = 0.05, bound = StokesSecondOrder(a, k, h), free = 0.003;
  const TDynamicVector distances{0.35, 0.8, 1.4};
  const TDynamicMatrix rows = FlumeRecord({{w, k, a, 0.0, false},
                                           {2 * w, 2 * k, bound, 0.0, false},
                                           {2 * w, k2, free, 0.9, false},
                                           {w, k, 0.01, 0.5, true}},
                                          distances, fs, 3000);
  const TRun run = Separate(rows, distances, fs, h, T, 2, false);
  ASSERT_EQ(run.R.AmpBoundIFreqDomain.size(), 2u);
  EXPECT_NEAR(run.R.AmpBoundIFreqDomain[1], bound, 1e-4);
  EXPECT_NEAR(run.R.AmpFreeIFreqDomain[1], free, 1e-4);
  EXPECT_NEAR(run.R.AmpBoundIFreqDomain[0], a, 1e-4);
  EXPECT_NEAR(run.R.AmpBoundRFreqDomain[0], 0.01, 1e-4);
  // Free over bound 0.7 and free over the first order 0.06: warned as high free energy.
  EXPECT_NE(run.Comments.find("Free incident energy is high at order 2, check that all inputs "
                              "are correct and signal part analysed is stationary."),
            std::string::npos)
      << run.Comments;
}

// One distance means two gauges. The zero records do not matter, since the number of gauges is
// checked before the records.
TEST(AnalyseRegularWaveReflection, TwoGaugesAreRefused) {
  const TDynamicVector distances{0.5};
  const TDynamicMatrix rows(2, TDynamicVector(500, 0.0));
  try {
    Separate(rows, distances, 50.0, 0.8, 2.0, 3, false);
    FAIL() << "no exception";
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "Minimum 3 probes for separation in bound and free superharmonics");
  }
}

// The incident wave is steep enough to need nonlinear wave lengths, and order 0 makes the analysis
// find the number of orders itself. A small linear wave is added as the reflection.
TEST(AnalyseRegularWaveReflection, NonlinearPassesRecoverAStreamFunctionWave) {
  const double fs = 40.0, T = 2.0, h = 0.6, H = 0.12;
  TStreamFunctionSolution sf;
  StreamFunctionSolve({20, 0, H, T, h, 0.0, 0.0}, sf);
  ASSERT_FALSE(sf.Failed);
  const double L = sf.L, c = sf.c;
  const TDynamicVector& ef = sf.EtaFourier;
  const TDynamicVector distances{0.45, 1.0, 1.6};
  const int n = 2400;
  TDynamicMatrix rows(4, TDynamicVector(n));
  const double kr = WaveNumber(T, h);
  for (int g = 0; g < 4; ++g) {
    const double x = g == 0 ? 0.0 : distances[g - 1];
    for (int i = 0; i < n; ++i) {
      const double t = i / fs;
      // The reflected part has amplitude 0.01, hence the expected height of 0.02 below.
      rows[g][i] = StreamFunctionEta(ef, 20, 0.0, 2 * kPi / L, c, x, 0.0, t) +
                   0.01 * std::cos(2 * kPi / T * t + kr * x);
    }
  }
  const TRun run = Separate(rows, distances, fs, h, T, 0, true);
  // Tolerances are relative, 3 % on the incident and 10 % on the reflected height, wider than in
  // the linear tests because heights and wave lengths are found by repeated passes.
  EXPECT_NEAR(run.R.Hbound_I, H, 0.03 * H);
  EXPECT_NEAR(run.R.Hbound_R, 0.02, 0.1 * 0.02);
  EXPECT_LT(run.R.Hfree_I, 0.1 * H);
  // At least orders 2 and 3 must survive the cut at 0.1 % of the first amplitude.
  EXPECT_GE(run.R.AmpBoundIFreqDomain.size(), 3u);
}

TEST(AnalyseRegularWaveReflection, CommentTexts) {
  const double fs = 20.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  const TDynamicVector distances{0.4, 1.1, 1.7};
  struct TCase {
    double Seconds;
    int Level;
    std::string Text;
  };
  // With T = 2 s, 8 s are four periods, between the limits of three and five, and 4 s are two
  // periods, below both.
  const TCase cases[] = {
      {8.0, 1, "Time series is recommended to include minimum 5 wave periods."},
      {4.0, 2, "Time series too short (less than 3 periods)."},
  };
  for (const auto& tc : cases) {
    const TDynamicMatrix rows =
        FlumeRecord({{w, k, 0.05, 0.3, false}}, distances, fs, static_cast<int>(tc.Seconds * fs));
    const TRun run = Separate(rows, distances, fs, h, T, 2, false);
    EXPECT_EQ(run.Reliability, tc.Level);
    // Comparing the whole string also proves that no other check added a sentence.
    EXPECT_EQ(run.Comments, tc.Text);
  }
}

// The second harmonic is bound (2w, 2k) and order 2 is the last one separated, so its amplitude
// over the first is the aN/a1 under test. A ratio of 0.02 means 0.001 beside 0.05.
TEST(AnalyseRegularWaveReflection, OrderCheckLevels) {
  const double fs = 25.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  const TDynamicVector distances{0.35, 0.8, 1.4};
  struct TCase {
    double Ratio;
    int Level;
    std::string Text;
  };
  const TCase cases[] = {{0.01, 0, ""},
                         {0.02, 1, "Order (N=2) is not large enough as aN/a1 = 0.020."},
                         {0.06, 2, "Order (N=2) is not large enough as aN/a1 = 0.060."}};
  for (const auto& tc : cases) {
    const TDynamicMatrix rows =
        FlumeRecord({{w, k, 0.05, 0.0, false}, {2 * w, 2 * k, 0.05 * tc.Ratio, 0.3, false}},
                    distances, fs, 1500);
    const TRun run = Separate(rows, distances, fs, h, T, 2, false);
    EXPECT_EQ(run.Reliability, tc.Level) << run.Comments;
    EXPECT_EQ(run.Comments, tc.Text);
  }
}

// The cases cover both ways to the second harmonic: with Order 1 it is measured separately, and
// with Order 0 the automatic choice cuts to one order and the coefficient already measured is
// used.
TEST(AnalyseRegularWaveReflection, OrderOneIsJudgedByTheMeasuredSecondHarmonic) {
  // With one order aN/a1 is 1 by definition; the second harmonic the gauges see tells whether
  // order 1 is enough. A linear wave gets no order comment, whether the order is 1 or found.
  const double fs = 25.0, T = 2.0, h = 0.8;
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  const TDynamicVector distances{0.35, 0.8, 1.4};
  struct TCase {
    int Order;
    double Ratio;
    int Level;
    std::string Text;
  };
  const TCase cases[] = {{1, 0.0, 0, ""},
                         {0, 0.0, 0, ""},
                         {1, 0.01, 0, ""},
                         {1, 0.02, 1, "Order (N=1) is not large enough as a2/a1 = 0.020."},
                         {1, 0.06, 2, "Order (N=1) is not large enough as a2/a1 = 0.060."}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << "order " << tc.Order << " a2/a1 " << tc.Ratio);
    const TDynamicMatrix rows =
        FlumeRecord({{w, k, 0.05, 0.0, false}, {2 * w, 2 * k, 0.05 * tc.Ratio, 0.3, false}},
                    distances, fs, 1500);
    const TRun run = Separate(rows, distances, fs, h, T, tc.Order, false);
    // The residual check cannot upset these levels. At a ratio of 0.02 the harmonic left out has
    // amplitude 0.001, four standard deviations are about 0.0028 and the error ratio is 0.028,
    // level 1. At 0.01 it is 0.014, below the limit of 0.02.
    EXPECT_EQ(run.Reliability, tc.Level) << run.Comments;
    if (tc.Text.empty()) {
      EXPECT_EQ(run.Comments, "");
    } else {
      // The second harmonic left out also stays in the residuals (the error/noise check).
      EXPECT_EQ(run.Comments.rfind(tc.Text, 0), 0u) << run.Comments;
    }
    EXPECT_NEAR(run.R.Hbound_I, 0.1, 1e-4);
  }
}

// Incident and reflected (Kr 0.2) linear waves at gauges spaced by a fraction of the wave length:
// the reported condition number is the closed form of the flat-bed system, the grade follows it,
// and a well-spaced row gets exact results and no comment at all.
TEST(AnalyseRegularWaveReflection, GaugeSpacingGradedByTheConditionOfTheSystem) {
  // Spacings are listed as fractions of L and scaled below, so a case stays at its intended
  // condition if T or h is changed.
  const double fs = 50.0, T = 2.0, h = 0.8, L = LinearWaveLength(T, h);
  const double w = 2 * kPi / T, k = WaveNumber(T, h);
  struct TCase {
    std::vector<double> XOverL;  // gauges 2.. in wave lengths from gauge 1
    bool Nonlinear;
  };
  const TCase cases[] = {
      {{0.5, 1.0}, false},         {{0.5, 1.0, 1.5}, false},      {{0.5, 1.0, 1.5}, true},
      {{0.495, 0.99}, false},      {{0.495, 0.99, 1.485}, false}, {{0.48, 0.96}, false},
      {{0.25, 0.5}, false},        {{0.25, 0.5, 0.75}, false},    {{0.13, 0.36, 0.61}, false},
      {{0.02, 0.05, 0.08}, false}, {{0.13, 0.36, 0.61}, true},
  };
  for (const TCase& tc : cases) {
    TDynamicVector distances;
    std::complex<double> s = 1.0;
    for (double x : tc.XOverL) {
      distances.push_back(x * L);
      // Each gauge adds a unit vector turned by 2 k x, the phase between incident and reflected
      // wave at that gauge. At half a wave length it makes a full turn.
      s += std::polar(1.0, 4 * kPi * x);
    }
    const double n = static_cast<double>(distances.size() + 1);
    // Spacings 0.25 and 0.5 give s = 1 - 1 + 1 = 1 and a condition of sqrt(4 / 2) = 1.41. With 0.5
    // and 1.0 all vectors align, |s| reaches n and the denominator vanishes.
    const double condition = std::sqrt((n + std::abs(s)) / (n - std::abs(s)));
    SCOPED_TRACE(testing::Message()
                 << distances.size() + 1 << " gauges, spacing " << tc.XOverL[0] << " L"
                 << (tc.Nonlinear ? ", nonlinear" : "") << ", condition number " << condition);
    const TDynamicMatrix rows =
        FlumeRecord({{w, k, 0.05, 0.3, false}, {w, k, 0.01, 1.2, true}}, distances, fs, 3000);
    // The limits are about 15.9 and 6.3. Spacing 0.48 and 0.96 gives 9.7, a warning; 0.495 and
    // 0.99 gives 39, a refusal. The negated comparison also counts NaN as critical, which arises
    // when rounding lifts |s| slightly above n.
    const bool critical = !(condition <= 1 / std::tan(0.02 * kPi));
    const bool warning = condition > 1 / std::tan(0.05 * kPi);
    if (critical) {
      // The primary wave cannot be separated: no heights, the reason instead (the record here
      // is exact, a measured one is not: half a wave length gave an incident height 57 % off).
      try {
        Separate(rows, distances, fs, h, T, 0, tc.Nonlinear);
        ADD_FAILURE() << "separated at a singular spacing";
      } catch (const EMarelogError& e) {
        const std::string text = e.what();
        EXPECT_TRUE(
            text.starts_with("Wave gauge spacings not configured for this wave period: "
                             "incident and reflected waves cannot be told apart"))
            << text;
        std::string lies;
        for (double x : tc.XOverL) lies += (lies.empty() ? "" : ", ") + FloatToStrGeneral(x, 3);
        EXPECT_NE(text.find(" lie " + lies + " linear wave lengths (L = "), std::string::npos)
            << text;
        // Near a truly singular spacing the number is decided by rounding, so it is compared just
        // below 1e6.
        if (!tc.Nonlinear && condition < 1e6)
          EXPECT_NE(text.find("(condition number " + FloatToStrGeneral(condition, 3) +
                              " at order 1, above 15.9)"),
                    std::string::npos)
              << text;
      }
      // A refused case has no run to inspect.
      continue;
    }
    TRun run;
    ASSERT_NO_THROW(run = Separate(rows, distances, fs, h, T, 0, tc.Nonlinear));
    const std::size_t configured = run.Comments.find("Wave gauge spacings not configured");
    const std::size_t optimal = run.Comments.find("Wave gauge spacings not optimal");
    if (warning) {
      EXPECT_GE(run.Reliability, 1);
      EXPECT_EQ(configured, std::string::npos) << run.Comments;
      EXPECT_NE(optimal, std::string::npos) << run.Comments;
    } else {
      EXPECT_EQ(run.Reliability, 0) << run.Comments;
      EXPECT_EQ(run.Comments, "");
      // Exact heights are asked of the linear runs alone, because the record is built with the
      // linear wave number.
      if (!tc.Nonlinear) {
        EXPECT_NEAR(run.R.Htotal_I, 0.1, 1e-4);
        EXPECT_NEAR(run.R.Htotal_R / run.R.Htotal_I, 0.2, 1e-3);
      }
    }
    if (warning && !tc.Nonlinear && condition < 1e6) {
      EXPECT_NE(run.Comments.find("(condition number " + FloatToStrGeneral(condition, 3) +
                                  " at order 1)"),
                std::string::npos)
          << run.Comments;
    }
  }
}

// The flag is set before the call, yet the analysis must come back without an exception and with
// arrays a caller can read. The spacing refusal is skipped when cancelled, so an unfinished
// condition number cannot trigger it.
TEST(AnalyseRegularWaveReflection, CancelReturnsWithSizedResults) {
  const double fs = 25.0, T = 2.0, h = 0.8;
  const TDynamicVector distances{0.35, 0.8, 1.4};
  const TDynamicMatrix rows =
      FlumeRecord({{2 * kPi / T, WaveNumber(T, h), 0.05, 0.0, false}}, distances, fs, 1500);
  const std::atomic<bool> cancel{true};
  TRegularSeparationResults r;
  int rel = 0;
  std::string comments;
  AnalyseRegularWaveReflection({0, true, 0, 1500, fs, h, 0.02, 0.0, distances}, T, rows, rel,
                               comments, r, cancel);
  EXPECT_EQ(r.EtaBoundIArray.size(), 1000u);
  EXPECT_FALSE(r.AmpBoundIFreqDomain.empty());
}

TEST(ErrorNoiseCheck, OneSentenceOpenedByTheFirstFlaggedGauge) {
  // Gauge 1 above normal (4 sd / H = 0.04), gauge 2 clean, gauge 3 high (0.2).
  const int n = 1000;
  TDynamicMatrix res(3, TDynamicVector(n, 0.0));
  // Alternating signs give a mean of zero and a standard deviation equal to the amplitude.
  for (int i = 0; i < n; ++i) {
    const double s = (i % 2 == 0) ? 1.0 : -1.0;
    res[0][i] = 0.001 * s;  // sd 0.001
    res[2][i] = 0.005 * s;  // sd 0.005
  }
  int rel = 0;
  std::string comments;
  ErrorNoiseCheck(res, n, 0.1, rel, comments);
  // Gauge 3 alone brings the level to 2, while the sentence keeps the milder wording chosen by
  // gauge 1.
  EXPECT_EQ(rel, 2);
  EXPECT_EQ(comments,
            "Error/noise energy is above normal for gauge 1,3, check that all inputs are correct "
            "and signal part analysed is stationary.");
}

TEST(AppendSeparationFlagComments, ListsJoinedByCommas) {
  // Element 0 is a placeholder, as orders count from 1. Order 4 is set in both arrays and must
  // appear in the list of partly separated orders alone.
  TDynamicVectorBoolean cannot{0, 0, 1, 0, 1}, partly{0, 0, 0, 1, 1};
  std::string comments;
  AppendSeparationFlagComments(cannot, partly, 4, comments);
  EXPECT_EQ(comments,
            "Cannot separate bound/free for order 2 due to long waves. Will not separate into all "
            "components for order 3,4 due to unrealistic results.");
}

// At a height of 1 mm nonlinear effects vanish, so both settings of uOrQ must agree with linear
// theory to 0.5 %. Starting reduced at true shows that the call clears it.
TEST(NonlinearWaveLength, MatchesLinearTheoryForSmallWaves) {
  for (int uOrQ : {0, 1}) {
    double L = 0.0;
    bool reduced = true;
    NonlinearWaveLengthAndCurrent(uOrQ, 0.001, 2.0, 0.8, L, reduced);
    EXPECT_FALSE(reduced);
    EXPECT_NEAR(L, LinearWaveLength(2.0, 0.8), 0.005 * L);
  }
}

// A height of 5 m in 0.8 m of water has no solution, so the search must end with the exception
// rather than a wave length.
TEST(NonlinearWaveLength, WaveBeyondBreakingFailsWithinTheBound) {
  double L = 0.0;
  bool reduced = false;
  try {
    NonlinearWaveLengthAndCurrent(1, 5.0, 2.0, 0.8, L, reduced);
    FAIL() << "no exception";
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "Nonlinear wave length not found.");
  }
}

TEST(CalcNonlinearGaugePhases, FlatBedPhasesAreTwoPiXOverL) {
  const TDynamicVector distances{0.5, 1.25};
  TDynamicVector phase;
  bool reduced = true;
  // The output point is given as an offset of -0.25 from the gauge with index 2, at 1.25, and so
  // lies at 1.0. Its phase follows those of the three gauges, which makes four entries.
  CalcNonlinearGaugePhases({0, 2.0, 0.1}, true, 4.0, {0.8, 0.0, 3, distances}, -0.25, 2, phase,
                           reduced, kNoCancel);
  ASSERT_EQ(phase.size(), 4u);
  EXPECT_FALSE(reduced);
  EXPECT_NEAR(phase[0], 0.0, 1e-15);
  EXPECT_NEAR(phase[1], 2 * kPi * 0.5 / 4.0, 1e-12);
  EXPECT_NEAR(phase[2], 2 * kPi * 1.25 / 4.0, 1e-12);
  EXPECT_NEAR(phase[3], 2 * kPi * 1.0 / 4.0, 1e-12);
  TDynamicMatrix coef;
  CalcNonlinearAmplitudeFactors(3, {0, 2.0, 0.1}, {0.8, 0.0, 3, distances}, 1.0, coef, reduced,
                                kNoCancel);
  // Without a slope there is no shoaling, so the amplitude factors must be exactly 1 for all
  // orders and positions.
  for (const auto& row : coef) {
    for (double v : row) EXPECT_EQ(v, 1.0);
  }
}

TEST(CalcNonlinearGaugePhases, LinearSlopeFollowsTheLocalDepth) {
  // Without a height the phases on a slope integrate the linear wave number at mid-steps.
  const TDynamicVector distances{2.0};
  TDynamicVector phase;
  bool reduced = false;
  CalcNonlinearGaugePhases({0, 2.0, 0.0}, true, 1.0, {1.0, 0.05, 2, distances}, 0.0, 0, phase,
                           reduced, kNoCancel);
  double expected = 0.0;
  // Ten steps of 0.2 m cover the 2 m to gauge 2, sampled at 0.1, 0.3 up to 1.9 m. The depth at
  // those points falls from 0.995 to 0.905 m.
  for (int s = 0; s < 10; ++s)
    expected += 2 * kPi / LinearWaveLength(2.0, 1.0 - (0.1 + 0.2 * s) * 0.05) * 0.2;
  EXPECT_NEAR(phase[1], expected, 1e-12);
  // Shallower water shortens the wave, so the phase must exceed the one for a constant depth of 1
  // m. A slope applied with the wrong sign would fail here.
  EXPECT_GT(phase[1], 2 * kPi * 2.0 / LinearWaveLength(2.0, 1.0));
}

}  // namespace
