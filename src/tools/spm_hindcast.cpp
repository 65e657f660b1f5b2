/*
 * Wave height and period are estimated here from wind speed, duration and fetch, by deep-water,
 * shallow-water and Hurdle-Stive growth formulas. Each hindcast turns the wind into a stress
 * factor Ua, compares the duration with the minimum the fetch needs, and continues with either the
 * given fetch or the shorter one the duration allows. The formulas work in metres and seconds and
 * do not check their arguments; CheckHindcastInputs, which takes hours and kilometres, and
 * HindcastResultFinite are separate steps for the caller. The rest converts wind speeds between
 * averaging times and stores the dialog state.
 */
#include "tools/spm_hindcast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/wave_calc_io.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"

namespace {
// Hindcasts and their helpers each load the shared setting anew, so it must stay fixed while one
// is being calculated.
double G() { return GravityAcc.load(); }
// tanh(1.3 pi) is about 0.9994, so beyond this argument more fetch hardly raises the waves.
constexpr double kFullyArisenGroup = 4.084070449666731;  // 1.3 pi
}  // namespace

// The height z must be above zero. A wind of 20 m/s at 5 m becomes 20 * 2^(1/7), about 22.1 m/s at
// 10 m.
double WindSpeedAt10m(double Uz, double z) { return Uz * std::pow(10.0 / z, 1.0 / 7.0); }
double WindStressFactor(double Uz, double z) {
  return 0.71 * std::pow(WindSpeedAt10m(Uz, z), 1.23);
}

// With Ua = 20, F = 100000 and g = 9.81 the dimensionless fetch is 2452.5 and the result about
// 25500 s, or 7.1 hours.
double DeepWaterMinDuration(double Ua, double F) {
  const double phi = G() * F / (Ua * Ua);
  return 68.8 * (Ua / G()) * std::pow(phi, 2.0 / 3.0);
}
double DeepWaterWaveHeight(double Ua, double F) { return 0.0016 * Ua * std::sqrt(F / G()); }
double DeepWaterPeakPeriod(double Ua, double F) {
  return 0.2857 * std::cbrt(Ua * F) * std::pow(G(), -2.0 / 3.0);
}
double ShallowWaterWaveHeight(double Ua, double F, double h) {
  const double g = G(), phi = g * F / (Ua * Ua), eta = g * h / (Ua * Ua);
  const double DH = std::tanh(0.53 * std::pow(eta, 0.75));
  return 0.283 * (Ua * Ua / g) * DH * std::tanh(0.00565 * std::sqrt(phi) / DH);
}
double ShallowWaterPeakPeriod(double Ua, double F, double h) {
  const double g = G(), phi = g * F / (Ua * Ua), eta = g * h / (Ua * Ua);
  const double DT = std::tanh(0.833 * std::pow(eta, 0.375));
  return 7.54 * (Ua / g) * DT * std::tanh(0.0379 * std::cbrt(phi) / DT);
}

// Limits near +-1 are returned as infinities; beyond them the logarithm gives NaN.
// HindcastResultFinite refuses a result that carries either.
double HindcastArtanh(double x) {
  if (std::fabs(x - 1.0) <= 1e-12) return std::numeric_limits<double>::infinity();
  if (std::fabs(x + 1.0) <= 1e-12) return -std::numeric_limits<double>::infinity();
  return 0.5 * std::log((1.0 + x) / (1.0 - x));
}

THindcastResult SPMHindcastDeepWater(double Uz, double z, double t, double F) {
  THindcastResult r;
  const double g = G();
  r.Ua = WindStressFactor(Uz, z);
  const double Ua = r.Ua;
  r.tmin = DeepWaterMinDuration(Ua, F);
  if (t > r.tmin) {
    r.LimitText = "Fetch limited";
    r.Feff = F;
  } else {
    r.LimitText = "Duration limited";
    // Solves DeepWaterMinDuration for the fetch, so at t = tmin it gives back F and the two
    // branches join.
    r.Feff = (Ua * Ua / g) * std::pow(g * t / Ua / 68.8, 1.5);
  }
  // At this dimensionless fetch the growth formulas reach 0.0016 * sqrt(23123) = 0.243 and 0.2857
  // * cbrt(23123), about 8.14, so the fixed values follow on almost without a jump.
  if (g * r.Feff / (Ua * Ua) >= 23123) {
    r.LimitText = "Fully Arisen";
    r.Hm0 = 0.243 * Ua * Ua / g;
    r.Tp = 8.134 * Ua / g;
  } else {
    r.Hm0 = DeepWaterWaveHeight(Ua, r.Feff);
    r.Tp = DeepWaterPeakPeriod(Ua, r.Feff);
  }
  return r;
}

