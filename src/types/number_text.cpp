#include "types/number_text.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "types/errors.h"
#include "types/number_chars.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

void StripTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// printf's "%.*e" and "%.*f" without the C library's locale, which may make the point a comma:
// std::to_chars rounds the exact binary value correctly, exact ties to even, as glibc's printf
// does. The text is written from Buffer on; the view ends where it ends.
template <std::size_t N>
std::string_view ScientificChars(char (&Buffer)[N], double Value, int Decimals) {
  const auto res =
      std::to_chars(Buffer, Buffer + N, Value, std::chars_format::scientific, Decimals);
  return {Buffer, static_cast<std::size_t>(res.ptr - Buffer)};
}
template <std::size_t N>
std::string_view FixedChars(char (&Buffer)[N], double Value, int Decimals) {
  const auto res = std::to_chars(Buffer, Buffer + N, Value, std::chars_format::fixed, Decimals);
  return {Buffer, static_cast<std::size_t>(res.ptr - Buffer)};
}

// The exponent after the "e" of a scientific text ("+02", "-5").
int ExponentOf(std::string_view Text) {
  const bool negative = !Text.empty() && Text.front() == '-';
  if (!Text.empty() && (Text.front() == '-' || Text.front() == '+')) Text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), exponent);
  return negative ? -exponent : exponent;
}

// strtod in the "C" locale, whatever locale the process has set.
double StrtodC(const std::string& Text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(Text.c_str(), nullptr, cLocale);
}

}  // namespace

std::string FloatToStrGeneral(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  digits = std::clamp(digits, 1, 17);
  if (value == 0.0) return "0";

  // Round to `digits` significant digits in scientific form: d.ddddde[+-]x
  char buf[64];
  std::string_view s = ScientificChars(buf, value, digits - 1);
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t ePos = s.find('e');
  std::string mantissa;
  for (char c : s.substr(0, ePos)) {
    if (c != '.') mantissa.push_back(c);
  }
  int exponent = ExponentOf(s.substr(ePos + 1));
  StripTrailingZeros(mantissa);

  const double magnitude = std::fabs(value);
  std::string out = negative ? "-" : "";
  // The rounded value decides: 9.99999999999999999e14 rounds up to 1E15 and has 16 digits.
  const bool scientific = exponent >= digits || magnitude < 0.00001;
  if (scientific) {
    out += mantissa.substr(0, 1);
    if (mantissa.size() > 1) {
      out += '.';
      out += mantissa.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += mantissa;
    return out;
  }
  const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
  if (mantissa.size() <= intDigits) {
    out += mantissa;
    out.append(intDigits - mantissa.size(), '0');
  } else {
    out += mantissa.substr(0, intDigits);
    out += '.';
    out += mantissa.substr(intDigits);
  }
  return out;
}

std::string FloatToStrFixed(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  decimals = std::clamp(decimals, 0, 40);
  char buf[512];
  return std::string(FixedChars(buf, value, decimals));
}

char* FloatToCharsFixed(char* First, char* Last, double value, int decimals) {
  decimals = std::clamp(decimals, 0, 40);
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (std::isfinite(value) && decimals <= 9) {
    // The scaled value in whole units of the last decimal. Below 2^40 the product is within
    // 2^-13 of the exact one, so unless the exact value lies that close to a half, rounding the
    // product rounds the exact value.
    const double scaled = value * kPow10[decimals];
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1099511627776.0) {
      const double whole = std::floor(magnitude);
      const double fraction = magnitude - whole;
      if (std::fabs(fraction - 0.5) > 1.0 / 4096) {
        auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        char digits[24];
        int n = 0;
        do {
          digits[n++] = static_cast<char>('0' + units % 10);
          units /= 10;
        } while (units != 0);
        while (n <= decimals) digits[n++] = '0';  // at least one digit before the point
        const std::size_t length =
            static_cast<std::size_t>(n) + (decimals > 0 ? 1 : 0) + (std::signbit(value) ? 1 : 0);
        if (static_cast<std::size_t>(Last - First) < length) return nullptr;
        char* out = First;
        if (std::signbit(value)) *out++ = '-';
        for (int i = n - 1; i >= 0; --i) {
          *out++ = digits[i];
          if (i == decimals && decimals > 0) *out++ = '.';
        }
        return out;
      }
    }
  }
  const std::string text = FloatToStrFixed(value, decimals);
  if (static_cast<std::size_t>(Last - First) < text.size()) return nullptr;
  return std::copy(text.begin(), text.end(), First);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string FloatToStrScientific(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  return std::string(ScientificChars(buf, value, std::clamp(decimals, 0, 40)));
}

double StrToFloatPrefix(std::string_view text) { return StrtodC(std::string(text)); }

namespace {

// True when Text is exactly a decimal number: an optional sign, digits with at most one
// separator ('.', or also ',' with AllowComma) and at least one digit, and an optional exponent
// ('e' or 'E', an optional sign, at least one digit). Separator is where the separator stands
// (npos without one).
bool IsDecimalNumber(std::string_view Text, bool AllowComma, std::size_t& Separator) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  Separator = std::string_view::npos;
  std::size_t i = 0;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
  bool digits = false;
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (digit(c)) {
      digits = true;
    } else if ((c == '.' || (AllowComma && c == ',')) && Separator == std::string_view::npos) {
      Separator = i;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == Text.size()) return true;
  if (Text[i] != 'e' && Text[i] != 'E') return false;
  ++i;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
  if (i == Text.size()) return false;
  for (; i < Text.size(); ++i) {
    if (!digit(Text[i])) return false;
  }
  return true;
}

// The value of a text that IsDecimalNumber accepted with '.' as its separator; OutOfRange when
// it overflows or underflows to 0 (a mantissa of zeros is 0, in range).
double DecimalValue(std::string_view Text, bool& OutOfRange) {
  if (Text.front() == '+') Text.remove_prefix(1);  // from_chars takes no '+'
  double value = 0.0;
  const auto res =
      std::from_chars(Text.data(), Text.data() + Text.size(), value, std::chars_format::general);
  OutOfRange = res.ec == std::errc::result_out_of_range;
  return value;
}

}  // namespace

