/*
 * Moves a target spectrum between the entry fields, which hold prototype values, and the channel
 * parameters, which hold model values. The type number from 0 to 15 decides which fields are read,
 * what they are called and how they are stored. Reading checks the fields and gives the values in
 * the form the filling function takes; the prefill function turns a stored entry back into field
 * texts. A row with a single entry whose Spectrum is -1 is a placeholder, which the next added
 * spectrum overwrites.
 */
#include "presentation/standard_spectrum_entry.h"

#include <cmath>
#include <numbers>

#include "types/input_ranges.h"
#include "types/number_text.h"

// The position in this table is the type number used throughout: Jonswap is 2, Gaussian Swell 10,
// User-defined Spectrum 15. Moving a caption means changing the numbers in the functions below as
// well.
const char* const kSpectrumTypeCaptions[kSpectrumTypeCount] = {"Pierson-Moskowitz",
                                                               "Pierson-Moskowitz parameterised",
                                                               "Jonswap",
                                                               "Jonswap parameterised",
                                                               "TMA",
                                                               "FRF",
                                                               "Bretschneider",
                                                               "Bretschneider-Mitsuyasi",
                                                               "Modified Bretschneider-Mitsuyasi",
                                                               "Generalized  \xCE\x93",
                                                               "Gaussian Swell",
                                                               "Top-Hat",
                                                               "Torsethaugen-Haver",
                                                               "Ochi-Hubble 1P",
                                                               "Ochi-Hubble 2P",
                                                               "User-defined Spectrum"};

const char* const kSpecInputsNotValid = "One or more of the inputs are not valid";
const char* const kSpecTorsethaugenTooLow =
    "The Torsethaugen spectrum has to be defined in prototype. Minimum accepted wave height for "
    "the spectrum is Hm0 = 0.5 m";
const char* const kSpecSigmaTooHigh =
    "Standard deviation defined too high for specified peak frequency";
const char* const kSpecBandwidthTooHigh = "Bandwidth defined too high for specified peak frequency";
const char* const kSpecFileDoesNotExist = "Specified file does not exist";

namespace {

// Pierson-Moskowitz constants: Hm0 = a U^2 / g and Tp = 2 pi U / (b g).
constexpr double kPmHeight = 0.20924574974;
constexpr double kPmPeriod = 0.8771632;

bool IsOneOf(std::int32_t t, std::initializer_list<std::int32_t> types) {
  for (std::int32_t k : types)
    if (t == k) return true;
  return false;
}

// Type 13 belongs here although its field is captioned as a sharpness: it is read and stored
// through the same Gamma value.
bool TypesWithGamma(std::int32_t t) { return IsOneOf(t, {2, 3, 4, 5, 9, 13}); }

}  // namespace

// Decides both which fields ReadSpecEntryFields asks for and which ranges it checks, so a field
// added for a type here is read there too. Type 14 has a height but no period; type 15 has just
// the scaling and the file.
bool SpecFieldShown(std::int32_t t, TSpecField f) {
  switch (f) {
    case TSpecField::WindSpeed:
      return t == 0 || t == 2;
    case TSpecField::Fetch:
      return t == 2;
    case TSpecField::Hm0:
      return t == 1 || (t >= 3 && t <= 14);
    case TSpecField::Tp:
      return t == 1 || (t >= 3 && t <= 13);
    case TSpecField::Gamma:
      return TypesWithGamma(t);
    case TSpecField::Depth:
      return t == 4 || t == 5;
    case TSpecField::N:
    case TSpecField::M:
      return t == 9;
    case TSpecField::Sigma:
      return t == 10;
    case TSpecField::Bandwidth:
      return t == 11;
    case TSpecField::Scaling:
    case TSpecField::FileName:
      return t == 15;
  }
  return false;
}

std::string SpecGammaCaption(std::int32_t t) {
  return t == 13 ? "Sharpness parameter (\xCE\xBB)" : "Peak Enh. Factor (\xCE\xB3)";
}

// The caption alone changes; the value goes into Hm0 whichever name is shown. Type 6 pairs Hs with
// a peak period, while types 7 and 8 use the significant one.
std::string SpecHeightCaption(std::int32_t t) {
  return t >= 6 && t <= 8 ? "Sig. wave height (Hs)" : "Sig. wave height (Hm0)";
}

