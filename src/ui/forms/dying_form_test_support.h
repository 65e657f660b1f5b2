#pragma once
// A form deleted while one of its edits has the focus, as closing its owner window or quitting
// the program with the form open does. A refused text typed into the edit shows its warning when
// the user leaves the edit while the form lives; typed again and left in the edit when the form is
// deleted, no check may run: the form's own part is gone by then (the sanitizer build stops at a
// member use of it, every build sees the warning the check would show).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <string>

#include "ui/forms/edit_controls.h"
#include "ui/forms/recording_prompt_test_support.h"

struct TDyingForm {
  QWidget* Form = nullptr;
  QLineEdit* Edit = nullptr;  // an edit of the form with an exit check
};

struct TDyingFormCase {
  const char* Name;
  // Makes the form with Owner (a shown window) as its parent, or as the parent of the window the
  // form belongs to.
  std::function<TDyingForm(QWidget* Owner)> Make;
  const char* Refused = "x";
  // False for a check that refuses silently (it clears a result or stores the text): only the
  // sanitizer build then sees a check run on the half-destroyed form.
  bool Warns = true;
  // The form is deleted only by the window that made it (it is no Qt child of it).
  bool OwnerDeletesIt = false;
};

namespace dying_form_detail {

// The window a form belongs to, as a component window or the main window is: it detaches the
// edits inside before it goes (its own destruction takes the focus before the form inside goes).
class TOwnerWindow : public QWidget {
 public:
  ~TOwnerWindow() override { DetachEditExits(this); }
};

// Puts the focus into Edit in its active window and types Text in place of what it shows; the
// pages that hold the edit (of tab controls) are shown first.
inline void TypeInto(QLineEdit* Edit, const char* Text) {
  for (QWidget* w = Edit; !w->isWindow(); w = w->parentWidget())
    if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget())) pages->setCurrentWidget(w);
  QWidget* window = Edit->window();
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
  for (const QWidget* w = Edit; w; w = w->isWindow() ? nullptr : w->parentWidget())
    ASSERT_FALSE(w->isHidden()) << w->metaObject()->className() << " "
                                << w->objectName().toStdString() << " is hidden";
  ASSERT_TRUE(Edit->isEnabled());
  Edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Edit);
  Edit->clear();
  QTest::keyClicks(Edit, Text);
}

// DeleteOwner: the owner window goes and takes the form with it; otherwise the form itself is
// deleted.
inline void DeleteWithFocusedEdit(const TDyingFormCase& Case, bool DeleteOwner) {
  TRecordingPrompt prompt;
  QPointer<QWidget> owner = new TOwnerWindow;
  owner->setWindowTitle("Owner");
  owner->show();
  const TDyingForm made = Case.Make(owner);
  QPointer<QWidget> form = made.Form;
  ASSERT_TRUE(form && made.Edit);
  form->show();
  // While the form lives, leaving the edit runs its check.
  ASSERT_NO_FATAL_FAILURE(TypeInto(made.Edit, Case.Refused));
  made.Edit->clearFocus();
  if (Case.Warns)
    EXPECT_FALSE(prompt.Messages.empty())
        << "the exit check did not refuse '" << Case.Refused << "'";
  // Deleted with the focus in the edit: no check runs. The refused text is typed twice over,
  // so that a check that passes over a text it has already seen would run too.
  const std::string twice = std::string(Case.Refused) + Case.Refused;
  ASSERT_NO_FATAL_FAILURE(TypeInto(made.Edit, twice.c_str()));
  prompt.Clear();
  if (DeleteOwner)
    delete owner;
  else
    delete form;
  EXPECT_FALSE(form) << "the owner window's deletion did not take the form with it";
  EXPECT_TRUE(prompt.Messages.empty())
      << "a check ran while the form was destroyed: " << prompt.Messages.front();
  delete form;
  delete owner;
}

}  // namespace dying_form_detail

// The form deleted on its own (unless only its owner deletes it), then, made again, with its owner
// window.
inline void ExpectNoExitCheckWhileDying(const TDyingFormCase& Case) {
  SCOPED_TRACE(Case.Name);
  if (!Case.OwnerDeletesIt) {
    SCOPED_TRACE("the form deleted");
    dying_form_detail::DeleteWithFocusedEdit(Case, false);
  }
  {
    SCOPED_TRACE("its owner window deleted");
    dying_form_detail::DeleteWithFocusedEdit(Case, true);
  }
}
