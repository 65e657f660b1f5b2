/*
 * Passes file names between threads in first-in, first-out order: state changes under the mutex,
 * then a notification makes waiting takers check it again.
 */
#include "acquisition/post_analysis_queue.h"

void TPostAnalysisQueue::Push(const std::string& FileName) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.push_back(FileName);
  }
  changed_.notify_all();
}

void TPostAnalysisQueue::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

void TPostAnalysisQueue::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

std::optional<std::string> TPostAnalysisQueue::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return abandoned_ || finished_ || !files_.empty(); });
  // Abandoning wins over queued files, finishing does not: with two files queued at Finish, two
  // calls return them and the third returns nullopt.
  if (abandoned_ || files_.empty()) return std::nullopt;
  std::string file = std::move(files_.front());
  files_.pop_front();
  return file;
}

std::size_t TPostAnalysisQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.size();
}

bool TPostAnalysisQueue::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}
