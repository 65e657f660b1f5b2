/*
 * Tests whether the bounds between the incident and reflected direction ranges cut through the
 * bulk of a directional spectrum, and words the outcome for the user. CheckSplitLine sums the
 * spectrum over its rows, derives a main direction and a spreading width from the peak, and uses
 * ShareNear to weigh the energy close to the bounds of the chosen system and of the alternatives.
 * DirectionalSplitLineCheck turns that result into a comment and a reliability level. Angles are
 * handled in radians throughout and become degrees only in the result struct and in text.
 */
#include "analysis/directional/directional_split_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/directional/gauge_geometry.h"
#include "numeric/signal_checks.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;

// Signed angle a - b reduced to [-pi, pi].
double Diff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

std::string Degrees(double radians) { return FloatToStrGeneral(radians * kDeg, 4) + "°"; }

// Share of the summed spectrum F within Width of any of the split directions.
double ShareNear(const std::vector<double>& F, const std::vector<double>& theta, double total,
                 double width, const std::vector<double>& splits) {
  double near = 0.0;
  for (std::size_t n = 0; n < F.size(); ++n) {
    // A direction close to two bounds is counted once, because the loop stops at the first match;
    // the share therefore cannot exceed 1, even when a bound is listed twice.
    for (double s : splits) {
      if (std::fabs(Diff(theta[n], s)) <= width) {
        near += F[n];
        break;
      }
    }
  }
  // The caller must pass a positive total; CheckSplitLine returns before its first call here when
  // there is no energy.
  return near / total;
}
}  // namespace

std::string DirectionalSystemName(std::int32_t System) {
  if (System == 5) return "Custom";
  return "System " + IntToStr(System);
}

std::string DirectionalSystemText(std::int32_t System, double CustomIncLowerBound,
                                  double CustomIncUpperBound, double CustomReflLowerBound,
                                  double CustomReflUpperBound) {
  double il = 0, ih = 0, rl = 0, rh = 0;
  GetDirectionRanges(System, CustomIncLowerBound, CustomIncUpperBound, CustomReflLowerBound,
                     CustomReflUpperBound, il, ih, rl, rh);
  return DirectionalSystemName(System) + " (incident " + Degrees(il) + " to " + Degrees(ih) +
         ", reflected " + Degrees(rl) + " to " + Degrees(rh) + ")";
}

std::string DirectionalIncidentRangeText(std::int32_t System, double CustomIncLowerBound,
                                         double CustomIncUpperBound, double CustomReflLowerBound,
                                         double CustomReflUpperBound) {
  double il = 0, ih = 0, rl = 0, rh = 0;
  GetDirectionRanges(System, CustomIncLowerBound, CustomIncUpperBound, CustomReflLowerBound,
                     CustomReflUpperBound, il, ih, rl, rh);
  return DirectionalSystemName(System) + ": incident " + Degrees(il) + " to " + Degrees(ih);
}

