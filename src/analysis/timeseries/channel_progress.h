#pragma once
// Per-channel progress values of the time series workers and the job text of a channel step.
//
// The owner reads the values while the worker runs, so each value is an atomic and the array is
// sized before Start and never reallocated while the thread runs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "types/number_text.h"

class TChannelProgress {
 public:
  TChannelProgress() { Resize(1); }
  TChannelProgress(const TChannelProgress&) = delete;
  TChannelProgress& operator=(const TChannelProgress&) = delete;

  // Only while no thread uses the values: n values (at least one), all 0.
  void Resize(std::size_t n) {
    if (n < 1) n = 1;
    values_ = std::make_unique<std::atomic<double>[]>(n);
    size_ = n;
    Reset();
  }
  void Reset() {
    for (std::size_t i = 0; i < size_; ++i) values_[i].store(0.0, std::memory_order_relaxed);
  }
  std::size_t size() const { return size_; }
  std::atomic<double>& operator[](std::size_t i) { return values_[i]; }
  // The owner's read: 0 outside the array.
  double Value(std::size_t i) const {
    return i < size_ ? values_[i].load(std::memory_order_relaxed) : 0.0;
  }
  void Set(std::size_t i, double v) {
    if (i < size_) values_[i].store(v, std::memory_order_relaxed);
  }

 private:
  std::unique_ptr<std::atomic<double>[]> values_;
  std::size_t size_ = 0;
};

// "Ch " + position from 1 + "/" + channel count + step text, e.g. "Ch 2/5: Reading Data".
inline std::string ChannelJobText(std::size_t Position, std::size_t Count, const char* Step) {
  return "Ch " + IntToStr(static_cast<std::int64_t>(Position) + 1) + "/" +
         IntToStr(static_cast<std::int64_t>(Count)) + Step;
}
