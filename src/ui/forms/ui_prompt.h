#pragma once
// The message boxes of the shared controls go through one TUserPrompt: by default a QMessageBox;
// tests install their own to read the messages.
#include <QString>
#include <string>

#include "types/user_prompt.h"

// The prompt the controls use; never null.
TUserPrompt& UiPrompt();
// Installs a prompt (nullptr restores the message boxes). The caller keeps ownership.
void SetUiPrompt(TUserPrompt* prompt);

// The core's texts use CR as line break; the boxes and hints show them as line breaks.
QString DisplayText(const std::string& text);

void ShowWarningMessage(const std::string& text);
void ShowErrorMessage(const std::string& text);
