#include "types/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "types/errors.h"
#include "types/rounding.h"
#include "types/text_codec.h"

TEST(NumberText, GeneralFormat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},          {1.0, "1"},           {-2.5, "-2.5"},
      {0.1, "0.1"},        {3.863, "3.863"},     {1.5e-7, "1.5E-7"},
      {0.00001, "0.00001"}, {0.000009, "9E-6"},  {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},      {1e20, "1E20"},       {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},          {100.0, "100"},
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
  for (const char* bad : {"", "1,5", "abc", "1.5x", "0x10", "--1", "infinity"}) {
    EXPECT_FALSE(TryStrToFloat(bad).has_value()) << bad;
  }
  EXPECT_THROW(StrToFloat("x"), EMarelogError);
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_FALSE(TryStrToInt("4.2").has_value());
  EXPECT_FALSE(TryStrToInt("99999999999").has_value());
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
