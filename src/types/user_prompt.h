#pragma once
// How the core asks the user a question or tells a message without knowing about windows:
// forms answer with a message box, the console mode prints and takes the default, tests script.
#include <string>

enum class TPromptKind { Information, Warning, Error, Confirmation };
enum class TPromptButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class TPromptAnswer { OK, Cancel, Yes, No };

class TUserPrompt {
 public:
  virtual ~TUserPrompt() = default;
  virtual TPromptAnswer Ask(const std::string& message, TPromptKind kind,
                            TPromptButtons buttons) = 0;
  void Tell(const std::string& message, TPromptKind kind) {
    Ask(message, kind, TPromptButtons::OK);
  }
};
