/*
 * Computes three wave tools: the surf similarity number, shoaling with refraction from a point A
 * to a point B, and wave height distributions with their curves. Inputs pass range checks before
 * the formulas run, and a refusal carries the number of the input field with its text. Results
 * come back both as numbers and as formatted texts, along with notes on breaking or on the range
 * of a method. Each tool saves its state through one write and one read template that serve the
 * binary and the line form alike, so the order of the fields in such a pair has to stay the same.
 * Gravity is read from the program's shared setting.
 */
#include "tools/wave_transformation_calc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "numeric/linear_wave_theory.h"
#include "numeric/shoaling.h"
#include "numeric/wave_height_distributions.h"
#include "tools/wave_calc_io.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
// Loads the setting anew at each call and keeps no copy, so a gravity changed by the user takes
// effect with the next calculation.
double G() { return GravityAcc.load(); }
}  // namespace

// ---- surf similarity --------------------------------------------------------------------------

double SurfSimilarityWaveLength(double T, double h) {
  // Deep water length. As tanh stays below 1, it is the upper limit of the result.
  const double L0 = G() * T * T / kTwoPi;
  // The shallow water length T sqrt(g h) is the start for the fixed-point iteration L = L0 tanh(2
  // pi h / L).
  double L = T * std::sqrt(G() * h);
  for (int pass = 0; pass < 100000; ++pass) {
    // The right-hand side falls as L grows, so the passes jump from one side of the root to the
    // other. With T = 8 s, h = 5 m and g = 9.816: 56.05, 50.83, 54.97 and so on, closing in.
    const double next = L0 * std::tanh(kTwoPi * h / L);
    // Ends when a pass changes the length by no more than 0.01 %. If that never happens within the
    // 100000 passes, the last value is returned without a sign of it.
    if (std::fabs(next - L) / next <= 0.0001) return next;
    L = next;
  }
  return L;
}

// tan(beta) / sqrt(H/L), written with the cotangent. H = 1 m and T = 8 s in deep water give L =
// 100 m, and a slope of 1:4 then gives 1 / (0.1 * 4) = 2.5. H and CotSlope stand in the
// denominator, so both have to be above zero.
double SurfSimilarity(double H, double T, bool DeepWater, double h, double CotSlope) {
  const double L = DeepWater ? G() * T * T / kTwoPi : SurfSimilarityWaveLength(T, h);
  return 1.0 / (std::sqrt(H / L) * CotSlope);
}

// Takes the same wave length as SurfSimilarity, so the warning and the result refer to the same
// wave. A depth of 0 tells BreakingWarning that the water is deep.
std::string SurfSimilarityWarning(double H, double T, bool DeepWater, double h) {
  const double L = DeepWater ? G() * T * T / kTwoPi : SurfSimilarityWaveLength(T, h);
  return BreakingWarning(H, L, DeepWater ? 0.0 : h);
}

std::string SurfSimilarityText(double Xi) { return FloatToStrGeneral(Xi, 3); }

// Reports the first input that fails, numbered 0 height, 1 period, 2 depth, 3 slope. In deep water
// the depth is not looked at, so a leftover value in that field cannot block the calculation.
TInputRefusal CheckSurfSimilarity(double H, double T, bool DeepWater, double h, double CotSlope) {
  TInputRefusal r;
  if (!InRange(H, 0.0, kMaxWaveHeight))
    r = {0, RangeText("The wave height H", 0.0, kMaxWaveHeight, "m")};
  else if (!InRange(T, kMinWavePeriod, kMaxWavePeriod, true))
    r = {1, RangeText("The wave period T", kMinWavePeriod, kMaxWavePeriod, "s", true)};
  else if (!DeepWater && !InRange(h, 0.0, kMaxWaterDepth))
    r = {2, RangeText("The water depth h", 0.0, kMaxWaterDepth, "m")};
  else if (!InRange(CotSlope, 0.0, 1e6))
    r = {3, RangeText("The slope cot(\u03b2)", 0.0, 1e6, "")};
  return r;
}

