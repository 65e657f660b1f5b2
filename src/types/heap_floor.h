#pragma once
// How the program's allocator treats large arrays. Analyses take and release arrays of tens of
// megabytes per file on several workers at once; by default glibc maps each of them afresh and
// hands it back on release, so every file faults its pages in again, and the workers queue on
// the kernel's address-space lock for the faults and the unmaps. Called once at program start
// (before the first worker thread): arrays up to 32 MiB stay in the heaps, and freed memory up to
// 256 MiB stays in them for the next file.
void KeepLargeArraysInTheHeap();
