#include "types/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/comma_locale.h"
#include "types/errors.h"
#include "types/number_chars.h"
#include "types/rounding.h"
#include "types/text_codec.h"

TEST(NumberText, GeneralFormat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {3.863, "3.863"},
      {1.5e-7, "1.5E-7"},
      {0.00001, "0.00001"},
      {0.000009, "9E-6"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {100.0, "100"},
      {-0.0012345, "-0.0012345"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStrGeneral(std::nan("")), "NAN");
  EXPECT_EQ(FloatToStrGeneral(-HUGE_VAL), "-INF");
  EXPECT_EQ(FloatToStrGeneral(3.14159, 3), "3.14");
}

TEST(NumberText, ParsingRoundTripsAndRejects) {
  for (double v : {0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 5e-324}) {
    EXPECT_EQ(StrToFloat(FloatToStrGeneral(v, 17)), v);
  }
  EXPECT_EQ(*TryStrToFloat(" 1.5E-7 "), 1.5e-7);
  EXPECT_EQ(*TryStrToFloat("+3"), 3.0);
  EXPECT_EQ(*TryStrToFloat(".5"), 0.5);
  for (const char* bad : {"", "1,5", "abc", "1.5x", "0x10", "--1", "+-5", "infinity"}) {
    EXPECT_FALSE(TryStrToFloat(bad).has_value()) << bad;
  }
  EXPECT_THROW(StrToFloat("x"), EMarelogError);
  EXPECT_EQ(TypedStrToFloat(" 1,5 "), 1.5);
  try {
    TypedStrToFloat("nan");
    ADD_FAILURE() << "nan taken";
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(), "'nan' is not a valid floating point value");
  }
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_FALSE(TryStrToInt("4.2").has_value());
  EXPECT_FALSE(TryStrToInt("99999999999").has_value());
}

// One grammar for numbers: sign, digits with one separator, exponent, nothing after. Files read
// it with '.' and keep the texts written for NaN and the infinities and the reading of numbers
// beyond double's range; a typed entry also takes a decimal comma and refuses every non-finite
// or out-of-range value. The expected values are the compiler's reading of the same literals.
TEST(NumberText, OneGrammarForFilesAndTypedEntries) {
  constexpr double kNo = -12345.678;  // refused
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double file;   // TryStrToFloat
    double typed;  // TryTypedStrToFloat
  } cases[] = {
      {"1.5", 1.5, 1.5},
      {" -2.5e-3 ", -2.5e-3, -2.5e-3},
      {"+3", 3, 3},
      {".5", .5, .5},
      {"5.", 5., 5.},
      {"1E+02", 1e2, 1e2},
      {"1,5", kNo, 1.5},
      {"-0,25e1", kNo, -2.5},
      {"1e-310", 1e-310, 1e-310},
      {"0e-400", 0, 0},
      {"1.7976931348623157e308", 1.7976931348623157e308, 1.7976931348623157e308},
      // beyond double's range: files as always, typed refused
      {"1e400", inf, kNo},
      {"-1.5e400", -inf, kNo},
      {"1e-400", 0, kNo},
      // not the grammar, everywhere
      {"1e400x", kNo, kNo},
      {"1e400,5", kNo, kNo},
      {"1e999.5", kNo, kNo},
      {"1e-400abc", kNo, kNo},
      {"1e-999e3", kNo, kNo},
      {"1.5x", kNo, kNo},
      {"1.2.3", kNo, kNo},
      {"1,2,3", kNo, kNo},
      {"1.2,3", kNo, kNo},
      {"+-5", kNo, kNo},
      {"--1", kNo, kNo},
      {"0x10", kNo, kNo},
      {"abc", kNo, kNo},
      {"", kNo, kNo},
      {".", kNo, kNo},
      {"-", kNo, kNo},
      {"e5", kNo, kNo},
      {"1e", kNo, kNo},
      {"1e+", kNo, kNo},
      {"1 5", kNo, kNo},
      {"Infinity", kNo, kNo},
      {"-Infinity", kNo, kNo},
      {"infinity", kNo, kNo},
      {"-nan", kNo, kNo},
      {"+nan", kNo, kNo},
      {"nan(1)", kNo, kNo},
      // the texts written for the infinities: files only
      {"INF", inf, kNo},
      {"+Inf", inf, kNo},
      {"-INF", -inf, kNo},
      {"-inf", -inf, kNo},
  };
  const auto check = [&](const char* where) {
    for (const auto& c : cases) {
      const auto file = TryStrToFloat(c.text);
      const auto typed = TryTypedStrToFloat(c.text);
      if (c.file == kNo) {
        EXPECT_FALSE(file.has_value()) << where << " file '" << c.text << "' gave " << *file;
      } else {
        ASSERT_TRUE(file.has_value()) << where << " file '" << c.text << "'";
        EXPECT_EQ(*file, c.file) << where << " file '" << c.text << "'";
      }
      if (c.typed == kNo) {
        EXPECT_FALSE(typed.has_value()) << where << " typed '" << c.text << "' gave " << *typed;
      } else {
        ASSERT_TRUE(typed.has_value()) << where << " typed '" << c.text << "'";
        EXPECT_EQ(*typed, c.typed) << where << " typed '" << c.text << "'";
      }
    }
    // Without the decimal comma (items of a list) a comma is no part of a number.
    EXPECT_FALSE(TryTypedStrToFloat("1,5", false).has_value()) << where;
    EXPECT_EQ(TryTypedStrToFloat("-1.5e2", false), -150.0) << where;
    // NaN as files write it ("NAN", "Nan" of the text fields) reads in any case; never typed.
    for (const char* text : {"NAN", "Nan", "nan"}) {
      ASSERT_TRUE(TryStrToFloat(text).has_value()) << where << " " << text;
      EXPECT_TRUE(std::isnan(*TryStrToFloat(text))) << where << " " << text;
      EXPECT_FALSE(TryTypedStrToFloat(text).has_value()) << where << " " << text;
    }
    // The texts of the formatters read back as the value they were written for.
    for (double v : {-inf, inf, 1e-310, -2.5, 1e300}) {
      EXPECT_EQ(*TryStrToFloat(FloatToTextField(v)), v) << where;
      EXPECT_EQ(*TryStrToFloat(FloatToStrGeneral(v)), v) << where;
    }
    EXPECT_TRUE(std::isnan(*TryStrToFloat(FloatToTextField(std::nan(""))))) << where;

    const struct {
      const char* text;
      std::optional<std::int32_t> value;
    } ints[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"--5", std::nullopt},
        {"4.2", std::nullopt},
        {"4,2", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"5abc", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : ints) EXPECT_EQ(TryStrToInt(c.text), c.value) << where << " " << c.text;
  };
  check("C locale");
  for (const char* name : marelog::testing::kCommaLocales) {
    marelog::testing::TCommaLocale locale(name);
    ASSERT_TRUE(locale.Ok());
    check(name);
  }
}

