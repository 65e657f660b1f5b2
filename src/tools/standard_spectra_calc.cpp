/*
 * Takes the typed inputs of a standard wave spectrum to a finished table row. CheckSpectrumInputs
 * parses the texts, derives the peak period where it is not typed and refuses the first input that
 * is missing or out of range; its values then go to ComputeStandardSpectrum, which samples the
 * density on a frequency grid, sums the spectral moments and derives heights, periods, bandwidths
 * and wave power. The type number ties it all together: it selects the edits, the captions, the
 * checks and the formula. The remaining code stores and reads the calculator's inputs, table and
 * series, with branches for the layouts of older project versions.
 */
#include "tools/standard_spectra_calc.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include "numeric/linear_wave_theory.h"
#include "numeric/standard_spectra.h"
#include "tools/wave_calc_io.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"

// The position in this list is the type number that the code below tests as k and that projects
// store. Inserting or moving a name changes the meaning of those tests and of saved files.
const char* const kStandardSpectraTypeNames[kStandardSpectraTypeCount] = {
    "Monochromatic waves",
    "Pierson-Moskowitz",
    "Pierson-Moskowitz parameterised",
    "Jonswap",
    "Jonswap parameterised",
    "TMA",
    "FRF",
    "Bretschneider",
    "Bretschneider-Mitsuyasi",
    "Modified Bretschneider-Mitsuyasi",
    "Generalized  \u0393",
    "Gaussian Swell",
    "Top-Hat",
    "Torsethaugen-Haver",
    "Ochi-Hubble 1P",
    "Ochi-Hubble 2P",
    "User-defined Spectrum"};

// ComputeStandardSpectrum builds its row in this order: twelve cells up to the wave power, then
// the seven moments m-2 .. m4, 19 in all.
const char* const kStandardSpectraColumns[19] = {"No",
                                                 "Type",
                                                 "Hm0",
                                                 "Hs",
                                                 "Tp",
                                                 "Ts",
                                                 "T-1,0",
                                                 "T0,1",
                                                 "T0,2",
                                                 "eps4 (Broadness Factor)",
                                                 "eps2 (Narrowness Par.)",
                                                 "Wave power",
                                                 "m-2",
                                                 "m-1",
                                                 "m0",
                                                 "m1",
                                                 "m2",
                                                 "m3",
                                                 "m4"};

// Looks the unit up by the exact caption, so a renamed column loses its unit. The number, the type
// and the two dimensionless bandwidth parameters have no entry and give an empty string. A moment
// of order n has the unit m² / s^n, hence m²s for m-1.
std::string StandardSpectraColumnUnit(const std::string& Caption) {
  static const std::pair<const char*, const char*> units[] = {{"Hm0", "m"},
                                                              {"Hs", "m"},
                                                              {"Tp", "s"},
                                                              {"Ts", "s"},
                                                              {"T-1,0", "s"},
                                                              {"T0,1", "s"},
                                                              {"T0,2", "s"},
                                                              {"Wave power", "W/m"},
                                                              {"m-2", "m\u00b2s\u00b2"},
                                                              {"m-1", "m\u00b2s"},
                                                              {"m0", "m\u00b2"},
                                                              {"m1", "m\u00b2/s"},
                                                              {"m2", "m\u00b2/s\u00b2"},
                                                              {"m3", "m\u00b2/s\u00b3"},
                                                              {"m4", "m\u00b2/s\u2074"}};
  for (const auto& [caption, unit] : units)
    if (Caption == caption) return unit;
  return {};
}

namespace {
constexpr double kPi = std::numbers::pi;
const char* const kInputsNotValid = "One or more of the inputs are not valid";

bool In(std::int32_t k, std::initializer_list<std::int32_t> set) {
  for (std::int32_t v : set)
    if (v == k) return true;
  return false;
}
}  // namespace

