/*
 * Gives form windows common key handling, a calculation menu, a worker poll and growth to fit
 * their layout. The constructor builds no menu and sets up no poll, so Run1 stays null until the
 * derived window calls BuildRunMenu.
 */
#include "ui/forms/window_base.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

#include "ui/forms/window_frame.h"

TWindowBase::TWindowBase(QWidget* parent) : QWidget(parent) {
  ExecDialog = [](QDialog* d) { d->exec(); };
}

TWindowBase::~TWindowBase() { RunTimer.stop(); }

int TWindowBase::ScaleDimension(int X) const {
  const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // Adding 48, half of 96, rounds to nearest for positive sizes: at 120 pixels per inch, 10 gives
  // 1248 / 96 = 13.
  return (X * ppi + 48) / 96;
}

void TWindowBase::BuildRunMenu(const QString& Title, const QString& Start) {
  Run1 = new QMenu(Title, this);
  Run1->setObjectName("Run1");
  MainMenuStartCalculation = Run1->addAction(Start);
  MainMenuStartCalculation->setObjectName("MainMenuStartCalculation");
  MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  addAction(MainMenuStartCalculation);
}

void TWindowBase::SetUpRunPoll(std::function<void()> Poll, int IntervalMs) {
  RunTimer.setInterval(IntervalMs);
  // Each call adds a connection, so a second Poll would run beside the first. The timer stays
  // stopped until the derived window starts it.
  connect(&RunTimer, &QTimer::timeout, this, [Poll = std::move(Poll)] { Poll(); });
}

QWidget* TWindowBase::ControlNamed(const char* Name) const {
  return Name ? findChild<QWidget*>(QString::fromUtf8(Name)) : nullptr;
}

void TWindowBase::keyPressEvent(QKeyEvent* event) {
  if (EnterMovesFocus && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    const QWidget* focus = QApplication::focusWidget();
    const bool multiLine =
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QTextEdit*>(focus);
    if (!multiLine) {
      focusNextChild();
      event->accept();
      return;
    }
  }
  if (EscapeCloses && event->key() == Qt::Key_Escape) {
    event->accept();
    CloseByEscape();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TWindowBase::CloseByEscape() { CloseWindowFrame(this); }

void TWindowBase::GrowToShowInputs() {
  // Without this the size hint could still leave out rows shown a moment ago.
  if (QLayout* l = layout()) l->activate();
  const QSize need = minimumSizeHint().expandedTo(minimumSize());
  const QSize missing(std::max(0, need.width() - width()), std::max(0, need.height() - height()));
  if (missing.isNull()) return;
  // The outermost widget that holds this window and is not the main window's work area: the
  // sub-window frame in the program, the window itself on its own.
  QWidget* frame = this;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (w->inherits("QMdiArea")) break;
    frame = w;
    if (w->inherits("QMdiSubWindow") || w->isWindow()) break;
  }
  // Adding the shortfall keeps the frame's borders: if the window lacks 120 pixels, a frame 340
  // high becomes 460.
  frame->resize(frame->size() + missing);
}
