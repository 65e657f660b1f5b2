#include "analysis/reflection/separation_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Phases k x of gauges at the given distances (in wave lengths) on a flat bed, factors 1.
struct TFlatRow {
  TDynamicVector Phase, Amp;
  explicit TFlatRow(const std::vector<double>& xOverL) {
    for (double x : xOverL) {
      Phase.push_back(2 * kPi * x);
      Amp.push_back(1.0);
    }
  }
  int N() const { return static_cast<int>(Phase.size()); }
};

// Closed form on a flat bed with equal factors: the Gram matrix is [N S; conj(S) N] with
// S = sum e^(2 i k x_p), so the condition number is sqrt((N + |S|) / (N - |S|)).
double FlatCondition(const std::vector<double>& xOverL) {
  std::complex<double> s = 0.0;
  for (double x : xOverL) s += std::polar(1.0, 4 * kPi * x);
  const double n = static_cast<double>(xOverL.size());
  return std::sqrt((n + std::abs(s)) / (n - std::abs(s)));
}

TEST(IncidentReflectedCondition, MatchesTheClosedFormOfFlatRows) {
  const std::vector<std::vector<double>> rows = {
      {0.0, 0.25},              // two gauges a quarter wave length apart: orthogonal waves
      {0.0, 0.1},               // cot(0.1 pi)
      {0.0, 0.4},               // tan(0.4 pi)
      {0.0, 0.45},              // the limit the irregular analysis applies
      {0.0, 0.3, 0.75},         // an irregular three-gauge row
      {0.0, 0.495, 0.99},       // 1 % off half a wave length
      {0.0, 0.02, 0.05, 0.08},  // every spacing a small fraction of the wave length
      {0.0, 0.21, 0.55, 0.8, 1.3}};
  for (const auto& x : rows) {
    const TFlatRow r(x);
    SCOPED_TRACE(testing::Message() << r.N() << " gauges, last at " << x.back() << " L");
    const double c = IncidentReflectedCondition(r.Phase, r.Amp, r.Phase, r.Amp, r.N());
    EXPECT_NEAR(c, FlatCondition(x), 1e-9 * FlatCondition(x));
    if (x.size() == 2) {
      // Two gauges: |cot(k d / 2)| or its inverse, whichever is larger.
      const double half = kPi * x[1];
      EXPECT_NEAR(c, std::max(std::fabs(1 / std::tan(half)), std::fabs(std::tan(half))), 1e-9 * c);
    }
  }
  const TFlatRow quarter({0.0, 0.25});
  EXPECT_NEAR(IncidentReflectedCondition(quarter.Phase, quarter.Amp, quarter.Phase, quarter.Amp, 2),
              1.0, 1e-12);
}

TEST(IncidentReflectedCondition, ParallelColumnsAndUnequalFactors) {
  // Every spacing a whole half wave length: the two columns are parallel.
  const TFlatRow half({0.0, 0.5, 1.0, 1.5});
  EXPECT_GT(IncidentReflectedCondition(half.Phase, half.Amp, half.Phase, half.Amp, 4), 1e6);
  const TDynamicVector zero(4, 0.0);
  EXPECT_TRUE(std::isinf(IncidentReflectedCondition(half.Phase, zero, half.Phase, half.Amp, 4)));
  // Orthogonal columns of lengths^2 2 and 8: the condition number is sqrt(8 / 2).
  const TFlatRow quarter({0.0, 0.25});
  const TDynamicVector twice{2.0, 2.0};
  EXPECT_NEAR(IncidentReflectedCondition(quarter.Phase, quarter.Amp, quarter.Phase, twice, 2), 2.0,
              1e-12);
  // Scaling both columns alike changes nothing.
  const TFlatRow r({0.0, 0.13, 0.41});
  const TDynamicVector three(3, 3.0);
  EXPECT_NEAR(IncidentReflectedCondition(r.Phase, three, r.Phase, three, 3),
              IncidentReflectedCondition(r.Phase, r.Amp, r.Phase, r.Amp, 3), 1e-9);
}

TEST(SpacingConditionLevel, LimitsOfTwoGaugePairs) {
  // The limits are those of a pair 0.05 and 0.02 wave lengths off a half-wave-length multiple.
  EXPECT_NEAR(SpacingConditionWarningLimit(), 1 / std::tan(0.05 * kPi), 1e-12);
  EXPECT_NEAR(SpacingConditionCriticalLimit(), 1 / std::tan(0.02 * kPi), 1e-12);
  struct TCase {
    double XOverL;
    int Level;
  } cases[] = {{0.25, 0},  {0.06, 0}, {0.44, 0}, {0.04, 1}, {0.47, 1},
               {0.015, 2}, {0.49, 2}, {0.5, 2},  {1.0, 2}};
  for (const TCase& tc : cases) {
    const TFlatRow r({0.0, tc.XOverL});
    EXPECT_EQ(SpacingConditionLevel(IncidentReflectedCondition(r.Phase, r.Amp, r.Phase, r.Amp, 2)),
              tc.Level)
        << tc.XOverL;
  }
  EXPECT_EQ(SpacingConditionLevel(std::nan("")), 2);
  EXPECT_EQ(SpacingConditionLevel(HUGE_VAL), 2);
}

TEST(SpacingConditionCheck, SentencesPerLevel) {
  struct TCase {
    std::vector<TSpacingCondition> Items;
    int Level;
    std::string Comments;
  } cases[] = {
      {{{0, 1, 1.2}, {0, 2, 3.0}}, 0, ""},
      {{{0, 1, 8.25}},
       1,
       "Wave gauge spacings not optimal for this wave period (condition number "
       "8.25 at order 1)."},
      {{{0, 1, 39.04}, {0, 2, 7.0}, {0, 3, HUGE_VAL}},
       2,
       "Wave gauge spacings not configured for this wave period, incident and reflected waves "
       "cannot be told apart (condition number 39 at order 1, infinite at order 3). Wave gauge "
       "spacings not optimal for this wave period (condition number 7 at order 2)."},
      {{{1, 1, 20.0}, {2, 1, 1.5}, {3, 1, 6.5}},
       2,
       "Wave gauge spacings not configured for these wave periods, incident and reflected waves "
       "cannot be told apart (condition number 20 at component no. 1 order 1). Wave gauge "
       "spacings not optimal for these wave periods (condition number 6.5 at component no. 3 "
       "order 1)."},
  };
  for (const TCase& tc : cases) {
    int level = 0;
    std::string comments;
    SpacingConditionCheck(tc.Items, level, comments);
    EXPECT_EQ(level, tc.Level);
    EXPECT_EQ(comments, tc.Comments);
  }
}

}  // namespace
