/*
 * Moves the directional analysis options between three forms: typed fields, text in a settings
 * store, and the texts and item indices of the dialog's controls. VisitOptions pairs stored names
 * with fields, and both loading and change counting walk it, so its order and coverage matter to
 * both. Control values pass CheckDirectionalOptionsControls before FromControls turns them into
 * fields, because that conversion drops parse results. Applying replaces the caller's options in
 * one step after counting the differences; saving writes the store first and then applies. Fields
 * hold radians and fractions while the controls show degrees and percent.
 */
#include "analysis/directional/directional_options.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "analysis/directional/gauge_geometry.h"
#include "analysis/directional/mlm_estimator.h"
#include "analysis/shared/spectral_blocks.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"

namespace {

std::string ToText(bool v) { return v ? "1" : "0"; }
std::string ToText(std::int32_t v) { return IntToStr(v); }
// Seventeen significant digits let a double survive the trip through text unchanged, so 0.2 is
// stored as "0.20000000000000001". CountChanges relies on this too: two different doubles never
// give the same text.
std::string ToText(double v) { return FloatToStrGeneral(v, 17); }

// The FromText overloads report failure by returning false and leave v untouched. For a bool just
// the exact texts "0" and "1" count; "true" or an empty text is refused.
bool FromText(const std::string& t, bool& v) {
  if (t == "0" || t == "1") {
    v = t == "1";
    return true;
  }
  return false;
}
bool FromText(const std::string& t, std::int32_t& v) {
  const std::optional<std::int32_t> x = TryStrToInt(t);
  if (!x) return false;
  v = *x;
  return true;
}
bool FromText(const std::string& t, double& v) {
  const std::optional<double> x = TryStrToFloat(t);
  // Text that parses to infinity or NaN is refused as well, so such a value in the store is
  // treated like a missing one.
  if (!x || !std::isfinite(*x)) return false;
  v = *x;
  return true;
}

// Every stored option with its name, in the order of the options table.
template <class O, class F>
void VisitOptions(O& o, F&& f) {
  // The callback must accept bool, 32-bit integer and double references, hence the generic lambdas
  // at the call sites. A new option has to be added here to be loaded and counted, and separately
  // in SaveDirectionalOptionsControls to be saved.
  f("DoBandPassFilt", o.DoBandPassFiltDefault);
  f("DoBDMAnalysis", o.DoBDMAnalysisDefault);
  f("DoMLMAnalysis", o.DoMLMAnalysisDefault);
  f("EnableDownSampling", o.EnableDownSamplingDefault);
  f("DownSamplingFrequency", o.DownSamplingFrequencyDefault);
  f("Density", o.DensityDefault);
  f("BandpassAllowPointsToBeSkipped", o.BandpassAllowPointsToBeSkippedDefault);
  f("HighPassFiltMinMax", o.HighpassMinMaxDefault);
  f("LowPassFiltMinMax", o.LowpassMinMaxDefault);
  f("DoHighPassFiltfpDependent", o.DoHighPassFiltfpDependentDefault);
  f("DoHighPassFiltfpIndependent", o.DoHighPassFiltfpIndependentDefault);
  f("DoLowPassFiltfpDependent", o.DoLowPassFiltfpDependentDefault);
  f("DoLowPassFiltfpIndependent", o.DoLowPassFiltfpIndependentDefault);
  f("CutOffLowBoundLimitFactor", o.CutOffLowBoundLimitFactorDefault);
  f("CutOffLowBoundLimit", o.CutOffLowBoundLimitDefault);
  f("CutOffTopBoundLimitFactor", o.CutOffTopBoundLimitFactorDefault);
  f("CutOffTopBoundLimit", o.CutOffTopBoundLimitDefault);
  f("LowPassFiltfpIndependentScale", o.LowPassFiltfpIndependentScaleDefault);
  f("HighPassFiltfpIndependentScale", o.HighPassFiltfpIndependentScaleDefault);
  f("DataNoInFFTBlock", o.DataNoInFFTBlockDefault);
  f("AutomaticDataNoInFFTBlock", o.AutomaticDataNoInFFTBlockDefault);
  f("TaperWidth", o.TaperWidthDefault);
  f("Overlap", o.OverlapDefault);
  f("BDMDirNo", o.BDMDirNoDefault);
  f("BDM_u_init", o.BDM_u_initDefault);
  f("MLM_NumberOfParameters", o.MLM_NumberOfParametersDefault);
  f("MLM_PerturbationValue", o.MLM_PerturbationValueDefault);
  f("MLM_AutomaticRanges", o.MLM_AutomaticRangesDefault);
  // Rows 1 and 2 of the matrix are indexed without a check, so it needs at least three rows of two
  // columns before a visit. Row 0, the direction range, has no entry; CountChanges compares it on
  // its own.
  f("MLM_Range10", o.MLM_RangeDefault[1][0]);
  f("MLM_Range11", o.MLM_RangeDefault[1][1]);
  f("MLM_Range20", o.MLM_RangeDefault[2][0]);
  f("MLM_Range21", o.MLM_RangeDefault[2][1]);
  f("Weight", o.WeightDefault);
}

// Both the check and the later conversion read numbers through this function, so a text accepted
// by one is understood the same way by the other.
bool ReadNumber(const std::string& text, double& v) {
  return TryEntryToFloat(ReplaceCommas(text), v);
}

}  // namespace

