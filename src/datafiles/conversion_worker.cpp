/*
 * Runs the conversion in a worker thread on its own copies of the state and settings. Progress
 * goes out through atomics, while a question and its answer pass through FQuestion and FAnswer
 * under FQuestionMutex: Ask posts the question and polls, the owner fetches it with
 * PendingQuestion and replies with Answer. The result is picked after the run has ended.
 */
#include "datafiles/conversion_worker.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {
// A question waits for its answer at most this long (then the run takes the default answer).
constexpr int kQuestionWaitSteps = 24 * 3600 * 20;  // 24 h in steps of 50 ms

TPromptAnswer DefaultAnswer(TPromptButtons buttons) {
  switch (buttons) {
    case TPromptButtons::OK:
      return TPromptAnswer::OK;
    case TPromptButtons::YesNo:
      return TPromptAnswer::No;
    default:
      return TPromptAnswer::Cancel;
  }
}
}  // namespace

TConversionWorker::TConversionWorker(TDataFileConversionState State, TConversionOutput Output,
                                     std::string OutputFolder, TMainSettings Settings)
    : FState(std::move(State)),
      FOutput(Output),
      FOutputFolder(std::move(OutputFolder)),
      FSettings(std::move(Settings)) {}

std::optional<TConversionQuestion> TConversionWorker::PendingQuestion() const {
  std::lock_guard<std::mutex> lock(FQuestionMutex);
  // An answered question is hidden at once, so the owner does not show it again during the up to
  // 50 ms before Ask notices the answer.
  if (FAnswer) return std::nullopt;
  return FQuestion;
}

void TConversionWorker::Answer(TPromptAnswer answer) {
  std::lock_guard<std::mutex> lock(FQuestionMutex);
  if (FQuestion) FAnswer = answer;
}

TPromptAnswer TConversionWorker::TWaitingPrompt::Ask(const std::string& message, TPromptKind kind,
                                                     TPromptButtons buttons) {
  {
    std::lock_guard<std::mutex> lock(FOwner.FQuestionMutex);
    FOwner.FQuestion = TConversionQuestion{message, kind, buttons};
    FOwner.FAnswer.reset();
  }
  TPromptAnswer answer = DefaultAnswer(buttons);
  for (int step = 0; step < kQuestionWaitSteps; ++step) {
    {
      std::lock_guard<std::mutex> lock(FOwner.FQuestionMutex);
      if (FOwner.FAnswer) {
        answer = *FOwner.FAnswer;
        break;
      }
    }
    // Tested after FAnswer, so an answer already given wins over a stop; otherwise the default
    // answer applies. The lock is released before the sleep, or Answer would have to wait.
    if (FOwner.Terminated.load() || FOwner.StopWhenPossible.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::lock_guard<std::mutex> lock(FOwner.FQuestionMutex);
  FOwner.FQuestion.reset();
  FOwner.FAnswer.reset();
  return answer;
}

void TConversionWorker::CalcSingleFile() {
  TWaitingPrompt prompt(*this);
  TConversionCallbacks callbacks;
  callbacks.Status = [this](const std::string& text) { SetJob(text); };
  callbacks.TotalProgress = [this](std::int32_t p) { FTotalProgress.store(p); };
  callbacks.FileProgress = &FFileProgress;
  callbacks.Stop = &StopWhenPossible;
  FResult = RunDataFileConversion(FState, FOutput, FOutputFolder, FSettings, prompt, callbacks);
  CalcSuccesFull.store(FResult.Completed);
}

// FResult and FState are read without a lock, hence the call only after the thread has finished.
void TConversionWorker::PickResultsFromThread(TConversionRunResult& Result,
                                              TDataFileConversionState& State) {
  Result = FResult;
  State = FState;
}
