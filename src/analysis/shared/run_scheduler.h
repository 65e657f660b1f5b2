#pragma once
// The calculation run of an analysis window without its widgets: the order in which files start
// on the free worker slots, re-using unchanged files where they lie, and the elapsed-time text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "hh:mm:ss" of an elapsed time, modulo one day.
std::string ElapsedTimeText(std::chrono::steady_clock::duration Elapsed);

// The order of a run: files are taken strictly in ascending order; unchanged files are re-used
// where they lie, the others start on a free slot, at most Slots at a time. The scheduler calls
// the owner's hooks and never blocks; the owner calls Poll on its timer.
class TRunScheduler {
 public:
  struct THooks {
    std::function<void(std::int32_t)> StartFile;   // start the worker of a file
    std::function<bool(std::int32_t)> IsFinished;  // its worker has finished
    std::function<void(std::int32_t)> PickFile;    // copy its results, release the worker
    std::function<void(std::int32_t)> ReuseFile;   // copy the previous results
    std::function<void(std::int32_t)> GiveUpFile;  // tell a running worker to stop
    std::function<void()> SlotFreed;               // one slot fewer from now on
  };

  // MatchIndex: per file the previous record to re-use, or -1 to calculate.
  TRunScheduler(std::vector<std::int32_t> MatchIndex, std::int32_t Processors, THooks Hooks);

  std::int32_t FilesToCalculate() const { return filesToCalculate_; }
  std::int32_t Slots() const { return slots_; }
  // Re-uses the leading unchanged files and starts the first workers (all files re-used when
  // there is none to calculate). True when the run has already ended.
  bool Begin();
  // One poll: picks finished files, re-uses the next unchanged ones and starts the next file on
  // each freed slot. With Stop every unhandled started file is given up. True when the run ended.
  bool Poll(bool Stop);
  bool Finished() const { return finished_; }
  bool Handled(std::int32_t File) const { return handled_.at(static_cast<std::size_t>(File)); }
  std::int32_t LastStarted() const { return lastStarted_; }

 private:
  void StartNext();
  std::vector<std::int32_t> match_;
  std::vector<bool> handled_;
  std::vector<bool> started_;
  std::int32_t processors_;
  THooks hooks_;
  std::int32_t filesToCalculate_ = 0;
  std::int32_t lastFileToCalculate_ = -1;
  std::int32_t lastStarted_ = -1;
  std::int32_t slots_ = 0;
  bool finished_ = false;
};
