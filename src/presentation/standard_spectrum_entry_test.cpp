#include "presentation/standard_spectrum_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

// Reads the dialog's fields from a table of typed values; a field left out reads a typical one.
TSpecReadResult ReadWith(std::int32_t Type, const std::map<TSpecField, double>& Typed) {
  const std::map<TSpecField, double> typical = {
      {TSpecField::WindSpeed, 15}, {TSpecField::Fetch, 100},
      {TSpecField::Gamma, 3.3},    {TSpecField::Hm0, 2},
      {TSpecField::Tp, 10},        {TSpecField::Depth, 20},
      {TSpecField::N, 5},          {TSpecField::M, 4},
      {TSpecField::Sigma, 0.01},   {TSpecField::Bandwidth, 0.05},
      {TSpecField::Scaling, 1}};
  return ReadSpecEntryFields(Type, [&](TSpecField f) -> std::optional<double> {
    if (const auto it = Typed.find(f); it != Typed.end()) return it->second;
    if (const auto it = typical.find(f); it != typical.end()) return it->second;
    return std::nullopt;
  });
}

// Heights, wind speeds and periods no sea has are refused with their range, so no entry holds an
// infinite or undefined height or period; typical values pass for every type.
TEST(StandardSpectrumEntry, RefusesValuesOutsideThePhysicalRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::int32_t Type;
    TSpecField Field;
    double Value;
    const char* Says;
  } cases[] = {
      {3, TSpecField::Hm0, 1e308, "The significant wave height must lie"},
      {3, TSpecField::Hm0, 1e-300, "The significant wave height must lie"},
      {6, TSpecField::Hm0, 1e-5, "The significant wave height must lie"},
      {0, TSpecField::WindSpeed, 1e308, "The wind speed must lie"},
      {0, TSpecField::WindSpeed, 1e-300, "The wind speed must lie"},
      {2, TSpecField::WindSpeed, 0.01, "The wind speed must lie"},
      {1, TSpecField::Tp, 1e300, "The period must lie"},
      {2, TSpecField::Fetch, 1e12, "The fetch must lie"},
      {4, TSpecField::Depth, 1e308, "The water depth must lie"},
      {9, TSpecField::N, 1e6, "The tail exponent N must lie"},
  };
  for (const auto& c : cases) {
    const TSpecReadResult r = ReadWith(c.Type, {{c.Field, c.Value}});
    EXPECT_FALSE(r.Ok()) << c.Type << " " << c.Value;
    EXPECT_EQ(r.Focus, c.Field) << r.Message;
    EXPECT_EQ(r.Message.rfind(c.Says, 0), 0u) << r.Message;
  }
  // 0 and infinities are no accepted numbers at all: the dialog's own message.
  for (const double v : {0.0, inf, -inf, std::nan("")})
    EXPECT_EQ(ReadWith(3, {{TSpecField::Hm0, v}}).Message, kSpecInputsNotValid) << v;
  for (std::int32_t type = 0; type < 15; ++type) {
    const TSpecReadResult r = ReadWith(type, {});
    EXPECT_TRUE(r.Ok()) << type << ": " << r.Message;
  }
}

}  // namespace
