/*
 * Turns one typed spreading parameter into the equivalent parameters of all four families, using
 * the circular standard deviation in radians as the common quantity: the given value becomes
 * sigma, and sigma is then inverted into the others. A conversion that was not refused feeds the
 * curve sampling, which reads its sigma, s, s1 and A together with the flag for a missing s1. The
 * state, with its texts and curves, is stored through one write template and one read template,
 * each serving both the binary and the text form, so the two must keep the same field order.
 */
#include "tools/spreading_converter.h"

#include <cmath>
#include <numbers>

#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "tools/wave_calc_io.h"
#include "types/errors.h"
#include "types/number_text.h"

// Both tables run in the order of TSpreadingGiven, so reordering the enum means reordering them
// and the short names in ConvertSpreading.
const char* const kSpreadingInputCaptions[4] = {"Spreading Parameter \u03c3e [Deg.]",
                                                "Spreading Parameter s", "Spreading Parameter s1",
                                                "Spreading Parameter A"};
const char* const kSpreadingSeriesTitles[4] = {
    "Gaussian", "Longuet-Higgins - Spreading Parameter s",
    "Longuet-Higgins - Spreading Parameter s1", "Normal Circular Distribution"};

namespace {
constexpr double kPi = std::numbers::pi;
std::string Two(double v) { return FloatToStrReportFixed(v, 5, 2); }
}  // namespace

// The order matters: the sign check, the step to sigma, the two limits on sigma, then the
// inverses, which therefore run only on a spread within the limits. For s = 10 sigma comes out as
// 25.00 degrees, and from it s1 = 2.10 and A = 5.83.
TSpreadingConversion ConvertSpreading(TSpreadingGiven Given, double Value) {
  TSpreadingConversion c;
  const double degree = kPi / 180.0;
  const double narrowest = kNarrowestSpreadDeg * degree;
  // The widest spreads of the families on the conversion's own grid (uniform density).
  const double widestSA = CalcSigmaFromS(0.0), widestS1 = CalcSigmaFromS1(0.0);
  // Returns a copy of c as it stands. Texts is filled last, so a refused conversion has four empty
  // texts, though SigmaRad may already hold a value.
  const auto refuse = [&](const std::string& text) {
    c.Refusal = text;
    return c;
  };
  static const char* const names[4] = {"\u03c3e", "s", "s1", "A"};
  const char* name = names[static_cast<int>(Given)];
  if (!std::isfinite(Value) || !(Value > 0.0))
    return refuse(std::string("The spreading parameter ") + name +
                  " must be a number greater than 0");
  // The exact inverse (bisection to the resolution of a double).
  constexpr double exact = 0.0;
  try {
    switch (Given) {
      case TSpreadingGiven::Sigma:
        c.SigmaRad = Value * degree;
        break;
      case TSpreadingGiven::S:
        c.S = Value;
        c.SigmaRad = CalcSigmaFromS(c.S);
        break;
      case TSpreadingGiven::S1:
        c.S1 = Value;
        c.SigmaRad = CalcSigmaFromS1(c.S1);
        break;
      case TSpreadingGiven::A:
        c.A = Value;
        c.SigmaRad = CalcSigmaFromA(c.A);
        break;
    }
  } catch (const EMarelogError&) {
    // So narrow that no grid point carries weight: narrower than any the grid resolves.
    c.SigmaRad = 0.0;
  }
  // Only a typed sigma needs this upper limit. Equality is refused too, since the widest sigma
  // belongs to s = 0, the uniform density.
  if (Given == TSpreadingGiven::Sigma && !(c.SigmaRad < widestSA))
    return refuse("\u03c3e must be below " + FloatToStrReportFixed(widestSA / degree, 5, 2) +
                  " Deg.: no spreading function spreads wider than the uniform distribution over "
                  "-180 .. 180 Deg.");
  // Written as a negation so that a NaN is refused as well; the 0 set in the handler above also
  // ends here. The limit is sigma's lower bound translated into the parameter the user typed, so
  // the message gives a bound on that same parameter.
  if (!(c.SigmaRad >= narrowest)) {
    const double limit = Given == TSpreadingGiven::S    ? CalcSFromSigma(narrowest, exact)
                         : Given == TSpreadingGiven::S1 ? CalcS1FromSigma(narrowest, exact)
                         : Given == TSpreadingGiven::A  ? CalcAFromSigma(narrowest, exact)
                                                        : kNarrowestSpreadDeg;
    return refuse(std::string(Given == TSpreadingGiven::Sigma ? "\u03c3e must be at least "
                                                              : "The spreading parameter ") +
                  (Given == TSpreadingGiven::Sigma
                       ? FloatToStrGeneral(limit, 3) + " Deg."
                       : std::string(name) + " must be at most " + FloatToStrGeneral(limit, 4)) +
                  ": narrower spreads than " + FloatToStrGeneral(kNarrowestSpreadDeg, 3) +
                  " Deg. are not resolved by the conversion's 1/16 Deg. grid");
  }
  // The given parameter stays exactly as typed; only the others are computed from sigma.
  if (Given != TSpreadingGiven::S) c.S = CalcSFromSigma(c.SigmaRad, exact);
  if (Given != TSpreadingGiven::A) c.A = CalcAFromSigma(c.SigmaRad, exact);
  if (Given != TSpreadingGiven::S1) {
    // A sigma of 60 degrees exceeds the 51.96 this family reaches, so S1 becomes 0 and its text
    // "none". When s1 itself was given, HasS1 keeps its default of true.
    c.HasS1 = c.SigmaRad < widestS1;
    c.S1 = c.HasS1 ? CalcS1FromSigma(c.SigmaRad, exact) : 0.0;
    if (!c.HasS1)
      c.Warning = "No cos^(2 s1) function spreads as wide as \u03c3e = " +
                  FloatToStrReportFixed(c.SigmaRad / degree, 5, 2) + " Deg. (at most " +
                  FloatToStrReportFixed(widestS1 / degree, 5, 2) + " Deg.): s1 is not given";
  }
  c.Texts = {Two(c.SigmaRad / degree), Two(c.S), c.HasS1 ? Two(c.S1) : std::string("none"),
             Two(c.A)};
  return c;
}

