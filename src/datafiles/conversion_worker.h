#pragma once
// The conversion run of the Data File Conversion window in a worker thread, so that the window
// keeps answering while large files are read, written and zipped. The owner polls it (status
// text, progress, questions), answers its messages and picks its result when it has finished.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "datafiles/conversion_project.h"
#include "datafiles/data_file_conversion.h"
#include "types/main_settings.h"
#include "types/user_prompt.h"
#include "types/worker_thread.h"

// A message of the run that waits for the owner's answer.
struct TConversionQuestion {
  std::string Message;
  TPromptKind Kind = TPromptKind::Information;
  TPromptButtons Buttons = TPromptButtons::OK;
};

class TConversionWorker : public TWorkerThread {
 public:
  // The worker runs over its own copies of the window's state and the settings.
  TConversionWorker(TDataFileConversionState State, TConversionOutput Output,
                    std::string OutputFolder, TMainSettings Settings);

  // Owner side, between Start and the pick.
  std::int32_t TotalProgress() const { return FTotalProgress.load(); }  // 0 ... 100
  double FileProgress() const { return FFileProgress.load(); }          // 0 ... 1
  // The message the run waits on, if any; the owner shows it and calls Answer. The run goes on
  // without an answer only when it is stopped or given up.
  std::optional<TConversionQuestion> PendingQuestion() const;
  void Answer(TPromptAnswer answer);

  // After IsFinished: the run's result and the state with its completed channel tables.
  void PickResultsFromThread(TConversionRunResult& Result, TDataFileConversionState& State);

 protected:
  void CalcSingleFile() override;

 private:
  class TWaitingPrompt : public TUserPrompt {
   public:
    explicit TWaitingPrompt(TConversionWorker& owner) : FOwner(owner) {}
    TPromptAnswer Ask(const std::string& message, TPromptKind kind,
                      TPromptButtons buttons) override;

   private:
    TConversionWorker& FOwner;
  };

  TDataFileConversionState FState;
  TConversionOutput FOutput;
  std::string FOutputFolder;
  TMainSettings FSettings;
  TConversionRunResult FResult;
  std::atomic<std::int32_t> FTotalProgress{0};
  std::atomic<double> FFileProgress{0.0};
  mutable std::mutex FQuestionMutex;
  std::optional<TConversionQuestion> FQuestion;
  std::optional<TPromptAnswer> FAnswer;
};