// Returns an empty text if neither limit is passed. A depth of 0 or less means deep water: k h
// becomes infinite, tanh 1 and the limit 0.142, so H = 1 m on L = 6 m (0.167) is reported.
std::string BreakingWarning(double H, double L, double h) {
  // Miche's limit of steepness H/L = 0.142 tanh(k h), and the depth limit H/h = 0.78.
  const double kh = h > 0.0 ? kTwoPi * h / L : INFINITY;
  const double limit = 0.142 * std::tanh(kh);
  if (H / L > limit)
    return "The wave is steeper than it can be (H/L = " + FloatToStrGeneral(H / L, 3) +
           " above the breaking limit " + FloatToStrGeneral(limit, 3) +
           "): it breaks, and the result holds only as an estimate";
  // Needed beside the steepness limit: for long waves 0.142 tanh(k h) tends to 0.142 * 2 pi h / L,
  // which allows H/h up to 0.89, so waves between 0.78 and 0.89 times the depth are caught only
  // here.
  if (h > 0.0 && H / h > 0.78)
    return "The wave is higher than 0.78 times the water depth (H/h = " +
           FloatToStrGeneral(H / h, 3) + "): it breaks, and the result holds only as an estimate";
  return {};
}

namespace {
using namespace wavecalc_io;

// Out is the binary or the line writer. The result is stored only while the output is shown, and
// ReadSurf decides by the same flag whether to expect it.
template <typename Out>
void WriteSurf(Out& o, const TSurfSimilarityState& S) {
  o.Bool(S.NotDeepWater);
  o.Str(S.WaveHeight);
  o.Str(S.WavePeriod);
  o.Str(S.WaterDepth);
  o.Str(S.Slope);
  o.Bool(S.OutputShown);
  if (S.OutputShown) o.Str(S.Result);
}
// Reads in exactly the order of WriteSurf. Without a shown output S.Result keeps what it held
// before.
template <typename In>
void ReadSurf(In& in, TSurfSimilarityState& S) {
  in.Bool(S.NotDeepWater);
  in.Str(S.WaveHeight);
  in.Str(S.WavePeriod);
  in.Str(S.WaterDepth);
  in.Str(S.Slope);
  in.Bool(S.OutputShown);
  if (S.OutputShown) in.Str(S.Result);
}
}  // namespace

void WriteSurfSimilarityPayload(TMyFileStream& s, const TSurfSimilarityState& S) {
  TBinaryOut o{s};
  WriteSurf(o, S);
}
void TextWriteSurfSimilarityPayload(TTextFile& F, const TSurfSimilarityState& S) {
  TTextOut o{F};
  WriteSurf(o, S);
}
// The version travels inside the reader object, where the read templates can ask for it; ReadSurf
// has no branch on it, while ReadShoal does.
void ReadSurfSimilarityPayload(TMyFileStream& s, TSurfSimilarityState& S, double Version) {
  TBinaryIn in{s, Version};
  ReadSurf(in, S);
}
void TextReadSurfSimilarityPayload(TTextFile& F, TSurfSimilarityState& S, double Version) {
  TTextIn in{F, Version};
  ReadSurf(in, S);
}

// ---- shoaling ---------------------------------------------------------------------------------