std::string SpecPeriodCaption(std::int32_t t) {
  return t == 7 || t == 8 ? "Sig. wave Period (Ts)" : "Peak wave period (Tp)";
}

// Height grows with the square of the wind speed and period in proportion to it. With U = 10 and g
// = 9.81 this gives Hm0 of about 2.13 and Tp of about 7.30.
void PmFromWindSpeed(double U, double g, double& Hm0, double& Tp) {
  Hm0 = kPmHeight * U * U / g;
  Tp = 2.0 * std::numbers::pi * U / (kPmPeriod * g);
}

// Solves the height relation for U, then derives the period from U. The absolute value keeps the
// root defined for a negative height.
void PmFromHm0(double Hm0, double g, double& U, double& Tp) {
  U = std::sqrt(std::fabs(Hm0) * g / kPmHeight);
  Tp = 2.0 * std::numbers::pi * U / (kPmPeriod * g);
}

// The period fixes U first, because the height depends on U and not directly on Tp.
void PmFromTp(double Tp, double g, double& U, double& Hm0) {
  U = kPmPeriod * g * Tp / (2.0 * std::numbers::pi);
  Hm0 = kPmHeight * U * U / g;
}

// Infinity and NaN are refused first, as infinity would pass the comparisons below. This is the
// coarse test; the upper limits follow in ReadSpecEntryFields.
bool SpecFieldValueAccepted(TSpecField f, double v) {
  if (!std::isfinite(v)) return false;
  if (f == TSpecField::N || f == TSpecField::M) return v >= 1.0;
  return v > 0.0;
}

// Stops at the first field that fails and returns it as Focus with a message, so the order of the
// reads decides which error the user sees. Values read up to then stay in the result, which must
// not be used as an entry unless Ok() holds.
TSpecReadResult ReadSpecEntryFields(std::int32_t t,
                                    const std::function<std::optional<double>(TSpecField)>& Read) {
  TSpecReadResult r;
  TSpecEntryValues& v = r.Values;
  auto take = [&](TSpecField f, double& into) {
    // A hidden field counts as a success without calling Read, and its value keeps the default.
    if (!SpecFieldShown(t, f)) return true;
    const std::optional<double> value = Read(f);
    if (!value || !SpecFieldValueAccepted(f, *value)) {
      r.Focus = f;
      r.Message = kSpecInputsNotValid;
      return false;
    }
    into = *value;
    return true;
  };
  auto refuse = [&](TSpecField f, const char* message) {
    r.Focus = f;
    r.Message = message;
    return r;
  };
  if (!take(TSpecField::WindSpeed, v.WindSpeed) || !take(TSpecField::Fetch, v.Fetch) ||
      !take(TSpecField::Gamma, v.Gamma) || !take(TSpecField::Hm0, v.Hm0))
    return r;
  // Tested before the period is read, so a height that is too low is reported ahead of any error
  // in the fields after it.
  if (t == 12 && v.Hm0 < 0.5) return refuse(TSpecField::Hm0, kSpecTorsethaugenTooLow);
  if (!take(TSpecField::Tp, v.Tp) || !take(TSpecField::Depth, v.Depth) ||
      !take(TSpecField::N, v.N) || !take(TSpecField::M, v.M) || !take(TSpecField::Sigma, v.Sigma))
    return r;
  // Two standard deviations must not exceed the peak frequency. With Tp = 10 the peak is at 0.1
  // Hz, so sigma may be 0.05 at most. Tp has been read by now and is above 0, so the division is
  // defined.
  if (t == 10 && 2.0 * v.Sigma > 1.0 / v.Tp) return refuse(TSpecField::Sigma, kSpecSigmaTooHigh);
  if (!take(TSpecField::Bandwidth, v.Bandwidth)) return r;
  // Half the bandwidth lies below the peak and must not reach past frequency 0: Tp = 10 allows a
  // bandwidth of up to 0.2 Hz.
  if (t == 11 && 0.5 * v.Bandwidth > 1.0 / v.Tp)
    return refuse(TSpecField::Bandwidth, kSpecBandwidthTooHigh);
  take(TSpecField::Scaling, v.Scaling);
  if (!r.Ok()) return r;
  // The ranges where the spectra hold: a value outside gets its name and range, so no entry
  // carries an infinite or undefined height or period.
  const struct {
    TSpecField Field;
    double Value, Lo, Hi;
    bool LoIncluded;
    const char *Name, *Unit;
  } ranges[] = {
      {TSpecField::WindSpeed, v.WindSpeed, 0.1, 100.0, true, "The wind speed", "m/s"},
      {TSpecField::Fetch, v.Fetch, 0.001, 1e5, true, "The fetch", "km"},
      {TSpecField::Gamma, v.Gamma, 0.0, 100.0, false,
       t == 13 ? "The sharpness" : "The peak enhancement factor", ""},
      {TSpecField::Hm0, v.Hm0, kMinWaveHeight, kMaxWaveHeight, true, "The significant wave height",
       "m"},
      {TSpecField::Tp, v.Tp, kMinWavePeriod, kMaxWavePeriod, true, "The period", "s"},
      {TSpecField::Depth, v.Depth, 0.0, kMaxWaterDepth, false, "The water depth", "m"},
      {TSpecField::N, v.N, 1.0, 100.0, true, "The tail exponent N", ""},
      {TSpecField::M, v.M, 1.0, 100.0, true, "The width exponent M", ""},
      {TSpecField::Sigma, v.Sigma, 0.0, 100.0, false, "The standard deviation", "Hz"},
      {TSpecField::Bandwidth, v.Bandwidth, 0.0, 100.0, false, "The bandwidth", "Hz"},
      {TSpecField::Scaling, v.Scaling, 0.0, 1000.0, false, "The scaling factor", ""},
  };
  // Hidden fields are skipped because their defaults were never entered and may lie outside the
  // range. Where LoIncluded is false, the lower limit itself is refused.
  for (const auto& c : ranges) {
    if (!SpecFieldShown(t, c.Field) || InRange(c.Value, c.Lo, c.Hi, c.LoIncluded)) continue;
    r.Focus = c.Field;
    r.Message = RangeText(c.Name, c.Lo, c.Hi, c.Unit, c.LoIncluded);
    return r;
  }
  return r;
}

