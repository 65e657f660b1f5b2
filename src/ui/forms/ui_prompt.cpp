/*
 * Shows questions and messages as modal message boxes, unless another prompt is installed.
 * UiPrompt() makes that choice on every call, so a newly installed prompt counts from the next
 * question on. AskWhile() lists its open box with its condition; a timer in the box and
 * QuestionClosingPrompt() both go through this list and cancel the boxes whose condition has
 * turned false. The list and the prompts are shared statics without a lock, and widgets require
 * the GUI thread, so the calls belong there.
 */
#include "ui/forms/ui_prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// The AskWhile boxes open now, with the condition under which each holds.
struct THeldQuestion {
  // Turns null when the box is destroyed, so an entry that outlives its box is skipped.
  QPointer<QMessageBox> Box;
  std::function<bool()> Holds;
};
std::vector<THeldQuestion>& HeldQuestions() {
  static std::vector<THeldQuestion> open;
  return open;
}

// Closes, unanswered, every held question whose condition no longer holds.
void CloseQuestionsThatPassed() {
  // A copy: closing a box may run code that opens or ends another.
  const std::vector<THeldQuestion> open = HeldQuestions();
  // done() makes the exec() in AskBox return Cancel; a box already hidden has its answer and keeps
  // it.
  for (const THeldQuestion& q : open)
    if (q.Box && q.Box->isVisible() && !q.Holds()) q.Box->done(QMessageBox::Cancel);
}

class TMessageBoxPrompt : public TUserPrompt {
 public:
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons buttons) override {
    return AskBox(message, kind, buttons, nullptr);
  }
  // An empty Holds means a plain question, with neither list entry nor timer.
  TPromptAnswer AskBox(const std::string& message, TPromptKind kind, TPromptButtons buttons,
                       const std::function<bool()>& Holds) {
    // On the heap: the active window that parents the box may go while the box is open (a
    // dialog that frees itself on close), taking its children with it.
    QPointer<QMessageBox> owned = new QMessageBox(PromptParent());
    QMessageBox& box = *owned;
    box.setText(DisplayText(message));
    box.setWindowTitle(QApplication::applicationName());
    switch (kind) {
      case TPromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
      case TPromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
      case TPromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
      case TPromptKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
      case TPromptButtons::OK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
      case TPromptButtons::OKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case TPromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      case TPromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (Holds) {
      HeldQuestions().push_back({owned, Holds});
      // As a child of the box the timer ends with it. Each tick checks all listed questions, not
      // just this one.
      auto* check = new QTimer(&box);
      QObject::connect(check, &QTimer::timeout, &box, CloseQuestionsThatPassed);
      check->start(100);
    }
    // Runs a nested event loop in which the box may be destroyed; afterwards only the guarded
    // pointer may be consulted, not the reference.
    const int result = box.exec();
    if (Holds) {
      // Also drops entries whose box went with its parent, as their pointers are null.
      std::erase_if(HeldQuestions(),
                    [&](const THeldQuestion& q) { return q.Box.isNull() || q.Box == owned; });
    }
    if (owned.isNull()) {
      // Gone with its parent before an answer: an OK box is read; a question is not answered.
      return buttons == TPromptButtons::OK ? TPromptAnswer::OK : TPromptAnswer::Cancel;
    }
    delete owned.data();
    switch (result) {
      case QMessageBox::Cancel:
        return TPromptAnswer::Cancel;
      case QMessageBox::Yes:
        return TPromptAnswer::Yes;
      case QMessageBox::No:
        return TPromptAnswer::No;
      default:
        return TPromptAnswer::OK;
    }
  }
};

// Returns the pointer by reference so that SetUiPrompt() can replace it; null stands for the
// message boxes.
TUserPrompt*& Installed() {
  static TUserPrompt* prompt = nullptr;
  return prompt;
}

TMessageBoxPrompt& Boxes() {
  static TMessageBoxPrompt boxes;
  return boxes;
}

class TQuestionClosingPrompt : public TUserPrompt {
 public:
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons buttons) override {
    // This only hides the outdated box and ends its loop. When this call comes from within that
    // loop, its AskBox returns after the new question has been answered.
    CloseQuestionsThatPassed();
    return UiPrompt().Ask(message, kind, buttons);
  }
};

}  // namespace

TPromptAnswer AskWhile(const std::string& message, TPromptKind kind, TPromptButtons buttons,
                       std::function<bool()> Holds) {
  if (!Holds()) return TPromptAnswer::Cancel;
  // An installed prompt is asked directly: Holds is not checked again while it answers.
  if (TUserPrompt* p = Installed()) return p->Ask(message, kind, buttons);
  return Boxes().AskBox(message, kind, buttons, Holds);
}

TUserPrompt& QuestionClosingPrompt() {
  static TQuestionClosingPrompt prompt;
  return prompt;
}

QWidget* PromptParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

TUserPrompt& UiPrompt() {
  TUserPrompt* p = Installed();
  return p ? *p : Boxes();
}

void SetUiPrompt(TUserPrompt* prompt) { Installed() = prompt; }

QString DisplayText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // CR LF goes first; replacing single CRs before it would turn each pair into two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

void ShowWarningMessage(const std::string& text) { UiPrompt().Tell(text, TPromptKind::Warning); }
void ShowErrorMessage(const std::string& text) { UiPrompt().Tell(text, TPromptKind::Error); }
