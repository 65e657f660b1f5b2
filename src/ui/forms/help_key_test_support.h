#pragma once
// F1 in a dialog as a user presses it, with the help opener replaced by a recorder: what the
// help was asked to show and for which window.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <string>

#include "ui/forms/help_host.h"

struct THelpRequest {
  QWidget* Caller = nullptr;
  std::string Page;  // "file.html#place"
  int Count = 0;     // requests made by the one key press
};

// Shows Dialog, makes it the active window and presses F1 in its focused control (in the dialog
// itself when none has the focus); the dialog is hidden again afterwards, as exec leaves it, so
// that its edits are left while it still exists.
inline THelpRequest PressF1In(QDialog* Dialog) {
  THelpRequest r;
  HelpHook() = [&r](QWidget* Caller, const std::string& Page) {
    r.Caller = Caller;
    r.Page = Page;
    ++r.Count;
  };
  Dialog->show();
  Dialog->activateWindow();
  QApplication::setActiveWindow(Dialog);
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != Dialog) target = Dialog;
  QTest::keyClick(target, Qt::Key_F1);
  Dialog->hide();
  HelpHook() = nullptr;
  return r;
}
