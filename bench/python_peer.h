#pragma once
// The numpy/scipy peers of the benchmarks. The program keeps large arrays in its own heap
// (KeepLargeArraysInTheHeap, called at start); a python peer on glibc's defaults maps each large
// array afresh and pays the page faults of every new one. Each peer therefore runs twice: on
// glibc's default heap, and under the glibc tunables that set its allocator as the program sets
// its own (the like-for-like run, the one the goals are on). Both ratios are printed.
//
// A peer is timed as ours is (bench/peer_timing.py is its side): our calls run in a process that
// is already warm, so a peer calls its work kPeerCalls times in one process and reports the
// median of the calls after the first, and the first call apart (numpy's and scipy's lazy
// set-up, their FFT plans and the first touch of the heap, which a fresh process pays once).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "types/heap_floor.h"

// One way of running a peer: a name for the printout and the environment before the command.
struct TPeerHeap {
  const char* Name;
  std::string Environment;
};

// The program's heap setting written as glibc tunables for the peer's process.
inline std::string ProgramHeapTunables() {
  return "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=" + std::to_string(kHeapMmapThreshold) +
         ":glibc.malloc.trim_threshold=" + std::to_string(kHeapTrimThreshold) +
         ":glibc.malloc.top_pad=" + std::to_string(kHeapTopPad) + " ";
}

// [0] glibc's default heap, [1] the program's heap (like for like).
inline const TPeerHeap (&PeerHeaps())[2] {
  static const TPeerHeap heaps[2] = {{"default heap", ""},
                                     {"program's heap", ProgramHeapTunables()}};
  return heaps;
}

// Calls of a peer's work in one process: the first warms it, the median of the others is timed.
inline constexpr int kPeerCalls = 4;

// What a peer's figure is, for the printouts.
inline std::string PeerTimingText() {
  return "the median of calls 2-" + std::to_string(kPeerCalls) + " of " +
         std::to_string(kPeerCalls) + " in one python process";
}

// The number after the word Key in a peer's output ("... Key 0.123 ..."), NaN when absent.
inline double PeerValue(const std::string& Out, const char* Key) {
  const std::size_t length = std::strlen(Key);
  for (std::size_t at = Out.find(Key); at != std::string::npos; at = Out.find(Key, at + 1)) {
    const bool word = (at == 0 || Out[at - 1] == ' ' || Out[at - 1] == '\n') &&
                      at + length < Out.size() && Out[at + length] == ' ';
    if (!word) continue;
    const char* begin = Out.c_str() + at + length;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end == begin ? NAN : value;
  }
  return NAN;
}

// The python3 that imports Modules (e.g. "numpy, scipy.signal"), or empty.
inline std::string FindPeerPython(const char* Modules) {
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe =
        std::string(candidate) + " -c \"import " + Modules + "\" >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return {};
}

// Runs Command (a python3 call) under Heap and returns everything it printed.
inline std::string RunPeer(const TPeerHeap& Heap, const std::string& Command) {
  std::string out;
  const std::string command = Heap.Environment + Command;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

// The median of Values (NaN when empty); Values is reordered.
template <class V>
double MedianOf(V& Values) {
  if (Values.empty()) return NAN;
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 == 1 ? Values[n / 2] : 0.5 * (Values[n / 2 - 1] + Values[n / 2]);
}
