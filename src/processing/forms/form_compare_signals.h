#pragma once
// TFormCompareSignals: the Compare Signals window. The user loads one data file per signal,
// chooses a channel of each with its calibration, offset and samples to skip, and a time shift
// of signal 2; "Compare Signals" reads both, brings them onto common times and shows the time
// series, the correlation function with the delay of best correlation, the cross amplitude,
// squared coherency and phase, and the time-domain parameters. The comparison runs on another
// thread; the compare commands stay disabled until it returns.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "datafiles/forms/save_file_dialog.h"
#include "presentation/main_window_values.h"
#include "processing/compare_options.h"
#include "processing/compare_run.h"
#include "processing/compare_signals_model.h"
#include "types/project_stream.h"
#include "ui/forms/analysis_window.h"

class TMarelogChart;
class TOptionsStore;
class TFormCompareSignals;

// "Compare Signals - More Options".
class TFormMoreOptionsCompareSignals : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsCompareSignals(TFormCompareSignals* Owner);

  QTabWidget* PageControl1;
  QListWidget* CheckListBoxMoreOptionsTasks;
  QComboBox* ComboBoxDataNoInFFTBlock;
  QLineEdit *EditTaperWidth, *EditOverlap, *EditFilterLengthCoherency, *EditMinLag, *EditMaxLag;
  QCheckBox* CheckBoxUse2OrderPolForTimeDelayAndCorCoef;
  QPushButton *ButtonSave, *ButtonCancel, *ButtonApply, *ButtonDefault;

  void SetMoreOptionsValues();
  TCompareOptionsFields Fields() const;
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

 private:
  // Checks the fields; false (message shown, page and focus set) when one is refused.
  bool FieldsAccepted();
  TFormCompareSignals* owner_;
};

class TFormCompareSignals : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormCompareSignals(QWidget* parent = nullptr);
  ~TFormCompareSignals() override;

  // ---- data: inputs, arrays, options and the comparison shown (ProjectState: TWindowBase) ----
  TCompareSignalsModel Model;

  // ---- controls of one signal ----
  struct TSignalControls {
    QLineEdit *EditDataFiles, *EditNoHeadlines, *EditSampleFreq, *EditGauge1CalibCoef, *EditOffset,
        *EditPointsToSkipStart, *EditPointsToSkipEnd;
    QComboBox* ComboBoxChannelNumber;
    QCheckBox *CheckBoxIncludeCalib, *CheckBoxCustomOffset;
    QPushButton *BDataFilePathName, *ButtonShowFile;
    QLabel *LabelNumberOfHeadLines, *LabelCalib, *LabelOffset;
  };
  TSignalControls Sig[2];
  QLineEdit* EditTimeDelayInput;
  QPushButton *ButtonCompare, *ButtonRecalculateSelectedTimeWindow;
  QAction *MainMenuCompare, *MainMenuRecalculateSelectedTimeWindow;

  // ---- output ----
  QGroupBox* GroupBoxOutput;
  QLineEdit *EditCrossCorrelation, *EditTimeDelayForMaxr;
  QPushButton* ButtonApplyTimeDelay;
  // Signal 1, signal 2, difference x Mean, RMS, Min, Max, No. Waves, Hm, H1/3.
  QLineEdit* TimeDomainEdits[21];
  std::vector<QLabel*> TimeDomainLabels;
  QComboBox* ComboBoxGraphType;
  QLabel* LabelPhaseConvention = nullptr;  // the sign convention of the phase graph
  TMarelogChart* Chart1;
  QMenu* PopupMenuChart;

  // ---- handlers ----
  bool EditDataFilesExit(int k);
  void BDataFilePathNameClick(int k);
  void ButtonShowFileClick(int k);
  void ComboBoxChannelNumberChange(int k);
  void CheckBoxIncludeCalibClick(int k);
  void CheckBoxCustomOffsetClick(int k);
  void EditChange();
  void ComboBoxGraphTypeChange();
  void ButtonApplyTimeDelayClick();
  void ButtonCompareClick();
  void ButtonRecalculateSelectedTimeWindowClick();
  void ButtonStartCalcClick() override { ButtonCompareClick(); }
  void ButtonStopCalcClick() override {}
  void MainMenuAdvancedOptionsClick() override;
  // "Export Data": series 0 .. 6 to a text file (the spectra moved to the centres of stairs).
  void ExportSeriesClick(int Series);
  void PopUpSaveAsClick();
  std::string ChooseRememberedFile(const std::string& Caption, const std::string& Filter,
                                   const std::string& DefaultExt, TRememberedFolderKind Folder);
  void SetupChartSeries(std::int32_t& OldMode, std::int32_t Mode);
  // The first two of the data files handed over (select-type dialog).
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);

  // True while a comparison runs on its thread.
  bool Running() const override { return running_.valid(); }

  // ---- project ----
  // The edits are written into the model first.
  TCompareSignalsProject ToProject();
  void FromProject(const TCompareSignalsProject& P);
  // False when nothing was written (a comparison runs, or the overwrite question was declined).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  // False when the file could not be read (the message was shown).
  bool OpenProject(const std::string& FileName, std::int32_t Format);
  std::function<std::string(const std::string&, const std::string&)> RebaseFileName;

  // Where the options are kept (the program's settings unless a test sets another).
  std::function<std::unique_ptr<TOptionsStore>()> OpenOptionsStore;
  // File choices (tests replace them): an open dialog for a data file, a save dialog for an
  // export or a picture ("" when cancelled). Exports open in the main window's table folder,
  // pictures in its graphs folder; the chosen file's folder is remembered there.
  std::function<std::string(const std::string& Caption)> ChooseDataFile;
  std::function<std::string(const TSaveFileRequest& Request)> ChooseSaveFile;
  // The settings the readers take (the main window's copy).
  TMainSettings Settings;

 signals:
  void CompareFinished();

 private:
  void BuildInputPanel();
  void BuildOutput();
  void BuildSignalRows(int k);
  void StartCompare(bool SelectedTimeWindowOnly);
  void PollCompare();
  void ShowResult(const TCompareResult& R);
  // The comparison the model holds on the chart and in the result edits.
  void ShowModelResults();
  // The edits of both signals and the time delay into the model.
  void ReadEdits();
  void ShowTimeDomainControls(bool Visible);
  void SetCompareEnabled(bool Enabled);
  TCompareSignalEdits SignalEdits(int k) const;
  void FocusControl(const std::string& Name);
  std::future<TCompareResult> running_;
  std::shared_ptr<std::atomic<int>> progress_;
  std::shared_ptr<std::string> progressText_;
  std::shared_ptr<std::mutex> progressMutex_;
};
