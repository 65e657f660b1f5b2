/*
 * Grades how well a row of gauges separates two opposing waves and words the warnings that follow.
 * IncidentReflectedCondition reduces the two-column system to a 2 x 2 Gram matrix and takes the
 * condition number from its eigenvalues. Callers carry that number in a TSpacingCondition to
 * SpacingConditionCheck, which grades it with SpacingConditionLevel and appends at most one
 * sentence per level.
 */
#include "analysis/reflection/separation_condition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/signal_checks.h"
#include "types/number_text.h"

double IncidentReflectedCondition(const TDynamicVector& PhaseInc, const TDynamicVector& AmpInc,
                                  const TDynamicVector& PhaseRefl, const TDynamicVector& AmpRefl,
                                  int N) {
  // Gram matrix [alpha beta; conj(beta) gamma] of the columns a_p and b_p:
  // beta = sum conj(a_p) b_p = sum AmpInc AmpRefl e^(i (PhaseInc + PhaseRefl)).
  double alpha = 0.0, gamma = 0.0, betaRe = 0.0, betaIm = 0.0;
  for (int p = 0; p < N; ++p) {
    const double ai = AmpInc[p], ar = AmpRefl[p];
    alpha += ai * ai;
    gamma += ar * ar;
    const double s = PhaseInc[p] + PhaseRefl[p];
    betaRe += ai * ar * std::cos(s);
    betaIm += ai * ar * std::sin(s);
  }
  const double beta2 = betaRe * betaRe + betaIm * betaIm;
  const double half = 0.5 * (alpha - gamma);
  // Larger eigenvalue in closed form, the mean of the diagonal plus a radius. Two unit gauges a
  // quarter wave length apart give alpha = gamma = 2 and beta = 0, so upper = lower = 2 and the
  // result is 1.
  const double upper = 0.5 * (alpha + gamma) + std::sqrt(half * half + beta2);
  // The smaller eigenvalue from the determinant, which keeps its precision when the columns are
  // nearly parallel.
  const double det = alpha * gamma - beta2;
  // Rounding can leave det at or just below zero for parallel columns; the negated tests also turn
  // NaN into infinity.
  if (!(upper > 0.0) || !(det > 0.0)) return HUGE_VAL;
  const double lower = det / upper;
  const double c = std::sqrt(upper / lower);
  return std::isfinite(c) ? c : HUGE_VAL;
}

double SpacingConditionWarningLimit() {
  // cot(0.05 pi), about 6.31; the critical limit below is about 15.9.
  static const double limit = 1.0 / std::tan(0.05 * std::numbers::pi);
  return limit;
}

double SpacingConditionCriticalLimit() {
  static const double limit = 1.0 / std::tan(0.02 * std::numbers::pi);
  return limit;
}

int SpacingConditionLevel(double Condition) {
  // Negated so that NaN, which fails every ordered comparison, lands in level 2.
  if (!(Condition <= SpacingConditionCriticalLimit())) return 2;
  if (Condition > SpacingConditionWarningLimit()) return 1;
  return 0;
}

namespace {

std::string ConditionText(double c) {
  return std::isfinite(c) && c < 1e15 ? FloatToStrGeneral(c, 3) : std::string("infinite");
}

}  // namespace

void SpacingConditionCheck(const std::vector<TSpacingCondition>& Items, int& Reliability,
                           std::string& Comments) {
  // A single item with a component number switches all sentences to the plural wording.
  const bool bichromatic =
      std::any_of(Items.begin(), Items.end(), [](const auto& i) { return i.Component > 0; });
  for (int level = 2; level >= 1; --level) {
    std::string list;
    for (const TSpacingCondition& i : Items) {
      if (SpacingConditionLevel(i.Condition) != level) continue;
      if (!list.empty()) list += ", ";
      list += ConditionText(i.Condition) + " at ";
      if (i.Component > 0) list += "component no. " + IntToStr(i.Component) + " ";
      list += "order " + IntToStr(i.Order);
    }
    if (list.empty()) continue;
    // Taking the maximum keeps a worse level the caller already holds.
    Reliability = std::max(Reliability, level);
    const std::string periods = bichromatic ? "these wave periods" : "this wave period";
    AppendComment(level == 2 ? "Wave gauge spacings not configured for " + periods +
                                   ", incident and reflected waves cannot be told apart "
                                   "(condition number " +
                                   list + ")."
                             : "Wave gauge spacings not optimal for " + periods +
                                   " (condition number " + list + ").",
                  Comments);
  }
}
