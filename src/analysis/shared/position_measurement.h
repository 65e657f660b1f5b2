#pragma once
// Measuring one calibration position from the boards: 200 scans of the channels to calibrate at
// 50 ms intervals on the thread of a TMMTimer, drawn and finished by the window's display timer
// (the Wave Gauge Calibration window and the gauge calibration of the acquisition set-up).
//
// The samples live in a matrix of 200 columns made before sampling starts, so the display never
// reads memory that the sampler reallocates; the sampler publishes the number of samples taken
// with a release store after writing them, and the display reads only the samples below the
// count it loaded. The first failed read (a driver status or an exception of the board) ends the
// sampling: its text is kept, no further sample is taken and the measurement stores nothing.
// Finish stops the timer (waiting for a tick in progress) before the board is released.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"
#include "types/mm_timer.h"

inline constexpr std::int32_t kPositionSamples = 200;
inline constexpr std::int32_t kPositionSampleInterval = 50;  // ms

// One board as the measurement sees it: prepared, read scan by scan, released.
class TPositionSampler {
 public:
  virtual ~TPositionSampler() = default;
  // Prepares the board for single scans; raises EMarelogError with the driver's text. A failing
  // start leaves nothing open (Release is not called after it).
  virtual void Start() = 0;
  // One value in volts per channel to calibrate, in order; raises on a failed read (any
  // exception counts as a failed read). Called on the timer's thread.
  virtual void ReadScan(double* Values) = 0;
  // Releases the board; the error text of the release ("" when it went well).
  virtual std::string Release() = 0;
};

// A sampler over several boards, one value per measured channel per scan. Its Release gives the
// first failure of stopping or clearing; all of them, in order, are in ReleaseErrors.
class TAcqCalibSampler : public TPositionSampler {
 public:
  const std::vector<std::string>& ReleaseErrors() const { return releaseErrors_; }

 protected:
  std::vector<std::string> releaseErrors_;
};

class TPositionMeasurement {
 public:
  TPositionMeasurement(std::unique_ptr<TPositionSampler> Sampler, std::int32_t Channels);
  ~TPositionMeasurement();
  TPositionMeasurement(const TPositionMeasurement&) = delete;
  TPositionMeasurement& operator=(const TPositionMeasurement&) = delete;

  // Prepares the board (its error raises, nothing runs then); with Timer the sampling timer
  // starts with Interval ms between scans, otherwise the caller takes the samples with Tick.
  void Start(bool Timer = true, std::int32_t Interval = kPositionSampleInterval);
  // One sampling tick (the timer's OnTimer); nothing after the last sample, a stop or a failure.
  void Tick();
  // Sampling ends at the next tick.
  void RequestStop() { stop_.store(true, std::memory_order_release); }

  // Samples taken so far; samples below it are complete.
  std::int32_t SampleNo() const { return sampleNo_.load(std::memory_order_acquire); }
  double Sample(std::int32_t Channel, std::int32_t Index) const {
    return data_[static_cast<std::size_t>(Channel)][static_cast<std::size_t>(Index)];
  }
  std::int32_t Channels() const { return static_cast<std::int32_t>(data_.size()); }
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // The text of the failed read (valid once Failed is true).
  const std::string& Error() const { return error_; }
  // The sampling is over: all samples taken, stopped or failed.
  bool Done() const {
    return Failed() || stop_.load(std::memory_order_acquire) || SampleNo() >= kPositionSamples;
  }

  // Stops the timer (waits for a running tick), then releases the board; returns the release's
  // error text. Safe to call more than once.
  std::string Finish();
  // Mean and variance (divisor n - 1) of each channel over the samples; empty unless complete.
  bool Results(TDynamicVector& Mean, TDynamicVector& Variance) const;

 private:
  std::unique_ptr<TPositionSampler> sampler_;
  std::unique_ptr<TMMTimer> timer_;
  TDynamicMatrix data_;  // [channel][sample], 200 columns from the start
  std::vector<double> scan_;
  std::atomic<std::int32_t> sampleNo_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::string error_;
  bool started_ = false;
  bool finished_ = false;
};

// The progress bar's value after the samples drawn: 100 (n - 1) / 200, halves to even.
std::int32_t CalibProgress(std::int32_t SampleNo);