std::vector<std::string> ReadDirectionalOptions(TOptionsStore& Store, TDirectionalOptions& O) {
  // The visit below takes references into rows 1 and 2, so the matrix gets its shape first. With
  // fewer than three rows the whole matrix is replaced by the built-in one; otherwise short rows
  // are padded with zeros and existing values stay.
  if (O.MLM_RangeDefault.size() < 3) O.MLM_RangeDefault = TDirectionalOptions().MLM_RangeDefault;
  for (auto& row : O.MLM_RangeDefault)
    if (row.size() < 3) row.resize(3, 0.0);
  std::vector<std::string> written;
  VisitOptions(O, [&](const char* name, auto& field) {
    const std::optional<std::string> text = Store.Read(name);
    // Parsing goes into a copy whose type selects the FromText overload. The field is assigned
    // only after success, so a bad text leaves the value that O came in with, and that value is
    // written back.
    auto value = field;
    if (text && FromText(*text, value)) {
      field = value;
    } else {
      Store.Write(name, ToText(field));
      written.emplace_back(name);
    }
  });
  // Values that would break every run of the window go back to their defaults, stored too.
  const std::vector<std::string> reset = CheckLoadedDirectionalOptions(O);
  if (!reset.empty()) {
    VisitOptions(O, [&](const char* name, auto& field) {
      // The single name "MLM_Range" stands for a group: the prefix test matches MLM_Range10, 11,
      // 20 and 21, and all four are written again. A name already written in the first visit is
      // then listed twice in the result.
      for (const std::string& r : reset)
        if (r == name || (r == "MLM_Range" && std::string(name).rfind("MLM_Range", 0) == 0)) {
          Store.Write(name, ToText(field));
          written.emplace_back(name);
        }
    });
  }
  return written;
}

const std::array<std::int32_t, 13>& DirectionalFFTBlockLengths() { return FFTBlockLengths(); }