TShoalingOutputs ComputeShoaling(const TShoalingInputs& In) {
  // The call ends in one of three ways: Refusal set for an input or result that cannot be used,
  // Failed set when the nonlinear solver gives up, or the numbers and Texts filled. The chain of
  // checks keeps the first refusal only, and the depth at A counts only outside deep water.
  TShoalingOutputs r;
  if (!InRange(In.H1, 0.0, kMaxWaveHeight))
    r.Refusal = {0, RangeText("The wave height at A", 0.0, kMaxWaveHeight, "m")};
  else if (!InRange(In.T, kMinWavePeriod, kMaxWavePeriod, true))
    r.Refusal = {1, RangeText("The wave period", kMinWavePeriod, kMaxWavePeriod, "s", true)};
  else if (!(std::isfinite(In.AngleDeg) && std::fabs(In.AngleDeg) < 90.0))
    r.Refusal = {2, "The wave direction must lie between -90 and 90 deg (both excluded)"};
  else if (!In.DeepWater && !InRange(In.h1, 0.0, kMaxWaterDepth))
    r.Refusal = {3, RangeText("The water depth at A", 0.0, kMaxWaterDepth, "m")};
  else if (!InRange(In.h2, 0.0, kMaxWaterDepth))
    r.Refusal = {4, RangeText("The water depth at B", 0.0, kMaxWaterDepth, "m")};
  if (r.Refusal.Refused()) return r;
  // The solvers work in radians; the result is turned back into degrees at the end.
  const double theta1 = In.AngleDeg * std::numbers::pi / 180.0;
  double K = 0, L1 = 0, L2 = 0, theta2 = 0;
  if (!In.Nonlinear) {
    if (!In.DeepWater) {
      // Yields the coefficient, the length and the direction at B but not the length at A, which
      // is therefore computed on its own for the steepness there.
      ShoalingRefractionBetweenDepths(theta1, In.T, In.h1, In.h2, K, L2, theta2);
      L1 = LinearWaveLength(In.T, In.h1);
    } else {
      ShoalingRefractionFromDeepWater(theta1, In.T, In.h2, K, L2, theta2);
      // In deep water the length at A has a closed form and needs no depth.
      L1 = G() * In.T * In.T / kTwoPi;
    }
  } else {
    // The solvers take a flag by which a caller could stop them. Here it is constant and false, so
    // the call runs to its end.
    const std::atomic<bool> stop{false};
    TNonlinearShoalingResult shoaled;
    if (!In.DeepWater)
      NonlinearShoaling({10, 0, theta1, In.T, In.h1, In.H1, In.h2}, shoaled, stop);
    else
      NonlinearShoalingFromDeepWater({10, 0, theta1, In.T, In.H1, In.h2}, shoaled, stop);
    K = shoaled.K;
    L1 = shoaled.L1;
    L2 = shoaled.L2;
    theta2 = shoaled.Direction2;
    // Leaves before the values reach r, so after a failure the caller sees only the flag and no
    // numbers from a broken solution.
    if (shoaled.Failed) {
      r.Failed = true;
      return r;
    }
  }
  // The conditions are written as !(x > 0) together with isfinite, so NaN is caught as well. The
  // direction may be zero or negative and only has to be finite.
  if (!std::isfinite(K) || !(K > 0.0) || !std::isfinite(L1) || !(L1 > 0.0) || !std::isfinite(L2) ||
      !(L2 > 0.0) || !std::isfinite(theta2)) {
    r.Refusal = {1, "No shoaling solution for these inputs"};
    return r;
  }
  r.K = K;
  // K is the ratio of the height at B to that at A: K = 1.2 turns 1 m into 1.2 m.
  r.H2 = K * In.H1;
  r.L1 = L1;
  r.L2 = L2;
  r.Angle2Deg = theta2 * 180.0 / std::numbers::pi;
  // Only a note: H2 is not cut down to the limit. With 2 m of water at B the text names 0.78 * 2 =
  // 1.56 m.
  if (r.H2 / In.h2 > 0.78)
    r.BreakingNote =
        "Depth limited waves (wave will break when H=" + FloatToStrGeneral(0.78 * In.h2) + " m)";
  const auto g3 = [](double v) { return FloatToStrGeneral(v, 3); };
  // The order is fixed: coefficient, heights at A and B, lengths, steepnesses, directions. The
  // height at A is passed on as the text it was given in, so it is not rounded; the steepnesses
  // get two digits, the computed others three.
  r.Texts = {g3(K),
             In.H1Text,
             g3(r.H2),
             g3(L1),
             g3(L2),
             FloatToStrGeneral(In.H1 / L1, 2),
             FloatToStrGeneral(r.H2 / L2, 2),
             g3(theta1 * 180.0 / std::numbers::pi),
             g3(r.Angle2Deg)};
  return r;
}

