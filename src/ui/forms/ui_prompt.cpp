#include "ui/forms/ui_prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

class TMessageBoxPrompt : public TUserPrompt {
 public:
  TPromptAnswer Ask(const std::string& message, TPromptKind kind, TPromptButtons buttons) override {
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
    const int result = box.exec();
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

TUserPrompt*& Installed() {
  static TUserPrompt* prompt = nullptr;
  return prompt;
}

}  // namespace

QWidget* PromptParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

TUserPrompt& UiPrompt() {
  static TMessageBoxPrompt boxes;
  TUserPrompt* p = Installed();
  return p ? *p : boxes;
}

void SetUiPrompt(TUserPrompt* prompt) { Installed() = prompt; }

QString DisplayText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

void ShowWarningMessage(const std::string& text) { UiPrompt().Tell(text, TPromptKind::Warning); }
void ShowErrorMessage(const std::string& text) { UiPrompt().Tell(text, TPromptKind::Error); }
