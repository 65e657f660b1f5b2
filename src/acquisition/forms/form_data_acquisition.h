#pragma once
// TFormDataAcquisition: the Data Acquisition window. The inputs of a test (data file, sample
// frequency, duration, channels, mode, test description), Start and Stop, the online display
// (values, time series, spectra with channel switches), the batch commands, the options and test
// description dialogs, the project file and "Post Process Data". A test runs in a
// TAcquisitionRun on a snapshot of the set-up; the window's 100 ms timer drives it and draws.
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "acquisition/acquisition_setup.h"
#include "acquisition/online_display.h"
#include "types/project_stream.h"
#include "ui/forms/elided_label.h"
#include "ui/forms/window_base.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class TMarelogChart;
class TChartSeries;
class TSortListView;
class TQtQueuedDispatcher;
class TFormMoreOptionsDataAcquistition;
class TFormDataAcqConfigureBoardsAndChannels;
class TFormWaitForTriggerBeforeSampling;

class TFormDataAcquisition : public TWindowBase {
  Q_OBJECT
 public:
  // Creates the window: options from the settings, boards detected, manufacturer chosen,
  // default channels (FormCreate).
  explicit TFormDataAcquisition(QWidget* Parent = nullptr);
  ~TFormDataAcquisition() override;

  TAcquisitionSetup Setup;
  // Tests: pacing "Manual" (the test calls SampleScans) instead of the timers.
  std::string ForcedSoftwareTrigger;
  // Tests: the run's wall clock (the breaks of a series); empty: the system clock.
  std::function<std::chrono::system_clock::time_point()> RunClock;
  // Tests: the uniform random source of the demo board's trigger, the keep-awake inhibitor and
  // the post-analysis service of the run (empty: the program's own).
  std::function<double()> RunRandom;
  std::function<std::shared_ptr<void>()> RunKeepAwake;
  TPostAnalysisService RunPostAnalyses;
  // Measurements: the high-performance counter of the run (null: the steady clock).
  std::shared_ptr<TPacingClock> RunPacingClock;
  // Tests: the creation of the run's data files (a fault of one file); empty: ::open.
  std::function<int(const char* Name, int Flags, mode_t Mode)> RunOpenDataFile;
  // The data file (Folder false) or folder chooser of Browse; tests install their own.
  std::function<QString(QWidget* Parent, const QString& StartFolder, bool Folder)> ChooseDataFile;
  // The main data file of the last test ("" before one).
  std::string LastDataFile;

  // ---- project
  // False when nothing was written (a message has told why).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  // False when the file could not be read (the message has been shown).
  bool OpenProject(const std::string& FileName, std::int32_t Format);
  std::string ProjectBytes() const;

  // ---- commands
  void ButtonStartSampleClick();
  void ButtonStopSampleClick();
  void TimerUpdateGraphicsTimer();
  void MainMenuAdvancedOptionsClick();
  // Configure Boards & Channels: the dialog over copies of the boards, channels, rules, data
  // file names and delayed start; Apply hands them back.
  void ButtonConfigureBoardsAndChannelsClick();
  void ButtonTestDescriptionClick();
  void ComboBoxDataFileFormatChange(bool ByUser);
  void PageControlNormal_Batch_ModeChange();
  void ButtonAddToBatchClick();
  void ButtonEditBatchClick();
  void EditChange();
  void OpenLastFileIn(const std::string& Target);
  // Enables the Post Process Data items whose target takes files in this program.
  void UpdatePostProcessItems();
  // The options a dialog hands back: applied now when idle; during a test only the display
  // and sound options, the rest when the test has ended.
  void ApplyOptions(const TAcquisitionOptions& O);
  TAcquisitionOptions DefaultOptionsNow();

  bool TestRunning() const;
  // Window closing during a test: "Abort current job?". True when the window may close now;
  // otherwise a Yes closes the window once the test has ended, and the program too when its
  // close (ClosingProgram) was the one that asked.
  bool AskAbortForClose(bool ClosingProgram = false);
  // Post analyses of the window's series still have files to analyse.
  bool PostAnalysesPending() const;
  // Window (or program, ClosingProgram) closing while post analyses are pending: wait for them
  // (the window closes, and with it the program when it was closing, once they are done), stop
  // them (the log names the files left unanalysed) or cancel. True when the window may close.
  bool AskPostAnalysesForClose(bool ClosingProgram);
  // Pacing "Manual": Count scans taken now.
  void SampleScans(std::int32_t Count);
  TAcquisitionRun* Run() const { return run_.get(); }
  const TOnlineDisplayModel& Display() const { return display_; }
  bool CloseRequested() const { return closeRequested_; }
  // The test e-mail of the options dialog: sent off the GUI thread through the program's
  // sender (DefaultEMailSender); the outcome is shown when the send returns.
  void ButtonContinousTestEMailClick(const std::string& Address);
  bool TestEMailPending() const { return !mailThread_.isNull(); }
  // Layout of the notice shown while the first spectrum is awaited.
  void FormResize();

