#pragma once
// "Files...": the shared dialog in which a component window edits its list of data files, with
// its folder chooser, the progress window of a folder scan and the plain folder chooser.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/file_list.h"
#include "types/data_file_records.h"

class QFileSystemModel;
class TSortListView;

// A folder tree rooted at the file system's root; the selected folder is the result.
class TFolderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TFolderTree(QWidget* parent = nullptr);
  // Selects and shows a folder; false when it is no existing folder.
  bool SelectFolder(const std::string& Folder);
  // The selected folder with a trailing '/', empty when none is selected.
  std::string SelectedFolder() const;

 private:
  QFileSystemModel* FModel;
};

class TFormBrowseDir : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBrowseDir(QWidget* parent = nullptr);
  TFolderTree* ShellTreeView;
  QPushButton* ButtonOK;  // the creator connects its own handler
  QPushButton* ButtonCancel;
};

class TFormAddDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddDirectory(QWidget* parent = nullptr);
  TFolderTree* ShellTreeView;
  QCheckBox* CheckBoxRecursive;
  QCheckBox* CheckBoxSearchCompressedFiles;
  QPushButton* ButtonOK;  // the creator connects its own handler
  QPushButton* ButtonCancel;
  // Reads "Directory" and "RecursiveDirectory" of the settings group "AddFilesSetup".
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;
};

class TFormAddDirProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddDirProgress(QWidget* parent = nullptr);
  QProgressBar* GaugeProgressFiles;
  QLabel* LabelProgress;
};

class TFormAddFile : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddFile(QWidget* parent = nullptr);
  ~TFormAddFile() override;

  TSortListView* ListViewFiles;
  QPushButton* ButtonAdd;
  QPushButton* ButtonRemove;
  QToolButton* BitBtnMoveUp;
  QToolButton* BitBtnMoveDown;
  QPushButton* ButtonOK;  // the opening window connects its own handler
  QPushButton* ButtonCancel;
  QMenu* PopupMenuAdd;
  QMenu* PopupMenuRemove;
  QAction* ActionAddFile;
  QAction* ActionAddDirectory;
  QAction* ActionRemoveSelected;
  QAction* ActionRemoveAll;
  QAction* ActionMoveUp;
  QAction* ActionMoveDown;

  // The list, one entry per row in row order; FileTestParameters and OldPosition are its two
  // vectors under their usual names.
  TDataFileList FileList;
  TDynamicVectorDataFileTestParameters& FileTestParameters = FileList.FileTestParameters;
  TDynamicVectorInteger& OldPosition = FileList.OldPosition;

  // The opening window's files: old positions 0, 1, ... and one row each.
  void SetFiles(const TDynamicVectorDataFileTestParameters& Files);

  void AddSingleFileAllowCompressed(const std::string& FileNameToAdd, bool& InValid,
                                    bool& AllReadyInList);
  // Adds files handed over by another window (files that are not valid or already listed are
  // left out, as the single add does).
  void AddFilesAllowCompressed(const std::vector<std::string>& Files);
  void AddSingleFile(const std::string& FileNameToAdd, bool& InValid, bool& AllReadyInList);
  void AddFileToListView(const TDataFileTestParameters& TestParameters, bool& AllReadyInList);
  void FindFileFormat(const std::string& FileName, TDataFileTestParameters& TestParameters);

  void ButtonAddClick();
  void ButtonRemoveClick();
  void ButtonCancelClick();
  void ActionAddFileExecute();
  void ActionAddDirectoryExecute();
  void ActionRemoveSelectedExecute();
  void ActionRemoveAllExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ButtonAddDirOKClick(TFormAddDirectory* Chooser);

  // How the folder chooser is shown; tests replace it (the default runs it modally).
  std::function<void(TFormAddDirectory*)> ExecDirectoryChooser;
  // The progress label of the last folder scan.
  QString LastProgressText;

  // Row selection as flags, in row order.
  std::vector<bool> SelectedRows() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RebuildRows(const std::vector<bool>& selected);
  void TakeRowOrderFromView();
  void RunAddAction(const std::function<void()>& action);
};

// The add-file dialog of a component window on its current list (Files): the dialog's OK runs
// Take with the dialog, Exec shows it (modally by default), and it is freed afterwards.
void RunAddFileDialog(QWidget* Parent, const TDynamicVectorDataFileTestParameters& Files,
                      const std::function<void(QDialog*)>& Exec,
                      const std::function<void(TFormAddFile*)>& Take);
// Files handed to a window without its dialog (a typed name, a recent file, the select-type
// dialog): each is described from its header and Take gets them as the new list.
void TakeFilesAsNewList(QWidget* Parent, const std::vector<std::string>& Files,
                        const std::function<void(TFormAddFile*)>& Take);
