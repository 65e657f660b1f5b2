#pragma once
// The generation run in a worker thread on the shared protocol: the window hands over a copy of
// the configuration, a seed and the time for the file header, polls ThreadFinishedCalc, reads the
// status text (Job) and progress, and asks a stop through StopWhenPossible.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "tools/generation_run.h"
#include "tools/generator_model.h"
#include "types/worker_thread.h"

class TGenerationWorker : public TWorkerThread {
 public:
  TGenerationWorker(TGenerationConfig Config, std::uint32_t Seed, const std::tm& Now);
  ~TGenerationWorker() override;

  std::atomic<std::int32_t> Progress{0};

  // After ThreadFinishedCalc: how the run ended; on failure (CalcSuccesFull false) the message.
  TGenerationEnd End() const { return end_; }
  const std::string& Message() const { return message_; }

 protected:
  void CalcSingleFile() override;

 private:
  TGenerationConfig config_;
  TRandomGenerator generator_;
  std::tm now_;
  TGenerationEnd end_ = TGenerationEnd::Finished;
  std::string message_;
};
