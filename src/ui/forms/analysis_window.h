#pragma once
// TAnalysisWindow: what every analysis component window (time series, reflection, 3D) builds the
// same way. The input box on the left holds a form of rows (caption, edit, the buttons beside
// it) built from a table; below the rows Start/Stop Calculation and the advanced options. The
// status strip at the foot shows a one-line notice, or during a run one label and bar per
// worker and the total progress. The window's "&Calculation" menu, Enter and Escape, the recent
// data files of the data file edit and the size the window opens at are the same for all.
// A window derives from it, fills the rows, and keeps only what is its own. The keys, the start
// item on F5, the poll and the project state come from TWindowBase.
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/forms/window_base.h"

class QAction;
class QHBoxLayout;

// One row of an input panel: the caption and its label's name, the edit's name, initial text and
// hint, and the code of the per-file Details button beside it (0: none; the button is named
// "ButtonDetails" + code). HelpContext 0 keeps the box's context.
struct TInputRowSpec {
  const char* Caption;
  const char* LabelName;
  const char* EditName;
  const char* Text = "";
  const char* Hint = "";
  std::int32_t Details = 0;
  const char* DetailsHint = "";
  std::int32_t HelpContext = 0;
};

// The data file row every analysis window starts with (its Browse button is added beside it).
extern const TInputRowSpec kDataFilesRowSpec;

// The widgets of one row. Field holds the edit and the buttons beside it.
struct TInputRow {
  QLabel* Label = nullptr;
  QLineEdit* Edit = nullptr;
  QWidget* Field = nullptr;
  QHBoxLayout* Buttons = nullptr;
  QPushButton* Details = nullptr;
};

// The "File n:" label and bar of one worker in the status strip.
struct TWorkerProgress {
  QLabel* Label;
  QProgressBar* Bar;
};

class TAnalysisWindow : public TWindowBase {
  Q_OBJECT
 public:
  explicit TAnalysisWindow(QWidget* parent = nullptr);
  ~TAnalysisWindow() override;

  // Workers that run at once; the processor count unless a caller sets another.
  std::int32_t NumberOfProcessors = 1;

  // ---- input box ----
  QGroupBox* GroupBoxInput = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* ScrollPanel = nullptr;
  QFormLayout* InputRows = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *ButtonStopCalc = nullptr,
              *ButtonAdvancedOptions = nullptr;

  // ---- status strip ----
  QWidget* Panel13 = nullptr;
  QLabel *LabelStatusBar1 = nullptr, *LabelStatusBar3 = nullptr;
  QProgressBar* ProgressBarTotal = nullptr;
  std::vector<QProgressBar*> EachCalcProgressBar;
  std::vector<QLabel*> EachCalcJobLabel;

  // ---- menus ----
  // Run1 ("&Calculation") and MainMenuStartCalculation: see TWindowBase.
  QAction *MainMenuStopCalculation = nullptr, *MainMenuAdvancedOptions = nullptr;
  QMenu* PopupMenuRecentFiles = nullptr;

  // The size the window wants when it opens: every input row and a usable output area (never
  // below the layout's minimum size).
  QSize OpeningSize() const override;

  // The handlers the shared controls call.
  virtual void ButtonStartCalcClick() = 0;
  virtual void ButtonStopCalcClick() = 0;
  virtual void MainMenuAdvancedOptionsClick() = 0;

 protected:
  // The input box with an empty form of rows in a vertically scrolled panel.
  void BuildInputBox();
  // One row at the end of the form (or at Index), wired: text edits call EditChanged, leaving the
  // edit calls Exit (when set), the Details button calls Details with the button.
  TInputRow AddInputRow(const TInputRowSpec& Spec, int Index = -1);
  // A push button beside a row's edit.
  QPushButton* AddRowButton(TInputRow& Row, const char* Name, const char* Caption,
                            const char* Hint = "");
  // Shows or hides a whole row (label, edit and field) and keeps isHidden() of each in step.
  void SetInputRowVisible(const TInputRow& Row, bool Visible);
  // A push button of the input panel (no default button, takes the focus by tab).
  QPushButton* MakePanelButton(const char* Name, const char* Caption, const char* Hint = "");
  // Start/Stop Calculation side by side, then the advanced options (and Extra beside them).
  void AddRunButtons(QPushButton* Extra = nullptr);
  // The advanced options dialog of a window: its Save and Apply only while no calculation
  // runs; shown through ExecDialog and freed.
  template <typename TDialog>
  void ShowOptionsDialog(TDialog* Dialog) {
    Dialog->ButtonSave->setEnabled(ButtonStartCalc->isEnabled());
    Dialog->ButtonApply->setEnabled(ButtonStartCalc->isEnabled());
    Dialog->SetMoreOptionsValues();
    ExecDialog(Dialog);
    delete Dialog;
  }
  // The errors of a completed run, one message listing them all (nothing when there are none).
  void ShowRunErrors(const std::vector<std::string>& Errors);
  // What a text edit of a row and the Details buttons call.
  std::function<void()> EditChanged;
  std::function<void(QPushButton*)> DetailsClicked;

  // The status strip (idle notice, per-worker bars, total progress) as the window's foot, and the
  // window's outer layout: input box left, Output right, the strip below.
  void BuildWindowLayout(QWidget* Output);
  // One label and bar per worker slot (labelled "File n:"), shown in the strip.
  void BeginWorkerProgress(int Slots);
  // The last slot's label and bar go (a slot whose worker ended and none follows).
  void DropLastWorkerProgress();
  // Shows worker slot k's job text ("File n: <job>") and fraction done (0..1). With the data
  // file's name the label reads "File n (<name>): <job>", the name shortened in its middle when
  // the slot is narrow, and its tool tip holds the full path and job.
  void ShowWorkerProgress(std::size_t k, const QString& Text, double Fraction,
                          const QString& FileName = QString());
  // Shows the total bar (fraction 0..1) in place of the idle notice.
  void ShowTotalProgress(double Fraction);
  // Removes the worker bars and shows the idle notice again.
  void EndWorkerProgress();

  // The "&Calculation" menu: Start (F5), Stop, a separator, Extra actions, Advanced Options
  // (Ctrl+F5 unless AdvancedShortcut is false); the actions also work as the window's keys.
  void BuildCalculationMenu(const std::vector<QAction*>& Extra = {}, bool AdvancedShortcut = true);

  // The data file edit's pop-up menu of the recently used data files (PopupMenuRecentFiles),
  // filled by Fill each time it opens.
  void AttachRecentFiles(QLineEdit* DataFiles, std::function<void()> Fill);

  // The input box's size with every row shown at its size hint, and the box fixed to that width.
  QSize InputBoxSize() const;
  void FitInputBox();
  // The output side's share of the opening size, in layout pixels (the outputs and their charts
  // are usable at this size).
  int OutputWidth = 600, OutputHeight = 560;
  // The narrowest output area the window keeps beside the input box, in layout pixels.
  int OutputMinWidth = 250;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QHBoxLayout* workerStrip_ = nullptr;
};