// CheckSpectrumInputs also uses this to decide which ranges to test, so an edit shown here for a
// type must also be read there for that type. Type 15 has a height but no period, because its
// periods follow from the height. Depth, density and the cut-offs fall to the default and are
// shown for all types.
bool SpectraEditShown(std::int32_t k, TSpectraEdit Edit) {
  switch (Edit) {
    case TSpectraEdit::Hm0:
      return k == 0 || k == 2 || (k >= 4 && k <= 15);
    case TSpectraEdit::U:
      return k == 1 || k == 3;
    case TSpectraEdit::Tp:
      return k == 0 || k == 2 || (k >= 4 && k <= 14);
    case TSpectraEdit::Fetch:
      return k == 3;
    case TSpectraEdit::PeakEnhancement:
      return In(k, {3, 4, 5, 6, 10, 14});
    case TSpectraEdit::SwellSigma:
      return k == 11;
    case TSpectraEdit::TopHatBandwidth:
      return k == 12;
    case TSpectraEdit::N:
    case TSpectraEdit::M:
      return k == 10;
    case TSpectraEdit::FileName:
    case TSpectraEdit::Scaling:
      return k == 16;
    default:
      return true;
  }
}

std::string SpectraHeightCaption(std::int32_t k) {
  if (k == 0) return "Wave height (H)";
  if (k >= 7 && k <= 9) return "Sig. wave height (Hs)";
  return "Sig. wave height (Hm0)";
}

// Types 8 and 9 take the significant period, from which CheckSpectrumInputs derives the peak
// period. Type 7 differs from them: its height is Hs but its period is Tp.
std::string SpectraPeriodCaption(std::int32_t k) {
  if (k == 0) return "Wave period (T)";
  if (k == 8 || k == 9) return "Sig. wave Period (Ts)";
  return "Peak wave period (Tp)";
}

std::string SpectraGammaCaption(std::int32_t k) {
  return k == 14 ? "Sharpness parameter (\u03bb)" : "Peak Enh. Factor (\u03b3)";
}

// Finds the peak period of a tabulated spectrum as the reciprocal of the frequency (column 0) with
// the largest density (column 1). Rows of 0.05 Hz with 1, 0.1 Hz with 4 and 0.2 Hz with 2 give Tp
// = 10 s. On failure it returns false with Table empty, Tp 0 and Message set.
bool LoadUserSpectrum(const std::string& FileName, TDynamicMatrix& Table, double& Tp,
                      std::string& Message) {
  Tp = 0;
  LoadSpectrumFromFile(FileName, Table, Message);
  if (Message.empty() && Table.empty()) Message = "Not a valid spectrum file";
  if (!Message.empty()) {
    Table.clear();
    return false;
  }
  double peak = 0;
  for (const auto& row : Table) {
    if (row.size() < 2) continue;
    // The strict comparison keeps the first of several equal peaks. A density at frequency 0
    // cannot be the peak, as it has no period.
    if (row[1] > peak && row[0] > 0) {
      peak = row[1];
      Tp = 1.0 / row[0];
    }
  }
  // The finiteness test catches a frequency so small that its reciprocal overflows.
  if (!(peak > 0) || !(Tp > 0) || !std::isfinite(Tp)) {
    Table.clear();
    Tp = 0;
    Message = "No positive spectral density in file";
    return false;
  }
  return true;
}

