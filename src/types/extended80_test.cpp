#include "types/extended80.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TExtended80 Make(bool negative, int exponent, std::uint64_t significand) {
  TExtended80 e;
  for (int i = 0; i < 8; ++i) e.Bytes[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  const unsigned top = (negative ? 0x8000u : 0u) | static_cast<unsigned>(exponent);
  e.Bytes[8] = static_cast<std::uint8_t>(top);
  e.Bytes[9] = static_cast<std::uint8_t>(top >> 8);
  return e;
}

constexpr std::uint64_t kOne = std::uint64_t{1} << 63;  // integer bit: 1.0 at exponent 16383

}  // namespace

TEST(Extended80, ProgramVersionHasItsGoldenBytes) {
  const TExtended80 e = DoubleToExtended80(3.863);
  const TExtended80 golden{{0x00, 0x08, 0xAC, 0x1C, 0x5A, 0x64, 0x3B, 0xF7, 0x00, 0x40}};
  EXPECT_EQ(e, golden);
  EXPECT_EQ(Bits(Extended80ToDouble(golden)), Bits(3.863));
}

TEST(Extended80, EveryClassOfDoubleRoundTripsBitExactly) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.1,
      3.863,
      -2.5e-300,
      DBL_MIN,
      -DBL_MIN,
      DBL_MAX,
      -DBL_MAX,
      DBL_TRUE_MIN,
      -DBL_TRUE_MIN,
      std::nextafter(DBL_MIN, 0.0),
      3 * DBL_TRUE_MIN,
      inf,
      -inf,
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::signaling_NaN(),
      std::bit_cast<double>(std::uint64_t{0x7FF8000000000001}),  // quiet NaN with payload
      std::bit_cast<double>(std::uint64_t{0xFFF0000000000001}),  // negative signalling NaN
  };
  for (double v : cases) {
    EXPECT_EQ(Bits(Extended80ToDouble(DoubleToExtended80(v))), Bits(v)) << v;
  }
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t b = rng();
    ASSERT_EQ(Bits(Extended80ToDouble(DoubleToExtended80(std::bit_cast<double>(b)))), b);
  }
}

TEST(Extended80, WideningIsExactNotRounded) {
  // 1.0: exponent 16383, only the integer bit.
  EXPECT_EQ(DoubleToExtended80(1.0), Make(false, 16383, kOne));
  EXPECT_EQ(DoubleToExtended80(-2.0), Make(true, 16384, kOne));
  // The smallest subnormal 2^-1074 is normal in extended precision.
  EXPECT_EQ(DoubleToExtended80(DBL_TRUE_MIN), Make(false, 16383 - 1074, kOne));
  EXPECT_EQ(DoubleToExtended80(-0.0), Make(true, 0, 0));
  EXPECT_EQ(DoubleToExtended80(std::numeric_limits<double>::infinity()), Make(false, 0x7FFF, kOne));
}

TEST(Extended80, NonDoublesDecodeToNearestTiesToEven) {
  const std::uint64_t ulp = std::uint64_t{1} << 11;  // one double ulp in the 64-bit significand
  const struct {
    TExtended80 value;
    double expected;
  } cases[] = {
      // 1 + half an ulp: tie, stays at the even 1.0.
      {Make(false, 16383, kOne | (ulp / 2)), 1.0},
      // 1 + 1.5 ulp: tie between odd 1+ulp and even 1+2ulp.
      {Make(false, 16383, kOne | ulp | (ulp / 2)), 1.0 + 2 * DBL_EPSILON},
      // Just above half an ulp rounds up.
      {Make(false, 16383, kOne | (ulp / 2) | 1), 1.0 + DBL_EPSILON},
      // Just below half an ulp rounds down.
      {Make(true, 16383, kOne | (ulp / 2 - 1)), -1.0},
      // All ones rounds up into the next binade.
      {Make(false, 16383, ~std::uint64_t{0}), 2.0},
      // Beyond the double range.
      {Make(false, 16383 + 1024, kOne), std::numeric_limits<double>::infinity()},
      {Make(true, 0x7FFE, ~std::uint64_t{0}), -std::numeric_limits<double>::infinity()},
      // DBL_MAX plus half an ulp ties to even, which is the overflow.
      {Make(false, 16383 + 1023, ~std::uint64_t{0} << 10), std::numeric_limits<double>::infinity()},
      // 2^-1075 is half the smallest subnormal: tie to even zero; a bit more rounds up.
      {Make(false, 16383 - 1075, kOne), 0.0},
      {Make(false, 16383 - 1075, kOne | 1), DBL_TRUE_MIN},
      {Make(true, 16383 - 1075, kOne | (kOne >> 1)), -DBL_TRUE_MIN},  // 0.75 of it
      {Make(false, 16383 - 1100, kOne), 0.0},
      // (2^52 - 0.5) * 2^-1074 ties to the even 2^52: the smallest normal.
      {Make(false, 16383 - 1023, ~std::uint64_t{0} << 11), DBL_MIN},
      // Extended denormals are far below the double range.
      {Make(false, 0, 12345), 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(Extended80ToDouble(c.value)), Bits(c.expected)) << c.expected;
  }
  const double nan = Extended80ToDouble(Make(false, 0x7FFF, kOne | 1));  // payload below 52 bits
  EXPECT_TRUE(std::isnan(nan));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// The x87 unit itself is the independent reference: its conversion from extended to double
// rounds to nearest, ties to even.
TEST(Extended80, AgreesWithTheX87Unit) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> exponent(16383 - 1140, 16383 + 1100);
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t significand = rng() | kOne;
    // Every fifth value sits next to a rounding boundary.
    const std::uint64_t tweak = (i % 5 == 0) ? (significand & ~std::uint64_t{0x7FF}) | 0x400 : 0;
    const TExtended80 e = Make((rng() & 1) != 0, exponent(rng), tweak ? tweak : significand);
    long double ld = 0.0L;
    std::memcpy(&ld, e.Bytes.data(), e.Bytes.size());
    const double reference = static_cast<double>(ld);
    ASSERT_EQ(Bits(Extended80ToDouble(e)), Bits(reference)) << i;
  }
}
#endif