std::optional<double> TryStrToFloat(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  // The texts the formatters of this module write for NaN and the infinities.
  if (EqualsNoCase(text, "NAN")) return std::nan("");
  if (EqualsNoCase(text, "INF") || EqualsNoCase(text, "+INF")) return HUGE_VAL;
  if (EqualsNoCase(text, "-INF")) return -HUGE_VAL;
  std::size_t separator = 0;
  if (!IsDecimalNumber(text, false, separator)) return std::nullopt;
  bool outOfRange = false;
  const double value = DecimalValue(text, outOfRange);
  // Overflow gives an infinity, underflow zero, as the platform's conversion does: files that
  // hold such numbers read as they always did.
  if (outOfRange) return StrtodC(std::string(text));
  return value;
}

std::optional<double> TryTypedStrToFloat(std::string_view text, bool DecimalComma) {
  text = Trim(text);
  std::size_t separator = 0;
  if (!IsDecimalNumber(text, DecimalComma, separator)) return std::nullopt;
  // A decimal comma reads as the point.
  std::string copy;
  if (separator != std::string_view::npos && text[separator] == ',') {
    copy.assign(text);
    copy[separator] = '.';
    text = copy;
  }
  bool outOfRange = false;
  const double value = DecimalValue(text, outOfRange);
  if (outOfRange || !std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {
[[noreturn]] void ThrowNotAFloat(std::string_view text) {
  throw EMarelogError("'" + std::string(text) + "' is not a valid floating point value");
}
}  // namespace

double StrToFloat(std::string_view text) {
  auto v = TryStrToFloat(text);
  if (!v) ThrowNotAFloat(text);
  return *v;
}

double TypedStrToFloat(std::string_view text) {
  auto v = TryTypedStrToFloat(text);
  if (!v) ThrowNotAFloat(text);
  return *v;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;  // one sign only
  }
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int32_t StrToInt(std::string_view text) {
  auto v = TryStrToInt(text);
  if (!v) throw EMarelogError("'" + std::string(text) + "' is not a valid integer value");
  return *v;
}

// ---- Scientific fields, Pascal Str and picture formats --------------------------------------

namespace {

std::string PadLeft(std::string s, int width) {
  if (width > 0 && s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  }
  return s;
}

// True when |value| * 10^n lies exactly halfway between two integers, i.e. 2 * value * 10^n
// is an odd integer. With value = M * 2^E (M odd) that is E + 1 + n == 0, and for n < 0 also
// 5^-n dividing M.
bool IsExactTie(double magnitude, int n) {
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return false;
  int binaryExponent = 0;
  const double fraction = std::frexp(magnitude, &binaryExponent);
  std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int e = binaryExponent - 53;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  if (e + 1 + n != 0) return false;
  if (n >= 0) return true;
  if (-n > 22) return false;  // 5^23 exceeds every 53-bit significand
  std::uint64_t five = 1;
  for (int i = 0; i < -n; ++i) five *= 5;
  return m % five == 0;
}

// Adds one unit in the last place of a plain decimal text ("1.95" -> "1.96"; "9.9" -> "10.0").
void IncrementDecimal(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
}

// The formatters below round to nearest with exact binary ties away from zero (2.5 -> "3"),
// the way number pictures are rounded for display.
std::string FixedDigits(double magnitude, int decimals) {
  char buf[400];
  if (IsExactTie(magnitude, decimals)) {
    // The tie has exactly decimals + 1 digits after the point, the last a 5: drop it, round up.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals + 1);
    std::string text(buf, static_cast<std::size_t>(res.ptr - buf) - 1);
    if (decimals == 0) text.pop_back();  // the point
    IncrementDecimal(text);
    return text;
  }
  const auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
  return std::string(buf, static_cast<std::size_t>(res.ptr - buf));
}

// Digits of |value| rounded to `decimals` (0..16) in scientific form: "d.ddd" and the exponent.
struct TScientific {
  std::string mantissa;
  int exponent = 0;
};
TScientific SplitScientific(std::string_view text) {
  const std::size_t e = text.find('e');
  TScientific out;
  out.mantissa = std::string(text.substr(0, e));
  std::string_view exp = text.substr(e + 1);
  const bool negative = exp.front() == '-';
  exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), out.exponent);
  if (negative) out.exponent = -out.exponent;
  return out;
}
TScientific ToScientific(double magnitude, int decimals) {
  decimals = std::clamp(decimals, 0, 16);
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, decimals);
  TScientific sci = SplitScientific(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
  // A tie is decided at the value's own decimal exponent, which is one less than the result's
  // when the rounding carried into a new power of ten (the mantissa is then 1.000...).
  const bool mayHaveCarried =
      sci.mantissa[0] == '1' && sci.mantissa.find_first_not_of("0.", 1) == std::string::npos;
  int exponent = sci.exponent;
  bool tie = IsExactTie(magnitude, decimals - exponent);
  if (!tie && mayHaveCarried) {
    exponent = sci.exponent - 1;
    tie = IsExactTie(magnitude, decimals - exponent);
  }
  if (!tie) return sci;
  // The tie has exactly decimals + 1 digits after the point, the last a 5: drop it, round up.
  const auto exact =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, decimals + 1);
  sci = SplitScientific(std::string_view(buf, static_cast<std::size_t>(exact.ptr - buf)));
  sci.mantissa.pop_back();
  if (decimals == 0) sci.mantissa.pop_back();  // the point
  IncrementDecimal(sci.mantissa);
  if (sci.mantissa.size() > 1 && sci.mantissa[1] != '.') {
    // 9.99 rounded up to 10.00: one digit before the point again.
    sci.mantissa =
        decimals == 0 ? "1" : "1." + std::string(static_cast<std::size_t>(decimals), '0');
    ++sci.exponent;
  }
  return sci;
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "Nan";
  return value > 0 ? "+Inf" : "-Inf";
}