// Works in two passes: first the edits the type needs are read and the dependent values derived,
// then the ranges are tested. The first failure returns at once with the edit to focus, so the
// order of the checks decides which message the user sees. On success Message is left untouched.
TSpectrumCheck CheckSpectrumInputs(const TSpectraInputTexts& T) {
  TSpectrumCheck c;
  TSpectrumValues& v = c.Values;
  const std::int32_t k = T.Type;
  v.Type = k;
  v.PeakEnhancementText = T.PeakEnhancement;
  const double g = GravityAcc.load();
  // Returns a copy of c, including the values read so far; a caller has to look at Message before
  // using them.
  const auto refuse = [&](TSpectraEdit e, const std::string& message,
                          TPromptKind kind = TPromptKind::Information, bool focus = true) {
    c.Focus = e;
    c.Message = message;
    c.Kind = kind;
    c.FocusEdit = focus;
    return c;
  };
  // A required edit: empty or not a number is an input failure there.
  const auto value = [&](const std::string& text) -> std::optional<double> {
    if (text.empty()) return std::nullopt;
    const auto x = TryTypedStrToFloat(text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
  };
// A macro rather than a lambda because it must return from the enclosing function. The do/while
// wrapper makes it a single statement, so it can follow an if without braces.
#define REQUIRE(dest, text, edit)                  \
  do {                                             \
    const auto x_ = value(text);                   \
    if (!x_) return refuse(edit, kInputsNotValid); \
    dest = *x_;                                    \
  } while (false)

  REQUIRE(v.h, T.WaterDepth, TSpectraEdit::WaterDepth);
  // An unchecked cut-off is not parsed, so its text may be anything; the value keeps its default
  // from TSpectrumValues and still passes through the range checks below.
  if (T.CutOffLowChecked) REQUIRE(v.CutLow, T.CutOffLow, TSpectraEdit::CutOffLow);
  if (T.CutOffTopChecked) REQUIRE(v.CutTop, T.CutOffTop, TSpectraEdit::CutOffTop);
  REQUIRE(v.Rho, T.Density, TSpectraEdit::Density);

  if (k == 0) {
    REQUIRE(v.Height, T.Hm0, TSpectraEdit::Hm0);
    REQUIRE(v.Tp, T.Tp, TSpectraEdit::Tp);
    v.Ts = v.Tp;
  }
  if (k == 1 || k == 3) {
    REQUIRE(v.U, T.U, TSpectraEdit::U);
    // The peak period for the wind speed alone: U = 10 m/s with g = 9.81 gives 62.83 / 8.605 =
    // 7.30 s. For type 3 this is only provisional and is replaced once the fetch is known.
    v.Tp = 2.0 * kPi * v.U / (0.877163 * g);
  }
  if (k == 2 || (k >= 4 && k <= 15)) {
    REQUIRE(v.Height, T.Hm0, TSpectraEdit::Hm0);
    if ((k == 13 || k == 15) && v.Height < 0.5)
      return refuse(TSpectraEdit::Hm0,
                    "The selected spectrum has to be defined in prototype. Minimum accepted wave "
                    "height for the spectrum is Hm0 = 0.5 m");
  }
  if (k == 2 || (k >= 4 && k <= 14)) {
    REQUIRE(v.Tp, T.Tp, TSpectraEdit::Tp);
    // The typed period goes to Ts first and is then scaled to Tp for the two types defined by the
    // significant period: a typed 10 s becomes Tp = 10.495 s for type 8 and 11.362 s for type 9.
    // Their formulas later use Ts, while the grid and the cut-offs use Tp.
    v.Ts = v.Tp;
    if (k == 8) v.Tp = 1.0495 * v.Ts;
    if (k == 9) v.Tp = 1.1362 * v.Ts;
  }
  if (k == 3) {
    REQUIRE(v.Fetch, T.Fetch, TSpectraEdit::Fetch);
    // X is the dimensionless fetch g F / U², with the factor 1000 turning km into m. With U = 20
    // m/s, 100 km and g = 9.81, X is 2452.5 and Tp about 7.65 s. A zero wind speed or a negative
    // fetch gives no usable number here, but the range checks on both come before the one on Tp.
    const double X = g * 1000.0 * v.Fetch / (v.U * v.U);
    v.Tp = v.U / (3.5 * g * std::exp(-0.33 * std::log(X)));
  }
  if (In(k, {3, 4, 5, 6, 10, 14}))
    REQUIRE(v.Gamma, T.PeakEnhancement, TSpectraEdit::PeakEnhancement);
  if (k == 10) {
    REQUIRE(v.N, T.N, TSpectraEdit::N);
    REQUIRE(v.M, T.M, TSpectraEdit::M);
  }
  if (k == 11) {
    REQUIRE(v.Sigma, T.SwellSigma, TSpectraEdit::SwellSigma);
    // Two standard deviations below the peak must not pass zero frequency. With Tp = 10 s the peak
    // lies at 0.1 Hz and sigma may be at most 0.05 Hz.
    if (2.0 * v.Sigma > 1.0 / v.Tp)
      return refuse(TSpectraEdit::SwellSigma,
                    "Standard deviation defined too high for specified peak frequency");
  }
  if (k == 12) {
    REQUIRE(v.Bandwidth, T.TopHatBandwidth, TSpectraEdit::TopHatBandwidth);
    // The lower edge of the band, half a bandwidth below the peak, must not be negative: for Tp =
    // 10 s the bandwidth may be up to 0.2 Hz.
    if (v.Bandwidth / 2.0 > 1.0 / v.Tp)
      return refuse(TSpectraEdit::TopHatBandwidth,
                    "Bandwidth defined too high for specified peak frequency");
  }
  if (k == 16) {
    REQUIRE(v.Scale, T.Scaling, TSpectraEdit::Scaling);
    // The error_code overload reports a failed file query as false instead of throwing. File
    // problems are raised as warnings that do not move the focus.
    std::error_code ec;
    if (T.FileName.empty() || !std::filesystem::is_regular_file(T.FileName, ec))
      return refuse(TSpectraEdit::FileName, "Specified file does not exist", TPromptKind::Warning,
                    false);
    std::string message;
    // Fills both the table and the peak period, so type 16 needs no typed period.
    if (!LoadUserSpectrum(T.FileName, v.Table, v.Tp, message))
      return refuse(TSpectraEdit::FileName, message, TPromptKind::Warning, false);
    v.Ts = v.Tp;
  }
#undef REQUIRE
  // The ranges where the spectra hold (the edits check only the sign): an input outside gets
  // its name and range, never an infinite or undefined spectrum.
  const auto outside = [&](TSpectraEdit e, const std::string& text) {
    return refuse(e, text, TPromptKind::Warning);
  };
  if (!InRange(v.h, 0.0, kMaxWaterDepth))
    return outside(TSpectraEdit::WaterDepth,
                   RangeText("The water depth", 0.0, kMaxWaterDepth, "m"));
  if (!InRange(v.Rho, 900.0, 1300.0, true))
    return outside(TSpectraEdit::Density,
                   RangeText("The density of water", 900, 1300, "kg/m\u00b3", true));
  // The cut-offs are multiples of the peak frequency, not frequencies in Hz.
  // ComputeStandardSpectrum relies on the low one not being negative to keep f = 0 out of its
  // sums.
  if (!(v.CutLow >= 0.0))
    return outside(TSpectraEdit::CutOffLow, "The low cut-off factor must be at least 0");
  if (!(v.CutTop > v.CutLow))
    return outside(TSpectraEdit::CutOffTop,
                   "The top cut-off factor must be greater than the low one");
  // Tested through SpectraEditShown because Height is only read for the types that show the edit;
  // for the others it would still hold its default.
  if (SpectraEditShown(k, TSpectraEdit::Hm0) &&
      !InRange(v.Height, kMinWaveHeight, kMaxWaveHeight, true))
    return outside(TSpectraEdit::Hm0,
                   RangeText(k == 0 ? "The wave height" : "The significant wave height",
                             kMinWaveHeight, kMaxWaveHeight, "m", true));
  if (SpectraEditShown(k, TSpectraEdit::U) && !InRange(v.U, 0.1, 100.0, true))
    return outside(TSpectraEdit::U, RangeText("The wind speed", 0.1, 100, "m/s", true));
  if (k == 3 && !InRange(v.Fetch, 0.001, 1e5, true))
    return outside(TSpectraEdit::Fetch, RangeText("The fetch", 0.001, 1e5, "km", true));
  if (SpectraEditShown(k, TSpectraEdit::PeakEnhancement) && !InRange(v.Gamma, 0.0, 100.0))
    return outside(
        TSpectraEdit::PeakEnhancement,
        RangeText(k == 14 ? "The sharpness \u03bb" : "The peak enhancement factor \u03b3", 0.0,
                  100.0, ""));
  if (k == 10 && !InRange(v.N, 1.0, 100.0, true))
    return outside(TSpectraEdit::N, RangeText("The tail exponent N", 1, 100, "", true));
  if (k == 10 && !InRange(v.M, 1.0, 100.0, true))
    return outside(TSpectraEdit::M, RangeText("The width exponent M", 1, 100, "", true));
  if (k == 11 && !(v.Sigma > 0.0))
    return outside(TSpectraEdit::SwellSigma, "The standard deviation must be greater than 0 Hz");
  if (k == 12 && !(v.Bandwidth > 0.0))
    return outside(TSpectraEdit::TopHatBandwidth, "The bandwidth must be greater than 0 Hz");
  if (k == 16 && !InRange(v.Scale, 0.0, 1000.0))
    return outside(TSpectraEdit::Scaling, RangeText("The wave height scaling factor", 0, 1000, ""));
  // The peak period, given or derived (from the wind, the fetch or the file), sets the grid.
  if (k != 15 && !InRange(v.Tp, kMinWavePeriod, kMaxWavePeriod, true)) {
    // Built with an empty name so that the same range text can follow each of the subjects below.
    // Type 15 is exempt from this check, as its period is not known until ComputeStandardSpectrum
    // derives it from the height.
    const std::string range = RangeText("", kMinWavePeriod, kMaxWavePeriod, "s", true);
    if (SpectraEditShown(k, TSpectraEdit::Tp))
      return outside(TSpectraEdit::Tp, (k == 0             ? "The wave period"
                                        : k == 8 || k == 9 ? "The significant wave period"
                                                           : "The peak period") +
                                           range);
    // A derived period has no edit of its own, so the message states its value and the focus goes
    // to the input it came from: the file, the fetch or the wind speed.
    const TSpectraEdit source = k == 16  ? TSpectraEdit::FileName
                                : k == 3 ? TSpectraEdit::Fetch
                                         : TSpectraEdit::U;
    return outside(source, "The peak period " + FloatToStrGeneral(v.Tp, 4) +
                               " s that follows from the inputs" + range);
  }
  return c;
}

namespace {
// Group velocity of linear theory at frequency f (f > 0) in depth h.
double GroupVelocity(double f, double h) {
  const double L = LinearWaveLength(1.0 / f, h);
  const double kh = 2.0 * kPi * h / L;
  const double c = L * f;
  // The factor is 1/2 + kh / sinh(2 kh), which tends to 1 in shallow water and to 1/2 in deep
  // water. From kh = 250 on the second term is negligible, and leaving it out keeps sinh from
  // overflowing at larger arguments.
  return kh < 250.0 ? c * (kh / std::sinh(2.0 * kh) + 0.5) : c * 0.5;
}

std::string G5(double v) { return FloatToStrGeneral(v, 5); }
}  // namespace

// Expects values accepted by CheckSpectrumInputs, since the type is used as an index and the peak
// period as a divisor. Number only goes into the first cell of the row. A caller must test
// Refusal: when it is set, the curve and the row are empty.
TSpectrumResult ComputeStandardSpectrum(const TSpectrumValues& V, std::int32_t Number) {
  TSpectrumResult r;
  const double g = GravityAcc.load();
  const std::int32_t k = V.Type;
  // Index i holds the moment of order i - 2, so m[2] is m0 and m[0] is m-2.
  double m[7] = {0, 0, 0, 0, 0, 0, 0};
  double Tp = V.Tp;
  if (k == 0) {
    r.Kind = 0;
    const double T = V.Tp, H = V.Height;
    // All the energy sits at the single frequency 1/T, so each moment is m0 / T^n in closed form.
    // H = 2 m and T = 10 s give m0 = 0.5, m1 = 0.05 and m-1 = 5.
    const double m0 = H * H / 8.0;
    m[0] = m0 * T * T;
    m[1] = m0 * T;
    m[2] = m0;
    m[3] = m0 / T;
    m[4] = m0 / (T * T);
    m[5] = m0 / (T * T * T);
    m[6] = m0 / (T * T * T * T);
    if (V.h > 0) r.WavePower = GroupVelocity(1.0 / T, V.h) * m0 * V.Rho * g;
    // Three points that stand for the single line in the curve; the moments above do not depend on
    // them.
    r.F = {1.0 / T - 0.015, 1.0 / T - 0.005, 1.0 / T + 0.005};
    r.S = {0.0, 2.0 * H * H / 8.0 / 0.01, 0.0};
  } else {
    double Hs1 = 0, Hs2 = 0, Fp1 = 0, Fp2 = 0, L1 = 0, L2 = 0;
    if (k == 15) {
      // The height alone determines both partitions. Only the peak frequency of the first is used
      // here, to set the grid, the cut-offs and the reported Tp.
      OchiHubble2PParameters(V.Height, Hs1, Hs2, Fp1, Fp2, L1, L2);
      Tp = 1.0 / Fp1;
    }
    const int n = kStandardSpectraPoints;
    // The grid runs from 0 to one step short of six times the peak frequency, whatever the number
    // of points: for Tp = 10 s up to almost 0.6 Hz. A top cut-off factor above 6 therefore adds
    // nothing to the sums.
    const double df = 6.0 / (n * Tp);
    r.F.resize(n);
    r.S.resize(n);
    const double H = V.Height;
    for (int i = 0; i < n; ++i) {
      const double f = i * df;
      double s = 0;
      // The arguments differ in kind: types 1 and 3 are driven by the wind speed, 8 and 9 by the
      // significant period, 12 and 14 by the peak frequency instead of the period. For type 14
      // Gamma carries the sharpness parameter. The first call is made with f = 0.
      switch (k) {
        case 1:
          s = PiersonMoskowitzSpectrumFromWind(V.U, f);
          break;
        case 2:
          s = PiersonMoskowitzSpectrum(H, Tp, f);
          break;
        case 3:
          s = JonswapSpectrumFromWind(V.U, V.Fetch, V.Gamma, f);
          break;
        case 4:
          s = JonswapSpectrum(H, Tp, V.Gamma, f);
          break;
        case 5:
          s = TMASpectrum(H, Tp, V.Gamma, V.h, f);
          break;
        case 6:
          s = FRFSpectrum(H, Tp, V.Gamma, V.h, f);
          break;
        case 7:
          s = BretschneiderSpectrum(H, Tp, f);
          break;
        case 8:
          s = BretschneiderMitsuyasiSpectrum(H, V.Ts, f);
          break;
        case 9:
          s = ModifiedBretschneiderMitsuyasiSpectrum(H, V.Ts, f);
          break;
        case 10:
          s = GeneralizedGammaSpectrum(H, Tp, V.Gamma, V.N, V.M, f);
          break;
        case 11:
          s = GaussianSwellSpectrum(H, Tp, V.Sigma, f);
          break;
        case 12:
          s = TopHatSpectrum(H, 1.0 / Tp, V.Bandwidth, f);
          break;
        case 13:
          s = TorsethaugenHaverSpectrum(H, Tp, f);
          break;
        case 14:
          s = OchiHubble1PSpectrum(H, 1.0 / Tp, V.Gamma, f);
          break;
        case 15:
          s = OchiHubble2PSpectrum(H, f);
          break;
        case 16:
          s = UserDefinedSpectrum(f, V.Scale, V.Table);
          break;
        default:
          break;
      }
      r.F[i] = f;
      r.S[i] = s;
    }
    // The depth-dependent shapes are rescaled so that the sum over the whole grid equals (H/4)²,
    // 0.25 m² for H = 2 m. This comes before the cut-offs, which can then lower the reported Hm0
    // below the typed height. A zero sum makes the scale infinite and ends in the refusal below.
    if (k == 5 || k == 6) {
      double sum = 0;
      for (double s : r.S) sum += s;
      const double scale = (H / 4.0) * (H / 4.0) / (sum * df);
      for (double& s : r.S) s *= scale;
    }
    const double fL = V.CutLow / Tp, fU = V.CutTop / Tp;
    double flux = 0;
    for (int i = 0; i < n; ++i) {
      const double f = r.F[i], s = r.S[i];
      // Since the low limit is at least 0 and excluded, the point f = 0 is always skipped, and the
      // divisions by f below depend on that. With Tp = 10 s and factors of 0.5 and 3, the range is
      // 0.05 < f <= 0.3 Hz.
      if (!(f > fL && f <= fU)) continue;
      m[0] += s / (f * f);
      m[1] += s / f;
      m[2] += s;
      m[3] += f * s;
      m[4] += f * f * s;
      m[5] += f * f * f * s;
      m[6] += f * f * f * f * s;
      if (V.h > 0) flux += GroupVelocity(f, V.h) * s;
    }
    // The flux gets its frequency step here, the moments in the next statement; neither sum
    // contains it before.
    r.WavePower = V.h > 0 ? flux * V.Rho * g * df : 0.0;
    for (double& x : m) x *= df;
  }
  for (int i = 0; i < 7; ++i) r.M[i] = m[i];
  const double m0 = m[2];
  r.Tp = Tp;
  r.Tm10 = m[1] / m0;
  r.Tm01 = m0 / m[3];
  r.Tm02 = std::sqrt(m0 / m[4]);
  // Both bandwidth measures are exactly 0 for a single frequency, where rounding can push the
  // difference slightly below zero; the clamp keeps the square root from turning that into NaN.
  const double e4 = 1.0 - m[4] * m[4] / (m0 * m[6]);
  r.Eps4 = e4 > 0 ? std::sqrt(e4) : 0.0;
  const double e2 = m0 * m[4] / (m[3] * m[3]) - 1.0;
  r.Eps2 = e2 > 0 ? std::sqrt(e2) : 0.0;
  r.Hm0 = 4.0 * std::sqrt(m0);

  std::string type = kStandardSpectraTypeNames[k];
  if (In(k, {3, 4, 5, 6, 10})) type += " (\u03b3 = " + V.PeakEnhancementText + ")";
  if (k == 14) type += " (\u03bb = " + V.PeakEnhancementText + ")";
  // The Hs and Ts columns show a number only for types whose input is that quantity and repeat the
  // typed value; the others get a dash. Type 7 shows Hs but no Ts.
  const bool givenHeight = In(k, {0, 7, 8, 9});
  const bool givenPeriod = In(k, {0, 8, 9});
  // With no energy between the cut-offs m0 is 0 and the period ratios are 0/0, which this test
  // catches before anything is formatted. The moments and the curve itself are included because a
  // single one of them can overflow.
  bool finite = std::isfinite(r.Hm0) && r.Hm0 > 0 && std::isfinite(r.Tm10) &&
                std::isfinite(r.Tm01) && std::isfinite(r.Tm02) && std::isfinite(r.Eps4) &&
                std::isfinite(r.Eps2) && std::isfinite(r.WavePower) && std::isfinite(r.Tp);
  for (double x : m) finite = finite && std::isfinite(x);
  for (double x : r.S) finite = finite && std::isfinite(x);
  if (!finite) {
    r.Refusal =
        "The spectrum has no finite parameters for these inputs (no energy between the "
        "cut-off frequencies, or values beyond what a double holds)";
    r.F.clear();
    r.S.clear();
    return r;
  }
  r.Row = {IntToStr(Number), type,
           G5(r.Hm0),        givenHeight ? G5(V.Height) : " - ",
           G5(Tp),           givenPeriod ? G5(V.Ts) : " - ",
           G5(r.Tm10),       G5(r.Tm01),
           G5(r.Tm02),       G5(r.Eps4),
           G5(r.Eps2),       G5(r.WavePower)};
  for (double x : m) r.Row.push_back(G5(x));
  return r;
}

// Converts type numbers stored by versions up to 3.8. Types 0 to 4 are unchanged, 5 to 7 move up
// by two to make room for TMA and FRF, which were 8 and 9 and become 5 and 6. Anything from 10 on
// becomes the last type, and a negative number becomes 0.
std::int32_t SpectraTypeOfOldProject(std::int32_t t) {
  if (t >= 0 && t <= 4) return t;
  if (t >= 5 && t <= 7) return t + 2;
  if (t == 8 || t == 9) return t - 3;
  if (t >= 10) return kStandardSpectraTypeCount - 1;
  return 0;
}

namespace {
using namespace wavecalc_io;

// Writes the newest layout only, without a version test; ReadBody has to follow the same order for
// versions above 3.8.
template <typename Out>
void WriteBody(Out& o, const TStandardSpectraState& S) {
  const TSpectraInputTexts& t = S.Inputs;
  o.Int(t.Type);
  o.Str(t.U);
  o.Str(t.Hm0);
  o.Str(t.Fetch);
  o.Str(t.Tp);
  o.Str(t.PeakEnhancement);
  o.Bool(t.CutOffLowChecked);
  o.Bool(t.CutOffTopChecked);
  o.Str(t.CutOffLow);
  o.Str(t.CutOffTop);
  o.Str(t.WaterDepth);
  o.Str(t.Density);
  o.Str(t.N);
  o.Str(t.M);
  o.Str(t.SwellSigma);
  o.Str(t.TopHatBandwidth);
  o.Int(S.SpecNo);
  o.Bool(S.OutputShown);
  if (!S.OutputShown) return;
  const std::int32_t c = static_cast<std::int32_t>(S.Columns.size());
  o.Int(static_cast<std::int32_t>(S.Rows.size()));
  o.Int(c);
  for (const auto& caption : S.Columns) o.Str(caption);
  // Every row is written with exactly as many cells as there are captions, short ones padded with
  // a blank and long ones cut, because the reader expects rows times columns strings.
  for (const auto& row : S.Rows)
    for (std::int32_t i = 0; i < c; ++i)
      o.Str(i < static_cast<std::int32_t>(row.size()) ? row[static_cast<std::size_t>(i)] : " ");
  o.Int(static_cast<std::int32_t>(S.Series.size()));
  for (const auto& series : S.Series) {
    o.Int(series.Kind);
    o.Str(series.Title);
    o.Int(static_cast<std::int32_t>(series.Points.size()));
    o.Bool(series.Visible);
    for (const auto& [x, y] : series.Points) {
      o.Sgl(x);
      o.Sgl(y);
    }
  }
}

// Fields that a version did not store are skipped and keep the value S had before the call, so S
// should come in holding the defaults.
template <typename In>
void ReadBody(In& in, TStandardSpectraState& S) {
  const double v = in.Version;
  TSpectraInputTexts& t = S.Inputs;
  std::int32_t type = 0;
  in.Int(type);
  // The renumbering must precede the range check, which applies to current numbers. The number
  // later indexes the table of type names.
  if (v <= 3.8) type = SpectraTypeOfOldProject(type);
  if (type < 0 || type >= kStandardSpectraTypeCount) in.Fail("invalid spectrum type");
  t.Type = type;
  in.Str(t.U);
  in.Str(t.Hm0);
  in.Str(t.Fetch);
  in.Str(t.Tp);
  in.Str(t.PeakEnhancement);
  if (v >= 2.7) {
    in.Bool(t.CutOffLowChecked);
    in.Bool(t.CutOffTopChecked);
    in.Str(t.CutOffLow);
    in.Str(t.CutOffTop);
  }
  if (v >= 2.981) {
    in.Str(t.WaterDepth);
    in.Str(t.Density);
  }
  if (v > 3.8) {
    in.Str(t.N);
    in.Str(t.M);
    in.Str(t.SwellSigma);
    in.Str(t.TopHatBandwidth);
  }
  in.Int(S.SpecNo);
  in.Bool(S.OutputShown);
  // Cleared before the early return, so that a project without output does not keep the table and
  // curves of an earlier one.
  S.Columns.clear();
  S.Rows.clear();
  S.Series.clear();
  if (!S.OutputShown) return;
  std::int32_t r = 0, c = 0;
  in.Int(r);
  in.Int(c);
  if (r < 0 || c < 1) in.Fail("invalid size of the spectrum table");
  // Counts the caption row along with the r data rows: 50 rows of 19 columns make 969 strings. The
  // product is formed in 64 bits because two 32-bit factors could overflow, and the check comes
  // before the allocations.
  in.Check((static_cast<std::int64_t>(r) + 1) * c, 8);
  S.Columns.assign(static_cast<std::size_t>(c), {});
  for (auto& caption : S.Columns) in.Str(caption);
  S.Rows.assign(static_cast<std::size_t>(r), std::vector<std::string>(static_cast<std::size_t>(c)));
  for (auto& row : S.Rows)
    for (auto& cell : row) in.Str(cell);
  std::int32_t n = 0;
  in.Int(n);
  in.Check(n, 9);
  S.Series.assign(static_cast<std::size_t>(n), {});
  for (auto& series : S.Series) {
    in.Int(series.Kind);
    in.Str(series.Title);
    std::int32_t p = 0;
    in.Int(p);
    // The flag sits between the point count and the points. Older files lack it, and their series
    // keep the default of a newly created element.
    if (v >= 2.57) in.Bool(series.Visible);
    in.Check(p, 8);
    series.Points.assign(static_cast<std::size_t>(p), {});
    for (auto& [x, y] : series.Points) {
      in.Sgl(x);
      in.Sgl(y);
    }
  }
}
}  // namespace

void WriteStandardSpectraPayload(TMyFileStream& s, const TStandardSpectraState& S) {
  TBinaryOut o{s};
  WriteBody(o, S);
}
void TextWriteStandardSpectraPayload(TTextFile& F, const TStandardSpectraState& S) {
  TTextOut o{F};
  WriteBody(o, S);
}
void ReadStandardSpectraPayload(TMyFileStream& s, TStandardSpectraState& S, double Version) {
  // The version travels inside the reader object, where ReadBody picks it up for its layout
  // branches.
  TBinaryIn in{s, Version};
  ReadBody(in, S);
}
void TextReadStandardSpectraPayload(TTextFile& F, TStandardSpectraState& S, double Version) {
  TTextIn in{F, Version};
  ReadBody(in, S);
}