  // ---- controls
  QComboBox* ComboBoxDataFileFormat;
  QLabel *LabelDataFile, *LabelSampleDuration, *LabelAfterTestBreak;
  QLineEdit *EditDataFile, *EditSampleFreq, *EditSampleDuration, *EditNumberOfChannels,
      *EditAfterTestPause, *EditPostAnalysesProject;
  QPushButton *ButtonBrowseFile, *ButtonBrowsePostAnalysesProject, *ButtonTestDescription,
      *ButtonConfigureBoardsAndChannels, *ButtonPostProcessData, *ButtonAdvancedOptions,
      *ButtonAddToBatch, *ButtonEditBatch, *ButtonStartSample, *ButtonStopSample;
  QTabBar* PageControlNormal_Batch_Mode;
  QPlainTextEdit* MemoTestDescription;
  QGroupBox *GroupBoxInput, *GroupBoxValue, *GroupBoxTimeSeries, *GroupBoxSpectra;
  TSortListView* ListViewOutput;
  TMarelogChart *ChartTimeSeries, *ChartSpektra;
  QWidget* PanelActive;
  std::vector<QCheckBox*> CheckBoxActiveArray;
  QLabel* LabelSpectraNotEnoughData;
  // The status texts (a series' status, the post analyses' figures) are cut to the window.
  TElidedLabel *LabelStatusBar1, *LabelStatusBar2, *LabelStatusBar3;
  // The post analyses of the series: the file in work, the files waiting, their end.
  TElidedLabel* LabelPostAnalyses;
  QTimer TimerPostAnalyses;
  QTimer TimerLogRetry;
  QProgressBar *ProgressBarSpectraData, *ProgressBarTotal;
  // Run1 ("&Sampling") and its start item MainMenuStartCalculation: see TWindowBase.
  QMenu *PopupMenuPostProcessData, *PopupMenuChannels;
  // The channel switches' pop-up: this and the following, or this and the above channels.
  QAction *ActivateThisAndFollowingChannels, *DeactivateThisAndFollowingChannels,
      *InvertThisAndFollowingChannels, *ActivateThisAndAboveChannels,
      *DeactivateThisAndAboveChannels, *InvertThisAndAboveChannels;
  QScrollArea* ScrollBox1;
  QAction *MainMenuStopCalculation, *ConfigureBoardsChannels1, *MainMenuAdvancedOptions,
      *IncludeCalibrationCoefficientTimeSeriesOutput, *IncludeCalibrationCoefficientSpectraOutput,
      *IncludeCalibrationCoefficientValueOutput, *AddStandardSpectra;
  QTimer TimerUpdateGraphics;
  QPointer<TFormMoreOptionsDataAcquistition> OptionsDialog;
  QPointer<TFormDataAcqConfigureBoardsAndChannels> ConfigureDialog;
  // The "Delayed Start..." dialog while a test waits for its trigger; the trigger is polled
  // every 10 ms meanwhile.
  QPointer<TFormWaitForTriggerBeforeSampling> FormWaitForTriggerBeforeSampling;
  QTimer TimerDelayedStart;
  void ButtonBrowseFileClick();
  // The checks of the test's numbers when their edits are left: a refused text is named in a
  // warning and the focus goes back to its edit.
  void EditSampleFreqExit();
  void EditSampleDurationExit();
  void EditAfterTestPauseExit();
  void EditNumberOfChannelsExit();

 protected:
  void CloseByEscape() override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void BuildControls();
  void PrepareDisplay();
  void DrawTick(std::int64_t F);
  void DrawSpectra();
  void RescaleSpectra();
  void TestEnded();
  // The elapsed time and the progress of the running (or last) test from one count of scans.
  void ShowTestProgress();
  // The run's status, at once (also before a box of the series' end waits).
  void ShowRunStatus();
  // The run's status in its parts, shortened by their priority where it is wider than its room.
  void ShowStatusText();
  void UpdatePostAnalysesStatus();
  // The boards in use in the status bar (while no test shows its progress there).
  void ShowBoardStatus();
  void SyncDelayedStartDialog();
  void CloseDelayedStartDialog();
  void UpdateOutputRulesStatus();
  void LockInputs(bool Locked);
  void CheckBoxActiveClick(std::int32_t Channel);
  // Channel pop-up: Op 0 activate, 1 deactivate, 2 invert, on the channels from the one the menu
  // was opened on to the last (Following) or from the first to it.
  void ChannelsPopupClick(bool Following, int Op);
  void RebuildHeader();
  bool ReadInputs(double& Fs, double& Duration, std::int32_t& Channels, double& Pause);
  // Moves the focus to the command's button; false when the check of the edit left refused its
  // value (the focus is back in that edit and the user has been told).
  bool FocusMovedTo(QPushButton* Button);
  std::string Unit(std::int32_t Channel) const;

  std::unique_ptr<TQtQueuedDispatcher> dispatcher_;
  std::unique_ptr<TAcquisitionRun> run_;
  TOnlineDisplayModel display_;
  TDynamicVectorString header_;
  std::optional<TAcquisitionOptions> pendingOptions_;
  std::int32_t boardStartsSeen_ = 0;  // the run's board starts the display was built for
  bool running_ = false;
  bool closeRequested_ = false;
  bool closeProgramAfterRun_ = false;
  bool closeAfterPostAnalyses_ = false;
  bool closeProgramAfterPostAnalyses_ = false;
  bool inTimer_ = false;
  // The series records nothing until its next try: the values, curves and progress say so.
  void ShowNotRecording();
  bool notRecordingShown_ = false;
  TChannelsArray shownChannels_;
  std::vector<TChartSeries*> timeSeries_, spectraSeries_;
  TChartSeries* standardSpectrum_ = nullptr;
  std::vector<TDisplayPoint> points_;
  std::int32_t popupChannel_ = -1;
  QPointer<QThread> mailThread_;
};