std::string ExponentText(int exponent, int minDigits, bool alwaysSign) {
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (digits.size() < static_cast<std::size_t>(minDigits)) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  if (exponent < 0) return "-" + digits;
  return alwaysSign ? "+" + digits : digits;
}

}  // namespace

std::string PascalStr(double value, int width) {
  if (!std::isfinite(value)) return PadLeft(NonFiniteText(value), width);
  const int decimals = std::clamp(width - 9, 1, 16);
  const TScientific sci = ToScientific(std::fabs(value), decimals);
  std::string out = std::signbit(value) ? "-" : " ";
  out += sci.mantissa;
  out += 'E';
  out += ExponentText(sci.exponent, 4, true);
  return PadLeft(std::move(out), width);
}

std::string PascalStr(double value, int width, int decimals) {
  if (decimals < 0) return PascalStr(value, width);
  if (!std::isfinite(value)) return PadLeft(NonFiniteText(value), width);
  decimals = std::min(decimals, 40);
  std::string out = std::signbit(value) ? "-" : "";
  out += FixedDigits(std::fabs(value), decimals);
  return PadLeft(std::move(out), width);
}

std::string FloatToTextField(double value) { return PascalStr(value, 23); }

namespace {

// Splits a picture into its ";" sections, leaving quoted text whole.
std::vector<std::string_view> PictureSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

struct TPicture {
  int intPlaces = 0;     // placeholders before the point
  int intRequired = 0;   // integer digits always shown (from the first '0' on)
  int fracPlaces = 0;    // placeholders after the point
  int fracRequired = 0;  // fraction digits always shown (up to the last '0')
  bool thousands = false;
  bool scientific = false;
  bool expAlwaysSign = false;
  int expDigits = 0;
};

TPicture AnalysePicture(std::string_view section) {
  TPicture p;
  bool afterPoint = false;
  int firstIntZero = -1;
  char quote = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.fracPlaces;
        if (c == '0') p.fracRequired = p.fracPlaces;
      } else {
        if (c == '0' && firstIntZero < 0) firstIntZero = p.intPlaces;
        ++p.intPlaces;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      p.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      p.scientific = true;
      p.expAlwaysSign = section[i + 1] == '+';
      std::size_t j = i + 2;
      while (j < section.size() && section[j] == '0') ++j;
      p.expDigits = static_cast<int>(j - (i + 2));
      break;  // the rest of the section is text
    }
  }
  if (firstIntZero >= 0) p.intRequired = p.intPlaces - firstIntZero;
  return p;
}

