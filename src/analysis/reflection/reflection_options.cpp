/*
 * Moves the analysis options between three forms: the typed TReflectionOptions, the texts in the
 * options store and the contents of the options dialog. VisitOptions is the one list of stored
 * names and fields, and reading, writing, naming and change counting all run over it. For the
 * dialog, OptionsToControls fills the controls, and ApplyOptionsControls takes them back by
 * checking first, then converting, then counting and storing. Percentages, block length indices
 * and "Automatic" exist only on the dialog side; the options hold fractions, lengths and flags.
 */
#include "analysis/reflection/reflection_options.h"

#include <cmath>

#include "presentation/edit_rules.h"
#include "types/number_text.h"

namespace {

// Calls f(name, field) for every stored option in the stored order.
template <class O, class F>
void VisitOptions(O& o, F&& f) {
  // There are 37 calls, and the arrays in ReflectionOptionNames and ApplyOptionsControls have
  // exactly that size and are filled without a bounds test. A new option here needs those sizes
  // raised too, or the last write runs past the end. The names are the keys in the store, so
  // renaming one loses the value saved under it.
  f("DoBandPassFilt", o.DoBandPassFiltDefault);
  f("DoFreqDomainanalysis", o.DoFreqDomainAnalysisDefault);
  f("DoTimeDomainanalysis", o.DoTimeDomainAnalysisDefault);
  f("EnableDownSampling", o.EnableDownSamplingDefault);
  f("DownSamplingFrequency", o.DownSamplingFrequencyDefault);
  f("Density", o.DensityDefault);
  f("ForceUniformWeights", o.ForceUniformWeightsDefault);
  f("BandpassAllowPointsToBeSkipped", o.BandpassAllowPointsToBeSkippedDefault);
  f("BandpassOnlyForPeriodCalc", o.BandpassOnlyForPeriodCalcDefault);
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
  f("XCoordType", o.TimeDomainCustomXCoordTypeDefault);
  f("CustomXCoord", o.TimeDomainCustomXCoordDefault);
  f("FilterConst", o.FilterConstDefault);
  f("AutomaticFilterConst", o.AutomaticFilterConstDefault);
  f("RefCoefSIRWWindowSize", o.RefCoefTimeDomainWindowSizeDefault);
  f("AutomaticRefCoefSIRWWindowSize", o.AutomaticRefCoefTimeDomainWindowSizeDefault);
  f("RegularAnalysisOrder", o.RegularAnalysisOrderDefault);
  f("RegularUOrQ_Zero", o.RegularUOrQ_ZeroDefault);
  f("HilbertFilterLength", o.HilbertFilterLengthDefault);
  f("AutomaticHilbertFilterLength", o.AutomaticHilbertFilterLengthDefault);
  f("GFWindowSize", o.GFWindowSizeDefault);
  f("AutomaticGFWindowSize", o.AutomaticGFWindowSizeDefault);
}

// The field's type picks the overload, here and in FromText. Each pair must agree on the form,
// since what ToText writes is read back by FromText at the next start.
std::string ToText(bool v) { return v ? "1" : "0"; }
std::string ToText(std::int32_t v) { return IntToStr(v); }
std::string ToText(double v) { return FloatToStrGeneral(v); }

bool FromText(const std::string& t, bool& v) {
  // The comma operator assigns v first and then returns true. Other texts leave v as it was and
  // count as unreadable.
  if (t == "1" || t == "true") return v = true, true;
  if (t == "0" || t == "false") return v = false, true;
  return false;
}
bool FromText(const std::string& t, std::int32_t& v) {
  const auto r = TryStrToInt(t);
  if (!r) return false;
  v = *r;
  return true;
}
bool FromText(const std::string& t, double& v) {
  const auto r = TryStrToFloat(t);
  // Infinity and NaN are refused even if they convert, so a damaged entry is handled like a
  // missing one.
  if (!r || !std::isfinite(*r)) return false;
  v = *r;
  return true;
}

// Upper and lower case do not matter, so a typed "automatic" counts as well.
bool IsAutomatic(const std::string& text) { return UpperCaseAscii(text) == "AUTOMATIC"; }

bool ReadFloat(const std::string& text, double& v) {
  // A decimal comma is accepted: "0,5" is read as 0.5.
  return TryEntryToFloat(ReplaceCommas(text), v);
}

// An "Automatic or whole number" edit.
bool ReadAutoInt(const std::string& text, bool& automatic, std::int32_t& v) {
  // With "Automatic" v is not touched, so callers must look at the flag before they use the
  // number.
  automatic = IsAutomatic(text);
  if (automatic) return true;
  return TryEntryToInt(text, v);
}

}  // namespace

