#pragma once
// How the program's allocator treats large arrays. Analyses take and release arrays of tens of
// megabytes per file on several workers at once; by default glibc maps each of them afresh and
// hands it back on release, so every file faults its pages in again, and the workers queue on
// the kernel's address-space lock for the faults and the unmaps. Called once at program start
// (before the first worker thread): arrays up to 32 MiB stay in the heaps, and freed memory up to
// 256 MiB stays in them for the next file.
#include <algorithm>
#include <cstddef>

// The settings it makes (glibc's M_MMAP_THRESHOLD, M_TRIM_THRESHOLD, M_TOP_PAD and M_ARENA_MAX).
inline constexpr std::size_t kHeapMmapThreshold = std::size_t{32} << 20;
inline constexpr std::size_t kHeapTrimThreshold = std::size_t{256} << 20;
inline constexpr std::size_t kHeapTopPad = std::size_t{64} << 20;
// The heaps (arenas) that the threads allocate from. glibc makes a new one whenever a thread
// starts while every heap is held by another (up to eight a core) and never gives one back; each
// keeps resident the pages its largest arrays touched, as malloc_trim returns only the free pages
// inside a heap and the top of the main one. A series without end starts a storing thread for
// every file beside the runner, the pacing and the painting threads, so that each new peak of
// their overlap made one more heap: a step of 1 to 2 MB that no trim gave back. Threads share
// these few (their loops allocate nothing).
inline constexpr int kHeapArenas = 4;

void KeepLargeArraysInTheHeap();

// The heaps' free pages go back to the system (glibc's malloc_trim), whatever they hold.
void ReturnFreeHeapPages();

// The process's resident anonymous memory (the heaps, thread stacks and other anonymous
// mappings), read from /proc/self/statm without allocating; 0 when it cannot be read. The heaps'
// own count of the bytes in use (mallinfo2) would take each heap's lock and walk its free lists.
std::size_t ResidentAnonymousBytes();

// When a series without end gives the heaps' free pages back. The heaps keep freed memory for
// the next file on purpose (the settings above), and a long series of files, on threads that
// come and go (each with a heap of its own), slowly scatters what they keep over more pages.
// Giving them all back after every file would undo the settings: each file would fault its
// arrays in again, and the return itself walks every heap. So the resident anonymous memory
// after a file is compared with its level: the most it reached over the first kHeapTrimSettle
// files (after the start, or after the last return; the files run on different threads, and it
// takes a few files until each thread's heap holds what its files need again). Only when it has
// grown past that level by kHeapTrimGrowth, or by 1/kHeapTrimShare of the level when that is
// more (the files of one series differ a little in how much they need), do the pages go back.
// A figure below the level (the heaps gave pages back themselves) becomes the new level. Memory
// the program holds in use counts too: its growth brings a return once per bound, which costs
// little.
inline constexpr std::size_t kHeapTrimGrowth = std::size_t{512} << 10;
inline constexpr std::size_t kHeapTrimShare = 32;
inline constexpr int kHeapTrimSettle = 8;

class THeapTrimRule {
 public:
  explicit THeapTrimRule(std::size_t Growth = kHeapTrimGrowth, std::size_t Share = kHeapTrimShare,
                         int Settle = kHeapTrimSettle)
      : growth_(Growth), share_(Share), settle_(std::max(Settle, 1)), settling_(settle_) {}
  // Told the resident anonymous memory after a file: whether the pages go back now. After a yes
  // the next figures set the level anew.
  bool Due(std::size_t Resident);

 private:
  std::size_t growth_, share_;
  int settle_;
  int settling_;  // files still to set the level
  std::size_t level_ = 0;
};

// After the work of one file of a series without end: the program's rule (one for all series)
// weighs the resident anonymous memory and gives the heaps' free pages back when it is due. True
// when it gave them back. Any thread may call it.
bool ReturnFreeHeapPagesWhenDue();
// How often ReturnFreeHeapPagesWhenDue gave the pages back since the program started.
std::size_t HeapPagesReturned();