std::string GroupThousands(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Formats |value| with one section; `negative` puts a minus in front unless the result is zero.
std::string FormatSection(std::string_view section, double magnitude, bool negative) {
  const TPicture p = AnalysePicture(section);
  std::string intDigits;
  std::string fracDigits;
  int exponent = 0;
  if (p.scientific) {
    const TScientific sci = ToScientific(magnitude, p.fracPlaces);
    intDigits = sci.mantissa.substr(0, 1);
    if (sci.mantissa.size() > 2) fracDigits = sci.mantissa.substr(2);
    exponent = magnitude == 0.0 ? 0 : sci.exponent;
  } else {
    const std::string fixed = FixedDigits(magnitude, p.fracPlaces);
    const std::size_t point = fixed.find('.');
    intDigits = fixed.substr(0, point);
    if (point != std::string::npos) fracDigits = fixed.substr(point + 1);
    intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
  }
  const bool allZero = intDigits.find_first_not_of('0') == std::string::npos &&
                       fracDigits.find_first_not_of('0') == std::string::npos;
  while (static_cast<int>(fracDigits.size()) > p.fracRequired && !fracDigits.empty() &&
         fracDigits.back() == '0') {
    fracDigits.pop_back();
  }
  if (static_cast<int>(intDigits.size()) < p.intRequired) {
    intDigits.insert(0, static_cast<std::size_t>(p.intRequired) - intDigits.size(), '0');
  }
  if (p.thousands) intDigits = GroupThousands(intDigits);

  std::string out = (negative && !allZero) ? "-" : "";
  bool afterPoint = false;
  bool intWritten = false;
  std::size_t fracIndex = 0;
  char quote = 0;
  auto writeInt = [&] {
    if (!intWritten) out += intDigits;
    intWritten = true;
  };
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        out += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        writeInt();
      } else if (fracIndex < fracDigits.size()) {
        out += fracDigits[fracIndex++];
      }
    } else if (c == '.' && !afterPoint) {
      writeInt();
      afterPoint = true;
      if (!fracDigits.empty()) out += '.';
    } else if (c == ',' && !afterPoint) {
      // grouping is done with the digits
    } else if (p.scientific && (c == 'E' || c == 'e') && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      writeInt();
      out += c;
      out += ExponentText(exponent, p.expDigits, p.expAlwaysSign);
      i += 1 + static_cast<std::size_t>(p.expDigits);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  const std::vector<std::string_view> sections = PictureSections(pattern);
  const double magnitude = std::fabs(value);
  if (value == 0.0 && sections.size() >= 3 && !sections[2].empty()) {
    return FormatSection(sections[2], 0.0, false);
  }
  if (value < 0.0 && sections.size() >= 2 && !sections[1].empty()) {
    return FormatSection(sections[1], magnitude, false);
  }
  return FormatSection(sections[0], magnitude, value < 0.0);
}