TEST(Rounding, HalfToEvenAndGuarded) {
  EXPECT_EQ(RoundToInt(0.5), 0);
  EXPECT_EQ(RoundToInt(1.5), 2);
  EXPECT_EQ(RoundToInt(2.5), 2);
  EXPECT_EQ(RoundToInt(-2.5), -2);
  EXPECT_EQ(TruncToInt(-2.7), -2);
  EXPECT_THROW(RoundToInt(std::nan("")), EMarelogError);
  EXPECT_THROW(RoundToInt(HUGE_VAL), EMarelogError);
  EXPECT_THROW(RoundToInt(2147483648.0), EMarelogError);
  EXPECT_EQ(RoundToInt(-2147483648.0), std::numeric_limits<std::int32_t>::min());
}

TEST(TextCodec, Cp1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\xB0"), "\xC2\xB0");      // degree sign
  EXPECT_EQ(Utf8ToCp1252("\xE2\x88\x9E"), "?");     // infinity sign has no code
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x8C\x8A")), "a\xC3\xA9\xF0\x9F\x8C\x8A");
}

TEST(NumberText, TextProjectRealField) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, " 1.00000000000000E-0001"},
      {-2.5, "-2.50000000000000E+0000"},
      {3.863, " 3.86300000000000E+0000"},
      {static_cast<double>(0.1f), " 1.00000001490116E-0001"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.0, "-0.00000000000000E+0000"},
      {1e300, " 1.00000000000000E+0300"},
      {-1.7976931348623157e308, "-1.79769313486232E+0308"},
      {5e-324, " 4.94065645841247E-0324"},
      {9.9999999999999995, " 1.00000000000000E+0001"},  // rounding carries into the exponent
      {123456.789, " 1.23456789000000E+0005"},
      {std::nan(""), "                    Nan"},
      {HUGE_VAL, "                   +Inf"},
      {-HUGE_VAL, "                   -Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToTextField(c.value), c.text) << c.text;
  // The field always has 23 characters and reads back as the value rounded to 15 digits.
  std::uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 2000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double v;
    std::memcpy(&v, &state, sizeof v);
    if (!std::isfinite(v)) continue;
    const std::string field = FloatToTextField(v);
    ASSERT_EQ(field.size(), 23u) << field;
    const double back = StrToFloat(field);
    ASSERT_LE(std::fabs(back - v), std::fabs(v) * 5e-15) << field;
  }
}