// A negative channel uses row 0, and missing rows are created. The returned reference points into
// a vector, so fill the entry before anything else adds to or resizes the rows.
TSpecParameters& SpecEntryForAdd(TDataFileTestParameters& P, std::int32_t Ch) {
  const std::size_t ch = static_cast<std::size_t>(Ch < 0 ? 0 : Ch);
  if (P.ChannelSpecParOverride.size() < ch + 1) P.ChannelSpecParOverride.resize(ch + 1);
  TSpecParametersArray& row = P.ChannelSpecParOverride[ch];
  // Reusing the placeholder keeps an entry of type -1 from standing in front of the real spectra.
  if (row.size() == 1 && row[0].Spectrum == -1) return row[0];
  row.emplace_back();
  return row.back();
}

// Converts prototype to model by Froude's law with length scale s, which must be above 0: lengths
// are divided by s, times and speeds by its root, and frequencies multiplied by the root. At s =
// 25 a height of 5 m becomes 0.2 m, a period of 10 s becomes 2 s and a sigma of 0.01 Hz becomes
// 0.05 Hz.
void FillSpecEntry(std::int32_t t, const TSpecEntryValues& v, double s, const TDynamicMatrix& Table,
                   TSpecParameters& e) {
  const double root = std::sqrt(s);
  e.Spectrum = t;
  e.WaveHeight = v.Hm0 / s;
  e.WavePeriod = v.Tp / root;
  e.WaterDepth = v.Depth / s;
  switch (t) {
    case 0:
      // The wind speed is stored in WaveHeight, so that member must not be read as a height for
      // this type.
      e.WaveHeight = v.WindSpeed / root;
      break;
    case 2:
      // Here the members hold other quantities as well: wind speed in WaveHeight and fetch in
      // WavePeriod, the fetch being scaled as a length.
      e.WaveHeight = v.WindSpeed / root;
      e.WavePeriod = v.Fetch / s;
      e.Gamma = v.Gamma;
      break;
    case 3:
    case 4:
    case 5:
    case 13:
      e.Gamma = v.Gamma;
      break;
    case 9:
      e.Gamma = v.Gamma;
      e.GenGammaN = v.N;
      e.GenGammaM = v.M;
      break;
    case 10:
      // Sigma, and the bandwidth in the next case, travel in Gamma. They are frequencies and so
      // grow with the root, unlike a true peak factor, which has no scale.
      e.Gamma = v.Sigma * root;
      break;
    case 11:
      e.Gamma = v.Bandwidth * root;
      break;
    case 15:
      // The table is copied as given, and Gamma carries the scaling factor without any conversion.
      e.USerDefinedSpectrum = Table;
      e.Gamma = v.Scaling;
      break;
    default:
      break;
  }
}

