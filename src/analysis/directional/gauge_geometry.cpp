/*
 * Does the plane geometry behind a gauge array: signed distances and mirror images in a line,
 * tests of angles against ranges, and a check that an array can resolve directions.
 * CalcReflectionLineCoefficients produces lines with a unit normal, and the distance and mirror
 * functions depend on that length without checking it. The angle functions first pass their input
 * through BringNearCircle, which bounds the stepping that follows. Bad lines and angles raise
 * EMarelogError, whereas CheckGaugeArrayGeometry returns its findings as text for the user. No
 * state is kept between calls.
 */
#include "analysis/directional/gauge_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "types/errors.h"
#include "types/number_text.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Checks the number of coefficients, not that the normal has unit length.
void CheckLine(const TDynamicVector& Line) {
  if (Line.size() < 3) throw EMarelogError("A line needs three coefficients");
}

// Angles far from the circle are first brought near it, so that the 2 pi steps below are few;
// values of ordinary size take the steps only.
double BringNearCircle(double Theta) {
  // An infinite angle stays infinite however often 2 pi is subtracted, so it would never leave the
  // callers' loops.
  if (!std::isfinite(Theta)) throw EMarelogError("Direction is not a finite number");
  // Below the limit of 1e4 radians at most about 1600 steps remain. fmod keeps the sign, so a
  // large negative angle is still negative afterwards and the callers must add a turn.
  if (std::fabs(Theta) > 1e4) Theta = std::fmod(Theta, kTwoPi);
  return Theta;
}
}  // namespace

double CalcLineValue(double X, double Y, const TDynamicVector& Line) {
  CheckLine(Line);
  return Line[0] * X + Line[1] * Y + Line[2];
}

bool IsOnPositiveSideOfLine(double X, double Y, const TDynamicVector& Line) {
  return CalcLineValue(X, Y, Line) > 0.0;
}

void CalcReflectionLineCoefficients(double X1, double Y1, double X2, double Y2, double RefX,
                                    double RefY, TDynamicVector& Line) {
  // (dy, dx) is the normal of the line, which is why dx is X1 - X2 and not the reverse. For (1, 2)
  // and (4, 6) it is (4, -3) with h = 5, so the line becomes (0.8, -0.6, 0.4); inserting (1, 2)
  // gives 0.8 - 1.2 + 0.4 = 0.
  const double dy = Y2 - Y1;
  const double dx = X1 - X2;
  const double h = std::sqrt(dy * dy + dx * dx);
  // Written as a negation so that a NaN length, for which every comparison is false, is rejected
  // too.
  if (!(h > 0.0) || !std::isfinite(h)) {
    throw EMarelogError("The two points of the reflection line must be distinct");
  }
  Line.assign({dy / h, dx / h, (-dy * X1 - dx * Y1) / h});
  if (!IsOnPositiveSideOfLine(RefX, RefY, Line)) {
    // Changing the sign of the three coefficients keeps the line and swaps its sides.
    for (double& v : Line) v = -v;
  }
}

void MirrorPointInLine(double X, double Y, const TDynamicVector& Line, double& XMirror,
                       double& YMirror) {
  // Going back twice the signed distance along the normal lands on the mirror image: (0, 2) in the
  // line y = 0 has d = 2 and gives y = 2 - 4 = -2. With a normal that is not of unit length the
  // point would land elsewhere.
  const double d = CalcLineValue(X, Y, Line);
  XMirror = X - 2.0 * Line[0] * d;
  YMirror = Y - 2.0 * Line[1] * d;
}

void GetDirectionRanges(std::int32_t System, double CustomIncLowerBound, double CustomIncUpperBound,
                        double CustomReflLowerBound, double CustomReflUpperBound,
                        double& IncLowerBound, double& IncUpperBound, double& ReflLowerBound,
                        double& ReflUpperBound) {
  constexpr double pi = std::numbers::pi;
  IncLowerBound = IncUpperBound = ReflLowerBound = ReflUpperBound = 0.0;
  // Systems 2 and 4 are 1 and 3 with the incident and reflected halves exchanged. Some bounds are
  // negative, so compare angles with them through IsDirectionInRange rather than directly.
  switch (System) {
    case 1:
      IncLowerBound = 0.0, IncUpperBound = pi, ReflLowerBound = pi, ReflUpperBound = 2.0 * pi;
      break;
    case 2:
      IncLowerBound = pi, IncUpperBound = 2.0 * pi, ReflLowerBound = 0.0, ReflUpperBound = pi;
      break;
    case 3:
      IncLowerBound = -pi / 2.0, IncUpperBound = pi / 2.0;
      ReflLowerBound = pi / 2.0, ReflUpperBound = 3.0 * pi / 2.0;
      break;
    case 4:
      IncLowerBound = pi / 2.0, IncUpperBound = 3.0 * pi / 2.0;
      ReflLowerBound = -pi / 2.0, ReflUpperBound = pi / 2.0;
      break;
    case 5:
      IncLowerBound = CustomIncLowerBound / 180.0 * pi;
      IncUpperBound = CustomIncUpperBound / 180.0 * pi;
      ReflLowerBound = CustomReflLowerBound / 180.0 * pi;
      ReflUpperBound = CustomReflUpperBound / 180.0 * pi;
      break;
    default:
      break;
  }
}

