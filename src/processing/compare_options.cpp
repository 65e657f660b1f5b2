/*
 * Moves the options for comparing signals between a text store, the option record and the edit
 * fields of a dialog. ReadCompareOptions checks each stored text and writes a usable value back
 * where one is missing or bad; WriteCompareOptions saves the record. For the dialog,
 * CompareOptionsToFields fills the fields, CheckCompareOptionsFields judges the entries and
 * CompareOptionsFromFields builds the new record. The check has to come before that last step,
 * which skips unreadable text silently and tests no number ranges. Taper width and overlap are
 * fractions in the record but percentages in the fields.
 */
#include "processing/compare_options.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "presentation/edit_rules.h"
#include "types/number_text.h"

namespace {

std::string BoolText(bool b) { return b ? "1" : "0"; }

// Accepts 1, 0, true and false in any letter case; other text gives nullopt, which
// ReadCompareOptions treats like a missing entry.
std::optional<bool> BoolOf(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  const std::string u = UpperCaseAscii(*t);
  if (u == "1" || u == "TRUE") return true;
  if (u == "0" || u == "FALSE") return false;
  return std::nullopt;
}
std::optional<std::int32_t> IntOf(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  return TryStrToInt(*t);
}
std::optional<double> RealOf(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  const std::optional<double> v = TryStrToFloat(*t);
  // An infinity or NaN counts as unreadable, so the caller falls back to the default.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// A stored length outside this list would have no item in the dialog, so ReadCompareOptions
// replaces it with the default.
bool IsBlockLength(std::int32_t n) {
  const auto& l = FFTBlockLengths();
  return std::find(l.begin(), l.end(), n) != l.end();
}

// Letter case and blanks don't matter, so a typed " automatic" is accepted too.
bool IsAutomatic(const std::string& text) {
  return UpperCaseAscii(RemoveBlanks(text)) == "AUTOMATIC";
}

}  // namespace

// Automatic comes first, so item i > 0 stands for FFTBlockLengths()[i - 1]. Both conversions
// between options and fields rely on this shift.
std::vector<std::string> FFTBlockLengthItems() {
  std::vector<std::string> items{"Automatic"};
  for (const std::int32_t n : FFTBlockLengths()) items.push_back(IntToStr(n));
  return items;
}

std::vector<std::string> ReadCompareOptions(TOptionsStore& Store, TCompareSignalsOptions& O) {
  const TCompareSignalsOptions D;
  std::vector<std::string> written;
  // A missing or unreadable switch keeps the value that O came with, not the one of D as the
  // numbers below do, and that value is stored.
  const auto readBool = [&](const char* name, bool& field) {
    if (const auto v = BoolOf(Store.Read(name))) {
      field = *v;
      return;
    }
    Store.Write(name, BoolText(field));
    written.push_back(name);
  };
  // The range is tested only on a readable number. Otherwise the field takes def and the store is
  // overwritten, so that the next read finds a usable value.
  const auto readInt = [&](const char* name, std::int32_t& field, auto valid, std::int32_t def) {
    const auto v = IntOf(Store.Read(name));
    if (v && valid(*v)) {
      field = *v;
      return;
    }
    field = def;
    Store.Write(name, IntToStr(field));
    written.push_back(name);
  };
  const auto readReal = [&](const char* name, double& field, auto valid, double def) {
    const auto v = RealOf(Store.Read(name));
    if (v && valid(*v)) {
      field = *v;
      return;
    }
    field = def;
    // 17 significant digits are enough for a double to come back unchanged when it is read again.
    Store.Write(name, FloatToStrGeneral(field, 17));
    written.push_back(name);
  };
  const auto any = [](std::int32_t) { return true; };
  readBool("DoCrossSpectralAnalysis", O.DoCrossSpectralAnalysis);
  readBool("DoCrossCorrelationAnalysis", O.DoCrossCorrelationAnalysis);
  readBool("DoCalcTimeDomainParameters", O.DoCalcTimeDomainParameters);
  readInt("DataNoInFFTBlock", O.DefaultDataNoInFFTBlock, IsBlockLength, D.DefaultDataNoInFFTBlock);
  readBool("AutomaticDataNoInFFTBlock", O.AutomaticDataNoInFFTBlock);
  // The store holds fractions, so 0.5 here is the 50% that CheckCompareOptionsFields allows at
  // most.
  readReal(
      "TaperWidth", O.TaperWidth, [](double v) { return v >= 0.0 && v <= 0.5; }, D.TaperWidth);
  readReal(
      "Overlap", O.Overlap, [](double v) { return v >= 0.0 && v < 1.0; }, D.Overlap);
  readInt(
      "DefaultFilterLengthCoherency", O.DefaultFilterLengthCoherency,
      [](std::int32_t v) { return v >= 1; }, D.DefaultFilterLengthCoherency);
  readBool("AutomaticFilterLengthCoherency", O.AutomaticFilterLengthCoherency);
  readInt("DefaultMinDelay", O.DefaultMinDelay, any, D.DefaultMinDelay);
  readBool("AutomaticMinDelay", O.AutomaticMinDelay);
  readInt("DefaultMaxDelay", O.DefaultMaxDelay, any, D.DefaultMaxDelay);
  readBool("AutomaticMaxDelay", O.AutomaticMaxDelay);
  readBool("Use2OrderPolForTimeDelayAndCorCoef", O.Use2OrderPolForTimeDelayAndCorCoef);
  // Fixed lags that leave no lag to evaluate are not taken.
  if (!O.AutomaticMinDelay && !O.AutomaticMaxDelay && O.DefaultMinDelay >= O.DefaultMaxDelay) {
    // Both lags go back together, because one default beside the other stored value could again
    // leave an empty range. The test has to wait until both lags and their switches are read.
    // Fixed lags of 20 and 20 are replaced, for example, while -1 and 1 stay.
    O.DefaultMinDelay = D.DefaultMinDelay;
    O.DefaultMaxDelay = D.DefaultMaxDelay;
    Store.Write("DefaultMinDelay", IntToStr(O.DefaultMinDelay));
    Store.Write("DefaultMaxDelay", IntToStr(O.DefaultMaxDelay));
    written.push_back("DefaultMinDelay");
    written.push_back("DefaultMaxDelay");
  }
  return written;
}

// A fixed number is written only while its switch is off. With Automatic on, the store therefore
// keeps the number it had before, and ReadCompareOptions still reads and checks it.
void WriteCompareOptions(TOptionsStore& Store, const TCompareSignalsOptions& O) {
  Store.Write("DoCrossSpectralAnalysis", BoolText(O.DoCrossSpectralAnalysis));
  Store.Write("DoCrossCorrelationAnalysis", BoolText(O.DoCrossCorrelationAnalysis));
  Store.Write("DoCalcTimeDomainParameters", BoolText(O.DoCalcTimeDomainParameters));
  Store.Write("AutomaticDataNoInFFTBlock", BoolText(O.AutomaticDataNoInFFTBlock));
  if (!O.AutomaticDataNoInFFTBlock)
    Store.Write("DataNoInFFTBlock", IntToStr(O.DefaultDataNoInFFTBlock));
  Store.Write("TaperWidth", FloatToStrGeneral(O.TaperWidth, 17));
  Store.Write("Overlap", FloatToStrGeneral(O.Overlap, 17));
  Store.Write("AutomaticFilterLengthCoherency", BoolText(O.AutomaticFilterLengthCoherency));
  if (!O.AutomaticFilterLengthCoherency)
    Store.Write("DefaultFilterLengthCoherency", IntToStr(O.DefaultFilterLengthCoherency));
  Store.Write("AutomaticMinDelay", BoolText(O.AutomaticMinDelay));
  if (!O.AutomaticMinDelay) Store.Write("DefaultMinDelay", IntToStr(O.DefaultMinDelay));
  Store.Write("AutomaticMaxDelay", BoolText(O.AutomaticMaxDelay));
  if (!O.AutomaticMaxDelay) Store.Write("DefaultMaxDelay", IntToStr(O.DefaultMaxDelay));
  Store.Write("Use2OrderPolForTimeDelayAndCorCoef", BoolText(O.Use2OrderPolForTimeDelayAndCorCoef));
}

TCompareOptionsFields CompareOptionsToFields(const TCompareSignalsOptions& O) {
  TCompareOptionsFields f;
  f.Tasks[0] = O.DoCrossSpectralAnalysis;
  f.Tasks[1] = O.DoCrossCorrelationAnalysis;
  f.Tasks[2] = O.DoCalcTimeDomainParameters;
  if (O.AutomaticDataNoInFFTBlock) {
    f.BlockItem = 0;
  } else {
    const auto& l = FFTBlockLengths();
    const auto it = std::find(l.begin(), l.end(), O.DefaultDataNoInFFTBlock);
    // A length that is not in the list gives -1, which CompareOptionsFromFields takes as no choice
    // and so leaves the block options as they were.
    f.BlockItem = it == l.end() ? -1 : static_cast<std::int32_t>(it - l.begin()) + 1;
  }
  f.TaperWidth = FloatToStrGeneral(O.TaperWidth * 100.0);
  f.Overlap = FloatToStrGeneral(O.Overlap * 100.0);
  f.FilterLength =
      O.AutomaticFilterLengthCoherency ? "Automatic" : IntToStr(O.DefaultFilterLengthCoherency);
  f.MinLag = O.AutomaticMinDelay ? "Automatic" : IntToStr(O.DefaultMinDelay);
  f.MaxLag = O.AutomaticMaxDelay ? "Automatic" : IntToStr(O.DefaultMaxDelay);
  f.Use2OrderPol = O.Use2OrderPolForTimeDelayAndCorCoef;
  return f;
}

// Reports only the first bad field, in the order tested here, with its message and the name of its
// edit. A default result means that every field passed.
TCompareOptionsCheck CheckCompareOptionsFields(const TCompareOptionsFields& F) {
  double taper = 0.0, overlap = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(F.TaperWidth), taper) || taper > 50.0 || taper < 0.0)
    return {"Taper width should be between 0% and 50%", 1, "EditTaperWidth"};
  // Exactly 100 is refused, since blocks that overlap completely would never advance through the
  // signal.
  if (!TryEntryToFloat(ReplaceCommas(F.Overlap), overlap) || overlap >= 100.0 || overlap < 0.0)
    return {"Overlap should be between 0% and 100%", 1, "EditOverlap"};
  std::int32_t length = 0;
  if (!IsAutomatic(F.FilterLength) &&
      (!TryEntryToInt(RemoveBlanks(F.FilterLength), length) || length < 1))
    return {"Filter length should be an integer of at least 1 or Automatic", 1,
            "EditFilterLengthCoherency"};
  std::int32_t minLag = 0, maxLag = 0;
  const bool minAuto = IsAutomatic(F.MinLag), maxAuto = IsAutomatic(F.MaxLag);
  if (!minAuto && !TryEntryToInt(RemoveBlanks(F.MinLag), minLag))
    return {"Minimum lag should be an integer or Automatic", 2, "EditMinLag"};
  if (!maxAuto && !TryEntryToInt(RemoveBlanks(F.MaxLag), maxLag))
    return {"Maximum lag should be an integer or Automatic", 2, "EditMaxLag"};
  // The lags can be compared only when both are fixed, as in ReadCompareOptions: 5 and 5 fail, -5
  // and 5 pass.
  if (!minAuto && !maxAuto && !(minLag < maxLag)) return {kMinLagNotBelowMaxLag, 2, "EditMinLag"};
  return {};
}

