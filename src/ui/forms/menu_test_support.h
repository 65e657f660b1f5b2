#pragma once
// Reading pop-up menus in form tests.
#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

// The captions of the menu's items, separators left out.
inline std::vector<std::string> Captions(QMenu* m) {
  std::vector<std::string> out;
  for (QAction* a : m->actions())
    if (!a->isSeparator()) out.push_back(a->text().toStdString());
  return out;
}

// The item with this caption, or null.
inline QAction* Item(QMenu* m, const char* caption) {
  for (QAction* a : m->actions())
    if (a->text() == caption) return a;
  return nullptr;
}
