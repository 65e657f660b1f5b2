/*
 * Keeps the program's one help hook and sends requests from code or from F1 through it.
 */
#include "ui/forms/help_host.h"

#include <QKeySequence>
#include <QShortcut>
#include <utility>

THelpHook& HelpHook() {
  static THelpHook hook;
  return hook;
}

bool ShowHelp(QWidget* Caller, const std::string& Page) {
  if (!HelpHook()) return false;
  HelpHook()(Caller, Page);
  return true;
}

QShortcut* AddHelpKey(QWidget* Window, std::string Page) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), Window);
  key->setObjectName("ShortcutHelp");
  // The hook is looked up at each key press, so a viewer installed later is used.
  QObject::connect(key, &QShortcut::activated, Window,
                   [Window, Page = std::move(Page)] { ShowHelp(Window, Page); });
  return key;
}
