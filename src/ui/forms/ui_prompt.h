#pragma once
// The message boxes of the shared controls go through one TUserPrompt: by default a QMessageBox;
// tests install their own to read the messages.
#include <QString>
#include <functional>
#include <string>

#include "types/user_prompt.h"

// The prompt the controls use; never null.
TUserPrompt& UiPrompt();
// Installs a prompt (nullptr restores the message boxes). The caller keeps ownership.
void SetUiPrompt(TUserPrompt* prompt);

// A question that holds only while Holds() is true: asked as UiPrompt() asks, and closed
// unanswered (Cancel) once Holds() has turned false. Holds() is checked every 100 ms and before
// every box of QuestionClosingPrompt(), so that a box that follows from the question's cause
// passing (a test that ended) does not open on top of it. Not asked at all (Cancel) when Holds()
// is false already.
TPromptAnswer AskWhile(const std::string& message, TPromptKind kind, TPromptButtons buttons,
                       std::function<bool()> Holds);
// UiPrompt(), closing first every AskWhile question whose cause has passed.
TUserPrompt& QuestionClosingPrompt();

class QWidget;
// The window a box or dialog raised without a widget of its own belongs to: the modal dialog
// in front (the only one the user can reach), else the active window, else none. A box needs
// its dialog as parent so that the window manager keeps it on top of that dialog, also of one
// that stays on top of the other windows. The modal dialog comes first because the active
// window lags behind: right after a file dialog closes the window manager may not yet have
// given the focus back to the dialog under it.
QWidget* PromptParent();

// The core's texts use CR as line break; the boxes and hints show them as line breaks.
QString DisplayText(const std::string& text);

void ShowWarningMessage(const std::string& text);
void ShowErrorMessage(const std::string& text);
