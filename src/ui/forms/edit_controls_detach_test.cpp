// A form destroyed while one of its edits has the focus: without DetachEditExits the edit's exit
// handler runs during the destruction, after the form's own part (or its window's) is gone; with
// it, none runs, and the handlers still run while the form lives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "ui/forms/add_distribution_dialog.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/dying_form_test_support.h"
#include "ui/forms/edit_controls.h"

namespace {

// What the exit handlers saw. The handlers below use only this record (never the form), so that
// the runs a form without the detaching makes can be counted without a use of a destroyed object.
struct TExitLog {
  int Exits = 0;
  int ExitsWhileDying = 0;  // while the form or its owner window is being destroyed
  bool Dying = false;
};

// A form as the program's forms are: checks bound to its line edit's and spin box's exits, with
// the form as the connections' context. A dialog is a window of its own; otherwise the form sits
// inside its owner, as a component's form sits in its component window.
class TExitForm : public QWidget {
 public:
  TExitForm(QWidget* Owner, bool Dialog, TExitLog& Log, bool Detach)
      : QWidget(Owner, Dialog ? Qt::Dialog : Qt::Widget), log_(Log), detach_(Detach) {
    auto* l = new QVBoxLayout(this);
    Edit = new QLineEdit(this);
    Spin = new QDoubleSpinBox(this);
    Other = new QLineEdit(this);
    l->addWidget(Edit);
    l->addWidget(Spin);
    l->addWidget(Other);
    const auto exit = [log = &Log] {
      ++log->Exits;
      if (log->Dying) ++log->ExitsWhileDying;
    };
    connect(Edit, &QLineEdit::editingFinished, this, exit);
    connect(Spin, &QAbstractSpinBox::editingFinished, this, exit);
  }
  ~TExitForm() override {
    if (detach_) DetachEditExits(this);
    log_.Dying = true;
  }

  QLineEdit* Edit;
  QDoubleSpinBox* Spin;
  QLineEdit* Other;

 private:
  TExitLog& log_;
  bool detach_;
};

// The window a form belongs to (a component window, the main window).
class TExitOwner : public QWidget {
 public:
  TExitOwner(TExitLog& Log, bool Detach) : log_(Log), detach_(Detach) { new QVBoxLayout(this); }
  ~TExitOwner() override {
    if (detach_) DetachEditExits(this);
    log_.Dying = true;
  }

 private:
  TExitLog& log_;
  bool detach_;
};

// Shows the window that holds the form, makes it the active one, focuses Control and types into
// it (an edit reports the end of its editing only when its text was changed).
void TypeInto(QWidget* Control) {
  QWidget* window = Control->window();
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
  Control->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Control);
  QTest::keyClicks(Control, "1");
}

TEST(EditControlsDetach, NoExitRunsWhileTheFormIsDestroyed) {
  enum TDelete { Form, Owner };
  struct TCase {
    const char* Name;
    bool Dialog;  // the form is a window of its own
    TDelete Delete;
    bool Spin;           // the spin box has the focus (else the line edit)
    bool FormDetaches;   // the form's destructor calls DetachEditExits
    bool OwnerDetaches;  // the owner window's destructor calls it
    int ExitsWhileDying;
  };
  const TCase cases[] = {
      {"dialog deleted", true, Form, false, false, false, 1},
      {"dialog deleted, detached", true, Form, false, true, false, 0},
      {"dialog deleted with its owner", true, Owner, false, false, false, 1},
      {"dialog deleted with its owner, detached", true, Owner, false, true, false, 0},
      {"spin box, dialog deleted", true, Form, true, false, false, 1},
      {"spin box, dialog deleted, detached", true, Form, true, true, false, 0},
      // The window's own destruction takes the focus before it deletes the form inside: only
      // the window detaching keeps the check from running. (Such a form deleted on its own
      // loses the focus only in its edit's destructor, which runs no check.)
      {"form inside its owner window, the window deleted", false, Owner, false, false, false, 1},
      {"form inside its owner window, the window deleted, the form detached", false, Owner, false,
       true, false, 1},
      {"form inside its owner window, the window deleted, the window detached", false, Owner, false,
       false, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExitLog log;
    auto* owner = new TExitOwner(log, c.OwnerDetaches);
    owner->show();
    auto* form = new TExitForm(owner, c.Dialog, log, c.FormDetaches);
    if (!c.Dialog) owner->layout()->addWidget(form);
    form->show();
    TypeInto(c.Spin ? static_cast<QWidget*>(form->Spin) : form->Edit);
    EXPECT_EQ(log.Exits, 0);
    if (c.Delete == Form) delete form;
    delete owner;
    EXPECT_TRUE(log.Dying);
    EXPECT_EQ(log.ExitsWhileDying, c.ExitsWhileDying);
  }
}

// The detaching changes nothing while the form lives: leaving an edit runs its check.
TEST(EditControlsDetach, ExitsRunWhileTheFormLives) {
  TExitLog log;
  auto* owner = new TExitOwner(log, true);
  owner->show();
  QPointer<TExitForm> form = new TExitForm(owner, true, log, true);
  TypeInto(form->Edit);
  form->Other->setFocus();
  EXPECT_EQ(log.Exits, 1);
  TypeInto(form->Spin);
  form->Other->setFocus();
  EXPECT_EQ(log.Exits, 2) << "the spin box's exit";
  TypeInto(form->Edit);
  delete owner;
  EXPECT_FALSE(form);
  EXPECT_EQ(log.Exits, 2);
  EXPECT_EQ(log.ExitsWhileDying, 0);
}

// The shared dialogs of the components, deleted as their owner windows delete them.
TEST(EditControlsDetach, SharedDialogsDeletedWithAFocusedEditRunNoCheck) {
  // The owner the wave height distribution dialog reads when it is shown: no results yet.
  struct TNoDistributions : TDistributionOwner {
    TDistributionEntry DistributionEntry() const override { return {}; }
    bool DistributionHeights(std::int32_t, double&, double&) const override { return false; }
    std::int32_t DistributionXAxis() const override { return 0; }
    TChartSeries* DistributionSeries(std::int32_t) override { return nullptr; }
    void DistributionSeriesChanged() override {}
  } distributions;
  const TDyingFormCase cases[] = {
      {"Add Wave Height Distribution",
       [&](QWidget* o) {
         auto* f = new TFormAddWaveHeightDistributionFunction(&distributions, o);
         return TDyingForm{f, f->EditWaterDepth};
       }},
      {"Add Standard Spectrum",
       [](QWidget* o) {
         auto* f = new TFormAddStandardSpectrum(o);
         f->ComboBoxSpecType->setCurrentIndex(0);
         f->ComboBoxSpecTypeChange();
         return TDyingForm{f, f->EditU};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
