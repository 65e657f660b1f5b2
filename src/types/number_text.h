#pragma once
// The one module that turns numbers into text and back for files, tables and messages.
// Always "." as decimal separator, whatever the locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// General float text: rounded to at most `digits` significant digits (15 by default), no trailing
// zeros, fixed notation unless the number needs more than `digits` digits before the point or is
// below 0.00001 in magnitude; then mantissa, "E", exponent with a sign only when negative
// (1.5E-7, 1E20). NaN is "NAN", infinities "INF" and "-INF".
std::string FloatToStrGeneral(double value, int digits = 15);

// Fixed notation with `decimals` digits after the point, rounded half to even on the exact
// binary value ("%.*f").
std::string FloatToStrFixed(double value, int decimals);

std::string IntToStr(std::int64_t value);

// Parses a whole text (leading and trailing blanks allowed) as a number with "." as separator.
// Accepts an optional sign, digits, a fraction and an exponent; also "NAN", "INF", "-INF" in any
// letter case. Returns nothing when the text is not such a number.
std::optional<double> TryStrToFloat(std::string_view text);
// As TryStrToFloat, raising EMarelogError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);

std::optional<std::int32_t> TryStrToInt(std::string_view text);
// Raises EMarelogError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