TDirectionalOptionsControls DirectionalOptionsToControls(
    const TDirectionalOptions& o, const TDirectionalOptionsControls& Current) {
  // Starting from Current keeps the selected FFT item when the search below finds no matching
  // block length.
  TDirectionalOptionsControls c = Current;
  auto num = [](double v) { return FloatToStrGeneral(v); };
  c.Tasks = {o.DoBandPassFiltDefault, o.DoBDMAnalysisDefault, o.DoMLMAnalysisDefault};
  c.DownSample = o.EnableDownSamplingDefault;
  c.DownSampleFrequency = num(o.DownSamplingFrequencyDefault);
  c.Density = num(o.DensityDefault);
  c.BandpassAllowPointsToBeSkipped = o.BandpassAllowPointsToBeSkippedDefault;
  // The two field lists are walked as pairs, with the lambda turning numbers into edit text.
  // FromControls makes the same call with source and target swapped, so both directions share one
  // pairing.
  CopyBandPassFields(c, kBandPassControlFields<TDirectionalOptionsControls>, o,
                     kDirectionalDefaultBandPassFields,
                     [&](double v, std::string& t) { t = num(v); });
  if (o.AutomaticDataNoInFFTBlockDefault) {
    c.DataNoInFFTBlock = 0;
  } else {
    const auto& lengths = DirectionalFFTBlockLengths();
    // Item 0 is the automatic choice, so list position k becomes item k + 1; a length found at
    // position 6 selects item 7.
    for (std::size_t k = 0; k < lengths.size(); ++k)
      if (lengths[k] == o.DataNoInFFTBlockDefault) c.DataNoInFFTBlock = static_cast<int>(k + 1);
  }
  // Stored as a fraction, shown in percent: 0.2 becomes "20". FromControls divides by 100 again.
  c.TaperWidth = num(o.TaperWidthDefault * 100.0);
  c.Overlap = num(o.OverlapDefault * 100.0);
  c.DirNo = IntToStr(o.BDMDirNoDefault);
  c.uinit = num(o.BDM_u_initDefault);
  c.MLMNumberOfParameters = o.MLM_NumberOfParametersDefault - 2;
  c.PerturbationValue = num(o.MLM_PerturbationValueDefault);
  c.AutomaticRanges = o.MLM_AutomaticRangesDefault;
  // Automatic ranges are for display: FromControls does not store them. The check still parses
  // these edits, so they must hold valid numbers even in this mode.
  if (o.MLM_AutomaticRangesDefault) {
    double il = 0, iu = 0, rl = 0, ru = 0;
    GetDirectionRanges(o.SystemDefault, o.CustomIncLowerBoundDefault, o.CustomIncUpperBoundDefault,
                       o.CustomReflLowerBoundDefault, o.CustomReflUpperBoundDefault, il, iu, rl,
                       ru);
    // The bounds come in radians and are shown in degrees, so an upper bound of pi appears as
    // "180".
    c.DirStart = num(il * 180.0 / std::numbers::pi);
    c.DirEnd = num(iu * 180.0 / std::numbers::pi);
    c.SStart = "3";
    c.SEnd = "250";
    c.ReflStart = "0";
    c.ReflEnd = "1";
  } else {
    const TDynamicMatrix& r = o.MLM_RangeDefault;
    c.DirStart = num(r[0][0] * 180.0 / std::numbers::pi);
    c.DirEnd = num(r[0][1] * 180.0 / std::numbers::pi);
    c.SStart = num(r[1][0]);
    c.SEnd = num(r[1][1]);
    c.ReflStart = num(r[2][0]);
    c.ReflEnd = num(r[2][1]);
  }
  c.Weight = o.WeightDefault - 1;
  return c;
}