THindcastResult SPMHindcastShallowWater(double Uz, double z, double t, double F, double h) {
  THindcastResult r;
  const double g = G();
  r.Ua = WindStressFactor(Uz, z);
  const double Ua = r.Ua;
  r.Hm0 = ShallowWaterWaveHeight(Ua, F, h);
  r.Tp = ShallowWaterPeakPeriod(Ua, F, h);
  // The minimum duration depends on the period, so the full-fetch Tp has to be known first.
  r.tmin = 537.0 * (Ua / g) * std::pow(g * r.Tp / Ua, 7.0 / 3.0);
  const double eta = g * h / (Ua * Ua);
  const double DT = std::tanh(0.833 * std::pow(eta, 0.375));
  if (t > r.tmin) {
    r.LimitText = "Fetch limited";
    r.Feff = F;
  } else {
    r.LimitText = "Duration limited";
    // The order matters: the duration gives the period, the inverted period formula turns that
    // into a fetch, and the fetch gives the height.
    r.Tp = (Ua / g) * std::pow(g * t / Ua / 537.0, 3.0 / 7.0);
    r.Feff =
        (Ua * Ua / g) * std::pow(DT * HindcastArtanh(g * r.Tp / (7.54 * Ua * DT)) / 0.0379, 3.0);
    r.Hm0 = ShallowWaterWaveHeight(Ua, r.Feff, h);
  }
  const double phiE = g * r.Feff / (Ua * Ua);
  const double XT = 0.0379 * std::cbrt(phiE) / DT;
  const double XH = 0.00565 * std::sqrt(phiE) / std::tanh(0.53 * std::pow(eta, 0.75));
  // Height and period level off at different fetches, so both groups must pass the limit. Just the
  // text changes, as the tanh terms have already flattened the values.
  if (XT > kFullyArisenGroup && XH > kFullyArisenGroup) r.LimitText = "Fully Arisen";
  return r;
}

THindcastResult HurdleStiveHindcast(double Uz, double z, double t, double F, double h) {
  THindcastResult r;
  const double g = G();
  r.Ua = WindStressFactor(Uz, z);
  const double Ua = r.Ua;
  const double phi = g * F / (Ua * Ua);
  // The second term caps the duration for long fetches: Ua = 20 and g = 9.81 give about 113800 s,
  // or 31.6 hours.
  r.tmin = std::min(65.9 * (Ua / g) * std::pow(phi, 2.0 / 3.0), 55800.0 * Ua / g);
  if (r.tmin > t) {
    r.LimitText = "Duration limited";
    r.Feff = (Ua * Ua / g) * std::pow(g * t / Ua, 1.5) / std::pow(65.9, 1.5);
  } else {
    r.LimitText = "Fetch limited";
    r.Feff = F;
  }
  const double phiE = g * r.Feff / (Ua * Ua), eta = g * h / (Ua * Ua);
  const double tH = std::tanh(0.6 * std::pow(eta, 0.75));
  const double tT = std::tanh(0.76 * std::pow(eta, 0.375));
  const double AH = 4.3e-5 * phiE / (tH * tH);
  const double AT = 4.1e-5 * phiE / (tT * tT * tT);
  r.Hm0 = 0.25 * (Ua * Ua / g) * tH * std::sqrt(std::tanh(AH));
  r.Tp = 8.3 * (Ua / g) * tT * std::cbrt(std::tanh(AT));
  if (AH > kFullyArisenGroup && AT > kFullyArisenGroup) r.LimitText = "Fully Arisen";
  return r;
}

