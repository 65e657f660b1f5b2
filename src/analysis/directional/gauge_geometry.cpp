#include "analysis/directional/gauge_geometry.h"

#include <cmath>
#include <numbers>

#include "types/errors.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

void CheckLine(const TDynamicVector& Line) {
  if (Line.size() < 3) throw EMarelogError("A line needs three coefficients");
}

// Angles far from the circle are first brought near it, so that the 2 pi steps below are few;
// values of ordinary size take the steps only.
double BringNearCircle(double Theta) {
  if (!std::isfinite(Theta)) throw EMarelogError("Direction is not a finite number");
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
  const double dy = Y2 - Y1;
  const double dx = X1 - X2;
  const double h = std::sqrt(dy * dy + dx * dx);
  if (!(h > 0.0) || !std::isfinite(h)) {
    throw EMarelogError("The two points of the reflection line must be distinct");
  }
  Line.assign({dy / h, dx / h, (-dy * X1 - dx * Y1) / h});
  if (!IsOnPositiveSideOfLine(RefX, RefY, Line)) {
    for (double& v : Line) v = -v;
  }
}

void MirrorPointInLine(double X, double Y, const TDynamicVector& Line, double& XMirror,
                       double& YMirror) {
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

bool IsDirectionInRange(double Theta, double LowerBound, double UpperBound) {
  Theta = BringNearCircle(Theta);
  LowerBound = BringNearCircle(LowerBound);
  UpperBound = BringNearCircle(UpperBound);
  while (UpperBound < LowerBound) UpperBound += kTwoPi;
  while (Theta < LowerBound) Theta += kTwoPi;
  while (Theta > UpperBound) Theta -= kTwoPi;
  return LowerBound <= Theta && Theta <= UpperBound;
}

double WrapAngleTo2Pi(double Theta) {
  Theta = BringNearCircle(Theta);
  while (Theta > kTwoPi) Theta -= kTwoPi;
  while (Theta < 0.0) Theta += kTwoPi;
  return Theta;
}
