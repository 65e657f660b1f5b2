#pragma once
// Rounding as the whole program does it: halves to even, and every float-to-integer conversion
// guarded so that NaN, infinities and out-of-range values raise instead of being undefined.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "types/errors.h"

// Round half to even, as a double (std::nearbyint in the default rounding mode).
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

namespace rounding_detail {
template <typename Int>
Int CheckedToInt(double v, const char* what) {
  // Both bounds are exactly representable as doubles for 32- and 64-bit integers.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = -lo;  // 2^31 or 2^63: the first value out of range
  if (!(v >= lo && v < hi)) {
    throw EMarelogError(std::string("Invalid floating point value for ") + what);
  }
  return static_cast<Int>(v);
}
}  // namespace rounding_detail

// Round half to even to a 32-bit integer; raises EMarelogError when not representable.
inline std::int32_t RoundToInt(double x) {
  return rounding_detail::CheckedToInt<std::int32_t>(std::nearbyint(x), "integer conversion");
}
inline std::int64_t RoundToInt64(double x) {
  return rounding_detail::CheckedToInt<std::int64_t>(std::nearbyint(x), "integer conversion");
}
// Truncation towards zero (Pascal Trunc), guarded the same way.
inline std::int32_t TruncToInt(double x) {
  return rounding_detail::CheckedToInt<std::int32_t>(std::trunc(x), "integer conversion");
}
inline std::int64_t TruncToInt64(double x) {
  return rounding_detail::CheckedToInt<std::int64_t>(std::trunc(x), "integer conversion");
}

// Round half to even into 64 bits, saturating: NaN gives 0 and a value beyond the range its
// bound, for values that checks further on refuse (a duration or rate of 1e308 or inf).
inline std::int64_t RoundToInt64Saturated(double x) {
  const double r = std::nearbyint(x);
  if (std::isnan(r)) return 0;
  if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}
// A 64-bit count clamped into 32 bits.
inline std::int32_t ClampToInt32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
