// The shared window base: Enter and Escape, the start item on F5, the poll of a running worker
// and the growth that shows inputs made visible later.
#include "ui/forms/window_base.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "testing/qt_wait.h"

namespace {

class TTestWindow : public TWindowBase {
 public:
  TTestWindow() {
    auto* l = new QVBoxLayout(this);
    for (const char* name : {"EditFirst", "EditSecond"}) {
      auto* e = new QLineEdit(this);
      e->setObjectName(name);
      l->addWidget(e);
    }
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoNotes");
    l->addWidget(memo);
    auto* tall = new QWidget(this);
    tall->setObjectName("PanelLater");
    tall->setMinimumHeight(400);
    tall->hide();
    l->addWidget(tall);
    BuildRunMenu();
    QObject::connect(MainMenuStartCalculation, &QAction::triggered, [this] { ++Started; });
  }
  using TWindowBase::EnterMovesFocus;
  using TWindowBase::EscapeCloses;
  using TWindowBase::RunTimer;
  using TWindowBase::SetUpRunPoll;
  int Started = 0;
};

template <typename T>
T* Named(QWidget* w, const char* name) {
  return w->findChild<T*>(name);
}

// A window in a frame of a work area, as the main window shows it, with the focus in EditFirst.
struct TFramedWindow {
  QMdiArea area;
  TTestWindow* window = new TTestWindow;
  QPointer<QMdiSubWindow> frame = area.addSubWindow(window);
  TFramedWindow() {
    area.resize(800, 700);
    area.show();
    frame->show();
    area.setActiveSubWindow(frame);
    area.activateWindow();
    Named<QLineEdit>(window, "EditFirst")->setFocus();
    QApplication::processEvents();
  }
};

TEST(WindowBase, EnterMovesOnExceptInAMultiLineText) {
  TFramedWindow w;
  auto* first = Named<QLineEdit>(w.window, "EditFirst");
  auto* second = Named<QLineEdit>(w.window, "EditSecond");
  auto* memo = Named<QPlainTextEdit>(w.window, "MemoNotes");
  ASSERT_TRUE(first && second && memo);
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  QTest::keyClick(second, Qt::Key_Enter);
  EXPECT_TRUE(memo->hasFocus());
  // In the memo Enter starts a new line; the focus stays.
  QTest::keyClicks(memo, "a");
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "b");
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->toPlainText(), "a\nb");
  // A window that does not take Enter leaves the focus where it is.
  w.window->EnterMovesFocus = false;
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(first->hasFocus());
}

TEST(WindowBase, EscapeClosesTheFrameUnlessTheWindowKeepsIt) {
  {
    TFramedWindow w;
    w.window->EscapeCloses = false;
    QTest::keyClick(Named<QLineEdit>(w.window, "EditFirst"), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(w.frame);
    EXPECT_TRUE(w.frame->isVisible());
  }
  TFramedWindow w;
  QTest::keyClick(Named<QLineEdit>(w.window, "EditFirst"), Qt::Key_Escape);
  QApplication::processEvents();
  // The frame closed (it is hidden, or gone with the window).
  EXPECT_TRUE(!w.frame || !w.frame->isVisible());
}

TEST(WindowBase, TheStartItemIsNamedOnF5AndActsAsTheWindowsKey) {
  TTestWindow window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
  auto* start = window.findChild<QAction*>("MainMenuStartCalculation");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(window.findChild<QMenu*>("Run1"), nullptr);
  EXPECT_EQ(window.Run1->title(), "&Calculation");
  EXPECT_EQ(start->text(), "&Start Calculation");
  auto* edit = Named<QLineEdit>(&window, "EditSecond");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F5);
  EXPECT_EQ(window.Started, 1);
}

TEST(WindowBase, ThePollRunsWhileItsTimerRunsAndStopsWithIt) {
  TTestWindow window;
  int polls = 0;
  window.SetUpRunPoll([&] {
    if (++polls == 3) window.RunTimer.stop();
  });
  EXPECT_EQ(window.RunTimer.interval(), kRunPollIntervalMs);
  window.RunTimer.start();
  EXPECT_TRUE(marelog::testing::QtWaitUntil([&] { return !window.RunTimer.isActive(); },
                                            "the run timer to stop"));
  EXPECT_EQ(polls, 3);
}

TEST(WindowBase, AWindowGrowsToShowInputsShownLaterAndNeverShrinks) {
  TFramedWindow w;
  w.frame->resize(w.frame->minimumSizeHint());
  QApplication::processEvents();
  const int before = w.window->height();
  Named<QWidget>(w.window, "PanelLater")->show();
  w.window->GrowToShowInputs();
  QApplication::processEvents();
  EXPECT_GE(w.window->height(), w.window->minimumSizeHint().height());
  EXPECT_GT(w.window->height(), before + 300);
  // Already large enough: the size stays.
  w.frame->resize(700, 650);
  QApplication::processEvents();
  const QSize large = w.frame->size();
  w.window->GrowToShowInputs();
  EXPECT_EQ(w.frame->size(), large);
}

}  // namespace
