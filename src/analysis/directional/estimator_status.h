#pragma once
// What a directional estimator reports while it runs (the job text and the progress of the
// file, read by the window while it polls) and the stop request it obeys. Every member may be
// left empty: then nothing is reported, and no stop is ever requested. An estimator that shares
// its work between threads still calls Job from one thread at a time.
#include <atomic>
#include <functional>
#include <string>

struct TEstimatorStatus {
  const std::atomic<bool>* Stop = nullptr;
  std::function<void(const std::string&)> Job;
  std::atomic<double>* Progress = nullptr;

  bool StopRequested() const { return Stop != nullptr && Stop->load(std::memory_order_relaxed); }
  void SetJob(const std::string& text) const {
    if (Job) Job(text);
  }
  void SetProgress(double value) const {
    if (Progress != nullptr) Progress->store(value, std::memory_order_relaxed);
  }
};