void DefaultMoreOptions(TReflectionOptions& Options) { Options = TReflectionOptions(); }

const std::array<const char*, 37>& ReflectionOptionNames() {
  // Built once, on the first call. The options object only serves to run the visitor; its values
  // are not used.
  static const std::array<const char*, 37> names = [] {
    std::array<const char*, 37> n{};
    std::size_t k = 0;
    TReflectionOptions o;
    VisitOptions(o, [&](const char* name, auto&) { n[k++] = name; });
    return n;
  }();
  return names;
}

// Reads each option and completes the store on the way: a missing or unreadable entry is written
// with the value the field has on entry. Options should therefore hold the defaults before the
// call. The result is the number of entries written, 0 when the store was complete.
int ReadReflectionOptions(TOptionsStore& Store, TReflectionOptions& Options) {
  int written = 0;
  VisitOptions(Options, [&](const char* name, auto& field) {
    const std::optional<std::string> text = Store.Read(name);
    // A copy gives FromText the right type to parse into and keeps the field unchanged if the text
    // is bad.
    auto value = field;
    if (text && FromText(*text, value)) {
      field = value;
    } else {
      Store.Write(name, ToText(field));
      ++written;
    }
  });
  return written;
}

void WriteReflectionOptions(TOptionsStore& Store, const TReflectionOptions& Options) {
  VisitOptions(Options,
               [&](const char* name, const auto& field) { Store.Write(name, ToText(field)); });
}

TReflectionOptionsControls OptionsToControls(const TReflectionOptions& o,
                                             const TReflectionOptionsControls& Current) {
  // Starts from the present controls, so whatever is not set below stays as the dialog shows it.
  TReflectionOptionsControls c = Current;
  // The order is fixed: 0 band-pass filter, 1 frequency domain, 2 time domain.
  // CheckOptionsControls and OptionsFromControls use the same indices.
  c.Tasks = {o.DoBandPassFiltDefault, o.DoFreqDomainAnalysisDefault, o.DoTimeDomainAnalysisDefault};
  c.DownSample = o.EnableDownSamplingDefault;
  c.DownSampleFrequency = FloatToStrGeneral(o.DownSamplingFrequencyDefault);
  c.Density = FloatToStrGeneral(o.DensityDefault);
  c.ForceUniformWeights = o.ForceUniformWeightsDefault;
  c.BandpassAllowPointsToBeSkipped = o.BandpassAllowPointsToBeSkippedDefault;
  c.BandpassPeriodCalcOnly = o.BandpassOnlyForPeriodCalcDefault;
  CopyBandPassFields(c, kBandPassControlFields<TReflectionOptionsControls>, o,
                     kReflectionDefaultBandPassFields,
                     [](double v, std::string& t) { t = FloatToStrGeneral(v); });
  // Entry 0 of the choice means automatic and entry k + 1 the length at position k. A stored
  // length that is not in the list leaves the present choice standing.
  if (o.AutomaticDataNoInFFTBlockDefault) {
    c.DataNoInFFTBlock = 0;
  } else {
    const auto& lengths = FFTBlockLengths();
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      if (lengths[k] == o.DataNoInFFTBlockDefault) c.DataNoInFFTBlock = static_cast<int>(k) + 1;
    }
  }
  c.OrderRegularWaves = o.RegularAnalysisOrderDefault;
  c.RegularUOrQ_Zero = o.RegularUOrQ_ZeroDefault;
  c.TimeDomainXCoord = o.TimeDomainCustomXCoordTypeDefault;
  c.CustomXCoord = FloatToStrGeneral(o.TimeDomainCustomXCoordDefault);
  // Stored as a fraction, shown in percent: 0.2 becomes "20". OptionsFromControls divides by 100
  // again.
  c.TaperWidth = FloatToStrGeneral(o.TaperWidthDefault * 100.0);
  c.Overlap = FloatToStrGeneral(o.OverlapDefault * 100.0);
  // While the flag is on, the number behind it is hidden and not lost, because the options keep
  // both.
  auto autoText = [](bool automatic, std::int32_t v) {
    return automatic ? std::string("Automatic") : IntToStr(v);
  };
  c.FilterConst = autoText(o.AutomaticFilterConstDefault, o.FilterConstDefault);
  c.HilbertFilterLength =
      autoText(o.AutomaticHilbertFilterLengthDefault, o.HilbertFilterLengthDefault);
  c.TimeWindowGF = autoText(o.AutomaticGFWindowSizeDefault, o.GFWindowSizeDefault);
  c.TimeWindowRefCoef =
      autoText(o.AutomaticRefCoefTimeDomainWindowSizeDefault, o.RefCoefTimeDomainWindowSizeDefault);
  return c;
}

