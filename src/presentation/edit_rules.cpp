/*
 * Turns the text typed in an edit into the text to show and a warning. The float and integer
 * checks share one order: the word AUTOMATIC if allowed, then empty text, then the conversion to a
 * number, then the bounds. The calibration check rewrites the text and hands it to a checker,
 * either the caller's own or the one registered for the whole program.
 */
#include "presentation/edit_rules.h"

#include <utility>

#include "numeric/calibration_expression.h"
#include "presentation/decimal_commas.h"
#include "types/number_text.h"

const char* const kSeeDetails = "See Details";
const char* const kNotValidFloat = "Not a valid floating point";
const char* const kMustBeInteger = "Must be an integer";
const char* const kCalibFunctionError = "Error in entered calibration function";

namespace {
// A static inside a function is built at the first call, so a checker can be registered even while
// other globals are still being initialised.
TCalibFunctionCheck& CheckerSlot() {
  static TCalibFunctionCheck checker;
  return checker;
}
}  // namespace

void SetCalibFunctionChecker(TCalibFunctionCheck checker) { CheckerSlot() = std::move(checker); }

std::string CheckCalibFunction(const std::string& expression) {
  const TCalibFunctionCheck& checker = CheckerSlot();
  // An empty std::function tests false, which is how registering one brings the default check
  // back.
  if (checker) return checker(expression);
  // Without a registered checker the calibration layer's own check applies.
  std::string error;
  ValidateCalibFunction(expression, error);
  return error;
}

// Changes every comma, which suits a single number but would destroy the argument separators of a
// function; those go through DecimalCommasToPoints.
std::string ReplaceCommas(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

std::string DecimalCommasToPoints(std::string text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Both neighbours must exist, so the first and last characters are passed over. Writing i + 1 <
  // size() instead of i < size() - 1 keeps an empty text from wrapping the unsigned size.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ',' && digit(text[i - 1]) && digit(text[i + 1])) text[i] = '.';
  }
  return text;
}

std::string RemoveBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text) {
    // Works on a to z only, so the result does not depend on the locale and other bytes pass
    // unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool TryEntryToFloat(const std::string& text, double& value) {
  // A comma is no separator here: a single value's edit turns it into a point before, and in a
  // list of values it makes a bad item.
  const auto v = TryTypedStrToFloat(text, false);
  // On failure value keeps what the caller had in it.
  if (!v) return false;
  value = *v;
  return true;
}

bool TryEntryToInt(const std::string& text, std::int32_t& value) {
  const auto v = TryStrToInt(text);
  if (!v) return false;
  value = *v;
  return true;
}

namespace {
// The bound tests shared by both validators; T is double or int32.
template <typename T>
std::string BoundMessage(T value, bool CheckMin, bool CheckMax, bool MinInclusive,
                         bool MaxInclusive, T Min, T Max, std::string (*print)(T)) {
  // The minimum is tested first and the first failure returns, so there is one message at most.
  // With Min = 0, an entry of 0 passes if MinInclusive is set and is refused if it is not.
  if (CheckMin) {
    if (MinInclusive && value < Min) return "Must be greater than or equal to " + print(Min);
    if (!MinInclusive && value <= Min) return "Must be greater than " + print(Min);
  }
  if (CheckMax) {
    if (MaxInclusive && value > Max) return "Must be lower than or equal to " + print(Max);
    if (!MaxInclusive && value >= Max) return "Must be lower than " + print(Max);
  }
  return {};
}
std::string PrintFloat(double v) { return FloatToStrGeneral(v); }
std::string PrintInt(std::int32_t v) { return IntToStr(v); }
}  // namespace

TEditCheck CheckFloatEditText(const std::string& text, bool AllowAutomatic, bool CheckMin,
                              bool CheckMax, bool MinInclusive, bool MaxInclusive, double Min,
                              double Max) {
  TEditCheck r{text, {}};
  // Compared without regard to case, and returned exactly as typed.
  if (AllowAutomatic && UpperCaseAscii(text) == "AUTOMATIC") return r;
  r.Text = ReplaceCommas(text);
  // An empty edit is accepted even when a minimum is set; a caller that needs a value must test
  // for that itself.
  if (r.Text.empty()) return r;
  double value = 0;
  if (!TryEntryToFloat(r.Text, value)) {
    r.Message = kNotValidFloat;
    return r;
  }
  r.Message = BoundMessage<double>(value, CheckMin, CheckMax, MinInclusive, MaxInclusive, Min, Max,
                                   PrintFloat);
  return r;
}

TEditCheck CheckIntegerEditText(const std::string& text, bool AllowAutomatic, bool CheckMin,
                                bool CheckMax, bool MinInclusive, bool MaxInclusive,
                                std::int32_t Min, std::int32_t Max) {
  TEditCheck r{text, {}};
  if (AllowAutomatic && UpperCaseAscii(text) == "AUTOMATIC") return r;
  // Unlike in the float check, commas are not rewritten, so the text always comes back as typed.
  if (text.empty()) return r;
  std::int32_t value = 0;
  if (!TryEntryToInt(text, value)) {
    r.Message = kMustBeInteger;
    return r;
  }
  r.Message = BoundMessage<std::int32_t>(value, CheckMin, CheckMax, MinInclusive, MaxInclusive, Min,
                                         Max, PrintInt);
  return r;
}

TEditCheck CheckCalibrationEditText(const std::string& text, const TCalibFunctionCheck& check) {
  // The commas must be handled before the blanks go: in "max(1, 2)" the blank marks the comma as a
  // separator, and without it "1,2" would turn into "1.2".
  TEditCheck r{RemoveBlanks(DecimalCommasToPoints(text)), {}};
  // The checker sees the rewritten text, the same one the edit will show.
  const std::string error = check ? check(r.Text) : CheckCalibFunction(r.Text);
  if (!error.empty()) r.Message = std::string(kCalibFunctionError) + kTwoReturns + error;
  return r;
}
