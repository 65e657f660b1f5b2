/*
 * Turns the spectrum entries of a data file or channel into one summed density curve for a chart,
 * plus a text when there is a single entry. An entry goes through PassesChecks, then Scale, then
 * Density at each frequency. Density and Describe read only the scaled copy, so curve and text
 * agree on the chart's scale. The order matters: Scale, Density and Describe rely on the type
 * range and positive values that PassesChecks has established.
 */
#include "numeric/target_spectrum.h"

#include <cmath>
#include <exception>

#include "numeric/standard_spectra.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/spectrum_names.h"

namespace {

// One entry at the chart's scale.
struct TScaledEntry {
  // Selects the case in Density and indexes SpectrumDisplayNames in Describe, so it must lie in 0
  // .. 15.
  std::int32_t Type = 0;
  double Height = 0.0;  // Hm0, Hs or wind speed
  double Period = 0.0;  // Tp, Ts or fetch
  double Gamma = 0.0;   // gamma, lambda, sigma, bandwidth or the height scaling factor
  double Depth = 0.0;
  double N = 0.0, M = 0.0;
  double Factor = 1.0;  // normalisation of TMA and FRF
  // Borrowed from the entry that was scaled; the entry array must outlive this record.
  const TDynamicMatrix* Table = nullptr;
};

// Type 15 needs no wave height because its densities come from a table, and types 0, 14 and 15
// need no period.
bool PassesChecks(const TSpecParameters& e) {
  const std::int32_t t = e.Spectrum;
  if (t < 0 || t > 15) return false;
  if (e.WaveHeight <= 0.0 && t != 15) return false;
  if (e.WavePeriod <= 0.0 && t >= 1 && t <= 13) return false;
  if (e.Gamma <= 0.0 && (t == 2 || t == 3 || t == 4 || t == 5 || t == 9 || t == 10 || t == 11 ||
                         t == 13 || t == 15)) {
    return false;
  }
  // The depth-limited spectra have no density without a depth.
  if (e.WaterDepth <= 0.0 && (t == 4 || t == 5)) return false;
  return true;
}

// Froude similarity: lengths grow with the scale, times and speeds with its root. At scale 4 a
// height of 0.1 m becomes 0.4 m and a period of 1.5 s becomes 3 s.
TScaledEntry Scale(const TSpecParameters& e, double lengthScale) {
  const double root = std::sqrt(lengthScale);
  TScaledEntry s;
  s.Type = e.Spectrum;
  s.Depth = e.WaterDepth * lengthScale;
  s.Gamma = e.Gamma;
  s.N = e.GenGammaN;
  s.M = e.GenGammaM;
  s.Table = &e.USerDefinedSpectrum;
  switch (e.Spectrum) {
    case 0:  // wind speed
      s.Height = e.WaveHeight * root;
      break;
    // Period holds a fetch here, which is a length and so takes the full scale: at scale 4, 20 m/s
    // and 100 km become 40 m/s and 400 km.
    case 2:  // wind speed and fetch
      s.Height = e.WaveHeight * root;
      s.Period = e.WavePeriod * lengthScale;
      break;
    default:
      s.Height = e.WaveHeight * lengthScale;
      s.Period = e.WavePeriod * root;
      break;
  }
  // A bandwidth in Hz is the inverse of a time, so it shrinks by the root: 0.04 at scale 4 gives
  // 0.02.
  if (e.Spectrum == 10 || e.Spectrum == 11) s.Gamma = e.Gamma / root;  // Hz
  // Computed once per entry rather than per frequency. It must follow the scaling above because it
  // takes the scaled height, period and depth.
  if (s.Type == 4) s.Factor = TMASpectrumNormalisation(s.Period, s.Gamma, s.Depth);
  if (s.Type == 5) s.Factor = FRFSpectrumNormalisation(s.Height, s.Period, s.Gamma, s.Depth);
  return s;
}

double Density(const TScaledEntry& s, double f) {
  switch (s.Type) {
    case 0:
      return PiersonMoskowitzSpectrumFromWind(s.Height, f);
    case 1:
      return PiersonMoskowitzSpectrum(s.Height, s.Period, f);
    case 2:
      return JonswapSpectrumFromWind(s.Height, s.Period, s.Gamma, f);
    case 3:
      return JonswapSpectrum(s.Height, s.Period, s.Gamma, f);
    case 4:
      return TMASpectrum(s.Height, s.Period, s.Gamma, s.Depth, f) * s.Factor;
    case 5:
      return FRFSpectrum(s.Height, s.Period, s.Gamma, s.Depth, f) * s.Factor;
    case 6:
      return BretschneiderSpectrum(s.Height, s.Period, f);
    case 7:
      return BretschneiderMitsuyasiSpectrum(s.Height, s.Period, f);
    case 8:
      return ModifiedBretschneiderMitsuyasiSpectrum(s.Height, s.Period, f);
    case 9:
      return GeneralizedGammaSpectrum(s.Height, s.Period, s.Gamma, s.N, s.M, f);
    case 10:
      return GaussianSwellSpectrum(s.Height, s.Period, s.Gamma, f);
    // Types 11 and 13 take a peak frequency instead of a period; PassesChecks has ruled out a zero
    // period for both.
    case 11:
      return TopHatSpectrum(s.Height, 1.0 / s.Period, s.Gamma, f);
    case 12:
      return TorsethaugenHaverSpectrum(s.Height, s.Period, f);
    case 13:
      return OchiHubble1PSpectrum(s.Height, 1.0 / s.Period, s.Gamma, f);
    case 14:
      return OchiHubble2PSpectrum(s.Height, f);
    // Only type 15 arrives here, given the range check. The table is read at the chart's frequency
    // without any scaling.
    default:
      return UserDefinedSpectrum(f, s.Gamma, *s.Table);
  }
}

std::string Num(double v) { return FloatToStrGeneral(v, 4); }

std::string Describe(const TScaledEntry& s, const std::string& depthMarker, double waf) {
  const std::int32_t t = s.Type;
  std::string text = "Target Spectrum:";
  // The separator goes in front of each line, so the text never ends in a carriage return.
  auto line = [&](const std::string& l) { text += "\r" + l; };
  std::string name(SpectrumDisplayNames[static_cast<std::size_t>(t)]);
  if (t == 2 || t == 3 || t == 4 || t == 5 || t == 13) name += " (y = " + Num(s.Gamma) + ")";
  if (t == 9) {
    name += " (y = " + Num(s.Gamma) + ", N = " + Num(s.N) + ", M = " + Num(s.M) + ")";
  }
  if (t == 10) name += " (\xCF\x83 = " + Num(s.Gamma) + ")";
  // The literal is split because f is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  if (t == 11)
    name +=
        " (\xCE\x94"
        "f = " +
        Num(s.Gamma) + ")";
  line(name);
  if (t == 0 || t == 2) line("U = " + Num(s.Height) + " m/s");
  if (t == 2) line("F = " + Num(s.Period) + " km");
  if (t == 1 || (t >= 3 && t <= 5) || (t >= 9 && t <= 14)) line("Hm0 = " + Num(s.Height) + " m");
  if (t >= 6 && t <= 8) line("Hs = " + Num(s.Height) + " m");
  if (t == 1 || (t >= 3 && t <= 13)) line("Tp = " + Num(s.Period) + " s");
  // Other types show a depth only when the parameters came with the reference marker.
  if (t == 4 || t == 5 || !depthMarker.empty()) {
    line("h" + depthMarker + " = " + Num(s.Depth) + " m");
  }
  if (waf != 0.0) {
    // Rounds to four significant digits before padding to three decimals, so 12.3456 reads 12.350.
    // The sign is not printed; a negative value adds the words about the file instead.
    const double rounded = StrToFloat(FloatToStrGeneral(std::fabs(waf), 4));
    line("WAF = " + FloatToStrFixed(rounded, 3) + (waf < 0.0 ? " and file" : ""));
  }
  return text;
}

}  // namespace

