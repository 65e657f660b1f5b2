/*
 * Passes each value to a shared formatter with fixed digit counts, then widens a short exponent
 * for two of the forms.
 */
#include "analysis/shared/post_number_forms.h"

#include "types/number_text.h"

namespace {
// Pads the exponent after "E" (and its minus sign) to at least two digits.
std::string TwoDigitExponent(std::string text) {
  const auto e = text.find('E');
  if (e == std::string::npos) return text;
  std::size_t digits = e + 1;
  if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
  // "1.23E3" has one digit from index digits on, so one zero goes in there: "1.23E03"; "1.23E-5"
  // gets it behind the sign.
  if (text.size() - digits < 2) text.insert(digits, 2 - (text.size() - digits), '0');
  return text;
}
}  // namespace

std::string PostGeneral4(double value) { return FloatToStrReportGeneral(value, 4); }

std::string PostGeneral3(double value) {
  return TwoDigitExponent(FloatToStrReportGeneral(value, 3));
}

std::string PostDirection(double value) {
  return TwoDigitExponent(FloatToStrReportFixed(value, 3, 2));
}

std::string PostScientific23(double value) { return FloatToTextField(value); }