// The order matters: the upper bound is lifted above the lower, then Theta is moved by whole
// turns. For 0.1 in 3 pi/2 to pi/2 the upper bound becomes 5 pi/2 (7.85) and Theta 6.38, which is
// inside.
bool IsDirectionInRange(double Theta, double LowerBound, double UpperBound) {
  Theta = BringNearCircle(Theta);
  LowerBound = BringNearCircle(LowerBound);
  UpperBound = BringNearCircle(UpperBound);
  while (UpperBound < LowerBound) UpperBound += kTwoPi;
  while (Theta < LowerBound) Theta += kTwoPi;
  while (Theta > UpperBound) Theta -= kTwoPi;
  // Still needed after the loops, because the last one can drop Theta into the gap below the
  // range: pi against -pi/2 to pi/2 becomes -pi and fails here.
  return LowerBound <= Theta && Theta <= UpperBound;
}

double WrapAngleTo2Pi(double Theta) {
  Theta = BringNearCircle(Theta);
  while (Theta > kTwoPi) Theta -= kTwoPi;
  while (Theta < 0.0) Theta += kTwoPi;
  return Theta;
}

namespace {

// "Gauges 1, 2 and 3" from gauge indexes (from 0).
std::string GaugeListText(const std::vector<std::size_t>& Index) {
  std::string text = Index.size() == 1 ? "Gauge " : "Gauges ";
  for (std::size_t k = 0; k < Index.size(); ++k) {
    if (k > 0) text += k + 1 == Index.size() ? " and " : ", ";
    text += IntToStr(static_cast<std::int64_t>(Index[k]) + 1);
  }
  return text;
}

}  // namespace

// Reports the first problem found. Coordinates are checked for every gauge type, including the
// horizontal velocities that do not enter the distance calculations below.
std::string CheckGaugeArrayGeometry(const WaveGaugeRecordArray& Gauges) {
  std::vector<std::size_t> level;  // eta, pd and w gauges
  bool u = false, v = false;
  for (std::size_t k = 0; k < Gauges.size(); ++k) {
    const WaveGaugeRecord& g = Gauges[k];
    if (!std::isfinite(g.XCoord) || !std::isfinite(g.YCoord) || !std::isfinite(g.ZCoord))
      return "The coordinates of gauge " + IntToStr(static_cast<std::int64_t>(k) + 1) +
             " are not finite numbers.";
    if (g.GaugeType == 2) u = true;
    if (g.GaugeType == 3) v = true;
    if (g.GaugeType == 0 || g.GaugeType == 1 || g.GaugeType == 4) level.push_back(k);
  }
  if (level.empty())
    return "The gauge array holds no surface elevation, pressure or vertical velocity gauge.";
  const bool puv = u && v;
  const bool velocities = u || v;
  // The elevation-type gauge farthest from the first one spans the array; positions closer
  // than a nanometre (relative to the span from one metre on) count as one.
  const WaveGaugeRecord& a = Gauges[level[0]];
  // Starting at the first gauge with span 0 means that a single gauge, or several at one point,
  // leaves the span at 0.
  std::size_t far = level[0];
  double span = 0.0;
  for (const std::size_t k : level) {
    const double d = std::hypot(Gauges[k].XCoord - a.XCoord, Gauges[k].YCoord - a.YCoord);
    if (d > span) {
      span = d;
      far = k;
    }
  }
  // A span of 0.5 m gives 1e-9 m, a span of 200 m gives 2e-7 m.
  const double tolerance = 1e-9 * std::max(1.0, span);
  if (span <= tolerance) {
    if (puv) return "";
    return GaugeListText(level) +
           (level.size() == 1 ? " is the only surface elevation, pressure or vertical velocity "
                                "gauge"
                              : " are at one position") +
           ": without both horizontal velocities (u and v) there the array cannot resolve wave "
           "directions.";
  }
  // With the elevation-type gauges spread out, one velocity component is enough to skip the line
  // test.
  if (velocities) return "";
  // Elevation-type gauges only: at least one must lie off the line through the first and the
  // farthest one.
  const double ex = (Gauges[far].XCoord - a.XCoord) / span;
  // The division by span is possible because spans up to the tolerance have returned above.
  const double ey = (Gauges[far].YCoord - a.YCoord) / span;
  for (const std::size_t k : level) {
    // The cross product with the unit vector is the distance from the line. For gauges at (0, 0),
    // (3, 4) and (1, 0) the vector is (0.6, 0.8), and the third gauge lies 0.8 off, so the array
    // passes.
    const double off = (Gauges[k].XCoord - a.XCoord) * ey - (Gauges[k].YCoord - a.YCoord) * ex;
    if (std::fabs(off) > tolerance) return "";
  }
  return GaugeListText(level) +
         " lie on one line: an array of surface elevation, pressure or vertical velocity gauges "
         "only cannot tell a wave from its mirror image in that line.";
}
