#include "numeric/block_exp.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// x = k ln2 + r with |r| <= ln2/2 (ln2 in two parts, so r is exact to rounding), e^r by its
// Taylor series to r^13 (truncation below 1e-17 relative), and 2^k added to the exponent
// bits. k comes from rounding x log2(e) with the 1.5 * 2^52 shift, whose low bits then hold k.
// Branch-free, so the compiler vectorises the loop for the instruction set it is built for.
__attribute__((always_inline)) inline void ExpRange(const double* x, double* out, std::size_t n) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShift = 0x1.8p52;
  for (std::size_t i = 0; i < n; ++i) {
    double v = x[i];
    v = v < -708.0 ? -708.0 : v;
    v = v > 709.0 ? 709.0 : v;
    const double t = v * kLog2e + kShift;
    const double k = t - kShift;
    const double r = (v - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const std::int64_t scale = std::bit_cast<std::int64_t>(t) << 52;
    out[i] = std::bit_cast<double>(std::bit_cast<std::int64_t>(p) + scale);
  }
}

__attribute__((target("avx2,fma"))) void ExpRangeAvx2(const double* x, double* out, std::size_t n) {
  ExpRange(x, out, n);
}

void ExpRangeBaseline(const double* x, double* out, std::size_t n) { ExpRange(x, out, n); }

}  // namespace

void ExpBlock(const double* x, double* out, std::size_t n) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (avx2)
    ExpRangeAvx2(x, out, n);
  else
    ExpRangeBaseline(x, out, n);
  bool outside = false;
  for (std::size_t i = 0; i < n; ++i) outside |= !(x[i] >= -708.0 && x[i] <= 709.0);
  if (!outside) return;
  for (std::size_t i = 0; i < n; ++i)
    if (!(x[i] >= -708.0 && x[i] <= 709.0)) out[i] = std::exp(x[i]);
}
