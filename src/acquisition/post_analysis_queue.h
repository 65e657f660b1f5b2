#pragma once
// The hand-over of stored data files from the acquisition run to the post-analysis runner: a
// queue guarded by one mutex, so that no file is lost or taken twice. The run pushes each
// completed test's file and, at the end of the series, finishes the queue; the runner takes
// files until the queue is finished and empty, or until it is abandoned.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

class TPostAnalysisQueue {
 public:
  void Push(const std::string& FileName);
  // No more files will come; the runner ends once the queued ones are taken.
  void Finish();
  // The runner stops at once; queued files stay unprocessed.
  void Abandon();
  // The next file; waits while the queue is empty and neither finished nor abandoned. Empty
  // when the runner should end.
  std::optional<std::string> Take();
  std::size_t Pending() const;
  bool Finished() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> files_;
  bool finished_ = false;
  bool abandoned_ = false;
};
