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
// binary value ("%.*f"). Every formatter of this module rounds that way: correctly rounded,
// exact binary ties to even.
std::string FloatToStrFixed(double value, int decimals);

std::string IntToStr(std::int64_t value);

// Scientific notation with `decimals` digits after the point and a signed exponent of at least
// two digits ("%.*e": 1.500e+02, -2.0e-07), correctly rounded. NaN and infinities as above.
std::string FloatToStrScientific(double value, int decimals);

// The 23-character real field of text projects and text tables: a blank or "-", one digit, ".",
// 14 digits, "E", the exponent's sign and four exponent digits (" 3.86300000000000E+0000").
// NaN is "Nan", the infinities "+Inf" and "-Inf", right-aligned in the 23 characters.
std::string FloatToTextField(double value);

// Pascal Str(x:width): scientific as FloatToTextField with width - 9 decimals (1 to 16),
// blank-padded on the left to `width`.
std::string PascalStr(double value, int width);
// Pascal Str(x:width:decimals): fixed with `decimals` digits after the point (no blank before a
// positive number), blank-padded on the left to `width`; never cut. NaN and infinities as above.
std::string PascalStr(double value, int width, int decimals);

// Picture formats: "0" a digit that is always shown, "#" a digit shown when significant, "." the
// decimal point, "," anywhere before the point groups thousands with ",", "E+0"/"E-0" (also
// "e") a scientific exponent with at least as many digits as zeros (with "E+" the sign is always
// written, with "E-" only when negative), text in '...' or "..." and any other character
// copied. Up to three sections separated by ";": positive; negative (written without its own
// minus); zero. NaN and infinities give "NAN", "INF", "-INF". Examples: FormatFloat("#0.00",
// 0.5) = "0.50", FormatFloat("0.000E+00", 12345) = "1.235E+04".
std::string FormatFloat(std::string_view pattern, double value);

// Parses a whole text (leading and trailing blanks allowed) as a number with "." as separator:
// an optional sign, digits with at most one decimal point, an optional exponent ("e" or "E", an
// optional sign, digits), nothing after. Also the texts this module writes for NaN and the
// infinities: "NAN", "INF", "+INF", "-INF" in any letter case (no other spelling, no signed
// NaN). A number beyond the range of double reads as an infinity, one below it as 0, as files
// have always been read. Returns nothing when the text is not such a number.
std::optional<double> TryStrToFloat(std::string_view text);
// A number as a user types it into a field: the grammar of TryStrToFloat, with DecimalComma a
// decimal comma taken as the point; refused (nothing returned) are NaN and infinities in every
// spelling and numbers that overflow double or underflow to 0 ("1e400", "1e-400"; "0e-400" is 0).
std::optional<double> TryTypedStrToFloat(std::string_view text, bool DecimalComma = true);
// As TryTypedStrToFloat, raising EMarelogError "'<text>' is not a valid floating point value".
double TypedStrToFloat(std::string_view text);
// As TryStrToFloat, raising EMarelogError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);

// The number at the start of a text as the C library's strtod reads it in the "C" locale ('.'
// whatever the process's locale): leading white space, the longest number prefix; 0 when the text
// starts with no number.
double StrToFloatPrefix(std::string_view text);

// An integer in files and in typed fields alike: blanks around it, an optional sign, decimal
// digits, nothing else, within the range of int32.
std::optional<std::int32_t> TryStrToInt(std::string_view text);
// Raises EMarelogError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The number forms of printed reports and their text outputs.
// General with `digits` significant digits: the value rounded to that many digits; written as
// 0.d1d2... x 10^e, it is in fixed notation while -3 <= e <= digits (trailing zeros and point
// dropped), else in scientific notation with "E" and an exponent signed only when negative:
// 12345.6 -> "1.235E4", 0.00002 -> "2E-5", 0.0001234 -> "0.0001234" (4 digits).
// NaN and infinities as FloatToStrGeneral.
std::string FloatToStrReportGeneral(double value, int digits);
// Fixed with `digits` significant digits and `decimals` decimals: rounded to whichever of the two
// is coarser and written with exactly `decimals` decimals; a value with more than `digits`
// integer digits is written by FloatToStrReportGeneral(value, digits) instead.
std::string FloatToStrReportFixed(double value, int digits, int decimals);
