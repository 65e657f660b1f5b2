#pragma once
// The prompt of the tests: records every message with its kind and buttons, and answers from a
// script instead of asking anyone.
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "types/user_prompt.h"

class TScriptedPrompt : public TUserPrompt {
 public:
  TScriptedPrompt() = default;
  explicit TScriptedPrompt(TPromptAnswer answer) : Answer(answer) {}

  // Answers are taken in turn, one a message (a message with only OK takes one too). Once they
  // are used up, a message with only OK gets OK and every question gets Answer; a declining
  // Answer takes the form the buttons offer (No in a Yes/No question, Cancel in OK/Cancel).
  std::deque<TPromptAnswer> Answers;
  TPromptAnswer Answer = TPromptAnswer::OK;

  std::vector<std::string> Messages;
  std::vector<TPromptKind> Kinds;
  std::vector<TPromptButtons> Buttons;

  // Messages may come from a worker thread.
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons buttons) override {
    const std::lock_guard lock(mutex_);
    Messages.push_back(message);
    Kinds.push_back(kind);
    Buttons.push_back(buttons);
    if (!Answers.empty()) {
      const TPromptAnswer a = Answers.front();
      Answers.pop_front();
      return a;
    }
    if (buttons == TPromptButtons::OK) return TPromptAnswer::OK;
    if (Answer == TPromptAnswer::Cancel && buttons == TPromptButtons::YesNo)
      return TPromptAnswer::No;
    if (Answer == TPromptAnswer::No && buttons == TPromptButtons::OKCancel)
      return TPromptAnswer::Cancel;
    return Answer;
  }

  // True when a message holds Part.
  bool Saw(const std::string& part) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(Messages.begin(), Messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
  }
  int Count(TPromptKind kind) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(Kinds.begin(), Kinds.end(), kind));
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    Messages.clear();
    Kinds.clear();
    Buttons.clear();
  }

 private:
  mutable std::mutex mutex_;
};