// Stops at the first fault and returns its message with the tab and the edit's name, so the order
// of the tests decides what the user sees first. Nothing is changed here.
TOptionsCheck CheckOptionsControls(const TReflectionOptionsControls& c) {
  // The band-pass filter, task 0, does not count, as it is no reflection analysis by itself. The
  // control name is empty because no single edit is at fault.
  if (!c.Tasks[1] && !c.Tasks[2]) {
    return {"Minimum one of the two reflection analysis should be chosen", TOptionsTab::General,
            ""};
  }
  double v = 0.0;
  // Both limits are allowed. The texts are in percent, so 50 here is a stored 0.5.
  if (!ReadFloat(c.TaperWidth, v) || v > 50.0 || v < 0.0) {
    return {"Taper width should be between 0% and 50%", TOptionsTab::FrequencyDomain,
            "EditTaperWidth"};
  }
  // Unlike the taper width the upper limit is excluded: at 100% overlap each block would start
  // where the one before did.
  if (!ReadFloat(c.Overlap, v) || v >= 100.0 || v < 0.0) {
    return {"Overlap should be between 0% and 100%", TOptionsTab::FrequencyDomain, "EditOverlap"};
  }
  struct TFloatEdit {
    const std::string* Text;
    TOptionsTab Tab;
    const char* Name;
  };
  const TFloatEdit floats[] = {
      {&c.DownSampleFrequency, TOptionsTab::General, "EditDownSampleFrequency"},
      {&c.Density, TOptionsTab::General, "EditDensity"},
      {&c.CutOffLowBoundLimitFactor, TOptionsTab::Bandpass, "EditCutOffLowBoundLimitFactor"},
      {&c.CutOffLowBoundLimit, TOptionsTab::Bandpass, "EditCutOffLowBoundLimit"},
      {&c.CutOffTopBoundLimitFactor, TOptionsTab::Bandpass, "EditCutOffTopBoundLimitFactor"},
      {&c.CutOffTopBoundLimit, TOptionsTab::Bandpass, "EditCutOffTopBoundLimit"},
      {&c.CustomXCoord, TOptionsTab::TimeDomain, "EditTimeDomain_CustomXCoord"},
  };
  for (const TFloatEdit& e : floats) {
    if (!ReadFloat(*e.Text, v)) return {kNotValidFloat, e.Tab, e.Name};
    // The coordinate may be zero or negative; the other values must be above zero. The std::string
    // makes this a comparison of characters, as two const char* would compare addresses. Writing
    // !(v > 0.0) also turns down NaN.
    if (e.Name != std::string("EditTimeDomain_CustomXCoord") && !(v > 0.0)) {
      return {"Must be greater than 0", e.Tab, e.Name};
    }
  }
  struct TAutoEdit {
    const std::string* Text;
    const char* Name;
    std::int32_t Min;
  };
  // The last column is the smallest number accepted, and the limit itself passes: 16 is a valid
  // Hilbert filter length, 15 is not.
  const TAutoEdit autos[] = {{&c.FilterConst, "EditMoreOptionTimeDomainFilterConst", 0},
                             {&c.HilbertFilterLength, "EditHilbertFilterLength", 16},
                             {&c.TimeWindowGF, "EditTimeWindowGF", 1},
                             {&c.TimeWindowRefCoef, "EditTimeWindowRefCoef", 1}};
  for (const TAutoEdit& e : autos) {
    bool automatic = false;
    std::int32_t n = 0;
    if (!ReadAutoInt(*e.Text, automatic, n))
      return {kMustBeInteger, TOptionsTab::TimeDomain, e.Name};
    // The minimum applies only to a typed number; with "Automatic" n is still 0 and says nothing.
    if (!automatic && n < e.Min) {
      return {"Must be greater than or equal to " + IntToStr(e.Min), TOptionsTab::TimeDomain,
              e.Name};
    }
  }
  return {};
}

