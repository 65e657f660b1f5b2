#pragma once
// TWindowBase: what every component window's form does the same way.
//  - Enter moves to the next control (a multi-line text keeps its Enter); Escape closes the
//    window's frame, which asks the save question;
//  - the "&Calculation" menu with its start item on F5, the item also working as the window's
//    key;
//  - the 300 ms poll of a running worker (RunTimer);
//  - the project state (version and format of the file read, close without the save question)
//    and the refusal to save or close while a calculation runs;
//  - the size the window opens at, and growing to show inputs that were shown later;
//  - layout sizes at 96 pixels per inch, dialogs shown through ExecDialog (tests replace it).
// TAnalysisWindow and TCalculatorWindow add their input rows on it; other windows derive it
// directly.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "types/project_stream.h"

class QAction;
class QDialog;
class QKeyEvent;
class QMenu;

// How often a window looks at its running workers.
inline constexpr int kRunPollIntervalMs = 300;

class TWindowBase : public QWidget {
  Q_OBJECT
 public:
  explicit TWindowBase(QWidget* parent = nullptr);
  ~TWindowBase() override;

  // Dialogs are shown through this; tests replace it (the default runs them modally).
  std::function<void(QDialog*)> ExecDialog;

  // A layout size at 96 pixels per inch in this window's pixels.
  int ScaleDimension(int X) const;

  // ---- project ----
  TProjectFileState ProjectState;  // ProjectVersion, ProjectFormat, CloseWithoutSave
  // True while a calculation runs: nothing is saved and the window refuses to close.
  virtual bool Running() const { return false; }

  // ---- calculation menu ----
  QMenu* Run1 = nullptr;
  QAction* MainMenuStartCalculation = nullptr;

  // ---- size ----
  // The size the window wants when it opens. A window whose layout alone tells it returns an
  // invalid size: its frame's size hint is taken then.
  virtual QSize OpeningSize() const { return {}; }
  // After rows were shown: the window (its frame in the main window, when it has one) grows to
  // the size its layout needs, so no input is squeezed below its own height. It never shrinks.
  void GrowToShowInputs();

 protected:
  // The window's menu (Title) with its start item (Start) on F5 as the first entry; Run1 and
  // MainMenuStartCalculation, named so. The item is also one of the window's actions.
  void BuildRunMenu(const QString& Title = "&Calculation",
                    const QString& Start = "&Start Calculation");

  // Polls a running worker: Poll runs every IntervalMs while RunTimer is started.
  QTimer RunTimer;
  void SetUpRunPoll(std::function<void()> Poll, int IntervalMs = kRunPollIntervalMs);

  // The control named Name among the window's children (nullptr when there is none).
  QWidget* ControlNamed(const char* Name) const;

  // Enter to the next control and Escape to close; a window that takes neither key turns them
  // off here.
  bool EnterMovesFocus = true;
  bool EscapeCloses = true;
  void keyPressEvent(QKeyEvent* event) override;
  // What Escape does: closes the window's frame (with the save question).
  virtual void CloseByEscape();
};