namespace {

using P = TDirectionalOptionsPage;

// An empty message means acceptance, so each refusal needs a text. Without a control name no edit
// gets the focus, as when no analysis is chosen.
TDirectionalOptionsCheck Refuse(std::string message, P page, std::string control = {}) {
  return {std::move(message), page, std::move(control)};
}

// The fields that the controls stand for; the controls have been checked.
TDirectionalOptions FromControls(const TDirectionalOptionsControls& c,
                                 const TDirectionalOptions& base) {
  // Beginning with a copy of base carries over the fields that have no control here, such as the
  // coordinate system and the custom bounds.
  TDirectionalOptions o = base;
  // The result of ReadNumber is ignored because the check has already parsed the same texts.
  // Calling this on unchecked controls would hide a bad entry.
  auto f = [](const std::string& t) {
    double v = 0.0;
    ReadNumber(t, v);
    return v;
  };
  o.DoBandPassFiltDefault = c.Tasks[0];
  o.DoBDMAnalysisDefault = c.Tasks[1];
  o.DoMLMAnalysisDefault = c.Tasks[2];
  o.EnableDownSamplingDefault = c.DownSample;
  o.DownSamplingFrequencyDefault = f(c.DownSampleFrequency);
  o.DensityDefault = f(c.Density);
  o.BandpassAllowPointsToBeSkippedDefault = c.BandpassAllowPointsToBeSkipped;
  CopyBandPassFields(o, kDirectionalDefaultBandPassFields, c,
                     kBandPassControlFields<TDirectionalOptionsControls>,
                     [&](const std::string& t, double& v) { v = f(t); });
  // With the automatic item the previous block length stays in the field, so switching to
  // automatic counts as one changed option, not two.
  if (c.DataNoInFFTBlock <= 0) {
    o.AutomaticDataNoInFFTBlockDefault = true;
  } else {
    o.AutomaticDataNoInFFTBlockDefault = false;
    // Item 7 reads list position 6. The cap at 13 keeps an index beyond the list on its last
    // length instead of reading past the array.
    o.DataNoInFFTBlockDefault = DirectionalFFTBlockLengths()[static_cast<std::size_t>(
        std::min(c.DataNoInFFTBlock, 13) - 1)];
  }
  o.TaperWidthDefault = f(c.TaperWidth) / 100.0;
  o.OverlapDefault = f(c.Overlap) / 100.0;
  std::int32_t dirs = 0;
  TryEntryToInt(c.DirNo, dirs);
  o.BDMDirNoDefault = dirs;
  o.BDM_u_initDefault = f(c.uinit);
  o.MLM_NumberOfParametersDefault = c.MLMNumberOfParameters + 2;
  o.MLM_PerturbationValueDefault = f(c.PerturbationValue);
  o.MLM_AutomaticRangesDefault = c.AutomaticRanges;
  // The range assignments below and the later visit in CountChanges index up to row 2, so a matrix
  // with too few rows is replaced first.
  if (o.MLM_RangeDefault.size() < 3) o.MLM_RangeDefault = TDirectionalOptions().MLM_RangeDefault;
  // With automatic ranges the (disabled) range edits only show the automatic values: the stored
  // ranges stay, so an unchanged dialog never invalidates the results.
  if (c.AutomaticRanges) {
    // The weight is set here as well because this early return skips the assignment at the end.
    o.WeightDefault = c.Weight + 1;
    return o;
  }
  // Degrees become radians: "90" gives 90 / 180 * pi, about 1.5708.
  o.MLM_RangeDefault[0][0] = f(c.DirStart) / 180.0 * std::numbers::pi;
  o.MLM_RangeDefault[0][1] = f(c.DirEnd) / 180.0 * std::numbers::pi;
  o.MLM_RangeDefault[1][0] = f(c.SStart);
  o.MLM_RangeDefault[1][1] = f(c.SEnd);
  o.MLM_RangeDefault[2][0] = f(c.ReflStart);
  o.MLM_RangeDefault[2][1] = f(c.ReflEnd);
  o.WeightDefault = c.Weight + 1;
  return o;
}

// Compares the stored text of each option instead of the typed values, which lets one list of
// strings hold bools, integers and doubles. Both matrices need rows 0 to 2. Fields outside
// VisitOptions, other than the direction range, do not affect the count.
int CountChanges(const TDirectionalOptions& a, const TDirectionalOptions& b) {
  int n = 0;
  TDirectionalOptions x = a, y = b;
  std::vector<std::string> ya;
  VisitOptions(y, [&](const char*, auto& field) {
    using T = std::decay_t<decltype(field)>;
    ya.push_back(ToText(static_cast<T>(field)));
  });
  std::size_t k = 0;
  VisitOptions(x, [&](const char*, auto& field) {
    using T = std::decay_t<decltype(field)>;
    // Both visits run in the same order, so the k-th text in ya belongs to the option at hand.
    if (ToText(static_cast<T>(field)) != ya[k++]) ++n;
  });
  // The direction range is compared as a whole row and adds one change, even when both its start
  // and end differ.
  if (a.MLM_RangeDefault[0] != b.MLM_RangeDefault[0]) ++n;
  return n;
}

}  // namespace