// The reverse of OptionsToControls. It reports no bad texts, so controls should have passed
// CheckOptionsControls before. What the dialog does not set is taken over from Base.
TReflectionOptions OptionsFromControls(const TReflectionOptionsControls& c,
                                       const TReflectionOptions& Base) {
  TReflectionOptions o = Base;
  o.DoBandPassFiltDefault = c.Tasks[0];
  o.DoFreqDomainAnalysisDefault = c.Tasks[1];
  o.DoTimeDomainAnalysisDefault = c.Tasks[2];
  o.EnableDownSamplingDefault = c.DownSample;
  ReadFloat(c.DownSampleFrequency, o.DownSamplingFrequencyDefault);
  ReadFloat(c.Density, o.DensityDefault);
  o.ForceUniformWeightsDefault = c.ForceUniformWeights;
  o.BandpassAllowPointsToBeSkippedDefault = c.BandpassAllowPointsToBeSkipped;
  o.BandpassOnlyForPeriodCalcDefault = c.BandpassPeriodCalcOnly;
  CopyBandPassFields(o, kReflectionDefaultBandPassFields, c,
                     kBandPassControlFields<TReflectionOptionsControls>,
                     [](const std::string& t, double& v) { ReadFloat(t, v); });
  // Choosing automatic sets only the flag and leaves the last length stored. An index beyond the
  // list changes neither, which also keeps the lookup in range.
  if (c.DataNoInFFTBlock == 0) {
    o.AutomaticDataNoInFFTBlockDefault = true;
  } else if (c.DataNoInFFTBlock >= 1 &&
             c.DataNoInFFTBlock <= static_cast<int>(FFTBlockLengths().size())) {
    o.AutomaticDataNoInFFTBlockDefault = false;
    o.DataNoInFFTBlockDefault = FFTBlockLengths()[c.DataNoInFFTBlock - 1];
  }
  double v = 0.0;
  // Percent back to a fraction: "25" is stored as 0.25. An unreadable text keeps the value from
  // Base.
  if (ReadFloat(c.TaperWidth, v)) o.TaperWidthDefault = v / 100.0;
  if (ReadFloat(c.Overlap, v)) o.OverlapDefault = v / 100.0;
  o.RegularAnalysisOrderDefault = c.OrderRegularWaves;
  o.RegularUOrQ_ZeroDefault = c.RegularUOrQ_Zero;
  o.TimeDomainCustomXCoordTypeDefault = c.TimeDomainXCoord;
  ReadFloat(c.CustomXCoord, o.TimeDomainCustomXCoordDefault);
  // Flag and number are set together or not at all. "Automatic" keeps the former number, and a
  // typed number clears the flag.
  auto autoInt = [](const std::string& text, bool& flag, std::int32_t& value) {
    bool automatic = false;
    std::int32_t n = value;
    if (!ReadAutoInt(text, automatic, n)) return;
    flag = automatic;
    if (!automatic) value = n;
  };
  autoInt(c.FilterConst, o.AutomaticFilterConstDefault, o.FilterConstDefault);
  autoInt(c.HilbertFilterLength, o.AutomaticHilbertFilterLengthDefault,
          o.HilbertFilterLengthDefault);
  autoInt(c.TimeWindowGF, o.AutomaticGFWindowSizeDefault, o.GFWindowSizeDefault);
  autoInt(c.TimeWindowRefCoef, o.AutomaticRefCoefTimeDomainWindowSizeDefault,
          o.RefCoefTimeDomainWindowSizeDefault);
  return o;
}

// Options are replaced only when the checks accept the controls; after a refusal they are
// untouched and Changes is 0.
TOptionsCheck ApplyOptionsControls(const TReflectionOptionsControls& Controls,
                                   TReflectionOptions& Options, int& Changes) {
  Changes = 0;
  TOptionsCheck check = CheckOptionsControls(Controls);
  if (!check.Accepted()) return check;
  const TReflectionOptions next = OptionsFromControls(Controls, Options);
  TReflectionOptions before = Options;
  // Count the changed stored values (an automatic flag and its length count as one option each).
  std::array<std::string, 37> a, b;
  std::size_t k = 0;
  // Values are compared in their stored text form, so a and b line up by position in the visiting
  // order. Going from "Automatic" to a number other than the stored one counts as 2, flag and
  // length; typing the stored number counts as 1.
  VisitOptions(before, [&](const char*, const auto& f) { a[k++] = ToText(f); });
  // Back to the start for b; without this the second pass would write beyond its 37 entries.
  k = 0;
  TReflectionOptions copy = next;
  VisitOptions(copy, [&](const char*, const auto& f) { b[k++] = ToText(f); });
  for (std::size_t i = 0; i < a.size(); ++i) Changes += a[i] != b[i] ? 1 : 0;
  // Stored even when Changes is 0, because a difference that the text form does not show is not
  // counted.
  Options = next;
  return check;
}