TEST(NumberText, PascalStrAndPictures) {
  EXPECT_EQ(PascalStr(2.5, 8, 3), "   2.500");
  EXPECT_EQ(PascalStr(-1.26, 0, 1), "-1.3");
  EXPECT_EQ(PascalStr(123.456, 3, 1), "123.5");  // never cut
  EXPECT_EQ(PascalStr(2.5, 0, 0), "3");          // exact ties away from zero
  EXPECT_EQ(PascalStr(-0.125, 0, 2), "-0.13");
  EXPECT_EQ(PascalStr(0.5, 0, 0), "1");
  EXPECT_EQ(PascalStr(1.0 / 3.0, 10), " 3.3E-0001");
  EXPECT_EQ(PascalStr(-1234.5, 12), "-1.235E+0003");  // the exact tie 1.2345 goes up
  EXPECT_EQ(PascalStr(9.5, 10), " 9.5E+0000");
  EXPECT_EQ(PascalStr(9.95, 10), " 9.9E+0000");  // 9.95 is below the tie in binary
  EXPECT_EQ(PascalStr(99.5, 1, 0), "100");
  EXPECT_EQ(PascalStr(std::nan(""), 6, 2), "   Nan");

  const struct {
    const char* pattern;
    double value;
    const char* text;
  } pictures[] = {
      {"#0.00", 0.5, "0.50"},
      {"#0.00", -3.14159, "-3.14"},
      {"#0.00", 1234.5, "1234.50"},
      {"##0.000", 12.3456, "12.346"},
      {"##0.000", 0.0, "0.000"},
      {"0.000E+00", 12345.0, "1.235E+04"},
      {"0.000E+00", 0.00012345, "1.234E-04"},  // the binary value lies below the tie
      {"0.00E-0", 9.999, "1.00E1"},
      {"0.00E-0", 0.5, "5.00E-1"},
      {"0.0E+00", 0.0, "0.0E+00"},
      {"0E+0", 9.5, "1E+1"},  // exact tie carried into the next power of ten
      {"0.0E+0", 99.5, "1.0E+2"},
      {"0.0E+0", 0.25, "2.5E-1"},
      {"#.##", 0.5, ".5"},
      {"#.##", 2.0, "2"},
      {"0", 2.5, "3"},
      {"0", 1234567.0, "1234567"},
      {"#,##0.0", 1234567.25, "1,234,567.3"},
      {"#,##0", 999.0, "999"},
      {"0.00 \"m\"", 1.5, "1.50 m"},
      {"0.0;(0.0);'zero'", -2.25, "(2.3)"},
      {"0.0;(0.0);'zero'", 0.0, "zero"},
      {"0.0;;'zero'", -2.0, "-2.0"},
      {"0.00", -0.001, "0.00"},  // a value that rounds to zero has no minus
      {"#0.00", std::nan(""), "NAN"},
      {"#0.00", -HUGE_VAL, "-INF"},
  };
  for (const auto& p : pictures) {
    EXPECT_EQ(FormatFloat(p.pattern, p.value), p.text) << p.pattern << " " << p.value;
  }
}

TEST(NumberText, ReportForms) {
  const struct {
    double value;
    int digits;
    const char* text;
  } general[] = {
      {12345.6, 4, "1.235E4"},
      {0.00002, 4, "2E-5"},
      {0.0001234, 4, "0.0001234"},
      {0.00001234, 4, "1.234E-5"},
      {1234.56, 4, "1235"},
      {9999.6, 4, "1E4"},
      {-0.61234, 4, "-0.6123"},
      {0.5, 4, "0.5"},
      {100, 4, "100"},
      {0.0, 4, "0"},
      {1e20, 15, "1E20"},
      {0.05, 15, "0.05"},
      {123456789012345.0, 15, "123456789012345"},
      {2.5, 1, "2"},
      {0.000999951, 4, "0.001"},
  };
  for (const auto& c : general) {
    EXPECT_EQ(FloatToStrReportGeneral(c.value, c.digits), c.text) << c.value;
  }
  EXPECT_EQ(FloatToStrReportGeneral(std::nan(""), 4), "NAN");

  const struct {
    double value;
    const char* text;
  } fixed53[] = {
      {0.05, "0.050"},        {123.4567, "123.460"},  {0.0123456, "0.012"},
      {12345.4, "12345.000"}, {123456.0, "1.2346E5"}, {99999.7, "1E5"},
      {-0.0001, "0.000"},     {0.0, "0.000"},         {1.5, "1.500"},
  };
  for (const auto& c : fixed53) {
    EXPECT_EQ(FloatToStrReportFixed(c.value, 5, 3), c.text) << c.value;
  }
}

