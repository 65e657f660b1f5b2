#pragma once
// A prompt for form tests: the tests' scripted prompt, installed as the controls' prompt while it
// lives, so that no box is shown.
#include "testing/scripted_prompt.h"
#include "ui/forms/ui_prompt.h"

struct TRecordingPrompt : TScriptedPrompt {
  TRecordingPrompt() { SetUiPrompt(this); }
  explicit TRecordingPrompt(TPromptAnswer answer) : TScriptedPrompt(answer) { SetUiPrompt(this); }
  ~TRecordingPrompt() override { SetUiPrompt(nullptr); }
  TRecordingPrompt(const TRecordingPrompt&) = delete;
  TRecordingPrompt& operator=(const TRecordingPrompt&) = delete;
};
