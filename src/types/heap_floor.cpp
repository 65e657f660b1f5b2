#include "types/heap_floor.h"

#include <malloc.h>

void KeepLargeArraysInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMmapThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTrimThreshold));
  mallopt(M_TOP_PAD, static_cast<int>(kHeapTopPad));
}

void ReturnFreeHeapPages() { malloc_trim(0); }
