#pragma once
// TFormWaitForTriggerBeforeSampling: "Delayed Start...", the non-modal dialog shown while a test
// waits for its external start signal. "Start Now" starts at once, "Cancel Sampling" (or the
// close box) cancels; the trigger itself answers like Start Now. The dialog stays visible only
// while it or its acquisition window is the active one.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

class TFormWaitForTriggerBeforeSampling : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWaitForTriggerBeforeSampling(QWidget* Owner);

  // 0 still waiting, 1 start now (button or trigger), 2 cancel.
  std::int32_t Wait = 0;
  bool FormWaitForTriggerBeforeSamplingVisible = false;
  // Called when the user answers (1 Start Now, 2 Cancel Sampling or the close box).
  std::function<void(std::int32_t)> OnAnswer;
  // True while the acquisition window that owns the wait is the active one.
  std::function<bool()> OwnerActive;

  // The caption of a wait round: the spinner's first character after the text.
  void ShowRound(char Spinner);
  void Timer1Timer();

  QLabel *Label1, *Label2, *Label3, *Image1;
  QPushButton *Button1, *Button2;
  QTimer Timer1;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Answer(std::int32_t W);
};

// The spinner of the delayed start: "/", "-/", "\", "-\" in turn, one step every 16 rounds.
const char* DelayedStartSpinner(std::int64_t Rounds);
