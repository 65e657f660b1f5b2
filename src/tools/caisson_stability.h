#pragma once
// Stability of a vertical caisson breakwater on a rubble foundation: the Goda wave pressures on
// the front wall and under the base for a design wave height (all modification factors 1; the
// impulsive pressure coefficient replaces alpha2 when it is larger), the horizontal and uplift
// forces, the moments about the heel and the safety factors against sliding and tilting.
//
// SI units; beta (wave obliquity) in degrees; g is GravityAcc.
#include <array>
#include <string>
#include <vector>

#include "types/input_ranges.h"

struct TCaissonInputs {
  double H = 0, Ts = 0, Beta = 0, hs = 0, hb = 0, d = 0, RhoW = 0, M = 0, hc = 0, hw = 0, B = 0,
         Bm = 0, Mu = 0;
};

struct TCaissonResults {
  double p1 = 0, p2 = 0, p3 = 0, pu = 0, FH = 0, FU = 0, WEff = 0, MH = 0, MU = 0, MW = 0,
         SFSliding = 0, SFTilting = 0;
  double alphaI0 = 0;  // the impulsive pressure factor of the wave height over the berm depth
  double MHMU() const { return MH + MU; }
};

// Returns MH + MU; fills R.
double CalcCaissonStability(const TCaissonInputs& In, TCaissonResults& R);

// The chart: for i = 1 .. 100, H_i = 2 H i / 100 and the results at H_i (X = H_i).
struct TCaissonChartPoint {
  double H = 0;
  TCaissonResults R;
};
std::vector<TCaissonChartPoint> CaissonChart(const TCaissonInputs& In);

// The first input outside the range of the formulas, by its place in the window's order (0 H,
// 1 Ts, 2 beta, 3 hs, 4 hb, 5 d, 6 rho_w, 7 hc, 8 hw, 9 B, 10 M, 11 mu, 12 Bm): a wall that
// does not reach below the still water level (hw <= hc) or reaches below the sea bed
// (hw - hc > hs), a berm depth d above hs, a mass no larger than the water the submerged part
// displaces (rho_w B (hw - hc): the caisson floats), a non-finite number.
TInputRefusal CheckCaissonInputs(const TCaissonInputs& In);
// Notes on a result the user should not read as a safety margin: the caisson lifts off (uplift
// at least its effective weight, so the sliding factor is 0 or negative).
std::vector<std::string> CaissonWarnings(const TCaissonResults& R);