TSplitLineCheck CheckSplitLine(std::int32_t System, double CustomIncLowerBound,
                               double CustomIncUpperBound, double CustomReflLowerBound,
                               double CustomReflUpperBound, std::int32_t K,
                               const TDynamicMatrix& DSF) {
  TSplitLineCheck r;
  if (K < 1 || System < 1 || System > 5) return r;
  const std::size_t k = static_cast<std::size_t>(K);
  std::vector<double> F(k, 0.0), theta(k);
  // Directions are cell centres: K = 4 gives 45, 135, 225 and 315 degrees.
  for (std::size_t n = 0; n < k; ++n) theta[n] = (static_cast<double>(n) + 0.5) * 2.0 * kPi / K;
  for (const TDynamicVector& row : DSF) {
    // A row shorter than K adds nothing for its missing directions, and values beyond K are
    // ignored.
    const std::size_t count = std::min(k, row.size());
    for (std::size_t n = 0; n < count; ++n) {
      // Skipping NaN, infinite and negative values keeps one bad cell from spoiling the sums.
      if (std::isfinite(row[n]) && row[n] > 0.0) F[n] += row[n];
    }
  }
  double total = 0.0;
  std::size_t peak = 0;
  for (std::size_t n = 0; n < k; ++n) {
    total += F[n];
    if (F[n] > F[peak]) peak = n;
  }
  // The sum of finite values can still overflow to infinity, hence the second test.
  if (!(total > 0.0) || !std::isfinite(total)) return r;

  // Main direction and spreading over the half circle about the peak, so that a reflected sea
  // on the other side does not pull them.
  double sx = 0.0, sy = 0.0;
  for (std::size_t n = 0; n < k; ++n) {
    if (std::fabs(Diff(theta[n], theta[peak])) > kPi / 2.0) continue;
    sx += F[n] * std::cos(theta[n]);
    sy += F[n] * std::sin(theta[n]);
  }
  // The peak itself has positive energy and no direction in its half circle points away from it,
  // so the vector sum is not zero and mu is well defined.
  const double mu = std::atan2(sy, sx);
  double w = 0.0, q = 0.0;
  // This window is centred on mu instead of the peak, so it can take in slightly different
  // directions. The width is the energy-weighted RMS deviation: equal energy at 20 degrees either
  // side of mu gives 20 degrees.
  for (std::size_t n = 0; n < k; ++n) {
    const double d = Diff(theta[n], mu);
    if (std::fabs(d) > kPi / 2.0) continue;
    w += F[n];
    q += F[n] * d * d;
  }
  // At least half a direction step, so that the directions next to the line count.
  const double width = std::max(w > 0.0 ? std::sqrt(q / w) : 0.0, kPi / K);

  double il = 0, ih = 0, rl = 0, rh = 0;
  GetDirectionRanges(System, CustomIncLowerBound, CustomIncUpperBound, CustomReflLowerBound,
                     CustomReflUpperBound, il, ih, rl, rh);
  std::vector<double> splits;
  auto addRange = [&](double lo, double hi) {
    if (std::fabs(hi - lo) >= 2.0 * kPi) return;  // a full circle has no bound inside it
    splits.push_back(lo);
    splits.push_back(hi);
  };
  addRange(il, ih);
  addRange(rl, rh);
  // With two full-circle ranges there is nothing to test, so the result stays invalid although the
  // spectrum holds energy.
  if (splits.empty()) return r;

  r.Valid = true;
  r.MainDirection = WrapAngleTo2Pi(mu) * kDeg;
  // Rounding in the conversion can land on 360, which has to become 0 to stay inside the half-open
  // range.
  if (r.MainDirection >= 360.0) r.MainDirection -= 360.0;
  r.Width = width * kDeg;
  r.Share = ShareNear(F, theta, total, width, splits);
  // The alternatives are judged with the same width as the chosen system, so the shares compare
  // directly. Here the line runs along 0 and 180 degrees, in the next call along 90 and 270.
  const double shareA = ShareNear(F, theta, total, width, {0.0, kPi});
  const double shareB = ShareNear(F, theta, total, width, {kPi / 2.0, 3.0 * kPi / 2.0});
  if (std::min(shareA, shareB) <= kSplitLineShareLimit) {
    if (shareA <= shareB) {
      // The sign picks the half circle that holds the main direction: with mu = 80 degrees the
      // sine is positive and gives 1, with 260 degrees it gives 2. The cosine does the same for 3
      // and 4.
      r.Suggested = std::sin(mu) >= 0.0 ? 1 : 2;
      r.SuggestedShare = shareA;
    } else {
      r.Suggested = std::cos(mu) >= 0.0 ? 3 : 4;
      r.SuggestedShare = shareB;
    }
  } else {
    // Reached when energy lies near both axes, for instance mu = 45 degrees with a width of 50;
    // the line is then laid at right angles to mu.
    r.Suggested = 5;
    r.SuggestedShare = ShareNear(F, theta, total, width, {mu - kPi / 2.0, mu + kPi / 2.0});
  }
  return r;
}

void DirectionalSplitLineCheck(std::int32_t System, double CustomIncLowerBound,
                               double CustomIncUpperBound, double CustomReflLowerBound,
                               double CustomReflUpperBound, std::int32_t K,
                               const TDynamicMatrix& DSF, std::int32_t& Reliability,
                               std::string& Comments) {
  const TSplitLineCheck c = CheckSplitLine(System, CustomIncLowerBound, CustomIncUpperBound,
                                           CustomReflLowerBound, CustomReflUpperBound, K, DSF);
  // A share exactly at the limit raises no warning.
  if (!c.Valid || !(c.Share > kSplitLineShareLimit)) return;
  double il = 0, ih = 0, rl = 0, rh = 0;
  GetDirectionRanges(System, CustomIncLowerBound, CustomIncUpperBound, CustomReflLowerBound,
                     CustomReflUpperBound, il, ih, rl, rh);
  std::string text =
      "The split line of " + DirectionalSystemName(System) + " (incident " + Degrees(il) + " to " +
      Degrees(ih) +
      ") runs through the main wave energy: " + IntToStr(RoundToInt(100.0 * c.Share)) +
      " % of the energy lies within one spreading width (" + IntToStr(RoundToInt(c.Width)) +
      "°) of it, so incident and reflected waves are mixed; ";
  if (c.Suggested >= 1 && c.Suggested <= 4) {
    text += DirectionalSystemName(c.Suggested) + " fits this sea.";
  } else {
    // Only the lower bound is rounded and 180 is added to it, so the range stays exactly a half
    // circle. A main direction of 29.7 gives -60.3, hence -60 to 120; the lower bound may be
    // negative.
    const double lo = std::round(c.MainDirection - 90.0);
    text += "a Custom system with incident directions from " + FloatToStrGeneral(lo, 4) + "° to " +
            FloatToStrGeneral(lo + 180.0, 4) + "° fits this sea.";
  }
  // The level is only ever raised: 1 becomes 2, while 3 stays 3.
  if (Reliability < 2) Reliability = 2;
  AppendComment(text, Comments);
}
