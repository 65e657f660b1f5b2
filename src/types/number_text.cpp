#include "types/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "types/errors.h"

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
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

void StripTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string FloatToStrGeneral(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  digits = std::clamp(digits, 1, 17);
  if (value == 0.0) return "0";

  // Round to `digits` significant digits in scientific form: d.ddddde[+-]x
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
  std::string_view s(buf);
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t ePos = s.find('e');
  std::string mantissa;
  for (char c : s.substr(0, ePos)) {
    if (c != '.') mantissa.push_back(c);
  }
  int exponent = std::atoi(std::string(s.substr(ePos + 1)).c_str());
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
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::optional<double> TryStrToFloat(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (EqualsNoCase(text, "NAN")) return std::nan("");
  if (EqualsNoCase(text, "INF") || EqualsNoCase(text, "+INF")) return HUGE_VAL;
  if (EqualsNoCase(text, "-INF")) return -HUGE_VAL;
  if (text.front() == '+') text.remove_prefix(1);
  // from_chars would accept "inf"/"nan" spellings and hex; only plain decimal reaches here.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '.' || text.front() == '-'))
    return std::nullopt;
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity, underflow zero, as the platform's conversion does.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
  }
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

double StrToFloat(std::string_view text) {
  auto v = TryStrToFloat(text);
  if (!v) throw EMarelogError("'" + std::string(text) + "' is not a valid floating point value");
  return *v;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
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
