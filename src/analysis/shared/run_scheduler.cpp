/*
 * Drives a run as a state machine that moves only inside Begin and Poll. Begin fills the slots
 * through StartNext, and each later Poll picks finished files and calls StartNext once per pick,
 * so the number of running files never exceeds the slots. lastStarted_ is the shared cursor: files
 * up to it have been started or re-used, files beyond it are untouched. Begin must come before the
 * first Poll.
 */
#include "analysis/shared/run_scheduler.h"

#include <algorithm>
#include <cstdio>

std::string ElapsedTimeText(std::chrono::steady_clock::duration Elapsed) {
  // A negative duration counts as zero; 90001 s leaves 3601 s after the modulo and gives 01:00:01.
  const long long total =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(Elapsed).count()) %
      86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, (total / 60) % 60,
                total % 60);
  return text;
}

TRunScheduler::TRunScheduler(std::vector<std::int32_t> MatchIndex, std::int32_t Processors,
                             THooks Hooks)
    : match_(std::move(MatchIndex)),
      handled_(match_.size(), false),
      started_(match_.size(), false),
      processors_(std::max<std::int32_t>(Processors, 1)),
      hooks_(std::move(Hooks)) {
  for (std::size_t i = 0; i < match_.size(); ++i) {
    if (match_[i] < 0) {
      ++filesToCalculate_;
      lastFileToCalculate_ = static_cast<std::int32_t>(i);
    }
  }
  // Three files to calculate among five, with two processors, give two slots; nothing to calculate
  // gives none.
  slots_ = std::min<std::int32_t>(static_cast<std::int32_t>(match_.size()),
                                  std::min(processors_, filesToCalculate_));
}

bool TRunScheduler::Begin() {
  const std::int32_t n = static_cast<std::int32_t>(match_.size());
  if (filesToCalculate_ == 0) {
    for (std::int32_t i = 0; i < n; ++i) {
      hooks_.ReuseFile(i);
      handled_[static_cast<std::size_t>(i)] = true;
    }
    lastStarted_ = n - 1;
    finished_ = true;
    return true;
  }
  for (std::int32_t s = 0; s < slots_; ++s) StartNext();
  return false;
}

// Re-uses the unchanged files after LastStarted, then starts the next file to calculate.
void TRunScheduler::StartNext() {
  const std::int32_t n = static_cast<std::int32_t>(match_.size());
  while (lastStarted_ + 1 < n && match_[static_cast<std::size_t>(lastStarted_ + 1)] >= 0) {
    ++lastStarted_;
    hooks_.ReuseFile(lastStarted_);
    handled_[static_cast<std::size_t>(lastStarted_)] = true;
  }
  // Nothing starts past the last file to calculate, so a call then only re-uses files.
  if (lastStarted_ < lastFileToCalculate_) {
    ++lastStarted_;
    started_[static_cast<std::size_t>(lastStarted_)] = true;
    hooks_.StartFile(lastStarted_);
  }
}

bool TRunScheduler::Poll(bool Stop) {
  if (finished_) return true;
  if (Stop) {
    // Files beyond the cursor were never begun and stay unhandled.
    for (std::int32_t p = 0; p <= lastStarted_; ++p) {
      if (!handled_[static_cast<std::size_t>(p)]) {
        if (started_[static_cast<std::size_t>(p)]) hooks_.GiveUpFile(p);
        handled_[static_cast<std::size_t>(p)] = true;
      }
    }
    finished_ = true;
    return true;
  }
  // The bound is fixed before the loop, so a file started during this pass is first asked about in
  // the next Poll.
  const std::int32_t last = lastStarted_;
  for (std::int32_t p = 0; p <= last; ++p) {
    const std::size_t pi = static_cast<std::size_t>(p);
    if (handled_[pi] || !started_[pi] || !hooks_.IsFinished(p)) continue;
    hooks_.PickFile(p);
    handled_[pi] = true;
    const std::int32_t before = lastStarted_;
    StartNext();
    // The cursor also moves over re-used files, so its advance alone does not prove that a worker
    // was started.
    const bool startedOne =
        lastStarted_ > before && started_[static_cast<std::size_t>(lastStarted_)];
    if (!startedOne && hooks_.SlotFreed) hooks_.SlotFreed();
  }
  if (lastStarted_ >= lastFileToCalculate_) {
    bool all = true;
    for (std::int32_t p = 0; p <= lastFileToCalculate_; ++p)
      all = all && handled_[static_cast<std::size_t>(p)];
    if (all) {
      // Unchanged files after the last calculated one.
      StartNext();
      finished_ = true;
    }
  }
  return finished_;
}