// Expects a conversion that was not refused. Each filled curve has 2 * 720 + 2 = 1442 points, and
// the third stays empty when HasS1 is false.
std::array<TSpreadingCurve, 4> SpreadingCurves(const TSpreadingConversion& C) {
  std::array<TSpreadingCurve, 4> curves;
  // The normal circular function exp(A cos t) is normalised by a midpoint sum over one half of
  // the circle. Both are taken with exp(A) factored out, exp(A (cos t - 1)), which leaves the
  // normalised density as it is and keeps it finite for the large A of narrow spreads (exp(A)
  // overflows from A = 710 on).
  const auto circular = [&](double t) { return std::exp(C.A * (std::cos(t) - 1.0)); };
  double sum = 0;
  for (int i = 1; i <= 720; ++i) sum += circular((i - 0.5) * kPi / 720.0);
  // The factor 2 adds the other half of the circle. Check with A = 0: each term is 1, the sum is
  // 720 and c is 1/(2 pi), the uniform density.
  const double c = 1.0 / (2.0 * kPi / 720.0 * sum);
  for (auto& curve : curves) curve.reserve(2 * 720 + 2);
  // Mirror halves: negative angles first in descending |angle| so that the series stays ordered.
  const auto fill = [&](int which, double span, auto density) {
    TSpreadingCurve& out = curves[static_cast<std::size_t>(which)];
    const double endDeg = span * 180.0 / kPi;
    out.emplace_back(static_cast<float>(-endDeg), 0.0f);
    for (int i = 719; i >= 0; --i) {
      // Samples lie at cell midpoints: for a span of pi at 0.125, 0.375 .. 179.875 degrees, so
      // neither 0 nor the end angle is sampled twice. Both halves evaluate the density at the
      // positive angle, which relies on it being symmetric.
      const double theta = (i + 0.5) * span / 720.0;
      out.emplace_back(static_cast<float>(-theta * 180.0 / kPi),
                       static_cast<float>(density(theta)));
    }
    for (int i = 0; i < 720; ++i) {
      const double theta = (i + 0.5) * span / 720.0;
      out.emplace_back(static_cast<float>(theta * 180.0 / kPi), static_cast<float>(density(theta)));
    }
    out.emplace_back(static_cast<float>(endDeg), 0.0f);
  };
  fill(0, kPi, [&](double t) { return GaussianSpreadingFunction(t, 0, C.SigmaRad); });
  fill(1, kPi, [&](double t) { return LonguetHigginsSpreadingS(t, 0, C.S); });
  // The library's cos^(2 s1) constant is divided by pi; the density over +-90 degrees is
  // divided by sqrt(pi), so the drawn curve integrates to 1 like the other three.
  const double toDensity = std::sqrt(kPi);
  if (C.HasS1)
    fill(2, kPi / 2, [&](double t) { return toDensity * LonguetHigginsSpreadingS1(t, 0, C.S1); });
  fill(3, kPi, [&](double t) { return c * circular(t); });
  return curves;
}

namespace {
using namespace wavecalc_io;

// The sequence of calls is the stored format. The four output texts are present only after a true
// flag, while the four series are written in either case.
template <typename Out>
void WriteBody(Out& o, const TSpreadingConverterState& S) {
  o.Int(S.Given);
  o.Str(S.Input);
  o.Bool(S.OutputShown);
  if (S.OutputShown)
    for (const auto& t : S.Outputs) o.Str(t);
  for (const auto& series : S.Series) {
    o.Bool(series.Visible);
    o.Int(static_cast<std::int32_t>(series.Points.size()));
    for (const auto& [x, y] : series.Points) {
      o.Sgl(x);
      o.Sgl(y);
    }
  }
}

template <typename In>
void ReadBody(In& in, TSpreadingConverterState& S) {
  in.Int(S.Given);
  // Checked right after reading, so that the number always matches one of the four choices.
  if (S.Given < 0 || S.Given > 3) in.Fail("invalid given spreading parameter");
  in.Str(S.Input);
  in.Bool(S.OutputShown);
  if (S.OutputShown)
    for (auto& t : S.Outputs) in.Str(t);
  for (auto& series : S.Series) {
    in.Bool(series.Visible);
    std::int32_t n = 0;
    in.Int(n);
    // Each point takes 8 bytes, two 4-byte floats. The check has to stay ahead of assign, where a
    // negative n would turn into a huge size.
    in.Check(n, 8);
    series.Points.assign(static_cast<std::size_t>(n), {});
    for (auto& [x, y] : series.Points) {
      in.Sgl(x);
      in.Sgl(y);
    }
  }
}
}  // namespace

void WriteSpreadingConverterPayload(TMyFileStream& s, const TSpreadingConverterState& S) {
  TBinaryOut o{s};
  WriteBody(o, S);
}
void TextWriteSpreadingConverterPayload(TTextFile& F, const TSpreadingConverterState& S) {
  TTextOut o{F};
  WriteBody(o, S);
}
void ReadSpreadingConverterPayload(TMyFileStream& s, TSpreadingConverterState& S, double Version) {
  TBinaryIn in{s, Version};
  ReadBody(in, S);
}
void TextReadSpreadingConverterPayload(TTextFile& F, TSpreadingConverterState& S, double Version) {
  TTextIn in{F, Version};
  ReadBody(in, S);
}
