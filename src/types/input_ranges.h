#pragma once
// The ranges in which the calculators' formulas hold, and the texts that refuse an input outside
// them. A refused input names itself and its range; nothing is computed for it.
#include <cmath>
#include <cstdio>
#include <string>

#include "types/number_text.h"

inline constexpr double kMaxWaveHeight = 100.0;    // m: no sea wave is higher
inline constexpr double kMinWaveHeight = 1e-4;     // m: 0.1 mm, below any flume's resolution
inline constexpr double kMaxWaterDepth = 11000.0;  // m: no sea is deeper
inline constexpr double kMaxWavePeriod = 3600.0;   // s: longer than any wave a calculator treats
inline constexpr double kMinWavePeriod = 0.01;     // s

// Lo < Value <= Hi (Value >= Lo when LoIncluded); false for NaN and infinities.
inline bool InRange(double Value, double Lo, double Hi, bool LoIncluded = false) {
  if (!std::isfinite(Value)) return false;
  return (LoIncluded ? Value >= Lo : Value > Lo) && Value <= Hi;
}

// "<Name> must lie between <Lo> (excluded) and <Hi> <Unit>".
inline std::string RangeText(const std::string& Name, double Lo, double Hi, const std::string& Unit,
                             bool LoIncluded = false) {
  std::string text = Name + " must lie between " + FloatToStrGeneral(Lo, 6);
  if (!LoIncluded) text += " (excluded)";
  text += " and " + FloatToStrGeneral(Hi, 6);
  if (!Unit.empty()) text += " " + Unit;
  return text;
}

// One refused input: Field is the calculator's index of the input (its edit gets the focus).
struct TInputRefusal {
  int Field = -1;
  std::string Text;
  bool Refused() const { return !Text.empty(); }
};

// Value rounded to Digits significant digits and written in plain digits, never with an
// exponent (4420 rather than 4.42E3), '.' as decimal separator, no trailing zeros: for masses,
// pressures and forces shown with their unit. Magnitudes from 1e15 on and below 1e-6, and
// numbers that are not finite, keep the general format.
inline std::string FloatToStrPlain(double Value, int Digits) {
  if (!std::isfinite(Value) || Value == 0.0) return FloatToStrGeneral(Value, Digits);
  const double magnitude = std::fabs(Value);
  if (magnitude >= 1e15 || magnitude < 1e-6) return FloatToStrGeneral(Value, Digits);
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const int decimals = Digits - 1 - exponent;
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(Value * scale) / scale;
  std::string text = FloatToStrFixed(rounded, decimals > 0 ? decimals : 0);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}
