#pragma once
// The dot product of two runs of n values in four partial sums, combined as (s0 + s1) +
// (s2 + s3): the additions of one sum do not wait on each other, so a pass runs at the speed
// of the loads instead of the adder's latency. Every caller sums in this one order (a filtered
// signal rebuilt from it equals the filter's own output bit for bit).
#include <cstddef>

template <typename T>
inline T FourSumDot(const T* a, const T* b, std::size_t n) {
  T s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}
