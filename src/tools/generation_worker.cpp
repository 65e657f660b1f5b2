/*
 * Carries one generation run on a worker thread: an adapter turns the run's status, progress and
 * stop questions into the worker's shared state, and the outcome is kept for the owner to read
 * afterwards.
 */
#include "tools/generation_worker.h"

#include <exception>
#include <utility>

namespace {

class TWorkerFeedback : public TGenerationFeedback {
 public:
  TWorkerFeedback(TGenerationWorker& w, std::atomic<bool>& stop, std::atomic<bool>& terminated)
      : worker_(w), stop_(stop), terminated_(terminated) {}
  void Status(const std::string& Text) override { worker_.SetJob(Text); }
  void Progress(std::int32_t Percent) override { worker_.Progress.store(Percent); }
  // Either flag stops the run, and it takes effect at the run's next checkpoint.
  bool StopRequested() override { return stop_.load() || terminated_.load(); }

 private:
  TGenerationWorker& worker_;
  std::atomic<bool>& stop_;
  std::atomic<bool>& terminated_;
};

}  // namespace

TGenerationWorker::TGenerationWorker(TGenerationConfig Config, std::uint32_t Seed,
                                     const std::tm& Now)
    : config_(std::move(Config)), generator_(Seed), now_(Now) {}

TGenerationWorker::~TGenerationWorker() = default;

void TGenerationWorker::CalcSingleFile() {
  TWorkerFeedback feedback(*this, StopWhenPossible, Terminated);
  try {
    const TGenerationOutcome outcome = RunGeneration(config_, generator_, now_, feedback);
    // A stopped or aborted run still sets CalcSuccesFull, since failure here means an exception.
    // End() tells these cases apart and is meaningful only when the flag is true.
    end_ = outcome.End;
    message_ = outcome.Message;
    CalcSuccesFull.store(true);
  } catch (const std::exception& e) {
    message_ = e.what();
    CalcSuccesFull.store(false);
  }
}
