#pragma once
// A prompt for form tests: records every message instead of showing a box.
#include <string>
#include <vector>

#include "ui/forms/ui_prompt.h"

struct TRecordingPrompt : TUserPrompt {
  std::vector<std::string> Messages;
  std::vector<TPromptKind> Kinds;
  TRecordingPrompt() { SetUiPrompt(this); }
  ~TRecordingPrompt() override { SetUiPrompt(nullptr); }
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons) override {
    Messages.push_back(message);
    Kinds.push_back(kind);
    return TPromptAnswer::OK;
  }
};
