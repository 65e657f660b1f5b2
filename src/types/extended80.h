#pragma once
// The x87 80-bit extended-precision format, encoded and decoded in software so that the bytes do
// not depend on the compiler's long double: 8 bytes of significand (integer bit explicit, bit 63),
// then 2 bytes with the biased exponent (bias 16383) in the low 15 bits and the sign in the top
// bit.
#include <array>
#include <cstdint>

struct TExtended80 {
  std::array<std::uint8_t, 10> Bytes{};
  bool operator==(const TExtended80&) const = default;
};

// Exact widening: every double (normal, subnormal, zero, infinity, NaN with its payload) has an
// extended value of the same meaning; nothing is rounded.
TExtended80 DoubleToExtended80(double value);

// The nearest double, ties to even. Values beyond the double range become infinities, values
// below half the smallest subnormal become zeros (keeping the sign). NaNs keep their sign and the
// top 52 bits of their payload (a payload that would vanish becomes the quiet bit), so every
// widened double decodes to exactly its own bits. Denormal and unnormal encodings are taken by
// their numerical value.
double Extended80ToDouble(const TExtended80& value);
