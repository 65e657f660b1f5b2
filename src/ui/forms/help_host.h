#pragma once
// The program's help as windows and dialogs reach it. The main window installs its viewer here;
// a dialog that is modal (and so blocks the main window) gets a viewer of its own that the user
// can read and scroll while the dialog stays open. Without a viewer installed nothing opens.
#include <functional>
#include <string>

class QShortcut;
class QWidget;

// Page: a help page's file name, optionally with "#place" (the place shown when the focused
// control of Caller's window names none of its own on that page).
using THelpHook = std::function<void(QWidget* Caller, const std::string& Page)>;
THelpHook& HelpHook();

// Shows the page through the hook; false when no viewer is installed.
bool ShowHelp(QWidget* Caller, const std::string& Page);

// F1 in Window (a dialog) shows Page ("file.html#place": the dialog's section of its component's
// page) through the hook; the focused control's own place on the page is taken when it has one.
QShortcut* AddHelpKey(QWidget* Window, std::string Page);