namespace {
// Writes the newest layout only; the differences between versions are handled in ReadShoal alone.
// Everything after OutputShown is left out while no result is shown.
template <typename Out>
void WriteShoal(Out& o, const TShoalingState& S) {
  o.Bool(S.NotDeepWater);
  o.Bool(S.Nonlinear);
  o.Str(S.WaveHeight1);
  o.Str(S.WavePeriod1);
  o.Str(S.WaterDepth1);
  o.Str(S.WaveAngle1);
  o.Str(S.WaterDepth2);
  o.Bool(S.OutputShown);
  if (!S.OutputShown) return;
  for (const auto& t : S.Outputs) o.Str(t);
  o.Str(S.BreakingCaption);
  o.Bool(S.BreakingVisible);
}
// Must follow WriteShoal field by field. Items that older files lack are set to fixed values
// instead of being read, since reading them would shift everything after them.
template <typename In>
void ReadShoal(In& in, TShoalingState& S) {
  const double v = in.Version;
  in.Bool(S.NotDeepWater);
  // Files before 3.843 know only the linear calculation.
  if (v >= 3.843)
    in.Bool(S.Nonlinear);
  else
    S.Nonlinear = false;
  in.Str(S.WaveHeight1);
  in.Str(S.WavePeriod1);
  in.Str(S.WaterDepth1);
  // Before 3.664 there was no wave direction, which corresponds to waves at 0.0 degrees.
  if (v >= 3.664)
    in.Str(S.WaveAngle1);
  else
    S.WaveAngle1 = "0.0";
  in.Str(S.WaterDepth2);
  in.Bool(S.OutputShown);
  if (!S.OutputShown) return;
  for (std::size_t i = 0; i < 7; ++i) in.Str(S.Outputs[i]);
  // The last two of the nine outputs are the directions. Older files end after seven, so zero is
  // filled in, in line with the input angle above.
  if (v >= 3.664) {
    in.Str(S.Outputs[7]);
    in.Str(S.Outputs[8]);
  } else {
    S.Outputs[7] = S.Outputs[8] = "0.0";
  }
  in.Str(S.BreakingCaption);
  in.Bool(S.BreakingVisible);
}
}  // namespace

void WriteShoalingPayload(TMyFileStream& s, const TShoalingState& S) {
  TBinaryOut o{s};
  WriteShoal(o, S);
}
void TextWriteShoalingPayload(TTextFile& F, const TShoalingState& S) {
  TTextOut o{F};
  WriteShoal(o, S);
}
void ReadShoalingPayload(TMyFileStream& s, TShoalingState& S, double Version) {
  TBinaryIn in{s, Version};
  ReadShoal(in, S);
}
void TextReadShoalingPayload(TTextFile& F, TShoalingState& S, double Version) {
  TTextIn in{F, Version};
  ReadShoal(in, S);
}

// ---- wave height distribution -----------------------------------------------------------------

const char* const kDistributionModels[3] = {"Rayleigh", "Glukhovsky (1966)",
                                            "Battjes & Groenendijk (2000)"};
// Short names for the table rows, indexed by the model number, so their order has to follow the
// model constants and the longer list above.
const char* const kDistributionModelNames[3] = {"Rayleigh", "Glukhovsky", "Battjes & Groenendijk"};
// The six height columns stand in the order of P in ComputeDistribution; changing one without the
// other would put numbers under the wrong caption.
const char* const kDistributionColumns[8] = {"No",    "Model", "Hm",  "H1/3",
                                             "H1/10", "H2%",   "H1%", "H0.1%"};