TInputRefusal CheckHindcastInputs(const THindcastInputs& In) {
  const auto at = [](int field, const std::string& text) { return TInputRefusal{field, text}; };
  if (!InRange(In.z, 0.0, 1000.0)) return at(0, RangeText("The elevation z", 0, 1000, "m"));
  if (!InRange(In.Uz, 0.0, 100.0)) return at(1, RangeText("The wind speed", 0, 100, "m/s"));
  if (!InRange(In.tHours, 0.0, 1000.0)) return at(2, RangeText("The duration", 0, 1000, "hours"));
  if (!InRange(In.RL, 0.0, 3.0)) return at(3, RangeText("RL", 0, 3, ""));
  if (!InRange(In.RT, 0.0, 3.0)) return at(4, RangeText("RT", 0, 3, ""));
  // Factors within their own ranges can still multiply to too much: 60 * 1.5 * 1.2 = 108 is
  // refused, and reported on the wind speed field.
  if (!(In.Uz * In.RL * In.RT <= 100.0))
    return at(1,
              "The wind speed over water (wind speed \u00b7 RL \u00b7 RT) must be at most "
              "100 m/s");
  if (!InRange(In.FetchKm, 0.0, 1e5)) return at(5, RangeText("The fetch", 0, 1e5, "km"));
  // The depth counts just when the chosen method uses it, so an unused value cannot block the
  // calculation.
  if (In.UsesDepth && !InRange(In.h, 0.0, kMaxWaterDepth))
    return at(6, RangeText("The water depth", 0, kMaxWaterDepth, "m"));
  return {};
}

bool HindcastResultFinite(const THindcastResult& r) {
  for (const double v : {r.Ua, r.Hm0, r.Tp, r.tmin, r.Feff})
    if (!std::isfinite(v) || v < 0.0) return false;
  return r.Hm0 > 0.0 && r.Tp > 0.0;
}

// Both branches give nearly 1 at 3600 s, so the factor is relative to the hourly mean; at 45 s it
// is 1.277.
double DurationWindFactor(double t) {
  if (t < 3600.0) return 1.277 + 0.296 * std::tanh(0.9 * std::log10(45.0 / t));
  return 1.5334 - 0.15 * std::log10(t);
}

double ConvertWindDuration(double Ug, double Tg, double Tw) {
  // Goes through the hourly mean: 20 m/s over 3600 s becomes about 25.5 m/s over 45 s.
  return Ug / DurationWindFactor(Tg) * DurationWindFactor(Tw);
}

namespace {
using namespace wavecalc_io;

// Binary and text output share this body. ReadBody must keep the same field order, because the
// payload has no field names.
template <typename Out>
void WriteBody(Out& o, const TSPMHindcastState& S) {
  o.Int(S.Method);
  o.Int(S.WaveType);
  for (const std::string* t : {&S.Elevation, &S.WindVelocity, &S.Duration, &S.RL, &S.RT, &S.Fetch,
                               &S.WaterDepth, &S.GivenT, &S.GivenU, &S.WantedT, &S.CalculatedU})
    o.Str(*t);
  o.Bool(S.DialogOutputShown);
  o.Bool(S.OutputShown);
  if (S.OutputShown)
    for (const auto& t : S.Outputs) o.Str(t);
}

template <typename In>
void ReadBody(In& in, TSPMHindcastState& S) {
  in.Int(S.Method);
  in.Int(S.WaveType);
  if (S.Method < 0 || S.Method > 1 || S.WaveType < 0 || S.WaveType > 1)
    in.Fail("invalid hindcast method or wave type");
  for (std::string* t : {&S.Elevation, &S.WindVelocity, &S.Duration, &S.RL, &S.RT, &S.Fetch,
                         &S.WaterDepth, &S.GivenT, &S.GivenU, &S.WantedT, &S.CalculatedU})
    in.Str(*t);
  in.Bool(S.DialogOutputShown);
  in.Bool(S.OutputShown);
  // The flag must be read before the strings, as it tells whether they follow. When it is false,
  // S.Outputs keeps its earlier contents.
  if (S.OutputShown)
    for (auto& t : S.Outputs) in.Str(t);
}
}  // namespace

void WriteSPMHindcastPayload(TMyFileStream& s, const TSPMHindcastState& S) {
  TBinaryOut o{s};
  WriteBody(o, S);
}
void TextWriteSPMHindcastPayload(TTextFile& F, const TSPMHindcastState& S) {
  TTextOut o{F};
  WriteBody(o, S);
}
void ReadSPMHindcastPayload(TMyFileStream& s, TSPMHindcastState& S, double Version) {
  // Version goes to the reader object alone; ReadBody reads the same fields for each version.
  TBinaryIn in{s, Version};
  ReadBody(in, S);
}
void TextReadSPMHindcastPayload(TTextFile& F, TSPMHindcastState& S, double Version) {
  TTextIn in{F, Version};
  ReadBody(in, S);
}
