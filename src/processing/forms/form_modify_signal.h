#pragma once
// TFormModifySignal: the Modify Signals window. The user lists data files, chooses the channels
// of each (with calibration functions and offsets), types one modification function in X1 ... XN
// (X<n> is channel n) and the text appended to every input name, and generates one new ASCII
// file per input, one worker per file, at most one per processor at a time. The run is ticked by
// a 300 ms timer; nothing blocks the window, and the window cannot close while files run.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "processing/batch_run.h"
#include "processing/modify_signals_run.h"
#include "types/project_stream.h"
#include "ui/forms/analysis_window.h"
#include "ui/forms/show_details_dialog.h"

class TFormAddFile;
class TFormModifySignal;

// "Show Details" of one per-file quantity of the Modify Signals window.
class TFormShowDetailsModifySignal : public TShowDetailsDialog {
  Q_OBJECT
 public:
  TFormShowDetailsModifySignal(TFormModifySignal* Owner, std::int32_t DetailsVar);
  void FormShow();
  void Button1Click();
  void StringGridViewDetailsExit();

 private:
  TFormModifySignal* owner_;
  std::int32_t code_;
};

class TFormModifySignal : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormModifySignal(QWidget* parent = nullptr);
  ~TFormModifySignal() override;

  // ---- data ----
  TModifySignalModel Model;
  std::int32_t DetailsVar = 0;
  std::vector<std::string> ErrorStrList;
  TMainSettings Settings;

  // ---- controls ----
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditGauge1CoulumnNo, *EditSampleFreq,
      *EditGauge1CalibCoef, *EditOffset, *EditModificationEq, *EditDataFilesOut;
  QLabel *LabelNumberOfHeadLines, *LabelGauge1ColumnNumber, *LabelSampleFreq, *LabelCalib1,
      *LabelOffset;
  QCheckBox *CheckBoxIncludeCalib, *CheckBoxCustomOffset;
  QPushButton *BDataFilePathName, *ButtonShowFile, *ButtonGenerateModifiedSignal;
  std::vector<QPushButton*> DetailsButtons;  // 1, 2, 5, 6, 13
  QGroupBox* GroupBox2;

  // ---- handlers ----
  // Any input changed: the input records of the last run no longer describe the window, so they
  // are dropped (a saved project then keeps none and its post-analysis step refuses it).
  void EditChange();
  bool EditDataFilesExit();
  void BDataFilePathNameClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  bool EditExit(QLineEdit* Edit);
  void CheckBoxIncludeCalibClick();
  void CheckBoxCustomOffsetClick();
  void ShowDetailsClick(QPushButton* Button);
  void ButtonShowFileClick();
  void UpdateChannelHint();
  void ButtonStartCalcClick() override { ButtonGenerateModifiedSignalClick(); }
  void ButtonStopCalcClick() override;
  void MainMenuAdvancedOptionsClick() override {}
  void ButtonGenerateModifiedSignalClick();
  bool Running() const override { return run_ != nullptr; }
  // The folder dialog for a file that no longer exists; true with every file's new name.
  std::function<bool(const TDynamicVectorString& Old, std::int32_t FileNo,
                     TDynamicVectorString& New)>
      SpecifyNewDirectory;

  // Model -> widgets and back.
  void ShowModel();
  void ReadEdits();

  // ---- project ----
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  bool OpenProject(const std::string& FileName, std::int32_t Format);
  std::function<std::string(const std::string&, const std::string&)> RebaseFileName;

 signals:
  void CalculationFinished();

 private:
  void BuildInputPanel();
  void PollRun();
  void EndRun();
  void SetInputsReadOnly(bool ReadOnly);
  void ShowDetailsButtons();
  bool ShowCheck(const TFilteringCheck& Check);
  std::unique_ptr<TBatchRun> run_;
  std::chrono::steady_clock::time_point started_;
};