// The position is the axis number that DistributionAxisValue switches on and that is saved in the
// project.
const char* const kDistributionBottomAxes[4] = {"H", "H/Hm", "H\u00b2", "(H/Hm)\u00b2"};
const char* const kDistributionBottomTitles[4] = {"H [m]", "H/Hm", "H\u00b2 [m\u00b2]",
                                                  "(H/Hm)\u00b2"};

// The running number and the model name have no unit; the remaining columns are heights.
std::string DistributionColumnUnit(const std::string& Caption) {
  return Caption == "No" || Caption == "Model" ? std::string() : std::string("m");
}

namespace {
// The range the composite distribution was fitted to: laboratory foreshores of 1:20 to 1:250
// and depth-limited seas. Hm0 above the depth is refused; above 0.6 h (about the largest
// depth-limited ratio on such foreshores) the result is given with a note.
constexpr double kMinBGCotSlope = 20.0, kMaxBGCotSlope = 250.0;
constexpr double kMaxFittedHm0OverDepth = 0.6;
constexpr double kMaxHm0OverDepth = 1.0;
}  // namespace

// Computes one table row and one curve. Rayleigh and Glukhovsky start from the mean height Hm, the
// composite law from Hm0, and only the field that the model uses is checked. The work goes in
// order: refusals, six characteristic heights, curve, texts.
TDistributionResult ComputeDistribution(const TDistributionInputs& In, std::int32_t Number) {
  TDistributionResult r;
  // Inputs outside the range of the laws are refused before anything is computed.
  const auto refuse = [&](std::int32_t Field, const std::string& Text) {
    // The lambda returns a copy of r as it stands, so a refusal after Heights has been sized must
    // clear it first.
    r.Refusal = Text;
    r.RefusalField = Field;
    return r;
  };
  const bool rayleigh = In.Model == kRayleigh, glukhovsky = In.Model == kGlukhovsky;
  if (rayleigh || glukhovsky) {
    if (!InRange(In.Hm, kMinWaveHeight, kMaxWaveHeight, true))
      return refuse(0, RangeText("Hm", kMinWaveHeight, kMaxWaveHeight, "m", true));
  } else if (!InRange(In.Hm0, kMinWaveHeight, kMaxWaveHeight, true)) {
    return refuse(1, RangeText("Hm0", kMinWaveHeight, kMaxWaveHeight, "m", true));
  }
  // Rayleigh's law does not depend on the depth, so it is not checked there. A NaN fails the
  // comparison and is refused too.
  if (!rayleigh && !(In.Depth > 0.0 && In.Depth <= kMaxWaterDepth))
    return refuse(2, "The water depth must lie between 0 (excluded) and 11000 m");
  if (glukhovsky && !(In.Hm < In.Depth))
    return refuse(0, "Glukhovsky's law needs a mean wave height Hm smaller than the water depth");
  // The first three are fractions of the highest waves, whose mean is wanted, with 1.0 standing
  // for all waves. The last three are exceedance probabilities of 2 %, 1 % and 0.1 %. That is why
  // each model fills Values in two loops.
  const double P[6] = {1.0, 1.0 / 3.0, 0.1, 0.02, 0.01, 0.001};
  r.Heights.resize(kDistributionPoints);
  switch (In.Model) {
    case kRayleigh:
      for (int i = 0; i < 3; ++i) r.Values[i] = RayleighMeanOfHighestFraction(P[i], In.Hm);
      for (int i = 3; i < 6; ++i) r.Values[i] = RayleighWaveHeightFromHmean(P[i], In.Hm);
      // Heights[i - 1] is the height exceeded with probability i / 10000, so the first entry
      // belongs to 0.01 %. The loop starts at 1 because the law has no finite height at
      // probability 0.
      for (int i = 1; i <= kDistributionPoints; ++i)
        r.Heights[i - 1] = static_cast<float>(RayleighWaveHeightFromHmean(i / 10000.0, In.Hm));
      break;
    case kGlukhovsky:
      for (int i = 0; i < 3; ++i)
        r.Values[i] = GlukhovskyMeanOfHighestFraction(P[i], In.Hm, In.Depth);
      for (int i = 3; i < 6; ++i) r.Values[i] = GlukhovskyWaveHeight(P[i], In.Hm, In.Depth);
      for (int i = 1; i <= kDistributionPoints; ++i)
        r.Heights[i - 1] = static_cast<float>(GlukhovskyWaveHeight(i / 10000.0, In.Hm, In.Depth));
      break;
    // Takes the composite model and also any number outside the known ones.
    default: {
      // A slope of cot(beta) = 0 has no finite tan(beta): refused before anything is added.
      if (!(In.CotSlope > 0) || !std::isfinite(In.CotSlope)) {
        // The heights were sized before the switch; without clearing, the refused result would
        // carry a curve of zeros.
        r.Heights.clear();
        return refuse(3, "Slope cot(\u03b2) must be greater than 0");
      }
      // The depth-limited Hrms was fitted to surf-zone waves; a sea state higher than the water
      // is deep does not exist, and the fit returns heights several times the depth for it.
      const double ratio = In.Hm0 / In.Depth;
      // Hm0 = 2.4 m in 3 m of water (0.8) passes here and gets a note further down; in 2 m of
      // water (1.2) it is refused.
      if (ratio > kMaxHm0OverDepth) {
        r.Heights.clear();
        return refuse(
            1, "Hm0 must not exceed the water depth (Hm0/h = " + FloatToStrGeneral(ratio, 3) +
                   "): depth-induced breaking limits it to well below the depth");
      }
      // From Hm0 = 4 sqrt(m0): Hm0 = 2 m gives m0 = 0.25 m².
      const double m0 = (In.Hm0 / 4.0) * (In.Hm0 / 4.0);
      double Htr = 0, H1 = 0, H2 = 0, PTr = 0;
      bool valid = false;
      BattjesGroenendijkParameters(m0, In.Depth, 1.0 / In.CotSlope, Htr, H1, H2, PTr, valid);
      // Rayleigh's mean height for Hrms = Hm0 / sqrt(2): 4 sqrt(m0) / sqrt(8 / pi).
      const double Hmean = 4.0 * std::sqrt(m0) / std::sqrt(2.5464790894703255);
      // From Htr/Hrms = 2.75 on the waves are not depth limited: Battjes & Groenendijk take the
      // Rayleigh law with Hrms = Hm0 / sqrt(2) there, and so does the row.
      const bool composite = valid;
      // Both doubts can apply at once, so they are collected and joined with a full stop into a
      // single warning.
      std::vector<std::string> notes;
      // Their own rule, not a doubt: said in the status bar, not as a warning.
      if (!valid)
        r.Note = "Rayleigh with Hrms = Hm0/\u221a2 (Htr/Hrms \u2265 2.75: not depth limited)";
      // CotSlope is the length per unit of rise, so values below 20 are steeper and values above
      // 250 flatter than the fitted foreshores.
      if (In.CotSlope < kMinBGCotSlope || In.CotSlope > kMaxBGCotSlope)
        notes.push_back("The foreshore slope 1:" + FloatToStrGeneral(In.CotSlope, 4) +
                        " lies outside the slopes 1:20 to 1:250 the method was fitted to");
      if (ratio > kMaxFittedHm0OverDepth)
        notes.push_back("Hm0/h = " + FloatToStrGeneral(ratio, 3) +
                        " lies above the depth-limited ratios the method was fitted to (up to " +
                        FloatToStrGeneral(kMaxFittedHm0OverDepth, 2) + ")");
      for (std::size_t i = 0; i < notes.size(); ++i) r.Warning += (i == 0 ? "" : ". ") + notes[i];
      for (int i = 0; i < 3; ++i)
        r.Values[i] = BattjesGroenendijkMeanOfHighestFraction(P[i], Htr, H1, H2, Hmean, composite);
      // These calls take the exceedance probability PTr at the transition, where the means above
      // take the height Htr.
      for (int i = 3; i < 6; ++i)
        r.Values[i] = BattjesGroenendijkWaveHeight(P[i], PTr, H1, H2, Hmean, composite);
      for (int i = 1; i <= kDistributionPoints; ++i)
        r.Heights[i - 1] = static_cast<float>(
            BattjesGroenendijkWaveHeight(i / 10000.0, PTr, H1, H2, Hmean, composite));
      break;
    }
  }
  // The mean of all waves as the model itself gives it, so the composite law also has an Hm
  // although its input was Hm0.
  r.Hm = r.Values[0];
  // The clamp keeps the index inside the three names. With the six values the row has 8 cells, as
  // many as kDistributionColumns.
  r.Row = {IntToStr(Number), kDistributionModelNames[std::clamp(In.Model, 0, 2)]};
  for (double v : r.Values) r.Row.push_back(FloatToStrGeneral(v, 4));
  return r;
}

