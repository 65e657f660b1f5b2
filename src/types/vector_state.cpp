#include "types/vector_state.h"

#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>

namespace {

bool HasAvx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

}  // namespace

void ClearUpperVectorState() {
  // The ABI keeps no upper half of a vector register across a call, so clearing them here
  // changes nothing a caller holds.
  if (HasAvx()) __asm__ volatile("vzeroupper" ::: "memory");
}

bool UpperVectorStateKnown() {
  static const bool known = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!HasAvx() || __get_cpuid_max(0, nullptr) < 0xD) return false;
    __cpuid_count(0xD, 1, eax, ebx, ecx, edx);
    return (eax & (1u << 2)) != 0;  // XGETBV with ECX = 1 reports the states in use
  }();
  return known;
}

bool UpperVectorStateInUse() {
  if (!UpperVectorStateKnown()) return false;
  std::uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  // Bit 2: the upper halves of YMM0-15; bit 6: the upper halves of ZMM0-15.
  return (lo & ((1u << 2) | (1u << 6))) != 0;
}

#else

void ClearUpperVectorState() {}
bool UpperVectorStateKnown() { return false; }
bool UpperVectorStateInUse() { return false; }

#endif
