#pragma once
// The Data File Conversion window: input files, output kind and folder, the conversion run and
// the window's project. The main window embeds it in its component window, which supplies the
// save question on closing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/conversion_project.h"
#include "datafiles/data_file_conversion.h"
#include "types/project_stream.h"

class TFormDataFileConversion : public QWidget {
  Q_OBJECT
 public:
  explicit TFormDataFileConversion(QWidget* parent = nullptr);

  QComboBox* ComboBoxParameterToConvert;
  QComboBox* ComboBoxDataFileFormatOut;
  QLineEdit* EditDataFiles;
  QPushButton* ButtonBrowseFiles;
  QLineEdit* EditOutputFolder;
  QPushButton* ButtonBrowseDir;
  QPushButton* ButtonStartConversion;
  QLabel* LabelStatusBar1;
  QLabel* LabelStatusBar3;
  QProgressBar* ProgressBarTotal;
  QMenuBar* MenuBar;
  QMenu* Run1;
  QAction* MainMenuStartCalculation;
  QMenu* PopupMenuRecentFiles;

  // The window's data: input list, descriptions and output choice.
  TDataFileConversionState State;
  TProjectFileState ProjectState;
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
  void ButtonStartConversionClick();
  // The files handed over by the select-type-of-analysis dialog.
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  // False when nothing was saved (the user declined); raises EFileIOError when the file cannot
  // be written.
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  void OpenProject(const std::string& FileName, std::int32_t Format);

  static constexpr const char* kStandingStatus = "Ready";

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetDefaultOutputFolder(const std::string& FirstFile);
  void ControlsFromState();
  void StateFromControls();
  bool TakeFocusToStart();
};