void MakeTargetSpectrumSeries(double LengthScale, const TDataFileTestParameters& TestParameters,
                              std::int32_t ChannelIndex, double MaxFreq,
                              std::int32_t NumberOfPoints, double& MaxDensity,
                              std::vector<TTargetSpectrumPoint>& Series, std::string& Description,
                              bool& SpectrumShown) {
  Series.clear();
  SpectrumShown = false;
  MaxDensity = 0.0;
  Description.clear();
  // The count divides MaxFreq below, so at least one interval is needed.
  if (NumberOfPoints < 1) NumberOfPoints = 1;
  TSpecParametersArray entries;
  bool fromReference = false;
  GetChannelSpecParameters(TestParameters, ChannelIndex, entries, fromReference);
  const std::string depthMarker = fromReference ? " (ref.)" : "";
  // An unusable scale stops the loop at its first entry, which leaves a zero curve that is not
  // shown.
  const bool scaleUsable = std::isfinite(LengthScale) && LengthScale > 0.0;

  // The leading entries that pass their checks and can be evaluated, at the chart's scale.
  const std::size_t points = static_cast<std::size_t>(NumberOfPoints) + 1;
  std::vector<TScaledEntry> valid;
  std::vector<double> sum(points, 0.0), densities(points, 0.0);
  for (const auto& entry : entries) {
    if (!scaleUsable || !PassesChecks(entry)) break;
    try {
      // Densities go to a scratch array first, so an entry that fails halfway through the
      // frequencies adds nothing to the sum.
      const TScaledEntry scaled = Scale(entry, LengthScale);
      for (std::size_t i = 0; i < points; ++i) {
        const double f = static_cast<double>(i) * MaxFreq / NumberOfPoints;
        const double d = Density(scaled, f);
        // Caught below, so a density that is not finite ends the sum in the same way as an
        // exception from a spectrum function.
        if (!std::isfinite(d)) throw EMarelogError("density not finite");
        densities[i] = d;
      }
      for (std::size_t i = 0; i < points; ++i) sum[i] += densities[i];
      valid.push_back(scaled);
    } catch (const std::exception&) {
      break;
    }
  }
  SpectrumShown = !valid.empty();
  Series.reserve(points);
  for (std::size_t i = 0; i < points; ++i) {
    const double f = static_cast<double>(i) * MaxFreq / NumberOfPoints;
    if (sum[i] > MaxDensity) MaxDensity = sum[i];
    Series.push_back({f, sum[i]});
  }
  // Counts the entries given, not those accepted: with two entries of which only the first is
  // valid, the curve is shown without a text.
  if (entries.size() == 1 && SpectrumShown) {
    Description = Describe(valid.front(), depthMarker, TestParameters.WAF);
  }
}