// Stops at the first failure, so the order of the tests decides which message the user sees:
// analyses, taper, overlap, the table of numbers, then the direction count. Edits that are not in
// use are tested too, for example the down-sampling frequency while down-sampling is off.
TDirectionalOptionsCheck CheckDirectionalOptionsControls(const TDirectionalOptionsControls& c) {
  if (!c.Tasks[1] && !c.Tasks[2])
    return Refuse("Minimum one of the 3D analysis should be chosen", P::General);
  double taper = 0.0, overlap = 0.0;
  if (!ReadNumber(c.TaperWidth, taper))
    return Refuse(kNotValidFloat, P::CrossSpectral, "EditTaperWidth");
  if (taper > 50.0 || taper < 0.0)
    return Refuse("Taper width should be between 0% and 50%", P::CrossSpectral, "EditTaperWidth");
  if (!ReadNumber(c.Overlap, overlap))
    return Refuse(kNotValidFloat, P::CrossSpectral, "EditOverlap");
  // The upper limit is exclusive, unlike that of the taper: blocks overlapping by 100 percent
  // would never advance through the data. An overlap of 99.9 passes, and so does a taper of
  // exactly 50.
  if (overlap >= 100.0 || overlap < 0.0)
    return Refuse("Overlap should be between 0% and 100%", P::CrossSpectral, "EditOverlap");
  // Text points into the controls being checked, so an entry is valid only during this call. Min
  // can be exclusive or inclusive, while Max is inclusive whenever there is one.
  struct TNumber {
    const std::string* Text;
    P Page;
    const char* Control;
    double Min;
    bool MinInclusive;
    double Max;  // NaN: no upper bound
  };
  const double none = std::nan("");
  // Entries are tested from top to bottom. The bound of -1e300 leaves the directions practically
  // unlimited below, so negative degrees pass.
  const TNumber numbers[] = {
      {&c.DownSampleFrequency, P::General, "EditDownSampleFrequency", 0.0, false, none},
      {&c.Density, P::General, "EditDensity", 0.0, false, none},
      {&c.CutOffLowBoundLimitFactor, P::Bandpass, "EditCutOffLowBoundLimitFactor", 0.0, false,
       none},
      {&c.CutOffLowBoundLimit, P::Bandpass, "EditCutOffLowBoundLimit", 0.0, false, none},
      {&c.CutOffTopBoundLimitFactor, P::Bandpass, "EditCutOffTopBoundLimitFactor", 0.0, false,
       none},
      {&c.CutOffTopBoundLimit, P::Bandpass, "EditCutOffTopBoundLimit", 0.0, false, none},
      {&c.uinit, P::BDM, "Edituinit", 0.0, false, none},
      {&c.PerturbationValue, P::MLM, "EditMLM_PerturbationValue", MLMPerturbationMin, true,
       MLMPerturbationMax},
      {&c.DirStart, P::MLM, "EditMLM_Range_Dir_Start", -1e300, true, none},
      {&c.DirEnd, P::MLM, "EditMLM_Range_Dir_End", -1e300, true, none},
      {&c.SStart, P::MLM, "EditMLM_Range_S_Start", 0.0, false, none},
      {&c.SEnd, P::MLM, "EditMLM_Range_S_End", 0.0, false, none},
      {&c.ReflStart, P::MLM, "EditMLM_Range_ReflCoef_Start", 0.0, true, 1.0},
      {&c.ReflEnd, P::MLM, "EditMLM_Range_ReflCoef_End", 0.0, true, 1.0},
  };
  for (const TNumber& n : numbers) {
    double v = 0.0;
    if (!ReadNumber(*n.Text, v)) return Refuse(kNotValidFloat, n.Page, n.Control);
    // With an exclusive minimum of 0 a density of "0" is refused, while a reflection start of "0"
    // passes because its minimum is inclusive.
    const bool low = n.MinInclusive ? v >= n.Min : v > n.Min;
    if (!low)
      return Refuse(
          (n.MinInclusive ? "Must be greater than or equal to " : "Must be greater than ") +
              FloatToStrGeneral(n.Min),
          n.Page, n.Control);
    if (!std::isnan(n.Max) && v > n.Max)
      return Refuse("Must be lower than or equal to " + FloatToStrGeneral(n.Max), n.Page,
                    n.Control);
  }
  // The number of directions is read as an integer, so it stays outside the table of
  // floating-point entries and gets its own message.
  std::int32_t dirs = 0;
  if (!TryEntryToInt(c.DirNo, dirs)) return Refuse(kMustBeInteger, P::BDM, "EditDirNo");
  if (dirs <= 0) return Refuse("Must be greater than 0", P::BDM, "EditDirNo");
  return {};
}

TDirectionalOptionsCheck ApplyDirectionalOptionsControls(const TDirectionalOptionsControls& C,
                                                         TDirectionalOptions& O, int& Changes) {
  // Cleared before the check so that a refused call reports no changes.
  Changes = 0;
  const TDirectionalOptionsCheck check = CheckDirectionalOptionsControls(C);
  if (!check.Accepted()) return check;
  TDirectionalOptions next = FromControls(C, O);
  // The count needs the old values, so it comes before O is overwritten.
  Changes = CountChanges(O, next);
  O = std::move(next);
  return check;
}

