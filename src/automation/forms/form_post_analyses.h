#pragma once
// The Post Analyses window: the user composes the list of steps that runs on every acquired data
// file (saved one-file projects and external programs), orders them, chooses each step's input
// and exports, and keeps the list in a "Post Analyses" project. The window only edits the steps
// in memory; its logic is in automation/post_analyses_edit.h. The main window embeds it in its
// component window, which asks the save question on closing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "automation/post_analyses_edit.h"
#include "automation/post_analysis_project.h"
#include "types/dynamic_arrays.h"
#include "ui/forms/window_base.h"

class TSortListView;
class TFormAddDirectory;

enum class TPostAnalysesOpenResult { Opened, Failed };

class TFormPostAnalyses : public TWindowBase {
  Q_OBJECT
 public:
  explicit TFormPostAnalyses(QWidget* parent = nullptr);
  // The fields' focus-out handlers are cut off first: closing the window moves the focus.
  ~TFormPostAnalyses() override;

  // ---- Data ---------------------------------------------------------------------------------
  TPostAnalysesList Steps;
  TDynamicVectorDataAcqPostAnalysisOptions& PostAnalyses = Steps.PostAnalyses;
  // For the step shown on the export options page: the step number of each input choice.
  TDynamicVectorInteger InputFileIndex;
  // The project's version and format: ProjectState (see TWindowBase).
  bool& CloseWithoutSave = ProjectState.CloseWithoutSave;

  // ---- Controls -----------------------------------------------------------------------------
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label7;
  QLabel* Label8;
  QTabWidget* PageControlProject;
  QWidget* TabSheetMGPFiles;
  QWidget* TabSheet2;
  TSortListView* ListViewFiles;
  QComboBox* ComboBoxProjectFileNameExportOptions;
  QTabWidget* PageControlExportOptions;
  QWidget* TabSheetInputFile;
  QWidget* TabSheetFreqDomain;
  QWidget* TabSheetTimeDomain;
  QWidget* TabSheetReport;
  QComboBox* ComboBoxInputFile;
  QLabel* LabelExeArguments;
  QLineEdit* EditExeArguments;
  // Index 0 to 2: the first, second and third export of a group.
  std::array<QCheckBox*, 3> CheckBoxFreqDomain{};
  std::array<QLabel*, 3> LabelFreqDomain{};
  std::array<QLineEdit*, 3> EditFreqDomain{};
  std::array<QPushButton*, 3> ButtonFreqDomain{};
  std::array<QCheckBox*, 3> CheckBoxTimeDomain{};
  std::array<QLabel*, 3> LabelTimeDomain{};
  std::array<QLineEdit*, 3> EditTimeDomain{};
  std::array<QPushButton*, 3> ButtonTimeDomain{};
  QCheckBox* CheckBoxExportReport;
  QComboBox* ComboBoxExportReportFormat;
  QLineEdit* EditReportExtension;
  QPushButton* ButtonAdd;
  QPushButton* ButtonRemove;
  QToolButton* BitBtnMoveUp;
  QToolButton* BitBtnMoveDown;
  QMenu* PopupMenuAdd;
  QMenu* PopupMenuRemove;
  QAction* ActionAddFile;
  QAction* ActionAddDirectory;
  QAction* ActionRemoveSelected;
  QAction* ActionRemoveAll;
  QAction* ActionMoveUp;
  QAction* ActionMoveDown;

  // ---- What the main window provides (tests replace them) ------------------------------------
  std::function<std::string()> DefaultProjectsDir;
  std::function<void(const std::string&)> SetDefaultProjectsDir;
  // The add-directory dialog is shown through it (modally by default).
  std::function<void(TFormAddDirectory*)> ExecDirectoryChooser;
  // The save dialog of a Browse button: the chosen name, "" when cancelled.
  std::function<std::string(const std::string& Current)> ChooseTableFile;
  // The progress label of the last folder search.
  QString LastProgressText;

  // ---- Step list ----------------------------------------------------------------------------
  void ButtonAddClick();
  void ButtonRemoveClick();
  void ActionAddFileExecute();
  void ActionAddDirectoryExecute();
  void ButtonAddDirOKClick(TFormAddDirectory* Chooser);
  // Adds one step file; with ShowInvalidErrors a refused file shows its message.
  void AddSingleProject(const std::string& FileNameToAdd, bool ShowInvalidErrors, bool& InValid,
                        bool& AllReadyInList);
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ActionRemoveSelectedExecute();
  void ActionRemoveAllExecute();
  // Row selection as flags, in row order; and setting it.
  std::vector<bool> SelectedRows() const;
  void SelectRows(const std::vector<bool>& Selected);

  // ---- Pages --------------------------------------------------------------------------------
  // False (with the information box) when the export options page is asked for without steps.
  bool PageControlProjectChanging(int NewIndex);
  void PageControlProjectChange();

  // ---- Export options of a step -------------------------------------------------------------
  void ComboBoxProjectFileNameExportOptionsChange();
  void ComboBoxInputFileChange();
  void CheckBoxFreqDomainClick(int Field);
  void CheckBoxTimeDomainClick(int Field);
  void CheckBoxExportReportClick();
  void ComboBoxExportReportFormatChange();
  // Store the field's text in the step and check it (file-name fields); false after a failed
  // check, which shows "Not a valid file name" and puts the focus back.
  bool EditFreqDomainExit(int Field);
  bool EditTimeDomainExit(int Field);
  void EditReportExtensionExit();
  void EditExeArgumentsExit();
  void ButtonFreqDomainClick(int Field);
  void ButtonTimeDomainClick(int Field);
  // The whole-project check before a save: a field being edited is stored and checked first;
  // a ticked export without a name is shown with the focus in its field.
  bool ValidFileNames();

  // ---- Project ------------------------------------------------------------------------------
  // False when nothing was written (bad names, bad input order, No to overwriting); raises
  // EFileIOError when the file cannot be written (the previous file stays as it was).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TPostAnalysesOpenResult OpenProject(const std::string& FileName, std::int32_t Format,
                                      bool ShowErrorMessages, bool& Error);

  // The step shown on the export options page, -1 when none.
  int ShownStep() const;
  // Rebuilds the rows from the steps (after every change of the list).
  void RefreshRows(const std::vector<bool>& Selected = {});

 private:
  void BuildControls();
  QWidget* BuildDomainPage(bool Freq);
  bool StoreFileNameField(bool Freq, int Field);
  QLineEdit* FocusedFileNameField(bool& Freq, int& Field) const;
  TDataAcqPostAnalysisOptions* StepOfPage();
  bool changingPage_ = false;
  bool reportingName_ = false;
  // The step projects that the opened project named by a relative path.
  TRelativeStepNames relativeNames_;
};
