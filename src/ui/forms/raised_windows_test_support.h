#pragma once
// Form tests of the boxes and dialogs a window raises: while an action runs, every modal window
// that opens on top of the ones already open is recorded (its class, text and parent) and
// closed, as a user would close it, so the action goes on.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace marelog::testing {

struct TRaisedWindow {
  std::string ClassName;
  std::string Text;       // a message box's text, else the window title
  const QWidget* Parent;  // parentWidget() while it was open (only compared)
};

// Runs Action with the message boxes of the program (no scripted prompt installed) and returns
// the modal windows it raised, in order. Each is closed with its default button (a box) or
// rejected (a dialog), after WhileOpen (when given) has worked in it.
inline std::vector<TRaisedWindow> RaisedWindows(
    const std::function<void()>& Action, const std::function<void(QWidget*)>& WhileOpen = {}) {
  std::vector<TRaisedWindow> raised;
  std::vector<QPointer<QWidget>> seen;
  if (QWidget* w = QApplication::activeModalWidget()) seen.emplace_back(w);
  // Every modal window already open stays out of the record.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isModal()) seen.emplace_back(w);
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    for (const auto& s : seen)
      if (s == w) return;
    seen.emplace_back(w);
    TRaisedWindow r{w->metaObject()->className(), w->windowTitle().toStdString(),
                    w->parentWidget()};
    const QPointer<QWidget> open(w);
    if (WhileOpen) WhileOpen(w);
    if (!open) {
      raised.push_back(r);
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      r.Text = box->text().toStdString();
      raised.push_back(r);
      if (QPushButton* b = box->defaultButton())
        b->click();
      else
        box->reject();
      return;
    }
    raised.push_back(r);
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  });
  timer.start();
  Action();
  return raised;
}

}  // namespace marelog::testing