// Starts from Current, so whatever the fields leave open, such as an unreadable number or a
// BlockItem of -1, keeps its present value.
TCompareSignalsOptions CompareOptionsFromFields(const TCompareOptionsFields& F,
                                                const TCompareSignalsOptions& Current,
                                                bool& Changed) {
  TCompareSignalsOptions o = Current;
  o.DoCrossSpectralAnalysis = F.Tasks[0];
  o.DoCrossCorrelationAnalysis = F.Tasks[1];
  o.DoCalcTimeDomainParameters = F.Tasks[2];
  if (F.BlockItem == 0) {
    o.AutomaticDataNoInFFTBlock = true;
  } else if (F.BlockItem > 0 && static_cast<std::size_t>(F.BlockItem) <= FFTBlockLengths().size()) {
    o.AutomaticDataNoInFFTBlock = false;
    o.DefaultDataNoInFFTBlock = FFTBlockLengths()[static_cast<std::size_t>(F.BlockItem - 1)];
  }
  double v = 0.0;
  // An entry of 12.5 becomes 0.125.
  if (TryEntryToFloat(ReplaceCommas(F.TaperWidth), v)) o.TaperWidth = v / 100.0;
  if (TryEntryToFloat(ReplaceCommas(F.Overlap), v)) o.Overlap = v / 100.0;
  // Automatic sets only the switch and leaves the last fixed number in the record, while a
  // readable integer sets both.
  const auto intOrAuto = [](const std::string& text, bool& automatic, std::int32_t& value) {
    if (IsAutomatic(text)) {
      automatic = true;
      return;
    }
    std::int32_t n = 0;
    if (TryEntryToInt(RemoveBlanks(text), n)) {
      automatic = false;
      value = n;
    }
  };
  intOrAuto(F.FilterLength, o.AutomaticFilterLengthCoherency, o.DefaultFilterLengthCoherency);
  intOrAuto(F.MinLag, o.AutomaticMinDelay, o.DefaultMinDelay);
  intOrAuto(F.MaxLag, o.AutomaticMaxDelay, o.DefaultMaxDelay);
  o.Use2OrderPolForTimeDelayAndCorCoef = F.Use2OrderPol;
  // An option counts as changed as the dialog compares it: the automatic state, or the fixed
  // value while fixed.
  const auto same = [](bool a1, std::int32_t v1, bool a2, std::int32_t v2) {
    // Automatic with 512 and automatic with 1024 count as the same, because the number is not in
    // use then; fixed 512 and fixed 1024 differ.
    return a1 == a2 && (a1 || v1 == v2);
  };
  Changed = o.DoCrossSpectralAnalysis != Current.DoCrossSpectralAnalysis ||
            o.DoCrossCorrelationAnalysis != Current.DoCrossCorrelationAnalysis ||
            o.DoCalcTimeDomainParameters != Current.DoCalcTimeDomainParameters ||
            !same(o.AutomaticDataNoInFFTBlock, o.DefaultDataNoInFFTBlock,
                  Current.AutomaticDataNoInFFTBlock, Current.DefaultDataNoInFFTBlock) ||
            o.TaperWidth != Current.TaperWidth || o.Overlap != Current.Overlap ||
            !same(o.AutomaticFilterLengthCoherency, o.DefaultFilterLengthCoherency,
                  Current.AutomaticFilterLengthCoherency, Current.DefaultFilterLengthCoherency) ||
            !same(o.AutomaticMinDelay, o.DefaultMinDelay, Current.AutomaticMinDelay,
                  Current.DefaultMinDelay) ||
            !same(o.AutomaticMaxDelay, o.DefaultMaxDelay, Current.AutomaticMaxDelay,
                  Current.DefaultMaxDelay) ||
            o.Use2OrderPolForTimeDelayAndCorCoef != Current.Use2OrderPolForTimeDelayAndCorCoef;
  return o;
}
