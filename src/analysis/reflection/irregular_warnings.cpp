/*
 * Grades a finished separation by comparing ratios of its energy sums with fixed limits. The rules
 * go through Judge, which adds at most one sentence per rule and lifts the level through Raise, so
 * the worst finding sets the level while the sentences collect in rule order. The denominators A
 * and EI are checked first, in a form that also rejects NaN; on such input the function throws
 * with the level at 0 and the text empty.
 */
#include "analysis/reflection/irregular_warnings.h"

#include <cmath>

#include "numeric/signal_checks.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Never lowers the level, so a warning found after a critical result leaves it at 2.
void Raise(std::int32_t& reliability, int level) {
  if (level > reliability) reliability = level;
}

// One test: the critical sentence when critical holds, else the warning when warning holds.
void Judge(bool critical, bool warning, const std::string& criticalText,
           const std::string& warningText, std::int32_t& reliability, std::string& comments) {
  if (critical) {
    Raise(reliability, 2);
    AppendComment(criticalText, comments);
  } else if (warning) {
    Raise(reliability, 1);
    AppendComment(warningText, comments);
  }
}

}  // namespace

void CheckIrregularSeparationReliability(bool NonLinearOptimized, std::int32_t N,
                                         const TSeparationEnergies& E, std::int32_t& Reliability,
                                         std::string& Comments) {
  const double A = E.A, U = E.U, SI = E.SI, SR = E.SR, EI = E.EI, EC = E.EC, EH = E.EH, EE = E.EE,
               W = E.W;
  Reliability = 0;
  Comments.clear();
  if (!(A > 0.0)) throw EMarelogError("No frequency could be separated.");
  if (!(EI > 0.0)) throw EMarelogError("No incident wave energy found.");
  const double wa = W / A, ua = U / A, sia = SI / A, sra = SR / A, ec = EC / EI, ee = EE / EI;
  // Comparisons with NaN are false, so without this test a broken sum would pass the rules below
  // as acceptable.
  for (double r : {wa, ua, sia, sra, ec, ee}) {
    if (!std::isfinite(r)) throw EMarelogError("The energy sums of the separation are not finite.");
  }
  // Without energy above 1.5 fp the bound/free ratios are judged as infinite only when there is
  // energy left unsplit.
  auto overEH = [&](double s) { return EH > 0.0 ? s / EH : (s > 0.0 ? 1e300 : 0.0); };

  // The limits grow with the number of gauges: for three, W / A below 0.75 is critical and below
  // 2.4 a warning.
  Judge(wa < 0.25 * N, wa < 0.8 * N, "Wave gauge spacings not configured for this sea state.",
        "Wave gauge spacings not optimal for this sea state.", Reliability, Comments);
  Judge(ua > 0.15, ua > 0.05,
        "Separation algorithm produced unreliable estimates for a very large fraction of the "
        "energy.",
        "Separation algorithm produced unreliable estimates for a large fraction of the energy.",
        Reliability, Comments);
  if (NonLinearOptimized) {
    const double sie = overEH(SI), sre = overEH(SR);
    // Both ratios must exceed their limits, so a large share of a very small high-frequency part
    // is not critical. With SI 0.02, EH 0.04 and A 1, SI / EH is 0.5 but SI / A is only 0.02,
    // under 0.03, which leaves the warning.
    Judge(sie > 0.3 && sia > 0.03, sie > 0.15 && sia > 0.015,
          "Bound/free separation not performed for a very large fraction of the incident energy "
          "as results are unreliable.",
          "Bound/free separation not performed for a large fraction of the incident energy as "
          "results are unreliable.",
          Reliability, Comments);
    Judge(sre > 0.3 && sra > 0.03, sre > 0.15 && sra > 0.015,
          "Bound/free separation not performed for a very large fraction of the reflected energy "
          "as results are unreliable.",
          "Bound/free separation not performed for a large fraction of the reflected energy as "
          "results are unreliable.",
          Reliability, Comments);
  } else {
    Judge(sia > 0.15, sia > 0.05,
          "Cross mode separation not performed for a very large fraction of the energy as results "
          "are unreliable (check gauge spacings are as recommended).",
          "Cross mode separation not performed for a large fraction of the energy as results are "
          "unreliable (check gauge spacings are as recommended).",
          Reliability, Comments);
  }
  // Energy goes with the square of amplitude, so the root turns the ratio into one of amplitudes:
  // the limits 0.0625 and 0.015 correspond to 25 % and about 12.2 %.
  const std::string cc = FloatToStrGeneral(100.0 * std::sqrt(ec), 3);
  Judge(ec > 0.0625, ec > 0.015, "Cross modes are very significant (Cc = " + cc + "%).",
        "Cross modes are significant (Cc = " + cc + "%).", Reliability, Comments);
  Judge(ee > 0.0625, ee > 0.015, "Error/noise energy is high, check that all inputs are correct.",
        "Error/noise energy is above normal, check that all inputs are correct.", Reliability,
        Comments);
}
