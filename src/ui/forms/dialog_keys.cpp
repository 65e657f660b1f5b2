/*
 * Filters the key presses that reach a dialog and turns a plain Enter into a Tab before the dialog
 * can press its default button. The filter is a child of the dialog and is freed with it.
 */
#include "ui/forms/dialog_keys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

class TEnterMovesFocus : public QObject {
 public:
  explicit TEnterMovesFocus(QDialog* Dialog) : QObject(Dialog), dialog_(Dialog) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != dialog_ || Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Enter with Shift, Ctrl
    // or Alt passes through.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QWidget* focus = dialog_->focusWidget();
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) return false;
    // A Tab sent to the dialog moves the focus the way the user's Tab does.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // This Tab comes back through the filter, fails the key test above and goes on to the dialog,
    // so there is no loop.
    QApplication::sendEvent(dialog_, &tab);
    return true;
  }

 private:
  QDialog* dialog_;
};

}  // namespace

void MoveFocusOnEnter(QDialog* Dialog) { Dialog->installEventFilter(new TEnterMovesFocus(Dialog)); }
