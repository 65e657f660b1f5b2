#pragma once
// Large work arrays in huge pages where the system offers them. A one-hour record at 100 Hz makes
// the time-domain separation touch tens of megabytes for the first time in every call; with
// 4 KiB pages the page faults cost more than the separation itself. Any refusal of the system
// leaves ordinary pages; the contents are the same either way.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
void ResizeLarge(std::vector<T>& v, std::size_t n) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (v.capacity() < n && n * sizeof(T) >= 4 * kHuge) {
    std::vector<T> fresh;
    fresh.reserve(n);
    const auto begin = reinterpret_cast<std::uintptr_t>(fresh.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + n * sizeof(T)) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    fresh.assign(v.begin(), v.end());
    v.swap(fresh);
  }
  v.resize(n);
}