// Leaves the row with exactly one entry, the placeholder that SpecEntryForAdd looks for. Other
// channels keep their rows.
void ClearSpecRow(TDataFileTestParameters& P, std::int32_t Ch) {
  const std::size_t ch = static_cast<std::size_t>(Ch < 0 ? 0 : Ch);
  if (P.ChannelSpecParOverride.size() < ch + 1) P.ChannelSpecParOverride.resize(ch + 1);
  TSpecParametersArray& row = P.ChannelSpecParOverride[ch];
  row.resize(1);
  row[0].Spectrum = -1;
}

// Undoes the scaling of FillSpecEntry: a stored height of 0.2 at scale 25 is shown as 5. Values
// that are not above 0 leave their text at its default.
TSpecPrefill SpecPrefill(double ModelScale, const TDataFileTestParameters& P, std::int32_t Ch,
                         std::int32_t SpecNo) {
  TSpecPrefill r;
  TSpecParametersArray entries;
  bool fromReference = false;
  GetChannelSpecParameters(P, Ch, entries, fromReference);
  // An entry number outside the list or an unusable scale ends here with AllSet false, before the
  // root is taken and the entry is read.
  if (SpecNo < 0 || static_cast<std::size_t>(SpecNo) >= entries.size() ||
      !std::isfinite(ModelScale) || !(ModelScale > 0.0)) {
    r.AllSet = false;
    return r;
  }
  const TSpecParameters& e = entries[static_cast<std::size_t>(SpecNo)];
  const std::int32_t t = e.Spectrum;
  const bool listed = t >= 0 && t < kSpectrumTypeCount;
  // Type 0 and numbers outside the caption table leave Type at its default.
  if (t >= 1 && listed) r.Type = t;
  const double root = std::sqrt(ModelScale);
  auto text = [](double value) { return FloatToStrGeneral(value, 5); };
  if (e.WaveHeight > 0.0) r.Hm0 = text(e.WaveHeight * ModelScale);
  if (e.WavePeriod > 0.0) r.Tp = text(e.WavePeriod * root);
  if (e.Gamma > 0.0) {
    // Gamma is put back into the field it came from: 0.05 stored at scale 25 returns as a sigma of
    // 0.01.
    if (t == 10) {
      r.Sigma = text(e.Gamma / root);
    } else if (t == 11) {
      r.Bandwidth = text(e.Gamma / root);
    } else {
      r.Gamma = text(e.Gamma);
    }
  }
  if (e.WaterDepth > 0.0) r.Depth = text(e.WaterDepth * ModelScale);
  // AllSet means that no field is left to fill in. Type 14 has no period, so a missing one does
  // not count. Types 9 and 15 are never complete, since nothing above supplies N, M, the scaling
  // or the file.
  if (t <= 0 || !listed || e.WaveHeight <= 0.0 || (e.WavePeriod <= 0.0 && t != 14) ||
      (e.Gamma <= 0.0 && IsOneOf(t, {2, 3, 4, 5, 9, 10, 11, 13})) || t == 9 || t == 15)
    r.AllSet = false;
  return r;
}

// Drops the rows of all channels and leaves no placeholder behind, unlike the function below.
void ResetTargetSpectrum(TDataFileTestParameters& P) { P.ChannelSpecParOverride.clear(); }

// Keeps row 0 alone, with a single placeholder entry; the rows of the other channels are dropped.
// An empty list is grown to one row first, so the access to row 0 is valid.
void RemoveTargetSpectrum(TDataFileTestParameters& P) {
  P.ChannelSpecParOverride.resize(1);
  TSpecParametersArray& row = P.ChannelSpecParOverride[0];
  row.resize(1);
  row[0].Spectrum = -1;
}
