#pragma once
// The run of a batch window (filtering, pressure to elevation, modify signals) without its
// widgets: at most Processors files at a time in file order (TRunScheduler), the per-slot job
// texts and progress, the total progress, picking and stopping. With PassParameters the run keeps
// one worker per slot for its whole length: a picked worker waits on its thread and takes the
// slot's next file with the capacity of its arrays (freed at the run's end); without it every file
// gets a new worker. Wake, when given, is called on a worker's thread as soon as its file has
// ended, so that the window polls at once instead of on its timer. Nothing here blocks.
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
    // Hands file f's parameters to a kept worker whose last file was picked (the worker starts
    // f as a new worker would). Given: one worker per slot for the run's length.
    std::function<void(std::int32_t, TWorkerThread&)> PassParameters;
    // Called on the worker's thread when a file has ended; it must only wake the owner (e.g.
    // post a queued poll).
    std::function<void()> Wake;
  };
  struct TSlotStatus {
    std::string Job;  // "File <n>: <job>"
    double Progress = 0.0;
    std::int32_t File = 0;  // the file's index in the run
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
  std::string ElapsedText() const {
    return ElapsedTimeText(std::chrono::steady_clock::now() - start_);
  }

 private:
  std::int32_t files_;
  THooks hooks_;
  // Hands file f a worker: a kept idle one, else a new one.
  void StartWorker(std::int32_t f);
  // The run has ended: no bars, the kept workers freed.
  void EndRun();

  std::vector<TWorkerPtr<TWorkerThread>> workers_;
  std::vector<TWorkerPtr<TWorkerThread>> idle_;  // kept workers waiting for their slot's next file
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