namespace {

// Rounds |value| to `digits` significant digits: the digit string without trailing zeros and the
// exponent e of 0.d1d2... x 10^e.
void SignificantDigits(double magnitude, int digits, std::string& mantissa, int& e) {
  char buf[64];
  const std::string_view s = ScientificChars(buf, magnitude, digits - 1);
  const std::size_t ePos = s.find('e');
  mantissa.clear();
  for (char c : s.substr(0, ePos)) {
    if (c != '.') mantissa.push_back(c);
  }
  e = ExponentOf(s.substr(ePos + 1)) + 1;
  StripTrailingZeros(mantissa);
}

}  // namespace

std::string FloatToStrReportGeneral(double value, int digits) {
  if (!std::isfinite(value)) return FloatToStrGeneral(value);
  digits = std::clamp(digits, 1, 17);
  if (value == 0.0) return "0";
  std::string mantissa;
  int e = 0;
  SignificantDigits(std::fabs(value), digits, mantissa, e);
  std::string out = value < 0 ? "-" : "";
  if (e < -3 || e > digits) {
    out += mantissa.substr(0, 1);
    if (mantissa.size() > 1) {
      out += '.';
      out += mantissa.substr(1);
    }
    out += 'E';
    out += std::to_string(e - 1);
    return out;
  }
  if (e <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-e), '0');
    out += mantissa;
    return out;
  }
  const std::size_t intDigits = static_cast<std::size_t>(e);
  if (mantissa.size() <= intDigits) {
    out += mantissa;
    out.append(intDigits - mantissa.size(), '0');
  } else {
    out += mantissa.substr(0, intDigits);
    out += '.';
    out += mantissa.substr(intDigits);
  }
  return out;
}

std::string FloatToStrReportFixed(double value, int digits, int decimals) {
  if (!std::isfinite(value)) return FloatToStrGeneral(value);
  digits = std::clamp(digits, 1, 17);
  decimals = std::clamp(decimals, 0, 30);
  if (value == 0.0) return FloatToStrFixed(0.0, decimals);
  std::string mantissa;
  int e = 0;
  SignificantDigits(std::fabs(value), digits, mantissa, e);
  if (e > digits) return FloatToStrReportGeneral(value, digits);
  // Both roundings fall on one decimal place: the coarser of the two.
  const int places = std::min(decimals, digits - e);
  char buf[400];
  const std::string_view text = FixedChars(buf, value, places);
  double rounded = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  // Rounding up may add an integer digit (99999.7 -> 100000).
  if (rounded != 0.0 && std::fabs(rounded) >= std::pow(10.0, digits)) {
    return FloatToStrReportGeneral(value, digits);
  }
  std::string out(text);
  // A value that rounds to zero prints without a minus sign.
  if (rounded == 0.0 && out.front() == '-') out.erase(0, 1);
  if (decimals > 0) {
    if (places == 0) out += '.';
    out.append(static_cast<std::size_t>(decimals - places), '0');
  }
  return out;
}
