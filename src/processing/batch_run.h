#pragma once
// The run of a batch window (filtering, pressure to elevation, modify signals) without its
// widgets: one worker per file, at most Processors at a time in file order (TRunScheduler), the
// per-slot job texts and progress, the total progress, picking and stopping. The window polls it
// on its 300 ms timer; nothing here blocks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/shared/run_scheduler.h"
#include "types/worker_thread.h"

class TBatchRun {
 public:
  struct THooks {
    // A new worker for file f, its parameters passed, not yet started.
    std::function<TWorkerPtr<TWorkerThread>(std::int32_t)> CreateWorker;
    // The file's progress 0 .. 1 from its worker's progress fields.
    std::function<double(const TWorkerThread&)> Progress;
    // Copies the finished worker's results (the worker is released afterwards).
    std::function<void(std::int32_t, TWorkerThread&)> Pick;
    // Called when file f starts (after its worker was started).
    std::function<void(std::int32_t)> Started;
  };
  struct TSlotStatus {
    std::string Job;  // "File <n>: <job>"
    double Progress = 0.0;
  };

  TBatchRun(std::int32_t Files, std::int32_t Processors, THooks Hooks);
  ~TBatchRun();

  // Starts the first workers. True when the run has already ended (no file).
  bool Begin();
  // One poll: picks finished files and starts the next ones; after RequestStop every running
  // worker is given up and the run ends. True when the run ended.
  bool Poll();
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  bool Finished() const { return scheduler_.Finished(); }
  // Given-up workers that have not ended yet (reaped by Poll without waiting).
  bool WorkersLeft() const { return !stopping_.empty(); }

  // The progress bars the window shows: one per slot until the last files are picked.
  std::int32_t Bars() const { return bars_; }
  std::int32_t Slots() const { return scheduler_.Slots(); }
  // The running files in file order: job text and progress.
  std::vector<TSlotStatus> SlotStatus() const;
  // (picked files + progress of the running ones) / files.
  double TotalProgress() const;
  std::string ElapsedText() const { return ElapsedTimeText(std::chrono::steady_clock::now() - start_); }

 private:
  std::int32_t files_;
  THooks hooks_;
  std::vector<TWorkerPtr<TWorkerThread>> workers_;
  std::vector<TWorkerPtr<TWorkerThread>> stopping_;
  std::vector<bool> picked_;
  std::int32_t bars_ = 0;
  bool stop_ = false;
  std::chrono::steady_clock::time_point start_;
  TRunScheduler scheduler_;
};

// Where the bars go in a panel of PanelWidth pixels (Scaled(x): x scaled to the screen).
struct TBarPlace {
  int LabelLeft = 0, LabelWidth = 0, BarLeft = 0, BarWidth = 0;
};
std::vector<TBarPlace> ArrangeCalcProgressBars(int Bars, int PanelWidth,
                                               const std::function<int(int)>& Scaled);