// Maps a height to the chosen bottom axis. H = 3 m with Hm = 2 m gives 3, 1.5, 9 and 2.25 for the
// axes 0 to 3; for 1 and 3 Hm must not be zero. An unknown axis shows the plain height.
double DistributionAxisValue(std::int32_t Axis, double H, double Hm) {
  switch (Axis) {
    case 1:
      return H / Hm;
    case 2:
      return H * H;
    case 3:
      return (H / Hm) * (H / Hm);
    default:
      return H;
  }
}

// Picks the percentages to label, in falling order. The allowance of 1 keeps a label just above
// the end of the axis: a maximum of 49.5 still shows 50.
std::vector<double> ProbabilityAxisLabels(double AxisMaximum) {
  static const double table[] = {90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001};
  std::vector<double> labels;
  for (double v : table)
    if (v <= AxisMaximum + 1) labels.push_back(v);
  return labels;
}

// Finds a step that divides the range into 5 to 10 parts. For an empty, negative or infinite range
// it returns 0, as the loops below could not settle; the caller must not divide by it or step with
// it.
double DistributionLabelStep(double Range) {
  if (!(Range > 0) || !std::isfinite(Range)) return 0;
  double s = 1;
  // Each test uses the step already changed by the one before. 120 goes to step 10 (12 parts),
  // then 20 (6 parts). 22 needs a second pass: step 2 leaves 11 parts, step 4 leaves 5.5.
  while (Range / s > 10) {
    if (Range / s > 50) s *= 10;
    if (Range / s > 25 && Range / s <= 50) s *= 5;
    if (Range / s > 10 && Range / s <= 25) s *= 2;
  }
  // The counterpart for small ranges: 0.3 goes to step 0.1 (3 parts), then 0.05 (6 parts). After
  // the loop above has run, more than 5 parts are left, so at most one of the two loops does any
  // work.
  while (Range / s < 5) {
    if (Range / s < 0.5) s /= 10;
    if (Range / s >= 0.5 && Range / s < 2.5) s /= 5;
    if (Range / s >= 2.5 && Range / s < 5) s /= 2;
  }
  return s;
}

