#include "types/extended80.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t kFraction52 = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

TExtended80 Pack(bool negative, std::uint32_t exponent, std::uint64_t significand) {
  TExtended80 out;
  for (int i = 0; i < 8; ++i) out.Bytes[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  const std::uint32_t top = (negative ? 0x8000u : 0u) | (exponent & 0x7FFFu);
  out.Bytes[8] = static_cast<std::uint8_t>(top);
  out.Bytes[9] = static_cast<std::uint8_t>(top >> 8);
  return out;
}

}  // namespace

TExtended80 DoubleToExtended80(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const std::uint32_t exponent = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & kFraction52;
  if (exponent == 0x7FF) return Pack(negative, 0x7FFF, kIntegerBit | (fraction << 11));
  if (exponent == 0) {
    if (fraction == 0) return Pack(negative, 0, 0);
    // Subnormal double: fraction * 2^-1074, normalised so that the top bit is the integer bit.
    const int shift = std::countl_zero(fraction);
    return Pack(negative, static_cast<std::uint32_t>(16383 + 63 - 1074 - shift), fraction << shift);
  }
  return Pack(negative, exponent - 1023 + 16383, kIntegerBit | (fraction << 11));
}

double Extended80ToDouble(const TExtended80& value) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | value.Bytes[i];
  const std::uint32_t top = static_cast<std::uint32_t>(value.Bytes[8]) |
                            (static_cast<std::uint32_t>(value.Bytes[9]) << 8);
  const bool negative = (top & 0x8000u) != 0;
  const int exponent = static_cast<int>(top & 0x7FFFu);
  const std::uint64_t sign = negative ? (std::uint64_t{1} << 63) : 0;
  constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;

  if (exponent == 0x7FFF) {
    const std::uint64_t fraction = significand & ~kIntegerBit;
    if (fraction == 0) return std::bit_cast<double>(sign | kInfinity);
    std::uint64_t payload = fraction >> 11;
    if (payload == 0) payload = std::uint64_t{1} << 51;
    return std::bit_cast<double>(sign | kInfinity | payload);
  }
  if (significand == 0) return std::bit_cast<double>(sign);

  // value = significand * 2^scale; denormals use the exponent 1 without an integer bit.
  int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
  const int lead = std::countl_zero(significand);
  significand <<= lead;
  scale -= lead;
  const int unbiased = scale + 63;  // value = 1.f * 2^unbiased

  // Keep `drop` low bits out of the 64: 11 for a normal double, more for a subnormal one.
  int drop = 11;
  if (unbiased < -1022) drop = 11 + (-1022 - unbiased);
  if (drop > 65) return std::bit_cast<double>(sign);  // below a quarter of the smallest subnormal

  const unsigned __int128 wide = significand;
  const unsigned __int128 kept = wide >> drop;
  const unsigned __int128 rest = wide - (kept << drop);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
  std::uint64_t mantissa = static_cast<std::uint64_t>(kept);
  if (rest > half || (rest == half && (mantissa & 1) != 0)) ++mantissa;

  std::uint64_t bits = 0;
  if (unbiased < -1022) {
    bits = mantissa;  // subnormal; a carry into bit 52 makes it the smallest normal
  } else {
    // mantissa lies in [2^52, 2^53]; adding it to the field one below carries correctly.
    if (unbiased > 1023) return std::bit_cast<double>(sign | kInfinity);
    const std::uint64_t field = static_cast<std::uint64_t>(unbiased + 1022);
    bits = (field << 52) + mantissa;
    if (bits >= kInfinity) return std::bit_cast<double>(sign | kInfinity);
  }
  return std::bit_cast<double>(sign | bits);
}
