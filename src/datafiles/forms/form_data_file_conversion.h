#pragma once
// The Data File Conversion window: input files, output kind and folder, the conversion run and
// the window's project. The main window embeds it in its component window, which supplies the
// save question on closing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/conversion_project.h"
#include "datafiles/conversion_worker.h"
#include "datafiles/data_file_conversion.h"
#include "types/project_stream.h"
#include "ui/forms/window_base.h"

class TFormDataFileConversion : public TWindowBase {
  Q_OBJECT
 public:
  explicit TFormDataFileConversion(QWidget* parent = nullptr);
  ~TFormDataFileConversion() override;

  QComboBox* ComboBoxParameterToConvert;
  QComboBox* ComboBoxDataFileFormatOut;
  QLineEdit* EditDataFiles;
  QPushButton* ButtonBrowseFiles;
  QLineEdit* EditOutputFolder;
  // The sample frequency of input files that give none (plain ASCII columns); empty when every
  // file has its own.
  QLineEdit* EditSampleFreq;
  QPushButton* ButtonBrowseDir;
  QPushButton* ButtonStartConversion;
  QPushButton* ButtonStopConversion;
  QLabel* LabelStatusBar1;
  QProgressBar* ProgressBarFile;  // the current file's read or write, during a run
  QLabel* LabelStatusBar3;
  QProgressBar* ProgressBarTotal;
  // Run1 and MainMenuStartCalculation: see TWindowBase.
  QAction* MainMenuStopCalculation;
  QMenu* PopupMenuRecentFiles;

  // The window's data: input list, descriptions and output choice.
  TDataFileConversionState State;
  bool& CloseWithoutSave = ProjectState.CloseWithoutSave;
  std::int32_t& NoDataFiles = State.NoDataFiles;
  // The open dialog's file name: the first chosen or the typed name.
  std::string DialogFileName;
  // The result of the last run.
  TConversionRunResult LastRun;

  // Asked to close the window (a failed project, Esc); the component window closes itself.
  std::function<void()> RequestClose;

  void ButtonBrowseFilesClick();
  void EditDataFilesExit();
  void PopupMenuRecentFilesPopup();
  void RecentFileClick(const std::string& Caption);
  void ButtonBrowseDirClick();
  void FindFileFormat();
  // Starts the conversion in a worker thread; the window keeps answering and shows its progress.
  void ButtonStartConversionClick();
  // Asks the running conversion to stop after the current step; the file being read is not
  // written.
  void ButtonStopConversionClick();
  // What the poll of a running conversion (every 300 ms) does.
  void TimerCalcTimer();
  // True while a conversion runs (the start button is disabled).
  bool Calculating() const { return static_cast<bool>(FWorker); }
  bool Running() const override { return Calculating(); }
  // The files handed over by the select-type-of-analysis dialog.
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  // False when nothing was saved (the user declined); raises EFileIOError when the file cannot
  // be written.
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  void OpenProject(const std::string& FileName, std::int32_t Format);
  // The choices the project keeps, as one text: it changes whenever one of them changes.
  std::string ProjectStateKey() const;

  static constexpr const char* kStandingStatus = "Ready";
  static constexpr const char* kCalculationRunning =
      "Calculation is running. You need manually to stop the calculation before form can close.";

 protected:
  // Escape asks the component window to close (RequestClose), else closes this window.
  void CloseByEscape() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetDefaultOutputFolder(const std::string& FirstFile);
  void ControlsFromState();
  void StateFromControls();
  // Gives files without a sample frequency the one typed in EditSampleFreq; false (with a
  // message and the focus in the edit) when a KVX output needs one that is not given.
  bool TakeSampleFrequency();
  bool TakeFocusToStart();
  // The status line after a change of the inputs or the output.
  void InputsChanged();
  void SetRunControls(bool running);
  void FinishRun();

  TWorkerPtr<TConversionWorker> FWorker;
  bool FInPoll = false;
};