// The buffer form gives FloatToStrFixed's text for every value: halves of the last decimal
// (exact binary ties and their neighbours), signs, zeros, large values and non-finite ones.
TEST(NumberText, FixedIntoABufferEqualsTheStringForm) {
  std::vector<double> values = {0.0,    -0.0,     1e-7,      -1e-7,    0.000005,      0.000015,
                                2.5e-6, 0.125,    -0.125,    0.375,    2.5,           -2.5,
                                1e12,   -3e15,    123456.5,  9.999995, 0.00000499999, 1e300,
                                NAN,    INFINITY, -INFINITY, 0.1,      0.7,           -9.5};
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
  for (int i = 0; i < 20000; ++i) {
    const double v = uniform(random);
    values.push_back(v);
    values.push_back(std::nearbyint(v * 1e5) / 1e5 + 0.5e-5);  // near a half of the 5th decimal
    values.push_back(std::ldexp(std::floor(v * 64), -6));      // exact binary ties for 1 and 5
  }
  char buffer[512];
  for (const double v : values) {
    for (const int decimals : {0, 1, 2, 5, 9, 12}) {
      char* end = FloatToCharsFixed(buffer, buffer + sizeof buffer, v, decimals);
      ASSERT_NE(end, nullptr);
      ASSERT_EQ(std::string(buffer, end), FloatToStrFixed(v, decimals)) << v << " " << decimals;
    }
  }
  EXPECT_EQ(FloatToCharsFixed(buffer, buffer + 3, 12.5, 2), nullptr);  // "12.50" does not fit
}

// The C library's locale of a German or French PC (Qt sets it from LANG or LC_NUMERIC) leaves
// every text of this module with '.', and every reading too.
TEST(NumberText, TextsAndReadingsKeepThePointUnderACommaLocale) {
  for (const char* name : marelog::testing::kCommaLocales) {
    marelog::testing::TCommaLocale locale(name);
    ASSERT_TRUE(locale.Ok());
    const struct {
      std::string text;
      const char* expected;
    } texts[] = {
        {FloatToStrGeneral(100.0), "100"},
        {FloatToStrGeneral(0.008824), "0.008824"},
        {FloatToStrGeneral(3.863), "3.863"},
        {FloatToStrGeneral(1.5e-7), "1.5E-7"},
        {FloatToStrGeneral(2.0 / 3.0, 4), "0.6667"},
        {FloatToStrFixed(40.0, 1), "40.0"},
        {FloatToStrFixed(-0.125, 12), "-0.125000000000"},
        {FloatToStrScientific(1.5e-7, 3), "1.500e-07"},
        {FloatToStrScientific(-2048.0, 1), "-2.0e+03"},
        {FloatToStrReportGeneral(12345.6, 4), "1.235E4"},
        {FloatToStrReportGeneral(0.0001234, 4), "0.0001234"},
        {FloatToStrReportFixed(0.4004, 5, 3), "0.400"},
        {FloatToStrReportFixed(2048.0, 5, 1), "2048.0"},
        {FloatToTextField(3.863), " 3.86300000000000E+0000"},
        {PascalStr(2.5, 8, 2), "    2.50"},
        {FormatFloat("#0.00", 0.5), "0.50"},
    };
    for (const auto& c : texts) EXPECT_EQ(c.text, c.expected) << name;
    char buffer[64];
    char* end = FloatToCharsFixed(buffer, buffer + sizeof buffer, 0.1, 12);  // beyond the fast path
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(buffer, end), "0.100000000000") << name;

    EXPECT_EQ(StrToFloat("1.5"), 1.5) << name;
    EXPECT_EQ(StrToFloat(" 0.008824 "), 0.008824) << name;
    EXPECT_FALSE(TryStrToFloat("1,5").has_value()) << name;
    // Out of range: the C library finishes the reading, still with '.'.
    EXPECT_EQ(StrToFloat("1.5e-400"), 0.0) << name;
    EXPECT_EQ(StrToFloat("-1.5e400"), -HUGE_VAL) << name;
    EXPECT_EQ(StrToFloatPrefix("2.5*X"), 2.5) << name;
    EXPECT_EQ(StrToFloatPrefix(" 1.25e2 V"), 125.0) << name;
    EXPECT_EQ(StrToFloatPrefix("X"), 0.0) << name;
  }
}
