#include "ui/forms/ui_prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <vector>

#include "ui/forms/raised_windows_test_support.h"

using marelog::testing::RaisedWindows;

namespace {

struct TParentCase {
  const char* Name;
  int ModalDialogs;  // modal dialogs open, each over the one before
  int Focus;         // the window holding the focus: -1 none, 0 the main window, k dialog k
  int Owner;         // the window the box must belong to: -1 none, 0 the main window, k dialog k
};

}  // namespace

// The program's boxes raised by code without a widget of its own (the core's questions, the
// validators) go to the modal dialog in front, wherever the window manager has put the focus;
// without a modal dialog, to the active window.
TEST(UiPrompt, BoxesBelongToTheModalDialogInFront) {
  const TParentCase cases[] = {
      {"modal dialog, focus still nowhere after a file dialog", 1, -1, 1},
      {"modal dialog, focus handed to the main window", 1, 0, 1},
      {"modal dialog with the focus", 1, 1, 1},
      {"dialog opened from a dialog", 2, 1, 2},
      {"no dialog: the active window", 0, 0, 0},
      {"no dialog, no active window: a box of its own", 0, -1, -1},
  };
  SetUiPrompt(nullptr);
  for (const TParentCase& c : cases) {
    QWidget mainWindow;
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    std::vector<QWidget*> windows{&mainWindow};
    for (int k = 0; k < c.ModalDialogs; ++k) {
      auto* dialog = new QDialog(windows.back());  // owned by the window it comes from
      dialog->setModal(true);
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      windows.push_back(dialog);
    }
    QWidget* focus = c.Focus < 0 ? nullptr : windows[static_cast<std::size_t>(c.Focus)];
    QApplication::setActiveWindow(focus);
    ASSERT_EQ(QApplication::activeWindow(), focus) << c.Name;
    const auto raised =
        RaisedWindows([] { UiPrompt().Tell("A message\rin two lines", TPromptKind::Warning); });
    ASSERT_EQ(raised.size(), 1u) << c.Name;
    EXPECT_EQ(raised[0].Text, "A message\nin two lines");
    EXPECT_EQ(raised[0].Parent, c.Owner < 0 ? nullptr : windows[static_cast<std::size_t>(c.Owner)])
        << c.Name;
  }
}

// A box whose dialog goes away while the box is open (a dialog that frees itself) is gone with
// it: a question counts as cancelled, never as a Yes.
TEST(UiPrompt, QuestionOverADialogThatGoesAway) {
  SetUiPrompt(nullptr);
  QWidget mainWindow;
  mainWindow.show();
  auto* dialog = new QDialog(&mainWindow);
  dialog->setModal(true);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QPointer<QDialog> guard(dialog);
  QTimer::singleShot(50, &mainWindow, [dialog] { dialog->deleteLater(); });
  EXPECT_EQ(UiPrompt().Ask("Replace the file?", TPromptKind::Confirmation, TPromptButtons::YesNo),
            TPromptAnswer::Cancel);
  EXPECT_TRUE(guard.isNull());
}
