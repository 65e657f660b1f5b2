/*
 * Checks the grading rules by table: the rows start from an acceptable set of energy sums, change
 * a few of them and state the exact level and text expected. A second test covers the two sums
 * that must be positive before a ratio can be formed.
 */
#include "analysis/reflection/irregular_warnings.h"

#include <gtest/gtest.h>

#include "types/errors.h"

namespace {

// The defaults trip no rule: W / A is 3, above 0.8 * 3 = 2.4, and the judged energies are 0.
// Designated initialisers in the table must follow this declaration order.
struct TSums {
  bool nonLinear = false;
  int n = 3;
  double A = 1.0, U = 0.0, SI = 0.0, SR = 0.0, EI = 1.0, EC = 0.0, EH = 1.0, EE = 0.0, W = 3.0;
};

struct TWarningCase {
  const char* name;
  TSums sums;
  int level;
  const char* comments;
};

// The rows at exactly 0.15 and 0.05 pin the strict comparisons: a value on the limit falls to the
// milder result.
TEST(CheckIrregularSeparationReliability, RuleTable) {
  const TWarningCase cases[] = {
      {"all acceptable", {}, 0, ""},
      {"three gauges W/A below 0.75",
       {.W = 0.74},
       2,
       "Wave gauge spacings not configured for this sea state."},
      {"three gauges W/A below 2.4",
       {.W = 2.39},
       1,
       "Wave gauge spacings not optimal for this sea state."},
      {"U/A exactly 0.15",
       {.U = 0.15},
       1,
       "Separation algorithm produced unreliable estimates for a large fraction of the energy."},
      {"U/A exactly 0.05", {.U = 0.05}, 0, ""},
      {"critical spacing then warning keeps 2",
       {.U = 0.1, .W = 0.5},
       2,
       "Wave gauge spacings not configured for this sea state. Separation algorithm produced "
       "unreliable estimates for a large fraction of the energy."},
      {"nonlinear SI/EH 0.5 but SI/A 0.02",
       {.nonLinear = true, .SI = 0.02, .EH = 0.04},
       1,
       "Bound/free separation not performed for a large fraction of the incident energy as "
       "results are unreliable."},
      {"cross mode not performed",
       {.SI = 0.2},
       2,
       "Cross mode separation not performed for a very large fraction of the energy as results "
       "are unreliable (check gauge spacings are as recommended)."},
      {"EC/EI 0.1", {.EC = 0.1}, 2, "Cross modes are very significant (Cc = 31.6%)."},
      {"EC/EI 0.02", {.EC = 0.02}, 1, "Cross modes are significant (Cc = 14.1%)."},
      {"error high",
       {.EE = 0.07},
       2,
       "Error/noise energy is high, check that all inputs are correct."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSums& s = c.sums;
    // Stale values in both outputs show that they are replaced, even by the row where no rule
    // fires.
    std::int32_t level = 7;
    std::string comments = "old text";
    CheckIrregularSeparationReliability(
        s.nonLinear, s.n, {s.A, s.U, s.SI, s.SR, s.EI, s.EC, s.EH, s.EE, s.W}, level, comments);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(comments, c.comments);
  }
}

TEST(CheckIrregularSeparationReliability, NothingSeparatedIsAnError) {
  std::int32_t level = 0;
  std::string comments;
  // A and EI are zeroed one at a time, so each guard has to throw by itself.
  EXPECT_THROW(
      CheckIrregularSeparationReliability(false, 3, {.A = 0.0, .EI = 1.0}, level, comments),
      EMarelogError);
  EXPECT_THROW(
      CheckIrregularSeparationReliability(false, 3, {.A = 1.0, .EI = 0.0}, level, comments),
      EMarelogError);
}

}  // namespace
