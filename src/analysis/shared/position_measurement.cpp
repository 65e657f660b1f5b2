/*
 * Collects a fixed number of scans from a sampler and reduces each channel to its mean and
 * variance. Start opens the board, Tick adds one column per call, on the timer's thread or the
 * caller's, and Finish ends both.
 */
#include "analysis/shared/position_measurement.h"

#include <algorithm>

#include "types/rounding.h"

TPositionMeasurement::TPositionMeasurement(std::unique_ptr<TPositionSampler> Sampler,
                                           std::int32_t Channels)
    : sampler_(std::move(Sampler)),
      data_(static_cast<std::size_t>(std::max(Channels, 0)),
            TDynamicVector(static_cast<std::size_t>(kPositionSamples), 0.0)),
      scan_(static_cast<std::size_t>(std::max(Channels, 0)), 0.0) {}

TPositionMeasurement::~TPositionMeasurement() { Finish(); }

void TPositionMeasurement::Start(bool Timer, std::int32_t Interval) {
  sampler_->Start();
  // Set only once the sampler has started: if its Start throws, Finish must not release the board.
  started_ = true;
  if (!Timer) return;
  timer_ = std::make_unique<TMMTimer>();
  timer_->OnTimer = [this](TMMTimer*) { Tick(); };
  timer_->SetInterval(Interval);
  timer_->SetTimerMode(TTIMERMode::TIME_PERIODIC);
  timer_->SetEnabled(true);
}

void TPositionMeasurement::Tick() {
  if (!started_ || finished_ || Done()) return;
  // Relaxed is enough, since only Tick changes the count.
  const std::int32_t n = sampleNo_.load(std::memory_order_relaxed);
  try {
    sampler_->ReadScan(scan_.data());
  } catch (const std::exception& e) {
    // The text is written before the release store, so a reader that sees Failed also sees the
    // whole text.
    error_ = e.what();
    failed_.store(true, std::memory_order_release);
    return;
  } catch (...) {
    // Nothing may leave the timer's thread: an unknown exception is a failed read as well.
    error_ = "The board read failed";
    failed_.store(true, std::memory_order_release);
    return;
  }
  for (std::size_t k = 0; k < data_.size(); ++k) data_[k][static_cast<std::size_t>(n)] = scan_[k];
  sampleNo_.store(n + 1, std::memory_order_release);
}

std::string TPositionMeasurement::Finish() {
  if (finished_) return {};
  stop_.store(true, std::memory_order_release);
  if (timer_) timer_->SetEnabled(false);  // waits for a tick in progress
  timer_.reset();
  // A plain flag suffices because the timer is gone by now. Setting it before Release keeps a
  // second call, such as the destructor's, from releasing again.
  finished_ = true;
  return started_ ? sampler_->Release() : std::string();
}

bool TPositionMeasurement::Results(TDynamicVector& Mean, TDynamicVector& Variance) const {
  Mean.clear();
  Variance.clear();
  if (Failed() || SampleNo() < kPositionSamples) return false;
  for (const TDynamicVector& row : data_) {
    double sum = 0.0;
    for (double v : row) sum += v;
    const double mean = sum / kPositionSamples;
    double ss = 0.0;
    for (double v : row) ss += (v - mean) * (v - mean);
    Mean.push_back(mean);
    Variance.push_back(ss / (kPositionSamples - 1));
  }
  return true;
}

// Examples: 1 sample gives 0, 4 give 1.5 and so 2, 200 give 99.5 and so 100.
std::int32_t CalibProgress(std::int32_t SampleNo) {
  return RoundToInt(100.0 * (SampleNo - 1) / static_cast<double>(kPositionSamples));
}