TDirectionalOptionsCheck SaveDirectionalOptionsControls(const TDirectionalOptionsControls& C,
                                                        TOptionsStore& Store,
                                                        TDirectionalOptions& O, int& Changes) {
  Changes = 0;
  const TDirectionalOptionsCheck check = CheckDirectionalOptionsControls(C);
  if (!check.Accepted()) return check;
  // Converted from O as it stands, without changing it; the final call to
  // ApplyDirectionalOptionsControls repeats the conversion from the same input and gets the same
  // values.
  const TDirectionalOptions v = FromControls(C, O);
  Store.Write("DoBandPassFilt", ToText(v.DoBandPassFiltDefault));
  Store.Write("DoBDMAnalysis", ToText(v.DoBDMAnalysisDefault));
  Store.Write("DoMLMAnalysis", ToText(v.DoMLMAnalysisDefault));
  Store.Write("EnableDownSampling", ToText(v.EnableDownSamplingDefault));
  // When down-sampling is off the store keeps its earlier frequency, although the edit's value
  // still goes into O through the final apply.
  if (v.EnableDownSamplingDefault)
    Store.Write("DownSamplingFrequency", ToText(v.DownSamplingFrequencyDefault));
  Store.Write("Density", ToText(v.DensityDefault));
  Store.Write("BandpassAllowPointsToBeSkipped", ToText(v.BandpassAllowPointsToBeSkippedDefault));
  Store.Write("HighPassFiltMinMax", ToText(v.HighpassMinMaxDefault));
  Store.Write("LowPassFiltMinMax", ToText(v.LowpassMinMaxDefault));
  Store.Write("DoHighPassFiltfpDependent", ToText(v.DoHighPassFiltfpDependentDefault));
  Store.Write("DoHighPassFiltfpIndependent", ToText(v.DoHighPassFiltfpIndependentDefault));
  Store.Write("DoLowPassFiltfpDependent", ToText(v.DoLowPassFiltfpDependentDefault));
  Store.Write("DoLowPassFiltfpIndependent", ToText(v.DoLowPassFiltfpIndependentDefault));
  Store.Write("CutOffLowBoundLimitFactor", ToText(v.CutOffLowBoundLimitFactorDefault));
  Store.Write("CutOffLowBoundLimit", ToText(v.CutOffLowBoundLimitDefault));
  Store.Write("CutOffTopBoundLimitFactor", ToText(v.CutOffTopBoundLimitFactorDefault));
  Store.Write("CutOffTopBoundLimit", ToText(v.CutOffTopBoundLimitDefault));
  Store.Write("LowPassFiltfpIndependentScale", ToText(v.LowPassFiltfpIndependentScaleDefault));
  Store.Write("HighPassFiltfpIndependentScale", ToText(v.HighPassFiltfpIndependentScaleDefault));
  Store.Write("AutomaticDataNoInFFTBlock", ToText(v.AutomaticDataNoInFFTBlockDefault));
  if (!v.AutomaticDataNoInFFTBlockDefault)
    Store.Write("DataNoInFFTBlock", ToText(v.DataNoInFFTBlockDefault));
  Store.Write("TaperWidth", ToText(v.TaperWidthDefault));
  Store.Write("Overlap", ToText(v.OverlapDefault));
  Store.Write("BDMDirNo", ToText(v.BDMDirNoDefault));
  Store.Write("BDM_u_init", ToText(v.BDM_u_initDefault));
  Store.Write("MLM_NumberOfParameters", ToText(v.MLM_NumberOfParametersDefault));
  Store.Write("MLM_PerturbationValue", ToText(v.MLM_PerturbationValueDefault));
  Store.Write("MLM_AutomaticRanges", ToText(v.MLM_AutomaticRangesDefault));
  if (!v.MLM_AutomaticRangesDefault) {
    // MLM_Range00 and MLM_Range01 are written here, but ReadDirectionalOptions does not read them
    // back.
    const char* names[3][2] = {{"MLM_Range00", "MLM_Range01"},
                               {"MLM_Range10", "MLM_Range11"},
                               {"MLM_Range20", "MLM_Range21"}};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t k = 0; k < 2; ++k)
        Store.Write(names[r][k], ToText(v.MLM_RangeDefault[r][k]));
  }
  Store.Write("Weight", ToText(v.WeightDefault));
  // O is updated only after the last write, and Changes is counted against the options that were
  // in force before saving.
  return ApplyDirectionalOptionsControls(C, O, Changes);
}
