/*
 * Runs the dialog of a delayed start from its first showing to its close. The first show event
 * resets Wait and starts a timer that hides or shows the window as the active window changes. Both
 * buttons, and a close while still waiting, go through Answer, which records the choice and passes
 * it to OnAnswer. FormWaitForTriggerBeforeSamplingVisible marks the whole wait, not what is on
 * screen, so it stays true while the dialog is hidden.
 */
#include "acquisition/forms/form_wait_for_trigger.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormWaitForTriggerBeforeSampling::TFormWaitForTriggerBeforeSampling(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("FormWaitForTriggerBeforeSampling");
  setWindowTitle("Delayed Start...");
  setModal(false);
  Label1 = new QLabel(
      "Start sampling is configured to wait for start signal from external trigger. ", this);
  Label1->setObjectName("Label1");
  // The delayed start is set in Configure Boards & Channels, on its Delayed Start page.
  Label2 = new QLabel("To disable this go to Configure Boards & Channels -> Delayed Start.", this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel(
      "To reconfigure the trigger signal go to Configure Boards & Channels -> Delayed Start.",
      this);
  Label3->setObjectName("Label3");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  Button1 = new QPushButton("Start Now", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Cancel Sampling", this);
  Button2->setObjectName("Button2");

  auto* texts = new QVBoxLayout;
  texts->addWidget(Label1);
  texts->addWidget(Label2);
  texts->addWidget(Label3);
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);

  // Set up here but started by showEvent, so no tick comes before the wait begins.
  Timer1.setInterval(200);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Answer(1); });
  connect(Button2, &QPushButton::clicked, this, [this] { Answer(2); });
}

// Wait is stored before the callback runs, so OnAnswer already sees the new value. The dialog is
// not closed here.
void TFormWaitForTriggerBeforeSampling::Answer(std::int32_t W) {
  Wait = W;
  if (OnAnswer) OnAnswer(W);
}

void TFormWaitForTriggerBeforeSampling::ShowRound(char Spinner) {
  setWindowTitle(QString("Delayed Start. Waiting for Trigger Signal... ") + QChar(Spinner));
}

void TFormWaitForTriggerBeforeSampling::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Without this return, coming back from a timer hide would reset Wait and lose an answer already
  // given.
  if (FormWaitForTriggerBeforeSamplingVisible) return;  // shown again after being hidden
  Wait = 0;
  FormWaitForTriggerBeforeSamplingVisible = true;
  Timer1.start();
}

void TFormWaitForTriggerBeforeSampling::closeEvent(QCloseEvent* Event) {
  // Closing the dialog while it waits cancels the test.
  if (Wait == 0) Answer(2);
  // Cleared so that the next show counts as a new wait and starts again with Wait at 0.
  FormWaitForTriggerBeforeSamplingVisible = false;
  Timer1.stop();
  QDialog::closeEvent(Event);
}

void TFormWaitForTriggerBeforeSampling::Timer1Timer() {
  if (!FormWaitForTriggerBeforeSamplingVisible) return;
  // While another window of the program is the active one, the dialog steps aside; with no
  // active window at all (the program is in the background) it stays as it is.
  QWidget* active = QApplication::activeWindow();
  if (!active || active == this) return;
  // An empty OwnerActive counts as false and hides the dialog. Hiding sends no close event, so the
  // timer runs on and can show it again.
  const bool show = OwnerActive && OwnerActive();
  if (show != isVisible()) setVisible(show);
}

const char* DelayedStartSpinner(std::int64_t Rounds) {
  static const char* const kSteps[] = {"/", "-/", "\\", "-\\"};
  // A negative count would give a negative index. Round 40 gives 40 / 16 = 2, the backslash; round
  // 64 is back at the first step.
  if (Rounds < 0) Rounds = 0;
  return kSteps[(Rounds / 16) % 4];
}
