#pragma once
// How the program's allocator treats large arrays. Analyses take and release arrays of tens of
// megabytes per file on several workers at once; by default glibc maps each of them afresh and
// hands it back on release, so every file faults its pages in again, and the workers queue on
// the kernel's address-space lock for the faults and the unmaps. Called once at program start
// (before the first worker thread): arrays up to 32 MiB stay in the heaps, and freed memory up to
// 256 MiB stays in them for the next file.
#include <cstddef>

// The settings it makes (glibc's M_MMAP_THRESHOLD, M_TRIM_THRESHOLD and M_TOP_PAD).
inline constexpr std::size_t kHeapMmapThreshold = std::size_t{32} << 20;
inline constexpr std::size_t kHeapTrimThreshold = std::size_t{256} << 20;
inline constexpr std::size_t kHeapTopPad = std::size_t{64} << 20;

void KeepLargeArraysInTheHeap();

// After the work of one file of a series without end: the heaps' free pages go back to the
// system (glibc's malloc_trim). The heaps keep freed memory for the next file, and a long series
// of files of many sizes, on threads that come and go, scatters what it keeps over ever more
// pages: without this its resident memory creeps up file by file although the memory in use
// does not.
void ReturnFreeHeapPages();