namespace {
// The counts go out ahead of the data they describe, so that ReadDist can size its vectors. A row
// shorter than the captions is filled up with " ", because the reader expects a full rectangle of
// cells.
template <typename Out>
void WriteDist(Out& o, const TDistributionState& S) {
  o.Int(S.Model);
  o.Str(S.Hm);
  o.Str(S.Hm0);
  o.Str(S.WaterDepth);
  o.Str(S.Slope);
  o.Bool(S.OutputShown);
  if (!S.OutputShown) return;
  o.Int(S.BottomAxis);
  o.Int(static_cast<std::int32_t>(S.SeriesShown.size()));
  for (bool b : S.SeriesShown) o.Bool(b);
  const std::int32_t c = static_cast<std::int32_t>(S.Columns.size());
  o.Int(static_cast<std::int32_t>(S.Rows.size()));
  o.Int(c);
  o.Int(S.SortColumn);
  o.Int(S.SortDirection);
  for (const auto& caption : S.Columns) o.Str(caption);
  for (const auto& row : S.Rows)
    for (std::int32_t i = 0; i < c; ++i)
      o.Str(i < static_cast<std::int32_t>(row.size()) ? row[static_cast<std::size_t>(i)] : " ");
  o.Vec(S.ArrayHm);
  o.MatSingle(S.ArrayWaveHeight);
}
// Mirrors WriteDist and checks each number that selects a name, picks an axis or sizes a vector
// before it is used.
template <typename In>
void ReadDist(In& in, TDistributionState& S) {
  in.Int(S.Model);
  if (S.Model < 0 || S.Model > 2) in.Fail("invalid distribution model");
  in.Str(S.Hm);
  in.Str(S.Hm0);
  in.Str(S.WaterDepth);
  in.Str(S.Slope);
  in.Bool(S.OutputShown);
  // The lists are emptied before the early return, so a state saved without output does not keep
  // the series of the one loaded before.
  S.SeriesShown.clear();
  S.Columns.clear();
  S.Rows.clear();
  S.ArrayHm.clear();
  S.ArrayWaveHeight.clear();
  if (!S.OutputShown) return;
  in.Int(S.BottomAxis);
  if (S.BottomAxis < 0 || S.BottomAxis > 3) in.Fail("invalid bottom axis");
  std::int32_t n = 0;
  in.Int(n);
  // The count comes from the file, so it is checked before memory is sized by it.
  in.Check(n, 1);
  S.SeriesShown.assign(static_cast<std::size_t>(n), true);
  for (std::size_t i = 0; i < S.SeriesShown.size(); ++i) {
    bool b = true;
    in.Bool(b);
    S.SeriesShown[i] = b;
  }
  std::int32_t r = 0, c = 0;
  in.Int(r);
  in.Int(c);
  in.Int(S.SortColumn);
  in.Int(S.SortDirection);
  if (r < 0 || c < 1) in.Fail("invalid size of the distribution table");
  // The captions count as one more row. The product is formed in 64 bits because r and c may each
  // be valid while their product is not: 100000 by 100000 would overflow 32 bits.
  in.Check((static_cast<std::int64_t>(r) + 1) * c, 8);
  S.Columns.assign(static_cast<std::size_t>(c), {});
  for (auto& caption : S.Columns) in.Str(caption);
  S.Rows.assign(static_cast<std::size_t>(r), std::vector<std::string>(static_cast<std::size_t>(c)));
  for (auto& row : S.Rows)
    for (auto& cell : row) in.Str(cell);
  in.Vec(S.ArrayHm);
  in.MatSingle(S.ArrayWaveHeight);
  // One distribution is one table row, one mean height, one visibility flag and one curve. Code
  // that uses the same index for all four relies on equal counts.
  if (S.ArrayHm.size() != S.SeriesShown.size() ||
      S.ArrayWaveHeight.size() != S.SeriesShown.size() || S.Rows.size() != S.SeriesShown.size())
    in.Fail("distributions, table rows and curves differ in number");
}
}  // namespace

void WriteDistributionPayload(TMyFileStream& s, const TDistributionState& S) {
  TBinaryOut o{s};
  WriteDist(o, S);
}
void TextWriteDistributionPayload(TTextFile& F, const TDistributionState& S) {
  TTextOut o{F};
  WriteDist(o, S);
}
// ReadDist has no branch on the version: the layout is the same for each version that reaches it.
void ReadDistributionPayload(TMyFileStream& s, TDistributionState& S, double Version) {
  TBinaryIn in{s, Version};
  ReadDist(in, S);
}
void TextReadDistributionPayload(TTextFile& F, TDistributionState& S, double Version) {
  TTextIn in{F, Version};
  ReadDist(in, S);
}
