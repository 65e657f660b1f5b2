/*
 * Runs the four number forms through one table that pairs a function pointer and a value with the
 * exact text expected. The rows sit mainly at the limits where a form changes notation, rounds up
 * into the next power of ten or meets a value that is not finite.
 */
#include "analysis/shared/post_number_forms.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PostNumberForms, TableOfForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    std::string (*Form)(double);
    double Value;
    const char* Text;
  };
  // 9999.6 rounds to 10000 at 4 digits, so its exponent is 4 and it leaves fixed notation as
  // "1E4". 12.345 becomes 12.3 at 3 digits and is then filled up to "12.30".
  const TCase cases[] = {
      {PostGeneral4, 1.23456, "1.235"},
      {PostGeneral4, 0.5, "0.5"},
      {PostGeneral4, 1200, "1200"},
      {PostGeneral4, -0.0012, "-0.0012"},
      {PostGeneral4, 0.0001234, "0.0001234"},
      {PostGeneral4, 12346, "1.235E4"},
      {PostGeneral4, 12345.6, "1.235E4"},
      {PostGeneral4, 0.0000123, "1.23E-5"},
      {PostGeneral4, 0.00001, "1E-5"},
      {PostGeneral4, 0.0001, "0.0001"},
      {PostGeneral4, 9999.6, "1E4"},
      {PostGeneral4, 0.0, "0"},
      {PostGeneral4, inf, "INF"},
      {PostGeneral4, -inf, "-INF"},
      {PostGeneral4, nan, "NAN"},
      {PostScientific23, 1.5, " 1.50000000000000E+0000"},
      {PostScientific23, -0.025, "-2.50000000000000E-0002"},
      {PostScientific23, 0.0, " 0.00000000000000E+0000"},
      {PostScientific23, nan, "                    Nan"},
      {PostScientific23, inf, "                   +Inf"},
      {PostScientific23, -inf, "                   -Inf"},
      {PostDirection, 12.345, "12.30"},
      {PostDirection, 123.456, "123.00"},
      {PostDirection, 0.1234, "0.12"},
      {PostDirection, 0.0, "0.00"},
      {PostDirection, -25.4, "-25.40"},
      {PostDirection, 1234.5, "1.23E03"},
      {PostGeneral3, 25.3456, "25.3"},
      {PostGeneral3, 30, "30"},
      {PostGeneral3, 1234, "1.23E03"},
      {PostGeneral3, 0.00001234, "1.23E-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Form(c.Value), c.Text) << c.Value;
}
