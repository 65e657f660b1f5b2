/*
 * Tunes glibc's malloc to keep freed arrays, and decides when the free pages go back after all.
 * ReturnFreeHeapPagesWhenDue measures the memory, asks the one shared THeapTrimRule and trims on a
 * yes, all under the mutex that also guards the count.
 */
#include "types/heap_floor.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

void KeepLargeArraysInTheHeap() {
  // Setting this threshold also stops glibc from adjusting it by itself as mapped blocks are
  // freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMmapThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTrimThreshold));
  mallopt(M_TOP_PAD, static_cast<int>(kHeapTopPad));
  mallopt(M_ARENA_MAX, kHeapArenas);
}

void ReturnFreeHeapPages() { malloc_trim(0); }

std::size_t ResidentAnonymousBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // size resident shared text lib data dt, in pages
  char* p = text;
  std::strtoull(p, &p, 10);
  const unsigned long long resident = std::strtoull(p, &p, 10);
  const unsigned long long shared = std::strtoull(p, &p, 10);
  const long page = ::sysconf(_SC_PAGESIZE);
  // The figures are unsigned, so a shared count above the resident one would wrap to a huge
  // difference.
  if (page <= 0 || shared > resident) return 0;
  return static_cast<std::size_t>(resident - shared) * static_cast<std::size_t>(page);
}

namespace {

// The program's rule, for all series.
struct TProgramRule {
  std::mutex Mutex;
  THeapTrimRule Rule;
  std::size_t Returned = 0;
};

TProgramRule& ProgramRule() {
  static TProgramRule rule;
  return rule;
}

}  // namespace

bool THeapTrimRule::Due(std::size_t Resident) {
  if (settling_ > 0) {
    // The first settling file replaces the old level, and the later ones can only raise it.
    level_ = settling_ == settle_ ? Resident : std::max(level_, Resident);
    --settling_;
    return false;
  }
  if (Resident < level_) {
    level_ = Resident;
    return false;
  }
  // With a level of 800 MiB and a share of 32 the bound is 25 MiB.
  const std::size_t bound = std::max(growth_, share_ > 0 ? level_ / share_ : growth_);
  if (Resident - level_ <= bound) return false;
  settling_ = settle_;
  return true;
}

bool ReturnFreeHeapPagesWhenDue() {
  TProgramRule& p = ProgramRule();
  const std::lock_guard<std::mutex> lock(p.Mutex);
  if (!p.Rule.Due(ResidentAnonymousBytes())) return false;
  ReturnFreeHeapPages();
  ++p.Returned;
  return true;
}

std::size_t HeapPagesReturned() {
  TProgramRule& p = ProgramRule();
  const std::lock_guard<std::mutex> lock(p.Mutex);
  return p.Returned;
}
